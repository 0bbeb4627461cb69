// blast.h: blasts in flight: creation, the per-frame update (texture stages, fading, life,
// animation frames, flight with homing, trails, portals, walls and creature hits), removal with
// its debris, and the loading of the blast types' frame meshes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/meshnormals.h"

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
// The trail particles a flying blast drops along its last move, and its second, staged trail.
void BLAST_trail(int slot);
void BLAST_trailstages(int slot);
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

// --- The steps the demo's projectiles share ---------------------------------------------------
// A blast table as the update loop sees it: its count (one past the highest slot taken), its
// records, and the per-blast steps. The game's table and the demo's projectiles each give one.
struct BlastSteps
{
    int* count;
    int capacity;                     // records in the table (slot 0 unused)
    bool (*live)(int slot);           // a blast to update
    bool (*advancetexture)(int slot); // the texture step; false when it removed the blast
    void (*fadecolour)(int slot);
    void (*decaylight)(int slot);
    void (*updatelife)(int slot);
};
// The count back to 1.
void BLAST_reset(const BlastSteps& table);
// Every slot 1 to the count - 1 that is live, in slot order: the texture step, and when that
// leaves the blast alive the fade, the light decay and the life. Blasts made during the update
// past the old end are updated too.
void BLAST_updateall(const BlastSteps& table);

// The decay of a blast's light (only with a decay above 0 and a light in the table): a range
// above 0 loses `lightdecay`, and below 1 the light is freed. Over any blast record with a
// `light` index and any light record with `slot` and `range`.
template <class B, class L, int N> void BLAST_decaylight(B& b, int lightdecay, L (&lights)[N])
{
    if (lightdecay <= 0 || b.light < 0 || b.light >= N) return;
    L& l = lights[b.light];
    if (l.range > 0.0f) l.range -= (float)lightdecay;
    if (l.range < 1.0f)
    {
        l.slot = -1;
        b.light = -1;
    }
}

// The animation frame step of an animated blast (once a frame, not scaled by time), over any
// record with `frame`, `nextframe` and `blend`; false when the frames ran out, and the caller
// then removes the blast.
template <class B> bool BLAST_advanceframe(B& b, int frames, float framesteps)
{
    if (frames <= 1) return true;
    if (b.blend > framesteps - 2.0f)
    {
        b.frame++;
        if (b.frame > frames - 1) return false;
        b.blend = 1.0f;
    }
    else
        b.blend += 1.0f;
    b.nextframe = b.frame + 1 > frames ? 1 : b.frame + 1;
    return true;
}

// The box of every frame 1 to t.frames of a type's level-1 frame buffer (`vertices` positions a
// frame, `capacity` positions held), its extents and largest extent, into the type's framemin,
// framemax, frameextents and framelargest (MSH_framebounds).
template <class T> void BLAST_framebounds(T& t, const Float3* buffer, size_t capacity, int vertices)
{
    MSH_framebounds(t, buffer, capacity, vertices, t.frames);
}
