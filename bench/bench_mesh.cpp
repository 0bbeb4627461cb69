// bench_mesh.cpp: loading and writing a 20,000-face room mesh from its ".asc" text source
// (weld, grouping and the shared-vertex map included) against the same from its precalculated
// ".msh" file. Prints the median of several runs of each path and their ratio.
#include "core/ascmesh.h"
#include "core/meshfiles.h"
#include "core/meshnormals.h"
#include "core/oswin.h"
#include "core/globals.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

// A 100 x 100 grid of quads (20,000 faces) in four textures, one UV per grid point.
static void BENCH_writeroom(const char* path)
{
    // 100 cells need 101 points a side, so the file lists 10,201 vertices.
    const int cells = 100, side = cells + 1;
    FILE* f = fopen(path, "w");
    if (!f) exit(1);
    fprintf(f, "Named Object: \"bench\"\n");
    fprintf(f, "Tri-mesh, Vertices: %d    Faces: %d\n", side * side, 2 * cells * cells);
    fprintf(f, "Vertex list:\n");
    for (int j = 0; j < side; j++)
        for (int i = 0; i < side; i++)
            fprintf(f, "Vertex %d: X: %f Y: %f Z: %f\n", j * side + i, i * 0.5f, j * 0.5f,
                    0.01f * ((i * j) % 7));
    fprintf(f, "Face list:\n");
    int face = 0;
    for (int j = 0; j < cells; j++)
        for (int i = 0; i < cells; i++)
        {
            // Uses the same row-by-row numbering as the vertex list: i = 2, j = 1 gives a = 103, b
            // = 104, c = 204, d = 205. The two faces are then (103, 104, 205) and (103, 205, 204),
            // sharing the diagonal from a to d.
            const int a = j * side + i, b = a + 1, c = a + side, d = c + 1;
            fprintf(f, "Face %d: A: %d B: %d C: %d\n", face++, a, b, d);
            fprintf(f, "Face %d: A: %d B: %d C: %d\n", face++, a, d, c);
        }
    // The counter restarts so that each texture line carries the number of its face. The loops
    // must therefore visit the cells in the same order as above, and list the corners in the same
    // order too.
    face = 0;
    for (int j = 0; j < cells; j++)
        for (int i = 0; i < cells; i++)
        {
            // Splits the grid into four 50 x 50 blocks of 5,000 faces each: cell (60, 20) gets 1 +
            // 0 = 1 and cell (10, 70) gets 0 + 2 = 2.
            const int tex = (i / 50) + 2 * (j / 50);
            // The coordinates come from the grid position, so neighbouring cells agree at a shared
            // point: cell 9's u1 and cell 10's u0 are both 10 x 0.1.
            const float u0 = i * 0.1f, u1 = (i + 1) * 0.1f, v0 = j * 0.1f, v1 = (j + 1) * 0.1f;
            fprintf(f, "Texture %d: %d %f %f %f %f %f %f\n", face++, tex, u0, v0, u1, v0, u1, v1);
            fprintf(f, "Texture %d: %d %f %f %f %f %f %f\n", face++, tex, u0, v0, u1, v1, u0, v1);
        }
    fclose(f);
}

static double BENCH_seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty.
static double BENCH_median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int main()
{
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/gw_bench_mesh_XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const fs::path dir = pattern, oldcwd = fs::current_path();
    fs::current_path(dir);
    LOG_open("debug.log");
    snprintf(worldname, sizeof worldname, "bench");
    // fopen does not create folders, so this comes before the room is written.
    fs::create_directories("data/World/bench/ready");
    BENCH_writeroom("data/World/bench/ready/room.asc");
    const char* asc = "data\\World\\bench\\ready\\room.asc";
    const char* msh = "data\\World\\bench\\ready\\room.msh";

    static Mesh mesh;
    std::vector<double> text, precalculated;
    for (int run = 0; run < 3; run++)
    {
        auto start = std::chrono::steady_clock::now();
        if (!READ_loaddata(asc, &mesh)) return 1;
        MSH_setvertexbufferuvs(&mesh);
        MSH_buildtruefaces(&mesh);
        // Saving is part of the timed work, and it also leaves the file that the second loop
        // reads, so the two loops cannot change places.
        MSH_savemsh(msh, &mesh);
        text.push_back(BENCH_seconds(start));
        // The clock has already been read, so releasing the mesh is not counted.
        MSH_meshfree(&mesh);
    }
    for (int run = 0; run < 7; run++)
    {
        auto start = std::chrono::steady_clock::now();
        if (!MSH_loadmsh(msh, &mesh)) return 1;
        // Writes back over the file just loaded, so the next run reads what this one saved.
        MSH_savemsh(msh, &mesh);
        precalculated.push_back(BENCH_seconds(start));
        MSH_meshfree(&mesh);
    }
    const double t = BENCH_median(text), p = BENCH_median(precalculated);
    printf("BENCH mesh_asc_load_write %.3f ms\n", t * 1000.0);
    printf("BENCH mesh_msh_load_write %.3f ms\n", p * 1000.0);
    printf("BENCH mesh_asc_over_msh %.1f ratio\n", t / p);
    LOG_close();
    fs::current_path(oldcwd);
    fs::remove_all(dir);
    return 0;
}
