// collisionquery.cpp: the queries against room geometry. Each tests a short segment against the
// faces listed in one or two cells of a room's block grid, or against a known face and the faces
// around it through the mesh's adjacency. Every cell entry and face number is checked against
// the room mesh before its corners are read.
#include <cmath>
#include <cstring>

#include "core/maths.h"
#include "core/mesh.h"
#include "core/oswin.h"
#include "core/settings.h"
#include "game/camera.h"
#include "game/globals.h"
#include "world/collision.h"

namespace
{
// Cell index along one axis: trunc((p - min) / extent x dim), clamped as a float to 0..cap so a
// point beyond the grid lands in an empty cell and a flat axis never divides by zero.
int axiscell(float p, float mn, float extent, int dim, int cap)
{
    float v = 0.0f;
    if (extent > 0.0f) v = (p - mn) / extent * (float)dim;
    if (!(v >= 0.0f)) v = 0.0f; // below the box, or not a number
    if (v > (float)cap) v = (float)cap;
    return (int)v;
}

// The cell along one axis whose span strictly contains p, or -1.
int strictcell(float p, float mn, float cellsize, int dim, int guess)
{
    for (int i = guess - 1; i <= guess + 1; i++)
    {
        if (i < 0 || i >= dim) continue;
        float lo = mn + i * cellsize, hi = mn + (i + 1) * cellsize;
        if (p > lo && p < hi) return i;
    }
    return -1;
}

void pointcell(const RoomRecord* r, const float p[3], int out[3])
{
    static const int caps[3] = {COLL_GRIDX - 1, COLL_GRIDY - 1, COLL_GRIDZ - 1};
    int strict[3];
    bool all = true;
    for (int a = 0; a < 3; a++)
    {
        out[a] = axiscell(p[a], r->boxmin[a], r->extent[a], r->griddim[a], caps[a]);
        strict[a] = strictcell(p[a], r->boxmin[a], r->cellsize[a], r->griddim[a], out[a]);
        if (strict[a] < 0) all = false;
    }
    // A cell whose box strictly contains the point takes precedence over the computed one.
    if (all)
        for (int a = 0; a < 3; a++) out[a] = strict[a];
    for (int a = 0; a < 3; a++)
    {
        if (out[a] < 0) out[a] = 0;
        if (out[a] > caps[a]) out[a] = caps[a];
    }
}

bool samecell(const int a[3], const int b[3])
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// Corners of face f of the mesh as floats (nine values); false when f is not a face of it.
bool facetri(const Mesh* mesh, int f, float tri[9])
{
    if (!mesh || f < 0 || f >= mesh->nooffaces || !mesh->truefaces || !mesh->vertices) return false;
    for (int c = 0; c < 3; c++)
    {
        uint32_t v = mesh->truefaces[3 * f + c];
        if (v >= (uint32_t)mesh->noofvertices) return false;
        tri[c * 3 + 0] = mesh->vertices[v].x;
        tri[c * 3 + 1] = mesh->vertices[v].y;
        tri[c * 3 + 2] = mesh->vertices[v].z;
    }
    return true;
}

bool segmentface(const Mesh* mesh, int f, const float p[3], const float q[3], float hit[3])
{
    float tri[9];
    if (!facetri(mesh, f, tri)) return false;
    return MATHS_segmenttriangle(p, q, tri, tri + 3, tri + 6, hit) != 0;
}

// The three neighbours of face f (-1 where there is none or the adjacency is missing).
void neighbours(const Mesh* mesh, int f, int out[3])
{
    for (int e = 0; e < 3; e++)
    {
        int n = -1;
        if (mesh && mesh->adjfaces && f >= 0 && f < mesh->nooffaces) n = mesh->adjfaces[3 * f + e];
        out[e] = (n >= 0 && n < (mesh ? mesh->nooffaces : 0)) ? n : -1;
    }
}

void nearvisit(const Mesh* mesh, int g, int d, int from, int n)
{
    int depth = d + 1;
    if (depth > n) return;
    int nb[3];
    neighbours(mesh, g, nb);
    for (int e = 0; e < 3; e++)
        if (nb[e] >= 0 && nb[e] != from) nearvisit(mesh, nb[e], depth, g, n);
    if (noofnearfaces < COLL_MAXNEARFACES) nearfaces[noofnearfaces++] = g;
}

RoomRecord* roomof(int roomno)
{
    return (roomno >= 0 && roomno < ROOM_MAXROOMS) ? &Room[roomno] : nullptr;
}
} // namespace

