// creatureanim.cpp: creature animation: type preparation, the key and blend machine, the gesture
// dispatcher and the motion of animations.
#include "game/creatureanim.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/maths.h"
#include "core/meshnormals.h"
#include "core/oswin.h"
#include "core/settings.h"
#include "core/timer.h"
#include "core/blasts.h"
#include "game/behaviour.h"
#include "game/blast.h"
#include "game/camera.h"
#include "game/casts.h"
#include "game/combat.h"
#include "game/gameimports.h"
#include "core/creatures.h"
#include "core/globals.h"
#include "render/sound.h"

namespace
{
// Drives creature animation from key to key and turns it into motion and blended vertices.
// CREATURE_gesture and CREATURE_startanimation choose a next animation, and CREATURE_animate
// advances the blend until that key becomes the current one, then has CREATURE_nextkey line up its
// successor. CREATURE_gesturemotion turns the thrusts of an animation into speed and heading, and
// CREATURE_framevertices mixes the current and next frames into the mesh. They share the anim,
// key, frame and blend fields of the creature. Animations, keys and frames are numbered from 1.
bool validtype(int type)
{
    return type >= 1 && type < CREATURE_MAXTYPES;
}
} // namespace

// Works in place on the frames stored one after another, so a second call scales them again. A
// missing buffer or empty mesh is passed over without stopping the others.
void CREATURE_scalemeshes(Float3* const buffers[3], const Mesh* const meshes[3], int frames, float scale)
{
    for (int l = 0; l < 3; l++)
    {
        if (!buffers[l] || !meshes[l] || meshes[l]->noofvertices <= 0 || frames <= 0) continue;
        const size_t n = (size_t)meshes[l]->noofvertices * (size_t)frames;
        for (size_t i = 0; i < n; i++)
        {
            buffers[l][i].x *= scale;
            buffers[l][i].y *= scale;
            buffers[l][i].z *= scale;
        }
    }
}

void CREATURE_scalemeshes(int type)
{
    if (!validtype(type)) return;
    CreatureStatics& t = creaturestatics[type];
    Float3* const buffers[3] = {t.animvertices, t.animvertices2, t.animvertices3};
    const Mesh* const meshes[3] = {&t.mesh, &t.mesh2, &t.mesh3};
    CREATURE_scalemeshes(buffers, meshes, t.bufferframes, t.scale);
}

void CREATURE_framebounds(int type)
{
    if (!validtype(type)) return;
    CreatureStatics& t = creaturestatics[type];
    // The cap keeps the highest frame number inside tables of CREATURE_MAXFRAMES entries, since
    // frame numbers start at 1.
    CREATURE_framebounds(t, t.animvertices, t.mesh.noofvertices,
                         std::min(t.bufferframes, CREATURE_MAXFRAMES - 1));
}

float CREATURE_standheight(int type)
{
    return validtype(type) ? creaturestatics[type].frameextents[1].y : 0.0f;
}

namespace
{
// Checks both the type's own count and the table size, so a count larger than the table cannot
// lead past its end. Null means there is no such animation.
const CreatureAnim* animof(int type, int a)
{
    if (!validtype(type) || a < 1 || a > creaturestatics[type].noofanims || a >= CREATURE_MAXANIMS)
        return nullptr;
    return &creaturestatics[type].anims[a];
}

// An animation that can run: inside the table and with keys.
bool startable(int type, int a)
{
    const CreatureAnim* an = animof(type, a);
    return an && an->keys >= 1;
}

// The remainder of a negative number is negative in C++, hence the added turn: -1024 becomes 3072.
// A full turn is 4096.
int wrapangle(int a)
{
    return ((a % 4096) + 4096) % 4096;
}

bool follows(const CreatureAnim* an, int a)
{
    for (int i = 1; i <= an->followcount && i < CREATURE_MAXKEYS; i++)
        if (an->follows[i] == a) return true;
    return false;
}

// Sets the next key to key 1 of animation a (which can run).
void nextto(Creature& c, int a)
{
    c.nextanim = a;
    c.nextkey = 1;
    c.nextkeyframe = creaturestatics[c.type].anims[a].keyframes[1];
}
} // namespace

