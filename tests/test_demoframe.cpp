// test_demoframe.cpp: the demo frame's own pipeline steps: the view-volume rejection, the split of
// faces crossing the eye plane and its polygon cutter, the projectiles' bucket depth order, the
// positional sound volume and the projection without screen scaling.
#include <gtest/gtest.h>

#include "demo/demo.h"
#include "core/maths.h"
#include "render/sound.h"
#include "tests/renderfixture.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
using demo::CutVertex;

CutVertex cv(float x, float y, float z)
{
    return {{x, y, z}, {z, 0, 0, 0, x, y}};
}

// The signed area of a projected polygon's outline: its winding (the eye looks along +z).
double winding(const CutVertex* v, int n)
{
    double a = 0;
    for (int i = 0; i < n; i++)
    {
        const float* p = v[i].p;
        const float* q = v[(i + 1) % n].p;
        a += (double)p[0] / p[2] * q[1] / q[2] - (double)q[0] / q[2] * p[1] / p[2];
    }
    return a;
}

TEST(DemoCutPolygon, KeepsClipsOrDropsByTheTwoPlanes)
{
    struct Case
    {
        const char* what;
        std::vector<CutVertex> in;
        int out;
    } cases[] = {
        {"wholly in front", {cv(0, 0, 10), cv(1, 0, 10), cv(0, 1, 10)}, 3},
        {"one corner behind: a quadrilateral", {cv(0, 0, -10), cv(10, 0, 10), cv(0, 10, 10)}, 4},
        {"two corners behind: a smaller triangle", {cv(0, 0, -10), cv(10, 0, -10), cv(0, 10, 10)}, 3},
        {"wholly behind", {cv(0, 0, -1), cv(1, 0, -1), cv(0, 1, -1)}, 0},
        {"wholly beyond the far plane", {cv(0, 0, 6000), cv(1, 0, 6000), cv(0, 1, 6000)}, 0},
        {"crossing the far plane only", {cv(0, 0, 4000), cv(10, 0, 6000), cv(0, 10, 4000)}, 4},
        {"crossing both planes", {cv(0, 0, -10), cv(10, 0, 6000), cv(0, 10, 10)}, 0},
    };
    for (const Case& c : cases)
    {
        CutVertex out[8];
        int n = demo::PIPE_cutpolygonz(c.in.data(), (int)c.in.size(), out);
        EXPECT_EQ(n, c.out) << c.what;
        for (int i = 0; i < n; i++)
        {
            EXPECT_GE(out[i].p[2], demo::CUT_NEAR) << c.what;
            EXPECT_LE(out[i].p[2], demo::CUT_FAR) << c.what;
            // Attributes follow z linearly: the first one was set to z itself.
            EXPECT_NEAR(out[i].a[0], out[i].p[2], 1e-3) << c.what;
        }
    }
}

TEST(DemoCutPolygon, ACutPolygonKeepsItsWinding)
{
    CutVertex in[3] = {cv(-5, -5, -2), cv(5, -5, 8), cv(0, 5, 8)};
    CutVertex out[8];
    int n = demo::PIPE_cutpolygonz(in, 3, out);
    ASSERT_EQ(n, 4);
    CutVertex front[3] = {cv(-5, -5, 8), cv(5, -5, 8), cv(0, 5, 8)};
    EXPECT_GT(winding(out, n) * winding(front, 3), 0);
}

// A group of view-space triangles, one face each, for the cull and the split.
struct ViewGroup
{
    TestMesh mesh;
    explicit ViewGroup(const std::vector<Float3>& corners)
        : mesh({TestGroup(corners,
                          [&]
                          {
                              std::vector<uint16_t> f;
                              for (size_t i = 0; i < corners.size(); i++) f.push_back((uint16_t)i);
                              return f;
                          }())})
    {
        for (size_t i = 0; i < corners.size(); i++) mesh.m.rvertices[0][i] = corners[i];
    }
};

// Corners wound so that the triple product is positive: faces toward the eye.
std::vector<Float3> facing(std::vector<Float3> c)
{
    for (size_t f = 0; f + 2 < c.size(); f += 3)
        if (MATHS_tripleproduct(&c[f].x, &c[f + 1].x, &c[f + 2].x) < 0) std::swap(c[f + 1], c[f + 2]);
    return c;
}

