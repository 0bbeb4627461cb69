// gen_cursors.cpp: the sample cursor types, "cursors.txt" (one row per value, one column per
// type): type 1 the light marker, a spinning diamond in its own warm colour; type 2 the waypoint
// marker, a flatter spinning diamond shown green or red. Each has two frames, the second a little
// larger, so the blend between them shows, and one texture.
#include <string>
#include <vector>

#include "gen.h"

namespace
{
struct CursorDef
{
    const char* name;
    double blendsteps;
    int framerate;
    int spinrate;
    int colourmode; // -101: drawn in its own colour
    double colour[3];
    double radius, height; // half width and half height of frame 1
    uint32_t tint;
};

const CursorDef types[] = {
    {"lightmark", 3.0, 5, 40, -101, {1.0, 0.85, 0.3}, 4.0, 6.0, 0xFFD060},
    {"waymark", 3.0, 5, 80, 0, {0.3, 1.0, 0.3}, 6.0, 3.0, 0x60FF60},
};
constexpr int FRAMES = 2;

// Frame k: a diamond, wound outward, growing a quarter from frame to frame.
std::string frameasc(const std::string& objname, const CursorDef& d, int k)
{
    const double g = 1.0 + 0.25 * (k - 1);
    const double r = d.radius * g, h = d.height * g;
    // Engine axes, y up.
    const double v[6][3] = {{r, 0, 0}, {-r, 0, 0}, {0, h, 0}, {0, -h, 0}, {0, 0, r}, {0, 0, -r}};
    const int f[8][3] = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4},
                         {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
    std::string s =
        gen_fmt("Named Object: \"%s\"\nTri-mesh, Vertices: 6    Faces: 8\nVertex list:\n", objname.c_str());
    // The file's Y is the engine's z and its Z the engine's y; its corners B and C are swapped.
    for (int i = 0; i < 6; i++) s += gen_fmt("Vertex %d: X: %f Y: %f Z: %f\n", i, v[i][0], v[i][2], v[i][1]);
    s += "Face list:\n";
    for (int i = 0; i < 8; i++) s += gen_fmt("Face %d: A: %d B: %d C: %d\n", i, f[i][0], f[i][2], f[i][1]);
    for (int i = 0; i < 8; i++) s += gen_fmt("Texture %d: 0 0.0 0.0 1.0 0.0 1.0 1.0\n", i);
    return s;
}

void gen_cursors()
{
    const int n = (int)(sizeof types / sizeof types[0]);
    std::string s = gen_fmt("cursors %d\n", n);
    auto row = [&](const char* label, auto value)
    {
        s += label;
        for (int i = 0; i < n; i++)
        {
            s += ' ';
            s += value(types[i], i);
        }
        s += "\n";
    };
    auto I = [](int v) { return gen_fmt("%d", v); };
    auto F = [](double v) { return gen_fmt("%.4f", v); };
    row("number", [&](const CursorDef&, int i) { return I(i + 1); });
    row("name", [](const CursorDef& d, int) { return std::string(d.name); });
    row("frames", [&](const CursorDef&, int) { return I(FRAMES); });
    row("blendsteps", [&](const CursorDef& d, int) { return F(d.blendsteps); });
    row("speed", [&](const CursorDef&, int) { return F(0.0); });
    row("framerate", [&](const CursorDef& d, int) { return I(d.framerate); });
    row("textures", [&](const CursorDef&, int) { return I(1); });
    row("spare", [&](const CursorDef&, int) { return F(0.0); });
    row("copied", [&](const CursorDef&, int) { return I(0); });
    row("spin", [&](const CursorDef& d, int) { return I(d.spinrate); });
    row("colourmode", [&](const CursorDef& d, int) { return I(d.colourmode); });
    row("spare", [&](const CursorDef&, int) { return I(0); });
    row("red", [&](const CursorDef& d, int) { return F(d.colour[0]); });
    row("green", [&](const CursorDef& d, int) { return F(d.colour[1]); });
    row("blue", [&](const CursorDef& d, int) { return F(d.colour[2]); });
    row("spare", [&](const CursorDef&, int) { return I(0); });
    row("spare", [&](const CursorDef&, int) { return I(0); });
    row("scale", [&](const CursorDef&, int) { return F(1.0); });
    row("spare", [&](const CursorDef&, int) { return F(0.0); });
    row("fall", [&](const CursorDef&, int) { return I(0); });
    row("sound", [](const CursorDef&, int) { return std::string("here"); });
    row("soundgain", [&](const CursorDef&, int) { return F(1.0); });
    gen_text("data/objects/cursors/cursors.txt", s);

    for (const CursorDef& d : types)
    {
        for (int k = 1; k <= FRAMES; k++)
        {
            const std::string obj = gen_fmt("%s%d", d.name, k);
            gen_text(gen_fmt("data/objects/cursors/asc/%s.asc", obj.c_str()), frameasc(obj, d, k));
        }
        // A bright ring on a dark ground in the type's tint.
        std::vector<uint32_t> px(16 * 16);
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++)
            {
                const int dx = x - 8, dy = y - 8, r2 = dx * dx + dy * dy;
                px[(size_t)(y * 16 + x)] = (r2 > 16 && r2 < 49) ? d.tint : (d.tint >> 2) & 0x3F3F3F;
            }
        gen_bmp24(gen_fmt("data/objects/cursors/textures/%s0.bmp", d.name), 16, 16, px);
    }
}
} // namespace

GEN_REGISTER("66cursors", gen_cursors);
