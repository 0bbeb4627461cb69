// Tests of the game frame: the order of its steps in and out of a level, the menu frame's turning
// creature preview and the saved headings of play, the two world passes, the combo decay, the path
// record and "savestate.txt", and the room texture sets following the rooms in sight.
#include "game/frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/maths.h"
#include "core/mesh.h"
#include "core/oswin.h"
#include "core/settings.h"
#include "core/timer.h"
#include "game/camera.h"
#include "core/creatures.h"
#include "core/cursors.h"
#include "core/globals.h"
#include "game/cursors.h"
#include "game/start.h"
#include "platform/device3d.h"
#include "platform/video.h"
#include "render/gametextures.h"
#include "render/textures.h"
#include "renderfixture.h"
#include "tests/soundfixture.h"
#include "world/light.h"
#include "world/rooms.h"

namespace fs = std::filesystem;

namespace
{
std::vector<std::string> steps;
void record(const char* step)
{
    steps.push_back(step);
}

// Puts back every global the frame touches.
void resetframeglobals()
{
    for (int i = 0; i < ROOM_MAXROOMS; i++)
    {
        Room[i].visible = 0;
        Room[i].lastvisible = 0;
        Room[i].mesh = nullptr;
        Room[i].texnamecount = 0;
    }
    gamerunning = 0;
    currentscreen = 0;
    nextscreen = 0;
    networked = 0;
    levelstartflag = 1;
    combo = 0;
    thrust = 0;
    creaturepreview = 0;
    pathrecordindex = 0;
    savestateplayback = 0;
    GAME_steptrace = nullptr;
    viewer[playerno] = Viewer{};
    for (Creature& c : cc) c = Creature{};
    noofcreatures = 1;
    currentroom = 0;
}

class Frame : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        resetframeglobals();
        steps.clear();
        savedfile = savestatefile;
        savestatefile = tmpfile();
    }
    void TearDown() override
    {
        if (savestatefile) fclose(savestatefile);
        savestatefile = savedfile;
        resetframeglobals();
    }
    std::vector<std::string> lines()
    {
        std::vector<std::string> out;
        fflush(savestatefile);
        rewind(savestatefile);
        char buf[256];
        while (fgets(buf, sizeof buf, savestatefile)) out.push_back(buf);
        return out;
    }
    FILE* savedfile = nullptr;
};
} // namespace

TEST_F(Frame, StepOrderInAndOutOfALevel)
{
    struct Case
    {
        const char* name;
        int gamerunning, screen, networked, levelstart;
        std::vector<std::string> expected;
    } cases[] = {
        {"menu frame",
         0,
         23,
         0,
         0,
         {"TIMER_tick", "INPUT_processinput", "beginscene", "PANEL_drawmenuscreen", "endscene", "record"}},
        {"network game hands the frame over after the input",
         1,
         0,
         1,
         1,
         {"TIMER_tick", "INPUT_processinput", "NET_networkedframe"}},
        {"first frame of a level",
         1,
         0,
         0,
         1,
         {"TIMER_tick",
          "INPUT_processinput",
          "levelstart",
          "LIGHT_copystaticcolours",
          "SPHERE_updatespheres",
          "combo",
          "creatures",
          "OBJECT_updatemovingobjects",
          "BLAST_updateall",
          "CURSOR_updateall",
          "GAME_updatelevel",
          "CAMERA_update",
          "LIGHT_agedynamic",
          "MOVE_thrust",
          "ROOM_markvisiblerooms",
          "prepare rooms",
          "beginscene",
          "GAME_renderworld A",
          "GAME_renderworld B",
          "PANEL_drawoverlay",
          "endscene",
          "record"}},
        {"later frame of a level",
         1,
         0,
         0,
         0,
         {"TIMER_tick",
          "INPUT_processinput",
          "LIGHT_copystaticcolours",
          "SPHERE_updatespheres",
          "combo",
          "creatures",
          "OBJECT_updatemovingobjects",
          "BLAST_updateall",
          "CURSOR_updateall",
          "GAME_updatelevel",
          "CAMERA_update",
          "LIGHT_agedynamic",
          "MOVE_thrust",
          "ROOM_markvisiblerooms",
          "prepare rooms",
          "beginscene",
          "GAME_renderworld A",
          "GAME_renderworld B",
          "PANEL_drawoverlay",
          "endscene",
          "record"}},
    };
    TestDevice dev;
    for (const Case& c : cases)
    {
        resetframeglobals();
        gamerunning = c.gamerunning;
        currentscreen = nextscreen = c.screen;
        networked = c.networked;
        levelstartflag = c.levelstart;
        steps.clear();
        GAME_steptrace = record;
        GAME_renderframe(dev.device, 8, 8);
        GAME_steptrace = nullptr;
        EXPECT_EQ(steps, c.expected) << c.name;
        if (c.levelstart && !c.networked)
        {
            EXPECT_EQ(levelstartflag, 0) << c.name;
        }
    }
    // One savestate line for every frame: the networked frame writes its own.
    EXPECT_EQ(lines().size(), 4u);
}

