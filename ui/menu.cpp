// menu.cpp: the screen switch and the per-frame menu controller: the keys of
// each of the 23 front-end screens, the map of worlds, the loading screen that
// runs one load stage every second frame, the level end and quitting.
#include "ui/menu.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/oswin.h"
#include "core/settings.h"
#include "core/creatures.h"
#include "core/globals.h"
#include "game/frame.h"
#include "game/levelinit.h"
#include "game/start.h"
#include "platform/window.h"
#include "render/gametextures.h"
#include "render/sound.h"
#include "ui/config.h"
#include "ui/inputdevices.h"
#include "ui/menuresources.h"
#include "ui/panel.h"
#include "ui/roster.h"
#include "ui/widgets.h"

// Counts calls of MENU_loadingframe since a load began. The even values 6 to 20 each run a load
// stage, 22 asks for play, and the map screen sets it back to 0 for the next load.
int loadingstep;
// Creature type the resource screen asks for, counted from 1, with -1 for none. MENU_updatepreview
// compares it with previewshown and acts when the two differ.
int previewwanted = -1;
int previewshown = -1;
// The chosen item of each screen, kept while other screens are up, so coming back finds the same
// item lit. MENU_cycle puts a value outside the list back to 0.
int menuselection[MENU_NOOFSCREENS];
// The four caller variables hold the screen from which a shared screen was opened. They must be
// set before the move, because Esc and the leave item of the shared screen go wherever they point.
int optionscaller = SCREEN_START;
int quitcaller = SCREEN_START;
int loadgamecaller = SCREEN_START;
int playercaller = SCREEN_OPTIONS;
// Map cell: row 0 to 7, column 0 to 3. Row 0 holds one world and row 1 two, so there several
// columns stand for the same world.
int maprow, mapcolumn;
// 0 while the arrows move over the worlds, 1 while they move along the bar of four choices.
int mapfocus;
int mapbarchoice;
int difficulty;
// Pages 0 to 2 are the grids, each with its own cell in resourcecell, and 3 is the roster.
int resourcepage = 3;
int resourcecell[3];
// Part of the roster page that has the arrows: 0 the list, 1 the eight controls (rostercontrol), 2
// the twelve groups (rostergroup).
int rostersubfocus;
int rosterrow;
int rosterscroll;
int rosterheader;
int rostercontrol;
int rostergroup;
int rostercount;
int rosterpending;

static void MENU_closeprogram()
{
    PWIN_postmessage(PWIN_MAINWINDOW, PWM_CLOSE, 0, 0);
    PWIN_showcursor(false);
}

static bool MENU_loadconfigitem(int item)
{
    return CONFIG_loadconfig(item);
}

// The level's fifth load stage with the panel's part of it: the fade in from black, the title
// as the centre message, the hint slots emptied and the world's lens flares.
static void MENU_initlevel()
{
    PANEL_startfade(255, -5, 0);
    PANEL_setcentremessage("", 1.0f, 16);
    OSWIN_InitLevel();
    // An untitled level sets no title message here.
    if (leveltitle[0]) PANEL_setcentremessage(leveltitle, 240.0f, 16);
    PANEL_clearhints();
    PANEL_readlensflares();
}

// A new game with the panel's start state.
static void MENU_startgame()
{
    OSWIN_StartGame();
    PANEL_startgame();
}

// The routines of other modules the controller runs, as a table so that the
// order of the loading sequence can be watched.
MenuCalls menucalls = {
    START_InitLevelA,  START_InitLevelB,    START_InitLevelC,     START_InitLevelD,       MENU_initlevel,
    GAME_freelevel,    MENU_startgame,      TEX_loadgametextures, TEX_deletegametextures, oswin_listunfreed,
    MENU_closeprogram, MENU_loadconfigitem, SOUNDInitSound,       SOUNDGAME_loadsounds,
};

// ---------------------------------------------------------------------------
// Keys and sounds

static bool MENU_down(int code)
{
    // The mask keeps the index within 0 to 255, so a code of 0x125 reads entry 0x25.
    return keystate[code & 0xFF] != 0;
}

// A key acts only while no delay is running.
static bool MENU_pressed(int code)
{
    // Because the sound helpers below set keydelay, the first key that acts makes every later
    // MENU_pressed test of the same frame fail. The order of the tests is therefore the priority
    // of the keys.
    return keydelay == 0 && MENU_down(code);
}

// The pick sound answers a choice, the cycle sound a move through a list.
static const char pickopt[] = "data\\panel\\sounds\\pickopt.pcm";
static const char cycleopt[] = "data\\panel\\sounds\\cycleopt.pcm";

