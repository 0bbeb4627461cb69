// combat.cpp: attack and been-hit starts, damage, the hit effects (blood, puffs, skids and the
// hit flash) and the sweep of a flying blast against the creatures near its path.
#include "game/combat.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/blasts.h"
#include "core/casts.h"
#include "core/creatures.h"
#include "core/maths.h"
#include "core/roomtable.h"
#include "core/settings.h"
#include "game/behaviour.h"
#include "game/blast.h"
#include "game/creatureanim.h"
#include "render/sound.h"
#include "world/spheres.h"

namespace
{
constexpr int MAXHITS = 999;

struct SweepHit
{
    int creature;
    float point[3];
};

SweepHit hits[MAXHITS];

constexpr int HITFLASH = 39;

bool livecreature(int c)
{
    return c >= 1 && c < CREATURE_MAXCREATURES && cc[c].type >= 1 && cc[c].type < CREATURE_MAXTYPES;
}

const CreatureAnim* animof(int c, int a)
{
    const CreatureStatics& t = creaturestatics[cc[c].type];
    if (a < 1 || a > t.noofanims || a >= CREATURE_MAXANIMS || t.anims[a].keys < 1) return nullptr;
    return &t.anims[a];
}

// The first blast type of a kind, -1 none.
int firstofkind(int kind)
{
    for (int t = 1; t <= noofblaststatics && t < BLAST_MAXTYPES; t++)
        if (blaststatics[t].kind == kind) return t;
    return -1;
}

// a becomes c's next animation from its first key; the sound, the repeat and the motion first.
void startfromkey1(int c, int a, int value)
{
    Creature& cr = cc[c];
    const CreatureAnim& an = creaturestatics[cr.type].anims[a];
    cr.repeats = std::min(cr.repeats + 1, 3);
    SOUND_playat(an.sound, 0, (float)cr.position[0], (float)cr.position[2], (float)cr.position[1], 1.0f);
    CREATURE_gesturemotion(c, value, a);
    cr.blend = 0.0f;
    cr.prevanim = cr.anim;
    cr.nextanim = a;
    cr.nextkey = 1;
    cr.nextkeyframe = an.keyframes[1];
    cr.nextframe = CREATURE_globalframe(a, cr.nextkeyframe, c);
}

// The blood and puff spray: n blasts of a type at sphere s of v, each flung its own way; the
// direction of the last one made, or zero when none was.
void spray(int type, int n, int v, int s, float last[3])
{
    const Creature& cr = cc[v];
    last[0] = last[1] = last[2] = 0.0f;
    for (int i = 0; i < n; i++)
    {
        const int b = BLAST_create(type, cr.room, cr.spherepos[s], cr.direction, v);
        if (b < 1) continue;
        float d[3];
        d[0] = 1.0f - (float)(rand() % 200) * 0.01f;
        d[1] = (float)(rand() % 100) * 0.01f;
        d[2] = 1.0f - (float)(rand() % 200) * 0.01f;
        MATHS_normalise(d);
        for (int k = 0; k < 3; k++) blasts[b].direction[k] = blasts[b].heading[k] = last[k] = d[k];
    }
}

bool validsphere(int v, int s)
{
    return s >= 0 && s < CREATURE_MAXSPHERES && s < creaturestatics[cc[v].type].noofspheres;
}

double distance(const double a[3], const double b[3])
{
    const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}
} // namespace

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
    if (n < 1) n = 1;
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
            for (int k = 0; k < 3; k++) p[k] = pos[k] - j * d[k] / n;
            if (distance(p, centre) >= L + R) continue;
            if (face >= 0 && COMBAT_segmentcloser(centre, face, pos, prev, b)) continue;
            if (count >= MAXHITS) continue;
            hits[count].creature = i;
            for (int k = 0; k < 3; k++) hits[count].point[k] = (float)p[k];
            count++;
        }
    }
    for (int k = 0; k < count; k++) SPHERE_blasthitcreature(b, hits[k].creature, hits[k].point);
}

