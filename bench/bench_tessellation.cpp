// bench_tessellation.cpp: the per-frame tessellation and reflections, on the sample hall's pool
// seen from the reset point and on a 2,000-face water group with the eye 10, 100 and 1,000 units
// above it (microseconds a frame, faces the copy gains), and the hall's whole room preparation
// with and without its tessellated groups. Medians of several runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/maths.h"
#include "core/mesh.h"
#include "core/oswin.h"
#include "core/surface.h"
#include "core/viewer.h"
#include "game/camera.h"
#include "core/globals.h"
#include "game/start.h"
#include "platform/system.h"
#include "render/pipeline.h"
#include "render/tessellation.h"
#include "tests/renderfixture.h"
#include "world/collision.h"
#include "world/light.h"
#include "world/rooms.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace
{
// Takes its own copy, so sorting leaves the caller's samples in order. With the default five runs
// the result is element 2, the third smallest; an even count gives the upper of the two middle
// values. The vector must not be empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Microseconds a frame of fn, median of runs of `frames` frames.
template <class F> double perframe(F fn, int frames = 200, int runs = 5)
{
    std::vector<double> us;
    for (int r = 0; r < runs; r++)
    {
        auto t0 = Clock::now();
        // All calls of a run sit between two clock readings, so the cost of reading the clock is
        // spread over `frames`. Nothing is reset between calls: each one works on the state the
        // last one left.
        for (int f = 0; f < frames; f++) fn();
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / frames);
    }
    return median(us);
}

// Sums, over the groups with a tessellated copy, the copy's triangles (three indices each) minus
// the group's own faces. The counts are those of the latest tessellation, so call it after one has
// run.
int tessfaces(const Mesh* m)
{
    int n = 0;
    for (int g = 0; g < m->maxtextures; g++)
        if (m->tessellated[g] > 0) n += m->tessindexcount[g] / 3 - m->texfacecount[g];
    return n;
}

void tessellateandreflect(Mesh* m)
{
    MULTI_screentessellation(m);
    MULTI_animatereflections(m);
}

// Step 13 of the frame for one room.
void preparestep(Mesh* mesh, int room, bool withtessellation)
{
    // The steps work on shared mesh state in sequence. The tessellated part has its own colouring,
    // lighting, transform and projection, and the fog colours come last in both variants, so the
    // two timings differ only by the bracketed block.
    Viewer* v = &viewer[playerno];
    PIPE_cullbyheading(mesh);
    PIPE_viewtransformused(mesh, v);
    LIGHT_applydynamic(mesh, room);
    PIPE_setlitcolours(mesh);
    PIPE_projectwithextras(320.0f, 240.0f, mesh);
    if (withtessellation && mesh->tessellatedmesh)
    {
        MULTI_screentessellation(mesh);
        PIPE_setblackcolours(mesh);
        LIGHT_lighttessellation(mesh, room);
        MULTI_animatereflections(mesh);
        PIPE_viewtransformtessellated(mesh, v);
        PIPE_projecttessellated(320.0f, 240.0f, mesh);
    }
    PIPE_setfogcolours(mesh);
}

void samplehall()
{
    // mkdtemp writes the folder's final name over the X's, so this has to be a writable array.
    char tmpl[] = "/tmp/gw_benchtess_XXXXXX";
    if (!mkdtemp(tmpl)) return;
    fs::path dir = tmpl;
    fs::copy(GW_CONTENT_DIR, dir, fs::copy_options::recursive);
    fs::current_path(dir);
    LOG_open("debug.log");
    strcpy(worldname, "OLDMOGALATH");
    START_initialise();
    START_InitLevelA();
    START_InitLevelB();
    START_InitLevelC();
    START_InitLevelD();
    OSWIN_InitLevel();
    Mesh* hall = &roommesh[0];
    VIEWER_reset(&viewer[playerno]);
    printf("BENCH tess_pool %.2f us\n", perframe([&] { tessellateandreflect(hall); }));
    // Reads the counts left by the last timed frame above.
    printf("BENCH tess_pool_facesadded %d faces\n", tessfaces(hall));
    double with = perframe([&] { preparestep(hall, 0, true); });
    double without = perframe([&] { preparestep(hall, 0, false); });
    printf("BENCH tess_hallstep13_with %.2f us\n", with);
    printf("BENCH tess_hallstep13_without %.2f us\n", without);
    GAME_freelevel();
    LOG_close();
    // Leaves the temporary folder before deleting it, since it is still the working directory; the
    // log inside it is closed first.
    fs::current_path("/");
    fs::remove_all(dir);
}

// A reflective water group of 2,000 faces: a 25 x 40 grid of 20-unit squares.
void watergrid()
{
    const int NX = 25, NZ = 40;
    std::vector<Float3> v;
    std::vector<uint16_t> f;
    for (int z = 0; z <= NZ; z++)
        for (int x = 0; x <= NX; x++) v.push_back({x * 20.0f, 0.0f, z * 20.0f});
    for (int z = 0; z < NZ; z++)
        for (int x = 0; x < NX; x++)
        {
            // For x = 0, z = 0 the corners are 0, 1, 27 and 26, giving triangles 0-1-27 and
            // 0-27-26 that share the diagonal. The grid has 26 x 41 = 1066 vertices, well within
            // 16-bit indices.
            uint16_t a = (uint16_t)(z * (NX + 1) + x), b = (uint16_t)(a + 1), c = (uint16_t)(a + NX + 2),
                     d = (uint16_t)(a + NX + 1);
            f.insert(f.end(), {a, b, c, a, c, d});
        }
    TestMesh t({TestGroup(v, f)});
    Mesh& m = t.m;
    noofsurfacestatics = 2;
    surfacestatics[1] = Surface{};
    surfacestatics[1].animation = SANIM_WATER;
    m.texflags[0] = 1 << 24;
    m.multitexmode[0] = 2;
    std::vector<Float3> normals(v.size(), Float3{0, 1, 0});
    m.normal[0] = normals.data();
    COLL_buildadjacency(&m);
    MULTI_initialisescreentessellation(&m, 100.0f);
    for (float height : {10.0f, 100.0f, 1000.0f})
    {
        // Half the grid's extent: 250 of 500 units in x and 400 of 800 in z, so the eye is over
        // the centre.
        viewer[playerno].position[0] = NX * 10.0f;
        viewer[playerno].position[1] = height;
        viewer[playerno].position[2] = NZ * 10.0f;
        double us = perframe([&] { tessellateandreflect(&m); }, 50);
        printf("BENCH tess_water2000_eye%d %.2f us\n", (int)height, us);
        printf("BENCH tess_water2000_eye%d_facesadded %d faces\n", (int)height, tessfaces(&m));
    }
    MULTI_initialisescreentessellationfree(&m);
    // The normals belong to the local vector, so the mesh lets go of them before it is destroyed.
    m.normal[0] = nullptr;
    MSH_adjfacesfree(&m);
}
} // namespace

int main()
{
    PSYS_resetsteps();
    // watergrid runs before any of the game's start-up calls, so the sine table is built here
    // first.
    MATHS_buildsintable();
    watergrid();
    samplehall();
    return 0;
}
