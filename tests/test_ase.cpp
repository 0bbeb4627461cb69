// Tests of the scene export converter: every command of the sample kit against outputs worked
// out by hand (tests/golden/convert/<command>/, laid out as the working folder), the edge cases
// of small exports, the texture numbering, hostile exports, the conversion words of a script,
// and the round trip of a converted room through the mesh and portal readers.
#include "core/ase.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "core/ascmesh.h"
#include "core/globals.h"
#include "core/mesh.h"
#include "core/oswin.h"
#include "game/roomobjects.h"
#include "core/roomtable.h"
#include "core/settings.h"
#include "tests/testutil.h"
#include "ui/config.h"
#include "world/rooms.h"

namespace fs = std::filesystem;

namespace
{
// A working folder: the sample conversion kit, the log, nothing else.
class Convert : public ::testing::Test
{
  protected:
    fs::path dir, old;
    void SetUp() override
    {
        old = fs::current_path();
        dir = fs::temp_directory_path() / ("gw_ase_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy(fs::path(GW_CONTENT_DIR) / ".." / "convert", dir, fs::copy_options::recursive);
        fs::current_path(dir);
        LOG_open("debug.log");
        SETTINGS_defaults();
    }
    void TearDown() override
    {
        LOG_close();
        fs::current_path(old);
        fs::remove_all(dir);
        SETTINGS_defaults();
    }
    std::string log()
    {
        LOG_flush();
        return testutil::readfile(dir / "debug.log");
    }
    void write(const std::string& rel, const std::string& text)
    {
        fs::create_directories((dir / rel).parent_path());
        std::ofstream(dir / rel, std::ios::binary) << text;
    }
    std::string read(const std::string& rel) { return testutil::readfile(dir / rel); }
    // Every file below the golden folder of a command equals the file at its place here; the
    // scratch material table only right after that command.
    void expectgolden(const char* command, bool scratch = true)
    {
        fs::path golden = fs::path(GW_SOURCE_DIR) / "tests/golden/convert" / command;
        int n = 0;
        for (auto& e : fs::recursive_directory_iterator(golden))
        {
            if (!e.is_regular_file()) continue;
            fs::path rel = fs::relative(e.path(), golden);
            if (!scratch && rel == "testasc/tex.asc") continue;
            ASSERT_TRUE(fs::exists(dir / rel)) << command << ": " << rel;
            EXPECT_EQ(testutil::readfile(dir / rel), testutil::readfile(e.path())) << command << ": " << rel;
            n++;
        }
        EXPECT_GT(n, 0) << command;
    }
    // Every file of the folder tree, relative.
    std::set<std::string> files()
    {
        std::set<std::string> s;
        for (auto& e : fs::recursive_directory_iterator(dir))
            if (e.is_regular_file()) s.insert(fs::relative(e.path(), dir).string());
        return s;
    }
};

// A minimal export around one node; the pieces a case changes are its arguments.
std::string exportwith(const std::string& materials, const std::string& nodename, const std::string& tm,
                       const std::string& tverts, const std::string& tail = " *MATERIAL_REF 0\n")
{
    return materials + "*GEOMOBJECT {\n *NODE_NAME \"" + nodename + "\"\n *NODE_TM {\n" + tm +
           " }\n *MESH {\n  *MESH_NUMVERTEX 3\n  *MESH_NUMFACES 1\n  *MESH_VERTEX_LIST {\n"
           "   *MESH_VERTEX 0 10.0 5.0 0.0\n   *MESH_VERTEX 1 11.0 5.0 0.0\n   *MESH_VERTEX 2 10.0 6.0 0.0\n "
           " }\n"
           "  *MESH_FACE_LIST {\n   *MESH_FACE 0: A: 0 B: 1 C: 2 *MESH_MTLID 0\n  }\n" +
           tverts + " }\n" + tail + "}\n";
}
const std::string plaintm = "  *TM_POS 0.0 0.0 0.0 *TM_ROTAXIS 0.0 0.0 1.0 *TM_ROTANGLE 0.0\n"
                            "  *TM_SCALE 1.0 1.0 1.0 *TM_SCALEAXIS 0.0 0.0 0.0\n";
const std::string plainuv =
    "  *MESH_NUMTVERTEX 3\n  *MESH_TVERTLIST { *MESH_TVERT 0 0.0 0.0 0.0 *MESH_TVERT 1 "
    "1.0 0.0 0.0 *MESH_TVERT 2 0.0 1.0 0.0 }\n"
    "  *MESH_NUMTVFACES 1 *MESH_TFACELIST { *MESH_TFACE 0 0 1 2 }\n";
std::string gen(const char* fmt, int a, int b = 0)
{
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}
std::string replaced(std::string text, const std::string& what, const std::string& with)
{
    size_t at = text.find(what);
    if (at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}
std::string material(const char* bitmap)
{
    return std::string("*MATERIAL_LIST {\n *MATERIAL_COUNT 1\n *MATERIAL 0 {\n  *MATERIAL_NAME \"m\"\n"
                       "  *MATERIAL_CLASS \"Standard\"\n  *MAP_DIFFUSE { *BITMAP \"") +
           bitmap + "\" }\n }\n}\n";
}
} // namespace

TEST_F(Convert, EveryCommandWritesTheFilesWorkedOutByHand)
{
    struct Case
    {
        const char* command;
        const char *name, *target;
        int mode, variant;
    } cases[] = {
        {"land", "convhall", "CONVERTED\\Rooms\\room0", 0, 0},
        {"multi", "convhall_m_", "CONVERTED\\Rooms\\room0", 0, 1},
        {"creature", "convorc", "testasc\\creatures", 1, 0},
        {"explode", "convrock", "testasc\\explode\\rock", 1, 2},
    };
    for (const Case& c : cases)
    {
        ASE_convertfile(c.target, c.name, c.mode, c.variant);
        expectgolden(c.command);
        std::string report = read("testasc/out.asc");
        ASSERT_GE(report.size(), 14u);
        EXPECT_EQ(report.substr(report.size() - 14), "\n SNOOP DONE \n") << c.command;
    }
    // The second texture layer writes no portal file of its own.
    EXPECT_FALSE(fs::exists(dir / "testasc/portals/convhall_m_portal.asc"));
    // The sphere meshes are written as creature frames are.
    fs::remove_all(dir / "testasc/creatures");
    fs::create_directories(dir / "testasc/creatures");
    ASE_convertfile("testasc\\creatures", "convorc", 1, 1);
    expectgolden("creature");
    EXPECT_EQ(log().find("WARNING"), std::string::npos) << log();
}

TEST_F(Convert, EdgeCasesOfSmallExports)
{
    const std::string cratetm = "  *TM_POS 10.0 5.0 0.0 *TM_ROTAXIS 0.0 0.0 1.0 *TM_ROTANGLE 1.5708\n"
                                "  *TM_SCALE 1.0 1.0 1.0 *TM_SCALEAXIS 0.0 0.0 0.0\n";
    const std::string uv75 =
        "  *MESH_NUMTVERTEX 3\n  *MESH_TVERTLIST { *MESH_TVERT 0 0.25 0.75 0.0 *MESH_TVERT 1 "
        "1.0 0.0 0.0 *MESH_TVERT 2 0.0 1.0 0.0 }\n"
        "  *MESH_NUMTVFACES 1 *MESH_TFACELIST { *MESH_TFACE 0 0 1 2 }\n";
    const std::string longpath = "c:\\" + std::string(70, 'd') + "\\" + std::string(70, 'e') + "\\wall.bmp";
    struct Case
    {
        const char* what;
        std::string ase;
        const char* file;     // written by the conversion
        const char* contains; // a line it must hold
    } cases[] = {
        {"*crate3 is the object crate with number 3",
         exportwith(material("c:\\a\\w.bmp"), "*crate3", cratetm, plainuv), "data/World/W/osw.asc",
         "* \"crate\" 10.000000 5.000000 0.000000 3072 1.000000 3\n"},
        {"its mesh is local to its centre", exportwith(material("c:\\a\\w.bmp"), "*crate3", cratetm, plainuv),
         "data/cObjects/asc/crate1.asc", "Vertex 2: X: 0.000000 Y: 1.000000 Z: 0.000000\n"},
        {"a quarter turn about z is 3072", exportwith(material("c:\\a\\w.bmp"), "*crate3", cratetm, plainuv),
         "data/cObjects/StaticInfo/crate1.nfo", "* Rotation 3072\n"},
        {"texture vertex (0.25, 0.75) is written 0.25 0.25",
         exportwith(material("c:\\a\\w.bmp"), "room", plaintm, uv75), "testasc/maps/edge.asc",
         "Texture 0: 0 0.250000 0.250000 1.000000 1.000000 0.000000 0.000000\n"},
        {"a name with \"Portal\" is no portal",
         exportwith(material("c:\\a\\w.bmp"), "bigPortal", plaintm, plainuv), "testasc/maps/edge.asc",
         "Named Object: \"bigPortal\"\n"},
        {"a name with \"portal\" is one", exportwith(material("c:\\a\\w.bmp"), "bigportal", plaintm, plainuv),
         "testasc/portals/edgeportal.asc", "Named Object: \"bigportal\"\n"},
        {"an object without digits has number 0",
         exportwith(material("c:\\a\\w.bmp"), "*barrel", cratetm, plainuv), "data/World/W/osw.asc",
         "* \"barrel\" 10.000000 5.000000 0.000000 3072 1.000000 0\n"},
        {"digits beyond an int are no number",
         exportwith(material("c:\\a\\w.bmp"), "*pot99999999999", cratetm, plainuv), "data/World/W/osw.asc",
         "* \"pot99999999999\" 10.000000 5.000000 0.000000 3072 1.000000 0\n"},
        {"a material without a bitmap names the placeholder",
         "*MATERIAL_LIST { *MATERIAL_COUNT 1 *MATERIAL 0 { *MATERIAL_NAME \"m\" *MATERIAL_CLASS \"Standard\" "
         "} }\n" +
             exportwith("", "room", plaintm, plainuv),
         "testasc/tex.asc", "* 0 -1 \"default.bmp\"\n"},
        {"a bitmap path longer than 128 characters gives its base name",
         exportwith(material(longpath.c_str()), "room", plaintm, plainuv), "data/World/W/tnames.txt",
         "Texture_names 1\n0 wall.bmp\n"},
        {"an object's list takes the base name of a long path too",
         exportwith(material(longpath.c_str()), "*box", cratetm, plainuv), "testasc/obtexnames/box.tex",
         "0 wall.bmp\n"},
        {"a coordinate of 2 to the 32nd is written as read",
         replaced(exportwith(material("c:\\a\\w.bmp"), "room", plaintm, plainuv), "11.0 5.0 0.0",
                  "4294967296 5.0 -4294967296"),
         "testasc/maps/edge.asc", "Vertex 1: X: 4294967296.000000 Y: 5.000000 Z: -4294967296.000000\n"},
        {"a node without texture vertices writes zeros and reads no material reference",
         exportwith(material("c:\\a\\w.bmp"), "room", plaintm, "  *MESH_NUMTVERTEX 0\n", ""),
         "testasc/maps/edge.asc", "Texture 0: 0 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        fs::create_directories(dir / "data/World/W");
        fs::create_directories(dir / "data/cObjects/asc");
        write("testasc/ase/edge.ASE", c.ase);
        ASE_convertfile("W", "edge", 0, 0);
        EXPECT_NE(read(c.file).find(c.contains), std::string::npos) << read(c.file);
    }
}

// Room faces share a number per bitmap name, whatever folder or material names it; objects
// number their own textures from 0.
TEST_F(Convert, TextureNumbers)
{
    const char* names[] = {"\"a.bmp\"", "\"a.bmp\"", "\"b.bmp\"", "\"a.bmp\"", "\"c.bmp\""};
    const int material[] = {0, 1, 1, 2, 3}, sub[] = {-1, 0, 1, -1, -1};
    for (int r = 0; r < 5; r++)
    {
        asematerials[r].material = material[r];
        asematerials[r].sub = sub[r];
        std::snprintf(asematerials[r].name, sizeof asematerials[r].name, "%s", names[r]);
    }
    struct Step
    {
        int sub, material, shared, own;
    } steps[] = {
        {1, 1, 0, 0}, // b: the first number
        {0, 1, 1, 1}, // a through material 1: no earlier record has a number yet
        {0, 0, 1, 2}, // a through material 0: it took its number from the later record's search
        {0, 2, 1, 3}, // a again through material 2: an earlier record holds a
        {0, 3, 2, 4}, // c: a new name
        {0, 9, 0, 0}, // no such material: 0
    };
    int shared[5], own[5], nextshared = 0, nextown = 0;
    std::fill(shared, shared + 5, -1);
    std::fill(own, own + 5, -1);
    for (const Step& s : steps)
    {
        EXPECT_EQ(ASE_sharedtexnumber(s.sub, s.material, 5, shared, &nextshared), s.shared) << s.material;
        EXPECT_EQ(ASE_texnumber(s.sub, s.material, 5, own, &nextown), s.own) << s.material;
    }
    EXPECT_EQ(nextshared, 3);
    EXPECT_EQ(nextown, 5);
}

// Damaged or hostile exports end with warnings: nothing crashes or hangs, and nothing is written
// outside the folders.
TEST_F(Convert, HostileExportsAreRefusedWithWarnings)
{
    const std::string zerosub = "*MATERIAL_LIST { *MATERIAL_COUNT 1 *MATERIAL 0 { *MATERIAL_NAME \"m\" "
                                "*MATERIAL_CLASS \"Multi/Sub-Object\" *NUMSUBMTLS 0 } }\n";
    const std::string pastuv =
        "  *MESH_NUMTVERTEX 3\n  *MESH_TVERTLIST { *MESH_TVERT 0 0.0 0.0 0.0 *MESH_TVERT 7 "
        "1.0 0.0 0.0 *MESH_TVERT 2 0.0 1.0 0.0 }\n"
        "  *MESH_NUMTVFACES 1 *MESH_TFACELIST { *MESH_TFACE 0 0 1 99 }\n";
    // 31 bitmaps on one room: ids from 30 are past what the mesh reader takes.
    std::string many = "*MATERIAL_LIST { *MATERIAL_COUNT 1 *MATERIAL 0 { *MATERIAL_NAME \"m\" "
                       "*MATERIAL_CLASS \"Multi/Sub-Object\" *NUMSUBMTLS 31\n";
    for (int i = 0; i < 31; i++)
        many += gen(" *SUBMATERIAL %d { *MAP_DIFFUSE { *BITMAP \"t%d.bmp\" } }\n", i, i);
    many += "} }\n*GEOMOBJECT { *NODE_NAME \"room\" *NODE_TM {" + plaintm +
            "} *MESH { *MESH_NUMVERTEX 3 *MESH_NUMFACES 31 *MESH_VERTEX_LIST { *MESH_VERTEX 0 0 0 0 "
            "*MESH_VERTEX 1 1 0 0 *MESH_VERTEX 2 0 1 0 }\n";
    for (int i = 0; i < 31; i++) many += gen(" *MESH_FACE %d: A: 0 B: 1 C: 2 *MESH_MTLID %d\n", i, i);
    many += " *MESH_NUMTVERTEX 1 *MESH_TVERT 0 0 0 0\n";
    for (int i = 0; i < 31; i++) many += gen(" *MESH_TFACE %d 0 0 0\n", i);
    many += "} *MATERIAL_REF 0 }\n";
    struct Case
    {
        const char* what;
        std::string ase;
        const char* warning; // a part of the warning logged, or null for none
    } cases[] = {
        {"an empty export", "", "yields no whole mesh node (it holds no mesh node)"},
        {"a coordinate with letters for digits",
         replaced(exportwith(material("c:\\a\\w.bmp"), "room", plaintm, plainuv), "11.0 5.0", "1OO.0000 5.0"),
         "bad.ASE node \"room\": number '1OO.0000' has trailing characters; 1 is read"},
        {"a count with letters after it",
         replaced(exportwith(material("c:\\a\\w.bmp"), "room", plaintm, plainuv), "*MESH_NUMTVERTEX 3",
                  "*MESH_NUMTVERTEX 3x"),
         "bad.ASE node \"room\": number '3x' has trailing characters; 3 is read"},
        {"31 bitmaps in one room", many, "more than 30 textures"},
        {"two mesh nodes",
         exportwith(material("c:\\a\\w.bmp"), "one", plaintm, plainuv) +
             exportwith("", "two", plaintm, plainuv),
         "written after the first"},
        {"a negative face id counts as 0",
         replaced(exportwith(material("c:\\a\\w.bmp"), "room", plaintm, plainuv), "*MESH_MTLID 0",
                  "*MESH_MTLID -3"),
         nullptr},
        {"keywords missing after the name", "*GEOMOBJECT { *NODE_NAME \"room\" }", "ends before its mesh"},
        {"a huge vertex count",
         "*GEOMOBJECT { *NODE_NAME \"room\" *NODE_TM {" + plaintm +
             "} *MESH { *MESH_NUMVERTEX 2147483647 "
             "*MESH_NUMFACES 1 } }",
         "more vertices or faces"},
        {"a negative face count",
         "*GEOMOBJECT { *NODE_NAME \"room\" *NODE_TM {" + plaintm +
             "} *MESH { *MESH_NUMVERTEX 3 *MESH_NUMFACES -5 } }",
         "more vertices or faces"},
        {"huge texture vertex count",
         exportwith(material("c:\\a\\w.bmp"), "room", plaintm, "  *MESH_NUMTVERTEX 99999999\n"),
         "more texture vertices"},
        {"texture indices past their table", exportwith(material("c:\\a\\w.bmp"), "room", plaintm, pastuv),
         "index past its table"},
        {"a material reference past the materials",
         exportwith(material("c:\\a\\w.bmp"), "room", plaintm, plainuv, " *MATERIAL_REF 55\n"),
         "index past its table"},
        {"a material of no sub-materials", exportwith(zerosub, "room", plaintm, plainuv), nullptr},
        {"a material count beyond 100", "*MATERIAL_LIST { *MATERIAL_COUNT 5000 }",
         "materials past the 100th"},
        {"an object name that leaves the folders",
         exportwith(material("c:\\a\\w.bmp"), "*..\\..\\evil", plaintm, plainuv), "refused: its name leaves"},
        {"an object name with a drive", exportwith(material("c:\\a\\w.bmp"), "*c:evil", plaintm, plainuv),
         "refused: its name leaves"},
        {"an unclosed quoted name", "*GEOMOBJECT { *NODE_NAME \"room", "ends before its mesh"},
    };
    fs::create_directories(dir / "data/World/W");
    const std::set<std::string> before = files();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LOG_close();
        fs::remove(dir / "debug.log");
        LOG_open("debug.log");
        write("testasc/ase/bad.ASE", c.ase);
        auto t0 = std::chrono::steady_clock::now();
        ASE_convertfile("W", "bad", 0, 0);
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 2.0);
        if (c.warning)
        {
            EXPECT_NE(log().find(c.warning), std::string::npos) << log();
        }
        else
        {
            EXPECT_EQ(log().find("WARNING"), std::string::npos) << log();
        }
    }
    // What the conversions may leave: the scratch files, the room mesh, and the files of the
    // rooms and objects below their folders.
    for (const std::string& f : files())
    {
        if (before.count(f) || f == "debug.log") continue;
        bool inside = f.rfind("testasc/", 0) == 0 || f.rfind("data/cObjects/", 0) == 0 ||
                      f.rfind("data/World/", 0) == 0;
        EXPECT_TRUE(inside) << f;
        EXPECT_EQ(f.find("evil"), std::string::npos) << f;
    }
    EXPECT_FALSE(fs::exists(dir.parent_path() / "evil1.asc"));
}

// A missing output folder is a warning naming the file, and the other outputs are still written;
// a failed step-1 open leaves the room's previous mesh as it was.
TEST_F(Convert, MissingFoldersAreWarningsAndTheRoomMeshIsKept)
{
    fs::remove_all(dir / "data/cObjects");
    fs::remove_all(dir / "testasc/portals");
    ASE_convertfile("CONVERTED\\Rooms\\room0", "convhall", 0, 0);
    std::string l = log();
    EXPECT_NE(l.find("WARNING : Cant open data\\cObjects\\StaticInfo\\crate1.nfo"), std::string::npos) << l;
    EXPECT_NE(l.find("WARNING : Cant open data\\cObjects\\asc\\crate1.asc"), std::string::npos) << l;
    EXPECT_NE(l.find("convhallportal.asc"), std::string::npos) << l;
    EXPECT_EQ(
        read("testasc/maps/convhall.asc"),
        testutil::readfile(fs::path(GW_SOURCE_DIR) / "tests/golden/convert/land/testasc/maps/convhall.asc"));
    EXPECT_NE(read("data/World/CONVERTED/Rooms/room0/osw.asc").find("crate"), std::string::npos);

    // The material table cannot be written: the room mesh written above is untouched.
    const std::string mesh = read("testasc/maps/convhall.asc");
    fs::create_directories(dir / "testasc/tex.asc.d");
    std::strcpy(asetexfile, "c:\\testasc\\tex.asc.d\\");
    ASE_convertfile("CONVERTED\\Rooms\\room0", "convhall", 0, 0);
    std::strcpy(asetexfile, "c:\\testasc\\tex.asc");
    EXPECT_EQ(read("testasc/maps/convhall.asc"), mesh);
    EXPECT_NE(log().find("WARNING : Cant open tex file"), std::string::npos);

    // No export: nothing is opened.
    ASE_convertfile("CONVERTED\\Rooms\\room0", "nothere", 0, 0);
    EXPECT_NE(log().find("WARNING : Cant find .ase file"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "testasc/maps/nothere.asc"));
}

// The conversion words of a script call the converter with the target first.
TEST_F(Convert, ScriptWordsRunTheConverter)
{
    CONFIG_readconfigfile("Brek\\convert.txt");
    for (const char* c : {"land", "multi", "creature", "explode"}) expectgolden(c, false);
    EXPECT_NE(log().find("found OBJECT: "), std::string::npos);
    EXPECT_NE(log().find("object tex "), std::string::npos);
    EXPECT_EQ(log().find("WARNING"), std::string::npos);
}

// The converted room read back: the mesh reader gives the export's corners (its z as the
// height), UVs (u, 1 - v) and texture names; the portal reader gives the door.
TEST_F(Convert, ConvertedRoomReadsBack)
{
    ASE_convertfile("CONVERTED\\Rooms\\room0", "convhall", 0, 0);
    fs::create_directories(dir / "data/World/CONVERTED/ready");
    fs::create_directories(dir / "data/World/CONVERTED/portal");
    fs::copy_file(dir / "testasc/maps/convhall.asc", dir / "data/World/CONVERTED/ready/convhall.asc");
    fs::copy_file(dir / "testasc/portals/convhallportal.asc",
                  dir / "data/World/CONVERTED/portal/convhallportal.asc");
    std::strcpy(worldname, "CONVERTED");
    ASSERT_EQ(READ_loadroomtexturenames(), 1);
    EXPECT_STREQ(Room[0].name, "convhall");
    EXPECT_STREQ(roommesh[0].texnames[0], "data\\textures\\floor1.bmp");
    EXPECT_STREQ(roommesh[0].texnames[1], "data\\textures\\brick_wall.bmp");
    Mesh& m = roommesh[0];
    MSH_meshfree(&m);
    m = Mesh{};
    ASSERT_EQ(READ_loaddata("data\\World\\CONVERTED\\ready\\convhall.asc", &m), 1);
    ASSERT_EQ(m.nooffaces, 4);

    // Corners as (x, height, y) of the export, (u, 1 - v) and the texture number.
    using Corner = std::tuple<float, float, float, float, float, int>;
    const float pos[6][3] = {{0, 0, 0},   {100, 0, 0},    {100, 100, 0},
                             {0, 100, 0}, {100, 100, 50}, {0, 100, 50}};
    const float uv[5][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}, {0.25f, 0.25f}};
    const int faces[4][3] = {{0, 1, 2}, {0, 2, 3}, {3, 2, 4}, {3, 4, 5}},
              tfaces[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 1, 4}, {0, 4, 3}};
    const int tex[4] = {0, 0, 1, 1};
    std::multiset<Corner> want, got;
    for (int f = 0; f < 4; f++)
        for (int k = 0; k < 3; k++)
        {
            const float* p = pos[faces[f][k]];
            const float* t = uv[tfaces[f][k]];
            want.insert({p[0], p[2], p[1], t[0], t[1], tex[f]});
        }
    for (int g = 0; g < m.maxtextures; g++)
        for (int i = 0; i < 3 * m.texfacecount[g]; i++)
        {
            int v = m.firstvertex[g] + m.faces[m.firstface[g] + i];
            got.insert(
                {m.vertices[v].x, m.vertices[v].y, m.vertices[v].z, m.tex[v].u, m.tex[v].v, m.tex[v].texid});
        }
    EXPECT_EQ(got, want);

    Room[0].mesh = &m;
    ROOM_readportals(&m, 0);
    ASSERT_EQ(m.noofportals, 1);
    std::set<std::tuple<float, float, float>> corners,
        door = {{40, 0, 0}, {60, 0, 0}, {60, 40, 0}, {40, 40, 0}};
    for (auto& c : m.portals[0].corners) corners.insert({c[0], c[1], c[2]});
    EXPECT_EQ(corners, door);

    // The object list through the room objects' reader: the crate, the file's y as the engine's
    // z, its heading and number (the scale is not read).
    memset(objectstatics, 0, sizeof objectstatics);
    noofobjectstatics = 2;
    strcpy(objectstatics[1].name, "lamp");
    strcpy(objectstatics[2].name, "crate");
    objectstatics[2].scale = 1.0f;
    noofroomobjects = 0;
    ROOMOB_readroomlists(0);
    ASSERT_EQ(noofroomobjects, 1);
    const RoomObject& o = roomobjects[0];
    EXPECT_EQ(o.type, 2);
    EXPECT_EQ(o.room, 0);
    EXPECT_FLOAT_EQ(o.home[0], 50.0f);
    EXPECT_FLOAT_EQ(o.home[1], 0.0f);
    EXPECT_FLOAT_EQ(o.home[2], 50.0f);
    EXPECT_FLOAT_EQ(o.heading, 3072.0f);
    EXPECT_EQ(o.angles[2], 3072);
    EXPECT_EQ(o.id, 3);
    noofroomobjects = 0;
    noofobjectstatics = 0;

    MSH_meshfree(&m);
    m = Mesh{};
    Room[0] = RoomRecord{};
    worldname[0] = 0;
}

