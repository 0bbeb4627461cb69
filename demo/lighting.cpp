// lighting.cpp: the demo's static room lighting: "roomlite.txt", the lights gathered for a room
// (its own and those of its linked rooms carried through the portals), the per-vertex fall-off,
// linear in the Manhattan distance, and the per-frame copy of the base colours; the table of
// dynamic lights that projectiles carry, aged each frame and added to the lit colours.
#include "demo/demo.h"
#include "core/files.h"
#include "core/globals.h"
#include "core/maths.h"
#include "core/oswin.h"
#include "world/light.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace demo
{
// Colours are kept in two layers: LIGHT_relightall writes the base colours in rgb, and the
// functions for a frame work on rrgb. LIGHT_readroomlite fills this table, LIGHT_gatherstatic
// copies from it into a LightList, and the vertex functions add that list to a colour. For rooms
// and objects LIGHT_copystaticcolours must run before LIGHT_applydynamic; for characters
// LIGHT_lightcreature must run before LIGHT_lightcreaturedynamic. An entry owns its lights block,
// and a count of 0 goes with a null pointer.
RoomLights roomlights[MAXROOMS];
// The colour a vertex starts from before lights are added. LIGHT_freeroomlights leaves it alone,
// so it keeps its value when no light file can be opened.
float ambient[3] = {0, 0, 0};

namespace
{
// Skips one label token, then reads three floats. Reading stops at the first failure, so v may be
// partly filled when this returns false.
bool label3(FILE* f, float* v)
{
    return FILE_skiptokens(f, 1) && FILE_readfloat(f, &v[0]) && FILE_readfloat(f, &v[1]) &&
           FILE_readfloat(f, &v[2]);
}

bool labelint(FILE* f, int* v)
{
    return FILE_skiptokens(f, 1) && FILE_readint(f, v);
}

// Bounds the loops over a mesh's groups, since maxtextures is used as a limit for arrays indexed
// by group.
int groupcount(const ::Mesh* m)
{
    return std::clamp(m->maxtextures, 0, MSH_MAXGROUPS);
}
} // namespace

void LIGHT_freeroomlights()
{
    // Clearing both pointer and count lets this run again without freeing a block twice, and makes
    // the gathering loops see an empty room.
    for (RoomLights& r : roomlights)
    {
        if (r.lights) oswin_free(r.lights);
        r.lights = nullptr;
        r.count = 0;
    }
}

// Returns the number of rooms read completely. The old lights go first, so a file that does not
// open leaves the world with none, while a file that fails half way keeps the rooms read before
// the failure.
int LIGHT_readroomlite(const char* path)
{
    demo::LIGHT_freeroomlights();
    FILE* f = FILE_opentext(path);
    if (!f) return 0;
    int n = 0;
    bool ok = FILE_skiptokens(f, 3) && label3(f, ambient) && labelint(f, &n) && FILE_skiptokens(f, 1);
    if (ok && (n < 0 || n > MAXROOMS))
    {
        LOG_printf("\n WARNING : %s lists %d rooms, more than the %d rooms of the world; none are read", path,
                   n, MAXROOMS);
        ok = false;
    }
    int rooms = 0;
    for (int r = 0; ok && r < n; r++)
    {
        int count = 0;
        ok = FILE_skiptokens(f, 1) && labelint(f, &count) && FILE_skiptokens(f, 1);
        if (!ok) break;
        if (count < 0 || count > MAXROOMLIGHTS)
        {
            LOG_printf(
                "\n WARNING : %s: room %d has %d lights (0 to %d are allowed); the rest of the file is "
                "skipped",
                path, r, count, MAXROOMLIGHTS);
            ok = false;
            break;
        }
        RoomLights& rl = roomlights[r];
        if (count > 0)
        {
            rl.lights = (RoomLight*)oswin_malloc("room lights", sizeof(RoomLight) * count);
            if (!rl.lights) break;
            // A slot the file never names stays zero, and its range of 0 makes the lighting
            // functions pass over it.
            std::memset(rl.lights, 0, sizeof(RoomLight) * count);
            rl.count = count;
        }
        for (int k = 0; k < count && ok; k++)
        {
            int slot = 0, type = 0;
            RoomLight l{};
            ok = labelint(f, &slot) && label3(f, l.rgb) && label3(f, l.pos) && FILE_skiptokens(f, 1) &&
                 FILE_readfloat(f, &l.range) && labelint(f, &type);
            if (!ok) break;
            // The whole entry has been read by now, so skipping it leaves the file at the start of
            // the next one. With a count of 3 the slots 0 to 2 are accepted; a slot named twice
            // keeps the later light.
            if (slot < 0 || slot >= count)
            {
                LOG_printf("\n WARNING : %s: room %d names light slot %d of its %d; the light is skipped",
                           path, r, slot, count);
                continue;
            }
            l.slot = (float)slot;
            l.type = (float)type;
            rl.lights[slot] = l;
        }
        if (ok) rooms++;
    }
    fclose(f);
    return rooms;
}

// Builds the list from nothing on each call. The room's own lights go in first, so when space runs
// out it is those of linked rooms that are lost first. Links are followed one step, not onward
// from the linked room.
void LIGHT_gatherstatic(int room, LightList* list)
{
    list->count = 0;
    if (room < 0 || room >= MAXROOMS) return;
    bool room_left = true;
    // room_left turns false when a light is refused, not when the last place is taken. A room that
    // gathers exactly MAXLIGHTLIST lights therefore fills the list without the warning below.
    auto add = [&](const RoomLight& l) -> RoomLight*
    {
        room_left = list->count < MAXLIGHTLIST;
        return room_left ? &(list->light[list->count++] = l) : nullptr;
    };
    for (int i = 0; i < roomlights[room].count && room_left; i++) add(roomlights[room].lights[i]);
    // A linked room's lights, carried through the joining portal into this room's frame.
    const ::RoomRecord& r = ::Room[room];
    for (int s = 0; s < ROOM_MAXPORTALS && room_left; s++)
    {
        const int l = r.linkroom[s];
        // Portals without a link record or with a room number outside the table are passed over. A
        // room joined by two portals is gathered once through each, as the two may carry its
        // lights to different positions.
        if (!r.linkrecord[s] || l < 0 || l >= MAXROOMS) continue;
        for (int i = 0; i < roomlights[l].count && room_left; i++)
            if (RoomLight* o = add(roomlights[l].lights[i]))
                ::LIGHT_carryfromlinkedroom(o->pos, roomlights[l].lights[i].pos, &r, s);
    }
    if (!room_left)
        LOG_printf("\n WARNING : room %d gathers more than %d lights; the rest are left out", room,
                   MAXLIGHTLIST);
}

// Adds to the rgb passed in, so the caller sets the starting colour. For p at the origin, a light
// at (300, 0, 400), range 1000 and normal (0, 0, 1), the Manhattan distance gives 700 / 1000 =
// 0.7, the true length is 500 and the cosine 400 / 500 = 0.8. The weight is 0.8 * 0.3 = 0.24, so a
// red of 0.5 adds 0.12.
void LIGHT_lightvertex(const float p[3], const float n[3], const LightList* list, float rgb[3])
{
    for (int i = 0; i < list->count; i++)
    {
        const RoomLight& l = list->light[i];
        // Keeps the division below from a zero range; written as a negation, it turns away a NaN
        // as well.
        if (!(l.range > 0)) continue;
        float d[3] = {l.pos[0] - p[0], l.pos[1] - p[1], l.pos[2] - p[2]};
        float dist = (std::fabs(d[0]) + std::fabs(d[1]) + std::fabs(d[2])) / l.range;
        if (dist > 1.0f) continue;
        float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // A light exactly on the vertex has no direction, and the cosine would divide by zero.
        if (len <= 0) continue;
        float c = (d[0] * n[0] + d[1] * n[1] + d[2] * n[2]) / len;
        // Below 0 the surface faces away from the light. A value above 1, from rounding or a
        // normal longer than one unit, leaves the light out too.
        if (c < 0 || c > 1) continue;
        for (int k = 0; k < 3; k++) rgb[k] = std::min(1.0f, rgb[k] + c * (1.0f - dist) * l.rgb[k]);
    }
}

void LIGHT_relightall(::Mesh* meshes, int count)
{
    // Static, so the lambda below can use it without capturing it. It is shared between calls,
    // which means this function must not be entered twice at once.
    static LightList list;
    for (int m = 0; m < count; m++)
    {
        ::Mesh* mesh = &meshes[m];
        // The vertex function only adds, so without this reset a second relighting would stack on
        // the first. Groups without an rgb array are skipped by the loop condition.
        for (int g = 0; g < groupcount(mesh); g++)
            for (int i = 0; mesh->rgb[g] && i < mesh->texvertcount[g]; i++)
                mesh->rgb[g][i] = {ambient[0], ambient[1], ambient[2]};
    }
    for (int m = 0; m < count; m++)
    {
        ::Mesh* mesh = &meshes[m];
        ::MSH_lightmesh(mesh, m, &list, demo::LIGHT_gatherstatic,
                        [mesh](int g, int i, const float* p, const float* n)
                        { demo::LIGHT_lightvertex(p, n, &list, &mesh->rgb[g][i].x); });
    }
}

// Starts a frame's colours afresh. Without it the dynamic light added in the last frame would
// remain in rrgb and build up until it reached 1.
void LIGHT_copystaticcolours(::Mesh* mesh)
{
    for (int g = 0; g < groupcount(mesh); g++)
    {
        if (!mesh->rgb[g] || !mesh->rrgb[g]) continue;
        for (int i = 0; i < mesh->texvertcount[g]; i++)
        {
            mesh->rrgb[g][i] = mesh->rgb[g][i];
            if (mesh->rspecular[g]) mesh->rspecular[g][i] = {0, 0, 0};
        }
    }
}
} // namespace demo

