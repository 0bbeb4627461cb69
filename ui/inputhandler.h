// inputhandler.h: the game's per-frame input handler. Once a frame it reads the mouse and the
// keyboard, turns mouse movement into mouse look for the free camera or into gesture names for a
// followed creature, steers the waypoint cursor, and hands the keyboard to the menu controller
// or to the key actions.
#pragma once

// Mouse counts from the platform are multiplied by this before the handler sees them, so the
// movement thresholds keep their meaning (1, 60 and 120 counts per 1/30 second) at any window
// size: one count is about one pixel of relative motion on a 640 x 480 view.
constexpr float INPUT_MOUSESCALE = 1.0f;

// The handler's frame: thresholds, key delay, mouse, keyboard, then the menu controller or the
// key actions. Called once a frame by the game frame right after the clock step; returns 0.
int INPUT_processinput();

// The handler's state kept between frames, exposed for tests.
struct InputMouseState
{
    int lcountdown;  // set to 20 while the left button is down, counts down after a release
    int larmed;      // 1 while the countdown runs after a release
    int ltwice;      // 1 from a press made while armed until the release
    int rholdcount;  // frames the right button has been held (creature branches)
    int dx, dy;      // this frame's movement (scaled in the creature branch)
    int left, right; // this frame's buttons
    int recentred;   // times the cursor was put back this frame
};
extern InputMouseState inputmouse;

// The three movement thresholds of this frame (whole counts), from the game clock.
extern int inputT1, inputT60, inputT120;

// Handles one mouse reading (counts dx, dy and buttons 0 and 1); step 5 of the frame after a
// successful read. Exposed so tests can drive the gesture rules without a device.
void INPUT_handlemouse(int dx, int dy, int left, int right);

// Sends a gesture (name, value) to the creature in slot `creature`.
void INPUT_sendgesture(const char* name, int value, int creature);
// Sees every gesture the handler sends (name, value, creature slot) before the creature gesture
// dispatcher applies it; none in play, tests set it to record the gestures.
extern void (*INPUT_gesturehook)(const char* name, int value, int creature);
