// test_creatureupdate.cpp: the creature update (death, rooms out of sight, timing, speed decay,
// freezing, angles) and its drawing (levels of detail, the far limit, the frozen tint), on a
// creature type built in memory and one built from a frame file; and the sample worlds' creatures
// turning, steering and walking through doorways.
#include "core/creatures.h"
#include "core/globals.h"
#include "core/maths.h"
#include "core/oswin.h"
#include "core/roomtable.h"
#include "core/settings.h"
#include "core/timer.h"
#include "core/viewer.h"
#include "game/creatureanim.h"
#include "game/creatureupdate.h"
#include "game/objectstatics.h"
#include "game/roomobjects.h"
#include "game/start.h"
#include "game/steering.h"
#include "world/visibility.h"
#include "tests/uprighttype.h"
#include "tests/sampleworld.h"
#include "tests/soundfixture.h"
#include "core/surface.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>

#include "render/pipeline.h"
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
struct CreatureUpdate : ::testing::Test
{
    void SetUp() override
    {
        MATHS_buildsintable();
        frameticks = 3.0f;
        tickfraction = 0.0f;
        playerno = 1;
        nextscreen = 0;
        attackslowdown = 0.5f;
        attackbeenhitslowdown = 0.25f;
        viewer[playerno] = Viewer{};
        // Kinds by animation number: 1 stand, 2 run, 3 attack with impulse, 4 jump, 5 dash,
        // 6 been hit, 9 attack, 11 roll.
        CreatureStatics& t = creaturestatics[2];
        t.noofanims = 11;
        t.maxspeed = 2.0f;
        t.blendsteps = 3.0f;
        for (int a = 1; a <= 11; a++)
        {
            t.anims[a].kind = a;
            t.anims[a].frames = t.anims[a].keys = 1;
            t.anims[a].keyframes[1] = 1;
            t.anims[a].keyrates[1] = a == 1 ? 0 : 1;
            t.anims[a].startframe = a - 1;
        }
        t.totalframes = t.bufferframes = 11;
        t.frameextents[1] = {2.0f, 10.0f, 2.0f};
        t.framelargest[1] = 10.0f;
        noofcreaturestatics = 2;
        Room[0].visible = 1;
        Room[1].visible = 0;
    }
    void TearDown() override
    {
        std::memset(creaturestatics, 0, sizeof creaturestatics);
        std::memset(cc, 0, sizeof cc);
        Room[0] = RoomRecord{};
        Room[1] = RoomRecord{};
        noofcreaturestatics = 0;
        frameticks = 0.0f;
        nextscreen = 0;
    }
    Creature& make(int slot, int anim = 1, int nextanim = 1)
    {
        Creature& c = cc[slot];
        std::memset(&c, 0, sizeof c);
        c.type = 2;
        c.life = 10;
        c.anim = anim;
        c.nextanim = nextanim;
        c.key = c.keyframe = c.nextkey = c.nextkeyframe = c.prevanim = 1;
        c.frame = c.nextframe = c.lastframe = 1;
        c.impulsedir[2] = 1.0f;
        c.floorface = -1;
        return c;
    }
};

// Type 2's level-1 mesh built from a frame file of one upright triangle, (-5, 0), (5, 0) and
// (0, 10) in x and y, in a temporary folder that is removed again.
struct UprightTriangleType
{
    fs::path old, dir;
    UprightTriangleType()
    {
        old = fs::current_path();
        dir = fs::temp_directory_path() / ("gw_cupdate_" + std::to_string(getpid()));
        fs::create_directories(dir);
        fs::current_path(dir);
        LOG_open("debug.log");
        UPRIGHT_buildtype(dir, 2);
        CreatureStatics& t = creaturestatics[2];
        t.frameextents[1] = {10.0f, 10.0f, 1.0f};
        t.framelargest[1] = 10.0f;
    }
    ~UprightTriangleType()
    {
        OBJECT_freecreaturemeshes();
        LOG_close();
        fs::current_path(old);
        fs::remove_all(dir);
    }
};
} // namespace

