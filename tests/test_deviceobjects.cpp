// Tests of the device-object callbacks: a rebuild in play gives the game texture sets back with
// the old device and makes them again for the new one; in the menus it leaves them alone.
#include <gtest/gtest.h>

#include "core/oswin.h"
#include "core/settings.h"
#include "core/globals.h"
#include "platform/device3d.h"
#include "render/gametextures.h"
#include "render/textures.h"
#include "shell/deviceobjects.h"
#include "tests/renderfixture.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// A 2 x 2 24-bit bitmap.
void writebmp(const fs::path& p)
{
    // The output stream does not create folders and its result is not checked, so the parents must
    // exist before it opens the file.
    fs::create_directories(p.parent_path());
    const uint8_t bmp[] = {'B', 'M', 70, 0, 0,   0, 0, 0, 0, 0, 54,  0,   0,   0,   40, 0, 0,  0,
                           2,   0,   0,  0, 2,   0, 0, 0, 1, 0, 24,  0,   0,   0,   0,  0, 16, 0,
                           0,   0,   0,  0, 0,   0, 0, 0, 0, 0, 0,   0,   0,   0,   0,  0, 0,  0,
                           255, 0,   0,  0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0,  0, 0,  0};
    // The stream is a temporary, so it is flushed and closed when this statement ends and the
    // bitmap is complete on disk before anything loads it.
    std::ofstream(p, std::ios::binary).write((const char*)bmp, sizeof bmp);
}

class DeviceObjects : public ::testing::Test
{
  protected:
    fs::path dir, old;
    void SetUp() override
    {
        old = fs::current_path();
        // The process id in the name keeps test processes that run at the same time out of each
        // other's folder.
        dir = fs::temp_directory_path() / ("gw_deviceobjects_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The bitmaps and the log are named by relative paths, so the move into the folder has to
        // come before both.
        fs::current_path(dir);
        LOG_open("debug.log");
        writebmp("data/textures/default.bmp");
        writebmp("data/objects/creatures/explodes/blood.bmp");
        writebmp("data/objects/shadow/textures/shadow0.bmp");
        TEX_cleartexturelist();
    }
    void TearDown() override
    {
        // These globals outlive the test, so each is put back here for the next one.
        TEX_deletegametextures();
        TEX_cleartexturelist();
        d3ddevice = nullptr;
        currentscreen = 0;
        gamerunning = 0;
        LOG_close();
        // The process must leave the folder before it is removed.
        fs::current_path(old);
        fs::remove_all(dir);
    }
};
} // namespace

TEST_F(DeviceObjects, RebuildInPlayMakesTheGameTexturesForTheNewDevice)
{
    currentscreen = 0;
    gamerunning = 1;
    {
        // The inner block ends the first device's life before the second is made, as a rebuild
        // does.
        TestDevice first;
        ASSERT_EQ(APP_initdeviceobjects(first.device, first.viewport), 0);
        ASSERT_NE(bloodtexture, nullptr);
        EXPECT_EQ(bloodtexture->device, first.device);
        ASSERT_NE(shadowtexture, nullptr);
        APP_deletedeviceobjects(first.device, first.viewport);
        EXPECT_EQ(PDEV_livetextures(), 0); // nothing is left made for the device that goes
    }
    TestDevice second;
    ASSERT_EQ(APP_initdeviceobjects(second.device, second.viewport), 0);
    ASSERT_NE(bloodtexture, nullptr);
    // Comparing the device pointer catches a record that was kept from the first device instead of
    // being made again.
    EXPECT_EQ(bloodtexture->device, second.device);
    EXPECT_NE(bloodtexture->texture, nullptr);
    APP_finalcleanup(second.device, second.viewport);
    EXPECT_EQ(PDEV_livetextures(), 0);
}

TEST_F(DeviceObjects, RebuildInTheMenusLeavesTheGameTexturesAlone)
{
    currentscreen = 23;
    gamerunning = 0;
    TestDevice dev;
    ASSERT_EQ(APP_initdeviceobjects(dev.device, dev.viewport), 0);
    // The pointer is global, so this also relies on the previous test's TearDown having cleared
    // it.
    EXPECT_EQ(bloodtexture, nullptr);
    APP_deletedeviceobjects(dev.device, dev.viewport);
    EXPECT_EQ(PDEV_livetextures(), 0);
}
