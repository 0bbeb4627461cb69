// test_tessellation.cpp: the screen tessellation (splits near the eye, stitches, displacement,
// counts, buffers) and the reflection effect, on small grids with adjacency.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "core/maths.h"
#include "core/mesh.h"
#include "core/oswin.h"
#include "core/settings.h"
#include "core/surface.h"
#include "core/viewer.h"
#include "core/creatures.h"
#include "core/globals.h"
#include "render/tessellation.h"
#include "tests/renderfixture.h"
#include "world/collision.h"

namespace
{
constexpr int SURF = 1; // the animated surface of the fixtures

// A flat grid of nx x nz cells of `cell` units in the plane y = 0, two faces a cell, one group,
// with normals straight up and adjacency. With `seam`, the first cell's two faces get vertices of
// their own (same positions, other texture coordinates and tilted normals).
std::vector<TestGroup> gridgroups(int nx, int nz, float cell, bool seam)
{
    std::vector<Float3> v;
    std::vector<std::pair<float, float>> uv;
    std::vector<uint16_t> f;
    for (int z = 0; z <= nz; z++)
        for (int x = 0; x <= nx; x++)
        {
            v.push_back({x * cell, 0.0f, z * cell});
            uv.push_back({(float)x, (float)z});
        }
    auto id = [&](int x, int z) { return (uint16_t)(z * (nx + 1) + x); };
    for (int z = 0; z < nz; z++)
        for (int x = 0; x < nx; x++)
        {
            uint16_t a = id(x, z), b = id(x + 1, z), c = id(x + 1, z + 1), d = id(x, z + 1);
            if (seam && x == 0 && z == 0)
            {
                uint16_t s = (uint16_t)v.size();
                for (uint16_t k : {a, b, c, d})
                {
                    v.push_back(v[k]);
                    uv.push_back({uv[k].first + 0.5f, uv[k].second});
                }
                a = s, b = s + 1, c = s + 2, d = s + 3;
            }
            f.insert(f.end(), {a, b, c, a, c, d});
        }
    return {TestGroup(v, f, uv)};
}

// A one-group mesh of the given faces on surface SURF of kind `animation`, with its normals (up,
// or tilted on the seam's own vertices), adjacency and tessellation buffers.
struct TessMesh
{
    TestMesh t;
    Mesh& m;
    int seamfirst; // first vertex of the seam copies, or the vertex count

