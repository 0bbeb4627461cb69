// test_aiscript.cpp: the AI interpreter on crafted creatures: every condition both ways, chances,
// lines that both hold, mode changes and the hand-over to the built-in behaviour, the commands,
// the countdown, and the steering toward a target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/creatures.h"
#include "core/globals.h"
#include "core/maths.h"
#include "core/mesh.h"
#include "core/oswin.h"
#include "core/roomtable.h"
#include "core/viewer.h"
#include "game/aiscript.h"
#include "game/levelinit.h"

namespace
{
// These are slots in cc. Slot 0 stays unused by the tests, and OTHER stays empty until a case
// places something in it.
constexpr int PLAYER = 1, ME = 2, OTHER = 3;
// These index creaturestatics. The friend type has the scripted type's allegiance of 2, while
// place gives it side 4, so a test that expects it not to count as an enemy relies on the
// allegiance and not on the side.
constexpr int T_PLAYER = 1, T_SCRIPTED = 2, T_ENEMY = 3, T_FRIEND = 4;

// A square wall across the z axis at z = wallz, 400 units on a side.
struct Wall
{
    Float3 v[4];
    uint32_t tf[6] = {0, 1, 2, 0, 2, 3};
    Mesh mesh{};
    explicit Wall(float wallz)
    {
        v[0] = Float3{-200, -200, wallz};
        v[1] = Float3{200, -200, wallz};
        v[2] = Float3{200, 200, wallz};
        v[3] = Float3{-200, 200, wallz};
        // The mesh points into this object's own v and tf, so a Wall has to stay where it was
        // built: a copy's mesh would still point at the arrays of the first one.
        mesh.vertices = v;
        mesh.noofvertices = 4;
        mesh.truefaces = tf;
        mesh.nooffaces = 2;
    }
};

struct AiScriptRun : ::testing::Test
{
    // The level's trigger table for a test. Numbers 0 to 3 are valid and 4 is the first one past
    // the count, which several cases rely on.
    TriggerRecord trig[4] = {};
    // The first wall stands between ME at z 0 and a creature placed at z 100. The second is so far
    // off that it blocks nothing, yet it gives each room a real mesh for the sight test to read.
    Wall wall{50}, nowall{1e6f};
    void SetUp() override
    {
        MATHS_buildsintable();
        LOG_open((std::string("/tmp/gw_aiscript_") + std::to_string(getpid()) + ".log").c_str());
        std::memset(creaturestatics, 0, sizeof creaturestatics);
        std::memset(cc, 0, sizeof cc);
        noofcreaturestatics = 4;
        // Animations count from 1, so entry 0 is a filler. The bare numbers in the tests come from
        // this order: 1 stand, 2 walk, 3 run, 4 turn right, 5 turn left.
        const char* names[6] = {"", "stand", "walk", "run", "turnright", "turnleft"};
        const int allegiance[5] = {0, 1, 2, 3, 2};
        for (int t = 1; t <= 4; t++)
        {
            CreatureStatics& s = creaturestatics[t];
            s.allegiance = allegiance[t];
            s.sight = 500;
            s.hearing = 300;
            s.turnstep = 64;
            s.framerate = 10;
            s.noofanims = 5;
            for (int a = 1; a <= 5; a++)
            {
                std::strcpy(s.anims[a].name, names[a]);
                s.anims[a].kind = 1;
                s.anims[a].keys = 1;
                s.anims[a].frames = 1;
                s.anims[a].keyframes[1] = 1;
            }
            aisteers[t] = 1;
        }
        // The memset leaves type 0 in every slot, and this loop turns that into -1 before the two
        // creatures are placed. It has to run first, or it would wipe their types again.
        for (Creature& c : cc) c.type = -1;
        // The player starts behind ME, which faces +z at yaw 0, and 1000 away is beyond both the
        // sight of 500 and the hearing of 300. Conditions about seeing or hearing therefore fail
        // until a case moves someone.
        place(PLAYER, T_PLAYER, 0, 0, -1000);
        place(ME, T_SCRIPTED, 0, 0, 0);
        // The count covers slots 0 to 3, so OTHER is already in range and a case only has to place
        // it.
        noofcreatures = 4;
        playerno = 1;
        cc[PLAYER].side = 1;
        cc[ME].side = T_SCRIPTED;
        cc[PLAYER].life = cc[ME].life = 10;
        aionoff = 1;
        watchmode = 0;
        alliesattack = 0;
        viewer[1].follow = 0;
        triggers = trig;
        notriggers = 4;
        for (int r = 0; r < 6; r++) std::memset(&Room[r], 0, sizeof Room[r]);
        noofrooms = 6;
        // This follows the memset of the rooms, which would otherwise clear the mesh pointers.
        // Tests that need an obstacle swap the mesh of room 0 alone.
        for (int r = 0; r < 6; r++) Room[r].mesh = &nowall.mesh;
        currentroom = 0;
    }
    void TearDown() override
    {
        // The scripts are released and the globals reset while the fixture still exists, because
        // triggers and the room meshes point at its members. EachConditionHoldsAndFails also calls
        // this between cases, so it must leave a state that SetUp can start from again.
        AI_freescripts();
        triggers = nullptr;
        notriggers = 0;
        for (int r = 0; r < 6; r++) std::memset(&Room[r], 0, sizeof Room[r]);
        noofrooms = 0;
        std::memset(cc, 0, sizeof cc);
        std::memset(creaturestatics, 0, sizeof creaturestatics);
        noofcreaturestatics = 0;
        noofcreatures = 1;
        LOG_close();
    }
    static void place(int c, int type, double x, double y, double z, int room = 0)
    {
        // Type, room, position, both animation numbers, life and side are written and nothing
        // else. Direction, wanted yaw, target, turning, stuck and the chased creature keep their
        // old values, so a loop that reuses a slot must set those itself.
        cc[c].type = type;
        cc[c].room = room;
        cc[c].position[0] = x;
        cc[c].position[1] = y;
        cc[c].position[2] = z;
        cc[c].anim = cc[c].nextanim = 1;
        cc[c].life = 10;
        cc[c].side = type == T_PLAYER ? 1 : type;
    }
    // Compiles a script as the image of the scripted type.
    void script(const std::string& text)
    {
        // The text goes through a temporary file because the compiler takes a path. The process id
        // in the name keeps test processes running at the same time apart.
        const std::string path = "/tmp/gw_aiscript_" + std::to_string(getpid()) + ".txt";
        FILE* f = fopen(path.c_str(), "wb");
        fputs(text.c_str(), f);
        fclose(f);
        std::vector<uint8_t> dat;
        ASSERT_TRUE(AI_compiletext(path.c_str(), dat)) << text;
        remove(path.c_str());
        // A test may load several scripts in a row, so the previous image is freed before its
        // pointer is overwritten. The creature's aimode, modeticks and aicountdown are left alone,
        // and a test must reset them when the new script needs a fresh start.
        if (aiscripts[T_SCRIPTED]) oswin_free(aiscripts[T_SCRIPTED]);
        aiscripts[T_SCRIPTED] = AI_imagefrombytes(dat.data(), dat.size());
        ASSERT_NE(aiscripts[T_SCRIPTED], nullptr);
        noofaiscripts = 4;
    }
};
} // namespace

