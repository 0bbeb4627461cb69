// test_leveleffects.cpp: the level's frame routine (its steps in order, the frame count, the
// clouds only in a room that shows them, the pulsing surfaces' phases, the rain round the player's
// creature, the thunder count) and the level objects' draw, which leaves the clouds out of the
// transparent pass.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "core/blasts.h"
#include "core/creatures.h"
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
    LevelCalls savedcalls = levelcalls;
    void SetUp() override
    {
        savedcalls = levelcalls;
        RainIntensity = 0;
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
        levelframes = thundercounter = roomclouds = noofclouds = RainIntensity = 0;
        levelcalls = savedcalls;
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

namespace
{
// What the recording stubs saw, in order.
std::vector<std::string> calls;
// The random numbers the rain draws, in order; a draw past the end is recorded as a fault.
std::deque<int> draws;
int drawsleft()
{
    return (int)draws.size();
}
int recordedrandom()
{
    if (draws.empty())
    {
        calls.push_back("random past the end");
        return 0;
    }
    const int r = draws.front();
    draws.pop_front();
    return r;
}
struct Drop
{
    int type, room, owner;
    float position[3];
    int angles[3];
};
std::vector<Drop> drops;
// Refuses the drop of this call (from 0), -1 none.
int refused = -1;
int recordedblast(int type, int room, const float position[3], const int angles[3], int owner)
{
    calls.push_back("blast phase " + std::to_string(surfacestatics[3].phase));
    drops.push_back(
        Drop{type, room, owner, {position[0], position[1], position[2]}, {angles[0], angles[1], angles[2]}});
    if ((int)drops.size() - 1 == refused) return -1;
    const int slot = (int)drops.size();
    blasts[slot].speed = 2.0f;
    return slot;
}
void recordedclouds()
{
    calls.push_back("clouds frame " + std::to_string(levelframes) + " pulse " + std::to_string(pulsephase) +
                    " phase " + std::to_string(surfacestatics[3].phase));
}
void recordedsound(const char* name)
{
    calls.push_back(std::string("sound ") + name + " blasts " + std::to_string(drops.size()));
}
void recordall()
{
    calls.clear();
    draws.clear();
    drops.clear();
    refused = -1;
    levelcalls = LevelCalls{recordedclouds, recordedblast, recordedsound, recordedrandom};
}
} // namespace

TEST_F(LevelEffects, StepsRunInOrder)
{
    recordall();
    onecloud();
    roomclouds = 1;
    surfacestatics[3].animation = SANIM_PULSEOUT;
    surfacestatics[3].pulsestep = 9;
    RainIntensity = 1;
    draws = {0, 0, 0, 0};
    thundercounter = 1;
    pulsephase = 0;
    healthtarget = 100.0f;
    GAME_updatelevel();
    // The frame count and the pulse phase before the clouds, the clouds before the pulses, the
    // pulses before the rain, the thunder last.
    const std::vector<std::string> want = {"clouds frame 1 pulse 64 phase 0", "blast phase 9",
                                           "sound data\\sounds\\thunder.pcm blasts 1"};
    EXPECT_EQ(calls, want);
}

TEST_F(LevelEffects, RainFallsRoundThePlayersCreature)
{
    recordall();
    Creature savedplayer = cc[1];
    const int savedroom = currentroom;
    playerno = 1;
    currentroom = 2;
    cc[1].position[0] = 100;
    cc[1].position[1] = 20;
    cc[1].position[2] = -300;
    cc[1].direction[2] = 1234;
    RainIntensity = 3;
    refused = 1;
    // Drop 1 at the far ends of each draw, drop 2 refused (no speed draw), drop 3 at the near ends
    // with numbers above the ranges.
    draws = {99, 49, 0, 9, 5, 6, 7, 150, 100, 299, 0, 77};
    GAME_updatelevel();
    EXPECT_EQ(drawsleft(), 1) << "three draws a drop and one a created drop";
    ASSERT_EQ(drops.size(), 3u);
    struct Want
    {
        float x, y, z;
    } want[] = {{51, 169, -250}, {145, 126, -257}, {100, 120, -349}};
    for (int i = 0; i < 3; i++)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(drops[i].type, LEVEL_RAINDROP);
        EXPECT_EQ(drops[i].room, 2);
        EXPECT_EQ(drops[i].owner, -1);
        EXPECT_FLOAT_EQ(drops[i].position[0], want[i].x);
        EXPECT_FLOAT_EQ(drops[i].position[1], want[i].y);
        EXPECT_FLOAT_EQ(drops[i].position[2], want[i].z);
        EXPECT_EQ(drops[i].angles[0], 0);
        EXPECT_EQ(drops[i].angles[1], 3500);
        EXPECT_EQ(drops[i].angles[2], 1234);
    }
    EXPECT_FLOAT_EQ(blasts[1].speed, 2.0f * 1.2f);
    EXPECT_FLOAT_EQ(blasts[3].speed, 2.0f * 0.3f);

    // No rain: nothing drawn, nothing made.
    recordall();
    RainIntensity = 0;
    draws = {1, 2, 3};
    GAME_updatelevel();
    EXPECT_TRUE(drops.empty());
    EXPECT_EQ(drawsleft(), 3);
    EXPECT_TRUE(calls.empty());
    blasts[1] = blasts[3] = Blast{};
    cc[1] = savedplayer;
    currentroom = savedroom;
}

TEST_F(LevelEffects, ThunderSoundsTenFramesAfterAFlash)
{
    recordall();
    thundercounter = 10; // as a flash sets it
    for (int frame = 1; frame <= 15; frame++)
    {
        GAME_updatelevel();
        EXPECT_EQ(calls.size(), frame >= 10 ? 1u : 0u) << "frame " << frame;
    }
}

TEST_F(LevelEffects, PulsePhaseRunsFasterAsTheHealthTargetFalls)
{
    struct Case
    {
        float health;
        int step;
    } cases[] = {{100.0f, 64}, {0.0f, 564}, {50.9f, 314}, {80.0f, 164}};
    for (const Case& c : cases)
    {
        pulsephase = 1000;
        healthtarget = c.health;
        GAME_updatelevel();
        EXPECT_EQ(pulsephase, 1000 + c.step) << c.health;
    }
    healthtarget = 0.0f;
    pulsephase = 0;
}