    TessMesh(const std::vector<TestGroup>& groups, int animation, float amount = 50.0f, float scale = 100.0f)
        : t(groups), m(t.m), seamfirst(m.texvertcount[0])
    {
        noofsurfacestatics = 2;
        surfacestatics[SURF] = Surface{};
        surfacestatics[SURF].animation = animation;
        surfacestatics[SURF].animationamount = amount;
        m.texflags[0] = SURF << 24;
        int n = m.texvertcount[0];
        m.normal[0] = (Float3*)oswin_malloc("mesh->normal", sizeof(Float3) * n);
        for (int i = 0; i < n; i++) m.normal[0][i] = {0.0f, 1.0f, 0.0f};
        COLL_buildadjacency(&m);
        MULTI_initialisescreentessellation(&m, scale);
    }
    // Marks vertices from `first` on as a seam with tilted normals.
    void tiltseam(int first)
    {
        seamfirst = first;
        for (int i = first; i < m.texvertcount[0]; i++) m.normal[0][i] = {0.6f, 0.8f, 0.0f};
    }
    ~TessMesh()
    {
        MULTI_initialisescreentessellationfree(&m);
        oswin_free(m.normal[0]);
        m.normal[0] = nullptr;
        MSH_adjfacesfree(&m);
    }
    void tessellate(float x, float y, float z)
    {
        viewer[playerno].position[0] = x;
        viewer[playerno].position[1] = y;
        viewer[playerno].position[2] = z;
        MULTI_screentessellation(&m);
    }
    int faces() const { return m.tessindexcount[0] / 3; }
    const Float3& pos(int face, int corner) const
    {
        return m.tessrvertices[0][m.tessfacesbuffer[0][3 * face + corner]];
    }
};

bool same(const Float3& a, const Float3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Checks the tessellated copy: every reference is answered by the face across with the same two
// end points (so no edge has a crack or a one-sided neighbour), and an edge without neighbour lies
// on the grid's border. Returns the faces' area seen from above.
double checkclosed(const TessMesh& tm, float width, float depth, const char* what)
{
    const Mesh& m = tm.m;
    double area = 0.0;
    for (int f = 0; f < tm.faces(); f++)
    {
        const Float3 &a = tm.pos(f, 0), &b = tm.pos(f, 1), &c = tm.pos(f, 2);
        area += std::fabs((b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z)) * 0.5;
        for (int e = 0; e < 3; e++)
        {
            const Float3 &p = tm.pos(f, e), &q = tm.pos(f, (e + 1) % 3);
            int r = m.tessadjfaces[0][3 * f + e];
            if (r < 0)
            {
                bool border = (p.x == 0 && q.x == 0) || (p.z == 0 && q.z == 0) ||
                              (p.x == width && q.x == width) || (p.z == depth && q.z == depth);
                EXPECT_TRUE(border) << what << ": face " << f << " edge " << e << " has no neighbour inside";
                continue;
            }
            if (r % 3 != 0 || r / 3 >= tm.faces())
            {
                ADD_FAILURE() << what << ": face " << f << " edge " << e << " refers to " << r;
                continue;
            }
            int back = 0;
            for (int k = 0; k < 3; k++)
            {
                if (m.tessadjfaces[0][r + k] != 3 * f) continue;
                const Float3 &u = tm.pos(r / 3, k), &w = tm.pos(r / 3, (k + 1) % 3);
                if ((same(u, p) && same(w, q)) || (same(u, q) && same(w, p))) back++;
            }
            EXPECT_EQ(back, 1) << what << ": face " << f << " edge " << e << " against face " << r / 3;
        }
    }
    return area;
}
} // namespace

TEST(Tessellation, NearEnoughIsAStrictL1TestAgainstTenFirstEdges)
{
    // Corners summing to 0, so the centre is exactly the origin; the first edge is 4 long.
    const Float3 a{-2, 0, -1}, b{2, 0, -1}, c{0, 0, 2};
    struct Case
    {
        float eye[3];
        bool near;
    } cases[] = {
        {{40, 0, 0}, false},    {{39.5f, 0, 0}, true},   {{0, -40, 0}, false},
        {{20, 10, -10}, false}, {{20, 10, -9.5f}, true}, {{0, 0, 0}, true},
    };
    for (const Case& k : cases)
        EXPECT_EQ(MULTI_nearenough(a, b, c, 10.0f, k.eye), k.near)
            << k.eye[0] << " " << k.eye[1] << " " << k.eye[2];
    // A degenerate first edge is never near.
    float eye[3] = {0, 0, 0};
    EXPECT_FALSE(MULTI_nearenough(a, a, c, 10.0f, eye));
    EXPECT_EQ(MULTI_samepoint(a, Float3{-2, 0, -1}), 1);
    EXPECT_EQ(MULTI_samepoint(a, Float3{-2, 0, -1.0001f}), 0);
}

// The splitter takes ten first edges: the face whose first edge is 4 long splits with the eye 39.5
// from its centre and stays whole at 40; the new vertices carry the specular 0xFF000000.
TEST(Tessellation, TheSplitterUsesTenFirstEdges)
{
    for (auto [x, split] : {std::pair{39.5f, true}, std::pair{40.0f, false}})
    {
        SCOPED_TRACE(x);
        TessMesh tm({TestGroup({{-2, 0, -1}, {2, 0, -1}, {0, 0, 2}}, {0, 1, 2})}, SANIM_OUT);
        tm.tessellate(x, 0, 0);
        EXPECT_EQ(tm.faces(), split ? 4 : 1);
        EXPECT_EQ(tm.m.tessvertcount[0], split ? 6 : 3);
        for (int v = 0; v < tm.m.tessvertcount[0]; v++)
            EXPECT_EQ(tm.m.screentessellation[0][v].specular, 0xFF000000u) << v;
    }
}

TEST(Tessellation, RandomEyesLeaveNoCrackAndSymmetricReferences)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> at(-200.0f, 300.0f), up(0.0f, 80.0f);
    struct Case
    {
        int nx, nz, animation;
        bool seam;
    } cases[] = {{6, 1, SANIM_WATER, false},
                 {4, 4, SANIM_WATER, true},
                 {4, 4, SANIM_OUT, false},
                 {4, 4, SANIM_PULSEIN, true},
                 {12, 9, SANIM_OUT, true}};
    for (const Case& k : cases)
    {
        TessMesh tm(gridgroups(k.nx, k.nz, 20.0f, k.seam), k.animation);
        if (k.seam) tm.tiltseam((k.nx + 1) * (k.nz + 1));
        int splitsseen = 0;
        for (int trial = 0; trial < 150; trial++)
        {
            float eye[3] = {at(rng), up(rng), at(rng)};
            tm.tessellate(eye[0], eye[1], eye[2]);
            std::string what = "grid " + std::to_string(k.nx) + "x" + std::to_string(k.nz) + " kind " +
                               std::to_string(k.animation) + " eye " + std::to_string(eye[0]) + "," +
                               std::to_string(eye[1]) + "," + std::to_string(eye[2]);
            double area = checkclosed(tm, 20.0f * k.nx, 20.0f * k.nz, what.c_str());
            if (k.animation == SANIM_WATER)
            {
                EXPECT_NEAR(area, 400.0 * k.nx * k.nz, 1e-3) << what;
            }
            if (tm.faces() > 2 * k.nx * k.nz) splitsseen++;
            if (HasFailure()) return;
        }
        EXPECT_GT(splitsseen, 20) << "the eyes must split some faces";
    }
}

