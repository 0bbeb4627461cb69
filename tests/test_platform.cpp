// test_platform.cpp: the platform layer: the scan-code table and key names, the headless script
// grammar, the message queue with the window's events and accelerators, the run end after
// PLATFORM_FRAMES steps, frame shots, dialogs driven by scripted answers, and message boxes.
#include "platform/dialog.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/system.h"
#include "platform/window.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// ---------------------------------------------------------------- scan codes and key names

TEST(ScanCodes, SdlScancodesMapToGameCodes)
{
    // Expected codes are written in hex, which shows the pattern: keys from the extended part of
    // the keyboard carry 0x80 on top of their plain twin. Enter is 0x1C and keypad Enter 0x1C +
    // 0x80 = 0x9C; left Ctrl is 0x1D and right Ctrl 0x9D. Two SDL keys may share one code, as the
    // non-US hash and the backslash do at 0x2B, so the mapping can't be inverted. An SDL key
    // without a game code gives 0.
    struct Case
    {
        int sdl;
        int code;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, 0x01},    {SDL_SCANCODE_1, 0x02},         {SDL_SCANCODE_0, 0x0B},
        {SDL_SCANCODE_Q, 0x10},         {SDL_SCANCODE_RETURN, 0x1C},    {SDL_SCANCODE_LCTRL, 0x1D},
        {SDL_SCANCODE_A, 0x1E},         {SDL_SCANCODE_GRAVE, 0x29},     {SDL_SCANCODE_LSHIFT, 0x2A},
        {SDL_SCANCODE_NONUSHASH, 0x2B}, {SDL_SCANCODE_BACKSLASH, 0x2B}, {SDL_SCANCODE_M, 0x32},
        {SDL_SCANCODE_SPACE, 0x39},     {SDL_SCANCODE_CAPSLOCK, 0x3A},  {SDL_SCANCODE_F1, 0x3B},
        {SDL_SCANCODE_F10, 0x44},       {SDL_SCANCODE_F11, 0x57},       {SDL_SCANCODE_F12, 0x58},
        {SDL_SCANCODE_KP_7, 0x47},      {SDL_SCANCODE_KP_PERIOD, 0x53}, {SDL_SCANCODE_KP_ENTER, 0x9C},
        {SDL_SCANCODE_RCTRL, 0x9D},     {SDL_SCANCODE_KP_DIVIDE, 0xB5}, {SDL_SCANCODE_RALT, 0xB8},
        {SDL_SCANCODE_HOME, 0xC7},      {SDL_SCANCODE_UP, 0xC8},        {SDL_SCANCODE_LEFT, 0xCB},
        {SDL_SCANCODE_RIGHT, 0xCD},     {SDL_SCANCODE_DOWN, 0xD0},      {SDL_SCANCODE_DELETE, 0xD3},
        {SDL_SCANCODE_UNKNOWN, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(PIN_scancodefromsdl(c.sdl), c.code) << "SDL scancode " << c.sdl;
}

TEST(ScanCodes, KeyNamesIgnoreCaseAndKnowTheScriptNames)
{
    // The codes here are decimal forms of those in the table above: "enter" is 28 = 0x1C and
    // "kpenter" 156 = 0x9C. The last rows hold the failures: a name outside the table, an empty
    // name, and "cursorupx", which would slip through if the lookup compared prefixes instead of
    // whole names.
    struct Case
    {
        const char* name;
        int code;
    } cases[] = {{"esc", 1},       {"ENTER", 28},     {"Space", 57}, {"cursorup", 200}, {"kp/", 181},
                 {"kpenter", 156}, {"f15", 102},      {"\\", 43},    {"capslock", 58},  {"grave", 41},
                 {"ralt", 184},    {"pagedown", 209}, {"rwin", -1},  {"", -1},          {"cursorupx", -1}};
    for (const Case& c : cases) EXPECT_EQ(PIN_scancodefromname(c.name), c.code) << c.name;
    // A null name must take the same -1 path as an unknown one, so callers can pass on a missing
    // setting without a check of their own.
    EXPECT_EQ(PIN_scancodefromname(nullptr), -1);
}

// Every key the configuration files can name must be producible by some physical key, or a
// binding to it could never fire.
TEST(ScanCodes, EveryNamedKeyHasAPhysicalKey)
{
    const char* names[] = {
        "esc",      "1",        "2",      "3",          "4",           "5",      "6",
        "7",        "8",        "9",      "0",          "-",           "=",      "backspace",
        "tab",      "q",        "w",      "e",          "r",           "t",      "y",
        "u",        "i",        "o",      "p",          "[",           "]",      "enter",
        "lctrl",    "a",        "s",      "d",          "f",           "g",      "h",
        "j",        "k",        "l",      ";",          "'",           "lshift", "\\",
        "z",        "x",        "c",      "v",          "b",           "n",      "m",
        ",",        ".",        "/",      "rshift",     "kp*",         "lalt",   "space",
        "f1",       "f2",       "f3",     "f4",         "f5",          "f6",     "f7",
        "f8",       "f9",       "f10",    "numlock",    "scrolllock",  "kp7",    "kp8",
        "kp9",      "kp-",      "kp4",    "kp5",        "kp6",         "kp+",    "kp1",
        "kp2",      "kp3",      "kp0",    "kp.",        "f11",         "f12",    "f13",
        "f14",      "f15",      "kp=",    "kpenter",    "rctrl",       "kp,",    "kp/",
        "home",     "cursorup", "pageup", "cursorleft", "cursorright", "end",    "cursordown",
        "pagedown", "insert",   "delete", "capslock",   "grave",       "ralt"};
    // Guards the list itself: a name added or dropped here without thought changes the count of
    // 104 and stops the test.
    ASSERT_EQ(sizeof names / sizeof names[0], 101u + 3u);
    // The two directions are compared through this set. The first loop marks each code that some
    // SDL scancode produces, the second asks for the code of every name and looks it up.
    bool reachable[256] = {};
    for (int s = 0; s < SDL_NUM_SCANCODES; s++)
    {
        int c = PIN_scancodefromsdl(s);
        // Both limits are fatal checks because c is used as an index right after them; a plain
        // EXPECT would go on and write outside the 256 entries.
        ASSERT_GE(c, 0);
        ASSERT_LT(c, 256);
        reachable[c] = true;
    }
    for (const char* n : names)
    {
        int c = PIN_scancodefromname(n);
        // Zero is refused as well as -1. SDL_SCANCODE_UNKNOWN maps to 0, so reachable[0] is always
        // set and a name with code 0 would wrongly pass the lookup.
        ASSERT_GT(c, 0) << n;
        EXPECT_TRUE(reachable[c]) << n << " (code " << c << ") has no physical key";
    }
}

// ---------------------------------------------------------------- script grammar

TEST(Script, LinesParseToEvents)
{
    // The result is 1 for an event, 0 for a line with nothing to run and -1 for a malformed one.
    // What a, b and c hold depends on the kind: a key gives its code and 1 for down or 0 for up,
    // so "10 key enter down" becomes 28, 1, 0. A resize gives the window action, width and height,
    // so "8 window resize 800 600" becomes PSCR_WIN_RESIZE, 800, 600.
    struct Case
    {
        const char* line;
        int result, step, kind, a, b, c;
    } cases[] = {
        {"10 key enter down", 1, 10, PSCR_KEY, 28, 1, 0},
        {"  3 key CursorUp up   # comment", 1, 3, PSCR_KEY, 200, 0, 0},
        {"0 key capslock down", 1, 0, PSCR_KEY, 58, 1, 0},
        {"5 mouse -12 40", 1, 5, PSCR_MOUSE, -12, 40, 0},
        {"6 button 3 down", 1, 6, PSCR_BUTTON, 3, 1, 0},
        {"7 window minimise", 1, 7, PSCR_WINDOW, PSCR_WIN_MINIMISE, 0, 0},
        {"7 window restore", 1, 7, PSCR_WINDOW, PSCR_WIN_RESTORE, 0, 0},
        {"8 window resize 800 600", 1, 8, PSCR_WINDOW, PSCR_WIN_RESIZE, 800, 600},
        {"9 window focus", 1, 9, PSCR_WINDOW, PSCR_WIN_FOCUS, 0, 0},
        {"9 window blur", 1, 9, PSCR_WINDOW, PSCR_WIN_BLUR, 0, 0},
        {"9 window close", 1, 9, PSCR_WINDOW, PSCR_WIN_CLOSE, 0, 0},
        {"4 dialog ok", 1, 4, PSCR_DIALOG, PSCR_ANS_OK, 1, 0},
        {"4 dialog cancel", 1, 4, PSCR_DIALOG, PSCR_ANS_CANCEL, 2, 0},
        {"4 dialog 1002", 1, 4, PSCR_DIALOG, PSCR_ANS_CONTROL, 1002, 0},
        {"4 dialog select 1001 2", 1, 4, PSCR_DIALOG, PSCR_ANS_SELECT, 1001, 2},
        {"", 0, 0, 0, 0, 0, 0},
        {"   # only a comment", 0, 0, 0, 0, 0, 0},
        // Malformed lines.
        {"x key a down", -1, 0, 0, 0, 0, 0},
        {"-1 key a down", -1, 0, 0, 0, 0, 0},
        {"10", -1, 0, 0, 0, 0, 0},
        {"10 key nosuchkey down", -1, 0, 0, 0, 0, 0},
        {"10 key a pressed", -1, 0, 0, 0, 0, 0},
        {"10 key a", -1, 0, 0, 0, 0, 0},
        {"10 mouse 1", -1, 0, 0, 0, 0, 0},
        {"10 mouse 1 2x", -1, 0, 0, 0, 0, 0},
        {"10 button 4 down", -1, 0, 0, 0, 0, 0},
        {"10 window resize 0 600", -1, 0, 0, 0, 0, 0},
        {"10 window resize 800", -1, 0, 0, 0, 0, 0},
        {"10 window minimise now", -1, 0, 0, 0, 0, 0},
        {"10 window shake", -1, 0, 0, 0, 0, 0},
        {"10 dialog select 1000", -1, 0, 0, 0, 0, 0},
        {"10 dialog select 1000 -1", -1, 0, 0, 0, 0, 0},
        {"10 dialog maybe", -1, 0, 0, 0, 0, 0},
        {"10 jump", -1, 0, 0, 0, 0, 0},
        {"99999999999 key a down", -1, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        PsysScriptEvent ev = {};
        char err[128] = "";
        int r = PSYS_parsescriptline(c.line, &ev, err, sizeof err);
        EXPECT_EQ(r, c.result) << "'" << c.line << "'";
        if (r < 0)
        {
            // A rejected line must explain itself, since the text in err is what tells a script's
            // author what went wrong. Blank and comment lines return 0 and need no reason.
            EXPECT_NE(err[0], 0) << "no reason for '" << c.line << "'";
        }
        // The fields are compared only when an event was both expected and produced. After a
        // mismatch the result check above has already failed, and comparing fields would just add
        // noise.
        if (r != 1 || c.result != 1) continue;
        EXPECT_EQ(ev.step, c.step) << c.line;
        EXPECT_EQ(ev.kind, c.kind) << c.line;
        EXPECT_EQ(ev.a, c.a) << c.line;
        EXPECT_EQ(ev.b, c.b) << c.line;
        EXPECT_EQ(ev.c, c.c) << c.line;
    }
}

TEST(Script, LongLineIsCutNotOverrun)
{
    // The key name alone has 2000 letters, while the reason has to fit the 16 bytes passed as
    // sizeof err. The line names no known key, so -1 is right whether the parser sees the whole
    // name or only its start.
    std::string line = "5 key " + std::string(2000, 'a') + " down";
    PsysScriptEvent ev;
    char err[16];
    EXPECT_EQ(PSYS_parsescriptline(line.c_str(), &ev, err, sizeof err), -1);
}

// The loaded script is state shared by the whole process, so it is cleared before and after each
// test; leftover events would otherwise come out in a later one.
class ScriptFile : public ::testing::Test
{
  protected:
    fs::path dir;
    void SetUp() override
    {
        // The process id in the name keeps test processes that run at the same time from writing
        // over, or removing, each other's script.
        dir = fs::temp_directory_path() / ("gw_platform_script_" + std::to_string(getpid()));
        fs::create_directories(dir);
        PSYS_clearscript();
    }
    void TearDown() override
    {
        PSYS_clearscript();
        fs::remove_all(dir);
    }
    // Each call replaces the same script.txt, so a test has one script file at a time. The
    // returned path stays usable until TearDown removes the directory.
    std::string write(const char* text)
    {
        fs::path p = dir / "script.txt";
        FILE* f = std::fopen(p.c_str(), "w");
        std::fputs(text, f);
        std::fclose(f);
        return p.string();
    }
};

TEST_F(ScriptFile, EventsComeOutInStepOrderAndAnswersInFileOrder)
{
    std::string p = write("# a run\n"
                          "20 key a down\n"
                          "5 mouse 1 1\n"
                          "this line is bad\n"
                          "5 key a up\n"
                          "30 dialog cancel\n"
                          "10 dialog ok\n");
    // Seven lines are written; the comment and the bad line don't count, which leaves 5. A bad
    // line is skipped and does not stop the lines after it from loading.
    EXPECT_EQ(PSYS_loadscript(p.c_str()), 5);
    PsysScriptEvent e;
    // An event is handed out once its step is at or below the step asked for. The earliest one
    // here is for step 5, so step 4 gets nothing.
    EXPECT_FALSE(PSYS_takeevent(4, &e));
    ASSERT_TRUE(PSYS_takeevent(5, &e));
    EXPECT_EQ(e.kind, PSCR_MOUSE); // same step: file order kept
    ASSERT_TRUE(PSYS_takeevent(5, &e));
    EXPECT_EQ(e.kind, PSCR_KEY);
    EXPECT_FALSE(PSYS_takeevent(19, &e));
    // Events that are overdue still come out: asking at step 100 yields the one for step 20. A run
    // that jumps over a step therefore loses no input.
    ASSERT_TRUE(PSYS_takeevent(100, &e));
    EXPECT_EQ(e.step, 20);
    // The two dialog answers are due by step 100 too, yet they don't show up here, because they
    // are kept apart from the input events and are taken through PSYS_takedialoganswer.
    EXPECT_FALSE(PSYS_takeevent(100, &e));

    // Answers are taken in file order; one for a later step makes the dialog wait.
    EXPECT_EQ(PSYS_takedialoganswer(0, &e), 2);
    // The return value has three cases: 2 when the next answer is for a later step, 1 when one was
    // taken, 0 when none is left. Unlike events, answers are not sorted: at step 30 the cancel for
    // step 30 comes first, before the ok for step 10, because it stands first in the file.
    ASSERT_EQ(PSYS_takedialoganswer(30, &e), 1);
    EXPECT_EQ(e.a, PSCR_ANS_CANCEL);
    ASSERT_EQ(PSYS_takedialoganswer(30, &e), 1);
    EXPECT_EQ(e.a, PSCR_ANS_OK);
    EXPECT_EQ(PSYS_takedialoganswer(30, &e), 0);
}

TEST_F(ScriptFile, MissingFileIsReported)
{
    // A file that cannot be opened gives -1, which no count of loaded events can be, so the caller
    // can tell the two apart.
    EXPECT_EQ(PSYS_loadscript((dir / "none.txt").c_str()), -1);
}

TEST(Shots, NumberedNamesSitBesideTheShot)
{
    char out[256];
    // The arguments are the step limit, the path of the shot and the number of frames between
    // numbered shots. The number is padded to five digits and goes in front of the extension.
    PSYS_setheadless(0, "out/frame.png", 5);
    PSYS_numberedshot(12, out, sizeof out);
    EXPECT_STREQ(out, "out/frame_00012.png");
    // The only dot belongs to the directory. Searching the whole path for the last dot would give
    // "dir_00003.v2/frame", so just the file name may be searched; without an extension the number
    // goes at the end.
    PSYS_setheadless(0, "dir.v2/frame", 5);
    PSYS_numberedshot(3, out, sizeof out);
    EXPECT_STREQ(out, "dir.v2/frame_00003");
    PSYS_clearscript();
}

// ---------------------------------------------------------------- window and message queue

namespace
{
// The log that recordproc fills and the Window tests read. SetUp empties it before the window is
// created, so it starts with the messages of the creation itself. A test that cares only about
// later messages clears it again.
std::vector<PwinMessage> received;
bool destroypostsquit = true;

// Each message is logged before it is handled, so messages sent from inside the default procedure
// come after the one that caused them: PWM_CLOSE stands before its PWM_DESTROY. Passing everything
// on matters as well, since it is the default procedure that destroys the window on a close. For
// messages whose lparam is a pointer, the logged number must not be followed later.
intptr_t recordproc(PwinHandle w, unsigned m, uintptr_t wp, intptr_t lp)
{
    received.push_back(PwinMessage{w, m, wp, lp});
    if (m == PWM_GETMINMAXINFO)
    {
        ((PwinMinMax*)lp)->mintrackw = 100;
        ((PwinMinMax*)lp)->mintrackh = 100;
    }
    // The 7 is an arbitrary exit code that the close test expects to find in the quit message's
    // wparam.
    if (m == PWM_DESTROY && destroypostsquit) PWIN_postquitmessage(7);
    return PWIN_defaultproc(w, m, wp, lp);
}

// Counts over the whole log since it was last cleared, so a test can also prove that a message did
// not arrive, or arrived no more than once.
int countof(unsigned message)
{
    int n = 0;
    for (const PwinMessage& m : received)
        if (m.message == message) n++;
    return n;
}
} // namespace

// Gives each test a fresh main window. The queue, the step counter, the script and the key state
// are reached without a handle, so they belong to the process, and one test would see what another
// left there if they weren't reset here.
class Window : public ::testing::Test
{
  protected:
    PwinHandle win = 0;
    void SetUp() override
    {
        received.clear();
        destroypostsquit = true;
        ASSERT_TRUE(PWIN_startup());
        PSYS_clearscript();
        PSYS_resetsteps();
        PWIN_resetfortests();
        PWIN_clearmessages();
        PIN_clearstate();
        // The class has to be registered before a window can name it. This is what ties recordproc
        // to the window, so that even the messages sent during creation reach the log.
        ASSERT_TRUE(PWIN_registerclass("Render Window", recordproc));
        win = PWIN_createwindow("Render Window", "Emberwing", 640, 480);
        // The dialog tests post to PWIN_MAINWINDOW from procedures that cannot see win, so both
        // must be the same handle.
        ASSERT_EQ(win, PWIN_MAINWINDOW);
    }
    void TearDown() override
    {
        PWIN_shutdown();
        PSYS_clearscript();
        PSYS_resetsteps();
        PIN_clearstate();
    }
    // Runs the queue until it is empty, dispatching everything but the quit message.
    void drain()
    {
        // Peeking is also what turns scripted events that are due into messages, so one drain
        // delivers everything scripted for the current step. A message taken as an accelerator is
        // not dispatched as well, or the key would act twice: once as a command and once as a key.
        PwinMessage m;
        while (PWIN_peekmessage(&m, true))
            if (m.message != PWM_QUIT && !PWIN_translateaccelerator(win, &m)) PWIN_dispatchmessage(&m);
    }
    // The step argument replaces the one in the line, which still has to be there for the line to
    // parse. A failed ASSERT in here leaves only this helper, not the test that called it.
    void script(int step, const char* line)
    {
        PsysScriptEvent e;
        char err[64];
        ASSERT_EQ(PSYS_parsescriptline(line, &e, err, sizeof err), 1) << line;
        e.step = step;
        PSYS_addscriptevent(&e);
    }
};

TEST_F(Window, CreationAsksTheLimitsAndShowingSendsTheRestoredSizeAtOnce)
{
    ASSERT_FALSE(received.empty());
    // The size limits are asked for during creation, before the test shows the window.
    EXPECT_EQ(received[0].message, (unsigned)PWM_GETMINMAXINFO);
    received.clear();
    PWIN_showwindow(win);
    ASSERT_EQ(countof(PWM_SIZE), 1); // sent, not posted
    EXPECT_EQ(received[0].wparam, (uintptr_t)PSIZE_RESTORED);
    int cw, ch;
    PWIN_clientsize(&cw, &ch);
    // The size message packs the client width into the low half of lparam and the height into the
    // high half. Both must agree with what PWIN_clientsize reports at that moment.
    EXPECT_EQ(PWIN_lo(received[0].lparam), cw);
    EXPECT_EQ(PWIN_hi(received[0].lparam), ch);
    EXPECT_EQ(cw, 640);
    EXPECT_LT(ch, 480); // the menu bar takes the top of the outer size
    // The rectangle is left, top, right, bottom of the outer window. Its height is the full 480
    // asked for, while the client height above is smaller by the menu bar.
    int r[4];
    PWIN_getwindowrect(win, r);
    EXPECT_EQ(r[2] - r[0], 640);
    EXPECT_EQ(r[3] - r[1], 480);
    // Nothing else follows by itself.
    drain();
    // Still one after the queue has run: the size sent on showing must not be posted a second
    // time.
    EXPECT_EQ(countof(PWM_SIZE), 1);
}

TEST_F(Window, PeekWithoutRemoveKeepsTheMessage)
{
    PWIN_postmessage(win, PWM_PAINT, 0, 0);
    PwinMessage m;
    // The first peek leaves the message in the queue, so the second finds the same one and removes
    // it; the third then finds nothing. A peek that dropped or doubled the message would fail one
    // of the three.
    ASSERT_TRUE(PWIN_peekmessage(&m, false));
    EXPECT_EQ(m.message, (unsigned)PWM_PAINT);
    ASSERT_TRUE(PWIN_peekmessage(&m, true));
    EXPECT_EQ(m.message, (unsigned)PWM_PAINT);
    EXPECT_FALSE(PWIN_peekmessage(&m, true));
}

TEST_F(Window, ScriptedWindowEventsBecomeMessages)
{
    PWIN_showwindow(win);
    received.clear();
    // One event per step from 0 to 4. Each PSYS_step below makes just the next one due, so the
    // state after each drain belongs to a single event.
    script(0, "0 window minimise");
    script(1, "1 window restore");
    script(2, "2 window resize 800 600");
    script(3, "3 window blur");
    script(4, "4 window focus");
    drain();
    ASSERT_EQ(countof(PWM_SIZE), 1);
    EXPECT_EQ(received.back().wparam, (uintptr_t)PSIZE_MINIMIZED);
    EXPECT_TRUE(PWIN_isminimised());
    // Without this step the restore scripted for step 1 would stay pending and the drain would
    // deliver nothing.
    PSYS_step();
    drain();
    EXPECT_FALSE(PWIN_isminimised());
    EXPECT_EQ(received.back().message, (unsigned)PWM_SIZE);
    EXPECT_EQ(received.back().wparam, (uintptr_t)PSIZE_RESTORED);
    PSYS_step();
    drain();
    EXPECT_EQ(PWIN_lo(received.back().lparam), 800);
    int cw, ch;
    PWIN_clientsize(&cw, &ch);
    // The height is compared with the client height and not with 600, because a scripted resize
    // sets the outer size and the menu bar takes its share. The width has no such loss, so it
    // stays 800.
    EXPECT_EQ(PWIN_hi(received.back().lparam), ch);
    EXPECT_EQ(cw, 800);
    PSYS_step();
    drain();
    EXPECT_FALSE(PWIN_hasfocus());
    PSYS_step();
    drain();
    EXPECT_TRUE(PWIN_hasfocus());
}

TEST_F(Window, CloseDestroysThroughTheDefaultProcedureAndQuits)
{
    script(0, "0 window close");
    PwinMessage m;
    ASSERT_TRUE(PWIN_peekmessage(&m, true));
    EXPECT_EQ(m.message, (unsigned)PWM_CLOSE);
    // The whole chain runs inside this call: the default procedure answers the close by destroying
    // the window, recordproc gets PWM_DESTROY and posts the quit with code 7. By the next line the
    // handle is already dead.
    PWIN_dispatchmessage(&m);
    EXPECT_FALSE(PWIN_iswindow(win));
    EXPECT_EQ(countof(PWM_DESTROY), 1);
    // PWIN_getmessage returns false for the quit message, which is how a message loop ends, but it
    // still fills in m so the exit code can be read.
    EXPECT_FALSE(PWIN_getmessage(&m));
    EXPECT_EQ(m.message, (unsigned)PWM_QUIT);
    EXPECT_EQ(m.wparam, 7u);
}

TEST_F(Window, GetMessageCountsAStepForEveryPassThatWaits)
{
    // The queue is empty until step 3. Each pass that finds nothing counts one step, so the count
    // goes 0, 1, 2, 3 and the close becomes due. If waiting did not count, this call would not
    // return.
    script(3, "3 window close");
    PwinMessage m;
    ASSERT_TRUE(PWIN_getmessage(&m));
    EXPECT_EQ(m.message, (unsigned)PWM_CLOSE);
    EXPECT_EQ(PSYS_stepcount(), 3);
}

TEST_F(Window, AcceleratorsTurnKeysIntoCommands)
{
    // The second key is null where one key is enough. For Alt+Enter the order matters: events of
    // the same step keep the order they were added in, so Alt is already down when Enter arrives.
    // Enter alone must give no command.
    struct Case
    {
        const char* keys[2];
        int command; // 0: no command
    } cases[] = {
        {{"0 key f1 down", nullptr}, PCMD_ABOUT},
        {{"0 key f2 down", nullptr}, PCMD_CHANGEDEVICE},
        {{"0 key lalt down", "0 key enter down"}, PCMD_TOGGLEFULLSCREEN},
        {{"0 key ralt down", "0 key enter down"}, PCMD_TOGGLEFULLSCREEN},
        {{"0 key enter down", nullptr}, 0},
        {{"0 key esc down", nullptr}, 0},
        {{"0 key f3 down", nullptr}, 0},
    };
    for (const Case& c : cases)
    {
        received.clear();
        PIN_clearstate();
        for (const char* k : c.keys)
        {
            if (k) script(0, k);
        }
        drain();
        int commands = countof(PWM_COMMAND);
        if (c.command)
        {
            // Exactly one command is asked for, so a key that is translated twice fails here even
            // if both commands are the right one.
            ASSERT_EQ(commands, 1) << c.keys[0];
            for (const PwinMessage& m : received)
            {
                if (m.message == PWM_COMMAND)
                {
                    EXPECT_EQ((int)m.wparam, c.command) << c.keys[0];
                }
            }
        }
        else
        {
            EXPECT_EQ(commands, 0) << c.keys[0];
        }
        // Release what was pressed so Alt does not carry into the next case.
        script(0, "0 key lalt up");
        script(0, "0 key ralt up");
        drain();
    }
}

TEST_F(Window, FrameLimitPostsTheExitCommandOnce)
{
    // With a limit of 3, steps 1 and 2 leave the queue empty and step 3 posts the exit command.
    // Step 4 is past the limit too but must not post it again, or a program that takes some steps
    // to shut down would get a stream of exits.
    PSYS_setheadless(3, "", 0);
    PwinMessage m;
    PSYS_step();
    PSYS_step();
    EXPECT_FALSE(PWIN_peekmessage(&m, true));
    PSYS_step();
    ASSERT_TRUE(PWIN_peekmessage(&m, true));
    EXPECT_EQ(m.message, (unsigned)PWM_COMMAND);
    EXPECT_EQ((int)m.wparam, PCMD_EXIT);
    PSYS_step();
    EXPECT_FALSE(PWIN_peekmessage(&m, true));
}

TEST_F(Window, CursorCountShowsAtZeroAndAbove)
{
    EXPECT_EQ(PWIN_cursorcount(), 0);
    // The call returns the count after the change, and hiding takes one off while showing adds
    // one. From 0 the calls give -1, 0, 1, 0, -1, so two shows need two hides before the cursor
    // goes away again.
    EXPECT_EQ(PWIN_showcursor(false), -1);
    EXPECT_EQ(PWIN_showcursor(true), 0);
    EXPECT_EQ(PWIN_showcursor(true), 1);
    EXPECT_EQ(PWIN_showcursor(false), 0);
    EXPECT_EQ(PWIN_showcursor(false), -1);
    EXPECT_EQ(PWIN_cursorcount(), -1);
}

TEST_F(Window, PresentedFramesCountStepsAndWriteShots)
{
    fs::path dir = fs::temp_directory_path() / ("gw_platform_shots_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string shot = (dir / "shot.png").string();
    // An interval of 2 makes frames 2 and 4 write numbered shots. The step limit is 0 so that no
    // end of the run comes into play.
    PSYS_setheadless(0, shot.c_str(), 2);
    // A 4 x 3 frame inside a pitch of 6 pixels: red left column, the rest blue.
    std::vector<uint32_t> pixels(6 * 3, 0xFFFFFFFF);
    // Rows lie 6 entries apart although only 4 are visible; the other 2 keep the white fill and
    // would show up if the pitch were misread. Pixels are alpha, red, green, blue from the high
    // byte down, so 0xFFFF0000 is red.
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 4; x++) pixels[(size_t)y * 6 + x] = x == 0 ? 0xFFFF0000 : 0xFF0000FF;
    // Each presented frame counts a step, so a run that only draws still reaches its scripted
    // events and its limit.
    for (int i = 0; i < 4; i++) PWIN_presentframe(pixels.data(), 4, 3, 6);
    EXPECT_EQ(PSYS_stepcount(), 4);
    EXPECT_EQ(PWIN_framesshown(), 4);
    EXPECT_TRUE(fs::exists(dir / "shot_00002.png"));
    EXPECT_TRUE(fs::exists(dir / "shot_00004.png"));
    EXPECT_FALSE(fs::exists(dir / "shot_00003.png"));
    EXPECT_FALSE(fs::exists(shot)); // the last frame is written when the window goes
    // Destroying the window is what writes the shot under its plain name, so the file must be
    // looked for after this call and not before.
    PWIN_destroywindow(win);
    ASSERT_TRUE(fs::exists(shot));
    int w, h, n;
    // The last argument makes stb_image deliver 4 bytes per pixel whatever the file holds, which
    // the offsets below depend on.
    unsigned char* img = stbi_load(shot.c_str(), &w, &h, &n, 4);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(img[0], 255); // red at (0, 0)
    EXPECT_EQ(img[2], 0);
    // The file has no padding, so (3, 2) is pixel 2 * 4 + 3 = 11, at byte 44. Had the writer taken
    // the source as tightly packed, it would have read source entry 11, which is row 1, column 5:
    // white padding, with red at 255.
    const unsigned char* p = img + (2 * 4 + 3) * 4; // (3, 2): blue, not the pitch padding
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[2], 255);
    stbi_image_free(img);
    // Bad frames are refused without touching memory.
    PWIN_presentframe(nullptr, 4, 3, 4);
    // A pitch of 2 is less than the width of 4, so the rows would overlap each other.
    PWIN_presentframe(pixels.data(), 4, 3, 2);
    fs::remove_all(dir);
}

TEST_F(Window, DesktopReportsItsSizeAndDepth)
{
    int w = 0, h = 0;
    PWIN_desktopsize(&w, &h);
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    EXPECT_GE(PWIN_desktopbpp(), 15);
    // Depth comes first, then width and height. The fixed values let the full-screen check below
    // have one right answer on every machine.
    PWIN_overridedesktop(8, 800, 600);
    EXPECT_EQ(PWIN_desktopbpp(), 8);
    PWIN_desktopsize(&w, &h);
    EXPECT_EQ(w, 800);
    // Full screen gives the client the entire desktop, so the height is the full 600 with nothing
    // taken off for a menu bar. Leaving it brings back the 640 of the window.
    PWIN_setfullscreen(true);
    int cw, ch;
    PWIN_clientsize(&cw, &ch);
    EXPECT_EQ(cw, 800);
    EXPECT_EQ(ch, 600);
    PWIN_setfullscreen(false);
    PWIN_clientsize(&cw, &ch);
    EXPECT_EQ(cw, 640);
    PWIN_overridedesktop(0, 0, 0);
}

// ---------------------------------------------------------------- dialogs and message boxes

namespace
{
std::vector<std::string> dialoglog;

// Writes one line for each thing the dialog layer tells it, so a test can compare the whole
// conversation in order. The last argument of PDLG_dialogbox arrives as lp in the initialisation
// message, which makes a 5 show up as "init 5".
intptr_t listproc(PwinHandle d, unsigned m, uintptr_t wp, intptr_t lp)
{
    if (m == PDM_INITDIALOG)
    {
        dialoglog.push_back("init " + std::to_string(lp));
        PDLG_listadd(d, 1000, "first", 10);
        PDLG_listadd(d, 1000, "second", 20);
        PDLG_listadd(d, 1000, "third", 30);
        // The selection starts at the first entry, so a scripted choice that is out of range can
        // be told from one that worked: the data stays 10.
        PDLG_listsetsel(d, 1000, 0);
        return 1;
    }
    if (m != PWM_COMMAND) return 0;
    // The low 16 bits of wparam name the control and the bits above them say what happened to it.
    // One choice from the list sends two notices, 1 and then 9, each logged with the data of the
    // entry then selected.
    int id = (int)(wp & 0xFFFF), note = (int)(wp >> 16);
    if (id == 1000)
    {
        int sel = PDLG_listgetsel(d, 1000);
        dialoglog.push_back("list " + std::to_string(note) + " " +
                            std::to_string(PDLG_listgetdata(d, 1000, sel)));
        return 1;
    }
    if (id == 1003)
    {
        // The box has already changed when its command arrives, so the first press logs "on" and
        // the second "off".
        dialoglog.push_back(std::string("check ") + (PDLG_getcheck(d, 1003) ? "on" : "off"));
        return 1;
    }
    if (id == PID_OK || id == PID_CANCEL)
    {
        dialoglog.push_back(id == PID_OK ? "ok" : "cancel");
        // Two different results, so the return value alone shows which button ended the dialog.
        PDLG_enddialog(d, id == PID_OK ? 11 : 22);
        return 1;
    }
    return 0;
}

PdlgTemplate listtemplate()
{
    PdlgTemplate t;
    PDLG_begintemplate(&t, "Pick", 179, 84);
    PDLG_additem(&t, PDLG_DEFBUTTON, "OK", 65, 65, 51, 14, PID_OK);
    PDLG_additem(&t, PDLG_BUTTON, "Cancel", 123, 65, 51, 14, PID_CANCEL);
    PDLG_additem(&t, PDLG_DROPLIST, "", 36, 5, 138, 45, 1000);
    PDLG_additem(&t, PDLG_CHECKBOX, "Windowed", 36, 30, 100, 10, 1003);
    return t;
}
} // namespace

TEST_F(Window, DialogsRunTheirProcedureWithScriptedAnswers)
{
    struct Case
    {
        std::vector<const char*> answers;
        intptr_t result;
        // "select 1000 2" picks the third entry, whose data is 30, and gives "list 1 30" and "list
        // 9 30". "select 1000 9" is past the end: both notices still come, but the selection stays
        // on the first entry with its 10.
        std::vector<std::string> log;
    } cases[] = {
        {{}, 11, {"init 5", "ok"}}, // headless with no answer: accepted
        {{"0 dialog cancel"}, 22, {"init 5", "cancel"}},
        {{"0 dialog select 1000 2", "0 dialog ok"}, 11, {"init 5", "list 1 30", "list 9 30", "ok"}},
        {{"0 dialog select 1000 9", "0 dialog cancel"}, 22, {"init 5", "list 1 10", "list 9 10", "cancel"}},
        {{"0 dialog 1003", "0 dialog 1003", "0 dialog ok"}, 11, {"init 5", "check on", "check off", "ok"}},
        {{"2 dialog cancel"}, 22, {"init 5", "cancel"}}, // waits two steps for its answer
    };
    PdlgTemplate t = listtemplate();
    for (const Case& c : cases)
    {
        PSYS_clearscript();
        // The step counter starts again for each case, so a case's answers are due relative to its
        // own start and the final count belongs to the last case alone.
        PSYS_resetsteps();
        dialoglog.clear();
        // std::atoi reads the number at the start of the line and stops at the space, so "2 dialog
        // cancel" is queued for step 2.
        for (const char* a : c.answers) script(std::atoi(a), a);
        EXPECT_EQ(PDLG_dialogbox(&t, win, listproc, 5), c.result)
            << (c.answers.empty() ? "none" : c.answers[0]);
        EXPECT_EQ(dialoglog, c.log) << (c.answers.empty() ? "none" : c.answers[0]);
        EXPECT_FALSE(PDLG_dialogopen());
    }
    // The last case's answer was for step 2, so the dialog had to count two steps while it waited.
    // A dialog that took the answer early would leave 0.
    EXPECT_EQ(PSYS_stepcount(), 2);
}

TEST_F(Window, DialogEndsAsCancelWhenTheRunEnds)
{
    PdlgTemplate t = listtemplate();
    dialoglog.clear();
    // The answer is due at step 100 but the run ends at step 4. The dialog must then leave by
    // itself with a cancel, giving 22; otherwise the end of a run could be held up by an open
    // dialog.
    PSYS_setheadless(4, "", 0);
    script(100, "100 dialog ok");
    EXPECT_EQ(PDLG_dialogbox(&t, win, listproc, 0), 22);
    EXPECT_EQ(PSYS_stepcount(), 4);
}

TEST_F(Window, TemplatesAreBoundedAndAboutBoxIsBuiltIn)
{
    PdlgTemplate t;
    PDLG_begintemplate(&t, std::string(500, 'c').c_str(), 10, 10);
    // A caption of 500 letters is cut to what fits, with one place of PDLG_MAXTEXT kept for the
    // terminator.
    EXPECT_EQ(std::strlen(t.caption), (size_t)PDLG_MAXTEXT - 1);
    for (int i = 0; i < PDLG_MAXITEMS; i++) EXPECT_TRUE(PDLG_additem(&t, PDLG_LABEL, "x", 0, 0, 1, 1, -1));
    // A full template refuses further items and says so, which lets the builder notice that a
    // control is not there.
    EXPECT_FALSE(PDLG_additem(&t, PDLG_LABEL, "x", 0, 0, 1, 1, -1));
    // Without a template or a procedure no dialog can run, and -1 comes back at once.
    EXPECT_EQ(PDLG_dialogbox(nullptr, win, listproc, 0), -1);
    EXPECT_EQ(PDLG_dialogbox(&t, win, nullptr, 0), -1);

    const PdlgTemplate* about = PDLG_resourcetemplate(142);
    ASSERT_NE(about, nullptr);
    EXPECT_STREQ(about->caption, "About");
    std::vector<std::string> texts;
    bool okbutton = false;
    for (int i = 0; i < about->itemcount; i++)
    {
        texts.push_back(about->items[i].text);
        if (about->items[i].id == PID_OK && !std::strcmp(about->items[i].text, "OK")) okbutton = true;
    }
    EXPECT_TRUE(okbutton);
    // Only the presence of each text is checked, not its order or position, so the layout can be
    // changed without touching this test.
    for (const char* s : {"Harrowing Demo", "Usage", "<F1>", "About", "<F2>", "Select Driver / Device / Mode",
                          "<Alt+Enter>", "Toggle Fullscreen / Windowed", "<ESC>", "Exit"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), s), texts.end()) << s;
    EXPECT_EQ(PDLG_resourcetemplate(999), nullptr);
    // The chat and connection dialogs have no OK: headless, nothing accepts them but their
    // procedure.
    for (int id : {101, 102})
    {
        const PdlgTemplate* d = PDLG_resourcetemplate(id);
        ASSERT_NE(d, nullptr) << id;
        for (int i = 0; i < d->itemcount; i++) EXPECT_NE(d->items[i].id, PID_OK) << id;
    }
    EXPECT_STREQ(PDLG_resourcetemplate(101)->caption, "DirectPlay Chat");
    EXPECT_STREQ(PDLG_resourcetemplate(102)->caption, "Choose A Connection");
}

