// test_e2e_roomobjects.cpp: headless runs of the game checked from outside for the room objects:
// the "Start New Game" world through the menus (its objects counted, the spike trap beside the
// start rising, the teleporter ahead of it moving the player into the corridor) and the editor's
// insert written into the room's list and read back by the next load, the first load's AI routes with
// the follow camera flown back along them, and the cavern's watching camera taking over a free camera
// flown into it.
#include <gtest/gtest.h>

#include "tests/programrun.h"
#include "tests/testutil.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using testutil::readfile;

namespace
{
struct StateLine
{
    float x, y, z;
    int pitch, roll, yaw;
};

int occurrences(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

void writefile(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

// The records of a room list, one a line.
std::vector<std::string> records(const fs::path& p)
{
    std::vector<std::string> r;
    std::ifstream f(p);
    std::string line;
    while (std::getline(f, line))
        if (!line.empty() && line[0] == '*') r.push_back(line);
    return r;
}

// The count of the last "%d objects on this level" line of the log, -1 when none.
int objectcount(const std::string& log)
{
    int n = -1;
    std::regex line("\n(\\d+) objects on this level");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        n = std::stoi((*it)[1]);
    return n;
}
} // namespace

class RoomObjectRun : public ::testing::Test
{
  protected:
    fs::path dir;
    std::string script;
    std::vector<std::string> env;

    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("gw_e2eob_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy(GW_CONTENT_DIR, dir, fs::copy_options::recursive);
        env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null",
               "PLATFORM_CLOCKSTEP=33"};
    }
    void TearDown() override
    {
        if (!HasFailure()) fs::remove_all(dir);
    }
    void at(int step, const std::string& event) { script += std::to_string(step) + " " + event + "\n"; }
    void tap(int step, const char* key, int hold = 1)
    {
        at(step, std::string("key ") + key + " down");
        at(step + hold, std::string("key ") + key + " up");
    }
    int run(int frames)
    {
        writefile(dir / "script.txt", script);
        std::vector<std::string> all = env;
        all.push_back("PLATFORM_SCRIPT=script.txt");
        all.push_back("PLATFORM_FRAMES=" + std::to_string(frames));
        return testutil::runprogram(dir, all, {GW_GRIMWARD}, 400);
    }
    std::vector<StateLine> savestate()
    {
        std::vector<StateLine> lines;
        std::ifstream f(dir / "savestate.txt");
        std::string line;
        while (std::getline(f, line))
        {
            StateLine s{};
            std::sscanf(line.c_str(), "%f %f %f %d %d %d", &s.x, &s.y, &s.z, &s.pitch, &s.roll, &s.yaw);
            lines.push_back(s);
        }
        return lines;
    }
    std::string log() { return readfile(dir / "debug.log"); }
};

// Through the menus without auto-accept: title, START, SINGLE PLAYER, then the map twice (the bar,
// then Challenge) loads the first world; play begins near step 125.
TEST_F(RoomObjectRun, StartNewGameWorldRunsItsTrapAndTeleporter)
{
    for (int step : {20, 40, 60, 80, 100}) tap(step, "enter", 4);
    tap(135, "i"); // AiOnOff: the creatures stop fighting
    at(150, "button 0 down");
    at(300, "button 0 up");
    ASSERT_EQ(run(320), 0) << readfile(dir / "stderr.txt");
    const std::string text = log();
    EXPECT_NE(text.find("Reading object list from data\\World\\OLDMOGALATH\\Rooms\\room0\\osw.asc"),
              std::string::npos);
    int listed = 0;
    for (int r = 0; r < 4; r++)
        for (const char* f : {"osw.asc", "oswai.asc"})
            listed += (int)records(dir / "data" / "World" / "OLDMOGALATH" / "Rooms" /
                                   ("room" + std::to_string(r)) / f)
                          .size();
    EXPECT_EQ(objectcount(text), listed);
    EXPECT_EQ(text.find("Can't find static oswinob"), std::string::npos);

    // No "AI.txt" in the sample: the first load built it, a record for each AI point (30 of
    // them in the gallery, all in sight of each other), and found every point it names.
    int aipoints = 0;
    for (int r = 0; r < 4; r++)
        aipoints += (int)records(dir / "data" / "World" / "OLDMOGALATH" / "Rooms" /
                                 ("room" + std::to_string(r)) / "oswai.asc")
                        .size();
    const std::string routes = readfile(dir / "data" / "World" / "OLDMOGALATH" / "AI.txt");
    EXPECT_EQ(routes.rfind("NoOfFlags\t" + std::to_string(aipoints) + "\n\n", 0), 0u) << routes.substr(0, 40);
    EXPECT_EQ(occurrences(routes, "\n*    "), aipoints);
    EXPECT_EQ(occurrences(text, "AI header "), aipoints);
    EXPECT_EQ(text.find("Can't find an AI point"), std::string::npos);

    // Untouched, the trap beside the start rises, then holds at its travel.
    std::regex up("\n spike morphval up ([0-9.]+)");
    std::vector<float> values;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), up); it != std::sregex_iterator(); ++it)
        values.push_back(std::stof((*it)[1]));
    ASSERT_GE(values.size(), 4u);
    for (size_t i = 1; i < 4; i++) EXPECT_GT(values[i], values[i - 1]);
    EXPECT_FLOAT_EQ(values.back(), 100.0f);

    // Walking ahead (+z) the player reaches the teleporter: in one frame the viewer moves from the
    // hall to behind the receiver in the corridor (x 1120..1300), and stays there.
    std::vector<StateLine> lines = savestate();
    ASSERT_EQ(lines.size(), 320u);
    int jump = -1;
    for (int i = 151; i < (int)lines.size(); i++)
        if (lines[i - 1].x < 1100.0f && lines[i].x > 1120.0f)
        {
            jump = i;
            break;
        }
    ASSERT_GT(jump, 0) << "no jump into the corridor";
    EXPECT_FLOAT_EQ(lines[jump].x, 1210.0f);
    EXPECT_NEAR(lines[jump - 1].x, 900.0f, 1.0f);
    EXPECT_GT(lines[jump - 1].z, lines[150].z + 10.0f) << "it walked there";
    for (int i = jump; i < (int)lines.size(); i++) EXPECT_GT(lines[i].x, 1120.0f) << "step " << i;
}

