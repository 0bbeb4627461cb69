// widgets.h: the widget table of the current menu screen and its builder. Every screen is a flat
// list of texts and images on the 640 x 480 layout over 20 background tiles; the controller
// addresses the widgets by their index in build order, so the order is part of each screen.
#pragma once

struct TextureRecord;

constexpr int MENU_MAXWIDGETS = 600;
constexpr int MENU_MAXTEXTS = 600;
constexpr int MENU_TEXTLEN = 256;
constexpr int MENU_MAXIMAGES = 600;
constexpr int MENU_IMAGELEN = 64;
constexpr int MENU_TILES = 20; // image slots 0 to 19: the background, 5 columns by 4 rows

// Widget numbers the controller and the frame address.
enum
{
    MENU_MAPFIRSTWORLD = 5,       // screen 18: the 27 world names 5 to 31
    MENU_MAPWORLDS = 27,          //
    MENU_MAPBAR = 1,              // screen 18: the command bar 1 to 4
    MENU_DIFFICULTYWORD = 6,      // screen 5
    MENU_GROUPS = 0,              // screen 1: groups column 0 to 12
    MENU_CONTROLS = 13,           // screen 1: controls column 13 to 23
    MENU_BARS = 24,               // screen 1: 37 highlight bars 24 to 60
    MENU_HEADERS = 61,            // screen 1: 7 column headers 61 to 67
    MENU_ROSTERLINES = 68,        // screen 1: 37 roster lines 68 to 104
    MENU_ROSTERMAX = 37,          //
    MENU_TABFRAMES = 105,         // screen 1: 8 frames of each of 4 tabs, 105 to 136
    MENU_DEMONGRID = 148,         // screen 1: three grids of 25, from 148, 173, 198
    MENU_GRIDCELLS = 25,          //
    MENU_RBAR = 240,              // screen 1
    MENU_PREVIEWFRAMEWIDGET = 241 // screen 1: 16 masks 241 to 256 around the creature preview
};

struct Widget
{
    int active;           // 1 drawn, 0 skipped
    int centrex, centrey; // on the layout
    int width, height;
    int textslot;   // index into textslots (text widgets)
    int imageslot;  // index into imagenames; -1 a text widget
    int alpha;      // 0 to 255
    int flyx, flyy; // offset while flying in, halved each frame
    float scale;
};

extern Widget widgets[MENU_MAXWIDGETS];
extern int noofwidgets;
extern char textslots[MENU_MAXTEXTS][MENU_TEXTLEN];
extern int nooftexts;
extern char imagenames[MENU_MAXIMAGES][MENU_IMAGELEN];
extern int noofimages;
extern TextureRecord* imagetextures[MENU_MAXIMAGES]; // one of its own for each named slot

// The resource screen's grids: 0 demons, 1 spells, 2 items. A demon cell holds a creature type
// (-1 empty); a spell or item cell a state 1 or 2.
extern int gridside[3];
extern int gridcell[3][MENU_GRIDCELLS];
extern int tabframe[4]; // shown frame (0 to 7) of each tab animation

// Fills the widget table for screen n (1 to 23); also sets the key delay and the game-running flag.
void MENU_buildscreen(int n);
// A text widget with its top-left corner at (x, y) in glyphs of `size`; flies in when animate is
// 1. Returns its widget number, -1 when a table is full.
int MENU_addtext(int animate, int x, int y, int size, const char* text, int alpha);
// An image widget of w x h at (x, y).
int MENU_addimage(int animate, int x, int y, int w, int h, const char* path, int alpha);
// Replaces a text widget's text (and its width, keeping the centre).
void MENU_settext(int widget, const char* text, int size);
// Alpha of widgets first to first + count - 1.
void MENU_setalphas(int first, int count, int alpha);
// Screen 18: the world names take `others`, the selected one `selected`.
void MENU_highlightmap(int others, int selected);
// Screen 1, command page: the roster, the controls and the groups by the sub-focus.
void MENU_highlightroster();
// Screen 1: each tab animation one frame toward its target (the page's tab open, the others
// closed), only the shown frame active.
void MENU_steptabs();