TEST_F(AiScriptRun, EachConditionHoldsAndFails)
{
    struct Case
    {
        const char* what;
        // The loop puts this line into mode 0 and adds the command "next", which names mode 1. A
        // condition that holds thus shows as aimode 1, and one that fails as aimode 0. The last
        // number is the chance, 100 in each case here, so luck plays no part.
        const char* line; // its command is the mode "next"
        std::function<void()> setup;
        bool holds;
    } cases[] = {
        {"MAYBE", "MAYBE 100", [] {}, true},
        {"trigger on", "TRIGGERON 2 100", [&] { trig[2].state = 1; }, true},
        {"trigger off", "TRIGGERON 2 100", [&] { trig[2].state = 0; }, false},
        {"TRIGGEROFF of an off trigger", "TRIGGEROFF 2 100", [&] { trig[2].state = 0; }, true},
        {"TRIGGEROFF of an on trigger", "TRIGGEROFF 2 100", [&] { trig[2].state = 5; }, false},
        {"a trigger past the count", "TRIGGEROFF 4 100", [] {}, false},
        {"a trigger without any", "TRIGGEROFF 0 100", [] { triggers = nullptr, notriggers = 0; }, false},
        {"BORED 3 on the third run", "BORED 3 100", [] { cc[ME].modeticks = 2; }, false},
        {"BORED 3 on the fourth run", "BORED 3 100", [] { cc[ME].modeticks = 3; }, true},
        {"LOWHEALTH", "LOWHEALTH 50 100", [] { cc[ME].life = 1; }, false},
        {"player far", "PLAYERFAR 100 100", [] { cc[PLAYER].position[2] = 150; }, true},
        {"player not far", "PLAYERFAR 100 100", [] { cc[PLAYER].position[2] = 50; }, false},
        {"player hit", "TOVANHIT 100", [] { creaturestatics[T_PLAYER].anims[1].kind = 6; }, true},
        {"player not hit", "TOVANHIT 100", [] {}, false},
        {"removed player, hit animation", "TOVANHIT 100",
         [] { creaturestatics[T_PLAYER].anims[1].kind = 6, cc[PLAYER].type = -1; }, false},
        {"player dead", "TOVANDEAD 100", [] { cc[PLAYER].life = 0; }, true},
        {"player alive", "TOVANDEAD 100", [] {}, false},
        {"TOVANNOTDEAD alive", "TOVANNOTDEAD 100", [] {}, true},
        {"TOVANNOTDEAD dead", "TOVANNOTDEAD 100", [] { cc[PLAYER].life = 0; }, false},
        {"player casting", "TOVANMAGIC 100", [] { creaturestatics[T_PLAYER].anims[1].kind = 12; }, true},
        {"player casting long", "TOVANMAGIC 100", [] { creaturestatics[T_PLAYER].anims[1].kind = 13; }, true},
        {"player not casting", "TOVANMAGIC 100", [] {}, false},
        {"removed player casting", "TOVANMAGIC 100",
         [] { creaturestatics[T_PLAYER].anims[1].kind = 12, cc[PLAYER].type = 0; }, false},
        {"enemy ahead", "ENEMYVISIBLE 100", [] { place(OTHER, T_ENEMY, 0, 0, 100); }, true},
        {"enemy behind", "ENEMYVISIBLE 100", [] { place(OTHER, T_ENEMY, 0, 0, -100); }, false},
        {"enemy beyond sight", "ENEMYVISIBLE 100", [] { place(OTHER, T_ENEMY, 0, 0, 520); }, false},
        {"enemy in the box, beyond the radius", "ENEMYVISIBLE 100",
         [] { place(OTHER, T_ENEMY, 360, 0, 360); }, false},
        {"enemy behind a wall", "ENEMYVISIBLE 100",
         [&] { place(OTHER, T_ENEMY, 0, 0, 100), Room[0].mesh = &wall.mesh; }, false},
        {"enemy in an unseen room", "ENEMYVISIBLE 100", [] { place(OTHER, T_ENEMY, 0, 0, 100, 5); }, false},
        {"friend ahead", "ENEMYVISIBLE 100", [] { place(OTHER, T_FRIEND, 0, 0, 100); }, false},
        {"dead enemy ahead", "ENEMYVISIBLE 100", [] { place(OTHER, T_ENEMY, 0, 0, 100), cc[OTHER].type = 0; },
         false},
        {"the player ahead is an enemy", "ENEMYVISIBLE 100", [] { cc[PLAYER].position[2] = 100; }, true},
        {"no enemy seen", "NOENEMYVISIBLE 100", [] { place(OTHER, T_ENEMY, 0, 0, -100); }, true},
        {"an enemy seen", "NOENEMYVISIBLE 100", [] { place(OTHER, T_ENEMY, 0, 0, 100); }, false},
        {"ENEMYNEAR", "ENEMYNEAR 500 100", [] { place(OTHER, T_ENEMY, 0, 0, 10); }, false},
        {"NOENEMYNEAR", "NOENEMYNEAR 5 100", [] {}, false},
        {"ARRIVED", "ARRIVED 100", [] {}, false},
        {"ENEMYDEAD", "ENEMYDEAD 100", [] { place(OTHER, T_ENEMY, 0, 0, 10), cc[OTHER].type = 0; }, false},
        {"player heard", "HEARTOVAN 100", [] { cc[PLAYER].position[2] = 290; }, true},
        {"player not heard", "HEARTOVAN 100", [] { cc[PLAYER].position[2] = 310; }, false},
        {"player near in room 0", "PLAYERNEAR 60 100", [] { cc[PLAYER].position[2] = 59; }, true},
        {"player not near in room 0", "PLAYERNEAR 60 100", [] { cc[PLAYER].position[2] = 61; }, false},
        {"player near in room 5", "PLAYERNEAR 60 100", [] { cc[ME].room = 5, cc[PLAYER].position[2] = 359; },
         true},
        {"player not near in room 5", "PLAYERNEAR 60 100",
         [] { cc[ME].room = 5, cc[PLAYER].position[2] = 361; }, false},
        {"player near in room 11", "PLAYERNEAR 60 100", [] { cc[ME].room = 11, cc[PLAYER].position[2] = 61; },
         false},
    };
    // Some numbers behind the table: an enemy at (360, 360) is under 500 on each axis but about
    // 509 away, so sight is a radius. BORED 3 needs three finished runs: modeticks 2 fails and 3
    // holds. For PLAYERNEAR 60 the limit depends on the creature's room: in room 0 it lies between
    // 59 and 61, in room 5 between 359 and 361, and in room 11 a player at 61 is already too far.
    for (const Case& c : cases)
    {
        // Each case starts from a fresh fixture. The calls stay paired with the framework's own:
        // its SetUp is undone by the first TearDown here, and the last SetUp by its final
        // TearDown.
        TearDown();
        SetUp();
        script(std::string("* first /f/ stand 1\n") + c.line + " next\n* next /n/ run 1\n");
        // The set-up has to come after SetUp, which would overwrite its changes, and before the
        // single run that judges the condition.
        c.setup();
        AI_runmode(0, T_SCRIPTED, ME);
        EXPECT_EQ(cc[ME].aimode, c.holds ? 1 : 0) << c.what;
        if (c.holds)
        {
            EXPECT_EQ(cc[ME].nextanim, 3) << c.what << ": the mode's animation starts";
        }
    }
}

