// demo.h: the engine demo's records and shared state, and the routines of its modules. The demo
// shows one world from a flat content tree under "data\": its rooms keep the engine's room table
// and mesh records for the routines it shares with the game, and every older form of a routine
// lives here in namespace demo, so both programs link whatever the names.
#pragma once
#include <cstdint>
#include <cstdio>

#include "core/mesh.h"
#include "core/roomtable.h"
#include "core/scenery.h"
#include "core/viewer.h"

struct Device3D;
struct Texture3D;
struct PVID_Surface;
struct PVID_Palette;
struct PVID_Guid;
struct PVID_ModeDesc;
struct PVID_Display;
struct PBMP_Image;
struct PBMP_ColourTable;

namespace demo
{
constexpr int MAXROOMS = 100;        // room records, and room meshes
constexpr int MAXROOMTEXTURES = 100; // texture names and objects of one room
constexpr int NAMELEN = 64;          // every name and path field, terminator included
constexpr int MAXKINDTEXTURES = 100; // shared texture objects of the models, of the scenery, of the blasts
constexpr int MAXLIGHTLIST = 700;    // lights of one gathered list
constexpr int MAXROOMLIGHTS = 100;   // lights one room of "roomlite.txt" may hold
constexpr int SORTSIZE = 50000;      // buckets of the projectile depth sort
constexpr int MAXPROJECTILES = 500;  // projectile records
constexpr float VIEWRANGE = 10000.0f;

// --- Texture object ---------------------------------------------------------------------------
// One bitmap loaded into the device. Loaded while the source surface is present; the handle is
// the device texture the draw routines set (null when not loaded).
struct TexObject
{
    uint32_t* source; // a copy of the bitmap's pixels (0xFFRRGGBB), width x height
    int width, height;
    Texture3D* device;     // the device's texture
    PVID_Palette* palette; // only for formats of 8 bits or fewer: the bitmap's colour table
    Texture3D* handle;     // what the draws set: the device's texture, null when not loaded
};

// A texture format a device offers, as the format choice sees it.
struct TexFormat
{
    int bits;
    bool alpha;
    bool rgb;
    bool palette; // palette-indexed (4 or 8 bits)
    int deviceformat;
};

// Loads a bitmap file into a texture object of the device; 1 when loaded, 0 (drawn untextured) otherwise.
int TEX_loadbitmap(TexObject* t, Device3D* device, const char* name);
// Releases a texture object's device texture, pixel copy and palette, and empties it.
void TEX_releasetexture(TexObject* t);
// The display behind a device (through its render target); null when there is none.
PVID_Display* TEX_getdirectdraw(Device3D* device);
// A palette made from a palettised bitmap's colour table; none (and a beep) without one.
PVID_Palette* TEX_palettefromdib(PVID_Display* display, const PBMP_ColourTable* table);
// Copies the bitmap into the object's texture (as palette indices for an 8-bit one), then
// TEX_loadtodevice; 1 on success.
int TEX_blitbitmap(TexObject* t, const PBMP_Image* image);
// 0 when the object lacks its source or its device texture, else 1.
int TEX_loadtodevice(TexObject* t);
// One step of the format enumeration: chooses `f` over `chosen` as the rule for bit count `wanted`
// says; returns 1 always (the enumeration goes on). `chosen->bits` 0 means none chosen yet.
int TEX_matchformat(const TexFormat* f, int wanted, TexFormat* chosen);
// The device's format for a bitmap depth (bits 0 when none was chosen).
TexFormat TEX_findformat(Device3D* device, int bits);

// --- Rooms ------------------------------------------------------------------------------------
// What a demo room holds beside its engine room record (`Room[n]`, with the mesh, the links, the
// draw mark in `visible` and the placement): its 100 texture names and their texture objects.
struct RoomTextures
{
    int count;
    char names[MAXROOMTEXTURES][NAMELEN];
    TexObject objects[MAXROOMTEXTURES];
};

// A room light of "roomlite.txt" (the demo's 14 floats).
struct RoomLight
{
    float slot;
    float rgb[3];
    float pos[3];
    float work[3]; // the position in a character's frame
    float range;
    float falloff;
    float type;
    float specular;
};
// A room's lights: a block of `count` room lights.
struct RoomLights
{
    int count;
    RoomLight* lights; // a block of count lights, null when none
};
// A gathered list of lights: a room's own and its linked rooms', in its frame.
struct LightList
{
    int count;
    RoomLight light[MAXLIGHTLIST];
};

extern ::Mesh roommeshes[MAXROOMS];         // the room meshes, by the mesh numbers of "roomlink.txt"
extern RoomTextures roomtextures[MAXROOMS]; // each room's texture names and objects
extern RoomLights roomlights[MAXROOMS];     // each room's lights from "roomlite.txt"
extern int roomlinkcount;                   // rooms listed by "roomlink.txt"
extern int roomcount;                       // the working room count every later pass uses
extern float ambient[3];                    // the ambient colour of "roomlite.txt"
extern int shroud;                          // "game.txt": above 0 the shroud is on
extern int shadows;                         // "game.txt": non-zero draws creature shadows

// --- Creature models --------------------------------------------------------------------------
constexpr int MAXMODELS = 20;       // model records, models 1 to 19
constexpr int MAXCHARACTERS = 500;  // character records
constexpr int MAXANIMS = 50;        // animations of model 1's table, 1 to 49
constexpr int MAXKEYS = 40;         // keys and follow entries of one animation, 1 to 39
constexpr int MAXMODELSOUNDS = 20;  // sounds of a definition file
constexpr int MAXMODELFRAMES = 256; // frames of one model's meshes, 1 to 255
constexpr int MAXSPHERES = 50;      // collision spheres of one model

// One animation of model 1's definition file (the older form of the game's animation record).
struct Anim
{
    char name[NAMELEN];
    int kind, frames, keys;
    int keyframes[MAXKEYS], keyrates[MAXKEYS];
    int motionkey;
    float sidethrust, liftthrust, forwardthrust, damagefactor;
    int turnrate;
    int followcount;
    int follows[MAXKEYS], thennext[MAXKEYS], thenkey[MAXKEYS];
    char gesture[NAMELEN];
    char sound[NAMELEN];
    int startframe;
};

// A creature model: its row of "creature.txt", its texture names (and the shared texture objects
// they were loaded into), and for a model with a definition file its animation table.
struct Model
{
    char name[NAMELEN];
    int totalframes, walkframes, idleframes, attackframes;
    float framelength, maxspeed;
    int framerate, texturecount, flyer;
    float scale;
    char idlesound[NAMELEN], attacksound[NAMELEN];
    float soundgain;
    int animcount;
    char texnames[MAXKINDTEXTURES][NAMELEN];
    int textures[MAXKINDTEXTURES]; // element of the models' shared texture table, -1 none
    int mousesensitivity;
    int soundcount;
    char sounds[MAXMODELSOUNDS][NAMELEN];
    Anim anims[MAXANIMS];
    // The animated meshes, a level of detail each (models 1 and 2 only the first), with every
    // frame's positions and normals, and the scaled frames' boxes.
    ::Mesh mesh[3];
    Float3* frames[3];
    Float3* normals[3];
    int meshframes; // frames of the first level's buffers
    Float3 framemin[MAXMODELFRAMES], framemax[MAXMODELFRAMES], frameextents[MAXMODELFRAMES];
    float framelargest[MAXMODELFRAMES];
    float size; // the largest extent of the first frame
    // The collision spheres (model 1 only): S spheres of V vertices each in its sphere files, a
    // radius, an anchor vertex of the first frame and a group (0: an attack sphere) each.
    int noofspheres, spherevertices, spherespare;
    float sphereradius[MAXSPHERES];
    int sphereanchor[MAXSPHERES];
    int spheregroup[MAXSPHERES];
};
extern Model models[MAXMODELS]; // models 1 to the model count
extern int modelcount;          // models read from "creature.txt"
extern int charactercount;      // characters 1 to this - 1 (from "creature.txt")
extern int extramodel;          // the model of every further character, 0 a random one

// Reads "data\objects\creatures\creature.txt" and the definition files; returns the models read.
int READ_creaturestatics(const char* path);
// Reads model n's definition file; returns the sum of its animations' frame counts (-1 refused).
int READ_creaturedefinition(int n);
// Loads every model's textures into the next free elements of the models' shared table of 100;
// the rest are left untextured with a warning. Returns the elements used.
int DEMO_loadmodeltextures(Device3D* device, TexObject* table);

// Reads every model's animated meshes, scales them and builds the frames' boxes.
void DEMO_loadmodelmeshes();
// Frees every model's meshes and frame buffers (before the models are read again, and at the end).
void DEMO_freemodelmeshes();
// The height of a model's frame k (scaled), 0 outside its frames.
float MODEL_frameheight(int model, int k);

struct Camera;

// --- Characters -------------------------------------------------------------------------------
// A character: its model, animation state, place and motion in its room, and its spheres.
struct Character
{
    int type; // the model, 0 dead, below 0 free
    int prevframe, frame, nextframe;
    float timer;
    int room;
    double position[3], previous[3];
    float eye[3], preveye[3], target[3];
    float direction[3], pushdirection[3];
    float speed, pushspeed, vspeed;
    int angles[3];
    int pitchvalue, bankvalue;
    float inair;
    int anim, keyframe, key, nextanim, nextkeyframe, nextkey, prevanim;
    int idle;
    int period, ticks;
    int selected, attack, floorface;
    int wanderstate, targetyaw;
    int hit;
    float flash;
    // The centres of its model's collision spheres, in its room's frame, this frame and the last.
    float spherepos[MAXSPHERES][3];
    float oldspherepos[MAXSPHERES][3];
};
extern Character characters[MAXCHARACTERS]; // character records, slot 0 never used
extern int wander;                          // non-zero: characters not under control walk about

// Places the start characters at world load: 1 and 2 of model 1, the rest at random spots on the floor.
void CREATURE_placestartcharacters();
// Sets up character n (characters 1 and 2, of model 1) at a position, with its floor face found.
void CREATURE_create(int n, double x, double height, double z);
// Character n's step of the frame: its move, pitch and bank, then (ticks due) wandering and animation.
void CREATURE_update(int n);
// Moves character n by its speeds and gravity, collides it with its room and carries it through portals.
void CREATURE_move(int n);
// Starts character n's attack frames and plays its model's attack sound.
void CREATURE_startattack(int n);
// A character not of model 1 walking by itself: turning, walking to its target, attacking, a new target.
void CREATURE_wander(int n);
// The frame-range scheme of the models other than 1, once the tick counter has passed.
void CREATURE_framerange(int n);
// Model 1's animation step: the frame timer and, at a frame's end, the next key of its animation table.
void CREATURE_animate(int n);
// Model 1's gesture dispatcher: every animation answering `name` whose follows hold the current
// animation is started next; value v carries the mouse movement.
void CREATURE_gesture(const char* name, int v, int n);
// The thrusts of animation i given to character n with the gesture's value v (the mouse movement).
void CREATURE_gesturemotion(int n, int v, int i);
// Character n's push speed grown by an amount along its horizontal facing (at most 4 x its top speed).
void CREATURE_accelerate(int n, float amount);
// Chooses character n's next key: the next of its animation, its loop, or the next animation.
void CREATURE_nextkey(int n);
// Prepares and draws character n's mesh; the level drawn (1 to 3), 0 when not drawn.
int CREATURE_draw(Device3D* device, int n, int cx, int cy);
// Draws a prepared mesh of a model: no blending, specular on, each group with the model's
// texture of that group while `texturing` is 1.
int DRAW_creaturemesh(Device3D* device, ::Mesh* mesh, int model);
// Fires the current projectile type from character n (raised by `raise` x the model's scale
// above its position), in its own room.
void CREATURE_fire(int n, float raise);
// C: control of the next live character, 0 when none is left.
void CREATURE_takenext();
// The face under a point in character n's room (the point takes the hit), -1 none.
int COLL_floorcharacter(int n, float point[3]);
// Puts a point 0.01 above the floor under it in character n's room; the face, -1 none (point unchanged).
int COLL_dropcharacter(int n, float point[3]);
// 1 when face f does not face up (its normal's height is 0 or less), else 0.
int COLL_isfloorface(const ::Mesh* mesh, int f);
// A segment against a room from a start face outward, then every face: the face hit, -1 none.
int COLL_segmentagainstroom(const float p[3], const float q[3], int startface, int room, int* face,
                            int* roomout, float hit[3], int floorfilter);
// A segment against every face of a room (up to 100 hits): the face of the hit nearest p, -1 none.
int COLL_nearestroomhit(const float p[3], const float q[3], float hit[3], int room, int floorfilter);
// Character n against its room after its move: stood on its floor, or stopped and pushed off a wall.
void COLL_creaturestep(int n);
// The camera behind a character put in front of any wall between the character's head and it.
void COLL_pullcameraoffwall(Camera* c);
// The camera placed behind and above the character it follows, pulled off the walls between them.
void CAMERA_behind(Camera* c);
// The camera at the eyes of the character it follows (look mode), keeping its own angles.
void CAMERA_eyes(Camera* c);

// --- Collision spheres ------------------------------------------------------------------------
// Reads model n's sphere files ("<name>col.txt" and "<name>col.asc" under the spheres folder).
void SPHERE_readmodelspheres(int n);
// Once a frame before the characters move: every character's spheres follow its body, and each
// character of model 1 tests the others within its reach. A touch knocks the target back.
void SPHERE_updatespheres();
// Tests the attacker's spheres against every character of its room within the two models' reach.
void SPHERE_findreach(int attacker);
// 1 when one of the attacker's spheres touches one of the target's (the hit applied), else 0.
int SPHERE_attackhit(int attacker, int target);
// The target pushed away from `from` toward `to` by the attacker's speeds and `extra`.
void SPHERE_knockback(int attacker, int target, const float from[3], const float to[3], float extra);

// --- Camera -----------------------------------------------------------------------------------
// The camera: its angles and place, the free camera's speeds and directions, what it follows.
struct Camera
{
    int angles[3]; // roll, pitch, yaw
    float position[3];
    float previous[3];
    float viewrange;
    float speed;
    float direction[3];
    float sidespeed;
    float deflect[3];
    int follow; // 0: the free camera
    int floorface;
};
extern Camera camera;     // the one camera
extern Camera framestart; // the camera as the frame's camera update began

// The camera's start: free, at height 100 over the origin, still, with its floor face looked up.
void CAMERA_init(Camera* c);
// Per frame: the frame-start copy, then the free camera's movement.
void CAMERA_update(Camera* c);
// The pending thrust added to the forward speed (kept in -20 to 20).
void MOVE_thrust(Camera* c, float thrust);
// The free camera's glide of the frame: speeds toward 0, the move, the wall contacts and portal crossing.
void MOVE_moveviewer(Camera* c);
// Moves the camera by |speed + side speed| along its direction, keeping the previous position.
void CAMERA_move(Camera* c);
// The camera's room change: X becomes current and both camera positions move by (X's portal a
// centre - Y's portal b centre); the rooms to draw are marked again and their textures swapped.
void ROOM_movethroughportal(int x, int a, int y, int b);
extern float pendingthrust; // set by the input, applied by the frame
// The engine's viewer record for a room: the camera's position and angles carried into that
// room's frame (the placement of the room), for the shared pipeline routines.
void CAMERA_roomviewer(int room, ::Viewer* out);

// --- Collision --------------------------------------------------------------------------------
// 1 when the segment from p to q hits triangle a, b, c (the angle-sum test), with the hit point.
int MATHS_segmenttriangledouble(const double p[3], const double q[3], const double a[3], const double b[3],
                                const double c[3], double hit[3]);
// Fills a mesh's face adjacency (a neighbour per edge, -1 none) before its ".col" file is written.
void COLL_buildadjacency(::Mesh* mesh);
// The face under a point in a room (the first hit of a vertical segment of 10000 up and down, in
// face order); the point takes the hit. -1 (point unchanged) when none.
int COLL_floorroom(int room, float point[3]);
// The same face for a point that must stay where it is (the camera's): the query takes a copy.
int COLL_floorface(int room, const float point[3]);
// Mesh-wide corners of face f (positions), false when the face is out of range.
bool COLL_facecorners(const ::Mesh* mesh, int f, double a[3], double b[3], double c[3]);
// The reflection of a direction off face f of a room (a unit direction).
void MATHS_reflectoffface(float out[3], const float v[3], const double a[3], const double b[3],
                          const double c[3], int room);
// The free camera in room 0 against its floor face's neighbourhood: 1 on a wall contact.
int COLL_cameraresponse(int room, int floorface);
// The free camera in any other room against every face: 1 when anything was hit.
int COLL_cameraagainstroom(int room, float position[3], const float start[3]);
// The camera's move from `start` to `position` through a linked portal of `room`: the slot
// crossed (the linked room is then current), -1 none.
int ROOM_viewercrossing(int room, float position[3], const float start[3]);

// --- Lighting ---------------------------------------------------------------------------------
// Reads "data\portal\roomlite.txt" into roomlights and ambient; returns the rooms read.
int LIGHT_readroomlite(const char* path);
// Frees every room's block of lights (before "roomlite.txt" is read again, and at the end).
void LIGHT_freeroomlights();
// A room's own lights and those of the rooms linked to it, carried into its frame.
void LIGHT_gatherstatic(int room, LightList* list);
// Adds the static light of the list at one vertex into its base colour.
void LIGHT_lightvertex(const float p[3], const float n[3], const LightList* list, float rgb[3]);
// Lights meshes 0 to count - 1: the ambient colour, then the lights gathered for room i on mesh i.
void LIGHT_relightall(::Mesh* meshes, int count);
// Each frame: a mesh's lit colours back to its base colours and its specular values to 0.
void LIGHT_copystaticcolours(::Mesh* mesh);
// Every light of a room gets range + step (a negative step spares lights of range at most its
// size), at least 1.0; then every room is lit again.
void LIGHT_changerange(int room, float step);

// --- Dynamic lights ---------------------------------------------------------------------------
constexpr int MAXDYNAMIC = 500;
// A dynamic light made by a projectile: it travels along the camera's facing at its making, 5000 frames.
struct DynamicLight
{
    int slot; // -1 free
    int room;
    float colour[3];
    float position[3];
    float startposition[3]; // the position before its last move (where it was made until it moves)
    float twenty;           // its speed: 20.0 at creation
    float viewdirection[3]; // its heading: the camera's facing at creation
    float range;
    float falloff;
    float specular;
    int active;
    int life; // frames left
};
// What the demo's light keeps of the colour value given at creation: its specular amount.
inline void LIGHT_keepcolourvalue(DynamicLight& d, float colour)
{
    d.specular = colour;
}
extern DynamicLight dynamiclights[MAXDYNAMIC]; // the dynamic light table
// Empties the dynamic light table (every slot free).
void LIGHT_cleardynamic();
// Frees one dynamic light slot (a slot outside the table is ignored).
void LIGHT_freedynamic(int slot);
// Once a frame: every dynamic light loses a frame of life and moves on, or is freed at the end of it.
void LIGHT_agedynamic();
// Moves a dynamic light by its speed along its heading turned by its room's orientation.
void LIGHT_movetravellinglight(DynamicLight* l);
// Adds the dynamic lights of `room` to the lit colours and specular values of the used vertices.
void LIGHT_applydynamic(::Mesh* mesh, int room);
// One vertex by a list of lights, without the normal term, with specular.
void LIGHT_lightvertexflat(const float p[3], const LightList* list, float rgb[3], float* specular);
// The dynamic lights of a room and of the rooms linked to it, carried into its frame, as room lights.
void LIGHT_gatherdynamic(int room, LightList* list);
// A character's mesh lit in its own frame: the ambient colour and its room's lights (the
// positions of its current frame, and the frame's normals as OBJECT_setcreatureframenormals put
// them in the mesh), then the dynamic lights on top; the flash of a hit (specular + 0.2, green
// full).
void LIGHT_lightcreature(::Mesh* mesh, int n, const Float3* positions);
// The dynamic lights of character n's room added to its mesh's colours, specular included.
void LIGHT_lightcreaturedynamic(::Mesh* mesh, int n, const Float3* positions);
// One vertex of a character (in its frame) lit by a list of lights with the normal term.
void LIGHT_lightcreaturevertex(const float p[3], const float n[3], const LightList* list, float rgb[3],
                               float* specular);
// A hit character's flash: every used vertex fully green and its specular raised by 0.2 (at most 1).
void LIGHT_flashmesh(::Mesh* mesh);

// --- Projectiles ------------------------------------------------------------------------------
constexpr int MAXBLASTTYPES = 50;    // types 1 to 49
constexpr int MAXBLASTTEXTURES = 10; // texture names of one type
constexpr int MAXBLASTFRAMES = 64;   // frames of one type, 1 to 63
constexpr int NOBLAST = -101;        // "none" in the type rows

// A projectile type: the rows of "blasts.txt" and its meshes, a level of detail each, with the
// positions of every frame (frame k at (k - 1) x vertices).
struct BlastType
{
    char name[NAMELEN];
    int frames;
    float framelength;
    float speed;
    int framerate;
    int texturecount;
    float transparency;
    int life, spin, hitaction, endblast, facing;
    float colour[3];
    float unused;
    int lightrange, lightdecay;
    float size, shrink;
    int companion, falls, trail, trail2;
    char sound[NAMELEN];
    float gain;
    int lods, collides, trailcount, scatter;
    float ownedshrink;
    char texnames[MAXBLASTTEXTURES][NAMELEN];
    int textures[MAXBLASTTEXTURES]; // element of the blasts' shared texture table, -1 none
    ::Mesh mesh[3];
    Float3* framestore[3];
    int storedframes[3]; // frames held by each level's store
    // Per frame 1 to frames, of the level-1 store: the box (holding the origin), its extents and
    // the largest extent; the type's mesh size is that of frame 1.
    Float3 framemin[MAXBLASTFRAMES], framemax[MAXBLASTFRAMES], frameextents[MAXBLASTFRAMES];
    float framelargest[MAXBLASTFRAMES];
};
extern BlastType blasttypes[MAXBLASTTYPES]; // projectile types 1 to the type count
extern int blasttypecount;                  // types read from "blasts.txt"

// The slot a new record takes in a table of records with a type (-1 free), slot 0 never used and
// `count` one past the highest slot used (projectiles, world objects): the highest free slot below
// the count, else the count itself (which grows) while it is at most the table's size less 2;
// -1 when every slot is live.
template <class R, int N> int DEMO_takeslot(R (&table)[N], int& count)
{
    for (int i = (count < N ? count : N) - 1; i >= 1; i--)
        if (table[i].type == -1) return i;
    return count > N - 2 ? -1 : count++;
}

// A projectile: its type, frames, flight, colours, life and light.
struct Projectile
{
    int type; // -1 free
    int owner;
    int frame, nextframe;
    float blend;
    int room;
    float direction[3], heading[3];
    float position[3], previous[3];
    int angles[3];
    float colour[3], colour2[3];
    int spin;
    int period;
    int timer;
    float speed, fallspeed;
    int life;
    int floorface;
    int light;
    float size;
    int hidden;
    int texindex, texdir;
};
extern Projectile projectiles[MAXPROJECTILES]; // projectile records, slot 0 never used
extern int projectilecount;                    // one past the highest slot used, from 1
extern int currentblast;                       // the type fired next (Space moves it on)

// Reads "blasts.txt"; returns the types read.
int READ_blaststatics(const char* path);
// Reads "blasts.txt" and every projectile type's frame meshes (at world load).
void BLAST_loadtypes();
// Frees every projectile type's meshes and frame stores, and empties the type table.
void BLAST_freetypes();
// Empties the projectile table (count 1).
void BLAST_reset();
// Makes a projectile of a type at a position in a room with angles: its slot, -1 none made.
int BLAST_create(int type, int room, const float position[3], const int angles[3]);
// Frees projectile `slot` and its dynamic light.
void BLAST_remove(int slot);
// Once a frame: every live projectile's flight, life and frame step.
void BLAST_updateall();
// A projectile's life and frame step; at the end of its life, its end blast and its removal.
void BLAST_updatelife(int slot);
// The flight; false when the projectile was removed.
bool BLAST_move(int slot);
// A projectile's spin, and for a type that faces the camera its angles turned toward it.
void BLAST_orient(int slot);
// The level of detail of a projectile by its distance from the camera: 1, 2 (beyond 500) or 3 (1000).
int BLAST_lod(int slot);
// A projectile's mesh filled with its current frame blended toward the next, times its size.
void BLAST_getvertices(::Mesh* mesh, const Float3* frames, int slot);
// A mesh filled from its frame store (frame k at (k - 1) x its vertices) as the projectiles and
// world objects are drawn: one frame copied (times the size unless that is 0), or the frame
// blended toward the next by blend / frame length, times the size.
void DEMO_blendframes(::Mesh* mesh, const Float3* frames, int framecount, int frame, int nextframe,
                      float blend, float framelength, float size);
// The type mesh of world object n filled with its current frame blended toward its next.
void WORLDOBJECT_getvertices(::Mesh* mesh, const Float3* frames, int n);
// Space: the next type whose end blast row is 0 or more, one pass round the table at most.
void BLAST_nexttype();
// Colours of projectile `slot`'s mesh: its colour as every vertex's diffuse and its second colour
// as the specular (single-frame types); or, for animated types, the lit colours made the base
// colours times its first colour value (each at most 1) and the specular its second colour's
// first value, ready for the plain lit colours.
void PIPE_setblastcolours(::Mesh* mesh, int slot);
// An animated type's colours: the base colours times its first colour value, specular its second's.
void LIGHT_scaleblastcolours(::Mesh* mesh, int slot);
// Draws projectile `slot`'s mesh of a type: additive for a type of transparency exactly 1.0,
// specular on, the type's texture at the projectile's texture index (whatever `texturing` says).
int DRAW_blastmesh(Device3D* device, ::Mesh* mesh, int type, int slot);
// The depth order and draw of the live projectiles (frame steps 18).
void BLAST_drawall(Device3D* device, int cx, int cy);
// Loads every projectile type's textures into the next free elements of the blasts' shared
// table of 100, as the models' are; returns the elements used.
int DEMO_loadblasttextures(Device3D* device, TexObject* table);
// The device texture of a model's texture k, null when none.
Texture3D* DEMO_modeltexture(int model, int k);
// The device texture of a projectile type's texture k (0 from the first), null when none.
Texture3D* DEMO_blasttexture(int type, int k);
// The face under a point in projectile `slot`'s room (the point takes the hit), -1 none.
int COLL_floorprojectile(int slot, float point[3]);
// 0 or more on a wall contact, -1 otherwise (the projectile may then be removed).
int COLL_projectileresponse(int slot);
// A projectile's move against every face of a room: heading reflected, position set off the last hit.
int COLL_bounceoffroom(int room, float heading[3], float position[3], const float previous[3]);
// An object's move from `previous` to `position` through a portal of `room`: 1 with the linked
// room (both points carried into its frame), 0 without a crossing.
int ROOM_objectcrossing(int room, float position[3], float previous[3], int* newroom);

// --- World objects ----------------------------------------------------------------------------
constexpr int MAXWORLDOBJECTS = 500;
// A world object: a small marker the user places and pushes, and the area's corners.
struct WorldObject
{
    // As the game's cursor record.
    int type; // -1 free
    int room;
    float position[3];
    int angles[3];
    float direction[3], heading[3];
    float speed, speed2;
    float showcolour[3];
    // The demo's own.
    float oldposition[3];
    float colour[3];
    float fallspeed;
    int frame, nextframe;
    float blend;
    int period;
    float timer;
    int floorface;
    int light; // always -1
    int texindex, texdir;
    int spinangle; // accumulated spin, 0 to 4095
};
// The world objects' selection: the selected object, the area and the characters chosen.
struct Selection
{
    int selected;  // always world object 1
    int soundtype; // the type whose sound marks it
    int area;      // the area selection, cleared at every input pass
    int markersmade;
    int kept;
    int count;
    // The area: its anchor (the selected object's position when the area began) and the two
    // further corners of its view-aligned rectangle.
    float anchor[3];
    float corner[2][3];
};
extern WorldObject worldobjecttable[MAXWORLDOBJECTS]; // world objects, slot 0 never used
extern int worldobjectcount;                          // one past the highest slot used, from 1
extern Selection selection;                           // the selected world object and the area
// Reads "cursors.txt" (the game's reader) and every type's frame meshes.
void DEMO_loadworldobjecttypes();
// Frees every world-object type's mesh and frames, and empties the type table.
void DEMO_freeworldobjecttypes();
// Makes a world object of a type at a position in a room: its slot, -1 when none made or no floor.
int CURSOR_create(int type, int room, const float position[3], const float direction[3]);
// Frees world object n (and its dynamic light).
void CURSOR_remove(int n);
// Places the selected world object where the camera looks: the place of the nearest hit in the
// list of hits (0 or more), -1 when nothing is hit.
int CURSOR_aim();
// World object n's move of the step: its push and fall, then its collision with the room.
void CURSOR_step(int n);
// Once a frame: the area's markers, every world object's update and the area's selection.
void CURSOR_updateall();
// The cursor routines over the world objects and the characters: the spin and colour after the
// step, the area's corner markers (world objects 3 and 4), the characters inside the area, and
// their sending to the selected object.
void CURSOR_update(int n);
// The area's two further corner markers (world objects 3 and 4) placed from the selected object.
void CURSOR_placecorners();
// Marks the characters inside the area as selected.
void CURSOR_selectcreatures();
// Sends every selected character toward the selected world object.
void CURSOR_sendselected();
// World-object mode's push of the selected object by one mouse reading.
void CURSOR_push(int mx, int my);
// World object n stood 5 units over the floor under it, or back where it was, slowed, without one.
void COLL_objectresponse(int n);
// The face under a point in world object n's room (the point takes the hit), -1 none.
int COLL_floorobject(int n, float point[3]);
// Draws the world objects while they are shown; the selected one's projection code (1 on screen).
int WORLDOBJECT_drawall(Device3D* device, int cx, int cy);
// World object n's mesh coloured: the lit colours as diffuse, the object's shown colour as
// specular.
void PIPE_setcursorcolours(::Mesh* mesh, int n);
// Draws a world-object type's mesh untextured with specular on, additive for a type of
// transparency exactly 1.0.
int DRAW_worldobjectmesh(Device3D* device, ::Mesh* mesh, int type);
// Turns the camera 50 steps toward the selected world object off the screen, by its projection code.
void CAMERA_followoffscreen(int code);

// --- Shroud -----------------------------------------------------------------------------------
// After the free camera moved (its update), while the shroud is on: the current room's levels
// lifted around the camera's floor face.
void SHROUD_revealcamera();
// The used room vertices coloured by their shroud levels (the lit colours and specular values).
void SHROUD_colourvertices(::Mesh* mesh);

// --- Shadows ----------------------------------------------------------------------------------
// The floor height under a point near face `start` of a room (the face, its neighbours, the faces
// a few steps away), the point's own height when none is found. A start face below 0 looks the
// camera's floor face up again and gives 0. `found`, when given, tells whether a floor was hit.
float COLL_floorheight(int start, int room, float point[3], bool* found = nullptr);
// The blob's x and z scaled by 0.2 x the width and depth of the character's current frame.
void SHADOW_scaletocreature(::Mesh* mesh, int n);
// The engine's blob placed under character n, while shadows are on and it is in room 0: true
// when it was placed (and is to be drawn after the character).
bool SHADOW_placecreatureshadow(int n, int cx, int cy);
// Draws the shadow blob where it was last placed, blended with the shadow texture, while shadows are on.
int DRAW_shadowmesh(Device3D* device);
// The shadow blob's device texture, null when not loaded.
Texture3D* DEMO_shadowtexture();

// --- Scenery and moving objects ---------------------------------------------------------------
// The scenery types of "data\objects\scenery\objects.txt" (the game's table and layout, the
// demo's texture folder); returns the types read.
int READ_sceneryobjects(const char* path);
// The scenery types with their meshes, and their end.
void DEMO_loadscenery();
// Frees every scenery type's mesh and empties the scenery tables.
void DEMO_freescenery();
// Every scenery type's textures into the next free elements of the scenery's shared table.
int DEMO_loadscenerytextures(Device3D* device, TexObject* table);
extern int scenerytextureindex[SCENERY_MAXTYPES][SCENERY_MAXTEXTURES]; // shared-table element, -1 none
// The device texture of a scenery type's texture k, null when none.
Texture3D* DEMO_scenerytexture(int type, int k);
// The five moving objects: instance i of scenery type i, in rooms 0, 0, 0, 6 and 3.
void OBJECT_initmovingobjects();
// The game's per-frame step of the instances with the camera for the local viewer.
void OBJECT_updatemovingobjects();
// The per-frame colours of the live instances' type meshes back to their base colours.
void OBJECT_resetmovingcolours();
// Draws a moving object's mesh: additive for a type of transparency exactly 1.0, with its textures.
int DRAW_scenerymesh(Device3D* device, ::Mesh* mesh, int type);
// Every live instance in a room to draw, at its own position.
void OBJECT_drawmovingobjects(Device3D* device, int cx, int cy);

// --- World load -------------------------------------------------------------------------------
// Loads the whole world: rooms and their caches, lights, models, projectiles, objects; opens the log.
void DEMO_loadworld();
// Reads "game.txt" (shroud and shadows): 1 when read, 0 (values kept) otherwise.
int READ_loadgameinformation(const char* path);
// Reads "roomlink.txt" (rooms, their meshes and links): the rooms read.
int ROOM_readroomlink(const char* path);
// Reads room r's portal file into its mesh's portals (none when the file is missing or refused).
void ROOM_readportals(int room);
// Reads every room's "tnames.txt": 1 when all were read, 0 at the first that is missing.
int READ_loadroomtexturenames();
// Reads a room's ".asc" mesh, welded and grouped by texture: 1 when read, 0 (mesh empty) refused.
int READ_loaddata(const char* path, ::Mesh* mesh);
// Splits a read mesh into groups by each face's first-corner texture: 1 when done, 0 refused.
int READ_groupbytexture(::Mesh* mesh);
// Frees every room mesh and light block (end of the run, and tests).
void DEMO_freeworld();

// --- Frame ------------------------------------------------------------------------------------
extern float perspective; // the focal length of the projection
extern int texturing;     // 1: the draws set their textures
extern float framedelta;  // the last frame's time in hundredths of a second
extern int viewdepth;     // above 1: the rooms linked to the linked rooms are drawn too

// One cut polygon corner: view-space position and six attributes (r, g, b, specular, u, v).
struct CutVertex
{
    float p[3];
    float a[6];
};
constexpr float CUT_NEAR = 0.0000001f;
constexpr float CUT_FAR = 5000.0f;

// One frame: every mover's step, then the rooms, characters, objects and projectiles drawn.
void DEMO_frame(Device3D* device, int cx, int cy);
// Marks the rooms to draw: the current room 1, the rooms linked to it 2 (and theirs with viewdepth).
void ROOM_markvisiblerooms();
// Selects a mesh's faces to draw: the first corner inside the view box and a corner in front of the eye.
void PIPE_cullviewvolume(::Mesh* mesh);
// Cuts the selected faces crossing the eye plane into new triangles appended after each group's own.
void PIPE_splitnearplane(::Mesh* mesh);
// Cuts a polygon by the near or the far plane: the corners kept (0 when wholly outside).
int PIPE_cutpolygonz(const CutVertex* in, int n, CutVertex* out);
// Packs a mesh's lit colours and specular values into its screen vertices (used vertices only).
void PIPE_setlitcolours(::Mesh* mesh);
// An extra vertex of the near-plane split as the colours see it: the lit colour and specular
// value the cut gave it, and its shroud level (the darkest of its cut face's corners).
struct ExtraColour
{
    float rgb[3];
    float specular;
    uint8_t level;
};
// The extra vertices of group g of a mesh, when that mesh was the last one split; null (count 0)
// otherwise.
const ExtraColour* PIPE_extracolours(const ::Mesh* mesh, int g, int* count);
// Projects a view-space point to the screen at centre cx, cy with the perspective factor (no scaling).
void MATHS_project(TLVertex& t, float cx, float cy, float x, float y, float z);
// The frame delta: the milliseconds since the last call x 0.1.
void TIMER_framedelta();
// Draws room `room`'s mesh: depth on, linear filters, specular, each group with its room texture.
int DRAW_roommesh(Device3D* device, int room);
// Additive blending (source alpha onto the frame) for a transparent kind, none otherwise.
void DRAW_setadditive(Device3D* device, bool transparent);
// The depth order of the projectiles: types and distances in, slots out (see frame.cpp).
struct SortItem
{
    int type;       // -1 free
    bool sprite;    // drawn flat and last
    bool hidden;    // too near the camera this frame
    float distance; // from the camera
};
// Fills the slot table with the projectiles in draw order (sprites first): the entries to walk.
int BLAST_depthsort(const SortItem* items, int count, int* slots, float* keys);
// The volume of a positional sound in hundredths of a decibel (-10000 to 0).
int SOUND_positionalvolume(float distance, float gain);
// The first of the 256 sound slots named `name` in its first 63 characters, case-blind; -1 none.
int SOUND_findslot(const char* name);
// Plays a sound from its start at a point, its volume falling with the distance from the camera.
void SOUND_playpositional(const char* name, float x, float height, float z, float gain);
// Loads the demo's sound list into the sound bank (after the sound device starts).
void SOUNDGAME_loadsounds();
extern char ambientnames[8][NAMELEN]; // the ambient sounds, one played now and then at the camera

// --- Input -------------------------------------------------------------------------------------
extern int debounce;     // passes until the next one-shot key may act
extern int controlled;   // the character under control, 0 the free camera
extern int worldobjects; // world-object mode
extern int lookmode;     // W: the camera at the eyes of the character under control
extern int invertpitch;  // the mouse's vertical movement pitches the other way
extern int soundkey;     // M: the test sound is played at the next frame
// One pass of input: the mouse and the keys. Returns 0.
int INPUT_processinput();
// The keys of one pass read from a keyboard state (256 bytes by scan code), as the pass does.
void INPUT_keys(const uint8_t* keys);
// Model 1's gestures from one mouse reading (movements already multiplied by the sensitivity),
// each given through the hook (CREATURE_gesture by default).
void INPUT_gestures(int mx, int my, bool left, bool right, int n);
extern void (*INPUT_gesturehook)(const char* name, int value, int character); // where the gestures go
extern int rbuttonhold; // passes the right button has been held
// World-object mode from one mouse reading: the push, the area and leaving the mode.
void INPUT_worldobjects(int mx, int my, bool left, bool right);
// The controlled character's steering from one mouse reading.
void INPUT_character(int mx, int my, bool left, bool right);
// The free camera's turn and thrust from one mouse reading.
void INPUT_freecamera(int mx, int my, bool left, bool right);

// --- Shell ------------------------------------------------------------------------------------
extern int active;                    // the program is the active one
extern int paused;                    // frames paused for a menu
extern int screenwidth, screenheight; // the display mode's size
extern char devicename[128];          // the device wanted, from the profile
extern char renderer[8];              // the 3D device made: "HAL", "RGB" or "RAMP"
extern int framerate;                 // frames a second, shown on the screen

// The demo program: its start, then its message loop until the quit message; the exit code.
int DEMO_winmain();
// Creates the window and its menus, loads the world and the sounds, starts the display: 1 when done.
int DEMO_initapp();
// The window procedure: activation, cursor, menus, commands and the end of the window.
intptr_t DEMO_windowproc(int window, unsigned message, uintptr_t wparam, intptr_t lparam);
// Starts the display object of the named driver (the default one otherwise) and mode: 1 when done.
int DEMO_initdirectdraw(const char* name);
// Sets a display mode and makes its surfaces, palette and device: 1 when done, 0 otherwise.
int DEMO_setdisplaymode(int width, int height, int bpp);
// Makes the 3D device (HAL, else RGB, else RAMP) and its viewport, then loads the textures: 1 done.
int DEMO_initdevice();
// Loads the textures of the rooms to draw, the models, scenery, projectiles and the shadow.
int DEMO_loadalltextures();
// After the rooms to draw were marked again: frees the textures of rooms not drawn, loads the rest.
void DEMO_swaproomtextures();
// Releases every room's textures.
void DEMO_releaseroomtextures();
// Releases every texture, the device and the surfaces; with `full` the 3D and display objects too.
void DEMO_releaseall(int full);
// Pauses the frames for a menu (the window frame and menu bar shown), or resumes them.
void DEMO_pause(int on);
// The idle pass: presents a frame while active and not paused (0), else 1 (wait for a message).
int DEMO_idle();
// Clears the viewport, draws the frame and its texts, flips, and counts the frame rate.
void DEMO_present();
// When the "&Device" or "&Modes" popup opens: its columns, and the current mode checked.
void DEMO_initmenupopup(int popup);
// The "&Device" popup, an entry "description (name)" per display driver with command 200 + its
// place (the driver callback adds one); and the "&Modes" popup rebuilt from the display object's
// modes, "WxHxB" with command 100 + its place and the mode's code as item data.
void DEMO_builddevicemenu();
// The driver callback of the "&Device" popup: one entry for the driver; true (go on).
bool DEMO_adddriveritem(const PVID_Guid* guid, const char* description, const char* name, void* context);
// Rebuilds the "&Modes" popup from the display object's modes.
void DEMO_buildmodesmenu();
// The mode callback of the "&Modes" popup: one entry "WxHxB" with its code; true (go on).
bool DEMO_addmodeitem(const PVID_ModeDesc* mode, void* context);
// The driver callback of a device change: the driver the wanted name picks gets its display
// object made, and the enumeration stops there.
bool DEMO_matchdriver(const PVID_Guid* guid, const char* description, const char* name, void* context);
// The about box: 1 for its start, and "OK" (command 1) ends it.
intptr_t DEMO_aboutproc(int dialog, unsigned message, uintptr_t wparam, intptr_t lparam);
// Closes "debug.log" (at the end of the run).
void DEMO_closelog();
// The "&Modes" item data of a mode, and its parts back.
uint32_t DEMO_modecode(int width, int height, int bpp);
// 1 when a wanted device name picks a driver: equal, ignoring case, to its name alone or to
// "description (name)".
int DEMO_matchname(const char* wanted, const char* description, const char* name);
// The frame rate after `frames` frames over `ms` milliseconds (integer division).
int DEMO_framespersecond(int frames, unsigned ms);
// Rows of a popup of client height h with entries of height e (e 0: the bar's height), and
// whether entry i starts a new column.
int DEMO_menurows(int clientheight, int entryheight);
// Whether popup entry `item` starts a new column of `rows` entries.
bool DEMO_newcolumn(int item, int rows);
} // namespace demo