int CREATURE_animkind(int type, int a)
{
    const CreatureAnim* an = animof(type, a);
    return an ? an->kind : 0;
}

// A bad slot or type gives frame 1 instead of an error value, so the result can be stored as a
// frame number.
int CREATURE_globalframe(int a, int f, int c)
{
    if (c < 0 || c >= CREATURE_MAXCREATURES || !validtype(cc[c].type)) return 1;
    const CreatureStatics& t = creaturestatics[cc[c].type];
    return CREATURE_globalframe(t.anims, t.noofanims, a, f);
}

// The new direction replaces the old one, so speed already gathered turns with it. The vertical
// part is cleared, which makes the push level. The caller must have checked c.
void CREATURE_accelerate(int c, int, float amount, const int angles[3], float max)
{
    Creature& cr = cc[c];
    cr.impulsespeed += amount;
    const float none[3] = {0.0f, 0.0f, 1.0f};
    MOVE_angledirection(angles, 1.0f, 0.0f, cr.impulsedir, none);
    cr.impulsedir[1] = 0.0f;
    if (cr.impulsespeed > max) cr.impulsespeed = max;
}

void CREATURE_gesturemotion(int c, int value, int a)
{
    if (c < 0 || c >= CREATURE_MAXCREATURES) return;
    Creature& cr = cc[c];
    const CreatureAnim* an = animof(cr.type, a);
    if (!an) return;
    const CreatureStatics& t = creaturestatics[cr.type];
    float smax = t.maxspeed, sv = t.maxspeed;
    // Haste raises the two limits by different amounts: a timer of 100 adds 2.0 to smax but 0.5 to
    // sv, so the lift below gains less than the run.
    if (cr.type == 1 && cr.spell && cr.spell->hastetimer > 0)
    {
        smax = t.maxspeed + 0.02f * cr.spell->hastetimer;
        sv = t.maxspeed + 0.005f * cr.spell->hastetimer;
    }
    // A motion key above 0 confines the motion to that one key; 0 lets it act on all of them.
    if (an->motionkey > 0 && an->motionkey != cr.key) return;
    const int yaw = cr.direction[2];
    if (an->sidethrust != 0.0f)
    {
        const float f = an->sidethrust;
        // The sign of the thrust picks the side, a quarter turn from yaw, and is then taken out of
        // the amount. A thrust of -0.5 with value 2 pushes 1.0 towards yaw - 1024.
        const int angles[3] = {0, 0, wrapangle(f > 0.0f ? yaw + 1024 : yaw - 1024)};
        CREATURE_accelerate(c, cr.type, f > 0.0f ? value * f : -value * f, angles, smax);
    }
    if (an->liftthrust != 0.0f && an->kind != 5 && an->kind != 6 && cr.key == 1)
    {
        // Existing motion is weakened to 0.7 before the lift is added to its vertical part. The
        // sum is normalised because impulsedir holds a direction while impulsespeed holds the
        // size.
        const float lift = 0.18f * sv;
        float d[3] = {cr.impulsedir[0] * cr.impulsespeed * 0.7f,
                      cr.impulsedir[1] * cr.impulsespeed * 0.7f + lift,
                      cr.impulsedir[2] * cr.impulsespeed * 0.7f};
        MATHS_normalise(d);
        for (int i = 0; i < 3; i++) cr.impulsedir[i] = d[i];
        cr.impulsespeed = std::min(cr.impulsespeed + lift, 2.0f * sv);
    }
    if (an->forwardthrust != 0.0f)
    {
        const float f = an->forwardthrust;
        switch (an->kind)
        {
        // Kind 2 gathers facespeed, scaled by the timer, and leaves the impulse alone.
        // CREATURE_animate and CREATURE_nextkey read a facespeed of 0 as standing still.
        case 2:
            cr.facespeed = std::min((float)(cr.facespeed + TIMER_scale(0.6f * f)), smax * f);
            break;
        case 3:
        case 5:
        case 8:
        case 10:
        {
            // A value of 0 asks for a fixed burst: thrust 0.5 gives 3.01, whereas value 1 gives
            // 0.3. Kind 5 ignores both and uses 2.0.
            float amount = value == 0 ? 0.01f + 6.0f * f : value * f * 0.6f;
            if (an->kind == 5) amount = 2.0f;
            CREATURE_accelerate(c, cr.type, amount, cr.direction, 4.0f * smax);
            break;
        }
        case 7:
        {
            // Points half a turn from yaw. With a positive value, a negative thrust therefore
            // becomes a positive speed to the rear.
            const int angles[3] = {0, 0, wrapangle(yaw + 2048)};
            CREATURE_accelerate(c, cr.type, -value * f, angles, smax);
            break;
        }
        default:
            break;
        }
    }
    if (an->turnrate != 0)
    {
        cr.direction[2] = wrapangle(cr.direction[2] - value * an->turnrate);
        cr.bank += value;
        if (debugtrace) LOG_printf("rotation ");
    }
}

