// movingscenery.h: the moving scenery objects: the instance table, their level-start set-up, the
// per-frame motion and the viewer's angles they take, and their end. The per-frame routines are
// one body over an ops object, so that the engine demo runs them with its single camera for the
// local viewer:
//   const int* viewerangles()   the angles every live instance takes
//   void freelight(int slot)    frees an instance's dynamic light
#pragma once
#include "core/maths.h"
#include "core/scenery.h"
#include "core/timer.h"
#include "world/collision.h"

constexpr int SCENERY_MAXOBJECTS = 500;

extern SceneryObject sceneryobjects[SCENERY_MAXOBJECTS];
extern int noofsceneryobjects; // one past the last instance

// Level load, after the scenery types: one instance of scenery type 1, its mesh relit.
void OBJECT_initmovingobjects();
// Once a frame in play: every live instance.
void OBJECT_updatemovingobjects();
// One instance: above 0 life it moves, takes the viewer's angles and ages; at 0 it ends.
void OBJECT_updatemovingobject(int n);
// Gravity bends the motion, then the instance moves and is held on its room's surface.
void OBJECT_movemovingobject(int n);
void OBJECT_setmovingobjectfromplayer(int n);
// Marks the instance dead and frees its dynamic light.
void OBJECT_killmovingobject(int n);

inline bool OBJECT_validobject(int n)
{
    return n >= 1 && n < SCENERY_MAXOBJECTS;
}

// Per frame, not scaled by the clock.
inline void OBJECT_movemovingobjectbody(int n)
{
    if (!OBJECT_validobject(n)) return;
    SceneryObject& o = sceneryobjects[n];
    if (o.gravity > 0.0f)
    {
        const float down[3] = {0.0f, -1.0f, 0.0f};
        MOVE_blenddirections(o.gravity, o.fall, o.bend, down);
        o.fall += o.gravity;
    }
    for (int i = 0; i < 3; i++) o.previous[i] = o.position[i];
    const float v = o.speed + o.fall;
    if (v > 0.0f)
    {
        MOVE_angledirection(o.angles, o.speed, o.fall, o.direction, o.bend);
        for (int i = 0; i < 3; i++) o.position[i] += o.direction[i] * v;
        COLL_bouncesceneryobject(&o);
    }
}

template <class Ops> void OBJECT_setmovingobjectfromplayerwith(Ops& ops, int n)
{
    if (!OBJECT_validobject(n)) return;
    const int* a = ops.viewerangles();
    for (int i = 0; i < 3; i++) sceneryobjects[n].angles[i] = a[i];
}

template <class Ops> void OBJECT_killmovingobjectwith(Ops& ops, int n)
{
    if (!OBJECT_validobject(n)) return;
    SceneryObject& o = sceneryobjects[n];
    o.type = -1;
    if (o.light >= 0) ops.freelight(o.light);
}

template <class Ops> void OBJECT_updatemovingobjectwith(Ops& ops, int n)
{
    if (!OBJECT_validobject(n)) return;
    SceneryObject& o = sceneryobjects[n];
    if (o.life > 0)
    {
        OBJECT_movemovingobjectbody(n);
        OBJECT_setmovingobjectfromplayerwith(ops, n);
        o.life -= 1;
    }
    else if (o.life == 0)
        OBJECT_killmovingobjectwith(ops, n);
}

template <class Ops> void OBJECT_updatemovingobjectswith(Ops& ops)
{
    for (int n = 1; n < noofsceneryobjects && n < SCENERY_MAXOBJECTS; n++)
        if (sceneryobjects[n].type >= 0) OBJECT_updatemovingobjectwith(ops, n);
}
