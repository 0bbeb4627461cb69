// headless.cpp: the PLATFORM_ settings and the input script of headless runs.
#include "platform/headless.h"
#include "platform/input.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// The script lives in two queues: PSYS_addscriptevent appends to them, and taking an entry only
// moves that queue's cursor, nextevent or nextanswer. Entries stay stored until PSYS_clearscript,
// so an answer can be put back and taken entries still count towards PSYS_MAXSCRIPTEVENTS. From
// its cursor on, this list must stay sorted by step, because both the insertion search and the due
// test rely on it.
std::vector<PsysScriptEvent> events;  // input and window events in step order
std::vector<PsysScriptEvent> answers; // dialog answers in order
// Indexed by field c of a text or wait answer, so entries must not be removed or reordered while
// such answers are in use.
std::vector<std::string> texts;       // texts of the text and wait answers
size_t nextevent = 0;
size_t nextanswer = 0;
int framelimit = 0;
int shotevery = 0;
std::string shotfile;

void seterr(char* err, int errsize, const char* text)
{
    if (err && errsize > 0) std::snprintf(err, (size_t)errsize, "%s", text);
}

// Reads a whole decimal integer token; false when it is not one.
bool toint(const char* s, int* out)
{
    // On false, *out keeps its old value. The whole token must be used up: "12x" stops at x and is
    // refused. Numbers too big for strtol come back as the largest long, which the limit of
    // 1,000,000,000 also refuses, so the cast to int cannot overflow.
    if (!s || !*s) return false;
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (*end != 0 || v < -1000000000L || v > 1000000000L) return false;
    *out = (int)v;
    return true;
}

bool updown(const char* s, int* out)
{
    if (!s) return false;
    if (!std::strcmp(s, "down"))
        *out = 1;
    else if (!std::strcmp(s, "up"))
        *out = 0;
    else
        return false;
    return true;
}
} // namespace

