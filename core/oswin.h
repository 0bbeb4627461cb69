// oswin.h: the game's allocator pair and the trace log "debug.log".
// Every run-time buffer of game data is taken with oswin_malloc and given back with oswin_free,
// with a label naming the field it fills. With `memorytracking` on, live blocks are kept in a
// fixed table of slots and every call is traced to the log. The log is written through LOG_write /
// LOG_printf and is closed and reopened for appending after every flush, so the file on disk is
// complete after each writer. Log lines begin with "\n" rather than end with it.
#pragma once
#include <cstddef>
#include <cstdio>

// One tracked block: its label (cut to 127 characters) and the block (null when the slot is free).
struct AllocSlot
{
    char label[128];
    void* block;
};

constexpr int MAXMALLOCSLOTS = 30000;
extern AllocSlot mallocslots[MAXMALLOCSLOTS];
extern int mallocnum; // tracked live blocks

// The open trace log, or null when it is not open (writers then write nothing).
extern FILE* debuglog;

// Returns a new block of size bytes, or null when the heap has no room.
void* oswin_malloc(const char* label, size_t size);
// Gives a block back; a null block is only logged (tracking on) or ignored.
void oswin_free(void* block);
// With tracking on, writes the list of blocks never freed to the log.
void oswin_listunfreed();
// Clears every slot and the tracked-block count; run by the game defaults before anything is
// allocated. Blocks still live in the table are kept as untracked blocks, so freeing them later
// still releases them.
void OSWIN_clearslots();
// Number of blocks handed out untracked because the slot table was full and not yet freed.
int OSWIN_untrackedcount();

// Opens the trace log for writing, truncating it ("wt"); the path is kept for the reopen after
// each flush. Called first thing at program start (tests give a path in their own folder).
// Returns false when the file cannot be created; writers then write nothing.
// With append the file is kept and written on ("at").
bool LOG_open(const char* path = "debug.log", bool append = false);
// Writes printf-style text to the log without flushing; used by writers that write several lines
// and then call LOG_flush.
void LOG_write(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Closes the log and reopens it for appending ("at"). A failed reopen leaves the log closed;
// later writes are dropped and the next flush tries the reopen again.
void LOG_flush();
// LOG_write followed by LOG_flush: the usual one-call writer.
void LOG_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Closes the log at the end of the run.
void LOG_close();
