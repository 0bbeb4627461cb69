// device3d.cpp: the software 3D device. Each draw validates its indices, sets up its triangles
// (cylindrical UV wrapping, homogeneous clipping against the viewport and 0 <= z <= 1, culling,
// fixed-point edges with the top-left fill rule) and then fills them row by row into the render
// target: depth test less-or-equal, perspective-correct or affine texture lookup with point or
// linear filtering and wrap / mirror / clamp addressing, colour = texture x diffuse, specular
// added and saturated, alpha from the diffuse, and blending, four, eight or sixteen pixels at a
// time in SIMD lanes that do the scalar arithmetic lane for lane. With several threads a scene's
// draws are set up together when it is filled, each thread a contiguous run of every draw's
// triangles, which it also lists by the bands of rows they reach; the fill then takes the bands,
// so every pixel is computed by one thread with the same arithmetic whatever the count.
#include "platform/device3d.h"
#include "platform/video.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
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

static_assert(sizeof(TLVertex) == 40, "the device reads TLVertex as ten four-byte fields");

struct Texture3D
{
    int refs;
    int width, height;
    PDEV_TextureFormat format;
    int bytesperpixel;
    std::vector<uint8_t> raw;   // the pixels as the owner locks them
    std::vector<uint32_t> argb; // the same converted for drawing, refreshed at unlock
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

static std::atomic<int> livedevices{0}, livetextures{0}, liveviewports{0};

static void fillqueue(Device3D* device, bool discard); // fills (or drops) a device's queued draws
static void fillpending();                             // fills every device's queued draws
static void deletequeue(DrawQueue* queue);

// ---------------------------------------------------------------------------------------------
// Thread pool: runs job(t) for t = 0 .. n-1, the caller taking t = 0. Between jobs a worker
// first watches for the next one for a short while (a frame's jobs follow each other closely,
// and waking a sleeping thread can cost more than the job), then sleeps on a condition; the
// caller waits for the workers the same way. A job is a plain function and its context, so
// starting one allocates nothing.

namespace
{
// How long a thread watches before it sleeps.
constexpr auto WATCH = std::chrono::microseconds(300);

inline void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// Watches until ready() holds or the watch is over; true if it holds. Now and then the thread
// offers its processor to others, so that watching costs nothing where threads outnumber
// processors.
template <typename F> bool watch(F&& ready)
{
    const auto end = std::chrono::steady_clock::now() + WATCH;
    for (int i = 0;; i++)
    {
        if (ready()) return true;
        if ((i & 63) == 63)
        {
            if (std::chrono::steady_clock::now() >= end) return ready();
            std::this_thread::yield();
        }
        relax();
    }
}

struct Pool
{
    std::vector<std::thread> workers;
    std::mutex lock;
    std::condition_variable wake, done;
    void (*job)(void*, int) = nullptr;
    void* context = nullptr;
    std::atomic<unsigned> generation{0};
    std::atomic<unsigned> alert{0}; // bumped to rouse sleeping workers before a job is ready
    std::atomic<int> pending{0};
    std::atomic<bool> quit{false};

