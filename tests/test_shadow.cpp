// test_shadow.cpp: the creature shadow blob on a sloped floor: its scale from the creature's
// frames, its fit to the floor, one blob mesh shared by creatures drawn in turn, and its place in
// the world pass (after each creature, with shadows on, in pass A only).
#include "world/shadow.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/creatures.h"
#include "core/globals.h"
#include "core/maths.h"
#include "core/oswin.h"
#include "core/settings.h"
#include "core/shadow.h"
#include "core/viewer.h"
#include "game/creatureupdate.h"
#include "game/frame.h"
#include "game/objectstatics.h"
#include "tests/floorfixture.h"

namespace fs = std::filesystem;

namespace
{
std::vector<std::string> steps;
// A plain function fits the GAME_steptrace hook but carries no state of its own, so the step names
// go into the file-level list, which the world pass test clears before each render.
void record(const char* step)
{
    steps.push_back(step);
}

// A text mesh of triangles given in engine axes (file Y and Z are engine z and y).
std::string ascmesh(const std::vector<Float3>& corners)
{
    // Three corners in a row make one triangle and no vertex is shared: the blob's 24 corners give
    // 8 faces and 24 vertices. Corners left over after the last full three are dropped by the
    // division.
    const int nf = (int)corners.size() / 3;
    std::string s = "Named Object: \"t\"\nTri-mesh, Vertices: " + std::to_string(3 * nf) +
                    "    Faces: " + std::to_string(nf) + "\nVertex list:\n";
    // std::to_string writes six decimals, so a corner read back can differ from the one given by
    // about half a millionth.
    for (int i = 0; i < 3 * nf; i++)
        s += "Vertex " + std::to_string(i) + ": X: " + std::to_string(corners[i].x) +
             " Y: " + std::to_string(corners[i].z) + " Z: " + std::to_string(corners[i].y) + "\n";
    s += "Face list:\n";
    // Exchanging two axes mirrors the mesh and would reverse the winding of each triangle. Naming
    // the third corner before the second cancels that: face 1 is written A 3, B 5, C 4.
    for (int i = 0; i < nf; i++)
        s += "Face " + std::to_string(i) + ": A: " + std::to_string(3 * i) +
             " B: " + std::to_string(3 * i + 2) + " C: " + std::to_string(3 * i + 1) + "\n";
    for (int i = 0; i < nf; i++) s += "Texture " + std::to_string(i) + ": 0 0.5 0.5 1 0 0 1\n";
    return s;
}

// The blob: eight triangles round the origin in the x-z plane, radius 1.
std::vector<Float3> blobcorners()
{
    std::vector<Float3> c;
    // The step is an eighth of a turn in radians. The last triangle ends at 8 * 0.785398 =
    // 6.283184, which closes the ring on angle 0 to within about a millionth.
    for (int i = 0; i < 8; i++)
    {
        const float a0 = 0.785398f * i, a1 = 0.785398f * (i + 1);
        c.push_back({0, 0, 0});
        c.push_back({std::cos(a1), 0, std::sin(a1)});
        c.push_back({std::cos(a0), 0, std::sin(a0)});
    }
    return c;
}

// Creature type 1 (the player character's, always drawn at level 1) from one frame file, standing
// 40 high; frame 1 is 20 across and 10 along, frame 2 30 across and 50 along.
class Shadow : public ::testing::Test
{
  protected:
    fs::path dir, olddir;
    // As a member the floor exists before SetUp runs and outlasts TearDown, so stand() and the
    // tests can ask it for heights and faces at any point.
    TestFloor floor{0.1f, 0.05f};

