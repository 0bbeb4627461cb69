// test_panelquad.cpp: the panel quad on the software device: the layout scale, the blend and
// alpha states, the specular and filter cache, the depth function of the preview backdrop, and
// the pen of the glyph strings, and the sample glyphs' lines at sizes 8 and 16.
#include <gtest/gtest.h>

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
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(GW_CONTENT_DIR);
    TEX_cleartexturelist();
    TestDevice dev(640, 480);
    d3ddevice = dev.device;
    PANEL_loadglyphs("data\\Panel\\font\\%d.bmp", 0);
    PANEL_setlayout(320, 240);
    PANEL_resetstatecache();
    std::fill(dev.pixels.begin(), dev.pixels.end(), 0u);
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
    PANEL_deleteglyphs();
    d3ddevice = nullptr;
    std::filesystem::current_path(old);
}