    ~Pool() { stop(); }
    void stop()
    {
        {
            std::lock_guard<std::mutex> g(lock);
            quit = true;
        }
        wake.notify_all();
        for (auto& w : workers) w.join();
        workers.clear();
        quit = false;
    }
    void resize(int n)
    {
        if ((int)workers.size() == n - 1) return;
        stop();
        const unsigned start = generation; // a new worker waits for the next job, not the last one
        for (int i = 1; i < n; i++)
            workers.emplace_back(
                [this, i, start]
                {
                    unsigned seen = start, seenalert = alert.load();
                    for (;;)
                    {
                        auto ready = [&] {
                            return quit.load(std::memory_order_acquire) ||
                                   generation.load(std::memory_order_acquire) != seen;
                        };
                        if (!watch(ready))
                        {
                            std::unique_lock<std::mutex> g(lock);
                            wake.wait(g, [&] { return ready() || alert.load() != seenalert; });
                            seenalert = alert.load();
                            if (!ready()) continue; // roused early: watch for the job
                        }
                        if (quit) return;
                        seen = generation.load(std::memory_order_acquire);
                        job(context, i);
                        if (pending.fetch_sub(1, std::memory_order_acq_rel) == 1)
                        {
                            std::lock_guard<std::mutex> g(lock); // the caller may be about to sleep
                            done.notify_one();
                        }
                    }
                });
    }
    // Rouses sleeping workers: a job is coming soon (the waking takes as long as a small job).
    void rouse()
    {
        if (workers.empty()) return;
        {
            std::lock_guard<std::mutex> g(lock);
            alert.fetch_add(1);
        }
        wake.notify_all();
    }
    template <typename F> void run(int n, F& fn)
    {
        if (n <= 1)
        {
            fn(0);
            return;
        }
        resize(n);
        {
            std::lock_guard<std::mutex> g(lock);
            job = [](void* c, int t) { (*(F*)c)(t); };
            context = &fn;
            pending.store(n - 1, std::memory_order_relaxed);
            generation.fetch_add(1, std::memory_order_release);
        }
        wake.notify_all();
        fn(0);
        auto finished = [&] { return pending.load(std::memory_order_acquire) == 0; };
        if (!watch(finished))
        {
            std::unique_lock<std::mutex> g(lock);
            done.wait(g, finished);
        }
    }
};
Pool pool;
int threadcount = 0;
constexpr int MAXTHREADS = 64; // the most threads a draw is shared over (the fill keeps a place each)
} // namespace

void PDEV_setthreads(int threads)
{
    threadcount = std::clamp(threads, 1, MAXTHREADS);
}

int PDEV_threads()
{
    if (threadcount == 0)
    {
        const char* env = getenv("GW_RASTER_THREADS");
        int n = env ? atoi(env) : 0;
        if (n <= 0) n = std::min(8, (int)std::max(1u, std::thread::hardware_concurrency()));
        threadcount = std::clamp(n, 1, MAXTHREADS);
    }
    return threadcount;
}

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

int PDEV_createdevice(PVID_Surface* target, Device3D** out)
{
    if (!out) return PDEV_ERR_INVALIDARG;
    *out = nullptr;
    if (!target || !target->pixels || target->width <= 0 || target->height <= 0) return PDEV_ERR_INVALIDARG;
    Device3D* d = new Device3D{};
    d->refs = 1;
    d->target = target;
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

int PDEV_setstate(Device3D* device, PDEV_State state, int value)
{
    if (!device || state < 0 || state >= PDEV_STATECOUNT) return PDEV_ERR_INVALIDARG;
    bool ok = true;
    switch (state)
    {
    case PDEV_SRCBLEND:
    case PDEV_DESTBLEND:
        ok = value >= PDEV_BLEND_ZERO && value <= PDEV_BLEND_INVSRCALPHA;
        break;
    case PDEV_CULLMODE:
        ok = value >= PDEV_CULL_NONE && value <= PDEV_CULL_CCW;
        break;
    case PDEV_WRAP0:
    case PDEV_WRAP1:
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
        ok = value == PDEV_CMP_LESSEQUAL || value == PDEV_CMP_ALWAYS;
        break;
    default:
        value = value ? 1 : 0;
        break;
    }
    if (!ok) return PDEV_ERR_INVALIDARG;
    device->states[state] = value;
    return PDEV_OK;
}

int PDEV_getstate(Device3D* device, PDEV_State state)
{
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
    if (texture == device->texture) return PDEV_OK;
    if (texture) PDEV_addreftexture(texture);
    if (device->texture) PDEV_releasetexture(device->texture);
    device->texture = texture;
    return PDEV_OK;
}

Texture3D* PDEV_gettexture(Device3D* device)
{
    return device ? device->texture : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Viewports

int PDEV_createviewport(Device3D* device, Viewport3D** out)
{
    if (!out) return PDEV_ERR_INVALIDARG;
    *out = nullptr;
    if (!device) return PDEV_ERR_INVALIDARG;
    if (PVID_injectedfailure(PVID_STEP_VIEWPORT)) return PDEV_ERR_OUTOFMEMORY;
    Viewport3D* v = new Viewport3D{};
    v->refs = 1;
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
    if (!viewport || !desc || desc->width < 0 || desc->height < 0) return PDEV_ERR_INVALIDARG;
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
    if (!device || !viewport || viewport->device != device) return PDEV_ERR_INVALIDARG;
    if (device->viewport == viewport) return PDEV_OK;
    viewport->refs++;
    if (device->viewport) PDEV_releaseviewport(device->viewport);
    device->viewport = viewport;
    return PDEV_OK;
}

Viewport3D* PDEV_getcurrentviewport(Device3D* device)
{
    return device ? device->viewport : nullptr;
}

namespace
{
// The pixel rectangle [x0, x1) x [y0, y1) of a viewport inside its target.
struct Rect
{
    int x0, y0, x1, y1;
};

Rect viewportrect(const Device3D* d, const PDEV_ViewportDesc& v)
{
    Rect r;
    r.x0 = std::clamp(v.x, 0, d->target->width);
    r.y0 = std::clamp(v.y, 0, d->target->height);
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
    fillqueue(d, false);
    Rect r = viewportrect(d, viewport->desc);
    if (rect)
    {
        r.x0 = std::max(r.x0, rect[0]);
        r.y0 = std::max(r.y0, rect[1]);
        r.x1 = std::min(r.x1, rect[2]);
        r.y1 = std::min(r.y1, rect[3]);
    }
    if (r.x1 <= r.x0 || r.y1 <= r.y0) return PDEV_OK;
    PVID_Surface* zs = t->attached && t->attached->depth ? t->attached : nullptr;
    if ((flags & PDEV_CLEAR_ZBUFFER) && zs && zs->lost) return PDEV_ERR_SURFACELOST;
    const uint32_t c = 0xFF000000u | (rgb & 0xFFFFFFu);
    auto rows = [&](int y0, int y1)
    {
        for (int y = y0; y < y1; y++)
        {
            if (flags & PDEV_CLEAR_TARGET)
                std::fill(t->pixels + (size_t)y * t->width + r.x0, t->pixels + (size_t)y * t->width + r.x1,
                          c);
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
    const int height = r.y1 - r.y0, n = std::min(PDEV_threads(), height);
    if (n <= 1 || (int64_t)height * (r.x1 - r.x0) < 65536)
        rows(r.y0, r.y1);
    else
    {
        auto job = [&](int k) { rows(r.y0 + height * k / n, r.y0 + height * (k + 1) / n); };
        pool.run(n, job);
    }
    return PDEV_OK;
}

// ---------------------------------------------------------------------------------------------
// Textures

int PDEV_enumtextureformats(Device3D* device, PDEV_FormatCallback callback, void* context)
{
    if (!device || !callback) return PDEV_ERR_INVALIDARG;
    if (!callback(PDEV_TEX_RGB565, 16, false, context)) return PDEV_OK;
    callback(PDEV_TEX_ARGB8888, 32, true, context);
    return PDEV_OK;
}

int PDEV_createtexture(Device3D* device, int width, int height, PDEV_TextureFormat format, Texture3D** out)
{
    if (!out) return PDEV_ERR_INVALIDARG;
    *out = nullptr;
    if (!device || width < 1 || height < 1 || width > 4096 || height > 4096) return PDEV_ERR_INVALIDARG;
    if (format != PDEV_TEX_RGB565 && format != PDEV_TEX_ARGB8888) return PDEV_ERR_INVALIDARG;
    Texture3D* t = new Texture3D{};
    t->refs = 1;
    t->width = width;
    t->height = height;
    t->format = format;
    t->bytesperpixel = format == PDEV_TEX_RGB565 ? 2 : 4;
    t->raw.assign((size_t)width * height * t->bytesperpixel, 0);
    t->argb.assign((size_t)width * height, format == PDEV_TEX_RGB565 ? 0xFF000000u : 0u);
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
    if (width) *width = texture ? texture->width : 0;
    if (height) *height = texture ? texture->height : 0;
    if (format) *format = texture ? texture->format : PDEV_TEX_RGB565;
}

int PDEV_locktexture(Texture3D* texture, void** pixels, int* pitchbytes)
{
    if (!texture || !pixels || !pitchbytes) return PDEV_ERR_INVALIDARG;
    if (texture->locked) return PDEV_ERR_LOCKED;
    fillpending(); // draws already made keep the pixels they were made with
    texture->locked = true;
    *pixels = texture->raw.data();
    *pitchbytes = texture->width * texture->bytesperpixel;
    return PDEV_OK;
}

int PDEV_unlocktexture(Texture3D* texture)
{
    if (!texture) return PDEV_ERR_INVALIDARG;
    if (!texture->locked) return PDEV_ERR_LOCKED;
    texture->locked = false;
    const size_t n = (size_t)texture->width * texture->height;
    if (texture->format == PDEV_TEX_RGB565)
    {
        const uint16_t* s = (const uint16_t*)texture->raw.data();
        for (size_t i = 0; i < n; i++)
        {
            uint32_t p = s[i];
            uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
            r = (r << 3) | (r >> 2);
            g = (g << 2) | (g >> 4);
            b = (b << 3) | (b >> 2);
            texture->argb[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
    else
        memcpy(texture->argb.data(), texture->raw.data(), n * 4);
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
// Triangle setup

namespace
{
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

// A vertex during clipping: screen position, clip-space position and the attributes.
struct CVert
{
    float x, y, z, rhw;
    float cx, cy, cz, cw;
    float u, v;
    float c[7];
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

inline int64_t floordiv(int64_t a, int64_t b) // b > 0
{
    int64_t q = a / b;
    if ((a % b != 0) && (a < 0)) q--;
    return q;
}
inline int64_t ceildiv(int64_t a, int64_t b) // b > 0
{
    return -floordiv(-a, b);
}

bool finite(float f)
{
    return std::isfinite(f);
}

// llrintf in the default rounding (to nearest, halves to even), inline.
inline int64_t roundeven(float f)
{
#if defined(__SSE__) && defined(__x86_64__)
    return _mm_cvtss_si64(_mm_set_ss(f));
#else
    return (int64_t)llrintf(f);
#endif
}

#if defined(__SSE2__)
// The seven colour channels' bits (red first) of a test made four floats at a time on red to
// alpha (lo) and on alpha to the specular blue (hi).
inline int colourbits(__m128 lo, __m128 hi)
{
    return _mm_movemask_ps(lo) | _mm_movemask_ps(hi) << 3;
}
#endif

// Builds the fill record of one screen-space triangle; false when it covers nothing.
bool setuptri(const DrawState& s, const CVert& p0, const CVert& p1, const CVert& p2, Tri& t)
{
    const CVert* v[3] = {&p0, &p1, &p2};
    int64_t fx[3], fy[3];
    for (int i = 0; i < 3; i++)
    {
        if (!finite(v[i]->x) || !finite(v[i]->y) || std::fabs(v[i]->x) > 1e6f || std::fabs(v[i]->y) > 1e6f)
            return false;
        fx[i] = roundeven(v[i]->x * 16.0f);
        fy[i] = roundeven(v[i]->y * 16.0f);
    }
    int64_t area = (fx[1] - fx[0]) * (fy[2] - fy[0]) - (fx[2] - fx[0]) * (fy[1] - fy[0]);
    if (area == 0) return false;
    // area > 0: clockwise on the y-down screen.
    if (s.cull == PDEV_CULL_CCW && area < 0) return false;
    if (s.cull == PDEV_CULL_CW && area > 0) return false;
    if (area < 0)
    {
        std::swap(v[1], v[2]);
        std::swap(fx[1], fx[2]);
        std::swap(fy[1], fy[2]);
        area = -area;
    }
    int64_t minx = std::min({fx[0], fx[1], fx[2]}), maxx = std::max({fx[0], fx[1], fx[2]});
    int64_t miny = std::min({fy[0], fy[1], fy[2]}), maxy = std::max({fy[0], fy[1], fy[2]});
    t.ystart = (int)std::max<int64_t>(ceildiv(miny, 16), s.clip.y0);
    t.yend = (int)std::min<int64_t>(floordiv(maxy, 16), s.clip.y1 - 1);
    t.xmin = (int)std::max<int64_t>(ceildiv(minx, 16), s.clip.x0);
    t.xmax = (int)std::min<int64_t>(floordiv(maxx, 16), s.clip.x1 - 1);
    if (t.ystart > t.yend || t.xmin > t.xmax) return false;
    for (int i = 0; i < 3; i++)
    {
        int j = (i + 1) % 3;
        int64_t dx = fx[j] - fx[i], dy = fy[j] - fy[i];
        // E = dx (py - ay) - dy (px - ax), p in 1/16 pixels: px = 16 X.
        t.ea[i] = (int32_t)(-dy * 16);
        const int64_t eb = dx * 16, ek = -dx * fy[i] + dy * fx[i];
        bool topleft = (dy < 0) || (dy == 0 && dx > 0);
        const int64_t m = eb * t.ystart + ek - (topleft ? 0 : 1);
        const int64_t den = t.ea[i] < 0 ? -t.ea[i] : t.ea[i];
        if (den == 0)
        {
            t.q0[i] = m; // a horizontal edge: the row is inside while m >= 0
            t.dq[i] = (int32_t)eb;
            t.r0[i] = t.dr[i] = 0;
            continue;
        }
        t.q0[i] = floordiv(m, den);
        t.r0[i] = (int32_t)(m - t.q0[i] * den);
        const int64_t dq = floordiv(eb, den);
        t.dq[i] = (int32_t)dq;
        t.dr[i] = (int32_t)(eb - dq * den);
    }
    // Attribute planes from the snapped positions.
    double x0 = fx[0] / 16.0, y0 = fy[0] / 16.0;
    double x1 = fx[1] / 16.0 - x0, y1 = fy[1] / 16.0 - y0;
    double x2 = fx[2] / 16.0 - x0, y2 = fy[2] / 16.0 - y0;
    double det = x1 * y2 - x2 * y1;
    double vals[3][A_COUNT + 1]; // + 1: the attributes go two at a time below
    for (int i = 0; i < 3; i++)
    {
        const CVert& c = *v[i];
        double q = s.perspective ? c.rhw : 1.0;
        vals[i][A_Z] = c.z;
        vals[i][A_Q] = q;
        vals[i][A_U] = c.u * q;
        vals[i][A_V] = c.v * q;
#if defined(__SSE2__)
        // The seven colours widened two at a time (the last pair's second lane is the padding).
        const __m128 lo = _mm_loadu_ps(c.c), hi = _mm_loadu_ps(c.c + 3);
        _mm_storeu_pd(vals[i] + A_R, _mm_cvtps_pd(lo));
        _mm_storeu_pd(vals[i] + A_R + 2, _mm_cvtps_pd(_mm_movehl_ps(lo, lo)));
        _mm_storeu_pd(vals[i] + A_R + 4, _mm_cvtps_pd(_mm_shuffle_ps(hi, hi, _MM_SHUFFLE(3, 3, 2, 1))));
        _mm_storeu_pd(vals[i] + A_R + 6, _mm_cvtps_pd(_mm_shuffle_ps(hi, hi, _MM_SHUFFLE(3, 3, 3, 3))));
#else
        for (int k = 0; k < 7; k++) vals[i][A_R + k] = c.c[k];
#endif
        vals[i][A_COUNT] = 0.0;
    }
#if defined(__SSE2__)
    // Two attributes at a time, each lane the scalar sums, products and quotients below.
    const __m128d vx0 = _mm_set1_pd(x0), vy0 = _mm_set1_pd(y0), vx1 = _mm_set1_pd(x1), vy1 = _mm_set1_pd(y1),
                  vx2 = _mm_set1_pd(x2), vy2 = _mm_set1_pd(y2), vdet = _mm_set1_pd(det);
    alignas(16) double gxs[A_COUNT + 1], gys[A_COUNT + 1], a0s[A_COUNT + 1];
    for (int k = 0; k < A_COUNT; k += 2)
    {
        const __m128d a = _mm_loadu_pd(vals[0] + k);
        const __m128d d1 = _mm_sub_pd(_mm_loadu_pd(vals[1] + k), a),
                      d2 = _mm_sub_pd(_mm_loadu_pd(vals[2] + k), a);
        const __m128d gx = _mm_div_pd(_mm_sub_pd(_mm_mul_pd(d1, vy2), _mm_mul_pd(d2, vy1)), vdet);
        const __m128d gy = _mm_div_pd(_mm_sub_pd(_mm_mul_pd(d2, vx1), _mm_mul_pd(d1, vx2)), vdet);
        _mm_store_pd(gxs + k, gx);
        _mm_store_pd(gys + k, gy);
        _mm_store_pd(a0s + k, _mm_sub_pd(_mm_sub_pd(a, _mm_mul_pd(gx, vx0)), _mm_mul_pd(gy, vy0)));
    }
    for (int k = 0; k < A_COUNT; k++)
    {
        t.ax[k] = (float)gxs[k];
        t.ay[k] = (float)gys[k];
        t.a0[k] = a0s[k];
    }
#else
    for (int k = 0; k < A_COUNT; k++)
    {
        double d1 = vals[1][k] - vals[0][k], d2 = vals[2][k] - vals[0][k];
        double gx = (d1 * y2 - d2 * y1) / det;
        double gy = (d2 * x1 - d1 * x2) / det;
        t.ax[k] = (float)gx;
        t.ay[k] = (float)gy;
        t.a0[k] = vals[0][k] - gx * x0 - gy * y0;
    }
#endif
#if defined(__SSE2__)
    // Two at a time where every step fits 32 bits (as good as always): the same rounding, half
    // away from zero.
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)), limit = _mm_set1_ps(32767.0f);
    const auto fits = [&](const float* a)
    { return _mm_cmplt_ps(_mm_and_ps(_mm_loadu_ps(a), magnitude), limit); };
    if (colourbits(fits(t.ax + A_R), fits(t.ax + A_A)) == 0x7F)
    {
        const __m128d scale = _mm_set1_pd(65536.0), half = _mm_set1_pd(0.5), sign = _mm_set1_pd(-0.0);
        auto steps = [&](int k)
        {
            const __m128d v = _mm_mul_pd(
                _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64((const __m128i*)(t.ax + k)))), scale);
            return _mm_cvttpd_epi32(_mm_add_pd(v, _mm_or_pd(half, _mm_and_pd(v, sign))));
        };
        _mm_storel_epi64((__m128i*)t.dcx, steps(A_R));
        _mm_storel_epi64((__m128i*)(t.dcx + 2), steps(A_R + 2));
        _mm_storel_epi64((__m128i*)(t.dcx + 4), steps(A_R + 4));
        _mm_storel_epi64((__m128i*)(t.dcx + 5), steps(A_R + 5)); // the sixth again, and the seventh
    }
    else
#endif
        for (int k = 0; k < 7; k++) t.dcx[k] = (int32_t)roundtoint((double)t.ax[A_R + k] * 65536.0);
    t.fill = 0;
    if (s.specular)
    {
        bool lit = false;
        for (int i = 0; i < 3; i++)
            lit = lit || v[i]->c[4] != 0.0f || v[i]->c[5] != 0.0f || v[i]->c[6] != 0.0f;
        if (!lit) t.fill |= FILL_UNLIT;
    }
    // The fill steps the colours by these slopes (as floats): where all are zero every pixel gets
    // the first row's colours.
#if defined(__SSE2__)
    // A NaN slope is not zero.
    const __m128 zero = _mm_setzero_ps();
    const auto sloping = [&](int k)
    {
        return _mm_or_ps(_mm_cmpneq_ps(_mm_loadu_ps(t.ax + k), zero),
                         _mm_cmpneq_ps(_mm_loadu_ps(t.ay + k), zero));
    };
    const int read = 7 | (s.blend ? 8 : 0) | (s.specular ? 0x70 : 0);
    const bool flat = !(colourbits(sloping(A_R), sloping(A_A)) & read);
#else
    bool flat = true;
    for (int k = 0; k < 7; k++)
    {
        const bool read = k < 3 || (k == 3 && s.blend) || (k > 3 && s.specular);
        if (read && (t.ax[A_R + k] != 0.0f || t.ay[A_R + k] != 0.0f)) flat = false;
    }
#endif
    if (flat) t.fill |= FILL_FLAT;
    if (s.textured)
    {
        // Texels per pixel at the first vertex: above 1 is minification.
        double q = vals[0][A_Q];
        double dudx = (t.ax[A_U] - v[0]->u * t.ax[A_Q]) / q, dudy = (t.ay[A_U] - v[0]->u * t.ay[A_Q]) / q;
        double dvdx = (t.ax[A_V] - v[0]->v * t.ax[A_Q]) / q, dvdy = (t.ay[A_V] - v[0]->v * t.ay[A_Q]) / q;
        double texels = std::fabs(dudx * dvdy - dudy * dvdx) * s.tw * s.th;
        if (texels > 1.0) t.fill |= FILL_MINIFIED;
    }
    return true;
}

// Clip-space linear interpolation of two vertices.
CVert lerp(const CVert& a, const CVert& b, float t)
{
    CVert r;
    r.cx = a.cx + (b.cx - a.cx) * t;
    r.cy = a.cy + (b.cy - a.cy) * t;
    r.cz = a.cz + (b.cz - a.cz) * t;
    r.cw = a.cw + (b.cw - a.cw) * t;
    r.u = a.u + (b.u - a.u) * t;
    r.v = a.v + (b.v - a.v) * t;
    for (int k = 0; k < 7; k++) r.c[k] = a.c[k] + (b.c[k] - a.c[k]) * t;
    r.rhw = 1.0f / r.cw;
    r.x = r.cx * r.rhw;
    r.y = r.cy * r.rhw;
    r.z = r.cz * r.rhw;
    return r;
}

// Signed distance of a vertex to clip plane p (inside >= 0).
inline float planedist(const DrawState& s, const CVert& v, int p)
{
    switch (p)
    {
    case 0:
        return v.cx - (float)s.clip.x0 * v.cw;
    case 1:
        return (float)s.clip.x1 * v.cw - v.cx;
    case 2:
        return v.cy - (float)s.clip.y0 * v.cw;
    case 3:
        return (float)s.clip.y1 * v.cw - v.cy;
    case 4:
        return v.cz;
    default:
        return v.cw - v.cz;
    }
}

void makecvert(const DrawState& s, const TLVertex& src, CVert& c)
{
    c.x = src.x;
    c.y = src.y;
    c.z = src.z;
    c.rhw = src.rhw;
    c.cw = src.rhw != 0.0f ? 1.0f / src.rhw : 0.0f;
    c.cx = src.x * c.cw;
    c.cy = src.y * c.cw;
    c.cz = src.z * c.cw;
    c.u = s.uvset ? src.u2 : src.u1;
    c.v = s.uvset ? src.v2 : src.v1;
    uint32_t d = src.diffuse, sp = src.specular;
    c.c[0] = (float)((d >> 16) & 255);
    c.c[1] = (float)((d >> 8) & 255);
    c.c[2] = (float)(d & 255);
    c.c[3] = (float)(d >> 24);
    c.c[4] = (float)((sp >> 16) & 255);
    c.c[5] = (float)((sp >> 8) & 255);
    c.c[6] = (float)(sp & 255);
}

// Cylindrical wrapping: each coordinate takes the shorter way round from the first vertex.
void wraptri(int wrap, CVert* v)
{
    for (int i = 1; i < 3; i++)
    {
        if (wrap & PDEV_WRAPU)
        {
            float d = v[i].u - v[0].u;
            v[i].u -= std::round(d);
        }
        if (wrap & PDEV_WRAPV)
        {
            float d = v[i].v - v[0].v;
            v[i].v -= std::round(d);
        }
    }
}

// Clips and sets up one input triangle, appending the results.
void buildtri(const DrawState& s, const TLVertex& a, const TLVertex& b, const TLVertex& c,
              std::vector<Tri>& out)
{
    CVert v[3];
    makecvert(s, a, v[0]);
    makecvert(s, b, v[1]);
    makecvert(s, c, v[2]);
    if (s.wrap) wraptri(s.wrap, v);
    // Set up in place at the list's end (a record is 300 bytes), dropped again if it covers nothing.
    auto emit = [&](const CVert& p0, const CVert& p1, const CVert& p2)
    {
        if (!setuptri(s, p0, p1, p2, out.emplace_back())) out.pop_back();
    };
    if (!s.clipping)
    {
        emit(v[0], v[1], v[2]);
        return;
    }
    // A vertex behind the eye (negative rhw) stays: the 0 <= z <= w planes cut the triangle at
    // the eye, so a floor under the viewer keeps its part in front. Only a vertex with no
    // clip-space position (rhw 0 or not a number) drops the triangle.
    for (int i = 0; i < 3; i++)
        if (v[i].rhw == 0.0f || !finite(v[i].rhw) || !finite(v[i].cw) || !finite(v[i].cx) ||
            !finite(v[i].cy) || !finite(v[i].cz))
            return;
    unsigned outcodes[3] = {0, 0, 0};
    for (int i = 0; i < 3; i++)
        for (int p = 0; p < 6; p++)
            if (planedist(s, v[i], p) < 0.0f) outcodes[i] |= 1u << p;
    if (outcodes[0] & outcodes[1] & outcodes[2]) return;
    if ((outcodes[0] | outcodes[1] | outcodes[2]) == 0)
    {
        emit(v[0], v[1], v[2]);
        return;
    }
    CVert bufa[12], bufb[12];
    CVert* in = bufa;
    CVert* o = bufb;
    int n = 3;
    for (int i = 0; i < 3; i++) in[i] = v[i];
    unsigned planes = outcodes[0] | outcodes[1] | outcodes[2];
    for (int p = 0; p < 6 && n >= 3; p++)
    {
        if (!(planes & (1u << p))) continue;
        int m = 0;
        for (int i = 0; i < n; i++)
        {
            const CVert& cur = in[i];
            const CVert& nxt = in[(i + 1) % n];
            float dc = planedist(s, cur, p), dn = planedist(s, nxt, p);
            if (dc >= 0.0f) o[m++] = cur;
            if ((dc >= 0.0f) != (dn >= 0.0f))
            {
                // Interpolate from the inside vertex so shared edges clip the same way.
                if (dc >= 0.0f)
                    o[m++] = lerp(cur, nxt, dc / (dc - dn));
                else
                    o[m++] = lerp(nxt, cur, dn / (dn - dc));
            }
        }
        std::swap(in, o);
        n = m;
    }
    for (int i = 1; i + 1 < n; i++) emit(in[0], in[i], in[i + 1]);
}

// ---------------------------------------------------------------------------------------------
// Fill

// The widest fill the processor has, at most GW_RASTER_SIMD lanes when that is set (4 or 8, to
// compare the fills).
int simdlimit()
{
    const char* e = getenv("GW_RASTER_SIMD");
    const int n = e ? atoi(e) : 0;
    return n == 4 || n == 8 ? n : 16;
}

// Whether the eight-lane fill may run.
bool haveavx2()
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool yes = __builtin_cpu_supports("avx2") && simdlimit() >= 8;
    return yes;
#else
    return false;
#endif
}

// Whether the sixteen-lane fill may run.
bool haveavx512()
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool yes = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
                            simdlimit() >= 16;
    return yes;
#else
    return false;
#endif
}

inline uint32_t mul255(uint32_t a, uint32_t b)
{
    uint32_t x = a * b + 128;
    return (x + (x >> 8)) >> 8;
}

// Blends two texels by w / 256 (w 0 to 256), two channels at a time in 16-bit lanes.
inline uint32_t lerptexel(uint32_t a, uint32_t b, uint32_t w)
{
    const uint32_t iw = 256 - w;
    uint32_t rb = (((a & 0xFF00FFu) * iw + (b & 0xFF00FFu) * w) >> 8) & 0xFF00FFu;
    uint32_t ag = (((a >> 8) & 0xFF00FFu) * iw + ((b >> 8) & 0xFF00FFu) * w) & 0xFF00FF00u;
    return rb | ag;
}

// Floor of a value within +-2^30 without a library call.
inline int ifloor(float f)
{
    int i = (int)f;
    return (f < (float)i) ? i - 1 : i;
}

// Maps a texel coordinate already reduced to [-1, size] (wrap, clamp) or [-1, 2 size] (mirror).
inline int address(int i, int size, int mode)
{
    if (mode == PDEV_ADDRESS_MIRROR)
    {
        if (i < 0) i += 2 * size;
        if (i >= 2 * size) i -= 2 * size;
        return i < size ? i : 2 * size - 1 - i;
    }
    if (mode == PDEV_ADDRESS_CLAMP) return i < 0 ? 0 : (i >= size ? size - 1 : i);
    if (i < 0) return i + size;
    return i >= size ? i - size : i;
}

// Reduces a coordinate to one period so huge values stay exact: wrap [0, 1), mirror [0, 2).
inline float reduce(float u, int mode)
{
    if (!(u >= -1.0e6f)) u = -1.0e6f; // also catches NaN
    if (u > 1.0e6f) u = 1.0e6f;
    if (mode == PDEV_ADDRESS_MIRROR) return u - 2.0f * (float)ifloor(u * 0.5f);
    if (mode == PDEV_ADDRESS_CLAMP) return u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u);
    return u - (float)ifloor(u);
}

template <bool LINEAR>
inline __attribute__((always_inline)) uint32_t sample(const DrawState& s, float u, float v)
{
    u = reduce(u, s.addru) * s.ftw;
    v = reduce(v, s.addrv) * s.fth;
    if (!LINEAR)
    {
        int x = address(ifloor(u), s.tw, s.addru);
        int y = address(ifloor(v), s.th, s.addrv);
        return s.texels[(size_t)y * s.tw + x];
    }
    u -= 0.5f;
    v -= 0.5f;
    int iu = ifloor(u), iv = ifloor(v);
    uint32_t wx = (uint32_t)((u - (float)iu) * 256.0f), wy = (uint32_t)((v - (float)iv) * 256.0f);
    if (wx > 256) wx = 256;
    if (wy > 256) wy = 256;
    int x0 = address(iu, s.tw, s.addru), x1 = address(iu + 1, s.tw, s.addru);
    int y0 = address(iv, s.th, s.addrv), y1 = address(iv + 1, s.th, s.addrv);
    const uint32_t* r0 = s.texels + (size_t)y0 * s.tw;
    const uint32_t* r1 = s.texels + (size_t)y1 * s.tw;
    uint32_t t00 = r0[x0], t10 = r0[x1], t01 = r1[x0], t11 = r1[x1];
    return lerptexel(lerptexel(t00, t10, wx), lerptexel(t01, t11, wx), wy);
}

// A blend factor as k0 + k1 x source channel + k2 x source alpha.
struct Factor
{
    int k0, k1, k2;
};
inline Factor factorof(int f)
{
    switch (f)
    {
    case PDEV_BLEND_ZERO:
        return {0, 0, 0};
    case PDEV_BLEND_ONE:
        return {255, 0, 0};
    case PDEV_BLEND_SRCCOLOR:
        return {0, 1, 0};
    case PDEV_BLEND_INVSRCCOLOR:
        return {255, -1, 0};
    case PDEV_BLEND_SRCALPHA:
        return {0, 0, 1};
    default:
        return {255, 0, -1};
    }
}

inline uint32_t clampbyte(int v)
{
    return (uint32_t)(v < 0 ? 0 : (v > 255 ? 255 : v));
}

#if defined(__SSE2__)
// Four pixels at a time in SSE2 lanes. Every step is the scalar arithmetic lane by lane (the
// same IEEE single operations, the same integer formulas in 16-bit halves), so a pixel comes out
// the same whichever of the two paths fills it.
inline __m128i floor4(__m128 f)
{
    __m128i i = _mm_cvttps_epi32(f);
    return _mm_add_epi32(i, _mm_castps_si128(_mm_cmplt_ps(f, _mm_cvtepi32_ps(i))));
}

inline __m128i select4(__m128i m, __m128i a, __m128i b)
{
    return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b));
}

inline __m128 reduce4(__m128 u, int mode)
{
    u = _mm_max_ps(u, _mm_set1_ps(-1.0e6f)); // a NaN takes the second operand
    u = _mm_min_ps(u, _mm_set1_ps(1.0e6f));
    if (mode == PDEV_ADDRESS_MIRROR)
        return _mm_sub_ps(
            u, _mm_mul_ps(_mm_set1_ps(2.0f), _mm_cvtepi32_ps(floor4(_mm_mul_ps(u, _mm_set1_ps(0.5f))))));
    if (mode == PDEV_ADDRESS_CLAMP)
    {
        const __m128 one = _mm_set1_ps(1.0f);
        __m128 below = _mm_cmplt_ps(u, _mm_setzero_ps()), above = _mm_cmpgt_ps(u, one);
        u = _mm_or_ps(_mm_and_ps(above, one), _mm_andnot_ps(above, u));
        return _mm_andnot_ps(below, u);
    }
    return _mm_sub_ps(u, _mm_cvtepi32_ps(floor4(u)));
}

inline __m128i address4(__m128i i, int size, int mode)
{
    const __m128i zero = _mm_setzero_si128();
    if (mode == PDEV_ADDRESS_MIRROR)
    {
        const __m128i two = _mm_set1_epi32(2 * size);
        i = _mm_add_epi32(i, _mm_and_si128(_mm_cmplt_epi32(i, zero), two));
        i = _mm_sub_epi32(i, _mm_and_si128(_mm_cmpgt_epi32(i, _mm_set1_epi32(2 * size - 1)), two));
        return select4(_mm_cmplt_epi32(i, _mm_set1_epi32(size)), i,
                       _mm_sub_epi32(_mm_set1_epi32(2 * size - 1), i));
    }
    const __m128i last = _mm_set1_epi32(size - 1);
    if (mode == PDEV_ADDRESS_CLAMP)
    {
        i = _mm_andnot_si128(_mm_cmplt_epi32(i, zero), i);
        return select4(_mm_cmpgt_epi32(i, last), last, i);
    }
    const __m128i sz = _mm_set1_epi32(size);
    i = _mm_add_epi32(i, _mm_and_si128(_mm_cmplt_epi32(i, zero), sz));
    return _mm_sub_epi32(i, _mm_and_si128(_mm_cmpgt_epi32(i, last), sz));
}

// lerptexel in lanes; w and iw hold the weight in both 16-bit halves.
inline __m128i lerp4(__m128i a, __m128i b, __m128i w, __m128i iw)
{
    const __m128i m = _mm_set1_epi32(0x00FF00FF);
    __m128i rb =
        _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(a, m), iw), _mm_mullo_epi16(_mm_and_si128(b, m), w));
    __m128i ag = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi32(a, 8), m), iw),
                               _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi32(b, 8), m), w));
    return _mm_or_si128(_mm_srli_epi16(rb, 8), _mm_and_si128(ag, _mm_set1_epi32((int)0xFF00FF00u)));
}

