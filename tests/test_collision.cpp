// test_collision.cpp: collision data (grid choice, face adjacency, the .col and .blk caches and
// their checks) and the queries against a small room (cells of a segment, floor heights, the
// viewer's push off walls, near faces).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/maths.h"
#include "core/mesh.h"
#include "core/oswin.h"
#include "core/surface.h"
#include "core/blasts.h"
#include "game/camera.h"
#include "core/creatures.h"
#include "core/globals.h"
#include "core/scenery.h"
#include "world/collision.h"

namespace fs = std::filesystem;

namespace
{
struct Tri
{
    float c[3][3];
    int group;
};

// Fills a mesh from triangles (grouped in the order given; each group's faces must be together),
// three vertices per face, with truefaces, as the level loader leaves a room mesh.
void buildmesh(Mesh& m, const std::vector<Tri>& tris)
{
    memset(&m, 0, sizeof(m));
    int nf = (int)tris.size();
    m.nooffaces = nf;
    m.noofvertices = 3 * nf;
    m.vertices = (Float3*)oswin_malloc("mesh->vertices", sizeof(Float3) * 3 * nf);
    m.faces = (uint16_t*)oswin_malloc("mesh->faces", sizeof(uint16_t) * 3 * nf);
    m.truefaces = (uint32_t*)oswin_malloc("mesh->truefaces", sizeof(uint32_t) * 3 * nf);
    int prev = -1;
    for (int f = 0; f < nf; f++)
    {
        int g = tris[f].group;
        if (g != prev)
        {
            m.firstvertex[g] = 3 * f;
            m.firstface[g] = 3 * f;
            prev = g;
        }
        m.texfacecount[g]++;
        m.texvertcount[g] += 3;
        if (g + 1 > m.maxtextures) m.maxtextures = g + 1;
        for (int c = 0; c < 3; c++)
        {
            m.vertices[3 * f + c] = Float3{tris[f].c[c][0], tris[f].c[c][1], tris[f].c[c][2]};
            m.faces[3 * f + c] = (uint16_t)(3 * f + c - m.firstvertex[g]);
            m.truefaces[3 * f + c] = 3 * f + c;
        }
    }
}

void freemesh(Mesh& m)
{
    oswin_free(m.vertices);
    oswin_free(m.faces);
    oswin_free(m.truefaces);
    if (m.adjfaces) MSH_adjfacesfree(&m);
    memset(&m, 0, sizeof(m));
}

// A quad as two triangles facing along `in`.
void quad(std::vector<Tri>& t, const float p0[3], const float p1[3], const float p2[3], const float p3[3],
          const float in[3], int g)
{
    auto add = [&](const float* a, const float* b, const float* c)
    {
        float e1[3], e2[3];
        for (int i = 0; i < 3; i++) e1[i] = b[i] - a[i], e2[i] = c[i] - a[i];
        float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                      e1[0] * e2[1] - e1[1] * e2[0]};
        Tri r;
        r.group = g;
        bool flip = n[0] * in[0] + n[1] * in[1] + n[2] * in[2] < 0;
        memcpy(r.c[0], a, 12);
        memcpy(r.c[1], flip ? c : b, 12);
        memcpy(r.c[2], flip ? b : c, 12);
        t.push_back(r);
    };
    add(p0, p1, p2);
    add(p0, p2, p3);
}

// A closed box room 0..100 on every axis, faces inward, group 0, the floor split into an 8 x 8
// grid of quads sloping up along x (y = 0.1 x) so heights differ from face to face.
std::vector<Tri> boxroom()
{
    std::vector<Tri> t;
    const float up[3] = {0, 1, 0};
    for (int i = 0; i < 8; i++)
        for (int j = 0; j < 8; j++)
        {
            float x0 = i * 12.5f, x1 = x0 + 12.5f, z0 = j * 12.5f, z1 = z0 + 12.5f;
            float a[3] = {x0, 0.1f * x0, z0}, b[3] = {x1, 0.1f * x1, z0}, c[3] = {x1, 0.1f * x1, z1},
                  d[3] = {x0, 0.1f * x0, z1};
            quad(t, a, b, c, d, up, 0);
        }
    struct W
    {
        float p[4][3], in[3];
    };
    const W walls[] = {
        {{{0, 0, 0}, {0, 100, 0}, {0, 100, 100}, {0, 0, 100}}, {1, 0, 0}},
        {{{100, 0, 0}, {100, 100, 0}, {100, 100, 100}, {100, 0, 100}}, {-1, 0, 0}},
        {{{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}}, {0, 0, 1}},
        {{{0, 0, 100}, {100, 0, 100}, {100, 100, 100}, {0, 100, 100}}, {0, 0, -1}},
        {{{0, 100, 0}, {100, 100, 0}, {100, 100, 100}, {0, 100, 100}}, {0, -1, 0}},
    };
    for (const W& w : walls) quad(t, w.p[0], w.p[1], w.p[2], w.p[3], w.in, 0);
    return t;
}

