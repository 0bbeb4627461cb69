// test_objectstatics.cpp: creature type meshes built from frame files and read back from their
// .ms2 caches, the rebuild of missing, short or refused levels, frames with another layout, the
// re-read of the types during play, and the scenery type meshes.
#include "core/creatures.h"
#include "core/globals.h"
#include "core/maths.h"
#include "core/meshfiles.h"
#include "core/oswin.h"
#include "core/scenery.h"
#include "core/settings.h"
#include "game/objectstatics.h"
#include "tests/testutil.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// A text mesh of one triangle pair (a quad) with its first corner at `a` (file axes: X, Y, Z)
// and the others offset from it; `tris` extra pairs change the layout.
std::string asc(float ax, float ay, float az, int pairs = 1)
{
    std::string s = "Named Object: \"f\"\nTri-mesh, Vertices: " + std::to_string(4 * pairs) +
                    "    Faces: " + std::to_string(2 * pairs) + "\nVertex list:\n";
    for (int p = 0; p < pairs; p++)
    {
        const float c[4][3] = {{ax, ay, az}, {ax + 4, ay, az}, {ax + 4, ay, az + 10}, {ax, ay, az + 10}};
        for (int i = 0; i < 4; i++)
            s += "Vertex " + std::to_string(4 * p + i) + ": X: " + std::to_string(c[i][0] + 20 * p) +
                 " Y: " + std::to_string(c[i][1]) + " Z: " + std::to_string(c[i][2]) + "\n";
    }
    s += "Face list:\n";
    for (int p = 0; p < pairs; p++)
    {
        int b = 4 * p;
        s += "Face " + std::to_string(2 * p) + ": A: " + std::to_string(b) + " B: " + std::to_string(b + 1) +
             " C: " + std::to_string(b + 2) + "\n";
        s += "Face " + std::to_string(2 * p + 1) + ": A: " + std::to_string(b) +
             " B: " + std::to_string(b + 2) + " C: " + std::to_string(b + 3) + "\n";
    }
    for (int f = 0; f < 2 * pairs; f++) s += "Texture " + std::to_string(f) + ": 0 0 0 1 0 1 1\n";
    return s;
}

// A definition with animations of the given frame counts (a stand of kind 1, then walks).
std::string definition(const std::vector<int>& frames, const std::string& scale = "1.0")
{
    std::string s =
        "\"F\" \"a\" \"b\" \"c\" \"d\"\nhp 10 at 1 de 1 ag 1 in 1\nhe 100.0 si 100.0 pu 1 tu 64 sp 2.0\n"
        "class war cc 0 cc 0 kind ALZ\n";
    for (int i = 0; i < 27; i++) s += "v 0 ";
    s += "\nai x df 1 fr 10 tx 0\nsc " + scale + " ex 0.0 bp 0 an " + std::to_string(frames.size()) +
         " mf 1 so 0\n";
    s += "tf 0 wf 0 sf 0 af 0\ns1 a s2 b\n";
    for (int i = 0; i < 21; i++) s += "h ";
    s += "\n";
    for (size_t a = 0; a < frames.size(); a++)
        s += "a" + std::to_string(a + 1) + " 0 " + (a ? "2" : "1") + " " + std::to_string(frames[a]) +
             " 1 1 5 0 0 0 0 1 0 0 0 0 g" + std::to_string(a) + " s\n";
    return s;
}