TEST(Tessellation, CountsAfterThePassTakeTheSplitAndItsStitches)
{
    // One 10-unit square as two faces whose first edges differ: the diagonal (20) for face 0, a
    // side (10) for face 1. From (150, 0, 0) only face 0 is near enough; face 1 is stitched.
    std::vector<Float3> v = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
    struct Case
    {
        bool seam;
        int indices, vertices;
    } cases[] = {{false, 6 + 9 + 3, 4 + 3}, {true, 6 + 9 + 3, 6 + 3 + 1}};
    for (const Case& k : cases)
    {
        std::vector<Float3> verts = v;
        std::vector<uint16_t> faces = {2, 0, 1, 3, 0, 2};
        if (k.seam)
        {
            verts.push_back(v[0]);
            verts.push_back(v[2]);
            faces = {2, 0, 1, 3, 4, 5};
        }
        TessMesh tm({TestGroup(verts, faces)}, SANIM_WATER);
        tm.tessellate(150, 0, 0);
        EXPECT_EQ(tm.m.tessindexcount[0], k.indices) << k.seam;
        EXPECT_EQ(tm.m.tessvertcount[0], k.vertices) << k.seam;
        checkclosed(tm, 10, 10, k.seam ? "seam" : "shared");
        // Far away nothing splits, and the counts go back to the group's own.
        tm.tessellate(5000, 0, 0);
        EXPECT_EQ(tm.m.tessindexcount[0], 6);
        EXPECT_EQ(tm.m.tessvertcount[0], (int)verts.size());
    }
}

