// bench_blasts.cpp: the blast update with the table full (998 bouncing projectiles in the sample
// world's hall, flying into its walls), and the collision spheres of 100 and 498 creatures
// standing in one room: milliseconds a frame, medians of several runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "bench/benchutil.h"
#include "core/blasts.h"
#include "core/creatures.h"
#include "core/globals.h"
#include "core/oswin.h"
#include "core/timer.h"
#include "game/blast.h"
#include "game/creaturetable.h"
#include "game/start.h"
#include "platform/system.h"
#include "shell/app.h"
#include "world/spheres.h"

namespace fs = std::filesystem;
using bench::Clock;
using bench::median;
using bench::since;

namespace
{

void frame30()
{
    frameticks = 3.0f;
    tickfraction = 0.3f;
}

// 998 bolts over the grid the creature bench walks on, every heading; ms a frame over 60 frames.
double blastframes()
{
    for (int i = 1; i < BLAST_MAXBLASTS; i++) BLAST_remove(i);
    BLAST_reset();
    for (int i = 0; i < 998; i++)
    {
        const float p[3] = {500.0f + 20.0f * (i % 25), 20.0f + (float)(i % 7), 10.0f * (float)(i / 25)};
        const int a[3] = {0, (i * 37) % 400 - 200, (i * 211) % 4096};
        BLAST_create(1, 0, p, a, 0);
    }
    const int frames = 60;
    double ms = 0;
    for (int f = 0; f < frames; f++)
    {
        frame30();
        auto t0 = Clock::now();
        BLAST_updateall();
        ms += since(t0);
    }
    return ms / frames;
}

double sphereframes(int n)
{
    for (Creature& c : cc) c.type = -1;
    CREATURE_freespells();
    noofcreatures = 1;
    for (int i = 0; i < n; i++)
    {
        const int p = i * CREATURE_MAXLIVE / n;
        CREATURE_create(500.0f + 24.0f * (p % 24), 0.0f, 18.0f * (p / 24), 2, 0);
    }
    const int frames = 30;
    double ms = 0;
    for (int f = 0; f < frames; f++)
    {
        frame30();
        auto t0 = Clock::now();
        SPHERE_updatespheres();
        ms += since(t0);
    }
    return ms / frames;
}
} // namespace

int main()
{
    const fs::path dir = bench::intoworld("blasts", "OLDMOGALATH");
    if (dir.empty()) return 1;
    START_InitLevelA();
    START_InitLevelB();
    START_InitLevelC();
    START_InitLevelD();
    srand(1);

    // The bolt without its burst or trail, so the table stays full as the blasts bounce.
    blaststatics[1].hitaction = 0;
    blaststatics[1].trailblast = 0;
    blaststatics[1].life = 1000000;
    blaststatics[1].lightrange = 0;
    std::vector<double> b;
    for (int r = 0; r < 5; r++) b.push_back(blastframes());
    printf("BENCH blasts_998_update %.3f ms\n", median(b));

    for (int n : {100, 498})
    {
        std::vector<double> s;
        for (int r = 0; r < 5; r++) s.push_back(sphereframes(n));
        printf("BENCH spheres_%d_update %.3f ms\n", n, median(s));
    }

    GAME_freelevel();
    LOG_close();
    fs::current_path("/");
    fs::remove_all(dir);
    return 0;
}
