// test_demospheres.cpp: the characters' collision spheres in the sample world: model 1's sphere
// files, the spheres riding on the animated body, and the touches of a model-1 character: an
// attack's knock-back with the been-hit animation, the plain touch, the been-hit attacker that
// pushes no one, and the characters out of reach or without spheres.
#include "tests/demofixture.h"

#include <cmath>

namespace
{
class DemoSpheres : public DemoWorld
{
  protected:
    void SetUp() override
    {
        DemoWorld::SetUp();
        ASSERT_EQ(demo::models[1].noofspheres, 2);
        for (int n = 1; n < demo::charactercount; n++) park(n, 300 + 20.0 * n, 700);
    }
    // Character n standing still at (x, z) of room 0, facing the far wall, in animation 1.
    void park(int n, double x, double z)
    {
        demo::Character& c = demo::characters[n];
        c.position[0] = x;
        c.position[1] = 0.1;
        c.position[2] = z;
        c.angles[0] = c.angles[1] = c.angles[2] = 0;
        c.speed = c.pushspeed = 0;
        c.room = 0;
        c.timer = 0;
        if (c.type == 1) c.anim = c.nextanim = 1;
    }
};

TEST_F(DemoSpheres, ModelOnesFilesGiveAnAttackSphereAndABodySphere)
{
    const demo::Model& m = demo::models[1];
    EXPECT_EQ(m.spheregroup[0], 0);
    EXPECT_EQ(m.spheregroup[1], 1);
    EXPECT_NEAR(m.sphereradius[0], 8, 1e-3);
    EXPECT_NEAR(m.sphereradius[1], 12, 1e-3);
    for (int n = 2; n <= demo::modelcount; n++) EXPECT_EQ(demo::models[n].noofspheres, 0) << n;
}

TEST_F(DemoSpheres, TheSpheresFollowTheBodysPositionAndTurn)
{
    demo::Character& c = demo::characters[1];
    demo::SPHERE_updatespheres();
    float before[3] = {c.spherepos[0][0], c.spherepos[0][1], c.spherepos[0][2]};
    c.position[0] += 100;
    demo::SPHERE_updatespheres();
    EXPECT_NEAR(c.spherepos[0][0] - before[0], 100, 1e-3);
    EXPECT_NEAR(c.spherepos[0][1], before[1], 1e-3);
    EXPECT_FLOAT_EQ(c.oldspherepos[0][0], before[0]);
    // A quarter turn keeps the sphere's height and its distance from the axis, not its place.
    const float off[2] = {c.spherepos[0][0] - (float)c.position[0], c.spherepos[0][2] - (float)c.position[2]};
    c.angles[2] = 1024;
    demo::SPHERE_updatespheres();
    const float turned[2] = {c.spherepos[0][0] - (float)c.position[0],
                             c.spherepos[0][2] - (float)c.position[2]};
    EXPECT_NEAR(std::hypot(turned[0], turned[1]), std::hypot(off[0], off[1]), 1e-2);
    EXPECT_GT(std::fabs(turned[0] - off[0]) + std::fabs(turned[1] - off[1]), 5);
    EXPECT_NEAR(c.spherepos[0][1], before[1], 1e-3);
}

TEST_F(DemoSpheres, AnAttackKnocksTheTargetAwayAndStartsItsBeenHit)
{
    park(1, 0, 0);
    park(2, 0, 15);
    demo::characters[1].anim = demo::characters[1].nextanim = 3; // the attack, kind 3
    demo::SPHERE_updatespheres();
    const demo::Character& t = demo::characters[2];
    EXPECT_NEAR(t.pushspeed, demo::models[1].anims[3].damagefactor, 1e-4);
    EXPECT_NEAR(t.pushdirection[2], 1, 1e-4) << "away from the attacker";
    EXPECT_EQ(t.hit, 1);
    EXPECT_GT(t.flash, 0);
    EXPECT_EQ(t.nextanim, 19) << "beenhit1 starts the been-hit animation";
    // The target, its been-hit next, pushes no one back.
    EXPECT_EQ(demo::characters[1].pushspeed, 0);
    EXPECT_EQ(demo::characters[1].nextanim, 3);
    // The next frame's spheres clear the flash of the hit.
    demo::characters[1].anim = demo::characters[1].nextanim = 1;
    park(2, 200, 15);
    demo::SPHERE_updatespheres();
    EXPECT_EQ(demo::characters[2].flash, 0);
}

TEST_F(DemoSpheres, APlainTouchPushesBetweenThePositionsBy0Point1AndStartsNoBeenHit)
{
    park(1, 0, 0);
    park(2, 0, 15);
    demo::SPHERE_updatespheres();
    // 1 pushes 2 by 0.1; then 2, already moving at 0.1, pushes 1 back by 0.1 + 0.5 x 0.1.
    const float expected[3] = {0, 0.15f, 0.1f};
    for (int n : {1, 2})
    {
        const demo::Character& c = demo::characters[n];
        EXPECT_NEAR(c.pushspeed, expected[n], 1e-4) << n;
        EXPECT_NEAR(c.pushdirection[2], n == 2 ? 1 : -1, 1e-4) << n;
        EXPECT_EQ(c.nextanim, 1) << n;
    }
}

TEST_F(DemoSpheres, TheAttackersSpeedsAddToTheKnockBackUpToFourTimesTheTopSpeed)
{
    park(1, 0, 0);
    park(2, 0, 15);
    demo::Character& a = demo::characters[1];
    a.anim = a.nextanim = 3;
    a.speed = 6;
    a.pushspeed = 4;
    demo::SPHERE_updatespheres();
    EXPECT_NEAR(demo::characters[2].pushspeed, 0.5f * 10 + demo::models[1].anims[3].damagefactor, 1e-4);
    demo::characters[2].pushspeed = 39.5f;
    demo::SPHERE_updatespheres();
    EXPECT_FLOAT_EQ(demo::characters[2].pushspeed, 4 * demo::models[1].maxspeed);
}

TEST_F(DemoSpheres, NoTouchOutOfReachOrWithoutSpheresAndNoKnockBackWhileBeingHit)
{
    struct Case
    {
        const char* what;
        int target;
        double x, z;
        int attackeranim;
    } cases[] = {
        {"out of reach", 2, 200, 0, 3},
        {"a model without spheres", 3, 0, 15, 3},
        {"an attacker in its been-hit animation", 2, 0, 15, 19},
    };
    for (const Case& k : cases)
    {
        for (int n = 1; n < demo::charactercount; n++) park(n, 300 + 20.0 * n, 700);
        park(1, 0, 0);
        park(k.target, k.x, k.z);
        demo::characters[1].anim = demo::characters[1].nextanim = k.attackeranim;
        demo::characters[k.target].pushspeed = 0;
        demo::SPHERE_updatespheres();
        EXPECT_EQ(demo::characters[k.target].pushspeed, 0) << k.what;
        EXPECT_EQ(demo::characters[k.target].hit, 0) << k.what;
    }
}
} // namespace
