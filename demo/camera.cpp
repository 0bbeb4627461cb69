// camera.cpp: the demo's one camera: its start, its view of each room for the pipeline, and the
// free camera's thrust, glide, wall contacts and room changes through the portals.
#include "demo/demo.h"
#include "core/globals.h"
#include "core/maths.h"
#include "game/camera.h"

#include <algorithm>
#include <cmath>

namespace demo
{
Camera camera;
Camera framestart;

void CAMERA_init(Camera* c)
{
    *c = Camera{};
    c->position[1] = 100.0f;
    c->viewrange = VIEWRANGE;
    c->deflect[2] = 1.0f;
    c->follow = 0;
    c->floorface = COLL_floorface(currentroom, c->position);
}

void CAMERA_roomviewer(int room, ::Viewer* out)
{
    *out = ::Viewer{};
    if (room < 0 || room >= MAXROOMS) return;
    const ::RoomRecord& r = ::Room[room];
    for (int a = 0; a < 3; a++)
    {
        out->angles[a] = r.viewerangles[a];
        out->position[a] = r.viewerpos[a];
    }
}
} // namespace demo

namespace demo
{
float pendingthrust = 0.0f;

void CAMERA_move(Camera* c)
{
    float s = std::fabs(c->speed + c->sidespeed);
    for (int i = 0; i < 3; i++)
    {
        c->previous[i] = c->position[i];
        c->position[i] += s * c->direction[i];
    }
}

void MOVE_thrust(Camera* c, float thrust)
{
    c->speed = std::clamp(c->speed + thrust, -20.0f, 20.0f);
    MOVE_viewervelocity(c);
}

namespace
{
float towardzero(float v)
{
    return v > 1 ? v - 1 : v < -1 ? v + 1 : 0;
}

// The camera against the current room: room 0 by its floor face's neighbourhood, the others by
// every face. Returns 1 on a contact.
int collide(Camera* c)
{
    if (currentroom == 0) return demo::COLL_cameraresponse(0, c->floorface);
    return demo::COLL_cameraagainstroom(currentroom, c->position, framestart.position);
}
} // namespace

void MOVE_moveviewer(Camera* c)
{
    c->speed = towardzero(c->speed);
    c->sidespeed = towardzero(c->sidespeed);
    if (c->speed == 0 && c->sidespeed == 0) return;
    MOVE_viewervelocity(c);
    CAMERA_move(c);
    // A wall contact in room 0 plays projectile type 1's sound at the camera (the other rooms'
    // response plays it itself).
    if (collide(c) && currentroom == 0 && blasttypecount >= 1)
        demo::SOUND_playpositional(blasttypes[1].sound, c->position[0], c->position[1], c->position[2], 1.0f);
    int from = currentroom;
    int slot = demo::ROOM_viewercrossing(currentroom, c->position, framestart.position);
    if (slot < 0) return;
    c->floorface = demo::COLL_floorface(currentroom, c->position);
    if (!collide(c)) return;
    // A wall just behind the portal: back through it into the room it came from.
    int to = currentroom;
    int portal = ::Room[from].linkportal[slot];
    demo::ROOM_movethroughportal(from, slot, to, portal);
    c->floorface = demo::COLL_floorface(currentroom, c->position);
}

void CAMERA_update(Camera* c)
{
    for (int i = 0; i < 3; i++)
    {
        framestart.angles[i] = c->angles[i];
        framestart.position[i] = c->position[i];
    }
    if (c->follow > 0)
    {
        if (lookmode)
            demo::CAMERA_eyes(c);
        else
            demo::CAMERA_behind(c);
        return;
    }
    demo::MOVE_moveviewer(c);
    demo::SHROUD_revealcamera();
}

void ROOM_movethroughportal(int x, int a, int y, int b)
{
    if (x < 0 || x >= MAXROOMS || y < 0 || y >= MAXROOMS || !::Room[x].mesh || !::Room[y].mesh) return;
    if (a < 0 || a >= ::Room[x].mesh->noofportals || b < 0 || b >= ::Room[y].mesh->noofportals) return;
    currentroom = x;
    for (int i = 0; i < 3; i++)
    {
        float d = ::Room[x].mesh->portals[a].centre[i] - ::Room[y].mesh->portals[b].centre[i];
        camera.position[i] += d;
        framestart.position[i] += d;
    }
    demo::ROOM_markvisiblerooms();
    DEMO_swaproomtextures();
}
} // namespace demo

namespace demo
{
void CAMERA_behind(Camera* cam)
{
    const int n = cam->follow;
    if (n < 1 || n >= MAXCHARACTERS || characters[n].type < 1 || characters[n].type >= MAXMODELS) return;
    const Character& c = characters[n];
    const Model& m = models[c.type];
    const float e = MODEL_frameheight(c.type, 1) * (c.type == 1 ? 0.8333333f : 1.0f);
    cam->position[0] = (float)c.position[0];
    cam->position[1] = (float)c.position[1] + (m.flyer ? 1.5f : 2.0f) * e;
    cam->position[2] = (float)c.position[2];
    cam->angles[0] = cam->angles[1] = 0;
    cam->angles[2] = c.angles[2] & 4095;
    MATHS_advancepoint(cam->angles, -2 * e, cam->position);
    cam->angles[1] = (c.angles[1] - 150) & 4095;
    demo::COLL_pullcameraoffwall(cam);
}

void CAMERA_eyes(Camera* cam)
{
    const int n = cam->follow;
    if (n < 1 || n >= MAXCHARACTERS || characters[n].type < 1 || characters[n].type >= MAXMODELS) return;
    const Character& c = characters[n];
    const float b = MODEL_frameheight(c.type, 1) * (c.type == 1 ? 0.71428573f : 1.0f);
    cam->position[0] = (float)c.position[0];
    cam->position[1] = (float)c.position[1] + 0.8333333f * b;
    cam->position[2] = (float)c.position[2];
    MATHS_advancepoint(cam->angles, -2 * b, cam->position);
}
} // namespace demo
