// test_d3denum.cpp: device enumeration, the default choice, the driver dialog, and the build of
// the 3D environment: every failing step's code with nothing left alive, the software fallback,
// windowed and full-screen builds, lost surfaces and reference counts.
#include "platform/device3d.h"
#include "platform/dialog.h"
#include "platform/headless.h"
#include "platform/system.h"
#include "platform/video.h"
#include "platform/window.h"
#include "shell/app.h"
#include "shell/d3denum.h"
#include "shell/deviceobjects.h"
#include "shell/environment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// The number goes into the last byte and the first byte is fixed, so identifiers differ exactly
// when n differs. Give each hardware device a test opens by identifier its own n: the depth format
// test looks up devices 1, 3 and 4 this way.
PVID_Guid guid(uint8_t n)
{
    PVID_Guid g{};
    g.bytes[0] = 0x42;
    g.bytes[15] = n;
    return g;
}

// A device counts as hardware here by having its hw capabilities filled and sw left at zero;
// swdevice does the reverse. The stencil depth format is listed ahead of the plain 16-bit one, so
// a build that asks for no stencil has to look past the first entry.
PVID_CatDevice hwdevice(const char* name, uint8_t id, uint32_t depths = PVID_DEPTH16 | PVID_DEPTH32)
{
    PVID_CatDevice d{};
    d.guid = guid(id);
    snprintf(d.name, sizeof d.name, "%s", name);
    snprintf(d.description, sizeof d.description, "%s", name);
    d.hw = {1, PVID_COLORMODEL_RGB, depths, 0};
    d.sw = {};
    d.zformats[0] = {PVID_PF_ZBUFFER | PVID_PF_STENCIL, 32};
    d.zformats[1] = {PVID_PF_ZBUFFER, 16};
    d.zformatcount = 2;
    return d;
}

// The identifier comes from the caller because software devices go by the fixed PVID_GUID_
// constants, and the same constant can stand under several drivers, as it does in machine().
PVID_CatDevice swdevice(const char* name, const PVID_Guid& g, uint32_t depths = PVID_DEPTH16 | PVID_DEPTH32)
{
    PVID_CatDevice d{};
    d.guid = g;
    snprintf(d.name, sizeof d.name, "%s", name);
    snprintf(d.description, sizeof d.description, "%s", name);
    d.sw = {1, PVID_COLORMODEL_RGB, depths, 0};
    d.zformats[0] = {PVID_PF_ZBUFFER, 16};
    d.zformatcount = 1;
    return d;
}

// The primary driver carries no identifier, which enumeration shows as a null pguid; any other
// driver gets one from id. For the primary, id has no effect on the result.
PVID_CatDriver driver(bool primary, uint8_t id, bool canwindow = true)
{
    PVID_CatDriver d{};
    d.hasguid = !primary;
    if (!primary) d.guid = guid(id);
    // The primary's text has no %d; printf-style functions evaluate surplus arguments and ignore
    // them, so one call serves both texts.
    snprintf(d.description, sizeof d.description, primary ? "Primary Display Driver" : "Secondary Adapter %d",
             id);
    snprintf(d.name, sizeof d.name, primary ? "display" : "adapter%d", id);
    d.hwcaps = {380, canwindow ? PVID_CAPS2_CANRENDERWINDOWED : 0u, 16u << 20};
    // The order matters to the tests. With the 8-bit entry dropped, 800 x 600 x 16 becomes the
    // first mode, and the dialog cases pick modes by their position in what remains.
    const int modes[][3] = {{320, 200, 8}, {800, 600, 16}, {640, 480, 16}, {640, 480, 32}, {1024, 768, 32}};
    for (auto& m : modes) d.modes[d.modecount++] = {m[0], m[1], m[2], 0};
    return d;
}

// Stores a copy of the device, so later changes to v do not reach the driver. The count is not
// compared with the array's size; callers keep within it.
void add(PVID_CatDriver& d, const PVID_CatDevice& v)
{
    d.devices[d.devicecount++] = v;
}

// The usual machine: a primary driver with a hardware device and the software RGB device, and a
// secondary adapter with its own hardware and software devices.
PVID_Catalogue machine(int desktopbpp)
{
    PVID_Catalogue c{};
    c.desktopbpp = desktopbpp;
    PVID_CatDriver p = driver(true, 0);
    add(p, hwdevice("Primary HAL", 1));
    add(p, swdevice("RGB Emulation", PVID_GUID_RGBDEVICE));
    PVID_CatDriver s = driver(false, 7);
    add(s, hwdevice("Secondary HAL", 2));
    add(s, swdevice("Secondary RGB", PVID_GUID_RGBDEVICE));
    // The drivers are copied into the catalogue only after their devices are added; a device added
    // to p or s after this point would not be in it.
    c.drivers[0] = p;
    c.drivers[1] = s;
    c.drivercount = 2;
    return c;
}

