// widgets.cpp: the builder of the 23 menu screens: each screen's background tiles and its texts
// and images in the order the controller counts them, the resource screen's grids, and the
// highlight routines of the map and the roster.
#include "ui/widgets.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/creatures.h"
#include "core/globals.h"
#include "ui/config.h"
#include "ui/menu.h"
#include "ui/roster.h"

// Builds the current menu screen as one flat widget table, with texts and image paths kept in
// separate slot arrays that have their own counters. MENU_buildscreen empties the tables, names
// the background tiles, sets the running flag and then lets one screen's code append widgets
// through MENU_addtext and MENU_addimage. A widget is known only by its number, so an added,
// dropped or moved call shifts the numbers of those after it. The highlight, tab and text routines
// later change entries in place by fixed numbers, so they are meaningful only while the screen
// they belong to is the one built.
Widget widgets[MENU_MAXWIDGETS];
int noofwidgets;
char textslots[MENU_MAXTEXTS][MENU_TEXTLEN];
int nooftexts;
// Slots 0 to 19 hold the background tiles, which have no widget. Image widgets take slots from 20
// on because the tile step leaves noofimages at MENU_TILES.
char imagenames[MENU_MAXIMAGES][MENU_IMAGELEN];
int noofimages;
TextureRecord* imagetextures[MENU_MAXIMAGES];
int gridside[3];
int gridcell[3][MENU_GRIDCELLS];
int tabframe[4];

