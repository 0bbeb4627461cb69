// test_clouds.cpp: the cloud layer: the reader of "clouds.txt" (counts cut to the cells and the
// tables, bad target numbers and types, fields without cells, no file), the drift and wrap of each
// direction, the fade, the texture morph on its 64 x 64 images, and the 5-6-5 write through a lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/globals.h"
#include "core/maths.h"
#include "core/oswin.h"
#include "core/settings.h"
#include "core/timer.h"
#include "platform/device3d.h"
#include "platform/video.h"
#include "render/textures.h"
#include "core/viewer.h"
#include "tests/renderfixture.h"
#include "tests/testutil.h"
#include "world/clouds.h"

namespace fs = std::filesystem;

namespace
{
// Fixture that gives each test its own directory tree under the system's temporary directory and
// makes it the working directory, because the reader looks for the cloud files by relative path.
// The cloud tables, the screen number and the 5-6-5 flag are globals shared by the tests, so
// TearDown has to put them back.
class Clouds : public ::testing::Test
{
  protected:
    fs::path dir, olddir;

    void SetUp() override
    {
        olddir = fs::current_path();
        // The process id and the test name in the path keep tests that run at the same time out of
        // each other's files.
        dir = fs::temp_directory_path() / ("gw_clouds_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "data/World/TESTW");
        fs::create_directories(dir / "data/clouds");
        fs::current_path(dir);
        LOG_open((dir / "debug.log").string().c_str());
        strcpy(worldname, "TESTW");
        MATHS_buildsintable();
        // A fixed seed makes anything drawn from rand the same on every run, so a failure can be
        // repeated.
        srand(1);
        for (const char* name : {"a", "b"})
        {
            // Target a is 100 in every byte and target b 200. The morph tests count on these flat
            // values: a working byte's next step then depends on its own value and its neighbours,
            // not on its place in the image.
            std::vector<char> image(CLOUDS_TARGETBYTES, name[0] == 'a' ? 100 : 200);
            std::ofstream(dir / "data/clouds" / (std::string(name) + ".raw"), std::ios::binary)
                .write(image.data(), (std::streamsize)image.size());
        }
    }
    void TearDown() override
    {
        // The clouds are freed and the globals reset first. The log is closed and the old working
        // directory restored before the tree is deleted, since neither an open file nor the
        // current directory should lie inside it.
        CLOUDS_freeclouds();
        noofclouds = 0;
        currentscreen = 0;
        cloud565 = 0;
        LOG_close();
        fs::current_path(olddir);
        fs::remove_all(dir);
    }
    // The stream is a temporary, so it is closed at the end of the statement and the text is on
    // disk before the test calls the reader. A second call replaces the earlier file.
    void write(const std::string& text) { std::ofstream(dir / "data/World/TESTW/clouds.txt") << text; }
    std::string log()
    {
        // Lines may still sit in the log's buffer, so they are flushed before the file is read
        // back. The log stays open for further lines.
        LOG_flush();
        return testutil::readfile(dir / "debug.log");
    }
};

// A field's lines.
std::string field(int count, int height, int x0, int z0, int sx, int sz, int nx, int nz, const char* dir,
                  const char* speed, const char* spin, int type)
{
    // The text starts with a blank line and has no newline at its end, so fields can be joined
    // with + and put straight after the FIELDS count. Speed and spin are passed as text and land
    // in the file as given; the type counts from 1.
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "\n\nclouds %d\nheight %d\nx0 %d\nz0 %d\nxsize %d\nzsize %d\nxcells %d\nzcells %d\n"
                  "direction %s\nspeed %s\nspin %s\ntype %d",
                  count, height, x0, z0, sx, sz, nx, nz, dir, speed, spin, type);
    return buf;
}

// Two targets and two types (the second "black"), then the fields.
std::string file(const std::string& fields, int nfields)
{
    // The caller states the number of fields apart from their text, so the two must be kept in
    // step. Target numbers count from 1 here, while the reader stores them from 0.
    return "TARGETS 2\ntarget a\ntarget b\n\nTYPES 2\ntype white\ntargets 1 2 1 2\ntype black\ntargets 2 1 2 "
           "1\n\nFIELDS " +
           std::to_string(nfields) + fields;
}
} // namespace

