// test_fuzztargets.cpp: what the fuzz targets reach. A target that reads with nothing loaded
// that its reader needs never enters the parsing the fuzzer is there to try.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/oswin.h"
#include "tests/fuzztargets.h"
#include "tests/testutil.h"

namespace
{
// The sample world's room lights with a light slot past the table in room 1: a reader that
// reaches the rooms names it.
TEST(FuzzTargets, TheRoomLightTargetReadsTheSampleWorldsRooms)
{
    setenv("GW_FUZZ_LOG", "1", 1);
    ASSERT_TRUE(FUZZ_setup(GW_CONTENT_DIR, GW_BINARY_DIR "/convert"));
    std::string lite = testutil::readfile("data/World/GORIKA/portal/roomlite.txt");
    const size_t room1 = lite.find("ROOM_1");
    ASSERT_NE(room1, std::string::npos);
    const size_t light = lite.find("\tlight 0", room1);
    ASSERT_NE(light, std::string::npos);
    lite.replace(light, 8, "\tlight 25");
    const FuzzTarget* t = FUZZ_find("roomlite");
    ASSERT_NE(t, nullptr);
    t->run((const uint8_t*)lite.data(), lite.size());
    LOG_flush();
    const std::string log = testutil::readfile("debug.log");
    EXPECT_NE(log.find("room 1 light slot 25 ignored"), std::string::npos) << log;
    EXPECT_EQ(log.find("0 loaded"), std::string::npos) << log;
}
} // namespace
