// bench_roomobjects.cpp: 2,000 room objects of the sample world's types (every routine) on a grid
// in the hall in front of the viewer: microseconds a frame of the routines' update and of the
// draw pass. Medians of several runs.
#include <cstdio>
#include <filesystem>
#include <vector>

#include "bench/benchutil.h"
#include "core/globals.h"
#include "core/oswin.h"
#include "core/roomtable.h"
#include "core/settings.h"
#include "core/timer.h"
#include "core/viewer.h"
#include "game/levelinit.h"
#include "game/roomobjects.h"
#include "game/start.h"
#include "platform/device3d.h"
#include "platform/video.h"
#include "render/draw.h"
#include "render/gametextures.h"
#include "render/textures.h"
#include "world/visibility.h"

namespace fs = std::filesystem;
using bench::Clock;
using bench::median;
using bench::since;

int main()
{
    const fs::path dir = bench::intoworld("roomobjects", "OLDMOGALATH");
    if (dir.empty()) return 1;
    bench::Screen screen;
    if (!screen.open()) return 1;
    Device3D* device = screen.device;
    d3ddevice = device;

    START_InitLevelA();
    START_InitLevelB();
    START_InitLevelC();
    START_InitLevelD();
    OSWIN_InitLevel();
    TEX_loadgametextures();
    ROOMOB_loadtextures();
    objecttrace = 0;
    viewer[playerno].follow = 0;
    currentroom = 0;
    ROOM_markvisiblerooms(Room, &viewer[playerno]);

    // 2,000 objects of types 3 and up in turn, 40 a row, 10 apart, ahead of the viewer.
    noofroomobjects = 0;
    for (int i = 0; i < ROOMOB_MAXOBJECTS; i++)
    {
        const int type = 3 + i % (noofobjectstatics - 2);
        ROOMOB_create(type, 700.0f + 10.0f * (i % 40), 10.0f, -60.0f + 10.0f * (i / 40), i, 0.0f, 0);
    }
    frameticks = 3.0f;
    tickfraction = 0.3f;
    roomobjectpass = 1;

    std::vector<double> update, draw;
    for (int r = 0; r < 7; r++)
    {
        const int frames = 20;
        auto t0 = Clock::now();
        for (int f = 0; f < frames; f++) ROOMOB_updateall();
        update.push_back(1000.0 * since(t0) / frames);
        t0 = Clock::now();
        for (int f = 0; f < frames; f++)
        {
            PDEV_beginscene(device);
            ROOMOB_drawall(device, 320, 240);
            PDEV_endscene(device);
        }
        draw.push_back(1000.0 * since(t0) / frames);
    }
    printf("BENCH roomobjects_update_2000 %.1f us\n", median(update));
    printf("BENCH roomobjects_draw_2000 %.1f us\n", median(draw));

    ROOMOB_freetextures();
    TEX_deletegametextures();
    GAME_freelevel();
    d3ddevice = nullptr;
    LOG_close();
    fs::current_path("/");
    fs::remove_all(dir);
    return 0;
}
