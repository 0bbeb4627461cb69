// spheres.cpp: the characters' collision spheres: model 1's sphere files, the spheres riding on
// each character's animated body every frame, and the touches of a model-1 character: the
// nearest characters in its room are tested sphere against sphere, and a touch knocks the target
// back (an attack's touch also starts its been-hit animation).
#include "demo/demo.h"
#include "core/maths.h"
#include "platform/window.h"
#include "world/spheresbody.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace demo
{
namespace
{
bool live(int n)
{
    return n >= 1 && n < charactercount && n < MAXCHARACTERS && characters[n].type >= 1 &&
           characters[n].type <= modelcount && characters[n].type < MAXMODELS;
}

// Vertex k of frame f of model m's first level (scaled), or false.
bool framevertex(const Model& m, int f, int k, float out[3])
{
    const int nv = m.mesh[0].noofvertices;
    if (!m.frames[0] || f < 1 || f > m.meshframes || k < 0 || k >= nv) return false;
    const Float3& v = m.frames[0][(size_t)(f - 1) * (size_t)nv + (size_t)k];
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    return true;
}

int kindof(int anim)
{
    const Model& m = models[1];
    return anim >= 1 && anim <= m.animcount && anim < MAXANIMS ? m.anims[anim].kind : 0;
}

bool attackkind(int k)
{
    return k == 3 || k == 8 || k == 9;
}

float speeds(const Character& c)
{
    return c.speed + c.pushspeed;
}

float distance(const float a[3], const float b[3])
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// The first touching pair of the attacker's spheres (only those of group 0 with `attackonly`)
// and the target's: their indexes, false when none touch.
bool touching(int a, int t, bool attackonly, int* i, int* j)
{
    const Character& A = characters[a];
    const Character& T = characters[t];
    const Model& ma = models[A.type];
    const Model& mt = models[T.type];
    const float reach = 0.4f * speeds(A) + 0.4f * speeds(T);
    for (int p = 0; p < ma.noofspheres; p++)
    {
        if (attackonly && ma.spheregroup[p] != 0) continue;
        for (int q = 0; q < mt.noofspheres; q++)
            if (distance(A.spherepos[p], T.spherepos[q]) < ma.sphereradius[p] + mt.sphereradius[q] + reach)
            {
                *i = p;
                *j = q;
                return true;
            }
    }
    return false;
}

// The characters for the shared per-frame pass: the spheres on the bodies, the hits of model 1.
struct DemoSpheres
{
    int count() { return std::min(charactercount, MAXCHARACTERS); }
    bool live(int n) { return demo::live(n); }
    void place(int n)
    {
        Character& c = characters[n];
        // The hit of the last frame is over: its flash shows only in the frame of the hit.
        c.hit = 0;
        c.flash = 0;
        const Model& m = models[c.type];
        auto anchor = [&m](int f, int k, float out[3]) { return framevertex(m, f, k, out); };
        SPHERE_placespheres(m, c.spherepos, c.oldspherepos, anchor, c.frame, c.nextframe, c.frame, c.timer,
                            0.0f, c.angles, c.position);
    }
    void contacts(int n)
    {
        if (characters[n].type == 1) demo::SPHERE_findreach(n);
    }
    void settle() {}
};
} // namespace

void SPHERE_readmodelspheres(int n)
{
    if (n < 1 || n > modelcount || n >= MAXMODELS) return;
    Model& m = models[n];
    char txt[NAMELEN + 48], asc[NAMELEN + 48];
    std::snprintf(txt, sizeof txt, "data\\objects\\creatures\\spheres\\%scol.txt", m.name);
    std::snprintf(asc, sizeof asc, "data\\objects\\creatures\\spheres\\%scol.asc", m.name);
    if (!::SPHERE_readcoltxt(m, txt)) return;
    auto vertex = [&m](int k, float out[3]) { return framevertex(m, 1, k, out); };
    ::SPHERE_readcolasc(m, txt, asc, m.mesh[0].noofvertices, vertex);
}

void SPHERE_updatespheres()
{
    DemoSpheres ops;
    SPHERE_updatespheresover(ops);
}

void SPHERE_findreach(int a)
{
    if (!live(a) || characters[a].type != 1) return;
    const Character& A = characters[a];
    for (int t = 1; t < charactercount && t < MAXCHARACTERS; t++)
    {
        if (t == a || !live(t) || characters[t].room != A.room) continue;
        const Character& T = characters[t];
        double d2 = 0;
        for (int k = 0; k < 3; k++) d2 += (T.position[k] - A.position[k]) * (T.position[k] - A.position[k]);
        if (std::sqrt(d2) < 0.5 * (models[T.type].size + models[1].size)) demo::SPHERE_attackhit(a, t);
    }
}

int SPHERE_attackhit(int a, int t)
{
    if (!live(a) || !live(t) || a == t) return 0;
    const Character& A = characters[a];
    const Character& T = characters[t];
    const bool model1 = A.type == 1;
    const int cur = model1 ? A.anim : 0, nxt = model1 ? A.nextanim : 0;
    const int attackanim = attackkind(kindof(cur)) ? cur : attackkind(kindof(nxt)) ? nxt : 0;
    int i = 0, j = 0;
    bool attack = attackanim > 0 && touching(a, t, true, &i, &j);
    if (!attack && !touching(a, t, false, &i, &j)) return 0;
    // A character being hit itself deals no knock-back.
    if (kindof(cur) != 6 && kindof(nxt) != 6)
    {
        if (attack)
            demo::SPHERE_knockback(a, t, A.spherepos[i], T.spherepos[j],
                                   models[1].anims[attackanim].damagefactor);
        else
        {
            const float from[3] = {(float)A.position[0], (float)A.position[1], (float)A.position[2]};
            const float to[3] = {(float)T.position[0], (float)T.position[1], (float)T.position[2]};
            demo::SPHERE_knockback(a, t, from, to, 0.1f);
        }
    }
    if (attack) demo::CREATURE_gesture("beenhit1", 0, t);
    return 1;
}

void SPHERE_knockback(int a, int t, const float from[3], const float to[3], float extra)
{
    if (!live(a) || !live(t)) return;
    const Character& A = characters[a];
    Character& T = characters[t];
    PWIN_beep();
    T.hit = 1;
    T.flash = 1;
    float d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    if (d[0] == 0 && d[1] == 0 && d[2] == 0)
        d[1] = 1;
    else
        MATHS_normalise(d);
    for (int k = 0; k < 3; k++) T.pushdirection[k] = d[k];
    T.pushspeed = std::min(T.pushspeed + 0.5f * speeds(A) + extra, 4 * models[T.type].maxspeed);
}
} // namespace demo