TEST_F(Window, ListCallsOnUnknownControlsAreHarmless)
{
    PdlgTemplate t = listtemplate();
    // The checks sit inside the procedure because the controls exist only while the dialog does. A
    // static member of a local struct serves as the plain function that PDLG_dialogbox takes, so
    // it can't capture anything from the test.
    struct Probe
    {
        static intptr_t proc(PwinHandle d, unsigned m, uintptr_t, intptr_t)
        {
            if (m != PDM_INITDIALOG) return 0;
            EXPECT_EQ(PDLG_listadd(d, 4242, "x", 1), -1);
            EXPECT_EQ(PDLG_listgetsel(d, 4242), -1);
            // Having no entry is reported as -1, so an entry whose own data is -1 could not be
            // told from a missing one.
            EXPECT_EQ(PDLG_listgetdata(d, 1000, 0), -1); // empty list
            PDLG_listsetsel(d, 1000, 3);                 // past the end: no selection
            EXPECT_EQ(PDLG_listgetsel(d, 1000), -1);
            // The list is filled to its limit; the next add returns -1 and leaves the count
            // unchanged. Code that ignores the return value loses the surplus entries silently.
            for (int i = 0; i < PDLG_MAXLISTENTRIES; i++) PDLG_listadd(d, 1000, "e", i);
            EXPECT_EQ(PDLG_listadd(d, 1000, "one too many", 0), -1);
            EXPECT_EQ(PDLG_listcount(d, 1000), PDLG_MAXLISTENTRIES);
            // Ending the dialog during its initialisation is allowed, and the result still reaches
            // the caller.
            PDLG_enddialog(d, 3);
            return 1;
        }
    };
    EXPECT_EQ(PDLG_dialogbox(&t, win, Probe::proc, 0), 3);
}

