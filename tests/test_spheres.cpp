// test_spheres.cpp: the creature collision spheres: the sphere files, the push between two
// still creatures, attack contacts and their been-hit reactions, sides, and blasts against
// the spheres (the hit radius, conversion and freezing).
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/blasts.h"
#include "core/creatures.h"
#include "core/globals.h"
#include "core/maths.h"
#include "core/oswin.h"
#include "core/settings.h"
#include "tests/testutil.h"
#include "world/spheres.h"
#include "world/worldimports.h"

namespace fs = std::filesystem;

namespace
{
struct Gesture
{
    std::string name;
    int c;
};
std::vector<Gesture> gestures;

void recordgesture(const char* name, int value, int c)
{
    (void)value;
    gestures.push_back({name, c});
}

// Body vertices of the test type (frame 1): the anchors the spheres find.
Float3 body[3] = {{0, 10, 0}, {0, 30, 0}, {8, 25, 4}};
} // namespace

class Spheres : public ::testing::Test
{
  protected:
    fs::path dir, olddir;
    void SetUp() override
    {
        olddir = fs::current_path();
        dir = fs::temp_directory_path() / ("gw_sph_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
        LOG_open((dir / "debug.log").string().c_str());
        MATHS_buildsintable();
        memset(cc, 0, sizeof cc);
        for (int i = 0; i < CREATURE_MAXCREATURES; i++) cc[i].type = -1;
        for (int t : {1, 2})
        {
            CreatureStatics& ct = creaturestatics[t];
            ct = CreatureStatics{};
            ct.mesh.noofvertices = 3;
            ct.mesh.vertices = body;
            ct.animvertices = body;
            ct.bufferframes = 1;
            ct.totalframes = 1;
            ct.framelargest[1] = 40.0f;
            ct.maxspeed = 10.0f;
            ct.scale = 1.0f;
            ct.noofanims = 2;
            ct.anims[1].kind = 1; // standing
            ct.anims[2].kind = 3; // an attack
            ct.anims[2].damagefactor = 1.0f;
            // A claw (group 0) and a sphere round the middle (group 1).
            ct.noofspheres = 2;
            ct.sphereanchor[0] = 2;
            ct.sphereradius[0] = 2.0f;
            ct.spheregroup[0] = 0;
            ct.sphereanchor[1] = 1;
            ct.sphereradius[1] = 5.0f;
            ct.spheregroup[1] = 1;
        }
        noofcreaturestatics = 2;
        noofcreatures = 3;
        playerno = 1;
        attackforce = 1.0f;
        gestures.clear();
        worldimports.gesture = recordgesture;
        srand(3);
    }
    void TearDown() override
    {
        worldimports.gesture = nullptr;
        for (int t : {1, 2}) creaturestatics[t] = CreatureStatics{};
        noofcreaturestatics = 0;
        memset(cc, 0, sizeof cc);
        noofcreatures = 1;
        memset(blaststatics, 0, sizeof blaststatics);
        noofblaststatics = 0;
        LOG_close();
        fs::current_path(olddir);
        fs::remove_all(dir);
    }
    // Creature c of type t standing at x (facing yaw) in room 0.
    void place(int c, int t, double x, int yaw = 0, int side = 0)
    {
        Creature& cr = cc[c];
        cr.type = t;
        cr.room = 0;
        cr.frame = cr.nextframe = cr.lastframe = 1;
        cr.anim = cr.nextanim = 1;
        cr.position[0] = cr.oldposition[0] = x;
        cr.direction[2] = yaw;
        cr.side = side ? side : c;
        cr.facespeed = cr.impulsespeed = cr.pendingfacespeed = cr.pendingimpulse = 0.0f;
        cr.pendingspeeds = 0;
    }
    static void writefiles(const char* name, int v, int s, const std::vector<std::array<float, 3>>& verts,
                           const std::vector<int>& texids)
    {
        fs::create_directories("spheres");
        std::ofstream t(std::string("spheres/") + name + "col.txt");
        t << "SPHERES \nvertices " << v << "\nspheres " << s << "\nspare 7\n";
        std::ofstream a(std::string("spheres/") + name + "col.asc");
        a << "Named Object: \"" << name << "col\"\nTri-mesh, Vertices: " << verts.size()
          << "    Faces: " << texids.size() << "\nVertex list:\n";
        for (size_t i = 0; i < verts.size(); i++)
            a << "Vertex " << i << ": X: " << verts[i][0] << " Y: " << verts[i][2] << " Z: " << verts[i][1]
              << "\n";
        a << "Face list:\n";
        for (size_t i = 0; i < texids.size(); i++) a << "Face " << i << ": A: 0 B:1 C: 2\n";
        for (size_t i = 0; i < texids.size(); i++)
            a << "Texture " << i << ": " << texids[i] << " 0 0 1 0 1 1\n";
    }
};

TEST_F(Spheres, ReaderCentresRadiiAnchorsAndGroups)
{
    creaturestatics[1].scale = 2.0f;
    // Two spheres of four vertices: round (0, 5, 0) and (4, 12.5, 2) in file units (scale 2);
    // the last vertex of each lies 2 r from its centre. Four face lines: two runs of two.
    writefiles("alpha", 4, 2,
               {{2, 5, 0},
                {-2, 5, 0},
                {0, 5, 2},
                {0, 5, -2},
                {4, 12.5f, 3},
                {4, 12.5f, 1},
                {5, 12.5f, 2},
                {3, 12.5f, 2}},
               {9, 4, 9, 6});
    SPHERE_readtype(1, "spheres\\alphacol.txt", "spheres\\alphacol.asc");
    const CreatureStatics& t = creaturestatics[1];
    EXPECT_EQ(t.noofspheres, 2);
    EXPECT_EQ(t.spherevertices, 4);
    EXPECT_EQ(t.spherespare, 7);
    // Centre (0, 10, 0) scaled; its last vertex 4 away: radius 2. Sphere 2: centre (8, 25, 4), 2 away.
    EXPECT_FLOAT_EQ(t.sphereradius[0], 2.0f);
    EXPECT_FLOAT_EQ(t.sphereradius[1], 1.0f);
    EXPECT_EQ(t.sphereanchor[0], 0) << "the body vertex at (0, 10, 0)";
    EXPECT_EQ(t.sphereanchor[1], 2) << "the body vertex at (8, 25, 4)";
    EXPECT_EQ(t.spheregroup[0], 4) << "the last line of the first run";
    EXPECT_EQ(t.spheregroup[1], 6);

    // No spheres, and a count the vertices cannot hold.
    struct Case
    {
        const char* name;
        int v, s, expect;
    } cases[] = {{"none", 4, 0, 0}, {"flat", 0, 2, 0}, {"short", 4, 3, 2}, {"many", 1, 60, 8}};
    for (const Case& c : cases)
    {
        writefiles(c.name, c.v, c.s, std::vector<std::array<float, 3>>(8, {0, 0, 0}), {0, 0, 0, 0});
        SPHERE_readtype(2, (std::string("spheres\\") + c.name + "col.txt").c_str(),
                        (std::string("spheres\\") + c.name + "col.asc").c_str());
        EXPECT_EQ(creaturestatics[2].noofspheres, c.expect) << c.name;
    }
    SPHERE_readtype(2, "spheres\\missingcol.txt", "spheres\\missingcol.asc");
    EXPECT_EQ(creaturestatics[2].noofspheres, 0);
}

// A sphere mesh whose counts are more than its bytes can hold is named and gives no spheres, at
// once and without sizing anything by the counts.
TEST_F(Spheres, CountsPastWhatTheFileHoldsAreNamedAndGiveNoSpheres)
{
    struct Case
    {
        const char* name;
        const char *from, *to;
    } cases[] = {
        {"hugevertices", "Vertices: 8", "Vertices: 2147483647"},
        {"manyvertices", "Vertices: 8", "Vertices: 100000000"},
        {"hugefaces", "Faces: 4", "Faces: 2147483647"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        writefiles(c.name, 4, 2, std::vector<std::array<float, 3>>(8, {1, 2, 3}), {0, 0, 0, 0});
        const std::string asc = std::string("spheres/") + c.name + "col.asc";
        std::string text = testutil::readfile(asc);
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::strlen(c.from), c.to);
        std::ofstream(asc, std::ios::trunc) << text;
        creaturestatics[2].scale = 1.0f;
        auto t0 = std::chrono::steady_clock::now();
        SPHERE_readtype(2, (std::string("spheres\\") + c.name + "col.txt").c_str(),
                        (std::string("spheres\\") + c.name + "col.asc").c_str());
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 2.0);
        EXPECT_EQ(creaturestatics[2].noofspheres, 0);
        LOG_flush();
        const std::string l = testutil::readfile("debug.log");
        EXPECT_NE(l.find(std::string(c.name) + "col.asc"), std::string::npos) << l;
    }
    // The same file with its true counts gives its two spheres.
    writefiles("true", 4, 2, std::vector<std::array<float, 3>>(8, {1, 2, 3}), {0, 0, 0, 0});
    SPHERE_readtype(2, "spheres\\truecol.txt", "spheres\\truecol.asc");
    EXPECT_EQ(creaturestatics[2].noofspheres, 2);
}

