// test_demoprojectile.cpp: the demo's projectiles in the sample world: the table's limit,
// companions, the hit actions and stop rules, room 0's dents, removal off the floor, the sprite's
// facing and the types taken from the file only when they exist.
#include <gtest/gtest.h>

#include "demo/demo.h"
#include "core/globals.h"
#include "core/oswin.h"

#include <cmath>
#include <filesystem>
#include <cstdio>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// These numbers are rows of the sample world's type file and must follow it if its order changes.
enum
{
    BOLT = 1,
    BURST = 2,
    SPARK = 3,
    FLASH = 5,
    PEBBLE = 6,
    TWIN = 7,
    ORB = 8,
};

// Each test works on its own copy of the demo content with the world loaded anew, so it may change
// the type table, dent the room's mesh or overwrite a data file without affecting the next test.
class DemoProjectile : public ::testing::Test
{
  protected:
    fs::path dir, old;
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::path(GW_BINARY_DIR) / "demoprojectile" / info->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy(GW_DEMOCONTENT_DIR, dir, fs::copy_options::recursive);
        old = fs::current_path();
        fs::current_path(dir);
        // A fixed seed makes values drawn from rand() repeat from run to run.
        std::srand(7);
        currentroom = 0;
        demo::DEMO_loadworld();
        ASSERT_GE(demo::blasttypecount, TWIN);
        ASSERT_TRUE(::Room[0].mesh);
    }
    void TearDown() override
    {
        demo::DEMO_freeworld();
        LOG_close();
        fs::current_path(old);
    }

    // Fires from above room 0's origin; with pitch and yaw 0 the flight goes along positive z. The
    // result is the projectile's slot, or -1 when none was made.
    int fire(int type, float y = 100, int pitch = 0, int yaw = 0)
    {
        const float p[3] = {0, y, 0};
        const int a[3] = {0, pitch, yaw};
        return demo::BLAST_create(type, 0, p, a);
    }
    int live(int type) const
    {
        int n = 0;
        // Slot 0 is not used, and projectilecount is one past the highest slot taken. Freed slots
        // below it hold type -1, so they match no real type.
        for (int i = 1; i < demo::projectilecount; i++) n += demo::projectiles[i].type == type;
        return n;
    }
    int alive() const
    {
        int n = 0;
        for (int i = 1; i < demo::projectilecount; i++) n += demo::projectiles[i].type >= 1;
        return n;
    }
    // Returns a copy of the heights, because a hit changes the mesh in place and the test compares
    // before with after.
    std::vector<float> heights() const
    {
        std::vector<float> h;
        const ::Mesh* m = ::Room[0].mesh;
        for (int v = 0; v < m->noofvertices; v++) h.push_back(m->vertices[v].y);
        return h;
    }
};

TEST_F(DemoProjectile, The499thProjectileIsRefused)
{
    for (int i = 1; i <= 498; i++) ASSERT_EQ(fire(BURST), i);
    EXPECT_EQ(fire(BURST), -1);
    // The table is full at 498, so the next projectile can only go into the slot freed here.
    demo::BLAST_remove(200);
    EXPECT_EQ(fire(BURST), 200); // a freed slot below the count is taken again
}

TEST_F(DemoProjectile, ACompanionTypeMakesTwoAndACompanionOutsideTheTableNone)
{
    ASSERT_GE(fire(TWIN), 1);
    EXPECT_EQ(alive(), 2);
    // The companion is of another type, so two projectiles are alive but just one is a TWIN.
    EXPECT_EQ(live(TWIN), 1);
    demo::BLAST_reset();
    // Types run from 1 to blasttypecount, so this is the first number outside. The main projectile
    // must still be made, without a partner.
    demo::blasttypes[TWIN].companion = demo::blasttypecount + 1;
    ASSERT_GE(fire(TWIN), 1);
    EXPECT_EQ(alive(), 1);
}

TEST_F(DemoProjectile, ABoltDentsTheFarWallEndsInItsBurstAndALaterBoltDeepensTheDent)
{
    // Taken once, before both shots: BLAST_reset clears the projectiles but leaves the dents, so
    // the second shot is measured from the undamaged wall.
    const std::vector<float> before = heights();
    for (int shot = 1; shot <= 2; shot++)
    {
        demo::BLAST_reset();
        const int s = fire(BOLT);
        ASSERT_GE(s, 1);
        int frames = 0;
        // The 200 keeps a bolt that hits nothing from looping forever. At a speed of 15 the wall
        // 800 away is reached after about 54 updates, inside the 45 to 60 checked below.
        while (live(BOLT) && frames < 200)
        {
            demo::BLAST_updateall();
            frames++;
        }
        EXPECT_GT(frames, 45);
        EXPECT_LT(frames, 60);
        ASSERT_EQ(live(BURST), 1) << "shot " << shot;
        for (int i = 1; i < demo::projectilecount; i++)
            if (demo::projectiles[i].type == BURST)
            {
                EXPECT_NEAR(demo::projectiles[i].position[2], 800, 2);
            }
        // The struck face's corners went down by 0.2 x the speed each time.
        const std::vector<float> after = heights();
        float deepest = 0;
        for (size_t v = 0; v < after.size(); v++) deepest = std::min(deepest, after[v] - before[v]);
        // A speed of 15 x 0.2 lowers the corners by 3 a shot, so the depths are -3 and then -6.
        EXPECT_NEAR(deepest, -3.0f * shot, 1e-3) << "shot " << shot;
    }
}

