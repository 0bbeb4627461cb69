// test_roster.cpp: the resource screen's roster on an in-memory creature table of three types:
// the build and its random values, the column order and the toggling sort, the list line texts,
// the list drawn from a scroll, the information block and when it hides, the controller's calls
// into the roster, and a golden picture of the command page with the block shown.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/creatures.h"
#include "core/globals.h"
#include "platform/pngfile.h"
#include "render/textures.h"
#include "tests/renderfixture.h"
#include "tests/testutil.h"
#include "ui/inputdevices.h"
#include "ui/menu.h"
#include "ui/menuresources.h"
#include "ui/roster.h"
#include "ui/widgets.h"

namespace fs = std::filesystem;

namespace
{
// The injected random source: the numbers given, in turn, then 0.
std::vector<int> draws;
size_t drawn;
int nextdraw()
{
    return drawn < draws.size() ? draws[drawn++] : 0;
}

std::vector<std::string> calls;
void recrefresh()
{
    calls.push_back("refresh");
}
void recsort()
{
    calls.push_back("sort");
}
void recdrawlist()
{
    calls.push_back("drawlist");
}
void recgridinfo()
{
    calls.push_back("gridinfo");
}
void recrowinfo()
{
    calls.push_back("rowinfo");
}

std::string textof(int w)
{
    return textslots[widgets[w].textslot];
}

struct TypeValues
{
    const char* fullname;
    int cls;
    int flags[7]; // the 6th to 10th, 12th and 13th definition values
    int level, attack, defence, aggression, intelligence, hitpoints, castchance, castcost;
    float speed, height, hearing;
    const char* description[4];
};

// Tovan: a name longer than the 13 shown, a warrior without abilities. Drudge: a herd creature
// with all seven abilities. Wisp: class 0, a flyer.
const TypeValues typevalues[3] = {
    {"Tovan the Warden",
     1,
     {0, 0, 0, 0, 0, 0, 0},
     3,
     14,
     9,
     40,
     60,
     120,
     35,
     12,
     2.0f,
     40.0f,
     900.0f,
     {"Warden of the", "sunken rooms", "who takes what", "he cannot beat"}},
    {"Drudge",
     7,
     {1, 1, 1, 1, 2, 1, 1},
     1,
     8,
     4,
     75,
     10,
     60,
     0,
     0,
     1.5f,
     31.7f,
     800.9f,
     {"Slow and many", "it digs", "where it", "is told"}},
    {"Wisp",
     0,
     {0, 1, 0, 0, 0, 0, 0},
     2,
     3,
     1,
     5,
     90,
     25,
     70,
     20,
     3.0f,
     12.0f,
     1500.0f,
     {"a", "b", "c", "d"}},
};

class Roster : public ::testing::Test
{
  protected:
    RosterCalls savedcalls;
    int (*savedrandom)() = nullptr;
    int savedtypes = 0, savedcreatures = 0;

    void SetUp() override
    {
        savedcalls = rostercalls;
        savedrandom = rosterrandom;
        savedtypes = noofcreaturestatics;
        savedcreatures = noofcreatures;
        rosterrandom = nextdraw;
        draws.clear();
        drawn = 0;
        calls.clear();
        noofcreaturestatics = 3;
        for (int t = 1; t <= 3; t++)
        {
            const TypeValues& v = typevalues[t - 1];
            CreatureStatics& s = creaturestatics[t];
            std::snprintf(s.name, sizeof s.name, "type%d", t);
            std::snprintf(s.fullname, sizeof s.fullname, "%s", v.fullname);
            for (int k = 0; k < 4; k++)
                std::snprintf(s.description[k], sizeof s.description[k], "%s", v.description[k]);
            s.kindclass = v.cls;
            s.values2to6[4] = v.flags[0];
            s.flyer = v.flags[1];
            s.values8to9[0] = v.flags[2];
            s.values8to9[1] = v.flags[3];
            s.rangedblast = v.flags[4];
            s.values11to27[1] = v.flags[5];
            s.values11to27[2] = v.flags[6];
            s.level = v.level;
            s.attack = v.attack;
            s.defence = v.defence;
            s.aggression = v.aggression;
            s.intelligence = v.intelligence;
            s.hitpoints = v.hitpoints;
            s.castchance = v.castchance;
            s.castcost = v.castcost;
            s.maxspeed = v.speed;
            s.frameextents[1] = Float3{10.0f, v.height, 8.0f};
            s.hearing = v.hearing;
        }
        for (Creature& c : cc) c.type = -1;
        noofcreatures = 1;
        keydelay = 0;
        opticons = 0;
        resourcepage = 3;
        rostersubfocus = rosterrow = rosterscroll = rosterheader = 0;
        rostercount = 0;
        std::memset(keystate, 0, sizeof keystate);
    }
    void TearDown() override
    {
        rostercalls = savedcalls;
        rosterrandom = savedrandom;
        for (int t = 1; t <= 3; t++) creaturestatics[t] = CreatureStatics{};
        for (Creature& c : cc) c = Creature{};
        noofcreaturestatics = savedtypes;
        noofcreatures = savedcreatures;
        rostersubfocus = rosterrow = rosterscroll = rosterheader = rostercount = 0;
        resourcepage = 3;
        opticons = 0;
        currentscreen = 0;
        std::memset(keystate, 0, sizeof keystate);
    }

