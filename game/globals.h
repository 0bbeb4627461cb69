// globals.h: the game's shared scalars, read and written across the engine.
// Each scalar's owning module sets it; everyone else reads it.
#pragma once
#include <atomic>

extern char worldname[64];         // world folder name used in every world path
extern int currentroom;            // room the local viewer is in
extern int playerno;               // local player number, 1 in single play
extern int networked;              // number of network players, 0 in single play
extern std::atomic<int> menustate; // start-up handshake state, written by the receive thread
extern int currentscreen;          // 0 in play, 1 to 23 a menu screen
extern int nextscreen;             // screen the frame hook switches to
extern int gamerunning;            // a game is in progress
extern float worldscale;           // 1.0 for the whole run

// Input, editor and play switches shared by the input handler, the keyboard actions and the game.
extern int watchmode;       // set while the player character casts; toggled by the Watch key
extern int waypointmode;    // the mouse drives the waypoint cursor
extern int cameramode;      // camera mode chosen by the CameraMode key
extern int keydelay;        // frames until the next one-shot key may act
extern int invertmouse;     // vertical mouse sense: 1 normal (the start value), 0 reversed
extern int freecamblast;    // blast type fired from the free camera
extern int soundrequest;    // one-shot request for the "parso" sound, cleared by the game frame
extern int alliesattack;    // allied creatures join attacks
extern int aionoff;         // AI scripts run
extern int editormode;      // 1 while the in-game editor is on
extern int placetype;       // the editor's place-type flag
extern int texturing;       // textures drawn
extern float combo;         // the player character's combo balance, decays toward 0 each frame
extern float thrust;        // viewer thrust asked by the input this frame
extern int creaturepreview; // the menu screen shows the spinning creature preview