TEST_F(CreatureUpdate, SpeedDecayByKindAndFlyer)
{
    frameticks = 0.5f; // a short frame, so no loss reaches 0
    auto s = [](float v) { return (float)TIMER_scale(v); };
    const float face = 1.0f, impulse = 2.0f, base = (face + impulse) * 0.4f + 0.05f;
    struct Case
    {
        const char* what;
        int cur, nxt, flyer;
        float face, impulse; // after the move
    };
    const Case cases[] = {
        {"standing: facespeed 0, then the impulse turns into facespeed", 1, 1, 0, impulse, 0.0f},
        {"running on: the impulse turns into facespeed", 2, 2, 0, impulse, 0.0f},
        {"jump, walker", 4, 1, 0, face - 2 * s(0.01f * base), impulse - s(0.01f * base)},
        {"next a jump, flyer", 2, 4, 1, face - 2 * s(base), impulse - s(base)},
        {"attack with impulse", 3, 1, 0, face - 2 * s(0.01f * base), impulse - s(0.01f * base)},
        {"roll", 11, 1, 0, face - s(base), impulse - s(0.2f * base)},
        {"dash", 5, 1, 0, face - s(base), impulse - s(0.2f * base)},
        {"attack", 9, 1, 0, face - s(base), impulse - s(0.5f * base)},
        {"been hit", 6, 1, 0, face - s(base), impulse - s(0.25f * base)},
        {"running into standing", 2, 1, 0, face - s(base), impulse - s(base)},
        {"flyer running into standing", 2, 1, 1, face - 0.2f * s(base), impulse - s(base)},
    };
    for (const Case& k : cases)
    {
        creaturestatics[2].flyer = k.flyer;
        Creature& c = make(1, k.cur, k.nxt);
        c.facespeed = face;
        c.impulsespeed = impulse;
        CREATURE_move(1);
        EXPECT_NEAR(c.facespeed, k.face, 1e-5f) << k.what;
        EXPECT_NEAR(c.impulsespeed, k.impulse, 1e-5f) << k.what;
    }
    // An impulse that falls below 0.1 stops and points up.
    Creature& c = make(1, 2, 1);
    c.impulsespeed = 0.1f;
    CREATURE_move(1);
    EXPECT_EQ(c.impulsespeed, 0.0f);
    EXPECT_EQ(c.impulsedir[1], 1.0f);
}

TEST_F(CreatureUpdate, FrozenCreatureKeepsItsPlace)
{
    Creature& c = make(1, 2, 2);
    c.position[2] = 5.0;
    c.facespeed = 1.0f;
    c.impulsespeed = 1.0f;
    c.frozen = 1;
    CREATURE_move(1);
    EXPECT_EQ(c.position[2], 5.0);
    EXPECT_EQ(c.position[1], 0.0);
    EXPECT_GT(c.facespeed + c.impulsespeed, 0.0f);
    c.frozen = 0;
    CREATURE_move(1);
    EXPECT_GT(c.position[2], 5.0);
    EXPECT_LT(c.position[1], 0.0) << "gravity";
}

TEST_F(CreatureUpdate, RoomOutOfSightHoldsTheCreature)
{
    Creature& c = make(1, 2, 2);
    c.room = 1;
    c.facespeed = 1.0f;
    c.frametimer = 100.0f;
    const Creature before = c;
    for (int i = 0; i < 5; i++) CREATURE_update(1);
    EXPECT_EQ(std::memcmp(&before, &c, sizeof c), 0);
    Room[1].visible = 2; // seen through a portal
    CREATURE_update(1);
    EXPECT_NE(c.position[2], before.position[2]);
    EXPECT_EQ(c.newframe, 1);
}

TEST_F(CreatureUpdate, KeyRateGivesTheFrameLength)
{
    struct Case
    {
        int rate;
        float length;
    };
    for (const Case& k : {Case{0, 100.0f}, Case{1, 50.0f}, Case{5, 10.0f}})
    {
        creaturestatics[2].anims[1].keyrates[1] = k.rate;
        make(1);
        CREATURE_update(1);
        EXPECT_FLOAT_EQ(cc[1].framelength, k.length) << k.rate;
    }
}

