// gen_clouds.cpp: the cloud layer's content: the shared cloud mesh (one flat 2 x 2 quad seen
// from below), the two cloud textures, three soft target images and each world's "clouds.txt":
// GORIKA's field drifts in the sky over its hall's skylight, OLDMOGALATH's fields over its gallery
// take a count above their cells, a direction word outside the eight, and NW and E drifts.
#include <cmath>
#include <string>
#include <vector>

#include "gen.h"

namespace
{
// A soft round blob of brightness 255 at its centre (cx, cy), radius r, on 0.
uint8_t blob(int x, int y, double cx, double cy, double r)
{
    double d2 = ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (r * r);
    return (uint8_t)std::lround(255.0 * std::exp(-d2));
}

std::vector<uint8_t> target(double cx, double cy, double r, double cx2, double cy2, double r2)
{
    std::vector<uint8_t> px(64 * 64 * 3);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++)
        {
            int v = blob(x, y, cx, cy, r) + blob(x, y, cx2, cy2, r2);
            for (int c = 0; c < 3; c++) px[(size_t)(3 * (y * 64 + x) + c)] = (uint8_t)(v > 255 ? 255 : v);
        }
    return px;
}

// The quad x -1..1, z -1..1 at y 0, its stored corners wound so the normal points down; the
// text's Y holds the engine's z and its Z the engine's y, corners stored (A, C, B).
std::string cloudmesh()
{
    const double c[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}; // (x, z)
    std::string s = "Named Object: \"cloud1\"\nTri-mesh, Vertices: 4    Faces: 2\nVertex list:\n";
    for (int i = 0; i < 4; i++) s += gen_fmt("Vertex %d: X: %f Y: %f Z: %f\n", i, c[i][0], c[i][1], 0.0);
    // Stored (0, 1, 2) and (0, 2, 3) face down: file A = stored 0, C = stored 1, B = stored 2.
    s += "Face list:\nFace 0: A: 0 B: 2 C: 1\nFace 1: A: 0 B: 3 C: 2\n";
    auto uv = [&](int i) { return gen_fmt("%f %f", (c[i][0] + 1) / 2, (c[i][1] + 1) / 2); };
    s += "Texture 0: 0 " + uv(0) + " " + uv(2) + " " + uv(1) + "\n";
    s += "Texture 1: 0 " + uv(0) + " " + uv(3) + " " + uv(2) + "\n";
    return s;
}

std::string field(int count, int height, int x0, int z0, int sx, int sz, int nx, int nz, const char* dir,
                  double speed, const char* spin, int type)
{
    return gen_fmt("\n\nclouds %d\nheight %d\nx0 %d\nz0 %d\nxsize %d\nzsize %d\nxcells %d\nzcells %d\n"
                   "direction %s\nspeed %f\nspin %s\ntype %d",
                   count, height, x0, z0, sx, sz, nx, nz, dir, speed, spin, type);
}

const char* const head = "TARGETS 3\ntarget cloudsoft\ntarget cloudpair\ntarget cloudwide\n\n"
                         "TYPES 2\ntype white\ntargets 1 2 3 2\ntype black\ntargets 3 1 2 1\n\n";

void gen_clouds()
{
    gen_text("data/clouds/asc/cloud1.asc", cloudmesh());
    gen_bytes("data/clouds/cloudsoft.raw", target(32, 32, 18, 32, 32, 1));
    gen_bytes("data/clouds/cloudpair.raw", target(20, 28, 12, 44, 36, 10));
    gen_bytes("data/clouds/cloudwide.raw", target(32, 24, 26, 30, 44, 8));
    // The textures the types start from: a dark blob on white for the multiplying type, a light
    // blob on black for the adding one.
    std::vector<uint32_t> dark(64 * 64), light(64 * 64);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++)
        {
            uint32_t v = blob(x, y, 32, 32, 20);
            light[(size_t)(y * 64 + x)] = v * 0x010101u;
            dark[(size_t)(y * 64 + x)] = (255 - v / 2) * 0x010101u;
        }
    gen_bmp24("data/clouds/black0.bmp", 64, 64, dark);
    gen_bmp24("data/clouds/white0.bmp", 64, 64, light);

    // GORIKA: two fields over the hall's glass skylight (x 750..1050, z 150..380 in the ceiling at
    // 210) and round it, at heights 280 and 330 (the clouds 255 to 345 up), drifting east at two
    // speeds, of the adding type, so that they are seen in the sky through the glass and nowhere
    // else: its light blobs stay light against the sky colour. The multiplying type's dark blob
    // morphs toward the light targets, and the morph keeps the white round it, so within a few
    // hundred frames it would multiply by white and show nothing. Sixty clouds in all, so that the
    // level's start takes as many random numbers as it always has.
    gen_text("data/World/GORIKA/clouds.txt", std::string(head) + "FIELDS 2" +
                                                 field(30, 280, 600, 530, 100, 100, 6, 5, "E", 2.0, "on", 2) +
                                                 field(30, 330, 600, 530, 100, 100, 6, 5, "E", 3.0, "on", 2));
    // OLDMOGALATH: over the gallery (x 300..1100, z 420..880): 50 clouds asked of 20 cells going NW,
    // a field with a direction word outside the eight (still), and one going E.
    gen_text("data/World/OLDMOGALATH/clouds.txt",
             std::string(head) + "FIELDS 3" + field(50, 220, 300, 880, 160, 115, 5, 4, "NW", 1.5, "on", 2) +
                 field(4, 200, 300, 880, 400, 230, 2, 2, "UP", 1.0, "off", 1) +
                 field(6, 230, 300, 880, 200, 230, 4, 2, "E", 3.0, "on", 1));
}
} // namespace

GEN_REGISTER("36clouds", gen_clouds);
