// cursors.cpp: the cursor table and the waypoint command's cursor work: loading the cursor types'
// frame meshes, making, moving, spinning and colouring cursors, aiming the selecting cursor at
// the floor, spreading the drag's view-aligned rectangle, selecting the creatures inside it and
// sending them to the selecting cursor.
#include "game/cursors.h"
#include "game/cursorbody.h"

#include <cmath>
#include <cstring>

#include "core/ascmesh.h"
#include "core/creatures.h"
#include "core/cursors.h"
#include "core/globals.h"
#include "core/maths.h"
#include "core/meshnormals.h"
#include "core/oswin.h"
#include "core/timer.h"
#include "core/typefiles.h"
#include "core/viewer.h"
#include "world/rooms.h"

namespace
{
constexpr float GRAVITY = 0.1f;
constexpr int MAXHITS = 100;

bool live(int slot)
{
    return slot >= 1 && slot < CURSOR_MAXCURSORS && cursors[slot].type >= 1 &&
           cursors[slot].type < CURSOR_MAXTYPES;
}

Cursor* selecting()
{
    return live(waypoint.cursor) ? &cursors[waypoint.cursor] : nullptr;
}

void copy3(float* to, const float* from)
{
    for (int i = 0; i < 3; i++) to[i] = from[i];
}

bool isdragslot(int slot)
{
    for (int k = 0; k < 3; k++)
        if (waypoint.dragslots[k] == slot) return true;
    return false;
}

void freetypemesh(int t)
{
    Mesh* mesh = &cursorstatics[t].mesh;
    MSH_meshfree(mesh);
    MSH_getnormalsfree(mesh);
    MSH_emptymesh(mesh);
    MSH_freecursorverts(t);
}

// The move step of the update: a falling type's second speed grows, but nothing turns it into a
// drop; a positive speed moves the cursor once.
void movestep(int slot)
{
    Cursor& c = cursors[slot];
    copy3(c.oldposition, c.position);
    if (cursorstatics[c.type].fall > 0) c.fallspeed += GRAVITY;
    if (c.speed > 0.0f || c.fallspeed > 0.0f)
    {
        for (int i = 0; i < 3; i++) c.position[i] += c.direction[i] * c.speed;
        if (c.speed > 0.0f) c.speed = 0.0f;
    }
}

// The game's records for the shared cursor bodies: the cursor table, the waypoint state, the
// local viewer and the creature table.
struct GameCursors
{
    Cursor* cursor(int slot) { return live(slot) ? &cursors[slot] : nullptr; }
    int type(const Cursor& c) { return c.type; }
    void step(int slot) { movestep(slot); }
    bool selectionmade() { return waypoint.selectionmade != 0; }
    const float* selecting()
    {
        const Cursor* s = ::selecting();
        return s ? s->position : nullptr;
    }
    const float* anchor()
    {
        const int s = waypoint.dragslots[0];
        return live(s) ? cursors[s].position : waypoint.anchor;
    }
    const float* anchorpoint() { return waypoint.anchor; }
    int vieweryaw() { return viewer[playerno].angles[2]; }
    Cursor* corner(int k) { return cursor(waypoint.dragslots[1 + k]); }
    float* cornerpoint(int k) { return k == 0 ? waypoint.corner1 : waypoint.corner2; }
    int& selectedcount() { return waypoint.selectedcount; }
    int creaturecount()
    {
        return noofcreatures < CREATURE_MAXCREATURES ? noofcreatures : CREATURE_MAXCREATURES;
    }
    Creature* creature(int i) { return cc[i].type >= 1 ? &cc[i] : nullptr; }
    int& yaw(Creature& c) { return c.direction[2]; }
};
} // namespace

void CURSOR_loadtypes()
{
    READ_cursorstatics();
    CURSOR_loadmeshes();
}

void CURSOR_loadmeshes()
{
    for (int t = 1; t <= noofcursorstatics && t < CURSOR_MAXTYPES; t++)
    {
        CursorStatics& type = cursorstatics[t];
        freetypemesh(t);
        for (int k = 1; k <= type.frames; k++)
        {
            char path[256];
            Mesh* mesh = &type.mesh;
            MSH_meshfree(mesh);
            MSH_getnormalsfree(mesh);
            MSH_emptymesh(mesh);
            if (!READ_cursorascpath(t, k, path, sizeof path)) break;
            // A missing or empty frame file stores nothing (the reader has logged it).
            if (!READ_loaddata(path, mesh) || mesh->noofvertices <= 0) continue;
            if (k == 1) MSH_alloccursorverts(t, mesh);
            MSH_getnormals(mesh);
            MSH_setvertexbufferuvs(mesh);
            MSH_storecursorframe(mesh, t, k);
        }
        // The last frame's mesh stays as the type's draw mesh.
    }
}

