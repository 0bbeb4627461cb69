// Tests of the bounded token reader and the text-file helpers, including hostile input.
#include "core/files.h"
#include "core/oswin.h"
#include "core/settings.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

// An in-memory stream over a copy of the text.
struct MemStream
{
    // fmemopen reads from this buffer without copying it, so the text has to live as long as the
    // stream. The destructor body closes f before the members are destroyed, which keeps that
    // order.
    std::string text;
    FILE* f;
    explicit MemStream(const std::string& t) : text(t)
    {
        // fmemopen cannot open an empty buffer on every libc; an empty file is a stream at its end.
        f = text.empty() ? fopen("/dev/null", "r") : fmemopen(text.data(), text.size(), "r");
    }
    ~MemStream() { fclose(f); }
    // Reads the stream to its end and so raises the end-of-file flag. A test that also checks
    // FILE_ateof has to do so before calling this.
    std::string rest()
    {
        std::string r;
        int c;
        while ((c = getc(f)) != EOF) r += (char)c;
        return r;
    }
};

TEST(FileTokens, TokensAreSplitCutAndLeaveTheStreamOnTheNext)
{
    // Twice the length of the 500-byte buffer: the token is cut to 499 characters plus the
    // terminator, and the other 501 are dropped, so the following read returns "next" and not more
    // of the w's.
    const std::string longword(1000, 'w');
    struct Case
    {
        std::string input;
        size_t size;
        std::vector<std::string> tokens;
    } cases[] = {
        {"alpha beta\tgamma\n", 500, {"alpha", "beta", "gamma"}},
        {"  \n\n lead  trail  \n", 500, {"lead", "trail"}},
        {"crlf\r\nline\r\n", 500, {"crlf", "line"}},
        {"noeol", 500, {"noeol"}},
        {longword + " next", 500, {std::string(499, 'w'), "next"}},
        {"abcdef ghi", 4, {"abc", "ghi"}},
        {"", 500, {}},
        {" \t\r\n", 500, {}},
    };
    for (const Case& c : cases)
    {
        MemStream s(c.input);
        // Eight guard bytes stand behind the size handed to the reader. The first of them,
        // buf[c.size], must still be '#' after each read, which catches a terminator written one
        // place too far.
        std::vector<char> buf(c.size + 8, '#');
        for (const std::string& want : c.tokens)
        {
            ASSERT_TRUE(FILE_readtoken(s.f, buf.data(), c.size)) << c.input;
            EXPECT_EQ(std::string(buf.data()), want);
            EXPECT_EQ(buf[c.size], '#') << "wrote past the buffer";
        }
        // One read beyond the last token fails, empties the buffer and leaves the stream at its
        // end. For blank or empty input this is the first read, so the reader itself must replace
        // the '#' fill with an empty string.
        EXPECT_FALSE(FILE_readtoken(s.f, buf.data(), c.size)) << c.input;
        EXPECT_STREQ(buf.data(), "");
        EXPECT_TRUE(FILE_ateof(s.f)) << c.input;
    }
}

TEST(FileTokens, EndOfFileIsSeenRightAfterTheLastToken)
{
    // Readers test the end-of-file flag after each read, as "%s " leaves it.
    MemStream a("one two \n");
    char t[16];
    FILE_readtoken(a.f, t);
    EXPECT_FALSE(FILE_ateof(a.f));
    // Reading "two" also consumes the blank and the line break behind it and meets the end, so the
    // flag is up although the read delivered a token. A loop that tests the flag before using the
    // token would lose the last one.
    FILE_readtoken(a.f, t);
    EXPECT_TRUE(FILE_ateof(a.f));
}

