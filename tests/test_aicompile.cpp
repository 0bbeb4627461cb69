// test_aicompile.cpp: the AI script compiler's words and log lines line by line, the limits that
// refuse a script, the seeker script against its golden image, the checks that refuse a hostile
// image, and the .dat write and read-back at level load.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/creatures.h"
#include "core/globals.h"
#include "core/oswin.h"
#include "game/aiscript.h"
#include "game/creaturetable.h"
#include "tests/testutil.h"

namespace fs = std::filesystem;

namespace
{
std::vector<uint8_t> bytesof(const std::string& s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}
int32_t wordat(const std::vector<uint8_t>& b, size_t i)
{
    int32_t w;
    std::memcpy(&w, b.data() + 4 * i, 4);
    return w;
}
void setword(std::vector<uint8_t>& b, size_t i, int32_t w)
{
    std::memcpy(b.data() + 4 * i, &w, 4);
}

struct AiCompile : ::testing::Test
{
    fs::path dir, old;
    void SetUp() override
    {
        old = fs::current_path();
        dir = fs::temp_directory_path() / ("gw_aicompile_" + std::to_string(getpid()));
        fs::create_directories(dir / "data" / "World" / "tiny" / "Ai");
        fs::current_path(dir);
        LOG_open("debug.log");
        std::strcpy(worldname, "tiny");
    }
    void TearDown() override
    {
        AI_freescripts();
        LOG_close();
        fs::current_path(old);
        fs::remove_all(dir);
        std::memset(creaturestatics, 0, sizeof creaturestatics);
        noofcreaturestatics = 0;
    }
    std::string path(const char* name) { return "data/World/tiny/Ai/" + std::string(name); }
    void write(const char* name, const std::string& text)
    {
        std::ofstream(path(name), std::ios::binary) << text;
    }
    std::string log()
    {
        LOG_flush();
        return testutil::readfile(dir / "debug.log");
    }
    // Compiles text; on success gives the stream words and the log written by the compile.
    bool compile(const std::string& text, std::vector<int32_t>* stream, std::string* logtext,
                 std::vector<uint8_t>* dat = nullptr)
    {
        write("s.txt", text);
        size_t before = log().size();
        std::vector<uint8_t> d;
        bool ok = AI_compiletext(path("s.txt").c_str(), d);
        if (logtext) *logtext = log().substr(before);
        if (!ok) return false;
        int n = wordat(d, 1);
        stream->clear();
        for (size_t i = (8 + 72 * (size_t)n) / 4; i < d.size() / 4; i++) stream->push_back(wordat(d, i));
        if (dat) *dat = d;
        return true;
    }
};

// The seeker, two modes with their triggers, and the image it compiles to, kept in the tree.
const char* const seekerscript = "* wander /walk to Tovan/ walk 5\n"
                                 "PLAYERNEAR 80 100 TRIGGERON0/rest\n"
                                 "BORED 20 30 FACETOVAN\n"
                                 "* rest /wait by Tovan/ stand 10\n"
                                 "PLAYERFAR 200 100 TRIGGEROFF0/wander\n"
                                 "MAYBE 20 wander\n";
std::string seekergolden()
{
    return testutil::readfile(fs::path(GW_SOURCE_DIR) / "tests/golden/seeker.dat");
}
} // namespace

