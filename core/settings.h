// settings.h: the game-wide settings of "game.txt" and the trace and development settings.
// "game.txt" holds eleven values read by position (a label, then a value, per line). The trace
// settings guard the trace lines of their areas in "debug.log"; they and the development
// settings keep their defaults unless the environment sets GRIMWARD_<NAME>=0 or 1.
#pragma once

// "game.txt" values (`networked` itself lives with the shared game scalars).
extern int shroud;                  // above 0: the shroud is lifted around the viewer each frame
extern int shadows;                 // above 0: creatures get shadow blobs
extern int createanims;             // 1 or more: creature animation meshes are built
extern int skidmag;                 // skid effect magnitude
extern int puffmag;                 // puff effect magnitude
extern int bloodmag;                // blood effect magnitude
extern float damreducer;            // damage divisor
extern float attackslowdown;        // fighting dynamics
extern float attackforce;           // fighting dynamics: push of a hit
extern float attackbeenhitslowdown; // fighting dynamics

// Trace settings: off unless noted.
extern int debugtrace;          // general trace lines of every subsystem
extern int configtrace;         // configuration and settings readers
extern int missingfilewarnings; // files that cannot be opened
extern int memorytracking;      // allocator slot table and its trace lines
extern int texturetrace;        // texture list trace lines
extern int cloudtrace;          // cloud texture format lines
extern int objectsoundtrace;    // object sound trace lines
extern int objecttrace;         // on: object definition trace lines
extern int aitrace;             // on: AI script trace lines
extern int convertertrace;      // on: scene export converter trace lines

// Development settings: all off.
extern int conversionmode;    // run the scene export converter at start
extern int savestateplayback; // play back "savestate.txt"
extern int menuautoaccept;    // menus accept their default choice by themselves
extern int textures3dfx;      // use the "3dfx\" texture folders

// Reads GRIMWARD_<NAME IN CAPITALS>=0 or 1 from the environment for every trace and
// development setting (GRIMWARD_DEBUGTRACE, GRIMWARD_MEMORYTRACKING, GRIMWARD_TEXTURES3DFX, ...);
// other values are ignored. Called once at start-up, before the log is opened.
void SETTINGS_readenvironment();
// Puts every trace and development setting back to its default; used by tests.
void SETTINGS_defaults();

// Reads "game.txt" (in the working folder, or path), sets `playerno` from `networked` and
// resets every room's portal links. A missing or short file leaves the values of the sample
// game.txt for everything not read, with a warning in the log.
void READ_loadgameinformation(const char* path = "game.txt");
// Rewrites "game.txt" from the eleven values (written to a temporary name, then renamed).
void READ_savegameinformation(const char* path = "game.txt");
// Sets the eleven values to those of the sample game.txt (shroud 0, shadows 1, createanims 1,
// the magnitudes and multipliers 1, networked 0).
void READ_gameinformationdefaults();
