// test_pipeline.cpp: the software vertex pipeline on small meshes: shared vertices, the culls,
// the colour stages, fog with its clamping and phase, projection and the point codes.
#include "core/maths.h"
#include "core/timer.h"
#include "game/camera.h"
#include "core/creatures.h"
#include "core/globals.h"
#include "render/pipeline.h"
#include "renderfixture.h"
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace
{
struct Pipeline : ::testing::Test
{
    Viewer v{};
    void SetUp() override
    {
        MATHS_buildsintable();
        fov = 384.0f;
        playerno = 1;
        viewer[1] = Viewer{};
        frameticks = 0;
        tickfraction = 0;
    }
    void TearDown() override
    {
        viewer[1] = Viewer{};
        playerno = 0;
        fogphase = 0;
        Foglight[0] = Foglight[1] = Foglight[2] = 0;
        Fogdark[0] = Fogdark[1] = Fogdark[2] = 0;
        DistanceFog = 10.2f;
        Fogheight = 20.0f;
        Fogbase = 0;
        Heightfoggyness = 0.00001f;
        morphfactor = 0;
        frameticks = tickfraction = 0;
    }
};

bool sameBits(const Float3& a, const Float3& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace

TEST_F(Pipeline, SharedVertexIsTheOwnersBitForBit)
{
    // Group 0 is empty, so the walk starts in group 1. Vertex 0 of group 2 shares vertex 2 of
    // group 1; its own source position is deliberately wrong to show it is copied, not computed.
    TestMesh t({{{}, {}},
                {{{1.3f, 2.7f, 9.1f}, {-4.2f, 0.3f, 7.7f}, {0.123f, -5.5f, 12.25f}}, {0, 1, 2}},
                {{{99, 99, 99}, {3.3f, 1.1f, 8.8f}, {2.2f, -1.0f, 6.0f}}, {0, 1, 2}}});
    t.m.transformed[2][0] = 2;
    t.m.tno[2][0] = 1;
    v.angles[0] = 17;
    v.angles[1] = 300;
    v.angles[2] = 3001;
    v.position[0] = 0.7f;
    v.position[1] = -1.9f;
    v.position[2] = -3.3f;
    for (int g = 1; g < 3; g++)
        for (int j = 0; j < 3; j++) t.m.usedvertices[g][j] = 1;
    PIPE_viewtransform(&t.m, &v);
    EXPECT_TRUE(sameBits(t.m.rvertices[2][0], t.m.rvertices[1][2]));
    EXPECT_GT(std::fabs(t.m.rvertices[2][0].x - t.m.rvertices[2][1].x), 0.01f);
    for (int g = 1; g < 3; g++)
        for (int j = 0; j < 3; j++)
        {
            EXPECT_EQ(t.m.transformdone[g][j], j == 0 && g == 2 ? 0 : 1);
            EXPECT_EQ(t.m.usedvertices[g][j], 0); // the full transform clears the used marks
        }

    // The owner's position is the rotation of its offset from the viewer.
    float m[3][3];
    int inv[3] = {4096 - 17, 4096 - 300, 4096 - 3001};
    MATHS_rotmatrixxyz(m, inv);
    float p[3] = {0.123f - 0.7f, -5.5f + 1.9f, 12.25f + 3.3f};
    MATHS_matrixvector(p, m);
    EXPECT_FLOAT_EQ(t.m.rvertices[1][2].x, p[0]);
    EXPECT_FLOAT_EQ(t.m.rvertices[1][2].y, p[1]);
    EXPECT_FLOAT_EQ(t.m.rvertices[1][2].z, p[2]);

    // A viewer with every angle 0 only moves the vertices.
    Viewer still{};
    still.position[2] = 1.0f;
    PIPE_viewtransform(&t.m, &still);
    EXPECT_FLOAT_EQ(t.m.rvertices[1][0].x, 1.3f);
    EXPECT_FLOAT_EQ(t.m.rvertices[1][0].z, 8.1f);
}

TEST_F(Pipeline, UsedTransformLeavesUnusedVerticesAlone)
{
    // Two faces of one group: one in front of the viewer (z > V.z), one behind it.
    TestMesh t({{{{0, 0, 5}, {1, 0, 5}, {0, 1, 5}, {0, 0, -5}, {1, 0, -5}, {0, 1, -5}}, {0, 1, 2, 3, 4, 5}}});
    Viewer far{};
    far.position[0] = 100;
    PIPE_viewtransform(&t.m, &far);
    Float3 before = t.m.rvertices[0][4];
    PIPE_cullbyheading(&t.m); // yaw 0 keeps faces with a vertex at z > 0
    EXPECT_EQ(t.m.drawfacecount[0], 1);
    PIPE_viewtransformused(&t.m, &viewer[1]);
    EXPECT_TRUE(sameBits(t.m.rvertices[0][4], before));
    EXPECT_FLOAT_EQ(t.m.rvertices[0][1].x, 1.0f);
    EXPECT_EQ(t.m.transformed[0][0], -1);
}

TEST_F(Pipeline, BackFaceCullOnSingleTriangles)
{
    struct Case
    {
        Float3 a, b, c;
        bool kept;
    } cases[] = {
        {{0, 0, 5}, {0, 1, 5}, {1, 0, 5}, true},    // (b x a) . c > 0
        {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}, false},   // the other winding
        {{0, 0, 1}, {0, 0, 2}, {0, 0, 3}, false},   // on one line through the eye: exactly 0
        {{0, 0, -5}, {1, 0, -5}, {0, 1, -5}, true}, // behind the eye the winding flips
    };
    for (auto& c : cases)
    {
        TestMesh t({{{c.a, c.b, c.c}, {0, 1, 2}}, {{{0, 0, 1}}, {}}});
        PIPE_viewtransform(&t.m, &v);
        PIPE_cullbackfaces(&t.m);
        EXPECT_EQ(t.m.drawfacecount[0], c.kept ? 1 : 0);
        EXPECT_EQ(t.m.drawvertcount[0], 3);
        EXPECT_EQ(t.m.usedvertices[0][0], c.kept ? 1 : 0);
        EXPECT_EQ(t.m.drawfacecount[1], 0); // a group without faces
        EXPECT_EQ(t.m.drawvertcount[1], 1);
    }
    // Kept faces go into the draw list last face first.
    TestMesh two({{{{0, 0, 5}, {0, 1, 5}, {1, 0, 5}, {2, 0, 5}}, {0, 1, 2, 2, 1, 3}}});
    PIPE_viewtransform(&two.m, &v);
    PIPE_selectallfaces(&two.m);
    ASSERT_EQ(two.m.drawfacecount[0], 2);
    const uint16_t want[6] = {2, 1, 3, 0, 1, 2};
    EXPECT_EQ(std::memcmp(two.m.facesbuffer[0], want, sizeof want), 0);
    // A face naming a vertex outside its group is never kept, so nothing is marked past the group.
    two.m.rfaces[0][5] = 40;
    PIPE_selectallfaces(&two.m);
    EXPECT_EQ(two.m.drawfacecount[0], 1);
    EXPECT_EQ(two.m.usedvertices[0][40], 0);
}

TEST_F(Pipeline, HeadingCullPicksOneAxisTest)
{
    // One face lying wholly on one side of the viewer along x, y or z; the viewer at the origin.
    struct Case
    {
        int pitch, yaw;
        int axis;  // the face's offset axis
        float off; // its offset
        bool kept;
    } cases[] = {
        {1024, 0, 1, 5, true},  {1024, 0, 1, -5, false}, {3000, 0, 1, -5, true},  {3000, 0, 1, 5, false},
        {512, 0, 2, 5, true},   {512, 0, 1, 5, false},   {1536, 0, 2, 5, true},   {0, 3584, 2, 5, true},
        {0, 511, 2, -5, false}, {0, 512, 0, -5, true},   {0, 1535, 0, 5, false},  {0, 1536, 2, -5, true},
        {0, 2559, 2, 5, false}, {0, 2560, 0, 5, true},   {0, 3583, 0, -5, false},
    };
    for (auto& c : cases)
    {
        Float3 p[3] = {};
        for (auto& q : p) (&q.x)[c.axis] = c.off;
        TestMesh t({{{p[0], p[1], p[2]}, {0, 1, 2}}});
        viewer[1].angles[1] = c.pitch;
        viewer[1].angles[2] = c.yaw;
        PIPE_cullbyheading(&t.m);
        EXPECT_EQ(t.m.drawfacecount[0], c.kept ? 1 : 0)
            << c.pitch << " " << c.yaw << " " << c.axis << " " << c.off;
    }
}

TEST_F(Pipeline, ProjectionWritesDepthAndRhw)
{
    TestMesh t({{{{0, 0, 1}, {2, 1, 4}, {5, 5, 1e6f}}, {0, 1, 2}}});
    PIPE_viewtransform(&t.m, &v);
    PIPE_selectallfaces(&t.m);
    PIPE_projectvertices(320, 240, &t.m);
    const TLVertex* s = t.m.verticesbuffer[0];
    EXPECT_EQ(s[0].z, 0.0f); // depth 1 is the front of the depth range
    EXPECT_EQ(s[0].rhw, 1.0f);
    EXPECT_FLOAT_EQ(s[1].x, 320 + 2 * 0.25f * 384);
    EXPECT_FLOAT_EQ(s[1].y, 240 - 1 * 0.25f * 384);
    EXPECT_FLOAT_EQ(s[1].z, 0.75f);
    EXPECT_GT(s[2].z, 0.99999f);
    // The flat projection keeps the screen position but puts the vertices in front of everything.
    PIPE_projectflat(320, 240, &t.m);
    EXPECT_FLOAT_EQ(s[1].x, 320 + 2 * 0.25f * 384);
    EXPECT_EQ(s[1].z, 0.0f);
    EXPECT_EQ(s[1].rhw, 1.0f);
}

TEST_F(Pipeline, TessellatedAndAddedVertices)
{
    TestMesh t({{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}}});
    TLVertex tess[2]{};
    Float3 tessr[2] = {{1, 2, 10}, {-3, 0, 4}};
    t.m.tessellated[0] = 1;
    t.m.tessvertcount[0] = 2;
    t.m.screentessellation[0] = tess;
    t.m.tessrvertices[0] = tessr;
    v.position[2] = -2;

    // The view position goes into the screen vertex, the view depth back into the source copy.
    PIPE_viewtransformtessellated(&t.m, &v);
    EXPECT_FLOAT_EQ(tess[0].x, 1);
    EXPECT_FLOAT_EQ(tess[0].y, 2);
    EXPECT_FLOAT_EQ(tess[0].z, 12);
    EXPECT_FLOAT_EQ(tessr[0].z, 12);
    EXPECT_FLOAT_EQ(tessr[1].z, 6);
    PIPE_setblackcolours(&t.m);
    EXPECT_EQ(tess[1].diffuse, 0xFF000000u);
    EXPECT_EQ(tess[1].specular, 0xFF000000u);

    // Fog reads the depth from the tessellated copy: d = (int)(12 x 10.2) = 122, (122 x 255) >> 8.
    Foglight[0] = Foglight[1] = Foglight[2] = 1;
    t.m.verticesbuffer[0][0].specular = 0xFF000000;
    t.m.usedvertices[0][0] = 1;
    t.m.rvertices[0][0] = {0, 0, 50};
    PIPE_setfogcolours(&t.m);
    EXPECT_EQ(tess[0].specular, 0xFF797979u);
    EXPECT_EQ(t.m.verticesbuffer[0][0].specular, 0xFF000000u); // the group's own vertices are not fogged

    PIPE_projecttessellated(320, 240, &t.m);
    EXPECT_FLOAT_EQ(tess[0].rhw, 1.0f / 12);
    EXPECT_FLOAT_EQ(tess[0].z, 1 - 1.0f / 12);
    EXPECT_FLOAT_EQ(tess[0].x, 320 + 384.0f / 12);
    t.m.tessellated[0] = 2; // only groups flagged exactly 1 are projected
    tess[1] = TLVertex{};
    tess[1].z = 4;
    PIPE_projecttessellated(320, 240, &t.m);
    EXPECT_EQ(tess[1].rhw, 0.0f);
    t.m.tessellated[0] = 0;
    t.m.screentessellation[0] = nullptr;
    t.m.tessrvertices[0] = nullptr;

    // The menu preview's offset: no rotation, (8, 0.5, 16) added.
    PIPE_offsetvertices(&t.m);
    EXPECT_FLOAT_EQ(t.m.rvertices[0][1].x, 9);
    EXPECT_FLOAT_EQ(t.m.rvertices[0][1].y, 0.5f);
    EXPECT_FLOAT_EQ(t.m.rvertices[0][1].z, 16);

    // An added vertex past the group's own holds its view-space position and is projected in place.
    PIPE_selectallfaces(&t.m);
    t.m.clipvertcount[0] = 1;
    TLVertex& added = t.m.verticesbuffer[0][3];
    added = TLVertex{};
    added.x = 2;
    added.y = 1;
    added.z = 4;
    PIPE_projectwithextras(320, 240, &t.m);
    EXPECT_FLOAT_EQ(added.x, 320 + 2 * 0.25f * 384);
    EXPECT_FLOAT_EQ(added.z, 0.75f);
    EXPECT_FLOAT_EQ(t.m.verticesbuffer[0][1].x, 320 + 9 * 384.0f / 16);
    t.m.clipvertcount[0] = 0;
}