TEST(Tessellation, MidpointsMoveByTheSurfaceKindAndTakeTheirEdgesMeans)
{
    // Two faces of one square, both near: the shared diagonal's midpoint moves along its normal,
    // the border midpoints stay on the face.
    const float amount = 50.0f;
    const float lift = amount * 0.1f * (1.01f / 1.03f); // the up component of the edge normal
    struct Case
    {
        int animation, phase;
        float sign;
    } cases[] = {
        {SANIM_IN, 0, -1.0f},           {SANIM_OUT, 0, 1.0f},
        {SANIM_RANDOM, 0, 0.0f},        {SANIM_WATER, 1024, 0.0f},
        {SANIM_PULSEOUT, 0, 1.0f},      {SANIM_PULSEOUT, 1024, 2.0f},
        {SANIM_PULSEIN, 0, -1.0f},      {SANIM_PULSEIN, 1024, 0.0f},
        {SANIM_PULSEINOUT, 1024, 1.0f}, {SANIM_PULSEINOUT, 3072, -1.0f},
    };
    MATHS_buildsintable();
    std::vector<Float3> v = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
    std::vector<std::pair<float, float>> uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const Case& k : cases)
    {
        TessMesh tm({TestGroup(v, {0, 1, 2, 0, 2, 3}, uv)}, k.animation, amount);
        surfacestatics[SURF].phase = k.phase;
        tm.tessellate(5, 3, 5);
        const Mesh& m = tm.m;
        ASSERT_EQ(m.tessvertcount[0], 4 + 6) << k.animation;
        int moved = 0;
        for (int i = 4; i < m.tessvertcount[0]; i++)
        {
            const Float3& p = m.tessrvertices[0][i];
            const TLVertex& t = m.screentessellation[0][i];
            bool diagonal = p.x == p.z;
            float want = diagonal ? k.sign * lift : 0.0f;
            EXPECT_NEAR(p.y, want, 1e-4f)
                << "kind " << k.animation << " phase " << k.phase << " vertex " << i;
            moved += diagonal;
            // The midpoint's own normal is the one it moved along.
            EXPECT_NEAR(m.tessrnormals[0][i].y, 1.01f / 1.03f, 1e-5f);
            EXPECT_NEAR(m.tessrnormals[0][i].x, 0.01f / 1.03f, 1e-5f);
            // Texture coordinates: the mean of the edge's ends, water included.
            EXPECT_EQ(t.u1, std::round(p.x) / 10.0f) << k.animation;
            EXPECT_EQ(t.v1, std::round(p.z) / 10.0f) << k.animation;
        }
        EXPECT_EQ(moved, 2) << "both faces' midpoints of the shared diagonal";
        checkclosed(tm, 10, 10, "square");
    }
}

TEST(Tessellation, CapacityStopLeavesLaterFacesWhole)
{
    TessMesh tm(gridgroups(8, 1, 20.0f, false), SANIM_WATER);
    Mesh& m = tm.m;
    const int nv = m.texvertcount[0];
    // Room for exactly one split: the check is made before each, against the count so far.
    m.tessmaxvertices[0] = nv;
    tm.tessellate(80, 5, 10);
    EXPECT_EQ(m.tessvertcount[0], nv + 3);
    EXPECT_EQ(m.tessindexcount[0], 3 * 16 + 9);
    for (int f = 1; f < 16; f++)
        for (int c = 0; c < 3; c++)
            EXPECT_EQ(m.tessfacesbuffer[0][3 * f + c], m.rfaces[0][3 * f + c]) << "face " << f;

    // The same with the face limit, which is held against the index count.
    m.tessmaxvertices[0] = 1000;
    m.tessmaxfaces[0] = 3 * 16;
    tm.tessellate(80, 5, 10);
    EXPECT_EQ(m.tessindexcount[0], 3 * 16 + 9);
}

TEST(Tessellation, SixteenBitIndicesBoundTheVertexCount)
{
    // One face with buffers far beyond 65,536 vertices: a split that would index past 65,535 is
    // refused.
    TessMesh tm({TestGroup({{0, 0, 0}, {10, 0, 0}, {0, 0, 10}}, {0, 1, 2})}, SANIM_WATER, 0.0f, 30000.0f);
    Mesh& m = tm.m;
    ASSERT_TRUE(m.tessellated[0]);
    ASSERT_GE(m.tessmaxvertices[0], 65536);
    const float eye[3] = {1, 1, 1};
    for (auto [vc, splits] : {std::pair{65530, true}, std::pair{65531, false}})
    {
        tm.tessellate(5000, 0, 0); // a fresh, whole copy
        int ic = 3, v = vc;
        MULTI_subdivideface(&m, 0, eye, 0, &ic, &v, 1.0f);
        EXPECT_EQ(ic, splits ? 12 : 3) << vc;
        EXPECT_EQ(v, splits ? vc + 3 : vc) << vc;
    }
}

