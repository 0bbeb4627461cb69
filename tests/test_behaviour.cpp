// test_behaviour.cpp: the built-in behaviour (enemies by side, giving a target up by aggression,
// the abilities open from the current animation and the heading window, following the player
// character), the circling blasts and when they go, and a fight on a small floor: a creature
// behind the player character turns, takes it as its target and strikes by gestures.
#include <cmath>

#include "core/roomtable.h"
#include "core/timer.h"
#include "game/behaviour.h"
#include "game/combat.h"
#include "game/creatureanim.h"
#include "game/creatureupdate.h"
#include "game/steering.h"
#include "game/targets.h"
#include "tests/fightfixture.h"
#include "tests/floorfixture.h"
#include "world/spheres.h"
#include "world/worldimports.h"

using namespace fight;

TEST_F(Fight, EnemiesBySideAndAlliesAttack)
{
    struct Case
    {
        const char* what;
        int side, otherside; // of creature 2 and candidate 3; the player's side is 1
        int allies;
        int expect; // the target creature 2 takes, 0 none
    } cases[] = {
        {"a monster finds the player", 2, 0, 0, 1},
        {"a monster finds an ally of the player", 2, 1, 0, 3},
        {"two monsters of other sides", 2, 5, 1, 1}, // still only the player
        {"an ally waits while allies do not attack", 1, 2, 0, 0},
        {"an ally attacks a monster", 1, 2, 1, 3},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        place(2, 2, 0, 0, 100);
        cc[2].side = k.side;
        noofcreatures = 4;
        place(3, 2, 0, 0, 60); // nearer than the player
        if (k.otherside)
            cc[3].side = k.otherside;
        else
            cc[3].type = -1;
        alliesattack = k.allies;
        CREATURE_findenemy(2);
        EXPECT_EQ(cc[2].targetcreature, k.expect);
    }
    // Out of hearing, or in another room: the target stays as it was.
    place(2, 2, 0, 0, 100);
    cc[2].targetcreature = 0;
    cc[3].type = -1;
    creaturestatics[2].hearing = 50.0f;
    CREATURE_findenemy(2);
    EXPECT_EQ(cc[2].targetcreature, 0);
    creaturestatics[2].hearing = 800.0f;
    cc[1].room = 1;
    CREATURE_findenemy(2);
    EXPECT_EQ(cc[2].targetcreature, 0);
}

// Two enemies at the same distance: the first in the table is kept; a nearer one wins.
TEST_F(Fight, EnemyChoiceKeepsTheFirstOfEqualDistances)
{
    struct Case
    {
        double allyz; // of creature 3, an ally of the player; the player is 20 from creature 2
        int expect;
    } cases[] = {{40, 1}, {0, 1}, {39, 3}, {41, 1}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.allyz);
        noofcreatures = 4;
        place(3, 2, 0, 0, k.allyz);
        cc[3].side = cc[1].side;
        cc[2].targetcreature = 0;
        CREATURE_findenemy(2);
        EXPECT_EQ(cc[2].targetcreature, k.expect);
    }
}

// A creature with a target looks again: always when the target is of its own side while allies
// attack, and one time in 10 when rand() % 5 + 5 is below an aggression above 5.
TEST_F(Fight, ChosenTargetIsLookedAtAgain)
{
    struct Case
    {
        const char* what;
        int aggression, chasedside, allies;
        int low, high; // of 1000 calls, those that took the nearer player instead
    } cases[] = {
        {"aggression 10: one time in 10", 10, 1, 0, 70, 130},
        {"aggression 6: one time in 50", 6, 1, 0, 8, 35},
        {"aggression 5: never", 5, 1, 0, 0, 0},
        {"one of its own side while allies attack", 0, 2, 1, 1000, 1000},
        {"one of its own side while allies do not", 0, 2, 0, 0, 0},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        noofcreatures = 4;
        place(3, 2, 0, 0, 120); // 100 from creature 2, the player 20
        cc[3].side = k.chasedside;
        creaturestatics[2].aggression = k.aggression;
        alliesattack = k.allies;
        srand(11);
        int taken = 0;
        for (int i = 0; i < 1000; i++)
        {
            cc[2].targetcreature = 3;
            CREATURE_choosetarget(2);
            taken += cc[2].targetcreature == 1 ? 1 : 0;
        }
        EXPECT_GE(taken, k.low);
        EXPECT_LE(taken, k.high);
    }
    alliesattack = 0;
}

