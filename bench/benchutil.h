// benchutil.h: what the world benches share: medians, elapsed milliseconds, the start of a run
// in its own copy of the sample content tree, on the fixed clock, with the game initialised, and
// a 640 x 480 software device to draw into.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/globals.h"
#include "core/oswin.h"
#include "game/start.h"
#include "platform/device3d.h"
#include "platform/system.h"
#include "platform/video.h"
#include "shell/app.h"

namespace bench
{
using Clock = std::chrono::steady_clock;

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

inline double since(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Connects the layers, fixes the clock step at 33 ms, copies the content tree into a new folder
// named after `tag`, works there with its own debug.log, picks `world` and runs the game's
// one-time initialisation. Returns the folder, empty when it cannot be made.
inline std::filesystem::path intoworld(const char* tag, const char* world)
{
    APP_connectlayers();
    setenv("PLATFORM_CLOCKSTEP", "33", 1);
    PSYS_resetsteps();
    std::string pattern = std::string("/tmp/gw_bench") + tag + "_XXXXXX";
    if (!mkdtemp(pattern.data())) return {};
    std::filesystem::path dir = pattern;
    std::filesystem::copy(GW_CONTENT_DIR, dir, std::filesystem::copy_options::recursive);
    std::filesystem::current_path(dir);
    LOG_open("debug.log");
    strcpy(worldname, world);
    START_initialise();
    return dir;
}
// A 16-bit 640 x 480 target with its depth buffer, the software device on it and a full-screen
// viewport; given back when it goes.
struct Screen
{
    std::vector<uint32_t> pixels = std::vector<uint32_t>(640 * 480);
    std::vector<float> depth = std::vector<float>(640 * 480);
    PVID_Surface zbuffer{}, target{};
    Device3D* device = nullptr;
    Viewport3D* viewport = nullptr;

    Screen() = default;
    Screen(const Screen&) = delete; // the target points at its own depth buffer
    Screen& operator=(const Screen&) = delete;
    ~Screen()
    {
        if (viewport) PDEV_releaseviewport(viewport);
        if (device) PDEV_release(device);
    }
    // Makes the device; false when it cannot be made.
    bool open()
    {
        zbuffer.refs = 1;
        zbuffer.width = 640;
        zbuffer.height = 480;
        zbuffer.depth = depth.data();
        target.refs = 1;
        target.width = 640;
        target.height = 480;
        target.bpp = 16;
        target.pixels = pixels.data();
        target.attached = &zbuffer;
        if (PDEV_createdevice(&target, &device) != PDEV_OK ||
            PDEV_createviewport(device, &viewport) != PDEV_OK)
            return false;
        PDEV_ViewportDesc vd{0, 0, 640, 480, 0.0f, 1.0f};
        PDEV_setviewportdesc(viewport, &vd);
        PDEV_setcurrentviewport(device, viewport);
        return true;
    }
};
} // namespace bench
