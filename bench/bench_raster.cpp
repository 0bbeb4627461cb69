// bench_raster.cpp: one 640 x 480 frame of 20,000 textured, lit triangles with about three times
// overdraw, drawn by the software 3D device and by OpenGL on Mesa's llvmpipe (SDL's offscreen
// video driver) from the same vertex data with the same thread count, for 1, 2, 4 and 8 threads.
// The comparison is kept fair three ways:
// - the same picture: the GL state is set to draw what our device draws (pixel-centre sampling
//   points, the same texels, bilinear filtering without mipmaps, modulate plus specular, a
//   less-or-equal test on a deep depth buffer), and the share of pixels that differ by more than
//   8 in any channel is printed;
// - the same product: every frame ends with the whole frame in this program's memory (ours draws
//   there; GL reads the whole frame back with glReadPixels); the GL figure that only waits with
//   glFinish is printed too, named as such;
// - the steady state: blocks of frames are run until a block is no faster than the one before,
//   then the sides take turns for several blocks and the medians are compared.
// Each thread count runs in a child process, since llvmpipe takes its thread count once.
// The allocations our device makes over 100 frames are counted as well. Last, our device alone
// draws the frame with one and with eight threads in turn beside a load this program starts and
// stops itself: as many busy processes as the machine has processors, one loop each (a player's
// machine is rarely quiet).
#include "core/mesh.h"
#include "platform/device3d.h"
#include "platform/pngfile.h"
#include "platform/video.h"

#define GL_GLEXT_PROTOTYPES 1
#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Every allocation of the process goes through here, so the device's can be counted.
static std::atomic<bool> counting{false};
static std::atomic<long> allocations{0};

