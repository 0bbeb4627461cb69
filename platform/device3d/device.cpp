// device.cpp: the device's calls: devices and their states, scenes, viewports and clears,
// textures, the draws (checked, and their settings taken) and the built-in text.
#include "platform/device3d/internal.h"
#include "platform/device3d/pool.h"

#include <algorithm>
#include <atomic>
#include <climits>

using namespace dev3d;

// A create call adds to its counter just before it hands the object out, and the last release
// takes one off after the delete, so a create that fails leaves the counts as they were.
static std::atomic<int> livedevices{0}, livetextures{0}, liveviewports{0};

// ---------------------------------------------------------------------------------------------
// Device and states

static const int defaultstates[PDEV_STATECOUNT] = {
    1,                  // ZENABLE (only with a z-buffer)
    1,                  // ZWRITEENABLE
    0,                  // ALPHABLENDENABLE
    PDEV_BLEND_ONE,     // SRCBLEND
    PDEV_BLEND_ZERO,    // DESTBLEND
    1,                  // TEXTUREPERSPECTIVE
    0,                  // SPECULARENABLE
    PDEV_CULL_CCW,      // CULLMODE
    0,                  // WRAP0
    0,                  // WRAP1
    PDEV_FILTER_POINT,  // TEXTUREMAG
    PDEV_FILTER_POINT,  // TEXTUREMIN
    PDEV_ADDRESS_WRAP,  // ADDRESSU
    PDEV_ADDRESS_WRAP,  // ADDRESSV
    0,                  // TEXCOORDINDEX
    PDEV_CMP_LESSEQUAL, // ZFUNC
};

// The out pointer is cleared before the other arguments are checked, so a failed call leaves the
// caller with null and not an old pointer. The new device has no current viewport: until
// PDEV_setcurrentviewport is called, draws return PDEV_ERR_NOVIEWPORT.
int PDEV_createdevice(PVID_Surface* target, Device3D** out)
{
    if (!out) return PDEV_ERR_INVALIDARG;
    *out = nullptr;
    if (!target || !target->pixels || target->width <= 0 || target->height <= 0) return PDEV_ERR_INVALIDARG;
    Device3D* d = new Device3D{};
    d->refs = 1;
    d->target = target;
    // The device's own reference, given back in PDEV_release. It keeps the surface alive while
    // queued draws hold pointers into its pixels.
    PVID_addrefsurface(target);
    memcpy(d->states, defaultstates, sizeof d->states);
    livedevices++;
    *out = d;
    return PDEV_OK;
}

int PDEV_addref(Device3D* device)
{
    return device ? ++device->refs : 0;
}

int PDEV_release(Device3D* device)
{
    if (!device) return 0;
    if (--device->refs > 0) return device->refs;
    // Queued batches carry plain pointers to the target's pixels and the texture's texels, so they
    // are filled before the queue, the texture and the target are let go.
    fillqueue(device, true);
    deletequeue(device->queue);
    if (device->texture) PDEV_releasetexture(device->texture);
    if (device->viewport) PDEV_releaseviewport(device->viewport);
    PVID_releasesurface(device->target);
    delete device;
    livedevices--;
    return 0;
}

PVID_Surface* PDEV_rendertarget(Device3D* device)
{
    return device ? device->target : nullptr;
}

