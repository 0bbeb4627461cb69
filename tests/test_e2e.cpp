// test_e2e.cpp: end-to-end runs of the game program. Each test copies the sample content into a
// folder of its own, writes an input script (and configuration files where it needs them), runs
// grimward headless there with a fixed clock step and checks what the run left behind: its exit
// code, "savestate.txt" (one viewer line per frame), "debug.log", "roomlite.txt" and the last
// frame's picture.
#include <gtest/gtest.h>

#include "tests/programrun.h"
#include "tests/testutil.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/bitmap.h"
#include "platform/pngfile.h"

namespace fs = std::filesystem;

namespace
{
// With the menus accepting by themselves and Enter pressed at step ENTERSTEP, the title, START,
// SINGLE PLAYER and map screens each wait out their key delay and the loading screen runs its 23
// frames, so play begins at step PLAYSTEP. Scripted play input starts a little later.
constexpr int ENTERSTEP = 15;
constexpr int PLAYSTEP = 69;
constexpr int INPLAY = PLAYSTEP + 6;

// The viewer's reset point in room 0.
constexpr float RESETX = 900.0f, RESETY = 56.0f, RESETZ = -92.0f;
// The first creature of the sample worlds' "creaturestate.txt" (the player character, facing +z)
// and the standing height of its type.
constexpr float PLAYERX = 900.0f, PLAYERY = 0.0f, PLAYERZ = -100.0f, PLAYERH = 40.0f;

struct StateLine
{
    float x, y, z;
    int pitch, roll, yaw;
};

// One room of the sample worlds: its bounding box (doorway passages included) in the world's
// shared frame.
struct RoomBox
{
    float x0, x1, y0, y1, z0, z1;
};
// Hall, corridor, gallery and cavern.
const RoomBox roomboxes[4] = {
    {-100, 1100, 0, 200, -400, 400},
    {1100, 1300, 0, 160, -100, 700},
    {300, 1100, 0, 250, 400, 900},
    {400, 1000, 0, 400, 900, 1500},
};

bool insideroom(const StateLine& s, const RoomBox& b)
{
    return s.x > b.x0 && s.x < b.x1 && s.y > b.y0 && s.y < b.y1 && s.z > b.z0 && s.z < b.z1;
}

bool insidesomeroom(const StateLine& s)
{
    for (const RoomBox& b : roomboxes)
        if (insideroom(s, b)) return true;
    return false;
}

// How often `what` occurs in `text`.
int occurrences(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) n++;
    return n;
}

using testutil::readfile;

void writefile(const fs::path& p, const std::string& text)
{
    std::ofstream(p, std::ios::binary) << text;
}

