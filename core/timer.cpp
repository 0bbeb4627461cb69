// timer.cpp: the game clock, movement directions and pixel row converters.
// The clock keeps the fraction of a tick left over from every frame and adds it to the next,
// so game speed does not depend on the frame rate: the ticks handed out add up to the
// hundredths of a second that really passed.
#include "core/timer.h"
#include "core/maths.h"
#include "core/mesh.h"
#include <cmath>

float apptime = 0.0f;
float frameticks = 0.0f;
float tickfraction = 0.0f;

static double previoustime = 0.0; // apptime at the last tick
static double tickcarry = 0.0;    // hundredths elapsed but not yet handed out as whole ticks

// Hundredths this close below a whole number count as reaching it: apptime is a float and an
// interval such as 0.015 s is not exact in it.
static const double TICKSLACK = 1e-4;

void TIMER_reset()
{
    previoustime = 0.0;
    tickcarry = 0.0;
    frameticks = 0.0f;
    tickfraction = 0.0f;
}

void TIMER_tick()
{
    double d = ((double)apptime - previoustime) * 100.0;
    previoustime = (double)apptime;
    if (!(d > 0.0)) d = 0.0; // a clock that stands still (or steps back) hands out no time
    double sum = tickcarry + d;
    double ticks = floor(sum + TICKSLACK);
    tickcarry = sum - ticks;
    frameticks = (float)ticks;
    tickfraction = (float)(d - ticks);
}

double TIMER_scale(float amount)
{
    return (double)(tickfraction + frameticks) * 0.3f * amount;
}

void MOVE_angledirection(const int* triple, float w1, float w2, float* out, const float* v)
{
    float m[3][3];
    float f[3] = {0.0f, 0.0f, 1.0f};
    const int tilt[3] = {MATHS_wrapangle(triple[0]), MATHS_wrapangle(triple[1]), 0};
    MATHS_rotmatrixxyz(m, tilt);
    MATHS_matrixvector(f, m);
    MATHS_normalise(f);
    const int turn[3] = {0, 0, MATHS_wrapangle(triple[2])};
    MATHS_rotmatrixxyz(m, turn);
    MATHS_matrixvector(f, m);
    MATHS_normalise(f);
    float g[3] = {v[0], v[1], v[2]};
    MATHS_normalise(g);
    for (int i = 0; i < 3; i++) out[i] = w1 * f[i] + w2 * g[i];
    MATHS_normalise(out);
}

void MOVE_blenddirections(float w1, float w2, float* a, const float* b)
{
    float na[3] = {a[0], a[1], a[2]};
    float nb[3] = {b[0], b[1], b[2]};
    MATHS_normalise(na);
    MATHS_normalise(nb);
    for (int i = 0; i < 3; i++) a[i] = w2 * na[i] + w1 * nb[i];
    MATHS_normalise(a);
}

void MOVE_yawdirection(const int* triple, float* out)
{
    float m[3][3];
    const int turn[3] = {0, 0, MATHS_wrapangle(triple[2])};
    float f[3] = {0.0f, 0.0f, 1.0f};
    MATHS_rotmatrixxyz(m, turn);
    MATHS_matrixvector(f, m);
    MATHS_normalise(f);
    for (int i = 0; i < 3; i++) out[i] = f[i];
}

void PIXEL_rgbxto565(const uint8_t* src, uint16_t* dst, int n)
{
    for (int i = 0; i < n; i++, src += 4)
        dst[i] = (uint16_t)(((src[0] & 0xF8) << 8) | ((src[1] & 0xFC) << 3) | (src[2] >> 3));
}

void PIXEL_565torgbx(const uint16_t* src, uint8_t* dst, int n)
{
    for (int i = 0; i < n; i++, dst += 4)
    {
        unsigned w = src[i];
        dst[0] = (uint8_t)((w >> 8) & 0xF8);
        dst[1] = (uint8_t)((w >> 3) & 0xFC);
        dst[2] = (uint8_t)((w << 3) & 0xFF);
    }
}

void MSH_clearplacement(Mesh* mesh)
{
    if (!mesh) return;
    mesh->origin = Float3{0.0f, 0.0f, 0.0f};
}
