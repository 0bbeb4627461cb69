// system.cpp: clock, case-insensitive content paths and the run step counter.
#include "platform/system.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// Lets code written for case-insensitive paths with backslashes run on a case-sensitive file
// system, and supplies time, names and replaceable memory and log calls. Path calls first turn the
// text into one form and then match it part by part against the folders on disk before the system
// call. Files can be replaced through a temporary file that PSYS_openaside opens and
// PSYS_closeaside renames over the target; both must get the same path. The clock is either real
// time since start or a fixed step times the shared step counter.
const auto program_start = std::chrono::steady_clock::now();
int step_count = 0;
int clock_step_ms = -1; // -1: not read yet, 0: real clock

int clockstep()
{
    if (clock_step_ms < 0)
    {
        const char* s = std::getenv("PLATFORM_CLOCKSTEP");
        // Negative settings become 0, since a negative value here means not read yet; text that is
        // not a number also gives 0, the real clock.
        clock_step_ms = s ? std::max(0, std::atoi(s)) : 0;
    }
    return clock_step_ms;
}

// Splits a content path on either separator, dropping empty parts. A path that starts with a
// drive ("c:\\testasc\\...", the development folders) names the same path below the working
// folder, without the drive.
std::string normalise(const char* path)
{
    std::string p(path ? path : "");
    for (char& c : p)
        if (c == '\\') c = '/';
    // Runs after the separators are unified, so one test covers both forms: "c:\testasc\a.txt"
    // becomes "testasc/a.txt".
    if (p.size() >= 3 && std::isalpha((unsigned char)p[0]) && p[1] == ':' && p[2] == '/') p.erase(0, 3);
    return p;
}

bool iequal(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    // The casts are needed because tolower is undefined for negative char values.
    for (size_t i = 0; i < a.size(); i++)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
    return true;
}

// Resolves each component of the path against the file system ignoring case.
bool resolve(const std::string& path, std::string& out)
{
    std::error_code ec;
    fs::path cur = (!path.empty() && path[0] == '/') ? fs::path("/") : fs::path();
    bool found = true;
    size_t pos = 0;
    // With no separator left, next is the path's length and pos ends one past it, which stops the
    // loop after the last part.
    while (pos <= path.size())
    {
        size_t next = path.find('/', pos);
        if (next == std::string::npos) next = path.size();
        std::string part = path.substr(pos, next - pos);
        pos = next + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..")
        {
            cur /= "..";
            continue;
        }
        fs::path dir = cur.empty() ? fs::path(".") : cur;
        fs::path exact = cur / part;
        // The exact spelling wins over other cases and saves a folder scan. Once a part is
        // missing, the rest is appended as given: with a folder "data", "DATA/New.txt" becomes
        // "data/New.txt" and the result is false, so a new file still lands in the existing
        // folder.
        if (!found || fs::exists(exact, ec))
        {
            cur = exact;
            continue;
        }
        bool matched = false;
        // Errors go to ec instead of being thrown, so an unreadable folder counts as no match. If
        // several names differ by case alone, the first one listed is taken.
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        {
            std::string name = it->path().filename().string();
            if (iequal(name, part))
            {
                cur = cur / name;
                matched = true;
                break;
            }
        }
        if (!matched)
        {
            found = false;
            cur = exact;
        }
    }
    out = cur.string();
    if (out.empty()) out.push_back('.');
    return found;
}

// The kill test setting: dies when the phase matches and the path contains the setting's text.
void killpoint(const char* phase, const char* path)
{
    const char* s = std::getenv("PLATFORM_KILLWRITE");
    if (!s || !path) return;
    const size_t n = std::strlen(phase);
    // With "rename:save" the phase is "rename" and the text "save"; a setting without text after
    // the colon does nothing.
    if (std::strncmp(s, phase, n) != 0 || s[n] != ':' || !s[n + 1]) return;
    // SIGKILL cannot be caught, so no clean-up runs and unflushed stream data is lost, as in a
    // real crash.
    if (std::strstr(path, s + n + 1)) std::raise(SIGKILL);
}
} // namespace

bool PSYS_resolvepath(const char* path, char* out, size_t outsize)
{
    std::string r;
    bool ok = resolve(normalise(path), r);
    if (out && outsize)
    {
        // A longer path is cut to fit; strncpy then writes no zero, so the next line adds it. The
        // return value tells whether the path was found, not whether it fitted.
        std::strncpy(out, r.c_str(), outsize - 1);
        out[outsize - 1] = 0;
    }
    return ok;
}

FILE* PSYS_fopen(const char* path, const char* mode)
{
    std::string r;
    // The result is ignored because a file about to be created is not found yet.
    resolve(normalise(path), r);
    FILE* f = std::fopen(r.c_str(), mode);
    if (f && mode && (std::strchr(mode, 'w') || std::strchr(mode, 'a') || std::strchr(mode, '+')))
    {
        killpoint("open", path);
    }
    return f;
}