// The texels at (x, y), 0 <= x, y < 4096: y x width + x by one multiply-add of 16-bit pairs.
inline __m128i texels4(const DrawState& s, __m128i x, __m128i y)
{
    alignas(16) int32_t i[4];
    _mm_store_si128((__m128i*)i,
                    _mm_madd_epi16(_mm_or_si128(x, _mm_slli_epi32(y, 16)), _mm_set1_epi32(s.tw << 16 | 1)));
    const uint32_t* t = s.texels;
    return _mm_setr_epi32((int)t[i[0]], (int)t[i[1]], (int)t[i[2]], (int)t[i[3]]);
}

template <bool LINEAR> inline __m128i sample4(const DrawState& s, __m128 u, __m128 v)
{
    u = _mm_mul_ps(reduce4(u, s.addru), _mm_set1_ps(s.ftw));
    v = _mm_mul_ps(reduce4(v, s.addrv), _mm_set1_ps(s.fth));
    if (!LINEAR) return texels4(s, address4(floor4(u), s.tw, s.addru), address4(floor4(v), s.th, s.addrv));
    u = _mm_sub_ps(u, _mm_set1_ps(0.5f));
    v = _mm_sub_ps(v, _mm_set1_ps(0.5f));
    __m128i iu = floor4(u), iv = floor4(v);
    const __m128 k256 = _mm_set1_ps(256.0f);
    const __m128i i256 = _mm_set1_epi32(256), one = _mm_set1_epi32(1);
    __m128i wx = _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(u, _mm_cvtepi32_ps(iu)), k256));
    __m128i wy = _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(v, _mm_cvtepi32_ps(iv)), k256));
    wx = select4(_mm_cmpgt_epi32(wx, i256), i256, wx);
    wy = select4(_mm_cmpgt_epi32(wy, i256), i256, wy);
    __m128i x0 = address4(iu, s.tw, s.addru), x1 = address4(_mm_add_epi32(iu, one), s.tw, s.addru);
    __m128i y0 = address4(iv, s.th, s.addrv), y1 = address4(_mm_add_epi32(iv, one), s.th, s.addrv);
    __m128i t00 = texels4(s, x0, y0), t10 = texels4(s, x1, y0), t01 = texels4(s, x0, y1),
            t11 = texels4(s, x1, y1);
    __m128i iwx = _mm_sub_epi32(i256, wx), iwy = _mm_sub_epi32(i256, wy);
    wx = _mm_or_si128(wx, _mm_slli_epi32(wx, 16));
    iwx = _mm_or_si128(iwx, _mm_slli_epi32(iwx, 16));
    wy = _mm_or_si128(wy, _mm_slli_epi32(wy, 16));
    iwy = _mm_or_si128(iwy, _mm_slli_epi32(iwy, 16));
    return lerp4(lerp4(t00, t10, wx, iwx), lerp4(t01, t11, wx, iwx), wy, iwy);
}

// Two colour values of a row start in 16.16 fixed point, as the scalar code makes them: clamped
// to +-1024 (a NaN kept), scaled, rounded half away from zero, cut to an integer (a NaN gives 0),
// plus a half for the rounding at the shift. In the low two lanes.
inline __m128i colour2(__m128d v)
{
    const __m128d lo = _mm_set1_pd(-1024.0), hi = _mm_set1_pd(1024.0);
    const __m128d below = _mm_cmplt_pd(v, lo), above = _mm_cmplt_pd(hi, v);
    v = _mm_or_pd(_mm_and_pd(below, lo),
                  _mm_andnot_pd(below, _mm_or_pd(_mm_and_pd(above, hi), _mm_andnot_pd(above, v))));
    v = _mm_mul_pd(v, _mm_set1_pd(65536.0));
    const __m128d up = _mm_cmpge_pd(v, _mm_setzero_pd());
    v = _mm_add_pd(v, _mm_or_pd(_mm_and_pd(up, _mm_set1_pd(0.5)), _mm_andnot_pd(up, _mm_set1_pd(-0.5))));
    v = _mm_and_pd(v, _mm_cmpord_pd(v, v));
    return _mm_add_epi32(_mm_cvttpd_epi32(v), _mm_set1_epi32(32768));
}

// mul255 in every 16-bit lane.
inline __m128i mul255x(__m128i a, __m128i b)
{
    __m128i x = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

// Two colour channels (16.16) clamped to bytes: a in the high 16-bit half of each lane, b in the
// low one.
inline __m128i pairbytes(__m128i a, __m128i b)
{
    __m128i p = _mm_packs_epi32(_mm_srai_epi32(a, 16), _mm_srai_epi32(b, 16)); // a0..a3, b0..b3
    p = _mm_min_epi16(_mm_max_epi16(p, _mm_setzero_si128()), _mm_set1_epi16(255));
    return _mm_unpacklo_epi16(_mm_unpackhi_epi64(p, p), p);
}

// One colour channel (16.16) clamped to a byte, in the low half of each lane.
inline __m128i onebyte(__m128i a)
{
    __m128i p = _mm_packs_epi32(_mm_srai_epi32(a, 16), _mm_setzero_si128());
    p = _mm_min_epi16(_mm_max_epi16(p, _mm_setzero_si128()), _mm_set1_epi16(255));
    return _mm_unpacklo_epi16(p, _mm_setzero_si128());
}

// The blend of one or two channels: min(255, src x f1 + dst x f2), f = k0 + k1 src + k2 alpha.
inline __m128i mix4(__m128i sc, __m128i dc, __m128i a, const Factor& fs, const Factor& fd)
{
    __m128i f1 = _mm_add_epi16(
        _mm_add_epi16(_mm_set1_epi16((short)fs.k0), _mm_mullo_epi16(_mm_set1_epi16((short)fs.k1), sc)),
        _mm_mullo_epi16(_mm_set1_epi16((short)fs.k2), a));
    __m128i f2 = _mm_add_epi16(
        _mm_add_epi16(_mm_set1_epi16((short)fd.k0), _mm_mullo_epi16(_mm_set1_epi16((short)fd.k1), sc)),
        _mm_mullo_epi16(_mm_set1_epi16((short)fd.k2), a));
    return _mm_min_epi16(_mm_add_epi16(mul255x(sc, f1), mul255x(dc, f2)), _mm_set1_epi16(255));
}

// Fills pixels xl .. xr of one row: depth and texture coordinates start at z, q, u, v and step
// by d[0..3] a pixel (one add at a time, as the scalar loop does); colours start at c and step
// by dc.
template <bool TEXTURED, bool PERSPECTIVE, bool LINEAR, bool SPECULAR, bool BLEND>
void fillspan(const DrawState& s, const Factor& fs, const Factor& fd, uint32_t* px, float* zb, int xl, int xr,
              float z, float q, float u, float v, const int32_t* c, const float* d, const __m128i* offs,
              const __m128i* step, bool depthtest, bool zwrite)
{
    const float dz = d[0], dq = d[1], du = d[2], dv = d[3];
    __m128i col[7];
    for (int k = 0; k < 7; k++) col[k] = _mm_add_epi32(_mm_set1_epi32(c[k]), offs[k]);
    const __m128i opaque = _mm_set1_epi32((int)0xFF000000u), byte = _mm_set1_epi32(255),
                  rbmask = _mm_set1_epi32(0x00FF00FF), max255 = _mm_set1_epi16(255);
    for (int x = xl; x <= xr; x += 4)
    {
        const int n = std::min(4, xr - x + 1);
        // One add a pixel, as the scalar loop steps.
        const float z1 = z + dz, z2 = z1 + dz, z3 = z2 + dz;
        const __m128 zv = _mm_setr_ps(z, z1, z2, z3);
        z = z3 + dz;
        __m128 qv = _mm_setzero_ps(), uv = qv, vv = qv;
        if (TEXTURED)
        {
            const float q1 = q + dq, q2 = q1 + dq, q3 = q2 + dq;
            const float u1 = u + du, u2 = u1 + du, u3 = u2 + du;
            const float v1 = v + dv, v2 = v1 + dv, v3 = v2 + dv;
            qv = _mm_setr_ps(q, q1, q2, q3);
            uv = _mm_setr_ps(u, u1, u2, u3);
            vv = _mm_setr_ps(v, v1, v2, v3);
            q = q3 + dq;
            u = u3 + du;
            v = v3 + dv;
        }
        uint32_t* p = px + x;
        float* zp = zb ? zb + x : nullptr;
        __m128i lanes = _mm_set1_epi32(-1), old;
        __m128 zold = _mm_setzero_ps();
        if (n == 4)
        {
            old = _mm_loadu_si128((const __m128i*)p);
            if (zp) zold = _mm_loadu_ps(zp);
        }
        else
        {
            // The last pixels of the row: nothing past the row is read or written.
            lanes = _mm_cmpgt_epi32(_mm_set1_epi32(n), _mm_setr_epi32(0, 1, 2, 3));
            old = _mm_setr_epi32((int)p[0], n > 1 ? (int)p[1] : 0, n > 2 ? (int)p[2] : 0, 0);
            if (zp) zold = _mm_setr_ps(zp[0], n > 1 ? zp[1] : 0.0f, n > 2 ? zp[2] : 0.0f, 0.0f);
        }
        __m128i m = lanes;
        if (depthtest) m = _mm_and_si128(m, _mm_castps_si128(_mm_cmple_ps(zv, zold)));
        if (_mm_movemask_epi8(m) != 0)
        {
            __m128i rb = pairbytes(col[0], col[2]), g = onebyte(col[1]);
            if (TEXTURED)
            {
                __m128 tu = uv, tv = vv;
                if (PERSPECTIVE)
                {
                    __m128 w = _mm_div_ps(_mm_set1_ps(1.0f), qv);
                    tu = _mm_mul_ps(tu, w);
                    tv = _mm_mul_ps(tv, w);
                }
                __m128i tx = sample4<LINEAR>(s, tu, tv);
                rb = mul255x(_mm_and_si128(tx, rbmask), rb);
                g = mul255x(_mm_and_si128(_mm_srli_epi32(tx, 8), byte), g);
            }
            if (SPECULAR)
            {
                rb = _mm_min_epi16(_mm_add_epi16(rb, pairbytes(col[4], col[6])), max255);
                g = _mm_min_epi16(_mm_add_epi16(g, onebyte(col[5])), max255);
            }
            if (BLEND)
            {
                __m128i a = onebyte(col[3]);
                rb = mix4(rb, _mm_and_si128(old, rbmask), _mm_or_si128(a, _mm_slli_epi32(a, 16)), fs, fd);
                g = mix4(g, _mm_and_si128(_mm_srli_epi32(old, 8), byte), a, fs, fd);
            }
            __m128i out = select4(m, _mm_or_si128(_mm_or_si128(rb, _mm_slli_epi32(g, 8)), opaque), old);
            __m128 zout = _mm_castsi128_ps(select4(m, _mm_castps_si128(zv), _mm_castps_si128(zold)));
            if (n == 4)
            {
                _mm_storeu_si128((__m128i*)p, out);
                if (zwrite) _mm_storeu_ps(zp, zout);
            }
            else
            {
                alignas(16) uint32_t po[4];
                alignas(16) float zo[4];
                _mm_store_si128((__m128i*)po, out);
                _mm_store_ps(zo, zout);
                for (int l = 0; l < n; l++)
                {
                    p[l] = po[l];
                    if (zwrite) zp[l] = zo[l];
                }
            }
        }
        for (int k = 0; k < 7; k++)
        {
            if (k == 3 && !BLEND) continue;
            if (k >= 4 && !SPECULAR) break;
            col[k] = _mm_add_epi32(col[k], step[k]);
        }
    }
}
#endif

#if defined(__x86_64__) || defined(__i386__)
// Eight pixels at a time in AVX2 lanes, taken when the processor has it: the four-lane code
// above, lane for lane, with gathers (or pairs of neighbouring texels) for the texels and masked
// loads and stores at the end of a row. No fused multiply-add is used, so every float result is
// the scalar one.
#define GW_AVX2 __attribute__((target("avx2")))
#define GW_HAVE_AVX2 1

// The floor of a value within +-2^31, as an integer.
GW_AVX2 inline __m256i floor8(__m256 f)
{
    return _mm256_cvttps_epi32(_mm256_floor_ps(f));
}

GW_AVX2 inline __m256i select8(__m256i m, __m256i a, __m256i b)
{
    return _mm256_blendv_epi8(b, a, m);
}

GW_AVX2 inline __m256 reduce8(__m256 u, int mode)
{
    u = _mm256_max_ps(u, _mm256_set1_ps(-1.0e6f)); // a NaN takes the second operand
    u = _mm256_min_ps(u, _mm256_set1_ps(1.0e6f));
    if (mode == PDEV_ADDRESS_MIRROR)
        return _mm256_sub_ps(
            u, _mm256_mul_ps(_mm256_set1_ps(2.0f), _mm256_floor_ps(_mm256_mul_ps(u, _mm256_set1_ps(0.5f)))));
    if (mode == PDEV_ADDRESS_CLAMP)
    {
        const __m256 one = _mm256_set1_ps(1.0f);
        __m256 below = _mm256_cmp_ps(u, _mm256_setzero_ps(), _CMP_LT_OQ),
               above = _mm256_cmp_ps(u, one, _CMP_GT_OQ);
        u = _mm256_blendv_ps(u, one, above);
        return _mm256_andnot_ps(below, u);
    }
    return _mm256_sub_ps(u, _mm256_floor_ps(u));
}

GW_AVX2 inline __m256i address8(__m256i i, int size, int mode)
{
    const __m256i zero = _mm256_setzero_si256();
    if (mode == PDEV_ADDRESS_MIRROR)
    {
        const __m256i two = _mm256_set1_epi32(2 * size);
        i = _mm256_add_epi32(i, _mm256_and_si256(_mm256_cmpgt_epi32(zero, i), two));
        i = _mm256_sub_epi32(i,
                             _mm256_and_si256(_mm256_cmpgt_epi32(i, _mm256_set1_epi32(2 * size - 1)), two));
        return select8(_mm256_cmpgt_epi32(_mm256_set1_epi32(size), i), i,
                       _mm256_sub_epi32(_mm256_set1_epi32(2 * size - 1), i));
    }
    const __m256i last = _mm256_set1_epi32(size - 1);
    if (mode == PDEV_ADDRESS_CLAMP)
    {
        i = _mm256_andnot_si256(_mm256_cmpgt_epi32(zero, i), i);
        return select8(_mm256_cmpgt_epi32(i, last), last, i);
    }
    const __m256i sz = _mm256_set1_epi32(size);
    i = _mm256_add_epi32(i, _mm256_and_si256(_mm256_cmpgt_epi32(zero, i), sz));
    return _mm256_sub_epi32(i, _mm256_and_si256(_mm256_cmpgt_epi32(i, last), sz));
}

// The texel coordinates i and i + 1 addressed (wrapmask: as in DrawState).
GW_AVX2 inline void addresspair8(__m256i i, int size, int mode, int wrapmask, __m256i& lo, __m256i& hi)
{
    const __m256i next = _mm256_add_epi32(i, _mm256_set1_epi32(1));
    if (wrapmask)
    {
        const __m256i mask = _mm256_set1_epi32(wrapmask);
        lo = _mm256_and_si256(i, mask);
        hi = _mm256_and_si256(next, mask);
    }
    else
    {
        lo = address8(i, size, mode);
        hi = address8(next, size, mode);
    }
}

// lerptexel of channels already one to a 16-bit lane (0 to 255): (a x iw + b x w) >> 8.
GW_AVX2 inline __m256i lerphalves8(__m256i a, __m256i b, __m256i w, __m256i iw)
{
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, iw), _mm256_mullo_epi16(b, w)), 8);
}

