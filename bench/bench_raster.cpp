// bench_raster.cpp: one 640 x 480 frame of 20,000 textured, lit triangles with about three times
// overdraw, drawn by the software 3D device and by OpenGL on Mesa's llvmpipe (SDL's offscreen
// video driver) from the same vertex data with the same thread count. Prints the frames per
// second of each (medians of several repetitions) and their ratio.
#include "core/mesh.h"
#include "platform/device3d.h"
#include "platform/pngfile.h"
#include "platform/video.h"

#define GL_GLEXT_PROTOTYPES 1
#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int W = 640, H = 480, TRIS = 20000, GROUPS = 20, TEX = 128;
constexpr int FRAMES = 10, REPS = 5; // each repetition times both renderers, one after the other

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
            s.v.push_back(TLVertex{x, y, z, rhw, c, sp, u, v, 0, 0});
            s.v.push_back(TLVertex{x + 9.6f, y, z, rhw, c, sp, u + 0.3f, v, 0, 0});
            s.v.push_back(TLVertex{x, y + 9.6f, z, rhw, c, sp, u, v + 0.3f, 0, 0});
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

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

using Clock = std::chrono::steady_clock;

double benchours(const Scene& s, int threads)
{
    PDEV_setthreads(threads);
    PVID_Display* display = nullptr;
    PVID_createdisplay(nullptr, &display);
    PVID_SurfaceDesc d{};
    d.caps = PVID_SURF_OFFSCREEN | PVID_SURF_3DDEVICE | PVID_SURF_SYSTEMMEMORY;
    d.width = W;
    d.height = H;
    PVID_Surface *target = nullptr, *z = nullptr;
    PVID_createsurface(display, &d, &target);
    PVID_SurfaceDesc zd{};
    zd.caps = PVID_SURF_ZBUFFER;
    zd.width = W;
    zd.height = H;
    zd.format = {PVID_PF_ZBUFFER, 16};
    PVID_createsurface(display, &zd, &z);
    PVID_addattachedsurface(target, z);
    Device3D* dev = nullptr;
    PDEV_createdevice(target, &dev);
    Viewport3D* vp = nullptr;
    PDEV_createviewport(dev, &vp);
    PDEV_setcurrentviewport(dev, vp);
    Texture3D* tex = nullptr;
    PDEV_createtexture(dev, TEX, TEX, PDEV_TEX_RGB565, &tex);
    void* p;
    int pitch;
    PDEV_locktexture(tex, &p, &pitch);
    for (int y = 0; y < TEX; y++) memcpy((uint8_t*)p + y * pitch, &s.texels[y * TEX], TEX * 2);
    PDEV_unlocktexture(tex);
    PDEV_settexture(dev, tex);
    PDEV_setstate(dev, PDEV_TEXTUREMAG, PDEV_FILTER_LINEAR);
    PDEV_setstate(dev, PDEV_TEXTUREMIN, PDEV_FILTER_LINEAR);
    PDEV_setstate(dev, PDEV_SPECULARENABLE, 1);
    PDEV_setstate(dev, PDEV_CULLMODE, PDEV_CULL_NONE);
    auto frame = [&]
    {
        PDEV_clear(vp, nullptr, PDEV_CLEAR_TARGET | PDEV_CLEAR_ZBUFFER, 0x203040, 1.0f);
        PDEV_beginscene(dev);
        for (int g = 0; g < GROUPS; g++)
            PDEV_drawindexed(dev, PDEV_TRIANGLELIST, s.v.data(), (int)s.v.size(), s.idx[g].data(),
                             (int)s.idx[g].size(), 0);
        PDEV_endscene(dev);
    };
    frame();
    auto t0 = Clock::now();
    for (int f = 0; f < FRAMES; f++) frame();
    double fps = FRAMES / std::chrono::duration<double>(Clock::now() - t0).count();
    // GW_BENCH_SHOTS=folder writes the last frame of each renderer, to compare them by eye.
    if (const char* shots = getenv("GW_BENCH_SHOTS"))
        PPNG_write((std::string(shots) + "/raster_software.png").c_str(), target->pixels, W, H, W);
    PDEV_releasetexture(tex);
    PDEV_releaseviewport(vp);
    PDEV_release(dev);
    PVID_releasesurface(z);
    PVID_releasesurface(target);
    PVID_releasedisplay(display);
    return fps;
}

