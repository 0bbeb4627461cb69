// internal.h: the records the software 3D device's stages share (the device and its objects, a
// draw's settings, a set-up triangle, the queue of a scene's draws) and the calls between the
// stages. Only the device's own files include it; the engine sees platform/device3d.h.
//
// The device: each draw validates its indices, sets up its triangles (cylindrical UV wrapping,
// homogeneous clipping against the viewport and 0 <= z <= 1, culling, fixed-point edges with the
// top-left fill rule) and then fills them row by row into the render target: depth test
// less-or-equal, perspective-correct or affine texture lookup with point or linear filtering and
// wrap / mirror / clamp addressing, colour = texture x diffuse, specular added and saturated,
// alpha from the diffuse, and blending, four, eight or sixteen pixels at a time in SIMD lanes
// that do the scalar arithmetic lane for lane. With several threads a scene's draws are set up
// together when it is filled, each thread a contiguous run of every draw's triangles, which it
// also lists by the bands of rows they reach; the fill then takes the bands, so every pixel is
// computed by one thread with the same arithmetic whatever the count.
#pragma once
#include "platform/device3d.h"
#include "platform/video.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
// GCC 12's AVX-512 headers start some results from a self-initialised "undefined" vector, which
// its own uninitialised-use warnings then report wherever they are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#endif

#if defined(__x86_64__) || defined(__i386__)
// The eight-lane (AVX2) and sixteen-lane (AVX-512) fills are built, each function for its own
// instruction set, and taken only where the processor has it.
#define GW_HAVE_AVX2 1
#define GW_HAVE_AVX512 1
#endif

static_assert(sizeof(TLVertex) == 40, "the device reads TLVertex as ten four-byte fields");

struct Texture3D
{
    int refs;
    int width, height;
    PDEV_TextureFormat format;
    int bytesperpixel;
    std::vector<uint8_t> raw; // the pixels as the owner locks them
    // The same converted for drawing, refreshed at unlock: width + 1 texels a row and height + 1
    // rows, the last column repeating the first and the last row the first, so that the two
    // texels a linear filter blends across a wrapping edge lie side by side as well.
    std::vector<uint32_t> argb;
    uint32_t palette[256]; // a palette-indexed texture's colours, 0x00RRGGBB
    bool locked;
};

struct Viewport3D
{
    int refs;
    Device3D* device;
    PDEV_ViewportDesc desc;
};

struct DrawQueue; // triangles set up but not yet filled

struct Device3D
{
    int refs;
    PVID_Surface* target;
    int states[PDEV_STATECOUNT];
    bool inscene;
    Texture3D* texture;
    Viewport3D* viewport;
    DrawQueue* queue;
};