TEST(MessageBox, HeadlessBoxIsLoggedAndTakesADueAnswer)
{
    ASSERT_TRUE(PWIN_startup());
    PSYS_clearscript();
    PSYS_resetsteps();
    PDLG_resetmessageboxes();
    // No answer is scripted, so a headless box reports OK at once and does not wait for a user.
    // The text is kept whole, line break included.
    EXPECT_EQ(PDLG_messagebox(0, "First line\nsecond", "Emberwing", PMB_ICONWARNING), PID_OK);
    EXPECT_EQ(PDLG_messageboxcount(), 1);
    EXPECT_STREQ(PDLG_lastmessagetext(), "First line\nsecond");
    EXPECT_STREQ(PDLG_lastmessagecaption(), "Emberwing");
    EXPECT_EQ(PDLG_lastmessageicon(), PMB_ICONWARNING);
    PsysScriptEvent e;
    char err[64];
    PSYS_parsescriptline("0 dialog cancel", &e, err, sizeof err);
    PSYS_addscriptevent(&e);
    EXPECT_EQ(PDLG_messagebox(0, "x", "Emberwing", PMB_ICONERROR), PID_CANCEL);
    // Asked at step 100 so that an answer that was merely not yet due would show up as well; 0
    // proves that the box consumed it.
    EXPECT_EQ(PSYS_takedialoganswer(100, &e), 0); // the answer was used up
    PDLG_resetmessageboxes();
    PSYS_clearscript();
    PWIN_shutdown();
}

