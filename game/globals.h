// globals.h: the game's shared scalars, read and written across the engine.
// Each scalar's owning module sets it; everyone else reads it.
#pragma once
#include <atomic>

extern char worldname[64];        // world folder name used in every world path
extern int currentroom;           // room the local viewer is in
extern int playerno;              // local player number, 1 in single play
extern int networked;             // number of network players, 0 in single play
extern std::atomic<int> menustate; // start-up handshake state, written by the receive thread
extern int currentscreen;         // 0 in play, 1 to 23 a menu screen
extern int nextscreen;            // screen the frame hook switches to
extern int gamerunning;           // a game is in progress
extern float worldscale;          // 1.0 for the whole run
