// test_typefiles.cpp: "objects.txt", "blasts.txt" and "cursors.txt" (two types each, every value
// distinct, so a swapped row or column shows), their limits and hostile forms, and the paths of
// the frame files.
#include "core/blasts.h"
#include "core/creatures.h"
#include "core/cursors.h"
#include "core/globals.h"
#include "core/oswin.h"
#include "core/scenery.h"
#include "core/typefiles.h"
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// Gives each test a folder of its own, named by process id so that test programs running side by
// side do not collide, and empties the static tables afterwards. A test hands read() a reader and
// the file's text, then looks at the global tables and counts which that reader filled.
struct TypeFiles : ::testing::Test
{
    fs::path dir;
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("gw_typefiles_" + std::to_string(getpid()));
        fs::create_directories(dir);
        LOG_open((dir / "debug.log").c_str());
        // Scenery paths contain this name; FramePaths expects the folder "tiny" in them.
        std::strcpy(worldname, "tiny");
    }
    void TearDown() override
    {
        // The log file lies inside dir, so it is closed before the folder is removed.
        LOG_close();
        fs::remove_all(dir);
        // The tables are globals that outlive the fixture; types left in them could decide the
        // result of a later test.
        std::memset(blaststatics, 0, sizeof blaststatics);
        std::memset(cursorstatics, 0, sizeof cursorstatics);
        std::memset(scenerystatics, 0, sizeof scenerystatics);
        noofblaststatics = noofcursorstatics = noofscenerystatics = 0;
    }
    // Runs a reader over `text`.
    void read(void (*reader)(FILE*, const char*), const std::string& text)
    {
        fs::path p = dir / "types.txt";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before fopen opens it.
        std::ofstream(p) << text;
        FILE* f = fopen(p.c_str(), "r");
        reader(f, "types.txt");
        // The readers get an open FILE and leave the closing to their caller.
        fclose(f);
    }
};

// A transposed file of `rows` rows for `types` types: row r, type t holds r * 10 + t (words and
// the name row hold a word with the same number).
std::string transposed(int types, int rows, const std::vector<int>& words, int count = -1)
{
    // A negative count stands for the real number of types.
    std::string s = "Types " + std::to_string(count < 0 ? types : count) + "\n";
    for (int r = 1; r <= rows; r++)
    {
        s += "row" + std::to_string(r);
        bool word = std::find(words.begin(), words.end(), r) != words.end();
        // Row 22 of type 2 becomes 222, or w222 if the row is listed in words. The numbers are
        // unique only up to nine types: beyond that they repeat, as 3 * 10 + 12 and 4 * 10 + 2 are
        // both 42.
        for (int t = 1; t <= types; t++) s += (word ? " w" : " ") + std::to_string(r * 10 + t);
        s += "\n";
    }
    return s;
}
} // namespace

TEST_F(TypeFiles, BlastRowsFillTheirFields)
{
    // Rows 2 (the name) and 27 (the sound) hold words. Types count from 1, so blaststatics[2] is
    // the second column of values and its numbers end in 2: row 4 gives 42.
    read(READ_blaststaticsfrom, transposed(2, 45, {2, 27}));
    ASSERT_EQ(noofblaststatics, 2);
    const BlastStatics& b = blaststatics[2];
    EXPECT_STREQ(b.name, "w22");
    EXPECT_EQ(b.frames, 32);
    EXPECT_FLOAT_EQ(b.framesteps, 42);
    EXPECT_FLOAT_EQ(b.speed, 52);
    EXPECT_EQ(b.createvalue, 62);
    EXPECT_EQ(b.texturerate, 72);
    EXPECT_FLOAT_EQ(b.blend, 92);
    EXPECT_EQ(b.facing, 142);
    EXPECT_FLOAT_EQ(b.colour[0], 152);
    EXPECT_FLOAT_EQ(b.colour[2], 172);
    EXPECT_FLOAT_EQ(b.acceleration, 182);
    EXPECT_FLOAT_EQ(b.shrink, 222);
    EXPECT_EQ(b.childblast, 232);
    EXPECT_EQ(b.trailblast2, 262);
    // The field holds a whole path: the reader puts the folder before the word from the file and
    // the extension after it.
    EXPECT_STREQ(b.sound, "data\\sounds\\w272.pcm");
    EXPECT_FLOAT_EQ(b.soundgain, 282);
    EXPECT_EQ(b.roomcollision, 302);
    EXPECT_FLOAT_EQ(b.hitscale, 332);
    EXPECT_FLOAT_EQ(b.trailshrink, 352);
    EXPECT_EQ(b.kind, 362);
    EXPECT_FLOAT_EQ(b.homing, 412);
    EXPECT_EQ(b.spincount, 452);
    // The same row in the other column: 452 against 451 shows that the types are still kept apart
    // in the last row.
    EXPECT_EQ(blaststatics[1].spincount, 451);
    // 82 textures are more than a type holds: cut, with their paths.
    EXPECT_EQ(b.textures, BLAST_MAXTEXTURES);
    // A texture name is the blast's name followed by an index from 0, so w22 and 3 give w223; it
    // is not the value of any row.
    EXPECT_STREQ(b.texturenames[3], "data\\objects\\blasts\\textures\\w223.bmp");
}

