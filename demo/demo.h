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

int TEX_loadbitmap(TexObject* t, Device3D* device, const char* name);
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
struct RoomLights
{
    int count;
    RoomLight* lights; // a block of count lights, null when none
};
struct LightList
{
    int count;
    RoomLight light[MAXLIGHTLIST];
};

extern ::Mesh roommeshes[MAXROOMS];
extern RoomTextures roomtextures[MAXROOMS];
extern RoomLights roomlights[MAXROOMS];
extern int roomlinkcount; // rooms listed by "roomlink.txt"
extern int roomcount;     // the working room count every later pass uses
extern float ambient[3];
extern int shroud;  // "game.txt": above 0 the shroud is on
extern int shadows; // "game.txt": non-zero draws creature shadows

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
extern Model models[MAXMODELS];
extern int modelcount;
extern int charactercount;
extern int extramodel; // the model of every further character, 0 a random one

// Reads "data\objects\creatures\creature.txt" and the definition files; returns the models read.
int READ_creaturestatics(const char* path);
// Reads model n's definition file; returns the sum of its animations' frame counts (-1 refused).
int READ_creaturedefinition(int n);
// Loads every model's textures into the next free elements of the models' shared table of 100;
// the rest are left untextured with a warning. Returns the elements used.
int DEMO_loadmodeltextures(Device3D* device, TexObject* table);

// Reads every model's animated meshes, scales them and builds the frames' boxes.
void DEMO_loadmodelmeshes();
void DEMO_freemodelmeshes();
// The height of a model's frame k (scaled), 0 outside its frames.
float MODEL_frameheight(int model, int k);

struct Camera;

// --- Characters -------------------------------------------------------------------------------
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
extern Character characters[MAXCHARACTERS];
extern int wander;

void CREATURE_placestartcharacters();
void CREATURE_create(int n, double x, double height, double z);
void CREATURE_update(int n);
void CREATURE_move(int n);
void CREATURE_startattack(int n);
void CREATURE_wander(int n);
// The frame-range scheme of the models other than 1, once the tick counter has passed.
void CREATURE_framerange(int n);
void CREATURE_animate(int n);
// Model 1's gesture dispatcher: every animation answering `name` whose follows hold the current
// animation is started next; value v carries the mouse movement.
void CREATURE_gesture(const char* name, int v, int n);
void CREATURE_gesturemotion(int n, int v, int i);
void CREATURE_accelerate(int n, float amount);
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
int COLL_floorcharacter(int n, float point[3]);
int COLL_dropcharacter(int n, float point[3]);
int COLL_isfloorface(const ::Mesh* mesh, int f);
int COLL_segmentagainstroom(const float p[3], const float q[3], int startface, int room, int* face,
                            int* roomout, float hit[3], int floorfilter);
int COLL_nearestroomhit(const float p[3], const float q[3], float hit[3], int room, int floorfilter);
void COLL_creaturestep(int n);
void COLL_pullcameraoffwall(Camera* c);
void CAMERA_behind(Camera* c);
void CAMERA_eyes(Camera* c);

// --- Collision spheres ------------------------------------------------------------------------
// Reads model n's sphere files ("<name>col.txt" and "<name>col.asc" under the spheres folder).
void SPHERE_readmodelspheres(int n);
// Once a frame before the characters move: every character's spheres follow its body, and each
// character of model 1 tests the others within its reach. A touch knocks the target back.
void SPHERE_updatespheres();
void SPHERE_findreach(int attacker);
// 1 when one of the attacker's spheres touches one of the target's (the hit applied), else 0.
int SPHERE_attackhit(int attacker, int target);
// The target pushed away from `from` toward `to` by the attacker's speeds and `extra`.
void SPHERE_knockback(int attacker, int target, const float from[3], const float to[3], float extra);

// --- Camera -----------------------------------------------------------------------------------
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
extern Camera camera;
extern Camera framestart; // the camera as the frame's camera update began

