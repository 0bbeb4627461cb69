// shell.cpp: the demo's window shell: start-up in its fixed order, the full-screen popup window
// with its "&Cube", "&Device" and "&Modes" menus and accelerators, the profile entry naming the
// chosen display driver, the display mode (640 x 480 x 16, else x 8 with its own palette), the flip
// chain, z-buffer and device ladder, the textures of the rooms in sight, the message loop with its
// idle frame, the frame rate and the on-screen texts, the about box and the teardown.
#include "demo/demo.h"
#include "core/scenery.h"
#include "core/globals.h"
#include "core/oswin.h"
#include "platform/device3d.h"
#include "platform/dialog.h"
#include "platform/menu.h"
#include "platform/profile.h"
#include "platform/system.h"
#include "platform/video.h"
#include "platform/window.h"
#include "render/sound.h"
#include "ui/inputdevices.h"

#include <cstring>
#include <strings.h>

namespace demo
{
int active = 0;
int paused = 0;
// DEMO_setdisplaymode rewrites both as soon as a mode is accepted; the viewport, the clear
// rectangle and the text positions are then computed from them.
int screenwidth = 640, screenheight = 480;
char devicename[128] = "";
// Holds the name of the last rung DEMO_initdevice tried, which is the device in use when one was
// created.
char renderer[8] = "";
int framerate = 0;

namespace
{
const char* const APPNAME = "The Harrowing";
constexpr int CMD_ABOUT = 1;
constexpr int CMD_EXIT = 2;
// Positions on the menu bar, so they hold only while the popups are appended in this order.
constexpr int MENU_CUBE = 0, MENU_DEVICE = 1, MENU_MODES = 2;

int window = 0;
PVID_Display* directdraw = nullptr;
PVID_3D* direct3d = nullptr;
PVID_Surface* primary = nullptr;
PVID_Surface* backbuffer = nullptr;
PVID_Surface* zbuffer = nullptr;
PVID_Palette* palette = nullptr;
Device3D* device = nullptr;
Viewport3D* viewport = nullptr;
int fontscale = 1;
int framecount = 0, lastframecount = 0;
unsigned lastratetime = 0;
bool modereleased = false; // the last mode change got as far as releasing the old objects

// Textures of the kinds beside the rooms: every creature model, scenery type and blast type
// shares one table of its kind; the shadow uses the first of its own.
TexObject modeltextures[MAXKINDTEXTURES];
TexObject scenerytextures[MAXKINDTEXTURES];
TexObject blasttextures[MAXKINDTEXTURES];
TexObject shadowtextures[MAXKINDTEXTURES];

struct DriverMatch
{
    const char* wanted;
    bool found;
};

} // namespace

// Enumeration callback: true asks for the next driver, false stops. The first match ends the
// search even when its display cannot be created; directdraw is then null and DEMO_initdirectdraw
// falls back to the default driver.
bool DEMO_matchdriver(const PVID_Guid* guid, const char* description, const char* name, void* context)
{
    DriverMatch* m = (DriverMatch*)context;
    if (!DEMO_matchname(m->wanted, description, name)) return true;
    m->found = PVID_createdisplay(guid, &directdraw) == PVID_OK;
    if (!m->found) directdraw = nullptr;
    return false;
}

// Adds one driver as command 200 plus its position; DEMO_windowproc accepts 200 to 299. The text
// has the same "description (name)" form that DEMO_matchname builds, so a chosen item's text can
// be stored and later matched back to its driver.
bool DEMO_adddriveritem(const PVID_Guid*, const char* description, const char* name, void* context)
{
    int* position = (int*)context;
    char text[PMENU_TEXTLEN];
    std::snprintf(text, sizeof text, "%s (%s)", description, name);
    PMENU_appenditem(MENU_DEVICE, text, 200 + *position);
    (*position)++;
    return true;
}

// Adds one mode as command 100 plus its position. The packed mode goes into the item data, so the
// command handler and the check mark work from numbers and never parse the text.
bool DEMO_addmodeitem(const PVID_ModeDesc* mode, void* context)
{
    int* position = (int*)context;
    char text[PMENU_TEXTLEN];
    std::snprintf(text, sizeof text, "%dx%dx%d", mode->width, mode->height, mode->bpp);
    int item = PMENU_appenditem(MENU_MODES, text, 100 + *position);
    PMENU_setitemdata(MENU_MODES, item, DEMO_modecode(mode->width, mode->height, mode->bpp));
    (*position)++;
    return true;
}

void DEMO_builddevicemenu()
{
    PMENU_appendpopup("&Device");
    int position = 0;
    PVID_enumeratedrivers(DEMO_adddriveritem, &position);
}

// Runs again at each driver change, since the modes belong to the display object. Modes is the
// last popup, so deleting and appending it brings it back to position 2.
void DEMO_buildmodesmenu()
{
    PMENU_deletepopup(MENU_MODES);
    PMENU_appendpopup("&Modes");
    int position = 0;
    if (directdraw) PVID_enumeratemodes(directdraw, DEMO_addmodeitem, &position);
}

namespace
{

void releasekind(TexObject* table)
{
    // TEX_releasetexture resets each entry to an empty object, so a second pass over the same
    // table does no harm.
    for (int i = 0; i < MAXKINDTEXTURES; i++) demo::TEX_releasetexture(&table[i]);
}

// The 8-bit modes' palette: the system colours at both ends and ramps of red, green and blue.
void buildpalette(uint32_t entries[256])
{
    static const uint32_t stock[20] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080,
                                       0xC0C0C0, 0xC0DCC0, 0xA6CAF0, 0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000,
                                       0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    // The layout is 0 to 9 stock, 10 to 73 red, 74 to 137 green, 138 to 201 blue and 246 to 255
    // stock; 202 to 245 keep this black.
    for (int i = 0; i < 256; i++) entries[i] = 0;
    for (int i = 0; i < 10; i++)
    {
        entries[i] = stock[i];
        entries[246 + i] = stock[10 + i];
    }
    for (int k = 0; k < 64; k++)
    {
        // Spreads 64 steps over the full range: k = 0 gives 0, k = 32 gives 8160 / 63 = 129, and k
        // = 63 gives 255.
        uint32_t v = (uint32_t)(255 * k / 63);
        entries[10 + k] = v << 16;
        entries[74 + k] = v << 8;
        entries[138 + k] = v;
    }
}

void drawtexts()
{
    if (!device) return;
    char line[96];
    std::snprintf(line, sizeof line, "FPS %d", framerate);
    PDEV_drawtextscaled(device, 0, 0, line, 0x14FA0A, fontscale);
    std::snprintf(line, sizeof line, "perspective %f", perspective);
    PDEV_drawtextscaled(device, 0, 12, line, 0x14C828, fontscale);
    std::snprintf(line, sizeof line, "currentroom %d", currentroom);
    PDEV_drawtextscaled(device, 0, 24, line, 0x149646, fontscale);
    // The label is placed up from the bottom edge: y = 456 in a 640 x 480 mode, y = 188 in a 320 x
    // 200 one.
    PDEV_drawtextscaled(device, 0, screenheight - (screenwidth < 640 ? 12 : 24), "Vesko 3D Demo", 0x149646,
                        fontscale);
}

} // namespace

intptr_t DEMO_aboutproc(PwinHandle dialog, unsigned message, uintptr_t wparam, intptr_t)
{
    if (message == PDM_INITDIALOG) return 1;
    if (message == PWM_COMMAND && (wparam & 0xFFFF) == PID_OK)
    {
        PDLG_enddialog(dialog, 1);
        return 1;
    }
    return 0;
}

namespace
{
void showabout()
{
    PdlgTemplate t;
    PDLG_begintemplate(&t, "", 144, 75);
    PDLG_additem(&t, PDLG_LABEL, APPNAME, 25, 6, 93, 8, -1);
    PDLG_additem(&t, PDLG_ICON, "", 62, 20, 0, 0, -1);
    PDLG_additem(&t, PDLG_LABEL, "An engine demonstration", 5, 47, 132, 9, -1);
    PDLG_additem(&t, PDLG_DEFBUTTON, "OK", 55, 59, 32, 14, PID_OK);
    PDLG_dialogbox(&t, window, DEMO_aboutproc, 0);
}

// A change whose release left nothing to draw into: back to the previous mode or driver, and when
// that fails too, a box and the window closes.
void recover(bool restored)
{
    if (restored) return;
    PDLG_messagebox(window, "The display could not be set up again", APPNAME, PMB_ICONERROR);
    // Posted, not carried out here, so the command being handled finishes before the window goes.
    PWIN_postmessage(window, PWM_CLOSE, 0, 0);
}
} // namespace

// Packs a mode into one number: width in bits 0 to 11, height in 12 to 23, depth in 24 to 31. 640
// x 480 x 16 becomes 0x101E0280. DEMO_windowproc unpacks it with the same shifts, so the two must
// change together.
uint32_t DEMO_modecode(int width, int height, int bpp)
{
    return (uint32_t)(width & 0xFFF) | (uint32_t)(height & 0xFFF) << 12 | (uint32_t)(bpp & 0xFF) << 24;
}

// Accepts either the bare driver name or the full menu text, ignoring case. An empty or null
// wanted string matches nothing, which leaves the choice to the default driver.
int DEMO_matchname(const char* wanted, const char* description, const char* name)
{
    if (!wanted || !wanted[0]) return 0;
    char formed[260];
    std::snprintf(formed, sizeof formed, "%s (%s)", description ? description : "", name ? name : "");
    return (name && !strcasecmp(wanted, name)) || !strcasecmp(wanted, formed);
}

int DEMO_framespersecond(int frames, unsigned ms)
{
    // The product is taken in 64 bits so a large frame count cannot overflow it: 61 frames in 1016
    // ms give 61000 / 1016 = 60. An interval of zero gives 0 instead of a division by zero.
    return ms ? (int)((long long)frames * 1000 / (long long)ms) : 0;
}

int DEMO_menurows(int clientheight, int entryheight)
{
    // An item height of zero or less is replaced by the bar height, which also keeps the division
    // below valid.
    if (entryheight <= 0) entryheight = PMENU_barheight();
    return clientheight / entryheight;
}

bool DEMO_newcolumn(int item, int rows)
{
    // With 20 rows, items 20 and 40 open new columns. Item 0 never does, and zero rows, from a
    // client area lower than one entry, means no breaks at all.
    return rows > 0 && item > 0 && item % rows == 0;
}

void DEMO_closelog()
{
    LOG_close();
}

// Empties the texture objects only; each room's names and count stay, so the textures can be
// loaded again for another device.
void DEMO_releaseroomtextures()
{
    for (RoomTextures& r : roomtextures)
        for (TexObject& t : r.objects) demo::TEX_releasetexture(&t);
}

void DEMO_swaproomtextures()
{
    // The rooms out of sight are released in a pass of their own, so their textures are gone
    // before any new one is loaded. A negative visible value is left alone by both passes.
    for (int r = 0; r < MAXROOMS; r++)
        if (::Room[r].visible == 0)
            for (TexObject& t : roomtextures[r].objects) demo::TEX_releasetexture(&t);
    for (int r = 0; r < MAXROOMS; r++)
    {
        if (::Room[r].visible <= 0) continue;
        RoomTextures& rt = roomtextures[r];
        // A source pointer marks a texture as loaded, so rooms that stay in sight cost nothing
        // here. A failed load leaves it null and is tried again at the next call.
        for (int j = 0; j < rt.count; j++)
            if (!rt.objects[j].source) demo::TEX_loadbitmap(&rt.objects[j], device, rt.names[j]);
    }
}

// Fills the tables for a newly created device. The result is 1 even when bitmaps fail to load, so
// a missing file does not make DEMO_initdevice fail.
int DEMO_loadalltextures()
{
    LOG_printf("\n mode init3d");
    for (int r = 0; r < MAXROOMS; r++)
    {
        if (::Room[r].visible <= 0) continue;
        RoomTextures& rt = roomtextures[r];
        for (int j = 0; j < rt.count; j++) demo::TEX_loadbitmap(&rt.objects[j], device, rt.names[j]);
    }
    DEMO_loadmodeltextures(device, modeltextures);
    DEMO_loadscenerytextures(device, scenerytextures);
    DEMO_loadblasttextures(device, blasttextures);
    demo::TEX_loadbitmap(&shadowtextures[0], device, "data\\objects\\shadow\\textures\\shadow0.bmp");
    // The rooms just loaded keep their textures; this drops those of hidden rooms and retries the
    // loads that failed.
    DEMO_swaproomtextures();
    return 1;
}

// Goes from a model's own slot k to an index in the shared table, then to the handle. Null comes
// back for a model or slot out of range, an unused index or a texture that did not load. Model
// numbers start at 1.
Texture3D* DEMO_modeltexture(int model, int k)
{
    if (model < 1 || model >= MAXMODELS || k < 0 || k >= MAXKINDTEXTURES) return nullptr;
    int e = models[model].textures[k];
    return e >= 0 && e < MAXKINDTEXTURES ? modeltextures[e].handle : nullptr;
}

Texture3D* DEMO_blasttexture(int type, int k)
{
    if (type < 1 || type >= MAXBLASTTYPES || k < 0 || k >= MAXBLASTTEXTURES) return nullptr;
    int e = blasttypes[type].textures[k];
    return e >= 0 && e < MAXKINDTEXTURES ? blasttextures[e].handle : nullptr;
}

Texture3D* DEMO_scenerytexture(int type, int k)
{
    if (type < 1 || type >= SCENERY_MAXTYPES || k < 0 || k >= SCENERY_MAXTEXTURES) return nullptr;
    // The index comes from a table per scenery type, and is checked again because it may lie
    // outside the texture table.
    int e = scenerytextureindex[type][k];
    return e >= 0 && e < MAXKINDTEXTURES ? scenerytextures[e].handle : nullptr;
}

Texture3D* DEMO_shadowtexture()
{
    return shadowtextures[0].handle;
}

// Releases dependents before what they were made from: textures, viewport, device, surfaces,
// palette. Each pointer is cleared, so repeated calls are harmless and DEMO_present sees that
// there is nothing to draw with.
void DEMO_releaseall(int full)
{
    LOG_printf("\n mode ddterm");
    releasekind(modeltextures);
    releasekind(scenerytextures);
    releasekind(blasttextures);
    releasekind(shadowtextures);
    DEMO_releaseroomtextures();
    if (viewport) PDEV_releaseviewport(viewport);
    viewport = nullptr;
    if (device) PDEV_release(device);
    device = nullptr;
    if (backbuffer) PVID_releasesurface(backbuffer);
    backbuffer = nullptr;
    if (primary) PVID_releasesurface(primary);
    primary = nullptr;
    if (zbuffer) PVID_releasesurface(zbuffer);
    zbuffer = nullptr;
    if (palette) PVID_releasepalette(palette);
    palette = nullptr;
    // A mode change stops here and keeps the display and 3D objects, which the new surfaces and
    // device are created from; a driver change or exit goes on.
    if (!full) return;
    if (direct3d) PVID_release3d(direct3d);
    direct3d = nullptr;
    if (directdraw) PVID_releasedisplay(directdraw);
    directdraw = nullptr;
}

// Tries the devices from HAL down to RAMP and keeps the first that can be created on the back
// buffer. A return of 0 may leave some objects in place; the next DEMO_releaseall clears them.
int DEMO_initdevice()
{
    static const struct
    {
        const PVID_Guid* guid;
        const char* name;
    } ladder[3] = {
        {&PVID_GUID_HALDEVICE, "HAL"}, {&PVID_GUID_RGBDEVICE, "RGB"}, {&PVID_GUID_RAMPDEVICE, "RAMP"}};
    device = nullptr;
    for (const auto& rung : ladder)
    {
        std::snprintf(renderer, sizeof renderer, "%s", rung.name);
        if (PVID_createdevice(direct3d, rung.guid, backbuffer, &device) == PVID_OK) break;
        // A failed attempt must leave null, as the test after the loop tells success by the
        // pointer alone.
        device = nullptr;
    }
    if (!device) return 0;
    if (PDEV_createviewport(device, &viewport) != PDEV_OK) return 0;
    // Built from the current screen size, so DEMO_setdisplaymode must have stored the new size
    // before this runs.
    PDEV_ViewportDesc vp = {0, 0, screenwidth, screenheight, 0.0f, 1.0f};
    if (PDEV_setviewportdesc(viewport, &vp) != PDEV_OK) return 0;
    if (PDEV_setcurrentviewport(device, viewport) != PDEV_OK) return 0;
    return DEMO_loadalltextures();
}

// Switches the mode first and rebuilds everything after it. A refused mode returns 0 with the old
// objects still in use; a later failure returns 0 with them gone, and modereleased tells the
// caller which case it was.
int DEMO_setdisplaymode(int width, int height, int bpp)
{
    LOG_printf("\n mode change");
    LOG_printf("\n width %d", width);
    LOG_printf("\n height %d", height);
    LOG_printf("\n bpp %d", bpp);
    modereleased = false;
    if (!directdraw || PVID_setdisplaymode(directdraw, width, height, bpp, 0) != PVID_OK) return 0;
    screenwidth = width;
    screenheight = height;
    // The old flip chain has to go before a new primary surface is requested; the display object
    // itself is kept.
    DEMO_releaseall(0);
    modereleased = true;
    PVID_SurfaceDesc d{};
    d.caps =
        PVID_SURF_PRIMARY | PVID_SURF_FLIP | PVID_SURF_COMPLEX | PVID_SURF_3DDEVICE | PVID_SURF_VIDEOMEMORY;
    d.backbuffers = 1;
    if (PVID_createsurface(directdraw, &d, &primary) != PVID_OK)
    {
        // The second attempt drops only the video memory demand, so the chain may be placed
        // elsewhere.
        d.caps &= ~PVID_SURF_VIDEOMEMORY;
        if (PVID_createsurface(directdraw, &d, &primary) != PVID_OK)
        {
            primary = nullptr;
            LOG_printf("quorvelfire");
            return 0;
        }
    }
    if (PVID_getattachedsurface(primary, PVID_SURF_BACKBUFFER, &backbuffer) != PVID_OK)
    {
        backbuffer = nullptr;
        LOG_printf("quorvelfire2");
        return 0;
    }
    PVID_SurfaceDesc z{};
    z.caps = PVID_SURF_ZBUFFER;
    z.width = width;
    z.height = height;
    z.format = {PVID_PF_ZBUFFER, 16};
    // A z-buffer that cannot be made or attached is not an error: set-up goes on without it. It is
    // attached before DEMO_initdevice creates the device on the back buffer.
    if (PVID_createsurface(directdraw, &z, &zbuffer) == PVID_OK)
    {
        LOG_printf("\n z buf created");
        if (PVID_addattachedsurface(backbuffer, zbuffer) == PVID_OK) LOG_printf("\n z buf added");
    }
    else
        zbuffer = nullptr;
    // Only a mode with 8 bits per pixel looks its colours up in a palette; both surfaces of the
    // chain get the same one.
    if (bpp == 8)
    {
        uint32_t entries[256];
        buildpalette(entries);
        if (PVID_createpalette(directdraw, entries, &palette) == PVID_OK)
        {
            PVID_setpalette(primary, palette);
            PVID_setpalette(backbuffer, palette);
        }
        else
            palette = nullptr;
    }
    if (!DEMO_initdevice()) return 0;
    fontscale = PDEV_fontscale("Comic Sans MS", width < 640 ? 9 : 18);
    return 1;
}

// Starts from nothing on each call, so it serves start-up, a driver change and the return to the
// previous driver alike. An unknown, empty or failing name ends at the default driver.
int DEMO_initdirectdraw(const char* name)
{
    DEMO_releaseall(1);
    bool named = name && name[0];
    if (named)
    {
        DriverMatch m{name, false};
        PVID_enumeratedrivers(DEMO_matchdriver, &m);
    }
    if (!directdraw)
    {
        // The chosen name was not used, so the title shows "DISPLAY" in its place.
        named = false;
        if (PVID_createdisplay(nullptr, &directdraw) != PVID_OK)
        {
            directdraw = nullptr;
            PDLG_messagebox(window, "This app requires DirectDraw", APPNAME, PMB_ICONERROR);
            return 0;
        }
    }
    // DirectDraw wants exclusive full-screen access before the display mode can be changed, so
    // this precedes DEMO_setdisplaymode.
    if (PVID_setcooperativelevel(
            directdraw, window, PVID_COOP_FULLSCREEN | PVID_COOP_EXCLUSIVE | PVID_COOP_ALLOWMODEX) != PVID_OK)
        return 0;
    if (PVID_create3d(directdraw, &direct3d) != PVID_OK)
    {
        direct3d = nullptr;
        PDLG_messagebox(window, "This app requires DirectX 5.0", APPNAME, PMB_ICONERROR);
        return 0;
    }
    DEMO_buildmodesmenu();
    // The 8-bit mode is tried only when the 16-bit one fails at any step, its device and viewport
    // included.
    if (!DEMO_setdisplaymode(640, 480, 16) && !DEMO_setdisplaymode(640, 480, 8)) return 0;
    char title[300];
    std::snprintf(title, sizeof title, "%s - %s %s", APPNAME, named ? name : "DISPLAY", renderer);
    PWIN_settitle(window, title);
    return 1;
}

void DEMO_initmenupopup(int popup)
{
    if (popup != MENU_DEVICE && popup != MENU_MODES) return;
    int ch = 0;
    PWIN_clientsize(nullptr, &ch);
    int rows = DEMO_menurows(ch, PMENU_itemheight(popup));
    // Taken from the primary surface itself, in the packed form the mode items carry, so the two
    // compare directly.
    uint32_t current = primary ? DEMO_modecode(primary->width, primary->height, primary->bpp) : 0;
    for (int i = 0; i < PMENU_itemcount(popup); i++)
    {
        PMENU_setnewcolumn(popup, i, DEMO_newcolumn(i, rows));
        PMENU_setcheck(popup, i, PMENU_itemdata(popup, i) == current);
    }
}

// A flag and not a count: one call with 0 resumes drawing however many pauses came before it.
void DEMO_pause(int on)
{
    if (!on)
    {
        paused = 0;
        return;
    }
    // Menus and dialogs cannot be drawn on a Mode X surface, so the display goes to an ordinary
    // 640 x 480 x 8 mode first.
    if (primary && (primary->caps & PVID_SURF_MODEX)) DEMO_setdisplaymode(640, 480, 8);
    paused = 1;
    // Brings the surface that the window system draws on to the front; otherwise the menu or box
    // could open on the hidden one.
    if (directdraw) PVID_fliptogdi(directdraw);
    PWIN_drawmenubar();
    PWIN_redrawframe();
}

// Returns 1 when there is nothing to draw, which lets the message loop sleep until the next
// message, and 0 after a frame so that it comes straight back.
int DEMO_idle()
{
    if (!active || paused) return 1;
    DEMO_present();
    return 0;
}

void DEMO_present()
{
    if (!primary || !backbuffer || !device || !viewport) return;
    // A lost surface, for example after switching to another program, must be restored before it
    // can be flipped.
    if (PVID_islost(primary) != PVID_OK) PVID_restore(primary);
    // The whole viewport, whatever the mode: a fixed 640 x 480 would leave the depth of earlier
    // frames beyond it in a larger mode.
    const int rect[4] = {0, 0, screenwidth, screenheight};
    PDEV_clear(viewport, rect, PDEV_CLEAR_TARGET | PDEV_CLEAR_ZBUFFER, 0, 1.0f);
    PVID_colorfill(backbuffer, 0);
    DEMO_frame(device, screenwidth / 2, screenheight / 2);
    drawtexts();
    PVID_flip(primary);
    framecount++;
    unsigned now = PSYS_milliseconds();
    // The unsigned difference stays right when the millisecond counter wraps. The rate covers just
    // the frames since the last update, so it changes about once a second.
    if (now - lastratetime > 1000)
    {
        framerate = DEMO_framespersecond(framecount - lastframecount, now - lastratetime);
        lastratetime = now;
        lastframecount = framecount;
    }
}

intptr_t DEMO_windowproc(int w, unsigned message, uintptr_t wparam, intptr_t lparam)
{
    switch (message)
    {
    case PWM_DESTROY:
        // Cleared before the quit message arrives, so DEMO_winmain stops offering messages to the
        // accelerators of a window that is gone.
        window = 0;
        PWIN_postquitmessage(0);
        return PWIN_defaultproc(w, message, wparam, lparam);
    case PWM_ACTIVATEAPP:
        active = (int)wparam;
        return PWIN_defaultproc(w, message, wparam, lparam);
    case PWM_SETCURSOR:
        // The cursor is hidden only while frames are drawn; in a pause it is needed for the menu
        // and the about box. Returning 1 marks the message as handled.
        if (active && !paused && backbuffer)
        {
            PWIN_setnocursor();
            return 1;
        }
        return PWIN_defaultproc(w, message, wparam, lparam);
    case PWM_COMMAND:
    {
        int command = (int)(wparam & 0xFFFF);
        if (command == CMD_ABOUT)
        {
            DEMO_pause(1);
            showabout();
            DEMO_pause(0);
        }
        else if (command == CMD_EXIT)
            PWIN_postmessage(w, PWM_CLOSE, 0, 0);
        else if (command >= 200 && command <= 299)
        {
            // Copied first because the next call overwrites devicename; the old name is what a
            // failed change goes back to.
            char previous[128];
            std::snprintf(previous, sizeof previous, "%s", devicename);
            PMENU_getstring(command, devicename, sizeof devicename);
            PPRO_writestring(APPNAME, "Device", devicename);
            if (!DEMO_initdirectdraw(devicename)) recover(DEMO_initdirectdraw(previous) != 0);
        }
        else if (command >= 100 && command <= 199)
        {
            int popup = 0, item = 0;
            if (PMENU_findcommand(command, &popup, &item))
            {
                uint32_t data = PMENU_itemdata(popup, item);
                // Read before the change, since DEMO_setdisplaymode overwrites the size and
                // releases the primary surface. Without a primary the depth is taken as 16.
                int pw = screenwidth, ph = screenheight, pbpp = primary ? primary->bpp : 16;
                // A mode that cannot be set changes nothing; one that fails after the release
                // goes back to the mode before.
                if (!DEMO_setdisplaymode(data & 0xFFF, (data >> 12) & 0xFFF, data >> 24) && modereleased)
                    recover(DEMO_setdisplaymode(pw, ph, pbpp) != 0);
            }
        }
        return 0;
    }
    case PWM_INITMENUPOPUP:
        // As in Windows, a nonzero high half of lparam means the window's system menu, which is
        // not laid out here.
        if (!(lparam >> 16)) DEMO_initmenupopup((int)wparam);
        return PWIN_defaultproc(w, message, wparam, lparam);
    case PWM_ENTERMENULOOP:
        DEMO_pause(1);
        return PWIN_defaultproc(w, message, wparam, lparam);
    case PWM_EXITMENULOOP:
        DEMO_pause(0);
        return PWIN_defaultproc(w, message, wparam, lparam);
    default:
        return PWIN_defaultproc(w, message, wparam, lparam);
    }
}

int DEMO_initapp()
{
    if (!PWIN_registerclass(APPNAME, DEMO_windowproc)) return 0;
    // Two keys close the window and one opens the about box, through the same commands as the
    // first menu's items.
    static const PwinAccel accel[3] = {{0x01, CMD_EXIT}, {0x58, CMD_EXIT}, {0x3B, CMD_ABOUT}};
    PMENU_clear();
    window = PWIN_createpopupwindow(APPNAME, APPNAME, 640, 480);
    if (!window) return 0;
    PWIN_setaccelerators(accel, 3);
    PWIN_setexitcommand(CMD_EXIT);
    // Appended first to take position 0; DEMO_builddevicemenu then takes 1, and
    // DEMO_initdirectdraw adds Modes at 2.
    PMENU_appendpopup("&Cube");
    PMENU_appenditem(MENU_CUBE, "&About...\tF1", CMD_ABOUT);
    PMENU_appenditem(MENU_CUBE, "E&xit\tF12", CMD_EXIT);
    PWIN_showwindow(window);
    DEMO_builddevicemenu();
    PPRO_getstring(APPNAME, "Device", "", devicename, sizeof devicename);
    // Comes before the display set-up, which ends in DEMO_loadalltextures and reads the room and
    // model tables there.
    DEMO_loadworld();
    Initdirectsound(window);
    SOUNDInitSound(window);
    demo::SOUNDGAME_loadsounds();
    if (!DEMO_initdirectdraw(devicename)) return 0;
    INPUT_createdevices(window, "DirectInput stuff");
    return 1;
}

int DEMO_winmain()
{
    if (!DEMO_initapp()) return 0;
    for (;;)
    {
        PwinMessage msg;
        // Waiting messages go first, one per pass; a frame is drawn only when the queue is empty.
        if (PWIN_peekmessage(&msg, true))
        {
            if (msg.message == PWM_QUIT)
            {
                INPUT_releasedevices();
                SOUND_closedevice();
                DEMO_closelog();
                DEMO_releaseall(1);
                DEMO_freeworld();
                return (int)msg.wparam;
            }
            if (!(window && PWIN_translateaccelerator(window, &msg))) PWIN_dispatchmessage(&msg);
        }
        else if (DEMO_idle())
            PWIN_waitmessage();
        // Runs on each pass, after a message, a frame or a wait alike, so input is still read
        // while drawing is paused.
        demo::INPUT_processinput();
    }
}
} // namespace demo
