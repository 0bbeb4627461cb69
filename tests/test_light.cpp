// test_light.cpp: static vertex lighting, "roomlite.txt" reading and writing,
// the editor's light edits, and the moving lights (gathering through portals,
// per-frame application, ageing, a full table).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/maths.h"
#include "core/oswin.h"
#include "core/mesh.h"
#include "core/surface.h"
#include "core/blasts.h"
#include "game/camera.h"
#include "core/creatures.h"
#include "core/globals.h"
#include "game/start.h"
#include "world/light.h"
#include "world/rooms.h"

namespace
{

// A one-group mesh whose arrays live in vectors.
struct TestMesh
{
    // Holds bare pointers into the vectors below. A copy of this struct would still point at the
    // first one's arrays, and resizing a vector would leave its pointer dangling, so a test
    // changes elements in place and passes the mesh by address.
    Mesh mesh{};
    std::vector<Float3> verts, rgb, specbuf, rrgb, rspec, normal;
    std::vector<uint8_t> used;

    // Builds texture group 0 with one entry per position in each array. The colours start at zero,
    // so a value found later was put there by a lighting pass or by the test itself. One normal
    // serves all vertices, and all are marked used; a test clears a flag in used to leave a vertex
    // out.
    explicit TestMesh(const std::vector<Float3>& positions, Float3 n = {0, 1, 0})
    {
        size_t count = positions.size();
        verts = positions;
        rgb.assign(count, Float3{});
        specbuf.assign(count, Float3{});
        rrgb.assign(count, Float3{});
        rspec.assign(count, Float3{});
        normal.assign(count, n);
        used.assign(count, 1);
        mesh.vertices = verts.data();
        mesh.noofvertices = (int)count;
        mesh.maxtextures = 1;
        mesh.texvertcount[0] = (int)count;
        mesh.firstvertex[0] = 0;
        mesh.rgb[0] = rgb.data();
        mesh.specular[0] = specbuf.data();
        mesh.rrgb[0] = rrgb.data();
        mesh.rspecular[0] = rspec.data();
        mesh.normal[0] = normal.data();
        mesh.usedvertices[0] = used.data();
    }
};

// Room, the viewer, the ambient colour and the moving lights are globals shared with the other
// tests, so the fixture clears them before each test and frees lights and links again after it. A
// test starts with three unlinked rooms without lights, room 0 current and an ambient of 0.5.
class LightTest : public ::testing::Test
{
  protected:
    std::filesystem::path dir;

