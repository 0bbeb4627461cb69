// test_creatureanim.cpp: the key and blend machine, the gesture dispatcher and the motion of
// animations, on small creature types built in memory.
#include "core/creatures.h"
#include "core/globals.h"
#include "core/maths.h"
#include "core/meshnormals.h"
#include "core/oswin.h"
#include "core/settings.h"
#include "core/timer.h"
#include "core/viewer.h"
#include "game/creatureanim.h"
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// One animation of an in-memory type: kind, frames (one key per frame, rate 1), follows.
struct A
{
    const char* gesture;
    int kind, frames;
    std::vector<int> follows; // each hands back to animation 1, key 1
    float forward = 0, side = 0, lift = 0;
    int turn = 0, motionkey = 0;
};

struct CreatureAnimTest : ::testing::Test
{
    void SetUp() override
    {
        MATHS_buildsintable();
        frameticks = 3.0f;
        tickfraction = 0.0f;
        playerno = 1;
        combo = 0.0f;
        watchmode = 0;
        viewer[playerno].follow = 0;
    }
    void TearDown() override
    {
        std::memset(creaturestatics, 0, sizeof creaturestatics);
        std::memset(cc, 0, sizeof cc);
        noofcreaturestatics = 0;
        frameticks = 0.0f;
    }
    // Makes type `type` from the animations.
    void maketype(int type, const std::vector<A>& anims)
    {
        CreatureStatics& t = creaturestatics[type];
        t.noofanims = (int)anims.size();
        t.maxspeed = 2.0f;
        t.blendsteps = 3.0f;
        int start = 0;
        for (size_t i = 0; i < anims.size(); i++)
        {
            CreatureAnim& a = t.anims[i + 1];
            const A& d = anims[i];
            std::strcpy(a.gesture, d.gesture);
            a.kind = d.kind;
            a.frames = d.frames;
            a.keys = d.frames;
            for (int k = 1; k <= d.frames; k++)
            {
                a.keyframes[k] = k;
                a.keyrates[k] = 1;
            }
            a.followcount = (int)d.follows.size();
            for (size_t f = 0; f < d.follows.size(); f++)
            {
                a.follows[f + 1] = d.follows[f];
                a.thennext[f + 1] = 1;
                a.thenkey[f + 1] = 1;
            }
            a.forwardthrust = d.forward;
            a.sidethrust = d.side;
            a.liftthrust = d.lift;
            a.turnrate = d.turn;
            a.motionkey = d.motionkey;
            a.startframe = start;
            start += d.frames;
        }
        t.totalframes = t.bufferframes = start;
        t.frameextents[1].y = 10.0f;
        noofcreaturestatics = std::max(noofcreaturestatics, type);
    }
    // A creature of the type standing in animation 1, key 1.
    Creature& make(int slot, int type)
    {
        Creature& c = cc[slot];
        std::memset(&c, 0, sizeof c);
        c.type = type;
        c.anim = c.key = c.keyframe = c.nextanim = c.nextkey = c.nextkeyframe = c.prevanim = 1;
        c.frame = c.nextframe = c.lastframe = 1;
        c.blend = 0.0f;
        return c;
    }
};

// The walker: 1 stand, 2 walk (kind 2, on lbutton), 3 turn, 4 jump, 5 lunge (kind 3, on rbutton),
// 6 roll (kind 11), 7 taunt (kind 1), 8 spin (no follow entries), 9 dash (kind 5), 10 back (7).
std::vector<A> walker()
{
    return {
        {"none", 1, 2, {}},
        {"lbutton", 2, 3, {1, 2, 4}, 0.5f},
        {"mouseright_small", 1, 2, {1}, 0, 0, 0, 4},
        {"jump", 4, 2, {1, 2}},
        {"rbutton", 3, 2, {1}, 0.5f},
        {"roll", 11, 2, {1}},
        {"taunt", 1, 2, {1}},
        {"spin", 1, 2, {}},
        {"dash", 5, 2, {1}, 1.0f},
        {"back", 7, 2, {1}, 1.0f},
    };
}
} // namespace

