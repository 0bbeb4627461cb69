// test_environment.cpp: the rebuild of the 3D environment driven through the window, as a
// scripted headless run: a resize rebuilds once, Alt+Enter and back rebuild twice and put the
// window back, the driver dialog answered Cancel or OK without a change rebuilds nothing, and
// another mode chosen in it rebuilds once. Every rebuild runs the device-object hooks once and
// leaves exactly one environment alive; the shut-down leaves nothing; a frame on a display another
// program holds shows nothing. The same sequence also
// runs as a whole program from a PLATFORM_SCRIPT file.
#include "core/oswin.h"
#include "core/globals.h"
#include "core/timer.h"
#include "game/frame.h"
#include "game/start.h"
#include "platform/device3d.h"
#include "platform/dialog.h"
#include "platform/headless.h"
#include "platform/system.h"
#include "platform/video.h"
#include "platform/window.h"
#include "shell/app.h"
#include "shell/d3denum.h"
#include "shell/deviceobjects.h"
#include "shell/environment.h"
#include "shell/framehook.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// Counts the device-object deletions the rebuilds logged.
int countinlog(const std::string& path, const std::string& what)
{
    LOG_flush();
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    std::string text = ss.str();
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) n++;
    return n;
}

// Opens the log, starts the window system with the default display and a fresh script, creates
// and shows the render window and builds the 3D environment in it, as the program's start does.
void startenvironment(const std::string& log, int* window)
{
    ASSERT_TRUE(LOG_open(log.c_str()));
    ASSERT_TRUE(PWIN_startup());
    PVID_setcatalogue(nullptr);
    PSYS_clearscript();
    PSYS_resetsteps();
    APP_resetglobals();
    PDLG_resetmessageboxes();
    ASSERT_TRUE(PWIN_registerclass("Render Window", APP_wndproc));
    *window = PWIN_createwindow("Render Window", "Emberwing", 640, 480);
    ASSERT_NE(*window, 0);
    PWIN_showwindow(*window);
    PWIN_getwindowrect(*window, appwindowrect);
    ASSERT_EQ(D3DENUM_enumeratedevices(APP_restoresurfaces), 0);
    ASSERT_EQ(APP_init(*window), 0);
    appready = 1;
    appwindow = *window;
}

struct Step
{
    const char* what;
    int at; // script step of the event
    PsysScriptEvent events[3];
    int rebuilds; // rebuilds expected from it
    int windowed; // appwindowed afterwards
};

