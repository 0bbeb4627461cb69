// gen_scenery.cpp: the creature shadow blob (a flat disc and its dark-centred texture) and the
// scenery type 1 of each world: a pale dome round the viewer, seen only where no room face covers
// it, that lives a few seconds in GORIKA and for good in OLDMOGALATH.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gen.h"
#include "gen_worlds.h"

namespace
{
struct P3
{
    double x, y, z; // engine axes: y up
};

struct Tri
{
    P3 c[3];
    double uv[3][2];
};

// An .asc file of one texture; file Y and Z are engine z and y.
std::string ascfile(const char* name, const std::vector<Tri>& tris)
{
    std::string s = gen_fmt("Named Object: \"%s\"\n", name);
    const int nf = (int)tris.size();
    s += gen_fmt("Tri-mesh, Vertices: %d    Faces: %d\nVertex list:\n", nf * 3, nf);
    int v = 0;
    for (const Tri& t : tris)
        for (int c = 0; c < 3; c++)
            s += gen_fmt("Vertex %d: X: %f Y: %f Z: %f\n", v++, t.c[c].x, t.c[c].z, t.c[c].y);
    s += "Face list:\n";
    // File corner A is stored 0, B stored 2, C stored 1.
    for (int i = 0; i < nf; i++) s += gen_fmt("Face %d: A: %d B: %d C: %d\n", i, 3 * i, 3 * i + 2, 3 * i + 1);
    for (int i = 0; i < nf; i++)
    {
        const Tri& t = tris[i];
        s += gen_fmt("Texture %d: 0 %f %f %f %f %f %f\n", i, t.uv[0][0], t.uv[0][1], t.uv[2][0], t.uv[2][1],
                     t.uv[1][0], t.uv[1][1]);
    }
    return s;
}

// The blob: a fan of 12 triangles in the x-z plane about the origin, radius 8, facing up. With the
// creature scale (about 0.05 x width + 0.2 across, 0.1 x depth + 0.2 along) it spreads over the
// sample figures' footprint of about 19 x 9.
std::vector<Tri> disc()
{
    const int n = 12;
    const double r = 8.0, pi = 3.14159265358979323846;
    std::vector<Tri> t;
    for (int i = 0; i < n; i++)
    {
        const double a0 = 2.0 * pi * i / n, a1 = 2.0 * pi * (i + 1) / n;
        const P3 c{0, 0, 0}, p0{r * std::cos(a0), 0, r * std::sin(a0)},
            p1{r * std::cos(a1), 0, r * std::sin(a1)};
        // (p1 - c) x (p0 - c) points up.
        t.push_back(Tri{{c, p1, p0},
                        {{0.5, 0.5},
                         {0.5 + 0.5 * std::cos(a1), 0.5 + 0.5 * std::sin(a1)},
                         {0.5 + 0.5 * std::cos(a0), 0.5 + 0.5 * std::sin(a0)}}});
    }
    return t;
}

// The dome: the upper half of a sphere of radius 4000 in the file (40 once the scenery loader
// scales it by 0.01), in 6 rings of 16, its faces turned toward the centre.
std::vector<Tri> dome()
{
    const int rings = 6, segments = 16;
    const double r = 4000.0, pi = 3.14159265358979323846;
    auto at = [&](int ring, int seg)
    {
        const double up = 0.5 * pi * ring / rings, round = 2.0 * pi * seg / segments;
        return P3{r * std::cos(up) * std::cos(round), r * std::sin(up), r * std::cos(up) * std::sin(round)};
    };
    auto uv = [&](int ring, int seg, double out[2])
    {
        out[0] = (double)seg / segments;
        out[1] = 1.0 - (double)ring / rings;
    };
    std::vector<Tri> t;
    for (int ring = 0; ring < rings; ring++)
        for (int seg = 0; seg < segments; seg++)
        {
            // (c1 - c0) x (c2 - c0) points toward the centre.
            const int corners[2][3][2] = {{{ring, seg}, {ring, seg + 1}, {ring + 1, seg}},
                                          {{ring, seg + 1}, {ring + 1, seg + 1}, {ring + 1, seg}}};
            for (int k = 0; k < (ring + 1 == rings ? 1 : 2); k++)
            {
                Tri tri{};
                for (int c = 0; c < 3; c++)
                {
                    tri.c[c] = at(corners[k][c][0], corners[k][c][1]);
                    uv(corners[k][c][0], corners[k][c][1], tri.uv[c]);
                }
                t.push_back(tri);
            }
        }
    return t;
}

void gen_scenery()
{
    gen_text("data/objects/shadow/asc/shadow1.asc", ascfile("shadow1", disc()));
    // Multiplied into the floor: dark in the middle, white (no change) at the rim.
    const int n = 32;
    std::vector<uint32_t> blob((size_t)(n * n));
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++)
        {
            const double dx = (x + 0.5) / n - 0.5, dy = (y + 0.5) / n - 0.5;
            const double d = std::min(1.0, std::sqrt(dx * dx + dy * dy) / 0.5);
            const int v = (int)std::lround(90.0 + 165.0 * d * d);
            blob[(size_t)(y * n + x)] = (uint32_t)(v << 16 | v << 8 | v);
        }
    gen_bmp24("data/objects/shadow/textures/shadow0.bmp", n, n, blob);

    // A pale, bright lime, unlike any sky of the sample rooms.
    std::vector<uint32_t> pale(16 * 16);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) pale[(size_t)(y * 16 + x)] = ((x / 4 + y / 4) & 1) ? 0xF0FFC8 : 0xE4FFB4;
    gen_bmp24("data/textures/glint0.bmp", 16, 16, pale);

    const std::string mesh = ascfile("glint", dome());
    for (int w = 0; w < GEN_NWORLDS; w++)
    {
        const char* world = GEN_WORLDS[w];
        // Column 9 is the life in frames: the dome goes while a run watches in GORIKA and stays in
        // OLDMOGALATH, where it never turns either.
        const int life = std::string(world) == "GORIKA" ? 300 : -1;
        gen_text(gen_fmt("data/World/%s/scenery/objects.txt", world),
                 gen_fmt("Scenery_types 1\nno name frames r1 r2 i1 textures r3 life frame\n"
                         "1 glint 1 0.0 0.0 0 1 0.0 %d 0\n",
                         life));
        gen_text(gen_fmt("data/World/%s/scenery/asc/glint.asc", world), mesh);
    }
}
} // namespace

GEN_REGISTER("62scenery", gen_scenery);
