// gen_roomobjects.cpp: the room objects of the sample worlds: "oswinobjects.txt" with a type for
// every routine keyword and a key item, the ".nfo" headings, the object meshes (one type with
// three levels of detail, one with animation frames, the 48-vertex pillar), their textures and
// the item icon, and every room's "osw.asc" and "oswai.asc". OLDMOGALATH puts every routine where
// a run from the start reaches it: the pickups, a door and a spike trap round the player's start,
// a teleporter a few strides ahead (+z) with its receiver in the corridor, the rest in the rooms
// seen from the start. The AI points stand 20 to 40 above the floor, a net of links shorter than
// 200 in every room with a pair at each doorway; OLDMOGALATH's gallery holds a cluster of 30.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "gen.h"
#include "gen_worlds.h"

namespace
{
struct V
{
    double x, y, z; // engine axes: y is up
};

struct Shape
{
    std::vector<V> v;
    std::vector<std::array<int, 3>> f; // engine order, normal (b - a) x (c - a) outward
    std::vector<std::array<double, 6>> uv;

    int add(V p)
    {
        v.push_back(p);
        return (int)v.size() - 1;
    }
    void tri(int a, int b, int c, V out, std::array<double, 6> t = {0, 0, 1, 0, 1, 1})
    {
        const V e1{v[b].x - v[a].x, v[b].y - v[a].y, v[b].z - v[a].z};
        const V e2{v[c].x - v[a].x, v[c].y - v[a].y, v[c].z - v[a].z};
        const V n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
        if (n.x * out.x + n.y * out.y + n.z * out.z < 0) std::swap(b, c);
        f.push_back({a, b, c});
        uv.push_back(t);
    }
};

// A box w x h x d standing on y = 0, centred on the axis.
Shape box(double w, double h, double d)
{
    Shape s;
    for (int i = 0; i < 8; i++) s.add({(i & 1 ? 0.5 : -0.5) * w, i & 2 ? h : 0.0, (i & 4 ? 0.5 : -0.5) * d});
    const int q[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    const V out[6] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    for (int k = 0; k < 6; k++)
    {
        s.tri(q[k][0], q[k][1], q[k][2], out[k]);
        s.tri(q[k][0], q[k][2], q[k][3], out[k]);
    }
    return s;
}

// A flat w x h card facing -z, seen from both sides.
Shape card(double w, double h, double lift)
{
    Shape s;
    const int a = s.add({-w / 2, lift, 0}), b = s.add({w / 2, lift, 0}), c = s.add({w / 2, lift + h, 0}),
              d = s.add({-w / 2, lift + h, 0});
    for (V out : {V{0, 0, -1}, V{0, 0, 1}})
    {
        s.tri(a, b, c, out);
        s.tri(a, c, d, out);
    }
    return s;
}

// The pillar: 24 pairs of vertices (bottom, top) round a ring of 23 segments, the last pair
// repeating the first, and the wall between each pair and the next.
Shape pillar()
{
    Shape s;
    for (int i = 0; i < 24; i++)
    {
        const double a = 2 * M_PI * (i % 23) / 23.0;
        s.add({-10 * std::sin(a), 0, 10 * std::cos(a)});
        s.add({-10 * std::sin(a), 60, 10 * std::cos(a)});
    }
    for (int i = 0; i < 23; i++)
    {
        const double a = 2 * M_PI * (i + 0.5) / 23.0;
        const V out{-std::sin(a), 0, std::cos(a)};
        const double u0 = 1.0 - i / 23.0, u1 = 1.0 - (i + 1) / 23.0;
        s.tri(2 * i, 2 * i + 2, 2 * i + 3, out, {u0, 0, u1, 0, u1, 1});
        s.tri(2 * i, 2 * i + 3, 2 * i + 1, out, {u0, 0, u1, 1, u0, 1});
    }
    return s;
}

std::string asc(const std::string& name, const Shape& s, double scale = 1.0)
{
    std::string t = gen_fmt("Named Object: \"%s\"\nTri-mesh, Vertices: %d    Faces: %d\nVertex list:\n",
                            name.c_str(), (int)s.v.size(), (int)s.f.size());
    for (size_t i = 0; i < s.v.size(); i++)
        t += gen_fmt("Vertex %d: X: %f Y: %f Z: %f\n", (int)i, s.v[i].x * scale, s.v[i].z * scale,
                     s.v[i].y * scale);
    t += "Face list:\n";
    for (size_t i = 0; i < s.f.size(); i++)
        t += gen_fmt("Face %d: A: %d B: %d C: %d\n", (int)i, s.f[i][0], s.f[i][2], s.f[i][1]);
    for (size_t i = 0; i < s.f.size(); i++)
        t += gen_fmt("Texture %d: 0 %f %f %f %f %f %f\n", (int)i, s.uv[i][0], s.uv[i][1], s.uv[i][4],
                     s.uv[i][5], s.uv[i][2], s.uv[i][3]);
    return t;
}

enum Mesh
{
    MBOX,
    MSMALL,
    MCARD,
    MPILLAR,
    MPAD,
    MFLAT
};

struct Type
{
    const char* name;
    const char* routine;
    double f1, f2, f3, f4;
    double scale;
    const char* randomtexture;
    int randomstate;
    const char* drawn;
    const char* sound1;
    int frames, lods;
    std::vector<const char*> textures;
    int passes;
    const char* placeable;
    double insertheight;
    const char* text;
    Mesh mesh;
    double size;
    double baseheading;
};

// Type 1 a plain decoration, type 2 the AI point, the first placeable type the crate.
const std::vector<Type>& types()
{
    static const std::vector<Type> t = {
        {"pedestal", "none",       0, 0,    0, 0,      1,    "no", 0, "yes", "none", 1,
         1,          {"objstone"}, 1, "no", 0, "\"\"", MBOX, 8,    0},
        {"aipoint", "ai", 30,          0, 0,    0,  1,      "no",   0, "no", "none",
         1,         1,    {"objgold"}, 1, "no", 30, "\"\"", MSMALL, 2, 0},
        {"crate", "spin", 10,          0, 0,     0, 1,      "no", 0, "yes", "none",
         1,       1,      {"objwood"}, 1, "yes", 0, "\"\"", MBOX, 6, 0},
        {"door", "doorcl", 90,          30, 0,    0, 1,      "no",  0,  "yes", "dooropen",
         1,      1,        {"objwood"}, 1,  "no", 0, "\"\"", MFLAT, 20, 1024},
        {"gate", "doorac", 90,          25, 0,    0, 1,      "no",  0,  "yes", "dooropen",
         1,      1,        {"objwood"}, 1,  "no", 0, "\"\"", MFLAT, 20, 0},
        {"portcullis", "doordown", 30,   40, 0,      0,     1,  "no", 0, "yes", "dooropen", 1, 1,
         {"objstone"}, 1,          "no", 0,  "\"\"", MFLAT, 30, 0},
        {"banner", "facecam", 0,          0, 0,    0, 1,      "no",  0,  "yes", "none",
         1,        1,         {"objred"}, 3, "no", 0, "\"\"", MCARD, 12, 0},
        {"runestone", "spell",  1, 2, 40,          0, 1,    "no", 0,
         "yes",       "pickup", 1, 1, {"objblue"}, 1, "no", 0,    "\"A$spell$of$fire\"",
         MSMALL,      3,        0},
        {"spike", "trapsw",     1, 20,   0, 0,      1,      "no", 0, "yes", "spike", 1,
         1,       {"objmetal"}, 1, "no", 0, "\"\"", MSMALL, 4,    0},
        {"pad", "tport", 10,          0, 0,    0, 1,      "no", 0,  "yes", "teleport",
         1,     1,       {"objblue"}, 1, "no", 0, "\"\"", MPAD, 16, 0},
        {"flame", "flame1", 0,     0,      0,     0,  1,
         "yes",   0,        "yes", "none", 3,     1,  {"objflame0", "objflame1", "objflame2", "objflame3"},
         3,       "no",     0,     "\"\"", MCARD, 10, 0},
        {"beacon", "reciever", 30,          0, 0,    0, 1,      "no", 0,  "yes", "none",
         1,        1,          {"objblue"}, 1, "no", 0, "\"\"", MPAD, 16, 0},
        {"sprite", "faceani", 0,     0,      0,     0, 1,
         "yes",    0,         "yes", "none", 1,     1, {"objflame0", "objflame1", "objflame2"},
         3,        "no",      0,     "\"\"", MCARD, 8, 0},
        {"gem",  "pickup", 1, 20, 60,          0, 1,    "no", 0,
         "yes",  "pickup", 1, 1,  {"objgold"}, 1, "no", 0,    "\"Energy$crystal\"",
         MSMALL, 2,        0},
        {"vent", "bgen",         0,    5,  0, 0, 1, "no", 60, "yes", "none", 1, 1, {"objmetal"}, 1, "no",
         0,      "\"zsparkle\"", MPAD, 10, 0},
        {"wisp", "point", 0,           0, 0,    0, 1,      "no",   0, "yes", "none",
         1,      1,       {"objblue"}, 1, "no", 0, "\"\"", MSMALL, 2, 0},
        {"charm", "ccast",  0, 1, 40,         0, 1,    "no", 0,
         "yes",   "pickup", 1, 1, {"objred"}, 1, "no", 0,    "\"A$summoning$charm\"",
         MSMALL,  2,        0},
        {"spikene", "trapne",     1, 20,   0, 0,      1,      "no", 0, "yes", "spike", 1,
         1,         {"objmetal"}, 1, "no", 0, "\"\"", MSMALL, 4,    0},
        {"orb", "spinani", 40,    0,      0,    0, 1,
         "yes", 0,         "yes", "none", 1,    3, {"objblue", "objgold", "objred"},
         1,     "no",      0,     "\"\"", MBOX, 6, 0},
        {"eye", "detect", 60,         0, 0,    0, 1,      "no",   0, "yes", "none",
         1,     1,        {"objred"}, 1, "no", 0, "\"\"", MSMALL, 3, 0},
        {"turret", "bgenwatch",    0,    0, 1, 60, 1, "no", 0, "yes", "denied", 1, 1, {"objmetal"}, 1, "no",
         0,        "\"zsparkle\"", MBOX, 5, 0},
        {"plaque", "info",
         30,       8,
         2,        0,
         1,        "no",
         0,        "yes",
         "speak",  1,
         1,        {"objstone"},
         1,        "no",
         0,        "\"The$keep*of$Mogalath\"",
         MFLAT,    6,
         0},
        {"scroll", "item",   1, 300, 40,          0, 1,    "no", 0,
         "yes",    "pickup", 1, 1,   {"objwood"}, 1, "no", 0,    "\"A$key$to$the$gate\"",
         MSMALL,   2,        0},
        {"pillar", "pillar",     0, 0,    0, 0,      1,       "no", 0, "yes", "none", 1,
         1,        {"objstone"}, 1, "no", 0, "\"\"", MPILLAR, 1,    0},
        {"lavapool", "physicscube", 0, 0,    0, 0,      1,    "no", 0, "yes", "none", 1,
         1,          {"objred"},    1, "no", 0, "\"\"", MPAD, 40,   0},
        {"torchlight",
         "ani",
         0,
         0,
         0,
         0,
         1,
         "no",
         0,
         "yes",
         "none",
         1,
         1,
         {"objflame0", "objflame1", "objflame2"},
         1,
         "no",
         0,
         "\"\"",
         MSMALL,
         3,
         0},
        {"fountain", "aninoise", 0,     0,       0,    0,  1,
         "no",       0,          "yes", "water", 1,    1,  {"objblue", "objgold"},
         1,          "no",       0,     "\"\"",  MBOX, 10, 0},
        {"sensor", "sensor",  30, 8, 3,           0, 1,    "no", 0,
         "no",     "trigger", 1,  1, {"objgold"}, 1, "no", 0,    "\"The$way$opens\"",
         MSMALL,   2,         0},
        {"salve", "pickup", 2, 0, 60,         0, 1,    "no", 0,
         "yes",   "pickup", 1, 1, {"objred"}, 1, "no", 0,    "\"A$healing$salve\"",
         MSMALL,  2,        0},
    };
    return t;
}

int typeindex(const char* name)
{
    for (size_t i = 0; i < types().size(); i++)
        if (std::string(types()[i].name) == name) return (int)i;
    return 0;
}

Shape shapeof(const Type& t, int frame, int lod)
{
    const double grow = (1.0 + 0.2 * (frame - 1)) * (lod == 1 ? 1.0 : lod == 2 ? 0.9 : 0.8);
    switch (t.mesh)
    {
    case MBOX:
        return box(t.size * grow, t.size * grow, t.size * grow);
    case MSMALL:
        return box(t.size * grow, t.size * grow, t.size * grow);
    case MCARD:
        return card(t.size * grow, 1.5 * t.size * grow, 0);
    case MPILLAR:
        return pillar();
    case MPAD:
        return box(t.size, 2, t.size);
    case MFLAT:
        return box(t.size, t.size * 1.5, 2);
    }
    return box(1, 1, 1);
}

std::string typefile()
{
    std::string s = gen_fmt("NoOfObjectTypes %d\nNoOfEquipments 1\n*\n", (int)types().size());
    for (const Type& t : types())
    {
        s += gen_fmt("* Name %s %s %g %g %g %g %g %s %d %s no %s none none %d %d %d\n", t.name, t.routine,
                     t.f1, t.f2, t.f3, t.f4, t.scale, t.randomtexture, t.randomstate, t.drawn, t.sound1,
                     t.frames, t.lods, (int)t.textures.size());
        for (int i = 0; i < 24; i++)
            s += i < (int)t.textures.size() ? std::string(" ") + t.textures[i] : " unused";
        s += gen_fmt("\n%d %s %g %s\n", t.passes, t.placeable, t.insertheight, t.text);
    }
    s += "* Equipment key 0 \"The$key$of$Kaenal\"\n";
    return s;
}

struct Placed
{
    const char* type;
    int room;
    double x, y, z; // y is up
    double heading;
    int id;
};

std::string list(const char* head, const std::vector<Placed>& objects, int room, bool ai)
{
    std::string s = head;
    for (const Placed& p : objects)
        if (p.room == room && (std::string(p.type) == "aipoint") == ai)
            s += gen_fmt("* \"%s\" %f %f %f %f %f %d\n", p.type, p.x, p.z, p.y,
                         p.heading + types()[(size_t)typeindex(p.type)].baseheading, 1.0, p.id);
    return s;
}

// The AI points of both worlds: chains through the hall, the corridor and the cavern, a pair at
// each doorway, and in the gallery a cluster (30 points in OLDMOGALATH, 6 and two joining it to the
// doorways' points in GORIKA).
std::vector<Placed> aipoints(bool cluster30)
{
    std::vector<Placed> p;
    auto add = [&](int room, double x, double y, double z) { p.push_back({"aipoint", room, x, y, z, 0, 0}); };
    // Hall: from near the player's start to both doorways.
    add(0, 900, 30, -50);
    add(0, 1060, 30, 0);
    add(0, 760, 30, 40);
    add(0, 620, 30, 160);
    add(0, 500, 30, 300);
    // Corridor: from the hall's doorway to the gallery's.
    add(1, 1160, 30, 0);
    add(1, 1210, 30, 140);
    add(1, 1210, 30, 280);
    add(1, 1210, 30, 420);
    add(1, 1160, 30, 550);
    // Gallery: the doorways and the cluster between them.
    add(2, 500, 30, 480);
    add(2, 1060, 30, 550);
    add(2, 880, 30, 560);
    add(2, 700, 30, 830);
    const int nx = cluster30 ? 6 : 3, nz = cluster30 ? 5 : 2;
    for (int i = 0; i < nx; i++)
        for (int k = 0; k < nz; k++) add(2, 600 + i * 20, 20 + (i + k) % 3 * 10, 610 + k * 20);
    if (!cluster30)
    {
        // The small cluster reaches neither the east doorway's pair nor the north doorway's point
        // within 200: one point toward each joins them into one net.
        add(2, 760, 30, 600);
        add(2, 680, 30, 720);
    }
    // Cavern, beyond the gallery's north doorway.
    add(3, 700, 30, 960);
    add(3, 620, 50, 1090);
    for (size_t i = 0; i < p.size(); i++) p[i].id = (int)i;
    return p;
}

std::vector<Placed> oldmogalath()
{
    std::vector<Placed> o = {
        // Round the player's start (900, 0, -100): the pickups are taken at once, the door and the
        // spike trap answer while it stands there.
        {"gem", 0, 903, 2, -100, 0, 0},
        {"runestone", 0, 900, 2, -104, 0, 0},
        {"charm", 0, 897, 2, -102, 0, 0},
        {"scroll", 0, 902, 3, -97, 0, 0},
        {"salve", 0, 898, 2, -98, 0, 0},
        {"door", 0, 925, 0, -100, 0, 0},
        {"spike", 0, 890, 0, -112, 0, 0},
        // Ahead of the start, on its way to the teleporter.
        {"plaque", 0, 922, 0, -62, 0, 0},
        {"sensor", 0, 878, 0, -62, 0, 0},
        {"pad", 0, 900, 0, -60, 0, 1},
        {"beacon", 1, 1210, 0, 100, 0, 1},
        // The rest of the hall, in sight of the start.
        {"pedestal", 0, 850, 0, 300, 0, 0},
        {"crate", 0, 800, 0, 330, 0, 0},
        {"gate", 0, 1000, 0, 330, 0, 0},
        {"portcullis", 0, 500, 0, 370, 0, 0},
        {"banner", 0, 700, 40, -380, 0, 0},
        {"sprite", 0, 300, 30, 380, 0, 0},
        {"flame", 0, 100, 0, 350, 0, 0},
        {"vent", 0, 50, 0, 0, 0, 0},
        {"eye", 0, 100, 0, -350, 0, 0},
        {"turret", 0, 100, 0, -300, 0, 0},
        {"pillar", 0, 500, 0, -300, 0, 0},
        {"spikene", 0, 300, 0, 200, 0, 0},
        {"orb", 0, 700, 30, 0, 0, 0},
        {"torchlight", 0, -50, 50, 0, 0, 0},
        {"fountain", 0, 200, 0, 0, 0, 0},
        // Away from every creature, in the gallery.
        {"lavapool", 2, 400, 0, 800, 0, 0},
        {"wisp", 2, 650, 30, 650, 0, 0},
        {"crate", 3, 650, 0, 1000, 0, 0},
    };
    for (const Placed& a : aipoints(true)) o.push_back(a);
    return o;
}

std::vector<Placed> gorika()
{
    std::vector<Placed> o = {
        {"pedestal", 0, 850, 0, 300, 0, 0}, {"crate", 0, 800, 0, 330, 0, 0},
        {"banner", 0, 700, 40, -380, 0, 0}, {"torchlight", 0, -50, 50, 0, 0, 0},
        {"crate", 1, 1210, 0, 300, 0, 1},
    };
    for (const Placed& a : aipoints(false)) o.push_back(a);
    return o;
}

std::vector<uint32_t> flat(uint32_t colour, uint32_t edge)
{
    std::vector<uint32_t> px(16 * 16, colour);
    for (int i = 0; i < 16; i++) px[i] = px[15 * 16 + i] = px[i * 16] = px[i * 16 + 15] = edge;
    return px;
}

void gen_roomobjects()
{
    for (const Type& t : types())
    {
        gen_text(gen_fmt("data/cobjects/StaticInfo/%s1.nfo", t.name),
                 gen_fmt("StaticInfo %s\n* BaseHeading %f\n", t.name, t.baseheading));
        static const char* const levels[3] = {"near", "med", "far"};
        for (int lod = 1; lod <= t.lods; lod++)
            for (int k = 1; k <= t.frames; k++)
            {
                const std::string obj = gen_fmt("%s%d", t.name, k);
                const std::string path = t.lods == 1 ? gen_fmt("data/cobjects/asc/%s.asc", obj.c_str())
                                                     : gen_fmt("data/cobjects/asc/%s%s/%s.asc", t.name,
                                                               levels[lod - 1], obj.c_str());
                gen_text(path, asc(obj, shapeof(t, k, lod)));
            }
    }
    const struct
    {
        const char* name;
        uint32_t colour, edge;
    } textures[] = {
        {"objstone", 0x908878, 0x605848},  {"objwood", 0xA06830, 0x603810},
        {"objgold", 0xF0C020, 0xA07010},   {"objred", 0xD02020, 0x801010},
        {"objblue", 0x3060E0, 0x103090},   {"objmetal", 0xA0A8B0, 0x505860},
        {"objflame0", 0xFF6000, 0xFFC000}, {"objflame1", 0xFF8000, 0xFFD000},
        {"objflame2", 0xFFA000, 0xFFE000}, {"objflame3", 0xFF4000, 0xFFB000},
    };
    for (const auto& t : textures)
        gen_bmp24(gen_fmt("data/textures/%s.bmp", t.name), 16, 16, flat(t.colour, t.edge));
    gen_bmp24("data/panel/Items/key.bmp", 16, 16, flat(0xF0D040, 0x806010));

    for (int w = 0; w < GEN_NWORLDS; w++)
    {
        const char* world = GEN_WORLDS[w];
        gen_text(gen_fmt("data/World/%s/oswinobjects.txt", world), typefile());
        const std::vector<Placed> objects = w == 0 ? oldmogalath() : gorika();
        for (int r = 0; r < 4; r++)
        {
            gen_text(gen_fmt("data/World/%s/Rooms/room%d/osw.asc", world, r),
                     list("Objects in room:\n", objects, r, false));
            gen_text(gen_fmt("data/World/%s/Rooms/room%d/oswai.asc", world, r),
                     list("AI in room:\n", objects, r, true));
        }
    }
}
} // namespace

GEN_REGISTER("66roomobjects", gen_roomobjects);