// `text` with its first `what` replaced by `with` (it must be there).
std::string replaced(std::string text, const std::string& what, const std::string& with)
{
    size_t at = text.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    if (at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}

// A run of the game in its own copy of the content tree.
class Game : public ::testing::Test
{
  protected:
    fs::path dir;
    std::string script;
    std::vector<std::string> env;
    bool inxvfb = false; // run in a window on a virtual X display

    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("gw_e2e_" + std::to_string(getpid()) + "_" +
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

    // Adds one script line.
    void at(int step, const std::string& event) { script += std::to_string(step) + " " + event + "\n"; }
    // A key pressed at `step` and let go `hold` steps later.
    void tap(int step, const char* key, int hold = 1)
    {
        at(step, std::string("key ") + key + " down");
        at(step + hold, std::string("key ") + key + " up");
    }
    // Enter on the title screen; the menus accept by themselves from then on.
    void intoplay()
    {
        env.push_back("GRIMWARD_MENUAUTOACCEPT=1");
        tap(ENTERSTEP, "enter");
    }
    // Free camera: a configuration with the editor on and FreeCam on f, pressed once in play, in
    // worlds without creatures, so the viewer stays at the reset point until it moves.
    void freecamera(const char* config = "cfg1")
    {
        for (const char* world : {"OLDMOGALATH", "GORIKA"})
            writefile(
                dir / "data" / "World" / world / "creaturestate.txt",
                "CREATURE_LEVEL_INFORMATION\nNUMBEROFCREATURES 1 \n--Loop_through_NUMBEROFCREATURES \n");
        writefile(dir / "Config" / "ConfigName.cfg", std::string(config) + "\n");
        tap(INPLAY, "f");
    }

    // Runs the program for at most `frames` steps; returns its exit code (-1 when it did not
    // end normally or took too long).
    int run(int frames, const char* shot = nullptr)
    {
        writefile(dir / "script.txt", script);
        std::vector<std::string> all = env;
        all.push_back("PLATFORM_SCRIPT=script.txt");
        all.push_back("PLATFORM_FRAMES=" + std::to_string(frames));
        if (shot) all.push_back(std::string("PLATFORM_SHOT=") + shot);
        if (inxvfb) return testutil::runprogram(dir, all, {"xvfb-run", "-a", GW_GRIMWARD}, 400);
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
            if (std::sscanf(line.c_str(), "%f %f %f %d %d %d", &s.x, &s.y, &s.z, &s.pitch, &s.roll, &s.yaw) !=
                6)
            {
                ADD_FAILURE() << "bad savestate line " << lines.size() << ": " << line;
                s = StateLine{};
            }
            lines.push_back(s);
        }
        return lines;
    }
    std::string log() { return readfile(dir / "debug.log"); }
};

// The frame of savestate line i (line i is written by the frame that runs at step i).
const StateLine& atstep(const std::vector<StateLine>& lines, int step)
{
    static const StateLine none{};
    return step >= 0 && step < (int)lines.size() ? lines[step] : none;
}

float distance2d(const StateLine& a, const StateLine& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

// ---------------------------------------------------------------------------------------------
// From the title screen into play

TEST_F(Game, MenusLeadThroughTheLoadingScreenIntoPlayOnTheAcceptedWorld)
{
    intoplay();
    ASSERT_EQ(run(200, "shot.png"), 0) << readfile(dir / "stderr.txt");

    // One line per frame, menus included, and every step of the run was a frame.
    std::vector<StateLine> lines = savestate();
    EXPECT_EQ(lines.size(), 200u);
    // Before the level the viewer is not yet placed; in play it follows the player's creature,
    // which stands near the reset point.
    EXPECT_EQ(atstep(lines, 0).x, 0.0f);
    const StateLine last = lines.empty() ? StateLine{} : lines.back();
    EXPECT_EQ(last.x, PLAYERX);
    EXPECT_NEAR(last.y, PLAYERY + 1.1f * PLAYERH, 0.1f);
    EXPECT_EQ(last.z, PLAYERZ - 2.2f * PLAYERH);

    // The accepted map choice is the second sample world: its rooms were loaded (their mesh and
    // collision caches written at the first load), the other world's were not.
    const fs::path gorika = dir / "data" / "World" / "GORIKA" / "ready";
    for (const char* room : {"gorhall", "gorpassage", "gorcistern", "gordeep"})
        for (const char* ext : {".msh", ".col", ".blk"})
            EXPECT_TRUE(fs::exists(gorika / (std::string(room) + ext))) << room << ext;
    for (const auto& e : fs::directory_iterator(dir / "data" / "World" / "OLDMOGALATH" / "ready"))
        EXPECT_EQ(e.path().extension(), ".asc") << e.path();

    // The last frame shows the lit, textured hall: many colours, the floor and the ceiling (top
    // and bottom rows are not the black clear colour), the brick walls reddish.
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(PPNG_read((dir / "shot.png").c_str(), &px, &w, &h));
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    std::set<uint32_t> colours(px.begin(), px.end());
    EXPECT_GT(colours.size(), 500u);
    auto rowlit = [&](int y)
    {
        int lit = 0;
        for (int x = 0; x < w; x++) lit += (px[(size_t)y * w + x] & 0xFFFFFF) != 0;
        return lit;
    };
    EXPECT_GT(rowlit(2), w * 9 / 10) << "ceiling";
    EXPECT_GT(rowlit(h - 3), w * 9 / 10) << "floor";
    uint32_t wall = px[(size_t)(h * 45 / 100) * w + w / 2];
    EXPECT_GT((wall >> 16) & 0xFF, wall & 0xFF) << std::hex << wall;
}

TEST_F(Game, EscapeInPlayQuitsThroughTheMenusWithNoBlockLeft)
{
    intoplay();
    env.push_back("GRIMWARD_MEMORYTRACKING=1");
    tap(INPLAY, "esc");
    const int limit = 400;
    ASSERT_EQ(run(limit), 0) << readfile(dir / "stderr.txt");

    // The ESCAPE screen takes its quit item, the quit screen its "Yes": the level ends and the
    // program closes long before the step limit.
    std::vector<StateLine> lines = savestate();
    EXPECT_GT((int)lines.size(), INPLAY);
    EXPECT_LT((int)lines.size(), INPLAY + 40);
    std::string text = log();
    size_t report = text.find("Unfreed memory blocks");
    ASSERT_NE(report, std::string::npos) << "no leak report";
    size_t end = text.find("items found.", report);
    ASSERT_NE(end, std::string::npos);
    // Neither the level nor the screen on show (the quit question) leaves a block behind.
    std::istringstream reportlines(text.substr(report, end - report));
    std::string line;
    while (std::getline(reportlines, line)) EXPECT_NE(line.rfind("Slot ", 0), 0u) << line;
    EXPECT_NE(text.find("\n\nDone\n 0 items found.\n", report), std::string::npos)
        << text.substr(report, 400);
}

// ---------------------------------------------------------------------------------------------
// The free camera

TEST_F(Game, FreeCameraMovesWhileButtonZeroIsHeldAndWallsStopIt)
{
    intoplay();
    freecamera();
    // Face +x (yaw 3072) and push into the hall's east wall, beside its doorway, for a long while.
    at(INPLAY + 5, "mouse 256 0");
    at(INPLAY + 10, "button 0 down");
    at(INPLAY + 50, "button 0 up");
    // A second, short burst back along -x after turning round.
    at(INPLAY + 70, "mouse 512 0");
    at(INPLAY + 75, "button 0 down");
    at(INPLAY + 80, "button 0 up");
    const int frames = INPLAY + 100;
    ASSERT_EQ(run(frames), 0) << readfile(dir / "stderr.txt");
    std::vector<StateLine> lines = savestate();
    ASSERT_EQ((int)lines.size(), frames);

    const StateLine& before = atstep(lines, INPLAY + 9);
    EXPECT_EQ(before.x, RESETX);
    EXPECT_EQ(before.z, RESETZ);
    EXPECT_EQ(before.yaw, 3072);
    // The burst drives the viewer up to the wall (which deflects it), never through it.
    float nearest = 0.0f;
    for (int i = PLAYSTEP; i < frames; i++)
    {
        nearest = std::max(nearest, lines[i].x);
        EXPECT_LT(lines[i].x, 1100.0f) << "step " << i;
        EXPECT_NEAR(lines[i].z, RESETZ, 1.0f) << "step " << i;
        EXPECT_TRUE(insidesomeroom(lines[i])) << "step " << i;
    }
    EXPECT_GT(nearest, 1050.0f);
    // Once the button is let go the viewer comes to rest; the second burst moves it along -x.
    const StateLine& rest = atstep(lines, INPLAY + 69);
    EXPECT_EQ(rest.x, atstep(lines, INPLAY + 68).x);
    EXPECT_EQ(atstep(lines, INPLAY + 70).yaw, 1024);
    EXPECT_LT(lines.back().x, rest.x - 10.0f);
}

TEST_F(Game, FreeCameraWalksThroughADoorwayIntoTheNextRoom)
{
    intoplay();
    freecamera();
    // From the reset point the hall's east doorway (x 1100, z -50 to 50) lies about 65 degrees
    // right of straight ahead: turn by 186 counts (yaw 3352) and walk into the corridor.
    at(INPLAY + 5, "mouse 186 0");
    at(INPLAY + 10, "button 0 down");
    at(INPLAY + 35, "button 0 up");
    const int frames = INPLAY + 55;
    ASSERT_EQ(run(frames), 0) << readfile(dir / "stderr.txt");
    std::vector<StateLine> lines = savestate();
    ASSERT_EQ((int)lines.size(), frames);

    // The rooms share one frame: the walk is a run of short steps with no jump at the doorway,
    // always inside a room, from the hall into the corridor.
    int entered = -1;
    for (int i = PLAYSTEP + 1; i < frames; i++)
    {
        EXPECT_LT(distance2d(lines[i], lines[i - 1]), 40.0f) << "step " << i;
        EXPECT_TRUE(insidesomeroom(lines[i])) << "step " << i;
        if (entered < 0 && insideroom(lines[i], roomboxes[1])) entered = i;
    }
    ASSERT_GT(entered, PLAYSTEP) << "never reached the corridor";
    // It was in the hall until then, and passed through the doorway (x 1100, z -50 to 50).
    const StateLine& a = lines[entered - 1];
    EXPECT_TRUE(insideroom(a, roomboxes[0]));
    EXPECT_GT(a.x, 1050.0f);
    EXPECT_NEAR(a.z, 0.0f, 50.0f);
    // The game moved it into the corridor once, and it ends there.
    EXPECT_EQ(occurrences(log(), "through portal - currentroom 1"), 1) << log();
    EXPECT_EQ(occurrences(log(), "through portal"), 1);
    EXPECT_TRUE(insideroom(lines.back(), roomboxes[1]));
}

TEST_F(Game, MouseTurnsTheFreeCameraAndTheUpAndDownKeysChangeItsHeight)
{
    intoplay();
    freecamera();
    // Mouse counts in single frames, small and large, left and right.
    struct Turn
    {
        int step, dx;
    } turns[] = {
        {INPLAY + 5, 10}, {INPLAY + 7, -3}, {INPLAY + 9, 1500}, {INPLAY + 11, -2000}, {INPLAY + 13, 1}};
    for (const Turn& t : turns) at(t.step, "mouse " + std::to_string(t.dx) + " 0");
    // Up (a) held for 5 frames, then Down (z) for 3.
    tap(INPLAY + 20, "a", 5);
    tap(INPLAY + 30, "z", 3);
    const int frames = INPLAY + 40;
    ASSERT_EQ(run(frames), 0) << readfile(dir / "stderr.txt");
    std::vector<StateLine> lines = savestate();
    ASSERT_EQ((int)lines.size(), frames);

    for (const Turn& t : turns)
    {
        int want = (((atstep(lines, t.step - 1).yaw - 4 * t.dx) % 4096) + 4096) % 4096;
        EXPECT_EQ(atstep(lines, t.step).yaw, want) << "dx " << t.dx;
        EXPECT_EQ(atstep(lines, t.step + 1).yaw, want) << "dx " << t.dx << " (next frame)";
    }
    for (int i = PLAYSTEP; i < frames; i++)
    {
        EXPECT_GE(lines[i].yaw, 0);
        EXPECT_LT(lines[i].yaw, 4096);
    }
    // Mouse movement alone neither moves nor tilts the viewer sideways.
    EXPECT_EQ(atstep(lines, INPLAY + 19).x, RESETX);
    EXPECT_EQ(atstep(lines, INPLAY + 19).y, RESETY);

    float y0 = atstep(lines, INPLAY + 19).y;
    float up = atstep(lines, INPLAY + 24).y;
    float down = atstep(lines, INPLAY + 32).y;
    EXPECT_GT(up, y0);
    EXPECT_EQ(atstep(lines, INPLAY + 29).y, up); // no key, no change
    EXPECT_LT(down, up);
    EXPECT_EQ(atstep(lines, INPLAY + 20).x, RESETX); // height only
    EXPECT_EQ(atstep(lines, INPLAY + 32).z, RESETZ);
}

// ---------------------------------------------------------------------------------------------
// Key bindings from slot files

// A slot file: the editor configuration with Up moved from a to q.
std::string rebound(const fs::path& dir)
{
    return replaced(readfile(dir / "Config" / "cfg1.cfg"), "setkey Up a\n", "setkey Up q\n");
}

TEST_F(Game, SlotNamedAtStartUpMovesUpToItsKey)
{
    writefile(dir / "Config" / "cfg3.cfg", rebound(dir));
    intoplay();
    freecamera("cfg3");
    tap(INPLAY + 10, "a", 4);
    tap(INPLAY + 20, "q", 4);
    const int frames = INPLAY + 30;
    ASSERT_EQ(run(frames), 0) << readfile(dir / "stderr.txt");
    std::vector<StateLine> lines = savestate();
    ASSERT_EQ((int)lines.size(), frames);
    EXPECT_EQ(atstep(lines, INPLAY + 16).y, RESETY) << "a no longer raises the viewer";
    EXPECT_GT(atstep(lines, INPLAY + 26).y, RESETY) << "q does";
}

TEST_F(Game, LoadConfigScreenMovesUpToTheSlotsKey)
{
    // Without the accepting menus: through the menus into the first world by keys, then in play
    // Esc, Options, Load config, slot 4, and back to play the way the player came.
    writefile(dir / "Config" / "cfg4.cfg", rebound(dir));
    writefile(dir / "Config" / "ConfigName.cfg", "cfg1\n"); // editor bindings, Up on a
    int s = ENTERSTEP;
    auto key = [&](const char* name)
    {
        tap(s, name);
        s += 22; // past every menu key delay (list movement sets the longest, 20)
    };
    key("enter"); // title -> START
    key("enter"); // "Single Player"
    key("enter"); // "Start New Game" -> map
    key("enter"); // focus on the bar
    key("enter"); // "Challenge": the loading screen
    s += 30;      // loading
    const int play = s;
    key("f");   // free camera
    key("esc"); // ESCAPE screen, first item
    key("cursordown");
    key("enter"); // "Options"
    for (int i = 0; i < 6; i++) key("cursordown");
    key("enter"); // "Load config"
    for (int i = 0; i < 4; i++) key("cursordown");
    key("enter"); // slot 4: loads it
    key("esc");   // back to OPTIONS
    key("esc");   // back to ESCAPE, its caller
    key("cursorup");
    key("enter"); // "Return to challenge"
    const int back = s + 10;
    tap(back, "a", 4);
    tap(back + 10, "q", 4);
    const int frames = back + 20;
    ASSERT_EQ(run(frames), 0) << readfile(dir / "stderr.txt");
    std::vector<StateLine> lines = savestate();
    ASSERT_EQ((int)lines.size(), frames);

    // The first world was played (its reset point); the loaded slot is now the active one.
    EXPECT_EQ(atstep(lines, play).x, RESETX);
    EXPECT_EQ(readfile(dir / "Config" / "ConfigName.cfg"), "cfg4\n");
    EXPECT_TRUE(fs::exists(dir / "data" / "World" / "OLDMOGALATH" / "ready" / "hall.msh"));
    float y0 = atstep(lines, back - 1).y;
    EXPECT_EQ(atstep(lines, back + 6).y, y0) << "a no longer raises the viewer";
    EXPECT_GT(atstep(lines, back + 16).y, y0) << "q does";
}

// ---------------------------------------------------------------------------------------------
// Static lighting

TEST_F(Game, FrameAtTheResetPointShowsTheStaticLighting)
{
    intoplay();
    freecamera();
    const int frames = INPLAY + 10;
    ASSERT_EQ(run(frames, "shot.png"), 0) << readfile(dir / "stderr.txt");
    std::vector<StateLine> lines = savestate();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().x, RESETX);
    EXPECT_EQ(lines.back().yaw, 0);

    std::vector<uint32_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(PPNG_read((dir / "shot.png").c_str(), &px, &w, &h));
    const std::string golden = std::string(GW_SOURCE_DIR) + "/tests/golden/e2e_reset_point.png";
    if (testutil::updategolden())
    {
        ASSERT_TRUE(PPNG_write(golden.c_str(), px.data(), w, h, w));
    }
    std::vector<uint32_t> want;
    int gw = 0, gh = 0;
    ASSERT_TRUE(PPNG_read(golden.c_str(), &want, &gw, &gh)) << golden;
    ASSERT_EQ(gw, w);
    ASSERT_EQ(gh, h);
    int differ = 0;
    for (size_t i = 0; i < px.size(); i++) differ += px[i] != want[i];
    EXPECT_EQ(differ, 0) << "the frame drawn is in " << (dir / "shot.png");
}

TEST_F(Game, WithoutRoomLightsTheFrameIsFlatAmbientAndDiffersFromTheLitOne)
{
    // A missing "roomlite.txt": a warning, ambient 0.5 grey and no lights; the frame at the reset
    // point is then not the lit one.
    fs::remove(dir / "data" / "World" / "GORIKA" / "portal" / "roomlite.txt");
    intoplay();
    freecamera();
    ASSERT_EQ(run(INPLAY + 10, "shot.png"), 0) << readfile(dir / "stderr.txt");
    EXPECT_NE(log().find("WARNING : Cant find room lights"), std::string::npos);

    std::vector<uint32_t> px, lit;
    int w = 0, h = 0, gw = 0, gh = 0;
    ASSERT_TRUE(PPNG_read((dir / "shot.png").c_str(), &px, &w, &h));
    ASSERT_TRUE(PPNG_read((std::string(GW_SOURCE_DIR) + "/tests/golden/e2e_reset_point.png").c_str(), &lit,
                          &gw, &gh));
    ASSERT_EQ(px.size(), lit.size());
    size_t differ = 0;
    for (size_t i = 0; i < px.size(); i++) differ += px[i] != lit[i];
    EXPECT_GT(differ, px.size() / 2);
}

// The lights of a "roomlite.txt": every number after its keyword, in file order.
std::vector<std::string> lightvalues(const std::string& text)
{
    std::vector<std::string> values;
    std::istringstream in(text);
    std::string word;
    while (in >> word)
        if (word != "--Loop_through_NUMBEROFROOMS" && word != "--Loop_through_NUMBEROFLIGHTS")
            values.push_back(word);
    return values;
}

TEST_F(Game, LevelEndRewritesTheRoomLightsWithTheSameLights)
{
    // The file as read is laid out differently from what the writer produces, so a rewrite shows.
    const fs::path lite = dir / "data" / "World" / "GORIKA" / "portal" / "roomlite.txt";
    const std::string original = readfile(lite);
    std::string spread = original;
    for (size_t at = 0; (at = spread.find('\t', at)) != std::string::npos;) spread.replace(at, 1, "    ");
    writefile(lite, spread);

    intoplay();
    tap(INPLAY, "esc"); // ESCAPE, quit: the level ends
    ASSERT_EQ(run(400), 0) << readfile(dir / "stderr.txt");

    const std::string written = readfile(lite);
    EXPECT_NE(written, spread) << "not rewritten";
    EXPECT_EQ(lightvalues(written), lightvalues(original));
    EXPECT_FALSE(fs::exists(lite.string() + ".tmp"));
}

// ---------------------------------------------------------------------------------------------
// Sound

// The 16-bit samples of a RIFF wave file's data chunk (empty when it is not 16-bit PCM).
std::vector<int16_t> wavesamples(const std::string& file)
{
    std::vector<int16_t> samples;
    auto u32 = [&](size_t at)
    {
        return (uint32_t)(uint8_t)file[at] | (uint32_t)(uint8_t)file[at + 1] << 8 |
               (uint32_t)(uint8_t)file[at + 2] << 16 | (uint32_t)(uint8_t)file[at + 3] << 24;
    };
    if (file.size() < 12 || file.compare(0, 4, "RIFF") != 0 || file.compare(8, 4, "WAVE") != 0)
        return samples;
    int bits = 0;
    for (size_t at = 12; at + 8 <= file.size();)
    {
        std::string id = file.substr(at, 4);
        size_t size = std::min<size_t>(u32(at + 4), file.size() - at - 8);
        if (id == "fmt " && size >= 16) bits = (uint8_t)file[at + 8 + 14] | (uint8_t)file[at + 8 + 15] << 8;
        if (id == "data" && bits == 16)
            for (size_t i = 0; i + 1 < size; i += 2)
                samples.push_back((int16_t)((uint8_t)file[at + 8 + i] | (uint8_t)file[at + 8 + i + 1] << 8));
        at += 8 + size + (size & 1);
    }
    return samples;
}

TEST_F(Game, PlaySoundsReachTheWaveFileAndASilentRunPlaysTheSame)
{
    // Left Ctrl calls the allies in play ("tovstk8"), MusicOnOff asks for "parso".
    intoplay();
    tap(100, "lctrl");
    tap(130, "m");
    const fs::path wave = dir / "out.wav";
    writefile(dir / "alsoft.conf", "[general]\nsample-type=int16\n[wave]\nfile=" + wave.string() + "\n");
    env.push_back("ALSOFT_DRIVERS=wave");
    env.push_back("ALSOFT_CONF=" + (dir / "alsoft.conf").string());
    ASSERT_EQ(run(300), 0) << readfile(dir / "stderr.txt");
    std::string text = log();
    EXPECT_NE(text.find("\ncool coop for sound"), std::string::npos);
    EXPECT_NE(text.find("\n primary sound ok"), std::string::npos);
    const std::string played = readfile(dir / "savestate.txt");
    EXPECT_EQ(occurrences(played, "\n"), 300);

    // The file holds sound well above the dither of silence: a tenth of a second of it at least.
    std::vector<int16_t> samples = wavesamples(readfile(wave));
    ASSERT_FALSE(samples.empty()) << "no 16-bit wave data in " << wave;
    int loud = 0, peak = 0;
    for (int16_t v : samples)
    {
        loud += std::abs(v) > 1000;
        peak = std::max(peak, std::abs((int)v));
    }
    EXPECT_GT(peak, 8000);
    EXPECT_GT(loud, 2205);

    // With OpenAL given no backend the device does not open: the game runs silent and the same.
    fs::remove(wave);
    env.push_back("ALSOFT_DRIVERS=none");
    ASSERT_EQ(run(300), 0) << readfile(dir / "stderr.txt");
    text = log();
    EXPECT_EQ(text.find("cool coop for sound"), std::string::npos);
    EXPECT_EQ(text.find("primary sound ok"), std::string::npos);
    EXPECT_FALSE(fs::exists(wave));
    EXPECT_EQ(readfile(dir / "savestate.txt"), played);
}

TEST_F(Game, LightningInEveryRoomIsFollowedByThunderInTheWaveFile)
{
    // Every other sound of the tree is made silent (unsigned 8-bit 128 is the zero line), and
    // every room flashes: whatever reaches the file is the thunder.
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == ".pcm" && e.path().filename() != "thunder.pcm")
            writefile(e.path(), std::string((size_t)fs::file_size(e.path()), (char)128));
    int rooms = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir / "data" / "World"))
        if (e.path().filename() == "sky.txt")
        {
            std::string text = readfile(e.path());
            size_t at = text.find("LightningFreq. ");
            ASSERT_NE(at, std::string::npos) << e.path();
            size_t end = text.find('\n', at);
            text.replace(at, end - at, "LightningFreq. 1");
            writefile(e.path(), text);
            rooms++;
        }
    ASSERT_EQ(rooms, 8);
    intoplay();
    const fs::path wave = dir / "out.wav";
    writefile(dir / "alsoft.conf", "[general]\nsample-type=int16\n[wave]\nfile=" + wave.string() + "\n");
    env.push_back("ALSOFT_DRIVERS=wave");
    env.push_back("ALSOFT_CONF=" + (dir / "alsoft.conf").string());

    struct Case
    {
        const char* what;
        bool thunder; // the tree keeps its thunder file
    } cases[] = {{"with the thunder file", true}, {"with the thunder file silent too", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (!c.thunder)
        {
            const fs::path thunder = dir / "data" / "sounds" / "thunder.pcm";
            ASSERT_TRUE(fs::exists(thunder));
            writefile(thunder, std::string((size_t)fs::file_size(thunder), (char)128));
        }
        ASSERT_EQ(run(300), 0) << readfile(dir / "stderr.txt");
        std::vector<int16_t> samples = wavesamples(readfile(wave));
        ASSERT_FALSE(samples.empty()) << "no 16-bit wave data in " << wave;
        // A tenth of a second of sound at least, well above the dither of silence.
        int loud = 0;
        for (int16_t v : samples) loud += std::abs(v) > 1000;
        if (c.thunder)
            EXPECT_GT(loud, 2205);
        else
            EXPECT_EQ(loud, 0);
    }
}

