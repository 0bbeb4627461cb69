// environment.cpp: the 3D environment. Builds the display, the 3D interface, the buffers, the
// z-buffer, the device and its viewport in a fixed order, each failing step with its own code,
// falls back once from a failed hardware device to the software device, shows the frames, and
// tears everything down and builds it again for a resize, a full-screen toggle or a new device.
#include "shell/environment.h"
#include "platform/device3d.h"
#include "platform/window.h"
#include "shell/app.h"
#include "shell/d3denum.h"
#include "shell/deviceobjects.h"

#include <new>

// Every step works on the one framework object. APP_init allocates it, D3DENUM_initialize stores
// the window, the full-screen state and the flags in it, and each build step reads what the
// earlier ones left there, so the steps cannot change places. The driver, device and mode are
// fetched again from the enumeration for each build attempt. Failed builds and rebuilds share
// D3DENUM_destroyobjects, which releases and nulls the objects but keeps the framework itself.
// Negative results mean failure.
Framework* framework = nullptr;

namespace
{
// Passes a video-memory shortage through, else the step's own code.
int32_t stepcode(int32_t hr, int32_t code)
{
    return hr == PVID_ERR_OUTOFVIDEOMEMORY ? hr : code;
}

// Carries the wanted flags into the callback and the chosen format out; found means something only
// when matched is true.
struct ZFormatSearch
{
    uint32_t flags;
    PVID_PixelFormat found;
    bool matched;
};

// Flags must be equal, so a format with stencil bits is passed over when plain depth was asked
// for. Each match overwrites the last one: 32 then 24 bits leaves 24, while 32, 16, 24 stops at
// 16.
bool zformatcallback(const PVID_PixelFormat* format, void* context)
{
    ZFormatSearch* s = (ZFormatSearch*)context;
    if (format->flags != s->flags) return true;
    s->found = *format;
    s->matched = true;
    return format->bits != 16; // stop at the first 16-bit format
}

} // namespace

// On failure a display already made stays in the framework; D3DENUM_initialize cleans it up.
int32_t D3DENUM_createdirectdraw(Framework* fw, const PVID_Guid* driver, unsigned flags)
{
    if (PVID_createdisplay(driver, &fw->directdraw) < 0) return ENV_ERR_NODISPLAY;
    uint32_t coop = fw->fullscreen ? (PVID_COOP_FULLSCREEN | PVID_COOP_EXCLUSIVE | PVID_COOP_ALLOWREBOOT)
                                   : PVID_COOP_NORMAL;
    // The flag works in reverse: the FPU set-up is requested unless the caller asks to keep it.
    // APP_buildflags does not, so the shell's builds request it.
    if (!(flags & ENV_BUILD_KEEPFPU)) coop |= PVID_COOP_FPUSETUP;
    if (PVID_setcooperativelevel(fw->directdraw, fw->window, coop) < 0) return ENV_ERR_COOPERATION;
    return 0;
}

int32_t D3DENUM_createdirect3d(Framework* fw, const PVID_Guid* device, unsigned flags)
{
    if (PVID_create3d(fw->directdraw, &fw->direct3d) < 0) return ENV_ERR_NO3D;
    PVID_DeviceDesc hw{}, sw{};
    if (PVID_finddevice(fw->direct3d, device, &hw, &sw) < 0) return ENV_ERR_NO3D;
    // Non-zero flags mark a real hardware description. The memory kind chosen with it is used
    // later for the windowed back buffer and the z-buffer, so this step must run before both.
    if (hw.flags)
    {
        fw->devicedesc = hw;
        fw->surfacememory = PVID_SURF_VIDEOMEMORY;
    }
    else
    {
        fw->devicedesc = sw;
        fw->surfacememory = PVID_SURF_SYSTEMMEMORY;
    }
    ZFormatSearch s{PVID_PF_ZBUFFER | ((flags & ENV_BUILD_STENCIL) ? PVID_PF_STENCIL : 0u), {}, false};
    PVID_enumeratezformats(fw->direct3d, device, zformatcallback, &s);
    // A format is needed only when a z-buffer will be built: a device that needs none may offer none.
    bool needz = (flags & ENV_BUILD_ZBUFFER) && !(fw->devicedesc.hsrcaps & PVID_HSR_NOZBUFFER);
    if (!s.matched && needz) return ENV_ERR_NOZBUFFER;
    fw->zformat = s.found;
    return 0;
}