TEST_F(Pipeline, PointProjectionCodes)
{
    struct Case
    {
        float p[3];
        int code;
    } cases[] = {
        {{0, 0, 10}, PIPE_ONSCREEN},
        {{-100, 0, 10}, PIPE_LEFT},
        {{100, 0, 10}, PIPE_RIGHT},
        {{0, 100, 10}, PIPE_ABOVE},
        {{0, -100, 10}, PIPE_BELOW},
        {{0, 0, 0.5f}, PIPE_TOONEAR},
        {{0, 0, -10}, PIPE_BEYOND},
        {{100, 0, -10}, PIPE_LEFT}, // behind the eye, but left first
        {{-100, 100, 10}, PIPE_LEFT},
        {{0, 100, 0.5f}, PIPE_ABOVE}, // x before y before depth
        // At 10 ahead the picture's edges are x = +-8.33 and y = +-6.25: just inside each edge,
        // then just outside it; and the near limit of 1 ahead.
        {{-8.3f, 0, 10}, PIPE_ONSCREEN},
        {{-8.4f, 0, 10}, PIPE_LEFT},
        {{8.3f, 0, 10}, PIPE_ONSCREEN},
        {{8.4f, 0, 10}, PIPE_RIGHT},
        {{0, 6.2f, 10}, PIPE_ONSCREEN},
        {{0, 6.3f, 10}, PIPE_ABOVE},
        {{0, -6.2f, 10}, PIPE_ONSCREEN},
        {{0, -6.3f, 10}, PIPE_BELOW},
        {{3, -2, 10}, PIPE_ONSCREEN},
        {{-3, 2, 10}, PIPE_ONSCREEN}, // right and below, left and above
        {{0, 0, 1.01f}, PIPE_ONSCREEN},
        {{0, 0, 0.99f}, PIPE_TOONEAR},
    };
    for (auto& c : cases)
    {
        float out[3] = {-1, -1, -1};
        EXPECT_EQ(PIPE_projectpoint(c.p, &v, 320, 240), c.code) << c.p[0] << " " << c.p[1] << " " << c.p[2];
        EXPECT_EQ(PIPE_projectpointscreen(c.p, &v, 320, 240, out), c.code);
        EXPECT_FLOAT_EQ(out[2], 1 - 1 / c.p[2]);
    }
    // Relative to the viewer and turned like the view: a viewer turned half round sees +z behind.
    Viewer back{};
    back.angles[2] = 2048;
    back.position[2] = 5;
    float p[3] = {0, 0, -5};
    float out[3];
    EXPECT_EQ(PIPE_projectpointscreen(p, &back, 320, 240, out), PIPE_ONSCREEN);
    EXPECT_NEAR(out[0], 320, 1e-3);
    EXPECT_NEAR(out[2], 0.9f, 1e-6);
}

