// test_shell.cpp: the program shell: the error box of every code and mode, start-ups that fail
// at the enumeration, the windowed check and the 3D set-up, whole headless runs through the
// normal shut-down, scripted window events, and the window procedure's pause and command rules.
#include "core/oswin.h"
#include "core/globals.h"
#include "game/start.h"
#include "platform/device3d.h"
#include "platform/dialog.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/system.h"
#include "platform/video.h"
#include "platform/window.h"
#include "shell/app.h"
#include "shell/d3denum.h"
#include "shell/deviceobjects.h"
#include "shell/environment.h"
#include "world/rooms.h"

#include <gtest/gtest.h>

#include "tests/testutil.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

// ---------------------------------------------------------------- error boxes

TEST(ErrorBox, EveryCodeAndModeGivesItsTextSuffixAndIcon)
{
    // Each code is tried with each mode. The last five rows are codes without a text of their own:
    // the values just past the two listed runs, zero and all ones. They must fall back to the
    // generic application text.
    struct Code
    {
        uint32_t code;
        const char* text;
    } codes[] = {
        {0x8007000E, "Not enough memory!"},
        {0x81000001, "Enumeration failed. Your system may be in an\nunstable state and need to be rebooted"},
        {0x81000002, "Could not find any compatible devices.\n\nTry enabling the reference rasterizer using\n"
                     "EnableRefRast.reg."},
        {0x81000003, "Could not find any compatible Direct3D\ndevices."},
        {0x82000000, "Generic initialization error.\n\nEnable debug output for detailed information."},
        {0x82000001, "No DirectDraw"},
        {0x82000002, "Could not set Cooperative Level"},
        {0x82000003, "No Direct3D"},
        {0x82000004, "No 3D Device"},
        {0x82000005, "No ZBuffer"},
        {0x82000006, "No Viewport"},
        {0x82000007, "No primary"},
        {0x82000008, "No Clipper"},
        {0x82000009, "Bad display mode"},
        {0x8200000A, "No backbuffer"},
        {0x8200000B, "Nonzerorefcount"},
        {0x8200000C, "No render target"},
        {0x8200000D,
         "This sample requires a 16-bit (or higher) display mode\nto run in a window.\n\nPlease switch "
         "your desktop settings accordingly."},
        {0x8876017C, "There was insufficient video memory to use the\nhardware device."},
        {0x81000004, "Generic application error.\n\nEnable debug output for detailed information."},
        {0x81000005, "Generic application error.\n\nEnable debug output for detailed information."},
        {0x8200000E, "Generic application error.\n\nEnable debug output for detailed information."},
        {0x00000000, "Generic application error.\n\nEnable debug output for detailed information."},
        {0xFFFFFFFF, "Generic application error.\n\nEnable debug output for detailed information."},
    };
    // Only modes 1 and 2 add a sentence, and only mode 1 uses the error icon. The values 0, 3 and
    // -1 show that any other mode tried leaves the text bare and keeps the warning icon.
    struct Mode
    {
        int mode;
        const char* suffix;
        int icon;
    } modes[] = {{1, "\n\nThis sample will now exit.", PMB_ICONERROR},
                 {2, "\n\nSwitching to software rasterizer.", PMB_ICONWARNING},
                 {0, "", PMB_ICONWARNING},
                 {3, "", PMB_ICONWARNING},
                 {-1, "", PMB_ICONWARNING}};
    ASSERT_TRUE(PWIN_startup());
    for (const Code& c : codes)
        for (const Mode& m : modes)
        {
            std::string want = std::string(c.text) + m.suffix;
            // Cleared for each pair, so a count of exactly one belongs to this call and not to an
            // earlier box.
            PDLG_resetmessageboxes();
            // The codes are listed unsigned because they lie above the signed range; the cast
            // passes on the same bits. No answer is scripted, and the box still returns PID_OK.
            EXPECT_EQ(APP_errorbox((int32_t)c.code, m.mode), PID_OK);
            ASSERT_EQ(PDLG_messageboxcount(), 1);
            EXPECT_EQ(PDLG_lastmessagetext(), want) << std::hex << c.code << " mode " << m.mode;
            EXPECT_STREQ(PDLG_lastmessagecaption(), "Emberwing");
            EXPECT_EQ(PDLG_lastmessageicon(), m.icon) << std::hex << c.code << " mode " << m.mode;
        }
    PDLG_resetmessageboxes();
    PWIN_shutdown();
}

