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
#include "core/timer.h"
#include "core/blasts.h"
#include "core/creatures.h"
#include "core/scenery.h"
#include "core/viewer.h"
#include "core/globals.h"
#include "world/collision.h"
#include "world/facetree.h"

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
        if (ncells == 1)
            LOG_printf("\n same cam block no collision");
        else
            LOG_printf("\n tryed 2 cam blocks, no collision");
    }
    return -1;
}

// --- Creatures ---------------------------------------------------------------------------------

namespace
{
struct CellHit
{
    int entry;
    float point[3];
    bool floor;
};

// Standing height H (y extent) and depth D (z extent) of the type's global frame 1, over a box
// that always holds the origin.
void creaturesize(const Creature* c, float* h, float* d)
{
    *h = *d = 0.0f;
    if (!c || c->type < 1 || c->type >= CREATURE_MAXTYPES) return;
    // The bounds of global frame 1, stored when the type's meshes were prepared.
    const CreatureStatics* t = &creaturestatics[c->type];
    *h = t->frameextents[1].y;
    *d = t->frameextents[1].z;
}

int creatureslot(const Creature* c)
{
    return (c >= cc && c < cc + CREATURE_MAXCREATURES) ? (int)(c - cc) : -1;
}

void todouble(const float in[3], double out[3])
{
    for (int a = 0; a < 3; a++) out[a] = in[a];
}
void tofloat(const double in[3], float out[3])
{
    for (int a = 0; a < 3; a++) out[a] = (float)in[a];
}

// The hits of segment q..p against one cell's faces (at most COLL_MAXHITS).
int cellhits(const RoomRecord* room, const int cell[3], const float p[3], const float q[3], CellHit* hits)
{
    const Mesh* mesh = room->mesh;
    if (cell[0] < 0 || cell[0] >= COLL_GRIDX || cell[1] < 0 || cell[1] >= COLL_GRIDY || cell[2] < 0 ||
        cell[2] >= COLL_GRIDZ)
        return 0; // a caller's cell beyond the arrays holds nothing
    int count = room->collisioncount[cell[0]][cell[1]][cell[2]];
    const int32_t* list = room->collisionfaces[cell[0]][cell[1]][cell[2]];
    int n = 0;
    for (int i = 0; i < count && list && n < COLL_MAXHITS; i++)
    {
        float tri[9], hit[3];
        if (!facetri(mesh, list[i] / 3, tri)) continue;
        if (!MATHS_segmenttriangle(q, p, tri, tri + 3, tri + 6, hit)) continue;
        float nrm[3];
        MATHS_facenormal(nrm, tri);
        hits[n].entry = list[i];
        memcpy(hits[n].point, hit, sizeof(hit));
        hits[n].floor = nrm[1] > 0.1f;
        n++;
    }
    return n;
}

float distance3(const float a[3], const float b[3])
{
    double s = 0;
    for (int k = 0; k < 3; k++) s += (double)(a[k] - b[k]) * (a[k] - b[k]);
    return (float)std::sqrt(s);
}
} // namespace

int COLL_creaturefaces(RoomRecord* room, Creature* c, float p[3], const float q[3], int mode,
                       const int cell[3])
{
    if (!room || !room->mesh || !c) return -1;
    static CellHit hits[COLL_MAXHITS];
    int n = cellhits(room, cell, p, q, hits);
    if (n == 0) return -1;
    float h, d;
    creaturesize(c, &h, &d);
    const float eye[3] = {(float)c->oldposition[0], (float)(c->oldposition[1] + h * 0.5f),
                          (float)c->oldposition[2]};
    float best = 100000.0f;
    int pick = -1;
    for (int i = 0; i < n; i++)
    {
        if (mode == 1 && !hits[i].floor) continue;
        float dist = distance3(hits[i].point, eye);
        if (dist < best)
        {
            best = dist;
            pick = i;
        }
    }
    if (pick < 0) return -1;
    const CellHit& hit = hits[pick];
    if (mode == 0)
    {
        float tri[9], nrm[3];
        facetri(room->mesh, hit.entry / 3, tri);
        MATHS_facenormal(nrm, tri);
        p[0] = hit.point[0] + 0.1f * nrm[0];
        p[1] = q[1];
        p[2] = hit.point[2] + 0.1f * nrm[2];
        for (int a = 0; a < 3; a++) c->position[a] = p[a];
        // The side-step amount is 0: the tangent (-n.z, n.y, n.x) and no step along it.
        c->impulsedir[0] = -nrm[2];
        c->impulsedir[1] = nrm[1];
        c->impulsedir[2] = nrm[0];
        c->impulsespeed = 0.0f;
        c->facespeed *= 0.5f;
        c->fallspeed = 0.0f;
    }
    else
    {
        memcpy(p, hit.point, sizeof(hit.point));
        c->drop = (float)(c->position[1] - hit.point[1]);
        c->floorface = hit.entry;
    }
    return hit.entry / 3;
}

