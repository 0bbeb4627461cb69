// system.h: the system service. The millisecond clock, content paths (case-insensitive,
// `\` or `/` separated), user and computer names, and the run step counter that the
// headless test settings (PLATFORM_FRAMES, PLATFORM_CLOCKSTEP) are measured in.
#pragma once
#include <cstddef>
#include <cstdio>

// Opens a content file; called for every content file the game reads or writes.
// The path may use `\` separators and any letter case.
FILE* PSYS_fopen(const char* path, const char* mode);
// Maps a content path to the real file name; called before any non-stdio file access.
// Returns false (and still writes the best guess) when some part of it does not exist.
bool PSYS_resolvepath(const char* path, char* out, size_t outsize);
// True when the content file exists; called by loaders that rebuild missing caches.
bool PSYS_fileexists(const char* path);
// The file name an open stream reads, for warnings; "" when it has none (a stream in memory).
void PSYS_streamname(FILE* stream, char* out, size_t size);
// Renames a content file over another; called when a file written to a temporary name is finished.
int PSYS_rename(const char* from, const char* to);
// Removes a content file; called when a temporary file is abandoned.
int PSYS_remove(const char* path);
// Opens the temporary twin of a content file (path + ".tmp") for writing with the given fopen
// mode; called by every writer that replaces a whole file, so that a kill or a failed write
// leaves the live file as it was. Null (nothing created) when it cannot be opened.
FILE* PSYS_openaside(const char* path, const char* mode);
// Closes a file from PSYS_openaside; when `ok` and every write and the close succeeded, renames
// it over path, otherwise removes it. True when path now holds the new content.
bool PSYS_closeaside(FILE* f, const char* path, bool ok);

// The writes above obey the test setting PLATFORM_KILLWRITE="open:TEXT" or "rename:TEXT": the
// process kills itself (SIGKILL) right after PSYS_fopen opens for writing a file whose path
// contains TEXT, or right before PSYS_closeaside renames such a temporary file over its target, as
// a power cut or kill -9 would.

// Creates a content folder and its parents if missing; called before writing cache files.
bool PSYS_makedirs(const char* path);

// Milliseconds since program start, monotonic; called by the game clock and the frame rate.
// With PLATFORM_CLOCKSTEP=MS it is exactly MS times the number of steps taken.
unsigned PSYS_milliseconds();
// Counts one run step; called once per frame rendered and once per idle pass of the loop.
void PSYS_step();
// The number of steps taken so far; called by the headless settings and tests.
int PSYS_stepcount();
// Resets the step counter and re-reads the clock settings; called by tests between runs.
void PSYS_resetsteps();

// The user's login name; called by the network set-up for the player name. Empty when unknown:
// the caller has its own name for that case.
const char* PSYS_username();
// The machine's host name; called by the network set-up. Empty when unknown, like the user name.
const char* PSYS_computername();

// The engine's allocator pair and trace-log writer, set once at start by the engine core (its
// allocator module does so as the program starts). Bitmap pixels are taken from the allocator;
// message boxes write a line to the log. Unset, pixels come from malloc and no line is written.
using PSYS_AllocHook = void* (*)(const char* label, size_t size);
using PSYS_FreeHook = void (*)(void* block);
using PSYS_LogHook = void (*)(const char* text);
void PSYS_sethooks(PSYS_AllocHook alloc, PSYS_FreeHook release, PSYS_LogHook log);
// Allocation and log calls through the hooks; called by the platform layer only.
void* PSYS_alloc(const char* label, size_t size);
void PSYS_free(void* block);
void PSYS_log(const char* text);
