// test_movingscenery.cpp: the moving scenery objects: the instance a level starts with, the life
// table (age, end, the light it frees), following the viewer's angles, falling under gravity onto
// a floor, and the frame's colour reset and draw of live instances only.
#include "game/movingscenery.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/maths.h"
#include "core/scenery.h"
#include "core/viewer.h"
#include "game/frame.h"
#include "game/start.h"
#include "tests/floorfixture.h"
#include "tests/renderfixture.h"
#include "world/light.h"

namespace
{
std::vector<std::string> steps;
void record(const char* step)
{
    steps.push_back(step);
}

// A quad across the view 5 ahead of the origin, its two triangles wound one way or the other.
TestGroup wall(bool towardeye)
{
    std::vector<uint16_t> f =
        towardeye ? std::vector<uint16_t>{0, 1, 2, 0, 2, 3} : std::vector<uint16_t>{0, 2, 1, 0, 3, 2};
    return TestGroup({{-0.1f, -0.1f, 5}, {-0.1f, 0.1f, 5}, {0.1f, 0.1f, 5}, {0.1f, -0.1f, 5}}, f);
}

class MovingScenery : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        MATHS_buildsintable();
        playerno = 1;
        viewer[1] = Viewer{};
        noofscenerystatics = 1;
        scenerystatics[1].life = 300;
        LIGHT_cleardynamic();
    }
    void TearDown() override
    {
        for (int t = 0; t < SCENERY_MAXTYPES; t++) std::memset(&scenerystatics[t].mesh, 0, sizeof(Mesh));
        std::memset(sceneryobjects, 0, sizeof sceneryobjects);
        noofsceneryobjects = 0;
        noofscenerystatics = 0;
        viewer[1] = Viewer{};
        GAME_steptrace = nullptr;
        LIGHT_cleardynamic();
    }
    // Instance 1 as a level starts it, then given a life and a motion.
    SceneryObject& start(int life, float speed = 0.0f, float fall = 0.0f, float gravity = 0.0f)
    {
        OBJECT_initmovingobjects();
        SceneryObject& o = sceneryobjects[1];
        o.life = life;
        o.speed = speed;
        o.fall = fall;
        o.gravity = gravity;
        o.bend[2] = 1.0f;
        return o;
    }
    static void look(int roll, int pitch, int yaw)
    {
        viewer[1].angles[0] = roll;
        viewer[1].angles[1] = pitch;
        viewer[1].angles[2] = yaw;
    }
};
} // namespace

TEST_F(MovingScenery, LevelStartMakesOneInstanceOfTypeOneOrNoneWithoutTypes)
{
    struct Case
    {
        int types, type, life;
    };
    const Case cases[] = {{1, 1, 300}, {0, -1, 0}};
    for (const Case& c : cases)
    {
        noofscenerystatics = c.types;
        sceneryobjects[1].type = 7; // left from an earlier level
        OBJECT_initmovingobjects();
        const SceneryObject& o = sceneryobjects[1];
        EXPECT_EQ(noofsceneryobjects, 2) << c.types;
        EXPECT_EQ(o.type, c.type) << c.types;
        EXPECT_EQ(o.life, c.life) << c.types;
        EXPECT_EQ(o.light, -1);
        EXPECT_EQ(o.face, -1);
        EXPECT_EQ(o.previousspeed, 0.0f);
        EXPECT_EQ(o.room, 0);
    }
}

TEST_F(MovingScenery, LifeTable)
{
    // With speed 1 along yaw 0 (+z): how far the instance moved, whether it lives and which angles
    // it holds after each update.
    struct Case
    {
        const char* what;
        int life;
        int updates;
        bool alive;
        float moved;
        bool followsviewer;
    };
    const Case cases[] = {
        {"life 0 dies on the first update", 0, 1, false, 0.0f, false},
        {"life -1 never dies and never moves", -1, 20, true, 0.0f, false},
        {"life 3 moves on three updates", 3, 3, true, 3.0f, true},
        {"and dies on the fourth", 3, 4, false, 3.0f, true},
    };
    for (const Case& c : cases)
    {
        SceneryObject& o = start(c.life, 1.0f);
        const int light = LIGHT_adddynamic(1, 1, 1, 100, 0, o.position);
        ASSERT_GE(light, 0);
        o.light = light;
        // Rolls only: the facing stays +z, the roll shows which angles it holds.
        o.angles[0] = 11;
        look(100, 0, 0);
        for (int i = 0; i < c.updates; i++) OBJECT_updatemovingobjects();
        EXPECT_EQ(o.type >= 0, c.alive) << c.what;
        EXPECT_NEAR(o.position[2], c.moved, 1e-4f) << c.what;
        EXPECT_EQ(o.angles[0], c.followsviewer ? 100 : 11) << c.what;
        EXPECT_EQ(dynlight[light].slot >= 0, c.alive) << c.what << ": the light goes with the instance";
        EXPECT_EQ(noofsceneryobjects, 2) << c.what;
        LIGHT_cleardynamic();
    }
}