void CREATURE_startanimation(int a, int c, int value)
{
    if (c < 0 || c >= CREATURE_MAXCREATURES || !startable(cc[c].type, a)) return;
    Creature& cr = cc[c];
    // An animation already current or lined up is not restarted, which would replay its sound and
    // reset its blend. It just gives its motion again.
    if (a == cr.anim || a == cr.nextanim)
    {
        CREATURE_gesturemotion(c, value, a);
        return;
    }
    SOUND_playat(creaturestatics[cr.type].anims[a].sound, 0, (float)cr.position[0], (float)cr.position[2],
                 (float)cr.position[1], 1.0f);
    // The current animation stays in place; zeroing the blend starts a fresh mix towards key 1 of
    // the new one, which takes over in CREATURE_animate.
    cr.blend = 0.0f;
    cr.prevanim = cr.anim;
    nextto(cr, a);
    cr.nextframe = CREATURE_globalframe(a, cr.nextkeyframe, c);
}

void CREATURE_nextanimation(int c, int a)
{
    if (c < 0 || c >= CREATURE_MAXCREATURES || !validtype(cc[c].type)) return;
    Creature& cr = cc[c];
    const CreatureStatics& t = creaturestatics[cr.type];
    CREATURE_nextanimation(cr, t.anims, t.noofanims, a);
}

// Picks the key after cr.key, so the caller must have moved the next key into the current one
// first. It neither checks c nor sets nextframe, which CREATURE_animate works out afterwards.
void CREATURE_nextkey(int c)
{
    Creature& cr = cc[c];
    const int a = cr.anim;
    const CreatureAnim* an = animof(cr.type, a);
    if (!an || an->keys < 1)
    {
        CREATURE_nextanimation(c, a);
        return;
    }
    const CreatureStatics& t = creaturestatics[cr.type];
    const int k = cr.key + 1;
    if (k > an->keys)
    {
        // Past the last key, kind 2 loops while the creature moves, and kind 11 loops while its
        // impulse is at least 1.5 times maxspeed. Kind 1 uses up its repeats, then returns to
        // animation 1. Other kinds go straight to CREATURE_nextanimation.
        const bool still = cr.facespeed == 0.0f && cr.impulsespeed == 0.0f;
        const bool slow = cr.impulsespeed < 1.5f * t.maxspeed;
        if ((an->kind == 2 && still) || (an->kind == 11 && slow) ||
            (an->kind != 1 && an->kind != 2 && an->kind != 11))
            CREATURE_nextanimation(c, a);
        else if (an->kind == 2 || an->kind == 11)
        {
            cr.nextanim = a;
            cr.nextkey = 1;
            cr.nextkeyframe = an->keyframes[1];
        }
        else if (a != 1 && cr.repeats > 0)
        {
            cr.repeats--;
            cr.nextanim = a;
            cr.nextkey = 1;
            cr.nextkeyframe = an->keyframes[1];
        }
        else
        {
            cr.nextanim = 1;
            cr.nextkey = 1;
            cr.nextkeyframe = t.anims[1].keyframes[1];
        }
        return;
    }
    // A creature that has stopped leaves the kind 2 cycle at once instead of playing the remaining
    // keys.
    if (an->kind == 2 && cr.facespeed == 0.0f)
    {
        CREATURE_nextanimation(c, a);
        return;
    }
    cr.nextanim = a;
    cr.nextkey = k;
    cr.nextkeyframe = an->keyframes[k];
}

