// creatures.h: the creature type table `creaturestatics` and the creature table `cc`.
// A creature type holds its three level-of-detail meshes ("600", "300", "150"), each followed by
// its animation vertex frames and animation normal frames, then its definition values.
// First version: the fields the mesh and frame routines use; the definition reader and the
// creature code complete the records.
#pragma once
#include <cstdint>
#include "core/mesh.h"

constexpr int CREATURE_MAXTYPES = 10;      // creaturestatics entries, types 1 to 9
constexpr int CREATURE_MAXTEXTURES = 10;   // textures of one creature type
constexpr int CREATURE_MAXCREATURES = 500; // cc entries; slot 0 is the resource-screen preview

struct CreatureStatics
{
    Mesh mesh;            // level of detail 1 ("600")
    Float3* animvertices; // every frame's positions, frame k at (k - 1) x noofvertices
    Float3* animnormals;  // every frame's vertex normals, frame k at (k - 1) x (sum of texvertcount)
    Mesh mesh2;           // level of detail 2 ("300")
    Float3* animvertices2;
    Float3* animnormals2;
    Mesh mesh3; // level of detail 3 ("150")
    Float3* animvertices3;
    Float3* animnormals3;
    char name[64];       // the type's name from "creature.txt"
    int32_t totalframes; // T: the sum of the animations' frame counts
    // Definition values the input handler reads.
    int32_t flyer;       // 1: the type flies
    int32_t mousefactor; // mouse movement multiplier of the type
    float maxspeed;      // maximum speed
    // Textures: paths from the definition, then the handles and surface flags the texture loader adds.
    int32_t notextures;                          // 0 to CREATURE_MAXTEXTURES
    char texturenames[CREATURE_MAXTEXTURES][64]; // "data\objects\creatures\textures\<name>.bmp"
    struct TextureRecord* texturehandles[CREATURE_MAXTEXTURES];
    int32_t textureflags[CREATURE_MAXTEXTURES]; // surface flags word of each texture
};

struct Creature
{
    int32_t type;      // -1 free, 0 dead, 1 or more an index into creaturestatics
    int32_t room;      // room the creature is in
    int32_t life;      // hit points left
    int32_t lastframe; // global frame shown before the current one
    int32_t frame;     // current global animation frame, from 1
    int32_t nextframe; // global frame being blended toward
    float blend;       // sub-frame step between frame and nextframe
    // Movement and command fields the input handler reads and writes.
    double position[3];   // position x, y, z
    float target[3];      // target point of steering and of the waypoint command
    int32_t direction[3]; // orientation (roll, pitch, yaw)
    int32_t targetroom;   // room of `target`
    float facespeed;      // speed along the facing (yaw) direction
    int32_t climb;        // climb input of flyers, -300 to 500
    int32_t selected;     // 1 while selected by the waypoint command
    int32_t side;         // side number
    int32_t anim;         // current animation, from 1
    int32_t frozen;       // freeze counter; from 1 up the creature is drawn tinted blue
    // Movement fields the room collision reads and writes.
    double oldposition[3];     // position before this frame's move
    int32_t saveddirection[3]; // orientation before this frame's turn
    float movedir[3];          // direction of motion
    float impulsedir[3];       // direction of the impulse speed
    float fallspeed;           // downward speed
    float impulsespeed;        // speed along impulsedir
    float drop;                // height above the floor
    float stuck;               // grows while the creature keeps hitting walls
    int32_t floorface;         // cell entry (3 x face) of the floor face, -1 none
    uint8_t restoredirection;  // 1: the turn of this frame is undone
};

// One past the highest creature slot in use; live creatures are 1 to noofcreatures - 1.
extern int noofcreatures;

extern CreatureStatics creaturestatics[CREATURE_MAXTYPES];
extern int noofcreaturestatics;
extern Creature cc[CREATURE_MAXCREATURES];
