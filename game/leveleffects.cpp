// leveleffects.cpp: the level effects of a frame and the draw of the level's objects.
#include "game/leveleffects.h"

#include <algorithm>
#include <cstdlib>

#include "core/blasts.h"
#include "core/creatures.h"
#include "core/globals.h"
#include "core/surface.h"
#include "game/blast.h"
#include "game/frame.h"
#include "game/roomobjects.h"
#include "render/sound.h"
#include "world/clouds.h"
#include "world/sky.h"

int pulsephase;
float healthtarget;

namespace
{
int standardrandom()
{
    return std::rand();
}

// RainIntensity drops round the player's creature, each a little above it, falling at a speed of
// its own.
void makerain()
{
    // The clamp keeps the index inside cc whatever the player number is.
    const Creature& c = cc[std::clamp((int)playerno, 0, CREATURE_MAXCREATURES - 1)];
    const int angles[3] = {0, 3500, c.direction[2]};
    for (int i = 0; i < RainIntensity; i++)
    {
        float p[3];
        // x and z each land from 49 below to 50 above the creature's own, and y from 100 to 149
        // above it.
        p[0] = (float)(c.position[0] + 50 - levelcalls.random() % 100);
        p[1] = (float)(c.position[1] + 100 + levelcalls.random() % 50);
        p[2] = (float)(c.position[2] + 50 - levelcalls.random() % 100);
        const int slot = levelcalls.createblast(LEVEL_RAINDROP, currentroom, p, angles, -1);
        // A negative slot means no drop was made. The factor runs from 0.3 to 1.2 in steps of 0.1.
        if (slot >= 0) blasts[slot].speed *= (float)(levelcalls.random() % 10) * 0.1f + 0.3f;
    }
}
} // namespace

// Entries follow the field order of LevelCalls.
LevelCalls levelcalls = {CLOUDS_updateclouds, BLAST_create, SOUND_play, standardrandom};

void GAME_updatelevel()
{
    levelframes++;
    // The percentage is cut to a whole number first: 100 adds 64 a frame, 0 adds 564.
    pulsephase += 564 - 5 * (int)healthtarget;
    ROOMOB_updateall();
    if (roomclouds && noofclouds >= 1) levelcalls.updateclouds();
    for (int s = 0; s < MAXSURFACES; s++)
    {
        Surface& f = surfacestatics[s];
        // The mask wraps the phase into 0 to 4095, so 4090 plus a step of 10 gives 4.
        if (f.animation == SANIM_PULSEOUT || f.animation == SANIM_PULSEIN || f.animation == SANIM_PULSEINOUT)
            f.phase = (f.phase + f.pulsestep) & 4095;
    }
    if (RainIntensity >= 1) makerain();
    // Zero means idle, so the sound plays once, on the frame the count goes from 1 to 0.
    if (thundercounter >= 1)
    {
        thundercounter--;
        if (thundercounter == 0) levelcalls.playsound("data\\sounds\\thunder.pcm");
    }
}

void GAME_drawlevelobjects(Device3D* device, int cx, int cy)
{
    ROOMOB_drawall(device, cx, cy);
    if (drawclouds == 1 && roomclouds && noofclouds >= 1) CLOUDS_drawclouds(device, cx, cy);
}
