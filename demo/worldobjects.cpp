// worldobjects.cpp: the demo's world objects: small markers of the types of "cursors.txt" that
// the user places where the camera looks, pushes about with the mouse and drags a selection area
// with; their table (slots 1 to 498 live), their floor, their per-frame step and their draw.
#include "demo/demo.h"
#include "core/cursors.h"
#include "core/globals.h"
#include "core/maths.h"
#include "core/meshnormals.h"
#include "core/oswin.h"
#include "core/timer.h"
#include "core/typefiles.h"
#include "game/cursorbody.h"
#include "platform/device3d.h"
#include "platform/window.h"
#include "render/draw.h"
#include "render/pipeline.h"
#include "world/collision.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace demo
{
// Objects refer to each other by slot number, and a removed one leaves a hole of type -1, so loops
// over the table must test live() on each slot.
WorldObject worldobjecttable[MAXWORLDOBJECTS];
// One past the last slot in use, so 1 means no objects.
int worldobjectcount = 1;
Selection selection;

namespace
{
// Type 0 is not used. The second bound guards the table itself, in case the type count is larger
// than the table.
bool validtype(int t)
{
    return t >= 1 && t <= noofcursorstatics && t < CURSOR_MAXTYPES;
}

// The test the functions here make before they use a slot's type as an index. It fails for slot 0,
// for slots past the count, for removed objects, and for all objects once
// DEMO_freeworldobjecttypes has set the type count to 0.
bool live(int n)
{
    return n >= 1 && n < worldobjectcount && n < MAXWORLDOBJECTS && validtype(worldobjecttable[n].type);
}

// Stands in 1 for a zero or negative value, so that a rate missing from the type file does not
// divide by zero.
float divisor(float v)
{
    return v > 0 ? v : 1.0f;
}

// Holds for a character slot in use whose model number lies inside the model table; slot 0 is not
// used here either.
bool character(int i)
{
    return i >= 1 && i < charactercount && i < MAXCHARACTERS && characters[i].type >= 1 &&
           characters[i].type <= modelcount && characters[i].type < MAXMODELS;
}

// The demo's records for the shared cursor bodies: the world-object table with the selected
// object as the selecting cursor and world objects 2 to 4 as the area's markers, the camera as
// the view, and the characters.
struct WorldObjects
{
    // Returns null for a slot that is not live, and marker() and corner() pass that on, so a
    // missing object shows up as a null pointer.
    WorldObject* cursor(int n) { return live(n) ? &worldobjecttable[n] : nullptr; }
    int type(const WorldObject& o) { return o.type; }
    void step(int n) { demo::CURSOR_step(n); }
    bool selectionmade() { return selection.kept != 0; }
    const float* selecting()
    {
        return live(selection.selected) ? worldobjecttable[selection.selected].position : nullptr;
    }
    // Uses marker 0, which is world object 2, where it stands now. Without markers the area starts
    // from the point saved when it was begun.
    const float* anchor() { return marker(0) ? worldobjecttable[2].position : selection.anchor; }
    const float* anchorpoint() { return selection.anchor; }
    int vieweryaw() { return camera.angles[2]; }
    // Marker k: world object 2 + k while it is one of type 2.
    WorldObject* marker(int k)
    {
        WorldObject* o = cursor(2 + k);
        return o && o->type == 2 ? o : nullptr;
    }
    // Corner 0 is marker 1 and so world object 3; corner 1 is world object 4.
    WorldObject* corner(int k) { return marker(1 + k); }
    float* cornerpoint(int k) { return selection.corner[k]; }
    int& selectedcount() { return selection.count; }
    int creaturecount() { return std::min(charactercount, MAXCHARACTERS); }
    Character* creature(int i) { return character(i) ? &characters[i] : nullptr; }
    int& yaw(Character& c) { return c.angles[2]; }
};

// A segment against face f of a room's mesh, the hit point to h.
bool hitsface(const ::Mesh* mesh, int f, const float p[3], const float q[3], double h[3])
{
    // The test runs in double precision on corners fetched for the one face. The hit point means
    // something only when the result is true.
    double a[3], b[3], c[3];
    if (!COLL_facecorners(mesh, f, a, b, c)) return false;
    const double pd[3] = {p[0], p[1], p[2]}, qd[3] = {q[0], q[1], q[2]};
    return demo::MATHS_segmenttriangledouble(pd, qd, a, b, c, h) != 0;
}
} // namespace

void DEMO_loadworldobjecttypes()
{
    READ_cursorstatics();
    // Loads each type's frames: frame 1 gives the mesh with its faces and textures, and the later
    // ones give vertex positions alone. meshverts holds them one after another, so vertex v of
    // frame k is at (k - 1) * noofvertices + v.
    for (int t = 1; t <= noofcursorstatics && t < CURSOR_MAXTYPES; t++)
    {
        CursorStatics& c = cursorstatics[t];
        if (c.frames >= MAXBLASTFRAMES || c.frames < 1)
        {
            LOG_printf("\n WARNING : world-object type %d has %d frames; cut to 1 to %d", t, c.frames,
                       MAXBLASTFRAMES - 1);
            // The frame count sizes the vertex store and bounds the loops below, so it is brought
            // into range before either uses it.
            c.frames = std::clamp(c.frames, 1, MAXBLASTFRAMES - 1);
        }
        for (int k = 1; k <= c.frames; k++)
        {
            char path[256];
            ::Mesh m{};
            if (!READ_cursorascpath(t, k, path, sizeof path) || !demo::READ_loaddata(path, &m)) continue;
            if (k == 1)
            {
                MSH_getnormalsfree(&c.mesh);
                MSH_emptymesh(&c.mesh);
                oswin_free(c.meshverts);
                // The type takes over the arrays of m. The continue below matters for that reason:
                // it passes by the MSH_emptymesh at the end of the loop, which would release data
                // the type now holds.
                c.mesh = m;
                c.meshverts = (Float3*)oswin_malloc("world-object frames",
                                                    sizeof(Float3) * (size_t)c.mesh.noofvertices * c.frames);
                MSH_getnormals(&c.mesh);
                MSH_setvertexbufferuvs(&c.mesh);
                // Frame 1 is copied into all the frame places, so a frame that cannot be read
                // later still has usable vertices.
                for (int j = 0; j < c.frames && c.meshverts; j++)
                    std::copy_n(c.mesh.vertices, c.mesh.noofvertices,
                                c.meshverts + (size_t)j * c.mesh.noofvertices);
                continue;
            }
            // Frames are blended vertex by vertex, so one with another vertex count is dropped. A
            // good frame fills its own place and those after it: with frame 3 of 4 missing, the
            // places hold frames 1, 2, 2 and 4.
            if (m.noofvertices == c.mesh.noofvertices && c.meshverts)
                for (int j = k - 1; j < c.frames; j++)
                    std::copy_n(m.vertices, m.noofvertices, c.meshverts + (size_t)j * c.mesh.noofvertices);
            MSH_emptymesh(&m);
        }
    }
}

void DEMO_freeworldobjecttypes()
{
    // Goes through the whole table, not just the types counted, and clears meshverts so that a
    // second call does not free it twice.
    for (int t = 1; t < CURSOR_MAXTYPES; t++)
    {
        CursorStatics& c = cursorstatics[t];
        MSH_getnormalsfree(&c.mesh);
        MSH_emptymesh(&c.mesh);
        oswin_free(c.meshverts);
        c.meshverts = nullptr;
    }
    noofcursorstatics = 0;
}

// Looks for the floor in the object's own room and returns its face, or a negative number when
// there is none. The point is handed on for writing, so callers pass a copy.
int COLL_floorobject(int n, float point[3])
{
    if (n < 0 || n >= MAXWORLDOBJECTS) return -1;
    return demo::COLL_floorroom(worldobjecttable[n].room, point);
}

// Returns the new slot, or -1 for an unknown type, a full table or a place without floor. The room
// must be right for the position, since the floor is looked for in that room.
int CURSOR_create(int type, int room, const float position[3], const float direction[3])
{
    if (!validtype(type)) return -1;
    const int slot = DEMO_takeslot(worldobjecttable, worldobjectcount);
    if (slot < 0) return -1;
    const CursorStatics& t = cursorstatics[type];
    WorldObject& o = worldobjecttable[slot];
    o = WorldObject{};
    o.type = type;
    o.room = room;
    o.frame = o.nextframe = 1;
    o.blend = 1.0f;
    for (int a = 0; a < 3; a++)
    {
        o.position[a] = o.oldposition[a] = position[a];
        o.direction[a] = o.heading[a] = direction[a];
        o.colour[a] = t.colour[a];
        // A type of colour mode -101 shows its own colour; the others start green.
        o.showcolour[a] = t.colourmode == -101 ? t.colour[a] : a == 1 ? 1.0f : 0.0f;
    }
    // Whole hundredths divided by the rate: a rate of 25 gives a period of 4, a rate of 30 gives
    // 3, and a missing rate gives 100.
    o.period = (int)(100 / divisor((float)t.framerate));
    o.speed = t.speed;
    // Set before the floor test, because CURSOR_remove hands this number to LIGHT_freedynamic.
    o.light = -1;
    o.texindex = o.texdir = 1;
    float p[3] = {position[0], position[1], position[2]};
    o.floorface = demo::COLL_floorobject(slot, p);
    if (o.floorface < 0)
    {
        CURSOR_remove(slot);
        return -1;
    }
    // The mesh belongs to the type, so this lights it for all objects of that type.
    if (cursorstatics[type].mesh.noofvertices > 0) demo::LIGHT_relightall(&cursorstatics[type].mesh, 1);
    return slot;
}

void CURSOR_remove(int n)
{
    if (n < 1 || n >= MAXWORLDOBJECTS) return;
    // Frees the slot without lowering worldobjectcount, so the objects after it keep their
    // numbers.
    worldobjecttable[n].type = -1;
    demo::LIGHT_freedynamic(worldobjecttable[n].light);
    worldobjecttable[n].light = -1;
}

// Moves the selected object to where the camera looks, 25 units above the nearest face hit within
// 5000 units. The result is a place in the local list of hits, not a face number, so callers can
// use it just to tell a hit from -1.
int CURSOR_aim()
{
    if (currentroom < 0 || currentroom >= MAXROOMS || !::Room[currentroom].mesh) return -1;
    const ::Mesh* mesh = ::Room[currentroom].mesh;
    float end[3] = {camera.position[0], camera.position[1], camera.position[2]};
    MATHS_advancepoint(camera.angles, 5000.0f, end);
    float hits[100][3];
    int count = 0;
    double h[3];
    // The list holds 100 hits and the search ends when it is full, so the nearest is chosen from
    // the first 100 in face order.
    for (int f = 0; f < mesh->nooffaces && count < 100; f++)
        if (hitsface(mesh, f, camera.position, end, h))
        {
            for (int a = 0; a < 3; a++) hits[count][a] = (float)h[a];
            count++;
        }
    if (count == 0) return -1;
    int best = 0;
    float bestd = 0;
    for (int i = 0; i < count; i++)
    {
        float d[3] = {hits[i][0] - camera.position[0], hits[i][1] - camera.position[1],
                      hits[i][2] - camera.position[2]};
        float dist = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (i == 0 || dist < bestd)
        {
            best = i;
            bestd = dist;
        }
    }
    const int s = selection.selected;
    if (s >= 1 && s < MAXWORLDOBJECTS)
    {
        WorldObject& o = worldobjecttable[s];
        // The old position moves too, so a later step that falls back on it does not return the
        // object to where it was before.
        for (int a = 0; a < 3; a++) o.position[a] = o.oldposition[a] = hits[best][a];
        o.position[1] += 25;
        o.oldposition[1] += 25;
        o.room = currentroom;
    }
    PWIN_beep();
    return best;
}

// Puts the object on the floor by testing an upright line through it, 5000 units up and down,
// against ever wider sets of faces: the last floor face, its three neighbours, the faces near it,
// then the whole room. An object that moved a little is found by the first tests, which saves the
// full search.
void COLL_objectresponse(int n)
{
    if (!live(n)) return;
    WorldObject& o = worldobjecttable[n];
    if (o.room < 0 || o.room >= MAXROOMS || !::Room[o.room].mesh) return;
    ::Mesh* mesh = ::Room[o.room].mesh;
    const float top[3] = {o.position[0], o.position[1] + 5000, o.position[2]};
    const float bottom[3] = {o.position[0], o.position[1] - 5000, o.position[2]};
    double h[3];
    auto stand = [&](int f)
    {
        o.floorface = f;
        // Uses the point left by the hit test just made, so it must be called straight after a
        // hit. A floor at height 40 puts the object at 45.
        o.position[1] = (float)h[1] + 5;
    };
    const int f = o.floorface;
    if (f >= 0 && f < mesh->nooffaces && mesh->adjfaces)
    {
        if (hitsface(mesh, f, top, bottom, h)) return stand(f);
        for (int e = 0; e < 3; e++)
        {
            int g = mesh->adjfaces[3 * f + e];
            if (g >= 0 && hitsface(mesh, g, top, bottom, h)) return stand(g);
        }
        // The faces come back in the shared nearfaces list, which is read here at once, before
        // another call can refill it.
        const int count = COLL_getnearfaces(f, mesh, 6);
        for (int i = 0; i < count; i++)
            if (hitsface(mesh, nearfaces[i], top, bottom, h)) return stand(nearfaces[i]);
    }
    float p[3] = {o.position[0], o.position[1], o.position[2]};
    const int g = demo::COLL_floorobject(n, p);
    if (g >= 0)
    {
        o.floorface = g;
        for (int a = 0; a < 3; a++) o.position[a] = p[a];
        o.position[1] += 5; // it stands on the floor found as on its own
        return;
    }
    // There is no floor under the new place, so the move is undone.
    for (int a = 0; a < 3; a++) o.position[a] = o.oldposition[a];
    o.speed *= 0.5f;
}

// Saves the old position, applies the fall and the push, then lets COLL_objectresponse settle the
// result. The position must be saved first because the response returns to it. From 0 the fall
// speed is 0.5 on the first step and 1.0 on the second.
void CURSOR_step(int n)
{
    if (!live(n)) return;
    WorldObject& o = worldobjecttable[n];
    const bool falls = cursorstatics[o.type].fall > 0;
    for (int a = 0; a < 3; a++) o.oldposition[a] = o.position[a];
    if (falls) o.fallspeed += 0.5f;
    if (o.speed > 0 || o.fallspeed > 0)
    {
        for (int a = 0; a < 3; a++) o.position[a] += o.direction[a] * o.speed;
        if (falls) o.position[1] -= o.fallspeed;
        if (o.speed > 0) o.speed = 0; // a push lasts one step
    }
    demo::COLL_objectresponse(n);
}

// WorldObjects has no data of its own and works on the shared tables, so a fresh one for each call
// loses nothing. The same holds for the three functions below.
void CURSOR_update(int n)
{
    WorldObjects ops;
    CURSOR_updatewith(ops, n);
}

void CURSOR_placecorners()
{
    WorldObjects ops;
    CURSOR_placecornerswith(ops);
}

void CURSOR_selectcreatures()
{
    WorldObjects ops;
    CURSOR_selectcreatureswith(ops);
}

void CURSOR_sendselected()
{
    WorldObjects ops;
    CURSOR_sendselectedwith(ops);
}

void CURSOR_updateall()
{
    if (selection.area)
    {
        if (!selection.markersmade && live(selection.selected))
        {
            const WorldObject& s = worldobjecttable[selection.selected];
            for (int a = 0; a < 3; a++) selection.anchor[a] = s.position[a];
            const float none[3] = {0, 0, 0};
            // A world without a type 2 makes no markers; the area then works without them.
            for (int k = 0; k < 3; k++) demo::CURSOR_create(2, currentroom, selection.anchor, none);
            // Set whether or not the markers could be made, so a failure is not tried again on
            // each frame.
            selection.markersmade = 1;
        }
        demo::CURSOR_placecorners();
    }
    else
        worldobjectcount = std::min(worldobjectcount, 2);
    for (int n = 1; n < worldobjectcount && n < MAXWORLDOBJECTS; n++)
        if (live(n)) demo::CURSOR_update(n);
    if (selection.area)
    {
        // Runs after the objects have moved, so the creatures are tested against the area as it
        // stands in this frame.
        demo::CURSOR_selectcreatures();
        return;
    }
    if (!selection.kept)
        for (int n = 1; n < MAXCHARACTERS; n++) characters[n].selected = 0;
}

// Turns a mouse movement into a direction and a speed relative to the camera; CURSOR_step then
// spends the speed in one step. A movement of 0 on both axes changes just the fall speed.
void CURSOR_push(int mx, int my)
{
    if (!live(selection.selected)) return;
    WorldObject& o = worldobjecttable[selection.selected];
    o.fallspeed = 0;
    auto facing = [](int yaw, float out[3])
    {
        const int a[3] = {0, 0, yaw & 4095};
        const float none[3] = {0, 1, 0};
        MOVE_angledirection(a, 1.0f, 0.0f, out, none);
    };
    const int yaw = camera.angles[2];
    float dx[3] = {0, 0, 0};
    // The value -1 means no movement on this axis, which relies on the camera's yaw not being
    // negative. A turn is 4096 units, so right is 3072 and left 1024: at yaw 2000, right gives
    // 5072, which wraps to 976.
    int xyaw = -1;
    if (mx > 0) xyaw = yaw + 3072;
    if (mx < 0) xyaw = yaw + 1024;
    if (xyaw >= 0)
    {
        o.speed = 3.0f * (float)std::abs(mx);
        o.angles[0] = o.angles[1] = 0;
        o.angles[2] = xyaw & 4095;
        facing(xyaw, dx);
        for (int a = 0; a < 3; a++) o.direction[a] = dx[a];
    }
    int yyaw = -1;
    if (my > 0) yyaw = yaw + 2048;
    if (my < 0) yyaw = yaw;
    if (yyaw < 0) return;
    float dy[3];
    facing(yyaw, dy);
    o.angles[0] = o.angles[1] = 0;
    o.angles[2] = yyaw & 4095;
    if (xyaw >= 0)
    {
        // The two directions are weighted by their movements and then normalised, while the speed
        // is the plain sum: 4 across and 3 along give a speed of 12 + 9 = 21. The angles keep the
        // heading of the second axis.
        for (int a = 0; a < 3; a++)
            o.direction[a] = 3.0f * (float)std::abs(my) * dy[a] + 3.0f * (float)std::abs(mx) * dx[a];
        MATHS_normalise(o.direction);
        o.speed = 3.0f * (float)std::abs(mx) + 3.0f * (float)std::abs(my);
        return;
    }
    for (int a = 0; a < 3; a++) o.direction[a] = dy[a];
    o.speed = 3.0f * (float)std::abs(my);
}

void WORLDOBJECT_getvertices(::Mesh* mesh, const Float3* frames, int n)
{
    if (!live(n)) return;
    const WorldObject& o = worldobjecttable[n];
    const CursorStatics& t = cursorstatics[o.type];
    // The blend steps of "cursors.txt" are the type's frame length; a world object has no size
    // of its own, so its frames are drawn at the size they were read.
    demo::DEMO_blendframes(mesh, frames, t.frames, o.frame, o.nextframe, o.blend, t.blendsteps, 1.0f);
}

// Draws the live objects as seen from the current room and returns the projection code of the
// selected one, or 1 when it was not projected. Without a device the vertices are still worked
// out, but nothing is drawn.
int WORLDOBJECT_drawall(Device3D* device, int cx, int cy)
{
    int code = 1;
    if (!worldobjects || worldobjectcount <= 1) return code;
    ::Viewer v;
    CAMERA_roomviewer(currentroom, &v);
    for (int n = 1; n < worldobjectcount && n < MAXWORLDOBJECTS; n++)
    {
        if (!live(n)) continue;
        const WorldObject& o = worldobjecttable[n];
        if (n == selection.selected) code = PIPE_projectpoint(o.position, &v, (float)cx, (float)cy);
        CursorStatics& t = cursorstatics[o.type];
        ::Mesh* mesh = &t.mesh;
        const int nv = mesh->noofvertices;
        if (!t.meshverts || nv <= 0) continue;
        // Objects of one type share a mesh, so each is blended, placed, coloured and drawn before
        // the next overwrites it. Turning comes before moving, as it would otherwise swing the
        // object about the world's origin.
        demo::WORLDOBJECT_getvertices(mesh, t.meshverts, n);
        PIPE_rotateverticesyxz(mesh, o.angles);
        PIPE_translatevertices(mesh, o.position[0], o.position[1], o.position[2]);
        PIPE_viewtransform(mesh, &v);
        PIPE_cullbackfaces(mesh);
        demo::PIPE_setcursorcolours(mesh, n);
        PIPE_projectvertices((float)cx, (float)cy, mesh, demo::MATHS_project);
        if (device) demo::DRAW_worldobjectmesh(device, mesh, o.type);
    }
    return code;
}

void PIPE_setcursorcolours(::Mesh* mesh, int n)
{
    if (!mesh || !live(n)) return;
    const WorldObject& o = worldobjecttable[n];
    const uint32_t colour = PIPE_argb(o.showcolour[0], o.showcolour[1], o.showcolour[2]);
    for (int g = 0; g < std::clamp(mesh->maxtextures, 0, MSH_MAXGROUPS); g++)
    {
        TLVertex* vb = mesh->verticesbuffer[g];
        if (!vb || !mesh->rrgb[g]) continue;
        for (int i = 0; i < mesh->texvertcount[g]; i++)
        {
            const Float3& c = mesh->rrgb[g][i];
            // The diffuse colour carries the light on the vertex and the specular one the object's
            // own colour. Both are rewritten for each object, because the vertex buffer is shared
            // by its type.
            vb[i].diffuse = PIPE_argb(c.x, c.y, c.z);
            vb[i].specular = colour;
        }
    }
}

int DRAW_worldobjectmesh(Device3D* device, ::Mesh* mesh, int type)
{
    if (!device || !mesh || type < 1 || type >= CURSOR_MAXTYPES) return 0;
    demo::DRAW_setadditive(device, cursorstatics[type].unused8 == 1.0f);
    // With specular on, the object's colour is added to the lit colour of the untextured faces.
    PDEV_setstate(device, PDEV_SPECULARENABLE, 1);
    PDEV_settexture(device, nullptr);
    int result = 0;
    for (int g = 0; g < std::clamp(mesh->maxtextures, 0, MSH_MAXGROUPS); g++)
        if (mesh->drawfacecount[g] > 0 && mesh->verticesbuffer[g])
            result = DRAW_meshgroup(device, mesh, g, PDEV_DRAW_WAIT);
    // Blending is turned off again so that it does not carry over to what is drawn next.
    PDEV_setstate(device, PDEV_ALPHABLENDENABLE, 0);
    return result;
}

// Turns the camera by 50 of 4096 units, about 4.4 degrees, for codes -1 to -4; other codes leave
// it alone. The mask wraps both ways: 20 - 50 gives 4066.
void CAMERA_followoffscreen(int code)
{
    if (code == -1) camera.angles[2] = (camera.angles[2] + 50) & 4095;
    if (code == -2) camera.angles[2] = (camera.angles[2] - 50) & 4095;
    if (code == -3) camera.angles[1] = (camera.angles[1] + 50) & 4095;
    if (code == -4) camera.angles[1] = (camera.angles[1] - 50) & 4095;
}
} // namespace demo