// Fixture for the tests below: a registered main window, an empty dialog script and fresh globals
// before each test, and a check afterwards that no display, surface or device outlived it. Tests
// that build an environment store it in the global framework, which TearDown then destroys.
class Shell : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body but TearDown still runs, which is why the
        // window is tested with PWIN_iswindow before it is destroyed there.
        ASSERT_TRUE(PWIN_startup());
        PWIN_registerclass("Render Window", PWIN_defaultproc);
        window = PWIN_createwindow("Render Window", "Emberwing", 640, 480);
        ASSERT_EQ(window, PWIN_MAINWINDOW);
        PSYS_clearscript();
        PDLG_resetmessageboxes();
        APP_resetglobals();
    }
    void TearDown() override
    {
        // Enumeration-only tests can leave framework null. A test that deletes it itself must set
        // it to null, or it would be deleted a second time here.
        if (framework)
        {
            // Has to come before the delete, since it works through the global framework to reach
            // the objects.
            D3DENUM_destroyobjects();
            delete framework;
            framework = nullptr;
        }
        D3DENUM_freedrivers();
        PVID_setcatalogue(nullptr);
        // The answers are discarded: the loop relies on asking for a step's failure also clearing
        // it, so that a failure armed by one test cannot strike a build in the next.
        for (int s = PVID_STEP_NONE + 1; s < PVID_STEP_COUNT; s++) PVID_injectedfailure((PVID_Step)s);
        PSYS_clearscript();
        APP_resetglobals();
        // Runs once the objects and the driver list are gone, so a leak is reported against the
        // test that caused it.
        expectnothingalive();
        if (PWIN_iswindow(window)) PWIN_destroywindow(window);
        PWIN_clearmessages();
    }
    int window = 0;
    static void expectnothingalive()
    {
        EXPECT_EQ(PVID_livedisplays(), 0);
        EXPECT_EQ(PVID_live3d(), 0);
        EXPECT_EQ(PVID_livesurfaces(), 0);
        EXPECT_EQ(PVID_liveclippers(), 0);
        EXPECT_EQ(PDEV_livedevices(), 0);
        EXPECT_EQ(PDEV_liveviewports(), 0);
    }
    static int32_t enumerate(const PVID_Catalogue& c)
    {
        PVID_setcatalogue(&c);
        // Whatever its name suggests, APP_restoresurfaces serves here as the confirm callback,
        // which is asked about a device and refuses it with a negative result, as the lambda in
        // ConfirmCallbackRejectsDevices does.
        return D3DENUM_enumeratedevices(APP_restoresurfaces);
    }
    // The result code is ignored and the pointer starts as null, so callers check for null to
    // notice that no device is selected. The driver output is optional and not wanted here.
    static DeviceRecord* selected()
    {
        DeviceRecord* d = nullptr;
        D3DENUM_getselecteddevice(nullptr, &d);
        return d;
    }
};

// --- Default selection ---

struct SelectCase
{
    const char* what;
    int desktopbpp;
    unsigned flags;
    int32_t result;
    const char* device; // expected selected device name (null: not checked)
    // 1 or 0 is compared with the device's flag; -1 leaves it unchecked.
    int windowed;
    const char* mode;
};

// Each row enumerates afresh and frees the list at its end, because selecting a device changes the
// stored records and would otherwise carry over into the next row.
TEST_F(Shell, DefaultSelectionTable)
{
    // The mode is the one kept for full screen, so the 32-bit desktop row expects a window and
    // still 640 x 480 x 16. On the 8-bit desktop the device renders at 16 and 32 bits only, so no
    // window is possible and windowed is 0. Flags combine: software with full screen has to
    // satisfy both.
    const SelectCase cases[] = {
        {"16-bit desktop", 16, 0, 0, "Primary HAL", 1, "640 x 480 x 16"},
        {"32-bit desktop", 32, 0, 0, "Primary HAL", 1, "640 x 480 x 16"},
        {"8-bit desktop: no window", 8, 0, 0, "Primary HAL", 0, "640 x 480 x 16"},
        {"software only", 16, DEVENUM_SOFTWARE, 0, "RGB Emulation", 1, nullptr},
        {"full screen only", 16, DEVENUM_FULLSCREEN, 0, "Primary HAL", 0, nullptr},
        {"software full screen", 16, DEVENUM_SOFTWARE | DEVENUM_FULLSCREEN, 0, "RGB Emulation", 0, nullptr},
        {"RGB emulation", 16, DEVENUM_RGB, 0, "RGB Emulation", -1, nullptr},
        {"reference rasteriser absent", 16, DEVENUM_REFERENCE, (int32_t)0x81000005, nullptr, -1, nullptr},
        {"primary HAL", 16, DEVENUM_FIRSTHARDWARE, 0, "Primary HAL", -1, nullptr},
        {"secondary HAL", 16, DEVENUM_OTHERHARDWARE, 0, "Secondary HAL", -1, nullptr},
    };
    for (const SelectCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(enumerate(machine(c.desktopbpp)), 0);
        int32_t r = D3DENUM_selectdefaultdevice(c.flags);
        EXPECT_EQ(r, c.result);
        // The row for the absent reference rasteriser expects an error code, so what stays
        // selected is not looked at.
        if (c.device)
        {
            DeviceRecord* d = selected();
            ASSERT_NE(d, nullptr);
            EXPECT_STREQ(d->name, c.device);
            if (c.windowed >= 0)
            {
                EXPECT_EQ(d->windowed, c.windowed);
            }
            if (c.mode)
            {
                EXPECT_STREQ(d->currentmode->text, c.mode);
            }
        }
        D3DENUM_freedrivers();
    }
}

