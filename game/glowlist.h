// glowlist.h: the glows of the frame: screen points of drawn texture groups whose surface marks
// a lens flare, listed by the room-object draw pass and drawn as flares by the panel.
#pragma once

constexpr int GLOW_MAX = 200;

struct GlowEntry
{
    float x, y;  // screen position in pixels of the group's first vertex
    float depth; // view depth 1 / (1 - z), below 256
    int set;     // lens-flare set, 0 to 7
};

extern GlowEntry glowlist[GLOW_MAX];
extern int noofglows;