TEST(Environment, ScriptedRebuilds)
{
    fs::path dir = fs::temp_directory_path() / ("gw_env_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string log = (dir / "debug.log").string();
    int window = 0;
    ASSERT_NO_FATAL_FAILURE(startenvironment(log, &window));
    const int startrect[4] = {appwindowrect[0], appwindowrect[1], appwindowrect[2], appwindowrect[3]};

    const int ALT = 0x38, ENTER = 0x1C, F2 = 0x3C;
    auto key = [](int step, int code, int down) { return PsysScriptEvent{step, PSCR_KEY, code, down, 0}; };
    auto answer = [](int step, int kind, int id, int index) {
        return PsysScriptEvent{step, PSCR_DIALOG, kind, id, index};
    };
    const Step steps[] = {
        {"resize", 10, {{10, PSCR_WINDOW, PSCR_WIN_RESIZE, 800, 600}}, 1, 1},
        {"Alt+Enter to full screen", 20, {key(20, ALT, 1), key(20, ENTER, 1), key(20, ALT, 0)}, 1, 0},
        {"Alt+Enter back", 30, {key(30, ALT, 1), key(30, ENTER, 1), key(30, ALT, 0)}, 1, 1},
        {"F2, Cancel", 40, {key(40, F2, 1), answer(40, PSCR_ANS_CANCEL, 2, 0)}, 0, 1},
        {"F2, OK unchanged", 50, {key(50, F2, 1), answer(50, PSCR_ANS_OK, 1, 0)}, 0, 1},
        // Mode list: "Windowed mode", then the modes; entry 2 is a full-screen mode.
        {"F2, another mode",
         60,
         {key(60, F2, 1), answer(60, PSCR_ANS_SELECT, 1002, 2), answer(60, PSCR_ANS_OK, 1, 0)},
         1,
         0},
    };
    for (const Step& s : steps)
        for (const PsysScriptEvent& e : s.events)
        {
            if (!e.kind) continue;
            ASSERT_TRUE(PSYS_addscriptevent(&e));
        }

    int rebuilds = 0;
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        // Run the loop until the step after the event: messages first, an idle pass shows a frame.
        while (PSYS_stepcount() <= s.at + 2)
        {
            PwinMessage m;
            if (PWIN_peekmessage(&m, true))
            {
                if (!PWIN_translateaccelerator(window, &m)) PWIN_dispatchmessage(&m);
                continue;
            }
            if (appactive && appready) D3DENUM_showframe();
            PSYS_step();
        }
        rebuilds += s.rebuilds;
        EXPECT_EQ(countinlog(log, "deleting textures for resize"), rebuilds);
        EXPECT_EQ(appwindowed, s.windowed);
        EXPECT_EQ(appready, 1);
        ASSERT_NE(framework, nullptr);
        ASSERT_NE(framework->device, nullptr);
        EXPECT_EQ(framework->fullscreen, s.windowed ? 0 : 1);
        EXPECT_EQ(PWIN_isfullscreen(), s.windowed == 0);
        // One environment: display, 3D interface, device and viewport once each.
        EXPECT_EQ(PVID_livedisplays(), 1);
        EXPECT_EQ(PVID_live3d(), 1);
        EXPECT_EQ(PDEV_livedevices(), 1);
        EXPECT_EQ(PDEV_liveviewports(), 1);
        EXPECT_EQ(PVID_livesurfaces(), 3); // front, back buffer, z-buffer
        // The viewport of every rebuild covers the new render size.
        PDEV_ViewportDesc vd{};
        PDEV_getviewportdesc(framework->viewport, &vd);
        EXPECT_EQ(vd.width, framework->renderwidth);
        EXPECT_EQ(vd.height, framework->renderheight);
        EXPECT_EQ(PDLG_messageboxcount(), 0);
        if (s.at == 30)
        {
            // Back in a window at the place it had before full screen (the resized 800 x 600).
            int r[4];
            PWIN_getwindowrect(window, r);
            EXPECT_EQ(r[0], startrect[0]);
            EXPECT_EQ(r[1], startrect[1]);
            EXPECT_EQ(r[2] - r[0], 800);
            EXPECT_EQ(r[3] - r[1], 600);
        }
    }
    DeviceRecord* d = nullptr;
    D3DENUM_getselecteddevice(nullptr, &d);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(framework->renderwidth, d->currentmode->mode.width);

    // The shut-down: destroying the window releases everything.
    PWIN_destroywindow(window);
    EXPECT_EQ(framework, nullptr);
    EXPECT_EQ(countinlog(log, "final cleanup delete textures"), 1);
    EXPECT_EQ(PVID_livedisplays(), 0);
    EXPECT_EQ(PVID_live3d(), 0);
    EXPECT_EQ(PVID_livesurfaces(), 0);
    EXPECT_EQ(PVID_liveclippers(), 0);
    EXPECT_EQ(PDEV_livedevices(), 0);
    EXPECT_EQ(PDEV_liveviewports(), 0);
    PWIN_clearmessages();
    D3DENUM_freedrivers();
    PSYS_clearscript();
    APP_resetglobals();
    LOG_close();
    fs::remove_all(dir);
}
} // namespace

namespace
{
std::vector<std::string> framesteps;
void recordstep(const char* step)
{
    framesteps.push_back(step);
}

// While another program holds the display, a frame shows nothing and runs no game step; once the
// display is free again the frames go on.
TEST(Environment, BusyDisplayShowsNoFrame)
{
    fs::path dir = fs::temp_directory_path() / ("gw_envbusy_" + std::to_string(getpid()));
    fs::create_directories(dir);
    int window = 0;
    ASSERT_NO_FATAL_FAILURE(startenvironment((dir / "debug.log").string(), &window));
    FILE* savedstate = savestatefile;
    savestatefile = nullptr;
    // The display is freed, the trace unset and the window closed on every way out.
    struct Restore
    {
        int window;
        FILE* state;
        ~Restore()
        {
            PVID_setdisplaybusy(false);
            GAME_steptrace = nullptr;
            savestatefile = state;
            PWIN_destroywindow(window);
            PWIN_clearmessages();
            D3DENUM_freedrivers();
            APP_resetglobals();
            LOG_close();
        }
    } restore{window, savedstate};
    GAME_steptrace = recordstep;

    struct Case
    {
        const char* name;
        bool busy;
        int shown; // frames presented by the call
    } cases[] = {
        {"a free display shows the frame", false, 1},
        {"a busy display shows nothing", true, 0},
        {"still busy: still nothing", true, 0},
        {"free again: the frames go on", false, 1},
    };
    for (const Case& c : cases)
    {
        PVID_setdisplaybusy(c.busy);
        framesteps.clear();
        apptime = -1.0f;
        const int before = PVID_presentcount();
        EXPECT_EQ(APP_renderenvironment(), 0) << c.name;
        EXPECT_EQ(PVID_presentcount() - before, c.shown) << c.name;
        EXPECT_EQ(framesteps.empty(), c.busy) << c.name << ": the game frame runs only when shown";
        EXPECT_EQ(apptime == -1.0f, c.busy) << c.name << ": the program clock moves only when shown";
    }
    fs::remove_all(dir);
}
} // namespace