// ---------------------------------------------------------------------------------------------
// Creatures

// Counts the lines of the creature-mesh build ("\n frame %d") in a log.
int framelines(const std::string& log)
{
    int n = 0;
    for (size_t at = 0; (at = log.find("\n frame ", at)) != std::string::npos; at++) n++;
    return n;
}

TEST_F(Game, ViewerFollowsThePlayersCreatureAndTheCachedMeshesGiveTheSameRun)
{
    env.push_back("GRIMWARD_MENUAUTOACCEPT=1");
    at(20, "key enter down");
    at(24, "key enter up");
    ASSERT_EQ(run(200), 0) << readfile(dir / "stderr.txt");
    const std::string first = readfile(dir / "savestate.txt");
    std::vector<StateLine> lines = savestate();
    ASSERT_EQ(lines.size(), 200u);
    // The first load builds every creature level from its frames and caches it, and writes the
    // scenery type's mesh.
    EXPECT_GT(framelines(log()), 0);
    const fs::path ms2 = dir / "data" / "objects" / "creatures" / "ms2";
    for (const char* file : {"tovan600.ms2", "drudge600.ms2", "drudge300.ms2", "drudge150.ms2"})
        EXPECT_TRUE(fs::exists(ms2 / file)) << file;
    EXPECT_FALSE(fs::exists(ms2 / "tovan300.ms2"));
    EXPECT_TRUE(fs::exists(dir / "data" / "World" / "GORIKA" / "scenery" / "msh" / "glint.msh"));

    // From the first frame of play the viewer is behind the creature, 1.1 standing heights up
    // and 2.2 back, level and facing +z; the creature settles onto the floor by 0.1.
    // (The level's loading frames show the reset point, which has the same x.)
    int play = 0;
    while (play < (int)lines.size() && lines[play].z != PLAYERZ - 2.2f * PLAYERH) play++;
    ASSERT_LT(play, 90);
    EXPECT_GT(play, 60);
    EXPECT_EQ(atstep(lines, play - 1).z, RESETZ);
    for (int i = play; i < (int)lines.size(); i++)
    {
        EXPECT_EQ(lines[i].x, PLAYERX) << "step " << i;
        EXPECT_EQ(lines[i].z, PLAYERZ - 2.2f * PLAYERH) << "step " << i;
        EXPECT_GE(lines[i].y, PLAYERY + 1.1f * PLAYERH - 0.001f) << "step " << i;
        EXPECT_LE(lines[i].y, PLAYERY + 0.1f + 1.1f * PLAYERH + 0.001f) << "step " << i;
        EXPECT_EQ(lines[i].pitch, 0);
        EXPECT_EQ(lines[i].roll, 0);
        EXPECT_EQ(lines[i].yaw, 0);
    }

    // The second run reads the caches: no frame is built and the run is the same.
    ASSERT_EQ(run(200), 0) << readfile(dir / "stderr.txt");
    EXPECT_EQ(framelines(log()), 0);
    EXPECT_EQ(readfile(dir / "savestate.txt"), first);
}

// The creature run of the animation: into play, walk forward with button 0 held, stand, then
// turn right with small mouse moves.
struct WalkRun
{
    std::vector<StateLine> lines;
    std::string log, state;
    std::vector<uint32_t> px;
    int w = 0, h = 0;
};

TEST_F(Game, PlayersCreatureWalksOnButtonZeroAndTurnsWithTheMouse)
{
    env.push_back("GRIMWARD_MENUAUTOACCEPT=1");
    env.push_back("GRIMWARD_DEBUGTRACE=1");
    at(20, "key enter down");
    at(24, "key enter up");
    at(150, "button 0 down");
    at(180, "button 0 up");
    for (int step = 200; step <= 209; step++) at(step, "mouse 5 0");
    const int frames = 260;
    auto walk = [&](WalkRun& r)
    {
        ASSERT_EQ(run(frames, "shot.png"), 0) << readfile(dir / "stderr.txt");
        r.lines = savestate();
        r.log = log();
        r.state = readfile(dir / "savestate.txt");
        ASSERT_TRUE(PPNG_read((dir / "shot.png").c_str(), &r.px, &r.w, &r.h));
    };
    WalkRun a;
    walk(a);
    ASSERT_EQ((int)a.lines.size(), frames);
    // Followed from the first frame of play, standing still before the button.
    const StateLine& before = atstep(a.lines, 149);
    EXPECT_EQ(before.x, PLAYERX);
    EXPECT_EQ(before.z, PLAYERZ - 2.2f * PLAYERH);
    // Forward (z grows) while the button is held, still again by step 195, x unchanged.
    EXPECT_GT(atstep(a.lines, 180).z, before.z + 5.0f);
    for (int i = 152; i <= 180; i++)
        EXPECT_GE(atstep(a.lines, i).z, atstep(a.lines, i - 1).z) << "step " << i;
    EXPECT_EQ(atstep(a.lines, 195).z, atstep(a.lines, 199).z);
    EXPECT_EQ(atstep(a.lines, 199).yaw, 0);
    EXPECT_NEAR(atstep(a.lines, 199).x, PLAYERX, 0.01f);
    // Then the yaw steps down (modulo 4096) as the creature turns right, and stays.
    int yaw = 4096;
    for (int i = 200; i <= 212; i++)
    {
        int y = atstep(a.lines, i).yaw == 0 ? 4096 : atstep(a.lines, i).yaw;
        EXPECT_LE(y, yaw) << "step " << i;
        yaw = y;
    }
    EXPECT_LT(yaw, 4096 - 100);
    EXPECT_EQ(atstep(a.lines, frames - 1).yaw, atstep(a.lines, 230).yaw);
    EXPECT_NE(a.log.find("rotation "), std::string::npos);

    // The same run with the creature textures replaced by a room texture: the same path, and a
    // picture that differs where the creature stands, in the lower middle.
    for (const char* skin : {"tovanskin.bmp", "tovancloth.bmp"})
        fs::copy_file(dir / "data" / "textures" / "wall1.bmp",
                      dir / "data" / "objects" / "creatures" / "textures" / skin,
                      fs::copy_options::overwrite_existing);
    WalkRun b;
    walk(b);
    EXPECT_EQ(b.state, a.state);
    ASSERT_EQ(a.w, b.w);
    ASSERT_EQ(a.h, b.h);
    int middle = 0, outside = 0;
    for (int y = 0; y < a.h; y++)
        for (int x = 0; x < a.w; x++)
        {
            if (a.px[(size_t)y * a.w + x] == b.px[(size_t)y * a.w + x]) continue;
            if (x > a.w / 4 && x < a.w * 3 / 4 && y > a.h / 2)
                middle++;
            else
                outside++;
        }
    EXPECT_GT(middle, 500);
    EXPECT_EQ(outside, 0);
}

// One mouse move of 40 counts to the left, or to the right, turns the player's creature (and the
// viewer behind it) the opposite ways by about the same amount: right towards lower yaw.
TEST_F(Game, MouseLeftAndRightTurnThePlayersCreatureOppositeWays)
{
    intoplay();
    const int frames = INPLAY + 60;
    int change[2] = {0, 0};
    const char* moves[2] = {"mouse -40 0", "mouse 40 0"};
    for (int m = 0; m < 2; m++)
    {
        SCOPED_TRACE(moves[m]);
        script.clear();
        tap(ENTERSTEP, "enter");
        at(INPLAY + 10, moves[m]);
        ASSERT_EQ(run(frames), 0) << readfile(dir / "stderr.txt");
        const std::vector<StateLine> lines = savestate();
        ASSERT_EQ((int)lines.size(), frames);
        const int before = atstep(lines, INPLAY + 9).yaw, after = lines.back().yaw;
        EXPECT_EQ(after, atstep(lines, frames - 10).yaw) << "the turn has ended";
        // The signed change the short way round.
        change[m] = ((after - before) % 4096 + 4096 + 2048) % 4096 - 2048;
    }
    std::printf("yaw changes: left 40 %d, right 40 %d\n", change[0], change[1]);
    std::fflush(stdout);
    EXPECT_GT(change[0], 0) << "left";
    EXPECT_LT(change[1], 0) << "right";
    EXPECT_GT(change[0], 100);
    EXPECT_NEAR(change[0], -change[1], 0.25 * std::abs(change[1]));
}

