// visibility.cpp: the per-frame screen test of the current room's portals, the visibility classes
// of the rooms, room entry, and the crossing of portals by the viewer, creatures and blasts.
#include "world/visibility.h"

#include "core/maths.h"
#include "core/mesh.h"
#include "core/oswin.h"
#include "core/viewer.h"
#include "core/globals.h"
#include "render/gametextures.h"
#include "render/pipeline.h"
#include "render/sound.h"

namespace
{
// Turns a point by the room's angles (reduced into 0..4095) and widens it to doubles.
void intoroomframe(const RoomRecord* room, const float in[3], double out[3])
{
    int ang[3];
    // The C++ remainder keeps the sign, so a second step brings negative angles into range: -100
    // gives -100, then 3996, and 4096 gives 0.
    for (int a = 0; a < 3; a++) ang[a] = ((room->angles[a] % 4096) + 4096) % 4096;
    float m[3][3];
    MATHS_rotmatrixxyz(m, ang);
    float v[3] = {in[0], in[1], in[2]};
    MATHS_matrixvector(v, m);
    for (int a = 0; a < 3; a++) out[a] = v[a];
}

// The first linked slot whose portal the segment p..q crosses, or -1.
int crossedslot(const RoomRecord* room, const float p[3], const float q[3])
{
    if (!room->mesh) return -1;
    double dp[3], dq[3];
    // The portal corners are used as the mesh stores them, so both ends of the segment are turned
    // into that same frame before the test.
    intoroomframe(room, p, dp);
    intoroomframe(room, q, dq);
    for (int k = 0; k < ROOM_MAXPORTALS; k++)
    {
        if (!room->linkrecord[k]) continue;
        if (k >= room->mesh->noofportals) continue;
        const Portal* port = &room->mesh->portals[k];
        for (int t = 0; t < 2; t++)
        {
            double c[3][3];
            for (int i = 0; i < 3; i++)
            {
                // The mask keeps the corner index within the portal's four corners: an index of 5
                // reads corner 1.
                int v = port->triangles[t][i] & 3;
                for (int a = 0; a < 3; a++) c[i][a] = port->corners[v][a];
            }
            double hit[3];
            // Slots are tried in ascending order and the first hit wins, even if the segment
            // crosses another portal nearer its start.
            if (MATHS_segmenttriangledouble(dp, dq, c[0], c[1], c[2], hit)) return k;
        }
    }
    return -1;
}

// The step from the portal of slot k of `from` to the portal it joins in the linked room.
bool crossingoffset(const RoomRecord* from, int k, float d[3])
{
    const RoomRecord* to = from->linkrecord[k];
    int m = from->linkportal[k];
    if (!to || m < 0 || m >= ROOM_MAXPORTALS) return false;
    // With centres at (10, 0, 5) here and (110, 0, 5) there, d is (100, 0, 0): a pure shift, with
    // no turn between the rooms.
    for (int a = 0; a < 3; a++) d[a] = to->portalinfo[m].centre[a] - from->portalinfo[k].centre[a];
    return true;
}
} // namespace

int ROOM_portalshows(const float pts[4][3], float w, float h)
{
    bool shows = false;
    bool allbehind = true;
    bool xin = false, yin = false;
    bool behindorabove = false, behindorbelow = false; // y < 0, y > H (or behind)
    bool behindorleft = false, behindorright = false;  // x < 0, x > W (or behind)
    for (int i = 0; i < 4; i++)
    {
        float x = pts[i][0], y = pts[i][1], d = pts[i][2];
        // Since d = 1 - 1/z, a point behind the eye has negative z and d above 1: z = -2 gives
        // 1.5.
        bool behind = d > 1.0f;
        if (!behind) allbehind = false;
        if (x >= 0 && x <= w && y >= 0 && y <= h && d >= 0 && d <= 1) shows = true;
        if (x >= 0 && x <= w) xin = true;
        if (y >= 0 && y <= h) yin = true;
        if (behind || y < 0) behindorabove = true;
        if (behind || y > h) behindorbelow = true;
        if (behind || x < 0) behindorleft = true;
        if (behind || x > w) behindorright = true;
    }
    // On a 640 x 480 screen, corners at (100, -50) and (100, 600) in front of the eye show the
    // portal here although neither is on screen.
    if (xin && behindorabove && behindorbelow) shows = true;                           // spans top to bottom
    if (yin && behindorleft && behindorright) shows = true;                            // spans left to right
    // A corner behind the eye sets all four flags by itself, so a portal partly behind the viewer
    // passes here.
    if (behindorleft && behindorabove && behindorright && behindorbelow) shows = true; // covers the screen
    // This has to come last, because four corners behind the eye would also have passed the line
    // above.
    if (allbehind) shows = false;
    return shows ? 1 : 0;
}

