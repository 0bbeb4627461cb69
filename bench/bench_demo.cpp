// bench_demo.cpp: the engine demo on its sample tree: the world load from the room sources
// (building and writing every cache in data/ready/) against the load from those caches, and the
// demo frame (rooms in sight transformed, cut, lit, projected and drawn) at 640 x 480 on the
// software device; 498 projectiles' update and depth order a frame; the frame with 100
// characters. Runs on a copy of the tree in a temp folder; prints medians and the ratio.
#include <algorithm>
#include <chrono>
#include <cmath>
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

    // 498 live projectiles in room 0 (stationary bursts, their life held), updated and sorted a frame.
    demo::BLAST_reset();
    for (int i = 0; i < 498; i++)
    {
        const float p[3] = {(float)(i % 20) * 30 - 300, 100, (float)(i / 20) * 30 - 300};
        const int a[3] = {0, 0, 0};
        int slot = demo::BLAST_create(2, 0, p, a);
        if (slot > 0) demo::projectiles[slot].life = 1000000;
    }
    int made = 0;
    for (int i = 1; i < demo::projectilecount; i++) made += demo::projectiles[i].type >= 1;
    printf("BENCH demo_projectiles_live %d projectiles\n", made);
    static demo::SortItem items[demo::MAXPROJECTILES];
    static int slots[demo::SORTSIZE];
    static float keys[demo::SORTSIZE];
    std::vector<double> flights;
    for (int f = 0; f < 200; f++)
    {
        auto t0 = Clock::now();
        demo::BLAST_updateall();
        for (int i = 0; i < demo::projectilecount; i++)
        {
            const demo::Projectile& b = demo::projectiles[i];
            float dx = b.position[0] - demo::camera.position[0],
                  dy = b.position[1] - demo::camera.position[1],
                  dz = b.position[2] - demo::camera.position[2];
            items[i] = {i == 0 ? -1 : b.type, false, b.hidden != 0, std::sqrt(dx * dx + dy * dy + dz * dz)};
        }
        demo::BLAST_depthsort(items, demo::projectilecount, slots, keys);
        flights.push_back(since(t0));
    }
    printf("BENCH demo_projectiles_498_update_sort %.3f ms\n", median(flights));
    demo::BLAST_reset();

    // The demo frame with 100 characters standing in room 0.
    demo::charactercount = 101;
    for (int n = 3; n <= 100; n++)
    {
        demo::Character& c = demo::characters[n];
        c = demo::characters[1];
        c.type = 3 + n % 2;
        c.position[0] = (n % 10) * 60 - 270;
        c.position[2] = (n / 10) * 60 + 100;
        c.frame = demo::models[c.type].walkframes + 1;
        c.nextframe = c.frame + 1;
        c.anim = 0;
    }
    std::vector<double> crowd;
    for (int f = 0; f < 100; f++)
    {
        auto t0 = Clock::now();
        PDEV_clear(d.viewport, nullptr, PDEV_CLEAR_TARGET | PDEV_CLEAR_ZBUFFER, 0, 1.0f);
        demo::DEMO_frame(d.device, 320, 240);
        PDEV_flush(d.device);
        crowd.push_back(since(t0));
    }
    printf("BENCH demo_frame_100_characters %.3f ms\n", median(crowd));

    demo::DEMO_freeworld();
    LOG_close();
    fs::current_path("/");
    fs::remove_all(dir);
    return 0;
}
