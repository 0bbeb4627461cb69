// blast.cpp: the blast table. Blasts are made into the highest free slot, updated once a frame in
// slot order (texture stages, fading, life, frames, flight), and freed by type -1; the table
// never shrinks. The blast types' frame meshes are loaded here at level load.
#include "game/blast.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/ascmesh.h"
#include "core/blasts.h"
#include "core/creatures.h"
#include "core/globals.h"
#include "core/maths.h"
#include "core/meshnormals.h"
#include "core/oswin.h"
#include "core/roomtable.h"
#include "core/timer.h"
#include "core/typefiles.h"
#include "core/viewer.h"
#include "game/combat.h"
#include "game/creatureanim.h"
#include "game/targets.h"
#include "game/gameimports.h"
#include "render/sound.h"
#include "world/collision.h"
#include "world/light.h"
#include "world/visibility.h"

namespace
{
// Carries each blast from creation to removal. BLAST_create fills a slot from its type's statics,
// may claim a dynamic light and may create a child blast; BLAST_updateall then steps the live
// slots, with updatelife chaining animation frame, flight, orientation and shrinking. A step that
// can end the blast returns false, and its caller must then leave the slot alone, as BLAST_remove
// has already freed it. BLAST_loadtypes must have filled the type table and frame buffers first:
// creation, flight, trails and BLAST_getvertices all read them.
void playat(const char* name, float x, float z, float y, float gain)
{
    SOUND_playat(name, 0, x, z, y, gain);
}
} // namespace

// May be set to null: playsound tests it before the call, and blasts are then silent.
void (*BLAST_soundhook)(const char* name, float x, float z, float y, float gain) = playat;