// Without a target a creature looks for one time in 4, then when rand() % 10 is below its
// aggression; after an attack it gives the target up when rand() % 11 exceeds the aggression,
// standing where it is with x + 0.1.
TEST_F(Fight, LookingForAndGivingUpTargetsByAggression)
{
    struct Look
    {
        int aggression, low, high; // of 2000 calls, those that took the player
    } looks[] = {{10, 400, 600}, {5, 180, 320}, {0, 0, 0}};
    for (const Look& k : looks)
    {
        SCOPED_TRACE(k.aggression);
        creaturestatics[2].aggression = k.aggression;
        srand(21);
        int found = 0;
        for (int i = 0; i < 2000; i++)
        {
            cc[2].targetcreature = 0;
            CREATURE_choosetarget(2);
            found += cc[2].targetcreature == 1 ? 1 : 0;
        }
        EXPECT_GE(found, k.low);
        EXPECT_LE(found, k.high);
    }
    struct Use
    {
        int aggression, low, high; // of 1000 uses, those that gave the target up
    } uses[] = {{10, 0, 0}, {5, 400, 510}, {0, 860, 960}};
    for (const Use& k : uses)
    {
        SCOPED_TRACE(k.aggression);
        creaturestatics[2].aggression = k.aggression;
        srand(22);
        int gaveup = 0;
        for (int i = 0; i < 1000; i++)
        {
            place(2, 2, 0, 0, 20);
            cc[2].targetcreature = 1;
            cc[2].target[0] = 7;
            cc[2].target[2] = 7;
            CREATURE_useability(2);
            if (cc[2].targetcreature != 0) continue;
            gaveup++;
            EXPECT_FLOAT_EQ(cc[2].target[0], (float)cc[2].position[0] + 0.1f);
            EXPECT_FLOAT_EQ(cc[2].target[2], (float)cc[2].position[2]);
            EXPECT_EQ(cc[2].targetroom, cc[2].room);
        }
        EXPECT_GE(gaveup, k.low);
        EXPECT_LE(gaveup, k.high);
    }
}

// While its current animation is an attack (kinds 3, 8, 9) a creature does not steer toward its
// target; standing, it does.
TEST_F(Fight, NoSteeringDuringAnAttack)
{
    creaturestatics[2].aggression = 20;
    struct Case
    {
        int anim;
        bool steers;
    } cases[] = {{STAND, true}, {STRIKE, false}, {LUNGE, false}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.anim);
        int turned = 0;
        for (int seed = 1; seed <= 20; seed++)
        {
            place(2, 2, 0, 0, 20); // facing +z, the player behind it: no attack is open
            cc[2].anim = cc[2].nextanim = k.anim;
            cc[2].aimode = -1;
            cc[2].targetcreature = 1;
            srand(seed);
            CREATURE_builtinai(2);
            turned += cc[2].turning == 2 ? 1 : 0;
        }
        if (k.steers)
            EXPECT_GE(turned, 18);
        else
            EXPECT_EQ(turned, 0);
    }
}

