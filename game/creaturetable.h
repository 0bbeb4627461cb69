// creaturetable.h: the creature table `cc`: creation into its slots, the filling of the table at
// level start, the creature state file "creaturestate.txt" that the editor writes and the level
// loader reads, the editor's and the behaviour's queries, and the player character's cast record.
#pragma once
#include "core/creatures.h"

// One creature of the state file.
struct CreatureStateEntry
{
    int type;
    int room;
    double position[3];
};

// Creates a creature of `type` in `room` at (x, y + 0.1, z) in the highest free slot below
// noofcreatures, else at noofcreatures. Returns the slot, or -1 when the table is full or the
// type lies outside 1 to noofcreaturestatics or has a frame rate below 1.
int CREATURE_create(float x, float y, float z, int type, int room);
// Fills the table at level start: the network start spots, or the world's creature state file.
void CREATURE_populate();
// Writes the live creatures (type 1 or more) in slot order. Returns false when the file cannot
// be written.
bool CREATURE_writecreaturestate(const char* path);
// Reads at most `max` creatures of the file into list; an entry of an unknown type or of a room
// outside the loaded rooms is skipped with a warning. Returns the number of entries, or -1 (a
// warning logged) when the file is missing or unreadable.
int CREATURE_readcreaturestate(const char* path, CreatureStateEntry* list, int max);
// "data\World\<worldname>\creaturestate.txt".
void CREATURE_statepath(char* path, int size);

// The live creature of the current room nearest the local viewer, or -1.
int CREATURE_nearesttoviewer();
// Editor removal of that creature.
void CREATURE_removenearest();
// 1 when creature b lies within creature a's hearing range, else 0.
int CREATURE_inrange(int a, int b);
// 1 when the local player's creature lies within creature c's hearing range, else 0.
int CREATURE_playernear(int c);
// Frees every cast record still held (at level end).
void CREATURE_freespells();
