// test_demoe2e.cpp: end-to-end runs of the demo program. Each test copies the demo's sample tree
// into a folder of its own, writes an input script, runs demoview headless there with a fixed
// clock step and checks what the run left behind: its exit code, "debug.log", the profile, the
// room caches under data/ready/ and the last frame's picture.
#include <gtest/gtest.h>

#include "tests/programrun.h"
#include "tests/testutil.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/pngfile.h"

namespace fs = std::filesystem;

namespace
{
const char* const ROOMS[7] = {"hall", "antechamber", "vault", "crypt", "gallery", "ossuary", "sanctum"};

void writefile(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

struct Picture
{
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    // The share of pixels that are not black.
    double litshare() const { return litshare(0, h); }
    // The corners and edge middles of the picture (a few pixels in) that are black: "" when the
    // whole picture was drawn, else their names.
    std::string blackedges() const
    {
        const int x1 = w - 1 - 4, y1 = h - 1 - 4, xm = w / 2, ym = h / 2;
        const struct
        {
            const char* name;
            int x, y;
        } points[8] = {{"top left", 4, 40},      {"top right", x1, 40}, {"bottom left", 4, y1},
                       {"bottom right", x1, y1}, {"top", xm, 40},       {"bottom", xm, y1},
                       {"left", 4, ym},          {"right", x1, ym}};
        std::string out;
        for (const auto& q : points)
            if (!(px[(size_t)q.y * w + q.x] & 0xFFFFFF)) out += std::string(q.name) + "; ";
        return out;
    }
    // The share of the pixels between 10 % and 90 % of the height that are not black.
    double bandlitshare() const { return litshare(h / 10, h * 9 / 10); }
    // The share of the pixels of rows y0 to y1 (not included) that are not black.
    double litshare(int y0, int y1) const
    {
        size_t lit = 0, n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = 0; x < w; x++, n++)
                if (px[(size_t)y * w + x] & 0xFFFFFF) lit++;
        return n ? (double)lit / n : 0;
    }
    // The share of pixels whose colour differs from the same pixel of another picture of the
    // same size by more than 24 in a channel.
    double changedshare(const Picture& o) const
    {
        if (o.w != w || o.h != h || px.empty()) return 0;
        size_t changed = 0;
        for (size_t i = 0; i < px.size(); i++)
            for (int s = 0; s < 24; s += 8)
                if (std::abs((int)((px[i] >> s) & 255) - (int)((o.px[i] >> s) & 255)) > 24)
                {
                    changed++;
                    break;
                }
        return (double)changed / px.size();
    }
    // The share of the centre 40 x 40 pixels that are red: red well above green and blue.
    double centrered() const
    {
        int n = 0, red = 0;
        for (int y = h / 2 - 20; y < h / 2 + 20; y++)
            for (int x = w / 2 - 20; x < w / 2 + 20; x++, n++)
            {
                uint32_t p = px[(size_t)y * w + x];
                int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
                if (r > g + 60 && r > b + 60) red++;
            }
        return n ? (double)red / n : 0;
    }
};

class DemoRun : public ::testing::Test
{
  protected:
    fs::path dir;
    std::string script;
    std::vector<std::string> env = {"PLATFORM_CLOCKSTEP=33", "PLATFORM_PROFILE=profile.ini",
                                    "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null"};

    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::path(GW_BINARY_DIR) / "demoe2e" / info->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy(GW_DEMOCONTENT_DIR, dir, fs::copy_options::recursive);
        fs::remove(dir / ".stamp");
    }

    void at(int step, const std::string& event) { script += std::to_string(step) + " " + event + "\n"; }

    // Runs the program for at most `frames` steps; its exit code, -1 when it did not end normally.
    int run(int frames)
    {
        writefile(dir / "script.txt", script);
        std::vector<std::string> all = env;
        all.push_back("PLATFORM_SCRIPT=script.txt");
        all.push_back("PLATFORM_FRAMES=" + std::to_string(frames));
        all.push_back("PLATFORM_SHOT=shot.png");
        return testutil::runprogram(dir, all, {GW_DEMOVIEW}, 120);
    }

