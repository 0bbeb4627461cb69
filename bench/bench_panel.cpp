// bench_panel.cpp: the in-game panel over one 640 x 480 frame on the software 3D device, with both
// rings full, all 250 sparkles alive and three messages up. Prints the quads a frame, the
// microseconds a frame (median of several repetitions), named by the device's thread count.
#include "core/casts.h"
#include "core/creatures.h"
#include "core/globals.h"
#include "core/maths.h"
#include "core/viewer.h"
#include "platform/device3d.h"
#include "platform/video.h"
#include "render/textures.h"
#include "ui/keyactions.h"
#include "ui/panel.h"
#include "ui/panelquad.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
constexpr int W = 640, H = 480, FRAMES = 50, REPS = 5;

// Makes a 16 x 16 texture of a single colour. The caller owns the texture in the returned record
// and must release it.
TextureRecord flat(Device3D* device, uint32_t argb)
{
    TextureRecord r{};
    PDEV_createtexture(device, 16, 16, PDEV_TEX_ARGB8888, &r.texture);
    void* pixels = nullptr;
    int pitch = 0;
    PDEV_locktexture(r.texture, &pixels, &pitch);
    // The pitch is in bytes and may be wider than the 64 bytes of pixels in a row, so the row is
    // found through a byte pointer before the cast.
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) ((uint32_t*)((uint8_t*)pixels + y * pitch))[x] = argb;
    PDEV_unlocktexture(r.texture);
    return r;
}
} // namespace

int main()
{
    std::vector<uint32_t> pixels((size_t)W * H, 0x304050);
    // The surface is filled in by hand and borrows the vector's pixels, so both must stay alive
    // until the device is released.
    PVID_Surface target{};
    target.refs = 1;
    target.caps = PVID_SURF_3DDEVICE | PVID_SURF_OFFSCREEN;
    target.width = W;
    target.height = H;
    target.bpp = 32;
    target.pixels = pixels.data();
    Device3D* device = nullptr;
    Viewport3D* viewport = nullptr;
    PDEV_createdevice(&target, &device);
    PDEV_createviewport(device, &viewport);
    PDEV_ViewportDesc vd{0, 0, W, H, 0.0f, 1.0f};
    PDEV_setviewportdesc(viewport, &vd);
    PDEV_setcurrentviewport(device, viewport);

    // The panel's tables below store pointers to these three records, not copies, so the records
    // have to outlive the drawing. One texture serves many entries.
    TextureRecord mask = flat(device, 0xFF808080), colour = flat(device, 0xFFC08040),
                  glyph = flat(device, 0xFFFFFFFF);
    PanelTextures& t = paneltextures;
    for (auto& segment : t.bigbar)
        for (TextureRecord*& r : segment) r = &colour;
    for (TextureRecord*& r : t.sparkles) r = &glyph;
    // The range includes both ends, which gives 105 characters the same solid glyph. The carriage
    // return in the centred message is code 13 and lies outside it.
    for (int c = 32; c <= 136; c++) glyphs[c] = &glyph;
    for (auto& pair : casticons) pair[0] = &mask, pair[1] = &colour;

    MATHS_buildsintable();
    PANEL_setdefaults();
    PANEL_startgame();
    // Both tables are filled, each entry with its own graphic number and name; snprintf cuts a
    // name that would not fit.
    for (int table = 0; table < 2; table++)
        for (int i = 0; i < CAST_MAXCASTS; i++)
        {
            caststatics[table][i].type = 0;
            caststatics[table][i].graphic = i;
            std::snprintf(caststatics[table][i].name, sizeof caststatics[table][i].name, "CAST %d", i);
        }
    for (int i = 0; i < RING_MAX; i++)
    {
        PANEL_addspell(i, 2);
        PANEL_addcreaturecast(i, 2);
    }
    ringmode = 1;
    playerno = 1;
    // The viewer and the creature set up here are both number 1, matching playerno.
    viewer[1].follow = 1;
    cc[1].type = 1;
    PANEL_setstatusmessage("STATUS LINE OF THE EDITOR", 0.0f);
    PANEL_setcentremessage("A CENTRED MESSAGE\rON TWO LINES", 0.0f, 16);
    PANEL_setbottommessage("THE BOTTOM MESSAGE", 0.0f);

    std::vector<double> perframe;
    long quads = 0;
    for (int rep = 0; rep < REPS; rep++)
    {
        // panelquads is a running total, so the repetition's share is the difference from this
        // value.
        long before = panelquads;
        auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < FRAMES; f++)
        {
            // All the sparkles are written again before each frame, so the load stays the same
            // whatever the drawing does to them. For example, i = 20 gives 740 % 600 = 140, 260 %
            // 100 = 60 and 20 % 4 = 0. This small cost is inside the timing.
            for (int i = 0; i < PANEL_SPARKLES; i++) sparkles[i] = {(i * 37) % 600, (i * 13) % 100, i % 4};
            PDEV_beginscene(device);
            PANEL_drawoverlay(device, W / 2, H / 2);
            // Ending the scene inside the timed loop counts the triangles the device still has
            // queued.
            PDEV_endscene(device);
        }
        auto us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        perframe.push_back(us / FRAMES);
        // Whole-number division over the 50 frames, so 30,000 quads would give 600. The last
        // repetition's figure is the one printed.
        quads = (panelquads - before) / FRAMES;
    }
    std::sort(perframe.begin(), perframe.end());
    // Full rings, all 250 sparkles and three messages over a 640 x 480 frame.
    std::printf("BENCH panel_overlay_quads %ld quads\n", quads);
    // With five sorted values, index 2 is the median.
    std::printf("BENCH panel_overlay_frame_t%d %.0f us\n", PDEV_threads(), perframe[REPS / 2]);
    PDEV_releasetexture(mask.texture);
    PDEV_releasetexture(colour.texture);
    PDEV_releasetexture(glyph.texture);
    PDEV_releaseviewport(viewport);
    // The device goes last, after the textures and the viewport made from it.
    PDEV_release(device);
    return 0;
}
