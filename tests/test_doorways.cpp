// test_doorways.cpp: creatures and the doorways of the sample worlds. A creature that is not the
// player's walks through every portal of both worlds, each way, on its own room's floor; only the
// player's creature looks for a floor in the rooms behind its room's portals.
#include <gtest/gtest.h>

#include "core/creatures.h"
#include "core/globals.h"
#include "core/timer.h"
#include "core/viewer.h"
#include "game/creatureupdate.h"
#include "game/start.h"
#include "tests/sampleworld.h"
#include "world/collision.h"
#include "world/rooms.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace
{
class Doorways : public ::testing::Test
{
  protected:
    testutil::ContentCopy* copy = nullptr;
    void load(const char* world)
    {
        unload();
        copy = new testutil::ContentCopy(std::string("gw_doorways_") + world);
        testutil::loadsampleworld(world);
        viewer[playerno].follow = 0;
        frameticks = 3.0f;
        tickfraction = 0.3f;
    }
    void unload()
    {
        if (!copy) return;
        GAME_freelevel();
        delete copy;
        copy = nullptr;
    }
    void TearDown() override
    {
        unload();
        frameticks = 0.0f;
        tickfraction = 0.0f;
    }
    // Whether room r has a floor under (x, z).
    static bool floorin(int r, double x, double z)
    {
        const float p[3] = {(float)x, 100.0f, (float)z};
        return COLL_viewerfloorface(&Room[r], p) >= 0;
    }
    // Creature c standing still at (x, y, z) in `room`, facing `yaw`.
    static void place(int c, int room, double x, double y, double z, int yaw)
    {
        Creature& cr = cc[c];
        cr.room = room;
        cr.position[0] = cr.oldposition[0] = x;
        cr.position[1] = cr.oldposition[1] = y;
        cr.position[2] = cr.oldposition[2] = z;
        cr.direction[0] = cr.direction[1] = cr.saveddirection[0] = cr.saveddirection[1] = 0;
        cr.direction[2] = cr.saveddirection[2] = yaw;
        cr.facespeed = cr.impulsespeed = cr.fallspeed = 0.0f;
        cr.floorface = -1;
        cr.anim = cr.nextanim = 1;
        cr.turning = 0;
    }
};
} // namespace

// For every portal slot of every room of both sample worlds: a creature that is not the player's
// starts 60 units before the portal on its room's side, walks straight through at a walking and
// at a running pace, and ends 60 units beyond it, in the linked room and on its floor. Each
// doorway is a slot of both rooms it joins, so every doorway is walked both ways.
TEST_F(Doorways, ACreatureNotThePlayersWalksThroughEveryPortalBothWays)
{
    const float paces[] = {2.0f, 8.0f};
    for (const char* world : {"OLDMOGALATH", "GORIKA"})
    {
        SCOPED_TRACE(world);
        load(world);
        ASSERT_GE(noofrooms, 4);
        ASSERT_GE(cc[2].type, 1);
        ASSERT_NE(playerno, 2);
        int walked = 0;
        for (int r = 0; r < noofrooms && r < ROOM_MAXROOMS; r++)
        {
            const Mesh* mesh = Room[r].mesh;
            ASSERT_TRUE(mesh);
            for (int k = 0; k < mesh->noofportals && k < ROOM_MAXPORTALS; k++)
            {
                const int l = Room[r].linkroom[k];
                if (l < 0) continue;
                const Portal& p = mesh->portals[k];
                // The sample portals stand upright in a plane x = const or z = const.
                const int axis = p.corners[0][0] == p.corners[1][0] ? 0 : 2;
                const double cx = p.centre[0], cz = p.centre[2];
                // The side of the portal that is this room's: its floor 60 units out that way.
                int side = 0;
                for (int s : {-1, 1})
                {
                    const double x = cx + (axis == 0 ? 60.0 * s : 0.0), z = cz + (axis == 2 ? 60.0 * s : 0.0);
                    if (floorin(r, x, z) && !floorin(l, x, z)) side = s;
                }
                char what[96];
                std::snprintf(what, sizeof what, "room %d slot %d to room %d, %s %.0f", r, k, l,
                              axis == 0 ? "x" : "z", axis == 0 ? cx : cz);
                SCOPED_TRACE(what);
                ASSERT_NE(side, 0) << "no side of the portal lies in room " << r << " only";
                // Toward the portal: -side along the axis. Yaw 0 faces +z, 1024 -x, 2048 -z, 3072 +x.
                const int yaw = axis == 0 ? (side > 0 ? 1024 : 3072) : (side > 0 ? 2048 : 0);
                for (float pace : paces)
                {
                    SCOPED_TRACE(pace);
                    const double sx = cx + (axis == 0 ? 60.0 * side : 0.0);
                    const double sz = cz + (axis == 2 ? 60.0 * side : 0.0);
                    place(2, r, sx, 0.0, sz, yaw);
                    Creature& c = cc[2];
                    // How far it has gone past the portal plane, toward the linked room.
                    auto past = [&]() { return -side * (c.position[axis] - (axis == 0 ? cx : cz)); };
                    const int frames = (int)std::ceil(120.0 / pace) + 20;
                    for (int f = 0; f < frames && past() < 60.0; f++)
                    {
                        c.facespeed = pace;
                        CREATURE_move(2);
                    }
                    EXPECT_EQ(c.room, l)
                        << "at " << c.position[0] << " " << c.position[1] << " " << c.position[2];
                    EXPECT_GE(past(), 50.0) << "held up in the doorway";
                    EXPECT_NEAR(c.position[1], 0.0, 1.5) << "on the floor";
                    walked++;
                }
            }
        }
        EXPECT_EQ(walked, 2 * 8) << "four doorways, each a slot of two rooms";
    }
}