int COLL_creaturecells(RoomRecord* room, Creature* c, float p[3], const float q[3], int mode)
{
    if (!room || !room->mesh || !c) return -1;
    int cp[3], cq[3];
    COLL_segmentcells(room, p, q, cp, cq);
    if (mode == 0)
    {
        if (COLL_creaturefaces(room, c, p, q, 0, cq) >= 0) return 1;
        if (!samecell(cp, cq) && COLL_creaturefaces(room, c, p, q, 0, cp) >= 0) return 1;
        return -1;
    }
    for (int y = cp[1]; y >= 0; y--)
    {
        const int cell[3] = {cq[0], y, cq[2]};
        if (COLL_creaturefaces(room, c, p, q, 1, cell) >= 0) return 1;
    }
    return -1;
}

int COLL_viewerfloorface(RoomRecord* room, const float p[3])
{
    if (!room || !room->mesh) return -1;
    float top[3] = {p[0], p[1], p[2]}, bottom[3] = {p[0], p[1] - 10000.0f, p[2]};
    int ct[3], cb[3];
    COLL_segmentcells(room, top, bottom, ct, cb);
    static CellHit hits[COLL_MAXHITS];
    for (int y = ct[1]; y >= 0; y--)
    {
        const int cell[3] = {cb[0], y, cb[2]};
        int n = cellhits(room, cell, top, bottom, hits);
        float best = 100000.0f;
        int pick = -1;
        for (int i = 0; i < n; i++)
        {
            if (!hits[i].floor) continue;
            float dist = distance3(hits[i].point, top);
            if (dist < best)
            {
                best = dist;
                pick = hits[i].entry / 3;
            }
        }
        if (pick >= 0) return pick;
    }
    return -1;
}

int COLL_creaturestep(RoomRecord* room, Creature* c, double pend[3], const double qstart[3], int mode,
                      const double offset[3])
{
    if (!room || !c) return -1;
    float p[3], q[3];
    tofloat(pend, p);
    tofloat(qstart, q);
    if (COLL_creaturecells(room, c, p, q, mode) < 0) return -1;
    todouble(p, pend);
    if (COLL_creaturecells(room, c, p, q, mode) < 0)
    {
        for (int a = 0; a < 3; a++) c->position[a] = p[a] - offset[a];
        c->drop = 0.0f;
    }
    else
    {
        float copy[3];
        tofloat(c->position, copy);
        float end[3] = {copy[0], copy[1], copy[2]};
        if (COLL_creaturecells(room, c, end, q, mode) >= 0)
        {
            memcpy(c->position, c->oldposition, sizeof(c->position));
            c->restoredirection = 1;
        }
        else
        {
            for (int a = 0; a < 3; a++) c->position[a] = copy[a] - offset[a];
            c->drop = 0.0f;
        }
    }
    c->stuck += 1.0f;
    return 1;
}

