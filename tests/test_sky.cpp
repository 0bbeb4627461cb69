// test_sky.cpp: the rooms' sky settings: write then read round trips, the clouds word, the water
// values of the last room read, missing and short files, the rain bound, applying a room and a
// write that fails before its rename.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "core/globals.h"
#include "core/oswin.h"
#include "core/roomtable.h"
#include "render/pipeline.h"
#include "tests/testutil.h"
#include "world/sky.h"

namespace fs = std::filesystem;
using testutil::readfile;

namespace
{
// The 26 words of two sky blocks, each difference named.
std::string blockdiff(const RoomRecord& a, const RoomRecord& b)
{
    std::string d;
    // Both lambdas append to `d` by reference, so an empty result means the blocks match. A
    // LightningFreq of 33 against 102 adds "LightningFreq 33/102 ".
    auto i = [&](const char* n, int32_t x, int32_t y)
    {
        if (x != y) d += std::string(n) + " " + std::to_string(x) + "/" + std::to_string(y) + " ";
    };
    // The comparison is exact, while the message shows six decimals, so two floats that differ
    // further down are reported with the same printed numbers.
    auto f = [&](const char* n, float x, float y)
    {
        if (x != y) d += std::string(n) + " " + std::to_string(x) + "/" + std::to_string(y) + " ";
    };
    i("skycolor", a.skycolor, b.skycolor);
    i("clouds", a.clouds, b.clouds);
    i("LightningFreq", a.LightningFreq, b.LightningFreq);
    i("LightningCol", a.LightningCol, b.LightningCol);
    for (int k = 0; k < 3; k++)
    {
        f("Foglight", a.Foglight[k], b.Foglight[k]);
        f("Fogdark", a.Fogdark[k], b.Fogdark[k]);
        f("campos", a.campos[k], b.campos[k]);
        i("camang", a.camang[k], b.camang[k]);
    }
    f("FogAlpha", a.FogAlpha, b.FogAlpha);
    f("DistanceFog", a.DistanceFog, b.DistanceFog);
    f("Fogheight", a.Fogheight, b.Fogheight);
    f("Fogbase", a.Fogbase, b.Fogbase);
    f("Heightfoggyness", a.Heightfoggyness, b.Heightfoggyness);
    i("RainType", a.RainType, b.RainType);
    i("RainIntensity", a.RainIntensity, b.RainIntensity);
    i("camtype", a.camtype, b.camtype);
    // The file layout has no key for the two spare words. The samples leave them at zero, so a
    // difference here means that a read or a copy disturbed them.
    i("spare0", a.skyspare[0], b.skyspare[0]);
    i("spare1", a.skyspare[1], b.skyspare[1]);
    return d;
}

// Copies the sky block (the fields from skycolor on) of one record into another.
void setblock(RoomRecord& to, const RoomRecord& from)
{
    // This relies on the sky fields being the tail of RoomRecord: everything from skycolor to the
    // end is copied, and the fields before it, which belong to the room itself, stay as they are.
    // A field added after the block would be copied too.
    const size_t at = offsetof(RoomRecord, skycolor);
    std::memcpy(reinterpret_cast<char*>(&to) + at, reinterpret_cast<const char*>(&from) + at,
                sizeof(RoomRecord) - at);
}

// A block whose every value differs from the start values and from the other test blocks.
RoomRecord sample(int seed)
{
    // The fractions are sums of powers of two with few decimals (0.0625, 0.125, 30.25), so they
    // survive being printed with six decimals and read back, as the exact comparison in blockdiff
    // needs.
    RoomRecord r{};
    // Colours are packed as red, green, blue from the high byte down: seed 1 gives 11, 21, 31,
    // which is 0x0B151F. The seed must stay small enough for the channels to fit in a byte; the
    // lightning red of 200 + seed allows up to 55.
    r.skycolor = (10 + seed) * 65536 + (20 + seed) * 256 + 30 + seed;
    r.clouds = seed & 1;
    r.LightningFreq = 100 + seed;
    r.LightningCol = (200 + seed) * 65536 + 100 * 256 + 50;
    for (int k = 0; k < 3; k++)
    {
        r.Foglight[k] = 0.125f * (k + 1);
        r.Fogdark[k] = 0.25f + 0.0625f * k;
        r.campos[k] = 100.5f * (k + 1) + seed;
        // The three angles differ from one another, so a swap of two of them on the way to the
        // file or back shows up.
        r.camang[k] = 1000 * (k + 1) + seed;
    }
    r.FogAlpha = 0.75f;
    r.DistanceFog = 8.5f + seed;
    r.Fogheight = 30.25f;
    r.Fogbase = -12.5f;
    r.Heightfoggyness = 0.5f;
    r.RainType = 2;
    r.RainIntensity = 7 + seed;
    // The remainder keeps the type within 0 to 2, the range that is read without a warning.
    r.camtype = seed % 3;
    return r;
}

// Resets the global atmosphere, camera and water values. ROOM_readsky falls back on these for what
// a file lacks, so a value left over from another test would change its result.
void startvalues()
{
    skycolour = lightningcolour = 0;
    roomclouds = anyclouds = 0;
    lightninginterval = 0;
    Foglight[0] = 1.0f;
    Foglight[1] = Foglight[2] = 0;
    Fogdark[0] = Fogdark[1] = Fogdark[2] = 0;
    FogAlpha = 1.0f;
    DistanceFog = 10.2f;
    Fogheight = 20.0f;
    Fogbase = 0;
    Heightfoggyness = 0.00001f;
    RainType = RainIntensity = 0;
    roomcamtype = 0;
    for (int k = 0; k < 3; k++) roomcampos[k] = 0, roomcamang[k] = 0;
    xwavenormal = zwavenormal = wavenormalstrength = 0;
    ripplesize = ripplestrength = ripplegrow = rippleshrink = 0;
}

// Gives a test its own directory tree, log and world name, with rooms 0 to 2 cleared. The sky
// functions work on globals and on paths relative to the working directory, so both are put back
// afterwards.
class Sky : public ::testing::Test
{
  protected:
    fs::path dir, olddir;

