// fightfixture.h: an in-memory cast of fighters for the tests of casts, combat and the built-in
// behaviour: a player type and a monster type with bodies, spheres and an animation table, the
// blast types the casting and the hit effects use by number, and the two cast rings.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/blasts.h"
#include "core/castrings.h"
#include "core/casts.h"
#include "core/creatures.h"
#include "core/globals.h"
#include "core/maths.h"
#include "core/oswin.h"
#include "core/settings.h"
#include "core/viewer.h"
#include "game/blast.h"
#include "game/casts.h"
#include "game/gameimports.h"

namespace fight
{
// Level-1 frame-1 body: foot, chest, the two hands high up, a knee; the standing height is 40.
inline Float3 body[5] = {{0, 0, 0}, {0, 30, 0}, {-8, 35, 0}, {8, 35, 0}, {0, 10, 2}};

inline std::vector<std::string> messages;
inline int layouts;
inline void message(const char* text, float timer)
{
    messages.push_back(std::string(text) + "|" + std::to_string((int)timer));
}
inline void layout()
{
    layouts++;
}

// Animation numbers of the fixture types.
enum
{
    STAND = 1,
    WALK = 2,
    TURNRIGHT = 3,
    TURNLEFT = 4,
    HIT = 6,
    STRIKE = 15,   // kind 9, "rbutton"
    CAST = 17,     // kind 12, "rbutton"
    LONGCAST = 18, // kind 13, "rbutton"
    LUNGE = 19,    // kind 3, "rbutton2", follows nothing
};

inline void anim(CreatureStatics& t, int a, int kind, const char* gesture, std::vector<int> follows,
                 int keys = 3)
{
    CreatureAnim& an = t.anims[a];
    an = CreatureAnim{};
    an.kind = kind;
    an.keys = keys;
    an.frames = 1;
    for (int k = 1; k <= keys && k < CREATURE_MAXKEYS; k++)
    {
        an.keyframes[k] = 1;
        an.keyrates[k] = 5;
    }
    strcpy(an.gesture, gesture);
    strcpy(an.sound, "none");
    an.followcount = (int)follows.size();
    for (size_t i = 0; i < follows.size(); i++)
    {
        an.follows[i + 1] = follows[i];
        an.thennext[i + 1] = 1;
        an.thenkey[i + 1] = 1;
    }
    an.startframe = 0;
}

inline void maketype(int n, const char* name)
{
    CreatureStatics& t = creaturestatics[n];
    t = CreatureStatics{};
    strcpy(t.name, name);
    t.mesh.noofvertices = 5;
    t.mesh.vertices = body;
    t.animvertices = body;
    t.bufferframes = 1;
    t.totalframes = 1;
    t.framerate = 10;
    t.frameextents[1] = Float3{16, 40, 4};
    t.framelargest[1] = 40.0f;
    t.maxspeed = 2.0f;
    t.scale = 1.0f;
    t.blendsteps = 3.0f;
    t.hitpoints = 50;
    t.attack = 10;
    t.defence = 4;
    t.aggression = 10;
    t.intelligence = 5;
    t.hearing = 800.0f;
    t.sight = 1500.0f;
    t.turnstep = 64;
    t.noofanims = 19;
    for (int a = 1; a <= 19; a++) anim(t, a, 1, "none", {});
    anim(t, STAND, 1, "none", {});
    anim(t, WALK, 2, "lbutton", {1, 2});
    t.anims[WALK].forwardthrust = 1.0f;
    anim(t, TURNRIGHT, 1, "mouseright_small", {1});
    t.anims[TURNRIGHT].turnrate = 2;
    anim(t, TURNLEFT, 1, "mouseleft_small", {1});
    t.anims[TURNLEFT].turnrate = 2;
    anim(t, HIT, 6, "beenhit1", {1, 2});
    anim(t, STRIKE, 9, "rbutton", {1});
    t.anims[STRIKE].forwardthrust = 2.0f; // reaches 30 units
    t.anims[STRIKE].damagefactor = 1.5f;
    anim(t, CAST, 12, "rbutton", {1}, 13);
    anim(t, LONGCAST, 13, "rbutton", {1}, 37);
    anim(t, LUNGE, 3, "rbutton2", {});
    t.anims[LUNGE].forwardthrust = 10.0f;
    // Spheres: the body (group 1), the two hands (group 0, above 0.7 of the height), a knee
    // (group 0, low).
    t.noofspheres = 4;
    const int anchors[4] = {1, 2, 3, 4}, groups[4] = {1, 0, 0, 0};
    for (int s = 0; s < 4; s++)
    {
        t.sphereanchor[s] = anchors[s];
        t.spheregroup[s] = groups[s];
        t.sphereradius[s] = 2.0f;
    }
}

// A blast type that sits where it is made and has no mesh.
inline BlastStatics blasttype(const char* name)
{
    BlastStatics t{};
    strcpy(t.name, name);
    strcpy(t.sound, "none");
    t.frames = 1;
    t.framesteps = 3.0f;
    t.life = 30;
    t.scale = 1.0f;
    t.textures = 1;
    t.lods = 1;
    t.colour[0] = t.colour[1] = t.colour[2] = 1.0f;
    t.frameextents[1] = Float3{2, 2, 2};
    t.framelargest[1] = 2.0f;
    return t;
}

// Blast types: 1 "fireball" and 2 "fireballspin" (hand companion, three kept), 3 the casting
// puff, 4 "bolt" without a companion, 6 a puff (kind 2), 7 blood (kind 3), 23 the circler, 25
// the flash, 31 the sparkle, 15 the rain drop, 18 and 19 the spell blasts; 39 the hit flash.
inline void makeblasts(int count = 40)
{
    memset(blaststatics, 0, sizeof blaststatics);
    for (int i = 1; i < count; i++)
    {
        char name[16];
        snprintf(name, sizeof name, "fx%d", i);
        blaststatics[i] = blasttype(name);
    }
    strcpy(blaststatics[1].name, "fireball");
    blaststatics[1].speed = 5.0f;
    blaststatics[1].damage = 8;
    strcpy(blaststatics[2].name, "fireballspin");
    blaststatics[2].attach = 1;
    blaststatics[2].spincount = 3;
    blaststatics[2].spin = 40;
    blaststatics[2].speed = 1.0f;
    strcpy(blaststatics[4].name, "bolt");
    blaststatics[6].kind = 2;
    blaststatics[7].kind = 3;
    blaststatics[23].attach = 3;
    blaststatics[23].spin = 100;
    blaststatics[23].speed = 1.0f;
    noofblaststatics = count - 1;
}

// s casts: 0 rain (spell, class 0), 1 fireball (blast), 2 heal, 3 freeze, 4 convert, 5 bolt
// (blast without companion), 6 haste (spell, class 1); c casts: 0 "monster", 1 "nobody".
inline void makecasts()
{
    for (auto& table : caststatics)
        for (CastStatics& c : table)
        {
            c = CastStatics{};
            c.type = -1;
        }
    const char* names[7] = {"rain", "fireball", "heal", "freeze", "convert", "bolt", "haste"};
    const int types[7] = {0, 1, 0, 0, 0, 1, 0};
    for (int i = 0; i < 7; i++)
    {
        CastStatics& c = caststatics[CAST_SCASTS][i];
        strcpy(c.name, names[i]);
        c.type = types[i];
        c.castclass = i == 6 ? 1 : 0;
        c.graphic = i;
    }
    strcpy(caststatics[CAST_CCASTS][0].name, "monster");
    caststatics[CAST_CCASTS][0].type = 0;
    strcpy(caststatics[CAST_CCASTS][1].name, "nobody");
    caststatics[CAST_CCASTS][1].type = 0;
}

// The ring given as (cast, count) pairs.
inline void fillring(CastRing& ring, std::vector<std::pair<int, int>> entries, int selected = 0)
{
    ring = CastRing{};
    for (auto [cast, count] : entries)
    {
        ring.entries[ring.count].castid = cast;
        ring.entries[ring.count].count = count;
        ring.count++;
    }
    ring.selected = selected;
}

inline int liveblasts(int type, int owner = -2)
{
    int n = 0;
    for (int i = 1; i < noofblasts && i < BLAST_MAXBLASTS; i++)
        if (blasts[i].type == type && (owner == -2 || blasts[i].owner == owner)) n++;
    return n;
}

inline int allblasts()
{
    int n = 0;
    for (int i = 1; i < noofblasts && i < BLAST_MAXBLASTS; i++)
        if (blasts[i].type >= 1) n++;
    return n;
}
} // namespace fight