// The mode is read only in full screen and may be null for a window; D3DENUM_initialize refuses a
// null mode in full screen.
int32_t D3DENUM_createbuffers(Framework* fw, const PVID_ModeDesc* mode, unsigned flags)
{
    int32_t hr;
    bool back = flags & ENV_BUILD_BACKBUFFER;
    if (fw->fullscreen)
    {
        fw->renderwidth = mode->width;
        fw->renderheight = mode->height;
        int r[4] = {0, 0, mode->width, mode->height};
        for (int i = 0; i < 4; i++) fw->viewportrect[i] = fw->screenrect[i] = r[i];
        if (PVID_setdisplaymode(fw->directdraw, mode->width, mode->height, mode->bpp, mode->refresh) < 0)
            return ENV_ERR_DISPLAYMODE;
        PVID_SurfaceDesc d{};
        d.caps = PVID_SURF_PRIMARY | PVID_SURF_3DDEVICE;
        if (back)
        {
            // The back buffer is made together with the front buffer as one flip chain, so below
            // it is fetched rather than created.
            d.caps |= PVID_SURF_FLIP | PVID_SURF_COMPLEX;
            d.backbuffers = 1;
        }
        if ((hr = PVID_createsurface(fw->directdraw, &d, &fw->frontbuffer)) < 0)
            return stepcode(hr, ENV_ERR_NOFRONTBUFFER);
        if (back &&
            (hr = PVID_getattachedsurface(fw->frontbuffer, PVID_SURF_BACKBUFFER, &fw->backbuffer)) < 0)
            return stepcode(hr, ENV_ERR_NOBACKBUFFER);
    }
    else
    {
        int w = 0, h = 0, x = 0, y = 0;
        PWIN_clientsize(&w, &h);
        PWIN_clientposition(&x, &y);
        // A minimised window can have an empty client area; one pixel keeps the surfaces and the
        // viewport from having no size.
        if (w < 1) w = 1;
        if (h < 1) h = 1;
        fw->renderwidth = w;
        fw->renderheight = h;
        // A 640 x 480 client area at (100, 50) gives the viewport {0, 0, 640, 480} and the screen
        // rectangle {100, 50, 740, 530}. Without a back buffer drawing goes straight to the
        // screen, so the viewport then takes the screen rectangle too.
        int vr[4] = {0, 0, w, h}, sr[4] = {x, y, x + w, y + h};
        for (int i = 0; i < 4; i++)
        {
            fw->viewportrect[i] = vr[i];
            fw->screenrect[i] = sr[i];
        }
        PVID_SurfaceDesc d{};
        d.caps = PVID_SURF_PRIMARY | (back ? 0u : PVID_SURF_3DDEVICE);
        if ((hr = PVID_createsurface(fw->directdraw, &d, &fw->frontbuffer)) < 0)
            return stepcode(hr, ENV_ERR_NOFRONTBUFFER);
        // The primary surface covers the whole desktop; the clipper confines blits to the visible
        // part of this window.
        PVID_Clipper* clipper = nullptr;
        if (PVID_createclipper(fw->directdraw, &clipper) < 0) return ENV_ERR_NOCLIPPER;
        PVID_setclipperwindow(clipper, fw->window);
        // The result is tested only after the release below, so the local reference is given up on
        // failure as well.
        hr = PVID_setclipper(fw->frontbuffer, clipper);
        PVID_releaseclipper(clipper); // the primary keeps it
        if (hr < 0) return ENV_ERR_NOCLIPPER;
        if (back)
        {
            PVID_SurfaceDesc b{};
            b.caps = PVID_SURF_OFFSCREEN | PVID_SURF_3DDEVICE | fw->surfacememory;
            b.width = w;
            b.height = h;
            if ((hr = PVID_createsurface(fw->directdraw, &b, &fw->backbuffer)) < 0)
                return stepcode(hr, ENV_ERR_NOBACKBUFFER);
        }
        else
            for (int i = 0; i < 4; i++) fw->viewportrect[i] = sr[i];
    }
    fw->rendertarget = fw->backbuffer ? fw->backbuffer : fw->frontbuffer;
    // The render target holds its own reference because D3DENUM_destroyobjects releases it
    // separately from the surface it aliases.
    PVID_addrefsurface(fw->rendertarget);
    return 0;
}

