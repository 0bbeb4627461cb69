// devicefixture.h: a headless window to create the mouse and keyboard on, for the tests of the
// input devices, with scripted window and input events delivered at once.
#pragma once
#include "platform/dialog.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/system.h"
#include "platform/window.h"
#include "core/globals.h"
#include "shell/app.h"
#include "ui/inputdevices.h"

#include <gtest/gtest.h>

class DeviceWindow : public ::testing::Test
{
  protected:
    static intptr_t plainproc(PwinHandle w, unsigned m, uintptr_t wp, intptr_t lp)
    {
        return PWIN_defaultproc(w, m, wp, lp);
    }
    void SetUp() override
    {
        ASSERT_TRUE(PWIN_startup());
        PSYS_clearscript();
        PSYS_resetsteps();
        PDLG_resetmessageboxes();
        PIN_failstep(0);
        PIN_clearstate();
        ASSERT_TRUE(PWIN_registerclass("Render Window", plainproc));
        appwindow = PWIN_createwindow("Render Window", "Emberwing", 640, 480);
        ASSERT_NE(appwindow, 0);
    }
    void TearDown() override
    {
        INPUT_releasedevices();
        PIN_failstep(0);
        PIN_clearstate();
        PDLG_resetmessageboxes();
        PWIN_shutdown();
        PSYS_clearscript();
        PSYS_resetsteps();
        appwindow = 0;
    }
    // One line of the platform's event script ("0 mouse 4 4"), delivered before it returns.
    void script(const char* line)
    {
        PsysScriptEvent e;
        char err[64];
        ASSERT_EQ(PSYS_parsescriptline(line, &e, err, sizeof err), 1) << line;
        PSYS_addscriptevent(&e);
        PwinMessage m;
        while (PWIN_peekmessage(&m, true))
        {
        }
    }
};
