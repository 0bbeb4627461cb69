// bench_frame.cpp: frames per second of the sample world in play in the shell's 640 x 480 window
// on the headless software device with a fixed clock, without and with the present (the copy of
// the back buffer to the window through the platform layer), measured in one run and given as a
// ratio; the frame without the present is split into the game update, the vertex pipeline (room
// preparation) and the rasterisation of the two world passes, the last also with one and with
// eight rasteriser threads. Medians of several runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/globals.h"
#include "core/timer.h"
#include "core/oswin.h"
#include "game/frame.h"
#include "game/start.h"
#include "platform/device3d.h"
#include "platform/system.h"
#include "platform/video.h"
#include "platform/window.h"
#include "render/gametextures.h"
#include "shell/app.h"
#include "shell/d3denum.h"
#include "shell/deviceobjects.h"
#include "shell/environment.h"
#include "shell/framehook.h"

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

    // The shell's own window and 3D environment, so that the present is the game's present.
    if (!PWIN_startup()) return 1;
    PWIN_registerclass("Render Window", APP_wndproc);
    int window = PWIN_createwindow("Render Window", "Emberwing", 640, 480);
    if (!window) return 1;
    PWIN_showwindow(window);
    PWIN_getwindowrect(window, appwindowrect);
    if (D3DENUM_enumeratedevices(APP_restoresurfaces) != 0 || APP_init(window) != 0 || !framework ||
        !framework->device)
    {
        fprintf(stderr, "bench_frame: no 3D environment\n");
        return 1;
    }

    START_initialise();
    START_InitLevelA();
    START_InitLevelB();
    START_InitLevelC();
    START_InitLevelD();
    OSWIN_InitLevel();
    gamerunning = 1;
    currentscreen = nextscreen = 0;
    TEX_loadgametextures();

    const int runs = 5, frames = 100;
    // The frame as the frame hook renders it, without the present; the platform step that the
    // present would take is taken here, so both loops see the same clock. Returns the seconds.
    auto renderframes = [&]
    {
        GAME_steptrace = onstep;
        updatems = pipelinems = rasterms = 0;
        auto t0 = Clock::now();
        for (int f = 0; f < frames; f++)
        {
            phase = NONE;
            mark = Clock::now();
            APP_render(framework->device, framework->viewport, framework->viewportrect);
            PSYS_step();
            apptime = PSYS_milliseconds() * 0.001f;
        }
        GAME_steptrace = nullptr;
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    std::vector<double> fps, fpspresent, ratio, upd, pipe, rast;
    for (int r = 0; r < runs; r++)
    {
        double total = renderframes();
        fps.push_back(frames / total);
        upd.push_back(updatems / frames);
        pipe.push_back(pipelinems / frames);
        rast.push_back(rasterms / frames);

        // The shell's whole frame: render, present to the window, restore, clock.
        auto t0 = Clock::now();
        for (int f = 0; f < frames; f++) APP_renderenvironment();
        total = std::chrono::duration<double>(Clock::now() - t0).count();
        fpspresent.push_back(frames / total);
        ratio.push_back(fps.back() / fpspresent.back());
    }
    printf("BENCH frame_fps_without_present %.1f fps\n", median(fps));
    printf("BENCH frame_fps_with_present %.1f fps\n", median(fpspresent));
    printf("BENCH frame_without_over_with_present %.3f ratio\n", median(ratio));
    printf("BENCH frame_presents %d frames\n", PVID_presentcount());
    printf("BENCH frame_update %.3f ms\n", median(upd));
    printf("BENCH frame_pipeline %.3f ms\n", median(pipe));
    printf("BENCH frame_raster %.3f ms\n", median(rast));
    // The rasterisation alone with one thread and with eight (the pixels are the same).
    const int defaultthreads = PDEV_threads();
    for (int threads : {1, 8})
    {
        PDEV_setthreads(threads);
        renderframes(); // settles the pool and the caches at this count
        std::vector<double> r;
        for (int i = 0; i < runs; i++)
        {
            renderframes();
            r.push_back(rasterms / frames);
        }
        printf("BENCH frame_raster_t%d %.3f ms\n", threads, median(r));
    }
    PDEV_setthreads(defaultthreads);

    TEX_deletegametextures();
    GAME_freelevel();
    APP_finalcleanup();
    D3DENUM_destroyobjects();
    delete framework;
    framework = nullptr;
    LOG_close();
    fs::current_path("/");
    fs::remove_all(dir);
    return 0;
}