TEST_F(Pipeline, ColourStages)
{
    TestMesh t({{{{0, 0, 5}, {0, 1, 5}, {1, 0, 5}, {1, 1, 5}}, {0, 1, 2}}});
    t.m.rrgb[0][0] = {1.2f, 0.5f, -0.1f}; // out-of-range channels are held to 0..255
    t.m.rspecular[0][0] = {0.9f, 0.96f, 0.2f};
    PIPE_viewtransform(&t.m, &v);
    PIPE_selectallfaces(&t.m);
    TLVertex* s = t.m.verticesbuffer[0];
    s[3].diffuse = s[3].specular = 0x12345678; // vertex 3 is in no face

    PIPE_setlitcolours(&t.m);
    EXPECT_EQ(s[0].diffuse, 0xFFFF7F00u);
    EXPECT_EQ(s[0].specular, 0xFFE5F433u);
    EXPECT_EQ(s[1].diffuse, 0xFF7F7F7Fu);
    EXPECT_EQ(s[3].diffuse, 0x12345678u);

    PIPE_setwarmlitcolours(&t.m);
    EXPECT_EQ(s[0].specular, 0xFFFFFF33u);
    EXPECT_EQ(s[1].specular, 0xFF260C00u);

    cc[7].frozen = 150;
    PIPE_setbluetintcolours(&t.m, 7);
    EXPECT_EQ(s[1].specular, 0xFF3F3F7Fu);
    EXPECT_EQ(s[1].diffuse, 0xFF7F7F7Fu);
    cc[7].frozen = 0;

    PIPE_setwhitecolours(&t.m);
    EXPECT_EQ(s[3].diffuse, 0xFFFFFFFFu); // every vertex, used or not
    EXPECT_EQ(s[3].specular, 0xFF000000u);
}

