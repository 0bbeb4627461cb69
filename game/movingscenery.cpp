// movingscenery.cpp: the moving scenery objects. A level starts with one instance of scenery
// type 1, which follows the local viewer's orientation while it lives and is drawn at the viewer;
// its speed, fall and gravity carry it along its room's surface.
#include "game/movingscenery.h"

#include "core/timer.h"
#include "core/viewer.h"
#include "core/globals.h"
#include "world/collision.h"
#include "world/light.h"

SceneryObject sceneryobjects[SCENERY_MAXOBJECTS];
int noofsceneryobjects;

namespace
{
bool validobject(int n)
{
    return n >= 1 && n < SCENERY_MAXOBJECTS;
}
} // namespace

void OBJECT_initmovingobjects()
{
    noofsceneryobjects = 2;
    SceneryObject& o = sceneryobjects[1];
    o = SceneryObject{};
    o.spare1 = 1;
    o.spare2 = 1;
    o.sparef = 1.0f;
    o.room = 0;
    o.light = -1;
    o.face = -1;
    o.previousspeed = 0.0f;
    // A world without scenery types has no type 1 to draw: its instance is dead from the start.
    if (noofscenerystatics < 1)
    {
        o.type = -1;
        return;
    }
    o.type = 1;
    o.life = scenerystatics[1].life;
    LIGHT_relightall(&scenerystatics[1].mesh, 1);
}

void OBJECT_updatemovingobjects()
{
    for (int n = 1; n < noofsceneryobjects && n < SCENERY_MAXOBJECTS; n++)
        if (sceneryobjects[n].type >= 0) OBJECT_updatemovingobject(n);
}

void OBJECT_updatemovingobject(int n)
{
    if (!validobject(n)) return;
    SceneryObject& o = sceneryobjects[n];
    if (o.life > 0)
    {
        OBJECT_movemovingobject(n);
        OBJECT_setmovingobjectfromplayer(n);
        o.life -= 1;
    }
    else if (o.life == 0)
        OBJECT_killmovingobject(n);
}

void OBJECT_movemovingobject(int n)
{
    if (!validobject(n)) return;
    SceneryObject& o = sceneryobjects[n];
    // Per frame, not scaled by the clock.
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

void OBJECT_setmovingobjectfromplayer(int n)
{
    if (!validobject(n)) return;
    const Viewer& v = viewer[playerno];
    for (int i = 0; i < 3; i++) sceneryobjects[n].angles[i] = v.angles[i];
}

void OBJECT_killmovingobject(int n)
{
    if (!validobject(n)) return;
    SceneryObject& o = sceneryobjects[n];
    o.type = -1;
    if (o.light >= 0 && o.light < MAXDYNLIGHTS) dynlight[o.light].slot = -1;
}
