// bench_shroud.cpp: the shroud's cost a frame on the sample world OLDMOGALATH: one reveal from a
// face in the middle of the cavern's floor (about 2,000 faces), and the colour step over the rooms
// in sight from the start point after a prepared frame. Medians of several runs, microseconds a
// frame.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "bench/benchutil.h"
#include "core/globals.h"
#include "core/mesh.h"
#include "core/oswin.h"
#include "core/roomtable.h"
#include "core/settings.h"
#include "core/viewer.h"
#include "game/frame.h"
#include "game/start.h"
#include "platform/device3d.h"
#include "platform/system.h"
#include "platform/video.h"
#include "render/gametextures.h"
#include "render/textures.h"
#include "world/collision.h"
#include "world/shroud.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace
{
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main()
{
    setenv("PLATFORM_CLOCKSTEP", "33", 1);
    PSYS_resetsteps();
    char tmpl[] = "/tmp/gw_benchshroud_XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    fs::path dir = tmpl;
    fs::copy(GW_CONTENT_DIR, dir, fs::copy_options::recursive);
    fs::current_path(dir);
    LOG_open("debug.log");
    strcpy(worldname, "OLDMOGALATH");

    bench::Screen screen;
    if (!screen.open()) return 1;
    Device3D* device = screen.device;
    d3ddevice = device;

    START_initialise();
    START_InitLevelA();
    START_InitLevelB();
    START_InitLevelC();
    START_InitLevelD();
    OSWIN_InitLevel();
    gamerunning = 1;
    currentscreen = nextscreen = 0;
    TEX_loadgametextures();

    // The reveal: the cavern's floor face nearest its middle, found down from above it.
    Mesh* cavern = Room[3].mesh;
    const float above[3] = {700, 300, 1000};
    Viewer v{};
    v.revealface = COLL_viewerfloorface(&Room[3], above);
    if (!cavern || v.revealface < 0) return 1;
    const int runs = 7, reveals = 2000;
    std::vector<double> reveal;
    for (int r = 0; r < runs; r++)
    {
        auto t0 = Clock::now();
        for (int i = 0; i < reveals; i++) SHROUD_revealaround(&v, cavern);
        reveal.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / reveals);
    }
    std::printf("BENCH shroud_reveal_cavern %.2f us/frame (%d faces)\n", median(reveal), cavern->nooffaces);

    // The colour step: one frame of play prepares the rooms in sight, then their vertices are
    // coloured by level again and again (the step reads the levels and writes the screen colours).
    shroud = 1;
    GAME_renderframe(device, 320, 240);
    const int passes = 500;
    std::vector<double> colour;
    for (int r = 0; r < runs; r++)
    {
        auto t0 = Clock::now();
        for (int p = 0; p < passes; p++)
            for (int i = 0; i < ROOM_MAXROOMS; i++)
                if (Room[i].visible > 0 && Room[i].mesh) SHROUD_colourvertices(Room[i].mesh);
        colour.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / passes);
    }
    int rooms = 0;
    for (int i = 0; i < ROOM_MAXROOMS; i++) rooms += Room[i].visible > 0 && Room[i].mesh;
    std::printf("BENCH shroud_colour_visible %.2f us/frame (%d rooms)\n", median(colour), rooms);

    TEX_deletegametextures();
    GAME_freelevel();
    d3ddevice = nullptr;
    LOG_close();
    fs::current_path("/");
    fs::remove_all(dir);
    return 0;
}
