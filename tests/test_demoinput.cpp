// test_demoinput.cpp: the demo's keys and free-camera mouse, pass by pass: the debounce of the
// one-shot keys, the lift of A and Z by room, the turns and the pending thrust.
#include <gtest/gtest.h>

#include "demo/demo.h"
#include "core/globals.h"

#include <cstring>

namespace
{
class DemoInput : public ::testing::Test
{
  protected:
    uint8_t keys[256] = {};
    void SetUp() override
    {
        demo::CAMERA_init(&demo::camera);
        demo::debounce = 0;
        demo::pendingthrust = 0;
        demo::texturing = 1;
        currentroom = 0;
    }
    void TearDown() override { currentroom = 0; }
    // One pass with the keys held: the debounce counts down first, as the pass does.
    void pass()
    {
        if (demo::debounce > 0) demo::debounce--;
        demo::INPUT_keys(keys);
    }
};

TEST_F(DemoInput, AHeldOneShotKeyActsEverySeventhPass)
{
    keys[0x14] = 0x80; // T
    int toggles = 0, last = demo::texturing;
    for (int i = 0; i < 22; i++)
    {
        pass();
        if (demo::texturing != last) toggles++;
        last = demo::texturing;
    }
    EXPECT_EQ(toggles, 4) << "passes 1, 8, 15 and 22";
}

TEST_F(DemoInput, AAndZLiftTheCameraByFiveInRoomZeroAndByAnEighthOfThatElsewhere)
{
    keys[0x1E] = 0x80; // A
    pass();
    EXPECT_FLOAT_EQ(demo::camera.position[1], 105.0f);
    currentroom = 3;
    pass();
    EXPECT_FLOAT_EQ(demo::camera.position[1], 105.625f);
    keys[0x1E] = 0;
    keys[0x2C] = 0x80; // Z
    pass();
    EXPECT_FLOAT_EQ(demo::camera.position[1], 105.0f);
}

TEST_F(DemoInput, ArrowsAndInsertDeleteTurnTheCameraWithinATurn)
{
    keys[0xCD] = 0x80; // Right
    keys[0xD3] = 0x80; // Delete
    pass();
    EXPECT_EQ(demo::camera.angles[2], 4091);
    EXPECT_EQ(demo::camera.angles[1], 4091);
    std::memset(keys, 0, sizeof keys);
    keys[0xC8] = 0x80; // Up
    pass();
    EXPECT_FLOAT_EQ(demo::pendingthrust, 5.0f);
}

TEST_F(DemoInput, TheMouseTurnsTheFreeCameraAndTheLeftButtonThrustsByRoom)
{
    demo::INPUT_freecamera(10, -4, true, false);
    EXPECT_EQ(demo::camera.angles[2], 4046);
    EXPECT_EQ(demo::camera.angles[1], 20);
    EXPECT_FLOAT_EQ(demo::pendingthrust, 5.0f);
    currentroom = 2;
    demo::invertpitch = 1;
    demo::INPUT_freecamera(0, -4, true, false);
    EXPECT_EQ(demo::camera.angles[1], 0);
    EXPECT_FLOAT_EQ(demo::pendingthrust, 1.6666666f);
    demo::invertpitch = 0;
}
} // namespace