TEST_F(CreatureUpdate, DamageZonesSpareOnlyARockFromCrushing)
{
    // One physics cube round the origin of room 0; the creature stands in it (or far outside).
    ObjectType& zone = objectstatics[1];
    zone = ObjectType{};
    zone.routine = RO_PHYSICSCUBE;
    zone.framemin[1] = Float3{-50, -50, -50};
    zone.framemax[1] = Float3{50, 50, 50};
    noofobjectstatics = 1;
    struct Case
    {
        const char* what;
        const char* name;
        int zonekind; // -1: the creature stands outside
        int life, lifeafter;
    };
    const Case cases[] = {
        {"crushing zone: 10 a frame", "orc", 1, 25, 15},
        {"crushing zone spares a rock", "rock", 1, 25, 25},
        {"the rock's name in any case", "RoCk", 1, 25, 25},
        {"a name that only starts with rock is crushed", "rockling", 1, 25, 15},
        {"life zone: 1 a frame", "orc", 0, 25, 24},
        {"life zone takes a rock's life too", "rock", 0, 25, 24},
        {"crushing stops at 0", "orc", 1, 4, 0},
        {"outside the zone: nothing", "orc", -1, 25, 25},
    };
    for (const Case& k : cases)
    {
        std::strcpy(creaturestatics[2].name, k.name);
        roomobjects[0] = RoomObject{};
        roomobjects[0].type = 1;
        roomobjects[0].routine = RO_PHYSICSCUBE;
        roomobjects[0].room = 0;
        roomobjects[0].flags1 = (float)std::max(k.zonekind, 0);
        noofroomobjects = 1;
        Creature& c = make(1);
        c.life = k.life;
        if (k.zonekind < 0) c.position[0] = 500.0;
        frameticks = 0.0f; // no new sub-frame: only the zone acts on life
        CREATURE_update(1);
        EXPECT_EQ(c.life, k.lifeafter) << k.what;
    }
    noofroomobjects = 0;
    noofobjectstatics = 0;
    roomobjects[0] = RoomObject{};
    zone = ObjectType{};
}

TEST_F(CreatureUpdate, BuiltInBehaviourLapsesOnceThePlayerIsOutOfHearing)
{
    // A creature of hearing range 100 under the built-in behaviour keeps it while the local
    // player's creature is within 100, and falls back to its script's mode 0 beyond; the
    // player character's own hearing does not count.
    const int ai = aionoff;
    aionoff = 0; // the behaviour itself does nothing here: only the hand-back is seen
    creaturestatics[1] = creaturestatics[2];
    creaturestatics[1].hearing = 1000.0f;
    creaturestatics[2].hearing = 100.0f;
    struct Case
    {
        double distance;
        bool newsubframe;
        int aimode;
    };
    for (const Case& k :
         {Case{60.0, true, -1}, Case{99.0, true, -1}, Case{140.0, true, 0}, Case{140.0, false, -1}})
    {
        Creature& player = make(playerno);
        player.type = 1;
        player.room = 1; // out of sight: not updated itself
        player.position[2] = k.distance;
        Creature& c = make(2);
        c.aimode = -1;
        c.frametimer = k.newsubframe ? 100.0f : 0.0f;
        frameticks = 0.0f;
        CREATURE_update(2);
        EXPECT_EQ(c.aimode, k.aimode) << k.distance << (k.newsubframe ? "" : ", no new sub-frame");
    }
    aionoff = ai;
}

TEST_F(CreatureUpdate, SubFramesComeAThirdOfAKeyApart)
{
    // Key rate 0: a key lasts 100 ticks, a sub-frame 33.3. The timer left over after a new
    // sub-frame is at most one sub-frame, so a long stall gives one sub-frame, not a burst.
    struct Case
    {
        float timer, after;
        int newframe;
    };
    for (const Case& k : {Case{20.0f, 20.0f, 0}, Case{40.0f, 40.0f - 33.3f, 1}, Case{500.0f, 33.3f, 1}})
    {
        Creature& c = make(1);
        c.frametimer = k.timer;
        frameticks = 0.0f;
        CREATURE_update(1);
        EXPECT_EQ(c.newframe, k.newframe) << k.timer;
        EXPECT_NEAR(c.frametimer, k.after, 1e-3f) << k.timer;
    }
}

TEST_F(CreatureUpdate, WalkersFallUnderGravityFlyersDoNot)
{
    // At 30 frames a second gravity adds 0.1 to a walker's fall speed each frame; a creature
    // moves down once that speed passes 0.2.
    frameticks = 3.0f;
    tickfraction = 1.0f / 3.0f;
    struct Case
    {
        const char* what;
        int flyer;
        float fall, fallafter;
        double y;
    };
    const Case cases[] = {
        {"a walker already falling", 0, 0.5f, 0.6f, -0.6},
        {"a walker just stepped off", 0, 0.0f, 0.1f, 0.0},
        {"a flyer keeps its fall speed", 1, 0.5f, 0.5f, -0.5},
    };
    for (const Case& k : cases)
    {
        creaturestatics[2].flyer = k.flyer;
        Creature& c = make(1);
        c.fallspeed = k.fall;
        CREATURE_move(1);
        EXPECT_NEAR(c.fallspeed, k.fallafter, 1e-4f) << k.what;
        EXPECT_NEAR(c.position[1], k.y, 1e-4) << k.what;
    }
    creaturestatics[2].flyer = 0;
}

