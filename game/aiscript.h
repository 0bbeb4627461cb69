// aiscript.h: the creature types' AI scripts: the compiler from script text to the ".dat" word
// image, the checked read-back of that image, and the interpreter that runs a creature's current
// mode, with the steering and the sight test the scripts and the built-in behaviour share.
//
// Image layout (little-endian 32-bit words; N modes, W stream words):
//   S (bytes that follow: 4 + 72 N + 4 W), N, N mode offsets (bytes from the word N, pointing
//   into the stream), N timers, N animation names and N descriptions of 32 bytes each, the stream.
// A mode in the stream is its lines and -1; a line is the condition code, the chance, the
// argument (for the conditions that take one), the command words and -1. Commands 0 (mode
// change), 6 and 7 (trigger on, off) carry one more word.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/creatures.h"
#include "game/steering.h"

// A loaded image: the words of the ".dat" from its second word (N) on.
using AiScript = int32_t;

constexpr int AI_MAXMODES = 100;      // modes of one script
constexpr int AI_WORKBYTES = 20000;   // the compiler's work block
constexpr int AI_MAXWORDS = 5000;     // stream words the work block holds
constexpr int AI_MAXTOKEN = 255;      // characters of a token
constexpr int AI_MAXPART = 127;       // characters of one part of a command token
constexpr int AI_MAXMODENAME = 63;    // characters of a mode name
constexpr int AI_NAMEBYTES = 32;      // animation name and description fields of the image
constexpr int AI_NOOFCONDITIONS = 23; // condition codes 0 to 22
constexpr int AI_NOOFCOMMANDS = 12;   // command codes 0 to 11

// The image of each creature type (1 to noofaiscripts), null when the type has none.
extern AiScript* aiscripts[CREATURE_MAXTYPES];
// Types whose scripts were compiled at the last load (images 1 to noofaiscripts).
extern int noofaiscripts;
// Per type: 1 when its animation table holds the walk, run and turn animations (2 to 5) the
// steering starts.
extern int aisteers[CREATURE_MAXTYPES];

// Compiles and loads the script of every creature type 1 to noofcreaturestatics (level stage C,
// before the creatures are made). A type whose script is missing, has no modes or is refused
// gets no image (a "WARNING : " line in the log).
void AI_loadscripts();
// Frees the images (level end).
void AI_freescripts();
// Compiles "data\World\<world>\Ai\<name>.txt", writes "<name>.dat" beside it and loads it back.
// Returns the image, or null when there is none.
AiScript* AI_compilescript(const char* name);
// The three passes over a script text: fills dat with the whole ".dat" (S first). Returns false,
// with a log line, when the file is missing, has no modes or breaks a limit.
bool AI_compiletext(const char* path, std::vector<uint8_t>& dat);
// Checks a whole ".dat" held in memory (S first) and returns its image in a new block, or null
// when it is refused.
AiScript* AI_imagefrombytes(const uint8_t* bytes, size_t size);
// Reads and checks a ".dat" file; null when it is missing, short or refused.
AiScript* AI_readimage(const char* path);
// The timer of a mode of a type's script (0 without an image or for a mode outside it).
int AI_modetimer(int mode, int type);
// The animation name of a mode of a type's script ("" without an image or outside it).
const char* AI_modeanimation(int mode, int type);
// The number of the last of type's animations named name; 0 when the type has none of that name.
int AI_animationnumber(int type, const char* name);
// Splits the first "/"-separated part off token into part (at most partsize - 1 characters);
// token keeps the text after that "/", or becomes empty when it had none.
void AI_splitcommand(char* token, char* part, size_t partsize);

// The scripted AI of creature c on a new sub-frame: the countdown, the interpreter and steering.
void CREATURE_scriptai(int c);
// Runs every line of mode `mode` of type `type`'s script once for creature c.
void AI_runmode(int mode, int type, int c);
// 1 when creature c sees creature t: within its sight range, in front of it and in line of sight.
int AI_sees(int c, int t);
// The steering (AI_steer) and the target routines are the shared ones of game/steering.h.
