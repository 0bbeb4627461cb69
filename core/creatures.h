// creatures.h: the creature type table `creaturestatics` and the creature table `cc`.
// A creature type holds its three level-of-detail meshes ("600", "300", "150"), each followed by
// its animation vertex frames and animation normal frames, then the values of its definition
// file, its animation table and the bounds of every animation frame. A creature is one slot of
// `cc`: slot 0 is the resource screen's preview, live creatures use slots 1 to 498.
#pragma once
#include <cstdint>
#include "core/mesh.h"

constexpr int CREATURE_MAXTYPES = 10;      // creaturestatics entries, types 1 to 9
constexpr int CREATURE_MAXTEXTURES = 10;   // textures of one creature type
constexpr int CREATURE_MAXSOUNDS = 10;     // sounds of one creature type
constexpr int CREATURE_MAXANIMS = 50;      // animation table entries, 1 to 49 (0 left empty)
constexpr int CREATURE_MAXKEYS = 40;       // key and follow list entries, 1 to 39
constexpr int CREATURE_MAXFRAMES = 2000;   // global animation frames of one type, 1 to 1999
constexpr int CREATURE_MAXCREATURES = 500; // cc entries; slot 0 is the resource-screen preview
constexpr int CREATURE_MAXLIVE = 498;      // highest slot CREATURE_create hands out
constexpr int CREATURE_MAXSPHERES = 50;    // collision spheres of one creature

// One animation of a creature type: a run of mesh frames cut into keys, the motion it carries,
// the animations it may follow and the gesture that starts it.
struct CreatureAnim
{
    char name[64];                       // animation name; also the prefix of its frame files
    int32_t spare;                       // read, not used
    int32_t kind;                        // animation kind, 1 to 13
    int32_t frames;                      // mesh frames of the animation
    int32_t keys;                        // keys, 1 to 39
    int32_t keyframes[CREATURE_MAXKEYS]; // per key 1 to keys: the frame (from 1) it shows
    int32_t keyrates[CREATURE_MAXKEYS];  // per key: its rate
    int32_t motionkey;                   // key at which the motion applies; 0 or less: every key
    float sidethrust;                    // sideways thrust factor
    float liftthrust;                    // vertical thrust switch
    float forwardthrust;                 // forward thrust factor
    int32_t spare2[2];                   // read, not used
    int32_t turnrate;                    // yaw units per unit of gesture value
    float damagefactor;                  // damage multiplier while the animation runs
    int32_t followcount;                 // entries of the three lists below, 0 to 39
    int32_t follows[CREATURE_MAXKEYS];   // an animation this one may follow
    int32_t thennext[CREATURE_MAXKEYS];  // the animation after this one when it followed follows[i]
    int32_t thenkey[CREATURE_MAXKEYS];   // the key at which thennext[i] starts
    char gesture[64];                    // gesture name that starts the animation
    char sound[64];                      // "data\sounds\<name>.pcm", played when it starts
    int32_t startframe;                  // global frame before the animation's first frame
};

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
    char name[64];           // the type's name from "creature.txt"
    char fullname[64];       // shown by the resource screen
    char description[4][20]; // four lines shown by the resource screen
    int32_t hitpoints;
    int32_t attack;
    int32_t defence;
    int32_t aggression;
    int32_t intelligence;
    float hearing;      // hearing range
    float sight;        // sight range
    int32_t push;       // compared between two creatures by the collision spheres
    int32_t turnstep;   // steering turn step
    float maxspeed;     // the definition's speed
    int32_t kindclass;  // 1 warrior, 2 hunter, 3 pack, 4 tribe, 5 loner, 6 hive, 7 herd, 0 none
    int32_t castchance; // casting chance
    int32_t castcost;   // casting cost
    int32_t allegiance; // 1 to 12 from the kind word, 0 none
    // The 27 integers of the definition: the 1st is the level, the 7th the flyer flag, the 10th
    // the ranged blast type; the others are shown by the resource screen and panel or unused.
    int32_t level;
    int32_t values2to6[5];
    int32_t flyer; // 1: the type flies
    int32_t values8to9[2];
    int32_t rangedblast; // blast type of the ranged attack, 0 none
    int32_t values11to27[17];
    char aiscript[32];                           // AI script name
    int32_t drawflags;                           // ANDed with the world render pass's creature draw mask
    int32_t framerate;                           // 1 or more; creation divides 100 by it
    int32_t notextures;                          // 0 to CREATURE_MAXTEXTURES
    char texturenames[CREATURE_MAXTEXTURES][64]; // "data\objects\creatures\textures\<name>.bmp"
    struct TextureRecord* texturehandles[CREATURE_MAXTEXTURES];
    int32_t textureflags[CREATURE_MAXTEXTURES];    // surface flags word of each texture
    float scale;                                   // every frame of the meshes is multiplied by it
    float extrapolation;                           // how far the followed creature's frames run ahead
    int32_t noofbodyparts;                         // body parts of the type
    int32_t noofanims;                             // animations 1 to noofanims
    int32_t mousefactor;                           // mouse movement multiplier of the type
    int32_t noofsounds;                            // 0 to CREATURE_MAXSOUNDS
    char soundnames[CREATURE_MAXSOUNDS][64];       // "data\sounds\<name>.pcm"
    float blendsteps;                              // sub-frames of a key, 3.0
    float unitvalue;                               // 1.0, not in the file
    CreatureAnim anims[CREATURE_MAXANIMS];         // entries 1 to noofanims
    int32_t totalframes;                           // T: the sum of the animations' frame counts
    int32_t walkframes, standframes, attackframes; // read and kept
    char sound1[64];                               // the two type sounds, "data\sounds\<name>.pcm"
    char sound2[64];
    int32_t creationcount; // serial number of the next creature of the type
    // Per global frame 1 to T, from its level-1 vertices: the box (holding the origin), its
    // extents and the largest extent. The standing height is frameextents[1].y.
    Float3 framemin[CREATURE_MAXFRAMES];
    Float3 framemax[CREATURE_MAXFRAMES];
    Float3 frameextents[CREATURE_MAXFRAMES];
    float framelargest[CREATURE_MAXFRAMES];
    // Frames the frame buffers hold (T when they were made): no frame number beyond it is shown.
    int32_t bufferframes;
    // Collision spheres from "<name>col.txt" and "<name>col.asc": S spheres of V vertices each,
    // every sphere riding on one anchor vertex of the level-1 body mesh.
    int32_t noofspheres;                       // S, 0 to CREATURE_MAXSPHERES
    int32_t spherevertices;                    // V
    int32_t spherespare;                       // the file's third number, not used
    float sphereradius[CREATURE_MAXSPHERES];   // radius of each sphere
    int32_t sphereanchor[CREATURE_MAXSPHERES]; // anchor vertex of each sphere
    int32_t spheregroup[CREATURE_MAXSPHERES];  // group 0: an attack's touch starts the been-hit
};