TEST_F(AiCompile, LinesCompileToTheirWordsAndLogLines)
{
    // Each line is mode 0 of a script whose mode 1, "walkaway", is empty: the stream is the
    // line's words, mode 0's -1, then mode 1's lone -1. A dropped line leaves only the two -1.
    struct Case
    {
        const char* line;
        std::vector<int32_t> words;
        std::vector<const char*> logs;
    } cases[] = {
        {"PLAYERNEAR 300 50 walkaway/FIREWEAPON",
         {22, 50, 300, 0, 1, 11, -1},
         {"\n PLAYERNEAR(22) (50%) [300] => MODE(0) walkaway(1) => FIREWEAPON(11) EOC(-1)"}},
        {"MAYBE 0 FACESOURCE",
         {0, 0, 1, -1},
         {"\n ****** warning - 0 % chance *******\n", "=> FACESOURCE(1) "}},
        {"MAYBE 100 TRIGGERON",
         {0, 100, -1},
         {"******** TRIGGERON must be followed by a trigger number ******"
          "******** COMMAND >TRIGGERON< NOT RECOGNIZED ******"}},
        {"MAYBE 100 TRIGGERON3", {0, 100, 6, 3, -1}, {"=> TRIGGERON3(6) [3] "}},
        {"MAYBE 100 TRIGGEROFF", {0, 100, -1}, {"TRIGGEROFF must be followed by a trigger number"}},
        {"MAYBE 100 TRIGGEROFF12", {0, 100, 7, 12, -1}, {"=> TRIGGEROFF12(7) [12] "}},
        {"MAYBE 100 TRIGGERON2.7", {0, 100, 6, 2, -1}, {"[2] "}},
        {"MAYBE 100 TRIGGERONx", {0, 100, 6, 0, -1}, {"=> TRIGGERONx(6) [0] "}},
        {"MAYBE 100 \xE9lan", {0, 100, -1}, {"******** COMMAND >\xE9lan< NOT RECOGNIZED ******"}},
        {"MAYBE 100 nowhere", {0, 100, -1}, {"******** MODE NOT RECOGNIZED ******"}},
        {"MAYBE 100 FACETOVAN/DAMONCONTROL/first", {0, 100, 9, 10, 0, 0, -1}, {"=> MODE(0) first(0) "}},
        {"MAYBE 100 FACETOVAN//VANISH", {0, 100, 9, -1}, {}},
        {"ENEMYNEAR 5 100 VANISH", {15, 100, 5, 8, -1}, {"\n ENEMYNEAR(15) (100%) [5] => VANISH(8) "}},
        {"BORED 0 100 GOTOSOURCE/GOTOTRIGGER/PREVIOUS/RANDOMDEST", {3, 100, 0, 2, 3, 4, 5, -1}, {}},
        {"TOVANHIT 40 FACETOVAN", {9, 40, 9, -1}, {"\n TOVANHIT(9) (40%) => FACETOVAN(9) "}},
        // Dropped lines: their words would misalign the stream or run without a condition.
        {"SOMETIMES 50 FACETOVAN",
         {},
         {"\n ****** warning - unrecognized AI command *******\n",
          "line dropped: an unrecognized condition"}},
        {"BORED -3 100 FACETOVAN", {}, {"line dropped: a negative argument"}},
        {"BORED many 100 FACETOVAN", {}, {"line dropped: the argument is not a number"}},
        {"MAYBE often FACETOVAN", {}, {"line dropped: the chance is not a number"}},
        {"MAYBE 100 TRIGGERON-1", {}, {"line dropped: trigger number out of range"}},
        {"MAYBE 100 FACETOVAN/TRIGGEROFF-7", {}, {"line dropped: trigger number out of range"}},
        {"MAYBE 100 TRIGGERON1e20", {}, {"line dropped: trigger number out of range"}},
        {"PLAYERFAR 100", {}, {"line dropped: a mode begins inside the line"}},
    };
    for (const Case& c : cases)
    {
        std::vector<int32_t> stream, want = c.words;
        std::string logtext;
        ASSERT_TRUE(compile(std::string("* first /d/ walk 5\n") + c.line + "\n* walkaway /w/ stand 1\n",
                            &stream, &logtext))
            << c.line;
        want.push_back(-1);
        want.push_back(-1);
        EXPECT_EQ(stream, want) << c.line;
        for (const char* l : c.logs) EXPECT_NE(logtext.find(l), std::string::npos) << c.line << ": " << l;
        EXPECT_NE(logtext.find("\n Mode walkaway(1) >w< anim=stand, timer=1"), std::string::npos) << c.line;
    }
}