// Success does not guarantee a z-buffer: a device that needs none leaves the pointer null.
// Otherwise it has the size of the render target, which D3DENUM_createbuffers must have set.
int32_t D3DENUM_createzbuffer(Framework* fw)
{
    if (fw->devicedesc.hsrcaps & PVID_HSR_NOZBUFFER) return 0;
    PVID_SurfaceDesc d{};
    d.caps = PVID_SURF_ZBUFFER | fw->surfacememory;
    d.width = fw->renderwidth;
    d.height = fw->renderheight;
    d.format = fw->zformat;
    int32_t hr = PVID_createsurface(fw->directdraw, &d, &fw->zbuffer);
    if (hr < 0) return stepcode(hr, ENV_ERR_NOZBUFFER);
    // The device takes its depth buffer from the surface attached to its render target, so
    // attaching must come before D3DENUM_create3ddevice.
    if (PVID_addattachedsurface(fw->rendertarget, fw->zbuffer) < 0) return ENV_ERR_NOZBUFFER;
    return 0;
}

int32_t D3DENUM_create3ddevice(Framework* fw, const PVID_Guid* device)
{
    PVID_ModeDesc mode{};
    PVID_getdisplaymode(fw->directdraw, &mode);
    // The mode is asked of the display itself because a windowed build runs in whatever depth the
    // desktop has.
    if (mode.bpp <= 8) return ENV_ERR_FEWCOLOURS;
    if (PVID_createdevice(fw->direct3d, device, fw->rendertarget, &fw->device) < 0) return ENV_ERR_NODEVICE;
    return 0;
}

int32_t D3DENUM_createviewport(Framework* fw)
{
    if (PDEV_createviewport(fw->device, &fw->viewport) < 0) return ENV_ERR_NOVIEWPORT;
    PDEV_ViewportDesc d = {0, 0, fw->renderwidth, fw->renderheight, 0.0f, 1.0f};
    if (PDEV_setviewportdesc(fw->viewport, &d) < 0) return ENV_ERR_NOVIEWPORT;
    if (PDEV_setcurrentviewport(fw->device, fw->viewport) < 0) return ENV_ERR_NOVIEWPORT;
    return 0;
}

// Overwrites the pointers without releasing them, so it must not be used on a framework that still
// holds objects.
void D3DENUM_frameworkconstruct(Framework* fw)
{
    if (fw) *fw = Framework{};
}

unsigned APP_buildflags()
{
    return (appwindowed ? 0u : ENV_BUILD_FULLSCREEN) | ENV_BUILD_BACKBUFFER | ENV_BUILD_ZBUFFER;
}

