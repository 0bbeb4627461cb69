// pool.cpp: the device's one thread pool and its thread count.
#include "platform/device3d/pool.h"
#include "platform/device3d/internal.h"

#include <algorithm>
#include <cstdlib>
#if defined(__linux__)
#include <sched.h>
#endif

namespace dev3d
{
Pool pool;

namespace
{
inline void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

int64_t nowns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Watches until ready() holds or the watch is over; true if it holds. Now and then the thread
// offers its processor to others, so that watching costs nothing where threads outnumber
// processors.
template <typename F> bool watch(F&& ready)
{
    const auto end = std::chrono::steady_clock::now() + WATCH;
    for (int i = 0;; i++)
    {
        if (ready()) return true;
        if ((i & 63) == 63)
        {
            if (std::chrono::steady_clock::now() >= end) return ready();
            std::this_thread::yield();
        }
        relax();
    }
}

constexpr uint64_t PIECEMASK = (1u << 20) - 1;
inline int pieceof(uint64_t w)
{
    return (int)(w & PIECEMASK);
}
inline int countof(uint64_t w)
{
    return (int)((w >> 20) & PIECEMASK);
}
inline uint64_t jobof(uint64_t w)
{
    return w >> 40;
}
} // namespace

void Pool::stop()
{
    {
        std::lock_guard<std::mutex> g(lock);
        quit = true;
    }
    wake.notify_all();
    for (auto& w : workers) w.join();
    workers.clear();
    quit = false;
}

void Pool::resize(int n)
{
    if ((int)workers.size() == n - 1) return;
    stop();
    for (int i = 1; i < n; i++) workers.emplace_back([this] { worker(); });
}

void Pool::worker()
{
    uint64_t last = current.load(std::memory_order_acquire); // a new worker waits for the next job
    unsigned seenalert = alert.load();
    for (;;)
    {
        auto ready = [&]
        {
            return quit.load(std::memory_order_acquire) ||
                   (!held.load(std::memory_order_acquire) &&
                    jobof(current.load(std::memory_order_acquire)) != jobof(last));
        };
        const bool watching = nowns() >= busyuntil.load(std::memory_order_relaxed);
        const bool watched = watching && watch(ready);
        if (!watched)
        {
            std::unique_lock<std::mutex> g(lock);
            wake.wait(g, [&] { return ready() || alert.load() != seenalert; });
            seenalert = alert.load();
            if (!ready()) continue; // roused early: watch for the job
        }
        if (quit) return;
        if (watched)
        {
            const int64_t now = nowns();
            if (now - started.load(std::memory_order_relaxed) > std::chrono::nanoseconds(LATE).count())
                busyuntil.store(now + std::chrono::nanoseconds(NOWATCH).count(), std::memory_order_relaxed);
        }
        take(last, true);
    }
}

void Pool::take(uint64_t& last, bool worker)
{
    if (worker)
    {
        // Either hold() sees this worker active and waits for it, or the worker sees it held.
        active.fetch_add(1);
        if (held.load())
        {
            active.fetch_sub(1);
            return;
        }
    }
    for (;;)
    {
        const uint64_t w = current.fetch_add(1, std::memory_order_acq_rel);
        last = w;
        const int k = pieceof(w), count = countof(w);
        if (k >= count) break;
        job(context, k);
        if (finished.fetch_add(1, std::memory_order_acq_rel) + 1 == count)
        {
            std::lock_guard<std::mutex> g(lock); // the caller may be about to sleep
            done.notify_all();
        }
    }
    if (worker) active.fetch_sub(1);
}

void Pool::start(void (*fn)(void*, int), void* c, int pieces)
{
    if (pieces > MAXPIECES)
    {
        for (int k = 0; k < pieces; k++) fn(c, k);
        return;
    }
    job = fn;
    context = c;
    finished.store(0, std::memory_order_relaxed);
    started.store(nowns(), std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> g(lock);
        const uint64_t number = jobof(current.load(std::memory_order_relaxed)) + 1;
        current.store(number << 40 | (uint64_t)pieces << 20, std::memory_order_release);
    }
    wake.notify_all();
    uint64_t last;
    take(last, false);
    auto over = [&] { return finished.load(std::memory_order_acquire) == pieces; };
    if (over()) return;
    if (nowns() >= busyuntil.load(std::memory_order_relaxed) && watch(over)) return;
    std::unique_lock<std::mutex> g(lock);
    done.wait(g, over);
}

void Pool::rouse()
{
    if (workers.empty()) return;
    {
        std::lock_guard<std::mutex> g(lock);
        alert.fetch_add(1);
    }
    wake.notify_all();
}

void Pool::hold(bool on)
{
    held.store(on);
    if (on)
        while (active.load()) std::this_thread::yield();
    else
    {
        {
            std::lock_guard<std::mutex> g(lock);
        }
        wake.notify_all();
    }
}
} // namespace dev3d

using namespace dev3d;

namespace
{
int threadcount = 0;

// The processors this program may run on.
int processors()
{
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
    return (int)std::max(1u, std::thread::hardware_concurrency());
}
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
        if (n <= 0) n = std::min(8, processors());
        threadcount = std::clamp(n, 1, MAXTHREADS);
    }
    return threadcount;
}

void PDEV_holdthreads(int hold)
{
    pool.hold(hold != 0);
}