TEST_F(AiCompile, ModeNamesTheLastOfANameAndLongNamesCut)
{
    std::vector<int32_t> stream;
    std::vector<uint8_t> dat;
    std::string logtext;
    // Two modes named "dup": a reference goes to the later one.
    ASSERT_TRUE(compile("* dup /one/ walk 1\nMAYBE 100 dup\n* dup /two/ stand 2\n", &stream, &logtext, &dat));
    EXPECT_EQ(stream, (std::vector<int32_t>{0, 100, 0, 1, -1, -1, -1}));
    // Description and animation keep 31 characters, zero-filled after them.
    const std::string longer(40, 'k');
    ASSERT_TRUE(compile("* m /" + longer + "/ " + longer + " 7\n", &stream, &logtext, &dat));
    ASSERT_EQ(dat.size(), 8u + 72 + 4);
    EXPECT_EQ(std::string((const char*)dat.data() + 16), std::string(31, 'k'));
    EXPECT_EQ(std::string((const char*)dat.data() + 48), std::string(31, 'k'));
    EXPECT_EQ(wordat(dat, 3), 7);
}

TEST_F(AiCompile, ScriptsBeyondTheLimitsAreRefused)
{
    auto modes = [](int n)
    {
        std::string s;
        for (int i = 0; i < n; i++) s += "* m" + std::to_string(i) + " /d/ stand 1\n";
        return s;
    };
    // 1249 lines of four words, one of three and the mode's -1: exactly 5000 words.
    std::string full = "* m /d/ stand 1\n";
    for (int i = 0; i < 1249; i++) full += "MAYBE 100 FACETOVAN\n";
    full += "MAYBE 100 ";
    struct Case
    {
        const char* what;
        std::string text;
        bool accepted;
    } cases[] = {
        {"100 modes", modes(100), true},
        {"101 modes", modes(101), false},
        {"5000 words", full + "x\n", true},
        {"5001 words", full + "FACETOVAN\n", false},
        {"a mode name of 63 characters", "* " + std::string(63, 'm') + " /d/ stand 1\n", true},
        {"a mode name of 64 characters", "* " + std::string(64, 'm') + " /d/ stand 1\n", false},
        {"a token of 255 characters", "* m /d/ " + std::string(255, 'a') + " 1\n", true},
        {"a token of 256 characters", "* m /d/ " + std::string(256, 'a') + " 1\n", false},
        {"a token of 600 characters", "* m /d/ stand 1\nMAYBE 100 " + std::string(600, 'a') + "\n", false},
        {"a part of 127 characters", "* m /d/ stand 1\nMAYBE 100 " + std::string(127, 'A') + "/m\n", true},
        {"a part of 128 characters", "* m /d/ stand 1\nMAYBE 100 m/" + std::string(128, 'A') + "\n", false},
        {"no modes", "MAYBE 100 FACETOVAN\n", false},
        {"an empty file", "", false},
    };
    for (const Case& c : cases)
    {
        std::vector<int32_t> stream;
        std::string logtext;
        EXPECT_EQ(compile(c.text, &stream, &logtext), c.accepted) << c.what;
        if (!c.accepted)
        {
            EXPECT_NE(logtext.find("\n WARNING : AI script "), std::string::npos) << c.what;
        }
    }
    std::vector<uint8_t> d;
    EXPECT_FALSE(AI_compiletext(path("missing.txt").c_str(), d));
    EXPECT_NE(log().find("WARNING : Can't find AI script"), std::string::npos);
}

