// test_device3d.cpp: the software 3D device. Reference images (tests/golden/*.png, compared
// exactly; GW_UPDATE_GOLDEN=1 rewrites them) for the blend pairs, depth writes, specular,
// addressing, perspective and clipping; and checks of the fill rule, culling, thread-count
// independence, texture locking, index checks, indexed fans and the viewport scissor.
#include "core/mesh.h"
#include "platform/device3d.h"
#include "platform/pngfile.h"
#include "platform/video.h"
#include "tests/testutil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

namespace
{
constexpr int W = 64, H = 64;

TLVertex V(float x, float y, float z, float rhw, uint32_t diffuse, uint32_t specular = 0, float u = 0,
           float v = 0, float u2 = 0, float v2 = 0)
{
    return TLVertex{x, y, z, rhw, diffuse, specular, u, v, u2, v2};
}

// The scenes' numbers from lo to hi: a fixed sequence, so every run draws the same triangles
// (seed is the state after the last number; the scenes take colours from it as well).
struct Random
{
    unsigned seed;
    float operator()(float lo, float hi)
    {
        seed = seed * 1103515245u + 12345u;
        return lo + (hi - lo) * (float)((seed >> 8) & 0xFFFF) / 65535.0f;
    }
};

// A w x h render target with a z-buffer, a device and a full viewport, and their release.
void openrig(int w, int h, PVID_Display** display, PVID_Surface** target, PVID_Surface** zbuf, Device3D** dev,
             Viewport3D** vp)
{
    ASSERT_EQ(PVID_createdisplay(nullptr, display), PVID_OK);
    PVID_SurfaceDesc d{};
    d.caps = PVID_SURF_OFFSCREEN | PVID_SURF_3DDEVICE | PVID_SURF_SYSTEMMEMORY;
    d.width = w;
    d.height = h;
    ASSERT_EQ(PVID_createsurface(*display, &d, target), PVID_OK);
    PVID_SurfaceDesc z{};
    z.caps = PVID_SURF_ZBUFFER;
    z.width = w;
    z.height = h;
    z.format = {PVID_PF_ZBUFFER, 16};
    ASSERT_EQ(PVID_createsurface(*display, &z, zbuf), PVID_OK);
    ASSERT_EQ(PVID_addattachedsurface(*target, *zbuf), PVID_OK);
    ASSERT_EQ(PDEV_createdevice(*target, dev), PDEV_OK);
    ASSERT_EQ(PDEV_createviewport(*dev, vp), PDEV_OK);
    PDEV_ViewportDesc vd = {0, 0, w, h, 0, 1};
    PDEV_setviewportdesc(*vp, &vd);
    PDEV_setcurrentviewport(*dev, *vp);
}
void closerig(PVID_Display* display, PVID_Surface* target, PVID_Surface* zbuf, Device3D* dev, Viewport3D* vp)
{
    PDEV_releaseviewport(vp);
    EXPECT_EQ(PDEV_release(dev), 0);
    PVID_releasesurface(zbuf);
    PVID_releasesurface(target);
    EXPECT_EQ(PVID_releasedisplay(display), 0);
}

// Compares w x h pixels with the reference image tests/golden/<name>.png (the colour channels
// exactly), or writes it with GW_UPDATE_GOLDEN=1.
void comparegolden(const char* name, const uint32_t* pixels, int w, int h)
{
    std::string path = std::string(GW_SOURCE_DIR) + "/tests/golden/" + name + ".png";
    if (testutil::updategolden())
    {
        ASSERT_TRUE(PPNG_write(path.c_str(), pixels, w, h, w)) << path;
        return;
    }
    std::vector<uint32_t> ref;
    int rw = 0, rh = 0;
    ASSERT_TRUE(PPNG_read(path.c_str(), &ref, &rw, &rh)) << "missing reference image " << path;
    ASSERT_EQ(rw, w);
    ASSERT_EQ(rh, h);
    int diffs = 0, first = -1;
    for (int i = 0; i < w * h; i++)
        if ((ref[i] & 0xFFFFFF) != (pixels[i] & 0xFFFFFF))
        {
            if (first < 0) first = i;
            diffs++;
        }
    EXPECT_EQ(diffs, 0) << name << ": first difference at (" << first % w << ", " << first / w << ")";
}

// A 64 x 64 rig.
class Device : public ::testing::Test
{
  protected:
    PVID_Display* display = nullptr;
    PVID_Surface* target = nullptr;
    PVID_Surface* zbuf = nullptr;
    Device3D* dev = nullptr;
    Viewport3D* vp = nullptr;
    std::vector<Texture3D*> textures;

    void SetUp() override
    {
        PDEV_setthreads(1);
        openrig(W, H, &display, &target, &zbuf, &dev, &vp);
        if (HasFatalFailure()) return;
        PDEV_clear(vp, nullptr, PDEV_CLEAR_TARGET | PDEV_CLEAR_ZBUFFER, 0x000000, 1.0f);
        PDEV_beginscene(dev);
    }
    void TearDown() override
    {
        PDEV_endscene(dev);
        for (Texture3D* t : textures) PDEV_releasetexture(t);
        closerig(display, target, zbuf, dev, vp);
        EXPECT_EQ(PDEV_livedevices(), 0);
        EXPECT_EQ(PDEV_livetextures(), 0);
        EXPECT_EQ(PDEV_liveviewports(), 0);
        EXPECT_EQ(PVID_livesurfaces(), 0);
        PDEV_setthreads(1);
    }

    uint32_t px(int x, int y) const
    {
        PDEV_flush(dev);
        return target->pixels[y * W + x] & 0xFFFFFF;
    }

    // A texture from 0x00RRGGBB texels (32-bit) or RGB565 when rgb565 is set.
    Texture3D* maketexture(int w, int h, const std::vector<uint32_t>& rgb, bool rgb565 = false)
    {
        Texture3D* t = nullptr;
        EXPECT_EQ(PDEV_createtexture(dev, w, h, rgb565 ? PDEV_TEX_RGB565 : PDEV_TEX_ARGB8888, &t), PDEV_OK);
        void* p;
        int pitch;
        EXPECT_EQ(PDEV_locktexture(t, &p, &pitch), PDEV_OK);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
            {
                uint32_t c = rgb[y * w + x];
                if (rgb565)
                    ((uint16_t*)((uint8_t*)p + y * pitch))[x] =
                        (uint16_t)((((c >> 19) & 31) << 11) | (((c >> 10) & 63) << 5) | ((c >> 3) & 31));
                else
                    ((uint32_t*)((uint8_t*)p + y * pitch))[x] = 0xFF000000u | c;
            }
        EXPECT_EQ(PDEV_unlocktexture(t), PDEV_OK);
        textures.push_back(t);
        return t;
    }
    Texture3D* checker(int cells, uint32_t a, uint32_t b, bool rgb565 = false)
    {
        std::vector<uint32_t> t(cells * cells);
        for (int y = 0; y < cells; y++)
            for (int x = 0; x < cells; x++) t[y * cells + x] = ((x + y) & 1) ? b : a;
        return maketexture(cells, cells, t, rgb565);
    }
    // An 8 x 8 texture whose texel (x, y) has red 32 x, green 32 y: shows direction and seams.
    Texture3D* ramp()
    {
        std::vector<uint32_t> t(64);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++)
                t[y * 8 + x] = ((uint32_t)(x * 32 + 16) << 16) | ((uint32_t)(y * 32 + 16) << 8) | 0x40;
        return maketexture(8, 8, t);
    }

