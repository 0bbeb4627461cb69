// test_democharacter.cpp: the demo's characters in the sample world: the start placement, the
// frame sequences of the frame-range models, settling onto the floor, the flyer's bank, death
// behind a doorway with no floor, the control key's cycle, the camera behind a walker and a
// flyer, the on-screen test of the scaled box, and the values of "creature.txt" taken only when
// they fit.
#include <gtest/gtest.h>

#include "tests/demofixture.h"
#include "core/maths.h"

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace
{
class DemoCharacter : public DemoWorld
{
  protected:
    void SetUp() override
    {
        DemoWorld::SetUp();
        ASSERT_EQ(demo::modelcount, 4);
        ASSERT_EQ(demo::charactercount, 6);
        demo::framedelta = 3.3f;
    }
    // "creature.txt" rewritten with model n's scale changed (its row's twelfth value).
    void rewritemodelscale(int n, float scale)
    {
        const char* path = "data/objects/creatures/creature.txt";
        std::ifstream in(path);
        std::vector<std::string> tok;
        for (std::string w; in >> w;) tok.push_back(w);
        // Three label-value pairs, sixteen headings, then sixteen values a model.
        const size_t at = 6 + 16 + (size_t)(n - 1) * 16 + 11;
        ASSERT_LT(at, tok.size());
        tok[at] = std::to_string(scale);
        std::ofstream out(path, std::ios::trunc);
        for (const std::string& w : tok) out << w << "\n";
    }
    // A frame-range character of model m standing still at x, z of room 0.
    int standing(int m)
    {
        demo::Character& c = demo::characters[3];
        c.type = m;
        c.speed = c.pushspeed = 0;
        c.attack = 0;
        c.frame = demo::models[m].walkframes + 1;
        c.nextframe = c.frame + 1;
        c.timer = 0;
        return 3;
    }
};

TEST_F(DemoCharacter, StartPlacementKeepsModelOneForTheFirstTwoAndPutsEveryoneOnTheFloor)
{
    EXPECT_EQ(demo::characters[1].type, 1);
    EXPECT_EQ(demo::characters[2].type, 1);
    for (int n = 3; n < 6; n++)
    {
        const demo::Character& c = demo::characters[n];
        EXPECT_GE(c.type, 3) << n;
        EXPECT_LE(c.type, 4) << n;
        EXPECT_GE(c.floorface, 0) << n;
        EXPECT_NEAR(c.position[1], 0.1, 1e-4) << n;
    }
    EXPECT_LT(demo::characters[6].type, 0);
}

TEST_F(DemoCharacter, FewerThanFourModelsPlaceOnlyTheFirstTwo)
{
    demo::modelcount = 3;
    demo::CREATURE_placestartcharacters();
    EXPECT_EQ(demo::characters[1].type, 1);
    EXPECT_EQ(demo::characters[2].type, 1);
    EXPECT_LT(demo::characters[3].type, 0);
}

TEST_F(DemoCharacter, FrameSequencesOfWalkIdleAndAttack)
{
    const demo::Model& m3 = demo::models[3]; // walk 6, idle 4, attack 8
    struct Case
    {
        const char* what;
        int model;
        bool moving, attacking;
        int steps;
        std::vector<int> frames; // the current frame after each advance
        bool idling = false;
    } cases[] = {
        {"walking runs 1 to 6 and round", 3, true, false, 8, {2, 3, 4, 5, 6, 1, 2, 3}},
        {"attacking runs the attack frames and returns to the stand",
         3,
         false,
         true,
         9,
         {12, 13, 14, 15, 16, 17, 18, 7, 7}},
        {"model 2's attack ends 16 frames early", 2, false, true, 5, {16, 17, 18, 7, 7}},
        {"idling runs the idle frames and returns to the stand", 3, false, false, 4, {8, 9, 10, 7}, true},
    };
    for (const Case& k : cases)
    {
        const int n = standing(k.model);
        demo::Character& c = demo::characters[n];
        const demo::Model& m = demo::models[k.model];
        if (k.attacking) demo::CREATURE_startattack(n);
        if (k.moving) c.frame = 1;
        if (k.idling)
        {
            c.idle = 2;
            c.frame = m.walkframes + 1;
            c.nextframe = c.frame + 1;
        }
        std::vector<int> seen;
        for (int s = 0; s < k.steps; s++)
        {
            if (k.moving) c.speed = 1;
            c.timer = m.framelength; // past the frame length - 2: the frame advances
            demo::CREATURE_framerange(n);
            seen.push_back(c.frame);
        }
        EXPECT_EQ(seen, k.frames) << k.what;
    }
    (void)m3;
}

TEST_F(DemoCharacter, AStandingCharacterHoldsItsStandFrameUntilItsIdleStarts)
{
    const int n = standing(3);
    demo::Character& c = demo::characters[n];
    c.idle = 1;
    int idled = 0;
    for (int s = 0; s < 400 && !idled; s++)
    {
        c.timer = 5;
        demo::CREATURE_framerange(n);
        if (c.idle == 2)
            idled = 1;
        else
        {
            EXPECT_EQ(c.frame, 7);
            EXPECT_EQ(c.timer, 0);
        }
    }
    EXPECT_TRUE(idled);
}

TEST_F(DemoCharacter, AWalkerSettlesOntoItsFloorLoggingEachStep)
{
    demo::Character& c = demo::characters[1];
    c.position[1] = 40;
    for (int f = 0; f < 30; f++) demo::CREATURE_update(1);
    EXPECT_NEAR(c.position[1], 0, 0.1);
    EXPECT_EQ(c.vspeed, 0);
    EXPECT_GE(c.floorface, 0);
}

TEST_F(DemoCharacter, AFlyersBankReturnsToLevelInStepsOfFifteen)
{
    int n = 0;
    for (int k = 3; k < 6 && !n; k++)
        if (demo::models[demo::characters[k].type].flyer) n = k;
    if (!n)
    {
        n = 3;
        demo::characters[3].type = 3; // the imp flies
    }
    demo::Character& c = demo::characters[n];
    c.bankvalue = 100;
    std::vector<int> banks;
    for (int f = 0; f < 8; f++)
    {
        demo::CREATURE_update(n);
        banks.push_back(c.bankvalue);
    }
    EXPECT_EQ(banks, (std::vector<int>{85, 70, 55, 40, 25, 10, 0, 0}));
    EXPECT_EQ(c.angles[0], 0);
}

TEST_F(DemoCharacter, WalkingThroughADoorwayIntoARoomWithoutFloorKillsAndReleasesIt)
{
    // Room 1 loses its floor: every face of its mesh is moved far away.
    ::Mesh* m = ::Room[1].mesh;
    ASSERT_TRUE(m);
    for (int v = 0; v < m->noofvertices; v++) m->vertices[v].y += 100000;
    demo::Character& c = demo::characters[1];
    c.position[0] = 390;
    c.position[1] = 0;
    c.position[2] = 0;
    c.angles[2] = 3072; // facing +x, toward the doorway at x = 400
    demo::controlled = demo::camera.follow = 1;
    for (int f = 0; f < 10 && c.type == 1; f++)
    {
        c.speed = 10;
        demo::CREATURE_update(1);
    }
    EXPECT_EQ(c.type, 0);
    EXPECT_EQ(demo::controlled, 0);
    EXPECT_EQ(demo::camera.follow, 0);
    const double x = c.position[0];
    demo::CREATURE_update(1);
    EXPECT_EQ(c.position[0], x) << "a dead character is no longer updated";
}

TEST_F(DemoCharacter, ControlCyclesThroughTheLiveCharactersAndSkipsTheDead)
{
    demo::charactercount = 4; // characters 1 to 3
    std::vector<int> seen;
    for (int i = 0; i < 4; i++)
    {
        demo::CREATURE_takenext();
        seen.push_back(demo::controlled);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 1}));
    demo::characters[2].type = 0;
    demo::CREATURE_takenext();
    EXPECT_EQ(demo::controlled, 3);
    for (int n = 1; n < 4; n++) demo::characters[n].type = 0;
    demo::controlled = 0;
    demo::CREATURE_takenext();
    EXPECT_EQ(demo::controlled, 0) << "none left: nothing happens";
}

