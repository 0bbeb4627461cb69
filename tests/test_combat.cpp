// test_combat.cpp: attack and been-hit starts (the player character's spell state against the
// animation's kind), damage by creatures and blasts, blood, puffs and skids, hits reported by
// the collision spheres, and the sweep of a flying blast that a wall in between stops.
#include <cmath>

#include "core/mesh.h"
#include "core/roomtable.h"
#include "game/combat.h"
#include "game/creatureanim.h"
#include "tests/fightfixture.h"
#include "world/spheres.h"
#include "world/worldimports.h"

using namespace fight;

namespace
{
bool started(int c, int a)
{
    return cc[c].nextanim == a && cc[c].nextkey == 1 && cc[c].blend == 0.0f && cc[c].repeats == 1;
}
} // namespace

TEST_F(Fight, PlayerAttackStartBySpellStateAndKind)
{
    struct Case
    {
        int state, castid, anim;
        bool start, fire;
    } cases[] = {
        {-1, -1, STRIKE, true, false}, {1, 1, LONGCAST, false, true}, {1, 1, STRIKE, false, false},
        {1, 1, CAST, false, false},    {2, 0, LONGCAST, true, false}, {2, 0, CAST, false, false},
        {2, 0, STRIKE, false, false},  {0, 0, CAST, true, false},     {0, 0, LONGCAST, false, false},
        {0, 6, LONGCAST, true, false}, {0, 6, CAST, false, false},    {0, 0, STRIKE, false, false},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "state " << k.state << " cast " << k.castid << " animation " << k.anim);
        place(1, 1, 0, 0, 0);
        cc[1].spell = &spell;
        spell = SpellState{k.state, k.castid, k.state == 1 ? 2 : -1, k.state == 1 ? 1 : -1, 0, 0};
        fillring(spellring, {{1, 5}});
        const int before = liveblasts(1);
        COMBAT_startattack(1, k.anim, 0);
        EXPECT_EQ(started(1, k.anim), k.start);
        if (!k.start)

        {

            EXPECT_EQ(cc[1].nextanim, STAND);
        }
        EXPECT_EQ(liveblasts(1) - before, k.fire ? 1 : 0);
        EXPECT_EQ(spellring.entries[0].count, k.fire ? 4 : 5);
    }
}

TEST_F(Fight, OtherTypesAlwaysStartAndFireTheirRangedBlast)
{
    creaturestatics[2].rangedblast = 4;
    COMBAT_startattack(2, STRIKE, 0);
    EXPECT_TRUE(started(2, STRIKE));
    ASSERT_EQ(liveblasts(4, 2), 1);
    int b = 1;
    while (blasts[b].type != 4) b++;
    EXPECT_FLOAT_EQ(blasts[b].position[1], 0.6f * 40.0f); // a walker fires from 0.6 of its height
    creaturestatics[2].flyer = 1;
    COMBAT_startattack(2, LUNGE, 0);
    EXPECT_EQ(liveblasts(4, 2), 2);
    // Repeats are counted up to 3.
    for (int i = 0; i < 5; i++) COMBAT_startbeenhit(2, HIT, 0);
    EXPECT_EQ(cc[2].repeats, 3);
    EXPECT_EQ(cc[2].nextanim, HIT);
    // Type 3 starts its attack without the shot.
    maketype(3, "guard");
    creaturestatics[3].rangedblast = 4;
    noofcreaturestatics = 3;
    noofcreatures = 4;
    place(3, 3, 50, 0, 0);
    COMBAT_startattack(3, STRIKE, 0);
    EXPECT_TRUE(started(3, STRIKE));
    EXPECT_EQ(liveblasts(4, 3), 0);
    creaturestatics[3] = CreatureStatics{};
}

