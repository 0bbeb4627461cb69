// test_creaturefiles.cpp: "creature.txt" and the creature definition files: field order, start
// frames and T, class and kind words, paths, the limits of the record's lists, and hostile files.
#include "core/creaturefiles.h"
#include "core/creatures.h"
#include "core/globals.h"
#include "core/oswin.h"
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// One animation row of a generated definition.
struct Row
{
    // A bare Row{} is the smallest row the tests treat as valid: one frame, one key and no follow
    // entries, so it adds 1 to the total of frames.
    std::string name = "stand";
    int kind = 1, frames = 1, keys = 1;
    // Follow entries: entry i follows animation 10 + i; odd entries then hand over to key 3 of
    // animation 2, even ones to key 1 of animation 1 (the reader mends what the table lacks).
    int follows = 0;
};

// A definition file in the format, with the given textures, sounds and rows.
std::string definition(int textures, int sounds, const std::vector<Row>& rows, const char* cls = "pack",
                       const char* kind = "ALZ", int totalinfile = 99)
{
    // The double space in the full name is deliberate: it comes back intact only if quoted text is
    // read whole and not word by word. The four texts after it land in description[0] to
    // description[3].
    std::string s =
        "\"Orc grunt of  the hills\" \"Small and angry\" \"Fights in packs\" \"Hates light\" \"Level one\"\n";
    s += "hp 100 attack 10 defence 5 aggression 50 intelligence 20\n";
    s += "hearing 800.0 sight 1500.0 push 3 turnstep 64 speed 4.5\n";
    s += std::string("class ") + cls + " castchance 7 castcost 8 kind " + kind + "\n";
    // Value i is written as 100 + i, so a number found in the record tells its place in the file:
    // 107 is the 7th value, and the last, 127, belongs in values11to27[16] because 11 + 16 = 27.
    for (int i = 1; i <= 27; i++) s += "v " + std::to_string(100 + i) + " ";
    s += "\naiscript orcai drawflags 1 framerate 10 textures " + std::to_string(textures);
    for (int i = 0; i < textures; i++) s += " tex" + std::to_string(i);
    s += "\nscale 2.0 extrap 0.5 bodyparts 4 animations " + std::to_string(rows.size()) +
         " mousefactor 3 sounds " + std::to_string(sounds);
    for (int i = 0; i < sounds; i++) s += " snd" + std::to_string(i);
    // The frame total written here defaults to 99, which disagrees with the rows on purpose, so a
    // test can tell whether the reader adds up the rows itself.
    s += "\ntotalframes " + std::to_string(totalinfile) +
         " walk 2 stand 1 attack 0\nsound1 orcdie sound2 orchurt\n";
    // One heading word per column stands before the rows. The list columns (kf, kr, fol, nxt, key)
    // have one heading but as many numbers as the row's counts ask for.
    s += "name spare kind frames keys kf kr motion side lift fwd dmg s1 s2 turn follow fol nxt key gesture "
         "sound\n";
    for (const Row& r : rows)
    {
        s += r.name + " 0 " + std::to_string(r.kind) + " " + std::to_string(r.frames) + " " +
             std::to_string(r.keys);
        // Key frames cycle through 1 to frames: 6 frames and 3 keys give 1 2 3, while 2 frames and
        // 41 keys give 1 2 1 2 and so on. The max keeps a row without frames from taking a
        // remainder by 0.
        for (int k = 0; k < r.keys; k++) s += " " + std::to_string(k % std::max(1, r.frames) + 1);
        // Rates start at 2, so key 3 has frame 3 but rate 4 and a mix-up of the two lists shows.
        for (int k = 0; k < r.keys; k++) s += " " + std::to_string(k + 2);
        s += " 2 0.1 0.2 0.3 1.5 0 0 32 " + std::to_string(r.follows);
        // The follow entries are written list by list, not entry by entry: two entries give "11
        // 12", then "2 1", then "3 1". A single entry gives "11 2 3", the text that a later test
        // searches for.
        for (int i = 1; i <= r.follows; i++) s += " " + std::to_string(10 + i);
        for (int i = 1; i <= r.follows; i++) s += i % 2 ? " 2" : " 1";
        for (int i = 1; i <= r.follows; i++) s += i % 2 ? " 3" : " 1";
        s += " mouseup step\n";
    }
    return s;
}

