// test_creaturetable.cpp: creation into the creature table, the level's population, the creature
// state file and its hostile forms, the editor's queries and the cast records.
#include "core/creatures.h"
#include "core/globals.h"
#include "core/oswin.h"
#include "core/roomtable.h"
#include "core/settings.h"
#include "core/viewer.h"
#include "game/creaturetable.h"
#include "tests/sampleworld.h"
#include "tests/testutil.h"
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include "core/maths.h"
#include "core/timer.h"
#include "game/creatureanim.h"
#include "game/creatureupdate.h"
#include "game/start.h"

namespace fs = std::filesystem;

namespace
{
struct CreatureTable : ::testing::Test
{
    fs::path dir, old;
    void SetUp() override
    {
        old = fs::current_path();
        dir = fs::temp_directory_path() / ("gw_creaturetable_" + std::to_string(getpid()));
        fs::create_directories(dir / "data" / "World" / "tiny");
        fs::current_path(dir);
        LOG_open("debug.log");
        std::strcpy(worldname, "tiny");
        noofcreaturestatics = 3;
        for (int t = 1; t <= 3; t++)
        {
            creaturestatics[t].framerate = 30;
            creaturestatics[t].hitpoints = 40 + t;
            creaturestatics[t].creationcount = 1;
            creaturestatics[t].hearing = 100.0f;
        }
        noofrooms = 2;
        playerno = 1;
        networked = 0;
        for (Creature& c : cc) c.type = -1;
        noofcreatures = 1;
    }
    void TearDown() override
    {
        CREATURE_freespells();
        memorytracking = 0;
        LOG_close();
        fs::current_path(old);
        fs::remove_all(dir);
        std::memset(creaturestatics, 0, sizeof creaturestatics);
        std::memset(cc, 0, sizeof cc);
        noofcreaturestatics = 0;
        noofrooms = 0;
        noofcreatures = 1;
    }
    std::string statefile() { return (dir / "data/World/tiny/creaturestate.txt").string(); }
    void writestate(const std::string& text) { std::ofstream(statefile()) << text; }
    static std::string entry(int n, int type, int room, float x, float y, float z)
    {
        return "CREATURE_" + std::to_string(n) + "\n\tcre_no " + std::to_string(type) + "\n\troom_no " +
               std::to_string(room) + "\n\tposition " + std::to_string(x) + " " + std::to_string(y) + " " +
               std::to_string(z) + "\n";
    }
    static std::string header(int count)
    {
        return "CREATURE_LEVEL_INFORMATION\nNUMBEROFCREATURES " + std::to_string(count) +
               " \n--Loop_through_NUMBEROFCREATURES \n";
    }
};
} // namespace

TEST_F(CreatureTable, CreationTakesTheHighestFreeSlotElseAppends)
{
    for (int i = 0; i < 6; i++) ASSERT_EQ(CREATURE_create(0, 0, 0, 2, 0), i + 1);
    EXPECT_EQ(noofcreatures, 7);
    cc[3].type = -1;
    cc[5].type = 0; // dead
    EXPECT_EQ(CREATURE_create(0, 0, 0, 2, 0), 5);
    EXPECT_EQ(noofcreatures, 7);
    EXPECT_EQ(CREATURE_create(0, 0, 0, 2, 0), 3);
    while (noofcreatures <= CREATURE_MAXLIVE) ASSERT_GT(CREATURE_create(0, 0, 0, 2, 0), 0);
    EXPECT_EQ(noofcreatures, 499);
    EXPECT_EQ(CREATURE_create(0, 0, 0, 2, 0), -1) << "498 taken, none free";
}

TEST_F(CreatureTable, CreatedCreatureStartsFromItsType)
{
    int c = CREATURE_create(5.0f, 10.0f, -3.0f, 2, 1);
    ASSERT_EQ(c, 1);
    const Creature& k = cc[c];
    EXPECT_EQ(k.life, 42);
    EXPECT_DOUBLE_EQ(k.position[1], 10.0 + 0.1);
    EXPECT_DOUBLE_EQ(k.oldposition[1], 10.0);
    EXPECT_FLOAT_EQ(k.target[1], 10.0f);
    EXPECT_EQ(k.targetroom, 1);
    EXPECT_FLOAT_EQ(k.impulsedir[2], 1.0f);
    EXPECT_EQ(k.floorface, -1);
    EXPECT_FLOAT_EQ(k.framelength, 3.0f) << "100 / 30 in integers";
    EXPECT_EQ(k.side, 2);
    EXPECT_EQ(k.prevanim, 1);
    EXPECT_EQ(k.spell, nullptr);
    EXPECT_EQ(k.serial, 1);
    EXPECT_EQ(cc[CREATURE_create(0, 0, 0, 2, 0)].serial, 2);
    int p = CREATURE_create(0, 0, 0, 1, 0);
    EXPECT_EQ(cc[p].side, playerno);
    ASSERT_NE(cc[p].spell, nullptr);
    EXPECT_EQ(cc[p].spell->state, -1);
    EXPECT_EQ(cc[p].spell->raintimer, -1);

    // A type outside the table, or one whose frame rate would divide by 0, is refused.
    creaturestatics[3].framerate = 0;
    for (int type : {0, 4, -1, 3}) EXPECT_EQ(CREATURE_create(0, 0, 0, type, 0), -1) << type;
}

