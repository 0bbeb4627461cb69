// test_demolight.cpp: the demo's static vertex lighting (linear fall-off in the Manhattan
// distance, a normal term), the light-range keys' change of a room's lights, and the lights of a
// linked room carried through the portals into a room's frame.
#include <gtest/gtest.h>

#include "demo/demo.h"
#include "core/maths.h"
#include "core/oswin.h"
#include "world/light.h"

#include <cstring>

namespace
{
demo::LightList onelight(float x, float y, float z, float range)
{
    demo::LightList l{};
    l.count = 1;
    l.light[0].rgb[0] = l.light[0].rgb[1] = l.light[0].rgb[2] = 1.0f;
    l.light[0].pos[0] = x;
    l.light[0].pos[1] = y;
    l.light[0].pos[2] = z;
    l.light[0].range = range;
    return l;
}

TEST(DemoLight, AVertexGainsByDistanceAndByItsNormal)
{
    const float p[3] = {0, 0, 0}, up[3] = {0, 1, 0}, down[3] = {0, -1, 0};
    struct Case
    {
        const char* what;
        float lx, ly, lz, range;
        const float* normal;
        float gain;
    } cases[] = {
        {"straight above, half the range", 0, 50, 0, 100, up, 0.5f},
        {"at the range (Manhattan): factor 0", 30, 40, 30, 100, up, 0.0f},
        {"beyond the range", 30, 41, 30, 100, up, 0.0f},
        {"the normal faces away", 0, 50, 0, 100, down, 0.0f},
        {"at 45 degrees", 25, 25, 0, 100, up, 0.70710678f * 0.5f},
    };
    for (const Case& c : cases)
    {
        demo::LightList l = onelight(c.lx, c.ly, c.lz, c.range);
        float rgb[3] = {0.2f, 0.2f, 0.2f};
        demo::LIGHT_lightvertex(p, c.normal, &l, rgb);
        EXPECT_NEAR(rgb[0], 0.2f + c.gain, 1e-5) << c.what;
    }
    demo::LightList l = onelight(0, 10, 0, 100);
    float rgb[3] = {0.9f, 0.9f, 0.9f};
    demo::LIGHT_lightvertex(p, up, &l, rgb);
    EXPECT_FLOAT_EQ(rgb[0], 1.0f) << "channels stop at 1";
}

TEST(DemoLight, TheRangeKeysStopShrinkingSmallLightsAndNeverGoBelowOne)
{
    demo::RoomLight lights[3] = {};
    lights[0].range = 500;
    lights[1].range = 100;
    lights[2].range = 0.5f;
    demo::RoomLights saved = demo::roomlights[0];
    demo::roomlights[0] = {3, lights};
    int count = demo::roomcount;
    demo::roomcount = 0; // nothing to relight
    demo::LIGHT_changerange(0, -100);
    EXPECT_FLOAT_EQ(lights[0].range, 400);
    EXPECT_FLOAT_EQ(lights[1].range, 100) << "a range at most the step's size is spared";
    EXPECT_FLOAT_EQ(lights[2].range, 1.0f);
    for (int i = 0; i < 10; i++) demo::LIGHT_changerange(0, -100);
    EXPECT_FLOAT_EQ(lights[0].range, 100);
    demo::LIGHT_changerange(0, 100);
    EXPECT_FLOAT_EQ(lights[1].range, 200);
    EXPECT_FLOAT_EQ(lights[2].range, 101);
    demo::roomlights[0] = saved;
    demo::roomcount = count;
}

TEST(DemoLight, ANormalFacingAwayTakesNothingStaticallyButTheSameLightAsADynamicOneStillLights)
{
    const float p[3] = {0, 0, 0}, down[3] = {0, -1, 0};
    static demo::LightList l = onelight(0, 50, 0, 100);
    l.light[0].specular = 0.5f;
    float stat[3] = {0, 0, 0}, dyn[3] = {0, 0, 0}, shine = 0;
    demo::LIGHT_lightvertex(p, down, &l, stat);
    demo::LIGHT_lightvertexflat(p, &l, dyn, &shine);
    EXPECT_FLOAT_EQ(stat[0], 0);
    EXPECT_FLOAT_EQ(dyn[0], 0.5f);
    EXPECT_FLOAT_EQ(shine, 0.25f);
    // At exactly the range (Manhattan) the factor is 0; beyond it nothing.
    l.light[0].pos[1] = 100;
    dyn[0] = shine = 0;
    demo::LIGHT_lightvertexflat(p, &l, dyn, &shine);
    EXPECT_FLOAT_EQ(dyn[0], 0);
}

TEST(DemoLight, ACharacterVertexTakesALightInItsFrameOnlyWithinRangeAndFacingIt)
{
    struct Case
    {
        const char* what;
        float falloff, normal[3];
        float red;
    } cases[] = {
        {"facing the light, half way", 0.5f, {0, 1, 0}, 0.5f},
        {"facing away", 0.5f, {0, -1, 0}, 0},
        {"beyond the range (factor above 1)", 1.5f, {0, 1, 0}, 0},
    };
    for (const Case& k : cases)
    {
        static demo::LightList l = onelight(0, 0, 0, 100);
        l.light[0].work[1] = 50;
        l.light[0].falloff = k.falloff;
        const float p[3] = {0, 0, 0};
        float rgb[3] = {0, 0, 0};
        demo::LIGHT_lightcreaturevertex(p, k.normal, &l, rgb, nullptr);
        EXPECT_FLOAT_EQ(rgb[0], k.red) << k.what;
    }
}
// Room 0's slots 2 and 5 both join portal 1 of room 1, which is turned half round (yaw 2048);
// each test puts its lights in room 1 and gathers them for room 0.
class DemoLinkedLight : public ::testing::Test
{
  protected:
    demo::RoomLight stored[1] = {};
    demo::RoomLights saved[2] = {};
    ::RoomRecord savedrooms[2];
    void SetUp() override
    {
        MATHS_buildsintable();
        for (int r = 0; r < 2; r++)
        {
            saved[r] = demo::roomlights[r];
            demo::roomlights[r] = {};
            savedrooms[r] = ::Room[r];
            for (int k = 0; k < ROOM_MAXPORTALS; k++)
            {
                ::Room[r].linkrecord[k] = nullptr;
                ::Room[r].linkroom[k] = ::Room[r].linkportal[k] = -1;
            }
            for (int a = 0; a < 3; a++) ::Room[r].angles[a] = 0;
        }
        ::Room[1].angles[2] = 2048;
        for (int k : {2, 5})
        {
            ::Room[0].linkrecord[k] = &::Room[1];
            ::Room[0].linkroom[k] = 1;
            ::Room[0].linkportal[k] = 1;
        }
        const float here[3] = {100, 0, 0}, there[3] = {0, 0, 50};
        std::memcpy(::Room[0].portalinfo[2].centre, here, sizeof here);
        std::memcpy(::Room[0].portalinfo[5].centre, here, sizeof here);
        std::memcpy(::Room[1].portalinfo[1].centre, there, sizeof there);
        demo::LIGHT_cleardynamic();
    }
    void TearDown() override
    {
        for (int r = 0; r < 2; r++)
        {
            demo::roomlights[r] = saved[r];
            ::Room[r] = savedrooms[r];
        }
        demo::LIGHT_cleardynamic();
    }
};

TEST_F(DemoLinkedLight, ALightOfATurnedRoomArrivesTurnedAndMovedOncePerLinkingSlot)
{
    // At (10, 20, 30) in room 1's frame: turned out of it, (-10, 20, -30); moved by room 0's
    // centre less room 1's, (90, 20, -80). A plain shift by the centres would give (110, 20, -20).
    stored[0].rgb[0] = 1;
    stored[0].pos[0] = 10;
    stored[0].pos[1] = 20;
    stored[0].pos[2] = 30;
    stored[0].range = 100;
    demo::roomlights[1] = {1, stored};
    const float at[3] = {10, 20, 30};
    const int none[3] = {0, 0, 0};
    ::LIGHT_adddynamic(demo::dynamiclights, 1, 0, 0, 100, 0, at, 1, none);
    static demo::LightList fixed, moving;
    demo::LIGHT_gatherstatic(0, &fixed);
    demo::LIGHT_gatherdynamic(0, &moving);
    for (const demo::LightList* list : {&fixed, &moving})
    {
        ASSERT_EQ(list->count, 2) << "once through each of the two slots";
        for (int i = 0; i < 2; i++)
        {
            EXPECT_NEAR(list->light[i].pos[0], 90, 1e-3);
            EXPECT_NEAR(list->light[i].pos[1], 20, 1e-3);
            EXPECT_NEAR(list->light[i].pos[2], -80, 1e-3);
        }
    }
    // In its own room the light stays where it is.
    demo::LIGHT_gatherdynamic(1, &moving);
    ASSERT_EQ(moving.count, 1);
    EXPECT_FLOAT_EQ(moving.light[0].pos[2], 30);
}

TEST_F(DemoLinkedLight, TheGatheredListStopsAt700)
{
    // Room 1's 100 lights through eight slots, then the 500 dynamic lights through them.
    static demo::RoomLight many[demo::MAXROOMLIGHTS] = {};
    for (demo::RoomLight& l : many) l.range = 10;
    demo::roomlights[1] = {demo::MAXROOMLIGHTS, many};
    for (int k = 0; k < 8; k++)
    {
        ::Room[0].linkrecord[k] = &::Room[1];
        ::Room[0].linkroom[k] = 1;
    }
    static demo::LightList list;
    demo::LIGHT_gatherstatic(0, &list);
    EXPECT_EQ(list.count, demo::MAXLIGHTLIST);
    const float at[3] = {0, 0, 0};
    const int none[3] = {0, 0, 0};
    for (int i = 0; i < demo::MAXDYNAMIC; i++)
        ::LIGHT_adddynamic(demo::dynamiclights, 1, 1, 1, 10, 0, at, 1, none);
    demo::LIGHT_gatherdynamic(0, &list);
    EXPECT_EQ(list.count, demo::MAXLIGHTLIST);
}

TEST_F(DemoLinkedLight, ARoomIsRelitWithItsNeighboursLightAtTheCarriedPlace)
{
    // Room 1's light at (100, 50, -50) arrives at (0, 50, 0), above room 0's vertex at the
    // origin (a plain shift would put it at (200, 50, -100), out of range).
    stored[0].rgb[0] = stored[0].rgb[1] = stored[0].rgb[2] = 1;
    stored[0].pos[0] = 100;
    stored[0].pos[1] = 50;
    stored[0].pos[2] = -50;
    stored[0].range = 100;
    demo::roomlights[1] = {1, stored};
    for (int k : {2, 5}) ::Room[0].linkrecord[k] = nullptr;
    ::Room[0].linkrecord[2] = &::Room[1];
    Float3 vertex[1] = {{0, 0, 0}}, normal[2] = {{0, 1, 0}, {0, 1, 0}}, rgb[2] = {};
    ::Mesh mesh{};
    mesh.vertices = vertex;
    mesh.noofvertices = 1; // the group's second vertex lies past the mesh's own: left alone
    mesh.maxtextures = 1;
    mesh.texvertcount[0] = 2;
    mesh.rgb[0] = rgb;
    mesh.normal[0] = normal;
    const float ambient[3] = {demo::ambient[0], demo::ambient[1], demo::ambient[2]};
    demo::ambient[0] = demo::ambient[1] = demo::ambient[2] = 0.2f;
    demo::LIGHT_relightall(&mesh, 1);
    EXPECT_NEAR(rgb[0].x, 0.7f, 1e-4) << "half the range straight above the normal";
    EXPECT_NEAR(rgb[1].x, 0.2f, 1e-6);
    std::memcpy(demo::ambient, ambient, sizeof ambient);
}
} // namespace
