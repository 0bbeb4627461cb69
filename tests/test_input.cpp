// Tests of the input handler's mouse rules and the key actions.
#include "core/maths.h"
#include "core/timer.h"
#include "game/camera.h"
#include "core/creatures.h"
#include "core/cursors.h"
#include "core/globals.h"
#include "platform/input.h"
#include "platform/system.h"
#include "platform/window.h"
#include "shell/app.h"
#include "ui/config.h"
#include "ui/inputdevices.h"
#include "ui/inputhandler.h"
#include "ui/keyactions.h"
#include "ui/menu.h"
#include "world/rooms.h"
#include "render/pipeline.h"
#include "tests/testutil.h"
#include "world/sky.h"
#include "tests/soundfixture.h"
#include "tests/inputwindow.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// One gesture as the input code reported it through INPUT_gesturehook. The hook's third argument
// is not kept, so no test here can check it.
struct Sent
{
    std::string name;
    int value;
};
// Log shared by the gesture tests, in the order the gestures were reported. SetUp empties it, and
// a test with several cases must clear it again before the calls it judges.
std::vector<Sent> sent;
void record(const char* name, int value, int)
{
    sent.push_back({name, value});
}

// Base fixture: puts the input globals into a known state with creature 1 in slot 1 and the
// gesture log hooked up. Tests then drive INPUT_handlemouse or KEY_processkeys directly, without a
// window or a device.
class InputTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        MATHS_buildsintable();
        sent.clear();
        INPUT_gesturehook = record;
        // The mouse state carries button history from call to call, such as hold lengths and the
        // gap since the last press, so the cases below clear it again between runs.
        inputmouse = {};
        // Round thresholds for the three gesture strengths. A movement must exceed them: 60 gives
        // just the small gesture, 61 the plain one too, and 121 can add the quick one.
        inputT1 = 1;
        inputT60 = 60;
        inputT120 = 120;
        playerno = 1;
        viewer[1] = {};
        keydelay = 0;
        invertmouse = 1;
        watchmode = 0;
        waypointmode = 0;
        editormode = 0;
        placetype = 0;
        objectselect = 0;
        currentroom = 0;
        std::memset(keystate, 0, sizeof keystate);
        std::memset(ActionKeys, 0, sizeof ActionKeys);
        opteditor = 1;
        CONFIG_setdefaults();
        // Set again so that the tests run with it at 1 whatever CONFIG_setdefaults leaves in it.
        opteditor = 1;
        // These bindings must agree with the key names the tests pass to press(). Keys that are
        // not bound here, such as "a", "space" or "lctrl", rely on the defaults loaded above.
        CONFIG_setkey("EditMode", "e");
        CONFIG_setkey("InsertMode", "tab");
        CONFIG_setkey("InsertTypeBack", "pagedown");
        CONFIG_setkey("DimLight", "[");
        CONFIG_setkey("BrightenLight", "]");
        CONFIG_setkey("FreeCam", "f");
        cc[1] = {};
        cc[1].type = 1;
        // A factor of 1 leaves mouse movement unscaled, so the values in the gesture log equal the
        // dx and dy passed in.
        creaturestatics[1].mousefactor = 1;
        creaturestatics[1].flyer = 0;
        creaturestatics[1].maxspeed = 5.0f;
    }
    // The globals outlive the fixture, so the hook, the keys and the creature are put back for
    // whichever test runs next in the same process.
    void TearDown() override
    {
        INPUT_gesturehook = nullptr;
        cc[1] = {};
        creaturestatics[1].mousefactor = 0;
        std::memset(keystate, 0, sizeof keystate);
        keydelay = 0;
        opteditor = 0;
    }
    // 0 selects the free camera; any other value is the creature slot that the mouse steers.
    void follow(int c) { viewer[1].follow = c; }
    // Marks the key as down until the test zeroes its keystate entry, so every KEY_processkeys
    // call in between sees it held.
    void press(const char* key) { keystate[CONFIG_keycode(key)] = 0x80; }
    // Joins the log into one string so that a single comparison checks names, values, order and
    // the absence of extra gestures. Each entry ends in a space, hence the trailing space in the
    // expected strings.
    std::string names()
    {
        std::string s;
        for (auto& g : sent) s += g.name + "(" + std::to_string(g.value) + ") ";
        return s;
    }
};
} // namespace

