// environment.h: the 3D environment. The one `framework` object holds the display, the 3D
// interface, the front and back buffers, the render target, the z-buffer, the 3D device and its
// viewport; it is built in a fixed order for the selected driver, device and mode, shows the
// finished frames, and is torn down and built again when the window is resized, full screen is
// toggled or another device is chosen.
#pragma once
#include <cstdint>
#include "platform/video.h"

struct Device3D;
struct Viewport3D;

// Build flags of D3DENUM_initialize.
enum : unsigned
{
    ENV_BUILD_FULLSCREEN = 1, // exclusive full screen in the chosen mode, else a window
    ENV_BUILD_BACKBUFFER = 2, // draw into a back buffer and show it, else into the front buffer
    ENV_BUILD_ZBUFFER = 4,    // a z-buffer for the render target
    ENV_BUILD_STENCIL = 8,    // a z-buffer format with stencil bits
    ENV_BUILD_KEEPFPU = 16,   // the display must leave the floating-point unit's set-up alone
};

// Error codes of the shell (the texts are the error box's).
enum : int32_t
{
    DEVENUM_ERR_NOLIBRARY = (int32_t)0x81000004,    // the display library is not loaded
    DEVENUM_ERR_NONEFOUND = (int32_t)0x81000001,    // no device at all, or none selected
    DEVENUM_ERR_TRYREFERENCE = (int32_t)0x81000002, // none fits; the reference device might
    DEVENUM_ERR_NONEFITS = (int32_t)0x81000003,     // none fits, the reference device included
    DEVENUM_ERR_NOMATCH = (int32_t)0x81000005,      // no device of the kinds the flags ask for
    ENV_ERR_BUILDFAILED = (int32_t)0x82000000,      // a build step failed without a code of its own
    ENV_ERR_NODISPLAY = (int32_t)0x82000001,
    ENV_ERR_COOPERATION = (int32_t)0x82000002,
    ENV_ERR_NO3D = (int32_t)0x82000003,
    ENV_ERR_NODEVICE = (int32_t)0x82000004,
    ENV_ERR_NOZBUFFER = (int32_t)0x82000005,
    ENV_ERR_NOVIEWPORT = (int32_t)0x82000006,
    ENV_ERR_NOFRONTBUFFER = (int32_t)0x82000007,
    ENV_ERR_NOCLIPPER = (int32_t)0x82000008,
    ENV_ERR_DISPLAYMODE = (int32_t)0x82000009,
    ENV_ERR_NOBACKBUFFER = (int32_t)0x8200000A,
    ENV_ERR_STILLREFERENCED = (int32_t)0x8200000B, // the device or display outlived the release
    ENV_ERR_NORENDERTARGET = (int32_t)0x8200000C,
    ENV_ERR_FEWCOLOURS = (int32_t)0x8200000D, // a mode of 8 bits or fewer a pixel
    ENV_ERR_NOTBUILT = (int32_t)0x8200000E,   // no framework object yet
};

// The framework object: every display and 3D object of the game. All fields are zero after
// construction.
struct Framework
{
    int window;      // the main window
    int fullscreen;  // 1 when built for full screen
    int renderwidth; // size of the render surface in pixels
    int renderheight;
    int screenrect[4];   // where the frame goes on the screen (left, top, right, bottom)
    int viewportrect[4]; // the render rectangle
    PVID_Surface* frontbuffer;
    PVID_Surface* backbuffer;   // flip-chain back buffer or off-screen 3D surface; may be null
    PVID_Surface* rendertarget; // the back buffer, or the front buffer without one (own reference)
    PVID_Surface* zbuffer;      // null when the device needs none
    Device3D* device;
    Viewport3D* viewport;
    PVID_Display* directdraw;
    PVID_3D* direct3d;
    PVID_DeviceDesc devicedesc; // the hardware or software description of the chosen device
    uint32_t surfacememory;     // PVID_SURF_VIDEOMEMORY or PVID_SURF_SYSTEMMEMORY
    PVID_PixelFormat zformat;   // the chosen depth format
    unsigned buildflags;        // the flags of the last build
};

extern Framework* framework; // null until APP_init, and after APP_cleanup

// Creates the framework object and builds the environment; 0 or an error code.
int32_t APP_init(int window);
// Builds the environment and the device objects for the selected device; falls back to the
// software device once when a hardware device fails.
int32_t APP_initenvironment(int window);
// Rebuilds after a resize, a full-screen toggle or a device change; 0 or an error code.
int32_t APP_changeenvironment(int window);
// The build flags the shell passes: full screen = not windowed, back buffer and z-buffer on.
unsigned APP_buildflags();

// Clears every field of the framework object.
void D3DENUM_frameworkconstruct(Framework* fw);
// Builds the environment for a driver, device and mode; 0 or an error code (nothing left on failure).
int32_t D3DENUM_initialize(int window, const PVID_Guid* driver, const PVID_Guid* device,
                           const PVID_ModeDesc* mode, unsigned flags);
int32_t D3DENUM_createenvironment(const PVID_Guid* driver, const PVID_Guid* device, const PVID_ModeDesc* mode,
                                  unsigned flags);
// The build steps, in their order; each returns 0 or its own code.
int32_t D3DENUM_createdirectdraw(Framework* fw, const PVID_Guid* driver, unsigned flags);
int32_t D3DENUM_createdirect3d(Framework* fw, const PVID_Guid* device, unsigned flags);
int32_t D3DENUM_createbuffers(Framework* fw, const PVID_ModeDesc* mode, unsigned flags);
int32_t D3DENUM_createzbuffer(Framework* fw);
int32_t D3DENUM_create3ddevice(Framework* fw, const PVID_Guid* device);
int32_t D3DENUM_createviewport(Framework* fw);
// Releases every object; 0, or 0x8200000B when the device or the display still had references.
int32_t D3DENUM_destroyobjects();
// Shows the render target: a flip in full screen, a blit to the client area when windowed.
int32_t D3DENUM_showframe();
// Full screen only: shows the window's menu and dialogs (redraw: the menu bar and frame too).
int32_t D3DENUM_fliptogdi(int redraw);
// Restores the front buffer, back buffer and z-buffer when lost.
int32_t D3DENUM_restoresurfaces();
// Windowed only: moves the screen rectangle to a new client position.
void D3DENUM_movewindowed(int x, int y);