    // The picture a run wrote at its end, or the one named.
    Picture shot(const char* name = "shot.png")
    {
        Picture p;
        EXPECT_TRUE(PPNG_read((dir / name).c_str(), &p.px, &p.w, &p.h)) << name;
        return p;
    }

    std::string log() { return testutil::readfile(dir / "debug.log"); }

    // The picture a run wrote at a step (PLATFORM_SHOTEVERY).
    Picture shotat(int step)
    {
        char name[64];
        std::snprintf(name, sizeof name, "shot_%05d.png", step);
        return shot(name);
    }
};

TEST_F(DemoRun, FirstRunWritesEveryRoomCacheAndShowsTheLitHall)
{
    ASSERT_EQ(run(10), 0);
    for (const char* room : ROOMS)
    {
        EXPECT_TRUE(fs::exists(dir / "data/ready" / (std::string(room) + ".msh"))) << room;
        EXPECT_TRUE(fs::exists(dir / "data/ready" / (std::string(room) + ".col"))) << room;
    }
    Picture p = shot();
    ASSERT_EQ(p.w, 640);
    ASSERT_EQ(p.h, 480);
    EXPECT_GE(p.litshare(), 0.5);
    EXPECT_GE(p.centrered(), 0.9) << "the red far wall is straight ahead";
    EXPECT_EQ(p.blackedges(), "") << "the hall fills the picture to its corners and edges";
}

TEST_F(DemoRun, DeviceAndModeMenusWriteTheProfileAndChangeTheMode)
{
    at(4, "menu 200");
    at(10, "menu 101");
    ASSERT_EQ(run(20), 0);
    std::string profile = testutil::readfile(dir / "profile.ini");
    EXPECT_NE(profile.find("[The Harrowing]\nDevice=Primary Display Driver (display)\n"), std::string::npos)
        << profile;
    std::string l = log();
    // The device change restarts at 640 x 480 before the mode entry asks for 800 x 600.
    size_t restart = l.find("\n mode change\n width 640\n height 480", l.find("\n mode init3d"));
    ASSERT_NE(restart, std::string::npos) << l;
    size_t bigger = l.find("\n width 800", restart);
    ASSERT_NE(bigger, std::string::npos);
    EXPECT_NE(l.find("\n height 600", bigger), std::string::npos);
    Picture p = shot();
    EXPECT_EQ(p.w, 800);
    EXPECT_EQ(p.h, 600);
    EXPECT_GE(p.centrered(), 0.9);
    EXPECT_EQ(p.blackedges(), "") << "the larger mode is drawn to its corners and edges";
    EXPECT_GE(p.litshare(), 0.9);
}