// Besides playing the sound this starts the delay that shuts out further keys, so call it after
// the key test has passed, not before.
void MENU_picksound10()
{
    SOUND_play(pickopt);
    keydelay = 10;
}
void MENU_picksound5()
{
    SOUND_play(pickopt);
    keydelay = 5;
}
void MENU_picksound(int delay)
{
    SOUND_play(pickopt);
    keydelay = delay;
}
// The longest of the delays, used by MENU_cycle, so a held arrow steps through a list more slowly
// than over the map (10) or the roster (5).
void MENU_cyclesound20()
{
    SOUND_play(cycleopt);
    keydelay = 20;
}
void MENU_cyclesound10()
{
    SOUND_play(cycleopt);
    keydelay = 10;
}
void MENU_cyclesound5()
{
    SOUND_play(cycleopt);
    keydelay = 5;
}

// Moves the selection by one with wrap and lights its widget. `first` is the widget of item 0, and
// the items must be consecutive widgets. With 7 items, Down on item 6 gives 0 and Up on item 0
// gives 6.
void MENU_cycle(int first, int count, int* selection)
{
    if (count <= 0) return;
    // A stale selection would otherwise light a widget outside the list.
    if (*selection < 0 || *selection >= count) *selection = 0;
    if (keydelay == 0 && (MENU_down(MKEY_DOWN) || MENU_down(MKEY_RIGHT) || MENU_down(MKEY_TAB)))
    {
        MENU_cyclesound20();
        *selection = *selection + 1 > count - 1 ? 0 : *selection + 1;
    }
    // If the test above moved the selection, keydelay is now 20 and this one fails, so opposite
    // arrows held together can't both act.
    if (keydelay == 0 && (MENU_down(MKEY_UP) || MENU_down(MKEY_LEFT)))
    {
        MENU_cyclesound20();
        *selection = *selection - 1 < 0 ? count - 1 : *selection - 1;
    }
    // All items are dimmed first and the chosen one lit after; the other way round the chosen one
    // would be dimmed too.
    MENU_setalphas(first, count, 128);
    MENU_setalphas(first + *selection, 1, 255);
}

// ---------------------------------------------------------------------------
// Screen switch

void MENU_setscreen(int n)
{
    // Leaving play (or the start, before any screen) loads the menu sounds.
    if (currentscreen < 1 && n >= 1) MENU_loadmenusounds();
    // Must be worked out before currentscreen changes; afterwards it would always be false and the
    // hook at the end would not run.
    const bool enteringplay = n == SCREEN_PLAY && currentscreen != SCREEN_PLAY;
    MENU_deletemodetextures();
    currentscreen = n;
    if (n == SCREEN_PLAY) gamerunning = 1;
    if (n >= 1) MENU_buildscreen(n);
    MENU_loadmodetextures();
    if (enteringplay) GAME_emptyhook();
}

// Turns the map cell into the name in worldname, clamping row and column to the table first. Row
// 7, column 2 gives GORIKA. The map screen calls it before moving to the loading or world
// information screen.
void MENU_selectworld()
{
    // Repeated names in the first two rows let mapcolumn keep its value while the row changes:
    // column 3 is LUCIFER on row 1 and MEDEAS on row 2.
    static const char* const worlds[8][4] = {
        {"SATAN", "SATAN", "SATAN", "SATAN"},
        {"ASMODEUS", "ASMODEUS", "LUCIFER", "LUCIFER"},
        {"BORRAN", "ALZORNKRELL", "SYMARISUS", "MEDEAS"},
        {"ALBEDION", "SALSARRAKVORN", "KROST", "TOLL"},
        {"DESTROYER", "LOTHANVAAL", "MANE", "THEOLOGLOTH"},
        {"THULL", "BLACKDRAGON", "NATURIAKI", "LOYEL"},
        {"KORKAZ", "DRAAK", "MONKARI", "CLUSS"},
        {"OLDMOGALATH", "DRAGONSPAWN", "GORIKA", "MANTAKI"},
    };
    int row = maprow < 0 ? 0 : (maprow > 7 ? 7 : maprow);
    int column = mapcolumn < 0 ? 0 : (mapcolumn > 3 ? 3 : mapcolumn);
    std::snprintf(worldname, sizeof worldname, "%s", worlds[row][column]);
}

// Goes through menucalls so that the freeing can be watched like the loading. Each way out of a
// level in this controller (Escape items 4 and 5, quitting from play, game over) calls it before
// asking for the next screen.
void MENU_endlevel()
{
    menucalls.freelevel();
    GAME_emptyhook();
}

// ---------------------------------------------------------------------------
// List screens

