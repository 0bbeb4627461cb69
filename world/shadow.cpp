// shadow.cpp: the creature shadow blob. One mesh serves every creature: before each creature is
// drawn it is restored from its base vertices, fitted to that creature and projected, and the
// world pass draws it before the next creature overwrites it.
#include "world/shadow.h"

#include "core/ascmesh.h"
#include "core/creatures.h"
#include "core/globals.h"
#include "core/meshnormals.h"
#include "core/shadow.h"
#include "core/viewer.h"
#include "render/pipeline.h"
#include "world/collision.h"

namespace
{
const char* const SHADOW_MESHPATH = "data\\objects\\shadow\\asc\\shadow1.asc";

bool validcreature(int n)
{
    return n >= 0 && n < CREATURE_MAXCREATURES && cc[n].type >= 1 && cc[n].type < CREATURE_MAXTYPES;
}

// The type's extents of global frame f; a frame number outside the table has none.
Float3 frameextent(const CreatureStatics& t, int f)
{
    if (f < 1 || f >= CREATURE_MAXFRAMES) return Float3{0.0f, 0.0f, 0.0f};
    return t.frameextents[f];
}
// The creature table, the floor under the creatures' rooms and the local viewer.
struct GameShadow
{
    bool live(int n) { return validcreature(n); }
    void scale(Mesh* mesh, int n) { SHADOW_scaletocreature(mesh, n); }
    const int* angles(int n) { return cc[n].direction; }
    const double* position(int n) { return cc[n].position; }
    int floorface(int n) { return cc[n].floorface; }
    int room(int n) { return cc[n].room; }
    float lift(int n) { return 0.05f * creaturestatics[cc[n].type].frameextents[1].y; }
    float floorheight(int face, int room, float x, float y, float z, float lift)
    {
        return COLL_floorheight(face, room, x, y, z, lift);
    }
    void viewer(int, Viewer* out) { *out = ::viewer[playerno]; }
    PipeProjector projector() { return nullptr; }
};
} // namespace

void SHADOW_initialiseshadow()
{
    SHADOW_loadshadowmesh();
}

void SHADOW_initialiseshadowfree()
{
    SHADOW_freeshadowmesh();
}

void SHADOW_loadshadowmesh()
{
    Mesh* mesh = &shadowstatic.mesh;
    READ_loaddata(SHADOW_MESHPATH, mesh);
    MSH_allocshadowverts(mesh);
    MSH_getnormals(mesh);
    MSH_setvertexbufferuvs(mesh);
    MSH_storeshadowverts(mesh);
}

void SHADOW_freeshadowmesh()
{
    Mesh* mesh = &shadowstatic.mesh;
    MSH_getnormalsfree(mesh);
    MSH_freeshadowverts();
    MSH_meshfree(mesh);
    MSH_emptymesh(mesh);
}

void SHADOW_copybasevertices(Mesh* mesh, const Float3* base)
{
    if (!mesh->vertices || !base) return;
    for (int i = 0; i < mesh->noofvertices; i++) mesh->vertices[i] = base[i];
}

void SHADOW_scaletocreature(Mesh* mesh, int n)
{
    if (!validcreature(n) || !mesh->vertices) return;
    const Creature& c = cc[n];
    const CreatureStatics& type = creaturestatics[c.type];
    const float t = c.blend;
    const Float3 a = frameextent(type, c.frame), b = frameextent(type, c.nextframe);
    // As tuned: the across scale blends the two frames, the along scale reads frame A only.
    const float sx = (((3.0f - t) * a.x * 0.5f + t * b.x * 0.5f) * 0.3333f * 0.1f) + 0.2f;
    const float sz = (a.z + a.z) * 0.5f * 0.1f + 0.2f;
    for (int i = 0; i < mesh->noofvertices; i++)
    {
        mesh->vertices[i].x *= sx;
        mesh->vertices[i].z *= sz;
    }
}

void SHADOW_fittoground(Mesh* mesh, int n)
{
    GameShadow ops;
    SHADOW_fittogroundwith(ops, mesh, n);
}

void SHADOW_placecreatureshadow(int n, float cx, float cy)
{
    GameShadow ops;
    SHADOW_placecreatureshadowwith(ops, n, cx, cy);
}