// Each row is one frame from a fresh mouse state. Positive dx is right and positive dy is down.
// Rows with both axes show how they interact: 70, 121 expects mousedown without its quick form,
// and 70, -70 expects no plain mouseup although the small one still comes.
TEST_F(InputTest, CreatureGestureTable)
{
    follow(1);
    struct Case
    {
        int dx, dy, left, right, factor;
        const char* expect;
    } cases[] = {
        {61, 0, 1, 0, 1, "mouseright_lbutton(61) mouseright(61) lbutton(0) mouseright_small(61) "},
        {60, 0, 0, 0, 1, "mouseright_small(60) "}, // strict comparisons at T60
        {1, 0, 0, 0, 1, ""},                       // and at T1
        {-121, 0, 0, 0, 1, "mouseleft_quick(-121) mouseleft(-121) mouseleft_small(-121) "},
        {0, -121, 0, 0, 1, "mouseup_quick(-121) mouseup(-121) mouseup_small(-121) "},
        {0, 121, 0, 1, 1, "mousedown_rbutton(121) mousedown(121) rbutton(0) mousedown_small(121) "},
        {70, 121, 0, 0, 1, "mouseright(70) mousedown(121) mouseright_small(70) mousedown_small(121) "},
        {70, -70, 0, 0, 1, "mouseright(70) mouseright_small(70) mouseup_small(-70) "},
        {31, 0, 0, 0, 2, "mouseright(62) mouseright_small(62) "}, // the mouse factor scales first
    };
    for (const Case& c : cases)
    {
        sent.clear();
        inputmouse = {};
        creaturestatics[1].mousefactor = c.factor;
        INPUT_handlemouse(c.dx, c.dy, c.left, c.right);
        EXPECT_EQ(names(), c.expect) << c.dx << "," << c.dy;
    }
}

// The release name tells how long the right button was held: 1 to 8 frames give rbutton1, 9 to 16
// rbutton2, and 17 or more rbutton3. The frame counts sit on both sides of each boundary.
TEST_F(InputTest, RightHoldReleaseNames)
{
    follow(1);
    struct Case
    {
        int frames;
        const char* release;
    } cases[] = {{1, "rbutton1"},  {8, "rbutton1"},  {9, "rbutton2"},
                 {16, "rbutton2"}, {17, "rbutton3"}, {40, "rbutton3"}};
    for (const Case& c : cases)
    {
        sent.clear();
        inputmouse = {};
        for (int i = 0; i < c.frames; i++) INPUT_handlemouse(0, 0, 0, 1);
        INPUT_handlemouse(0, 0, 0, 0);
        // A second idle frame must add nothing. The log then holds one rbutton per held frame and
        // a single release, which is the frames + 1 checked below.
        INPUT_handlemouse(0, 0, 0, 0);
        ASSERT_EQ((int)sent.size(), c.frames + 1) << c.frames;
        EXPECT_EQ(sent.back().name, c.release) << c.frames;
        for (int i = 0; i < c.frames; i++) EXPECT_EQ(sent[(size_t)i].name, "rbutton");
    }
}

TEST_F(InputTest, DoublePressWithin18Frames)
{
    follow(1);
    // The gap is the number of idle frames between the two presses: 18 still makes a double press,
    // 19 does not.
    for (int gap : {1, 18, 19})
    {
        sent.clear();
        inputmouse = {};
        INPUT_handlemouse(0, 0, 1, 0);
        for (int i = 0; i < gap; i++) INPUT_handlemouse(0, 0, 0, 0);
        // Drops what the first press and its release reported, so that the count covers the second
        // press alone.
        sent.clear();
        INPUT_handlemouse(0, 0, 1, 0);
        INPUT_handlemouse(0, 0, 1, 0);
        int twice = 0;
        for (auto& g : sent) twice += g.name == "lbuttontwice";
        EXPECT_EQ(twice, gap <= 18 ? 2 : 0) << "gap " << gap; // every frame of the second press
    }
}

