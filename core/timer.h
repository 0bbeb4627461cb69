// timer.h: the game clock, the movement-direction routines and the pixel row converters.
// The clock turns the shell's application time into whole ticks of a hundredth of a second per
// frame plus the fraction left over, and scales amounts given per 1/30 second to the frame.
#pragma once
#include <cstdint>

struct Mesh;

// Seconds since the program started, set by the shell every frame.
extern float apptime;
// Whole hundredths of a second this frame (a whole number held in a float).
extern float frameticks;
// What is left of this frame's interval after the whole ticks, in [0, 1).
extern float tickfraction;

// Turns the time since the last call into `frameticks` and `tickfraction`. The fraction left
// over is carried, so the ticks summed over frames equal the elapsed hundredths and
// frameticks + tickfraction is exactly this frame's interval. First step of every game frame.
void TIMER_tick();
// The amount (given per 1/30 second) scaled to this frame: (tickfraction + frameticks) x 0.3 x amount.
double TIMER_scale(float amount);
// Puts the clock back to its start (previous time 0, no ticks, no carry); used by tests.
void TIMER_reset();

// out = normalise(w1 x facing of the triple + w2 x normalise(v)); v is not changed.
void MOVE_angledirection(const int* triple, float w1, float w2, float* out, const float* v);
// a = normalise(w2 x normalise(a) + w1 x normalise(b)).
void MOVE_blenddirections(float w1, float w2, float* a, const float* b);
// out = (-sin yaw, 0, cos yaw).
void MOVE_yawdirection(const int* triple, float* out);

// 4-byte pixels (red, green, blue, unused in memory order) to RGB565 words, n pixels.
void PIXEL_rgbxto565(const uint8_t* src, uint16_t* dst, int n);
// RGB565 words to 4-byte pixels; the fourth byte of each destination pixel is left as it was.
void PIXEL_565torgbx(const uint16_t* src, uint8_t* dst, int n);

// Zeroes the mesh's `origin`, so the view transforms add nothing to a room mesh.
void MSH_clearplacement(Mesh* mesh);
