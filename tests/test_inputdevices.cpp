// test_inputdevices.cpp: creation and release of the mouse and keyboard, the message naming a
// failed step, the any-key test, and reading the devices through acquire, focus and lost input.
#include "tests/devicefixture.h"
#include "core/globals.h"

#include <cstring>
#include <string>

using Devices = DeviceWindow;

// PIN_failstep makes one chosen step fail, and INPUT_createdevices must then return 0 and show one
// message box holding that step's name. The rows follow the order of creation. The three flags say
// which handles exist by then: a failed CreateKeyboard leaves the system and the mouse standing,
// and from SetMouseDataFormat on all three are there. What was made stays until
// INPUT_releasedevices.
TEST_F(Devices, CreationFailureNamesTheStepAndKeepsWhatWasMade)
{
    struct Case
    {
        int step;
        const char* text;
        bool system, mouse, keyboard;
    } cases[] = {
        {PIN_STEP_CREATE, "DirectInputCreate", false, false, false},
        {PIN_STEP_CREATEMOUSE, "CreateMouse", true, false, false},
        {PIN_STEP_CREATEKEYBOARD, "CreateKeyboard", true, true, false},
        {PIN_STEP_MOUSEFORMAT, "SetMouseDataFormat", true, true, true},
        {PIN_STEP_KEYBOARDFORMAT, "SetKeyboardDataFormat", true, true, true},
        {PIN_STEP_MOUSECOOPERATIVE, "SetMouseCooperativeLevel", true, true, true},
        {PIN_STEP_KEYBOARDCOOPERATIVE, "SetKeyboardCooperativeLevel", true, true, true},
    };
    for (const Case& c : cases)
    {
        // Cleared for each row, so that the count of 1 below belongs to this failure alone.
        PDLG_resetmessageboxes();
        PIN_failstep(c.step);
        EXPECT_EQ(INPUT_createdevices(), 0) << c.text;
        EXPECT_EQ(PDLG_messageboxcount(), 1) << c.text;
        EXPECT_STREQ(PDLG_lastmessagetext(), c.text);
        EXPECT_EQ(directinput != 0, c.system) << c.text;
        EXPECT_EQ(mousedevice != nullptr, c.mouse) << c.text;
        EXPECT_EQ(keyboarddevice != nullptr, c.keyboard) << c.text;
        // Release after a part-way creation frees only what exists and clears every handle.
        INPUT_releasedevices();
        EXPECT_EQ(directinput, 0);
        EXPECT_EQ(mousedevice, nullptr);
        EXPECT_EQ(keyboarddevice, nullptr);
        EXPECT_EQ(PIN_livecount(), 0) << c.text;
    }
    // Step 0 turns the forced failure off again; without it the last row's failure would carry
    // over into the good creation below.
    PIN_failstep(0);
    PDLG_resetmessageboxes();
    EXPECT_EQ(INPUT_createdevices(), 1);
    EXPECT_EQ(PDLG_messageboxcount(), 0);
    // One live object each for the system, the mouse and the keyboard.
    EXPECT_EQ(PIN_livecount(), 3);
    INPUT_releasedevices();
    INPUT_releasedevices(); // a second release is harmless
    EXPECT_EQ(PIN_livecount(), 0);
}

TEST(AnyKey, AnyNonZeroByteCounts)
{
    uint8_t state[256];
    std::memset(state, 0, sizeof state);
    EXPECT_EQ(INPUT_anykeydown(state), 0);
    for (int i : {0, 1, 128, 255})
    {
        // Wiped again for each index, so that a single byte is set and bytes 0 and 255 prove that
        // both ends of the table are looked at.
        std::memset(state, 0, sizeof state);
        state[i] = 0x80;
        EXPECT_EQ(INPUT_anykeydown(state), 1) << i;
        // A byte of 1 lacks the high bit 0x80 but still counts as down, so a test of the high bit
        // alone would fail here.
        state[i] = 1;
        EXPECT_EQ(INPUT_anykeydown(state), 1) << i;
    }
    EXPECT_EQ(INPUT_anykeydown(nullptr), 0);
}