TEST_F(Shell, EnumerationKeepsOnlyUsableDevicesAndModes)
{
    ASSERT_EQ(enumerate(machine(16)), 0);
    DriverRecord* p = D3DENUM_firstdriver();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->pguid, nullptr);
    ASSERT_NE(p->next, nullptr);
    DriverRecord* s = p->next;
    // The secondary adapter's software device is never listed.
    ASSERT_NE(s->firstdevice, nullptr);
    EXPECT_STREQ(s->firstdevice->name, "Secondary HAL");
    EXPECT_EQ(s->firstdevice->next, nullptr);
    // 8-bit modes are dropped; the secondary driver's devices can window but are never windowed.
    int modes = 0;
    // Of the driver's five modes only 320 x 200 x 8 goes, which leaves four.
    for (ModeRecord* m = p->firstdevice->firstmode; m; m = m->next, modes++) EXPECT_NE(m->mode.bpp, 8);
    EXPECT_EQ(modes, 4);
    // List order is the driver's own order. The first entry is not the current mode: that is 640 x
    // 480 x 16, which is preferred when present.
    EXPECT_STREQ(p->firstdevice->firstmode->text, "800 x 600 x 16");
    EXPECT_EQ(s->firstdevice->canwindow, 1);
    EXPECT_EQ(s->firstdevice->windowed, 0);
    // Enumeration ends with a selection already made, without a call to
    // D3DENUM_selectdefaultdevice; other tests depend on this when they call selected() straight
    // after enumerate().
    EXPECT_EQ(selecteddriver, p);
}

TEST_F(Shell, RenderDepthsFilterModesAndADeviceWithoutModesIsDropped)
{
    PVID_Catalogue c{};
    c.desktopbpp = 16;
    PVID_CatDriver p = driver(true, 0);
    add(p, hwdevice("Only 24", 1, PVID_DEPTH24)); // no 24-bit modes: dropped
    add(p, swdevice("RGB Emulation", PVID_GUID_RGBDEVICE, PVID_DEPTH32));
    c.drivers[0] = p;
    c.drivercount = 1;
    ASSERT_EQ(enumerate(c), 0);
    DriverRecord* d = D3DENUM_firstdriver();
    ASSERT_NE(d->firstdevice, nullptr);
    EXPECT_STREQ(d->firstdevice->name, "RGB Emulation");
    EXPECT_EQ(d->firstdevice->next, nullptr);
    // The dropped hardware device never became current; only 32-bit modes, the first is current.
    EXPECT_EQ(d->currentdevice, d->firstdevice);
    // The 32-bit filter leaves 640 x 480 x 32 and 1024 x 768 x 32. The preferred 640 x 480 x 16 is
    // not among them, so the first mode of the list is current.
    EXPECT_STREQ(d->firstdevice->currentmode->text, "640 x 480 x 32");
    // A 16-bit desktop: no 16-bit mode, so no window; the full-screen pass takes it.
    EXPECT_EQ(d->firstdevice->windowed, 0);
    EXPECT_EQ(d->firstdevice->canwindow, 0);
}

struct FailCase
{
    const char* what;
    int32_t result;
};