void CREATURE_animate(int c)
{
    if (c < 0 || c >= CREATURE_MAXCREATURES) return;
    Creature& cr = cc[c];
    if (!startable(cr.type, 1)) return; // a type without a standing animation does not animate
    const CreatureStatics& t = creaturestatics[cr.type];
    // A current or next animation that cannot run (a creature made before the type changed, say)
    // is replaced by animation 1.
    if (!startable(cr.type, cr.anim))
    {
        cr.anim = cr.key = 1;
        cr.keyframe = t.anims[1].keyframes[1];
    }
    if (!startable(cr.type, cr.nextanim) || cr.nextkey < 1 || cr.nextkey > t.anims[cr.nextanim].keys)
        nextto(cr, 1);
    int kind = t.anims[cr.anim].kind;
    const int nextkind = t.anims[cr.nextanim].kind;
    // The kind tested is that of the current animation, so casting effects start once the blend
    // into it is over. Slot 0, the preview creature, is kept out.
    if (cr.type == 1 && (kind == 12 || kind == 13) && c > 0)
    {
        watchmode = 1;
        SPELL_castanimation(c);
    }
    // A drop above 0.8 of the standing height counts as falling: with a height of 10, anything
    // over 8. A kind 4 animation already lined up means the fall has begun, and the gesture is not
    // sent again.
    if ((kind == 2 || kind == 1) && nextkind != 4 && cr.drop > 0.8f * CREATURE_standheight(cr.type))
        CREATURE_gesture("intheair", 0, c);
    // Adds to the normal step below, so a stopped creature blends out of kind 2 at double speed.
    if (kind == 2 && cr.facespeed == 0.0f) cr.blend += 1.0f;
    if (kind == 4 && cr.anim == 7) cr.facespeed = std::max(0.0f, cr.facespeed - 0.2f);

    // The cap of 2.5 keeps the blend short of the last step, and this branch bypasses the key
    // change, so the pose lasts until drop reaches 0 or a kind 3 animation is next.
    if (cr.type == 1 && cr.anim == 6 && cr.drop > 0.0f && CREATURE_animkind(cr.type, cr.nextanim) != 3)
        cr.blend = std::min(cr.blend + 0.2f, 2.5f); // the fall pose holds
    else if (cr.blend <= t.blendsteps - 2.0f)
        cr.blend += 1.0f;
    else
    {
        cr.blend = 0.0f;
        // The next key must become current before CREATURE_nextkey runs, as that counts on from
        // cr.key. In the same way lastframe has to be saved before frame is overwritten, because
        // the vertex extrapolation needs the frame before.
        cr.anim = cr.nextanim;
        cr.key = cr.nextkey;
        cr.keyframe = cr.nextkeyframe;
        CREATURE_nextkey(c);
        cr.lastframe = cr.frame;
        cr.frame = CREATURE_globalframe(cr.anim, cr.keyframe, c);
        cr.nextframe = CREATURE_globalframe(cr.nextanim, cr.nextkeyframe, c);
        const CreatureAnim& an = t.anims[cr.anim];
        if ((an.kind == 9 || an.kind == 10) && an.motionkey > 0)
        {
            // The strong push comes as the motion key is lined up, one key early: thrust 0.5 gives
            // 5.0. The 0.01 at other keys adds hardly any speed but still turns the impulse to the
            // creature's heading.
            float amount = cr.nextkey == an.motionkey ? 10.0f * an.forwardthrust : 0.01f;
            CREATURE_accelerate(c, cr.type, amount, cr.direction, 4.0f * t.maxspeed);
            // Animation 25 of type 1 releases blast type 40 at about one key change in three,
            // provided the blast table reaches that number.
            if (cr.type == 1 && cr.anim == 25 && noofblaststatics > 39 && rand() % 3 == 0)
            {
                const float at[3] = {(float)cr.position[0], (float)cr.position[1] + 4.0f,
                                     (float)cr.position[2]};
                const int angles[3] = {0, 0, cr.direction[2]};
                BLAST_create(40, cr.room, at, angles, 0);
            }
        }
    }
    // Read again because the key change above may have switched the animation.
    kind = t.anims[cr.anim].kind;
    if (kind == 11)
    {
        // The pitch turns with speed: an impulse of 3.0 takes 300 units of 4096 off per call. From
        // 40.96 upwards the step is 0 and the pitch stays put.
        int d = (int)(100.0f * cr.impulsespeed);
        if (d >= 4096) d = 0;
        cr.direction[1] = wrapangle(cr.direction[1] - d);
    }
    else if (t.flyer < 1)
        cr.direction[1] = 0;
    // Kind 2 is left out, so its thrust comes from gestures and start calls and a creature stops
    // walking when they cease.
    if (kind != 2) CREATURE_gesturemotion(c, 1, cr.anim);
    if (rand() % 100 == 0 && t.noofsounds > 0)
        SOUND_playat(t.soundnames[rand() % std::min(t.noofsounds, CREATURE_MAXSOUNDS)], 0,
                     (float)cr.position[0], (float)cr.position[2], (float)cr.position[1], 1.0f);
}