TEST_F(CreatureAnimTest, KeysEndAnimationsByKind)
{
    maketype(2, walker());
    struct Case
    {
        const char* what;
        int anim, key, repeats;
        float face, impulse;
        int nextanim, nextkey, repeatsafter;
    };
    const Case cases[] = {
        {"a walk in its middle goes on", 2, 1, 0, 1.0f, 0.0f, 2, 2, 0},
        {"a walk ends once facespeed is 0", 2, 1, 0, 0.0f, 0.0f, 1, 1, 0},
        {"a walk at its last key loops while moving", 2, 3, 0, 0.0f, 1.0f, 2, 1, 0},
        {"a walk at its last key ends when both speeds are 0", 2, 3, 0, 0.0f, 0.0f, 1, 1, 0},
        {"a taunt repeats while repeats last", 7, 2, 2, 0.0f, 0.0f, 7, 1, 1},
        {"then returns to animation 1", 7, 2, 0, 0.0f, 0.0f, 1, 1, 0},
        {"animation 1 loops", 1, 2, 3, 0.0f, 0.0f, 1, 1, 3},
        {"a roll loops while fast", 6, 2, 0, 0.0f, 3.0f, 6, 1, 0},
        {"a roll ends below 1.5 x speed", 6, 2, 0, 0.0f, 2.9f, 1, 1, 0},
        {"a lunge hands over by its follows", 5, 2, 0, 0.0f, 0.0f, 1, 1, 0},
        {"no follow entry: back to animation 1", 8, 2, 0, 0.0f, 0.0f, 1, 1, 0},
    };
    for (const Case& k : cases)
    {
        Creature& c = make(1, 2);
        c.anim = k.anim;
        c.key = k.key;
        c.repeats = k.repeats;
        c.facespeed = k.face;
        c.impulsespeed = k.impulse;
        c.nextanim = c.nextkey = 0;
        CREATURE_nextkey(1);
        EXPECT_EQ(c.nextanim, k.nextanim) << k.what;
        EXPECT_EQ(c.nextkey, k.nextkey) << k.what;
        EXPECT_EQ(c.repeats, k.repeatsafter) << k.what;
    }
}

TEST_F(CreatureAnimTest, SubFramesBlendThenTheKeyChanges)
{
    maketype(2, walker());
    Creature& c = make(1, 2);
    c.anim = 7; // taunt: frames 14 and 15 of the type
    c.key = c.keyframe = 1;
    c.nextanim = 7;
    c.nextkey = c.nextkeyframe = 2;
    c.frame = 14;
    c.nextframe = 15;
    CREATURE_animate(1);
    EXPECT_FLOAT_EQ(c.blend, 1.0f);
    CREATURE_animate(1);
    EXPECT_FLOAT_EQ(c.blend, 2.0f);
    CREATURE_animate(1);
    EXPECT_FLOAT_EQ(c.blend, 0.0f) << "the third sub-step shows the next key";
    EXPECT_EQ(c.key, 2);
    EXPECT_EQ(c.lastframe, 14);
    EXPECT_EQ(c.frame, 15);
    EXPECT_EQ(c.nextanim, 1) << "the taunt's last key hands back to standing";
    EXPECT_EQ(c.nextframe, 1);
    // A kind-2 animation without facespeed blends two steps a sub-frame.
    Creature& w = make(2, 2);
    w.anim = 2;
    CREATURE_animate(2);
    EXPECT_FLOAT_EQ(w.blend, 2.0f);
}

