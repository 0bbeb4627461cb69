// d3denum.cpp: device enumeration and the driver dialog. Builds the driver, device and mode
// records from the display service, picks the default device (by kind, or in four passes:
// hardware in a window, software in a window, hardware full screen, software full screen),
// keeps the can-window flags up to date, and runs the driver dialog.
#include "shell/d3denum.h"

#include "core/oswin.h"
#include "shell/environment.h"
#include "platform/dialog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Head of the list that owns every kept driver record; each driver owns its devices and each
// device its modes. Records join at the tail, so list order is enumeration order, which the
// default selection relies on when it takes the first fit. All other pointers to these records
// only borrow them.
DriverRecord* driverlist = nullptr;
// Borrowed from driverlist, or null when there is no driver to use. Its currentdevice, and that
// device's currentmode, complete the selection.
DriverRecord* selecteddriver = nullptr;

namespace
{
// The caller's device filter, kept here for devicecallback. A negative result leaves the device
// out; a null filter accepts them all.
D3DENUM_ConfirmCallback enumconfirm = nullptr;
// Set before the filter and the mode checks, so a failed selection can tell "no device at all"
// from "devices, but none that fits".
bool somedevicefound = false;
bool refrastfound = false;

enum
{
    IDC_DRIVERLIST = 1000,
    IDC_DEVICELIST = 1001,
    IDC_MODELIST = 1002,
};

// A null source gives an empty string.
void copyname(char* dst, const char* src)
{
    // At most 39 characters are copied into the 40-character fields.
    snprintf(dst, 40, "%s", src ? src : "");
}

struct DriverContext
{
    DriverRecord* driver;
    int desktopbpp;
};

// Hands modecallback the device being built and the depth bits of the description chosen for it.
struct DeviceContext
{
    DeviceRecord* device;
    uint32_t renderdepths;
};

// The driver, device and mode records belong to the shell and live for the whole run, so they are
// kept outside the tracked game blocks: the quit report lists only what a level or mode left.
bool modecallback(const PVID_ModeDesc* mode, void* context)
{
    // Returns true for a skipped mode as well as for a kept one; false is returned only when
    // memory for a record runs out.
    DeviceContext* c = (DeviceContext*)context;
    if (mode->bpp <= 8) return true;
    // Each of these depths needs its own bit: a 32-bit mode is dropped when renderdepths has only
    // PVID_DEPTH16.
    if (mode->bpp == 32 && !(c->renderdepths & PVID_DEPTH32)) return true;
    if (mode->bpp == 24 && !(c->renderdepths & PVID_DEPTH24)) return true;
    if (mode->bpp == 16 && !(c->renderdepths & PVID_DEPTH16)) return true;
    // Zeroed memory leaves next null, which the list walks need to find the end.
    ModeRecord* m = (ModeRecord*)std::calloc(1, sizeof(ModeRecord));
    if (!m) return false;
    memset(m, 0, sizeof *m);
    m->mode = *mode;
    snprintf(m->text, sizeof m->text, "%ld x %ld x %ld", (long)mode->width, (long)mode->height,
             (long)mode->bpp);
    // Walking the address of the link rather than the record makes an empty list no special case:
    // tail then points at firstmode itself.
    ModeRecord** tail = &c->device->firstmode;
    while (*tail) tail = &(*tail)->next;
    *tail = m;
    // The first kept mode is a provisional choice that 640 x 480 x 16 replaces. With 800x600x16,
    // 640x480x16 and 1024x768x16 in that order, the first is set, the second takes over and the
    // third changes nothing.
    if (mode->width == 640 && mode->height == 480 && mode->bpp == 16)
        c->device->currentmode = m;
    else if (!c->device->currentmode)
        c->device->currentmode = m;
    return true;
}

void freedevice(DeviceRecord* d)
{
    for (ModeRecord* m = d->firstmode; m;)
    {
        // The link is read before the record that holds it is freed.
        ModeRecord* next = m->next;
        std::free(m);
        m = next;
    }
    std::free(d);
}

// Frees the devices through freedevice before the driver itself. It does not unlink the driver, so
// it suits a record not yet in driverlist or a list being emptied whole.
void freedriver(DriverRecord* drv)
{
    for (DeviceRecord* d = drv->firstdevice; d;)
    {
        DeviceRecord* next = d->next;
        freedevice(d);
        d = next;
    }
    std::free(drv);
}

// What devicecallback needs from drivercallback: the owner of the new devices, the open display to
// list modes on, and the desktop depth for the window test.
struct DeviceEnum
{
    DriverRecord* driver;
    PVID_Display* display;
    int desktopbpp;
};

// Builds one device record, lists its modes, derives its window flags from them and only then
// links it to the driver. A skipped device returns true; false means that memory ran out.
bool devicecallback(const PVID_Guid* guid, const char* description, const char* name,
                    const PVID_DeviceDesc* hw, const PVID_DeviceDesc* sw, void* context)
{
    (void)description;
    DeviceEnum* e = (DeviceEnum*)context;
    DriverRecord* drv = e->driver;
    if (!guid || PVID_sameguid(guid, &PVID_GUID_NULLDEVICE)) return true;
    somedevicefound = true;
    // Hardware is judged by nonzero flags in the hardware description, and that choice also
    // decides which description is filtered, stored and used for the mode depths.
    bool hardware = hw->flags != 0;
    if (!hardware && drv->pguid) return true; // a secondary driver's software devices are not listed
    const PVID_DeviceDesc* desc = hardware ? hw : sw;
    if (enumconfirm && enumconfirm(desc) < 0) return true;

    DeviceRecord* d = (DeviceRecord*)std::calloc(1, sizeof(DeviceRecord));
    if (!d) return false;
    memset(d, 0, sizeof *d);
    d->guid = *guid;
    // Points into the record itself, so a record must not be copied by value or moved: the copy's
    // pguid would still point at the old one.
    d->pguid = &d->guid;
    copyname(d->name, name);
    d->desc = *desc;
    d->hardware = hardware ? 1 : 0;

    // The modes must be listed before the window test below, which searches them for the desktop's
    // depth.
    DeviceContext mc{d, desc->renderdepths};
    PVID_enumeratemodes(e->display, modecallback, &mc);

    if (drv->hwcaps.caps2 & PVID_CAPS2_CANRENDERWINDOWED)
        for (ModeRecord* m = d->firstmode; m; m = m->next)
            if (m->mode.bpp == e->desktopbpp)
            {
                // Reached when the driver can render in a window and a mode has the desktop's
                // depth: a 16-bit desktop and a 640x480x16 mode are enough. Only a driver without
                // a guid also starts with windowed set.
                d->canwindow = 1;
                if (!drv->pguid) d->windowed = 1;
            }

    // The flag also counts a reference rasteriser that has no usable mode.
    if (PVID_sameguid(guid, &PVID_GUID_REFDEVICE)) refrastfound = true;
    // The device is not linked yet, so it can be freed here without leaving a pointer behind.
    if (!d->firstmode)
    {
        freedevice(d);
        return true;
    }
    // Once linked, a hardware device takes over as currentdevice, so the last hardware device
    // wins; an RGB software device is taken only while there is none.
    DeviceRecord** tail = &drv->firstdevice;
    while (*tail) tail = &(*tail)->next;
    *tail = d;
    // Only a kept device may become the driver's current one.
    if (hardware)
        drv->currentdevice = d;
    else if (!drv->currentdevice && (sw->colormodel & PVID_COLORMODEL_RGB))
        drv->currentdevice = d;
    return true;
}

// Opens the driver's display and 3D interface just long enough to enumerate, and each way out
// releases what was opened. A driver that cannot be opened or yields no device is skipped.
bool drivercallback(const PVID_Guid* guid, const char* description, const char* name, void* context)
{
    (void)context;
    PVID_Display* display = nullptr;
    if (PVID_createdisplay(guid, &display) < 0) return true;
    PVID_3D* d3d = nullptr;
    if (PVID_create3d(display, &d3d) < 0)
    {
        PVID_releasedisplay(display);
        return true;
    }
    DriverRecord* drv = (DriverRecord*)std::calloc(1, sizeof(DriverRecord));
    if (!drv)
    {
        PVID_release3d(d3d);
        PVID_releasedisplay(display);
        return false;
    }
    memset(drv, 0, sizeof *drv);
    // A null guid leaves pguid null, and the rest of the file tells this driver from the secondary
    // ones by that.
    if (guid)
    {
        drv->guid = *guid;
        drv->pguid = &drv->guid;
    }
    copyname(drv->description, description);
    copyname(drv->name, name);
    drv->monitor = nullptr;
    drv->hwcaps.size = 380;
    drv->helcaps.size = 380;
    PVID_getcaps(display, &drv->hwcaps, &drv->helcaps);

    PVID_ModeDesc desktop{};
    PVID_getdisplaymode(display, &desktop);
    DeviceEnum e{drv, display, desktop.bpp};
    PVID_enumeratedevices(d3d, devicecallback, &e);
    // Released only after the enumeration, because devicecallback lists modes through this
    // display.
    PVID_release3d(d3d);
    PVID_releasedisplay(display);

    if (!drv->firstdevice)
    {
        freedriver(drv);
        return true;
    }
    DriverRecord** tail = &driverlist;
    while (*tail) tail = &(*tail)->next;
    *tail = drv;
    // A provisional selection: D3DENUM_selectdefaultdevice replaces it when it finds a fit, and it
    // stays when nothing fits.
    if (!drv->pguid) selecteddriver = drv;
    return true;
}

// Compares addresses only, so a value from a dialog list can be checked before it is dereferenced.
// ourdevice and ourmode do the same one level down, and answer false for a null parent.
bool ourdriver(const DriverRecord* d)
{
    for (DriverRecord* p = driverlist; p; p = p->next)
        if (p == d) return true;
    return false;
}

bool ourdevice(const DriverRecord* drv, const DeviceRecord* d)
{
    for (DeviceRecord* p = drv ? drv->firstdevice : nullptr; p; p = p->next)
        if (p == d) return true;
    return false;
}

bool ourmode(const DeviceRecord* dev, const ModeRecord* m)
{
    for (ModeRecord* p = dev ? dev->firstmode : nullptr; p; p = p->next)
        if (p == m) return true;
    return false;
}
} // namespace

