// test_menu.cpp: the front-end screen machine: transitions of every screen as
// a table, the key delay, the map of worlds, the staged loading order, the
// side effects of switching screens and the development auto-accept.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/settings.h"
#include "core/creatures.h"
#include "core/globals.h"
#include "platform/window.h"
#include "ui/config.h"
#include "ui/inputdevices.h"
#include "ui/menu.h"
#include "ui/widgets.h"

#include <tuple>

namespace
{

// Drives the menu controller one frame at a time with the game's own actions replaced by
// recorders. The fixture swaps the hook table menucalls for functions that append to this log; a
// test then sets the global screen, selection and key state, runs a frame, and reads back
// nextscreen, the other globals, the widgets and the log. The controller only asks for a screen
// through nextscreen, so a test follows a path by naming the screen of each frame itself. As the
// state is global, it is reset around each test, and keydelay is cleared between key presses
// within one.
std::vector<std::string> calls;
// What recConfig answers, so a test can choose whether loading a configuration succeeds; reset()
// puts it back to true.
bool loadconfigresult = true;

// The loading stages log the step at which they ran, for example "A:6", so comparing the log with
// one list checks both their order and their timing.
void recA()
{
    calls.push_back("A:" + std::to_string(loadingstep));
}
void recB()
{
    calls.push_back("B:" + std::to_string(loadingstep));
}
void recC()
{
    calls.push_back("C:" + std::to_string(loadingstep));
}
void recD()
{
    calls.push_back("D:" + std::to_string(loadingstep));
}
void recO()
{
    calls.push_back("level:" + std::to_string(loadingstep));
}
// Hooks outside the loading sequence log a bare name, which lets count() find them by exact match.
void recFree()
{
    calls.push_back("free");
}
void recStart()
{
    calls.push_back("start");
}
void recLoadTex()
{
    calls.push_back("loadtex");
}
void recDeleteTex()
{
    calls.push_back("deletetex");
}
void recUnfreed()
{
    calls.push_back("unfreed");
}
void recClose()
{
    calls.push_back("close");
}
// The item number becomes part of the entry, as in "config3", so a test can tell which slot was
// asked for.
bool recConfig(int item)
{
    calls.push_back("config" + std::to_string(item));
    return loadconfigresult;
}
int soundwindow;
// The window argument is kept apart from the log so that the loading test can check which window
// the sound system was given.
void recInitSound(int window)
{
    calls.push_back("initsound:" + std::to_string(loadingstep));
    soundwindow = window;
}
void recLoadSounds()
{
    calls.push_back("loadsounds:" + std::to_string(loadingstep));
}

// Compares whole entries: "free" does not match "unfreed", and a stage logged as "A:6" is not
// found by "A".
int count(const char* name)
{
    int n = 0;
    for (const std::string& c : calls) n += c == name;
    return n;
}

// The real hook table is held in saved and put back after each test, so recorders do not leak into
// other tests of the same program.
class MenuTest : public ::testing::Test
{
  protected:
    MenuCalls saved;

    void SetUp() override
    {
        saved = menucalls;
        // The initialiser is positional and must follow the field order of MenuCalls. Most
        // recorders share one signature, so two in the wrong order would still compile and log the
        // wrong name.
        menucalls = {recA,       recB,         recC,       recD,     recO,      recFree,      recStart,
                     recLoadTex, recDeleteTex, recUnfreed, recClose, recConfig, recInitSound, recLoadSounds};
        calls.clear();
        reset();
    }
    void TearDown() override
    {
        menucalls = saved;
        reset();
        // reset() leaves these two alone, because the transition table calls it between rows and
        // sets them itself; they are cleared here instead.
        currentscreen = 0;
        nextscreen = 0;
    }
    // Also run before each row of the transition table, so a row cannot inherit a delay, selection
    // or caller from the one before. State not listed here, such as the roster and the creature
    // slots, has to be restored by the test that changes it.
    static void reset()
    {
        std::memset(keystate, 0, sizeof keystate);
        std::memset(menuselection, 0, sizeof menuselection);
        keydelay = 0;
        optionscaller = quitcaller = loadgamecaller = SCREEN_START;
        playercaller = SCREEN_OPTIONS;
        maprow = mapcolumn = mapfocus = mapbarchoice = 0;
        difficulty = 0;
        resourcepage = 3;
        opticons = 0;
        menuautoaccept = 0;
        gamerunning = 0;
        creaturepreview = 0;
        // -1 means that no creature type is wanted or shown; type numbers start at 1.
        previewwanted = previewshown = -1;
        loadingstep = 0;
        loadconfigresult = true;
    }
    // One frame of screen s with key held.
    static void frame(int s, int key)
    {
        currentscreen = s;
        std::memset(keystate, 0, sizeof keystate);
        if (key) keystate[key] = 0x80;
        MENU_controlscreen();
    }
};

} // namespace

