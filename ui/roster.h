// roster.h: the resource screen's command roster: one row per live creature, sorted by the header
// column the controller selects, written into the screen's list lines, and the information block
// with the statistics of the highlighted creature or of the creature type under the demon grid's
// cursor. The controller's state (header column, scroll, highlighted line, row count) lives in
// ui/menu.h.
#pragma once
#include <cstdint>

#include "core/creatures.h"

constexpr int ROSTER_MAXROWS = CREATURE_MAXLIVE; // one row per live creature slot, 1 to 498
constexpr int ROSTER_NAMELEN = 32;
constexpr int ROSTER_NAMESHOWN = 13; // the display name is cut to this many characters
constexpr int ROSTER_CLASSLEN = 7;
constexpr int ROSTER_ORDERSLEN = 8;
constexpr int ROSTER_ABILITYLEN = 16; // seven two-letter marks and the terminator
constexpr int ROSTER_LINES = 37;      // list lines shown with the text command list
constexpr int ROSTER_ICONLINES = 18;  // with the icons option
constexpr int ROSTER_COLUMNS = 7;     // name, serial, rating, class, orders, abilities, extra

// Widget numbers of the information block on the resource screen.
enum
{
    ROSTER_INFOTITLE = 223,  // the name (and serial)
    ROSTER_INFOVALUES = 224, // nine value lines: level to hit points, 224 to 232
    ROSTER_INFOCHANCE = 233,
    ROSTER_INFOCOST = 234,
    ROSTER_INFOCLASS = 235,
    ROSTER_INFODESCRIPTION = 236, // four description lines, 236 to 239
    ROSTER_INFOLAST = 239
};

// Glyph codes of the command list with the icons option: the seven ability marks, then the class
// marks of classes 1 to 6 at class + 130.
enum
{
    ROSTER_FIRSTABILITYGLYPH = 124,
    ROSTER_CLASSGLYPHBASE = 130
};

struct RosterRow
{
    char name[ROSTER_NAMELEN]; // the type's display name, cut to 13 characters
    int32_t serial;            // the creature's serial within its type
    float rating;              // drawn anew at each build
    char classtext[ROSTER_CLASSLEN];
    char orders[ROSTER_ORDERSLEN];     // padded to 7 characters
    char abilities[ROSTER_ABILITYLEN]; // a mark per ability flag above 0
    int32_t extra;                     // drawn anew at each build
    int32_t selected;                  // the row's mark: the creature's waypoint selection
    int32_t slot;                      // the creature's slot in `cc`
};

extern RosterRow rosterrows[ROSTER_MAXROWS];
// Random source of the build's rating, orders and extra; rand() unless a test sets another.
extern int (*rosterrandom)();

// The steps the menu controller and the screen builder run, as a table so that their order can be
// watched.
struct RosterCalls
{
    void (*refresh)();
    void (*sort)();
    void (*drawlist)();
    void (*showgridinfo)();
    void (*showrowinfo)();
};
extern RosterCalls rostercalls;

// The page change: only the current page's widgets active, then build, sort, redraw, highlight
// and the row information.
void ROSTER_refresh();
// One row per live creature (slots 1 to noofcreatures - 1 with a type of 1 or more); the count
// and the scroll become 0 first.
void ROSTER_build();
// Sorts by the header column: ascending, or descending when the rows already were ascending.
void ROSTER_sort();
// 1 when row i comes after row j in the header column, -1 before, 0 equal.
int ROSTER_compare(int i, int j);
void ROSTER_swap(int i, int j);
// The rows from the scroll position into the list lines; each line's bar shows its row's mark.
void ROSTER_drawlist();
// The information block for the demon grid's cell under the cursor (hidden on an empty cell).
void ROSTER_showgridinfo();
// The information block for the highlighted line's creature (hidden without one).
void ROSTER_showrowinfo();
// The block's value lines for a type; life -1 shows the type's hit points.
void ROSTER_showinfo(int type, int life);

// The text of a row's list line into `out` of `size` characters (a text slot holds any line).
void ROSTER_linetext(const RosterRow& row, char* out, int size);
// True while a row's creature is the one the row was made for (its slot still holds a live
// creature of the row's serial).
bool ROSTER_rowlive(int row);
// Enter on a roster line: its row and creature take the pending mark, and its bar shows it.
void ROSTER_mark(int row, int line, int mark);