struct ObjectStatics : ::testing::Test
{
    fs::path dir, old;
    void SetUp() override
    {
        old = fs::current_path();
        dir = fs::temp_directory_path() / ("gw_objectstatics_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "data" / "World" / "tiny" / "scenery" / "asc");
        fs::current_path(dir);
        LOG_open("debug.log");
        MATHS_buildsintable(); // the half turn of every frame
        std::strcpy(worldname, "tiny");
        write("data/World/tiny/creature.txt", "Creature_types 2\nI 0\nK 0\nNo Name\n1 hero\n2 orc\n");
    }
    void TearDown() override
    {
        OBJECT_freecreaturestatics();
        OBJECT_freescenerymeshes();
        LOG_close();
        memorytracking = 0;
        fs::current_path(old);
        fs::remove_all(dir);
        std::memset(creaturestatics, 0, sizeof creaturestatics);
        noofcreaturestatics = 0;
        noofscenerystatics = 0;
    }
    void write(const std::string& rel, const std::string& text)
    {
        fs::create_directories((dir / rel).parent_path());
        std::ofstream(dir / rel) << text;
    }
    // Type `name` with animations of these frame counts; frame k of every level has its first
    // corner at x = k.
    void type(const std::string& name, const std::vector<int>& frames, const std::string& scale = "1.0")
    {
        write("data/objects/creatures/" + name + ".txt", definition(frames, scale));
        int k = 1;
        for (size_t a = 0; a < frames.size(); a++)
            for (int f = 1; f <= frames[a]; f++, k++)
                for (const char* lod : {"600", "300", "150"})
                    write("data/objects/creatures/asc/" + name + lod + "/" + name + "a" +
                              std::to_string(a + 1) + std::to_string(f) + ".asc",
                          asc((float)k, 2.0f, 0.0f));
    }
    std::string log()
    {
        LOG_flush();
        std::ifstream f(dir / "debug.log");
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    int framelines()
    {
        std::string l = log();
        int n = 0;
        for (size_t at = 0; (at = l.find("\n frame ", at)) != std::string::npos; at++) n++;
        return n;
    }
    // Every frame position of a level of type n.
    std::vector<float> frames(int n, int lod)
    {
        const CreatureStatics& t = creaturestatics[n];
        const Mesh& m = lod == 1 ? t.mesh : lod == 2 ? t.mesh2 : t.mesh3;
        const Float3* v = lod == 1 ? t.animvertices : lod == 2 ? t.animvertices2 : t.animvertices3;
        std::vector<float> out;
        for (size_t i = 0; v && i < (size_t)m.noofvertices * t.totalframes; i++)
        {
            out.push_back(v[i].x);
            out.push_back(v[i].y);
            out.push_back(v[i].z);
        }
        return out;
    }
    bool cached(const char* file) { return fs::exists(dir / "data/objects/creatures/ms2" / file); }
};
} // namespace

TEST_F(ObjectStatics, BuildThenReloadGivesTheSameFrames)
{
    type("hero", {1, 2});
    type("orc", {2});
    OBJECT_initcreaturestatics();
    EXPECT_EQ(noofcreatures, 2);
    ASSERT_EQ(noofcreaturestatics, 2);
    EXPECT_EQ(framelines(), 3 + 3 * 2) << "the player character has one level";
    for (const char* f : {"hero600.ms2", "orc600.ms2", "orc300.ms2", "orc150.ms2"})
        EXPECT_TRUE(cached(f)) << f;
    EXPECT_FALSE(cached("hero300.ms2"));
    EXPECT_EQ(creaturestatics[1].mesh2.noofvertices, 0);
    EXPECT_EQ(creaturestatics[1].animvertices2, nullptr);
    std::vector<float> built = frames(1, 1), built2 = frames(2, 3);
    // The file's corner (X 1, Y 2, Z 0) of frame 1 is stored turned half a turn: (-1, 0, -2).
    const Float3* v = creaturestatics[1].animvertices;
    bool found = false;
    for (int i = 0; i < creaturestatics[1].mesh.noofvertices; i++)
        found |= std::fabs(v[i].x + 1) < 1e-5f && std::fabs(v[i].y) < 1e-5f && std::fabs(v[i].z + 2) < 1e-5f;
    EXPECT_TRUE(found);
    // Frame bounds: the box holds the origin; the standing height is frame 1's y extent.
    EXPECT_FLOAT_EQ(creaturestatics[1].frameextents[1].y, 10.0f);
    const Float3 e = creaturestatics[1].frameextents[3];
    EXPECT_FLOAT_EQ(creaturestatics[1].framelargest[3], std::max(e.x, std::max(e.y, e.z)));
    OBJECT_freecreaturestatics();

    OBJECT_initcreaturestatics();
    EXPECT_EQ(framelines(), 9) << "read from the caches, nothing built";
    // Equal to the six decimals the cache keeps.
    auto same = [](const std::vector<float>& a, const std::vector<float>& b)
    {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); i++)
            if (std::fabs(a[i] - b[i]) > 1e-5f) return false;
        return true;
    };
    EXPECT_TRUE(same(frames(1, 1), built));
    EXPECT_TRUE(same(frames(2, 3), built2));
    EXPECT_FALSE(built.empty());
}