TEST_F(CreatureAnimTest, GestureDispatcher)
{
    maketype(2, walker());
    // An unknown gesture changes nothing.
    Creature& c = make(1, 2);
    Creature before = c;
    CREATURE_gesture("wave", 5, 1);
    EXPECT_EQ(std::memcmp(&before, &c, sizeof c), 0);

    // lbutton from standing starts the walk at its first key, blending from 0.
    CREATURE_gesture("lbutton", 0, 1);
    EXPECT_EQ(c.nextanim, 2);
    EXPECT_EQ(c.nextkey, 1);
    EXPECT_EQ(c.prevanim, 1);
    EXPECT_EQ(c.nextframe, 3);
    EXPECT_FLOAT_EQ(c.blend, 0.0f);
    EXPECT_GT(c.facespeed, 0.0f);

    // The follows decide: a lunge does not follow a walk.
    Creature& w = make(2, 2);
    w.anim = w.nextanim = 2;
    CREATURE_gesture("rbutton", 0, 2);
    EXPECT_EQ(w.nextanim, 2);

    // A second rbutton while the lunge is under way only applies its motion again.
    Creature& l = make(3, 2);
    CREATURE_gesture("rbutton", 0, 3);
    ASSERT_EQ(l.nextanim, 5);
    l.blend = 1.0f;
    const float impulse = l.impulsespeed;
    CREATURE_gesture("rbutton", 0, 3);
    EXPECT_EQ(l.nextanim, 5);
    EXPECT_FLOAT_EQ(l.blend, 1.0f);
    EXPECT_GT(l.impulsespeed, impulse);

    // An animation started while a jump runs takes over at the next sub-frame: blend 3.0.
    Creature& j = make(4, 2);
    j.anim = j.nextanim = 4;
    CREATURE_gesture("lbutton", 0, 4);
    EXPECT_EQ(j.nextanim, 2);
    EXPECT_FLOAT_EQ(j.blend, 3.0f);
}

TEST_F(CreatureAnimTest, SmallTurnsAreHalvedInAJump)
{
    maketype(2, walker());
    struct Case
    {
        const char* what;
        int anim, value, yaw;
    };
    // Turn rate 4: standing, the turn applies at step 1 and again as it starts (2 x 7 x 4).
    const Case cases[] = {
        {"standing", 1, 7, 4096 - 56},
        {"in a jump, 7 becomes 3 and the turn does not start", 4, 7, 4096 - 12},
        {"during a lunge, -7 becomes -3", 5, -7, 12},
    };
    for (const Case& k : cases)
    {
        Creature& c = make(1, 2);
        c.anim = c.nextanim = k.anim;
        CREATURE_gesture("mouseright_small", k.value, 1);
        EXPECT_EQ(c.direction[2], k.yaw) << k.what;
    }
}

TEST_F(CreatureAnimTest, PlayersReadyBlastFiresInsteadOfTheAnimation)
{
    maketype(1, {{"none", 1, 2, {}}, {"rbutton", 3, 2, {1}, 0.5f}});
    SpellState spell{1, 0, -1, -1, 0, 0};
    Creature& c = make(1, 1);
    c.spell = &spell;
    CREATURE_gesture("rbutton", 0, 1);
    EXPECT_EQ(c.nextanim, 1) << "a ready blast: fired, the animation does not start";
    spell.state = -1;
    CREATURE_gesture("rbutton", 0, 1);
    EXPECT_EQ(c.nextanim, 2) << "nothing selected: it starts";
    c.spell = nullptr;
}