// Runs each test in its own scratch folder with a fresh log and leaves the global creature tables
// zeroed, because the readers work on relative paths and shared globals.
struct CreatureFiles : ::testing::Test
{
    fs::path dir, old;
    void SetUp() override
    {
        // The old folder must be noted before the change below, or TearDown has nowhere to return
        // to. The process id in the name keeps test programs running at the same time apart.
        old = fs::current_path();
        dir = fs::temp_directory_path() / ("gw_creaturefiles_" + std::to_string(getpid()));
        fs::create_directories(dir / "data" / "World" / "tiny");
        fs::create_directories(dir / "data" / "objects" / "creatures");
        fs::current_path(dir);
        // Opened after the folder change because the name is relative; log() later looks for the
        // file in dir.
        LOG_open("debug.log");
        // READ_creaturestatics takes no argument, so the world name is what leads it to
        // data/World/tiny.
        std::strcpy(worldname, "tiny");
    }
    void TearDown() override
    {
        // The log is closed and the working folder left before the folder is deleted, so nothing
        // in it is still in use.
        LOG_close();
        fs::current_path(old);
        fs::remove_all(dir);
        std::memset(creaturestatics, 0, sizeof creaturestatics);
        noofcreaturestatics = 0;
    }
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before a reader opens the file.
    void write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }
    // Reads `text` as type n's definition.
    int read(int n, const std::string& text)
    {
        // The result is the reader's own: the total of frames, or -1 when the definition is
        // refused. The fields are then found in creaturestatics[n].
        write("def.txt", text);
        FILE* f = fopen("def.txt", "r");
        int total = READ_creaturedefinitionfrom(n, f, "def.txt");
        fclose(f);
        return total;
    }
    std::string log()
    {
        // Lines still held in the log's buffer would be missed without this flush.
        LOG_flush();
        std::ifstream f(dir / "debug.log");
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
};
} // namespace

