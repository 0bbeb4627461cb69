// roomobdraw.cpp: the room objects' draw pass: which objects a pass draws, the pillar's ring, the
// pulse brightening, and the glow list of the groups that shine instead of being drawn.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/globals.h"
#include "core/maths.h"
#include "core/meshnormals.h"
#include "core/roomtable.h"
#include "core/viewer.h"
#include "game/roomobjects.h"
#include "platform/device3d.h"
#include "render/draw.h"
#include "render/pipeline.h"
#include "render/surfacestate.h"
#include "render/textures.h"
#include "world/light.h"

namespace
{
// Types count from 1 and slot 0 is unused, while objects count from 0. The object index is tested
// before roomobjects is read, and both the live counts and the table sizes limit it, so a count
// larger than its table does no harm here.
bool validobject(int i)
{
    return i >= 0 && i < noofroomobjects && i < ROOMOB_MAXOBJECTS && roomobjects[i].type >= 1 &&
           roomobjects[i].type <= noofobjectstatics && roomobjects[i].type < ROOMOB_MAXTYPES;
}

// Adds b to each of the three colour bytes, stops each at 255 and leaves the top byte as it was.
// With b = 32, 0xFF80F010 becomes 0xFFA0FF30: 0xF0 would reach 272 and is held at 255 instead of
// carrying into the next byte.
uint32_t brighten(uint32_t c, int b)
{
    uint32_t out = c & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8)
    {
        const int v = std::min(255, (int)((c >> shift) & 255) + b);
        out |= (uint32_t)v << shift;
    }
    return out;
}

// One object into its type's level-1 mesh, placed, lit and projected.
Mesh* prepare(int i, int cx, int cy)
{
    RoomObject& o = roomobjects[i];
    ObjectType& t = objectstatics[o.type];
    Mesh* mesh = &t.mesh[0];
    const int n = mesh->noofvertices;
    // The vertices come from the type's frame buffer, so its registered capacity must cover at
    // least one frame. Without that the object is not drawn.
    if (n <= 0 || !mesh->vertices || !t.meshverts[0] || MSH_framecapacity(t.meshverts[0]) < (size_t)n)
        return nullptr;
    for (int k = 0; k < n; k++)
    {
        const Float3& v = t.meshverts[0][k];
        // Every object of a type shares this mesh, so positions start again from the unscaled
        // frame 1 each time. Scaling the mesh in place would compound from object to object, and
        // the caller must draw the result before preparing the next one.
        mesh->vertices[k] = Float3{v.x * o.scale, v.y * o.scale, v.z * o.scale};
    }
    // After the scaling, so the ring's x and z replace the scaled ones, and before the rotation,
    // so the ring turns and moves with its object.
    if (o.routine == RO_PILLAR) ROOMOB_pillar(i, mesh);
    PIPE_rotateverticesyxz(mesh, o.angles);
    PIPE_translatevertices(mesh, o.position[0], o.position[1], o.position[2]);
    PIPE_viewtransform(mesh, &viewer[playerno]);
    PIPE_cullbackfaces(mesh);
    LIGHT_lightobject(mesh, o.room, o.position, o.angles);
    LIGHT_lightobjectdynamic(mesh, o.room, o.position, o.angles);
    PIPE_setlitcolours(mesh);
    PIPE_projectvertices((float)cx, (float)cy, mesh);
    PIPE_setfogcolours(mesh);
    return mesh;
}

