// test_widgets.cpp: the menu screen builder: text geometry, the widget numbers the controller
// counts on for every screen, the resource screen's grids, the configuration slot labels and the
// bounded image slots.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/creatures.h"
#include "core/globals.h"
#include "ui/menu.h"
#include "ui/widgets.h"

namespace fs = std::filesystem;

namespace
{
// Builds menu screens one after another and checks the global tables this fills: widgets,
// textslots, imagenames and their counts. A widget refers to its text or image by slot number, and
// a negative image slot marks a text widget, so the two lookup helpers return an empty string when
// asked for the wrong kind. Tests set the globals they depend on, run the builder or a
// highlighter, then compare widget numbers, positions, images or alpha values. Those globals
// outlive a test, so the fixture and the end of the highlight test reset some of them.
std::string textof(int w)
{
    return widgets[w].imageslot < 0 ? textslots[widgets[w].textslot] : "";
}
std::string imageof(int w)
{
    return widgets[w].imageslot >= 0 ? imagenames[widgets[w].imageslot] : "";
}

// The creature type count and names are process-wide, so values set by one test would otherwise
// reach the resource screen built by the next.
class Widgets : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        savedtypes = noofcreaturestatics;
        std::strcpy(worldname, "GORIKA");
    }
    void TearDown() override
    {
        noofcreaturestatics = savedtypes;
        // Names are blanked, not restored: entries 0 to CREATURE_MAXTYPES - 1 are empty after a
        // test, whatever they held before it.
        for (int t = 0; t < CREATURE_MAXTYPES; t++) creaturestatics[t].name[0] = 0;
    }
    int savedtypes = 0;
};
} // namespace

TEST_F(Widgets, TextGeometryAndFlyIn)
{
    MENU_buildscreen(SCREEN_START);
    const Widget& w = widgets[1];
    EXPECT_EQ(textof(1), "Single Player");
    EXPECT_EQ(w.centrex, 320);
    EXPECT_EQ(w.centrey, 126);
    // The text has 13 characters, and 13 x 24 gives the 312 expected here.
    EXPECT_EQ(w.width, 312);
    EXPECT_EQ(w.height, 24);
    EXPECT_EQ(w.imageslot, -1);
    EXPECT_EQ(keydelay, 10);

    // An animated widget draws four numbers: two offsets and two more that are not used.
    srand(7);
    // Repeats the expected draws from the same seed: x lies in -300..299 and y in -200..199, and x
    // must be drawn first.
    int a = rand() % 600 - 300, b = rand() % 400 - 200;
    rand();
    rand();
    // The fifth number of the sequence. If MENU_addtext drew more or fewer than four, the rand()
    // check after it would return a different one.
    int next = rand();
    srand(7);
    noofwidgets = nooftexts = 0;
    int k = MENU_addtext(1, 0, 0, 8, "x", 255);
    EXPECT_EQ(widgets[k].flyx, a);
    EXPECT_EQ(widgets[k].flyy, b);
    EXPECT_EQ(rand(), next);
    // With 0 as the first argument the widget gets no fly-in offset and stays at its place.
    k = MENU_addtext(0, 0, 0, 8, "x", 255);
    EXPECT_EQ(widgets[k].flyx, 0);
    EXPECT_EQ(widgets[k].flyy, 0);
}

