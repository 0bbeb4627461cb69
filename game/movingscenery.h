// movingscenery.h: the moving scenery objects: the instance table, their level-start set-up, the
// per-frame motion and the viewer's angles they take, and their end.
#pragma once
#include "core/scenery.h"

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