namespace dev3d
{
// The pixel rectangle [x0, x1) x [y0, y1) of a viewport inside its target.
struct Rect
{
    int x0, y0, x1, y1;
};

enum
{
    A_Z,
    A_Q, // rhw (perspective) or 1
    A_U, // u x rhw (perspective) or u
    A_V,
    A_R,
    A_G,
    A_B,
    A_A,
    A_SR,
    A_SG,
    A_SB,
    A_COUNT
};

// A triangle's fill: the texture is minified on it; it has no specular colour (adding nothing,
// so the fill without specular gives the same pixels); its colours are the same all over (every
// colour the fill reads has no slope: the eight- and sixteen-lane fills take them once, not at
// every pixel).
enum
{
    FILL_MINIFIED = 1,
    FILL_UNLIT = 2,
    FILL_FLAT = 4,
    FILL_KINDS = 8,
};

// A triangle ready to fill.
struct Tri
{
    int ystart, yend; // rows to fill, inclusive (first: the threads look at them for every triangle)
    uint8_t fill;     // which of the draw's fills: FILL_ flags
    int xmin, xmax;   // column bounds of the triangle (pixels)
    // Edge i: E(X, Y) = ea X + eb Y + ek in 1/256 pixel units, inside E >= bias. The fill bounds a
    // row at floor(m / |ea|), m = eb Y + ek - bias, kept as quotient and remainder: at the first
    // row q0, r0, and their steps a row dq, dr (for ea = 0: m itself, stepped by eb). With the
    // corners within 1e6 pixels, |ea|, |eb| <= 16 x 3.2e7 and the remainders below |ea|: all but
    // q0 fit 32 bits, which keeps the record smaller (the fill threads read it from other cores).
    int32_t ea[3], r0[3], dq[3], dr[3];
    int64_t q0[3];
    float ax[A_COUNT], ay[A_COUNT];
    double a0[A_COUNT]; // attribute at pixel (0, 0)
    int32_t dcx[7];     // colour steps per pixel in 16.16 fixed point
    Tri() {}            // left as it is: the set-up writes every field of a triangle it keeps
};

// The fill threads take the target's rows in bands of 1 << shift rows, one band at a time, as
// each comes free; every band has the list of the triangles that reach into it. A triangle
// across two bands is filled in two calls, so the bands are as tall as the thread count allows
// while leaving about four bands a thread, and at least 16 rows.
inline int bandshift(int threads, int height)
{
    int shift = 4;
    while (shift < 8 && (height >> (shift + 1)) >= 4 * threads) shift++;
    return shift;
}

// Rounds to the nearest integer (halves away from zero) without a library call.
inline int64_t roundtoint(double v)
{
    return (int64_t)(v + (v >= 0.0 ? 0.5 : -0.5));
}

// The draw's fixed settings.
struct DrawState
{
    Device3D* dev;
    Rect clip;     // pixel scissor
    bool clipping; // homogeneous clipping on
    int cull;
    bool perspective;
    bool textured;
    int wrap; // PDEV_WRAPU / PDEV_WRAPV of the UV set in use
    int uvset;
    const uint32_t* texels;
    int tw, th;
    int tpitch;     // texels a row in `texels`: tw + 1 (see Texture3D::argb)
    float ftw, fth; // the size as floats
    int addru, addrv;
    int wrapmasku, wrapmaskv; // size - 1 under wrap addressing of a power-of-two size, else 0
    int magfilter, minfilter;
    bool zenable, zwrite;
    bool zalways; // the depth test passes whatever the stored depth
    bool blend;
    int srcblend, dstblend;
    bool specular;
    uint32_t* pixels;
    int pitch;
    float* depth;
    int depthpitch;
};

// Fills rows ylo .. yhi of the triangles first .. last - 1 (all of the fill's kind).
using FillFn = void (*)(const DrawState&, const Tri* first, const Tri* last, int ylo, int yhi);

// One draw's settings and its set-up triangles (in one list, or one list per setup thread).
struct Batch
{
    DrawState s;
    int firstlist, listcount; // lists firstlist + i x liststride, i < listcount
    int liststride;
    Texture3D* texture;       // a reference held until the batch is filled
    FillFn fills[FILL_KINDS]; // by the triangles' FILL_ flags
    // With several threads the set-up waits for the fill, so that all of a scene's draws are set
    // up in one parallel pass: the draw's triangles are kept as copies of their three vertices
    // (firstvertex .. + 3 x deferred in the queue's vertices); 0 when set up at the draw.
    size_t firstvertex;
    int deferred;
};

// A triangle in a band's list.
struct Binned
{
    const Tri* tri;
    int batch;
};

constexpr int MAXTHREADS = 64; // the most threads a draw is shared over (the fill keeps a place each)

// The set-up (setup.cpp): clips, culls and sets up a draw's triangles into `out`: corners
// 3 t .. 3 t + 2 of triangle t, or for a fan corners 0, t + 1 and t + 2, the vertices in order or
// through the indices (when not null).
void buildtris(const DrawState& s, const TLVertex* vertices, const uint16_t* indices, int tris, bool fan,
               std::vector<Tri>& out);

// Whether the processor has AVX2 and GW_RASTER_SIMD allows eight lanes or more (pick.cpp): the
// eight-lane fills and the set-up built for AVX2 are taken then.
bool haveavx2();
// The fills (pick.cpp): the fills of a draw with these settings, by the triangles' FILL_ flags.
void pickfills(const DrawState& s, FillFn* fills);
// One width's fill of these settings (fill4.cpp, fill8.cpp, fill16.cpp); flat: the triangles'
// colours are the same all over (only the wide fills make use of it).
FillFn pickfill4(const DrawState& s, bool linear, bool specular, bool flat);
#if defined(GW_HAVE_AVX2)
FillFn pickfill8(const DrawState& s, bool linear, bool specular, bool flat);
#endif
#if defined(GW_HAVE_AVX512)
FillFn pickfill16(const DrawState& s, bool linear, bool specular, bool flat);
#endif

// A fill may leave pixels of its draw queued on its thread (the eight-lane opaque textured fills,
// see Queue8 in fill8.h): this draws them (fill8.cpp). It is called on the thread that filled,
// before that thread fills for another draw and before its rows are done with; a queued fill
// itself draws what a fill of another kind left queued.
void drawqueued();

// The threads (pool.cpp). The device's calls share their work over PDEV_drawthreads() threads:
// the count asked for, or one while one has been drawing more in a given time (beside a full load
// of other processes the extra threads cost the caller more than they do). While that is being
// chosen, the time spent in the device's drawing calls and the work filled meanwhile are kept.
bool choosing();
// Brackets a drawing call whose time counts (a call within such a call counts once).
struct Timed
{
    Timed();
    ~Timed();
    const bool counted; // choosing() when the call began
};
// While choosing(): a fill of this much work (its triangles' tricost, added up) has been done.
void filled(int64_t work);
// A triangle's work, roughly, filled in bands of 1 << shift rows, count of them: its pixels (half
// its box), its rows and a call a band (the fill's threads count it band by band, the same sum).
inline int64_t tricost(const Tri& t, int shift, int count)
{
    const int bands = std::min(t.yend >> shift, count - 1) - (t.ystart >> shift) + 1;
    return (int64_t)(t.yend - t.ystart + 1) * ((t.xmax - t.xmin + 1) / 2 + 16) + 64 * (int64_t)bands;
}

// The queue (queue.cpp).
void fillqueue(Device3D* device, bool discard); // fills (or drops) a device's queued draws
void fillpending();                             // fills every device's queued draws
void deletequeue(DrawQueue* queue);
// Queues a draw of `tris` triangles: set up in lists firstlist .. + listcount, or `deferred` of
// them kept as vertices from firstvertex on.
int queuebatch(Device3D* device, const DrawState& s, Texture3D* tex, int firstlist, int listcount,
               size_t firstvertex, int deferred, size_t tris);
} // namespace dev3d

