// test_demotexture.cpp: the demo's texture object: the choice of the device format nearest a
// bitmap's depth from above, and loads that fail or succeed.
#include <gtest/gtest.h>

#include "demo/demo.h"
#include "core/oswin.h"
#include "core/settings.h"
#include "tests/renderfixture.h"
#include "tests/testutil.h"
#include "platform/bitmap.h"
#include "platform/device3d.h"
#include "platform/video.h"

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

// A display for the test device's target: a texture is loaded only where the device has one.
struct DisplayedDevice : TestDevice
{
    PVID_Display* display = nullptr;
    DisplayedDevice(int w = 16, int h = 16) : TestDevice(w, h)
    {
        EXPECT_EQ(PVID_createdisplay(nullptr, &display), PVID_OK);
        target.display = display;
    }
    ~DisplayedDevice() { PVID_releasedisplay(display); }
};

void put(std::vector<unsigned char>& b, uint32_t v, int n)
{
    for (int i = 0; i < n; i++) b.push_back((unsigned char)(v >> (8 * i)));
}

// The file and info headers of an uncompressed w x h bitmap of `bits` a pixel whose pixels start
// at `offset` and fill `pixelbytes`, with `colours` table entries.
std::vector<unsigned char> bmpheaders(int w, int h, int bits, uint32_t offset, uint32_t pixelbytes,
                                      uint32_t colours)
{
    std::vector<unsigned char> b = {'B', 'M'};
    put(b, offset + pixelbytes, 4);
    put(b, 0, 4);
    put(b, offset, 4);
    put(b, 40, 4);
    put(b, (uint32_t)w, 4);
    put(b, (uint32_t)h, 4);
    put(b, 1, 2);
    put(b, (uint32_t)bits, 2);
    put(b, 0, 4);
    put(b, pixelbytes, 4);
    put(b, 2835, 4);
    put(b, 2835, 4);
    put(b, colours, 4);
    put(b, 0, 4);
    return b;
}

// An uncompressed 8-bit bitmap, rows top to bottom in `index`, with the colour table given.
std::vector<unsigned char> bmp8(int w, int h, const std::vector<uint8_t>& index,
                                const std::vector<uint32_t>& table)
{
    int row = (w + 3) / 4 * 4;
    std::vector<unsigned char> b =
        bmpheaders(w, h, 8, 54 + 4 * (uint32_t)table.size(), (uint32_t)(row * h), (uint32_t)table.size());
    for (uint32_t c : table) put(b, c & 0xFFFFFF, 4); // blue, green, red, 0
    for (int y = h - 1; y >= 0; y--)
    {
        for (int x = 0; x < w; x++) b.push_back(index[(size_t)y * w + x]);
        for (int x = w; x < row; x++) b.push_back(0);
    }
    return b;
}