// With a null device only the display and its buffers are built. A failure returns at once and
// leaves the finished parts for the caller to release.
int32_t D3DENUM_createenvironment(const PVID_Guid* driver, const PVID_Guid* device, const PVID_ModeDesc* mode,
                                  unsigned flags)
{
    Framework* fw = framework;
    if (!fw) return ENV_ERR_NOTBUILT;
    int32_t hr;
    if ((hr = D3DENUM_createdirectdraw(fw, driver, flags)) < 0) return hr;
    if (device && (hr = D3DENUM_createdirect3d(fw, device, flags)) < 0) return hr;
    if ((hr = D3DENUM_createbuffers(fw, mode, flags)) < 0) return hr;
    if (!device) return 0;
    if ((flags & ENV_BUILD_ZBUFFER) && (hr = D3DENUM_createzbuffer(fw)) < 0) return hr;
    if ((hr = D3DENUM_create3ddevice(fw, device)) < 0) return hr;
    if ((hr = D3DENUM_createviewport(fw)) < 0) return hr;
    return 0;
}

int32_t D3DENUM_initialize(int window, const PVID_Guid* driver, const PVID_Guid* device,
                           const PVID_ModeDesc* mode, unsigned flags)
{
    if (!window || (!mode && (flags & ENV_BUILD_FULLSCREEN))) return PVID_ERR_INVALIDARG;
    if (!framework) return ENV_ERR_NOTBUILT;
    // These fields come first because the first build step already reads the window and the
    // full-screen state.
    framework->window = window;
    framework->fullscreen = (flags & ENV_BUILD_FULLSCREEN) ? 1 : 0;
    framework->buildflags = flags;
    int32_t hr = D3DENUM_createenvironment(driver, device, mode, flags);
    if (hr < 0)
    {
        D3DENUM_destroyobjects();
        if (hr == PVID_ERR_GENERIC) hr = ENV_ERR_BUILDFAILED;
    }
    return hr;
}

// Objects go before the ones they were made from: viewport, device, surfaces, 3D interface,
// display. The pointers are nulled even when references remain, so a second call finds nothing to
// release and returns 0.
int32_t D3DENUM_destroyobjects()
{
    Framework* fw = framework;
    if (!fw) return 0;
    int devicerefs = 0, ddrefs = 0;
    if (fw->viewport) PDEV_releaseviewport(fw->viewport);
    if (fw->device) devicerefs = PDEV_release(fw->device);
    // A windowed back buffer is a separate surface with its own creation reference, besides the
    // render target's. In full screen it belongs to the front buffer's chain.
    if (!fw->fullscreen && fw->backbuffer) PVID_releasesurface(fw->backbuffer);
    if (fw->rendertarget) PVID_releasesurface(fw->rendertarget);
    if (fw->zbuffer) PVID_releasesurface(fw->zbuffer);
    if (fw->frontbuffer) PVID_releasesurface(fw->frontbuffer);
    if (fw->direct3d) PVID_release3d(fw->direct3d);
    if (fw->directdraw)
    {
        // Gives up exclusive mode while the display object still exists.
        PVID_setcooperativelevel(fw->directdraw, fw->window, PVID_COOP_NORMAL);
        ddrefs = PVID_releasedisplay(fw->directdraw);
    }
    fw->viewport = nullptr;
    fw->device = nullptr;
    fw->backbuffer = nullptr;
    fw->rendertarget = nullptr;
    fw->zbuffer = nullptr;
    fw->frontbuffer = nullptr;
    fw->direct3d = nullptr;
    fw->directdraw = nullptr;
    return (devicerefs > 0 || ddrefs > 0) ? ENV_ERR_STILLREFERENCED : 0;
}

int32_t D3DENUM_showframe()
{
    Framework* fw = framework;
    if (!fw || !fw->frontbuffer) return ENV_ERR_NOTBUILT;
    // Without a back buffer the frame is already on the screen, so only a lost surface is left to
    // report.
    if (!fw->backbuffer) return PVID_islost(fw->frontbuffer);
    if (fw->fullscreen) return PVID_flip(fw->frontbuffer);
    return PVID_blt(fw->frontbuffer, fw->screenrect, fw->backbuffer, fw->viewportrect);
}

