// headless.h: the headless test settings read from the environment. PLATFORM_FRAMES ends the run
// after N steps as the Exit command does; PLATFORM_SCRIPT replays input, window events and dialog
// answers at given steps; PLATFORM_SHOT and PLATFORM_SHOTEVERY write presented frames as PNG
// files. (PLATFORM_CLOCKSTEP lives with the clock in system.h.)
#pragma once

// Kinds of script events.
enum
{
    PSCR_KEY = 1, // a: game scan code, b: 1 down, 0 up
    PSCR_MOUSE,   // a: dx, b: dy (counts)
    PSCR_BUTTON,  // a: button 0-3, b: 1 down, 0 up
    PSCR_WINDOW,  // a: PSCR_WIN_ operation, b, c: size for resize
    PSCR_DIALOG,  // a: PSCR_ANS_ kind, b: control id, c: list index
    PSCR_MENU,    // a: command of the program menu entry picked as a click picks it
};

// Window operations of a script.
enum
{
    PSCR_WIN_MINIMISE = 1,
    PSCR_WIN_RESTORE,
    PSCR_WIN_RESIZE,
    PSCR_WIN_FOCUS,
    PSCR_WIN_BLUR,
    PSCR_WIN_CLOSE,
};

// Dialog answer kinds.
enum
{
    PSCR_ANS_OK = 1,  // press OK (control 1)
    PSCR_ANS_CANCEL,  // press Cancel (control 2)
    PSCR_ANS_CONTROL, // press control b
    PSCR_ANS_SELECT,  // choose entry c of list b and confirm the choice
    PSCR_ANS_TEXT,    // type the script text c (PSYS_scripttext) into input b
    PSCR_ANS_WAIT,    // hold the answers after it until control b's text holds the script text c
};

struct PsysScriptEvent
{
    int step;
    int kind;
    int a, b, c;
};

enum
{
    PSYS_MAXSCRIPTEVENTS = 4096
};

// Parses one script line into an event. Returns 1 for an event, 0 for a blank or comment line,
// -1 for a malformed line (with a short reason in err).
int PSYS_parsescriptline(const char* line, PsysScriptEvent* ev, char* err, int errsize);
// Loads a script file; returns the number of events, -1 when the file cannot be read. Malformed
// lines are reported on stderr with their line number and skipped.
int PSYS_loadscript(const char* path);
// Reads the PLATFORM_ settings from the environment and loads the script; called at start-up.
void PSYS_readheadlesssettings();
// Forgets the script and the settings; called by tests.
void PSYS_clearscript();
// Adds one event to the script (kept in step order, stable); called by tests and the loader.
bool PSYS_addscriptevent(const PsysScriptEvent* ev);
// Takes the next input or window event due at or before `step`; false when none is due.
bool PSYS_takeevent(int step, PsysScriptEvent* ev);
// Takes the next dialog answer in order. Returns 1 with an answer due at or before `step`,
// 2 when the next answer is for a later step, 0 when no answer is left.
int PSYS_takedialoganswer(int step, PsysScriptEvent* ev);

// Puts the answer last taken back, to be taken again; called by a dialog whose answer must wait.
void PSYS_putbackdialoganswer();
// The text of a text or wait answer (its c); empty for an unknown index.
const char* PSYS_scripttext(int index);

// PLATFORM_FRAMES: the step at which the run ends (0: never).
int PSYS_framelimit();
// PLATFORM_SHOT: the file name of the last frame's shot (empty: none).
const char* PSYS_shotfile();
// PLATFORM_SHOTEVERY: write every Nth frame beside the shot, numbered (0: never).
int PSYS_shotevery();
// The numbered shot file name for frame n ("shot.png" gives "shot_00012.png").
void PSYS_numberedshot(int n, char* out, int outsize);
// Sets the settings directly; called by tests.
void PSYS_setheadless(int frames, const char* shot, int every);