TEST_F(Shell, EnumerationFailures)
{
    // No device at all, only the null device, no usable mode, and the same with a reference rasteriser.
    PVID_Catalogue none{};
    none.desktopbpp = 16;
    none.drivers[0] = driver(true, 0);
    none.drivercount = 1;
    // Each catalogue starts as a copy of a simpler one and differs from it in one respect, so a
    // changed result code can be put down to that difference.
    PVID_Catalogue null = none;
    add(null.drivers[0], swdevice("Null", PVID_GUID_NULLDEVICE));
    PVID_Catalogue nomodes = none;
    add(nomodes.drivers[0], hwdevice("HAL", 1, PVID_DEPTH24));
    // Keeps the unusable hardware device and adds a reference device that has no 24-bit mode
    // either. Finding the reference device alone moves the code from 0x81000002 to 0x81000003.
    PVID_Catalogue refnomodes = nomodes;
    add(refnomodes.drivers[0], swdevice("Reference", PVID_GUID_REFDEVICE, PVID_DEPTH24));
    PVID_Catalogue nolib = machine(16);
    nolib.nolibrary = true;
    // Both drivers have to fail: one that still worked would supply a device. The result is the
    // same code as for a machine with no device.
    PVID_Catalogue broken = machine(16);
    broken.drivers[0].fails = true;
    broken.drivers[1].fails = true;
    struct
    {
        const char* what;
        const PVID_Catalogue* cat;
        int32_t result;
    } cases[] = {
        {"no device", &none, (int32_t)0x81000001},
        {"null device only", &null, (int32_t)0x81000001},
        {"no usable mode", &nomodes, (int32_t)0x81000002},
        {"reference found", &refnomodes, (int32_t)0x81000003},
        {"no library", &nolib, (int32_t)0x81000004},
        {"drivers fail", &broken, (int32_t)0x81000001},
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(enumerate(*c.cat), c.result);
        // A failed enumeration leaves no driver in the list, so the D3DENUM_freedrivers call that
        // follows also covers freeing an empty list.
        EXPECT_EQ(D3DENUM_firstdriver(), nullptr);
        D3DENUM_freedrivers();
    }
    // The list is empty by now, so asking for the selection reports that there is no device, and
    // the dialog returns -1, distinct from its 1 for a change and 2 for none.
    DriverRecord* drv = (DriverRecord*)1;
    EXPECT_EQ(D3DENUM_getselecteddevice(&drv, nullptr), (int32_t)0x81000001);
    EXPECT_EQ(D3DENUM_userchangedevice(PWIN_MAINWINDOW, 1), -1);
}

TEST_F(Shell, ConfirmCallbackRejectsDevices)
{
    PVID_setcatalogue(nullptr);
    // A lambda without captures converts to the plain function pointer the callback parameter
    // needs. Refusing every device gives the same code as devices without a usable mode.
    auto refuse = [](const PVID_DeviceDesc*) -> int32_t { return -1; };
    EXPECT_EQ(D3DENUM_enumeratedevices(refuse), (int32_t)0x81000002);
    D3DENUM_freedrivers();
    // This machine: the software RGB device, windowed, 640 x 480 x 16.
    ASSERT_EQ(D3DENUM_enumeratedevices(APP_restoresurfaces), 0);
    // With a null catalogue the enumeration falls back to this machine's own devices, which the
    // build tests below use as well.
    DeviceRecord* d = selected();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->hardware, 0);
    EXPECT_EQ(d->windowed, 1);
    EXPECT_STREQ(d->currentmode->text, "640 x 480 x 16");
}

// --- The driver dialog ---

struct DialogCase
{
    const char* what;
    // Passed to the dialog as its starting state, and changes are judged against it: choosing list
    // entry 0 and OK gives 2 when starting windowed but 1 when starting full screen.
    bool startwindowed;
    // answers: kind, control, list index
    int answers[4][3];
    // 1 when OK stores a change; 2 when OK finds nothing changed or the dialog is cancelled.
    int result;
    int windowed;       // stored windowed flag afterwards
    const char* mode;   // stored current mode afterwards
    const char* device; // stored current device afterwards
};

