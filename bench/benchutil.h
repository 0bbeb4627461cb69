// benchutil.h: what the world benches share: medians, elapsed milliseconds and the start of a run
// in its own copy of the sample content tree, on the fixed clock, with the game initialised.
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
#include "platform/system.h"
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
} // namespace bench