// The step order above compares the labels written beside the calls; here every step of a later
// frame of play is seen by what it does, so a call taken out with its label left behind fails.
TEST_F(Frame, EveryStepOfAFrameOfPlayLeavesItsMark)
{
    TestDevice dev;
    MATHS_buildsintable();
    // A visible current room whose face lies ahead of the viewer, statically lit red, and a
    // neighbour room through slot 0 whose joining portal lies 40 along x from the current one.
    TestMesh room({TestGroup({{0, 0, 10}, {1, 0, 10}, {0, 1, 10}}, {0, 1, 2})});
    Float3 red[3] = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}}, black[3] = {};
    room.m.rgb[0] = red;
    room.m.specular[0] = black;
    struct Row
    {
        const char* step;
        std::function<void()> setup;
        std::function<void()> check;
    };
    const Row rows[] = {
        {"TIMER_tick", [] {}, [] { EXPECT_NEAR(frameticks + tickfraction, 5.0f, 1e-3f); }},
        {"INPUT_processinput", [] { keydelay = 3; }, [] { EXPECT_EQ(keydelay, 2); }},
        {"LIGHT_copystaticcolours and the lit colours", [] {},
         [&]
         {
             EXPECT_EQ(room.m.rrgb[0][0].x, 1.0f);
             EXPECT_EQ(room.m.verticesbuffer[0][0].diffuse, 0xFFFF0000u);
         }},
        {"combo", [] { combo = -5.0f; }, [] { EXPECT_GT(combo, -5.0f); }},
        {"CURSOR_updateall",
         []
         {
             cursorstatics[1] = CursorStatics{};
             cursorstatics[1].framerate = 1;
             noofcursorstatics = 1;
             const float at[3] = {0, 0, 0};
             const int ahead[3] = {0, 0, 0};
             const int s = CURSOR_create(1, 0, at, ahead);
             ASSERT_GE(s, 1);
             cursors[s].direction[2] = 1.0f;
             cursors[s].speed = 3.0f;
         },
         []
         {
             EXPECT_EQ(cursors[noofcursors - 1].position[2], 3.0f);
             CURSOR_remove(noofcursors - 1);
             noofcursorstatics = 0;
         }},
        {"CAMERA_update",
         []
         {
             fov = 100.0f;
             viewer[playerno].position[0] = 3.0f;
         },
         []
         {
             EXPECT_EQ(fov, 384.0f);
             EXPECT_EQ(viewerstart[playerno].position[0], 3.0f);
         }},
        {"LIGHT_agedynamic",
         []
         {
             const float at[3] = {0, 0, 0};
             int d = LIGHT_adddynamic(1, 1, 1, 100, 0, at);
             ASSERT_EQ(d, 0);
         },
         [] { EXPECT_EQ(dynlight[0].life, 4999); }},
        {"MOVE_thrust", [] { thrust = 2.0f; },
         []
         {
             EXPECT_EQ(viewer[playerno].speed, 2.0f);
             EXPECT_EQ(thrust, 0.0f);
         }},
        {"ROOM_markvisiblerooms", [] { Room[0].visible = 0; }, [] { EXPECT_EQ(Room[0].visible, 1); }},
        {"ROOM_placeneighbours",
         []
         {
             Room[0].linkrecord[0] = &Room[1];
             Room[0].linkroom[0] = 1;
             Room[0].linkportal[0] = 0;
             Room[0].portalinfo[0].centre[0] = 50.0f;
             Room[1].portalinfo[0].centre[0] = 10.0f;
             viewer[playerno].position[0] = 7.0f;
         },
         [] { EXPECT_FLOAT_EQ(Room[1].viewerpos[0], viewer[playerno].position[0] - 40.0f); }},
        {"prepare rooms", [] {},
         [&]
         {
             // Projected about the screen centre (8, 8): the vertex on the axis lands on it.
             EXPECT_FLOAT_EQ(room.m.verticesbuffer[0][0].x, 8.0f);
             EXPECT_GT(room.m.verticesbuffer[0][0].rhw, 0.0f);
         }},
        {"GAME_renderworld B last", [] { renderpass = 0; }, [] { EXPECT_EQ(renderpass, 1); }},
        {"record", [] {}, [&] { EXPECT_EQ(lines().size(), 1u); }},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.step);
        resetframeglobals();
        fclose(savestatefile);
        savestatefile = tmpfile();
        TIMER_reset();
        apptime = 0.05f; // five ticks this frame
        LIGHT_cleardynamic();
        Room[0].mesh = &room.m;
        Room[0].visible = 1;
        for (int i = 0; i < 3; i++)
        {
            room.m.rrgb[0][i] = {0.5f, 0.5f, 0.5f};
            room.m.verticesbuffer[0][i] = TLVertex{};
        }
        gamerunning = 1;
        levelstartflag = 0;
        r.setup();
        GAME_renderframe(dev.device, 8, 8);
        r.check();
    }
    apptime = 0.0f;
    TIMER_reset();
    LIGHT_cleardynamic();
    keydelay = 0;
    fov = 384.0f;
    for (int r = 0; r < 2; r++)
        for (int k = 0; k < ROOM_MAXPORTALS; k++)
        {
            Room[r].linkrecord[k] = nullptr;
            Room[r].portalinfo[k] = Portal{};
        }
    room.m.rgb[0] = room.m.specular[0] = nullptr;
}