TEST_F(Spheres, SpheresFollowFrameTurnAndPosition)
{
    place(1, 1, 100.0, 2048); // half a turn
    cc[1].position[2] = 50.0;
    SPHERE_updatespheres();
    // Claw anchor (8, 25, 4) turned half round about y: (-8, 25, -4), then moved.
    EXPECT_NEAR(cc[1].spherepos[0][0], 92.0f, 1e-3f);
    EXPECT_NEAR(cc[1].spherepos[0][1], 25.0f, 1e-3f);
    EXPECT_NEAR(cc[1].spherepos[0][2], 46.0f, 1e-3f);
    SPHERE_updatespheres();
    EXPECT_NEAR(cc[1].oldspherepos[0][0], 92.0f, 1e-3f);
}

TEST_F(Spheres, StillOverlappingCreaturesArePushedApart)
{
    struct Case
    {
        const char* what;
        int pusha, pushb;
        float maxspeed;
        float expect; // impulse of each: 0.5 x k
    } cases[] = {
        {"equal push: k 0.5", 0, 0, 10.0f, 0.25f},
        {"capped at a tenth of the speed", 0, 0, 2.0f, 0.1f},
        {"a heavier pusher", 20, 0, 10.0f, 0.35f},
    };
    for (const Case& c : cases)
    {
        creaturestatics[1].push = c.pusha;
        creaturestatics[2].push = c.pushb;
        creaturestatics[1].maxspeed = creaturestatics[2].maxspeed = c.maxspeed;
        place(1, 1, 0.0);
        place(2, 2, 3.0);
        SPHERE_updatespheres();
        EXPECT_NEAR(cc[2].impulsespeed, c.expect, 1e-5f) << c.what;
        EXPECT_FLOAT_EQ(cc[2].impulsedir[0], 1.0f) << c.what << ": away from the other";
        EXPECT_FLOAT_EQ(cc[1].impulsedir[0], -1.0f) << c.what;
        EXPECT_EQ(cc[1].pendingspeeds, 0) << c.what;
        EXPECT_FLOAT_EQ(cc[1].facespeed, 0.0f) << c.what;
    }
    EXPECT_TRUE(gestures.empty());

    // Far apart, or a type without spheres: untouched.
    place(1, 1, 0.0);
    place(2, 2, 300.0);
    SPHERE_updatespheres();
    EXPECT_FLOAT_EQ(cc[2].impulsespeed, 0.0f);
    place(1, 1, 0.0);
    place(2, 2, 3.0);
    creaturestatics[2].noofspheres = 0;
    SPHERE_updatespheres();
    EXPECT_FLOAT_EQ(cc[2].impulsespeed, 0.0f);
    EXPECT_FLOAT_EQ(cc[1].impulsespeed, 0.0f);
}