// The editor's Insert writes the first placeable type ("crate") at the player's x and z into
// GORIKA's room 0 list at once; the next load reads it back.
TEST_F(RoomObjectRun, EditorInsertIsSavedAndReadByTheNextLoad)
{
    env.push_back("GRIMWARD_MENUAUTOACCEPT=1");
    writefile(dir / "Config" / "ConfigName.cfg", "cfg1\n");
    const fs::path list = dir / "data" / "World" / "GORIKA" / "Rooms" / "room0" / "osw.asc";
    const std::vector<std::string> before = records(list);
    tap(15, "enter");
    tap(100, "e");
    tap(110, "tab");
    tap(120, "tab");
    tap(130, "insert");
    ASSERT_EQ(run(150), 0) << readfile(dir / "stderr.txt");
    const int first = objectcount(log());
    ASSERT_GT(first, 0);
    const std::vector<std::string> after = records(list);
    ASSERT_EQ(after.size(), before.size() + 1);
    for (size_t i = 0; i < before.size(); i++) EXPECT_EQ(after[i], before[i]);
    char name[64] = {};
    float x = 0, z = 0, y = 0, heading = 0, scale = 0;
    int id = -1;
    ASSERT_EQ(std::sscanf(after.back().c_str(), "* \"%63[^\"]\" %f %f %f %f %f %d", name, &x, &z, &y,
                          &heading, &scale, &id),
              7)
        << after.back();
    EXPECT_STREQ(name, "crate");
    EXPECT_NEAR(x, 900.0f, 0.5f);
    EXPECT_NEAR(z, -100.0f, 0.5f);
    EXPECT_EQ(id, 2) << "the two crates of the world hold ids 0 and 1";

    // The next load counts one object more and names it.
    script.clear();
    tap(15, "enter");
    ASSERT_EQ(run(100), 0) << readfile(dir / "stderr.txt");
    const std::string text = log();
    EXPECT_EQ(objectcount(text), first + 1);
    EXPECT_EQ(occurrences(text, "\n Inserting a crate object"), 3) << "the two of the sample and the new one";
}