TEST_F(DemoProjectile, TheBurstFadesAndIsGoneAfterItsLife)
{
    const float p[3] = {0, 100, 700};
    const int a[3] = {0, 0, 0};
    const int s = demo::BLAST_create(BURST, 0, p, a);
    ASSERT_GE(s, 1);
    demo::BLAST_updateall();
    EXPECT_LT(demo::projectiles[s].colour[1], 1.0f);
    // A channel that is already 0 stays there; the fade must not take it negative.
    EXPECT_EQ(demo::projectiles[s].colour[0], 0.0f);
    for (int i = 0; i < 70; i++) demo::BLAST_updateall();
    EXPECT_EQ(live(BURST), 0);
}

TEST_F(DemoProjectile, StopRulesOfAFallingProjectile)
{
    struct Case
    {
        const char* what;
        int hitaction, endblast;
        bool stays, flash;
    } cases[] = {
        {"hit action 2 makes its end blast", 2, FLASH, false, true},
        {"hit action 0 makes none", 0, FLASH, false, false},
        {"no end blast: it stays", 2, -101, true, false},
    };
    for (const Case& k : cases)
    {
        demo::BLAST_reset();
        demo::blasttypes[PEBBLE].hitaction = k.hitaction;
        demo::blasttypes[PEBBLE].endblast = k.endblast;
        demo::blasttypes[PEBBLE].life = 1000; // it stops long before it would end by age
        // A pitch of 3900 is 196 units short of a full turn, about 17 degrees off level, and the
        // start is only 30 high, so it meets the floor well within the 400 updates.
        const int s = fire(PEBBLE, 30, 3900);
        ASSERT_GE(s, 1) << k.what;
        bool flashed = false;
        for (int i = 0; i < 400 && demo::projectiles[s].type == PEBBLE; i++)
        {
            demo::BLAST_updateall();
            // Looked at after every update, including the one that removes the pebble, because the
            // flash is made in that same update and the loop then ends.
            flashed = flashed || live(FLASH) > 0;
        }
        EXPECT_EQ(demo::projectiles[s].type == PEBBLE, k.stays) << k.what;
        if (k.stays)
        {
            EXPECT_EQ(demo::projectiles[s].speed, 0.0f) << k.what;
        }
        EXPECT_EQ(flashed, k.flash) << k.what;
    }
}

TEST_F(DemoProjectile, AnEndBlastOfNoneMakesNothingOnAHit)
{
    demo::blasttypes[BOLT].endblast = -101;
    ASSERT_GE(fire(BOLT), 1);
    // The bolt needs about 54 updates to reach the wall, so 80 cover the hit and would still show
    // an end blast made by it.
    for (int i = 0; i < 80; i++) demo::BLAST_updateall();
    EXPECT_EQ(alive(), 0);
}

TEST_F(DemoProjectile, ARoomZeroProjectileWithNoFloorNearIsRemoved)
{
    const int s = fire(BOLT);
    ASSERT_GE(s, 1);
    demo::projectiles[s].position[0] = 5000;
    // The previous position moves too; otherwise the step would run from the room's middle to x
    // 5000 and could strike a wall on the way.
    demo::projectiles[s].previous[0] = 5000;
    EXPECT_EQ(demo::COLL_projectileresponse(s), -1);
    EXPECT_EQ(demo::projectiles[s].type, -1);
}

TEST_F(DemoProjectile, OffTheFloorNoneIsMade)
{
    const float p[3] = {5000, 100, 5000};
    const int a[3] = {0, 0, 0};
    EXPECT_EQ(demo::BLAST_create(BOLT, 0, p, a), -1);
    EXPECT_EQ(alive(), 0);
    EXPECT_EQ(demo::BLAST_create(0, 0, p, a), -1);
    EXPECT_EQ(demo::BLAST_create(-101, 0, p, a), -1);
    EXPECT_EQ(demo::BLAST_create(demo::blasttypecount + 1, 0, p, a), -1);
}