// Goes through all animations bound to the gesture name, not just the first, so one gesture can
// start, push or fire depending on what the creature is doing.
void CREATURE_gesture(const char* name, int value, int c)
{
    if (!name || c < 0 || c >= CREATURE_MAXCREATURES) return;
    // A joined player sends the gesture to the host and applies it here too.
    if (networked > 0 && gameimports.networkgesture) gameimports.networkgesture(name, value, c);
    Creature& cr = cc[c];
    if (!validtype(cr.type)) return;
    const CreatureStatics& t = creaturestatics[cr.type];
    const bool small = strcmp(name, "mouseleft_small") == 0 || strcmp(name, "mouseright_small") == 0;
    for (int k = 1; k <= t.noofanims && k < CREATURE_MAXANIMS; k++)
    {
        const CreatureAnim& an = t.anims[k];
        if (strcmp(an.gesture, name) != 0) continue;
        // Read afresh for each match, because an earlier match may already have changed the next
        // animation.
        const int cur = cr.anim, nxt = cr.nextanim;
        const int curkind = CREATURE_animkind(cr.type, cur), nxtkind = CREATURE_animkind(cr.type, nxt);
        // Small mouse moves steer even if the animation itself may not start. They count half in
        // kinds 3 and 4, rounded towards zero: 7 becomes 3.
        if (small)
        {
            if (curkind == 3 || nxtkind == 3 || curkind == 4) value /= 2;
            CREATURE_gesturemotion(c, value, k);
        }
        if (k == cur || k == nxt)
        {
            CREATURE_gesturemotion(c, value, k);
            continue;
        }
        // A been-hit animation goes on to the start below like any other, which sets its blend.
        if (an.kind == 6) COMBAT_startbeenhit(c, k, 0);
        // Attacks and casts bypass the follow list. Kinds 9, 12 and 13 need a current animation of
        // kind 1 or 7, while kind 10 does not. All of them need kind 1 or 7 to be next, otherwise
        // the gesture is dropped, so an attack already lined up is not replaced.
        if (((curkind == 1 || curkind == 7) && (an.kind == 9 || an.kind == 12 || an.kind == 13)) ||
            an.kind == 10)
        {
            if (nxtkind == 1 || nxtkind == 7)
            {
                int start = k;
                if (cr.type == 1 && k == 15)
                {
                    // The combo value swaps animation 15 for 16 above 0.1 and for 25 below -0.1;
                    // anything between keeps 15.
                    if (combo > 0.1f) start = 16;
                    if (combo < -0.1f) start = 25;
                    if (!startable(cr.type, start)) start = k; // a type without the combo animations
                }
                COMBAT_startattack(c, start, value);
            }
            continue;
        }
        // The list belongs to the animation being started and names those it may be started from.
        if (!follows(&an, cur) || an.keys < 1) continue;
        if (strcmp(name, "rbutton") == 0)
        {
            if (cr.type == 1)
            {
                if (cr.spell && cr.spell->state == 1)
                {
                    CREATURE_fire(c); // the ready blast; the animation does not start
                    continue;
                }
            }
            else if (t.rangedblast > 0)
                CREATURE_fire(c);
        }
        CREATURE_gesturemotion(c, value, k);
        // A blend of 3 is drawn as the plain current frame and, with blendsteps 3, makes the next
        // CREATURE_animate change key at once. A blend of 0 mixes over gradually.
        cr.blend = (curkind == 4 || nxtkind == 2) ? 3.0f : 0.0f;
        cr.prevanim = cur;
        nextto(cr, k);
        cr.nextframe = CREATURE_globalframe(k, cr.nextkeyframe, c);
    }
}