namespace demo
{
void LIGHT_changerange(int room, float step)
{
    if (room < 0 || room >= MAXROOMS) return;
    RoomLights& r = roomlights[room];
    for (int i = 0; i < r.count; i++)
    {
        float& range = r.lights[i].range;
        // A negative step is applied only to a range larger than the step. With -3, a range of 5
        // becomes 2 and a range of 3 stays 3, while 3.5 falls to 0.5 and is lifted to 1 by the
        // next line.
        if (!(step < 0 && range <= -step)) range += step;
        if (range < 1.0f) range = 1.0f;
    }
    // All rooms are relit, not just this one, because linked rooms gather this room's lights too.
    demo::LIGHT_relightall(roommeshes, roomcount);
}
} // namespace demo

namespace demo
{
// A slot below 0 marks a free entry. Freeing changes nothing else, so the other fields of a free
// entry are stale.
DynamicLight dynamiclights[MAXDYNAMIC];

void LIGHT_cleardynamic()
{
    for (DynamicLight& l : dynamiclights)
    {
        l = DynamicLight{};
        l.slot = -1;
    }
}

void LIGHT_freedynamic(int slot)
{
    // The range check lets a caller pass an index that means no light, such as the -1 that
    // OBJECT_initmovingobjects stores in an object's light field.
    if (slot >= 0 && slot < MAXDYNAMIC) dynamiclights[slot].slot = -1;
}

// Moves the light one step along its view direction, turned by the angles of its room; with a room
// number outside the table the direction is used unturned. startposition receives the position
// before the step, so the two together span the path of this frame.
void LIGHT_movetravellinglight(DynamicLight* l)
{
    float h[3] = {l->viewdirection[0], l->viewdirection[1], l->viewdirection[2]};
    if (l->room >= 0 && l->room < MAXROOMS)
    {
        float m[3][3];
        MATHS_rotmatrixxyz(m, ::Room[l->room].angles);
        MATHS_matrixvector(h, m);
    }
    for (int a = 0; a < 3; a++)
    {
        l->startposition[a] = l->position[a];
        l->position[a] += l->twenty * h[a];
    }
}

void LIGHT_agedynamic()
{
    for (DynamicLight& l : dynamiclights)
    {
        if (l.slot < 0) continue;
        // The light moves while more than 1 remains after the decrement. A life of 4 gives two
        // moves, at 3 and 2, and the entry is freed when it reaches 1.
        l.life--;
        if (l.life > 1)
            LIGHT_movetravellinglight(&l);
        else
            l.slot = -1;
    }
}

// Turns the dynamic lights chosen for the room into RoomLight entries, so static and dynamic
// lights share one list type. The callback stores first and then reports whether there is space
// for another, so the walk has to end at the first false.
void LIGHT_gatherdynamic(int room, LightList* list)
{
    list->count = 0;
    ::LIGHT_gatherdynamic(dynamiclights, room,
                          [list](const DynamicLight& d, const float pos[3])
                          {
                              RoomLight& o = list->light[list->count++];
                              // Callers reuse static lists, so this clears what an earlier frame
                              // left in the entry, such as work and falloff.
                              o = RoomLight{};
                              o.slot = (float)d.slot;
                              for (int a = 0; a < 3; a++)
                              {
                                  o.rgb[a] = d.colour[a];
                                  o.pos[a] = pos[a];
                              }
                              o.range = d.range;
                              o.specular = d.specular;
                              return list->count < MAXLIGHTLIST;
                          });
}

// Uses no normal, so a light brightens a vertex from whichever side it stands. At a Manhattan
// distance of 250 and a range of 1000 the factor is 0.75, and a specular of 0.2 adds 0.15. A light
// on the vertex itself counts in full, as nothing is divided by the distance.
void LIGHT_lightvertexflat(const float p[3], const LightList* list, float rgb[3], float* specular)
{
    for (int i = 0; i < list->count; i++)
    {
        const RoomLight& l = list->light[i];
        if (!(l.range > 0)) continue;
        float d =
            (std::fabs(l.pos[0] - p[0]) + std::fabs(l.pos[1] - p[1]) + std::fabs(l.pos[2] - p[2])) / l.range;
        if (d > 1.0f) continue;
        float f = 1.0f - d;
        for (int k = 0; k < 3; k++) rgb[k] = std::min(1.0f, rgb[k] + f * l.rgb[k]);
        *specular = std::min(1.0f, *specular + f * l.specular);
    }
}

void LIGHT_applydynamic(::Mesh* mesh, int room)
{
    static LightList list;
    demo::LIGHT_gatherdynamic(room, &list);
    // With no light near, the base colours copied for this frame stand as they are.
    if (list.count == 0) return;
    for (int g = 0; g < groupcount(mesh); g++)
    {
        if (!mesh->rrgb[g] || !mesh->usedvertices[g]) continue;
        for (int i = 0; i < mesh->texvertcount[g]; i++)
        {
            int v = mesh->firstvertex[g] + i;
            // Entries that are not in use keep their base colour. The index check guards the read
            // of vertices, since v is the group's first vertex plus an offset.
            if (!mesh->usedvertices[g][i] || v < 0 || v >= mesh->noofvertices) continue;
            float rgb[3] = {mesh->rrgb[g][i].x, mesh->rrgb[g][i].y, mesh->rrgb[g][i].z};
            // Specular is a single grey value, so x stands for all three channels. Without a
            // specular array the sum starts at 0 and is dropped afterwards.
            float shine = mesh->rspecular[g] ? mesh->rspecular[g][i].x : 0.0f;
            demo::LIGHT_lightvertexflat(&mesh->vertices[v].x, &list, rgb, &shine);
            mesh->rrgb[g][i] = {rgb[0], rgb[1], rgb[2]};
            if (mesh->rspecular[g]) mesh->rspecular[g][i] = {shine, shine, shine};
        }
    }
}
} // namespace demo