void* operator new(size_t n)
{
    if (counting.load(std::memory_order_relaxed)) allocations++;
    if (void* p = malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n)
{
    return operator new(n);
}
void operator delete(void* p) noexcept
{
    free(p);
}
void operator delete[](void* p) noexcept
{
    free(p);
}
void operator delete(void* p, size_t) noexcept
{
    free(p);
}
void operator delete[](void* p, size_t) noexcept
{
    free(p);
}

namespace
{
constexpr int W = 640, H = 480, TRIS = 20000, GROUPS = 20, TEX = 128;
constexpr int BLOCK = 10;    // frames per timed block
constexpr int BLOCKS = 7;    // timed blocks per side (the median is quoted)
constexpr int MAXWARMUP = 8; // warm-up blocks at most
constexpr int TOLERANCE = 8; // a pixel differs when a channel differs by more than this

struct Scene
{
    std::vector<TLVertex> v;
    std::vector<uint16_t> idx[GROUPS]; // one index list per texture group
    std::vector<uint16_t> texels;      // RGB565
};

Scene makescene()
{
    Scene s;
    unsigned seed = 2024;
    auto rnd = [&](float lo, float hi)
    {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * (float)(seed >> 8) / 16777215.0f;
    };
    // Right triangles of about 46 pixels each: 20,000 x 46 = 3 x 640 x 480.
    const int pergroup = TRIS / GROUPS;
    for (int g = 0; g < GROUPS; g++)
        for (int t = 0; t < pergroup; t++)
        {
            float x = rnd(0, W - 10), y = rnd(0, H - 10), z = rnd(0.05f, 0.95f),
                  rhw = 1.0f / (1.0f + z * 4.0f);
            float u = rnd(0, 4), v = rnd(0, 4);
            uint32_t c = 0xFF000000u | ((uint32_t)rnd(96, 255) << 16) | ((uint32_t)rnd(96, 255) << 8) |
                         (uint32_t)rnd(96, 255);
            uint32_t sp = ((uint32_t)rnd(0, 48) << 16) | ((uint32_t)rnd(0, 48) << 8) | (uint32_t)rnd(0, 48);
            uint16_t i0 = (uint16_t)s.v.size(); // 60,000 vertices fit 16-bit indices
            // Positions on the device's 1/16 pixel grid, so that both sides interpolate over the
            // same triangle (ours from the snapped corners, GL from the given ones).
            auto snap = [](float f) { return std::round(f * 16.0f) / 16.0f; };
            const float x1 = snap(x + 9.6f), y1 = snap(y + 9.6f);
            x = snap(x);
            y = snap(y);
            s.v.push_back(TLVertex{x, y, z, rhw, c, sp, u, v, 0, 0});
            s.v.push_back(TLVertex{x1, y, z, rhw, c, sp, u + 0.3f, v, 0, 0});
            s.v.push_back(TLVertex{x, y1, z, rhw, c, sp, u, v + 0.3f, 0, 0});
            s.idx[g].push_back(i0);
            s.idx[g].push_back((uint16_t)(i0 + 1));
            s.idx[g].push_back((uint16_t)(i0 + 2));
        }
    s.texels.resize(TEX * TEX);
    for (int y = 0; y < TEX; y++)
        for (int x = 0; x < TEX; x++)
        {
            int r = ((x ^ y) & 16) ? 31 : 12, gg = (x * 63) / TEX, b = (y * 31) / TEX;
            s.texels[y * TEX + x] = (uint16_t)((r << 11) | (gg << 5) | b);
        }
    return s;
}

// An RGB565 texel widened the way the device widens it (the top bits repeated below).
uint32_t widen(uint16_t p)
{
    uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
    return 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

using Clock = std::chrono::steady_clock;

// Seconds for one block of frames.
template <typename F> double timeblock(F&& frame)
{
    auto t0 = Clock::now();
    for (int f = 0; f < BLOCK; f++) frame();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Runs blocks until one is no faster than the block before it (JIT variants compiled, caches
// and clocks settled).
template <typename F> int warmup(F&& frame)
{
    double last = timeblock(frame);
    int n = 1;
    for (; n < MAXWARMUP; n++)
    {
        double t = timeblock(frame);
        if (t >= last * 0.98) break;
        last = t;
    }
    return n;
}

// Our device on a 640 x 480 system-memory target with a z-buffer.
struct Ours
{
    PVID_Display* display = nullptr;
    PVID_Surface *target = nullptr, *z = nullptr;
    Device3D* dev = nullptr;
    Viewport3D* vp = nullptr;
    Texture3D* tex = nullptr;
    const Scene* s = nullptr;

    void open(const Scene& scene)
    {
        s = &scene;
        PVID_createdisplay(nullptr, &display);
        PVID_SurfaceDesc d{};
        d.caps = PVID_SURF_OFFSCREEN | PVID_SURF_3DDEVICE | PVID_SURF_SYSTEMMEMORY;
        d.width = W;
        d.height = H;
        PVID_createsurface(display, &d, &target);
        PVID_SurfaceDesc zd{};
        zd.caps = PVID_SURF_ZBUFFER;
        zd.width = W;
        zd.height = H;
        zd.format = {PVID_PF_ZBUFFER, 16};
        PVID_createsurface(display, &zd, &z);
        PVID_addattachedsurface(target, z);
        PDEV_createdevice(target, &dev);
        PDEV_createviewport(dev, &vp);
        PDEV_setcurrentviewport(dev, vp);
        PDEV_createtexture(dev, TEX, TEX, PDEV_TEX_RGB565, &tex);
        void* p;
        int pitch;
        PDEV_locktexture(tex, &p, &pitch);
        for (int y = 0; y < TEX; y++) memcpy((uint8_t*)p + y * pitch, &s->texels[y * TEX], TEX * 2);
        PDEV_unlocktexture(tex);
        PDEV_settexture(dev, tex);
        PDEV_setstate(dev, PDEV_TEXTUREMAG, PDEV_FILTER_LINEAR);
        PDEV_setstate(dev, PDEV_TEXTUREMIN, PDEV_FILTER_LINEAR);
        PDEV_setstate(dev, PDEV_SPECULARENABLE, 1);
        PDEV_setstate(dev, PDEV_CULLMODE, PDEV_CULL_NONE);
    }
    void frame()
    {
        PDEV_clear(vp, nullptr, PDEV_CLEAR_TARGET | PDEV_CLEAR_ZBUFFER, 0x203040, 1.0f);
        PDEV_beginscene(dev);
        for (int g = 0; g < GROUPS; g++)
            PDEV_drawindexed(dev, PDEV_TRIANGLELIST, s->v.data(), (int)s->v.size(), s->idx[g].data(),
                             (int)s->idx[g].size(), 0);
        PDEV_endscene(dev);
    }
    void close()
    {
        PDEV_releasetexture(tex);
        PDEV_releaseviewport(vp);
        PDEV_release(dev);
        PVID_releasesurface(z);
        PVID_releasesurface(target);
        PVID_releasedisplay(display);
    }
};

// The same frame through OpenGL into a framebuffer object.
struct GLSide
{
    SDL_Window* win = nullptr;
    SDL_GLContext ctx = nullptr;
    GLuint fbo = 0, colour = 0, depth = 0, tex = 0, buffers[5] = {};
    std::vector<size_t> groupstart;
    std::vector<uint32_t> frameback = std::vector<uint32_t>(W * H); // 0xAARRGGBB
    const Scene* s = nullptr;

    bool open(const Scene& scene)
    {
        s = &scene;
        if (SDL_Init(SDL_INIT_VIDEO) != 0)
        {
            fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
            return false;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
        win = SDL_CreateWindow("bench", 0, 0, W, H, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ctx = win ? SDL_GL_CreateContext(win) : nullptr;
        if (!ctx)
        {
            fprintf(stderr, "no GL context: %s\n", SDL_GetError());
            return false;
        }
        SDL_GL_SetSwapInterval(0);
        // Render into a framebuffer object the size of the frame, as our device renders into memory.
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, W, H);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        // Our depth buffer holds floats: a 24-bit one keeps near-equal depths apart as ours does.
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, W, H);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        {
            fprintf(stderr, "incomplete GL framebuffer\n");
            return false;
        }
        glViewport(0, 0, W, H);

        // The same screen vertices: position (x w, y w, z w, w) under a pixel-to-NDC projection, so
        // texturing is perspective-correct. Our device samples a pixel at its integer coordinates,
        // GL at the pixel's centre: the GL positions move by half a pixel so both sample the same
        // points. GL's rows run bottom to top: the projection keeps y pointing the way our rows run
        // (row 0 first in memory), so both fill rules see the same top and left edges and the
        // frames read back row for row. Colour = texture x diffuse plus specular.
        std::vector<float> pos(s->v.size() * 4), uv(s->v.size() * 2);
        std::vector<uint8_t> col(s->v.size() * 4), speccol(s->v.size() * 3);
        for (size_t i = 0; i < s->v.size(); i++)
        {
            const TLVertex& v = s->v[i];
            float w = 1.0f / v.rhw;
            pos[i * 4 + 0] = (v.x + 0.5f) * w;
            pos[i * 4 + 1] = (v.y + 0.5f) * w;
            pos[i * 4 + 2] = v.z * w;
            pos[i * 4 + 3] = w;
            uv[i * 2] = v.u1;
            uv[i * 2 + 1] = v.v1;
            col[i * 4 + 0] = (uint8_t)(v.diffuse >> 16);
            col[i * 4 + 1] = (uint8_t)(v.diffuse >> 8);
            col[i * 4 + 2] = (uint8_t)v.diffuse;
            col[i * 4 + 3] = (uint8_t)(v.diffuse >> 24);
            speccol[i * 3 + 0] = (uint8_t)(v.specular >> 16);
            speccol[i * 3 + 1] = (uint8_t)(v.specular >> 8);
            speccol[i * 3 + 2] = (uint8_t)v.specular;
        }
        glMatrixMode(GL_PROJECTION);
        const float m[16] = {2.0f / W, 0, 0, 0, 0, 2.0f / H, 0, 0, 0, 0, 2, 0, -1, -1, -1, 1};
        glLoadMatrixf(m);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
        // The texels exactly as our device holds them: 8 bits a channel, widened from RGB565.
        std::vector<uint32_t> argb(TEX * TEX);
        for (int i = 0; i < TEX * TEX; i++) argb[i] = widen(s->texels[i]);
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, TEX, TEX, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     argb.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR); // no mipmaps, as ours
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_COLOR_SUM);
        glShadeModel(GL_SMOOTH);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_DITHER);
        glDisable(GL_LIGHTING);
        glDisable(GL_FOG);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
        // The vertex and index data live in buffer objects, uploaded once.
        glGenBuffers(5, buffers);
        auto upload = [&](int i, GLenum target, const void* data, size_t bytes)
        {
            glBindBuffer(target, buffers[i]);
            glBufferData(target, (GLsizeiptr)bytes, data, GL_STATIC_DRAW);
        };
        upload(0, GL_ARRAY_BUFFER, pos.data(), pos.size() * sizeof(float));
        glVertexPointer(4, GL_FLOAT, 0, nullptr);
        upload(1, GL_ARRAY_BUFFER, uv.data(), uv.size() * sizeof(float));
        glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
        upload(2, GL_ARRAY_BUFFER, col.data(), col.size());
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, nullptr);
        upload(3, GL_ARRAY_BUFFER, speccol.data(), speccol.size());
        glSecondaryColorPointer(3, GL_UNSIGNED_BYTE, 0, nullptr);
        std::vector<uint16_t> allidx;
        for (int g = 0; g < GROUPS; g++)
        {
            groupstart.push_back(allidx.size());
            allidx.insert(allidx.end(), s->idx[g].begin(), s->idx[g].end());
        }
        upload(4, GL_ELEMENT_ARRAY_BUFFER, allidx.data(), allidx.size() * 2);
        glClearColor(0x20 / 255.0f, 0x30 / 255.0f, 0x40 / 255.0f, 1);
        glClearDepth(1.0);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        return true;
    }
    // One frame; with readback the whole frame ends in `frameback`, else glFinish waits for it.
    void frame(bool readback)
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (int g = 0; g < GROUPS; g++)
        {
            // Each group's vertices are one contiguous run: GL is told the range.
            auto [lo, hi] = std::minmax_element(s->idx[g].begin(), s->idx[g].end());
            glDrawRangeElements(GL_TRIANGLES, *lo, *hi, (GLsizei)s->idx[g].size(), GL_UNSIGNED_SHORT,
                                (const void*)(groupstart[g] * 2));
        }
        if (readback)
            glReadPixels(0, 0, W, H, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, frameback.data());
        else
            glFinish();
    }
    void close()
    {
        if (ctx)
        {
            glDeleteBuffers(5, buffers);
            glDeleteTextures(1, &tex);
            glDeleteRenderbuffers(1, &colour);
            glDeleteRenderbuffers(1, &depth);
            glDeleteFramebuffers(1, &fbo);
            SDL_GL_DeleteContext(ctx);
        }
        if (win) SDL_DestroyWindow(win);
        SDL_Quit();
    }
};