TEST_F(Window, OwnerCommandsAndMenuLoopWaitForTheDialogWhileKeysGoToIt)
{
    // Posts four messages to the owner and ends the dialog before its loop can start. It is the
    // baseline for Poster2, which posts the same four but lets the loop run.
    struct Poster
    {
        static intptr_t proc(PwinHandle d, unsigned m, uintptr_t, intptr_t)
        {
            if (m != PDM_INITDIALOG) return 0;
            // As the menu bar does when its menu closes under a dialog started from it.
            PWIN_postmessage(PWIN_MAINWINDOW, PWM_EXITMENULOOP, 0, 0);
            PWIN_postmessage(PWIN_MAINWINDOW, PWM_KEYDOWN, 0x1C, 0);
            PWIN_postmessage(PWIN_MAINWINDOW, PWM_COMMAND, PCMD_EXIT, 0);
            PWIN_postmessage(PWIN_MAINWINDOW, PWM_PAINT, 0, 0);
            PDLG_enddialog(d, 1);
            return 1;
        }
    };
    PdlgTemplate t = listtemplate();
    received.clear();
    EXPECT_EQ(PDLG_dialogbox(&t, win, Poster::proc, 0), 1);
    std::vector<unsigned> left;
    PwinMessage m;
    while (PWIN_peekmessage(&m, true)) left.push_back(m.message);
    // The dialog ended inside its initialisation: nothing was taken from the queue.
    EXPECT_EQ(left, (std::vector<unsigned>{PWM_EXITMENULOOP, PWM_KEYDOWN, PWM_COMMAND, PWM_PAINT}));

    // Stays open after posting, so the dialog's own loop takes the four messages. It ends when the
    // OK command arrives, which the headless run supplies by itself because the template has an OK
    // button.
    struct Poster2
    {
        static intptr_t proc(PwinHandle d, unsigned m, uintptr_t wp, intptr_t)
        {
            if (m == PDM_INITDIALOG)
            {
                PWIN_postmessage(PWIN_MAINWINDOW, PWM_EXITMENULOOP, 0, 0);
                PWIN_postmessage(PWIN_MAINWINDOW, PWM_KEYDOWN, 0x1C, 0);
                PWIN_postmessage(PWIN_MAINWINDOW, PWM_COMMAND, PCMD_EXIT, 0);
                PWIN_postmessage(PWIN_MAINWINDOW, PWM_PAINT, 0, 0);
                return 1;
            }
            if (m == PWM_COMMAND && (wp & 0xFFFF) == PID_OK) PDLG_enddialog(d, 2);
            return 1;
        }
    };
    received.clear();
    EXPECT_EQ(PDLG_dialogbox(&t, win, Poster2::proc, 0), 2);
    EXPECT_EQ(countof(PWM_PAINT), 1); // window messages reach the owner during the dialog
    // The key is neither dispatched to the owner nor found in the queue afterwards, so the dialog
    // took it for itself.
    EXPECT_EQ(countof(PWM_KEYDOWN), 0);
    left.clear();
    while (PWIN_peekmessage(&m, true)) left.push_back(m.message);
    // The menu and command messages were held back and are in the queue again, in their old order.
    // An exit command acted on during the dialog would have hit the owner while the dialog was
    // still running.
    EXPECT_EQ(left, (std::vector<unsigned>{PWM_EXITMENULOOP, PWM_COMMAND}));
}