TEST_F(MovingScenery, WithoutMotionItTakesTheViewersAnglesAndStays)
{
    SceneryObject& o = start(10);
    o.position[0] = 5;
    const int views[3][3] = {{0, 100, 2000}, {4000, 0, 7}, {12, 34, 56}};
    for (const auto& a : views)
    {
        look(a[0], a[1], a[2]);
        OBJECT_updatemovingobjects();
        EXPECT_EQ(o.angles[0], a[0]);
        EXPECT_EQ(o.angles[1], a[1]);
        EXPECT_EQ(o.angles[2], a[2]);
        EXPECT_EQ(o.position[0], 5.0f);
        EXPECT_EQ(o.position[1], 0.0f);
        EXPECT_EQ(o.position[2], 0.0f);
    }
}

TEST_F(MovingScenery, GravityBendsTheMotionDownAndItLandsOnTheFloor)
{
    TestFloor floor(0.1f, 0.0f);
    SceneryObject& o = start(200, 0.0f, 0.2f, 0.1f);
    o.position[0] = 35;
    o.position[1] = 30;
    o.position[2] = 45;
    o.face = floor.faceunder(35, 45);
    float lastbend = o.bend[1];
    for (int i = 0; i < 5; i++)
    {
        OBJECT_updatemovingobjects();
        EXPECT_LT(o.bend[1], lastbend) << "update " << i;
        lastbend = o.bend[1];
    }
    for (int i = 0; i < 100; i++) OBJECT_updatemovingobjects();
    EXPECT_GE(o.face, 0);
    EXPECT_NEAR(o.position[1], floor.height(o.position[0], o.position[2]) + 0.1f, 0.05f);
    EXPECT_GT(o.position[1], floor.height(o.position[0], o.position[2]));
}

TEST_F(MovingScenery, DeadInstancesAreSkippedByTheColourResetAndTheDraw)
{
    // Type 1 of a dead instance and type 2 of a live one, each a quad with static colours 0.25.
    TestMesh one({wall(true)}), two({wall(true)});
    for (TestMesh* t : {&one, &two})
    {
        Mesh& m = t->m;
        m.rgb[0] = (Float3*)oswin_malloc("mesh->rgb", sizeof(Float3) * 4);
        m.specular[0] = (Float3*)oswin_malloc("mesh->specular", sizeof(Float3) * 4);
        for (int i = 0; i < 4; i++) m.rgb[0][i] = m.specular[0][i] = {0.25f, 0.25f, 0.25f};
    }
    scenerystatics[1].mesh = one.m;
    scenerystatics[2].mesh = two.m;
    noofscenerystatics = 2;
    noofsceneryobjects = 3;
    sceneryobjects[1] = SceneryObject{};
    sceneryobjects[1].type = -1;
    sceneryobjects[2] = SceneryObject{};
    sceneryobjects[2].type = 2;
    sceneryobjects[2].life = -1;

    gamerunning = 1;
    levelstartflag = 0;
    steps.clear();
    GAME_steptrace = record;
    GAME_renderframe(nullptr, 8, 8);
    GAME_steptrace = nullptr;
    gamerunning = 0;
    EXPECT_EQ(std::count(steps.begin(), steps.end(), std::string("DRAW_scenerymesh")), 1);
    EXPECT_EQ(scenerystatics[1].mesh.rrgb[0][0].x, 0.5f) << "the dead instance's type is not reset";
    EXPECT_EQ(scenerystatics[2].mesh.rrgb[0][0].x, 0.25f);
    // The update comes after the creatures and before the camera.
    auto at = [&](const char* s) { return std::find(steps.begin(), steps.end(), s) - steps.begin(); };
    EXPECT_LT(at("creatures"), at("OBJECT_updatemovingobjects"));
    EXPECT_LT(at("OBJECT_updatemovingobjects"), at("CAMERA_update"));
    for (TestMesh* t : {&one, &two})
    {
        oswin_free(t->m.rgb[0]);
        oswin_free(t->m.specular[0]);
    }
    std::memset(&scenerystatics[1].mesh, 0, sizeof(Mesh));
    std::memset(&scenerystatics[2].mesh, 0, sizeof(Mesh));
}

TEST_F(MovingScenery, TypeMeshIsDrawnAtTheViewerWithEveryFaceSelected)
{
    for (bool towardeye : {true, false})
    {
        TestMesh t({wall(towardeye)});
        scenerystatics[1].mesh = t.m;
        OBJECT_initmovingobjects();
        // The viewer far from the origin: the mesh goes with it.
        viewer[1].position[0] = 500;
        viewer[1].position[2] = -300;
        TestDevice dev;
        PDEV_beginscene(dev.device);
        GAME_setpassA();
        GAME_renderworld(dev.device, 8, 8);
        PDEV_endscene(dev.device);
        // Every face is handed to the device, which itself drops those wound away from the eye.
        EXPECT_EQ(scenerystatics[1].mesh.drawfacecount[0], 2);
        EXPECT_EQ(dev.pixels[8 * 16 + 8] != 0u, towardeye)
            << (towardeye ? "toward the eye" : "away from the eye");
        std::memset(&scenerystatics[1].mesh, 0, sizeof(Mesh));
    }
}
