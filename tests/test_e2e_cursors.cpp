// test_e2e_cursors.cpp: the waypoint command played through the game program. In a copy of the
// sample content, GORIKA is entered through the menus, the AI is stopped, waypoint mode is turned
// on and the mouse drags a selection; "savestate.txt" shows what the view did: it holds while the
// cursor moves and turns with the sent creature, or holds when nobody was selected. A drudge felled
// by strikes bursts into its body parts: the same steps run in this process show the blast table,
// and the program's numbered shots show the parts fly apart and come to rest.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/blasts.h"
#include "core/globals.h"
#include "game/frame.h"
#include "platform/dialog.h"
#include "platform/headless.h"
#include "platform/pngfile.h"
#include "platform/system.h"
#include "platform/video.h"
#include "platform/window.h"
#include "shell/app.h"
#include "shell/d3denum.h"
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

namespace
{
// The body-part blasts of each frame of an in-process run: one entry per frame end.
struct Burst
{
    int step;
    int parts;    // kind-1 blasts of the drudge type in room 0
    int strays;   // kind-1 blasts of any other type or room
    float height; // highest part above the floor
};
std::vector<Burst>* bursts;

void sampleblasts(const char* step)
{
    if (std::string(step) != "record") return;
    Burst b{PSYS_stepcount(), 0, 0, 0.0f};
    for (int s = 1; s < noofblasts && s < BLAST_MAXBLASTS; s++)
    {
        const Blast& bl = blasts[s];
        if (bl.type < 1 || bl.type >= BLAST_MAXTYPES || blaststatics[bl.type].kind != 1) continue;
        if (bl.bodytype == 2 && bl.room == 0 && bl.bodypart >= 1)
        {
            b.parts++;
            b.height = std::max(b.height, bl.position[1]);
        }
        else
            b.strays++;
    }
    bursts->push_back(b);
}
} // namespace

class Kill : public Waypoints
{
  protected:
    // The player's creature in front of a drudge (2 units ahead), two more drudges out of reach; the
    // AI off, the editor configuration's strike (button 1) pressed for three steps: the first blow
    // fells the drudge.
    void fight()
    {
        std::ofstream(dir / "Config" / "ConfigName.cfg") << "cfg1\n";
        std::ofstream(dir / "data" / "World" / "GORIKA" / "creaturestate.txt")
            << "CREATURE_LEVEL_INFORMATION\nNUMBEROFCREATURES 5 \n--Loop_through_NUMBEROFCREATURES \n"
               "CREATURE_1\n\tcre_no 1\n\troom_no 0\n\tposition 900.0 0.0 -100.0\n"
               "CREATURE_2\n\tcre_no 2\n\troom_no 0\n\tposition 900.0 0.0 -98.0\n"
               "CREATURE_3\n\tcre_no 2\n\troom_no 0\n\tposition 250.0 0.0 -250.0\n"
               "CREATURE_4\n\tcre_no 2\n\troom_no 1\n\tposition 1210.0 0.0 500.0\n";
        tap(ENTERSTEP, "enter");
        tap(INPLAY, "i");
        at(INPLAY + 5, "button 1 down");
        at(INPLAY + 8, "button 1 up");
        std::ofstream(dir / "script.txt") << script;
    }
    // The same run inside this process, the blast table looked at as each frame ends.
    std::vector<Burst> runhere(int frames)
    {
        std::vector<Burst> seen;
        const fs::path olddir = fs::current_path();
        fs::current_path(dir);
        PWIN_shutdown(); // the run's own start-up reads the settings below
        setenv("PLATFORM_CLOCKSTEP", "33", 1);
        setenv("GRIMWARD_MENUAUTOACCEPT", "1", 1);
        setenv("PLATFORM_SCRIPT", "script.txt", 1);
        setenv("PLATFORM_FRAMES", std::to_string(frames).c_str(), 1);
        PVID_setcatalogue(nullptr);
        PSYS_resetsteps();
        PWIN_resetfortests();
        PDLG_resetmessageboxes();
        APP_resetglobals();
        D3DENUM_freedrivers();
        menustate = 1;
        bursts = &seen;
        GAME_steptrace = sampleblasts;
        EXPECT_EQ(WinMain(1, 0, "", 1), 0);
        GAME_steptrace = nullptr;
        for (const char* v :
             {"PLATFORM_CLOCKSTEP", "GRIMWARD_MENUAUTOACCEPT", "PLATFORM_SCRIPT", "PLATFORM_FRAMES"})
            unsetenv(v);
        PWIN_shutdown();
        PSYS_clearscript();
        PSYS_resetsteps();
        D3DENUM_freedrivers();
        APP_resetglobals();
        fs::current_path(olddir);
        return seen;
    }
};