// Texels split into red and blue (rb) and green and alpha (ag), each channel in a 16-bit lane:
// the form the bilinear blends and the lighting work in.
GW_AVX2 inline void splittexels8(__m256i t, __m256i& rb, __m256i& ag)
{
    const __m256i m = _mm256_set1_epi32(0x00FF00FF);
    rb = _mm256_and_si256(t, m);
    ag = _mm256_and_si256(_mm256_srli_epi32(t, 8), m);
}

// lerptexel in lanes, the texels given and the result kept split.
GW_AVX2 inline void lerp8(__m256i a, __m256i b, __m256i w, __m256i iw, __m256i& rb, __m256i& ag)
{
    __m256i arb, aag, brb, bag;
    splittexels8(a, arb, aag);
    splittexels8(b, brb, bag);
    rb = lerphalves8(arb, brb, w, iw);
    ag = lerphalves8(aag, bag, w, iw);
}

// The index y x width + x of the texel at (x, y), 0 <= x, y < 4096, by one multiply-add of
// 16-bit pairs.
GW_AVX2 inline __m256i texelindex8(const DrawState& s, __m256i x, __m256i y)
{
    return _mm256_madd_epi16(_mm256_or_si256(x, _mm256_slli_epi32(y, 16)), _mm256_set1_epi32(s.tw << 16 | 1));
}

// The texels at (x, y), one load each (a gather costs more than eight loads on some processors).
GW_AVX2 inline __m256i texels8(const DrawState& s, __m256i x, __m256i y)
{
    alignas(32) int32_t i[8];
    _mm256_store_si256((__m256i*)i, texelindex8(s, x, y));
    const uint32_t* t = s.texels;
    __m128i lo = _mm_cvtsi32_si128((int)t[i[0]]), hi = _mm_cvtsi32_si128((int)t[i[4]]);
    lo = _mm_insert_epi32(lo, (int)t[i[1]], 1);
    hi = _mm_insert_epi32(hi, (int)t[i[5]], 1);
    lo = _mm_insert_epi32(lo, (int)t[i[2]], 2);
    hi = _mm_insert_epi32(hi, (int)t[i[6]], 2);
    lo = _mm_insert_epi32(lo, (int)t[i[3]], 3);
    hi = _mm_insert_epi32(hi, (int)t[i[7]], 3);
    return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

// The texel pairs at t[i[a]], t[i[b]], t[i[c]] and t[i[d]] (each t[i] and t[i + 1]) in one vector,
// each pair by one 64-bit load repeated across the vector and blended into place (which leaves
// the shuffle unit free).
GW_AVX2 inline __m256 texelpairs4(const uint32_t* t, const int32_t* i, int a, int b, int c, int d)
{
    __m256i v = _mm256_broadcastq_epi64(_mm_loadl_epi64((const __m128i*)(t + i[a])));
    v = _mm256_blend_epi32(v, _mm256_broadcastq_epi64(_mm_loadl_epi64((const __m128i*)(t + i[b]))), 0x0C);
    v = _mm256_blend_epi32(v, _mm256_broadcastq_epi64(_mm_loadl_epi64((const __m128i*)(t + i[c]))), 0x30);
    v = _mm256_blend_epi32(v, _mm256_broadcastq_epi64(_mm_loadl_epi64((const __m128i*)(t + i[d]))), 0xC0);
    return _mm256_castsi256_ps(v);
}

// The texels at t[i] and t[i + 1] for each pixel's index i.
GW_AVX2 inline void texelpairs8(const uint32_t* t, const int32_t* i, __m256i& left, __m256i& right)
{
    // Pixels 0, 1, 4, 5 in one vector and 2, 3, 6, 7 in the other, so that taking the even and odd
    // halves puts them back in order.
    const __m256 a = texelpairs4(t, i, 0, 1, 4, 5), b = texelpairs4(t, i, 2, 3, 6, 7);
    left = _mm256_castps_si256(_mm256_shuffle_ps(a, b, 0x88));
    right = _mm256_castps_si256(_mm256_shuffle_ps(a, b, 0xDD));
}

// The texels of eight pixels, split (see splittexels8): the same channels as sample().
template <bool LINEAR>
GW_AVX2 inline __attribute__((always_inline)) void sample8(const DrawState& s, __m256 u, __m256 v,
                                                           __m256i& rb, __m256i& ag)
{
    u = _mm256_mul_ps(reduce8(u, s.addru), _mm256_set1_ps(s.ftw));
    v = _mm256_mul_ps(reduce8(v, s.addrv), _mm256_set1_ps(s.fth));
    if (!LINEAR)
    {
        splittexels8(texels8(s, address8(floor8(u), s.tw, s.addru), address8(floor8(v), s.th, s.addrv)), rb,
                     ag);
        return;
    }
    u = _mm256_sub_ps(u, _mm256_set1_ps(0.5f));
    v = _mm256_sub_ps(v, _mm256_set1_ps(0.5f));
    const __m256 fu = _mm256_floor_ps(u), fv = _mm256_floor_ps(v);
    __m256i iu = _mm256_cvttps_epi32(fu), iv = _mm256_cvttps_epi32(fv);
    const __m256 k256 = _mm256_set1_ps(256.0f);
    const __m256i i256 = _mm256_set1_epi32(256), one = _mm256_set1_epi32(1);
    __m256i wx = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(u, fu), k256));
    __m256i wy = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(v, fv), k256));
    wx = _mm256_min_epi32(wx, i256);
    wy = _mm256_min_epi32(wy, i256);
    __m256i x0, x1, y0, y1;
    addresspair8(iu, s.tw, s.addru, s.wrapmasku, x0, x1);
    addresspair8(iv, s.th, s.addrv, s.wrapmaskv, y0, y1);
    __m256i t00, t10, t01, t11;
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(x1, _mm256_add_epi32(x0, one))) == -1)
    {
        // Each pixel's two texels side by side in their row: one 64-bit load a pair, and where
        // every pixel's second row is the one below its first, one index for both rows.
        alignas(32) int32_t i[8];
        _mm256_store_si256((__m256i*)i, texelindex8(s, x0, y0));
        texelpairs8(s.texels, i, t00, t10);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(y1, _mm256_add_epi32(y0, one))) == -1)
            texelpairs8(s.texels + s.tw, i, t01, t11);
        else
        {
            _mm256_store_si256((__m256i*)i, texelindex8(s, x0, y1));
            texelpairs8(s.texels, i, t01, t11);
        }
    }
    else
    {
        t00 = texels8(s, x0, y0);
        t10 = texels8(s, x1, y0);
        t01 = texels8(s, x0, y1);
        t11 = texels8(s, x1, y1);
    }
    __m256i iwx = _mm256_sub_epi32(i256, wx), iwy = _mm256_sub_epi32(i256, wy);
    wx = _mm256_or_si256(wx, _mm256_slli_epi32(wx, 16));
    iwx = _mm256_or_si256(iwx, _mm256_slli_epi32(iwx, 16));
    wy = _mm256_or_si256(wy, _mm256_slli_epi32(wy, 16));
    iwy = _mm256_or_si256(iwy, _mm256_slli_epi32(iwy, 16));
    __m256i rb0, ag0, rb1, ag1;
    lerp8(t00, t10, wx, iwx, rb0, ag0);
    lerp8(t01, t11, wx, iwx, rb1, ag1);
    rb = lerphalves8(rb0, rb1, wy, iwy);
    ag = lerphalves8(ag0, ag1, wy, iwy);
}

GW_AVX2 inline __m256i mul255y(__m256i a, __m256i b)
{
    __m256i x = _mm256_add_epi16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), 8);
}

// A 16.16 colour's byte: its integer part held to 0 .. 255, in the low half of the lane.
GW_AVX2 inline __m256i onebyte8(__m256i a)
{
    return _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(a, 16), _mm256_setzero_si256()),
                            _mm256_set1_epi32(255));
}

// Two colours' bytes in one lane: a's in the high half, b's in the low one.
GW_AVX2 inline __m256i pairbytes8(__m256i a, __m256i b)
{
    return _mm256_or_si256(_mm256_slli_epi32(onebyte8(a), 16), onebyte8(b));
}

GW_AVX2 inline __m256i mix8(__m256i sc, __m256i dc, __m256i a, const Factor& fs, const Factor& fd)
{
    __m256i f1 = _mm256_add_epi16(_mm256_add_epi16(_mm256_set1_epi16((short)fs.k0),
                                                   _mm256_mullo_epi16(_mm256_set1_epi16((short)fs.k1), sc)),
                                  _mm256_mullo_epi16(_mm256_set1_epi16((short)fs.k2), a));
    __m256i f2 = _mm256_add_epi16(_mm256_add_epi16(_mm256_set1_epi16((short)fd.k0),
                                                   _mm256_mullo_epi16(_mm256_set1_epi16((short)fd.k1), sc)),
                                  _mm256_mullo_epi16(_mm256_set1_epi16((short)fd.k2), a));
    return _mm256_min_epi16(_mm256_add_epi16(mul255y(sc, f1), mul255y(dc, f2)), _mm256_set1_epi16(255));
}

// colour2 for four values.
GW_AVX2 inline __m128i colour4(__m256d v)
{
    const __m256d lo = _mm256_set1_pd(-1024.0), hi = _mm256_set1_pd(1024.0);
    v = _mm256_min_pd(hi, _mm256_max_pd(lo, v)); // a NaN (the second operand) stays
    v = _mm256_mul_pd(v, _mm256_set1_pd(65536.0));
    const __m256d up = _mm256_cmp_pd(v, _mm256_setzero_pd(), _CMP_GE_OQ);
    v = _mm256_add_pd(v, _mm256_blendv_pd(_mm256_set1_pd(-0.5), _mm256_set1_pd(0.5), up));
    v = _mm256_and_pd(v, _mm256_cmp_pd(v, v, _CMP_ORD_Q));
    return _mm_add_epi32(_mm256_cvttpd_epi32(v), _mm_set1_epi32(32768));
}

// A row's first pixel from the attribute planes, four doubles at a time (the same sums and
// products as one at a time): z, q, u and v as floats, and with COLOURS the colours in 16.16
// fixed point.
template <bool COLOURS = true>
GW_AVX2 inline void rowstart8(const double* rows, const double* ax, int64_t xl, float* zquv, int32_t* c)
{
    const __m256d xd = _mm256_set1_pd((double)xl);
    __m256d at[3];
    for (int j = 0; j < (COLOURS ? 3 : 1); j++)
        at[j] = _mm256_add_pd(_mm256_load_pd(rows + 4 * j), _mm256_mul_pd(_mm256_load_pd(ax + 4 * j), xd));
    _mm_store_ps(zquv, _mm256_cvtpd_ps(at[0]));
    if (!COLOURS) return;
    _mm_store_si128((__m128i*)c, colour4(at[1]));
    _mm_store_si128((__m128i*)(c + 4), colour4(at[2]));
}

// The attribute planes one row down (with COLOURS the colours' too).
template <bool COLOURS = true> GW_AVX2 inline void rowstep8(double* rows, const double* ay)
{
    for (int j = 0; j < (COLOURS ? 3 : 1); j++)
        _mm256_store_pd(rows + 4 * j,
                        _mm256_add_pd(_mm256_load_pd(rows + 4 * j), _mm256_load_pd(ay + 4 * j)));
}

// Eight pixels' vertex colours as bytes: red and blue in the two 16-bit halves of a lane, green,
// the specular ones the same way, and alpha (only those the fill reads).
struct Colours8
{
    __m256i rb, g, srb, sg, a;
};

template <bool SPECULAR, bool BLEND>
GW_AVX2 inline __attribute__((always_inline)) Colours8 colours8(const __m256i* col)
{
    Colours8 b{};
    b.rb = pairbytes8(col[0], col[2]);
    b.g = onebyte8(col[1]);
    if (SPECULAR)
    {
        b.srb = pairbytes8(col[4], col[6]);
        b.sg = onebyte8(col[5]);
    }
    if (BLEND) b.a = onebyte8(col[3]);
    return b;
}

// The colours at a row start of a triangle whose colours have no slopes: the same at every pixel.
template <bool SPECULAR, bool BLEND>
GW_AVX2 inline void flatcolours8(const double* rows, const double* ax, int64_t xl, Colours8& out)
{
    alignas(16) float zquv[4];
    alignas(16) int32_t c[8];
    rowstart8(rows, ax, xl, zquv, c);
    __m256i col[7];
    for (int k = 0; k < 7; k++) col[k] = _mm256_set1_epi32(c[k]);
    out = colours8<SPECULAR, BLEND>(col);
}

// The colours of eight pixels: texture, lighting, specular and blending (old: the pixels there).
template <bool TEXTURED, bool PERSPECTIVE, bool LINEAR, bool SPECULAR, bool BLEND>
GW_AVX2 inline __attribute__((always_inline)) __m256i shade8(const DrawState& s, const Factor& fs,
                                                             const Factor& fd, const Colours8& cb, __m256 qv,
                                                             __m256 uv, __m256 vv, __m256i old)
{
    const __m256i opaque = _mm256_set1_epi32((int)0xFF000000u), byte = _mm256_set1_epi32(255),
                  rbmask = _mm256_set1_epi32(0x00FF00FF), max255 = _mm256_set1_epi16(255);
    __m256i rb = cb.rb, g = cb.g;
    if (TEXTURED)
    {
        __m256 tu = uv, tv = vv;
        if (PERSPECTIVE)
        {
            __m256 w = _mm256_div_ps(_mm256_set1_ps(1.0f), qv);
            tu = _mm256_mul_ps(tu, w);
            tv = _mm256_mul_ps(tv, w);
        }
        __m256i trb, tag;
        sample8<LINEAR>(s, tu, tv, trb, tag);
        rb = mul255y(trb, rb);
        g = mul255y(_mm256_and_si256(tag, byte), g);
    }
    if (SPECULAR)
    {
        rb = _mm256_min_epi16(_mm256_add_epi16(rb, cb.srb), max255);
        g = _mm256_min_epi16(_mm256_add_epi16(g, cb.sg), max255);
    }
    if (BLEND)
    {
        const __m256i a = cb.a;
        rb = mix8(rb, _mm256_and_si256(old, rbmask), _mm256_or_si256(a, _mm256_slli_epi32(a, 16)), fs, fd);
        g = mix8(g, _mm256_and_si256(_mm256_srli_epi32(old, 8), byte), a, fs, fd);
    }
    return _mm256_or_si256(_mm256_or_si256(rb, _mm256_slli_epi32(g, 8)), opaque);
}

// The four values of eight pixels from their (z, q, u, v) vectors.
GW_AVX2 inline __attribute__((always_inline)) void transpose8(const __m128* pv, __m256& zv, __m256& qv,
                                                              __m256& uv, __m256& vv)
{
    const __m256 r0 = _mm256_insertf128_ps(_mm256_castps128_ps256(pv[0]), pv[4], 1);
    const __m256 r1 = _mm256_insertf128_ps(_mm256_castps128_ps256(pv[1]), pv[5], 1);
    const __m256 r2 = _mm256_insertf128_ps(_mm256_castps128_ps256(pv[2]), pv[6], 1);
    const __m256 r3 = _mm256_insertf128_ps(_mm256_castps128_ps256(pv[3]), pv[7], 1);
    const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpackhi_ps(r0, r1);
    const __m256 t2 = _mm256_unpacklo_ps(r2, r3), t3 = _mm256_unpackhi_ps(r2, r3);
    zv = _mm256_shuffle_ps(t0, t2, 0x44);
    qv = _mm256_shuffle_ps(t0, t2, 0xEE);
    uv = _mm256_shuffle_ps(t1, t3, 0x44);
    vv = _mm256_shuffle_ps(t1, t3, 0xEE);
}

// The colour steps of a triangle for the eight-lane fill: channel k's in lane l of offs[k] l times,
// in step[k] eight times (wrapping as the scalar sums do). Only the channels the fill reads.
struct ColourSteps8
{
    __m256i offs[7], step[7];
};

template <bool SPECULAR, bool BLEND> GW_AVX2 inline void coloursteps8(const int32_t* dc, ColourSteps8& out)
{
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    for (int k = 0; k < 7; k++)
    {
        if (k == 3 && !BLEND) continue;
        if (k >= 4 && !SPECULAR) break;
        const __m256i d = _mm256_set1_epi32(dc[k]);
        out.offs[k] = _mm256_mullo_epi32(d, lanes);
        out.step[k] = _mm256_slli_epi32(d, 3);
    }
}

// fillspan eight pixels at a time. FLAT: the colours are fc at every pixel (c and cs unused).
template <bool TEXTURED, bool PERSPECTIVE, bool LINEAR, bool SPECULAR, bool BLEND, bool FLAT>
GW_AVX2 inline void fillspan8(const DrawState& s, const Factor& fs, const Factor& fd, uint32_t* px, float* zb,
                              int xl, int xr, float z, float q, float u, float v, const int32_t* c,
                              const float* d, const ColourSteps8& cs, const Colours8& fc, bool depthtest,
                              bool zwrite)
{
    const float dz = d[0], dq = d[1], du = d[2], dv = d[3];
    __m128 acc = _mm_setr_ps(z, q, u, v);
    const __m128 dacc = _mm_setr_ps(dz, dq, du, dv);
    __m256i col[7];
    for (int k = 0; k < 7 && !FLAT; k++)
    {
        if (k == 3 && !BLEND) continue;
        if (k >= 4 && !SPECULAR) break;
        col[k] = _mm256_add_epi32(_mm256_set1_epi32(c[k]), cs.offs[k]);
    }
    for (int x = xl; x <= xr; x += 8)
    {
        const int n = std::min(8, xr - x + 1);
        // One add a pixel, as the scalar loop steps, the four values side by side in one
        // vector; the eight pixels' vectors are then turned into one vector a value.
        __m128 pv[8];
        for (int l = 0; l < 8; l++)
        {
            pv[l] = acc;
            acc = _mm_add_ps(acc, dacc);
        }
        __m256 zv, qv, uv, vv;
        transpose8(pv, zv, qv, uv, vv);
        uint32_t* p = px + x;
        float* zp = zb ? zb + x : nullptr;
        // The lanes inside the span. The row belongs to this thread, so where eight pixels fit in
        // it they are read and written whole, the ones outside the span written back unchanged
        // (masked loads and stores are slow on some processors); at the row's end masked ones
        // touch nothing past it.
        const __m256i lanes =
            _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        const bool whole = x + 8 <= s.pitch;
        const __m256i old =
            whole ? _mm256_loadu_si256((const __m256i*)p) : _mm256_maskload_epi32((const int*)p, lanes);
        const __m256 zold = !zp     ? _mm256_setzero_ps()
                            : whole ? _mm256_loadu_ps(zp)
                                    : _mm256_maskload_ps(zp, lanes);
        __m256i m = lanes;
        if (depthtest) m = _mm256_and_si256(m, _mm256_castps_si256(_mm256_cmp_ps(zv, zold, _CMP_LE_OQ)));
        if (!_mm256_testz_si256(m, m))
        {
            const __m256i out = shade8<TEXTURED, PERSPECTIVE, LINEAR, SPECULAR, BLEND>(
                s, fs, fd, FLAT ? fc : colours8<SPECULAR, BLEND>(col), qv, uv, vv, old);
            if (whole)
            {
                _mm256_storeu_si256((__m256i*)p, select8(m, out, old));
                if (zwrite) _mm256_storeu_ps(zp, _mm256_blendv_ps(zold, zv, _mm256_castsi256_ps(m)));
            }
            else
            {
                _mm256_maskstore_epi32((int*)p, m, out);
                if (zwrite) _mm256_maskstore_ps(zp, m, zv);
            }
        }
        for (int k = 0; k < 7 && !FLAT; k++)
        {
            if (k == 3 && !BLEND) continue;
            if (k >= 4 && !SPECULAR) break;
            col[k] = _mm256_add_epi32(col[k], cs.step[k]);
        }
    }
}

