// pool.h: the device's thread pool, which shares a clear, a draw's copy, the set-up and the fill
// out over the threads.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

// Thread pool: runs job(t) for t = 0 .. n-1, the caller taking t = 0. Between jobs a worker
// first watches for the next one for a short while (a frame's jobs follow each other closely,
// and waking a sleeping thread can cost more than the job), then sleeps on a condition; the
// caller waits for the workers the same way. A job is a plain function and its context, so
// starting one allocates nothing.

namespace dev3d
{
// How long a thread watches before it sleeps.
constexpr auto WATCH = std::chrono::microseconds(300);

inline void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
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

struct Pool
{
    std::vector<std::thread> workers;
    std::mutex lock;
    std::condition_variable wake, done;
    void (*job)(void*, int) = nullptr;
    void* context = nullptr;
    std::atomic<unsigned> generation{0};
    std::atomic<unsigned> alert{0}; // bumped to rouse sleeping workers before a job is ready
    std::atomic<int> pending{0};
    std::atomic<bool> quit{false};

    ~Pool() { stop(); }
    void stop()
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
    void resize(int n)
    {
        if ((int)workers.size() == n - 1) return;
        stop();
        const unsigned start = generation; // a new worker waits for the next job, not the last one
        for (int i = 1; i < n; i++)
            workers.emplace_back(
                [this, i, start]
                {
                    unsigned seen = start, seenalert = alert.load();
                    for (;;)
                    {
                        auto ready = [&] {
                            return quit.load(std::memory_order_acquire) ||
                                   generation.load(std::memory_order_acquire) != seen;
                        };
                        if (!watch(ready))
                        {
                            std::unique_lock<std::mutex> g(lock);
                            wake.wait(g, [&] { return ready() || alert.load() != seenalert; });
                            seenalert = alert.load();
                            if (!ready()) continue; // roused early: watch for the job
                        }
                        if (quit) return;
                        seen = generation.load(std::memory_order_acquire);
                        job(context, i);
                        if (pending.fetch_sub(1, std::memory_order_acq_rel) == 1)
                        {
                            std::lock_guard<std::mutex> g(lock); // the caller may be about to sleep
                            done.notify_one();
                        }
                    }
                });
    }
    // Rouses sleeping workers: a job is coming soon (the waking takes as long as a small job).
    void rouse()
    {
        if (workers.empty()) return;
        {
            std::lock_guard<std::mutex> g(lock);
            alert.fetch_add(1);
        }
        wake.notify_all();
    }
    template <typename F> void run(int n, F& fn)
    {
        if (n <= 1)
        {
            fn(0);
            return;
        }
        resize(n);
        {
            std::lock_guard<std::mutex> g(lock);
            job = [](void* c, int t) { (*(F*)c)(t); };
            context = &fn;
            pending.store(n - 1, std::memory_order_relaxed);
            generation.fetch_add(1, std::memory_order_release);
        }
        wake.notify_all();
        fn(0);
        auto finished = [&] { return pending.load(std::memory_order_acquire) == 0; };
        if (!watch(finished))
        {
            std::unique_lock<std::mutex> g(lock);
            done.wait(g, finished);
        }
    }
};
extern Pool pool;
} // namespace dev3d