static void MENU_goto(int screen)
{
    // Records the request and nothing more: currentscreen stays as it is until MENU_setscreen
    // runs, the rest of the caller still executes, and a later request in the same frame replaces
    // this one.
    nextscreen = screen;
}

// Esc target of each list screen (-1: Esc does nothing).
static int MENU_esctarget(int screen)
{
    switch (screen)
    {
    case SCREEN_ESCAPE:
        // A stop on the way: MENU_controlscreen answers SCREEN_RETURN by asking for SCREEN_PLAY.
        return SCREEN_RETURN;
    case SCREEN_OPTIONS:
        return optionscaller;
    case SCREEN_SINGLE:
        return SCREEN_START;
    case SCREEN_QUIT:
        return quitcaller;
    case SCREEN_MULTI:
        return SCREEN_START;
    case SCREEN_SAVECONFIG:
        return SCREEN_OPTIONS;
    case SCREEN_LOADCONFIG:
        return SCREEN_OPTIONS;
    case SCREEN_PLAYER:
        return playercaller;
    case SCREEN_SAVEGAME:
        return SCREEN_ESCAPE;
    case SCREEN_LOADGAME:
        return loadgamecaller;
    case SCREEN_VIDEO:
        return SCREEN_OPTIONS;
    case SCREEN_AUDIO:
        return SCREEN_OPTIONS;
    case SCREEN_GAMEOPTIONS:
        return SCREEN_OPTIONS;
    case SCREEN_RESOURCEOPTIONS:
        return SCREEN_GAMEOPTIONS;
    default:
        return -1;
    }
}

// quitcaller also tells whether a level is loaded: the quit screen opened from the Escape screen
// still has one, which must be freed before the report or its memory would be listed. From the
// start screen there is none to free.
static void MENU_quit()
{
    if (quitcaller == SCREEN_ESCAPE) MENU_endlevel();
    // The report is taken while the program is still up: the textures of the screen on show go
    // first, or their bitmaps would be listed as leaks. The closing frames draw it untextured.
    MENU_deletemodetextures();
    menucalls.listunfreed();
    menucalls.closeprogram();
}