void ROOM_portalsonscreen(RoomRecord* rooms, Viewer* v, float cx, float cy)
{
    for (int r = 0; r < noofrooms && r < ROOM_MAXROOMS; r++) rooms[r].visible = 0;
    if (currentroom < 0 || currentroom >= ROOM_MAXROOMS) return;
    RoomRecord* c = &rooms[currentroom];
    for (int k = 0; k < ROOM_MAXPORTALS; k++)
    {
        int lr = c->linkroom[k];
        if (lr >= 0 && lr < ROOM_MAXROOMS) rooms[lr].visible = 0;
        if (!c->linkrecord[k] || !c->mesh || k >= c->mesh->noofportals) continue;
        float pts[4][3];
        for (int i = 0; i < 4; i++)
        {
            float corner[3] = {c->mesh->portals[k].corners[i][0], c->mesh->portals[k].corners[i][1],
                               c->mesh->portals[k].corners[i][2]};
            PIPE_projectpointscreen(corner, v, cx, cy, pts[i]);
        }
        // The 1 stored here only means "passed the screen test"; ROOM_markvisiblerooms reads it
        // afterwards and turns it into a class.
        if (ROOM_portalshows(pts, 2.0f * cx, 2.0f * cy)) c->linkrecord[k]->visible = 1;
    }
}

void ROOM_markvisiblerooms(RoomRecord* rooms, Viewer* v)
{
    (void)v;
    if (currentroom < 0 || currentroom >= ROOM_MAXROOMS) return;
    RoomRecord* c = &rooms[currentroom];
    c->visible = 1;
    for (int k = 0; k < ROOM_MAXPORTALS; k++)
    {
        RoomRecord* l = c->linkrecord[k];
        // The current room keeps its 1 even when linked to itself, and a room an earlier slot
        // already raised to 2 is not handled again.
        if (!l || l == c || l->visible != 1) continue;
        l->visible = 2;
        if (c->portalinfo[k].depth <= 1) continue;
        for (int j = 0; j < ROOM_MAXPORTALS; j++)
        {
            RoomRecord* m = l->linkrecord[j];
            if (!m || l->linkroom[j] == currentroom) continue;
            // Only rooms still at 0 become 3. One that passed the screen test keeps its 1 until
            // its own slot raises it to 2, so slot order cannot demote it.
            if (m->visible == 0) m->visible = 3;
        }
    }
}

void ROOM_enterroom(int n)
{
    if (n < 0 || n >= ROOM_MAXROOMS) return;
    currentroom = n;
    // The old classes are saved before the marking below overwrites them. No screen test runs
    // here, so the marking starts from the stored values: a room just left that still holds 1
    // becomes 2 if the new room links to it.
    for (int r = 0; r < noofrooms && r < ROOM_MAXROOMS; r++) Room[r].lastvisible = Room[r].visible;
    ROOM_markvisiblerooms(Room, &viewer[playerno]);
    TEX_refreshroomtextures();
    if (n == 18)
    {
        const Viewer& v = viewer[playerno];
        SOUND_playat("data\\sounds\\parso.pcm", 0, v.position[0], v.position[2], v.position[1], 1.0f);
    }
}

int ROOM_viewercrossing(RoomRecord* room, const float p[3], const float q[3])
{
    if (!room) return -1;
    int k = crossedslot(room, p, q);
    if (k < 0) return -1;
    float d[3];
    if (!crossingoffset(room, k, d)) return -1;
    int b = room->linkroom[k];
    // The offset is taken from the room being left before the current room changes.
    currentroom = b;
    Viewer* v = &viewer[playerno];
    Viewer* s = &viewerstart[playerno];
    v->room = b;
    // Face numbers belong to the old room's mesh: the shroud's starting face is forgotten.
    v->revealface = -1;
    LOG_printf("\n through portal - currentroom %d", b);
    for (int a = 0; a < 3; a++)
    {
        // Both records shift by the same step, so the distance between them stays as it was and
        // the change of room adds no movement of its own.
        v->position[a] += d[a];
        s->position[a] += d[a];
    }
    // Entry comes after the shift because its sound is placed at the viewer's position, which must
    // already be in the new room.
    ROOM_enterroom(b);
    // The slot returned belongs to the room that was left, not to the one now current.
    return k;
}

int ROOM_objectcrossing(int roomno, float p[3], float q[3], int* newroom)
{
    if (roomno < 0 || roomno >= ROOM_MAXROOMS) return -1;
    RoomRecord* room = &Room[roomno];
    int k = crossedslot(room, p, q);
    if (k < 0) return -1;
    // These are the conditions the carrying step needs, checked first so that a failure plays no
    // sound and leaves p, q and *newroom untouched.
    if (!room->linkrecord[k] || room->linkportal[k] < 0 || room->linkportal[k] >= ROOM_MAXPORTALS) return -1;
    if (currentroom == 17)
    {
        const Viewer& v = viewer[playerno];
        SOUND_playat("data\\sounds\\parso.pcm", 0, v.position[0], v.position[2], v.position[1], 1.0f);
    }
    ROOM_movepointsthroughportal(room, k, p, q);
    // The caller may pass null when it does not need the room. The current room is not changed by
    // an object's crossing.
    if (newroom) *newroom = room->linkroom[k];
    return 1;
}

bool ROOM_movepointsthroughportal(const RoomRecord* room, int k, float p[3], float q[3])
{
    float d[3];
    // The range test on k must precede crossingoffset, which indexes the link tables with k
    // unchecked.
    if (!room || k < 0 || k >= ROOM_MAXPORTALS || !crossingoffset(room, k, d)) return false;
    for (int a = 0; a < 3; a++)
    {
        // Moving both ends by one step keeps the segment's length and direction, so the object's
        // motion carries on unchanged in the linked room.
        p[a] += d[a];
        q[a] += d[a];
    }
    return true;
}