namespace
{
// Marks a type's blast entry as absent, which is not the same as 0: neither creates a blast, but
// an absent entry also changes how the type fades, lights, sounds, turns and ends.
constexpr int ABSENT = -101;
constexpr int LASTSLOT = 998; // slots 1 to 998; 999 is never handed out

// The type of the blast each trail particle was dropped by, at the time it was dropped: an
// orphaned particle keeps shrinking at that type's rate.
int parenttype[BLAST_MAXBLASTS];

// Types count from 1. Both the number loaded and the array size bound them, since the loaded
// number may be the larger.
bool validtype(int t)
{
    return t >= 1 && t <= noofblaststatics && t < BLAST_MAXTYPES;
}

// A type out of range, such as the -1 of a free slot, reads entry 0, so the reference is valid in
// any case. It points into the type table, so it still holds after the blast is removed.
const BlastStatics& statics(const Blast& b)
{
    return blaststatics[b.type >= 0 && b.type < BLAST_MAXTYPES ? b.type : 0];
}

// Used as a divisor for fading and frame blending, so anything below 1 counts as 1.
float steps(const BlastStatics& t)
{
    return t.framesteps < 1.0f ? 1.0f : t.framesteps;
}

// The largest extent of frame 1 before scaling, which sets how widely trail particles scatter; 0
// for a type without frames.
float largest1(int type)
{
    return type >= 0 && type < BLAST_MAXTYPES && blaststatics[type].frames >= 1
               ? blaststatics[type].framelargest[1]
               : 0.0f;
}

void playsound(const BlastStatics& t, const float p[3])
{
    if (BLAST_soundhook) BLAST_soundhook(t.sound, p[0], p[2], p[1], t.soundgain);
}

// Brings an angle into 0 to 4095, a full turn being 4096. The remainder of a negative number is
// negative, hence the added turn: -100 gives 3996.
int wrap(int a)
{
    return ((a % 4096) + 4096) % 4096;
}

bool live(int slot)
{
    return blasts[slot].type >= 0;
}

// A hit blast where blast `slot` bursts: oriented, at the hit scale; it is pushed off `face`
// when one is given. Its child is made by BLAST_create.
void hitblast(int slot, int face)
{
    const Blast& b = blasts[slot];
    const BlastStatics& t = statics(b);
    if (t.hitblast <= 0) return;
    // The bursting blast still holds its slot, so the new one lands elsewhere. Owner 0 keeps it
    // from being attached to a creature.
    const int h = BLAST_create(t.hitblast, b.room, b.position, b.angles, 0);
    if (h < 0) return;
    if (t.hitscale > 0.0f) blasts[h].scale = t.hitscale;
    if (face < 0) return;
    // Pushed off the face it hit, along the face's normal.
    const int r = blasts[h].room;
    // Without a room mesh or its face list the hit blast simply stays at the point of the burst.
    if (r < 0 || r >= ROOM_MAXROOMS || !Room[r].mesh || !Room[r].mesh->truefaces) return;
    const Mesh* mesh = Room[r].mesh;
    if (face >= mesh->nooffaces) return;
    float tri[9];
    for (int k = 0; k < 3; k++)
    {
        const Float3& v = mesh->vertices[mesh->truefaces[3 * face + k]];
        tri[3 * k] = v.x;
        tri[3 * k + 1] = v.y;
        tri[3 * k + 2] = v.z;
    }
    float n[3];
    MATHS_facenormal(n, tri);
    MATHS_normalise(n);
    Blast& hb = blasts[h];
    const float ext = blaststatics[hb.type].frames >= 1 ? blaststatics[hb.type].frameextents[1].x : 0.0f;
    for (int k = 0; k < 3; k++)
    {
        // The push is three tenths of the scaled x extent of frame 1, which keeps the burst from
        // sinking into the wall: extent 10 at scale 2 moves it 6 units.
        hb.position[k] += n[k] * 0.3f * ext * hb.scale;
        hb.direction[k] = hb.heading[k] = n[k];
    }
}

// Texture stages; false when the blast was removed.
bool advancetexture(int slot)
{
    Blast& b = blasts[slot];
    const BlastStatics& t = statics(b);
    if (t.textures <= 1) return true;
    b.texclock += frameticks;
    // The rate is in hundredths of a stage per tick: at rate 25, a clock of 4 gives one whole
    // stage. Until a whole stage is reached the clock just keeps gathering.
    const float gathered = b.texclock * (float)t.texturerate / 100.0f;
    const int n = (int)gathered;
    if (n == 0) return true;
    b.texclock = gathered - (float)n;
    b.blend = 0.0f;
    if (b.texforward == 1)
    {
        b.texframe += n;
        // Past the last stage the step is undone and the stages turn back: with 8 textures, stage
        // 8 plus 1 returns to 8 and runs down from there. A type with fall 2 or more ends here
        // instead.
        if (b.texframe > t.textures)
        {
            b.texframe -= n;
            b.texforward = 0;
            if (t.fall >= 2)
            {
                BLAST_remove(slot);
                return false;
            }
        }
        return true;
    }
    // Types lacking a trail or hit blast do not play their stages backwards: they end at the first
    // step after the turn.
    if (t.trailblast == ABSENT || t.hitblast == ABSENT)
    {
        BLAST_remove(slot);
        return false;
    }
    b.texframe -= n;
    // On the way back the blast ends on reaching stage 1, so that stage is not shown again.
    if (b.texframe < 2)
    {
        BLAST_remove(slot);
        return false;
    }
    return true;
}

// Fades multi-frame types without a hit blast over roughly the length of their animation, the
// light twice as fast as the blast. With 10 frames of 2 steps f is 0.09: a colour of 1 is gone
// after 12 updates, its light after 6.
void fadecolour(int slot)
{
    Blast& b = blasts[slot];
    const BlastStatics& t = statics(b);
    if (t.hitblast != ABSENT || t.frames <= 1) return;
    const float f = 1.8f / ((float)t.frames * steps(t));
    for (int k = 0; k < 3; k++)
    {
        b.lightcolour[k] = fmaxf(b.lightcolour[k] - 2.0f * f, 0.0f);
        b.colour[k] = fmaxf(b.colour[k] - f, 0.0f);
    }
    // The index is -1 for a blast without a light or one whose light has already decayed.
    if (b.light >= 0 && b.light < MAXDYNLIGHTS)
        for (int k = 0; k < 3; k++) dynlight[b.light].colour2[k] = b.lightcolour[k];
}

// When the range runs out the blast's light index becomes -1, so the later steps leave the freed
// light record alone.
void decaylight(int slot)
{
    BLAST_decaylight(blasts[slot], statics(blasts[slot]).lightdecay, dynlight);
}

// Animation frames, once a frame; false when the frames ran out.
bool advanceframe(int slot)
{
    const BlastStatics& t = statics(blasts[slot]);
    if (BLAST_advanceframe(blasts[slot], t.frames, t.framesteps)) return true;
    BLAST_remove(slot);
    return false;
}

// A trail point behind the blast: i of `count` back along the move, scattered by s.
void trailpoint(const Blast& b, float fraction, float s, float out[3])
{
    // The spread s must be at least 1, or the remainder below would divide by zero; both callers
    // raise it. An s of 1000 scatters each axis by -0.0499 to 0.05.
    const int m = (int)s;
    for (int k = 0; k < 3; k++)
        out[k] = b.position[k] - fraction * (b.position[k] - b.previous[k]) +
                 (s / 2.0f - (float)(rand() % m)) * 0.0001f;
}

// Spaces trailcount particles evenly back along the last move, the final one at the previous
// position. Each takes the blast's colour and records its type for shrinking.
void trail(int slot)
{
    const BlastStatics& t = statics(blasts[slot]);
    float s = largest1(blasts[slot].type) * blasts[slot].scale * (float)t.trailspread * 100.0f;
    // Written as a negated test so that a spread that is not a number also becomes 1.
    if (!(s >= 1.0f)) s = 1.0f;
    int last = slot;
    for (int i = 1; i <= t.trailcount; i++)
    {
        const Blast& b = blasts[slot];
        float p[3];
        trailpoint(b, (float)i / (float)t.trailcount, s, p);
        // Half a turn on each angle, opposite to the blast's own.
        const int a[3] = {wrap(b.angles[0] + 2048), wrap(b.angles[1] + 2048), wrap(b.angles[2] + 2048)};
        last = BLAST_create(t.trailblast, b.room, p, a, 0);
        // With the table full this particle is skipped; if it was the final one, last stays -1 and
        // no sound is played below.
        if (last < 0) continue;
        Blast& q = blasts[last];
        q.scale = t.trailscale > 0.0f ? b.scale * t.trailscale : b.scale;
        q.parent = slot;
        parenttype[last] = b.type;
        for (int k = 0; k < 3; k++) q.colour[k] = b.colour[k];
    }
    // About one call in ten sounds, at the last particle made. With a trailcount of 0, last is
    // still the blast itself, and its own sound plays.
    if (rand() % 10 == 0 && last >= 0) playsound(statics(blasts[last]), blasts[last].position);
}

// Drops one particle for each texture stage of the second trail type, each a fifth of a move
// further back than the one before. With 8 stages the last lies 1.6 moves behind, beyond the
// previous position.
void trailstages(int slot)
{
    const BlastStatics& t = statics(blasts[slot]);
    if (!validtype(t.trailblast2)) return;
    const int k = blaststatics[t.trailblast2].textures;
    float s = largest1(blasts[slot].type) * blasts[slot].scale * 300.0f;
    if (!(s >= 1.0f)) s = 1.0f;
    const Viewer& v = viewer[playerno];
    for (int i = 1; i <= k; i++)
    {
        const Blast& b = blasts[slot];
        float p[3];
        trailpoint(b, 0.2f * (float)i, s, p);
        const int n = BLAST_create(t.trailblast2, b.room, p, v.angles, 0);
        if (n < 0) continue;
        Blast& q = blasts[n];
        // The particle starts at stage i and is set to run backwards, so those further back begin
        // at a higher stage.
        q.texforward = 0;
        q.colour[0] = q.colour[1] = q.colour[2] = 0.5f;
        q.texframe = i;
        // Here trailscale is the particle's scale itself, whereas in trail it multiplies the scale
        // of the blast.
        q.scale = t.trailscale > 0.0f ? t.trailscale : b.scale;
        // Oriented a second time because the too-close test depends on the scale just set.
        BLAST_orient(n);
    }
}

// Flight; false when the blast was removed.
bool move(int slot)
{
    Blast& b = blasts[slot];
    const BlastStatics& t = statics(b);
    // The light is given the position from before this update's step.
    if (b.light >= 0 && b.light < MAXDYNLIGHTS)
        for (int k = 0; k < 3; k++) dynlight[b.light].position[k] = b.position[k];
    if (t.fall > 0) b.fallspeed += (float)TIMER_scale(0.1f);
    if (t.acceleration != 0.0f) b.speed += (float)TIMER_scale(b.speed * t.acceleration);
    // Saved before the step: the trails, the direction and the portal crossing all measure the
    // move from here.
    for (int k = 0; k < 3; k++) b.previous[k] = b.position[k];
    if (b.attachcreature > 0)
    {
        // A stuck blast follows its creature's sphere instead of flying.
        BLAST_orbitsphere(slot);
        // Following the sphere may have ended the blast, so the slot is tested again.
        return live(slot);
    }
    if (b.speed > 0.0f || b.fallspeed > 0.0f)
    {
        // The heading is a unit vector: only the speed is scaled to the frame.
        const float step = (float)TIMER_scale(b.speed);
        for (int k = 0; k < 3; k++) b.position[k] += b.heading[k] * step;
        if (t.homing > 0.0f)
        {
            // The target is looked for anew on each update, so a homing blast can switch creatures
            // in flight.
            const int target =
                CREATURE_nearest(b.position[0], b.position[1], b.position[2], 0.0f, b.owner, t.hometype);
            if (target >= 1)
            {
                // A new target starts with no pull, so the blast bends towards it gradually. While
                // the target stays the same, the pull keeps growing by the type's speed times its
                // homing.
                if (target != b.homingtarget)
                {
                    b.homingtarget = target;
                    b.homingpull = 0.0f;
                }
                b.homingpull += (float)TIMER_scale(t.speed * t.homing);
                const Creature& c = cc[target];
                const float h = CREATURE_standheight(c.type);
                // Aims at seven tenths of the creature's standing height above its position: 14
                // units up for a height of 20.
                float d[3] = {(float)(c.position[0] - b.position[0]),
                              (float)(c.position[1] + 0.7 * h - b.position[1]),
                              (float)(c.position[2] - b.position[2])};
                MATHS_normalise(d);
                // A blast that has begun to fall is no longer drawn to its target, though the pull
                // is still counted.
                if (b.fallspeed == 0.0f)
                    for (int k = 0; k < 3; k++)
                        b.position[k] += (float)TIMER_scale(b.speed * b.homingpull * d[k]);
            }
        }
        // Below 2 the blast sinks by its gathered fall speed. From 2 up the value is a rate of
        // rise instead: 10 lifts it by 0.02 before frame scaling.
        if (t.fall < 2)
            b.position[1] -= (float)TIMER_scale(b.fallspeed);
        else
            b.position[1] += (float)TIMER_scale((float)t.fall * 0.002f);
        // The direction comes from the real move, homing and fall included, while the heading
        // keeps the line of flight.
        float dir[3] = {b.position[0] - b.previous[0], b.position[1] - b.previous[1],
                        b.position[2] - b.previous[2]};
        MATHS_normalise(dir);
        for (int k = 0; k < 3; k++) b.direction[k] = dir[k];
        if (t.trailblast > 0) trail(slot);
        // The staged trail waits until the blast is clear of its start: with a type life of 100 it
        // first appears at life 96.
        if (t.trailblast2 > 0 && blasts[slot].life < t.life - 3) trailstages(slot);
        // Such types skip portals, walls and the creature sweep, and also the slowing and the rest
        // test below, so they keep the room they were made in.
        if (t.roomcollision == 0) return true;
        int newroom = b.room;
        // Portals come first, so the wall test gets the blast with the room it has just entered.
        if (ROOM_objectcrossing(b.room, b.position, b.previous, &newroom) == 1) b.room = newroom;
        const int face = COLL_blasthitroom(&b);
        // Runs before a wall burst can remove the blast, while the slot still describes the move.
        COMBAT_blastsweep(slot, face);
        if (face >= 0)
        {
            // The hit blast is made before the removal because it reads its room, position and
            // angles from this slot. With action 2 the blast only sounds and flies on.
            if (t.hitaction == 1 && t.hitblast > 0)
            {
                hitblast(slot, face);
                BLAST_remove(slot);
                return false;
            }
            if (t.hitaction == 2) playsound(t, b.position);
        }
        if (b.speed > 0.0f && t.fall > 0) b.speed = fmaxf(b.speed - (float)TIMER_scale(0.1f), 0.0f);
    }
    // A blast that has come to rest ends here, bursting first if its hit action is 2. Types with
    // an absent hit blast or any child entry other than 0 stay until another step ends them.
    if (b.speed == 0.0f && b.fallspeed < 0.2f && t.hitblast != ABSENT && t.childblast == 0)
    {
        if (t.hitaction == 2 && t.hitblast > 0) hitblast(slot, -1);
        BLAST_remove(slot);
        return false;
    }
    return true;
}

// Shrinking; false when the blast shrank away.
bool shrink(int slot)
{
    Blast& b = blasts[slot];
    const BlastStatics& t = statics(b);
    if (b.parent >= 0)
    {
        // A trail particle shrinks by a fraction of its present size, at rate 0.1 from 2 to 1.8 to
        // 1.62. It is not removed for being small; its frames, texture stages or life end it.
        const int pt = parenttype[slot];
        if (pt >= 1 && pt < BLAST_MAXTYPES) b.scale -= blaststatics[pt].trailshrink * b.scale;
        return true;
    }
    if (t.shrink == 0.0f) return true;
    b.scale -= t.shrink * b.scale;
    // Shrinking by a fraction does not reach 0, so a size this small counts as gone.
    if (b.scale < 0.001f)
    {
        BLAST_remove(slot);
        return false;
    }
    return true;
}

// Life is counted down only after a blast has survived its frame, flight and shrink steps. Without
// jitter, a life of 3 gives three updates of flight, and the fourth bursts and removes it.
void updatelife(int slot)
{
    Blast& b = blasts[slot];
    const BlastStatics& t = statics(b);
    // For its first jitterframes updates the blast neither animates nor flies. A jitter of 4
    // shifts each axis by -2 to 1 units; 10 or more holds it still for that time.
    if (t.jitter >= 1 && t.life - b.life < t.jitterframes)
    {
        b.life--;
        if (t.jitter < 10)
            for (int k = 0; k < 3; k++)
            {
                b.previous[k] = b.position[k];
                b.position[k] += (float)(rand() % t.jitter - t.jitter / 2);
            }
        return;
    }
    if (b.life == 0)
    {
        if (t.hitblast > 0) hitblast(slot, -1);
        BLAST_remove(slot);
        return;
    }
    // A negative life does not run down: the blast stays in place, without frames or flight.
    if (b.life < 1) return;
    // Either step may remove the blast; the short circuit keeps flight, orientation and shrinking
    // off a freed slot.
    if (!advanceframe(slot) || !move(slot)) return;
    if (networked <= 0) BLAST_orient(slot);
    if (!shrink(slot)) return;
    blasts[slot].life--;
}

Mesh scratch; // frame files are read here and moved into the type's mesh once accepted

// Frames share one buffer laid out by frame 1's vertex count and are blended vertex by vertex, so
// a later frame with other counts cannot be used.
bool samecounts(const Mesh* a, const Mesh* b)
{
    if (a->noofvertices != b->noofvertices || a->maxtextures != b->maxtextures ||
        a->nooffaces != b->nooffaces)
        return false;
    for (int g = 0; g < a->maxtextures && g < MSH_MAXGROUPS; g++)
        if (a->texvertcount[g] != b->texvertcount[g]) return false;
    return true;
}

// Copies frame k - 1 of a buffer into frame k (a refused frame shows the one before it).
void repeatframe(Float3* buffer, int k, int n)
{
    // Frame 1 has nothing before it to repeat. Frame k starts at (k - 1) * n: for k 3 and n 100,
    // positions 100 to 199 are copied to 200 to 299.
    if (!buffer || k < 2 || n <= 0) return;
    if ((size_t)k * (size_t)n < MSH_framecapacity(buffer))
        memmove(buffer + (size_t)(k - 1) * n, buffer + (size_t)(k - 2) * n, sizeof(Float3) * (size_t)n);
}

// The game's blast table as the shared update loop sees it.
const BlastSteps gameblasts = {&noofblasts, BLAST_MAXBLASTS, live,      advancetexture,
                               fadecolour,  decaylight,      updatelife};
} // namespace

