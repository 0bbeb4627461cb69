// test_leveleffects.cpp: the level's frame routine (the frame count, the clouds only in a room
// that shows them, the pulsing surfaces' phases, the thunder count) and the level objects' draw,
// which leaves the clouds out of the transparent pass.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/globals.h"
#include "core/maths.h"
#include "core/surface.h"
#include "game/frame.h"
#include "game/leveleffects.h"
#include "tests/renderfixture.h"
#include "world/clouds.h"
#include "world/sky.h"

namespace
{
class LevelEffects : public ::testing::Test
{
  protected:
    Surface saved[MAXSURFACES];
    void SetUp() override
    {
        memcpy(saved, surfacestatics, sizeof saved);
        memset(surfacestatics, 0, sizeof surfacestatics);
        levelframes = 0;
        thundercounter = 0;
        roomclouds = 0;
        noofclouds = 0;
        noofcloudtypes = 0;
    }
    void TearDown() override
    {
        memcpy(surfacestatics, saved, sizeof saved);
        levelframes = thundercounter = roomclouds = noofclouds = 0;
    }
    // One cloud going east at one unit a frame.
    static void onecloud()
    {
        clouds[1] = Cloud{};
        clouds[1].direction = 2;
        clouds[1].speed = 1;
        clouds[1].xmin = -1000;
        clouds[1].xmax = 1000;
        clouds[1].zmin = -1000;
        clouds[1].zmax = 1000;
        noofclouds = 1;
    }
};
} // namespace

TEST_F(LevelEffects, CloudsMoveOnlyWhereTheRoomShowsThem)
{
    onecloud();
    GAME_updatelevel();
    EXPECT_FLOAT_EQ(clouds[1].position[0], 0) << "the room shows no clouds";
    roomclouds = 1;
    GAME_updatelevel();
    EXPECT_FLOAT_EQ(clouds[1].position[0], 1);
    EXPECT_EQ(levelframes, 2);
}

TEST_F(LevelEffects, PulsingSurfacesTurnTheirPhaseByTheirPulseStep)
{
    struct Case
    {
        int animation, step, frames, phase;
    } cases[] = {
        {SANIM_PULSEIN, 100, 40, 4000}, {SANIM_PULSEIN, 100, 41, 4},  {SANIM_PULSEOUT, 7, 3, 21},
        {SANIM_PULSEINOUT, 100, 41, 4}, {SANIM_PULSEINOUT, 0, 41, 0}, {SANIM_WATER, 100, 5, 0},
        {SANIM_NONE, 100, 5, 0},
    };
    for (const Case& c : cases)
    {
        Surface& s = surfacestatics[3];
        s.animation = c.animation;
        s.pulsestep = c.step;
        s.animationamount = 55.0f; // not the pulse step
        s.phase = 0;
        for (int f = 0; f < c.frames; f++) GAME_updatelevel();
        EXPECT_EQ(s.phase, c.phase) << "kind " << c.animation << " step " << c.step << " frames " << c.frames;
    }
}

TEST_F(LevelEffects, ThunderCountRunsDownToZero)
{
    thundercounter = 3;
    const int want[] = {2, 1, 0, 0};
    for (int w : want)
    {
        GAME_updatelevel();
        EXPECT_EQ(thundercounter, w);
    }
}

TEST_F(LevelEffects, CloudsAreDrawnInTheOpaquePassOnly)
{
    MATHS_buildsintable();
    TestDevice dev(16, 16, true);
    TestMesh quad({TestGroup({{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}}, {0, 1, 2, 0, 2, 3})});
    CloudStatic& s = cloudstatics[1];
    s.mesh = quad.m;
    std::vector<Float3> store(quad.m.vertices, quad.m.vertices + 4);
    s.meshverts = store.data();
    onecloud();
    clouds[1].position[1] = 77;
    roomclouds = 1;
    // The draw places the cloud mesh at each cloud: in pass B it is left where it was.
    GAME_setpassB();
    GAME_drawlevelobjects(dev.device, 8, 8);
    EXPECT_FLOAT_EQ(s.mesh.vertices[0].y, 0);
    GAME_setpassA();
    roomclouds = 0;
    GAME_drawlevelobjects(dev.device, 8, 8);
    EXPECT_FLOAT_EQ(s.mesh.vertices[0].y, 0) << "the room shows no clouds";
    roomclouds = 1;
    GAME_drawlevelobjects(dev.device, 8, 8);
    EXPECT_FLOAT_EQ(s.mesh.vertices[0].y, 77);
    s.mesh = Mesh{};
    s.meshverts = nullptr;
}