TEST_F(CreatureTable, EveryHeldCastRecordIsFreed)
{
    memorytracking = 1;
    OSWIN_clearslots();
    int a = CREATURE_create(0, 0, 0, 1, 0), b = CREATURE_create(0, 0, 0, 1, 0);
    CREATURE_create(0, 0, 0, 1, 0);
    EXPECT_EQ(mallocnum, 3);
    cc[a].type = 0;  // died
    cc[b].type = -1; // fell out of the world
    // A creature made in the dead player's slot releases the old block first.
    EXPECT_EQ(CREATURE_create(0, 0, 0, 2, 0), b);
    EXPECT_EQ(mallocnum, 2);
    CREATURE_freespells();
    EXPECT_EQ(mallocnum, 0);
    EXPECT_EQ(cc[a].spell, nullptr);
}

TEST_F(CreatureTable, StateFileRoundTripLeavesTheDeadOut)
{
    CREATURE_create(1, 2, 3, 1, 0);
    CREATURE_create(4, 5, 6, 2, 1);
    CREATURE_create(7, 8, 9, 3, 0);
    cc[2].type = 0;
    ASSERT_TRUE(CREATURE_writecreaturestate(statefile().c_str()));
    EXPECT_EQ(testutil::readfile(statefile()),
              header(3) + "CREATURE_1\n\tcre_no 1\n\troom_no 0\n\tposition 1.000000 2.100000 3.000000\n" +
                  "CREATURE_2\n\tcre_no 3\n\troom_no 0\n\tposition 7.000000 8.100000 9.000000\n");
    for (Creature& c : cc) c.type = -1;
    noofcreatures = 2;
    CREATURE_populate();
    EXPECT_EQ(noofcreatures, 3);
    EXPECT_EQ(cc[1].type, 1);
    EXPECT_EQ(cc[2].type, 3);
    EXPECT_NEAR(cc[2].position[1], 8.2, 1e-5);
}

TEST_F(CreatureTable, StateFileEntriesAreCheckedBeforeUse)
{
    CreatureStateEntry list[CREATURE_MAXLIVE];
    // Unknown types and rooms outside the loaded rooms are skipped.
    writestate(header(6) + entry(1, 1, 0, 1, 0, 1) + entry(2, 9, 0, 0, 0, 0) + entry(3, 0, 0, 0, 0, 0) +
               entry(4, 2, 5, 0, 0, 0) + entry(5, 2, -1, 0, 0, 0));
    EXPECT_EQ(CREATURE_readcreaturestate(statefile().c_str(), list, CREATURE_MAXLIVE), 1);
    EXPECT_EQ(list[0].type, 1);
    // More entries than the table holds: only the first 498 are read.
    std::string big = header(600);
    for (int i = 1; i < 600; i++) big += entry(i, 2, 1, (float)i, 0, 0);
    writestate(big);
    EXPECT_EQ(CREATURE_readcreaturestate(statefile().c_str(), list, CREATURE_MAXLIVE), CREATURE_MAXLIVE);
    EXPECT_DOUBLE_EQ(list[CREATURE_MAXLIVE - 1].position[0], 498.0);
    struct Case
    {
        const char* what;
        std::string text;
    };
    const Case bad[] = {
        {"cut short", header(3) + entry(1, 1, 0, 0, 0, 0)},
        {"a word for a number", header(2) + "CREATURE_1\n\tcre_no one\n"},
        {"a count below 1", header(-5)},
        {"empty", ""},
    };
    for (const Case& c : bad)
    {
        writestate(c.text);
        EXPECT_EQ(CREATURE_readcreaturestate(statefile().c_str(), list, CREATURE_MAXLIVE), -1) << c.what;
    }
    // A missing or unreadable file gives no creatures; the count stays as the load left it.
    noofcreatures = 2;
    CREATURE_populate();
    EXPECT_EQ(noofcreatures, 2);
    EXPECT_EQ(cc[1].type, -1);
    fs::remove(statefile());
    CREATURE_populate();
    EXPECT_EQ(noofcreatures, 2);
}