Mesh* BLAST_lodmesh(int type, int lod)
{
    if (type < 0 || type >= BLAST_MAXTYPES) return nullptr;
    BlastStatics& t = blaststatics[type];
    return lod == 1 ? &t.mesh : lod == 2 ? &t.mesh2 : lod == 3 ? &t.mesh3 : nullptr;
}

Float3* BLAST_lodframes(int type, int lod)
{
    if (type < 0 || type >= BLAST_MAXTYPES) return nullptr;
    BlastStatics& t = blaststatics[type];
    return lod == 1 ? t.meshverts : lod == 2 ? t.meshverts2 : lod == 3 ? t.meshverts3 : nullptr;
}

void BLAST_reset(const BlastSteps& table)
{
    *table.count = 1;
}

void BLAST_reset()
{
    BLAST_reset(gameblasts);
}

// Reads the level 1 buffer, so it must follow the storing of the frames. The hit blast push and
// the trail spread use the results.
void BLAST_framebounds(int type)
{
    if (type < 1 || type >= BLAST_MAXTYPES) return;
    BlastStatics& t = blaststatics[type];
    BLAST_framebounds(t, t.meshverts, MSH_framecapacity(t.meshverts), t.mesh.noofvertices);
}

void BLAST_loadtypes()
{
    READ_blaststatics();
    for (int type = 1; type <= noofblaststatics && type < BLAST_MAXTYPES; type++)
    {
        BlastStatics& t = blaststatics[type];
        // Frames are numbered from 1, so the last one kept is one below the array size.
        if (t.frames >= BLAST_MAXFRAMES)
        {
            LOG_printf("\n WARNING : blast %s has %d frames, only %d kept", t.name, t.frames,
                       BLAST_MAXFRAMES - 1);
            t.frames = BLAST_MAXFRAMES - 1;
        }
        if (t.lods > 3)
        {
            LOG_printf("\n WARNING : blast %s has %d levels of detail, only 3 kept", t.name, t.lods);
            t.lods = 3;
        }
        for (int lod = 1; lod <= t.lods; lod++)
        {
            Mesh* mesh = BLAST_lodmesh(type, lod);
            MSH_emptymesh(mesh);
            for (int k = 1; k <= t.frames; k++)
            {
                char path[256];
                if (!READ_blastascpath(type, k, path, sizeof path, lod, t.lods == 1 ? 1 : 0)) continue;
                MSH_emptymesh(&scratch);
                READ_loaddata(path, &scratch);
                // Frame 1 sets the counts that the later frames are measured against.
                if (k > 1 && !samecounts(&scratch, mesh))
                {
                    LOG_printf("\n WARNING : %.200s has other counts than frame 1, the previous frame kept",
                               path);
                    MSH_emptymesh(&scratch);
                    repeatframe(BLAST_lodframes(type, lod), k, mesh->noofvertices);
                    continue;
                }
                // The mesh's old arrays are released before the scratch mesh is copied over it, as
                // the copy replaces the pointers to them.
                MSH_getnormalsfree(mesh);
                MSH_meshfree(mesh);
                *mesh = scratch;
                // The arrays now belong to the type's mesh. Clearing scratch without freeing keeps
                // the next MSH_emptymesh from releasing them.
                memset(&scratch, 0, sizeof scratch);
                // The frame buffer waits for frame 1 because its size depends on the vertex count.
                if (k == 1) MSH_allocblastverts(type, mesh, lod);
                MSH_getnormals(mesh);
                MSH_setvertexbufferuvs(mesh);
                MSH_storeblastframe(mesh, type, k, lod);
            }
        }
        BLAST_framebounds(type);
    }
}

