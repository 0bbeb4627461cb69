// pool.cpp: the device's one thread pool and its thread count.
#include "platform/device3d/internal.h"
#include "platform/device3d/pool.h"

#include <algorithm>
#include <cstdlib>

namespace dev3d
{
Pool pool;
} // namespace dev3d

using namespace dev3d;

namespace
{
int threadcount = 0;
} // namespace

void PDEV_setthreads(int threads)
{
    threadcount = std::clamp(threads, 1, MAXTHREADS);
}

int PDEV_threads()
{
    if (threadcount == 0)
    {
        const char* env = getenv("GW_RASTER_THREADS");
        int n = env ? atoi(env) : 0;
        if (n <= 0) n = std::min(8, (int)std::max(1u, std::thread::hardware_concurrency()));
        threadcount = std::clamp(n, 1, MAXTHREADS);
    }
    return threadcount;
}
