// spheres.cpp: the creature collision spheres: the per-type sphere files, the per-frame placement
// and pair tests (push and attack), and the test of a blast against a creature's spheres.
#include "world/spheres.h"
#include "world/spheresbody.h"
#include "world/worldimports.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/blasts.h"
#include "core/creatures.h"
#include "core/files.h"
#include "core/globals.h"
#include "core/maths.h"
#include "core/oswin.h"
#include "core/settings.h"
#include "core/timer.h"

namespace
{
// Bounds the stack list in contacts(). Once it is full the search stops, so creatures later in the
// table are not tested against that creature.
constexpr int MAXCANDIDATES = 200;

// Slot 0 never counts. The index is tested before cc[c] is read, and a true result also makes
// cc[c].type a valid index into creaturestatics.
bool livetype(int c)
{
    return c >= 1 && c < CREATURE_MAXCREATURES && cc[c].type >= 1 && cc[c].type < CREATURE_MAXTYPES;
}

// The anchor vertex k of the creature's global frame `frame` (level 1), or false.
bool anchorvertex(const CreatureStatics& t, int frame, int k, float out[3])
{
    const int n = t.mesh.noofvertices;
    if (!t.animvertices || frame < 1 || frame > t.bufferframes || k < 0 || k >= n) return false;
    // Frames lie back to back, numbered from 1, n vertices each: with n = 100, vertex 5 of frame 3
    // is element 205.
    const Float3& v = t.animvertices[(size_t)(frame - 1) * (size_t)n + (size_t)k];
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    return true;
}

// Frame 1 stands for the whole type. A type without frames gives 0 and so adds only its speed to
// the reach in contacts().
float largestextent(int type)
{
    const CreatureStatics& t = creaturestatics[type];
    return t.totalframes >= 1 ? t.framelargest[1] : 0.0f;
}

// An animation number outside the type's table gives 0, which attacking() does not count as an
// attack.
int animkind(const CreatureStatics& t, int a)
{
    return a >= 1 && a <= t.noofanims && a < CREATURE_MAXANIMS ? t.anims[a].kind : 0;
}

bool attacking(const Creature& c)
{
    const CreatureStatics& t = creaturestatics[c.type];
    // Both ends of the blend are looked at, so a creature going into or coming out of an attack
    // already counts as attacking.
    for (int a : {c.anim, c.nextanim})
    {
        int k = animkind(t, a);
        if (k == 3 || k == 8 || k == 9 || k == 10) return true;
    }
    return false;
}

float ownspeed(const Creature& c)
{
    return c.facespeed + c.impulsespeed;
}

// Points from b towards a. Coinciding points give +y, so a zero vector is never normalised.
void unitdirection(float out[3], const double a[3], const double b[3])
{
    for (int k = 0; k < 3; k++) out[k] = (float)(a[k] - b[k]);
    if (out[0] == 0.0f && out[1] == 0.0f && out[2] == 0.0f)
        out[1] = 1.0f;
    else
        MATHS_normalise(out);
}

void beenhit(int victim, int yawa, int yawb)
{
    const char* name = CREATURE_angledifference(yawa, yawb) > 1024 ? "beenhit1" : "beenhit2";
    if (worldimports.gesture) worldimports.gesture(name, 0, victim);
}

// A acts on B only. The new speeds wait in the pending fields until settle(), so later pairs in
// the pass still read B's old speeds.
void pushcontact(int a, int b)
{
    Creature& A = cc[a];
    Creature& B = cc[b];
    const CreatureStatics& ta = creaturestatics[A.type];
    const CreatureStatics& tb = creaturestatics[B.type];
    // Equal push values give 0.5, 30 more gives 0.8, and 50 less or worse gives 0. The share is
    // then capped at a tenth of B's maxspeed.
    float k = (float)(ta.push - tb.push) * 0.01f + 0.5f;
    if (k < 0.0f) k = 0.0f;
    if (k > tb.maxspeed * 0.1f) k = tb.maxspeed * 0.1f;
    B.pendingspeeds = 1;
    B.pendingfacespeed = 0.0f;
    // The added 0.5 lets a standing creature push too: speed 0 with k = 0.5 gives an impulse of
    // 0.25.
    B.pendingimpulse = (ownspeed(A) + 0.5f) * k;
    unitdirection(B.impulsedir, B.oldposition, A.oldposition);
}

void attackcontact(int a, int b, int j)
{
    Creature& A = cc[a];
    Creature& B = cc[b];
    const CreatureStatics& ta = creaturestatics[A.type];
    const CreatureStatics& tb = creaturestatics[B.type];
    // combo is set before the side test, so touching a creature of the same side sets it as well.
    if (A.type == 1 && A.anim == 15) combo = (float)TIMER_scale(25.0f);
    if (A.type == 1 && A.anim == 16) combo = -(float)TIMER_scale(25.0f);
    const int localside = playerno >= 1 && playerno < CREATURE_MAXCREATURES ? cc[playerno].side : -1;
    // Goes on only between two different sides, one of them the local player's. After this return
    // testpair() still reports a contact, so no push follows.
    if (A.side == B.side || (A.side != localside && B.side != localside)) return;
    // Five times as steep as the push share and without an upper cap: 20 more gives 1.5, 10 less
    // or worse gives 0.
    float k = (float)(ta.push - tb.push) * 0.05f + 0.5f;
    if (k < 0.0f) k = 0.0f;
    const float factor = A.anim >= 1 && A.anim < CREATURE_MAXANIMS ? ta.anims[A.anim].damagefactor : 0.0f;
    B.pendingspeeds = 1;
    B.pendingfacespeed = 0.0f;
    B.pendingimpulse = (factor + ownspeed(A)) * k * attackforce;
    float d[3];
    for (int q = 0; q < 3; q++)
        d[q] = (float)((B.oldposition[q] - A.oldposition[q]) + (B.position[q] - B.oldposition[q]));
    // No direction can be had from a zero vector, so B goes along +y with a fixed impulse in place
    // of the computed one.
    if (d[0] == 0.0f && d[1] == 0.0f && d[2] == 0.0f)
    {
        d[1] = 1.0f;
        B.pendingimpulse = 0.9f;
    }
    MATHS_normalise(d);
    for (int q = 0; q < 3; q++)
    {
        B.impulsedir[q] = d[q];
        // A's direction is turned away from B, but its speeds are left alone.
        A.impulsedir[q] = -d[q];
    }
    // Called last, when B's pending impulse and both directions are already set; j is the sphere
    // of B that was touched.
    if (worldimports.attackhit) worldimports.attackhit(a, b, j);
}

// The first touching pair of spheres of A and B; applies it and returns 1, else 0.
int testpair(int a, int b, bool attack)
{
    const Creature& A = cc[a];
    const Creature& B = cc[b];
    const CreatureStatics& ta = creaturestatics[A.type];
    const CreatureStatics& tb = creaturestatics[B.type];
    // An attack counts the speeds one and a half times, so it reaches further than a push at the
    // same speed.
    const float m = attack ? 1.5f : 1.0f;
    const float reach = ownspeed(B) * m + ownspeed(A) * m;
    for (int i = 0; i < ta.noofspheres; i++)
        for (int j = 0; j < tb.noofspheres; j++)
        {
            const float* p = A.spherepos[i];
            const float* q = B.spherepos[j];
            const float l1 = fabsf(p[0] - q[0]) + fabsf(p[1] - q[1]) + fabsf(p[2] - q[2]);
            // Compares the sum of the axis distances with three times the radii, not a
            // straight-line distance. Radii 1 and 2 at rest touch below 9: an offset of (3, 3, 2)
            // sums to 8 and touches.
            if (l1 >= 3.0f * tb.sphereradius[j] + 3.0f * ta.sphereradius[i] + reach) continue;
            if (attack)
            {
                attackcontact(a, b, j);
                // Only A's spheres of group 0 set off the victim's gesture; other groups still
                // deal the attack.
                if (ta.spheregroup[i] == 0) beenhit(b, A.direction[2], B.direction[2]);
            }
            else
                pushcontact(a, b);
            // The first touching pair ends the search, so several overlapping spheres give one
            // contact.
            return 1;
        }
    return 0;
}

// Fills the spherepos that testpair() and the blast test read, so it must run before either of
// them for the positions to be current.
void placespheres(int c)
{
    Creature& cr = cc[c];
    const CreatureStatics& t = creaturestatics[cr.type];
    auto anchor = [&t](int frame, int k, float out[3]) { return anchorvertex(t, frame, k, out); };
    SPHERE_placespheres(t, cr.spherepos, cr.oldspherepos, anchor, cr.frame, cr.nextframe, cr.lastframe,
                        cr.blend, t.extrapolation, cr.direction, cr.position);
}

// The creature table for the shared per-frame pass: pushes between creatures of a room, attacks
// by those in an attacking animation, and the pending speeds applied together at the end.
struct GameSpheres
{
    // An exclusive bound: the loops here run from 1 to count() - 1.
    int count() { return noofcreatures < CREATURE_MAXCREATURES ? noofcreatures : CREATURE_MAXCREATURES; }
    bool live(int c) { return livetype(c); }
    void place(int c) { placespheres(c); }
    void contacts(int a)
    {
        int candidates[MAXCANDIDATES];
        const Creature& A = cc[a];
        int found = 0;
        for (int b = 1; b < count() && found < MAXCANDIDATES; b++)
        {
            if (b == a || !livetype(b) || cc[b].room != A.room) continue;
            const Creature& B = cc[b];
            // A coarse test on whole creatures before the sphere pairs. Extents of 10 and 5 with
            // speeds of 1 and 0 give a reach of 10.
            const double reach =
                0.6 * largestextent(A.type) + 0.6 * largestextent(B.type) + ownspeed(A) + ownspeed(B);
            double d2 = 0.0;
            for (int q = 0; q < 3; q++)
                d2 += (A.position[q] - B.position[q]) * (A.position[q] - B.position[q]);
            if (sqrt(d2) <= reach) candidates[found++] = b;
        }
        const bool attack = attacking(A);
        for (int k = 0; k < found; k++)
        {
            // A landed attack takes the place of the push on that creature; a miss falls through
            // to the push test.
            if (attack && testpair(a, candidates[k], true)) continue;
            testpair(a, candidates[k], false);
        }
    }
    void settle()
    {
        // The pending fields hold a single contact, so of several on one creature the last one
        // written counts. Clearing the flag makes it apply once.
        for (int c = 1; c < count(); c++)
        {
            Creature& cr = cc[c];
            if (cr.pendingspeeds != 1) continue;
            cr.pendingspeeds = 0;
            cr.facespeed = cr.pendingfacespeed;
            cr.impulsespeed = cr.pendingimpulse;
        }
    }
};
} // namespace

