// Tests of the system service: case-insensitive content paths and the step clock.
#include "platform/system.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

TEST(SystemPaths, BackslashAndCaseAreIgnored)
{
    fs::path root = fs::temp_directory_path() / "gw_paths_test";
    fs::remove_all(root);
    fs::create_directories(root / "Data" / "World");
    std::ofstream(root / "Data" / "World" / "RoomLink.txt") << "x";
    std::string base = root.string();
    struct Case
    {
        std::string path;
        bool exists;
    } cases[] = {
        {base + "/data\\world\\roomlink.txt", true},  {base + "/DATA/WORLD/ROOMLINK.TXT", true},
        {base + "\\Data\\World\\RoomLink.txt", true}, {base + "/data/world/missing.txt", false},
        {base + "/nofolder/roomlink.txt", false},
    };
    for (const Case& c : cases) EXPECT_EQ(PSYS_fileexists(c.path.c_str()), c.exists) << c.path;

    // Writing a new file into a folder spelled in another case lands in the existing folder.
    std::string newfile = base + "/data\\WORLD\\New.txt";
    FILE* f = PSYS_fopen(newfile.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_TRUE(fs::exists(root / "Data" / "World" / "New.txt"));

    // A path with a drive names the same path below the working folder.
    fs::path old = fs::current_path();
    fs::current_path(root);
    EXPECT_TRUE(PSYS_fileexists("c:\\data\\world\\roomlink.txt"));
    EXPECT_TRUE(PSYS_fileexists("C:/Data/World/New.txt"));
    EXPECT_FALSE(PSYS_fileexists("c:data\\world\\roomlink.txt")) << "a drive without its separator";
    fs::current_path(old);
    fs::remove_all(root);
}

TEST(SystemClock, FixedStepAdvancesPerStep)
{
    setenv("PLATFORM_CLOCKSTEP", "33", 1);
    PSYS_resetsteps();
    EXPECT_EQ(PSYS_milliseconds(), 0u);
    PSYS_step();
    PSYS_step();
    EXPECT_EQ(PSYS_milliseconds(), 66u);
    unsetenv("PLATFORM_CLOCKSTEP");
    PSYS_resetsteps();
}