TEST_F(CreatureUpdate, DeathOfTheLocalPlayersCreatureEndsTheGame)
{
    Creature& other = make(2);
    other.life = 0;
    CREATURE_update(2);
    EXPECT_EQ(other.type, 0);
    EXPECT_EQ(nextscreen, 0);
    Creature& own = make(playerno);
    own.life = -3;
    CREATURE_update(playerno);
    EXPECT_EQ(own.type, 0);
    EXPECT_EQ(nextscreen, 22);
}

TEST_F(CreatureUpdate, AngleSteps)
{
    struct Case
    {
        const char* what;
        int flyer, yaw, yawstep, climb, bank;
        uint8_t restore;
        int wantyaw, wantpitch, wantroll, wantclimb, wantbank;
    };
    const Case cases[] = {
        {"restore copies the saved angles", 0, 100, 50, 0, 0, 1, 7, 8, 9, 0, 0},
        {"yaw step wraps", 0, 4000, 200, 0, 0, 0, 104, 0, 0, 0, 0},
        {"bank comes 30 toward 0", 0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 70},
        {"and stops at 0", 0, 0, 0, 0, -20, 0, 0, 0, 0, 0, 0},
        {"bank held within 300", 0, 0, 0, 0, 900, 0, 0, 0, 0, 0, 300},
        {"flyer: pitch from the climb, roll from the bank", 1, 0, 0, 600, -130, 0, 0, 4096 - 500, 4096 - 100,
         500, -100},
    };
    for (const Case& k : cases)
    {
        creaturestatics[2].flyer = k.flyer;
        Creature& c = make(1);
        c.direction[2] = k.yaw;
        c.yawstep = k.yawstep;
        c.climb = k.climb;
        c.bank = k.bank;
        c.restoredirection = k.restore;
        c.saveddirection[0] = 9;
        c.saveddirection[1] = 8;
        c.saveddirection[2] = 7;
        CREATURE_updateangles(1);
        EXPECT_EQ(c.direction[2], k.wantyaw) << k.what;
        EXPECT_EQ(c.direction[1], k.wantpitch) << k.what;
        EXPECT_EQ(c.direction[0], k.wantroll) << k.what;
        EXPECT_EQ(c.climb, k.wantclimb) << k.what;
        EXPECT_EQ(c.bank, k.wantbank) << k.what;
        EXPECT_EQ(c.restoredirection, 0) << k.what;
    }
}

TEST_F(CreatureUpdate, LevelOfDetailAndTheFarLimit)
{
    // L = 10: level 1 up to exactly 50, level 2 up to exactly 80, level 3 beyond.
    struct Case
    {
        float d;
        int lod;
    };
    for (const Case& k : {Case{0, 1}, Case{50.0f, 1}, Case{50.01f, 2}, Case{80.0f, 2}, Case{80.01f, 3}})
    {
        Creature& c = make(3);
        c.position[2] = k.d;
        EXPECT_EQ(CREATURE_lod(3), k.lod) << k.d;
    }
    // Beyond 50 L (500) nothing is drawn, even straight ahead; the followed creature always is.
    Creature& c = make(3);
    c.position[2] = 501.0;
    EXPECT_EQ(CREATURE_onscreen(3, 320, 240), 0);
    EXPECT_EQ(CREATURE_draw(3, 320, 240), 0);
    viewer[playerno].follow = 3;
    EXPECT_EQ(CREATURE_onscreen(3, 320, 240), 1);
    viewer[playerno].follow = 0;
    c.position[2] = 100.0;
    EXPECT_EQ(CREATURE_onscreen(3, 320, 240), 1);
    c.position[2] = -100.0; // behind the viewer
    EXPECT_EQ(CREATURE_onscreen(3, 320, 240), 0);
}