// Stores a state for later draws. A draw copies the states it needs when it is made, so a change
// here does not reach batches already queued and needs no fill first.
int PDEV_setstate(Device3D* device, PDEV_State state, int value)
{
    if (!device || state < 0 || state >= PDEV_STATECOUNT) return PDEV_ERR_INVALIDARG;
    bool ok = true;
    switch (state)
    {
    case PDEV_SRCBLEND:
    case PDEV_DESTBLEND:
        // A range test is enough because the blend values run from 1 to 6 without gaps; the cull
        // and address values are also consecutive.
        ok = value >= PDEV_BLEND_ZERO && value <= PDEV_BLEND_INVSRCALPHA;
        break;
    case PDEV_CULLMODE:
        ok = value >= PDEV_CULL_NONE && value <= PDEV_CULL_CCW;
        break;
    case PDEV_WRAP0:
    case PDEV_WRAP1:
        // Either bit, both or none may be set: 3 passes, while 4 leaves a bit outside the mask and
        // is refused.
        ok = (value & ~(PDEV_WRAPU | PDEV_WRAPV)) == 0;
        break;
    case PDEV_TEXTUREMAG:
    case PDEV_TEXTUREMIN:
        ok = value == PDEV_FILTER_POINT || value == PDEV_FILTER_LINEAR;
        break;
    case PDEV_ADDRESSU:
    case PDEV_ADDRESSV:
        ok = value >= PDEV_ADDRESS_WRAP && value <= PDEV_ADDRESS_CLAMP;
        break;
    case PDEV_TEXCOORDINDEX:
        ok = value == 0 || value == 1;
        break;
    case PDEV_ZFUNC:
        // The two values are tested by name because they are 4 and 8, with unsupported numbers
        // between them.
        ok = value == PDEV_CMP_LESSEQUAL || value == PDEV_CMP_ALWAYS;
        break;
    default:
        // The remaining states are switches. Any non-zero value is stored as 1, so PDEV_getstate
        // returns 1 after a 5 was set.
        value = value ? 1 : 0;
        break;
    }
    // A refused value leaves the earlier setting in force.
    if (!ok) return PDEV_ERR_INVALIDARG;
    device->states[state] = value;
    return PDEV_OK;
}

int PDEV_getstate(Device3D* device, PDEV_State state)
{
    // The error code comes back through the same int as the value. It cannot be mistaken for a
    // setting, since PDEV_setstate lets no negative value in.
    if (!device || state < 0 || state >= PDEV_STATECOUNT) return PDEV_ERR_INVALIDARG;
    return device->states[state];
}

int PDEV_beginscene(Device3D* device)
{
    if (!device) return PDEV_ERR_INVALIDARG;
    if (device->inscene) return PDEV_ERR_INSCENE;
    device->inscene = true;
    return PDEV_OK;
}

int PDEV_endscene(Device3D* device)
{
    if (!device) return PDEV_ERR_INVALIDARG;
    if (!device->inscene) return PDEV_ERR_NOTINSCENE;
    device->inscene = false;
    fillqueue(device, false);
    return PDEV_OK;
}

int PDEV_settexture(Device3D* device, Texture3D* texture)
{
    if (!device) return PDEV_ERR_INVALIDARG;
    // Setting the current texture again leaves its reference count alone.
    if (texture == device->texture) return PDEV_OK;
    // The new reference is taken before the old one is dropped, and the device's pointer changes
    // last.
    if (texture) PDEV_addreftexture(texture);
    if (device->texture) PDEV_releasetexture(device->texture);
    device->texture = texture;
    return PDEV_OK;
}