TEST_F(MenuTest, TransitionTable)
{
    struct Case
    {
        int screen, selection, key;
        int caller; // value given to the screen's return variable (0: leave default)
        int next;   // expected nextscreen (-1: unchanged)
        int freed;  // GAME_freelevel calls
        int closed; // program closed
    };
    const int E = MKEY_ENTER, X = MKEY_ESC, T = MKEY_TAB;
    // SCREEN_RETURN moves on to play without a key. Leaving the escape screen for the map or the
    // start screen frees the level, as does leaving the game-over screen. Quitting frees it only
    // when the question was asked from the escape screen, not from the start screen.
    const Case cases[] = {
        {SCREEN_TITLE, 0, E, 0, SCREEN_START, 0, 0},
        {SCREEN_TITLE, 0, X, 0, SCREEN_START, 0, 0},
        {SCREEN_START, 0, X, 0, -1, 0, 0},
        {SCREEN_START, 0, E, 0, SCREEN_SINGLE, 0, 0},
        {SCREEN_START, 1, E, 0, SCREEN_MULTI, 0, 0},
        {SCREEN_START, 3, E, 0, -1, 0, 0},
        {SCREEN_START, 5, E, 0, SCREEN_WORLDWIDE, 0, 0},
        {SCREEN_ESCAPE, 2, X, 0, SCREEN_RETURN, 0, 0},
        {SCREEN_ESCAPE, 0, E, 0, SCREEN_RETURN, 0, 0},
        {SCREEN_ESCAPE, 3, E, 0, SCREEN_SAVEGAME, 0, 0},
        {SCREEN_ESCAPE, 4, E, 0, SCREEN_MAP, 1, 0},
        {SCREEN_ESCAPE, 5, E, 0, SCREEN_START, 1, 0},
        {SCREEN_OPTIONS, 7, E, SCREEN_ESCAPE, SCREEN_ESCAPE, 0, 0},
        {SCREEN_OPTIONS, 7, E, SCREEN_START, SCREEN_START, 0, 0},
        {SCREEN_OPTIONS, 0, X, SCREEN_ESCAPE, SCREEN_ESCAPE, 0, 0},
        {SCREEN_OPTIONS, 1, E, 0, -1, 0, 0},
        {SCREEN_OPTIONS, 6, E, 0, SCREEN_LOADCONFIG, 0, 0},
        {SCREEN_SINGLE, 4, E, 0, SCREEN_START, 0, 0},
        {SCREEN_SINGLE, 1, X, 0, SCREEN_START, 0, 0},
        {SCREEN_QUIT, 0, E, SCREEN_ESCAPE, SCREEN_ESCAPE, 0, 0},
        {SCREEN_QUIT, 0, X, SCREEN_START, SCREEN_START, 0, 0},
        {SCREEN_QUIT, 1, E, SCREEN_START, -1, 0, 1},
        {SCREEN_QUIT, 1, E, SCREEN_ESCAPE, -1, 1, 1},
        {SCREEN_MULTI, 3, E, 0, SCREEN_START, 0, 0},
        {SCREEN_RETURN, 0, 0, 0, SCREEN_PLAY, 0, 0},
        {SCREEN_SAVECONFIG, 8, E, 0, SCREEN_OPTIONS, 0, 0},
        {SCREEN_SAVECONFIG, 2, E, 0, -1, 0, 0},
        {SCREEN_PLAYER, 2, E, SCREEN_SINGLE, SCREEN_SINGLE, 0, 0},
        {SCREEN_PLAYER, 0, X, SCREEN_OPTIONS, SCREEN_OPTIONS, 0, 0},
        {SCREEN_SAVEGAME, 0, E, 0, SCREEN_ESCAPE, 0, 0},
        {SCREEN_LOADGAME, 0, X, SCREEN_ESCAPE, SCREEN_ESCAPE, 0, 0},
        {SCREEN_VIDEO, 6, E, 0, SCREEN_OPTIONS, 0, 0},
        {SCREEN_AUDIO, 5, E, 0, SCREEN_OPTIONS, 0, 0},
        {SCREEN_GAMEOPTIONS, 5, E, 0, SCREEN_RESOURCEOPTIONS, 0, 0},
        {SCREEN_RESOURCEOPTIONS, 0, X, 0, SCREEN_GAMEOPTIONS, 0, 0},
        {SCREEN_WORLDINFO, 0, T, 0, SCREEN_MAP, 0, 0},
        {SCREEN_WORLDWIDE, 0, E, 0, SCREEN_START, 0, 0},
        {SCREEN_GAMEOVER, 0, E, 0, SCREEN_START, 1, 0},
        {SCREEN_GAMEOVER, 0, X, 0, SCREEN_START, 1, 0},
        {SCREEN_GAMEOVER, 0, T, 0, -1, 0, 0},
        {SCREEN_RESOURCE, 0, X, 0, SCREEN_PLAY, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "screen " << c.screen << " item " << c.selection << " key " << c.key);
        // This has to come before the caller and selection are set, since it overwrites both. It
        // also clears the delay left by the previous row, which would otherwise swallow this row's
        // key.
        reset();
        calls.clear();
        if (c.caller)
        {
            if (c.screen == SCREEN_OPTIONS) optionscaller = c.caller;
            if (c.screen == SCREEN_QUIT) quitcaller = c.caller;
            if (c.screen == SCREEN_LOADGAME) loadgamecaller = c.caller;
            if (c.screen == SCREEN_PLAYER) playercaller = c.caller;
        }
        menuselection[c.screen] = c.selection;
        // No row expects a real screen to be -1, so the value shows that the controller asked for
        // no change.
        nextscreen = -1;
        frame(c.screen, c.key);
        EXPECT_EQ(nextscreen, c.next);
        EXPECT_EQ(count("free"), c.freed);
        EXPECT_EQ(count("close"), c.closed);
        // The unfreed hook must run exactly once with each close and not at all otherwise.
        EXPECT_EQ(count("unfreed"), c.closed);
    }
}