// Covers the whole type array and all three levels whatever the loaded counts say, so nothing is
// left over from an earlier, larger set.
void BLAST_freetypes()
{
    for (int type = 1; type < BLAST_MAXTYPES; type++)
        for (int lod = 1; lod <= 3; lod++)
        {
            Mesh* mesh = BLAST_lodmesh(type, lod);
            MSH_getnormalsfree(mesh);
            MSH_emptymesh(mesh);
            MSH_freeblastverts(type, lod);
        }
}

int BLAST_nextfreecamtype()
{
    // One pass over the types at most: with none qualifying the choice stays as it was.
    int t = freecamblast > noofblaststatics || freecamblast < 1 ? 1 : freecamblast;
    // The current type is tried first, so a caller wanting the next one must move freecamblast on
    // beforehand. With 5 types, starting at 4 and only 2 qualifying, the order is 4, 5, 1, 2.
    for (int i = 0; i < noofblaststatics; i++)
    {
        if (validtype(t) && blaststatics[t].hitblast >= 0 && blaststatics[t].kind != 1)
        {
            freecamblast = t;
            return 1;
        }
        t = t >= noofblaststatics ? 1 : t + 1;
    }
    return 0;
}

void BLAST_trail(int slot)
{
    if (slot >= 1 && slot < BLAST_MAXBLASTS && live(slot)) trail(slot);
}