// A list of set-up triangles, on cache lines of its own (the set-up threads add to lists side by
// side).
struct alignas(64) TriList : std::vector<dev3d::Tri>
{
};

struct DrawQueue
{
    using Tri = dev3d::Tri;
    using Batch = dev3d::Batch;
    using Binned = dev3d::Binned;
    std::vector<TriList> lists; // reused from frame to frame; the first `used` are live
    int used = 0;
    size_t tris = 0;
    std::vector<Batch> batches;
    // The set-up is shared out in pieces: runs of whole lists, in drawing order, of about the
    // same number of triangles (a deferred draw's triangles are split into lists where a piece
    // ends). Piece p is runs pieces[p] .. pieces[p + 1] - 1.
    struct Run
    {
        int list, batch;
        int first, count; // a deferred draw's triangles first .. + count, set up into the list
        bool deferred;    // false: the list was set up at the draw (it is only binned)
    };
    std::vector<Run> runs;
    std::vector<int> pieces;
    // With several fill threads: a piece's triangles reaching into band b, in drawing order, at
    // entries[start[b]] .. entries[start[b + 1] - 1], and its estimate of the band's work.
    struct alignas(64) Piece
    {
        std::vector<Binned> entries; // only the first start[count] are live
        std::vector<int> start, at;
        std::vector<int64_t> cost;
    };
    std::vector<Piece> binned;      // by piece, reused as the lists are
    std::vector<int64_t> bandtotal; // the estimates added up
    std::vector<int> bandorder;     // the bands, dearest first
    // The deferred draws' triangles, three vertices each (kept from frame to frame, and not
    // cleared when they grow: every vertex is written before it is read).
    std::unique_ptr<TLVertex[]> vertices;
    size_t vertexcount = 0, vertexcapacity = 0;
    bool hasdeferred = false;
    std::vector<Tri>& newlist()
    {
        if (used == (int)lists.size()) lists.emplace_back();
        lists[used].clear();
        return lists[used++];
    }
    // Room for n more vertices.
    TLVertex* addvertices(size_t n)
    {
        if (vertexcount + n > vertexcapacity)
        {
            const size_t capacity = std::max(vertexcount + n, 2 * vertexcapacity);
            auto grown = std::make_unique_for_overwrite<TLVertex[]>(capacity);
            if (vertexcount) memcpy(grown.get(), vertices.get(), vertexcount * sizeof(TLVertex));
            vertices = std::move(grown);
            vertexcapacity = capacity;
        }
        vertexcount += n;
        return vertices.get() + vertexcount - n;
    }
};
