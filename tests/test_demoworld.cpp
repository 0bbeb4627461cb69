// test_demoworld.cpp: the demo's world load: a two-room tree read from its ".asc" sources and
// then from the caches it wrote, the one-object portal files, "roomlink.txt" and the texture
// lists, with the refusals of values that would overflow a field or index past a table.
#include <gtest/gtest.h>

#include "demo/demo.h"
#include "core/globals.h"
#include "core/oswin.h"
#include "tests/testutil.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
void writefile(const fs::path& p, const std::string& text)
{
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// A floor quad of two faces and one wall face, in the .asc layout.
std::string roomasc(float x0)
{
    char buf[1024];
    std::snprintf(
        buf, sizeof buf,
        "Named Object: \"r\"\nTri-mesh, Vertices: 6    Faces: 3\nVertex list:\n"
        "Vertex 0: X: %f Y: 0 Z: 0\nVertex 1: X: %f Y: 0 Z: 0\nVertex 2: X: %f Y: 100 Z: 0\n"
        "Vertex 3: X: %f Y: 100 Z: 0\nVertex 4: X: %f Y: 100 Z: 100\nVertex 5: X: %f Y: 100 Z: 100\n"
        "Face list:\nFace 0: A:0 B:1 C:2\nFace 1: A: 1 B: 3 C: 2\nFace 2: A:2 B:5 C:4\n"
        "Texture 0: 0 0 0 0 1 1 0\nTexture 1: 0 1 0 0 1 1 1\nTexture 2: 1 0 0 1 1 0 1\n",
        x0, x0 + 100, x0, x0 + 100, x0, x0 + 100);
    return buf;
}

// Two rooms side by side joined by one portal at x = 100.
std::string portal(const char* name)
{
    return std::string("Named Object: \"") + name +
           "\"\nTri-mesh, Vertices: 4 Faces: 2\nVertex list:\n"
           "Vertex 0: X: 100 Y: 0 Z: 0\nVertex 1: X: 100 Y: 50 Z: 0\nVertex 2: X: 100 Y: 50 Z: 80\n"
           "Vertex 3: X: 100 Y: 0 Z: 80\nFace list:\nFace 0: A:0 B:1 C:2\nFace 1: A:0 B:2 C:3\n";
}

class DemoWorld : public ::testing::Test
{
  protected:
    fs::path dir, old;
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::path(GW_BINARY_DIR) / "demoworld" / info->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
        old = fs::current_path();
        fs::current_path(dir);
        LOG_open("debug.log");
        writefile("game.txt", "GAME_INFORMATION \nshroud 0\nshadows 1\n");
        writefile("data/a.asc", roomasc(0));
        writefile("data/b.asc", roomasc(100));
        writefile("data/portal/aportal.asc", portal("a"));
        writefile("data/portal/bportal.asc", portal("b"));
        writefile("data/portal/roomlink.txt",
                  "ROOMLINK\nrooms 2\nLIST\nname a\nmesh 0\nlinks 1\nLINKS\nslot 0\nroom "
                  "1\nportal 0\nname b\nmesh 1\nlinks 1\nLINKS\nslot 0\nroom 0\nportal "
                  "0\n");
        writefile("data/portal/roomlite.txt",
                  "ROOM LIGHT FILE\nambient 0.5 0.5 0.5\nrooms 2\nLIST\n"
                  "ROOM\nlights 1\nLIGHTS\nslot 0\ncolour 1 1 1\nposition 50 80 50\n"
                  "range 400 \ntype 0 \nROOM\nlights 0\nLIGHTS\n");
        for (int r = 0; r < 2; r++)
            writefile("data/textures/room" + std::to_string(r) + "/tnames.txt",
                      "Texture_names 2\n0 floor.bmp\n1 wall.bmp\n");
    }
    void TearDown() override
    {
        demo::DEMO_freeworld();
        LOG_close();
        fs::current_path(old);
    }
    std::string log() { return testutil::readfile(dir / "debug.log"); }
};