    // A creature of `type` in `slot` (-1 free, 0 dead) with its serial, life and mark.
    static void creature(int slot, int type, int serial, int life = 10, int selected = 0)
    {
        Creature& c = cc[slot];
        c.type = type;
        c.serial = serial;
        c.life = life;
        c.selected = selected;
        if (slot + 1 > noofcreatures) noofcreatures = slot + 1;
    }
    // One row of its own for the sort and compare tests.
    static RosterRow row(const char* name, int serial, float rating = 0, const char* cls = "WAR ",
                         const char* orders = "Home   ", const char* abilities = "", int extra = 0)
    {
        RosterRow r{};
        std::snprintf(r.name, sizeof r.name, "%s", name);
        r.serial = serial;
        r.rating = rating;
        std::snprintf(r.classtext, sizeof r.classtext, "%s", cls);
        std::snprintf(r.orders, sizeof r.orders, "%s", orders);
        std::snprintf(r.abilities, sizeof r.abilities, "%s", abilities);
        r.extra = extra;
        return r;
    }
    // A frame of the resource screen with one key held.
    static void frame(int key)
    {
        currentscreen = SCREEN_RESOURCE;
        std::memset(keystate, 0, sizeof keystate);
        if (key) keystate[key] = 0x80;
        keydelay = 0;
        MENU_controlscreen();
        std::memset(keystate, 0, sizeof keystate);
    }
    static bool blockshown()
    {
        for (int w = ROSTER_INFOTITLE + 1; w <= ROSTER_INFOLAST; w++)
            EXPECT_EQ(widgets[w].active, widgets[ROSTER_INFOTITLE].active) << w;
        return widgets[ROSTER_INFOTITLE].active != 0;
    }
};
} // namespace