TEST_F(Spheres, AttackContactsAndBeenHitReactions)
{
    struct Case
    {
        const char* what;
        int yawa, yawb;
        bool claw; // the claw (group 0) touches, else only the body sphere
        const char* gesture;
    } cases[] = {
        {"facing each other", 0, 2048, true, "beenhit1"},
        {"from behind", 0, 100, true, "beenhit2"},
        {"only a group-1 sphere touches", 0, 2048, false, nullptr},
    };
    for (const Case& c : cases)
    {
        gestures.clear();
        if (!c.claw) creaturestatics[1].sphereanchor[0] = 0, creaturestatics[1].sphereradius[0] = 0.0f;
        place(1, 1, 0.0, c.yawa, 1);
        place(2, 2, 40.0, c.yawb, 2);
        cc[1].anim = 2; // attacking
        cc[1].position[0] = cc[1].oldposition[0] = 30.0;
        SPHERE_updatespheres();
        std::vector<std::string> got;
        for (const Gesture& g : gestures)
            if (g.c == 2) got.push_back(g.name);
        if (c.gesture)
        {
            ASSERT_EQ(got.size(), 1u) << c.what;
            EXPECT_EQ(got[0], c.gesture) << c.what;
        }
        else
            EXPECT_TRUE(got.empty()) << c.what;
        // The attack push: (damage factor 1 + 0) x k 0.5 x force 1, away from the attacker.
        EXPECT_NEAR(cc[2].impulsespeed, 0.5f, 1e-5f) << c.what;
        EXPECT_GT(cc[2].impulsedir[0], 0.99f) << c.what;
        EXPECT_LT(cc[1].impulsedir[0], -0.99f) << c.what << ": the attacker recoils the other way";
    }
}

