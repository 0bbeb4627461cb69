// test_airoute.cpp: the line-of-sight test between points of two rooms: walls in the rooms seen
// from the first point block it, an unseen room is never seen into, and the current room and the
// rooms' visible states stay.
#include <gtest/gtest.h>

#include <cstring>

#include "core/globals.h"
#include "core/mesh.h"
#include "core/roomtable.h"
#include "game/airoute.h"

namespace
{
// A square wall (two triangles) across the x axis at x = wallx, 200 units on a side.
struct WallMesh
{
    Float3 v[4];
    uint32_t tf[6] = {0, 1, 2, 0, 2, 3};
    Mesh mesh{};
    explicit WallMesh(float wallx)
    {
        v[0] = Float3{wallx, -100, -100};
        v[1] = Float3{wallx, 100, -100};
        v[2] = Float3{wallx, 100, 100};
        v[3] = Float3{wallx, -100, 100};
        mesh.vertices = v;
        mesh.noofvertices = 4;
        mesh.truefaces = tf;
        mesh.nooffaces = 2;
    }
};

// Rooms 0, 1 and 2; room 0 links to room 1, whose portal showed (class 1 before the marking);
// room 2 is linked to nothing.
class LineOfSight : public ::testing::Test
{
  protected:
    WallMesh wall0{50}, wall1{-50}, empty{1e6f};
    void SetUp() override
    {
        for (int r = 0; r < 3; r++) memset(&Room[r], 0, sizeof(Room[r]));
        noofrooms = 3;
        Room[0].mesh = &empty.mesh;
        Room[1].mesh = &empty.mesh;
        Room[2].mesh = &empty.mesh;
        Room[0].linkrecord[0] = &Room[1];
        Room[0].linkroom[0] = 1;
        Room[1].linkrecord[0] = &Room[0];
        Room[1].linkroom[0] = 0;
        Room[0].portalinfo[0].depth = 1;
        Room[1].visible = 1;
        currentroom = 2;
    }
    void TearDown() override
    {
        for (int r = 0; r < 3; r++) memset(&Room[r], 0, sizeof(Room[r]));
        noofrooms = 0;
        currentroom = 0;
    }
};

TEST_F(LineOfSight, WallsOfTheSeenRoomsBlock)
{
    struct Case
    {
        const char* what;
        Mesh* mesh0;
        Mesh* mesh1;
        float x1, x2;
        int a, b;
        int seen;
    } cases[] = {
        {"one room, nothing between", &empty.mesh, &empty.mesh, 0, 100, 0, 0, 1},
        {"one room, its wall between", &wall0.mesh, &empty.mesh, 0, 100, 0, 0, 0},
        {"one room, the wall short of the segment", &wall0.mesh, &empty.mesh, 0, 40, 0, 0, 1},
        {"one room: another room's wall is not tested", &empty.mesh, &wall1.mesh, 0, -100, 0, 0, 1},
        {"into the linked room, clear", &empty.mesh, &empty.mesh, 0, 100, 0, 1, 1},
        {"into the linked room, a wall of the first room", &wall0.mesh, &empty.mesh, 0, 100, 0, 1, 0},
        {"into the linked room, a wall of the linked room", &empty.mesh, &wall1.mesh, 0, -100, 0, 1, 0},
        {"into an unseen room", &empty.mesh, &empty.mesh, 0, 1, 0, 2, 0},
        {"from a room out of range", &empty.mesh, &empty.mesh, 0, 1, -1, 0, 0},
        {"into a room out of range", &empty.mesh, &empty.mesh, 0, 1, 0, ROOM_MAXROOMS, 0},
    };
    for (const Case& c : cases)
    {
        SetUp();
        Room[0].mesh = c.mesh0;
        Room[1].mesh = c.mesh1;
        EXPECT_EQ(AIROUTE_lineofsight(c.x1, 0, 0, c.x2, 0, 0, c.a, c.b), c.seen) << c.what;
        EXPECT_EQ(currentroom, 2) << c.what << ": the current room is kept";
    }
}

TEST_F(LineOfSight, ClassesComeFromTheLinksAndLeaveTheRoomStatesAlone)
{
    // Room 2 behind room 1: seen from room 0 only through a link of depth 2. Either way the
    // rooms' visible states stay what the frame made them.
    Room[1].linkrecord[1] = &Room[2];
    Room[1].linkroom[1] = 2;
    Room[2].linkrecord[0] = &Room[1];
    Room[2].linkroom[0] = 1;
    Room[0].visible = 0;
    Room[1].visible = 3;
    Room[2].visible = 0;
    for (int depth : {1, 2})
    {
        Room[0].portalinfo[0].depth = depth;
        EXPECT_EQ(AIROUTE_lineofsight(0, 0, 0, 10, 0, 0, 0, 2), depth == 2 ? 1 : 0) << "depth " << depth;
        EXPECT_EQ(sightclass[0], 1);
        EXPECT_EQ(sightclass[1], 2);
        EXPECT_EQ(sightclass[2], depth == 2 ? 3 : 0);
        EXPECT_EQ(Room[0].visible, 0);
        EXPECT_EQ(Room[1].visible, 3);
        EXPECT_EQ(Room[2].visible, 0);
        EXPECT_EQ(currentroom, 2);
    }
    // A doorway both ways: each room sees into the other whatever was seen last.
    Room[1].portalinfo[0].depth = 1;
    EXPECT_EQ(AIROUTE_lineofsight(0, 0, 0, 10, 0, 0, 0, 1), 1);
    EXPECT_EQ(AIROUTE_lineofsight(10, 0, 0, 0, 0, 0, 1, 0), 1);
}
} // namespace