TEST_F(CreatureUpdate, FrozenCreatureIsDrawnBlue)
{
    // A real mesh: one frame built from a text file.
    const UprightTriangleType box;
    CreatureStatics& t = creaturestatics[2];
    ASSERT_GT(t.mesh.noofvertices, 0);
    // No light fog: the start value (1, 0, 0) of the room atmosphere would add red to the specular.
    const float startlight[3] = {Foglight[0], Foglight[1], Foglight[2]};
    Foglight[0] = Foglight[1] = Foglight[2] = 0;
    auto tint = [&](int frozen, int slot = 3, int side = 0)
    {
        Creature& c = make(slot);
        c.position[2] = 30.0;
        c.frozen = frozen;
        c.side = side;
        EXPECT_EQ(CREATURE_draw(slot, 320, 240), 1);
        uint32_t s = 0;
        for (int g = 0; g < t.mesh.maxtextures; g++)
            for (int i = 0; i < t.mesh.texvertcount[g]; i++) s |= t.mesh.verticesbuffer[g][i].specular;
        return s;
    };
    const uint32_t plain = tint(0), blue = tint(300);
    EXPECT_NE(blue, plain);
    EXPECT_GT(blue & 0xFF, (blue >> 16) & 0xFF) << std::hex << blue;

    // Sides: the local player's creature (slot 1) is on side 4. Its allies are drawn warm (red
    // + 0.15 and green + 0.05 on the specular: 38 and 12 or 13 of 255), everyone else plain.
    Creature& own = make(playerno);
    own.side = 4;
    own.position[2] = -1000.0; // out of sight: it only names the side
    auto channel = [](uint32_t c, int shift) { return (int)((c >> shift) & 0xFF); };
    struct Case
    {
        const char* what;
        int slot, side, frozen;
        bool warm;
    };
    const Case cases[] = {
        {"an ally", 3, 4, 0, true},
        {"a creature of another side", 3, 5, 0, false},
        {"a frozen ally is blue, not warm", 3, 4, 300, false},
    };
    for (const Case& k : cases)
    {
        const uint32_t s = tint(k.frozen, k.slot, k.side);
        const uint32_t ref = k.frozen ? blue : plain;
        if (k.warm)
        {
            EXPECT_NEAR(channel(s, 16) - channel(ref, 16), 38, 1) << k.what << std::hex << " " << s;
            EXPECT_NEAR(channel(s, 8) - channel(ref, 8), 13, 1) << k.what << std::hex << " " << s;
            EXPECT_EQ(channel(s, 0), channel(ref, 0)) << k.what;
        }
        else
            EXPECT_EQ(s, ref) << k.what << std::hex << " " << s;
    }
    // The blue tint's strength is frozen / 300, at most 1: specular (s / 2, s / 2, s).
    struct Tint
    {
        int frozen;
        float strength;
    };
    for (const Tint& k : {Tint{150, 0.5f}, Tint{300, 1.0f}, Tint{900, 1.0f}})
    {
        const uint32_t s = tint(k.frozen);
        EXPECT_NEAR(channel(s, 16), 255.0f * k.strength / 2, 1.0f) << k.frozen << std::hex << " " << s;
        EXPECT_NEAR(channel(s, 8), 255.0f * k.strength / 2, 1.0f) << k.frozen;
        EXPECT_NEAR(channel(s, 0), 255.0f * k.strength, 1.0f) << k.frozen;
    }
    // The local player's own creature is drawn plain although it is on its own side.
    own.position[2] = 30.0;
    own.frozen = 0;
    EXPECT_EQ(CREATURE_draw(playerno, 320, 240), 1);
    uint32_t ownspecular = 0;
    for (int g = 0; g < t.mesh.maxtextures; g++)
        for (int i = 0; i < t.mesh.texvertcount[g]; i++) ownspecular |= t.mesh.verticesbuffer[g][i].specular;
    EXPECT_EQ(ownspecular, plain) << std::hex << ownspecular;
    for (int c = 0; c < 3; c++) Foglight[c] = startlight[c];
}

// A pitched creature turns about the middle of its frame, not about its feet: the frame is lowered
// by half its height, turned, and raised again, so that a creature turned over still spans its
// height above its position, and one pitched a quarter turn lies at half its height.
TEST_F(CreatureUpdate, APitchedCreatureTurnsAboutTheMiddleOfItsFrame)
{
    const UprightTriangleType box;
    const Mesh& mesh = creaturestatics[2].mesh;
    ASSERT_EQ(mesh.noofvertices, 3);
    struct Case
    {
        int pitch;
        float lowest, highest, nearest, farthest; // y and z of the drawn vertices
    };
    const Case cases[] = {
        {0, 4, 14, 30, 30},    // upright, on its position (4 up)
        {2048, 4, 14, 30, 30}, // turned over: the tip below, the base above
        {1024, 9, 9, 25, 35},  // a quarter turn: flat at half the height, 5 each way along z
        {3072, 9, 9, 25, 35},
    };
    for (const Case& k : cases)
    {
        Creature& c = make(3);
        c.position[1] = 4.0;
        c.position[2] = 30.0;
        c.direction[1] = k.pitch;
        ASSERT_EQ(CREATURE_draw(3, 320, 240), 1) << k.pitch;
        float lo = 1e9f, hi = -1e9f, near = 1e9f, far = -1e9f;
        for (int i = 0; i < mesh.noofvertices; i++)
        {
            lo = std::min(lo, mesh.vertices[i].y), hi = std::max(hi, mesh.vertices[i].y);
            near = std::min(near, mesh.vertices[i].z), far = std::max(far, mesh.vertices[i].z);
        }
        EXPECT_NEAR(lo, k.lowest, 1e-3) << k.pitch;
        EXPECT_NEAR(hi, k.highest, 1e-3) << k.pitch;
        EXPECT_NEAR(near, k.nearest, 1e-3) << k.pitch;
        EXPECT_NEAR(far, k.farthest, 1e-3) << k.pitch;
    }
    // Upside down the tip (vertex 2, 10 up in the frame) is the lowest point.
    Creature& c = make(3);
    c.position[2] = 30.0;
    c.direction[1] = 2048;
    ASSERT_EQ(CREATURE_draw(3, 320, 240), 1);
    float tip = 0;
    for (int i = 0; i < mesh.noofvertices; i++)
        if (std::fabs(mesh.vertices[i].x) < 1e-3f) tip = mesh.vertices[i].y;
    EXPECT_NEAR(tip, 0.0f, 1e-3);
}

