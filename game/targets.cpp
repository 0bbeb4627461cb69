// targets.cpp: the creature nearest a point (the homing search of blasts).
#include "game/targets.h"

#include <cmath>

#include "core/creatures.h"

// Scans cc from index 1 and keeps the smallest distance so far; a creature 1000000 units or more
// away is not returned.
int CREATURE_nearest(float x, float y, float z, float spare, int exclude, int type)
{
    (void)spare;
    double best = 1000000.0;
    int result = -1;
    const int count = noofcreatures < CREATURE_MAXCREATURES ? noofcreatures : CREATURE_MAXCREATURES;
    // Without a wanted type pass 0 is skipped. Pass 1 keeps best, so another type wins only when
    // strictly nearer.
    for (int pass = type > 0 ? 0 : 1; pass < 2; pass++)
        for (int i = 1; i < count; i++)
        {
            const Creature& c = cc[i];
            if (c.type < 1 || i == exclude || (pass == 0 && c.type != type)) continue;
            const double dx = c.position[0] - x, dy = c.position[1] - y, dz = c.position[2] - z;
            const double d = sqrt(dx * dx + dy * dy + dz * dz);
            if (d < best)
            {
                best = d;
                result = i;
            }
        }
    return result;
}
