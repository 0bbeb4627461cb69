// leveleffects.cpp: the level effects of one frame of play.
#include "game/leveleffects.h"

#include "core/globals.h"
#include "game/roomobjects.h"

int pulsephase;
float healthtarget;

void GAME_updatelevel()
{
    levelframes++;
    pulsephase += 564 - 5 * (int)healthtarget;
    ROOMOB_updateall();
    // The clouds, the pulsing surfaces, the rain and the thunder run here when the clouds and the
    // blasts land.
}