// The player character's steps: on frames 10 and 13 of its animation, at full blend, the sound of
// the surface under it plays; the surface is that of the room mesh's group holding its floor face.
TEST_F(CreatureUpdate, ThePlayerCharacterStepsOnFrames10And13WithTheFloorsSound)
{
    LoopbackSounds sounds;
    ASSERT_TRUE(sounds.open);
    const std::string stone = "data\\sounds\\stone.pcm", wood = "data\\sounds\\wood.pcm";
    ASSERT_TRUE(sounds.add(stone.c_str()));
    ASSERT_TRUE(sounds.add(wood.c_str()));
    std::snprintf(surfacestatics[3].sound, sizeof surfacestatics[3].sound, "%s", stone.c_str());
    std::snprintf(surfacestatics[4].sound, sizeof surfacestatics[4].sound, "%s", wood.c_str());
    // Room 0: two faces of surface 3, then three of surface 4.
    Mesh room{};
    room.maxtextures = 2;
    room.texfacecount[0] = 2;
    room.texfacecount[1] = 3;
    room.texflags[0] = 3 << 24;
    room.texflags[1] = 4 << 24;
    Room[0].mesh = &room;
    creaturestatics[1] = creaturestatics[2];
    creaturestatics[2].totalframes = creaturestatics[1].totalframes = 20;
    const std::vector<std::string> none, onstone = {stone}, onwood = {wood};
    struct Case
    {
        const char* what;
        int type, frame;
        float blend;
        int floorface; // 3 x the face
        const std::vector<std::string>* heard;
    };
    const Case cases[] = {
        {"frame 10 off any face: group 0", 1, 10, 1.0f, -1, &onstone},
        {"frame 13 on face 1, the last of group 0", 1, 13, 1.0f, 3, &onstone},
        {"frame 10 on face 2, the first of group 1", 1, 10, 1.0f, 6, &onwood},
        {"frame 13 on face 4", 1, 13, 1.0f, 12, &onwood},
        {"frame 11", 1, 11, 1.0f, -1, &none},
        {"frame 12", 1, 12, 1.0f, -1, &none},
        {"frame 10 while blending", 1, 10, 0.5f, -1, &none},
        {"another type", 2, 10, 1.0f, -1, &none},
        {"a face beyond the mesh", 1, 10, 1.0f, 15, &none},
    };
    for (const Case& k : cases)
    {
        Creature& c = make(3);
        c.type = k.type;
        c.frame = c.nextframe = c.lastframe = k.frame;
        c.blend = k.blend;
        c.floorface = k.floorface;
        CREATURE_update(3);
        EXPECT_EQ(LoopbackSounds::playing(), *k.heard) << k.what;
        LoopbackSounds::finish();
    }
    Room[0].mesh = nullptr;
    creaturestatics[1] = CreatureStatics{};
    surfacestatics[3] = surfacestatics[4] = Surface{};
}

