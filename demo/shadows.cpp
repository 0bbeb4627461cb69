// shadows.cpp: the characters' shadow blobs: the engine's one blob mesh laid under a character
// of room 0 (scaled to its frame's width and depth, turned, moved and dropped onto the floor
// around its floor face), seen from the camera, and drawn after the character.
#include "demo/demo.h"
#include "core/globals.h"
#include "platform/device3d.h"
#include "render/pipeline.h"
#include "world/collision.h"
#include "world/shadow.h"

#include <algorithm>

namespace demo
{
namespace
{
bool live(int n)
{
    return n >= 1 && n < charactercount && n < MAXCHARACTERS && characters[n].type >= 1 &&
           characters[n].type <= modelcount && characters[n].type < MAXMODELS;
}

int frameof(const Character& c)
{
    return std::clamp(c.frame, 1, MAXMODELFRAMES - 1);
}

// Face f of a room against the vertical segment through (x, z) from 5000 above y to 5000 below:
// the hit's height to `h`.
bool verticalhit(const ::Mesh* mesh, int f, float x, float y, float z, float* h)
{
    double a[3], b[3], c[3], hit[3];
    if (!COLL_facecorners(mesh, f, a, b, c)) return false;
    const double p[3] = {x, (double)y + 5000.0, z}, q[3] = {x, (double)y - 5000.0, z};
    if (!demo::MATHS_segmenttriangledouble(p, q, a, b, c, hit)) return false;
    *h = (float)hit[1];
    return true;
}

// The floor under a point near face `start` of a room: the face itself, its neighbours, then the
// faces a few adjacency steps away. The height to `h`, false when none is under it.
bool floorunder(int start, int room, const float point[3], float* h)
{
    if (start < 0 || room < 0 || room >= MAXROOMS || !::Room[room].mesh) return false;
    ::Mesh* mesh = ::Room[room].mesh;
    if (verticalhit(mesh, start, point[0], point[1], point[2], h)) return true;
    for (int e = 0; e < 3 && mesh->adjfaces && start < mesh->nooffaces; e++)
    {
        const int g = mesh->adjfaces[3 * start + e];
        if (g >= 0 && verticalhit(mesh, g, point[0], point[1], point[2], h)) return true;
    }
    const int count = COLL_getnearfaces(start, mesh, 4);
    for (int i = 0; i < count; i++)
        if (verticalhit(mesh, nearfaces[i], point[0], point[1], point[2], h)) return true;
    return false;
}

void projectpoint(TLVertex& t, float cx, float cy, float x, float y, float z)
{
    demo::MATHS_project(t, cx, cy, x, y, z);
}

// The characters and the camera for the engine's blob placement.
struct DemoShadow
{
    bool live(int n) { return demo::live(n); }
    void scale(::Mesh* mesh, int n) { demo::SHADOW_scaletocreature(mesh, n); }
    const int* angles(int n) { return characters[n].angles; }
    const double* position(int n) { return characters[n].position; }
    int floorface(int n) { return characters[n].floorface; }
    int room(int n) { return characters[n].room; }
    float lift(int n)
    {
        const Model& m = models[characters[n].type];
        return 0.05f * (m.framemax[1].y - m.framemin[1].y);
    }
    float floorheight(int face, int room, float x, float y, float z, float lift)
    {
        float p[3] = {x, y, z};
        bool found = false;
        const float h = demo::COLL_floorheight(face, room, p, &found);
        return found ? h + lift : y;
    }
    void viewer(int n, ::Viewer* out) { CAMERA_roomviewer(characters[n].room, out); }
    PipeProjector projector() { return projectpoint; }
};
} // namespace

float COLL_floorheight(int start, int room, float point[3], bool* found)
{
    if (found) *found = false;
    if (start < 0)
    {
        camera.floorface = demo::COLL_floorface(currentroom, camera.position);
        return 0;
    }
    float h = 0;
    if (!floorunder(start, room, point, &h)) return point[1];
    if (found) *found = true;
    return h;
}

void SHADOW_scaletocreature(::Mesh* mesh, int n)
{
    if (!live(n) || !mesh->vertices) return;
    const Character& c = characters[n];
    const Model& m = models[c.type];
    const int f = frameof(c);
    const float sx = (m.framemax[f].x - m.framemin[f].x) * 0.2f;
    const float sz = (m.framemax[f].z - m.framemin[f].z) * 0.2f;
    for (int i = 0; i < mesh->noofvertices; i++)
    {
        mesh->vertices[i].x *= sx;
        mesh->vertices[i].z *= sz;
    }
}

bool SHADOW_placecreatureshadow(int n, int cx, int cy)
{
    if (shadows <= 0 || !live(n) || characters[n].room != 0) return false;
    if (!shadowstatic.mesh.vertices || !shadowstatic.meshverts) return false;
    DemoShadow ops;
    SHADOW_placecreatureshadowwith(ops, n, (float)cx, (float)cy);
    return true;
}

int DRAW_shadowmesh(Device3D* device)
{
    ::Mesh* mesh = &shadowstatic.mesh;
    if (!device || shadows == 0 || !mesh->vertices) return 0;
    PDEV_setstate(device, PDEV_ALPHABLENDENABLE, 1);
    PDEV_setstate(device, PDEV_SRCBLEND, PDEV_BLEND_SRCCOLOR);
    PDEV_setstate(device, PDEV_DESTBLEND, PDEV_BLEND_INVSRCALPHA);
    PDEV_setstate(device, PDEV_SPECULARENABLE, 1);
    PDEV_settexture(device, DEMO_shadowtexture());
    int result = 0;
    for (int g = 0; g < std::clamp(mesh->maxtextures, 0, MSH_MAXGROUPS); g++)
        if (mesh->drawfacecount[g] > 0 && mesh->verticesbuffer[g])
            result =
                PDEV_drawindexed(device, PDEV_TRIANGLELIST, mesh->verticesbuffer[g], mesh->drawvertcount[g],
                                 mesh->facesbuffer[g], 3 * mesh->drawfacecount[g], PDEV_DRAW_WAIT);
    PDEV_settexture(device, nullptr);
    PDEV_setstate(device, PDEV_ALPHABLENDENABLE, 0);
    return result;
}
} // namespace demo
