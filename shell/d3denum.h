// d3denum.h: the list of display drivers, their 3D devices and the display modes each device
// can render to, the default choice of device and mode, and the driver dialog in which the
// player picks another driver, device and mode, or windowed mode.
#pragma once
#include <cstdint>
#include "platform/video.h"

struct ModeRecord
{
    PVID_ModeDesc mode; // width, height, bits per pixel, refresh
    char text[40];      // "%ld x %ld x %ld"
    ModeRecord* next;
};

struct DeviceRecord
{
    PVID_Guid guid;
    PVID_Guid* pguid; // points at guid
    char name[40];
    PVID_DeviceDesc desc; // the hardware description of a hardware device, else the software one
    int hardware;
    int canwindow; // a mode of the desktop's bit depth exists (and the driver can render windowed)
    int windowed;  // the device runs in a window
    ModeRecord* currentmode;
    ModeRecord* firstmode;
    DeviceRecord* next;
};

struct DriverRecord
{
    PVID_Guid guid;   // zero for the primary display driver
    PVID_Guid* pguid; // null for the primary display driver
    char description[40];
    char name[40];
    PVID_Caps hwcaps;
    PVID_Caps helcaps;
    void* monitor;
    DeviceRecord* currentdevice;
    DeviceRecord* firstdevice;
    DriverRecord* next;
};

// A device is kept only when this returns 0 or more.
typedef int32_t (*D3DENUM_ConfirmCallback)(const PVID_DeviceDesc* desc);

// Flags of D3DENUM_selectdefaultdevice.
enum : unsigned
{
    DEVENUM_SOFTWARE = 1,       // software devices only
    DEVENUM_FULLSCREEN = 2,     // full-screen choices only (no device chosen for a window)
    DEVENUM_RGB = 4,            // the RGB software device
    DEVENUM_REFERENCE = 8,      // the reference device
    DEVENUM_FIRSTHARDWARE = 16, // a hardware device of the first driver
    DEVENUM_OTHERHARDWARE = 32, // a hardware device of a later driver
};

extern DriverRecord* driverlist;     // every kept driver, in enumeration order
extern DriverRecord* selecteddriver; // the driver the environment is built for

// Enumerates drivers, devices and modes and selects the default device; 0 or an error.
int32_t D3DENUM_enumeratedevices(D3DENUM_ConfirmCallback confirm);
int32_t D3DENUM_selectdefaultdevice(unsigned flags);
// Either output may be null; 0x81000001 when no driver is selected.
int32_t D3DENUM_getselecteddevice(DriverRecord** driver, DeviceRecord** device);
DriverRecord* D3DENUM_firstdriver();
void D3DENUM_updatewindowedability();
// Runs the driver dialog: 1 when a new choice was stored, 2 when nothing changed or it was
// cancelled, -1 when the dialog could not be made.
int D3DENUM_userchangedevice(int window, int windowed);
// Frees every record; called at shut-down and by tests.
void D3DENUM_freedrivers();

// The driver dialog's parts: the lists (driver 1000, device 1001, mode 1002), its procedure and
// its template ("Select New Direct3D Driver", 179 x 84).
struct PdlgTemplate;
void D3DENUM_filldialoglists(int dialog, DriverRecord* driver, DeviceRecord* device, ModeRecord* mode,
                             int windowed);
intptr_t D3DENUM_dialogproc(int dialog, unsigned message, uintptr_t wparam, intptr_t lparam);
bool D3DENUM_builddialogtemplate(PdlgTemplate* t);
// Appends one control (a visible child) to the template; false when it is full.
bool D3DENUM_adddialogitem(PdlgTemplate* t, int kind, const char* text, int x, int y, int w, int h, int id);
