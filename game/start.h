// start.h: game start and the level lifecycle. One-time initialisation at program start, the
// start of a game from the menus, the staged level load behind the loading screen (stages A to D,
// then the level initialisation of levelinit.h) and the level tear-down with a free routine per
// stage.
#pragma once
#include <cstdio>

#include "game/levelinit.h"

extern int levelstartflag;     // 1 until the first game frame of a level has run the take-over step
extern FILE* savestatefile;    // "savestate.txt": one viewer line per frame (or read under playback)
extern float aipointlinklimit; // longest link between two AI points, 200.0 at start

// Once at program start: opens "savestate.txt", builds the sine table and the identity matrix,
// then sets the game defaults.
void START_initialise();
// The game defaults: screen state, allocator slots, configuration, texture list, editor flags.
void START_setgamedefaults();
// Starts a game from the menus: cast tables and the panel's game state.
void OSWIN_StartGame();

// Load stages, run by the loading screen in this order, one every second frame.
void START_InitLevelA(); // surfaces, room texture names, room meshes and their caches, collision, portals
void START_InitLevelB(); // cursor types, room links, room lights, viewer reset, normals, shroud, lighting
void START_InitLevelC(); // creature types and meshes, AI scripts, creatures, scenery, moving objects
void START_InitLevelD(); // blast types, shadow mesh, visibility; sets levelstartflag

// Free what the matching stage loaded; called by GAME_freelevel.
void START_InitLevelAfree();
void START_InitLevelBfree();
void START_InitLevelCfree();
void START_InitLevelDfree();

// Multiplies every vertex of room mesh m (and of each group's vertex copy) by s.
void START_scaleroommesh(int m, float s);

// Level end: writes the room lights back and frees everything the level load made.
void GAME_freelevel();