void BLAST_trailstages(int slot)
{
    if (slot >= 1 && slot < BLAST_MAXBLASTS && live(slot)) trailstages(slot);
}

int BLAST_create(int type, int room, const float position[3], const int angles[3], int owner)
{
    if (!validtype(type)) return -1;
    // In a network game the imports may refuse the creation; callers see the same -1 as for a full
    // table.
    if (networked > 0 && gameimports.makesblasts && !gameimports.makesblasts()) return -1;
    int slot = -1;
    for (int i = noofblasts - 1; i >= 1; i--)
        if (blasts[i].type == -1)
        {
            slot = i;
            break;
        }
    if (slot < 0)
    {
        // At a count of 998, slot 998 is handed out and the count becomes 999; after that only
        // freed slots can be used.
        if (noofblasts > LASTSLOT) return -1;
        slot = noofblasts++;
    }
    const BlastStatics& t = blaststatics[type];
    Blast& b = blasts[slot];
    // Clears whatever the slot's last blast left behind, since removal resets only the type and
    // the light.
    b = Blast{};
    b.type = type;
    b.owner = owner;
    b.room = room;
    b.parent = -1;
    b.frame = b.nextframe = 1;
    b.blend = 1.0f;
    for (int k = 0; k < 3; k++)
    {
        b.position[k] = b.previous[k] = position[k];
        b.angles[k] = b.spinangles[k] = angles[k];
        b.colour[k] = t.colour[k];
        // Only types without a hit blast start with a light colour, the same ones fadecolour works
        // on.
        b.lightcolour[k] = t.hitblast == ABSENT ? t.colour[k] : 0.0f;
    }
    b.spinangle = t.spin >= 1 ? rand() % 4096 : 0;
    b.speed = t.speed;
    const float down[3] = {0.0f, -1.0f, 0.0f};
    MOVE_angledirection(b.angles, b.speed, 0.0f, b.heading, down);
    for (int k = 0; k < 3; k++) b.direction[k] = b.heading[k];
    b.life = t.life;
    b.scale = t.scale;
    b.texframe = b.texforward = 1;
    b.homingtarget = -1;
    b.attachcreature = b.attachvertex = -1;
    parenttype[slot] = 0;
    if (t.frames > 1) LIGHT_relightall(&blaststatics[type].mesh, 1);
    b.light = t.lightrange > 0 ? LIGHT_adddynamic(t.colour[0], t.colour[1], t.colour[2], (float)t.lightrange,
                                                  0.0f, b.position)
                               : -1;
    if (t.trailblast != ABSENT && strcasecmp(t.sound, "none") != 0 &&
        strcasecmp(t.sound, "data\\sounds\\none.pcm") != 0)
        playsound(t, b.position);
    // The child is created by this same function and may make a child of its own, so a chain of
    // child types must end in one without. Owner 0 leaves it unattached.
    if (t.childblast > 0) BLAST_create(t.childblast, room, position, angles, 0);
    if (t.attach != 0 && owner > 0) BLAST_attachsphere(slot);
    if (networked > 0 && gameimports.blastcreated) gameimports.blastcreated(slot);
    // Comes last because it reads the position, scale and spin set above.
    BLAST_orient(slot);
    return slot;
}