TEST(DemoViewVolume, TestsTheFirstCornerAndNeedsOneCornerInFront)
{
    struct Case
    {
        const char* what;
        std::vector<Float3> face;
        int kept;
    } cases[] = {
        {"in front", {{0, 0, 100}, {10, 0, 100}, {0, 10, 100}}, 1},
        {"first corner beyond the range", {{0, 0, 10001}, {10, 0, 100}, {0, 10, 100}}, 0},
        {"first corner beside the box", {{5001, 0, 100}, {10, 0, 100}, {0, 10, 100}}, 0},
        {"only a later corner outside", {{0, 0, 100}, {90000, 0, 100}, {0, 10, 100}}, 1},
        {"behind the eye, first corner in the box", {{0, 0, -10}, {10, 0, -10}, {0, 10, -10}}, 0},
        {"one corner in front", {{0, 0, -10}, {10, 0, -10}, {0, 10, 5}}, 1},
    };
    for (const Case& c : cases)
    {
        ViewGroup g(c.face);
        demo::PIPE_cullviewvolume(&g.mesh.m);
        EXPECT_EQ(g.mesh.m.drawfacecount[0], c.kept) << c.what;
        if (c.kept)
        {
            EXPECT_EQ(g.mesh.m.usedvertices[0][0], 1) << c.what;
        }
    }
}

TEST(DemoSplitNearPlane, CutsFacesCrossingTheEyePlaneIntoTriangles)
{
    struct Case
    {
        const char* what;
        std::vector<Float3> face;
        int extra; // vertices (and indices) appended
        bool removed;
    } cases[] = {
        {"far enough away: untouched", {{0, 0, 3000}, {10, 0, 3000}, {0, 10, -5}}, 0, false},
        {"near, none behind", {{0, 0, 10}, {10, 0, 10}, {0, 10, 10}}, 0, false},
        {"one corner behind: two triangles", {{0, 0, -10}, {10, 0, 10}, {0, 10, 10}}, 6, true},
        {"two corners behind: one triangle", {{0, 0, -10}, {10, 0, -10}, {0, 10, 10}}, 3, true},
    };
    for (const Case& c : cases)
    {
        ViewGroup g(facing(c.face));
        demo::PIPE_cullviewvolume(&g.mesh.m);
        ASSERT_EQ(g.mesh.m.drawfacecount[0], 1) << c.what;
        demo::PIPE_splitnearplane(&g.mesh.m);
        EXPECT_EQ(g.mesh.m.clipvertcount[0], c.extra) << c.what;
        const uint16_t* f = g.mesh.m.facesbuffer[0];
        EXPECT_EQ(f[0] == 0 && f[1] == 0 && f[2] == 0, c.removed) << c.what;
        for (int i = 0; i < c.extra; i++)
        {
            EXPECT_EQ(f[3 + i], 3 + i) << c.what; // the new vertices follow the group's own
            EXPECT_GE(g.mesh.m.verticesbuffer[0][3 + i].z, demo::CUT_NEAR) << c.what;
        }
    }
}

// With the shroud on, the vertices the cut appends are coloured by level as the group's own are:
// they take the darkest level of their cut face's corners (a cut shows nothing its corners hide).
// Every corner is lit grey 0.5: clear gives 127 a channel, level 1 three quarters of that (95),
// level 2 half (63), level 3 a quarter (31), level 4 black.
TEST(DemoSplitNearPlane, TheCutsVerticesTakeTheShroudOfTheirFacesCorners)
{
    struct Case
    {
        uint8_t levels[3];
        uint32_t diffuse;
    } cases[] = {
        {{0, 0, 0}, 0xFF7F7F7Fu}, {{1, 1, 1}, 0xFF5F5F5Fu}, {{2, 2, 2}, 0xFF3F3F3Fu},
        {{0, 3, 1}, 0xFF1F1F1Fu}, {{0, 1, 4}, 0xFF000000u},
    };
    for (const Case& c : cases)
    {
        ViewGroup g(facing({{0, 0, -10}, {10, 0, 10}, {0, 10, 10}}));
        uint8_t levels[3] = {c.levels[0], c.levels[1], c.levels[2]};
        g.mesh.m.shrouded[0] = levels;
        demo::PIPE_cullviewvolume(&g.mesh.m);
        demo::PIPE_splitnearplane(&g.mesh.m);
        ASSERT_EQ(g.mesh.m.clipvertcount[0], 6);
        demo::SHROUD_colourvertices(&g.mesh.m);
        for (int i = 0; i < 6; i++)
        {
            EXPECT_EQ(g.mesh.m.verticesbuffer[0][3 + i].diffuse, c.diffuse)
                << (int)c.levels[0] << (int)c.levels[1] << (int)c.levels[2] << " vertex " << i;
            EXPECT_EQ(g.mesh.m.verticesbuffer[0][3 + i].specular, 0xFF000000u);
        }
        g.mesh.m.shrouded[0] = nullptr;
    }
}

