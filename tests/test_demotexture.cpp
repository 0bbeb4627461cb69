// test_demotexture.cpp: the demo's texture object: the choice of the device format nearest a
// bitmap's depth from above, and loads that fail or succeed.
#include <gtest/gtest.h>

#include "demo/demo.h"
#include "core/oswin.h"
#include "tests/renderfixture.h"
#include "tests/testutil.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using demo::TexFormat;

TexFormat rgb(int bits)
{
    return {bits, false, true, false, 0};
}

TexFormat choose(const std::vector<TexFormat>& offered, int wanted)
{
    TexFormat chosen{};
    for (const TexFormat& f : offered) demo::TEX_matchformat(&f, wanted, &chosen);
    return chosen;
}

TEST(DemoTextureFormat, TakesTheNearestDepthAtOrAboveTheBitmaps)
{
    const TexFormat pal8{8, false, false, true, 0}, pal4{4, false, false, true, 0};
    const TexFormat alpha32{32, true, true, false, 0}, notrgb16{16, false, false, false, 0};
    struct Case
    {
        const char* what;
        std::vector<TexFormat> offered;
        int wanted, bits;
    } cases[] = {
        {"24-bit bitmap, 16 and 32 offered", {rgb(16), rgb(32)}, 24, 32},
        {"24-bit bitmap, 32 then 16 offered", {rgb(32), rgb(16)}, 24, 32},
        {"16-bit bitmap takes 16 over 32", {rgb(32), rgb(16), rgb(24)}, 16, 16},
        {"nothing at or above: the first one offered stays", {rgb(16), rgb(15)}, 24, 16},
        {"8-bit bitmap takes the palettised 8-bit format", {rgb(16), pal8}, 8, 8},
        {"formats with alpha are skipped", {alpha32, rgb(16)}, 24, 16},
        {"palettes below 8 bits and non-RGB deep formats are skipped", {pal4, notrgb16}, 8, 0},
        {"nothing offered", {}, 24, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(choose(c.offered, c.wanted).bits, c.bits) << c.what;
}

TEST(DemoTextureLoad, AFailedLoadLeavesTheObjectEmptyAndAGoodOneGivesAHandle)
{
    TestDevice d;
    demo::TexObject t{};
    EXPECT_EQ(demo::TEX_loadbitmap(&t, d.device, "no/such/file.bmp"), 0);
    EXPECT_EQ(t.handle, nullptr);
    EXPECT_EQ(t.source, nullptr);
    EXPECT_EQ(demo::TEX_loadbitmap(&t, nullptr, "no/such/file.bmp"), 0);

    // A 2 x 1 24-bit bitmap, red then blue.
    std::vector<unsigned char> bmp = {'B', 'M', 62, 0, 0, 0, 0, 0, 0,   0,   54, 0, 0,  0, 40, 0,
                                      0,   0,   2,  0, 0, 0, 1, 0, 0,   0,   1,  0, 24, 0, 0,  0,
                                      0,   0,   8,  0, 0, 0, 0, 0, 0,   0,   0,  0, 0,  0, 0,  0,
                                      0,   0,   0,  0, 0, 0, 0, 0, 255, 255, 0,  0, 0,  0};
    std::string path = std::string(GW_BINARY_DIR) + "/demotexture.bmp";
    std::ofstream(path, std::ios::binary).write((const char*)bmp.data(), (std::streamsize)bmp.size());
    ASSERT_EQ(demo::TEX_loadbitmap(&t, d.device, path.c_str()), 1);
    EXPECT_NE(t.handle, nullptr);
    ASSERT_NE(t.source, nullptr);
    EXPECT_EQ(t.source[0], 0xFFFF0000u);
    EXPECT_EQ(t.source[1], 0xFF0000FFu);
    int w = 0, h = 0;
    PDEV_TextureFormat f{};
    PDEV_texturesize(t.handle, &w, &h, &f);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(f, PDEV_TEX_RGB565) << "the device's 32-bit format has alpha: 16-bit RGB is the one";
    demo::TEX_releasetexture(&t);
    EXPECT_EQ(t.handle, nullptr);
    EXPECT_EQ(t.source, nullptr);
}

// A room texture that is missing or empty draws a white wall: the file is named in the log, once
// however often the rooms in sight bring it back.
TEST(DemoTextureLoad, AMissingOrEmptyTextureIsNamedOnce)
{
    TestDevice d;
    const std::string base = std::string(GW_BINARY_DIR) + "/demotexture_named_" + std::to_string(getpid());
    const std::string logpath = base + ".log", empty = base + "_empty.bmp", missing = base + "_missing.bmp";
    std::ofstream(empty, std::ios::binary).close();
    LOG_open(logpath.c_str());
    demo::TexObject t{};
    for (int pass = 0; pass < 3; pass++)
    {
        EXPECT_EQ(demo::TEX_loadbitmap(&t, d.device, empty.c_str()), 0);
        EXPECT_EQ(demo::TEX_loadbitmap(&t, d.device, missing.c_str()), 0);
    }
    LOG_close();
    const std::string l = testutil::readfile(logpath);
    for (const std::string& name : {empty, missing})
    {
        const size_t at = l.find(name);
        ASSERT_NE(at, std::string::npos) << l;
        EXPECT_EQ(l.find(name, at + 1), std::string::npos) << "named once: " << l;
        const size_t start = l.rfind('\n', at);
        EXPECT_NE(l.substr(start, at - start).find("WARNING"), std::string::npos) << l;
    }
    EXPECT_NE(l.find(empty + "' is empty"), std::string::npos) << l;
    EXPECT_NE(l.find(missing + "' is missing"), std::string::npos) << l;
    std::filesystem::remove(empty);
    std::filesystem::remove(logpath);
}
} // namespace
