// app.h: the program entry, the main window and the main loop. Start-up runs every subsystem in
// a fixed order, the loop renders a frame whenever no window message waits, the window procedure
// answers the window's messages and its four commands (About, change device, full screen or
// window, exit), and shut-down runs in a fixed order. APP_errorbox turns the shell's error codes
// into message boxes.
#pragma once
#include <cstdint>

extern int appinstance;      // the program instance, for the input set-up
extern int appwindowrect[4]; // screen rectangle of the main window (left, top, right, bottom)
extern int appactive;        // the window is active (not minimised)
extern int appready;         // the 3D environment can render
extern int appwindowed;      // 1 windowed, 0 full screen; the program starts windowed
extern int apppausecount;    // nesting count of APP_pause
extern int appbroken;        // a rebuild failed: nothing may make the environment ready again

// Fills the tables of the calls that go up the stack (render/renderimports.h,
// world/worldimports.h, game/gameimports.h) with the routines above them. Run first by WinMain;
// tests that drive those paths run it.
void APP_connectlayers();
// The program: start-up, loop, shut-down. The instance is kept for the input set-up; the
// previous instance, the command line and the show command are not used. Returns the exit code:
// the quit message's code after a normal run, 0 after a failed start-up.
int WinMain(int instance, int previnstance, const char* commandline, int showcommand);
// The window procedure of the main window.
intptr_t APP_wndproc(int window, unsigned message, uintptr_t wparam, intptr_t lparam);
// The About box procedure.
intptr_t APP_aboutdlgproc(int dialog, unsigned message, uintptr_t wparam, intptr_t lparam);
// Enters (nonzero) or leaves (0) a pause; appready is 1 exactly when no pause is open.
void APP_pause(int pause);
// Releases the 3D side when it exists; clears appactive and appready.
void APP_cleanup();
// Shows the message box of a shell error code: mode 1 ends the program ("This sample will now
// exit."), mode 2 switches to software, any other mode only warns. Returns the box's result.
int APP_errorbox(int32_t code, int mode);
// The composed text and icon of an error box (the text is built in a 512-byte buffer).
void APP_errorboxtext(int32_t code, int mode, char* out, int outsize, int* icon);
// Last step of the program: the empty hook, then closes debug.log and savestate.txt.
void APP_exitcleanup();
// Marks that a rebuild failed and the window is going away; called by the environment rebuild.
void APP_rebuildfailed();
// Puts every shell global back to its start value; called by tests.
void APP_resetglobals();