TEST_F(TypeFiles, EveryNumericBlastRowReachesItsOwnField)
{
    // Row r of type t holds r * 10 + t: a field fed from another row shows at once.
    read(READ_blaststaticsfrom, transposed(2, 45, {2, 27}));
    ASSERT_EQ(noofblaststatics, 2);
    // One table serves int and float fields alike. Each lambda captures nothing, so it converts to
    // a plain function pointer, and it returns a double. The comparison can be exact because whole
    // numbers up to 452 fit a float without rounding.
    struct Row
    {
        int row;
        const char* field;
        double (*value)(const BlastStatics&);
    };
    // Row 1 is not checked. Rows 2 and 27 hold words, and row 8, the texture count, is cut to the
    // limit and so would not match r * 10 + t.
    const Row rows[] = {
        {3, "frames", [](const BlastStatics& b) { return (double)b.frames; }},
        {4, "framesteps", [](const BlastStatics& b) { return (double)b.framesteps; }},
        {5, "speed", [](const BlastStatics& b) { return (double)b.speed; }},
        {6, "createvalue", [](const BlastStatics& b) { return (double)b.createvalue; }},
        {7, "texturerate", [](const BlastStatics& b) { return (double)b.texturerate; }},
        {9, "blend", [](const BlastStatics& b) { return (double)b.blend; }},
        {10, "life", [](const BlastStatics& b) { return (double)b.life; }},
        {11, "spin", [](const BlastStatics& b) { return (double)b.spin; }},
        {12, "hitaction", [](const BlastStatics& b) { return (double)b.hitaction; }},
        {13, "hitblast", [](const BlastStatics& b) { return (double)b.hitblast; }},
        {14, "facing", [](const BlastStatics& b) { return (double)b.facing; }},
        {15, "red", [](const BlastStatics& b) { return (double)b.colour[0]; }},
        {16, "green", [](const BlastStatics& b) { return (double)b.colour[1]; }},
        {17, "blue", [](const BlastStatics& b) { return (double)b.colour[2]; }},
        {18, "acceleration", [](const BlastStatics& b) { return (double)b.acceleration; }},
        {19, "lightrange", [](const BlastStatics& b) { return (double)b.lightrange; }},
        {20, "lightdecay", [](const BlastStatics& b) { return (double)b.lightdecay; }},
        {21, "scale", [](const BlastStatics& b) { return (double)b.scale; }},
        {22, "shrink", [](const BlastStatics& b) { return (double)b.shrink; }},
        {23, "childblast", [](const BlastStatics& b) { return (double)b.childblast; }},
        {24, "fall", [](const BlastStatics& b) { return (double)b.fall; }},
        {25, "trailblast", [](const BlastStatics& b) { return (double)b.trailblast; }},
        {26, "trailblast2", [](const BlastStatics& b) { return (double)b.trailblast2; }},
        {28, "soundgain", [](const BlastStatics& b) { return (double)b.soundgain; }},
        {29, "lods", [](const BlastStatics& b) { return (double)b.lods; }},
        {30, "roomcollision", [](const BlastStatics& b) { return (double)b.roomcollision; }},
        {31, "trailcount", [](const BlastStatics& b) { return (double)b.trailcount; }},
        {32, "trailspread", [](const BlastStatics& b) { return (double)b.trailspread; }},
        {33, "hitscale", [](const BlastStatics& b) { return (double)b.hitscale; }},
        {34, "trailscale", [](const BlastStatics& b) { return (double)b.trailscale; }},
        {35, "trailshrink", [](const BlastStatics& b) { return (double)b.trailshrink; }},
        {36, "kind", [](const BlastStatics& b) { return (double)b.kind; }},
        {37, "jitter", [](const BlastStatics& b) { return (double)b.jitter; }},
        {38, "jitterframes", [](const BlastStatics& b) { return (double)b.jitterframes; }},
        {39, "damage", [](const BlastStatics& b) { return (double)b.damage; }},
        {40, "hometype", [](const BlastStatics& b) { return (double)b.hometype; }},
        {41, "homing", [](const BlastStatics& b) { return (double)b.homing; }},
        {42, "debrisblast", [](const BlastStatics& b) { return (double)b.debrisblast; }},
        {43, "debriscount", [](const BlastStatics& b) { return (double)b.debriscount; }},
        {44, "attach", [](const BlastStatics& b) { return (double)b.attach; }},
        {45, "spincount", [](const BlastStatics& b) { return (double)b.spincount; }},
    };
    // Comparing both types catches a swapped column as well as a swapped row: row 15 must give 151
    // for type 1 and 152 for type 2.
    for (const Row& r : rows)
        for (int t = 1; t <= 2; t++)
            EXPECT_DOUBLE_EQ(r.value(blaststatics[t]), r.row * 10 + t)
                << "row " << r.row << " " << r.field << ", type " << t;
}