void CURSOR_freetypes()
{
    for (int t = 1; t < CURSOR_MAXTYPES; t++) freetypemesh(t);
    // A cursor cannot be drawn without its type's mesh: the level's cursors go with the types,
    // so the next level shows only its own light markers.
    for (int i = 1; i < noofcursors && i < CURSOR_MAXCURSORS; i++) cursors[i].type = -1;
    waypoint.cursor = -1;
    for (int k = 0; k < 3; k++) waypoint.dragslots[k] = -1;
}

void CURSOR_resetwaypoint()
{
    waypoint.dragging = 0;
    waypoint.selectionmade = 0;
    waypoint.selectedcount = 0;
    waypoint.anchored = 1;
    waypoint.cursor = -1;
    for (int k = 0; k < 3; k++) waypoint.dragslots[k] = -1;
}

int CURSOR_create(int type, int room, const float position[3], const int angles[3])
{
    // A type that is not loaded, or whose frame rate would divide by zero, makes nothing.
    if (type < 1 || type > noofcursorstatics || type >= CURSOR_MAXTYPES) return -1;
    const CursorStatics& t = cursorstatics[type];
    if (t.framerate < 1) return -1;
    int slot = -1;
    for (int i = noofcursors - 1; i >= 1; i--)
        if (cursors[i].type == -1)
        {
            slot = i;
            break;
        }
    if (slot < 0)
    {
        if (noofcursors > CURSOR_MAXLIVE) return -1;
        slot = noofcursors++;
    }
    Cursor& c = cursors[slot];
    c = Cursor{};
    c.type = type;
    c.room = room;
    c.frame = c.nextframe = 1;
    c.blend = 1.0f;
    for (int i = 0; i < 3; i++)
    {
        c.position[i] = c.oldposition[i] = position[i];
        c.angles[i] = angles[i];
        c.colour[i] = t.colour[i];
    }
    c.spinangle = 0;
    c.framelength = 100 / t.framerate;
    c.speed = t.speed;
    c.fallspeed = 0.0f;
    c.scale = t.scale;
    c.heading[0] = 0.0f;
    c.heading[1] = -1.0f;
    c.heading[2] = 0.0f;
    MOVE_angledirection(c.angles, c.speed, c.fallspeed, c.direction, c.heading);
    copy3(c.heading, c.direction);
    if (t.colourmode == -101)
        copy3(c.showcolour, c.colour);
    else
    {
        c.showcolour[0] = 0.0f;
        c.showcolour[1] = 1.0f;
        c.showcolour[2] = 0.0f;
    }
    return slot;
}

void CURSOR_remove(int slot)
{
    if (slot < 1 || slot >= CURSOR_MAXCURSORS) return;
    cursors[slot].type = -1;
}

void CURSOR_update(int slot)
{
    GameCursors ops;
    CURSOR_updatewith(ops, slot);
}

void CURSOR_updateall()
{
    Cursor* sel = selecting();
    if (waypoint.dragging && sel)
    {
        if (!waypoint.anchored)
        {
            // The previous drag's markers go first, so the drags never fill the table.
            for (int k = 0; k < 3; k++)
            {
                const int s = waypoint.dragslots[k];
                if (live(s) && cursors[s].type == 2 && s != waypoint.cursor) CURSOR_remove(s);
                waypoint.dragslots[k] = -1;
            }
            copy3(waypoint.anchor, sel->position);
            const int zero[3] = {0, 0, 0};
            for (int k = 0; k < 3; k++)
                waypoint.dragslots[k] = CURSOR_create(2, currentroom, waypoint.anchor, zero);
            waypoint.anchored = 1;
        }
        CURSOR_placecorners();
    }
    for (int i = 1; i < noofcursors && i < CURSOR_MAXCURSORS; i++)
        if (cursors[i].type >= 1) CURSOR_update(i);
    if (waypoint.dragging)
        CURSOR_selectcreatures();
    else if (!waypoint.selectionmade)
        for (int i = 1; i < noofcreatures && i < CREATURE_MAXCREATURES; i++) cc[i].selected = 0;
}

