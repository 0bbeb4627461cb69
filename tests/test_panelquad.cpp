// test_panelquad.cpp: the panel quad on the software device: the layout scale, the blend and
// alpha states, the specular and filter cache, the depth function of the preview backdrop, and
// the pen of the glyph strings, and the sample glyphs' lines at sizes 8 and 16.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/device3d.h"
#include "platform/pngfile.h"
#include "render/textures.h"
#include "tests/renderfixture.h"
#include "tests/testutil.h"
#include "ui/panelquad.h"

namespace
{
// A texture record of one flat colour made for a device.
struct FlatTexture
{
    TextureRecord record{};
    explicit FlatTexture(Device3D* device, uint32_t argb, int size = 8)
    {
        PDEV_createtexture(device, size, size, PDEV_TEX_ARGB8888, &record.texture);
        void* pixels = nullptr;
        int pitch = 0;
        PDEV_locktexture(record.texture, &pixels, &pitch);
        for (int y = 0; y < size; y++)
            for (int x = 0; x < size; x++) ((uint32_t*)((uint8_t*)pixels + y * pitch))[x] = argb;
        PDEV_unlocktexture(record.texture);
        record.device = device;
    }
    ~FlatTexture() { PDEV_releasetexture(record.texture); }
};

// The sample glyphs, loaded from the content tree (worked in meanwhile) for a cleared 640 x 480
// device with the panel laid out at 320 x 240; all undone when it goes.
struct SampleGlyphs
{
    const std::filesystem::path old = enter();
    TestDevice dev{640, 480};
    SampleGlyphs()
    {
        d3ddevice = dev.device;
        PANEL_loadglyphs("data\\Panel\\font\\%d.bmp", 0);
        PANEL_setlayout(320, 240);
        PANEL_resetstatecache();
        std::fill(dev.pixels.begin(), dev.pixels.end(), 0u);
    }
    ~SampleGlyphs()
    {
        PANEL_deleteglyphs();
        d3ddevice = nullptr;
        std::filesystem::current_path(old);
    }
    static std::filesystem::path enter()
    {
        std::filesystem::path was = std::filesystem::current_path();
        std::filesystem::current_path(GW_CONTENT_DIR);
        TEX_cleartexturelist();
        return was;
    }
};

int count(const TestDevice& dev, uint32_t rgb)
{
    int n = 0;
    for (uint32_t p : dev.pixels) n += (p & 0xFFFFFF) == rgb;
    return n;
}
} // namespace

TEST(PanelQuad, FullLayoutQuadCoversTheViewportAtAnySize)
{
    for (auto [w, h] : {std::pair{640, 480}, std::pair{200, 120}})
    {
        SCOPED_TRACE(w);
        TestDevice dev(w, h);
        FlatTexture white(dev.device, 0xFFFFFFFF);
        PANEL_setlayout(w / 2, h / 2);
        PANEL_resetstatecache();
        PDEV_beginscene(dev.device);
        PANEL_drawquad(0, 0, 640, 480, 0, 0, 255, 255, 0, 255, 0, 0, 255, 255, 255, dev.device,
                       &white.record);
        PDEV_endscene(dev.device);
        EXPECT_EQ(count(dev, 0xFFFFFF), w * h);
    }
}

// Alpha 0 blends by the blend argument, 255 is opaque, anything else blends by that alpha; the
// diffuse carries the tint, and the alpha byte only for the alpha-blended case.
TEST(PanelQuad, BlendAndAlphaStates)
{
    struct Case
    {
        int blend, alpha;
        int enable, src, dst;
        uint32_t behind, result;
    };
    const Case cases[] = {
        {1, 0, 1, PDEV_BLEND_ZERO, PDEV_BLEND_SRCCOLOR, 0x808080, 0x404040},
        {0, 0, 1, PDEV_BLEND_ONE, PDEV_BLEND_ONE, 0x202020, 0xA0A0A0},
        {5, 0, 1, PDEV_BLEND_ONE, PDEV_BLEND_ONE, 0x202020, 0xA0A0A0},
        {0, 255, 0, -1, -1, 0x202020, 0x808080},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.blend << "/" << c.alpha);
        TestDevice dev(8, 8);
        for (uint32_t& p : dev.pixels) p = c.behind;
        FlatTexture grey(dev.device, 0xFF808080);
        PANEL_setlayout(320, 240);
        PANEL_resetstatecache();
        PDEV_beginscene(dev.device);
        PANEL_drawquad(0, 0, 640, 480, 0, 0, 255, 255, c.blend, c.alpha, 0, 0, 255, 255, 255, dev.device,
                       &grey.record);
        PDEV_endscene(dev.device);
        EXPECT_EQ(PDEV_getstate(dev.device, PDEV_ALPHABLENDENABLE), c.enable);
        if (c.src > 0)
        {
            EXPECT_EQ(PDEV_getstate(dev.device, PDEV_SRCBLEND), c.src);
            EXPECT_EQ(PDEV_getstate(dev.device, PDEV_DESTBLEND), c.dst);
        }
        EXPECT_EQ(panelquad[0].diffuse, 0x00FFFFFFu);
        EXPECT_EQ(dev.pixels[27] & 0xFFFFFF, c.result);
    }
    // Any other alpha: source alpha over inverse source alpha, the alpha in the diffuse.
    TestDevice dev(8, 8);
    FlatTexture grey(dev.device, 0xFF808080);
    PANEL_resetstatecache();
    PDEV_beginscene(dev.device);
    PANEL_drawquad(0, 0, 640, 480, 0, 0, 255, 255, 0, 128, 0, 0, 255, 0, 0, dev.device, &grey.record);
    PDEV_endscene(dev.device);
    EXPECT_EQ(PDEV_getstate(dev.device, PDEV_SRCBLEND), PDEV_BLEND_SRCALPHA);
    EXPECT_EQ(PDEV_getstate(dev.device, PDEV_DESTBLEND), PDEV_BLEND_INVSRCALPHA);
    EXPECT_EQ(panelquad[0].diffuse, 0x80FF0000u);
}

