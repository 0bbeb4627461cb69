// movingobjects.cpp: the demo's scenery types and its five moving objects: the types of
// "objects.txt" with their meshes and textures, the instances made at load (types 1 to 5, three
// in room 0 and one each in rooms 6 and 3), their per-frame step with the camera in place of the
// local viewer, and their draw.
#include "demo/demo.h"
#include "core/files.h"
#include "core/meshfiles.h"
#include "core/meshnormals.h"
#include "core/oswin.h"
#include "core/scenery.h"
#include "core/typefiles.h"
#include "game/movingscenery.h"
#include "platform/device3d.h"
#include "render/draw.h"
#include "render/pipeline.h"

#include <algorithm>
#include <cstdio>

namespace demo
{
// Maps a type and texture number to a place in the scenery texture table, with -1 for none.
// DEMO_loadscenerytextures sets the rows from 1 up; before that they hold 0, which is a valid
// place, so it must run before drawing with textures.
int scenerytextureindex[SCENERY_MAXTYPES][SCENERY_MAXTEXTURES];

namespace
{
// Indexed by instance number from 1; entry 0 is a filler.
const int startrooms[6] = {0, 0, 0, 0, 6, 3};

bool validtype(int t)
{
    return t >= 1 && t <= noofscenerystatics && t < SCENERY_MAXTYPES;
}

// An instance that could not be made keeps type -1, which validtype refuses, so the loops over
// objects pass it by.
bool liveobject(int n)
{
    return n >= 1 && n < noofsceneryobjects && n < SCENERY_MAXOBJECTS && validtype(sceneryobjects[n].type);
}

// The camera for the local viewer, and the demo's dynamic lights.
struct DemoMoving
{
    const int* viewerangles() { return camera.angles; }
    void freelight(int slot) { demo::LIGHT_freedynamic(slot); }
};

void projectpoint(TLVertex& t, float cx, float cy, float x, float y, float z)
{
    demo::MATHS_project(t, cx, cy, x, y, z);
}
} // namespace

int READ_sceneryobjects(const char* path)
{
    FILE* f = FILE_opentext(path);
    READ_sceneryobjectsfrom(f, path);
    if (f) fclose(f);
    for (int t = 1; t <= noofscenerystatics && t < SCENERY_MAXTYPES; t++)
    {
        SceneryType& s = scenerystatics[t];
        for (int k = 0; k < SCENERY_MAXTEXTURES; k++)
        {
            // Emptied before it is filled, so numbers at or past the type's texture count, and
            // names too long for the field, end as empty strings that DEMO_loadscenerytextures
            // skips.
            s.texturenames[k][0] = 0;
            if (k >= s.textures) continue;
            const int n = std::snprintf(s.texturenames[k], sizeof s.texturenames[k],
                                        "data\\objects\\scenery\\textures\\%s%d.bmp", s.name, k);
            if (n < 0 || n >= (int)sizeof s.texturenames[k]) s.texturenames[k][0] = 0;
        }
    }
    return noofscenerystatics;
}

void DEMO_loadscenery()
{
    demo::READ_sceneryobjects("data\\objects\\scenery\\objects.txt");
    for (int t = 1; t <= noofscenerystatics && t < SCENERY_MAXTYPES; t++)
    {
        ::Mesh* mesh = &scenerystatics[t].mesh;
        char path[NAMELEN + 48];
        const int n =
            std::snprintf(path, sizeof path, "data\\objects\\scenery\\msh\\%s.msh", scenerystatics[t].name);
        // A type whose mesh cannot be loaded keeps its number, and the others do not shift.
        // OBJECT_initmovingobjects later finds it without vertices and makes no instance.
        if (n < 0 || n >= (int)sizeof path || !MSH_loadmsh(path, mesh)) continue;
        MSH_getnormals(mesh);
        MSH_setvertexbufferuvs(mesh);
    }
}

void DEMO_freescenery()
{
    // Goes through the whole table rather than the current count, so meshes left from a longer
    // list are emptied too.
    for (int t = 1; t < SCENERY_MAXTYPES; t++)
    {
        MSH_getnormalsfree(&scenerystatics[t].mesh);
        MSH_emptymesh(&scenerystatics[t].mesh);
    }
    noofscenerystatics = 0;
    // Objects are numbered from 1, so a count of 1 means none.
    noofsceneryobjects = 1;
}

int DEMO_loadscenerytextures(Device3D* device, TexObject* table)
{
    int next = 0;
    for (int t = 1; t < SCENERY_MAXTYPES; t++)
        for (int k = 0; k < SCENERY_MAXTEXTURES; k++)
        {
            scenerytextureindex[t][k] = -1;
            if (t > noofscenerystatics || k >= scenerystatics[t].textures ||
                !scenerystatics[t].texturenames[k][0])
                continue;
            // Goes on instead of breaking off, so the remaining entries are still set to -1.
            if (next >= MAXKINDTEXTURES) continue;
            TEX_loadbitmap(&table[next], device, scenerystatics[t].texturenames[k]);
            scenerytextureindex[t][k] = next++;
        }
    return next;
}

// Instance i is of type i. This needs the scenery meshes and the rooms to be loaded, as it checks
// both. The count of 6 is one past the last instance, and an instance that is not made still holds
// its place.
void OBJECT_initmovingobjects()
{
    noofsceneryobjects = 6;
    for (int i = 1; i <= 5; i++)
    {
        SceneryObject& o = sceneryobjects[i];
        o = SceneryObject{};
        o.type = -1;
        o.light = -1;
        o.face = -1;
        const int room = startrooms[i];
        // An instance whose type or room the world lacks is not made.
        if (!validtype(i) || scenerystatics[i].mesh.noofvertices <= 0 || room >= roomcount ||
            !::Room[room].mesh)
            continue;
        o.type = i;
        o.spare1 = o.spare2 = 1;
        o.sparef = 1.0f;
        o.room = room;
        o.life = scenerystatics[i].life;
        // Computes the base colours at load; each frame just copies them back through
        // OBJECT_resetmovingcolours.
        demo::LIGHT_relightall(&scenerystatics[i].mesh, 1);
    }
}

void OBJECT_updatemovingobjects()
{
    DemoMoving ops;
    OBJECT_updatemovingobjectswith(ops);
}

// Has to run before OBJECT_drawmovingobjects in a frame, because drawing adds the dynamic lights
// to the same colours.
void OBJECT_resetmovingcolours()
{
    for (int n = 1; n < noofsceneryobjects && n < SCENERY_MAXOBJECTS; n++)
        if (liveobject(n)) demo::LIGHT_copystaticcolours(&scenerystatics[sceneryobjects[n].type].mesh);
}

int DRAW_scenerymesh(Device3D* device, ::Mesh* mesh, int type)
{
    if (!device || !mesh || !validtype(type)) return 0;
    SceneryType& t = scenerystatics[type];
    demo::DRAW_setadditive(device, t.unused8 == 1.0f);
    int result = 0;
    for (int g = 0; g < std::clamp(mesh->maxtextures, 0, MSH_MAXGROUPS); g++)
    {
        if (mesh->drawfacecount[g] <= 0 || !mesh->verticesbuffer[g]) continue;
        Texture3D* tex = nullptr;
        if (texturing == 1)
        {
            // Below 1 the group's own texture; else the counter's (texture counter - 1, as the
            // counter starts at 1), which moves on one per group drawn and wraps to 1.
            int k = g;
            if (t.texframe >= 1)
            {
                // With 3 textures and a counter of 3, this group takes texture 2 and the counter
                // goes to 4, then back to 1. The counter belongs to the type and lives on between
                // frames.
                k = t.texframe - 1;
                if (++t.texframe > t.textures) t.texframe = 1;
            }
            tex = DEMO_scenerytexture(type, k);
        }
        PDEV_settexture(device, tex);
        result = DRAW_meshgroup(device, mesh, g, PDEV_DRAW_WAIT);
    }
    // Puts back no texture and no blending, so that nothing set for this mesh carries over to the
    // next draw.
    PDEV_settexture(device, nullptr);
    PDEV_setstate(device, PDEV_ALPHABLENDENABLE, 0);
    return result;
}

void OBJECT_drawmovingobjects(Device3D* device, int cx, int cy)
{
    for (int n = 1; n < noofsceneryobjects && n < SCENERY_MAXOBJECTS; n++)
    {
        if (!liveobject(n)) continue;
        const SceneryObject& o = sceneryobjects[n];
        // Objects in rooms not marked visible are skipped before any work is done on their mesh.
        if (o.room < 0 || o.room >= MAXROOMS || ::Room[o.room].visible <= 0) continue;
        ::Mesh* mesh = &scenerystatics[o.type].mesh;
        if (mesh->noofvertices <= 0 || mesh->nooffaces <= 0) continue;
        // The mesh belongs to the type, not the instance, so it takes on this object's position
        // just before it is transformed and drawn.
        mesh->origin = {o.position[0], o.position[1], o.position[2]};
        ::Viewer v;
        CAMERA_roomviewer(o.room, &v);
        PIPE_viewtransform(mesh, &v);
        demo::PIPE_cullviewvolume(mesh);
        demo::PIPE_splitnearplane(mesh);
        // Comes before the colour choice below, so that the lit colours used for type 3 already
        // include the dynamic lights. The other types are set to white.
        demo::LIGHT_applydynamic(mesh, o.room);
        if (o.type == 3)
            demo::PIPE_setlitcolours(mesh);
        else
            PIPE_setwhitecolours(mesh);
        PIPE_projectwithextras((float)cx, (float)cy, mesh, projectpoint);
        demo::DRAW_scenerymesh(device, mesh, o.type);
    }
}
} // namespace demo
