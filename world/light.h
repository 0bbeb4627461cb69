// light.h: static room lights (kept in "roomlite.txt"), per-vertex static
// lighting of room and model meshes, the editor's light operations, the
// table of moving lights and the per-frame lighting of rooms and objects.
#pragma once
#include "core/maths.h"
#include "core/mesh.h"
#include "core/roomtable.h"

constexpr int MAXROOMLIGHTS = 20;  // lights a room can hold
constexpr int MAXLIGHTLIST = 1200; // entries of a gathered light list
constexpr int MAXDYNLIGHTS = 1000; // moving lights

// A static room light. Slot `index` is -1 when the slot is free.
struct RoomLight
{
    int index;
    float rgbcolor[3];    // colour 0..1
    float xyzposition[3]; // position in the room's frame
    float unused1[3];
    float brightness;   // range in world units
    float falloff;      // object lighting: precomputed fall-off factor
    float editorzero;   // set to 0 by the editor's add
    float rgbcolor2[3]; // colour of the specular contribution
    float fadeoff;      // read and written back, not used by the lighting
};

// A gathered list of lights (static or dynamic, in the RoomLight layout).
struct LightList
{
    RoomLight light[MAXLIGHTLIST];
    int count;
};

// A moving light (blast glow, scenery light). `slot` is -1 when free.
struct DynamicLight
{
    int slot;
    int room;
    float colour[3];
    float position[3]; // in its room's frame; the owner moves it
    float startposition[3];
    float twenty; // 20.0 at creation
    float viewdirection[3];
    float range;      // contribution reaches 0 at this distance
    float colour2[3]; // specular colour
    int active;
    int life;    // frames left
    float extra; // carried into the list's fadeoff place
};

// What the game's light keeps of the colour value given at creation: nothing; its specular
// colour is the light's colour.
inline void LIGHT_keepcolourvalue(DynamicLight& d, float)
{
    for (int k = 0; k < 3; k++) d.colour2[k] = d.colour[k];
}

extern float ambientlight[3];
extern DynamicLight dynlight[MAXDYNLIGHTS];

// roomlite.txt and the room light blocks
void LIGHT_readroomlite(const char* path, RoomRecord* rooms);
void LIGHT_writeroomlite(const char* path, RoomRecord* rooms);
void LIGHT_freeroomlights();

// Static lighting
void LIGHT_gatherstatic(int room, LightList* list);
// One vertex at p with unit normal n on a surface of specular amount specamount
// (0..255): adds every listed light in range into rgb and specular.
void LIGHT_lightvertex(const float p[3], const float n[3], float specamount, const LightList* list,
                       float rgb[3], float specular[3]);
void LIGHT_relightall(Mesh* meshes, int n);
void MSH_lightmesh(Mesh* mesh, int room);
// The per-mesh driver over any light list and vertex step (the demo's too): `gather` fills the
// list with the lights of `room`, then `step(group, i, position, normal)` lights vertex i of every
// group that has colours and normals, in group and vertex order. Vertices past the mesh's own are
// left alone.
template <class List, class Step>
void MSH_lightmesh(Mesh* mesh, int room, List* list, void (*gather)(int, List*), Step step)
{
    gather(room, list);
    for (int g = 0; g < mesh->maxtextures && g < MSH_MAXGROUPS; g++)
    {
        if (mesh->texvertcount[g] <= 0 || !mesh->rgb[g] || !mesh->normal[g]) continue;
        for (int i = 0; i < mesh->texvertcount[g]; i++)
        {
            const int v = mesh->firstvertex[g] + i;
            if (v < 0 || v >= mesh->noofvertices) break;
            step(g, i, &mesh->vertices[v].x, &mesh->normal[g][i].x);
        }
    }
}

// Editor operations on the current room, near the local viewer
void LIGHT_addroomlight();
void LIGHT_removeroomlight();
void LIGHT_editbrightness(Mesh* meshes, int room, float step);
void LIGHT_editcolour(Mesh* meshes, int room, float r, float g, float b);
int LIGHT_nearestroomlight();