    // A screen-aligned rectangle as a fan (clockwise on the screen, so the default culling keeps it).
    void rect(float x0, float y0, float x1, float y1, float z, uint32_t diffuse, uint32_t specular = 0,
              float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1)
    {
        TLVertex q[4] = {
            V(x0, y0, z, 1, diffuse, specular, u0, v0), V(x1, y0, z, 1, diffuse, specular, u1, v0),
            V(x1, y1, z, 1, diffuse, specular, u1, v1), V(x0, y1, z, 1, diffuse, specular, u0, v1)};
        ASSERT_EQ(PDEV_draw(dev, PDEV_TRIANGLEFAN, q, 4, 0), PDEV_OK);
    }
    // Vertical bars of four colours as a background for blending.
    void background()
    {
        const uint32_t c[4] = {0xFF202020, 0xFFFFFFFF, 0xFF2060C0, 0xFFC08020};
        PDEV_settexture(dev, nullptr);
        for (int i = 0; i < 4; i++) rect(i * 16.0f, 0, i * 16.0f + 16, 64, 0.9f, c[i]);
    }

    // A cleared frame filled by the threads given, drawing with tex filtered both ways, unculled.
    void linearframe(int threads, Texture3D* tex)
    {
        PDEV_setthreads(threads);
        linearframe(tex);
    }
    // The same with the thread count as it is.
    void linearframe(Texture3D* tex)
    {
        PDEV_clear(vp, nullptr, PDEV_CLEAR_TARGET | PDEV_CLEAR_ZBUFFER, 0x101010, 1.0f);
        PDEV_settexture(dev, tex);
        PDEV_setstate(dev, PDEV_TEXTUREMAG, PDEV_FILTER_LINEAR);
        PDEV_setstate(dev, PDEV_TEXTUREMIN, PDEV_FILTER_LINEAR);
        PDEV_setstate(dev, PDEV_CULLMODE, PDEV_CULL_NONE);
    }
    // Triangles scattered over the target and a little past it, see-through, at depths from
    // before the near plane to past the far one: the seeded sequence's next `count`.
    static std::vector<TLVertex> scattered(unsigned seed, int count)
    {
        std::vector<TLVertex> v;
        Random rnd{seed};
        for (int i = 0; i < 3 * count; i++)
        {
            uint32_t col = 0x90000000u | ((uint32_t)(rnd.seed & 0xFFFFFF));
            v.push_back(V(rnd(-8, 72), rnd(-8, 72), rnd(-0.1f, 1.1f), rnd(0.2f, 1.0f), col, 0x00201008,
                          rnd(-3, 3), rnd(-3, 3)));
        }
        return v;
    }
    // Source alpha over what is there, or no blending.
    void alphablend(bool on)
    {
        PDEV_setstate(dev, PDEV_ALPHABLENDENABLE, on);
        PDEV_setstate(dev, PDEV_SRCBLEND, PDEV_BLEND_SRCALPHA);
        PDEV_setstate(dev, PDEV_DESTBLEND, PDEV_BLEND_INVSRCALPHA);
    }

    void golden(const char* name)
    {
        PDEV_flush(dev);
        comparegolden(name, target->pixels, W, H);
    }
};

// --- Reference images ---

struct BlendCase
{
    const char* name;
    int src, dst;
};

TEST_F(Device, BlendPairsMatchReferenceImages)
{
    const BlendCase cases[] = {
        {"blend_srcalpha_invsrcalpha", PDEV_BLEND_SRCALPHA, PDEV_BLEND_INVSRCALPHA},
        {"blend_zero_srccolor", PDEV_BLEND_ZERO, PDEV_BLEND_SRCCOLOR},
        {"blend_one_one", PDEV_BLEND_ONE, PDEV_BLEND_ONE},
        {"blend_srcalpha_one", PDEV_BLEND_SRCALPHA, PDEV_BLEND_ONE},
    };
    Texture3D* tex = checker(4, 0xFFFFFF, 0x808080);
    for (const BlendCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        PDEV_setstate(dev, PDEV_ALPHABLENDENABLE, 0);
        background();
        PDEV_setstate(dev, PDEV_ALPHABLENDENABLE, 1);
        PDEV_setstate(dev, PDEV_SRCBLEND, c.src);
        PDEV_setstate(dev, PDEV_DESTBLEND, c.dst);
        PDEV_setstate(dev, PDEV_ZWRITEENABLE, 0);
        PDEV_settexture(dev, tex);
        // A triangle with a red, green and blue corner whose alpha goes from 255 to 0.
        TLVertex t[3] = {V(4, 4, 0.5f, 1, 0xFFFF4040, 0, 0, 0), V(60, 12, 0.5f, 1, 0x8040FF40, 0, 1, 0),
                         V(20, 60, 0.5f, 1, 0x004040FF, 0, 0, 1)};
        ASSERT_EQ(PDEV_draw(dev, PDEV_TRIANGLELIST, t, 3, 0), PDEV_OK);
        PDEV_setstate(dev, PDEV_ZWRITEENABLE, 1);
        golden(c.name);
    }
}

TEST_F(Device, DepthWritesOffLetLaterFartherFacesThrough)
{
    // Left: z-writes on, a near red bar hides the far green one drawn after it.
    // Right: z-writes off for the red bar, so the green one overwrites it.
    rect(0, 8, 32, 56, 0.2f, 0xFFFF2020);
    rect(4, 24, 32, 40, 0.6f, 0xFF20FF20);
    PDEV_setstate(dev, PDEV_ZWRITEENABLE, 0);
    rect(32, 8, 64, 56, 0.2f, 0xFFFF2020);
    PDEV_setstate(dev, PDEV_ZWRITEENABLE, 1);
    rect(32, 24, 60, 40, 0.6f, 0xFF20FF20);
    // Equal depth passes (less-or-equal): the blue bar at the red bar's depth shows.
    rect(8, 48, 56, 52, 0.2f, 0xFF2020FF);
    golden("zwrite_off");
    EXPECT_EQ(px(16, 30), 0xFF2020u);
    EXPECT_EQ(px(48, 30), 0x20FF20u);
    EXPECT_EQ(px(16, 50), 0x2020FFu);
}

TEST_F(Device, SpecularIsAddedAndSaturated)
{
    Texture3D* tex = checker(8, 0xC0C0C0, 0x404040);
    PDEV_settexture(dev, tex);
    PDEV_setstate(dev, PDEV_TEXTUREMAG, PDEV_FILTER_LINEAR);
    // Top: specular off. Bottom: specular on, rising from black to a strong orange.
    TLVertex t[4] = {
        V(0, 0, 0.5f, 1, 0xFF8080FF, 0x00000000, 0, 0), V(64, 0, 0.5f, 1, 0xFF8080FF, 0x00FFA000, 2, 0),
        V(64, 32, 0.5f, 1, 0xFF8080FF, 0x00FFA000, 2, 1), V(0, 32, 0.5f, 1, 0xFF8080FF, 0, 0, 1)};
    ASSERT_EQ(PDEV_draw(dev, PDEV_TRIANGLEFAN, t, 4, 0), PDEV_OK);
    PDEV_setstate(dev, PDEV_SPECULARENABLE, 1);
    for (TLVertex& v : t) v.y += 32;
    ASSERT_EQ(PDEV_draw(dev, PDEV_TRIANGLEFAN, t, 4, 0), PDEV_OK);
    golden("specular_add");
    // At the right edge red saturates: texture 0xC0 x diffuse 0x80 plus specular 0xFF.
    EXPECT_EQ((px(62, 40) >> 16) & 255, 255u);
    EXPECT_EQ(px(0, 10), px(0, 42)); // no specular at the left edge
}

