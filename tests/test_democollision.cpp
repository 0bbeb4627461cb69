// test_democollision.cpp: the demo's segment-against-triangle test, its face adjacency (by corner
// positions, across texture groups), the floor query that takes the first face hit, the
// reflection off a face, and the segment search from a start face with its whole-room fallback.
#include <gtest/gtest.h>

#include "demo/demo.h"
#include "core/maths.h"
#include "core/meshnormals.h"
#include "tests/renderfixture.h"

#include <cmath>

namespace
{
TEST(DemoSegmentTriangle, HitsInsideOnEdgesAndCornersAndMissesTheRest)
{
    const double a[3] = {0, 0, 0}, b[3] = {10, 0, 0}, c[3] = {0, 0, 10};
    struct Case
    {
        const char* what;
        double p[3], q[3];
        int hit;
    } cases[] = {
        {"through the inside", {2, 5, 2}, {2, -5, 2}, 1},
        {"through an edge", {5, 5, 0}, {5, -5, 0}, 1},
        {"through the hypotenuse", {5, 5, 5}, {5, -5, 5}, 1},
        {"through a corner", {0, 5, 0}, {0, -5, 0}, 1},
        {"through another corner", {10, 5, 0}, {10, -5, 0}, 1},
        {"onto a corner from far off (rounding leaves the hit a hair above it)",
         {0, 10030, 0},
         {0, -9970, 0},
         1},
        {"beside the triangle", {8, 5, 8}, {8, -5, 8}, 0},
        {"parallel above it", {0, 1, 0}, {10, 1, 0}, 0},
        {"lying in its plane", {1, 0, 1}, {3, 0, 2}, 0},
        {"stopping short (t above 1)", {2, 5, 2}, {2, 1, 2}, 0},
        {"starting beyond (t below 0)", {2, -1, 2}, {2, -5, 2}, 0},
        {"ending on the plane (t = 1)", {2, 5, 2}, {2, 0, 2}, 1},
    };
    for (const Case& k : cases)
    {
        double h[3] = {-1, -1, -1};
        EXPECT_EQ(demo::MATHS_segmenttriangledouble(k.p, k.q, a, b, c, h), k.hit) << k.what;
        if (k.hit)
        {
            EXPECT_NEAR(h[1], 0.0, 1e-9) << k.what;
        }
        for (double v : h) EXPECT_TRUE(std::isfinite(v)) << k.what;
    }
}

TEST(DemoSegmentTriangle, AZeroAreaTriangleIsNeverHit)
{
    const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {2, 0, 0};
    const double p[3] = {1, 1, 0}, q[3] = {1, -1, 0};
    double h[3] = {0, 0, 0};
    EXPECT_EQ(demo::MATHS_segmenttriangledouble(p, q, a, b, c, h), 0);
}

struct Adjacency
{
    TestMesh mesh;
    explicit Adjacency(const std::vector<TestGroup>& groups) : mesh(groups)
    {
        MSH_buildtruefaces(&mesh.m);
        demo::COLL_buildadjacency(&mesh.m);
    }
    ~Adjacency() { MSH_adjfacesfree(&mesh.m); }
    int at(int f, int e) const { return mesh.m.adjfaces[3 * f + e]; }
};

TEST(DemoAdjacency, AQuadsTwoTrianglesMeetAcrossTheirDiagonalOnly)
{
    // Corners 0..3 round a square; faces (0, 1, 2) and (0, 2, 3): the diagonal is 0-2, edge A-C of
    // the first face and edge A-B of the second.
    Adjacency q({TestGroup({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {0, 1, 2, 0, 2, 3})});
    EXPECT_EQ(q.at(0, 0), -1);
    EXPECT_EQ(q.at(0, 1), -1);
    EXPECT_EQ(q.at(0, 2), 1);
    EXPECT_EQ(q.at(1, 0), 0);
    EXPECT_EQ(q.at(1, 1), -1);
    EXPECT_EQ(q.at(1, 2), -1);
}

TEST(DemoAdjacency, FacesOfDifferentGroupsMeetByPosition)
{
    // The same quad with each triangle in its own texture group and its own copies of the corners.
    Adjacency q({TestGroup({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}}, {0, 1, 2}),
                 TestGroup({{0, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {0, 1, 2})});
    EXPECT_EQ(q.at(0, 2), 1);
    EXPECT_EQ(q.at(1, 0), 0);
}

TEST(DemoAdjacency, EveryFaceOfACubeHasThreeNeighbours)
{
    std::vector<Float3> v;
    for (int i = 0; i < 8; i++) v.push_back({(float)(i & 1), (float)((i >> 1) & 1), (float)((i >> 2) & 1)});
    std::vector<uint16_t> f = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                               2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    Adjacency cube({TestGroup(v, f)});
    for (int face = 0; face < 12; face++)
        for (int e = 0; e < 3; e++)
        {
            int n = cube.at(face, e);
            ASSERT_GE(n, 0) << face << " " << e;
            EXPECT_NE(n, face);
            // The neighbour names the face back across one of its own edges.
            EXPECT_TRUE(cube.at(n, 0) == face || cube.at(n, 1) == face || cube.at(n, 2) == face) << face;
        }
}

TEST(DemoFloor, StackedFloorsGiveTheFirstFaceInFaceOrder)
{
    // Face 0 is the lower floor, face 1 the upper; a point between them finds face 0, not the
    // upper floor it stands under.
    TestMesh m({TestGroup({{0, 0, 0}, {10, 0, 0}, {0, 0, 10}, {0, 100, 0}, {10, 100, 0}, {0, 100, 10}},
                          {0, 1, 2, 3, 4, 5})});
    MSH_buildtruefaces(&m.m);
    ::Mesh* saved = ::Room[0].mesh;
    ::Room[0].mesh = &m.m;
    float p[3] = {1, 50, 1};
    EXPECT_EQ(demo::COLL_floorroom(0, p), 0);
    EXPECT_NEAR(p[1], 0.0f, 1e-4);
    float above[3] = {1, 150, 1};
    EXPECT_EQ(demo::COLL_floorroom(0, above), 0);
    float outside[3] = {20, 50, 20};
    EXPECT_EQ(demo::COLL_floorroom(0, outside), -1);
    EXPECT_FLOAT_EQ(outside[1], 50.0f);
    ::Room[0].mesh = saved;
}

TEST(DemoReflection, AHeadOnStrikeOfAnAxisFaceTurnsBackAsAFiniteUnitDirection)
{
    // Faces whose normal lies exactly along an axis, and a tilted one: the reflection is a unit
    // vector with no NaN, straight back for a head-on strike.
    MATHS_buildsintable();
    const double a[3] = {0, 0, 0}, b[3] = {0, 0, 1}, c[3] = {1, 0, 0};    // the floor, normal up
    const double wa[3] = {0, 0, 0}, wb[3] = {0, 1, 0}, wc[3] = {0, 0, 1}; // a wall at x = 0
    const double ta[3] = {0, 0, 0}, tb[3] = {0, 1, 1}, tc[3] = {1, 0, 0}; // tilted 45 degrees
    struct Case
    {
        const double *a, *b, *c;
        float v[3], back[3];
    } cases[] = {
        {a, b, c, {0, -1, 0}, {0, 1, 0}},
        {wa, wb, wc, {1, 0, 0}, {-1, 0, 0}},
        {wa, wb, wc, {-1, 0, 0}, {1, 0, 0}},
        {ta, tb, tc, {0, -0.70710677f, 0.70710677f}, {0, 0.70710677f, -0.70710677f}},
    };
    for (const Case& k : cases)
    {
        float out[3];
        demo::MATHS_reflectoffface(out, k.v, k.a, k.b, k.c, -1);
        for (int i = 0; i < 3; i++)
        {
            ASSERT_TRUE(std::isfinite(out[i]));
            EXPECT_NEAR(out[i], k.back[i], 1e-5);
        }
    }
}

// The reflection goes by the face normal's two angles in 4096ths of a turn, each to the nearest
// step: its heading (the heading function of its horizontal part) and its elevation (the arcsine
// of its height). The direction is reflected off the plane those table angles face, so a face
// whose normal lies between two table steps reflects as if turned to the nearest one. Worked by
// hand, with u = 1/4096 of a turn:
// - a wall whose normal has heading 30 degrees (341.33 steps, so 341): a strike along -z leaves
//   along (sin 682u, 0, cos 682u) = (0.8655136, 0, 0.5008854), not the mirror's (0.8660254, 0, 0.5);
// - a ramp whose normal (0, 0.6, 0.8) has heading 0 and elevation asin 0.6 = 36.8699 degrees
//   (419.50 steps, so 419): -z leaves along (0, sin 838u, cos 838u) = (0, 0.9595715, 0.2814649);
// - a wall whose normal (-0.6, 0, -0.8) has heading 216.8699 degrees (2467.50 steps, so 2467): +x
//   leaves along (1 - 2 s^2, 0, -2 s c) with s, c = sin, cos 2467u = (0.2814649, 0, -0.9595715).
TEST(DemoReflection, ReflectsOffThePlaneOfTheNormalsTableAngles)
{
    MATHS_buildsintable();
    struct Case
    {
        const char* what;
        double a[3], b[3], c[3]; // (b - a) x (c - a) is the normal
        float v[3], out[3];
    } cases[] = {
        {"wall facing -z", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0.6f, 0, 0.8f}, {0.6f, 0, -0.8f}},
        {"floor", {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0.6f, -0.8f, 0}, {0.6f, 0.8f, 0}},
        {"wall at a heading of 30 degrees",
         {0, 0, 0},
         {0, 10, 0},
         {-8.660254, 0, 5},
         {0, 0, -1},
         {0.8655136f, 0, 0.5008854f}},
        {"ramp rising toward -z", {0, 0, 0}, {10, 0, 0}, {0, 8, -6}, {0, 0, -1}, {0, 0.9595715f, 0.2814649f}},
        {"wall facing back and left",
         {0, 0, 0},
         {0, 10, 0},
         {8, 0, -6},
         {1, 0, 0},
         {0.2814649f, 0, -0.9595715f}},
    };
    ::Room[0].angles[0] = ::Room[0].angles[1] = ::Room[0].angles[2] = 0;
    for (const Case& k : cases)
    {
        float out[3];
        demo::MATHS_reflectoffface(out, k.v, k.a, k.b, k.c, 0);
        for (int i = 0; i < 3; i++) EXPECT_NEAR(out[i], k.out[i], 2e-5) << k.what << " [" << i << "]";
        EXPECT_NEAR(out[0] * out[0] + out[1] * out[1] + out[2] * out[2], 1.0, 1e-5) << k.what;
    }
}

// Two parallel walls of 20 quads each along z, one at x = 0 and, later in face order, one at
// x = 10; the walls share no edge.
struct TwoWalls
{
    static TestGroup walls()
    {
        std::vector<Float3> v;
        std::vector<uint16_t> f;
        for (float x : {0.0f, 10.0f})
        {
            const uint16_t base = (uint16_t)v.size();
            for (int k = 0; k <= 20; k++)
            {
                v.push_back({x, 0, 10.0f * k});
                v.push_back({x, 100, 10.0f * k});
            }
            for (int k = 0; k < 20; k++)
            {
                const uint16_t a = (uint16_t)(base + 2 * k);
                f.insert(f.end(),
                         {a, (uint16_t)(a + 1), (uint16_t)(a + 3), a, (uint16_t)(a + 3), (uint16_t)(a + 2)});
            }
        }
        return TestGroup(v, f);
    }
    TestMesh mesh{{walls()}};
    ::Mesh* saved = ::Room[0].mesh;
    TwoWalls()
    {
        MSH_buildtruefaces(&mesh.m);
        demo::COLL_buildadjacency(&mesh.m);
        ::Room[0].mesh = &mesh.m;
    }
    ~TwoWalls()
    {
        ::Room[0].mesh = saved;
        MSH_adjfacesfree(&mesh.m);
    }
    // The face the segment from (x0, 50, z) to (x1, 50, z) finds from `start`, -1 none.
    int search(float x0, float x1, float z, int start, int filter = 0, float* hitx = nullptr)
    {
        const float p[3] = {x0, 50, z}, q[3] = {x1, 50, z};
        float hit[3] = {0, 0, 0};
        int face = -2, room = -2;
        const int f = demo::COLL_segmentagainstroom(p, q, start, 0, &face, &room, hit, filter);
        if (f >= 0)
        {
            EXPECT_EQ(face, f);
            EXPECT_EQ(room, 0);
        }
        if (hitx) *hitx = hit[0];
        return f;
    }
};

TEST(DemoSegmentSearch, FromTheStartFaceItsNeighboursItsNeighbourhoodOrTheWholeRoom)
{
    TwoWalls w;
    // The face of the first wall at z = 192, found by the whole-room search.
    const int target = w.search(5, -5, 192, -1);
    ASSERT_GE(target, 36);
    ASSERT_LT(target, 40);
    const int neighbour = w.mesh.m.adjfaces[3 * target] >= 0 ? w.mesh.m.adjfaces[3 * target]
                                                             : w.mesh.m.adjfaces[3 * target + 1];
    ASSERT_GE(neighbour, 0);
    struct Case
    {
        const char* what;
        int start;
    } cases[] = {
        {"the start face itself", target},
        {"a neighbour of the start face", neighbour},
        {"two quads along the wall: its neighbourhood", target - 4},
        {"far along the wall: the whole room", 0},
        {"no start face: the whole room", -1},
        {"a start face outside the mesh: the whole room", 5000},
    };
    for (const Case& c : cases) EXPECT_EQ(w.search(5, -5, 192, c.start), target) << c.what;
    // The floor filter passes over the walls, which do not face up.
    EXPECT_EQ(w.search(5, -5, 192, target, 1), -1);
    // Beyond both walls' ends nothing is hit.
    EXPECT_EQ(w.search(5, -5, 250, target), -1);
}

TEST(DemoSegmentSearch, TheWholeRoomGivesTheHitNearestTheStartAndTheNeighbourhoodTheFirstFound)
{
    TwoWalls w;
    float x = 0;
    // From x = 20 through both walls: the second wall is nearer, though later in face order.
    const int nearest = w.search(20, -5, 102, -1, 0, &x);
    EXPECT_GE(nearest, 40);
    EXPECT_NEAR(x, 10.0f, 1e-3);
    // From a start face on the first wall the first wall's face is taken, nearer or not.
    const int first = w.search(5, -5, 102, -1);
    ASSERT_GE(first, 0);
    ASSERT_LT(first, 40);
    EXPECT_EQ(w.search(20, -5, 102, first, 0, &x), first);
    EXPECT_NEAR(x, 0.0f, 1e-3);
}
} // namespace
