// creatureanim.h: creature animation. A type's animations are runs of mesh frames cut into keys;
// a creature plays key after key, blending between frames in three sub-steps, and chains
// animations through their follow tables. Gestures (named events from the input, the behaviour
// code and the collision spheres) start animations through the dispatcher, and animations carry
// the creature's motion: thrust, lift and turning.
#pragma once
#include "core/mesh.h"

// Type preparation at load: every frame of the levels of detail times the type's scale, then the
// box, extents and largest extent of every global frame from its level-1 vertices.
void CREATURE_scalemeshes(int type);
void CREATURE_framebounds(int type);

// The standing height of a type: the y extent of global frame 1 (0 for a type without frames).
float CREATURE_standheight(int type);

// The kind of animation a of a type, 0 for an animation outside its table.
int CREATURE_animkind(int type, int a);
// Global frame number of frame f of animation a of creature c's type.
int CREATURE_globalframe(int a, int f, int c);

// Applies a gesture (mouse travel or 0 as value) to creature c: starts, continues or redirects
// its animations by their gesture names (compared exactly).
void CREATURE_gesture(const char* name, int value, int c);
// In a network game, every gesture first goes to this hook (a joined machine sends it to the
// host). Multiplayer sits above the game and sets it at program start (APP_connectlayers).
extern void (*CREATURE_networkgesturehook)(const char* name, int value, int c);
// Starts animation a on creature c; when it already runs, only its motion.
void CREATURE_startanimation(int a, int c, int value);
// One sub-frame step of creature c.
void CREATURE_animate(int c);
// The key after the current one, and the hand-over when an animation ends.
void CREATURE_nextkey(int c);
void CREATURE_nextanimation(int c, int a);
// The motion of animation a with a gesture's value.
void CREATURE_gesturemotion(int c, int value, int a);
// Adds amount to the impulse speed along the facing of angles, at most max.
void CREATURE_accelerate(int c, int type, float amount, const int angles[3], float max);
// Fills mesh's vertices with creature c's frame: blended between frame and nextframe, ahead of
// time for the followed creature, lowered by half its height when it pitches.
void CREATURE_framevertices(Mesh* mesh, const Float3* animvertices, int c);