// The rat (model 4) is a box 16 tall in its mesh file, at scale 0.5: its standing height (its
// first frame's, scaled at load) is 8. Behind a walker the camera sits 2 x 8 = 16 above it,
// behind a flyer 1.5 x 8 = 12, and in both 2 x 8 = 16 back along its facing (+z at yaw 0).
// Rewritten at scale 2 the rat stands 32 tall: the camera sits 64 (48) above it and 64 back.
TEST_F(DemoCharacter, TheCameraSitsTwiceTheStandingHeightAboveAWalkerAndOneAndAHalfAboveAFlyer)
{
    struct Case
    {
        float scale;
        int flyer;
        float height, back;
    } cases[] = {{0.5f, 0, 16, 16}, {0.5f, 1, 12, 16}, {2.0f, 0, 64, 64}, {2.0f, 1, 48, 64}};
    for (const Case& k : cases)
    {
        if (demo::models[4].scale != k.scale)
        {
            rewritemodelscale(4, k.scale);
            demo::DEMO_loadworld();
        }
        demo::Character& c = demo::characters[3];
        c.type = 4;
        demo::models[4].flyer = k.flyer;
        c.position[0] = 0;
        c.position[1] = 0;
        c.position[2] = 200;
        c.angles[0] = c.angles[1] = c.angles[2] = 0;
        demo::controlled = demo::camera.follow = 3;
        demo::CAMERA_behind(&demo::camera);
        EXPECT_NEAR(demo::camera.position[1], k.height, 1e-3) << k.scale << " " << k.flyer;
        EXPECT_NEAR(demo::camera.position[0], 0, 1e-3) << k.scale << " " << k.flyer;
        EXPECT_NEAR(demo::camera.position[2], 200 - k.back, 1e-3) << k.scale << " " << k.flyer;
        EXPECT_EQ(demo::camera.angles[1], 4096 - 150) << k.scale << " " << k.flyer;
    }
}