TEST(CreatureWorld, FollowedCreatureTakesTheViewerThroughADoorway)
{
    // The sample world: the player's creature walks west (-x) out of the corridor, through its
    // passage to the hall (z -50 to 50, x 1100 to 1120), into the hall; the viewer's room and the
    // current room follow it, and the rooms in sight are marked again from the hall.
    const testutil::ContentCopy copy("gw_cworld");
    testutil::loadsampleworld("OLDMOGALATH");
    ASSERT_EQ(cc[1].type, 1);
    Creature& c = cc[1];
    c.room = 1;
    c.position[0] = 1180.0;
    c.position[1] = 0.0;
    c.position[2] = 0.0;
    c.direction[2] = c.saveddirection[2] = 1024; // facing -x
    Viewer& v = viewer[playerno];
    v.follow = 1;
    v.room = currentroom = 1;
    v.position[0] = 1260.0f;
    v.position[1] = 44.0f;
    v.position[2] = 0.0f;
    ROOM_markvisiblerooms(Room, &v);
    ASSERT_EQ(Room[1].visible, 1);
    bool crossed = false;
    for (int f = 0; f < 200 && !crossed; f++)
    {
        frameticks = 3.0f;
        tickfraction = 0.3f;
        CREATURE_gesture("lbutton", 0, 1);
        CREATURE_update(1);
        c.saveddirection[2] = c.direction[2]; // as the game frame does at its end
        crossed = c.room == 0;
    }
    EXPECT_TRUE(crossed) << "at x " << c.position[0];
    EXPECT_LT(c.position[0], 1120.0);
    EXPECT_EQ(currentroom, 0);
    EXPECT_EQ(v.room, 0);
    EXPECT_EQ(Room[0].visible, 1);
    EXPECT_EQ(c.floorface, -1) << "cleared by the crossing";
    v.follow = 0;
    GAME_freelevel();
    frameticks = 0.0f;
}

namespace
{
// A sample world loaded in a copy of the content tree, as a level starts. Every room is marked
// in sight, so no creature is held for being out of view; the viewer follows nobody.
class SampleWorld : public ::testing::Test
{
  protected:
    std::optional<testutil::ContentCopy> copy;
    void load(const char* world)
    {
        copy.emplace(std::string("gw_sworld_") +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        testutil::loadsampleworld(world);
        viewer[playerno].follow = 0;
        for (int r = 0; r < noofrooms && r < ROOM_MAXROOMS; r++) Room[r].visible = 1;
        frameticks = 3.0f;
        tickfraction = 0.3f;
    }
    void TearDown() override
    {
        GAME_freelevel();
        copy.reset();
        frameticks = 0.0f;
        tickfraction = 0.0f;
    }
    // Puts creature c at (x, 0, z) in `room`, standing still in its first animation, facing `yaw`.
    static void place(int c, int room, double x, double z, int yaw)
    {
        Creature& cr = cc[c];
        cr.room = room;
        cr.position[0] = cr.oldposition[0] = x;
        cr.position[1] = cr.oldposition[1] = 0.0;
        cr.position[2] = cr.oldposition[2] = z;
        cr.direction[0] = cr.direction[1] = 0;
        cr.direction[2] = cr.saveddirection[2] = yaw;
        cr.facespeed = cr.impulsespeed = cr.fallspeed = 0.0f;
        cr.floorface = -1;
        cr.anim = cr.nextanim = 1;
        cr.turning = 0;
    }
    // |a - b| the short way round, 0 to 2048.
    static int apart(int a, int b)
    {
        int d = std::abs(a - b) % 4096;
        return d > 2048 ? 4096 - d : d;
    }
};
} // namespace

// Moving the mouse 40 counts to the left or to the right turns a standing creature of every
// sample type by the same amount, the right turn towards lower yaw (the way the steering's right
// turn goes), the left one towards higher yaw.
TEST_F(SampleWorld, MouseLeftAndRightTurnEverySampleTypeOppositeWays)
{
    for (const char* world : {"OLDMOGALATH", "GORIKA"})
    {
        SCOPED_TRACE(world);
        if (copy) TearDown();
        load(world);
        ASSERT_GE(noofcreaturestatics, 3);
        for (int t = 1; t <= noofcreaturestatics; t++)
        {
            SCOPED_TRACE(creaturestatics[t].name);
            int change[2] = {0, 0};
            const struct
            {
                const char* gesture;
                int value;
            } moves[2] = {{"mouseleft_small", -40}, {"mouseright_small", 40}};
            for (int m = 0; m < 2; m++)
            {
                cc[2].type = t;
                place(2, 0, 500, 0, 2000);
                CREATURE_gesture(moves[m].gesture, moves[m].value, 2);
                change[m] = cc[2].direction[2] - 2000;
            }
            EXPECT_GT(change[0], 0) << "left";
            EXPECT_LT(change[1], 0) << "right";
            EXPECT_EQ(change[0], -change[1]);
        }
    }
}

// A sample creature told to face a yaw turns the short way: the angle between its yaw and the
// wanted one never grows from one frame to the next, and it ends facing it.
TEST_F(SampleWorld, SteeredCreatureReachesTheWantedYawTheShortWay)
{
    load("GORIKA");
    ASSERT_EQ(cc[2].type, 2) << "the walker";
    // The player far off along -z keeps the walker in its walking mode; its target is set here.
    place(1, 0, 100, -380, 0);
    const struct
    {
        const char* what;
        double tx, tz; // the target, from the walker at (600, 0) facing yaw 0 (+z)
        int want;
    } cases[] = {
        {"a quarter turn to the left (+x, yaw 3072 is a right turn)", 900, 0, 3072},
        {"a quarter turn to the right (-x, yaw 1024 is a left turn)", 300, 0, 1024},
        {"three eighths round", 300, -300, 1536},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.what);
        place(2, 0, 600, 0, 0);
        cc[2].aimode = 0;
        cc[2].aicountdown = 1000; // no mode change during the turn
        CREATURE_settarget(2, k.tx, 0, k.tz, 0);
        ASSERT_EQ(cc[2].turning, 2);
        ASSERT_NEAR(cc[2].wantyaw, k.want, 2);
        int gap = apart(cc[2].direction[2], cc[2].wantyaw);
        const int start = gap;
        for (int f = 0; f < 40 && cc[2].turning == 2; f++)
        {
            CREATURE_update(2);
            const int now = apart(cc[2].direction[2], cc[2].wantyaw);
            EXPECT_LE(now, gap) << "frame " << f << " yaw " << cc[2].direction[2];
            gap = now;
        }
        EXPECT_EQ(cc[2].turning, 0) << "still turning, yaw " << cc[2].direction[2];
        EXPECT_LT(gap, start);
        EXPECT_LE(gap, 8) << "yaw " << cc[2].direction[2] << " wanted " << cc[2].wantyaw;
    }
}