void COLL_segmentcells(RoomRecord* room, const float p[3], const float q[3], int cellp[3], int cellq[3])
{
    if (!room) return;
    pointcell(room, p, cellp);
    pointcell(room, q, cellq);
}

int COLL_getnearfaces(int f, Mesh* mesh, int n)
{
    noofnearfaces = 0;
    if (!mesh || f < 0 || f >= mesh->nooffaces) return 0;
    int nb[3];
    neighbours(mesh, f, nb);
    for (int e = 0; e < 3; e++)
        if (nb[e] >= 0) nearvisit(mesh, nb[e], 1, f, n);
    return noofnearfaces;
}

float COLL_floorheight(int start, int roomno, float x, float y, float z, float offset)
{
    if (start < 0) return 0.0f;
    RoomRecord* r = roomof(roomno);
    if (!r || !r->mesh) return y;
    const Mesh* mesh = r->mesh;
    int f = start / 3;
    float p[3] = {x, y + 5000.0f, z}, q[3] = {x, y - 5000.0f, z}, hit[3];
    if (segmentface(mesh, f, p, q, hit)) return hit[1] + offset;
    int nb[3];
    neighbours(mesh, f, nb);
    for (int e = 0; e < 3; e++)
        if (nb[e] >= 0 && segmentface(mesh, nb[e], p, q, hit)) return hit[1] + offset;
    int count = COLL_getnearfaces(f, r->mesh, 4);
    for (int i = 0; i < count; i++)
        if (segmentface(mesh, nearfaces[i], p, q, hit)) return hit[1] + offset;
    return y;
}

int COLL_viewerroom(RoomRecord* room, const float p[3], const float q[3])
{
    if (!room || !room->mesh) return -1;
    const Mesh* mesh = room->mesh;
    Viewer* v = &viewer[playerno];
    int cp[3], cq[3];
    COLL_segmentcells(room, p, q, cp, cq);
    const int* cells[2] = {cq, cp};
    int ncells = samecell(cp, cq) ? 1 : 2;
    for (int c = 0; c < ncells; c++)
    {
        const int* cell = cells[c];
        int count = room->collisioncount[cell[0]][cell[1]][cell[2]];
        const int32_t* list = room->collisionfaces[cell[0]][cell[1]][cell[2]];
        for (int i = 0; i < count && list; i++)
        {
            int f = list[i] / 3;
            float tri[9], hit[3];
            if (!facetri(mesh, f, tri)) continue;
            if (!MATHS_segmenttriangle(q, p, tri, tri + 3, tri + 6, hit)) continue;
            float n[3];
            MATHS_facenormal(n, tri);
            for (int a = 0; a < 3; a++) v->position[a] = hit[a] + 0.5f * n[a];
            if (v->direction[0] > 0 || v->direction[1] > 0 || v->direction[2] > 0)
            {
                double da[3], db[3], dc[3];
                for (int a = 0; a < 3; a++)
                {
                    da[a] = tri[a];
                    db[a] = tri[3 + a];
                    dc[a] = tri[6 + a];
                }
                int rn = (room >= Room && room < Room + ROOM_MAXROOMS) ? (int)(room - Room) : 0;
                MATHS_reflectoffface(v->deflect, v->direction, da, db, dc, rn);
                v->sidespeed += v->speed;
                for (int a = 0; a < 3; a++) v->position[a] += 0.1f * v->deflect[a];
            }
            v->speed = 0.0f;
            return f;
        }
    }
    if (debugtrace)
    {
        if (ncells == 1) LOG_printf("\n same cam block no collision");
        else LOG_printf("\n tryed 2 cam blocks, no collision");
    }
    return -1;
}