TEST_F(Clouds, ReaderCutsCountsAndDropsWhatTheTablesCannotHold)
{
    // In the first case 2 x 1 cells hold two of the five clouds asked for. In the last, 600 clouds
    // fit the 900 cells of either field, so it is the total of 1200 that meets the limit of 999
    // and not the cells.
    struct Case
    {
        const char* what;
        std::string fields;
        int nfields, clouds;
        const char* warning;
    } cases[] = {
        {"a count above the cells", field(5, 100, 0, 0, 10, 10, 2, 1, "N", "1", "on", 1), 1, 2, nullptr},
        {"a cell of no size", field(5, 100, 0, 0, 0, 10, 2, 2, "N", "1", "on", 1), 1, 0, "makes no clouds"},
        {"no cells", field(5, 100, 0, 0, 10, 10, 0, 2, "N", "1", "on", 1), 1, 0, "makes no clouds"},
        {"a type beyond the types", field(5, 100, 0, 0, 10, 10, 2, 2, "N", "1", "on", 3), 1, 0, "type 3"},
        {"type 0", field(5, 100, 0, 0, 10, 10, 2, 2, "N", "1", "on", 0), 1, 0, "type 0"},
        {"more than 999 over the fields",
         field(600, 100, 0, 0, 10, 10, 30, 30, "N", "1", "on", 1) +
             field(600, 100, 0, 0, 10, 10, 30, 30, "N", "1", "on", 2),
         2, 999, "more than 999 clouds"},
    };
    // The cases are read one after another with no free in between, so the exact counts also show
    // that a new reading replaces the last: the 2 clouds of the first case must be gone in the
    // second.
    for (const Case& c : cases)
    {
        write(file(c.fields, c.nfields));
        CLOUDS_readclouds();
        EXPECT_EQ(noofclouds, c.clouds) << c.what;
        EXPECT_EQ(noofcloudtargets, 2) << c.what;
        EXPECT_EQ(noofcloudtypes, 2) << c.what;
        if (c.warning)
        {
            EXPECT_NE(log().find(c.warning), std::string::npos) << c.what;
        }
    }
}

// One field with numbers that differ on each axis, so that a swapped axis or sign shows. In x it
// runs from -100 up by 12 cells of 100 to 1100; in z it runs from 400 down by 10 cells of 80 to
// -400.
TEST_F(Clouds, ReaderPlacesEachCloudInsideItsField)
{
    cloudtrace = 1;
    write(file(field(40, 170, -100, 400, 100, 80, 12, 10, "NE", "2.5", "on", 2), 1));
    CLOUDS_readclouds();
    cloudtrace = 0;
    ASSERT_EQ(noofclouds, 40);
    EXPECT_EQ(clouds[0].mesh, 0) << "record 0 stays empty";
    bool mirrored = false;
    for (int i = 1; i <= noofclouds; i++)
    {
        const Cloud& c = clouds[i];
        EXPECT_EQ(c.mesh, 1);
        // The file's type 2 is stored as index 1.
        EXPECT_EQ(c.type, 1);
        EXPECT_EQ(c.direction, 1);
        EXPECT_FLOAT_EQ(c.speed, 2.5f);
        EXPECT_FLOAT_EQ(c.halfx, 50);
        EXPECT_FLOAT_EQ(c.halfz, 40);
        EXPECT_FLOAT_EQ(c.xmin, -100);
        EXPECT_FLOAT_EQ(c.xmax, 1100);
        EXPECT_FLOAT_EQ(c.zmin, -400);
        EXPECT_FLOAT_EQ(c.zmax, 400);
        // The heights accepted around the field's 170 are 145, 155, 165, 175 and 185: steps of 10
        // that end in 5.
        EXPECT_TRUE(c.position[1] >= 145 && c.position[1] <= 185 && (int)c.position[1] % 10 == 5)
            << c.position[1];
        EXPECT_GE(c.position[0], -100 + 50) << "x0 and half a cell at least";
        EXPECT_LT(c.position[0], 1100 + 50);
        // The first cell in z reaches from 400 to 320, so its centre at 360 is the highest z
        // allowed. The lower bound lies half a cell beyond zmin, as the upper x bound lies half a
        // cell beyond xmax.
        EXPECT_LE(c.position[2], 360);
        EXPECT_GT(c.position[2], -400 - 40);
        EXPECT_TRUE(c.mirror >= 0 && c.mirror <= 3);
        // One mirrored cloud among the 40 is enough. With spin off the mirror must be 0, which the
        // test of the oversized tables checks.
        mirrored |= c.mirror != 0;
    }
    EXPECT_TRUE(mirrored);
    const std::string text = log();
    int lines = 0;
    // Stepping on by one character after a match keeps find from returning the same line for ever.
    // One trace line is expected for each of the 40 clouds, with the type already counted from 0.
    for (size_t at = 0; (at = text.find("\n creating cloud type= 1", at)) != std::string::npos; at++) lines++;
    EXPECT_EQ(lines, 40);
    // The type named "black" has the blend flag off and the other has it on; the draw test shows
    // what the flag changes.
    EXPECT_EQ(cloudtypes[1].blend, 0);
    EXPECT_EQ(cloudtypes[0].blend, 1);
    EXPECT_EQ(cloudtypes[1].targets[0], 1);
}

