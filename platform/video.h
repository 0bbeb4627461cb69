// video.h: the display service. Display drivers with their 3D devices, z-buffer formats and
// display modes (the primary display driver with the software RGB device, or a catalogue a test
// installs), display objects with cooperative levels and display modes, surfaces (primary, back
// buffer, off-screen 3D surface, z-buffer) with lost and restore, clippers, flip and blit, and
// reference counts. Presenting goes to the window (platform/window.h). A test hook makes any one
// creation step fail so every error path of the environment build can be reached.
#pragma once
#include <cstdint>

struct Device3D;

// A 16-byte driver or device identifier.
struct PVID_Guid
{
    uint8_t bytes[16];
};
bool PVID_sameguid(const PVID_Guid* a, const PVID_Guid* b);

// Identifiers of the built-in devices.
extern const PVID_Guid PVID_GUID_NULLDEVICE; // enumerated by some drivers, never usable
extern const PVID_Guid PVID_GUID_RGBDEVICE;  // the software RGB rasteriser
extern const PVID_Guid PVID_GUID_REFDEVICE;  // the reference rasteriser (only in test catalogues)
extern const PVID_Guid PVID_GUID_HALDEVICE;  // a hardware device (only in test catalogues)
extern const PVID_Guid PVID_GUID_RAMPDEVICE; // the ramp software device (only in test catalogues)

// Result codes (0 is success). The values are the ones the shell reports.
enum : int32_t
{
    PVID_OK = 0,
    PVID_ERR_GENERIC = (int32_t)0x80004005,     // E_FAIL
    PVID_ERR_INVALIDARG = (int32_t)0x80070057,  // E_INVALIDARG
    PVID_ERR_OUTOFMEMORY = (int32_t)0x8007000E, // E_OUTOFMEMORY
    PVID_ERR_OUTOFVIDEOMEMORY = (int32_t)0x8876017C,
    PVID_ERR_SURFACELOST = (int32_t)0x887601C2,
    PVID_ERR_NOTFOUND = (int32_t)0x887600FF,
    PVID_ERR_WRONGMODE = (int32_t)0x8876024B, // the display cannot be used now
};

// Capabilities of a display driver.
struct PVID_Caps
{
    uint32_t size;        // set by the caller (380)
    uint32_t caps2;       // PVID_CAPS2_ bits
    uint32_t videomemory; // bytes
};
enum : uint32_t
{
    PVID_CAPS2_CANRENDERWINDOWED = 0x00080000,
};

// Colour model and depth bits of a 3D device description.
enum : uint32_t
{
    PVID_COLORMODEL_RGB = 2,
    PVID_DEPTH16 = 0x400,
    PVID_DEPTH24 = 0x200,
    PVID_DEPTH32 = 0x100,
    PVID_HSR_NOZBUFFER = 0x1, // hidden-surface removal without a z-buffer
};
struct PVID_DeviceDesc
{
    uint32_t flags;        // any bit set: this description is valid (a hardware device's hw description)
    uint32_t colormodel;   // PVID_COLORMODEL_RGB
    uint32_t renderdepths; // PVID_DEPTH bits
    uint32_t hsrcaps;      // PVID_HSR_ bits
};

// Pixel format: depth formats carry PVID_PF_ZBUFFER and maybe PVID_PF_STENCIL.
enum : uint32_t
{
    PVID_PF_RGB = 0x40,
    PVID_PF_ZBUFFER = 0x400,
    PVID_PF_STENCIL = 0x4000,
};
struct PVID_PixelFormat
{
    uint32_t flags;
    uint32_t bits; // colour bits per pixel, or z-buffer depth
};

// A display mode (the surface description of a mode).
struct PVID_ModeDesc
{
    int width, height, bpp, refresh;
};

// --- The catalogue of drivers the enumeration sees ---
constexpr int PVID_MAXCATDRIVERS = 4;
constexpr int PVID_MAXCATDEVICES = 6;
constexpr int PVID_MAXCATMODES = 24;
constexpr int PVID_MAXCATZFORMATS = 4;
struct PVID_CatDevice
{
    PVID_Guid guid;
    char name[64];
    char description[64];
    PVID_DeviceDesc hw; // flags 0 for a software device
    PVID_DeviceDesc sw;
    PVID_PixelFormat zformats[PVID_MAXCATZFORMATS];
    int zformatcount;
};
struct PVID_CatDriver
{
    bool hasguid; // false for the primary display driver
    PVID_Guid guid;
    char description[64];
    char name[64];
    PVID_Caps hwcaps;
    bool fails; // creating a display for it fails
    PVID_CatDevice devices[PVID_MAXCATDEVICES];
    int devicecount;
    PVID_ModeDesc modes[PVID_MAXCATMODES];
    int modecount;
    uint32_t modexmask; // bit i: modes[i] is a Mode X mode (test catalogues only)
};
struct PVID_Catalogue
{
    PVID_CatDriver drivers[PVID_MAXCATDRIVERS];
    int drivercount;
    int desktopbpp; // 0: ask the window service
    bool nolibrary; // the display library is missing
};
// Fills the catalogue of this machine: the primary driver with the software RGB device and the
// modes 640x480, 800x600, 1024x768 and the desktop size at 16 and 32 bits per pixel, then the
// same sizes at 8 bits per pixel.
void PVID_defaultcatalogue(PVID_Catalogue* cat);
// Installs a catalogue (copied); null restores the default. Called by tests.
void PVID_setcatalogue(const PVID_Catalogue* cat);
const PVID_Catalogue* PVID_catalogue();
// False when the display library is not present (the catalogue's nolibrary).
bool PVID_libraryloaded();

