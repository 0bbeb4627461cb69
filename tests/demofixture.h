// demofixture.h: a test in a copy of the demo's sample tree of its own, with the world loaded
// there and freed again after.
#pragma once
#include <gtest/gtest.h>

#include "demo/demo.h"
#include "core/globals.h"
#include "core/oswin.h"

#include <cstdlib>
#include <filesystem>

class DemoWorld : public ::testing::Test
{
  protected:
    std::filesystem::path old;
    void SetUp() override
    {
        namespace fs = std::filesystem;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        fs::path dir = fs::path(GW_BINARY_DIR) / info->test_suite_name() / info->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy(GW_DEMOCONTENT_DIR, dir, fs::copy_options::recursive);
        old = fs::current_path();
        fs::current_path(dir);
        std::srand(3);
        currentroom = 0;
        demo::controlled = demo::camera.follow = 0;
        demo::worldobjects = demo::lookmode = demo::wander = 0;
        demo::debounce = 0;
        demo::DEMO_loadworld();
    }
    void TearDown() override
    {
        demo::controlled = demo::camera.follow = 0;
        demo::worldobjects = 0;
        demo::DEMO_freeworld();
        LOG_close();
        std::filesystem::current_path(old);
    }
};