// A dynamic light ages one frame a frame of play and is gone when its life runs out.
TEST_F(Frame, DynamicLightsDieOverFramesOfPlay)
{
    TestDevice dev;
    LIGHT_cleardynamic();
    const float at[3] = {0, 0, 0};
    int d = LIGHT_adddynamic(1, 1, 1, 100, 0, at);
    ASSERT_GE(d, 0);
    dynlight[d].life = 4;
    gamerunning = 1;
    levelstartflag = 0;
    int frames = 0;
    while (dynlight[d].slot != -1 && frames < 10)
    {
        GAME_renderframe(dev.device, 8, 8);
        frames++;
    }
    EXPECT_EQ(frames, 3);
    LIGHT_cleardynamic();
}

TEST_F(Frame, TakeOverFallAndFollow)
{
    TestDevice dev;
    // The first frame of a level puts the viewer on the player's creature and in its room.
    noofcreatures = 4;
    cc[1].type = 1;
    cc[1].room = 2;
    gamerunning = 1;
    currentscreen = nextscreen = 0;
    GAME_renderframe(dev.device, 8, 8);
    EXPECT_EQ(currentroom, 2);
    EXPECT_EQ(viewer[playerno].follow, 1);
    EXPECT_EQ(viewer[playerno].lastfollow, 1);

    // Without a live creature in the player's slot the viewer stays a free camera in its room.
    resetframeglobals();
    currentroom = 1;
    gamerunning = 1;
    GAME_renderframe(dev.device, 8, 8);
    EXPECT_EQ(currentroom, 1);
    EXPECT_EQ(viewer[playerno].follow, 0);

    // Later frames: a fall below -2000 removes the player's creature; a viewer following a creature
    // that is gone follows creature 1 while it lives, else becomes the free camera.
    struct Case
    {
        const char* name;
        int follow, type1, type3;
        double height1;
        int wantfollow, wanttype1;
    } cases[] = {
        {"follows a dead creature, creature 1 lives", 3, 1, 0, 0.0, 1, 1},
        {"follows a dead creature, creature 1 gone", 3, -1, 0, 0.0, 0, -1},
        {"player's creature falls out of the world", 1, 1, 1, -2500.0, 0, -1},
        {"a live creature is kept", 3, 1, 1, -1999.0, 3, 1},
    };
    for (const Case& c : cases)
    {
        resetframeglobals();
        gamerunning = 1;
        levelstartflag = 0;
        noofcreatures = 4;
        cc[1].type = c.type1;
        cc[1].life = 10;
        cc[1].position[1] = c.height1;
        cc[3].type = c.type3;
        viewer[playerno].follow = c.follow;
        GAME_renderframe(dev.device, 8, 8);
        EXPECT_EQ(cc[1].type, c.wanttype1) << c.name;
        EXPECT_EQ(viewer[playerno].follow, c.wantfollow) << c.name;
    }
}