TEST_F(ObjectStatics, MissingShortOrRefusedLevelsRebuildTheType)
{
    type("hero", {1});
    type("orc", {2});
    OBJECT_initcreaturestatics();
    OBJECT_freecreaturestatics();
    const int built = framelines();
    struct Case
    {
        const char* what;
        void (*spoil)(const fs::path& ms2);
    };
    const Case cases[] = {
        {"a deleted 300", [](const fs::path& d) { fs::remove(d / "orc300.ms2"); }},
        {"a truncated 150",
         [](const fs::path& d)
         {
             std::string t = testutil::readfile(d / "orc150.ms2");
             std::ofstream(d / "orc150.ms2") << t.substr(0, t.size() / 2);
         }},
    };
    int expected = built;
    for (const Case& c : cases)
    {
        c.spoil(dir / "data/objects/creatures/ms2");
        OBJECT_initcreaturestatics();
        expected += 2 * 3;
        EXPECT_EQ(framelines(), expected) << c.what << ": every level of the orc built again";
        EXPECT_TRUE(cached("orc300.ms2") && cached("orc150.ms2")) << c.what;
        EXPECT_GT(creaturestatics[2].mesh3.noofvertices, 0) << c.what;
        OBJECT_freecreaturestatics();
    }
    // A cache with fewer frames than the type now has is rebuilt too.
    type("orc", {2, 1});
    OBJECT_initcreaturestatics();
    EXPECT_EQ(framelines(), expected + 3 * 3);
    EXPECT_EQ(frames(2, 1).size(), 3u * creaturestatics[2].mesh.noofvertices * 3);
}

TEST_F(ObjectStatics, FrameWithAnotherLayoutIsRefusedAndThePreviousKept)
{
    type("hero", {3});
    type("orc", {1});
    write("data/objects/creatures/asc/hero600/heroa12.asc", asc(2.0f, 2.0f, 0.0f, 2));
    OBJECT_initcreaturestatics();
    EXPECT_NE(log().find("heroa12.asc has other vertices or groups than frame 1"), std::string::npos);
    const CreatureStatics& t = creaturestatics[1];
    const size_t n = 3u * t.mesh.noofvertices; // floats of one frame
    ASSERT_GT(n, 0u);
    std::vector<float> f = frames(1, 1);
    ASSERT_EQ(f.size(), 3 * n);
    EXPECT_TRUE(std::equal(f.begin(), f.begin() + n, f.begin() + n)) << "frame 2 repeats frame 1";
    EXPECT_FALSE(std::equal(f.begin(), f.begin() + n, f.begin() + 2 * n)) << "frame 3 is its own";
}

TEST_F(ObjectStatics, RereadKeepsTypesWhoseFramesWouldOutgrowTheirBuffers)
{
    type("hero", {1});
    type("orc", {2});
    OBJECT_initcreaturestatics();
    write("data/objects/creatures/orc.txt", definition({2, 5}));
    write("data/objects/creatures/hero.txt", definition({1}) + "\n");
    creaturestatics[1].maxspeed = 9.0f; // the re-read restores the file's value
    OBJECT_rereadcreaturestatics();
    EXPECT_EQ(creaturestatics[2].totalframes, 2) << "orc keeps its load";
    EXPECT_EQ(creaturestatics[2].noofanims, 1);
    EXPECT_FLOAT_EQ(creaturestatics[1].maxspeed, 2.0f) << "hero is read again";
    EXPECT_NE(creaturestatics[2].animvertices, nullptr);
    write("data/World/tiny/creature.txt", "Creature_types 1\nI 0\nK 0\nNo Name\n1 hero\n");
    OBJECT_rereadcreaturestatics();
    EXPECT_EQ(noofcreaturestatics, 2) << "a changed list keeps the loaded types";
}

TEST_F(ObjectStatics, LoadAndFreeLeaveNoBlock)
{
    type("hero", {1, 2});
    type("orc", {2});
    write("data/World/tiny/scenery/objects.txt", "S 2\na b c d e f g h i j\n1 rock 1 0 0 0 1 0 9 0\n"
                                                 "2 mist 0 0 0 0 1 0 9 0\n");
    write("data/World/tiny/scenery/asc/rock.asc", asc(100.0f, 200.0f, 0.0f));
    memorytracking = 1;
    OSWIN_clearslots();
    for (int pass = 0; pass < 2; pass++) // built, then read from the caches
    {
        OBJECT_initcreaturestatics();
        OBJECT_loadscenery();
        EXPECT_GT(mallocnum, 0);
        // The scenery mesh is scaled by 0.01; a type without frames has no mesh but its .msh.
        bool scaled = false;
        for (int i = 0; i < scenerystatics[1].mesh.noofvertices; i++)
            scaled |= std::fabs(scenerystatics[1].mesh.vertices[i].x - 1.0f) < 1e-5f;
        EXPECT_TRUE(scaled);
        EXPECT_EQ(scenerystatics[2].mesh.noofvertices, 0);
        EXPECT_TRUE(fs::exists(dir / "data/World/tiny/scenery/msh/mist.msh"));
        OBJECT_freecreaturestatics();
        OBJECT_freescenery();
        EXPECT_EQ(mallocnum, 0) << "pass " << pass;
    }
}