int BLAST_createbyname(const char* name, int room, const float position[3], const int angles[3], int owner,
                       int variant)
{
    int result = -1;
    for (int type = 1; type <= noofblaststatics && type < BLAST_MAXTYPES; type++)
    {
        const BlastStatics& t = blaststatics[type];
        if (strcasecmp(t.name, name) != 0) continue;
        // A variant outside 0 to 2 fits no type, and the result stays -1.
        const bool fits = variant == 0 ? t.hitblast != ABSENT && t.childblast != ABSENT &&
                                             t.trailblast != ABSENT && t.trailblast2 != ABSENT
                          : variant == 1 ? t.hitblast == ABSENT
                          : variant == 2 ? t.childblast == ABSENT
                                         : false;
        // Each match overwrites the result, so a failed last creation gives -1 even when an
        // earlier one succeeded.
        if (fits) result = BLAST_create(type, room, position, angles, owner);
    }
    return result;
}

void BLAST_updateall(const BlastSteps& table)
{
    // The count is read again on each round. A blast created in a slot above i is updated in this
    // same pass, one in a slot below i not until the next.
    for (int i = 1; i < *table.count && i < table.capacity; i++)
    {
        if (!table.live(i)) continue;
        if (!table.advancetexture(i)) continue;
        table.fadecolour(i);
        table.decaylight(i);
        table.updatelife(i);
    }
}

