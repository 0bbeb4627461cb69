// window.h: the main window service. Creates the one game window, turns its events into the
// messages a window procedure handles, keeps the message queue, the in-window "&File" menu bar,
// the accelerators and the cursor display count, and presents the frames the 3D device renders.
#pragma once
#include <cstdint>

// A window handle: 0 is no window, PWIN_MAINWINDOW the game window, dialogs get their own.
typedef int PwinHandle;
enum
{
    PWIN_MAINWINDOW = 1
};

// Window messages (our own numbering; parameters as noted).
enum : unsigned
{
    PWM_NULL = 0,
    PWM_DESTROY = 0x0002,       // the window is being destroyed
    PWM_MOVE = 0x0003,          // lparam: client x (low 16 bits, signed), y (high 16 bits, signed)
    PWM_SIZE = 0x0005,          // wparam: PSIZE_ kind; lparam: width (low 16), height (high 16)
    PWM_ACTIVATE = 0x0006,      // wparam: 1 focus gained, 0 lost
    PWM_ACTIVATEAPP = 0x001C,   // popup windows: wparam 1 the program became active, 0 inactive
    PWM_PAINT = 0x000F,         // the client area needs painting
    PWM_CLOSE = 0x0010,         // the user or the game asked to close the window
    PWM_QUIT = 0x0012,          // the loop must end; wparam: exit code
    PWM_SETCURSOR = 0x0020,     // the cursor is over the window; TRUE from the procedure hides it
    PWM_GETMINMAXINFO = 0x0024, // lparam: PwinMinMax* to fill
    PWM_KEYDOWN = 0x0100,       // wparam: game scan code; lparam bit 29: Alt held
    PWM_KEYUP = 0x0101,         // wparam: game scan code
    PWM_COMMAND = 0x0111,       // wparam: command or control id (low 16), notification (high 16)
    PWM_INITMENUPOPUP = 0x0117, // a program menu popup opens; wparam: its position, lparam: 0
    PWM_ENTERMENULOOP = 0x0211, // the menu bar opened a menu
    PWM_EXITMENULOOP = 0x0212,  // the menu bar closed
};

// Size kinds carried by PWM_SIZE.
enum
{
    PSIZE_RESTORED = 0,
    PSIZE_MINIMIZED = 1,
    PSIZE_MAXIMIZED = 2,
    PSIZE_MAXSHOW = 3,
    PSIZE_MAXHIDE = 4,
};

// Menu and accelerator command ids of the game window.
enum
{
    PCMD_EXIT = 40001,             // "E&xit\tESC"
    PCMD_CHANGEDEVICE = 40010,     // "&Change device...\tF2"
    PCMD_TOGGLEFULLSCREEN = 40011, // Alt+Enter
    PCMD_ABOUT = 40012,            // "&About...\tF1"
};

// Packs two signed 16-bit values into an lparam, and unpacks them.
inline intptr_t PWIN_makelparam(int lo, int hi)
{
    return (intptr_t)(uint32_t)((lo & 0xFFFF) | ((hi & 0xFFFF) << 16));
}
inline int PWIN_lo(intptr_t l)
{
    return (int16_t)(l & 0xFFFF);
}
inline int PWIN_hi(intptr_t l)
{
    return (int16_t)((l >> 16) & 0xFFFF);
}

struct PwinMessage
{
    PwinHandle window;
    unsigned message;
    uintptr_t wparam;
    intptr_t lparam;
};

// The limits a window procedure gives on PWM_GETMINMAXINFO.
struct PwinMinMax
{
    int mintrackw;
    int mintrackh;
};

// A window procedure; dispatched every message of its window.
typedef intptr_t (*PwinProc)(PwinHandle window, unsigned message, uintptr_t wparam, intptr_t lparam);

// Starts the platform (video, events); called once before the window is made. False on failure.
bool PWIN_startup();
// Ends the platform; called once after shut-down (and by tests).
void PWIN_shutdown();
// True when there is no real display (SDL's dummy or offscreen driver).
bool PWIN_headless();
// The system's simple beep; called once per creature frame built from text. Silent headless.
void PWIN_beep();

// Registers the window class; called once at start-up before the window is made.
bool PWIN_registerclass(const char* classname, PwinProc proc);
// Creates the main window (hidden) with the "&File" menu bar; 0 on failure.
PwinHandle PWIN_createwindow(const char* classname, const char* title, int outerw, int outerh);
// Creates the main window as a fixed-size popup: no resizing, and the menu bar is the one the
// program builds (platform/menu.h) instead of "&File"; 0 on failure.
PwinHandle PWIN_createpopupwindow(const char* classname, const char* title, int outerw, int outerh);
// Sets the window's title; called while running when the title names a new state.
void PWIN_settitle(PwinHandle window, const char* title);
// Shows the window and sends its restored size (PWM_SIZE); called once after creation. A popup
// window is also sent PWM_ACTIVATEAPP (headless windows are active at once).
void PWIN_showwindow(PwinHandle window);
// Destroys the window: sends PWM_DESTROY to its procedure, then the window is gone.
void PWIN_destroywindow(PwinHandle window);
// True while the window exists.
bool PWIN_iswindow(PwinHandle window);
// Screen rectangle of the window (left, top, right, bottom); called to save its place.
void PWIN_getwindowrect(PwinHandle window, int rect[4]);
// Moves and sizes the window to a saved screen rectangle; called by the environment rebuild.
void PWIN_setwindowrect(PwinHandle window, const int rect[4]);