TEST_F(Spheres, AnAttackerRecoilsFromTheCreatureItStrikes)
{
    // The attacker runs at 4: its attack reach (1.5 x its speed) finds the body spheres 35
    // apart, the plain push reach (1 x) does not, so nothing but the strike sets the attacker's
    // direction. Struck along +x, it recoils along -x.
    place(1, 1, 30.0, 0, 1);
    place(2, 2, 65.0, 2048, 2);
    cc[1].anim = 2;
    cc[1].facespeed = 4.0f;
    SPHERE_updatespheres();
    EXPECT_GT(cc[2].impulsedir[0], 0.99f) << "the struck creature goes along +x";
    EXPECT_LT(cc[1].impulsedir[0], -0.99f) << "the attacker the other way";
    EXPECT_NEAR(cc[1].impulsedir[1], 0.0f, 1e-4f);
    // Two more units apart the strike misses too.
    place(1, 1, 30.0, 0, 1);
    place(2, 2, 67.0, 2048, 2);
    cc[1].anim = 2;
    cc[1].facespeed = 4.0f;
    cc[1].impulsedir[0] = 0.0f;
    SPHERE_updatespheres();
    EXPECT_EQ(cc[1].impulsedir[0], 0.0f);
    EXPECT_EQ(cc[2].impulsespeed, 0.0f);
}

TEST_F(Spheres, OneSideDealsNoAttackPush)
{
    place(1, 1, 30.0, 0, 1);
    place(2, 2, 40.0, 2048, 1); // the same side as the local player
    cc[1].anim = 2;
    SPHERE_updatespheres();
    // The contact is found (it starts the reaction) but pushes nothing, and with a contact no
    // push test follows.
    EXPECT_FLOAT_EQ(cc[2].impulsespeed, 0.0f);
    ASSERT_EQ(gestures.size(), 1u);
    EXPECT_EQ(gestures[0].name, "beenhit1");
    // Two sides, neither the local player's: no attack push either.
    place(1, 1, 30.0, 0, 5);
    place(2, 2, 40.0, 2048, 6);
    cc[1].side = 5;
    cc[1].anim = 2;
    cc[2].impulsespeed = 0.0f;
    playerno = 1; // on side 5: creature 1 is the local player's own
    place(3, 2, 500.0, 0, 1);
    cc[1].side = 5;
    cc[3].side = 9;
    playerno = 3;
    noofcreatures = 4;
    SPHERE_updatespheres();
    EXPECT_FLOAT_EQ(cc[2].impulsespeed, 0.0f);
}