TEST_F(Pipeline, FogDarkensDiffuseAndLightensSpecularWithClamping)
{
    struct Case
    {
        float depth;
        float dark[3], light[3];
        float heightfog;
        uint32_t diffuse, specular;
        uint32_t wantdiffuse, wantspecular;
    } cases[] = {
        // d = (int)(10 x 10.2f) = 101: the depth term alone takes (101 x 255) >> 8 = 100.
        {10, {1, 0.5f, 0}, {0.2f, 0, 1}, 0.00001f, 0xFF8080FF, 0x7700F0F0, 0xFF1C4EFF, 0x7714F0FF},
        {-10, {1, 0.5f, 0}, {0.2f, 0, 1}, 0.00001f, 0xFF8080FF, 0x7700F0F0, 0xFF1C4EFF, 0x7714F0FF},
        // Far away: the diffuse stops at 0 and the specular at 255; alpha bytes stay.
        {100, {1, 1, 1}, {1, 1, 1}, 0.00001f, 0x40FFFFFF, 0x80000000, 0x40000000, 0x80FFFFFF},
        // The height term: at x = 0, y = 0 the wave gives h = 510, hf = 510, adding 1 to a loss of 9.
        {10, {0.1f, 0, 0}, {0, 0, 0}, 1.0f, 0xFF808080, 0xFF000000, 0xFF768080, 0xFF000000},
    };
    for (auto& c : cases)
    {
        TestMesh t({{{{0, 0, 5}, {0, 0, 6}, {0, 1, 7}}, {0, 1, 2}}});
        for (int k = 0; k < 3; k++)
        {
            Fogdark[k] = c.dark[k];
            Foglight[k] = c.light[k];
        }
        Heightfoggyness = c.heightfog;
        fogphase = 0;
        t.m.usedvertices[0][0] = 1;
        t.m.rvertices[0][0] = {0, 0, c.depth};
        TLVertex* s = t.m.verticesbuffer[0];
        s[0].diffuse = c.diffuse;
        s[0].specular = c.specular;
        s[1].diffuse = 0xFF808080; // not used: untouched
        PIPE_setfogcolours(&t.m);
        EXPECT_EQ(s[0].diffuse, c.wantdiffuse) << c.depth;
        EXPECT_EQ(s[0].specular, c.wantspecular) << c.depth;
        EXPECT_EQ(s[1].diffuse, 0xFF808080u);
    }
}