// Ends the life of every record, so pointers obtained from D3DENUM_getselecteddevice must not be
// used afterwards. The found flags are cleared too, so the next error describes only the next
// enumeration.
void D3DENUM_freedrivers()
{
    for (DriverRecord* d = driverlist; d;)
    {
        DriverRecord* next = d->next;
        freedriver(d);
        d = next;
    }
    driverlist = nullptr;
    selecteddriver = nullptr;
    somedevicefound = false;
    refrastfound = false;
}

int32_t D3DENUM_enumeratedevices(D3DENUM_ConfirmCallback confirm)
{
    refrastfound = false;
    enumconfirm = confirm;
    // Tested before the old records are freed, so without the library an earlier list stays
    // intact.
    if (!PVID_libraryloaded()) return DEVENUM_ERR_NOLIBRARY;
    D3DENUM_freedrivers();
    enumconfirm = confirm;
    PVID_enumeratedrivers(drivercallback, nullptr);
    // The caller gets the result of the selection: 0, or the reason why no device was chosen.
    return D3DENUM_selectdefaultdevice(0);
}

// Recomputes canwindow from the desktop's present depth, which can change after enumeration: going
// from 16 to 32 bits clears the flag of a device with only 16-bit modes. The driver's
// CANRENDERWINDOWED bit is not looked at here, so users of the flag test it as well. If the
// display cannot be opened, the old flags stay.
void D3DENUM_updatewindowedability()
{
    PVID_Display* display = nullptr;
    if (PVID_createdisplay(nullptr, &display) < 0) return;
    PVID_ModeDesc mode{};
    PVID_getdisplaymode(display, &mode);
    PVID_releasedisplay(display);
    for (DriverRecord* drv = driverlist; drv; drv = drv->next)
        for (DeviceRecord* d = drv->firstdevice; d; d = d->next)
        {
            d->canwindow = 0;
            for (ModeRecord* m = d->firstmode; m; m = m->next)
                if (m->mode.bpp == mode.bpp) d->canwindow = 1;
        }
}