TEST(Tessellation, OnlyAnimatedGroupsGetBuffersAndTheFreeReturnsEveryBlock)
{
    int saved = memorytracking;
    memorytracking = 1;
    int before = mallocnum;
    {
        // Group 0 animates, group 1 (surface 0) does not. The room is never seen: no pass runs, so
        // its counts stay 0, and the free still returns its arrays.
        TestGroup a({{0, 0, 0}, {10, 0, 0}, {0, 0, 10}}, {0, 1, 2}),
            b({{0, 5, 0}, {10, 5, 0}, {0, 5, 10}}, {0, 1, 2});
        TestMesh t({a, b});
        Mesh& m = t.m;
        noofsurfacestatics = 2;
        surfacestatics[0] = Surface{};
        surfacestatics[SURF] = Surface{};
        surfacestatics[SURF].animation = SANIM_PULSEOUT;
        m.texflags[0] = SURF << 24;
        m.texflags[1] = 0;
        int withmesh = mallocnum;
        MULTI_initialisescreentessellation(&m, 100.0f);
        EXPECT_EQ(mallocnum - withmesh, 7);
        EXPECT_EQ(m.tessellatedmesh, 1);
        EXPECT_EQ(m.tessellated[0], 1);
        EXPECT_EQ(m.tessellated[1], 0);
        EXPECT_EQ(m.tessmaxvertices[0], 300 - 3);
        EXPECT_EQ(m.tessmaxfaces[0], 100 - 4);
        EXPECT_EQ(m.screentessellation[1], nullptr);
        EXPECT_EQ(m.tessvertcount[0], 0);
        MULTI_initialisescreentessellationfree(&m);
        EXPECT_EQ(mallocnum, withmesh);
        EXPECT_EQ(m.screentessellation[0], nullptr);
        EXPECT_EQ(m.tessellatedmesh, 0);
        // A second free (a later level's teardown) finds nothing left to free.
        MULTI_initialisescreentessellationfree(&m);
        EXPECT_EQ(mallocnum, withmesh);
        // Buffers too small to hold the group as loaded are not made: the group stays untessellated
        // and a frame's pass leaves it alone.
        MULTI_initialisescreentessellation(&m, 0.5f);
        EXPECT_EQ(mallocnum, withmesh);
        EXPECT_EQ(m.tessellatedmesh, 0);
        MULTI_screentessellation(&m);
        EXPECT_EQ(m.tessvertcount[0], 0);
    }
    EXPECT_EQ(mallocnum, before);
    memorytracking = saved;
}

TEST(Tessellation, NeighboursOutsideTheGroupCountAsNone)
{
    TessMesh tm(gridgroups(2, 1, 20.0f, false), SANIM_WATER);
    Mesh& m = tm.m;
    // A cache file naming faces that are not the group's: far beyond, negative, itself.
    m.adjfaces[0] = 1000;
    m.adjfaces[1] = -7;
    m.adjfaces[3] = 1;
    m.adjfaces[4] = 1 << 30;
    tm.tessellate(5000, 0, 0);
    EXPECT_EQ(m.tessadjfaces[0][0], -1);
    EXPECT_EQ(m.tessadjfaces[0][1], -1);
    EXPECT_EQ(m.tessadjfaces[0][4], -1);
    // Splitting with them stays within the buffers and the group's faces.
    tm.tessellate(20, 2, 10);
    for (int i = 0; i < m.tessindexcount[0]; i++)
    {
        EXPECT_LT(m.tessfacesbuffer[0][i], m.tessvertcount[0]);
        EXPECT_LT(m.tessadjfaces[0][i], m.tessindexcount[0]);
    }
}

// ---------------------------------------------------------------------------------------------
// Reflections

namespace
{
struct Reflective : ::testing::Test
{
    void SetUp() override
    {
        ripplelevel = 100.0f;
        ripplephase = xwavephase = zwavephase = rippleradius = 0.0f;
        xwavenormal = 0.1f;
        zwavenormal = 0.1f;
        wavenormalstrength = 4.0f;
        viewer[playerno] = Viewer{};
        std::srand(1);
    }
    void TearDown() override
    {
        cc[1] = Creature{};
        viewer[playerno] = Viewer{};
    }
    // A reflective water group of two vertices far from the eye's splits.
    static std::vector<TestGroup> pool(Float3 a, Float3 b)
    {
        return {TestGroup({a, b, {a.x, a.y, a.z + 10}}, {0, 1, 2})};
    }
};
} // namespace