// Nearly every field gets a different value, so one read from a neighbour's place shows up.
// Textures, sounds and descriptions count from 0, but animations, keys and follow entries count
// from 1.
TEST_F(CreatureFiles, DefinitionFieldsInRecordOrder)
{
    Row stand, walk;
    stand.frames = 8;
    walk.name = "walk";
    walk.kind = 2;
    walk.frames = 6;
    walk.keys = 3;
    walk.follows = 2;
    // 8 frames of stand and 6 of walk make 14.
    ASSERT_EQ(read(2, definition(2, 1, {stand, walk})), 14) << "T is the sum, not the file's 99";
    const CreatureStatics& t = creaturestatics[2];
    EXPECT_STREQ(t.fullname, "Orc grunt of  the hills");
    EXPECT_STREQ(t.description[3], "Level one");
    EXPECT_EQ(t.hitpoints, 100);
    EXPECT_EQ(t.attack, 10);
    EXPECT_EQ(t.defence, 5);
    EXPECT_EQ(t.aggression, 50);
    EXPECT_EQ(t.intelligence, 20);
    EXPECT_FLOAT_EQ(t.hearing, 800.0f);
    EXPECT_FLOAT_EQ(t.sight, 1500.0f);
    EXPECT_EQ(t.push, 3);
    EXPECT_EQ(t.turnstep, 64);
    EXPECT_FLOAT_EQ(t.maxspeed, 4.5f);
    EXPECT_EQ(t.kindclass, 3);
    EXPECT_EQ(t.castchance, 7);
    EXPECT_EQ(t.castcost, 8);
    EXPECT_EQ(t.allegiance, 2);
    EXPECT_EQ(t.level, 101);
    EXPECT_EQ(t.flyer, 107);
    EXPECT_EQ(t.rangedblast, 110);
    EXPECT_EQ(t.values11to27[16], 127);
    EXPECT_STREQ(t.aiscript, "orcai");
    EXPECT_EQ(t.framerate, 10);
    EXPECT_EQ(t.notextures, 2);
    EXPECT_STREQ(t.texturenames[1], "data\\objects\\creatures\\textures\\tex1.bmp");
    EXPECT_FLOAT_EQ(t.scale, 2.0f);
    EXPECT_FLOAT_EQ(t.extrapolation, 0.5f);
    EXPECT_EQ(t.noofbodyparts, 4);
    EXPECT_EQ(t.mousefactor, 3);
    EXPECT_STREQ(t.soundnames[0], "data\\sounds\\snd0.pcm");
    EXPECT_FLOAT_EQ(t.blendsteps, 3.0f);
    EXPECT_STREQ(t.sound2, "data\\sounds\\orchurt.pcm");
    EXPECT_EQ(t.noofanims, 2);
    const CreatureAnim& a = t.anims[2];
    EXPECT_STREQ(a.name, "walk");
    EXPECT_EQ(a.kind, 2);
    // The start frame is the sum of the frames before it: stand takes 8 from 0, so walk starts at
    // 8.
    EXPECT_EQ(a.startframe, 8);
    EXPECT_EQ(t.anims[1].startframe, 0);
    EXPECT_EQ(a.keys, 3);
    EXPECT_EQ(a.keyframes[3], 3);
    EXPECT_EQ(a.keyrates[3], 4);
    EXPECT_EQ(a.motionkey, 2);
    EXPECT_FLOAT_EQ(a.sidethrust, 0.1f);
    EXPECT_FLOAT_EQ(a.liftthrust, 0.2f);
    EXPECT_FLOAT_EQ(a.forwardthrust, 0.3f);
    EXPECT_FLOAT_EQ(a.damagefactor, 1.5f);
    EXPECT_EQ(a.turnrate, 32);
    EXPECT_EQ(a.followcount, 2);
    EXPECT_EQ(a.follows[1], 11);
    EXPECT_EQ(a.follows[2], 12);
    EXPECT_EQ(a.thennext[1], 2);
    EXPECT_EQ(a.thenkey[1], 3);
    EXPECT_EQ(a.thennext[2], 1);
    EXPECT_EQ(a.thenkey[2], 1);
    EXPECT_STREQ(a.gesture, "mouseup");
    EXPECT_STREQ(a.sound, "data\\sounds\\step.pcm");
}

// Every word goes through both readers, and one that a reader does not know must give 0: "hunter"
// is class 2 but kind 0, "player" is kind 1 but class 0, and "zzz" is neither.
TEST_F(CreatureFiles, ClassAndKindWords)
{
    struct Case
    {
        const char* word;
        int cls, kind;
    };
    const Case cases[] = {{"WAR", 1, 0},    {"hunter", 2, 0}, {"Hve", 6, 0}, {"herd", 7, 0},
                          {"player", 0, 1}, {"St", 0, 12},    {"zzz", 0, 0}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(READ_classword(c.word), c.cls) << c.word;
        EXPECT_EQ(READ_kindword(c.word), c.kind) << c.word;
    }
}