// With a kind flag, takes the first device of that kind and leaves its windowed flag alone;
// otherwise runs the four passes, which set it. The window flags are refreshed first because the
// window passes depend on them.
int32_t D3DENUM_selectdefaultdevice(unsigned flags)
{
    D3DENUM_updatewindowedability();
    if (flags & (DEVENUM_RGB | DEVENUM_REFERENCE | DEVENUM_FIRSTHARDWARE | DEVENUM_OTHERHARDWARE))
    {
        for (DriverRecord* drv = driverlist; drv; drv = drv->next)
            for (DeviceRecord* d = drv->firstdevice; d; d = d->next)
            {
                bool rgb = !d->hardware && PVID_sameguid(&d->guid, &PVID_GUID_RGBDEVICE);
                bool ref = PVID_sameguid(&d->guid, &PVID_GUID_REFDEVICE);
                bool fits = ((flags & DEVENUM_RGB) && rgb) || ((flags & DEVENUM_REFERENCE) && ref);
                // Devices that are neither RGB nor reference are matched by their driver's place:
                // the head of driverlist for one flag, any later driver for the other.
                if (!rgb && !ref)
                {
                    if ((flags & DEVENUM_FIRSTHARDWARE) && drv == driverlist) fits = true;
                    if ((flags & DEVENUM_OTHERHARDWARE) && drv != driverlist) fits = true;
                }
                if (fits)
                {
                    selecteddriver = drv;
                    drv->currentdevice = d;
                    return 0;
                }
            }
        return DEVENUM_ERR_NOMATCH;
    }
    // The flags only remove passes: DEVENUM_SOFTWARE leaves 1 and 3, DEVENUM_FULLSCREEN leaves 2
    // and 3, and both together leave only 3.
    for (int pass = 0; pass < 4; pass++)
    {
        bool hardwarepass = pass == 0 || pass == 2;
        bool windowpass = pass < 2;
        if ((flags & DEVENUM_SOFTWARE) && hardwarepass) continue;
        if ((flags & DEVENUM_FULLSCREEN) && windowpass) continue;
        for (DriverRecord* drv = driverlist; drv; drv = drv->next)
        {
            if (windowpass && !(drv->hwcaps.caps2 & PVID_CAPS2_CANRENDERWINDOWED)) continue;
            for (DeviceRecord* d = drv->firstdevice; d; d = d->next)
            {
                if (windowpass && !d->canwindow) continue;
                if ((d->hardware != 0) != hardwarepass) continue;
                // Records which sort of pass found the device. The start-up code reads it and
                // refuses a device with 0 here.
                d->windowed = windowpass ? 1 : 0;
                selecteddriver = drv;
                drv->currentdevice = d;
                return 0;
            }
        }
    }
    // Reached only when no pass found a fit. Devices that were seen but unsuitable give one of two
    // errors, depending on whether a reference device was among them.
    if (!somedevicefound) return DEVENUM_ERR_NONEFOUND;
    return refrastfound ? DEVENUM_ERR_NONEFITS : DEVENUM_ERR_TRYREFERENCE;
}