TEST_F(DemoRun, EscapeEndsTheRunWithExitZero)
{
    at(6, "key esc down");
    at(7, "key esc up");
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(run(100000), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

TEST_F(DemoRun, SecondRunDrawsTheHallFromItsCachesRewritingNone)
{
    ASSERT_EQ(run(5), 0);
    std::vector<std::string> before;
    std::vector<fs::file_time_type> times;
    for (const char* room : ROOMS)
        for (const char* ext : {".msh", ".col"})
        {
            fs::path p = dir / "data/ready" / (std::string(room) + ext);
            before.push_back(testutil::readfile(p));
            times.push_back(fs::last_write_time(p));
        }
    fs::rename(dir / "data/hall.asc", dir / "hall.asc.away");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(run(5), 0);
    size_t i = 0;
    for (const char* room : ROOMS)
        for (const char* ext : {".msh", ".col"})
        {
            fs::path p = dir / "data/ready" / (std::string(room) + ext);
            EXPECT_EQ(testutil::readfile(p), before[i]) << p;
            EXPECT_EQ(fs::last_write_time(p), times[i]) << p << " was rewritten";
            i++;
        }
    EXPECT_GE(shot().centrered(), 0.9);
    EXPECT_EQ(shot().blackedges(), "");
}

TEST_F(DemoRun, AMissingCollisionCacheIsRebuiltFromTheSource)
{
    ASSERT_EQ(run(3), 0);
    fs::remove(dir / "data/ready/hall.col");
    ASSERT_EQ(run(3), 0);
    EXPECT_TRUE(fs::exists(dir / "data/ready/hall.col"));
    EXPECT_NE(log().find("hall.col is missing or unreadable"), std::string::npos);
}

TEST_F(DemoRun, UpHeldFliesTheCameraToTheRedFarWall)
{
    env.push_back("PLATFORM_SHOTEVERY=2");
    at(150, "key cursorup down");
    at(180, "key cursorup up");
    ASSERT_EQ(run(240), 0);
    Picture before, last = shot();
    char name[64];
    std::snprintf(name, sizeof name, "shot_%05d.png", 148);
    ASSERT_TRUE(PPNG_read((dir / name).c_str(), &before.px, &before.w, &before.h));
    auto redshare = [](const Picture& p)
    {
        size_t red = 0;
        for (uint32_t c : p.px)
        {
            int r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
            if (r > g + 60 && r > b + 60) red++;
        }
        return (double)red / p.px.size();
    };
    EXPECT_GE(redshare(last), 2 * redshare(before));
    EXPECT_GE(redshare(last), 0.25);
}

TEST_F(DemoRun, LFiresTheBoltWhoseMagentaGivesWayToTheCyanBurstAtTheFarWall)
{
    env.push_back("PLATFORM_SHOTEVERY=2");
    at(40, "key l down");
    at(42, "key l up");
    ASSERT_EQ(run(130), 0);
    // The centre pixel of every second frame: 'm' magenta, 'c' cyan, '.' anything else.
    std::string seen;
    for (int step = 40; step <= 130; step += 2)
    {
        Picture p;
        char name[64];
        std::snprintf(name, sizeof name, "shot_%05d.png", step);
        ASSERT_TRUE(PPNG_read((dir / name).c_str(), &p.px, &p.w, &p.h)) << name;
        uint32_t c = p.px[(size_t)(p.h / 2) * p.w + p.w / 2];
        int r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
        seen += r > 150 && b > 150 && g < 80 ? 'm' : g > 100 && b > 100 && r < 60 ? 'c' : '.';
    }
    size_t firstm = seen.find('m'), firstc = seen.find('c');
    ASSERT_NE(firstm, std::string::npos) << seen;
    ASSERT_NE(firstc, std::string::npos) << seen;
    EXPECT_LE(firstm, 3u) << seen;                    // within a few frames of the shot
    EXPECT_NEAR(2.0 * (double)firstc, 55, 8) << seen; // the far wall is about 55 frames away
    EXPECT_EQ(seen.find('m', firstc), std::string::npos) << seen;
    EXPECT_EQ(seen.substr(firstm, firstc - firstm).find('.'), std::string::npos) << seen;
    // Meanwhile every walker settles onto its floor, each a line a frame: model 1's two at least.
    const std::string l = log();
    auto count = [&](const char* line)
    {
        size_t n = 0;
        for (size_t at = l.find(line); at != std::string::npos; at = l.find(line, at + 1)) n++;
        return n;
    };
    EXPECT_GE(count("\n gravspeed"), 2u * 120u);
    EXPECT_GE(count("\n found tri"), 2u * 120u);
}

TEST_F(DemoRun, CTakesCharacterOneAndTheFramesFollowItFromBehind)
{
    env.push_back("PLATFORM_SHOTEVERY=2");
    at(40, "key c down");
    at(42, "key c up");
    ASSERT_EQ(run(70), 0);
    // The share of the lower middle of a frame (a third of the width, the lower half) that is
    // the hero's blue.
    auto heroshare = [&](int step)
    {
        Picture p;
        char name[64];
        std::snprintf(name, sizeof name, "shot_%05d.png", step);
        EXPECT_TRUE(PPNG_read((dir / name).c_str(), &p.px, &p.w, &p.h)) << name;
        size_t n = 0, blue = 0;
        for (int y = p.h / 2; y < p.h; y++)
            for (int x = p.w / 3; x < 2 * p.w / 3; x++, n++)
            {
                uint32_t c = p.px[(size_t)y * p.w + x];
                int r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
                if (b > r + 60 && b > g + 30) blue++;
            }
        return n ? (double)blue / n : 0.0;
    };
    EXPECT_LT(heroshare(38), 0.01);
    EXPECT_GT(heroshare(50), 0.10);
    EXPECT_GT(heroshare(70), 0.10);
    const std::string l = log();
    EXPECT_NE(l.find("\n gravspeed"), std::string::npos);
    EXPECT_NE(l.find("\n found tri"), std::string::npos);
}

TEST_F(DemoRun, TheBracketKeysDarkenAndBrightenTheRoom)
{
    env.push_back("PLATFORM_SHOTEVERY=10");
    at(20, "key [ down");
    at(30, "key [ up");
    at(60, "key ] down");
    at(80, "key ] up");
    ASSERT_EQ(run(100), 0);
    auto brightness = [&](int n)
    {
        Picture p;
        char name[64];
        std::snprintf(name, sizeof name, "shot_%05d.png", n);
        EXPECT_TRUE(PPNG_read((dir / name).c_str(), &p.px, &p.w, &p.h)) << name;
        double sum = 0;
        for (uint32_t c : p.px) sum += ((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255);
        return p.px.empty() ? 0 : sum / p.px.size();
    };
    double start = brightness(10), dark = brightness(50), bright = brightness(100);
    EXPECT_LT(dark, start * 0.8);
    EXPECT_GT(bright, start);
}

TEST_F(DemoRun, LeftShiftPlacesWorldObjectOneWhereTheCameraLooks)
{
    env.push_back("PLATFORM_SHOTEVERY=2");
    at(40, "key lshift down");
    at(42, "key lshift up");
    ASSERT_EQ(run(50), 0);
    // The green pixels (the marker's lit colours with its green shown colour added) in the middle
    // column of a frame, from the centre down: the camera looks straight at the far wall, and the
    // marker put there settles onto the floor in front of it.
    auto marker = [&](int step)
    {
        Picture p;
        char name[64];
        std::snprintf(name, sizeof name, "shot_%05d.png", step);
        EXPECT_TRUE(PPNG_read((dir / name).c_str(), &p.px, &p.w, &p.h)) << name;
        int n = 0;
        for (int y = p.h / 2; y < p.h / 2 + p.h / 6; y++)
            for (int x = p.w / 2 - p.w / 20; x < p.w / 2 + p.w / 20; x++)
            {
                uint32_t c = p.px[(size_t)y * p.w + x];
                int r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
                if (g > 240 && g > r + 20 && g > b + 20) n++;
            }
        return n;
    };
    EXPECT_EQ(marker(38), 0);
    EXPECT_GT(marker(46), 4);
    EXPECT_GT(marker(50), 4);
}

// A tree whose files overflow every field and index they can: the run still ends normally, each
// refusal is logged, and (in the sanitizer build) nothing reads or writes out of bounds.
TEST_F(DemoRun, AHostileTreeIsRefusedPieceByPiece)
{
    std::string longname(60, 'n');
    writefile(dir / "data/portal/roomlink.txt",
              "ROOMLINK\nrooms 3\nLIST\n"
              "name hall\nmesh 0\nlinks 4\nLINKS\nslot 0\nroom 1\nportal 0\nslot 12\nroom 1\nportal 0\n"
              "slot 1\nroom 99\nportal 0\nslot -3\nroom 1\nportal 0\n"
              "name " +
                  longname +
                  "\nmesh 500\nlinks 0\nLINKS\n"
                  "name vault\nmesh 2\nlinks 1\nLINKS\nslot 0\nroom 0\nportal 7\n");
    writefile(dir / "data/portal/hallportal.asc",
              "Named Object: \"p\"\nTri-mesh, Vertices: 4 Faces: 24\nVertex list:\n"
              "Vertex 0: X: 0 Y: 0 Z: 0\nVertex 1: X: 1 Y: 0 Z: 0\nVertex 2: X: 1 Y: 0 Z: 1\n"
              "Vertex 3: X: 0 Y: 0 Z: 1\nFace list:\nFace 0: A:0 B:1 C:9\n");
    writefile(dir / "data/textures/room0/tnames.txt",
              "Texture_names 400\n0 floor.bmp\n1 " + std::string(80, 'x') + ".bmp\n");
    writefile(dir / "data/portal/roomlite.txt", "ROOM LIGHT FILE\nambient 0.5 0.5 0.5\nrooms 1000\nLIST\n");
    writefile(dir / "data/vault.asc",
              "Named Object: \"v\"\nTri-mesh, Vertices: 3 Faces: 1\nVertex list:\n"
              "Vertex 0: X: 0 Y: 0 Z: 0\nVertex 1: X: 1 Y: 0 Z: 0\nVertex 2: X: 0 Y: 1 Z: 0\n"
              "Face list:\nFace 0: A:0 B:2 C:1\nTexture 0: 40 0 0 0 0 0 0\n");
    ASSERT_EQ(run(5), 0);
    std::string l = log();
    for (const char* what : {"link slot 12", "links room 99", "link slot -3", "names mesh 500",
                             "portal file path", "names a corner beyond", "lists 400 textures",
                             "texture path", "lists 1000 rooms", "names texture 40"})
        EXPECT_NE(l.find(what), std::string::npos) << what;
}
// The free camera turned toward the first doorway (x = 400, z 0 to 100, in the hall's right-hand
// wall) and flown through it into the antechamber: every frame on the way and after is drawn over
// the whole picture, not only where the doorway shows.
TEST_F(DemoRun, TheFreeCameraFliesThroughTheFirstDoorwayAndEveryFrameAfterIsDrawn)
{
    env.push_back("PLATFORM_SHOTEVERY=10");
    // A heading of 83 degrees off +z toward +x (yaw 4096 - 945) leads from (0, 100, 0) to
    // x 400 at z 49, the doorway's middle; a move of the mouse by 189 turns the yaw by -945.
    at(10, "mouse 189 0");
    at(20, "key cursorup down");
    at(34, "key cursorup up");
    ASSERT_EQ(run(120), 0);
    for (int step = 10; step <= 120; step += 10)
        EXPECT_GE(shotat(step).bandlitshare(), 0.9) << "step " << step;
    Picture last = shot();
    EXPECT_GE(last.bandlitshare(), 1.0 / 3.0);
    EXPECT_GE(last.litshare(), 0.5);
}

// Past the hall: the camera flown through the first doorway into the antechamber (room 1, z -200
// to 200), turned to face its side wall z = 200 and flown into it with Up held, then turned round
// and flown back. Every frame at the wall and after is drawn, and the flight back moves the camera
// on: the picture changes from frame to frame until the glide ends (about step 156).
TEST_F(DemoRun, FlownIntoAWallPastTheHallAndTurnedRoundTheCameraFliesOn)
{
    env.push_back("PLATFORM_SHOTEVERY=10");
    at(10, "mouse 189 0"); // toward the first doorway, as above
    at(20, "key cursorup down");
    at(34, "key cursorup up");
    at(60, "mouse -189 0"); // yaw back to 0: facing +z, the side wall 150 ahead
    at(70, "key cursorup down");
    at(110, "key cursorup up");
    at(120, "mouse 410 0"); // turned round (yaw by -2050): facing -z
    at(130, "key cursorup down");
    at(136, "key cursorup up");
    ASSERT_EQ(run(170), 0);
    for (int step = 60; step <= 170; step += 10)
        EXPECT_GE(shotat(step).bandlitshare(), 0.9) << "step " << step;
    for (int step = 130; step < 150; step += 10)
        EXPECT_GE(shotat(step + 10).changedshare(shotat(step)), 0.1)
            << "steps " << step << " to " << step + 10;
}

// At 800 x 600 the picture is drawn and cleared beyond the 640 x 480 corner too: after the camera
// backs away from the far wall, the strip right of x 640 and below y 480 holds the newly drawn
// hall (lit, as the hall is lit everywhere) and no part of it is left black or as an earlier frame
// had it while the rest of the picture changed.
TEST_F(DemoRun, AtEightHundredBySixHundredNoPixelBeyondThe640By480CornerKeepsAnEarlierFrame)
{
    env.push_back("PLATFORM_SHOTEVERY=2");
    at(4, "menu 101");
    at(20, "key cursordown down");
    at(30, "key cursordown up");
    at(40, "mouse 30 0");
    ASSERT_EQ(run(60), 0);
    Picture before = shotat(16), after = shot();
    ASSERT_EQ(before.w, 800);
    ASSERT_EQ(before.h, 600);
    ASSERT_EQ(after.w, 800);
    ASSERT_EQ(after.h, 600);
    auto outside = [](int x, int y) { return x >= 640 || y >= 480; };
    size_t n = 0, black = 0, same = 0, insidechanged = 0, inside = 0;
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < 800; x++)
        {
            const uint32_t a = before.px[(size_t)y * 800 + x] & 0xFFFFFF,
                           b = after.px[(size_t)y * 800 + x] & 0xFFFFFF;
            if (!outside(x, y))
            {
                inside++;
                insidechanged += a != b;
                continue;
            }
            n++;
            black += b == 0;
            same += a == b;
        }
    ASSERT_GT(insidechanged, inside / 2) << "the camera moved: most of the picture changed";
    // (A few pixels may fall in the cracks between two triangles' edges, as anywhere.)
    EXPECT_LT(black, n / 1000) << "of " << n << " pixels beyond the corner";
    EXPECT_LT(same, n / 10) << "of " << n << " pixels beyond the corner";
    // Every frame after the mode change shows the whole picture, its corners and edges as well.
    for (int step = 10; step <= 60; step += 10)
    {
        Picture p = shotat(step);
        ASSERT_EQ(p.w, 800);
        EXPECT_EQ(p.blackedges(), "") << "step " << step;
    }
}

TEST_F(DemoRun, TheEightBitModeShowsTheFrameThroughItsBuiltPalette)
{
    // The colours an 8-bit screen of the demo can show: the stock colours at both ends and 64
    // steps of pure red, green and blue, (255 x k) / 63 each.
    std::set<uint32_t> shown = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080,
                                0xC0C0C0, 0xC0DCC0, 0xA6CAF0, 0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000,
                                0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    for (uint32_t k = 0; k < 64; k++)
    {
        uint32_t v = 255 * k / 63;
        shown.insert(v << 16);
        shown.insert(v << 8);
        shown.insert(v);
    }
    auto outside = [&](const Picture& p)
    {
        size_t n = 0;
        for (uint32_t px : p.px) n += shown.count(px & 0xFFFFFF) == 0;
        return n;
    };
    // The modes menu lists 640 x 480 at 16 and 32 bits for each of three sizes (the headless
    // desktop is one of them), then the 8-bit modes: 640 x 480 x 8 is entry 6.
    at(10, "menu 106");
    ASSERT_EQ(run(20), 0);
    std::string l = log();
    EXPECT_NE(l.find("\n mode change\n width 640\n height 480\n bpp 8"), std::string::npos) << l;
    Picture p = shot();
    ASSERT_EQ(p.w, 640);
    EXPECT_EQ(outside(p), 0u) << "every pixel shown is a colour of the palette";
    EXPECT_GE(p.litshare(), 0.5);
    EXPECT_GE(p.centrered(), 0.9) << "the red far wall is still straight ahead";

    // The same view in the 16-bit mode shows colours the palette does not hold (the grey floor).
    script.clear();
    ASSERT_EQ(run(20), 0);
    EXPECT_GT(outside(shot()), 10000u);
}
} // namespace