// What Enter does on item `item` of a list screen.
static void MENU_enter(int screen, int item)
{
    // Items count from 0 as in MENU_cycle. An item without a branch, such as 3 on the start
    // screen, gets just the sound and delay that MENU_listscreen has already given.
    switch (screen)
    {
    case SCREEN_START:
        if (item == 0) MENU_goto(SCREEN_SINGLE);
        if (item == 1) MENU_goto(SCREEN_MULTI);
        // The comma puts both actions under the one `if`; as two statements, the second would run
        // for every item.
        if (item == 2) loadgamecaller = SCREEN_START, MENU_goto(SCREEN_LOADGAME);
        if (item == 4) optionscaller = SCREEN_START, MENU_goto(SCREEN_OPTIONS);
        if (item == 5) MENU_goto(SCREEN_WORLDWIDE);
        if (item == 6) quitcaller = SCREEN_START, MENU_goto(SCREEN_QUIT);
        break;
    case SCREEN_ESCAPE:
        if (item == 0) MENU_goto(SCREEN_RETURN);
        if (item == 1) optionscaller = SCREEN_ESCAPE, MENU_goto(SCREEN_OPTIONS);
        if (item == 2) loadgamecaller = SCREEN_ESCAPE, MENU_goto(SCREEN_LOADGAME);
        if (item == 3) MENU_goto(SCREEN_SAVEGAME);
        // The level goes first, since picking a world on the map starts a new load.
        if (item == 4) MENU_endlevel(), MENU_goto(SCREEN_MAP);
        if (item == 5) MENU_endlevel(), MENU_goto(SCREEN_START);
        if (item == 6) quitcaller = SCREEN_ESCAPE, MENU_goto(SCREEN_QUIT);
        break;
    case SCREEN_OPTIONS:
        if (item == 0) MENU_goto(SCREEN_GAMEOPTIONS);
        if (item == 2) playercaller = SCREEN_OPTIONS, MENU_goto(SCREEN_PLAYER);
        if (item == 3) MENU_goto(SCREEN_AUDIO);
        if (item == 4) MENU_goto(SCREEN_VIDEO);
        if (item == 5) MENU_goto(SCREEN_SAVECONFIG);
        if (item == 6) MENU_goto(SCREEN_LOADCONFIG);
        if (item == 7) MENU_goto(optionscaller);
        break;
    case SCREEN_SINGLE:
        if (item == 0)
        {
            // A new game opens the map with the arrows on the worlds, at the first world of the
            // bottom row, and the bar ready on choice 0, which starts the load.
            mapfocus = 0;
            mapcolumn = 0;
            maprow = 7;
            mapbarchoice = 0;
            menucalls.startgame();
            MENU_goto(SCREEN_MAP);
        }
        if (item == 2)
        {
            static const char* const words[3] = {"Angelic", "Twisted", "Demonic"};
            // Steps 0, 1, 2 and back to 0, so Enter on Demonic gives Angelic. The word widget is
            // rewritten at once because the screen isn't rebuilt.
            difficulty = (difficulty + 1) % 3;
            MENU_settext(MENU_DIFFICULTYWORD, words[difficulty], 16);
            keydelay = 10;
        }
        if (item == 3) playercaller = SCREEN_SINGLE, MENU_goto(SCREEN_PLAYER);
        if (item == 4) MENU_goto(SCREEN_START);
        break;
    case SCREEN_QUIT:
        if (item == 0) MENU_goto(quitcaller);
        if (item == 1) MENU_quit();
        break;
    case SCREEN_MULTI:
        if (item == 3) MENU_goto(SCREEN_START);
        break;
    case SCREEN_SAVECONFIG:
        if (item == 8) MENU_goto(SCREEN_OPTIONS);
        break;
    case SCREEN_LOADCONFIG:
        if (item <= 8)
        {
            // After a successful load the selection jumps to item 9, the way back, so the next
            // Enter returns to the options. A failed load leaves the selection on its slot.
            if (menucalls.loadconfig(item)) menuselection[SCREEN_LOADCONFIG] = 9;
        }
        else
            MENU_goto(SCREEN_OPTIONS);
        break;
    case SCREEN_PLAYER:
        if (item == 2) MENU_goto(playercaller);
        break;
    case SCREEN_SAVEGAME:
        MENU_goto(SCREEN_ESCAPE);
        break;
    case SCREEN_LOADGAME:
        MENU_goto(loadgamecaller);
        break;
    case SCREEN_VIDEO:
        if (item == 6) MENU_goto(SCREEN_OPTIONS);
        break;
    case SCREEN_AUDIO:
        if (item == 5) MENU_goto(SCREEN_OPTIONS);
        break;
    case SCREEN_GAMEOPTIONS:
        if (item == 5) MENU_goto(SCREEN_RESOURCEOPTIONS);
        if (item == 6) MENU_goto(SCREEN_OPTIONS);
        break;
    case SCREEN_RESOURCEOPTIONS:
        if (item == 0)
        {
            // The same flag sets how many roster lines fit, see MENU_rosterlines.
            opticons = opticons ? 0 : 1;
            MENU_settext(1, opticons ? "Command list as icons" : "Command list as text", 24);
        }
        if (item == 1) MENU_goto(SCREEN_GAMEOPTIONS);
        break;
    default:
        break;
    }
}

// Number of items MENU_cycle walks through, which must match the widgets of the screen and the
// items in MENU_enter. 0 means the screen is no list, and MENU_controlscreen then does nothing in
// its default case.
static int MENU_listcount(int screen)
{
    switch (screen)
    {
    case SCREEN_START:
        return 7;
    case SCREEN_ESCAPE:
        return 7;
    case SCREEN_OPTIONS:
        return 8;
    case SCREEN_SINGLE:
        return 5;
    case SCREEN_QUIT:
        return 2;
    case SCREEN_MULTI:
        return 4;
    case SCREEN_SAVECONFIG:
        return 9;
    case SCREEN_LOADCONFIG:
        return 10;
    case SCREEN_PLAYER:
        return 3;
    case SCREEN_SAVEGAME:
        return 1;
    case SCREEN_LOADGAME:
        return 1;
    case SCREEN_VIDEO:
        return 7;
    case SCREEN_AUDIO:
        return 6;
    case SCREEN_GAMEOPTIONS:
        return 7;
    case SCREEN_RESOURCEOPTIONS:
        return 2;
    default:
        return 0;
    }
}

// The item menuautoaccept chooses on a screen, or -1.
static int MENU_autoitem(int screen)
{
    // Followed from the start screen, item 0 twice begins a new game and reaches the map. On the
    // Escape screen item 6 opens the quit screen, where item 1 closes the program.
    if (!menuautoaccept) return -1;
    if (screen == SCREEN_START || screen == SCREEN_SINGLE) return 0;
    if (screen == SCREEN_ESCAPE) return 6;
    if (screen == SCREEN_QUIT) return 1;
    return -1;
}