Texture3D* PDEV_gettexture(Device3D* device)
{
    // No reference is added for the caller; one who wants to keep the texture beyond the device's
    // use of it calls PDEV_addreftexture.
    return device ? device->texture : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Viewports

int PDEV_createviewport(Device3D* device, Viewport3D** out)
{
    if (!out) return PDEV_ERR_INVALIDARG;
    *out = nullptr;
    if (!device) return PDEV_ERR_INVALIDARG;
    // An injected failure is reported as lack of memory before anything is made, so the out
    // pointer stays null and the live count is unchanged.
    if (PVID_injectedfailure(PVID_STEP_VIEWPORT)) return PDEV_ERR_OUTOFMEMORY;
    Viewport3D* v = new Viewport3D{};
    v->refs = 1;
    // A plain pointer without a reference: the viewport does not keep its device alive, so the
    // device must outlast calls such as PDEV_clear that go through it.
    v->device = device;
    v->desc = {0, 0, device->target->width, device->target->height, 0.0f, 1.0f};
    liveviewports++;
    *out = v;
    return PDEV_OK;
}

int PDEV_releaseviewport(Viewport3D* viewport)
{
    if (!viewport) return 0;
    if (--viewport->refs > 0) return viewport->refs;
    delete viewport;
    liveviewports--;
    return 0;
}

int PDEV_setviewportdesc(Viewport3D* viewport, const PDEV_ViewportDesc* desc)
{
    // A width or height of 0 is accepted; draws and clears through such a viewport then succeed
    // without touching a pixel.
    if (!viewport || !desc || desc->width < 0 || desc->height < 0) return PDEV_ERR_INVALIDARG;
    // Kept exactly as given, even when it reaches outside the target. The limiting is done by
    // viewportrect at each use, so PDEV_getviewportdesc returns the caller's own numbers.
    viewport->desc = *desc;
    return PDEV_OK;
}

int PDEV_getviewportdesc(Viewport3D* viewport, PDEV_ViewportDesc* desc)
{
    if (!viewport || !desc) return PDEV_ERR_INVALIDARG;
    *desc = viewport->desc;
    return PDEV_OK;
}

int PDEV_setcurrentviewport(Device3D* device, Viewport3D* viewport)
{
    // A viewport belongs to the device it was made for. Another device's is refused, since its
    // clears would go to that other device's target.
    if (!device || !viewport || viewport->device != device) return PDEV_ERR_INVALIDARG;
    if (device->viewport == viewport) return PDEV_OK;
    viewport->refs++;
    if (device->viewport) PDEV_releaseviewport(device->viewport);
    device->viewport = viewport;
    return PDEV_OK;
}

namespace
{
// Cuts a viewport down to the part inside the target, as half-open ranges. With a target 640 wide,
// x = -10 and width = 100 give 0 to 90. A viewport wholly to the right, at x = 700, gives 640 to
// 640: the lower bound of the second clamp keeps x1 from falling below x0, so callers can test for
// an empty rectangle.
Rect viewportrect(const Device3D* d, const PDEV_ViewportDesc& v)
{
    Rect r;
    r.x0 = std::clamp(v.x, 0, d->target->width);
    r.y0 = std::clamp(v.y, 0, d->target->height);
    // The sum is made in 64 bits because x + width can pass the range of int when both are large.
    r.x1 = (int)std::clamp((long long)v.x + v.width, (long long)r.x0, (long long)d->target->width);
    r.y1 = (int)std::clamp((long long)v.y + v.height, (long long)r.y0, (long long)d->target->height);
    return r;
}
} // namespace

int PDEV_clear(Viewport3D* viewport, const int* rect, unsigned flags, uint32_t rgb, float z)
{
    if (!viewport) return PDEV_ERR_INVALIDARG;
    Device3D* d = viewport->device;
    PVID_Surface* t = d->target;
    if (t->lost) return PDEV_ERR_SURFACELOST;
    Timed timed;
    // Draws made before the clear are filled first; left in the queue, they would land on top of
    // the cleared pixels.
    fillqueue(d, false);
    Rect r = viewportrect(d, viewport->desc);
    if (rect)
    {
        // The caller's rectangle can only shrink the area, so a clear never reaches outside the
        // viewport or the target.
        r.x0 = std::max(r.x0, rect[0]);
        r.y0 = std::max(r.y0, rect[1]);
        r.x1 = std::min(r.x1, rect[2]);
        r.y1 = std::min(r.y1, rect[3]);
    }
    if (r.x1 <= r.x0 || r.y1 <= r.y0) return PDEV_OK;
    PVID_Surface* zs = t->attached && t->attached->depth ? t->attached : nullptr;
    // A lost z-buffer matters only when its clear was asked for. The test comes before any row is
    // written, so a call that fails here has not cleared the target either.
    if ((flags & PDEV_CLEAR_ZBUFFER) && zs && zs->lost) return PDEV_ERR_SURFACELOST;
    // The top byte of rgb is ignored and the pixel is stored with alpha 255.
    const uint32_t c = 0xFF000000u | (rgb & 0xFFFFFFu);
    auto rows = [&](int y0, int y1)
    {
        for (int y = y0; y < y1; y++)
        {
            if (flags & PDEV_CLEAR_TARGET)
                std::fill(t->pixels + (size_t)y * t->width + r.x0, t->pixels + (size_t)y * t->width + r.x1,
                          c);
            // The z-buffer may be smaller than the target, so its rows and columns are limited
            // separately. Without an attached z-buffer the flag does nothing.
            if ((flags & PDEV_CLEAR_ZBUFFER) && zs && y < zs->height)
            {
                int x1 = std::min(r.x1, zs->width);
                if (x1 > r.x0)
                    std::fill(zs->depth + (size_t)y * zs->width + r.x0,
                              zs->depth + (size_t)y * zs->width + x1, z);
            }
        }
    };
    // A big clear is shared out by runs of rows; each row gets the same values either way.
    const int height = r.y1 - r.y0, n = std::min(PDEV_drawthreads(), height);
    // Fewer than 65536 pixels are cleared by the calling thread: 200 x 200 is 40000 and stays
    // here, 640 x 480 is 307200 and is shared when more than one thread is in use.
    if (n <= 1 || (int64_t)height * (r.x1 - r.x0) < 65536)
        rows(r.y0, r.y1);
    else
    {
        // Runs of 16 rows, taken in turn by the threads.
        auto job = [&](int k) { rows(r.y0 + 16 * k, std::min(r.y1, r.y0 + 16 * (k + 1))); };
        // The number of runs is rounded up: 100 rows make 7 runs, the last covering only rows 96
        // to 99. Runs do not overlap, so no two threads write the same pixel.
        pool.run(n, (height + 15) / 16, job);
    }
    return PDEV_OK;
}

// ---------------------------------------------------------------------------------------------
// Textures

int PDEV_enumtextureformats(Device3D* device, PDEV_FormatCallback callback, void* context)
{
    if (!device || !callback) return PDEV_ERR_INVALIDARG;
    if (!callback(PDEV_TEX_RGB565, 16, false, context)) return PDEV_OK;
    if (!callback(PDEV_TEX_ARGB8888, 32, true, context)) return PDEV_OK;
    // The last answer is not looked at, as no format follows.
    callback(PDEV_TEX_PAL8, 8, false, context);
    return PDEV_OK;
}

int PDEV_createtexture(Device3D* device, int width, int height, PDEV_TextureFormat format, Texture3D** out)
{
    if (!out) return PDEV_ERR_INVALIDARG;
    *out = nullptr;
    if (!device || width < 1 || height < 1 || width > 4096 || height > 4096) return PDEV_ERR_INVALIDARG;
    if (format != PDEV_TEX_RGB565 && format != PDEV_TEX_ARGB8888 && format != PDEV_TEX_PAL8)
        return PDEV_ERR_INVALIDARG;
    Texture3D* t = new Texture3D{};
    t->refs = 1;
    t->width = width;
    t->height = height;
    t->format = format;
    t->bytesperpixel = format == PDEV_TEX_RGB565 ? 2 : format == PDEV_TEX_PAL8 ? 1 : 4;
    // Two copies are kept: raw holds the pixels in the texture's own format and is what a lock
    // hands out; argb holds the expanded colours that draws read, with one extra column and row.
    t->raw.assign((size_t)width * height * t->bytesperpixel, 0);
    // The starting colours match zeroed pixels as converttexels would expand them: fully
    // transparent for ARGB, opaque black for RGB565.
    t->argb.assign((size_t)(width + 1) * (height + 1), format == PDEV_TEX_ARGB8888 ? 0u : 0xFF000000u);
    livetextures++;
    *out = t;
    return PDEV_OK;
}

int PDEV_addreftexture(Texture3D* texture)
{
    return texture ? ++texture->refs : 0;
}

int PDEV_releasetexture(Texture3D* texture)
{
    if (!texture) return 0;
    if (--texture->refs > 0) return texture->refs;
    delete texture;
    livetextures--;
    return 0;
}

void PDEV_texturesize(Texture3D* texture, int* width, int* height, PDEV_TextureFormat* format)
{
    // A null out pointer is skipped, and a null texture reads as 0 x 0 in RGB565.
    if (width) *width = texture ? texture->width : 0;
    if (height) *height = texture ? texture->height : 0;
    if (format) *format = texture ? texture->format : PDEV_TEX_RGB565;
}

int PDEV_locktexture(Texture3D* texture, void** pixels, int* pitchbytes)
{
    if (!texture || !pixels || !pitchbytes) return PDEV_ERR_INVALIDARG;
    if (texture->locked) return PDEV_ERR_LOCKED;
    fillpending(); // draws already made keep the pixels they were made with
    // While this is set, draws with the texture, a second lock and palette changes are refused.
    // Rows in the locked memory follow each other without padding.
    texture->locked = true;
    *pixels = texture->raw.data();
    *pitchbytes = texture->width * texture->bytesperpixel;
    return PDEV_OK;
}

namespace
{
// Refreshes the colours the fills read from the pixels as locked and, for an 8-bit texture, its
// palette. An 8-bit texel is opaque.
void converttexels(Texture3D* texture)
{
    const int w = texture->width, h = texture->height;
    // A row of argb is one texel longer than a row of raw, so the two are stepped through with
    // different pitches.
    const size_t pitch = (size_t)w + 1;
    for (int y = 0; y < h; y++)
    {
        uint32_t* out = texture->argb.data() + y * pitch;
        if (texture->format == PDEV_TEX_PAL8)
        {
            const uint8_t* s = texture->raw.data() + (size_t)y * w;
            for (int x = 0; x < w; x++) out[x] = 0xFF000000u | texture->palette[s[x]];
        }
        else if (texture->format == PDEV_TEX_RGB565)
        {
            const uint16_t* s = (const uint16_t*)texture->raw.data() + (size_t)y * w;
            for (int x = 0; x < w; x++)
            {
                uint32_t p = s[x];
                uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
                // The top bits are repeated in the low ones so that the full range is reached: 31
                // becomes 248 + 7 = 255, 16 becomes 128 + 4 = 132 and 0 stays 0. Green does the
                // same from 6 bits, with 63 giving 255.
                r = (r << 3) | (r >> 2);
                g = (g << 2) | (g >> 4);
                b = (b << 3) | (b >> 2);
                out[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
            }
        }
        else
            memcpy(out, texture->raw.data() + (size_t)y * w * 4, (size_t)w * 4);
        // The extra column repeats the row's first texel, so the neighbour at x + 1 exists even
        // for the last column and holds the wrapped-round colour.
        out[w] = out[0];
    }
    // The extra row repeats row 0 and must be copied after the loop has filled it. The copy
    // includes the extra column, so the far corner holds texel (0, 0).
    memcpy(texture->argb.data() + h * pitch, texture->argb.data(), pitch * 4);
}
} // namespace

int PDEV_unlocktexture(Texture3D* texture)
{
    if (!texture) return PDEV_ERR_INVALIDARG;
    if (!texture->locked) return PDEV_ERR_LOCKED;
    texture->locked = false;
    // The whole texture is expanded again, however little was changed under the lock.
    converttexels(texture);
    return PDEV_OK;
}

int PDEV_settexturepalette(Texture3D* texture, const uint32_t* entries, int count)
{
    if (!texture || !entries || count < 1 || count > 256 || texture->format != PDEV_TEX_PAL8)
        return PDEV_ERR_INVALIDARG;
    if (texture->locked) return PDEV_ERR_LOCKED;
    fillpending(); // draws already made keep the colours they were made with
    // All 256 entries are written, so any byte in the pixels finds a defined colour and nothing of
    // a longer earlier palette remains.
    for (int i = 0; i < 256; i++) texture->palette[i] = i < count ? entries[i] & 0xFFFFFFu : 0;
    // The existing indices are expanded again with the new colours, so the palette may be set
    // before or after the pixels.
    converttexels(texture);
    return PDEV_OK;
}

int PDEV_livedevices()
{
    return livedevices;
}
int PDEV_livetextures()
{
    return livetextures;
}
int PDEV_liveviewports()
{
    return liveviewports;
}

// ---------------------------------------------------------------------------------------------
// Draws

// Checks a draw, sets its triangles up or keeps their vertices, and queues it.
static int drawtriangles(Device3D* device, PDEV_Primitive primitive, const TLVertex* vertices,
                         int vertexcount, const uint16_t* indices, int indexcount, unsigned flags)
{
    Timed timed;
    if (!device || !vertices || vertexcount < 0 || indexcount < 0) return PDEV_ERR_INVALIDARG;
    if (primitive != PDEV_TRIANGLELIST && primitive != PDEV_TRIANGLEFAN) return PDEV_ERR_INVALIDARG;
    if (!device->inscene) return PDEV_ERR_NOTINSCENE;
    if (!device->viewport) return PDEV_ERR_NOVIEWPORT;
    PVID_Surface* target = device->target;
    if (target->lost) return PDEV_ERR_SURFACELOST;
    if (indices)
    {
        // The largest index against the count (a loop the compiler takes many indices at a time).
        uint16_t largest = 0;
        for (int i = 0; i < indexcount; i++) largest = std::max(largest, indices[i]);
        // With 4 vertices, index 3 passes and 4 fails. Left-over indices that form no whole
        // triangle are checked too, so a bad one still refuses the draw.
        if (indexcount > 0 && largest >= vertexcount) return PDEV_ERR_BADINDEX;
    }
    Texture3D* tex = device->texture;
    if (tex && tex->locked) return PDEV_ERR_LOCKED;
    // Seven indices make 2 list triangles, with the last index unused, or 5 fan triangles. The max
    // keeps a fan of 0 or 1 indices from giving a negative count.
    int tris = primitive == PDEV_TRIANGLELIST ? indexcount / 3 : std::max(0, indexcount - 2);
    if (tris == 0) return PDEV_OK;

    const int* st = device->states;
    // A snapshot of all the fill needs, so states, texture or viewport can change for the next
    // draw while this one waits in the queue.
    DrawState s{};
    s.dev = device;
    s.clip = viewportrect(device, device->viewport->desc);
    if (s.clip.x1 <= s.clip.x0 || s.clip.y1 <= s.clip.y0) return PDEV_OK;
    s.clipping = !(flags & PDEV_DRAW_DONOTCLIP);
    s.cull = st[PDEV_CULLMODE];
    s.textured = tex != nullptr;
    s.perspective = st[PDEV_TEXTUREPERSPECTIVE] != 0;
    s.uvset = st[PDEV_TEXCOORDINDEX];
    // Only the wrap bits of the UV set being read apply; the other set's are ignored.
    s.wrap = st[s.uvset ? PDEV_WRAP1 : PDEV_WRAP0];
    if (tex)
    {
        // Points straight into the texture's argb array. That array is never resized after
        // creation, and lock and palette changes fill waiting draws before its colours can change.
        s.texels = tex->argb.data();
        s.tw = tex->width;
        s.th = tex->height;
        s.tpitch = tex->width + 1;
        s.ftw = (float)s.tw;
        s.fth = (float)s.th;
    }
    s.addru = st[PDEV_ADDRESSU];
    s.addrv = st[PDEV_ADDRESSV];
    // A coordinate in [-1, size] wraps to its low bits when the size is a power of two.
    auto wrapmask = [](int mode, int size)
    { return mode == PDEV_ADDRESS_WRAP && (size & (size - 1)) == 0 ? size - 1 : 0; };
    if (tex)
    {
        // A width of 256 gives the mask 255, which turns -1 into 255 and 256 into 0. A width of
        // 100, or another address mode, gives 0, meaning there is no mask to use. A width of 1
        // gives 0 as well.
        s.wrapmasku = wrapmask(s.addru, s.tw);
        s.wrapmaskv = wrapmask(s.addrv, s.th);
    }
    s.magfilter = st[PDEV_TEXTUREMAG];
    s.minfilter = st[PDEV_TEXTUREMIN];
    PVID_Surface* zs = target->attached && target->attached->depth ? target->attached : nullptr;
    // A z-buffer smaller than the target is left out and the draw goes on without depth, so a
    // pixel inside the clip rectangle always has a depth entry when one is used.
    if (zs && (zs->width < target->width || zs->height < target->height)) zs = nullptr;
    if (zs && zs->lost) return PDEV_ERR_SURFACELOST;
    s.zenable = st[PDEV_ZENABLE] && zs;
    // Depth is written only while the depth test is enabled. To write depth without comparing,
    // keep PDEV_ZENABLE on and set PDEV_ZFUNC to PDEV_CMP_ALWAYS.
    s.zwrite = st[PDEV_ZWRITEENABLE] && zs && s.zenable;
    s.zalways = st[PDEV_ZFUNC] == PDEV_CMP_ALWAYS;
    s.blend = st[PDEV_ALPHABLENDENABLE] != 0;
    s.srcblend = st[PDEV_SRCBLEND];
    s.dstblend = st[PDEV_DESTBLEND];
    s.specular = st[PDEV_SPECULARENABLE] != 0;
    s.pixels = target->pixels;
    s.pitch = target->width;
    s.depth = zs ? zs->depth : nullptr;
    s.depthpitch = zs ? zs->width : 0;

    // The triangles are set up now, or with several threads copied now and set up with the
    // scene's other draws (the caller may change its vertices as soon as this returns), and
    // filled when the scene ends, or earlier when something needs the pixels.
    if (!device->queue) device->queue = new DrawQueue;
    DrawQueue* q = device->queue;
    const int n = PDEV_drawthreads();
    if (n > 1)
    {
        // Kept for the parallel set-up at the fill.
        TLVertex* out = q->addvertices(3 * (size_t)tris);
        // The batch records where its vertices start as a position in the array, not as an
        // address, so it stays right if the array moves as it grows.
        const size_t first = out - q->vertices.get();
        if (primitive != PDEV_TRIANGLELIST) // a fan: corners 0, t + 1 and t + 2 of triangle t
            for (int t = 0; t < tris; t++)
                for (int k = 0; k < 3; k++)
                {
                    // Triangle 2 of a fan takes corners 0, 3 and 4. Writing them out in full turns
                    // the fan into a list, so the later set-up has a single layout to read.
                    const int i = k == 0 ? 0 : t + k;
                    out[3 * t + k] = vertices[indices ? indices[i] : i];
                }
        else
        {
            // A big draw's copy is shared out in runs of 768 vertices (the fill threads are
            // waiting for the set-up anyway).
            const int count = 3 * tris, run = count >= 1536 ? 768 : count;
            auto copy = [&](int k)
            {
                // With 3000 vertices there are 4 runs, the last from 2304 to 2999. Below 1536 the
                // run is the whole count, which makes a single job.
                const int begin = run * k, end = std::min(count, begin + run);
                if (indices)
                    for (int i = begin; i < end; i++) out[i] = vertices[indices[i]];
                else
                    memcpy(out + begin, vertices + begin, (size_t)(end - begin) * sizeof(TLVertex));
            };
            pool.run(n, (count + run - 1) / run, copy);
        }
        // Only the first deferred draw since the flag was last clear wakes the threads; later ones
        // find it set.
        if (!q->hasdeferred) pool.rouse(); // the set-up will want them
        q->hasdeferred = true;
        // No triangle lists exist yet, hence the two zeros. The final count is of triangles before
        // culling and clipping, unlike the direct path below, which passes what is left after
        // them.
        return queuebatch(device, s, tex, 0, 0, first, tris, tris);
    }
    int firstlist = q->used;
    std::vector<Tri>& list = q->newlist();
    // Reads the caller's vertices before returning, so this path keeps no copy of them.
    buildtris(s, vertices, indices, tris, primitive == PDEV_TRIANGLEFAN, list);
    size_t count = 0;
    for (int l = firstlist; l < q->used; l++) count += q->lists[l].size();
    if (count == 0)
    {
        // Nothing survived culling and clipping. The lists taken for this draw are handed back for
        // reuse and no batch is queued, which still counts as success.
        q->used = firstlist;
        return PDEV_OK;
    }
    return queuebatch(device, s, tex, firstlist, q->used - firstlist, 0, 0, count);
}

int PDEV_drawindexed(Device3D* device, PDEV_Primitive primitive, const TLVertex* vertices, int vertexcount,
                     const uint16_t* indices, int indexcount, unsigned flags)
{
    // Null has to be refused here, because drawtriangles takes it to mean that the vertices are
    // used in order.
    if (!indices) return PDEV_ERR_INVALIDARG;
    return drawtriangles(device, primitive, vertices, vertexcount, indices, indexcount, flags);
}

int PDEV_draw(Device3D* device, PDEV_Primitive primitive, const TLVertex* vertices, int vertexcount,
              unsigned flags)
{
    // The vertex count doubles as the index count, so the positions used stay in range without an
    // index check.
    return drawtriangles(device, primitive, vertices, vertexcount, nullptr, vertexcount, flags);
}

// ---------------------------------------------------------------------------------------------
// Text

extern const uint8_t pdev_font8x8[96][8]; // font.cpp: ASCII 32 to 127, bit 7 leftmost

int PDEV_drawtext(Device3D* device, int x, int y, const char* text, uint32_t rgb)
{
    return PDEV_drawtextscaled(device, x, y, text, rgb, 1);
}

int PDEV_fontscale(const char*, int height)
{
    // Heights up to 17, including 0 and negative ones, give 1; 18 to 26 give 2 and 27 gives 3. The
    // face name plays no part.
    return height < 18 ? 1 : height / 9;
}

int PDEV_drawtextscaled(Device3D* device, int x, int y, const char* text, uint32_t rgb, int scale)
{
    if (!device || !text || scale < 1 || scale > 16) return PDEV_ERR_INVALIDARG;
    PVID_Surface* t = device->target;
    if (t->lost) return PDEV_ERR_SURFACELOST;
    // Text goes straight into the target's pixels, so earlier draws are filled first or they would
    // later cover it. The viewport and the z-buffer have no effect on it.
    fillqueue(device, false);
    const uint32_t c = 0xFF000000u | (rgb & 0xFFFFFFu);
    const int cell = 8 * scale;
    for (int i = 0; text[i]; i++, x += cell)
    {
        // The cast keeps bytes above 127 from turning negative where char is signed.
        unsigned ch = (unsigned char)text[i];
        // Characters outside the font, a line feed among them, show as a question mark and take up
        // a cell, so the text stays on one line.
        if (ch < 32 || ch > 127) ch = '?';
        const uint8_t* g = pdev_font8x8[ch - 32];
        for (int row = 0; row < cell; row++)
        {
            int py = y + row;
            // Clipping is done pixel by pixel, so a character half outside the target still shows
            // its visible part.
            if (py < 0 || py >= t->height) continue;
            for (int col = 0; col < cell; col++)
            {
                int pxx = x + col;
                if (pxx < 0 || pxx >= t->width) continue;
                // Dividing by the scale repeats a font pixel over a block: at scale 2, columns 4
                // and 5 both test bit 0x20. Clear bits leave the target as it was.
                if (g[row / scale] & (0x80 >> (col / scale))) t->pixels[(size_t)py * t->width + pxx] = c;
            }
        }
    }
    return PDEV_OK;
}
