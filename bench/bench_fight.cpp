// bench_fight.cpp: a fight in the sample world's hall: the player character among n drudges in
// built-in behaviour, half of them on its side (allies attack), with 500 bolts in flight; the
// simulation (creature updates, collision spheres, blasts) in milliseconds a frame at 100 and
// 400 creatures, and the ratio. Medians of several runs.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "bench/benchutil.h"
#include "core/blasts.h"
#include "core/creatures.h"
#include "core/globals.h"
#include "core/oswin.h"
#include "core/roomtable.h"
#include "core/timer.h"
#include "core/viewer.h"
#include "game/blast.h"
#include "game/creaturetable.h"
#include "game/creatureupdate.h"
#include "game/start.h"
#include "world/spheres.h"

namespace fs = std::filesystem;
using bench::Clock;
using bench::median;
using bench::since;

namespace
{
double fight(int n)
{
    for (int i = 1; i < BLAST_MAXBLASTS; i++) BLAST_remove(i);
    BLAST_reset();
    for (Creature& c : cc) c.type = -1;
    CREATURE_freespells();
    noofcreatures = 1;
    CREATURE_create(800.0f, 0.0f, 200.0f, 1, 0);
    cc[1].side = playerno;
    for (int i = 0; i < n; i++)
    {
        const int p = i * CREATURE_MAXLIVE / n;
        const int c = CREATURE_create(500.0f + 24.0f * (p % 24), 0.0f, 18.0f * (p / 24), 2, 0);
        if (c < 1) continue;
        cc[c].aimode = -1;
        if (i % 2) cc[c].side = cc[1].side;
        cc[c].direction[2] = (i * 733) % 4096;
    }
    for (int i = 0; i < 500; i++)
    {
        const float p[3] = {500.0f + 23.0f * (i % 25), 20.0f + (float)(i % 7), 15.0f * (float)(i / 25)};
        const int a[3] = {0, (i * 37) % 400 - 200, (i * 211) % 4096};
        BLAST_create(1, 0, p, a, 0);
    }
    const int frames = 30;
    double ms = 0;
    for (int f = 0; f < frames; f++)
    {
        frameticks = 3.0f;
        tickfraction = 0.3f;
        Room[0].visible = 1;
        auto t0 = Clock::now();
        for (int i = 1; i < noofcreatures; i++) CREATURE_update(i);
        SPHERE_updatespheres();
        BLAST_updateall();
        ms += since(t0);
    }
    return ms / frames;
}
} // namespace

int main()
{
    const fs::path dir = bench::intoworld("fight", "OLDMOGALATH");
    if (dir.empty()) return 1;
    START_InitLevelA();
    START_InitLevelB();
    START_InitLevelC();
    START_InitLevelD();
    srand(1);
    aionoff = 1;
    alliesattack = 1;
    viewer[playerno].follow = 0;
    // Bolts that bounce without bursting, so the 500 stay in flight.
    blaststatics[1].hitaction = 0;
    blaststatics[1].trailblast = 0;
    blaststatics[1].life = 1000000;
    blaststatics[1].lightrange = 0;

    double ms[2];
    const int counts[2] = {100, 400};
    for (int k = 0; k < 2; k++)
    {
        std::vector<double> runs;
        for (int r = 0; r < 5; r++) runs.push_back(fight(counts[k]));
        ms[k] = median(runs);
        printf("BENCH fight_%d_creatures_500_blasts %.3f ms\n", counts[k], ms[k]);
    }
    printf("BENCH fight_400_over_100 %.2f ratio\n", ms[1] / ms[0]);

    GAME_freelevel();
    LOG_close();
    fs::current_path("/");
    fs::remove_all(dir);
    return 0;
}