// The kit's land export without the room node's "*MATERIAL_REF": the warning names the node, the
// room takes material 0 (the plain floor, texture 0 on every face) and the door and the crate
// after it are written as from the intact export.
TEST_F(Convert, ANodeWithoutItsMaterialIsNamedAndTheNodesAfterItAreWritten)
{
    std::string ase = read("testasc/ase/convhall.ASE");
    const size_t at = ase.find("*MATERIAL_REF");
    ASSERT_NE(at, std::string::npos);
    ase.erase(at, ase.find('\n', at) - at);
    write("testasc/ase/convhall.ASE", ase);
    ASE_convertfile("CONVERTED\\Rooms\\room0", "convhall", 0, 0);
    const std::string l = log();
    const size_t warning = l.find("WARNING : node \"convhall\"");
    ASSERT_NE(warning, std::string::npos) << l;
    EXPECT_NE(l.find("*MATERIAL_REF", warning), std::string::npos) << l;
    const fs::path golden = fs::path(GW_SOURCE_DIR) / "tests/golden/convert/land";
    for (const char* rel : {"testasc/portals/convhallportal.asc", "data/cObjects/asc/crate1.asc",
                            "data/cObjects/StaticInfo/crate1.nfo", "testasc/obtexnames/crate.tex",
                            "data/World/CONVERTED/Rooms/room0/osw.asc"})
        EXPECT_EQ(read(rel), testutil::readfile(golden / rel)) << rel;
    const std::string mesh = read("testasc/maps/convhall.asc");
    EXPECT_NE(mesh.find("Texture 2: 0 0.000000 1.000000 1.000000 1.000000 0.250000 0.250000\n"),
              std::string::npos)
        << mesh;
    EXPECT_NE(mesh.find("Texture 3: 0 0.000000 1.000000 0.250000 0.250000 0.000000 0.000000\n"),
              std::string::npos)
        << mesh;
    EXPECT_EQ(read("data/World/CONVERTED/Rooms/room0/tnames.txt"),
              "Room_name   convhall\nTexture_names 1\n0 floor1.bmp\n");
    const std::string report = read("testasc/out.asc");
    EXPECT_EQ(report.substr(report.size() - 14), "\n SNOOP DONE \n");
}

