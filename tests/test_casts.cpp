// test_casts.cpp: the cast file reader, the selected ring entry and the spending of charges, the
// spell state refresh with its circling companions, the fire from a hand, the casting timeline
// key by key, the spells performed and the per-frame effects.
#include <algorithm>
#include <fstream>

#include "tests/fightfixture.h"
#include "tests/testutil.h"

using namespace fight;

namespace
{
void writecasts(const std::string& text)
{
    std::filesystem::create_directories("data/cObjects");
    std::ofstream("data/cObjects/caststatics.txt") << text;
}
} // namespace

TEST_F(Fight, ReaderKeepsQuotedTextsAndRefusesNumbersOutsideTheTable)
{
    const std::string longtext(60, 'x');
    writecasts("S_casts 3\nC_casts 2\n*\n"
               "* s1 spell 0 0 5 80 \"Rain of Stars\" \"Water from the sky\"\n"
               "* s2 blast 1 42 7 60 \"fireball\" \"A ball of fire\"\n"
               "* s3 spell 0 50 1 50 \"toofar\" \"refused\"\n"
               "* c1 creature 0 3 9 40 \"monster\" \"" +
               longtext +
               "\"\n"
               "* c2 creature 0 -1 9 40 \"neg\" \"refused\"\n");
    missingfilewarnings = 1;
    CAST_readcaststatics();
    missingfilewarnings = 0;
    const CastStatics& rain = caststatics[CAST_SCASTS][0];
    EXPECT_STREQ(rain.name, "Rain of Stars");
    EXPECT_STREQ(rain.description, "Water from the sky");
    EXPECT_EQ(rain.type, 0);
    EXPECT_EQ(rain.graphic, 5);
    EXPECT_EQ(rain.chance, 80);
    const CastStatics& ball = caststatics[CAST_SCASTS][42];
    EXPECT_STREQ(ball.name, "fireball");
    EXPECT_EQ(ball.type, 1);
    EXPECT_EQ(ball.castclass, 1);
    const CastStatics& monster = caststatics[CAST_CCASTS][3];
    EXPECT_STREQ(monster.name, "monster");
    EXPECT_EQ(monster.type, 0);
    EXPECT_EQ(strlen(monster.description), 49u);
    // Every record the file does not fill is empty, the fixture's casts included.
    for (int i = 0; i < CAST_MAXCASTS; i++)
    {
        if (i != 0 && i != 42)

        {

            EXPECT_EQ(caststatics[CAST_SCASTS][i].type, -1) << i;
        }
        if (i != 3)
        {
            EXPECT_EQ(caststatics[CAST_CCASTS][i].type, -1) << i;
        }
    }
    LOG_close();
    const std::string log = testutil::readfile(dir / "debug.log");
    EXPECT_NE(log.find("\n NoOf static s casts = 3"), std::string::npos);
    EXPECT_NE(log.find("\n NoOf static c casts = 2"), std::string::npos);
    EXPECT_NE(log.find("\n S cast static 42 = >fireball< graphic 7, type 1"), std::string::npos);
    EXPECT_NE(log.find("\n C cast static 3 = >monster< graphic 9"), std::string::npos);
    EXPECT_NE(log.find("has the number 50"), std::string::npos);
    EXPECT_NE(log.find("has the number -1"), std::string::npos);
    LOG_open((dir / "debug.log").string().c_str());
}

TEST_F(Fight, MissingCastFileLeavesBothTablesEmpty)
{
    CAST_readcaststatics();
    for (const auto& table : caststatics)
        for (const CastStatics& c : table) EXPECT_EQ(c.type, -1);
}

TEST_F(Fight, SelectionByRingShownAndTurning)
{
    fillring(spellring, {{0, 1}, {1, 2}}, 1);
    fillring(creaturering, {{0, 1}});
    ringmode = 0;
    EXPECT_EQ(CAST_selected().entry, -2);
    ringmode = 1;
    EXPECT_EQ(CAST_selected().ring, 1);
    EXPECT_EQ(CAST_selected().entry, 1);
    spellring.ringturn = 4;
    EXPECT_EQ(CAST_selected().entry, -1);
    ringmode = 2;
    EXPECT_EQ(CAST_selected().ring, 2);
    EXPECT_EQ(CAST_selected().entry, 0);
    creaturering.count = 0;
    EXPECT_EQ(CAST_selected().entry, -1);
}

