// pool.h: the device's thread pool, which shares a clear, a draw's copy, the set-up and the fill
// out over the threads.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// Thread pool: runs job(k) for the pieces k = 0 .. count-1 of a job. The caller and the workers
// take the pieces from one shared counter, each the next one as soon as it is free, so the
// caller alone finishes a job when no worker gets a processor, and a job ends when its last
// piece is done, whichever threads did them. Between jobs a worker first watches for the next
// one for a short while (a frame's jobs follow each other closely, and waking a sleeping thread
// can cost more than the job), then sleeps on a condition until the caller wakes it; the caller
// waits for the last pieces the same way. A worker that watched and still came late was not
// given a processor meanwhile: the machine is busy. For a while then the workers do not watch
// but look for the next job now and then, sleeping a little between looks, and sleep until woken
// only after a longer wait: they leave the processors to the threads with work, and the caller
// need not wake them (on a busy machine a woken thread takes the waker's processor for a while,
// and the caller is the one thread every job needs). A job is a plain function and its context,
// so starting one allocates nothing.

namespace dev3d
{
// How long a thread watches before it sleeps.
constexpr auto WATCH = std::chrono::microseconds(300);
// A job seen this long after it started, by a worker that was watching for it, was seen late.
constexpr auto LATE = std::chrono::microseconds(100);
// How long after a worker came late the workers look between jobs rather than watching.
constexpr auto NOWATCH = std::chrono::milliseconds(20);
// How long a worker sleeps between looks, and how long it goes on looking before it sleeps until
// woken.
constexpr auto LOOK = std::chrono::microseconds(100);
constexpr auto LOOKFOR = std::chrono::milliseconds(50);
// The most pieces a job may have.
constexpr int MAXPIECES = (1 << 20) - 256;

struct Pool
{
    std::vector<std::thread> workers;
    std::mutex lock;
    std::condition_variable wake, done;
    void (*job)(void*, int) = nullptr;
    void* context = nullptr;
    // The current job: its number (bits 40 up), its piece count (bits 20 to 39) and the next
    // piece to take (bits 0 to 19). A thread takes a piece by adding one: the value it added to
    // names the job and the piece, so a piece is never taken twice nor from the wrong job.
    std::atomic<uint64_t> current{0};
    std::atomic<int> finished{0};    // pieces of the current job done
    std::atomic<int64_t> started{0}; // when the current job started (steady clock, ns)
    std::atomic<unsigned> alert{0};  // bumped to rouse sleeping workers before a job is ready
    std::atomic<bool> quit{false};
    std::atomic<bool> held{false};     // the workers take no pieces (see PDEV_holdthreads)
    std::atomic<int> active{0};        // workers taking pieces
    std::atomic<int> sleeping{0};      // workers asleep on `wake`
    std::atomic<int64_t> busyuntil{0}; // till then the threads do not watch (steady clock, ns)

    ~Pool() { stop(); }
    void stop();
    void resize(int n);
    // Rouses sleeping workers: a job is coming soon (the waking takes as long as a small job).
    void rouse();
    // Holds the workers back (or lets them go): while held they take no pieces.
    void hold(bool on);
    // Runs fn(k) for k = 0 .. pieces-1 with up to `threads` threads, the caller one of them, and
    // returns once every piece is done.
    template <typename F> void run(int threads, int pieces, F& fn)
    {
        if (pieces <= 0) return;
        if (threads <= 1 || pieces == 1)
        {
            for (int k = 0; k < pieces; k++) fn(k);
            return;
        }
        resize(threads);
        start([](void* c, int k) { (*(F*)c)(k); }, &fn, pieces);
    }

  private:
    void start(void (*fn)(void*, int), void* context, int pieces);
    // Takes and does pieces of the current job until none is left (a worker: unless held); `last`
    // is the job the last look found.
    void take(uint64_t& last, bool worker);
    void worker();
};
extern Pool pool;
} // namespace dev3d
