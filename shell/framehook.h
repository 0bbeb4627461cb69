// framehook.h: one frame of the program as the message loop runs it. Checks the display, clears
// to the sky colour (or the lightning colour during a flash), switches the front-end screen when
// asked, runs the game frame, keeps the frame statistics, shows the frame and sets `apptime`.
#pragma once

struct Device3D;
struct Viewport3D;

extern int viewportwidth; // size of the framework's render rectangle, set every frame
extern int viewportheight;
extern int appshowstats; // statistics switch, 1 at start
extern float appfps;     // frames per second, updated once a second

// One frame; 0, or a negative error when the frame failed.
int APP_renderenvironment();
// Clears, switches the screen and runs the game frame for a render rectangle (left, top,
// right, bottom in pixels).
int APP_render(Device3D* device, Viewport3D* viewport, const int rect[4]);
// Frame statistics and, in editor mode, the text overlay.
void APP_showstats();
// One line of text at (x, y) pixels on the device's render target.
void APP_drawtext(Device3D* device, int x, int y, const char* text);
// The lightning decision of one frame; returns 1 for a flash. Uses rand().
int APP_lightningframe();