TEST_F(CreatureAnimTest, MotionByKind)
{
    maketype(2, walker());
    const float scale = (float)TIMER_scale(1.0f);
    struct Case
    {
        const char* what;
        int anim, value;
        float face, impulse; // expected
        int yaw;             // of impulsedir's direction: 0 +z, 2048 -z, -1 none
    };
    const Case cases[] = {
        {"walk: facespeed by 0.6 x f, scaled", 2, 0, 0.6f * 0.5f * scale, 0.0f, -1},
        {"lunge, value 0: 0.01 + 6 f", 5, 0, 0.0f, 3.01f, 0},
        {"lunge, value 2: value x f x 0.6", 5, 2, 0.0f, 0.6f, 0},
        {"dash: exactly 2.0", 9, 3, 0.0f, 2.0f, 0},
        {"back, value 1: 1 x f toward yaw + 2048", 10, -1, 0.0f, 1.0f, 2048},
    };
    for (const Case& k : cases)
    {
        Creature& c = make(1, 2);
        CREATURE_gesturemotion(1, k.value, k.anim);
        EXPECT_NEAR(c.facespeed, k.face, 1e-5f) << k.what;
        EXPECT_NEAR(c.impulsespeed, k.impulse, 1e-5f) << k.what;
        if (k.yaw >= 0)
        {
            EXPECT_NEAR(c.impulsedir[2], k.yaw == 0 ? 1.0f : -1.0f, 1e-4f) << k.what;
        }
    }
    // The walk's facespeed stops at speed x f; the lunge's impulse at 4 x speed.
    Creature& c = make(1, 2);
    for (int i = 0; i < 100; i++) CREATURE_gesturemotion(1, 0, 2);
    EXPECT_FLOAT_EQ(c.facespeed, 2.0f * 0.5f);
    for (int i = 0; i < 10; i++) CREATURE_gesturemotion(1, 0, 5);
    EXPECT_FLOAT_EQ(c.impulsespeed, 8.0f);
    // A motion key other than the creature's key: nothing.
    creaturestatics[2].anims[5].motionkey = 2;
    Creature& m = make(2, 2);
    CREATURE_gesturemotion(2, 0, 5);
    EXPECT_EQ(m.impulsespeed, 0.0f);
    // Side thrust to the right (yaw + 1024) and lift at key 1, which ignores its size.
    CreatureAnim& side = creaturestatics[2].anims[7];
    side.sidethrust = 1.0f;
    side.liftthrust = -5.0f;
    Creature& s = make(3, 2);
    CREATURE_gesturemotion(3, 1, 7);
    EXPECT_GT(s.impulsedir[1], 0.0f) << "lifted";
    EXPECT_LT(s.impulsedir[0], -0.5f) << "yaw 0 + 1024 points along -x";
    EXPECT_NEAR(s.impulsedir[2], 0.0f, 1e-4f);
    EXPECT_NEAR(s.impulsespeed, 1.0f + 0.18f * 2.0f, 1e-4f);
}

TEST_F(CreatureAnimTest, HandOversWithoutAValidEntryGoToAnimationOne)
{
    // Animation 2 hands over to an animation the type lacks, and animations 0 and 12 are asked to
    // start: none reaches the empty entry 0 or an unknown frame. (The player's 15 asking for a
    // combo animation the type lacks is a row of ComboPicksThePlayersNextStrike.)
    maketype(1, {{"none", 1, 2, {}}, {"go", 6, 2, {1}}});
    creaturestatics[1].anims[2].thennext[1] = 9;
    Creature& c = make(1, 1);
    c.anim = 2;
    c.key = 2;
    c.prevanim = 1;
    CREATURE_nextkey(1);
    EXPECT_EQ(c.nextanim, 1);
    EXPECT_EQ(c.nextkey, 1);
    EXPECT_EQ(c.nextkeyframe, 1);
    CREATURE_startanimation(0, 1, 0);
    CREATURE_startanimation(12, 1, 0);
    EXPECT_EQ(c.nextanim, 1);
    EXPECT_GE(CREATURE_globalframe(c.nextanim, c.nextkeyframe, 1), 1);
}

