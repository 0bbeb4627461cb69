// bench_clouds.cpp: the cloud layer's cost a frame: CLOUDS_updateclouds with 8 types and 999
// clouds (one type morphed a frame), and CLOUDS_drawclouds of 999 clouds at 640 x 480 on the
// headless software device. Medians of several runs, microseconds a frame.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "bench/benchutil.h"
#include "core/globals.h"
#include "core/maths.h"
#include "core/oswin.h"
#include "core/viewer.h"
#include "platform/device3d.h"
#include "platform/video.h"
#include "world/clouds.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace
{
// Takes its vector by value, so sorting leaves the caller's samples in run order. With the seven
// runs used here it returns v[3]; an even count would give the upper middle value, and an empty
// vector must not be passed.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main()
{
    char tmpl[] = "/tmp/gw_benchclouds_XXXXXX";
    // mkdtemp writes the unique suffix into tmpl itself, so the name has to be a writable array.
    if (!mkdtemp(tmpl)) return 1;
    fs::path dir = tmpl;
    fs::copy(GW_CONTENT_DIR, dir, fs::copy_options::recursive);
    // The relative paths below, the log's and the world's, resolve inside the copy, so this comes
    // before the log is opened.
    fs::current_path(dir);
    LOG_open("debug.log");
    MATHS_buildsintable();
    srand(7);

    // 16 targets, 8 types over them, 999 clouds in a 1,000 x 1,000 field overhead.
    std::string text = "TARGETS 16\n";
    const char* names[3] = {"cloudsoft", "cloudpair", "cloudwide"};
    for (int i = 0; i < 16; i++) text += std::string("target ") + names[i % 3] + "\n";
    text += "\nTYPES 8\n";
    // Each type takes four consecutive targets, overlapping the next type's: type 0 uses 1 to 4
    // and type 7 uses 8 to 11, within the 16 declared.
    for (int t = 0; t < 8; t++)
        text += std::string(t % 2 ? "type black\n" : "type white\n") + "targets " + std::to_string(t + 1) +
                " " + std::to_string(t + 2) + " " + std::to_string(t + 3) + " " + std::to_string(t + 4) +
                "\n";
    text +=
        "\nFIELDS 1\n\nclouds 999\nheight 150\nx0 -500\nz0 1000\nxsize 30\nzsize 30\nxcells 34\nzcells 34\n"
        "direction NE\nspeed 2\nspin on\ntype 1\n";
    strcpy(worldname, "BENCH");
    fs::create_directories("data/World/BENCH");
    FILE* f = fopen("data/World/BENCH/clouds.txt", "w");
    if (!f) return 1;
    fputs(text.c_str(), f);
    fclose(f);
    CLOUDS_readclouds();
    CLOUDS_loadcloudmesh();
    // The printed labels state these counts as fixed text, so a short read must stop the run.
    if (noofclouds != 999 || noofcloudtypes != 8) return 1;
    // Clouds count from 1. The remainder spreads them over types 0 to 7 in place of the single
    // type in the text: 124 clouds for type 0, 125 for each other.
    for (int i = 1; i <= noofclouds; i++) clouds[i].type = i % 8;
    // Gives the pixel buffers varied bytes; the cast wraps, so k = 37 stores 259 - 256 = 3.
    for (CloudType& t : cloudtypes)
        if (t.sysaddress)
            for (int k = 0; k < 4 * CLOUDS_PIXELS; k++) t.sysaddress[k] = (uint8_t)(k * 7);

    const int runs = 7, frames = 200;
    currentscreen = 0;
    std::vector<double> update;
    for (int r = 0; r < runs; r++)
    {
        auto t0 = Clock::now();
        for (int i = 0; i < frames; i++) CLOUDS_updateclouds();
        update.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / frames);
    }
    std::printf("BENCH clouds_update_999 %.2f us/frame (8 types)\n", median(update));

    bench::Screen screen;
    if (!screen.open()) return 1;
    Device3D* device = screen.device;
    playerno = 1;
    viewer[1] = Viewer{};
    viewer[1].angles[1] = 3500; // looking up into the layer
    std::vector<double> draw;
    for (int r = 0; r < runs; r++)
    {
        auto t0 = Clock::now();
        // The scene's begin and end are inside the timed span, and no cloud update runs between
        // draws.
        for (int i = 0; i < 20; i++)
        {
            PDEV_beginscene(device);
            CLOUDS_drawclouds(device, 320, 240);
            PDEV_endscene(device);
        }
        draw.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / 20);
    }
    std::printf("BENCH clouds_draw_999 %.2f us/frame (640 x 480)\n", median(draw));

    CLOUDS_freecloudmesh();
    CLOUDS_freeclouds();
    LOG_close();
    // Steps out of the temporary folder before deleting it.
    fs::current_path("/");
    fs::remove_all(dir);
    return 0;
}
