// combat.cpp: the sweep of a flying blast against the creatures near its path.
#include "game/combat.h"

#include <cmath>

#include "core/blasts.h"
#include "core/creatures.h"
#include "core/maths.h"
#include "core/roomtable.h"
#include "world/spheres.h"

namespace
{
// Samples a flying blast's last move as a row of points and finds the creatures of its room that
// the points come near. COMBAT_blastsweep walks the creatures, tests the points against a bounding
// sphere, and asks COMBAT_segmentcloser whether the room face that was hit lies nearer than the
// creature. Points that pass collect in the shared hits array. After the scan they go to
// SPHERE_blasthitcreature for the finer test.
constexpr int MAXHITS = 999;

struct SweepHit
{
    int creature;
    float point[3];
};

SweepHit hits[MAXHITS];

double distance(const double a[3], const double b[3])
{
    const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}
} // namespace

// Both distances are taken from p, for which the sweep passes the blast's present position. A
// blast, room or face that cannot be looked up gives 0, so the creature counts as not hidden.
int COMBAT_segmentcloser(const double centre[3], int face, const double p[3], const double q[3], int b)
{
    if (b < 0 || b >= BLAST_MAXBLASTS) return 0;
    const int r = blasts[b].room;
    if (r < 0 || r >= ROOM_MAXROOMS || !Room[r].mesh) return 0;
    const Mesh* mesh = Room[r].mesh;
    if (face < 0 || face >= mesh->nooffaces || !mesh->truefaces) return 0;
    double v[3][3];
    for (int k = 0; k < 3; k++)
    {
        const Float3& w = mesh->vertices[mesh->truefaces[3 * face + k]];
        v[k][0] = w.x;
        v[k][1] = w.y;
        v[k][2] = w.z;
    }
    double hit[3];
    if (!MATHS_segmenttriangledouble(p, q, v[0], v[1], v[2], hit)) return 0;
    return distance(hit, p) < distance(centre, p) ? 1 : 0;
}

void COMBAT_blastsweep(int b, int face)
{
    if (b < 1 || b >= BLAST_MAXBLASTS) return;
    const Blast& bl = blasts[b];
    if (bl.type < 1 || bl.type >= BLAST_MAXTYPES || blaststatics[bl.type].kind != 0) return;
    const float R = SPHERE_blastradius(bl.type);
    double d[3];
    for (int k = 0; k < 3; k++) d[k] = (double)bl.position[k] - bl.previous[k];
    const double len = sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // A flat or missing frame has no extent: the move is taken in one step.
    int n = R > 0.0f ? (int)(len / R) : 1;
    // With len 10 and R 3 this gives 3 steps of 3.33. A move shorter than R still gets one step,
    // which also keeps the division by n valid.
    if (n < 1) n = 1;
    // Owner 0 or below has no side, and its blast is tested against creatures of both its own and
    // other sides.
    const int ownerside = bl.owner > 0 && bl.owner < CREATURE_MAXCREATURES ? cc[bl.owner].side : 0;
    const double pos[3] = {bl.position[0], bl.position[1], bl.position[2]};
    const double prev[3] = {bl.previous[0], bl.previous[1], bl.previous[2]};
    int count = 0;
    const int creatures = noofcreatures < CREATURE_MAXCREATURES ? noofcreatures : CREATURE_MAXCREATURES;
    for (int i = 1; i < creatures; i++)
    {
        const Creature& c = cc[i];
        if (c.type < 1 || c.type >= CREATURE_MAXTYPES || c.room != bl.room) continue;
        if (bl.owner > 0 && c.side == ownerside) continue;
        const CreatureStatics& t = creaturestatics[c.type];
        const int a = c.anim >= 0 && c.anim < CREATURE_MAXFRAMES ? c.anim : 0;
        const double h = t.frameextents[a].y, L = t.framelargest[a];
        const double centre[3] = {c.position[0], c.position[1] + h / 2, c.position[2]};
        for (int j = 1; j <= n; j++)
        {
            double p[3];
            // The points run backwards from position: with n = 3 they lie one third, two thirds
            // and the whole way back to previous.
            for (int k = 0; k < 3; k++) p[k] = pos[k] - j * d[k] / n;
            if (distance(p, centre) >= L + R) continue;
            if (face >= 0 && COMBAT_segmentcloser(centre, face, pos, prev, b)) continue;
            // A full array drops further points. One creature can take several entries, one per
            // sample that touches it.
            if (count >= MAXHITS) continue;
            hits[count].creature = i;
            for (int k = 0; k < 3; k++) hits[count].point[k] = (float)p[k];
            count++;
        }
    }
    // Hits are applied after the scan, so whatever they change cannot disturb the creature loop.
    for (int k = 0; k < count; k++) SPHERE_blasthitcreature(b, hits[k].creature, hits[k].point);
}
