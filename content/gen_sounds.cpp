// gen_sounds.cpp: the sample sounds, raw ".pcm" files (8-bit unsigned, mono, 22,050 Hz, no
// header): a tone, a chirp or a noise burst for every fixed name the game's loaders load.
#include "gen.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int RATE = 22050;

enum Kind
{
    TONE,
    CHIRP,
    NOISE
};

// One sound: its file, its kind, its length, the frequencies it starts and ends at (a noise burst
// takes f0 as the rate its random steps are drawn at) and its peak above and below the midpoint
// 128 (32, a quarter of full scale, to 126, just below clipping).
struct Sound
{
    const char* file;
    Kind kind;
    double seconds;
    double f0, f1;
    int peak;
};

const Sound sounds[] = {
    {"data/sounds/parso.pcm", CHIRP, 0.60, 300, 900, 110},
    {"data/sounds/bodexp.pcm", NOISE, 0.90, 6000, 0, 124},
    {"data/sounds/thunder.pcm", NOISE, 1.60, 400, 0, 120}, // ten frames after a lightning flash
    {"data/sounds/here.pcm", TONE, 0.35, 660, 660, 100},
    {"data/sounds/tovstk8.pcm", CHIRP, 0.45, 880, 440, 100},
    // Footsteps: short knocks and scuffs.
    {"data/sounds/rockstep.pcm", NOISE, 0.12, 3000, 0, 90},
    {"data/sounds/woodfoot.pcm", TONE, 0.10, 180, 180, 80},
    {"data/sounds/stonefoot.pcm", NOISE, 0.14, 8000, 0, 85},
    {"data/sounds/hardfoot1.pcm", TONE, 0.11, 240, 240, 95},
    {"data/sounds/icefoot1.pcm", CHIRP, 0.13, 2500, 1800, 70},
    {"data/sounds/hardfoot3.pcm", TONE, 0.12, 300, 300, 105},
    {"data/sounds/squelchfoot.pcm", CHIRP, 0.20, 150, 90, 75},
    {"data/sounds/chestbt.pcm", TONE, 0.25, 110, 110, 120},
    {"data/sounds/cheer1.pcm", NOISE, 1.20, 11025, 0, 60},
    {"data/sounds/roar4.pcm", CHIRP, 0.80, 200, 80, 126},
    {"data/sounds/throw4.pcm", NOISE, 0.30, 4000, 0, 70},
    // Ambience: long and quieter.
    {"data/sounds/ambient1.pcm", TONE, 1.50, 220, 220, 40},
    {"data/sounds/ambient2.pcm", TONE, 1.40, 247, 247, 44},
    {"data/sounds/ambient3.pcm", CHIRP, 1.30, 100, 160, 48},
    {"data/sounds/ambient4.pcm", NOISE, 1.50, 1500, 0, 36},
    {"data/sounds/ambient5.pcm", CHIRP, 1.20, 500, 350, 52},
    {"data/sounds/ambient6.pcm", TONE, 1.10, 330, 330, 56},
    {"data/sounds/ambient7.pcm", NOISE, 1.00, 800, 0, 40},
    {"data/sounds/ambient8.pcm", CHIRP, 1.45, 70, 120, 60},
    // The menu and panel sounds.
    {"data/panel/sounds/pickopt.pcm", TONE, 0.15, 1000, 1000, 90},
    {"data/panel/sounds/cycleopt.pcm", TONE, 0.10, 1400, 1400, 80},
    {"data/panel/sounds/tinglands.pcm", CHIRP, 0.40, 2000, 3000, 85},
    {"data/panel/sounds/iconend.pcm", CHIRP, 0.20, 1200, 600, 90},
    {"data/panel/sounds/iconclik.pcm", NOISE, 0.10, 10000, 0, 80},
    {"data/panel/sounds/newatack.pcm", CHIRP, 0.70, 400, 1600, 115},
};

std::vector<uint8_t> render(const Sound& s)
{
    int n = (int)(s.seconds * RATE);
    std::vector<uint8_t> out((size_t)n);
    int fade = RATE / 100; // 10 ms in and out, so no sound starts or ends with a click
    double phase = 0.0, held = 0.0, hold = 0.0;
    uint32_t seed = 12345u + (uint32_t)n;
    for (int i = 0; i < n; i++)
    {
        double t = (double)i / n;
        double v = 0.0;
        if (s.kind == NOISE)
        {
            // Random steps held for RATE / f0 samples, decaying to the end.
            hold += s.f0 / RATE;
            if (i == 0 || hold >= 1.0)
            {
                hold -= std::floor(hold);
                seed = seed * 1664525u + 1013904223u;
                held = (double)(seed >> 8) / (double)(1u << 24) * 2.0 - 1.0;
                if (i == 0) held = 1.0; // the burst's peak is its first step
            }
            v = held * (1.0 - 0.7 * t);
        }
        else
        {
            phase += 2.0 * M_PI * (s.f0 + (s.f1 - s.f0) * t) / RATE;
            v = std::sin(phase);
        }
        double env = std::min(1.0, std::min((double)i, (double)(n - 1 - i)) / fade);
        if (s.kind == NOISE && i < fade) env = 1.0; // a burst starts at once
        out[(size_t)i] = (uint8_t)std::lround(128.0 + s.peak * v * env);
    }
    return out;
}

void gen_sounds()
{
    for (const Sound& s : sounds) gen_bytes(s.file, render(s));
}
} // namespace

GEN_REGISTER("20sounds", gen_sounds);
