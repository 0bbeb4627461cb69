// thread.h: threads and auto-reset events for the network session. An event stays set until one
// wait takes it; a wait can take the first of two events.
#pragma once

struct PthrEvent;
struct PthrThread;

// Makes an auto-reset event, unsignalled; null when it cannot be made.
PthrEvent* PTHR_createevent();
// Sets an event from any thread; the next wait on it returns and clears it.
void PTHR_setevent(PthrEvent* event);
// Gives an event back; called once no thread waits on it.
void PTHR_closeevent(PthrEvent* event);
// Waits without time-out for the first of two events to be set and clears it: 0 for the first,
// 1 for the second, -1 when either is null.
int PTHR_waitfirst(PthrEvent* first, PthrEvent* second);
// Starts a thread running proc(param); null when it cannot be started.
PthrThread* PTHR_startthread(void (*proc)(void* param), void* param);
// Waits for a thread to end and gives its handle back; called once per started thread.
void PTHR_jointhread(PthrThread* thread);
// Sleeps the calling thread for about ms milliseconds.
void PTHR_sleep(int ms);