TEST_F(Devices, DevicesReadOnlyWhileAcquiredAndAcquireNeedsFocus)
{
    ASSERT_EQ(INPUT_createdevices(), 1);
    uint8_t keys[256];
    PinMouseState m;
    // Creating a device does not acquire it, so a read before the first acquire is refused.
    EXPECT_EQ(PIN_getstate(keyboarddevice, keys, 256), PIN_NOTACQUIRED);

    script("0 window blur");
    EXPECT_EQ(PIN_acquire(mousedevice), PIN_FAILED);
    EXPECT_EQ(PIN_acquire(keyboarddevice), PIN_FAILED);
    script("0 window focus");
    ASSERT_EQ(PIN_acquire(mousedevice), PIN_OK);
    ASSERT_EQ(PIN_acquire(keyboarddevice), PIN_OK);

    script("0 key cursorup down");
    script("0 key a down");
    script("0 key a up");
    script("0 mouse 5 -3");
    script("0 mouse 2 1");
    script("0 button 1 down");
    ASSERT_EQ(PIN_getstate(keyboarddevice, keys, 256), PIN_OK);
    EXPECT_EQ(keys[200], 0x80);
    // Key a went down and up between two readings and leaves no trace: a reading gives the present
    // state, not the presses since the last one.
    EXPECT_EQ(keys[30], 0);
    EXPECT_EQ(INPUT_anykeydown(keys), 1);
    ASSERT_EQ(PIN_getstate(mousedevice, &m, sizeof m), PIN_OK);
    // Movement adds up between readings: 5 + 2 = 7 across and -3 + 1 = -2 down.
    EXPECT_EQ(m.x, 7);
    EXPECT_EQ(m.y, -2);
    EXPECT_EQ(m.buttons[0], 0);
    EXPECT_NE(m.buttons[1], 0);
    // Counts are since the last reading; held keys and buttons stay held.
    ASSERT_EQ(PIN_getstate(mousedevice, &m, sizeof m), PIN_OK);
    EXPECT_EQ(m.x, 0);
    EXPECT_EQ(m.y, 0);
    EXPECT_NE(m.buttons[1], 0);
    ASSERT_EQ(PIN_getstate(keyboarddevice, keys, 256), PIN_OK);
    EXPECT_EQ(keys[200], 0x80);

    // Losing the focus loses the input: the next read says so, held keys are let go, and the
    // devices cannot be acquired until the focus returns.
    script("0 window blur");
    EXPECT_EQ(PIN_getstate(keyboarddevice, keys, 256), PIN_INPUTLOST);
    EXPECT_EQ(PIN_getstate(mousedevice, &m, sizeof m), PIN_INPUTLOST);
    EXPECT_EQ(PIN_acquire(keyboarddevice), PIN_FAILED);
    script("0 window focus");
    // The focus coming back does not acquire the device by itself; the caller has to do it.
    ASSERT_EQ(PIN_acquire(keyboarddevice), PIN_OK);
    ASSERT_EQ(PIN_getstate(keyboarddevice, keys, 256), PIN_OK);
    // The script never let cursorup go, so the empty table shows that the lost focus released it.
    EXPECT_EQ(INPUT_anykeydown(keys), 0);
}

TEST_F(Devices, LostInputIsRegainedByAcquiringAgain)
{
    ASSERT_EQ(INPUT_createdevices(), 1);
    PinMouseState m;
    ASSERT_EQ(PIN_acquire(mousedevice), PIN_OK);
    script("0 mouse 4 4");
    // The 2 is the number of losses to deliver. Each is used up by a read of an acquired device:
    // the first read reports it and drops the acquisition, so the second read answers
    // PIN_NOTACQUIRED without using the other loss, which comes after the next acquire.
    PIN_loseinput(PIN_MOUSE, 2);
    EXPECT_EQ(PIN_getstate(mousedevice, &m, sizeof m), PIN_INPUTLOST);
    EXPECT_EQ(PIN_getstate(mousedevice, &m, sizeof m), PIN_NOTACQUIRED);
    ASSERT_EQ(PIN_acquire(mousedevice), PIN_OK);
    EXPECT_EQ(PIN_getstate(mousedevice, &m, sizeof m), PIN_INPUTLOST);
    ASSERT_EQ(PIN_acquire(mousedevice), PIN_OK);
    ASSERT_EQ(PIN_getstate(mousedevice, &m, sizeof m), PIN_OK);
    // The movement made before the losses is still waiting, as the failed reads did not use it up.
    EXPECT_EQ(m.x, 4);
    // A buffer too small for the reading is refused.
    uint8_t small[4];
    EXPECT_EQ(PIN_getstate(mousedevice, small, sizeof small), PIN_FAILED);
    ASSERT_EQ(PIN_acquire(keyboarddevice), PIN_OK);
    EXPECT_EQ(PIN_getstate(keyboarddevice, small, sizeof small), PIN_FAILED);
}

TEST_F(Devices, HeadlessWindowCountsAsFocusedAndMinimisedDoesNot)
{
    ASSERT_EQ(INPUT_createdevices(), 1);
    EXPECT_TRUE(PWIN_hasfocus());
    EXPECT_EQ(PIN_acquire(keyboarddevice), PIN_OK);
    script("0 window minimise");
    // Given up first, so that the acquire below starts from a device that is not held and has to
    // meet the minimised window.
    PIN_unacquire(keyboarddevice);
    EXPECT_EQ(PIN_acquire(keyboarddevice), PIN_FAILED);
    script("0 window restore");
    EXPECT_EQ(PIN_acquire(keyboarddevice), PIN_OK);
}