TEST_F(CreatureTable, NetworkPlayersTakeTheStartSpots)
{
    networked = 2;
    noofcreatures = 2;
    CREATURE_populate();
    EXPECT_EQ(noofcreatures, 3);
    EXPECT_FLOAT_EQ((float)cc[2].position[0], 400.0f) << "spot 1 lands in slot 2";
    EXPECT_FLOAT_EQ((float)cc[1].position[0], 410.0f);
    EXPECT_NEAR(cc[1].position[1], 110.5 + 0.1 + 50.0, 1e-4);
    networked = 0;
}

TEST_F(CreatureTable, EditorInsertsAndRemovesTheNearest)
{
    currentroom = 0;
    viewer[playerno].position[0] = 100.0f;
    viewer[playerno].position[1] = 0.0f;
    viewer[playerno].position[2] = 0.0f;
    CREATURE_create(90, 0, 0, 2, 0);  // 1: near
    CREATURE_create(300, 0, 0, 2, 0); // 2: far
    CREATURE_create(100, 0, 0, 2, 1); // 3: nearest, in another room
    // The editor inserts at the viewer and writes the file.
    const Viewer& v = viewer[playerno];
    int made = CREATURE_create(v.position[0], v.position[1], v.position[2], 3, currentroom);
    ASSERT_EQ(made, 4);
    CREATURE_writecreaturestate(statefile().c_str());
    EXPECT_NE(testutil::readfile(statefile()).find("cre_no 3\n\troom_no 0\n\tposition 100.000000"),
              std::string::npos);
    // Removal takes the nearest of the current room, then the next: a removed creature is never
    // taken again.
    EXPECT_EQ(CREATURE_nearesttoviewer(), 4);
    CREATURE_removenearest();
    EXPECT_EQ(cc[4].type, -1);
    CREATURE_removenearest();
    EXPECT_EQ(cc[1].type, -1);
    CREATURE_removenearest();
    EXPECT_EQ(cc[2].type, -1);
    EXPECT_EQ(CREATURE_nearesttoviewer(), -1);
    CREATURE_writecreaturestate(statefile().c_str());
    EXPECT_EQ(testutil::readfile(statefile()).find("CREATURE_2"), std::string::npos);
    EXPECT_EQ(cc[3].type, 2);
}

TEST_F(CreatureTable, HearingRange)
{
    CREATURE_create(0, 0, 0, 1, 0);
    CREATURE_create(0, 0, 99, 2, 0);
    CREATURE_create(0, 0, 101, 2, 0);
    EXPECT_EQ(CREATURE_inrange(2, 1), 1);
    EXPECT_EQ(CREATURE_playernear(2), 1);
    EXPECT_EQ(CREATURE_playernear(3), 0);
    EXPECT_EQ(CREATURE_inrange(-1, 1), 0);
    EXPECT_EQ(CREATURE_inrange(1, 600), 0);
}

// A placement's save killed as it opens its file, or just before its new file takes the old one's
// place, leaves every creature the file held before.
TEST_F(CreatureTable, KilledSaveKeepsTheEarlierCreatures)
{
    const std::string before = header(3) + entry(1, 1, 0, 1, 2, 3) + entry(2, 3, 1, 7, 8, 9);
    CREATURE_create(50, 60, 70, 2, 0); // the placement being saved
    for (const char* setting : {"open:creaturestate.txt", "rename:creaturestate.txt"})
    {
        SCOPED_TRACE(setting);
        writestate(before);
        EXPECT_TRUE(testutil::killedat(setting, [&] { CREATURE_writecreaturestate(statefile().c_str()); }));
        EXPECT_EQ(testutil::readfile(statefile()), before);
        CreatureStateEntry list[CREATURE_MAXLIVE];
        ASSERT_EQ(CREATURE_readcreaturestate(statefile().c_str(), list, CREATURE_MAXLIVE), 2);
        EXPECT_EQ(list[0].type, 1);
        EXPECT_EQ(list[1].type, 3);
        EXPECT_EQ(list[1].room, 1);
        EXPECT_DOUBLE_EQ(list[1].position[2], 9.0);
    }
    // Unkilled, the save takes the old file's place whole (the saved height a tenth above the
    // creature's), with no temporary file left beside it.
    ASSERT_TRUE(CREATURE_writecreaturestate(statefile().c_str()));
    EXPECT_EQ(testutil::readfile(statefile()),
              header(2) + "CREATURE_1\n\tcre_no 2\n\troom_no 0\n\tposition 50.000000 60.100000 70.000000\n");
    EXPECT_FALSE(fs::exists(statefile() + ".tmp"));
}