// ---------------------------------------------------------------- dialog inputs, logs and waits

TEST(Script, TextAndWaitAnswersKeepTheirText)
{
    PSYS_clearscript();
    struct Case
    {
        const char* line;
        int kind;
        int id;
        const char* text;
    };
    // The text itself doesn't fit into an event, so e.c holds a number that PSYS_scripttext turns
    // back into it. Runs of blanks and tabs between words become one space and the ends are
    // trimmed: "  two\twords  " comes back as "two words".
    const Case cases[] = {
        {"3 dialog text 1001 hello", PSCR_ANS_TEXT, 1001, "hello"},
        {"3 dialog text 1001   two\twords  ", PSCR_ANS_TEXT, 1001, "two words"},
        {"0 dialog wait 1000 joined", PSCR_ANS_WAIT, 1000, "joined"},
    };
    for (const Case& c : cases)
    {
        PsysScriptEvent e = {};
        char err[128] = "";
        ASSERT_EQ(PSYS_parsescriptline(c.line, &e, err, sizeof err), 1) << c.line;
        EXPECT_EQ(e.kind, PSCR_DIALOG);
        EXPECT_EQ(e.a, c.kind) << c.line;
        EXPECT_EQ(e.b, c.id) << c.line;
        EXPECT_STREQ(PSYS_scripttext(e.c), c.text) << c.line;
    }
    for (const char* bad :
         {"0 dialog text 1001", "0 dialog wait", "0 dialog wait x word", "0 dialog text -1 a"})
    {
        PsysScriptEvent e = {};
        char err[128] = "";
        EXPECT_EQ(PSYS_parsescriptline(bad, &e, err, sizeof err), -1) << bad;
    }
    // A number without a stored text gives an empty string and not null, so the result can be used
    // directly.
    EXPECT_STREQ(PSYS_scripttext(99), "");
    PSYS_clearscript();
}