static void MENU_listscreen(int screen)
{
    int count = MENU_listcount(screen);
    int* sel = &menuselection[screen];
    // Item 0 is widget 1, except on the quit screen, where it is widget 2 and item 1 is widget 3.
    MENU_cycle(screen == SCREEN_QUIT ? 2 : 1, count, sel);
    // Widgets that light with an item: the difficulty word, and each configuration slot's name.
    if (screen == SCREEN_SINGLE) widgets[MENU_DIFFICULTYWORD].alpha = widgets[3].alpha;
    // Items 0 to 7 (widgets 1 to 8) pass their alpha to the names at 10 to 17; item 8, the way
    // back, has no name. These copies must follow MENU_cycle, which sets the alphas they read.
    if (screen == SCREEN_SAVECONFIG)
        for (int i = 0; i < 8; i++) widgets[10 + i].alpha = widgets[1 + i].alpha;
    // One further along than when saving: the slots are items 1 to 8, widgets 2 to 9, with their
    // names at 11 to 18.
    if (screen == SCREEN_LOADCONFIG)
        for (int i = 0; i < 8; i++) widgets[11 + i].alpha = widgets[2 + i].alpha;
    int autoitem = MENU_autoitem(screen);
    if (autoitem >= 0) *sel = autoitem;
    int esc = MENU_esctarget(screen);
    if (esc >= 0 && MENU_pressed(MKEY_ESC))
    {
        MENU_picksound10();
        MENU_goto(esc);
        return;
    }
    // Automatic choice needs no key but still waits for the delay to run out.
    if (keydelay == 0 && (autoitem >= 0 || MENU_down(MKEY_ENTER)))
    {
        MENU_picksound10();
        MENU_enter(screen, *sel);
    }
}

// ---------------------------------------------------------------------------
// Map screen

static void MENU_mapscreen()
{
    if (menuautoaccept)
    {
        // The development setting goes straight to the challenge on the second sample world.
        mapfocus = 1;
        // Choice 0 starts the load, here for GORIKA, once keydelay is 0.
        mapbarchoice = 0;
        maprow = 7;
        mapcolumn = 2;
    }
    if (mapfocus == 0)
    {
        if (MENU_pressed(MKEY_DOWN)) MENU_cyclesound10(), maprow = (maprow + 1) % 8;
        // Adding 7 modulo 8 is one step up without a negative value: row 0 goes to 7, row 5 to 4.
        if (MENU_pressed(MKEY_UP)) MENU_cyclesound10(), maprow = (maprow + 7) % 8;
        if (MENU_pressed(MKEY_LEFT))
        {
            // Sound and delay come even when the column can't move, as on row 0 or at the left
            // edge. Columns stop at the edges, while rows wrap.
            MENU_cyclesound10();
            if (maprow == 1)
            {
                // Each world of row 1 covers two columns, so a step is 2: column 3 goes to 1, from
                // LUCIFER to ASMODEUS, and column 1 stays.
                if (mapcolumn > 1) mapcolumn -= 2;
            }
            else if (maprow >= 2 && mapcolumn > 0)
                mapcolumn--;
        }
        if (MENU_pressed(MKEY_RIGHT))
        {
            MENU_cyclesound10();
            if (maprow == 1)
            {
                if (mapcolumn < 2) mapcolumn += 2;
            }
            else if (maprow >= 2 && mapcolumn < 3)
                mapcolumn++;
        }
        MENU_highlightmap(128, 255);
        // Enter on a world doesn't load it but hands the arrows to the bar, where a second Enter
        // acts. The delay of 10 keeps the same press from choosing there at once.
        if (MENU_pressed(MKEY_ESC) || MENU_pressed(MKEY_ENTER) || MENU_pressed(MKEY_TAB))
        {
            MENU_picksound10();
            MENU_setalphas(MENU_MAPFIRSTWORLD, MENU_MAPWORLDS, 64);
            mapfocus = 1;
        }
        return;
    }
    // Esc on the bar goes back to the worlds; leaving for the start screen is bar choice 3.
    if (MENU_pressed(MKEY_ESC) || MENU_pressed(MKEY_TAB) || MENU_pressed(MKEY_UP))
    {
        MENU_picksound10();
        MENU_setalphas(MENU_MAPBAR, 4, 64);
        mapfocus = 0;
        return;
    }
    MENU_highlightmap(64, 255);
    if (MENU_pressed(MKEY_RIGHT)) MENU_cyclesound10(), mapbarchoice = (mapbarchoice + 1) % 4;
    if (MENU_pressed(MKEY_LEFT)) MENU_cyclesound10(), mapbarchoice = (mapbarchoice + 3) % 4;
    MENU_setalphas(MENU_MAPBAR, 4, 128);
    // The mask keeps the lit widget within the four of the bar.
    MENU_setalphas(MENU_MAPBAR + (mapbarchoice & 3), 1, 255);
    if (keydelay == 0 && (menuautoaccept || MENU_down(MKEY_ENTER)))
    {
        MENU_picksound10();
        switch (mapbarchoice)
        {
        case 0:
            // Without this reset a second load would begin past 22, where no stage runs and play
            // is never asked for.
            loadingstep = 0;
            MENU_selectworld();
            MENU_goto(SCREEN_LOADING);
            break;
        case 2:
            MENU_selectworld();
            MENU_goto(SCREEN_WORLDINFO);
            break;
        case 3:
            MENU_goto(SCREEN_START);
            break;
        default:
            break;
        }
    }
}