TEST_F(Fight, AggressionGivesTheTargetUp)
{
    // The player far enough (300) that steering keeps the chase, behind the creature so that no
    // attack is open: only the aggression test drops the target.
    auto run = [&](int aggression, int seed)
    {
        place(2, 2, 0, 0, 300, 0);
        cc[2].aimode = -1;
        cc[2].targetcreature = 1;
        creaturestatics[2].aggression = aggression;
        srand(seed);
        CREATURE_builtinai(2);
        return cc[2].targetcreature == 0;
    };
    for (int seed = 1; seed <= 50; seed++)
    {
        EXPECT_TRUE(run(0, seed)) << seed;
        EXPECT_TRUE(run(1, seed)) << seed;
    }
    int dropped = 0;
    const int trials = 2000;
    for (int seed = 1; seed <= trials; seed++) dropped += run(2, seed) ? 1 : 0;
    EXPECT_NEAR((double)dropped / trials, 0.4, 0.04);
    int kept = 0;
    for (int seed = 1; seed <= 200; seed++) kept += run(20, seed) ? 0 : 1;
    EXPECT_GT(kept, 190);
}

TEST_F(Fight, PlayerCharacterAndTheFollowedCreatureStandStill)
{
    cc[1].target[0] = 99.0f;
    CREATURE_builtinai(1);
    EXPECT_FLOAT_EQ(cc[1].target[0], 0.0f);
    viewer[1].follow = 2;
    cc[2].target[2] = 99.0f;
    CREATURE_builtinai(2);
    EXPECT_FLOAT_EQ(cc[2].target[2], 20.0f);
    aionoff = 0;
    viewer[1].follow = 0;
    cc[2].target[2] = 99.0f;
    CREATURE_builtinai(2);
    EXPECT_FLOAT_EQ(cc[2].target[2], 99.0f);
}

TEST_F(Fight, AbilitiesOpenFromTheCurrentAnimation)
{
    CreatureStatics& t = creaturestatics[2];
    anim(t, 5, 8, "rbutton2", {1, 1}); // listed twice from standing
    anim(t, 7, 10, "none", {2});       // only from walking
    AbilityList list;
    CREATURE_abilitylist(list, 2);
    ASSERT_EQ(list.count, 3);
    EXPECT_EQ(list.anims[0], 5);
    EXPECT_EQ(list.anims[1], 5);
    EXPECT_EQ(list.anims[2], STRIKE);
    cc[2].anim = WALK;
    CREATURE_abilitylist(list, 2);
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(list.anims[0], 7);
    // An attack that cannot follow the current animation is never chosen.
    cc[2].anim = TURNRIGHT;
    cc[2].targetcreature = 1;
    place(1, 1, 0, 0, 40);
    EXPECT_EQ(CREATURE_chooseability(2), 0);
}

TEST_F(Fight, AbilityByHeadingAndReach)
{
    // Creature 2 at z 20 faces +z (yaw 0); the strike reaches 2 x 15 = 30.
    struct Case
    {
        double z, x;
        int yaw, expect;
    } cases[] = {{45, 0, 0, STRIKE}, {45, 0, 190, STRIKE}, {45, 0, 3900, STRIKE}, {45, 0, 250, 0},
                 {55, 0, 0, 0},      {45, 20, 0, 0},       {-5, 0, 2048, STRIKE}, {20, 25, 3072, STRIKE}};
    cc[2].targetcreature = 1;
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << k.x << ", " << k.z << " yaw " << k.yaw);
        place(1, 1, k.x, 0, k.z);
        cc[2].direction[2] = k.yaw;
        EXPECT_EQ(CREATURE_chooseability(2), k.expect);
    }
    cc[2].targetcreature = 0;
    EXPECT_EQ(CREATURE_chooseability(2), 0);
}

TEST_F(Fight, AllyFollowsThePlayerWhenFarFromIt)
{
    cc[2].side = cc[1].side;
    place(1, 1, 20, 0, 40); // |20| + |20| = 40: near enough
    cc[2].targetcreature = 0;
    CREATURE_followplayer(2);
    EXPECT_EQ(cc[2].targetcreature, 0);
    place(1, 1, 20.9, 0.9, 40.9); // still 40 once each difference is truncated
    CREATURE_followplayer(2);
    EXPECT_EQ(cc[2].targetcreature, 0);
    place(1, 1, 21, 0, 40);
    CREATURE_followplayer(2);
    EXPECT_EQ(cc[2].targetcreature, 1);
    EXPECT_FLOAT_EQ(cc[2].target[0], 21.0f);
    EXPECT_EQ(cc[2].turning, 2);
    // A creature of another side does not follow.
    cc[2].targetcreature = 0;
    cc[2].side = 2;
    CREATURE_followplayer(2);
    EXPECT_EQ(cc[2].targetcreature, 0);
}

