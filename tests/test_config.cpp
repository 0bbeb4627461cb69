// Tests of the configuration files: the language, the start-up name file, slot labels and
// LOAD CONFIG.
#include "core/oswin.h"
#include "core/settings.h"
#include "core/globals.h"
#include "tests/testutil.h"
#include "ui/config.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
class ConfigTest : public ::testing::Test
{
  protected:
    fs::path dir, old;
    void SetUp() override
    {
        old = fs::current_path();
        dir = fs::temp_directory_path() / ("gw_config_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "Config");
        fs::current_path(dir);
        std::memset(ActionKeys, 0, sizeof ActionKeys);
        invertmouse = 1;
        CONFIG_setdefaults();
    }
    void TearDown() override
    {
        fs::current_path(old);
        fs::remove_all(dir);
        CONFIG_setdefaults();
        std::memset(ActionKeys, 0, sizeof ActionKeys);
        invertmouse = 1;
        configtrace = 0;
    }
    void write(const std::string& name, const std::string& text)
    {
        std::ofstream(dir / "Config" / name) << text;
    }
    std::string read(const std::string& name)
    {
        std::ifstream f(dir / "Config" / name);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
};
} // namespace

TEST_F(ConfigTest, LanguageTable)
{
    struct Case
    {
        const char* text;
        int action;
        int code; // expected ActionKeys[action] afterwards
    } cases[] = {
        {"SETKEY NEXTSPELL F1", ACT_NEXTSPELL, 59},         // case is ignored everywhere
        {"setkey EditMode 4", ACT_EDITMODE, 0},             // editor-only before `editor`
        {"editor\nsetkey EditMode 4", ACT_EDITMODE, 5},     // ... and after it
        {"setkey Forwards nosuchkey", ACT_FORWARDS, 200},   // unknown key keeps the old one
        {"setkey nosuchaction a\nsetkey Up b", ACT_UP, 48}, // unknown action skipped
        {"foo bar baz setkey Down x", ACT_DOWN, 45},        // words that are no keyword
        {"land a b setkey Watch q", ACT_WATCH, 16},         // conversion words take two arguments
        {"setkey\r\nUp\r\nkpenter\r\n", ACT_UP, 156},       // CR-LF line ends
        {"setkey Up", ACT_UP, 30},                          // truncated file: nothing bound
    };
    for (const Case& c : cases)
    {
        std::memset(ActionKeys, 0, sizeof ActionKeys);
        opteditor = 0;
        CONFIG_setdefaults();
        write("t.cfg", c.text);
        CONFIG_readconfigfile("Config\\t.cfg");
        EXPECT_EQ(ActionKeys[c.action], c.code) << c.text;
    }
}

TEST_F(ConfigTest, OptionsAndInvertMouse)
{
    write("t.cfg", "invertmouse cloudsoff smallpanel camlink icons");
    CONFIG_readconfigfile("Config\\t.cfg");
    EXPECT_EQ(invertmouse, 0);
    EXPECT_EQ(optclouds, 0);
    EXPECT_EQ(optbigpanel, 0);
    EXPECT_EQ(optcamlink, 1);
    EXPECT_EQ(opticons, 1);

    invertmouse = 1;
    write("t.cfg", "InvertMouse invertmouse");
    CONFIG_readconfigfile("Config\\t.cfg");
    EXPECT_EQ(invertmouse, 1); // twice leaves the mouse as it was

    // The defaults restore the options but leave the mouse sense alone.
    invertmouse = 0;
    CONFIG_setdefaults();
    EXPECT_EQ(optclouds, 1);
    EXPECT_EQ(optbigpanel, 1);
    EXPECT_EQ(optcamlink, 0);
    EXPECT_EQ(invertmouse, 0);
}

TEST_F(ConfigTest, LongTokensAndMissingFile)
{
    std::string longword(5000, 'x');
    write("t.cfg", longword + " setkey " + longword + " a\nsetkey Left " + longword + "\nsetkey Right kp6");
    CONFIG_readconfigfile("Config\\t.cfg");
    EXPECT_EQ(ActionKeys[ACT_LEFT], 203);
    EXPECT_EQ(ActionKeys[ACT_RIGHT], 77);
    CONFIG_readconfigfile("Config\\missing.cfg"); // changes nothing
    EXPECT_EQ(ActionKeys[ACT_RIGHT], 77);
}

TEST_F(ConfigTest, LookupsAndUnnamedAction)
{
    EXPECT_EQ(CONFIG_keycode("CursorUp"), 200);
    EXPECT_EQ(CONFIG_keycode("kp/"), 181);
    EXPECT_EQ(CONFIG_keycode("capslock"), -1);
    EXPECT_EQ(CONFIG_actionindex("FilterMode"), ACT_FILTERMODE);
    EXPECT_EQ(CONFIG_actionindex("freecam"), -1);
    opteditor = 1;
    EXPECT_EQ(CONFIG_actionindex("FREECAM"), ACT_FREECAM);
    EXPECT_EQ(CONFIG_actionindex(""), -1);
    EXPECT_EQ(ActionKeys[ACT_UNNAMED37], 0);
}

TEST_F(ConfigTest, StartupReadsTheNamedFile)
{
    write("ConfigName.cfg", "cfg3\n");
    write("cfg3.cfg", "configname Three setkey Up q");
    ActionKeys[ACT_UP] = 0;
    CONFIG_startup();
    EXPECT_EQ(ActionKeys[ACT_UP], 16);

    // A name that leaves Config\ is refused; the defaults stand.
    fs::create_directories(dir / "evil");
    std::ofstream(dir / "evil" / "x.cfg") << "setkey Up e";
    for (const char* bad : {"..\\evil\\x", "../evil/x", "..", "a/b"})
    {
        write("ConfigName.cfg", std::string(bad) + "\n");
        CONFIG_startup();
        EXPECT_EQ(ActionKeys[ACT_UP], 30) << bad;
    }
    // A missing name file keeps the defaults.
    fs::remove(dir / "Config" / "ConfigName.cfg");
    ActionKeys[ACT_UP] = 0;
    CONFIG_startup();
    EXPECT_EQ(ActionKeys[ACT_UP], 30);
}

TEST_F(ConfigTest, SlotLabels)
{
    write("cfg1.cfg", "configname Fast setkey Up a");
    write("cfg2.cfg", "setkey Up a");
    write("cfg3.cfg", "ConfigName editor setkey EditMode e");
    char label[100];
    CONFIG_slotlabel(1, label, sizeof label);
    EXPECT_STREQ(label, "Fast");
    CONFIG_slotlabel(2, label, sizeof label);
    EXPECT_STREQ(label, "Not named");
    CONFIG_slotlabel(4, label, sizeof label);
    EXPECT_STREQ(label, "UNUSED");
    CONFIG_slotlabel(3, label, sizeof label);
    EXPECT_STREQ(label, "editor");
    // Loading that slot also turns the editor on (the label word is read as a keyword).
    ASSERT_TRUE(CONFIG_loadconfig(3));
    EXPECT_EQ(opteditor, 1);
    EXPECT_EQ(ActionKeys[ACT_EDITMODE], 18);
}

TEST_F(ConfigTest, LoadConfigResetsKeepsEditorKeysAndRewritesName)
{
    write("cfg1.cfg", "editor setkey EditMode e setkey Up q invertmouse");
    write("cfg2.cfg", "setkey Down x");
    write("default.cfg", "setkey Watch k");
    ASSERT_TRUE(CONFIG_loadconfig(1));
    EXPECT_EQ(ActionKeys[ACT_UP], 16);
    EXPECT_EQ(read("ConfigName.cfg"), "cfg1\n");

    ASSERT_TRUE(CONFIG_loadconfig(2));
    EXPECT_EQ(ActionKeys[ACT_UP], 30); // back to the default
    EXPECT_EQ(ActionKeys[ACT_DOWN], 45);
    EXPECT_EQ(ActionKeys[ACT_EDITMODE], 18); // editor-only binding kept
    EXPECT_EQ(opteditor, 0);
    EXPECT_EQ(read("ConfigName.cfg"), "cfg2\n");

    ASSERT_TRUE(CONFIG_loadconfig(0));
    EXPECT_EQ(ActionKeys[ACT_WATCH], 37);
    EXPECT_EQ(read("ConfigName.cfg"), "Default\n");

    // A slot whose file is missing changes nothing.
    EXPECT_FALSE(CONFIG_loadconfig(5));
    EXPECT_EQ(read("ConfigName.cfg"), "Default\n");
    // The LOAD CONFIG screen has eight slots: a ninth file is never read, whatever it holds.
    write("cfg9.cfg", "setkey Up z");
    EXPECT_FALSE(CONFIG_loadconfig(9));
    EXPECT_EQ(ActionKeys[ACT_UP], 30);
    EXPECT_EQ(read("ConfigName.cfg"), "Default\n");
}

// A conversion line names the export first and the target second: the export's name is the one
// checked and reported, whichever command it is.
TEST_F(ConfigTest, ConversionCommandsTakeTheExportFromTheFirstWord)
{
    LOG_open((dir / "trace.log").c_str());
    const int oldtrace = convertertrace;
    convertertrace = 1;
    struct Case
    {
        const char* line;
        const char* named;
    } cases[] = {
        {"land ..\\up1 out1", ">..\\up1<"},     {"multi ..\\up2 out2", ">..\\up2<"},
        {"creature ..\\up3 out3", ">..\\up3<"}, {"sphere ..\\up4 out4", ">..\\up4<"},
        {"explode ..\\up5 out5", ">..\\up5<"},
    };
    std::string text;
    for (const Case& c : cases) text += std::string(c.line) + "\n";
    write("conv.cfg", text);
    CONFIG_readconfigfile("Config\\conv.cfg");
    LOG_close();
    convertertrace = oldtrace;
    std::ifstream f(dir / "trace.log");
    std::string log(std::istreambuf_iterator<char>(f), {});
    for (const Case& c : cases)
        EXPECT_NE(log.find(std::string("conversion of ") + c.named + " refused"), std::string::npos)
            << c.line;
    EXPECT_EQ(log.find("out"), std::string::npos) << log;
}

// Choosing a configuration killed as its name file is opened, or just before the new one takes
// the old one's place, leaves the name of the configuration chosen before: the next start reads it.
TEST_F(ConfigTest, AKilledChoiceKeepsTheEarlierName)
{
    write("cfg1.cfg", "setkey Up q");
    write("cfg2.cfg", "setkey Down x");
    ASSERT_TRUE(CONFIG_loadconfig(1));
    for (const char* setting : {"open:ConfigName.cfg", "rename:ConfigName.cfg"})
    {
        SCOPED_TRACE(setting);
        EXPECT_TRUE(testutil::killedat(setting, [] { CONFIG_loadconfig(2); }));
        EXPECT_EQ(read("ConfigName.cfg"), "cfg1\n");
    }
    CONFIG_startup();
    EXPECT_EQ(ActionKeys[ACT_UP], 16);
}

// A choice whose name file cannot be opened aside (a folder stands in its place) is still
// loaded, and the log says that the next start will not read it.
TEST_F(ConfigTest, AChoiceWhoseNameFileCannotBeOpenedIsNamed)
{
    LOG_open((dir / "trace.log").c_str());
    write("cfg1.cfg", "setkey Up q");
    fs::create_directories(dir / "Config" / "ConfigName.cfg");
    EXPECT_TRUE(CONFIG_loadconfig(1));
    EXPECT_EQ(ActionKeys[ACT_UP], 16);
    LOG_close();
    std::ifstream f(dir / "trace.log");
    std::string log(std::istreambuf_iterator<char>(f), {});
    EXPECT_NE(log.find("WARNING : Cant write Config\\ConfigName.cfg"), std::string::npos) << log;
}

TEST_F(ConfigTest, TraceLinesNameEveryRefusal)
{
    LOG_open((dir / "trace.log").c_str());
    configtrace = 1;
    write("t.cfg", "setkey Up q setkey Nope q setkey Down nokey setkey Nope nokey invertmouse editor");
    CONFIG_readconfigfile("Config\\t.cfg");
    CONFIG_readconfigfile("Config\\gone.cfg");
    LOG_close();
    std::ifstream f(dir / "trace.log");
    std::string log(std::istreambuf_iterator<char>(f), {});
    EXPECT_EQ(log, "\nScanning >Config\\t.cfg< file."
                   "\nAction >Up< assigned to key >q<   ActionKeys[11]=16"
                   "\n********** Action >Nope< not recognised **********"
                   "\n********** Key >nokey< not recognised **********"
                   "\n********** Action >Nope< not recognised **********"
                   "\n********** Key >nokey< not recognised **********"
                   "\nMouse up/down is reversed."
                   "\neditor is on."
                   "\nCan't find >Config\\gone.cfg< file.");
}
