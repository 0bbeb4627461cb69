// scenery.h: the scenery types of the world's "objects.txt" (`scenerystatics`, from 1) and the
// moving scenery object record. A scenery type holds its one mesh, the values of its row and its
// texture paths with their handles.
#pragma once
#include <cstdint>
#include "core/mesh.h"

constexpr int SCENERY_MAXTYPES = 20;    // scenerystatics entries, types 1 to 19
constexpr int SCENERY_MAXTEXTURES = 10; // textures of one scenery type

struct SceneryType
{
    Mesh mesh;
    // The values of the type's row (the column in brackets).
    char name[64];     // [2] base of the mesh and texture file names
    int32_t frames;    // [3] the mesh is read when it is at least 1
    int32_t movevalue; // [6] kept for the moving scenery objects
    float unused4;     // [4]
    float unused5;     // [5]
    int32_t textures;  // [7] animation texture count
    float unused8;     // [8]
    int32_t life;      // [9] frames a moving instance lives
    int32_t texframe;  // [10] the draw routine's current texture frame; above 0 animates
    char texturenames[SCENERY_MAXTEXTURES][64]; // "data\textures\<name><i>.bmp"
    struct TextureRecord* texturehandles[SCENERY_MAXTEXTURES];
};

extern SceneryType scenerystatics[SCENERY_MAXTYPES];
extern int noofscenerystatics;

struct SceneryObject
{
    int32_t type;       // scenery type, -1 a dead instance
    int32_t spare1;     // set to 1 at creation
    int32_t spare2;     // set to 1 at creation
    float sparef;       // set to 1.0 at creation
    int32_t room;       // room the object is in
    float direction[3]; // unit direction of motion
    float bend[3];      // direction toward which gravity bends the motion
    float position[3];
    float previous[3];
    int32_t angles[3]; // roll, pitch, yaw
    float speed;
    float fall;
    float gravity;
    int32_t life;  // frames left; below 0 lives on without moving
    int32_t light; // dynamic light slot, -1 none
    // Kept by the room-surface collision.
    float previousspeed; // speed before the last landing
    int32_t face;        // face of the room mesh the object rests on or falls toward, -1 none
};
