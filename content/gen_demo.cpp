// gen_demo.cpp: the engine demo's sample content tree (a flat "data\" tree beside "game.txt"):
// seven rooms in a chain, side by side in one shared frame so that every portal lies at the same
// place in both rooms it joins. Room 0 is a hall of 800 x 1200 x 300 around the origin whose far
// wall (z = 800, straight ahead of the camera start (0, 100, 0)) is red and has no doorway; its
// floor is a grid of 100-unit squares and the bottom row of its walls is split as the floor's
// edge is. Each room's floor runs on a little under its doorways. In every room texture 0 is the
// floor and the floor faces come first. Every face is wound so its normal (stored corners) points
// into the room.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "gen.h"
#include "gen_mesh.h"

namespace
{
using V3 = GenV3;
using Face = GenFace;
using Mesh = GenMesh;

// Texture numbers of every room's list: the floor first, then one per surface direction.
enum Tex
{
    TFLOOR,
    TCEIL,
    TFAR,  // the wall at the room's greatest z
    TNEAR, // least z
    TWEST, // least x
    TEAST, // greatest x
    NTEX
};
const char* const texnames[NTEX] = {"floor", "ceiling", "farwall", "nearwall", "westwall", "eastwall"};

// Flat texture colours, every channel within 64 to 224; the hall's far wall is red by at least
// 120 over green and blue.
const uint32_t hallcolours[NTEX] = {0x8C8C8C, 0x646478, 0xD24646, 0x5050BE, 0x50B450, 0xBEBE50};
const uint32_t roomcolours[NTEX] = {0x967850, 0x707070, 0xA0A0C8, 0xC8A0A0, 0xA0C8A0, 0xC8C8A0};

// A doorway in a wall x = at, from z0 to z1 and from the floor to `top`.
struct Door
{
    double at, z0, z1, top;
};

struct Box
{
    double x0, x1, z0, z1, height;
};

// How far a room's floor runs on past each of its doorways into the next room, and how far below
// the floor level (there the next room's floor covers it). A character walking through keeps a
// floor until the portal test has carried it over.
const double DOORFLOORREACH = 50, DOORFLOORDROP = 1;

// A box room: the floor as a grid of `step` squares and its runs under the doorways, the ceiling,
// and walls split along the floor at the same step and at height `row`, with holes for the
// doorways in its x walls.
void boxroom(Mesh& m, const Box& b, double step, double row, const std::vector<Door>& doors)
{
    for (double x = b.x0; x < b.x1; x += step)
        for (double z = b.z0; z < b.z1; z += step)
            m.quad({x, 0, z}, {x + step, 0, z}, {x + step, 0, z + step}, {x, 0, z + step}, {0, 1, 0}, TFLOOR);
    for (const Door& d : doors)
    {
        const double x0 = d.at == b.x1 ? d.at : d.at - DOORFLOORREACH, x1 = x0 + DOORFLOORREACH,
                     y = -DOORFLOORDROP;
        m.quad({x0, y, d.z0}, {x1, y, d.z0}, {x1, y, d.z1}, {x0, y, d.z1}, {0, 1, 0}, TFLOOR);
    }
    m.quad({b.x0, b.height, b.z0}, {b.x1, b.height, b.z0}, {b.x1, b.height, b.z1}, {b.x0, b.height, b.z1},
           {0, -1, 0}, TCEIL);
    const double rows[3] = {0, row, b.height};
    for (int r = 0; r < 2; r++)
    {
        double y0 = rows[r], y1 = rows[r + 1];
        for (double x = b.x0; x < b.x1; x += step)
        {
            m.quad({x, y0, b.z1}, {x + step, y0, b.z1}, {x + step, y1, b.z1}, {x, y1, b.z1}, {0, 0, -1},
                   TFAR);
            m.quad({x, y0, b.z0}, {x + step, y0, b.z0}, {x + step, y1, b.z0}, {x, y1, b.z0}, {0, 0, 1},
                   TNEAR);
        }
        for (double z = b.z0; z < b.z1; z += step)
            for (int side = 0; side < 2; side++)
            {
                double at = side ? b.x1 : b.x0;
                bool hole = false;
                for (const Door& d : doors)
                    if (d.at == at && z >= d.z0 && z + step <= d.z1 && y1 <= d.top) hole = true;
                if (hole) continue;
                double ty0 = y0;
                for (const Door& d : doors)
                    if (d.at == at && z >= d.z0 && z + step <= d.z1 && y0 < d.top)
                        ty0 = d.top; // above the door
                m.quad({at, ty0, z}, {at, ty0, z + step}, {at, y1, z + step}, {at, y1, z},
                       {side ? -1.0 : 1.0, 0, 0}, side ? TEAST : TWEST);
            }
    }
}

std::string ascmesh(const char* name, const Mesh& m)
{
    return gen_ascmesh(name, m, true);
}

// All portals of a room as one object; portal p's corners are vertices 4p to 4p + 3.
std::string portalfile(const char* name, const std::vector<Door>& portals)
{
    int np = (int)portals.size();
    std::string s = gen_fmt("Named Object: \"%s\"\n", name);
    s += gen_fmt("Tri-mesh, Vertices: %d    Faces: %d\nVertex list:\n", 4 * np, 2 * np);
    for (int p = 0; p < np; p++)
    {
        const Door& d = portals[p];
        const V3 c[4] = {{d.at, 0, d.z0}, {d.at, 0, d.z1}, {d.at, d.top, d.z1}, {d.at, d.top, d.z0}};
        for (int i = 0; i < 4; i++)
            s += gen_fmt("Vertex %d: X: %f Y: %f Z: %f\n", 4 * p + i, c[i].x, c[i].z, c[i].y);
    }
    s += "Face list:\n";
    for (int p = 0; p < np; p++)
    {
        s += gen_fmt("Face %d: A:%d B:%d C:%d\n", 2 * p, 4 * p, 4 * p + 1, 4 * p + 2);
        s += gen_fmt("Face %d: A:%d B:%d C:%d\n", 2 * p + 1, 4 * p, 4 * p + 2, 4 * p + 3);
    }
    return s;
}

// A 16 x 16 texture of one colour with a faint border, so the texturing shows.
std::vector<uint32_t> flat(uint32_t c)
{
    std::vector<uint32_t> px(256, c);
    uint32_t edge = c - 0x101010; // every channel stays at 64 or more
    for (int i = 0; i < 16; i++) px[i] = px[i * 16] = edge;
    return px;
}

// A creature model's animated mesh (".ms2"): a box figure standing on the origin, `frames`
// frames whose height bobs a little, 24 vertices (4 a side) in one texture group.
std::string ms2box(int frames, double h, double w, double d)
{
    struct Side
    {
        V3 n, u, v;
    } sides[6] = {{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                  {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, -1, 0}, {0, 0, 1}, {1, 0, 0}},
                  {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}};
    std::string s = "precalculated_msh_animation_file \nfaces 12  vertices 24 \nUVS\n";
    for (int i = 0; i < 24; i++)
        s += gen_fmt("%f %f 0\n", (double)((i & 1) ^ ((i >> 1) & 1)), (double)((i >> 1) & 1));
    s += gen_fmt("VERTICES\nNOOFFRAMES %d\n", frames);
    for (int k = 0; k < frames; k++)
    {
        s += gen_fmt("FRAME %d\n", k);
        const double hk = h * (1.0 + 0.04 * std::sin((double)k));
        for (const Side& sd : sides)
        {
            // The side's four corners, counter-clockwise seen from outside.
            const double c[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& q : c)
            {
                V3 p = {sd.n.x + q[0] * sd.u.x + q[1] * sd.v.x, sd.n.y + q[0] * sd.u.y + q[1] * sd.v.y,
                        sd.n.z + q[0] * sd.u.z + q[1] * sd.v.z};
                s += gen_fmt("%f %f %f\n", p.x * w / 2, (p.y + 1) * hk / 2, p.z * d / 2);
            }
        }
    }
    s += "NORMALS_stats\nmaxtextures 1\ntexvertcount 24\nNORMALS\n";
    for (int k = 0; k < frames; k++)
    {
        s += gen_fmt("FRAME %d\n", k);
        for (const Side& sd : sides)
            for (int i = 0; i < 4; i++) s += gen_fmt("%f %f %f\n", sd.n.x, sd.n.y, sd.n.z);
    }
    s += "FACES \n";
    for (int f = 0; f < 6; f++)
    {
        // Wound as the room faces are: (b - a) x (c - a) points toward the side it is seen from.
        V3 n = sides[f].n, u = sides[f].u, v = sides[f].v;
        bool outward = gen_dot(gen_cross(u, v), n) > 0;
        int a = 4 * f;
        if (outward)
            s += gen_fmt("%d %d %d \n%d %d %d \n", a, a + 1, a + 2, a, a + 2, a + 3);
        else
            s += gen_fmt("%d %d %d \n%d %d %d \n", a, a + 2, a + 1, a, a + 3, a + 2);
    }
    s += "texture_stuff \n1 \n24 12 \n";
    return s;
}

// The demo's creature models: "creature.txt" with a row per model and the definition file of
// model 1, whose animation table answers the demo's gestures.
void creatures()
{
    struct Row
    {
        const char* name;
        int total, walk, idle, attack;
        float framelength, maxspeed;
        int rate, textures, flyer;
        float scale;
        int anims;
        uint32_t colour;
    } rows[4] = {
        {"hero", 40, 6, 4, 8, 3, 10, 10, 1, 0, 1.0f, 25, 0x3C64B4},
        {"brute", 40, 6, 8, 20, 3, 6, 10, 1, 0, 1.0f, 0, 0x6E5A3C},
        {"imp", 18, 6, 4, 8, 3, 8, 10, 1, 1, 0.8f, 0, 0x508C50},
        {"rat", 18, 6, 4, 8, 3, 12, 10, 1, 0, 0.5f, 0, 0x787878},
    };
    std::string c = "models 4\ncharacters 6\nmodel 0\n";
    for (const char* h : {"num", "name", "frames", "walk", "idle", "attack", "flen", "speed", "rate", "tex",
                          "fly", "scale", "idlesnd", "attacksnd", "gain", "anims"})
        c += gen_fmt("%s ", h);
    c += "\n";
    for (int n = 0; n < 4; n++)
    {
        const Row& r = rows[n];
        c += gen_fmt("%d %s %d %d %d %d %f %f %d %d \n%d \n%f \nparso \nparso \n1.0 \n%d \n", n + 1, r.name,
                     r.total, r.walk, r.idle, r.attack, r.framelength, r.maxspeed, r.rate, r.textures,
                     r.flyer, r.scale, r.anims);
        for (int k = 0; k < r.textures; k++)
            gen_bmp24(gen_fmt("data/objects/creatures/textures/%s%d.bmp", r.name, k), 16, 16, flat(r.colour));
    }
    gen_text("data/objects/creatures/creature.txt", c);

    // Model 1's table: name, kind, frames, gesture, forward thrust, turn rate, motion key and the
    // animations it follows from (stand, walk, attack, turns, the fall, a jump, the other kinds).
    struct Anim
    {
        const char* name;
        int kind, frames;
        const char* gesture;
        float forward;
        int turn, motionkey;
        std::vector<int> follows;
    };
    std::vector<Anim> anims = {
        {"stand", 1, 2, "none", 0, 0, 0, {2, 3, 4, 5, 6}},
        {"walk", 2, 2, "lbutton", 1.0f, 0, 0, {1}},
        {"attack", 3, 2, "rbutton", 0, 0, 0, {1, 2}},
        {"turnright", 1, 1, "mouseright_small", 0, 2, 0, {1}},
        {"turnleft", 1, 1, "mouseleft_small", 0, 2, 0, {1}},
        {"fall", 1, 2, "intheair", 0, 0, 0, {1, 2}},
        {"jump", 4, 2, "mouseup", 0, 0, 0, {1, 2}},
        {"push", 5, 2, "mouseright_rbutton", 0.5f, 0, 0, {1}},
        {"lunge", 8, 2, "mousedown_rbutton", 0.5f, 0, 0, {1}},
        {"charge", 9, 2, "mouseup_rbutton", 0.5f, 0, 2, {1}},
    };
    for (int i = 11; i <= 16; i++) anims.push_back({"idle", 1, 1, "none", 0, 0, 0, {}});
    anims.push_back({"cast", 1, 2, "mousedown", 0, 0, 0, {1}});      // 17
    anims.push_back({"release", 1, 2, "rbutton1", 0, 0, 0, {17}});   // 18: follows 17, so its start fires
    anims.push_back({"beenhit", 6, 2, "beenhit1", 0, 0, 0, {1, 2}}); // 19
    anims.push_back({"crouch", 1, 2, "lctrl", 0, 0, 0, {1}});        // 20
    while (anims.size() < 25) anims.push_back({"idle", 1, 1, "none", 0, 0, 0, {}});
    std::string d =
        gen_fmt("DEFINITION \nanimations %d\nsensitivity 1\nsounds 1 parso \n", (int)anims.size());
    for (int i = 0; i < 21; i++) d += gen_fmt("h%d ", i);
    d += "\n";
    for (const Anim& a : anims)
    {
        d += gen_fmt("%s 0 %d %d %d ", a.name, a.kind, a.frames, a.frames);
        for (int k = 0; k < a.frames; k++) d += gen_fmt("%d ", k + 1);
        for (int k = 0; k < a.frames; k++) d += "5 ";
        d += gen_fmt("%d 0.0 0.0 %f 1.0 0 0 %d %d ", a.motionkey, a.forward, a.turn, (int)a.follows.size());
        for (int f : a.follows) d += gen_fmt("%d ", f);
        for (size_t k = 0; k < a.follows.size(); k++) d += "0 ";
        for (size_t k = 0; k < a.follows.size(); k++) d += "1 ";
        d += gen_fmt("%s parso \n", a.gesture);
    }
    gen_text("data/objects/creatures/hero.txt", d);

    // The models' animated meshes: models 1 and 2 at one level, 3 and 4 at three; the hero's
    // frame count is that of its animation table.
    int herototal = 0;
    for (const Anim& a : anims) herototal += a.frames;
    const double dims[4][3] = {{60, 20, 14}, {70, 30, 20}, {30, 20, 14}, {16, 10, 24}};
    const char* const levels[3] = {"600", "300", "150"};
    for (int n = 0; n < 4; n++)
        for (int l = 0; l < (n < 2 ? 1 : 3); l++)
            gen_text(gen_fmt("data/objects/creatures/ms2/%s%s.ms2", rows[n].name, levels[l]),
                     ms2box(n == 0 ? herototal : rows[n].total, dims[n][0], dims[n][1], dims[n][2]));
}

// A closed octahedron of radius r about the origin, every face wound to be seen from outside.
Mesh octahedron(double r)
{
    Mesh m;
    const V3 p[6] = {{r, 0, 0}, {-r, 0, 0}, {0, r, 0}, {0, -r, 0}, {0, 0, r}, {0, 0, -r}};
    const int faces[8][3] = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4},
                             {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
    for (const auto& f : faces)
    {
        V3 a = p[f[0]], b = p[f[1]], c = p[f[2]];
        V3 out = {a.x + b.x + c.x, a.y + b.y + c.y, a.z + b.z + c.z};
        m.tri(a, b, c, out, 0);
    }
    return m;
}

void tone(const char* name, double hz)
{
    std::vector<uint8_t> pcm(2205);
    for (size_t k = 0; k < pcm.size(); k++)
        pcm[k] = (uint8_t)(128 + 60 * std::sin(2 * M_PI * hz * (double)k / 22050.0));
    gen_bytes(gen_fmt("data/sounds/%s.pcm", name), pcm);
}

// The projectile types of "blasts.txt": 1 the bolt the camera fires (magenta, ends in 2), 2 its
// burst (cyan, still, fading), 3 a lit sprite with a trail of particles (4), 5 the sprite's
// flash, 6 a falling bouncer, 7 a type with a companion, 8 an animated orb at three levels.
void blasts()
{
    struct Type
    {
        const char* name;
        int frames;
        float framelength, speed;
        int rate, textures;
        float transparency;
        int life, spin, hitaction, endblast, facing;
        float r, g, b;
        int lightrange, lightdecay;
        float size, shrink;
        int companion, falls, trail, trail2;
        float gain;
        int lods, collides, trailcount, scatter;
        float ownedshrink;
        double radius;
    } types[] = {
        {"bolt", 1, 3, 15, 10, 1, 0, 200, 0, 1, 2, 1, 1, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 0, 10},
        {"burst", 1, 100, 0, 10, 1, 0, 60, 0, 0, -101, 1, 0, 1, 1,
         0,       0, 1,   0, 0,  0, 0, 0,  1, 1, 0,    0, 1, 0, 20},
        {"spark", 1, 3, 10, 10,   1, 1.0f, 100, 8, 1, 5, 1, 1, 0.8f,  0.3f,
         300,     2, 1, 0,  -101, 0, 4,    0,   1, 1, 1, 2, 1, 0.05f, 6},
        {"ember", 1, 3,    0,     10, 1, 1.0f, 20, 0,    0, -101, 1, 1, 0.5f, 0,
         0,       0, 0.5f, 0.02f, 0,  0, -101, 0,  0.5f, 1, 0,    0, 1, 0,    4},
        {"flash", 1, 30, 0, 10,   1, 1.0f, 30, 0, 0, -101, 1, 1, 1, 0.5f,
         200,     5, 1,  0, -101, 0, 0,    0,  1, 1, 0,    0, 1, 0, 15},
        {"pebble", 1, 3, 8, 10, 1, 0, 300, 0, 2, 5, 1, 0.3f, 0.3f, 1,
         0,        0, 1, 0, 0,  1, 0, 0,   1, 1, 1, 0, 1,    0,    5},
        {"twin", 1, 3, 12, 10, 1, 0, 150, 0, 1, 2, 1, 0.9f, 0.6f, 0.2f,
         0,      0, 1, 0,  4,  0, 0, 0,   1, 1, 1, 0, 1,    0,    8},
        {"orb", 2, 3, 12, 10, 2, 0, 150, 0, 1, 2, 1, 0.9f, 0.9f, 0.2f,
         0,     0, 1, 0,  0,  0, 0, 0,   1, 3, 1, 0, 1,    0,    12},
    };
    const int n = (int)(sizeof types / sizeof types[0]);
    std::string t = gen_fmt("types %d", n);
    auto row = [&](const char* label, auto value)
    {
        t += gen_fmt("\n%s ", label);
        for (const Type& ty : types) t += value(ty);
    };
    row("number", [&](const Type& ty) { return gen_fmt("%d ", (int)(&ty - types) + 1); });
    row("name", [](const Type& ty) { return gen_fmt("%s ", ty.name); });
    row("frames", [](const Type& ty) { return gen_fmt("%d ", ty.frames); });
    row("framelength", [](const Type& ty) { return gen_fmt("%f ", ty.framelength); });
    row("speed", [](const Type& ty) { return gen_fmt("%f ", ty.speed); });
    row("rate", [](const Type& ty) { return gen_fmt("%d ", ty.rate); });
    row("textures", [](const Type& ty) { return gen_fmt("%d ", ty.textures); });
    row("transparency", [](const Type& ty) { return gen_fmt("%f ", ty.transparency); });
    row("life", [](const Type& ty) { return gen_fmt("%d \n", ty.life); });
    row("spin", [](const Type& ty) { return gen_fmt("%d \n", ty.spin); });
    row("hitaction", [](const Type& ty) { return gen_fmt("%d \n", ty.hitaction); });
    row("endblast", [](const Type& ty) { return gen_fmt("%d \n", ty.endblast); });
    row("facing", [](const Type& ty) { return gen_fmt("%d \n", ty.facing); });
    row("red", [](const Type& ty) { return gen_fmt("%f \n", ty.r); });
    row("green", [](const Type& ty) { return gen_fmt("%f \n", ty.g); });
    row("blue", [](const Type& ty) { return gen_fmt("%f \n", ty.b); });
    row("spare", [](const Type&) { return std::string("0.0 \n"); });
    row("lightrange", [](const Type& ty) { return gen_fmt("%d \n", ty.lightrange); });
    row("lightdecay", [](const Type& ty) { return gen_fmt("%d \n", ty.lightdecay); });
    row("size", [](const Type& ty) { return gen_fmt("%f \n", ty.size); });
    row("shrink", [](const Type& ty) { return gen_fmt("%f \n", ty.shrink); });
    row("companion", [](const Type& ty) { return gen_fmt("%d \n", ty.companion); });
    row("falls", [](const Type& ty) { return gen_fmt("%d \n", ty.falls); });
    row("trail", [](const Type& ty) { return gen_fmt("%d \n", ty.trail); });
    row("trail2", [](const Type& ty) { return gen_fmt("%d \n", ty.trail2); });
    row("sound", [](const Type& ty) { return gen_fmt("%s \n", ty.name); });
    row("gain", [](const Type& ty) { return gen_fmt("%f \n", ty.gain); });
    row("lods", [](const Type& ty) { return gen_fmt("%d \n", ty.lods); });
    row("collides", [](const Type& ty) { return gen_fmt("%d \n", ty.collides); });
    row("trailcount", [](const Type& ty) { return gen_fmt("%d \n", ty.trailcount); });
    row("scatter", [](const Type& ty) { return gen_fmt("%d \n", ty.scatter); });
    row("ownedshrink", [](const Type& ty) { return gen_fmt("%f \n", ty.ownedshrink); });
    gen_text("data/objects/blasts/blasts.txt", t + "\n");
    static const char* const levels[3] = {"near", "med", "far"};
    for (int i = 0; i < n; i++)
    {
        const Type& ty = types[i];
        for (int l = 0; l < ty.lods; l++)
            for (int k = 1; k <= ty.frames; k++)
            {
                // Farther levels are the same shape; later frames swell a little.
                Mesh m = octahedron(ty.radius * (1.0 + 0.2 * (k - 1)));
                gen_text(gen_fmt("data/objects/blasts/asc/%s%s/%s%d.asc", ty.name, levels[l], ty.name, k),
                         ascmesh(ty.name, m));
            }
        for (int k = 0; k < ty.textures; k++)
            gen_bmp24(gen_fmt("data/objects/blasts/textures/%s%d.bmp", ty.name, k), 16, 16,
                      std::vector<uint32_t>(256, 0xFFFFFF));
        tone(ty.name, 330.0 + 40.0 * i);
    }
}

// The world-object types of "cursors.txt": 1 the marker the user places (yellow), 2 the corner
// markers of a selection area (green); each one frame under 50 units across.
void worldobjects()
{
    struct Type
    {
        const char* name;
        float r, g, b;
        double radius;
    } types[2] = {{"marker", 1.0f, 0.9f, 0.2f, 12}, {"corner", 0.2f, 0.9f, 0.2f, 6}};
    const char* const rows[22] = {"number", "name",  "frames", "blend", "speed", "rate",  "textures", "alpha",
                                  "copy",   "spin",  "mode",   "spare", "red",   "green", "blue",     "spare",
                                  "spare",  "scale", "spare",  "fall",  "sound", "gain"};
    std::string t = "types 2";
    for (int r = 0; r < 22; r++)
    {
        t += gen_fmt("\n%s ", rows[r]);
        for (int i = 0; i < 2; i++)
        {
            const Type& ty = types[i];
            switch (r)
            {
            case 0:
                t += gen_fmt("%d ", i + 1);
                break;
            case 1:
                t += gen_fmt("%s ", ty.name);
                break;
            case 2:
                t += "1 ";
                break;
            case 3:
                t += "3.0 ";
                break;
            case 5:
                t += "10 ";
                break;
            case 6:
                t += "1 ";
                break;
            case 9:
                t += i == 0 ? "20 " : "0 "; // the placed marker spins
                break;
            case 12:
                t += gen_fmt("%f ", ty.r);
                break;
            case 13:
                t += gen_fmt("%f ", ty.g);
                break;
            case 14:
                t += gen_fmt("%f ", ty.b);
                break;
            case 17:
                t += "1.0 ";
                break;
            case 20:
                t += gen_fmt("%s ", ty.name);
                break;
            case 21:
                t += "0.8 ";
                break;
            default:
                t += "0 ";
                break;
            }
        }
    }
    gen_text("data/objects/cursors/cursors.txt", t + "\n");
    for (int i = 0; i < 2; i++)
    {
        gen_text(gen_fmt("data/objects/cursors/asc/%s1.asc", types[i].name),
                 ascmesh(types[i].name, octahedron(types[i].radius)));
        gen_bmp24(gen_fmt("data/objects/cursors/textures/%s0.bmp", types[i].name), 16, 16,
                  std::vector<uint32_t>(256, 0xFFFFFF));
        tone(types[i].name, 600.0 + 80.0 * i);
    }
}

// A one-group precalculated mesh (".msh") of a mesh's faces, three vertices a face, in the
// stored order (so the faces keep their winding), with the UVs of a flat projection.
std::string mshfile(const Mesh& m)
{
    const int nf = (int)m.faces.size();
    std::string s = gen_fmt("precalculated_msh_file \nfaces %d  vertices %d \nVERTICES_&_UVS\n", nf, 3 * nf);
    for (const Face& f : m.faces)
        for (const V3& p : f.c)
            s += gen_fmt("%f %f %f %f %f 0\n", p.x, p.y, p.z, p.x / 40.0 + 0.5, p.z / 40.0 + 0.5);
    s += "FACES \n";
    for (int i = 0; i < nf; i++) s += gen_fmt("%d %d %d \n", 3 * i, 3 * i + 1, 3 * i + 2);
    s += gen_fmt("texture_stuff \n1 \n%d %d \n", 3 * nf, nf);
    return s;
}

// The scenery types of "objects.txt" for the five moving objects: small solids standing on their
// origin (types 1 to 3 stand at room 0's origin, under the camera start), type 3 lit by the room,
// the others drawn white over their texture; each lives far longer than any run.
void scenery()
{
    struct Type
    {
        const char* name;
        double radius;
        uint32_t colour;
    } types[5] = {{"urn", 14, 0xB48C50},
                  {"crate", 18, 0x8C6E46},
                  {"lamp", 12, 0xDCC878},
                  {"stone", 16, 0x828282},
                  {"orb", 10, 0x64A064}};
    std::string t = "types 5\n";
    for (const char* h : {"num", "name", "frames", "a", "b", "move", "tex", "alpha", "life", "texframe"})
        t += gen_fmt("%s ", h);
    t += "\n";
    for (int i = 0; i < 5; i++)
    {
        t += gen_fmt("%d %s 1 0.0 0.0 0 1 0.0 1000000 0\n", i + 1, types[i].name);
        Mesh m = octahedron(types[i].radius);
        for (Face& f : m.faces)
            for (V3& p : f.c) p.y += types[i].radius;
        gen_text(gen_fmt("data/objects/scenery/msh/%s.msh", types[i].name), mshfile(m));
        gen_bmp24(gen_fmt("data/objects/scenery/textures/%s0.bmp", types[i].name), 16, 16,
                  flat(types[i].colour));
    }
    gen_text("data/objects/scenery/objects.txt", t);
}

// The shadow blob (a flat square of 6 across, seen from above, scaled to about a character's size) and model
// 1's collision spheres: sphere 0, an attack sphere (group 0), before the hero's chest, and sphere 1 round
// its body; each sphere is the three corners of one face around its centre.
void shadowandspheres()
{
    Mesh blob;
    blob.quad({-3, 0, -3}, {3, 0, -3}, {3, 0, 3}, {-3, 0, 3}, {0, 1, 0}, 0);
    gen_text("data/objects/shadow/asc/shadow1.asc", ascmesh("shadow", blob));
    struct Sphere
    {
        V3 centre;
        double reach; // from the centre to each corner: twice the radius
        int group;
    } spheres[2] = {{{0, 40, 10}, 16, 0}, {{0, 30, 0}, 24, 1}};
    Mesh m;
    for (const Sphere& sp : spheres)
    {
        const V3& c = sp.centre;
        const double r = sp.reach;
        m.tri({c.x + r, c.y, c.z}, {c.x - r / 2, c.y + r * 0.8660254, c.z},
              {c.x - r / 2, c.y - r * 0.8660254, c.z}, {0, 0, 1}, sp.group);
    }
    gen_text("data/objects/creatures/spheres/herocol.txt", "SPHERES \nvertices 3\nspheres 2\nspare 0\n");
    gen_text("data/objects/creatures/spheres/herocol.asc", ascmesh("herocol", m));
}

const char* const roomnames[7] = {"hall", "antechamber", "vault", "crypt", "gallery", "ossuary", "sanctum"};
constexpr int NROOMS = 7;
} // namespace