// ---------------------------------------------------------------- whole runs

namespace
{
using testutil::readfile;
} // namespace

// A copy of the sample content in its own folder, the working folder of a run.
class Run : public ::testing::Test
{
  protected:
    fs::path dir;
    fs::path olddir;
    void SetUp() override
    {
        olddir = fs::current_path();
        dir = fs::temp_directory_path() / ("gw_shell_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Runs write debug.log and one test rewrites game.txt, so each test works on a copy and
        // the sample content stays as it was.
        fs::copy(GW_CONTENT_DIR, dir, fs::copy_options::recursive);
        fs::current_path(dir);
        APP_resetglobals();
        // Each run starts with menustate at 1 and is expected to reach 0 when play begins. It is
        // set after APP_resetglobals wherever a run is prepared.
        menustate = 1;
        PVID_setcatalogue(nullptr);
        ASSERT_TRUE(PWIN_startup()); // the run's own start-up then keeps the settings below
        PSYS_clearscript();
        PSYS_resetsteps();
        PWIN_resetfortests();
        PWIN_clearmessages();
        PDLG_resetmessageboxes();
        PIN_failstep(0);
    }
    void TearDown() override
    {
        // The settings are shared by the whole test process, so they are put back here as well as
        // in SetUp; otherwise a scripted event or a forced failure could reach a test outside this
        // fixture.
        PWIN_shutdown();
        D3DENUM_freedrivers();
        PVID_setcatalogue(nullptr);
        PVID_failstep(PVID_STEP_NONE, 0);
        PSYS_clearscript();
        PSYS_resetsteps();
        PDLG_resetmessageboxes();
        APP_resetglobals();
        menustate = 1;
        // The working folder is left before it is deleted.
        fs::current_path(olddir);
        fs::remove_all(dir);
    }
    void script(const char* line)
    {
        PsysScriptEvent e;
        char err[64];
        // A failed ASSERT here leaves only this helper, not the test that called it; the test goes
        // on without the event but is marked as failed.
        ASSERT_EQ(PSYS_parsescriptline(line, &e, err, sizeof err), 1) << line;
        PSYS_addscriptevent(&e);
    }
    // One run of the program for `frames` steps; returns its exit code.
    int run(int frames)
    {
        // The step limit is set before WinMain is called in this same process, so the tests can
        // read the program's globals after it returns. For the same reason a second run in one
        // test needs its state reset first.
        PSYS_setheadless(frames, "", 0);
        return WinMain(1, 0, "", 1);
    }
};

TEST_F(Run, HeadlessRunEndsAfterItsStepsThroughTheNormalShutdown)
{
    EXPECT_EQ(run(60), 0);
    EXPECT_EQ(PSYS_stepcount(), 60);
    EXPECT_EQ(menustate, 0); // single play left the handshake
    // Not tied to exactly 60, as a step need not show a frame; the bound only shows that nearly
    // all of them did.
    EXPECT_GT(PWIN_framesshown(), 50);
    EXPECT_EQ(PDLG_messageboxcount(), 0) << PDLG_lastmessagetext();
    EXPECT_FALSE(PWIN_iswindow(PWIN_MAINWINDOW));
    EXPECT_EQ(framework, nullptr);
    EXPECT_EQ(appready, 0);
    EXPECT_EQ(PIN_livecount(), 0); // input devices released
    EXPECT_EQ(savestatefile, nullptr);
    EXPECT_EQ(debuglog, nullptr);
    EXPECT_EQ(PWIN_cursorcount(), -1); // hidden for play, every command balanced
    // Read after the run has ended and debuglog is null, so the closing lines are in the file too.
    std::string log = readfile(dir / "debug.log");
    EXPECT_NE(log.find("\n menustate 0"), std::string::npos);
    EXPECT_EQ(log.find("message box"), std::string::npos);
}

TEST_F(Run, NetworkGameWithoutAConnectionPlaysSingle)
{
    // The connection dialog is cancelled, so the handshake must not wait for peers that never come.
    script("0 dialog cancel");
    std::string text = readfile(dir / "game.txt");
    // The find is asserted first, because replacing at npos would throw. Both strings are 11
    // characters long, so the rest of the settings file keeps its place.
    size_t at = text.find("networked 0");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 11, "networked 2");
    // The temporary stream closes at the end of this statement, so the new text is on disk before
    // the run reads it.
    std::ofstream(dir / "game.txt") << text;
    EXPECT_EQ(run(20), 0);
    EXPECT_EQ(PSYS_stepcount(), 20);
    // The file asked for 2, so a 0 here means the cancelled connection was noticed and the game
    // fell back to single play as player 1.
    EXPECT_EQ(networked, 0);
    EXPECT_EQ(playerno, 1);
    EXPECT_EQ(menustate, 0);
    EXPECT_GT(PWIN_framesshown(), 10);
}

