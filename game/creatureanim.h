// creatureanim.h: creature animation. A type's animations are runs of mesh frames cut into keys;
// a creature plays key after key, blending between frames in three sub-steps, and chains
// animations through their follow tables. Gestures (named events from the input, the behaviour
// code and the collision spheres) start animations through the dispatcher, and animations carry
// the creature's motion: thrust, lift and turning.
#pragma once
#include "core/mesh.h"
#include "core/meshnormals.h"

// Type preparation at load: every frame of the levels of detail times the type's scale, then the
// box, extents and largest extent of every global frame from its level-1 vertices.
void CREATURE_scalemeshes(int type);
void CREATURE_framebounds(int type);
// The scaling over any type record's parts: each level's frame buffer (null for a level not
// loaded) with its mesh, `frames` frames of each.
void CREATURE_scalemeshes(Float3* const buffers[3], const Mesh* const meshes[3], int frames, float scale);
// The frame boxes over any type record with framemin, framemax, frameextents and framelargest:
// every entry cleared, then frames 1 to `frames` of the level-1 buffer.
template <class T> void CREATURE_framebounds(T& t, const Float3* level1, int vertices, int frames)
{
    constexpr int slots = (int)(sizeof t.framelargest / sizeof t.framelargest[0]);
    for (int k = 0; k < slots; k++)
    {
        t.framemin[k] = t.framemax[k] = t.frameextents[k] = Float3{0, 0, 0};
        t.framelargest[k] = 0.0f;
    }
    if (!level1 || vertices <= 0 || frames <= 0) return;
    MSH_framebounds(t, level1, (size_t)vertices * (size_t)frames, vertices, frames);
}

// The standing height of a type: the y extent of global frame 1 (0 for a type without frames).
float CREATURE_standheight(int type);

// The kind of animation a of a type, 0 for an animation outside its table.
int CREATURE_animkind(int type, int a);
// Global frame number of frame f of animation a of creature c's type.
int CREATURE_globalframe(int a, int f, int c);
// The same over any animation table (entries 1 to count, each with its `startframe`): 1 for an
// animation outside it.
template <class A, int N> int CREATURE_globalframe(const A (&anims)[N], int count, int a, int f)
{
    return a >= 1 && a <= count && a < N ? anims[a].startframe + f : 1;
}

// Applies a gesture (mouse travel or 0 as value) to creature c: starts, continues or redirects
// its animations by their gesture names (compared exactly).
void CREATURE_gesture(const char* name, int value, int c);
// Starts animation a on creature c; when it already runs, only its motion.
void CREATURE_startanimation(int a, int c, int value);
// One sub-frame step of creature c.
void CREATURE_animate(int c);
// The key after the current one, and the hand-over when an animation ends.
void CREATURE_nextkey(int c);
void CREATURE_nextanimation(int c, int a);
// The hand-over over any creature record (anim, prevanim, nextanim, nextkey, nextkeyframe) and
// animation table (entries 1 to count): the follow-on of animation a after the animation it
// followed, or key 1 of animation 1 when that cannot run (an animation without follow entries
// plays to its end and goes back to animation 1).
template <class C, class A, int N> void CREATURE_nextanimation(C& cr, const A (&anims)[N], int count, int a)
{
    auto runs = [&](int i) { return i >= 1 && i <= count && i < N && anims[i].keys >= 1; };
    constexpr int K = (int)(sizeof anims[0].follows / sizeof anims[0].follows[0]);
    int next = 1, key = 1;
    if (a >= 1 && a <= count && a < N && anims[a].followcount >= 1)
    {
        const A& an = anims[a];
        int j = 1;
        for (int i = 1; i <= an.followcount && i < K; i++)
            if (an.follows[i] == cr.prevanim) j = i;
        next = an.thennext[j];
        key = an.thenkey[j];
    }
    if (!runs(next) || key < 1 || key > anims[next].keys || key >= K) next = key = 1;
    cr.prevanim = cr.anim;
    cr.nextanim = next;
    cr.nextkey = key;
    cr.nextkeyframe = anims[next].keyframes[key];
}
// The motion of animation a with a gesture's value.
void CREATURE_gesturemotion(int c, int value, int a);
// Adds amount to the impulse speed along the facing of angles, at most max.
void CREATURE_accelerate(int c, int type, float amount, const int angles[3], float max);
// Fills mesh's vertices with creature c's frame: blended between frame and nextframe, ahead of
// time for the followed creature, lowered by half its height when it pitches.
void CREATURE_framevertices(Mesh* mesh, const Float3* animvertices, int c);