TEST(FileTokens, NumbersReportFailure)
{
    struct Case
    {
        const char* input;
        bool ok;
        // Looked at only when ok is true; a failed read is compared with the preset -123 instead.
        int value;
    } ints[] = {
        {"12", true, 12},
        {"-7", true, -7},
        {"+5", true, 5},
        {"12abc", true, 12},
        {"2147483647", true, 2147483647},
        {"99999999999", false, 0},
        {"-99999999999", false, 0},
        {"abc", false, 0},
        {"", false, 0},
        {"- 3", false, 0},
        {"1.9", true, 1},
    };
    for (const Case& c : ints)
    {
        MemStream s(c.input);
        // A value no row expects, so a reader that stores 0 or a clamped number on failure is
        // noticed. "99999999999" does not fit an int and has to fail this way instead of wrapping.
        int v = -123;
        EXPECT_EQ(FILE_readint(s.f, &v), c.ok) << c.input;
        EXPECT_EQ(v, c.ok ? c.value : -123) << c.input;
    }

    struct FCase
    {
        const char* input;
        bool ok;
        // "1e40" is well formed but beyond the largest float, about 3.4e38, so it counts as a
        // failure just as "nan" and "inf" do.
        float value;
    } floats[] = {
        {"1.500000", true, 1.5f}, {"-0.25", true, -0.25f}, {"+2", true, 2.0f}, {"3.", true, 3.0f},
        {"1e3", true, 1000.0f},   {"nan", false, 0},       {"inf", false, 0},  {"1e40", false, 0},
        {"x1", false, 0},         {"", false, 0},
    };
    for (const FCase& c : floats)
    {
        MemStream s(c.input);
        float v = -123.0f;
        EXPECT_EQ(FILE_readfloat(s.f, &v), c.ok) << c.input;
        EXPECT_EQ(v, c.ok ? c.value : -123.0f) << c.input;
    }
    // Both numbers come from one stream: the first fits, while 1e400 exceeds the largest double,
    // about 1.8e308, and must leave the 0.1 already stored in dv.
    MemStream d("0.1 1e400");
    double dv = 0;
    EXPECT_TRUE(FILE_readdouble(d.f, &dv));
    EXPECT_EQ(dv, 0.1);
    EXPECT_FALSE(FILE_readdouble(d.f, &dv));
    EXPECT_EQ(dv, 0.1);
}

TEST(FileKeywords, SkipStopsBehindTheKeywordIgnoringCase)
{
    struct Case
    {
        const char* input;
        // Compared with whole tokens, so "cameras" does not match "camera" and the skip goes on to
        // the next word. The white space behind the match is consumed too.
        const char* keyword;
        const char* rest; // what stands behind the stream position
        bool ateof;
    } cases[] = {
        {"* 12", "*", "12", false},
        {"a b * c", "*", "c", false},
        {"x CAMERA 5", "camera", "5", false},
        {"x Camera\n\t5", "CAMERA", "5", false},
        {"cameras camera 1", "camera", "1", false},
        {"a b c", "*", "", true},
        {"", "*", "", true},
    };
    for (const Case& c : cases)
    {
        MemStream s(c.input);
        FILE_skiptokeyword(c.keyword, s.f);
        // Checked before rest(), which would itself run the stream to its end and make the flag
        // true for every row.
        EXPECT_EQ(FILE_ateof(s.f), c.ateof) << c.input;
        EXPECT_EQ(s.rest(), c.rest) << c.input;
    }
    // After a missing keyword the caller's next reads fail quietly.
    MemStream s("no star here");
    FILE_skiptokeyword("*", s.f);
    int v = 4;
    EXPECT_FALSE(FILE_readint(s.f, &v));
    EXPECT_EQ(v, 4);
}

TEST(FileQuoted, QuotedWordsJoinWithSingleBlanks)
{
    struct Case
    {
        std::string input;
        size_t size;
        // The quotes stay in the result and count towards the size: with 8 bytes, the opening
        // quote and "a very" make 7 characters plus the terminator.
        std::string out;
        // The blank behind the closing quote is consumed as well, unlike with the delimited texts
        // tested below, which leave it in the stream.
        std::string rest;
    } cases[] = {
        {"\"my   big\ttex.bmp\" 7", 64, "\"my big tex.bmp\"", "7"},
        {"\"one\nword\r\nname\" 7", 64, "\"one word name\"", "7"},
        {"\"single.bmp\" 7", 64, "\"single.bmp\"", "7"},
        {"\"never closed words", 64, "\"never closed words", ""},
        // Cut to the buffer, yet the whole name is consumed.
        {"\"a very long name.bmp\" 7", 8, "\"a very", "7"},
        {"\"" + std::string(1000, 'q') + " tail\" 7", 500, "\"" + std::string(498, 'q'), "7"},
        {"", 64, "", ""},
    };
    for (const Case& c : cases)
    {
        MemStream s(c.input);
        std::vector<char> buf(c.size + 8, '#');
        FILE_readquotedwords(s.f, buf.data(), c.size);
        EXPECT_EQ(std::string(buf.data()), c.out) << c.input;
        EXPECT_EQ(buf[c.size], '#');
        EXPECT_EQ(s.rest(), c.rest) << c.input;
    }
}