double benchgl(const Scene& s)
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
    {
        fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 0;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_Window* win = SDL_CreateWindow("bench", 0, 0, W, H, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext ctx = win ? SDL_GL_CreateContext(win) : nullptr;
    if (!ctx)
    {
        fprintf(stderr, "no GL context: %s\n", SDL_GetError());
        if (win) SDL_DestroyWindow(win);
        SDL_Quit();
        return 0;
    }
    SDL_GL_SetSwapInterval(0);
    static bool named = false;
    if (!named) fprintf(stderr, "GL renderer: %s\n", (const char*)glGetString(GL_RENDERER));
    named = true;
    // Render into a framebuffer object the size of the frame, as our device renders into memory.
    GLuint fbo = 0, colour = 0, depth = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, W, H);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, W, H);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    glViewport(0, 0, W, H);

    // The same screen vertices: position (x w, y w, z w, w) under a pixel-to-NDC projection, so
    // texturing is perspective-correct; colour = texture x diffuse plus specular.
    std::vector<float> pos(s.v.size() * 4), uv(s.v.size() * 2);
    std::vector<uint8_t> col(s.v.size() * 4), speccol(s.v.size() * 3);
    for (size_t i = 0; i < s.v.size(); i++)
    {
        const TLVertex& v = s.v[i];
        float w = 1.0f / v.rhw;
        pos[i * 4 + 0] = v.x * w;
        pos[i * 4 + 1] = v.y * w;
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
    glLoadIdentity();
    const float m[16] = {2.0f / W, 0, 0, 0, 0, -2.0f / H, 0, 0, 0, 0, 2, 0, -1, 1, -1, 1};
    glLoadMatrixf(m);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, TEX, TEX, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, s.texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_COLOR_SUM);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
    // The vertex and index data live in buffer objects, uploaded once.
    GLuint buffers[5];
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
    std::vector<size_t> groupstart;
    for (int g = 0; g < GROUPS; g++)
    {
        groupstart.push_back(allidx.size());
        allidx.insert(allidx.end(), s.idx[g].begin(), s.idx[g].end());
    }
    upload(4, GL_ELEMENT_ARRAY_BUFFER, allidx.data(), allidx.size() * 2);
    glClearColor(0x20 / 255.0f, 0x30 / 255.0f, 0x40 / 255.0f, 1);
    glClearDepth(1.0);
    uint32_t probe;
    auto frame = [&]
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (int g = 0; g < GROUPS; g++)
        {
            // Each group's vertices are one contiguous run: GL is told the range.
            auto [lo, hi] = std::minmax_element(s.idx[g].begin(), s.idx[g].end());
            glDrawRangeElements(GL_TRIANGLES, *lo, *hi, (GLsizei)s.idx[g].size(), GL_UNSIGNED_SHORT,
                                (const void*)(groupstart[g] * 2));
        }
        // Reading one pixel waits until the frame is finished.
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &probe);
    };
    frame();
    auto t0 = Clock::now();
    for (int f = 0; f < FRAMES; f++) frame();
    double fps = FRAMES / std::chrono::duration<double>(Clock::now() - t0).count();
    if (const char* shots = getenv("GW_BENCH_SHOTS"))
    {
        std::vector<uint32_t> rgba(W * H), argb(W * H);
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
            {
                uint32_t p = rgba[(H - 1 - y) * W + x]; // GL rows run bottom to top
                argb[y * W + x] = 0xFF000000u | ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
            }
        PPNG_write((std::string(shots) + "/raster_llvmpipe.png").c_str(), argb.data(), W, H, W);
    }
    glDeleteBuffers(5, buffers);
    glDeleteTextures(1, &tex);
    glDeleteRenderbuffers(1, &colour);
    glDeleteRenderbuffers(1, &depth);
    glDeleteFramebuffers(1, &fbo);
    SDL_GL_DeleteContext(ctx);
    SDL_DestroyWindow(win);
    SDL_Quit();
    return fps;
}
} // namespace

int main()
{
    int threads = PDEV_threads();
    // llvmpipe gets the same number of threads as our rasteriser.
    setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1); // GL needs the offscreen driver, whatever the caller set
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Scene s = makescene();
    // GW_BENCH_SOFTWAREONLY=1 skips the OpenGL half (for profiling our rasteriser alone).
    const char* only = getenv("GW_BENCH_SOFTWAREONLY");
    std::vector<double> oursfps, glfps, ratios;
    for (int r = 0; r < REPS; r++)
    {
        // Alternating keeps a busy machine's swings from favouring one side.
        oursfps.push_back(benchours(s, threads));
        glfps.push_back((only && only[0] == '1') ? 0.0 : benchgl(s));
        ratios.push_back(glfps.back() > 0 ? oursfps.back() / glfps.back() : 0.0);
    }
    double ours = median(oursfps), gl = median(glfps);
    printf("BENCH raster_threads %d threads\n", threads);
    printf("BENCH raster_software_fps %.1f fps\n", ours);
    printf("BENCH raster_llvmpipe_fps %.1f fps\n", gl);
    printf("BENCH raster_software_vs_llvmpipe %.3f ratio\n", median(ratios));
    return 0;
}