// Specular and filter are set only when they change, until the drawer's per-frame reset.
TEST(PanelQuad, SpecularAndFilterStatesAreCached)
{
    TestDevice dev(8, 8);
    FlatTexture grey(dev.device, 0xFF808080);
    PANEL_setlayout(320, 240);
    PANEL_resetstatecache();
    PDEV_beginscene(dev.device);
    PANEL_drawquad(0, 0, 8, 8, 0, 0, 255, 255, 0, 255, 100, 1, 255, 255, 255, dev.device, &grey.record);
    EXPECT_EQ(PDEV_getstate(dev.device, PDEV_SPECULARENABLE), 1);
    EXPECT_EQ(panelquad[0].specular, 0x00646464u);
    EXPECT_EQ(PDEV_getstate(dev.device, PDEV_TEXTUREMAG), PDEV_FILTER_LINEAR);
    // Someone else changes the states: the same values are not set again...
    PDEV_setstate(dev.device, PDEV_SPECULARENABLE, 0);
    PDEV_setstate(dev.device, PDEV_TEXTUREMAG, PDEV_FILTER_POINT);
    PANEL_drawquad(0, 0, 8, 8, 0, 0, 255, 255, 0, 255, 100, 1, 255, 255, 255, dev.device, &grey.record);
    EXPECT_EQ(PDEV_getstate(dev.device, PDEV_SPECULARENABLE), 0);
    EXPECT_EQ(PDEV_getstate(dev.device, PDEV_TEXTUREMAG), PDEV_FILTER_POINT);
    // ...until the cache is reset.
    PANEL_resetstatecache();
    PANEL_drawquad(0, 0, 8, 8, 0, 0, 255, 255, 0, 255, 100, 1, 255, 255, 255, dev.device, &grey.record);
    EXPECT_EQ(PDEV_getstate(dev.device, PDEV_SPECULARENABLE), 1);
    EXPECT_EQ(PDEV_getstate(dev.device, PDEV_TEXTUREMIN), PDEV_FILTER_LINEAR);
    PANEL_drawquad(0, 0, 8, 8, 0, 0, 255, 255, 0, 255, 0, 0, 255, 255, 255, dev.device, &grey.record);
    EXPECT_EQ(PDEV_getstate(dev.device, PDEV_SPECULARENABLE), 0);
    EXPECT_EQ(PDEV_getstate(dev.device, PDEV_TEXTUREMIN), PDEV_FILTER_POINT);
    PDEV_endscene(dev.device);
}

// The depth function: less-or-equal by default, always for the preview backdrop, which writes
// its far depth over what the menu quads left.
TEST(PanelQuad, DepthFunctionAlways)
{
    TestDevice dev(4, 4, true);
    EXPECT_EQ(PDEV_getstate(dev.device, PDEV_ZFUNC), PDEV_CMP_LESSEQUAL);
    EXPECT_EQ(PDEV_setstate(dev.device, PDEV_ZFUNC, 3), PDEV_ERR_INVALIDARG);
    FlatTexture red(dev.device, 0xFFFF0000), blue(dev.device, 0xFF0000FF);
    PANEL_setlayout(2, 2);
    PANEL_resetstatecache();
    PDEV_beginscene(dev.device);
    PANEL_drawquad(0, 0, 640, 480, 0, 0, 255, 255, 0, 255, 0, 0, 255, 255, 255, dev.device, &red.record);
    PANEL_setquaddepth(0.99f);
    PANEL_drawquad(0, 0, 640, 480, 0, 0, 255, 255, 0, 255, 0, 0, 255, 255, 255, dev.device, &blue.record);
    PDEV_flush(dev.device);
    EXPECT_EQ(dev.pixels[5] & 0xFFFFFF, 0xFF0000u); // behind the menu quad: hidden
    PDEV_setstate(dev.device, PDEV_ZFUNC, PDEV_CMP_ALWAYS);
    PANEL_drawquad(0, 0, 640, 480, 0, 0, 255, 255, 0, 255, 0, 0, 255, 255, 255, dev.device, &blue.record);
    PDEV_endscene(dev.device);
    EXPECT_EQ(dev.pixels[5] & 0xFFFFFF, 0x0000FFu);
    EXPECT_NEAR(dev.depth[5], 0.99f, 1e-6f);
    PANEL_setquaddepth(0.01f);
}

