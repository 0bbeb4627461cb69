// bench_frame.cpp: frames per second of the sample world in play at 640 x 480 on the headless
// software device with a fixed clock, split into the game update, the vertex pipeline (room
// preparation) and the rasterisation of the two world passes. Medians of several runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/oswin.h"
#include "shell/app.h"
#include "game/frame.h"
#include "core/globals.h"
#include "game/start.h"
#include "platform/device3d.h"
#include "platform/system.h"
#include "platform/video.h"
#include "render/gametextures.h"
#include "render/textures.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace
{
// Time spent between the frame's step marks, per frame.
Clock::time_point mark;
double updatems, pipelinems, rasterms;
enum Phase
{
    NONE,
    UPDATE,
    PIPELINE,
    RASTER
} phase;

void lap(Phase next)
{
    auto now = Clock::now();
    double ms = std::chrono::duration<double, std::milli>(now - mark).count();
    if (phase == UPDATE) updatems += ms;
    if (phase == PIPELINE) pipelinems += ms;
    if (phase == RASTER) rasterms += ms;
    mark = now;
    phase = next;
}

void onstep(const char* step)
{
    // The clock, the input and the world update count as the game update; the scene's end
    // (where queued triangles are finished) counts as rasterisation.
    std::string s = step;
    if (s == "TIMER_tick")
        lap(UPDATE);
    else if (s == "prepare rooms")
        lap(PIPELINE);
    else if (s == "beginscene")
        lap(RASTER);
    else if (s == "record")
        lap(NONE);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main()
{
    APP_connectlayers();
    setenv("PLATFORM_CLOCKSTEP", "33", 1);
    PSYS_resetsteps();
    char tmpl[] = "/tmp/gw_benchframe_XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    fs::path dir = tmpl;
    fs::copy(GW_CONTENT_DIR, dir, fs::copy_options::recursive);
    fs::current_path(dir);
    LOG_open("debug.log");
    strcpy(worldname, "OLDMOGALATH");

    std::vector<uint32_t> pixels(640 * 480);
    std::vector<float> depth(640 * 480);
    PVID_Surface zbuffer{};
    zbuffer.refs = 1;
    zbuffer.width = 640;
    zbuffer.height = 480;
    zbuffer.depth = depth.data();
    PVID_Surface target{};
    target.refs = 1;
    target.width = 640;
    target.height = 480;
    target.bpp = 16;
    target.pixels = pixels.data();
    target.attached = &zbuffer;
    Device3D* device = nullptr;
    Viewport3D* viewport = nullptr;
    if (PDEV_createdevice(&target, &device) != PDEV_OK || PDEV_createviewport(device, &viewport) != PDEV_OK)
        return 1;
    PDEV_ViewportDesc vd{0, 0, 640, 480, 0.0f, 1.0f};
    PDEV_setviewportdesc(viewport, &vd);
    PDEV_setcurrentviewport(device, viewport);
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
    GAME_steptrace = onstep;

    const int runs = 5, frames = 100;
    std::vector<double> fps, upd, pipe, rast;
    for (int r = 0; r < runs; r++)
    {
        updatems = pipelinems = rasterms = 0;
        auto t0 = Clock::now();
        for (int f = 0; f < frames; f++)
        {
            PDEV_clear(viewport, nullptr, PDEV_CLEAR_TARGET | PDEV_CLEAR_ZBUFFER, 0, 1.0f);
            phase = NONE;
            mark = Clock::now();
            GAME_renderframe(device, 320, 240);
            PSYS_step();
        }
        double total = std::chrono::duration<double>(Clock::now() - t0).count();
        fps.push_back(frames / total);
        upd.push_back(updatems / frames);
        pipe.push_back(pipelinems / frames);
        rast.push_back(rasterms / frames);
    }
    GAME_steptrace = nullptr;
    printf("BENCH frame_fps %.1f fps\n", median(fps));
    printf("BENCH frame_update %.3f ms\n", median(upd));
    printf("BENCH frame_pipeline %.3f ms\n", median(pipe));
    printf("BENCH frame_raster %.3f ms\n", median(rast));

    TEX_deletegametextures();
    GAME_freelevel();
    d3ddevice = nullptr;
    PDEV_releaseviewport(viewport);
    PDEV_release(device);
    LOG_close();
    fs::current_path("/");
    fs::remove_all(dir);
    return 0;
}
