// leveleffects.cpp: the level effects of one frame of play.
#include "game/leveleffects.h"

#include "core/globals.h"

int pulsephase;
float healthtarget;

void GAME_updatelevel()
{
    levelframes++;
    pulsephase += 564 - 5 * (int)healthtarget;
    // The room-object routines, the clouds, the pulsing surfaces, the rain and the thunder run
    // here when the room objects, the clouds and the blasts land.
}