TEST_F(Fight, SteeringByGesturesTurnsThenWalks)
{
    // The target straight behind: the creature turns step by step, then walks.
    cc[2].target[2] = -200.0f;
    CREATURE_settarget(2, 0, 0, -200, 0);
    EXPECT_EQ(cc[2].wantyaw, 2048);
    int turns = 0;
    while (cc[2].turning == 2 && turns < 40)
    {
        CREATURE_steer(2);
        turns++;
    }
    EXPECT_GT(turns, 2);
    EXPECT_LT(turns, 40);
    EXPECT_EQ(cc[2].direction[2], 2048);
    EXPECT_EQ(cc[2].nextanim, WALK);
    // A point straight above has no heading: the aim is kept.
    cc[2].wantyaw = 100;
    cc[2].turning = 0;
    CREATURE_settarget(2, 0, 50, 20, 0);
    EXPECT_EQ(cc[2].wantyaw, 100);
    EXPECT_EQ(cc[2].turning, 0);
}

// Turning by gestures goes the short way round: toward a heading of 1000 the yaw grows, toward
// 3096 it falls, and each arrives within a few steps.
TEST_F(Fight, SteeringByGesturesTurnsTheShortWay)
{
    struct Case
    {
        int wantyaw;
        bool growing;
    } cases[] = {{1000, true}, {3096, false}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.wantyaw);
        place(2, 2, 0, 0, 20);
        cc[2].wantyaw = k.wantyaw;
        cc[2].turning = 2;
        for (int i = 0; i < 3; i++) CREATURE_steer(2);
        const int yaw = cc[2].direction[2];
        EXPECT_TRUE(k.growing ? yaw > 0 && yaw < 1000 : yaw > 3096 && yaw < 4096) << yaw;
        int steps = 3;
        while (cc[2].turning == 2 && steps < 40)
        {
            CREATURE_steer(2);
            steps++;
        }
        EXPECT_LE(steps, 12);
        EXPECT_EQ(cc[2].direction[2], k.wantyaw);
    }
}

TEST_F(Fight, CirclingBlastsGoWithTheirSpellOrTheirOwner)
{
    fillring(spellring, {{1, 2}, {5, 2}});
    SPELL_refresh(1);
    ASSERT_EQ(liveblasts(2, 1), 3);
    cc[1].anim = CAST;
    cc[1].key = 4;
    SPELL_castanimation(1); // two type-23 circlers
    ASSERT_EQ(liveblasts(23, 1), 2);
    BLAST_updateall();
    EXPECT_EQ(liveblasts(2, 1), 3);
    // Each stays on its sphere, its radius times its speed away.
    for (int i = 1; i < noofblasts; i++)
        if (blasts[i].type == 2 || blasts[i].type == 23)
        {
            const float* s = cc[1].spherepos[blasts[i].attachvertex];
            const float d = std::sqrt((blasts[i].position[0] - s[0]) * (blasts[i].position[0] - s[0]) +
                                      (blasts[i].position[1] - s[1]) * (blasts[i].position[1] - s[1]) +
                                      (blasts[i].position[2] - s[2]) * (blasts[i].position[2] - s[2]));
            EXPECT_NEAR(d, 2.0f, 1e-3f);
        }
    // Another spell selected: the companions go on the next frame, the circlers stay.
    spellring.selected = 1;
    SPELL_refresh(1);
    BLAST_updateall();
    EXPECT_EQ(liveblasts(2), 0);
    EXPECT_EQ(liveblasts(23, 1), 2);

    // A dead owner, and a slot taken again by a creature without a cast record.
    for (int owner : {0, 2})
    {
        SCOPED_TRACE(owner);
        place(1, 1, 0, 0, 0);
        cc[1].spell = &spell;
        spellring.selected = 0;
        SPELL_refresh(1);
        SPELL_castanimation(1);
        ASSERT_GT(liveblasts(2, 1), 0);
        cc[1].type = owner;
        if (owner) cc[1].spell = nullptr;
        BLAST_updateall();
        EXPECT_EQ(liveblasts(2), 0);
        EXPECT_EQ(liveblasts(23), 0);
    }
}