// Casts 1 and 5 are blasts, 0, 2 and 6 spells.
TEST_F(Fight, SpendingCharges)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, int>> ring;
        int entry;
        std::vector<int> left; // the counts of the entries left
        int selected, ringturn;
        const char* message; // null: none shown
    } cases[] = {
        {"a charge left", {{1, 3}}, 0, {2}, 0, 0, nullptr},
        {"the only blast", {{1, 1}}, 0, {}, 0, 10, "BLAST EMPTY - No others available|60"},
        {"another blast remains",
         {{0, 2}, {1, 1}, {2, 1}, {5, 3}},
         1,
         {2, 1, 3},
         2,
         13,
         "BLAST EMPTY - switching blasts|60"},
        {"the last entry, no other spell",
         {{1, 3}, {0, 1}},
         1,
         {3},
         0,
         13,
         "SPELL EMPTY - No others available|60"},
        {"another spell remains",
         {{1, 1}, {0, 1}, {6, 2}},
         1,
         {1, 2},
         1,
         16,
         "SPELL EMPTY - switching spells|60"},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        fillring(spellring, k.ring, k.entry);
        messages.clear();
        CAST_spend(k.entry);
        ASSERT_EQ(spellring.count, (int)k.left.size());
        for (size_t i = 0; i < k.left.size(); i++) EXPECT_EQ(spellring.entries[i].count, k.left[i]);
        EXPECT_EQ(spellring.selected, k.selected);
        EXPECT_EQ(spellring.ringturn, k.ringturn);
        if (k.message)
        {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0], k.message);
        }
        else
            EXPECT_TRUE(messages.empty());
    }
}

TEST_F(Fight, SecondSpendInOneFrameTakesOnlyAnEntryTheRingHolds)
{
    // The first spend empties the ring; the spell state still says "ready" until the next
    // refresh, so a second fire spends again.
    fillring(spellring, {{1, 1}});
    CAST_spend(spellring.selected);
    ASSERT_EQ(spellring.count, 0);
    CAST_spend(spellring.selected);
    EXPECT_EQ(spellring.count, 0);
    EXPECT_EQ(spellring.entries[0].count, 0);
    EXPECT_EQ(messages.size(), 1u);
    // With another blast left the second spend takes a charge of that one, as a fire would.
    fillring(spellring, {{1, 1}, {5, 2}});
    CAST_spend(0);
    CAST_spend(spellring.selected);
    ASSERT_EQ(spellring.count, 1);
    EXPECT_EQ(spellring.entries[0].castid, 5);
    EXPECT_EQ(spellring.entries[0].count, 1);
    CAST_spend(7);
    CAST_spend(-1);
    EXPECT_EQ(spellring.entries[0].count, 1);
}

TEST_F(Fight, RefreshTopsUpTheCompanionsOfAReadyBlast)
{
    fillring(spellring, {{1, 2}});
    SPELL_refresh(1);
    EXPECT_EQ(spell.state, 1);
    EXPECT_EQ(spell.castid, 1);
    EXPECT_EQ(spell.projectile, 1);
    EXPECT_EQ(spell.spinblast, 2);
    EXPECT_EQ(liveblasts(2, 1), 3);
    // Each companion stuck to a hand (spheres 1 and 2).
    for (int i = 1; i < noofblasts; i++)
        if (blasts[i].type == 2)
        {
            EXPECT_EQ(blasts[i].attachcreature, 1);
            EXPECT_TRUE(blasts[i].attachvertex == 1 || blasts[i].attachvertex == 2) << blasts[i].attachvertex;
        }
    SPELL_refresh(1);
    EXPECT_EQ(liveblasts(2, 1), 3);
    for (int i = 1; i < noofblasts; i++)
        if (blasts[i].type == 2)
        {
            BLAST_remove(i);
            break;
        }
    SPELL_refresh(1);
    EXPECT_EQ(liveblasts(2, 1), 3);
}

TEST_F(Fight, RefreshWithoutCompanionTypeSetsOnlyTheCast)
{
    fillring(spellring, {{5, 2}}); // "bolt": a blast type, no "boltspin"
    SPELL_refresh(1);
    EXPECT_EQ(spell.state, 1);
    EXPECT_EQ(spell.castid, 5);
    EXPECT_EQ(spell.projectile, -1);
    EXPECT_EQ(spell.spinblast, -1);
    EXPECT_EQ(allblasts(), 0);
    // The fire makes nothing and spends nothing.
    SPELL_cast(1);
    EXPECT_EQ(allblasts(), 0);
    EXPECT_EQ(spellring.entries[0].count, 2);

    ringmode = 2;
    fillring(creaturering, {{1, 1}});
    SPELL_refresh(1);
    EXPECT_EQ(spell.state, 2);
    EXPECT_EQ(spell.castid, 1);
    ringmode = 0;
    SPELL_refresh(1);
    EXPECT_EQ(spell.state, -1);
    EXPECT_EQ(spell.castid, -1);
}