// What a loaded room mesh is made of, to compare two loads.
std::vector<float> snapshot(const ::Mesh& m)
{
    std::vector<float> s = {(float)m.noofvertices, (float)m.nooffaces, (float)m.maxtextures,
                            (float)m.noofportals};
    for (int i = 0; i < m.noofvertices; i++)
        s.insert(s.end(), {m.vertices[i].x, m.vertices[i].y, m.vertices[i].z, m.tex[i].u, m.tex[i].v,
                           (float)m.tex[i].texid});
    for (int i = 0; i < 3 * m.nooffaces; i++) s.push_back((float)m.faces[i]);
    for (int i = 0; m.adjfaces && i < 3 * m.nooffaces; i++) s.push_back((float)m.adjfaces[i]);
    for (int g = 0; g < m.maxtextures; g++)
    {
        s.push_back((float)m.texvertcount[g]);
        s.push_back((float)m.texfacecount[g]);
        for (int i = 0; m.rgb[g] && i < m.texvertcount[g]; i++)
            s.insert(s.end(), {m.rgb[g][i].x, m.rgb[g][i].y});
    }
    return s;
}

TEST_F(DemoWorld, ATwoRoomWorldFromItsSourcesAndFromItsCachesIsTheSame)
{
    demo::DEMO_loadworld();
    ASSERT_EQ(demo::roomcount, 2);
    ASSERT_TRUE(fs::exists("data/ready/a.msh"));
    ASSERT_TRUE(fs::exists("data/ready/b.col"));
    std::vector<float> first[2] = {snapshot(demo::roommeshes[0]), snapshot(demo::roommeshes[1])};
    EXPECT_EQ(demo::roommeshes[0].nooffaces, 3);
    EXPECT_EQ(demo::roommeshes[0].maxtextures, 2);
    ASSERT_NE(demo::roommeshes[0].adjfaces, nullptr);
    EXPECT_EQ(demo::roommeshes[0].adjfaces[1], 1) << "the floor's two faces meet across edge B-C";
    EXPECT_EQ(::Room[0].linkrecord[0], &::Room[1]);
    EXPECT_EQ(demo::shadows, 1);

    fs::remove("data/a.asc"); // the second load must not need the sources
    fs::remove("data/b.asc");
    demo::DEMO_loadworld();
    EXPECT_EQ(snapshot(demo::roommeshes[0]), first[0]);
    EXPECT_EQ(snapshot(demo::roommeshes[1]), first[1]);
}

TEST_F(DemoWorld, TheLightOfOneRoomReachesThroughItsPortal)
{
    demo::DEMO_loadworld();
    // Room 1 has no light of its own; room 0's comes through the portal (both rooms share one
    // frame, so it arrives where it stands).
    demo::LightList list;
    demo::LIGHT_gatherstatic(1, &list);
    ASSERT_EQ(list.count, 1);
    EXPECT_FLOAT_EQ(list.light[0].pos[0], 50);
    const ::Mesh& b = demo::roommeshes[1];
    ASSERT_NE(b.rgb[0], nullptr);
    EXPECT_GT(b.rgb[0][0].x, 0.5f);
}

TEST_F(DemoWorld, PortalFilesSwapAxesReorderCornersAndFindCentreAndYaw)
{
    // Portal 1 of the object uses vertices 4 to 7; a fifth face (odd count) is left out.
    writefile("data/portal/aportal.asc",
              "Named Object: \"a\"\nTri-mesh, Vertices: 8 Faces: 5\nVertex list:\n"
              "Vertex 0: X: 100 Y: 0 Z: 0\nVertex 1: X: 100 Y: 0 Z: 50\nVertex 2: X: 100 Y: 80 Z: 50\n"
              "Vertex 3: X: 100 Y: 80 Z: 0\nVertex 4: X: 0 Y: 200 Z: 0\nVertex 5: X: 60 Y: 200 Z: 0\n"
              "Vertex 6: X: 60 Y: 200 Z: 40\nVertex 7: X: 0 Y: 200 Z: 40\nFace list:\n"
              "Face 0: A:0 B:1 C:2\nFace 1: A:0 B:2 C:3\nFace 2: A:4 B:5 C:6\nFace 3: A:4 B:6 C:7\n"
              "Face 4: A:0 B:1 C:2\n");
    demo::DEMO_loadworld();
    const ::Mesh& m = demo::roommeshes[0];
    ASSERT_EQ(m.noofportals, 2);
    const Portal& p1 = m.portals[1];
    // The file's Z is the height: vertex 6 (60, 200, 40) is stored as x 60, height 40, z 200.
    EXPECT_FLOAT_EQ(p1.corners[2][0], 60);
    EXPECT_FLOAT_EQ(p1.corners[2][1], 40);
    EXPECT_FLOAT_EQ(p1.corners[2][2], 200);
    // Faces are stored (A, C, B), with corner numbers taken modulo 4.
    EXPECT_EQ(p1.triangles[0][0], 0);
    EXPECT_EQ(p1.triangles[0][1], 2);
    EXPECT_EQ(p1.triangles[0][2], 1);
    EXPECT_FLOAT_EQ(p1.centre[0], 30);
    EXPECT_FLOAT_EQ(p1.centre[1], 20);
    EXPECT_FLOAT_EQ(p1.centre[2], 200);
    // The yaw is the heading of face A, B, C's normal, as the file names the corners. Portal 0:
    // A (100, 0, 0), B (100, 50, 0), C (100, 50, 80) stored; (B - A) x (C - A) = (4000, 0, 0)
    // points along +x, whose heading is 90 degrees: a quarter turn.
    const Portal& p0 = m.portals[0];
    EXPECT_EQ(p0.angles[0], 0);
    EXPECT_EQ(p0.angles[1], 0);
    // (Headings are truncated from degrees, so a quarter turn can come out a step or two short.)
    auto near = [](int a, int b) { return std::abs(a - b) <= 2; };
    EXPECT_TRUE(near(p0.angles[2], 1024)) << p0.angles[2];
    // Portal 1: A (0, 0, 200), B (60, 0, 200), C (60, 40, 200): the normal (0, 0, 2400) points
    // along +z, a heading of 360 degrees, which the reduction modulo 4096 makes 0.
    EXPECT_TRUE(near(p1.angles[2], 0) || near(p1.angles[2], 4096)) << p1.angles[2];
}