// Plays scripted answers into the dialog and checks what ends up stored. Control 1000 is the
// driver list, 1001 the device list and 1002 the mode list, where entry 0 means windowed and entry
// 4 is 1024 x 768 x 32. A choice only takes effect with OK, so the same choice followed by Cancel
// keeps 640 x 480 x 16.
TEST_F(Shell, DriverDialogSequences)
{
    // Mode list of the primary HAL: "Windowed mode", then 800x600x16, 640x480x16, 640x480x32, 1024x768x32.
    const DialogCase cases[] = {
        {"OK unchanged", true, {{PSCR_ANS_OK, 1, 0}}, 2, 1, "640 x 480 x 16", "Primary HAL"},
        {"Cancel", true, {{PSCR_ANS_CANCEL, 2, 0}}, 2, 1, "640 x 480 x 16", "Primary HAL"},
        {"another mode",
         true,
         {{PSCR_ANS_SELECT, 1002, 4}, {PSCR_ANS_OK, 1, 0}},
         1,
         0,
         "1024 x 768 x 32",
         "Primary HAL"},
        {"mode then Cancel",
         true,
         {{PSCR_ANS_SELECT, 1002, 4}, {PSCR_ANS_CANCEL, 2, 0}},
         2,
         1,
         "640 x 480 x 16",
         "Primary HAL"},
        {"windowed chosen again",
         true,
         {{PSCR_ANS_SELECT, 1002, 0}, {PSCR_ANS_OK, 1, 0}},
         2,
         1,
         "640 x 480 x 16",
         "Primary HAL"},
        {"full screen to windowed",
         false,
         {{PSCR_ANS_SELECT, 1002, 0}, {PSCR_ANS_OK, 1, 0}},
         1,
         1,
         "640 x 480 x 16",
         "Primary HAL"},
        {"full screen, same mode",
         false,
         {{PSCR_ANS_SELECT, 1002, 2}, {PSCR_ANS_OK, 1, 0}},
         2,
         0,
         "640 x 480 x 16",
         "Primary HAL"},
        {"mode there and back",
         true,
         {{PSCR_ANS_SELECT, 1002, 1}, {PSCR_ANS_SELECT, 1002, 0}, {PSCR_ANS_OK, 1, 0}},
         1,
         1,
         "800 x 600 x 16",
         "Primary HAL"},
        {"another device",
         true,
         {{PSCR_ANS_SELECT, 1001, 1}, {PSCR_ANS_OK, 1, 0}},
         1,
         1,
         nullptr,
         "RGB Emulation"},
        // Another driver brings its own current device and mode; it is never windowed.
        {"another driver",
         true,
         {{PSCR_ANS_SELECT, 1000, 1}, {PSCR_ANS_OK, 1, 0}},
         1,
         0,
         "640 x 480 x 16",
         "Secondary HAL"},
    };
    for (const DialogCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(enumerate(machine(16)), 0);
        // Answers that an earlier row left unused must not reach this row's dialog, so the script
        // is emptied before new ones are queued.
        PSYS_clearscript();
        PSYS_resetsteps();
        for (auto& a : c.answers)
        {
            // Rows of the answer table not written in a case are zero, and a zero kind ends the
            // list.
            if (!a[0]) break;
            PsysScriptEvent e{0, PSCR_DIALOG, a[0], a[1], a[2]};
            ASSERT_TRUE(PSYS_addscriptevent(&e));
        }
        // The answers are queued before this call because the dialog takes them while it is open
        // and returns only when it closes.
        EXPECT_EQ(D3DENUM_userchangedevice(PWIN_MAINWINDOW, c.startwindowed ? 1 : 0), c.result);
        DeviceRecord* d = selected();
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(d->name, c.device);
        EXPECT_EQ(d->windowed, c.windowed);
        if (c.mode)
        {
            EXPECT_STREQ(d->currentmode->text, c.mode);
        }
        D3DENUM_freedrivers();
    }
}

// --- Building the environment ---

struct StepCase
{
    const char* what;
    bool fullscreen;
    PVID_Step step;
    int32_t injected; // 0: the step's ordinary failure
    int32_t result;
};