// A camera type of 7 in every room's sky settings is no camera: the free camera still moves on
// button 0, and the viewer behind the player's creature still follows its walk. The modder's 7
// stays in every file, those the run wrote back included.
TEST_F(Game, CameraTypeSevenInEveryRoomStillLetsTheViewerMove)
{
    // Each run writes the rooms it applies back, so the files are set again before every run.
    auto seven = [&]()
    {
        int rooms = 0;
        for (const auto& e : fs::recursive_directory_iterator(dir / "data" / "World"))
        {
            if (e.path().filename() != "sky.txt") continue;
            std::string text = readfile(e.path());
            const size_t at = text.find("camtype ");
            EXPECT_NE(at, std::string::npos) << e.path();
            if (at == std::string::npos) continue;
            const size_t end = text.find('\n', at);
            text.replace(at, end - at, "camtype 7");
            writefile(e.path(), text);
            rooms++;
        }
        return rooms;
    };
    const struct
    {
        const char* what;
        bool free;
    } cases[] = {{"following the player's creature", false}, {"free camera", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_GE(seven(), 8) << "four rooms in each sample world";
        script.clear();
        env.clear();
        env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null",
               "PLATFORM_CLOCKSTEP=33"};
        intoplay();
        if (c.free) freecamera();
        at(INPLAY + 10, "button 0 down");
        at(INPLAY + 40, "button 0 up");
        const int frames = INPLAY + 60;
        ASSERT_EQ(run(frames), 0) << readfile(dir / "stderr.txt");
        const std::vector<StateLine> lines = savestate();
        ASSERT_EQ((int)lines.size(), frames);
        const StateLine &before = atstep(lines, INPLAY + 9), &after = lines.back();
        std::printf("%s: moved %.1f\n", c.what, distance2d(before, after));
        std::fflush(stdout);
        EXPECT_GT(distance2d(before, after), 10.0f) << "from " << before.x << " " << before.z;
        const std::string l = log();
        EXPECT_NE(l.find("sky.txt asks for camtype 7 in room 0, none used"), std::string::npos);
        EXPECT_NE(l.find("sky.txt asks for camtype 7 in room 3, none used"), std::string::npos);
        int sevens = 0;
        for (const auto& e : fs::recursive_directory_iterator(dir / "data" / "World"))
        {
            if (e.path().filename() != "sky.txt") continue;
            const std::string text = readfile(e.path());
            EXPECT_NE(text.find("\n camtype 7\n"), std::string::npos) << e.path() << "\n" << text;
            sevens++;
        }
        EXPECT_GE(sevens, 8);
    }
}

// ---------------------------------------------------------------------------------------------
// Conversion mode

// The conversion kit over a copy of the content: the conversion script runs at start-up and the
// program ends before its window, with the outputs worked out by hand and the same bytes on a
// second run; a world made of the converted room then loads and plays.
TEST_F(Game, ConversionModeConvertsTheKitAndItsRoomPlays)
{
    const fs::path kit = fs::path(GW_CONTENT_DIR) / ".." / "convert";
    fs::copy(kit, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    env.push_back("GRIMWARD_CONVERSIONMODE=1");
    ASSERT_EQ(run(50), 0) << readfile(dir / "stderr.txt");
    EXPECT_TRUE(savestate().empty()) << "no frame ran";
    const std::string l = log();
    EXPECT_NE(l.find("found OBJECT: "), std::string::npos);
    EXPECT_NE(l.find("object tex "), std::string::npos);
    EXPECT_EQ(l.find("WARNING"), std::string::npos) << l;
    const std::string report = readfile(dir / "testasc" / "out.asc");
    ASSERT_GE(report.size(), 14u);
    EXPECT_EQ(report.substr(report.size() - 14), "\n SNOOP DONE \n");

    // Every output but the scratch material table (the last command's) equals its golden.
    std::map<fs::path, std::string> outputs;
    for (const char* command : {"land", "multi", "creature", "explode"})
    {
        const fs::path golden = fs::path(GW_SOURCE_DIR) / "tests/golden/convert" / command;
        for (auto& e : fs::recursive_directory_iterator(golden))
        {
            if (!e.is_regular_file()) continue;
            const fs::path rel = fs::relative(e.path(), golden);
            outputs[rel] = readfile(dir / rel);
            if (rel != "testasc/tex.asc")
            {
                EXPECT_EQ(outputs[rel], readfile(e.path())) << rel;
            }
        }
    }
    outputs["testasc/out.asc"] = report;
    ASSERT_EQ(run(50), 0);
    for (auto& [rel, bytes] : outputs) EXPECT_EQ(readfile(dir / rel), bytes) << "second run: " << rel;

    // The converted room as the whole of the accepted world.
    env.pop_back();
    const fs::path world = dir / "data" / "World" / "GORIKA";
    for (const char* sub : {"Rooms", "ready", "portal"})
    {
        fs::remove_all(world / sub);
        fs::create_directories(world / sub);
    }
    fs::create_directories(world / "Rooms" / "room0");
    fs::copy_file(dir / "data/World/CONVERTED/Rooms/room0/tnames.txt", world / "Rooms/room0/tnames.txt");
    fs::copy_file(dir / "testasc/maps/convhall.asc", world / "ready/convhall.asc");
    fs::copy_file(dir / "testasc/portals/convhallportal.asc", world / "portal/convhallportal.asc");
    writefile(world / "portal/roomlink.txt",
              "ROOMLINKS\nRooms 1\nBEGIN\nName convhall\nMesh 0\nLinks 0\nLIST\n");
    intoplay();
    ASSERT_EQ(run(PLAYSTEP + 20), 0) << readfile(dir / "stderr.txt");
    EXPECT_TRUE(fs::exists(world / "ready" / "convhall.msh"));
    EXPECT_EQ(savestate().size(), (size_t)(PLAYSTEP + 20));
}

// Into play on GORIKA with clouds off (configuration slot 3), the viewer following the player's
// creature, a picture every 150 steps and the allocator's trace on; run against the same run with
// the creatures' shadows off and with the scenery dome's life 0.
TEST_F(Game, ShadowsDarkenTheFloorUnderTheCreatureAndTheDomeShowsUntilItsLifeRunsOut)
{
    intoplay();
    writefile(dir / "Config" / "ConfigName.cfg", "cfg3\n");
    env.push_back("PLATFORM_SHOTEVERY=150");
    env.push_back("GRIMWARD_MEMORYTRACKING=1");
    const int frames = 480;
    struct Shots
    {
        std::vector<uint32_t> at150, last;
        int w = 0, h = 0;
    };
    auto runshots = [&](Shots& s)
    {
        ASSERT_EQ(run(frames, "shot.png"), 0) << readfile(dir / "stderr.txt");
        int w = 0, h = 0;
        ASSERT_TRUE(PPNG_read((dir / "shot_00150.png").c_str(), &s.at150, &s.w, &s.h));
        ASSERT_TRUE(PPNG_read((dir / "shot.png").c_str(), &s.last, &w, &h));
        ASSERT_EQ(w, s.w);
        ASSERT_EQ(h, s.h);
    };
    auto luma = [](uint32_t p) { return (int)((p >> 16) & 0xFF) + (int)((p >> 8) & 0xFF) + (int)(p & 0xFF); };

    Shots lit;
    runshots(lit);
    if (HasFatalFailure()) return;
    EXPECT_NE(log().find("shadowstatic.meshverts"), std::string::npos);
    // The viewer follows the creature from the start of play.
    std::vector<StateLine> lines = savestate();
    EXPECT_EQ(atstep(lines, 150).x, PLAYERX);
    EXPECT_EQ(atstep(lines, 150).z, PLAYERZ - 2.2f * PLAYERH);

    // Shadows off: the frame is brighter under the creature, in the lower half, and nowhere darker.
    const fs::path gametxt = dir / "game.txt";
    const std::string settings = readfile(gametxt);
    writefile(gametxt, replaced(settings, "shadows 1", "shadows 0"));
    Shots plain;
    runshots(plain);
    if (HasFatalFailure()) return;
    writefile(gametxt, settings);
    ASSERT_EQ(plain.w, lit.w);
    int darker = 0, brighter = 0, darkerabove = 0;
    for (int y = 0; y < lit.h; y++)
        for (int x = 0; x < lit.w; x++)
        {
            const size_t i = (size_t)y * lit.w + x;
            const int d = luma(lit.at150[i]) - luma(plain.at150[i]);
            if (d < 0 && y >= lit.h / 2) darker++;
            if (d < 0 && y < lit.h / 2) darkerabove++;
            if (d > 0) brighter++;
        }
    EXPECT_GT(darker, 300) << "the blob under the creature";
    EXPECT_LT(brighter, darker / 50);
    EXPECT_LT(darkerabove, darker / 10);

    // The dome gone from the first frame: the same picture once the dome's own life has run out.
    const fs::path objects = dir / "data" / "World" / "GORIKA" / "scenery" / "objects.txt";
    writefile(objects, replaced(readfile(objects), " 300 0", " 0 0"));
    Shots nodome;
    runshots(nodome);
    if (HasFatalFailure()) return;
    ASSERT_EQ(nodome.w, lit.w);
    int differ = 0;
    for (size_t i = 0; i < lit.last.size(); i++) differ += lit.last[i] != nodome.last[i];
    EXPECT_EQ(differ, 0) << "after the dome's life ran out";
    // Where no room face covers it, the dome shows at step 150: in the upper half only.
    int upper = 0, lower = 0;
    for (int y = 0; y < lit.h; y++)
        for (int x = 0; x < lit.w; x++)
        {
            const size_t i = (size_t)y * lit.w + x;
            if (lit.at150[i] == nodome.at150[i]) continue;
            (y < lit.h / 2 ? upper : lower)++;
        }
    EXPECT_EQ(lower, 0);
    // Through room 0's skylight.
    EXPECT_GT(upper, 5000) << upper;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Animated surfaces

TEST_F(Game, ThePoolAheadOfTheResetPointMovesOnlyWhileItsSurfaceAnimates)
{
    // GORIKA without creatures or room objects: the free camera stands still at the reset point.
    std::vector<fs::path> gone;
    for (auto& e : fs::recursive_directory_iterator(dir / "data" / "World" / "GORIKA"))
    {
        std::string name = e.path().filename().string();
        if (name == "creaturestate.txt" || name == "osw.asc" || name == "oswai.asc") gone.push_back(e.path());
    }
    for (const fs::path& p : gone) fs::remove(p);
    writefile(dir / "Config" / "ConfigName.cfg", "cfg3\n");
    intoplay();
    env.push_back("GRIMWARD_MEMORYTRACKING=1");
    env.push_back("PLATFORM_SHOTEVERY=10");

    // The lower middle of the picture, inside the pool.
    auto pool = [&](int step)
    {
        std::vector<uint32_t> px, box;
        int w = 0, h = 0;
        char name[32];
        std::snprintf(name, sizeof name, "shot_%05d.png", step);
        EXPECT_TRUE(PPNG_read((dir / name).c_str(), &px, &w, &h)) << name;
        for (int y = 300; y < 335 && y < h; y++)
            for (int x = 250; x < 390 && x < w; x++) box.push_back(px[(size_t)(y * w + x)]);
        return box;
    };
    auto differing = [](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
    {
        int n = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); i++) n += a[i] != b[i];
        return n;
    };

    ASSERT_EQ(run(165, "shot.png"), 0) << readfile(dir / "stderr.txt");
    EXPECT_NE(log().find("mesh->tessfacesbuffer[n]"), std::string::npos);
    std::vector<uint32_t> moving = pool(150);
    ASSERT_FALSE(moving.empty());
    EXPECT_GT(differing(moving, pool(160)), (int)moving.size() / 10) << "the reflection moves";
    std::vector<StateLine> lines = savestate();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().x, RESETX);
    EXPECT_EQ(lines.back().z, RESETZ);

    // Every surface still and unreflective: no tessellation buffer, and the pool stands still.
    std::string surfaces = readfile(dir / "data" / "World" / "GORIKA" / "surfaces.txt"), still;
    std::istringstream in(surfaces);
    for (std::string line; std::getline(in, line);)
    {
        std::istringstream words(line);
        std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
        if (w.size() > 8 && w[0] == "*")
        {
            w[7] = "no";
            w[8] = "none";
        }
        for (const std::string& s : w) still += s + " ";
        still += "\n";
    }
    writefile(dir / "data" / "World" / "GORIKA" / "surfaces.txt", still);
    ASSERT_EQ(run(165, "shot.png"), 0) << readfile(dir / "stderr.txt");
    EXPECT_EQ(log().find("mesh->tessfacesbuffer[n]"), std::string::npos);
    std::vector<uint32_t> plain = pool(150);
    EXPECT_EQ(differing(plain, pool(160)), 0) << "a still pool";
    EXPECT_GT(differing(plain, moving), (int)plain.size() / 10) << "that looks unlike the reflective one";
}

// ---------------------------------------------------------------------------------------------
// Room sky settings and the shroud

namespace
{
// The picture of the hall from the start point 16 units above its floor, free camera: the
// configuration binds FreeCam (pressed at step 150) and turns the clouds off; Down is held from
// step 170 to 210, and the frame of step 250 is kept.
struct HallView
{
    std::vector<uint32_t> px;
    int w = 0, h = 0;

