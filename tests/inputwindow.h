// inputwindow.h: the (headless) render window and the input devices read from it, as the tests of
// a whole input frame open and close them.
#pragma once
#include <gtest/gtest.h>

#include "core/globals.h"
#include "platform/input.h"
#include "platform/window.h"
#include "ui/inputdevices.h"

#include <cstdint>

inline intptr_t INPUTWINDOW_proc(PwinHandle w, unsigned m, uintptr_t wp, intptr_t lp)
{
    return PWIN_defaultproc(w, m, wp, lp);
}

// The window system, a clear input state, the render window of 640 x 480 and the input devices
// on it; call through ASSERT_NO_FATAL_FAILURE.
inline void INPUTWINDOW_open()
{
    ASSERT_TRUE(PWIN_startup());
    PIN_clearstate();
    ASSERT_TRUE(PWIN_registerclass("Render Window", INPUTWINDOW_proc));
    appwindow = PWIN_createwindow("Render Window", "Input", 640, 480);
    ASSERT_NE(appwindow, 0);
    ASSERT_EQ(INPUT_createdevices(), 1);
}

// The devices released, the input state cleared, the window system shut down, no window.
inline void INPUTWINDOW_close()
{
    INPUT_releasedevices();
    PIN_clearstate();
    PWIN_shutdown();
    appwindow = 0;
}