TEST_F(AiScriptRun, ChancesAndTheOrderOfLines)
{
    // With 300 runs, even a small chance wrongly given to 0 would very likely show. The same loop
    // shows that modeticks grows by one for each run that stays in its mode.
    script("* first /f/ stand 1\nMAYBE 0 next\n* next /n/ stand 1\n");
    for (int i = 0; i < 300; i++) AI_runmode(0, T_SCRIPTED, ME);
    EXPECT_EQ(cc[ME].aimode, 0) << "a chance of 0 never holds";
    EXPECT_EQ(cc[ME].modeticks, 300);

    script("* first /f/ stand 1\nMAYBE 100 TRIGGERON1\nMAYBE 100 TRIGGERON2/TRIGGEROFF3\n");
    trig[3].state = 1;
    AI_runmode(0, T_SCRIPTED, ME);
    EXPECT_EQ(trig[1].state, 1);
    EXPECT_EQ(trig[2].state, 1);
    EXPECT_EQ(trig[3].state, 0) << "both holding lines run";

    trig[1].state = trig[2].state = 0;
    script("* first /f/ stand 1\nMAYBE 100 TRIGGERON1/next/TRIGGERON3\nMAYBE 100 TRIGGERON2\n* next /n/ walk "
           "1\n");
    // A value other than 0 is planted so that the reset made by the mode change can be seen. The
    // script tests both ways a run can go on: TRIGGERON3 stands after the change on the same line,
    // TRIGGERON2 on the next line, and neither may happen.
    cc[ME].modeticks = 9;
    AI_runmode(0, T_SCRIPTED, ME);
    EXPECT_EQ(trig[1].state, 1);
    EXPECT_EQ(trig[2].state, 0) << "a mode change ends the run";
    EXPECT_EQ(trig[3].state, 0);
    EXPECT_EQ(cc[ME].aimode, 1);
    EXPECT_EQ(cc[ME].modeticks, 0);
    EXPECT_EQ(cc[ME].nextanim, 2);

    script("* first /f/ stand 1\nMAYBE 100 DAMONCONTROL/TRIGGERON2\n");
    // The run before left the creature in mode 1, which this one-mode script does not have.
    // Handing over sets aimode to -1 and, like a mode change, drops the rest of the line, so
    // trigger 2 stays off.
    cc[ME].aimode = 0;
    AI_runmode(0, T_SCRIPTED, ME);
    EXPECT_EQ(cc[ME].aimode, -1);
    EXPECT_EQ(cc[ME].modeticks, 0);
    EXPECT_EQ(trig[2].state, 0);

    // Trigger numbers outside the level's triggers do nothing; a mode outside the script runs nothing.
    script("* first /f/ stand 1\nMAYBE 100 TRIGGERON4/TRIGGERON999/FACETOVAN\n");
    cc[ME].aimode = 0;
    // The player 100 along +x from the creature: yaw is atan2(-x, z) in 4096ths of a turn, 3072.
    cc[ME].position[0] = 20;
    cc[ME].position[2] = 30;
    cc[PLAYER].position[0] = 120;
    cc[PLAYER].position[2] = 30;
    // atan2(-100, 0) is a quarter turn below zero, or -1024. Adding 4096 before the remainder
    // makes it positive: -1024 + 4096 = 3072. FACETOVAN comes last on its line, so reaching this
    // yaw proves that the two bad trigger numbers did not stop the line.
    const int facing = (int)std::lround(std::atan2(-100.0, 0.0) * 4096.0 / (2.0 * M_PI) + 4096.0) % 4096;
    AI_runmode(0, T_SCRIPTED, ME);
    EXPECT_EQ(cc[ME].direction[2], facing) << "FACETOVAN still runs";
    const int ticks = cc[ME].modeticks;
    // The script has mode 0 alone, so 1 and -1 lie just outside it on either side. An unchanged
    // modeticks shows that neither call counted as a run.
    AI_runmode(1, T_SCRIPTED, ME);
    AI_runmode(-1, T_SCRIPTED, ME);
    EXPECT_EQ(cc[ME].modeticks, ticks);
}