// Success promises a driver but not a device: currentdevice is null when all the kept devices are
// software without RGB, so callers must test it. Either output pointer may be null, and on failure
// neither output is written.
int32_t D3DENUM_getselecteddevice(DriverRecord** driver, DeviceRecord** device)
{
    if (!selecteddriver) return DEVENUM_ERR_NONEFOUND;
    if (driver) *driver = selecteddriver;
    if (device) *device = selecteddriver->currentdevice;
    return 0;
}

DriverRecord* D3DENUM_firstdriver()
{
    return driverlist;
}

// --- The driver dialog ---

namespace
{
struct Choice
{
    DriverRecord* driver;
    DeviceRecord* device;
    ModeRecord* mode;
    int windowed;
};
// oldchoice is the state when the dialog opened, newchoice the one being edited. The records are
// written only on OK, so Cancel has nothing to undo.
Choice oldchoice, newchoice;
} // namespace

// Empties and refills all three lists, since the devices depend on the driver and the modes on the
// device. A null driver or device falls back to the first one.
void D3DENUM_filldialoglists(int dialog, DriverRecord* driver, DeviceRecord* device, ModeRecord* mode,
                             int windowed)
{
    if (!driver) driver = D3DENUM_firstdriver();
    if (!driver) return;
    if (!device) device = driver->firstdevice;
    PDLG_listclear(dialog, IDC_DRIVERLIST);
    PDLG_listclear(dialog, IDC_DEVICELIST);
    PDLG_listclear(dialog, IDC_MODELIST);
    for (DriverRecord* d = driverlist; d; d = d->next)
    {
        int i = PDLG_listadd(dialog, IDC_DRIVERLIST, d->description, (intptr_t)d);
        if (d == driver && i >= 0) PDLG_listsetsel(dialog, IDC_DRIVERLIST, i);
    }
    for (DeviceRecord* d = driver->firstdevice; d; d = d->next)
    {
        int i = PDLG_listadd(dialog, IDC_DEVICELIST, d->name, (intptr_t)d);
        if (d == device && i >= 0) PDLG_listsetsel(dialog, IDC_DEVICELIST, i);
    }
    if (!device) return;
    if ((driver->hwcaps.caps2 & PVID_CAPS2_CANRENDERWINDOWED) && !driver->pguid && device->canwindow)
    {
        // The data value 0 marks this row; the other rows carry the address of a mode record,
        // which is never null. The dialog procedure tells them apart by that.
        int i = PDLG_listadd(dialog, IDC_MODELIST, "Windowed mode", 0);
        if (windowed && i >= 0) PDLG_listsetsel(dialog, IDC_MODELIST, i);
    }
    for (ModeRecord* m = device->firstmode; m; m = m->next)
    {
        int i = PDLG_listadd(dialog, IDC_MODELIST, m->text, (intptr_t)m);
        // The mode is highlighted only for full screen, because in a window the "Windowed mode"
        // row is the selected one.
        if (m == mode && !windowed && i >= 0) PDLG_listsetsel(dialog, IDC_MODELIST, i);
    }
}