TEST(FileQuoted, DelimitedTextsKeepTheirLayout)
{
    struct Case
    {
        std::string input;
        char delimiter;
        size_t size;
        // The delimiters are left out and line breaks are kept: CR LF becomes a single LF, while a
        // lone CR stays. Size 5 leaves room for "cut " and the terminator, and the remainder up to
        // the closing delimiter is still consumed.
        std::string out;
        std::string rest;
    } cases[] = {
        {"junk \"line one\nline two\" after", '"', 64, "line one\nline two", " after"},
        {"junk \"line one\r\nline two\r\n\" after", '"', 64, "line one\nline two\n", " after"},
        {"lone\rcr \"a\rb\"", '"', 64, "a\rb", ""},
        {"no quote at all", '"', 64, "", ""},
        {"x \"unclosed\r\ntext", '"', 64, "unclosed\ntext", ""},
        {"x \"cut here please\" 9", '"', 5, "cut ", " 9"},
        {"word /two words/ 42", '/', 64, "two words", " 42"},
        {"word /never closed", '/', 64, "never closed", ""},
        {"\"\" next", '"', 64, "", " next"},
    };
    for (const Case& c : cases)
    {
        MemStream s(c.input);
        std::vector<char> buf(c.size + 8, '#');
        // The delimiter picks the reader, so both share one table and the same expectations about
        // cutting, missing openers and unclosed texts.
        if (c.delimiter == '"')
            FILE_readquotedtext(s.f, buf.data(), c.size);
        else
            FILE_readslashedtext(s.f, buf.data(), c.size);
        EXPECT_EQ(std::string(buf.data()), c.out) << c.input;
        EXPECT_EQ(buf[c.size], '#');
        EXPECT_EQ(s.rest(), c.rest) << c.input;
    }
    // The number after a slashed text reads on.
    MemStream s("title /The Hall/ 42");
    char t[32];
    FILE_readtoken(s.f, t);
    FILE_readslashedtext(s.f, t);
    int v = 0;
    EXPECT_TRUE(FILE_readint(s.f, &v));
    EXPECT_EQ(v, 42);
}

TEST(FileNames, InPlaceNameRoutines)
{
    struct Case
    {
        const char* in;
        // The first and last characters are dropped whatever they are, then all up to the last
        // backslash: "abcde" gives "bcd".
        const char* basename;
        // The last five characters go, the length of .bmp and a closing quote, and blanks become
        // underscores; the opening quote and the folders stay. "abcde" has exactly five and "abcd"
        // fewer, so both end up empty.
        const char* stem;
    } cases[] = {
        {"\"C:\\maps\\stone wall.bmp\"", "stone wall.bmp", "\"C:\\maps\\stone_wall"},
        {"\"plain.bmp\"", "plain.bmp", "\"plain"},
        {"\"\\lead.bmp\"", "lead.bmp", "\"\\lead"},
        {"\"dir\\\"", "", "\""},
        {"\"\"", "", ""},
        {"\"", "", ""},
        {"", "", ""},
        {"abcde", "bcd", ""},
        {"abcd", "bc", ""},
    };
    for (const Case& c : cases)
    {
        // Both routines edit their argument, so each gets its own copy of the input.
        char a[64], b[64];
        snprintf(a, sizeof a, "%s", c.in);
        snprintf(b, sizeof b, "%s", c.in);
        FILE_quotedbasename(a);
        FILE_underscorestem(b);
        EXPECT_STREQ(a, c.basename) << c.in;
        EXPECT_STREQ(b, c.stem) << c.in;
    }
}