TEST_F(AiScriptRun, TheCountdownRunsTheInterpreter)
{
    script("* first /f/ stand 1\nMAYBE 100 TRIGGERON0\n* slow /s/ stand 3\n* hand /h/ stand 2\n");
    struct Case
    {
        const char* what;
        int countdown;
        int follow, watch, type;
        int runs; // over six sub-frames
    } cases[] = {
        {"timer 1", 1, 0, 0, T_SCRIPTED, 6},
        {"a timer of 0 passes 0", 0, 0, 0, T_SCRIPTED, 0},
        {"followed, not in watch mode", 1, ME, 0, T_SCRIPTED, 0},
        {"followed in watch mode", 1, ME, 1, T_SCRIPTED, 6},
        {"another creature followed", 1, OTHER, 0, T_SCRIPTED, 6},
    };
    for (const Case& c : cases)
    {
        cc[ME].aimode = 0;
        cc[ME].modeticks = 0;
        // The script's first mode has a timer of 1, so a countdown that starts at 1 fires on every
        // call and gives six runs. One that starts at 0 has already missed that point and gives
        // none.
        cc[ME].aicountdown = c.countdown;
        viewer[1].follow = c.follow;
        watchmode = c.watch;
        for (int i = 0; i < 6; i++) CREATURE_scriptai(ME);
        EXPECT_EQ(cc[ME].modeticks, c.runs) << c.what;
        if (c.runs == 0)
        {
            // Both idle rows are told apart by the target. The row with countdown 0 still aims at
            // the player, z -1000. The followed row aims at the creature's own place, z 0, and
            // since the row before left -1000 there, the call itself must have written it.
            EXPECT_EQ(cc[ME].target[2], (float)cc[c.countdown ? ME : PLAYER].position[2]) << c.what;
        }
    }
    viewer[1].follow = 0;
    watchmode = 0;

    // The timer of the mode now current; after the hand-over, mode 0's.
    script("* first /f/ stand 4\nMAYBE 100 slow\n* slow /s/ stand 3\nMAYBE 100 DAMONCONTROL\n");
    cc[ME].aimode = 0;
    cc[ME].aicountdown = 1;
    CREATURE_scriptai(ME);
    EXPECT_EQ(cc[ME].aimode, 1);
    EXPECT_EQ(cc[ME].aicountdown, 3);
    // The countdown was reloaded with 3 from the mode just entered, so the third call is the one
    // that fires. It hands over, and with aimode now -1 the reload takes the 4 of mode 0.
    for (int i = 0; i < 3; i++) CREATURE_scriptai(ME);
    EXPECT_EQ(cc[ME].aimode, -1);
    EXPECT_EQ(cc[ME].aicountdown, 4);

    // The player's type and a switched-off AI never run.
    cc[ME].aimode = 0;
    cc[ME].aicountdown = 1;
    aionoff = 0;
    CREATURE_scriptai(ME);
    EXPECT_EQ(cc[ME].aicountdown, 1);
    aionoff = 1;
    cc[ME].type = T_PLAYER;
    CREATURE_scriptai(ME);
    EXPECT_EQ(cc[ME].aicountdown, 1);
}

