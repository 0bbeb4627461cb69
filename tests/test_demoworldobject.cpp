// test_demoworldobject.cpp: the demo's world objects in the sample world: the selected object
// placed where the camera looks (the nearest hit) or the mode left off on a miss, a push that
// lasts one step, the fall back and halved speed with no floor, and the table's limit.
#include <gtest/gtest.h>

#include "demo/demo.h"
#include "core/cursors.h"
#include "core/globals.h"
#include "core/oswin.h"

#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;

namespace
{
class DemoWorldObject : public ::testing::Test
{
  protected:
    fs::path old;
    uint8_t keys[256] = {};
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        fs::path dir = fs::path(GW_BINARY_DIR) / "demoworldobject" / info->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy(GW_DEMOCONTENT_DIR, dir, fs::copy_options::recursive);
        old = fs::current_path();
        fs::current_path(dir);
        currentroom = 0;
        demo::worldobjects = 0;
        demo::debounce = 0;
        demo::DEMO_loadworld();
        ASSERT_EQ(noofcursorstatics, 2);
        ASSERT_EQ(demo::worldobjecttable[1].type, 1);
    }
    void TearDown() override
    {
        demo::worldobjects = 0;
        demo::DEMO_freeworld();
        LOG_close();
        fs::current_path(old);
    }
};

TEST_F(DemoWorldObject, LeftShiftPlacesTheObjectWhereTheCameraLooksOrLeavesTheModeOffOnAMiss)
{
    // Looking down the hall at a slant: the floor is hit first, nearer than the far wall.
    demo::camera.angles[1] = 4096 - 200;
    keys[0x2A] = 0x80; // Left Shift
    demo::INPUT_keys(keys);
    EXPECT_EQ(demo::worldobjects, 1);
    const demo::WorldObject& o = demo::worldobjecttable[1];
    EXPECT_NEAR(o.position[1], 25, 0.01) << "25 above the floor hit";
    EXPECT_GT(o.position[2], 100);
    EXPECT_LT(o.position[2], 800);
    EXPECT_EQ(o.speed, 0);
    // Out of every room: nothing is hit and the mode stays off.
    demo::worldobjects = 0;
    demo::debounce = 0;
    demo::camera.position[0] = 100000;
    demo::INPUT_keys(keys);
    EXPECT_EQ(demo::worldobjects, 0);
    EXPECT_EQ(demo::CURSOR_aim(), -1);
}

TEST_F(DemoWorldObject, TheNearestOfSeveralHitsIsTaken)
{
    // Straight ahead at the far wall, through nothing else: the first hit in the list.
    demo::camera.position[1] = 100;
    EXPECT_GE(demo::CURSOR_aim(), 0);
    EXPECT_NEAR(demo::worldobjecttable[1].position[2], 800, 0.01);
    // Straight up the ceiling is the one hit; straight down the floor.
    demo::camera.angles[1] = 1024;
    EXPECT_GE(demo::CURSOR_aim(), 0);
    EXPECT_NEAR(demo::worldobjecttable[1].position[1], 325, 0.01);
    demo::camera.angles[1] = 3072;
    EXPECT_GE(demo::CURSOR_aim(), 0);
    EXPECT_NEAR(demo::worldobjecttable[1].position[1], 25, 0.01);
}

TEST_F(DemoWorldObject, APushLastsOneStepAndTheObjectKeepsToItsFloor)
{
    demo::WorldObject& o = demo::worldobjecttable[1];
    o.position[1] = 30;
    demo::CURSOR_push(10, 0);
    EXPECT_FLOAT_EQ(o.speed, 30);
    const float x = o.position[0], z = o.position[2];
    demo::CURSOR_step(1);
    EXPECT_NEAR(std::hypot(o.position[0] - x, o.position[2] - z), 30, 0.01);
    EXPECT_EQ(o.speed, 0);
    EXPECT_NEAR(o.position[1], 5, 0.01) << "it stands 5 above its floor";
}

TEST_F(DemoWorldObject, PushedOffEveryFloorItGoesBackAndItsSpeedHalves)
{
    demo::WorldObject& o = demo::worldobjecttable[1];
    const float start[3] = {o.position[0], o.position[1], o.position[2]};
    o.speed = 100000;
    o.direction[0] = 1;
    o.direction[1] = o.direction[2] = 0;
    for (int a = 0; a < 3; a++) o.oldposition[a] = start[a];
    o.position[0] += 100000;
    demo::COLL_objectresponse(1);
    EXPECT_EQ(o.position[0], start[0]);
    EXPECT_FLOAT_EQ(o.speed, 50000);
}

TEST_F(DemoWorldObject, TheTableTakesSlotsOneTo498AndTypesOnlyFromTheFile)
{
    const float p[3] = {0, 50, 0}, none[3] = {0, 0, 0};
    for (int i = 2; i <= 498; i++) ASSERT_EQ(demo::CURSOR_create(2, 0, p, none), i);
    EXPECT_EQ(demo::CURSOR_create(2, 0, p, none), -1);
    EXPECT_EQ(demo::CURSOR_create(0, 0, p, none), -1);
    EXPECT_EQ(demo::CURSOR_create(3, 0, p, none), -1);
    EXPECT_EQ(demo::CURSOR_create(-1, 0, p, none), -1);
}
} // namespace