// Quads whose corners share every colour but one channel, which runs from 0x20 on the left to 0xE0
// on the right (red, green, blue, alpha under blending, the three specular ones), and one quad
// with no slope at all: only that one may come out in a single colour.
TEST_F(Device, ColoursSlopingInOneChannelOnly)
{
    PDEV_setstate(dev, PDEV_SPECULARENABLE, 1);
    alphablend(true);
    for (int k = 0; k <= 7; k++)
    {
        SCOPED_TRACE(k);
        // The channel's byte in the diffuse (0 to 3: red, green, blue, alpha) or specular colour.
        const int shift[7] = {16, 8, 0, 24, 16, 8, 0};
        auto corner = [&](uint32_t value, bool specular)
        {
            uint32_t c = specular ? 0x00202020u : 0x80808080u;
            const bool mine = k < 7 && (k >= 4) == specular;
            if (mine) c = (c & ~(0xFFu << shift[k])) | (value << shift[k]);
            return c;
        };
        const float x0 = (float)(k % 2) * 32, y0 = (float)(k / 2) * 16;
        TLVertex q[4] = {V(x0, y0, 0.5f, 1, corner(0x20, false), corner(0x20, true)),
                         V(x0 + 32, y0, 0.5f, 1, corner(0xE0, false), corner(0xE0, true)),
                         V(x0 + 32, y0 + 16, 0.5f, 1, corner(0xE0, false), corner(0xE0, true)),
                         V(x0, y0 + 16, 0.5f, 1, corner(0x20, false), corner(0x20, true))};
        ASSERT_EQ(PDEV_draw(dev, PDEV_TRIANGLEFAN, q, 4, 0), PDEV_OK);
        const int x = (int)x0, y = (int)y0 + 8;
        if (k < 7)
            EXPECT_NE(px(x + 1, y), px(x + 30, y));
        else
            EXPECT_EQ(px(x + 1, y), px(x + 30, y));
    }
}

TEST_F(Device, WrapAndMirrorAddressing)
{
    Texture3D* tex = ramp();
    PDEV_settexture(dev, tex);
    // u and v run from -1 to 2: three periods each way.
    rect(0, 0, 32, 64, 0.5f, 0xFFFFFFFF, 0, -1, -1, 2, 2);
    PDEV_setstate(dev, PDEV_ADDRESSU, PDEV_ADDRESS_MIRROR);
    PDEV_setstate(dev, PDEV_ADDRESSV, PDEV_ADDRESS_MIRROR);
    rect(32, 0, 64, 64, 0.5f, 0xFFFFFFFF, 0, -1, -1, 2, 2);
    golden("wrap_mirror");
}

// u and v from -1 to 2 held to the texture's edges: point sampled on the left, filtered on the
// right, where the edge texels are blended with themselves.
TEST_F(Device, ClampAddressing)
{
    Texture3D* tex = ramp();
    PDEV_settexture(dev, tex);
    PDEV_setstate(dev, PDEV_ADDRESSU, PDEV_ADDRESS_CLAMP);
    PDEV_setstate(dev, PDEV_ADDRESSV, PDEV_ADDRESS_CLAMP);
    rect(0, 0, 32, 64, 0.5f, 0xFFFFFFFF, 0, -1, -1, 2, 2);
    PDEV_setstate(dev, PDEV_TEXTUREMAG, PDEV_FILTER_LINEAR);
    PDEV_setstate(dev, PDEV_TEXTUREMIN, PDEV_FILTER_LINEAR);
    rect(32, 0, 64, 64, 0.5f, 0xFFFFFFFF, 0, -1, -1, 2, 2);
    golden("clamp");
}

// Textures wider than tall and taller than wide, mapped a pixel a texel: wrapping both ways and
// filtered, each pixel samples midway between four texels, across the texture's edges in the last
// column and row; sizes that are not powers of two, point sampled over two periods.
TEST_F(Device, TexturesOfEveryShapeWrapTexelForTexel)
{
    struct Case
    {
        int w, h;
        bool linear;
    };
    for (const Case& c : {Case{8, 4, true}, Case{4, 8, true}, Case{6, 3, false}, Case{3, 5, false}})
    {
        SCOPED_TRACE(testing::Message()
                     << c.w << " x " << c.h << (c.linear ? " filtered" : " point sampled"));
        // Texel (x, y): red 20 x + 10, green 40 y + 20.
        auto texel = [&](int x, int y)
        { return (uint32_t)(20 * (x % c.w) + 10) << 16 | (uint32_t)(40 * (y % c.h) + 20) << 8 | 0x40; };
        std::vector<uint32_t> t(c.w * c.h);
        for (int y = 0; y < c.h; y++)
            for (int x = 0; x < c.w; x++) t[y * c.w + x] = texel(x, y);
        Texture3D* tex = maketexture(c.w, c.h, t);
        PDEV_clear(vp, nullptr, PDEV_CLEAR_TARGET | PDEV_CLEAR_ZBUFFER, 0, 1.0f);
        PDEV_settexture(dev, tex);
        const int filter = c.linear ? PDEV_FILTER_LINEAR : PDEV_FILTER_POINT;
        PDEV_setstate(dev, PDEV_TEXTUREMAG, filter);
        PDEV_setstate(dev, PDEV_TEXTUREMIN, filter);
        // The device samples pixel x at x. Filtered: at u = (x + 1) / w, midway between texels x
        // and x + 1; point sampled: at (x + 0.5) / w, texel x's centre.
        const float du = c.linear ? 1.0f / c.w : 0.5f / c.w, dv = c.linear ? 1.0f / c.h : 0.5f / c.h;
        if (c.linear)
            rect(0, 0, (float)c.w, (float)c.h, 0.5f, 0xFFFFFFFF, 0, du, dv, 1 + du, 1 + dv);
        else
            rect(0, 0, 2.0f * c.w, 2.0f * c.h, 0.5f, 0xFFFFFFFF, 0, du, dv, 2 + du, 2 + dv);
        for (int y = 0; y < (c.linear ? c.h : 2 * c.h); y++)
            for (int x = 0; x < (c.linear ? c.w : 2 * c.w); x++)
            {
                uint32_t want = texel(x, y);
                if (c.linear)
                {
                    // The four texels' mean, each pair halved as the filter halves it.
                    auto mean = [](uint32_t a, uint32_t b)
                    {
                        uint32_t r = 0;
                        for (int sh = 0; sh < 24; sh += 8)
                            r |= ((((a >> sh) & 255) + ((b >> sh) & 255)) >> 1) << sh;
                        return r;
                    };
                    want =
                        mean(mean(texel(x, y), texel(x + 1, y)), mean(texel(x, y + 1), texel(x + 1, y + 1)));
                }
                ASSERT_EQ(px(x, y), want) << "at (" << x << ", " << y << ")";
            }
    }
}

