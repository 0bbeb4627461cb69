// roomobjects.h: the room objects of a world: the object types of "oswinobjects.txt" with their
// meshes, textures and routine values, the equipment records, the object table filled from every
// room's "osw.asc" and "oswai.asc", the writer of those lists, the editor's insert and delete, the
// draw pass with its glow list, and the per-frame routines of the objects.
#pragma once
#include <cstdint>

#include "core/equipments.h"
#include "core/mesh.h"
#include "game/glowlist.h"

struct Device3D;
struct TextureRecord;

constexpr int ROOMOB_MAXTYPES = 100;    // objectstatics records, types 1 to 99
constexpr int ROOMOB_MAXOBJECTS = 2000; // roomobjects records
constexpr int ROOMOB_MAXTEXTURES = 24;  // texture words of a type
constexpr int ROOMOB_MAXFRAMES = 64;    // animation frames of a type, 1 to 63
constexpr int ROOMOB_AIPOINTTYPE = 2;   // objects of this type are the AI points

// Routine codes; 7 has no keyword, it is the vanishing step of a collected pickup.
enum
{
    RO_NONE = 0,
    RO_SPIN = 1,
    RO_DOORCL,
    RO_DOORAC,
    RO_DOORDOWN,
    RO_FACECAM,
    RO_SPELL,
    RO_VANISH,
    RO_TRAPSW,
    RO_TPORT,
    RO_FLAME1,
    RO_RECIEVER,
    RO_AI,
    RO_FACEANI,
    RO_PICKUP,
    RO_BGEN,
    RO_POINT,
    RO_CCAST,
    RO_TRAPNE,
    RO_SPINANI,
    RO_DETECT,
    RO_BGENWATCH,
    RO_INFO,
    RO_ITEM,
    RO_PILLAR,
    RO_PHYSICSCUBE,
    RO_ANI,
    RO_ANINOISE,
    RO_SENSOR,
};

struct ObjectType
{
    Mesh mesh[3];         // levels of detail 1 to 3
    Float3* meshverts[3]; // per level: frame k's positions at (k - 1) x vertices
    int32_t routine;
    char text[100]; // pickup or message text; a blast generator's blast type name
    float insertheight;
    int32_t placeable; // 1 = "yes"
    char name[64];
    int32_t frames, lods;
    float baseheading; // the model's own heading, from its ".nfo" file
    float scale;       // as read times `worldscale`
    int32_t texturecount;
    int32_t passes; // bit mask of the world passes that draw the type
    float flags1, flags2, flags3, flags4;
    char sound1[64], sound2[64], sound3[64];
    int32_t randomtexture; // 1 = "yes"
    int32_t randomstate;
    int32_t spareyesno; // read and kept, not used
    int32_t drawn;      // 1 = "yes"
    char textures[ROOMOB_MAXTEXTURES][64];
    TextureRecord* texturehandles[ROOMOB_MAXTEXTURES];
    int32_t textureflags[ROOMOB_MAXTEXTURES];
    // Per frame (only frame 1 is used): the box (first vertex starts it), extents, largest.
    Float3 framemin[ROOMOB_MAXFRAMES];
    Float3 framemax[ROOMOB_MAXFRAMES];
    Float3 frameextents[ROOMOB_MAXFRAMES];
    float framelargest[ROOMOB_MAXFRAMES];
};

struct RoomObject
{
    int32_t type;
    int32_t room;
    float position[3];
    float home[3]; // the position read from the list
    int32_t angles[3];
    float heading; // the list's heading minus the type's baseheading
    float spin;
    int32_t id;
    int32_t active;
    int32_t routine;
    float scale;
    float state;
    float flags1, flags2;
    float texframe;
    float phase;
};

extern ObjectType objectstatics[ROOMOB_MAXTYPES];
extern int noofobjectstatics; // types read, numbered 1 to noofobjectstatics
extern RoomObject roomobjects[ROOMOB_MAXOBJECTS];
extern int noofroomobjects;

// Editor state kept across levels (the keys of the editor step and read them).
extern int objectselect;    // what Insert places (creature type - 1, light choice, object type - 1)
extern int insertdirection; // 1 or -1: the last InsertType step
extern int noofplaceable;   // placeable room-object types

// Routine state.
extern int keymessageflag;   // 1: the missing-key message may show; set by every level start
extern int lastobjectblast;  // slot of the last blast a routine made
extern int sparkleangles[3]; // the angles of every "zsparkle", (0, 0, 1024) from the game defaults

// The result of ROOMOB_physicscubes.
extern int physicscubekind;  // -1 none, 0 a zone that costs life, 1 a crushing zone
extern int physicscubecount; // 10 per kind-0 cube holding the point
extern float physicscubedepth;

// The draw pass lists the glows (groups whose surface flags carry bit 4) in the frame's glow
// list of game/glowlist.h, emptied at the start of every pass.

// Sounds at a position (x, z, y: y is up) through the sound bank; tests may record them.
extern void (*ROOMOB_soundhook)(const char* name, float x, float z, float y, float gain, int ifidle);

// Loading and freeing with the level.
void ROOMOB_loadlevel();
// Reads the type file of the world; returns the number of types read.
int ROOMOB_readtypes(const char* path);
void ROOMOB_loadmeshes();
void ROOMOB_framebounds(int type);
void ROOMOB_readroomlists(int room);
void ROOMOB_freemeshes();
void ROOMOB_loadtextures();
void ROOMOB_freetextures();
void ROOMOB_protecttextures();
// The routine code of a keyword (case-blind), 0 when unknown.
int ROOMOB_routinecode(const char* keyword);
// The reading conversions of a type's values by its routine.
void ROOMOB_convertflags(ObjectType* t);

// The object table.
int ROOMOB_findtype(const char* name);
void ROOMOB_create(int type, float x, float y, float z, int id, float heading, int room);
// Returns the index of the new object, or -1 when none was made.
int ROOMOB_insertnamed(const char* name, float x, float y, float z, int room);
int ROOMOB_editorinsert(float x, float y, float z, int room);
void ROOMOB_showplacetype();
void ROOMOB_deletepickup(float x, float y, float z);
void ROOMOB_delete(int index);
// Writes the room's two lists; returns true when "osw.asc" was written.
bool ROOMOB_saveroomlists(int room);
// The list paths of a room.
void ROOMOB_listpath(char* out, int size, int room, bool ai);
// The editor's text of the last insert, delete or place-type step.
extern char roomobstatustext[512];

// The draw pass, both world passes.
void ROOMOB_drawall(Device3D* device, int cx, int cy);
bool ROOMOB_isnear(int index);
// True when the object is drawn in the current pass (every test of the draw but the nearness).
bool ROOMOB_drawfilter(int index);
// The pulse brightness of a phase: 128 - whole part of (-128 x sine), or below.
int ROOMOB_pulsebrightness(float phase);
// Rebuilds a pillar's ring in its type's draw mesh (counters in flags1 and flags2).
void ROOMOB_pillar(int index, Mesh* mesh);
// Lists a drawn mesh's glow groups (flags word per group) into the glow list.
void ROOMOB_listglows(Mesh* mesh, const int32_t* flags);

// The routines, once a frame of play.
void ROOMOB_updateall();
void ROOMOB_facecamera(int index);
void ROOMOB_animatetexture(int index);
void ROOMOB_spin(int index);
void ROOMOB_pulse(int index);
void ROOMOB_physicscubes(double x, double y, double z, int room);