// The widget numbers the controller and the frame address, screen by screen.
TEST_F(Widgets, WidgetNumbersPerScreen)
{
    struct Case
    {
        int screen;
        int first, count; // the list the controller cycles
        const char* firsttext;
        const char* lasttext;
    };
    const Case cases[] = {
        {SCREEN_START, 1, 7, "Single Player", "Quit The Harrowing"},
        {SCREEN_ESCAPE, 1, 7, "Return to challenge", "Quit The Harrowing"},
        {SCREEN_OPTIONS, 1, 8, "Game", "Back"},
        {SCREEN_SINGLE, 1, 5, "Start New Game", "Back"},
        {SCREEN_QUIT, 2, 2, "No", "Yes"},
        {SCREEN_MULTI, 1, 4, "Connection Method", "Back"},
        {SCREEN_SAVECONFIG, 1, 9, "CFG Slot 1 :", "Back"},
        {SCREEN_LOADCONFIG, 1, 10, "Default Config", "Back"},
        {SCREEN_PLAYER, 1, 3, "Outfits", "Back"},
        {SCREEN_SAVEGAME, 1, 1, "Back", "Back"},
        {SCREEN_LOADGAME, 1, 1, "Back", "Back"},
        {SCREEN_VIDEO, 1, 7, "Driver", "Back"},
        {SCREEN_AUDIO, 1, 6, "Sound quality", "Back"},
        {SCREEN_GAMEOPTIONS, 1, 7, "Crosshair", "Back"},
        {SCREEN_RESOURCEOPTIONS, 1, 2, "Command list as icons", "Back"},
        {SCREEN_MAP, 5, 27, "   SATAN   ", "  MANTAKI HIVES   "},
        {SCREEN_LOADING, 1, 10, "removed", "Textures"},
    };
    opticons = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.screen);
        MENU_buildscreen(c.screen);
        EXPECT_EQ(textof(c.first), c.firsttext);
        // The range is inclusive, hence the - 1: the map's 27 entries from widget 5 end at 5 + 27
        // - 1 = 31.
        EXPECT_EQ(textof(c.first + c.count - 1), c.lasttext);
        // None of the screens in the table may add image slots beyond the MENU_TILES ones.
        EXPECT_EQ(noofimages, MENU_TILES);
    }
    MENU_buildscreen(SCREEN_SINGLE);
    EXPECT_EQ(textof(MENU_DIFFICULTYWORD), "Angelic");
    MENU_buildscreen(SCREEN_SAVECONFIG);
    EXPECT_EQ(widgets[10].centrey - widgets[10].height / 2, 114); // slot 1's name beside its label
    // On the save screen labels are widgets 1 to 8, Back is 9 and slot names are 10 to 17, so a
    // name sits 9 above its label. With widget 0 that makes 18.
    EXPECT_EQ(widgets[17].centrey, widgets[8].centrey);
    EXPECT_EQ(noofwidgets, 18);
    MENU_buildscreen(SCREEN_LOADCONFIG);
    // The load screen has Default Config in front, which moves labels to 2 to 9 and names to 11 to
    // 18; the distance stays 9 and the total becomes 19.
    EXPECT_EQ(widgets[11].centrey, widgets[2].centrey);
    EXPECT_EQ(widgets[18].centrey, widgets[9].centrey);
    EXPECT_EQ(noofwidgets, 19);
    MENU_buildscreen(SCREEN_MAP);
    EXPECT_EQ(textof(1), "Challenge");
    EXPECT_EQ(textof(4), "Quit");
    EXPECT_EQ(textof(30), "      GORIKA      ");
    for (int s : {SCREEN_GAMEOVER, SCREEN_TITLE})
    {
        MENU_buildscreen(s);
        EXPECT_EQ(noofwidgets, 0);
    }
    MENU_buildscreen(SCREEN_WORLDINFO);
    EXPECT_STREQ(imagenames[19], "data\\panel\\Backgrounds\\GORIKA20.bmp");
}

TEST_F(Widgets, ResourceScreenLayout)
{
    // Types are numbered from 1, so a count of 2 covers entries 1 and 2, and entry 0 is left
    // alone.
    noofcreaturestatics = 2;
    std::strcpy(creaturestatics[1].name, "Tovan");
    std::strcpy(creaturestatics[2].name, "Pithound");
    MENU_buildscreen(SCREEN_RESOURCE);
    EXPECT_EQ(noofwidgets, 257);
    EXPECT_EQ(nooftexts, 89);
    EXPECT_EQ(noofimages, 20 + 168);
    EXPECT_EQ(gamerunning, 1);
    EXPECT_STREQ(imagenames[0], "data\\panel\\Backgrounds\\rd0.bmp");
    EXPECT_EQ(textof(MENU_GROUPS), "GROUPS");
    EXPECT_EQ(textof(MENU_CONTROLS), "CONTROLS");
    EXPECT_EQ(textof(23), "(Hunter)");
    EXPECT_EQ(imageof(MENU_BARS), "data\\panel\\images\\red.bmp");
    EXPECT_EQ(imageof(MENU_BARS + 36), "data\\panel\\images\\red.bmp");
    EXPECT_EQ(textof(MENU_HEADERS), "NAME           ");
    EXPECT_EQ(textof(MENU_ROSTERLINES - 1), "Gr");
    EXPECT_EQ(widgets[MENU_ROSTERLINES + 36].centrey, widgets[MENU_BARS + 36].centrey);
    EXPECT_EQ(imageof(MENU_TABFRAMES), "data\\panel\\images\\a_1_1.bmp");
    // Eight tabs of four frames run consecutively: a_8_4 is at offset 7 x 4 + 3 = 31.
    EXPECT_EQ(imageof(MENU_TABFRAMES + 31), "data\\panel\\images\\a_8_4.bmp");
    EXPECT_EQ(textof(137), "Demons");
    EXPECT_EQ(imageof(147), "data\\panel\\images\\rpan6.bmp");
    EXPECT_EQ(imageof(MENU_DEMONGRID + 1), "data\\panel\\images\\i_Pithound.bmp");
    EXPECT_EQ(textof(223), "Pithound");
    EXPECT_EQ(textof(239), "aaaaaaaaaaaaaaaaaaa");
    EXPECT_EQ(imageof(MENU_RBAR), "data\\panel\\panel\\rbar.bmp");
    EXPECT_EQ(widgets[MENU_RBAR].active, 0);
    EXPECT_EQ(imageof(MENU_PREVIEWFRAMEWIDGET), "data\\panel\\images\\mask1_1_1.bmp");
    EXPECT_EQ(imageof(256), "data\\panel\\images\\mask1_2_8.bmp");
    for (int w = MENU_PREVIEWFRAMEWIDGET; w <= 256; w++) EXPECT_EQ(widgets[w].active, 0) << w;
    // The sixteen frame images are consecutive slots from widget 241's.
    EXPECT_EQ(widgets[256].imageslot, widgets[MENU_PREVIEWFRAMEWIDGET].imageslot + 15);
}