void COMBAT_startattack(int c, int a, int value)
{
    if (!livecreature(c)) return;
    const CreatureAnim* an = animof(c, a);
    if (!an) return;
    Creature& cr = cc[c];
    if (cr.type == 1 && cr.spell)
    {
        const int kind = an->kind;
        const SpellState& s = *cr.spell;
        bool start = true;
        if (s.state == 1)
        {
            if (kind == 13) CREATURE_fire(c);
            start = false;
        }
        else if (s.state == 2)
            start = kind == 13;
        else if (s.state == 0)
        {
            const int castclass =
                s.castid >= 0 && s.castid < CAST_MAXCASTS ? caststatics[CAST_SCASTS][s.castid].castclass : -1;
            start = (kind == 12 && castclass == 0) || (kind == 13 && castclass == 1);
        }
        if (!start) return;
    }
    if (creaturestatics[cr.type].rangedblast > 0 && cr.type != 3) CREATURE_fire(c);
    startfromkey1(c, a, value);
}

void COMBAT_startbeenhit(int c, int a, int value)
{
    if (!livecreature(c) || !animof(c, a)) return;
    startfromkey1(c, a, value);
}

void COMBAT_creaturedamage(int a, int v)
{
    if (!livecreature(a) || !livecreature(v)) return;
    const Creature& A = cc[a];
    const CreatureStatics& ta = creaturestatics[A.type];
    const float factor = A.anim >= 1 && A.anim < CREATURE_MAXANIMS ? ta.anims[A.anim].damagefactor : 0.0f;
    const int damage = (int)(factor * (float)(ta.attack - creaturestatics[cc[v].type].defence) / damreducer);
    if (damage >= 1) cc[v].life -= damage;
}

void COMBAT_blastdamage(int b, int v)
{
    if (b < 1 || b >= BLAST_MAXBLASTS || !livecreature(v)) return;
    const int type = blasts[b].type;
    if (type < 1 || type >= BLAST_MAXTYPES) return;
    const int D = blaststatics[type].damage;
    if (D == 0) return;
    const int x = D - creaturestatics[cc[v].type].defence;
    int damage = 0;
    if (x < 1)
    {
        const int n = 10 + x;
        if (n >= 1) damage = rand() % n;
    }
    else
        damage = (int)((float)x / damreducer);
    if (damage >= 1) cc[v].life -= damage;
}

void COMBAT_bloodspray(int a, int v, int s)
{
    if (!livecreature(v) || !validsphere(v, s)) return;
    const Creature& cr = cc[v];
    const int blood = firstofkind(3);
    float last[3];
    if (blood >= 1) spray(blood, (int)cr.pendingimpulse * bloodmag + 1, v, s, last);
    if (noofblaststatics < HITFLASH || !livecreature(a)) return;
    const Creature& A = cc[a];
    const float at[3] = {cr.spherepos[s][0], (float)A.position[1] + 5.0f, cr.spherepos[s][2]};
    BLAST_create(HITFLASH, A.room, at, A.direction, 0);
}

void COMBAT_hitpuffs(int v, int s)
{
    if (!livecreature(v) || !validsphere(v, s)) return;
    const int puff = firstofkind(2);
    if (puff < 1) return;
    const Creature& cr = cc[v];
    const float strength = cr.pendingimpulse;
    float last[3];
    spray(puff, std::min(3, puffmag * (int)strength), v, s, last);
    const int skids = std::min(20, (int)((float)skidmag * strength));
    const CreatureStatics& t = creaturestatics[cr.type];
    const int index = cr.anim >= 0 && cr.anim < CREATURE_MAXFRAMES ? cr.anim : 0;
    const int w = std::max(2, (int)(100.0f * t.frameextents[index].z));
    for (int i = 0; i < skids; i++)
    {
        const float at[3] = {(float)cr.position[0] + (float)(w / 2 - rand() % w) * 0.01f,
                             (float)cr.position[1] + 0.99f,
                             (float)cr.position[2] + (float)(w / 2 - rand() % w) * 0.01f};
        const int b = BLAST_create(puff, cr.room, at, cr.direction, v);
        if (b < 1) continue;
        float h[3] = {-last[0], (float)(rand() % 30) * 0.01f, -last[2]};
        MATHS_normalise(h);
        for (int k = 0; k < 3; k++) blasts[b].heading[k] = h[k];
    }
}

void COMBAT_attackhit(int a, int v, int s)
{
    COMBAT_bloodspray(a, v, s);
    COMBAT_hitpuffs(v, s);
    COMBAT_creaturedamage(a, v);
}

void COMBAT_blasthit(int b, int v, int s)
{
    COMBAT_bloodspray(v, v, s);
    COMBAT_hitpuffs(v, s);
    COMBAT_blastdamage(b, v);
}