// Frame 1's size serves for the blast's whole life. A bad type or one without frames gives 0, and
// the blast then hits as a point.
float SPHERE_blastradius(int type)
{
    if (type < 1 || type >= BLAST_MAXTYPES || blaststatics[type].frames < 1) return 0.0f;
    return blaststatics[type].framelargest[1];
}

void SPHERE_readtype(int type, const char* txtpath, const char* ascpath)
{
    CreatureStatics& t = creaturestatics[type];
    // The text file comes first; if it cannot be read, the mesh file is not tried.
    if (!SPHERE_readcoltxt(t, txtpath)) return;
    // The anchors lie on the level-1 first frame, or on the mesh itself without frames.
    auto vertex = [&t](int i, float p[3])
    {
        if (anchorvertex(t, 1, i, p)) return true;
        // Reached when there is no frame 1 to read; i must then be a valid vertex of the mesh.
        const Float3& w = t.mesh.vertices[i];
        p[0] = w.x;
        p[1] = w.y;
        p[2] = w.z;
        return true;
    };
    SPHERE_readcolasc(t, txtpath, ascpath, t.mesh.noofvertices, vertex);
}

void SPHERE_getshpereinfo()
{
    for (int n = 1; n <= noofcreaturestatics && n < CREATURE_MAXTYPES; n++)
    {
        char txt[256], asc[256];
        snprintf(txt, sizeof txt, "data\\objects\\creatures\\spheres\\%scol.txt", creaturestatics[n].name);
        snprintf(asc, sizeof asc, "data\\objects\\creatures\\spheres\\%scol.asc", creaturestatics[n].name);
        SPHERE_readtype(n, txt, asc);
    }
}

