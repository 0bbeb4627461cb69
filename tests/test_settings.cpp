// Tests of "game.txt" and the trace and development settings.
#include "core/settings.h"
#include "core/oswin.h"
#include "core/globals.h"
#include "world/rooms.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "tests/testutil.h"
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

using testutil::readfile;

// Each test gets its own empty directory with an open log in it, puts a settings text there and
// loads it with READ_loadgameinformation, then checks the globals the load filled and what the log
// gained. The settings are process-wide globals, so the teardown puts them back before the next
// test runs. The last test needs no file: it sets environment variables and checks the trace
// globals that SETTINGS_readenvironment takes from them.
class GameFile : public ::testing::Test
{
  protected:
    fs::path dir;
    std::string game;
    void SetUp() override
    {
        // The process id keeps test processes running side by side out of each other's directory;
        // tests within one process reuse the path, so it is emptied first.
        dir = fs::temp_directory_path() / ("gw_settings_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        game = (dir / "game.txt").string();
        // The log lies inside the directory, so it can be opened only once that exists.
        ASSERT_TRUE(LOG_open((dir / "debug.log").c_str()));
    }
    void TearDown() override
    {
        // The zeros must follow the defaults call, as they overwrite settings it may have filled
        // in.
        READ_gameinformationdefaults();
        shroud = shadows = createanims = skidmag = puffmag = bloodmag = 0;
        damreducer = attackslowdown = attackforce = attackbeenhitslowdown = 0;
        networked = 0;
        playerno = 1;
        // The log is closed before its directory is deleted.
        LOG_close();
        fs::remove_all(dir);
    }
    // The temporary stream is destroyed at the end of the statement, so the text is flushed and
    // closed before a test loads it.
    void write(const std::string& text) { std::ofstream(game, std::ios::binary) << text; }
    std::string log() { return readfile(dir / "debug.log"); }
};

TEST_F(GameFile, WriteThenReadGivesTheSameValues)
{
    shroud = 2;
    shadows = 0;
    createanims = 3;
    skidmag = 4;
    puffmag = 5;
    bloodmag = 6;
    networked = 0;
    damreducer = 2.5f;
    attackslowdown = 0.125f;
    attackforce = 7.0f;
    // Saving keeps six decimals, so this comes back as 0.333333; comparing the reloaded value with
    // 0.3333333f would fail, being beyond the few units in the last place that EXPECT_FLOAT_EQ
    // allows.
    attackbeenhitslowdown = 0.3333333f;
    READ_savegameinformation(game.c_str());
    EXPECT_EQ(readfile(game), "GAME_INFORMATION \nshroud 2\nshadows 0\ncreateanims 3\nskidmag 4\npuffmag 5\n"
                              "bloodmag 6\nnetworked 0\ndamreducer 2.500000\nattackslowdown 0.125000\n"
                              "attackforce 7.000000\nattackbeenhitslowdown 0.333333\n");
    EXPECT_FALSE(fs::exists(game + ".tmp"));

    // Without this the globals would still hold the saved values, and the checks below would pass
    // even if the load did nothing.
    READ_gameinformationdefaults();
    READ_loadgameinformation(game.c_str());
    EXPECT_EQ(shroud, 2);
    EXPECT_EQ(shadows, 0);
    EXPECT_EQ(createanims, 3);
    EXPECT_EQ(skidmag, 4);
    EXPECT_EQ(puffmag, 5);
    EXPECT_EQ(bloodmag, 6);
    EXPECT_FLOAT_EQ(damreducer, 2.5f);
    EXPECT_FLOAT_EQ(attackslowdown, 0.125f);
    EXPECT_FLOAT_EQ(attackforce, 7.0f);
    EXPECT_FLOAT_EQ(attackbeenhitslowdown, 0.333333f);
    EXPECT_EQ(log(), "");
}

TEST_F(GameFile, SampleFileReadsCleanly)
{
    READ_loadgameinformation(GW_CONTENT_DIR "/game.txt");
    EXPECT_EQ(log(), "");
    EXPECT_EQ(shroud, 0);
    EXPECT_EQ(shadows, 1);
    EXPECT_EQ(createanims, 1);
    EXPECT_EQ(networked, 0);
    EXPECT_EQ(playerno, 1);
    EXPECT_FLOAT_EQ(damreducer, 1.0f);
    EXPECT_FLOAT_EQ(attackbeenhitslowdown, 1.0f);
}

TEST_F(GameFile, ValuesAreTakenByPositionAndSetThePlayerNumber)
{
    // The labels are deliberately wrong and the lines end in CR LF: only the order counts. The
    // seventh value, 3, lands in networked and also becomes playerno.
    write("HEADER\r\nfoo 1\r\nbar 0\r\nbaz 2\r\nq 3\r\nw 4\r\ne 5\r\nplayers 3\r\na 0.5\r\nb 0.25\r\nc "
          "2\r\nd 4\r\n");
    READ_loadgameinformation(game.c_str());
    EXPECT_EQ(shroud, 1);
    EXPECT_EQ(shadows, 0);
    EXPECT_EQ(createanims, 2);
    EXPECT_EQ(bloodmag, 5);
    EXPECT_EQ(networked, 3);
    EXPECT_EQ(playerno, 3);
    EXPECT_FLOAT_EQ(damreducer, 0.5f);
    EXPECT_FLOAT_EQ(attackbeenhitslowdown, 4.0f);
}

TEST_F(GameFile, MissingShortOrBadFilesKeepTheSampleValuesAndWarn)
{
    // A bad value costs only its own setting: networked 99, 16 or -2 gives 0 and player 1, yet the
    // following damreducer of 2 is still read. A file that stops early keeps what it gave, such as
    // skidmag 9, and the rest take the sample values. A damreducer of 0 or nan becomes 1.
    struct Case
    {
        const char* text; // null: no file
        int networked, playerno, shroud, skidmag;
        float damreducer;
    } cases[] = {
        {nullptr, 0, 1, 0, 1, 1.0f},
        {"", 0, 1, 0, 1, 1.0f},
        {"GAME_INFORMATION\nshroud 1\nshadows 0\ncreateanims 0\nskidmag 9\n", 0, 1, 1, 9, 1.0f},
        {"GAME_INFORMATION\nshroud x\n", 0, 1, 0, 1, 1.0f},
        {"G\ns 0\ns 1\nc 1\ns 1\np 1\nb 1\nnetworked 99\nd 2\na 1\na 1\na 1\n", 0, 1, 0, 1, 2.0f},
        {"G\ns 0\ns 1\nc 1\ns 1\np 1\nb 1\nnetworked 16\nd 2\na 1\na 1\na 1\n", 0, 1, 0, 1, 2.0f},
        {"G\ns 0\ns 1\nc 1\ns 1\np 1\nb 1\nnetworked -2\nd 2\na 1\na 1\na 1\n", 0, 1, 0, 1, 2.0f},
        {"G\ns 0\ns 1\nc 1\ns 1\np 1\nb 1\nnetworked 0\nd 0\na 1\na 1\na 1\n", 0, 1, 0, 1, 1.0f},
        {"G\ns 0\ns 1\nc 1\ns 1\np 1\nb 1\nn 0\nd 2.0\n", 0, 1, 0, 1, 2.0f},
        {"G\ns 0\ns 1\nc 1\ns 99999999999\n", 0, 1, 0, 1, 1.0f},
        {"G\ns 0\ns 1\nc 1\ns 1\np 1\nb 1\nn 0\nd nan\n", 0, 1, 0, 1, 1.0f},
    };
    for (const Case& c : cases)
    {
        fs::remove(game);
        if (c.text) write(c.text);
        // The log grows over all the cases, so the search starts here, or an earlier case's
        // warning would satisfy this one.
        size_t before = log().size();
        // No case expects 7 or 0 here, so a load that leaves these two untouched is caught.
        shroud = 7;
        damreducer = 0;
        READ_loadgameinformation(game.c_str());
        std::string what = c.text ? c.text : "(no file)";
        EXPECT_EQ(networked, c.networked) << what;
        EXPECT_EQ(playerno, c.playerno) << what;
        EXPECT_EQ(shroud, c.shroud) << what;
        EXPECT_EQ(skidmag, c.skidmag) << what;
        EXPECT_FLOAT_EQ(damreducer, c.damreducer) << what;
        EXPECT_NE(log().find("WARNING : ", before), std::string::npos) << what;
    }
}

// A real with characters after its number is read by its leading part, as an integer is, and
// the log names the file and the word.
TEST_F(GameFile, RealsWithTrailingCharactersAreNamed)
{
    // A null logged means the load must add nothing to the log. The number ends where it stops
    // making sense: "2,5" gives 2 at the comma, and "1e" gives 1 because no exponent digits
    // follow.
    struct Case
    {
        const char* damreducer;
        float read;
        const char* logged;
    } cases[] = {
        {"1.5x", 1.5f, "game.txt: number '1.5x' has trailing characters; 1.5 is read"},
        {"1e", 1.0f, "game.txt: number '1e' has trailing characters; 1 is read"},
        {"2,5", 2.0f, "game.txt: number '2,5' has trailing characters; 2 is read"},
        {"0.25", 0.25f, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.damreducer);
        write(std::string("G\ns 0\ns 1\nc 1\ns 1\np 1\nb 1\nn 0\ndamreducer ") + c.damreducer +
              "\na 2\na 3\na 4\n");
        const size_t before = log().size();
        READ_loadgameinformation(game.c_str());
        EXPECT_FLOAT_EQ(damreducer, c.read);
        // The last value still lands in its place, so the leftover characters were not taken as a
        // value of their own.
        EXPECT_FLOAT_EQ(attackbeenhitslowdown, 4.0f);
        const std::string added = log().substr(before);
        if (c.logged)
            EXPECT_NE(added.find(c.logged), std::string::npos) << added;
        else
            EXPECT_EQ(added, "");
    }
}

TEST_F(GameFile, OverlongLabelsAreCutAndTheValuesStillRead)
{
    // The header and all eleven labels are this long. If the remainder of a cut label were taken
    // for a value, the later ones would shift: bloodmag must still get the sixth, 4, and
    // damreducer the eighth, 1.5.
    std::string longlabel(5000, 'L');
    std::string text = longlabel + "\n";
    const char* values[] = {"1", "0", "1", "2", "3", "4", "0", "1.5", "1", "1", "1"};
    for (const char* v : values) text += longlabel + " " + v + "\n";
    write(text);
    READ_loadgameinformation(game.c_str());
    EXPECT_EQ(shroud, 1);
    EXPECT_EQ(bloodmag, 4);
    EXPECT_FLOAT_EQ(damreducer, 1.5f);
    EXPECT_EQ(log(), "");
}

TEST_F(GameFile, ReadingResetsEveryRoomLink)
{
    // Supplies a non-null address only; there is no Mesh behind it, so it must not be read
    // through.
    static char dummy;
    for (RoomRecord& r : Room)
    {
        r.mesh = (Mesh*)&dummy;
        r.visible = 2;
        for (int s = 0; s < ROOM_MAXPORTALS; s++)
        {
            r.linkrecord[s] = &Room[0];
            r.linkroom[s] = 4;
            r.linkportal[s] = 5;
        }
    }
    READ_loadgameinformation(game.c_str()); // missing file: the links are still reset
    // An unlinked portal holds -1 in its indices, not 0, since 0 is the index of a real room.
    for (const RoomRecord& r : Room)
    {
        EXPECT_EQ(r.mesh, nullptr);
        EXPECT_EQ(r.visible, 0);
        for (int s = 0; s < ROOM_MAXPORTALS; s++)
        {
            EXPECT_EQ(r.linkrecord[s], nullptr);
            EXPECT_EQ(r.linkroom[s], -1);
            EXPECT_EQ(r.linkportal[s], -1);
        }
    }
}

TEST(TraceSettings, EnvironmentSetsOnlyZeroOrOne)
{
    // Other tests share these globals, so the starting values are set before they are checked.
    SETTINGS_defaults();
    EXPECT_EQ(debugtrace, 0);
    EXPECT_EQ(memorytracking, 0);
    EXPECT_EQ(objecttrace, 1);
    EXPECT_EQ(aitrace, 1);
    EXPECT_EQ(convertertrace, 1);
    EXPECT_EQ(menuautoaccept, 0);

    setenv("GRIMWARD_DEBUGTRACE", "1", 1);
    setenv("GRIMWARD_OBJECTTRACE", "0", 1);
    // Neither 0 nor 1, so aitrace must stay at its default of 1.
    setenv("GRIMWARD_AITRACE", "yes", 1);
    setenv("GRIMWARD_TEXTURES3DFX", "1", 1);
    SETTINGS_readenvironment();
    EXPECT_EQ(debugtrace, 1);
    EXPECT_EQ(objecttrace, 0);
    EXPECT_EQ(aitrace, 1);
    EXPECT_EQ(textures3dfx, 1);
    EXPECT_EQ(configtrace, 0);
    // The environment outlives the test, so the variables are removed before the defaults are
    // restored; a later read would otherwise pick them up.
    unsetenv("GRIMWARD_DEBUGTRACE");
    unsetenv("GRIMWARD_OBJECTTRACE");
    unsetenv("GRIMWARD_AITRACE");
    unsetenv("GRIMWARD_TEXTURES3DFX");
    SETTINGS_defaults();
}
