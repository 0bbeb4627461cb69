// bench_shadows.cpp: 498 standing creatures in the sample world's hall drawn with their shadow
// blobs against the same drawn without: milliseconds a frame of each, the blobs' own share and the
// ratio of the two frames. Medians of several runs.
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
#include "core/creatures.h"
#include "core/globals.h"
#include "core/oswin.h"
#include "core/settings.h"
#include "core/shadow.h"
#include "core/timer.h"
#include "core/viewer.h"
#include "game/creaturetable.h"
#include "game/creatureupdate.h"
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

// One draw of every creature as the world pass does it, with or without its blob; ms a frame.
double drawall(Device3D* device, int withshadows)
{
    shadows = withshadows;
    const int frames = 20;
    auto t0 = Clock::now();
    for (int f = 0; f < frames; f++)
    {
        PDEV_beginscene(device);
        for (int i = 1; i < noofcreatures; i++)
        {
            const int lod = CREATURE_draw(i, 320, 240);
            if (lod < 1) continue;
            DRAW_creaturemesh(device, CREATURE_lodmesh(cc[i].type, lod), cc[i].type);
            if (shadows > 0) DRAW_shadowmesh(device, &shadowstatic.mesh);
        }
        PDEV_endscene(device);
    }
    return since(t0) / frames;
}
} // namespace

int main()
{
    const fs::path dir = bench::intoworld("shadows", "OLDMOGALATH");
    if (dir.empty()) return 1;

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

    // 498 drudges on a grid in front of the viewer, settled onto the floor by one update.
    for (Creature& c : cc) c.type = -1;
    CREATURE_freespells();
    noofcreatures = 1;
    for (int p = 0; p < CREATURE_MAXLIVE; p++)
        CREATURE_create(500.0f + 24.0f * (p % 24), 0.0f, 18.0f * (p / 24), 2, 0);
    frameticks = 3.0f;
    tickfraction = 0.3f;
    for (int i = 1; i < noofcreatures; i++)
        if (cc[i].type > 0) CREATURE_update(i);

    std::vector<double> with, without;
    for (int r = 0; r < 5; r++)
    {
        without.push_back(drawall(device, 0));
        with.push_back(drawall(device, 1));
    }
    const double w = median(with), wo = median(without);
    printf("BENCH shadows_498_creatures_with_blobs %.3f ms\n", w);
    printf("BENCH shadows_498_creatures_without_blobs %.3f ms\n", wo);
    printf("BENCH shadows_498_blobs %.3f ms\n", w - wo);
    printf("BENCH shadows_with_over_without %.2f ratio\n", w / wo);
    shadows = 1;

    TEX_deletegametextures();
    GAME_freelevel();
    d3ddevice = nullptr;
    LOG_close();
    fs::current_path("/");
    fs::remove_all(dir);
    return 0;
}