void SPHERE_updatespheres()
{
    GameSpheres ops;
    SPHERE_updatespheresover(ops);
}

// Acts on the first sphere touched and returns 1. Every hit redirects the blast, but only kind 0
// pushes the creature and reports the hit.
int SPHERE_blasthitcreature(int b, int c, const float point[3])
{
    if (b < 1 || b >= BLAST_MAXBLASTS || !livetype(c)) return 0;
    Blast& bl = blasts[b];
    if (bl.type < 1 || bl.type >= BLAST_MAXTYPES) return 0;
    Creature& cr = cc[c];
    const CreatureStatics& t = creaturestatics[cr.type];
    const BlastStatics& bt = blaststatics[bl.type];
    const float radius = SPHERE_blastradius(bl.type);
    for (int s = 0; s < t.noofspheres; s++)
    {
        const float* centre = cr.spherepos[s];
        float e[3] = {point[0] - centre[0], point[1] - centre[1], point[2] - centre[2]};
        // A true distance here, unlike testpair(): radii 2 and 1 hit at 2.9 but not at 3.
        if (sqrtf(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]) >= t.sphereradius[s] + radius) continue;
        // The creature takes the owner's side and drops its target. Without a valid owner there is
        // no side to take, so this is passed over.
        if (bl.type == 18 && bl.owner > 0 && bl.owner < CREATURE_MAXCREATURES)
        {
            cr.side = cc[bl.owner].side;
            cr.targetcreature = 0;
            cr.frozen = 10;
        }
        // Gives 200 to 699.
        if (bl.type == 19) cr.frozen = rand() % 500 + 200;
        if (bt.kind == 0)
        {
            // Takes effect at the next settle(), like a contact between creatures.
            cr.pendingspeeds = 1;
            cr.pendingfacespeed = 0.0f;
            cr.pendingimpulse = 0.1f;
            float d[3];
            for (int q = 0; q < 3; q++)
                d[q] = (float)((cr.position[q] - cr.oldposition[q]) + (bl.position[q] - bl.previous[q]));
            if (d[0] == 0.0f && d[1] == 0.0f && d[2] == 0.0f) d[1] = 1.0f;
            MATHS_normalise(d);
            for (int q = 0; q < 3; q++) cr.impulsedir[q] = d[q];
        }
        float h[3];
        // The blast leaves outward, along the line from the creature's position through the sphere
        // it touched.
        for (int q = 0; q < 3; q++) h[q] = (float)(centre[q] - cr.position[q]);
        MATHS_normalise(h);
        for (int q = 0; q < 3; q++) bl.direction[q] = bl.heading[q] = h[q];
        if (bt.kind == 0)
        {
            if (worldimports.blasthit) worldimports.blasthit(b, c, s);
            // The redirection above does not touch the blast's angles, which are what choose the
            // gesture.
            beenhit(c, bl.angles[2], cr.direction[2]);
        }
        return 1;
    }
    return 0;
}
