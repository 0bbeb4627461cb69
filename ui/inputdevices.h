// inputdevices.h: the game's two input devices, the system mouse and the system keyboard. They
// are made once at start-up and released at shut-down; the per-frame input handler acquires and
// reads them (a failed mouse acquire ends the frame's input, a lost mouse is acquired again
// within the frame, a lost keyboard costs that frame's keys and flushes the trace log).
#pragma once
#include <cstdint>

#include "platform/input.h"

extern int directinput;           // 1 once the input system is open, else 0
extern PinDevice* mousedevice;    // the system mouse; null when absent
extern PinDevice* keyboarddevice; // the system keyboard; null when absent
extern uint8_t keystate[256];     // this frame's keys by scan code; non-zero while held (0x80)

// Creates the input system, the mouse and the keyboard with their data formats and foreground
// access to `appwindow`. The first failing step shows its name and leaves the rest undone.
// Returns 1 when every step succeeded, else 0.
int INPUT_createdevices();
// The same for a program's own window, its boxes captioned `caption` (null: the game's boxes).
int INPUT_createdevices(int window, const char* caption);
// Releases what INPUT_createdevices made and sets every handle back to null.
void INPUT_releasedevices();
// 1 when any of the 256 bytes of a keyboard state is non-zero, else 0.
int INPUT_anykeydown(const uint8_t* state);
// Shows a message box owned by `window` whose text is the failing step's name; the code is not
// shown. Returns the box's result.
int INPUT_reporterror(int window, int code, const char* step);
