// test_roomobjects.cpp: the room-object types file and its conversions, the per-room lists written
// and read back, the object table (find, create, insert ids, delete), the editor's texts, the draw
// filter, the pulse and the glow list, and the per-frame routines against a recording panel and
// sound.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/creatures.h"
#include "core/globals.h"
#include "core/maths.h"
#include "core/oswin.h"
#include "core/roomtable.h"
#include "core/settings.h"
#include "core/timer.h"
#include "core/viewer.h"
#include "game/levelinit.h"
#include "game/gameimports.h"
#include "game/roomobjects.h"
#include "platform/device3d.h"
#include "render/draw.h"
#include "tests/renderfixture.h"

namespace fs = std::filesystem;

namespace
{
// A file that can't be opened gives an empty string, so a missing file shows up as a text that
// doesn't match.
std::string readfile(const fs::path& p)
{
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The folders are made first because ofstream makes none. The temporary stream closes at the end
// of its statement, so the file can be read at once.
void writefile(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

// One record of the type file.
struct TypeLine
{
    const char* name;
    const char* routine;
    float f1, f2, f3, f4;
    // The defaults from here on make a plain type that can't be placed, so a test names only the
    // fields it is about. The quotes in text are part of what the file holds.
    const char* placeable = "no";
    int texturecount = 1;
    const char* text = "\"plain\"";
    int frames = 1, lods = 1;
};

// Writes the header with both counts, then one starred record for each type and at most one
// equipment record after them. The counts come from the arguments, so the header agrees with the
// records.
std::string typefile(const std::vector<TypeLine>& types, const std::string& equipment = "")
{
    std::string s = "NoOfTypes " + std::to_string(types.size()) + "\nNoOfEquipments " +
                    std::to_string(equipment.empty() ? 0 : 1) + "\n*\n";
    for (const TypeLine& t : types)
    {
        char line[1024];
        // The fixed words are what the reading tests expect back: 2.0 as the scale, open and shut
        // as the sounds.
        snprintf(line, sizeof line, "* Name %s %s %g %g %g %g 2.0 no 0 yes no open shut none %d %d %d",
                 t.name, t.routine, t.f1, t.f2, t.f3, t.f4, t.frames, t.lods, t.texturecount);
        s += line;
        // Names ROOMOB_MAXTEXTURES textures whatever the type's texturecount says, so the fields
        // behind them stay in place even when the count is out of range.
        for (int i = 0; i < ROOMOB_MAXTEXTURES; i++) s += i < 2 ? " stone" : " unused";
        // The 3 is read back as passes and the 1.5 as the insert height.
        s += std::string(" 3 ") + t.placeable + " 1.5 " + t.text + "\n";
    }
    if (!equipment.empty()) s += "* Item " + equipment + "\n";
    return s;
}

struct Played
{
    std::string name;
    float x, y, z;
    int ifidle;
};
std::vector<Played> played;
std::vector<std::string> bottoms, centres, statuses;
std::vector<std::pair<int, int>> spells;
// energy is the panel's own value as the game sees it, since gameimports points at it. Nothing
// counts centretime down, so a message stays up until a test sets it to 0.
float energy, centretime;
// The item in each slot of the panel; SetUp puts -1, for none, in all ten.
int held[10];
int savedshown;

// The hook is handed x, z, y in that order, and they are stored as x, y, z. The unnamed number is
// not kept.
void recordsound(const char* name, float x, float z, float y, float, int ifidle)
{
    played.push_back({name, x, y, z, ifidle});
}

// Points the panel's entries of the game's table at recorders (the creature cast and hint time
// entries stay null), or with `on` false, empties them.
void fakepanel(bool on)
{
    // The entries are emptied in both cases before any is set, so nothing from an earlier test
    // stays behind.
    GameImports& p = gameimports;
    p.setbottommessage = nullptr;
    p.setcentremessage = nullptr;
    p.setstatusmessage = nullptr;
    p.addspell = nullptr;
    p.addcreaturecast = nullptr;
    p.addhinttime = nullptr;
    p.energy = nullptr;
    p.centretimer = nullptr;
    p.helditem = nullptr;
    p.showsaved = nullptr;
    if (!on) return;
    // The recorders capture nothing, which is what lets a lambda become a plain function pointer;
    // they reach their lists as globals.
    p.setbottommessage = [](const char* t, float) { bottoms.push_back(t); };
    // Keeps the timer too, because centretimer hands it back to the game as the time the message
    // has left.
    p.setcentremessage = [](const char* t, float timer, int)
    {
        centres.push_back(t);
        centretime = timer;
    };
    p.setstatusmessage = [](const char* t, float) { statuses.push_back(t); };
    p.addspell = [](int id, int count) { spells.push_back({id, count}); };
    p.energy = &energy;
    p.centretimer = [] { return centretime; };
    p.helditem = [](int s) { return held[s]; };
    p.showsaved = [] { savedshown++; };
}

int soundsnamed(const char* name)
{
    int n = 0;
    for (const Played& p : played) n += p.name == name;
    return n;
}
} // namespace

// Gives each test an empty world on disk and empty tables in memory. A test fills the tables with
// addtype, place and player, runs frames with ROOMOB_updateall and looks at the tables and the
// recorders. The tables are globals, so what SetUp doesn't reset a test must put back itself.
class RoomObjects : public ::testing::Test
{
  protected:
    fs::path dir, olddir;
    void SetUp() override
    {
        olddir = fs::current_path();
        // The process id and the test's name keep runs side by side out of each other's files. The
        // folder becomes the current one below because the game opens its files by relative paths.
        dir = fs::temp_directory_path() / ("gw_roomob_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
        LOG_open((dir / "debug.log").string().c_str());
        SETTINGS_defaults();
        MATHS_buildsintable();
        strcpy(worldname, "TESTW");
        worldscale = 1.0f;
        memset(objectstatics, 0, sizeof objectstatics);
        noofobjectstatics = 0;
        noofroomobjects = 0;
        noofplaceable = 0;
        memset(cc, 0, sizeof cc);
        // The memset alone would leave type 0 in the slots, so -1 is put in to mark them as empty.
        for (int i = 0; i < CREATURE_MAXCREATURES; i++) cc[i].type = -1;
        // The count takes in slot 0, the preview slot, so 1 means that there is no creature yet;
        // player() makes it 2.
        noofcreatures = 1;
        playerno = 1;
        memset(viewer, 0, sizeof viewer);
        // Only rooms 0 to 3 are reset and get folders. A test that uses another room sets its
        // state itself.
        for (int r = 0; r < 4; r++)
        {
            memset(&Room[r], 0, sizeof Room[r]);
            Room[r].visible = 1;
        }
        editormode = 0;
        currentroom = 0;
        frameticks = 3.0f;
        tickfraction = 1.0f / 3.0f; // scaled amounts are per frame at 30 frames a second
        played.clear();
        bottoms.clear();
        centres.clear();
        statuses.clear();
        spells.clear();
        energy = 0.0f;
        centretime = 0.0f;
        savedshown = 0;
        for (int& h : held) h = -1;
        ROOMOB_soundhook = recordsound;
        fakepanel(true);
        for (int r = 0; r < 4; r++) fs::create_directories(world() / "Rooms" / ("room" + std::to_string(r)));
        keymessageflag = 1;
        // A fixed seed gives the same random numbers in each run.
        srand(3);
    }
    void TearDown() override
    {
        // Comes before the memset of objectstatics, which would wipe the pointers to the meshes
        // and leave them allocated.
        ROOMOB_freemeshes();
        LEVEL_freetriggers();
        fakepanel(false);
        memset(objectstatics, 0, sizeof objectstatics);
        noofobjectstatics = 0;
        noofroomobjects = 0;
        for (int r = 0; r < 4; r++) memset(&Room[r], 0, sizeof Room[r]);
        // The log lies in the test's folder, so it is closed first; then the old folder becomes
        // current again before the test's own is removed.
        LOG_close();
        fs::current_path(olddir);
        fs::remove_all(dir);
    }
    fs::path world() { return dir / "data" / "World" / "TESTW"; }
    void readtypes(const std::vector<TypeLine>& types)
    {
        writefile(world() / "oswinobjects.txt", typefile(types));
        // Handed over with backslashes, as the game writes its paths, though the file was just
        // made through fs::path; the reader has to find the same file.
        ROOMOB_readtypes("data\\World\\TESTW\\oswinobjects.txt");
    }
    // A type in memory, for the routines: no mesh.
    int addtype(const char* name, int routine, float f1 = 0, float f2 = 0, float f3 = 0, float f4 = 0)
    {
        // Types are numbered from 1, so the count is raised before it serves as the index and slot
        // 0 stays empty.
        const int t = ++noofobjectstatics;
        ObjectType& o = objectstatics[t];
        snprintf(o.name, sizeof o.name, "%s", name);
        o.routine = routine;
        // The flags go in as the routines use them. A test that thinks in degrees and units runs
        // ROOMOB_convertflags first and passes on the results.
        o.flags1 = f1;
        o.flags2 = f2;
        o.flags3 = f3;
        o.flags4 = f4;
        o.scale = 1.0f;
        o.frames = o.lods = 1;
        o.texturecount = 1;
        o.drawn = 1;
        o.passes = 1;
        // The sounds are named after the type, so soundsnamed("gem.open") counts the first sound
        // of the gems alone.
        snprintf(o.sound1, 64, "%s.open", name);
        snprintf(o.sound2, 64, "%s.shut", name);
        snprintf(o.text, sizeof o.text, "%s text", name);
        return t;
    }
    // ROOMOB_create appends, so the new object is the last one. With a full table it adds nothing,
    // and the index returned would be that of an older object.
    int place(int type, float x, float y, float z, int id = 0, int room = 0)
    {
        ROOMOB_create(type, x, y, z, id, 0.0f, room);
        return noofroomobjects - 1;
    }
    // The player's creature, followed by the viewer, at (x, y, z).
    void player(double x, double y, double z, int hitpoints = 100, int life = 50)
    {
        cc[1].type = 1;
        cc[1].room = 0;
        cc[1].position[0] = x;
        cc[1].position[1] = y;
        cc[1].position[2] = z;
        cc[1].life = life;
        // Hit points belong to creature type 1 and are the limit for healing, while life is this
        // creature's own.
        creaturestatics[1].hitpoints = hitpoints;
        noofcreatures = 2;
        // Ties the viewer to creature 1. Without it the routines find no followed creature and
        // measure from the origin.
        viewer[1].follow = 1;
    }
};

// A heading with a letter after it is read by its number and named with its .nfo file.
TEST_F(RoomObjects, AHeadingWithTrailingCharactersIsNamedWithItsFile)
{
    writefile(dir / "data" / "cObjects" / "StaticInfo" / "door1.nfo", "Info\n* BaseHeading 12x\n");
    readtypes({{"door", "doorcl", 90, 10, 0, 0, "yes", 2, "\"d\""}});
    ASSERT_EQ(noofobjectstatics, 1);
    EXPECT_FLOAT_EQ(objectstatics[1].baseheading, 12.0f);
    LOG_flush();
    const std::string log = readfile(dir / "debug.log");
    EXPECT_NE(log.find("door1.nfo: number '12x' has trailing characters; 12 is read"), std::string::npos)
        << log;
}

TEST_F(RoomObjects, TypeFileReadsEveryFieldWithItsHeadingAndText)
{
    writefile(dir / "data" / "cObjects" / "StaticInfo" / "door1.nfo", "Info\n* BaseHeading 1024.0\n");
    // Only the third type, the door, is placeable, has a heading file and has a text with marks in
    // it, so the other two show what a plain record gives.
    readtypes({{"decor", "SPIN", 5, 0, 0, 0},
               {"aipoint", "ai", 0, 0, 0, 0},
               {"door", "doorcl", 90, 10, 0, 0, "yes", 2, "\"Mind*the$door\""}});
    ASSERT_EQ(noofobjectstatics, 3);
    EXPECT_EQ(noofplaceable, 1);
    const ObjectType& d = objectstatics[3];
    EXPECT_STREQ(d.name, "door");
    EXPECT_EQ(d.routine, RO_DOORCL);
    EXPECT_EQ(objectstatics[1].routine, RO_SPIN) << "keywords are compared case-blind";
    EXPECT_FLOAT_EQ(d.baseheading, 1024.0f);
    EXPECT_FLOAT_EQ(objectstatics[1].baseheading, 0.0f) << "no .nfo keeps 0";
    EXPECT_FLOAT_EQ(d.scale, 2.0f);
    EXPECT_EQ(d.drawn, 1);
    EXPECT_EQ(d.randomtexture, 0);
    // Bare words in the record come back as paths: open becomes a .pcm under the sounds folder and
    // stone a .bmp under the textures. The word unused is kept as it is.
    EXPECT_STREQ(d.sound1, "data\\cobjects\\sounds\\open.pcm");
    EXPECT_STREQ(d.textures[0], "data\\Textures\\stone.bmp");
    EXPECT_STREQ(d.textures[5], "unused");
    EXPECT_EQ(d.texturecount, 2);
    EXPECT_EQ(d.passes, 3);
    EXPECT_FLOAT_EQ(d.insertheight, 1.5f);
    // In a text "*" stands for a line break and "$" for a blank, so Mind*the$door is read as Mind,
    // a carriage return and the door.
    EXPECT_STREQ(d.text, "Mind\rthe door");
}

TEST_F(RoomObjects, CountsOutsideTheirRangesAreHeldAndLongWordsCut)
{
    // Types a and b go out of range in opposite directions: a has too few frames and too many
    // levels and textures, b the reverse.
    TypeLine a{"a", "spin", 0, 0, 0, 0};
    a.frames = 0;
    a.lods = 7;
    a.texturecount = 30;
    TypeLine b{"b", "spin", 0, 0, 0, 0};
    b.frames = 500;
    b.lods = 0;
    b.texturecount = -2;
    // TypeLine keeps only a pointer, so this string must live until the file has been written.
    std::string longname(120, 'n');
    TypeLine c{longname.c_str(), "spin", 0, 0, 0, 0};
    readtypes({a, b, c});
    ASSERT_EQ(noofobjectstatics, 3);
    EXPECT_EQ(objectstatics[1].frames, 1);
    EXPECT_EQ(objectstatics[1].lods, 3);
    EXPECT_EQ(objectstatics[1].texturecount, ROOMOB_MAXTEXTURES);
    // Frames count from 1, as framemin[1] and the like show, so an array of ROOMOB_MAXFRAMES has
    // room for one frame less.
    EXPECT_EQ(objectstatics[2].frames, ROOMOB_MAXFRAMES - 1);
    EXPECT_EQ(objectstatics[2].lods, 1);
    EXPECT_EQ(objectstatics[2].texturecount, 0);
    // The 120 characters are cut to 63, which with the ending null makes 64.
    EXPECT_EQ(strlen(objectstatics[3].name), 63u);
}

// Writes 105 types where 99 fit. The six left over must still be read past, or the equipment
// record behind them would not be found.
TEST_F(RoomObjects, MoreTypesThanTheTableKeepsTheFirst99AndTheEquipmentAfterThem)
{
    std::vector<TypeLine> many;
    std::vector<std::string> names;
    for (int i = 0; i < 105; i++) names.push_back("t" + std::to_string(i));
    // A second loop, because c_str() is taken only once all names are in: another push_back could
    // move the strings and leave earlier pointers dangling.
    for (int i = 0; i < 105; i++) many.push_back({names[i].c_str(), "spin", 0, 0, 0, 0, "yes"});
    writefile(world() / "oswinobjects.txt", typefile(many, "key 4 \"The$key\""));
    ROOMOB_readtypes("data\\World\\TESTW\\oswinobjects.txt");
    EXPECT_EQ(noofobjectstatics, ROOMOB_MAXTYPES - 1);
    EXPECT_EQ(noofplaceable, ROOMOB_MAXTYPES - 1);
    ASSERT_EQ(noofequipments, 1);
    EXPECT_STREQ(equipments[1].name, "key");
    // The record gives name, number and text. Like the types, the equipment counts from 1.
    EXPECT_EQ(equipments[1].next, 4);
    EXPECT_STREQ(equipments[1].text, "The key");
}

// Degrees become parts of a turn of 4096, so 90 gives 90 * 4096 / 360 = 1024. Ranges are squared,
// 10 to 100, which lets a routine compare them with a squared distance and take no root. Travel is
// kept in hundredths, 3 to 300. A detector's second flag and both of a point's become -1 whatever
// the file says, and the spin and pickup flags stay as they are.
TEST_F(RoomObjects, ValueConversionsByRoutine)
{
    struct Case
    {
        int routine;
        float in[4];
        float out[4];
    } cases[] = {
        {RO_DOORCL, {90, 10, 3, 4}, {1024, 100, 3, 4}}, {RO_DOORAC, {180, 2, 0, 0}, {2048, 4, 0, 0}},
        {RO_DOORDOWN, {2, 5, 0, 0}, {200, 25, 0, 0}},   {RO_TRAPSW, {3, 4, 0, 0}, {300, 16, 0, 0}},
        {RO_TRAPNE, {3, 4, 0, 0}, {300, 16, 0, 0}},     {RO_TPORT, {5, 7, 0, 0}, {25, 7, 0, 0}},
        {RO_INFO, {6, 8, 2, 0}, {36, 8, 2, 0}},         {RO_SENSOR, {4, 8, 1, 0}, {16, 8, 1, 0}},
        {RO_DETECT, {10, 3, 0, 0}, {100, -1, 0, 0}},    {RO_BGENWATCH, {1, 2, 3, 9}, {1, 2, 3, 81}},
        {RO_POINT, {4, 5, 0, 0}, {-1, -1, 0, 0}},       {RO_SPIN, {4, 5, 6, 7}, {4, 5, 6, 7}},
        {RO_PICKUP, {1, 20, 30, 0}, {1, 20, 30, 0}},
    };
    for (const Case& c : cases)
    {
        ObjectType t{};
        t.routine = c.routine;
        t.flags1 = c.in[0];
        t.flags2 = c.in[1];
        t.flags3 = c.in[2];
        t.flags4 = c.in[3];
        ROOMOB_convertflags(&t);
        const float got[4] = {t.flags1, t.flags2, t.flags3, t.flags4};
        for (int k = 0; k < 4; k++)
            EXPECT_NEAR(got[k], c.out[k], 1e-3f) << "routine " << c.routine << " flag " << k;
    }
    EXPECT_EQ(ROOMOB_routinecode("PhysicsCube"), RO_PHYSICSCUBE);
    EXPECT_EQ(ROOMOB_routinecode("reciever"), RO_RECIEVER);
    // Pickups turn into vanishing objects by themselves; the word is no keyword of the type file,
    // so it gives RO_NONE.
    EXPECT_EQ(ROOMOB_routinecode("vanish"), RO_NONE);
}

TEST_F(RoomObjects, ListsWrittenAndReadBackKeepPlaceHeadingAndId)
{
    const int door = addtype("door", RO_DOORCL);
    const int ai = addtype("ai point", RO_AI);
    // The AI points' type has a fixed index, so the order of the two addtype calls matters.
    ASSERT_EQ(ai, ROOMOB_AIPOINTTYPE);
    objectstatics[door].baseheading = 1024.0f;
    ROOMOB_create(door, 10.5f, 20.25f, -30.0f, 7, 1500.0f, 1);
    ROOMOB_create(ai, 1.0f, 2.0f, 3.0f, 4, 0.0f, 1);
    ROOMOB_create(door, 99.0f, 0.0f, 0.0f, 1, 0.0f, 2); // another room's, not written
    // An object keeps its heading less the base heading of its type: 1500 - 1024 = 476. The file
    // gets the full 1500 back, so reading it takes off the 1024 once more and nothing drifts from
    // save to save.
    EXPECT_FLOAT_EQ(roomobjects[0].heading, 476.0f);
    EXPECT_EQ(roomobjects[0].angles[2], 476);
    ASSERT_TRUE(ROOMOB_saveroomlists(1));
    EXPECT_EQ(savedshown, 1);
    const std::string objects = readfile(world() / "Rooms" / "room1" / "osw.asc");
    // After the name come x, z and y, so the height 20.25 stands third, behind -30. The id is
    // last.
    EXPECT_EQ(objects,
              "Objects in room:\n* \"door\" 10.500000 -30.000000 20.250000 1500.000000 1.000000 7\n");
    EXPECT_EQ(readfile(world() / "Rooms" / "room1" / "oswai.asc"),
              "AI in room:\n* \"ai point\" 1.000000 3.000000 2.000000 0.000000 1.000000 4\n");
    // The lists are written under a .tmp name and then renamed, so a finished save leaves no such
    // file.
    EXPECT_FALSE(fs::exists(world() / "Rooms" / "room1" / "osw.asc.tmp"));

    // Setting the count to 0 is enough to empty the table.
    noofroomobjects = 0;
    ROOMOB_readroomlists(1);
    ASSERT_EQ(noofroomobjects, 2);
    const RoomObject& d = roomobjects[0];
    EXPECT_EQ(d.type, door);
    EXPECT_EQ(d.room, 1);
    EXPECT_FLOAT_EQ(d.home[0], 10.5f);
    EXPECT_FLOAT_EQ(d.home[1], 20.25f);
    EXPECT_FLOAT_EQ(d.home[2], -30.0f);
    EXPECT_FLOAT_EQ(d.heading, 476.0f);
    EXPECT_EQ(d.id, 7);
    EXPECT_EQ(roomobjects[1].type, ai) << "a quoted name with a blank";
    EXPECT_EQ(roomobjects[1].id, 4);
    EXPECT_NE(readfile(dir / "debug.log").find("\n Inserting a door object\n  x: 10.500000\n  y: -30.000000"),
              std::string::npos);
}

TEST_F(RoomObjects, ListsWithoutStarsTypesOrFilesMakeNothing)
{
    addtype("door", RO_DOORCL);
    writefile(world() / "Rooms" / "room0" / "osw.asc", "Objects in room:\n\"door\" 1 2 3 0 1 0\n");
    ROOMOB_readroomlists(0);
    EXPECT_EQ(noofroomobjects, 0) << "no \"*\"";
    ROOMOB_readroomlists(3);
    EXPECT_EQ(noofroomobjects, 0) << "no files";
    // The record has its star this time, so the empty type table alone must stop it.
    noofobjectstatics = 0;
    writefile(world() / "Rooms" / "room0" / "osw.asc", "Objects in room:\n* \"door\" 1 2 3 0 1 0\n");
    ROOMOB_readroomlists(0);
    EXPECT_EQ(noofroomobjects, 0) << "no types: no object of the empty type 1";
}

// A list names its types as they are written: "*" and "$" are a pickup text's line break and
// blank, not a name's.
TEST_F(RoomObjects, ListNamesKeepTheirStarsAndDollars)
{
    addtype("door", RO_DOORCL); // type 1, what an unknown name falls back to
    const int gold = addtype("gold$bar", RO_SPIN);
    const int lamp = addtype("lamp*2", RO_SPIN);
    writefile(world() / "Rooms" / "room0" / "osw.asc",
              "Objects in room:\n* \"gold$bar\" 1 2 3 0 1 0\n* \"lamp*2\" 4 5 6 0 1 1\n");
    ROOMOB_readroomlists(0);
    ASSERT_EQ(noofroomobjects, 2);
    // If the marks were changed as in a text, neither name would be found and both objects would
    // fall back to type 1, the door. The star inside lamp*2 must not start a new record either.
    EXPECT_EQ(roomobjects[0].type, gold);
    EXPECT_EQ(roomobjects[1].type, lamp);
}

TEST_F(RoomObjects, TheDrawLeavesDepthWritesOnWithOrWithoutObjects)
{
    const int t = addtype("lamp", RO_SPIN);
    TestDevice dev;
    for (int objects : {0, 1})
    {
        noofroomobjects = 0;
        if (objects) place(t, 5000, 0, 0, 0, 0); // far away: filtered out, nothing drawn
        // Turned off beforehand, so that the 1 read back afterwards can only come from the draw.
        // If the draw left depth writes off, whatever is drawn next would not enter the depth
        // buffer.
        PDEV_setstate(dev.device, PDEV_ZWRITEENABLE, 0);
        PDEV_beginscene(dev.device);
        ROOMOB_drawall(dev.device, 8, 8);
        PDEV_endscene(dev.device);
        EXPECT_EQ(PDEV_getstate(dev.device, PDEV_ZWRITEENABLE), 1) << objects << " objects";
    }
}

// Names are compared case-blind and the last match wins: DOOR fits types 2 and 3 and gives 3. A
// name that isn't there gives 1 and a line in the log, so a caller can't tell a miss from the
// first type by the result.
TEST_F(RoomObjects, FindTypeTakesTheLastOfANameAndFallsBackToOne)
{
    addtype("lamp", RO_SPIN);
    addtype("Door", RO_DOORCL);
    addtype("door", RO_DOORAC);
    EXPECT_EQ(ROOMOB_findtype("DOOR"), 3);
    EXPECT_EQ(ROOMOB_findtype("lamp"), 1);
    EXPECT_EQ(ROOMOB_findtype("chair"), 1);
    EXPECT_NE(readfile(dir / "debug.log").find("Can't find static oswinob called chair"), std::string::npos);
    // Only the count is raised. A full table gives 1 even for a name that exists, and a create
    // adds nothing.
    noofroomobjects = ROOMOB_MAXOBJECTS;
    EXPECT_EQ(ROOMOB_findtype("door"), 1) << "a full table";
    ROOMOB_create(3, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(noofroomobjects, ROOMOB_MAXOBJECTS);
}

TEST_F(RoomObjects, InsertTakesTheFirstIdFreeAmongActiveObjectsOfItsType)
{
    const int lamp = addtype("lamp", RO_SPIN);
    const int gem = addtype("gem", RO_PICKUP);
    objectstatics[gem].insertheight = 2.0f;
    // The gems get ids 0, 2 and 1. Once the one with id 1 is inactive, 1 is the first id free, and
    // the lamp's id 3 has no say because ids are counted for each type apart.
    place(gem, 0, 0, 0, 0);
    place(gem, 0, 0, 0, 2);
    place(gem, 0, 0, 0, 1);
    roomobjects[2].active = 0; // id 1 is held only by a collected gem
    place(lamp, 0, 0, 0, 3);
    const int i = ROOMOB_insertnamed("gem", 5, 6, 7, 2);
    ASSERT_EQ(i, 4);
    EXPECT_EQ(roomobjects[i].id, 1);
    // The y given, 6, plus the type's insert height of 2.
    EXPECT_FLOAT_EQ(roomobjects[i].position[1], 8.0f);
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back(), "Object >gem< created.\rID Number = 1");
    EXPECT_TRUE(fs::exists(world() / "Rooms" / "room2" / "osw.asc"));
    // The one lamp holds id 3, so 0 is free. The test of the index keeps roomobjects[5] from being
    // read if the insert failed with -1.
    EXPECT_EQ(ROOMOB_insertnamed("lamp", 0, 0, 0, 2) >= 0 ? roomobjects[5].id : -1, 0);

    // A full table makes nothing: no text and no save.
    statuses.clear();
    // The inserts above saved room 2, so its files are cleared away to let a further save show.
    fs::remove_all(world() / "Rooms");
    noofroomobjects = ROOMOB_MAXOBJECTS;
    EXPECT_EQ(ROOMOB_insertnamed("gem", 0, 0, 0, 2), -1);
    EXPECT_TRUE(statuses.empty());
    EXPECT_FALSE(fs::exists(world() / "Rooms" / "room2" / "osw.asc"));
}

// A folder stands where the second aside file should go, so writing it fails. Neither list may be
// renamed until both have been written, or the room would be left with a new object list beside an
// old AI list.
TEST_F(RoomObjects, ASaveFailingBeforeItsRenameKeepsTheOldLists)
{
    const int lamp = addtype("lamp", RO_SPIN);
    place(lamp, 1, 2, 3, 0, 0);
    ASSERT_TRUE(ROOMOB_saveroomlists(0));
    const std::string before = readfile(world() / "Rooms" / "room0" / "osw.asc");
    place(lamp, 4, 5, 6, 1, 0);
    fs::create_directories(world() / "Rooms" / "room0" / "oswai.asc.tmp"); // the aside file cannot be made
    savedshown = 0;
    EXPECT_FALSE(ROOMOB_saveroomlists(0));
    EXPECT_EQ(readfile(world() / "Rooms" / "room0" / "osw.asc"), before);
    EXPECT_EQ(savedshown, 0) << "no \"OBJECTS SAVED\"";
    EXPECT_FALSE(fs::exists(world() / "Rooms" / "room0" / "osw.asc.tmp"));
}

TEST_F(RoomObjects, DeletePickupSavesTheRoomOfTheObject)
{
    // These two take types 1 and 2, which keeps the gem off the index reserved for the AI points.
    addtype("lamp", RO_SPIN);
    addtype("ai", RO_AI);
    const int gem = addtype("gem", RO_PICKUP);
    place(gem, 0, 0, 0, 0, 0);
    place(gem, 50, 0, 0, 1, 3);
    place(gem, 52, 0, 0, 2, 3);
    ROOMOB_saveroomlists(3);
    currentroom = 0;
    // objectselect counts from 0 and types from 1, so the gem, type 3, is selected by 2.
    objectselect = gem - 1;
    // The point 49 is nearest to the gem at 50. That gem lies in room 3 while the current room is
    // 0, so saving the current room would leave it in room 3's file.
    ROOMOB_deletepickup(49, 0, 0);
    ASSERT_EQ(noofroomobjects, 2);
    // The objects behind the deleted one move down, so the gem with id 2 is now at index 1. An
    // index kept from before a delete may point at another object.
    EXPECT_EQ(roomobjects[1].id, 2);
    EXPECT_EQ(statuses.back(), "Deleted a >gem< pickup from room 3");
    EXPECT_EQ(readfile(world() / "Rooms" / "room3" / "osw.asc"),
              "Objects in room:\n* \"gem\" 52.000000 0.000000 0.000000 0.000000 1.000000 2\n");
    // Selects type 1, the lamp, of which none has been placed.
    objectselect = 0;
    ROOMOB_deletepickup(0, 0, 0);
    EXPECT_EQ(statuses.back(), "Cant find a >lamp< pickup to delete.");
    EXPECT_EQ(noofroomobjects, 2);
}

// Only b, type 2, is placeable, so each start must end at 1, its number less one. From 2 going
// forward the search wraps round to 0 and then reaches 1; 9999, -1 and 5 lie outside the three
// types and have to be brought into range.
TEST_F(RoomObjects, PlaceTypeStepsToAPlaceableTypeAndStopsAfterAPass)
{
    addtype("a", RO_SPIN);
    addtype("b", RO_SPIN);
    addtype("c", RO_SPIN);
    objectstatics[2].placeable = 1;
    placetype = 2;
    struct Case
    {
        int start, direction, expect;
    } cases[] = {{0, 1, 1}, {2, 1, 1}, {9999, -1, 1}, {-1, -1, 1}, {5, 1, 1}};
    for (const Case& c : cases)
    {
        objectselect = c.start;
        insertdirection = c.direction;
        ROOMOB_showplacetype();
        EXPECT_EQ(objectselect, c.expect) << c.start << " " << c.direction;
        EXPECT_EQ(statuses.back(), "Place Type = OBJECTS\rCurrent object = b");
    }
    // With nothing placeable the stepping must stop after one pass round the types, or it would go
    // on for ever. The name is then left empty.
    objectstatics[2].placeable = 0;
    objectselect = 0;
    ROOMOB_showplacetype();
    EXPECT_EQ(statuses.back(), "Place Type = OBJECTS\rCurrent object = ");
    Room[0].camtype = 2;
    placetype = 6;
    ROOMOB_showplacetype();
    EXPECT_EQ(statuses.back(), "Place Type = SKY COLOUR\rCamType = 2");
    // SetUp doesn't reset placetype, so it is put back here for the tests that follow.
    placetype = 0;
}

// Each case sets all that the filter looks at, so the cases don't depend on their order. An object
// in room 29 is left out even though the room is marked visible.
TEST_F(RoomObjects, DrawFilter)
{
    const int t = addtype("lamp", RO_SPIN);
    objectstatics[t].framelargest[1] = 2.0f; // near within 100 of the viewer
    struct Case
    {
        const char* what;
        int active, drawn, passes, pass, room, visible, editor;
        float x;
        bool filtered, drawnnear;
    } cases[] = {
        {"plain", 1, 1, 1, 1, 0, 1, 0, 50, true, true},
        {"inactive", 0, 1, 1, 1, 0, 1, 0, 50, false, false},
        {"not drawn", 1, 0, 1, 1, 0, 1, 0, 50, false, false},
        {"not drawn, editor", 1, 0, 1, 1, 0, 1, 1, 50, true, true},
        {"other pass", 1, 1, 1, 2, 0, 1, 0, 50, false, false},
        {"both passes", 1, 1, 3, 2, 0, 1, 0, 50, true, true},
        {"room unseen", 1, 1, 1, 1, 0, 0, 0, 50, false, false},
        {"room 29", 1, 1, 1, 1, 29, 1, 0, 50, false, false},
        {"far", 1, 1, 1, 1, 0, 1, 0, 150, true, false},
        {"far, editor", 1, 1, 1, 1, 0, 1, 1, 150, true, true},
    };
    for (const Case& c : cases)
    {
        noofroomobjects = 0;
        const int i = place(t, c.x, 0, 0, 0, c.room);
        roomobjects[i].active = c.active;
        objectstatics[t].drawn = c.drawn;
        // passes holds a bit for each pass: 1 for the first and 2 for the second, so 3 is drawn in
        // both.
        objectstatics[t].passes = c.passes;
        roomobjectpass = c.pass;
        Room[c.room].visible = c.visible;
        editormode = c.editor;
        EXPECT_EQ(ROOMOB_drawfilter(i), c.filtered) << c.what;
        // The filter doesn't look at the distance, which is why "far" passes it and fails only
        // here. The editor shows far objects too, so it skips the test of nearness.
        EXPECT_EQ(ROOMOB_drawfilter(i) && (editormode || ROOMOB_isnear(i)), c.drawnnear) << c.what;
        Room[c.room].visible = 1;
    }
    editormode = 0;
}

// The brightness follows a sine over a turn of 4096: it is lowest, 0, at 3072 and highest, 256, at
// 1024. A phase of -3072 is the same angle as 1024.
TEST_F(RoomObjects, PulseWrapsBothWaysAndBrightens)
{
    const int t = addtype("gem", RO_PICKUP, 0, 0, -100.0f);
    const int i = place(t, 500, 0, 0);
    EXPECT_EQ(ROOMOB_pulsebrightness(roomobjects[i].phase), 0) << "the start phase 3072 adds nothing";
    EXPECT_EQ(ROOMOB_pulsebrightness(1024.0f), 256);
    EXPECT_EQ(ROOMOB_pulsebrightness(-3072.0f), 256) << "a negative phase reads the table wrapped";
    roomobjects[i].phase = 50.0f;
    ROOMOB_pulse(i);
    // One frame of the fixture adds the whole of flags3: 50 - 100 = -50, and 4096 more makes 4046.
    EXPECT_FLOAT_EQ(roomobjects[i].phase, 4046.0f);
    objectstatics[t].flags3 = 100.0f;
    roomobjects[i].phase = 4090.0f;
    ROOMOB_pulse(i);
    // Going up, 4090 + 100 = 4190, less 4096 is 94.
    EXPECT_FLOAT_EQ(roomobjects[i].phase, 94.0f);
}

TEST_F(RoomObjects, GlowGroupsAreListedByDepthAndCapped)
{
    // Three groups of one vertex each: a glow in front, a glow too near (size 256), an ordinary group.
    Mesh m{};
    TLVertex v[3] = {};
    v[0].x = 10;
    v[0].y = 20;
    // The depth comes from 1 / (1 - z): a z of 0.5 gives 2, while 1 - 1/256 on the next vertex
    // gives 256, which is too near to be listed.
    v[0].z = 0.5f;
    v[1].z = 1.0f - 1.0f / 256.0f;
    v[2].z = 0.5f;
    for (int g = 0; g < 3; g++)
    {
        m.verticesbuffer[g] = &v[g];
        m.drawfacecount[g] = 1;
    }
    m.maxtextures = 3;
    // 17 and up mark a glow, and the flag also picks its set: 17 + 2 comes out as set 3. The 13
    // marks an ordinary group.
    const int32_t flags[3] = {17 + 2, 17, 13};
    noofglows = 0;
    ROOMOB_listglows(&m, flags);
    ASSERT_EQ(noofglows, 1);
    EXPECT_FLOAT_EQ(glowlist[0].x, 10.0f);
    EXPECT_FLOAT_EQ(glowlist[0].y, 20.0f);
    EXPECT_FLOAT_EQ(glowlist[0].depth, 2.0f);
    EXPECT_EQ(glowlist[0].set, 3);
    // Starts with the list full: the same mesh must then add nothing, since a further entry would
    // lie past the end of the list.
    noofglows = GLOW_MAX;
    ROOMOB_listglows(&m, flags);
    EXPECT_EQ(noofglows, GLOW_MAX);
}

TEST_F(RoomObjects, Routines)
{
    // Pickups: exactly 5 units stays; an energy pickup within 5 collects and vanishes.
    const int gem = addtype("gem", RO_PICKUP, 1.0f, 30.0f);
    const int heal = addtype("heal", RO_PICKUP, 2.0f, 0.0f);
    player(0, 0, 0, 100, 95);
    const int atfive = place(gem, 5, 0, 0);
    const int inside = place(gem, 0, 0, 4.9f);
    const int healer = place(heal, 0, 4.0f, 0);
    // Both gains pass their limits: 80 + 30 = 110 energy is held at 100, and 95 life plus a tenth
    // of 100 hit points is 105, also held at 100.
    energy = 80.0f;
    ROOMOB_updateall();
    EXPECT_EQ(roomobjects[atfive].routine, RO_PICKUP);
    EXPECT_EQ(roomobjects[inside].routine, RO_VANISH);
    EXPECT_FLOAT_EQ(energy, 100.0f) << "energy at most 100";
    EXPECT_EQ(cc[1].life, 100) << "a tenth of the hit points, at most the hit points";
    EXPECT_EQ(soundsnamed("gem.open"), 1);
    EXPECT_EQ(soundsnamed("heal.open"), 1);
    // Collecting only switches the routine to RO_VANISH. The object stays active for some frames
    // more, and 12 are enough to see it go.
    for (int f = 0; f < 12; f++) ROOMOB_updateall();
    EXPECT_EQ(roomobjects[inside].active, 0) << "vanished";
    EXPECT_EQ(roomobjects[healer].active, 0);
    EXPECT_EQ(roomobjects[atfive].active, 1);
}

// player() is not called, so the viewer follows nothing and distances are taken from the origin.
// The missing creature must not be read as slot 0, which would heal the preview creature.
TEST_F(RoomObjects, HealingPickupWithoutAFollowedCreatureTouchesNoSlot)
{
    const int heal = addtype("heal", RO_PICKUP, 2.0f, 0.0f);
    const int flame = addtype("flame", RO_FLAME1);
    cc[0].type = 1; // the preview slot
    cc[0].life = 10;
    place(heal, 0, 0, 1); // both near the origin, where p lies
    place(flame, 0, 0, 0);
    ROOMOB_updateall();
    EXPECT_EQ(cc[0].life, 10);
    EXPECT_EQ(roomobjects[0].routine, RO_VANISH) << "the origin still collects it";
    EXPECT_FLOAT_EQ(roomobjects[1].scale, 2.0f) << "the flame flares at the origin";
}

TEST_F(RoomObjects, DoorSoundsOnceEachWay)
{
    ObjectType type{};
    type.routine = RO_DOORCL;
    type.flags1 = 90; // degrees
    type.flags2 = 10; // units
    // Turns 90 degrees into 1024 and the range of 10 units into 100, its square.
    ROOMOB_convertflags(&type);
    const int door = addtype("door", RO_DOORCL, type.flags1, type.flags2);
    const int i = place(door, 0, 0, 0);
    roomobjects[i].heading = 2048.0f;
    player(0, 0, 5);
    // More frames than the door needs to open, so a sound played in each frame would be counted
    // too.
    for (int f = 0; f < 30; f++) ROOMOB_updateall();
    EXPECT_EQ(soundsnamed("door.open"), 1);
    EXPECT_FLOAT_EQ(roomobjects[i].state, 1024.0f) << "stays open at its angle";
    // The angle is the heading less how far the door is open: 2048 - 1024 = 1024. Shut again, it
    // is back at 2048.
    EXPECT_EQ(roomobjects[i].angles[2], 1024);
    cc[1].position[2] = 50;
    for (int f = 0; f < 30; f++) ROOMOB_updateall();
    EXPECT_EQ(soundsnamed("door.shut"), 1);
    EXPECT_EQ(soundsnamed("door.open"), 1);
    EXPECT_FLOAT_EQ(roomobjects[i].state, 0.0f);
    EXPECT_EQ(roomobjects[i].angles[2], 2048);
}

// The count is flags3 of the type, not of the object, and it goes down with each message: the two
// points have two messages between them, not two each.
TEST_F(RoomObjects, InfoSpeaksAsOftenAsItsTypeCounts)
{
    const int info = addtype("info", RO_INFO, 100.0f, 12.0f, 2.0f);
    place(info, 0, 0, 0);
    place(info, 1, 0, 0); // a second point of the type shares its count
    player(0, 0, 0);
    for (int f = 0; f < 2; f++)
    {
        ROOMOB_updateall();
        centretime = 0.0f; // the message has run out
    }
    EXPECT_EQ(soundsnamed("info.open"), 2);
    EXPECT_FLOAT_EQ(objectstatics[info].flags3, 0.0f);
    const size_t shown = centres.size();
    // The count is used up, so further frames with no message showing must bring neither a text
    // nor a sound.
    for (int f = 0; f < 4; f++)
    {
        ROOMOB_updateall();
        centretime = 0.0f;
    }
    EXPECT_EQ(centres.size(), shown) << "never shows again";
    EXPECT_EQ(soundsnamed("info.open"), 2);
}

// The creature is moved to each receiver that has the teleporter's id, in the order of the table.
// It goes to room 1 first and ends in room 3, and the receiver with id 6 is passed over.
TEST_F(RoomObjects, TeleporterWithTwoReceiversEndsAtTheLater)
{
    const int tport = addtype("tport", RO_TPORT, 25.0f);
    const int recv = addtype("recv", RO_RECIEVER);
    place(tport, 0, 0, 0, 5, 0);
    place(recv, 100, 1, 2, 5, 1);
    place(recv, 300, 3, 4, 6, 2); // another id
    place(recv, 200, 5, 6, 5, 3);
    player(0, 0, 2);
    ROOMOB_updateall();
    EXPECT_EQ(cc[1].room, 3);
    EXPECT_DOUBLE_EQ(cc[1].position[0], 200.0);
    // The current room must follow the player's creature to its new place.
    EXPECT_EQ(currentroom, 3);
    EXPECT_EQ(soundsnamed("tport.open"), 3) << "at the teleporter and at each receiver";
    EXPECT_EQ(bottoms.front(), "Tovan uses the quality teleporter.");
}

TEST_F(RoomObjects, BlastWatchIsQuietWhileItsKeyIsHeld)
{
    // The third flag, 4, is the item that serves as the key, and the fourth is a squared range,
    // 400 for 20 units.
    const int watch = addtype("watch", RO_BGENWATCH, 0.0f, 0.0f, 4.0f, 400.0f);
    snprintf(objectstatics[watch].text, sizeof objectstatics[watch].text, "noblast");
    const int detect = addtype("detect", RO_DETECT, 100.0f, -1.0f);
    const int w = place(watch, 0, 0, 0);
    // The detector to watch is named by the object's own flags2, not by its type's, so each watch
    // can have another one.
    roomobjects[w].flags2 = 9; // watches detector 9
    place(detect, 0, 0, 0, 9);
    player(0, 0, 3);
    // The player stands within the detector's range all along, so only the key in slot 6 keeps the
    // watch quiet.
    held[6] = 4;
    for (int f = 0; f < 3; f++) ROOMOB_updateall();
    EXPECT_TRUE(centres.empty());
    EXPECT_EQ(soundsnamed("watch.open"), 0);
    held[6] = -1;
    for (int f = 0; f < 3; f++) ROOMOB_updateall();
    // Three frames without the key still give one message, because showing it clears
    // keymessageflag.
    ASSERT_EQ(centres.size(), 1u) << "the message shows once a level";
    EXPECT_EQ(centres[0], "YOU DO NOT HAVE THE KEY OF KAENAL");
    EXPECT_EQ(keymessageflag, 0);
}

TEST_F(RoomObjects, SensorSetsItsTriggerOnceAndOnlyATriggerThatExists)
{
    const int sensor = addtype("sensor", RO_SENSOR, 100.0f, 8.0f, 1.0f);
    // The third flag is the number of the trigger to set. Number 7 lies past the two made below,
    // so this sensor must neither write to the table nor play its sound.
    const int stray = addtype("stray", RO_SENSOR, 100.0f, 8.0f, 7.0f);
    place(sensor, 0, 0, 0);
    place(stray, 0, 0, 0);
    player(0, 0, 0);
    // A sensor that finds no triggers must not count as used: the same one has to work once they
    // have been made.
    ROOMOB_updateall(); // no triggers at all
    EXPECT_TRUE(played.empty());
    LEVEL_maketriggers(2);
    for (int f = 0; f < 4; f++) ROOMOB_updateall();
    EXPECT_EQ(triggers[1].state, 1);
    EXPECT_EQ(triggers[0].state, 0);
    EXPECT_EQ(soundsnamed("sensor.open"), 1);
    EXPECT_EQ(soundsnamed("stray.open"), 0) << "trigger 7 of 2";
}

TEST_F(RoomObjects, TrapRisesWhileTheCreatureStaysAndSinksAfter)
{
    ObjectType type{};
    type.routine = RO_TRAPSW;
    type.flags1 = 1.0f; // travel
    type.flags2 = 10.0f;
    ROOMOB_convertflags(&type);
    const int trap = addtype("trap", RO_TRAPSW, type.flags1, type.flags2);
    const int i = place(trap, 0, 0, 0);
    player(0, 0, 3);
    for (int f = 0; f < 3; f++) ROOMOB_updateall();
    // The state is in hundredths of a unit and grows by 25 a frame, so three frames make 75. This
    // routine moves the trap along x and against z by the same amount, 0.75.
    EXPECT_FLOAT_EQ(roomobjects[i].state, 75.0f);
    EXPECT_FLOAT_EQ(roomobjects[i].position[0], 0.75f);
    EXPECT_FLOAT_EQ(roomobjects[i].position[2], -0.75f);
    for (int f = 0; f < 3; f++) ROOMOB_updateall();
    // The fourth frame reaches 100, the travel of 1 unit, and the next two must not go past it.
    EXPECT_FLOAT_EQ(roomobjects[i].state, 100.0f);
    const std::string log = readfile(dir / "debug.log");
    EXPECT_NE(log.find("\n spike morphval up 25.000000"), std::string::npos);
    EXPECT_NE(log.find("\n spike morphval up 50.000000"), std::string::npos);
    cc[1].position[2] = 100;
    for (int f = 0; f < 5; f++) ROOMOB_updateall();
    EXPECT_FLOAT_EQ(roomobjects[i].state, 0.0f);
}

TEST_F(RoomObjects, PillarGrowsFrom3To23AndStartsOver)
{
    const int pillar = addtype("pillar", RO_PILLAR);
    const int i = place(pillar, 0, 0, 0);
    std::vector<int> seen;
    // The counts 3 to 23 are 21 values, so seeing the start over takes 22 changes; 220 draws allow
    // about ten for each.
    for (int d = 0; d < 220; d++)
    {
        // A null mesh lets the count move on without any ring being built.
        ROOMOB_pillar(i, nullptr);
        if (seen.empty() || seen.back() != (int)roomobjects[i].flags1)
            seen.push_back((int)roomobjects[i].flags1);
    }
    ASSERT_GE(seen.size(), 22u);
    EXPECT_EQ(seen[0], 3);
    EXPECT_EQ(seen[20], 23);
    EXPECT_EQ(seen[21], 3);

    // A ring of n segments over a 48-vertex mesh; a smaller mesh keeps its shape.
    Mesh m{};
    Float3 verts[48] = {};
    VertexTex tex[48] = {};
    m.vertices = verts;
    m.tex = tex;
    // The largest ring, of 23 segments, takes 24 pairs of vertices, which is 48. That is the size
    // a mesh must have.
    m.noofvertices = 48;
    // Four segments take five pairs, vertices 0 and 1 up to 8 and 9, a quarter turn apart at
    // radius 10. Vertex 3 belongs to the second pair and vertex 8 opens the fifth, which lies on
    // the first again. The texture's u runs from 1 down to 0 over the same pairs, which is why the
    // closing pair needs vertices of its own.
    roomobjects[i].flags1 = 4.0f;
    roomobjects[i].flags2 = 0.0f;
    ROOMOB_pillar(i, &m);
    EXPECT_NEAR(verts[0].z, 10.0f, 1e-4f);
    EXPECT_NEAR(verts[3].x, -10.0f, 1e-4f) << "a quarter turn";
    EXPECT_NEAR(verts[8].z, 10.0f, 1e-4f) << "the last pair closes the ring";
    EXPECT_FLOAT_EQ(tex[8].u, 0.0f);
    EXPECT_FLOAT_EQ(tex[0].u, 1.0f);
    // Ten vertices would hold a ring of four segments but not the larger ones that follow, so such
    // a mesh is left untouched.
    Float3 small[10] = {};
    m.vertices = small;
    m.noofvertices = 10;
    ROOMOB_pillar(i, &m);
    EXPECT_FLOAT_EQ(small[0].z, 0.0f);
}

TEST_F(RoomObjects, PhysicsCubesHoldThePointStrictlyInTheirRoom)
{
    const int cube = addtype("cube", RO_PHYSICSCUBE, 0.0f);
    const int crush = addtype("crush", RO_PHYSICSCUBE, 1.0f);
    for (int t : {cube, crush})
    {
        // The box is given around the object's own place and under index 1, the first frame.
        // Placed at 100, it reaches from 95 to 105 on x.
        objectstatics[t].framemin[1] = Float3{-5, 0, -5};
        objectstatics[t].framemax[1] = Float3{5, 10, 5};
    }
    place(cube, 100, 0, 0, 0, 1);
    place(cube, 100, 0, 0, 1, 1);
    place(crush, 0, 0, 0, 2, 1);
    ROOMOB_physicscubes(100, 4, 0, 1);
    // The kind is the first flag of the type that holds the point, 0 for the cube and 1 for crush,
    // so -1 has to stand for no cube at all.
    EXPECT_EQ(physicscubekind, 0);
    EXPECT_EQ(physicscubecount, 20);
    // Measured from the top of the box: 10 - 4 = 6.
    EXPECT_FLOAT_EQ(physicscubedepth, 6.0f);
    ROOMOB_physicscubes(105, 4, 0, 1);
    EXPECT_EQ(physicscubekind, -1) << "on the face is outside";
    // The same point as in the first call, so only the room can make the difference.
    ROOMOB_physicscubes(100, 4, 0, 0);
    EXPECT_EQ(physicscubekind, -1) << "another room";
    ROOMOB_physicscubes(0, 1, 0, 1);
    EXPECT_EQ(physicscubekind, 1);
}

TEST_F(RoomObjects, MeshesLoadTheirFramesAndRefuseAFrameOfOtherCounts)
{
    // Writes a mesh of one triangle with corners (1, 1, 1), (s, 1, 1) and (1, 1, 2s), so its
    // largest x tells which file a frame came from. With extra it has a second triangle, and so
    // other counts of vertices and faces.
    auto tri = [](const std::string& path, float s, bool extra)
    {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream f(path);
        f << "Named Object: \"x\"\nTri-mesh, Vertices: " << (extra ? 6 : 3)
          << "    Faces: " << (extra ? 2 : 1) << "\nVertex list:\n";
        f << "Vertex 0: X: 1 Y: 1 Z: 1\nVertex 1: X: " << s << " Y: 1 Z: 1\nVertex 2: X: 1 Y: 1 Z: " << 2 * s
          << "\n";
        if (extra) f << "Vertex 3: X: 1 Y: 2 Z: 1\nVertex 4: X: 1 Y: 2 Z: 2\nVertex 5: X: 2 Y: 2 Z: 1\n";
        f << "Face list:\nFace 0: A: 0 B: 1 C: 2\n";
        if (extra) f << "Face 1: A: 3 B: 4 C: 5\n";
        f << "Texture 0: 0 0 0 1 0 1 1\n";
        if (extra) f << "Texture 1: 0 0 0 1 0 1 1\n";
    };
    // "flap" has three frames, the second with other counts; "tree" three levels of detail.
    tri("data/cobjects/asc/flap1.asc", 2, false);
    tri("data/cobjects/asc/flap2.asc", 3, true);
    tri("data/cobjects/asc/flap3.asc", 4, false);
    tri("data/cobjects/asc/treenear/tree1.asc", 5, false);
    tri("data/cobjects/asc/treemed/tree1.asc", 6, false);
    tri("data/cobjects/asc/treefar/tree1.asc", 7, false);
    TypeLine flap{"flap", "ani", 0, 0, 0, 0};
    flap.frames = 3;
    TypeLine tree{"tree", "spin", 0, 0, 0, 0};
    tree.lods = 3;
    readtypes({flap, tree});
    ROOMOB_loadmeshes();
    const ObjectType& f = objectstatics[1];
    ASSERT_NE(f.meshverts[0], nullptr);
    EXPECT_EQ(f.mesh[0].noofvertices, 3);
    // The frames lie one behind the other with three vertices each, so frame k starts at (k - 1) *
    // 3.
    auto largestx = [](const Float3* frames, int k)
    {
        float m = 0;
        for (int i = 0; i < 3; i++) m = std::max(m, frames[(k - 1) * 3 + i].x);
        return m;
    };
    EXPECT_FLOAT_EQ(largestx(f.meshverts[0], 2), 2.0f) << "frame 2 refused: frame 1 stands in";
    EXPECT_FLOAT_EQ(largestx(f.meshverts[0], 3), 4.0f);
    // All the coordinates are 1 or more, so a box started from zeros would wrongly reach down to
    // 0.
    EXPECT_FLOAT_EQ(f.framemin[1].x, 1.0f) << "the first vertex starts the box";
    // The longest side of the box: x goes from 1 to 2 and z from 1 to 4, which gives 3.
    EXPECT_FLOAT_EQ(f.framelargest[1], 3.0f);
    const ObjectType& t = objectstatics[2];
    // The near, medium and far files were written with 5, 6 and 7 as their largest x, so level l
    // must show 5 + l; a level read from another's folder would be noticed.
    for (int l = 0; l < 3; l++)
    {
        ASSERT_NE(t.meshverts[l], nullptr) << l;
        EXPECT_FLOAT_EQ(largestx(t.meshverts[l], 1), 5.0f + l);
    }
    EXPECT_NE(readfile(dir / "debug.log").find("has 6 vertices, frame 1 has 3"), std::string::npos);
    ROOMOB_freemeshes();
    // The pointer is cleared as the mesh is freed, so TearDown can call ROOMOB_freemeshes again.
    EXPECT_EQ(objectstatics[1].meshverts[0], nullptr);
}