TEST_F(Clouds, BadTargetNumbersLeaveTheirSlotsUnusedAndShortTargetsAreZero)
{
    // Target "c" is not there; type 1 names targets 0 and 9 of 3.
    write("TARGETS 3\ntarget a\ntarget b\ntarget c\n\nTYPES 1\ntype white\ntargets 1 0 9 3\n\nFIELDS 0");
    CLOUDS_readclouds();
    ASSERT_EQ(noofcloudtargets, 3);
    ASSERT_EQ(noofcloudtypes, 1);
    // Numbers 1 and 3 become 0 and 2. Target 3 remains a valid target though its image file is
    // missing: it keeps its place in the table with an image of zeros, so the numbers of other
    // targets do not shift.
    const uint8_t want[4] = {0, CLOUDS_NOTARGET, CLOUDS_NOTARGET, 2};
    for (int k = 0; k < 4; k++) EXPECT_EQ(cloudtypes[0].targets[k], want[k]) << "slot " << k;
    for (int i = 0; i < CLOUDS_TARGETBYTES; i++) ASSERT_EQ(cloudtargets[2][i], 0) << i;
    EXPECT_NE(log().find("names target 9 of 3"), std::string::npos);
    EXPECT_NE(log().find("cloud target data\\clouds\\c.raw has 0 of 12288 bytes"), std::string::npos);

    // A slot without a target keeps the working image and gives the next morph a new slot.
    cloudtypes[0].slot = 1;
    // Slot 1 is one of the two without a target. The countdown starts well above 1, so the 1
    // expected below can come only from the morph cutting it short.
    cloudtypes[0].countdown = 50;
    std::vector<uint8_t> before(cloudtypes[0].sysaddress, cloudtypes[0].sysaddress + 4 * CLOUDS_PIXELS);
    CLOUDS_morphtype(0);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), cloudtypes[0].sysaddress));
    EXPECT_EQ(cloudtypes[0].countdown, 1);
}

TEST_F(Clouds, MissingFileAndTablesBeyondTheirSize)
{
    // No clouds.txt has been written yet, so this reading meets a missing file: it must leave the
    // counts at 0 and log the path.
    CLOUDS_readclouds();
    EXPECT_EQ(noofclouds, 0);
    EXPECT_EQ(noofcloudtypes, 0);
    EXPECT_NE(log().find("WARNING : Cant find clouds data\\World\\TESTW\\clouds.txt"), std::string::npos);

    // 17 targets and 9 types: the surplus records are read and dropped, the field still found.
    std::string text = "TARGETS 17\n";
    // The types name target 17, the one beyond the 16 kept, so their last slot must come out
    // unused. The field names type 8, the last one kept, which is index 7; it is found only if the
    // reader has passed over the ninth type's lines as well.
    for (int i = 0; i < 17; i++) text += "target a\n";
    text += "\nTYPES 9\n";
    for (int i = 0; i < 9; i++) text += "type white\ntargets 1 2 3 17\n";
    write(text + "\nFIELDS 1" + field(3, 100, 0, 0, 10, 10, 2, 2, "E", "1", "off", 8));
    CLOUDS_readclouds();
    EXPECT_EQ(noofcloudtargets, 16);
    EXPECT_EQ(noofcloudtypes, 8);
    EXPECT_EQ(cloudtypes[7].targets[3], CLOUDS_NOTARGET);
    ASSERT_EQ(noofclouds, 3);
    EXPECT_EQ(clouds[1].type, 7);
    EXPECT_EQ(clouds[1].mirror, 0) << "spin off";
}