class Collision : public ::testing::Test
{
  protected:
    fs::path dir, olddir;
    Surface savedsurface[2];

    void SetUp() override
    {
        olddir = fs::current_path();
        dir = fs::temp_directory_path() / ("gw_coll_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "data/World/TESTW/ready");
        fs::current_path(dir);
        LOG_open((dir / "debug.log").string().c_str());
        strcpy(worldname, "TESTW");
        MATHS_buildsintable();
        memcpy(savedsurface, surfacestatics, sizeof(savedsurface));
        surfacestatics[0].collidable = 1;
        surfacestatics[1].collidable = 0;
        memset(&Room[0], 0, sizeof(Room[0]));
        strcpy(Room[0].name, "box");
        playerno = 1;
        memset(&viewer[1], 0, sizeof(viewer[1]));
    }
    void TearDown() override
    {
        COLL_freeblocks(0);
        freemesh(roommesh[0]);
        memset(&Room[0], 0, sizeof(Room[0]));
        memcpy(surfacestatics, savedsurface, sizeof(savedsurface));
        LOG_close();
        fs::current_path(olddir);
        fs::remove_all(dir);
    }
    void loadbox()
    {
        buildmesh(roommesh[0], boxroom());
        Room[0].mesh = &roommesh[0];
        COLL_loadroom(0, 1);
    }
    static std::string slurp(const fs::path& p)
    {
        std::ifstream f(p);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    fs::path blkpath() const { return dir / "data/World/TESTW/ready/box.blk"; }
    fs::path colpath() const { return dir / "data/World/TESTW/ready/box.col"; }
};

TEST_F(Collision, GridChoice)
{
    struct Case
    {
        int faces;
        float ex, ey, ez;
        int x, y, z;
    };
    const Case cases[] = {
        {1, 10, 10, 10, 1, 1, 1},        {2000, 1000, 100, 500, 28, 2, 14},
        {300, 800, 200, 800, 11, 2, 11}, {500, 600, 0, 600, 22, 1, 22}, // a flat room gets one cell high
        {0, 0, 0, 0, 1, 1, 1},                                          // nothing at all
    };
    for (const Case& c : cases)
    {
        roommesh[0].nooffaces = c.faces;
        Room[0].extent[0] = c.ex;
        Room[0].extent[1] = c.ey;
        Room[0].extent[2] = c.ez;
        COLL_choosegrid(0);
        EXPECT_EQ(Room[0].griddim[0], c.x) << c.faces;
        EXPECT_EQ(Room[0].griddim[1], c.y) << c.faces;
        EXPECT_EQ(Room[0].griddim[2], c.z) << c.faces;
        EXPECT_LE(Room[0].griddim[0], 29);
        EXPECT_LE(Room[0].griddim[1], 4);
    }
    roommesh[0].nooffaces = 2000;
    Room[0].extent[0] = 1000;
    Room[0].extent[1] = 100;
    Room[0].extent[2] = 500;
    COLL_choosegrid(0);
    EXPECT_NEAR(Room[0].cellsize[0], 35.714f, 0.001f);
    EXPECT_NEAR(Room[0].cellsize[1], 50.0f, 0.001f);
    roommesh[0].nooffaces = 0;
}

TEST(CollisionBox, TriangleAgainstACell)
{
    // Two neighbouring cells 0..10 and 10..20 along x, both 0..10 in y and z. A face is entered in a
    // cell it touches and in one it passes within half a cell of.
    const float lo1[3] = {0, 0, 0}, hi1[3] = {10, 10, 10}, lo2[3] = {10, 0, 0}, hi2[3] = {20, 10, 10};
    struct Case
    {
        const char* what;
        float a[3], b[3], c[3];
        int first, second; // expected result against each cell
    };
    const Case cases[] = {
        {"a wall through the first cell, over half a cell from the second",
         {3, -50, -50},
         {3, 50, -50},
         {3, 0, 80},
         1,
         -1},
        {"a wall half a cell from the second", {5, -50, -50}, {5, 50, -50}, {5, 0, 80}, 1, 1},
        {"a wall exactly on the shared boundary", {10, -50, -50}, {10, 50, -50}, {10, 0, 80}, 1, 1},
        {"a floor just above both cells", {-50, 10.4f, -50}, {80, 10.4f, -50}, {0, 10.4f, 80}, 1, 1},
        {"a floor well above both cells", {-50, 25, -50}, {80, 25, -50}, {0, 25, 80}, -1, -1},
        {"a slope (x + y = 28) through the second cell's far corner",
         {38, -10, -50},
         {38, -10, 60},
         {8, 20, 5},
         -1,
         1},
        {"far away", {500, 500, 500}, {510, 500, 500}, {500, 510, 500}, -1, -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(COLL_triangleinbox(c.a, c.b, c.c, lo1, hi1), c.first) << c.what;
        EXPECT_EQ(COLL_triangleinbox(c.a, c.b, c.c, lo2, hi2), c.second) << c.what;
    }
}

TEST_F(Collision, AdjacencySharedEdgeGroupsAndTJunction)
{
    // Faces 0 and 1 share the edge (1,0,0)-(0,0,1). Face 2 has the same corners as face 1 but
    // lies in group 1, so it neighbours nothing. Faces 3 and 4 meet face 5 in a T-junction: face
    // 5's long edge from (0,0,5) to (2,0,5) is split at (1,0,5) by faces 3 and 4, so it shares only
    // one corner with each.
    std::vector<Tri> t = {
        {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, 0}, {{{1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, 0},
        {{{0, 0, 5}, {1, 0, 5}, {0, 0, 6}}, 0}, {{{1, 0, 5}, {2, 0, 5}, {1, 0, 6}}, 0},
        {{{0, 0, 5}, {2, 0, 5}, {1, 0, 4}}, 0}, {{{1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, 1},
    };
    buildmesh(roommesh[0], t);
    COLL_buildadjacency(&roommesh[0]);
    const int32_t* a = roommesh[0].adjfaces;
    ASSERT_NE(a, nullptr);
    // Face 0: edges (a,b) = (0,0,0)-(1,0,0): none; (b,c) = (1,0,0)-(0,0,1): face 1; (a,c): none.
    EXPECT_EQ(a[0], -1);
    EXPECT_EQ(a[1], 1);
    EXPECT_EQ(a[2], -1);
    // Face 1: (a,c) = (1,0,0)-(0,0,1) is the shared edge.
    EXPECT_EQ(a[3 * 1 + 2], 0);
    // Faces 2, 3 and 4 share one corner at most: no neighbours (the T-junction).
    EXPECT_EQ(a[3 * 4 + 0], -1);
    EXPECT_EQ(a[3 * 2 + 0], -1);
    EXPECT_EQ(a[3 * 3 + 0], -1);
    // Face 5, in the other group, neighbours nothing though it repeats face 1.
    for (int e = 0; e < 3; e++) EXPECT_EQ(a[3 * 5 + e], -1);
}

TEST_F(Collision, AdjacencyIsSymmetric)
{
    // Three faces fanned round one edge. Faces 0 and 1 take each other; face 2 also finds face 0
    // first, but face 0 does not name it back, so the symmetry pass drops that entry.
    std::vector<Tri> t = {
        {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 0},
        {{{1, 0, 0}, {0, 0, 0}, {0, -1, 0}}, 0},
        {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, 0},
    };
    buildmesh(roommesh[0], t);
    COLL_buildadjacency(&roommesh[0]);
    const int32_t* a = roommesh[0].adjfaces;
    for (int f = 0; f < 3; f++)
        for (int e = 0; e < 3; e++)
        {
            int n = a[3 * f + e];
            if (n < 0) continue;
            EXPECT_TRUE(a[3 * n] == f || a[3 * n + 1] == f || a[3 * n + 2] == f) << f << " " << n;
        }
    EXPECT_EQ(a[0], 1);      // face 0's (a,b) edge: the first candidate, which names it back
    EXPECT_EQ(a[3 * 2], -1); // face 2 found face 0, which does not name it
}

TEST_F(Collision, CachesRoundTripAndTheSecondLoadReadsThem)
{
    loadbox();
    ASSERT_TRUE(fs::exists(colpath()));
    ASSERT_TRUE(fs::exists(blkpath()));
    std::vector<int32_t> adj(roommesh[0].adjfaces, roommesh[0].adjfaces + 3 * roommesh[0].nooffaces);
    RoomRecord before = Room[0];
    std::vector<std::vector<int32_t>> cells;
    for (int x = 0; x < before.griddim[0]; x++)
        for (int y = 0; y < before.griddim[1]; y++)
            for (int z = 0; z < before.griddim[2]; z++)
            {
                int n = before.collisioncount[x][y][z];
                cells.emplace_back(before.collisionfaces[x][y][z], before.collisionfaces[x][y][z] + n);
            }
    std::string blk = slurp(blkpath());

    COLL_freeblocks(0);
    MSH_adjfacesfree(&roommesh[0]);
    const auto stamp = fs::last_write_time(blkpath()) - std::chrono::hours(1);
    fs::last_write_time(blkpath(), stamp);
    COLL_loadroom(0, 0);
    EXPECT_EQ(fs::last_write_time(blkpath()), stamp); // read, not rebuilt
    ASSERT_NE(roommesh[0].adjfaces, nullptr);
    EXPECT_TRUE(std::equal(adj.begin(), adj.end(), roommesh[0].adjfaces));
    for (int a = 0; a < 3; a++)
    {
        EXPECT_EQ(Room[0].griddim[a], before.griddim[a]);
        EXPECT_FLOAT_EQ(Room[0].cellsize[a], before.cellsize[a]);
    }
    size_t i = 0;
    for (int x = 0; x < before.griddim[0]; x++)
        for (int y = 0; y < before.griddim[1]; y++)
            for (int z = 0; z < before.griddim[2]; z++, i++)
            {
                ASSERT_EQ(Room[0].collisioncount[x][y][z], (int)cells[i].size());
                for (size_t e = 0; e < cells[i].size(); e++)
                    EXPECT_EQ(Room[0].collisionfaces[x][y][z][e], cells[i][e]);
            }
    // A rebuild writes the same file.
    COLL_writeblk(blkpath().string().c_str(), &roommesh[0], 0);
    EXPECT_EQ(slurp(blkpath()), blk);
}

TEST_F(Collision, GridHoldsOnlyCollidableFacesNearEachCell)
{
    std::vector<Tri> t = boxroom();
    // A non-collidable ledge (group 1) across the middle of the room.
    const float a[3] = {10, 50, 10}, b[3] = {90, 50, 10}, c[3] = {90, 50, 90}, d[3] = {10, 50, 90},
                up[3] = {0, 1, 0};
    quad(t, a, b, c, d, up, 1);
    buildmesh(roommesh[0], t);
    roommesh[0].texflags[1] = 1 << 24;
    Room[0].mesh = &roommesh[0];
    COLL_loadroom(0, 1);
    int ledge = roommesh[0].nooffaces - 2;
    bool floorseen = false;
    RoomRecord& r = Room[0];
    for (int x = 0; x < r.griddim[0]; x++)
        for (int y = 0; y < r.griddim[1]; y++)
            for (int z = 0; z < r.griddim[2]; z++)
                for (int e = 0; e < r.collisioncount[x][y][z]; e++)
                {
                    int f = r.collisionfaces[x][y][z][e] / 3;
                    EXPECT_LT(f, ledge);
                    EXPECT_EQ(r.collisionfacestex[x][y][z][e], 0);
                    if (f == 0) floorseen = true;
                }
    EXPECT_TRUE(floorseen);
}

TEST_F(Collision, DamagedCachesAreRebuilt)
{
    loadbox();
    const std::string good = slurp(blkpath());
    const std::string goodcol = slurp(colpath());
    int nf = roommesh[0].nooffaces;
    struct Case
    {
        const char* what;
        std::string blk;
    };
    // The good file with its first cell's block replaced.
    size_t first = good.find("newblock ");
    size_t next = good.find("\n newblock", first);
    auto firstcell = [&](const std::string& block)
    { return good.substr(0, first) + block + good.substr(next); };
    const Case cases[] = {
        {"dimensions beyond the caps", "BLOCKCOLLISION_DATA \n40 \n5 \n40 \n"},
        {"zero dimension", "BLOCKCOLLISION_DATA \n0 \n1 \n1 \n"},
        {"entry beyond the faces", firstcell("newblock 1\n" + std::to_string(3 * nf) + " 0 ")},
        {"entry not a face start", firstcell("newblock 1\n4 0 ")},
        {"group byte beyond the groups", firstcell("newblock 1\n0 7 ")},
        {"negative count", firstcell("newblock -4\n")},
        {"count beyond the faces", firstcell("newblock 100000\n0 0 ")},
        {"count of 2^31 - 1", firstcell("newblock 2147483647\n0 0 ")},
        {"truncated", good.substr(0, good.size() / 2)},
        {"a header and no cells", "NOTCOLLISION \n1 \n1 \n1 \n"},
    };
    for (const Case& c : cases)
    {
        COLL_freeblocks(0);
        std::ofstream(blkpath()) << c.blk;
        // A refused file costs no more than reading it: no count sizes anything before its check.
        auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(COLL_readblk(blkpath().string().c_str(), &roommesh[0], 0), 0) << c.what;
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 0.5)
            << c.what;
        for (int x = 0; x < COLL_GRIDX; x++)
            for (int y = 0; y < COLL_GRIDY; y++)
                for (int z = 0; z < COLL_GRIDZ; z++)
                    ASSERT_EQ(Room[0].collisionfaces[x][y][z], nullptr) << c.what;
        COLL_loadroom(0, 0);
        EXPECT_EQ(slurp(blkpath()), good) << c.what;
    }
    const std::string cols[] = {
        "COLLISION_DATA \n" + std::to_string(nf) + " 0 0 \n",
        "COLLISION_DATA \n-2 0 0 \n",
        "COLLISION_DATA \n0 -1 -1 \n", // face 0 its own neighbour
        "COLLISION_DATA \n",
    };
    for (const std::string& c : cols)
    {
        std::ofstream(colpath()) << c;
        EXPECT_EQ(COLL_readcol(colpath().string().c_str(), &roommesh[0]), 0) << c;
        COLL_freeblocks(0);
        COLL_loadroom(0, 0);
        EXPECT_EQ(slurp(colpath()), goodcol) << c;
    }
    // The label words are read and not compared: another word before good data reads the same.
    COLL_freeblocks(0);
    std::ofstream(blkpath()) << "OTHERWORD" << good.substr(good.find(' '));
    EXPECT_EQ(COLL_readblk(blkpath().string().c_str(), &roommesh[0], 0), 1);
    std::ofstream(colpath()) << "OTHERWORD" << goodcol.substr(goodcol.find(' '));
    EXPECT_EQ(COLL_readcol(colpath().string().c_str(), &roommesh[0]), 1);

    // A missing cache is built.
    COLL_freeblocks(0);
    fs::remove(colpath());
    fs::remove(blkpath());
    COLL_loadroom(0, 0);
    EXPECT_EQ(slurp(colpath()), goodcol);
    EXPECT_EQ(slurp(blkpath()), good);
}

TEST_F(Collision, SegmentCellsClampBeyondTheBox)
{
    loadbox();
    RoomRecord& r = Room[0];
    struct Case
    {
        const char* what;
        float p[3];
        int cell[3];
    };
    const int gx = r.griddim[0], gz = r.griddim[2];
    ASSERT_GT(gx, 1);
    const Case cases[] = {
        {"centre of the first cell", {1, 1, 1}, {0, 0, 0}},
        {"below the box", {-50, -50, -50}, {0, 0, 0}},
        {"far beyond the box", {1e9f, 1e9f, 1e9f}, {29, 4, 29}},
        {"just beyond the far side", {100.5f, 50, 50}, {gx, -1, -1}},
        {"not a number", {NAN, 1, 1}, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        int cp[3], cq[3];
        COLL_segmentcells(&r, c.p, c.p, cp, cq);
        for (int a = 0; a < 3; a++)
        {
            if (c.cell[a] >= 0)
            {
                EXPECT_EQ(cp[a], c.cell[a]) << c.what << " axis " << a;
            }
        }
        for (int a = 0; a < 3; a++) EXPECT_EQ(cp[a], cq[a]);
        for (int a = 0; a < 3; a++) EXPECT_GE(cp[a], 0);
        EXPECT_LE(cp[0], 29);
        EXPECT_LE(cp[1], 4);
        EXPECT_LE(cp[2], 29);
    }
    (void)gz;
    // A cell beyond the grid holds nothing.
    EXPECT_EQ(r.collisioncount[29][4][29], 0);

    // A flat room (no extent in y) never divides by zero.
    RoomRecord flat = r;
    flat.extent[1] = 0;
    flat.griddim[1] = 1;
    flat.cellsize[1] = 0;
    float p[3] = {50, 3, 50};
    int cp[3], cq[3];
    COLL_segmentcells(&flat, p, p, cp, cq);
    EXPECT_EQ(cp[1], 0);
}

TEST_F(Collision, FloorHeightFromAStartFace)
{
    loadbox();
    // Face 0 is the floor quad over x 0..12.5, z 0..12.5 (faces 0, 1); the floor is y = 0.1 x.
    struct Case
    {
        const char* what;
        int start;
        float x, z;
        float expect; // below -1000: the query point's own height
    };
    const Case cases[] = {
        {"over the start face", 0, 8, 2, 0.8f},
        {"over a neighbour", 0, 2, 8, 0.2f},
        {"over a near face", 0, 20, 2, 2.0f},
        {"over nothing", 0, 150, 150, -2000},
    };
    for (const Case& c : cases)
    {
        float y = COLL_floorheight(c.start, 0, c.x, 40, c.z, 5);
        if (c.expect < -1000)
        {
            EXPECT_FLOAT_EQ(y, 40) << c.what;
        }
        else
        {
            EXPECT_NEAR(y, c.expect + 5, 0.01f) << c.what;
        }
    }
    EXPECT_FLOAT_EQ(COLL_floorheight(-3, 0, 8, 40, 2, 5), 0.0f);
}

TEST_F(Collision, ViewerFloorFaceIsTheFloorStraightBelow)
{
    loadbox();
    // Face 0 is the floor triangle over x > z of the first floor quad, face 1 the other one; the
    // ceiling at y = 100 is above every query point and is never taken.
    struct Case
    {
        const char* what;
        float p[3];
        int face;
    } cases[] = {
        {"over face 0", {8, 40, 2}, 0},
        {"over face 1", {2, 40, 8}, 1},
        {"over the middle of the grid", {3 * 12.5f + 8, 90, 3 * 12.5f + 2}, 2 * (3 * 8 + 3)},
        {"beside the room", {150, 40, 150}, -1},
        {"under the floor", {50, -10, 50}, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(COLL_viewerfloorface(&Room[0], c.p), c.face) << c.what;
    EXPECT_EQ(COLL_viewerfloorface(nullptr, cases[0].p), -1);
}

TEST_F(Collision, NearFacesListEveryFaceWithinTheDepth)
{
    loadbox();
    // An inner floor face has three neighbours: depth 2 lists them, depth 4 reaches further.
    int f = 2 * (3 * 8 + 3); // a face in the middle of the floor grid
    int n2 = COLL_getnearfaces(f, &roommesh[0], 2);
    EXPECT_EQ(n2, 3);
    int n4 = COLL_getnearfaces(f, &roommesh[0], 4);
    EXPECT_EQ(n4, 21);
    int n8 = COLL_getnearfaces(f, &roommesh[0], 8);
    EXPECT_LE(n8, 381);
    EXPECT_EQ(COLL_getnearfaces(-1, &roommesh[0], 4), 0);
    EXPECT_EQ(COLL_getnearfaces(100000, &roommesh[0], 4), 0);
}

TEST_F(Collision, ViewerDrivenIntoEachWallStaysInside)
{
    loadbox();
    struct Case
    {
        const char* what;
        float dir[3];
    };
    const Case cases[] = {
        {"+x", {1, 0, 0}},  {"-x", {-1, 0, 0}}, {"+z", {0, 0, 1}},
        {"-z", {0, 0, -1}}, {"up", {0, 1, 0}},  {"down", {0, -1, 0}},
    };
    for (const Case& c : cases)
    {
        Viewer& v = viewer[1];
        memset(&v, 0, sizeof(v));
        v.position[0] = 50;
        v.position[1] = 50;
        v.position[2] = 50;
        memcpy(v.direction, c.dir, sizeof(c.dir));
        int hits = 0;
        for (int step = 0; step < 60; step++)
        {
            v.speed = 7;
            float q[3] = {v.position[0], v.position[1], v.position[2]};
            float p[3];
            for (int a = 0; a < 3; a++) p[a] = q[a] + c.dir[a] * 7;
            memcpy(v.position, p, sizeof(p));
            if (COLL_viewerroom(&Room[0], p, q) >= 0) hits++;
            for (int a = 0; a < 3; a++)
            {
                ASSERT_GT(v.position[a], 0.0f) << c.what;
                ASSERT_LT(v.position[a], 100.0f) << c.what;
            }
        }
        EXPECT_GT(hits, 0) << c.what;
        EXPECT_EQ(v.speed, 0.0f) << c.what;
        // Only a direction with a component above 0 is deflected into sideways speed.
        bool positive = c.dir[0] > 0 || c.dir[1] > 0 || c.dir[2] > 0;
        if (positive)
        {
            EXPECT_GT(v.sidespeed, 0.0f) << c.what;
        }
        else
        {
            EXPECT_EQ(v.sidespeed, 0.0f) << c.what;
        }
    }
}

// A grid of two cells along x made by hand, with one wall (x = 60 or x = 40) listed only in the
// cell it stands in: the viewer, blast and creature queries look at the cells of both end points,
// so the wall stops the segment whichever end's cell holds it.
TEST_F(Collision, AWallInEitherEndsCellStopsTheSegment)
{
    CreatureStatics& type = creaturestatics[1];
    CreatureStatics saved = type;
    Float3 verts[2] = {{-1, 0, -1}, {1, 2, 1}};
    type.animvertices = nullptr;
    type.mesh.vertices = verts;
    type.mesh.noofvertices = 2;
    struct Case
    {
        const char* what;
        float wallx, from, to; // the move runs along x at y = z = 50
        int cell;              // the cell listing the wall
    } cases[] = {
        {"wall in the moved-to end's cell", 60, 25, 75, 1},
        {"wall in the starting end's cell", 40, 25, 75, 0},
        {"moving back, wall in the moved-to end's cell", 40, 75, 25, 0},
        {"moving back, wall in the starting end's cell", 60, 75, 25, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<Tri> t;
        const float a[3] = {c.wallx, 0, 0}, b[3] = {c.wallx, 100, 0}, d[3] = {c.wallx, 100, 100},
                    e[3] = {c.wallx, 0, 100}, in[3] = {c.from < c.to ? -1.0f : 1.0f, 0, 0};
        quad(t, a, b, d, e, in, 0);
        buildmesh(roommesh[0], t);
        RoomRecord& r = Room[0];
        r.mesh = &roommesh[0];
        for (int k = 0; k < 3; k++)
        {
            r.boxmin[k] = 0;
            r.boxmax[k] = r.extent[k] = 100;
        }
        r.griddim[0] = 2;
        r.griddim[1] = r.griddim[2] = 1;
        r.cellsize[0] = 50;
        r.cellsize[1] = r.cellsize[2] = 100;
        int32_t* faces = (int32_t*)oswin_malloc("Room[roomno].collisionfaces[x][y][z]", 2 * sizeof(int32_t));
        uint8_t* groups = (uint8_t*)oswin_malloc("Room[roomno].collisionfacestex[x][y][z]", 2);
        faces[0] = 0;
        faces[1] = 3;
        groups[0] = groups[1] = 0;
        r.collisionfaces[c.cell][0][0] = faces;
        r.collisionfacestex[c.cell][0][0] = groups;
        r.collisioncount[c.cell][0][0] = 2;

        float p[3] = {c.to, 50, 50}, q[3] = {c.from, 50, 50};
        memset(&viewer[1], 0, sizeof(viewer[1]));
        EXPECT_GE(COLL_viewerroom(&r, p, q), 0) << "viewer";

        Blast bl{};
        bl.room = 0;
        memcpy(bl.previous, q, sizeof q);
        memcpy(bl.position, p, sizeof p);
        bl.direction[0] = c.from < c.to ? 1.0f : -1.0f;
        EXPECT_GE(COLL_blasthitroom(&bl), 0) << "blast";

        Creature cr{};
        cr.type = 1;
        cr.oldposition[0] = q[0];
        cr.oldposition[1] = q[1];
        cr.oldposition[2] = q[2];
        float cp[3] = {c.to, 50, 50};
        EXPECT_EQ(COLL_creaturecells(&r, &cr, cp, q, 0), 1) << "creature";

        COLL_freeblocks(0);
        freemesh(roommesh[0]);
    }
    type = saved;
}

TEST_F(Collision, BlastBouncesOffTheNearestFaceOfTheCell)
{
    std::vector<Tri> t = boxroom();
    // A screen across the room at z = 20, in front of the wall at z = 0.
    const float a[3] = {0, 0, 20}, b[3] = {100, 0, 20}, c[3] = {100, 100, 20}, d[3] = {0, 100, 20},
                in[3] = {0, 0, 1};
    quad(t, a, b, c, d, in, 0);
    buildmesh(roommesh[0], t);
    Room[0].mesh = &roommesh[0];
    COLL_loadroom(0, 1);
    int screen = roommesh[0].nooffaces - 2;

    Blast bl{};
    bl.room = 0;
    const float prev[3] = {50, 50, 24}, pos[3] = {50, 50, -5}, dir[3] = {0, 0, -1};
    memcpy(bl.previous, prev, sizeof prev);
    memcpy(bl.position, pos, sizeof pos);
    memcpy(bl.direction, dir, sizeof dir);
    bl.speed = 10;
    bl.fallspeed = 4;
    int f = COLL_blasthitroom(&bl);
    EXPECT_TRUE(f == screen || f == screen + 1) << f;
    EXPECT_NEAR(bl.heading[2], 1.0f, 0.01f);
    EXPECT_NEAR(bl.position[2], 20.01f, 0.001f);
    EXPECT_FLOAT_EQ(bl.speed, 7.0f);
    EXPECT_FLOAT_EQ(bl.fallspeed, 0.0f);

    // A move that hits nothing leaves the blast alone.
    const float p2[3] = {50, 50, 40}, q2[3] = {50, 50, 30};
    memcpy(bl.previous, q2, sizeof q2);
    memcpy(bl.position, p2, sizeof p2);
    EXPECT_EQ(COLL_blasthitroom(&bl), -1);
    EXPECT_FLOAT_EQ(bl.position[2], 40);
}

TEST_F(Collision, CreaturesFollowTheFloor)
{
    loadbox();
    // Type 1: ten high, four deep.
    CreatureStatics& type = creaturestatics[1];
    CreatureStatics saved = type;
    type.frameextents[1] = {2, 10, 4}; // the bounds of frame 1 that the type's preparation stores
    Creature& c = cc[2];               // not the local player's own creature
    Creature savedc = c;
    struct Case
    {
        const char* what;
        float x, y, z;
        float expecty; // NAN: back at the old position
    };
    const Case cases[] = {
        {"sunk into the slope: raised onto it", 40, 1, 40, 4.0f},
        {"above the floor: falls by itself", 40, 30, 40, 30.0f},
        {"over nothing: back to the old position", 150, 5, 150, NAN},
    };
    for (const Case& k : cases)
    {
        memset(&c, 0, sizeof(c));
        c.type = 1;
        c.room = 0;
        c.floorface = -1;
        c.position[0] = k.x;
        c.position[1] = k.y;
        c.position[2] = k.z;
        c.oldposition[0] = 30;
        c.oldposition[1] = 3;
        c.oldposition[2] = 30;
        c.fallspeed = 2;
        COLL_movecreature(&c, 0);
        if (std::isnan(k.expecty))
        {
            EXPECT_DOUBLE_EQ(c.position[0], 30) << k.what;
            EXPECT_FLOAT_EQ(c.fallspeed, 1.0f) << k.what;
        }
        else
        {
            EXPECT_NEAR(c.position[1], k.expecty, 0.01) << k.what;
            EXPECT_NEAR(c.position[0], k.x, 0.01) << k.what;
            EXPECT_GE(c.floorface, 0) << k.what;
        }
    }
    // The remembered floor face is used first; a stale one falls back to the cells.
    memset(&c, 0, sizeof(c));
    c.type = 1;
    c.floorface = 3 * 100000;
    c.position[0] = 60;
    c.position[1] = 1;
    c.position[2] = 60;
    COLL_movecreature(&c, 0);
    EXPECT_NEAR(c.position[1], 6.0, 0.01);
    c = savedc;
    type = saved;
}

TEST_F(Collision, SceneryObjectsFallAndLand)
{
    loadbox();
    // Face 0 lies under (8, *, 2); the floor there is at y = 0.8.
    struct Case
    {
        const char* what;
        int face;
        float fromy, toy, x, z;
        bool lands;
        int face2; // the face afterwards
    };
    const Case cases[] = {
        {"above its face: falls", 0, 21, 20, 8, 2, false, 0},
        {"through its face: lands", 0, 2, -1, 8, 2, true, 0},
        {"through a neighbour: lands there", 0, 2, -1, 2, 8, true, 1},
        {"above a near face: that face becomes current", 0, 21, 20, 20, 2, false, 16},
        {"no face known: nothing happens", -1, 21, 20, 8, 2, false, -1},
    };
    for (const Case& c : cases)
    {
        SceneryObject o{};
        o.room = 0;
        o.face = c.face;
        o.previous[0] = o.position[0] = c.x;
        o.previous[2] = o.position[2] = c.z;
        o.previous[1] = c.fromy;
        o.position[1] = c.toy;
        o.direction[1] = -1;
        o.speed = 3;
        o.fall = 1;
        COLL_bouncesceneryobject(&o);
        EXPECT_EQ(o.face, c.face2) << c.what;
        if (c.lands)
        {
            EXPECT_NEAR(o.position[1], 0.1f * c.x + 0.1f, 0.01f) << c.what;
            EXPECT_FLOAT_EQ(o.speed, 0) << c.what;
            EXPECT_FLOAT_EQ(o.fall, 0) << c.what;
            EXPECT_FLOAT_EQ(o.previousspeed, 3) << c.what;
            EXPECT_GT(o.direction[1], 0) << c.what; // bounced up off the floor
        }
        else
        {
            EXPECT_FLOAT_EQ(o.position[1], c.toy) << c.what;
            EXPECT_FLOAT_EQ(o.fall, c.face2 >= 0 ? 1.1f : 1.0f) << c.what;
        }
    }
}

TEST_F(Collision, PlayersCreatureStopsShortOfAWall)
{
    loadbox();
    CreatureStatics& type = creaturestatics[1];
    CreatureStatics saved = type;
    type.frameextents[1] = {2, 10, 4}; // ten high, four deep
    Creature& c = cc[1];               // the local player's own creature
    Creature savedc = c;
    struct Case
    {
        const char* what;
        double x, oldx;
        bool walled;
    };
    const Case cases[] = {
        {"its front reaches the wall", 97, 95, true},
        {"far from the wall", 60, 58, false},
    };
    for (const Case& k : cases)
    {
        memset(&c, 0, sizeof(c));
        c.type = 1;
        c.floorface = -1;
        c.direction[2] = c.saveddirection[2] = 3072; // facing +x
        c.position[0] = k.x;
        c.oldposition[0] = k.oldx;
        c.position[1] = c.oldposition[1] = 0.1 * k.x;
        c.position[2] = c.oldposition[2] = 50;
        c.facespeed = 4;
        COLL_movecreature(&c, 0);
        if (k.walled)
        {
            EXPECT_LT(c.position[0], 100 - 4 + 0.01) << k.what; // its depth stays this side
            EXPECT_FLOAT_EQ(c.stuck, 1.0f) << k.what;
            EXPECT_FLOAT_EQ(c.facespeed, 2.0f) << k.what;
        }
        else
        {
            EXPECT_DOUBLE_EQ(c.position[0], k.x) << k.what;
            EXPECT_FLOAT_EQ(c.stuck, 0.0f) << k.what;
        }
        EXPECT_GE(c.position[1], 0.1 * c.position[0] - 0.01) << k.what; // not sunk into the slope
    }
    c = savedc;
    type = saved;
}

TEST_F(Collision, BlastDentsGroupFifteenInRoomSix)
{
    std::vector<Tri> t = boxroom();
    for (Tri& tri : t)
        if (&tri - &t[0] < 128) tri.group = 15; // the floor grid
    std::vector<Tri> walls(t.begin() + 128, t.end());
    std::vector<Tri> floor(t.begin(), t.begin() + 128);
    walls.insert(walls.end(), floor.begin(), floor.end()); // groups in order: 0 (walls), then 15
    buildmesh(roommesh[0], walls);
    Room[0].mesh = &roommesh[0];
    COLL_loadroom(0, 1);
    struct Case
    {
        int current;
        float x, z;
        bool dented;
    };
    const Case cases[] = {{5, 40, 40, false}, {6, 40, 40, true}, {6, 1, 1, false}}; // the last: an edge face
    for (const Case& c : cases)
    {
        currentroom = c.current;
        Blast bl{};
        bl.room = 0;
        const float prev[3] = {c.x, 50, c.z}, pos[3] = {c.x, -5, c.z}, dir[3] = {0, -1, 0};
        memcpy(bl.previous, prev, sizeof prev);
        memcpy(bl.position, pos, sizeof pos);
        memcpy(bl.direction, dir, sizeof dir);
        std::vector<Float3> before(roommesh[0].vertices, roommesh[0].vertices + roommesh[0].noofvertices);
        int f = COLL_blasthitroom(&bl);
        ASSERT_GE(f, 0);
        int moved = 0;
        for (int v = 0; v < roommesh[0].noofvertices; v++)
            if (roommesh[0].vertices[v].y != before[v].y)
            {
                EXPECT_FLOAT_EQ(roommesh[0].vertices[v].y, before[v].y - 10.0f);
                moved++;
            }
        EXPECT_EQ(moved, c.dented ? 3 : 0) << c.current << " " << c.x;
    }
    currentroom = 0;
}
} // namespace