int32_t D3DENUM_fliptogdi(int redraw)
{
    Framework* fw = framework;
    if (!fw || !fw->fullscreen || !fw->directdraw) return 0;
    (void)redraw; // the menu bar and frame are drawn over the frame the window shows
    return PVID_fliptogdi(fw->directdraw);
}

int32_t D3DENUM_restoresurfaces()
{
    Framework* fw = framework;
    if (!fw) return 0;
    // The front buffer comes first because in full screen the back buffer hangs on its chain.
    // Restoring brings back the memory, not the picture; the next frame has to draw it.
    PVID_Surface* s[3] = {fw->frontbuffer, fw->backbuffer, fw->zbuffer};
    for (PVID_Surface* p : s)
        if (p && PVID_islost(p) < 0) PVID_restore(p);
    return 0;
}

// Only the position changes; the size stays that of the last build, so a resize needs
// APP_changeenvironment.
void D3DENUM_movewindowed(int x, int y)
{
    Framework* fw = framework;
    if (!fw || fw->fullscreen) return;
    int r[4] = {x, y, x + fw->renderwidth, y + fw->renderheight};
    for (int i = 0; i < 4; i++) fw->screenrect[i] = r[i];
    if (!fw->backbuffer)
        for (int i = 0; i < 4; i++) fw->viewportrect[i] = r[i];
}

int32_t APP_initenvironment(int window)
{
    // A hardware device that cannot be built is retried once on the software device.
    for (int attempt = 0;; attempt++)
    {
        DriverRecord* driver = nullptr;
        DeviceRecord* device = nullptr;
        // Read anew on each pass, since the fallback below changes the selection.
        int32_t hr = D3DENUM_getselecteddevice(&driver, &device);
        if (hr < 0) return hr;
        if (!device) return DEVENUM_ERR_NONEFOUND;
        const PVID_ModeDesc* mode = device->currentmode ? &device->currentmode->mode : nullptr;
        hr = D3DENUM_initialize(window, driver->pguid, device->pguid, mode, APP_buildflags());
        if (hr >= 0)
        {
            hr = APP_initdeviceobjects(framework->device, framework->viewport);
            if (hr >= 0) return 0;
            // The textures belong to the device and must go before it does.
            APP_deletedeviceobjects(framework->device, framework->viewport);
            D3DENUM_destroyobjects();
        }
        // A failed hardware device on attempt 0 leads to one more pass with a software device; a
        // failure there, or of a software device at the start, is returned at once.
        if (!device->hardware || attempt > 0) return hr;
        APP_errorbox(hr, 2);
        if (D3DENUM_selectdefaultdevice(DEVENUM_SOFTWARE) < 0) return hr;
    }
}

int32_t APP_init(int window)
{
    framework = new (std::nothrow) Framework;
    if (!framework) return PVID_ERR_OUTOFMEMORY;
    // Plain new leaves the fields undefined, and the build and clean-up test them for null, so
    // they must be cleared first.
    D3DENUM_frameworkconstruct(framework);
    return APP_initenvironment(window);
}

// On either failure below the window is destroyed, so the caller must not go on using it after an
// error.
int32_t APP_changeenvironment(int window)
{
    if (!framework) return ENV_ERR_NOTBUILT;
    APP_deletedeviceobjects(framework->device, framework->viewport);
    int32_t hr = D3DENUM_destroyobjects();
    if (hr < 0)
    {
        APP_errorbox(hr, 1);
        APP_rebuildfailed();
        PWIN_destroywindow(window);
        return hr;
    }
    // The window gets its rectangle before the build because D3DENUM_createbuffers takes the
    // surface size from the client area.
    if (appwindowed) PWIN_setwindowrect(window, appwindowrect);
    hr = APP_initenvironment(window);
    if (hr < 0)
    {
        APP_errorbox(hr, 1);
        APP_rebuildfailed();
        PWIN_destroywindow(window);
        return hr;
    }
    return 0;
}