TEST_F(Spheres, BlastsAgainstTheSpheres)
{
    noofblaststatics = 19;
    for (int t : {5, 18, 19})
    {
        blaststatics[t].frames = 1;
        blaststatics[t].framelargest[1] = 1.0f; // the hit radius
    }
    blaststatics[5].kind = 2; // a puff: no knock-back
    place(1, 1, 0.0, 0, 7);
    place(2, 2, 100.0, 0, 2);
    SPHERE_updatespheres();
    // Sphere 0 of creature 2 at (100, 30, 0), radius 5: hit within 5 + 1.
    Blast& b = blasts[3];
    b = Blast{};
    b.type = 19;
    for (auto [dy, hit] : {std::pair{5.99f, 1}, {6.01f, 0}})
    {
        const float p[3] = {100.0f, 30.0f + dy, 0.0f};
        cc[2].frozen = 0;
        EXPECT_EQ(SPHERE_blasthitcreature(3, 2, p), hit) << dy;
        if (hit)
        {
            EXPECT_GE(cc[2].frozen, 200);
            EXPECT_LE(cc[2].frozen, 699);
            EXPECT_EQ(cc[2].pendingspeeds, 1) << "a kind-0 blast knocks back";
            EXPECT_FLOAT_EQ(cc[2].pendingimpulse, 0.1f);
        }
    }
    // Freezing draws from 200 to 699.
    int lo = 1000, hi = 0;
    const float at[3] = {100.0f, 30.0f, 0.0f};
    for (int i = 0; i < 2000; i++)
    {
        SPHERE_blasthitcreature(3, 2, at);
        lo = std::min(lo, cc[2].frozen);
        hi = std::max(hi, cc[2].frozen);
    }
    EXPECT_EQ(lo, 200);
    EXPECT_EQ(hi, 699);

    // Conversion: with an owner the creature joins its side; without one nothing changes.
    b.type = 18;
    b.owner = 1;
    cc[2].targetcreature = 1;
    ASSERT_EQ(SPHERE_blasthitcreature(3, 2, at), 1);
    EXPECT_EQ(cc[2].side, 7);
    EXPECT_EQ(cc[2].targetcreature, 0);
    EXPECT_EQ(cc[2].frozen, 10);
    b.owner = 0;
    cc[2].side = 2;
    SPHERE_blasthitcreature(3, 2, at);
    EXPECT_EQ(cc[2].side, 2);

    // A puff hits but neither pushes nor starts a reaction.
    gestures.clear();
    b.type = 5;
    cc[2].pendingspeeds = 0;
    EXPECT_EQ(SPHERE_blasthitcreature(3, 2, at), 1);
    EXPECT_EQ(cc[2].pendingspeeds, 0);
    EXPECT_TRUE(gestures.empty());
    blasts[3] = Blast{};
    blasts[3].type = -1;
}

TEST_F(Spheres, BlastHitsStartTheReactionByTheYawDifference)
{
    // An ordinary blast (kind 0) hits sphere 0 of creature 2, at (100, 30, 0). The reaction is
    // "beenhit1" when the blast's yaw and the creature's differ by more than a quarter turn, else
    // "beenhit2"; the knock-back points along the creature's move plus the blast's move.
    noofblaststatics = 3;
    blaststatics[3].frames = 1;
    blaststatics[3].framelargest[1] = 1.0f;
    struct Case
    {
        const char* what;
        int blastyaw, creatureyaw;
        const char* gesture;
        float creaturemove[3], blastmove[3], dir[3];
    };
    const Case cases[] = {
        {"head on", 0, 2048, "beenhit1", {0, 0, 0}, {0, 0, 5}, {0, 0, 1}},
        {"a quarter turn is not more", 0, 1024, "beenhit2", {0, 0, 0}, {0, 0, -5}, {0, 0, -1}},
        {"across the wrap, 1196 apart", 3000, 100, "beenhit1", {3, 0, 0}, {0, 0, 4}, {0.6f, 0, 0.8f}},
        {"across the wrap, 196 apart", 100, 4000, "beenhit2", {-3, 0, 0}, {0, -4, 0}, {-0.6f, -0.8f, 0}},
    };
    for (const Case& k : cases)
    {
        place(2, 2, 100.0, k.creatureyaw, 2);
        SPHERE_updatespheres();
        gestures.clear();
        for (int q = 0; q < 3; q++) cc[2].oldposition[q] = cc[2].position[q] - k.creaturemove[q];
        Blast& b = blasts[3];
        b = Blast{};
        b.type = 3;
        b.angles[2] = k.blastyaw;
        const float at[3] = {100.0f, 30.0f, 0.0f};
        for (int q = 0; q < 3; q++)
        {
            b.position[q] = at[q];
            b.previous[q] = at[q] - k.blastmove[q];
        }
        ASSERT_EQ(SPHERE_blasthitcreature(3, 2, at), 1) << k.what;
        ASSERT_EQ(gestures.size(), 1u) << k.what;
        EXPECT_EQ(gestures[0].name, k.gesture) << k.what;
        EXPECT_EQ(gestures[0].c, 2) << k.what;
        for (int q = 0; q < 3; q++) EXPECT_NEAR(cc[2].impulsedir[q], k.dir[q], 1e-4f) << k.what << " " << q;
    }
    blasts[3] = Blast{};
    blasts[3].type = -1;
}