// Returns 1 with *ev filled, 0 for a blank or comment-only line, and -1 with a message in err. *ev
// is written only on 1. A text or wait answer also stores its text in the shared list, even if the
// caller never queues the event.
int PSYS_parsescriptline(const char* line, PsysScriptEvent* ev, char* err, int errsize)
{
    // strtok writes into its input, so the work is done on a copy, which keeps at most 255
    // characters of the line.
    char buf[256];
    std::snprintf(buf, sizeof buf, "%s", line ? line : "");
    // The cut comes before the split into words, so a # ends a dialog text as well: "a#b" leaves
    // "a".
    if (char* hash = std::strchr(buf, '#')) *hash = 0;
    const char* tok[16] = {};
    int n = 0;
    for (char* t = std::strtok(buf, " \t\r\n"); t; t = std::strtok(nullptr, " \t\r\n"))
    {
        // A 17th word is refused. Since a dialog text starts at the fifth word, it can have at
        // most 12 words.
        if (n == 16)
        {
            seterr(err, errsize, "too many words");
            return -1;
        }
        tok[n++] = t;
    }
    if (n == 0) return 0;
    PsysScriptEvent e = {};
    if (!toint(tok[0], &e.step) || e.step < 0)
    {
        seterr(err, errsize, "the step is not a number of 0 or more");
        return -1;
    }
    if (n < 2)
    {
        seterr(err, errsize, "no event after the step");
        return -1;
    }
    const char* what = tok[1];
    if (!std::strcmp(what, "key"))
    {
        e.kind = PSCR_KEY;
        // The word count is tested first because tok[2] is null when the line is too short; -1
        // then falls into the same error as an unknown key name.
        e.a = n == 4 ? PIN_scancodefromname(tok[2]) : -1;
        if (n != 4 || e.a < 0 || !updown(tok[3], &e.b))
        {
            seterr(err, errsize, "expected: key <name> down|up");
            return -1;
        }
    }
    else if (!std::strcmp(what, "mouse"))
    {
        e.kind = PSCR_MOUSE;
        if (n != 4 || !toint(tok[2], &e.a) || !toint(tok[3], &e.b))
        {
            seterr(err, errsize, "expected: mouse <dx> <dy>");
            return -1;
        }
    }
    else if (!std::strcmp(what, "button"))
    {
        e.kind = PSCR_BUTTON;
        if (n != 4 || !toint(tok[2], &e.a) || e.a < 0 || e.a > 3 || !updown(tok[3], &e.b))
        {
            seterr(err, errsize, "expected: button <0-3> down|up");
            return -1;
        }
    }
    else if (!std::strcmp(what, "window"))
    {
        e.kind = PSCR_WINDOW;
        const char* op = n >= 3 ? tok[2] : "";
        static const struct
        {
            const char* name;
            int op;
        } ops[] = {{"minimise", PSCR_WIN_MINIMISE},
                   {"restore", PSCR_WIN_RESTORE},
                   {"focus", PSCR_WIN_FOCUS},
                   {"blur", PSCR_WIN_BLUR},
                   {"close", PSCR_WIN_CLOSE}};
        // Requiring exactly three words leaves e.a at 0 for something like "window close now", so
        // the check below rejects it.
        for (const auto& o : ops)
            if (!std::strcmp(op, o.name) && n == 3) e.a = o.op;
        if (!std::strcmp(op, "resize"))
        {
            if (n != 5 || !toint(tok[3], &e.b) || !toint(tok[4], &e.c) || e.b < 1 || e.c < 1 || e.b > 16384 ||
                e.c > 16384)
            {
                seterr(err, errsize, "expected: window resize <w> <h> (1 to 16384)");
                return -1;
            }
            e.a = PSCR_WIN_RESIZE;
        }
        // Zero means that no form matched, so every PSCR_WIN_ value has to be nonzero.
        if (!e.a)
        {
            seterr(err, errsize, "expected: window minimise|restore|resize <w> <h>|focus|blur|close");
            return -1;
        }
    }
    else if (!std::strcmp(what, "menu"))
    {
        e.kind = PSCR_MENU;
        if (n != 3 || !toint(tok[2], &e.a) || e.a < 0 || e.a > 0xFFFF)
        {
            seterr(err, errsize, "expected: menu <command id> (0 to 65535)");
            return -1;
        }
    }
    else if (!std::strcmp(what, "dialog"))
    {
        e.kind = PSCR_DIALOG;
        const char* a = n >= 3 ? tok[2] : "";
        // The order of tests matters little for words, as toint refuses them, but "dialog 1"
        // becomes PSCR_ANS_CONTROL with b = 1, whereas "dialog ok" becomes PSCR_ANS_OK with the
        // same b.
        if (n == 3 && !std::strcmp(a, "ok"))
            e.a = PSCR_ANS_OK, e.b = 1;
        else if (n == 3 && !std::strcmp(a, "cancel"))
            e.a = PSCR_ANS_CANCEL, e.b = 2;
        else if (n == 3 && toint(a, &e.b) && e.b >= 0 && e.b <= 0xFFFF)
            e.a = PSCR_ANS_CONTROL;
        else if (n == 5 && !std::strcmp(a, "select") && toint(tok[3], &e.b) && toint(tok[4], &e.c) &&
                 e.b >= 0 && e.b <= 0xFFFF && e.c >= 0)
            e.a = PSCR_ANS_SELECT;
        else if (n >= 5 && (!std::strcmp(a, "text") || !std::strcmp(a, "wait")) && toint(tok[3], &e.b) &&
                 e.b >= 0 && e.b <= 0xFFFF)
        {
            // The text is the rest of the line, its words joined by single spaces.
            std::string text = tok[4];
            for (int i = 5; i < n; i++) text += std::string(" ") + tok[i];
            e.a = !std::strcmp(a, "text") ? PSCR_ANS_TEXT : PSCR_ANS_WAIT;
            // The size is read before the push, so it is the index of the new text: with two texts
            // stored, c becomes 2.
            e.c = (int)texts.size();
            texts.push_back(text);
        }
        else
        {
            seterr(err, errsize,
                   "expected: dialog ok|cancel|<control id>|select <control id> <index>|text <control id> "
                   "<text>|wait <control id> <word>");
            return -1;
        }
    }
    else
    {
        seterr(err, errsize, "unknown event");
        return -1;
    }
    *ev = e;
    return 1;
}

// False for null or when both queues together have reached the limit.
bool PSYS_addscriptevent(const PsysScriptEvent* ev)
{
    if (!ev || events.size() + answers.size() >= PSYS_MAXSCRIPTEVENTS) return false;
    auto& list = ev->kind == PSCR_DIALOG ? answers : events;
    if (ev->kind == PSCR_DIALOG)
    {
        // Only the front answer is ever looked at, so with answers for steps 50 and 20 in that
        // order, the second waits until the first has been taken.
        list.push_back(*ev); // answers keep the order of the file
        return true;
    }
    // upper_bound places an event after those of the same step, so they play in script order: a
    // new 10 among 5, 10, 10 goes last. The search starts at the cursor, so an event added late
    // for a past step is still delivered, not inserted among those already taken.
    auto at =
        std::upper_bound(list.begin() + (long)nextevent, list.end(), *ev,
                         [](const PsysScriptEvent& x, const PsysScriptEvent& y) { return x.step < y.step; });
    list.insert(at, *ev);
    return true;
}