// ---------------------------------------------------------------------------
// Loading screen

void MENU_loadingframe()
{
    // Each even step up to 20 lights the label of the stage that runs one step later (widgets 1
    // to 10 of the loading screen).
    if (currentscreen == SCREEN_LOADING && loadingstep >= 2 && loadingstep <= 20 && loadingstep % 2 == 0)
        widgets[loadingstep / 2].alpha = 255;
    // Steps 0 to 5 and the odd steps run nothing, which leaves frames between the stages. The
    // order matters: the level stages come first, and sound is initialised at 16 before sounds are
    // loaded at 18 and 20.
    switch (loadingstep)
    {
    case 6:
        menucalls.initlevela();
        break;
    case 8:
        menucalls.initlevelb();
        break;
    case 10:
        menucalls.initlevelc();
        break;
    case 12:
        menucalls.initleveld();
        break;
    case 14:
        // This entry is MENU_initlevel, which wraps OSWIN_InitLevel with the panel's part.
        menucalls.oswininitlevel();
        break;
    case 16:
        menucalls.initsound(PWIN_MAINWINDOW);
        break;
    case 18:
        OSWIN_LoadSound();
        break;
    case 20:
        menucalls.loadgamesounds();
        break;
    case 22:
        MENU_goto(SCREEN_PLAY);
        break;
    default:
        break;
    }
    loadingstep++;
}

// ---------------------------------------------------------------------------
// Resource screen

int MENU_gridside(int n)
{
    // Smallest square that holds n cells, at least 3 wide. Using n - 1 keeps exact squares from
    // growing: 9 gives 2 + 1 = 3, while 10 gives 3 + 1 = 4. For n of 1 or less the root is
    // skipped.
    int s = (n - 1) > 0 ? (int)std::sqrt((double)(n - 1)) + 1 : 1;
    return s > 3 ? s : 3;
}

// Moves a grid's selected cell by the arrows; true when one moved it.
static bool MENU_gridmove(int* cell, int side)
{
    // A cell is row * side + column: cell 7 with side 4 is row 1, column 3. Moving right from
    // there wraps to column 0 of the same row, cell 4.
    int row = *cell / side, column = *cell % side;
    // A cell kept from a larger grid can lie below this one; it restarts in the top row.
    if (row >= side) row = 0;
    bool moved = false;
    if (MENU_pressed(MKEY_DOWN)) MENU_cyclesound5(), row = (row + 1) % side, moved = true;
    if (MENU_pressed(MKEY_UP)) MENU_cyclesound5(), row = (row + side - 1) % side, moved = true;
    if (MENU_pressed(MKEY_RIGHT)) MENU_cyclesound5(), column = (column + 1) % side, moved = true;
    if (MENU_pressed(MKEY_LEFT)) MENU_cyclesound5(), column = (column + side - 1) % side, moved = true;
    *cell = row * side + column;
    return moved;
}

int MENU_rosterentry()
{
    // Line 0 is the column header, so line k shows entry scroll + k - 1.
    if (rosterrow < 1) return -1;
    int entry = rosterscroll + rosterrow - 1;
    // Lines past the end of a short or empty roster give -1, so callers must test before indexing
    // rosterrows.
    return entry >= 0 && entry < rostercount ? entry : -1;
}

// Roster lines shown at once.
static int MENU_rosterlines()
{
    return opticons ? 18 : 37;
}