namespace
{
// The fly-in start of an animated widget: two offsets, then two numbers drawn and not used, so
// that every later draw of the generator stays where it was.
void flyin(Widget& w, int animate)
{
    // The offsets are cleared first because table entries are reused and could still hold those of
    // an earlier screen. A still widget returns here without drawing from the generator, while an
    // animated one uses four draws, so changing a widget's animate flag shifts every later random
    // value, including the grid states.
    w.flyx = w.flyy = 0;
    if (animate != 1) return;
    // The ranges are -300 to 299 across and -200 to 199 down.
    w.flyx = rand() % 600 - 300;
    w.flyy = rand() % 400 - 200;
    (void)rand();
    (void)rand();
}

// A path into an image slot, cut to the slot's 63 characters.
void setimagename(int k, const char* path)
{
    // strnlen stops at 63, which leaves room for the terminator that memcpy does not write. The
    // slot number is not checked here: MENU_addimage tests it against the table size and the tile
    // loop stays below MENU_TILES.
    const size_t n = strnlen(path, MENU_IMAGELEN - 1);
    std::memcpy(imagenames[k], path, n);
    imagenames[k][n] = 0;
}

// The int result keeps the callers' position arithmetic signed, so a text wider than the layout
// gives a negative x instead of wrapping round.
int textlength(const char* text)
{
    return (int)std::strlen(text);
}

// A text centred on x = 320.
int centred(int y, int size, const char* text, int alpha = 255, int animate = 1)
{
    // Half the text's width is taken from the middle: "OPTIONS" at size 32 is 7 * 32 = 224 wide,
    // so it starts at 320 - 112 = 208.
    return MENU_addtext(animate, 320 - textlength(text) * size / 2, y, size, text, alpha);
}

// One line of a list screen. The tables write 0 for the usual size and -1 for a centred line, so a
// real x must be 0 or more.
struct Item
{
    const char* text;
    int y;
    int size; // 24 unless stated
    int x;    // -1 centred
};

// A list screen: its title (size 32, y 50) and its items.
void listscreen(const char* title, const Item* items, int count)
{
    // A title takes widget 0 and moves the items to 1 and up. With a null title the first item is
    // widget 0 itself, as on the quit screen, where "No" is 2 and "Yes" is 3.
    if (title) centred(50, 32, title);
    for (int i = 0; i < count; i++)
    {
        // Items become widgets in table order, not by height on the screen. That is why "Angelic"
        // stands last in the single player table although it is drawn between two other lines: it
        // has to be widget 6, MENU_DIFFICULTYWORD.
        const Item& it = items[i];
        int size = it.size ? it.size : 24;
        if (it.x >= 0)
            MENU_addtext(1, it.x, it.y, size, it.text, 255);
        else
            centred(it.y, size, it.text);
    }
}

// The pattern is used as the format string itself, so it must hold exactly one %d. The number of
// the first tile differs between sets: `first` 0 gives 0 to 19, and `first` 1 gives 1 to 20.
void tiles(const char* pattern, int first)
{
    for (int k = 0; k < MENU_TILES; k++) std::snprintf(imagenames[k], MENU_IMAGELEN, pattern, k + first);
    // Set outright rather than counted up, so that the first image widget gets slot 20 and cannot
    // overwrite a tile.
    noofimages = MENU_TILES;
}

// The title is widget 0, the seven entries are 1 to 7 and the notice is 8. It is added last
// although it is drawn above the entries, so that it does not shift their numbers.
void startscreen()
{
    static const int alphas[7] = {235, 215, 195, 175, 155, 135, 255};
    static const char* const items[7] = {"Single Player",     "Multi player", "Load Game",
                                         "Tutorial",          "Options",      "Harrowing Worldwide",
                                         "Quit The Harrowing"};
    centred(50, 32, "START SCREEN");
    for (int i = 0; i < 7; i++) centred(114 + 40 * i, 24, items[i], alphas[i]);
    centred(86, 8, "( Game is NOT running )");
}

// "Abandon challenge" has its own x of 92; centring its 17 characters at size 24 would put it at
// 116. The notice comes last here too, which leaves the entries at 1 to 7.
void escapescreen()
{
    static const Item items[] = {{"Return to challenge", 114, 0, -1}, {"Options", 154, 0, -1},
                                 {"Load Game", 194, 0, -1},           {"Save Game", 234, 0, -1},
                                 {"Abandon challenge", 274, 0, 92},   {"End Grimtrail", 314, 0, -1},
                                 {"Quit The Harrowing", 354, 0, -1},  {"( Game is NOT running )", 86, 8, -1}};
    listscreen("ESCAPE SCREEN", items, 8);
}

// Nothing here flies in, so the screen uses no random draws. The ten step labels are widgets 1 to
// 10 and start almost transparent at alpha 25.
void loadingscreen()
{
    static const char* const labels[10] = {
        "removed",         "START_InitLevelA", "START_InitLevelB", "START_InitLevelC",     "START_InitLevelD",
        "OSWIN_InitLevel", "SOUNDInitSound",   "OSWIN_LoadSound",  "SOUNDGAME_loadsounds", "Textures"};
    MENU_addtext(0, 180, 180, 24, "LOADING", 255);
    for (int i = 0; i < 10; i++) MENU_addtext(0, 160, 220 + 20 * i, 16, labels[i], 25);
}

// Screens 10 and 11: the slot labels and, beside each, the name its configuration file gives.
void configscreen(bool load)
{
    static const char* const slots[8] = {"CFG Slot 1 :", "GFG Slot 2 :", "CFG Slot 3 :", "GFG Slot 4 :",
                                         "CFG Slot 5 :", "GFG Slot 6 :", "CFG Slot 7 :", "GFG Slot 8 :"};
    // The extra "Default Config" line makes the two screens number differently. When saving, the
    // slot labels are 1 to 8, "Back" is 9 and the names are 10 to 17; when loading, each of these
    // is one higher.
    centred(50, 32, load ? "LOAD CONFIG" : "SAVE CONFIG");
    if (load) MENU_addtext(1, 116, 114, 16, "Default Config", 255);
    const int y0 = load ? 134 : 114;
    for (int i = 0; i < 8; i++) MENU_addtext(1, 116, y0 + 20 * i, 16, slots[i], 255);
    centred(load ? 304 : 284, 24, "Back");
    // The names come in a second loop after "Back", so the selectable lines keep consecutive
    // numbers. Slots are counted from 1 in CONFIG_slotlabel, hence i + 1.
    for (int i = 0; i < 8; i++)
    {
        char label[MENU_TEXTLEN];
        CONFIG_slotlabel(i + 1, label, sizeof label);
        MENU_addtext(1, 324, y0 + 20 * i, 16, label, 255);
    }
}

void mapscreen()
{
    // The padding spaces are part of the layout: they count toward a name's width and place it
    // within its column. A 19-character name at size 8 is 152 wide and just fits the 160-pixel
    // column step.
    static const char* const worlds[27] = {
        "   SATAN   ",        "     ASMODEUS      ", "      LUCIFER      ", "      BORRAN      ",
        "   ALZORN KRELL   ", "    SYMARISUS     ",  "      MEDEAS      ",  "     ALBEDION     ",
        "  SALSARRAK VORN  ", "      KROST       ",  "       TOLL       ",  "    DESTROYER     ",
        "   LOTHAN VAAL    ", "       MANE       ",  "   THEOLOGLOTH    ",  "      THULL       ",
        "   BLACK DRAGON   ", "    NATURI AKI    ",  "      LOY'EL      ",  "      KORKAZ      ",
        "      DRAAK       ", "     MONKARI      ",  "      CLUSS       ",  "   OLD MOGALATH   ",
        "   DRAGONSPAWN    ", "      GORIKA      ",  "  MANTAKI HIVES   "};
    static const int rowy[8] = {68, 142, 204, 252, 304, 344, 384, 424};
    // This blank text holds widget 0, which puts the command bar at 1 to 4 and the first world at
    // MENU_MAPFIRSTWORLD.
    MENU_addtext(1, 112, 12, 32, " ", 255);
    MENU_addtext(1, 14, 455, 16, "Challenge", 64);
    MENU_addtext(1, 186, 455, 16, "Inventory", 64);
    MENU_addtext(1, 358, 455, 16, "Information", 64);
    MENU_addtext(1, 562, 455, 16, "Quit", 64);
    MENU_addtext(1, 188, rowy[0], 24, worlds[0], 128);
    MENU_addtext(1, 8, rowy[1], 16, worlds[1], 128);
    MENU_addtext(1, 328, rowy[1], 16, worlds[2], 128);
    // Rows 2 to 7 have four worlds each, so the world at (row, k) becomes widget 4 * row + k: row
    // 2 starts at 8 and row 7 ends at 31. MENU_highlightmap relies on this same formula.
    for (int row = 2; row < 8; row++)
        for (int k = 0; k < 4; k++)
            MENU_addtext(1, 8 + 160 * k, rowy[row], 8, worlds[3 + 4 * (row - 2) + k], 128);
}

// One grid of the resource screen: n entries in an s x s square from (40, 112), the rest of its 25
// widgets parked off the layout.
void grid(int which, int n)
{
    const int s = MENU_gridside(n);
    // The square is 320 pixels wide whatever its side: a side of 4 gives cells of 80 pixels, 16
    // widgets in the square and 9 parked. The side must not be 0.
    const int c = 320 / s;
    gridside[which] = s;
    // `made` counts the widgets of this grid over both loops. It must end at 25 for each grid,
    // because the next grid and the information block start at fixed widget numbers.
    int made = 0;
    for (int r = 0; r < s && made < MENU_GRIDCELLS; r++)
        for (int k = 0; k < s && made < MENU_GRIDCELLS; k++, made++)
        {
            const int i = r * s + k;
            char path[MENU_TEXTLEN] = "data\\panel\\images\\inone.bmp";
            // A cell of the square beyond the n entries stays at -1 and keeps the blank picture.
            gridcell[which][i] = -1;
            if (i < n)
            {
                if (which == 0)
                {
                    // Types are counted from 1, so cell 0 shows type 1. The bound in the next
                    // statement keeps the name lookup inside creaturestatics.
                    gridcell[which][i] = i + 1;
                    std::snprintf(path, sizeof path, "data\\panel\\images\\i_%s.bmp",
                                  i + 1 < CREATURE_MAXTYPES ? creaturestatics[i + 1].name : "");
                }
                else
                {
                    // Spell and item states are drawn anew at each build: remainders 0 to 50 give
                    // state 1, and 51 to 99 give state 2. The picture follows the state.
                    const bool first = rand() % 100 < 51;
                    gridcell[which][i] = first ? 1 : 2;
                    if (which == 1)
                        std::snprintf(path, sizeof path, "%s",
                                      first ? "data\\panel\\images\\s_3.bmp"
                                            : "data\\panel\\images\\s_0.bmp");
                    else
                        std::snprintf(path, sizeof path, "%s",
                                      first ? "data\\panel\\images\\o_keyh.bmp"
                                            : "data\\panel\\images\\o_key.bmp");
                }
            }
            MENU_addimage(0, 40 + k * c, 112 + r * c, c, c, path, 255);
        }
    // x = 800 lies outside the 640-pixel layout, so these widgets fill up the numbering without
    // being seen.
    for (; made < MENU_GRIDCELLS; made++)
        MENU_addimage(0, 800, 8, 8, 8, "data\\panel\\images\\inone.bmp", 255);
}

void resourcescreen()
{
    static const char* const groups[13] = {"GROUPS",  "Group",   "Ungroup", "Group 1", "Group 2",
                                           "Group 3", "Group 4", "Group 5", "Group 6", "Group 7",
                                           "Group 8", "Group 9", "Group 0"};
    static const int groupsy[13] = {80, 96, 108, 120, 128, 136, 144, 152, 160, 168, 176, 184, 192};
    static const char* const controls[11] = {"CONTROLS", "Home",   "Attack", "Protect", "Guard",   "Patrol",
                                             "Posess",   "Charge", "Type",   "attack",  "(Hunter)"};
    static const int controlsy[11] = {80, 96, 108, 120, 132, 144, 164, 176, 188, 196, 204};
    static const char* const headers[7] = {"NAME           ", "STATUS",  "DIST", "TYPE",
                                           "COMMAND",         "ABILITY", "Gr"};
    static const int headersx[7] = {32, 128, 184, 224, 264, 328, 392};
    static const char* const tabnames[4] = {"Demons", "Spells", "Items", "Command"};
    static const int tabnamesx[4] = {74, 138, 206, 262};
    struct Detail
    {
        const char* text;
        int x, y;
    };
    static const Detail details[17] = {{"Pithound", 440, 248},
                                       {"Level 12", 440, 260},
                                       {"Att 000", 448, 276},
                                       {"Def 000", 528, 276},
                                       {"Spe 000", 448, 288},
                                       {"Int 000", 528, 288},
                                       {"Agr 000", 448, 300},
                                       {"Ht  000", 528, 300},
                                       {"Hearing 000", 448, 316},
                                       {"Hp  000/100", 448, 328},
                                       {"Casting Chance 000%", 440, 344},
                                       {"Casting Cost   000", 440, 356},
                                       {"SPECIAL ABILITIES", 440, 380},
                                       {"aaaaaaaaaaaaaaaaaaa", 440, 396},
                                       {"aaaaaaaaaaaaaaaaaaa", 440, 408},
                                       {"aaaaaaaaaaaaaaaaaaa", 440, 420},
                                       {"aaaaaaaaaaaaaaaaaaa", 440, 432}};
    // The eight positions are a 3 x 3 block of 64-pixel tiles without its middle one at (480,
    // 128).
    static const int maskx[8] = {416, 480, 544, 416, 544, 416, 480, 544};
    static const int masky[8] = {64, 64, 64, 128, 128, 192, 192, 192};
    char path[MENU_TEXTLEN];

    for (int i = 0; i < 13; i++) MENU_addtext(0, 536, groupsy[i], 8, groups[i], 255);
    for (int i = 0; i < 11; i++) MENU_addtext(0, 440, controlsy[i], 8, controls[i], 255);
    for (int k = 0; k < MENU_ROSTERMAX; k++)
        MENU_addimage(0, 28, 136 + 8 * k, 384, 8, "data\\panel\\images\\red.bmp", 64);
    for (int i = 0; i < 7; i++) MENU_addtext(0, headersx[i], 112, 8, headers[i], 255);
    // Placeholder lines until the roster's redraw fills them.
    for (int k = 0; k < MENU_ROSTERMAX; k++)
        MENU_addtext(0, 32, 136 + 8 * k, 8, "Pithound    100 G 1234 Hunter Protect CrSwInv 2", 255);
    // The tab is the outer loop and the frame the inner one, so frame f of tab t, both from 0, is
    // widget MENU_TABFRAMES + 8 * t + f. MENU_steptabs depends on this order.
    for (int tab = 1; tab <= 4; tab++)
        for (int frame = 1; frame <= 8; frame++)
        {
            std::snprintf(path, sizeof path, "data\\panel\\images\\a_%d_%d.bmp", frame, tab);
            MENU_addimage(0, 64 * tab, 32, 64, 64, path, 255);
        }
    for (int i = 0; i < 4; i++) MENU_addtext(0, tabnamesx[i], 26, 8, tabnames[i], 255);
    for (int k = 0; k < 7; k++)
    {
        std::snprintf(path, sizeof path, "data\\panel\\images\\rpan%d.bmp", k);
        MENU_addimage(0, 360, 72 + 64 * k, 64, 64, path, 255);
    }
    grid(0, noofcreaturestatics);
    grid(1, 11);
    grid(2, 18);
    // The texts are placeholders, but their order is fixed: the title is 223, the nine values 224
    // to 232, then chance, cost, class and the four description lines up to 239.
    for (const Detail& d : details) MENU_addtext(0, d.x, d.y, 8, d.text, 255);
    int rbar = MENU_addimage(0, 360, 72, 256, 256, "data\\panel\\panel\\rbar.bmp", 255);
    // The rbar and both mask sets are built inactive. The test for a negative number covers a full
    // table, where no widget was made.
    if (rbar >= 0) widgets[rbar].active = 0;
    for (int set = 1; set <= 2; set++)
        for (int k = 0; k < 8; k++)
        {
            std::snprintf(path, sizeof path, "data\\panel\\images\\mask1_%d_%d.bmp", set, k + 1);
            int w = MENU_addimage(0, maskx[k], masky[k], 64, 64, path, 255);
            if (w >= 0) widgets[w].active = 0;
        }
    // Each tab starts closed; MENU_steptabs then opens the current page's tab step by step.
    for (int& f : tabframe) f = 0;
    // This has to come last: the refresh addresses roster lines, bars and information lines by
    // number and sets which widgets are active, so they must all exist. It goes through the table
    // so that another function can stand in.
    rostercalls.refresh();
}
} // namespace