    int channel(int x, int y, int shift) const { return (int)((px[(size_t)(y * w + x)] >> shift) & 255); }
    // Mean of r + g + b over the rows y0 to y1 - 1 (rows beyond the picture left out).
    double brightness(int y0, int y1) const
    {
        y1 = std::min(y1, h);
        double s = 0;
        for (int y = y0; y < y1; y++)
            for (int x = 0; x < w; x++) s += channel(x, y, 16) + channel(x, y, 8) + channel(x, y, 0);
        return s / ((y1 - y0) * (double)w);
    }
    // Pixels of the rows y0 to y1 - 1 whose red and green both stand well above their blue.
    int yellowish(int y0, int y1) const
    {
        y1 = std::min(y1, h);
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = 0; x < w; x++)
            {
                int b = channel(x, y, 0);
                n += channel(x, y, 16) > b + 30 && channel(x, y, 8) > b + 30;
            }
        return n;
    }
    // Pixels of the rows y0 to y1 - 1 whose blue stands well above their red.
    int bluish(int y0, int y1) const
    {
        y1 = std::min(y1, h);
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = 0; x < w; x++) n += channel(x, y, 0) > channel(x, y, 16) + 25;
        return n;
    }
    // The share of black pixels in the rectangle x0..x1 - 1, y0..y1 - 1.
    double black(int x0, int x1, int y0, int y1) const
    {
        x1 = std::min(x1, w);
        y1 = std::min(y1, h);
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) n += (px[(size_t)(y * w + x)] & 0xFFFFFFu) == 0;
        return n / (double)((x1 - x0) * (y1 - y0));
    }
};

// The lines of a text file, without their line ends.
std::vector<std::string> textlines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

class HallRun : public Game
{
  protected:
    void SetUp() override
    {
        Game::SetUp();
        // No creature to take over and no room objects in the hall.
        fs::remove(dir / "data" / "World" / "GORIKA" / "creaturestate.txt");
        for (int r = 0; r < 4; r++)
            fs::remove(dir / "data" / "World" / "GORIKA" / "Rooms" / ("room" + std::to_string(r)) /
                       "oswinobjects.txt");
        // No moving-scenery dome over the skylight: its life is 0.
        const fs::path objects = dir / "data" / "World" / "GORIKA" / "scenery" / "objects.txt";
        writefile(objects, replaced(readfile(objects), " 300 0", " 0 0"));
        const std::string editor = readfile(dir / "Config" / "cfg1.cfg");
        writefile(dir / "Config" / "skycheck.cfg", replaced(editor, "editor\n", "editor\ncloudsoff\n"));
        writefile(dir / "Config" / "ConfigName.cfg", "skycheck\n");
        intoplay();
        tap(150, "f");
        tap(170, "z", 40);
    }
    fs::path sky(int room) const
    {
        return dir / "data" / "World" / "GORIKA" / "Rooms" / ("room" + std::to_string(room)) / "sky.txt";
    }
    HallView view()
    {
        HallView v;
        EXPECT_EQ(run(250, "shot.png"), 0) << readfile(dir / "stderr.txt");
        EXPECT_TRUE(PPNG_read((dir / "shot.png").c_str(), &v.px, &v.w, &v.h));
        std::vector<StateLine> lines = savestate();
        EXPECT_FALSE(lines.empty());
        if (!lines.empty())
        {
            EXPECT_EQ(lines.back().x, RESETX);
            EXPECT_EQ(lines.back().y, RESETY - 40);
            EXPECT_EQ(lines.back().z, RESETZ);
        }
        return v;
    }
};
} // namespace

TEST_F(HallRun, RoomSkySettingsDarkenTheHallAndShowThroughTheSkylight)
{
    const HallView generated = view();
    ASSERT_FALSE(generated.px.empty());

    // The hall's fog darkens everything and its sky turns yellow; the file is written back with its
    // own values and the water values of the last room read (room 3).
    std::vector<std::string> hall = textlines(readfile(sky(0)));
    const std::vector<std::string> cavern = textlines(readfile(sky(3)));
    ASSERT_EQ(hall.size(), 23u);
    ASSERT_EQ(cavern.size(), 23u);
    hall[0] = "skycolor 255 255 0";
    hall[5] = " Fogdark\t1.000000 1.000000 1.000000";
    std::string text;
    for (const std::string& l : hall) text += (text.empty() ? "" : "\n") + l;
    writefile(sky(0), text);
    for (int i = 13; i < 20; i++) hall[i] = cavern[i];
    std::string want;
    for (const std::string& l : hall) want += (want.empty() ? "" : "\n") + l;

    // This run reads the rooms from the caches the first one wrote.
    const HallView dark = view();
    ASSERT_FALSE(dark.px.empty());
    EXPECT_LT(dark.brightness(200, dark.h), generated.brightness(200, generated.h) / 4)
        << "the frame is in " << dir;
    // Below the panel overlay's bar (rows 45 to 89), the skylight shows the sky.
    EXPECT_GT(dark.yellowish(45, 90), 3000) << "the skylight shows the sky";
    EXPECT_LT(generated.yellowish(45, 90), 500);
    EXPECT_EQ(readfile(sky(0)), want);
}

TEST_F(HallRun, ShroudHidesAllButTheFloorAroundTheFreeCamera)
{
    writefile(dir / "game.txt", replaced(readfile(dir / "game.txt"), "shroud 0", "shroud 1"));
    env.push_back("GRIMWARD_MEMORYTRACKING=1");
    const HallView v = view();
    ASSERT_FALSE(v.px.empty());
    EXPECT_GT(occurrences(log(), "Tryin mesh->shrouded[n] mall"), 4) << "the levels are made per group";
    // Walls and ceiling are black (but for the full-bright panel at the left edge and the glass),
    // down to the level's title that the panel overlay writes from row 210; the floor just ahead
    // shows.
    EXPECT_GT(v.black(60, v.w, 90, 210), 0.97) << "the frame is in " << dir;
    EXPECT_LT(v.black(0, v.w, v.h - 60, v.h), 0.05);
    // The pool beyond them (rows 245 to 270) is drawn from its tessellated copy, shrouded like the
    // floor: its blue water layer hidden, only its full-bright grey reflection shows.
    EXPECT_LT(v.bluish(230, 275), 100);
}

// The same look up at the skylight with the hall's drifting clouds, against the run without
// them. The sky's own area is where a yellow sky colour shows through the glass (a third run).
// Above the level's title (rows 0 to 199: the ceiling, the skylight and the tops of the walls; the
// pool below ripples by random numbers, which the clouds' placing also takes), the clouds light a
// good part of the sky's area and leave the rest of the frame as it was: they are in the sky, not
// in the hall.
TEST_F(HallRun, CloudsShowInTheSkyThroughTheSkylight)
{
    const HallView clear = view();
    ASSERT_FALSE(clear.px.empty());
    const std::string hall = readfile(sky(0));
    std::vector<std::string> lines = textlines(hall);
    ASSERT_EQ(lines.size(), 23u);
    lines[0] = "skycolor 255 255 0";
    std::string yellowsky;
    for (const std::string& l : lines) yellowsky += (yellowsky.empty() ? "" : "\n") + l;
    writefile(sky(0), yellowsky);
    const HallView yellow = view();
    writefile(sky(0), hall);
    writefile(dir / "Config" / "skycheck.cfg", readfile(dir / "Config" / "cfg1.cfg"));
    const HallView cloudy = view();
    ASSERT_FALSE(cloudy.px.empty());
    ASSERT_EQ(cloudy.px.size(), clear.px.size());
    ASSERT_EQ(yellow.px.size(), clear.px.size());
    EXPECT_TRUE(
        PPNG_write(testutil::shotpath("clouds.png").c_str(), cloudy.px.data(), cloudy.w, cloudy.h, cloudy.w));
    int skyarea = 0, differing = 0, lighter = 0, elsewhere = 0;
    for (size_t i = 0; i < (size_t)(200 * clear.w) && i < clear.px.size(); i++)
    {
        const uint32_t a = clear.px[i] & 0xFFFFFF, b = cloudy.px[i] & 0xFFFFFF;
        if ((yellow.px[i] & 0xFFFFFF) == a)
        {
            elsewhere += a != b;
            continue;
        }
        skyarea++;
        differing += a != b;
        int sa = 0, sb = 0;
        for (int shift : {0, 8, 16}) sa += (int)((a >> shift) & 255), sb += (int)((b >> shift) & 255);
        lighter += sb > sa + 30;
    }
    std::printf("sky area %d pixels: %d differ, %d plainly lighter; %d differ elsewhere\n", skyarea,
                differing, lighter, elsewhere);
    EXPECT_GT(skyarea, clear.w * clear.h / 50) << "the frames are in " << dir;
    EXPECT_GT(differing, skyarea / 3);
    EXPECT_GT(lighter, skyarea / 6);
    EXPECT_LT(elsewhere, skyarea / 40) << "clouds drawn in the hall";
}

// ---------------------------------------------------------------------------------------------
// Clouds

// GORIKA into play by the menus' own acceptance, a picture every 40 steps, Esc at step 250 to quit
// through the menus; with the default configuration and with one that turns the clouds off.
TEST_F(Game, CloudsAreReadForAHallWithCloudsAndFreedAtTheLevelEnd)
{
    struct Case
    {
        const char* what;
        bool cloudsoff;
    } cases[] = {{"clouds on", false}, {"cloudsoff", true}};
    // The upper view (rows 64 to 199, the skylight below the panel's bars and the walls) of the
    // frames of steps 200 and 240, per case.
    std::vector<uint32_t> upper[2][2];
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        script.clear();
        env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null",
               "PLATFORM_CLOCKSTEP=33", "GRIMWARD_CLOUDTRACE=1", "PLATFORM_SHOTEVERY=40"};
        writefile(dir / "Config" / "ConfigName.cfg", c.cloudsoff ? "cfg3\n" : "Default\n");
        intoplay();
        tap(250, "esc");
        ASSERT_EQ(run(400), 0) << readfile(dir / "stderr.txt");
        const std::string text = log();
        // The mesh is built and freed for every level.
        for (const char* line : {"\nREAD_loaddata...", "\nOSWINCLOUDS_msh_allocatecloudmemory...",
                                 "\nMSH_getnormals...", "\ncloud meshes...", "\ncloud mesh MSH_meshfree...",
                                 "\ncloud mesh OSWINCLOUDS_msh_allocatecloudmemoryfree...",
                                 "\ncloud mesh MSH_getnormalsfree..."})
            EXPECT_NE(text.find(line), std::string::npos) << line;
        EXPECT_EQ(text.find("WARNING : Cant find file"), std::string::npos);
        // GORIKA's two fields: 60 clouds of its second type; none read with "cloudsoff".
        EXPECT_EQ(occurrences(text, "\n creating cloud type= 1"), c.cloudsoff ? 0 : 60);
        EXPECT_EQ(occurrences(text, "\ncloudtargets..."), c.cloudsoff ? 0 : 1);
        EXPECT_EQ(occurrences(text, "\ncloudtypes..."), c.cloudsoff ? 0 : 1);
        // Each type's texture is locked when the play textures load.
        EXPECT_EQ(occurrences(text, "\n cool lock") > 0, !c.cloudsoff);
        for (int k = 0; k < 2; k++)
        {
            std::vector<uint32_t> px;
            int w = 0, h = 0;
            const std::string name = k == 0 ? "shot_00200.png" : "shot_00240.png";
            ASSERT_TRUE(PPNG_read((dir / name).c_str(), &px, &w, &h)) << name;
            for (int y = 64; y < 200 && y < h; y++)
                upper[c.cloudsoff][k].insert(upper[c.cloudsoff][k].end(), px.begin() + (size_t)y * w,
                                             px.begin() + (size_t)(y + 1) * w);
        }
    }
    auto differing = [](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
    {
        int n = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); i++) n += a[i] != b[i];
        return n;
    };
    // The clouds drift across the upper view; without them it changes far less, and looks unlike
    // it.
    const int drift = differing(upper[0][0], upper[0][1]), still = differing(upper[1][0], upper[1][1]);
    EXPECT_GT(drift, 1000) << drift;
    EXPECT_GT(drift, 10 * still + 500) << drift << " " << still;
    EXPECT_GT(differing(upper[0][1], upper[1][1]), 1000);
}

