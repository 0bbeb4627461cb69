// levelinit.h: level initialisation, the fifth load step. Reads "LevelInfo.txt" (title and
// trigger count), creates the triggers, reads the room skies and clouds, loads the room objects,
// lens flares and the two panel masks, and builds or reads the AI-point routes.
#pragma once
#include <cstdint>

// One trigger: a state word (0 off) that room objects and AI scripts set and test, and three
// further words for their own use. 16 bytes.
struct TriggerRecord
{
    int32_t state;
    int32_t words[3];
};

const int LEVELTITLE_MAX = 500;        // title buffer, including the terminator
const int TRIGGERS_MAX = 100000;       // larger trigger counts in "LevelInfo.txt" are refused
const int SMASKNRG_BYTES = 5120;       // energy bar mask
const int SMASKBAR_BYTES = 5120;       // bar mask of the big panel
const int SMASKBAR_SMALL_BYTES = 1536; // bar mask of the small panel

extern TriggerRecord* triggers;         // the level's triggers, null when it has none
extern int notriggers;                  // number of triggers, 0 without "LevelInfo.txt"
extern char leveltitle[LEVELTITLE_MAX]; // the last title read, '%' already turned into '\r'
extern unsigned char* smasknrg;         // panel energy mask, null outside a level
extern unsigned char* smaskbar;         // panel bar mask, null outside a level
extern int smaskbarsize;                // bytes of smaskbar as allocated (by the panel size then)

// Reads a level information file: the title into `leveltitle` and the trigger count. Returns
// the count (0 when the file is missing, the count is not found, or it is refused).
int LEVEL_readlevelinfo(const char* path);
// Allocates `count` triggers, all off (nothing when count is 0); frees any old array first.
void LEVEL_maketriggers(int count);
// Frees the triggers and clears the pointer and count.
void LEVEL_freetriggers();
// Allocates and reads the two panel masks by the panel-size option.
void LEVEL_loadpanelmasks();
// Frees the two panel masks and clears their pointers.
void LEVEL_freepanelmasks();

// The fifth load step.
void OSWIN_InitLevel();