TEST_F(DemoWorld, RoomNamesThatWouldOverflowThePortalPathAreRefused)
{
    // "data\portal\" + name + "portal.asc" holds names of up to 41 characters.
    std::string fits(41, 'f'), overflows(42, 'o');
    writefile("data/portal/roomlink.txt", "ROOMLINK\nrooms 2\nLIST\nname " + fits +
                                              "\nmesh 0\nlinks 0\nLINKS\nname " + overflows +
                                              "\nmesh 1\nlinks 0\nLINKS\n");
    EXPECT_EQ(demo::ROOM_readroomlink("data/portal/roomlink.txt"), 2);
    EXPECT_EQ(std::string(::Room[0].portalfile), "data\\portal\\" + fits + "portal.asc");
    EXPECT_EQ(::Room[1].portalfile[0], 0);
    EXPECT_NE(log().find("portal file path"), std::string::npos);
    // A 600-character token is cut to the 63 characters of the name field.
    writefile("data/portal/roomlink.txt",
              "ROOMLINK\nrooms 1\nLIST\nname " + std::string(600, 'x') + "\nmesh 0\nlinks 0\nLINKS\n");
    EXPECT_EQ(demo::ROOM_readroomlink("data/portal/roomlink.txt"), 1);
    EXPECT_EQ(std::strlen(::Room[0].name), 63u);
}

TEST_F(DemoWorld, LinksAndMeshesOutsideTheTablesAreRefused)
{
    writefile("data/portal/roomlink.txt",
              "ROOMLINK\nrooms 2\nLIST\nname a\nmesh 100\nlinks 3\nLINKS\n"
              "slot 10\nroom 1\nportal 0\nslot 1\nroom 2\nportal 0\nslot 2\nroom -1\n"
              "portal -1\nname b\nmesh 1\nlinks 0\nLINKS\n");
    for (auto& r : ::Room)
    {
        r.mesh = nullptr;
        for (int s = 0; s < ROOM_MAXPORTALS; s++) r.linkrecord[s] = nullptr;
    }
    demo::ROOM_readroomlink("data/portal/roomlink.txt");
    EXPECT_EQ(::Room[0].mesh, nullptr);
    EXPECT_EQ(::Room[1].mesh, &demo::roommeshes[1]);
    for (int s = 0; s < ROOM_MAXPORTALS; s++) EXPECT_EQ(::Room[0].linkrecord[s], nullptr) << s;
    EXPECT_EQ(::Room[0].linkroom[2], -1) << "a negative room leaves the slot unlinked";
    std::string l = log();
    EXPECT_NE(l.find("names mesh 100"), std::string::npos);
    EXPECT_NE(l.find("link slot 10"), std::string::npos);
    EXPECT_NE(l.find("links room 2"), std::string::npos);
    writefile("data/portal/roomlink.txt", "ROOMLINK\nrooms 101\nLIST\n");
    EXPECT_EQ(demo::ROOM_readroomlink("data/portal/roomlink.txt"), 0);
}