    void SetUp() override
    {
        MATHS_buildsintable();
        LIGHT_freeroomlights();
        LIGHT_cleardynamic();
        // Goes over the whole table and not just the three rooms in use, since a link left by
        // another test would bring a neighbour's lights into the lists.
        for (int r = 0; r < ROOM_MAXROOMS; r++)
        {
            for (int k = 0; k < ROOM_MAXPORTALS; k++)
            {
                Room[r].linkrecord[k] = nullptr;
                Room[r].linkroom[k] = -1;
                Room[r].linkportal[k] = -1;
                std::memset(Room[r].portalinfo[k].centre, 0, sizeof(float) * 3);
            }
        }
        noofrooms = 3;
        currentroom = 0;
        playerno = 1;
        viewer[1] = Viewer{};
        ambientlight[0] = ambientlight[1] = ambientlight[2] = 0.5f;
        // Surface 0 gives no highlight by default; a test of the object pass that wants one sets
        // it to 255 itself.
        surfacestatics[0].specular = 0;
        // The process id and the test's name keep runs side by side from sharing a directory,
        // which TearDown deletes whole.
        dir = std::filesystem::temp_directory_path() /
              ("gw_light_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }

    void TearDown() override
    {
        LIGHT_freeroomlights();
        LIGHT_cleardynamic();
        for (int r = 0; r < ROOM_MAXROOMS; r++)
            for (int k = 0; k < ROOM_MAXPORTALS; k++)
                Room[r].linkrecord[k] = nullptr, Room[r].linkroom[k] = -1;
        noofrooms = 0;
        surfacestatics[0].specular = 0;
        std::filesystem::remove_all(dir);
    }

    std::string write(const std::string& name, const std::string& text)
    {
        std::string path = (dir / name).string();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the caller hands the path to a reader.
        std::ofstream(path) << text;
        return path;
    }

    // Returns the whole file as text. A file that cannot be opened gives an empty string, which
    // then fails the caller's comparison.
    static std::string read(const std::string& path)
    {
        std::ifstream f(path);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
};

// One light in the list at pos, in the layout the gatherers produce.
LightList* onelight(float bright, Float3 colour, Float3 pos)
{
    // One static list serves all calls, so a second call overwrites the light that an earlier
    // pointer refers to.
    static LightList list;
    list.count = 1;
    RoomLight& l = list.light[0];
    l = RoomLight{};
    // An index of 0 or more marks a light in use; -1 is a free slot.
    l.index = 0;
    l.rgbcolor[0] = l.rgbcolor2[0] = colour.x;
    l.rgbcolor[1] = l.rgbcolor2[1] = colour.y;
    l.rgbcolor[2] = l.rgbcolor2[2] = colour.z;
    l.xyzposition[0] = pos.x;
    l.xyzposition[1] = pos.y;
    l.xyzposition[2] = pos.z;
    l.brightness = bright;
    return &list;
}

// Room 0 uses the scattered slots 3 and 17, so that the renumbering on writing can be seen, room 1
// has no lights, and room 2 has one light in slot 0. The tabs and line ends matter, as the written
// file is compared with pieces of this layout.
const char* LITEFILE = "_ROOM_LITE_INFORMATION\nGLOBAL_LIGHTS\nOMNILIGHT\n"
                       "\trgbcolor 0.250000 0.300000 0.350000\n"
                       "NUMBEROFROOMS 3 \n--Loop_through_NUMBEROFROOMS \n"
                       "ROOM_0\nNUMBEROFLIGHTS 2\n\t--Loop_through_NUMBEROFLIGHTS\n"
                       "\tlight 3\n\trgbcolor 1.000000 0.500000 0.000000\n"
                       "\txyzposition 10.000000 20.000000 30.000000\n\tbrightness 150.000000\n"
                       "\tfadeoff 7.000000\n"
                       "\tlight 17\n\trgbcolor 0.000000 0.000000 1.000000\n"
                       "\txyzposition -5.000000 6.000000 -7.000000\n\tbrightness 80.000000\n"
                       "\tfadeoff 0.000000\n"
                       "ROOM_1\nNUMBEROFLIGHTS 0\n\t--Loop_through_NUMBEROFLIGHTS\n"
                       "ROOM_2\nNUMBEROFLIGHTS 1\n\t--Loop_through_NUMBEROFLIGHTS\n"
                       "\tlight 0\n\trgbcolor 0.100000 0.200000 0.300000\n"
                       "\txyzposition 1.000000 2.000000 3.000000\n\tbrightness 40.000000\n"
                       "\tfadeoff 1.500000\n";

} // namespace

// Each row lights one vertex by a light of range 100 and colour (1, 0.5, 0). With d the Manhattan
// distance, the fall-off is f = 1 - (d/100)^2, and c is the cosine between the normal and the
// direction to the light; colour * f * c is added to the vertex. In the worked example d = 50, f =
// 0.75 and c = 1: red is 0.5 + 0.75, clamped to 1, and green is 0.5 + 0.375 = 0.875.
TEST_F(LightTest, VertexLightingTable)
{
    struct Case
    {
        const char* what;
        Float3 offset;    // light position minus vertex
        Float3 normal;    // vertex normal
        float specamount; // surface specular amount
        Float3 rgb;       // expected colour (from ambient 0.5)
        Float3 specular;  // expected specular (from 0)
    };
    // Makes (k, k, k) a unit normal pointing straight at a light offset by (30, 30, 30), so c is 1
    // and the row tests the distance alone.
    const float k = 1.0f / std::sqrt(3.0f);
    const Case cases[] = {
        {"worked example", {0, 50, 0}, {0, 1, 0}, 0, {1.0f, 0.875f, 0.5f}, {0, 0, 0}},
        {"specular 255", {0, 50, 0}, {0, 1, 0}, 255, {1.0f, 0.875f, 0.5f}, {0.75f, 0.375f, 0}},
        {"exactly at the range", {0, 100, 0}, {0, 1, 0}, 255, {0.5f, 0.5f, 0.5f}, {0, 0, 0}},
        {"normal facing away", {0, 50, 0}, {0, -1, 0}, 255, {0.5f, 0.5f, 0.5f}, {0, 0, 0}},
        // Manhattan distance 90 (Euclidean 52): q = 0.81, f = 0.19, c = 1.
        {"distance is Manhattan", {30, 30, 30}, {k, k, k}, 0, {0.69f, 0.595f, 0.5f}, {0, 0, 0}},
        // Manhattan 70: f = 0.51; direction (0.8, 0.6, 0): c = 0.6.
        {"slanted light", {40, 30, 0}, {0, 1, 0}, 0, {0.806f, 0.653f, 0.5f}, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Away from the origin, so that using the light's position without taking the vertex's
        // from it gives wrong results.
        float p[3] = {100, 0, -40};
        float n[3] = {c.normal.x, c.normal.y, c.normal.z};
        // The routine adds onto what the caller passes in: the ambient colour for rgb and nothing
        // for the highlight.
        float rgb[3] = {0.5f, 0.5f, 0.5f}, specout[3] = {0, 0, 0};
        LightList* list =
            onelight(100, {1, 0.5f, 0}, {p[0] + c.offset.x, p[1] + c.offset.y, p[2] + c.offset.z});
        LIGHT_lightvertex(p, n, c.specamount, list, rgb, specout);
        EXPECT_NEAR(rgb[0], c.rgb.x, 1e-5);
        EXPECT_NEAR(rgb[1], c.rgb.y, 1e-5);
        EXPECT_NEAR(rgb[2], c.rgb.z, 1e-5);
        EXPECT_NEAR(specout[0], c.specular.x, 1e-5);
        EXPECT_NEAR(specout[1], c.specular.y, 1e-5);
        EXPECT_NEAR(specout[2], c.specular.z, 1e-5);
    }
}

TEST_F(LightTest, ReadThenWriteRenumbersSlotsAndKeepsEveryLight)
{
    std::string path = write("roomlite.txt", LITEFILE);
    LIGHT_readroomlite(path.c_str(), Room);
    EXPECT_FLOAT_EQ(ambientlight[0], 0.25f);
    EXPECT_FLOAT_EQ(ambientlight[2], 0.35f);
    ASSERT_NE(Room[0].light, nullptr);
    EXPECT_EQ(Room[0].nooflights, 2);
    // Reading keeps the slot numbers of the file, so the table has gaps; the slots between are
    // marked -1 and must be skipped by whoever walks it.
    EXPECT_EQ(Room[0].light[3].index, 3);
    EXPECT_EQ(Room[0].light[17].index, 17);
    EXPECT_EQ(Room[0].light[0].index, -1);
    EXPECT_FLOAT_EQ(Room[0].light[3].rgbcolor2[1], 0.5f); // specular colour follows the colour
    EXPECT_EQ(Room[1].nooflights, 0);
    EXPECT_EQ(Room[2].nooflights, 1);

    LIGHT_writeroomlite(path.c_str(), Room);
    // Writing goes through a file with .tmp added to its name, which must be gone once the real
    // one is in place.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    std::string text = read(path);
    // With a start position of 0, rfind can match at the very beginning or not at all, so a result
    // of 0 means that the text starts with this header.
    EXPECT_EQ(
        text.rfind("_ROOM_LITE_INFORMATION\nGLOBAL_LIGHTS\nOMNILIGHT\n\trgbcolor 0.250000 0.300000 0.350000\n"
                   "NUMBEROFROOMS 3 \n",
                   0),
        0u);
    // The light from slot 3 now comes out as light 0 and is followed directly by light 1: the
    // writer numbers the lights in use from 0 in slot order.
    EXPECT_NE(text.find("\tlight 0\n\trgbcolor 1.000000 0.500000 0.000000\n"
                        "\txyzposition 10.000000 20.000000 30.000000\n\tbrightness 150.000000\n"
                        "\tfadeoff 7.000000\n\tlight 1\n"),
              std::string::npos);

    // Read back, old slots 3 and 17 have become 0 and 1. Code that holds a slot number across a
    // save and load would therefore point at another light.
    LIGHT_readroomlite(path.c_str(), Room);
    EXPECT_EQ(Room[0].nooflights, 2);
    EXPECT_EQ(Room[0].light[0].index, 0);
    EXPECT_EQ(Room[0].light[1].index, 1);
    EXPECT_EQ(Room[0].light[3].index, -1);
    EXPECT_FLOAT_EQ(Room[0].light[1].xyzposition[2], -7.0f);
    EXPECT_FLOAT_EQ(Room[0].light[0].fadeoff, 7.0f);
    EXPECT_FLOAT_EQ(Room[2].light[0].brightness, 40.0f);
    EXPECT_FLOAT_EQ(Room[2].light[0].fadeoff, 1.5f);
}

TEST_F(LightTest, ReaderRefusesWhatWouldOverrunTheTables)
{
    // Room count past the loaded rooms, a slot past 19 and more lights than a room holds.
    std::string text = "_ROOM_LITE_INFORMATION GLOBAL_LIGHTS OMNILIGHT rgbcolor 0.5 0.5 0.5\n"
                       "NUMBEROFROOMS 250 --Loop\n"
                       "ROOM_0 NUMBEROFLIGHTS 2 --Loop\n"
                       "light 25 rgbcolor 1 1 1 xyzposition 0 0 0 brightness 10 fadeoff 0\n"
                       "light -1 rgbcolor 1 1 1 xyzposition 0 0 0 brightness 10 fadeoff 0\n"
                       "ROOM_1 NUMBEROFLIGHTS 30 --Loop\n";
    // Thirty lights over slots 0 to 19, so the last ten name slots already filled. The room's
    // count must stop at 20, since it counts slots in use and not lines read.
    for (int i = 0; i < 30; i++)
        text +=
            "light " + std::to_string(i % 20) + " rgbcolor 1 1 1 xyzposition 0 0 0 brightness 10 fadeoff 0\n";
    noofrooms = 2;
    std::string path = write("roomlite.txt", text);
    LIGHT_readroomlite(path.c_str(), Room);
    // Slots 25 and -1 lie on either side of the table of 20; both lights are dropped and not
    // counted, and reading goes on with the next room.
    EXPECT_EQ(Room[0].nooflights, 0);
    EXPECT_EQ(Room[1].nooflights, 20);
    // The file claims 250 rooms but two are loaded, and noofrooms decides: room 2 gets no light
    // table.
    EXPECT_EQ(Room[2].light, nullptr);
}

// A brightness written with letters for noughts is read by its leading digits and named with the
// file; the lights after it are read as written.
TEST_F(LightTest, ANumberWithLettersIsNamedAndTheLightsAfterItAreRead)
{
    const std::string logpath = (dir / "debug.log").string();
    // The log has to be open before the reading, to catch its message, and is closed before it is
    // read back, so that the message is in the file.
    ASSERT_TRUE(LOG_open(logpath.c_str()));
    std::string text = LITEFILE;
    // 21 is the length of "brightness 150.000000". The first match is the light in slot 3, and the
    // one in slot 17 stays as it was.
    text.replace(text.find("brightness 150.000000"), 21, "brightness 6OO");
    LIGHT_readroomlite(write("roomlite.txt", text).c_str(), Room);
    LOG_close();
    const std::string log = read(logpath);
    EXPECT_NE(log.find("roomlite.txt: number '6OO' has trailing characters; 6 is read"), std::string::npos)
        << log;
    ASSERT_NE(Room[0].light, nullptr);
    EXPECT_FLOAT_EQ(Room[0].light[3].brightness, 6.0f);
    // The fadeoff after the bad number still reads as 7, so the whole word was taken and its
    // letters were not left over as the next word.
    EXPECT_FLOAT_EQ(Room[0].light[3].fadeoff, 7.0f);
    EXPECT_EQ(Room[0].nooflights, 2);
    EXPECT_EQ(Room[2].nooflights, 1);
}

TEST_F(LightTest, MissingFileGivesGreyAmbientAndClearsEveryRoom)
{
    std::string path = write("roomlite.txt", LITEFILE);
    LIGHT_readroomlite(path.c_str(), Room);
    ASSERT_NE(Room[2].light, nullptr);
    // Set away from grey, so that the 0.5 below must come from the reader and not from SetUp.
    ambientlight[0] = 0.9f;
    LIGHT_readroomlite((dir / "absent.txt").string().c_str(), Room);
    EXPECT_FLOAT_EQ(ambientlight[0], 0.5f);
    EXPECT_FLOAT_EQ(ambientlight[2], 0.5f);
    for (int r = 0; r < 3; r++)
    {
        EXPECT_EQ(Room[r].light, nullptr);
        EXPECT_EQ(Room[r].nooflights, 0);
    }
    // The next level end writes a file with no lights.
    std::string out = (dir / "new.txt").string();
    // Every room now has a null light table; the writer must still give each loaded room its
    // heading with a count of 0.
    LIGHT_writeroomlite(out.c_str(), Room);
    EXPECT_NE(read(out).find("ROOM_2\nNUMBEROFLIGHTS 0\n"), std::string::npos);
}

// Adding places a light at the viewer's position in the current room, and removing takes the light
// nearest to the viewer, so these steps depend on where the viewer stands. Slots are filled from
// the top: 19, then 18.
TEST_F(LightTest, EditorAddRemoveAndNearest)
{
    viewer[1].position[0] = 10;
    LIGHT_addroomlight();
    EXPECT_EQ(Room[0].nooflights, 1);
    EXPECT_EQ(Room[0].light[19].index, 19); // the highest free slot
    EXPECT_FLOAT_EQ(Room[0].light[19].brightness, 100.0f);
    EXPECT_FLOAT_EQ(Room[0].light[19].xyzposition[0], 10.0f);
    viewer[1].position[0] = 50;
    LIGHT_addroomlight();
    EXPECT_EQ(Room[0].light[18].index, 18);
    viewer[1].position[0] = 45;
    // The viewer at x = 45 is 5 from the light at 50 in slot 18 and 35 from the one at 10 in slot
    // 19.
    EXPECT_EQ(LIGHT_nearestroomlight(), 18);
    LIGHT_removeroomlight();
    EXPECT_EQ(Room[0].nooflights, 1);
    EXPECT_EQ(Room[0].light[18].index, -1);
    // One light is left, so 19 of these 25 calls find a free slot and the other six change
    // nothing.
    for (int i = 0; i < 25; i++) LIGHT_addroomlight();
    EXPECT_EQ(Room[0].nooflights, 20);
    currentroom = 1;
    // Room 1 has no lights, and the answer is -1, which a caller must check before using it as an
    // index.
    EXPECT_EQ(LIGHT_nearestroomlight(), -1);
}

// A step that would end at 0 or below leaves the brightness alone: 2 - 5 = -3 keeps 2, and 10 - 10
// = 0 keeps 10. The step from 0.5 to 0.2 ends at 1, the least brightness, which keeps the range
// the fall-off divides by away from zero.
TEST_F(LightTest, BrightnessAndColourStepsClamp)
{
    struct Case
    {
        float start, step, expected;
    };
    const Case cases[] = {
        {2.0f, -5.0f, 2.0f}, {0.5f, -0.3f, 1.0f}, {50, 10, 60}, {50, -10, 40}, {10, -10, 10}};
    LIGHT_addroomlight();
    // The room's one light, and so the nearest, which is the one the edits act on.
    RoomLight& l = Room[0].light[19];
    for (const Case& c : cases)
    {
        l.brightness = c.start;
        LIGHT_editbrightness(roommesh, 0, c.step);
        EXPECT_FLOAT_EQ(l.brightness, c.expected) << c.start << " by " << c.step;
    }
    // A new light is white, so the sums are 1.3, -0.5 and 0.75, and the first two are clamped to 1
    // and 0. The highlight colour rgbcolor2 takes the same values.
    LIGHT_editcolour(roommesh, 0, 0.3f, -1.5f, -0.25f);
    EXPECT_FLOAT_EQ(l.rgbcolor[0], 1.0f);
    EXPECT_FLOAT_EQ(l.rgbcolor[1], 0.0f);
    EXPECT_FLOAT_EQ(l.rgbcolor[2], 0.75f);
    EXPECT_FLOAT_EQ(l.rgbcolor2[2], 0.75f);
}

TEST_F(LightTest, NeighbourLightActsAtItsOwnCoordinates)
{
    // Room 1's light sits at (0, 50, 0) in room 1's frame; room 0 lights with it
    // as if it stood there in room 0, though the portal offset is large.
    std::string path =
        write("roomlite.txt", "_R G O rgbcolor 0.5 0.5 0.5 NUMBEROFROOMS 2 --L\n"
                              "ROOM_0 NUMBEROFLIGHTS 0 --L\n"
                              "ROOM_1 NUMBEROFLIGHTS 1 --L\n"
                              "light 0 rgbcolor 1 0.5 0 xyzposition 0 50 0 brightness 100 fadeoff 0\n");
    LIGHT_readroomlite(path.c_str(), Room);
    // A link takes both the record pointer and the room number; the fixture clears the two
    // together.
    Room[0].linkrecord[4] = &Room[1];
    Room[0].linkroom[4] = 1;
    Room[0].linkportal[4] = 0;
    Room[0].portalinfo[4].centre[0] = 500;
    TestMesh m({{0, 0, 0}, {0, 0, 100}});
    // Adding to this without a reset would give green 0.9 + 0.375, clamped to 1, in place of
    // 0.875.
    m.rgb[0] = {0.9f, 0.9f, 0.9f}; // stale colour, reset by the relight
    LIGHT_relightall(&m.mesh, 1);
    EXPECT_NEAR(m.rgb[0].x, 1.0f, 1e-5);
    EXPECT_NEAR(m.rgb[0].y, 0.875f, 1e-5);
    EXPECT_NEAR(m.rgb[0].z, 0.5f, 1e-5);
    // The far vertex is beyond the light's range: ambient only.
    EXPECT_NEAR(m.rgb[1].x, 0.5f, 1e-5);
}

// Unlike the static lights, a moving light is shifted into the lit room's frame: the neighbour's
// portal centre is taken away and the lit room's own is added. Through slot 0 that gives x = 10 -
// 0 + 100 = 110 and z = 30 + 50 + 0 = 80; through slot 3 it gives y = 20 + 7 = 27. A light reached
// by two portals is listed twice, once at each place.
TEST_F(LightTest, DynamicLightIsCarriedThroughEachLinkingPortal)
{
    // Room 0's slot 0 joins room 1's portal 2; slot 3 joins room 1 as well.
    Room[0].linkrecord[0] = &Room[1];
    Room[0].linkroom[0] = 1;
    Room[0].linkportal[0] = 2;
    Room[0].portalinfo[0].centre[0] = 100;
    Room[1].portalinfo[2].centre[2] = -50;
    Room[0].linkrecord[3] = &Room[1];
    Room[0].linkroom[3] = 1;
    Room[0].linkportal[3] = 2;
    Room[0].portalinfo[3].centre[1] = 7;
    // LIGHT_adddynamic takes no room: the light belongs to whatever room is current at the call,
    // so this must be set first.
    currentroom = 1;
    float pos[3] = {10, 20, 30};
    ASSERT_EQ(LIGHT_adddynamic(1, 1, 0, 0, 0, pos), 0);
    static LightList list;
    LIGHT_gatherdynamic(0, &list);
    ASSERT_EQ(list.count, 2);
    EXPECT_FLOAT_EQ(list.light[0].xyzposition[0], 110.0f);
    EXPECT_FLOAT_EQ(list.light[0].xyzposition[1], 20.0f);
    EXPECT_FLOAT_EQ(list.light[0].xyzposition[2], 80.0f);
    EXPECT_FLOAT_EQ(list.light[1].xyzposition[0], 10.0f);
    EXPECT_FLOAT_EQ(list.light[1].xyzposition[1], 27.0f);
    EXPECT_FLOAT_EQ(list.light[0].brightness, 1.0f); // range 0 becomes 1
    // In its own room the light keeps its coordinates and is listed once. The count starts afresh
    // with each gathering, so one list can be used again.
    LIGHT_gatherdynamic(1, &list);
    ASSERT_EQ(list.count, 1);
    EXPECT_FLOAT_EQ(list.light[0].xyzposition[2], 30.0f);
    // Room 2 has no links, so a light in room 1 does not reach it.
    LIGHT_gatherdynamic(2, &list);
    EXPECT_EQ(list.count, 0);
}

TEST_F(LightTest, GatherListStaysBounded)
{
    // 1,000 lights in a room linked through all ten slots would give 10,000 entries.
    for (int k = 0; k < ROOM_MAXPORTALS; k++)
    {
        Room[0].linkrecord[k] = &Room[1];
        Room[0].linkroom[k] = 1;
        Room[0].linkportal[k] = 0;
    }
    currentroom = 1;
    float pos[3] = {0, 0, 0};
    for (int i = 0; i < MAXDYNLIGHTS; i++) LIGHT_adddynamic(1, 1, 1, 10, 0, pos);
    static LightList list;
    LIGHT_gatherdynamic(0, &list);
    // Once the list is full the remaining lights are left out, so what is lit depends on the order
    // of gathering.
    EXPECT_EQ(list.count, MAXLIGHTLIST);
}

TEST_F(LightTest, DynamicLightAddsToUsedVerticesOnly)
{
    currentroom = 0;
    float pos[3] = {0, 25, 0};
    LIGHT_adddynamic(1, 1, 0, 100, 0, pos);
    // The vertex at Manhattan distance 100 is exactly at the range.
    TestMesh m({{0, 0, 0}, {0, 0, 0}, {50, 0, 25}}, {0, -1, 0});
    for (Float3& c : m.rgb) c = {0.1f, 0.2f, 0.3f};
    // Vertex 1 shares its place with vertex 0, so the used flag alone explains why it stays at
    // 0.1.
    m.used[1] = 0;
    // Must come first: it copies the static colours from rgb to rrgb, and the moving lights are
    // then added to rrgb. Without it each frame would add onto the last one's result.
    LIGHT_copystaticcolours(&m.mesh);
    LIGHT_applydynamic(&m.mesh, 0);
    // The distance is 25 of 100 and the share is 1 - 25/100 = 0.75. This pass falls off in a
    // straight line; the squared form of the static one would give 0.9375.
    EXPECT_NEAR(m.rrgb[0].x, 0.85f, 1e-5); // 0.1 + 0.75, whatever the normal
    EXPECT_NEAR(m.rrgb[0].y, 0.95f, 1e-5);
    EXPECT_NEAR(m.rrgb[0].z, 0.3f, 1e-5);
    // The highlight receives the same 0.75, although SetUp gave surface 0 a specular of 0.
    EXPECT_NEAR(m.rspec[0].x, 0.75f, 1e-5);
    EXPECT_NEAR(m.rrgb[1].x, 0.1f, 1e-5);
    EXPECT_NEAR(m.rrgb[2].x, 0.1f, 1e-5);
}

TEST_F(LightTest, AgeingFreesOnThe4999thCall)
{
    float pos[3] = {0, 0, 0};
    int slot = LIGHT_adddynamic(1, 1, 1, 10, 0, pos);
    ASSERT_EQ(slot, 0);
    EXPECT_EQ(dynlight[0].life, 5000);
    // A life of 5000 less 4998 calls leaves 2, and the slot still holds its own number. The next
    // call brings the life to 1, and there the light goes, not at 0.
    for (int i = 0; i < 4998; i++) LIGHT_agedynamic();
    EXPECT_EQ(dynlight[0].slot, 0);
    LIGHT_agedynamic();
    EXPECT_EQ(dynlight[0].slot, -1);
}

TEST_F(LightTest, FullTableReturnsMinusOneAndFreedSlotIsReused)
{
    float pos[3] = {0, 0, 0};
    // The lowest free slot is taken each time, so an empty table fills in order and the call
    // returns i.
    for (int i = 0; i < MAXDYNLIGHTS; i++) ASSERT_EQ(LIGHT_adddynamic(1, 1, 1, 10, 0, pos), i);
    EXPECT_EQ(LIGHT_adddynamic(1, 1, 1, 10, 0, pos), -1);
    // A slot value of -1 is all that marks an entry free; the other fields may keep old values.
    dynlight[417].slot = -1;
    EXPECT_EQ(LIGHT_adddynamic(1, 1, 1, 10, 0, pos), 417);
}

TEST_F(LightTest, ObjectLightsComeIntoTheObjectsFrame)
{
    // Room 0 holds one light 50 units east (+x) of an object at (100, 0, 0).
    std::string path =
        write("roomlite.txt", "_R G O rgbcolor 0.5 0.5 0.5 NUMBEROFROOMS 1 --L\n"
                              "ROOM_0 NUMBEROFLIGHTS 1 --L\n"
                              "light 0 rgbcolor 1 0.5 0 xyzposition 150 0 0 brightness 100 fadeoff 0\n");
    LIGHT_readroomlite(path.c_str(), Room);
    // Full specular for surface 0, so that the highlight equals the light's share of 0.75 where
    // the normal faces it.
    surfacestatics[0].specular = 255;
    struct Case
    {
        int yaw;
        Float3 normal;
        float red; // expected colour of the vertex at the object's origin
    };
    // Turned a quarter (yaw 1024), the object sees the light on its -z side.
    const Case cases[] = {{0, {1, 0, 0}, 1.0f},    {0, {0, 0, -1}, 0.5f},   {1024, {0, 0, -1}, 1.0f},
                          {1024, {1, 0, 0}, 0.5f}, {1024, {0, 0, 1}, 0.5f}, {3072, {0, 0, 1}, 1.0f}};
    // The vertex lies at the object's origin, 50 from the light in each case, so yaw and normal
    // alone decide. Facing the light gives 0.5 + 0.75, clamped to 1; otherwise the ambient 0.5
    // remains.
    float pos[3] = {100, 0, 0};
    for (const Case& c : cases)
    {
        TestMesh m({{0, 0, 0}}, c.normal);
        // The heading is the third angle, and 4096 units make a full turn, so 3072 is three
        // quarters and brings the light round to the +z side.
        int angles[3] = {0, 0, c.yaw};
        LIGHT_lightobject(&m.mesh, 0, pos, angles);
        EXPECT_NEAR(m.rrgb[0].x, c.red, 1e-4) << "yaw " << c.yaw;
        EXPECT_NEAR(m.rspec[0].x, c.red > 0.5f ? 0.75f : 0.0f, 1e-4) << "yaw " << c.yaw;
    }
    // Only used vertices are lit by the object pass; a blast lights all, without specular.
    TestMesh m({{0, 0, 0}, {0, 0, 0}}, {1, 0, 0});
    // Both vertices share one place and normal, so the flag is the one difference between them.
    // The object pass leaves the unused one at zero, without even the ambient colour.
    m.used[1] = 0;
    int angles[3] = {0, 0, 0};
    LIGHT_lightobject(&m.mesh, 0, pos, angles);
    EXPECT_NEAR(m.rrgb[1].x, 0.0f, 1e-6);
    LIGHT_lightblastmesh(&m.mesh, 0, pos, angles);
    EXPECT_NEAR(m.rrgb[1].x, 1.0f, 1e-4);
    EXPECT_NEAR(m.rspec[1].x, 0.0f, 1e-6);
    // Out of range of the object's origin nothing takes part, whatever the vertex.
    float far[3] = {300, 0, 0};
    // The vertex stands at 300 - 150 = 150, right at the light, yet gets the ambient colour alone.
    // Lights are chosen by the distance from the object's origin, here 150 against a range of 100,
    // so a large object can miss a light close to its edge.
    TestMesh n({{-150, 0, 0}}, {-1, 0, 0});
    LIGHT_lightobject(&n.mesh, 0, far, angles);
    EXPECT_NEAR(n.rrgb[0].x, 0.5f, 1e-5);
}

TEST_F(LightTest, DynamicObjectPassAddsOntoTheStaticOne)
{
    TestMesh m({{0, 0, 0}}, {0, 1, 0});
    m.rgb[0] = {0.2f, 0.2f, 0.2f};
    float pos[3] = {0, 0, 0};
    int angles[3] = {0, 0, 0};
    m.rrgb[0] = {0.9f, 0.9f, 0.9f};
    LIGHT_lightobjectdynamic(&m.mesh, 0, pos, angles); // no light: nothing changes
    EXPECT_FLOAT_EQ(m.rrgb[0].x, 0.9f);
    float at[3] = {0, 50, 0};
    LIGHT_adddynamic(0, 1, 0, 100, 0, at);
    LIGHT_lightobjectdynamic(&m.mesh, 0, pos, angles);
    // Red is the 0.2 of rgb and not the 0.9 that stood in rrgb: when a light is near, the pass
    // starts again from rgb and adds to that. Green is 0.2 + 0.75, with the squared fall-off at 50
    // of 100.
    EXPECT_NEAR(m.rrgb[0].x, 0.2f, 1e-5);
    EXPECT_NEAR(m.rrgb[0].y, 0.95f, 1e-5);
}

TEST_F(LightTest, TessellatedVerticesTakeTheSumSoFar)
{
    // Two static lights above; the vertex facing up takes both (no range, no
    // ambient), the one facing down keeps its colour.
    std::string path =
        write("roomlite.txt", "_R G O rgbcolor 0.5 0.5 0.5 NUMBEROFROOMS 1 --L\n"
                              "ROOM_0 NUMBEROFLIGHTS 2 --L\n"
                              "light 0 rgbcolor 0.25 0.5 0 xyzposition 0 5000 0 brightness 1 fadeoff 0\n"
                              "light 1 rgbcolor 0.5 0.75 0 xyzposition 0 10 0 brightness 1 fadeoff 0\n");
    LIGHT_readroomlite(path.c_str(), Room);
    TestMesh m({{0, 0, 0}});
    // The normal of length 3 shows that its length carries no weight: the lights add their plain
    // colours, 0.25 + 0.5 = 0.75 red, where three times as much would be clamped to full.
    std::vector<Float3> tv = {{0, 0, 0}, {0, 0, 0}}, tn = {{0, 3, 0}, {0, -1, 0}};
    std::vector<TLVertex> screen(2);
    // A marker that must come through whole, since the vertex facing down is not written at all.
    screen[1].diffuse = 0x12345678;
    m.mesh.tessellated[0] = 1;
    m.mesh.tessvertcount[0] = 2;
    m.mesh.tessrvertices[0] = tv.data();
    m.mesh.tessrnormals[0] = tn.data();
    m.mesh.screentessellation[0] = screen.data();
    LIGHT_lighttessellation(&m.mesh, 0);
    // Alpha is full, red is 0.75 * 255 = 191 or 0xBF, green 1.25 is clamped to 0xFF and blue is 0.
    EXPECT_EQ(screen[0].diffuse, 0xFFBFFF00u); // (0.75, 1.0 clamped, 0)
    EXPECT_EQ(screen[1].diffuse, 0x12345678u);
}

// The sample world loads its room lights and lights its rooms with them, and the
// level end writes the same file back.
TEST(LightWorld, SampleWorldLightsAndWritesTheSameFile)
{
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("gw_lightworld_" + std::to_string(::getpid()));
    // Clears what an earlier run under the same process id may have left; without an overwrite
    // option the copy below fails on a file that already exists.
    std::filesystem::remove_all(dir);
    // Works on a copy, as the end of the level writes roomlite.txt and would otherwise change the
    // sample content itself.
    std::filesystem::copy(GW_CONTENT_DIR, dir, std::filesystem::copy_options::recursive);
    std::filesystem::path file = dir / "data" / "World" / "OLDMOGALATH" / "portal" / "roomlite.txt";
    std::string before;
    {
        std::ifstream f(file);
        std::stringstream ss;
        ss << f.rdbuf();
        before = ss.str();
    }
    // A fatal check, so it stands before the change of directory: its early return would otherwise
    // skip the lines that change back. It also keeps the last comparison from matching two empty
    // texts.
    ASSERT_FALSE(before.empty());
    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(dir);

    MATHS_buildsintable();
    START_setgamedefaults();
    std::snprintf(worldname, sizeof worldname, "%s", "OLDMOGALATH");
    START_InitLevelA();
    START_InitLevelB();
    EXPECT_EQ(Room[0].nooflights, 2);
    EXPECT_FLOAT_EQ(ambientlight[2], 0.4f);
    // Some vertex of the hall is lit above the ambient colour.
    float brightest = 0.0f;
    const Mesh& hall = roommesh[0];
    // A group may lack a colour array, hence the test of hall.rgb[g] in the inner condition before
    // it is read.
    for (int g = 0; g < hall.maxtextures; g++)
        for (int v = 0; v < hall.texvertcount[g] && hall.rgb[g]; v++)
            brightest = std::max(brightest, hall.rgb[g][v].x);
    EXPECT_GT(brightest, 0.6f);
    // The rooms share one frame: every light stands inside its own room.
    int placed = 0;
    for (int r = 0; r < noofrooms; r++)
        for (int i = 0; i < MAXROOMLIGHTS && Room[r].light; i++)
        {
            const RoomLight& l = Room[r].light[i];
            if (l.index < 0) continue;
            placed++;
            for (int a = 0; a < 3; a++)
            {
                EXPECT_GT(l.xyzposition[a], Room[r].boxmin[a]) << "room " << r << " light " << i;
                EXPECT_LT(l.xyzposition[a], Room[r].boxmax[a]) << "room " << r << " light " << i;
            }
        }
    // More lights than rooms were looked at, so the loop above cannot have passed by finding empty
    // tables.
    EXPECT_GT(placed, noofrooms);
    GAME_freelevel();
    for (int r = 0; r < ROOM_MAXROOMS; r++) EXPECT_EQ(Room[r].light, nullptr);

    std::ifstream f(file);
    std::stringstream after;
    after << f.rdbuf();
    // The writer numbers lights from 0 without gaps, so the sample file has to be kept in that
    // form, spacing included, for the texts to match.
    EXPECT_EQ(after.str(), before);
    // The old directory is restored before the copy is deleted, so that the process is not left
    // standing in a directory that is gone.
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
}

TEST_F(LightTest, CreatureAndBlastPassesUseTheirRecords)
{
    // Room 2 holds one light 50 units east of a creature standing at (100, 0, 0) in that room.
    std::string path = write("roomlite.txt", "_R G O rgbcolor 0.5 0.5 0.5 NUMBEROFROOMS 3 --L\n"
                                             "ROOM_0 NUMBEROFLIGHTS 0 --L\n"
                                             "ROOM_1 NUMBEROFLIGHTS 0 --L\n"
                                             "ROOM_2 NUMBEROFLIGHTS 1 --L\n"
                                             "light 0 rgbcolor 1 0.5 0 xyzposition 150 0 0 "
                                             "brightness 100 fadeoff 0\n");
    LIGHT_readroomlite(path.c_str(), Room);
    // The creature table is global and not covered by the fixture, so slot 5 is put back by hand
    // further down.
    Creature saved = cc[5];
    cc[5] = Creature{};
    cc[5].room = 2;
    cc[5].position[0] = 100.0;
    struct Case
    {
        int yaw;
        Float3 normal;
        float red;
    };
    // The creature's own room, position (a double) and heading decide; a quarter turn puts the
    // light on its -z side.
    const Case cases[] = {{0, {1, 0, 0}, 1.0f}, {1024, {0, 0, -1}, 1.0f}, {1024, {1, 0, 0}, 0.5f}};
    for (const Case& c : cases)
    {
        cc[5].direction[2] = c.yaw;
        TestMesh m({{0, 0, 0}}, c.normal);
        LIGHT_lightcreature(5, &m.mesh);
        EXPECT_NEAR(m.rrgb[0].x, c.red, 1e-4) << "yaw " << c.yaw;
    }
    // A moving light of the creature's room adds on top of the static pass.
    cc[5].direction[2] = 0;
    TestMesh m({{0, 0, 0}}, {0, 1, 0});
    LIGHT_lightcreature(5, &m.mesh);
    // The room's light lies due east, at a right angle to the upward normal, so its share is 0 and
    // the ambient 0.5 is all there is.
    EXPECT_NEAR(m.rrgb[0].y, 0.5f, 1e-5);
    // Makes the moving light belong to the creature's room; it goes back to 0 once the light has
    // been added and used.
    currentroom = 2;
    float at[3] = {100, 50, 0};
    LIGHT_adddynamic(0, 1, 0, 100, 0, at);
    LIGHT_lightcreaturedynamic(5, &m.mesh);
    // The light stands 50 above with a range of 100 and adds 0.75 to the 0.5, which is clamped to
    // 1.
    EXPECT_NEAR(m.rrgb[0].y, 1.0f, 1e-5);
    currentroom = 0;
    // A slot out of the table lights nothing.
    m.rrgb[0] = {0.1f, 0.1f, 0.1f};
    // These are the first numbers outside the table at either end. The 0.1 set above must stay, so
    // the pass returns before it writes even the ambient colour.
    LIGHT_lightcreature(-1, &m.mesh);
    LIGHT_lightcreature(CREATURE_MAXCREATURES, &m.mesh);
    EXPECT_FLOAT_EQ(m.rrgb[0].x, 0.1f);
    cc[5] = saved;

    // The networked frame paints a blast in its type's colour; a free slot paints nothing.
    Blast savedblast = blasts[3];
    float savedcolour[3];
    std::memcpy(savedcolour, blaststatics[7].colour, sizeof savedcolour);
    blasts[3].type = 7;
    blaststatics[7].colour[0] = 0.25f;
    blaststatics[7].colour[1] = 0.5f;
    blaststatics[7].colour[2] = 1.0f;
    TestMesh b({{0, 0, 0}, {1, 0, 0}});
    // An old highlight, which the flat colour must clear to zero as well as filling rrgb.
    b.specbuf[1] = {0.7f, 0.7f, 0.7f};
    LIGHT_blastflatcolour(&b.mesh, 3);
    EXPECT_FLOAT_EQ(b.rrgb[1].x, 0.25f);
    EXPECT_FLOAT_EQ(b.rrgb[1].z, 1.0f);
    EXPECT_FLOAT_EQ(b.specbuf[1].x, 0.0f);
    // A type of -1 marks a free blast slot. It has to be checked before the type is used as an
    // index, or it would read ahead of the start of blaststatics.
    blasts[3].type = -1;
    b.rrgb[0] = {0.9f, 0.9f, 0.9f};
    LIGHT_blastflatcolour(&b.mesh, 3);
    EXPECT_FLOAT_EQ(b.rrgb[0].x, 0.9f);
    blasts[3] = savedblast;
    std::memcpy(blaststatics[7].colour, savedcolour, sizeof savedcolour);
}
