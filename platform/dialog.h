// dialog.h: modal dialogs and message boxes. A dialog is a template of controls run modally with
// a dialog procedure that receives the initialisation, commands with control ids and list
// notifications, timer ticks, messages posted from any thread and its destruction, and ends the
// dialog with a result. Dialogs draw in the game window, or in a window of their own before it
// exists; headless runs take their answers from the PLATFORM_SCRIPT "dialog" lines. Message boxes
// use the system's box in a window session, and a line on stderr and in debug.log when headless.
#pragma once
#include "platform/window.h"
#include <cstdint>

// Dialog messages (the commands come as PWM_COMMAND: control id low 16, notification high 16).
enum : unsigned
{
    PDM_INITDIALOG = 0x0110, // first message; lparam: the caller's parameter; return 1
    PDM_TIMER = 0x0113,      // a timer is due; wparam: its id
    PDM_DESTROY = 0x0002,    // last message, as the dialog ends
    PDM_USER = 0x0400,       // first number free for a procedure's own posted messages
};

// Notifications of drop-down lists, in the high word of PWM_COMMAND's wparam.
enum
{
    PLBN_SELCHANGE = 1, // the selection changed
    PLBN_SELENDOK = 9,  // the choice was confirmed
};

// Control kinds of a template.
enum
{
    PDLG_BUTTON = 1, // push button; pressing it sends PWM_COMMAND with its id
    PDLG_DEFBUTTON,  // default push button (Enter)
    PDLG_LABEL,      // static text
    PDLG_DROPLIST,   // drop-down list of texts, each with item data
    PDLG_CHECKBOX,   // check box
    PDLG_GROUPBOX,   // frame with a caption
    PDLG_ICON,       // the program icon
    PDLG_RIGHTLABEL, // static text aligned right
    PDLG_EDIT,       // one-line text input
    PDLG_LOG,        // multi-line read-only text, appended at the end; keeps its last 32,000 characters
    PDLG_LISTBOX,    // list of texts, each with item data, always open
};

enum
{
    PDLG_MAXITEMS = 32,
    PDLG_MAXTEXT = 128,
    PDLG_MAXLISTENTRIES = 256,
    PDLG_MAXLOGTEXT = 32000,
    PID_OK = 1,
    PID_CANCEL = 2,
};

struct PdlgItem
{
    int kind;                // PDLG_ kind
    char text[PDLG_MAXTEXT]; // caption or label
    int x, y, w, h;          // position and size in dialog units
    int id;                  // control id (-1 for labels)
};

struct PdlgTemplate
{
    char caption[PDLG_MAXTEXT];
    int w, h; // size in dialog units
    int itemcount;
    PdlgItem items[PDLG_MAXITEMS];
};

// A dialog procedure: returns nonzero when it handled the message.
typedef intptr_t (*PdlgProc)(PwinHandle dialog, unsigned message, uintptr_t wparam, intptr_t lparam);

// Clears a template and sets its caption and size; called before adding items.
void PDLG_begintemplate(PdlgTemplate* t, const char* caption, int w, int h);
// Appends a control to a template; false when the template is full.
bool PDLG_additem(PdlgTemplate* t, int kind, const char* text, int x, int y, int w, int h, int id);
// The built-in template of a program resource dialog (142 the About box, 101 the chat, 102 the
// connection chooser); null when unknown.
const PdlgTemplate* PDLG_resourcetemplate(int resourceid);

// Runs a dialog modally until its procedure ends it; returns the end result, -1 when it could
// not be made. The owner's frames stop while it runs.
intptr_t PDLG_dialogbox(const PdlgTemplate* t, PwinHandle owner, PdlgProc proc, intptr_t param);
// Ends a running dialog with a result; called by its dialog procedure.
void PDLG_enddialog(PwinHandle dialog, intptr_t result);
// True while any modal dialog is open.
bool PDLG_dialogopen();
// How long a scripted `dialog wait` holds before it is given up (60,000 ms); called by tests.
void PDLG_setwaitlimit(int ms);

// Drop-down list controls, called by dialog procedures.
void PDLG_listclear(PwinHandle dialog, int id);                               // empties the list
int PDLG_listadd(PwinHandle dialog, int id, const char* text, intptr_t data); // index, -1 if full
void PDLG_listsetsel(PwinHandle dialog, int id, int index);                   // -1: none
int PDLG_listgetsel(PwinHandle dialog, int id);                               // -1: none
int PDLG_listcount(PwinHandle dialog, int id);                                // number of entries
intptr_t PDLG_listgetdata(PwinHandle dialog, int id, int index);              // item data, -1 if none
// Check boxes and generic controls.
bool PDLG_getcheck(PwinHandle dialog, int id);
void PDLG_enableitem(PwinHandle dialog, int id, bool on);
bool PDLG_itemenabled(PwinHandle dialog, int id);
void PDLG_setitemtext(PwinHandle dialog, int id, const char* text);
// Copies a control's text (at most outsize - 1 characters); returns its whole length.
int PDLG_getitemtext(PwinHandle dialog, int id, char* out, int outsize);
// Appends text at the end of a log control, dropping its oldest characters beyond the limit.
void PDLG_appendtext(PwinHandle dialog, int id, const char* text);

// Starts (or restarts) a timer of the dialog: PDM_TIMER with the id every period ms of real time.
void PDLG_settimer(PwinHandle dialog, int id, int periodms);
// Stops a timer of the dialog.
void PDLG_killtimer(PwinHandle dialog, int id);
// True while the timer runs.
bool PDLG_timerrunning(PwinHandle dialog, int id);
// Posts a message to an open dialog from any thread; it reaches the procedure in the dialog's
// loop. False when the dialog is not open (the message is dropped).
bool PDLG_postmessage(PwinHandle dialog, unsigned message, uintptr_t wparam, intptr_t lparam);
// Posts a text from any thread: the procedure gets the message with lparam pointing at a copy
// that lives for that call. False when the dialog is not open.
bool PDLG_posttext(PwinHandle dialog, unsigned message, const char* text);

// Message box icon kinds.
enum
{
    PMB_ICONERROR = 1,
    PMB_ICONWARNING = 2,
    PMB_ICONINFO = 3,
};
// Shows a message box with one OK button; returns PID_OK. Headless: a line on stderr and in
// debug.log. A scripted dialog answer due now is taken (Cancel gives PID_CANCEL).
int PDLG_messagebox(PwinHandle owner, const char* text, const char* caption, int icon);
// A message box with OK and Cancel; returns PID_OK or PID_CANCEL. Headless: the line as above,
// and the scripted answer due now (none: OK).
int PDLG_questionbox(PwinHandle owner, const char* text, const char* caption, int icon);
// The number of message boxes shown so far and the last one's texts; called by tests.
int PDLG_messageboxcount();
const char* PDLG_lastmessagetext();
const char* PDLG_lastmessagecaption();
int PDLG_lastmessageicon();
// Forgets the message box record; called by tests between runs.
void PDLG_resetmessageboxes();
