// gen_creatures.cpp: the sample creature types. Four types, the player character "tovan" ("600"
// frames only), the walker "drudge" (three levels of detail), the flyer "wisp" (first world only,
// none placed) and the "guard" (GORIKA only, three levels), each a figure of boxes whose limbs
// swing from frame to frame; their definition files, textures and frame files; per world
// "creature.txt" and "creaturestate.txt".
// Frames are authored facing file -Y (engine -z); the loader's half turn faces them +z.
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
    P3 c[3]; // stored order; (c1 - c0) x (c2 - c0) points out of the figure
    double uv[3][2];
    int tex;
};

// A box from lo to hi, turned by `angle` (radians) about the x axis through `pivot`.
void box(std::vector<Tri>& out, P3 lo, P3 hi, int tex, P3 pivot = {0, 0, 0}, double angle = 0.0)
{
    auto turn = [&](P3 p)
    {
        double y = p.y - pivot.y, z = p.z - pivot.z;
        double c = std::cos(angle), s = std::sin(angle);
        return P3{p.x, pivot.y + y * c - z * s, pivot.z + y * s + z * c};
    };
    P3 v[8];
    for (int i = 0; i < 8; i++)
        v[i] = turn({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
    // Faces as corner quads, wound counter-clockwise seen from outside.
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    const double uv[4][2] = {{0.05, 0.05}, {0.95, 0.05}, {0.95, 0.95}, {0.05, 0.95}};
    for (int f = 0; f < 6; f++)
    {
        const int* q = quads[f];
        Tri a{{v[q[0]], v[q[1]], v[q[2]]},
              {{uv[0][0], uv[0][1]}, {uv[1][0], uv[1][1]}, {uv[2][0], uv[2][1]}},
              tex};
        Tri b{{v[q[0]], v[q[2]], v[q[3]]},
              {{uv[0][0], uv[0][1]}, {uv[2][0], uv[2][1]}, {uv[3][0], uv[3][1]}},
              tex};
        out.push_back(a);
        out.push_back(b);
    }
}

std::string ascfile(const char* name, const std::vector<Tri>& tris)
{
    std::string s = gen_fmt("Named Object: \"%s\"\n", name);
    int nf = (int)tris.size();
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
        s += gen_fmt("Texture %d: %d %f %f %f %f %f %f\n", i, t.tex, t.uv[0][0], t.uv[0][1], t.uv[2][0],
                     t.uv[2][1], t.uv[1][0], t.uv[1][1]);
    }
    return s;
}

// The pose of one frame: leg and arm swing, arm lift, body lean and crouch.
struct Pose
{
    double legs = 0, arms = 0, lift = 0, lean = 0, crouch = 0;
};

// The boxes of the level-1 figure, in the order figure() lays them: two legs, body, head, two
// arms, nose.
constexpr int FIGUREBOXES = 7;

// The figure, 40 units tall, its front (the nose) toward -z. Level 1 has legs, arms, body, head
// and nose; level 2 drops the arms and nose; level 3 is body and head only. With `boxes`, level
// 1 also hands out the triangles of each box on its own.
std::vector<Tri> figure(const Pose& p, int level, std::vector<std::vector<Tri>>* boxes = nullptr)
{
    std::vector<Tri> t;
    auto mark = [&]
    {
        if (boxes) boxes->push_back(std::vector<Tri>(t.end() - 12, t.end()));
    };
    double c = p.crouch;
    P3 hip{0, 16 - c, 0};
    if (level == 3)
    {
        box(t, {-6, 0.3, -3}, {6, 32 - c, 3}, 0, hip, p.lean);
        box(t, {-3.5, 33 - c, -3.5}, {3.5, 40 - c, 3.5}, 1, hip, p.lean);
        return t;
    }
    box(t, {-5.5, 0.3, -2}, {-1.5, 16 - c, 2}, 1, hip, p.legs);
    mark();
    box(t, {1.5, 0.3, -2}, {5.5, 16 - c, 2}, 1, hip, -p.legs);
    mark();
    box(t, {-6, 16.5 - c, -3}, {6, 32 - c, 3}, 0, hip, p.lean);
    mark();
    box(t, {-3.5, 33 - c, -3.5}, {3.5, 40 - c, 3.5}, 1, hip, p.lean);
    mark();
    if (level == 2) return t;
    P3 shoulder{0, 31 - c, 0};
    box(t, {-9.5, 19 - c, -1.5}, {-6.5, 31 - c, 1.5}, 1, shoulder, -p.arms - p.lift);
    mark();
    box(t, {6.5, 19 - c, -1.5}, {9.5, 31 - c, 1.5}, 1, shoulder, p.arms - p.lift);
    mark();
    box(t, {-1, 35 - c, -5.5}, {1, 37 - c, -3.6}, 0, hip, p.lean);
    mark();
    return t;
}

struct Anim
{
    std::string name;
    int kind;
    int frames;
    int keys; // keys step through the frames in turn
    int rate; // every key's rate
    int motionkey;
    double side, lift, forward;
    // Yaw moves by minus the gesture value times this; a left gesture already carries a negative
    // value, so both turns of a type take the same positive rate (right turns decrease the yaw).
    int turnrate;
    std::vector<int> follows; // each hands back to animation 1, key 1
    const char* gesture;
    const char* sound;
    Pose (*pose)(int frame, int frames);
    double damage = 1.0; // damage factor while it runs
};

const double PI = 3.14159265358979;
Pose still(int k, int)
{
    Pose p;
    p.arms = 0.05 * (k - 1);
    return p;
}
Pose walking(int k, int n)
{
    Pose p;
    p.legs = 0.5 * std::sin(2 * PI * (k - 1) / n);
    p.arms = -p.legs;
    return p;
}
Pose running(int k, int n)
{
    Pose p = walking(k, n);
    p.legs *= 1.5;
    p.arms *= 1.5;
    p.lean = -0.15;
    return p;
}
Pose turning(int k, int)
{
    Pose p;
    p.arms = 0.3 * k;
    return p;
}
Pose hit(int k, int)
{
    Pose p;
    p.lean = 0.2 * k;
    return p;
}
Pose falling(int, int)
{
    Pose p;
    p.lift = 2.4;
    return p;
}
Pose jumping(int k, int n)
{
    Pose p;
    p.crouch = 3.0 * std::sin(PI * k / (n + 1));
    p.lift = 1.0;
    return p;
}
Pose striking(int k, int n)
{
    Pose p;
    p.lift = 2.8 * k / n;
    p.lean = -0.1 * k;
    return p;
}
Pose casting(int k, int)
{
    Pose p;
    p.lift = k == 1 ? 2.0 : 2.6;
    p.arms = k == 1 ? 0.2 : -0.2;
    return p;
}

std::vector<Anim> tovananims()
{
    std::vector<Anim> a = {
        {"stand", 1, 1, 1, 5, 0, 0, 0, 0, 0, {}, "none", "none", still},
        {"walk", 2, 12, 12, 5, 0, 0, 0, 1.0, 0, {1, 2}, "lbutton", "none", walking},
        {"run", 2, 6, 6, 5, 0, 0, 0, 2.0, 0, {1, 2, 3}, "lbuttontwice", "none", running},
        {"turnright", 1, 2, 2, 5, 0, 0, 0, 0, 4, {1}, "mouseright_small", "none", turning},
        {"turnleft", 1, 2, 2, 5, 0, 0, 0, 0, 4, {1}, "mouseleft_small", "none", turning},
        {"fall", 1, 1, 1, 5, 0, 0, 0, 0, 0, {1, 2, 3}, "intheair", "none", falling},
        {"jump", 4, 4, 4, 5, 0, 0, 1.0, 0.5, 0, {1, 2, 3}, "mouseup_quick", "throw4", jumping},
        {"hit", 6, 2, 2, 5, 0, 0, 0, 0, 0, {1, 2, 3}, "beenhit1", "chestbt", hit},
        {"hitback", 6, 2, 2, 5, 0, 0, 0, 0, 0, {1, 2, 3}, "beenhit2", "chestbt", hit},
    };
    for (int i = 10; i <= 14; i++)
        a.push_back({"rest", 1, 1, 1, 5, 0, 0, 0, 0, 0, {}, "none", "none", still});
    a.push_back({"strike", 9, 3, 3, 5, 2, 0, 0, 0.5, 0, {1}, "rbutton", "throw4", striking});
    a.push_back({"strikeup", 9, 3, 3, 5, 2, 0, 0, 0.5, 0, {1, 15}, "none", "throw4", striking});
    a.push_back({"cast", 12, 2, 13, 5, 0, 0, 0, 0, 0, {1}, "rbutton", "cheer1", casting});
    a.push_back({"castlong", 13, 2, 37, 5, 0, 0, 0, 0, 0, {1}, "rbutton", "cheer1", casting});
    for (int i = 19; i <= 24; i++)
        a.push_back({"idle", 1, 1, 1, 5, 0, 0, 0, 0, 0, {}, "none", "none", still});
    a.push_back({"strikelow", 10, 3, 3, 5, 2, 0, 0, 0.5, 0, {1, 15}, "none", "throw4", striking});
    // Filler rows would share a name; frame files are named by it, so each gets its number.
    for (size_t i = 1; i < a.size(); i++)
        if (a[i].pose == still) a[i].name += gen_fmt("%d", (int)i + 1);
    return a;
}

std::vector<Anim> drudgeanims()
{
    return {
        {"stand", 1, 2, 2, 3, 0, 0, 0, 0, 0, {}, "none", "none", still},
        {"walk", 2, 8, 8, 5, 0, 0, 0, 0.8, 0, {1, 2}, "lbutton", "none", walking},
        {"run", 2, 6, 6, 5, 0, 0, 0, 1.6, 0, {1, 2, 3}, "lbuttontwice", "none", running},
        {"turnright", 1, 2, 2, 5, 0, 0, 0, 0, 4, {1}, "mouseright_small", "none", turning},
        {"turnleft", 1, 2, 2, 5, 0, 0, 0, 0, 4, {1}, "mouseleft_small", "none", turning},
        {"hit", 6, 2, 2, 5, 0, 0, 0, 0, 0, {1, 2, 3}, "beenhit1", "roar4", hit},
        {"hitback", 6, 2, 2, 5, 0, 0, 0, 0, 0, {1, 2, 3}, "beenhit2", "roar4", hit},
        {"lunge", 3, 3, 3, 5, 0, 0, 0, 0.4, 0, {1}, "rbutton", "throw4", striking},
        {"slam", 8, 3, 3, 5, 0, 0, 0, 0.3, 0, {1}, "rbutton2", "throw4", striking},
        {"claw", 9, 3, 3, 5, 2, 0, 0, 0.5, 0, {1}, "rbutton3", "throw4", striking},
    };
}

// What the resource screen shows of a type and nothing else reads (the hit points and hearing
// aside): its class, level, statistics, casting values and description lines, and the definition
// values that only mark abilities in the roster (the 6th, 8th, 9th, 12th and 13th; the 9th also
// tints play red while the viewer possesses a creature of the type).
struct Shown
{
    const char* classword;
    int level, hitpoints, attack, defence, aggression, intelligence;
    float hearing;
    int castchance, castcost;
    int marks[5]; // the 6th, 8th, 9th, 12th and 13th values
    const char* description[4];
};

struct TypeDef
{
    const char* name;
    const char* aiscript; // the script of the world's Ai folder (content/gen_ai.cpp)
    const char* fullname;
    const char* kindword;
    int levels;
    float speed;
    int flyer;
    int rangedblast;
    uint32_t colours[2][2]; // two textures, two tones each
    std::vector<Anim> anims;
    Shown shown;
    // The body part (from 1) each box of the frame-1 figure flies off in; its part count is the
    // largest of them.
    int partofbox[FIGUREBOXES];
};

int bodypartcount(const TypeDef& t)
{
    int n = 0;
    for (int p : t.partofbox) n = p > n ? p : n;
    return n;
}

std::string definition(const TypeDef& t)
{
    const Shown& v = t.shown;
    std::string s = gen_fmt("\"%s\"", t.fullname);
    for (const char* line : v.description) s += gen_fmt(" \"%s\"", line);
    s += gen_fmt("\nhitpoints %d attack %d defence %d aggression %d intelligence %d\n", v.hitpoints, v.attack,
                 v.defence, v.aggression, v.intelligence);
    s += gen_fmt("hearing %f sight 1500.0 push 1 turnstep 64 speed %f\n", v.hearing, t.speed);
    s += gen_fmt("class %s castchance %d castcost %d kind %s\n", v.classword, v.castchance, v.castcost,
                 t.kindword);
    for (int i = 1; i <= 27; i++)
    {
        int x = 0;
        switch (i)
        {
        case 1:
            x = v.level;
            break;
        case 6:
            x = v.marks[0];
            break;
        case 7:
            x = t.flyer;
            break;
        case 8:
            x = v.marks[1];
            break;
        case 9:
            x = v.marks[2];
            break;
        case 10:
            x = t.rangedblast;
            break;
        case 12:
            x = v.marks[3];
            break;
        case 13:
            x = v.marks[4];
            break;
        default:
            break;
        }
        s += gen_fmt("v%d %d%s", i, x, i % 9 == 0 ? "\n" : " ");
    }
    s += gen_fmt("aiscript %s drawflags 1 framerate 10 textures 2 %sskin %scloth\n", t.aiscript, t.name,
                 t.name);
    int total = 0;
    for (const Anim& a : t.anims) total += a.frames;
    // The sounds are those of the sample sound bank.
    s += gen_fmt(
        "scale 1.0 extrapolation 0.0 bodyparts %d animations %d mousefactor 1 sounds 2 roar4 cheer1\n",
        bodypartcount(t), (int)t.anims.size());
    s += gen_fmt("totalframes %d walk %d stand %d attack 0\n", total, t.anims[1].frames, t.anims[0].frames);
    s += "sound1 bodexp sound2 chestbt\n";
    s += "name spare kind frames keys keyframes keyrates motion side lift forward damage s1 s2 turn follows "
         "list next key gesture sound\n";
    for (const Anim& a : t.anims)
    {
        s += gen_fmt("%s 0 %d %d %d", a.name.c_str(), a.kind, a.frames, a.keys);
        for (int k = 0; k < a.keys; k++) s += gen_fmt(" %d", k % a.frames + 1);
        for (int k = 0; k < a.keys; k++) s += gen_fmt(" %d", a.rate);
        s += gen_fmt(" %d %f %f %f %f 0 0 %d %d", a.motionkey, a.side, a.lift, a.forward, a.damage,
                     a.turnrate, (int)a.follows.size());
        for (int f : a.follows) s += gen_fmt(" %d", f);
        for (size_t i = 0; i < a.follows.size(); i++) s += " 1";
        for (size_t i = 0; i < a.follows.size(); i++) s += " 1";
        s += gen_fmt(" %s %s\n", a.gesture, a.sound);
    }
    return s;
}

// The texture id of the torn ends of the body parts, after the type's two.
constexpr int BLOODTEX = 2;

void texture(const std::string& path, uint32_t a, uint32_t b)
{
    std::vector<uint32_t> px(16 * 16);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) px[(size_t)(y * 16 + x)] = ((x / 4 + y / 4) & 1) ? a : b;
    gen_bmp24(path, 16, 16, px);
}