TEST_F(Frame, PreviewTurnsInMenusAndHeadingsAreSavedInPlay)
{
    TestDevice dev;
    // The preview creature in slot 0 turns by 4 a menu frame, also before the first screen, and
    // starts again at 0 past a full turn.
    struct Case
    {
        int screen, yaw, wantyaw;
    } cases[] = {{23, 100, 104}, {-1, 100, 104}, {2, 4092, 0}, {2, 4095, 0}};
    for (const Case& c : cases)
    {
        resetframeglobals();
        currentscreen = nextscreen = c.screen;
        creaturepreview = 1;
        cc[0].direction[2] = c.yaw;
        steps.clear();
        GAME_steptrace = record;
        GAME_renderframe(dev.device, 8, 8);
        GAME_steptrace = nullptr;
        EXPECT_EQ(cc[0].direction[2], c.wantyaw) << c.screen << " " << c.yaw;
        EXPECT_EQ(std::count(steps.begin(), steps.end(), "creature preview"), 1);
    }
    // Without the flag nothing turns.
    resetframeglobals();
    currentscreen = nextscreen = 2;
    cc[0].direction[2] = 100;
    GAME_renderframe(dev.device, 8, 8);
    EXPECT_EQ(cc[0].direction[2], 100);
    creaturepreview = 0;

    // In play every live creature slot's saved heading takes this frame's yaw; roll and pitch and
    // the slots past the count are left.
    resetframeglobals();
    gamerunning = 1;
    levelstartflag = 0;
    noofcreatures = 3;
    for (int i = 0; i < 4; i++)
    {
        cc[i].type = i == 0 ? -1 : 1;
        cc[i].direction[0] = 7;
        cc[i].direction[2] = 1000 + i;
        cc[i].saveddirection[0] = 1;
        cc[i].saveddirection[2] = 5;
    }
    GAME_renderframe(dev.device, 8, 8);
    EXPECT_EQ(cc[0].saveddirection[2], 5);
    EXPECT_EQ(cc[1].saveddirection[2], 1001);
    EXPECT_EQ(cc[2].saveddirection[2], 1002);
    EXPECT_EQ(cc[3].saveddirection[2], 5);
    EXPECT_EQ(cc[1].saveddirection[0], 1);
}

TEST_F(Frame, PlayFramesSoundTheRequestOnceAndNowAndThenAnAmbience)
{
    TestDevice dev;
    LoopbackSounds sounds;
    ASSERT_TRUE(sounds.open);
    SOUNDGAME_loadsounds(); // writes the ambient names; their files are not here
    SOUNDInitSound(0);
    const std::string parso = "data\\sounds\\parso.pcm";
    ASSERT_TRUE(sounds.add(parso.c_str()));
    std::set<std::string> ambient;
    for (const char* name : ambientsounds)
    {
        ASSERT_TRUE(sounds.add(name));
        ambient.insert(name);
    }
    ASSERT_EQ(ambient.size(), 8u);
    srand(7);

    // In a menu the request waits.
    soundrequest = 1;
    GAME_renderframe(dev.device, 8, 8);
    EXPECT_TRUE(LoopbackSounds::playing().empty());
    EXPECT_EQ(soundrequest, 1);
    // In play it sounds once and is used up.
    gamerunning = 1;
    levelstartflag = 0;
    int requested = 0, ambiences = 0;
    std::set<std::string> heard;
    for (int f = 0; f < 500; f++)
    {
        GAME_renderframe(dev.device, 8, 8);
        for (const std::string& name : LoopbackSounds::playing())
        {
            if (name == parso)
                requested++;
            else
            {
                EXPECT_EQ(ambient.count(name), 1u) << name;
                ambiences++;
                heard.insert(name);
            }
        }
        LoopbackSounds::finish();
    }
    EXPECT_EQ(requested, 1);
    EXPECT_EQ(soundrequest, 0);
    // One frame in a hundred, give or take, each an ambient name picked at random.
    EXPECT_GE(ambiences, 1);
    EXPECT_LE(ambiences, 15);
    EXPECT_GE(heard.size(), 2u) << ambiences << " ambiences";
}