// What one thread count measured, passed from the child process.
struct Result
{
    int threads;
    double ours, glread, glfinish; // frames per second (medians)
    double ratio, ratiofinish;     // medians of the per-block ratios
    double differing;              // percent of pixels differing by more than TOLERANCE
    long allocations;              // by our device over 100 frames
    int warmours, warmgl;          // warm-up blocks taken
    bool gl;
};

Result measure(const Scene& s, int threads, bool softwareonly)
{
    Result r{};
    r.threads = threads;
    PDEV_setthreads(threads);
    Ours ours;
    ours.open(s);
    GLSide gl;
    r.gl = !softwareonly && gl.open(s);
    r.warmours = warmup([&] { ours.frame(); });
    if (r.gl) r.warmgl = std::max(warmup([&] { gl.frame(true); }), warmup([&] { gl.frame(false); }));
    // The sides take turns, so a busy machine's swings favour neither.
    std::vector<double> o, gr, gf, ratio, ratiofinish;
    for (int b = 0; b < BLOCKS; b++)
    {
        o.push_back(BLOCK / timeblock([&] { ours.frame(); }));
        if (!r.gl) continue;
        gr.push_back(BLOCK / timeblock([&] { gl.frame(true); }));
        gf.push_back(BLOCK / timeblock([&] { gl.frame(false); }));
        ratio.push_back(o.back() / gr.back());
        ratiofinish.push_back(o.back() / gf.back());
    }
    r.ours = median(o);
    if (r.gl)
    {
        r.glread = median(gr);
        r.glfinish = median(gf);
        r.ratio = median(ratio);
        r.ratiofinish = median(ratiofinish);
    }
    // Allocations of our device over 100 steady frames.
    allocations = 0;
    counting = true;
    for (int f = 0; f < 100; f++) ours.frame();
    counting = false;
    r.allocations = allocations;
    // The two pictures of the last frames, pixel by pixel.
    const uint32_t* mine = ours.target->pixels;
    if (r.gl)
    {
        gl.frame(true);
        long differ = 0;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
            {
                uint32_t a = mine[y * W + x], b = gl.frameback[y * W + x];
                for (int sh = 0; sh < 24; sh += 8)
                    if (abs((int)((a >> sh) & 255) - (int)((b >> sh) & 255)) > TOLERANCE)
                    {
                        differ++;
                        break;
                    }
            }
        r.differing = 100.0 * (double)differ / (W * H);
    }
    // GW_BENCH_SHOTS=folder writes the last frame of each renderer, to compare them by eye.
    const char* shots = getenv("GW_BENCH_SHOTS");
    if (shots && threads == PDEV_threads())
    {
        PPNG_write((std::string(shots) + "/raster_software.png").c_str(), mine, W, H, W);
        if (r.gl)
        {
            std::vector<uint32_t> flipped(W * H);
            for (int y = 0; y < H; y++)
                for (int x = 0; x < W; x++) flipped[y * W + x] = gl.frameback[y * W + x] | 0xFF000000u;
            PPNG_write((std::string(shots) + "/raster_llvmpipe.png").c_str(), flipped.data(), W, H, W);
        }
    }
    gl.close();
    ours.close();
    return r;
}

