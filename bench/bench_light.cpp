// bench_light.cpp: static relighting of a 2,000-face room (a 25 x 40 grid of
// quads with six lights gathered from the room and a linked room); prints the
// median over several repetitions of vertices lit per second.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "core/maths.h"
#include "core/mesh.h"
#include "world/light.h"
#include "world/rooms.h"

int main()
{
    MATHS_buildsintable();
    const int NX = 25, NZ = 40;
    // These vectors own the storage that the global mesh only points at, so they must not grow or
    // be destroyed while the relighting runs.
    std::vector<Float3> verts, rgb, specbuf, normal;
    // Both loops include the far edge: 26 x 41 gives 1,066 vertices for the 25 x 40 quads.
    for (int z = 0; z <= NZ; z++)
        for (int x = 0; x <= NX; x++)
        {
            // A small ripple from 0 to 10, for example x = 3, z = 2 gives 27 % 11 = 5. The normals
            // stay straight up regardless of it.
            float h = (float)((x * 7 + z * 3) % 11);
            verts.push_back({x * 40.0f, h, z * 25.0f});
            normal.push_back({0.0f, 1.0f, 0.0f});
        }
    rgb.assign(verts.size(), Float3{});
    specbuf.assign(verts.size(), Float3{});
    Mesh& m = roommesh[0];
    m = Mesh{};
    m.vertices = verts.data();
    m.noofvertices = (int)verts.size();
    // Only the face count is given (2 x 25 x 40 = 2,000); no index list is attached here.
    m.nooffaces = 2 * NX * NZ;
    m.maxtextures = 1;
    m.texvertcount[0] = m.noofvertices;
    m.rgb[0] = rgb.data();
    m.specular[0] = specbuf.data();
    m.normal[0] = normal.data();

    noofrooms = 2;
    static RoomLight lights[2][MAXROOMLIGHTS];
    for (auto& room : lights)
        for (RoomLight& l : room) l.index = -1;
    const float pos[6][3] = {{100, 80, 100}, {900, 60, 200}, {500, 120, 500},
                             {200, 40, 900}, {800, 90, 800}, {400, 70, 300}};
    for (int i = 0; i < 6; i++)
    {
        // Lights 0 to 3 fill room 0's slots 0 to 3, and lights 4 and 5 fill room 1's slots 0 and
        // 1. The two nooflights values below must match this split.
        RoomLight& l = lights[i < 4 ? 0 : 1][i % 4];
        l.index = i % 4;
        for (int a = 0; a < 3; a++)
        {
            l.xyzposition[a] = pos[i][a];
            l.rgbcolor[a] = l.rgbcolor2[a] = 0.3f + 0.1f * a;
        }
        l.brightness = 500;
    }
    Room[0].light = lights[0];
    Room[0].nooflights = 4;
    Room[1].light = lights[1];
    Room[1].nooflights = 2;
    Room[0].linkrecord[0] = &Room[1];
    Room[0].linkroom[0] = 1;

    const int reps = 7, passes = 200;
    std::vector<double> rates;
    for (int r = 0; r < reps; r++)
    {
        auto t0 = std::chrono::steady_clock::now();
        for (int p = 0; p < passes; p++) LIGHT_relightall(&m, 1);
        auto t1 = std::chrono::steady_clock::now();
        double s = std::chrono::duration<double>(t1 - t0).count();
        // One repetition covers 1,066 x 200 = 213,200 vertices.
        rates.push_back((double)m.noofvertices * passes / s);
    }
    std::sort(rates.begin(), rates.end());
    std::printf("BENCH light_static_relight %.0f vertices/s\n", rates[reps / 2]);

    Room[0].light = Room[1].light = nullptr;
    Room[0].nooflights = Room[1].nooflights = 0;
    Room[0].linkrecord[0] = nullptr;
    // Drops the pointers into the local vectors before they are destroyed on return.
    m = Mesh{};
    return 0;
}
