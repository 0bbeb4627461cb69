// panelquad.cpp: the screen-space quad every 2D element is made of, the glyph strings, and the
// loading of the panel's texture set.
#include "ui/panelquad.h"

#include <cstdio>

#include "core/casts.h"
#include "core/equipments.h"
#include "core/globals.h"
#include "core/oswin.h"
#include "core/settings.h"
#include "platform/device3d.h"
#include "render/textures.h"
#include "ui/config.h"
#include "ui/menuresources.h"
#include "ui/panel.h"
#include "ui/widgets.h"

// Turns rectangles on a 640 x 480 layout into textured device quads and draws them one at a time.
// Strings, the preview backdrop and the preview frame all go through PANEL_drawquad, which
// rewrites the shared panelquad array and sends it at once. That array carries depth and specular
// colour over from one quad to the next. Before drawing, a caller needs PANEL_setlayout for the
// scale, and PANEL_resetstatecache if other code has touched the device's specular or filter
// states. Texture loading is separate: it fills the tables whose records are later handed to the
// quads.
float panelscalex = 1.0f, panelscaley = 1.0f;
TLVertex panelquad[4] = {
    {0, 0, 0.01f, 0.01f, 0, 0, 0, 0, 0, 0},
    {0, 0, 0.01f, 0.01f, 0, 0, 0, 0, 0, 0},
    {0, 0, 0.01f, 0.01f, 0, 0, 0, 0, 0, 0},
    {0, 0, 0.01f, 0.01f, 0, 0, 0, 0, 0, 0},
};
TextureRecord* glyphs[PANEL_GLYPHS];
long panelquads;

namespace
{
// The last specular and filter values given; -1 after the per-frame reset.
int cachedblend = -1, cachedalpha = -1, cachedspecular = -1, cachedfilter = -1;

// Corners run clockwise from the top left, so the fan gives triangles 0-1-2 and 0-2-3.
const uint16_t fan[4] = {0, 1, 2, 3};

// Channels keep their low 8 bits and are not clamped: 256 wraps to 0 and -1 becomes 255, so tints
// and alphas must already lie in 0 to 255.
uint32_t rgbword(int a, int r, int g, int b)
{
    return ((uint32_t)(a & 255) << 24) | ((uint32_t)(r & 255) << 16) | ((uint32_t)(g & 255) << 8) |
           (uint32_t)(b & 255);
}
} // namespace

void PANEL_setlayout(int cx, int cy)
{
    // The centre is half the viewport, so the factors are 1/320 and 1/240. With cx 512 and cy 384
    // both scales are 1.6, and layout point (640, 480) lands on pixel (1024, 768).
    panelscalex = (float)cx * 0.003125f;
    panelscaley = (float)cy * 0.0041666669f;
}

void PANEL_resetstatecache()
{
    // A specular or filter argument of 0 or more differs from -1, so the next quad sends both
    // states again, whatever the device was left with.
    cachedblend = cachedalpha = cachedspecular = cachedfilter = -1;
}

void PANEL_setquaddepth(float z)
{
    for (TLVertex& v : panelquad)
    {
        // With the same rhw at all four corners the perspective division cancels out and the
        // texture runs evenly across the quad.
        v.z = z;
        v.rhw = z;
    }
}

