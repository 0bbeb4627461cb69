// gen_blasts.cpp: the sample blast types: "blasts.txt" (one row per property, one column per
// type), each type's frame meshes (a small diamond for things that fly, a flat two-sided square
// for flashes, puffs and sparkles that face the viewer) and its texture stages.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "gen.h"

namespace
{
constexpr int NONE = -101;

// One column of "blasts.txt", in the file's row order.
struct BlastDef
{
    const char* name;
    int frames = 1;
    double framesteps = 3.0;
    double speed = 0.0;
    int createvalue = 0;
    int texturerate = 20;
    int textures = 1;
    double blend = 1.0;
    int life = 30;
    int spin = 0;
    int hitaction = 0;
    int hitblast = NONE;
    int facing = 0;
    double colour[3] = {1.0, 1.0, 1.0};
    double acceleration = 0.0;
    int lightrange = 0;
    int lightdecay = 0;
    double scale = 1.0;
    double shrink = 0.0;
    int childblast = 0;
    int fall = 0;
    int trailblast = 0;
    int trailblast2 = 0;
    const char* sound = "none";
    double soundgain = 1.0;
    int lods = 1;
    int roomcollision = 0;
    int trailcount = 0;
    int trailspread = 1;
    double hitscale = 0.0;
    double trailscale = 0.0;
    double trailshrink = 0.0;
    int kind = 0;
    int jitter = 0;
    int jitterframes = 0;
    int damage = 0;
    int hometype = 0;
    double homing = 0.0;
    int debrisblast = 0;
    int debriscount = 0;
    int attach = 0;
    int spincount = 0;
    bool flat = false; // a viewer-facing square rather than a diamond
    double size = 2.0; // half width of the mesh
    uint32_t tint = 0xFFFFFF;
};

BlastDef def(const char* name)
{
    BlastDef d;
    d.name = name;
    return d;
}

// A projectile: kind 0, flies straight, meets walls and creatures.
BlastDef projectile(const char* name, double speed, int hit, int life)
{
    BlastDef d = def(name);
    d.speed = speed;
    d.hitblast = hit;
    d.hitaction = hit > 0 ? 1 : 0;
    d.life = life;
    d.roomcollision = 1;
    return d;
}

// A flash, puff or sparkle: faces the viewer, runs its frames and fades.
BlastDef effect(const char* name, int frames, int textures, double size)
{
    BlastDef d = def(name);
    d.frames = frames;
    d.textures = textures;
    d.facing = 1;
    d.childblast = NONE;
    d.flat = true;
    d.size = size;
    d.life = 20;
    return d;
}

std::vector<BlastDef> table()
{
    std::vector<BlastDef> t(1, def("unused")); // index 0: types count from 1
    auto add = [&](const BlastDef& d) { t.push_back(d); };

    BlastDef bolt = projectile("bolt", 8.0, 20, 90); // 1: the free camera's first blast
    bolt.lightrange = 120;
    bolt.trailblast = 31;
    bolt.trailcount = 1;
    bolt.trailscale = 0.5;
    bolt.trailshrink = 0.1;
    bolt.sound = "throw4";
    bolt.damage = 6;
    bolt.colour[1] = 0.6;
    bolt.colour[2] = 0.2;
    bolt.tint = 0xFFA040;
    add(bolt);
    BlastDef spit = projectile("spit", 5.0, NONE, 60); // 2: the drudge's missile
    spit.fall = 1;
    spit.damage = 3;
    spit.tint = 0x60C040;
    add(spit);
    BlastDef puff = effect("castpuff", 3, 3, 3.0); // 3: the casting puff
    puff.texturerate = 30;
    add(puff);
    BlastDef seeker = projectile("seeker", 4.0, NONE, 120); // 4: homing
    seeker.homing = 0.02;
    seeker.hometype = 2;
    seeker.tint = 0xC040FF;
    add(seeker);
    BlastDef gib = def("gib"); // 5: the first body part
    gib.kind = 1;
    gib.speed = 3.0;
    gib.fall = 1;
    gib.life = 60;
    gib.roomcollision = 1;
    gib.spin = 40;
    add(gib);
    BlastDef dust = effect("dust", 2, 1, 2.0); // 6: the first puff
    dust.kind = 2;
    dust.speed = 1.0;
    dust.shrink = 0.05;
    dust.colour[0] = dust.colour[1] = dust.colour[2] = 0.7;
    dust.tint = 0xB0A080;
    add(dust);
    BlastDef blood = def("blood"); // 7: the first blood
    blood.kind = 3;
    blood.speed = 2.0;
    blood.fall = 1;
    blood.life = 40;
    blood.size = 0.6;
    blood.colour[1] = blood.colour[2] = 0.1;
    blood.tint = 0xC01010;
    add(blood);
    BlastDef rock = projectile("rock", 6.0, NONE, 80); // 8: thrown debris on removal
    rock.debrisblast = 9;
    rock.debriscount = 4;
    rock.fall = 1;
    rock.tint = 0x808080;
    add(rock);
    BlastDef chip = def("chip"); // 9: a piece of debris
    chip.speed = 3.0;
    chip.fall = 1;
    chip.life = 30;
    chip.size = 0.5;
    chip.colour[0] = 0.0;
    add(chip);
    BlastDef ember = def("ember"); // 10: rises steadily
    ember.fall = 3;
    ember.life = 40;
    ember.textures = 2;
    ember.flat = true;
    ember.size = 0.8;
    ember.tint = 0xFF6000;
    add(ember);
    BlastDef jolt = effect("jolt", 1, 1, 1.5); // 11: shakes at first
    jolt.jitter = 4;
    jolt.jitterframes = 5;
    add(jolt);
    BlastDef comet = projectile("comet", 7.0, NONE, 90); // 12: two trails
    comet.trailblast = 31;
    comet.trailcount = 2;
    comet.trailblast2 = 3;
    comet.lightrange = 80;
    comet.lightdecay = 1;
    add(comet);
    BlastDef spark = def("spark"); // 13: speeds up
    spark.speed = 2.0;
    spark.acceleration = 0.05;
    spark.life = 40;
    spark.roomcollision = 1;
    spark.tint = 0xFFFF80;
    add(spark);
    BlastDef ring = effect("ring", 4, 1, 4.0); // 14: grows through four frames
    ring.spin = 64;
    add(ring);
    BlastDef drop = def("spelldrop"); // 15: the rain spell's drop
    drop.fall = 1;
    drop.life = 60;
    drop.roomcollision = 1;
    drop.size = 0.5;
    drop.colour[0] = 0.4;
    drop.colour[1] = 0.6;
    drop.tint = 0x6090FF;
    add(drop);
    BlastDef glow = effect("glow", 2, 1, 2.0); // 16: a lit flash
    glow.lightrange = 150;
    glow.lightdecay = 10;
    add(glow);
    BlastDef lump = def("lump"); // 17: a far-seen lump with three levels of detail
    lump.lods = 3;
    lump.speed = 1.0;
    lump.life = -1;
    add(lump);
    BlastDef convert = projectile("convert", 5.0, NONE, 30); // 18
    convert.tint = 0x40FF40;
    convert.colour[0] = convert.colour[2] = 0.3;
    add(convert);
    // 19: crosses three standing heights of the player (40) in 20 frames and bursts.
    BlastDef freeze = projectile("freeze", 6.0, 21, 30);
    freeze.colour[0] = 0.3;
    freeze.colour[1] = 0.6;
    freeze.tint = 0x60A0FF;
    add(freeze);
    // 20: the hit blast of the bolt, one frame in its own colour (additive, so an animated frame
    // lit only by the room's lights would hardly show) through three texture stages.
    BlastDef burst = effect("burst", 1, 3, 6.0);
    burst.texturerate = 15;
    burst.lightrange = 100;
    burst.lightdecay = 8;
    burst.sound = "bodexp";
    burst.tint = 0xFFC040;
    add(burst);
    BlastDef frost = effect("frost", 3, 1, 4.0); // 21: the freeze's burst, 30 frames or less
    frost.life = 12;
    frost.tint = 0xA0C0FF;
    add(frost);
    BlastDef fizzle = effect("fizzle", 2, 1, 1.0); // 22
    add(fizzle);
    BlastDef circler = def("circler"); // 23: circles the caster
    circler.attach = 3;
    circler.speed = 1.0;
    circler.spin = 100;
    circler.life = 60;
    circler.trailblast = 31;
    circler.trailcount = 1;
    add(circler);
    add(effect("hush", 1, 1, 1.0));                  // 24
    BlastDef flash = effect("castflash", 3, 1, 5.0); // 25: the cast flash
    flash.lightrange = 200;
    flash.lightdecay = 20;
    add(flash);
    for (int i = 26; i <= 30; i++) add(effect("mote", 2, 1, 1.0));
    BlastDef sparkle = effect("sparkle", 2, 1, 0.8); // 31: trail particle
    sparkle.hitblast = NONE;
    sparkle.life = 8;
    sparkle.trailblast = NONE;
    sparkle.tint = 0xFFFFC0;
    add(sparkle);
    for (int i = 32; i <= 37; i++) add(effect("mote", 2, 1, 1.0));
    BlastDef rain = def("raindrop"); // 38: the level's rain drop
    rain.fall = 1;
    rain.life = 40;
    rain.size = 0.4;
    rain.colour[0] = rain.colour[1] = 0.7;
    rain.tint = 0xA0A0FF;
    add(rain);
    add(effect("hitflash", 2, 1, 3.0));            // 39: the hit flash
    BlastDef f40 = effect("stepflash", 2, 1, 2.0); // 40: the flash of the player's animation 25
    add(f40);
    BlastDef zs = effect("zsparkle", 2, 1, 1.0); // 41: every absent entry filled in
    zs.hitblast = 31;
    zs.childblast = 0;
    zs.trailblast = 0;
    zs.trailblast2 = 0;
    zs.facing = 2;
    add(zs);
    BlastDef fireball = projectile("fireball", 7.0, 20, 90); // 42: a spell blast
    fireball.damage = 10;
    fireball.lightrange = 150;
    fireball.tint = 0xFF4000;
    add(fireball);
    BlastDef spin = def("fireballspin"); // 43: its companion round the caster's hands
    spin.hitblast = 0; // the cast finds a type by name only among those with every entry present
    spin.attach = 1;
    spin.spincount = 3;
    spin.spin = 80;
    spin.speed = 1.0;
    spin.life = 100;
    spin.size = 1.0;
    spin.tint = 0xFF8000;
    add(spin);
    return t;
}

// Frame k of a type's mesh: a diamond or square growing a little frame by frame.
std::string frameasc(const std::string& objname, const BlastDef& d, int k, int level)
{
    const double r = d.size * (1.0 + 0.25 * (k - 1)) * (level == 1 ? 1.0 : 1.2);
    std::vector<std::array<double, 3>> v;
    std::vector<std::array<int, 3>> f;
    if (d.flat)
    {
        v = {{-r, -r, 0}, {r, -r, 0}, {r, r, 0}, {-r, r, 0}};
        f = {{0, 1, 2}, {0, 2, 3}, {0, 2, 1}, {0, 3, 2}}; // both sides, whichever way it turns
    }
    else
    {
        v = {{r, 0, 0}, {-r, 0, 0}, {0, r, 0}, {0, -r, 0}, {0, 0, r}, {0, 0, -r}};
        f = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4}, {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
        if (level == 3) f.resize(4);
    }
    std::string s = gen_fmt("Named Object: \"%s\"\nTri-mesh, Vertices: %d    Faces: %d\nVertex list:\n",
                            objname.c_str(), (int)v.size(), (int)f.size());
    for (size_t i = 0; i < v.size(); i++)
        s += gen_fmt("Vertex %d: X: %f Y: %f Z: %f\n", (int)i, v[i][0], v[i][2], v[i][1]);
    s += "Face list:\n";
    for (size_t i = 0; i < f.size(); i++)
        s += gen_fmt("Face %d: A: %d B: %d C: %d\n", (int)i, f[i][0], f[i][2], f[i][1]);
    for (size_t i = 0; i < f.size(); i++) s += gen_fmt("Texture %d: 0 0.0 0.0 1.0 0.0 1.0 1.0\n", (int)i);
    return s;
}

void gen_blasts()
{
    const std::vector<BlastDef> t = table();
    const int n = (int)t.size() - 1;
    std::string s = gen_fmt("blasts %d\n", n);
    auto row = [&](const char* label, auto value)
    {
        s += label;
        for (int i = 1; i <= n; i++)
        {
            s += ' ';
            s += value(t[(size_t)i]);
        }
        s += "\n";
    };
    auto I = [](int v) { return gen_fmt("%d", v); };
    auto F = [](double v) { return gen_fmt("%.4f", v); };
    int number = 0;
    row("number", [&](const BlastDef&) { return I(++number); });
    row("name", [](const BlastDef& d) { return std::string(d.name); });
    row("frames", [&](const BlastDef& d) { return I(d.frames); });
    row("framesteps", [&](const BlastDef& d) { return F(d.framesteps); });
    row("speed", [&](const BlastDef& d) { return F(d.speed); });
    row("create", [&](const BlastDef& d) { return I(d.createvalue); });
    row("texturerate", [&](const BlastDef& d) { return I(d.texturerate); });
    row("textures", [&](const BlastDef& d) { return I(d.textures); });
    row("blend", [&](const BlastDef& d) { return F(d.blend); });
    row("life", [&](const BlastDef& d) { return I(d.life); });
    row("spin", [&](const BlastDef& d) { return I(d.spin); });
    row("hitaction", [&](const BlastDef& d) { return I(d.hitaction); });
    row("hitblast", [&](const BlastDef& d) { return I(d.hitblast); });
    row("facing", [&](const BlastDef& d) { return I(d.facing); });
    row("red", [&](const BlastDef& d) { return F(d.colour[0]); });
    row("green", [&](const BlastDef& d) { return F(d.colour[1]); });
    row("blue", [&](const BlastDef& d) { return F(d.colour[2]); });
    row("acceleration", [&](const BlastDef& d) { return F(d.acceleration); });
    row("lightrange", [&](const BlastDef& d) { return I(d.lightrange); });
    row("lightdecay", [&](const BlastDef& d) { return I(d.lightdecay); });
    row("scale", [&](const BlastDef& d) { return F(d.scale); });
    row("shrink", [&](const BlastDef& d) { return F(d.shrink); });
    row("childblast", [&](const BlastDef& d) { return I(d.childblast); });
    row("fall", [&](const BlastDef& d) { return I(d.fall); });
    row("trailblast", [&](const BlastDef& d) { return I(d.trailblast); });
    row("trailblast2", [&](const BlastDef& d) { return I(d.trailblast2); });
    row("sound", [](const BlastDef& d) { return std::string(d.sound); });
    row("soundgain", [&](const BlastDef& d) { return F(d.soundgain); });
    row("lods", [&](const BlastDef& d) { return I(d.lods); });
    row("roomcollision", [&](const BlastDef& d) { return I(d.roomcollision); });
    row("trailcount", [&](const BlastDef& d) { return I(d.trailcount); });
    row("trailspread", [&](const BlastDef& d) { return I(d.trailspread); });
    row("hitscale", [&](const BlastDef& d) { return F(d.hitscale); });
    row("trailscale", [&](const BlastDef& d) { return F(d.trailscale); });
    row("trailshrink", [&](const BlastDef& d) { return F(d.trailshrink); });
    row("kind", [&](const BlastDef& d) { return I(d.kind); });
    row("jitter", [&](const BlastDef& d) { return I(d.jitter); });
    row("jitterframes", [&](const BlastDef& d) { return I(d.jitterframes); });
    row("damage", [&](const BlastDef& d) { return I(d.damage); });
    row("hometype", [&](const BlastDef& d) { return I(d.hometype); });
    row("homing", [&](const BlastDef& d) { return F(d.homing); });
    row("debrisblast", [&](const BlastDef& d) { return I(d.debrisblast); });
    row("debriscount", [&](const BlastDef& d) { return I(d.debriscount); });
    row("attach", [&](const BlastDef& d) { return I(d.attach); });
    row("spincount", [&](const BlastDef& d) { return I(d.spincount); });
    gen_text("data/objects/blasts/blasts.txt", s);

    static const char* const folders[3] = {"near", "med", "far"};
    for (int i = 1; i <= n; i++)
    {
        const BlastDef& d = t[(size_t)i];
        for (int level = 1; level <= d.lods; level++)
            for (int k = 1; k <= d.frames; k++)
            {
                const std::string obj = gen_fmt("%s%d", d.name, k);
                const std::string path = d.lods == 1 ? gen_fmt("data/objects/blasts/asc/%s.asc", obj.c_str())
                                                     : gen_fmt("data/objects/blasts/asc/%s%s/%s.asc", d.name,
                                                               folders[level - 1], obj.c_str());
                gen_text(path, frameasc(obj, d, k, level));
            }
        for (int x = 0; x < d.textures; x++)
        {
            // Each stage a little darker than the one before, a bright centre on a dim rim.
            std::vector<uint32_t> px(16 * 16);
            const double fade = 1.0 - 0.25 * x;
            for (int y = 0; y < 16; y++)
                for (int q = 0; q < 16; q++)
                {
                    const double r = std::hypot(q - 7.5, y - 7.5) / 8.0;
                    const double a = std::max(0.0, 1.0 - r) * fade;
                    auto ch = [&](int shift) { return (uint32_t)(((d.tint >> shift) & 0xFF) * a); };
                    px[(size_t)(y * 16 + q)] = ch(16) << 16 | ch(8) << 8 | ch(0);
                }
            gen_bmp24(gen_fmt("data/objects/blasts/textures/%s%d.bmp", d.name, x), 16, 16, px);
        }
    }
}
} // namespace

GEN_REGISTER("65blasts", gen_blasts);