intptr_t D3DENUM_dialogproc(int dialog, unsigned message, uintptr_t wparam, intptr_t lparam)
{
    (void)lparam;
    if (message == PDM_INITDIALOG)
    {
        DriverRecord* drv = selecteddriver;
        DeviceRecord* dev = drv ? drv->currentdevice : nullptr;
        // D3DENUM_userchangedevice has already stored the shell's window state in the device, so
        // this snapshot starts from what is on screen.
        oldchoice = {drv, dev, dev ? dev->currentmode : nullptr, dev ? dev->windowed : 0};
        newchoice = oldchoice;
        D3DENUM_filldialoglists(dialog, newchoice.driver, newchoice.device, newchoice.mode,
                                newchoice.windowed);
        return 1;
    }
    if (message != PWM_COMMAND) return 0;
    // The low word is the control and the high word its notification: 0x000203E9 gives id 1001,
    // the device list, and notification 2.
    int id = (int)(wparam & 0xFFFF);
    int notification = (int)((wparam >> 16) & 0xFFFF);
    if (id == PID_OK)
    {
        // An unchanged choice ends with 2, just like Cancel. The window procedure rebuilds the
        // environment only on 1, so pressing OK without a change costs no rebuild.
        if (newchoice.driver == oldchoice.driver && newchoice.device == oldchoice.device &&
            newchoice.mode == oldchoice.mode && newchoice.windowed == oldchoice.windowed)
        {
            PDLG_enddialog(dialog, 2);
            return 1;
        }
        selecteddriver = newchoice.driver;
        if (selecteddriver)
        {
            selecteddriver->currentdevice = newchoice.device;
            if (newchoice.device)
            {
                newchoice.device->currentmode = newchoice.mode;
                newchoice.device->windowed = newchoice.windowed;
            }
        }
        PDLG_enddialog(dialog, 1);
        return 1;
    }
    if (id == PID_CANCEL)
    {
        PDLG_enddialog(dialog, 2);
        return 1;
    }
    if (notification != PLBN_SELENDOK) return 0;
    if (id != IDC_DRIVERLIST && id != IDC_DEVICELIST && id != IDC_MODELIST) return 0;
    int sel = PDLG_listgetsel(dialog, id);
    if (sel < 0) return 1;
    intptr_t data = PDLG_listgetdata(dialog, id, sel);
    if (id == IDC_DRIVERLIST)
    {
        DriverRecord* d = (DriverRecord*)data;
        if (!ourdriver(d)) return 1;
        // Another driver brings its own current device, mode and window state, as the old ones
        // belong to the previous driver. Picking the same driver again keeps the pending edits.
        if (d != newchoice.driver)
        {
            newchoice.driver = d;
            newchoice.device = d->currentdevice;
            newchoice.mode = d->currentdevice ? d->currentdevice->currentmode : nullptr;
            newchoice.windowed = d->currentdevice ? d->currentdevice->windowed : 0;
        }
    }
    else if (id == IDC_DEVICELIST)
    {
        DeviceRecord* d = (DeviceRecord*)data;
        if (!ourdevice(newchoice.driver, d)) return 1;
        if (d != newchoice.device)
        {
            newchoice.device = d;
            newchoice.mode = d->currentmode;
            newchoice.windowed = d->windowed;
        }
    }
    else
    {
        // Choosing the window leaves newchoice.mode as it was, so the device keeps a valid current
        // mode.
        if (data == 0)
            newchoice.windowed = 1;
        else
        {
            ModeRecord* m = (ModeRecord*)data;
            if (!ourmode(newchoice.device, m)) return 1;
            newchoice.windowed = 0;
            newchoice.mode = m;
        }
    }
    // Refilled after each pick so that the dependent lists and the highlighted rows match
    // newchoice.
    D3DENUM_filldialoglists(dialog, newchoice.driver, newchoice.device, newchoice.mode, newchoice.windowed);
    return 1;
}