TEST_F(Fight, FireGestureOfAReadyBlastFiresInsteadOfStarting)
{
    // Nothing selected: "rbutton" starts the strike, the first of the three animations it names.
    CREATURE_gesture("rbutton", 0, 1);
    EXPECT_EQ(cc[1].nextanim, STRIKE);
    EXPECT_EQ(allblasts(), 0);
    place(1, 1, 0, 0, 0);
    cc[1].spell = &spell;
    fillring(spellring, {{1, 3}});
    SPELL_refresh(1);
    const int spins = liveblasts(2);
    CREATURE_gesture("rbutton", 0, 1);
    EXPECT_EQ(cc[1].nextanim, STAND);
    EXPECT_EQ(liveblasts(1, 1), 1);
    EXPECT_EQ(liveblasts(2), spins);
    EXPECT_EQ(spellring.entries[0].count, 2);
}

TEST_F(Fight, Damage)
{
    // Creature damage: truncate(damagefactor x (attack - defence) / damreducer), 1 or more.
    struct Case
    {
        float factor;
        int attack, defence;
        float reducer;
        int loss;
    } creature[] = {
        {1.5f, 10, 4, 2.0f, 4}, {1.0f, 10, 4, 1.0f, 6}, {0.1f, 10, 4, 1.0f, 0}, {1.0f, 4, 10, 1.0f, 0}};
    for (const Case& k : creature)
    {
        cc[1].anim = STRIKE;
        creaturestatics[1].anims[STRIKE].damagefactor = k.factor;
        creaturestatics[1].attack = k.attack;
        creaturestatics[2].defence = k.defence;
        damreducer = k.reducer;
        cc[2].life = 50;
        COMBAT_creaturedamage(1, 2);
        EXPECT_EQ(50 - cc[2].life, k.loss) << k.factor << " " << k.attack << " " << k.defence;
    }
    // Blast damage: D - defence from 1 up divided by damreducer, else rand() % (10 + x).
    const int b = BLAST_create(1, 0, cc[2].spherepos[0], cc[2].direction, 1);
    ASSERT_GE(b, 1);
    struct Blow
    {
        int damage, defence;
        float reducer;
        int low, high;
    } blows[] = {{5, 3, 4.0f, 0, 0}, {8, 4, 1.0f, 4, 4}, {9, 3, 2.0f, 3, 3},
                 {3, 5, 1.0f, 0, 7}, {0, 0, 1.0f, 0, 0}, {2, 20, 1.0f, 0, 0}};
    for (const Blow& k : blows)
    {
        blaststatics[1].damage = k.damage;
        creaturestatics[2].defence = k.defence;
        damreducer = k.reducer;
        int lo = 1000, hi = -1;
        for (int i = 0; i < 200; i++)
        {
            cc[2].life = 50;
            COMBAT_blastdamage(b, 2);
            lo = std::min(lo, 50 - cc[2].life);
            hi = std::max(hi, 50 - cc[2].life);
        }
        EXPECT_EQ(lo, k.low) << k.damage << " against " << k.defence;
        EXPECT_EQ(hi, k.high) << k.damage << " against " << k.defence;
    }
}

