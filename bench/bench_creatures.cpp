// bench_creatures.cpp: the sample creature types' meshes built from their frame files against the
// same read from their .ms2 caches (and the ratio), and 100 and 498 walking creatures in the
// sample world's hall: the update and the drawing in milliseconds a frame, and the cost per
// creature of each count (their ratio shows whether it stays linear). Medians of several runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/benchutil.h"
#include "core/creaturefiles.h"
#include "core/creatures.h"
#include "core/globals.h"
#include "core/oswin.h"
#include "core/roomtable.h"
#include "core/timer.h"
#include "core/viewer.h"
#include "game/creatureanim.h"
#include "game/creaturetable.h"
#include "game/creatureupdate.h"
#include "game/objectstatics.h"
#include "game/start.h"
#include "platform/device3d.h"
#include "platform/system.h"
#include "platform/video.h"
#include "render/draw.h"
#include "render/gametextures.h"
#include "render/textures.h"
#include "shell/app.h"

namespace fs = std::filesystem;
using bench::Clock;
using bench::median;
using bench::since;

namespace
{

// Loads the creature types' meshes: built when the caches are gone, else read from them.
double loadtypes(bool build)
{
    if (build) fs::remove_all("data/objects/creatures/ms2");
    READ_creaturestatics();
    auto t0 = Clock::now();
    OBJECT_getcreaturemeshinfo();
    double ms = since(t0);
    OBJECT_freecreaturemeshes();
    return ms;
}

struct Walk
{
    double update, draw; // ms a frame
};

// n drudges spread evenly over the same grid of 498 places in front of the viewer (so both counts
// show the same mix of near and far), facing +z, walking on "lbutton", updated and drawn.
Walk walk(int n, Device3D* device)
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
    double update = 0, draw = 0;
    for (int f = 0; f < frames; f++)
    {
        frameticks = 3.0f;
        tickfraction = 0.3f;
        auto t0 = Clock::now();
        for (int i = 1; i < noofcreatures; i++)
            if (cc[i].type > 0)
            {
                CREATURE_gesture("lbutton", 0, i);
                CREATURE_update(i);
            }
        update += since(t0);
        t0 = Clock::now();
        PDEV_beginscene(device);
        for (int i = 1; i < noofcreatures; i++)
        {
            int lod = CREATURE_draw(i, 320, 240);
            if (lod > 0) DRAW_creaturemesh(device, CREATURE_lodmesh(cc[i].type, lod), cc[i].type);
        }
        PDEV_endscene(device);
        draw += since(t0);
    }
    return {update / frames, draw / frames};
}
} // namespace

int main()
{
    const fs::path dir = bench::intoworld("creatures", "OLDMOGALATH");
    if (dir.empty()) return 1;

    std::vector<double> built, read;
    for (int r = 0; r < 3; r++)
    {
        built.push_back(loadtypes(true));
        read.push_back(loadtypes(false));
    }
    printf("BENCH creatures_built_from_frames %.2f ms\n", median(built));
    printf("BENCH creatures_read_from_ms2 %.2f ms\n", median(read));
    printf("BENCH creatures_build_over_read %.1f ratio\n", median(built) / median(read));

    bench::Screen screen;
    if (!screen.open()) return 1;
    Device3D* device = screen.device;
    d3ddevice = device;

    START_InitLevelA();
    START_InitLevelB();
    START_InitLevelC();
    START_InitLevelD();
    TEX_loadgametextures();
    viewer[playerno].follow = 0;

    const int counts[2] = {100, 498};
    Walk w[2];
    for (int k = 0; k < 2; k++)
    {
        std::vector<double> u, d;
        for (int r = 0; r < 3; r++)
        {
            Walk one = walk(counts[k], device);
            u.push_back(one.update);
            d.push_back(one.draw);
        }
        w[k] = {median(u), median(d)};
        printf("BENCH creatures_%d_update %.3f ms\n", counts[k], w[k].update);
        printf("BENCH creatures_%d_draw %.3f ms\n", counts[k], w[k].draw);
    }
    const double per100 = (w[0].update + w[0].draw) / 100.0, per498 = (w[1].update + w[1].draw) / 498.0;
    printf("BENCH creatures_cost_per_creature_498_over_100 %.2f ratio\n", per498 / per100);

    TEX_deletegametextures();
    GAME_freelevel();
    d3ddevice = nullptr;
    LOG_close();
    fs::current_path("/");
    fs::remove_all(dir);
    return 0;
}