void BLAST_updateall()
{
    BLAST_updateall(gameblasts);
}

void BLAST_orient(int slot)
{
    if (slot < 1 || slot >= BLAST_MAXBLASTS || !live(slot)) return;
    Blast& b = blasts[slot];
    const BlastStatics& t = statics(b);
    const Viewer& v = viewer[playerno];
    if (t.spin > 0)
    {
        // The spin advances on each call, not by elapsed time, and drives all three angles unless
        // the facing below replaces them.
        b.spinangle = wrap(b.spinangle + t.spin);
        b.angles[0] = b.angles[1] = b.angles[2] = b.spinangle;
    }
    if (t.facing != 1 && t.facing != 2) return;
    // Without a child entry the blast copies the viewer's angles, adding only its own spin to the
    // first.
    if (t.childblast == ABSENT)
    {
        b.angles[1] = v.angles[1];
        b.angles[2] = v.angles[2];
        b.angles[0] = wrap(b.spinangle + v.angles[0]);
        return;
    }
    float d[3] = {b.position[0] - v.position[0], b.position[1] - v.position[1],
                  b.position[2] - v.position[2]};
    const float len = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Within ten times its scale of the viewer, 20 units at scale 2, a type without a trail is
    // flagged and its angles are left as they are.
    if (len < 10.0f * b.scale && t.trailblast == ABSENT)
    {
        b.tooclose = 1;
        return;
    }
    b.tooclose = 0;
    // Stays upright: it turns only in heading, to the opposite of the viewer's.
    if (t.facing == 2)
    {
        b.angles[2] = wrap(v.angles[2] + 2048);
        b.angles[1] = b.angles[0] = 0;
        return;
    }
    // The heading is read from the unit direction in the x-z plane (the angle routine takes the
    // sine from x), the elevation from the unit direction.
    float flat[3] = {d[0], 0.0f, d[2]};
    MATHS_normalise(flat);
    // 8192 is two full turns, so after wrapping this is the negated angle.
    b.angles[2] = wrap(8192 - (int)MATHS_xzangle(flat));
    MATHS_normalise(d);
    // The horizontal length stands in for z, so the elevation does not depend on the heading.
    const float e[3] = {0.0f, d[1], sqrtf(d[0] * d[0] + d[2] * d[2])};
    // Wrapped, this equals 3072 minus the elevation angle.
    b.angles[1] = wrap(7168 - (int)MATHS_yzangle(e));
    b.angles[0] = wrap(b.spinangle + v.angles[0]);
}