TEST_F(MenuTest, SubScreensRememberTheirCaller)
{
    // OPTIONS from START and from ESCAPE each come back where they were opened.
    menuselection[SCREEN_START] = 4;
    // No delay needs clearing for this first press, as SetUp has just done so.
    frame(SCREEN_START, MKEY_ENTER);
    EXPECT_EQ(optionscaller, SCREEN_START);
    menuselection[SCREEN_ESCAPE] = 1;
    keydelay = 0;
    frame(SCREEN_ESCAPE, MKEY_ENTER);
    EXPECT_EQ(optionscaller, SCREEN_ESCAPE);
    // Item 7 is Back. The second opening has overwritten the first caller, so it leads to the
    // escape screen.
    menuselection[SCREEN_OPTIONS] = 7;
    keydelay = 0;
    frame(SCREEN_OPTIONS, MKEY_ENTER);
    EXPECT_EQ(nextscreen, SCREEN_ESCAPE);
    // Quit then No returns to the screen that asked.
    menuselection[SCREEN_ESCAPE] = 6;
    keydelay = 0;
    frame(SCREEN_ESCAPE, MKEY_ENTER);
    EXPECT_EQ(quitcaller, SCREEN_ESCAPE);
    EXPECT_EQ(nextscreen, SCREEN_QUIT);
    // Item 0 is No; item 1 would free the level and close the program.
    menuselection[SCREEN_QUIT] = 0;
    keydelay = 0;
    frame(SCREEN_QUIT, MKEY_ENTER);
    EXPECT_EQ(nextscreen, SCREEN_ESCAPE);
}

TEST_F(MenuTest, KeysWaitForTheDelayAndListsWrap)
{
    // Enter in the frame an arrow moved the selection does nothing.
    nextscreen = -1;
    // Set up by hand because frame() can hold only one key. The arrow is handled first and starts
    // the delay, which blocks Enter in the same frame.
    currentscreen = SCREEN_START;
    keystate[MKEY_DOWN] = 0x80;
    keystate[MKEY_ENTER] = 0x80;
    MENU_controlscreen();
    EXPECT_EQ(menuselection[SCREEN_START], 1);
    EXPECT_EQ(keydelay, 20);
    EXPECT_EQ(nextscreen, -1);
    // While the delay runs nothing acts.
    frame(SCREEN_START, MKEY_ENTER);
    EXPECT_EQ(nextscreen, -1);
    // Up from the first item goes to the last.
    keydelay = 0;
    menuselection[SCREEN_START] = 0;
    frame(SCREEN_START, MKEY_UP);
    EXPECT_EQ(menuselection[SCREEN_START], 6);
    keydelay = 0;
    // Tab steps forward like Down, so from item 6, the last of seven, it wraps to 0.
    frame(SCREEN_START, MKEY_TAB);
    EXPECT_EQ(menuselection[SCREEN_START], 0);
    // A choice sets the pick delay.
    keydelay = 0;
    frame(SCREEN_TITLE, MKEY_ENTER);
    EXPECT_EQ(keydelay, 10);
}

