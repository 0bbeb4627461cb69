// test_menuresources.cpp: the mode resources and the menu drawer: the texture list after screen
// switches, a trip into play and a device rebuild; the fly-in; the lens-flare reader.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "core/globals.h"
#include "core/oswin.h"
#include "render/textures.h"
#include "shell/deviceobjects.h"
#include "tests/renderfixture.h"
#include "tests/soundfixture.h"
#include "ui/menu.h"
#include "ui/menuresources.h"
#include "ui/panelquad.h"
#include "ui/widgets.h"

namespace fs = std::filesystem;

namespace
{
// Runs inside a folder of its own (a copy of the sample content where the test needs it).
class MenuResources : public ::testing::Test
{
  protected:
    fs::path old, dir;
    void SetUp() override
    {
        old = fs::current_path();
        dir = fs::temp_directory_path() / ("gw_menures_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
        std::strcpy(worldname, "FLARES");
    }
    void TearDown() override
    {
        fs::current_path(old);
        fs::remove_all(dir);
        currentscreen = nextscreen = 0;
        gamerunning = 0;
        d3ddevice = nullptr;
    }
    void write(const std::string& rel, const std::string& text)
    {
        fs::create_directories((dir / rel).parent_path());
        std::ofstream(dir / rel) << text;
    }
};

// The names of the listed textures, one entry per listed record.
std::multiset<std::string> listed()
{
    std::multiset<std::string> names;
    for (const TextureSlot& s : texturelist)
        if (s.texture) names.insert(s.name);
    return names;
}
} // namespace

// Exactly one mode's textures exist at a time: after screen switches, a round trip through play
// and a rebuild of the device, the list holds what the current screen loaded the first time.
TEST_F(MenuResources, TextureListHoldsOnlyTheCurrentMode)
{
    fs::copy(GW_CONTENT_DIR, dir, fs::copy_options::recursive);
    TEX_cleartexturelist();
    TestDevice dev(64, 64);
    d3ddevice = dev.device;
    currentscreen = -1;
    MENU_setscreen(SCREEN_RESOURCE);
    const std::multiset<std::string> resource = listed();
    const int resourcerecords = TEX_liverecords();
    // Two image slots naming one bitmap hold two textures.
    TextureRecord* bar0 = imagetextures[widgets[MENU_BARS].imageslot];
    TextureRecord* bar1 = imagetextures[widgets[MENU_BARS + 1].imageslot];
    ASSERT_NE(bar0, nullptr);
    EXPECT_NE(bar0, bar1);
    EXPECT_EQ(resource.count("data\\panel\\images\\red.bmp"), (size_t)MENU_ROSTERMAX);
    EXPECT_EQ(resource.count("data\\Panel\\font\\65.bmp"), 1u);

    for (int s : {SCREEN_START, SCREEN_OPTIONS, SCREEN_LOADCONFIG, SCREEN_START, SCREEN_MAP})
    {
        MENU_setscreen(s);
        EXPECT_EQ(listed().count("data\\Panel\\font\\65.bmp"), 0u) << s; // the resource screen's own font
        EXPECT_EQ(listed().count("data\\panel\\images\\red.bmp"), 0u) << s;
    }
    MENU_setscreen(SCREEN_START);
    const std::multiset<std::string> start = listed();
    const int startrecords = TEX_liverecords();
    EXPECT_EQ(start.count("data\\Panel\\font\\big\\65.bmp"), 1u);
    EXPECT_EQ(start.count("data\\panel\\Backgrounds\\b20.bmp"), 1u);

    gamerunning = 1;
    MENU_setscreen(SCREEN_PLAY);
    const std::multiset<std::string> play = listed();
    EXPECT_EQ(play.count("data\\textures\\memory.bmp"), 1u);
    EXPECT_EQ(play.count("data\\Panel\\font\\65.bmp"), 1u);
    EXPECT_EQ(play.count("data\\panel\\Backgrounds\\b20.bmp"), 0u);
    MENU_setscreen(SCREEN_START);
    EXPECT_EQ(listed(), start);
    MENU_setscreen(SCREEN_PLAY);
    EXPECT_EQ(listed(), play);
    MENU_setscreen(SCREEN_START);

    APP_deletedeviceobjects(dev.device, dev.viewport);
    EXPECT_EQ(TEX_liverecords(), 0);
    APP_initdeviceobjects(dev.device, dev.viewport);
    EXPECT_EQ(listed(), start);
    EXPECT_EQ(TEX_liverecords(), startrecords);
    MENU_setscreen(SCREEN_RESOURCE);
    EXPECT_EQ(TEX_liverecords(), resourcerecords);

    currentscreen = 0; // leave nothing behind for the next test
    MENU_deletemodetextures();
    currentscreen = SCREEN_RESOURCE;
    MENU_deletemodetextures();
    EXPECT_EQ(TEX_liverecords(), 0);
}

// Offsets halve toward zero every frame: 1 lands in one frame, -3 goes -1 then 0; each widget
// that lands plays the landing sound once.
TEST_F(MenuResources, FlyInHalvesTowardZero)
{
    LoopbackSounds sounds;
    for (int i = 0; i < 3; i++) ASSERT_TRUE(sounds.add("data\\panel\\sounds\\tinglands.pcm"));
    MENU_buildscreen(SCREEN_TITLE);
    int a = MENU_addtext(0, 100, 100, 8, "A", 255);
    int b = MENU_addtext(0, 100, 120, 8, "B", 255);
    widgets[a].flyx = 1;
    widgets[a].flyy = 0;
    widgets[b].flyx = -3;
    widgets[b].flyy = 40;
    currentscreen = SCREEN_TITLE;
    PANEL_drawmenuscreen(nullptr, 320, 240);
    EXPECT_EQ(widgets[a].flyx, 0);
    EXPECT_EQ(widgets[b].flyx, -1);
    EXPECT_EQ(widgets[b].flyy, 20);
    EXPECT_EQ(LoopbackSounds::playing().size(), 1u);
    PANEL_drawmenuscreen(nullptr, 320, 240);
    EXPECT_EQ(LoopbackSounds::playing().size(), 2u);
    EXPECT_EQ(widgets[b].flyx, 0);
    EXPECT_EQ(widgets[b].flyy, 10);
}

// The flare tables: surplus records read and dropped, texture numbers checked, long names cut,
// and a world without the file has no flares.
TEST_F(MenuResources, LensFlareTable)
{
    std::string text = "Textures 22\nSets 11\n";
    for (int t = 1; t <= 22; t++)
        text += "* " + std::to_string(t) +
                (t == 2 ? " averyveryverylongflarename" : " tex" + std::to_string(t)) + "\n";
    text += "* first 16\n";
    for (int e = 1; e <= 16; e++)
        text += "* " + std::to_string(e) + " " + std::to_string(e) + " 150 10 20 30 40\n";
    text += "* second 3\n* 1 0 0 1 1 1 8\n* 2 21 0 1 1 1 8\n* 3 20 50 200 100 0 16\n";
    for (int s = 3; s <= 11; s++) text += "* set" + std::to_string(s) + " 1\n* 1 1 0 1 2 3 4\n";
    write("data/World/FLARES/LFlares.txt", text);
    PANEL_readlensflares();
    EXPECT_EQ(nooflensflaretextures, LENSFLARE_MAXTEXTURES);
    EXPECT_STREQ(lensflaretextures[0], "tex1");
    EXPECT_STREQ(lensflaretextures[1], "averyveryverylongfl");
    EXPECT_STREQ(lensflaretextures[19], "tex20");
    EXPECT_EQ(nooflensflaresets, LENSFLARE_MAXSETS);
    const FlareSet& first = lensflaresets[0];
    EXPECT_EQ(first.noofelements, LENSFLARE_MAXELEMENTS);
    EXPECT_EQ(first.elements[0].texture, 0); // texture 1 of the file is the first texture
    EXPECT_FLOAT_EQ(first.elements[0].position, 1.5f);
    EXPECT_EQ(first.elements[13].texture, 13);
    EXPECT_EQ(first.elements[13].size, 40);
    const FlareSet& second = lensflaresets[1];
    ASSERT_EQ(second.noofelements, 1); // 0 and 21 name no texture
    EXPECT_EQ(second.elements[0].texture, 19);
    EXPECT_EQ(second.elements[0].red, 200);
    EXPECT_EQ(lensflaresets[9].noofelements, 1);
    EXPECT_EQ(lensflaresets[9].elements[0].blue, 3);

    std::strcpy(worldname, "NOFLARES");
    PANEL_readlensflares();
    EXPECT_EQ(nooflensflaretextures, 0);
    EXPECT_EQ(nooflensflaresets, 0);
    EXPECT_EQ(lensflaresets[0].noofelements, 0);
}