// A character's eye point is its position raised by half its current frame's height times its
// model's scale. The rat at scale 2 stands 32 tall in its first frame (16 in its file, scaled at
// load), so its eye is 0.5 x 32 x 2 = 32 above it; a shot from it starts 32 up as well.
TEST_F(DemoCharacter, TheEyeAndTheFirePointOfAScaleTwoModelAreRaisedByItsScaledHeightTimesTheScale)
{
    rewritemodelscale(4, 2.0f);
    demo::DEMO_loadworld();
    ASSERT_FLOAT_EQ(demo::models[4].scale, 2.0f);
    demo::Character& c = demo::characters[3];
    c.type = 4;
    c.frame = 1;
    c.nextframe = 2;
    c.room = 0;
    c.position[0] = 0;
    c.position[1] = 50;
    c.position[2] = 100;
    c.angles[0] = c.angles[1] = c.angles[2] = 0;
    c.speed = 5;
    c.pushspeed = 0;
    c.vspeed = 0;
    demo::CREATURE_move(3);
    EXPECT_NEAR(c.preveye[1] - c.previous[1], 32, 1e-3);
    EXPECT_NEAR(c.preveye[0], 0, 1e-3);
    EXPECT_NEAR(c.preveye[2], 100, 1e-3);
    demo::BLAST_reset();
    demo::currentblast = 1;
    c.position[1] = 50;
    demo::CREATURE_fire(3, 0.5f * demo::MODEL_frameheight(4, 1));
    int made = -1;
    for (int i = 1; i < demo::projectilecount; i++)
        if (demo::projectiles[i].type >= 1) made = i;
    ASSERT_GT(made, 0);
    EXPECT_NEAR(demo::projectiles[made].previous[1], 50 + 32, 1e-3);
}

// A character is drawn when a corner of its box shows on the screen: half its frame's width and
// depth either side of it and its frame's height above it, each times its model's scale. The rat
// is 10 wide, 16 high and 24 deep in its file and is scaled at load, so at scale s its box reaches
// 5 s^2 either side in x, 12 s^2 in z and 16 s^2 up. The camera looks along +z from the origin with
// the focal length 384; a point at depth z shows while |x| <= 320 z / 384 and |y| <= 240 z / 384.
// The rat stands 400 ahead, just beyond each edge of the screen: half a unit short of the box's
// reach it is drawn, half a unit past it not.
TEST_F(DemoCharacter, ACharacterJustOffTheScreenIsDrawnWhileItsScaledBoxReachesOntoIt)
{
    const float savedfov = fov;
    for (float scale : {0.5f, 1.0f, 2.0f})
    {
        rewritemodelscale(4, scale);
        demo::DEMO_loadworld();
        ASSERT_FLOAT_EQ(demo::models[4].scale, scale);
        fov = 384;
        ::Room[0].visible = 1;
        for (int a = 0; a < 3; a++) ::Room[0].viewerpos[a] = 0, ::Room[0].viewerangles[a] = 0;
        const float s2 = scale * scale;
        const float hx = 5 * s2, hz = 12 * s2, h = 16 * s2, z = 400;
        // The far corners decide: the screen is widest there.
        const float xedge = 320 * (z + hz) / 384, yedge = 240 * (z + hz) / 384;
        const struct
        {
            const char* edge;
            float x, y;   // the position with the box just reaching onto the screen
            float out[2]; // the way off the screen
        } edges[] = {
            {"left", -xedge - hx, -h / 2, {-1, 0}},
            {"right", xedge + hx, -h / 2, {1, 0}},
            {"top", 0, yedge, {0, 1}},
            {"bottom", 0, -yedge - h, {0, -1}},
        };
        for (const auto& e : edges)
            for (float beyond : {-0.5f, 0.5f})
            {
                demo::Character& c = demo::characters[3];
                c.type = 4;
                c.room = 0;
                c.frame = 1;
                c.nextframe = 2;
                c.timer = 0;
                c.angles[0] = c.angles[1] = c.angles[2] = 0;
                c.position[0] = e.x + beyond * e.out[0];
                c.position[1] = e.y + beyond * e.out[1];
                c.position[2] = z;
                demo::controlled = 0;
                const int lod = demo::CREATURE_draw(nullptr, 3, 320, 240);
                if (beyond < 0)
                    EXPECT_GT(lod, 0) << "scale " << scale << ", " << e.edge << " edge, its box reaching in";
                else
                    EXPECT_EQ(lod, 0) << "scale " << scale << ", " << e.edge << " edge, its box short of it";
            }
    }
    fov = savedfov;
}