// The build takes the live creatures in slot order (dead and free slots and slots past the count
// left out), copies their serial and mark, and draws a rating, two orders draws and an extra for
// each; a second build draws new ones.
TEST_F(Roster, BuildTakesLiveSlotsAndDrawsNewValuesEachTime)
{
    creature(1, 1, 1, 120, 1);
    creature(2, 0, 7);  // dead
    creature(3, 2, 1);  // first drudge
    creature(4, -1, 3); // free
    creature(5, 2, 2);
    cc[6].type = 1; // past noofcreatures
    rosterscroll = 4;
    draws = {1005, 60, 40, 13, 7, 40, 60, 4, 998, 51, 51, 9};
    ROSTER_build();
    ASSERT_EQ(rostercount, 3);
    EXPECT_EQ(rosterscroll, 0);
    struct Want
    {
        int slot, serial, selected;
        float rating;
        const char* orders;
        int extra;
    };
    const Want first[3] = {
        {1, 1, 1, 6.0f, "Guard  ", 3}, {3, 1, 0, 7.0f, "Attack ", 4}, {5, 2, 0, 998.0f, "Attack ", 9}};
    for (int i = 0; i < 3; i++)
    {
        SCOPED_TRACE(i);
        const RosterRow& r = rosterrows[i];
        EXPECT_EQ(r.slot, first[i].slot);
        EXPECT_EQ(r.serial, first[i].serial);
        EXPECT_EQ(r.selected, first[i].selected);
        EXPECT_EQ(r.rating, first[i].rating);
        EXPECT_STREQ(r.orders, first[i].orders);
        EXPECT_EQ(r.extra, first[i].extra);
    }
    EXPECT_STREQ(rosterrows[0].name, "Tovan the War");
    EXPECT_STREQ(rosterrows[1].name, "Drudge");
    // 50 does not exceed 50: the row stays at home.
    draws = {20, 50, 50, 0, 21, 50, 50, 1, 22, 50, 50, 2};
    drawn = 0;
    ROSTER_build();
    ASSERT_EQ(rostercount, 3);
    for (int i = 0; i < 3; i++)
    {
        EXPECT_EQ(rosterrows[i].rating, 20.0f + i) << i;
        EXPECT_STREQ(rosterrows[i].orders, "Home   ") << i;
        EXPECT_EQ(rosterrows[i].extra, i) << i;
    }
    // No live creature: an empty roster.
    noofcreatures = 1;
    ROSTER_build();
    EXPECT_EQ(rostercount, 0);
}

// Each column orders two rows by its own field, text columns in byte order (the icon codes above
// 127 after the letters); the serial column finds every pair equal; equal names go by serial.
TEST_F(Roster, CompareByEachColumn)
{
    const std::string high(1, (char)130), low(1, (char)124);
    rosterrows[0] = row("Alpha", 5, 10, "HRD ", "Attack ", "Fl", 3);
    rosterrows[1] = row("Beta", 1, 20, "WAR ", "Home   ", "Sw", 9);
    rostercount = 2;
    for (int column = 0; column < ROSTER_COLUMNS; column++)
    {
        rosterheader = column;
        const int want = column == 1 ? 0 : -1;
        EXPECT_EQ(ROSTER_compare(0, 1), want) << column;
        EXPECT_EQ(ROSTER_compare(1, 0), -want) << column;
        EXPECT_EQ(ROSTER_compare(0, 0), 0) << column;
    }
    rosterheader = 0;
    rosterrows[1] = row("Alpha", 2);
    EXPECT_EQ(ROSTER_compare(0, 1), 1);
    rosterrows[1] = row("Alpha", 5);
    EXPECT_EQ(ROSTER_compare(0, 1), 0);
    rosterheader = 5;
    rosterrows[0] = row("x", 1, 0, "", "", high.c_str());
    rosterrows[1] = row("x", 1, 0, "", "", low.c_str());
    EXPECT_EQ(ROSTER_compare(0, 1), 1);
    rosterrows[1] = row("x", 1, 0, "", "", "Sw");
    EXPECT_EQ(ROSTER_compare(0, 1), 1);
    rostercount = 0;
}