TEST_F(Run, StartupFailuresShowTheirBoxAndEndTheProgram)
{
    // The code does double duty: it selects which failure is set up below and which box text is
    // expected.
    struct Case
    {
        const char* what;
        int32_t code;
    } cases[] = {
        {"no display library", (int32_t)0x81000004},
        {"8-bit desktop", (int32_t)0x8200000D},
        {"3D device fails", (int32_t)0x82000004},
    };
    for (const Case& c : cases)
    {
        // Each case is a whole program run, so windows, script, step count, boxes, globals and
        // drivers are set back as SetUp leaves them. Without this the box and frame counts would
        // carry over from the case before.
        PWIN_shutdown();
        ASSERT_TRUE(PWIN_startup());
        PSYS_clearscript();
        PSYS_resetsteps();
        PWIN_resetfortests();
        PDLG_resetmessageboxes();
        APP_resetglobals();
        D3DENUM_freedrivers();
        menustate = 1;
        PVID_Catalogue cat;
        // Starts from the default catalogue and spoils one thing, so the start-up can fail for
        // that reason alone. The third case leaves the catalogue whole and makes the device step
        // fail instead.
        PVID_defaultcatalogue(&cat);
        if (c.code == (int32_t)0x81000004) cat.nolibrary = true;
        if (c.code == (int32_t)0x8200000D) cat.desktopbpp = 8;
        PVID_setcatalogue(&cat);
        if (c.code == (int32_t)0x82000004) PVID_failstep(PVID_STEP_DEVICE, 0);

        // A start-up that fails still returns 0; the error shows only in the box.
        EXPECT_EQ(run(30), 0) << c.what;
        char want[512];
        int icon;
        // The wording is checked against literal text in the ErrorBox test. Here it only matters
        // that the single box shown is this code's, in mode 1.
        APP_errorboxtext(c.code, 1, want, sizeof want, &icon);
        EXPECT_EQ(PDLG_messageboxcount(), 1) << c.what;
        EXPECT_STREQ(PDLG_lastmessagetext(), want) << c.what;
        EXPECT_EQ(PDLG_lastmessageicon(), PMB_ICONERROR) << c.what;
        EXPECT_EQ(PWIN_framesshown(), 0) << c.what;
        EXPECT_EQ(appready, 0) << c.what;
        EXPECT_EQ(framework, nullptr) << c.what;
        EXPECT_EQ(appwindow, 0) << c.what; // set only once the 3D side is up
        // Lifted at once, so the forced device failure cannot reach the next case.
        PVID_failstep(PVID_STEP_NONE, 0);
    }
}