// OLDMOGALATH by keys through the menus ("Start New Game", "Challenge"), AiOnOff pressed in play so
// the player's creature stands, a picture every 20 steps: its hall's rain (RainIntensity 2) against
// the same run without rain. The drops are small and fall in the air round the creature: in the
// upper half of each frame (above the pool, whose ripples take random numbers too) a few pixels
// differ, and not the same ones from frame to frame.
TEST_F(Game, RainFallsAroundThePlayersCreatureInOldmogalathsHall)
{
    int s = ENTERSTEP;
    auto key = [&](const char* name)
    {
        tap(s, name);
        s += 22; // past every menu key delay
    };
    key("enter"); // title -> START
    key("enter"); // "Single Player"
    key("enter"); // "Start New Game" -> map
    key("enter"); // focus on the bar
    key("enter"); // "Challenge": the loading screen
    s += 30;      // loading
    const int play = s;
    tap(play, "i");
    // The player's creature alone: the drudges' fights and steering draw random numbers too, so
    // with them the two runs would part for more than the drops.
    writefile(dir / "data" / "World" / "OLDMOGALATH" / "creaturestate.txt",
              "CREATURE_LEVEL_INFORMATION\nNUMBEROFCREATURES 2 \n--Loop_through_NUMBEROFCREATURES \n"
              "CREATURE_1\n\tcre_no 1\n\troom_no 0\n\tposition 900.000000 0.000000 -100.000000\n");
    env.push_back("PLATFORM_SHOTEVERY=20");
    const int first = (play / 20 + 2) * 20, frames = first + 100;
    int w = 0, h = 0;
    auto shots = [&]()
    {
        std::vector<std::vector<uint32_t>> out;
        EXPECT_EQ(run(frames + 1), 0) << readfile(dir / "stderr.txt");
        for (int step = first; step <= frames; step += 20)
        {
            std::vector<uint32_t> px;
            char name[32];
            std::snprintf(name, sizeof name, "shot_%05d.png", step);
            EXPECT_TRUE(PPNG_read((dir / name).c_str(), &px, &w, &h)) << name;
            out.push_back(px);
        }
        return out;
    };
    const std::vector<std::vector<uint32_t>> rain = shots();
    EXPECT_TRUE(fs::exists(dir / "data" / "World" / "OLDMOGALATH" / "ready" / "hall.msh"))
        << "the first world";
    const fs::path sky = dir / "data" / "World" / "OLDMOGALATH" / "Rooms" / "room0" / "sky.txt";
    writefile(sky, replaced(readfile(sky), "RainIntensity\t2", "RainIntensity\t0"));
    const std::vector<std::vector<uint32_t>> dry = shots();
    ASSERT_EQ(rain.size(), dry.size());
    std::vector<size_t> previous;
    for (size_t k = 0; k < rain.size(); k++)
    {
        SCOPED_TRACE(first + 20 * (int)k);
        ASSERT_EQ(rain[k].size(), dry[k].size());
        const size_t upper = (size_t)w * (size_t)(h / 2);
        ASSERT_GE(rain[k].size(), upper);
        std::vector<size_t> drops;
        for (size_t i = 0; i < upper; i++)
            if (rain[k][i] != dry[k][i]) drops.push_back(i);
        EXPECT_GT(drops.size(), 5u);
        EXPECT_LT(drops.size(), upper / 50);
        EXPECT_NE(drops, previous);
        previous = drops;
    }
}

// ---------------------------------------------------------------------------------------------
// Blasts

// Into play with the editor configuration and FreeCam moved to f5: at step 150 the free camera
// (still behind the player's creature), ChangeWeapon at 160 (from the bolt to the freeze), the
// view tipped 172 down at 162 onto the middle of the creature and, in the first run, button 1 at
// 170. The freeze blast reaches the creature's spheres: at step 240, the blasts gone, the creature
// is drawn tinted blue where the run without the button draws it plain.
TEST_F(Game, FreezeBlastFromTheFreeCameraTintsTheCreatureBlue)
{
    std::string cfg = readfile(dir / "Config" / "cfg1.cfg");
    const std::string from = "setkey FreeCam f\n";
    const size_t p = cfg.find(from);
    ASSERT_NE(p, std::string::npos);
    cfg.replace(p, from.size(), "setkey FreeCam f5\n");
    writefile(dir / "Config" / "cfgf5.cfg", cfg);
    writefile(dir / "Config" / "ConfigName.cfg", "cfgf5\n");
    env.push_back("GRIMWARD_MENUAUTOACCEPT=1");
    std::vector<uint32_t> shots[2];
    int w = 0, h = 0;
    for (int fire = 1; fire >= 0; fire--)
    {
        script.clear();
        at(20, "key enter down");
        at(24, "key enter up");
        tap(150, "f5");
        tap(160, "space");
        at(162, "mouse 0 -43");
        if (fire)
        {
            at(170, "button 1 down");
            at(172, "button 1 up");
        }
        ASSERT_EQ(run(241, "shot.png"), 0) << readfile(dir / "stderr.txt");
        ASSERT_TRUE(PPNG_read((dir / "shot.png").c_str(), &shots[fire], &w, &h));
    }
    // Pixels clearly bluer than they are red, in each shot.
    auto bluish = [&](const std::vector<uint32_t>& px)
    {
        int n = 0;
        for (uint32_t c : px)
        {
            const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            n += b > r + 40 && b > g;
        }
        return n;
    };
    EXPECT_NE(shots[0], shots[1]);
    EXPECT_GT(bluish(shots[1]), bluish(shots[0]) + 200) << bluish(shots[1]) << " " << bluish(shots[0]);
}

// The free camera turned to face the hall's east wall, 200 away, fires the bolt (the first
// free-camera blast): the shots show it fly off and burst at the wall (about 25 frames later),
// and once the burst is over the world is drawn as in a run without the shot (the runs are
// compared step by step, as the panel moves on its own; its bars show what the shot spent).
TEST_F(Game, BoltFromTheFreeCameraFliesAndBurstsAtTheWall)
{
    intoplay();
    freecamera();
    at(INPLAY + 5, "mouse 256 0");
    const std::string still = script;
    at(INPLAY + 10, "button 1 down");
    at(INPLAY + 12, "button 1 up");
    env.push_back("PLATFORM_SHOTEVERY=2");
    const int first = INPLAY + 8 + (INPLAY % 2); // an even step, as the shots are taken
    auto shot = [&](int step)
    {
        std::vector<uint32_t> px;
        int w = 0, h = 0;
        char name[32];
        std::snprintf(name, sizeof name, "shot_%05d.png", step);
        EXPECT_TRUE(PPNG_read((dir / name).c_str(), &px, &w, &h)) << name;
        return px;
    };
    auto differing = [](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
    {
        int n = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); i++) n += a[i] != b[i];
        return n;
    };
    std::vector<std::vector<uint32_t>> fired;
    ASSERT_EQ(run(INPLAY + 100, "shot.png"), 0) << readfile(dir / "stderr.txt");
    for (int s = first; s <= first + 90; s += 2) fired.push_back(shot(s));
    script = still;
    // The first load built the AI-point routes (and said so on the panel): the second starts as
    // the first did.
    fs::remove(dir / "data" / "World" / "GORIKA" / "AI.txt");
    ASSERT_EQ(run(INPLAY + 100, "shot.png"), 0) << readfile(dir / "stderr.txt");
    auto plain = [&](int s) { return shot(s); };
    auto withbolt = [&](int s) { return fired[(s - first) / 2]; };
    ASSERT_FALSE(withbolt(first).empty());
    EXPECT_EQ(differing(withbolt(first), plain(first)), 0) << "before the shot";
    // In flight (the bolt and its light) and at the wall (the burst) the pictures differ; once
    // the burst is over they are the same again.
    for (int s = first + 4; s <= first + 36; s += 4)
        EXPECT_GT(differing(withbolt(s), plain(s)), 0) << "step " << s;
    const std::vector<uint32_t> after = withbolt(first + 90), unfired = plain(first + 90);
    const size_t bars = after.size() / 480 * 72; // the panel's band of bars, rows 0 to 71 of 480
    EXPECT_GT(differing(after, unfired), 0) << "the bars";
    EXPECT_TRUE(std::equal(after.begin() + bars, after.end(), unfired.begin() + bars)) << "the world";
}

// ---------------------------------------------------------------------------------------------
// Menu screens and the in-game panel

namespace
{
struct Picture
{
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    uint32_t at(int x, int y) const { return px[(size_t)y * w + x] & 0xFFFFFF; }
    // A point of the 640 x 480 layout.
    uint32_t layout(int x, int y) const { return at(x * w / 640, y * h / 480); }
};

Picture picture(const fs::path& p)
{
    Picture pic;
    EXPECT_TRUE(PPNG_read(p.c_str(), &pic.px, &pic.w, &pic.h)) << p;
    return pic;
}

// Points of the 640 x 480 layout in x0..x1 - 1, y0..y1 - 1 whose red and green are both above
// 200: the light letters of a background's text.
int lights(const Picture& p, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
        {
            const uint32_t c = p.layout(x, y);
            n += (c >> 16 & 255) > 200 && (c >> 8 & 255) > 200;
        }
    return n;
}

// Pixels of a layout rectangle that are white, and the largest channel seen there.
int whites(const Picture& p, int x0, int y0, int x1, int y1, int* brightest = nullptr)
{
    int n = 0, top = 0;
    for (int y = y0 * p.h / 480; y < y1 * p.h / 480; y++)
        for (int x = x0 * p.w / 640; x < x1 * p.w / 640; x++)
        {
            uint32_t c = p.at(x, y);
            n += c == 0xFFFFFF;
            top = std::max({top, (int)(c >> 16 & 255), (int)(c >> 8 & 255), (int)(c & 255)});
        }
    if (brightest) *brightest = top;
    return n;
}

// Mean brightness of the hall's back wall and ceiling (a layout rectangle): the part of the first
// frames of play that nothing but the fade changes (the pool below it moves, the bars above it
// fill, the title is drawn lower).
double meanbrightness(const Picture& p)
{
    double sum = 0;
    int n = 0;
    for (int y = 64 * p.h / 480; y < 208 * p.h / 480; y++)
        for (int x = 100 * p.w / 640; x < 540 * p.w / 640; x++, n++)
        {
            uint32_t c = p.at(x, y);
            sum += (double)((c >> 16 & 255) + (c >> 8 & 255) + (c & 255)) / 3.0;
        }
    return n ? sum / n : 0;
}

// Compares a frame with its golden picture in tests/golden (GW_UPDATE_GOLDEN=1 rewrites it).
void expectgolden(const Picture& p, const char* name, const fs::path& shot)
{
    const std::string golden = std::string(GW_SOURCE_DIR) + "/tests/golden/" + name;
    if (testutil::updategolden())
    {
        ASSERT_TRUE(PPNG_write(golden.c_str(), p.px.data(), p.w, p.h, p.w));
    }
    Picture want = picture(golden);
    ASSERT_EQ(want.w, p.w);
    ASSERT_EQ(want.h, p.h);
    int differ = 0;
    for (size_t i = 0; i < p.px.size(); i++) differ += (p.px[i] & 0xFFFFFF) != (want.px[i] & 0xFFFFFF);
    EXPECT_EQ(differ, 0) << "the frame drawn is in " << shot;
}

std::string numbered(int n)
{
    char name[32];
    std::snprintf(name, sizeof name, "shot_%05d.png", n);
    return name;
}
} // namespace

// The title screen: 20 tiles of its own set, each in its place; then START with its texts settled,
// the selected item white, the others grey and nothing between them; the same in a window on a
// virtual display; and a resize on START that rebuilds once and shows the screen again.
TEST_F(Game, TitleAndStartScreensAreDrawn)
{
    ASSERT_EQ(run(10, "title.png"), 0) << readfile(dir / "stderr.txt");
    const Picture title = picture(dir / "title.png");
    expectgolden(title, "e2e_title.png", dir / "title.png");
    // The picture names the game in large light letters and, below, says what to press; the rest
    // is the set's dark bands.
    auto light = [&](int x0, int y0, int x1, int y1) { return lights(title, x0, y0, x1, y1); };
    EXPECT_GT(light(80, 130, 560, 240), 4000) << "the name";
    EXPECT_GT(light(200, 300, 440, 345), 400) << "Press Enter";
    EXPECT_EQ(light(0, 0, 640, 120) + light(0, 360, 640, 480), 0);
    EXPECT_NE(log().find("loading options textures"), std::string::npos);
    for (int k = 0; k < 20; k++)
    {
        SCOPED_TRACE(k);
        PBMP_Image tile{};
        ASSERT_TRUE(
            PBMP_load((dir / ("data/panel/Backgrounds/t" + std::to_string(k + 1) + ".bmp")).c_str(), &tile));
        // The pixel at the tile's centre is one of the tile's own texels near its centre, as the
        // 16-bit texture keeps it.
        const uint32_t shown = title.layout(128 * (k % 5) + 64, 128 * (k / 5) + 64);
        auto near = [shown](uint32_t c)
        {
            for (int s : {0, 8, 16})
                if (std::abs((int)(c >> s & 255) - (int)(shown >> s & 255)) > 8) return false;
            return true;
        };
        bool found = false;
        for (int y = 60; y <= 68; y++)
            for (int x = 60; x <= 68; x++) found |= near(tile.pixels[y * 128 + x]);
        EXPECT_TRUE(found) << std::hex << shown;
        EXPECT_NE(shown, 0u);
        PBMP_free(&tile);
    }

    auto startchecks = [](const Picture& p)
    {
        int top = 0;
        EXPECT_GT(whites(p, 164, 114, 476, 138), 50);      // "Single Player", selected
        EXPECT_EQ(whites(p, 176, 154, 464, 178, &top), 0); // "Multi player", grey
        EXPECT_GT(top, 200);
        EXPECT_EQ(whites(p, 0, 140, 640, 152, &top), 0); // the gap between them
        EXPECT_LE(top, 200);
    };
    tap(20, "enter", 5);
    ASSERT_EQ(run(50, "start.png"), 0) << readfile(dir / "stderr.txt");
    const Picture start = picture(dir / "start.png");
    startchecks(start);
    expectgolden(start, "e2e_start.png", dir / "start.png");
    const std::string startlog = log();

    if (std::system("command -v xvfb-run >/dev/null 2>&1") == 0)
    {
        inxvfb = true;
        env.push_back("SDL_VIDEODRIVER=x11");
        // The X libraries keep a few blocks to the end; the frames are what is compared here.
        env.push_back("ASAN_OPTIONS=detect_leaks=0");
        ASSERT_EQ(run(10, "title.png"), 0) << readfile(dir / "stderr.txt");
        expectgolden(picture(dir / "title.png"), "e2e_title.png", dir / "title.png");
        ASSERT_EQ(run(50, "start.png"), 0) << readfile(dir / "stderr.txt");
        expectgolden(picture(dir / "start.png"), "e2e_start.png", dir / "start.png");
        inxvfb = false;
        env.pop_back();
        env.pop_back();
    }

    at(40, "window resize 800 600");
    ASSERT_EQ(run(44, "resized.png"), 0) << readfile(dir / "stderr.txt");
    EXPECT_EQ(occurrences(log(), "deleting textures for resize"),
              occurrences(startlog, "deleting textures for resize") + 1);
    const Picture resized = picture(dir / "resized.png");
    EXPECT_EQ(resized.w, 800);
    startchecks(resized);
    EXPECT_EQ(resized.layout(64, 64), start.layout(64, 64)); // the tiles are back
    EXPECT_EQ(resized.layout(576, 448), start.layout(576, 448));
}