// Runs body() in a child process and gives its result back through a pipe (false: the child
// failed or gave no whole result).
template <typename R, typename F> bool inchild(R& out, F&& body)
{
    int fd[2];
    if (pipe(fd) != 0) return false;
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0)
    {
        close(fd[0]);
        const R r = body();
        ssize_t n = write(fd[1], &r, sizeof r);
        _exit(n == (ssize_t)sizeof r ? 0 : 1);
    }
    close(fd[1]);
    ssize_t n = read(fd[0], &out, sizeof out);
    close(fd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return n == (ssize_t)sizeof out && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs `measure` in a child process with llvmpipe given the same thread count.
bool measureapart(const Scene& s, int threads, bool softwareonly, Result& out)
{
    auto run = [&]
    {
        setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
        return measure(s, threads, softwareonly);
    };
    return inchild(out, run);
}
// One and eight threads beside the load, in frames per second (medians) and the median of the
// per-block ratios.
struct Busy
{
    double t1, t8, ratio;
};

// Starts n processes that do nothing but loop (each dies with this one); their ids go to pids.
void startload(int n, std::vector<pid_t>& pids)
{
    for (int i = 0; i < n; i++)
    {
        const pid_t pid = fork();
        if (pid == 0)
        {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            for (;;) __asm__ volatile("");
        }
        if (pid > 0) pids.push_back(pid);
    }
}

void stopload(std::vector<pid_t>& pids)
{
    for (pid_t pid : pids) kill(pid, SIGKILL);
    for (pid_t pid : pids) waitpid(pid, nullptr, 0);
    pids.clear();
}

// Our device with one and with eight threads in turn, beside the load (in a child process, so
// that the load starts before any of the device's threads and goes with the child).
bool measurebusy(const Scene& s, Busy& out)
{
    auto run = [&]
    {
        std::vector<pid_t> load;
        startload((int)std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)), load);
        Ours ours;
        ours.open(s);
        auto block = [&](int threads)
        {
            PDEV_setthreads(threads);
            return BLOCK / timeblock([&] { ours.frame(); });
        };
        PDEV_setthreads(8);
        warmup([&] { ours.frame(); });
        PDEV_setthreads(1);
        warmup([&] { ours.frame(); });
        std::vector<double> one, eight, ratio;
        for (int b = 0; b < BLOCKS; b++)
        {
            one.push_back(block(1));
            eight.push_back(block(8));
            ratio.push_back(eight.back() / one.back());
        }
        ours.close();
        stopload(load);
        return Busy{median(one), median(eight), median(ratio)};
    };
    return inchild(out, run);
}
} // namespace