// Several cells share one world, as (0, 0) and (0, 3) do. Positions off the map are held to its
// edge: (9, 5) acts as (7, 3) and (-1, -1) as (0, 0).
TEST_F(MenuTest, SelectWorldCorners)
{
    struct Case
    {
        int row, column;
        const char* world;
    };
    const Case cases[] = {{0, 0, "SATAN"},   {0, 3, "SATAN"},       {1, 1, "ASMODEUS"}, {1, 2, "LUCIFER"},
                          {2, 0, "BORRAN"},  {7, 0, "OLDMOGALATH"}, {7, 2, "GORIKA"},   {7, 3, "MANTAKI"},
                          {9, 5, "MANTAKI"}, {-1, -1, "SATAN"}};
    for (const Case& c : cases)
    {
        maprow = c.row;
        mapcolumn = c.column;
        MENU_selectworld();
        EXPECT_STREQ(worldname, c.world) << c.row << "," << c.column;
    }
}

TEST_F(MenuTest, MapMovesAndStartsTheChallenge)
{
    // Start New Game opens the map on OLD MOGALATH.
    maprow = 2;
    mapcolumn = 3;
    menuselection[SCREEN_SINGLE] = 0;
    frame(SCREEN_SINGLE, MKEY_ENTER);
    EXPECT_EQ(count("start"), 1);
    EXPECT_EQ(nextscreen, SCREEN_MAP);
    EXPECT_EQ(maprow, 7);
    EXPECT_EQ(mapcolumn, 0);

    struct Move
    {
        int row, column, key;
        int row2, column2;
    };
    // In a row split between two worlds, Left and Right land on column 1 or 2, so (1, 3) goes to
    // (1, 1). Sideways moves stop at the edges, while Up and Down wrap between rows 0 and 7 and
    // keep the column.
    const Move moves[] = {
        {1, 3, MKEY_LEFT, 1, 1},  {1, 1, MKEY_LEFT, 1, 1},  {1, 0, MKEY_RIGHT, 1, 2},
        {1, 2, MKEY_RIGHT, 1, 2}, {0, 1, MKEY_RIGHT, 0, 1}, {3, 3, MKEY_RIGHT, 3, 3},
        {3, 0, MKEY_LEFT, 3, 0},  {7, 1, MKEY_DOWN, 0, 1},  {0, 2, MKEY_UP, 7, 2},
    };
    for (const Move& m : moves)
    {
        // With the focus on the bar, arrows would change mapbarchoice instead of the map position.
        mapfocus = 0;
        maprow = m.row;
        mapcolumn = m.column;
        keydelay = 0;
        frame(SCREEN_MAP, m.key);
        EXPECT_EQ(maprow, m.row2) << m.row << "," << m.column << " key " << m.key;
        EXPECT_EQ(mapcolumn, m.column2) << m.row << "," << m.column << " key " << m.key;
    }

    // Enter moves the focus to the bar; Challenge chooses the world and loads it.
    maprow = 7;
    mapcolumn = 0;
    mapfocus = 0;
    keydelay = 0;
    frame(SCREEN_MAP, MKEY_ENTER);
    EXPECT_EQ(mapfocus, 1);
    keydelay = 0;
    // A leftover step from an earlier load; starting the challenge must set it to 0 or the first
    // stages would be skipped.
    loadingstep = 5;
    frame(SCREEN_MAP, MKEY_ENTER);
    EXPECT_EQ(nextscreen, SCREEN_LOADING);
    EXPECT_EQ(loadingstep, 0);
    EXPECT_STREQ(worldname, "OLDMOGALATH");
    // Information, then Quit.
    keydelay = 0;
    frame(SCREEN_MAP, MKEY_RIGHT);
    keydelay = 0;
    frame(SCREEN_MAP, MKEY_RIGHT);
    EXPECT_EQ(mapbarchoice, 2);
    keydelay = 0;
    frame(SCREEN_MAP, MKEY_ENTER);
    EXPECT_EQ(nextscreen, SCREEN_WORLDINFO);
    keydelay = 0;
    // Three steps left from item 2 go through 1 and 0 and wrap to 3, so the bar has four items.
    // The focus is still on the bar from the Enter above.
    frame(SCREEN_MAP, MKEY_LEFT);
    keydelay = 0;
    frame(SCREEN_MAP, MKEY_LEFT);
    keydelay = 0;
    frame(SCREEN_MAP, MKEY_LEFT);
    EXPECT_EQ(mapbarchoice, 3);
    keydelay = 0;
    frame(SCREEN_MAP, MKEY_ENTER);
    EXPECT_EQ(nextscreen, SCREEN_START);
    EXPECT_EQ(count("free"), 0);
}