TEST(DemoSplitNearPlane, AFaceTurnedAwayNearTheEyeIsRemoved)
{
    std::vector<Float3> c = facing({{0, 0, 10}, {10, 0, 10}, {0, 10, 10}});
    std::swap(c[1], c[2]);
    ViewGroup g(c);
    demo::PIPE_cullviewvolume(&g.mesh.m);
    demo::PIPE_splitnearplane(&g.mesh.m);
    const uint16_t* f = g.mesh.m.facesbuffer[0];
    EXPECT_TRUE(f[0] == 0 && f[1] == 0 && f[2] == 0);
}

// The spare room behind a group of V vertices is MSH_slack(V): crossing faces beyond it are
// dropped for the frame instead of writing past the buffers.
TEST(DemoSplitNearPlane, CrossingFacesBeyondTheSpareRoomAreDropped)
{
    std::vector<Float3> corners;
    const int faces = 200; // 600 vertices: spare room 1800, room for 300 cut faces of 6
    for (int i = 0; i < faces; i++)
    {
        float x = (float)i;
        std::vector<Float3> f = facing({{x, 0, -10}, {x + 1, 0, 10}, {x, 1, 10}});
        corners.insert(corners.end(), f.begin(), f.end());
    }
    ViewGroup g(corners);
    demo::PIPE_cullviewvolume(&g.mesh.m);
    demo::PIPE_splitnearplane(&g.mesh.m);
    EXPECT_EQ(g.mesh.m.clipvertcount[0], 6 * faces);

    // The same face 300 times over three shared vertices: the spare room (MSH_slack(3)) holds 54
    // cut faces, and the rest are dropped.
    std::vector<Float3> few = facing({{0, 0, -10}, {1, 0, 10}, {0, 1, 10}});
    TestMesh small({TestGroup(few,
                              []
                              {
                                  std::vector<uint16_t> f;
                                  for (int i = 0; i < 300; i++) f.insert(f.end(), {0, 1, 2});
                                  return f;
                              }())});
    for (int i = 0; i < 3; i++) small.m.rvertices[0][i] = few[i];
    demo::PIPE_cullviewvolume(&small.m);
    demo::PIPE_splitnearplane(&small.m);
    int room = MSH_slack(3);
    EXPECT_LE(small.m.clipvertcount[0], room);
    EXPECT_EQ(small.m.clipvertcount[0] % 6, 0);
}

TEST(DemoDepthSort, OrdersByBucketsWithSpritesFirstInTheTable)
{
    static int slots[demo::SORTSIZE];
    static float keys[demo::SORTSIZE];
    // Slot 0 unused, 1 and 2 at the same distance, 3 a sprite, 4 too far, 5 at zero, 6 hidden,
    // 7 free, 8 a second sprite.
    demo::SortItem items[9] = {{-1, false, false, 0}, {1, false, false, 10},   {1, false, false, 10},
                               {2, true, false, 50},  {1, false, false, 3000}, {1, false, false, 0},
                               {1, false, true, 20},  {-1, false, false, 30},  {2, true, false, 5}};
    int walk = demo::BLAST_depthsort(items, 9, slots, keys);
    EXPECT_EQ(slots[0], 3);
    EXPECT_EQ(slots[1], 8);
    EXPECT_EQ(slots[200], 1) << "the first of two equal keys takes the bucket";
    int seen2 = 0, seen4 = 0, seen6 = 0;
    for (int i = 0; i < demo::SORTSIZE; i++)
    {
        seen2 += slots[i] == 2;
        seen4 += slots[i] == 4;
        seen6 += slots[i] == 6;
    }
    EXPECT_EQ(seen2, 0) << "the second of two equal keys is not drawn";
    EXPECT_EQ(seen4, 0) << "a key of 49998 or more is not drawn";
    EXPECT_EQ(seen6, 0) << "a hidden projectile is not drawn";
    EXPECT_EQ(walk, 201);
}