TEST_F(CreatureAnimTest, FrameVerticesBlendAndRunAhead)
{
    maketype(2, {{"none", 1, 3, {}}});
    creaturestatics[2].extrapolation = 0.5f;
    // Three frames of two vertices: frame k at x = 10 k.
    Float3 frames[3 * 2 + 1] = {};
    for (int k = 0; k < 3; k++)
        for (int i = 0; i < 2; i++) frames[k * 2 + i] = {10.0f * (k + 1), (float)i, 0.0f};
    Float3 out[2];
    Mesh mesh{};
    mesh.vertices = out;
    mesh.noofvertices = 2;
    creaturestatics[2].frameextents[3].y = 4.0f;
    struct Case
    {
        const char* what;
        float blend;
        bool followed;
        int pitch;
        float x, y1;
    };
    // lastframe 1 (A), frame 2 (B), nextframe 3 (C).
    const Case cases[] = {
        {"blend 0 shows frame B", 0.0f, false, 0, 20.0f, 1.0f},
        {"blend 3 shows frame B", 3.0f, false, 0, 20.0f, 1.0f},
        {"blend 1 is a third toward C", 1.0f, false, 0, 20.0f + 10.0f * 0.3333f, 1.0f},
        {"followed: ahead by (B - A + 0.001) x 0.5", 1.0f, true, 0, 20.0f + 3.333f + 10.001f * 0.5f, 1.0005f},
        {"pitched: lowered by half frame 2's height", 0.0f, false, 100, 20.0f, 1.0f},
    };
    for (const Case& k : cases)
    {
        Creature& c = make(5, 2);
        c.lastframe = 1;
        c.frame = 2;
        c.nextframe = 3;
        c.blend = k.blend;
        c.direction[1] = k.pitch;
        creaturestatics[2].frameextents[2].y = 6.0f;
        viewer[playerno].follow = k.followed ? 5 : 0;
        CREATURE_framevertices(&mesh, frames, 5);
        EXPECT_NEAR(out[0].x, k.x, 1e-3f) << k.what;
        EXPECT_NEAR(out[1].y, k.pitch ? k.y1 - 3.0f : k.y1, 1e-3f) << k.what;
    }
    // A frame number the buffers do not hold shows frame 1.
    Creature& c = make(5, 2);
    c.frame = 40;
    CREATURE_framevertices(&mesh, frames, 5);
    EXPECT_FLOAT_EQ(out[0].x, 10.0f);
}

// With the free camera (follow 0) no creature is followed: the preview creature in slot 0 blends
// without running ahead, like any creature the viewer does not follow.
TEST_F(CreatureAnimTest, FreeCameraFollowsNoCreatureNotEvenSlotZero)
{
    maketype(2, {{"none", 1, 3, {}}});
    creaturestatics[2].extrapolation = 0.5f;
    Float3 frames[3 * 2] = {};
    for (int k = 0; k < 3; k++)
        for (int i = 0; i < 2; i++) frames[k * 2 + i] = {10.0f * (k + 1), (float)i, 0.0f};
    Float3 out[2];
    Mesh mesh{};
    mesh.vertices = out;
    mesh.noofvertices = 2;
    Creature& c = make(0, 2);
    c.lastframe = 1;
    c.frame = 2;
    c.nextframe = 3;
    c.blend = 1.0f;
    viewer[playerno].follow = 0;
    CREATURE_framevertices(&mesh, frames, 0);
    EXPECT_NEAR(out[0].x, 20.0f + 10.0f * 0.3333f, 1e-3f) << "a third toward frame C, nothing ahead";
}

// A been-hit animation sent as a gesture starts like any other animation that follows the
// current one: over a jump (kind 4) or into a run it takes over at once (blend 3), otherwise it
// blends in from 0.
TEST_F(CreatureAnimTest, BeenHitGestureStartsWithTheBlendOfAnyStart)
{
    std::vector<A> anims = walker();
    anims.push_back({"beenhit1", 6, 2, {1, 2, 4}}); // animation 11
    maketype(2, anims);
    const struct
    {
        const char* what;
        int anim, nextanim;
        float blend;
    } cases[] = {
        {"standing", 1, 1, 0.0f},
        {"in a jump", 4, 4, 3.0f},
        {"into a walk", 1, 2, 3.0f},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.what);
        Creature& c = make(3, 2);
        c.anim = k.anim;
        c.nextanim = k.nextanim;
        c.blend = 1.0f;
        CREATURE_gesture("beenhit1", 0, 3);
        EXPECT_EQ(c.nextanim, 11);
        EXPECT_EQ(c.nextkey, 1);
        EXPECT_EQ(c.prevanim, k.anim);
        EXPECT_FLOAT_EQ(c.blend, k.blend);
    }
}