// Each grid: side, cell size, the cells that show entries, and the widgets parked off the layout.
TEST_F(Widgets, GridCellsAndParkedWidgets)
{
    struct Case
    {
        int types;
        int side, cell;
    };
    // One type and nine types both give a side of 3, so the grid does not shrink below that for a
    // single entry, and nine fill it exactly.
    for (const Case& c : {Case{1, 3, 106}, Case{9, 3, 106}})
    {
        SCOPED_TRACE(c.types);
        noofcreaturestatics = c.types;
        MENU_buildscreen(SCREEN_RESOURCE);
        EXPECT_EQ(gridside[0], c.side);
        const Widget& last = widgets[MENU_DEMONGRID + c.side * c.side - 1];
        EXPECT_EQ(last.width, c.cell);
        // Turns the centre back into the left edge: for side 3 the last column starts at 40 + 2 x
        // 106 = 252. The row check does the same from 112, giving 324.
        EXPECT_EQ(last.centrex - c.cell / 2, 40 + (c.side - 1) * c.cell);
        EXPECT_EQ(last.centrey - c.cell / 2, 112 + (c.side - 1) * c.cell);
        for (int i = 0; i < c.side * c.side; i++)
        {
            bool entry = i < c.types;
            // A used cell holds the type number, which is the cell index plus 1; an empty one
            // holds -1. With one type, cell 0 holds 1 and cells 1 to 8 hold -1.
            EXPECT_EQ(gridcell[0][i], entry ? i + 1 : -1) << i;
            EXPECT_EQ(imageof(MENU_DEMONGRID + i) == "data\\panel\\images\\inone.bmp", !entry) << i;
        }
        for (int i = c.side * c.side; i < MENU_GRIDCELLS; i++)
        {
            // Parked cells keep their widget numbers, so the numbers after them do not move.
            // Centre 804 and width 8 put the left edge at 800.
            EXPECT_EQ(widgets[MENU_DEMONGRID + i].centrex, 804) << i;
            EXPECT_EQ(widgets[MENU_DEMONGRID + i].width, 8) << i;
        }
    }
    // Spells (11) in 4 x 4 cells of 80, items (18) in 5 x 5 of 64: nothing parked.
    EXPECT_EQ(gridside[1], 4);
    // Grids follow each other 25 widgets apart whatever their side. Offset 25 + 15 is the last
    // cell of the 4 x 4 grid and 25 + 16 the first parked one.
    EXPECT_EQ(widgets[MENU_DEMONGRID + 25 + 15].width, 80);
    EXPECT_EQ(widgets[MENU_DEMONGRID + 25 + 16].centrex, 804);
    EXPECT_EQ(gridside[2], 5);
    EXPECT_EQ(widgets[MENU_DEMONGRID + 50 + 24].width, 64);
    EXPECT_EQ(imageof(MENU_DEMONGRID + 50 + 24), "data\\panel\\images\\inone.bmp");
    for (int i = 0; i < 18; i++)
    {
        const std::string img = imageof(MENU_DEMONGRID + 50 + i);
        // The picture depends on the item number stored in the cell, not on the cell's position:
        // item 1 has o_keyh, the others o_key.
        EXPECT_EQ(img,
                  gridcell[2][i] == 1 ? "data\\panel\\images\\o_keyh.bmp" : "data\\panel\\images\\o_key.bmp");
    }
}

