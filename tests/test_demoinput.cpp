// test_demoinput.cpp: the demo's keys and free-camera mouse, pass by pass: the debounce of the
// one-shot keys, the lift of A and Z by room, the turns and the pending thrust, and a lost mouse
// taken back a bounded number of times.
#include <gtest/gtest.h>

#include "demo/demo.h"
#include "tests/devicefixture.h"
#include "core/globals.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
// The debounce, pending thrust, texturing switch and room are globals that outlive a test, so
// SetUp puts them back before each one. The key array needs no reset, because the framework builds
// a new fixture object per test. A byte of 0x80 marks a key as held.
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
        // The count goes down before the keys are read, so a key that acts on pass 1 can act again
        // on pass 8, after seven decrements.
        if (demo::debounce > 0) demo::debounce--;
        demo::INPUT_keys(keys);
    }
};

TEST_F(DemoInput, AHeldOneShotKeyActsEverySeventhPass)
{
    keys[0x14] = 0x80; // T
    int toggles = 0, last = demo::texturing;
    // 22 is 1 + 3 x 7, so the fourth toggle falls on the very last pass; 21 passes would give
    // three.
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
    // The camera starts at height 100, hence 105 after room 0's lift. Room 3 adds 5 / 8 = 0.625,
    // and Z, pressed in the same room, takes that 0.625 off again.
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
    // A turn has 4096 units, so 5 taken from 0 wraps to 4091 instead of going negative.
    EXPECT_EQ(demo::camera.angles[2], 4091);
    EXPECT_EQ(demo::camera.angles[1], 4091);
    std::memset(keys, 0, sizeof keys);
    keys[0xC8] = 0x80; // Up
    pass();
    EXPECT_FLOAT_EQ(demo::pendingthrust, 5.0f);
}

TEST_F(DemoInput, TheMouseTurnsTheFreeCameraAndTheLeftButtonThrustsByRoom)
{
    // Both axes turn by 5 a count: 10 across takes 50 off the yaw (4096 - 50 = 4046), and -4 adds
    // 20 to the pitch.
    demo::INPUT_freecamera(10, -4, true, false);
    EXPECT_EQ(demo::camera.angles[2], 4046);
    EXPECT_EQ(demo::camera.angles[1], 20);
    EXPECT_FLOAT_EQ(demo::pendingthrust, 5.0f);
    currentroom = 2;
    demo::invertpitch = 1;
    // With the pitch inverted the same -4 takes those 20 off again. Room 2's thrust of 5 / 3
    // replaces the earlier 5 and is not added to it.
    demo::INPUT_freecamera(0, -4, true, false);
    EXPECT_EQ(demo::camera.angles[1], 0);
    EXPECT_FLOAT_EQ(demo::pendingthrust, 1.6666666f);
    // SetUp does not touch this switch, so it must be put back here or later tests would turn the
    // wrong way.
    demo::invertpitch = 0;
}

class DemoLostMouse : public DeviceWindow
{
  protected:
    void SetUp() override
    {
        DeviceWindow::SetUp();
        ASSERT_EQ(INPUT_createdevices(), 1);
        demo::CAMERA_init(&demo::camera);
        demo::controlled = 0;
        demo::worldobjects = 0;
        currentroom = 0;
    }
};

TEST_F(DemoLostMouse, ALostMouseIsTakenBackAtMostThreeTimesAPass)
{
    struct Case
    {
        int losses;
        bool turns;
    } cases[] = {{0, true}, {1, true}, {3, true}, {4, false}, {1000, false}};
    for (const Case& c : cases)
    {
        // Clearing drops losses left over from the case before, and the angle returns to 0 so that
        // a nonzero one proves this case's movement arrived.
        PIN_clearstate();
        demo::camera.angles[2] = 0;
        PIN_loseinput(PIN_MOUSE, c.losses);
        script("0 mouse 10 0");
        EXPECT_EQ(demo::INPUT_processinput(), 0);
        EXPECT_EQ(demo::camera.angles[2] != 0, c.turns) << c.losses << " losses";
    }
}

// The gestures model 1 is given in one pass, in order.
std::vector<std::string> given;
void record(const char* name, int, int)
{
    given.push_back(name);
}

class DemoGestures : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        demo::INPUT_gesturehook = record;
        demo::rbuttonhold = 0;
        given.clear();
    }
    // The hook is global; left in place, it would keep later tests from reaching CREATURE_gesture.
    void TearDown() override { demo::INPUT_gesturehook = demo::CREATURE_gesture; }
    std::vector<std::string> pass(int mx, int my, bool left, bool right)
    {
        given.clear();
        demo::INPUT_gestures(mx, my, left, right, 1);
        return given;
    }
};

TEST_F(DemoGestures, NamesByMovementAndButtonsInTheirOrder)
{
    using V = std::vector<std::string>;
    // A movement counts as small above 1, as plain above 50 and as quick above 60, the last only
    // with no button down. Positive x is right and positive y is down.
    struct Case
    {
        const char* what;
        int mx, my;
        bool left, right;
        V names;
    } cases[] = {
        {"50 is no mouseright", 50, 0, false, false, {"mouseright_small"}},
        {"51 is", 51, 0, false, false, {"mouseright", "mouseright_small"}},
        {"61 with no button is quick too",
         61,
         0,
         false,
         false,
         {"mouseright_quick", "mouseright", "mouseright_small"}},
        {"51 with the left button",
         51,
         0,
         true,
         false,
         {"mouseright_lbutton", "mouseright", "lbutton", "mouseright_small"}},
        {"61 with the right button is not quick",
         -61,
         0,
         false,
         true,
         {"mouseleft_rbutton", "mouseleft", "rbutton", "mouseleft_small"}},
        {"up and down", 0, -51, true, false, {"mouseup_lbutton", "mouseup", "lbutton", "mouseup_small"}},
        {"a small movement", 0, 2, false, false, {"mousedown_small"}},
        {"1 is no movement", 1, -1, false, false, {}},
    };
    for (const Case& k : cases)
    {
        // The right-button case leaves a hold of one pass, which would add an "rbutton1" release
        // to the next case's names.
        demo::rbuttonhold = 0;
        EXPECT_EQ(pass(k.mx, k.my, k.left, k.right), k.names) << k.what;
    }
}

TEST_F(DemoGestures, ARightButtonHoldEndsInOneOfThreeReleases)
{
    // Holds of up to 8 passes end in rbutton1, 9 to 16 in rbutton2 and longer ones in rbutton3, so
    // the cases sit on both sides of each border.
    struct Case
    {
        int passes;
        const char* release;
    } cases[] = {{8, "rbutton1"}, {9, "rbutton2"}, {16, "rbutton2"}, {17, "rbutton3"}, {40, "rbutton3"}};
    for (const Case& k : cases)
    {
        for (int i = 0; i < k.passes; i++)
            EXPECT_EQ(pass(0, 0, false, true), std::vector<std::string>{"rbutton"});
        EXPECT_EQ(pass(0, 0, false, false), std::vector<std::string>{k.release}) << k.passes;
        EXPECT_EQ(demo::rbuttonhold, 0);
        EXPECT_TRUE(pass(0, 0, false, false).empty());
    }
}
} // namespace