TEST_F(Clouds, UpdateMovesWrapsAndFades)
{
    noofclouds = 0;
    // All clouds move by 1 in a box of x 0..100 and z -100..0. East: 99.5 + 1 is 100.5, past 100,
    // so x becomes 0 exactly and the half unit over is dropped. A diagonal moves the full 1 on
    // both axes, and north is toward greater z.
    struct Case
    {
        const char* what;
        int direction;
        float x, z, wantx, wantz;
    } cases[] = {
        {"east past the x maximum", 2, 99.5f, 0, 0, 0},
        {"west past the x minimum", 6, 0.5f, 0, 100, 0},
        {"north-west", 7, 50, -50, 49, -49},
        {"north-east", 1, 50, -50, 51, -49},
        {"south past the z minimum", 4, 50, -99.5f, 50, 0},
        {"still", -1, 50, 0, 50, 0},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        // Clouds are numbered from 1, so the index is raised before use and case i is cloud i + 1
        // in the checks.
        Cloud& cl = clouds[++n];
        cl = Cloud{};
        cl.direction = c.direction;
        cl.speed = 1;
        cl.position[0] = c.x;
        cl.position[2] = c.z;
        cl.xmin = 0;
        cl.xmax = 100;
        cl.zmin = -100;
        cl.zmax = 0;
    }
    noofclouds = n;
    CLOUDS_updateclouds();
    for (int i = 0; i < n; i++)
    {
        EXPECT_FLOAT_EQ(clouds[i + 1].position[0], cases[i].wantx) << cases[i].what;
        EXPECT_FLOAT_EQ(clouds[i + 1].position[2], cases[i].wantz) << cases[i].what;
    }
    // The fade is |z| / 6, at most 255.
    clouds[1].direction = -1;
    // The cloud is set to stand still first, so that no drift changes the z just given. The
    // quotient is cut, not rounded: 59 / 6 is 9.83 and gives 9, while 5000 / 6 is 833 and is held
    // at 255.
    const float zs[] = {-30, 59, -5000};
    const int fades[] = {5, 9, 255};
    for (int k = 0; k < 3; k++)
    {
        clouds[1].position[2] = zs[k];
        CLOUDS_updateclouds();
        EXPECT_EQ(clouds[1].fade, fades[k]) << zs[k];
    }
    noofclouds = 0;
}

namespace
{
// One type over targets a (all 100) and b (all 200), read from a file, its working image filled
// with `start` and its four slots all on target `target` (0 or 1).
void onetype(Clouds& t, uint8_t start, int target)
{
    (void)t;
    // The reading comes first because it sets up the type and its working image; filling the image
    // or the slots before it would be lost. With all four slots on one target, the result does not
    // depend on which slot the morph has picked. The memset fills the fourth byte of each pixel
    // too.
    CLOUDS_readclouds();
    ASSERT_EQ(noofcloudtypes, 1);
    memset(cloudtypes[0].sysaddress, start, 4 * CLOUDS_PIXELS);
    for (uint8_t& s : cloudtypes[0].targets) s = (uint8_t)target;
    cloudtypes[0].countdown = 50;
}
// The working image has four bytes to a pixel, with c from 0 to 2 choosing the colour. Pixel (63,
// 20) starts at 4 * (20 * 64 + 63) = 5372.
int byteat(int x, int y, int c = 0)
{
    return cloudtypes[0].sysaddress[4 * (y * CLOUDS_SIDE + x) + c];
}
} // namespace