// Moving lights
void LIGHT_cleardynamic();
int LIGHT_adddynamic(float red, float green, float blue, float range, float colour, const float position[3]);
// The creation over any table of light records with slot, room, colour, position, startposition,
// twenty, viewdirection, range, active and life (the demo's too): the first free slot (-1 none)
// takes the light in `room`, its view direction (0, 0, 1) turned by `angles`; what the record
// keeps of `colour` is its own LIGHT_keepcolourvalue.
template <class L, int N>
int LIGHT_adddynamic(L (&table)[N], float red, float green, float blue, float range, float colour,
                     const float position[3], int room, const int angles[3])
{
    for (int i = 0; i < N; i++)
    {
        L& d = table[i];
        if (d.slot != -1) continue;
        d = L{};
        d.slot = i;
        d.room = room;
        d.colour[0] = red;
        d.colour[1] = green;
        d.colour[2] = blue;
        LIGHT_keepcolourvalue(d, colour);
        for (int k = 0; k < 3; k++) d.position[k] = d.startposition[k] = position[k];
        d.twenty = 20.0f;
        const float ahead[3] = {0.0f, 0.0f, 1.0f};
        MATHS_rotatevector(d.viewdirection, ahead, angles);
        d.range = range == 0.0f ? 1.0f : range;
        d.active = 1;
        d.life = 5000;
        return i;
    }
    return -1;
}
void LIGHT_agedynamic();
void LIGHT_gatherdynamic(int room, LightList* list);
// A point of the room behind slot k of room r carried into r's frame in two steps: turned out of
// its own room's frame by that room's negated angles (unrotate), then moved by r's placed portal
// centre of slot k less the linked room's centre of the portal it joins and turned by r's angles
// (carry). LIGHT_carryfromlinkedroom takes both steps.
void LIGHT_unrotatefromroom(float out[3], const float in[3], const RoomRecord* room);
void LIGHT_carrythroughportal(float out[3], const float in[3], const RoomRecord* r, int k);
void LIGHT_carryfromlinkedroom(float out[3], const float in[3], const RoomRecord* r, int k);
// The gathering over any table of light records with slot, room and position (the demo's too):
// every used light of `room` at its position, and every light of a room linked through slot k of
// `room`, once for each such slot, carried into `room`'s frame. `append(light, position)` adds
// the entry to the caller's list and returns false once the list is full, which ends the gather.
template <class L, int N, class Append> void LIGHT_gatherdynamic(const L (&table)[N], int room, Append append)
{
    if (room < 0 || room >= ROOM_MAXROOMS) return;
    const RoomRecord* r = &Room[room];
    for (int i = 0; i < N; i++)
    {
        const L& d = table[i];
        if (d.slot < 0) continue;
        if (d.room == room)
        {
            if (!append(d, d.position)) return;
            continue;
        }
        for (int k = 0; k < ROOM_MAXPORTALS; k++)
        {
            if (!r->linkrecord[k] || r->linkroom[k] != d.room) continue;
            float carried[3];
            LIGHT_carryfromlinkedroom(carried, d.position, r, k);
            if (!append(d, carried)) return;
        }
    }
}

// Per-frame lighting
void LIGHT_copystaticcolours(Mesh* mesh);
void LIGHT_applydynamic(Mesh* mesh, int room);
void LIGHT_lighttessellation(Mesh* mesh, int room);
// Object lighting: a model mesh at pos with angles in a room, lit in its own
// frame by the room's lights moved into that frame. The creature and
// room-object draws call the static pass and then the dynamic one (which
// adds onto the static result); blasts take the static lights on every vertex
// without specular; the networked frame paints a blast in its type's colour.
void LIGHT_lightobject(Mesh* mesh, int room, const float pos[3], const int angles[3]);
void LIGHT_lightobjectdynamic(Mesh* mesh, int room, const float pos[3], const int angles[3]);
void LIGHT_lightblastmesh(Mesh* mesh, int room, const float pos[3], const int angles[3]);
void LIGHT_flatcolour(Mesh* mesh, const float colour[3]);
// The creature draw's passes: the mesh it prepared for creature c, lit at the
// creature's position and angles in its room (static, then dynamic on top).
void LIGHT_lightcreature(int creature, Mesh* mesh);
void LIGHT_lightcreaturedynamic(int creature, Mesh* mesh);
// The networked frame's blast colour: every vertex in the colour of the
// blast's type, without specular.
void LIGHT_blastflatcolour(Mesh* mesh, int blast);