void PANEL_drawquad(int x, int y, int w, int h, float ua, float va, float ub, float vb, int blend, int alpha,
                    int specular, int filter, int r, int g, int b, Device3D* device, TextureRecord* texture)
{
    // Every texture comes from the texture list, which hands out the fallback for a missing file;
    // before any fallback exists (and while a rebuild has released the device's textures) a quad
    // has nothing to show and is left out rather than drawn as a flat white square.
    if (!device || !texture || !texture->texture) return;
    // The far edge is scaled from x + w, not built from a scaled width, so two quads that meet on
    // the layout get the same edge and leave no gap at odd scales.
    const float x0 = (float)x * panelscalex, x1 = (float)(x + w) * panelscalex;
    const float y0 = (float)y * panelscaley, y1 = (float)(y + h) * panelscaley;
    const float u0 = ua / 255.0f, u1 = ub / 255.0f, v0 = va / 255.0f, v1 = vb / 255.0f;
    panelquad[0].x = x0, panelquad[0].y = y0, panelquad[0].u1 = u0, panelquad[0].v1 = v0;
    panelquad[1].x = x1, panelquad[1].y = y0, panelquad[1].u1 = u1, panelquad[1].v1 = v0;
    panelquad[2].x = x1, panelquad[2].y = y1, panelquad[2].u1 = u1, panelquad[2].v1 = v1;
    panelquad[3].x = x0, panelquad[3].y = y1, panelquad[3].u1 = u0, panelquad[3].v1 = v1;
    PDEV_settexture(device, texture->texture);

    uint32_t diffuse;
    // Alpha 0 and 255 select modes and are not opacities. At 0 with blend 1 the screen is
    // multiplied by the quad, so white keeps it and black blanks it; with any other blend the quad
    // is added, so black leaves the screen alone.
    if (alpha == 0)
    {
        PDEV_setstate(device, PDEV_ALPHABLENDENABLE, 1);
        PDEV_setstate(device, PDEV_SRCBLEND, blend == 1 ? PDEV_BLEND_ZERO : PDEV_BLEND_ONE);
        PDEV_setstate(device, PDEV_DESTBLEND, blend == 1 ? PDEV_BLEND_SRCCOLOR : PDEV_BLEND_ONE);
        diffuse = rgbword(0, r, g, b);
    }
    else if (alpha == 255)
    {
        PDEV_setstate(device, PDEV_ALPHABLENDENABLE, 0);
        diffuse = rgbword(0, r, g, b);
    }
    else
    {
        diffuse = rgbword(alpha, r, g, b);
        PDEV_setstate(device, PDEV_ALPHABLENDENABLE, 1);
        PDEV_setstate(device, PDEV_SRCBLEND, PDEV_BLEND_SRCALPHA);
        PDEV_setstate(device, PDEV_DESTBLEND, PDEV_BLEND_INVSRCALPHA);
    }
    cachedblend = blend;
    cachedalpha = alpha;
    for (TLVertex& v : panelquad) v.diffuse = diffuse;

    // The grey is written into the shared corners only when the value changes, so code that alters
    // their specular itself must reset the cache. A 0 just switches the state off; going back to
    // the earlier grey counts as a change and writes it again.
    if (specular != cachedspecular)
    {
        cachedspecular = specular;
        if (specular == 0)
            PDEV_setstate(device, PDEV_SPECULARENABLE, 0);
        else
        {
            PDEV_setstate(device, PDEV_SPECULARENABLE, 1);
            for (TLVertex& v : panelquad) v.specular = rgbword(0, specular, specular, specular);
        }
    }
    if (filter != cachedfilter)
    {
        cachedfilter = filter;
        int f = filter == 1 ? PDEV_FILTER_LINEAR : PDEV_FILTER_POINT;
        PDEV_setstate(device, PDEV_TEXTUREMAG, f);
        PDEV_setstate(device, PDEV_TEXTUREMIN, f);
    }
    PDEV_drawindexed(device, PDEV_TRIANGLEFAN, panelquad, 4, fan, 4, PDEV_DRAW_WAIT | PDEV_DRAW_DONOTCLIP);
    panelquads++;
}

void PANEL_drawstring(int x, int y, const char* text, int size, Device3D* device, int brightness)
{
    if (!text) return;
    int penx = x, peny = y;
    // Read as unsigned, codes 128 to 136 stay positive and can index the glyph table.
    for (const unsigned char* c = (const unsigned char*)text; *c; c++)
    {
        // The next line starts only size lower, so a double-size glyph reaches down into it.
        if (*c == 13)
        {
            penx = x;
            peny += size;
            continue;
        }
        // At size 8, code 65 moves the pen by 8 and code 124 by 16. A code without a glyph still
        // moves it, so text after it keeps its column.
        const int side = *c < PANEL_WIDEGLYPH ? size : 2 * size;
        TextureRecord* glyph = (*c >= PANEL_FIRSTGLYPH && *c <= PANEL_LASTGLYPH) ? glyphs[*c] : nullptr;
        if (glyph)
            PANEL_drawquad(penx, peny, side, side, 0, 0, 255, 255, 0, 0, 0, 0, brightness, brightness,
                           brightness, device, glyph);
        penx += side;
    }
}

