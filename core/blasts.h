// blasts.h: the blast type table `blaststatics`. A blast type holds its three level-of-detail
// meshes ("near", "med", "far"), each followed by its `meshverts` frame buffer, then the values of
// "blasts.txt" and its texture paths.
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
    // The values of "blasts.txt" (the file's row in brackets).
    char name[64];         // [2] base of the type's frame and texture files
    int32_t frames;        // [3] animation frame count
    int32_t createvalue;   // [6] used by blast creation
    int32_t texturerate;   // [7]
    float framesteps;      // [4]
    float speed;           // [5]
    int32_t textures;      // [8] texture count
    float blend;           // [9] 1.0 additive, 2.0 multiplicative, else opaque
    int32_t life;          // [10]
    int32_t spin;          // [11]
    int32_t hitaction;     // [12]
    int32_t hitblast;      // [13]
    int32_t facing;        // [14]
    float colour[3];       // [15 to 17] the type's colour, also its light's
    float unread[3];       // not in the file
    float acceleration;    // [18]
    int32_t lightrange;    // [19]
    int32_t lightdecay;    // [20]
    float scale;           // [21]
    float shrink;          // [22]
    float hitscale;        // [33]
    float trailscale;      // [34]
    float trailshrink;     // [35]
    int32_t childblast;    // [23]
    int32_t fall;          // [24]
    int32_t trailblast;    // [25]
    int32_t trailblast2;   // [26]
    int32_t roomcollision; // [30]
    char sound[64];        // [27] "data\sounds\<word>.pcm"
    float soundgain;       // [28]
    int32_t lods;          // [29]
    int32_t trailcount;    // [31]
    int32_t trailspread;   // [32]
    int32_t kind;          // [36] 0 ordinary, 1 body part, 2 puff, 3 blood
    int32_t jitter;        // [37]
    int32_t jitterframes;  // [38]
    int32_t damage;        // [39]
    int32_t hometype;      // [40]
    float homing;          // [41]
    int32_t debrisblast;   // [42]
    int32_t debriscount;   // [43]
    int32_t attach;        // [44]
    int32_t spincount;     // [45] spin blasts kept round the caster
    // "data\objects\blasts\textures\<name><i>.bmp", then the handle of each texture stage.
    char texturenames[BLAST_MAXTEXTURES][64];
    struct TextureRecord* texturehandles[BLAST_MAXTEXTURES];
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