bool D3DENUM_adddialogitem(PdlgTemplate* t, int kind, const char* text, int x, int y, int w, int h, int id)
{
    return PDLG_additem(t, kind, text, x, y, w, h, id);
}

bool D3DENUM_builddialogtemplate(PdlgTemplate* t)
{
    if (!t) return false;
    PDLG_begintemplate(t, "Select New Direct3D Driver", 179, 84);
    // Through the ok chain, the first item that cannot be added stops the rest, and the caller
    // then drops the template.
    bool ok = D3DENUM_adddialogitem(t, PDLG_DEFBUTTON, "OK", 65, 65, 51, 14, PID_OK);
    ok = ok && D3DENUM_adddialogitem(t, PDLG_BUTTON, "Cancel", 123, 65, 51, 14, PID_CANCEL);
    ok = ok && D3DENUM_adddialogitem(t, PDLG_DROPLIST, "", 36, 5, 138, 45, IDC_DRIVERLIST);
    ok = ok && D3DENUM_adddialogitem(t, PDLG_DROPLIST, "", 36, 24, 138, 45, IDC_DEVICELIST);
    ok = ok && D3DENUM_adddialogitem(t, PDLG_DROPLIST, "", 36, 44, 138, 45, IDC_MODELIST);
    ok = ok && D3DENUM_adddialogitem(t, PDLG_LABEL, "Driver:", 5, 5, 22, 13, -1);
    ok = ok && D3DENUM_adddialogitem(t, PDLG_LABEL, "Device:", 5, 24, 25, 13, -1);
    ok = ok && D3DENUM_adddialogitem(t, PDLG_LABEL, "Mode:", 5, 44, 22, 13, -1);
    return ok;
}

// Returns 1 when a new choice was stored, 2 when nothing changed, and -1 when there is no driver
// or the template could not be made. It only updates the selection; rebuilding the environment is
// left to the caller.
int D3DENUM_userchangedevice(int window, int windowed)
{
    if (!selecteddriver) return -1;
    D3DENUM_updatewindowedability();
    // The full-screen command flips the shell's own flag, so the caller's value is copied into the
    // record before the dialog takes its snapshot.
    if (selecteddriver->currentdevice) selecteddriver->currentdevice->windowed = windowed;
    PdlgTemplate* t = (PdlgTemplate*)oswin_malloc("driverdialogtemplate", sizeof(PdlgTemplate));
    if (!t) return -1;
    memset(t, 0, sizeof *t);
    if (!D3DENUM_builddialogtemplate(t))
    {
        oswin_free(t);
        return -1;
    }
    intptr_t result = PDLG_dialogbox(t, window, D3DENUM_dialogproc, 0);
    // The template is kept until the dialog has returned its result, and is freed whatever that
    // result is.
    oswin_free(t);
    return (int)result;
}