    void SetUp() override
    {
        olddir = fs::current_path();
        // The process id and the test's name keep test processes that run at the same time out of
        // each other's files.
        dir = fs::temp_directory_path() / ("gw_sky_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was cut short may have left this directory behind, and an old sky.txt would
        // spoil the tests that start without one.
        fs::remove_all(dir);
        for (int r = 0; r < 3; r++) fs::create_directories(room(r));
        // The room files are looked up under data/World relative to the working directory, so it
        // has to be the test's own directory before any sky call.
        fs::current_path(dir);
        LOG_open((dir / "debug.log").string().c_str());
        strcpy(worldname, "TESTW");
        startvalues();
        for (int r = 0; r < 3; r++) setblock(Room[r], RoomRecord{});
    }
    void TearDown() override
    {
        startvalues();
        for (int r = 0; r < 3; r++) setblock(Room[r], RoomRecord{});
        LOG_close();
        // The working directory moves back before the tree is removed, so that the process is not
        // left standing in a deleted directory.
        fs::current_path(olddir);
        fs::remove_all(dir);
    }
    fs::path room(int n) const { return dir / "data/World/TESTW/Rooms" / ("room" + std::to_string(n)); }
    fs::path sky(int n) const { return room(n) / "sky.txt"; }
    // The stream is a temporary that closes at the end of the statement, so the whole text is on
    // disk before a test calls ROOM_readsky.
    void write(int n, const std::string& text) { std::ofstream(sky(n), std::ios::binary) << text; }
    std::string log()
    {
        // Messages may still sit in the log's buffer; without the flush the file could lack the
        // warning a test looks for.
        LOG_flush();
        return readfile(dir / "debug.log");
    }
};

// `text` with `what` replaced by `with`.
std::string replaced(std::string text, const std::string& what, const std::string& with)
{
    // Replaces the first match. Text without a match comes back unchanged, so `what` must be spelt
    // exactly as skyfile writes it.
    size_t at = text.find(what);
    if (at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}

// A file in the written layout with the given clouds word and water values.
std::string skyfile(const char* clouds, float water, int rain = 0)
{
    // The key xwavenormal stands twice in the layout: the first line holds xwavenormal and the
    // second zwavenormal, told apart by their order. The seven water values count up from `water`,
    // so 20 gives 20 to 26 and a value read into the wrong variable is noticed.
    char buf[1024];
    std::snprintf(
        buf, sizeof buf,
        "skycolor 1 2 3\nclouds\t%s\nLightningFreq. 4\nLightningCol 5 6 7\n Foglight\t0.1 0.2 0.3"
        "\n Fogdark\t0.4 0.5 0.6\n FogAlpha\t\t\t0.7\n DistanceFog\t\t8\n Fogheight\t\t9\n Fogbase\t\t\t10"
        "\n Heightfoggyness\t11\n RainType\t\t\t12\n RainIntensity\t%d\n xwavenormal\t%f\n xwavenormal\t%f"
        "\n wavenormalstrength\t%f\n ripplesize\t%f\n ripplestrength\t%f\n ripplegrow\t%f"
        "\n rippleshrink\t%f\n camtype 1\n campos 13 14 15\n camang 16 17 18",
        clouds, rain, (double)water, (double)water + 1, (double)water + 2, (double)water + 3,
        (double)water + 4, (double)water + 5, (double)water + 6);
    return buf;
}
} // namespace

TEST_F(Sky, WriteThenReadGivesTheSameBlock)
{
    RoomRecord edges = sample(0);
    edges.skycolor = 0x00FF00FF; // channels 255, 0, 255
    // A full green channel between two empty ones shows any spill into its neighbours.
    edges.LightningCol = 0x0000FF00;
    RoomRecord negative = sample(1);
    negative.Fogdark[0] = -0.5f;
    negative.Foglight[2] = -1.25f;
    negative.Fogbase = -300.0f;
    negative.campos[1] = -64.0f;
    const RoomRecord cases[] = {edges, negative, sample(2), sample(3), sample(4)}; // camtypes 0, 1, 2
    for (const RoomRecord& c : cases)
    {
        setblock(Room[1], c);
        ROOM_savesky(1);
        // The block is overwritten between the write and the read, so a reader that left it alone
        // would leave the seeded fields of sample(9) and fail the comparison.
        setblock(Room[1], sample(9));
        ROOM_readsky(1);
        EXPECT_EQ(blockdiff(Room[1], c), "") << readfile(sky(1));
    }
}

TEST_F(Sky, WriterLaysOutEveryKey)
{
    setblock(Room[0], sample(1));
    // The water values come from the globals and not from the room's block, so they are set here
    // separately.
    xwavenormal = 0.5f;
    zwavenormal = 0.25f;
    wavenormalstrength = 3;
    ripplesize = 4;
    ripplestrength = 5;
    ripplegrow = 6;
    rippleshrink = 7;
    ROOM_savesky(0);
    // The text must match byte for byte, tabs included. The angles 1001, 2001, 3001 of the block
    // appear as 2001 1001 3001, since the file holds the first two in swapped order.
    EXPECT_EQ(readfile(sky(0)),
              "skycolor 11 21 31\nclouds\ton\nLightningFreq. 101\nLightningCol 201 100 50"
              "\n Foglight\t0.125000 0.250000 0.375000\n Fogdark\t0.250000 0.312500 0.375000"
              "\n FogAlpha\t\t\t0.750000\n DistanceFog\t\t9.500000\n Fogheight\t\t30.250000"
              "\n Fogbase\t\t\t-12.500000\n Heightfoggyness\t0.500000\n RainType\t\t\t2"
              "\n RainIntensity\t8\n xwavenormal\t0.500000\n xwavenormal\t0.250000"
              "\n wavenormalstrength\t3.000000\n ripplesize\t4.000000\n ripplestrength\t5.000000"
              "\n ripplegrow\t6.000000\n rippleshrink\t7.000000\n camtype 1"
              "\n campos 101.500000 202.000000 302.500000\n camang 2001 1001 3001");
    // The text goes to a temporary file that is then renamed over sky.txt, so a successful write
    // leaves no .tmp behind.
    EXPECT_FALSE(fs::exists(sky(0).string() + ".tmp"));
}

TEST_F(Sky, CloudsWordInAnyCaseTurnsCloudsOn)
{
    const struct
    {
        const char* word;
        // The whole word has to match: "onn" begins with "on" and still counts as off, and so does
        // "1".
        int on;
    } cases[] = {{"ON", 1}, {"On", 1}, {"on", 1}, {"off", 0}, {"onn", 0}, {"1", 0}};
    for (const auto& c : cases)
    {
        // Reading a room with clouds off does not clear this flag, so without the reset the off
        // cases would still see the 1 of an earlier case.
        anyclouds = 0;
        write(0, skyfile(c.word, 0));
        ROOM_readsky(0);
        EXPECT_EQ(Room[0].clouds, c.on) << c.word;
        EXPECT_EQ(anyclouds, c.on) << c.word;
    }
    // A room with clouds off leaves `anyclouds` as an earlier room set it.
    write(0, skyfile("ON", 0));
    write(1, skyfile("off", 0));
    anyclouds = 0;
    ROOM_readsky(0);
    ROOM_readsky(1);
    EXPECT_EQ(anyclouds, 1);
}

TEST_F(Sky, LastRoomReadGivesTheWaterValues)
{
    write(0, skyfile("off", 10));
    write(1, skyfile("off", 20));
    ROOM_readsky(0);
    ROOM_readsky(1);
    // Listed in the order of the file, so element i should be 20 + i: zwavenormal 21, ripplesize
    // 23, rippleshrink 26. Room 0's values, 10 to 16, have been replaced because the rooms share
    // these globals.
    const float got[7] = {xwavenormal,    zwavenormal, wavenormalstrength, ripplesize,
                          ripplestrength, ripplegrow,  rippleshrink};
    for (int i = 0; i < 7; i++) EXPECT_FLOAT_EQ(got[i], 20.0f + i) << "water value " << i;
    // The block takes everything else, pitch, roll, yaw coming in as roll, pitch, yaw.
    EXPECT_EQ(Room[1].skycolor, 0x010203);
    EXPECT_EQ(Room[1].LightningCol, 0x050607);
    EXPECT_FLOAT_EQ(Room[1].Heightfoggyness, 11.0f);
    EXPECT_EQ(Room[1].RainType, 12);
    EXPECT_EQ(Room[1].camtype, 1);
    EXPECT_FLOAT_EQ(Room[1].campos[2], 15.0f);
    // The file's line is "camang 16 17 18"; its first two numbers change places in the block.
    EXPECT_EQ(Room[1].camang[0], 17);
    EXPECT_EQ(Room[1].camang[1], 16);
    EXPECT_EQ(Room[1].camang[2], 18);
}

TEST_F(Sky, MissingOrShortFileKeepsTheCurrentValues)
{
    // The atmosphere of a room applied before.
    const RoomRecord was = sample(2);
    setblock(Room[2], was);
    // Applying room 2 copies its block into the globals, which makes `was` the current atmosphere
    // that the reads below fall back on.
    ROOM_applysky(2);
    xwavenormal = 0.75f;

    // No file: a warning naming it, the current values, the water untouched.
    setblock(Room[0], sample(7));
    ROOM_readsky(0);
    // The block held sample(7) before the read, so a match with `was` shows that it was filled
    // from the current atmosphere and did not keep its old content.
    EXPECT_EQ(blockdiff(Room[0], was), "");
    EXPECT_FLOAT_EQ(xwavenormal, 0.75f);
    EXPECT_NE(log().find("WARNING : Cant find sky settings data\\World\\TESTW\\Rooms\\room0\\sky.txt"),
              std::string::npos);

    // A file that ends after the lightning frequency: what it lacks is current.
    write(1, "skycolor 9 8 7\nclouds\toff\nLightningFreq. 33\nLightningCol 1");
    ROOM_readsky(1);
    RoomRecord want = was;
    want.skycolor = 0x090807;
    want.clouds = 0;
    want.LightningFreq = 33;
    // The line breaks off after the red channel, so red becomes 1 while green and blue stay
    // current: 0xCA6432 turns into 0x016432.
    want.LightningCol = (1 << 16) | (was.LightningCol & 0xFFFF);
    EXPECT_EQ(blockdiff(Room[1], want), "");

    // Applying the room without a file writes a complete one.
    ROOM_applysky(0);
    // This has to stop the test: without a file ROOM_readsky would fall back on the current
    // values, which equal `was`, and the comparison below would pass all the same.
    ASSERT_TRUE(fs::exists(sky(0)));
    setblock(Room[0], RoomRecord{});
    ROOM_readsky(0);
    EXPECT_EQ(blockdiff(Room[0], was), "");
}

TEST_F(Sky, RainIntensityHeldToTheBlastTable)
{
    const struct
    {
        // The cases cover a value far above the limit, the limit of 998 itself, an ordinary value,
        // and a negative one, which is raised to 0.
        int file, held;
    } cases[] = {{2000000000, 998}, {998, 998}, {3, 3}, {-5, 0}};
    for (const auto& c : cases)
    {
        write(0, skyfile("off", 0, c.file));
        ROOM_readsky(0);
        EXPECT_EQ(Room[0].RainIntensity, c.held) << c.file;
    }
    EXPECT_NE(log().find("RainIntensity 2000000000, 998 used"), std::string::npos);
}

TEST_F(Sky, ColourChannelsAreHeldToAByte)
{
    // A red of 70,000 would overflow the packed word.
    write(0, replaced(skyfile("off", 0), "skycolor 1 2 3", "skycolor 70000 -4 300"));
    ROOM_readsky(0);
    // Out-of-range channels go to the nearest end of 0 to 255: 70000 becomes 255, -4 becomes 0 and
    // 300 becomes 255. Packed unclamped, 70000 * 65536 is about 4.6 billion, beyond a signed
    // 32-bit word.
    EXPECT_EQ(Room[0].skycolor, 0xFF00FF);
    EXPECT_EQ(Room[0].LightningCol, 0x050607);
}

TEST_F(Sky, ApplyMakesTheRoomCurrentAndRewritesItsFile)
{
    write(1, skyfile("ON", 5));
    ROOM_readsky(1);
    // With the file spoiled after the read, the values checked below can come only from the room's
    // block.
    write(1, "stale");
    ROOM_applysky(1);
    RoomRecord want = Room[1];
    // The atmosphere now holds the file's values.
    const struct
    {
        const char* name;
        // Held as doubles so that one table takes integers and floats alike; packed colours fit
        // exactly, and the tolerance below absorbs the float rounding of values such as 0.1.
        double got, file;
    } values[] = {
        {"skycolour", (double)skycolour, 0x010203},
        {"clouds", (double)roomclouds, 1},
        {"lightning interval", (double)lightninginterval, 4},
        {"lightning colour", (double)lightningcolour, 0x050607},
        {"fog light red", Foglight[0], 0.1},
        {"fog light green", Foglight[1], 0.2},
        {"fog light blue", Foglight[2], 0.3},
        {"fog dark red", Fogdark[0], 0.4},
        {"fog dark green", Fogdark[1], 0.5},
        {"fog dark blue", Fogdark[2], 0.6},
        {"fog alpha", FogAlpha, 0.7},
        {"distance fog", DistanceFog, 8},
        {"fog height", Fogheight, 9},
        {"fog base", Fogbase, 10},
        {"height fogginess", Heightfoggyness, 11},
        {"rain type", (double)RainType, 12},
        {"rain intensity", (double)RainIntensity, 0},
        {"camera type", (double)roomcamtype, 1},
        {"camera x", roomcampos[0], 13},
        {"camera y", roomcampos[1], 14},
        {"camera z", roomcampos[2], 15},
        {"camera roll", (double)roomcamang[0], 17},
        {"camera pitch", (double)roomcamang[1], 16},
        {"camera yaw", (double)roomcamang[2], 18},
    };
    for (const auto& v : values) EXPECT_NEAR(v.got, v.file, 1e-6) << v.name;
    // The file again holds the block.
    setblock(Room[1], RoomRecord{});
    ROOM_readsky(1);
    EXPECT_EQ(blockdiff(Room[1], want), "");
}

TEST_F(Sky, WriteThatFailsBeforeItsRenameLeavesTheOldFile)
{
    write(0, skyfile("off", 1));
    const std::string old = readfile(sky(0));
    // A directory that already has the temporary file's name makes opening that name for writing
    // fail, so the write stops before it touches sky.txt.
    fs::create_directory(sky(0).string() + ".tmp"); // the temporary file cannot be made
    setblock(Room[0], sample(3));
    ROOM_savesky(0);
    EXPECT_EQ(readfile(sky(0)), old);
    EXPECT_NE(log().find("WARNING : Cant write data\\World\\TESTW\\Rooms\\room0\\sky.txt"),
              std::string::npos);
}

// Only camera types 0 to 2 are known: another value in a room's file gets a warning naming the
// file and the room (the camera takes it as none), and the block keeps it as the file gives it, so
// writing the room back keeps the modder's value.
TEST_F(Sky, CameraTypeOutsideTheThreeKindsIsWarnedOfAndKept)
{
    const struct
    {
        const char* file;
        int kept;
        // The values 3 and -1 lie just outside the known range, while 2 and 0 are its ends and
        // must pass without a warning.
        bool warned;
    } cases[] = {{"7", 7, true}, {"-1", -1, true}, {"3", 3, true}, {"2", 2, false}, {"0", 0, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        // The log grows from case to case, so the search below covers just the text added by this
        // read.
        const size_t before = log().size();
        write(2, replaced(skyfile("off", 0), "camtype 1", std::string("camtype ") + c.file));
        ROOM_readsky(2);
        EXPECT_EQ(Room[2].camtype, c.kept);
        const std::string said = log().substr(before);
        const std::string warning =
            std::string("WARNING : data\\World\\TESTW\\Rooms\\room2\\sky.txt asks for camtype ") + c.file +
            " in room 2, none used";
        EXPECT_EQ(said.find(warning) != std::string::npos, c.warned) << said;
        // The campos line follows camtype in the file, so this shows that reading went on past the
        // unknown type.
        EXPECT_EQ(Room[2].campos[0], 13.0f) << "the rest of the file is read as before";
        ROOM_applysky(2);
        // The line breaks on both sides tie the match to the complete line, so 7 would not be
        // found inside a longer number.
        EXPECT_NE(readfile(sky(2)).find(std::string("\n camtype ") + c.file + "\n"), std::string::npos);
    }
}