TEST_F(DemoProjectile, EveryFrameOfATypeHasTheBoxOfItsLoadedVertices)
{
    // The bolt is 20 across; the orb's two frames 24 and 28.8, their boxes round the origin.
    EXPECT_NEAR(demo::blasttypes[BOLT].framelargest[1], 20.0f, 1e-3);
    // Frames count from 1. The second is 28.8 across and centred on the origin, so its minimum is
    // -14.4, while the extent is the full width and not half of it.
    const demo::BlastType& orb = demo::blasttypes[ORB];
    ASSERT_EQ(orb.frames, 2);
    EXPECT_NEAR(orb.framelargest[1], 24.0f, 1e-3);
    EXPECT_NEAR(orb.framelargest[2], 28.8f, 1e-3);
    EXPECT_NEAR(orb.framemin[2].y, -14.4f, 1e-3);
    EXPECT_NEAR(orb.frameextents[2].x, 28.8f, 1e-3);
}

TEST_F(DemoProjectile, ASpriteTakesTheCamerasPitchAndYaw)
{
    demo::camera.angles[1] = 100;
    demo::camera.angles[2] = 300;
    ::Room[0].viewerangles[1] = 100; // the camera's view of room 0, as the frame places it
    ::Room[0].viewerangles[2] = 300;
    // Fired with pitch and yaw 0, so the 100 and 300 expected below come from the view and not
    // from the launch.
    const int s = fire(SPARK);
    ASSERT_GE(s, 1);
    demo::BLAST_orient(s);
    EXPECT_EQ(demo::projectiles[s].angles[1], 100);
    EXPECT_EQ(demo::projectiles[s].angles[2], 300);
}

TEST_F(DemoProjectile, SpaceCyclesTheTypesAndStopsAfterOnePassWhenAllAreSkipped)
{
    demo::currentblast = 1;
    std::vector<int> seen;
    for (int i = 0; i < 3; i++)
    {
        demo::BLAST_nexttype();
        seen.push_back(demo::currentblast);
    }
    // Type 2, 4 and 5 end in nothing (-101) and are skipped.
    EXPECT_EQ(seen, (std::vector<int>{3, 6, 7}));
    // An end blast of -1 is skipped just as -101 is. With no type left to choose, the search must
    // stop after one round and keep type 3.
    for (int t = 1; t <= demo::blasttypecount; t++) demo::blasttypes[t].endblast = -1;
    demo::currentblast = 3;
    demo::BLAST_nexttype();
    EXPECT_EQ(demo::currentblast, 3);
}

TEST_F(DemoProjectile, FileDivisorsOfZeroCountAsOne)
{
    // Changed before firing, because the projectile works out its period when it is made: 100 / 1
    // = 100 with the zero taken as one. The second zero would otherwise spoil the colours during
    // the update.
    demo::blasttypes[BURST].framerate = 0;
    demo::blasttypes[BURST].framelength = 0;
    const int s = fire(BURST);
    ASSERT_GE(s, 1);
    EXPECT_EQ(demo::projectiles[s].period, 100);
    demo::BLAST_updateall();
    for (float c : demo::projectiles[s].colour) EXPECT_TRUE(std::isfinite(c));
}

