// gen_textures.h: the sample room textures and the surface types they take. Every file lies in
// data/textures/ (a room's texture-name list gives just the file name). A name that begins with
// "&" takes the surface type named by its next five characters in the world's "surfaces.txt";
// every other name takes surface 0 ("stone", opaque). Both sample worlds get the same surfaces.
#pragma once

struct GenTexture
{
    const char* file;    // file name inside data/textures/
    const char* surface; // surface type it takes
    const char* shows;   // what drawing it exercises
};

static const GenTexture GEN_TEXTURES[] = {
    {"wall1.bmp", "stone", "opaque, 24-bit"},
    {"floor1.bmp", "stone", "opaque, 8-bit palettised"},
    {"ceiling1.bmp", "stone", "opaque, 8-bit RLE8"},
    {"tiles16.bmp", "stone", "opaque, 16-bit"},
    {"bricks32.bmp", "stone", "opaque, 32-bit"},
    {"&glasswindow.bmp", "glass", "alpha blend at 50% (flags 13), collidable"},
    {"&lava1wall.bmp", "LAVA1", "additive, full bright (flags 5)"},
    {"&smokeveil.bmp", "smoke", "multiplicative, full bright (flags 7)"},
    {"&glow1panel.bmp", "glow1", "opaque full bright (flags 4)"},
    {"&grassfloor.bmp", "grass", "opaque, not collidable"},
    {"&metalplate.bmp", "metal", "opaque, specular darkened by 60%"},
    {"&waterpool.bmp", "water", "reflective water, tessellated near the eye, collidable"},
    {"&shinestripes.bmp", "shine", "alpha-blended stripes: the water's moving reflection layer"},
    {"&bulgepanel.bmp", "bulge", "tessellated, midpoints pushed out"},
    {"&pulsepanel.bmp", "pulse", "tessellated, midpoints pulsing in"},
};
static const int GEN_NTEXTURES = sizeof(GEN_TEXTURES) / sizeof(GEN_TEXTURES[0]);