TEST_F(Fight, BloodPuffsAndSkidsByTheStrengthOfTheHit)
{
    struct Case
    {
        float strength;
        int bloodmag, puffmag, skidmag;
        int blood, puffs; // puffs and skids together
    } cases[] = {
        {0.5f, 2, 1, 1, 1, 0}, {2.7f, 2, 1, 1, 5, 4}, {2.7f, 1, 5, 10, 3, 23}, {0.0f, 1, 1, 1, 1, 0}};
    // Every blast of the hit: blood and puffs leave the sphere upward, the flash stands 5 above
    // the attacker, the skids on the ground within half the width of the victim (400
    // hundredths), each heading back against the last puff's way.
    auto checkblasts = [&]()
    {
        const float sphere = cc[2].spherepos[0][1];
        int lastpuff = -1;
        for (int i = 1; i < noofblasts; i++)
            if (blasts[i].type == 6 && blasts[i].position[1] == sphere) lastpuff = i;
        for (int i = 1; i < noofblasts; i++)
        {
            const Blast& bl = blasts[i];
            if (bl.type == 7)
            {
                const float n = std::sqrt(bl.heading[0] * bl.heading[0] + bl.heading[1] * bl.heading[1] +
                                          bl.heading[2] * bl.heading[2]);
                EXPECT_NEAR(n, 1.0f, 1e-4f);
                EXPECT_GE(bl.heading[1], 0.0f);
                EXPECT_FLOAT_EQ(bl.position[1], sphere);
            }
            if (bl.type == 39)
            {
                EXPECT_FLOAT_EQ(bl.position[1], (float)cc[1].position[1] + 5.0f);
            }
            if (bl.type == 6 && bl.position[1] != sphere)
            {
                SCOPED_TRACE(testing::Message() << "skid " << i);
                EXPECT_FLOAT_EQ(bl.position[1], (float)cc[2].position[1] + 0.99f);
                EXPECT_LE(std::fabs(bl.position[0] - (float)cc[2].position[0]), 2.0f);
                EXPECT_LE(std::fabs(bl.position[2] - (float)cc[2].position[2]), 2.0f);
                EXPECT_GE(bl.heading[1], 0.0f);
                ASSERT_GE(lastpuff, 1);
                const float* d = blasts[lastpuff].direction;
                EXPECT_NEAR(bl.heading[0] * d[2] - bl.heading[2] * d[0], 0.0f, 1e-4f);
                EXPECT_LE(bl.heading[0] * d[0] + bl.heading[2] * d[2], 0.0f);
            }
        }
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.strength);
        memset(blasts, 0, sizeof blasts);
        for (Blast& bl : blasts) bl.type = -1;
        BLAST_reset();
        cc[2].pendingimpulse = k.strength;
        bloodmag = k.bloodmag;
        puffmag = k.puffmag;
        skidmag = k.skidmag;
        COMBAT_bloodspray(1, 2, 0);
        COMBAT_hitpuffs(2, 0);
        EXPECT_EQ(liveblasts(7, 2), k.blood);
        EXPECT_EQ(liveblasts(6, 2), k.puffs);
        EXPECT_EQ(liveblasts(39, 0), 1); // the hit flash at the attacker
        checkblasts();
    }
    // Without blood or puff types nothing of them is made; without type 39 no flash.
    memset(blasts, 0, sizeof blasts);
    for (Blast& bl : blasts) bl.type = -1;
    BLAST_reset();
    makeblasts(30);
    blaststatics[6].kind = blaststatics[7].kind = 0;
    cc[2].pendingimpulse = 2.0f;
    COMBAT_bloodspray(1, 2, 0);
    COMBAT_hitpuffs(2, 0);
    EXPECT_EQ(allblasts(), 0);
}

// The hits the collision spheres find: an attack touch and a blast, each with its damage and
// effects.
TEST_F(Fight, HitsReportedByTheSpheres)
{
    worldimports.attackhit = COMBAT_attackhit;
    worldimports.blasthit = COMBAT_blasthit;
    place(2, 2, 0, 0, 4);
    cc[1].anim = cc[1].nextanim = STRIKE;
    SPHERE_updatespheres();
    EXPECT_EQ(cc[2].life, 50 - 9); // 1.5 x (10 - 4)
    EXPECT_GE(liveblasts(7, 2), 1);
    // The same touch by a creature of the player's side does nothing.
    place(2, 2, 0, 0, 4);
    cc[2].side = cc[1].side;
    SPHERE_updatespheres();
    EXPECT_EQ(cc[2].life, 50);

    place(2, 2, 0, 0, 4);
    cc[1].anim = cc[1].nextanim = STAND;
    const int b = BLAST_create(1, 0, cc[2].spherepos[0], cc[2].direction, 1);
    ASSERT_GE(b, 1);
    const int blood = liveblasts(7);
    EXPECT_EQ(SPHERE_blasthitcreature(b, 2, cc[2].spherepos[0]), 1);
    EXPECT_EQ(cc[2].life, 50 - 4); // 8 - 4
    EXPECT_GT(liveblasts(7), blood);
    worldimports.attackhit = nullptr;
    worldimports.blasthit = nullptr;
}