TEST_F(AiCompile, SplitCommandTakesThePartBeforeTheFirstSlash)
{
    char token[64] = "one/two/three", part[8];
    AI_splitcommand(token, part, sizeof part);
    EXPECT_STREQ(part, "one");
    EXPECT_STREQ(token, "two/three");
    AI_splitcommand(token, part, sizeof part);
    AI_splitcommand(token, part, sizeof part);
    EXPECT_STREQ(part, "three");
    EXPECT_STREQ(token, "");
    AI_splitcommand(token, part, sizeof part);
    EXPECT_STREQ(part, "");
    std::strcpy(token, "muchtoolongforit/x");
    AI_splitcommand(token, part, sizeof part);
    EXPECT_STREQ(part, "muchtoo") << "cut to the part's size";
    EXPECT_STREQ(token, "x");
}

TEST_F(AiCompile, TheSeekerScriptGivesTheGoldenImageThroughTheDatFile)
{
    const std::string golden = seekergolden();
    ASSERT_EQ(golden.size(), 264u);
    const std::vector<uint8_t> g = bytesof(golden);
    // The golden follows the layout: S, N, the offsets, the timers.
    EXPECT_EQ(wordat(g, 0), 260);
    EXPECT_EQ(wordat(g, 1), 2);
    EXPECT_EQ(wordat(g, 2), 148);
    EXPECT_EQ(wordat(g, 3), 204);
    EXPECT_EQ(wordat(g, 4), 5);
    EXPECT_EQ(wordat(g, 5), 10);

    write("seeker.txt", seekerscript);
    AiScript* img = AI_compilescript("seeker");
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(testutil::readfile(path("seeker.dat")), golden);
    EXPECT_EQ(std::memcmp(img, golden.data() + 4, 260), 0);
    oswin_free(img);
    const std::string l = log();
    for (const char* line : {"\n Reading AI file\n", "\n Mode wander(0) >walk to Tovan< anim=walk, timer=5",
                             "\n Mode rest(1) >wait by Tovan< anim=stand, timer=10", "\n EOM(-1)",
                             "\n Read done, saving as .dat\n", "\n AI file done.\n",
                             "\n Reading AI dat file for tiny seeker.", "\n file size 260 bytes"})
        EXPECT_NE(l.find(line), std::string::npos) << line;
    EXPECT_EQ(l.find("WARNING"), std::string::npos);
}

// A compile killed as its image is opened, or just before the new image takes the old one's
// place, leaves the earlier image whole: it still reads back as the same AI.
TEST_F(AiCompile, AKilledCompileKeepsTheEarlierImage)
{
    write("seeker.txt", seekerscript);
    AiScript* img = AI_compilescript("seeker");
    ASSERT_NE(img, nullptr);
    oswin_free(img);
    const std::string golden = seekergolden();
    ASSERT_EQ(testutil::readfile(path("seeker.dat")), golden);
    for (const char* setting : {"open:seeker.dat", "rename:seeker.dat"})
    {
        SCOPED_TRACE(setting);
        EXPECT_TRUE(testutil::killedat(setting, [] { oswin_free(AI_compilescript("seeker")); }));
        EXPECT_EQ(testutil::readfile(path("seeker.dat")), golden);
    }
}