// GORIKA's AI points with their ids scrambled and no "AI.txt", in the editor set-up with the camera
// link on: the first load numbers them 0 to K - 1 in table order (room 0's list first), rewrites
// the lists and writes a record for each in that order; the second load reads the same file and
// finds every point. In the first run the free camera is flown from behind the player character
// through the hall's east doorway into the corridor; the creature camera then follows the player
// back along the AI points, a step of 10 a frame, and comes to rest behind it.
TEST_F(RoomObjectRun, FirstLoadNumbersTheAiPointsAndTheFollowCameraFliesBack)
{
    env.push_back("GRIMWARD_MENUAUTOACCEPT=1");
    std::string setup = readfile(dir / "Config" / "cfg1.cfg");
    const size_t editor = setup.find("\neditor\n");
    ASSERT_NE(editor, std::string::npos);
    setup.insert(editor + 8, "camlink\n");
    writefile(dir / "Config" / "cfg1.cfg", setup);
    writefile(dir / "Config" / "ConfigName.cfg", "cfg1\n");
    const fs::path rooms = dir / "data" / "World" / "GORIKA" / "Rooms";
    std::vector<std::string> order; // the points' places in table order
    int k = 0;
    for (int r = 0; r < 4; r++)
    {
        const fs::path list = rooms / ("room" + std::to_string(r)) / "oswai.asc";
        std::string text = "AI in room:\n";
        for (const std::string& rec : records(list))
        {
            const size_t last = rec.find_last_of(' ');
            order.push_back(rec.substr(0, last));
            text += rec.substr(0, last) + " " + std::to_string(977 - 13 * k++) + "\n";
        }
        writefile(list, text);
    }
    ASSERT_GT(k, 10);
    tap(15, "enter");
    // In play from step 60, the viewer behind the player character (900, 0, -100) at
    // (900, 44, -188) facing +z. Free camera: ahead to z -32, turned to +x (4 yaw units a
    // count), then through the doorway (x 1100, z -50..50) to rest near x 1180.
    tap(70, "f");
    at(80, "button 0 down");
    at(96, "button 0 up");
    at(120, "mouse 256 0");
    at(125, "button 0 down");
    at(147, "button 0 up");
    const int creaturecam = 175;
    tap(creaturecam, "c");
    ASSERT_EQ(run(280), 0) << readfile(dir / "stderr.txt");
    const fs::path ai = dir / "data" / "World" / "GORIKA" / "AI.txt";
    const std::string first = readfile(ai);
    std::vector<std::array<float, 3>> points; // by id
    int n = 0;
    for (int r = 0; r < 4; r++)
        for (const std::string& rec : records(rooms / ("room" + std::to_string(r)) / "oswai.asc"))
        {
            EXPECT_EQ(rec, order[(size_t)n] + " " + std::to_string(n)) << "room " << r;
            std::array<float, 3> p{};
            EXPECT_EQ(std::sscanf(rec.c_str(), "* \"aipoint\" %f %f %f", &p[0], &p[2], &p[1]), 3) << rec;
            points.push_back(p);
            n++;
        }
    EXPECT_EQ(n, k);
    EXPECT_EQ(first.rfind("NoOfFlags\t" + std::to_string(k) + "\n\n", 0), 0u);
    // One net of links with a pair at each doorway: every point has a route to every other.
    std::regex origin("\n\\*    (\\d+)    rf    (\\d+)    ");
    int expect = 0;
    for (auto it = std::sregex_iterator(first.begin(), first.end(), origin); it != std::sregex_iterator();
         ++it)
    {
        EXPECT_EQ(std::stoi((*it)[1]), expect++);
        EXPECT_EQ(std::stoi((*it)[2]), k - 1) << "routes of " << expect - 1;
    }
    EXPECT_EQ(expect, k);
    std::string text = log();
    for (int id = 0; id < k; id++)
        EXPECT_NE(text.find("AI header " + std::to_string(id) + " set to "), std::string::npos) << id;
    EXPECT_EQ(text.find("WARNING"), std::string::npos);

    // The log: into the corridor, then the follow's aims in order, and back into the hall.
    const size_t corridor = text.find("through portal - currentroom 1");
    ASSERT_NE(corridor, std::string::npos) << "the free camera never reached the corridor";
    size_t from = corridor;
    for (const char* line :
         {"\tcan't see final target", "\tclosest to her is ", "\tarrived at ", "\theading for final target"})
    {
        from = text.find(line, from);
        ASSERT_NE(from, std::string::npos) << "no \"" << line + 1 << "\" after the one before";
    }
    EXPECT_NE(text.find("through portal - currentroom 0", corridor), std::string::npos);
    std::vector<int> arrivals;
    std::regex arrived("\tarrived at (-?\\d+)");
    for (auto it = std::sregex_iterator(text.begin() + (long)corridor, text.end(), arrived);
         it != std::sregex_iterator(); ++it)
        arrivals.push_back(std::stoi((*it)[1]));
    ASSERT_GE(arrivals.size(), 2u) << "a point on the way and the player character";

    const std::vector<StateLine> lines = savestate();
    ASSERT_EQ(lines.size(), 280u);
    auto distance = [](const StateLine& s, float x, float y, float z)
    { return std::sqrt((s.x - x) * (s.x - x) + (s.y - y) * (s.y - y) + (s.z - z) * (s.z - z)); };
    const StateLine rest = lines[creaturecam - 1];
    EXPECT_GT(rest.x, 1120.0f) << "the free camera rests in the corridor";
    EXPECT_EQ(rest.yaw, 3072);
    // The follow: from the first frame that moves after the key to the jump behind the player
    // character, after which nothing moves.
    int begin = creaturecam - 1;
    while (begin < (int)lines.size() && distance(lines[(size_t)begin], rest.x, rest.y, rest.z) == 0.0f)
        begin++;
    const StateLine& last = lines.back();
    int settled = (int)lines.size() - 1;
    while (settled > begin && distance(lines[(size_t)settled - 1], last.x, last.y, last.z) == 0.0f) settled--;
    ASSERT_LT(begin, settled);
    EXPECT_LT(settled, (int)lines.size() - 30) << "it comes to rest";
    int full = 0, crossing = -1;
    for (int i = begin; i < settled; i++)
    {
        const StateLine &a = lines[(size_t)i - 1], &b = lines[(size_t)i];
        const float step = distance(b, a.x, a.y, a.z);
        EXPECT_LE(step, 10.01f) << "step " << i;
        full += std::fabs(step - 10.0f) < 0.01f;
        if (a.x >= 1100.0f && b.x < 1100.0f) crossing = i;
    }
    EXPECT_EQ(full, settled - begin - (int)arrivals.size()) << "10 a frame, the rest on arrival";
    ASSERT_GT(crossing, 0) << "it never came back into the hall";
    EXPECT_GT(lines[(size_t)crossing].z, -50.0f) << "through the doorway";
    EXPECT_LT(lines[(size_t)crossing].z, 50.0f) << "through the doorway";
    // Every point it arrived at it passed within 10 units; the last arrival is the player character,
    // aimed at 6 above its feet.
    for (int id : arrivals)
    {
        if (id < 0) continue;
        ASSERT_LT(id, k);
        const std::array<float, 3>& p = points[(size_t)id];
        float nearest = 1e9f;
        for (int i = begin; i < settled; i++)
            nearest = std::min(nearest, distance(lines[(size_t)i], p[0], p[1], p[2]));
        EXPECT_LE(nearest, 10.0f) << "point " << id;
    }
    EXPECT_EQ(arrivals.back(), -1);
    EXPECT_LE(distance(lines[(size_t)settled - 1], 900.0f, 6.0f, -100.0f), 10.0f);
    // Behind the player character, facing the way it faces (+z).
    EXPECT_NEAR(last.x, 900.0f, 1.0f);
    EXPECT_LT(last.z, -130.0f);
    EXPECT_GT(last.y, 6.0f);
    EXPECT_EQ(last.yaw, 0);

    script.clear();
    tap(15, "enter");
    ASSERT_EQ(run(90), 0) << readfile(dir / "stderr.txt");
    EXPECT_EQ(readfile(ai), first);
    text = log();
    EXPECT_EQ(occurrences(text, "AI header "), k);
    EXPECT_EQ(text.find("Can't find an AI point"), std::string::npos);
}