// A null device still lists the glows and brightens the screen vertices; only the device calls are
// left out.
void draw(Device3D* device, int i, Mesh* mesh)
{
    const RoomObject& o = roomobjects[i];
    const ObjectType& t = objectstatics[o.type];
    const int groups = std::clamp(mesh->maxtextures, 0, MSH_MAXGROUPS);
    int32_t flags[MSH_MAXGROUPS] = {};
    int texture[MSH_MAXGROUPS] = {};
    for (int g = 0; g < groups; g++)
    {
        // Groups take consecutive textures from the object's texframe on and wrap round: with 3
        // textures and texframe 2, groups 0 and 1 use textures 2 and 0. A type without textures
        // gets -1 and no flags.
        texture[g] = t.texturecount > 0 ? ((int)o.texframe + g) % t.texturecount : -1;
        flags[g] = texture[g] >= 0 ? t.textureflags[texture[g]] : 0;
    }
    ROOMOB_listglows(mesh, flags);
    const int b = ROOMOB_pulsebrightness(o.phase);
    for (int g = 0; g < groups; g++)
    {
        if (mesh->drawfacecount[g] <= 0 || !mesh->verticesbuffer[g] || !mesh->facesbuffer[g]) continue;
        // ROOMOB_listglows has already taken these groups into the glow list.
        if (flags[g] & 16) continue;
        if (device) SURFACE_applyflags(flags[g], mesh, g, device);
        const int nv = mesh->drawvertcount[g] + mesh->clipvertcount[g];
        for (int k = 0; k < nv; k++)
        {
            TLVertex& v = mesh->verticesbuffer[g][k];
            v.specular = 0;
            if (b > 0) v.diffuse = brighten(v.diffuse, b);
        }
        if (!device) continue;
        const TextureRecord* tex = texture[g] >= 0 ? t.texturehandles[texture[g]] : nullptr;
        PDEV_settexture(device, texturing == 1 && tex ? tex->texture : nullptr);
        // Clipping adds vertices behind the group's own, with one index for each: 10 faces and 6
        // clip vertices make 36 indices.
        PDEV_drawindexed(device, PDEV_TRIANGLELIST, mesh->verticesbuffer[g], nv, mesh->facesbuffer[g],
                         3 * mesh->drawfacecount[g] + mesh->clipvertcount[g], PDEV_DRAW_WAIT);
    }
}
} // namespace

// The double modulo brings a negative phase into 0 to 4095, so -1 reads entry 4095. A table value
// of -1 gives 0, 0 gives 128 and 1 gives 256.
int ROOMOB_pulsebrightness(float phase)
{
    const int a = (((int)phase % 4096) + 4096) % 4096;
    return 128 - (int)(-128.0f * sintab[a]);
}

// Adds one entry per glowing group, placed at the group's first screen vertex. The list is shared
// by the whole pass, so a full list ends the work.
void ROOMOB_listglows(Mesh* mesh, const int32_t* flags)
{
    const int groups = std::clamp(mesh->maxtextures, 0, MSH_MAXGROUPS);
    for (int g = 0; g < groups; g++)
    {
        if (!(flags[g] & 16) || mesh->drawfacecount[g] <= 0 || !mesh->verticesbuffer[g]) continue;
        if (noofglows >= GLOW_MAX) return;
        const TLVertex& v = mesh->verticesbuffer[g][0];
        // Written as a negation so that a depth that is not a number is refused too. Depths of 1
        // and above would divide by zero or give a negative size.
        if (!(v.z > 0.0f) || v.z >= 1.0f) continue;
        // The size grows with depth: 0.5 gives 2 and 0.9 gives 10. From about 0.996 on it reaches
        // 256 and the glow is dropped.
        const float size = 1.0f / (1.0f - v.z);
        if (!(size < 256.0f)) continue;
        glowlist[noofglows++] = GlowEntry{v.x, v.y, size, flags[g] & 7};
    }
}