TEST_F(MenuTest, LoadingRunsOneStageEverySecondFrame)
{
    loadingstep = 0;
    nextscreen = SCREEN_LOADING;
    std::vector<std::string> seen;
    int playframe = -1;
    // The bound of 30 makes a load that does not finish fail the test instead of hanging it.
    // playframe then stays at -1 and the last check reports it.
    for (int f = 0; f < 30 && playframe < 0; f++)
    {
        frame(SCREEN_LOADING, 0);
        if (nextscreen == SCREEN_PLAY) playframe = f;
    }
    // Stages run two steps apart, except that loading the sounds waits four steps after the sound
    // system starts. Play is requested in frame 22, counting from 0.
    const std::vector<std::string> expected = {"A:6",      "B:8",          "C:10",         "D:12",
                                               "level:14", "initsound:16", "loadsounds:20"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(soundwindow, PWIN_MAINWINDOW);
    EXPECT_EQ(playframe, 22);
}

TEST_F(MenuTest, SwitchingScreensSetsDelayRunningFlagAndTextures)
{
    struct Case
    {
        int from, to;
        int gamerunningbefore, gamerunningafter;
        int loads, deletes;
    };
    // Entering play loads the textures and leaving it deletes them. Where the flag is expected to
    // change, it starts at the opposite value; moving from escape to options or from start to the
    // map leaves it alone.
    const Case cases[] = {
        {-1, SCREEN_TITLE, 1, 0, 0, 0},
        {SCREEN_TITLE, SCREEN_START, 1, 0, 0, 0},
        {SCREEN_LOADING, SCREEN_PLAY, 0, 1, 1, 0},
        {SCREEN_PLAY, SCREEN_ESCAPE, 1, 0, 0, 1},
        {SCREEN_PLAY, SCREEN_RESOURCE, 0, 1, 0, 1},
        {SCREEN_PLAY, SCREEN_GAMEOVER, 1, 0, 0, 1},
        {SCREEN_ESCAPE, SCREEN_OPTIONS, 1, 1, 0, 0},
        {SCREEN_START, SCREEN_MAP, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        calls.clear();
        currentscreen = c.from;
        gamerunning = c.gamerunningbefore;
        keydelay = 0;
        MENU_setscreen(c.to);
        EXPECT_EQ(currentscreen, c.to);
        EXPECT_EQ(gamerunning, c.gamerunningafter);
        // Entering play leaves the delay at 0, while the other screens start with 10 so that the
        // key that opened them does not act again.
        EXPECT_EQ(keydelay, c.to == SCREEN_PLAY ? 0 : 10);
        EXPECT_EQ(count("loadtex"), c.loads);
        EXPECT_EQ(count("deletetex"), c.deletes);
    }
}

TEST_F(MenuTest, ResourceScreenPagesAndPreview)
{
    // Tab from the command page goes to the demons and toggles the icons option.
    resourcepage = 3;
    // Pages wrap, so the one after 3 is 0.
    frame(SCREEN_RESOURCE, MKEY_TAB);
    EXPECT_EQ(resourcepage, 0);
    EXPECT_EQ(opticons, 1);
    EXPECT_EQ(keydelay, 10);
    // Leaving by Esc clears the preview and gives up the preview creature.
    previewwanted = previewshown = 2;
    creaturepreview = 1;
    keydelay = 0;
    frame(SCREEN_RESOURCE, MKEY_ESC);
    EXPECT_EQ(nextscreen, SCREEN_PLAY);
    EXPECT_EQ(previewwanted, -1);
    EXPECT_EQ(previewshown, -1);
    EXPECT_EQ(creaturepreview, 0);
    // So does the bound Console key.
    uint8_t bound = ActionKeys[ACT_CONSOLE];
    ActionKeys[ACT_CONSOLE] = 0x29;
    creaturepreview = 1;
    keydelay = 0;
    nextscreen = -1;
    frame(SCREEN_RESOURCE, 0x29);
    // reset() does not touch the bindings, so the saved one is put back here. Using the same code
    // as binding and as key held makes the test independent of the configured key.
    ActionKeys[ACT_CONSOLE] = bound;
    EXPECT_EQ(nextscreen, SCREEN_PLAY);
    EXPECT_EQ(creaturepreview, 0);
}

TEST_F(MenuTest, DifficultyAndConfigItems)
{
    menuselection[SCREEN_SINGLE] = 2;
    // Difficulty starts at 0 and goes round three values, so the third press returns it to 0.
    for (int expected : {1, 2, 0})
    {
        keydelay = 0;
        frame(SCREEN_SINGLE, MKEY_ENTER);
        EXPECT_EQ(difficulty, expected);
    }
    // A configuration that loads moves the selection to Back; one that does not leaves it.
    menuselection[SCREEN_LOADCONFIG] = 3;
    keydelay = 0;
    frame(SCREEN_LOADCONFIG, MKEY_ENTER);
    EXPECT_EQ(count("config3"), 1);
    // Item 9 is Back. The failing load below leaves the selection on the slot just tried, where
    // the player can choose again.
    EXPECT_EQ(menuselection[SCREEN_LOADCONFIG], 9);
    loadconfigresult = false;
    menuselection[SCREEN_LOADCONFIG] = 0;
    keydelay = 0;
    frame(SCREEN_LOADCONFIG, MKEY_ENTER);
    EXPECT_EQ(count("config0"), 1);
    EXPECT_EQ(menuselection[SCREEN_LOADCONFIG], 0);
}

// No key is pressed in this test, so each transition comes from menuautoaccept alone. The map ends
// on GORIKA, not on OLDMOGALATH, where a new game opens it.
TEST_F(MenuTest, AutoAcceptRunsFromStartIntoTheSecondWorld)
{
    menuautoaccept = 1;
    nextscreen = -1;
    frame(SCREEN_START, 0);
    EXPECT_EQ(nextscreen, SCREEN_SINGLE);
    keydelay = 0;
    frame(SCREEN_SINGLE, 0);
    EXPECT_EQ(nextscreen, SCREEN_MAP);
    EXPECT_EQ(count("start"), 1);
    keydelay = 0;
    frame(SCREEN_MAP, 0);
    EXPECT_EQ(nextscreen, SCREEN_LOADING);
    EXPECT_STREQ(worldname, "GORIKA");
    // The escape screen goes to the quit question, and that quits.
    keydelay = 0;
    frame(SCREEN_ESCAPE, 0);
    EXPECT_EQ(nextscreen, SCREEN_QUIT);
    EXPECT_EQ(quitcaller, SCREEN_ESCAPE);
    keydelay = 0;
    // Auto-accept answers yes here, and because the caller is the escape screen the level is freed
    // before the program closes.
    frame(SCREEN_QUIT, 0);
    EXPECT_EQ(count("free"), 1);
    EXPECT_EQ(count("close"), 1);
}

TEST_F(MenuTest, RosterLinesScrollAndNameTheirEntry)
{
    struct Case
    {
        int count, row, scroll, key;
        int row2, scroll2;
        int entry; // entry under the line afterwards
    };
    // Row 0 names no entry; below it the entry is scroll + row - 1, so row 37 with scroll 3 names
    // 39. With 40 entries and 37 lines the scroll goes up to 3. Moving past either visible end
    // scrolls first and wraps only when no scrolling is left.
    const Case cases[] = {
        {40, 5, 0, MKEY_DOWN, 6, 0, 5}, {40, 37, 0, MKEY_DOWN, 37, 1, 37}, {40, 37, 3, MKEY_DOWN, 0, 0, -1},
        {40, 0, 0, MKEY_UP, 37, 3, 39}, {40, 1, 2, MKEY_UP, 1, 1, 1},      {40, 1, 0, MKEY_UP, 0, 0, -1},
        {40, 3, 0, MKEY_UP, 2, 0, 1},   {5, 5, 0, MKEY_DOWN, 0, 0, -1},    {5, 0, 0, MKEY_UP, 5, 0, 4},
        {0, 0, 0, MKEY_DOWN, 0, 0, -1},
    };
    for (const Case& c : cases)
    {
        rostercount = c.count;
        rosterrow = c.row;
        rosterscroll = c.scroll;
        rostersubfocus = 0;
        resourcepage = 3;
        keydelay = 0;
        frame(SCREEN_RESOURCE, c.key);
        EXPECT_EQ(rosterrow, c.row2) << c.count << " " << c.row << " " << c.scroll << " key " << c.key;
        EXPECT_EQ(rosterscroll, c.scroll2) << c.count << " " << c.row << " " << c.scroll << " key " << c.key;
        EXPECT_EQ(MENU_rosterentry(), c.entry) << c.count << " " << c.row << " " << c.scroll;
    }
    // The last line never names an entry past the rows.
    rostercount = 40;
    rosterrow = 37;
    rosterscroll = 4;
    // 4 + 37 - 1 is 40, one past the last entry of 39, so no entry is named.
    EXPECT_EQ(MENU_rosterentry(), -1);
    rostercount = rosterrow = rosterscroll = 0;
}

TEST_F(MenuTest, DemonGridChoosesThePreviewCreature)
{
    struct Side
    {
        int entries, side;
    };
    // The side is the smallest square that holds the entries, but at least 3: 10 entries no longer
    // fit in 9 cells and take 4, and 18 do not fit in 16 and take 5.
    for (Side c : {Side{0, 3}, Side{1, 3}, Side{9, 3}, Side{10, 4}, Side{11, 4}, Side{18, 5}})
        EXPECT_EQ(MENU_gridside(c.entries), c.side) << c.entries;

    // The type count and creature slot 0 are shared with the game and not covered by reset(), so
    // both are saved here and restored at the end.
    int types = noofcreaturestatics;
    Creature slot0 = cc[0];
    noofcreaturestatics = 4; // a 3 x 3 grid, cells 0 to 3 hold types 1 to 4
    resourcepage = 0;
    resourcecell[0] = 0;
    // Marks the slot with values a fresh preview must overwrite, all but the heading in
    // direction[2], which has to survive a change of type.
    cc[0].position[0] = 500.0;
    cc[0].direction[0] = 30;
    cc[0].direction[2] = 1234;
    cc[0].anim = 9;
    frame(SCREEN_RESOURCE, MKEY_RIGHT);
    EXPECT_EQ(resourcecell[0], 1);
    EXPECT_EQ(previewwanted, 2);
    EXPECT_EQ(previewshown, 2);
    EXPECT_EQ(creaturepreview, 1);
    // A fresh preview creature of that type stands level in its first animation at (6, 0, 18),
    // still facing the way it was turned.
    EXPECT_EQ(cc[0].type, 2);
    EXPECT_EQ(cc[0].position[0], 6.0);
    EXPECT_EQ(cc[0].position[1], 0.0);
    EXPECT_EQ(cc[0].position[2], 18.0);
    EXPECT_EQ(cc[0].direction[0], 0);
    EXPECT_EQ(cc[0].direction[2], 1234);
    EXPECT_EQ(cc[0].anim, 1);
    EXPECT_EQ(cc[0].frame, 1);
    EXPECT_EQ(cc[0].nextframe, 2);
    keydelay = 0;
    frame(SCREEN_RESOURCE, MKEY_LEFT);
    keydelay = 0;
    frame(SCREEN_RESOURCE, MKEY_LEFT); // wraps to column 2 of row 0
    EXPECT_EQ(resourcecell[0], 2);
    keydelay = 0;
    frame(SCREEN_RESOURCE, MKEY_DOWN);
    keydelay = 0;
    frame(SCREEN_RESOURCE, MKEY_DOWN); // row 2, column 2: an empty cell
    EXPECT_EQ(resourcecell[0], 8);
    EXPECT_EQ(creaturepreview, 0);
    // An empty cell hides the creature but does not change the wanted type, which stays at 3 from
    // cell 2. The cell itself is 2 * 3 + 2 = 8.
    EXPECT_EQ(previewwanted, 3);
    noofcreaturestatics = types;
    cc[0] = slot0;
    resourcecell[0] = 0;
}

// The controller's part in what the screens show: list alphas, the difficulty word, the command
// list item, the slot names, the map's world names, the grids and the tab animations.
TEST_F(MenuTest, ControllerLightsAndRewritesWidgets)
{
    // The widget numbers used below belong to the screen built last, so each screen has to be
    // built before its frames are run.
    MENU_buildscreen(SCREEN_SINGLE);
    keydelay = 0;
    menuselection[SCREEN_SINGLE] = 2;
    frame(SCREEN_SINGLE, MKEY_ENTER);
    EXPECT_STREQ(textslots[widgets[MENU_DIFFICULTYWORD].textslot], "Twisted");
    frame(SCREEN_SINGLE, 0);
    // List item n is drawn by widget n + 1: the chosen one gets alpha 255 and the others 128. The
    // difficulty word is lit along with item 2.
    EXPECT_EQ(widgets[3].alpha, 255);
    EXPECT_EQ(widgets[1].alpha, 128);
    EXPECT_EQ(widgets[MENU_DIFFICULTYWORD].alpha, 255);
    menuselection[SCREEN_SINGLE] = 0;
    frame(SCREEN_SINGLE, 0);
    EXPECT_EQ(widgets[MENU_DIFFICULTYWORD].alpha, 128);

    opticons = 0;
    MENU_buildscreen(SCREEN_RESOURCEOPTIONS);
    // The width follows the text at 24 units a character: 21 characters make 504 and 20 make 480.
    // The centre must stay at 320 when the text changes.
    for (auto [icons, text, width] :
         {std::tuple{1, "Command list as icons", 504}, std::tuple{0, "Command list as text", 480}})
    {
        keydelay = 0;
        menuselection[SCREEN_RESOURCEOPTIONS] = 0;
        frame(SCREEN_RESOURCEOPTIONS, MKEY_ENTER);
        EXPECT_EQ(opticons, icons);
        EXPECT_STREQ(textslots[widgets[1].textslot], text);
        EXPECT_EQ(widgets[1].width, width);
        EXPECT_EQ(widgets[1].centrex, 320);
    }

    MENU_buildscreen(SCREEN_LOADCONFIG);
    menuselection[SCREEN_LOADCONFIG] = 4;
    frame(SCREEN_LOADCONFIG, 0);
    // Slot names start at widget 11 and item 1 goes with the first, so item 4 lights the name at i
    // = 3.
    for (int i = 0; i < 8; i++) EXPECT_EQ(widgets[11 + i].alpha, i == 3 ? 255 : 128) << i;

    MENU_buildscreen(SCREEN_MAP);
    maprow = 7;
    mapcolumn = 2;
    frame(SCREEN_MAP, 0);
    EXPECT_EQ(widgets[30].alpha, 255);
    EXPECT_EQ(widgets[29].alpha, 128);
    keydelay = 0;
    frame(SCREEN_MAP, MKEY_TAB);
    EXPECT_EQ(mapfocus, 1);
    // The chosen world's name drops to 64 in the frame that moves the focus to the bar and is back
    // at 255 in the next.
    EXPECT_EQ(widgets[30].alpha, 64);
    keydelay = 0;
    frame(SCREEN_MAP, 0);
    EXPECT_EQ(widgets[30].alpha, 255);
    EXPECT_EQ(widgets[1].alpha, 255); // "Challenge"
    EXPECT_EQ(widgets[2].alpha, 128);

    // The loading screen lights a label every second step.
    MENU_buildscreen(SCREEN_LOADING);
    currentscreen = SCREEN_LOADING;
    loadingstep = 0;
    // Calls the loading step directly, so five frames light two labels and leave the third at its
    // dim value of 25.
    for (int f = 0; f < 5; f++) MENU_loadingframe();
    EXPECT_EQ(widgets[1].alpha, 255);
    EXPECT_EQ(widgets[2].alpha, 255);
    EXPECT_EQ(widgets[3].alpha, 25);

    MENU_buildscreen(SCREEN_RESOURCE);
    resourcepage = 0;
    resourcecell[0] = 4;
    // Ten frames are more than the tab needs to open, which shows that it stops on frame 7 instead
    // of running on. Eight widgets make up one tab, so offset 8 is the closed first frame of the
    // next.
    for (int f = 0; f < 10; f++) frame(SCREEN_RESOURCE, 0);
    EXPECT_EQ(widgets[MENU_DEMONGRID + 4].alpha, 255);
    EXPECT_EQ(widgets[MENU_DEMONGRID + 3].alpha, 128);
    // The demons' tab has opened (its last frame shown alone), the others stay closed.
    EXPECT_EQ(tabframe[0], 7);
    EXPECT_EQ(widgets[MENU_TABFRAMES + 7].active, 1);
    EXPECT_EQ(widgets[MENU_TABFRAMES + 6].active, 0);
    EXPECT_EQ(widgets[MENU_TABFRAMES + 8].active, 1);
    resourcepage = 3;
    resourcecell[0] = 0;
}