// --- Failure injection (tests) ---
enum PVID_Step : int
{
    PVID_STEP_NONE = 0,
    PVID_STEP_CREATEDISPLAY,
    PVID_STEP_COOPERATIVELEVEL,
    PVID_STEP_CREATE3D,
    PVID_STEP_FINDDEVICE,
    PVID_STEP_DISPLAYMODE,
    PVID_STEP_PRIMARY,
    PVID_STEP_CLIPPER,
    PVID_STEP_BACKBUFFER,
    PVID_STEP_ZBUFFER,
    PVID_STEP_DEVICE,
    PVID_STEP_VIEWPORT,
    PVID_STEP_COUNT
};
// Makes the next attempt of one step fail with a code (0: the step's generic failure); one shot.
void PVID_failstep(PVID_Step step, int32_t code);
// Called by each creation step: the injected code when that step is armed (and disarms it), else 0.
int32_t PVID_injectedfailure(PVID_Step step);

// --- Enumeration ---
// Calls back once per driver (guid null for the primary driver); stops when the callback
// returns false.
typedef bool (*PVID_DriverCallback)(const PVID_Guid* guid, const char* description, const char* name,
                                    void* context);
void PVID_enumeratedrivers(PVID_DriverCallback callback, void* context);

// --- Display objects ---
struct PVID_Display;
struct PVID_3D;
struct PVID_Clipper;
struct PVID_Palette;
enum : uint32_t
{
    PVID_COOP_FULLSCREEN = 0x01,
    PVID_COOP_ALLOWREBOOT = 0x02,
    PVID_COOP_NORMAL = 0x08,
    PVID_COOP_EXCLUSIVE = 0x10,
    PVID_COOP_FPUSETUP = 0x800,
    PVID_COOP_ALLOWMODEX = 0x40, // Mode X modes may be set
};
// Opens the display of a driver (null guid: the primary display).
int32_t PVID_createdisplay(const PVID_Guid* guid, PVID_Display** out);
int PVID_addrefdisplay(PVID_Display* display);
int PVID_releasedisplay(PVID_Display* display); // remaining count
int32_t PVID_getcaps(PVID_Display* display, PVID_Caps* hw, PVID_Caps* emulation);
typedef bool (*PVID_ModeCallback)(const PVID_ModeDesc* mode, void* context);
int32_t PVID_enumeratemodes(PVID_Display* display, PVID_ModeCallback callback, void* context);
// The display's current mode (the desktop when no mode was set).
int32_t PVID_getdisplaymode(PVID_Display* display, PVID_ModeDesc* mode);
int32_t PVID_setcooperativelevel(PVID_Display* display, int window, uint32_t flags);
// PVID_OK when the display can be used now; PVID_ERR_WRONGMODE when not.
int32_t PVID_testcooperativelevel(PVID_Display* display);
// Full screen: renders at the mode's size, scaled to the desktop. A Mode X mode needs the
// PVID_COOP_ALLOWMODEX level.
int32_t PVID_setdisplaymode(PVID_Display* display, int width, int height, int bpp, int refresh);
// Full screen: shows the window's menu and dialogs over the last frame.
int32_t PVID_fliptogdi(PVID_Display* display);

// The 3D interface of a display, its devices and depth formats.
int32_t PVID_create3d(PVID_Display* display, PVID_3D** out);
int PVID_release3d(PVID_3D* d3d); // remaining count
typedef bool (*PVID_DeviceCallback)(const PVID_Guid* guid, const char* description, const char* name,
                                    const PVID_DeviceDesc* hw, const PVID_DeviceDesc* sw, void* context);
int32_t PVID_enumeratedevices(PVID_3D* d3d, PVID_DeviceCallback callback, void* context);
int32_t PVID_finddevice(PVID_3D* d3d, const PVID_Guid* guid, PVID_DeviceDesc* hw, PVID_DeviceDesc* sw);
typedef bool (*PVID_ZFormatCallback)(const PVID_PixelFormat* format, void* context);
int32_t PVID_enumeratezformats(PVID_3D* d3d, const PVID_Guid* device, PVID_ZFormatCallback callback,
                               void* context);