FILE* PSYS_openaside(const char* path, const char* mode)
{
    // A folder (or a name ending in a separator) is not a file to replace.
    if (!path || !*path || std::strchr("\\/", path[std::strlen(path) - 1])) return nullptr;
    std::string target;
    std::error_code ec;
    resolve(normalise(path), target);
    if (fs::is_directory(target, ec)) return nullptr;
    // The temporary file lies beside its target, which keeps the later rename within one folder.
    return PSYS_fopen((std::string(path) + ".tmp").c_str(), mode);
}

bool PSYS_closeaside(FILE* f, const char* path, bool ok)
{
    if (!f || !path) return false;
    ok = std::ferror(f) == 0 && ok;
    // The close stands before ok so that it runs even after a failure; it also reports data that
    // could not be flushed. The error flag is read earlier because the stream is gone afterwards.
    ok = std::fclose(f) == 0 && ok;
    const std::string temp = std::string(path) + ".tmp";
    if (ok)
    {
        killpoint("rename", path);
        ok = PSYS_rename(temp.c_str(), path) == 0;
    }
    // On failure the temporary file goes and the old target stays.
    if (!ok) PSYS_remove(temp.c_str());
    return ok;
}

bool PSYS_fileexists(const char* path)
{
    std::string r;
    std::error_code ec;
    return resolve(normalise(path), r) && fs::is_regular_file(r, ec);
}

void PSYS_streamname(FILE* stream, char* out, size_t size)
{
    if (!out || !size) return;
    out[0] = 0;
    const int fd = stream ? fileno(stream) : -1;
    if (fd < 0) return;
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(link.c_str(), out, size - 1);
    // readlink adds no zero and returns -1 on failure, which leaves an empty name here.
    out[n > 0 ? n : 0] = 0;
}

int PSYS_rename(const char* from, const char* to)
{
    std::string a, b;
    resolve(normalise(from), a);
    // Resolving the target too makes "SAVE.DAT" replace an existing "save.dat" instead of adding a
    // second file.
    resolve(normalise(to), b);
    return std::rename(a.c_str(), b.c_str());
}

int PSYS_remove(const char* path)
{
    std::string r;
    resolve(normalise(path), r);
    return std::remove(r.c_str());
}

bool PSYS_makedirs(const char* path)
{
    std::string r;
    resolve(normalise(path), r);
    std::error_code ec;
    fs::create_directories(r, ec);
    // Asks the disk, because create_directories also returns false when the folder already exists.
    return fs::is_directory(r, ec);
}

unsigned PSYS_milliseconds()
{
    int step = clockstep();
    // With a step of 16, three calls of PSYS_step give 48 ms; time stands still between steps.
    if (step > 0) return (unsigned)step * (unsigned)step_count;
    auto d = std::chrono::steady_clock::now() - program_start;
    return (unsigned)std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

void PSYS_step()
{
    step_count++;
}

int PSYS_stepcount()
{
    return step_count;
}

void PSYS_resetsteps()
{
    step_count = 0;
    // Makes the next clock call read the environment setting again.
    clock_step_ms = -1;
}

const char* PSYS_username()
{
    static std::string name;
    // A name once found is kept, so the returned pointer stays good; an empty one is looked up
    // again on the next call.
    if (name.empty())
    {
        const char* s = std::getenv("USER");
        if (!s || !*s) s = std::getenv("LOGNAME");
        if (s && *s) name = s;
    }
    return name.c_str();
}

const char* PSYS_computername()
{
    static std::string name;
    if (name.empty())
    {
        char buf[256] = {};
        // The last byte is held back and stays zero, so a cut-off name still ends properly.
        if (gethostname(buf, sizeof buf - 1) == 0 && buf[0]) name = buf;
    }
    return name.c_str();
}

namespace
{
PSYS_AllocHook allochook;
PSYS_FreeHook freehook;
PSYS_LogHook loghook;
} // namespace

void PSYS_sethooks(PSYS_AllocHook alloc, PSYS_FreeHook release, PSYS_LogHook log)
{
    // Set the alloc and free hooks as a pair while no blocks are out, since a block must return to
    // the allocator it came from.
    allochook = alloc;
    freehook = release;
    loghook = log;
}

void* PSYS_alloc(const char* label, size_t size)
{
    return allochook ? allochook(label, size) : std::malloc(size);
}

void PSYS_free(void* block)
{
    if (freehook)
        freehook(block);
    else
        std::free(block);
}

void PSYS_log(const char* text)
{
    if (loghook) loghook(text);
}