// A blast of type 1 (owner 0: none) that moved this frame from z -16 to z 24 along x 0 at
// height y; its slot, or below 1 when none was free.
int sweptblast(float y, int owner)
{
    const float at[3] = {0, y, 24};
    const int b = BLAST_create(1, 0, at, cc[1].direction, owner);
    if (b < 1) return b;
    const float from[3] = {0, y, -16};
    for (int k = 0; k < 3; k++)
    {
        blasts[b].previous[k] = from[k];
        blasts[b].position[k] = at[k];
    }
    return b;
}

// A blast's sweep along its last move: a room face hit this frame that lies nearer the blast's
// position than the creature's middle shields the creature; a farther face, one the move does
// not cross, or no face at all leaves the hit.
TEST_F(Fight, SweepIsStoppedByAWallNearerThanTheCreature)
{
    worldimports.blasthit = COMBAT_blasthit;
    // Creature 2 at z 20: its chest sphere (radius 2) at (0, 30, 20), its middle at (0, 20, 20).
    SPHERE_updatespheres();
    struct Case
    {
        const char* what;
        int face;
        float wallz;
        bool hit;
    } cases[] = {
        {"no face hit", -1, 22, true},
        {"a wall 2 from the blast, the middle 10.8", 0, 22, false},
        {"a wall 24 from the blast", 0, 0, true},
        {"a wall the move does not reach", 0, 40, true},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        Float3 v[3] = {{-50, -50, k.wallz}, {50, -50, k.wallz}, {0, 100, k.wallz}};
        uint32_t tf[3] = {0, 1, 2};
        Mesh wall{};
        wall.vertices = v;
        wall.noofvertices = 3;
        wall.truefaces = tf;
        wall.nooffaces = 1;
        Room[0].mesh = &wall;
        cc[2].life = 50;
        // The move of 40 from z -16 to z 24 straight through the chest sphere.
        const int b = sweptblast(30, 1);
        ASSERT_GE(b, 1);
        COMBAT_blastsweep(b, k.face);
        EXPECT_EQ(cc[2].life < 50, k.hit) << cc[2].life;
        if (blasts[b].type >= 1) BLAST_remove(b);
        Room[0].mesh = nullptr;
    }
    worldimports.blasthit = nullptr;
}

// The sweep's reach: a point of the path hits a creature when it lies nearer than the largest
// extent (40) plus the blast's radius (2) to the creature's middle (its y + half its height of
// 40). The chest sphere is made large so that the sweep alone decides.
TEST_F(Fight, SweepReachesTheLargestExtentPlusTheBlastRadius)
{
    worldimports.blasthit = COMBAT_blasthit;
    creaturestatics[2].sphereradius[0] = 100.0f;
    struct Case
    {
        const char* what;
        double x, y;     // of creature 2, at z 20; the path runs along z at x 0, y 20
        int owner, side; // of the blast, of creature 2
        bool hit;
    } cases[] = {
        {"41.9 from its middle", 41.9, 0, 1, 2, true},
        {"42.1 from its middle", 42.1, 0, 1, 2, false},
        {"40 across, level with its middle", 40, 0, 1, 2, true},
        {"40 across, 20 below its middle", 40, 20, 1, 2, false},
        {"without owner a creature of side 0", 0, 0, 0, 0, true},
        {"the owner's side", 0, 0, 1, 1, false},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        place(2, 2, k.x, k.y, 20);
        cc[2].side = k.side;
        SPHERE_updatespheres();
        const int b = sweptblast(20, k.owner);
        ASSERT_GE(b, 1);
        COMBAT_blastsweep(b, -1);
        EXPECT_EQ(cc[2].life < 50, k.hit) << cc[2].life;
        if (blasts[b].type >= 1) BLAST_remove(b);
    }
    worldimports.blasthit = nullptr;
}
