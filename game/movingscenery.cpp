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
// The local viewer's angles and the game's dynamic light table.
struct GameMoving
{
    const int* viewerangles() { return viewer[playerno].angles; }
    void freelight(int slot)
    {
        if (slot < MAXDYNLIGHTS) dynlight[slot].slot = -1;
    }
};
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
    GameMoving ops;
    OBJECT_updatemovingobjectswith(ops);
}

void OBJECT_updatemovingobject(int n)
{
    GameMoving ops;
    OBJECT_updatemovingobjectwith(ops, n);
}

void OBJECT_movemovingobject(int n)
{
    OBJECT_movemovingobjectbody(n);
}

void OBJECT_setmovingobjectfromplayer(int n)
{
    GameMoving ops;
    OBJECT_setmovingobjectfromplayerwith(ops, n);
}

void OBJECT_killmovingobject(int n)
{
    GameMoving ops;
    OBJECT_killmovingobjectwith(ops, n);
}