void CAMERA_init(Camera* c);
// Per frame: the frame-start copy, then the free camera's movement.
void CAMERA_update(Camera* c);
// The pending thrust added to the forward speed (kept in -20 to 20).
void MOVE_thrust(Camera* c, float thrust);
void MOVE_moveviewer(Camera* c);
void CAMERA_move(Camera* c);
// The camera's room change: X becomes current and both camera positions move by (X's portal a
// centre - Y's portal b centre); the rooms to draw are marked again and their textures swapped.
void ROOM_movethroughportal(int x, int a, int y, int b);
extern float pendingthrust; // set by the input, applied by the frame
// The engine's viewer record for a room: the camera's position and angles carried into that
// room's frame (the placement of the room), for the shared pipeline routines.
void CAMERA_roomviewer(int room, ::Viewer* out);

// --- Collision --------------------------------------------------------------------------------
int MATHS_segmenttriangledouble(const double p[3], const double q[3], const double a[3], const double b[3],
                                const double c[3], double hit[3]);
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
void LIGHT_freeroomlights();
void LIGHT_gatherstatic(int room, LightList* list);
// Adds the static light of the list at one vertex into its base colour.
void LIGHT_lightvertex(const float p[3], const float n[3], const LightList* list, float rgb[3]);
void LIGHT_relightall(::Mesh* meshes, int count);
void LIGHT_copystaticcolours(::Mesh* mesh);
// Every light of a room gets range + step (a negative step spares lights of range at most its
// size), at least 1.0; then every room is lit again.
void LIGHT_changerange(int room, float step);

// --- Dynamic lights ---------------------------------------------------------------------------
constexpr int MAXDYNAMIC = 500;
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
extern DynamicLight dynamiclights[MAXDYNAMIC];
void LIGHT_cleardynamic();
void LIGHT_freedynamic(int slot);
void LIGHT_agedynamic();
void LIGHT_movetravellinglight(DynamicLight* l);
// Adds the dynamic lights of `room` to the lit colours and specular values of the used vertices.
void LIGHT_applydynamic(::Mesh* mesh, int room);
// One vertex by a list of lights, without the normal term, with specular.
void LIGHT_lightvertexflat(const float p[3], const LightList* list, float rgb[3], float* specular);
void LIGHT_gatherdynamic(int room, LightList* list);
// A character's mesh lit in its own frame: the ambient colour and its room's lights (the
// positions of its current frame, and the frame's normals as OBJECT_setcreatureframenormals put
// them in the mesh), then the dynamic lights on top; the flash of a hit (specular + 0.2, green
// full).
void LIGHT_lightcreature(::Mesh* mesh, int n, const Float3* positions);
void LIGHT_lightcreaturedynamic(::Mesh* mesh, int n, const Float3* positions);
void LIGHT_lightcreaturevertex(const float p[3], const float n[3], const LightList* list, float rgb[3],
                               float* specular);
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
extern BlastType blasttypes[MAXBLASTTYPES];
extern int blasttypecount;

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
extern Projectile projectiles[MAXPROJECTILES];
extern int projectilecount; // one past the highest slot used, from 1
extern int currentblast;

// Reads "blasts.txt"; returns the types read.
int READ_blaststatics(const char* path);
void BLAST_loadtypes();
void BLAST_freetypes();
void BLAST_reset();
int BLAST_create(int type, int room, const float position[3], const int angles[3]);
void BLAST_remove(int slot);
void BLAST_updateall();
void BLAST_updatelife(int slot);
// The flight; false when the projectile was removed.
bool BLAST_move(int slot);
void BLAST_orient(int slot);
int BLAST_lod(int slot);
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
int COLL_floorprojectile(int slot, float point[3]);
// 0 or more on a wall contact, -1 otherwise (the projectile may then be removed).
int COLL_projectileresponse(int slot);
int COLL_bounceoffroom(int room, float heading[3], float position[3], const float previous[3]);
// An object's move from `previous` to `position` through a portal of `room`: 1 with the linked
// room (both points carried into its frame), 0 without a crossing.
int ROOM_objectcrossing(int room, float position[3], float previous[3], int* newroom);