TEST_F(Run, MinimisedWindowRendersNothingUntilRestored)
{
    // The same run twice, the second minimised for ten of its steps: exactly those ten frames
    // are missing, and the restored window renders again to the end.
    ASSERT_EQ(run(40), 0);
    // The first run measures how many frames 40 steps normally show, so the test need not know how
    // many are lost to start-up.
    int plain = PWIN_framesshown();
    // The second run must start from the same state and count its frames from zero, or the
    // difference of ten would mean nothing.
    PWIN_shutdown();
    ASSERT_TRUE(PWIN_startup());
    PSYS_clearscript();
    PSYS_resetsteps();
    PWIN_resetfortests();
    APP_resetglobals();
    D3DENUM_freedrivers();
    menustate = 1;
    // Minimised from step 10 and restored at step 20, so steps 10 to 19 show nothing.
    script("10 window minimise");
    script("20 window restore");
    ASSERT_EQ(run(40), 0);
    EXPECT_EQ(PWIN_framesshown(), plain - 10);
    EXPECT_EQ(PDLG_messageboxcount(), 0) << PDLG_lastmessagetext();
}

TEST_F(Run, CommandsWhileMinimisedDoNothingButBalanceTheCursor)
{
    // The window is minimised from step 5 to step 9, so F2 at step 6 and Alt+Enter at step 7 both
    // arrive while it is down.
    script("5 window minimise");
    script("6 key f2 down");
    script("6 key f2 up");
    script("7 key lalt down");
    script("7 key enter down");
    script("7 key enter up");
    script("7 key lalt up");
    script("9 window restore");
    script("0 dialog cancel"); // would answer the driver dialog, were it shown
    ASSERT_EQ(run(20), 0);
    // Still windowed, so Alt+Enter did not switch to full screen.
    EXPECT_EQ(appwindowed, 1);
    EXPECT_EQ(PWIN_cursorcount(), -1);
    PsysScriptEvent e;
    // Step 1000 lies far past every scripted step, so an unused answer is found whatever step it
    // was due at.
    EXPECT_EQ(PSYS_takedialoganswer(1000, &e), 1); // the answer is still there
}

TEST_F(Run, AltEnterTogglesFullScreenAndF1ShowsTheAboutBox)
{
    // The keys go down in step 5 and up in step 6. The program starts windowed, so exactly one
    // toggle must result: a second one, from the held keys or their release, would bring
    // appwindowed back to 1.
    script("5 key lalt down");
    script("5 key enter down");
    script("6 key enter up");
    script("6 key lalt up");
    script("10 key f1 down");
    script("10 key f1 up");
    script("12 dialog ok");
    ASSERT_EQ(run(30), 0);
    EXPECT_EQ(appwindowed, 0);
    // The About box is a dialog of its own and does not count as a message box, so any count here
    // would be an error box.
    EXPECT_EQ(PDLG_messageboxcount(), 0) << PDLG_lastmessagetext();
    PsysScriptEvent e;
    EXPECT_EQ(PSYS_takedialoganswer(1000, &e), 0); // the About box took its answer
    EXPECT_EQ(PWIN_cursorcount(), -1);
}