TEST_F(Fight, ReadyBlastFiresFromAHandAndSpends)
{
    fillring(spellring, {{1, 2}});
    SPELL_refresh(1);
    viewer[1].follow = 1;
    viewer[1].angles[1] = 300;
    SPELL_cast(1);
    ASSERT_EQ(liveblasts(1, 1), 1);
    int b = 1;
    while (blasts[b].type != 1) b++;
    EXPECT_EQ(blasts[b].angles[1], 300); // the followed creature fires with the viewer's pitch
    const float* hand1 = cc[1].spherepos[1];
    const float* hand2 = cc[1].spherepos[2];
    EXPECT_TRUE((blasts[b].position[0] == hand1[0] && blasts[b].position[1] == hand1[1]) ||
                (blasts[b].position[0] == hand2[0] && blasts[b].position[1] == hand2[1]));
    EXPECT_EQ(spellring.entries[0].count, 1);
}

TEST_F(Fight, HandSphereByTheCompanionsAttachValue)
{
    spell.spinblast = 2;
    struct Case
    {
        int attach;
        std::vector<int> allowed; // the high hands for attach 1, the body for 2, the whole group for 3
        int kneegroup;
    } cases[] = {{1, {1, 2}, 0}, {2, {0}, 0}, {3, {}, 0}, {3, {3}, 2}, {0, {}, 0}};
    for (const Case& k : cases)
    {
        blaststatics[2].attach = k.attach;
        creaturestatics[1].spheregroup[3] = k.kneegroup;
        for (int i = 0; i < 30; i++)
        {
            const int s = SPELL_handsphere(1);
            if (k.allowed.empty())
                EXPECT_EQ(s, -1);
            else
                EXPECT_NE(std::find(k.allowed.begin(), k.allowed.end(), s), k.allowed.end()) << k.attach;
        }
    }
    cc[1].type = 0;
    EXPECT_EQ(SPELL_handsphere(1), -1);
}

// The casting timeline on every sub-frame: blasts made per call at each key, the perform once at
// the end.
TEST_F(Fight, CastingTimelineByKey)
{
    struct Case
    {
        int anim, key, blasts;
    } cases[] = {
        {LONGCAST, 1, 0},  {LONGCAST, 3, 2},  {LONGCAST, 10, 2}, {LONGCAST, 17, 2},
        {LONGCAST, 20, 2}, {LONGCAST, 25, 0}, {LONGCAST, 26, 1}, {LONGCAST, 35, 2},
        {CAST, 4, 4},      {CAST, 11, 1},     {CAST, 12, 0},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << "animation " << k.anim << " key " << k.key);
        memset(blasts, 0, sizeof blasts);
        for (Blast& b : blasts) b.type = -1;
        BLAST_reset();
        cc[1].anim = k.anim;
        cc[1].key = k.key;
        SPELL_castanimation(1);
        EXPECT_EQ(allblasts(), k.blasts);
    }
    // Key 17: the big circler on sphere 2, magenta.
    memset(blasts, 0, sizeof blasts);
    for (Blast& b : blasts) b.type = -1;
    BLAST_reset();
    cc[1].anim = LONGCAST;
    cc[1].key = 17;
    SPELL_castanimation(1);
    int circ = 1;
    while (blasts[circ].type != 23) circ++;
    EXPECT_EQ(blasts[circ].attachvertex, 2);
    EXPECT_FLOAT_EQ(blasts[circ].scale, 3.0f);
    EXPECT_FLOAT_EQ(blasts[circ].colour[1], 0.2f);
    // Past key 25 every sub-frame turns the caster by 300.
    cc[1].key = 30;
    cc[1].direction[2] = 4000;
    SPELL_castanimation(1);
    EXPECT_EQ(cc[1].direction[2], (4000 + 300) % 4096);
}

TEST_F(Fight, CastIsPerformedOnceAtTheEnd)
{
    spell.state = 0;
    spell.castid = 0; // rain
    cc[1].anim = CAST;
    cc[1].key = 4;
    SPELL_castanimation(1);
    EXPECT_EQ(castpending, 1);
    watchmode = 1;
    cc[1].key = 13;
    SPELL_castanimation(1);
    EXPECT_EQ(watchmode, 0);
    EXPECT_EQ(castpending, 0);
    EXPECT_EQ(spell.raintimer, 150);
    spell.raintimer = 0;
    SPELL_castanimation(1); // the last key's later sub-frames perform nothing more
    EXPECT_EQ(spell.raintimer, 0);
    // The long cast charges at key 3 and performs at 37.
    cc[1].anim = LONGCAST;
    cc[1].key = 3;
    SPELL_castanimation(1);
    cc[1].key = 37;
    SPELL_castanimation(1);
    EXPECT_EQ(spell.raintimer, 150);
}