// The pen: a carriage return goes back to the start x and down a line, codes from 124 are twice
// as large, and a code without a glyph moves the pen without drawing.
TEST(PanelQuad, StringPens)
{
    TestDevice dev(640, 480);
    FlatTexture a(dev.device, 0xFF100000), b(dev.device, 0xFF001000), c(dev.device, 0xFF000010),
        wide(dev.device, 0xFF101010);
    glyphs['A'] = &a.record;
    glyphs['B'] = &b.record;
    glyphs['C'] = &c.record;
    glyphs[130] = &wide.record;
    PANEL_setlayout(320, 240);
    PANEL_resetstatecache();
    PDEV_beginscene(dev.device);
    PANEL_drawstring(10, 20, "AB\rC", 8, dev.device, 255);
    // 5 and 200 have no glyph: 5 moves 8, 200 (a wide code) 16; 130 is drawn 16 square.
    const char wide_text[] = {5, (char)200, (char)130, 'A', 0};
    PANEL_drawstring(100, 100, wide_text, 8, dev.device, 255);
    PDEV_endscene(dev.device);
    auto at = [&](int x, int y) { return dev.pixels[(size_t)(y * 640 + x)] & 0xFFFFFF; };
    EXPECT_EQ(at(10, 20), 0x100000u);
    EXPECT_EQ(at(17, 27), 0x100000u);
    EXPECT_EQ(at(18, 20), 0x001000u);
    EXPECT_EQ(at(10, 28), 0x000010u);
    EXPECT_EQ(at(26, 20), 0u);
    EXPECT_EQ(count(dev, 0x101010), 16 * 16);
    EXPECT_EQ(at(124, 100), 0x101010u);
    EXPECT_EQ(at(123, 100), 0u);
    EXPECT_EQ(at(140, 100), 0x100000u);
    EXPECT_EQ(count(dev, 0x100000), 2 * 64);
    glyphs['A'] = glyphs['B'] = glyphs['C'] = glyphs[130] = nullptr;
}

// The panel's size-8 lines from the sample glyphs, above the same lines at size 16, as a shot for
// a person to read; every line lights pixels in its own band.
TEST(PanelQuad, SampleGlyphLinesAtSizesEightAndSixteen)
{
    SampleGlyphs glyphpage;
    TestDevice& dev = glyphpage.dev;
    PDEV_beginscene(dev.device);
    const char* const lines[] = {"CASTING CHANCE 45%", "3 x Bolt of the Sunken Rooms", "OBJECTS SAVED",
                                 "abcdefghijklmnopqrstuvwxyz 0123456789",
                                 "ABCDEFGHIJKLMNOPQRSTUVWXYZ !?.,:;()%/+-"};
    int y = 20;
    for (const char* l : lines)
    {
        PANEL_drawstring(20, y, l, 8, dev.device, 255);
        PANEL_drawstring(20, y + 200, l, 16, dev.device, 255);
        y += 14;
    }
    PDEV_endscene(dev.device);
    for (int k = 0; k < 5; k++)
        for (int size : {8, 16})
        {
            int n = 0;
            const int top = (size == 8 ? 20 : 220) + 14 * k;
            for (int y = top; y < top + size / 2; y++)
                for (int x = 20; x < 620; x++) n += (dev.pixels[(size_t)(y * 640 + x)] & 0xFFFFFF) != 0;
            EXPECT_GT(n, 20) << "line " << k << " at size " << size;
        }
    EXPECT_TRUE(PPNG_write(testutil::shotpath("panel_text8.png").c_str(), dev.pixels.data(), 640, 480, 640));
}