TEST_F(Run, ChangeDeviceRebuildsOnlyForANewChoice)
{
    struct Case
    {
        const char* answers[2];
        int windowed; // appwindowed after the run
    } cases[] = {
        {{"6 dialog select 1002 1", "6 dialog ok"}, 0}, // the first full-screen mode
        {{"6 dialog select 1002 0", "6 dialog ok"}, 1}, // "Windowed mode" again: no change
        {{"6 dialog cancel", nullptr}, 1},
    };
    for (const Case& c : cases)
    {
        PWIN_shutdown();
        ASSERT_TRUE(PWIN_startup());
        PSYS_clearscript();
        PSYS_resetsteps();
        PWIN_resetfortests();
        PDLG_resetmessageboxes();
        APP_resetglobals();
        D3DENUM_freedrivers();
        menustate = 1;
        // F2 is pressed in step 5 and the answers are due in step 6, after the key that opens the
        // dialog.
        script("5 key f2 down");
        script("5 key f2 up");
        for (const char* a : c.answers)
        {
            // The cancel case needs a single answer, so its second slot is null and is skipped.
            if (a) script(a);
        }
        ASSERT_EQ(run(20), 0) << c.answers[0];
        EXPECT_EQ(appwindowed, c.windowed) << c.answers[0];
        EXPECT_EQ(PDLG_messageboxcount(), 0) << PDLG_lastmessagetext();
        EXPECT_EQ(PWIN_cursorcount(), -1) << c.answers[0];
        PsysScriptEvent e;
        EXPECT_EQ(PSYS_takedialoganswer(1000, &e), 0) << c.answers[0]; // the dialog took every answer
        // More than half of the 20 steps showed a frame, so rendering went on after the dialog,
        // with or without a rebuild.
        EXPECT_GT(PWIN_framesshown(), 10) << c.answers[0];
    }
}

// ---------------------------------------------------------------- window procedure rules

class Procedure : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        APP_resetglobals();
        PSYS_clearscript();
        PDLG_resetmessageboxes();
        noofrooms = 0;
    }
    void TearDown() override
    {
        APP_resetglobals();
        PSYS_clearscript();
        PDLG_resetmessageboxes();
        noofrooms = 0;
        // The tests here write only the first three rooms. The cursor count is shared too and can
        // end a test below zero, so the loops that follow bring it back to 0 from either side.
        for (int i = 0; i < 3; i++) Room[i].visible = Room[i].lastvisible = 0;
        while (PWIN_cursorcount() < 0) PWIN_showcursor(true);
        while (PWIN_cursorcount() > 0) PWIN_showcursor(false);
    }
    // Calls the procedure directly, with no message queue in between, so its effects can be
    // checked as soon as it returns.
    intptr_t send(unsigned m, uintptr_t wp = 0, intptr_t lp = 0) { return APP_wndproc(1, m, wp, lp); }
};

TEST_F(Procedure, MenuLoopPausesKeepsVisibilityAndBlocksF2AndAltEnter)
{
    appactive = appready = 1;
    noofrooms = 3;
    for (int i = 0; i < 3; i++)
    {
        // Each room gets a different value (1, 2, 3), so copying the wrong room or a constant
        // would be noticed.
        Room[i].visible = i + 1;
        Room[i].lastvisible = 0;
    }
    // The cursor is hidden as during play, which makes the count -1. Entering the menu shows it
    // (0) and leaving hides it again (-1).
    PWIN_showcursor(false);
    send(PWM_ENTERMENULOOP);
    for (int i = 0; i < 3; i++) EXPECT_EQ(Room[i].lastvisible, i + 1);
    EXPECT_EQ(apppausecount, 1);
    EXPECT_EQ(appready, 0);
    EXPECT_EQ(PWIN_cursorcount(), 0);
    // This answer is bait: a driver dialog opened by the change device command would use it up,
    // and the take further down would find nothing.
    PsysScriptEvent e = {0, PSCR_DIALOG, PSCR_ANS_CANCEL, 2, 0};
    PSYS_addscriptevent(&e);
    for (int command : {PCMD_CHANGEDEVICE, PCMD_TOGGLEFULLSCREEN})
    {
        EXPECT_EQ(send(PWM_COMMAND, (uintptr_t)command), 0);
        EXPECT_EQ(appwindowed, 1);
        EXPECT_EQ(PWIN_cursorcount(), 0);
    }
    EXPECT_EQ(PSYS_takedialoganswer(0, &e), 1); // no driver dialog was shown
    send(PWM_EXITMENULOOP);
    EXPECT_EQ(apppausecount, 0);
    EXPECT_EQ(appready, 1);
    EXPECT_EQ(PWIN_cursorcount(), -1);
}