TEST_F(Clouds, MorphStepsEveryByteButHoldsDarkHolesAndBrightCores)
{
    write("TARGETS 2\ntarget a\ntarget b\n\nTYPES 1\ntype white\ntargets 1 1 1 1\n\nFIELDS 0");
    // One morph moves a byte by 1 toward its target. An inner byte that is dark among dark ones,
    // or bright among bright ones, is held when the target would pull it toward the middle: 5
    // stays 5 though the target is 100. Border pixels are not held, so there 5 becomes 6.
    struct Case
    {
        const char* what;
        uint8_t start;
        int target;
        int inner, border; // after one morph
    } cases[] = {
        {"dark among dark toward a brighter target", 5, 0, 5, 6},
        {"bright among bright toward a darker target", 200, 0, 200, 199},
        {"bright toward a brighter target", 190, 1, 191, 191},
        {"mid grey", 50, 0, 51, 51},
    };
    for (const Case& c : cases)
    {
        onetype(*this, c.start, c.target);
        CLOUDS_morphtype(0);
        EXPECT_EQ(byteat(10, 10), c.inner) << c.what;
        EXPECT_EQ(byteat(10, 10, 2), c.inner) << c.what;
        // A corner, the right column and the bottom row are looked at, in different colours, since
        // each edge is a place where a pixel lacks neighbours.
        EXPECT_EQ(byteat(0, 0), c.border) << c.what;
        EXPECT_EQ(byteat(63, 20), c.border) << c.what;
        EXPECT_EQ(byteat(20, 63, 1), c.border) << c.what;
        EXPECT_EQ(cloudtypes[0].sysaddress[3], c.start) << "the fourth byte is not a colour";
        CLOUDS_freeclouds();
    }
}

TEST_F(Clouds, FewMovedBytesEndTheTarget)
{
    write("TARGETS 2\ntarget a\ntarget b\n\nTYPES 1\ntype white\ntargets 1 2 1 2\n\nFIELDS 0");
    // Equal to its target but for nine bytes: the target ends, and the next morph picks a new slot.
    onetype(*this, 100, 0);
    // These are the red bytes of the first nine pixels of the top row. They are border pixels, so
    // each one surely steps from 90 to 91 and counts as moved; all the other bytes already equal
    // the target's 100.
    for (int i = 0; i < 9; i++) cloudtypes[0].sysaddress[4 * i] = 90;
    cloudtypes[0].slot = 2;
    CLOUDS_morphtype(0);
    EXPECT_EQ(cloudtypes[0].countdown, 1);
    // The morph that ends a target leaves the slot alone and only sets the countdown to 1. The
    // change of slot comes with the following morph, which must not pick slot 2 again.
    EXPECT_EQ(cloudtypes[0].slot, 2);
    CLOUDS_morphtype(0);
    EXPECT_NE(cloudtypes[0].slot, 2);
    EXPECT_GE(cloudtypes[0].countdown, 1);
    EXPECT_LE(cloudtypes[0].countdown, 200);
    // Ten moved bytes keep it.
    onetype(*this, 100, 0);
    for (int i = 0; i < 10; i++) cloudtypes[0].sysaddress[4 * i] = 90;
    CLOUDS_morphtype(0);
    // The ordinary course: the countdown falls by one for each morph, from 50 to 49.
    EXPECT_EQ(cloudtypes[0].countdown, 49);
}

TEST_F(Clouds, OneTypeMorphsEachFrameAndOnlyInPlay)
{
    write("TARGETS 1\ntarget a\n\nTYPES 2\ntype white\ntargets 1 1 1 1\ntype black\ntargets 1 1 1 "
          "1\n\nFIELDS 0");
    CLOUDS_readclouds();
    ASSERT_EQ(noofcloudtypes, 2);
    // The counter is advanced before it is used, so from 0 the first update morphs type 1 and the
    // second wraps round to type 0. The countdowns are set high so that no target ends during the
    // test.
    cloudtypecounter = 0;
    for (CloudType& t : cloudtypes) t.countdown = 50;
    currentscreen = 0;
    CLOUDS_updateclouds(); // type 1
    EXPECT_EQ(cloudtypes[0].sysaddress[0], 0);
    EXPECT_EQ(cloudtypes[1].sysaddress[0], 1);
    CLOUDS_updateclouds(); // type 0
    EXPECT_EQ(cloudtypes[0].sysaddress[0], 1);
    EXPECT_EQ(cloudtypes[1].sysaddress[0], 1);
    // The counter goes from 0 to 1, which would be type 1's turn, yet that type's byte stays at 1.
    currentscreen = 3; // a menu: the counter turns, nothing morphs
    CLOUDS_updateclouds();
    EXPECT_EQ(cloudtypecounter, 1);
    EXPECT_EQ(cloudtypes[1].sysaddress[0], 1);
}