void CREATURE_framevertices(Mesh* mesh, const Float3* animvertices, int c)
{
    if (!mesh || !mesh->vertices || !animvertices || c < 0 || c >= CREATURE_MAXCREATURES) return;
    const Creature& cr = cc[c];
    if (!validtype(cr.type)) return;
    const CreatureStatics& t = creaturestatics[cr.type];
    const int n = mesh->noofvertices;
    // Every frame number is checked against the frames the buffers hold.
    auto frame = [&](int k) { return k >= 1 && k <= t.bufferframes ? k : 1; };
    if (t.bufferframes < 1 || n <= 0) return;
    // The buffer must have room for all frames of this mesh, not just the three used here. A
    // capacity of 0 skips the check.
    const size_t capacity = MSH_framecapacity(animvertices);
    if (capacity && (size_t)t.bufferframes * n >= capacity) return;
    // With no last frame yet, the next frame stands in for it.
    const int b = frame(cr.frame), cn = frame(cr.nextframe),
              a = frame(cr.lastframe ? cr.lastframe : cr.nextframe);
    // Frame numbers start at 1: with 100 vertices, frame 3 begins at element 200.
    const Float3* pb = animvertices + (size_t)(b - 1) * n;
    const Float3* pc = animvertices + (size_t)(cn - 1) * n;
    const Float3* pa = animvertices + (size_t)(a - 1) * n;
    if (cr.blend == 0.0f || cr.blend == 3.0f)
        memcpy(mesh->vertices, pb, sizeof(Float3) * n);
    else
    {
        // The weight of the next frame: blend 1 gives about a third, blend 2 about two thirds.
        const float w = cr.blend * 0.3333f;
        // Follow 0 is the free camera, not slot 0 (the preview creature).
        const int follow = viewer[playerno].follow;
        const bool followed = follow > 0 && follow == c;
        const float e = t.extrapolation;
        for (int i = 0; i < n; i++)
        {
            Float3 v{pb[i].x - (pb[i].x - pc[i].x) * w, pb[i].y - (pb[i].y - pc[i].y) * w,
                     pb[i].z - (pb[i].z - pc[i].z) * w};
            // The creature the view follows is carried on along its movement from the last frame
            // to the current one, by the type's extrapolation factor.
            if (followed)
            {
                v.x += (pb[i].x - pa[i].x + 0.001f) * e;
                v.y += (pb[i].y - pa[i].y + 0.001f) * e;
                v.z += (pb[i].z - pa[i].z + 0.001f) * e;
            }
            mesh->vertices[i] = v;
        }
    }
    if (cr.direction[1] != 0)
    {
        if (debugtrace) LOG_printf("\n cc[cn].direction.p %d", cr.direction[1]);
        // A pitched creature is lowered by half the height of its current frame: a height of 10
        // shifts its vertices down by 5.
        const float half = 0.5f * t.frameextents[b].y;
        for (int i = 0; i < n; i++) mesh->vertices[i].y -= half;
    }
}