// Player character 1 (type 1, its cast record, side 1) and monster 2 (type 2, side 2) in room 0;
// the spell ring shown; blasts without sounds.
class Fight : public ::testing::Test
{
  protected:
    std::filesystem::path dir, olddir;
    SpellState spell{};
    void SetUp() override
    {
        olddir = std::filesystem::current_path();
        dir = std::filesystem::temp_directory_path() /
              ("gw_fight_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
        LOG_open((dir / "debug.log").string().c_str());
        MATHS_buildsintable();
        memset(cc, 0, sizeof cc);
        for (int i = 0; i < CREATURE_MAXCREATURES; i++) cc[i].type = -1;
        fight::maketype(1, "hero");
        fight::maketype(2, "monster");
        noofcreaturestatics = 2;
        fight::makeblasts();
        fight::makecasts();
        BLAST_reset();
        BLAST_soundhook = nullptr;
        memset(blasts, 0, sizeof blasts);
        for (Blast& b : blasts) b.type = -1;
        playerno = 1;
        viewer[1] = Viewer{};
        noofcreatures = 3;
        place(1, 1, 0, 0, 0);
        place(2, 2, 0, 0, 20);
        spell = SpellState{-1, -1, -1, -1, 0, 0};
        cc[1].spell = &spell;
        ringmode = 1;
        spellring = CastRing{};
        creaturering = CastRing{};
        fight::messages.clear();
        fight::layouts = 0;
        gameimports.setbottommessage = fight::message;
        gameimports.layoutrings = fight::layout;
        castpending = 0;
        watchmode = 0;
        alliesattack = 0;
        aionoff = 1;
        damreducer = 1.0f;
        bloodmag = puffmag = skidmag = 1;
        attackforce = 1.0f;
        srand(7);
    }
    void TearDown() override
    {
        gameimports.setbottommessage = nullptr;
        gameimports.layoutrings = nullptr;
        ringmode = 0;
        spellring = CastRing{};
        creaturering = CastRing{};
        for (int i = 0; i < CREATURE_MAXCREATURES; i++) cc[i].spell = nullptr;
        memset(cc, 0, sizeof cc);
        noofcreatures = 1;
        for (int t = 1; t <= 2; t++) creaturestatics[t] = CreatureStatics{};
        noofcreaturestatics = 0;
        memset(blaststatics, 0, sizeof blaststatics);
        noofblaststatics = 0;
        BLAST_reset();
        LOG_close();
        std::filesystem::current_path(olddir);
        std::filesystem::remove_all(dir);
    }
    // Creature c of type t at (x, y, z), facing yaw, on its own side (the type, or the player
    // number for the player character), spheres placed round it.
    void place(int c, int t, double x, double y, double z, int yaw = 0)
    {
        Creature& cr = cc[c];
        cr = Creature{};
        cr.type = t;
        cr.room = 0;
        cr.life = creaturestatics[t].hitpoints;
        cr.frame = cr.nextframe = cr.lastframe = 1;
        cr.anim = cr.nextanim = 1;
        cr.key = cr.nextkey = 1;
        cr.keyframe = cr.nextkeyframe = 1;
        cr.blend = 1.0f;
        cr.position[0] = cr.oldposition[0] = x;
        cr.position[1] = cr.oldposition[1] = y;
        cr.position[2] = cr.oldposition[2] = z;
        cr.target[0] = (float)x;
        cr.target[1] = (float)y;
        cr.target[2] = (float)z;
        cr.direction[2] = yaw;
        cr.side = t == 1 ? (int)playerno : t;
        for (int s = 0; s < creaturestatics[t].noofspheres; s++)
        {
            const Float3& a = fight::body[creaturestatics[t].sphereanchor[s]];
            cr.spherepos[s][0] = (float)x + a.x;
            cr.spherepos[s][1] = (float)y + a.y;
            cr.spherepos[s][2] = (float)z + a.z;
        }
    }
};
