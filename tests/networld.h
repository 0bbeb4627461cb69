// networld.h: the small world the network message tests and the message fuzzer apply messages
// to: two loaded rooms, two creature and two blast types, and empty creature, blast and light
// tables (slot 0 of each kept as the unused one).
#pragma once
#include "core/blasts.h"
#include "core/creatures.h"
#include "core/globals.h"
#include "core/roomtable.h"
#include "world/light.h"

inline void NETWORLD_reset(Mesh* roommesh)
{
    menustate = 1;
    noofrooms = 2;
    Room[0].mesh = Room[1].mesh = roommesh; // a room needs a mesh to count as loaded
    noofcreaturestatics = 2;
    creaturestatics[1].totalframes = creaturestatics[2].totalframes = 10;
    noofblaststatics = 2;
    for (int t : {1, 2})
    {
        blaststatics[t].frames = 4;
        blaststatics[t].textures = 3;
    }
    for (Creature& c : cc) c = Creature{};
    for (Creature& c : cc) c.type = -1;
    noofcreatures = 1;
    for (Blast& b : blasts) b = Blast{};
    for (Blast& b : blasts) b.type = -1;
    noofblasts = 1;
    for (DynamicLight& l : dynlight) l = DynamicLight{};
}
