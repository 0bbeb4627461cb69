// bench_pipeline.cpp: the software vertex pipeline on 100,000 vertices a frame (view transform,
// marking every face, light-free colour from the lit arrays, projection), in vertices a second,
// against a plain loop that only copies the same vertices into the screen buffers.
#include "core/maths.h"
#include "game/camera.h"
#include "render/pipeline.h"
#include "tests/renderfixture.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace
{
constexpr int GROUPS = 25;
constexpr int PERGROUP = 4000; // 25 x 4000 = 100,000 vertices a frame
constexpr int FRAMES = 40;
constexpr int RUNS = 7;

std::vector<TestGroup> buildgroups()
{
    std::vector<TestGroup> groups;
    for (int g = 0; g < GROUPS; g++)
    {
        std::vector<Float3> v;
        std::vector<uint16_t> f;
        // Each group is a flat sheet of 40 rows of 100 points, one unit deeper than the group
        // before. For example, i = 250 is column 50 of row 2: x = 15 - 15 = 0 and y = 0.6 - 6 =
        // -5.4.
        for (int i = 0; i < PERGROUP; i++)
            v.push_back({(float)(i % 100) * 0.3f - 15.0f, (float)(i / 100) * 0.3f - 6.0f, 20.0f + (float)g});
        // Indices count from the start of the group, so they fit 16 bits. The bound stops at i =
        // 3996, giving 1,333 faces and leaving vertex 3999 in none.
        for (int i = 0; i + 2 < PERGROUP; i += 3)
            f.insert(f.end(), {(uint16_t)i, (uint16_t)(i + 1), (uint16_t)(i + 2)});
        groups.emplace_back(std::move(v), std::move(f));
    }
    return groups;
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main()
{
    MATHS_buildsintable();
    TestMesh mesh(buildgroups());
    Viewer v{};
    v.angles[1] = 37;
    v.angles[2] = 211;
    v.position[0] = 1.5f;
    // 25 x 4000 x 40 = 4,000,000 vertices in each timed half of a run.
    const double vertices = (double)GROUPS * PERGROUP * FRAMES;

    std::vector<double> pipe, copy;
    // Being volatile, this makes the read of the buffer after each run count as used, so the
    // compiler cannot treat the results as unwanted.
    volatile float sink = 0;
    for (int run = 0; run < RUNS; run++)
    {
        auto t0 = std::chrono::steady_clock::now();
        for (int f = 0; f < FRAMES; f++)
        {
            // The view turns a little each frame, so no frame repeats the last. The mask keeps the
            // angle in 0 to 4095: 4094 + 3 would become 1. The angle carries on from run to run.
            v.angles[2] = (v.angles[2] + 3) & 4095;
            PIPE_viewtransform(&mesh.m, &v);
            PIPE_selectallfaces(&mesh.m);
            PIPE_setlitcolours(&mesh.m);
            PIPE_projectvertices(320, 240, &mesh.m);
        }
        auto t1 = std::chrono::steady_clock::now();
        for (int f = 0; f < FRAMES; f++)
            for (int g = 0; g < GROUPS; g++)
            {
                // The source is one array for the whole mesh, entered at the group's first vertex,
                // while the destination is a buffer for each group, so both use the same local
                // index i.
                const Float3* src = mesh.m.vertices + mesh.m.firstvertex[g];
                TLVertex* dst = mesh.m.verticesbuffer[g];
                for (int i = 0; i < PERGROUP; i++)
                {
                    dst[i].x = src[i].x;
                    dst[i].y = src[i].y;
                    // Adding the frame number makes each pass write different values, so the 40
                    // passes are not one copy repeated.
                    dst[i].z = src[i].z + (float)f;
                }
            }
        auto t2 = std::chrono::steady_clock::now();
        sink = sink + mesh.m.verticesbuffer[3][77].x;
        pipe.push_back(vertices / seconds(t0, t1));
        copy.push_back(vertices / seconds(t1, t2));
    }
    double p = median(pipe), c = median(copy);
    std::printf("BENCH pipeline_vertices_per_second %.0f vertices/s\n", p);
    std::printf("BENCH copy_vertices_per_second %.0f vertices/s\n", c);
    // Rates are the inverse of times, so copy over pipeline gives how many times longer the
    // pipeline takes: 400 million against 50 million a second would be 8.
    std::printf("BENCH pipeline_cost_over_copy %.2f ratio\n", c / p);
    // Vertex 77 is built with x of about 8.1, so seven runs sum to about 56.7 and the exit code is
    // 0. The test only gives sink a use.
    return sink == 12345.0f ? 1 : 0;
}
