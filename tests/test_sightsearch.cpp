// test_sightsearch.cpp: the line of sight through the rooms' face trees gives the answer of the
// search that tries every face, on the segments where a box that is a little too tight would
// not: through doorways, along walls, crossing a face's plane just beyond an edge (which the
// face test still counts as a hit), through face corners, at tiny faces met by long sight lines, and
// after a blast has dented a face.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "core/blasts.h"
#include "core/globals.h"
#include "core/maths.h"
#include "core/mesh.h"
#include "core/oswin.h"
#include "core/roomtable.h"
#include "core/surface.h"
#include "game/airoute.h"
#include "game/start.h"
#include "tests/sampleworld.h"
#include "tests/trimesh.h"
#include "world/collision.h"
#include "world/facetree.h"

namespace
{
struct V3
{
    double x, y, z;
};
V3 operator+(V3 a, V3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V3 operator-(V3 a, V3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 operator*(V3 a, double s)
{
    return {a.x * s, a.y * s, a.z * s};
}
double dot(V3 a, V3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V3 cross(V3 a, V3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
V3 unit(V3 a)
{
    const double l = std::sqrt(dot(a, a));
    return l > 0 ? a * (1.0 / l) : V3{0, 0, 0};
}

struct Pair
{
    V3 p, q;
    int a, b;
};

// Both searches on one pair: the every-face answer, and whether the tree search agreed.
struct Answer
{
    int everyface;
    bool same;
};
Answer bothsearches(const Pair& s)
{
    const float p[3] = {(float)s.p.x, (float)s.p.y, (float)s.p.z},
                q[3] = {(float)s.q.x, (float)s.q.y, (float)s.q.z};
    const int every = AIROUTE_lineofsighteveryface(p[0], p[1], p[2], q[0], q[1], q[2], s.a, s.b);
    const int tree = AIROUTE_lineofsight(p[0], p[1], p[2], q[0], q[1], q[2], s.a, s.b);
    return {every, every == tree};
}

// Runs a set of pairs: every pair must agree, and the set must hold both answers, so that it
// says something about the tree.
void expectagreement(const char* what, const std::vector<Pair>& pairs)
{
    int seen = 0, blocked = 0, differ = 0;
    for (const Pair& s : pairs)
    {
        const Answer r = bothsearches(s);
        (r.everyface ? seen : blocked)++;
        if (!r.same && differ++ < 5)
            ADD_FAILURE() << what << ": the searches differ from (" << s.p.x << ", " << s.p.y << ", " << s.p.z
                          << ") in room " << s.a << " to (" << s.q.x << ", " << s.q.y << ", " << s.q.z
                          << ") in room " << s.b << ": every face says " << r.everyface;
    }
    EXPECT_EQ(differ, 0) << what << " of " << pairs.size();
    EXPECT_GT(seen, 0) << what;
    EXPECT_GT(blocked, 0) << what;
}

V3 corner(const Mesh* m, int f, int k)
{
    const Float3& v = m->vertices[m->truefaces[3 * f + k]];
    return {v.x, v.y, v.z};
}

// The pairs of one room made from its own faces: segments along a face's plane at a small
// distance, crossing its plane a little beyond an edge (by a share of the edge's length), and
// passing through a corner.
void facepairs(int r, std::mt19937& g, std::vector<Pair>& along, std::vector<Pair>& grazing,
               std::vector<Pair>& corners)
{
    const Mesh* m = Room[r].mesh;
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const double offsets[] = {0.0, 1e-4, -1e-4, 1e-3, -1e-3, 0.01, -0.01, 0.1};
    const double beyond[] = {0.0, 5e-4, 1e-3, 1.5e-3, 2e-3, 2.5e-3, 3e-3, 5e-3, 0.02};
    for (int i = 0; i < 150; i++)
    {
        const int f = (int)(g() % (unsigned)m->nooffaces);
        const V3 c[3] = {corner(m, f, 0), corner(m, f, 1), corner(m, f, 2)};
        const V3 n = unit(cross(c[1] - c[0], c[2] - c[0]));
        if (dot(n, n) == 0) continue;
        const V3 t1 = unit(c[1] - c[0]), t2 = cross(n, t1);
        const V3 centre = (c[0] + c[1] + c[2]) * (1.0 / 3);
        for (double off : offsets)
        {
            const V3 a = centre + n * off + t1 * (200 * (u(g) - 0.5)) + t2 * (200 * (u(g) - 0.5));
            const V3 b = centre + n * off + t1 * (200 * (u(g) - 0.5)) + t2 * (200 * (u(g) - 0.5));
            along.push_back({a, b, r, r});
        }
        // Crossing the plane beyond edge k..k+1, away from the third corner.
        const int k = (int)(g() % 3u);
        const V3 e0 = c[k], e1 = c[(k + 1) % 3], other = c[(k + 2) % 3];
        const double len = std::sqrt(dot(e1 - e0, e1 - e0));
        V3 out = unit(cross(e1 - e0, n));
        if (dot(out, other - e0) > 0) out = out * -1.0;
        for (double share : beyond)
        {
            const V3 x = e0 + (e1 - e0) * u(g) + out * (share * len);
            const V3 tilt = t1 * (u(g) - 0.5) + t2 * (u(g) - 0.5);
            const double up = 1 + 30 * u(g), down = 1 + 30 * u(g);
            grazing.push_back({x + (n + tilt) * up, x - (n + tilt) * down, r, r});
        }
        // Through a corner, from a point of the room's box to beyond the corner.
        const V3 at = c[g() % 3u];
        const V3 from = {Room[r].boxmin[0] + u(g) * Room[r].extent[0],
                         Room[r].boxmin[1] + u(g) * Room[r].extent[1],
                         Room[r].boxmin[2] + u(g) * Room[r].extent[2]};
        corners.push_back({from, at + (at - from) * (0.05 + u(g)), r, r});
    }
}

// Segments through each doorway of room r, aimed at the portal's corners and edge midpoints and
// at points a little inside and outside them, from room r into the linked room.
void doorwaypairs(int r, std::mt19937& g, std::vector<Pair>& doorways)
{
    const Mesh* m = Room[r].mesh;
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int k = 0; k < ROOM_MAXPORTALS && k < m->noofportals; k++)
    {
        const int l = Room[r].linkroom[k];
        if (l < 0 || l >= ROOM_MAXROOMS || !Room[l].mesh) continue;
        const Portal& d = m->portals[k];
        V3 c[4];
        for (int i = 0; i < 4; i++) c[i] = {d.corners[i][0], d.corners[i][1], d.corners[i][2]};
        const V3 centre = {d.centre[0], d.centre[1], d.centre[2]};
        V3 n = unit(cross(c[1] - c[0], c[2] - c[0]));
        const V3 roomcentre = {Room[r].boxcentre[0], Room[r].boxcentre[1], Room[r].boxcentre[2]};
        if (dot(n, roomcentre - centre) < 0) n = n * -1.0; // into room r
        for (int i = 0; i < 4; i++)
            for (const V3& target : {c[i], (c[i] + c[(i + 1) % 4]) * 0.5})
                for (double inward : {-0.1, -0.01, 0.0, 0.01, 0.1, 1.0})
                {
                    const V3 x = target + unit(centre - target) * inward;
                    const V3 tilt = unit(cross(n, centre - target)) * (u(g) - 0.5);
                    const double near = 2 + 40 * u(g), far = 2 + 40 * u(g);
                    doorways.push_back({x + (n + tilt) * near, x - (n + tilt) * far, r, l});
                }
    }
}

// The culling itself: a short segment in the middle of each room reaches the face test for
// only a few of its faces.
int facestested = 0;
int countface(const Mesh*, int, const float*, const float*)
{
    facestested++;
    return 0;
}

TEST(SightSearches, AgreeInTheSampleWorlds)
{
    const testutil::ContentCopy copy("gw_sightsearch");
    for (const char* world : {"OLDMOGALATH", "GORIKA"})
    {
        SCOPED_TRACE(world);
        testutil::loadsampleworld(world);
        std::mt19937 g(11);
        std::vector<Pair> along, grazing, corners, doorways;
        for (int r = 0; r < noofrooms; r++)
        {
            const Mesh* m = Room[r].mesh;
            ASSERT_NE(m, nullptr);
            ASSERT_GT(m->nooffaces, 0);
            const float p[3] = {Room[r].boxcentre[0], Room[r].boxcentre[1], Room[r].boxcentre[2]};
            const float q[3] = {p[0] + 1, p[1], p[2] + 1};
            facestested = 0;
            EXPECT_EQ(COLL_facetreesearch(m, p, q, countface), 0) << "room " << r << " has its tree";
            EXPECT_LE(facestested, m->nooffaces / 10) << "room " << r;
            facepairs(r, g, along, grazing, corners);
            doorwaypairs(r, g, doorways);
        }
        expectagreement("along walls", along);
        expectagreement("crossing just beyond an edge", grazing);
        expectagreement("through corners", corners);
        expectagreement("through doorways", doorways);
        GAME_freelevel();
    }
}

// A room built from triangles in roommesh[0], three vertices a face, with its grid and face tree.

class SightRoom : public ::testing::Test
{
  protected:
    Surface savedsurface{};
    int savedcurrent = 0;

    void SetUp() override
    {
        savedsurface = surfacestatics[0];
        savedcurrent = currentroom;
        surfacestatics[0].collidable = 1;
        MATHS_buildsintable();
        memset(&Room[0], 0, sizeof(Room[0]));
        noofrooms = 1;
    }
    void TearDown() override
    {
        COLL_freeblocks(0);
        freetrimesh(roommesh[0]);
        memset(&Room[0], 0, sizeof(Room[0]));
        noofrooms = 0;
        surfacestatics[0] = savedsurface;
        currentroom = savedcurrent;
    }
    // The faces all in texture group `group`.
    void build(const std::vector<Tri>& tris, int group)
    {
        Mesh& m = roommesh[0];
        buildtrimesh(m, tris, group);
        COLL_buildadjacency(&m);
        Room[0].mesh = &m;
        COLL_roombounds(0);
        COLL_choosegrid(0);
        COLL_fillgrid(0);
        COLL_buildfacetree(0);
    }
};

// The face test counts a crossing as a hit while its corner angles add up to within a degree of a
// full turn: about 0.0022 of an edge's length beyond the middle of the edge. A long face, a sliver
// and a tiny face, where the float rounding of a long sight line's crossing point is larger than
// the face.
TEST_F(SightRoom, CrossingsAtTheEdgesOfLongThinAndTinyFaces)
{
    const float t = 30, s = 0.0002f;
    build({{{{0, 0, 0}, {100, 0, 0}, {0, 0, 100}}},
           {{{0, 50, 0}, {100, 50, 0}, {50, 50.0001f, 0.0001f}}},
           {{{t, 50, t}, {t + s, 50, t}, {t, 50, t + s}}}},
          0);
    struct Case
    {
        const char* what;
        float p[3], q[3];
        int seen;
    } cases[] = {
        {"through the long face", {20, 10, 20}, {20, -10, 20}, 0},
        {"0.1 beyond its long edge's middle (0.0007 of the edge)",
         {50.0707f, 10, 50.0707f},
         {50.0707f, -10, 50.0707f},
         0},
        {"0.25 beyond it (0.0018 of the edge)", {50.177f, 10, 50.177f}, {50.177f, -10, 50.177f}, 0},
        {"1 beyond it", {50.71f, 10, 50.71f}, {50.71f, -10, 50.71f}, 1},
        {"through its corner", {100, 10, 0}, {100, -10, 0}, 0},
        {"along its plane", {-10, 0, 50}, {200, 0, 50}, 1},
        {"through the sliver's middle", {50, 60, 0.00003f}, {50, 40, 0.00003f}, 0},
        {"0.14 beyond its long edge, past its tip (0.0014 of the edge)", {50, 60, 0.1f}, {50, 40, 0.1f}, 0},
        {"1.4 beyond it", {50, 60, 1}, {50, 40, 1}, 1},
        {"through the tiny face", {t + 0.00005f, 60, t + 0.00005f}, {t + 0.00005f, 40, t + 0.00005f}, 0},
        {"1 beside the tiny face", {t + 1, 60, t}, {t + 1, 40, t}, 1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(AIROUTE_lineofsighteveryface(c.p[0], c.p[1], c.p[2], c.q[0], c.q[1], c.q[2], 0, 0), c.seen)
            << c.what;
        EXPECT_EQ(AIROUTE_lineofsight(c.p[0], c.p[1], c.p[2], c.q[0], c.q[1], c.q[2], 0, 0), c.seen)
            << c.what;
    }

    // Round every corner, segments crossing each face's plane from a thousandth of the face's
    // size to twice its size away from the corner, at every angle round it: short steep ones, and
    // sight lines of up to 2,000 units at any slope, whose crossing points round by more than
    // the tiny face's own size.
    std::mt19937 g(5);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<Pair> pairs;
    for (int f = 0; f < 3; f++)
        for (int k = 0; k < 3; k++)
        {
            const V3 at = corner(&roommesh[0], f, k);
            const double size = f == 2 ? s : 100;
            for (int i = 0; i < 300; i++)
            {
                const double a = 2 * M_PI * u(g), r = size * std::pow(10.0, -3 + 3.3 * u(g));
                const V3 x = at + V3{std::cos(a) * r, 0, std::sin(a) * r};
                const V3 tilt = {size * (u(g) - 0.5), 0, size * (u(g) - 0.5)};
                if (i % 2)
                {
                    pairs.push_back({x + tilt + V3{0, 5, 0}, x - tilt - V3{0, 5, 0}, 0, 0});
                    continue;
                }
                const V3 d = unit(V3{u(g) - 0.5, 0.05 + u(g), u(g) - 0.5});
                pairs.push_back({x + d * (50 + 2000 * u(g)), x - d * (50 + 2000 * u(g)), 0, 0});
            }
        }
    expectagreement("round the corners", pairs);
}

// A blast dents a face of the floor (room 6 holds the dents; group 15, all three neighbours): the
// face drops by 10, and a sight line under the floor now meets it.
TEST_F(SightRoom, ADentedFaceIsSeenWhereItNowIs)
{
    std::vector<Tri> floor;
    for (int i = 0; i < 8; i++)
        for (int j = 0; j < 8; j++)
        {
            const float x0 = 10.0f * i, x1 = x0 + 10, z0 = 10.0f * j, z1 = z0 + 10;
            floor.push_back({{{x0, 0, z0}, {x1, 0, z0}, {x1, 0, z1}}});
            floor.push_back({{{x0, 0, z0}, {x1, 0, z1}, {x0, 0, z1}}});
        }
    build(floor, 15);
    // The dented face: the one under (42, 0, 41), corners (40, 0, 40), (50, 0, 40), (50, 0, 50);
    // (47, 43) lies inside it, and the segment below it stays clear of the floor's boxes.
    const float under[2][3] = {{47, -5, 43}, {47, -15, 43}};
    EXPECT_EQ(AIROUTE_lineofsight(under[0][0], under[0][1], under[0][2], under[1][0], under[1][1],
                                  under[1][2], 0, 0),
              1);

    currentroom = 6;
    Blast bl{};
    bl.room = 0;
    const float prev[3] = {42, 50, 41}, pos[3] = {42, -5, 41}, dir[3] = {0, -1, 0};
    memcpy(bl.previous, prev, sizeof prev);
    memcpy(bl.position, pos, sizeof pos);
    memcpy(bl.direction, dir, sizeof dir);
    ASSERT_GE(COLL_blasthitroom(&bl), 0);

    struct Case
    {
        const char* what;
        float p[3], q[3];
        int seen;
    } cases[] = {
        {"under the floor, through the dented face", {47, -5, 43}, {47, -15, 43}, 0},
        {"through the hole it left", {47, 5, 43}, {47, -5, 43}, 1},
        {"through the floor beside it", {30, 5, 30}, {30, -5, 30}, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(AIROUTE_lineofsighteveryface(c.p[0], c.p[1], c.p[2], c.q[0], c.q[1], c.q[2], 0, 0), c.seen)
            << c.what;
        EXPECT_EQ(AIROUTE_lineofsight(c.p[0], c.p[1], c.p[2], c.q[0], c.q[1], c.q[2], 0, 0), c.seen)
            << c.what;
    }
}
} // namespace
