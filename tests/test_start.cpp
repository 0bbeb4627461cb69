// Tests of the game start and the level lifecycle: the level information file and its triggers,
// the panel masks, a sample world's load building its caches once and reading them afterwards,
// and the level end leaving no tracked block behind.
#include "game/start.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/mesh.h"
#include "core/oswin.h"
#include "core/settings.h"
#include "core/globals.h"
#include "ui/config.h"
#include "world/rooms.h"

namespace fs = std::filesystem;

namespace
{
// A unique temp folder that the test runs in; removed (and the old working folder restored) at
// the end.
class TempFolder
{
  public:
    // Changes the working folder of the whole process, so the relative paths the tests use, such
    // as "long.txt" or "debug.log", resolve inside the new folder until the destructor runs.
    TempFolder()
    {
        // mkdtemp writes the unique suffix over the six X characters, so the template has to be a
        // writable array rather than a pointer to a literal.
        char tmpl[] = "/tmp/gw_start_XXXXXX";
        char* made = mkdtemp(tmpl);
        EXPECT_NE(made, nullptr);
        dir = made ? made : "/tmp";
        old = fs::current_path();
        fs::current_path(dir);
    }
    // The order matters: the log may be a file in this folder, so it is closed first, and the
    // process steps out of the folder before deleting it. Tests that opened no log, or closed it
    // themselves, come through here too, so LOG_close has to accept that.
    ~TempFolder()
    {
        LOG_close();
        fs::current_path(old);
        // With an error code argument remove_all reports failure through it instead of throwing,
        // which a destructor must not let escape.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
    fs::path old;
};

// Makes the parent folders first, so a test can name a nested path directly. The stream is a
// temporary that closes at the end of its statement, so the text is on disk before the caller
// loads it.
void writefile(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// "LevelInfo.txt"

TEST(LevelInfo, TitleAndTriggerCount)
{
    TempFolder tmp;
    struct Case
    {
        const char* name;
        const char* text; // null: no file
        const char* title;
        // The count expected back, which is 0 for whatever is refused: -5, 2000000000 and "many"
        // all give 0 while the title "A" is still kept.
        int count;
    } cases[] = {
        {"plain", "LevelName /The Keep/\nTriggers 12\n", "The Keep", 12},
        {"percent breaks the line", "L /First%Second/ T 3", "First\rSecond", 3},
        {"no file", nullptr, "", 0},
        {"zero triggers", "L /A/ T 0", "A", 0},
        {"negative count refused", "L /A/ T -5", "A", 0},
        {"huge count refused", "L /A/ T 2000000000", "A", 0},
        {"count not a number", "L /A/ T many", "A", 0},
        {"no closing slash takes the rest", "L /Title T 4\n", "Title T 4\n", 0},
    };
    for (const Case& c : cases)
    {
        // The index comes from the address of the element, so the loop has to run by reference.
        // Each case gets its own name, li_0.txt, li_1.txt and so on, so the case without a file
        // cannot pick up one left by an earlier case.
        std::string path = std::string("li_") + std::to_string(&c - cases) + ".txt";
        if (c.text) writefile(tmp.dir / path, c.text);
        EXPECT_EQ(LEVEL_readlevelinfo(path.c_str()), c.count) << c.name;
        EXPECT_STREQ(leveltitle, c.title) << c.name;
    }
}

TEST(LevelInfo, OverlongTitleIsCut)
{
    // The title is cut to LEVELTITLE_MAX - 1 characters plus the terminator, yet the count 7
    // behind it must still be found. The reader therefore has to go on to the closing slash and
    // not stop where the copy is full.
    TempFolder tmp;
    std::string title(3000, 'x');
    writefile(tmp.dir / "long.txt", "L /" + title + "/ T 7");
    EXPECT_EQ(LEVEL_readlevelinfo("long.txt"), 7);
    EXPECT_EQ(strlen(leveltitle), (size_t)LEVELTITLE_MAX - 1);
}

TEST(LevelInfo, TriggersAllOffAndZeroAllocatesNothing)
{
    // Tracking is switched on over an emptied slot table, so the mallocnum checks below see just
    // the blocks made by this test. The old setting is put back at the end because it is a global
    // shared with other tests.
    int saved = memorytracking;
    memorytracking = 1;
    OSWIN_clearslots();

    LEVEL_maketriggers(12);
    ASSERT_NE(triggers, nullptr);
    EXPECT_EQ(notriggers, 12);
    for (int i = 0; i < 12; i++) EXPECT_EQ(triggers[i].state, 0) << i;
    // All 12 records share a single tracked block; one allocation per trigger would give 12 here.
    EXPECT_EQ(mallocnum, 1);
    // Pins the record layout at 16 bytes, so 12 triggers take 192 bytes. Adding a field to the
    // record fails here.
    EXPECT_EQ(sizeof(TriggerRecord), 16u);

    // A new level's triggers replace the old ones; a count of 0 leaves none and nothing tracked.
    LEVEL_maketriggers(0);
    EXPECT_EQ(triggers, nullptr);
    EXPECT_EQ(notriggers, 0);
    EXPECT_EQ(mallocnum, 0);

    // A negative count is handled like 0: no array and no tracked block.
    LEVEL_maketriggers(-3);
    EXPECT_EQ(triggers, nullptr);
    LEVEL_freetriggers(); // nothing to free: no crash, still none
    EXPECT_EQ(mallocnum, 0);
    memorytracking = saved;
}

TEST(PanelMasks, SizesFollowThePanelOption)
{
    // Each mask file is filled with its own byte, 0x11, 0x22 or 0x33, so the loaded data shows
    // which file it came from.
    TempFolder tmp;
    std::string big(SMASKNRG_BYTES, '\x11');
    writefile(tmp.dir / "data/panel/smasknrg.raw", big);
    writefile(tmp.dir / "data/panel/smaskbar.raw", std::string(SMASKBAR_BYTES, '\x22'));
    // The small bar lives in the panel\ subfolder; a longer file is read only up to the mask size.
    writefile(tmp.dir / "data/panel/panel/smaskbar.raw", std::string(SMASKBAR_SMALL_BYTES + 100, '\x33'));

    int saved = memorytracking;
    memorytracking = 1;
    OSWIN_clearslots();
    int savedpanel = optbigpanel;
    // Both settings are run in one test. The masks are freed at the end of each pass, so the
    // second pass starts with no tracked blocks and its final count of 0 is its own.
    for (int bigpanel : {1, 0})
    {
        optbigpanel = bigpanel;
        LEVEL_loadpanelmasks();
        ASSERT_NE(smasknrg, nullptr);
        ASSERT_NE(smaskbar, nullptr);
        EXPECT_EQ(smasknrg[SMASKNRG_BYTES - 1], 0x11);
        // The last byte of the mask is checked because it is right only if the read reached the
        // full size for this panel option. A big panel expects 0x22 from data/panel, a small one
        // 0x33 from the subfolder.
        int barbytes = bigpanel ? SMASKBAR_BYTES : SMASKBAR_SMALL_BYTES;
        EXPECT_EQ(smaskbar[barbytes - 1], bigpanel ? 0x22 : 0x33);
        // Looks the block up by address in the tracking table: it must be there exactly once,
        // under the label "smaskbar".
        int found = 0;
        for (int i = 0; i < MAXMALLOCSLOTS; i++)
            if (mallocslots[i].block == smaskbar)
            {
                EXPECT_STREQ(mallocslots[i].label, "smaskbar");
                found++;
            }
        EXPECT_EQ(found, 1);
        LEVEL_freepanelmasks();
        EXPECT_EQ(smasknrg, nullptr);
        EXPECT_EQ(mallocnum, 0);
    }
    optbigpanel = savedpanel;
    memorytracking = saved;
}

// ---------------------------------------------------------------------------------------------
// Loading a sample world

namespace
{
// A copy of the sample content in a temp folder, with the world's ready\ folder holding only
// the room sources, and the load stages run against it.
class WorldLoad : public ::testing::Test
{
  protected:
    // Prepares the folder and the globals but loads nothing, so each test chooses which stages to
    // run. The caches must go before the first load, or that load could read them instead of
    // building from the sources.
    void SetUp() override
    {
        fs::copy(GW_CONTENT_DIR, tmp.dir, fs::copy_options::recursive);
        readydir = findready();
        ASSERT_FALSE(readydir.empty()) << "no ready folder in the sample world";
        // Start from the sources only.
        for (auto& e : fs::directory_iterator(readydir))
        {
            std::string ext = e.path().extension().string();
            if (ext == ".msh" || ext == ".col" || ext == ".blk" || ext == ".mul") fs::remove(e.path());
        }
        LOG_open("debug.log");
        savedtracking = memorytracking;
        // Switched on before any stage runs, so blocks allocated during the load are counted and
        // can be checked against 0 after the level end.
        memorytracking = 1;
        strcpy(savedworld, worldname);
        strcpy(worldname, "OLDMOGALATH");
        // Comes before every stage A run in these tests; a test that loads again after
        // GAME_freelevel has to repeat it.
        START_setgamedefaults();
    }
    void TearDown() override
    {
        // Frees a level the test left running. The room counts and screen numbers are then zeroed
        // by hand, so a later test in the same process does not see rooms of this world.
        if (loaded) GAME_freelevel();
        memorytracking = savedtracking;
        strcpy(worldname, savedworld);
        noofroommeshes = 0;
        noofrooms = 0;
        currentscreen = 0;
        nextscreen = 0;
    }

    // Compares folder names without regard to case but returns the path as spelled on disk, which
    // a case-sensitive file system needs. An empty path means not found, and SetUp stops on it.
    fs::path findready()
    {
        fs::path world = tmp.dir / "data" / "World";
        if (!fs::exists(world)) return {};
        for (auto& w : fs::directory_iterator(world))
        {
            std::string n = w.path().filename().string();
            // The cast to unsigned char is needed because toupper is undefined for negative char
            // values.
            for (auto& ch : n) ch = (char)toupper((unsigned char)ch);
            if (n != "OLDMOGALATH") continue;
            for (auto& e : fs::directory_iterator(w.path()))
            {
                std::string f = e.path().filename().string();
                for (auto& ch : f) ch = (char)tolower((unsigned char)ch);
                if (f == "ready") return e.path();
            }
        }
        return {};
    }

    // Runs the stages in their fixed order, A to D and then the OSWIN part. Tests that look just
    // at rooms and their caches call stage A alone.
    void loadlevel()
    {
        START_InitLevelA();
        START_InitLevelB();
        START_InitLevelC();
        START_InitLevelD();
        OSWIN_InitLevel();
        loaded = true;
    }

    // File name (lower case) to its last write time, for every cache file in ready\.
    std::map<std::string, fs::file_time_type> caches()
    {
        // Keys are the names as they stand on disk. Comparing two such maps reveals an added or
        // removed cache, and also a rewritten one through its write time, even if its bytes are
        // the same.
        std::map<std::string, fs::file_time_type> m;
        for (auto& e : fs::directory_iterator(readydir))
        {
            std::string ext = e.path().extension().string();
            if (ext == ".msh" || ext == ".col" || ext == ".blk" || ext == ".mul")
                m[e.path().filename().string()] = fs::last_write_time(e.path());
        }
        return m;
    }

    // As a member it is built before SetUp and destroyed after TearDown, so files written by
    // GAME_freelevel in TearDown still land in the temp folder.
    TempFolder tmp;
    fs::path readydir;
    // True while a level is live and TearDown has to free it. A test that frees its last level
    // itself must clear this.
    bool loaded = false;
    int savedtracking = 0;
    char savedworld[64] = {};
};

// What a room load gives, for comparing a load from the sources with one from the caches.
struct RoomShape
{
    int vertices, faces, groups;
    std::vector<float> values;   // positions and UVs
    std::vector<int> texids;     // first texture id per vertex
    std::vector<int> faceidx;    // group-local face indices
    std::vector<int> adjacency;  // face neighbours
    std::vector<int> groupcount; // per group: vertices, faces, multi-texture mode
    std::vector<int> cells;      // collision cell entry counts
};

// Copies everything out of the global mesh and room arrays, so the result stays usable after
// GAME_freelevel has released them and can be compared with a later load.
RoomShape shapeof(int m)
{
    const Mesh& mesh = roommesh[m];
    RoomShape s{mesh.noofvertices, mesh.nooffaces, mesh.maxtextures, {}, {}, {}, {}, {}, {}};
    for (int i = 0; i < mesh.noofvertices; i++)
    {
        // Each vertex adds seven values: x, y, z, u, v, u2, v2. A mismatch reported at value 16 is
        // therefore vertex 2 (16 / 7), offset 2, its z.
        s.values.insert(s.values.end(), {mesh.vertices[i].x, mesh.vertices[i].y, mesh.vertices[i].z});
        s.values.insert(s.values.end(), {mesh.tex[i].u, mesh.tex[i].v, mesh.tex[i].u2, mesh.tex[i].v2});
        s.texids.push_back(mesh.tex[i].texid);
    }
    for (int i = 0; i < 3 * mesh.nooffaces; i++)
    {
        s.faceidx.push_back(mesh.faces[i]);
        // Without an adjacency array, -2 fills the slots, so the vector still has three entries
        // per face.
        s.adjacency.push_back(mesh.adjfaces ? mesh.adjfaces[i] : -2);
    }
    // The multi-texture mode of an empty group is never used; only groups with faces are compared.
    for (int g = 0; g < mesh.maxtextures; g++)
        s.groupcount.insert(s.groupcount.end(), {mesh.texvertcount[g], mesh.texfacecount[g],
                                                 mesh.texfacecount[g] > 0 ? mesh.multitexmode[g] : 0});
    // Flattens the grid with z running fastest. Only the number of entries per cell is kept, not
    // which faces they are.
    for (int x = 0; x < COLL_GRIDX; x++)
        for (int y = 0; y < COLL_GRIDY; y++)
            for (int z = 0; z < COLL_GRIDZ; z++) s.cells.push_back(Room[m].collisioncount[x][y][z]);
    return s;
}
} // namespace

TEST_F(WorldLoad, FirstLoadBuildsEveryCacheSecondBuildsNone)
{
    START_InitLevelA();
    loaded = true;
    // Without this, a load that found no rooms would pass every loop below without checking
    // anything.
    ASSERT_GT(noofroommeshes, 0);
    std::vector<RoomShape> built;
    for (int m = 0; m < noofroommeshes; m++) built.push_back(shapeof(m));

    // Every room now has its mesh, adjacency and grid caches.
    auto first = caches();
    // The ".mul" cache is not asked for here; the test that gives a room a second-UV companion
    // covers it.
    for (int m = 0; m < noofroommeshes; m++)
        for (const char* ext : {".msh", ".col", ".blk"})
        {
            std::string name = std::string(Room[m].name) + ext;
            bool found = false;
            for (auto& [file, when] : first)
                if (strcasecmp(file.c_str(), name.c_str()) == 0) found = true;
            EXPECT_TRUE(found) << name;
        }
    GAME_freelevel();
    loaded = false;

    START_setgamedefaults();
    START_InitLevelA();
    loaded = true;
    // Map equality covers names and write times, so this fails both on an extra file and on a
    // cache written again.
    EXPECT_EQ(caches(), first) << "the second load rewrote a cache";
    ASSERT_EQ((int)built.size(), noofroommeshes);
    for (int m = 0; m < noofroommeshes; m++)
    {
        RoomShape again = shapeof(m);
        EXPECT_EQ(again.vertices, built[m].vertices) << m;
        EXPECT_EQ(again.faces, built[m].faces) << m;
        EXPECT_EQ(again.groups, built[m].groups) << m;
        EXPECT_EQ(again.texids, built[m].texids) << "room " << m;
        EXPECT_EQ(again.faceidx, built[m].faceidx) << "room " << m;
        EXPECT_EQ(again.adjacency, built[m].adjacency) << "room " << m;
        EXPECT_EQ(again.groupcount, built[m].groupcount) << "room " << m;
        EXPECT_EQ(again.cells, built[m].cells) << "room " << m;
        // Sizes are asserted first because the loop below indexes both vectors. The tolerance
        // grows with the value: for 500 it is 0.000001 + 0.0005 = 0.000501. The integer data above
        // must match exactly.
        ASSERT_EQ(again.values.size(), built[m].values.size()) << m;
        for (size_t i = 0; i < again.values.size(); i++)
            ASSERT_NEAR(again.values[i], built[m].values[i], 1e-6 + 1e-6 * std::fabs(built[m].values[i]))
                << "room " << m << " value " << i;
    }
}

// The first load is there just to produce the caches. With the ".msh" kept and the other two
// deleted, the second load shows that a present mesh cache does not hide the loss of its
// companions.
TEST_F(WorldLoad, MissingCollisionCachesAreRebuiltBesideAMesh)
{
    START_InitLevelA();
    GAME_freelevel();
    for (auto& e : fs::directory_iterator(readydir))
    {
        std::string ext = e.path().extension().string();
        if (ext == ".col" || ext == ".blk") fs::remove(e.path());
    }
    START_setgamedefaults();
    START_InitLevelA();
    loaded = true;
    for (int m = 0; m < noofroommeshes; m++)
    {
        EXPECT_NE(roommesh[m].adjfaces, nullptr) << m;
        std::string name = Room[m].name;
        bool col = false, blk = false;
        for (auto& e : fs::directory_iterator(readydir))
        {
            std::string f = e.path().filename().string();
            // The result is gathered with |= over the whole folder, so a later file that does not
            // match cannot clear an earlier hit.
            col |= strcasecmp(f.c_str(), (name + ".col").c_str()) == 0;
            blk |= strcasecmp(f.c_str(), (name + ".blk").c_str()) == 0;
        }
        EXPECT_TRUE(col) << name;
        EXPECT_TRUE(blk) << name;
    }
}

namespace
{
// Reads the bytes unchanged; a file that cannot be opened gives an empty string.
std::string readtext(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Changes the first match only. The assertion returns from this helper alone: the file is then
// left as it was and the calling test carries on with the failure recorded.
void replacefirst(const fs::path& p, const std::string& from, const std::string& to)
{
    std::string t = readtext(p);
    size_t at = t.find(from);
    ASSERT_NE(at, std::string::npos) << p << " has no " << from;
    t.replace(at, from.size(), to);
    std::ofstream(p, std::ios::binary) << t;
}
} // namespace

// Room 0 gets a second-UV companion (second names differ for the walls), and its floor a
// reflective surface; room 1 stays a plain room with the same reflective floor.
TEST_F(WorldLoad, SecondTextureSetAndReflectiveGroups)
{
    fs::path world = readydir.parent_path();
    replacefirst(world / "surfaces.txt", "* metal &metalplate.bmp no 100 60 no no",
                 "* metal &metalplate.bmp no 100 60 no yes");
    for (const char* room : {"room0", "room1"})
        replacefirst(world / "Rooms" / room / "tnames.txt", "1 floor1.bmp", "1 &metalplate.bmp");
    std::string names = readtext(world / "Rooms" / "room0" / "tnames.txt");
    // The 9 is the length of "Room_name", so the text starts right after the keyword. Blanks are
    // then skipped and the name is cut at the next white space: "Room_name  hall" followed by a
    // line end gives "hall".
    std::string first = names.substr(names.find("Room_name") + 9);
    std::string roomname = first.substr(first.find_first_not_of(" \t"));
    roomname = roomname.substr(0, roomname.find_first_of(" \t\r\n"));
    // The companion is a plain copy of the room's own source, so the two have the same geometry
    // and differ just in their texture names.
    fs::copy_file(readydir / (roomname + ".asc"), readydir / (roomname + "_m_.asc"),
                  fs::copy_options::overwrite_existing);
    // The 11 is the length of "0 wall1.bmp". The names were read after the floor was swapped, so
    // the floor has the same name in both sets and only texture 0 differs.
    std::ofstream(world / "Rooms" / "room0" / "tnames_m_.txt", std::ios::binary)
        << names.replace(names.find("0 wall1.bmp"), 11, "0 tiles16.bmp");

    // Run after each of the three loads, so built, read and rebuilt rooms must meet the same
    // expectations. The label goes into the failure messages and also selects the extra check for
    // "read".
    auto check = [&](const char* when)
    {
        const Mesh& multi = roommesh[0];
        EXPECT_EQ(multi.secondtex, 1) << when;
        if (strcmp(when, "read") == 0)
        {
            EXPECT_EQ(Room[0].texnamecount, multi.maxtextures) << when;
        }
        const Mesh& plain = roommesh[1];
        EXPECT_EQ(plain.secondtex, 0) << when;
        for (const Mesh* m : {&multi, &plain})
            for (int g = 0; g < m->maxtextures; g++)
            {
                if (m->texfacecount[g] == 0) continue;
                bool reflective = strcmp(m->grouptexnames[g], "data\\textures\\&metalplate.bmp") == 0 ||
                                  strcmp(m->grouptexnames[g], "data\\textures\\&waterpool.bmp") == 0;
                bool differs = strcmp(m->grouptexnames[g], m->grouptexnames2[g]) != 0;
                // Reflective wins over differing names. In room 0 the floor expects 2 and the
                // group whose second name became tiles16.bmp expects 1; in room 1, which has no
                // second set, groups that are not reflective expect -1.
                int want = reflective ? 2 : (m == &multi && differs) ? 1 : -1;
                EXPECT_EQ(m->multitexmode[g], want) << when << " room " << (m == &multi ? 0 : 1) << " group "
                                                    << g << " " << m->grouptexnames[g];
                if (reflective)
                {
                    EXPECT_EQ(m->tesspasses[g], 1) << when;
                }
            }
    };

    START_InitLevelA();
    // Stays set through the free and reload pairs below, because the last load is left for
    // TearDown to free.
    loaded = true;
    check("built");
    RoomShape built = shapeof(0);
    auto first_caches = caches();
    EXPECT_TRUE(first_caches.count(roomname + ".mul")) << "the companion's second UVs are cached";
    EXPECT_TRUE(fs::exists(world / "Rooms" / "room0" / "tnames_multi.txt"));
    GAME_freelevel();

    START_setgamedefaults();
    START_InitLevelA();
    check("read");
    EXPECT_EQ(caches(), first_caches);
    EXPECT_EQ(shapeof(0).values.size(), built.values.size());
    EXPECT_EQ(shapeof(0).groupcount, built.groupcount);
    GAME_freelevel();

    // A lost ".mul" beside its ".msh" rebuilds the room instead of reading a file that is not there.
    fs::remove(readydir / (roomname + ".mul"));
    // The ".msh" is still there, so the load must notice the missing ".mul" by itself. The values
    // are then compared with those of the very first build.
    START_setgamedefaults();
    START_InitLevelA();
    check("rebuilt");
    EXPECT_TRUE(fs::exists(readydir / (roomname + ".mul")));
    RoomShape again = shapeof(0);
    ASSERT_EQ(again.values.size(), built.values.size());
    for (size_t i = 0; i < again.values.size(); i++)
        ASSERT_NEAR(again.values[i], built.values[i], 1e-6 + 1e-6 * std::fabs(built.values[i])) << i;
}

TEST_F(WorldLoad, LevelEndLeavesNoTrackedBlockAndCanRunTwice)
{
    loadlevel();
    EXPECT_GT(mallocnum, 0);
    EXPECT_NE(triggers, nullptr) << "the sample world's LevelInfo.txt has triggers";
    EXPECT_NE(smasknrg, nullptr);
    EXPECT_EQ(levelstartflag, 1);

    // A larger room count from the link file must not make the level end free meshes stage A
    // never loaded.
    noofrooms = noofroommeshes + 5;
    GAME_freelevel();
    // Cleared here because the test ends the level a second time itself, and TearDown should not
    // add a third.
    loaded = false;
    EXPECT_EQ(mallocnum, 0);
    EXPECT_EQ(OSWIN_untrackedcount(), 0);
    EXPECT_EQ(triggers, nullptr);
    EXPECT_EQ(notriggers, 0);
    EXPECT_EQ(smasknrg, nullptr);
    EXPECT_EQ(smaskbar, nullptr);
    // The pointers must be null and not merely freed, since the second level end below goes over
    // the same state.
    for (int m = 0; m < noofroommeshes; m++)
    {
        EXPECT_EQ(roommesh[m].vertices, nullptr) << m;
        EXPECT_EQ(roommesh[m].adjfaces, nullptr) << m;
        EXPECT_EQ(roommesh[m].facenormals, nullptr) << m;
    }

    // The level end wrote the room lights back; ending again frees nothing a second time and
    // leaves them as they are.
    fs::path lights = readydir.parent_path() / "portal" / "roomlite.txt";
    ASSERT_TRUE(fs::exists(lights));
    // Reads the file afresh on each call, so the text before and after the second level end can be
    // compared.
    auto text = [&]
    {
        std::ifstream in(lights);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    std::string written = text();
    GAME_freelevel();
    EXPECT_EQ(mallocnum, 0);
    EXPECT_EQ(text(), written);
}

TEST_F(WorldLoad, LevelLoadWritesNoWarning)
{
    loadlevel();
    GAME_freelevel();
    loaded = false;
    // Closed before reading so that buffered lines reach the file. The level has already been
    // freed, so warnings from the level end are caught as well as those from the load.
    LOG_close();
    std::ifstream in(tmp.dir / "debug.log");
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
}
