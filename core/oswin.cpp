// oswin.cpp: the allocator pair with its optional slot table, and the trace log writer.
// With `memorytracking` off the pair is the bare heap. With it on, every live block sits in the
// lowest free slot of `mallocslots` and every call is traced. Blocks returned untracked because
// the table was full are remembered apart, so that a block freed twice is never released twice
// while an untracked block is still released when it is freed.
#include "core/oswin.h"
#include "platform/system.h"
#include "core/settings.h"
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>

AllocSlot mallocslots[MAXMALLOCSLOTS];
int mallocnum = 0;
FILE* debuglog = nullptr;

static std::unordered_set<void*> untrackedblocks; // live blocks handed out while the table was full
static std::recursive_mutex logmutex;             // the main and the receive thread both write the log
static std::string logpath;

// Address of a block as the signed decimal the trace lines print.
static int OSWIN_address(const void* block)
{
    return (int)(intptr_t)block;
}

void OSWIN_clearslots()
{
    // A block still live when the table is cleared stays ours: freeing it later releases it
    // as an untracked block.
    for (AllocSlot& s : mallocslots)
    {
        if (s.block) untrackedblocks.insert(s.block);
        s.block = nullptr;
        s.label[0] = 0;
    }
    mallocnum = 0;
}

int OSWIN_untrackedcount()
{
    return (int)untrackedblocks.size();
}

void* oswin_malloc(const char* label, size_t size)
{
    if (!memorytracking) return malloc(size);
    if (!label) label = "";

    LOG_printf("\nTryin %s mall, %d b", label, (int)size);
    void* block = malloc(size);
    if (!block)
    {
        LOG_write("WARNING : MALLOC FAILURE");
    }
    else
    {
        int slot = 0;
        while (slot < MAXMALLOCSLOTS && mallocslots[slot].block) slot++;
        if (slot < MAXMALLOCSLOTS)
        {
            mallocslots[slot].block = block;
            snprintf(mallocslots[slot].label, sizeof(mallocslots[slot].label), "%s", label);
            mallocnum++;
            LOG_write("ok, s %d = %d (num = %d)", slot, OSWIN_address(block), mallocnum);
        }
        else
        {
            untrackedblocks.insert(block);
            LOG_write("WARNING : No empty oswin_malloc slots");
        }
    }
    LOG_flush();
    return block;
}

void oswin_free(void* block)
{
    if (!memorytracking)
    {
        free(block);
        return;
    }
    if (!block)
    {
        LOG_printf("\nWARNING : Trying to free a NULL pointer.");
        return;
    }

    int slot = -1;
    for (int s = MAXMALLOCSLOTS - 1; s >= 0; s--)
    {
        if (mallocslots[s].block == block)
        {
            slot = s;
            break;
        }
    }

    if (slot < 0)
    {
        LOG_printf("\nWARNING : pointer %d not found - trying normal free...", OSWIN_address(block));
        auto it = untrackedblocks.find(block);
        if (it != untrackedblocks.end())
        {
            untrackedblocks.erase(it);
            free(block);
            LOG_write("and it worked.");
        }
        else
        {
            // Neither in the table nor handed out untracked: already freed (or never ours).
            // Releasing it again would corrupt the heap.
            LOG_write("not freed: the block is not live (freed twice?)");
        }
    }
    else
    {
        LOG_printf("\nTry Free %d, %s, ptr %d - ", slot, mallocslots[slot].label, OSWIN_address(block));
        free(block);
        mallocslots[slot].block = nullptr;
        mallocnum--;
        LOG_write("ok. (num = %d)", mallocnum);
    }
    LOG_flush();
}

void oswin_listunfreed()
{
    if (memorytracking != 1) return;
    std::lock_guard<std::recursive_mutex> lock(logmutex);
    LOG_write("\n\n\nUnfreed memory blocks\n");
    int found = 0;
    for (int s = 0; s < MAXMALLOCSLOTS; s++)
    {
        if (!mallocslots[s].block) continue;
        LOG_write("\nSlot %d, %s, pointer %d", s, mallocslots[s].label, OSWIN_address(mallocslots[s].block));
        found++;
    }
    LOG_write("\n\nDone");
    LOG_write("\n %d items found.\n", found);
    LOG_flush();
}

bool LOG_open(const char* path, bool append)
{
    std::lock_guard<std::recursive_mutex> lock(logmutex);
    if (debuglog) fclose(debuglog);
    logpath = path ? path : "debug.log";
    debuglog = fopen(logpath.c_str(), append ? "at" : "wt");
    return debuglog != nullptr;
}

void LOG_write(const char* fmt, ...)
{
    std::lock_guard<std::recursive_mutex> lock(logmutex);
    if (!debuglog) return;
    va_list args;
    va_start(args, fmt);
    vfprintf(debuglog, fmt, args);
    va_end(args);
}

void LOG_flush()
{
    std::lock_guard<std::recursive_mutex> lock(logmutex);
    if (logpath.empty()) return; // never opened, or closed at the end of the run
    if (debuglog) fclose(debuglog);
    debuglog = fopen(logpath.c_str(), "at");
}

void LOG_printf(const char* fmt, ...)
{
    std::lock_guard<std::recursive_mutex> lock(logmutex);
    if (debuglog)
    {
        va_list args;
        va_start(args, fmt);
        vfprintf(debuglog, fmt, args);
        va_end(args);
    }
    LOG_flush();
}

void LOG_close()
{
    std::lock_guard<std::recursive_mutex> lock(logmutex);
    if (debuglog) fclose(debuglog);
    debuglog = nullptr;
    logpath.clear();
}

namespace
{
void logline(const char* text)
{
    LOG_printf("%s", text);
}

// The platform layer takes bitmap pixels from this allocator and writes its lines to this log;
// the hooks are set as the program starts, before any bitmap or message box.
const bool platformhooked = (PSYS_sethooks(oswin_malloc, oswin_free, logline), true);
} // namespace
