// test_demoshadows.cpp: the characters' shadow blobs in the sample world: laid under a character
// of room 0 at its frame's width and depth, 0.05 of its height above the floor, at its own height
// without a floor face, and not at all with shadows off or outside room 0.
#include "tests/demofixture.h"

#include "core/shadow.h"

#include <algorithm>

namespace
{
class DemoShadows : public DemoWorld
{
  protected:
    void SetUp() override
    {
        DemoWorld::SetUp();
        ASSERT_NE(shadowstatic.mesh.vertices, nullptr);
        ASSERT_EQ(demo::shadows, 1);
    }
    // The blob's box after a placement: least and greatest x, y and z.
    void box(float lo[3], float hi[3])
    {
        const ::Mesh& m = shadowstatic.mesh;
        for (int a = 0; a < 3; a++)
        {
            lo[a] = 1e9f;
            hi[a] = -1e9f;
        }
        for (int i = 0; i < m.noofvertices; i++)
        {
            const float v[3] = {m.vertices[i].x, m.vertices[i].y, m.vertices[i].z};
            for (int a = 0; a < 3; a++)
            {
                lo[a] = std::min(lo[a], v[a]);
                hi[a] = std::max(hi[a], v[a]);
            }
        }
    }
};

TEST_F(DemoShadows, TheBlobLiesUnderTheCharacterAtItsFramesWidthAndDepthAboveTheFloor)
{
    demo::Character& c = demo::characters[1];
    c.position[0] = 30;
    c.position[2] = 20;
    float p[3] = {30, 0.1f, 20};
    c.floorface = demo::COLL_floorcharacter(1, p);
    ASSERT_GE(c.floorface, 0);
    ASSERT_TRUE(demo::SHADOW_placecreatureshadow(1, 320, 240));
    float lo[3], hi[3];
    box(lo, hi);
    const demo::Model& m = demo::models[1];
    const int f = c.frame;
    // The blob's base size scaled by 0.2 x the frame's width and depth.
    float base[2] = {0, 0};
    for (int i = 0; i < shadowstatic.mesh.noofvertices; i++)
    {
        base[0] = std::max(base[0], 2 * shadowstatic.meshverts[i].x);
        base[1] = std::max(base[1], 2 * shadowstatic.meshverts[i].z);
    }
    ASSERT_GT(base[0], 0);
    EXPECT_NEAR(hi[0] - lo[0], base[0] * 0.2f * (m.framemax[f].x - m.framemin[f].x), 0.01);
    EXPECT_NEAR(hi[2] - lo[2], base[1] * 0.2f * (m.framemax[f].z - m.framemin[f].z), 0.01);
    EXPECT_NEAR((lo[0] + hi[0]) / 2, 30, 0.01);
    EXPECT_NEAR((lo[2] + hi[2]) / 2, 20, 0.01);
    const float lift = 0.05f * (m.framemax[1].y - m.framemin[1].y);
    EXPECT_NEAR(lo[1], lift, 0.01) << "every corner 0.05 x the height above the floor";
    EXPECT_NEAR(hi[1], lift, 0.01);
}

TEST_F(DemoShadows, WithoutAFloorFaceTheBlobKeepsTheCharactersHeight)
{
    demo::Character& c = demo::characters[1];
    c.floorface = -1;
    c.position[1] = 42;
    ASSERT_TRUE(demo::SHADOW_placecreatureshadow(1, 320, 240));
    float lo[3], hi[3];
    box(lo, hi);
    EXPECT_NEAR(lo[1], 42, 0.01);
    EXPECT_NEAR(hi[1], 42, 0.01);
}

TEST_F(DemoShadows, NoBlobWithShadowsOffOrOutsideRoomZero)
{
    demo::shadows = 0;
    EXPECT_FALSE(demo::SHADOW_placecreatureshadow(1, 320, 240));
    demo::shadows = 1;
    demo::characters[1].room = 1;
    EXPECT_FALSE(demo::SHADOW_placecreatureshadow(1, 320, 240));
    demo::characters[1].room = 0;
    demo::characters[1].type = 0;
    EXPECT_FALSE(demo::SHADOW_placecreatureshadow(1, 320, 240)) << "a dead character casts none";
}

// The floor height the blob is fitted with: the hall's floor (height 0, a grid of 100-unit squares
// of two faces each) is found from a start face under the square itself and under its
// neighbours; a point across the hall, far beyond the start face's neighbourhood, keeps its own
// height, and without a start face the camera's floor face is looked up again and 0 given.
TEST_F(DemoShadows, TheFloorHeightUnderAPointIsFoundNearItsStartFaceOnly)
{
    float start[3] = {50, 10, 50};
    const int f = demo::COLL_floorroom(0, start);
    ASSERT_GE(f, 0);
    struct Case
    {
        const char* what;
        float x, z;
        float height;
        bool found;
    } cases[] = {
        {"on the start face's square", 60, 40, 0, true},
        {"on the next square", 150, 50, 0, true},
        {"across the hall", -350, 750, 40, false},
    };
    for (const Case& c : cases)
    {
        float p[3] = {c.x, 40, c.z};
        bool found = !c.found;
        EXPECT_FLOAT_EQ(demo::COLL_floorheight(f, 0, p, &found), c.height) << c.what;
        EXPECT_EQ(found, c.found) << c.what;
    }
    demo::camera.floorface = -1;
    demo::camera.position[0] = 30;
    demo::camera.position[1] = 100;
    demo::camera.position[2] = 20;
    float p[3] = {0, 40, 0};
    EXPECT_FLOAT_EQ(demo::COLL_floorheight(-1, 0, p), 0.0f);
    float under[3] = {30, 100, 20};
    EXPECT_EQ(demo::camera.floorface, demo::COLL_floorroom(0, under));
    EXPECT_FLOAT_EQ(demo::camera.position[1], 100) << "the camera stays where it is";
}
} // namespace