TEST_F(AiScriptRun, SettingATargetAimsTheCreature)
{
    // The 77 and 123 are markers. A target straight above has no horizontal direction, so the yaw
    // and pitch must still hold them afterwards, although the target point itself is stored.
    cc[ME].direction[1] = 77;
    cc[ME].wantyaw = 123;
    CREATURE_settarget(ME, 0, 50, 0, 0);
    EXPECT_EQ(cc[ME].wantyaw, 123) << "straight above: no heading";
    EXPECT_EQ(cc[ME].direction[1], 77);
    EXPECT_EQ(cc[ME].turning, 0);
    EXPECT_EQ(cc[ME].target[1], 50.0f);

    struct Case
    {
        double x, z;
        int wantyaw;
    } cases[] = {{0, 100, 0}, {100, 0, 3072}, {0, -100, 2048}, {-100, 0, 1024}};
    for (const Case& c : cases)
    {
        CREATURE_settarget(ME, c.x, 0, c.z, 0);
        EXPECT_NEAR(cc[ME].wantyaw, c.wantyaw, 1) << c.x << " " << c.z;
        EXPECT_EQ(cc[ME].turning, 2);
        EXPECT_EQ(cc[ME].direction[1], 0) << "a level target: no pitch";
    }

    // A chased creature of another side that is in another room ends the chase.
    place(OTHER, T_ENEMY, 10, 0, 10, 1);
    // OTHER stands in room 1 with side 3, while ME is in room 0 with side 2. The call drops the
    // chase and also clears the target to 0 instead of storing the 10 it was given.
    cc[ME].targetcreature = OTHER;
    CREATURE_settarget(ME, 10, 0, 10, 1);
    EXPECT_EQ(cc[ME].targetcreature, 0);
    EXPECT_EQ(cc[ME].target[0], 0.0f);
    EXPECT_EQ(cc[ME].targetroom, 0);
    // One of its own side is followed into the other room: the chase goes on.
    cc[OTHER].side = cc[ME].side;
    cc[ME].targetcreature = OTHER;
    cc[ME].turning = 0;
    CREATURE_settarget(ME, 10, 0, 10, 1);
    EXPECT_EQ(cc[ME].targetcreature, OTHER);
    EXPECT_EQ(cc[ME].target[0], 10.0f);
    EXPECT_EQ(cc[ME].targetroom, 1);
    EXPECT_EQ(cc[ME].turning, 2);
    EXPECT_NEAR(cc[ME].wantyaw, 3584, 1) << "half-way between +z (0) and +x (3072)";
    cc[ME].targetcreature = 0;

    // Turning right lowers the yaw. From 0 to 3000 it is 1096 downward but 3000 upward, so right
    // is shorter; to 1000 the way up is shorter and the answer is 0.
    cc[ME].direction[2] = 0;
    cc[ME].wantyaw = 3000;
    EXPECT_EQ(CREATURE_turnright(ME), 1);
    cc[ME].wantyaw = 1000;
    EXPECT_EQ(CREATURE_turnright(ME), 0);
    // The limit is passed above 3 and not at it. 3.0 is still accepted and left alone, while 3.5
    // returns -1 and clears the counter, so a second call would start counting afresh.
    cc[ME].stuck = 3.0f;
    EXPECT_EQ(CREATURE_checkstuck(ME), 1);
    cc[ME].stuck = 3.5f;
    EXPECT_EQ(CREATURE_checkstuck(ME), -1);
    EXPECT_EQ(cc[ME].stuck, 0.0f);
}

