// Tests of the frame hook's lightning decision: flashes only on the frames the room's interval
// picks, about one in ten of those, a follow-up flash two to four frames later after about one
// flash in three, and the follow-up countdown.
#include "shell/framehook.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace
{
struct LightningState
{
    LightningState()
    {
        lightninginterval = 0;
        lightningcountdown = 0;
        levelframes = 0;
    }
    ~LightningState()
    {
        lightninginterval = 0;
        lightningcountdown = 0;
        levelframes = 0;
    }
};
} // namespace

TEST(Lightning, CountdownAndQuietFrames)
{
    LightningState state;
    struct Case
    {
        const char* name;
        int interval, frames, countdown;
        int flash, countdownafter;
    } cases[] = {
        {"no lightning in the room", 0, 50, 1, 0, 1},
        {"follow-up flash due", 50, 51, 1, 1, 0},
        {"follow-up flash counting down", 50, 51, 3, 0, 2},
        {"not a lightning frame", 50, 51, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        lightninginterval = c.interval;
        levelframes = c.frames;
        lightningcountdown = c.countdown;
        EXPECT_EQ(APP_lightningframe(), c.flash) << c.name;
        EXPECT_EQ(lightningcountdown, c.countdownafter) << c.name;
    }
}

TEST(Lightning, OneInTenOnIntervalFramesWithFollowUps)
{
    LightningState state;
    srand(12345);
    lightninginterval = 50;
    levelframes = 100; // a multiple of the interval, as in menus where it does not advance
    const int trials = 20000;
    int flashes = 0, followups = 0;
    for (int i = 0; i < trials; i++)
    {
        lightningcountdown = 0;
        if (!APP_lightningframe()) continue;
        flashes++;
        if (lightningcountdown != 0)
        {
            followups++;
            EXPECT_GE(lightningcountdown, 2);
            EXPECT_LE(lightningcountdown, 4);
        }
    }
    EXPECT_NEAR(flashes / (double)trials, 0.1, 0.02);
    EXPECT_NEAR(followups / (double)flashes, 1.0 / 3.0, 0.05);
}