// One collision sphere: its centre (engine axes, in the stored frame, facing +z), radius and group.
struct Sphere
{
    double x, y, z, r;
    int group;
};

// "col.txt" and "col.asc" of a type: each sphere is four vertices round its centre, the last at
// twice the radius, and two faces whose texture lines carry its group.
void spheres(const char* name, const std::vector<Sphere>& list)
{
    const int n = (int)list.size();
    gen_text(gen_fmt("data/objects/creatures/spheres/%scol.txt", name),
             gen_fmt("SPHERES \nvertices %d\nspheres %d\nspare 0\n", 4, n));
    std::string s = gen_fmt("Named Object: \"%scol\"\nTri-mesh, Vertices: %d    Faces: %d\nVertex list:\n",
                            name, 4 * n, 2 * n);
    for (int i = 0; i < n; i++)
    {
        const Sphere& p = list[(size_t)i];
        const double d = 2 * p.r;
        const double off[4][2] = {{d, 0}, {-d, 0}, {0, -d}, {0, d}};
        for (int v = 0; v < 4; v++)
            s += gen_fmt("Vertex %d: X: %f Y: %f Z: %f\n", 4 * i + v, p.x + off[v][0], p.z + off[v][1], p.y);
    }
    s += "Face list:\n";
    for (int i = 0; i < n; i++)
    {
        s += gen_fmt("Face %d: A: %d B: %d C: %d\n", 2 * i, 4 * i, 4 * i + 1, 4 * i + 2);
        s += gen_fmt("Face %d: A: %d B: %d C: %d\n", 2 * i + 1, 4 * i, 4 * i + 2, 4 * i + 3);
    }
    for (int i = 0; i < 2 * n; i++)
        s += gen_fmt("Texture %d: %d 0.0 0.0 1.0 0.0 1.0 1.0\n", i, list[(size_t)(i / 2)].group);
    gen_text(gen_fmt("data/objects/creatures/spheres/%scol.asc", name), s);
}