TEST_F(AiScriptRun, SteeringTurnsWalksGivesUpAndWanders)
{
    // Turning: the turn animation until within 200 of the wanted yaw, then the walk.
    cc[ME].turning = 2;
    cc[ME].direction[2] = 0;
    cc[ME].wantyaw = 1000;
    AI_steer(ME, 2, 4, 5);
    EXPECT_EQ(cc[ME].nextanim, 5) << "left turn";
    EXPECT_EQ(cc[ME].turning, 2);
    cc[ME].wantyaw = 3500;
    AI_steer(ME, 2, 4, 5);
    EXPECT_EQ(cc[ME].nextanim, 4) << "right turn";
    // The gap to 3500 is now 150, inside the window, so the yaw snaps to the wanted value, the
    // turn ends and the walk starts in the same call.
    cc[ME].direction[2] = 3350;
    AI_steer(ME, 2, 4, 5);
    EXPECT_EQ(cc[ME].nextanim, 2);
    EXPECT_EQ(cc[ME].direction[2], 3500);
    EXPECT_EQ(cc[ME].turning, 0);

    // Far from the target and stuck: it gives up within a few sub-frames.
    srand(1);
    // The target is 500 away, well outside arrival, and stuck is over its limit of 3. Giving up
    // depends on chance, hence the loop with its cap of 200 tries; it ends as soon as the target
    // is cleared.
    cc[ME].target[2] = 500;
    cc[ME].stuck = 5;
    for (int i = 0; i < 200 && cc[ME].target[2] != 0; i++)
    {
        cc[ME].turning = 0;
        AI_steer(ME, 3, 4, 5);
    }
    EXPECT_EQ(cc[ME].target[2], 0.0f);
    EXPECT_EQ(cc[ME].stuck, 0.0f);
    EXPECT_EQ(cc[ME].nextanim, 3);

    // At the target with no creature to chase: random destinations within 75 of it.
    int below = 0, above = 0;
    for (int i = 0; i < 200; i++)
    {
        // Turning is cleared each time because picking a destination starts a new turn, and the
        // next call would then turn instead of arriving. The target of 5, 5 is near enough to
        // count as reached, and stuck is set to 1 so that its return to 0 shows a new pick.
        cc[ME].turning = 0;
        cc[ME].target[0] = 5;
        cc[ME].target[1] = 7;
        cc[ME].target[2] = 5;
        cc[ME].stuck = 1;
        AI_steer(ME, 2, 4, 5);
        EXPECT_GE(cc[ME].target[0], -75.0f);
        EXPECT_LT(cc[ME].target[0], 75.0f);
        EXPECT_GE(cc[ME].target[2], -75.0f);
        EXPECT_LT(cc[ME].target[2], 75.0f);
        EXPECT_EQ(cc[ME].target[1], 7.0f);
        EXPECT_EQ(cc[ME].stuck, 0.0f);
        (cc[ME].target[0] < 0 ? below : above)++;
    }
    // Of 200 picks about half should fall on each side of zero. The low bound of 20 allows for
    // chance but catches a generator that yields one sign.
    EXPECT_GT(below, 20);
    EXPECT_GT(above, 20);
    // The destinations spread over the whole of -75 to 74 on both axes.
    srand(5);
    float lowest[2] = {1e9f, 1e9f}, highest[2] = {-1e9f, -1e9f};
    // There are 150 whole numbers from -75 to 74, so 3000 picks give each about 20 hits. That is
    // enough to demand that both ends really turn up on each axis.
    for (int i = 0; i < 3000; i++)
    {
        cc[ME].turning = 0;
        cc[ME].target[0] = cc[ME].target[2] = 5;
        AI_steer(ME, 2, 4, 5);
        for (int k = 0; k < 2; k++)
        {
            // The factor 2 maps k to the x and z entries of the target and skips the height at
            // index 1.
            lowest[k] = std::min(lowest[k], cc[ME].target[2 * k]);
            highest[k] = std::max(highest[k], cc[ME].target[2 * k]);
        }
    }
    for (int k = 0; k < 2; k++)
    {
        EXPECT_EQ(lowest[k], -75.0f) << (k ? "z" : "x");
        EXPECT_EQ(highest[k], 74.0f) << (k ? "z" : "x");
    }

    // A creature of the player's side stays put while allies do not attack; a type without the
    // steering animations does not steer.
    cc[ME].side = 1;
    cc[ME].turning = 0;
    cc[ME].target[0] = cc[ME].target[2] = 5;
    cc[ME].stuck = 1;
    AI_steer(ME, 2, 4, 5);
    EXPECT_EQ(cc[ME].target[0], 5.0f);
    EXPECT_EQ(cc[ME].stuck, 1.0f);
    EXPECT_EQ(cc[ME].turning, 0);
    // While allies attack it wanders like any other.
    alliesattack = 1;
    cc[ME].stuck = 1;
    AI_steer(ME, 2, 4, 5);
    EXPECT_EQ(cc[ME].stuck, 0.0f);
    EXPECT_EQ(cc[ME].turning, 2);
    alliesattack = 0;
    cc[ME].side = T_SCRIPTED;
    // With the flag off, the pending turn and the animation must both stay as they were, although
    // a turning value of 2 would otherwise pick a turn animation.
    aisteers[T_SCRIPTED] = 0;
    cc[ME].turning = 2;
    cc[ME].nextanim = 1;
    AI_steer(ME, 2, 4, 5);
    EXPECT_EQ(cc[ME].nextanim, 1);
    EXPECT_EQ(cc[ME].turning, 2);
}