TEST_F(Reflective, ReflectVectorMirrorsTheEyeDirection)
{
    const float s = std::sqrt(0.5f);
    struct Case
    {
        float eye[3], point[3], normal[3], want[3];
    } cases[] = {
        {{0, 5, 0}, {0, 0, 0}, {0, 1, 0}, {0, 1, 0}},  // straight above: back up
        {{3, 3, 0}, {0, 0, 0}, {0, 1, 0}, {-s, s, 0}}, // 45 degrees: mirrored in x
        {{1, 1, 7}, {1, 1, 1}, {1, 0, 0}, {0, 0, -1}}, // along the surface: reversed
        {{2, 0, 0}, {0, 0, 0}, {-1, 0, 0}, {1, 0, 0}}, // from behind the normal
    };
    for (const Case& k : cases)
    {
        float out[3];
        MULTI_reflectvector(out, k.eye, k.point, k.normal);
        for (int i = 0; i < 3; i++) EXPECT_NEAR(out[i], k.want[i], 1e-6f) << i;
        EXPECT_NEAR(out[0] * out[0] + out[1] * out[1] + out[2] * out[2], 1.0f, 1e-6f);
    }
}

TEST_F(Reflective, RippleLevelStaysWithinItsRangeWhileTheCreatureMovesAndStands)
{
    TessMesh tm(pool({0, 0, 0}, {10, 0, 0}), SANIM_WATER);
    tm.m.multitexmode[0] = 2;
    cc[1].type = 1;
    viewer[playerno].follow = 1;
    tm.tessellate(0, 500, 0);
    float lowest = 1000, highest = -1;
    for (int call = 0; call < 600; call++)
    {
        // Moves for 40 calls, then stands for 200, and so on.
        bool moving = call % 240 < 40;
        cc[1].oldposition[0] = cc[1].position[0];
        if (moving) cc[1].position[0] += 1.0;
        float radius = rippleradius;
        MULTI_animatereflections(&tm.m);
        ASSERT_GE(ripplelevel, 30.0f) << call;
        ASSERT_LE(ripplelevel, 200.0f) << call;
        EXPECT_EQ(rippleradius, moving ? 15.0f : radius + 0.5f) << call;
        lowest = std::min(lowest, ripplelevel);
        highest = std::max(highest, ripplelevel);
    }
    EXPECT_EQ(lowest, 30.0f);
    EXPECT_EQ(highest, 200.0f);
}

TEST_F(Reflective, WithoutAFollowedCreatureTheRippleStaysAt110And1500)
{
    // A vertex at the ripple centre with the eye straight above: D points up, so with a strong wave
    // term its normal and reflection are straight up (u2 = 0.5 + 10 (N.z + N.x), v1 = 1 - F.y).
    wavenormalstrength = 1e6f;
    TessMesh tm(pool({110, 0, 1500}, {150, 0, 1500}), SANIM_WATER);
    tm.m.multitexmode[0] = 2;
    tm.tessellate(110, 5000, 1500);
    for (int call = 0; call < 50; call++)
    {
        MULTI_animatereflections(&tm.m);
        EXPECT_EQ(rippleradius, 0.0f);
        const TLVertex& c = tm.m.screentessellation[0][0];
        EXPECT_NEAR(c.v2, 0.5f, 1e-4f) << call;
        EXPECT_NEAR(c.v1, 0.0f, 1e-4f) << call;
        EXPECT_EQ(c.u1, c.u2);
        // Off the centre the ring tilts the normal.
        EXPECT_GT(std::fabs(tm.m.screentessellation[0][1].v2 - 0.5f), 1e-4f) << call;
    }
}

TEST_F(Reflective, TheWaterValuesReachTheNormals)
{
    auto run = [](float xw, float zw, float strength)
    {
        ripplelevel = 100.0f;
        ripplephase = xwavephase = zwavephase = rippleradius = 0.0f;
        xwavenormal = xw;
        zwavenormal = zw;
        wavenormalstrength = strength;
        std::srand(1);
        TessMesh tm(pool({37, 0, 20}, {81, 0, 20}), SANIM_WATER);
        tm.m.multitexmode[0] = 2;
        tm.tessellate(0, 400, -300);
        MULTI_animatereflections(&tm.m);
        return std::tuple{tm.m.screentessellation[0][0].v2, tm.m.screentessellation[0][1].v2,
                          tm.m.screentessellation[0][1].u1};
    };
    auto base = run(0.1f, 0.1f, 4.0f);
    EXPECT_EQ(run(0.1f, 0.1f, 4.0f), base) << "the same values give the same picture";
    EXPECT_NE(run(0.2f, 0.1f, 4.0f), base) << "x wave factor";
    EXPECT_NE(run(0.1f, 0.3f, 4.0f), base) << "z wave factor";
    EXPECT_NE(run(0.1f, 0.1f, 2.0f), base) << "wave normal strength";
}

