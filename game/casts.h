// casts.h: the cast tables of "caststatics.txt", the selected ring entry and its charges, and the
// player character's spell state: the ready blast and its circling companions, the casting
// timeline of the two casting animations and the spells it performs, and the haste, rain and thaw
// effects that run every frame.
#pragma once
#include "core/casts.h"

// Which ring entry is selected: ring 1 the spell ring, 2 the creature ring, 0 none shown. The
// entry is -2 when no ring is shown and -1 when the shown ring is empty or still turning.
struct CastSelection
{
    int ring;
    int entry;
};

// Reads "data\cObjects\caststatics.txt" into both tables (every record empty first).
void CAST_readcaststatics();
// Loads and deletes the panel icon pair of every record that has a type.
void CAST_loadicons();
void CAST_freeicons();
CastSelection CAST_selected();
// Spends one charge of spell-ring entry `entry`; an entry the ring does not hold is left alone.
void CAST_spend(int entry);
// Blast type of an s cast, its circling companion ("<name>spin"), creature type of a c cast; -1
// when there is none.
int CAST_blasttype(int castid);
int CAST_spinblasttype(int castid);
int CAST_creaturetype(int castid);

// Every frame for the player character: the spell state from the selected entry, with the
// circling companions of a ready blast topped up.
void SPELL_refresh(int c);
// The player character's fire: the ready blast from a hand, one charge spent.
void SPELL_cast(int c);
// A random sphere of the creature fit for the ready blast's companion, -1 none.
int SPELL_handsphere(int c);
// Every sub-frame of a casting animation (17 or 18): its effects by key, the cast at its end.
void SPELL_castanimation(int c);
// The selected spell or creature cast takes effect.
void SPELL_perform(int c);
// Every frame: haste sparkles, rain drops, thawing.
void SPELL_updateeffects(int c);
// n sparkles at random spheres of the creature.
void SPELL_sparkles(int n, int c);

// Set at a casting animation's charge key; the cast is performed at its end and the flag cleared.
extern int castpending;