// One framework serves all rows, so each failed build must also leave it fit for the next attempt.
// The clipper step belongs to windowed builds and the display mode step to full-screen ones, hence
// the fullscreen column.
TEST_F(Shell, EachBuildStepFailsWithItsCodeAndLeavesNothing)
{
    // When a step fails with this video memory error, the build returns it unchanged in place of
    // the step's own code: the primary surface gives 0x82000007 for an ordinary failure but
    // 0x8876017C for this one.
    const int32_t vidmem = (int32_t)0x8876017C;
    const StepCase cases[] = {
        {"display", false, PVID_STEP_CREATEDISPLAY, 0, (int32_t)0x82000001},
        {"cooperative level", false, PVID_STEP_COOPERATIVELEVEL, 0, (int32_t)0x82000002},
        {"3D interface", false, PVID_STEP_CREATE3D, 0, (int32_t)0x82000003},
        {"find device", false, PVID_STEP_FINDDEVICE, 0, (int32_t)0x82000003},
        {"primary", false, PVID_STEP_PRIMARY, 0, (int32_t)0x82000007},
        {"primary, video memory", false, PVID_STEP_PRIMARY, vidmem, vidmem},
        {"clipper", false, PVID_STEP_CLIPPER, 0, (int32_t)0x82000008},
        {"back buffer", false, PVID_STEP_BACKBUFFER, 0, (int32_t)0x8200000A},
        {"z-buffer", false, PVID_STEP_ZBUFFER, 0, (int32_t)0x82000005},
        {"z-buffer, video memory", false, PVID_STEP_ZBUFFER, vidmem, vidmem},
        {"device", false, PVID_STEP_DEVICE, 0, (int32_t)0x82000004},
        {"viewport", false, PVID_STEP_VIEWPORT, 0, (int32_t)0x82000006},
        {"display mode", true, PVID_STEP_DISPLAYMODE, 0, (int32_t)0x82000009},
        {"flip chain", true, PVID_STEP_PRIMARY, 0, (int32_t)0x82000007},
        {"attached back buffer", true, PVID_STEP_BACKBUFFER, vidmem, vidmem},
        {"full-screen device", true, PVID_STEP_DEVICE, 0, (int32_t)0x82000004},
    };
    PVID_setcatalogue(nullptr);
    // Allocation, D3DENUM_frameworkconstruct and D3DENUM_initialize go in this order; the build
    // works on the global framework and takes no pointer to it.
    framework = new Framework;
    D3DENUM_frameworkconstruct(framework);
    const PVID_ModeDesc mode = {640, 480, 16, 0};
    const unsigned flags = ENV_BUILD_BACKBUFFER | ENV_BUILD_ZBUFFER;
    for (const StepCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        PVID_failstep(c.step, c.injected);
        EXPECT_EQ(D3DENUM_initialize(PWIN_MAINWINDOW, nullptr, &PVID_GUID_RGBDEVICE, &mode,
                                     flags | (c.fullscreen ? (unsigned)ENV_BUILD_FULLSCREEN : 0u)),
                  c.result);
        // The result code alone cannot show which step failed, since creating the 3D interface and
        // finding the device share 0x82000003. A failure no longer pending shows that the armed
        // step was the one that used it.
        EXPECT_EQ(PVID_injectedfailure(c.step), 0) << "the step was not reached";
        EXPECT_EQ(framework->device, nullptr);
        EXPECT_EQ(framework->frontbuffer, nullptr);
        expectnothingalive();
        // In the full-screen rows this also proves that a build failing late, such as at the
        // device, puts the window back.
        EXPECT_FALSE(PWIN_isfullscreen());
    }
    // 0x80070057 is the standard Windows code for an invalid argument. A window is required in
    // both kinds of build, a mode in a full-screen one.
    EXPECT_EQ(D3DENUM_initialize(0, nullptr, &PVID_GUID_RGBDEVICE, &mode, flags), (int32_t)0x80070057);
    EXPECT_EQ(D3DENUM_initialize(PWIN_MAINWINDOW, nullptr, &PVID_GUID_RGBDEVICE, nullptr,
                                 flags | ENV_BUILD_FULLSCREEN),
              (int32_t)0x80070057);
    expectnothingalive();
}

TEST_F(Shell, WindowedAndFullScreenBuilds)
{
    PVID_setcatalogue(nullptr);
    framework = new Framework;
    D3DENUM_frameworkconstruct(framework);
    const PVID_ModeDesc mode = {800, 600, 16, 0};
    const unsigned flags = ENV_BUILD_BACKBUFFER | ENV_BUILD_ZBUFFER;

    ASSERT_EQ(D3DENUM_initialize(PWIN_MAINWINDOW, nullptr, &PVID_GUID_RGBDEVICE, &mode, flags), 0);
    Framework* fw = framework;
    int cw = 0, ch = 0;
    // A windowed build takes its size from the window's client area, not from the 800 x 600 mode
    // passed in, so the expected size is read from the window.
    PWIN_clientsize(&cw, &ch);
    EXPECT_EQ(fw->renderwidth, cw);
    EXPECT_EQ(fw->renderheight, ch);
    // In a window the frame is copied to a clipped front buffer, so there is no flip chain, and
    // the depth buffer is attached to the separate back buffer that is drawn into.
    EXPECT_FALSE(fw->frontbuffer->caps & PVID_SURF_FLIP);
    EXPECT_NE(fw->frontbuffer->clipper, nullptr);
    EXPECT_EQ(fw->rendertarget, fw->backbuffer);
    EXPECT_EQ(fw->backbuffer->width, cw);
    EXPECT_EQ(fw->backbuffer->attached, fw->zbuffer);
    EXPECT_EQ(fw->zbuffer->bpp, 16);
    EXPECT_EQ(PDEV_rendertarget(fw->device), fw->backbuffer);
    // The software device gets its surfaces in system memory; the depth format test sees video
    // memory for a hardware device.
    EXPECT_EQ(fw->surfacememory, PVID_SURF_SYSTEMMEMORY);
    int before = PVID_presentcount();
    EXPECT_EQ(D3DENUM_showframe(), 0);
    EXPECT_EQ(PVID_presentcount(), before + 1);
    // Lost surfaces: the frame reports it, the restore brings them back.
    PVID_losesurfaces();
    EXPECT_EQ(D3DENUM_showframe(), PVID_ERR_SURFACELOST);
    D3DENUM_restoresurfaces();
    EXPECT_EQ(D3DENUM_showframe(), 0);
    D3DENUM_movewindowed(100, 50);
    // The rectangle holds left, top, right and bottom in screen coordinates: moving to (100, 50)
    // puts the left edge at 100 and the bottom at 50 plus the client height.
    EXPECT_EQ(fw->screenrect[0], 100);
    EXPECT_EQ(fw->screenrect[3], 50 + ch);
    EXPECT_EQ(D3DENUM_destroyobjects(), 0);
    expectnothingalive();

    // Rebuilds in the same framework, which shows that D3DENUM_destroyobjects leaves it reusable.
    ASSERT_EQ(D3DENUM_initialize(PWIN_MAINWINDOW, nullptr, &PVID_GUID_RGBDEVICE, &mode,
                                 flags | ENV_BUILD_FULLSCREEN),
              0);
    EXPECT_TRUE(PWIN_isfullscreen());
    EXPECT_EQ(fw->renderwidth, 800);
    EXPECT_EQ(fw->renderheight, 600);
    EXPECT_TRUE(fw->frontbuffer->caps & PVID_SURF_FLIP);
    EXPECT_EQ(fw->frontbuffer->attached, fw->backbuffer);
    EXPECT_EQ(fw->viewportrect[2], 800);
    // A flip exchanges the pixel memory of the two surfaces while the surface objects stay in
    // place, so the pointer is saved first and looked for in the back buffer afterwards.
    uint32_t* before_front = fw->frontbuffer->pixels;
    EXPECT_EQ(D3DENUM_showframe(), 0);
    EXPECT_EQ(fw->backbuffer->pixels, before_front); // flipped
    EXPECT_EQ(D3DENUM_destroyobjects(), 0);
    EXPECT_FALSE(PWIN_isfullscreen());
    expectnothingalive();
    // Showing a frame with no environment built returns an error code.
    EXPECT_EQ(D3DENUM_showframe(), (int32_t)0x8200000E);
}

