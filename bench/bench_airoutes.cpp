// bench_airoutes.cpp: the build of the AI-point routes for 30, 100 and 300 points on a grid in the
// sample world's hall (the sight tests against its faces and the route search), in milliseconds;
// and one follow-camera step with 300 points and the creature out of sight, in microseconds.
// Medians of several runs.
#include <cstdio>
#include <filesystem>
#include <vector>

#include "bench/benchutil.h"
#include "core/globals.h"
#include "core/roomtable.h"
#include "core/settings.h"
#include "core/viewer.h"
#include "game/airoutes.h"
#include "game/followcam.h"
#include "game/levelinit.h"
#include "game/roomobjects.h"
#include "game/start.h"

namespace fs = std::filesystem;
using bench::Clock;
using bench::median;
using bench::since;

namespace
{
// n AI points on a grid 60 apart in the hall, 30 above its floor.
void grid(int n)
{
    noofroomobjects = 0;
    const int row = 18;
    for (int i = 0; i < n; i++)
        ROOMOB_create(ROOMOB_AIPOINTTYPE, -60.0f + 60.0f * (i % row), 30.0f, -360.0f + 45.0f * (i / row), i,
                      0.0f, 0);
}
} // namespace

int main()
{
    const fs::path dir = bench::intoworld("airoutes", "OLDMOGALATH");
    if (dir.empty()) return 1;
    START_InitLevelA();
    START_InitLevelB();
    START_InitLevelC();
    START_InitLevelD();
    OSWIN_InitLevel();
    objecttrace = 0;
    aitrace = 0;

    for (int n : {30, 100, 300})
    {
        std::vector<double> ms;
        for (int r = 0; r < (n == 300 ? 3 : 5); r++)
        {
            grid(n);
            auto t0 = Clock::now();
            AIROUTE_build("data\\World\\OLDMOGALATH\\AI.txt");
            ms.push_back(since(t0));
        }
        printf("BENCH airoutes_build_%d_points %.1f ms\n", n, median(ms));
    }

    // The creature in the gallery, the camera in the hall's far corner: the aim looks for the
    // point nearest each of them in sight.
    AIROUTE_read("data\\World\\OLDMOGALATH\\AI.txt");
    std::vector<double> us;
    const double p[3] = {-50, 30, -350}, t[3] = {700, 6, 800};
    for (int r = 0; r < 7; r++)
    {
        const int steps = 20;
        auto t0 = Clock::now();
        for (int s = 0; s < steps; s++)
        {
            followpoint = -1;
            CAMERA_followstep(p, 0, t, 2);
        }
        us.push_back(1000.0 * since(t0) / steps);
    }
    printf("BENCH followcam_step_300_points %.1f us\n", median(us));

    GAME_freelevel();
    LOG_close();
    fs::current_path("/");
    fs::remove_all(dir);
    return 0;
}