// One mouse count turns the view by 4 units out of 4096. Moving right lowers the yaw, so 100 - 4 *
// 10 = 60, and 0 - 4 wraps to 4092. The invert flag picks the sign of the pitch step: with 0, 10 -
// 4 * 5 = -10 becomes 4086.
TEST_F(InputTest, FreeCameraLookWrapsAndRecentresOnlyOnMovement)
{
    follow(0);
    struct Case
    {
        int yaw, pitch, dx, dy, invert, yaw2, pitch2;
    } cases[] = {
        {100, 0, 10, 0, 1, 60, 0},
        {0, 0, 1, 0, 1, 4092, 0},
        {100, 0, -10, 0, 1, 140, 0},
        {100, 0, 5000, 0, 1, (100 - 20000) & 4095, 0}, // a huge move still lands in 0..4095
        {0, 4000, 0, 50, 1, 0, (4000 + 200) & 4095},
        {0, 10, 0, 5, 0, 0, 4086},
        {0, 10, 0, -3000, 1, 0, (10 - 12000) & 4095},
    };
    for (const Case& c : cases)
    {
        viewer[1].angles[2] = c.yaw;
        viewer[1].angles[1] = c.pitch;
        invertmouse = c.invert;
        INPUT_handlemouse(c.dx, c.dy, 0, 0);
        EXPECT_EQ(viewer[1].angles[2], c.yaw2);
        EXPECT_EQ(viewer[1].angles[1], c.pitch2);
        EXPECT_GE(viewer[1].angles[2], 0);
        EXPECT_LE(viewer[1].angles[2], 4095);
    }
    // A frame with a button but no movement must leave this at 0; in the free camera the left
    // button sets the thrust instead.
    inputmouse.recentred = 0;
    thrust = 0;
    INPUT_handlemouse(0, 0, 1, 0);
    EXPECT_EQ(inputmouse.recentred, 0);
    EXPECT_EQ(thrust, 1.0f);
    // The right button fires from the free camera once per key delay.
    INPUT_handlemouse(0, 0, 0, 1);
    EXPECT_EQ(keydelay, 7);
}

TEST_F(InputTest, FlyerClimbAndWatchSpeed)
{
    follow(1);
    creaturestatics[1].flyer = 1;
    cc[1].climb = 0;
    invertmouse = 1;
    INPUT_handlemouse(0, -10, 0, 0);
    EXPECT_EQ(cc[1].climb, 10);
    // Starts from the climb of 10 left by the call above: 10 - 3 * 10 = -20.
    INPUT_handlemouse(0, 10, 0, 0);
    EXPECT_EQ(cc[1].climb, -20); // three times as fast downwards
    invertmouse = 0;
    cc[1].climb = 0;
    // With inversion off, downward movement raises the climb but keeps its factor of three: 3 *
    // 2000 = 6000, reduced to 1904.
    INPUT_handlemouse(0, 2000, 0, 0);
    EXPECT_EQ(cc[1].climb, 6000 % 4096); // reduced keeping the sign
    cc[1].climb = 0;
    // Upward movement is not tripled. The remainder keeps its sign, giving -904, where masking
    // with 4095 would give 3192.
    INPUT_handlemouse(0, -5000, 0, 0);
    EXPECT_EQ(cc[1].climb, -5000 % 4096);

    watchmode = 1;
    cc[1].facespeed = 4.0f;
    INPUT_handlemouse(0, 0, 1, 0);
    EXPECT_FLOAT_EQ(cc[1].facespeed, 5.0f); // limited to the type's maximum

    // No creature in the slot: the type tables are not read, nothing moves.
    cc[1].type = 0;
    // A factor large enough to show: if type 1's entry were still used, the gesture value would be
    // 61000 instead of 61.
    creaturestatics[1].mousefactor = 1000;
    watchmode = 0;
    sent.clear();
    INPUT_handlemouse(61, 0, 0, 0);
    EXPECT_EQ(names(), "mouseright(61) mouseright_small(61) ");
}

