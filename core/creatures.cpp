// creatures.cpp: storage of the creature type table and the creature table.
#include "core/creatures.h"

CreatureStatics creaturestatics[CREATURE_MAXTYPES];
int noofcreaturestatics;
Creature cc[CREATURE_MAXCREATURES];
int noofcreatures = 1;

int CREATURE_angledifference(int a, int b)
{
    int d = a > b ? a - b : b - a;
    return d > 2048 ? 4096 - d : d;
}
