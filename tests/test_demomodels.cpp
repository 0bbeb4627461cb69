// test_demomodels.cpp: the demo's creature models: "creature.txt" rows, model 1's definition
// file with its start frames, the refusal of counts beyond the tables, and the models' shared
// table of 100 textures.
#include <gtest/gtest.h>

#include "demo/demo.h"
#include "core/oswin.h"
#include "tests/renderfixture.h"
#include "tests/testutil.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace
{
void writefile(const fs::path& p, const std::string& text)
{
    // A bare file name has an empty parent path, which create_directories would report as an
    // error. The temporary stream closes at the end of its statement, so the text is on disk
    // before a reader opens it.
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// One word for each of the 16 values that row() writes, from the model number to the animation
// count.
const char* const HEADINGS = "a b c d e f g h i j k l m n o p\n";

std::string row(int n, const char* name, int textures, int anims)
{
    // The 30 is the row's own frame total, which a model without animations keeps. "idle" becomes
    // the idle sound's path, and the name also leads to the definition file and the texture files.
    return std::to_string(n) + " " + name + " 30 6 4 8 3.0 10.0 10 " + std::to_string(textures) +
           " \n0 \n1.0 \nidle \nhit \n0.8 \n" + std::to_string(anims) + " \n";
}

// An animation row: name, spare, kind, frames, keys with their frames and rates, motion key,
// four reals, two spares, turn rate, follow count with its three lists, gesture, sound.
std::string anim(const char* name, int frames)
{
    // After the frame count come 2 keys at frames 1 and 2 with rates 5 and 5, motion key 0, and
    // the reals 0, 0, 1.5 and 1, of which 1.5 is the forward thrust. The follow count of 1 gives
    // its three lists one entry each.
    return std::string(name) + " 0 1 " + std::to_string(frames) +
           " 2 1 2 5 5 0 0 0 1.5 1 0 0 3 1 1 0 1 lbutton step \n";
}

class DemoModels : public ::testing::Test
{
  protected:
    fs::path dir, old;
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::path(GW_BINARY_DIR) / "demomodels" / info->name();
        // A log or data file from an earlier run could satisfy a check by itself, so the directory
        // starts empty.
        fs::remove_all(dir);
        fs::create_directories(dir);
        old = fs::current_path();
        // The readers take paths relative to the working directory. The log is opened after the
        // change so that it lands in the test's own directory, where log() looks for it.
        fs::current_path(dir);
        LOG_open("debug.log");
    }
    void TearDown() override
    {
        LOG_close();
        fs::current_path(old);
    }
    std::string log() { return testutil::readfile(dir / "debug.log"); }
};

// Animations count from 1, while sounds and texture names count from 0. Lengths 8, 6 and 5 give
// starts 0, 8 and 8 + 6 = 14, and the total is 14 + 5 = 19.
TEST_F(DemoModels, StartFramesAreTheRunningSumsAndTheirTotalReplacesTheRows)
{
    writefile("data/objects/creatures/creature.txt", std::string("models 2\ncharacters 6\nmodel 0\n") +
                                                         HEADINGS + row(1, "hero", 1, 3) +
                                                         row(2, "rat", 2, 0));
    writefile("data/objects/creatures/hero.txt", "DEF \nanimations 3\nsensitivity 2\nsounds 2 a b \n"
                                                 "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21\n" +
                                                     anim("stand", 8) + anim("walk", 6) + anim("run", 5));
    ASSERT_EQ(demo::READ_creaturestatics("data/objects/creatures/creature.txt"), 2);
    const demo::Model& hero = demo::models[1];
    EXPECT_EQ(hero.animcount, 3);
    EXPECT_EQ(hero.anims[1].startframe, 0);
    EXPECT_EQ(hero.anims[2].startframe, 8);
    EXPECT_EQ(hero.anims[3].startframe, 14);
    EXPECT_EQ(hero.totalframes, 19) << "the animations' sum, not the row's 30";
    EXPECT_EQ(hero.mousesensitivity, 2);
    EXPECT_STREQ(hero.sounds[1], "data\\sounds\\b.pcm");
    EXPECT_FLOAT_EQ(hero.anims[2].forwardthrust, 1.5f);
    EXPECT_STREQ(hero.anims[2].gesture, "lbutton");
    EXPECT_EQ(hero.anims[2].follows[1], 1);
    EXPECT_EQ(demo::models[2].totalframes, 30) << "a model without animations keeps its row's count";
    EXPECT_STREQ(demo::models[2].texnames[1], "data\\objects\\creatures\\textures\\rat1.bmp");
    EXPECT_STREQ(demo::models[2].idlesound, "data\\sounds\\idle.pcm");
    EXPECT_EQ(demo::charactercount, 6);
}

// Too many models refuse the whole file, with a result of 0. A bad character, texture or animation
// count is only set to 0 and logged, and the model itself is still counted.
TEST_F(DemoModels, CountsBeyondTheTablesAreRefused)
{
    writefile("data/objects/creatures/creature.txt",
              std::string("models 25\ncharacters 6\nmodel 0\n") + HEADINGS);
    EXPECT_EQ(demo::READ_creaturestatics("data/objects/creatures/creature.txt"), 0);
    EXPECT_NE(log().find("25 models"), std::string::npos);

    writefile("data/objects/creatures/creature.txt",
              std::string("models 1\ncharacters 900\nmodel 0\n") + HEADINGS + row(1, "hero", 101, 2));
    writefile("data/objects/creatures/hero.txt", "DEF \nanimations 60\nsensitivity 1\nsounds 0 \n");
    EXPECT_EQ(demo::READ_creaturestatics("data/objects/creatures/creature.txt"), 1);
    EXPECT_EQ(demo::charactercount, 0);
    EXPECT_EQ(demo::models[1].texturecount, 0);
    EXPECT_EQ(demo::models[1].animcount, 0);
    std::string l = log();
    EXPECT_NE(l.find("900 characters"), std::string::npos);
    EXPECT_NE(l.find("101 textures of a model"), std::string::npos);
    EXPECT_NE(l.find("60 animations"), std::string::npos);

    // Keys beyond a row's 39 stop the table at the row before.
    writefile("data/objects/creatures/creature.txt",
              std::string("models 1\ncharacters 2\nmodel 0\n") + HEADINGS + row(1, "hero", 0, 2));
    // The second row claims 45 keys but lists few values. The reader must stop at the count,
    // keeping "stand" as the one animation, because nothing after it can be lined up with the
    // fields.
    writefile("data/objects/creatures/hero.txt", "DEF \nanimations 2\nsensitivity 1\nsounds 0 \n"
                                                 "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21\n" +
                                                     anim("stand", 4) + "walk 0 2 4 45 1 2 3\n");
    demo::READ_creaturestatics("data/objects/creatures/creature.txt");
    EXPECT_EQ(demo::models[1].animcount, 1);
    EXPECT_NE(log().find("45 keys"), std::string::npos);
}

TEST_F(DemoModels, LongNamesAreCutAndPathsThatDoNotFitRefused)
{
    // The texture folders alone take 32 characters, so with 50 more for the name the path does not
    // fit. The texture name is left empty instead of cut, and the model is still counted.
    std::string longname(50, 'q');
    writefile("data/objects/creatures/creature.txt",
              std::string("models 1\ncharacters 2\nmodel 0\n") + HEADINGS + row(1, longname.c_str(), 1, 0));
    EXPECT_EQ(demo::READ_creaturestatics("data/objects/creatures/creature.txt"), 1);
    EXPECT_EQ(demo::models[1].texnames[0][0], 0);
    EXPECT_NE(log().find("is refused"), std::string::npos);
}

TEST_F(DemoModels, TheSharedTableOfAHundredTexturesStopsTheRestUntextured)
{
    // The models are filled in directly, with no files read. Assigning a fresh Model first removes
    // what an earlier test left in the same slots.
    demo::modelcount = 2;
    for (int n = 1; n <= 2; n++)
    {
        demo::models[n] = demo::Model{};
        demo::models[n].texturecount = 60;
        for (int k = 0; k < 60; k++)
            std::snprintf(demo::models[n].texnames[k], demo::NAMELEN, "none%d.bmp", k);
    }
    static demo::TexObject table[demo::MAXKINDTEXTURES];
    TestDevice d;
    EXPECT_EQ(demo::DEMO_loadmodeltextures(d.device, table), 100);
    // Model 1 takes entries 0 to 59 and model 2 the remaining 40, so its texture 39 gets 60 + 39 =
    // 99 and texture 40 gets -1. The named files do not exist, yet their entries still count.
    EXPECT_EQ(demo::models[2].textures[39], 99);
    EXPECT_EQ(demo::models[2].textures[40], -1);
    EXPECT_NE(log().find("more than 100 textures"), std::string::npos);
    demo::modelcount = 0;
}
} // namespace