int MENU_addtext(int animate, int x, int y, int size, const char* text, int alpha)
{
    // Both tables are tested before anything is written, so a refused call leaves the counters and
    // entries as they were. The caller sees -1, which is not a valid index.
    if (noofwidgets >= MENU_MAXWIDGETS || nooftexts >= MENU_MAXTEXTS) return -1;
    Widget& w = widgets[noofwidgets];
    // The text is copied and cut to 255 characters, so the caller's buffer may be a local one. The
    // width below is measured on the copy and therefore matches what is kept.
    std::snprintf(textslots[nooftexts], MENU_TEXTLEN, "%s", text ? text : "");
    w.active = 1;
    w.alpha = alpha;
    w.scale = 1.0f;
    w.textslot = nooftexts++;
    w.imageslot = -1;
    w.width = textlength(textslots[w.textslot]) * size;
    w.height = size;
    // Widgets store their centre, not their corner: x 208 with a width of 224 gives 320.
    w.centrex = x + w.width / 2;
    w.centrey = y + size / 2;
    flyin(w, animate);
    return noofwidgets++;
}

int MENU_addimage(int animate, int x, int y, int w, int h, const char* path, int alpha)
{
    // Image slots run ahead of image widgets by the 20 tiles, so 580 images fit after the
    // background.
    if (noofwidgets >= MENU_MAXWIDGETS || noofimages >= MENU_MAXIMAGES) return -1;
    Widget& wd = widgets[noofwidgets];
    // The slot holds 63 characters; a longer path is cut, names no file and shows the default texture.
    setimagename(noofimages, path ? path : "");
    wd.active = 1;
    wd.alpha = alpha;
    wd.scale = 1.0f;
    wd.textslot = -1;
    wd.imageslot = noofimages++;
    wd.width = w;
    wd.height = h;
    wd.centrex = x + w / 2;
    wd.centrey = y + h / 2;
    flyin(wd, animate);
    return noofwidgets++;
}

