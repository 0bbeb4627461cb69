// test_e2e_ai.cpp: the sample AI scripts in play, checked from outside: on GORIKA the walker
// seeks the player and raises trigger 0, the guard then runs to the player; the editor's insert
// rewrites the creature state file with where they stand. The compiled seeker image equals the
// golden one, the log shows every mode, and two runs write the same files.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/programrun.h"
#include "tests/testutil.h"

namespace fs = std::filesystem;
using testutil::readfile;

namespace
{
struct Entry
{
    int type, room;
    double x, y, z;
};

// The entries of a creature state file, in file order.
std::vector<Entry> creaturestate(const fs::path& p)
{
    std::vector<Entry> out;
    std::ifstream f(p);
    std::string word;
    Entry e{};
    while (f >> word)
    {
        if (word == "cre_no") f >> e.type;
        if (word == "room_no") f >> e.room;
        if (word == "position")
        {
            f >> e.x >> e.y >> e.z;
            out.push_back(e);
        }
    }
    return out;
}

class AiPlay : public ::testing::Test
{
  protected:
    fs::path dir;
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("gw_e2e_ai_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy(GW_CONTENT_DIR, dir, fs::copy_options::recursive);
        // The editor configuration: EditMode e, InsertMode tab, Insert insert.
        std::ofstream(dir / "Config" / "ConfigName.cfg") << "cfg1\n";
        std::ofstream(dir / "script.txt") << "20 key enter down\n24 key enter up\n"
                                             "900 key e down\n901 key e up\n"
                                             "910 key tab down\n911 key tab up\n"
                                             "920 key insert down\n921 key insert up\n";
    }
    void TearDown() override
    {
        if (!HasFailure()) fs::remove_all(dir);
    }
    // Runs the game for 960 steps; returns its exit code (-1 when it did not end normally).
    int run()
    {
        std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy",     "SDL_AUDIODRIVER=dummy",
                                        "ALSOFT_DRIVERS=null",       "PLATFORM_CLOCKSTEP=33",
                                        "GRIMWARD_MENUAUTOACCEPT=1", "PLATFORM_FRAMES=960",
                                        "PLATFORM_SCRIPT=script.txt"};
        return testutil::runprogram(dir, env, {GW_GRIMWARD}, 400);
    }
    fs::path world() const { return dir / "data" / "World" / "GORIKA"; }
    static double horizontal(const Entry& a, const Entry& b) { return std::hypot(a.x - b.x, a.z - b.z); }
};
} // namespace

TEST_F(AiPlay, TheWalkerAndTheGuardReachThePlayerAndTwoRunsAgree)
{
    const std::string original = readfile(world() / "creaturestate.txt");
    const std::vector<Entry> before = creaturestate(world() / "creaturestate.txt");
    ASSERT_EQ(before.size(), 4u);
    EXPECT_NEAR(horizontal(before[0], before[1]), 400, 1e-6) << "the walker starts 400 units away";
    EXPECT_NEAR(horizontal(before[0], before[2]), 300, 1e-6) << "the guard starts 300 units away";

    ASSERT_EQ(run(), 0) << readfile(dir / "stderr.txt");
    const std::vector<Entry> after = creaturestate(world() / "creaturestate.txt");
    ASSERT_EQ(after.size(), 5u) << "the inserted creature is in the rewritten file";
    const Entry& tovan = after[0];
    ASSERT_EQ(tovan.type, 1);
    ASSERT_EQ(after[1].type, 2);
    ASSERT_EQ(after[2].type, 3);
    EXPECT_LT(horizontal(tovan, after[1]), 200) << "walker at " << after[1].x << " " << after[1].z;
    EXPECT_LT(horizontal(tovan, after[2]), 200) << "guard at " << after[2].x << " " << after[2].z;
    EXPECT_EQ(after[0].room, 0);

    EXPECT_EQ(readfile(world() / "Ai" / "seeker.dat"),
              readfile(fs::path(GW_SOURCE_DIR) / "tests/golden/seeker.dat"));
    const std::string log = readfile(dir / "debug.log");
    for (const char* mode : {"\n Mode idle(0) >stands where it is< anim=stand, timer=10",
                             "\n Mode wander(0) >walk to Tovan< anim=walk, timer=5",
                             "\n Mode rest(1) >wait by Tovan< anim=stand, timer=10",
                             "\n Mode watch(0) >stand and face Tovan< anim=stand, timer=5",
                             "\n Mode chase(1) >run to Tovan< anim=run, timer=2"})
        EXPECT_NE(log.find(mode), std::string::npos) << mode;
    EXPECT_EQ(log.find("WARNING"), std::string::npos) << log.substr(log.find("WARNING"), 200);

    const std::string save = readfile(dir / "savestate.txt"), state = readfile(world() / "creaturestate.txt");
    ASSERT_FALSE(save.empty());
    std::ofstream(world() / "creaturestate.txt", std::ios::binary) << original;
    ASSERT_EQ(run(), 0) << readfile(dir / "stderr.txt");
    EXPECT_EQ(readfile(dir / "savestate.txt"), save);
    EXPECT_EQ(readfile(world() / "creaturestate.txt"), state);
}

