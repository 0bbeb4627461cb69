// airoute.cpp: the line-of-sight test over the rooms' sight classes and the room meshes' faces.
// A room whose mesh has its face tree is searched through it; the answer is the same as testing
// every face, which stays here for meshes without a tree and for comparison.
#include "game/airoute.h"

#include "core/globals.h"
#include "core/maths.h"
#include "core/mesh.h"
#include "core/roomtable.h"
#include "world/facetree.h"

namespace
{
// 1 when the segment p..q hits face f of the mesh (a face with a corner out of range is never hit).
int segmenthitsface(const Mesh* mesh, int f, const float p[3], const float q[3])
{
    float tri[9];
    for (int c = 0; c < 3; c++)
    {
        uint32_t v = mesh->truefaces[3 * f + c];
        if (v >= (uint32_t)mesh->noofvertices) return 0;
        tri[c * 3 + 0] = mesh->vertices[v].x;
        tri[c * 3 + 1] = mesh->vertices[v].y;
        tri[c * 3 + 2] = mesh->vertices[v].z;
    }
    float hit[3];
    return MATHS_segmenttriangle(p, q, tri, tri + 3, tri + 6, hit);
}

// 1 when the segment p..q hits a face of the mesh, trying every face.
int segmenthitsmesh(const Mesh* mesh, const float p[3], const float q[3])
{
    if (!mesh || !mesh->truefaces || !mesh->vertices) return 0;
    for (int f = 0; f < mesh->nooffaces; f++)
        if (segmenthitsface(mesh, f, p, q)) return 1;
    return 0;
}

// The same answer from the faces whose boxes the segment meets, where the mesh has its face tree.
int segmenthitsmeshboxes(const Mesh* mesh, const float p[3], const float q[3])
{
    if (!mesh || !mesh->truefaces || !mesh->vertices) return 0;
    const int hit = COLL_facetreesearch(mesh, p, q, segmenthitsface);
    return hit >= 0 ? hit : segmenthitsmesh(mesh, p, q);
}

int lineofsight(float x1, float y1, float z1, float x2, float y2, float z2, int a, int b,
                int (*meshhit)(const Mesh* mesh, const float p[3], const float q[3]))
{
    if (a < 0 || a >= ROOM_MAXROOMS || b < 0 || b >= ROOM_MAXROOMS) return 0;
    // The classes come from the links alone: what the viewer saw last and the order of earlier
    // tests change nothing, and the rooms' `visible` states are left to the frame.
    AIROUTE_sightclasses(a);
    int seen = 1;
    if (sightclass[b] < 1) seen = 0;
    const float p[3] = {x1, y1, z1}, q[3] = {x2, y2, z2};
    if (seen && a == b)
    {
        if (meshhit(Room[a].mesh, p, q)) seen = 0;
    }
    else if (seen)
    {
        int n = noofrooms < ROOM_MAXROOMS ? noofrooms : ROOM_MAXROOMS;
        for (int r = 0; r < n && seen; r++)
            if (sightclass[r] > 0 && meshhit(Room[r].mesh, p, q)) seen = 0;
    }
    return seen;
}
} // namespace

int sightclass[ROOM_MAXROOMS];

void AIROUTE_sightclasses(int a)
{
    for (int& c : sightclass) c = 0;
    if (a < 0 || a >= ROOM_MAXROOMS) return;
    sightclass[a] = 1;
    const RoomRecord& r = Room[a];
    for (int k = 0; k < ROOM_MAXPORTALS; k++)
    {
        const int l = r.linkroom[k];
        if (l < 0 || l >= ROOM_MAXROOMS || l == a) continue;
        if (sightclass[l] == 0) sightclass[l] = 2;
        if (r.portalinfo[k].depth <= 1) continue;
        for (int j = 0; j < ROOM_MAXPORTALS; j++)
        {
            const int m = Room[l].linkroom[j];
            if (m < 0 || m >= ROOM_MAXROOMS || m == a) continue;
            if (sightclass[m] == 0) sightclass[m] = 3;
        }
    }
}

int AIROUTE_lineofsight(float x1, float y1, float z1, float x2, float y2, float z2, int a, int b)
{
    return lineofsight(x1, y1, z1, x2, y2, z2, a, b, segmenthitsmeshboxes);
}

int AIROUTE_lineofsighteveryface(float x1, float y1, float z1, float x2, float y2, float z2, int a, int b)
{
    return lineofsight(x1, y1, z1, x2, y2, z2, a, b, segmenthitsmesh);
}
