// Tests of the frame hook: the lightning decision (flashes only on the frames the room's interval
// picks, about one in ten of those, a follow-up flash two to four frames later after about one
// flash in three, and the follow-up countdown), and one frame of APP_render: the clear colour,
// the thunder countdown, the viewport size and the first screen switch; the frame rate.
#include "shell/framehook.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

#include "core/settings.h"
#include "game/camera.h"
#include "core/globals.h"
#include "game/start.h"
#include "core/timer.h"
#include "platform/device3d.h"
#include "platform/system.h"
#include "platform/video.h"
#include "ui/menu.h"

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

namespace
{
// A 20 x 10 render target with a device and a viewport over all of it.
struct HookDevice
{
    HookDevice()
    {
        surface.refs = 1;
        surface.width = 20;
        surface.height = 10;
        surface.bpp = 32;
        surface.pixels = pixels.data();
        PDEV_createdevice(&surface, &device);
        PDEV_createviewport(device, &viewport);
        PDEV_ViewportDesc desc{0, 0, 20, 10, 0.0f, 1.0f};
        PDEV_setviewportdesc(viewport, &desc);
        PDEV_setcurrentviewport(device, viewport);
    }
    ~HookDevice()
    {
        if (viewport) PDEV_releaseviewport(viewport);
        if (device) PDEV_release(device);
    }
    std::vector<uint32_t> pixels = std::vector<uint32_t>(200);
    PVID_Surface surface{};
    Device3D* device = nullptr;
    Viewport3D* viewport = nullptr;
};

void resethook()
{
    lightninginterval = lightningcountdown = thundercounter = levelframes = 0;
    skycolour = lightningcolour = 0;
    currentscreen = nextscreen = 0;
    gamerunning = 0;
    keydelay = 0;
}
} // namespace

TEST(FrameHook, ClearColourThunderAndViewportSize)
{
    HookDevice dev;
    FILE* saved = savestatefile;
    savestatefile = nullptr;
    struct Case
    {
        const char* name;
        int interval, countdown, thunder;
        uint32_t colour;
        int thunderafter;
    } cases[] = {
        {"no lightning: the sky colour", 0, 1, 0, 0x102030, 0},
        {"a follow-up flash: the lightning colour, thunder in ten frames", 50, 1, 0, 0xE0E0FF, 10},
        {"a flash while thunder is due keeps its countdown", 50, 1, 4, 0xE0E0FF, 4},
        {"between flashes: the sky colour", 50, 2, 0, 0x102030, 0},
    };
    for (const Case& c : cases)
    {
        resethook();
        skycolour = 0x102030;
        lightningcolour = 0xE0E0FF;
        lightninginterval = c.interval;
        levelframes = 1; // not a multiple of the interval: only the countdown can flash
        lightningcountdown = c.countdown;
        thundercounter = c.thunder;
        const int rect[4] = {0, 0, 20, 10};
        EXPECT_EQ(APP_render(dev.device, dev.viewport, rect), 0) << c.name;
        EXPECT_EQ(dev.pixels[0] & 0xFFFFFF, c.colour) << c.name;
        EXPECT_EQ(dev.pixels[199] & 0xFFFFFF, c.colour) << c.name;
        EXPECT_EQ(thundercounter, c.thunderafter) << c.name;
        EXPECT_EQ(viewportwidth, 20) << c.name;
        EXPECT_EQ(viewportheight, 10) << c.name;
    }
    // The size comes from the rectangle, whatever its origin.
    resethook();
    const int offset[4] = {3, 2, 644, 483};
    APP_render(dev.device, dev.viewport, offset);
    EXPECT_EQ(viewportwidth, 641);
    EXPECT_EQ(viewportheight, 481);
    resethook();
    savestatefile = saved;
}

TEST(FrameHook, FirstFrameSwitchesToTheTitleScreen)
{
    HookDevice dev;
    FILE* saved = savestatefile;
    savestatefile = nullptr;
    resethook();
    currentscreen = -1;
    nextscreen = SCREEN_TITLE;
    gamerunning = 1;
    const int rect[4] = {0, 0, 20, 10};
    APP_render(dev.device, dev.viewport, rect);
    EXPECT_EQ(currentscreen, SCREEN_TITLE);
    EXPECT_EQ(gamerunning, 0) << "the title screen clears the running flag";
    // Building the screen set a key delay of 10, and the input of the same frame counted it down once.
    EXPECT_EQ(keydelay, 9);
    resethook();
    savestatefile = saved;
}

TEST(FrameHook, FramesPerSecondKeptOutsideTheEditor)
{
    // A clock of 100 ms a frame with editor mode off: the rate is updated once more than a second
    // has passed since the last update, at about ten frames a second. The first update measures
    // from wherever an earlier run of the statistics left off, so the clock runs until it comes
    // and only the later ones are judged.
    setenv("PLATFORM_CLOCKSTEP", "100", 1);
    PSYS_resetsteps();
    int savededitor = editormode;
    editormode = 0;
    appfps = -1.0f;
    APP_showstats();
    EXPECT_EQ(apptime, 0.0f) << "the clock counts from the start";
    for (int f = 0; f < 1000000 && appfps == -1.0f; f++)
    {
        PSYS_step();
        APP_showstats();
    }
    ASSERT_NE(appfps, -1.0f);
    std::vector<int> updates;
    std::vector<float> rates;
    for (int f = 1; f <= 40; f++)
    {
        PSYS_step();
        appfps = -1.0f;
        APP_showstats();
        if (appfps == -1.0f) continue;
        updates.push_back(f);
        rates.push_back(appfps);
    }
    ASSERT_GE(updates.size(), 3u);
    int last = 0;
    for (size_t i = 0; i < updates.size(); i++)
    {
        EXPECT_GE(updates[i] - last, 10) << "more than a second between updates";
        EXPECT_LE(updates[i] - last, 11);
        EXPECT_GT(rates[i], 9.0f);
        EXPECT_LT(rates[i], 11.0f);
        last = updates[i];
    }
    // In editor mode without a framework the statistics still run.
    editormode = 1;
    APP_showstats();
    editormode = savededitor;
    unsetenv("PLATFORM_CLOCKSTEP");
    PSYS_resetsteps();
}