// Each row of the README's table of default keys, pressed in play on GORIKA, against the same run
// without the key: what the viewer's path, the last frame (above the statistics line at its
// foot, which tells the real time) or the log then show. The view is behind the player's creature
// unless a row starts from the free camera; the view behind the creature is level until the watch
// view tilts it, so for Caps Lock it is first tilted so. Held keys are held from 10 steps into
// play (after the start) to the end of the run; the others are pressed once there.
TEST_F(Game, EveryDefaultKeyInPlayDoesWhatTheReadmeSays)
{
    enum Start
    {
        BEHIND,   // the view behind the player's creature
        TILTED,   // the same, tilted by the watch view and the mouse
        FREE,     // the free camera, turned by the mouse at step 5, the creatures in place
        MOUSED,   // the view behind the player's creature, the mouse moved right at step 20
        RING,     // the editor's configuration, its FillSpell key (keypad 1) and ChangeWeapon: the
                  // spell ring shows
        FREEEMPTY // the free camera in a world without creatures, the mouse moved down at step 20
    };
    enum Shows
    {
        NOTHING,      // the same path and the same frame
        TOLEFT,       // the viewer ends well to the left (-x) of where it ended without the key
        TORIGHT,      // ... to the right (+x)
        ANOTHERVIEW,  // the viewer ends elsewhere or looks another way
        LEVELVIEW,    // the view ends level (pitch 0) where it did not
        FRAME,        // the path is the same and the frame differs
        SKYREREAD,    // every frame the key is down reads the rooms' sky files again
        PITCHFLIPPED, // the mouse move down tilts the free camera the other way
        VIEWHELD      // the mouse move that turned the view leaves it as it was
    };
    const struct Row
    {
        const char* what;
        const char* key;
        bool held;
        Start start;
        Shows shows;
    } rows[] = {
        {"Left", "cursorleft", true, BEHIND, TOLEFT},
        {"Right", "cursorright", true, BEHIND, TORIGHT},
        {"Backwards", "cursordown", true, BEHIND, NOTHING},
        {"Forwards", "cursorup", true, BEHIND, NOTHING},
        {"NextSpell", "1", true, RING, FRAME},
        {"PrevSpell", "2", true, RING, FRAME},
        {"CreatureCam", "c", false, FREE, ANOTHERVIEW},
        {"CameraMode", "j", false, BEHIND, ANOTHERVIEW},
        {"Watch", "w", false, BEHIND, ANOTHERVIEW},
        {"Caps Lock", "capslock", false, TILTED, LEVELVIEW},
        {"CursorOnOff", "lshift", false, MOUSED, VIEWHELD},
        {"ResetDemo", "0", true, BEHIND, SKYREREAD},
        {"FovUp", "=", true, BEHIND, NOTHING},
        {"FovDown", "-", true, BEHIND, NOTHING},
        {"Reset", "o", true, BEHIND, NOTHING},
        {"FilterMode", "7", true, BEHIND, NOTHING},
        {"FlipMouse", "u", false, FREEEMPTY, PITCHFLIPPED},
    };
    const int frames = INPLAY + 60;
    struct Run
    {
        std::vector<StateLine> lines;
        std::string log;
        std::vector<uint32_t> frame; // rows 0 to 429 of the last frame
    };
    const fs::path creatures = dir / "data" / "World" / "GORIKA" / "creaturestate.txt";
    const std::string placed = readfile(creatures);
    // GORIKA's room 2 without its sky file: each reading of the rooms' sky settings warns of it.
    fs::remove(dir / "data" / "World" / "GORIKA" / "Rooms" / "room2" / "sky.txt");
    auto play = [&](const char* key, bool held, Start start)
    {
        script.clear();
        env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null",
               "PLATFORM_CLOCKSTEP=33"};
        writefile(dir / "Config" / "ConfigName.cfg", "Default\n");
        intoplay();
        int keystep = INPLAY + 10;
        if (start == FREEEMPTY)
        {
            freecamera();
            at(INPLAY + 20, "mouse 0 30");
        }
        else
        {
            for (const char* world : {"OLDMOGALATH", "GORIKA"})
                writefile(dir / "data" / "World" / world / "creaturestate.txt", placed);
            if (start == FREE)
            {
                writefile(dir / "Config" / "ConfigName.cfg", "cfg1\n");
                tap(INPLAY, "f");
                at(INPLAY + 5, "mouse 200 0");
            }
            if (start == MOUSED) at(INPLAY + 20, "mouse 100 0");
            if (start == RING)
            {
                writefile(dir / "Config" / "ConfigName.cfg", "cfg1\n");
                tap(INPLAY, "kp1");
                tap(INPLAY + 2, "space");
            }
            if (start == TILTED)
            {
                tap(INPLAY + 10, "w");
                at(INPLAY + 15, "mouse 0 30");
                tap(INPLAY + 25, "w");
                keystep = INPLAY + 35;
            }
        }
        if (key) tap(keystep, key, held ? 100 : 1);
        Run r;
        EXPECT_EQ(run(frames, "last.png"), 0) << readfile(dir / "stderr.txt");
        r.lines = savestate();
        r.log = log();
        const Picture last = picture(dir / "last.png");
        r.frame.assign(last.px.begin(), last.px.begin() + std::min(last.px.size(), (size_t)(430 * last.w)));
        EXPECT_EQ((int)r.lines.size(), frames);
        return r;
    };
    auto samepath = [](const Run& a, const Run& b)
    {
        if (a.lines.size() != b.lines.size()) return false;
        for (size_t i = 0; i < a.lines.size(); i++)
        {
            const StateLine &p = a.lines[i], &q = b.lines[i];
            if (p.x != q.x || p.y != q.y || p.z != q.z || p.pitch != q.pitch || p.yaw != q.yaw) return false;
        }
        return true;
    };
    // The short way round from angle a to angle b.
    auto turn = [](int a, int b) { return ((b - a) % 4096 + 4096 + 2048) % 4096 - 2048; };
    Run base[6];
    for (Start s : {BEHIND, TILTED, FREE, FREEEMPTY, MOUSED, RING})
    {
        base[s] = play(nullptr, false, s);
        ASSERT_FALSE(base[s].lines.empty());
    }
    ASSERT_NE(base[TILTED].lines.back().pitch, 0) << "the watch view left the view tilted";
    const std::string nosky = "Cant find sky settings data\\World\\GORIKA\\Rooms\\room2\\sky.txt";
    ASSERT_EQ(occurrences(base[BEHIND].log, nosky), 1) << "read once as the level loads";
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        const Run r = play(row.key, row.held, row.start);
        ASSERT_FALSE(r.lines.empty());
        const Run& b = base[row.start];
        const StateLine &last = r.lines.back(), &end = b.lines.back();
        switch (row.shows)
        {
        case NOTHING:
            EXPECT_TRUE(samepath(r, b));
            EXPECT_TRUE(r.frame == b.frame) << "the frames are in " << dir;
            break;
        case TOLEFT:
        case TORIGHT:
            EXPECT_GT(row.shows == TOLEFT ? end.x - last.x : last.x - end.x, 5.0f) << last.x << " " << end.x;
            EXPECT_GE(last.z, end.z) << "a standing creature is carried forwards too, never back";
            break;
        case ANOTHERVIEW:
            EXPECT_TRUE(distance2d(last, end) > 5.0f || std::fabs(last.y - end.y) > 5.0f ||
                        last.pitch != end.pitch || last.yaw != end.yaw)
                << last.x << " " << last.y << " " << last.z << " " << last.pitch << " " << last.yaw;
            break;
        case LEVELVIEW:
            EXPECT_EQ(last.pitch, 0);
            break;
        case FRAME:
            EXPECT_TRUE(samepath(r, b));
            EXPECT_FALSE(r.frame == b.frame);
            break;
        case SKYREREAD:
            EXPECT_GE(occurrences(r.log, nosky), 1 + 40) << "once a frame it is held, besides the load";
            EXPECT_TRUE(samepath(r, b));
            EXPECT_TRUE(r.frame == b.frame);
            break;
        case VIEWHELD:
            EXPECT_NE(end.yaw, atstep(b.lines, INPLAY + 19).yaw) << "the mouse turns the view";
            EXPECT_EQ(last.yaw, atstep(r.lines, INPLAY + 19).yaw);
            break;
        case PITCHFLIPPED:
        {
            const int plain = turn(atstep(b.lines, INPLAY + 19).pitch, atstep(b.lines, INPLAY + 21).pitch);
            const int flipped = turn(atstep(r.lines, INPLAY + 19).pitch, atstep(r.lines, INPLAY + 21).pitch);
            EXPECT_NE(plain, 0);
            EXPECT_EQ(flipped, -plain);
            break;
        }
        }
    }
}

// The player's character without hit points dies on its first frame of play, and the game-over
// screen follows: its picture says so in large light letters, then what happened, and below what
// to press; the rest is the set's dark bands. Enter there ends the level and leads to the START
// screen.
TEST_F(Game, GameOverScreenSaysWhatHappenedAndEnterLeadsOn)
{
    const fs::path tovan = dir / "data" / "objects" / "creatures" / "tovan.txt";
    const std::string type = readfile(tovan);
    ASSERT_NE(type.find("hitpoints 100 "), std::string::npos);
    writefile(tovan, replaced(type, "hitpoints 100 ", "hitpoints 0 "));
    intoplay();
    ASSERT_EQ(run(PLAYSTEP + 40, "over.png"), 0) << readfile(dir / "stderr.txt");
    const Picture over = picture(dir / "over.png");
    auto light = [&](int x0, int y0, int x1, int y1) { return lights(over, x0, y0, x1, y1); };
    EXPECT_GT(light(80, 105, 560, 200), 3000) << "Game over; the frame is in " << dir;
    EXPECT_GT(light(120, 220, 520, 262), 800) << "what happened";
    EXPECT_GT(light(200, 300, 440, 345), 400) << "Press Enter";
    EXPECT_EQ(light(0, 0, 640, 95) + light(0, 360, 640, 480), 0);
    tap(PLAYSTEP + 45, "enter", 3);
    ASSERT_EQ(run(PLAYSTEP + 52, "after.png"), 0) << readfile(dir / "stderr.txt");
    const Picture after = picture(dir / "after.png");
    EXPECT_TRUE(
        PPNG_write(testutil::shotpath("gameover.png").c_str(), over.px.data(), over.w, over.h, over.w));
    EXPECT_GT(whites(after, 164, 114, 476, 138), 50) << "the START screen's \"Single Player\"";
}

