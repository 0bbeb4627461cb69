// roomtable.h: the room table. A world is a set of rooms, each with one room mesh and up to ten
// portals through which it joins other rooms; the world, the renderer and the game share the records.
#pragma once
#include <cstdint>
#include "core/portal.h"

struct Mesh;
struct RoomLight;
struct Viewer;

constexpr int ROOM_MAXROOMS = 100;          // records in `Room`
constexpr int ROOM_MAXPORTALVERTICES = 100; // vertices of one portal object
constexpr int COLL_GRIDX = 30;              // collision cell arrays: 30 x 5 x 30
constexpr int COLL_GRIDY = 5;
constexpr int COLL_GRIDZ = 30;

struct RoomRecord
{
    Mesh* mesh;                              // the room's mesh in roommesh, null when none
    int32_t meshindex;                       // index of that mesh in roommesh, -1 none
    RoomRecord* linkrecord[ROOM_MAXPORTALS]; // room behind each portal slot, null when unlinked
    int32_t linkroom[ROOM_MAXPORTALS];       // number of the linked room per slot, -1 none
    int32_t linkportal[ROOM_MAXPORTALS];     // portal of the linked room's mesh each slot joins, -1
    Portal portalinfo[ROOM_MAXPORTALS];      // per slot: relangles (in angles), placedcentre (in
                                             // centre), objectname, depth
    int32_t visible;                         // visibility class this frame: 0 unseen, 1 current room
                                             // (or on screen during the test), 2 neighbour, 3 two away
    int32_t lastvisible;                     // copy of visible taken at the last room entry
    int32_t viewerangles[3];                 // local viewer's angles carried into this room's frame
    float viewerpos[3];                      // local viewer's position carried into this room's frame
    int32_t angles[3];                       // room orientation (roll, pitch, yaw), (0, 0, 0) in practice
    RoomLight* light;                        // block of 20 room lights, null when none
    int32_t nooflights;                      // lights in use

    // Collision grid: per cell a list of entries (3 x face number), their texture groups, a count.
    int32_t* collisionfaces[COLL_GRIDX][COLL_GRIDY][COLL_GRIDZ];
    uint8_t* collisionfacestex[COLL_GRIDX][COLL_GRIDY][COLL_GRIDZ];
    int32_t collisioncount[COLL_GRIDX][COLL_GRIDY][COLL_GRIDZ];

    int32_t texnamecount;   // number of first texture names of the room
    int32_t texnamecount2;  // number of second texture names
    char name[64];          // room name
    char portalfile[64];    // path of the room's portal file
    char texfiles[30][64];  // first texture file path per texture-name slot
    char texfiles2[30][64]; // second texture file path per slot

    // Bounding box and collision grid geometry.
    float boxcentre[3];
    float boxmax[3];
    float boxmin[3];
    float extent[3];
    float largestextent;
    int32_t griddim[3]; // cells along X, Y, Z
    float cellsize[3];

    // Sky block, 26 values from the room's "sky.txt", named by their keys there.
    int32_t skycolor;      // packed red x 65536 + green x 256 + blue
    int32_t clouds;        // 1 on, 0 off
    int32_t LightningFreq; // lightning frequency, 0 none
    int32_t LightningCol;  // packed like skycolor
    float Foglight[3];
    float Fogdark[3];
    float FogAlpha;
    float DistanceFog;
    float Fogheight;
    float Fogbase;
    float Heightfoggyness;
    int32_t RainType;
    int32_t RainIntensity;
    int32_t camtype; // 0 none, 1 fixed camera, 2 watching camera
    float campos[3];
    int32_t camang[3];   // roll, pitch, yaw
    int32_t skyspare[2]; // set to 0 by the reader
};

extern RoomRecord Room[ROOM_MAXROOMS]; // the room table, indexed by room number from 0
extern int noofrooms;                  // rooms listed by "roomlink.txt"
extern int noofroommeshes;             // room meshes loaded by level stage A
// currentroom (the local viewer's room) and worldscale live in core/globals.h.