// The kit's land export cut off after its third "*MESH_VERTEX" (inside the room node): the report
// and the log say the conversion ended early, naming the export and the node, and every output of
// the earlier complete conversion is left byte for byte as it was.
TEST_F(Convert, AnExportCutOffSaysSoAndLeavesTheEarlierOutputs)
{
    ASE_convertfile("CONVERTED\\Rooms\\room0", "convhall", 0, 0);
    std::map<std::string, std::string> before;
    for (const std::string& f : files())
        if (f != "debug.log" && f != "testasc/out.asc") before[f] = read(f);
    std::string ase = read("testasc/ase/convhall.ASE");
    size_t at = 0;
    for (int i = 0; i < 3; i++)
    {
        at = ase.find("*MESH_VERTEX ", at);
        ASSERT_NE(at, std::string::npos);
        at++;
    }
    ase.erase(ase.find('\n', at) + 1);
    write("testasc/ase/convhall.ASE", ase);
    before["testasc/ase/convhall.ASE"] = ase;
    ASE_convertfile("CONVERTED\\Rooms\\room0", "convhall", 0, 0);

    const std::string report = read("testasc/out.asc");
    EXPECT_NE(report.find("ENDED EARLY"), std::string::npos) << report;
    EXPECT_NE(report.find("convhall.ASE"), std::string::npos) << report;
    EXPECT_NE(report.find("node \"convhall\""), std::string::npos) << report;
    EXPECT_EQ(report.find("SNOOP DONE"), std::string::npos) << report;
    const std::string l = log();
    EXPECT_NE(l.find("conversion ended early"), std::string::npos) << l;
    EXPECT_NE(l.find("convhall.ASE"), std::string::npos) << l;
    EXPECT_NE(l.find("node \"convhall\""), std::string::npos) << l;
    std::set<std::string> after = files();
    after.erase("debug.log");
    after.erase("testasc/out.asc");
    EXPECT_EQ(after.size(), before.size());
    for (const auto& [f, bytes] : before) EXPECT_EQ(read(f), bytes) << f;
}

