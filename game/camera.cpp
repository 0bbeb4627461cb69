// camera.cpp: the per-frame camera update of the local viewer (room camera,
// watch view, behind the followed creature, free camera), the free camera's
// thrust, damped motion, wall collision and portal crossing, and the pitch
// change from the mouse.
#include "game/camera.h"
#include "game/followcam.h"

#include <cmath>
#include <cstdlib>

#include "core/maths.h"
#include "core/settings.h"
#include "core/timer.h"
#include "core/creatures.h"
#include "core/globals.h"
#include "world/collision.h"
#include "world/rooms.h"
#include "world/shroud.h"
#include "world/visibility.h"

void VIEWER_reset(Viewer* v)
{
    *v = Viewer{};
    v->position[0] = 900.0f;
    v->position[1] = 56.0f;
    v->position[2] = -92.0f;
    v->deflect[2] = 1.0f;
    v->follow = playerno;
    v->lastfollow = playerno;
    v->revealface = -1;
    v->room = currentroom;
    v->levelpitch = 0;
}

bool CAMERA_target(int follow, CameraTarget* t)
{
    *t = CameraTarget{};
    if (follow <= 0 || follow >= CREATURE_MAXCREATURES) return false;
    const Creature& c = cc[follow];
    t->type = c.type;
    if (t->type < 1 || t->type >= CREATURE_MAXTYPES) return false;
    const CreatureStatics& s = creaturestatics[t->type];
    for (int a = 0; a < 3; a++)
    {
        t->position[a] = c.position[a];
        t->direction[a] = c.direction[a];
    }
    t->bank = c.bank;
    t->drop = c.drop;
    t->anim = c.anim;
    t->animkind =
        c.anim >= 1 && c.anim <= s.noofanims && c.anim < CREATURE_MAXANIMS ? s.anims[c.anim].kind : 0;
    t->nextanimkind = c.nextanim >= 1 && c.nextanim <= s.noofanims && c.nextanim < CREATURE_MAXANIMS
                          ? s.anims[c.nextanim].kind
                          : 0;
    t->height = s.frameextents[1].y;
    t->xextent = s.frameextents[1].x;
    t->zextent = s.frameextents[1].z;
    t->flyer = s.flyer;
    return true;
}

void CAMERA_watchtarget(Viewer* v, const CameraTarget* c)
{
    for (int a = 0; a < 3; a++) v->position[a] = (float)c->position[a];
    float h = c->height;
    if (c->type == 1) h *= 0.7f;
    if (cameramode == 1) h *= 3.0f;
    v->position[1] += h * 0.8333333f;
    MATHS_advancepoint(v->angles, -2.0f * h, v->position);
}

void CAMERA_watchview(Viewer* v)
{
    CameraTarget c;
    if (!CAMERA_target(v->follow, &c)) return;
    CAMERA_watchtarget(v, &c);
}

// Pitch of the camera behind a creature, eased by the creature's animation kind.
static int CAMERA_animpitch(int pitch, const CameraTarget* c)
{
    int a = c->animkind, b = c->nextanimkind;
    if (a == 4 && c->anim == 7)
    {
        int step = (int)TIMER_scale(40.0f);
        if (pitch >= 1 && pitch <= 1023)
            pitch -= step;
        else if (pitch > 3072)
            pitch += step;
        if (pitch < 0 || pitch > 4095) pitch = 0;
    }
    else if (a == 5 || a == 11 || a == 4 || b == 5 || b == 11 || b == 4)
    {
        int step = (int)TIMER_scale(30.0f);
        if (pitch > 3796 || pitch < 1024)
            pitch -= step;
        else if (pitch >= 3073 && pitch <= 3795)
            pitch += step;
        if (pitch < 0) pitch += 4096;
        if (pitch >= 3797 && pitch < 3826) pitch = 3796;
    }
    return pitch;
}

