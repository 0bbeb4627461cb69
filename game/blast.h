// blast.h: blasts in flight: creation, the per-frame update (texture stages, fading, life,
// animation frames, flight with homing, trails, portals, walls and creature hits), removal with
// its debris, and the loading of the blast types' frame meshes.
#pragma once
struct Mesh;
struct Float3;

void BLAST_reset();
// Reads "blasts.txt" and every type's frame meshes, level by level.
void BLAST_loadtypes();
void BLAST_freetypes();
void BLAST_framebounds(int type);
// Moves `freecamblast` to a type with a hit blast that is not a body part, from itself on and
// wrapping past the last type to 1; 0 (and `freecamblast` unchanged) when no type qualifies.
int BLAST_nextfreecamtype();
// Returns the new slot, or -1 (no such type, or the table is full).
int BLAST_create(int type, int room, const float position[3], const int angles[3], int owner);
// A blast of every type named `name` (case-blind) whose absent entries fit the variant:
// 0 none absent, 1 no hit blast, 2 no child blast. The last result, or -1 when none was tried.
int BLAST_createbyname(const char* name, int room, const float position[3], const int angles[3], int owner,
                       int variant);
void BLAST_updateall();
void BLAST_orient(int slot);
void BLAST_remove(int slot);
// Level of detail by the distance to the local viewer's position in `room`: 1 to 500, 2 to 1,000, 3.
int BLAST_lod(int slot, int room);
// The draw mesh's vertices from the frame buffer, blended between frames and scaled.
void BLAST_getvertices(Mesh* drawmesh, const Float3* framebuffer, int slot);
// The slots of the blasts of type 1 or more, in slot order, at most max; returns their number.
int BLAST_listactive(int* out, int max);
// The type mesh and frame buffer of a level of detail (1 to 3).
Mesh* BLAST_lodmesh(int type, int lod);
Float3* BLAST_lodframes(int type, int lod);

// Plays a blast's sound at a position (x, z, y: y is up); the sound bank by default.
extern void (*BLAST_soundhook)(const char* name, float x, float z, float y, float gain);