// Each sample character on its own at size 8, as the panel's smallest lines draw it: no two
// characters look alike, the letters and digits drawn in one stroke stay one piece (their lit
// pixels touch, diagonals included), and the capitals and digits keep their height and width.
TEST(PanelQuad, SampleGlyphsReadAtSizeEight)
{
    SampleGlyphs glyphpage;
    TestDevice& dev = glyphpage.dev;
    auto cellx = [](int code) { return 16 + (code - 33) % 30 * 20; };
    auto celly = [](int code) { return 16 + (code - 33) / 30 * 20; };
    PDEV_beginscene(dev.device);
    for (int code = 33; code <= 123; code++)
    {
        const char text[2] = {(char)code, 0};
        PANEL_drawstring(cellx(code), celly(code), text, 8, dev.device, 255);
    }
    PDEV_endscene(dev.device);
    EXPECT_TRUE(
        PPNG_write(testutil::shotpath("panel_glyphs8.png").c_str(), dev.pixels.data(), 640, 480, 640));
    // The 8 x 8 picture of a character, one bit a pixel, row by row.
    auto picture = [&](int code)
    {
        std::vector<bool> lit(64);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++)
                lit[(size_t)(y * 8 + x)] =
                    (dev.pixels[(size_t)((celly(code) + y) * 640 + cellx(code) + x)] & 0xFFFFFF) != 0;
        return lit;
    };
    // Nothing lit between the cells: every character stays in its own 8 x 8.
    int stray = 0;
    for (int code = 33; code <= 123; code++)
        for (int y = celly(code) - 6; y < celly(code) + 14; y++)
            for (int x = cellx(code) - 6; x < cellx(code) + 14; x++)
            {
                const bool inside =
                    x >= cellx(code) && x < cellx(code) + 8 && y >= celly(code) && y < celly(code) + 8;
                if (!inside) stray += (dev.pixels[(size_t)(y * 640 + x)] & 0xFFFFFF) != 0;
            }
    EXPECT_EQ(stray, 0);
    for (int a = 33; a <= 123; a++)
        for (int b = a + 1; b <= 123; b++)
            EXPECT_NE(picture(a), picture(b)) << "'" << (char)a << "' and '" << (char)b << "' look alike";

    const std::string onestroke = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghklmnopqrstuvwxyz";
    for (char c : onestroke)
    {
        std::vector<bool> lit = picture(c), seen(64);
        int pieces = 0;
        for (int start = 0; start < 64; start++)
        {
            if (!lit[(size_t)start] || seen[(size_t)start]) continue;
            pieces++;
            std::vector<int> stack = {start};
            seen[(size_t)start] = true;
            while (!stack.empty())
            {
                const int p = stack.back();
                stack.pop_back();
                for (int dy = -1; dy <= 1; dy++)
                    for (int dx = -1; dx <= 1; dx++)
                    {
                        const int x = p % 8 + dx, y = p / 8 + dy;
                        if (x < 0 || y < 0 || x >= 8 || y >= 8 || !lit[(size_t)(y * 8 + x)] ||
                            seen[(size_t)(y * 8 + x)])
                            continue;
                        seen[(size_t)(y * 8 + x)] = true;
                        stack.push_back(y * 8 + x);
                    }
            }
        }
        EXPECT_EQ(pieces, 1) << "'" << c << "'";
        if (!std::isupper((unsigned char)c) && !std::isdigit((unsigned char)c)) continue;
        int top = 8, bottom = -1, left = 8, right = -1;
        for (int p = 0; p < 64; p++)
            if (lit[(size_t)p])
                top = std::min(top, p / 8), bottom = std::max(bottom, p / 8), left = std::min(left, p % 8),
                right = std::max(right, p % 8);
        EXPECT_GE(bottom - top + 1, 6) << "'" << c << "'";
        EXPECT_GE(right - left + 1, c == '1' || c == 'I' ? 3 : 4) << "'" << c << "'";
    }

    // At size 16, the level title's size, the bar of a T stays at its top and the foot of an L at
    // its bottom: a lit row the width of the bar, the other end only the stem.
    std::fill(dev.pixels.begin(), dev.pixels.end(), 0u);
    PDEV_beginscene(dev.device);
    PANEL_drawstring(100, 300, "T", 16, dev.device, 255);
    PANEL_drawstring(140, 300, "L", 16, dev.device, 255);
    PDEV_endscene(dev.device);
    const struct
    {
        char c;
        int x;
        bool bartop;
    } ends[] = {{'T', 100, true}, {'L', 140, false}};
    for (const auto& e : ends)
    {
        std::vector<int> widths;
        for (int y = 296; y < 320; y++)
        {
            int n = 0;
            for (int x = e.x - 4; x < e.x + 20; x++) n += (dev.pixels[(size_t)(y * 640 + x)] & 0xFFFFFF) != 0;
            if (n) widths.push_back(n);
        }
        ASSERT_GE(widths.size(), 12u) << e.c;
        EXPECT_GE(e.bartop ? widths.front() : widths.back(), 8) << e.c;
        EXPECT_LE(e.bartop ? widths.back() : widths.front(), 4) << e.c;
    }
}