// Pixels of the parts' colour (the drudge's yellow; the player's creature is magenta) in a
// numbered shot: above the horizon, and below it beside the player's creature, which stands in
// the middle.
struct Pieces
{
    int high = 0, beside = 0;
};
Pieces pieces(const fs::path& dir, int frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "shot_%05d.png", frame);
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    Pieces p;
    EXPECT_TRUE(PPNG_read((dir / name).c_str(), &px, &w, &h)) << name;
    for (int y = 70; y < h; y++) // below the panel's bars
        for (int x = 0; x < w; x++)
        {
            const uint32_t c = px[(size_t)(y * w + x)];
            const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            if (r < 80 || g < 80 || 5 * std::abs(r - g) > std::min(r, g) || 3 * b > std::min(r, g)) continue;
            if (y < 240)
                p.high++;
            else if (x < 270 || x > 370)
                p.beside++;
        }
    return p;
}

TEST_F(Kill, AFelledDrudgeBurstsIntoItsBodyPartsWhichFlyApartAndLand)
{
    int partfiles = 0;
    for (const auto& e :
         fs::directory_iterator(dir / "data" / "objects" / "creatures" / "explodes" / "drudge"))
        partfiles += e.path().extension() == ".asc";
    ASSERT_GE(partfiles, 3);
    fight();
    const std::vector<Burst> seen = runhere(220);
    std::vector<std::string> env = {
        "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",     "ALSOFT_DRIVERS=null",
        "PLATFORM_CLOCKSTEP=33", "GRIMWARD_MENUAUTOACCEPT=1", "PLATFORM_SCRIPT=script.txt",
        "PLATFORM_FRAMES=160",   "PLATFORM_SHOT=shot.png",    "PLATFORM_SHOTEVERY=5"};
    ASSERT_EQ(testutil::runprogram(dir, env, {GW_GRIMWARD}, 400), 0)
        << testutil::readfile(dir / "stderr.txt");
    ASSERT_FALSE(seen.empty());

    // The table: nothing before the blow; then twice the drudge's parts, all in its room, until
    // they run out of life together; no other body-part blast at any time.
    size_t first = 0;
    while (first < seen.size() && seen[first].parts == 0) first++;
    ASSERT_LT(first, seen.size()) << "no burst";
    EXPECT_GE(seen[first].step, INPLAY + 5);
    EXPECT_LE(seen[first].step, INPLAY + 40);
    size_t last = first;
    while (last + 1 < seen.size() && seen[last + 1].parts > 0) last++;
    ASSERT_LT(last + 1, seen.size()) << "the parts never ran out";
    for (const Burst& b : seen) EXPECT_EQ(b.strays, 0) << b.step;
    for (size_t i = first; i <= last; i++) EXPECT_EQ(seen[i].parts, 2 * partfiles) << seen[i].step;
    for (size_t i = last + 1; i < seen.size(); i++) EXPECT_EQ(seen[i].parts, 0) << seen[i].step;
    // Up and down: the highest part climbs well above where it started, falls until it meets the
    // floor and lies there till the end.
    size_t peak = first;
    for (size_t i = first; i <= last; i++)
        if (seen[i].height > seen[peak].height) peak = i;
    EXPECT_GT(seen[peak].height, seen[first].height + 20.0f);
    size_t landed = peak;
    while (landed < last && seen[landed + 1].height < seen[landed].height) landed++;
    ASSERT_LT(landed + 5, last) << "the parts did not come to rest";
    EXPECT_LT(seen[landed].height, seen[peak].height / 2);
    for (size_t i = landed; i <= last; i++)
        EXPECT_NEAR(seen[i].height, seen[landed].height, 5.0f) << seen[i].step;

    // The shots of those steps: no pieces before the blow, pieces high up and to the sides while
    // they fly, only low ones once they have landed, none after their life.
    auto shotafter = [](int step) { return (step / 5 + 1) * 5; };
    const Pieces before = pieces(dir, shotafter(seen[first].step) - 5);
    EXPECT_EQ(before.high + before.beside, 0);
    const Pieces flying = pieces(dir, shotafter(seen[peak].step) - 5);
    char flyingshot[32];
    std::snprintf(flyingshot, sizeof flyingshot, "shot_%05d.png", shotafter(seen[peak].step) - 5);
    std::error_code ec;
    fs::copy_file(dir / flyingshot, testutil::shotpath("drudge_bodyparts.png"),
                  fs::copy_options::overwrite_existing, ec);
    EXPECT_GT(flying.high, 50);
    EXPECT_GT(flying.beside, 50);
    for (int f = shotafter(seen[landed].step); f <= seen[last].step; f += 5)
    {
        const Pieces down = pieces(dir, f);
        EXPECT_EQ(down.high, 0) << f;
        EXPECT_GT(down.beside, 50) << f;
    }
    const Pieces gone = pieces(dir, shotafter(seen[last].step));
    EXPECT_EQ(gone.high + gone.beside, 0);
}