TEST_F(Device, PerspectiveAgainstAffine)
{
    Texture3D* tex = checker(8, 0xFFFFFF, 0x2040A0, true);
    PDEV_settexture(dev, tex);
    // A floor seen in perspective: the far edge (top) has a quarter of the near edge's rhw.
    auto floor = [&](float ox)
    {
        TLVertex t[4] = {
            V(ox + 12, 4, 0.9f, 0.25f, 0xFFFFFFFF, 0, 0, 0), V(ox + 20, 4, 0.9f, 0.25f, 0xFFFFFFFF, 0, 1, 0),
            V(ox + 31, 60, 0.1f, 1.0f, 0xFFFFFFFF, 0, 1, 1), V(ox + 1, 60, 0.1f, 1.0f, 0xFFFFFFFF, 0, 0, 1)};
        ASSERT_EQ(PDEV_draw(dev, PDEV_TRIANGLEFAN, t, 4, 0), PDEV_OK);
    };
    floor(0);
    PDEV_setstate(dev, PDEV_TEXTUREPERSPECTIVE, 0);
    floor(32);
    golden("perspective_affine");
}

TEST_F(Device, ClippingAtDepthZeroAndViewportEdge)
{
    PDEV_ViewportDesc vd = {8, 8, 48, 48, 0, 1};
    PDEV_setviewportdesc(vp, &vd);
    PDEV_clear(vp, nullptr, PDEV_CLEAR_TARGET, 0x303030, 1.0f);
    // One corner lies in front of z = 0; another crosses the right viewport edge.
    TLVertex t[3] = {V(4, 20, -0.5f, 1, 0xFFFF0000), V(70, 30, 0.5f, 0.5f, 0xFF00FF00),
                     V(24, 60, 0.5f, 1, 0xFF0000FF)};
    ASSERT_EQ(PDEV_draw(dev, PDEV_TRIANGLELIST, t, 3, 0), PDEV_OK);
    golden("clip_z0_viewport");
    for (int i = 0; i < 64; i++)
    {
        EXPECT_EQ(px(i, 4), 0u) << "outside the viewport";
        EXPECT_EQ(px(60, i), 0u) << "outside the viewport";
    }
}

// --- Behaviour checks ---

TEST_F(Device, SharedEdgesFillEveryPixelExactlyOnce)
{
    // Additive grey over black: a pixel drawn twice would be brighter, a gap black.
    PDEV_setstate(dev, PDEV_ALPHABLENDENABLE, 1);
    PDEV_setstate(dev, PDEV_SRCBLEND, PDEV_BLEND_ONE);
    PDEV_setstate(dev, PDEV_DESTBLEND, PDEV_BLEND_ONE);
    PDEV_setstate(dev, PDEV_ZENABLE, 0);
    PDEV_setstate(dev, PDEV_CULLMODE, PDEV_CULL_NONE);
    // A fan of eight triangles around an off-grid centre, covering the square 4..60 exactly.
    const float c[2] = {31.3f, 29.7f};
    const float ring[9][2] = {{4, 4},       {32.5f, 4}, {60, 4},    {60, 33.25f}, {60, 60},
                              {17.75f, 60}, {4, 60},    {4, 21.1f}, {4, 4}};
    std::vector<TLVertex> v;
    std::vector<uint16_t> idx;
    v.push_back(V(c[0], c[1], 0.5f, 1, 0xFF404040));
    for (auto& p : ring) v.push_back(V(p[0], p[1], 0.5f, 1, 0xFF404040));
    for (int i = 1; i <= 8; i++)
    {
        idx.push_back(0);
        // alternate the winding so both orientations meet on shared edges
        idx.push_back((uint16_t)(i % 2 ? i : i + 1));
        idx.push_back((uint16_t)(i % 2 ? i + 1 : i));
    }
    ASSERT_EQ(
        PDEV_drawindexed(dev, PDEV_TRIANGLELIST, v.data(), (int)v.size(), idx.data(), (int)idx.size(), 0),
        PDEV_OK);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
        {
            bool inside = x >= 4 && x < 60 && y >= 4 && y < 60;
            ASSERT_EQ(px(x, y), inside ? 0x404040u : 0u) << x << "," << y;
        }
}

// An indexed fan takes its corners through the indices: a quad of four colours, its vertices
// stored out of order, draws as the same quad drawn from its vertices in order (one thread, and
// with several, which copy the corners for the set-up at the fill).
TEST_F(Device, IndexedFanMatchesTheFanInOrder)
{
    const TLVertex quad[4] = {V(6, 5, 0.5f, 1, 0xFFFF2020), V(58, 9, 0.5f, 1, 0xFF20FF20),
                              V(55, 60, 0.5f, 1, 0xFF2020FF), V(3, 50, 0.5f, 1, 0xFFE0E020)};
    ASSERT_EQ(PDEV_draw(dev, PDEV_TRIANGLEFAN, quad, 4, 0), PDEV_OK);
    PDEV_flush(dev);
    const std::vector<uint32_t> inorder(target->pixels, target->pixels + W * H);
    EXPECT_NE(px(30, 30), 0u); // the quad was drawn
    const TLVertex stored[5] = {quad[2], quad[0], V(0, 0, 0.5f, 1, 0xFFFFFFFF), quad[3], quad[1]};
    const uint16_t fan[4] = {1, 4, 0, 3};
    for (int threads : {1, 3})
    {
        PDEV_setthreads(threads);
        PDEV_clear(vp, nullptr, PDEV_CLEAR_TARGET | PDEV_CLEAR_ZBUFFER, 0x000000, 1.0f);
        ASSERT_EQ(PDEV_drawindexed(dev, PDEV_TRIANGLEFAN, stored, 5, fan, 4, 0), PDEV_OK);
        PDEV_flush(dev);
        EXPECT_EQ(std::vector<uint32_t>(target->pixels, target->pixels + W * H), inorder)
            << threads << " threads";
    }
}

TEST_F(Device, CullingFollowsScreenWinding)
{
    struct Case
    {
        int cull;
        bool clockwisedrawn, counterdrawn;
    } cases[] = {{PDEV_CULL_CCW, true, false}, {PDEV_CULL_CW, false, true}, {PDEV_CULL_NONE, true, true}};
    TLVertex cw[3] = {V(2, 2, 0.5f, 1, 0xFFFFFFFF), V(30, 2, 0.5f, 1, 0xFFFFFFFF),
                      V(2, 30, 0.5f, 1, 0xFFFFFFFF)};
    TLVertex ccw[3] = {V(34, 2, 0.5f, 1, 0xFFFFFFFF), V(34, 30, 0.5f, 1, 0xFFFFFFFF),
                       V(62, 2, 0.5f, 1, 0xFFFFFFFF)};
    EXPECT_EQ(PDEV_getstate(dev, PDEV_CULLMODE), PDEV_CULL_CCW);
    for (const Case& c : cases)
    {
        PDEV_clear(vp, nullptr, PDEV_CLEAR_TARGET | PDEV_CLEAR_ZBUFFER, 0, 1.0f);
        PDEV_setstate(dev, PDEV_CULLMODE, c.cull);
        PDEV_draw(dev, PDEV_TRIANGLELIST, cw, 3, 0);
        PDEV_draw(dev, PDEV_TRIANGLELIST, ccw, 3, 0);
        EXPECT_EQ(px(6, 6) != 0, c.clockwisedrawn) << c.cull;
        EXPECT_EQ(px(38, 6) != 0, c.counterdrawn) << c.cull;
    }
}

