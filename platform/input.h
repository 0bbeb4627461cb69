// input.h: the keyboard and mouse devices. The keyboard state is 256 bytes indexed by the
// game's scan codes (0x80 while a key is held), kept from key events. The mouse gives relative
// counts since the last reading, the wheel and four buttons. A device reads only while it is
// acquired, and it can be acquired only while the game window has the focus.
#pragma once
#include <cstdint>

// Device kinds.
enum
{
    PIN_MOUSE = 1,
    PIN_KEYBOARD = 2,
};

// Results of the device calls.
enum
{
    PIN_OK = 0,
    PIN_FAILED = -1,
    PIN_INPUTLOST = -2,   // the device lost its acquisition since the last call
    PIN_NOTACQUIRED = -3, // the device is not acquired
};

// The creation steps, in order; each can be made to fail for tests.
enum
{
    PIN_STEP_CREATE = 1,
    PIN_STEP_CREATEMOUSE,
    PIN_STEP_CREATEKEYBOARD,
    PIN_STEP_MOUSEFORMAT,
    PIN_STEP_KEYBOARDFORMAT,
    PIN_STEP_MOUSECOOPERATIVE,
    PIN_STEP_KEYBOARDCOOPERATIVE,
    PIN_STEPCOUNT = PIN_STEP_KEYBOARDCOOPERATIVE
};

// One mouse reading: relative counts (x right, y down), wheel, buttons 0 left, 1 right, 2, 3.
struct PinMouseState
{
    int32_t x;
    int32_t y;
    int32_t z;
    uint8_t buttons[4];
};

// Opaque device handle; null is no device.
struct PinDevice;

// Opens the input system; false on failure. Called once by the input set-up.
bool PIN_create();
// Creates the mouse or keyboard device; null on failure.
PinDevice* PIN_createdevice(int kind);
// Sets the device's data format (the mouse or keyboard reading); false on failure.
bool PIN_setdataformat(PinDevice* device, int kind);
// Ties the device to the window with non-exclusive foreground access; false on failure.
bool PIN_setcooperativelevel(PinDevice* device, int window);
// Acquires the device; PIN_FAILED while the window has no focus.
int PIN_acquire(PinDevice* device);
// Gives up the device's acquisition.
void PIN_unacquire(PinDevice* device);
// Reads the device state: a PinMouseState for the mouse, 256 bytes for the keyboard.
// PIN_INPUTLOST when acquisition was lost since it was acquired (the device is then unacquired).
int PIN_getstate(PinDevice* device, void* out, int size);
// Releases a device.
void PIN_releasedevice(PinDevice* device);
// Closes the input system.
void PIN_release();

// Makes creation step `step` (PIN_STEP_) fail, 0 for none; called by tests.
void PIN_failstep(int step);
// Makes the next `count` reads of a device kind answer PIN_INPUTLOST; called by tests.
void PIN_loseinput(int kind, int count);
// Number of devices and systems alive; called by tests.
int PIN_livecount();

// Feeds the state from the window's events; called by the window layer.
void PIN_keyevent(int scancode, bool down);
void PIN_mousemove(int dx, int dy);
void PIN_mousewheel(int dz);
void PIN_mousebutton(int button, bool down);
// Clears held keys and buttons and pending counts; called when the focus is lost and by tests.
void PIN_clearstate();
// Called when the window loses focus: every acquired device loses its input.
void PIN_focuslost();
// Re-centres the pointer after the game read its movement; a zero movement makes no call.
void PIN_recentre(int dx, int dy);

// The game scan code of an SDL scancode (0 when it has none); and the scan code of a key
// name of the configuration files or of the script names "capslock", "grave", "ralt" (-1 unknown).
int PIN_scancodefromsdl(int sdlscancode);
int PIN_scancodefromname(const char* name);