TEST_F(Shell, DestroyReportsObjectsStillReferenced)
{
    PVID_setcatalogue(nullptr);
    framework = new Framework;
    D3DENUM_frameworkconstruct(framework);
    const PVID_ModeDesc mode = {640, 480, 16, 0};
    ASSERT_EQ(D3DENUM_initialize(PWIN_MAINWINDOW, nullptr, &PVID_GUID_RGBDEVICE, &mode,
                                 ENV_BUILD_BACKBUFFER | ENV_BUILD_ZBUFFER),
              0);
    // The extra reference makes the device outlive the framework's own release. Destroying reports
    // that but still clears framework->device, so the saved pointer is the one way left to release
    // it. That release returns 0, which shows the framework had given up its share, and without it
    // TearDown would count a live device.
    Device3D* held = framework->device;
    PDEV_addref(held);
    EXPECT_EQ(D3DENUM_destroyobjects(), (int32_t)0x8200000B);
    EXPECT_EQ(framework->device, nullptr);
    EXPECT_EQ(PDEV_release(held), 0);
}

TEST_F(Shell, DepthFormatRuleAndDevicesWithoutDepth)
{
    PVID_Catalogue c = machine(16);
    // A reference into the catalogue, so the formats set below change c itself before it is
    // installed.
    PVID_CatDevice& hal = c.drivers[0].devices[0];
    // Exact flags: the stencil format is skipped; the first 16-bit plain format wins over a later one.
    hal.zformats[0] = {PVID_PF_ZBUFFER | PVID_PF_STENCIL, 16};
    hal.zformats[1] = {PVID_PF_ZBUFFER, 24};
    hal.zformats[2] = {PVID_PF_ZBUFFER, 16};
    hal.zformats[3] = {PVID_PF_ZBUFFER, 32};
    hal.zformatcount = 4;
    PVID_CatDevice nodepth = hwdevice("No depth", 3);
    // Declaring that it needs no depth buffer lets this device build without one although the
    // flags ask for it. The stencil-only device makes no such claim and fails at the z-buffer
    // step.
    nodepth.hw.hsrcaps = PVID_HSR_NOZBUFFER;
    nodepth.zformatcount = 0;
    c.drivers[0].devices[c.drivers[0].devicecount++] = nodepth;
    PVID_CatDevice stencilonly = hwdevice("Stencil only", 4);
    stencilonly.zformats[0] = {PVID_PF_ZBUFFER | PVID_PF_STENCIL, 16};
    stencilonly.zformatcount = 1;
    c.drivers[0].devices[c.drivers[0].devicecount++] = stencilonly;
    PVID_setcatalogue(&c);
    framework = new Framework;
    D3DENUM_frameworkconstruct(framework);
    const PVID_ModeDesc mode = {640, 480, 16, 0};
    const unsigned flags = ENV_BUILD_BACKBUFFER | ENV_BUILD_ZBUFFER;
    // Named variables because D3DENUM_initialize takes the identifier by address. They match the
    // devices made with ids 1, 3 and 4.
    PVID_Guid g1 = guid(1), g3 = guid(3), g4 = guid(4);

    ASSERT_EQ(D3DENUM_initialize(PWIN_MAINWINDOW, nullptr, &g1, &mode, flags), 0);
    EXPECT_EQ(framework->zformat.flags, PVID_PF_ZBUFFER);
    EXPECT_EQ(framework->zformat.bits, 16u);
    EXPECT_EQ(framework->surfacememory, PVID_SURF_VIDEOMEMORY);
    D3DENUM_destroyobjects();
    // With the stencil flag the exact match reverses: entry 0, skipped in the build before, is now
    // the one chosen.
    ASSERT_EQ(D3DENUM_initialize(PWIN_MAINWINDOW, nullptr, &g1, &mode, flags | ENV_BUILD_STENCIL), 0);
    EXPECT_EQ(framework->zformat.flags, PVID_PF_ZBUFFER | PVID_PF_STENCIL);
    D3DENUM_destroyobjects();
    ASSERT_EQ(D3DENUM_initialize(PWIN_MAINWINDOW, nullptr, &g3, &mode, flags), 0);
    EXPECT_EQ(framework->zbuffer, nullptr);
    EXPECT_NE(framework->device, nullptr);
    D3DENUM_destroyobjects();
    EXPECT_EQ(D3DENUM_initialize(PWIN_MAINWINDOW, nullptr, &g4, &mode, flags), (int32_t)0x82000005);
    // An 8-bit desktop cannot hold a windowed device.
    c.desktopbpp = 8;
    PVID_setcatalogue(&c);
    EXPECT_EQ(D3DENUM_initialize(PWIN_MAINWINDOW, nullptr, &g1, &mode, flags), (int32_t)0x8200000D);
}