int main()
{
    const int threads = PDEV_threads();
    setenv("SDL_VIDEODRIVER", "offscreen", 1); // GL needs the offscreen driver, whatever the caller set
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Scene s = makescene();
    // GW_BENCH_SOFTWAREONLY=1 skips the OpenGL half (for profiling our rasteriser alone);
    // GW_BENCH_THREADS=n measures that thread count only (GW_RASTER_THREADS sets the default).
    const char* only = getenv("GW_BENCH_SOFTWAREONLY");
    const bool softwareonly = only && only[0] == '1';
    // GW_BENCH_PROFILEFRAMES=n draws n frames with our device alone, for a profiler; the fastest
    // frame's time goes to stderr (on a noisy machine the least disturbed figure).
    if (const char* f = getenv("GW_BENCH_PROFILEFRAMES"))
    {
        Ours ours;
        ours.open(s);
        double best = 1e9;
        for (int i = 0, n = atoi(f); i < n; i++)
        {
            const auto t0 = Clock::now();
            ours.frame();
            best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
        ours.close();
        fprintf(stderr, "fastest frame %.3f ms\n", best);
        return 0;
    }
    std::vector<int> counts = {1, 2, 4, 8};
    if (const char* t = getenv("GW_BENCH_THREADS")) counts = {std::max(1, atoi(t))};
    if (std::find(counts.begin(), counts.end(), threads) == counts.end()) counts.push_back(threads);
    std::vector<Result> results;
    for (int n : counts)
    {
        Result r;
        if (!measureapart(s, n, softwareonly, r))
        {
            fprintf(stderr, "bench_raster: the run with %d threads failed\n", n);
            return 1;
        }
        results.push_back(r);
    }
    for (const Result& r : results)
    {
        printf("BENCH raster_software_fps_t%d %.1f fps\n", r.threads, r.ours);
        if (!r.gl) continue;
        printf("BENCH raster_llvmpipe_readback_fps_t%d %.1f fps\n", r.threads, r.glread);
        printf("BENCH raster_llvmpipe_finishonly_fps_t%d %.1f fps\n", r.threads, r.glfinish);
        printf("BENCH raster_vs_llvmpipe_t%d %.3f ratio\n", r.threads, r.ratio);
        printf("BENCH raster_vs_llvmpipe_finishonly_t%d %.3f ratio\n", r.threads, r.ratiofinish);
        printf("BENCH raster_warmup_blocks_t%d %d blocks\n", r.threads, std::max(r.warmours, r.warmgl));
    }
    for (const Result& r : results)
    {
        if (r.threads != threads) continue;
        printf("BENCH raster_threads %d threads\n", threads);
        printf("BENCH raster_software_fps %.1f fps\n", r.ours);
        printf("BENCH raster_allocations_per_100_frames %ld allocations\n", r.allocations);
        if (!r.gl) break;
        printf("BENCH raster_llvmpipe_fps %.1f fps\n", r.glread);
        printf("BENCH raster_software_vs_llvmpipe %.3f ratio\n", r.ratio);
        printf("BENCH raster_pixels_differing %.3f %%\n", r.differing);
        break;
    }
    Busy busy;
    if (!measurebusy(s, busy))
    {
        fprintf(stderr, "bench_raster: the run beside the load failed\n");
        return 1;
    }
    printf("BENCH raster_busy_t1 %.1f fps\n", busy.t1);
    printf("BENCH raster_busy_t8 %.1f fps\n", busy.t8);
    printf("BENCH raster_busy_t8_over_t1 %.3f ratio\n", busy.ratio);
    return 0;
}