std::string writebmp(const char* name, const std::vector<unsigned char>& bytes)
{
    std::string path = std::string(GW_BINARY_DIR) + "/" + name;
    std::ofstream(path, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
    return path;
}

TEST(DemoTextureLoad, AnEightBitBitmapLoadsAsPaletteIndicesAndDrawsInItsTableColours)
{
    DisplayedDevice d(16, 16);
    // 2 x 2: red, green / blue, red again; the table's fourth entry (grey) is unused.
    std::string path =
        writebmp("demotexture8.bmp", bmp8(2, 2, {0, 1, 2, 0}, {0xFF0000, 0x00FF00, 0x0000FF, 0x808080}));
    demo::TexObject t{};
    ASSERT_EQ(demo::TEX_loadbitmap(&t, d.device, path.c_str()), 1);
    PDEV_TextureFormat f{};
    PDEV_texturesize(t.handle, nullptr, nullptr, &f);
    EXPECT_EQ(f, PDEV_TEX_PAL8) << "an 8-bit bitmap takes the device's palettised format";
    ASSERT_NE(t.palette, nullptr);
    EXPECT_EQ(PVID_paletteentry(t.palette, 0), 0xFF0000u);
    EXPECT_EQ(PVID_paletteentry(t.palette, 2), 0x0000FFu);
    EXPECT_EQ(PVID_paletteentry(t.palette, 3), 0x808080u);
    EXPECT_EQ(PVID_paletteentry(t.palette, 4), 0u) << "entries past the table are black";

    // Drawn over the whole 16 x 16 target, each texel covers an 8 x 8 quarter.
    PDEV_clear(d.viewport, nullptr, PDEV_CLEAR_TARGET, 0, 1.0f);
    PDEV_beginscene(d.device);
    PDEV_settexture(d.device, t.handle);
    PDEV_setstate(d.device, PDEV_CULLMODE, PDEV_CULL_NONE);
    TLVertex q[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0, 0, 0},
                     {16, 0, 0.5f, 1, 0xFFFFFFFF, 0, 1, 0, 0, 0},
                     {16, 16, 0.5f, 1, 0xFFFFFFFF, 0, 1, 1, 0, 0},
                     {0, 16, 0.5f, 1, 0xFFFFFFFF, 0, 0, 1, 0, 0}};
    ASSERT_EQ(PDEV_draw(d.device, PDEV_TRIANGLEFAN, q, 4, 0), PDEV_OK);
    PDEV_endscene(d.device);
    EXPECT_EQ(d.pixels[4 * 16 + 4] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(d.pixels[4 * 16 + 12] & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(d.pixels[12 * 16 + 4] & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(d.pixels[12 * 16 + 12] & 0xFFFFFF, 0xFF0000u);
    demo::TEX_releasetexture(&t);
    EXPECT_EQ(t.palette, nullptr);
    EXPECT_EQ(PVID_livepalettes(), 0);

    // A bitmap without a colour table yields no palette.
    PBMP_ColourTable notable{};
    EXPECT_EQ(demo::TEX_palettefromdib(d.display, &notable), nullptr);
}

TEST(DemoTextureLoad, AFailedLoadLeavesTheObjectEmptyAndAGoodOneGivesAHandle)
{
    DisplayedDevice d;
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

    // A device with no display behind it loads nothing.
    TestDevice bare;
    EXPECT_EQ(demo::TEX_loadbitmap(&t, bare.device, path.c_str()), 0);
    EXPECT_EQ(t.handle, nullptr);
}

// A room texture that is missing or empty draws a white wall: with the missing file warnings on,
// the file is named in the log, once however often the rooms in sight bring it back.
TEST(DemoTextureLoad, AMissingOrEmptyTextureIsNamedOnce)
{
    DisplayedDevice d;
    struct Warnings
    {
        Warnings() { missingfilewarnings = 1; }
        ~Warnings() { missingfilewarnings = 0; }
    } on;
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

// An 8 x 8 bitmap of 24-bit pixels whose header claims 8 bits a pixel would draw as garbage: it
// is refused and named, and the same pixels under their own header load.
TEST(DemoTextureLoad, ABitmapWhoseHeaderDisagreesWithItsSizeIsRefusedAndNamedAndAMissingOneSaysNothing)
{
    DisplayedDevice d;
    auto bmp = [](int bits)
    {
        std::vector<unsigned char> b = bmpheaders(8, 8, bits, 54, 8 * 24, 0);
        for (int i = 0; i < 8 * 24; i++) b.push_back((unsigned char)(i * 7));
        return b;
    };
    const std::string logpath =
        std::string(GW_BINARY_DIR) + "/demotexture_header_" + std::to_string(getpid()) + ".log";
    LOG_open(logpath.c_str());
    demo::TexObject t{};
    const std::string bad = writebmp("demotexture_claims8.bmp", bmp(8));
    EXPECT_EQ(demo::TEX_loadbitmap(&t, d.device, bad.c_str()), 0);
    EXPECT_EQ(t.handle, nullptr);
    const std::string good = writebmp("demotexture_is24.bmp", bmp(24));
    EXPECT_EQ(demo::TEX_loadbitmap(&t, d.device, good.c_str()), 1);
    demo::TEX_releasetexture(&t);
    const std::string missing = std::string(GW_BINARY_DIR) + "/demotexture_nosuchfile.bmp";
    EXPECT_EQ(demo::TEX_loadbitmap(&t, d.device, missing.c_str()), 0);
    LOG_close();
    const std::string l = testutil::readfile(logpath);
    EXPECT_NE(l.find(bad + "' is empty, not a bitmap, or its header disagrees with its size"),
              std::string::npos)
        << l;
    EXPECT_EQ(l.find(good), std::string::npos) << l;
    EXPECT_EQ(l.find("demotexture_nosuchfile"), std::string::npos) << "a missing file says nothing: " << l;
    std::filesystem::remove(logpath);
}
} // namespace