void PANEL_loadglyphs(const char* pattern, int force)
{
    char name[TEX_NAMELEN];
    for (int k = PANEL_FIRSTGLYPH; k <= PANEL_LASTGLYPH; k++)
    {
        std::snprintf(name, sizeof name, pattern, k);
        // The old record is given up before its slot is overwritten, so loading another font over
        // this one does not lose track of it.
        TEX_deletetexture(glyphs[k]);
        glyphs[k] = TEX_gettexture(name, force);
    }
}

void PANEL_deleteglyphs()
{
    for (int k = PANEL_FIRSTGLYPH; k <= PANEL_LASTGLYPH; k++) TEX_deletetexture(glyphs[k]);
}

namespace
{
// The order is the filter index: PANEL_REDFILTER is 1 and must stay on the red file.
const char* const filternames[PANEL_FILTERS] = {"data\\Panel\\YELFILTER.bmp", "data\\Panel\\REDFILTER.bmp",
                                                "data\\Panel\\GRAFILTER.bmp", "data\\Panel\\GREFILTER.bmp",
                                                "data\\Panel\\BLUFILTER.bmp"};

TextureRecord* load(const char* fmt, int n)
{
    char name[TEX_NAMELEN];
    std::snprintf(name, sizeof name, fmt, n);
    return TEX_gettexture(name, 0);
}
} // namespace

void PANEL_loadtextures()
{
    if (texturetrace) LOG_printf("\nLoading textures for panel");
    PanelTextures& t = paneltextures;
    for (int i = 0; i < nooflensflaretextures; i++)
    {
        char name[TEX_NAMELEN];
        std::snprintf(name, sizeof name, "data\\Panel\\LensFlares\\%s.bmp", lensflaretextures[i]);
        t.flares[i] = TEX_gettexture(name, 0);
    }
    // Files count from 1 and entries from 0: frame 0 is s1.bmp and frame 31 is s32.bmp.
    for (int i = 0; i < PANEL_SPARKLEFRAMES; i++)
        t.sparkles[i] = load("data\\Panel\\Sparkles\\s%d.bmp", i + 1);
    PANEL_loadglyphs("data\\Panel\\font\\%d.bmp", 0);
    for (int i = 0; i < PANEL_FILTERS; i++) t.filters[i] = TEX_gettexture(filternames[i], 0);
    // Only the set for the current panel size is loaded, so a change of optbigpanel needs the
    // textures loaded again.
    if (optbigpanel)
        for (int i = 0; i < PANEL_BIGSEGMENTS; i++)
        {
            t.bigbar[i][BAR_EMPTYMASK] = load("data\\Panel\\bardm%d.bmp", i + 1);
            t.bigbar[i][BAR_EMPTY] = load("data\\Panel\\bard%d.bmp", i + 1);
            t.bigbar[i][BAR_FULLMASK] = load("data\\Panel\\baram%d.bmp", i + 1);
            t.bigbar[i][BAR_FULL] = load("data\\Panel\\bara%d.bmp", i + 1);
            t.bigbar[i][BAR_HEALTH] = load("data\\Panel\\NRG%d.bmp", i + 1);
        }
    else
        for (int i = 0; i < PANEL_SMALLSEGMENTS; i++)
        {
            // The small bar has a single mask, so its BAR_FULLMASK entries are not filled here.
            t.smallbar[i][BAR_EMPTYMASK] = load("data\\Panel\\Panel\\barm%d.bmp", i + 1);
            t.smallbar[i][BAR_EMPTY] = load("data\\Panel\\Panel\\bard%d.bmp", i + 1);
            t.smallbar[i][BAR_FULL] = load("data\\Panel\\Panel\\bara%d.bmp", i + 1);
            t.smallbar[i][BAR_HEALTH] = load("data\\Panel\\Panel\\NRG%d.bmp", i + 1);
        }
    t.spikemask = TEX_gettexture("data\\Panel\\panel\\spikem.bmp", 0);
    t.spike = TEX_gettexture("data\\Panel\\panel\\spike.bmp", 0);
    // The cast icons load here (CAST_loadicons) when the casts land.
    for (int i = 1; i <= noofequipments && i < EQUIP_MAX; i++)
    {
        char name[TEX_NAMELEN + 32]; // cut to the texture list's 63 characters by the look-up
        // Equipment records count from 1, so items[0] gets no texture.
        std::snprintf(name, sizeof name, "data\\Panel\\Items\\%s.bmp", equipments[i].name);
        t.items[i] = TEX_gettexture(name, 0);
    }
    t.black = TEX_gettexture("data\\Panel\\black.bmp", 0);
    t.white = TEX_gettexture("data\\Panel\\white.bmp", 0);
    t.red = TEX_gettexture("data\\Panel\\red.bmp", 0);
    if (texturetrace) LOG_printf("\nLoading textures for screen image");
}