// Two pauses need two resumes: the count goes 1, 2, 1, 0 and appready returns only with the 0. The
// fifth step resumes once more and the count stays at 0; if it fell to -1, the next pause would
// bring it only to 0.
TEST_F(Procedure, PauseCountNestsAndReadyReturnsOnlyAtZero)
{
    struct Step
    {
        int pause, count, ready;
    } steps[] = {{1, 1, 0}, {1, 2, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}};
    appready = 1;
    for (const Step& s : steps)
    {
        APP_pause(s.pause);
        EXPECT_EQ(apppausecount, s.count);
        EXPECT_EQ(appready, s.ready);
    }
}

TEST_F(Procedure, FailedRebuildEndsTheProgramAndNothingMakesItReadyAgain)
{
    // A built environment whose rebuild after a resize fails at the 3D device.
    ASSERT_TRUE(PWIN_startup());
    PVID_setcatalogue(nullptr);
    PWIN_clearmessages();
    ASSERT_TRUE(PWIN_registerclass("Render Window", APP_wndproc));
    int window = PWIN_createwindow("Render Window", "Emberwing", 640, 480);
    ASSERT_NE(window, 0);
    PWIN_showwindow(window);
    // The devices are enumerated before APP_init, which builds the 3D environment for the window
    // from them.
    ASSERT_EQ(D3DENUM_enumeratedevices(APP_restoresurfaces), 0);
    ASSERT_EQ(APP_init(window), 0);
    appready = 1;
    PWIN_showcursor(false);
    // Set only after APP_init has succeeded, so the first build works and the device step fails in
    // the rebuild that the new size starts.
    PVID_failstep(PVID_STEP_DEVICE, 0);
    send(PWM_SIZE, PSIZE_RESTORED, PWIN_makelparam(700, 500));

    // Its own box ends the program: the window goes, and with it the 3D side.
    EXPECT_EQ(PDLG_messageboxcount(), 1);
    EXPECT_STREQ(PDLG_lastmessagetext(), "No 3D Device\n\nThis sample will now exit.");
    EXPECT_FALSE(PWIN_iswindow(window));
    EXPECT_EQ(framework, nullptr);
    // Surfaces and devices are counted as well as the null framework, because the pointer alone
    // would not show a leak.
    EXPECT_EQ(PVID_livesurfaces(), 0);
    EXPECT_EQ(PDEV_livedevices(), 0);
    PwinMessage m{};
    bool quit = false;
    // Empties the whole queue, removing each message, because the quit message need not be the
    // first one in it.
    while (PWIN_peekmessage(&m, true))
        if (m.message == PWM_QUIT) quit = true;
    EXPECT_TRUE(quit);
    // Messages still on their way change nothing: no pause, size or command makes it ready.
    EXPECT_EQ(appready, 0);
    // In the nesting test a pause and resume pair ends with appready at 1. Here it must stay 0, as
    // there is no environment left to draw with.
    APP_pause(1);
    APP_pause(0);
    EXPECT_EQ(appready, 0);
    send(PWM_SIZE, PSIZE_RESTORED, PWIN_makelparam(640, 460));
    // The size message still updates appactive; only appready is held back.
    EXPECT_EQ(appactive, 1);
    EXPECT_EQ(appready, 0);
    send(PWM_COMMAND, PCMD_TOGGLEFULLSCREEN);
    EXPECT_EQ(appready, 0);
    EXPECT_EQ(appwindowed, 1);
    // Still the single box from the failed rebuild: the late messages started no second attempt
    // that could fail with a box of its own.
    EXPECT_EQ(PDLG_messageboxcount(), 1);
    EXPECT_EQ(PWIN_cursorcount(), -1);

    // This test did its own start-up, so it also lifts the forced failure, frees the drivers and
    // shuts the window side down; the fixture's TearDown does none of that.
    PVID_failstep(PVID_STEP_NONE, 0);
    D3DENUM_freedrivers();
    PWIN_clearmessages();
    PWIN_shutdown();
}