TEST_F(Fight, AttachedOnlyToAnOwnerWithACastRecord)
{
    const float at[3] = {0, 0, 20};
    const int b = BLAST_create(2, 0, at, cc[2].direction, 2); // an attach type fired by the monster
    ASSERT_GE(b, 1);
    EXPECT_EQ(blasts[b].attachcreature, -1);
    const int p = BLAST_create(2, 0, at, cc[1].direction, 1);
    ASSERT_GE(p, 1);
    EXPECT_EQ(blasts[p].attachcreature, 1);
    EXPECT_TRUE(blasts[p].attachvertex == 1 || blasts[p].attachvertex == 2);
}

// A small floor with the player character facing +z and a creature in built-in behaviour 25
// units behind it, facing away: within a few seconds it has turned, taken the player character
// as its target and struck it.
TEST_F(Fight, CreatureBehindThePlayerTurnsAndStrikes)
{
    TestFloor floor(0.0f, 0.0f);
    Room[0].visible = 1;
    worldimports.gesture = CREATURE_gesture;
    worldimports.attackhit = COMBAT_attackhit;
    worldimports.blasthit = COMBAT_blasthit;
    place(1, 1, 40, 0, 50, 0);
    cc[1].spell = &spell;
    place(2, 2, 40, 0, 25, 2048);
    cc[2].aimode = -1;
    bool targeted = false, struck = false;
    for (int frame = 0; frame < 300 && !struck; frame++)
    {
        frameticks = 3.3f;
        tickfraction = 0.0f;
        for (int c = 1; c <= 2; c++) CREATURE_update(c);
        SPHERE_updatespheres();
        targeted = targeted || cc[2].targetcreature == 1;
        struck = cc[2].anim == STRIKE || cc[2].nextanim == STRIKE;
    }
    EXPECT_TRUE(targeted);
    EXPECT_TRUE(struck);
    EXPECT_EQ(cc[2].aimode, -1);
    worldimports.gesture = nullptr;
    worldimports.attackhit = nullptr;
    worldimports.blasthit = nullptr;
    frameticks = 0.0f;
}

// Type 3 of its own accord starts the animation of its "rbutton5" gesture about one frame in a
// hundred while it chases a target; another type with the same animations never does.
TEST_F(Fight, TypeThreeNowAndThenMakesItsFifthGesture)
{
    const int OWN = 12; // an animation of no other use here, reached from standing or walking
    fight::maketype(3, "third");
    noofcreaturestatics = 3;
    for (int t : {2, 3})
    {
        anim(creaturestatics[t], OWN, 1, "rbutton5", {1, 2});
        creaturestatics[t].aggression = 20;
    }
    const int trials = 3000;
    for (int type : {3, 2})
    {
        SCOPED_TRACE(type);
        int started = 0;
        for (int seed = 1; seed <= trials; seed++)
        {
            place(2, type, 0, 0, 300); // facing away from the player: no attack is open
            cc[2].aimode = -1;
            cc[2].targetcreature = 1;
            srand(seed);
            CREATURE_builtinai(2);
            started += cc[2].nextanim == OWN ? 1 : 0;
        }
        if (type == 3)
            EXPECT_NEAR((double)started / trials, 0.01, 0.005);
        else
            EXPECT_EQ(started, 0);
    }
    creaturestatics[3] = CreatureStatics{};
}
