// targets.cpp: the creature nearest a point (the homing search of blasts) and the blasts that
// circle a sphere of their owner (the companions of a ready blast, the casting circlers).
#include "game/targets.h"

#include <cmath>
#include <cstdlib>

#include "core/blasts.h"
#include "core/creatures.h"
#include "core/timer.h"
#include "game/blast.h"
#include "game/creatureanim.h"

namespace
{
constexpr int MAXATTACH = 49;
constexpr int CIRCLER = 23; // the casting timeline's circler outlives a change of spell

int wrap(int a)
{
    return ((a % 4096) + 4096) % 4096;
}

bool blastlive(int b)
{
    return b >= 1 && b < BLAST_MAXBLASTS && blasts[b].type >= 1 && blasts[b].type < BLAST_MAXTYPES;
}

// The owner a stuck blast may follow: a live creature with a cast record.
bool holdsattach(int o)
{
    return o >= 1 && o < CREATURE_MAXCREATURES && cc[o].type >= 1 && cc[o].type < CREATURE_MAXTYPES &&
           cc[o].spell;
}
} // namespace

int CREATURE_nearest(float x, float y, float z, float spare, int exclude, int type)
{
    (void)spare;
    double best = 1000000.0;
    int result = -1;
    const int count = noofcreatures < CREATURE_MAXCREATURES ? noofcreatures : CREATURE_MAXCREATURES;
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

int CREATURE_attachspheres(int type, int attach, int* list)
{
    if (type < 1 || type >= CREATURE_MAXTYPES || attach < 1 || attach > 3) return 0;
    const CreatureStatics& t = creaturestatics[type];
    const float h = CREATURE_standheight(type);
    const float above = attach == 1 ? 0.7f * h : 0.2f * h;
    int n = 0;
    for (int k = 0; k < t.noofspheres && k < CREATURE_MAXSPHERES && n < MAXATTACH; k++)
    {
        if (t.spheregroup[k] != attach - 1) continue;
        if (attach != 3)
        {
            const int v = t.sphereanchor[k];
            if (!t.animvertices || v < 0 || v >= t.mesh.noofvertices) continue;
            if (!(t.animvertices[v].y > above)) continue;
        }
        list[n++] = k;
    }
    return n;
}

void BLAST_attachsphere(int b)
{
    if (!blastlive(b)) return;
    Blast& bl = blasts[b];
    const int o = bl.owner;
    if (!holdsattach(o)) return;
    int list[MAXATTACH];
    const int n = CREATURE_attachspheres(cc[o].type, blaststatics[bl.type].attach, list);
    if (n < 1) return;
    bl.attachcreature = o;
    bl.attachvertex = list[rand() % n];
    bl.spinangles[2] = rand() % 4096;
}

int BLAST_orbitsphere(int b)
{
    if (!blastlive(b)) return 0;
    Blast& bl = blasts[b];
    const int o = bl.owner;
    const int s = bl.attachvertex;
    if (!holdsattach(o) || s < 0 || s >= creaturestatics[cc[o].type].noofspheres || s >= CREATURE_MAXSPHERES)
    {
        BLAST_remove(b);
        return 0;
    }
    const BlastStatics& t = blaststatics[bl.type];
    const Creature& cr = cc[o];
    const float r = creaturestatics[cr.type].sphereradius[s];
    const int v = t.spin;
    const int spread = v / 4 + 1; // a negative spin from the file would make this 0 or less
    bl.spinangles[0] = bl.spinangles[1] = 0;
    bl.spinangles[2] = wrap(bl.spinangles[2] + v + (spread >= 1 ? rand() % spread : 0));
    if (bl.speed > 0.0f) MOVE_angledirection(bl.spinangles, bl.speed, bl.fallspeed, bl.direction, bl.heading);
    for (int k = 0; k < 3; k++) bl.position[k] = cr.spherepos[s][k] + bl.direction[k] * r * bl.speed;
    if (t.trailblast > 0)
    {
        BLAST_trail(b);
        if (t.trailblast2 > 0 && blasts[b].life < t.life - 3) BLAST_trailstages(b);
    }
    if (cr.spell->spinblast != bl.type && bl.type != CIRCLER)
    {
        BLAST_remove(b);
        return 0;
    }
    return 1;
}