TEST(FileNames, FindSubstring)
{
    struct Case
    {
        const char *a, *b;
        // Byte index of the first match, or -1 for none. Case is ignored only when the two strings
        // are equal as a whole, which is why "PORTAL" gives 0 but "bigPortal" gives -1.
        int at;
    } cases[] = {
        {"PORTAL", "portal", 0},       // equal ignoring case
        {"doorportal", "portal", 4},   // its first position
        {"portalportal", "portal", 0}, // the first of two
        {"xportalportal", "portal", 1},
        {"bigPortal", "portal", -1},     // a byte comparison
        {"\"doorportal\"", "portal", 5}, // quoted, as the node names are read
        {"port", "portal", -1},          // shorter than what is looked for
        {"abc", "", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(FILE_findsubstring(c.a, c.b), c.at) << c.a << " " << c.b;
}

// Gives each test an empty folder named after the process id, with the log opened inside it, so
// that a test can compare the log's whole content.
class BinaryFile : public ::testing::Test
{
  protected:
    fs::path dir;
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("gw_files_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        ASSERT_TRUE(LOG_open((dir / "debug.log").c_str()));
    }
    void TearDown() override
    {
        // A test may have switched this global on; resetting it here works even when an assertion
        // ended that test early.
        missingfilewarnings = 0;
        LOG_close();
        fs::remove_all(dir);
    }
};

TEST_F(BinaryFile, ShortFileFillsOnlyItsLengthAndMissingFileLeavesTheBuffer)
{
    std::vector<unsigned char> bytes(100);
    // The values run from 1 to 100, so none equals the 0xEE fill (238) and the end of the copied
    // part is unmistakable.
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = (unsigned char)(i + 1);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read back.
    std::ofstream((dir / "mask.raw"), std::ios::binary).write((const char*)bytes.data(), 100);

    std::vector<unsigned char> buf(12288, 0xEE);
    // The file was written as mask.raw, so on a case-sensitive file system this also needs a
    // lookup that ignores case. The return value is the 100 bytes read, not the 12288 asked for.
    EXPECT_EQ(FILE_readbinary((dir / "MASK.RAW").c_str(), buf.data(), buf.size()), 100u);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), buf.begin()));
    EXPECT_EQ(buf[100], 0xEE);
    EXPECT_EQ(buf[12287], 0xEE);

    std::vector<unsigned char> untouched(16, 0x55);
    std::string missing = (dir / "missing.raw").string();
    EXPECT_EQ(FILE_readbinary(missing.c_str(), untouched.data(), untouched.size()), 0u);
    EXPECT_EQ(untouched, std::vector<unsigned char>(16, 0x55));
    std::ifstream in(dir / "debug.log");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, ""); // quiet unless the missing-file warnings are on

    missingfilewarnings = 1;
    FILE_readbinary(missing.c_str(), untouched.data(), untouched.size());
    // Read without LOG_flush, so the warning must have reached the file by the time the call
    // returned.
    std::ifstream in2(dir / "debug.log");
    std::string text2((std::istreambuf_iterator<char>(in2)), std::istreambuf_iterator<char>());
    // Compared with the entire log: the warning appears once, with the path as given, and the
    // earlier quiet call added nothing.
    EXPECT_EQ(text2, "\n WARNING : Cant find file '" + missing + "'\n");
}

// An integer followed by more characters is still read by its leading digits, as files always
// were, but the file and the number are named: "-0.5" read as 0 and "1e9" as 1 are seldom meant.
// A clean number, and an export index such as "3:", say nothing.
TEST_F(BinaryFile, IntegersWithTrailingCharactersAreNamed)
{
    std::ofstream(dir / "roomlink.txt") << "-0.5 1e9 7 3: 12\n";
    // A real file and not a MemStream, because the warnings are expected to name the file.
    FILE* f = FILE_opentext((dir / "roomlink.txt").c_str());
    ASSERT_NE(f, nullptr);
    int v[5] = {};
    // Each read has to consume its whole token: if "-0.5" left ".5" behind, the second read would
    // not start at "1e9" and the five values would shift.
    for (int& x : v) EXPECT_TRUE(FILE_readint(f, &x));
    fclose(f);
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(v[1], 1);
    EXPECT_EQ(v[2], 7);
    EXPECT_EQ(v[3], 3);
    EXPECT_EQ(v[4], 12);
    LOG_flush();
    std::ifstream in(dir / "debug.log");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> warnings;
    // Cuts each warning from its keyword to the end of its line, so the checks below can look for
    // the file and the number in the same message.
    for (size_t at = text.find("WARNING"); at != std::string::npos; at = text.find("WARNING", at + 1))
        warnings.push_back(text.substr(at, text.find('\n', at) - at));
    // Fatal on a mismatch, since the lines below index both entries. Exactly two also proves that
    // "7", "3:" and "12" stayed silent.
    ASSERT_EQ(warnings.size(), 2u) << text;
    EXPECT_NE(warnings[0].find("roomlink.txt"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("'-0.5'"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find("roomlink.txt"), std::string::npos) << warnings[1];
    EXPECT_NE(warnings[1].find("'1e9'"), std::string::npos) << warnings[1];
}