// Makes the 3D device for a device guid on a render target.
int32_t PVID_createdevice(PVID_3D* d3d, const PVID_Guid* device, struct PVID_Surface* target, Device3D** out);

// --- Surfaces ---
enum : uint32_t
{
    PVID_SURF_PRIMARY = 0x200,
    PVID_SURF_BACKBUFFER = 0x4,
    PVID_SURF_COMPLEX = 0x8,
    PVID_SURF_FLIP = 0x10,
    PVID_SURF_OFFSCREEN = 0x40,
    PVID_SURF_SYSTEMMEMORY = 0x800,
    PVID_SURF_3DDEVICE = 0x2000,
    PVID_SURF_VIDEOMEMORY = 0x4000,
    PVID_SURF_ZBUFFER = 0x20000,
    PVID_SURF_MODEX = 0x200000, // set on a primary made in a Mode X mode
};
struct PVID_SurfaceDesc
{
    uint32_t caps;           // PVID_SURF_ bits
    int width, height;       // ignored for the primary
    int backbuffers;         // with PVID_SURF_FLIP
    PVID_PixelFormat format; // for a z-buffer
};
// A surface; its pixels are 32-bit ARGB whatever the mode's depth (bpp records the mode's).
struct PVID_Surface
{
    int refs;
    uint32_t caps;
    int width, height, bpp;
    uint32_t* pixels; // width x height, pitch = width; null for a windowed primary
    float* depth;     // z-buffer surfaces only
    bool lost;
    PVID_Display* display;
    PVID_Surface* attached; // the back buffer of a flip chain, or the z-buffer of a render target
    PVID_Surface* owner;    // the surface this one is attached to (its chain), or null
    PVID_Clipper* clipper;
    PVID_Palette* palette; // set by PVID_setpalette, null when none
};
int32_t PVID_createsurface(PVID_Display* display, const PVID_SurfaceDesc* desc, PVID_Surface** out);
int PVID_addrefsurface(PVID_Surface* surface);
int PVID_releasesurface(PVID_Surface* surface); // remaining count
// The flip chain's back buffer (one more reference).
int32_t PVID_getattachedsurface(PVID_Surface* surface, uint32_t caps, PVID_Surface** out);
// Attaches a z-buffer to a render target (the target keeps a reference).
int32_t PVID_addattachedsurface(PVID_Surface* target, PVID_Surface* zbuffer);
int32_t PVID_islost(PVID_Surface* surface); // PVID_OK or PVID_ERR_SURFACELOST
int32_t PVID_restore(PVID_Surface* surface);
// Flips a full-screen chain and presents the new front.
int32_t PVID_flip(PVID_Surface* primary);
// Copies src's rectangle to the primary's screen rectangle and presents it (windowed).
int32_t PVID_blt(PVID_Surface* primary, const int* dstrect, PVID_Surface* src, const int* srcrect);
// Fills the whole surface with one 0x00RRGGBB colour (a colour-fill blit); called to clear a
// back buffer before a frame.
int32_t PVID_colorfill(PVID_Surface* surface, uint32_t rgb);

// An 8-bit palette of 256 0x00RRGGBB entries. Pixels stay 32-bit whatever the mode; a surface of
// an 8-bit mode is shown through the palette set on the primary (else on the surface shown), each
// pixel as the palette entry nearest its colour, as an 8-bit screen can show no other colours.
struct PVID_Palette;
int32_t PVID_createpalette(PVID_Display* display, const uint32_t entries[256], PVID_Palette** out);
int PVID_releasepalette(PVID_Palette* palette); // remaining count
// Sets a palette on a surface (the surface keeps a reference; null removes it).
int32_t PVID_setpalette(PVID_Surface* surface, PVID_Palette* palette);
// One entry of a palette (0 outside 0 to 255).
uint32_t PVID_paletteentry(const PVID_Palette* palette, int index);
int PVID_livepalettes();

int32_t PVID_createclipper(PVID_Display* display, PVID_Clipper** out);
int32_t PVID_setclipperwindow(PVID_Clipper* clipper, int window);
int32_t PVID_setclipper(PVID_Surface* surface, PVID_Clipper* clipper);
int PVID_releaseclipper(PVID_Clipper* clipper); // remaining count

// Marks every surface of every display lost (as when another program takes the display); tests.
void PVID_losesurfaces();
// Makes PVID_testcooperativelevel fail (true) or pass; tests.
void PVID_setdisplaybusy(bool busy);
// Frames presented so far; tests.
int PVID_presentcount();

// Objects alive; called by tests and the leak checks.
int PVID_livedisplays();
int PVID_live3d();
int PVID_livesurfaces();
int PVID_liveclippers();