static void MENU_rosterpage()
{
    creaturepreview = 0;
    // The cursor moves over filled lines only: 10 entries where 18 lines fit give 10.
    int shown = rostercount < MENU_rosterlines() ? rostercount : MENU_rosterlines();
    if (rostersubfocus == 0)
    {
        // Either move may scroll the list, so both redraw it before the block follows the line.
        if (MENU_pressed(MKEY_DOWN))
        {
            MENU_cyclesound5();
            if (rosterrow < shown)
                rosterrow++;
            else if (rosterscroll + rosterrow < rostercount)
                rosterscroll++;
            else
                rosterrow = 0, rosterscroll = 0;
            rostercalls.drawlist();
            rostercalls.showrowinfo();
        }
        if (MENU_pressed(MKEY_UP))
        {
            MENU_cyclesound5();
            if (rosterrow == 1 && rosterscroll > 0)
                rosterscroll--;
            else if (rosterrow == 0)
            {
                rosterrow = shown;
                rosterscroll = rostercount - shown;
            }
            else
                rosterrow--;
            rostercalls.drawlist();
            rostercalls.showrowinfo();
        }
        if (rosterrow == 0)
        {
            if (MENU_pressed(MKEY_RIGHT)) MENU_cyclesound5(), rosterheader = (rosterheader + 1) % 7;
            if (MENU_pressed(MKEY_LEFT)) MENU_cyclesound5(), rosterheader = (rosterheader + 6) % 7;
        }
        else
        {
            // Sideways keys leave the list from an entry line; on the header they pick one of
            // seven columns instead. Right runs list, controls, groups and back to the list, Left
            // the reverse.
            if (MENU_pressed(MKEY_RIGHT)) MENU_cyclesound5(), rostersubfocus = 1;
            if (MENU_pressed(MKEY_LEFT)) MENU_cyclesound5(), rostersubfocus = 2;
        }
        // Read after the arrows have acted, so the pending mark set below belongs to the line now
        // under the cursor.
        const int entry = MENU_rosterentry();
        if (MENU_pressed(MKEY_ENTER))
        {
            MENU_picksound5();
            if (rosterrow == 0)
            {
                rostercalls.sort();
                rostercalls.drawlist();
            }
            else
            {
                // The entry under the line takes the pending mark, and its line's bar shows it.
                if (entry >= 0) ROSTER_mark(entry, rosterrow - 1, rosterpending);
                // Skips the update of rosterpending for this frame; a later frame sets it to the
                // opposite of the new mark, so another Enter undoes this one.
                return;
            }
        }
        // Enter on a line gives its entry the opposite of the mark it has now.
        if (entry >= 0) rosterpending = rosterrows[entry].selected ? 0 : 1;
    }
    else if (rostersubfocus == 1)
    {
        if (MENU_pressed(MKEY_DOWN)) MENU_cyclesound5(), rostercontrol = (rostercontrol + 1) % 8;
        if (MENU_pressed(MKEY_UP)) MENU_cyclesound5(), rostercontrol = (rostercontrol + 7) % 8;
        if (MENU_pressed(MKEY_RIGHT)) MENU_cyclesound5(), rostersubfocus = 2;
        if (MENU_pressed(MKEY_LEFT)) MENU_cyclesound5(), rostersubfocus = 0;
    }
    else
    {
        if (MENU_pressed(MKEY_DOWN)) MENU_cyclesound5(), rostergroup = (rostergroup + 1) % 12;
        if (MENU_pressed(MKEY_UP)) MENU_cyclesound5(), rostergroup = (rostergroup + 11) % 12;
        if (MENU_pressed(MKEY_RIGHT)) MENU_cyclesound5(), rostersubfocus = 0;
        if (MENU_pressed(MKEY_LEFT)) MENU_cyclesound5(), rostersubfocus = 1;
    }
}

// Sets up creature slot 0 as the preview of the type the screen wants.
static void MENU_updatepreview()
{
    // Runs every frame of the resource screen, so the creature is set up again only when the
    // wanted type changes, not while it is turning.
    if (previewwanted == previewshown) return;
    if (previewshown != -1) LOG_printf(">>>>>>>>. binning mesh %i\n", previewshown);
    if (previewwanted != -1)
    {
        Creature* c = &cc[0];
        c->type = previewwanted;
        c->lastframe = 1;
        c->frame = 1;
        c->nextframe = 2;
        c->blend = 0.0f;
        // It stands level in its first animation at (6, 0, 18); the yaw keeps
        // its value, so the preview turns on from where it was.
        c->position[0] = 6.0;
        c->position[1] = 0.0;
        c->position[2] = 18.0;
        c->direction[0] = 0;
        c->direction[1] = 0;
        c->facespeed = 0.0f;
        c->fallspeed = 0.0f;
        c->impulsespeed = 0.0f;
        c->anim = c->keyframe = c->key = c->nextanim = c->nextkeyframe = c->nextkey = c->prevanim = 1;
        c->ability = 0;
        memset(c->spherepos, 0, sizeof c->spherepos);
        memset(c->oldspherepos, 0, sizeof c->oldspherepos);
        LOG_printf(">>>>>>>>. loading mesh %i\n", previewwanted);
    }
    // Also records -1, so after the screen has been left the same type counts as new and is set up
    // again.
    previewshown = previewwanted;
}