TEST_F(InputTest, WaypointDiagonalBlendsSpeeds)
{
    waypointmode = 1;
    waypoint = {};
    waypoint.cursor = 1;
    cursors[1] = {};
    viewer[1].angles[2] = 0;
    INPUT_handlemouse(10, -20, 0, 0);
    // The movements on both axes add up, 10 + 20 = 30, and each count is worth 3 units of speed,
    // giving 90.
    EXPECT_FLOAT_EQ(cursors[1].speed, 3.0f * 30);
    float len = std::sqrt(cursors[1].direction[0] * cursors[1].direction[0] +
                          cursors[1].direction[2] * cursors[1].direction[2]);
    EXPECT_NEAR(len, 1.0f, 1e-4);
    // Right of yaw 0 is heading 3072, forward is heading 0: the blend lies between them.
    EXPECT_GT(std::fabs(cursors[1].direction[0]), 0.1f);
    EXPECT_GT(std::fabs(cursors[1].direction[2]), 0.1f);

    // The right button leaves waypoint mode and clears the selection.
    cc[1].selected = 1;
    // With a count of 2, slot 1 lies below the count and so within reach of a sweep over the
    // creatures.
    noofcreatures = 2;
    waypoint.selectedcount = 3;
    INPUT_handlemouse(0, 0, 0, 1);
    EXPECT_EQ(waypointmode, 0);
    EXPECT_EQ(cc[1].selected, 0);
    EXPECT_EQ(waypoint.selectedcount, 0);
    noofcreatures = 1;
}

// Both keys are down in the same frame. EditMode acts first and sets the key delay, which blocks
// CreatureCam in that call and a second EditMode toggle in the next.
TEST_F(InputTest, OneShotKeysBlockEachOther)
{
    press("e"); // EditMode
    press("c"); // CreatureCam
    KEY_processkeys();
    EXPECT_EQ(editormode, 1);
    EXPECT_EQ(viewer[1].follow, 0); // the second one-shot of the frame is blocked
    EXPECT_EQ(keydelay, 7);
    KEY_processkeys(); // still delayed: nothing toggles back
    EXPECT_EQ(editormode, 1);
    editormode = 0;
}

TEST_F(InputTest, LeftCtrlCallsTheAlliesAndSendsThemBackWithItsSound)
{
    LoopbackSounds sounds;
    ASSERT_TRUE(sounds.open);
    ASSERT_TRUE(sounds.add("data\\sounds\\tovstk8.pcm"));
    ASSERT_TRUE(sounds.add("data\\sounds\\here.pcm"));
    alliesattack = 0;
    struct Step
    {
        int attack;
        const char* sound;
    } steps[] = {
        {1, "data\\sounds\\tovstk8.pcm"}, {0, "data\\sounds\\here.pcm"}, {1, "data\\sounds\\tovstk8.pcm"}};
    for (const Step& s : steps)
    {
        // Each call sets the delay to 10, which would block the following step.
        keydelay = 0;
        press("lctrl");
        KEY_processkeys();
        EXPECT_EQ(keydelay, 10);
        EXPECT_EQ(alliesattack, s.attack);
        EXPECT_EQ(LoopbackSounds::playing(), std::vector<std::string>{s.sound});
        // Ends the sound so that the next step's list of playing sounds holds nothing but its own.
        LoopbackSounds::finish();
    }
    alliesattack = 0;
}

TEST_F(InputTest, HeightKeysAndHeldFov)
{
    press("a");
    KEY_processkeys();
    EXPECT_FLOAT_EQ(viewer[1].position[1], 1.0f);
    // The height step depends on the room: 1 unit in room 0, 0.125 in room 1. Hence 1.0 rises to
    // 1.125 here, and "z" brings it back to 1.0.
    currentroom = 1;
    KEY_processkeys();
    EXPECT_FLOAT_EQ(viewer[1].position[1], 1.125f);
    keystate[CONFIG_keycode("a")] = 0;
    press("z");
    KEY_processkeys();
    EXPECT_FLOAT_EQ(viewer[1].position[1], 1.0f);
    keystate[CONFIG_keycode("z")] = 0;
    fov = 384.0f;
    press("=");
    KEY_processkeys();
    KEY_processkeys();
    // The held key acts on both calls, 10 units each: 384 + 2 * 10 = 404.
    EXPECT_FLOAT_EQ(fov, 404.0f);
}

// A ring of `count` entries with its selection and wobble step.
CastRing ring(int selected, int count, int turn)
{
    CastRing r{};
    r.selected = selected;
    r.count = count;
    r.ringturn = turn;
    return r;
}