TEST_F(Frame, RoomsDrawFarthestFirstAndPassBDrawsOnlyRooms)
{
    static Mesh meshes[4];
    const int visibility[4] = {1, 3, 2, 3};
    for (int r = 0; r < 4; r++)
    {
        Room[r].mesh = &meshes[r];
        Room[r].visible = visibility[r];
    }
    TestDevice dev;
    PDEV_beginscene(dev.device);
    for (int pass = 0; pass < 2; pass++)
    {
        if (pass == 0)
            GAME_setpassA();
        else
            GAME_setpassB();
        steps.clear();
        GAME_steptrace = record;
        GAME_renderworld(dev.device, 8, 8);
        GAME_steptrace = nullptr;
        // Rooms 1 and 3 (class 3), room 2 (class 2), then the current room with its second layer.
        std::vector<std::string> expected = {"DRAW_roommesh 1", "DRAW_roommesh 3", "DRAW_roommesh 2",
                                             "DRAW_roommeshmultitexture 0"};
        EXPECT_EQ(steps, expected) << "pass " << pass;
    }
    PDEV_endscene(dev.device);
    // Pass B is the transparent pass with every object switch off.
    EXPECT_EQ(renderpass, 1);
    EXPECT_EQ(drawmovingobjects | creaturedrawmask | drawcursors | drawclouds | drawblasts, 0);
    EXPECT_EQ(roomobjectpass, 2);
}

TEST(Combo, DecaysTowardZero)
{
    const float k = 0.3f;
    struct Case
    {
        float from, to;
    } cases[] = {{0.05f, 0.0f}, {0.6f, 0.0f}, {-0.6f, 0.0f}, {0.61f, 0.31f}, {-5.0f, -4.7f}, {1.0f, 0.7f}};
    for (const Case& c : cases) EXPECT_NEAR(GAME_decaycombo(c.from, k), c.to, 1e-6) << c.from;

    // From -5 it grows by k a frame until it lies within 2k of 0, then becomes 0, never overshooting.
    float v = -5.0f;
    int frames = 0;
    while (v != 0.0f && frames < 100)
    {
        float next = GAME_decaycombo(v, k);
        if (next != 0.0f)
        {
            EXPECT_NEAR(next - v, k, 1e-5);
        }
        EXPECT_LE(next, 0.0f);
        v = next;
        frames++;
    }
    EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(frames, 16);
}

TEST_F(Frame, PathRecordAndSavestateLines)
{
    Viewer& v = viewer[playerno];
    v.position[0] = 1.5f;
    v.position[1] = -2.0f;
    v.position[2] = 3.25f;
    v.angles[0] = 10; // roll
    v.angles[1] = 20; // pitch
    v.angles[2] = 30; // yaw
    GAME_recordpath();
    EXPECT_EQ(pathrecordindex, 1);
    EXPECT_EQ(pathrecord[1].x, 1.5f);
    EXPECT_EQ(pathrecord[1].pitch, 20);
    // x, y, z, then pitch, roll, yaw.
    ASSERT_EQ(lines(), std::vector<std::string>{"1.500000 -2.000000 3.250000 20 10 30 \n"});

    // Near the end the index holds at the last entry, which keeps being overwritten; every frame
    // still writes its line.
    pathrecordindex = PATHRECORD_MAX - 2;
    GAME_recordpath();
    EXPECT_EQ(pathrecordindex, PATHRECORD_MAX - 1);
    v.position[0] = 7.0f;
    GAME_recordpath();
    EXPECT_EQ(pathrecordindex, PATHRECORD_MAX - 1);
    EXPECT_EQ(pathrecord[PATHRECORD_MAX - 1].x, 7.0f);
    EXPECT_EQ(lines().size(), 3u);
}

TEST_F(Frame, PlaybackReadsTheViewerBack)
{
    fclose(savestatefile);
    savestatefile = tmpfile();
    fputs("1.000000 2.000000 3.000000 40 50 60 \n4.000000 5.000000 6.000000 1 2 3 \n", savestatefile);
    rewind(savestatefile);
    savestateplayback = 1;
    Viewer& v = viewer[playerno];
    GAME_recordpath();
    EXPECT_EQ(v.position[2], 3.0f);
    EXPECT_EQ(v.angles[1], 40); // pitch
    EXPECT_EQ(v.angles[0], 50); // roll
    EXPECT_EQ(v.angles[2], 60); // yaw
    GAME_recordpath();
    EXPECT_EQ(v.position[0], 4.0f);
    EXPECT_EQ(pathrecordindex, 0) << "playback records nothing";
    GAME_recordpath(); // past the end: the viewer stays
    EXPECT_EQ(v.position[0], 4.0f);
}