void CAMERA_behindtarget(Viewer* v, const CameraTarget* c)
{
    float h = c->height;
    if (c->type == 1) h *= 1.1f;
    if (c->flyer > 0) h *= 1.5f;
    float d = 0.0f;
    switch (cameramode)
    {
    case 1:
        h = 3.0f * h;
        d = 2.0f * h;
        break;
    case 2:
        d = h;
        break;
    case 3:
        h = 0.95f * h;
        d = 0.7f;
        break;
    default:
        d = 2.0f * h;
        break;
    }
    for (int a = 0; a < 3; a++) v->position[a] = (float)c->position[a];
    v->position[1] += h;

    if (viewer[playerno].levelpitch == 1) v->angles[1] = 0;
    v->angles[0] = 0;
    v->angles[2] = c->direction[2];
    if (c->flyer > 0)
    {
        d *= 1.4f;
        int p = c->direction[1];
        v->angles[1] = p < 2048 ? p / 2 : 4096 - (4096 - p) / 2;
    }
    MATHS_advanceviewer(v, -d);
    v->angles[1] = CAMERA_animpitch(v->angles[1], c);

    float aim[3] = {(float)c->position[0], (float)c->position[1] + h, (float)c->position[2]};
    float t[3] = {aim[0] - v->position[0], aim[1] - v->position[1], aim[2] - v->position[2]};
    MATHS_normalise(t);
    if (c->flyer > 0 && c->bank != 0)
    {
        float s0 = (c->xextent + c->zextent + c->height) * 0.333f;
        if (c->bank > 0)
        {
            float s = (float)std::abs((int)(c->direction[0] * 2.5f)) / 512.0f * s0;
            v->position[0] += t[2] * s;
            v->position[2] += -t[0] * s;
        }
        else
        {
            float s = (float)std::abs((int)((4096 - c->direction[0]) * 2.5f)) / 512.0f * s0;
            v->position[0] += -t[2] * s;
            v->position[2] += t[0] * s;
        }
    }

    // Pull the camera off a wall between the creature and a probe beside the viewer.
    RoomRecord* room =
        &Room[viewer[playerno].room >= 0 && viewer[playerno].room < ROOM_MAXROOMS ? viewer[playerno].room
                                                                                  : 0];
    const int turns[2] = {1024, 3072};
    for (int i = 0; i < 2; i++)
    {
        float probe[3] = {v->position[0], v->position[1], v->position[2]};
        int facing[3] = {0, 0, (v->angles[2] + turns[i]) % 4096};
        MATHS_advancepoint(facing, 0.5f, probe);
        if (COLL_viewerroom(room, probe, aim) >= 0) break;
    }
}

void CAMERA_behind(Viewer* v)
{
    CameraTarget c;
    if (!CAMERA_target(v->follow, &c)) return;
    CAMERA_behindtarget(v, &c);
}

void MOVE_thrust(Viewer* v, float amount)
{
    v->speed += amount;
    if (v->speed > 100.0f) v->speed = 100.0f;
    if (v->speed < -100.0f) v->speed = -100.0f;
    MOVE_viewervelocity(v);
}

void CAMERA_move(Viewer* v)
{
    float step = std::fabs(v->speed + v->sidespeed);
    for (int a = 0; a < 3; a++)
    {
        v->previous[a] = v->position[a];
        v->position[a] += v->direction[a] * step;
    }
}

static float MOVE_damp(float s)
{
    if (s > 0.5f || s < -0.5f) return s * 0.7f;
    return 0.0f;
}

// Wall test of one piece of a move, from a point inside the room. The wall
// response nudges the viewer along its new direction without a test of its
// own, which in a corner can push it through the other wall; so the segment
// from the inside point to where the response left the viewer is tested again,
// and when a few responses do not settle it the viewer stays at the inside point.
static bool MOVE_wallpiece(Viewer* v, RoomRecord* room, const float from[3])
{
    if (COLL_viewerroom(room, v->position, from) < 0) return false;
    for (int pass = 0; pass < 3; pass++)
        if (COLL_viewerroom(room, v->position, from) < 0) return true;
    for (int a = 0; a < 3; a++) v->position[a] = from[a];
    return true;
}