TEST_F(InputTest, RingsAndChangeWeapon)
{
    follow(1);
    ringmode = 1;
    spellring = ring(0, 0, 0);
    press("1"); // NextSpell on an empty ring
    KEY_processkeys();
    // An empty ring must keep selection 0 rather than step to an index that does not exist.
    EXPECT_EQ(spellring.selected, 0);
    keystate[CONFIG_keycode("1")] = 0;

    spellring = ring(0, 3, 0);
    press("1");
    KEY_processkeys();
    // NextSpell steps downwards, so from entry 0 of 3 it wraps to the last one, 2.
    EXPECT_EQ(spellring.selected, 2);
    EXPECT_EQ(spellring.ringturn, -10);
    keystate[CONFIG_keycode("1")] = 0;

    ringmode = 0;
    spellring = ring(0, 0, 0);
    creaturering = ring(0, 2, 0);
    keydelay = 0;
    press("space");
    KEY_processkeys();
    // The spell ring is empty, so the change passes over mode 1 and lands on the creature ring's
    // mode 2.
    EXPECT_EQ(ringmode, 2);
    ringmode = 0;
    creaturering = {};
}

// The editor's sky, fog, lightning and water keys in a world folder of their own: every change
// reaches the room's sky.txt, and the room's changes the current globals.
TEST_F(InputTest, EditorSkyKeysReachTheFileAndTheGlobals)
{
    namespace fs = std::filesystem;
    const fs::path olddir = fs::current_path();
    // The process id keeps test processes running at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("gw_input_sky_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "data/World/TESTW/Rooms/room0");
    // The world files are reached by paths relative to the current directory, so moving here keeps
    // the key actions away from the real data.
    fs::current_path(dir);
    char oldworld[64];
    // Copies all 64 bytes both ways, so worldname must never become shorter than this buffer.
    std::memcpy(oldworld, worldname, sizeof oldworld);
    std::strcpy(worldname, "TESTW");
    const int oldmeshes = noofroommeshes;
    noofroommeshes = 1;
    const RoomRecord oldroom = Room[0];
    CONFIG_setkey("RedUp", "r");
    auto file = [&] { return testutil::readfile(dir / "data/World/TESTW/Rooms/room0/sky.txt"); };
    // One complete key stroke: clears the delay, handles a single frame and releases the key, so
    // each call changes its value by exactly one step, such as 0.5 to 0.53 for the fog.
    auto hold = [&](const char* key)
    {
        keydelay = 0;
        press(key);
        KEY_processkeys();
        keystate[CONFIG_keycode(key)] = 0;
    };
    editormode = 1;

    placetype = 3; // fog: RedUp raises the dark fog's red
    Room[0].Fogdark[0] = 0.5f;
    hold("r");
    EXPECT_FLOAT_EQ(Fogdark[0], 0.53f);
    EXPECT_NE(file().find(" Fogdark\t0.530000 "), std::string::npos) << file();

    placetype = 6; // sky colour: DimLight steps the room camera's type
    Room[0].camtype = 1;
    hold("[");
    EXPECT_EQ(roomcamtype, 2);
    EXPECT_NE(file().find("\n camtype 2"), std::string::npos);

    placetype = 7; // lightning: BrightenLight raises the frequency
    Room[0].LightningFreq = 41;
    hold("]");
    EXPECT_EQ(lightninginterval, 42);
    EXPECT_NE(file().find("\nLightningFreq. 42"), std::string::npos);

    placetype = 5; // water: "." raises the wave strength, written at once
    wavenormalstrength = 1.0f;
    hold(".");
    EXPECT_NE(file().find("\n wavenormalstrength\t3.000000"), std::string::npos);

    // ResetDemo reads the file back and applies it: the values changed since come back.
    Room[0].LightningFreq = lightninginterval = 7;
    wavenormalstrength = 0;
    editormode = 0;
    hold("0");
    EXPECT_EQ(Room[0].LightningFreq, 42);
    EXPECT_EQ(lightninginterval, 42);
    EXPECT_FLOAT_EQ(wavenormalstrength, 3.0f);

    // The checks above are EXPECTs, so a failed one still gets here and the room, the world name
    // and the directory are restored.
    Room[0] = oldroom;
    noofroommeshes = oldmeshes;
    std::memcpy(worldname, oldworld, sizeof oldworld);
    Fogdark[0] = 0;
    roomcamtype = 0;
    lightninginterval = 0;
    wavenormalstrength = 0;
    // Leave the temporary folder before deleting it, or the process would be left in a directory
    // that no longer exists.
    fs::current_path(olddir);
    fs::remove_all(dir);
}