// Playback takes a line whole or not at all: a line with a number that is not finite (or too
// large for a float) leaves the viewer where it was and the next line is still read; angles of
// any size come round to 0 to 4095.
TEST_F(Frame, PlaybackRefusesNonFiniteLinesAndWrapsAngles)
{
    struct Case
    {
        const char* line;
        bool taken;
        double x;
        int pitch, roll, yaw;
    } cases[] = {
        {"1.5 2.5 3.5 4096 -1 -2147483648", true, 1.5, 0, 4095, 0},
        {"-2.25 0 0 8191 4097 -4096", true, -2.25, 4095, 1, 0},
        {"2 0 0 10 20 30", true, 2.0, 10, 20, 30},
        {"nan 0 0 1 2 3", false, 0, 0, 0, 0},
        {"0 inf 0 1 2 3", false, 0, 0, 0, 0},
        {"0 0 -infinity 1 2 3", false, 0, 0, 0, 0},
        {"0 0 1e39 1 2 3", false, 0, 0, 0, 0},
        {"0 0 0 1 2 99999999999999999999", false, 0, 0, 0, 0},
        {"0 0 0 1.5 2 3", false, 0, 0, 0, 0},
    };
    savestateplayback = 1;
    Viewer& v = viewer[playerno];
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        fclose(savestatefile);
        savestatefile = tmpfile();
        fprintf(savestatefile, "%s \n9.000000 8.000000 7.000000 6 5 4 \n", c.line);
        rewind(savestatefile);
        v.position[0] = v.position[1] = v.position[2] = 77.0;
        v.angles[0] = v.angles[1] = v.angles[2] = 100;
        GAME_recordpath();
        if (c.taken)
        {
            EXPECT_DOUBLE_EQ(v.position[0], c.x);
            EXPECT_EQ(v.angles[1], c.pitch);
            EXPECT_EQ(v.angles[0], c.roll);
            EXPECT_EQ(v.angles[2], c.yaw);
        }
        else
        {
            EXPECT_DOUBLE_EQ(v.position[0], 77.0);
            EXPECT_DOUBLE_EQ(v.position[1], 77.0);
            EXPECT_DOUBLE_EQ(v.position[2], 77.0);
            EXPECT_EQ(v.angles[0], 100);
            EXPECT_EQ(v.angles[1], 100);
            EXPECT_EQ(v.angles[2], 100);
        }
        GAME_recordpath();
        EXPECT_DOUBLE_EQ(v.position[0], 9.0) << "the next line";
        EXPECT_EQ(v.angles[2], 4);
    }
}

// ---------------------------------------------------------------------------------------------
// Room texture sets

namespace
{
void writebmp(const fs::path& p, uint32_t rgb)
{
    fs::create_directories(p.parent_path());
    const int w = 2, h = 2, row = 8, size = 54 + row * h;
    std::vector<uint8_t> b(size, 0);
    auto put32 = [&](int at, uint32_t v)
    {
        for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    b[26] = 1;
    b[28] = 24;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
        {
            b[54 + y * row + 3 * x] = rgb & 0xff;
            b[54 + y * row + 3 * x + 1] = (rgb >> 8) & 0xff;
            b[54 + y * row + 3 * x + 2] = (rgb >> 16) & 0xff;
        }
    std::ofstream(p, std::ios::binary).write((const char*)b.data(), size);
}

std::set<std::string> listed()
{
    std::set<std::string> s;
    for (int i = 0; i < MAXTEXTURES; i++)
        if (texturelist[i].texture) s.insert(texturelist[i].name);
    return s;
}

// Three rooms: 0 uses the shared bitmap and its own, 1 the shared one, 2 its own.
class RoomTextures : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/gw_frametex_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        old = fs::current_path();
        fs::current_path(dir);
        writebmp(dir / "t" / "shared.bmp", 0xff0000);
        writebmp(dir / "t" / "a.bmp", 0x00ff00);
        writebmp(dir / "t" / "c.bmp", 0x0000ff);
        writebmp(dir / "t" / "sta_1.bmp", 0xffffff);
        resetframeglobals();
        TEX_cleartexturelist();
        saveddevice = d3ddevice;
        d3ddevice = dev.device;
        const char* names[3][2] = {{"t\\shared.bmp", "t\\a.bmp"}, {"t\\shared.bmp", ""}, {"t\\c.bmp", ""}};
        for (int r = 0; r < 3; r++)
        {
            meshes[r] = Mesh{};
            Room[r].mesh = &meshes[r];
            Room[r].texnamecount = names[r][1][0] ? 2 : 1;
            meshes[r].maxtextures = Room[r].texnamecount;
            for (int g = 0; g < 2; g++) strcpy(meshes[r].texnames[g], names[r][g]);
        }
    }
    void TearDown() override
    {
        TEX_deletegametextures();
        TEX_cleartexturelist();
        d3ddevice = saveddevice;
        resetframeglobals();
        fs::current_path(old);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void show(std::initializer_list<std::pair<int, int>> rooms)
    {
        for (int r = 0; r < 3; r++) Room[r].visible = 0;
        for (auto [r, v] : rooms) Room[r].visible = v;
    }
    TestDevice dev;
    Device3D* saveddevice = nullptr;
    static inline Mesh meshes[3];
    fs::path dir, old;
};
} // namespace