TEST_F(CreatureFiles, ListsBeyondTheRecordAreCutAndTheStreamStaysInStep)
{
    // Each case overfills one list; the value read after it (the scale, or the next row) shows
    // whether the reader stayed in step.
    struct Case
    {
        const char* what;
        // These five numbers go into the file; the five on the next line are what the record must
        // hold afterwards.
        int textures, sounds, keys, follows, rows;
        int notextures, noofsounds, keptkeys, keptfollows, keptrows;
    };
    // The limits shown are 10 textures, 10 sounds, 39 keys, 39 follow entries and 49 animations.
    // Extra entries must still be read past, or the next field would start in the middle of a
    // list.
    const Case cases[] = {
        {"12 textures", 12, 1, 1, 0, 2, 10, 1, 1, 0, 2},
        {"11 sounds", 1, 11, 1, 0, 2, 1, 10, 1, 0, 2},
        {"41 keys", 1, 1, 41, 0, 2, 1, 1, 39, 0, 2},
        {"40 follow entries", 1, 1, 1, 40, 2, 1, 1, 1, 39, 2},
        {"55 animations", 1, 1, 1, 0, 55, 1, 1, 1, 0, 49},
    };
    for (const Case& c : cases)
    {
        // rows[0] becomes anims[1] and carries the long lists. The row after it, named "r1", must
        // then turn up whole in anims[2].
        std::vector<Row> rows(c.rows);
        rows[0].keys = c.keys;
        rows[0].frames = 2;
        rows[0].follows = c.follows;
        for (int i = 1; i < c.rows; i++) rows[i].name = "r" + std::to_string(i);
        // Cutting a list is not a failure, so the result must not be -1.
        ASSERT_GE(read(3, definition(c.textures, c.sounds, rows)), 0) << c.what;
        const CreatureStatics& t = creaturestatics[3];
        EXPECT_EQ(t.notextures, c.notextures) << c.what;
        EXPECT_EQ(t.noofsounds, c.noofsounds) << c.what;
        EXPECT_FLOAT_EQ(t.scale, 2.0f) << c.what;
        EXPECT_EQ(t.anims[1].keys, c.keptkeys) << c.what;
        EXPECT_EQ(t.anims[1].followcount, c.keptfollows) << c.what;
        EXPECT_EQ(t.noofanims, c.keptrows) << c.what;
        EXPECT_STREQ(t.anims[2].name, "r1") << c.what;
        EXPECT_STREQ(t.anims[2].gesture, "mouseup") << c.what;
    }
    // The log is looked at once, after all the cases, so this proves that at least one of them
    // warned.
    EXPECT_NE(log().find("WARNING"), std::string::npos);
}

TEST_F(CreatureFiles, TableNumbersAreBroughtInsideTheTable)
{
    // Row 2 hands over to animation 7 (there are 3) and row 3 to key 5 of animation 1 (it has
    // 1); row 3 has no frames, so it has no keys.
    std::string text = definition(1, 0, {Row{}, Row{"walk", 2, 2, 2, 1}, Row{"none", 1, 0, 1, 1}});
    // Row 1 has no follow entries, so the first match is row 2's: follow 1, next animation 7, key
    // 1. The 14 characters replaced are the three numbers and the gesture.
    text = text.replace(text.find("11 2 3 mouseup"), 14, "1 7 1 mouseup");
    text = text.replace(text.rfind("11 2 3 mouseup"), 14, "1 1 5 mouseup");
    ASSERT_GE(read(2, text), 0);
    const CreatureStatics& t = creaturestatics[2];
    // Animation 7 does not exist, so the hand-over falls back to animation 1, key 1. Below, key 5
    // of a one-key animation becomes key 1 as well.
    EXPECT_EQ(t.anims[2].thennext[1], 1);
    EXPECT_EQ(t.anims[2].thenkey[1], 1);
    EXPECT_EQ(t.anims[3].thenkey[1], 1);
    EXPECT_EQ(t.anims[3].keys, 0);
}

TEST_F(CreatureFiles, HostileDefinitionsGiveNoType)
{
    // The text ends in " mouseup step" and a line break, 14 characters, so the cut of 12 leaves
    // only "m" as the last gesture and no sound word. Even that must be refused.
    const std::string good = definition(2, 2, {Row{}, Row{"walk", 2, 2, 2, 1}});
    // Every cut of the file short of its last token fails, and so do negative counts.
    for (size_t cut : {size_t(10), good.size() / 4, good.size() / 2, good.size() - 12})
        EXPECT_EQ(read(2, good.substr(0, cut)), -1) << "cut at " << cut;
    struct Case
    {
        const char* what;
        std::string text;
    };
    std::string negtex = good, negkeys = good, badint = good;
    negtex.replace(negtex.find("textures 2"), 10, "textures -2");
    // The pattern covers name, spare, kind, frames and keys of the walk row, so only its key count
    // turns negative.
    negkeys.replace(negkeys.find("walk 0 2 2 2"), 12, "walk 0 2 2 -5");
    badint.replace(badint.find("hp 100"), 6, "hp ten");
    for (const Case& c :
         {Case{"negative textures", negtex}, Case{"negative keys", negkeys}, Case{"word for number", badint}})
        EXPECT_EQ(read(2, c.text), -1) << c.what;
    // A huge quoted text is cut to its field.
    std::string longname = good;
    // Replacing 0 characters at position 1 inserts the x's just inside the opening quote.
    longname.replace(1, 0, std::string(500, 'x'));
    ASSERT_GE(read(2, longname), 0);
    // 63 characters are kept, followed by the closing zero.
    EXPECT_EQ(std::strlen(creaturestatics[2].fullname), 63u);
}