TEST_F(Device, PixelsDoNotDependOnThreadCount)
{
    Texture3D* tex = checker(16, 0xE0A060, 0x304050, true);
    // Blended triangles over each other in several draws: the first set up at once with one
    // thread, the others (plain, indexed and many small ones) waiting for the fill's threads.
    auto scene = [&](int threads)
    {
        linearframe(1, tex);
        alphablend(true);
        std::vector<TLVertex> v;
        Random rnd{12345};
        for (int i = 0; i < 7200; i++) // 2400 triangles: the indexed draw big enough to be copied in parallel
        {
            float rhw = rnd(0.2f, 1.0f);
            uint32_t col = 0x80000000u | ((uint32_t)(rnd.seed & 0xFFFFFF));
            v.push_back(V(rnd(-10, 74), rnd(-10, 74), rnd(-0.1f, 1.1f), rhw, col, 0x00102030, rnd(-2, 2),
                          rnd(-2, 2)));
        }
        EXPECT_EQ(PDEV_draw(dev, PDEV_TRIANGLELIST, v.data(), 600, 0), PDEV_OK);
        PDEV_setthreads(threads);
        std::vector<uint16_t> idx;
        for (int i = 600; i < 6600; i++) idx.push_back((uint16_t)i);
        EXPECT_EQ(
            PDEV_drawindexed(dev, PDEV_TRIANGLELIST, v.data(), (int)v.size(), idx.data(), (int)idx.size(), 0),
            PDEV_OK);
        for (int i = 6600; i < 7200; i += 30)
            EXPECT_EQ(PDEV_draw(dev, PDEV_TRIANGLELIST, v.data() + i, 30, 0), PDEV_OK);
        PDEV_flush(dev);
        return std::vector<uint32_t>(target->pixels, target->pixels + W * H);
    };
    std::vector<uint32_t> one = scene(1);
    for (int threads : {2, 3, 4, 8}) EXPECT_EQ(scene(threads), one) << threads << " threads";
}