// Reshapes the mesh into a ring whose number of sides grows by one every ten calls, and after 23
// returns to 3. flags2 counts the calls and flags1 holds the sides, so the ring changes only while
// the object is being drawn.
void ROOMOB_pillar(int i, Mesh* mesh)
{
    RoomObject& o = roomobjects[i];
    o.flags2 += 1.0f;
    if (o.flags2 >= 10.0f)
    {
        o.flags2 = 0.0f;
        o.flags1 += 1.0f;
        if (o.flags1 >= 24.0f) o.flags1 = 3.0f;
    }
    if (o.flags1 < 3.0f) o.flags1 = 3.0f;
    const int n = (int)o.flags1;
    // The ring writes 2n + 2 vertices: a smaller mesh keeps its own shape.
    if (!mesh || !mesh->vertices || !mesh->tex || mesh->noofvertices < 48) return;
    // k runs to n inclusive so that the last pair closes the ring on the first with its own u. For
    // n = 4 the angles are 0, 1024, 2048, 3072 and 0, and u goes 1, 0.75, 0.5, 0.25, 0.
    for (int k = 0; k <= n; k++)
    {
        const int a = (k * 4096 / n) % 4096;
        const float x = sintab[a] * worldscale * -10.0f;
        // The index reaches 5119, so sintab must go a quarter turn past 4096 entries.
        const float z = sintab[a + 1024] * worldscale * 10.0f;
        const float u = 1.0f - (float)k / (float)n;
        // Vertices 2k and 2k + 1 share x, z and u; y stays as the mesh had it.
        for (int j = 2 * k; j <= 2 * k + 1; j++)
        {
            mesh->vertices[j].x = x;
            mesh->vertices[j].z = z;
            mesh->tex[j].u = u;
        }
    }
    // The UVs of the screen vertices follow their group's vertex records.
    for (int g = 0; g < std::clamp(mesh->maxtextures, 0, MSH_MAXGROUPS); g++)
    {
        if (!mesh->verticesbuffer[g] || !mesh->rtex[g]) continue;
        for (int k = 0; k < mesh->texvertcount[g]; k++)
        {
            const int j = mesh->firstvertex[g] + k;
            if (j >= 0 && j < mesh->noofvertices)
            {
                mesh->rtex[g][k].u = mesh->tex[j].u;
                mesh->verticesbuffer[g][k].u1 = mesh->tex[j].u;
            }
        }
    }
}

// The index and room range tests come before the table reads that depend on them. Edit mode shows
// types marked as not drawn, but the pass mask and the room's visibility still apply.
bool ROOMOB_drawfilter(int i)
{
    if (!validobject(i)) return false;
    const RoomObject& o = roomobjects[i];
    const ObjectType& t = objectstatics[o.type];
    if (!o.active) return false;
    if (!(t.drawn > 0 || editormode)) return false;
    if (!(t.passes & roomobjectpass)) return false;
    if (o.room < 0 || o.room >= ROOM_MAXROOMS || o.room == 29 || Room[o.room].visible <= 0) return false;
    return true;
}

// Compares squared distances, which saves a root: a largest frame 1 extent of 2 gives a reach of
// 100. The extent is that of the unscaled mesh, and a type with an empty mesh has reach 0 and is
// never near.
bool ROOMOB_isnear(int i)
{
    if (!validobject(i)) return false;
    const RoomObject& o = roomobjects[i];
    const float* v = viewer[playerno].position;
    const float dx = o.position[0] - v[0], dy = o.position[1] - v[1], dz = o.position[2] - v[2];
    const float r = 50.0f * objectstatics[o.type].framelargest[1];
    return dx * dx + dy * dy + dz * dz < r * r;
}

// Each object goes through the filter, prepare and draw before the next one starts, because
// objects of a type share one mesh. The glow list restarts here, so it holds the glows of the
// latest call only. Edit mode lifts the distance limit.
void ROOMOB_drawall(Device3D* device, int cx, int cy)
{
    noofglows = 0;
    if (device && noofroomobjects > 0) PDEV_setstate(device, PDEV_SPECULARENABLE, 1);
    for (int i = 0; i < noofroomobjects && i < ROOMOB_MAXOBJECTS; i++)
    {
        if (!ROOMOB_drawfilter(i) || !(editormode || ROOMOB_isnear(i))) continue;
        Mesh* mesh = prepare(i, cx, cy);
        if (mesh) draw(device, i, mesh);
    }
    // Even with no object the depth writes come back on: a blended room surface before this
    // pass may have left them off for the clouds after it.
    if (device) PDEV_setstate(device, PDEV_ZWRITEENABLE, 1);
}