TEST_F(Clouds, MorphWritesFiveSixFiveThroughALock)
{
    // The surfaces merely point into these two vectors, so the device made over them is released
    // before the vectors go out of scope.
    std::vector<uint32_t> pixels(640 * 480);
    std::vector<float> depth(640 * 480);
    PVID_Surface zbuffer{};
    zbuffer.refs = 1;
    zbuffer.width = 640;
    zbuffer.height = 480;
    zbuffer.depth = depth.data();
    PVID_Surface target{};
    target.refs = 1;
    target.width = 640;
    target.height = 480;
    target.bpp = 16;
    target.pixels = pixels.data();
    target.attached = &zbuffer;
    Device3D* device = nullptr;
    ASSERT_EQ(PDEV_createdevice(&target, &device), PDEV_OK);

    write("TARGETS 1\ntarget b\n\nTYPES 1\ntype white\ntargets 1 1 1 1\n\nFIELDS 0");
    CLOUDS_readclouds();
    for (int side : {64, 32})
    {
        Texture3D* tex = nullptr;
        ASSERT_EQ(PDEV_createtexture(device, side, side, PDEV_TEX_RGB565, &tex), PDEV_OK);
        TextureRecord record{};
        record.texture = tex;
        cloudtypes[0].texture = &record;
        cloudtypes[0].countdown = 50;
        memset(cloudtypes[0].sysaddress, 0, 4 * CLOUDS_PIXELS);
        // The red 247 is above target b's 200, so it steps down; its neighbours are dark, so it is
        // not held as a bright core.
        cloudtypes[0].sysaddress[4 * 65 + 0] = 0xF7; // red of pixel (1, 1), before this morph
        cloud565 = 1;
        CLOUDS_morphtype(0);
        void* p = nullptr;
        int pitch = 0;
        ASSERT_EQ(PDEV_locktexture(tex, &p, &pitch), PDEV_OK);
        // The pitch is in bytes, so it is added to a byte pointer before the cast to 16-bit
        // pixels.
        const uint16_t* row1 = reinterpret_cast<const uint16_t*>(static_cast<uint8_t*>(p) + pitch);
        if (side == 64)
        {
            // Every byte stepped from 0 to 1 but the red 0xF7, which stepped down to 0xF6.
            EXPECT_EQ(row1[1], (uint16_t)(0xF0 << 8)) << "5-6-5 of (0xF6, 1, 1)";
            EXPECT_EQ(row1[0], 0u);
        }
        else
        {
            EXPECT_EQ(row1[1], 0u) << "a texture of another size is not written";
        }
        PDEV_unlocktexture(tex);
        // The type points at a record local to this loop, so the pointer is cleared before the
        // record and its texture are gone.
        cloudtypes[0].texture = nullptr;
        PDEV_releasetexture(tex);
    }
    PDEV_release(device);
}

namespace
{
// A 24-bit BMP of side x side pixels, every pixel 0xRRGGBB.
void writebmp(const fs::path& p, int side, uint32_t rgb)
{
    // The 54 bytes are the 14-byte file header and the 40-byte info header of a BMP, whose numbers
    // are stored lowest byte first.
    std::vector<uint8_t> b(54, 0);
    auto put32 = [&](size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(v >> (8 * i));
    };
    // BMP rows are padded to a multiple of four bytes: a side of 5 gives 15 bytes, rounded up to
    // 16. Sides 8, 32 and 64 need no padding.
    const int row = (side * 3 + 3) & ~3;
    b[0] = 'B';
    b[1] = 'M';
    put32(2, 54 + row * side);
    put32(10, 54);
    put32(14, 40);
    put32(18, side);
    put32(22, side);
    b[26] = 1;
    b[28] = 24;
    put32(34, row * side);
    for (int y = 0; y < side; y++)
    {
        for (int x = 0; x < side; x++)
        {
            // BMP pixels are stored blue, green, red. Rows run from the bottom up, which makes no
            // difference to an image of one colour.
            b.push_back((uint8_t)rgb);
            b.push_back((uint8_t)(rgb >> 8));
            b.push_back((uint8_t)(rgb >> 16));
        }
        for (int k = side * 3; k < row; k++) b.push_back(0);
    }
    std::ofstream(p, std::ios::binary).write((const char*)b.data(), (std::streamsize)b.size());
}
} // namespace