TEST_F(AiCompile, HostileImagesAreRefused)
{
    const std::vector<uint8_t> g = bytesof(seekergolden());
    ASSERT_EQ(g.size(), 264u);
    AiScript* ok = AI_imagefrombytes(g.data(), g.size());
    ASSERT_NE(ok, nullptr);
    oswin_free(ok);
    // Word indices of the whole file: 0 S, 1 N, 2 and 3 the offsets, 38 on the stream.
    struct Case
    {
        const char* what;
        size_t word;
        int32_t value;
    } cases[] = {
        {"S one byte short", 0, 259},
        {"S one byte over", 0, 261},
        {"no modes", 1, 0},
        {"101 modes", 1, 101},
        {"an offset off the word grid", 2, 150},
        // Two bytes into mode 0's last line end, where the bytes read as one more -1: an empty
        // mode to the walk, but no word of the stream.
        {"an offset off the word grid onto two end words", 3, 198},
        {"an offset in the header", 3, 100},
        {"an offset beyond S", 3, 260},
        {"a mode number of N", 44, 2},
        {"a condition code of 23", 38, 23},
        {"a command code of 12", 49, 12},
        {"a negative trigger number", 42, -1},
        {"a negative argument", 40, -5},
        {"the last mode's end taken away", 65, 4},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> b = g;
        setword(b, c.word, c.value);
        EXPECT_EQ(AI_imagefrombytes(b.data(), b.size()), nullptr) << c.what;
    }
    std::vector<uint8_t> b = g;
    std::memset(b.data() + 24, 'x', 32); // mode 0's animation name without its terminator
    EXPECT_EQ(AI_imagefrombytes(b.data(), b.size()), nullptr);
    b = g;
    b.push_back(0);
    EXPECT_EQ(AI_imagefrombytes(b.data(), b.size()), nullptr) << "a byte after the image";
    // Two bytes more and an S that counts them: the stream is no whole number of words.
    b = g;
    b.push_back(0);
    b.push_back(0);
    setword(b, 0, 262);
    EXPECT_EQ(AI_imagefrombytes(b.data(), b.size()), nullptr) << "an image off the word grid";
    EXPECT_EQ(AI_imagefrombytes(g.data(), 4), nullptr) << "S alone";
}

TEST_F(AiCompile, LoadGivesEachTypeItsImageOrNone)
{
    noofcreaturestatics = 4;
    const char* names[5] = {"", "good", "absent", "../good", "unwritable"};
    for (int t = 1; t <= 4; t++)
    {
        std::strcpy(creaturestatics[t].aiscript, names[t]);
        creaturestatics[t].framerate = 10;
        creaturestatics[t].noofanims = t == 1 ? 5 : 4;
    }
    write("good.txt", "* idle /i/ stand 7\n");
    write("unwritable.txt", "* idle /i/ stand 7\n");
    fs::create_directories(path("unwritable.dat")); // the image cannot be written there
    AI_loadscripts();
    EXPECT_EQ(noofaiscripts, 4);
    EXPECT_NE(aiscripts[1], nullptr);
    for (int t = 2; t <= 4; t++) EXPECT_EQ(aiscripts[t], nullptr) << t;
    EXPECT_EQ(aisteers[1], 1);
    EXPECT_EQ(aisteers[2], 0) << "four animations do not steer";
    EXPECT_EQ(AI_modetimer(0, 1), 7);
    EXPECT_STREQ(AI_modeanimation(0, 1), "stand");
    EXPECT_EQ(AI_modetimer(1, 1), 0);
    EXPECT_EQ(AI_modetimer(0, 2), 0);
    EXPECT_STREQ(AI_modeanimation(-1, 1), "");
    const std::string l = log();
    EXPECT_NE(l.find("WARNING : Can't find AI script"), std::string::npos);
    EXPECT_NE(l.find("WARNING : AI script name '../good' refused"), std::string::npos);
    EXPECT_NE(l.find("WARNING : Can't write AI image"), std::string::npos);
    EXPECT_NE(l.find("creature type 2 has 4 animations"), std::string::npos);

    // Creation takes mode 0's timer; a type without an image counts down from 0 and never runs.
    for (Creature& c : cc) c.type = -1;
    noofcreatures = 1;
    int a = CREATURE_create(0, 0, 0, 1, 0), b = CREATURE_create(0, 0, 0, 2, 0);
    EXPECT_EQ(cc[a].aicountdown, 7);
    EXPECT_EQ(cc[b].aicountdown, 0);
    CREATURE_freespells();
    std::memset(cc, 0, sizeof cc);
    noofcreatures = 1;

    AI_freescripts();
    EXPECT_EQ(aiscripts[1], nullptr);
    EXPECT_EQ(noofaiscripts, 0);
    for (const char* bad : {"a/b", "a\\b", "c:d", "..", ""}) EXPECT_EQ(AI_compilescript(bad), nullptr) << bad;
}