int CURSOR_makeselecting()
{
    const int s = waypoint.cursor;
    // A light removal may have taken the slot, and a later cursor may stand in it.
    if (live(s) && cursors[s].type == 2 && !isdragslot(s)) return s;
    const Viewer& v = viewer[playerno];
    waypoint.cursor = CURSOR_create(2, currentroom, v.position, v.angles);
    return waypoint.cursor;
}

int CURSOR_aim()
{
    if (currentroom < 0 || currentroom >= ROOM_MAXROOMS) return -1;
    const Mesh* mesh = Room[currentroom].mesh;
    if (!mesh || !mesh->truefaces || !mesh->vertices) return -1;
    const Viewer& v = viewer[playerno];
    float end[3] = {v.position[0], v.position[1], v.position[2]};
    MATHS_advancepoint(v.angles, 5000.0f, end);
    const double p[3] = {v.position[0], v.position[1], v.position[2]};
    const double q[3] = {end[0], end[1], end[2]};
    double hits[MAXHITS][3];
    int n = 0;
    for (int f = 0; f < mesh->nooffaces && n < MAXHITS; f++)
    {
        double corner[3][3];
        bool ok = true;
        for (int k = 0; k < 3 && ok; k++)
        {
            const uint32_t i = mesh->truefaces[3 * f + k];
            ok = i < (uint32_t)mesh->noofvertices;
            if (!ok) break;
            corner[k][0] = mesh->vertices[i].x;
            corner[k][1] = mesh->vertices[i].y;
            corner[k][2] = mesh->vertices[i].z;
        }
        double hit[3];
        if (ok && MATHS_segmenttriangledouble(p, q, corner[0], corner[1], corner[2], hit))
        {
            for (int k = 0; k < 3; k++) hits[n][k] = hit[k];
            n++;
        }
    }
    int chosen = -1;
    double best = 10000.0;
    for (int i = 0; i < n; i++)
    {
        const double dx = hits[i][0] - p[0], dy = hits[i][1] - p[1], dz = hits[i][2] - p[2];
        const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (d < best)
        {
            best = d;
            chosen = i;
        }
    }
    Cursor* sel = selecting();
    if (chosen >= 0 && sel)
    {
        sel->room = currentroom;
        for (int k = 0; k < 3; k++) sel->position[k] = (float)hits[chosen][k];
        sel->position[1] += 25.0f;
    }
    return chosen;
}

void CURSOR_placecorners()
{
    GameCursors ops;
    CURSOR_placecornerswith(ops);
}

void CURSOR_selectcreatures()
{
    GameCursors ops;
    CURSOR_selectcreatureswith(ops);
}

void CURSOR_sendselected()
{
    GameCursors ops;
    CURSOR_sendselectedwith(ops);
}

void CURSOR_framevertices(Mesh* mesh, const Float3* meshverts, int slot)
{
    if (!mesh || !mesh->vertices || !meshverts || !live(slot)) return;
    const Cursor& c = cursors[slot];
    const CursorStatics& t = cursorstatics[c.type];
    const int n = mesh->noofvertices;
    const size_t cap = MSH_framecapacity(meshverts);
    auto frameat = [&](int k) -> const Float3*
    {
        if (k < 1 || k > t.frames) return nullptr;
        const size_t base = (size_t)(k - 1) * (size_t)n;
        return cap == 0 || base + (size_t)n <= cap ? meshverts + base : nullptr;
    };
    const Float3* a = frameat(c.frame);
    if (!a) return;
    const Float3* b = t.frames >= 2 ? frameat(c.nextframe) : nullptr;
    // One frame, no blend, or blend steps that would divide by zero: frame `frame` as it is.
    if (!b || c.blend == 0.0f || t.blendsteps <= 0.0f)
    {
        const float s = (t.frames < 2 && c.scale == 0.0f) ? 1.0f : c.scale;
        for (int i = 0; i < n; i++) mesh->vertices[i] = Float3{a[i].x * s, a[i].y * s, a[i].z * s};
        return;
    }
    const float f = c.blend / t.blendsteps;
    for (int i = 0; i < n; i++)
        mesh->vertices[i] =
            Float3{(a[i].x - (a[i].x - b[i].x) * f) * c.scale, (a[i].y - (a[i].y - b[i].y) * f) * c.scale,
                   (a[i].z - (a[i].z - b[i].z) * f) * c.scale};
}
