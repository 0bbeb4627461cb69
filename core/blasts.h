// blasts.h: the blast type table `blaststatics`. A blast type holds its three level-of-detail
// meshes ("near", "med", "far"), each followed by its `meshverts` frame buffer, then the values of
// "blasts.txt" and its texture paths.
#pragma once
#include <cstdint>
#include "core/mesh.h"

constexpr int BLAST_MAXTYPES = 50;    // blaststatics entries, types 1 to 49
constexpr int BLAST_MAXTEXTURES = 10; // texture stages of one blast type
constexpr int BLAST_MAXFRAMES = 64;   // animation frames of one blast type, 1 to 63

struct BlastStatics
{
    Mesh mesh;         // level "near"
    Float3* meshverts; // every frame's positions, frame k at (k - 1) x noofvertices
    Mesh mesh2;        // level "med"
    Float3* meshverts2;
    Mesh mesh3; // level "far"
    Float3* meshverts3;
    // Per frame 1 to frames (from the level-1 frame buffer): the box (holding the origin), its
    // extents and the largest extent.
    Float3 framemin[BLAST_MAXFRAMES];
    Float3 framemax[BLAST_MAXFRAMES];
    Float3 frameextents[BLAST_MAXFRAMES];
    float framelargest[BLAST_MAXFRAMES];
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

// A blast instance (slot 0 unused; a type of -1 marks a free slot).
struct Blast
{
    int32_t type;           // index into blaststatics, -1 free; only types 1 and up are drawn
    int32_t owner;          // creature that launched it, 0 none
    int32_t parent;         // slot of the blast that dropped this trail particle, else -1
    int32_t frame;          // current animation frame, from 1
    int32_t nextframe;      // frame being blended toward
    float blend;            // sub-step within the frame, 1.0 after each frame change
    int32_t room;           // room the blast is in
    float direction[3];     // unit direction of the last movement
    float heading[3];       // unit direction of flight
    float position[3];      // position now, in the room's frame
    float previous[3];      // position before this frame's move
    int32_t angles[3];      // roll, pitch, yaw
    int32_t spinangles[3];  // angles of a blast circling a creature
    float colour[3];        // mesh colour, 0 to 1
    float lightcolour[3];   // colour of its dynamic light
    int32_t spinangle;      // accumulated spin, 0 to 4095
    float speed;            // speed per 1/30 s along heading
    float fallspeed;        // downward speed
    int32_t life;           // frames left; below 0 never ends by age
    int32_t light;          // slot in dynlight, -1 none
    float scale;            // size factor of the mesh
    int32_t tooclose;       // 1 while a viewer-facing blast is too near the viewer to turn
    int32_t texframe;       // texture stage, from 1
    int32_t texforward;     // 1 while the stages run forward
    int32_t bodytype;       // creature type of a body-part blast
    int32_t bodypart;       // its part
    float texclock;         // time gathered toward the next texture stage
    float homingpull;       // homing strength built up on the current target
    int32_t homingtarget;   // creature homed on, -1 none
    int32_t attachcreature; // creature a stuck blast follows, -1 none
    int32_t attachvertex;   // the collision sphere it follows
};

constexpr int BLAST_MAXBLASTS = 1000; // slots 1 to 998 live; 999 is never handed out
extern Blast blasts[BLAST_MAXBLASTS];
extern int noofblasts; // one past the highest slot in use