namespace
{
// Control ids and private messages for the chat-like dialog. The messages count up from PDM_USER
// to stay apart from the layer's own. DONE is not a control in the template: a script can send a
// command with any id, and this one ends the dialog.
enum
{
    LOG = 1000,
    INPUT = 1001,
    LISTBOX = 1004,
    DONE = 55,
    ADDENTRIES = PDM_USER + 1, // posted: the procedure adds list entries
    ENDIT = PDM_USER + 2,      // posted: the procedure ends the dialog with wparam
    LINE = PDM_USER + 3,       // posted text: a line for the log
};

// It has no OK button on purpose. A headless run would press OK by itself, and the tests below
// need a dialog that stays open until its procedure or a script ends it.
PdlgTemplate chatlike()
{
    PdlgTemplate t;
    PDLG_begintemplate(&t, "Chat", 200, 120);
    PDLG_additem(&t, PDLG_LOG, "", 5, 5, 190, 80, LOG);
    PDLG_additem(&t, PDLG_EDIT, "", 5, 90, 120, 12, INPUT);
    PDLG_additem(&t, PDLG_LISTBOX, "", 130, 90, 60, 20, LISTBOX);
    PDLG_additem(&t, PDLG_BUTTON, "Cancel", 130, 105, 60, 12, PID_CANCEL);
    return t;
}

std::vector<std::string> seen;
// Handles what the other threads post. They use messages and leave the controls and the seen list
// to this procedure, which is why seen has no lock.
intptr_t chatlikeproc(PwinHandle d, unsigned m, uintptr_t w, intptr_t l)
{
    char buf[64];
    switch (m)
    {
    case ADDENTRIES:
        for (int i = 0; i < 3; i++) PDLG_listadd(d, LISTBOX, "entry", i);
        return 1;
    case ENDIT:
        PDLG_enddialog(d, (intptr_t)w);
        return 1;
    case LINE:
        PDLG_appendtext(d, LOG, (const char*)l);
        return 1;
    case PDM_TIMER:
        seen.push_back("timer " + std::to_string(w));
        // Counts on seen having been empty at the start: the third tick makes its size 3 and stops
        // the timer. Any other line logged earlier would shift that point.
        if (seen.size() == 3) PDLG_killtimer(d, (int)w);
        return 1;
    case PDM_DESTROY:
        seen.push_back("destroy");
        return 1;
    case PWM_COMMAND:
        if ((w & 0xFFFF) == DONE)
        {
            PDLG_getitemtext(d, INPUT, buf, sizeof buf);
            // Logs the typed text and the selection together, so one line shows whether the
            // answers before this command had taken effect. No selection appears as -1.
            seen.push_back(std::string("done ") + buf + " " + std::to_string(PDLG_listgetsel(d, LISTBOX)));
            PDLG_enddialog(d, 9);
        }
        if ((w & 0xFFFF) == LISTBOX)
            seen.push_back("selected " + std::to_string(PDLG_listgetsel(d, LISTBOX)));
        return 1;
    }
    return 0;
}
} // namespace