// Takes the next message; with remove false it stays in the queue. False when none is waiting.
// Pumps the platform events and the headless script first.
bool PWIN_peekmessage(PwinMessage* msg, bool remove);
// Waits until a message is waiting, leaving it in the queue; each empty pass counts one step.
// Called by loops that have nothing to do until the next message.
void PWIN_waitmessage();
// Waits for the next message and removes it; false when it is PWM_QUIT.
bool PWIN_getmessage(PwinMessage* msg);
// One accelerator of a program's own table: a key (game scan code) and the command it sends.
struct PwinAccel
{
    int scancode;
    int command;
};
// Replaces the built-in accelerators (F1, F2, Alt+Enter) with a program's table (copied, at most
// 16 entries); a null table restores the built-in ones. Called once after the window is made.
void PWIN_setaccelerators(const PwinAccel* table, int count);
// The command PLATFORM_FRAMES issues to end a run (PCMD_EXIT unless a program sets its own).
void PWIN_setexitcommand(int command);
// Offers a message to the accelerators (F1, F2, Alt+Enter, or the program's table); true when it
// became a command.
bool PWIN_translateaccelerator(PwinHandle window, const PwinMessage* msg);
// Hands a message to its window's procedure; returns the procedure's result.
intptr_t PWIN_dispatchmessage(const PwinMessage* msg);
// Calls the window procedure at once and returns its result (as sending a message).
intptr_t PWIN_sendmessage(PwinHandle window, unsigned message, uintptr_t wparam, intptr_t lparam);
// Appends a message to the queue.
void PWIN_postmessage(PwinHandle window, unsigned message, uintptr_t wparam, intptr_t lparam);
// Posts PWM_QUIT with an exit code; called when the window procedure handles PWM_DESTROY.
void PWIN_postquitmessage(int code);
// The default handling of a message the procedure does not answer (PWM_CLOSE destroys).
intptr_t PWIN_defaultproc(PwinHandle window, unsigned message, uintptr_t wparam, intptr_t lparam);
// Empties the message queue; called by tests between runs.
void PWIN_clearmessages();

// Raises (true) or lowers (false) the cursor display count; the cursor shows while it is >= 0.
// Returns the new count.
int PWIN_showcursor(bool show);
// The cursor display count.
int PWIN_cursorcount();
// Removes the cursor image until the next PWM_SETCURSOR default handling.
void PWIN_setnocursor();

// Presents one frame of 32-bit ARGB pixels (pitch in pixels), scaled into the client area, with
// the menu bar and any open dialog on top; writes the requested shots. Called by the 3D device
// once per rendered frame; counts one run step.
void PWIN_presentframe(const uint32_t* argb, int w, int h, int pitchpixels);
// Presents the menu bar and dialogs over the last frame again; called while paused or painting.
void PWIN_representframe();
// Draws the window's menu bar again (over the last frame); called after a program has flipped to
// the desktop surface for a menu or dialog, so the bar is not left under an old frame.
void PWIN_drawmenubar();
// Redraws the window's frame (its border and caption) over the last frame; called with the above.
void PWIN_redrawframe();
// Bits per pixel of the desktop (a 24-bit RGB desktop counts as 32).
int PWIN_desktopbpp();
// Size of the desktop in pixels.
void PWIN_desktopsize(int* w, int* h);
// Size of the window's client area (below the menu bar) in pixels.
void PWIN_clientsize(int* w, int* h);
// Screen position of the client area's top-left corner.
void PWIN_clientposition(int* x, int* y);
// Switches the window to full screen (scaled to the desktop, no mode switch) or back.
void PWIN_setfullscreen(bool on);
// True while the window is full screen.
bool PWIN_isfullscreen();
// True while the window is minimised.
bool PWIN_isminimised();
// True while the window has the input focus (a headless window counts as focused).
bool PWIN_hasfocus();

// Test hooks.
// Makes the desktop report bpp and size (0 bpp: the real desktop again); called by tests.
void PWIN_overridedesktop(int bpp, int w, int h);
// Number of frames presented since start-up.
int PWIN_framesshown();
// How often PWIN_drawmenubar and PWIN_redrawframe have run since start-up; called by tests.
int PWIN_menubardraws();
int PWIN_framedraws();
// Forgets the frame count and the posted run end; called by tests between runs.
void PWIN_resetfortests();
// Sleeps a little in a window session; called by loop passes that have nothing to do.
void PWIN_idle();