TEST_F(DemoWorld, PortalFilesThatNameMissingCornersOrTooManyPortalsAreCut)
{
    std::string many = "Named Object: \"a\"\nTri-mesh, Vertices: 40 Faces: 24\nVertex list:\n";
    for (int v = 0; v < 40; v++) many += "Vertex " + std::to_string(v) + ": X: 1 Y: 2 Z: 3\n";
    many += "Face list:\n";
    for (int f = 0; f < 24; f++) many += "Face " + std::to_string(f) + ": A:0 B:1 C:2\n";
    writefile("data/portal/aportal.asc", many);
    demo::DEMO_loadworld();
    EXPECT_EQ(demo::roommeshes[0].noofportals, ROOM_MAXPORTALS);
    writefile("data/portal/aportal.asc",
              "Named Object: \"a\"\nTri-mesh, Vertices: 4 Faces: 2\nVertex list:\n"
              "Vertex 0: X: 0 Y: 0 Z: 0\nVertex 1: X: 0 Y: 0 Z: 0\nVertex 2: X: 0 Y: 0 Z: 0\n"
              "Vertex 3: X: 0 Y: 0 Z: 0\nFace list:\nFace 0: A:0 B:1 C:4\n"
              "Face 1: A:0 B:2 C:3\n");
    demo::DEMO_loadworld();
    EXPECT_EQ(demo::roommeshes[0].noofportals, 0);
    EXPECT_NE(log().find("names a corner beyond its 4 vertices"), std::string::npos);
}

TEST_F(DemoWorld, TextureListsAndMeshTextureNumbersAreBounded)
{
    writefile("data/textures/room0/tnames.txt",
              "Texture_names 2\n0 floor.bmp\n1 " + std::string(70, 'w') + ".bmp\n");
    writefile("data/textures/room1/tnames.txt", "Texture_names 101\n0 a.bmp\n");
    demo::roomcount = 2;
    EXPECT_EQ(demo::READ_loadroomtexturenames(), 0) << "room 1's list ends early";
    EXPECT_EQ(demo::roomtextures[0].count, 2);
    EXPECT_EQ(std::string(demo::roomtextures[0].names[0]), "data\\textures\\room0\\floor.bmp");
    EXPECT_EQ(demo::roomtextures[0].names[1][0], 0) << "a path that does not fit is refused";
    EXPECT_NE(log().find("lists 101 textures"), std::string::npos);

    std::string bad = roomasc(0);
    bad.replace(bad.find("Texture 2: 1"), 12, "Texture 2: 30");
    writefile("data/bad.asc", bad);
    ::Mesh m{};
    EXPECT_EQ(demo::READ_loaddata("data/bad.asc", &m), 0);
    EXPECT_EQ(m.noofvertices, 0);
    EXPECT_NE(log().find("names texture 30"), std::string::npos);
}

TEST_F(DemoWorld, RoomLightFilesBeyondTheRoomTableAreRefused)
{
    writefile("data/portal/roomlite.txt", "ROOM LIGHT FILE\nambient 0.5 0.5 0.5\nrooms 101\nLIST\n");
    EXPECT_EQ(demo::LIGHT_readroomlite("data/portal/roomlite.txt"), 0);
    writefile("data/portal/roomlite.txt",
              "ROOM LIGHT FILE\nambient 0.5 0.5 0.5\nrooms 1\nLIST\nROOM\nlights 2\n"
              "LIGHTS\nslot 5\ncolour 1 1 1\nposition 0 0 0\nrange 10 \ntype 0 \n"
              "slot 1\ncolour 1 0 0\nposition 0 0 0\nrange 10 \ntype 0 \n");
    EXPECT_EQ(demo::LIGHT_readroomlite("data/portal/roomlite.txt"), 1);
    ASSERT_EQ(demo::roomlights[0].count, 2);
    EXPECT_FLOAT_EQ(demo::roomlights[0].lights[1].rgb[1], 0.0f);
    EXPECT_FLOAT_EQ(demo::roomlights[0].lights[0].range, 0.0f) << "the light of slot 5 was skipped";
    EXPECT_NE(log().find("names light slot 5"), std::string::npos);
}
} // namespace