void COLL_movecreature(Creature* c, int mode)
{
    (void)mode;
    if (!c || c->room < 0 || c->room >= ROOM_MAXROOMS) return;
    RoomRecord* room = &Room[c->room];
    if (!room->mesh) return;
    float h, d;
    creaturesize(c, &h, &d);
    const bool player = creatureslot(c) == playerno;
    float f[3] = {0, 0, 0};
    if (player)
    {
        float fy[3], gy[3];
        MOVE_yawdirection(c->direction, fy);
        MOVE_yawdirection(c->saveddirection, gy);
        for (int a = 0; a < 3; a++)
        {
            f[a] = d * fy[a];
            gy[a] *= d;
        }
        double pend[3] = {c->position[0] + f[0], c->position[1] + h, c->position[2] + f[2]};
        const double qstart[3] = {c->oldposition[0] + gy[0], c->oldposition[1] + h,
                                  c->oldposition[2] + gy[2]};
        const double off[3] = {f[0], h, f[2]};
        COLL_creaturestep(room, c, pend, qstart, 0, off);
    }

    // Floor: straight down from the standing height.
    float top[3] = {(float)c->position[0], (float)(c->position[1] + h), (float)c->position[2]};
    float bottom[3] = {top[0], top[1] - 10000.0f, top[2]};
    int found = -1;
    bool linkedfloor = false;
    if (!player && c->floorface >= 0)
    {
        float hit[3];
        if (segmentface(room->mesh, c->floorface / 3, top, bottom, hit))
        {
            memcpy(top, hit, sizeof(hit));
            c->drop = (float)(c->position[1] - hit[1]);
            found = 1;
        }
    }
    if (found < 0) found = COLL_creaturecells(room, c, top, bottom, 1);
    if (found < 0 && player)
    {
        // Standing in a portal, the player's creature may find its floor only in the next room: it
        // tries every linked room in slot order, the segment carried into that room's frame by the
        // portal offset and the floor point back again. A floor found moves the segment's top to it
        // for the rooms after; the last room tried answers. Other creatures keep to their own
        // room's floor, which the sample rooms run on under their doorways.
        for (int k = 0; k < room->mesh->noofportals && k < ROOM_MAXPORTALS; k++)
        {
            RoomRecord* l = room->linkrecord[k];
            int m = room->linkportal[k];
            if (!l || !l->mesh || m < 0 || m >= ROOM_MAXPORTALS) continue;
            float dd[3], lt[3], lb[3];
            for (int a = 0; a < 3; a++)
            {
                dd[a] = l->portalinfo[m].centre[a] - room->portalinfo[k].centre[a];
                lt[a] = top[a] + dd[a];
                lb[a] = bottom[a] + dd[a];
            }
            found = COLL_creaturecells(l, c, lt, lb, 1);
            if (found >= 0)
            {
                for (int a = 0; a < 3; a++) top[a] = lt[a] - dd[a];
                c->drop = (float)(c->position[1] - top[1]);
                // The face belongs to the other room's mesh: it is no floor to remember here.
                c->floorface = -1;
            }
        }
        linkedfloor = found >= 0;
    }
    if (found < 0)
    {
        c->fallspeed *= 0.5f;
        memcpy(c->position, c->oldposition, sizeof(c->position));
        return;
    }
    if (top[1] <= c->position[1]) return; // the floor is below: the creature falls by itself
    if (player && !linkedfloor)
    {
        c->fallspeed = 0.0f;
        float p[3] = {top[0] + f[0], top[1] + h, top[2] + f[2]};
        const float q[3] = {(float)c->position[0] + f[0], (float)c->position[1] + h,
                            (float)c->position[2] + f[2]};
        if (COLL_creaturecells(room, c, p, q, 0) >= 0)
        {
            memcpy(c->position, c->oldposition, sizeof(c->position));
            c->restoredirection = 1;
            return;
        }
    }
    c->fallspeed = 0.0f;
    // A creature landing in a jump (animation kind 4) also loses its impulse speed.
    const CreatureStatics& type = creaturestatics[c->type >= 1 && c->type < CREATURE_MAXTYPES ? c->type : 0];
    if (c->anim >= 1 && c->anim <= type.noofanims && c->anim < CREATURE_MAXANIMS &&
        type.anims[c->anim].kind == 4)
        c->impulsespeed = 0.0f;
    for (int a = 0; a < 3; a++) c->position[a] = top[a];
}

// --- Blasts ------------------------------------------------------------------------------------

