// camera.cpp: the demo's one camera: its start, and its view of each room for the pipeline.
#include "demo/demo.h"
#include "core/globals.h"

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
    float p[3] = {c->position[0], c->position[1], c->position[2]};
    c->floorface = COLL_floorroom(currentroom, p);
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