// A creature standing in the corridor of GORIKA where only a room behind one of the corridor's
// portals has a floor (slot 0 leads to the hall, slot 1 to the gallery). The player's own creature
// tries both rooms in slot order and the last one answers: over the gallery it takes the gallery's
// floor, over the hall the gallery's miss sends it back. Any other creature keeps to its own room
// and goes back to its old position with half its fall speed.
TEST_F(Doorways, OnlyThePlayersCreatureTakesAFloorFromALinkedRoomAndTheLastRoomAnswers)
{
    load("GORIKA");
    ASSERT_EQ(Room[1].linkroom[0], 0);
    ASSERT_EQ(Room[1].linkroom[1], 2);
    ASSERT_NE(playerno, 2);
    const struct
    {
        const char* what;
        int slot;
        double x, z;
        bool keeps; // takes the floor under it; else back to where it was
    } cases[] = {
        {"player's, over the gallery (the last slot)", 1, 1000, 650, true},
        {"player's, over the hall (an earlier slot)", 1, 1000, 0, false},
        {"another, over the gallery", 2, 1000, 650, false},
        {"another, over the hall", 2, 1000, 0, false},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.what);
        const int n = k.slot == 1 ? (int)playerno : 2;
        ASSERT_FALSE(floorin(1, k.x, k.z));
        ASSERT_TRUE(floorin(k.z > 400 ? 2 : 0, k.x, k.z));
        place(n, 1, k.x, -3.0, k.z, 0); // sunk 3 below the floor there
        Creature& c = cc[n];
        c.oldposition[1] = 10.0;
        c.fallspeed = 2.0f;
        COLL_movecreature(&c, 0);
        EXPECT_DOUBLE_EQ(c.position[0], k.x);
        EXPECT_DOUBLE_EQ(c.position[2], k.z);
        if (k.keeps)
        {
            EXPECT_NEAR(c.position[1], 0.0, 0.01) << "raised onto the linked room's floor";
            EXPECT_FLOAT_EQ(c.fallspeed, 0.0f);
        }
        else
        {
            EXPECT_DOUBLE_EQ(c.position[1], 10.0) << "back at its old position";
            EXPECT_FLOAT_EQ(c.fallspeed, 1.0f);
        }
        EXPECT_EQ(c.room, 1);
    }
}