TEST_F(DemoProjectile, AHostileTypeFileIsCutAndItsTypesFlyWithoutReachingOutsideTheTables)
{
    // Two types that name each other and types far outside the table, levels and frames beyond
    // the limits, zero divisors, and a name too long for its paths.
    std::string t = "types 2";
    // Each row holds one property, with a column for each of the two types.
    const char* rows[32][2] = {
        {"1", "2"},   {"bolt", "a_name_far_too_long_for_every_path_it_has_to_go_into_xx"},
        {"0", "900"}, {"0", "-1"},
        {"15", "5"},  {"0", "-4"},
        {"40", "3"},  {"0", "1.0"},
        {"30", "30"}, {"3", "1"},
        {"1", "2"},   {"77", "-5"},
        {"1", "1"},   {"1", "1"},
        {"0", "0"},   {"1", "1"},
        {"0", "0"},   {"300", "50"},
        {"0", "-3"},  {"1", "1"},
        {"0", "-1"},  {"999", "-7"},
        {"1", "1"},   {"500", "-101"},
        {"40", "2"},  {"bolt", "x"},
        {"1", "1"},   {"9", "-2"},
        {"1", "1"},   {"3", "1"},
        {"0", "1"},   {"0", "0"},
    };
    for (auto& r : rows) t += std::string("\nrow ") + r[0] + " " + r[1] + " ";
    {
        std::FILE* f = std::fopen("data/objects/blasts/blasts.txt", "wb");
        ASSERT_TRUE(f);
        std::fputs(t.c_str(), f);
        std::fclose(f);
    }
    // The types loaded by SetUp are released before the table is filled again from the new file.
    demo::BLAST_freetypes();
    demo::BLAST_loadtypes();
    ASSERT_EQ(demo::blasttypecount, 2);
    EXPECT_LE(demo::blasttypes[1].lods, 3);
    EXPECT_GE(demo::blasttypes[1].frames, 1);
    EXPECT_LT(demo::blasttypes[2].frames, demo::MAXBLASTFRAMES);
    EXPECT_LE(demo::blasttypes[1].texturecount, demo::MAXBLASTTEXTURES);
    demo::BLAST_reset();
    for (int type = 1; type <= 2; type++)
    {
        // The result is not checked, since a refusal is acceptable here. What matters is that
        // companions and end blasts such as 900 or -5 put no type outside 1 to 2 into the table.
        fire(type);
        for (int f = 0; f < 60; f++) demo::BLAST_updateall();
    }
    demo::BLAST_drawall(nullptr, 320, 240);
    for (int i = 1; i < demo::projectilecount; i++)
        if (demo::projectiles[i].type != -1)
        {
            EXPECT_GE(demo::projectiles[i].type, 1);
            EXPECT_LE(demo::projectiles[i].type, 2);
        }
}
TEST_F(DemoProjectile, ColoursOfAProjectilesMeshComeFromItsOwnColours)
{
    const int s = fire(BOLT);
    ASSERT_GE(s, 1);
    // A reference into the table, so colours changed here are seen by the functions below, which
    // are given only the slot number.
    demo::Projectile& b = demo::projectiles[s];
    b.colour[0] = 0.5f, b.colour[1] = 0.25f, b.colour[2] = 1.0f;
    b.colour2[0] = 0.2f, b.colour2[1] = 0.0f, b.colour2[2] = 0.6f;
    // One group of two vertices, the second unused by any face.
    TLVertex vb[2] = {};
    Float3 base[2] = {{1.0f, 0.4f, 0.2f}, {0.8f, 0.8f, 0.8f}}, lit[2] = {}, shine[2] = {};
    uint8_t used[2] = {1, 0};
    ::Mesh mesh{};
    mesh.maxtextures = 1;
    mesh.texvertcount[0] = 2;
    mesh.verticesbuffer[0] = vb;
    mesh.rgb[0] = base;
    mesh.rrgb[0] = lit;
    mesh.rspecular[0] = shine;
    mesh.usedvertices[0] = used;

    // Flat: diffuse the colour x 255, specular the second colour x 255, both opaque.
    demo::PIPE_setblastcolours(&mesh, s);
    // Both vertices are checked because the flat colours go to the whole group, used by a face or
    // not; only the lit pass looks at usedvertices.
    for (const TLVertex& v : vb)
    {
        EXPECT_EQ(v.diffuse >> 24, 0xFFu);
        EXPECT_NEAR((int)((v.diffuse >> 16) & 255), 128, 1);
        EXPECT_NEAR((int)((v.diffuse >> 8) & 255), 64, 1);
        EXPECT_EQ(v.diffuse & 255, 255u);
        EXPECT_NEAR((int)((v.specular >> 16) & 255), 51, 1);
        EXPECT_EQ((v.specular >> 8) & 255, 0u);
        EXPECT_NEAR((int)(v.specular & 255), 153, 1);
    }
    // Lit: a used vertex's colour is its base colour x the first colour value (0.5), its
    // specular the second colour's first value (0.2) on every channel; the unused one is left.
    demo::LIGHT_scaleblastcolours(&mesh, s);
    EXPECT_FLOAT_EQ(lit[0].x, 0.5f);
    EXPECT_FLOAT_EQ(lit[0].y, 0.2f);
    EXPECT_FLOAT_EQ(lit[0].z, 0.1f);
    EXPECT_FLOAT_EQ(shine[0].x, 0.2f);
    EXPECT_FLOAT_EQ(shine[0].z, 0.2f);
    EXPECT_FLOAT_EQ(lit[1].x, 0.0f);
    b.colour[0] = 3.0f; // kept at 1 at most
    demo::LIGHT_scaleblastcolours(&mesh, s);
    // The limit applies to the product and not to the factor: 0.4 x 3 = 1.2 is cut to 1, while 0.2
    // x 3 = 0.6 passes. Cutting the 3 to 1 first would have given 0.4 and 0.2.
    EXPECT_FLOAT_EQ(lit[0].x, 1.0f);
    EXPECT_FLOAT_EQ(lit[0].y, 1.0f);
    EXPECT_FLOAT_EQ(lit[0].z, 0.6f);
}
} // namespace
