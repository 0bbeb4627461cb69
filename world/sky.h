// sky.h: each room's atmosphere (sky colour, clouds, lightning, fog, rain, room camera) kept in
// the sky block of its room record and in its "sky.txt", and the current globals the renderer,
// the level effects and the camera read once a room's settings are applied. The same file carries
// the water values, which are global (the last room read wins) and are kept with the reflections
// that read them (render/tessellation.h).
#pragma once
#include <cstdint>

#include "render/tessellation.h"

// Current atmosphere besides the clear and lightning colours (core/globals.h) and the fog
// (render/pipeline.h): the applied room's values.
extern int roomclouds;        // the current room shows clouds
extern int anyclouds;         // some room of the level has clouds on
extern float FogAlpha;        // 1.0 before any room applies
extern int RainType;          // kind of rain
extern int RainIntensity;     // drops made per frame, 0 to SKY_MAXRAIN
extern int roomcamtype;       // 0 none, 1 fixed camera, 2 watching camera
extern float roomcampos[3];   // the room camera's position
extern int32_t roomcamang[3]; // the room camera's angles: roll, pitch, yaw

// Drops are blasts, so one frame's rain cannot make more than the blast table holds.
constexpr int SKY_MAXRAIN = 998;

// Reads "data\World\<world>\Rooms\room<n>\sky.txt" into room n's sky block. The block first takes
// the current globals, so a missing file (a warning) or one that ends early keeps them for what it
// lacks; the water values are read into their globals. "on" in any case turns the room's clouds
// and `anyclouds` on.
void ROOM_readsky(int n);
// Copies room n's block into the current globals, then rewrites its file.
void ROOM_applysky(int n);
// Writes room n's block and the water values to its sky.txt (a temporary file, then renamed, so
// an interrupted write leaves the old file whole).
void ROOM_savesky(int n);