void MENU_settext(int widget, const char* text, int size)
{
    // A negative number is accepted and ignored, so a failed MENU_addtext result can be passed on.
    // Image widgets are turned away by the slot test below. The text itself must not be null.
    if (widget < 0 || widget >= noofwidgets) return;
    Widget& w = widgets[widget];
    if (w.textslot < 0 || w.textslot >= MENU_MAXTEXTS) return;
    std::snprintf(textslots[w.textslot], MENU_TEXTLEN, "%s", text);
    // Only the width is renewed, so the size should be the one the widget was built with. Because
    // the centre stays, the left edge moves: "Pithound" at size 8 spans 440 to 504, and a
    // 10-character name in its place spans 432 to 512.
    w.width = textlength(textslots[w.textslot]) * size;
}

void MENU_setalphas(int first, int count, int alpha)
{
    // The bound is the table size, not noofwidgets, so entries not in use may be changed too. That
    // does not last, since adding a widget sets its alpha again.
    for (int i = first; i < first + count; i++)
        if (i >= 0 && i < MENU_MAXWIDGETS) widgets[i].alpha = alpha;
}

void MENU_buildscreen(int n)
{
    for (auto& name : imagenames) name[0] = 0;
    // The whole table is switched off, not just the part in use, because a shorter screen would
    // otherwise leave active entries of a longer one behind its own.
    for (Widget& w : widgets) w.active = 0;
    // The counters must be zero before the tiles and widgets are made, or numbering would continue
    // from the previous screen.
    noofwidgets = nooftexts = noofimages = 0;
    keydelay = 10;

    switch (n)
    {
    case SCREEN_RESOURCE:
        tiles("data\\panel\\Backgrounds\\rd%d.bmp", 0);
        break;
    case SCREEN_MAP:
        tiles("data\\panel\\Backgrounds\\c%d.bmp", 1);
        break;
    // This set is named after the current world, so it needs two values in its path and cannot use
    // tiles(). The path is built in a larger buffer and cut to the slot's length by setimagename.
    case SCREEN_WORLDINFO:
        for (int k = 0; k < MENU_TILES; k++)
        {
            char path[MENU_TEXTLEN];
            std::snprintf(path, sizeof path, "data\\panel\\Backgrounds\\%s%d.bmp", worldname, k + 1);
            setimagename(k, path);
        }
        noofimages = MENU_TILES;
        break;
    case SCREEN_WORLDWIDE:
        tiles("data\\panel\\Backgrounds\\o%d.bmp", 1);
        break;
    case SCREEN_GAMEOVER:
        tiles("data\\panel\\Backgrounds\\gameover%d.bmp", 1);
        break;
    case SCREEN_TITLE:
        tiles("data\\panel\\Backgrounds\\t%d.bmp", 1);
        break;
    default:
        tiles("data\\panel\\Backgrounds\\b%d.bmp", 1);
        break;
    }
    // The flag is set before the widgets are built, so it already holds during the resource
    // screen's refresh. Screens named in neither line leave it alone, so options opened from a
    // running or a stopped game keep that state.
    if (n == SCREEN_RESOURCE) gamerunning = 1;
    if (n == SCREEN_START || n == SCREEN_ESCAPE || n == SCREEN_GAMEOVER || n == SCREEN_TITLE) gamerunning = 0;

    switch (n)
    {
    case SCREEN_RESOURCE:
        resourcescreen();
        break;
    case SCREEN_START:
        startscreen();
        break;
    case SCREEN_ESCAPE:
        escapescreen();
        break;
    case SCREEN_OPTIONS:
    {
        static const Item items[] = {{"Game", 114, 0, -1},        {"Controls", 154, 0, -1},
                                     {"Player", 194, 0, -1},      {"Audio", 234, 0, -1},
                                     {"Video", 274, 0, -1},       {"Save config", 314, 0, -1},
                                     {"Load config", 354, 0, -1}, {"Back", 394, 0, -1}};
        listscreen("OPTIONS", items, 8);
        break;
    }
    case SCREEN_SINGLE:
    {
        static const Item items[] = {{"Start New Game", 114, 0, -1}, {"Game Type", 154, 0, -1},
                                     {"Difficulty", 194, 0, -1},     {"Player Config", 274, 0, -1},
                                     {"Back", 314, 0, -1},           {"Angelic", 236, 16, -1}};
        listscreen("SINGLE PLAYER", items, 6);
        break;
    }
    case SCREEN_QUIT:
    {
        static const Item items[] = {{"Are you sure", 150, 32, -1},
                                     {"you want to quit?", 182, 32, -1},
                                     {"No", 276, 32, -1},
                                     {"Yes", 308, 32, -1}};
        listscreen(nullptr, items, 4);
        break;
    }
    case SCREEN_MULTI:
    {
        static const Item items[] = {{"Connection Method", 114, 0, -1},
                                     {"Join Game", 154, 0, -1},
                                     {"Host Game", 194, 0, -1},
                                     {"Back", 234, 0, -1}};
        listscreen("MULTI PLAYER", items, 4);
        break;
    }
    case SCREEN_RETURN:
        // The final 0 turns the fly-in off, so the text stands in place at once.
        centred(220, 32, "LOADING", 255, 0);
        break;
    case SCREEN_LOADING:
        loadingscreen();
        break;
    case SCREEN_SAVECONFIG:
    case SCREEN_LOADCONFIG:
        configscreen(n == SCREEN_LOADCONFIG);
        break;
    case SCREEN_PLAYER:
    {
        static const Item items[] = {{"Outfits", 114, 0, -1}, {"Name", 154, 0, -1}, {"Back", 194, 0, -1}};
        listscreen("PLAYER", items, 3);
        break;
    }
    case SCREEN_SAVEGAME:
    case SCREEN_LOADGAME:
    {
        static const Item items[] = {{"Back", 194, 0, -1}};
        listscreen(n == SCREEN_SAVEGAME ? "SAVE GAME" : "LOAD GAME", items, 1);
        break;
    }
    case SCREEN_VIDEO:
    {
        static const Item items[] = {
            {"Driver", 114, 0, -1},  {"Resolution", 154, 0, -1},     {"Real-time lighting", 194, 0, -1},
            {"Shadows", 234, 0, -1}, {"Texture detail", 274, 0, -1}, {"Distancing", 314, 0, -1},
            {"Back", 354, 0, -1}};
        listscreen("VIDEO SETUP", items, 7);
        break;
    }
    case SCREEN_AUDIO:
    {
        static const Item items[] = {{"Sound quality", 114, 0, -1}, {"Effects level", 154, 0, -1},
                                     {"Music level", 194, 0, -1},   {"Speech", 234, 0, -1},
                                     {"Subtitles", 274, 0, 200},    {"Back", 314, 0, -1}};
        listscreen("AUDIO SETUP", items, 6);
        break;
    }
    case SCREEN_GAMEOPTIONS:
    {
        static const Item items[] = {{"Crosshair", 114, 0, -1},
                                     {"Gore control", 154, 0, -1},
                                     {"Hints and tips", 194, 0, -1},
                                     {"Animations / FMV", 234, 0, -1},
                                     {"Overlays", 274, 0, -1},
                                     {"Resource screen", 314, 0, -1},
                                     {"Back", 354, 0, -1}};
        listscreen("GAME OPTIONS", items, 7);
        break;
    }
    case SCREEN_MAP:
        mapscreen();
        break;
    case SCREEN_WORLDINFO:
    {
        static const Item items[] = {{"Back", 450, 0, -1}};
        listscreen(nullptr, items, 1);
        break;
    }
    case SCREEN_WORLDWIDE:
    {
        static const Item items[] = {{"Back", 450, 0, -1}};
        listscreen("HARROWING WORLDWIDE", items, 1);
        break;
    }
    case SCREEN_RESOURCEOPTIONS:
    {
        // Unlike the other item tables this one is not static: its first text depends on opticons,
        // and a static table would keep the choice made the first time the screen was built.
        const Item items[] = {{opticons ? "Command list as icons" : "Command list as text", 114, 0, -1},
                              {"Back", 154, 0, -1}};
        listscreen("RESOURCE SCREEN", items, 2);
        break;
    }
    // The game over and title screens have no case here and stay without widgets, showing just
    // their background.
    default:
        break;
    }
}

