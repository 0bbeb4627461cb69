// test_demoshroud.cpp: the shroud in the demo's sample world: every room vertex hidden at load,
// the levels lifted in rings around the free camera's floor face only while the shroud is on,
// and the room vertices coloured by level.
#include "tests/demofixture.h"

#include "world/shroud.h"

namespace
{
using DemoShroud = DemoWorld;

// The number of room 0's vertices at each level 0 to 4.
void levels(int out[5])
{
    const ::Mesh& m = *::Room[0].mesh;
    for (int l = 0; l < 5; l++) out[l] = 0;
    for (int g = 0; g < m.maxtextures; g++)
        for (int i = 0; m.shrouded[g] && i < m.texvertcount[g]; i++) out[m.shrouded[g][i]]++;
}

TEST_F(DemoShroud, EveryVertexStartsHiddenAndTheFreeCameraLiftsTheRingsOnlyWithTheShroudOn)
{
    int n[5];
    levels(n);
    EXPECT_GT(n[4], 0);
    EXPECT_EQ(n[0] + n[1] + n[2] + n[3], 0);
    ASSERT_GE(demo::camera.floorface, 0);
    demo::shroud = 0;
    demo::SHROUD_revealcamera();
    levels(n);
    EXPECT_EQ(n[0] + n[1] + n[2] + n[3], 0) << "shroud off";
    demo::shroud = 1;
    demo::camera.follow = 1;
    demo::SHROUD_revealcamera();
    levels(n);
    EXPECT_EQ(n[0] + n[1] + n[2] + n[3], 0) << "a camera behind a character lifts nothing";
    demo::camera.follow = 0;
    demo::CAMERA_update(&demo::camera); // the free camera's update lifts it
    levels(n);
    for (int l = 0; l < 4; l++) EXPECT_GT(n[l], 0) << l;
    EXPECT_GT(n[4], 0) << "the far end of the hall stays hidden";
}

TEST_F(DemoShroud, TheRoomVerticesAreColouredByTheirLevels)
{
    ::Mesh& m = *::Room[0].mesh;
    ASSERT_GE(m.texvertcount[0], 5);
    for (int i = 0; i < 5; i++)
    {
        m.shrouded[0][i] = (uint8_t)i;
        m.usedvertices[0][i] = 1;
        m.rrgb[0][i] = {0.8f, 0.4f, 1.0f};
        if (m.rspecular[0]) m.rspecular[0][i] = {0.5f, 0.5f, 0.5f};
    }
    demo::SHROUD_colourvertices(&m);
    const TLVertex* vb = m.verticesbuffer[0];
    EXPECT_EQ(vb[0].diffuse, 0xFFCC66FFu) << "clear: the lit colour";
    if (m.rspecular[0])
    {
        EXPECT_EQ(vb[0].specular, 0xFF7F7F7Fu);
    }
    EXPECT_EQ(vb[2].diffuse, 0xFF66337Fu) << "level 2: half";
    EXPECT_EQ(vb[2].specular, 0xFF000000u);
    EXPECT_EQ(vb[4].diffuse, 0xFF000000u) << "hidden: black";
    EXPECT_EQ(vb[4].specular, 0xFF000000u);
}
} // namespace
