// test_thread.cpp: auto-reset events and the wait for the first of two, and threads.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/thread.h"

TEST(Thread, AnEventStaysSetUntilOneWaitTakesIt)
{
    PthrEvent* a = PTHR_createevent();
    PthrEvent* b = PTHR_createevent();
    ASSERT_TRUE(a && b);
    PTHR_setevent(b);
    PTHR_setevent(b); // setting twice is still one signal
    EXPECT_EQ(PTHR_waitfirst(a, b), 1);
    PTHR_setevent(a);
    PTHR_setevent(b);
    EXPECT_EQ(PTHR_waitfirst(a, b), 0); // both set: the first, and the second stays set
    EXPECT_EQ(PTHR_waitfirst(a, b), 1);
    EXPECT_EQ(PTHR_waitfirst(a, nullptr), -1);
    PTHR_closeevent(a);
    PTHR_closeevent(b);
}

TEST(Thread, AThreadWaitsForItsSignalsUntilKilled)
{
    struct Shared
    {
        PthrEvent* work;
        PthrEvent* kill;
        std::atomic<int> passes{0};
    } s;
    s.work = PTHR_createevent();
    s.kill = PTHR_createevent();
    PthrThread* t = PTHR_startthread(
        [](void* p)
        {
            Shared* s = (Shared*)p;
            while (PTHR_waitfirst(s->work, s->kill) == 0) s->passes++;
        },
        &s);
    ASSERT_TRUE(t);
    for (int i = 0; i < 3; i++)
    {
        PTHR_setevent(s.work);
        for (int n = 0; n < 2000 && s.passes <= i; n++) PTHR_sleep(1);
    }
    EXPECT_EQ(s.passes, 3);
    PTHR_setevent(s.kill);
    PTHR_jointhread(t);
    EXPECT_EQ(PTHR_startthread(nullptr, nullptr), nullptr);
    PTHR_closeevent(s.work);
    PTHR_closeevent(s.kill);
}
