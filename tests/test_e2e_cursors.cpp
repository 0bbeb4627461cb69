// test_e2e_cursors.cpp: the waypoint command played through the game program. In a copy of the
// sample content, GORIKA is entered through the menus, the AI is stopped, waypoint mode is turned
// on and the mouse drags a selection; "savestate.txt" shows what the view did: it holds while the
// cursor moves and turns with the sent creature, or holds when nobody was selected.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/programrun.h"
#include "tests/testutil.h"

namespace fs = std::filesystem;

namespace
{
// With the menus accepting by themselves after Enter at step 15, play begins at step 69.
constexpr int ENTERSTEP = 15;
constexpr int INPLAY = 75;

struct StateLine
{
    float x, y, z;
    int pitch, roll, yaw;
};

class Waypoints : public ::testing::Test
{
  protected:
    fs::path dir;
    std::string script;

    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("gw_e2e_cursors_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy(GW_CONTENT_DIR, dir, fs::copy_options::recursive);
    }
    void TearDown() override
    {
        if (!HasFailure()) fs::remove_all(dir);
    }
    void at(int step, const std::string& event) { script += std::to_string(step) + " " + event + "\n"; }
    void tap(int step, const char* key)
    {
        at(step, std::string("key ") + key + " down");
        at(step + 1, std::string("key ") + key + " up");
    }
    // Into play on GORIKA, the AI off, waypoint mode on; then the cursor moves `left` counts
    // sideways (3 units a count, negative to the left), the drag pulls it 570 units toward the
    // viewer and `right` counts to the side, is let go at step 110 and pressed again at 115.
    void drag(int left, int right)
    {
        tap(ENTERSTEP, "enter");
        tap(INPLAY, "i");
        tap(INPLAY + 10, "lshift");
        at(90, "mouse " + std::to_string(left) + " 0");
        at(95, "button 0 down");
        for (int step = 96; step < 106; step++) at(step, "mouse 0 19");
        at(106, "mouse " + std::to_string(right) + " 0");
        at(110, "button 0 up");
        at(115, "button 0 down");
        at(117, "button 0 up");
    }
    int run(int frames)
    {
        std::ofstream(dir / "script.txt") << script;
        std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy",
                                        "SDL_AUDIODRIVER=dummy",
                                        "ALSOFT_DRIVERS=null",
                                        "PLATFORM_CLOCKSTEP=33",
                                        "GRIMWARD_MENUAUTOACCEPT=1",
                                        "PLATFORM_SCRIPT=script.txt",
                                        "PLATFORM_FRAMES=" + std::to_string(frames)};
        return testutil::runprogram(dir, env, {GW_GRIMWARD}, 400);
    }
    std::vector<StateLine> savestate()
    {
        std::vector<StateLine> lines;
        std::ifstream f(dir / "savestate.txt");
        std::string line;
        while (std::getline(f, line))
        {
            StateLine s{};
            if (std::sscanf(line.c_str(), "%f %f %f %d %d %d", &s.x, &s.y, &s.z, &s.pitch, &s.roll, &s.yaw) !=
                6)
                ADD_FAILURE() << "bad savestate line: " << line;
            lines.push_back(s);
        }
        return lines;
    }
};
} // namespace

TEST_F(Waypoints, TheSelectedCreatureTurnsInOneFrameToFaceTheCursor)
{
    // From ahead of the player's creature, a little left of it, to behind it and a little right.
    drag(-10, 15);
    ASSERT_EQ(run(140), 0) << testutil::readfile(dir / "stderr.txt");
    const std::vector<StateLine> lines = savestate();
    ASSERT_EQ(lines.size(), 140u);
    const int startyaw = lines[INPLAY].yaw;
    // The view does not turn while waypoint mode moves the cursor, nor on the release.
    int turned = -1;
    for (int step = INPLAY; step < 140; step++)
        if (lines[(size_t)step].yaw != startyaw)
        {
            turned = step;
            break;
        }
    ASSERT_GE(turned, 115) << "the view turned before the send";
    EXPECT_LE(turned, 117);
    // Behind and right of the creature: between a half and three quarters of a turn on.
    const int on = ((lines[(size_t)turned].yaw - startyaw) % 4096 + 4096) % 4096;
    EXPECT_GE(on, 2048);
    EXPECT_LE(on, 3072);
    // Turned at once, and held.
    for (int step = turned; step < 140; step++)
        EXPECT_EQ(lines[(size_t)step].yaw, lines[(size_t)turned].yaw) << step;
}

TEST_F(Waypoints, ADragAwayFromTheCreatureSelectsNobodyAndTheViewHolds)
{
    // Right of the creature all the way: it stays outside the rectangle.
    drag(20, 15);
    ASSERT_EQ(run(140), 0) << testutil::readfile(dir / "stderr.txt");
    const std::vector<StateLine> lines = savestate();
    ASSERT_EQ(lines.size(), 140u);
    for (int step = INPLAY; step < 140; step++) EXPECT_EQ(lines[(size_t)step].yaw, lines[INPLAY].yaw) << step;
}