TEST_F(Fight, SpellsPerformedByCastNumber)
{
    spell.state = 0;
    struct Case
    {
        int cast;
        int type, count; // blasts of the type made
    } cases[] = {{0, 0, 0}, {2, 31, 40}, {3, 19, 1}, {4, 18, 3}, {6, 0, 0}, {5, 0, 0}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.cast);
        memset(blasts, 0, sizeof blasts);
        for (Blast& b : blasts) b.type = -1;
        BLAST_reset();
        spell.castid = k.cast;
        spell.raintimer = spell.hastetimer = 0;
        cc[1].life = 3;
        SPELL_perform(1);
        if (k.type)

        {

            EXPECT_EQ(liveblasts(k.type), k.count);
        }
        EXPECT_EQ(spell.raintimer, k.cast == 0 ? 150 : 0);
        EXPECT_EQ(spell.hastetimer, k.cast == 6 ? 300 : 0);
        EXPECT_EQ(cc[1].life, k.cast == 2 ? creaturestatics[1].hitpoints : 3);
    }
    EXPECT_EQ(liveblasts(31), 0); // spell 5 is not a spell that does anything
}

TEST_F(Fight, CreatureCastSummonsOnTheCastersSideOrNothing)
{
    spell.state = 2;
    spell.castid = 1; // "nobody": no such creature type
    SPELL_perform(1);
    EXPECT_EQ(noofcreatures, 3);
    spell.castid = 0; // "monster"
    cc[1].position[0] = 100.0;
    SPELL_perform(1);
    ASSERT_EQ(noofcreatures, 4);
    EXPECT_EQ(cc[3].type, 2);
    EXPECT_EQ(cc[3].side, cc[1].side);
    EXPECT_NEAR(cc[3].position[0], 105.0, 1e-6);
    EXPECT_NEAR(cc[3].position[1], 20.1, 1e-4); // half the standing height, raised by creation
    cc[3].spell = nullptr;
}

TEST_F(Fight, EffectsEveryFrame)
{
    spell.hastetimer = 2;
    spell.raintimer = 1;
    SPELL_updateeffects(1);
    EXPECT_EQ(liveblasts(31), 1);
    EXPECT_EQ(liveblasts(15, 1), 2);
    EXPECT_EQ(spell.hastetimer, 1);
    EXPECT_EQ(spell.raintimer, 0);
    int drop = 1;
    while (blasts[drop].type != 15) drop++;
    EXPECT_GE(blasts[drop].position[1], 100.0f);
    EXPECT_EQ(blasts[drop].angles[1], 3500);
    // Thawing: a frozen creature of any type thaws now and then, never below 0.
    cc[2].frozen = 6;
    for (int i = 0; i < 200; i++) SPELL_updateeffects(2);
    EXPECT_EQ(cc[2].frozen, 0);
}

// A blast type of the cast's name that lacks its hit blast can never be cast: the fire makes
// nothing and the log names the type, once.
TEST_F(Fight, BlastTypeWithoutItsHitBlastIsNamedOnceAndNotCast)
{
    CAST_readcaststatics(); // the tables of a new level (no file here), then this test's casts
    makecasts();
    blaststatics[4].hitblast = -101; // "bolt", cast 5
    fillring(spellring, {{5, 2}});
    for (int i = 0; i < 3; i++)
    {
        EXPECT_EQ(CAST_blasttype(5), -1);
        SPELL_refresh(1);
        SPELL_cast(1);
    }
    EXPECT_EQ(allblasts(), 0);
    EXPECT_EQ(spellring.entries[0].count, 2);
    EXPECT_EQ(CAST_blasttype(1), 1) << "a complete type is still found";
    LOG_flush();
    const std::string log = testutil::readfile(dir / "debug.log");
    const std::string named = "WARNING : blast type 4 (bolt) lacks its hit, child or trail blast";
    const size_t first = log.find(named);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(named, first + 1), std::string::npos) << "named once";
    EXPECT_EQ(log.find("blast type 1 ("), std::string::npos);
}

// A used-up entry whose cast is neither a spell nor a blast (a number the cast table never
// filled) leaves the ring without a message; no message starts empty.
TEST_F(Fight, UsedUpEntryOfNoKnownKindLeavesTheRingSilently)
{
    fillring(spellring, {{1, 2}, {9, 1}}, 1);
    ASSERT_EQ(caststatics[CAST_SCASTS][9].type, -1);
    messages.clear();
    CAST_spend(1);
    ASSERT_EQ(spellring.count, 1);
    EXPECT_EQ(spellring.entries[0].castid, 1);
    EXPECT_EQ(spellring.selected, 0);
    EXPECT_TRUE(messages.empty()) << messages.front();
}