static void MENU_resourcescreen()
{
    int console = ActionKeys[ACT_CONSOLE];
    // An unbound action has key 0, which must not be looked up as if it were a key.
    if (MENU_pressed(MKEY_ESC) || (console != 0 && MENU_pressed(console)))
    {
        MENU_picksound5();
        MENU_goto(SCREEN_PLAY);
        // Clearing the wanted type before MENU_updatepreview makes that call drop previewshown to
        // -1 as well.
        previewwanted = -1;
        // The preview belongs to this screen only.
        creaturepreview = 0;
        MENU_updatepreview();
        return;
    }
    if (MENU_pressed(MKEY_TAB))
    {
        MENU_picksound(10);
        // Tab goes through pages 0 to 3, and each wrap to 0 switches between icons and text, so
        // eight presses show every page both ways.
        resourcepage++;
        if (resourcepage > 3)
        {
            resourcepage = 0;
            opticons = opticons ? 0 : 1;
        }
        rostercalls.refresh();
    }
    if (resourcepage == 0)
    {
        int types = noofcreaturestatics;
        int side = MENU_gridside(types);
        if (MENU_gridmove(&resourcecell[0], side)) rostercalls.showgridinfo();
        MENU_setalphas(MENU_DEMONGRID, MENU_GRIDCELLS, 128);
        MENU_setalphas(MENU_DEMONGRID + resourcecell[0], 1, 255);
        // The grid is square and may have cells without a type: 10 types make 4 by 4, leaving
        // cells 10 to 15 empty, and there the preview is hidden. Cell 0 is type 1.
        if (resourcecell[0] < types)
        {
            previewwanted = resourcecell[0] + 1;
            creaturepreview = 1;
        }
        else
            creaturepreview = 0;
    }
    else if (resourcepage == 1 || resourcepage == 2)
    {
        // 11 cells make a side of 4 and 18 a side of 5. The widgets of each page follow those of
        // the page before in blocks of MENU_GRIDCELLS.
        MENU_gridmove(&resourcecell[resourcepage], MENU_gridside(resourcepage == 1 ? 11 : 18));
        const int first = MENU_DEMONGRID + MENU_GRIDCELLS * resourcepage;
        MENU_setalphas(first, MENU_GRIDCELLS, 128);
        MENU_setalphas(first + resourcecell[resourcepage], 1, 255);
        creaturepreview = 0;
    }
    else
    {
        MENU_rosterpage();
        MENU_highlightroster();
    }
    MENU_steptabs();
    // Comes after the page code so that a newly chosen type is set up in the same frame.
    MENU_updatepreview();
}

// ---------------------------------------------------------------------------

void MENU_controlscreen()
{
    // Handles one frame of the current screen. The handlers ask for a new screen through
    // nextscreen and leave currentscreen alone, so the switch can't happen halfway through a
    // handler.
    switch (currentscreen)
    {
    case SCREEN_RESOURCE:
        MENU_resourcescreen();
        break;
    case SCREEN_RETURN:
        MENU_goto(SCREEN_PLAY);
        break;
    case SCREEN_LOADING:
        MENU_loadingframe();
        break;
    case SCREEN_MAP:
        MENU_mapscreen();
        break;
    case SCREEN_WORLDINFO:
        if (MENU_pressed(MKEY_ESC) || MENU_pressed(MKEY_ENTER) || MENU_pressed(MKEY_TAB))
            MENU_picksound10(), MENU_goto(SCREEN_MAP);
        break;
    case SCREEN_WORLDWIDE:
        if (MENU_pressed(MKEY_ESC) || MENU_pressed(MKEY_ENTER) || MENU_pressed(MKEY_TAB))
            MENU_picksound10(), MENU_goto(SCREEN_START);
        break;
    case SCREEN_GAMEOVER:
        // The finished level is still loaded here and is freed before the start screen is asked
        // for.
        if (MENU_pressed(MKEY_ESC) || MENU_pressed(MKEY_ENTER))
            MENU_picksound10(), MENU_endlevel(), MENU_goto(SCREEN_START);
        break;
    case SCREEN_TITLE:
        if (MENU_pressed(MKEY_ESC) || MENU_pressed(MKEY_ENTER)) MENU_picksound10(), MENU_goto(SCREEN_START);
        break;
    default:
        // Screens with items share MENU_listscreen; one with a count of 0, play among them, is
        // left alone.
        if (MENU_listcount(currentscreen) > 0) MENU_listscreen(currentscreen);
        break;
    }
}