// The same transposed layout with 22 rows, words in rows 2 and 21. Most checks take type 1, whose
// values end in 1: row 14, the middle colour, gives 141. The last one takes type 2, whose row 22
// gives 222.
TEST_F(TypeFiles, CursorRowsFillTheirFields)
{
    read(READ_cursorstaticsfrom, transposed(2, 22, {2, 21}));
    ASSERT_EQ(noofcursorstatics, 2);
    const CursorStatics& c = cursorstatics[1];
    EXPECT_STREQ(c.name, "w21");
    EXPECT_EQ(c.frames, 31);
    EXPECT_FLOAT_EQ(c.blendsteps, 41);
    EXPECT_FLOAT_EQ(c.speed, 51);
    EXPECT_EQ(c.framerate, 61);
    EXPECT_EQ(c.copyvalue, 91);
    EXPECT_EQ(c.spinrate, 101);
    EXPECT_EQ(c.colourmode, 111);
    EXPECT_FLOAT_EQ(c.colour[1], 141);
    EXPECT_FLOAT_EQ(c.scale, 181);
    EXPECT_EQ(c.fall, 201);
    EXPECT_STREQ(c.sound, "data\\sounds\\w211.pcm");
    EXPECT_FLOAT_EQ(cursorstatics[2].soundgain, 222);
}

TEST_F(TypeFiles, SceneryRowsAndTextures)
{
    read(READ_sceneryobjectsfrom, "Scenery 2\nno name frames r1 r2 i1 textures r3 i2 i3\n"
                                  "1 rock 1 0.5 0.6 7 2 0.8 9 10\n2 mist 0 1.5 1.6 17 1 1.8 19 20\n");
    ASSERT_EQ(noofscenerystatics, 2);
    const SceneryType& r = scenerystatics[1];
    EXPECT_STREQ(r.name, "rock");
    EXPECT_EQ(r.frames, 1);
    EXPECT_FLOAT_EQ(r.unused4, 0.5f);
    EXPECT_FLOAT_EQ(r.unused5, 0.6f);
    EXPECT_EQ(r.movevalue, 7);
    EXPECT_EQ(r.textures, 2);
    EXPECT_FLOAT_EQ(r.unused8, 0.8f);
    EXPECT_EQ(r.life, 9);
    EXPECT_EQ(r.texframe, 10);
    EXPECT_STREQ(r.texturenames[0], "data\\textures\\rock0.bmp");
    EXPECT_STREQ(r.texturenames[1], "data\\textures\\rock1.bmp");
    // The second line comes out right only if the first was read to its last value.
    EXPECT_EQ(scenerystatics[2].life, 19);
}