TEST_F(CreatureAnimTest, ComboPicksThePlayersNextStrike)
{
    // Every animation one frame long, so animation a shows global frame a. 15, 16 and 25 are
    // attacks (kind 9) from standing; only 15 answers the gesture.
    auto strikes = [](int count)
    {
        std::vector<A> anims;
        anims.push_back({"none", 1, 1, {}});
        for (int a = 2; a <= count; a++)
            anims.push_back({a == 15 ? "strike" : "other", a == 15 || a == 16 || a == 25 ? 9 : 1, 1, {1}});
        return anims;
    };
    struct Case
    {
        const char* what;
        int type, count;
        float combo;
        int started;
    };
    const Case cases[] = {
        {"no combo: the strike itself", 1, 25, 0.0f, 15},
        {"a combo above 0.1: the follow-up 16", 1, 25, 0.5f, 16},
        {"a combo below -0.1: the finisher 25", 1, 25, -0.5f, 25},
        {"exactly 0.1 is no combo", 1, 25, 0.1f, 15},
        {"exactly -0.1 is no combo", 1, 25, -0.1f, 15},
        {"another type ignores the combo", 2, 25, 0.5f, 15},
        {"a player type without a 16 keeps 15", 1, 15, 0.5f, 15},
    };
    for (const Case& k : cases)
    {
        std::memset(creaturestatics, 0, sizeof creaturestatics);
        maketype(k.type, strikes(k.count));
        combo = k.combo;
        Creature& c = make(1, k.type);
        CREATURE_gesture("strike", 0, 1);
        EXPECT_EQ(c.nextanim, k.started) << k.what;
        EXPECT_EQ(c.nextkey, 1) << k.what;
        EXPECT_EQ(c.nextframe, k.started) << k.what;
        EXPECT_EQ(c.prevanim, 1) << k.what;
    }
    combo = 0.0f;
}

TEST_F(CreatureAnimTest, AStartOutOfAJumpOrIntoARunTakesOverWithoutBlending)
{
    // Frames of one vertex: global frame k at x = 10 k. A start while the current animation is
    // a jump, or while a run is next, sets blend 3.0: the frame now shown stays exact and the
    // next sub-frame already shows the new animation. Any other start blends from 0.
    maketype(2, walker());
    Float3 frames[21] = {};
    for (int k = 0; k < 21; k++) frames[k] = {10.0f * (k + 1), 0.0f, 0.0f};
    Float3 out[1];
    Mesh mesh{};
    mesh.vertices = out;
    mesh.noofvertices = 1;
    struct Case
    {
        const char* what;
        int anim, nextanim;
        const char* gesture;
        int started;
        float blend;
    };
    const Case cases[] = {
        {"out of a jump", 4, 4, "lbutton", 2, 3.0f},
        {"with a run next", 1, 2, "rbutton", 5, 3.0f},
        {"from standing", 1, 1, "rbutton", 5, 0.0f},
    };
    for (const Case& k : cases)
    {
        Creature& c = make(1, 2);
        c.anim = k.anim;
        c.nextanim = k.nextanim;
        c.frame = c.lastframe = 2; // x = 20
        c.nextframe = 1;
        CREATURE_gesture(k.gesture, 0, 1);
        ASSERT_EQ(c.nextanim, k.started) << k.what;
        EXPECT_FLOAT_EQ(c.blend, k.blend) << k.what;
        CREATURE_framevertices(&mesh, frames, 1);
        if (k.blend == 3.0f)
        {
            EXPECT_FLOAT_EQ(out[0].x, 20.0f) << k.what << ": the shown frame, unblended";
        }
        CREATURE_animate(1);
        EXPECT_EQ(c.anim == k.started, k.blend == 3.0f) << k.what << ": taken over at the next sub-frame";
    }
}

