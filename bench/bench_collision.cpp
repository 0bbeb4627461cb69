// bench_collision.cpp: floor-height and segment queries against the sample cavern room (about
// 2,000 faces): the game's floor query and its blast segment query through the block grid, and
// a brute-force scan of every face for comparison. Queries per second (medians of five runs) and
// the grid's speed-up as a ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/ascmesh.h"
#include "core/blasts.h"
#include "core/maths.h"
#include "core/mesh.h"
#include "core/meshnormals.h"
#include "core/oswin.h"
#include "core/surface.h"
#include "core/globals.h"
#include "world/collision.h"

namespace fs = std::filesystem;

namespace
{
const int QUERIES = 100000;

struct Query
{
    float p[3], q[3];
};

// Half the queries drop a vertical probe from above the floor, half are short moves in any
// direction; both in the room's box, from a fixed pseudo-random sequence.
std::vector<Query> makequeries(const RoomRecord& r)
{
    std::vector<Query> qs(QUERIES);
    unsigned s = 12345;
    auto rnd = [&]()
    {
        s = s * 1103515245u + 12345u;
        return (float)((s >> 8) & 0xFFFF) / 65535.0f;
    };
    for (int i = 0; i < QUERIES; i++)
    {
        Query& k = qs[i];
        for (int a = 0; a < 3; a++) k.q[a] = r.boxmin[a] + rnd() * r.extent[a];
        if (i % 2 == 0)
        {
            memcpy(k.p, k.q, sizeof k.p);
            k.q[1] = r.boxmax[1] - 1.0f;
            k.p[1] = r.boxmin[1] - 1.0f;
        }
        else
            for (int a = 0; a < 3; a++) k.p[a] = k.q[a] + (rnd() - 0.5f) * 40.0f;
    }
    return qs;
}

bool facetri(const Mesh& m, int f, float tri[9])
{
    for (int c = 0; c < 3; c++)
    {
        const Float3& v = m.vertices[m.truefaces[3 * f + c]];
        tri[3 * c] = v.x;
        tri[3 * c + 1] = v.y;
        tri[3 * c + 2] = v.z;
    }
    return true;
}

// The game's segment query: a blast moving from q to p, stopped by the nearest face listed in the
// cell of q, else in that of p. The blast is set afresh for every query.
int gridquery(const Query& k)
{
    Blast b{};
    b.room = 0;
    memcpy(b.previous, k.q, sizeof b.previous);
    memcpy(b.position, k.p, sizeof b.position);
    for (int a = 0; a < 3; a++) b.direction[a] = k.p[a] - k.q[a];
    return COLL_blasthitroom(&b);
}

// Nearest hit to q among all faces of the room.
int brutequery(RoomRecord& r, const Query& k)
{
    int best = -1;
    float bestd = 1e30f;
    for (int f = 0; f < r.mesh->nooffaces; f++)
    {
        float tri[9], hit[3];
        facetri(*r.mesh, f, tri);
        if (!MATHS_segmenttriangle(k.q, k.p, tri, tri + 3, tri + 6, hit)) continue;
        float d = (hit[0] - k.q[0]) * (hit[0] - k.q[0]) + (hit[1] - k.q[1]) * (hit[1] - k.q[1]) +
                  (hit[2] - k.q[2]) * (hit[2] - k.q[2]);
        if (d < bestd) bestd = d, best = f;
    }
    return best;
}

template <class F> double rate(int count, F fn)
{
    std::vector<double> runs;
    volatile int sink = 0;
    for (int rep = 0; rep < 5; rep++)
    {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < count; i++) sink = sink + fn(i);
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        runs.push_back(count / s);
    }
    std::sort(runs.begin(), runs.end());
    return runs[2];
}
} // namespace

int main()
{
    fs::path dir = fs::temp_directory_path() / ("gw_bench_collision_" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::path src = fs::path(GW_CONTENT_DIR) / "data/World/OLDMOGALATH/ready/cavern.asc";
    fs::copy_file(src, dir / "cavern.asc", fs::copy_options::overwrite_existing);
    fs::current_path(dir);
    LOG_open((dir / "debug.log").string().c_str());
    MATHS_buildsintable();

    Mesh* mesh = &roommesh[0];
    READ_loaddata("cavern.asc", mesh);
    MSH_buildtruefaces(mesh);
    if (mesh->nooffaces <= 0 || !mesh->truefaces)
    {
        fprintf(stderr, "bench_collision: cannot read %s\n", src.string().c_str());
        return 1;
    }
    surfacestatics[0].collidable = 1;
    for (int g = 0; g < MSH_MAXGROUPS; g++) mesh->texflags[g] = 0;
    RoomRecord& r = Room[0];
    r.mesh = mesh;
    COLL_buildadjacency(mesh);
    COLL_roombounds(0);
    COLL_choosegrid(0);
    COLL_fillgrid(0);

    std::vector<Query> qs = makequeries(r);
    // Floor heights start from a floor face found through the grid.
    int start = -1;
    for (int i = 0; i < QUERIES && start < 0; i += 2) start = gridquery(qs[i]);
    double floorrate = rate(QUERIES,
                            [&](int i)
                            {
                                const Query& k = qs[i];
                                return (int)COLL_floorheight(3 * start, 0, k.q[0], k.q[1], k.q[2], 0.0f);
                            });
    double gridrate = rate(QUERIES, [&](int i) { return gridquery(qs[i]); });
    // The brute-force scan is far slower; a tenth of the queries give its rate.
    double bruterate = rate(QUERIES / 10, [&](int i) { return brutequery(r, qs[i]); });

    int agree = 0;
    for (int i = 0; i < 2000; i++) agree += gridquery(qs[i]) == brutequery(r, qs[i]);

    printf("BENCH collision_faces %d faces\n", mesh->nooffaces);
    printf("BENCH collision_grid_cells %d cells\n", r.griddim[0] * r.griddim[1] * r.griddim[2]);
    printf("BENCH collision_floorheight %.0f queries/s\n", floorrate);
    printf("BENCH collision_segment_blasthitroom %.0f queries/s\n", gridrate);
    printf("BENCH collision_segment_bruteforce %.0f queries/s\n", bruterate);
    printf("BENCH collision_blasthitroom_over_bruteforce %.2f ratio\n", gridrate / bruterate);
    printf("BENCH collision_blasthitroom_agreement %.1f percent\n", agree / 20.0);

    COLL_freeblocks(0);
    MSH_adjfacesfree(mesh);
    MSH_meshfree(mesh);
    LOG_close();
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    return 0;
}