// --- World objects ----------------------------------------------------------------------------
constexpr int MAXWORLDOBJECTS = 500;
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
extern WorldObject worldobjecttable[MAXWORLDOBJECTS];
extern int worldobjectcount;
extern Selection selection;
// Reads "cursors.txt" (the game's reader) and every type's frame meshes.
void DEMO_loadworldobjecttypes();
void DEMO_freeworldobjecttypes();
int CURSOR_create(int type, int room, const float position[3], const float direction[3]);
void CURSOR_remove(int n);
// Places the selected world object where the camera looks: the place of the nearest hit in the
// list of hits (0 or more), -1 when nothing is hit.
int CURSOR_aim();
void CURSOR_step(int n);
void CURSOR_updateall();
// The cursor routines over the world objects and the characters: the spin and colour after the
// step, the area's corner markers (world objects 3 and 4), the characters inside the area, and
// their sending to the selected object.
void CURSOR_update(int n);
void CURSOR_placecorners();
void CURSOR_selectcreatures();
void CURSOR_sendselected();
// World-object mode's push of the selected object by one mouse reading.
void CURSOR_push(int mx, int my);
void COLL_objectresponse(int n);
int COLL_floorobject(int n, float point[3]);
// Draws the world objects while they are shown; the selected one's projection code (1 on screen).
int WORLDOBJECT_drawall(Device3D* device, int cx, int cy);
// World object n's mesh coloured: the lit colours as diffuse, the object's shown colour as
// specular.
void PIPE_setcursorcolours(::Mesh* mesh, int n);
// Draws a world-object type's mesh untextured with specular on, additive for a type of
// transparency exactly 1.0.
int DRAW_worldobjectmesh(Device3D* device, ::Mesh* mesh, int type);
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
int DRAW_shadowmesh(Device3D* device);
Texture3D* DEMO_shadowtexture();

// --- Scenery and moving objects ---------------------------------------------------------------
// The scenery types of "data\objects\scenery\objects.txt" (the game's table and layout, the
// demo's texture folder); returns the types read.
int READ_sceneryobjects(const char* path);
// The scenery types with their meshes, and their end.
void DEMO_loadscenery();
void DEMO_freescenery();
// Every scenery type's textures into the next free elements of the scenery's shared table.
int DEMO_loadscenerytextures(Device3D* device, TexObject* table);
extern int scenerytextureindex[SCENERY_MAXTYPES][SCENERY_MAXTEXTURES]; // shared-table element, -1 none
Texture3D* DEMO_scenerytexture(int type, int k);
// The five moving objects: instance i of scenery type i, in rooms 0, 0, 0, 6 and 3.
void OBJECT_initmovingobjects();
// The game's per-frame step of the instances with the camera for the local viewer.
void OBJECT_updatemovingobjects();
// The per-frame colours of the live instances' type meshes back to their base colours.
void OBJECT_resetmovingcolours();
int DRAW_scenerymesh(Device3D* device, ::Mesh* mesh, int type);
// Every live instance in a room to draw, at its own position.
void OBJECT_drawmovingobjects(Device3D* device, int cx, int cy);

// --- World load -------------------------------------------------------------------------------
void DEMO_loadworld();
int READ_loadgameinformation(const char* path);
int ROOM_readroomlink(const char* path);
void ROOM_readportals(int room);
int READ_loadroomtexturenames();
int READ_loaddata(const char* path, ::Mesh* mesh);
int READ_groupbytexture(::Mesh* mesh);
// Frees every room mesh and light block (end of the run, and tests).
void DEMO_freeworld();

// --- Frame ------------------------------------------------------------------------------------
extern float perspective;
extern int texturing;
extern float framedelta;
extern int viewdepth;

// One cut polygon corner: view-space position and six attributes (r, g, b, specular, u, v).
struct CutVertex
{
    float p[3];
    float a[6];
};
constexpr float CUT_NEAR = 0.0000001f;
constexpr float CUT_FAR = 5000.0f;