void gen_creatures()
{
    // The player character, a warrior whose full name is longer than the roster shows; the drudge,
    // a herd creature with six of the roster's seven ability marks (the red tint among them); the wisp, of no
    // class, a flyer listed only in the first world, where no creature of it is placed; the guard, a warrior
    // of GORIKA only, with the walker's figure.
    const TypeDef types[4] = {
        {"tovan",
         "tovan",
         "Tovan the Warden",
         "PLAYER",
         1,
         2.0f,
         0,
         0,
         {{0xFF00FF, 0xC000C0}, {0xFF80FF, 0xA000A0}},
         tovananims(),
         {"warrior",
          3,
          100,
          30,
          5,
          40,
          60,
          900.0f,
          35,
          12,
          {0, 0, 0, 0, 0},
          {"Warden of the", "sunken rooms, who", "takes what he", "cannot defeat"}},
         // Legs, trunk, head with its nose, and each arm.
         {5, 6, 2, 1, 3, 4, 1}},
        // Two strikes of the player (1.0 x (30 - 5) each) fell a drudge.
        {"drudge",
         "seeker",
         "Drudge",
         "ALZ",
         3,
         1.5f,
         0,
         1,
         {{0xFFFF00, 0xC0C000}, {0xFFFF80, 0xA0A000}},
         drudgeanims(),
         {"herd",
          1,
          40,
          10,
          5,
          50,
          20,
          800.0f,
          0,
          0,
          {1, 1, 1, 1, 1},
          {"Slow and many,", "it digs and", "carries where", "it is told"}},
         // Both legs, trunk, head with its nose, both arms.
         {4, 4, 2, 1, 3, 3, 1}},
        {"wisp",
         "seeker",
         "Marsh Wisp",
         "LL",
         3,
         3.0f,
         1,
         0,
         {{0x80FFFF, 0x40C0C0}, {0xC0FFFF, 0x60A0A0}},
         drudgeanims(),
         {"none",
          2,
          25,
          3,
          1,
          5,
          90,
          1500.0f,
          70,
          20,
          {0, 0, 0, 0, 0},
          {"A light over", "still water that", "leads the lost", "astray"}},
         // The walker's figure, so its parts too.
         {4, 4, 2, 1, 3, 3, 1}},
        {"guard",
         "sentry",
         "Guard",
         "ALZ",
         3,
         1.5f,
         0,
         0,
         {{0x00C0FF, 0x0080C0}, {0x80E0FF, 0x0060A0}},
         drudgeanims(),
         {"warrior",
          1,
          100,
          10,
          5,
          50,
          20,
          800.0f,
          0,
          0,
          {0, 0, 0, 0, 0},
          {"It keeps its", "post and strikes", "what comes", "too near"}},
         // The walker's figure, so its parts too.
         {4, 4, 2, 1, 3, 3, 1}},
    };
    // The blood of every burst creature, on the last group of each body part.
    texture("data/objects/creatures/explodes/blood.bmp", 0xA00000, 0x700000);
    const char* const levels[3] = {"600", "300", "150"};
    for (const TypeDef& t : types)
    {
        gen_text(gen_fmt("data/objects/creatures/%s.txt", t.name), definition(t));
        texture(gen_fmt("data/objects/creatures/textures/%sskin.bmp", t.name), t.colours[0][0],
                t.colours[0][1]);
        texture(gen_fmt("data/objects/creatures/textures/%scloth.bmp", t.name), t.colours[1][0],
                t.colours[1][1]);
        for (int l = 0; l < t.levels; l++)
            for (const Anim& a : t.anims)
                for (int k = 1; k <= a.frames; k++)
                {
                    std::string name = gen_fmt("%s%s%d", t.name, a.name.c_str(), k);
                    gen_text(
                        gen_fmt("data/objects/creatures/asc/%s%s/%s.asc", t.name, levels[l], name.c_str()),
                        ascfile(name.c_str(), figure(a.pose(k, a.frames), l + 1)));
                }
        // The body parts: the boxes of the first animation's frame 1, as they stand on the figure.
        // A part's mesh keeps the type's two texture ids and puts one end of every box in a third,
        // last group: the draw gives the last group of a part the blood texture and the others
        // the type's own.
        std::vector<std::vector<Tri>> boxes;
        figure(t.anims[0].pose(1, t.anims[0].frames), 1, &boxes);
        const int parts = bodypartcount(t);
        for (int part = 1; part <= parts; part++)
        {
            std::vector<Tri> tris;
            for (int b = 0; b < FIGUREBOXES && b < (int)boxes.size(); b++)
                if (t.partofbox[b] == part)
                {
                    std::vector<Tri> faces = boxes[(size_t)b];
                    // The first two triangles of a box are its low-z end.
                    for (size_t k = 0; k < 2 && k < faces.size(); k++) faces[k].tex = BLOODTEX;
                    tris.insert(tris.end(), faces.begin(), faces.end());
                }
            std::string name = gen_fmt("%s%d", t.name, part);
            gen_text(gen_fmt("data/objects/creatures/explodes/%s/%s.asc", t.name, name.c_str()),
                     ascfile(name.c_str(), tris));
        }
    }

    // Collision spheres: one round the middle of the body; the player's hands (spheres 2 and 3,
    // group 0, above 0.7 of its 40-unit height) and feet; the drudge's claws in front of it.
    spheres("tovan",
            {{0, 24, 0, 6, 1}, {0, 36, 0, 4, 1}, {-8, 29, 0, 2.5, 0}, {8, 29, 0, 2.5, 0}, {0, 4, 0, 4, 2}});
    spheres("drudge", {{0, 24, 0, 6, 1}, {0, 36, 0, 4, 1}, {0, 26, 5, 5, 0}});
    spheres("wisp", {{0, 24, 0, 6, 1}, {0, 36, 0, 4, 1}});
    spheres("guard", {{0, 24, 0, 6, 1}, {0, 36, 0, 4, 1}});

    for (int w = 0; w < GEN_NWORLDS; w++)
    {
        const char* world = GEN_WORLDS[w];
        const bool gorika = std::string(world) == "GORIKA";
        gen_text(gen_fmt("data/World/%s/creature.txt", world),
                 gorika ? "Creature_types 3\nSpare 0\nKept 0\nNo Name\n1 tovan\n2 drudge\n3 guard\n"
                        : "Creature_types 3\nSpare 0\nKept 0\nNo Name\n1 tovan\n2 drudge\n3 wisp\n");
        // The player stands near the viewer's start with open floor ahead (+z). OLDMOGALATH: two
        // drudges in the hall off its line, one in the corridor, out of sight of the start.
        // GORIKA: the walker 400 units along -x from the player, the guard 300 units ahead of it
        // (off the walker's way), and a drudge in the corridor.
        struct Place
        {
            int type, room;
            double x, y, z;
        };
        const Place oldmogalath[4] = {
            {1, 0, 900, 0, -100}, {2, 0, 600, 0, 150}, {2, 0, 250, 0, -250}, {2, 1, 1210, 0, 500}};
        const Place gorikaplaces[4] = {
            {1, 0, 900, 0, -100}, {2, 0, 500, 0, -100}, {3, 0, 900, 0, 200}, {2, 1, 1210, 0, 500}};
        const Place* places = gorika ? gorikaplaces : oldmogalath;
        std::string s =
            "CREATURE_LEVEL_INFORMATION\nNUMBEROFCREATURES 5 \n--Loop_through_NUMBEROFCREATURES \n";
        for (int i = 0; i < 4; i++)
            s += gen_fmt("CREATURE_%d\n\tcre_no %d\n\troom_no %d\n\tposition %f %f %f\n", i + 1,
                         places[i].type, places[i].room, places[i].x, places[i].y, places[i].z);
        gen_text(gen_fmt("data/World/%s/creaturestate.txt", world), s);
    }
}
} // namespace

GEN_REGISTER("60creatures", gen_creatures);