TEST_F(CreatureAnimTest, OffTheGroundTheInTheAirGestureIsSent)
{
    // Standing height 10: "intheair" goes out above a drop of 8 while standing or running, and
    // starts the fall (a jump-kind animation that follows both).
    std::vector<A> anims = walker();
    anims.push_back({"intheair", 4, 2, {1, 2}}); // 11: the fall
    maketype(2, anims);
    struct Case
    {
        const char* what;
        int anim, nextanim;
        float drop;
        bool falls;
    };
    const Case cases[] = {
        {"standing, 8.1 up", 1, 1, 8.1f, true}, {"standing, 7.9 up", 1, 1, 7.9f, false},
        {"running, 8.1 up", 2, 2, 8.1f, true},  {"standing with a jump next", 1, 4, 9.0f, false},
        {"in a lunge", 5, 5, 9.0f, false},
    };
    for (const Case& k : cases)
    {
        Creature& c = make(1, 2);
        c.anim = k.anim;
        c.nextanim = k.nextanim;
        c.facespeed = 1.0f;
        c.drop = k.drop;
        CREATURE_animate(1);
        EXPECT_EQ(c.anim == 11 || c.nextanim == 11, k.falls) << k.what;
    }
}

TEST_F(CreatureAnimTest, PitchOfASubFrame)
{
    // Walkers are set upright every sub-frame, flyers keep their pitch, and a roll turns the
    // pitch forward by 100 x impulsespeed (nothing when that reaches a whole turn).
    maketype(2, walker());
    struct Case
    {
        const char* what;
        int flyer, anim;
        float impulse;
        int pitch, after;
    };
    const Case cases[] = {
        {"a walker stands upright", 0, 1, 0.0f, 300, 0},
        {"a flyer keeps its pitch", 1, 1, 0.0f, 300, 300},
        {"a roll at 2.5 turns by 250", 0, 6, 2.5f, 300, 50},
        {"past 0 it wraps", 0, 6, 5.0f, 300, 4096 - 200},
        {"a whole turn or more counts as 0", 0, 6, 41.0f, 300, 300},
    };
    for (const Case& k : cases)
    {
        creaturestatics[2].flyer = k.flyer;
        Creature& c = make(1, 2);
        c.anim = c.nextanim = k.anim;
        c.impulsespeed = k.impulse;
        c.direction[1] = k.pitch;
        CREATURE_animate(1);
        EXPECT_EQ(c.direction[1], k.after) << k.what;
    }
    creaturestatics[2].flyer = 0;
}

TEST_F(CreatureAnimTest, AttacksPushForwardAtTheirMotionKey)
{
    // An attack of three keys with its push at key 2 and forward thrust 0.05, facing yaw 1024
    // (-x): entering the key before the push gives 10 x 0.05, entering any other key 0.01, at
    // most 4 x the speed 2.
    struct Case
    {
        const char* what;
        int kind;
        float forward;
        int enterkey;
        float impulse;
    };
    const Case cases[] = {
        {"kind 9 entering key 1: the push comes next", 9, 0.05f, 1, 0.5f},
        {"kind 9 entering key 2: a nudge", 9, 0.05f, 2, 0.01f},
        {"kind 10 alike", 10, 0.05f, 1, 0.5f},
        {"held to 4 x speed", 9, 1.0f, 1, 8.0f},
        {"another kind: no push", 3, 0.05f, 1, 0.0f},
    };
    for (const Case& k : cases)
    {
        std::memset(creaturestatics, 0, sizeof creaturestatics);
        maketype(2, {{"none", 1, 1, {}}, {"hit", k.kind, 3, {1}, k.forward, 0, 0, 0, 2}});
        Creature& c = make(1, 2);
        c.direction[2] = 1024;
        c.nextanim = 2;
        c.nextkey = c.nextkeyframe = k.enterkey;
        c.blend = 2.0f; // the key ends on this sub-frame
        CREATURE_animate(1);
        ASSERT_EQ(c.anim, 2) << k.what;
        ASSERT_EQ(c.key, k.enterkey) << k.what;
        EXPECT_NEAR(c.impulsespeed, k.impulse, 1e-5f) << k.what;
        if (k.impulse > 0.0f)
        {
            EXPECT_NEAR(c.impulsedir[0], -1.0f, 1e-3f) << k.what;
        }
    }
}