TEST_F(DemoCharacter, WanderingGivesUpAfterAHundredTriesWithNoFloorNear)
{
    demo::wander = 1;
    demo::Character& c = demo::characters[3];
    c.position[0] = 100000; // no floor within 500 anywhere
    c.speed = 0;
    for (int a = 0; a < 3; a++) c.target[a] = (float)c.position[a];
    demo::CREATURE_wander(3);
    EXPECT_EQ(c.wanderstate, 0);
    EXPECT_EQ(c.speed, 0);
}

TEST_F(DemoCharacter, ACharactersOwnShotsGoInItsOwnRoomNotTheCameras)
{
    // Character 3 in room 2 (x 800 to 1200 of the shared frame) while the camera is in room 0.
    demo::Character& c = demo::characters[3];
    c.room = 2;
    c.position[0] = 1000;
    c.position[1] = 0.1;
    c.position[2] = 0;
    ASSERT_EQ(currentroom, 0);
    demo::BLAST_reset();
    demo::currentblast = 1;
    demo::CREATURE_fire(3, 20);
    ASSERT_EQ(demo::projectilecount, 2) << "made over room 2's floor";
    EXPECT_EQ(demo::projectiles[1].room, 2);
    EXPECT_NEAR(demo::projectiles[1].position[1], 0.1 + 20 * demo::models[c.type].scale, 1e-3);
}

TEST_F(DemoCharacter, AModelOutsideTheTableFallsBackToARandomOne)
{
    demo::extramodel = 17; // the third header value names no model
    demo::CREATURE_placestartcharacters();
    for (int n = 3; n < 6; n++)
    {
        EXPECT_GE(demo::characters[n].type, 3) << n;
        EXPECT_LE(demo::characters[n].type, 4) << n;
    }
}

TEST_F(DemoCharacter, AFrameRateOfZeroOrLessCountsAsOne)
{
    for (int rate : {0, -5})
    {
        for (int m = 1; m <= 4; m++) demo::models[m].framerate = rate;
        demo::extramodel = 3;
        demo::CREATURE_placestartcharacters();
        for (int n = 1; n < 6; n++) EXPECT_EQ(demo::characters[n].period, 100) << rate << " " << n;
    }
}

TEST_F(DemoCharacter, ModelOnesGesturesStartTheAnimationsThatFollowAndTheReleaseFires)
{
    demo::Character& c = demo::characters[1];
    ASSERT_EQ(c.anim, 1);
    demo::CREATURE_gesture("lbutton", 0, 1);
    EXPECT_EQ(c.nextanim, 2) << "the walk follows the stand";
    EXPECT_FLOAT_EQ(c.speed, 2.0f);
    demo::CREATURE_gesture("rbutton1", 0, 1);
    EXPECT_EQ(c.nextanim, 2) << "the release follows only the cast";
    // The walk's forward speed is held at its thrust x the model's maximum speed.
    for (int i = 0; i < 20; i++) demo::CREATURE_gesture("lbutton", 0, 1);
    EXPECT_FLOAT_EQ(c.speed, demo::models[1].anims[2].forwardthrust * demo::models[1].maxspeed);
    // Started from the cast (17), the release fires the current projectile type.
    demo::BLAST_reset();
    demo::currentblast = 1;
    c.anim = 17;
    c.position[1] = 0;
    demo::CREATURE_gesture("rbutton1", 0, 1);
    EXPECT_EQ(c.nextanim, 18);
    EXPECT_EQ(demo::projectiles[1].type, 1);
    EXPECT_EQ(demo::projectiles[1].room, c.room);
}

TEST_F(DemoCharacter, TurnsAreQuarteredDuringAnAttack)
{
    demo::Character& c = demo::characters[1];
    c.angles[2] = 1000;
    demo::CREATURE_gesture("mouseright_small", 40, 1);
    const int full = 1000 - c.angles[2];
    c.angles[2] = 1000;
    c.nextanim = 3; // an attack (kind 3) comes next
    demo::CREATURE_gesture("mouseright_small", 40, 1);
    const int rate = demo::models[1].anims[4].turnrate;
    ASSERT_GT(rate, 0);
    // Standing, the turn moves by the value, then again as it starts the turn animation.
    EXPECT_EQ(full, 2 * 40 * rate);
    // With an attack next the value is quartered and the turn is not started.
    EXPECT_EQ(1000 - c.angles[2], 10 * rate);
}
} // namespace
