// surface.h: the surface types of a world. "surfaces.txt" names how each kind of room texture
// behaves (blending, full bright, specular, animation, collision, footstep sound); a texture
// whose file name begins with "&" takes the surface type named by its next five characters.
// SURFACE_texflags turns a texture file name into the surface flags word every texture group
// carries: bits 24 to 31 the surface index, bit 0 blended (no depth writes), bit 1
// multiplicative, bit 2 full bright, bit 3 alpha blend with the surface's alpha.
#pragma once
#include <cstdint>

constexpr int MAXSURFACES = 30;        // records of `surfacestatics`
constexpr int SURFACE_NAMELEN = 6;     // a name of at most 5 characters
constexpr int SURFACE_TEXTURELEN = 18; // a texture name of at most 17 characters
constexpr int SURFACE_SOUNDLEN = 64;   // a sound path of at most 63 characters

// Surface flag bits.
constexpr int32_t SURF_BLENDED = 1;
constexpr int32_t SURF_MULTIPLY = 2;
constexpr int32_t SURF_FULLBRIGHT = 4;
constexpr int32_t SURF_ALPHA = 8;

// Animation kinds of a surface; any kind above 0 gives the texture's groups tessellation buffers.
enum SurfaceAnimation
{
    SANIM_NONE = 0,
    SANIM_IN,
    SANIM_OUT,
    SANIM_RANDOM,
    SANIM_WATER,
    SANIM_PULSEOUT,
    SANIM_PULSEIN,
    SANIM_PULSEINOUT,
    SANIM_PIPEY,
    SANIM_PIPEX,
    SANIM_PIPEZ,
    SANIM_WALLY,
    SANIM_WALLX,
    SANIM_WALLZ,
};

struct Surface
{
    char name[SURFACE_NAMELEN];
    char texture[SURFACE_TEXTURELEN]; // as written in the file; not used by any routine
    int32_t blend;                    // 0 none, 1 "yes", 2 "black", 3 "white"
    int32_t alpha;                    // 0 to 255: alpha of an alpha-blended surface
    int32_t specular;                 // 0 to 255: scales static specular, darkens it when drawn
    int32_t fullbright;               // 1 for "yes"
    int32_t animation;                // SurfaceAnimation
    float animationamount;            // used by the tessellation
    int32_t pulsestep;                // added to the phase each frame for pulsing surfaces
    int32_t pulseunused;              // read and not used
    int32_t phase;                    // 0 on reading, advanced each frame for pulsing surfaces
    int32_t collidable;               // 1 for "yes": faces enter the collision grid
    int32_t colour;                   // 0 to 255, not used
    char sound[SURFACE_SOUNDLEN];     // "data\sounds\<name>.pcm", the footstep sound
    int32_t unused;                   // read and not used
    int32_t reflective;               // 1 for "yes"
};

extern Surface surfacestatics[MAXSURFACES];
extern int noofsurfacestatics;

// Reads "data\World\<worldname>\surfaces.txt" into `surfacestatics`. With `objecttrace` on it
// logs the number read. A missing file leaves no surfaces; a count above 30 reads 30 records and
// an over-long word is cut, each with a warning in the log.
void SURFACE_loadstatics();
// The same from a given path; returns the number of records read.
int SURFACE_loadstaticsfrom(const char* path);
// The surface flags word of a texture file path.
int32_t SURFACE_texflags(const char* path);