// Into play from the title: the loading screen lights its labels one by one.
TEST_F(Game, LoadingScreenLightsItsLabelsOneByOne)
{
    intoplay();
    env.push_back("PLATFORM_SHOTEVERY=2");
    ASSERT_EQ(run(PLAYSTEP + 2, "shot.png"), 0) << readfile(dir / "stderr.txt");
    std::vector<int> lit;
    for (int n = 2; n <= PLAYSTEP + 2; n += 2)
    {
        if (!fs::exists(dir / numbered(n))) continue;
        Picture p = picture(dir / numbered(n));
        if (whites(p, 180, 180, 348, 204) == 0) continue; // not the loading screen ("LOADING")
        int count = 0;
        for (int i = 0; i < 10; i++) count += whites(p, 160, 220 + 20 * i, 480, 236 + 20 * i) > 0;
        lit.push_back(count);
    }
    ASSERT_GE(lit.size(), 8u);
    for (size_t i = 1; i < lit.size(); i++)
    {
        EXPECT_GE(lit[i], lit[i - 1]) << i;
        EXPECT_LE(lit[i], lit[i - 1] + 1) << i;
    }
    EXPECT_LE(lit.front(), 1);
    EXPECT_EQ(lit.back(), 10);
}

// Play fades in from black over 51 frames under the panel: the bars along the top edge, the
// world's title centred until its 240 time units have run out.
TEST_F(Game, PlayFadesInUnderThePanel)
{
    intoplay();
    env.push_back("GRIMWARD_TEXTURETRACE=1");
    env.push_back("PLATFORM_SHOTEVERY=1");
    ASSERT_EQ(run(PLAYSTEP + 72, "shot.png"), 0) << readfile(dir / "stderr.txt");
    EXPECT_NE(log().find("Loading textures for panel"), std::string::npos);
    // The first frame of play is the fade's opaque black.
    int first = -1;
    for (int n = PLAYSTEP - 10; n <= PLAYSTEP + 10 && first < 0; n++)
        if (meanbrightness(picture(dir / numbered(n))) < 0.5) first = n;
    ASSERT_GT(first, 0);
    std::vector<double> mean;
    for (int k = 0; k <= 60; k++) mean.push_back(meanbrightness(picture(dir / numbered(first + k))));
    for (int k = 1; k <= 51; k++) EXPECT_GT(mean[k], mean[k - 1]) << k;
    EXPECT_NEAR(mean[26] / mean[60], 0.5, 0.08);

    const Picture lit = picture(dir / numbered(first + 60));
    for (int x : {40, 320, 600})
    {
        uint32_t c = lit.layout(x, 28); // the energy bar, full
        EXPECT_GE((int)(c >> 16 & 255), 170) << x;
        EXPECT_LT((int)(c & 255), 120) << x;
    }
    // "Gorika" over "The sunken rooms" at size 16, the block centred on the screen, for 240 time
    // units at 0.99 a frame: shown some 243 frames into play, then gone.
    env.back() = "PLATFORM_SHOTEVERY=4";
    ASSERT_EQ(run(first + 256, "shot.png"), 0) << readfile(dir / "stderr.txt");
    auto title = [&](int k)
    {
        int n = (first + k) / 4 * 4;
        return whites(picture(dir / numbered(n)), 192, 224, 288, 240);
    };
    EXPECT_GT(title(100), 20);
    EXPECT_GT(title(240), 20);
    EXPECT_EQ(title(252), 0);

    // The small panel puts other bars in the same band.
    writefile(dir / "Config" / "Default.cfg", readfile(dir / "Config" / "Default.cfg") + "smallpanel\n");
    ASSERT_EQ(run(first + 60, "small.png"), 0) << readfile(dir / "stderr.txt");
    const Picture small = picture(dir / "small.png");
    int differ = 0, same = 0;
    for (int y = 0; y < 64 * lit.h / 480; y++)
        for (int x = 0; x < lit.w; x++) (small.at(x, y) != lit.at(x, y) ? differ : same)++;
    EXPECT_GT(differ, lit.w * 8);
}

// The resource screen's command page lists GORIKA's live creatures: against the same run without
// any creature, exactly the first n line bands differ (n the creatures placed) and the
// information block is alike; Enter on the header reverses the list's order, and one Down shows
// the first line's creature in the block.
TEST_F(Game, ResourceScreenListsTheLiveCreatures)
{
    intoplay();
    env.push_back("PLATFORM_SHOTEVERY=4");
    tap(INPLAY, "9"); // Console
    // Tab four times after the screen's 10 ignored frames, each waiting out the last one's delay:
    // round the pages back to the command page, the icons option turned off on the way.
    for (int k = 0; k < 4; k++) tap(INPLAY + 20 + 15 * k, "tab");
    // Steps of the shots (multiples of 4) and of the keys between them.
    constexpr int LISTED = 168, ENTER = 172, SORTED = 180, DOWN = 184, SHOWN = 192;
    static_assert(LISTED > INPLAY + 20 + 15 * 3 + 12);
    tap(ENTER, "enter");
    tap(DOWN, "cursordown");
    const fs::path state = dir / "data" / "World" / "GORIKA" / "creaturestate.txt";
    const int placed = occurrences(readfile(state), "cre_no");
    ASSERT_GE(placed, 3);

    struct Shots
    {
        Picture listed, sorted, shown;
    };
    auto shots = [&]()
    {
        EXPECT_EQ(run(SHOWN + 2, "shot.png"), 0) << readfile(dir / "stderr.txt");
        return Shots{picture(dir / numbered(LISTED)), picture(dir / numbered(SORTED)),
                     picture(dir / numbered(SHOWN))};
    };
    const Shots full = shots();
    fs::remove(state);
    const Shots empty = shots();
    ASSERT_EQ(full.listed.w, empty.listed.w);

    // Pixels that differ between two frames in a layout rectangle.
    auto differ = [](const Picture& a, const Picture& b, int x0, int y0, int x1, int y1)
    {
        int n = 0;
        for (int y = y0 * a.h / 480; y < y1 * a.h / 480; y++)
            for (int x = x0 * a.w / 640; x < x1 * a.w / 640; x++) n += a.at(x, y) != b.at(x, y);
        return n;
    };
    auto band = [&](const Picture& a, const Picture& b, int k)
    { return differ(a, b, 32, 136 + 8 * k, 436, 144 + 8 * k); };
    // The command page with its header row highlighted.
    EXPECT_GT(whites(full.listed, 32, 112, 152, 120), 0);
    for (int k = 0; k < 37; k++) EXPECT_EQ(band(full.listed, empty.listed, k) > 0, k < placed) << k;
    const int all = differ(full.listed, empty.listed, 0, 0, 640, 480);
    int inbands = 0;
    for (int k = 0; k < placed; k++) inbands += band(full.listed, empty.listed, k);
    EXPECT_EQ(all, inbands) << "nothing but the first lines differs";
    EXPECT_EQ(whites(full.listed, 440, 248, 640, 440), 0);

    // Enter on the header: the first lines change order, nothing else moves.
    int changed = 0;
    for (int k = 0; k < 37; k++)
    {
        const int d = band(full.listed, full.sorted, k);
        if (k >= placed)
        {
            EXPECT_EQ(d, 0) << k;
        }
        changed += d > 0;
    }
    EXPECT_GE(changed, 2);
    EXPECT_EQ(differ(full.listed, full.sorted, 0, 0, 640, 480),
              differ(full.listed, full.sorted, 32, 136, 436, 136 + 8 * placed));
    EXPECT_EQ(differ(empty.listed, empty.sorted, 0, 0, 640, 480), 0);

    // One Down: the block shows in the first run only.
    EXPECT_GT(whites(full.shown, 440, 248, 640, 440), 50);
    EXPECT_EQ(differ(empty.sorted, empty.shown, 440, 248, 640, 440), 0);
    EXPECT_EQ(whites(empty.shown, 440, 248, 640, 440), 0);
}

// ---------------------------------------------------------------------------------------------
// Fights

// GORIKA with a drudge 2 units ahead of the player character, in its room. The script turns the
// creature AI off, holds the right button for 60 frames (the player character strikes; each
// touch costs the drudge a whole hit), then places a creature with the editor, which writes the
// creature state file again: the felled drudge is left out of it.
TEST_F(Game, StrikesFellADrudgeThatTheEditorsCreatureFileThenLeavesOut)
{
    auto fight = [&](bool strike)
    {
        script.clear();
        env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null",
               "PLATFORM_CLOCKSTEP=33", "GRIMWARD_MISSINGFILEWARNINGS=1"};
        writefile(dir / "Config" / "ConfigName.cfg", "cfg1\n");
        writefile(dir / "data" / "World" / "GORIKA" / "creaturestate.txt",
                  "CREATURE_LEVEL_INFORMATION\nNUMBEROFCREATURES 5 \n--Loop_through_NUMBEROFCREATURES \n"
                  "CREATURE_1\n\tcre_no 1\n\troom_no 0\n\tposition 900.0 0.0 -100.0\n"
                  "CREATURE_2\n\tcre_no 2\n\troom_no 0\n\tposition 900.0 0.0 -98.0\n"
                  "CREATURE_3\n\tcre_no 2\n\troom_no 0\n\tposition 250.0 0.0 -250.0\n"
                  "CREATURE_4\n\tcre_no 2\n\troom_no 1\n\tposition 1210.0 0.0 500.0\n");
        intoplay();
        tap(INPLAY, "i");
        if (strike)
        {
            at(INPLAY + 5, "button 1 down");
            at(INPLAY + 65, "button 1 up");
        }
        tap(INPLAY + 75, "e");
        tap(INPLAY + 87, "tab");
        tap(INPLAY + 99, "insert");
        ASSERT_EQ(run(INPLAY + 110), 0) << readfile(dir / "stderr.txt");
    };
    fight(true);
    const std::string struck = readfile(dir / "data" / "World" / "GORIKA" / "creaturestate.txt");
    EXPECT_NE(log().find("NoOf static s casts"), std::string::npos);
    EXPECT_EQ(occurrences(struck, "cre_no 2\n"), 2) << struck;
    EXPECT_EQ(occurrences(struck, "cre_no 1\n"), 2) << struck; // the player and the one placed
    fight(false);
    const std::string spared = readfile(dir / "data" / "World" / "GORIKA" / "creaturestate.txt");
    EXPECT_EQ(occurrences(spared, "cre_no 2\n"), 3) << spared;
}

// The editor configuration: FillSpell (kp1) for one frame, ChangeWeapon (space) shows the spell
// ring, whose entry 0 is the rain; the right button casts it with the short casting animation,
// during which the viewer takes the watch view, and at its end rain drops fall round the player
// character: the last frame is bluer than the same run's without the button.
TEST_F(Game, RainSpellCastFromTheSpellRing)
{
    std::vector<uint32_t> shots[2];
    std::vector<StateLine> lines[2];
    for (int cast = 0; cast < 2; cast++)
    {
        script.clear();
        env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null",
               "PLATFORM_CLOCKSTEP=33"};
        writefile(dir / "Config" / "ConfigName.cfg", "cfg1\n");
        intoplay();
        tap(INPLAY, "kp1");
        tap(INPLAY + 5, "space");
        if (cast)
        {
            at(INPLAY + 12, "button 1 down");
            at(INPLAY + 14, "button 1 up");
        }
        ASSERT_EQ(run(INPLAY + 110, "shot.png"), 0) << readfile(dir / "stderr.txt");
        int w = 0, h = 0;
        ASSERT_TRUE(PPNG_read((dir / "shot.png").c_str(), &shots[cast], &w, &h));
        lines[cast] = savestate();
        ASSERT_EQ((int)lines[cast].size(), INPLAY + 110);
    }
    // The watch view: away from the place behind the player character for the animation's
    // length (13 keys of three sub-frames), then back behind it.
    auto behind = [](const StateLine& s) { return s.x == PLAYERX && s.z == PLAYERZ - 2.2f * PLAYERH; };
    int watched = 0;
    for (int step = INPLAY + 10; step < INPLAY + 110; step++)
    {
        EXPECT_TRUE(behind(atstep(lines[0], step))) << step;
        watched += behind(atstep(lines[1], step)) ? 0 : 1;
    }
    EXPECT_GE(watched, 30);
    EXPECT_LE(watched, 60);
    EXPECT_TRUE(behind(atstep(lines[1], INPLAY + 10)));
    EXPECT_TRUE(behind(atstep(lines[1], INPLAY + 109)));
    auto bluish = [](const std::vector<uint32_t>& px)
    {
        int n = 0;
        for (uint32_t c : px)
        {
            const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            n += b > r + 40 && b > g;
        }
        return n;
    };
    EXPECT_GT(bluish(shots[1]), bluish(shots[0]) + 20);
}