// Returns the number of entries queued, or -1 when the file cannot be opened. A bad line is
// reported with its number and skipped, and entries add to whatever is already queued.
int PSYS_loadscript(const char* path)
{
    FILE* f = path ? std::fopen(path, "r") : nullptr;
    if (!f) return -1;
    char line[512];
    int lineno = 0, count = 0;
    while (std::fgets(line, sizeof line, f))
    {
        lineno++;
        PsysScriptEvent ev;
        char err[128];
        int r = PSYS_parsescriptline(line, &ev, err, sizeof err);
        if (r < 0)
            std::fprintf(stderr, "%s:%d: %s\n", path, lineno, err);
        else if (r > 0 && PSYS_addscriptevent(&ev))
            count++;
    }
    std::fclose(f);
    return count;
}

void PSYS_clearscript()
{
    events.clear();
    answers.clear();
    texts.clear();
    // The cursors must be reset along with the lists, since a cursor beyond the end would make the
    // insertion search start outside the list.
    nextevent = nextanswer = 0;
    framelimit = shotevery = 0;
    shotfile.clear();
}

void PSYS_readheadlesssettings()
{
    // Clearing comes first, so a repeated call does not queue the script twice and an unset
    // variable leaves its setting at 0 or empty.
    PSYS_clearscript();
    if (const char* s = std::getenv("PLATFORM_FRAMES")) framelimit = std::max(0, std::atoi(s));
    if (const char* s = std::getenv("PLATFORM_SHOT")) shotfile = s;
    if (const char* s = std::getenv("PLATFORM_SHOTEVERY")) shotevery = std::max(0, std::atoi(s));
    if (const char* s = std::getenv("PLATFORM_SCRIPT"))
        if (PSYS_loadscript(s) < 0) std::fprintf(stderr, "PLATFORM_SCRIPT: cannot read %s\n", s);
}

// Gives one event per call, so a caller repeats it until false. With events at 3, 3 and 7, step 5
// yields two events and then false; the last stays queued.
bool PSYS_takeevent(int step, PsysScriptEvent* ev)
{
    if (nextevent >= events.size() || events[nextevent].step > step) return false;
    *ev = events[nextevent++];
    return true;
}

// Returns 1 when an answer was taken, 2 when the next one is for a later step, and 0 when none are
// left. *ev changes only on 1.
int PSYS_takedialoganswer(int step, PsysScriptEvent* ev)
{
    if (nextanswer >= answers.size()) return 0;
    if (answers[nextanswer].step > step) return 2;
    *ev = answers[nextanswer++];
    return 1;
}

// Steps back one answer per call, so the next take returns the same one again; does nothing when
// none has been taken.
void PSYS_putbackdialoganswer()
{
    if (nextanswer > 0) nextanswer--;
}

// An index out of range gives an empty string. The pointer may become invalid when another text is
// parsed or the script is cleared, so it should not be kept.
const char* PSYS_scripttext(int index)
{
    return index >= 0 && index < (int)texts.size() ? texts[(size_t)index].c_str() : "";
}

int PSYS_framelimit()
{
    return framelimit;
}
const char* PSYS_shotfile()
{
    return shotfile.c_str();
}
int PSYS_shotevery()
{
    return shotevery;
}

void PSYS_numberedshot(int n, char* out, int outsize)
{
    std::string base = shotfile.empty() ? std::string("shot.png") : shotfile;
    std::string ext;
    size_t dot = base.rfind('.');
    size_t slash = base.find_last_of('/');
    // A dot counts as the start of an extension only after the last slash. For n = 7,
    // "run.1/shot.png" becomes "run.1/shot_00007.png", while "run.1/shot" becomes
    // "run.1/shot_00007".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
    {
        ext = base.substr(dot);
        base = base.substr(0, dot);
    }
    std::snprintf(out, (size_t)outsize, "%s_%05d%s", base.c_str(), n, ext.c_str());
}

// Replaces the three settings without touching the queued script; negative numbers become 0 and a
// null shot clears the name.
void PSYS_setheadless(int frames, const char* shot, int every)
{
    framelimit = std::max(0, frames);
    shotfile = shot ? shot : "";
    shotevery = std::max(0, every);
}