TEST_F(CreatureAnimTest, StartingAnAnimationQueuesItsFirstKey)
{
    // The lunge (animation 5) starts from a half-blended stand: blending restarts from 0
    // toward the lunge's first frame, global frame 10 (frames before it: 2 + 3 + 2 + 2 = 9).
    maketype(2, walker());
    Creature& c = make(1, 2);
    c.blend = 2.0f;
    c.anim = 3;
    CREATURE_startanimation(5, 1, 0);
    EXPECT_FLOAT_EQ(c.blend, 0.0f);
    EXPECT_EQ(c.prevanim, 3);
    EXPECT_EQ(c.nextanim, 5);
    EXPECT_EQ(c.nextkey, 1);
    EXPECT_EQ(c.nextframe, 10);
    EXPECT_EQ(c.impulsespeed, 0.0f) << "no motion at a start";
    // Running already: only its motion again (0.01 + 6 x 0.5 from a value of 0).
    c.blend = 1.0f;
    CREATURE_startanimation(5, 1, 0);
    EXPECT_FLOAT_EQ(c.blend, 1.0f);
    EXPECT_NEAR(c.impulsespeed, 3.01f, 1e-5f);
}

TEST_F(CreatureAnimTest, TheHandOverFollowsTheLastEntryForTheAnimationBefore)
{
    // Animation 2's follow entries: 1 -> animation 3, 4 -> animation 4, 1 again -> animation 5
    // at key 2. The last entry naming the animation that ran before decides; none: entry 1.
    maketype(2, walker());
    CreatureAnim& a = creaturestatics[2].anims[2];
    a.followcount = 3;
    const int follows[4] = {0, 1, 4, 1}, next[4] = {0, 3, 4, 5}, key[4] = {0, 1, 1, 2};
    for (int i = 1; i <= 3; i++)
    {
        a.follows[i] = follows[i];
        a.thennext[i] = next[i];
        a.thenkey[i] = key[i];
    }
    struct Case
    {
        int prevanim, nextanim, nextkey;
    };
    for (const Case& k : {Case{1, 5, 2}, Case{4, 4, 1}, Case{7, 3, 1}})
    {
        Creature& c = make(1, 2);
        c.anim = 2;
        c.key = 3;
        c.prevanim = k.prevanim;
        CREATURE_nextanimation(1, 2);
        EXPECT_EQ(c.nextanim, k.nextanim) << k.prevanim;
        EXPECT_EQ(c.nextkey, k.nextkey) << k.prevanim;
        EXPECT_EQ(c.nextkeyframe, k.nextkey) << k.prevanim;
        EXPECT_EQ(c.prevanim, 2) << "the animation handing over is the one before now";
    }
}

TEST_F(CreatureAnimTest, TurnsBankAndJumpSevenBrakes)
{
    maketype(2, walker());
    // The small turn (rate 4) with value 7 turns by -28 and banks by 7.
    Creature& c = make(1, 2);
    CREATURE_gesturemotion(1, 7, 3);
    EXPECT_EQ(c.direction[2], 4096 - 28);
    EXPECT_EQ(c.bank, 7);
    CREATURE_gesturemotion(1, -3, 3);
    EXPECT_EQ(c.bank, 4);
    // A jump in slot 7 of the table loses 0.2 of its facespeed every sub-frame, down to 0.
    std::vector<A> anims = walker();
    anims[6] = {"taunt", 4, 2, {1}};
    maketype(3, anims);
    struct Case
    {
        int anim;
        float face, after;
    };
    for (const Case& k : {Case{7, 1.0f, 0.8f}, Case{7, 0.1f, 0.0f}, Case{4, 1.0f, 1.0f}})
    {
        Creature& j = make(2, 3);
        j.anim = j.nextanim = k.anim;
        j.facespeed = k.face;
        CREATURE_animate(2);
        EXPECT_NEAR(j.facespeed, k.after, 1e-5f) << k.anim << " " << k.face;
    }
}