TEST_F(Pipeline, FogPhaseStaysWithinOneWave)
{
    TestMesh t({{{{0, 0, 5}, {0, 0, 6}, {0, 1, 7}}, {0, 1, 2}}});
    frameticks = 3;
    PIPE_setfogcolours(&t.m);
    EXPECT_NEAR(fogphase, 0.18f, 1e-6); // the phase moves by the scaled 0.2 for every fogged mesh
    fogphase = 3.0e9f;                  // as after days of play without the wrap
    PIPE_setfogcolours(&t.m);
    EXPECT_GE(fogphase, 0.0f);
    EXPECT_LT(fogphase, 4096.0f / 8.594367f);
    fogphase = 476.0f; // just under one period: the wave stays continuous across the wrap
    for (int i = 0; i < 10; i++) PIPE_setfogcolours(&t.m);
    EXPECT_LT(fogphase, 3.0f);
    // A flat wave (height 0) has no height term rather than an infinite one.
    Fogheight = 0;
    Heightfoggyness = 1;
    PIPE_setfogcolours(&t.m);
}

TEST_F(Pipeline, MorphToSphere)
{
    TestMesh t({{{{0, 0, 0}, {3, 1, 0}, {0, 5, 1}, {0, 1, 0}}, {0, 1, 2}}});
    Float3 orig[4];
    std::memcpy(orig, t.m.vertices, sizeof orig);
    morphfactor = 0;
    PIPE_morphtosphere(&t.m, 2.0f); // centre (0, 1, 0)
    for (int i = 0; i < 4; i++)
    {
        EXPECT_NEAR(t.m.vertices[i].x, orig[i].x, 1e-5);
        EXPECT_NEAR(t.m.vertices[i].y, orig[i].y, 1e-5);
    }
    morphfactor = 1;
    PIPE_morphtosphere(&t.m, 2.0f);
    float R = std::sqrt(0.0f + 16 + 1);
    for (int i = 0; i < 3; i++)
    {
        const Float3& p = t.m.vertices[i];
        EXPECT_NEAR(std::sqrt(p.x * p.x + (p.y - 1) * (p.y - 1) + p.z * p.z), R, 1e-4);
    }
    EXPECT_EQ(t.m.vertices[3].y, 1.0f); // the centre itself stays
    // Pulled towards the centre, never through it; the farthest vertex stays.
    std::memcpy(t.m.vertices, orig, sizeof orig);
    morphfactor = -5;
    PIPE_morphtosphere(&t.m, 2.0f);
    EXPECT_EQ(t.m.vertices[1].x, 0.0f);
    EXPECT_EQ(t.m.vertices[1].y, 1.0f);
    EXPECT_NEAR(t.m.vertices[2].y, 5.0f, 1e-5);
}