// The walker of GORIKA in the hall, the player's creature in the corridor beyond the doorway
// (the portal lies in the hall's wall plane x = 1100, where the hall's floor ends; the corridor's
// passage runs on to 1120): the script walks it through the doorway into the corridor, on the
// corridor's floor, and there it stays.
TEST_F(SampleWorld, ScriptedWalkerWalksThroughADoorwayIntoTheNextRoom)
{
    load("GORIKA");
    ASSERT_EQ(cc[2].type, 2) << "the walker";
    place(1, 1, 1200, 0, 1024);
    place(2, 0, 1000, 0, 3072); // facing +x, the doorway ahead
    cc[2].aimode = 0;
    cc[2].aicountdown = 1;
    // Only the walker is run; the other creatures stand elsewhere.
    int entered = -1;
    for (int f = 0; f < 400 && (entered < 0 || f < entered + 40); f++)
    {
        CREATURE_update(2);
        if (entered < 0 && cc[2].room == 1) entered = f;
        if (entered >= 0)
        {
            EXPECT_EQ(cc[2].room, 1) << "frame " << f << " at x " << cc[2].position[0];
        }
    }
    ASSERT_GE(entered, 0) << "stuck at x " << cc[2].position[0] << " z " << cc[2].position[2];
    EXPECT_GT(cc[2].position[0], 1100.0);
    EXPECT_NEAR(cc[2].position[1], 0.0, 0.5) << "on the corridor's floor";
    EXPECT_NEAR(cc[2].position[2], 0.0, 50.0);
}

// The player's creature walks east out of the hall and stops dead just past the portal: standing
// still in the corridor, it does not cross that portal again.
TEST_F(SampleWorld, CreatureStoppedJustPastAPortalKeepsItsRoom)
{
    load("GORIKA");
    place(1, 0, 1080, 0, 3072); // facing +x
    for (int f = 0; f < 200 && cc[1].room == 0; f++)
    {
        CREATURE_gesture("lbutton", 0, 1);
        CREATURE_update(1);
        cc[1].saveddirection[2] = cc[1].direction[2]; // as the game frame does at its end
    }
    ASSERT_EQ(cc[1].room, 1) << "no crossing, at x " << cc[1].position[0];
    ASSERT_LT(cc[1].position[0], 1110.0);
    cc[1].facespeed = cc[1].impulsespeed = 0.0f;
    cc[1].anim = cc[1].nextanim = 1;
    const double x = cc[1].position[0];
    for (int g = 0; g < 12; g++)
    {
        CREATURE_update(1);
        EXPECT_EQ(cc[1].room, 1) << "frame " << g;
        EXPECT_NEAR(cc[1].position[0], x, 0.01) << "frame " << g;
    }
}
