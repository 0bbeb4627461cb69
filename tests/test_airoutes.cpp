// test_airoutes.cpp: the routes between AI points: "AI.txt" as the build writes it, the
// renumbering of the points with their room lists, the read into the header and route tables with
// its refusals, and the route search against the exhaustive depth-first search it replaces.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/mesh.h"
#include "core/oswin.h"
#include "core/roomtable.h"
#include "core/settings.h"
#include "game/airoutes.h"
#include "game/roomobjects.h"
#include "game/start.h"

namespace fs = std::filesystem;

namespace
{
std::string readfile(const fs::path& p)
{
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A wall of two triangles across x = at, z from -50 to 50, y from -100 to 100.
struct Wall
{
    Float3 v[4];
    uint32_t tf[6] = {0, 1, 2, 0, 2, 3};
    Mesh mesh{};
    explicit Wall(float at)
    {
        v[0] = Float3{at, -100, -50};
        v[1] = Float3{at, 100, -50};
        v[2] = Float3{at, 100, 50};
        v[3] = Float3{at, -100, 50};
        mesh.vertices = v;
        mesh.noofvertices = 4;
        mesh.truefaces = tf;
        mesh.nooffaces = 2;
    }
};

// The search the routes were first built with: depth first from every first hop, entering a
// point again whenever the current point's distance is below the one it was entered at.
void exhaustivesearch(int node, float d, int origin, int first)
{
    const int n = aipointbuildsize;
    aipointdepths[node] = d;
    for (int j = 0; j < n; j++)
    {
        if (j == node || roomobjects[j].type != ROOMOB_AIPOINTTYPE) continue;
        const float l = aipointlinx[(size_t)node * n + j];
        if (l > 0.0f && d < aipointdepths[j] && l < aipointlinklimit)
            exhaustivesearch(j, d + l, origin, first);
    }
    if (d < aipointbestdepths[(size_t)origin * n + node])
    {
        aipointbestdepths[(size_t)origin * n + node] = d;
        aipointvias[(size_t)origin * n + node] = first;
    }
}

// The routes of every origin as "destination via" text, one line per origin.
std::vector<std::string> routetext()
{
    const int n = aipointbuildsize;
    std::vector<std::string> rows;
    for (int i = 0; i < n; i++)
    {
        std::string r;
        for (int j = 0; j < n; j++)
            if (aipointbestdepths[(size_t)i * n + j] != AIROUTE_NONE)
                r += std::to_string(j) + ">" + std::to_string(aipointvias[(size_t)i * n + j]) + " ";
        rows.push_back(r);
    }
    return rows;
}

// Both searches over the same links; the routes of each.
void bothsearches(std::vector<std::string>& mine, std::vector<std::string>& theirs)
{
    const int n = aipointbuildsize;
    auto clear = [&]
    {
        for (size_t e = 0; e < (size_t)n * n; e++)
        {
            aipointbestdepths[e] = AIROUTE_NONE;
            aipointvias[e] = -1;
        }
    };
    clear();
    for (int i = 0; i < n; i++) AIROUTE_search(i);
    mine = routetext();
    clear();
    for (int i = 0; i < n; i++)
    {
        for (int k = 0; k < n; k++) aipointdepths[k] = AIROUTE_NONE;
        for (int j = 0; j < n; j++)
        {
            const float l = aipointlinx[(size_t)i * n + j];
            if (j == i || !(l > 0.0f)) continue;
            aipointdepths[i] = 0.0f;
            if (l < aipointlinklimit) exhaustivesearch(j, l, i, j);
        }
    }
    theirs = routetext();
}
} // namespace

class AiRoutes : public ::testing::Test
{
  protected:
    fs::path dir, olddir;
    Wall wall{106.0f}, nowall{1e6f};
    std::vector<float> linx, depths, best;
    std::vector<int> vias;
    void SetUp() override
    {
        olddir = fs::current_path();
        dir = fs::temp_directory_path() / ("gw_airoutes_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
        LOG_open((dir / "debug.log").string().c_str());
        SETTINGS_defaults();
        strcpy(worldname, "TESTW");
        aipointlinklimit = 200.0f;
        memset(objectstatics, 0, sizeof objectstatics);
        noofobjectstatics = 2;
        strcpy(objectstatics[1].name, "lamp");
        strcpy(objectstatics[2].name, "aipoint");
        objectstatics[1].scale = objectstatics[2].scale = 1.0f;
        noofroomobjects = 0;
        for (int r = 0; r < 3; r++)
        {
            memset(&Room[r], 0, sizeof Room[r]);
            for (int k = 0; k < ROOM_MAXPORTALS; k++) Room[r].linkroom[k] = -1;
            Room[r].mesh = &nowall.mesh;
            fs::create_directories(dir / "data" / "World" / "TESTW" / "Rooms" / ("room" + std::to_string(r)));
        }
        noofrooms = 3;
        noofroommeshes = 1;
    }
    void TearDown() override
    {
        AIROUTE_free();
        aipointlinx = aipointdepths = aipointbestdepths = nullptr;
        aipointvias = nullptr;
        aipointbuildsize = 0;
        noofroomobjects = 0;
        noofobjectstatics = 0;
        for (int r = 0; r < 3; r++) memset(&Room[r], 0, sizeof Room[r]);
        noofrooms = 0;
        noofroommeshes = 0;
        LOG_close();
        fs::current_path(olddir);
        fs::remove_all(dir);
    }
    void point(float x, float z, int id = 0, int room = 0, int type = ROOMOB_AIPOINTTYPE)
    {
        ROOMOB_create(type, x, 30.0f, z, id, 0.0f, room);
    }
    std::string build()
    {
        EXPECT_TRUE(AIROUTE_build("data\\World\\TESTW\\AI.txt"));
        return readfile(dir / "data" / "World" / "TESTW" / "AI.txt");
    }
    // Working tables of n points over the test's own storage.
    void tables(int n)
    {
        noofroomobjects = 0;
        for (int i = 0; i < n; i++) point((float)i, 0.0f, i);
        aipointbuildsize = n;
        linx.assign((size_t)n * n, 0.0f);
        best.assign((size_t)n * n, AIROUTE_NONE);
        vias.assign((size_t)n * n, -1);
        depths.assign((size_t)n, AIROUTE_NONE);
        aipointlinx = linx.data();
        aipointbestdepths = best.data();
        aipointvias = vias.data();
        aipointdepths = depths.data();
    }
};

TEST_F(AiRoutes, ThreePointsInOneRoomGiveTheFileByteForByte)
{
    // A sees B (150) and B sees C (150); the wall stands between A and C.
    Room[0].mesh = &wall.mesh;
    point(0, 0, 7);
    point(106.066f, 106.066f, 3);
    point(212.132f, 0, 5);
    EXPECT_EQ(build(), "NoOfFlags\t3\n\n"
                       "*    0    rf    2    1 1\t\t2 1\t\t\n"
                       "*    1    rf    2    0 0\t\t2 2\t\t\n"
                       "*    2    rf    2    0 1\t\t1 1\t\t\n");
    EXPECT_FALSE(fs::exists(dir / "data" / "World" / "TESTW" / "AI.txt.tmp"));
    EXPECT_EQ(aipointlinx, nullptr) << "the working tables are freed";
}

TEST_F(AiRoutes, LinksOfTheLimitOrLongerAreNotUsed)
{
    point(0, 0);
    point(250, 0);
    EXPECT_EQ(build(), "NoOfFlags\t0\n\n");
    noofroomobjects = 0;
    point(0, 0);
    point(200, 0);
    EXPECT_EQ(build(), "NoOfFlags\t0\n\n") << "200 is not below the limit";
}

TEST_F(AiRoutes, AMissingFileRenumbersThePointsAndRewritesTheirLists)
{
    noofroommeshes = 2;
    point(0, 0, 40, 1);
    point(5, 5, 1, 0, 1); // a lamp keeps its id
    point(10, 0, 9, 0);
    point(20, 0, 9, 1);
    point(30, 0, 2, 0);
    AIROUTE_loadlevel();
    EXPECT_EQ(roomobjects[0].id, 0);
    EXPECT_EQ(roomobjects[1].id, 1);
    EXPECT_EQ(roomobjects[2].id, 1);
    EXPECT_EQ(roomobjects[3].id, 2);
    EXPECT_EQ(roomobjects[4].id, 3);
    const fs::path rooms = dir / "data" / "World" / "TESTW" / "Rooms";
    EXPECT_EQ(readfile(rooms / "room0" / "oswai.asc"),
              "AI in room:\n* \"aipoint\" 10.000000 0.000000 30.000000 0.000000 1.000000 1\n"
              "* \"aipoint\" 30.000000 0.000000 30.000000 0.000000 1.000000 3\n");
    EXPECT_NE(readfile(rooms / "room1" / "oswai.asc").find(" 1.000000 0\n"), std::string::npos);
    EXPECT_NE(readfile(rooms / "room0" / "osw.asc").find("\"lamp\""), std::string::npos);
    // Rooms 0 and 1 are not linked: the four points make two pairs.
    ASSERT_EQ(noofaipointheaders, 4);
    EXPECT_EQ(aipointheaders[0].object, 0);
    EXPECT_EQ(aipointheaders[3].object, 4);
    EXPECT_EQ(AIROUTE_via(1, 3), 3);
    EXPECT_EQ(AIROUTE_via(1, 0), -1);
}

TEST_F(AiRoutes, ReadFillsTheHeadersAndRefusesWhatItCannotHold)
{
    point(0, 0, 0);
    point(10, 0, 2);
    point(20, 0, 2);
    const fs::path ai = dir / "data" / "World" / "TESTW" / "AI.txt";
    std::ofstream(ai) << "NoOfFlags\t5\n\n"
                         "*    0    rf    1    2 2\t\t\n"
                         "*    -3    rf    1    0 0\t\t\n"
                         "*    50000    rf    1    0 0\t\t\n"
                         "*    1    rf    99999    0 0\t\t\n"
                         "*    2    rf    2    0 0\t\t7 9000\t\t\n"
                         "*    4    rf    1    0 0\t\t\n"
                         "*    3    rf    3    0 0\t\t";
    AIROUTE_read("data\\World\\TESTW\\AI.txt");
    EXPECT_EQ(noofaipointrecords, 5);
    ASSERT_EQ(noofaipointheaders, 5) << "ids 0 to 4; the refused ones ask for nothing";
    EXPECT_EQ(aipointheaders[0].present, 0);
    EXPECT_EQ(aipointheaders[0].object, 0);
    EXPECT_EQ(aipointheaders[2].object, 2) << "the last point of the id wins";
    EXPECT_EQ(aipointheaders[2].first, 1);
    EXPECT_EQ(aipointheaders[1].present, -1);
    EXPECT_EQ(aipointheaders[3].present, -1) << "cut short by the end of the file";
    EXPECT_EQ(aipointheaders[4].present, 0);
    EXPECT_EQ(aipointheaders[4].object, -1);
    EXPECT_FALSE(AIROUTE_pointinuse(4)) << "a header without a point is not used";
    EXPECT_TRUE(AIROUTE_pointinuse(2));
    EXPECT_EQ(AIROUTE_via(0, 2), 2);
    EXPECT_EQ(AIROUTE_via(2, 7), -1) << "a via outside the headers is no point";
    const std::string log = readfile(dir / "debug.log");
    EXPECT_NE(log.find("\n\t\t\t\t\t\t\t\tAI header 2 set to 1\n\t\t\t\t\t\t\t\tAI header 2 set to 2"),
              std::string::npos);
    EXPECT_NE(log.find("\n**********WARNING************* Can't find an AI point with ID 4"),
              std::string::npos);
    EXPECT_NE(log.find("a record of id -3 with 1 routes is skipped"), std::string::npos);
    EXPECT_NE(log.find("a record of id 1 with 99999 routes is skipped"), std::string::npos);

    // No points at all: the file has no records and the tables one absent header.
    noofroomobjects = 0;
    fs::remove(ai);
    AIROUTE_loadlevel();
    EXPECT_EQ(readfile(ai), "NoOfFlags\t0\n\n");
    ASSERT_EQ(noofaipointheaders, 1);
    EXPECT_EQ(aipointheaders[0].present, -1);
    EXPECT_EQ(noofaipointroutes, 0);
}

// Both of the reader's passes read a file's title and count the same way, so a damaged start
// cannot make the second pass meet a record the first did not size the headers for.
TEST_F(AiRoutes, ADamagedTitleOrCountReadsTheSameRecordsInBothPasses)
{
    struct Case
    {
        const char* what;
        const char* text;
        std::vector<int> present; // the ids with a header, in order
        int headers;
    };
    const Case cases[] = {
        // The record's star is taken for the missing count: there is no record.
        {"no count after the title", "NoOfFlags\n*    20    rf    0\n", {}, 1},
        // The star is taken for the title and the id for the count.
        {"no title and no count", "*    20    rf    0\n", {}, 1},
        {"a count that is no number", "NoOfFlags\tmany\n*    9    rf    0\n", {9}, 10},
        {"an intact start", "NoOfFlags\t1\n*    3    rf    0\n", {3}, 4},
    };
    const fs::path ai = dir / "data" / "World" / "TESTW" / "AI.txt";
    for (const Case& c : cases)
    {
        std::ofstream(ai, std::ios::binary) << c.text;
        AIROUTE_read("data\\World\\TESTW\\AI.txt");
        EXPECT_EQ(noofaipointroutes, 0) << c.what;
        EXPECT_EQ(noofaipointheaders, c.headers) << c.what;
        std::vector<int> present;
        for (int h = 0; h < noofaipointheaders; h++)
            if (aipointheaders[h].present == 0) present.push_back(h);
        EXPECT_EQ(present, c.present) << c.what;
    }
}

TEST_F(AiRoutes, SearchMatchesTheExhaustiveSearchOnRandomAndGridSets)
{
    std::mt19937 rng(11);
    int sets = 0;
    // Random points in a 400-unit square, linked when within 260, some links one way only.
    for (int s = 0; s < 1500; s++)
    {
        const int n = 4 + s % 9;
        tables(n);
        std::vector<float> x(n), z(n);
        for (int i = 0; i < n; i++)
        {
            x[i] = (float)(rng() % 400);
            z[i] = (float)(rng() % 400);
        }
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++)
            {
                const float d = std::sqrt((x[i] - x[j]) * (x[i] - x[j]) + (z[i] - z[j]) * (z[i] - z[j]));
                if (i != j && d < 260.0f && rng() % 6 != 0) linx[(size_t)i * n + j] = d;
            }
        std::vector<std::string> mine, theirs;
        bothsearches(mine, theirs);
        ASSERT_EQ(mine, theirs) << "random set " << s;
        sets++;
    }
    // Grids of 100-unit cells (equal routes everywhere), up to 14 points, with one-way links.
    for (int w = 2; w <= 4; w++)
        for (int h = 2; h * w <= 14; h++)
            for (int cut = 0; cut < 4; cut++)
            {
                const int n = w * h;
                tables(n);
                for (int i = 0; i < n; i++)
                    for (int j = 0; j < n; j++)
                    {
                        const int dx = std::abs(i % w - j % w), dz = std::abs(i / w - j / w);
                        if (dx + dz != 1 && !(dx == 1 && dz == 1)) continue;
                        if (cut > 0 && (i + 2 * j) % (cut + 3) == 0) continue; // one way
                        linx[(size_t)i * n + j] = dx + dz == 1 ? 100.0f : 141.42136f;
                    }
                std::vector<std::string> mine, theirs;
                bothsearches(mine, theirs);
                ASSERT_EQ(mine, theirs) << "grid " << w << " x " << h << " cut " << cut;
                sets++;
            }
    EXPECT_GT(sets, 1500);
    aipointlinx = aipointdepths = aipointbestdepths = nullptr;
    aipointvias = nullptr;
}
