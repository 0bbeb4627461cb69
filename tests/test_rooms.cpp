// test_rooms.cpp: the room table's readers and the placement of the viewer in neighbouring rooms:
// the portal file (axis swap, corner order, numbering), "roomlink.txt" (slot order, hostile
// entries) and placement through one and two links.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "core/maths.h"
#include "core/mesh.h"
#include "core/oswin.h"
#include "game/camera.h"
#include "core/globals.h"
#include "world/rooms.h"

namespace fs = std::filesystem;

namespace
{
// Runs each test in its own folder holding a world "TESTW", with the room globals cleared.
class RoomFiles : public ::testing::Test
{
  protected:
    fs::path dir, olddir;

    // The order matters: a leftover folder is removed first, then the portal folder is made, and
    // only then does the process move into it, because the room code opens its files by paths
    // relative to the working directory.
    void SetUp() override
    {
        olddir = fs::current_path();
        // The process id and the test name together keep test processes that run at the same time
        // out of each other's folders.
        dir = fs::temp_directory_path() / ("gw_rooms_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "data/World/TESTW/portal");
        fs::current_path(dir);
        LOG_open((dir / "debug.log").string().c_str());
        strcpy(worldname, "TESTW");
        MATHS_buildsintable();
        reset();
    }
    // The working directory belongs to the whole process, so it is put back before the folder it
    // points to is deleted. The log is closed first because its file lies in that folder.
    void TearDown() override
    {
        reset();
        LOG_close();
        fs::current_path(olddir);
        fs::remove_all(dir);
    }
    // Zeroing Room leaves each linkroom at 0, which is a valid room number and not the -1 that
    // marks an empty slot. Only ROOM_linkrooms sets that mark. Four meshes are cleared, and the
    // tests here use numbers 0 to 2.
    static void reset()
    {
        memset(Room, 0, sizeof(Room));
        for (int m = 0; m < 4; m++)
        {
            roommesh[m].noofportals = 0;
            memset(roommesh[m].portals, 0, sizeof(roommesh[m].portals));
        }
        noofrooms = 0;
        noofroommeshes = 0;
        currentroom = 0;
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // reader called next opens the file. An existing file is replaced.
    void write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }
    std::string log()
    {
        // The log is still open for writing while it is read here through a second stream, so
        // buffered lines must be flushed out first or a search could miss them.
        LOG_flush();
        std::ifstream f(dir / "debug.log");
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    // Builds one object in the text layout the portal reader parses. Face numbers are written as
    // given, without a check against nv, so a test can also use it to make a broken object.
    static std::string portalobject(const char* name, const float v[][3], int nv, const int faces[][3],
                                    int nf)
    {
        std::string s = std::string("Named Object: \"") + name + "\"\n";
        s += "Tri-mesh, Vertices: " + std::to_string(nv) + "    Faces: " + std::to_string(nf) +
             "\nVertex list:\n";
        char buf[200];
        for (int i = 0; i < nv; i++)
        {
            snprintf(buf, sizeof buf, "Vertex %d: X: %f Y: %f Z: %f\n", i, v[i][0], v[i][1], v[i][2]);
            s += buf;
        }
        s += "Face list:\n";
        for (int i = 0; i < nf; i++)
        {
            snprintf(buf, sizeof buf, "Face %d: A:%d B: %d C:%d\n", i, faces[i][0], faces[i][1], faces[i][2]);
            s += buf;
        }
        return s;
    }
    // A door quad in the plane x = at (file values: X, Y = engine z, Z = engine y).
    static std::string door(const char* name, float at, float z0, float z1)
    {
        // Corners run round the quad: x stays at "at", the second value spans z0 to z1 and the
        // third, the height, spans 0 to 100. Both triangles below share the diagonal from corner 0
        // to corner 2.
        const float v[4][3] = {{at, z0, 0}, {at, z1, 0}, {at, z1, 100}, {at, z0, 100}};
        const int f[2][3] = {{0, 1, 2}, {0, 2, 3}};
        return portalobject(name, v, 4, f, 2);
    }
};

TEST_F(RoomFiles, PortalFileSwapsAxesAndCornerOrder)
{
    // Vertex 4 has file values X 1, Y 2, Z 3; the face A 4, B 5, C 6 gives corners 0, 2, 1.
    const float v[8][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
                           {1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
    const int f[2][3] = {{4, 5, 6}, {4, 6, 7}};
    strcpy(Room[0].name, "hall");
    write("data/World/TESTW/portal/hallportal.asc", portalobject("door", v, 8, f, 2));
    // A value other than the expected 0, so the check below shows that ROOM_readportals itself
    // changes currentroom.
    currentroom = 5;
    ROOM_readportals(&roommesh[0], 0);
    Mesh& m = roommesh[0];
    ASSERT_EQ(m.noofportals, 1);
    EXPECT_EQ(currentroom, 0);
    EXPECT_STREQ(Room[0].portalfile, "data\\World\\TESTW\\portal\\hallportal.asc");
    // The closing quote from the file stays part of the stored name; code that compares object
    // names has to allow for it.
    EXPECT_STREQ(Room[0].portalinfo[0].objectname, "door\"");
    const Portal& p = m.portals[0];
    // Exchanging two axes mirrors the triangle, which would turn its face round; exchanging B and
    // C as well restores the winding.
    EXPECT_EQ(p.triangles[0][0], 0);
    EXPECT_EQ(p.triangles[0][1], 2);
    EXPECT_EQ(p.triangles[0][2], 1);
    EXPECT_FLOAT_EQ(p.corners[0][0], 1); // vertex 4 -> (1, 3, 2)
    EXPECT_FLOAT_EQ(p.corners[0][1], 3);
    EXPECT_FLOAT_EQ(p.corners[0][2], 2);
    EXPECT_FLOAT_EQ(p.corners[1][0], 4);  // vertex 5
    EXPECT_FLOAT_EQ(p.corners[2][0], 7);  // vertex 6
    EXPECT_FLOAT_EQ(p.corners[3][0], 10); // vertex 7
    // The centre is the mean of the four corners, here 22 / 4 = 5.5 along x.
    EXPECT_FLOAT_EQ(p.centre[0], (1 + 4 + 7 + 10) / 4.0f);
    EXPECT_EQ(p.angles[0], 0);
    EXPECT_EQ(p.angles[1], 0);
    EXPECT_GE(p.angles[2], 0);
    EXPECT_LT(p.angles[2], 4096);
}

TEST_F(RoomFiles, PortalHeadingOfAWallFacingAlongX)
{
    // A quad in the plane x = 5; its first triangle's normal points along -x or +x, a heading of
    // about 3072 or 1024 (the face normal is approximate), never NaN-derived garbage.
    strcpy(Room[0].name, "hall");
    write("data/World/TESTW/portal/hallportal.asc", door("d", 5, -10, 10));
    ROOM_readportals(&roommesh[0], 0);
    ASSERT_EQ(roommesh[0].noofportals, 1);
    int h = roommesh[0].portals[0].angles[2];
    // A full turn is 4096 units, so 1024 and 3072 are 90 and 270 degrees, and the tolerance of 3
    // units is about a quarter of a degree.
    EXPECT_TRUE(std::abs(h - 1024) <= 3 || std::abs(h - 3072) <= 3) << h;
}

TEST_F(RoomFiles, HostilePortalFilesAreRefusedAndKeepNumbering)
{
    strcpy(Room[0].name, "hall");
    // Object 0: a corner number beyond its vertices. Object 1: fine. Object 2: 101 vertices.
    const float v[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    // Only the 9 is out of range for four vertices; the second face is valid, so one bad corner is
    // enough to refuse the whole object.
    const int bad[2][3] = {{0, 1, 9}, {0, 2, 3}};
    std::string s = portalobject("broken", v, 4, bad, 2) + door("good", 5, -10, 10);
    s += "Named Object: \"huge\"\nTri-mesh, Vertices: 101    Faces: 2\nVertex list:\n";
    write("data/World/TESTW/portal/hallportal.asc", s);
    ROOM_readportals(&roommesh[0], 0);
    // Refused objects still count. Links name portals by number, so dropping object 0 would shift
    // "good" from 1 to 0 and send its links to the wrong portal.
    ASSERT_EQ(roommesh[0].noofportals, 3);
    // Vertex 1 has x = 1 in the file, so a 0 here means none of the refused object's corners were
    // kept.
    EXPECT_FLOAT_EQ(roommesh[0].portals[0].corners[1][0], 0.0f); // refused: left empty
    EXPECT_FLOAT_EQ(roommesh[0].portals[1].corners[0][0], 5.0f); // the good one keeps number 1
    EXPECT_STREQ(Room[0].portalinfo[1].objectname, "good\"");
    std::string l = log();
    EXPECT_NE(l.find("broken"), std::string::npos);
    EXPECT_NE(l.find("huge"), std::string::npos);
}

TEST_F(RoomFiles, MoreThanTenPortalObjectsStopAtTen)
{
    strcpy(Room[0].name, "hall");
    std::string s;
    // Each door stands at x = its own index, so the 9.0 checked in slot 9 shows that the first ten
    // objects are kept, in file order.
    for (int i = 0; i < 12; i++) s += door(("d" + std::to_string(i)).c_str(), (float)i, 0, 1);
    write("data/World/TESTW/portal/hallportal.asc", s);
    ROOM_readportals(&roommesh[0], 0);
    EXPECT_EQ(roommesh[0].noofportals, 10);
    EXPECT_FLOAT_EQ(roommesh[0].portals[9].corners[0][0], 9.0f);
}

TEST_F(RoomFiles, MissingPortalFileGivesNoPortals)
{
    strcpy(Room[0].name, "nowhere");
    // A stale count, to show that a failed open resets it to 0 and does not leave the old portals
    // in use.
    roommesh[0].noofportals = 3;
    ROOM_readportals(&roommesh[0], 0);
    EXPECT_EQ(roommesh[0].noofportals, 0);
}

TEST_F(RoomFiles, OverlongRoomNameDoesNotOverrunThePortalPath)
{
    // The full path would need 24 characters of folders, 63 of name and 10 for "portal.asc", 97 in
    // all before the terminator. The length check below also fails if the stored path has lost its
    // terminator.
    memset(Room[0].name, 'a', 63);
    Room[0].name[63] = 0;
    ROOM_readportals(&roommesh[0], 0);
    EXPECT_EQ(roommesh[0].noofportals, 0);
    EXPECT_LT(strlen(Room[0].portalfile), sizeof(Room[0].portalfile));
}

// Three rooms in a chain A - B - C with portals at x = 100 (A), -50 and 200 (B), 0 (C).
class ChainWorld : public RoomFiles
{
  protected:
    // The base must run first: build writes into the test folder and reads back through the
    // working directory set there.
    void SetUp() override
    {
        RoomFiles::SetUp();
        build();
    }
    // Names come before the reading because each portal file is found by its room's name. Portals
    // are read before any linking because ROOM_linkrooms checks slots and linked portals against
    // the mesh counts. In b's file "ba" comes first and so is portal 0, and "bc" is portal 1.
    void build()
    {
        noofroommeshes = 3;
        const char* names[3] = {"a", "b", "c"};
        for (int r = 0; r < 3; r++) strcpy(Room[r].name, names[r]);
        write("data/World/TESTW/portal/aportal.asc", door("ab", 100, -10, 10));
        write("data/World/TESTW/portal/bportal.asc", door("ba", -50, -10, 10) + door("bc", 200, -10, 10));
        write("data/World/TESTW/portal/cportal.asc", door("cb", 0, -10, 10));
        for (int r = 0; r < 3; r++) ROOM_readportals(&roommesh[r], r);
    }
    // The room count goes into the header unchecked against the body, so a test can announce more
    // rooms than it lists, or a negative number.
    void link(const std::string& body, int rooms = 3)
    {
        write("data/World/TESTW/portal/roomlink.txt",
              "ROOMLINKS Rooms " + std::to_string(rooms) + " BEGIN\n" + body);
        ROOM_linkrooms(roommesh, Room);
    }
    // Slot is the room's own portal; Room and Portal name the portal it leads to. Entry b lists
    // slot 1 before slot 0 on purpose: a reader that stored links in list order would give slot 0
    // the depth 1 that belongs to slot 1.
    const std::string chain =
        "Name a Mesh 0 Links 1 LIST Slot 0 Depth 2 Room 1 Portal 0\n"
        "Name b Mesh 1 Links 2 LIST Slot 1 Depth 1 Room 2 Portal 0 Slot 0 Depth 2 Room 0 Portal 0\n"
        "Name c Mesh 2 Links 1 LIST Slot 0 Depth 2 Room 1 Portal 1\n";
};

TEST_F(ChainWorld, LinksKeepEachDepthWithItsSlot)
{
    link(chain);
    EXPECT_EQ(noofrooms, 3);
    EXPECT_EQ(Room[1].mesh, &roommesh[1]);
    EXPECT_EQ(Room[1].linkroom[0], 0);
    EXPECT_EQ(Room[1].portalinfo[0].depth, 2);
    EXPECT_EQ(Room[1].linkroom[1], 2);
    EXPECT_EQ(Room[1].portalinfo[1].depth, 1);
    EXPECT_EQ(Room[1].linkrecord[1], &Room[2]);
    // Room a has one portal, so slot 1 is unused: its record is null and its number is -1, since 0
    // would mean room a.
    EXPECT_EQ(Room[0].linkrecord[1], nullptr);
    EXPECT_EQ(Room[0].linkroom[1], -1);
    EXPECT_FLOAT_EQ(Room[1].portalinfo[1].centre[0], 200.0f); // placedcentre, room angles 0
    // This path was stored by ROOM_readportals during build, so linking must not wipe the room
    // records it fills in.
    EXPECT_STREQ(Room[2].portalfile, "data\\World\\TESTW\\portal\\cportal.asc");
}

TEST_F(ChainWorld, HostileLinkEntriesAreLoggedAndSkipped)
{
    struct Case
    {
        const char* what;
        std::string aentry; // room a's entry; its good link is slot 0 to room 1 portal 0
    };
    const Case cases[] = {
        {"slot beyond 9", "Links 2 LIST Slot 12 Depth 1 Room 1 Portal 0 Slot 0 Depth 2 Room 1 Portal 0"},
        {"slot beyond the mesh's portals",
         "Links 2 LIST Slot 3 Depth 1 Room 1 Portal 0 Slot 0 Depth 2 Room 1 Portal 0"},
        {"negative slot", "Links 2 LIST Slot -1 Depth 1 Room 1 Portal 0 Slot 0 Depth 2 Room 1 Portal 0"},
        {"linked room beyond the count", "Links 1 LIST Slot 0 Depth 1 Room 57 Portal 0"},
        {"linked room far beyond", "Links 1 LIST Slot 0 Depth 1 Room 100000 Portal 0"},
        {"linked portal beyond 9", "Links 1 LIST Slot 0 Depth 1 Room 1 Portal 10"},
        {"linked portal beyond its mesh", "Links 1 LIST Slot 0 Depth 1 Room 2 Portal 1"},
    };
    for (const Case& c : cases)
    {
        // Rebuilding for each case keeps links accepted in one case from being counted in the
        // next.
        reset();
        build();
        link("Name a Mesh 0 " + c.aentry + "\nName b Mesh 1 Links 0 LIST\nName c Mesh 2 Links 0 LIST\n");
        EXPECT_EQ(noofrooms, 3) << c.what;
        for (int k = 0; k < ROOM_MAXPORTALS; k++)
        {
            int lr = Room[0].linkroom[k];
            if (lr < 0) continue;
            // The order of the tests protects the check itself: the room number is bounded before
            // it indexes Room, and the mesh is known to be non-null before its count is read.
            EXPECT_TRUE(lr < noofrooms && Room[lr].mesh && Room[0].linkportal[k] < Room[lr].mesh->noofportals)
                << c.what;
        }
        EXPECT_NE(log().find("WARNING"), std::string::npos) << c.what;
    }
}

TEST_F(ChainWorld, LinkCountBeyondTheSlotsStillReadsTheRoomsAfterIt)
{
    // Eleven links (one slot repeated) in room a: all are read, so b's and c's entries stay intact.
    std::string links;
    for (int i = 0; i < 11; i++) links += " Slot 0 Depth 2 Room 1 Portal 0";
    // The tail of chain from "Name b" on is reused unchanged, so wrong values in b or c can only
    // come from how a's long list was read.
    link("Name a Mesh 0 Links 11 LIST" + links + "\n" + chain.substr(chain.find("Name b")));
    EXPECT_EQ(noofrooms, 3);
    EXPECT_EQ(Room[0].linkroom[0], 1);
    EXPECT_STREQ(Room[1].name, "b");
    EXPECT_EQ(Room[1].linkroom[1], 2);
    EXPECT_EQ(Room[1].linkroom[0], 0);
    EXPECT_STREQ(Room[2].name, "c");
    EXPECT_EQ(Room[2].linkroom[0], 1);
    EXPECT_NE(log().find("WARNING"), std::string::npos);
}

TEST_F(ChainWorld, HostileRoomCountAndMeshIndex)
{
    // Mesh 7 lies above the three loaded meshes and -5 below them. Both rooms get a null mesh,
    // while c after them still gets its own.
    link("Name a Mesh 7 Links 0 LIST\nName b Mesh -5 Links 0 LIST\nName c Mesh 2 Links 0 LIST\n");
    EXPECT_EQ(Room[0].mesh, nullptr);
    EXPECT_EQ(Room[0].meshindex, -1);
    EXPECT_EQ(Room[1].mesh, nullptr);
    EXPECT_EQ(Room[2].mesh, &roommesh[2]);

    reset();
    build();
    link("Name a Mesh 0 Links 0 LIST\n", 5000);
    EXPECT_LE(noofrooms, ROOM_MAXROOMS);
    EXPECT_EQ(noofrooms, 1); // the file ends after the one room it lists

    reset();
    build();
    link("", -3);
    EXPECT_EQ(noofrooms, 0);
}

TEST_F(ChainWorld, MissingLinkFileLeavesNoLinks)
{
    // build writes portal files only, so there is no roomlink.txt to open here.
    ROOM_linkrooms(roommesh, Room);
    EXPECT_EQ(noofrooms, 0);
    for (int r = 0; r < ROOM_MAXROOMS; r++)
        for (int k = 0; k < ROOM_MAXPORTALS; k++) ASSERT_EQ(Room[r].linkrecord[k], nullptr);
}

TEST_F(ChainWorld, PlacementThroughOneAndTwoLinksComposesCentreOffsets)
{
    link(chain);
    Viewer v{};
    v.position[0] = 100;
    v.position[1] = 10;
    v.position[2] = 3;
    v.angles[2] = 4000;
    currentroom = 0;
    ROOM_placeneighbours(Room, &v);
    // A: itself. B: + (-50 - 100). C: + (-50 - 100) + (0 - 200).
    EXPECT_FLOAT_EQ(Room[0].viewerpos[0], 100);
    // The viewer stands in A's doorway at x = 100, so in B's coordinates it stands in B's matching
    // doorway: 100 + (-50 - 100) = -50. C then follows from B's result: -50 + (0 - 200) = -250.
    EXPECT_FLOAT_EQ(Room[1].viewerpos[0], -50);
    // All doors share the same height and z range, so their centres differ along x alone and the
    // other two coordinates pass through unchanged.
    EXPECT_FLOAT_EQ(Room[1].viewerpos[1], 10);
    EXPECT_FLOAT_EQ(Room[1].viewerpos[2], 3);
    EXPECT_FLOAT_EQ(Room[2].viewerpos[0], -250);
    EXPECT_EQ(Room[2].viewerangles[2], 4000);

    // From the middle room both neighbours are one link away; the room two links away through
    // either is the current room itself, which is not placed again.
    currentroom = 1;
    v.position[0] = 0;
    // A marker value: finding 0 here afterwards shows that the current room receives the viewer's
    // own position. The neighbours come out at 0 + (100 + 50) = 150 and 0 + (0 - 200) = -200.
    Room[1].viewerpos[0] = 12345;
    ROOM_placeneighbours(Room, &v);
    EXPECT_FLOAT_EQ(Room[0].viewerpos[0], 150);
    EXPECT_FLOAT_EQ(Room[2].viewerpos[0], -200);
    EXPECT_FLOAT_EQ(Room[1].viewerpos[0], 0);
}

TEST_F(ChainWorld, EveryTruncationOfTheFilesLoadsWithinLimits)
{
    // Each file cut after every one of its characters still loads: counts stay within the
    // tables and every link left points at a portal that exists.
    const std::string link = "ROOMLINKS Rooms 3 BEGIN\n" + chain;
    const std::string portals = door("ba", -50, -10, 10) + door("bc", 200, -10, 10);
    // Portal text is cut at every third character, the link text further down at each one. Cut 0
    // gives an empty file.
    for (size_t cut = 0; cut <= portals.size(); cut += 3)
    {
        write("data/World/TESTW/portal/bportal.asc", portals.substr(0, cut));
        ROOM_readportals(&roommesh[1], 1);
        ASSERT_GE(roommesh[1].noofportals, 0);
        ASSERT_LE(roommesh[1].noofportals, 2) << cut;
    }
    // The whole file is restored because b needs both portals for the link test; with fewer, its
    // slot 1 would be refused at every cut.
    write("data/World/TESTW/portal/bportal.asc", portals);
    ROOM_readportals(&roommesh[1], 1);
    for (size_t cut = 0; cut <= link.size(); cut++)
    {
        write("data/World/TESTW/portal/roomlink.txt", link.substr(0, cut));
        ROOM_linkrooms(roommesh, Room);
        ASSERT_LE(noofrooms, 3) << cut;
        // Every record is checked, also those past noofrooms, so a link left in an unlisted room
        // is found too. A cut just after b's line, for instance, must not leave b linked to room
        // 2, which has no entry yet.
        for (int r = 0; r < ROOM_MAXROOMS; r++)
            for (int k = 0; k < ROOM_MAXPORTALS; k++)
            {
                int lr = Room[r].linkroom[k];
                if (lr < 0)
                {
                    ASSERT_EQ(Room[r].linkrecord[k], nullptr);
                    continue;
                }
                ASSERT_LT(lr, noofrooms) << cut;
                ASSERT_EQ(Room[r].linkrecord[k], &Room[lr]) << cut;
                // This has to come before the next check, which reads through the pointer; a
                // failed ASSERT leaves the test at once.
                ASSERT_NE(Room[lr].mesh, nullptr) << cut;
                ASSERT_LT(Room[r].linkportal[k], Room[lr].mesh->noofportals) << cut;
                ASSERT_LT(k, Room[r].mesh->noofportals) << cut;
            }
    }
}
} // namespace