void MENU_highlightmap(int others, int selected)
{
    // All names are set back first, which also clears the previous selection, so no earlier
    // position has to be remembered.
    MENU_setalphas(MENU_MAPFIRSTWORLD, MENU_MAPWORLDS, others);
    int w;
    // The top rows hold fewer worlds than the four columns. Row 0 has a single world for any
    // column, and in row 1 columns 0 and 1 share widget 6 while the others share 7. From row 2 on
    // the formula is direct: row 3, column 2 gives 14.
    if (maprow <= 0)
        w = 5;
    else if (maprow == 1)
        w = mapcolumn < 2 ? 6 : 7;
    else
        w = 4 * maprow + mapcolumn;
    if (w >= MENU_MAPFIRSTWORLD && w < MENU_MAPFIRSTWORLD + MENU_MAPWORLDS) widgets[w].alpha = selected;
}

// The part with the focus is set to 128 and the other two to 64, then the chosen entry is raised
// to 255. The base values must be written first, since they cover the chosen entry as well.
void MENU_highlightroster()
{
    auto listalpha = [](int a)
    {
        MENU_setalphas(MENU_BARS, MENU_ROSTERMAX, a);
        MENU_setalphas(MENU_HEADERS, 7, a);
        MENU_setalphas(MENU_ROSTERLINES, MENU_ROSTERMAX, a);
    };
    if (rostersubfocus == 0)
    {
        listalpha(128);
        MENU_setalphas(MENU_GROUPS, 13, 64);
        MENU_setalphas(MENU_CONTROLS, 11, 64);
        // Row 0 is the header line, so list lines count from 1: rosterrow 1 is widget 68 and
        // rosterrow 37 is 104.
        int w = rosterrow == 0 ? MENU_HEADERS + rosterheader : MENU_ROSTERLINES - 1 + rosterrow;
        if (w >= MENU_HEADERS && w < MENU_ROSTERLINES + MENU_ROSTERMAX) widgets[w].alpha = 255;
    }
    else if (rostersubfocus == 1)
    {
        listalpha(64);
        MENU_setalphas(MENU_CONTROLS, 11, 128);
        MENU_setalphas(MENU_GROUPS, 13, 64);
        // The added 1 skips the column's title, so control 0 is widget 14. The test keeps a
        // selection outside the column from lighting the title or a bar. The groups below work the
        // same way.
        int w = MENU_CONTROLS + 1 + rostercontrol;
        if (w > MENU_CONTROLS && w < MENU_CONTROLS + 11) widgets[w].alpha = 255;
    }
    else
    {
        listalpha(64);
        MENU_setalphas(MENU_CONTROLS, 11, 64);
        MENU_setalphas(MENU_GROUPS, 13, 128);
        int w = MENU_GROUPS + 1 + rostergroup;
        if (w > MENU_GROUPS && w < MENU_GROUPS + 13) widgets[w].alpha = 255;
    }
    // The last controls entry is three lines that light together.
    widgets[22].alpha = widgets[21].alpha;
    widgets[23].alpha = widgets[21].alpha;
}

void MENU_steptabs()
{
    for (int tab = 0; tab < 4; tab++)
    {
        // Frame 7 is the open tab and frame 0 the closed one, so a full change takes seven calls.
        // A page number outside 0 to 3 closes all four.
        const int target = tab == resourcepage ? 7 : 0;
        // At most one of the two steps acts in a call: counting up stops at the target, so the
        // second test cannot then undo it.
        if (tabframe[tab] < target) tabframe[tab]++;
        if (tabframe[tab] > target) tabframe[tab]--;
        for (int f = 0; f < 8; f++) widgets[MENU_TABFRAMES + 8 * tab + f].active = f == tabframe[tab];
    }
}