// A type name of 63 characters makes a path longer than the image slot: it is cut, not overrun.
TEST_F(Widgets, LongTypeNameIsCutToTheSlot)
{
    noofcreaturestatics = 1;
    // The full path would take 20 characters of prefix, 63 of name and 4 of extension, 87 in all.
    std::memset(creaturestatics[1].name, 'n', 63);
    creaturestatics[1].name[63] = 0;
    MENU_buildscreen(SCREEN_RESOURCE);
    const std::string img = imageof(MENU_DEMONGRID);
    EXPECT_EQ(img.size(), (size_t)MENU_IMAGELEN - 1);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(img.rfind("data\\panel\\images\\i_nnn", 0), 0u);
    EXPECT_EQ(textof(223), "Pithound"); // the next widgets are where they belong
}

TEST_F(Widgets, SlotLabelsFromTheConfigurationFiles)
{
    fs::path old = fs::current_path();
    // The process id keeps test runs going on at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("gw_widgets_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "Config");
    // The temporary stream closes at the end of the statement, so the content is on disk before
    // the screen is built. This file has no configname word, which must give "Not named".
    std::ofstream(dir / "Config" / "cfg3.cfg") << "setkey w forward\n";
    std::ofstream(dir / "Config" / "cfg5.cfg") << "configname Mine\n";
    // Slot files are opened by paths relative to the working folder, so the build has to happen
    // between this change and the one back. The folder is removed only after leaving it.
    fs::current_path(dir);
    MENU_buildscreen(SCREEN_LOADCONFIG);
    fs::current_path(old);
    fs::remove_all(dir);
    const char* const want[8] = {"UNUSED", "UNUSED", "Not named", "UNUSED",
                                 "Mine",   "UNUSED", "UNUSED",    "UNUSED"};
    for (int i = 0; i < 8; i++)
    {
        EXPECT_EQ(textof(11 + i), want[i]) << i;
        // Labels of different lengths share a left edge at 324, so the centre moves with the
        // width.
        EXPECT_EQ(widgets[11 + i].centrex - widgets[11 + i].width / 2, 324) << i;
    }
}

TEST_F(Widgets, HighlightsOfTheMapAndTheRoster)
{
    MENU_buildscreen(SCREEN_MAP);
    struct MapCase
    {
        int row, column, widget;
    };
    // Widget numbers run on from row to row while columns can be skipped: row 0 column 3 is widget
    // 5, and row 1 column 1 is already widget 6.
    for (const MapCase& c : {MapCase{0, 3, 5}, MapCase{1, 1, 6}, MapCase{1, 2, 7}, MapCase{2, 0, 8},
                             MapCase{7, 2, 30}, MapCase{7, 3, 31}})
    {
        maprow = c.row;
        mapcolumn = c.column;
        MENU_highlightmap(64, 255);
        // Checks all 27 map widgets, so a highlight left over from the previous case would fail
        // too.
        for (int w = 5; w <= 31; w++)
            EXPECT_EQ(widgets[w].alpha, w == c.widget ? 255 : 64) << c.row << c.column;
    }
    maprow = mapcolumn = 0;

    MENU_buildscreen(SCREEN_RESOURCE);
    // The subfocus picks the list that has the focus: 0 the roster rows, 1 the controls, 2 the
    // groups. The selected entry gets 255, others in that list 128, and lists without focus 64.
    rostersubfocus = 0;
    rosterrow = 3;
    MENU_highlightroster();
    EXPECT_EQ(widgets[70].alpha, 255);
    EXPECT_EQ(widgets[69].alpha, 128);
    EXPECT_EQ(widgets[MENU_GROUPS].alpha, 64);
    rostersubfocus = 1;
    rostercontrol = 7;
    MENU_highlightroster();
    EXPECT_EQ(widgets[21].alpha, 255);
    EXPECT_EQ(widgets[22].alpha, 255); // the last entry's three lines light together
    EXPECT_EQ(widgets[23].alpha, 255);
    EXPECT_EQ(widgets[13].alpha, 128);
    rostersubfocus = 2;
    rostergroup = 0;
    MENU_highlightroster();
    EXPECT_EQ(widgets[1].alpha, 255);
    // rostercontrol is still 7, but its lines drop to 64 because the focus has moved to the
    // groups.
    EXPECT_EQ(widgets[22].alpha, 64);
    // The fixture does not restore these selections, so they are cleared here for later tests.
    rostersubfocus = rostercontrol = rostergroup = rosterrow = 0;
}
