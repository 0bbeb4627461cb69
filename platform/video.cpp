// video.cpp: the display service. The catalogue of drivers, devices and modes (this machine's,
// or one a test installs), display objects, surfaces with their flip chains, attached z-buffers,
// clippers and reference counts, flip and blit through the window's frame presenter, lost
// surfaces, and the one-shot failure injection of the creation steps.
#include "platform/video.h"
#include "platform/device3d.h"
#include "platform/window.h"

#include <algorithm>
#include <cstring>
#include <vector>

// PVID_finddevice and PVID_createdevice refuse this id even when the catalogue lists it;
// enumeration still reports it.
const PVID_Guid PVID_GUID_NULLDEVICE = {
    {0x8A, 0x3B, 0x11, 0x50, 0x6E, 0x2C, 0x4D, 0x01, 0x9A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};
const PVID_Guid PVID_GUID_RGBDEVICE = {
    {0x8A, 0x3B, 0x11, 0x50, 0x6E, 0x2C, 0x4D, 0x01, 0x9A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02}};
const PVID_Guid PVID_GUID_REFDEVICE = {
    {0x8A, 0x3B, 0x11, 0x50, 0x6E, 0x2C, 0x4D, 0x01, 0x9A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03}};

const PVID_Guid PVID_GUID_HALDEVICE = {
    {0x8A, 0x3B, 0x11, 0x50, 0x6E, 0x2C, 0x4D, 0x01, 0x9A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04}};
const PVID_Guid PVID_GUID_RAMPDEVICE = {
    {0x8A, 0x3B, 0x11, 0x50, 0x6E, 0x2C, 0x4D, 0x01, 0x9A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05}};

// Two nulls count as the same id, while a null never equals a real one.
bool PVID_sameguid(const PVID_Guid* a, const PVID_Guid* b)
{
    if (!a || !b) return a == b;
    return memcmp(a->bytes, b->bytes, 16) == 0;
}

// A display lives until its last reference goes. Its creator holds one, and every PVID_3D and
// every surface made from it holds another, so it outlives them whatever the order of release.
struct PVID_Display
{
    int refs;
    // Looked up again at each use, so a display that is alive while a test swaps the catalogue
    // answers from the new entry at the same index.
    int driver; // index in the catalogue
    int window;
    uint32_t cooplevel;
    // While false, mode is not used and the desktop's size and depth stand in for it.
    bool modeset;
    PVID_ModeDesc mode;
};

struct PVID_3D
{
    int refs;
    PVID_Display* display;
};

struct PVID_Clipper
{
    int refs;
    int window;
};

struct PVID_Palette
{
    int refs;
    uint32_t entries[256];
    // Built once from entries and not refreshed, so any code that changes entries after the first
    // 8-bit present must also empty this.
    std::vector<uint8_t> nearest; // 15-bit colour -> nearest entry, made at the first 8-bit present
};

namespace
{
PVID_Catalogue catalogue;
bool catalogueset = false; // a test catalogue is installed
// True while catalogue holds the built-in content; clearing it makes the next PVID_catalogue call
// rebuild that content from the desktop.
bool defaultbuilt = false;
int32_t injected[PVID_STEP_COUNT];
bool armed[PVID_STEP_COUNT];
bool displaybusy = false;
int presents = 0;
int livedisplays = 0, live3d = 0, liveclippers = 0, livepalettes = 0;
std::vector<PVID_Surface*> surfaces; // every live surface

// Skips a mode already listed and drops new ones once the table is full, so a desktop of 1024 by
// 768 adds no second entry beside the fixed size.
void addmode(PVID_CatDriver& d, int w, int h, int bpp)
{
    for (int i = 0; i < d.modecount; i++)
        if (d.modes[i].width == w && d.modes[i].height == h && d.modes[i].bpp == bpp) return;
    if (d.modecount < PVID_MAXCATMODES) d.modes[d.modecount++] = {w, h, bpp, 0};
}

const PVID_CatDriver* driverof(const PVID_Display* d)
{
    return &PVID_catalogue()->drivers[d->driver];
}

const PVID_CatDevice* finddev(const PVID_Display* d, const PVID_Guid* guid)
{
    const PVID_CatDriver* drv = driverof(d);
    for (int i = 0; i < drv->devicecount; i++)
        if (PVID_sameguid(&drv->devices[i].guid, guid)) return &drv->devices[i];
    return nullptr;
}

// The catalogue's depth wins, which lets a test choose it; zero there means the real desktop's
// depth is asked for.
int desktopbpp()
{
    const PVID_Catalogue* c = PVID_catalogue();
    return c->desktopbpp ? c->desktopbpp : PWIN_desktopbpp();
}
} // namespace

// Must not call PVID_catalogue, directly or through desktopbpp: that function calls this one
// before it sets defaultbuilt, so the two would recurse without end.
void PVID_defaultcatalogue(PVID_Catalogue* cat)
{
    *cat = PVID_Catalogue{};
    cat->drivercount = 1;
    PVID_CatDriver& d = cat->drivers[0];
    d.hasguid = false;
    strcpy(d.description, "Primary Display Driver");
    strcpy(d.name, "display");
    d.hwcaps = {380, PVID_CAPS2_CANRENDERWINDOWED, 64u << 20};
    d.devicecount = 1;
    PVID_CatDevice& v = d.devices[0];
    v.guid = PVID_GUID_RGBDEVICE;
    strcpy(v.name, "Software RGB Rasteriser");
    strcpy(v.description, "Software RGB rasteriser");
    v.hw = {};
    v.sw = {1, PVID_COLORMODEL_RGB, PVID_DEPTH16 | PVID_DEPTH24 | PVID_DEPTH32, 0};
    v.zformats[0] = {PVID_PF_ZBUFFER, 16};
    v.zformats[1] = {PVID_PF_ZBUFFER, 32};
    v.zformats[2] = {PVID_PF_ZBUFFER | PVID_PF_STENCIL, 32};
    v.zformatcount = 3;
    int dw = 0, dh = 0;
    PWIN_desktopsize(&dw, &dh);
    const int sizes[4][2] = {{640, 480}, {800, 600}, {1024, 768}, {dw, dh}};
    // The 8-bit modes come last so that the deeper modes keep their places in a mode list.
    for (int bpp : {16, 32, 8})
        for (auto& s : sizes)
            if (s[0] > 0 && s[1] > 0) addmode(d, s[0], s[1], bpp);
}

void PVID_setcatalogue(const PVID_Catalogue* cat)
{
    if (cat)
    {
        catalogue = *cat;
        // The counts bound every later loop over these fixed arrays, so they are clamped once here
        // and the loops need no check of their own.
        catalogue.drivercount = std::clamp(catalogue.drivercount, 0, PVID_MAXCATDRIVERS);
        for (auto& d : catalogue.drivers)
        {
            d.devicecount = std::clamp(d.devicecount, 0, PVID_MAXCATDEVICES);
            d.modecount = std::clamp(d.modecount, 0, PVID_MAXCATMODES);
            for (auto& v : d.devices) v.zformatcount = std::clamp(v.zformatcount, 0, PVID_MAXCATZFORMATS);
        }
        catalogueset = true;
    }
    else
    {
        catalogueset = false;
        // The old test content stays in catalogue until the next PVID_catalogue call overwrites
        // it.
        defaultbuilt = false;
    }
}

// Returns the address of the one static catalogue, so a pointer kept by a caller stays valid but
// shows new content after PVID_setcatalogue.
const PVID_Catalogue* PVID_catalogue()
{
    if (!catalogueset && !defaultbuilt)
    {
        PVID_defaultcatalogue(&catalogue);
        defaultbuilt = true;
    }
    return &catalogue;
}

bool PVID_libraryloaded()
{
    return !PVID_catalogue()->nolibrary;
}

void PVID_failstep(PVID_Step step, int32_t code)
{
    if (step <= PVID_STEP_NONE || step >= PVID_STEP_COUNT) return;
    armed[step] = true;
    // Zero is what PVID_injectedfailure returns for no failure, so a zero code is replaced by the
    // generic error. Arming a step again before it is used keeps only the latest code.
    injected[step] = code ? code : PVID_ERR_GENERIC;
}

// Disarms the step as it reports it, so a caller must ask once and act on the answer; asking twice
// would lose the failure. Callers that check their arguments first leave the step armed when those
// are bad.
int32_t PVID_injectedfailure(PVID_Step step)
{
    if (step <= PVID_STEP_NONE || step >= PVID_STEP_COUNT || !armed[step]) return 0;
    armed[step] = false;
    return injected[step];
}

void PVID_enumeratedrivers(PVID_DriverCallback callback, void* context)
{
    const PVID_Catalogue* c = PVID_catalogue();
    for (int i = 0; i < c->drivercount; i++)
    {
        const PVID_CatDriver& d = c->drivers[i];
        // A driver without an id is passed as null, the same value that makes PVID_createdisplay
        // pick it. A false return from the callback ends the enumeration.
        if (!callback(d.hasguid ? &d.guid : nullptr, d.description, d.name, context)) return;
    }
}

// --- Display ---

int32_t PVID_createdisplay(const PVID_Guid* guid, PVID_Display** out)
{
    if (!out) return PVID_ERR_INVALIDARG;
    *out = nullptr;
    if (int32_t e = PVID_injectedfailure(PVID_STEP_CREATEDISPLAY)) return e;
    const PVID_Catalogue* c = PVID_catalogue();
    if (c->nolibrary) return PVID_ERR_GENERIC;
    int found = -1;
    for (int i = 0; i < c->drivercount && found < 0; i++)
    {
        const PVID_CatDriver& d = c->drivers[i];
        // A null guid matches only a driver without an id, and a given guid only one that has it.
        // The first match wins, even if that driver is then marked as failing.
        if (guid ? (d.hasguid && PVID_sameguid(&d.guid, guid)) : !d.hasguid) found = i;
    }
    if (found < 0) return PVID_ERR_NOTFOUND;
    if (c->drivers[found].fails) return PVID_ERR_GENERIC;
    PVID_Display* d = new PVID_Display{};
    d->refs = 1;
    d->driver = found;
    livedisplays++;
    *out = d;
    return PVID_OK;
}

int PVID_addrefdisplay(PVID_Display* display)
{
    return display ? ++display->refs : 0;
}

int PVID_releasedisplay(PVID_Display* display)
{
    if (!display) return 0;
    if (--display->refs > 0) return display->refs;
    // The window is taken out of full screen only with the last reference, so a surface or 3D
    // interface still alive keeps the full-screen state.
    if (display->cooplevel & PVID_COOP_FULLSCREEN) PWIN_setfullscreen(false);
    delete display;
    livedisplays--;
    return 0;
}

int32_t PVID_getcaps(PVID_Display* display, PVID_Caps* hw, PVID_Caps* emulation)
{
    if (!display) return PVID_ERR_INVALIDARG;
    // The comma keeps both assignments under the one if. The size is written after the copy, so it
    // overrides whatever the catalogue's caps hold there.
    if (hw) *hw = driverof(display)->hwcaps, hw->size = 380;
    if (emulation) *emulation = PVID_Caps{380, 0, 0};
    return PVID_OK;
}

int32_t PVID_enumeratemodes(PVID_Display* display, PVID_ModeCallback callback, void* context)
{
    if (!display || !callback) return PVID_ERR_INVALIDARG;
    const PVID_CatDriver* d = driverof(display);
    for (int i = 0; i < d->modecount; i++)
        if (!callback(&d->modes[i], context)) break;
    return PVID_OK;
}

int32_t PVID_getdisplaymode(PVID_Display* display, PVID_ModeDesc* mode)
{
    if (!display || !mode) return PVID_ERR_INVALIDARG;
    if (display->modeset)
    {
        *mode = display->mode;
        return PVID_OK;
    }
    int w = 0, h = 0;
    PWIN_desktopsize(&w, &h);
    *mode = {w, h, desktopbpp(), 0};
    return PVID_OK;
}

int32_t PVID_setcooperativelevel(PVID_Display* display, int window, uint32_t flags)
{
    if (!display) return PVID_ERR_INVALIDARG;
    if (int32_t e = PVID_injectedfailure(PVID_STEP_COOPERATIVELEVEL)) return e;
    bool wasfull = display->cooplevel & PVID_COOP_FULLSCREEN;
    bool full = flags & PVID_COOP_FULLSCREEN;
    // Checked before anything is stored, so a refused call leaves the old window, level and mode
    // in force.
    if (full && !(flags & PVID_COOP_EXCLUSIVE)) return PVID_ERR_INVALIDARG;
    display->window = window;
    display->cooplevel = flags;
    // The window is told only about a real change; repeating the same level does not switch it
    // again.
    if (full != wasfull) PWIN_setfullscreen(full);
    // Leaving full screen forgets the chosen mode, so PVID_getdisplaymode reports the desktop
    // again. Going from full screen to full screen keeps it.
    if (!full) display->modeset = false;
    return PVID_OK;
}

int32_t PVID_testcooperativelevel(PVID_Display* display)
{
    if (!display) return PVID_ERR_INVALIDARG;
    return displaybusy ? PVID_ERR_WRONGMODE : PVID_OK;
}

int32_t PVID_setdisplaymode(PVID_Display* display, int width, int height, int bpp, int refresh)
{
    if (!display) return PVID_ERR_INVALIDARG;
    if (int32_t e = PVID_injectedfailure(PVID_STEP_DISPLAYMODE)) return e;
    // Needs PVID_setcooperativelevel with full screen first; a windowed display runs in the
    // desktop's mode.
    if (!(display->cooplevel & PVID_COOP_FULLSCREEN)) return PVID_ERR_WRONGMODE;
    bool known = false;
    const PVID_CatDriver* d = driverof(display);
    for (int i = 0; i < d->modecount; i++)
        if (d->modes[i].width == width && d->modes[i].height == height && d->modes[i].bpp == bpp)
        {
            // Bit i of modexmask marks modes[i]: a mask of 4 marks the third mode. Such a mode is
            // refused unless the cooperative level allows it.
            if ((d->modexmask & (1u << i)) && !(display->cooplevel & PVID_COOP_ALLOWMODEX))
                return PVID_ERR_INVALIDARG;
            known = true;
        }
    // This mode is accepted even when the driver does not list it, so it can be set without having
    // been enumerated.
    if (width == 320 && height == 200 && bpp == 8) known = true;
    if (!known) return PVID_ERR_INVALIDARG;
    // Only the record changes here; surfaces made earlier keep their size and depth, and the next
    // primary is created from this mode.
    display->modeset = true;
    display->mode = {width, height, bpp, refresh};
    return PVID_OK;
}

int32_t PVID_fliptogdi(PVID_Display* display)
{
    if (!display) return PVID_ERR_INVALIDARG;
    PWIN_representframe();
    return PVID_OK;
}

// --- 3D interface ---

int32_t PVID_create3d(PVID_Display* display, PVID_3D** out)
{
    if (!out) return PVID_ERR_INVALIDARG;
    *out = nullptr;
    if (!display) return PVID_ERR_INVALIDARG;
    if (int32_t e = PVID_injectedfailure(PVID_STEP_CREATE3D)) return e;
    PVID_3D* d = new PVID_3D{1, display};
    // The interface's own reference, given back by PVID_release3d, lets the caller release its
    // display first.
    PVID_addrefdisplay(display);
    live3d++;
    *out = d;
    return PVID_OK;
}

int PVID_release3d(PVID_3D* d3d)
{
    if (!d3d) return 0;
    if (--d3d->refs > 0) return d3d->refs;
    PVID_releasedisplay(d3d->display);
    delete d3d;
    live3d--;
    return 0;
}

int32_t PVID_enumeratedevices(PVID_3D* d3d, PVID_DeviceCallback callback, void* context)
{
    if (!d3d || !callback) return PVID_ERR_INVALIDARG;
    const PVID_CatDriver* d = driverof(d3d->display);
    for (int i = 0; i < d->devicecount; i++)
    {
        const PVID_CatDevice& v = d->devices[i];
        if (!callback(&v.guid, v.description, v.name, &v.hw, &v.sw, context)) break;
    }
    return PVID_OK;
}

int32_t PVID_finddevice(PVID_3D* d3d, const PVID_Guid* guid, PVID_DeviceDesc* hw, PVID_DeviceDesc* sw)
{
    if (!d3d || !guid) return PVID_ERR_INVALIDARG;
    if (int32_t e = PVID_injectedfailure(PVID_STEP_FINDDEVICE)) return e;
    const PVID_CatDevice* v = finddev(d3d->display, guid);
    if (!v || PVID_sameguid(guid, &PVID_GUID_NULLDEVICE)) return PVID_ERR_NOTFOUND;
    if (hw) *hw = v->hw;
    if (sw) *sw = v->sw;
    return PVID_OK;
}

int32_t PVID_enumeratezformats(PVID_3D* d3d, const PVID_Guid* device, PVID_ZFormatCallback callback,
                               void* context)
{
    if (!d3d || !device || !callback) return PVID_ERR_INVALIDARG;
    const PVID_CatDevice* v = finddev(d3d->display, device);
    if (!v) return PVID_ERR_NOTFOUND;
    for (int i = 0; i < v->zformatcount; i++)
        if (!callback(&v->zformats[i], context)) break;
    return PVID_OK;
}

int32_t PVID_createdevice(PVID_3D* d3d, const PVID_Guid* device, PVID_Surface* target, Device3D** out)
{
    if (!out) return PVID_ERR_INVALIDARG;
    *out = nullptr;
    if (!d3d || !device || !target) return PVID_ERR_INVALIDARG;
    if (int32_t e = PVID_injectedfailure(PVID_STEP_DEVICE)) return e;
    if (!finddev(d3d->display, device) || PVID_sameguid(device, &PVID_GUID_NULLDEVICE))
        return PVID_ERR_NOTFOUND;
    // The back buffer of a flip chain is given this capability at creation; other surfaces need it
    // in their description.
    if (!(target->caps & PVID_SURF_3DDEVICE)) return PVID_ERR_INVALIDARG;
    // Every device error becomes the generic one, so callers cannot tell the causes apart.
    return PDEV_createdevice(target, out) == PDEV_OK ? PVID_OK : PVID_ERR_GENERIC;
}

// --- Surfaces ---

static PVID_Surface* newsurface(PVID_Display* display, uint32_t caps, int w, int h, int bpp)
{
    PVID_Surface* s = new PVID_Surface{};
    s->refs = 1;
    s->caps = caps;
    s->width = w;
    s->height = h;
    s->bpp = bpp;
    s->display = display;
    PVID_addrefdisplay(display);
    if (w > 0 && h > 0)
    {
        if (caps & PVID_SURF_ZBUFFER)
            s->depth = new float[(size_t)w * h];
        else
            s->pixels = new uint32_t[(size_t)w * h];
        // Depth starts at 1.0 and colour at opaque black, so a surface has defined content before
        // its first clear.
        if (s->depth) std::fill(s->depth, s->depth + (size_t)w * h, 1.0f);
        if (s->pixels) std::fill(s->pixels, s->pixels + (size_t)w * h, 0xFF000000u);
    }
    surfaces.push_back(s);
    return s;
}

// True when the display's current mode is a Mode X mode of its driver.
static bool modexmode(PVID_Display* display)
{
    if (!display->modeset) return false;
    const PVID_CatDriver* d = driverof(display);
    for (int i = 0; i < d->modecount; i++)
        if (d->modes[i].width == display->mode.width && d->modes[i].height == display->mode.height &&
            d->modes[i].bpp == display->mode.bpp)
            return (d->modexmask & (1u << i)) != 0;
    return false;
}

// Runs when the count reaches zero, or for a back buffer when its front goes. It undoes newsurface
// and drops the references the surface took on its attachment, clipper and palette.
static void freesurface(PVID_Surface* s)
{
    surfaces.erase(std::remove(surfaces.begin(), surfaces.end(), s), surfaces.end());
    if (s->attached)
    {
        PVID_Surface* a = s->attached;
        // Cleared before the release below, so that this surface no longer points at one that may
        // be deleted.
        s->attached = nullptr;
        if (a->owner == s && (a->caps & PVID_SURF_BACKBUFFER))
        {
            // The flip chain goes with its front: the back buffer is freed whatever its count.
            a->owner = nullptr;
            a->refs = 1;
        }
        // For a z-buffer this drops only the reference taken by PVID_addattachedsurface; it lives
        // on while its creator still holds one.
        PVID_releasesurface(a);
    }
    if (s->clipper) PVID_releaseclipper(s->clipper);
    if (s->palette) PVID_releasepalette(s->palette);
    PVID_releasedisplay(s->display);
    delete[] s->pixels;
    delete[] s->depth;
    delete s;
}

int32_t PVID_createsurface(PVID_Display* display, const PVID_SurfaceDesc* desc, PVID_Surface** out)
{
    if (!out) return PVID_ERR_INVALIDARG;
    *out = nullptr;
    if (!display || !desc) return PVID_ERR_INVALIDARG;
    PVID_ModeDesc mode;
    PVID_getdisplaymode(display, &mode);
    uint32_t caps = desc->caps;
    if (caps & PVID_SURF_PRIMARY)
    {
        if (int32_t e = PVID_injectedfailure(PVID_STEP_PRIMARY)) return e;
        bool full = display->cooplevel & PVID_COOP_FULLSCREEN;
        // A flip chain needs full screen and at least one back buffer. One is made whatever larger
        // number is asked for.
        if ((caps & PVID_SURF_FLIP) && (!full || desc->backbuffers < 1)) return PVID_ERR_INVALIDARG;
        for (PVID_Surface* s : surfaces)
            if (s->display == display && (s->caps & PVID_SURF_PRIMARY)) return PVID_ERR_INVALIDARG;
        // A windowed primary without the 3D capability is the desktop: it has no pixels of its own.
        bool pixels = full || (caps & PVID_SURF_3DDEVICE);
        if (full && modexmode(display)) caps |= PVID_SURF_MODEX;
        PVID_Surface* p =
            newsurface(display, caps, pixels ? mode.width : 0, pixels ? mode.height : 0, mode.bpp);
        // The desktop primary was made with size zero to get no buffer; its real size is filled in
        // afterwards. Code that touches pixels must therefore test the pointer and not the size.
        p->width = mode.width;
        p->height = mode.height;
        if (caps & PVID_SURF_FLIP)
        {
            // The back buffer inherits the front's other capabilities, including the Mode X flag,
            // but not those that mark it as primary or flippable. Its one reference belongs to the
            // chain, and its size must equal the front's because PVID_flip swaps the buffers.
            PVID_Surface* b = newsurface(display,
                                         (caps & ~(PVID_SURF_PRIMARY | PVID_SURF_FLIP | PVID_SURF_COMPLEX)) |
                                             PVID_SURF_BACKBUFFER | PVID_SURF_3DDEVICE,
                                         mode.width, mode.height, mode.bpp);
            b->owner = p;
            p->attached = b;
        }
        *out = p;
        return PVID_OK;
    }
    // The limit keeps the largest buffer at 8192 times 8192, or 67,108,864 elements of four bytes.
    if (desc->width < 1 || desc->height < 1 || desc->width > 8192 || desc->height > 8192)
        return PVID_ERR_INVALIDARG;
    if (caps & PVID_SURF_ZBUFFER)
    {
        if (int32_t e = PVID_injectedfailure(PVID_STEP_ZBUFFER)) return e;
        if (!(desc->format.flags & PVID_PF_ZBUFFER)) return PVID_ERR_INVALIDARG;
        *out = newsurface(display, caps, desc->width, desc->height, (int)desc->format.bits);
        return PVID_OK;
    }
    // PVID_getattachedsurface uses the same step, so an armed failure hits whichever of the two
    // runs first. The back buffer made with a primary does not consult it.
    if (int32_t e = PVID_injectedfailure(PVID_STEP_BACKBUFFER)) return e;
    *out = newsurface(display, caps, desc->width, desc->height, mode.bpp);
    return PVID_OK;
}

int PVID_addrefsurface(PVID_Surface* surface)
{
    return surface ? ++surface->refs : 0;
}

int PVID_releasesurface(PVID_Surface* surface)
{
    if (!surface) return 0;
    if (--surface->refs > 0) return surface->refs;
    freesurface(surface);
    return 0;
}

int32_t PVID_getattachedsurface(PVID_Surface* surface, uint32_t caps, PVID_Surface** out)
{
    if (!out) return PVID_ERR_INVALIDARG;
    *out = nullptr;
    if (!surface) return PVID_ERR_INVALIDARG;
    if (int32_t e = PVID_injectedfailure(PVID_STEP_BACKBUFFER)) return e;
    PVID_Surface* a = surface->attached;
    // All the requested capabilities must be present; zero matches any attachment.
    if (!a || (a->caps & caps) != caps) return PVID_ERR_NOTFOUND;
    // The caller gets its own reference and must release it, though the chain frees a back buffer
    // with its front regardless of that count.
    PVID_addrefsurface(a);
    *out = a;
    return PVID_OK;
}

int32_t PVID_addattachedsurface(PVID_Surface* target, PVID_Surface* zbuffer)
{
    // A surface has a single attachment slot. The front of a flip chain already holds its back
    // buffer there, so the z-buffer goes on the back buffer.
    if (!target || !zbuffer || !(zbuffer->caps & PVID_SURF_ZBUFFER) || target->attached)
        return PVID_ERR_INVALIDARG;
    // A larger z-buffer is accepted: 800 by 600 serves a 640 by 480 target, while 640 by 400 does
    // not.
    if (zbuffer->width < target->width || zbuffer->height < target->height) return PVID_ERR_INVALIDARG;
    PVID_addrefsurface(zbuffer);
    zbuffer->owner = target;
    target->attached = zbuffer;
    return PVID_OK;
}

int32_t PVID_islost(PVID_Surface* surface)
{
    if (!surface) return PVID_ERR_INVALIDARG;
    return surface->lost ? PVID_ERR_SURFACELOST : PVID_OK;
}

int32_t PVID_restore(PVID_Surface* surface)
{
    if (!surface) return PVID_ERR_INVALIDARG;
    // Only the flag is cleared and the buffers are untouched. Each surface has its own flag, so
    // the front and back of a chain are both to be restored before PVID_flip works.
    surface->lost = false;
    return PVID_OK;
}

// The entry of a palette nearest (in RGB distance, the lower index on a tie) to each 15-bit
// colour, the centre of its cell standing for it.
static const std::vector<uint8_t>& nearestentries(PVID_Palette* p)
{
    if (!p->nearest.empty()) return p->nearest;
    p->nearest.resize(32768);
    for (int c = 0; c < 32768; c++)
    {
        // Each channel's five bits stand for a cell of eight values, taken at its centre: 0 gives
        // 4, 16 gives 132 and 31 gives 252.
        int r = ((c >> 10) & 31) * 8 + 4, g = ((c >> 5) & 31) * 8 + 4, b = (c & 31) * 8 + 4;
        int best = 0, bestd = INT32_MAX;
        for (int i = 0; i < 256; i++)
        {
            uint32_t e = p->entries[i];
            int dr = r - (int)((e >> 16) & 255), dg = g - (int)((e >> 8) & 255), db = b - (int)(e & 255);
            int dist = dr * dr + dg * dg + db * db;
            // Strictly less keeps the lower index on a tie. The largest distance, 3 times 252
            // squared or 190,512, fits an int easily.
            if (dist < bestd) bestd = dist, best = i;
        }
        p->nearest[c] = (uint8_t)best;
    }
    return p->nearest;
}

// Shows a surface's rectangle. In an 8-bit mode with a palette the screen can show only the
// palette's colours: each pixel is shown as the entry nearest to it.
static void present(const PVID_Surface* s, PVID_Palette* palette, int x0, int y0, int w, int h)
{
    // Counted before the checks, so a present with nothing to show still raises PVID_presentcount.
    presents++;
    if (!s->pixels || w <= 0 || h <= 0) return;
    // Rows are width pixels apart: in a surface 640 wide, the corner x 10, y 2 is pixel 1290. The
    // caller must pass a rectangle inside the surface, as nothing is clipped here.
    const uint32_t* first = s->pixels + (size_t)y0 * s->width + x0;
    if (s->bpp != 8 || !palette)
    {
        PWIN_presentframe(first, w, h, s->width);
        return;
    }
    const std::vector<uint8_t>& nearest = nearestentries(palette);
    // Shared by all calls and overwritten by each, so present must not run on two threads at once.
    static std::vector<uint32_t> shown;
    shown.resize((size_t)w * h);
    for (int y = 0; y < h; y++)
    {
        const uint32_t* row = first + (size_t)y * s->width;
        for (int x = 0; x < w; x++)
        {
            uint32_t p = row[x];
            // Keeps the top five bits of each channel: 0xFF8040 gives 31, 16 and 8, so c is 31744
            // + 512 + 8 = 32264.
            int c = (int)((p >> 9) & 0x7C00) | (int)((p >> 6) & 0x03E0) | (int)((p >> 3) & 0x001F);
            shown[(size_t)y * w + x] = 0xFF000000u | (palette->entries[nearest[c]] & 0xFFFFFFu);
        }
    }
    PWIN_presentframe(shown.data(), w, h, w);
}

int32_t PVID_flip(PVID_Surface* primary)
{
    if (!primary || !(primary->caps & PVID_SURF_FLIP) || !primary->attached) return PVID_ERR_INVALIDARG;
    PVID_Surface* back = primary->attached;
    if (primary->lost || back->lost) return PVID_ERR_SURFACELOST;
    // Queued draws must land before the buffers change places, or they could end up in the frame
    // after the one they were meant for.
    PDEV_flushall();
    // Only the pointers move, so nothing is copied and each surface keeps its identity. Afterwards
    // the back buffer holds the previously shown frame, not a cleared one.
    std::swap(primary->pixels, back->pixels);
    present(primary, primary->palette, 0, 0, primary->width, primary->height);
    return PVID_OK;
}

int32_t PVID_blt(PVID_Surface* primary, const int* dstrect, PVID_Surface* src, const int* srcrect)
{
    if (!primary || !src || !src->pixels) return PVID_ERR_INVALIDARG;
    if (primary->lost || src->lost) return PVID_ERR_SURFACELOST;
    PDEV_flushall();
    int r[4] = {0, 0, src->width, src->height};
    if (srcrect)
        for (int i = 0; i < 4; i++) r[i] = srcrect[i];
    r[0] = std::clamp(r[0], 0, src->width);
    // The left edge is clamped first and then serves as the lower bound for the right one, so the
    // width cannot be negative. On a source 640 wide, left 600 and right 500 become 600 and 600,
    // and nothing is drawn.
    r[2] = std::clamp(r[2], r[0], src->width);
    r[1] = std::clamp(r[1], 0, src->height);
    r[3] = std::clamp(r[3], r[1], src->height);
    (void)dstrect; // the window scales the frame into its client area
    // The source goes straight to the window, so the primary needs no pixels and its own are left
    // unchanged. The primary's palette takes precedence, but the source's bpp decides whether a
    // palette is used.
    present(src, primary->palette ? primary->palette : src->palette, r[0], r[1], r[2] - r[0], r[3] - r[1]);
    return PVID_OK;
}

int32_t PVID_createclipper(PVID_Display* display, PVID_Clipper** out)
{
    if (!out) return PVID_ERR_INVALIDARG;
    *out = nullptr;
    if (!display) return PVID_ERR_INVALIDARG;
    if (int32_t e = PVID_injectedfailure(PVID_STEP_CLIPPER)) return e;
    *out = new PVID_Clipper{1, 0};
    liveclippers++;
    return PVID_OK;
}

int32_t PVID_setclipperwindow(PVID_Clipper* clipper, int window)
{
    if (!clipper) return PVID_ERR_INVALIDARG;
    clipper->window = window;
    return PVID_OK;
}

int32_t PVID_setclipper(PVID_Surface* surface, PVID_Clipper* clipper)
{
    if (!surface) return PVID_ERR_INVALIDARG;
    // The new reference is taken before the old one is dropped. Setting the same clipper again
    // when the surface holds its only reference goes from 1 to 2 and back to 1; the other order
    // would delete it while it is still in use.
    if (clipper) clipper->refs++;
    if (surface->clipper) PVID_releaseclipper(surface->clipper);
    surface->clipper = clipper;
    return PVID_OK;
}

int PVID_releaseclipper(PVID_Clipper* clipper)
{
    if (!clipper) return 0;
    if (--clipper->refs > 0) return clipper->refs;
    delete clipper;
    liveclippers--;
    return 0;
}

void PVID_losesurfaces()
{
    // Back buffers, z-buffers and plain surfaces are marked along with the primaries, on every
    // display.
    for (PVID_Surface* s : surfaces) s->lost = true;
}

void PVID_setdisplaybusy(bool busy)
{
    displaybusy = busy;
}
int PVID_presentcount()
{
    return presents;
}
int PVID_livedisplays()
{
    return livedisplays;
}
int PVID_live3d()
{
    return live3d;
}
int PVID_livesurfaces()
{
    // Counts each surface separately, so a flip chain adds two.
    return (int)surfaces.size();
}
int PVID_liveclippers()
{
    return liveclippers;
}

int32_t PVID_colorfill(PVID_Surface* surface, uint32_t rgb)
{
    if (!surface) return PVID_ERR_INVALIDARG;
    if (surface->lost) return PVID_ERR_SURFACELOST;
    // A desktop primary has no pixels, and filling it succeeds without effect.
    if (!surface->pixels) return PVID_OK;
    PDEV_flushall(); // draws queued earlier land before the fill
    // The top byte of rgb is replaced by opaque alpha: 0x00123456 is stored as 0xFF123456.
    std::fill_n(surface->pixels, (size_t)surface->width * surface->height, 0xFF000000u | (rgb & 0xFFFFFFu));
    return PVID_OK;
}

int32_t PVID_createpalette(PVID_Display* display, const uint32_t entries[256], PVID_Palette** out)
{
    if (!out) return PVID_ERR_INVALIDARG;
    *out = nullptr;
    if (!display || !entries) return PVID_ERR_INVALIDARG;
    PVID_Palette* p = new PVID_Palette{1, {}, {}};
    // The entries are copied, so the caller's array may change or go away afterwards.
    std::copy_n(entries, 256, p->entries);
    livepalettes++;
    *out = p;
    return PVID_OK;
}

int PVID_releasepalette(PVID_Palette* palette)
{
    if (!palette) return 0;
    if (--palette->refs > 0) return palette->refs;
    delete palette;
    livepalettes--;
    return 0;
}

int32_t PVID_setpalette(PVID_Surface* surface, PVID_Palette* palette)
{
    if (!surface) return PVID_ERR_INVALIDARG;
    // Reference first, release second, as in PVID_setclipper, so that setting the current palette
    // again cannot delete it.
    if (palette) palette->refs++;
    if (surface->palette) PVID_releasepalette(surface->palette);
    surface->palette = palette;
    return PVID_OK;
}

uint32_t PVID_paletteentry(const PVID_Palette* palette, int index)
{
    // A null palette or an index outside 0 to 255 gives 0, which a caller cannot tell from an
    // entry that is 0.
    return palette && index >= 0 && index < 256 ? palette->entries[index] : 0;
}

int PVID_livepalettes()
{
    return livepalettes;
}