// The spot tests load a sample world as one player of a network game; whatever way a test ends,
// the game after it is single play again.
class CreatureSpots : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        networked = 0;
        playerno = 1;
        frameticks = tickfraction = 0.0f;
    }
};

// A network game of four players in each sample world: every spawn spot's creature falls to the
// hall's floor (y 0) and walks forward from there, as a creature on open floor does; one standing
// in a wall would be held up in it.
TEST_F(CreatureSpots, EveryNetworkSpotStandsOnOpenFloorAndWalks)
{
    const testutil::ContentCopy copy("gw_spots");
    for (const char* world : {"OLDMOGALATH", "GORIKA"})
    {
        SCOPED_TRACE(world);
        testutil::loadsampleworld(world, 4, 1);
        ASSERT_EQ(noofcreatures, 5);
        for (int i = 1; i <= 4; i++)
        {
            SCOPED_TRACE(i);
            Creature& c = cc[i];
            ASSERT_EQ(c.type, 1);
            EXPECT_EQ(c.room, 0);
            for (int f = 0; f < 60; f++) // 6 s to land
            {
                frameticks = 3.0f;
                tickfraction = 0.3f;
                CREATURE_update(i);
                c.saveddirection[2] = c.direction[2];
            }
            EXPECT_NEAR(c.position[1], 0.0, 2.0) << "on the floor";
            EXPECT_GE(c.floorface, 0);
            const double x0 = c.position[0], z0 = c.position[2];
            for (int f = 0; f < 60; f++)
            {
                frameticks = 3.0f;
                tickfraction = 0.3f;
                CREATURE_gesture("lbutton", 0, i);
                CREATURE_update(i);
                c.saveddirection[2] = c.direction[2];
            }
            EXPECT_GT(std::hypot(c.position[0] - x0, c.position[2] - z0), 30.0) << "walked";
            EXPECT_EQ(c.room, 0);
            EXPECT_NEAR(c.position[1], 0.0, 2.0);
        }
        GAME_freelevel();
    }
}

TEST_F(CreatureTable, PlayerNearIsJudgedByTheCreaturesOwnHearing)
{
    // The player character (type 1) and a creature 50 apart: only the creature's range counts,
    // whatever the player character's own range is.
    struct Case
    {
        const char* what;
        float playerhearing, creaturehearing;
        int near;
    };
    const Case cases[] = {
        {"a keen creature hears a deaf player", 20.0f, 60.0f, 1},
        {"a deaf creature misses a keen player", 200.0f, 30.0f, 0},
        {"exactly at the creature's range", 10.0f, 50.0f, 1},
        {"just short of it", 90.0f, 49.9f, 0},
    };
    for (const Case& k : cases)
    {
        for (Creature& c : cc) c.type = -1;
        noofcreatures = 1;
        creaturestatics[1].hearing = k.playerhearing;
        creaturestatics[2].hearing = k.creaturehearing;
        ASSERT_EQ(CREATURE_create(0, 0, 0, 1, 0), 1);
        ASSERT_EQ(CREATURE_create(30, 0, 40, 2, 0), 2);
        EXPECT_EQ(CREATURE_playernear(2), k.near) << k.what;
        CREATURE_freespells();
    }
}

// The host of a three-player game steers the creature of spot 3 (slot 1), from the spot's height
// raised by 50 with its head near the hall's ceiling. The first frame after the load is long (the
// load's own time), so the creature falls at once from where it was raised: it must land on the
// floor (y 0) like every other, not hang with its head held in the ceiling.
TEST_F(CreatureSpots, TheHostsCreatureLandsAfterALongFirstFrame)
{
    const testutil::ContentCopy copy("gw_spots3");
    testutil::loadsampleworld("GORIKA", 3, 1);
    ASSERT_EQ(noofcreatures, 4);
    EXPECT_NEAR(cc[1].position[0], 400.0, 0.01);
    EXPECT_NEAR(cc[1].position[2], -80.8, 0.01);
    for (int f = 0; f < 80; f++) // 8 s
    {
        frameticks = f == 0 ? 40.0f : 3.0f;
        tickfraction = 0.3f;
        for (int i = 1; i < noofcreatures; i++) CREATURE_update(i);
        for (int i = 1; i < noofcreatures; i++) cc[i].saveddirection[2] = cc[i].direction[2];
    }
    for (int i = 1; i < noofcreatures; i++)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(cc[i].position[1], 0.0, 2.0) << "on the floor";
        EXPECT_EQ(cc[i].room, 0);
    }
    GAME_freelevel();
}