TEST_F(Clouds, TypeTexturesGiveTheWorkingImageAndTheMorphWritesThemBack)
{
    std::vector<uint32_t> pixels(640 * 480);
    std::vector<float> depth(640 * 480);
    PVID_Surface zbuffer{};
    zbuffer.refs = 1;
    zbuffer.width = 640;
    zbuffer.height = 480;
    zbuffer.depth = depth.data();
    PVID_Surface screen{};
    screen.refs = 1;
    screen.width = 640;
    screen.height = 480;
    screen.bpp = 16;
    screen.pixels = pixels.data();
    screen.attached = &zbuffer;
    Device3D* device = nullptr;
    ASSERT_EQ(PDEV_createdevice(&screen, &device), PDEV_OK);
    // The texture loading takes no device argument, so the global has to be set before it.
    d3ddevice = device;
    fs::create_directories(dir / "data/textures");
    writebmp(dir / "data/textures/default.bmp", 8, 0);
    writebmp(dir / "data/clouds/black0.bmp", 64, 0x8040F8); // the blending type's
    writebmp(dir / "data/clouds/white0.bmp", 32, 0xFFFFFF); // the "black" type's, of another size

    cloudtrace = 1;
    write("TARGETS 1\ntarget a\n\nTYPES 2\ntype white\ntargets 1 1 1 1\ntype black\ntargets 1 1 1 "
          "1\n\nFIELDS 0");
    CLOUDS_readclouds();
    CLOUDS_loadtypetextures();
    cloudtrace = 0;
    ASSERT_EQ(noofcloudtypes, 2);
    const std::string text = log();
    int locks = 0;
    for (size_t at = 0; (at = text.find("\n cool lock", at)) != std::string::npos; at++) locks++;
    EXPECT_EQ(locks, 2);
    EXPECT_NE(text.find("\n\t\t\t\tCloud format = 16 BPP"), std::string::npos) << text;
    EXPECT_NE(text.find("\n\t\t\t\t\tR mask = F800 "), std::string::npos);
    EXPECT_NE(text.find("cloud type 2 texture is 32 x 32, not morphed"), std::string::npos);
    EXPECT_EQ(cloud565, 1);
    EXPECT_EQ(cloudtypes[0].countdown, 1);
    EXPECT_EQ(cloudtypes[1].countdown, 1);
    // The 5-6-5 pixels of 0x8040F8 as working bytes.
    EXPECT_EQ(cloudtypes[0].sysaddress[0], 0x80);
    EXPECT_EQ(cloudtypes[0].sysaddress[1], 0x40);
    EXPECT_EQ(cloudtypes[0].sysaddress[2], 0xF8);
    EXPECT_EQ(cloudtypes[1].sysaddress[0], 0) << "another size is not read";

    // A morph toward target a (all 100) steps a border byte and writes the texture again.
    CLOUDS_morphtype(0);
    void* p = nullptr;
    int pitch = 0;
    ASSERT_EQ(PDEV_locktexture(cloudtypes[0].texture->texture, &p, &pitch), PDEV_OK);
    // One step toward 100 takes 0x80 to 0x7F, 0x40 to 0x41 and 0xF8 to 0xF7. As 5-6-5 that is 15,
    // 16 and 30, or 0x7A1E, against 0x821F before, so a texture that was not written again fails
    // the check.
    uint8_t rgbx[4] = {0x7F, 0x41, 0xF7, 0};
    uint16_t want = 0;
    PIXEL_rgbxto565(rgbx, &want, 1);
    EXPECT_EQ(static_cast<uint16_t*>(p)[0], want);
    PDEV_unlocktexture(cloudtypes[0].texture->texture);

    // The textures are deleted while their device still exists, and the global is cleared before
    // the device is released.
    CLOUDS_deletetypetextures();
    EXPECT_EQ(cloudtypes[0].texture, nullptr);
    d3ddevice = nullptr;
    PDEV_release(device);
}