TEST_F(RoomTextures, FollowTheRoomsInSight)
{
    using S = std::set<std::string>;
    show({{0, 1}});
    TEX_loadvisibleroomtextures();
    EXPECT_EQ(listed(), (S{"t\\shared.bmp", "t\\a.bmp"}));
    TextureRecord* shared = roomtextures[0][0];
    ASSERT_NE(shared, nullptr);
    EXPECT_FALSE(TEX_visibleroomschanged());

    // Room 0 goes out of sight: its own texture goes, the one room 1 shares stays and is drawn there.
    show({{1, 1}});
    EXPECT_TRUE(TEX_visibleroomschanged());
    TEX_refreshroomtextures();
    EXPECT_EQ(listed(), (S{"t\\shared.bmp"}));
    EXPECT_EQ(roomtextures[1][0], shared);
    EXPECT_NE(roomtextures[1][0]->texture, nullptr);

    show({{2, 1}});
    TEX_refreshroomtextures();
    EXPECT_EQ(listed(), (S{"t\\c.bmp"}));

    // Back in sight: loaded again from the files.
    show({{0, 1}, {1, 2}});
    TEX_refreshroomtextures();
    EXPECT_EQ(listed(), (S{"t\\shared.bmp", "t\\a.bmp"}));
    EXPECT_NE(roomtextures[0][1], nullptr);
    EXPECT_NE(roomtextures[0][1]->texture, nullptr);

    // A room first seen through a far portal, the current room unchanged, is a change too.
    show({{0, 1}, {1, 2}, {2, 3}});
    EXPECT_TRUE(TEX_visibleroomschanged());
    TEX_refreshroomtextures();
    EXPECT_EQ(listed(), (S{"t\\shared.bmp", "t\\a.bmp", "t\\c.bmp"}));
    EXPECT_NE(roomtextures[2][0]->texture, nullptr);
    EXPECT_FALSE(TEX_visibleroomschanged());

    // The end of play gives every texture back.
    TEX_deletegametextures();
    EXPECT_EQ(listed(), S{});
    EXPECT_EQ(TEX_liverecords(), 0);
}

TEST_F(RoomTextures, MultiTextureRoomsHoldBothLayers)
{
    using S = std::set<std::string>;
    // Room 0 becomes a two-layer room: its groups name their textures per group, not per id.
    Mesh& m = meshes[0];
    m.secondtex = 1;
    strcpy(m.grouptexnames[0], "t\\a.bmp");
    strcpy(m.grouptexnames2[0], "t\\shared.bmp");
    strcpy(m.grouptexnames[1], "t\\c.bmp");
    strcpy(m.grouptexnames2[1], "t\\a.bmp");
    show({{0, 1}});
    TEX_loadvisibleroomtextures();
    EXPECT_EQ(listed(), (S{"t\\a.bmp", "t\\shared.bmp", "t\\c.bmp"}));
    ASSERT_NE(roomtextures2[0][0], nullptr);
    EXPECT_NE(roomtextures2[0][0], roomtextures[0][0]);
    EXPECT_EQ(roomtextures2[0][1], roomtextures[0][0]) << "one bitmap, one texture";

    // Out of sight both layers go, except the bitmap room 1 (single layer) still shows.
    show({{1, 1}});
    TEX_refreshroomtextures();
    EXPECT_EQ(listed(), (S{"t\\shared.bmp"}));
    EXPECT_EQ(roomtextures2[0][0], roomtextures[1][0]);
    EXPECT_NE(roomtextures[1][0]->texture, nullptr);
    show({{2, 1}});
    TEX_refreshroomtextures();
    EXPECT_EQ(listed(), (S{"t\\c.bmp"}));
    TEX_deletegametextures();
    EXPECT_EQ(TEX_liverecords(), 0);
}