void gen_demo(const std::string& root)
{
    gen_setroot(root);
    gen_text("game.txt", "GAME_INFORMATION \nshroud 0\nshadows 1\n");

    // Room 0 spans x -400 to 400, z -400 to 800; room k >= 1 spans x 400k to 400k + 400, z -200 to
    // 200. Doorway k joins room k - 1 and room k in the plane x = 400k.
    Box boxes[NROOMS];
    boxes[0] = {-400, 400, -400, 800, 300};
    for (int k = 1; k < NROOMS; k++) boxes[k] = {400.0 * k, 400.0 * k + 400, -200, 200, 250};
    std::vector<Door> doors;
    for (int k = 1; k < NROOMS; k++) doors.push_back({400.0 * k, 0, 100, 150});

    std::string link = gen_fmt("ROOMLINK\nrooms %d\nLIST\n", NROOMS);
    std::string lite = "ROOM LIGHT FILE\nambient 0.5 0.5 0.5\n";
    lite += gen_fmt("rooms %d\nLIST\n", NROOMS);
    for (int r = 0; r < NROOMS; r++)
    {
        std::vector<Door> mine; // in portal order: the door back, then the door on
        if (r > 0) mine.push_back(doors[r - 1]);
        if (r + 1 < NROOMS) mine.push_back(doors[r]);
        Mesh m;
        boxroom(m, boxes[r], 100, 150, mine);
        gen_text(gen_fmt("data/%s.asc", roomnames[r]), ascmesh(roomnames[r], m));
        gen_text(gen_fmt("data/portal/%sportal.asc", roomnames[r]),
                 portalfile(gen_fmt("%sportal", roomnames[r]).c_str(), mine));

        std::string tn = gen_fmt("Texture_names %d\n", (int)NTEX);
        for (int t = 0; t < NTEX; t++)
        {
            tn += gen_fmt("%d %s.bmp\n", t, texnames[t]);
            // The hall's floor is a palettised 8-bit bitmap (two greys in a check), so that the
            // palette-indexed texture path has a bitmap to load.
            if (r == 0 && t == 0)
            {
                std::vector<uint8_t> check(16 * 16);
                for (int i = 0; i < 16 * 16; i++) check[i] = (uint8_t)(((i % 16) / 4 + (i / 16) / 4) & 1);
                gen_bmp8(gen_fmt("data/textures/room%d/%s.bmp", r, texnames[t]), 16, 16, check,
                         {hallcolours[0], 0x7C7C7C});
            }
            else
                gen_bmp24(gen_fmt("data/textures/room%d/%s.bmp", r, texnames[t]), 16, 16,
                          flat(r == 0 ? hallcolours[t] : roomcolours[t]));
        }
        gen_text(gen_fmt("data/textures/room%d/tnames.txt", r), tn);

        std::vector<std::pair<int, int>> links; // (linked room, its portal)
        if (r > 0) links.push_back({r - 1, r - 1 == 0 ? 0 : 1});
        if (r + 1 < NROOMS) links.push_back({r + 1, 0});
        link += gen_fmt("name %s\nmesh %d\nlinks %d\nLINKS\n", roomnames[r], r, (int)links.size());
        for (size_t s = 0; s < links.size(); s++)
            link += gen_fmt("slot %d\nroom %d\nportal %d\n", (int)s, links[s].first, links[s].second);

        // One warm light under each ceiling, reaching every corner of the room's floor.
        const Box& b = boxes[r];
        double cx = (b.x0 + b.x1) / 2, cz = (b.z0 + b.z1) / 2;
        double range = (b.x1 - b.x0) / 2 + (b.z1 - b.z0) / 2 + b.height + 100;
        lite += gen_fmt(
            "ROOM\nlights 1\nLIGHTS\nslot 0\ncolour 1.0 0.9 0.8\nposition %f %f %f\nrange %f \ntype 0 \n", cx,
            b.height - 50, cz, range);
    }
    gen_text("data/portal/roomlink.txt", link);
    gen_text("data/portal/roomlite.txt", lite);
    gen_bmp24("data/objects/shadow/textures/shadow0.bmp", 16, 16, flat(0x808080));
    creatures();
    blasts();
    worldobjects();
    scenery();
    shadowandspheres();
    // The sounds: raw 8-bit unsigned mono at 22,050 Hz, a short tone each, pitched apart.
    const char* const sounds[9] = {"parso",    "ambient1", "ambient2", "ambient3", "ambient4",
                                   "ambient5", "ambient6", "ambient7", "ambient8"};
    for (int i = 0; i < 9; i++)
    {
        std::vector<uint8_t> pcm(2205);
        for (size_t k = 0; k < pcm.size(); k++)
            pcm[k] = (uint8_t)(128 + 60 * std::sin(2 * M_PI * (220.0 + 55.0 * i) * (double)k / 22050.0));
        gen_bytes(gen_fmt("data/sounds/%s.pcm", sounds[i]), pcm);
    }
}