TEST_F(TypeFiles, CountsAndHostileFiles)
{
    // A count of 0 reads nothing more and leaves every type empty, an earlier read included.
    read(READ_blaststaticsfrom, transposed(2, 45, {2, 27}));
    read(READ_blaststaticsfrom, "Blasts 0\n");
    EXPECT_EQ(noofblaststatics, 0);
    EXPECT_EQ(blaststatics[1].frames, 0);
    EXPECT_EQ(blaststatics[2].name[0], 0);

    // 60 types: 49 kept, and every row's extra values are read past.
    read(READ_blaststaticsfrom, transposed(60, 45, {2, 27}));
    EXPECT_EQ(noofblaststatics, 49);
    // Type 49 is the last one kept. Its value in the last row, 499, is right only if the 11
    // surplus values of each earlier row were skipped; otherwise reading would slip out of step.
    EXPECT_EQ(blaststatics[49].spincount, 45 * 10 + 49);

    // count points at the global that the case's reader sets, so one loop can check all three
    // readers.
    struct Case
    {
        const char* what;
        void (*reader)(FILE*, const char*);
        std::string text;
        int* count;
    };
    const std::string blasts = transposed(2, 45, {2, 27}), cursors = transposed(2, 22, {2, 21});
    std::string word = blasts;
    // Spoils the frames value of type 1. The replacement is as long as the original, so the rest
    // of the text stays as it was, and the space after row3 keeps the search from matching rows 30
    // to 39.
    word.replace(word.find("row3 31"), 7, "row3 xx");
    // Taking 8 characters off the cursor text removes both values of row 22 and the line end,
    // leaving only the row's label. The short scenery file promises two types and holds one, and
    // the name with two dots would lead its paths up a folder.
    const Case cases[] = {
        {"blasts cut short", READ_blaststaticsfrom, blasts.substr(0, blasts.size() / 2), &noofblaststatics},
        {"blasts with a word for a number", READ_blaststaticsfrom, word, &noofblaststatics},
        {"blasts with a negative count", READ_blaststaticsfrom, "Blasts -3\n", &noofblaststatics},
        {"cursors cut short", READ_cursorstaticsfrom, cursors.substr(0, cursors.size() - 8),
         &noofcursorstatics},
        {"scenery cut short", READ_sceneryobjectsfrom,
         "Scenery 2\na b c d e f g h i j\n1 rock 1 0 0 0 1 0 9 0\n", &noofscenerystatics},
        {"scenery named out of its folder", READ_sceneryobjectsfrom,
         "Scenery 1\na b c d e f g h i j\n1 ..\\rock 1 0 0 0 1 0 9 0\n", &noofscenerystatics},
        {"empty file", READ_cursorstaticsfrom, "", &noofcursorstatics},
    };
    // A refusal has to bring the count to 0, not keep the types read before the fault. The first
    // case starts from the 49 types left by the read above, so its zero comes from the reader.
    for (const Case& c : cases)
    {
        read(c.reader, c.text);
        EXPECT_EQ(*c.count, 0) << c.what;
    }
    EXPECT_EQ(blaststatics[1].frames, 0) << "a refused file leaves no half-read type";
}

TEST_F(TypeFiles, FramePaths)
{
    // The names go straight into the tables, without a reader and with the blast, cursor and
    // scenery counts still 0. The path functions therefore accept a type by its place in the
    // table, not by how many were loaded.
    std::strcpy(blaststatics[3].name, "spark");
    std::strcpy(cursorstatics[2].name, "light");
    std::strcpy(scenerystatics[1].name, "rock");
    std::strcpy(creaturestatics[2].name, "orc");
    char path[128];
    // The arguments are type, frame, buffer and buffer size, then a detail level and a flag. Level
    // 2 adds med to the folder name and level 3 adds far. With the flag at 1 the folder is left
    // out and the level does not matter: 9 passes below, while 4 with the flag at 0 is refused.
    EXPECT_TRUE(READ_blastascpath(3, 3, path, sizeof path, 2, 0));
    EXPECT_STREQ(path, "data\\objects\\blasts\\asc\\sparkmed\\spark3.asc");
    EXPECT_TRUE(READ_blastascpath(3, 1, path, sizeof path, 9, 1));
    EXPECT_STREQ(path, "data\\objects\\blasts\\asc\\spark1.asc");
    EXPECT_FALSE(READ_blastascpath(3, 1, path, sizeof path, 4, 0)) << "no level 4";
    // A refusal empties the buffer; otherwise the path from the call before would still be in it.
    EXPECT_STREQ(path, "");
    // Here the flag also picks the table: at 1, type 2 is a creature and the path leads to its
    // explodes folder; at 0, type 3 is a blast and the level chooses the folder.
    EXPECT_TRUE(READ_explodeascpath(2, 5, path, sizeof path, 1, 1));
    EXPECT_STREQ(path, "data\\objects\\creatures\\explodes\\orc\\orc5.asc");
    EXPECT_TRUE(READ_explodeascpath(3, 2, path, sizeof path, 3, 0));
    EXPECT_STREQ(path, "data\\objects\\blasts\\asc\\sparkfar\\spark2.asc");
    EXPECT_TRUE(READ_cursorascpath(2, 4, path, sizeof path));
    EXPECT_STREQ(path, "data\\objects\\cursors\\asc\\light4.asc");
    // With 0 for the frame the number is left off, giving rock.asc and not rock0.asc.
    EXPECT_TRUE(READ_sceneryascpath(1, 0, path, sizeof path, 0));
    EXPECT_STREQ(path, "data\\World\\tiny\\scenery\\asc\\rock.asc");
    EXPECT_TRUE(READ_scenerymshpath(1, 0, path, sizeof path, 0));
    EXPECT_STREQ(path, "data\\World\\tiny\\scenery\\msh\\rock.msh");
    EXPECT_FALSE(READ_cursorascpath(50, 1, path, sizeof path)) << "type outside the table";
    // Ten bytes cannot hold the path, so the call fails and leaves an empty string, not a cut path
    // that might name something else.
    EXPECT_FALSE(READ_blastascpath(3, 1, path, 10, 1, 1)) << "path does not fit";
    EXPECT_STREQ(path, "");
}
