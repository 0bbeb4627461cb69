// sound.h: the sound bank. Every sound is a short raw ".pcm" file (8-bit unsigned, mono, 22,050
// Hz, no header) loaded whole into a static buffer and kept by its file name in one of 256 slots.
// A sound is played by name: at a world position with a volume that falls with the distance from
// the local viewer, or at full volume. A file loaded several times gives copies that can play over
// each other; a play takes an idle copy and may restart the quietest busy one.
#pragma once
#include <cstdio>

struct PsndBuffer;

constexpr int SOUND_MAXSLOTS = 256;
constexpr int SOUND_NAMELEN = 64; // 63 characters and the terminator; the 63 are what is compared
constexpr int SOUND_NOOFAMBIENT = 8;

struct SoundSlot
{
    char name[SOUND_NAMELEN]; // the file the sound was loaded from
    PsndBuffer* buffer;       // the loaded buffer; null: the slot is free
};

extern SoundSlot soundbank[SOUND_MAXSLOTS];
// "data\sounds\ambient1.pcm" to "data\sounds\ambient8.pcm", written when the game sounds load.
extern char ambientsounds[SOUND_NOOFAMBIENT][SOUND_NAMELEN];

// Opens the sound device and its mixer once; 16 on success (at once when the device exists), 0
// on failure, when the game runs silent.
int Initdirectsound(int window);
// Empties all 256 slots, releasing their buffers; a loading stage of every level.
void SOUNDInitSound(int window);
// Loads a file into the bank (another copy when it is loaded already).
void SOUND_loadsound(const char* name);
// Takes the first free slot and loads the file into it; a missing file leaves the slot free with
// the name kept.
void SOUND_loadintoslot(const char* name);
// The first slot without a buffer, or -1.
int SOUND_findfreeslot();
// A slot to play `name` in at `volume`: its first idle copy; else, unless nointerrupt is above 0,
// the quietest busy copy when that is quieter than `volume`; else -1.
int SOUND_findslot(const char* name, int volume, int nointerrupt);
// Positional play: the volume falls 12.5 hundredths of a decibel a unit from the local viewer,
// scaled by the gain. Positions are given x, z, y (y is up); `ignored` is not used.
void SOUND_playpositional(const char* name, int ignored, float x, float z, float y, float gain,
                          int nointerrupt);
// Positional play that may restart the quietest busy copy.
void SOUND_playat(const char* name, int ignored, float x, float z, float y, float gain);
// Positional play that never interrupts a copy.
void SOUND_playatifidle(const char* name, int ignored, float x, float z, float y, float gain);
// Full volume, never interrupting; a name no slot holds plays nothing.
void SOUND_play(const char* name);
// A steeper fall-off (25 a unit), never interrupting; nothing beyond 400 units.
void SOUND_playnear(const char* name, float x, float z, float y);
// Starts a slot at a volume, or starts a playing one again from the beginning; a slot outside
// the bank or without a buffer plays nothing.
void SOUND_playslot(int slot, int volume);
// A static buffer filled with `size` bytes of an open file, or null.
PsndBuffer* SOUND_createbuffer(FILE* file, int size);
// Fills a buffer from an open file, restoring it first when it was lost; 1 when filled, else 0.
int SOUND_fillbuffer(PsndBuffer* buffer, FILE* file, int size);
// Reads count bytes of the file into destination while the remaining size is above 0; returns
// the bytes read.
int SOUND_readchunk(void* destination, FILE* file, int count, int remaining);
// The game's own sounds, a loading stage of every level after SOUNDInitSound; the thunder of a
// lightning flash last.
void SOUNDGAME_loadsounds();
// Empties the bank and releases the device; called once at exit.
void SOUND_closedevice();
