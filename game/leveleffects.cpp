// leveleffects.cpp: the level effects of a frame and the draw of the level's objects.
#include "game/leveleffects.h"

#include "core/globals.h"
#include "core/surface.h"
#include "game/frame.h"
#include "render/sound.h"
#include "world/clouds.h"
#include "world/sky.h"

int pulsephase;

void GAME_updatelevel()
{
    levelframes++;
    // The pulse phase gains 564 - 5 x the panel's health target here when the panel lands.
    // The room-object routines run here (ROOMOB_updateall) when room objects land.
    if (roomclouds && noofclouds >= 1) CLOUDS_updateclouds();
    for (int s = 0; s < MAXSURFACES; s++)
    {
        Surface& f = surfacestatics[s];
        if (f.animation == SANIM_PULSEOUT || f.animation == SANIM_PULSEIN || f.animation == SANIM_PULSEINOUT)
            f.phase = (f.phase + f.pulsestep) & 4095;
    }
    // Rain: RainIntensity drops of blast type 38 round the player's creature are made here when
    // blasts land.
    if (thundercounter >= 1)
    {
        thundercounter--;
        if (thundercounter == 0) SOUND_play("data\\sounds\\thunder.pcm");
    }
}

void GAME_drawlevelobjects(Device3D* device, int cx, int cy)
{
    // The room objects of the visible rooms are drawn here (ROOMOB_drawall) when room objects
    // land.
    if (drawclouds == 1 && roomclouds && noofclouds >= 1) CLOUDS_drawclouds(device, cx, cy);
}
