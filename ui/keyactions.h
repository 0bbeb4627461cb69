// keyactions.h: the keyboard half of the input handler in play: the bound action keys, the fixed
// keys (Esc, Caps Lock, Left Ctrl and the editor's ; ' . /), and the in-game editor's place types
// and their status line. Held actions act every frame; one-shot actions act only while
// `keydelay` is 0 and then set it, blocking every later one-shot action of the frame.
#pragma once
#include "ui/panel.h"

// Editor state kept across levels.
extern int objectselect;    // what Insert places (creature type - 1, light choice, object)
extern int insertdirection; // 1 or -1: the last InsertType step
extern int noofplaceable;   // placeable room-object types, set by the room object types

// The cast rings: which ring the panel shows (0 none, 1 spells, 2 creatures) and the two rings.
extern int ringmode;
extern CastRing spellring;
extern CastRing creaturering;

// Kind of the followed creature's current animation, noted by the handler each frame.
extern int KEY_followanimkind;

// The editor's status line as last built by INPUT_showplacetype.
extern char INPUT_placetypetext[512];

// Runs the 30 key steps in order; step 9 of the input handler, in play, when a key is down.
void KEY_processkeys();
// Builds the editor status line for the current place type (clamping `objectselect` first).
void INPUT_showplacetype();
