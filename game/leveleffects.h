// leveleffects.h: the level's own per-frame routine (its clocks, the room-object routines, the
// clouds, the pulsing surfaces, rain round the player's creature, the thunder after a flash) and
// the draw of the level's objects inside the world pass.
#pragma once

struct Device3D;

extern int pulsephase;     // advances faster as the health target falls; read by the panel
extern float healthtarget; // the possessed creature's life in percent, set by the panel

// Blast type of a rain drop.
constexpr int LEVEL_RAINDROP = 38;

// The routines of other modules the level's frame runs (the tests record them): the cloud update,
// blast creation, the sound and the random numbers of the rain.
struct LevelCalls
{
    void (*updateclouds)();
    int (*createblast)(int type, int room, const float position[3], const int angles[3], int owner);
    void (*playsound)(const char* name);
    int (*random)();
};
extern LevelCalls levelcalls;

// Once a frame of play, after the cursors.
void GAME_updatelevel();
// In both world passes: the room objects, then (opaque pass only) the cloud layer while the
// current room shows clouds and there is one.
void GAME_drawlevelobjects(Device3D* device, int cx, int cy);