// OLDMOGALATH's cavern is watched from a camera over its doorway. A free camera flown from the hall
// through the gallery into the cavern is put there the frame after it crosses, and stays there,
// turned to the player character in the hall.
TEST_F(RoomObjectRun, FreeCameraIntoTheCavernTakesItsWatchingCamera)
{
    writefile(dir / "Config" / "ConfigName.cfg", "cfg1\n"); // the set-up with the FreeCam key
    for (int step : {20, 40, 60, 80, 100}) tap(step, "enter", 4);
    tap(130, "f");
    tap(135, "i"); // AiOnOff: the creatures stay where they are
    // From behind the player (900, -188) toward the hall's north doorway, coming to rest before it;
    // then turned to fly through it and on through the gallery's north doorway.
    at(140, "mouse -100 0");
    at(150, "button 0 down");
    at(185, "button 0 up");
    at(200, "mouse 154 0");
    at(205, "button 0 down");
    at(241, "button 0 up");
    ASSERT_EQ(run(320), 0) << readfile(dir / "stderr.txt");
    EXPECT_NE(log().find("through portal - currentroom 3"), std::string::npos);

    const std::vector<StateLine> lines = savestate();
    ASSERT_EQ(lines.size(), 320u);
    const float campos[3] = {700.0f, 330.0f, 940.0f};
    int gallery = -1, watched = -1;
    for (int i = 150; i < (int)lines.size(); i++)
    {
        const StateLine& s = lines[i];
        if (gallery < 0 && s.x > 300 && s.x < 1100 && s.z > 420 && s.z < 880) gallery = i;
        if (s.x == campos[0] && s.y == campos[1] && s.z == campos[2])
        {
            watched = i;
            break;
        }
    }
    ASSERT_GT(gallery, 0) << "the flight never reached the gallery";
    ASSERT_GT(watched, gallery) << "the camera never took the cavern's position";
    EXPECT_GT(lines[watched - 1].z, 900.0f) << "it crossed into the cavern the frame before";
    EXPECT_LT(lines[watched - 1].z, 1000.0f);
    // The heading from the camera to the player character's start (900, -100): it has not moved.
    const double pi = 3.14159265358979;
    int heading =
        (int)std::lround(std::atan2(-(900.0 - campos[0]), -100.0 - campos[2]) * 4096.0 / (2.0 * pi));
    heading = (heading % 4096 + 4096) % 4096;
    for (int i = watched; i < (int)lines.size(); i++)
    {
        EXPECT_EQ(lines[i].x, campos[0]) << "step " << i;
        EXPECT_EQ(lines[i].y, campos[1]) << "step " << i;
        EXPECT_EQ(lines[i].z, campos[2]) << "step " << i;
        EXPECT_NEAR(lines[i].yaw, heading, 40) << "step " << i;
        EXPECT_EQ(lines[i].yaw, lines[watched].yaw) << "step " << i;
    }
}
