// globals.h: the shared scalars, read and written across the engine.
// Each scalar's owning module sets it; everyone else reads it.
#pragma once
#include <atomic>

extern char worldname[64];         // world folder name used in every world path
extern int currentroom;            // room the local viewer is in
extern std::atomic<int> playerno;  // local player number, 1 in single play; set by the receive thread
extern std::atomic<int> networked; // number of network players, 0 in single play; the receive thread adds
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

// The main window, set by the shell once the 3D side is up; the input devices bind to it.
extern int appwindow; // the main window; set only once the 3D side is up

// The current atmosphere: clear colours and lightning of the local viewer's room, set from its sky
// settings and run by the frame hook.
extern unsigned skycolour;       // clear colour, 0x00RRGGBB, from the current room's sky
extern unsigned lightningcolour; // clear colour during a flash
extern int lightninginterval;    // the current room's lightning frequency; 0 = none
extern int lightningcountdown;   // frames until a follow-up flash
extern int thundercounter;       // frames until the thunder sound
extern int lightningflash;       // 1 when this frame was a flash
extern int levelframes;          // frames of play, advanced by the level effects

// Options of the configuration file, read across the engine.
extern int optclouds;   // 1: clouds are drawn (`cloudsoff` sets 0)
extern int optbigpanel; // 1: the big panel (`smallpanel` sets 0)
extern int optcamlink;  // 1: the creature camera steps the follow camera (`camlink`)
extern int opteditor;   // 1: the editor-only action names are known (`editor`)
extern int opticons;    // 1: the command list shows icons (`icons`)
