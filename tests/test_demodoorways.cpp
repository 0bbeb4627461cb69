// test_demodoorways.cpp: the demo's characters and the doorways of its sample world: one that
// nobody controls walks through every portal, each way, and ends on the next room's floor.
#include <gtest/gtest.h>

#include "tests/demofixture.h"
#include "tests/testutil.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace
{
class DemoDoorways : public DemoWorld
{
  protected:
    void SetUp() override
    {
        DemoWorld::SetUp();
        demo::framedelta = 3.3f;
    }
    // Whether room r has a floor under (x, z).
    static bool floorin(int r, double x, double z)
    {
        float p[3] = {(float)x, 50.0f, (float)z};
        return demo::COLL_floorroom(r, p) >= 0;
    }
};
} // namespace

// For every portal slot of every room: a character of model 1 that is not the controlled one
// starts 82.5 units before the portal on its room's side (so that no step of either pace ends on
// the portal's plane, from where the next step would count as crossing back), walks straight
// through at two paces and ends 80 units beyond it in the linked room, standing on its floor. Its
// own room has a floor under it at every step (a step without one logs "collidedwithtrino").
// Every doorway is a slot of both rooms it joins, so each is walked both ways.
TEST_F(DemoDoorways, AnUncontrolledCharacterWalksThroughEveryPortalBothWays)
{
    ASSERT_GE(demo::roomcount, 2);
    ASSERT_EQ(demo::controlled, 0);
    const int n = 3;
    int walked = 0;
    for (int r = 0; r < demo::roomcount; r++)
    {
        const ::Mesh* mesh = ::Room[r].mesh;
        ASSERT_TRUE(mesh);
        for (int k = 0; k < mesh->noofportals && k < ROOM_MAXPORTALS; k++)
        {
            const int l = ::Room[r].linkroom[k];
            if (l < 0) continue;
            const Portal& p = mesh->portals[k];
            ASSERT_EQ(p.corners[0][0], p.corners[1][0]) << "the sample portals lie in planes x = const";
            const double cx = p.centre[0], cz = p.centre[2];
            int side = 0;
            for (int s : {-1, 1})
                if (floorin(r, cx + 80.0 * s, cz) && !floorin(l, cx + 80.0 * s, cz)) side = s;
            char what[64];
            std::snprintf(what, sizeof what, "room %d slot %d to room %d, x %.0f", r, k, l, cx);
            SCOPED_TRACE(what);
            ASSERT_NE(side, 0);
            for (float pace : {3.0f, 10.0f})
            {
                SCOPED_TRACE(pace);
                demo::Character& c = demo::characters[n];
                c.type = 1;
                c.room = r;
                c.position[0] = c.previous[0] = cx + 82.5 * side;
                c.position[1] = c.previous[1] = 0.0;
                c.position[2] = c.previous[2] = cz;
                c.angles[0] = c.angles[1] = 0;
                c.angles[2] = side > 0 ? 1024 : 3072; // 1024 faces -x, 3072 +x
                c.speed = c.pushspeed = c.vspeed = 0;
                c.inair = 0;
                c.floorface = -1;
                auto past = [&]() { return -side * (c.position[0] - cx); };
                const size_t logged = testutil::readfile("debug.log").size();
                const int frames = (int)std::ceil(160.0 / pace) + 20;
                for (int f = 0; f < frames && past() < 80.0 && c.type == 1; f++)
                {
                    c.speed = pace;
                    demo::CREATURE_move(n);
                }
                ASSERT_EQ(c.type, 1) << "died in the doorway";
                EXPECT_EQ(c.room, l) << "at " << c.position[0] << " " << c.position[1] << " "
                                     << c.position[2];
                EXPECT_GE(past(), 70.0) << "held up in the doorway";
                EXPECT_NEAR(c.position[1], 0.0, 1.5) << "on the floor";
                EXPECT_EQ(testutil::readfile("debug.log").find("collidedwithtrino", logged),
                          std::string::npos)
                    << "a step without a floor";
                walked++;
            }
        }
    }
    EXPECT_EQ(walked, 2 * 2 * (demo::roomcount - 1));
}
