// sdl_internal.h: what the platform files share among themselves about the window, the event
// pump and the dialogs. Only platform/ includes it; game code never sees it.
#pragma once
#include "platform/window.h"

// Pumps the platform events and the due script events into the message queue.
void PWIN_internal_pump();
// True when a message is waiting in the queue.
bool PWIN_internal_pending();
// Takes the front message of the queue (false when empty).
bool PWIN_internal_take(PwinMessage* msg);
// Redraws the last frame with the menu bar and the dialogs when the window session shows one.
void PWIN_internal_redraw();
// The mouse device was acquired or given up: relative mode follows it and the cursor count.
void PWIN_internal_mouseacquired(bool acquired);
// The game re-centred the pointer after a movement.
void PWIN_internal_recentre();
// Sleeps a little in a window session while nothing happens.
void PWIN_internal_idle();

// A dialog opens (true) or the last one closed (false): before the game window exists, a window
// session shows the dialogs in a window of their own for as long as one is open.
void PWIN_internal_dialogwindow(bool open);

// Draws the open dialogs with ImGui inside the current ImGui frame (window sessions).
void PDLG_internal_draw();
// Applies the control actions the ImGui frame collected (after the frame is finished).
void PDLG_internal_applyactions();