TEST_F(CreatureFiles, CreatureListGivesTypesOrNone)
{
    const std::string def = definition(1, 0, {Row{}, Row{"walk", 2, 2, 2, 1}});
    write("data/objects/creatures/orc.txt", def);
    write("data/objects/creatures/tovan.txt", def);
    // Three lines stand between the count and the numbered names, and the reader has to get past
    // them.
    auto list = [](const std::string& count, const std::string& names)
    { return "Creature_types " + count + "\nIgnored 0\nKept 0\nNo Name\n" + names; };

    write("data/World/tiny/creature.txt", list("2", "1 tovan\n2 orc\n"));
    READ_creaturestatics();
    EXPECT_EQ(noofcreaturestatics, 2);
    EXPECT_STREQ(creaturestatics[2].name, "orc");
    // The definition has a row of 1 frame and a row of 2, so the total is 3.
    EXPECT_EQ(creaturestatics[2].totalframes, 3);
    EXPECT_EQ(creaturestatics[2].creationcount, 1);

    std::string many;
    for (int i = 1; i <= 12; i++) many += std::to_string(i) + " orc\n";
    write("data/World/tiny/creature.txt", list("12", many));
    READ_creaturestatics();
    // Twelve valid types are cut to 9 and not refused, unlike the faulty lists below.
    EXPECT_EQ(noofcreaturestatics, 9);

    struct Case
    {
        const char* what;
        std::string text;
    };
    // One bad entry empties the whole list: in the first case "tovan" can be read, yet the count
    // must still be 0.
    const Case none[] = {
        {"a missing definition", list("2", "1 tovan\n2 troll\n")},
        {"a short list", list("3", "1 tovan\n2 orc\n")},
        {"a negative count", list("-1", "")},
        {"a name leaving its folder", list("1", "1 ..\\..\\orc\n")},
    };
    for (const Case& c : none)
    {
        // The table held 9 types before the first case, so that case also shows that a failed read
        // drops the earlier count.
        write("data/World/tiny/creature.txt", c.text);
        READ_creaturestatics();
        EXPECT_EQ(noofcreaturestatics, 0) << c.what;
    }
    fs::remove(dir / "data/World/tiny/creature.txt");
    READ_creaturestatics();
    EXPECT_EQ(noofcreaturestatics, 0) << "no file";
}

TEST_F(CreatureFiles, FramePathsRunAcrossTheAnimations)
{
    // The record is filled by hand: walk covers frames 1 to 8 and hit frames 9 to 12, counted
    // across the type.
    CreatureStatics& t = creaturestatics[4];
    std::strcpy(t.name, "orc");
    t.noofanims = 2;
    std::strcpy(t.anims[1].name, "walk");
    t.anims[1].frames = 8;
    std::strcpy(t.anims[2].name, "hit");
    t.anims[2].frames = 4;
    t.anims[2].startframe = 8;
    struct Case
    {
        int k, lod;
        const char* path; // empty: refused
    };
    // Frame 10 less hit's start of 8 is its frame 2, hence "orchit2". Levels 1, 2 and 3 choose the
    // folders ending in 600, 300 and 150. Frames 0 and 13 and level 4 lie just outside the ranges.
    const Case cases[] = {
        {10, 2, "data\\objects\\creatures\\asc\\orc300\\orchit2.asc"},
        {1, 1, "data\\objects\\creatures\\asc\\orc600\\orcwalk1.asc"},
        {8, 3, "data\\objects\\creatures\\asc\\orc150\\orcwalk8.asc"},
        {0, 1, ""},
        {13, 1, ""},
        {1, 4, ""},
    };
    for (const Case& c : cases)
    {
        // The buffer starts as "x", so a refusal must actively empty it to pass.
        char path[128] = "x";
        EXPECT_EQ(READ_creatureanimascpath(4, c.k, path, sizeof path, c.lod), c.path[0] != 0) << c.k;
        EXPECT_STREQ(path, c.path) << c.k;
    }
}