// The turn window of 200, the turn step's sign on a turn already running, the 50 of arrival,
// the chased creature heard, and the wander chance of 1 in (intelligence^2 + 1).
TEST_F(AiScriptRun, SteeringLimitsAndChances)
{
    creaturestatics[T_SCRIPTED].anims[4].turnrate = 1;
    creaturestatics[T_SCRIPTED].anims[5].turnrate = 1;
    struct Turn
    {
        // The window is open at 200: 199 and 3897 (which is -199) snap to the wanted yaw, while
        // 200 and 3896 start a turn. With stand running the yaw does not move, because its turn
        // rate is 0. With a turn already running it steps by 64: right gives 0 - 64 = 4032 after
        // wrapping, left gives 64.
        int wantyaw, running;
        int nextanim, yaw, turning;
    } turns[] = {
        {199, 1, 2, 199, 0},   {200, 1, 5, 0, 2},   {3897, 1, 2, 3897, 0}, {3896, 1, 4, 0, 2},
        {3500, 4, 4, 4032, 2}, {1000, 5, 5, 64, 2}, // running: yaw - value x turn rate, value +-64
    };
    for (const Turn& k : turns)
    {
        SCOPED_TRACE(testing::Message() << "want " << k.wantyaw << " running " << k.running);
        place(ME, T_SCRIPTED, 0, 0, 0);
        // This overrides the standing animation that place has just set, so that the call finds a
        // turn already under way where the row asks for one.
        cc[ME].anim = cc[ME].nextanim = k.running;
        cc[ME].direction[2] = 0;
        cc[ME].wantyaw = k.wantyaw;
        cc[ME].turning = 2;
        AI_steer(ME, 2, 4, 5);
        EXPECT_EQ(cc[ME].nextanim, k.nextanim);
        EXPECT_EQ(cc[ME].direction[2], k.yaw);
        EXPECT_EQ(cc[ME].turning, k.turning);
    }

    // Arrival: at 50 the creature still walks, nearer it stops (of the player's side, it then
    // stays put).
    struct Reach
    {
        // The distances are the sides of a 3-4-5 triangle: (30, 40) is exactly 50 and still walks,
        // while (30, 39.9) is about 49.9 and counts as arrived. On arrival nextanim keeps the 1
        // that place gave it.
        float x, z;
        bool walks;
    } reaches[] = {{30, 40, true}, {30, 39.9f, false}, {0, -50, true}, {-49.9f, 0, false}};
    for (const Reach& k : reaches)
    {
        SCOPED_TRACE(testing::Message() << k.x << ", " << k.z);
        place(ME, T_SCRIPTED, 0, 0, 0);
        cc[ME].side = 1;
        cc[ME].turning = 0;
        cc[ME].target[0] = k.x;
        cc[ME].target[2] = k.z;
        AI_steer(ME, 2, 4, 5);
        EXPECT_EQ(cc[ME].nextanim, k.walks ? 2 : 1);
    }

    // A chased creature within hearing (300) moves the point headed for to it; one beyond does not.
    for (auto [x, heard] : {std::pair{100.0, true}, std::pair{400.0, false}})
    {
        SCOPED_TRACE(x);
        place(ME, T_SCRIPTED, 0, 0, 0);
        place(OTHER, T_ENEMY, x, 0, 0);
        cc[ME].targetcreature = OTHER;
        cc[ME].turning = 0;
        // The starting target is 500 away, so arrival cannot interfere. The creature at 100 is
        // heard and the target becomes (100, 0); the one at 400 is not, and the target stays (0,
        // 500). The chase itself goes on in both cases.
        cc[ME].target[0] = 0;
        cc[ME].target[2] = 500;
        AI_steer(ME, 2, 4, 5);
        EXPECT_EQ(cc[ME].target[0], heard ? (float)x : 0.0f);
        EXPECT_EQ(cc[ME].target[2], heard ? 0.0f : 500.0f);
        EXPECT_EQ(cc[ME].targetcreature, OTHER);
    }

    // Intelligence 3: a new destination one time in 10.
    place(ME, T_SCRIPTED, 0, 0, 0);
    cc[ME].targetcreature = 0;
    creaturestatics[T_SCRIPTED].intelligence = 3;
    srand(9);
    int picked = 0;
    for (int i = 0; i < 3000; i++)
    {
        cc[ME].turning = 0;
        cc[ME].target[0] = cc[ME].target[2] = 5;
        // A pick is recognised by stuck going back to 0, so it is set to 1 before each call. This
        // is surer than comparing targets, since a random destination could happen to be 5, 5
        // again.
        cc[ME].stuck = 1;
        AI_steer(ME, 2, 4, 5);
        picked += cc[ME].stuck == 0.0f ? 1 : 0;
    }
    // A chance of 1 in 3 * 3 + 1 = 10 gives about 300 picks in 3000. The spread is about 16, so
    // the band of 80 either way leaves ample room for chance yet rejects 1 in 9 + 9 or 1 in 3.
    EXPECT_GE(picked, 220);
    EXPECT_LE(picked, 380);
}