// Sorting a column turns rows that were ascending descending and any others ascending, so sorts
// in a row toggle; the serial column keeps the rows as they stand.
TEST_F(Roster, SortTogglesAscendingAndDescending)
{
    struct Case
    {
        int column;
        std::vector<RosterRow> rows;
        std::vector<std::vector<int>> orders; // by the rows' extra field after each sort
    };
    const std::vector<Case> cases = {
        {2,
         {row("a", 1, 3, "", "", "", 0), row("b", 2, 1, "", "", "", 1), row("c", 3, 2, "", "", "", 2)},
         {{1, 2, 0}, {0, 2, 1}, {1, 2, 0}}},
        // Already ascending: the first sort turns them descending.
        {6,
         {row("a", 1, 0, "", "", "", 1), row("b", 1, 0, "", "", "", 2), row("c", 1, 0, "", "", "", 3)},
         {{3, 2, 1}, {1, 2, 3}}},
        // One type twice: the serial breaks the tie, both ways.
        {0,
         {row("Drudge", 2, 0, "", "", "", 0), row("Tovan", 1, 0, "", "", "", 1),
          row("Drudge", 1, 0, "", "", "", 2)},
         {{2, 0, 1}, {1, 0, 2}}},
        {1,
         {row("c", 3, 0, "", "", "", 0), row("a", 1, 0, "", "", "", 1), row("b", 2, 0, "", "", "", 2)},
         {{0, 1, 2}, {0, 1, 2}}},
        {4,
         {row("a", 1, 0, "", "Home   ", "", 0), row("b", 1, 0, "", "Attack ", "", 1),
          row("c", 1, 0, "", "Guard  ", "", 2), row("d", 1, 0, "", "Attack ", "", 3)},
         {{1, 3, 2, 0}, {0, 2, 1, 3}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.column);
        rosterheader = c.column;
        rostercount = (int)c.rows.size();
        for (size_t i = 0; i < c.rows.size(); i++) rosterrows[i] = c.rows[i];
        for (const std::vector<int>& want : c.orders)
        {
            ROSTER_sort();
            std::vector<int> got;
            for (int i = 0; i < rostercount; i++) got.push_back(rosterrows[i].extra);
            EXPECT_EQ(got, want);
        }
    }
    // Fewer than two rows: nothing moves.
    rostercount = 1;
    rosterrows[0] = row("z", 9);
    ROSTER_sort();
    EXPECT_STREQ(rosterrows[0].name, "z");
    rostercount = 0;
}

// A line: the name padded to 16, the serial, three blanks, the rating padded to 4, the class text,
// the orders padded to 7 and the ability marks; with icons the class and ability marks are glyph
// codes, and a class without a mark is blank.
TEST_F(Roster, LineTexts)
{
    auto codes = [](std::initializer_list<int> list)
    {
        std::string s;
        for (int c : list) s += (char)c;
        return s;
    };
    struct Case
    {
        int type, icons, serial, rating, orders1, orders2;
        std::string line;
    };
    const Case cases[] = {
        {1, 0, 1, 7, 0, 0, "Tovan the War   1   7   WAR Home   "},
        {1, 1, 12, 350, 60, 0, "Tovan the War   12   350 " + codes({131}) + "  Guard  "},
        {2, 0, 3, 998, 0, 99, "Drudge          3   998 HRD Attack SwFlSnNvBlEnAe"},
        {2, 1, 3, 42, 51, 51,
         "Drudge          3   42      Attack " + codes({124, 125, 126, 127, 128, 129, 130})},
        {3, 0, 100, 0, 0, 0, "Wisp            100   0       Home   Fl"},
        {3, 1, 100, 0, 0, 0, "Wisp            100   0       Home   " + codes({125})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        opticons = c.icons;
        creature(1, c.type, c.serial);
        noofcreatures = 2;
        draws = {c.rating, c.orders1, c.orders2, 0};
        drawn = 0;
        ROSTER_build();
        ASSERT_EQ(rostercount, 1);
        char line[MENU_TEXTLEN];
        ROSTER_linetext(rosterrows[0], line, sizeof line);
        EXPECT_EQ(std::string(line), c.line);
    }
    // Class texts and marks by class: 1 to 7 have a text, 1 to 6 a mark (codes 131 to 136).
    const char* const texts[9] = {"    ", "WAR ", "HUN ", "PAK ", "TRB ", "LON ", "HVE ", "HRD ", "    "};
    for (int cls = 0; cls <= 8; cls++)
        for (int icons : {0, 1})
        {
            SCOPED_TRACE(cls * 10 + icons);
            creaturestatics[3].kindclass = cls;
            opticons = icons;
            creature(1, 3, 1);
            ROSTER_build();
            std::string want =
                icons ? (cls >= 1 && cls <= 6 ? codes({130 + cls}) + "  " : "    ") : texts[cls];
            EXPECT_EQ(std::string(rosterrows[0].classtext), want);
        }
}

// The list lines from the scroll position: 37 of them, or 18 with icons; lines without a row are
// emptied, and a line's bar shows while its row is marked.
TEST_F(Roster, DrawListFromTheScroll)
{
    MENU_buildscreen(SCREEN_RESOURCE);
    for (int slot = 1; slot <= 40; slot++) creature(slot, 2, slot, 10, slot % 3 == 0);
    ROSTER_build();
    ASSERT_EQ(rostercount, 40);
    struct Case
    {
        int icons, scroll;
        int filled; // lines that show a row
    };
    for (const Case& c : {Case{0, 0, 37}, Case{0, 2, 37}, Case{0, 30, 10}, Case{1, 0, 18}, Case{1, 30, 10}})
    {
        SCOPED_TRACE(c.icons * 100 + c.scroll);
        opticons = c.icons;
        rosterscroll = c.scroll;
        ROSTER_drawlist();
        for (int k = 0; k < MENU_ROSTERMAX; k++)
        {
            const std::string text = textof(MENU_ROSTERLINES + k);
            if (k < c.filled)
            {
                char want[MENU_TEXTLEN];
                ROSTER_linetext(rosterrows[c.scroll + k], want, sizeof want);
                EXPECT_EQ(text, want) << k;
                EXPECT_EQ(text.rfind("Drudge          " + std::to_string(c.scroll + k + 1) + "   ", 0), 0u)
                    << k;
                EXPECT_EQ(widgets[MENU_BARS + k].active, (c.scroll + k + 1) % 3 == 0) << k;
            }
            else
            {
                EXPECT_EQ(text, "") << k;
                EXPECT_EQ(widgets[MENU_BARS + k].active, 0) << k;
            }
            // Each line keeps the corner the builder gave it.
            const Widget& w = widgets[MENU_ROSTERLINES + k];
            EXPECT_EQ(w.centrex - w.width / 2, 32) << k;
        }
    }
}

// The block's lines for a type, with the type's hit points when life is -1 and with a creature's
// life otherwise.
TEST_F(Roster, ShowInfoLines)
{
    MENU_buildscreen(SCREEN_RESOURCE);
    for (int life : {-1, 17})
    {
        SCOPED_TRACE(life);
        ROSTER_showinfo(2, life);
        const std::vector<std::string> want = {"Lev 1",
                                               "Att 8",
                                               "Def 4",
                                               "Spd 1",
                                               "Int 10",
                                               "Agr 75",
                                               "Ht  31",
                                               "Hearing 800",
                                               life == -1 ? "Hp  60/60" : "Hp  17/60",
                                               "Casting Chance 0",
                                               "Casting Cost 0",
                                               "(Herd)",
                                               "Slow and many",
                                               "it digs",
                                               "where it",
                                               "is told"};
        for (int k = 0; k < 16; k++) EXPECT_EQ(textof(ROSTER_INFOVALUES + k), want[k]) << k;
    }
    // A class outside 1 to 7 has no class name; the casting values stand on their own lines.
    ROSTER_showinfo(3, -1);
    EXPECT_EQ(textof(ROSTER_INFOCLASS), "");
    EXPECT_EQ(textof(ROSTER_INFOCHANCE), "Casting Chance 70");
    EXPECT_EQ(textof(ROSTER_INFOCOST), "Casting Cost 20");
    EXPECT_EQ(textof(ROSTER_INFOVALUES + 8), "Hp  25/25");
    ROSTER_showinfo(1, 120);
    EXPECT_EQ(textof(ROSTER_INFOCLASS), "(Warrior)");
    EXPECT_EQ(textof(ROSTER_INFOVALUES + 7), "Hearing 900");
    // No such type: the lines stay as they were.
    ROSTER_showinfo(9, -1);
    ROSTER_showinfo(0, -1);
    EXPECT_EQ(textof(ROSTER_INFOCLASS), "(Warrior)");
}

// The row information: shown for a live row under the highlighted line, hidden without a line,
// past the rows, and for a row whose creature has died or been replaced since the build. The grid
// information: shown for a cell holding a type, hidden for an empty one.
TEST_F(Roster, InfoBlockShowsAndHides)
{
    creature(1, 1, 1, 99);
    creature(2, 2, 1, 33);
    creature(3, 2, 2, 44);
    rosterheader = 1;                  // rows kept in slot order
    MENU_buildscreen(SCREEN_RESOURCE); // builds the roster: rows of slots 1 to 3
    ASSERT_EQ(rostercount, 3);
    EXPECT_FALSE(blockshown()); // no line highlighted

    struct Case
    {
        int row, scroll;
        bool shown;
        const char* title;
        const char* hp;
    };
    for (const Case& c :
         {Case{2, 0, true, "Drudge 1", "Hp  33/60"}, Case{1, 2, true, "Drudge 2", "Hp  44/60"},
          Case{1, 0, true, "Tovan the War 1", "Hp  99/120"}, Case{0, 0, false, "", ""},
          Case{4, 0, false, "", ""}, Case{2, 2, false, "", ""}})
    {
        SCOPED_TRACE(c.row * 10 + c.scroll);
        rosterrow = c.row;
        rosterscroll = c.scroll;
        ROSTER_showrowinfo();
        ASSERT_EQ(blockshown(), c.shown);
        if (!c.shown) continue;
        EXPECT_EQ(textof(ROSTER_INFOTITLE), c.title);
        EXPECT_EQ(textof(ROSTER_INFOVALUES + 8), c.hp);
    }
    // The second row's drudge dies; the third's slot is taken by a new creature.
    rosterscroll = 0;
    cc[2].type = 0;
    cc[3].serial = 3;
    for (int line : {2, 3})
    {
        rosterrow = line;
        ROSTER_showrowinfo();
        EXPECT_FALSE(blockshown()) << line;
    }
    rosterrow = 1;
    ROSTER_showrowinfo();
    EXPECT_TRUE(blockshown());

    // Grid: cell 1 holds type 2, cell 5 nothing.
    resourcecell[0] = 1;
    ROSTER_showgridinfo();
    EXPECT_TRUE(blockshown());
    EXPECT_EQ(textof(ROSTER_INFOTITLE), "Drudge");
    EXPECT_EQ(textof(ROSTER_INFOVALUES + 8), "Hp  60/60");
    resourcecell[0] = 5;
    ROSTER_showgridinfo();
    EXPECT_FALSE(blockshown());
    resourcecell[0] = 0;
}

// The page change shows only the current page's widgets; tabs, tab names and side images stay.
TEST_F(Roster, PageChangeShowsOnlyThePagesWidgets)
{
    creature(1, 2, 1, 10, 1);
    for (int page = 0; page < 4; page++)
    {
        SCOPED_TRACE(page);
        resourcepage = page;
        MENU_buildscreen(SCREEN_RESOURCE);
        for (int w = 0; w <= 104; w++)
        {
            if (w >= MENU_BARS && w < MENU_BARS + MENU_ROSTERMAX) continue;
            EXPECT_EQ(widgets[w].active, page == 3) << w;
        }
        // The first row's mark shows its bar on the command page only.
        EXPECT_EQ(widgets[MENU_BARS].active, page == 3);
        EXPECT_EQ(widgets[MENU_BARS + 1].active, 0);
        for (int g = 0; g < 3; g++)
            for (int i = 0; i < MENU_GRIDCELLS; i++)
                EXPECT_EQ(widgets[MENU_DEMONGRID + MENU_GRIDCELLS * g + i].active, page == g)
                    << g << " " << i;
        for (int w = 137; w <= 147; w++) EXPECT_EQ(widgets[w].active, 1) << w;
        EXPECT_EQ(widgets[MENU_RBAR].active, 0);
    }
}

// Where the controller runs the roster: the screen build and Tab run the page change, a move in
// the demon grid the grid information, Up and Down on the roster the redraw and the row
// information, Enter on the header the sort and the redraw. Enter on a line marks its entry and
// its creature and shows the line's bar; the next Enter there clears them.
TEST_F(Roster, ControllerCallsTheRoster)
{
    creature(1, 1, 1);
    creature(2, 2, 1);
    creature(3, 2, 2);
    rostercalls = {recrefresh, recsort, recdrawlist, recgridinfo, recrowinfo};
    MENU_buildscreen(SCREEN_RESOURCE);
    EXPECT_EQ(calls, std::vector<std::string>{"refresh"});
    rostercount = 3;

    struct Step
    {
        int page, key;
        std::vector<std::string> calls;
    };
    const Step steps[] = {
        {3, 0, {}},
        {3, MKEY_DOWN, {"drawlist", "rowinfo"}},
        {3, MKEY_UP, {"drawlist", "rowinfo"}},
        {3, MKEY_UP, {"drawlist", "rowinfo"}}, // from the header to the last line
        {3, MKEY_DOWN, {"drawlist", "rowinfo"}},
        {3, MKEY_ENTER, {"sort", "drawlist"}}, // on the header
        {3, MKEY_TAB, {"refresh"}},
        {0, MKEY_RIGHT, {"gridinfo"}},
        {0, MKEY_DOWN, {"gridinfo"}},
        {1, MKEY_RIGHT, {}},
        {3, MKEY_LEFT, {}}, // the header column
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(testing::Message() << s.page << " " << s.key);
        resourcepage = s.page;
        calls.clear();
        frame(s.key);
        EXPECT_EQ(calls, s.calls);
    }

    // Enter on line 2 with the real roster.
    rostercalls = savedcalls;
    resourcepage = 3;
    rosterheader = 1; // rows kept in slot order
    MENU_buildscreen(SCREEN_RESOURCE);
    rosterrow = 2;
    rostersubfocus = 0;
    frame(0); // the pending mark follows the entry under the line
    calls.clear();
    frame(MKEY_ENTER);
    EXPECT_EQ(rosterrows[1].selected, 1);
    EXPECT_EQ(cc[rosterrows[1].slot].selected, 1);
    EXPECT_EQ(widgets[MENU_BARS + 1].active, 1);
    EXPECT_EQ(widgets[MENU_BARS].active, 0);
    frame(0);
    frame(MKEY_ENTER);
    EXPECT_EQ(rosterrows[1].selected, 0);
    EXPECT_EQ(cc[rosterrows[1].slot].selected, 0);
    EXPECT_EQ(widgets[MENU_BARS + 1].active, 0);
    // A row whose creature has died takes no mark.
    cc[rosterrows[1].slot].type = 0;
    frame(0);
    frame(MKEY_ENTER);
    EXPECT_EQ(rosterrows[1].selected, 0);
    EXPECT_EQ(widgets[MENU_BARS + 1].active, 0);
    EXPECT_EQ(calls, std::vector<std::string>{});
}

// Up scrolls the list as Down does, and after either the lines show the entries the block and
// Enter take.
TEST_F(Roster, ScrolledLinesMatchTheHighlightedEntry)
{
    for (int slot = 1; slot <= 40; slot++) creature(slot, 2, slot, slot);
    rosterheader = 1;
    MENU_buildscreen(SCREEN_RESOURCE);
    struct Case
    {
        int row, scroll, key;
        int entry; // under the line afterwards
    };
    for (const Case& c : {Case{1, 3, MKEY_UP, 2}, Case{0, 0, MKEY_UP, 39}, Case{37, 0, MKEY_DOWN, 37},
                          Case{5, 2, MKEY_DOWN, 7}, Case{4, 3, MKEY_UP, 5}})
    {
        SCOPED_TRACE(testing::Message() << c.row << " " << c.scroll << " " << c.key);
        rosterrow = c.row;
        rosterscroll = c.scroll;
        frame(c.key);
        ASSERT_EQ(MENU_rosterentry(), c.entry);
        const std::string serial = std::to_string(c.entry + 1);
        EXPECT_EQ(textof(MENU_ROSTERLINES + rosterrow - 1).rfind("Drudge          " + serial + "   ", 0), 0u);
        EXPECT_TRUE(blockshown());
        EXPECT_EQ(textof(ROSTER_INFOTITLE), "Drudge " + serial);
        EXPECT_EQ(textof(ROSTER_INFOVALUES + 8), "Hp  " + serial + "/60");
    }
}

// The command page drawn with the block shown, from the sample fonts and pictures: 5 creatures
// of three types, sorted by name, the third line highlighted and one line marked.
TEST_F(Roster, CommandPageGolden)
{
    const fs::path old = fs::current_path();
    fs::current_path(GW_CONTENT_DIR);
    TEX_cleartexturelist();
    TestDevice dev(640, 480);
    d3ddevice = dev.device;

    creature(1, 1, 1, 80);
    creature(2, 2, 1, 60);
    creature(3, 0, 5);
    creature(4, 2, 2, 12, 1);
    creature(5, 3, 1, 25);
    creature(6, 2, 3, 30);
    draws = {512, 60, 10, 1, 40, 70, 70, 2, 7, 20, 20, 3, 300, 90, 10, 4, 77, 10, 90, 5};
    opticons = 0;
    rosterheader = 0;
    rosterrow = 3;
    currentscreen = SCREEN_RESOURCE;
    MENU_buildscreen(SCREEN_RESOURCE);
    MENU_loadmodetextures();
    ASSERT_EQ(rostercount, 5);
    EXPECT_TRUE(blockshown());
    EXPECT_EQ(textof(ROSTER_INFOTITLE), "Drudge 3");

    PDEV_beginscene(dev.device);
    PANEL_drawmenuscreen(dev.device, 320, 240);
    PDEV_endscene(dev.device);
    MENU_deletemodetextures();
    d3ddevice = nullptr;
    fs::current_path(old);

    const std::string golden = std::string(GW_SOURCE_DIR) + "/tests/golden/roster_page.png";
    if (testutil::updategolden())
    {
        ASSERT_TRUE(PPNG_write(golden.c_str(), dev.pixels.data(), 640, 480, 640));
    }
    std::vector<uint32_t> want;
    int w = 0, h = 0;
    ASSERT_TRUE(PPNG_read(golden.c_str(), &want, &w, &h)) << golden;
    ASSERT_EQ(w * h, 640 * 480);
    int differ = 0;
    for (size_t i = 0; i < want.size(); i++) differ += (want[i] & 0xFFFFFF) != (dev.pixels[i] & 0xFFFFFF);
    EXPECT_EQ(differ, 0);
}

// The demon grid of the four sample creature types, from the sample pictures: a square of cells
// from (40, 112), each a dark square with a figure in its type's own tone, so every cell's figure
// differs from its background and from every other cell's.
TEST_F(Roster, DemonGridShowsEveryTypesPicture)
{
    const fs::path old = fs::current_path();
    fs::current_path(GW_CONTENT_DIR);
    TEX_cleartexturelist();
    TestDevice dev(640, 480);
    d3ddevice = dev.device;
    const char* const names[4] = {"tovan", "drudge", "wisp", "guard"};
    noofcreaturestatics = 4;
    for (int t = 1; t <= 4; t++)
        std::snprintf(creaturestatics[t].name, sizeof creaturestatics[t].name, "%s", names[t - 1]);
    resourcepage = 0;
    currentscreen = SCREEN_RESOURCE;
    MENU_buildscreen(SCREEN_RESOURCE);
    MENU_loadmodetextures();
    PDEV_beginscene(dev.device);
    PANEL_drawmenuscreen(dev.device, 320, 240);
    PDEV_endscene(dev.device);
    MENU_deletemodetextures();
    d3ddevice = nullptr;
    creaturestatics[4] = CreatureStatics{};
    fs::current_path(old);
    ASSERT_TRUE(
        PPNG_write(testutil::shotpath("creature_grid.png").c_str(), dev.pixels.data(), 640, 480, 640));

    // A 32-pixel picture's texel (x, y) in cell k of the s x s grid (cells of 320 / s).
    const int s = MENU_gridside(4), c = 320 / s;
    auto at = [&](int k, int x, int y)
    {
        const int px = 40 + (k % s) * c + (2 * x + 1) * c / 64, py = 112 + (k / s) * c + (2 * y + 1) * c / 64;
        return dev.pixels[(size_t)py * 640 + px] & 0xFFFFFF;
    };
    std::vector<uint32_t> figures;
    for (int k = 0; k < 4; k++)
    {
        SCOPED_TRACE(names[k]);
        const uint32_t body = at(k, 15, 20), head = at(k, 16, 8), ground = at(k, 2, 2);
        EXPECT_EQ(body, head);
        EXPECT_NE(body, ground);
        for (uint32_t f : figures) EXPECT_NE(body, f);
        figures.push_back(body);
    }
}