TEST_F(AiPlay, WithoutTriggersTheGuardStaysWhereItStood)
{
    std::ofstream(world() / "LevelInfo.txt") << "LevelName /Gorika%No triggers/\nTriggers 0\n";
    const std::vector<Entry> before = creaturestate(world() / "creaturestate.txt");
    ASSERT_EQ(run(), 0) << readfile(dir / "stderr.txt");
    const std::vector<Entry> after = creaturestate(world() / "creaturestate.txt");
    ASSERT_EQ(after.size(), 5u);
    ASSERT_EQ(after[2].type, 3);
    EXPECT_EQ(after[2].x, before[2].x);
    EXPECT_EQ(after[2].z, before[2].z);
    EXPECT_LT(horizontal(after[0], after[1]), 200) << "the walker still comes";
}

// A modder's slips: game.txt's damreducer written "1.5x", a chance written "1OO" and a misspelt
// condition in the walker's script. Each is named in the log with its file (and the script's
// line and word); the game plays on to its last step.
TEST_F(AiPlay, AModdersSlipsAreNamedWithTheirFilesAndTheGamePlaysOn)
{
    std::string game = readfile(dir / "game.txt");
    game.replace(game.find("damreducer 1.000000"), 19, "damreducer 1.5x");
    std::ofstream(dir / "game.txt", std::ios::binary) << game;
    std::string seeker = readfile(world() / "Ai" / "seeker.txt");
    seeker.replace(seeker.find("PLAYERNEAR 80 100"), 17, "PLAYERNEAR 80 1OO");
    seeker.replace(seeker.find("BORED 20 30"), 11, "BOERD 20 30");
    std::ofstream(world() / "Ai" / "seeker.txt", std::ios::binary) << seeker;
    ASSERT_EQ(run(), 0) << readfile(dir / "stderr.txt");
    const std::string log = readfile(dir / "debug.log");
    for (const char* line :
         {"game.txt: number '1.5x' has trailing characters; 1.5 is read",
          "WARNING : data\\World\\GORIKA\\Ai\\seeker.txt line 2: number '1OO' has trailing "
          "characters; 1 is read",
          "\n ****** warning - unrecognized AI command *******\n"
          " data\\World\\GORIKA\\Ai\\seeker.txt line 3: 'BOERD'\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    std::ifstream save(dir / "savestate.txt");
    int lines = 0;
    for (std::string l; std::getline(save, l);) lines++;
    EXPECT_EQ(lines, 960) << "the game played every step";
    EXPECT_EQ(creaturestate(world() / "creaturestate.txt").size(), 5u) << "and the editor's insert still ran";
}
