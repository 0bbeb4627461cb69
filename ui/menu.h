// menu.h: the front end's screen switch and menu controller. Screens 1 to 23
// are shown instead of the world while one is up (0 is play); the controller
// reads the keys of the current screen, moves its selection, starts a game,
// loads a level in stages behind the loading screen, ends a level and quits.
#pragma once

// Screen numbers.
enum
{
    SCREEN_PLAY = 0,
    SCREEN_RESOURCE = 1,
    SCREEN_START = 2,
    SCREEN_ESCAPE = 3,
    SCREEN_OPTIONS = 4,
    SCREEN_SINGLE = 5,
    SCREEN_QUIT = 6,
    SCREEN_MULTI = 7,
    SCREEN_RETURN = 8,
    SCREEN_LOADING = 9,
    SCREEN_SAVECONFIG = 10,
    SCREEN_LOADCONFIG = 11,
    SCREEN_PLAYER = 12,
    SCREEN_SAVEGAME = 13,
    SCREEN_LOADGAME = 14,
    SCREEN_VIDEO = 15,
    SCREEN_AUDIO = 16,
    SCREEN_GAMEOPTIONS = 17,
    SCREEN_MAP = 18,
    SCREEN_WORLDINFO = 19,
    SCREEN_WORLDWIDE = 20,
    SCREEN_RESOURCEOPTIONS = 21,
    SCREEN_GAMEOVER = 22,
    SCREEN_TITLE = 23,
    MENU_NOOFSCREENS = 24
};

// Key scan codes the controller reads.
enum
{
    MKEY_ESC = 0x01,
    MKEY_TAB = 0x0F,
    MKEY_ENTER = 0x1C,
    MKEY_UP = 0xC8,
    MKEY_LEFT = 0xCB,
    MKEY_RIGHT = 0xCD,
    MKEY_DOWN = 0xD0
};

extern int loadingstep;                     // frame counter of the loading screen
extern int previewwanted;                   // creature type the resource screen wants shown, -1 none
extern int previewshown;                    // creature type set up in creature slot 0, -1 none
extern int menuselection[MENU_NOOFSCREENS]; // selected item of each list screen, kept for the run
extern int optionscaller;                   // where OPTIONS goes back to
extern int quitcaller;                      // where the quit question goes back to
extern int loadgamecaller;                  // where LOAD GAME goes back to
extern int playercaller;                    // where PLAYER goes back to
extern int maprow, mapcolumn;               // map selection: act 0 to 7, level 0 to 3
extern int mapfocus;                        // 0 the world names, 1 the command bar
extern int mapbarchoice;                    // 0 Challenge, 1 Inventory, 2 Information, 3 Quit
extern int difficulty;                      // 0 Angelic, 1 Twisted, 2 Demonic
extern int resourcepage;                    // 0 demons, 1 spells, 2 items, 3 commands
extern int resourcecell[3];                 // selected cell of the demon, spell and item grids
extern int rostersubfocus;                  // 0 roster list, 1 controls column, 2 groups column
extern int rosterrow;                       // selected roster line, 0 the column header
extern int rosterscroll;                    // first roster entry shown
extern int rosterheader;                    // header column 0 to 6
extern int rostercontrol;                   // controls entry 0 to 7
extern int rostergroup;                     // groups entry 0 to 11
extern int rostercount;                     // roster entries (filled by the roster)
extern int rosterpending;                   // mark Enter gives the entry under the selection

// The routines of other modules the controller runs: the load stages, the
// level end, the game start, the game texture sets, the unfreed-memory report,
// closing the program, loading a configuration slot and the two sound stages.
struct MenuCalls
{
    void (*initlevela)();
    void (*initlevelb)();
    void (*initlevelc)();
    void (*initleveld)();
    void (*oswininitlevel)();
    void (*freelevel)();
    void (*startgame)();
    void (*loadgametextures)();
    void (*deletegametextures)();
    void (*listunfreed)();
    void (*closeprogram)();
    bool (*loadconfig)(int item);
    void (*initsound)(int window);
    void (*loadgamesounds)();
};
extern MenuCalls menucalls;

// The frame hook applies a new screen before drawing.
void MENU_setscreen(int n);
// Once a frame while a menu screen is up.
void MENU_controlscreen();
// worldname from the map row and column.
void MENU_selectworld();
// The side effects of building screen n (key delay, the game-running flag).
void MENU_buildscreen(int n);
// List movement: Down, Right or Tab steps forward, Up or Left back, with wrap.
void MENU_cycle(int first, int count, int* selection);

// Menu sounds; each sets keydelay.
void MENU_picksound10();
void MENU_picksound5();
void MENU_picksound(int delay);
void MENU_cyclesound20();
void MENU_cyclesound10();
void MENU_cyclesound5();

// The game's run of one level: the loading sequence and the level end.
void MENU_loadingframe();
void MENU_endlevel();
// The roster entry under the selected line of the resource screen, -1 none.
int MENU_rosterentry();
// Side of a resource-screen grid of n entries.
int MENU_gridside(int n);
