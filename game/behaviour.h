// behaviour.h: the built-in creature behaviour (creatures handed over by their script): pick or
// keep an enemy, attack it with the abilities the current animation allows, follow the player
// character when on its side, or wander; all through gestures. Also the weapon shot of a
// creature, used by the fire gesture, the scripts and the attack start.
#pragma once
#include "core/creatures.h"

// The attack animations open to a creature now: each attack animation of its type (kinds 3, 8, 9
// and 10), in table order, once for each of its follow entries equal to the current animation.
struct AbilityList
{
    int count;
    int anims[CREATURE_MAXANIMS * CREATURE_MAXKEYS];
};

// On each new sub-frame of a creature in built-in behaviour.
void CREATURE_builtinai(int c);
void CREATURE_choosetarget(int c);
// The nearest enemy in the creature's room within hearing becomes its target creature.
void CREATURE_findenemy(int c);
// An attack animation that reaches the target creature from the creature's heading, else 0.
int CREATURE_chooseability(int c);
void CREATURE_abilitylist(AbilityList& list, int c);
// Attacks by one of the fire gestures; may give the target up afterwards.
void CREATURE_useability(int c);
// The shared steering, acting by gestures.
void CREATURE_steer(int c);
// A creature of the player's side too far from the player character takes it as its target.
void CREATURE_followplayer(int c);
// The weapon shot: the player character's cast, any other type's ranged blast.
void CREATURE_fire(int c);