// Within 50 of the point headed for: a chased creature of a side other than the local player's
// is aimed at again; one of the player's side is let go and the creature stays where it is.
TEST_F(AiScriptRun, ArrivalKeepsAnEnemyChaseAndDropsAFriendlyOne)
{
    struct Case
    {
        const char* what;
        int chased, chasedside;
        bool kept;
    } cases[] = {
        {"an enemy of the player", OTHER, T_ENEMY, true},
        {"the player's creature", PLAYER, 1, false},
        {"an ally of the player", OTHER, 1, false},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        place(ME, T_SCRIPTED, 0, 0, 0);
        place(OTHER, T_ENEMY, 1000, 0, 0); // out of hearing: the point is not moved to it
        // The side is set after place, which would reset it. That lets the same slot serve as an
        // enemy in one row and an ally in another; the player is at z -1000 and so also out of
        // hearing.
        cc[k.chased].side = k.chasedside;
        cc[ME].targetcreature = k.chased;
        cc[ME].target[0] = 10;
        cc[ME].target[2] = 10;
        cc[ME].turning = 0;
        cc[ME].wantyaw = 7;
        AI_steer(ME, 2, 4, 5);
        EXPECT_EQ(cc[ME].targetcreature, k.kept ? k.chased : 0);
        EXPECT_EQ(cc[ME].target[0], k.kept ? 10.0f : 0.0f);
        EXPECT_EQ(cc[ME].target[2], k.kept ? 10.0f : 0.0f);
        EXPECT_EQ(cc[ME].turning, k.kept ? 2 : 0);
        if (k.kept)
        {
            // 3584 is the heading to the point (10, 10). Aiming at the chased creature itself, at
            // x 1000, would give 3072, so the old point is what gets aimed at again.
            EXPECT_NEAR(cc[ME].wantyaw, 3584, 1);
        }
        else
        {
            EXPECT_EQ(cc[ME].wantyaw, 7);
        }
    }
}

TEST_F(AiScriptRun, WalkModesSteerTowardThePlayer)
{
    script("* go /g/ walk 1\n");
    cc[PLAYER].position[0] = 300;
    cc[PLAYER].position[2] = 0;
    cc[ME].aicountdown = 1;
    CREATURE_scriptai(ME);
    EXPECT_EQ(cc[ME].target[0], 300.0f);
    EXPECT_EQ(cc[ME].nextanim, 2);
    script("* stay /s/ stand 1\n");
    // The walk mode left 2 here, so it is put back to stand to make any steering visible. The
    // countdown needs no reset: the first mode's timer of 1 reloaded it, and the next call runs
    // the new script at once.
    cc[ME].nextanim = 1;
    CREATURE_scriptai(ME);
    EXPECT_EQ(cc[ME].nextanim, 1) << "a standing mode does not steer";
}

// Off the axes the heading has a fraction: the wanted yaw is 4096 less that heading, truncated
// after the subtraction (atan(1/2) is 302.25 units, atan(2) 721.75).
TEST_F(AiScriptRun, WantedYawOffTheAxesTruncatesAfterTheSubtraction)
{
    const struct
    {
        double x, z;
        int wantyaw;
    } cases[] = {{100, 200, 3793}, {-100, 200, 302}, {200, 100, 3374}, {-200, -100, 1326}};
    for (const auto& c : cases)
    {
        // For (100, 200), 4096 - 302.25 = 3793.75 becomes 3793, whereas cutting the heading to 302
        // first would give 3794. Each row differs by one between the two orders, so the comparison
        // is exact here, without the tolerance of 1 used for the axes.
        CREATURE_settarget(ME, c.x, 0, c.z, 0);
        EXPECT_EQ(cc[ME].wantyaw, c.wantyaw) << c.x << " " << c.z;
    }
}