// The player character's cast record, allocated for type-1 creatures only.
struct SpellState
{
    int32_t state;      // 1 ready blast, 0 spell, 2 creature cast, -1 none
    int32_t castid;     // number of the selected cast
    int32_t spinblast;  // companion spin blast type of a ready blast, -1 none
    int32_t projectile; // projectile blast type, -1 none
    int32_t hastetimer; // frames left of haste
    int32_t raintimer;  // frames left of rain
};

struct Creature
{
    int32_t type;                               // -1 free, 0 dead, 1 or more an index into creaturestatics
    int32_t room;                               // room the creature is in
    int32_t life;                               // hit points left
    int32_t lastframe;                          // global frame shown before the current one
    int32_t frame;                              // current global animation frame, from 1
    int32_t nextframe;                          // global frame being blended toward
    float blend;                                // sub-frame step 0, 1 or 2; 3.0 shows `frame` exactly
    float movedir[3];                           // unit direction of the last move
    float impulsedir[3];                        // unit direction of impulsespeed
    double position[3];                         // position x, y, z
    double oldposition[3];                      // position before this frame's move
    float crossend[3];                          // end of the portal-crossing segment
    float crossstart[3];                        // start of that segment
    float target[3];                            // target point of steering and of the waypoint command
    int32_t direction[3];                       // orientation (roll, pitch, yaw)
    int32_t saveddirection[3];                  // saved copy of direction
    int32_t targetroom;                         // room of `target`
    float fallspeed;                            // downward speed from gravity
    int32_t bank;                               // turn accumulator, -300 to 300; the roll of flyers
    int32_t yawstep;                            // one-shot yaw change applied by the next angle step
    float frametimer;                           // ticks toward the next sub-frame
    float framelength;                          // ticks per key frame of the current key
    int32_t newframe;                           // 1 when a new sub-frame began in this frame's update
    float facespeed;                            // speed along the facing (yaw) direction
    float impulsespeed;                         // speed along impulsedir
    float pendingfacespeed;                     // facespeed to apply after the collision-sphere pass
    float pendingimpulse;                       // impulsespeed to apply after the sphere pass
    int32_t pendingspeeds;                      // 1 when the two pending speeds are to be applied
    int32_t climb;                              // climb input of flyers, -300 to 500
    int32_t floorface;                          // cell entry (3 x face) of the floor face, -1 none
    int32_t turning;                            // 2 while turning toward wantyaw
    int32_t wantyaw;                            // desired yaw
    int32_t selected;                           // 1 while selected by the waypoint command
    int32_t repeats;                            // queued repeats of the current attack, 0 to 3
    int32_t targetcreature;                     // slot chased or followed, 0 none
    float drop;                                 // height above the floor
    float stuck;                                // grows while the creature keeps hitting walls
    int32_t frozen;                             // freeze counter; from 1 up the creature is drawn tinted blue
    int32_t side;                               // the local player number for type 1, else the type
    int32_t anim;                               // current animation, from 1
    int32_t keyframe;                           // frame, within anim, of the current key
    int32_t key;                                // current key, from 1
    int32_t nextanim;                           // animation of the next key
    int32_t nextkeyframe;                       // frame, within nextanim, of the next key
    int32_t nextkey;                            // key index of the next key
    int32_t prevanim;                           // animation that ran before the current one
    int32_t ability;                            // attack animation chosen by the built-in behaviour, 0 none
    float spherepos[CREATURE_MAXSPHERES][3];    // world centres of the collision spheres
    float oldspherepos[CREATURE_MAXSPHERES][3]; // sphere centres of the previous frame
    SpellState* spell;                          // the cast record, null for every type but 1
    uint8_t restoredirection;                   // 1: the next angle step copies saveddirection back
    int32_t serial;                             // running number of the creature within its type
    int32_t modeticks;                          // interpreter runs since the current AI mode began
    int32_t aimode;                             // -1 built-in behaviour, 0 or more a mode of the AI script
    int32_t aicountdown;                        // new frames left until the next interpreter run
};

// One past the highest creature slot in use; live creatures are 1 to noofcreatures - 1.
extern int noofcreatures;

extern CreatureStatics creaturestatics[CREATURE_MAXTYPES];
extern int noofcreaturestatics;
extern Creature cc[CREATURE_MAXCREATURES];

// |a - b| of two angles in 4096ths, folded into 0 to 2048.
int CREATURE_angledifference(int a, int b);