void DEMO_frame(Device3D* device, int cx, int cy);
void ROOM_markvisiblerooms();
void PIPE_cullviewvolume(::Mesh* mesh);
void PIPE_splitnearplane(::Mesh* mesh);
int PIPE_cutpolygonz(const CutVertex* in, int n, CutVertex* out);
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
void MATHS_project(TLVertex& t, float cx, float cy, float x, float y, float z);
void TIMER_framedelta();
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
int BLAST_depthsort(const SortItem* items, int count, int* slots, float* keys);
// The volume of a positional sound in hundredths of a decibel (-10000 to 0).
int SOUND_positionalvolume(float distance, float gain);
// The first of the 256 sound slots named `name` in its first 63 characters, case-blind; -1 none.
int SOUND_findslot(const char* name);
// Plays a sound from its start at a point, its volume falling with the distance from the camera.
void SOUND_playpositional(const char* name, float x, float height, float z, float gain);
// Loads the demo's sound list into the sound bank (after the sound device starts).
void SOUNDGAME_loadsounds();
extern char ambientnames[8][NAMELEN];

// --- Input -------------------------------------------------------------------------------------
extern int debounce;     // passes until the next one-shot key may act
extern int controlled;   // the character under control, 0 the free camera
extern int worldobjects; // world-object mode
extern int lookmode;
extern int invertpitch;
extern int soundkey;
// One pass of input: the mouse and the keys. Returns 0.
int INPUT_processinput();
// The keys of one pass read from a keyboard state (256 bytes by scan code), as the pass does.
void INPUT_keys(const uint8_t* keys);
// Model 1's gestures from one mouse reading (movements already multiplied by the sensitivity),
// each given through the hook (CREATURE_gesture by default).
void INPUT_gestures(int mx, int my, bool left, bool right, int n);
extern void (*INPUT_gesturehook)(const char* name, int value, int character);
extern int rbuttonhold;
// World-object mode from one mouse reading: the push, the area and leaving the mode.
void INPUT_worldobjects(int mx, int my, bool left, bool right);
// The controlled character's steering from one mouse reading.
void INPUT_character(int mx, int my, bool left, bool right);
// The free camera's turn and thrust from one mouse reading.
void INPUT_freecamera(int mx, int my, bool left, bool right);

// --- Shell ------------------------------------------------------------------------------------
extern int active;
extern int paused;
extern int screenwidth, screenheight;
extern char devicename[128];
extern char renderer[8];
extern int framerate;

int DEMO_winmain();
int DEMO_initapp();
intptr_t DEMO_windowproc(int window, unsigned message, uintptr_t wparam, intptr_t lparam);
int DEMO_initdirectdraw(const char* name);
int DEMO_setdisplaymode(int width, int height, int bpp);
int DEMO_initdevice();
int DEMO_loadalltextures();
void DEMO_swaproomtextures();
void DEMO_releaseroomtextures();
void DEMO_releaseall(int full);
void DEMO_pause(int on);
int DEMO_idle();
void DEMO_present();
void DEMO_initmenupopup(int popup);
// The "&Device" popup, an entry "description (name)" per display driver with command 200 + its
// place (the driver callback adds one); and the "&Modes" popup rebuilt from the display object's
// modes, "WxHxB" with command 100 + its place and the mode's code as item data.
void DEMO_builddevicemenu();
bool DEMO_adddriveritem(const PVID_Guid* guid, const char* description, const char* name, void* context);
void DEMO_buildmodesmenu();
bool DEMO_addmodeitem(const PVID_ModeDesc* mode, void* context);
// The driver callback of a device change: the driver the wanted name picks gets its display
// object made, and the enumeration stops there.
bool DEMO_matchdriver(const PVID_Guid* guid, const char* description, const char* name, void* context);
// The about box: 1 for its start, and "OK" (command 1) ends it.
intptr_t DEMO_aboutproc(int dialog, unsigned message, uintptr_t wparam, intptr_t lparam);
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
bool DEMO_newcolumn(int item, int rows);
} // namespace demo