TEST_F(Reflective, OnlyReflectiveTessellatedGroupsTakeTheCoordinates)
{
    TessMesh tm(pool({0, 0, 0}, {10, 0, 0}), SANIM_WATER);
    tm.tessellate(0, 400, -300);
    float u = tm.m.screentessellation[0][1].u1, v = tm.m.screentessellation[0][1].v1;
    tm.m.multitexmode[0] = 1;
    MULTI_animatereflections(&tm.m);
    EXPECT_EQ(tm.m.screentessellation[0][1].u1, u);
    EXPECT_EQ(tm.m.screentessellation[0][1].v1, v);
    EXPECT_EQ(ripplephase, -0.3f) << "the state advances all the same";
}

// Each call steps the x wave phase by 0.03 + 0.005 k and the z wave phase by 0.05 + 0.005 k,
// k = rand() % 10 drawn for each: over many calls every one of the ten steps is seen, no other.
TEST_F(Reflective, WavePhasesStepByTheirOwnAmounts)
{
    TessMesh tm(pool({0, 0, 0}, {10, 0, 0}), SANIM_WATER);
    tm.m.multitexmode[0] = 2;
    tm.tessellate(0, 500, 0);
    std::set<int> xsteps, zsteps; // in units of 0.0005
    for (int call = 0; call < 400; call++)
    {
        xwavephase = zwavephase = ripplephase = 0.0f;
        MULTI_animatereflections(&tm.m);
        xsteps.insert((int)std::lround(xwavephase / 0.0005f));
        zsteps.insert((int)std::lround(zwavephase / 0.0005f));
        EXPECT_FLOAT_EQ(ripplephase, -0.3f);
    }
    const std::set<int> xwant = {60, 70, 80, 90, 100, 110, 120, 130, 140, 150};
    const std::set<int> zwant = {100, 110, 120, 130, 140, 150, 160, 170, 180, 190};
    EXPECT_EQ(xsteps, xwant);
    EXPECT_EQ(zsteps, zwant);
}

// The ripple level from one call to the next: +1 up to 200, then -5 when the followed creature
// has moved, then raised to 30.
TEST_F(Reflective, RippleLevelStepsOfOneCall)
{
    TessMesh tm(pool({0, 0, 0}, {10, 0, 0}), SANIM_WATER);
    tm.m.multitexmode[0] = 2;
    tm.tessellate(0, 500, 0);
    struct Case
    {
        float before;
        int follow; // 0 none, 1 standing, 2 moving
        float after, radius;
    } cases[] = {
        {100, 1, 101, 7.5f},    {100, 2, 96, 15}, {200, 1, 200, 7.5f}, {200, 2, 195, 15},
        {199.5f, 1, 200, 7.5f}, {32, 2, 30, 15},  {30, 1, 31, 7.5f},   {50, 0, 51, 7},
        {10, 0, 30, 7},         {10, 2, 30, 15},
    };
    cc[1].type = 1;
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << k.before << " follow " << k.follow);
        ripplelevel = k.before;
        rippleradius = 7.0f;
        viewer[playerno].follow = k.follow ? 1 : 0;
        cc[1].oldposition[0] = 40.0;
        cc[1].position[0] = k.follow == 2 ? 41.0 : 40.0;
        MULTI_animatereflections(&tm.m);
        EXPECT_FLOAT_EQ(ripplelevel, k.after);
        EXPECT_FLOAT_EQ(rippleradius, k.radius);
    }
}