// Re-reading a type (the ResetDemo key) keeps the surface flags words of the textures it keeps.
TEST_F(CreatureFiles, ReReadKeepsTheTextureFlagsWithTheTextures)
{
    const std::string def = definition(2, 1, {Row{}, Row{"walk", 2, 2, 2, 1}});
    ASSERT_GE(read(2, def), 0);
    creaturestatics[2].textureflags[0] = 4;       // full bright
    creaturestatics[2].textureflags[1] = 0x10020; // a surface and an animation
    // The same definition is read over a filled record; clearing the whole record first would lose
    // the two words set above.
    ASSERT_GE(read(2, def), 0);
    EXPECT_EQ(creaturestatics[2].textureflags[0], 4);
    EXPECT_EQ(creaturestatics[2].textureflags[1], 0x10020);
    EXPECT_EQ(creaturestatics[2].notextures, 2);
}

// A name longer than its field is cut with a warning that names the file and the name, so two
// long names that became one can be told apart in the log.
TEST_F(CreatureFiles, LongNamesAreCutWithAWarningNamingTheFileAndTheName)
{
    // The text is taken by value, so the shared good definition stays unchanged. ASSERT macros
    // cannot be used in a function that returns a value, so the check is an EXPECT and the if
    // keeps replace from throwing on a missing pattern.
    auto replaced = [](std::string text, const std::string& what, const std::string& with)
    {
        size_t at = text.find(what);
        EXPECT_NE(at, std::string::npos) << what;
        if (at != std::string::npos) text.replace(at, what.size(), with);
        return text;
    };
    // At 64 characters this is one more than the 63 a full name keeps.
    const std::string longname = "grunt_of_the_northern_hills_who_fights_in_packs_under_the_moon_x";
    // The walk has the three keys its hand-over asks for, so a file with names that fit is clean.
    const std::string good = definition(1, 1, {Row{}, Row{"walk", 2, 2, 3, 1}});
    struct Case
    {
        const char* what;
        std::string text;
    } cases[] = {
        {"animation", definition(1, 1, {Row{}, Row{longname + "_walk", 2, 2, 2, 1}})},
        {"texture", replaced(good, " tex0", " " + longname)},
        {"sound", replaced(good, " snd0", " " + longname)},
        {"death sound", replaced(good, "sound1 orcdie", "sound1 " + longname)},
        {"AI script", replaced(good, "aiscript orcai", "aiscript " + longname)},
        {"full name", replaced(good, "Orc grunt of  the hills", longname + " the second")},
        {"gesture", replaced(good, "mouseup step\nwalk", longname + " step\nwalk")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts an empty log, so a warning found in it cannot come from the case
        // before.
        LOG_close();
        fs::remove(dir / "debug.log");
        LOG_open("debug.log");
        EXPECT_GE(read(1, c.text), 0);
        const std::string l = log();
        // Only the first 40 characters are searched for, so a line that quotes the name shortened
        // also matches.
        const size_t at = l.find(longname.substr(0, 40));
        ASSERT_NE(at, std::string::npos) << l;
        // The line around the match is cut out so that the warning word, the file and the name
        // must all stand in the same message.
        const size_t start = l.rfind('\n', at), end = l.find('\n', at);
        const std::string line = l.substr(start, end - start);
        EXPECT_NE(line.find("WARNING"), std::string::npos) << line;
        EXPECT_NE(line.find("def.txt"), std::string::npos) << line;
    }
    // Names that fit say nothing.
    LOG_close();
    fs::remove(dir / "debug.log");
    LOG_open("debug.log");
    EXPECT_GE(read(1, good), 0);
    EXPECT_EQ(log().find("WARNING"), std::string::npos) << log();
}