TEST_F(Window, AHeadlessDialogWithoutOkStaysUntilItsProcedureEndsIt)
{
    PdlgTemplate t = chatlike();
    seen.clear();
    // Carries the dialog's handle to the other thread. PDLG_dialogbox returns only after the
    // dialog is over, so the procedure has to publish the handle at initialisation, through the
    // pointer passed as the last argument. It is atomic because the other thread polls it.
    std::atomic<PwinHandle> handle{0};
    struct Init
    {
        static intptr_t proc(PwinHandle d, unsigned m, uintptr_t w, intptr_t l)
        {
            if (m == PDM_INITDIALOG) *(std::atomic<PwinHandle>*)l = d;
            return chatlikeproc(d, m, w, l);
        }
    };
    // Another thread sends a line and then the end; the waiting counts no step.
    std::thread other(
        [&]
        {
            while (!handle) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Leaves the dialog idle for a while, so that steps counted during the wait would show
            // in the check below.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            EXPECT_TRUE(PDLG_posttext(handle, LINE, "from afar\r\n"));
            EXPECT_TRUE(PDLG_postmessage(handle, ENDIT, 4, 0));
        });
    EXPECT_EQ(PDLG_dialogbox(&t, win, Init::proc, (intptr_t)&handle), 4);
    // The thread must be joined before it goes out of scope, since destroying a joinable
    // std::thread ends the program.
    other.join();
    EXPECT_EQ(PSYS_stepcount(), 0);
    EXPECT_EQ(seen, std::vector<std::string>({"destroy"}));
    // Once it has ended, posts to it are refused.
    EXPECT_FALSE(PDLG_postmessage(handle, ENDIT, 4, 0));
    EXPECT_FALSE(PDLG_posttext(handle, LINE, "late"));
}