TEST_F(InputTest, EditorPlaceTypes)
{
    editormode = 1;
    // With no placeable object types, InsertMode from 1 returns to lights.
    placetype = 1;
    press("tab");
    KEY_processkeys();
    EXPECT_EQ(placetype, 0);
    keystate[CONFIG_keycode("tab")] = 0;

    // InsertTypeBack from 0 on the creature place type gives the last creature type.
    int oldtypes = noofcreaturestatics;
    // Four types make index 3 the last one, which stepping back from 0 must wrap to.
    noofcreaturestatics = 4;
    placetype = 1;
    objectselect = 0;
    keydelay = 0;
    press("pagedown");
    KEY_processkeys();
    EXPECT_EQ(objectselect, 3);
    EXPECT_NE(std::string(INPUT_placetypetext).find("Place Type = CREATURES\rCurrent creature = 3"),
              std::string::npos);
    keystate[CONFIG_keycode("pagedown")] = 0;
    noofcreaturestatics = oldtypes;

    // Water: DimLight lowers xwave to 0.01 and no further.
    placetype = 5;
    xwavenormal = 0.035f;
    press("[");
    // The key is held for more calls than the floor needs, so the later ones show that the value
    // stays at 0.01.
    for (int i = 0; i < 5; i++) KEY_processkeys();
    EXPECT_FLOAT_EQ(xwavenormal, 0.01f);
    EXPECT_EQ(std::string(INPUT_placetypetext).rfind("Place Type = Water", 0), 0u);
    keystate[CONFIG_keycode("[")] = 0;

    // FreeCam is held: following stops.
    placetype = 0;
    viewer[1].follow = 3;
    viewer[1].lastfollow = 2;
    press("f");
    KEY_processkeys();
    EXPECT_EQ(viewer[1].follow, 0);
    EXPECT_EQ(viewer[1].lastfollow, 0);
    editormode = 0;
}

namespace
{
// The whole handler frame read from the (headless) devices.
class InputFrame : public InputTest
{
  protected:
    void SetUp() override
    {
        InputTest::SetUp();
        // A fatal failure inside the helper returns from the helper alone; this wrapper makes
        // SetUp stop as well.
        ASSERT_NO_FATAL_FAILURE(INPUTWINDOW_open());
        TIMER_reset();
    }
    void TearDown() override
    {
        INPUTWINDOW_close();
        // The base fixture does not reset the screen, so a menu screen left set here would reach
        // later tests.
        currentscreen = 0;
        InputTest::TearDown();
    }
};
} // namespace

// The mouse part runs before the menu controller takes the keyboard: a menu screen stops the
// key steps but not mouse look.
TEST_F(InputFrame, MouseActsInMenusAndKeysOnlyInPlay)
{
    follow(0);
    viewer[1].angles[2] = 0;
    keydelay = 3;
    // Sent as a platform event rather than written to keystate, so the frame has to read the key
    // from the device itself.
    PIN_keyevent(CONFIG_keycode("a"), true); // Up
    PIN_mousemove(10, 0);
    EXPECT_EQ(INPUT_processinput(), 0);
    EXPECT_EQ(viewer[1].angles[2], 4096 - 40);
    EXPECT_FLOAT_EQ(viewer[1].position[1], 1.0f);
    EXPECT_EQ(keydelay, 2);

    currentscreen = SCREEN_WORLDINFO;
    PIN_mousemove(-5, 0);
    INPUT_processinput();
    // Mouse look still works on the menu screen: -5 counts turn the yaw by +20, from 4056 to 4076,
    // while the key held down no longer moves the viewer.
    EXPECT_EQ(viewer[1].angles[2], 4096 - 20);
    EXPECT_FLOAT_EQ(viewer[1].position[1], 1.0f); // Up is not a menu key
    // The delay falls by one per frame in menus as well as in play: 3, 2, 1.
    EXPECT_EQ(keydelay, 1);
    PIN_keyevent(CONFIG_keycode("a"), false);
}
