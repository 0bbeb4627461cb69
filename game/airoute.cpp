// airoute.cpp: the line-of-sight test over the rooms' sight classes and the room meshes' faces.
#include "game/airoute.h"

#include "core/globals.h"
#include "core/maths.h"
#include "core/mesh.h"
#include "core/roomtable.h"

namespace
{
// 1 when the segment p..q hits a face of the mesh.
int segmenthitsmesh(const Mesh* mesh, const float p[3], const float q[3])
{
    if (!mesh || !mesh->truefaces || !mesh->vertices) return 0;
    for (int f = 0; f < mesh->nooffaces; f++)
    {
        float tri[9];
        bool good = true;
        for (int c = 0; c < 3 && good; c++)
        {
            uint32_t v = mesh->truefaces[3 * f + c];
            if (v >= (uint32_t)mesh->noofvertices)
            {
                good = false;
                break;
            }
            tri[c * 3 + 0] = mesh->vertices[v].x;
            tri[c * 3 + 1] = mesh->vertices[v].y;
            tri[c * 3 + 2] = mesh->vertices[v].z;
        }
        float hit[3];
        if (good && MATHS_segmenttriangle(p, q, tri, tri + 3, tri + 6, hit)) return 1;
    }
    return 0;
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
    if (a < 0 || a >= ROOM_MAXROOMS || b < 0 || b >= ROOM_MAXROOMS) return 0;
    // The classes come from the links alone: what the viewer saw last and the order of earlier
    // tests change nothing, and the rooms' `visible` states are left to the frame.
    AIROUTE_sightclasses(a);
    int seen = 1;
    if (sightclass[b] < 1) seen = 0;
    const float p[3] = {x1, y1, z1}, q[3] = {x2, y2, z2};
    if (seen && a == b)
    {
        if (segmenthitsmesh(Room[a].mesh, p, q)) seen = 0;
    }
    else if (seen)
    {
        int n = noofrooms < ROOM_MAXROOMS ? noofrooms : ROOM_MAXROOMS;
        for (int r = 0; r < n && seen; r++)
            if (sightclass[r] > 0 && segmenthitsmesh(Room[r].mesh, p, q)) seen = 0;
    }
    return seen;
}