// A modder's slips are named with the file, the line and the word, and the script still
// compiles as the lines say: an unknown condition (the line dropped), a chance written with
// letters for noughts (read by its leading digit), an argument and a timer with a letter after
// them.
TEST_F(AiCompile, SlipsAreNamedWithTheirFileLineAndWord)
{
    struct Case
    {
        const char* line;
        std::vector<int32_t> words;
        std::vector<const char*> logs;
    } cases[] = {
        {"SOMETIMES 50 FACETOVAN",
         {},
         {"\n ****** warning - unrecognized AI command *******\n data/World/tiny/Ai/s.txt line 3: "
          "'SOMETIMES'\n"}},
        {"MAYBE 1OO FACESOURCE",
         {0, 1, 1, -1},
         {"WARNING : data/World/tiny/Ai/s.txt line 3: number '1OO' has trailing characters; 1 is read"}},
        {"BORED 3O 100 FACESOURCE",
         {3, 100, 3, 1, -1},
         {"WARNING : data/World/tiny/Ai/s.txt line 3: number '3O' has trailing characters; 3 is read"}},
        {"MAYBE 100 FACETOVNA",
         {0, 100, -1},
         {"******** COMMAND >FACETOVNA< NOT RECOGNIZED ****** data/World/tiny/Ai/s.txt line 3 "}},
        {"MAYBE 100 wlakaway",
         {0, 100, -1},
         {"******** MODE NOT RECOGNIZED ****** data/World/tiny/Ai/s.txt line 3: 'wlakaway' "}},
        {"MAYBE 100 FACESOURCE", {0, 100, 1, -1}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        std::vector<int32_t> stream, want = c.words;
        std::string logtext;
        // Line 1 holds the mode with a timer of "5s"; line 2 is blank.
        ASSERT_TRUE(compile(std::string("* first /d/ walk 5s\n\n") + c.line + "\n* walkaway /w/ stand 1\n",
                            &stream, &logtext));
        want.push_back(-1);
        want.push_back(-1);
        EXPECT_EQ(stream, want);
        for (const char* l : c.logs) EXPECT_NE(logtext.find(l), std::string::npos) << logtext;
        EXPECT_NE(logtext.find("s.txt line 1: number '5s' has trailing characters; 5 is read"),
                  std::string::npos)
            << logtext;
        EXPECT_NE(logtext.find("\n Mode first(0) >d< anim=walk, timer=5"), std::string::npos) << logtext;
        if (c.logs.empty())
        {
            EXPECT_EQ(logtext.find("line 3"), std::string::npos) << logtext;
        }
    }
}

// A mode whose animation the creature type does not have is named (the mode plays animation 1).
TEST_F(AiCompile, AModeAnimationTheTypeLacksIsNamed)
{
    noofcreaturestatics = 1;
    CreatureStatics& t = creaturestatics[1];
    std::strcpy(t.aiscript, "guard");
    t.noofanims = 2;
    std::strcpy(t.anims[1].name, "stand");
    std::strcpy(t.anims[2].name, "walk");
    write("guard.txt", "* idle /i/ stand 7\n* patrol /p/ walk 3\n* rest /r/ stnad 2\n");
    AI_loadscripts();
    ASSERT_NE(aiscripts[1], nullptr);
    const std::string l = log();
    EXPECT_NE(
        l.find("WARNING : data\\World\\tiny\\Ai\\guard.txt mode 2: animation 'stnad' is not one of creature "
               "type 1's"),
        std::string::npos)
        << l;
    EXPECT_EQ(l.find("animation 'stand'"), std::string::npos) << l;
    EXPECT_EQ(l.find("animation 'walk'"), std::string::npos) << l;
}
