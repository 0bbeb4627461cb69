// thread.cpp: threads and auto-reset events on the standard library. All events share one lock
// and one condition, so a wait on two events needs nothing more.
#include "platform/thread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

struct PthrEvent
{
    // Read and written only under eventlock. It is a flag and not a count, so two sets before a
    // wait release just one wait.
    bool set = false;
};

struct PthrThread
{
    std::thread thread;
};

namespace
{
std::mutex eventlock;
std::condition_variable eventchanged;
} // namespace

PthrEvent* PTHR_createevent()
{
    return new (std::nothrow) PthrEvent();
}

void PTHR_setevent(PthrEvent* event)
{
    if (!event) return;
    {
        std::lock_guard<std::mutex> hold(eventlock);
        event->set = true;
    }
    // All waiters share the condition, so all must wake: notify_one could pick a thread waiting on
    // other events, which would sleep again and leave this set unnoticed.
    eventchanged.notify_all();
}

void PTHR_closeevent(PthrEvent* event)
{
    delete event;
}

int PTHR_waitfirst(PthrEvent* first, PthrEvent* second)
{
    if (!first || !second) return -1;
    std::unique_lock<std::mutex> hold(eventlock);
    eventchanged.wait(hold, [&] { return first->set || second->set; });
    // With both set the first wins and the second stays set, so two waits in a row return 0 and
    // then 1.
    PthrEvent* taken = first->set ? first : second;
    taken->set = false;
    return taken == first ? 0 : 1;
}

PthrThread* PTHR_startthread(void (*proc)(void* param), void* param)
{
    if (!proc) return nullptr;
    PthrThread* t = new (std::nothrow) PthrThread();
    if (!t) return nullptr;
    try
    {
        // std::thread throws when no thread can be started; the catch turns that into the null
        // result.
        t->thread = std::thread(proc, param);
    }
    catch (...)
    {
        delete t;
        return nullptr;
    }
    return t;
}

void PTHR_jointhread(PthrThread* thread)
{
    if (!thread) return;
    if (thread->thread.joinable()) thread->thread.join();
    delete thread;
}

void PTHR_sleep(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms > 0 ? ms : 0));
}
