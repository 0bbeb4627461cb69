// test_demomovingobjects.cpp: the demo's moving objects in the sample world: the five instances
// made at load (types 1 to 5 in rooms 0, 0, 0, 6 and 3), none for a type or room the world
// lacks, the camera's angles they take each frame, their life, and their draw (type 3 lit, the
// others white).
#include "tests/demofixture.h"

#include "core/scenery.h"
#include "game/movingscenery.h"

namespace
{
using DemoMovingObjects = DemoWorld;

TEST_F(DemoMovingObjects, FiveInstancesOfTypesOneToFiveInRoomsZeroZeroZeroSixAndThree)
{
    ASSERT_EQ(noofscenerystatics, 5);
    EXPECT_EQ(noofsceneryobjects, 6);
    const int rooms[6] = {0, 0, 0, 0, 6, 3};
    for (int i = 1; i <= 5; i++)
    {
        EXPECT_EQ(sceneryobjects[i].type, i) << i;
        EXPECT_EQ(sceneryobjects[i].room, rooms[i]) << i;
        EXPECT_EQ(sceneryobjects[i].light, -1) << i;
        EXPECT_GT(scenerystatics[i].mesh.noofvertices, 0) << i;
    }
}

TEST_F(DemoMovingObjects, AnInstanceWhoseTypeOrRoomTheWorldLacksIsNotMade)
{
    const int rooms = demo::roomcount;
    demo::roomcount = 5;    // no room 6
    noofscenerystatics = 4; // no type 5
    demo::OBJECT_initmovingobjects();
    for (int i = 1; i <= 3; i++) EXPECT_EQ(sceneryobjects[i].type, i) << i;
    EXPECT_EQ(sceneryobjects[4].type, -1);
    EXPECT_EQ(sceneryobjects[5].type, -1);
    demo::OBJECT_updatemovingobjects(); // the missing ones are passed over
    demo::roomcount = rooms;
    noofscenerystatics = 5;
}

TEST_F(DemoMovingObjects, EachFrameTheyTakeTheCamerasAnglesAndAgeUntilTheirLifeEnds)
{
    demo::camera.angles[0] = 10;
    demo::camera.angles[1] = 200;
    demo::camera.angles[2] = 3000;
    const int life = sceneryobjects[1].life;
    sceneryobjects[2].life = 0;
    demo::OBJECT_updatemovingobjects();
    for (int a = 0; a < 3; a++) EXPECT_EQ(sceneryobjects[1].angles[a], demo::camera.angles[a]) << a;
    EXPECT_EQ(sceneryobjects[1].life, life - 1);
    EXPECT_EQ(sceneryobjects[2].type, -1) << "a life of 0 ends at the next update";
    EXPECT_FLOAT_EQ(sceneryobjects[1].position[0], 0) << "no speed, no move";
}

TEST_F(DemoMovingObjects, TypeThreeIsDrawnInItsLitColoursTheOthersWhite)
{
    // Looking down at the three at room 0's origin.
    demo::camera.angles[1] = 3072 + 200;
    demo::ROOM_markvisiblerooms();
    demo::OBJECT_resetmovingcolours();
    demo::OBJECT_drawmovingobjects(nullptr, 320, 240);
    auto used = [](int type, bool white)
    {
        const ::Mesh& m = scenerystatics[type].mesh;
        int n = 0;
        for (int i = 0; i < m.texvertcount[0]; i++)
            if (m.usedvertices[0][i] && (m.verticesbuffer[0][i].diffuse == 0xFFFFFFFFu) == white) n++;
        return n;
    };
    EXPECT_GT(used(1, true), 0);
    EXPECT_EQ(used(1, false), 0);
    EXPECT_GT(used(3, false), 0);
    EXPECT_EQ(used(3, true), 0);
}
} // namespace