int COLL_blasthitroom(Blast* b)
{
    if (!b || b->room < 0 || b->room >= ROOM_MAXROOMS) return -1;
    RoomRecord* room = &Room[b->room];
    Mesh* mesh = room->mesh;
    if (!mesh) return -1;
    int cp[3], cq[3];
    COLL_segmentcells(room, b->position, b->previous, cp, cq);
    const int* cells[2] = {cq, cp};
    int ncells = samecell(cp, cq) ? 1 : 2;
    static CellHit hits[COLL_MAXHITS];
    for (int ci = 0; ci < ncells; ci++)
    {
        const int* cell = cells[ci];
        int n = cellhits(room, cell, b->position, b->previous, hits);
        float best = 100000.0f;
        int pick = -1;
        for (int i = 0; i < n; i++)
        {
            float dist = distance3(hits[i].point, b->previous);
            if (dist < best)
            {
                best = dist;
                pick = i;
            }
        }
        if (pick < 0) continue;
        const CellHit& hit = hits[pick];
        int f = hit.entry / 3;
        float tri[9];
        facetri(mesh, f, tri);
        double da[3], db[3], dc[3];
        for (int a = 0; a < 3; a++)
        {
            da[a] = tri[a];
            db[a] = tri[3 + a];
            dc[a] = tri[6 + a];
        }
        MATHS_reflectoffface(b->heading, b->direction, da, db, dc, b->room);
        b->speed = (b->speed + b->fallspeed) * 0.5f;
        for (int a = 0; a < 3; a++) b->position[a] = hit.point[a] + 0.01f * b->heading[a];
        b->fallspeed = 0.0f;
        // In room 6 a face of texture group 15 with all three neighbours is dented by the hit.
        if (currentroom == 6 && mesh->adjfaces)
        {
            int group = -1;
            const int32_t* list = room->collisionfaces[cell[0]][cell[1]][cell[2]];
            for (int i = 0; i < room->collisioncount[cell[0]][cell[1]][cell[2]]; i++)
                if (list[i] == hit.entry) group = room->collisionfacestex[cell[0]][cell[1]][cell[2]][i];
            const int32_t* adj = &mesh->adjfaces[3 * f];
            if (group == 15 && adj[0] >= 0 && adj[1] >= 0 && adj[2] >= 0)
            {
                for (int k = 0; k < 3; k++) mesh->vertices[mesh->truefaces[3 * f + k]].y -= 10.0f;
                COLL_facetreemoved(mesh);
            }
        }
        return f;
    }
    return -1;
}

// --- Scenery objects ---------------------------------------------------------------------------

namespace
{
// Segment p..q against face f and then its three neighbours; the face hit, or -1.
int faceorneighbours(const Mesh* mesh, int f, const float p[3], const float q[3], float hit[3])
{
    if (segmentface(mesh, f, p, q, hit)) return f;
    int nb[3];
    neighbours(mesh, f, nb);
    for (int e = 0; e < 3; e++)
        if (nb[e] >= 0 && segmentface(mesh, nb[e], p, q, hit)) return nb[e];
    return -1;
}

void landobject(SceneryObject* o, const Mesh* mesh, int f, const float hit[3])
{
    o->position[0] = hit[0];
    o->position[1] = hit[1] + 0.1f;
    o->position[2] = hit[2];
    float tri[9];
    if (facetri(mesh, f, tri))
    {
        double da[3], db[3], dc[3];
        for (int a = 0; a < 3; a++)
        {
            da[a] = tri[a];
            db[a] = tri[3 + a];
            dc[a] = tri[6 + a];
        }
        float motion[3] = {o->direction[0], o->direction[1], o->direction[2]};
        MATHS_reflectoffface(o->direction, motion, da, db, dc, o->room);
    }
    o->previousspeed = o->speed;
    o->speed = 0.0f;
    o->fall = 0.0f;
    o->face = f;
}
} // namespace

void COLL_bouncesceneryobject(SceneryObject* o)
{
    if (!o || o->room < 0 || o->room >= ROOM_MAXROOMS || !Room[o->room].mesh) return;
    const Mesh* mesh = Room[o->room].mesh;
    float hit[3];
    // The move against the face the object is on and its neighbours.
    int f = faceorneighbours(mesh, o->face, o->previous, o->position, hit);
    if (f >= 0)
    {
        landobject(o, mesh, f, hit);
        return;
    }
    // A probe straight down finds the face it is over: it falls toward it.
    const float below[3] = {o->position[0], o->position[1] - 2000.0f, o->position[2]};
    f = faceorneighbours(mesh, o->face, o->position, below, hit);
    int count = COLL_getnearfaces(o->face, Room[o->room].mesh, 4);
    for (int i = 0; f < 0 && i < count; i++)
        if (segmentface(mesh, nearfaces[i], o->position, below, hit)) f = nearfaces[i];
    if (f >= 0)
    {
        o->face = f;
        o->fall += 0.1f;
        return;
    }
    for (int i = 0; i < count; i++)
        if (segmentface(mesh, nearfaces[i], o->previous, o->position, hit))
        {
            landobject(o, mesh, nearfaces[i], hit);
            return;
        }
}
