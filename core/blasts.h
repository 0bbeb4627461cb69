// blasts.h: the blast type table `blaststatics`. A blast type holds its three level-of-detail
// meshes ("near", "med", "far"), each followed by its `meshverts` frame buffer, then the values of
// "blasts.txt". First version: the fields the mesh and frame routines use; the blast code
// completes the record.
#pragma once
#include <cstdint>
#include "core/mesh.h"

constexpr int BLAST_MAXTYPES = 50;    // blaststatics entries, types 1 to 49
constexpr int BLAST_MAXTEXTURES = 10; // texture stages of one blast type

struct BlastStatics
{
    Mesh mesh;         // level "near"
    Float3* meshverts; // every frame's positions, frame k at (k - 1) x noofvertices
    Mesh mesh2;        // level "med"
    Float3* meshverts2;
    Mesh mesh3; // level "far"
    Float3* meshverts3;
    char name[64];  // base of the type's frame and texture files
    int32_t frames; // animation frame count
    // Values the draw routines read.
    float blend;                                             // 1.0 additive, 2.0 multiplicative, else opaque
    int32_t kind;                                            // 1: a body-part blast
    float colour[3];                                         // the type's colour
    int32_t textures;                                        // texture count
    struct TextureRecord* texturehandles[BLAST_MAXTEXTURES]; // one per texture stage
};

extern BlastStatics blaststatics[BLAST_MAXTYPES];
extern int noofblaststatics;

// A blast instance (slot 0 unused; a type of -1 marks a free slot). The fields the draw routines
// read; the blast code completes the record.
struct Blast
{
    int32_t type;     // index into blaststatics, -1 free
    int32_t texframe; // texture stage, from 1
    float colour[3];  // mesh colour, 0 to 1
    int32_t bodytype; // creature type of a body-part blast
    int32_t bodypart; // its part
    // Flight fields the room collision reads and writes.
    int32_t room;       // room the blast is in
    float direction[3]; // unit direction of the last movement
    float heading[3];   // unit direction of flight
    float position[3];  // position now, in the room's frame
    float previous[3];  // position before this frame's move
    float speed;        // speed along heading
    float fallspeed;    // downward speed
};

constexpr int BLAST_MAXBLASTS = 1000; // slots up to 998 live
extern Blast blasts[BLAST_MAXBLASTS];
