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

// Looks for ready() every LOOK until it holds or LOOKFOR is over; true if it holds.
template <typename F> bool look(F&& ready)
{
    const auto end = std::chrono::steady_clock::now() + LOOKFOR;
    while (!ready())
    {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(LOOK);
    }
    return true;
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
        // Only a worker that came late looks; on a quiet machine waking a sleeper costs little.
        if (!watched && !(!watching && look(ready)))
        {
            sleeping.fetch_add(1);
            std::unique_lock<std::mutex> g(lock);
            wake.wait(g, [&] { return ready() || alert.load() != seenalert; });
            seenalert = alert.load();
            sleeping.fetch_sub(1);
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
    if (sleeping.load() > 0) wake.notify_all(); // a worker looking now and then needs no call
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
    if (workers.empty() || sleeping.load() == 0) return; // workers watching or looking see the job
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
int threadcount = 0;       // 0: not yet taken from the default
bool defaultcount = false; // the count is the default, and the caller alone may be chosen

// The choice between the threads asked for and the caller alone. The way chosen is kept for a
// stretch of drawing, and then the other way is tried for a few fills; each stretch gives its
// way's time for a unit of work, and the quicker way is chosen for the next. The less the other
// way looks worth it, the longer the stretch, so that trying it costs little. The stretches are
// timed by the time spent in drawing calls, so a program that draws little still tries the other
// way after the same amount of drawing.
struct Choice
{
    bool alone = false;       // the caller alone now
    bool trying = false;      // trying the way not chosen
    int64_t spent = 0;        // time in drawing calls this stretch (ns)
    int64_t ns = 0, work = 0; // time in drawing calls and work filled, kept for the rate
    int fills = 0;            // fills kept this stretch
    bool settled = false;     // the stretch's first fill is over (what went before it is not kept:
                              // the threads were still as the other way left them)
    double rate[2] = {0, 0};  // ns a unit of work, shared out [0] and alone [1] (0: not yet seen)
    int depth = 0;            // drawing calls under way
    int64_t entered = 0;      // when the outermost one began (steady clock, ns)
};
Choice choice;

// A stretch of the way chosen lasts CHOSEN of drawing times how much slower the other way was
// (up to 8 times); a try lasts TRYFILLS fills and at least TRYTIME of drawing.
constexpr int64_t CHOSEN = 250'000'000, TRYTIME = 10'000'000;
constexpr int TRYFILLS = 3;

// Ends the stretch if it is over, and picks the way for the next.
void endstretch()
{
    Choice& c = choice;
    const double mine = c.rate[c.alone], other = c.rate[!c.alone];
    const double worse = mine > 0 && other > 0 ? std::clamp(other / mine, 1.0, 8.0) : 1.0;
    const bool over =
        c.trying ? c.fills >= TRYFILLS && c.spent >= TRYTIME : c.spent >= (int64_t)(CHOSEN * worse);
    if (!over) return;
    if (c.work > 0)
    {
        const double r = (double)c.ns / (double)c.work;
        double& kept = c.rate[c.alone];
        kept = kept == 0 ? r : (kept + r) / 2;
    }
    if (c.trying)
        c.alone = c.rate[1] > 0 && c.rate[0] > 0 && c.rate[1] < c.rate[0];
    else
        c.alone = !c.alone;
    c.trying = !c.trying;
    c.spent = c.ns = c.work = 0;
    c.fills = 0;
    c.settled = false;
}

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
    threadcount = threads <= 0 ? 0 : std::clamp(threads, 1, MAXTHREADS);
    defaultcount = false;
    const int depth = choice.depth; // a fresh choice, for the count used from now on
    choice = Choice();
    choice.depth = depth;
}

int PDEV_threads()
{
    if (threadcount == 0)
    {
        const char* env = getenv("GW_RASTER_THREADS");
        int n = env ? atoi(env) : 0;
        defaultcount = n <= 0;
        if (n <= 0) n = std::min(8, processors());
        threadcount = std::clamp(n, 1, MAXTHREADS);
    }
    return threadcount;
}

int PDEV_drawthreads()
{
    const int n = PDEV_threads();
    return defaultcount && choice.alone ? 1 : n;
}

void PDEV_holdthreads(int hold)
{
    pool.hold(hold != 0);
}

namespace dev3d
{
bool choosing()
{
    const int n = PDEV_threads(); // first: it takes the default
    return defaultcount && n > 1;
}

Timed::Timed() : counted(choosing())
{
    if (counted && choice.depth++ == 0) choice.entered = nowns();
}

Timed::~Timed()
{
    Choice& c = choice;
    if (!counted || --c.depth > 0) return;
    const int64_t took = nowns() - c.entered;
    c.spent += took;
    if (!c.settled) return;
    c.ns += took;
    if (c.fills > 0) endstretch();
}

void filled(int64_t work)
{
    Choice& c = choice;
    if (!c.settled)
    {
        c.settled = true; // the time kept starts after this fill
        c.entered = nowns();
        return;
    }
    c.work += work;
    c.fills++;
}
} // namespace dev3d
