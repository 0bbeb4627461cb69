// creatures.cpp: storage of the creature type table and the creature table.
#include "core/creatures.h"

CreatureStatics creaturestatics[CREATURE_MAXTYPES];
int noofcreaturestatics;
Creature cc[CREATURE_MAXCREATURES];
int noofcreatures = 1;