TEST_F(Clouds, DrawStatesFollowTheBlendFlagAndMirrorsFlipTheQuad)
{
    TestDevice dev(64, 64, true);
    // The content's quad: x -1..1, z -1..1, its normal down, so it is seen from below.
    TestMesh quad({TestGroup({{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}}, {0, 1, 2, 0, 2, 3})});
    CloudStatic& s = cloudstatics[1];
    s.mesh = quad.m;
    // Drawing writes the placed corners into the mesh's vertices, so the unplaced ones are kept in
    // a copy for it to start from in each case.
    std::vector<Float3> store(quad.m.vertices, quad.m.vertices + 4);
    s.meshverts = store.data();
    write("TARGETS 1\ntarget a\n\nTYPES 2\ntype white\ntargets 1 1 1 1\ntype black\ntargets 1 1 1 "
          "1\n\nFIELDS 0");
    CLOUDS_readclouds();
    playerno = 1;
    viewer[1] = Viewer{};
    // Corner (-1, -1) is scaled by the half sizes 10 and 20 and moved to (0, 100), which gives
    // (-10, 80). Mirror bit 2 flips x and gives 10; bit 1 flips z and gives 120. The blending type
    // multiplies the screen by its colour and fades by adding specular 0x40, the fade of 64; the
    // black type adds light and fades by dimming diffuse to 255 - 64 = 0xBF.
    struct Case
    {
        const char* what;
        int type, mirror, fade;
        int src, dest;
        uint32_t diffuse, specular;
        float x0, z0; // where stored corner 0 (-1, -1) lands
    } cases[] = {
        {"blending type", 0, 0, 64, PDEV_BLEND_ZERO, PDEV_BLEND_SRCCOLOR, 0xFFFFFFFFu, 0xFF404040u, -10, 80},
        {"black type", 1, 0, 64, PDEV_BLEND_SRCALPHA, PDEV_BLEND_ONE, 0xFFBFBFBFu, 0xFF000000u, -10, 80},
        {"x mirrored", 0, 2, 0, PDEV_BLEND_ZERO, PDEV_BLEND_SRCCOLOR, 0xFFFFFFFFu, 0xFF000000u, 10, 80},
        {"z mirrored", 0, 1, 0, PDEV_BLEND_ZERO, PDEV_BLEND_SRCCOLOR, 0xFFFFFFFFu, 0xFF000000u, -10, 120},
        {"both mirrored", 0, 3, 0, PDEV_BLEND_ZERO, PDEV_BLEND_SRCCOLOR, 0xFFFFFFFFu, 0xFF000000u, 10, 120},
    };
    for (const Case& c : cases)
    {
        Cloud& cl = clouds[1];
        cl = Cloud{};
        cl.mesh = 1;
        cl.type = c.type;
        cl.mirror = c.mirror;
        cl.fade = c.fade;
        cl.halfx = 10;
        cl.halfz = 20;
        cl.position[0] = 0;
        cl.position[1] = 50;
        cl.position[2] = 100;
        noofclouds = 1;
        // Depth writing is switched on beforehand so that the check after drawing can tell whether
        // the cloud drawing hands it back switched on.
        PDEV_setstate(dev.device, PDEV_ZWRITEENABLE, 1);
        PDEV_beginscene(dev.device);
        CLOUDS_drawclouds(dev.device, 32, 32);
        PDEV_endscene(dev.device);
        EXPECT_EQ(PDEV_getstate(dev.device, PDEV_ZWRITEENABLE), 1) << c.what;
        EXPECT_EQ(PDEV_getstate(dev.device, PDEV_ALPHABLENDENABLE), 1) << c.what;
        EXPECT_EQ(PDEV_getstate(dev.device, PDEV_SPECULARENABLE), 1) << c.what;
        EXPECT_EQ(PDEV_getstate(dev.device, PDEV_SRCBLEND), c.src) << c.what;
        EXPECT_EQ(PDEV_getstate(dev.device, PDEV_DESTBLEND), c.dest) << c.what;
        EXPECT_FLOAT_EQ(s.mesh.vertices[0].x, c.x0) << c.what;
        EXPECT_FLOAT_EQ(s.mesh.vertices[0].z, c.z0) << c.what;
        EXPECT_FLOAT_EQ(s.mesh.vertices[0].y, 50) << c.what;
        // Seen from below only while the winding is kept: no mirror or both.
        const bool drawn = c.mirror == 0 || c.mirror == 3;
        EXPECT_EQ(s.mesh.drawfacecount[0] > 0, drawn) << c.what;
        // When no face is drawn, the buffer's colours say nothing about this case.
        if (drawn)
        {
            EXPECT_EQ(s.mesh.verticesbuffer[0][0].diffuse, c.diffuse) << c.what;
            EXPECT_EQ(s.mesh.verticesbuffer[0][0].specular, c.specular) << c.what;
        }
    }
    // The cloud static is a global and would keep pointing at this test's local vertices, so it is
    // emptied before they are destroyed.
    noofclouds = 0;
    s.mesh = Mesh{};
    s.meshverts = nullptr;
}