// Hand-worked reflections. The wave term is made straight up (factors 0, a strength of 1e5); the
// ripple phase is -0.3 after the call, so a vertex at r = 2 pi + 0.3 (13.16637 from the centre)
// has s = sin(pi / 2) = 1 and a ripple of (D.x, h, D.z) normalised, h 300 beyond the ripple radius
// or the ripple level within it. The eye stands 1000 toward -x and 1000 up from vertex 0.
TEST_F(Reflective, ReflectionCoordinatesOfHandWorkedVertices)
{
    xwavenormal = zwavenormal = 0.0f;
    wavenormalstrength = 1e5f;
    const float q = 13.16637f;
    const Float3 east{110 + q, 0, 1500}, north{110, 0, 1500 + q}, west{110 - q, 0, 1500};
    TessMesh tm({TestGroup({east, north, west}, {0, 1, 2})}, SANIM_WATER);
    tm.m.multitexmode[0] = 2;
    tm.tessellate(110 + q - 1000, 1000, 1500);
    ASSERT_EQ(tm.m.tessvertcount[0], 3) << "no split this far away";

    // No followed creature: centre (110, 1500), radius 0, every vertex beyond it. For vertex 0
    // R = (1, 300, 0) / 300.0017, N = (0.0016667, 0.9999986, 0); v = (-0.7071068, 0.7071068, 0),
    // F = 2 (v . N) N - v = (0.70946, 0.70475, 0): heading 1024 (+x), u = 0.25, v1 = 0.295254.
    MULTI_animatereflections(&tm.m);
    const TLVertex* t = tm.m.screentessellation[0];
    EXPECT_NEAR(t[0].v2, 0.516667f, 2e-5f) << "10 x N.x + 0.5";
    EXPECT_NEAR(t[1].v2, 0.516667f, 2e-5f) << "10 x N.z + 0.5";
    EXPECT_NEAR(t[2].v2, 0.483333f, 2e-5f) << "N.x negative toward -x";
    EXPECT_NEAR(t[0].u1, 0.25f, 1e-5f);
    EXPECT_NEAR(t[0].v1, 0.295254f, 2e-5f);
    EXPECT_NEAR(t[2].u1, 0.25f, 1e-5f);
    EXPECT_NEAR(t[2].v1, 0.281201f, 2e-5f);
    // Vertex 1: F = (0.702375, 0.711711, 0.011744), F' = (0.999860, 0, 0.016717): asin 89.042
    // degrees, u = 1013.10 / 4096.
    EXPECT_NEAR(t[1].u1, 0.247339f, 2e-5f);
    EXPECT_NEAR(t[1].v1, 0.288289f, 2e-5f);
    for (int k = 0; k < 3; k++) EXPECT_EQ(t[k].u2, t[k].u1) << k;

    // A creature standing on the centre with the radius at 100: within the radius the ripple's
    // height is the level (100 + 1): R = (1, 101, 0) normalised, N.x = 0.0049503.
    cc[1].type = 1;
    cc[1].position[0] = cc[1].oldposition[0] = 110;
    cc[1].position[2] = cc[1].oldposition[2] = 1500;
    viewer[playerno].follow = 1;
    ripplelevel = 100.0f;
    rippleradius = 100.0f;
    ripplephase = 0.0f;
    MULTI_animatereflections(&tm.m);
    EXPECT_FLOAT_EQ(ripplelevel, 101.0f);
    EXPECT_NEAR(t[0].v2, 0.549503f, 2e-5f);
    EXPECT_NEAR(t[0].v1, 0.299929f, 2e-5f);
    EXPECT_NEAR(t[0].u1, 0.25f, 1e-5f);
}

// A vertex exactly on the ripple radius is not beyond it: r = 10 (20 from the centre) with the
// radius grown from 9.5 to 10 takes the level, 101, as the ripple's height: s = sin(9.7 / 4) =
// 0.656819, R = (s, 101, 0) normalised, N.x = 0.0032515, v2 = 0.532515 (0.510947 with 300).
TEST_F(Reflective, AVertexOnTheRippleRadiusTakesTheLevel)
{
    xwavenormal = zwavenormal = 0.0f;
    wavenormalstrength = 1e5f;
    TessMesh tm(pool({130, 0, 1500}, {130, 0, 1400}), SANIM_WATER);
    tm.m.multitexmode[0] = 2;
    tm.tessellate(-2000, 3000, 1500);
    cc[1].type = 1;
    cc[1].position[0] = cc[1].oldposition[0] = 110;
    cc[1].position[2] = cc[1].oldposition[2] = 1500;
    viewer[playerno].follow = 1;
    rippleradius = 9.5f;
    MULTI_animatereflections(&tm.m);
    ASSERT_EQ(rippleradius, 10.0f);
    EXPECT_NEAR(tm.m.screentessellation[0][0].v2, 0.532515f, 2e-5f);
}