TEST_F(Window, ScriptedTypingAndWaitsHoldTheAnswersAfterThem)
{
    PdlgTemplate t = chatlike();
    seen.clear();
    std::atomic<PwinHandle> handle{0};
    struct Init
    {
        static intptr_t proc(PwinHandle d, unsigned m, uintptr_t w, intptr_t l)
        {
            if (m == PDM_INITDIALOG) *(std::atomic<PwinHandle>*)l = d;
            return chatlikeproc(d, m, w, l);
        }
    };
    // The first answer types into the input, then each later one waits for its condition. The
    // thread brings the word first and the entries 20 milliseconds later, so both waits are really
    // used. Applied without waiting, the choice would find an empty list and the last line would
    // read "done typed words -1".
    script(0, "0 dialog text 1001 typed words");
    script(0, "0 dialog wait 1000 arrived"); // held until the log has the word
    script(0, "0 dialog select 1004 2");     // held until the list box has entry 2
    script(0, "0 dialog 55");
    std::thread other(
        [&]
        {
            while (!handle) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            PDLG_posttext(handle, LINE, "it arrived\r\n");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            PDLG_postmessage(handle, ADDENTRIES, 0, 0);
        });
    EXPECT_EQ(PDLG_dialogbox(&t, win, Init::proc, (intptr_t)&handle), 9);
    other.join();
    EXPECT_EQ(seen, std::vector<std::string>({"selected 2", "done typed words 2", "destroy"}));
    EXPECT_EQ(PSYS_stepcount(), 0);
}

TEST_F(Window, ScriptedWaitsForWhatNeverComesAreGivenUpAfterTheirLimit)
{
    PdlgTemplate t = chatlike();
    std::atomic<PwinHandle> handle{0};
    struct Init
    {
        static intptr_t proc(PwinHandle d, unsigned m, uintptr_t w, intptr_t l)
        {
            if (m == PDM_INITDIALOG) *(std::atomic<PwinHandle>*)l = d;
            return chatlikeproc(d, m, w, l);
        }
    };
    // No line ever brings the word; the list box never gets an entry.
    for (const char* wait : {"0 dialog wait 1000 never", "0 dialog select 1004 5"})
    {
        SCOPED_TRACE(wait);
        seen.clear();
        // The handle of the previous round belongs to a dialog that has ended, so it is cleared
        // before the next one.
        handle = 0;
        PSYS_clearscript();
        // In milliseconds, and short to keep the test quick. It is raised again after the dialog,
        // because the limit is shared with the tests that follow.
        PDLG_setwaitlimit(100);
        script(0, "0 dialog text 1001 typed");
        script(0, wait);
        script(0, "0 dialog 55");
        // Were the wait kept for good, this would end the dialog with another result.
        std::atomic<bool> ended{false};
        // Looks every 10 milliseconds, 500 times, so it steps in after about 5 seconds. Its result
        // of 4 differs from the 9 of the scripted end, which turns a hang into a failed check.
        std::thread rescue(
            [&]
            {
                for (int i = 0; i < 500 && !ended; i++)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                if (!ended) PDLG_postmessage(handle, ENDIT, 4, 0);
            });
        const auto start = std::chrono::steady_clock::now();
        const intptr_t result = PDLG_dialogbox(&t, win, Init::proc, (intptr_t)&handle);
        const auto took = std::chrono::steady_clock::now() - start;
        // Set before the join, so the rescue thread leaves at its next look and does not sit out
        // its 5 seconds.
        ended = true;
        rescue.join();
        PDLG_setwaitlimit(60000);
        EXPECT_EQ(result, 9);
        // The given-up answer is dropped, not applied: nothing was selected.
        EXPECT_EQ(seen, std::vector<std::string>({"done typed -1", "destroy"}));
        // The lower limit shows that the wait was really kept for its 100 milliseconds and not
        // dropped at once.
        EXPECT_GE(took, std::chrono::milliseconds(100));
        EXPECT_EQ(PSYS_stepcount(), 0);
    }
}

TEST_F(Window, DialogTimersTickOnTheRealClockUntilStopped)
{
    PdlgTemplate t = chatlike();
    seen.clear();
    struct Init
    {
        static intptr_t proc(PwinHandle d, unsigned m, uintptr_t w, intptr_t l)
        {
            if (m == PDM_INITDIALOG)
            {
                // Timer 7 ticks every 5 milliseconds, so three ticks take at least 15, which the
                // test measures at the end. Timer 8 was not set and must not be reported as
                // running.
                PDLG_settimer(d, 7, 5);
                EXPECT_TRUE(PDLG_timerrunning(d, 7));
                EXPECT_FALSE(PDLG_timerrunning(d, 8));
            }
            // Two ticks are logged, so this is the third. It is handed on first, because
            // chatlikeproc logs it and stops the timer, and only then can the stop be checked.
            if (m == PDM_TIMER && seen.size() == 2)
            {
                chatlikeproc(d, m, w, l); // the third tick stops the timer
                EXPECT_FALSE(PDLG_timerrunning(d, 7));
                PDLG_enddialog(d, 1);
                return 1;
            }
            return chatlikeproc(d, m, w, l);
        }
    };
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(PDLG_dialogbox(&t, win, Init::proc, 0), 1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(15));
    EXPECT_EQ(seen, std::vector<std::string>({"timer 7", "timer 7", "timer 7", "destroy"}));
}

TEST_F(Window, ALogKeepsItsLastCharacters)
{
    PdlgTemplate t = chatlike();
    struct Init
    {
        static intptr_t proc(PwinHandle d, unsigned m, uintptr_t, intptr_t)
        {
            if (m != PDM_INITDIALOG) return 0;
            std::string block(1000, 'a');
            // Forty blocks of 1000 and the 7 letters after them make 40007 characters, more than
            // the log keeps. The oldest ones are dropped, so the last line written must still be
            // at the very end.
            for (int i = 0; i < 40; i++) PDLG_appendtext(d, LOG, block.c_str());
            PDLG_appendtext(d, LOG, "the end");
            std::vector<char> text(40000);
            EXPECT_EQ(PDLG_getitemtext(d, LOG, text.data(), (int)text.size()), PDLG_MAXLOGTEXT);
            EXPECT_EQ(std::string(text.data()).substr(PDLG_MAXLOGTEXT - 7), "the end");
            char small[4];
            // The return value is the full length of the text, not the number of characters
            // copied. The buffer of 4 gets three letters and the terminator, so a caller can
            // compare the result with its size to see that the text was cut.
            EXPECT_EQ(PDLG_getitemtext(d, LOG, small, sizeof small), PDLG_MAXLOGTEXT);
            EXPECT_STREQ(small, "aaa");
            PDLG_enddialog(d, 1);
            return 1;
        }
    };
    EXPECT_EQ(PDLG_dialogbox(&t, win, Init::proc, 0), 1);
}

TEST(MessageBox, AQuestionTakesOkOrCancelAndLeavesOtherAnswers)
{
    ASSERT_TRUE(PWIN_startup());
    PSYS_clearscript();
    PSYS_resetsteps();
    PDLG_resetmessageboxes();
    EXPECT_EQ(PDLG_questionbox(0, "Retry?", "Continue?", PMB_ICONWARNING), PID_OK); // no answer: OK
    PsysScriptEvent e;
    char err[64];
    // Queued in this order, the cancel goes to the next question and the control press is then at
    // the head, in front of the ok.
    for (const char* line : {"0 dialog cancel", "0 dialog 1002", "0 dialog ok"})
    {
        ASSERT_EQ(PSYS_parsescriptline(line, &e, err, sizeof err), 1);
        PSYS_addscriptevent(&e);
    }
    EXPECT_EQ(PDLG_questionbox(0, "Retry?", "Continue?", PMB_ICONWARNING), PID_CANCEL);
    // A control press is not an answer to a question: it stays, and the question gets OK.
    EXPECT_EQ(PDLG_questionbox(0, "Retry?", "Continue?", PMB_ICONWARNING), PID_OK);
    // The control press is still there and still first. So the question before it got its OK as
    // the default and did not reach past it for the scripted ok.
    ASSERT_EQ(PSYS_takedialoganswer(0, &e), 1);
    EXPECT_EQ(e.a, PSCR_ANS_CONTROL);
    // Questions are counted together with plain message boxes, whether their answer came from the
    // script or not.
    EXPECT_EQ(PDLG_messageboxcount(), 3);
    PSYS_clearscript();
    PWIN_shutdown();
}