namespace
{
TEST(Environment, EightBitDesktopEndsStartUpWithTheDisplayMessage)
{
    // Start-up in a folder of its own (it writes its log and path files there).
    fs::path dir = fs::temp_directory_path() / ("gw_env8_" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::path old = fs::current_path();
    fs::current_path(dir);
    PVID_Catalogue c;
    PVID_defaultcatalogue(&c);
    c.desktopbpp = 8;
    PVID_setcatalogue(&c);
    PSYS_clearscript();
    PDLG_resetmessageboxes();
    APP_resetglobals();
    EXPECT_EQ(WinMain(1, 0, "", 1), 0);
    EXPECT_EQ(PDLG_messageboxcount(), 1);
    std::string text = PDLG_lastmessagetext();
    EXPECT_EQ(text,
              "This sample requires a 16-bit (or higher) display mode\nto run in a window.\n\nPlease switch "
              "your desktop settings accordingly.\n\nThis sample will now exit.");
    EXPECT_EQ(PDLG_lastmessageicon(), PMB_ICONERROR);
    EXPECT_EQ(framework, nullptr);
    EXPECT_EQ(PVID_livesurfaces(), 0);
    EXPECT_EQ(PVID_livedisplays(), 0);
    PVID_setcatalogue(nullptr);
    D3DENUM_freedrivers();
    APP_resetglobals();
    PWIN_clearmessages();
    fs::current_path(old);
    fs::remove_all(dir);
}
} // namespace

namespace
{
// The whole program, driven by a script file as PLATFORM_SCRIPT gives it: a windowed start, a
// resize, Alt+Enter there and back, F2 answered Cancel and OK unchanged, F2 with a full-screen
// mode chosen, then a resize in full screen. Four rebuilds and the final clean-up each delete
// the device objects once; the run ends through the normal shut-down with nothing alive.
TEST(Environment, ScriptedWholeRunRebuildsOncePerChange)
{
    fs::path dir = fs::temp_directory_path() / ("gw_envrun_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(GW_CONTENT_DIR, dir, fs::copy_options::recursive);
    fs::path old = fs::current_path();
    fs::current_path(dir);
    std::ofstream(dir / "script.txt")
        << "# rebuilds of a windowed start\n"
           "10 window resize 800 600\n"
           "20 key lalt down\n20 key enter down\n21 key enter up\n21 key lalt up\n"
           "30 key lalt down\n30 key enter down\n31 key enter up\n31 key lalt up\n"
           "40 key f2 down\n41 key f2 up\n40 dialog cancel\n"
           "50 key f2 down\n51 key f2 up\n50 dialog ok\n"
           "60 key f2 down\n61 key f2 up\n60 dialog select 1002 2\n60 dialog ok\n"
           "70 window resize 1024 768\n";
    PWIN_shutdown(); // the run's own start-up reads the settings below
    setenv("PLATFORM_SCRIPT", (dir / "script.txt").c_str(), 1);
    setenv("PLATFORM_FRAMES", "90", 1);
    PVID_setcatalogue(nullptr);
    PSYS_resetsteps();
    PWIN_resetfortests();
    PDLG_resetmessageboxes();
    APP_resetglobals();
    D3DENUM_freedrivers();
    menustate = 1;

    EXPECT_EQ(WinMain(1, 0, "", 1), 0);
    unsetenv("PLATFORM_SCRIPT");
    unsetenv("PLATFORM_FRAMES");
    EXPECT_EQ(PSYS_stepcount(), 90);
    EXPECT_EQ(PDLG_messageboxcount(), 0) << PDLG_lastmessagetext();
    PsysScriptEvent e;
    EXPECT_EQ(PSYS_takedialoganswer(1000, &e), 0); // every dialog took its answer
    EXPECT_EQ(appwindowed, 0);                     // the chosen mode is full screen
    // Saved before F2 left the window: the resized window, back at its place after Alt+Enter.
    EXPECT_EQ(appwindowrect[2] - appwindowrect[0], 800);
    EXPECT_EQ(appwindowrect[3] - appwindowrect[1], 600);
    EXPECT_EQ(countinlog((dir / "debug.log").string(), "deleting textures for resize"), 4 + 1);
    EXPECT_EQ(countinlog((dir / "debug.log").string(), "final cleanup delete textures"), 1);
    EXPECT_EQ(PWIN_cursorcount(), -1);
    EXPECT_EQ(framework, nullptr);
    EXPECT_EQ(PVID_livedisplays(), 0);
    EXPECT_EQ(PVID_live3d(), 0);
    EXPECT_EQ(PVID_livesurfaces(), 0);
    EXPECT_EQ(PVID_liveclippers(), 0);
    EXPECT_EQ(PDEV_livedevices(), 0);
    EXPECT_EQ(PDEV_liveviewports(), 0);

    PWIN_shutdown();
    PSYS_clearscript();
    PSYS_resetsteps();
    D3DENUM_freedrivers();
    APP_resetglobals();
    fs::current_path(old);
    fs::remove_all(dir);
}
} // namespace
