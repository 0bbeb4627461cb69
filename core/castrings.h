// castrings.h: the player's two cast rings, the spell ring and the creature ring. The panel draws
// and turns them; the casts read the selected entry and spend its charges.
#pragma once
#include <cstdint>

constexpr int RING_MAX = 25;

// One entry of a ring: a cast the player holds.
struct CastSlot
{
    int32_t castid; // into the s casts (spell ring) or the c casts (creature ring)
    int32_t count;  // casts held
    int32_t icon;   // the cast's graphic number
    int32_t fade;   // 0 when added or refilled, +4 a frame up to 64
};

// Where an entry's icon is drawn this frame; the records are kept farthest first.
struct RingIcon
{
    int32_t entry;
    int32_t x, y, size;
    int32_t base;  // the entry's angle on the wheel
    int32_t depth; // sort key, largest (farthest) first
};

struct CastRing
{
    CastSlot entries[RING_MAX];
    int count;
    int selected;
    int rotation; // brings the selected entry to the front
    int ringturn; // wobble step: counts back to 0 a frame at a time
    RingIcon icons[RING_MAX];
};

// Which ring the panel shows (0 none, 1 spells, 2 creatures) and the two rings.
extern int ringmode;
extern CastRing spellring;
extern CastRing creaturering;