// A blended scene whose draws are given different thread counts as they come (so that draws set
// up at once by one thread fall between draws kept for the shared set-up, and the frame is filled
// with the count of the last), drawn with the workers free or held back (the calling thread then
// sets up and fills everything alone): every way gives the one-thread picture.
TEST_F(Device, PixelsDoNotDependOnWhichThreadsDoTheWork)
{
    Texture3D* tex = checker(16, 0xE0A060, 0x304050, true);
    const std::vector<TLVertex> v = scattered(777, 2000);
    // Six draws of 100 to 600 triangles.
    const int first[7] = {0, 600, 700, 1300, 1500, 1600, 2000};
    auto scene = [&](const std::vector<int>& threads, bool held)
    {
        linearframe(1, tex);
        alphablend(true);
        PDEV_holdthreads(held);
        for (int d = 0; d < 6; d++)
        {
            PDEV_setthreads(threads[d]);
            EXPECT_EQ(
                PDEV_draw(dev, PDEV_TRIANGLELIST, v.data() + 3 * first[d], 3 * (first[d + 1] - first[d]), 0),
                PDEV_OK);
        }
        PDEV_flush(dev);
        PDEV_holdthreads(0);
        return std::vector<uint32_t>(target->pixels, target->pixels + W * H);
    };
    const std::vector<uint32_t> one = scene({1, 1, 1, 1, 1, 1}, false);
    struct Case
    {
        const char* name;
        std::vector<int> threads;
        bool held;
    };
    const Case cases[] = {
        {"eight threads", {8, 8, 8, 8, 8, 8}, false},
        {"eight threads, workers held", {8, 8, 8, 8, 8, 8}, true},
        {"counts mixed, filled by eight", {8, 1, 8, 3, 1, 8}, false},
        {"counts mixed, filled by eight, workers held", {8, 1, 8, 3, 1, 8}, true},
        {"counts mixed, filled by one", {1, 8, 8, 2, 8, 1}, false},
        {"counts mixed, filled by three, workers held", {2, 8, 1, 1, 4, 3}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(scene(c.threads, c.held), one) << c.name;
}

// With the default thread count the device chooses, as it draws, between sharing its work out
// and the calling thread alone. A blended scene of six small draws (one fill a frame either way)
// is drawn frame after frame with the workers free and with them held back (the shared way then
// only adds the copies and the binning to the caller's work): every frame is the one-thread
// picture whichever way it was drawn, both ways are used while the workers are free, and with
// them held the caller alone is soon chosen for a whole stretch of frames, not only tried.
TEST_F(Device, TheDefaultCountChoosesTheQuickerWayAndKeepsThePicture)
{
    PDEV_setthreads(0);
    if (PDEV_threads() < 2) GTEST_SKIP() << "one processor: nothing to choose";
    Texture3D* tex = checker(16, 0xE0A060, 0x304050, true);
    const std::vector<TLVertex> v = scattered(4242, 360);
    // The count as it is: setting one would end the choosing.
    auto frame = [&]
    {
        linearframe(tex);
        alphablend(true);
        for (int d = 0; d < 6; d++)
            EXPECT_EQ(PDEV_draw(dev, PDEV_TRIANGLELIST, v.data() + 180 * d, 180, 0), PDEV_OK);
        PDEV_flush(dev);
        return std::vector<uint32_t>(target->pixels, target->pixels + W * H);
    };
    PDEV_setthreads(1);
    const std::vector<uint32_t> one = frame();
    using Clock = std::chrono::steady_clock;
    for (bool held : {false, true})
    {
        PDEV_setthreads(0);
        PDEV_holdthreads(held);
        bool sharedseen = false, aloneseen = false, alonechosen = false;
        int frames = 0, differing = 0, alonerun = 0;
        Clock::time_point alonefrom{};
        const auto end = Clock::now() + std::chrono::seconds(30);
        while (Clock::now() < end && !(held ? alonechosen : sharedseen && aloneseen))
        {
            const int ways = PDEV_drawthreads();
            const Clock::time_point at = Clock::now();
            frames++;
            if (frame() != one) differing++;
            (ways == 1 ? aloneseen : sharedseen) = true;
            // A try of the caller alone ends once it has filled four times and drawn for 10 ms:
            // it takes four frames, or more frames within some 12 ms. Where it was chosen, it
            // draws for 250 ms or more.
            if (ways != 1)
                alonerun = 0;
            else if (alonerun++ == 0)
                alonefrom = at;
            if (alonerun >= 6 && Clock::now() - alonefrom > std::chrono::milliseconds(30)) alonechosen = true;
        }
        PDEV_holdthreads(0);
        const char* name = held ? "workers held" : "workers free";
        EXPECT_EQ(differing, 0) << name << ", of " << frames << " frames";
        if (held)
            EXPECT_TRUE(alonechosen) << name << ": the caller alone never chosen in " << frames << " frames";
        else
        {
            EXPECT_TRUE(sharedseen) << name << ": never shared out in " << frames << " frames";
            EXPECT_TRUE(aloneseen) << name << ": the caller alone never tried in " << frames << " frames";
        }
    }
}

// Triangles a few pixels across, over the whole target and past its edges: rows of one to four
// pixels, alone and in pairs, at every column, filled with one and with eight threads. The
// reference is the same for every lane width (the test also runs as test_device3d_fourlanes).
TEST_F(Device, SmallTrianglesMatchTheReferenceImage)
{
    Texture3D* tex = checker(16, 0xE0A060, 0x304050, true);
    Random rnd{777};
    std::vector<TLVertex> opaque, blended;
    for (int i = 0; i < 700; i++)
    {
        const float x = rnd(-4, 66), y = rnd(-4, 66), size = rnd(1, 7), z = rnd(0.1f, 0.9f),
                    rhw = rnd(0.3f, 1.0f);
        const float u = rnd(-3, 3), v = rnd(-3, 3);
        const uint32_t col = 0x80000000u | (rnd.seed & 0xFFFFFF), shine = (rnd.seed >> 4) & 0x303030;
        std::vector<TLVertex>& out = i % 3 ? opaque : blended;
        out.push_back(V(x, y, z, rhw, col, shine, u, v));
        out.push_back(V(x + rnd(-size, size), y + size, z, rhw, col, shine, u + 0.4f, v));
        out.push_back(V(x + size, y + rnd(-size, size), z, rhw, col, shine, u, v + 0.4f));
    }
    std::vector<uint32_t> first;
    for (int threads : {1, 8})
    {
        linearframe(threads, tex);
        PDEV_setstate(dev, PDEV_SPECULARENABLE, 1);
        EXPECT_EQ(PDEV_draw(dev, PDEV_TRIANGLELIST, opaque.data(), (int)opaque.size(), 0), PDEV_OK);
        alphablend(true);
        EXPECT_EQ(PDEV_draw(dev, PDEV_TRIANGLELIST, blended.data(), (int)blended.size(), 0), PDEV_OK);
        alphablend(false);
        PDEV_flush(dev);
        std::vector<uint32_t> now(target->pixels, target->pixels + W * H);
        if (first.empty())
            first = now;
        else
            EXPECT_EQ(now, first) << threads << " threads";
    }
    golden("small_triangles");
}

TEST_F(Device, EachDrawKeepsTheTextureAndVerticesItWasGiven)
{
    // Within one scene: a draw, then the texture and the vertex array change, then a second draw.
    // The first draw must still show the old texels and the old positions.
    Texture3D* tex = checker(2, 0x00FF00, 0x00FF00);
    PDEV_settexture(dev, tex);
    TLVertex q[4] = {V(0, 0, 0.5f, 1, 0xFFFFFFFF), V(32, 0, 0.5f, 1, 0xFFFFFFFF),
                     V(32, 64, 0.5f, 1, 0xFFFFFFFF), V(0, 64, 0.5f, 1, 0xFFFFFFFF)};
    ASSERT_EQ(PDEV_draw(dev, PDEV_TRIANGLEFAN, q, 4, 0), PDEV_OK);
    void* p;
    int pitch;
    ASSERT_EQ(PDEV_locktexture(tex, &p, &pitch), PDEV_OK);
    EXPECT_EQ(PDEV_locktexture(tex, &p, &pitch), PDEV_ERR_LOCKED);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 2; x++) ((uint32_t*)((uint8_t*)p + y * pitch))[x] = 0xFFFF0000;
    EXPECT_EQ(PDEV_draw(dev, PDEV_TRIANGLEFAN, q, 4, 0), PDEV_ERR_LOCKED);
    ASSERT_EQ(PDEV_unlocktexture(tex), PDEV_OK);
    EXPECT_EQ(PDEV_unlocktexture(tex), PDEV_ERR_LOCKED);
    for (TLVertex& v : q) v.x += 32;
    ASSERT_EQ(PDEV_draw(dev, PDEV_TRIANGLEFAN, q, 4, 0), PDEV_OK);
    for (TLVertex& v : q) v.x = 1000; // changed after the draw: must not matter
    // A texture released by its owner while its draw waits is kept until the draw is filled.
    Texture3D* blue = checker(2, 0x0000FF, 0x0000FF);
    textures.pop_back();
    PDEV_settexture(dev, blue);
    TLVertex r[3] = {V(0, 60, 0.4f, 1, 0xFFFFFFFF), V(64, 60, 0.4f, 1, 0xFFFFFFFF),
                     V(0, 64, 0.4f, 1, 0xFFFFFFFF)};
    ASSERT_EQ(PDEV_draw(dev, PDEV_TRIANGLELIST, r, 3, 0), PDEV_OK);
    PDEV_settexture(dev, nullptr);
    EXPECT_EQ(PDEV_releasetexture(blue), 1); // the waiting draw still holds it
    EXPECT_EQ(px(10, 10), 0x00FF00u);
    EXPECT_EQ(px(50, 10), 0xFF0000u);
    EXPECT_EQ(px(2, 61), 0x0000FFu);
    EXPECT_EQ(PDEV_livetextures(), 1);
}

TEST_F(Device, RejectedDrawsLeaveTheTargetAlone)
{
    TLVertex t[3] = {V(0, 0, 0.5f, 1, 0xFFFFFFFF), V(64, 0, 0.5f, 1, 0xFFFFFFFF),
                     V(0, 64, 0.5f, 1, 0xFFFFFFFF)};
    const uint16_t bad[6] = {0, 1, 2, 0, 2, 3}; // index 3 is past the three vertices
    EXPECT_EQ(PDEV_drawindexed(dev, PDEV_TRIANGLELIST, t, 3, bad, 6, 0), PDEV_ERR_BADINDEX);
    EXPECT_EQ(PDEV_drawindexed(dev, PDEV_TRIANGLELIST, t, 3, nullptr, 3, 0), PDEV_ERR_INVALIDARG);
    EXPECT_EQ(PDEV_draw(dev, (PDEV_Primitive)5, t, 3, 0), PDEV_ERR_INVALIDARG);
    PDEV_endscene(dev);
    EXPECT_EQ(PDEV_draw(dev, PDEV_TRIANGLELIST, t, 3, 0), PDEV_ERR_NOTINSCENE);
    PDEV_beginscene(dev);
    EXPECT_EQ(PDEV_beginscene(dev), PDEV_ERR_INSCENE);
    EXPECT_EQ(px(5, 5), 0u);
    EXPECT_EQ(PDEV_setstate(dev, PDEV_SRCBLEND, 99), PDEV_ERR_INVALIDARG);
    EXPECT_EQ(PDEV_setstate(dev, PDEV_STATECOUNT, 1), PDEV_ERR_INVALIDARG);
}

TEST_F(Device, NothingIsWrittenOutsideTheViewport)
{
    PDEV_ViewportDesc vd = {16, 16, 32, 32, 0, 1};
    PDEV_setviewportdesc(vp, &vd);
    // Clear, an unclipped draw whose promise is broken, garbage positions and text stay inside.
    PDEV_clear(vp, nullptr, PDEV_CLEAR_TARGET, 0xFFFFFF, 1.0f);
    TLVertex t[3] = {V(-100, -100, 0.5f, 1, 0xFF00FF00), V(200, -50, 0.5f, 1, 0xFF00FF00),
                     V(-50, 200, 0.5f, 1, 0xFF00FF00)};
    EXPECT_EQ(PDEV_draw(dev, PDEV_TRIANGLELIST, t, 3, PDEV_DRAW_DONOTCLIP), PDEV_OK);
    TLVertex g[3] = {V(1e30f, 0, 0.5f, 1, 0xFFFF0000), V(NAN, 5, 0.5f, 0, 0xFFFF0000),
                     V(0, -1e30f, 0.5f, INFINITY, 0xFFFF0000)};
    EXPECT_EQ(PDEV_draw(dev, PDEV_TRIANGLELIST, g, 3, 0), PDEV_OK);
    EXPECT_EQ(PDEV_draw(dev, PDEV_TRIANGLELIST, g, 3, PDEV_DRAW_DONOTCLIP), PDEV_OK);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
        {
            bool inside = x >= 16 && x < 48 && y >= 16 && y < 48;
            ASSERT_EQ(px(x, y), inside ? 0x00FF00u : 0u) << x << "," << y;
        }
    // Text runs off every edge of the target without writing past it.
    EXPECT_EQ(PDEV_drawtext(dev, -20, -3, "fps 12.5 (640x480x16)", 0x14DC14), PDEV_OK);
    EXPECT_EQ(PDEV_drawtext(dev, 40, 60, "currentroom 7", 0x14DC14), PDEV_OK);
    EXPECT_EQ(px(0, 0), 0u);          // a gap of the glyph cell
    EXPECT_EQ(px(42, 62), 0x14DC14u); // the foot of the 'c'
}

// Corners as far out as a draw may put them (a million pixels) give the biggest edge terms; the
// triangles still cover the viewport exactly, whichever way round and with or without clipping.
TEST_F(Device, CornersFarOutsideStillCoverExactly)
{
    PDEV_ViewportDesc vd = {16, 16, 32, 32, 0, 1};
    PDEV_setviewportdesc(vp, &vd);
    PDEV_setstate(dev, PDEV_CULLMODE, PDEV_CULL_NONE);
    const float f = 999000.0f;
    const TLVertex big[3] = {V(-f, -f, 0.5f, 1, 0xFF0000FF), V(f, -f, 0.5f, 1, 0xFF0000FF),
                             V(0, f, 0.5f, 1, 0xFF0000FF)};
    const TLVertex back[3] = {big[0], big[2], big[1]};
    for (const TLVertex* t : {big, back})
        for (unsigned flags : {0u, (unsigned)PDEV_DRAW_DONOTCLIP})
        {
            PDEV_clear(vp, nullptr, PDEV_CLEAR_TARGET, 0, 1.0f);
            ASSERT_EQ(PDEV_draw(dev, PDEV_TRIANGLELIST, t, 3, flags), PDEV_OK);
            PDEV_endscene(dev);
            for (int y = 0; y < H; y++)
                for (int x = 0; x < W; x++)
                {
                    const bool inside = x >= 16 && x < 48 && y >= 16 && y < 48;
                    ASSERT_EQ(px(x, y), inside ? 0x0000FFu : 0u) << x << "," << y << " flags " << flags;
                }
            PDEV_beginscene(dev);
        }
}

// Triangles taller than the fill takes in one run of rows, on a target of its own 300 rows tall:
// slivers of one to four pixels a row and wide, shaded ones, filled with one thread (the whole
// triangle in runs) and with three (bands of rows): the same pixels, and the reference image
// that every lane width must give.
TEST(DeviceTall, TrianglesTallerThanARunOfRows)
{
    constexpr int TW = 24, TH = 300;
    PVID_Display* display = nullptr;
    PVID_Surface *target = nullptr, *zbuf = nullptr;
    Device3D* dev = nullptr;
    Viewport3D* vp = nullptr;
    Texture3D* tex = nullptr;
    openrig(TW, TH, &display, &target, &zbuf, &dev, &vp);
    if (HasFatalFailure()) return;
    ASSERT_EQ(PDEV_createtexture(dev, 8, 8, PDEV_TEX_ARGB8888, &tex), PDEV_OK);
    void* p;
    int pitch;
    ASSERT_EQ(PDEV_locktexture(tex, &p, &pitch), PDEV_OK);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            ((uint32_t*)((uint8_t*)p + y * pitch))[x] =
                0xFF000000u | (uint32_t)(x * 32) << 16 | (uint32_t)(y * 32) << 8 | 0x60;
    ASSERT_EQ(PDEV_unlocktexture(tex), PDEV_OK);
    const TLVertex tris[] = {
        // A sliver leaning right: one to four pixels a row, all the way down.
        V(1, 2, 0.5f, 0.9f, 0xFFFF8040, 0, 0, 0), V(5, 2, 0.5f, 0.9f, 0xFF40FF80, 0, 1, 0),
        V(19, 298, 0.3f, 0.4f, 0xFF8040FF, 0, 1, 9),
        // A wide one across it, nearer at the bottom, with every colour sloping.
        V(0, 10, 0.9f, 1.0f, 0xFFFFFFFF, 0x00102030, 0, 0),
        V(24, 40, 0.2f, 0.5f, 0xFF204060, 0x00302010, 3, 1),
        V(2, 290, 0.1f, 0.3f, 0xFF80C0E0, 0x00000000, 1, 7),
        // A thin one of one colour, blended over both below.
        V(12, 0, 0.05f, 1.0f, 0x80FFFF00, 0, 0, 0), V(15, 0, 0.05f, 1.0f, 0x80FFFF00, 0, 1, 0),
        V(13, 300, 0.05f, 1.0f, 0x80FFFF00, 0, 0.5f, 6)};
    std::vector<uint32_t> first;
    for (int threads : {1, 3})
    {
        SCOPED_TRACE(threads);
        PDEV_setthreads(threads);
        PDEV_clear(vp, nullptr, PDEV_CLEAR_TARGET | PDEV_CLEAR_ZBUFFER, 0x101010, 1.0f);
        PDEV_beginscene(dev);
        PDEV_settexture(dev, tex);
        PDEV_setstate(dev, PDEV_TEXTUREMAG, PDEV_FILTER_LINEAR);
        PDEV_setstate(dev, PDEV_TEXTUREMIN, PDEV_FILTER_LINEAR);
        PDEV_setstate(dev, PDEV_CULLMODE, PDEV_CULL_NONE);
        PDEV_setstate(dev, PDEV_SPECULARENABLE, 1);
        ASSERT_EQ(PDEV_draw(dev, PDEV_TRIANGLELIST, tris, 6, 0), PDEV_OK);
        PDEV_setstate(dev, PDEV_ALPHABLENDENABLE, 1);
        PDEV_setstate(dev, PDEV_SRCBLEND, PDEV_BLEND_SRCALPHA);
        PDEV_setstate(dev, PDEV_DESTBLEND, PDEV_BLEND_INVSRCALPHA);
        ASSERT_EQ(PDEV_draw(dev, PDEV_TRIANGLELIST, tris + 6, 3, 0), PDEV_OK);
        PDEV_setstate(dev, PDEV_ALPHABLENDENABLE, 0);
        PDEV_endscene(dev);
        PDEV_flush(dev);
        std::vector<uint32_t> now(target->pixels, target->pixels + TW * TH);
        if (first.empty())
            first = now;
        else
            EXPECT_EQ(now, first);
    }
    comparegolden("tall_triangles", first.data(), TW, TH);
    PDEV_setthreads(1);
    PDEV_releasetexture(tex);
    closerig(display, target, zbuf, dev, vp);
}

TEST_F(Device, CylindricalWrapTakesTheShortWayRound)
{
    // Texture columns: 0, 1 red, 2 to 5 green, 6, 7 blue. Each strip runs u from its left edge's
    // value to its right edge's, and is read at 0.32 and 0.70 of its width.
    std::vector<uint32_t> t(8);
    for (int x = 0; x < 8; x++) t[x] = x < 2 ? 0xFF0000 : (x < 6 ? 0x00FF00 : 0x0000FF);
    Texture3D* tex = maketexture(8, 1, t);
    PDEV_settexture(dev, tex);
    const uint32_t red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF;
    struct Case
    {
        const char* what;
        int stage, wrap; // the coordinate set drawn and its wrap state
        float left, right;
        uint32_t atleft, atright;
    };
    const Case cases[] = {
        // Without wrapping the strip sweeps back through the green middle (columns 5 and 2).
        {"0.9 to 0.1 unwrapped", 0, 0, 0.9f, 0.1f, green, green},
        // With it, the span crosses the seam: column 7 left of it, column 0 right of it.
        {"0.9 to 0.1 wrapped", 0, PDEV_WRAPU, 0.9f, 0.1f, blue, red},
        {"0.9 to 0.1 wrapped, second set", 1, PDEV_WRAPU, 0.9f, 0.1f, blue, red},
        // The other way over the seam: from column 0 back to column 7.
        {"0.1 to 0.9 wrapped", 0, PDEV_WRAPU, 0.1f, 0.9f, red, blue},
        // Less than half a turn apart: the short way is the direct one, backwards or forwards.
        {"0.6 to 0.4 wrapped", 0, PDEV_WRAPU, 0.6f, 0.4f, green, green},
        {"0.4 to 0.6 wrapped", 0, PDEV_WRAPU, 0.4f, 0.6f, green, green},
    };
    float y = 0;
    for (const Case& c : cases)
    {
        TLVertex q[4] = {V(0, y, 0.5f, 1, 0xFFFFFFFF, 0, c.left, 0, c.left, 0),
                         V(64, y, 0.5f, 1, 0xFFFFFFFF, 0, c.right, 0, c.right, 0),
                         V(64, y + 8, 0.5f, 1, 0xFFFFFFFF, 0, c.right, 0, c.right, 0),
                         V(0, y + 8, 0.5f, 1, 0xFFFFFFFF, 0, c.left, 0, c.left, 0)};
        if (c.stage)
            for (TLVertex& v : q) v.u1 = 0.5f; // the first set alone would read the middle
        PDEV_setstate(dev, PDEV_WRAP0, c.stage == 0 ? c.wrap : 0);
        PDEV_setstate(dev, PDEV_WRAP1, c.stage == 1 ? c.wrap : 0);
        PDEV_setstate(dev, PDEV_TEXCOORDINDEX, c.stage);
        ASSERT_EQ(PDEV_draw(dev, PDEV_TRIANGLEFAN, q, 4, 0), PDEV_OK) << c.what;
        EXPECT_EQ(px(20, (int)y + 4), c.atleft) << c.what;
        EXPECT_EQ(px(44, (int)y + 4), c.atright) << c.what;
        y += 10;
    }
    // The same down a texture of rows 0, 1 red, 2 to 5 green, 6, 7 blue, with v wrapped: strips
    // running down, read at 0.32 and 0.70 of their height.
    Texture3D* rows = maketexture(1, 8, t);
    PDEV_settexture(dev, rows);
    PDEV_setstate(dev, PDEV_WRAP0, PDEV_WRAPV);
    struct Down
    {
        float top, bottom;
        uint32_t attop, atbottom;
    };
    const Down downs[] = {{0.9f, 0.1f, blue, red}, {0.1f, 0.9f, red, blue}, {0.6f, 0.4f, green, green}};
    float x = 0;
    for (const Down& d : downs)
    {
        TLVertex q[4] = {V(x, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0, d.top, 0, 0),
                         V(x + 8, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0, d.top, 0, 0),
                         V(x + 8, 64, 0.5f, 1, 0xFFFFFFFF, 0, 0, d.bottom, 0, 0),
                         V(x, 64, 0.5f, 1, 0xFFFFFFFF, 0, 0, d.bottom, 0, 0)};
        ASSERT_EQ(PDEV_draw(dev, PDEV_TRIANGLEFAN, q, 4, 0), PDEV_OK);
        EXPECT_EQ(px((int)x + 4, 20), d.attop) << d.top << " to " << d.bottom;
        EXPECT_EQ(px((int)x + 4, 44), d.atbottom) << d.top << " to " << d.bottom;
        x += 10;
    }
    PDEV_setstate(dev, PDEV_WRAP0, 0);
    PDEV_setstate(dev, PDEV_WRAP1, 0);
    PDEV_setstate(dev, PDEV_TEXCOORDINDEX, 0);
}
} // namespace