// A node whose texture vertex list leaves one out gets (0, 0) there, never the vertex of the node
// before it.
TEST_F(Convert, ANodeReadsOnlyItsOwnTextureVertices)
{
    const std::string first =
        "  *MESH_NUMTVERTEX 3\n  *MESH_TVERTLIST { *MESH_TVERT 0 0.5 0.5 0.0 *MESH_TVERT 1 0.5 0.5 0.0 "
        "*MESH_TVERT 2 0.75 0.25 0.0 }\n  *MESH_NUMTVFACES 1 *MESH_TFACELIST { *MESH_TFACE 0 0 1 2 }\n";
    const std::string second =
        "  *MESH_NUMTVERTEX 3\n  *MESH_TVERTLIST { *MESH_TVERT 0 0.0 0.0 0.0 *MESH_TVERT 1 1.0 0.0 0.0 "
        "*MESH_TVERT 1 1.0 0.0 0.0 }\n  *MESH_NUMTVFACES 1 *MESH_TFACELIST { *MESH_TFACE 0 0 1 2 }\n";
    write("testasc/ase/two.ASE", exportwith(material("c:\\a\\w.bmp"), "*first", plaintm, first) +
                                     exportwith("", "*second", plaintm, second));
    ASE_convertfile("CONVERTED\\Rooms\\room0", "two", 0, 0);
    EXPECT_NE(read("data/cObjects/asc/first1.asc")
                  .find("Texture 0: 0 0.500000 0.500000 0.500000 0.500000 0.750000 0.750000\n"),
              std::string::npos)
        << read("data/cObjects/asc/first1.asc");
    EXPECT_NE(read("data/cObjects/asc/second1.asc")
                  .find("Texture 0: 0 0.000000 1.000000 1.000000 1.000000 0.000000 0.000000\n"),
              std::string::npos)
        << read("data/cObjects/asc/second1.asc");
}