// A two-layer room's texture id that no vertex uses leaves its group without a second name: the
// group is not drawn, so no texture is asked for by an empty name and nothing is named missing.
TEST_F(RoomTextures, AnEmptyGroupOfATwoLayerRoomAsksForNoTexture)
{
    LOG_open((dir / "debug.log").c_str());
    const int oldwarnings = missingfilewarnings;
    missingfilewarnings = 1;
    Mesh& m = meshes[0];
    m.secondtex = 1;
    m.maxtextures = Room[0].texnamecount = 3;
    strcpy(m.grouptexnames[0], "t\\a.bmp");
    strcpy(m.grouptexnames2[0], "t\\shared.bmp");
    strcpy(m.grouptexnames[1], "t\\c.bmp"); // from the room's list only: no vertex has it
    m.grouptexnames2[1][0] = 0;
    strcpy(m.grouptexnames[2], "t\\c.bmp");
    strcpy(m.grouptexnames2[2], "t\\a.bmp");
    show({{0, 1}});
    TEX_loadvisibleroomtextures();
    TEX_refreshroomtextures();
    EXPECT_EQ(listed(), (std::set<std::string>{"t\\a.bmp", "t\\shared.bmp", "t\\c.bmp"}));
    EXPECT_EQ(roomtextures2[0][1], nullptr);
    EXPECT_EQ(roomtextures2[0][2], roomtextures[0][0]);
    LOG_close();
    missingfilewarnings = oldwarnings;
    std::ifstream in(dir / "debug.log");
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(log.find("file ''"), std::string::npos) << log;
    TEX_deletegametextures();
    EXPECT_EQ(TEX_liverecords(), 0);
}

// A missing texture is named with the list that names it: a room's texture list, or a creature
// type's file.
TEST_F(RoomTextures, AMissingTextureIsNamedWithItsList)
{
    LOG_open((dir / "debug.log").c_str());
    const int oldwarnings = missingfilewarnings, savedtypes = noofcreaturestatics;
    missingfilewarnings = 1;
    char savedworld[sizeof worldname];
    strcpy(savedworld, worldname);
    strcpy(worldname, "W");
    strcpy(meshes[2].texnames[0], "t\\goneroom.bmp");
    noofcreaturestatics = 1;
    CreatureStatics& type = creaturestatics[1];
    strcpy(type.name, "orc");
    type.notextures = 1;
    strcpy(type.texturenames[0], "t\\gonecreature.bmp");
    show({{2, 1}});
    TEX_loadgametextures();
    TEX_deletegametextures();
    LOG_close();
    missingfilewarnings = oldwarnings;
    strcpy(worldname, savedworld);
    type = CreatureStatics{};
    noofcreaturestatics = savedtypes;
    std::ifstream in(dir / "debug.log");
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* line :
         {"file 't\\goneroom.bmp' is missing (named by data\\World\\W\\Rooms\\room2\\tnames.txt)",
          "file 't\\gonecreature.bmp' is missing (named by data\\objects\\creatures\\orc.txt)"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

TEST_F(RoomTextures, CreatureTypeTexturesWithFlags)
{
    int savedtypes = noofcreaturestatics;
    noofcreaturestatics = 1;
    CreatureStatics& type = creaturestatics[1];
    type.notextures = 2;
    strcpy(type.texturenames[0], "t\\sta_1.bmp");
    strcpy(type.texturenames[1], "t\\a.bmp");
    // Loaded by the menus and again when play begins: one holder each, so one delete releases it.
    TEX_loadcreaturetextures();
    TEX_loadcreaturetextures();
    EXPECT_EQ(type.textureflags[0], 4);
    EXPECT_EQ(type.textureflags[1], 0);
    ASSERT_NE(type.texturehandles[0], nullptr);
    EXPECT_NE(type.texturehandles[0]->texture, nullptr);
    EXPECT_EQ(listed(), (std::set<std::string>{"t\\sta_1.bmp", "t\\a.bmp"}));
    TEX_deletecreaturetextures();
    EXPECT_EQ(type.texturehandles[0], nullptr);
    EXPECT_EQ(listed(), std::set<std::string>{});
    type = CreatureStatics{};
    noofcreaturestatics = savedtypes;
}

TEST(CreatureTextureFlags, FullBrightNamesAfterTheLastBackslash)
{
    struct Case
    {
        const char* name;
        int flags;
    } cases[] = {
        {"data\\objects\\creatures\\x\\sta_1.bmp", 4},
        {"data\\objects\\creatures\\x\\Sta_1.bmp", 0},
        {"bsta_1.bmp", 4},
        {"a\\b\\obsta_1.bmp", 4},
        {"xsta_1.bmp", 0},
        {"sta_1.bmp\\", 0},
        {"sta_1.bmp.bak", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(TEX_creaturetextureflags(c.name), c.flags) << c.name;
}