// Two rows of at most four pixels each in one eight-lane group: the first row's pixels in lanes
// 0 to 3, the second's in 4 to 7, every lane computed as fillspan8 computes it.
// row[i]: the row's pixels and depths, its first pixel x and pixel count n, the values there
// (zquv) and its colours (c).
struct ShortRow
{
    uint32_t* px;
    float* zb;
    int x, n;
    alignas(16) float zquv[4];
    alignas(16) int32_t c[8];
};

template <bool TEXTURED, bool PERSPECTIVE, bool LINEAR, bool SPECULAR, bool BLEND, bool FLAT>
GW_AVX2 inline void fillpair8(const DrawState& s, const Factor& fs, const Factor& fd, const ShortRow* row,
                              const float* d, const ColourSteps8& cs, const Colours8& fc, bool depthtest,
                              bool zwrite)
{
    const __m128 dacc = _mm_loadu_ps(d);
    __m128 pv[8];
    for (int h = 0; h < 2; h++)
    {
        __m128 acc = _mm_load_ps(row[h].zquv);
        for (int l = 0; l < 4; l++)
        {
            pv[4 * h + l] = acc;
            acc = _mm_add_ps(acc, dacc);
        }
    }
    __m256 zv, qv, uv, vv;
    transpose8(pv, zv, qv, uv, vv);
    __m256i col[7];
    for (int k = 0; k < 7 && !FLAT; k++)
    {
        if (k == 3 && !BLEND) continue;
        if (k >= 4 && !SPECULAR) break;
        col[k] = _mm256_add_epi32(_mm256_setr_m128i(_mm_set1_epi32(row[0].c[k]), _mm_set1_epi32(row[1].c[k])),
                                  _mm256_permute2x128_si256(cs.offs[k], cs.offs[k], 0));
    }
    __m128i lane[2], old[2];
    __m128 zold[2];
    bool whole[2];
    for (int h = 0; h < 2; h++)
    {
        const ShortRow& r = row[h];
        lane[h] = _mm_cmpgt_epi32(_mm_set1_epi32(r.n), _mm_setr_epi32(0, 1, 2, 3));
        whole[h] = r.x + 4 <= s.pitch;
        uint32_t* p = r.px + r.x;
        old[h] = whole[h] ? _mm_loadu_si128((const __m128i*)p) : _mm_maskload_epi32((const int*)p, lane[h]);
        zold[h] = !r.zb      ? _mm_setzero_ps()
                  : whole[h] ? _mm_loadu_ps(r.zb + r.x)
                             : _mm_maskload_ps(r.zb + r.x, lane[h]);
    }
    const __m256i olds = _mm256_setr_m128i(old[0], old[1]);
    const __m256 zolds = _mm256_setr_m128(zold[0], zold[1]);
    __m256i m = _mm256_setr_m128i(lane[0], lane[1]);
    if (depthtest) m = _mm256_and_si256(m, _mm256_castps_si256(_mm256_cmp_ps(zv, zolds, _CMP_LE_OQ)));
    if (_mm256_testz_si256(m, m)) return;
    const __m256i out = select8(m,
                                shade8<TEXTURED, PERSPECTIVE, LINEAR, SPECULAR, BLEND>(
                                    s, fs, fd, FLAT ? fc : colours8<SPECULAR, BLEND>(col), qv, uv, vv, olds),
                                olds);
    const __m256 zout = _mm256_blendv_ps(zolds, zv, _mm256_castsi256_ps(m));
    for (int h = 0; h < 2; h++)
    {
        const ShortRow& r = row[h];
        const __m128i o = h ? _mm256_extracti128_si256(out, 1) : _mm256_castsi256_si128(out);
        const __m128 zo = h ? _mm256_extractf128_ps(zout, 1) : _mm256_castps256_ps128(zout);
        const __m128i mh = h ? _mm256_extracti128_si256(m, 1) : _mm256_castsi256_si128(m);
        uint32_t* p = r.px + r.x;
        if (whole[h])
        {
            _mm_storeu_si128((__m128i*)p, o);
            if (zwrite) _mm_storeu_ps(r.zb + r.x, zo);
        }
        else
        {
            _mm_maskstore_epi32((int*)p, mh, o);
            if (zwrite) _mm_maskstore_ps(r.zb + r.x, mh, zo);
        }
    }
}

// The three edges' row bounds side by side, one 64-bit lane an edge (the fourth lane holds the
// triangle's column bounds): the same quotients and remainders as the scalar walk, stepped
// without a branch, and the row's bounds taken as the largest left and the smallest right bound.
struct EdgeWalk8
{
    __m256i quot, rem, dq, dr, carryat, carrybelow; // carrybelow: carryat - 1
    __m256i left, right, flat;                      // edge i bounds from the left, right, none
    __m256i leftfill, rightfill;                    // the bound where a lane bounds nothing
};

GW_AVX2 inline void edgewalk8(const int64_t* quot, const int64_t* rem, const int64_t* dq, const int64_t* dr,
                              const int64_t* carryat, const int32_t* ea, int64_t xmin, int64_t xmax,
                              EdgeWalk8& w)
{
    w.quot = _mm256_setr_epi64x(quot[0], quot[1], quot[2], 0);
    w.rem = _mm256_setr_epi64x(rem[0], rem[1], rem[2], 0);
    w.dq = _mm256_setr_epi64x(dq[0], dq[1], dq[2], 0);
    w.dr = _mm256_setr_epi64x(dr[0], dr[1], dr[2], 0);
    w.carryat = _mm256_setr_epi64x(carryat[0], carryat[1], carryat[2], INT64_MAX);
    w.carrybelow = _mm256_sub_epi64(w.carryat, _mm256_set1_epi64x(1));
    w.left = _mm256_setr_epi64x(-(int64_t)(ea[0] > 0), -(int64_t)(ea[1] > 0), -(int64_t)(ea[2] > 0), 0);
    w.right = _mm256_setr_epi64x(-(int64_t)(ea[0] < 0), -(int64_t)(ea[1] < 0), -(int64_t)(ea[2] < 0), 0);
    w.flat = _mm256_setr_epi64x(-(int64_t)(ea[0] == 0), -(int64_t)(ea[1] == 0), -(int64_t)(ea[2] == 0), 0);
    w.leftfill = _mm256_setr_epi64x(INT64_MIN, INT64_MIN, INT64_MIN, xmin);
    w.rightfill = _mm256_setr_epi64x(INT64_MAX, INT64_MAX, INT64_MAX, xmax);
}

// The current row's bounds (false: the row is empty), then the step to the next row.
GW_AVX2 inline bool edgerow8(EdgeWalk8& w, int64_t& xl, int64_t& xr)
{
    __m256i l = _mm256_blendv_epi8(w.leftfill, _mm256_sub_epi64(_mm256_setzero_si256(), w.quot), w.left);
    __m256i r = _mm256_blendv_epi8(w.rightfill, w.quot, w.right);
    const int below = _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_and_si256(w.quot, w.flat)));
    __m256i t = _mm256_permute4x64_epi64(l, 0x4E);
    l = _mm256_blendv_epi8(l, t, _mm256_cmpgt_epi64(t, l));
    t = _mm256_shuffle_epi32(l, 0x4E);
    l = _mm256_blendv_epi8(l, t, _mm256_cmpgt_epi64(t, l));
    t = _mm256_permute4x64_epi64(r, 0x4E);
    r = _mm256_blendv_epi8(r, t, _mm256_cmpgt_epi64(r, t));
    t = _mm256_shuffle_epi32(r, 0x4E);
    r = _mm256_blendv_epi8(r, t, _mm256_cmpgt_epi64(r, t));
    xl = _mm_cvtsi128_si64(_mm256_castsi256_si128(l));
    xr = _mm_cvtsi128_si64(_mm256_castsi256_si128(r));
    w.quot = _mm256_add_epi64(w.quot, w.dq);
    w.rem = _mm256_add_epi64(w.rem, w.dr);
    const __m256i carry = _mm256_cmpgt_epi64(w.rem, w.carrybelow);
    w.rem = _mm256_sub_epi64(w.rem, _mm256_and_si256(w.carryat, carry));
    w.quot = _mm256_sub_epi64(w.quot, carry);
    return !below && xl <= xr;
}
#endif

#if defined(GW_HAVE_AVX2)
// Sixteen pixels at a time in AVX-512 lanes, taken when the processor has it: two rows of eight
// pixels a group, or four short rows of four, each lane computed as the eight-lane fill computes
// it (no fused multiply-add: this file is built without contraction), with mask registers for
// the lanes inside the rows and masked loads and stores that touch nothing outside them.
#define GW_AVX512 __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl")))
#define GW_HAVE_AVX512 1

GW_AVX512 inline __m512 floorf16(__m512 f)
{
    return _mm512_roundscale_ps(f, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
}

GW_AVX512 inline __m512i floor16(__m512 f)
{
    return _mm512_cvttps_epi32(floorf16(f));
}

GW_AVX512 inline __m512 reduce16(__m512 u, int mode)
{
    u = _mm512_max_ps(u, _mm512_set1_ps(-1.0e6f)); // a NaN takes the second operand
    u = _mm512_min_ps(u, _mm512_set1_ps(1.0e6f));
    if (mode == PDEV_ADDRESS_MIRROR)
        return _mm512_sub_ps(
            u, _mm512_mul_ps(_mm512_set1_ps(2.0f), floorf16(_mm512_mul_ps(u, _mm512_set1_ps(0.5f)))));
    if (mode == PDEV_ADDRESS_CLAMP)
    {
        const __mmask16 below = _mm512_cmp_ps_mask(u, _mm512_setzero_ps(), _CMP_LT_OQ),
                        above = _mm512_cmp_ps_mask(u, _mm512_set1_ps(1.0f), _CMP_GT_OQ);
        return _mm512_maskz_mov_ps(~below, _mm512_mask_blend_ps(above, u, _mm512_set1_ps(1.0f)));
    }
    return _mm512_sub_ps(u, floorf16(u));
}

GW_AVX512 inline __m512i address16(__m512i i, int size, int mode)
{
    const __m512i zero = _mm512_setzero_si512();
    if (mode == PDEV_ADDRESS_MIRROR)
    {
        const __m512i two = _mm512_set1_epi32(2 * size), last2 = _mm512_set1_epi32(2 * size - 1);
        i = _mm512_mask_add_epi32(i, _mm512_cmpgt_epi32_mask(zero, i), i, two);
        i = _mm512_mask_sub_epi32(i, _mm512_cmpgt_epi32_mask(i, last2), i, two);
        return _mm512_mask_sub_epi32(i, _mm512_cmpge_epi32_mask(i, _mm512_set1_epi32(size)), last2, i);
    }
    const __m512i last = _mm512_set1_epi32(size - 1);
    if (mode == PDEV_ADDRESS_CLAMP) return _mm512_min_epi32(_mm512_max_epi32(i, zero), last);
    const __m512i sz = _mm512_set1_epi32(size);
    i = _mm512_mask_add_epi32(i, _mm512_cmpgt_epi32_mask(zero, i), i, sz);
    return _mm512_mask_sub_epi32(i, _mm512_cmpgt_epi32_mask(i, last), i, sz);
}

GW_AVX512 inline void addresspair16(__m512i i, int size, int mode, int wrapmask, __m512i& lo, __m512i& hi)
{
    const __m512i next = _mm512_add_epi32(i, _mm512_set1_epi32(1));
    if (wrapmask)
    {
        const __m512i mask = _mm512_set1_epi32(wrapmask);
        lo = _mm512_and_si512(i, mask);
        hi = _mm512_and_si512(next, mask);
    }
    else
    {
        lo = address16(i, size, mode);
        hi = address16(next, size, mode);
    }
}

GW_AVX512 inline __m512i lerphalves16(__m512i a, __m512i b, __m512i w, __m512i iw)
{
    return _mm512_srli_epi16(_mm512_add_epi16(_mm512_mullo_epi16(a, iw), _mm512_mullo_epi16(b, w)), 8);
}

GW_AVX512 inline void splittexels16(__m512i t, __m512i& rb, __m512i& ag)
{
    const __m512i m = _mm512_set1_epi32(0x00FF00FF);
    rb = _mm512_and_si512(t, m);
    ag = _mm512_and_si512(_mm512_srli_epi32(t, 8), m);
}

GW_AVX512 inline void lerp16(__m512i a, __m512i b, __m512i w, __m512i iw, __m512i& rb, __m512i& ag)
{
    __m512i arb, aag, brb, bag;
    splittexels16(a, arb, aag);
    splittexels16(b, brb, bag);
    rb = lerphalves16(arb, brb, w, iw);
    ag = lerphalves16(aag, bag, w, iw);
}

GW_AVX512 inline __m512i texelindex16(const DrawState& s, __m512i x, __m512i y)
{
    return _mm512_madd_epi16(_mm512_or_si512(x, _mm512_slli_epi32(y, 16)), _mm512_set1_epi32(s.tw << 16 | 1));
}

GW_AVX512 inline __m512i texels16(const DrawState& s, __m512i x, __m512i y)
{
    return _mm512_i32gather_epi32(texelindex16(s, x, y), (const int*)s.texels, 4);
}

// The texels at t[i] and t[i + 1] for each pixel's index i: each pair by one 64-bit load
// broadcast into its lane under a mask (a little quicker than two 64-bit gathers), then the first
// and second texels of the pairs taken apart.
GW_AVX512 inline void texelpairs16(const uint32_t* t, __m512i index, __m512i& left, __m512i& right)
{
    alignas(64) int32_t i[16];
    _mm512_store_si512((__m512i*)i, index);
    auto pair = [&](int k)
    {
        long long q;
        memcpy(&q, t + i[k], 8);
        return q;
    };
    __m512i a = _mm512_set1_epi64(pair(0)), b = _mm512_set1_epi64(pair(8));
    for (int k = 1; k < 8; k++)
    {
        a = _mm512_mask_set1_epi64(a, (__mmask8)(1u << k), pair(k));
        b = _mm512_mask_set1_epi64(b, (__mmask8)(1u << k), pair(k + 8));
    }
    const __m512i even = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    left = _mm512_permutex2var_epi32(a, even, b);
    right = _mm512_permutex2var_epi32(a, _mm512_add_epi32(even, _mm512_set1_epi32(1)), b);
}

template <bool LINEAR>
GW_AVX512 inline __attribute__((always_inline)) void sample16(const DrawState& s, __m512 u, __m512 v,
                                                              __m512i& rb, __m512i& ag)
{
    u = _mm512_mul_ps(reduce16(u, s.addru), _mm512_set1_ps(s.ftw));
    v = _mm512_mul_ps(reduce16(v, s.addrv), _mm512_set1_ps(s.fth));
    if (!LINEAR)
    {
        splittexels16(texels16(s, address16(floor16(u), s.tw, s.addru), address16(floor16(v), s.th, s.addrv)),
                      rb, ag);
        return;
    }
    u = _mm512_sub_ps(u, _mm512_set1_ps(0.5f));
    v = _mm512_sub_ps(v, _mm512_set1_ps(0.5f));
    const __m512 fu = floorf16(u), fv = floorf16(v);
    const __m512i iu = _mm512_cvttps_epi32(fu), iv = _mm512_cvttps_epi32(fv);
    const __m512 k256 = _mm512_set1_ps(256.0f);
    const __m512i i256 = _mm512_set1_epi32(256), one = _mm512_set1_epi32(1);
    __m512i wx = _mm512_cvttps_epi32(_mm512_mul_ps(_mm512_sub_ps(u, fu), k256));
    __m512i wy = _mm512_cvttps_epi32(_mm512_mul_ps(_mm512_sub_ps(v, fv), k256));
    wx = _mm512_min_epi32(wx, i256);
    wy = _mm512_min_epi32(wy, i256);
    __m512i x0, x1, y0, y1;
    addresspair16(iu, s.tw, s.addru, s.wrapmasku, x0, x1);
    addresspair16(iv, s.th, s.addrv, s.wrapmaskv, y0, y1);
    __m512i t00, t10, t01, t11;
    if (_mm512_cmpneq_epi32_mask(x1, _mm512_add_epi32(x0, one)) == 0)
    {
        // Each pixel's two texels side by side in their row, and where every pixel's second row
        // is the one below its first, one index for both rows.
        const __m512i i = texelindex16(s, x0, y0);
        texelpairs16(s.texels, i, t00, t10);
        if (_mm512_cmpneq_epi32_mask(y1, _mm512_add_epi32(y0, one)) == 0)
            texelpairs16(s.texels + s.tw, i, t01, t11);
        else
            texelpairs16(s.texels, texelindex16(s, x0, y1), t01, t11);
    }
    else
    {
        t00 = texels16(s, x0, y0);
        t10 = texels16(s, x1, y0);
        t01 = texels16(s, x0, y1);
        t11 = texels16(s, x1, y1);
    }
    __m512i iwx = _mm512_sub_epi32(i256, wx), iwy = _mm512_sub_epi32(i256, wy);
    wx = _mm512_or_si512(wx, _mm512_slli_epi32(wx, 16));
    iwx = _mm512_or_si512(iwx, _mm512_slli_epi32(iwx, 16));
    wy = _mm512_or_si512(wy, _mm512_slli_epi32(wy, 16));
    iwy = _mm512_or_si512(iwy, _mm512_slli_epi32(iwy, 16));
    __m512i rb0, ag0, rb1, ag1;
    lerp16(t00, t10, wx, iwx, rb0, ag0);
    lerp16(t01, t11, wx, iwx, rb1, ag1);
    rb = lerphalves16(rb0, rb1, wy, iwy);
    ag = lerphalves16(ag0, ag1, wy, iwy);
}

GW_AVX512 inline __m512i mul255z(__m512i a, __m512i b)
{
    __m512i x = _mm512_add_epi16(_mm512_mullo_epi16(a, b), _mm512_set1_epi16(128));
    return _mm512_srli_epi16(_mm512_add_epi16(x, _mm512_srli_epi16(x, 8)), 8);
}

GW_AVX512 inline __m512i onebyte16(__m512i a)
{
    return _mm512_min_epi32(_mm512_max_epi32(_mm512_srai_epi32(a, 16), _mm512_setzero_si512()),
                            _mm512_set1_epi32(255));
}

GW_AVX512 inline __m512i pairbytes16(__m512i a, __m512i b)
{
    return _mm512_or_si512(_mm512_slli_epi32(onebyte16(a), 16), onebyte16(b));
}

GW_AVX512 inline __m512i mix16(__m512i sc, __m512i dc, __m512i a, const Factor& fs, const Factor& fd)
{
    __m512i f1 = _mm512_add_epi16(_mm512_add_epi16(_mm512_set1_epi16((short)fs.k0),
                                                   _mm512_mullo_epi16(_mm512_set1_epi16((short)fs.k1), sc)),
                                  _mm512_mullo_epi16(_mm512_set1_epi16((short)fs.k2), a));
    __m512i f2 = _mm512_add_epi16(_mm512_add_epi16(_mm512_set1_epi16((short)fd.k0),
                                                   _mm512_mullo_epi16(_mm512_set1_epi16((short)fd.k1), sc)),
                                  _mm512_mullo_epi16(_mm512_set1_epi16((short)fd.k2), a));
    return _mm512_min_epi16(_mm512_add_epi16(mul255z(sc, f1), mul255z(dc, f2)), _mm512_set1_epi16(255));
}

struct Colours16
{
    __m512i rb, g, srb, sg, a;
};

template <bool SPECULAR, bool BLEND>
GW_AVX512 inline __attribute__((always_inline)) Colours16 colours16(const __m512i* col)
{
    Colours16 b{};
    b.rb = pairbytes16(col[0], col[2]);
    b.g = onebyte16(col[1]);
    if (SPECULAR)
    {
        b.srb = pairbytes16(col[4], col[6]);
        b.sg = onebyte16(col[5]);
    }
    if (BLEND) b.a = onebyte16(col[3]);
    return b;
}

template <bool SPECULAR, bool BLEND>
GW_AVX512 inline void flatcolours16(const double* rows, const double* ax, int64_t xl, Colours16& out)
{
    alignas(16) float zquv[4];
    alignas(16) int32_t c[8];
    rowstart8(rows, ax, xl, zquv, c);
    __m512i col[7];
    for (int k = 0; k < 7; k++) col[k] = _mm512_set1_epi32(c[k]);
    out = colours16<SPECULAR, BLEND>(col);
}

template <bool TEXTURED, bool PERSPECTIVE, bool LINEAR, bool SPECULAR, bool BLEND>
GW_AVX512 inline __attribute__((always_inline)) __m512i shade16(const DrawState& s, const Factor& fs,
                                                                const Factor& fd, const Colours16& cb,
                                                                __m512 qv, __m512 uv, __m512 vv, __m512i old)
{
    const __m512i byte = _mm512_set1_epi32(255), rbmask = _mm512_set1_epi32(0x00FF00FF),
                  max255 = _mm512_set1_epi16(255);
    __m512i rb = cb.rb, g = cb.g;
    if (TEXTURED)
    {
        __m512 tu = uv, tv = vv;
        if (PERSPECTIVE)
        {
            const __m512 w = _mm512_div_ps(_mm512_set1_ps(1.0f), qv);
            tu = _mm512_mul_ps(tu, w);
            tv = _mm512_mul_ps(tv, w);
        }
        __m512i trb, tag;
        sample16<LINEAR>(s, tu, tv, trb, tag);
        rb = mul255z(trb, rb);
        g = mul255z(_mm512_and_si512(tag, byte), g);
    }
    if (SPECULAR)
    {
        rb = _mm512_min_epi16(_mm512_add_epi16(rb, cb.srb), max255);
        g = _mm512_min_epi16(_mm512_add_epi16(g, cb.sg), max255);
    }
    if (BLEND)
    {
        const __m512i a = cb.a;
        rb = mix16(rb, _mm512_and_si512(old, rbmask), _mm512_or_si512(a, _mm512_slli_epi32(a, 16)), fs, fd);
        g = mix16(g, _mm512_and_si512(_mm512_srli_epi32(old, 8), byte), a, fs, fd);
    }
    // rb | g << 8 | opaque alpha, in one three-way logic operation.
    return _mm512_ternarylogic_epi32(rb, _mm512_slli_epi32(g, 8), _mm512_set1_epi32((int)0xFF000000u), 0xFE);
}

// The colour steps of a triangle for the sixteen-lane fill: lane l of offs[k] holds (l mod 8)
// steps of channel k, step[k] eight steps (only the channels the fill reads).
struct ColourSteps16
{
    __m512i offs[7], step[7];
    __m512i offs4[7]; // the same for rows four lanes long: (l mod 4) steps
};

template <bool SPECULAR, bool BLEND>
GW_AVX512 inline void coloursteps16(const int32_t* dc, ColourSteps16& out)
{
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7);
    for (int k = 0; k < 7; k++)
    {
        if (k == 3 && !BLEND) continue;
        if (k >= 4 && !SPECULAR) break;
        const __m512i d = _mm512_set1_epi32(dc[k]);
        out.offs[k] = _mm512_mullo_epi32(d, lanes);
        // Lanes 4 to 7 of each half are four steps fewer (the same wrapped sums).
        out.offs4[k] = _mm512_mask_sub_epi32(out.offs[k], 0xF0F0, out.offs[k], _mm512_slli_epi32(d, 2));
        out.step[k] = _mm512_slli_epi32(d, 3);
    }
}