TEST_F(Procedure, MoveTakesTheSignedClientPositionOnlyWhenReadyAndWindowed)
{
    // A windowed framework without a back buffer: the move shifts screen and viewport rectangle.
    Framework fw{};
    fw.renderwidth = 640;
    fw.renderheight = 460;
    framework = &fw;
    struct Case
    {
        int active, ready, windowed;
        int x, y;
        bool moves;
    } cases[] = {
        {1, 1, 1, -100, -50, true}, {1, 1, 1, 300, 20, true}, {0, 1, 1, 5, 5, false},
        {1, 0, 1, 5, 5, false},     {1, 1, 0, 5, 5, false},
    };
    for (const Case& c : cases)
    {
        // The starting rectangle is already 640 by 460, placed at (1, 2), so a move changes its
        // position and keeps its size.
        const int start[4] = {1, 2, 641, 462};
        for (int i = 0; i < 4; i++) fw.screenrect[i] = fw.viewportrect[i] = start[i];
        appactive = c.active;
        appready = c.ready;
        appwindowed = c.windowed;
        fw.fullscreen = !c.windowed;
        // Both coordinates are packed into 16-bit halves. Read without sign, -100 would come back
        // as 65436, which is why the first case lies left of and above the screen's origin.
        send(PWM_MOVE, 0, PWIN_makelparam(c.x, c.y));
        const int want[4] = {c.x, c.y, c.x + 640, c.y + 460};
        for (int i = 0; i < 4; i++)
        {
            EXPECT_EQ(fw.screenrect[i], c.moves ? want[i] : start[i]) << c.x << "," << c.y << " " << i;
            EXPECT_EQ(fw.viewportrect[i], fw.screenrect[i]);
        }
    }
    // The framework is a local of this test, so the global pointer must be cleared before it goes
    // out of scope and TearDown resets the globals.
    framework = nullptr;
}

TEST_F(Procedure, SizeKindsSetAndClearActive)
{
    // From the second kind to the fourth the expected flag flips each time, so a message that was
    // ignored would leave the wrong value behind.
    struct Case
    {
        uintptr_t kind;
        int active;
    } cases[] = {{PSIZE_MINIMIZED, 0},
                 {PSIZE_RESTORED, 1},
                 {PSIZE_MAXHIDE, 0},
                 {PSIZE_MAXIMIZED, 1},
                 {PSIZE_MAXSHOW, 1}};
    for (const Case& c : cases)
    {
        send(PWM_SIZE, c.kind, 0);
        EXPECT_EQ(appactive, c.active) << c.kind;
        EXPECT_EQ(appready, 0); // not ready: no rebuild was started
    }
}

TEST_F(Procedure, AboutBoxEndsWithOneOnOkOrCancel)
{
    // The procedure returns 1 for a message it handled. Command 7 is neither OK nor Cancel, so it
    // counts as unhandled, just like the paint message.
    EXPECT_EQ(APP_aboutdlgproc(100, PDM_INITDIALOG, 0, 0), 1);
    EXPECT_EQ(APP_aboutdlgproc(100, PWM_COMMAND, 7, 0), 0);
    EXPECT_EQ(APP_aboutdlgproc(100, PWM_PAINT, 0, 0), 0);
    PdlgTemplate t = *PDLG_resourcetemplate(142);
    for (const char* answer : {"0 dialog ok", "0 dialog cancel"})
    {
        PsysScriptEvent e;
        char err[32];
        ASSERT_EQ(PSYS_parsescriptline(answer, &e, err, sizeof err), 1);
        PSYS_addscriptevent(&e);
        // OK and Cancel both end the box with 1, so the caller cannot tell from the result which
        // one closed it.
        EXPECT_EQ(PDLG_dialogbox(&t, 1, APP_aboutdlgproc, 0), 1) << answer;
    }
}