// Wall test of the move from previous to position. The grid query looks at
// the cells of the two end points only, so a step longer than a cell is
// tested in pieces no longer than the room's smallest cell; otherwise a fast
// viewer (the sideways speed grows at every deflecting hit) passes through walls.
static void MOVE_wallsteps(Viewer* v, RoomRecord* room)
{
    float cell = 0.0f;
    for (int a = 0; a < 3; a++)
        if (room->cellsize[a] > 0.0f && (cell == 0.0f || room->cellsize[a] < cell)) cell = room->cellsize[a];
    float start[3] = {v->previous[0], v->previous[1], v->previous[2]};
    float move[3] = {v->position[0] - start[0], v->position[1] - start[1], v->position[2] - start[2]};
    float length = std::sqrt(move[0] * move[0] + move[1] * move[1] + move[2] * move[2]);
    int pieces = cell > 0.0f ? (int)std::ceil(length / cell) : 1;
    if (pieces < 1) pieces = 1;
    if (pieces > 256) pieces = 256;
    float from[3];
    for (int i = 1; i <= pieces; i++)
    {
        for (int a = 0; a < 3; a++)
        {
            from[a] = start[a] + move[a] * (float)(i - 1) / (float)pieces;
            v->position[a] = start[a] + move[a] * (float)i / (float)pieces;
        }
        if (MOVE_wallpiece(v, room, from)) return;
    }
}

void MOVE_moveviewer(Viewer* v, bool damp)
{
    viewer[playerno].room = currentroom;
    if (damp)
    {
        v->speed = MOVE_damp(v->speed);
        v->sidespeed = MOVE_damp(v->sidespeed);
    }
    if (v->speed == 0.0f && v->sidespeed == 0.0f) return;
    MOVE_viewervelocity(v);
    CAMERA_move(v);
    int room = viewer[playerno].room;
    if (room >= 0 && room < ROOM_MAXROOMS) MOVE_wallsteps(v, &Room[room]);
    if (currentroom >= 0 && currentroom < ROOM_MAXROOMS)
        ROOM_viewercrossing(&Room[currentroom], v->position, viewerstart[playerno].position);
}

void CAMERA_update(Viewer* v, Viewer* start)
{
    for (int a = 0; a < 3; a++)
    {
        start->position[a] = v->position[a];
        start->angles[a] = v->angles[a];
    }
    fov = 384.0f;

    // A camera type outside 0 to 2 (kept as the room's file gives it, with a warning at load) is
    // no camera.
    const int camtype = currentroom >= 0 && currentroom < ROOM_MAXROOMS ? Room[currentroom].camtype : 0;
    if (camtype == 1 || camtype == 2)
    {
        CAMERA_roomcamera(v);
        return;
    }
    if (v->follow > 0)
    {
        if (watchmode != 0)
        {
            CAMERA_watchview(v);
            return;
        }
        const int f = v->follow;
        if (followcam == 1 && f < CREATURE_MAXCREATURES && cc[f].type >= 1)
        {
            // Toward a point 6 above the creature's feet; the viewer takes the step unscaled and
            // undamped.
            const double p[3] = {v->position[0], v->position[1], v->position[2]};
            const double t[3] = {cc[f].position[0], cc[f].position[1] + 6.0, cc[f].position[2]};
            CAMERA_followstep(p, currentroom, t, cc[f].room);
            for (int a = 0; a < 3; a++) v->angles[a] = followangles[a];
            v->speed = followspeed;
            v->sidespeed = 0.0f;
            MOVE_moveviewer(v, false);
            return;
        }
        v->speed = 0.0f;
        v->sidespeed = 0.0f;
        CAMERA_behind(v);
        return;
    }
    if (thrust < 0.0f) thrust = 0.0f;
    MOVE_moveviewer(v, thrust <= 0.0f);
    if (shroud > 0 && currentroom >= 0 && currentroom < ROOM_MAXROOMS && Room[currentroom].mesh)
    {
        // The reveal starts from the floor straight below the camera.
        v->revealface = COLL_viewerfloorface(&Room[currentroom], v->position);
        SHROUD_revealaround(v, Room[currentroom].mesh);
    }
}

void CAMERA_changepitch(int delta)
{
    Viewer* v = &viewer[playerno];
    CameraTarget c;
    if (CAMERA_target(v->follow, &c))
    {
        // A creature in the air, or one not standing still, takes only small changes.
        if (c.drop > 0.1f * c.height) return;
        if (c.animkind != 1 && (delta <= -101 || delta >= 101)) return;
    }
    int pitch = ((v->angles[1] + delta + 4096) % 4096 + 4096) % 4096;
    if (pitch >= 701 && pitch <= 1999) pitch = 700;
    if (pitch >= 2001 && pitch <= 3399) pitch = 3400;
    v->angles[1] = pitch;
}