// The lanes of a row's next eight pixels, n of them left in the row.
GW_AVX512 inline __mmask8 rowlanes(int n)
{
    return n >= 8 ? (__mmask8)0xFF : n > 0 ? (__mmask8)((1u << n) - 1) : (__mmask8)0;
}

// Two rows eight pixels at a time each, in one sixteen-lane group: the first row's pixels in
// lanes 0 to 7, the second's in 8 to 15 (b0 may have no pixels). Each row's values step by one add
// a pixel from its first, as fillspan8 steps them.
template <bool TEXTURED, bool PERSPECTIVE, bool LINEAR, bool SPECULAR, bool BLEND, bool FLAT>
GW_AVX512 inline void fillrowpair16(const DrawState& s, const Factor& fs, const Factor& fd, const ShortRow& a,
                                    const ShortRow& b0, const float* d, const ColourSteps16& cs,
                                    const Colours16& fc, bool depthtest, bool zwrite)
{
    const ShortRow& b = b0.n ? b0 : a; // an empty second row takes the first's values, all masked off
    // acc: pixels j and j + 1 of both rows, (z, q, u, v) each: [a j, b j, a j+1, b j+1].
    const __m128 d4 = _mm_loadu_ps(d);
    const __m256 d8 = _mm256_setr_m128(d4, d4);
    const __m512 dd = _mm512_insertf32x8(_mm512_castps256_ps512(d8), d8, 1);
    const __m256 first = _mm256_setr_m128(_mm_load_ps(a.zquv), _mm_load_ps(b.zquv));
    __m512 acc = _mm512_insertf32x8(_mm512_castps256_ps512(first), _mm256_add_ps(first, d8), 1);
    __m512i col[7];
    for (int k = 0; k < 7 && !FLAT; k++)
    {
        if (k == 3 && !BLEND) continue;
        if (k >= 4 && !SPECULAR) break;
        col[k] = _mm512_add_epi32(_mm512_inserti64x4(_mm512_castsi256_si512(_mm256_set1_epi32(a.c[k])),
                                                     _mm256_set1_epi32(b.c[k]), 1),
                                  cs.offs[k]);
    }
    // After the shuffles below, lane k of a value's vector holds pixel (row, j) in the order
    // (a 0, a 2, a 4, a 6, b 0, b 2, b 4, b 6, a 1, a 3, ...): this puts them in pixel order.
    const __m512i order = _mm512_setr_epi32(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
    uint32_t* pa = a.px + a.x;
    uint32_t* pb = b.px + b.x;
    float* za = a.zb ? a.zb + a.x : nullptr;
    float* zbb = b.zb ? b.zb + b.x : nullptr;
    int na = a.n, nb = b0.n;
    for (;; na -= 8, nb -= 8, pa += 8, pb += 8, za += za ? 8 : 0, zbb += zbb ? 8 : 0)
    {
        __m512 p[4];
        p[0] = acc;
        for (int l = 1; l < 4; l++) p[l] = _mm512_add_ps(_mm512_add_ps(p[l - 1], dd), dd);
        acc = _mm512_add_ps(_mm512_add_ps(p[3], dd), dd);
        const __m512 t0 = _mm512_unpacklo_ps(p[0], p[1]), t1 = _mm512_unpackhi_ps(p[0], p[1]);
        const __m512 t2 = _mm512_unpacklo_ps(p[2], p[3]), t3 = _mm512_unpackhi_ps(p[2], p[3]);
        const __m512 zv = _mm512_permutexvar_ps(order, _mm512_shuffle_ps(t0, t2, 0x44));
        const __m512 qv = _mm512_permutexvar_ps(order, _mm512_shuffle_ps(t0, t2, 0xEE));
        const __m512 uv = _mm512_permutexvar_ps(order, _mm512_shuffle_ps(t1, t3, 0x44));
        const __m512 vv = _mm512_permutexvar_ps(order, _mm512_shuffle_ps(t1, t3, 0xEE));
        const __mmask8 ma = rowlanes(na), mb = rowlanes(nb);
        const __m512i old = _mm512_inserti64x4(_mm512_castsi256_si512(_mm256_maskz_loadu_epi32(ma, pa)),
                                               _mm256_maskz_loadu_epi32(mb, pb), 1);
        __m512 zold = _mm512_setzero_ps();
        if (za)
            zold = _mm512_insertf32x8(_mm512_castps256_ps512(_mm256_maskz_loadu_ps(ma, za)),
                                      _mm256_maskz_loadu_ps(mb, zbb), 1);
        __mmask16 m = (__mmask16)(ma | (unsigned)mb << 8);
        if (depthtest) m = _mm512_mask_cmp_ps_mask(m, zv, zold, _CMP_LE_OQ);
        if (m)
        {
            const __m512i out = shade16<TEXTURED, PERSPECTIVE, LINEAR, SPECULAR, BLEND>(
                s, fs, fd, FLAT ? fc : colours16<SPECULAR, BLEND>(col), qv, uv, vv, old);
            _mm256_mask_storeu_epi32(pa, (__mmask8)m, _mm512_castsi512_si256(out));
            _mm256_mask_storeu_epi32(pb, (__mmask8)(m >> 8), _mm512_extracti64x4_epi64(out, 1));
            if (zwrite)
            {
                _mm256_mask_storeu_ps(za, (__mmask8)m, _mm512_castps512_ps256(zv));
                _mm256_mask_storeu_ps(zbb, (__mmask8)(m >> 8), _mm512_extractf32x8_ps(zv, 1));
            }
        }
        if (na <= 8 && nb <= 8) break;
        for (int k = 0; k < 7 && !FLAT; k++)
        {
            if (k == 3 && !BLEND) continue;
            if (k >= 4 && !SPECULAR) break;
            col[k] = _mm512_add_epi32(col[k], cs.step[k]);
        }
    }
}

// Four rows of at most four pixels each in one sixteen-lane group: row i's pixels in lanes 4i to
// 4i + 3 (rows after the first may have no pixels), each lane computed as fillspan8 computes it.
// offs: lane l of channel k's holds (l mod 4) steps.
template <bool TEXTURED, bool PERSPECTIVE, bool LINEAR, bool SPECULAR, bool BLEND, bool FLAT>
GW_AVX512 inline void fillrowquad16(const DrawState& s, const Factor& fs, const Factor& fd,
                                    const ShortRow* rows, const float* d, const __m512i* offs,
                                    const Colours16& fc, bool depthtest, bool zwrite)
{
    // An empty row takes the first's values, all masked off.
    const ShortRow& r0 = rows[0];
    const ShortRow& r1 = rows[1].n ? rows[1] : r0;
    const ShortRow& r2 = rows[2].n ? rows[2] : r0;
    const ShortRow& r3 = rows[3].n ? rows[3] : r0;
    const __m512 dd = _mm512_broadcast_f32x4(_mm_loadu_ps(d));
    // p[j]: pixel j of the four rows, (z, q, u, v) each; then a vector a value, in pixel order.
    __m512 p[4];
    p[0] = _mm512_insertf32x4(_mm512_castps128_ps512(_mm_load_ps(r0.zquv)), _mm_load_ps(r1.zquv), 1);
    p[0] = _mm512_insertf32x4(p[0], _mm_load_ps(r2.zquv), 2);
    p[0] = _mm512_insertf32x4(p[0], _mm_load_ps(r3.zquv), 3);
    for (int j = 1; j < 4; j++) p[j] = _mm512_add_ps(p[j - 1], dd);
    const __m512 t0 = _mm512_unpacklo_ps(p[0], p[1]), t1 = _mm512_unpackhi_ps(p[0], p[1]);
    const __m512 t2 = _mm512_unpacklo_ps(p[2], p[3]), t3 = _mm512_unpackhi_ps(p[2], p[3]);
    const __m512 zv = _mm512_shuffle_ps(t0, t2, 0x44), qv = _mm512_shuffle_ps(t0, t2, 0xEE);
    const __m512 uv = _mm512_shuffle_ps(t1, t3, 0x44), vv = _mm512_shuffle_ps(t1, t3, 0xEE);
    __m512i col[7];
    for (int k = 0; k < 7 && !FLAT; k++)
    {
        if (k == 3 && !BLEND) continue;
        if (k >= 4 && !SPECULAR) break;
        __m512i c = _mm512_castsi128_si512(_mm_set1_epi32(r0.c[k]));
        c = _mm512_inserti32x4(c, _mm_set1_epi32(r1.c[k]), 1);
        c = _mm512_inserti32x4(c, _mm_set1_epi32(r2.c[k]), 2);
        c = _mm512_inserti32x4(c, _mm_set1_epi32(r3.c[k]), 3);
        col[k] = _mm512_add_epi32(c, offs[k]);
    }
    uint32_t *p0 = r0.px + r0.x, *p1 = r1.px + r1.x, *p2 = r2.px + r2.x, *p3 = r3.px + r3.x;
    const __mmask16 lanes = (__mmask16)(((1u << rows[0].n) - 1) | ((1u << rows[1].n) - 1) << 4 |
                                        ((1u << rows[2].n) - 1) << 8 | ((1u << rows[3].n) - 1) << 12);
    __m512i old = _mm512_castsi128_si512(_mm_maskz_loadu_epi32((__mmask8)lanes, p0));
    old = _mm512_inserti32x4(old, _mm_maskz_loadu_epi32((__mmask8)(lanes >> 4), p1), 1);
    old = _mm512_inserti32x4(old, _mm_maskz_loadu_epi32((__mmask8)(lanes >> 8), p2), 2);
    old = _mm512_inserti32x4(old, _mm_maskz_loadu_epi32((__mmask8)(lanes >> 12), p3), 3);
    float *z0 = nullptr, *z1 = nullptr, *z2 = nullptr, *z3 = nullptr;
    __m512 zold = _mm512_setzero_ps();
    if (r0.zb)
    {
        z0 = r0.zb + r0.x;
        z1 = r1.zb + r1.x;
        z2 = r2.zb + r2.x;
        z3 = r3.zb + r3.x;
        zold = _mm512_castps128_ps512(_mm_maskz_loadu_ps((__mmask8)lanes, z0));
        zold = _mm512_insertf32x4(zold, _mm_maskz_loadu_ps((__mmask8)(lanes >> 4), z1), 1);
        zold = _mm512_insertf32x4(zold, _mm_maskz_loadu_ps((__mmask8)(lanes >> 8), z2), 2);
        zold = _mm512_insertf32x4(zold, _mm_maskz_loadu_ps((__mmask8)(lanes >> 12), z3), 3);
    }
    __mmask16 m = lanes;
    if (depthtest) m = _mm512_mask_cmp_ps_mask(m, zv, zold, _CMP_LE_OQ);
    if (!m) return;
    const __m512i out = shade16<TEXTURED, PERSPECTIVE, LINEAR, SPECULAR, BLEND>(
        s, fs, fd, FLAT ? fc : colours16<SPECULAR, BLEND>(col), qv, uv, vv, old);
    _mm_mask_storeu_epi32(p0, (__mmask8)(m & 15), _mm512_castsi512_si128(out));
    _mm_mask_storeu_epi32(p1, (__mmask8)(m >> 4 & 15), _mm512_extracti32x4_epi32(out, 1));
    _mm_mask_storeu_epi32(p2, (__mmask8)(m >> 8 & 15), _mm512_extracti32x4_epi32(out, 2));
    _mm_mask_storeu_epi32(p3, (__mmask8)(m >> 12), _mm512_extracti32x4_epi32(out, 3));
    if (zwrite)
    {
        _mm_mask_storeu_ps(z0, (__mmask8)(m & 15), _mm512_castps512_ps128(zv));
        _mm_mask_storeu_ps(z1, (__mmask8)(m >> 4 & 15), _mm512_extractf32x4_ps(zv, 1));
        _mm_mask_storeu_ps(z2, (__mmask8)(m >> 8 & 15), _mm512_extractf32x4_ps(zv, 2));
        _mm_mask_storeu_ps(z3, (__mmask8)(m >> 12), _mm512_extractf32x4_ps(zv, 3));
    }
}
#endif

// Fills the triangle's rows ylo .. yhi. Colours step in 16.16 fixed point; the start of every row
// is computed from the row's own position, the rows above stepped through in the same way, so a
// row gives the same pixels whichever thread fills it.
// WIDE: 0 for the four-lane fill, 8 or 16 for the eight- or sixteen-lane one (the body is inlined
// into a function built for that processor); FLAT (with WIDE): the triangle's colours are the
// same at every pixel (FILL_FLAT).
template <int WIDE, bool TEXTURED, bool PERSPECTIVE, bool LINEAR, bool SPECULAR, bool BLEND,
          bool FLAT = false>
inline __attribute__((always_inline)) void fillrows(const DrawState& state, const Tri& t, int ylo, int yhi)
{
    // The fill reads the draw's settings from a copy of its own, which its stores cannot reach:
    // they are not read again after every store.
    const DrawState s = state;
    const Factor fs = factorof(s.srcblend), fd = factorof(s.dstblend);
    const int32_t* dc = t.dcx;
    const float dz = t.ax[A_Z], dq = t.ax[A_Q], du = t.ax[A_U], dv = t.ax[A_V];
    const bool ztest = s.zenable && s.depth, zwrite = s.zwrite && s.depth;
    // Edge i bounds the row at floor(m / |ea|): from the left (-floor, ea > 0) or the right
    // (ea < 0). The exact quotient and remainder are stepped row by row; a band that starts below
    // the first row takes them at its first row in one step, the same integers.
    const int yfirst = std::max(t.ystart, ylo);
    const int64_t skip = yfirst - t.ystart;
    int64_t quot[3], rem[3], dq_[3], dr_[3], den[3], carryat[3];
    for (int i = 0; i < 3; i++)
    {
        den[i] = t.ea[i] < 0 ? -t.ea[i] : t.ea[i];
        carryat[i] = den[i] ? den[i] : INT64_MAX; // a horizontal edge's remainder stays 0
        dq_[i] = t.dq[i];
        dr_[i] = t.dr[i];
        quot[i] = t.q0[i] + skip * t.dq[i];
        rem[i] = t.r0[i];
        if (skip && den[i])
        {
            const int64_t r = t.r0[i] + skip * t.dr[i];
            quot[i] += r / den[i];
            rem[i] = r % den[i];
        }
    }
    // Only the attributes this fill reads are stepped (the others would be thrown away).
    constexpr bool need[A_COUNT] = {true, TEXTURED, TEXTURED, TEXTURED, true,    true,
                                    true, BLEND,    SPECULAR, SPECULAR, SPECULAR};
    double base[A_COUNT] = {};
    for (int k = 0; k < A_COUNT; k++)
        if (need[k]) base[k] = t.a0[k] + (double)t.ay[k] * (double)t.ystart;
#if defined(__SSE2__)
    // The attribute planes two doubles at a time: the same sums and products as one at a time.
    __m128d rows[6], ay2[6], ax2[6];
    if constexpr (!WIDE)
    {
        for (int j = 0; j < 6; j++)
        {
            const int k0 = 2 * j, k1 = std::min(2 * j + 1, A_COUNT - 1);
            rows[j] = _mm_setr_pd(base[k0], base[k1]);
            ay2[j] = _mm_setr_pd((double)t.ay[k0], (double)t.ay[k1]);
            ax2[j] = _mm_setr_pd((double)t.ax[k0], (double)t.ax[k1]);
        }
        // The rows above the band: the same sums, so every thread gets the same values.
        for (int64_t n = 0; n < skip; n++)
            for (int j = 0; j < 6; j++) rows[j] = _mm_add_pd(rows[j], ay2[j]);
    }
    // The wide fills take them four at a time (the last lane repeats the last attribute).
#if defined(GW_HAVE_AVX2)
    alignas(32) double rowsd[12], ayd[12], axd[12];
    if constexpr (WIDE)
    {
        for (int k = 0; k < 12; k++)
        {
            const int kk = std::min(k, A_COUNT - 1);
            rowsd[k] = base[kk];
            ayd[k] = (double)t.ay[kk];
            axd[k] = (double)t.ax[kk];
        }
        // A flat triangle's colours have no slope to step.
        for (int64_t n = 0; n < skip; n++) rowstep8<!FLAT>(rowsd, ayd);
    }
#endif
    // Colour k of the four pixels of a group: the first pixel's plus 0, 1, 2 and 3 steps, and
    // four steps to the next group (wrapping as the scalar sums do); the wide fills have their
    // own.
    __m128i offs[7], step4[7];
    if (!WIDE)
        for (int k = 0; k < 7; k++)
        {
            const uint32_t d = (uint32_t)dc[k];
            offs[k] = _mm_setr_epi32(0, (int)d, (int)(2 * d), (int)(3 * d));
            step4[k] = _mm_set1_epi32((int)(4 * d));
        }
#if defined(GW_HAVE_AVX2)
    std::conditional_t<WIDE == 8, ColourSteps8, char> steps8;
    if constexpr (WIDE == 8 && !FLAT) coloursteps8<SPECULAR, BLEND>(dc, steps8);
    // A flat triangle's colours once: any row's start has them (its slopes are zeros).
    std::conditional_t<WIDE == 8, Colours8, char> flatc;
    if constexpr (WIDE == 8 && FLAT) flatcolours8<SPECULAR, BLEND>(rowsd, axd, t.xmin, flatc);
#endif
#if defined(GW_HAVE_AVX512)
    std::conditional_t<WIDE == 16, ColourSteps16, char> steps16;
    if constexpr (WIDE == 16 && !FLAT) coloursteps16<SPECULAR, BLEND>(dc, steps16);
    std::conditional_t<WIDE == 16, Colours16, char> flatc16;
    if constexpr (WIDE == 16 && FLAT) flatcolours16<SPECULAR, BLEND>(rowsd, axd, t.xmin, flatc16);
#endif
#else
    for (int64_t n = 0; n < skip; n++)
        for (int k = 0; k < A_COUNT; k++)
            if (need[k]) base[k] += (double)t.ay[k];
#endif
    const int ylast = std::min(t.yend, yhi);
    // The triangle's rows are asked of memory at once, not one at a time as the fill reaches them.
    if (yfirst <= ylast)
    {
        // Each row's first and last pixel (the pointers stop at the last row).
        const uint32_t* row = s.pixels + (size_t)yfirst * s.pitch + t.xmin;
        const int width = t.xmax - t.xmin;
        if (s.depth)
        {
            const float* zrow = s.depth + (size_t)yfirst * s.depthpitch + t.xmin;
            for (int y = yfirst;; row += s.pitch, zrow += s.depthpitch)
            {
                __builtin_prefetch(row, 1);
                __builtin_prefetch(row + width, 1);
                __builtin_prefetch(zrow, 1);
                __builtin_prefetch(zrow + width, 1);
                if (++y > ylast) break;
            }
        }
        else
            for (int y = yfirst;; row += s.pitch)
            {
                __builtin_prefetch(row, 1);
                __builtin_prefetch(row + width, 1);
                if (++y > ylast) break;
            }
    }
#if defined(GW_HAVE_AVX2)
    if constexpr (WIDE)
    {
        // A run of rows at a time: first every row's bounds and first values, then the fills,
        // so that neither loop holds the other's state. Two short rows in turn share one group.
        constexpr int RUN = 64;
        ShortRow run[RUN + 3]; // + 3: rows of no pixels after the last
        const float steps[4] = {dz, dq, du, dv};
        const bool depthtest = ztest && !s.zalways;
        // The rows' pixels and depths, stepped a row at a time (no depth: stays null).
        uint32_t* px = s.pixels + (size_t)yfirst * s.pitch;
        float* zb = s.depth ? s.depth + (size_t)yfirst * s.depthpitch : nullptr;
        const size_t zstep = s.depth ? s.depthpitch : 0;
        EdgeWalk8 walk;
        edgewalk8(quot, rem, dq_, dr_, carryat, t.ea, t.xmin, t.xmax, walk);
        for (int y0 = yfirst; y0 <= ylast; y0 += RUN)
        {
            const int count = std::min(RUN, ylast - y0 + 1);
            run[count].n = 0;
            for (int k = 0; k < count; k++)
            {
                int64_t xl, xr;
                ShortRow& r = run[k];
                r.n = 0;
                r.px = px;
                r.zb = zb;
                px += s.pitch;
                zb += zstep;
                if (edgerow8(walk, xl, xr))
                {
                    r.x = (int)xl;
                    r.n = (int)(xr - xl + 1);
                    rowstart8<!FLAT>(rowsd, axd, xl, r.zquv, r.c);
                }
                rowstep8<!FLAT>(rowsd, ayd);
            }
#if defined(GW_HAVE_AVX512)
            if constexpr (WIDE == 16)
            {
                // Four rows in turn a group where none has more than four pixels, else two (the
                // rows after the last have none).
                run[count + 1].n = run[count + 2].n = 0;
                for (int k = 0; k < count; k += 2)
                {
                    if (run[k].n && (unsigned)(run[k].n - 1) < 4u && (unsigned)run[k + 1].n <= 4u &&
                        (unsigned)run[k + 2].n <= 4u && (unsigned)run[k + 3].n <= 4u)
                    {
                        fillrowquad16<TEXTURED, PERSPECTIVE, LINEAR, SPECULAR, BLEND, FLAT>(
                            s, fs, fd, &run[k], steps, steps16.offs4, flatc16, depthtest, zwrite);
                        k += 2;
                        continue;
                    }
                    const bool firstempty = !run[k].n;
                    if (firstempty && !run[k + 1].n) continue;
                    fillrowpair16<TEXTURED, PERSPECTIVE, LINEAR, SPECULAR, BLEND, FLAT>(
                        s, fs, fd, run[k + firstempty], run[k + !firstempty], steps, steps16, flatc16,
                        depthtest, zwrite);
                }
            }
            else
#endif
                for (int k = 0; k < count; k++)
                {
                    ShortRow& r = run[k];
                    if (!r.n) continue;
                    if ((unsigned)(r.n - 1) < 4u && (unsigned)(run[k + 1].n - 1) < 4u)
                    {
                        fillpair8<TEXTURED, PERSPECTIVE, LINEAR, SPECULAR, BLEND, FLAT>(
                            s, fs, fd, &r, steps, steps8, flatc, depthtest, zwrite);
                        k++;
                        continue;
                    }
                    fillspan8<TEXTURED, PERSPECTIVE, LINEAR, SPECULAR, BLEND, FLAT>(
                        s, fs, fd, r.px, r.zb, r.x, r.x + r.n - 1, r.zquv[0], r.zquv[1], r.zquv[2], r.zquv[3],
                        r.c, steps, steps8, flatc, depthtest, zwrite);
                }
        }
        return;
    }
#endif
    // The current row's pixel bounds (false: the row is empty), and the step to the next row.
    auto bounds = [&](int64_t& xl, int64_t& xr)
    {
        xl = t.xmin;
        xr = t.xmax;
        bool empty = false;
        for (int i = 0; i < 3; i++)
        {
            if (t.ea[i] > 0)
                xl = std::max(xl, -quot[i]);
            else if (t.ea[i] < 0)
                xr = std::min(xr, quot[i]);
            else if (quot[i] < 0)
                empty = true;
        }
        return !empty && xl <= xr;
    };
    auto stepedges = [&]
    {
        for (int i = 0; i < 3; i++)
        {
            quot[i] += dq_[i];
            rem[i] += dr_[i];
            // Without a branch: whether the remainder passes the divisor follows the slope.
            const int64_t carry = -(int64_t)(rem[i] >= carryat[i]);
            rem[i] -= carryat[i] & carry;
            quot[i] -= carry;
        }
    };
    for (int y = yfirst; y <= ylast; y++)
    {
        int64_t xl, xr;
        const bool empty = !bounds(xl, xr);
        stepedges();
        uint32_t* px = s.pixels + (size_t)y * s.pitch;
        float* zb = s.depth ? s.depth + (size_t)y * s.depthpitch : nullptr;
#if defined(__SSE2__)
        __m128d rowbase2[6];
        for (int j = 0; j < 6; j++)
        {
            rowbase2[j] = rows[j];
            rows[j] = _mm_add_pd(rows[j], ay2[j]);
        }
#else
        double rowbase[A_COUNT];
        for (int k = 0; k < A_COUNT; k++)
            if (need[k])
            {
                rowbase[k] = base[k];
                base[k] += (double)t.ay[k];
            }
#endif
        if (empty) continue;
#if defined(__SSE2__)
        const __m128d xd = _mm_set1_pd((double)xl);
        __m128d at2[6];
        for (int j = 0; j < 6; j++) at2[j] = _mm_add_pd(rowbase2[j], _mm_mul_pd(ax2[j], xd));
        alignas(16) double zquv[4];
        _mm_store_pd(zquv, at2[0]);
        _mm_store_pd(zquv + 2, at2[1]);
        float z = (float)zquv[0], q = (float)zquv[1], u = (float)zquv[2], v = (float)zquv[3];
        alignas(16) int32_t c[8];
        for (int j = 2; j < 6; j++) _mm_storel_epi64((__m128i*)(c + 2 * (j - 2)), colour2(at2[j]));
#else
        auto at = [&](int k) { return rowbase[k] + (double)t.ax[k] * (double)xl; };
        float z = (float)at(A_Z), q = 0.0f, u = 0.0f, v = 0.0f;
        if (TEXTURED)
        {
            q = (float)at(A_Q);
            u = (float)at(A_U);
            v = (float)at(A_V);
        }
        int32_t c[7] = {};
        for (int k = 0; k < 7; k++)
            if (need[A_R + k])
            {
                double cv = std::clamp(at(A_R + k), -1024.0, 1024.0);
                c[k] = (int32_t)roundtoint(cv * 65536.0) + 32768; // + 0.5 for rounding at the shift
            }
#endif
#if defined(__SSE2__)
        const float steps[4] = {dz, dq, du, dv};
        fillspan<TEXTURED, PERSPECTIVE, LINEAR, SPECULAR, BLEND>(s, fs, fd, px, zb, (int)xl, (int)xr, z, q, u,
                                                                 v, c, steps, offs, step4,
                                                                 ztest && !s.zalways, zwrite);
        continue;
#endif
        for (int64_t x = xl; x <= xr; x++)
        {
            if (!ztest || s.zalways || z <= zb[x])
            {
                uint32_t r = clampbyte(c[0] >> 16), g = clampbyte(c[1] >> 16), b = clampbyte(c[2] >> 16);
                if (TEXTURED)
                {
                    float tu = u, tv = v;
                    if (PERSPECTIVE)
                    {
                        float w = 1.0f / q;
                        tu *= w;
                        tv *= w;
                    }
                    uint32_t tx = sample<LINEAR>(s, tu, tv);
                    r = mul255((tx >> 16) & 255, r);
                    g = mul255((tx >> 8) & 255, g);
                    b = mul255(tx & 255, b);
                }
                if (SPECULAR)
                {
                    r = std::min(255u, r + clampbyte(c[4] >> 16));
                    g = std::min(255u, g + clampbyte(c[5] >> 16));
                    b = std::min(255u, b + clampbyte(c[6] >> 16));
                }
                if (BLEND)
                {
                    int a = (int)clampbyte(c[3] >> 16);
                    uint32_t d = px[x];
                    uint32_t dr = (d >> 16) & 255, dg = (d >> 8) & 255, db = d & 255;
                    auto mix = [&](uint32_t sc, uint32_t dcn)
                    {
                        uint32_t f1 = (uint32_t)(fs.k0 + fs.k1 * (int)sc + fs.k2 * a);
                        uint32_t f2 = (uint32_t)(fd.k0 + fd.k1 * (int)sc + fd.k2 * a);
                        return std::min(255u, mul255(sc, f1) + mul255(dcn, f2));
                    };
                    r = mix(r, dr);
                    g = mix(g, dg);
                    b = mix(b, db);
                }
                px[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
                if (zwrite) zb[x] = z;
            }
            z += dz;
            if (TEXTURED)
            {
                q += dq;
                u += du;
                v += dv;
            }
            c[0] += dc[0];
            c[1] += dc[1];
            c[2] += dc[2];
            if (BLEND) c[3] += dc[3];
            if (SPECULAR)
            {
                c[4] += dc[4];
                c[5] += dc[5];
                c[6] += dc[6];
            }
        }
    }
}

template <bool TEXTURED, bool PERSPECTIVE, bool LINEAR, bool SPECULAR, bool BLEND>
void filltri(const DrawState& s, const Tri& t, int ylo, int yhi)
{
    fillrows<0, TEXTURED, PERSPECTIVE, LINEAR, SPECULAR, BLEND>(s, t, ylo, yhi);
}

#if defined(GW_HAVE_AVX2)
template <bool TEXTURED, bool PERSPECTIVE, bool LINEAR, bool SPECULAR, bool BLEND, bool FLAT>
GW_AVX2 __attribute__((flatten)) void filltri8(const DrawState& s, const Tri& t, int ylo, int yhi)
{
    fillrows<8, TEXTURED, PERSPECTIVE, LINEAR, SPECULAR, BLEND, FLAT>(s, t, ylo, yhi);
}
#endif
#if defined(GW_HAVE_AVX512)
template <bool TEXTURED, bool PERSPECTIVE, bool LINEAR, bool SPECULAR, bool BLEND, bool FLAT>
GW_AVX512 __attribute__((flatten)) void filltri16(const DrawState& s, const Tri& t, int ylo, int yhi)
{
    fillrows<16, TEXTURED, PERSPECTIVE, LINEAR, SPECULAR, BLEND, FLAT>(s, t, ylo, yhi);
}
#endif

using FillFn = void (*)(const DrawState&, const Tri&, int, int);

#if defined(GW_HAVE_AVX2)
// The eight- or sixteen-lane fill of these settings.
template <int WIDE, bool T, bool P, bool L, bool S, bool B, bool F> constexpr FillFn widefill()
{
#if defined(GW_HAVE_AVX512)
    if constexpr (WIDE == 16) return filltri16<T, P, L, S, B, F>;
#endif
    return filltri8<T, P, L, S, B, F>;
}

template <int WIDE, bool T, bool P, bool L, bool F> FillFn pickwide(bool specular, bool blend)
{
    if (specular)
        return blend ? widefill<WIDE, T, P, L, true, true, F>() : widefill<WIDE, T, P, L, true, false, F>();
    return blend ? widefill<WIDE, T, P, L, false, true, F>() : widefill<WIDE, T, P, L, false, false, F>();
}

template <int WIDE, bool T, bool P, bool L> FillFn pickwide(bool specular, bool blend, bool flat)
{
    return flat ? pickwide<WIDE, T, P, L, true>(specular, blend)
                : pickwide<WIDE, T, P, L, false>(specular, blend);
}
#endif

// flat: the triangles' colours are the same all over (only the wide fills make use of it).
template <bool T, bool P, bool L> FillFn pickfill3(bool specular, bool blend, bool flat)
{
#if defined(GW_HAVE_AVX512)
    if (haveavx512()) return pickwide<16, T, P, L>(specular, blend, flat);
#endif
#if defined(GW_HAVE_AVX2)
    if (haveavx2()) return pickwide<8, T, P, L>(specular, blend, flat);
#else
    (void)flat;
#endif
    if (specular) return blend ? filltri<T, P, L, true, true> : filltri<T, P, L, true, false>;
    return blend ? filltri<T, P, L, false, true> : filltri<T, P, L, false, false>;
}

FillFn pickfill(const DrawState& s, bool linear, bool specular, bool flat)
{
    if (!s.textured) return pickfill3<false, false, false>(specular, s.blend, flat);
    if (s.perspective)
        return linear ? pickfill3<true, true, true>(specular, s.blend, flat)
                      : pickfill3<true, true, false>(specular, s.blend, flat);
    return linear ? pickfill3<true, false, true>(specular, s.blend, flat)
                  : pickfill3<true, false, false>(specular, s.blend, flat);
}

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

// The fills of a draw with these settings.
void pickfills(const DrawState& s, FillFn* fills)
{
    for (int f = 0; f < FILL_KINDS; f++)
    {
        const int filter = f & FILL_MINIFIED ? s.minfilter : s.magfilter;
        fills[f] = pickfill(s, filter == PDEV_FILTER_LINEAR, s.specular && !(f & FILL_UNLIT), f & FILL_FLAT);
    }
}

// A triangle in a band's list.
struct Binned
{
    const Tri* tri;
    int batch;
};
} // namespace

struct DrawQueue
{
    std::vector<std::vector<Tri>> lists; // reused from frame to frame; the first `used` are live
    int used = 0;
    size_t tris = 0;
    std::vector<Batch> batches;
    // With several fill threads: setup thread c's triangles reaching into band b, at
    // c x bandcount + b, and its estimate of the band's work at c x coststride + b.
    std::vector<std::vector<Binned>> bins; // reused as the lists are
    std::vector<int64_t> bandcost;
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

static std::vector<Device3D*> pendingdevices; // devices with a non-empty queue
static constexpr size_t MAXQUEUED = 1u << 18; // triangles held before a fill is forced
// With one thread the draws are filled as soon as about this many triangles are set up, while
// their records are still in the processor's cache (with more, the set-up waits for the fill).
static constexpr size_t MAXQUEUEDONE = 1024;

static void deletequeue(DrawQueue* queue)
{
    delete queue;
}

// A thread's band estimates start on a cache line of their own.
static int coststride(int count)
{
    return (count + 7) & ~7;
}

// Sets up the deferred draws' triangles, each of n threads a share of every draw, into one list
// per thread and draw: the same triangles in the same order for any thread count. With shift >= 0
// every thread also lists the triangles it set up by the bands of 1 << shift rows they reach
// (count bands), and thread 0 those of the draws set up earlier, so that a band's triangles are
// found in drawing order by taking the draws in turn and each draw's threads in turn.
static void setupqueue(DrawQueue* q, int n, int shift, int count)
{
    // A thread's lists lie together, apart from the other threads' (lists side by side would
    // share the cache lines their sizes are kept in).
    const int base = q->used;
    int deferred = 0;
    for (Batch& b : q->batches)
        if (b.deferred) deferred++;
    for (int i = 0; i < n * deferred; i++) q->newlist();
    int j = 0;
    for (Batch& b : q->batches)
        if (b.deferred)
        {
            b.firstlist = base + j++;
            b.listcount = n;
            b.liststride = deferred;
        }
    const bool binning = shift >= 0;
    if (binning)
    {
        if ((int)q->bins.size() < n * count) q->bins.resize((size_t)n * count);
        for (int i = 0; i < n * count; i++) q->bins[i].clear();
        q->bandcost.assign((size_t)n * coststride(count), 0);
    }
    auto job = [&](int c)
    {
        std::vector<Binned>* bins = binning ? q->bins.data() + (size_t)c * count : nullptr;
        int64_t* cost = binning ? q->bandcost.data() + (size_t)c * coststride(count) : nullptr;
        // A band's work, roughly: its pixels (half the box of each triangle), rows and calls.
        auto bin = [&](const std::vector<Tri>& list, int batch)
        {
            for (const Tri& t : list)
            {
                const int last = std::min(t.yend >> shift, count - 1);
                const int64_t width = t.xmax - t.xmin + 1;
                for (int band = t.ystart >> shift; band <= last; band++)
                {
                    bins[band].push_back({&t, batch});
                    const int rows =
                        std::min(t.yend, ((band + 1) << shift) - 1) - std::max(t.ystart, band << shift) + 1;
                    cost[band] += rows * (width / 2 + 16) + 64;
                }
            }
        };
        for (int bi = 0; bi < (int)q->batches.size(); bi++)
        {
            const Batch& b = q->batches[bi];
            if (b.deferred)
            {
                std::vector<Tri>& out = q->lists[b.firstlist + c * b.liststride];
                const TLVertex* v = q->vertices.get() + b.firstvertex;
                const int end = (int)((int64_t)b.deferred * (c + 1) / n);
                for (int t = (int)((int64_t)b.deferred * c / n); t < end; t++)
                    buildtri(b.s, v[3 * t], v[3 * t + 1], v[3 * t + 2], out);
                if (binning) bin(out, bi); // the list is complete: its triangles stay where they are
            }
            else if (binning && c == 0)
                for (int i = 0; i < b.listcount; i++) bin(q->lists[b.firstlist + i * b.liststride], bi);
        }
    };
    pool.run(n, job);
    q->tris = 0;
    for (int l = 0; l < q->used; l++) q->tris += q->lists[l].size();
    for (Batch& b : q->batches) b.deferred = 0;
    q->vertexcount = 0;
    q->hasdeferred = false;
}

static void fillqueue(Device3D* device, bool discard)
{
    DrawQueue* q = device->queue;
    if (!q || q->batches.empty()) return;
    if (!discard)
    {
        const int n = PDEV_threads();
        if (n <= 1 || q->tris < 64)
        {
            if (q->hasdeferred) setupqueue(q, q->tris < 64 ? 1 : n, -1, 0);
            for (const Batch& b : q->batches)
                for (int i = 0; i < b.listcount; i++)
                    for (const Tri& t : q->lists[b.firstlist + i * b.liststride])
                        b.fills[t.fill](b.s, t, 0, INT_MAX);
        }
        else
        {
            // Each band has its triangles, so the threads share no rows.
            const int shift = bandshift(n, device->target->height);
            const int count = (device->target->height + (1 << shift) - 1) >> shift;
            setupqueue(q, n, shift, count);
            // The dearest bands go first, so that no thread is left with a big one at the end.
            q->bandtotal.assign(count, 0);
            for (int c = 0; c < n; c++)
                for (int band = 0; band < count; band++)
                    q->bandtotal[band] += q->bandcost[(size_t)c * coststride(count) + band];
            q->bandorder.resize(count);
            for (int i = 0; i < count; i++) q->bandorder[i] = i;
            const std::vector<int64_t>& total = q->bandtotal;
            std::sort(q->bandorder.begin(), q->bandorder.end(),
                      [&](int a, int b) { return total[a] != total[b] ? total[a] > total[b] : a < b; });
            std::atomic<int> next{0};
            auto job = [&](int)
            {
                size_t pos[MAXTHREADS];
                for (int taken; (taken = next.fetch_add(1, std::memory_order_relaxed)) < count;)
                {
                    const int band = q->bandorder[taken];
                    const int ylo = band << shift, yhi = ylo + (1 << shift) - 1;
                    const std::vector<Binned>* bins = q->bins.data() + band; // thread c's at c x count
                    std::fill(pos, pos + n, 0);
                    for (;;)
                    {
                        // The earliest draw with triangles left, then its threads' triangles in turn.
                        int batch = INT_MAX;
                        for (int c = 0; c < n; c++)
                        {
                            const std::vector<Binned>& list = bins[(size_t)c * count];
                            if (pos[c] < list.size()) batch = std::min(batch, list[pos[c]].batch);
                        }
                        if (batch == INT_MAX) break;
                        const Batch& b = q->batches[batch];
                        for (int c = 0; c < n; c++)
                        {
                            const std::vector<Binned>& list = bins[(size_t)c * count];
                            size_t i = pos[c];
                            for (; i < list.size() && list[i].batch == batch; i++)
                            {
                                // A band's triangles lie apart in memory: the next ones are asked
                                // for ahead of their turn.
                                if (i + 2 < list.size())
                                {
                                    const char* ahead = (const char*)list[i + 2].tri;
                                    for (size_t o = 0; o < sizeof(Tri); o += 64)
                                        __builtin_prefetch(ahead + o);
                                }
                                const Tri& t = *list[i].tri;
                                b.fills[t.fill](b.s, t, ylo, yhi);
                            }
                            pos[c] = i;
                        }
                    }
                }
            };
            pool.run(n, job);
        }
    }
    for (Batch& b : q->batches)
        if (b.texture) PDEV_releasetexture(b.texture);
    q->batches.clear();
    q->used = 0;
    q->tris = 0;
    q->vertexcount = 0;
    q->hasdeferred = false;
    pendingdevices.erase(std::remove(pendingdevices.begin(), pendingdevices.end(), device),
                         pendingdevices.end());
}

// Called before a texture's pixels may change.
static void fillpending()
{
    while (!pendingdevices.empty()) fillqueue(pendingdevices.back(), false);
}

void PDEV_flushall()
{
    fillpending();
}

int PDEV_flush(Device3D* device)
{
    if (!device) return PDEV_ERR_INVALIDARG;
    fillqueue(device, false);
    return PDEV_OK;
}

// ---------------------------------------------------------------------------------------------
// Draws

// Queues a draw of `tris` triangles: set up in lists firstlist .. + listcount, or `deferred` of them
// kept as vertices from firstvertex on.
static int queuebatch(Device3D* device, const DrawState& s, Texture3D* tex, int firstlist, int listcount,
                      size_t firstvertex, int deferred, size_t tris)
{
    DrawQueue* q = device->queue;
    q->tris += tris;
    if (tex) PDEV_addreftexture(tex);
    Batch& b = q->batches.emplace_back(Batch{s, firstlist, listcount, 1, tex, {}, firstvertex, deferred});
    pickfills(s, b.fills);
    if (std::find(pendingdevices.begin(), pendingdevices.end(), device) == pendingdevices.end())
        pendingdevices.push_back(device);
    if (q->tris >= (deferred ? MAXQUEUED : MAXQUEUEDONE)) fillqueue(device, false);
    return PDEV_OK;
}

static int drawtriangles(Device3D* device, PDEV_Primitive primitive, const TLVertex* vertices,
                         int vertexcount, const uint16_t* indices, int indexcount, unsigned flags)
{
    if (!device || !vertices || vertexcount < 0 || indexcount < 0) return PDEV_ERR_INVALIDARG;
    if (primitive != PDEV_TRIANGLELIST && primitive != PDEV_TRIANGLEFAN) return PDEV_ERR_INVALIDARG;
    if (!device->inscene) return PDEV_ERR_NOTINSCENE;
    if (!device->viewport) return PDEV_ERR_NOVIEWPORT;
    PVID_Surface* target = device->target;
    if (target->lost) return PDEV_ERR_SURFACELOST;
    if (indices)
        for (int i = 0; i < indexcount; i++)
            if (indices[i] >= vertexcount) return PDEV_ERR_BADINDEX;
    Texture3D* tex = device->texture;
    if (tex && tex->locked) return PDEV_ERR_LOCKED;
    int tris = primitive == PDEV_TRIANGLELIST ? indexcount / 3 : std::max(0, indexcount - 2);
    if (tris == 0) return PDEV_OK;

    const int* st = device->states;
    DrawState s{};
    s.dev = device;
    s.clip = viewportrect(device, device->viewport->desc);
    if (s.clip.x1 <= s.clip.x0 || s.clip.y1 <= s.clip.y0) return PDEV_OK;
    s.clipping = !(flags & PDEV_DRAW_DONOTCLIP);
    s.cull = st[PDEV_CULLMODE];
    s.textured = tex != nullptr;
    s.perspective = st[PDEV_TEXTUREPERSPECTIVE] != 0;
    s.uvset = st[PDEV_TEXCOORDINDEX];
    s.wrap = st[s.uvset ? PDEV_WRAP1 : PDEV_WRAP0];
    if (tex)
    {
        s.texels = tex->argb.data();
        s.tw = tex->width;
        s.th = tex->height;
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
        s.wrapmasku = wrapmask(s.addru, s.tw);
        s.wrapmaskv = wrapmask(s.addrv, s.th);
    }
    s.magfilter = st[PDEV_TEXTUREMAG];
    s.minfilter = st[PDEV_TEXTUREMIN];
    PVID_Surface* zs = target->attached && target->attached->depth ? target->attached : nullptr;
    if (zs && (zs->width < target->width || zs->height < target->height)) zs = nullptr;
    if (zs && zs->lost) return PDEV_ERR_SURFACELOST;
    s.zenable = st[PDEV_ZENABLE] && zs;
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
    auto vert = [&](int i) -> const TLVertex& { return vertices[indices ? indices[i] : i]; };
    // Corner k of triangle t.
    auto corner = [&](int t, int k) -> const TLVertex&
    { return vert(primitive == PDEV_TRIANGLELIST ? 3 * t + k : (k == 0 ? 0 : t + k)); };
    const int n = PDEV_threads();
    if (n > 1)
    {
        // Kept for the parallel set-up at the fill.
        TLVertex* out = q->addvertices(3 * (size_t)tris);
        const size_t first = out - q->vertices.get();
        if (primitive != PDEV_TRIANGLELIST)
            for (int t = 0; t < tris; t++)
                for (int k = 0; k < 3; k++) out[3 * t + k] = corner(t, k);
        else
        {
            // A big draw's copy is shared out (the fill threads are waiting for the set-up anyway).
            const int count = 3 * tris, parts = count >= 1536 ? n : 1;
            auto copy = [&](int k)
            {
                const int begin = (int)((int64_t)count * k / parts),
                          end = (int)((int64_t)count * (k + 1) / parts);
                if (indices)
                    for (int i = begin; i < end; i++) out[i] = vertices[indices[i]];
                else
                    memcpy(out + begin, vertices + begin, (size_t)(end - begin) * sizeof(TLVertex));
            };
            pool.run(parts, copy);
        }
        if (!q->hasdeferred) pool.rouse(); // the set-up will want them
        q->hasdeferred = true;
        return queuebatch(device, s, tex, 0, 0, first, tris, tris);
    }
    int firstlist = q->used;
    std::vector<Tri>& list = q->newlist();
    for (int t = 0; t < tris; t++) buildtri(s, corner(t, 0), corner(t, 1), corner(t, 2), list);
    size_t count = 0;
    for (int l = firstlist; l < q->used; l++) count += q->lists[l].size();
    if (count == 0)
    {
        q->used = firstlist;
        return PDEV_OK;
    }
    return queuebatch(device, s, tex, firstlist, q->used - firstlist, 0, 0, count);
}

int PDEV_drawindexed(Device3D* device, PDEV_Primitive primitive, const TLVertex* vertices, int vertexcount,
                     const uint16_t* indices, int indexcount, unsigned flags)
{
    if (!indices) return PDEV_ERR_INVALIDARG;
    return drawtriangles(device, primitive, vertices, vertexcount, indices, indexcount, flags);
}

int PDEV_draw(Device3D* device, PDEV_Primitive primitive, const TLVertex* vertices, int vertexcount,
              unsigned flags)
{
    return drawtriangles(device, primitive, vertices, vertexcount, nullptr, vertexcount, flags);
}

// ---------------------------------------------------------------------------------------------
// Text

extern const uint8_t pdev_font8x8[96][8]; // device3d_font.cpp: ASCII 32 to 127, bit 7 leftmost

int PDEV_drawtext(Device3D* device, int x, int y, const char* text, uint32_t rgb)
{
    return PDEV_drawtextscaled(device, x, y, text, rgb, 1);
}

int PDEV_fontscale(const char*, int height)
{
    return height < 18 ? 1 : height / 9;
}

int PDEV_drawtextscaled(Device3D* device, int x, int y, const char* text, uint32_t rgb, int scale)
{
    if (!device || !text || scale < 1 || scale > 16) return PDEV_ERR_INVALIDARG;
    PVID_Surface* t = device->target;
    if (t->lost) return PDEV_ERR_SURFACELOST;
    fillqueue(device, false);
    const uint32_t c = 0xFF000000u | (rgb & 0xFFFFFFu);
    const int cell = 8 * scale;
    for (int i = 0; text[i]; i++, x += cell)
    {
        unsigned ch = (unsigned char)text[i];
        if (ch < 32 || ch > 127) ch = '?';
        const uint8_t* g = pdev_font8x8[ch - 32];
        for (int row = 0; row < cell; row++)
        {
            int py = y + row;
            if (py < 0 || py >= t->height) continue;
            for (int col = 0; col < cell; col++)
            {
                int pxx = x + col;
                if (pxx < 0 || pxx >= t->width) continue;
                if (g[row / scale] & (0x80 >> (col / scale))) t->pixels[(size_t)py * t->width + pxx] = c;
            }
        }
    }
    return PDEV_OK;
}
