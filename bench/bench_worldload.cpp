// bench_worldload.cpp: loading a sample world from its room sources (building and writing every
// cache in ready\) and again from those caches. Runs on a copy of the sample content in a temp
// folder; prints the median of several repetitions of each and their ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "core/oswin.h"
#include "shell/app.h"
#include "core/globals.h"
#include "game/start.h"

namespace fs = std::filesystem;

namespace
{
void removecaches(const fs::path& root)
{
    for (auto& e : fs::recursive_directory_iterator(root))
    {
        std::string ext = e.path().extension().string();
        if (ext == ".msh" || ext == ".col" || ext == ".blk" || ext == ".mul") fs::remove(e.path());
    }
}

double loadms()
{
    START_setgamedefaults();
    auto t0 = std::chrono::steady_clock::now();
    START_InitLevelA();
    START_InitLevelB();
    START_InitLevelC();
    START_InitLevelD();
    OSWIN_InitLevel();
    auto t1 = std::chrono::steady_clock::now();
    GAME_freelevel();
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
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
    char tmpl[] = "/tmp/gw_benchload_XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    fs::path dir = tmpl;
    fs::copy(GW_CONTENT_DIR, dir, fs::copy_options::recursive);
    fs::current_path(dir);
    LOG_open("debug.log");
    strcpy(worldname, "OLDMOGALATH");

    const int reps = 7;
    std::vector<double> sources, caches;
    for (int r = 0; r < reps; r++)
    {
        removecaches(dir / "data");
        sources.push_back(loadms());
        caches.push_back(loadms());
    }
    double s = median(sources), c = median(caches);
    printf("BENCH worldload_sources %.3f ms\n", s);
    printf("BENCH worldload_caches %.3f ms\n", c);
    printf("BENCH worldload_ratio %.2f x\n", c > 0 ? s / c : 0.0);
    LOG_close();
    fs::current_path("/");
    fs::remove_all(dir);
    return 0;
}
