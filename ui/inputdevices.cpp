// inputdevices.cpp: creation and release of the mouse and keyboard devices, the keyboard state
// and the message naming a failed creation step.
#include "ui/inputdevices.h"

#include "platform/dialog.h"
#include "core/globals.h"

// Opens the input system, then makes and configures a mouse and a keyboard, keeping the results in
// globals. Creation stops at the first failure without undoing the earlier steps, so these globals
// record how far it got. INPUT_releasedevices reads them to undo just that much.
int directinput = 0;
PinDevice* mousedevice = nullptr;
PinDevice* keyboarddevice = nullptr;
uint8_t keystate[256];

int INPUT_reporterror(int window, int code, const char* step)
{
    (void)code; // the box names the step only
    return PDLG_messagebox(window, step ? step : "", "DirectInput", PMB_ICONERROR);
}

namespace
{
// Set at the start of each INPUT_createdevices call, before any step can fail, so report needs
// only the step name.
int reportwindow = 0;
const char* reportcaption = nullptr;

// The failing step's box, with the caption of the program that creates the devices.
void report(const char* step)
{
    if (reportcaption)
        PDLG_messagebox(reportwindow, step, reportcaption, PMB_ICONERROR);
    else
        INPUT_reporterror(reportwindow, PIN_FAILED, step);
}
} // namespace

int INPUT_createdevices()
{
    return INPUT_createdevices(appwindow, nullptr);
}

int INPUT_createdevices(int window, const char* caption)
{
    reportwindow = window;
    reportcaption = caption;
    if (!PIN_create())
    {
        report("DirectInputCreate");
        return 0;
    }
    // Set before the devices are made, so that a later failure still leaves INPUT_releasedevices
    // knowing the system is open.
    directinput = 1;
    mousedevice = PIN_createdevice(PIN_MOUSE);
    if (!mousedevice)
    {
        report("CreateMouse");
        return 0;
    }
    keyboarddevice = PIN_createdevice(PIN_KEYBOARD);
    if (!keyboarddevice)
    {
        report("CreateKeyboard");
        return 0;
    }
    if (!PIN_setdataformat(mousedevice, PIN_MOUSE))
    {
        report("SetMouseDataFormat");
        return 0;
    }
    if (!PIN_setdataformat(keyboarddevice, PIN_KEYBOARD))
    {
        report("SetKeyboardDataFormat");
        return 0;
    }
    if (!PIN_setcooperativelevel(mousedevice, window))
    {
        report("SetMouseCooperativeLevel");
        return 0;
    }
    if (!PIN_setcooperativelevel(keyboarddevice, window))
    {
        report("SetKeyboardCooperativeLevel");
        return 0;
    }
    return 1;
}

void INPUT_releasedevices()
{
    // Devices go before the system that made them. Clearing each handle makes a second call do
    // nothing.
    if (mousedevice)
    {
        PIN_unacquire(mousedevice);
        PIN_releasedevice(mousedevice);
        mousedevice = nullptr;
    }
    if (keyboarddevice)
    {
        PIN_unacquire(keyboarddevice);
        PIN_releasedevice(keyboarddevice);
        keyboarddevice = nullptr;
    }
    if (directinput)
    {
        PIN_release();
        directinput = 0;
    }
}

// Needs 256 readable bytes unless state is null, which counts as no key down. Stops at the first
// non-zero byte, whichever bits are set.
int INPUT_anykeydown(const uint8_t* state)
{
    if (!state) return 0;
    for (int i = 0; i < 256; i++)
        if (state[i]) return 1;
    return 0;
}
