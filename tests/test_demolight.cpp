// test_demolight.cpp: the demo's static vertex lighting (linear fall-off in the Manhattan
// distance, a normal term) and the light-range keys' change of a room's lights.
#include <gtest/gtest.h>

#include "demo/demo.h"
#include "core/oswin.h"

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
} // namespace
