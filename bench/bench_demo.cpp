// bench_demo.cpp: the engine demo on its sample tree: the world load from the room sources
// (building and writing every cache in data/ready/) against the load from those caches, and the
// demo frame (rooms in sight transformed, cut, lit, projected and drawn) at 640 x 480 on the
// software device. Runs on a copy of the tree in a temp folder; prints medians and the ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "core/oswin.h"
#include "demo/demo.h"
#include "platform/device3d.h"
#include "tests/renderfixture.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace
{
double since(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main()
{
    char tmpl[] = "/tmp/gw_benchdemo_XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    fs::path dir = tmpl;
    fs::copy(GW_DEMOCONTENT_DIR, dir, fs::copy_options::recursive);
    fs::current_path(dir);

    const int reps = 5;
    std::vector<double> sources, caches;
    for (int r = 0; r < reps; r++)
    {
        fs::remove_all(dir / "data/ready");
        auto t0 = Clock::now();
        demo::DEMO_loadworld();
        sources.push_back(since(t0));
        t0 = Clock::now();
        demo::DEMO_loadworld();
        caches.push_back(since(t0));
    }
    double s = median(sources), c = median(caches);
    printf("BENCH demo_worldload_sources %.3f ms\n", s);
    printf("BENCH demo_worldload_caches %.3f ms\n", c);
    printf("BENCH demo_worldload_ratio %.2f x\n", c > 0 ? s / c : 0.0);

    TestDevice d(640, 480, true);
    std::vector<double> frames;
    for (int f = 0; f < 200; f++)
    {
        auto t0 = Clock::now();
        PDEV_clear(d.viewport, nullptr, PDEV_CLEAR_TARGET | PDEV_CLEAR_ZBUFFER, 0, 1.0f);
        demo::DEMO_frame(d.device, 320, 240);
        PDEV_flush(d.device);
        frames.push_back(since(t0));
    }
    double fm = median(frames);
    printf("BENCH demo_frame_640x480 %.3f ms (%.1f frames/s)\n", fm, fm > 0 ? 1000.0 / fm : 0.0);

    demo::DEMO_freeworld();
    LOG_close();
    fs::current_path("/");
    fs::remove_all(dir);
    return 0;
}