TEST_F(ObjectStatics, EveryFrameOfEveryLevelTakesTheTypesScale)
{
    // The file corner (X 1, Y 2, Z 0) of frame 1 is (-1, 0, -2) once turned; the hero (scale
    // 2.5) has it at (-2.5, 0, -5), the orc (scale 0.5) at (-0.5, 0, -1) on all three levels.
    // The standing height (the quad is 10 deep in the file's Y) scales alike. A reload from the
    // caches scales once, as the build did.
    type("hero", {1}, "2.5");
    type("orc", {2}, "0.5");
    auto has = [](const CreatureStatics& t, int lod, Float3 want)
    {
        const Mesh& m = lod == 1 ? t.mesh : lod == 2 ? t.mesh2 : t.mesh3;
        const Float3* v = lod == 1 ? t.animvertices : lod == 2 ? t.animvertices2 : t.animvertices3;
        for (int i = 0; v && i < m.noofvertices; i++)
            if (std::fabs(v[i].x - want.x) < 1e-4f && std::fabs(v[i].y - want.y) < 1e-4f &&
                std::fabs(v[i].z - want.z) < 1e-4f)
                return true;
        return false;
    };
    for (int load = 1; load <= 2; load++)
    {
        OBJECT_initcreaturestatics();
        ASSERT_EQ(noofcreaturestatics, 2);
        EXPECT_TRUE(has(creaturestatics[1], 1, {-2.5f, 0.0f, -5.0f})) << "load " << load;
        for (int lod = 1; lod <= 3; lod++)
            EXPECT_TRUE(has(creaturestatics[2], lod, {-0.5f, 0.0f, -1.0f}))
                << "load " << load << " level " << lod;
        EXPECT_FLOAT_EQ(creaturestatics[1].frameextents[1].y, 25.0f) << "load " << load;
        EXPECT_FLOAT_EQ(creaturestatics[2].frameextents[1].y, 5.0f) << "load " << load;
        OBJECT_freecreaturestatics();
    }
    EXPECT_EQ(framelines(), 1 + 3 * 2) << "the second load read the caches";
}

TEST_F(ObjectStatics, BuiltFramesShareOneNormalWhereTwoTexturesMeet)
{
    // A fold: a floor triangle (texture 0) and a wall triangle (texture 1) meet along an edge.
    // The two textures keep the edge's corners apart, one vertex per texture, each first with
    // its own face's normal; the build smooths them to one normal half way between floor and
    // wall, in every stored frame.
    type("hero", {1});
    type("orc", {1});
    write("data/objects/creatures/asc/hero600/heroa11.asc",
          "Named Object: \"fold\"\nTri-mesh, Vertices: 4    Faces: 2\nVertex list:\n"
          "Vertex 0: X: 10 Y: 0 Z: 0\nVertex 1: X: 0 Y: 0 Z: 0\nVertex 2: X: 0 Y: 10 Z: 0\n"
          "Vertex 3: X: 0 Y: 0 Z: 10\nFace list:\nFace 0: A: 0 B: 1 C: 2\nFace 1: A: 1 B: 3 C: 2\n"
          "Texture 0: 0 0 0 1 0 1 1\nTexture 1: 1 0 0 1 0 1 1\n");
    OBJECT_initcreaturestatics();
    const CreatureStatics& t = creaturestatics[1];
    const int n = t.mesh.noofvertices;
    ASSERT_EQ(n, 6) << "the edge's two corners once per texture";
    ASSERT_NE(t.animnormals, nullptr);
    int pairs = 0;
    for (int i = 1; i < n; i++)
        for (int j = i + 1; j < n; j++)
        {
            const Float3 &a = t.animvertices[i], &b = t.animvertices[j];
            if (std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) > 1e-4f) continue;
            pairs++;
            const Float3 &na = t.animnormals[i], &nb = t.animnormals[j];
            EXPECT_NEAR(na.x, nb.x, 1e-4f) << i << " " << j;
            EXPECT_NEAR(na.y, nb.y, 1e-4f) << i << " " << j;
            EXPECT_NEAR(na.z, nb.z, 1e-4f) << i << " " << j;
            EXPECT_NEAR(std::fabs(na.x), 0.7071f, 1e-3f) << i << " " << j;
            EXPECT_NEAR(std::fabs(na.y), 0.7071f, 1e-3f) << i << " " << j;
            EXPECT_NEAR(na.z, 0.0f, 1e-3f) << i << " " << j;
        }
    EXPECT_GE(pairs, 1) << "a shared corner other than vertex 0";
}