void PANEL_deletetextures()
{
    if (texturetrace) LOG_printf("\nDeleting textures for panel");
    // The loops run over whole arrays, including entries the load did not fill, such as items[0]
    // or flares past the loaded count.
    PanelTextures& t = paneltextures;
    for (TextureRecord*& r : t.flares) TEX_deletetexture(r);
    for (TextureRecord*& r : t.sparkles) TEX_deletetexture(r);
    PANEL_deleteglyphs();
    for (TextureRecord*& r : t.filters) TEX_deletetexture(r);
    // Both bar sets: the panel size may have changed since the set was loaded.
    for (auto& segment : t.bigbar)
        for (TextureRecord*& r : segment) TEX_deletetexture(r);
    for (auto& segment : t.smallbar)
        for (TextureRecord*& r : segment) TEX_deletetexture(r);
    TEX_deletetexture(t.spikemask);
    TEX_deletetexture(t.spike);
    // The cast icons are deleted here (CAST_freeicons) when the casts land.
    for (TextureRecord*& r : t.items) TEX_deletetexture(r);
    TEX_deletetexture(t.black);
    TEX_deletetexture(t.white);
    TEX_deletetexture(t.red);
}

void PANEL_drawpreviewbackdrop(Device3D* device, int cx, int cy)
{
    if (!device) return;
    PANEL_setlayout(cx, cy);
    PANEL_resetstatecache();
    PANEL_setquaddepth(0.99f);
    // At depth 0.99 the usual less-or-equal test would reject the square wherever something nearer
    // was already drawn.
    PDEV_setstate(device, PDEV_ZFUNC, PDEV_CMP_ALWAYS);
    // Alpha 1 is the lowest value that still takes the alpha-blended path; 0 would add the image
    // at full strength.
    PANEL_drawquad(416, 64, 192, 192, 0, 0, 255, 255, 0, 1, 0, 0, 255, 255, 255, device, imagetextures[0]);
    // The usual test and the 0.01 depth are put back because later quads rely on both without
    // setting them.
    PDEV_setstate(device, PDEV_ZFUNC, PDEV_CMP_LESSEQUAL);
    PANEL_setquaddepth(0.01f);
}

void PANEL_drawpreviewframe(Device3D* device)
{
    // These are the outer eight 64-unit tiles of the backdrop's 192-unit square; the middle one at
    // (480, 128) stays open for the preview.
    static const int places[8][2] = {{416, 64},  {480, 64},  {544, 64},  {416, 128},
                                     {544, 128}, {416, 192}, {480, 192}, {544, 192}};
    // Only a screen whose widget 241 is an image with fifteen image slots after it has the frame;
    // on any other screen the slots hold something else, or nothing.
    if (noofwidgets <= MENU_PREVIEWFRAMEWIDGET) return;
    // An imageslot below 0 means the widget is not an image. Its own slot is the first of the
    // sixteen.
    int first = widgets[MENU_PREVIEWFRAMEWIDGET].imageslot;
    if (first < 0 || first + 16 > MENU_MAXIMAGES) return;
    // Round 0 multiplies by the eight masks and round 1 adds the eight pictures, so masks must
    // come first or they would darken the pictures. For k 3 at (416, 128) the mask is slot first +
    // 3 and the picture first + 11.
    for (int round = 0; round < 2; round++)
        for (int k = 0; k < 8; k++)
            PANEL_drawquad(places[k][0], places[k][1], 64, 64, 0, 0, 255, 255, round == 0 ? 1 : 0, 0, 0, 0,
                           255, 255, 255, device, imagetextures[first + round * 8 + k]);
}