TEST(DemoDepthSort, ACollisionMovesThroughNeighbouringBuckets)
{
    static int slots[demo::SORTSIZE];
    static float keys[demo::SORTSIZE];
    // Keys 200, 200.2, 200.4 and 200.3: each greater key probes up past the smaller ones; the
    // last one swings between buckets 201 and 202 and is dropped after ten moves.
    demo::SortItem items[5] = {{-1, false, false, 0},
                               {1, false, false, 10.0f},
                               {1, false, false, 10.01f},
                               {1, false, false, 10.02f},
                               {1, false, false, 10.015f}};
    demo::BLAST_depthsort(items, 5, slots, keys);
    EXPECT_EQ(slots[200], 1);
    EXPECT_EQ(slots[201], 2);
    EXPECT_EQ(slots[202], 3);
    for (int i = 0; i < demo::SORTSIZE; i++) EXPECT_NE(slots[i], 4) << i;
    demo::SortItem onlysprites[3] = {{-1, false, false, 0}, {2, true, false, 1}, {2, true, false, 2}};
    EXPECT_EQ(demo::BLAST_depthsort(onlysprites, 3, slots, keys), 3);
}

TEST(DemoSound, PositionalVolumeFallsWithDistanceAndGain)
{
    struct Case
    {
        float distance, gain;
        int volume;
    } cases[] = {
        {0, 1, 0},          {100, 1, -150},   {100, 2, -75},       {100, 0.5f, -5150},
        {10000, 1, -10000}, {100, 0, -10000}, {1000.9f, 1, -1501},
    };
    for (const Case& c : cases)
        EXPECT_EQ(demo::SOUND_positionalvolume(c.distance, c.gain), c.volume) << c.distance << " " << c.gain;
}

TEST(DemoSound, ASlotIsFoundByItsFirst63CharactersIgnoringCase)
{
    SoundSlot saved[3] = {soundbank[0], soundbank[1], soundbank[2]};
    PsndBuffer* fake = reinterpret_cast<PsndBuffer*>(&saved); // only compared with null here
    soundbank[0] = {"data\\sounds\\parso.pcm", nullptr};      // named but not loaded
    soundbank[1] = {"DATA\\SOUNDS\\PARSO.PCM", fake};
    std::string longname(62, 'a');
    std::snprintf(soundbank[2].name, SOUND_NAMELEN, "%sX", longname.c_str());
    soundbank[2].buffer = fake;
    EXPECT_EQ(demo::SOUND_findslot("data\\sounds\\parso.pcm"), 1);
    EXPECT_EQ(demo::SOUND_findslot((longname + "XYZ").c_str()), 2)
        << "characters past the 63rd are not compared";
    EXPECT_EQ(demo::SOUND_findslot("data\\sounds\\other.pcm"), -1);
    for (int i = 0; i < 3; i++) soundbank[i] = saved[i];
}

TEST(DemoProjection, UsesThePerspectiveFactorWithoutScreenScaling)
{
    TLVertex t{};
    demo::perspective = 384.0f;
    demo::MATHS_project(t, 400, 300, 10, 5, 384);
    EXPECT_FLOAT_EQ(t.x, 410);
    EXPECT_FLOAT_EQ(t.y, 295);
    demo::perspective = 768.0f;
    demo::MATHS_project(t, 320, 240, 10, 5, 384);
    EXPECT_FLOAT_EQ(t.x, 340);
    EXPECT_FLOAT_EQ(t.y, 230);
    demo::perspective = 384.0f;
}
} // namespace