void BLAST_remove(int slot)
{
    // A second removal of the same slot does nothing, so its light cannot be freed twice.
    if (slot < 1 || slot >= BLAST_MAXBLASTS || !live(slot)) return;
    if (networked > 0 && gameimports.blastremoved) gameimports.blastremoved(slot);
    const Blast b = blasts[slot];
    const BlastStatics& t = statics(b);
    // The debris is thrown while the slot is still taken, so no piece lands in it: a piece there
    // would be ended with the blast, or end it.
    const int n = t.debrisblast > 0 && t.debriscount > 0 ? rand() % t.debriscount + t.debriscount / 2 : 0;
    for (int i = 0; i < n; i++)
    {
        const int p = BLAST_create(t.debrisblast, b.room, b.position, b.angles, b.owner);
        if (p < 0) continue;
        Blast& q = blasts[p];
        q.angles[1] = (rand() & 1023) + 2800;
        q.angles[0] = 0;
        q.angles[2] = rand() & 4095;
        const float up[3] = {0.0f, 1.0f, 0.0f};
        // The heading BLAST_create worked out belongs to the blast's angles, so it is computed
        // again from the piece's random ones.
        MOVE_angledirection(q.angles, q.speed, q.fallspeed, q.heading, up);
        for (int k = 0; k < 3; k++) q.direction[k] = q.heading[k];
        // A piece whose type gives no red gets a random warm colour: red 0.3 to 0.9, green 0.2 to
        // 0.4, blue 0.1 to 0.2.
        if (q.colour[0] == 0.0f)
        {
            q.colour[0] = (float)(rand() % 7 + 3) * 0.1f;
            q.colour[1] = (float)(rand() % 3 + 2) * 0.1f;
            q.colour[2] = (float)((rand() & 1) + 1) * 0.1f;
        }
        // Between 0.5 and 1.9 times the type's scale; the speed below is 0 to 2.45 times its own.
        q.scale = (float)(rand() % 15 + 5) * q.scale * 0.1f;
        q.speed = (float)(rand() % 50) * q.speed * 0.05f;
    }
    blasts[slot].type = -1;
    if (b.light >= 0 && b.light < MAXDYNLIGHTS) dynlight[b.light].slot = -1;
    blasts[slot].light = -1;
}

int BLAST_lod(int slot, int room)
{
    // A slot or room out of range gets the finest level.
    if (slot < 0 || slot >= BLAST_MAXBLASTS || room < 0 || room >= ROOM_MAXROOMS) return 1;
    const float* p = blasts[slot].position;
    const float* v = Room[room].viewerpos;
    const float d =
        sqrtf((p[0] - v[0]) * (p[0] - v[0]) + (p[1] - v[1]) * (p[1] - v[1]) + (p[2] - v[2]) * (p[2] - v[2]));
    return d <= 500.0f ? 1 : d <= 1000.0f ? 2 : 3;
}

void BLAST_getvertices(Mesh* drawmesh, const Float3* framebuffer, int slot)
{
    if (!drawmesh || !framebuffer || slot < 0 || slot >= BLAST_MAXBLASTS) return;
    const Blast& b = blasts[slot];
    const BlastStatics& t = statics(b);
    const int n = drawmesh->noofvertices;
    const size_t cap = MSH_framecapacity(framebuffer);
    // A frame number out of range shows frame 1. A capacity of 0 skips the bounds check; otherwise
    // a frame not wholly inside the buffer gives null, and the draw mesh keeps its old vertices.
    auto frameat = [&](int k) -> const Float3*
    {
        if (k < 1 || k > t.frames) k = 1;
        const size_t base = (size_t)(k - 1) * (size_t)n;
        return cap == 0 || base + (size_t)n <= cap ? framebuffer + base : nullptr;
    };
    const Float3* a = frameat(b.frame);
    if (!a) return;
    if (t.frames >= 2)
    {
        const Float3* c = frameat(b.nextframe);
        if (!c) return;
        // The share of the next frame. With framesteps 4 the blend runs 1, 2, 3, so f is 0.25,
        // 0.5, 0.75; at 0.25 a coordinate going from 10 to 20 is drawn at 12.5.
        const float f = b.blend / steps(t);
        for (int i = 0; i < n; i++)
        {
            Float3& o = drawmesh->vertices[i];
            // A texture step sets the blend to 0, which shows the current frame unmixed.
            if (b.blend == 0.0f)
                o = Float3{a[i].x * b.scale, a[i].y * b.scale, a[i].z * b.scale};
            else
                o = Float3{(a[i].x - (a[i].x - c[i].x) * f) * b.scale,
                           (a[i].y - (a[i].y - c[i].y) * f) * b.scale,
                           (a[i].z - (a[i].z - c[i].z) * f) * b.scale};
        }
        return;
    }
    // A single-frame blast with scale 0 is drawn at full size, while an animated one would shrink
    // to a point.
    const float s = b.scale == 0.0f ? 1.0f : b.scale;
    for (int i = 0; i < n; i++) drawmesh->vertices[i] = Float3{a[i].x * s, a[i].y * s, a[i].z * s};
}

int BLAST_listactive(int* out, int max)
{
    int n = 0;
    for (int i = 1; i < noofblasts && i < BLAST_MAXBLASTS && n < max; i++)
        if (blasts[i].type >= 1) out[n++] = i;
    return n;
}