TEST_F(Shell, HardwareFailureFallsBackToSoftwareOnce)
{
    ASSERT_EQ(enumerate(machine(16)), 0);
    ASSERT_EQ(selected()->hardware, 1);
    // Arms a single failure. The hardware device uses it up, so the second attempt, with the
    // software device, gets through and APP_init returns 0.
    PVID_failstep(PVID_STEP_DEVICE, 0);
    ASSERT_EQ(APP_init(PWIN_MAINWINDOW), 0);
    EXPECT_EQ(PDLG_messageboxcount(), 1);
    EXPECT_NE(strstr(PDLG_lastmessagetext(), "No 3D Device"), nullptr);
    EXPECT_NE(strstr(PDLG_lastmessagetext(), "Switching to software rasterizer."), nullptr);
    EXPECT_EQ(selected()->hardware, 0);
    EXPECT_STREQ(selected()->name, "RGB Emulation");
    ASSERT_NE(framework->device, nullptr);
    // The viewport and render state are read back to show that the fallback finished the whole
    // set-up, with the viewport covering the full render size.
    PDEV_ViewportDesc vd;
    PDEV_getviewportdesc(framework->viewport, &vd);
    EXPECT_EQ(vd.width, framework->renderwidth);
    EXPECT_EQ(vd.height, framework->renderheight);
    EXPECT_EQ(PDEV_getstate(framework->device, PDEV_TEXTUREPERSPECTIVE), 1);
    // The application's cleanup comes before the environment is destroyed, and the framework is
    // deleted after both. It is then set to null so that the second half starts without one.
    APP_finalcleanup();
    EXPECT_EQ(D3DENUM_destroyobjects(), 0);
    delete framework;
    framework = nullptr;
    D3DENUM_freedrivers();

    // No software device to fall back to: one box, and the failure is returned.
    PVID_Catalogue c = machine(16);
    // Device 0 is the hardware device, so a count of 1 cuts off the software device behind it;
    // limiting the catalogue to one driver removes the secondary adapter too.
    c.drivers[0].devicecount = 1;
    c.drivercount = 1;
    ASSERT_EQ(enumerate(c), 0);
    // Without this the box shown in the first half would still be counted and the expected 1 would
    // be 2.
    PDLG_resetmessageboxes();
    PVID_failstep(PVID_STEP_DEVICE, 0);
    EXPECT_EQ(APP_init(PWIN_MAINWINDOW), (int32_t)0x82000004);
    EXPECT_EQ(PDLG_messageboxcount(), 1);
    expectnothingalive();
}
} // namespace