namespace demo
{
namespace
{
// The lights of a list in a character's frame: each light's position relative to the character,
// turned by its inverse angles, with its fall-off factor (1 - d in range, else d).
void intoframe(LightList* list, const Character& c)
{
    // Negates each angle within a turn of 4096 steps: 1024 becomes 3072, and the mask brings 4096
    // back to 0 for an angle of 0.
    const int inv[3] = {(4096 - c.angles[0]) & 4095, (4096 - c.angles[1]) & 4095,
                        (4096 - c.angles[2]) & 4095};
    float m[3][3];
    MATHS_rotmatrixxyz(m, inv);
    for (int i = 0; i < list->count; i++)
    {
        RoomLight& l = list->light[i];
        float v[3] = {l.pos[0] - (float)c.position[0], l.pos[1] - (float)c.position[1],
                      l.pos[2] - (float)c.position[2]};
        MATHS_matrixvector(v, m);
        for (int a = 0; a < 3; a++) l.work[a] = v[a];
        // One distance, from the character's position, serves the whole mesh. A d of 0.25 stores
        // 0.75 and a d of 1.5 stores 1.5, so a falloff of at most 1 is itself the test for being
        // in range. A light without a range gets 2 and fails that test.
        float d = l.range > 0 ? (std::fabs(v[0]) + std::fabs(v[1]) + std::fabs(v[2])) / l.range : 2.0f;
        l.falloff = d <= 1 ? 1 - d : d;
    }
}

// Adds the lights of a list (in the character's frame) to the lit colours of a character mesh,
// its vertices those of frame `positions` and its normals the frame's, copied into the mesh.
void lightcreaturemesh(::Mesh* mesh, const LightList* list, const Float3* positions, bool specular)
{
    for (int g = 0; g < groupcount(mesh); g++)
    {
        const int nv = mesh->texvertcount[g];
        if (nv <= 0 || !mesh->normal[g]) continue;
        for (int i = 0; mesh->rrgb[g] && i < nv; i++)
        {
            const int v = mesh->firstvertex[g] + i;
            // A group with no usedvertices array counts as fully used here, whereas
            // LIGHT_applydynamic skips such a group.
            if (v < 0 || v >= mesh->noofvertices || (mesh->usedvertices[g] && !mesh->usedvertices[g][i]))
                continue;
            float rgb[3] = {mesh->rrgb[g][i].x, mesh->rrgb[g][i].y, mesh->rrgb[g][i].z};
            float shine = mesh->rspecular[g] ? mesh->rspecular[g][i].x : 0.0f;
            // positions is read with the same index as the mesh's vertices, so it needs at least
            // noofvertices entries. A null specular leaves shine as it was read.
            LIGHT_lightcreaturevertex(&positions[v].x, &mesh->normal[g][i].x, list, rgb,
                                      specular ? &shine : nullptr);
            mesh->rrgb[g][i] = {rgb[0], rgb[1], rgb[2]};
            if (mesh->rspecular[g]) mesh->rspecular[g][i] = {shine, shine, shine};
        }
    }
}
} // namespace

// Relies on intoframe having set work and falloff for the list. The direction is worked out per
// vertex but the fall-off is not: with a falloff of 0.75 and a cosine of 0.8 the weight is 0.6.
void LIGHT_lightcreaturevertex(const float p[3], const float n[3], const LightList* list, float rgb[3],
                               float* specular)
{
    for (int i = 0; i < list->count; i++)
    {
        const RoomLight& l = list->light[i];
        if (!(l.falloff <= 1)) continue;
        float u[3] = {l.work[0] - p[0], l.work[1] - p[1], l.work[2] - p[2]};
        MATHS_normalise(u);
        float c = u[0] * n[0] + u[1] * n[1] + u[2] * n[2];
        if (c < 0 || c > 1) continue;
        for (int k = 0; k < 3; k++) rgb[k] = std::min(1.0f, rgb[k] + l.falloff * c * l.rgb[k]);
        if (specular) *specular = std::min(1.0f, *specular + l.falloff * c * l.specular);
    }
}

// Sets rrgb to the ambient colour before adding the static lights, so it wipes any dynamic light
// or flash and has to come before both. Character numbers start at 1; a bad number or model type
// leaves the mesh untouched.
void LIGHT_lightcreature(::Mesh* mesh, int n, const Float3* positions)
{
    if (n < 1 || n >= MAXCHARACTERS || characters[n].type < 1 || characters[n].type >= MAXMODELS) return;
    static LightList list;
    const Character& c = characters[n];
    for (int g = 0; g < groupcount(mesh); g++)
        for (int i = 0; mesh->rrgb[g] && i < mesh->texvertcount[g]; i++)
        {
            mesh->rrgb[g][i] = {ambient[0], ambient[1], ambient[2]};
            if (mesh->rspecular[g]) mesh->rspecular[g][i] = {0, 0, 0};
        }
    demo::LIGHT_gatherstatic(c.room, &list);
    intoframe(&list, c);
    lightcreaturemesh(mesh, &list, positions, false);
}

// Adds to what LIGHT_lightcreature left in the mesh and resets nothing, so calling it twice in a
// frame would add the lights twice.
void LIGHT_lightcreaturedynamic(::Mesh* mesh, int n, const Float3* positions)
{
    if (n < 1 || n >= MAXCHARACTERS || characters[n].type < 1 || characters[n].type >= MAXMODELS) return;
    static LightList list;
    const Character& c = characters[n];
    demo::LIGHT_gatherdynamic(c.room, &list);
    if (list.count == 0) return;
    intoframe(&list, c);
    lightcreaturemesh(mesh, &list, positions, true);
}

void LIGHT_flashmesh(::Mesh* mesh)
{
    for (int g = 0; g < groupcount(mesh); g++)
        for (int i = 0; mesh->rrgb[g] && i < mesh->texvertcount[g]; i++)
        {
            if (mesh->usedvertices[g] && !mesh->usedvertices[g][i]) continue;
            // Only green is forced to full; red and blue keep their lighting. This has to follow
            // the lighting calls, and the next LIGHT_lightcreature removes it.
            mesh->rrgb[g][i].y = 1.0f;
            if (mesh->rspecular[g])
            {
                float s = std::min(1.0f, mesh->rspecular[g][i].x + 0.2f);
                mesh->rspecular[g][i] = {s, s, s};
            }
        }
}
} // namespace demo