namespace
{
bool listformat(PDEV_TextureFormat format, int bits, bool alpha, void* context)
{
    auto* seen = (std::vector<std::tuple<int, int, bool>>*)context;
    seen->push_back({(int)format, bits, alpha});
    return true;
}
} // namespace

TEST_F(Device, PaletteTexturesDrawTheirPalettesColours)
{
    // The formats offered, in order: the palette-indexed one comes last, 8 bits without alpha.
    std::vector<std::tuple<int, int, bool>> seen;
    ASSERT_EQ(PDEV_enumtextureformats(dev, listformat, &seen), PDEV_OK);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2], std::make_tuple((int)PDEV_TEX_PAL8, 8, false));

    // A 2 x 2 texture of indices 0, 1 / 2, 255 under a palette of four colours and white at 255.
    Texture3D* t = nullptr;
    ASSERT_EQ(PDEV_createtexture(dev, 2, 2, PDEV_TEX_PAL8, &t), PDEV_OK);
    textures.push_back(t);
    void* p;
    int pitch;
    ASSERT_EQ(PDEV_locktexture(t, &p, &pitch), PDEV_OK);
    EXPECT_EQ(pitch, 2) << "one byte a texel";
    const uint8_t idx[4] = {0, 1, 2, 255};
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 2; x++) ((uint8_t*)p + y * pitch)[x] = idx[y * 2 + x];
    uint32_t entries[256] = {0x102030, 0xFF0000, 0x00FF00};
    EXPECT_EQ(PDEV_settexturepalette(t, entries, 3), PDEV_ERR_LOCKED);
    ASSERT_EQ(PDEV_unlocktexture(t), PDEV_OK);
    entries[255] = 0xFFFFFF;
    ASSERT_EQ(PDEV_settexturepalette(t, entries, 256), PDEV_OK);

    PDEV_settexture(dev, t);
    rect(0, 0, 32, 32, 0.5f, 0xFFFFFFFF); // the texture over the top-left quarter
    EXPECT_EQ(px(8, 8), 0x102030u);
    EXPECT_EQ(px(24, 8), 0xFF0000u);
    EXPECT_EQ(px(8, 24), 0x00FF00u);
    EXPECT_EQ(px(24, 24), 0xFFFFFFu);

    // New colours show in the next draw; a draw already made keeps the old ones. Entries past
    // the count given are black.
    rect(0, 32, 32, 64, 0.5f, 0xFFFFFFFF); // not yet filled when the palette changes
    const uint32_t next[2] = {0x0000FF, 0xFFFF00};
    ASSERT_EQ(PDEV_settexturepalette(t, next, 2), PDEV_OK);
    rect(32, 0, 64, 32, 0.5f, 0xFFFFFFFF);
    EXPECT_EQ(px(40, 8), 0x0000FFu);
    EXPECT_EQ(px(56, 8), 0xFFFF00u);
    EXPECT_EQ(px(40, 24), 0x000000u);
    EXPECT_EQ(px(56, 24), 0x000000u);
    EXPECT_EQ(px(8, 40), 0x102030u);
    EXPECT_EQ(px(24, 56), 0xFFFFFFu);

    // Refused: another format, no entries, too many.
    Texture3D* rgb = checker(2, 0, 0);
    EXPECT_EQ(PDEV_settexturepalette(rgb, next, 2), PDEV_ERR_INVALIDARG);
    EXPECT_EQ(PDEV_settexturepalette(t, next, 0), PDEV_ERR_INVALIDARG);
    EXPECT_EQ(PDEV_settexturepalette(t, entries, 257), PDEV_ERR_INVALIDARG);
    EXPECT_EQ(PDEV_settexturepalette(t, nullptr, 2), PDEV_ERR_INVALIDARG);
}
