// test_demoshell.cpp: the demo shell's rules: which display driver a profile name picks, the
// "&Modes" item data and column breaks, the frame rate, and the profile and menu services under
// them.
#include <gtest/gtest.h>

#include "demo/demo.h"
#include "platform/menu.h"
#include "platform/profile.h"
#include "platform/video.h"
#include "platform/window.h"
#include "platform/dialog.h"
#include "tests/testutil.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
// A wanted name matches, ignoring case, either the driver's bare name or the full "description
// (name)" form that the Device menu shows. The description alone is refused, and so is an empty
// name, so a profile without a Device entry picks no driver by accident.
TEST(DemoShell, ADeviceNamePicksADriverByNameOrByDescriptionAndName)
{
    struct Case
    {
        const char* wanted;
        int match;
    } cases[] = {
        {"", 0},
        {"display", 1},
        {"DISPLAY", 1},
        {"Primary Display Driver (display)", 1},
        {"primary display driver (DISPLAY)", 1},
        {"Primary Display Driver", 0},
        {"Other Driver (other)", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(demo::DEMO_matchname(c.wanted, "Primary Display Driver", "display"), c.match) << c.wanted;
}

TEST(DemoShell, ModeItemDataPacksWidthHeightAndDepth)
{
    // Width fills bits 0 to 11, height bits 12 to 23 and depth the top 8 bits, so neither side may
    // pass 4095 without spilling into the next field. Here 800 + 600 x 4096 + 16 x 16777216 gives
    // 270893856.
    uint32_t code = demo::DEMO_modecode(800, 600, 16);
    EXPECT_EQ(code, 800u | 600u << 12 | 16u << 24);
    EXPECT_EQ(code & 0xFFF, 800u);
    EXPECT_EQ((code >> 12) & 0xFFF, 600u);
    EXPECT_EQ(code >> 24, 16u);
    // Two modes of one size differ in the top byte alone, so the depth must be part of the code
    // for a menu item to tell them apart.
    EXPECT_NE(demo::DEMO_modecode(640, 480, 8), demo::DEMO_modecode(640, 480, 16));
}

TEST(DemoShell, LongMenusBreakIntoColumnsEveryScreenfulOfRows)
{
    // 480 / 19 is 25.26, and the part row is dropped: a column holds only entries that fit whole.
    EXPECT_EQ(demo::DEMO_menurows(480, 19), 25);
    EXPECT_EQ(demo::DEMO_menurows(480, 0), 480 / PMENU_barheight()) << "an entry height of 0 uses the bar's";
    int rows = 25;
    // A break falls on each positive multiple of the row count. Entry 0 already stands at the top
    // of the first column, so it needs none, and a row count of 0 never breaks.
    EXPECT_FALSE(demo::DEMO_newcolumn(0, rows));
    EXPECT_FALSE(demo::DEMO_newcolumn(24, rows));
    EXPECT_TRUE(demo::DEMO_newcolumn(25, rows));
    EXPECT_FALSE(demo::DEMO_newcolumn(26, rows));
    EXPECT_TRUE(demo::DEMO_newcolumn(50, rows));
    EXPECT_FALSE(demo::DEMO_newcolumn(5, 0));
}

TEST(DemoShell, FrameRateIsFramesPerElapsedSecondRoundedDown)
{
    // 31 frames in 1023 ms make 30.3 a second and give 30; one frame in 1001 ms makes 0.999 and
    // gives 0. No elapsed time also gives 0.
    EXPECT_EQ(demo::DEMO_framespersecond(31, 1023), 30);
    EXPECT_EQ(demo::DEMO_framespersecond(30, 1000), 30);
    EXPECT_EQ(demo::DEMO_framespersecond(1, 1001), 0);
    EXPECT_EQ(demo::DEMO_framespersecond(5, 0), 0);
}

TEST(DemoShell, ProfileStringsKeepOtherSectionsAndKeys)
{
    std::string path = std::string(GW_BINARY_DIR) + "/demoprofile.ini";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the profile calls read it.
    std::ofstream(path) << "[Other]\nDevice=kept\n[The Harrowing]\nColour=blue\n";
    setenv("PLATFORM_PROFILE", path.c_str(), 1);
    char out[128];
    // Device exists at this point, but only under [Other]. The empty default must come back, which
    // shows that a lookup stays inside its own section.
    PPRO_getstring("The Harrowing", "Device", "", out, sizeof out);
    EXPECT_STREQ(out, "");
    ASSERT_TRUE(PPRO_writestring("The Harrowing", "Device", "Primary Display Driver (display)"));
    // Section and key are both found whatever their case.
    PPRO_getstring("the harrowing", "device", "", out, sizeof out);
    EXPECT_STREQ(out, "Primary Display Driver (display)");
    PPRO_getstring("Other", "Device", "", out, sizeof out);
    EXPECT_STREQ(out, "kept");
    PPRO_getstring("The Harrowing", "Colour", "", out, sizeof out);
    EXPECT_STREQ(out, "blue");
    // Eight bytes hold the seven letters of "Primary" and the terminator: a long value is cut to
    // fit and still ends in a null.
    char small[8];
    PPRO_getstring("The Harrowing", "Device", "", small, sizeof small);
    EXPECT_STREQ(small, "Primary");
    unsetenv("PLATFORM_PROFILE");
}

// Setting one key killed as the profile is opened for writing, or just before the new profile
// takes the old one's place, leaves every section and key as it was.
TEST(DemoShell, KilledProfileWriteKeepsEverySection)
{
    // The process id keeps test processes running at the same time off each other's file.
    std::string path = std::string(GW_BINARY_DIR) + "/demoprofile_kill_" + std::to_string(getpid()) + ".ini";
    const std::string before = "[Other]\nDevice=kept\n[The Harrowing]\nColour=blue\nDevice=old\n";
    setenv("PLATFORM_PROFILE", path.c_str(), 1);
    // Each setting joins an operation to the start of the profile's file name, so renaming the
    // file above means changing both strings too.
    for (const char* setting : {"open:demoprofile_kill_", "rename:demoprofile_kill_"})
    {
        SCOPED_TRACE(setting);
        // Each pass starts from the same bytes, so the outcome of one kill cannot hide that of the
        // next.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << before;
        EXPECT_TRUE(testutil::killedat(setting, [] { PPRO_writestring("The Harrowing", "Device", "new"); }));
        EXPECT_EQ(testutil::readfile(path), before);
        char out[32];
        PPRO_getstring("Other", "Device", "", out, sizeof out);
        EXPECT_STREQ(out, "kept");
        PPRO_getstring("The Harrowing", "Colour", "", out, sizeof out);
        EXPECT_STREQ(out, "blue");
        PPRO_getstring("The Harrowing", "Device", "", out, sizeof out);
        EXPECT_STREQ(out, "old");
    }
    // An undisturbed write replaces the value where it stands, leaves the other lines in order,
    // and leaves no .tmp file behind even after the killed attempts.
    ASSERT_TRUE(PPRO_writestring("The Harrowing", "Device", "new"));
    EXPECT_EQ(testutil::readfile(path), "[Other]\nDevice=kept\n[The Harrowing]\nColour=blue\nDevice=new\n");
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    std::filesystem::remove(path);
    unsetenv("PLATFORM_PROFILE");
}

TEST(DemoShell, MenuEntriesAreFoundByCommandAndPopupsDeletedByPosition)
{
    // The menu bar is shared by the whole program. Clearing it first makes the positions count
    // from 0, and clearing it at the end leaves nothing for later tests.
    PMENU_clear();
    EXPECT_EQ(PMENU_appendpopup("&Cube"), 0);
    EXPECT_EQ(PMENU_appendpopup("&Device"), 1);
    EXPECT_EQ(PMENU_appendpopup("&Modes"), 2);
    PMENU_appenditem(1, "Primary Display Driver (display)", 200);
    // The returned item position is what the next call needs to attach the mode code to this
    // entry.
    int item = PMENU_appenditem(2, "640x480x16", 100);
    PMENU_setitemdata(2, item, demo::DEMO_modecode(640, 480, 16));
    char text[128];
    // The result is the text's length without its terminator, 32 here; an unknown command gives 0.
    EXPECT_EQ(PMENU_getstring(200, text, sizeof text), 32);
    EXPECT_STREQ(text, "Primary Display Driver (display)");
    EXPECT_EQ(PMENU_getstring(999, text, sizeof text), 0);
    // Deleting a popup takes its items along, so command 100 can no longer be found. A position
    // past the last popup is refused.
    EXPECT_TRUE(PMENU_deletepopup(2));
    EXPECT_EQ(PMENU_popupcount(), 2);
    EXPECT_FALSE(PMENU_findcommand(100, nullptr, nullptr));
    EXPECT_FALSE(PMENU_deletepopup(5));
    PMENU_clear();
}
TEST(DemoShell, PausingForAMenuRedrawsTheMenuBarAndTheWindowFrameOnce)
{
    // The draw counters run on from whatever was drawn before, so the test compares against their
    // starting values.
    const int bars = PWIN_menubardraws(), frames = PWIN_framedraws();
    demo::DEMO_pause(1);
    EXPECT_EQ(PWIN_menubardraws(), bars + 1);
    EXPECT_EQ(PWIN_framedraws(), frames + 1);
    demo::DEMO_pause(0); // resuming draws nothing of its own
    EXPECT_EQ(PWIN_menubardraws(), bars + 1);
    EXPECT_EQ(PWIN_framedraws(), frames + 1);
}
TEST(DemoShell, TheDeviceAndModesMenusListDriversAndModesWithTheirCommands)
{
    PMENU_clear();
    // The positions checked below rely on this popup standing first: Device then lands at 1 and
    // Modes at 2.
    PMENU_appendpopup("&Cube");
    demo::DEMO_builddevicemenu();
    ASSERT_EQ(PMENU_popupcount(), 2);
    EXPECT_STREQ(PMENU_popuptitle(1), "&Device");
    ASSERT_GE(PMENU_itemcount(1), 1);
    EXPECT_STREQ(PMENU_itemtext(1, 0), "Primary Display Driver (display)");
    EXPECT_EQ(PMENU_itemcommand(1, 0), 200);
    // A further driver takes the next command.
    int position = 1;
    // The position is read and then advanced: it goes in as 1, gives command 200 + 1, and comes
    // out as 2 for the next driver.
    EXPECT_TRUE(demo::DEMO_adddriveritem(nullptr, "Second Card", "card2", &position));
    EXPECT_EQ(position, 2);
    EXPECT_STREQ(PMENU_itemtext(1, PMENU_itemcount(1) - 1), "Second Card (card2)");
    EXPECT_EQ(PMENU_itemcommand(1, PMENU_itemcount(1) - 1), 201);

    // With no display object the modes menu is rebuilt empty, as the third menu; each mode the
    // enumeration gives appends "WxHxB" with command 100 + its place and its code as data.
    demo::DEMO_buildmodesmenu();
    demo::DEMO_buildmodesmenu();
    ASSERT_EQ(PMENU_popupcount(), 3) << "rebuilt in place, not added again";
    EXPECT_STREQ(PMENU_popuptitle(2), "&Modes");
    EXPECT_EQ(PMENU_itemcount(2), 0);
    // Modes count from 0 again on their own command base, so the second one gets 100 + 1.
    position = 0;
    const PVID_ModeDesc modes[2] = {{640, 480, 16, 0}, {800, 600, 8, 0}};
    for (const PVID_ModeDesc& m : modes) EXPECT_TRUE(demo::DEMO_addmodeitem(&m, &position));
    ASSERT_EQ(PMENU_itemcount(2), 2);
    EXPECT_STREQ(PMENU_itemtext(2, 1), "800x600x8");
    EXPECT_EQ(PMENU_itemcommand(2, 1), 101);
    EXPECT_EQ(PMENU_itemdata(2, 1), 800u | 600u << 12 | 8u << 24);
    PMENU_clear();
}

TEST(DemoShell, TheAboutBoxStartsAndEndsOnlyOnOk)
{
    // The result 1 marks a message as handled and 0 as left alone, as in a Windows dialog
    // procedure.
    EXPECT_EQ(demo::DEMO_aboutproc(0, PDM_INITDIALOG, 0, 0), 1);
    EXPECT_EQ(demo::DEMO_aboutproc(0, PWM_COMMAND, 2, 0), 0) << "only command 1 ends it";
}
} // namespace