// A conversion killed as it opens an output, or just before an output takes the old one's place,
// leaves the game's crate mesh and the room mesh as the last complete conversion wrote them.
TEST_F(Convert, AKilledConversionLeavesTheEarlierOutputs)
{
    ASE_convertfile("CONVERTED\\Rooms\\room0", "convhall", 0, 0);
    const std::string crate = read("data/cObjects/asc/crate1.asc"), mesh = read("testasc/maps/convhall.asc");
    ASSERT_FALSE(crate.empty());
    for (const char* setting :
         {"open:crate1.asc", "open:convhall.asc", "rename:crate1.asc", "rename:convhall.asc"})
    {
        SCOPED_TRACE(setting);
        EXPECT_TRUE(testutil::killedat(setting,
                                       [] { ASE_convertfile("CONVERTED\\Rooms\\room0", "convhall", 0, 0); }));
        EXPECT_EQ(read("data/cObjects/asc/crate1.asc"), crate);
        EXPECT_EQ(read("testasc/maps/convhall.asc"), mesh);
    }
}

// Over a good conversion of the kit's room, an export that yields no whole mesh node names the
// node (or the export) and why, writes no room mesh and no texture list, and leaves the earlier
// ones byte for byte; the door and the crate, whole, are written as from the intact export.
TEST_F(Convert, ARefusedRoomNodeLeavesTheEarlierRoomMesh)
{
    ASE_convertfile("CONVERTED\\Rooms\\room0", "convhall", 0, 0);
    const std::string good = read("testasc/ase/convhall.ASE");
    const std::string mesh = read("testasc/maps/convhall.asc"),
                      tnames = read("data/World/CONVERTED/Rooms/room0/tnames.txt");
    ASSERT_FALSE(mesh.empty());
    ASSERT_FALSE(tnames.empty());
    const std::string vertex5 = "   *MESH_VERTEX 5 0.0000 100.0000 50.0000\n";
    struct Case
    {
        const char* what;
        std::string ase;
        const char* named; // a part of the warning naming the node, or null when there is no node
        bool others;       // the portal and the crate are still in the export
    } cases[] = {
        {"the vertex count written as a word", replaced(good, "*MESH_NUMVERTEX 6", "*MESH_NUMVERTEX six"),
         "node \"convhall\" ends before its mesh", true},
        {"the vertex count missing", replaced(good, "*MESH_NUMVERTEX 6", ""), "node \"convhall\" ends before",
         true},
        {"a vertex count of -1", replaced(good, "*MESH_NUMVERTEX 6", "*MESH_NUMVERTEX -1"),
         "node \"convhall\" refused: more vertices", true},
        {"a face count of -5", replaced(good, "*MESH_NUMFACES 4", "*MESH_NUMFACES -5"),
         "node \"convhall\" refused: more vertices", true},
        {"a vertex count of 99999999", replaced(good, "*MESH_NUMVERTEX 6", "*MESH_NUMVERTEX 99999999"),
         "node \"convhall\" refused: more vertices", true},
        {"a face count of 2000000000", replaced(good, "*MESH_NUMFACES 4", "*MESH_NUMFACES 2000000000"),
         "node \"convhall\" refused: more vertices", true},
        {"an empty export", "", nullptr, false},
        {"garbage", "\x01\x7f{{ not an export }\n", nullptr, false},
        {"no geometry node", good.substr(0, good.find("*GEOMOBJECT")), nullptr, false},
        {"a face naming vertex 77", replaced(good, "A: 3 B: 4 C: 5", "A: 3 B: 77 C: 5"),
         "node \"convhall\" refused: face 3 names vertex 77 of its 6", true},
        {"a face naming vertex -4", replaced(good, "A: 0 B: 2 C: 3", "A: -4 B: 2 C: 3"),
         "node \"convhall\" refused: face 1 names vertex -4 of its 6", true},
        {"a vertex numbered past the count", replaced(good, "*MESH_VERTEX 5 ", "*MESH_VERTEX 6 "),
         "node \"convhall\" refused: vertex 6 is numbered past its 6 vertices", true},
        {"a face list longer than declared", replaced(good, "*MESH_NUMFACES 4", "*MESH_NUMFACES 3"),
         "node \"convhall\" refused: it lists 6 vertices and 4 faces where it declares 6 and 3", true},
        {"fewer vertex lines than declared", replaced(good, vertex5, ""),
         "node \"convhall\" refused: it lists 5 vertices and 4 faces where it declares 6 and 4", true},
        {"a vertex line that cannot be read", replaced(good, vertex5, "   *MESH_VERTEX 5 0.0000 high 50.0\n"),
         "node \"convhall\" refused: its *MESH_VERTEX 5 of 6 cannot be read", true},
    };
    const fs::path golden = fs::path(GW_SOURCE_DIR) / "tests/golden/convert/land";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LOG_close();
        fs::remove(dir / "debug.log");
        LOG_open("debug.log");
        fs::remove_all(dir / "data/cObjects/asc");
        fs::remove_all(dir / "testasc/portals");
        fs::create_directories(dir / "data/cObjects/asc");
        fs::create_directories(dir / "testasc/portals");
        write("testasc/ase/convhall.ASE", c.ase);
        ASE_convertfile("CONVERTED\\Rooms\\room0", "convhall", 0, 0);
        EXPECT_EQ(read("testasc/maps/convhall.asc"), mesh);
        EXPECT_EQ(read("data/World/CONVERTED/Rooms/room0/tnames.txt"), tnames);
        const std::string l = log(), report = read("testasc/out.asc");
        if (c.named)
        {
            EXPECT_NE(l.find(c.named), std::string::npos) << l;
        }
        const std::string why = c.named ? "mesh node \"convhall\" refused" : "it holds no mesh node";
        EXPECT_NE(l.find("convhall.ASE yields no whole mesh node (" + why + ")"), std::string::npos) << l;
        EXPECT_NE(report.find("NO ROOM MESH: "), std::string::npos) << report;
        EXPECT_NE(report.find(why), std::string::npos) << report;
        for (const char* rel : {"testasc/portals/convhallportal.asc", "data/cObjects/asc/crate1.asc"})
        {
            if (c.others)
                EXPECT_EQ(read(rel), testutil::readfile(golden / rel)) << rel;
            else
                EXPECT_FALSE(fs::exists(dir / rel)) << rel;
        }
    }
}