    void SetUp() override
    {
        olddir = fs::current_path();
        // The process id and the test's name keep test processes that run side by side out of each
        // other's folders. A folder left under the same name is removed before use.
        dir = fs::temp_directory_path() / ("gw_shadow_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "data/objects/shadow/asc");
        fs::create_directories(dir / "data/objects/creatures/asc/box600");
        // The working folder changes before the meshes are built, so relative data paths lead to
        // the two small asc files written below.
        fs::current_path(dir);
        LOG_open("debug.log");
        MATHS_buildsintable();
        std::ofstream(dir / "data/objects/shadow/asc/shadow1.asc") << ascmesh(blobcorners());
        std::ofstream(dir / "data/objects/creatures/asc/box600/boxa1.asc")
            << ascmesh({{-5, 0, 0}, {5, 0, 0}, {0, 40, 0}});
        playerno = 1;
        viewer[1] = Viewer{};
        viewer[1].position[0] = 40;
        viewer[1].position[1] = 30;
        viewer[1].position[2] = -20;
        viewer[1].follow = 1; // always on screen
        cameramode = 0;
        shadows = 1;
        CreatureStatics& t = creaturestatics[1];
        std::strcpy(t.name, "box");
        std::strcpy(t.anims[1].name, "a");
        t.noofanims = 1;
        // Frames, keys and key frames count from 1 here, so slot 1 is filled and slot 0 stays
        // unused.
        t.anims[1].frames = t.anims[1].keys = t.anims[1].keyframes[1] = 1;
        t.totalframes = 1;
        OBJECT_buildcreaturelevel(1, 1);
        ASSERT_GT(t.mesh.noofvertices, 0);
        t.bufferframes = 1;
        // The extents go in after the mesh is built, so the tests can rely on these round numbers
        // whatever the build left there. Frame 2 exists only as extents, since totalframes is 1;
        // the tests use it for sizes that differ clearly from those of frame 1.
        t.frameextents[1] = {20.0f, 40.0f, 10.0f};
        t.frameextents[2] = {30.0f, 36.0f, 50.0f};
        t.framelargest[1] = 40.0f;
        t.drawflags = 1; // drawn in pass A
        noofcreaturestatics = 1;
        Room[0].visible = 1;
        SHADOW_initialiseshadow();
    }
    void TearDown() override
    {
        // The meshes are freed before creaturestatics is zeroed, because the memset would wipe the
        // pointers needed to free them.
        SHADOW_initialiseshadowfree();
        OBJECT_freecreaturemeshes();
        std::memset(creaturestatics, 0, sizeof creaturestatics);
        std::memset(cc, 0, sizeof cc);
        noofcreatures = 1;
        noofcreaturestatics = 0;
        viewer[1] = Viewer{};
        // Covers a test that ended early with its trace still set.
        GAME_steptrace = nullptr;
        LOG_close();
        // The log is closed and the folder left before it is deleted.
        fs::current_path(olddir);
        fs::remove_all(dir);
    }
    // Creature n standing on the floor at (x, z), turned by yaw, on its floor face.
    Creature& stand(int n, float x, float z, int yaw = 0)
    {
        Creature& c = cc[n];
        // Fields not set below stay zero. With blend at 0 the shadow's width comes from frame
        // alone, until a test sets blend and nextframe itself.
        std::memset(&c, 0, sizeof c);
        c.type = 1;
        c.life = 10;
        c.room = 0;
        c.anim = c.nextanim = c.prevanim = 1;
        c.key = c.keyframe = c.nextkey = c.nextkeyframe = 1;
        c.frame = c.nextframe = c.lastframe = 1;
        c.position[0] = x;
        c.position[1] = floor.height(x, z);
        c.position[2] = z;
        c.direction[2] = yaw;
        // The creature holds three times the face number, so face 4 is kept as 12. A test writes
        // -1 here for a creature without a floor face.
        c.floorface = 3 * floor.faceunder(x, z);
        // The count is one past the highest slot in use and only grows: standing creature 2 and
        // then creature 1 leaves it at 3.
        if (n >= noofcreatures) noofcreatures = n + 1;
        return c;
    }
    std::vector<Float3> blob() const
    {
        // Returns a copy, so a snapshot keeps its values when the next placement moves the shared
        // mesh.
        const Mesh& m = shadowstatic.mesh;
        return std::vector<Float3>(m.vertices, m.vertices + m.noofvertices);
    }
};
} // namespace

TEST_F(Shadow, LoadKeepsTheBaseVerticesAndFreeLeavesNothingToPlace)
{
    const Mesh& m = shadowstatic.mesh;
    ASSERT_GT(m.noofvertices, 0);
    ASSERT_NE(shadowstatic.meshverts, nullptr);
    for (int i = 0; i < m.noofvertices; i++)
    {
        // Only x and z are compared; the test makes no claim about y.
        EXPECT_EQ(shadowstatic.meshverts[i].x, m.vertices[i].x);
        EXPECT_EQ(shadowstatic.meshverts[i].z, m.vertices[i].z);
    }
    SHADOW_initialiseshadowfree();
    EXPECT_EQ(shadowstatic.meshverts, nullptr);
    EXPECT_EQ(shadowstatic.mesh.vertices, nullptr);
    stand(1, 40, 40);
    SHADOW_placecreatureshadow(1, 8, 8); // nothing loaded: nothing to place
    EXPECT_EQ(shadowstatic.mesh.vertices, nullptr);
}

TEST_F(Shadow, ScaleBlendsTheFramesAcrossAndReadsFrameAAlong)
{
    // Frame A is 20 across and 10 along, frame B 30 across and 50 along: B's depth never counts.
    struct Case
    {
        float blend, sx;
    };
    const Case cases[] = {
        {0.0f, 0.049995f * 20 + 0.2f},
        {1.5f, 0.049995f * 25 + 0.2f},
        {3.0f, 0.049995f * 30 + 0.2f},
    };
    for (const Case& c : cases)
    {
        Creature& cr = stand(1, 40, 40);
        cr.frame = 1;
        cr.nextframe = 2;
        cr.blend = c.blend;
        // With x and z at 1 the scaled vertex shows the two factors directly, and the 7 shows that
        // the height is left alone.
        Float3 v{1.0f, 7.0f, 1.0f};
        Mesh m{};
        m.vertices = &v;
        m.noofvertices = 1;
        SHADOW_scaletocreature(&m, 1);
        EXPECT_NEAR(v.x, c.sx, 1e-5f) << "blend " << c.blend;
        EXPECT_NEAR(v.z, 0.1f * 10 + 0.2f, 1e-5f) << "blend " << c.blend;
        EXPECT_EQ(v.y, 7.0f) << "blend " << c.blend;
    }
}

TEST_F(Shadow, BlobLiesOnTheSlopeOrAtTheCreaturesHeightWithoutAFloorFace)
{
    struct Case
    {
        const char* what;
        bool floorface;
        int yaw;
    };
    const Case cases[] = {
        {"on the slope", true, 0},
        {"on the slope, turned", true, 700},
        {"no floor face", false, 700},
    };
    for (const Case& c : cases)
    {
        // Off the grid's lines: a point on a shared corner of the floor finds no face.
        Creature& cr = stand(1, 43, 46, c.yaw);
        if (!c.floorface)
        {
            cr.floorface = -1;
            cr.position[1] = 13.0;
        }
        SHADOW_placecreatureshadow(1, 8, 8);
        float spread = 0.0f;
        for (const Float3& v : blob())
        {
            // On a face each vertex follows the slope at its own x and z, raised by a twentieth of
            // 40, which is 2. Without a face the blob is flat at the creature's own height of 13,
            // with no lift.
            const float want = c.floorface ? floor.height(v.x, v.z) + 0.05f * 40.0f : 13.0f;
            EXPECT_NEAR(v.y, want, 1e-3f) << c.what << " at " << v.x << ", " << v.z;
            // The farthest vertex gives the blob's radius. Across and along scale almost equally
            // here (1.1999 and 1.2), so the yaw cannot change the result beyond the tolerance.
            spread = std::max(spread, std::hypot(v.x - 43.0f, v.z - 46.0f));
        }
        // Radius 1 scaled by 1.2 across and 1.2 along, about the creature.
        EXPECT_NEAR(spread, 0.049995f * 20 + 0.2f, 0.01f) << c.what;
    }
}

// Each placement has to start from the kept base vertices. If it scaled and moved the previous
// result instead, creature 2's second blob would differ from its first. Frame 2 gives creature 2
// another size than creature 1, and equal input must give exactly equal floats.
TEST_F(Shadow, EachCreatureGetsItsOwnBlobFromTheBaseVertices)
{
    Creature& big = stand(2, 20, 60, 300);
    big.frame = 2;
    stand(1, 50, 20);
    SHADOW_placecreatureshadow(2, 8, 8);
    const std::vector<Float3> alone = blob();
    SHADOW_placecreatureshadow(1, 8, 8);
    const std::vector<Float3> first = blob();
    SHADOW_placecreatureshadow(2, 8, 8);
    const std::vector<Float3> after = blob();
    ASSERT_EQ(alone.size(), after.size());
    for (size_t i = 0; i < alone.size(); i++)
    {
        EXPECT_EQ(alone[i].x, after[i].x) << i;
        EXPECT_EQ(alone[i].y, after[i].y) << i;
        EXPECT_EQ(alone[i].z, after[i].z) << i;
        // The tolerance of 2 leaves room for a radius of about 1.2, yet rules out a blob still
        // lying near creature 2 at (20, 60).
        EXPECT_NEAR(first[i].x, 50.0f, 2.0f) << i;
        EXPECT_NEAR(first[i].z, 20.0f, 2.0f) << i;
    }
}

TEST_F(Shadow, WorldPassDrawsABlobAfterEachCreatureOnlyInPassAWithShadowsOn)
{
    stand(1, 43, 46);
    stand(2, 63, 52);
    struct Case
    {
        const char* what;
        int shadows;
        bool passA;
        std::vector<std::string> draws;
    };
    const Case cases[] = {
        {"pass A", 1, true, {"DRAW_creaturemesh", "DRAW_shadowmesh", "DRAW_creaturemesh", "DRAW_shadowmesh"}},
        {"shadows off", 0, true, {"DRAW_creaturemesh", "DRAW_creaturemesh"}},
        {"pass B", 1, false, {}},
    };
    for (const Case& c : cases)
    {
        shadows = c.shadows;
        // Puts the blob back on its base vertices. If it still lay where an earlier case had
        // placed it, placing it there again would look like no movement at all.
        SHADOW_copybasevertices(&shadowstatic.mesh, shadowstatic.meshverts);
        const std::vector<Float3> before = blob();
        if (c.passA)
            GAME_setpassA();
        else
            GAME_setpassB();
        steps.clear();
        GAME_steptrace = record;
        GAME_renderworld(nullptr, 8, 8);
        GAME_steptrace = nullptr;
        std::vector<std::string> draws;
        // Other traced steps are dropped but the order is kept, so the comparison shows each
        // shadow following its own creature, not both shadows after both creatures.
        for (const std::string& s : steps)
            if (s == "DRAW_creaturemesh" || s == "DRAW_shadowmesh") draws.push_back(s);
        EXPECT_EQ(draws, c.draws) << c.what;
        // Only a placement moves the blob off its base vertices.
        const std::vector<Float3> now = blob();
        bool moved = false;
        for (size_t i = 0; i < now.size(); i++) moved |= now[i].x != before[i].x || now[i].y != before[i].y;
        EXPECT_EQ(moved, c.shadows > 0 && c.passA) << c.what;
    }
    shadows = 1;
}
