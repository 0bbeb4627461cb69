// Tests of the mesh layer: the text mesh reader and its grouping, the precalculated mesh files,
// normals, smoothing, extents, truefaces and the animation frame buffers. Each test works in its
// own temporary folder holding a small content tree (world "tiny").
#include "core/ascmesh.h"
#include "core/mesh.h"
#include "core/meshfiles.h"
#include "core/meshnormals.h"
#include "core/oswin.h"
#include "core/settings.h"
#include "tests/testutil.h"
#include "core/blasts.h"
#include "core/bodyparts.h"
#include "core/creatures.h"
#include "core/cursors.h"
#include "core/globals.h"
#include "core/shadow.h"
#include "world/rooms.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// The one-triangle room mesh: texture id 0, vertices given in the file's X, Y, Z.
const char* const kTriangleAsc = "Named Object: \"hall\"\n"
                                 "Tri-mesh, Vertices: 3    Faces: 1\n"
                                 "Vertex list:\n"
                                 "Vertex 0: X: 0.000000 Y: 0.000000 Z: 0.000000\n"
                                 "Vertex 1: X: 1.000000 Y: 0.000000 Z: 0.000000\n"
                                 "Vertex 2: X: 0.000000 Y: 1.000000 Z: 0.000000\n"
                                 "Face list:\n"
                                 "Face 0: A: 0 B: 1 C: 2\n"
                                 "Texture 0: 0 0.000000 0.000000 1.000000 0.000000 0.000000 1.000000\n";

// Its companion: the same geometry with a second UV set.
const char* const kTriangleCompanion = "Named Object: \"hall\"\n"
                                       "Tri-mesh, Vertices: 3    Faces: 1\n"
                                       "Vertex list:\n"
                                       "Vertex 0: X: 0.000000 Y: 0.000000 Z: 0.000000\n"
                                       "Vertex 1: X: 1.000000 Y: 0.000000 Z: 0.000000\n"
                                       "Vertex 2: X: 0.000000 Y: 1.000000 Z: 0.000000\n"
                                       "Face list:\n"
                                       "Face 0: A: 0 B: 1 C: 2\n"
                                       "Texture 0: 0 0.000000 0.000000 2.000000 0.000000 0.000000 2.000000\n";

// Expected bytes of the .msh file for the triangle. A vertex row is x y z u v and texture id, with
// the text file's Y and Z swapped. Rows follow the stored corner order A, C, B: the second row is
// file vertex 2 (X 0, Y 1, Z 0), which becomes 0 0 1 with UV 0 1. The last two rows give the group
// count, then that group's vertex and face counts. The comparison is byte for byte, so the blanks
// before the line ends count too.
const char* const kTriangleMsh = "precalculated_msh_file \n"
                                 "faces 1  vertices 3 \n"
                                 "VERTICES_&_UVS\n"
                                 "0.000000 0.000000 0.000000 0.000000 0.000000 0\n"
                                 "0.000000 0.000000 1.000000 0.000000 1.000000 0\n"
                                 "1.000000 0.000000 0.000000 1.000000 0.000000 0\n"
                                 "FACES \n"
                                 "0 1 2 \n"
                                 "texture_stuff \n"
                                 "1 \n"
                                 "3 1 \n";

const char* const kTriangleMul = "precalculated_multitexture_file \n"
                                 "faces 1  vertices 3 \n"
                                 "UV2S\n"
                                 "0.000000 0.000000 0\n"
                                 "0.000000 2.000000 0\n"
                                 "2.000000 0.000000 0\n"
                                 "texture_stuff \n"
                                 "1 \n"
                                 "3 1 \n";

const char* const kTriangleTnamesMulti = "Room_name hall\n"
                                         "Texture_names 1\n"
                                         "0 data\\textures\\floor.bmp data\\textures\\glow.bmp\n";

// One face of a mesh built in the engine's own terms: stored corners, their UVs and texture id.
struct TestFace
{
    // Indices into the vertex list before the weld; uv[i] belongs to corner[i]. Faces that name
    // the same corner may still give it different UVs, and the weld then keeps separate vertices.
    int corner[3];
    float uv[3][2];
    int texid;
};

// Writes an .asc in the reader's format from engine-side data: positions are (x, y, z) in the
// engine, written as X = x, Y = z, Z = y; stored corners (p, q, r) are written A = p, B = r, C = q.
std::string MakeAsc(const std::vector<Float3>& vertices, const std::vector<TestFace>& faces)
{
    // Builds the text in the order the reader expects: header with both counts, vertex list, face
    // list, then one texture line per face.
    std::ostringstream o;
    // Reused for each line; snprintf is given its size, so an overlong line would be cut rather
    // than written past the end.
    char line[256];
    o << "Named Object: \"test\"\n";
    snprintf(line, sizeof line, "Tri-mesh, Vertices: %d    Faces: %d\n", (int)vertices.size(),
             (int)faces.size());
    o << line << "Vertex list:\n";
    for (size_t i = 0; i < vertices.size(); i++)
    {
        // Y and Z trade places, because the reader swaps them back: engine (1, 2, 3) is written as
        // X: 1 Y: 3 Z: 2.
        snprintf(line, sizeof line, "Vertex %d: X: %f Y: %f Z: %f\n", (int)i, vertices[i].x, vertices[i].z,
                 vertices[i].y);
        o << line;
    }
    o << "Face list:\n";
    for (size_t i = 0; i < faces.size(); i++)
    {
        const TestFace& f = faces[i];
        // The last two corners trade places to undo the reader's own swap: stored {0, 1, 2} is
        // written A: 0 B: 2 C: 1. Without it the loaded face would have the opposite winding, and
        // its normal would point the other way.
        snprintf(line, sizeof line, "Face %d: A: %d B: %d C: %d\n", (int)i, f.corner[0], f.corner[2],
                 f.corner[1]);
        o << line;
    }
    for (size_t i = 0; i < faces.size(); i++)
    {
        const TestFace& f = faces[i];
        // The UV pairs must follow the same A, B, C order as the face line, so uv[2] goes out
        // before uv[1]. Writing them in stored order would attach them to the wrong corners.
        snprintf(line, sizeof line, "Texture %d: %d %f %f %f %f %f %f\n", (int)i, f.texid, f.uv[0][0],
                 f.uv[0][1], f.uv[2][0], f.uv[2][1], f.uv[1][0], f.uv[1][1]);
        o << line;
    }
    return o.str();
}

// A fan of `rim` + 1 distinct vertices around (cx, 0, 0) in texture `texid`: rim - 1 faces, each
// vertex with one UV (its x, z), so the weld keeps exactly rim + 1 vertices.
void AddFan(std::vector<Float3>* v, std::vector<TestFace>* f, float cx, int rim, int texid)
{
    // The fan starts at the current end of the list, so several fans can be appended to one mesh
    // and their faces still name their own vertices.
    const int centre = (int)v->size();
    v->push_back({cx, 0, 0});
    // Rim points lie 0.3 radians apart on a unit circle. A long rim passes round more than once
    // (98 points reach 29.1 radians), but the positions stay distinct because no whole number of
    // these steps makes a full turn.
    for (int i = 0; i < rim; i++) v->push_back({cx + cosf(i * 0.3f), 0, sinf(i * 0.3f)});
    for (int i = 0; i + 1 < rim; i++)
    {
        // Each face joins the centre to two neighbouring rim points. With rim 4 and centre 0 the
        // faces are (0, 1, 2), (0, 2, 3) and (0, 3, 4): three faces over five vertices.
        TestFace face{{centre, centre + 1 + i, centre + 2 + i}, {}, texid};
        for (int c = 0; c < 3; c++)
        {
            // The UV depends on the position alone, so faces that share a corner agree on its UV
            // and the weld merges them. Tests that count vertices rely on this.
            face.uv[c][0] = (*v)[face.corner[c]].x;
            face.uv[c][1] = (*v)[face.corner[c]].z;
        }
        f->push_back(face);
    }
}

// Compares with a tolerance that grows with the size of a but does not fall below the given value:
// near -7.65 the default allows about 7.65e-6, and below 1 it allows 1e-6. That suits values that
// went through text with six decimals. A NaN on either side compares as different.
bool SameFloat(float a, float b, float tolerance = 1e-6f)
{
    return fabsf(a - b) <= tolerance * fmaxf(1.0f, fabsf(a));
}

// Fixture that gives each test an empty folder as its working directory, an open log and two empty
// meshes. The code under test keeps much of its state in globals (rooms, creature, blast and
// cursor records, tracking flags), so TearDown has to put back whatever a test may have touched; a
// test that uses a new global should extend it there.
class MeshTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Has to be a writable array, because mkdtemp replaces the X characters in place with the
        // name it created.
        char pattern[] = "/tmp/gw_mesh_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        oldcwd = fs::current_path();
        // The tests hand the loaders relative paths such as data\World\tiny\ready\hall.asc, so the
        // working directory decides which content tree they read.
        fs::current_path(dir);
        // Several tests check what was logged; Log() reads this same file back through the
        // fixture's folder.
        ASSERT_TRUE(LOG_open((dir / "debug.log").c_str()));
        snprintf(worldname, sizeof worldname, "tiny");
        debugtrace = 0;
        // Off by default; a test that counts live blocks turns tracking on and clears the slots
        // just before the allocations it wants to count.
        memorytracking = 0;
    }

    void TearDown() override
    {
        // Blocks taken while tracking was off are only freed with tracking off.
        memorytracking = 0;
        // Runs after each test, including those that have already freed their meshes or loaded
        // nothing, so these calls also meet empty meshes.
        MSH_meshfree(&mesh);
        MSH_getnormalsfree(&mesh);
        MSH_getfacenormalsfree(&mesh);
        MSH_meshfree(&other);
        MSH_getnormalsfree(&other);
        // Covers detail levels 1 to 3 of creature type 1, the type the frame tests use.
        for (int lod = 1; lod <= 3; lod++) MSH_freecreatureanims(1, lod);
        MSH_freeblastverts(1, 1);
        MSH_freecursorverts(1);
        MSH_freebodypartverts(1, 1);
        MSH_freeshadowverts();
        // The meshes are emptied before their records are zeroed; clearing the records first would
        // lose the pointers to their arrays.
        for (Mesh& m : roommesh) MSH_emptymesh(&m);
        memset(roommesh, 0, sizeof roommesh);
        for (RoomRecord& r : Room)
        {
            // The name tables are global and outlive the fixture object, so leftovers would reach
            // the next test through Room.
            memset(r.name, 0, sizeof r.name);
            memset(r.texfiles, 0, sizeof r.texfiles);
            memset(r.texfiles2, 0, sizeof r.texfiles2);
            r.texnamecount = r.texnamecount2 = 0;
        }
        noofroommeshes = 0;
        memset(&creaturestatics[1].name, 0, sizeof creaturestatics[1].name);
        // These frame counts size the buffers at the next allocation, so they go back to zero once
        // the buffers are freed.
        creaturestatics[1].totalframes = 0;
        blaststatics[1].frames = 0;
        cursorstatics[1].frames = 0;
        cc[5].frame = 0;
        worldname[0] = '\0';
        memorytracking = 0;
        debugtrace = 0;
        OSWIN_clearslots();
        // The log lives inside the folder that is about to be deleted, so it is closed first. The
        // working directory is also moved back before the removal, so the process is not left
        // standing in a deleted folder.
        LOG_close();
        fs::current_path(oldcwd);
        fs::remove_all(dir);
    }

    // Creates the parent folders as needed and overwrites an existing file, which lets loops reuse
    // one name for many cases. Binary mode keeps the line ends exactly as given, which the CR-LF
    // case depends on. The stream is a temporary, so the file is closed before the loader under
    // test opens it.
    void Write(const std::string& rel, const std::string& text)
    {
        fs::path p = dir / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }

    // Returns the bytes unchanged. A missing file gives an empty string, so a comparison with
    // expected text fails instead of throwing.
    std::string Read(const std::string& rel)
    {
        std::ifstream in(dir / rel, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string Log()
    {
        // Log lines may still be buffered, so they are flushed to disk before the file is read.
        LOG_flush();
        return Read("debug.log");
    }

    // The triangle room "hall" of world tiny, with its companion and texture-name lists.
    void WriteTriangleRoom(bool companion)
    {
        // The mesh name hall has to match the Room_name in the list below, because the ready paths
        // are built from the room's name.
        Write("data/World/tiny/ready/hall.asc", kTriangleAsc);
        if (companion) Write("data/World/tiny/ready/hall_m_.asc", kTriangleCompanion);
        Write("data/World/tiny/rooms/room0/tnames.txt", "Room_name   hall\nTexture_names 1\n0 floor.bmp\n");
        // With a companion the room also needs the second name list: floor.bmp and glow.bmp
        // differ, and that difference is what makes the reader treat the pair as two textures.
        if (companion)
            Write("data/World/tiny/rooms/room0/tnames_m_.txt",
                  "Room_name   hall\nTexture_names 1\n0 glow.bmp\n");
    }

    fs::path dir, oldcwd;
    // Zero-initialised, since TearDown frees both meshes whether or not a test loaded them. In the
    // round-trip tests mesh holds the source and other receives what was read back from the cache
    // file.
    Mesh mesh{};
    Mesh other{};
};

// Pins the number of spare entries for group sizes on both sides of 100.
TEST(MeshSlack, SpareEntriesFollowTheGroupSize)
{
    const struct
    {
        // The cases fit 300 + 9n below 100 vertices and 3n from 100 on: 40 gives 660, 99 gives
        // 1191, 100 gives 300 and 200 gives 600. The spare count therefore drops sharply at 100,
        // so both neighbours of the step are listed.
        int n, slack;
    } cases[] = {{0, 300}, {40, 660}, {99, 1191}, {100, 300}, {200, 600}};
    for (const auto& c : cases) EXPECT_EQ(MSH_slack(c.n), c.slack) << c.n;
}

TEST_F(MeshTest, GroupBuffersHaveTheirSlackAtTheEnd)
{
    // A group of 99 vertices gets 1,191 spare screen vertices; the pipeline may use every one.
    std::vector<Float3> v;
    std::vector<TestFace> f;
    // A rim of 98 plus the centre makes 99 vertices and 97 faces, just below the step in the slack
    // table.
    AddFan(&v, &f, 0, 98, 0);
    Write("data/World/tiny/ready/big.asc", MakeAsc(v, f));
    ASSERT_EQ(READ_loaddata("data\\World\\tiny\\ready\\big.asc", &mesh), 1);
    ASSERT_EQ(mesh.texvertcount[0], 99);
    const int n = 99, fc = mesh.texfacecount[0], s = MSH_slack(n);
    ASSERT_EQ(s, 1191);
    // Index 99 + 1191 - 1 = 1289 is the last entry the group owns. The writes have no check of
    // their own: a buffer that is too short would show as heap damage or under a memory checker.
    mesh.verticesbuffer[0][n + s - 1].rhw = 1.0f;
    mesh.usedvertices[0][n + s - 1] = 1;
    // With 97 faces this is index 3 * 97 + 1191 - 1 = 1481. The slack is counted in single indices
    // here, unlike in the .msh reader's buffer below.
    mesh.facesbuffer[0][3 * fc + s - 1] = 1; // the text reader's face buffer: 3f + s indices
    ASSERT_EQ(MSH_savemsh("data\\World\\tiny\\ready\\big.msh", &mesh), 1);
    ASSERT_EQ(MSH_loadmsh("data\\World\\tiny\\ready\\big.msh", &other), 1);
    other.verticesbuffer[0][n + s - 1].rhw = 1.0f;
    // Here the slack is counted in whole triangles, so the last index is 3 * (97 + 1191) - 1 =
    // 3863. Code that fills the face buffers can rely only on the smaller size, that of the text
    // reader.
    other.facesbuffer[0][3 * (fc + s) - 1] = 1; // the .msh reader's: f + s triples
    // A freshly loaded mesh has no vertex marked as used, spare entries included. The mark set on
    // the source mesh above must not come through the file.
    for (int i = 0; i < n + s; i++) EXPECT_EQ(other.usedvertices[0][i], 0);
}

// ---- text reader ----

TEST_F(MeshTest, TriangleLoadsToExactVerticesUvsFacesAndGroups)
{
    WriteTriangleRoom(false);
    // With tracing on, the reader logs its counts per mesh and per texture group, which the next
    // check looks for.
    debugtrace = 1;
    ASSERT_EQ(READ_loaddata("data\\World\\tiny\\ready\\hall.asc", &mesh), 1);
    EXPECT_NE(Log().find("\n vertices 3\n faces 1\n tex n 0  has faces:1  vertices:3"), std::string::npos);
    ASSERT_EQ(mesh.noofvertices, 3);
    ASSERT_EQ(mesh.nooffaces, 1);
    // Expected positions after the Y and Z swap, in stored corner order A, C, B. File vertex 2 (Y
    // = 1) therefore comes second as (0, 0, 1), and file vertex 1 comes third.
    const Float3 pos[3] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    const float uv[3][2] = {{0, 0}, {0, 1}, {1, 0}};
    for (int i = 0; i < 3; i++)
    {
        EXPECT_EQ(mesh.vertices[i].x, pos[i].x) << i;
        EXPECT_EQ(mesh.vertices[i].y, pos[i].y) << i;
        EXPECT_EQ(mesh.vertices[i].z, pos[i].z) << i;
        EXPECT_EQ(mesh.tex[i].u, uv[i][0]) << i;
        EXPECT_EQ(mesh.tex[i].v, uv[i][1]) << i;
        EXPECT_EQ(mesh.tex[i].texid, 0);
        // rtex holds a group's own copy of the UVs, indexed within the group; tex covers the whole
        // mesh. With a single group both use the same index.
        EXPECT_EQ(mesh.rtex[0][i].u, uv[i][0]);
        // -1 marks a vertex with no earlier vertex at the same position. Otherwise the entry names
        // that earlier vertex, as the shared-position test shows.
        EXPECT_EQ(mesh.transformed[0][i], -1);
        EXPECT_EQ(mesh.tno[0][i], 0);
    }
    EXPECT_EQ(mesh.faces[0], 0);
    EXPECT_EQ(mesh.faces[1], 1);
    EXPECT_EQ(mesh.faces[2], 2);
    for (int k = 0; k < 3; k++) EXPECT_EQ(mesh.rfaces[0][k], k);
    EXPECT_EQ(mesh.maxtextures, 1);
    EXPECT_EQ(mesh.texvertcount[0], 3);
    EXPECT_EQ(mesh.texfacecount[0], 1);
    EXPECT_EQ(mesh.firstvertex[0], 0);
    EXPECT_EQ(mesh.firstface[0], 0);
    // Without a companion there is no second UV set, and the group's mode is -1, meaning one
    // texture only.
    EXPECT_EQ(mesh.secondtex, 0);
    EXPECT_EQ(mesh.multitexmode[0], -1);
    EXPECT_NE(mesh.verticesbuffer[0], nullptr);
    EXPECT_EQ(mesh.truefaces, nullptr); // built only on request
}

TEST_F(MeshTest, CompanionPairWithTwoNamesGetsItsOwnGroupAndSecondUvs)
{
    WriteTriangleRoom(true);
    // The name lists go first, because they fill the texture names of roommesh[0], and the mesh
    // reader compares those names to decide whether a pair really has two textures.
    ASSERT_EQ(READ_loadroomtexturenames(), 1);
    ASSERT_EQ(READ_loaddata("data\\World\\tiny\\ready\\hall.asc", &roommesh[0]), 1);
    const Mesh& m = roommesh[0];
    EXPECT_EQ(m.secondtex, 1);
    EXPECT_EQ(m.maxtextures, 1);
    // 1 marks a group drawn from two different bitmaps. Both names are then resolved for the
    // group, not just for the texture ids.
    EXPECT_EQ(m.multitexmode[0], 1);
    EXPECT_STREQ(m.grouptexnames[0], "data\\textures\\floor.bmp");
    EXPECT_STREQ(m.grouptexnames2[0], "data\\textures\\glow.bmp");
    // The companion's UVs in stored corner order: B has (2, 0) and C has (0, 2), and C comes
    // second.
    const float uv2[3][2] = {{0, 0}, {0, 2}, {2, 0}};
    for (int i = 0; i < 3; i++)
    {
        EXPECT_EQ(m.tex[i].u2, uv2[i][0]) << i;
        EXPECT_EQ(m.tex[i].v2, uv2[i][1]) << i;
        EXPECT_EQ(m.rtex[0][i].u2, uv2[i][0]) << i;
    }
}

// Checks what makes two corners one vertex: position, UV and texture id must all agree exactly. A
// mismatch in UV adds one vertex for the corner concerned, while another texture id splits the
// whole face off into a group of its own.
TEST_F(MeshTest, WeldMergesOnlyExactlyEqualCorners)
{
    // Two triangles sharing an edge; the shared corners merge only when their UVs and ids agree.
    const std::vector<Float3> quad = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 1}};
    // The first face gives corner 2 the UV (1, 0) and corner 1 the UV (0, 1). Repeating both
    // leaves 4 vertices, changing one gives 5, and changing both gives 6. With equal UVs but
    // another texture id nothing merges either, so there are 6 vertices in 2 groups.
    const struct
    {
        const char* name;
        float secondshared[2][2]; // UVs the second face gives the shared corners 2 and 1
        int secondtex;
        int vertices, groups;
    } cases[] = {
        {"equal uvs", {{1, 0}, {0, 1}}, 0, 4, 1},
        {"one uv differs", {{1, 0}, {0, 0.5f}}, 0, 5, 1},
        {"both differ", {{0.5f, 0}, {0, 0.5f}}, 0, 6, 1},
        {"other texture id", {{1, 0}, {0, 1}}, 1, 6, 2},
    };
    for (const auto& c : cases)
    {
        // The second face lists its shared corners as 2, 1, so secondshared[0] belongs to corner 2
        // and secondshared[1] to corner 1.
        std::vector<TestFace> faces = {
            {{0, 1, 2}, {{0, 0}, {0, 1}, {1, 0}}, 0},
            {{2, 1, 3},
             {{c.secondshared[0][0], c.secondshared[0][1]},
              {c.secondshared[1][0], c.secondshared[1][1]},
              {1, 1}},
             c.secondtex},
        };
        Write("q.asc", MakeAsc(quad, faces));
        ASSERT_EQ(READ_loaddata("q.asc", &mesh), 1) << c.name;
        EXPECT_EQ(mesh.noofvertices, c.vertices) << c.name;
        EXPECT_EQ(mesh.maxtextures, c.groups) << c.name;
        // The same mesh is loaded again in the next round, so its arrays are released here first.
        MSH_meshfree(&mesh);
    }
}

TEST_F(MeshTest, TextureIdGapLeavesAnEmptyGroupWithoutArrays)
{
    std::vector<Float3> v;
    std::vector<TestFace> f;
    // Five vertices and three faces in id 0, then four vertices and two faces in id 2. Id 1 has no
    // faces at all.
    AddFan(&v, &f, 0, 4, 0);
    AddFan(&v, &f, 5, 3, 2);
    Write("gap.asc", MakeAsc(v, f));
    // Tracking starts with cleared slots right before the load, so the final count of zero covers
    // the mesh arrays as well as the normals built later.
    memorytracking = 1;
    OSWIN_clearslots();
    ASSERT_EQ(READ_loaddata("gap.asc", &mesh), 1);
    // The group count is the highest used id plus one, so it includes the empty group. Loops over
    // groups must therefore cope with null arrays.
    EXPECT_EQ(mesh.maxtextures, 3);
    EXPECT_EQ(mesh.texvertcount[0], 5);
    EXPECT_EQ(mesh.texvertcount[1], 0);
    EXPECT_EQ(mesh.texvertcount[2], 4);
    EXPECT_EQ(mesh.firstvertex[2], 5);
    // firstface counts indices, not faces: the three faces of group 0 take 9 entries. firstvertex
    // counts plain vertices and is 5.
    EXPECT_EQ(mesh.firstface[2], 9);
    EXPECT_EQ(mesh.verticesbuffer[1], nullptr);
    EXPECT_EQ(mesh.rfaces[1], nullptr);
    EXPECT_EQ(mesh.normal[1], nullptr);
    // Both routines have to step over the group without arrays, and must not give it any.
    MSH_getnormals(&mesh);
    MSH_buildtruefaces(&mesh);
    EXPECT_EQ(mesh.normal[1], nullptr);
    MSH_meshfree(&mesh);
    MSH_getnormalsfree(&mesh);
    EXPECT_EQ(mallocnum, 0);
}

TEST_F(MeshTest, DifferingPairTakesFirstEmptyGroupAfterLeadingRun)
{
    // Ids 0 and 2 have equal first and second names; the pair (1, 4) names two bitmaps.
    std::vector<Float3> v;
    std::vector<TestFace> f;
    // Ids 0 and 2 keep the groups with their own numbers, which leaves group 1 as the first empty
    // one for the differing pair.
    AddFan(&v, &f, 0, 3, 0);
    AddFan(&v, &f, 5, 3, 2);
    AddFan(&v, &f, 10, 3, 1);
    std::string main = MakeAsc(v, f);
    // The companion repeats the geometry and UVs; only the texture id of the third fan changes,
    // from 1 to 4.
    std::vector<TestFace> second = f;
    for (TestFace& face : second)
        if (face.texid == 1) face.texid = 4;
    std::string companion = MakeAsc(v, second);
    Write("pair.asc", main);
    Write("pair_m_.asc", companion);
    for (int i = 0; i < MSH_MAXGROUPS; i++)
    {
        // Sets the names on the mesh directly, in place of a room's name lists. They have to be
        // there before the load, because the grouping compares them.
        snprintf(mesh.texnames[i], MSH_NAMELEN, "t%d", i);
        snprintf(mesh.texnames2[i], MSH_NAMELEN, "t%d", i);
    }
    // Second id 4 now names glow while first id 1 names t1, so the pair (1, 4) needs two bitmaps.
    // The ids alone would not decide it; the names do.
    snprintf(mesh.texnames2[4], MSH_NAMELEN, "glow");
    ASSERT_EQ(READ_loaddata("pair.asc", &mesh), 1);
    EXPECT_EQ(mesh.secondtex, 1);
    EXPECT_EQ(mesh.maxtextures, 3);
    // multi is -1 for the groups whose two names are equal and 1 for the pair. The pair's second
    // name comes from id 4, although it sits in group 1.
    const struct
    {
        int group, vertices, multi;
        const char *name, *name2;
    } groups[] = {{0, 4, -1, "t0", "t0"}, {1, 4, 1, "t1", "glow"}, {2, 4, -1, "t2", "t2"}};
    for (const auto& g : groups)
    {
        EXPECT_EQ(mesh.texvertcount[g.group], g.vertices) << g.group;
        EXPECT_EQ(mesh.multitexmode[g.group], g.multi) << g.group;
        EXPECT_STREQ(mesh.grouptexnames[g.group], g.name);
        EXPECT_STREQ(mesh.grouptexnames2[g.group], g.name2);
    }
    // The pair's vertices carry texture id 1 and second id 4.
    EXPECT_EQ(mesh.tex[mesh.firstvertex[1]].texid, 1);
    EXPECT_EQ(mesh.tex[mesh.firstvertex[1]].texid2, 4);
}

TEST_F(MeshTest, SharedPositionsAcrossGroupsMapToTheirFirstVertex)
{
    // Two faces at the same corners in textures 0 and 1: group 1's vertices point into group 0.
    const std::vector<Float3> v = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    // The second face uses the same three positions with reversed winding and another texture id,
    // so nothing welds across the groups and each one keeps its own three vertices.
    const std::vector<TestFace> f = {{{0, 1, 2}, {{0, 0}, {0, 1}, {1, 0}}, 0},
                                     {{0, 2, 1}, {{0, 0}, {0, 1}, {1, 0}}, 1}};
    Write("shared.asc", MakeAsc(v, f));
    ASSERT_EQ(READ_loaddata("shared.asc", &mesh), 1);
    ASSERT_EQ(mesh.maxtextures, 2);
    for (int k = 0; k < 3; k++)
    {
        EXPECT_EQ(mesh.transformed[0][k], -1);
        EXPECT_EQ(mesh.tno[0][k], 0);
        // The target is used below as an index into the vertices of the whole mesh, and tno gives
        // the group it belongs to. Group 0 starts at vertex 0, so here the index within the group
        // is the same number.
        const int target = mesh.transformed[1][k];
        ASSERT_GE(target, 0);
        EXPECT_EQ(mesh.tno[1][k], 0);
        // The order of vertices within a group may differ between the groups, so the check
        // compares positions and does not expect target to equal k.
        const Float3& a = mesh.vertices[mesh.firstvertex[1] + k];
        const Float3& b = mesh.vertices[target];
        EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z);
    }
}

TEST_F(MeshTest, LimitsAreRefusedWithAWarning)
{
    // 31 texture pairs: ids 0 to 29 with equal names fill every group; one differing pair is one too many.
    std::vector<Float3> v;
    std::vector<TestFace> f;
    // A rim of 3 gives two faces per fan, 62 faces in all. Fans 0 to 29 take ids 0 to 29, and the
    // last fan reuses id 5.
    for (int t = 0; t < 31; t++) AddFan(&v, &f, 3.0f * t, 3, t < 30 ? t : 5);
    std::vector<TestFace> second = f;
    // The last fan becomes the pair (5, 7), whose names t5 and t7 differ. It would need a free
    // group, and all 30 are taken.
    second[60].texid = second[61].texid = 7; // the two faces of the last fan
    Write("many.asc", MakeAsc(v, f));
    Write("many_m_.asc", MakeAsc(v, second));
    for (int i = 0; i < MSH_MAXGROUPS; i++)
    {
        snprintf(mesh.texnames[i], MSH_NAMELEN, "t%d", i);
        snprintf(mesh.texnames2[i], MSH_NAMELEN, "t%d", i);
    }
    memorytracking = 1;
    OSWIN_clearslots();
    // A refusal must leave the mesh empty and free whatever was allocated on the way, since the
    // caller gets only the result 0 and the warning.
    EXPECT_EQ(READ_loaddata("many.asc", &mesh), 0);
    EXPECT_EQ(mesh.noofvertices, 0);
    EXPECT_EQ(mesh.vertices, nullptr);
    EXPECT_EQ(mallocnum, 0);
    EXPECT_NE(Log().find("WARNING : mesh file many.asc refused: more than 30 texture groups"),
              std::string::npos);

    // Exactly 30 groups is fine.
    fs::remove(dir / "many_m_.asc");
    // Without the companion there are no pairs: the last fan's id 5 simply joins group 5, so the
    // same text now fits the limit.
    EXPECT_EQ(READ_loaddata("many.asc", &mesh), 1);
    EXPECT_EQ(mesh.maxtextures, 30);
}

TEST_F(MeshTest, HostileAscInputStaysInBounds)
{
    std::string triangle = kTriangleAsc;
    // Changes the first match only and reports a pattern that is not in the text, so a case cannot
    // quietly test the unedited triangle.
    auto replaced = [&](const std::string& from, const std::string& to)
    {
        std::string s = triangle;
        size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return s.replace(at, from.size(), to);
    };
    std::string crlf;
    for (char ch : triangle) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    // Each case changes one thing in a file that otherwise loads. The limits can be read from the
    // numbers: 4 vertices are more than the 3 corners of one face, 21846 faces would have 65,538
    // corners, which is past 65,535, and texture ids run from 0 to 29. A missing closing quote is
    // accepted, while a blank inside the name is not.
    const struct
    {
        const char* name;
        std::string text;
        int result;
    } cases[] = {
        {"glued face labels", replaced("A: 0 B: 1 C: 2", "A:0 B:1 C:2"), 1},
        {"long name token", replaced("\"hall\"", "\"" + std::string(2000, 'x') + "\""), 1},
        {"unclosed quote", replaced("\"hall\"", "\"hall"), 1},
        {"quoted name with a blank", replaced("\"hall\"", "\"my hall\""), 0},
        {"long number token", replaced("X: 1.000000", "X: " + std::string(700, '1')), 0},
        {"huge vertex count", replaced("Vertices: 3", "Vertices: 2147483647"), 0},
        {"count beyond int", replaced("Faces: 1", "Faces: 99999999999"), 0},
        {"negative vertex count", replaced("Vertices: 3", "Vertices: -3"), 0},
        {"more vertices than corners", replaced("Vertices: 3", "Vertices: 4"), 0},
        {"too many faces", replaced("Faces: 1", "Faces: 21846"), 0},
        {"face index past the vertices", replaced("C: 2", "C: 3"), 0},
        {"negative face index", replaced("A: 0", "A: -1"), 0},
        {"texture id 30", replaced("Texture 0: 0 ", "Texture 0: 30 "), 0},
        {"negative texture id", replaced("Texture 0: 0 ", "Texture 0: -1 "), 0},
        {"nan coordinate", replaced("Z: 0.000000\nVertex 1", "Z: nan\nVertex 1"), 0},
        {"empty file", "", 0},
        {"CR-LF line ends", crlf, 1},
    };
    // Counts live blocks over the whole table, so memory lost on a refusal shows at the case that
    // caused it.
    memorytracking = 1;
    OSWIN_clearslots();
    for (const auto& c : cases)
    {
        Write("h.asc", c.text);
        EXPECT_EQ(READ_loaddata("h.asc", &mesh), c.result) << c.name;
        if (c.result == 0)
        {
            EXPECT_EQ(mesh.noofvertices, 0) << c.name;
            EXPECT_EQ(mesh.maxtextures, 0) << c.name;
        }
        // Called after refusals as well as successes: freeing a mesh that the reader left empty
        // must do no harm.
        MSH_meshfree(&mesh);
        EXPECT_EQ(mallocnum, 0) << c.name;
    }
    EXPECT_EQ(READ_loaddata("missing.asc", &mesh), 0);
    // Every truncation of the file is refused, except cuts inside the last number, which still
    // read as a number.
    const size_t lastnumber = triangle.rfind(' ') + 1;
    // Tries each shorter length of the file, from nothing up to the text without its final line
    // end.
    for (size_t cut = 0; cut < triangle.size(); cut++)
    {
        Write("t.asc", triangle.substr(0, cut));
        const int result = READ_loaddata("t.asc", &mesh);
        // cut counts the characters kept. At lastnumber the text ends with the blank and holds no
        // digit of the last number, so it is refused; one character more leaves "1", which reads
        // as a complete number.
        EXPECT_EQ(result, cut > lastnumber ? 1 : 0) << cut;
        MSH_meshfree(&mesh);
    }
    EXPECT_EQ(mallocnum, 0);
    EXPECT_NE(Log().find("WARNING : "), std::string::npos);
}

TEST_F(MeshTest, BrokenCompanionLeavesOneUvSet)
{
    std::string companion = kTriangleCompanion;
    // A file cut in half, a face count that differs from the main mesh, and a texture id above 29.
    // In each case only the companion is at fault.
    const std::string cases[] = {
        companion.substr(0, companion.size() / 2),                                 // truncated
        std::string(companion).replace(companion.find("Faces: 1"), 8, "Faces: 2"), // face count differs
        std::string(companion).replace(companion.find("Texture 0: 0"), 12, "Texture 0: 40"),
    };
    Write("data/World/tiny/ready/hall.asc", kTriangleAsc);
    for (const std::string& c : cases)
    {
        Write("data/World/tiny/ready/hall_m_.asc", c);
        // The main mesh must still load. A bad companion costs the second UV set and nothing else,
        // so secondtex stays 0 and the second coordinates stay zero.
        ASSERT_EQ(READ_loaddata("data\\World\\tiny\\ready\\hall.asc", &mesh), 1);
        EXPECT_EQ(mesh.secondtex, 0);
        for (int i = 0; i < 3; i++) EXPECT_EQ(mesh.tex[i].u2, 0.0f);
        MSH_meshfree(&mesh);
    }
}

// ---- texture-name lists ----

TEST_F(MeshTest, RoomCountingStopsAtTheFirstMissingFolder)
{
    // Room 3 exists but room 2 does not. Rooms are counted upward from 0, so the count ends at 2
    // and room 3 is not reached.
    for (int n : {0, 1, 3})
        Write("data/World/tiny/rooms/room" + std::to_string(n) + "/tnames.txt",
              "Room_name r" + std::to_string(n) + "\nTexture_names 2\n0 a.bmp\n1 b.bmp\n");
    // Only room 1 has a second list, and it is shorter than the first one; the two counts are kept
    // separately.
    Write("data/World/tiny/rooms/room1/tnames_m_.txt", "Room_name r1\nTexture_names 1\n0 glow.bmp\n");
    EXPECT_EQ(READ_loadroomtexturenames(), 1);
    EXPECT_EQ(noofroommeshes, 2);
    EXPECT_STREQ(Room[1].name, "r1");
    EXPECT_EQ(Room[1].texnamecount, 2);
    EXPECT_STREQ(Room[1].texfiles[1], "data\\textures\\b.bmp");
    EXPECT_STREQ(roommesh[1].texnames[1], "data\\textures\\b.bmp");
    // The group names already follow the plain list before any mesh has been loaded.
    EXPECT_STREQ(roommesh[1].grouptexnames[0], "data\\textures\\a.bmp");
    EXPECT_EQ(Room[1].texnamecount2, 1);
    EXPECT_STREQ(roommesh[1].texnames2[0], "data\\textures\\glow.bmp");
    EXPECT_EQ(Room[0].texnamecount2, 0);
}

// A room folder without its list ends the world there: with the missing-file warnings on, that
// list is named, once; the end of the rooms (no folder) names nothing.
TEST_F(MeshTest, ARoomFolderWithoutItsListIsNamed)
{
    for (int n : {0, 1, 3})
        Write("data/World/tiny/rooms/room" + std::to_string(n) + "/tnames.txt",
              "Room_name r" + std::to_string(n) + "\nTexture_names 1\n0 a.bmp\n");
    // The folder exists but holds no list. That is the difference from the end of the rooms, where
    // the folder itself is absent.
    fs::create_directories(dir / "data/World/tiny/rooms/room2");
    missingfilewarnings = 1;
    EXPECT_EQ(READ_loadroomtexturenames(), 1);
    // The second run meets the same missing list again; the check below expects the warning just
    // once.
    EXPECT_EQ(READ_loadroomtexturenames(), 1);
    fs::remove_all(dir / "data/World/tiny/rooms/room2");
    fs::remove_all(dir / "data/World/tiny/rooms/room3");
    // With both folders gone the rooms end normally after room 1, and this run must not add a
    // warning.
    EXPECT_EQ(READ_loadroomtexturenames(), 1);
    // TearDown does not reset this flag, so the test turns it off itself.
    missingfilewarnings = 0;
    EXPECT_EQ(noofroommeshes, 2);
    LOG_flush();
    const std::string l = testutil::readfile(dir / "debug.log");
    const std::string named = "WARNING : file 'data\\world\\tiny\\rooms\\room2\\tnames.txt'";
    const size_t at = l.find(named);
    ASSERT_NE(at, std::string::npos) << l;
    // Searching again from just past the first match finds a repeated warning.
    EXPECT_EQ(l.find(named, at + 1), std::string::npos) << "named once: " << l;
    // Room 3 had a valid list in the first two runs but lies behind the gap, so it must not be
    // looked for by name either.
    EXPECT_EQ(l.find("room3\\tnames.txt"), std::string::npos) << l;
    EXPECT_EQ(l.find("room2\\tnames_m_"), std::string::npos) << l;
}

TEST_F(MeshTest, HostileTextureNameListsAreRefused)
{
    // Two outcomes are mixed here. Bad counts, bad room names and lists that end early are refused
    // with 0, though entries read before the end stay: the first case keeps a.bmp. An overlong
    // texture path is no reason to refuse the list; the result is 1 and that name is left empty.
    const struct
    {
        const char* name;
        std::string text;
        int result;
        const char* firstname; // the room mesh's first texture name afterwards
    } cases[] = {
        {"ends before its entries", "Room_name hall\nTexture_names 3\n0 a.bmp\n", 0, "data\\textures\\a.bmp"},
        {"count above 30", "Room_name hall\nTexture_names 31\n", 0, ""},
        {"negative count", "Room_name hall\nTexture_names -2\n", 0, ""},
        {"room name climbing out", "Room_name ..\\..\\evil\nTexture_names 0\n", 0, ""},
        {"room name too long", "Room_name " + std::string(600, 'r') + "\nTexture_names 0\n", 0, ""},
        {"texture path too long", "Room_name hall\nTexture_names 1\n0 " + std::string(300, 't') + ".bmp\n", 1,
         ""},
        {"empty list", "", 0, ""},
    };
    for (const auto& c : cases)
    {
        // The cases overwrite one file and load into the same room. The second case expects an
        // empty name after the first one left a.bmp, so each load has to clear the earlier names.
        Write("data/World/tiny/rooms/room0/tnames.txt", c.text);
        EXPECT_EQ(READ_loadroomtexturenames(), c.result) << c.name;
        EXPECT_EQ(noofroommeshes, 1) << c.name; // the room being read counts
        EXPECT_LT(strlen(Room[0].name), sizeof Room[0].name);
        EXPECT_STREQ(roommesh[0].texnames[0], c.firstname) << c.name;
    }
}

// ---- precalculated files ----

TEST_F(MeshTest, WrittenFilesMatchTheirFormatsByteForByte)
{
    // The saved files draw on both sources: the .msh on the mesh, the .mul on the companion, and
    // the names list on the room lists. All of them must be loaded before anything is saved.
    WriteTriangleRoom(true);
    ASSERT_EQ(READ_loadroomtexturenames(), 1);
    ASSERT_EQ(READ_loaddata("data\\World\\tiny\\ready\\hall.asc", &roommesh[0]), 1);
    char path[256];
    // Builds the path from the current world and the room name, so worldname has to be set first.
    ASSERT_TRUE(MSH_readypath(Room[0].name, ".msh", path, sizeof path));
    EXPECT_STREQ(path, "data\\World\\tiny\\ready\\hall.msh");
    // Asked before and after the save, so the answer is shown to follow the file and not the
    // loaded mesh.
    EXPECT_EQ(MSH_readymshexists("hall"), 0);
    EXPECT_EQ(MSH_savemsh(path, &roommesh[0]), 1);
    EXPECT_EQ(MSH_readymshexists("hall"), 1);
    EXPECT_EQ(MSH_readymultiascexists("hall"), 1);
    ASSERT_TRUE(MSH_readypath(Room[0].name, ".mul", path, sizeof path));
    EXPECT_EQ(MSH_savemul(path, &roommesh[0]), 1);
    // Takes the room number as well, because this file belongs in the room's folder and starts
    // with the room's name.
    EXPECT_EQ(MSH_savetnamesmulti(&roommesh[0], 0), 1);
    EXPECT_EQ(Read("data/World/tiny/ready/hall.msh"), kTriangleMsh);
    EXPECT_EQ(Read("data/World/tiny/ready/hall.mul"), kTriangleMul);
    EXPECT_EQ(Read("data/World/tiny/rooms/room0/tnames_multi.txt"), kTriangleTnamesMulti);
    // Nothing is left under the temporary names.
    for (const auto& e : fs::recursive_directory_iterator(dir))
        EXPECT_NE(e.path().extension(), ".tmp") << e.path();
}

TEST_F(MeshTest, MshAndMulLoadBackLikeTheTextSource)
{
    // Two groups (ids 0 and 2), coordinates and UVs that need all six decimals.
    std::vector<Float3> v;
    std::vector<TestFace> f;
    AddFan(&v, &f, 0.123456f, 6, 0);
    AddFan(&v, &f, -7.654321f, 4, 2);
    // Gives each vertex a different height. The fans are flat, and with y = 0 throughout a lost or
    // swapped y column could go unnoticed.
    for (size_t i = 0; i < v.size(); i++) v[i].y = 0.123457f + 0.5f * (float)i; // heights of their own
    // Shifts u of the middle corner by the fan's centre index: 0.333333 in the first fan and
    // 0.403333 in the second, whose centre is vertex 7. A rim point that is the middle corner of
    // one face and the last of the next now has two UVs, so the weld keeps both.
    for (TestFace& face : f) face.uv[1][0] = 0.333333f + face.corner[0] * 0.01f;
    Write("data/World/tiny/ready/fan.asc", MakeAsc(v, f));
    std::vector<TestFace> second = f;
    // Only the second set's v of the last corner changes, so the two UV sets are distinguishable
    // after the round trip.
    for (TestFace& face : second) face.uv[2][1] = 0.777777f;
    Write("data/World/tiny/ready/fan_m_.asc", MakeAsc(v, second));
    ASSERT_EQ(READ_loaddata("data\\World\\tiny\\ready\\fan.asc", &mesh), 1);
    ASSERT_EQ(MSH_savemsh("data\\World\\tiny\\ready\\fan.msh", &mesh), 1);
    ASSERT_EQ(MSH_savemul("data\\World\\tiny\\ready\\fan.mul", &mesh), 1);
    ASSERT_EQ(MSH_loadmsh("data\\World\\tiny\\ready\\fan.msh", &other), 1);

    ASSERT_EQ(other.noofvertices, mesh.noofvertices);
    ASSERT_EQ(other.nooffaces, mesh.nooffaces);
    ASSERT_EQ(other.maxtextures, mesh.maxtextures);
    for (int g = 0; g < mesh.maxtextures; g++)
    {
        EXPECT_EQ(other.texvertcount[g], mesh.texvertcount[g]);
        EXPECT_EQ(other.texfacecount[g], mesh.texfacecount[g]);
        EXPECT_EQ(other.firstvertex[g], mesh.firstvertex[g]);
        EXPECT_EQ(other.firstface[g], mesh.firstface[g]);
        // Group 1 is empty in the source; the loaded mesh must leave its arrays null as well.
        EXPECT_EQ(other.verticesbuffer[g] == nullptr, mesh.verticesbuffer[g] == nullptr);
        for (int k = 0; k < mesh.texvertcount[g]; k++)
        {
            EXPECT_EQ(other.transformed[g][k], mesh.transformed[g][k]);
            EXPECT_TRUE(SameFloat(other.rtex[g][k].u, mesh.rtex[g][k].u));
            // The .msh carries the first UV set alone. The second stays zero until the .mul is
            // read.
            EXPECT_EQ(other.rtex[g][k].u2, 0.0f); // no second set before the .mul
            EXPECT_TRUE(SameFloat(other.verticesbuffer[g][k].u1, mesh.rtex[g][k].u));
        }
    }
    for (int i = 0; i < 3 * mesh.nooffaces; i++) EXPECT_EQ(other.faces[i], mesh.faces[i]);
    for (int i = 0; i < mesh.noofvertices; i++)
    {
        // Positions went through text with six decimals, so they are compared with a tolerance;
        // faces and ids are whole numbers and must match exactly.
        EXPECT_TRUE(SameFloat(other.vertices[i].x, mesh.vertices[i].x)) << i;
        EXPECT_TRUE(SameFloat(other.vertices[i].y, mesh.vertices[i].y)) << i;
        EXPECT_TRUE(SameFloat(other.vertices[i].z, mesh.vertices[i].z)) << i;
        EXPECT_TRUE(SameFloat(other.tex[i].u, mesh.tex[i].u)) << i;
        EXPECT_TRUE(SameFloat(other.tex[i].v, mesh.tex[i].v)) << i;
        EXPECT_EQ(other.tex[i].texid, mesh.tex[i].texid);
    }
    // The .msh loader builds truefaces itself, whereas the text reader leaves them null until
    // asked.
    ASSERT_NE(other.truefaces, nullptr);
    const int last = 3 * (mesh.nooffaces - 1); // a face of group 2
    // Face entries count from the start of their group. Adding the group's first vertex gives the
    // index into the whole mesh, which is what truefaces hold.
    EXPECT_EQ(other.truefaces[last], mesh.faces[last] + (uint32_t)mesh.firstvertex[2]);

    // The .mul is applied to the mesh that the .msh produced, since its rows match that mesh's
    // vertices by position in the file.
    ASSERT_EQ(MSH_loadmul("data\\World\\tiny\\ready\\fan.mul", &other), 1);
    for (int i = 0; i < mesh.noofvertices; i++)
    {
        EXPECT_TRUE(SameFloat(other.tex[i].u2, mesh.tex[i].u2)) << i;
        EXPECT_TRUE(SameFloat(other.tex[i].v2, mesh.tex[i].v2)) << i;
        EXPECT_EQ(other.tex[i].texid2, mesh.tex[i].texid2) << i;
    }
    // And the groups' own copies, which the second layer is drawn from.
    for (int g = 0; g < mesh.maxtextures; g++)
        for (int k = 0; k < mesh.texvertcount[g]; k++)
        {
            EXPECT_TRUE(SameFloat(other.rtex[g][k].u2, mesh.rtex[g][k].u2)) << g << " " << k;
            EXPECT_TRUE(SameFloat(other.rtex[g][k].v2, mesh.rtex[g][k].v2)) << g << " " << k;
        }
    // Guards the comparisons above: if the companion had been ignored, both meshes would hold
    // zeros and still agree.
    size_t seconds = 0;
    for (int i = 0; i < mesh.noofvertices; i++) seconds += mesh.tex[i].v2 == 0.777777f ? 1 : 0;
    EXPECT_GT(seconds, 0u) << "the companion's second coordinates are in the source";
}

TEST_F(MeshTest, HostilePrecalculatedFilesAreRefused)
{
    std::string msh = kTriangleMsh;
    // Replaces the last match, unlike the helper in the text reader's test. Short patterns such as
    // "3 1" are meant for the group table at the end of the file.
    auto edit = [](std::string s, const std::string& from, const std::string& to)
    {
        size_t at = s.rfind(from);
        EXPECT_NE(at, std::string::npos) << from;
        return s.replace(at, from.size(), to);
    };
    // The group table has to agree with the header: vertex counts must add up to 3 and face counts
    // to 1 here, neither more nor less. Face indices count within their group, so 3 is already too
    // large for a group of three vertices.
    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        {"31 groups", edit(msh, "1 \n3 1 \n", "31 \n3 1 \n")},
        {"no groups", edit(msh, "1 \n3 1 \n", "0 \n")},
        {"group counts do not add up", edit(msh, "3 1 \n", "4 1 \n")},
        {"group face counts pass the faces", edit(msh, "3 1 \n", "3 2 \n")},
        {"group face counts fall short", edit(msh, "3 1 \n", "3 0 \n")},
        {"local index past its group", edit(msh, "0 1 2 \n", "0 1 3 \n")},
        {"texture id 30", edit(msh, "0.000000 0.000000 0\n", "0.000000 0.000000 30\n")},
        {"huge face count", edit(msh, "faces 1 ", "faces 2000000000 ")},
        {"negative vertex count", edit(msh, "vertices 3", "vertices -3")},
        {"long number token", edit(msh, "3 1 \n", "3 " + std::string(900, '1') + " \n")},
        {"missing counts line", edit(msh, "faces 1  vertices 3 \n", "")},
    };
    memorytracking = 1;
    OSWIN_clearslots();
    for (const auto& c : cases)
    {
        Write("h.msh", c.text);
        EXPECT_EQ(MSH_loadmsh("h.msh", &mesh), 0) << c.name;
        EXPECT_EQ(mesh.noofvertices, 0) << c.name;
        EXPECT_EQ(mallocnum, 0) << c.name;
    }
    // Stops before the last three characters, the final face count with its blank and line end. A
    // cut after that digit would still hold a complete file, so only shorter texts have to fail.
    for (size_t cut = 0; cut + 3 < msh.size(); cut++)
    {
        Write("t.msh", msh.substr(0, cut));
        EXPECT_EQ(MSH_loadmsh("t.msh", &mesh), 0) << cut;
    }
    EXPECT_EQ(mallocnum, 0);

    // A .mul or tnames_multi.txt that does not match its mesh leaves the mesh as it was.
    Write("tri.msh", msh);
    ASSERT_EQ(MSH_loadmsh("tri.msh", &mesh), 1) << Log();
    std::string mul = kTriangleMul;
    // A different vertex count, a different group count, a second texture id above 29 and a file
    // cut in half.
    const std::string badmul[] = {
        edit(mul, "vertices 3", "vertices 4"), edit(mul, "1 \n3 1 \n", "2 \n3 1 \n0 0 \n"),
        edit(mul, "2.000000 0.000000 0\n", "2.000000 0.000000 99\n"), mul.substr(0, mul.size() / 2)};
    for (const std::string& m : badmul)
    {
        Write("bad.mul", m);
        EXPECT_EQ(MSH_loadmul("bad.mul", &mesh), 0);
        // The second set is still zero, so a refused file leaves no partly applied coordinates
        // behind.
        for (int i = 0; i < 3; i++) EXPECT_EQ(mesh.tex[i].u2, 0.0f);
    }
    // A marker name that none of the lists contain; it shows whether a refused list has touched
    // the group names.
    strcpy(mesh.grouptexnames[0], "kept");
    // Two groups for a mesh that has one, a row without its second name, and a count far beyond
    // the group limit.
    for (const std::string& t : {std::string("Room_name hall\nTexture_names 2\n0 a b\n1 c d\n"),
                                 std::string("Room_name hall\nTexture_names 1\n0 a\n"),
                                 std::string("Room_name hall\nTexture_names 999999\n")})
    {
        Write("data/world/tiny/rooms/room0/tnames_multi.txt", t);
        EXPECT_EQ(MSH_loadtnamesmulti(&mesh, 0), 0);
        EXPECT_STREQ(mesh.grouptexnames[0], "kept");
    }
    Write("data/world/tiny/rooms/room0/tnames_multi.txt",
          "Room_name hall\nTexture_names 1\n0 " + std::string(400, 'a') + " b\n");
    // An overlong name is cut to fit and the list still accepted, unlike in the plain lists, where
    // such a name ends up empty. The name after it must still be read from the right place.
    EXPECT_EQ(MSH_loadtnamesmulti(&mesh, 0), 1);
    EXPECT_EQ(strlen(mesh.grouptexnames[0]), (size_t)MSH_NAMELEN - 1);
    EXPECT_STREQ(mesh.grouptexnames2[0], "b");
    EXPECT_NE(Log().find("WARNING : "), std::string::npos);
}

// A cache that is not there yet is the first load's case: no warning. One that is there and
// refused is named.
TEST_F(MeshTest, AMissingCacheIsQuietAndABadOneIsNamed)
{
    // Remembers the length of the log, so the check below sees just what the three loads add.
    const size_t before = Log().size();
    EXPECT_EQ(MSH_loadmsh("absent.msh", &mesh), 0);
    Float3 *frames = nullptr, *normals = nullptr;
    EXPECT_EQ(MSH_loadms2file("absent.ms2", 3, &mesh, &frames, &normals), 0);
    EXPECT_EQ(MSH_loadtnamesmulti(&mesh, 0), 0);
    EXPECT_EQ(Log().substr(before), "");
    // The file exists but stops after one word, so this is a damaged cache and not a missing one.
    Write("bad.msh", "faces");
    EXPECT_EQ(MSH_loadmsh("bad.msh", &mesh), 0);
    EXPECT_NE(Log().find("precalculated mesh file bad.msh refused (truncated"), std::string::npos) << Log();
}

TEST_F(MeshTest, EmptyGroupNamesSurviveTheTnamesMultiRoundTrip)
{
    std::vector<Float3> v;
    std::vector<TestFace> f;
    AddFan(&v, &f, 0, 3, 0);
    AddFan(&v, &f, 5, 3, 2);
    Write("gap.asc", MakeAsc(v, f));
    // Only ids 0 and 2 get names; group 1 stays unnamed because the mesh has no faces in it.
    strcpy(mesh.texnames[0], "data\\textures\\a.bmp");
    strcpy(mesh.texnames[2], "data\\textures\\c.bmp");
    ASSERT_EQ(READ_loaddata("gap.asc", &mesh), 1);
    // The room was not read from a list here, so its name is set by hand for the first line of the
    // saved file.
    strcpy(Room[0].name, "gap");
    ASSERT_EQ(MSH_savetnamesmulti(&mesh, 0), 1);
    // Overwrites the names with a letter and no terminator, so a name the loader fails to set
    // cannot pass for the right one or for an empty one.
    memset(mesh.grouptexnames, 'x', sizeof mesh.grouptexnames);
    ASSERT_EQ(MSH_loadtnamesmulti(&mesh, 0), 1);
    EXPECT_STREQ(mesh.grouptexnames[0], "data\\textures\\a.bmp");
    EXPECT_STREQ(mesh.grouptexnames[1], "");
    EXPECT_STREQ(mesh.grouptexnames[2], "data\\textures\\c.bmp");
}

// A creature type with two groups (ids 0 and 1) and three frames of positions and normals.
class Ms2Test : public MeshTest
{
  protected:
    // Prepares type 1 at detail level 1 with known frames, and keeps copies of them for
    // comparison. The groups have 7 and 5 vertices, so n is 12. Afterwards mesh holds the shape of
    // frame 3, not the one that was read from the text.
    void Build()
    {
        std::vector<Float3> v;
        std::vector<TestFace> f;
        AddFan(&v, &f, 0, 6, 0);
        AddFan(&v, &f, 4, 4, 1);
        Write("blob.asc", MakeAsc(v, f));
        ASSERT_EQ(READ_loaddata("blob.asc", &mesh), 1);
        strcpy(creaturestatics[1].name, "blob");
        // Set before the allocation below, which takes the size of the frame buffers from it.
        creaturestatics[1].totalframes = 3;
        MSH_alloccreatureanims(1, &mesh, 1);
        // The loop overwrites the mesh's vertices, so each frame is computed from this copy and
        // not from the frame before it.
        std::vector<Float3> base(mesh.vertices, mesh.vertices + mesh.noofvertices);
        for (int k = 1; k <= 3; k++)
        {
            // Each frame scales the shape differently, so a frame stored or loaded in the wrong
            // place does not match. The added 0.1234567 has seven decimals, one more than the file
            // keeps.
            for (int i = 0; i < mesh.noofvertices; i++)
                mesh.vertices[i] = {base[i].x * k + 0.1234567f, base[i].y + k * base[i].x, base[i].z / k};
            // Storing a frame takes the mesh's normals as well as its positions, so they are
            // recomputed for the new shape first.
            MSH_getnormals(&mesh);
            MSH_storecreatureframe(&mesh, 1, k, 1);
        }
        n = mesh.noofvertices;
        // Copies, because the tests free the type's buffers before loading the file back.
        frames.assign(creaturestatics[1].animvertices, creaturestatics[1].animvertices + 3 * n);
        normals.assign(creaturestatics[1].animnormals, creaturestatics[1].animnormals + 3 * n);
    }
    int n = 0;
    std::vector<Float3> frames, normals;
};

TEST_F(Ms2Test, FramesAndNormalsLoadBackToSixDecimals)
{
    Build();
    ASSERT_EQ(MSH_savems2(&mesh, 3, 1, 1), 1);
    const std::string text = Read("data/objects/creatures/ms2/blob600.ms2");
    size_t framelines = 0;
    // Counts the frame headings; the step of one after each match keeps the search from finding
    // the same heading again.
    for (size_t at = 0; (at = text.find("FRAME ", at)) != std::string::npos; at++) framelines++;
    // Three frames of positions and three of normals, each with its own heading. Frames are
    // numbered from 0 in the file and from 1 in the calls.
    EXPECT_EQ(framelines, 6u);
    EXPECT_NE(text.find("NOOFFRAMES 3\nFRAME 0\n"), std::string::npos);
    EXPECT_NE(text.find("NORMALS_stats\nmaxtextures 2\ntexvertcount 7\ntexvertcount 5\nNORMALS\nFRAME 0\n"),
              std::string::npos);

    // The buffers from Build were allocated with tracking off, so they are freed before it is
    // turned on. What is counted afterwards belongs to the load alone.
    MSH_freecreatureanims(1, 1);
    memorytracking = 1;
    OSWIN_clearslots();
    ASSERT_EQ(MSH_loadms2(&other, 1, 1), 1);
    ASSERT_EQ(other.noofvertices, n);
    EXPECT_EQ(other.maxtextures, 2);
    EXPECT_EQ(other.texvertcount[1], 5);
    EXPECT_EQ(other.firstface[2], 1000000);
    const Float3* vf = creaturestatics[1].animvertices;
    const Float3* nf = creaturestatics[1].animnormals;
    ASSERT_NE(vf, nullptr);
    ASSERT_NE(nf, nullptr);
    for (int i = 0; i < 3 * n; i++)
    {
        // The values were rounded to six decimals in the file, so they can differ slightly from
        // the stored frames.
        EXPECT_NEAR(vf[i].x, frames[i].x, 1e-5) << i;
        EXPECT_NEAR(vf[i].y, frames[i].y, 1e-5) << i;
        EXPECT_NEAR(vf[i].z, frames[i].z, 1e-5) << i;
        EXPECT_NEAR(nf[i].x, normals[i].x, 1e-5) << i;
        EXPECT_NEAR(nf[i].y, normals[i].y, 1e-5) << i;
        EXPECT_NEAR(nf[i].z, normals[i].z, 1e-5) << i;
    }
    // Texture coordinates and groups, as kept and as the groups' draw buffers take them.
    for (int i = 0; i < n; i++)
    {
        EXPECT_NEAR(other.tex[i].u, mesh.tex[i].u, 1e-5) << i;
        EXPECT_NEAR(other.tex[i].v, mesh.tex[i].v, 1e-5) << i;
        EXPECT_EQ(other.tex[i].texid, mesh.tex[i].texid) << i;
    }
    // first is the group's offset in the whole mesh: 0 for group 0 and 7 for group 1. It is
    // advanced before g in the loop header, so it adds the count of the group just finished.
    for (int g = 0, first = 0; g < 2; first += other.texvertcount[g], g++)
        for (int k = 0; k < other.texvertcount[g]; k++)
        {
            EXPECT_NEAR(other.verticesbuffer[g][k].u1, mesh.tex[first + k].u, 1e-5) << g << " " << k;
            EXPECT_NEAR(other.verticesbuffer[g][k].v1, mesh.tex[first + k].v, 1e-5) << g << " " << k;
        }
    for (int i = 0; i < n; i++)
    {
        // Frame 1 is the shown frame.
        EXPECT_EQ(other.vertices[i].x, vf[i].x) << i;
        EXPECT_EQ(other.vertices[i].y, vf[i].y) << i;
        EXPECT_EQ(other.vertices[i].z, vf[i].z) << i;
    }
    for (int i = 0; i < 3 * other.nooffaces; i++) EXPECT_EQ(other.faces[i], mesh.faces[i]);
    EXPECT_NE(other.normal[1], nullptr);
    // Room for three frames plus one spare position: 3 * 12 + 1 = 37.
    EXPECT_EQ(MSH_framecapacity(vf), (size_t)3 * n + 1);
    // Frees the mesh together with the type's frame buffers. The count of zero afterwards shows
    // that the load owned nothing else.
    MSH_ms2meshfree(&other, 1, 1);
    EXPECT_EQ(creaturestatics[1].animvertices, nullptr);
    EXPECT_EQ(mallocnum, 0);
}

TEST_F(Ms2Test, BadFilesAreRefusedWithoutLeaks)
{
    Build();
    ASSERT_EQ(MSH_savems2(&mesh, 3, 1, 1), 1);
    const std::string good = Read("data/objects/creatures/ms2/blob600.ms2");
    // Replaces the first match in the intact file and reports a pattern that does not occur.
    auto edit = [&](const std::string& from, const std::string& to)
    {
        std::string s = good;
        size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return s.replace(at, from.size(), to);
    };
    std::vector<std::string> cases = {
        edit("NOOFFRAMES 3", "NOOFFRAMES 4"),     // more frames than the type has
        edit("NOOFFRAMES 3", "NOOFFRAMES -1"),    // negative
        edit("maxtextures 2", "maxtextures 31"),  // too many groups
        edit("texvertcount 5", "texvertcount 6"), // statistics do not add up
        edit("texture_stuff \n2 \n", "texture_stuff \n1 \n"),
    };
    // Cuts the file at each seventh length, which keeps the run short, and stops before the last
    // count for the same reason as in the .msh test.
    for (size_t cut = 0; cut + 3 < good.size(); cut += 7) cases.push_back(good.substr(0, cut));
    MSH_freecreatureanims(1, 1);
    memorytracking = 1;
    OSWIN_clearslots();
    for (size_t i = 0; i < cases.size(); i++)
    {
        Write("data/objects/creatures/ms2/blob600.ms2", cases[i]);
        EXPECT_EQ(MSH_loadms2(&other, 1, 1), 0) << i;
        // The frame buffers belong to the type and not to the mesh, so a refusal has to release
        // them separately.
        EXPECT_EQ(creaturestatics[1].animvertices, nullptr) << i;
        EXPECT_EQ(mallocnum, 0) << i;
    }
    // Frames that do not fit the type's buffers are not written either.
    memorytracking = 0;
    // The type has three frames, so these buffers are too short for the four frames asked for
    // below.
    MSH_alloccreatureanims(1, &mesh, 1);
    EXPECT_EQ(MSH_savems2(&mesh, 4, 1, 1), 0);
}

// ---- normals, smoothing, extents, truefaces ----

TEST_F(MeshTest, NormalsOfFlatDoubleSidedAndDegenerateGeometry)
{
    // The quad lies in the plane y = 0. Its first face has edges (0, 0, 1) and (1, 0, 0), whose
    // cross product is (0, 1, 0). The double-sided pair agrees on position and UV, so it welds to
    // three vertices where two opposite normals add up to zero. The third case has its corners on
    // one line. In both zero cases the result must be a zero vector and not a division by zero.
    const struct
    {
        const char* name;
        std::vector<Float3> v;
        std::vector<TestFace> f;
        Float3 expected; // every vertex's normal
    } cases[] = {
        {"flat quad",
         {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 1}},
         {{{0, 1, 2}, {{0, 0}, {0, 1}, {1, 0}}, 0}, {{2, 1, 3}, {{1, 0}, {0, 1}, {1, 1}}, 0}},
         {0, 1, 0}},
        {"double-sided pair welds and cancels",
         {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}},
         {{{0, 1, 2}, {{0, 0}, {0, 1}, {1, 0}}, 0}, {{0, 2, 1}, {{0, 0}, {1, 0}, {0, 1}}, 0}},
         {0, 0, 0}},
        {"zero-area face",
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}},
         {{{0, 1, 2}, {{0, 0}, {0, 1}, {1, 0}}, 0}},
         {0, 0, 0}},
    };
    // Tracked, so scratch the normal routines leave behind shows as a live block.
    memorytracking = 1;
    OSWIN_clearslots();
    for (const auto& c : cases)
    {
        Write("n.asc", MakeAsc(c.v, c.f));
        ASSERT_EQ(READ_loaddata("n.asc", &mesh), 1) << c.name;
        // The vertex normals come first, since both smoothing routines work on what this call
        // leaves in the mesh.
        MSH_getnormals(&mesh);
        MSH_smoothnormals(&mesh);
        MSH_smoothnormalsentire(&mesh);
        MSH_getfacenormals(&mesh);
        for (int k = 0; k < mesh.texvertcount[0]; k++)
        {
            const Float3& nv = mesh.normal[0][k];
            EXPECT_TRUE(std::isfinite(nv.x) && std::isfinite(nv.y) && std::isfinite(nv.z)) << c.name;
            EXPECT_NEAR(nv.x, c.expected.x, 1e-5) << c.name << " " << k;
            EXPECT_NEAR(nv.y, c.expected.y, 1e-5) << c.name << " " << k;
            EXPECT_NEAR(nv.z, c.expected.z, 1e-5) << c.name << " " << k;
        }
        for (int i = 0; i < mesh.nooffaces; i++)
            EXPECT_TRUE(std::isfinite(mesh.facenormals[i].x) && std::isfinite(mesh.facenormals[i].y))
                << c.name;
        // The normals and face normals have their own release calls; freeing the mesh alone would
        // leave blocks in the count.
        MSH_meshfree(&mesh);
        MSH_getnormalsfree(&mesh);
        MSH_getfacenormalsfree(&mesh);
        EXPECT_EQ(mallocnum, 0) << c.name;
    }
}

// Smoothing over the whole mesh gives vertices at the same position one common normal, with an
// exception that this test pins: vertex 0 of the mesh does not end up equal to its partners.
TEST_F(MeshTest, CubeCornersShareOneNormalExceptAtVertexZero)
{
    // Six quads, each with UVs of its own, so the weld keeps 24 vertices.
    std::vector<Float3> v;
    // The bits of i give the coordinates: 5 is binary 101 and becomes (1, 0, 1).
    for (int i = 0; i < 8; i++) v.push_back({(float)(i & 1), (float)((i >> 1) & 1), (float)((i >> 2) & 1)});
    const int quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                             {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    std::vector<TestFace> f;
    for (int q = 0; q < 6; q++)
    {
        // Moves each quad to its own range of u, so corners of different quads cannot weld. The
        // two triangles of one quad do share two corners, which leaves 4 vertices per quad and 24
        // in all.
        const float u = 10.0f * q;
        const float uv[4][2] = {{u, 0}, {u + 1, 0}, {u + 1, 1}, {u, 1}};
        const int* c = quads[q];
        f.push_back(
            {{c[0], c[1], c[2]}, {{uv[0][0], uv[0][1]}, {uv[1][0], uv[1][1]}, {uv[2][0], uv[2][1]}}, 0});
        f.push_back(
            {{c[0], c[2], c[3]}, {{uv[0][0], uv[0][1]}, {uv[2][0], uv[2][1]}, {uv[3][0], uv[3][1]}}, 0});
    }
    Write("cube.asc", MakeAsc(v, f));
    ASSERT_EQ(READ_loaddata("cube.asc", &mesh), 1);
    ASSERT_EQ(mesh.noofvertices, 24);
    MSH_getnormals(&mesh);
    // Before smoothing every vertex has its quad's axis normal.
    for (int k = 0; k < 24; k++)
    {
        // For a vector of length 1 this sum is 1 only when it lies along an axis; a slanted normal
        // gives more.
        const Float3& n = mesh.normal[0][k];
        EXPECT_NEAR(fabsf(n.x) + fabsf(n.y) + fabsf(n.z), 1.0f, 1e-5) << k;
    }
    MSH_smoothnormalsentire(&mesh);
    for (int corner = 0; corner < 8; corner++)
    {
        std::vector<int> at;
        for (int k = 0; k < 24; k++)
        {
            // Exact comparison works because the coordinates are 0 and 1, which the text holds
            // without rounding.
            const Float3& p = mesh.vertices[k];
            if (p.x == v[corner].x && p.y == v[corner].y && p.z == v[corner].z) at.push_back(k);
        }
        // Three quads meet at each corner of the cube, and each brings its own vertex.
        ASSERT_EQ(at.size(), 3u) << corner;
        // The indices were collected in ascending order, so vertex 0 can only be the first of its
        // three.
        const bool hasvertexzero = at[0] == 0;
        const Float3& a = mesh.normal[0][at[1]];
        const Float3& b = mesh.normal[0][at[2]];
        EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << corner;
        const Float3& z = mesh.normal[0][at[0]];
        const bool zequal = z.x == a.x && z.y == a.y && z.z == a.z;
        // At the corner with vertex 0 the first normal must differ from the other two; at the
        // other corners all three must be identical, not merely close.
        EXPECT_EQ(zequal, !hasvertexzero) << corner;
        EXPECT_NEAR(a.x * a.x + a.y * a.y + a.z * a.z, 1.0f, 1e-4) << corner;
    }
}

TEST_F(MeshTest, TruefacesAddTheFirstVertexOfEachGroup)
{
    // A rim of 9 gives 10 vertices and 8 faces, so the three faces of the next fan are offset by
    // 10. In the second case group 0 is empty, the fan in id 1 has 4 vertices and 2 faces, and the
    // faces of id 2 are offset by 4.
    const struct
    {
        const char* name;
        std::vector<std::pair<int, int>> fans; // (rim, texture id)
        std::vector<int> offsets;              // per face, the offset truefaces add
    } cases[] = {
        {"groups of 10, 0 and 5", {{9, 0}, {4, 2}}, {0, 0, 0, 0, 0, 0, 0, 0, 10, 10, 10}},
        {"empty first group", {{3, 1}, {4, 2}}, {0, 0, 4, 4, 4}},
    };
    for (const auto& c : cases)
    {
        std::vector<Float3> v;
        std::vector<TestFace> f;
        float x = 0;
        // Each fan is moved 5 further along x, so the fans share no positions.
        for (auto [rim, id] : c.fans) AddFan(&v, &f, x += 5, rim, id);
        Write("tf.asc", MakeAsc(v, f));
        ASSERT_EQ(READ_loaddata("tf.asc", &mesh), 1) << c.name;
        MSH_buildtruefaces(&mesh);
        ASSERT_EQ(mesh.nooffaces, (int)c.offsets.size()) << c.name;
        for (int i = 0; i < mesh.nooffaces; i++)
            for (int k = 0; k < 3; k++)
                EXPECT_EQ(mesh.truefaces[3 * i + k], mesh.faces[3 * i + k] + (uint32_t)c.offsets[i])
                    << c.name << i;
        // Every true face names the same positions as its group-local face.
        MSH_meshfree(&mesh);
    }
}

TEST_F(MeshTest, FindVertexGroupAndExtents)
{
    std::vector<Float3> v;
    std::vector<TestFace> f;
    AddFan(&v, &f, 0, 9, 0);
    AddFan(&v, &f, 5, 4, 2);
    Write("g.asc", MakeAsc(v, f));
    ASSERT_EQ(READ_loaddata("g.asc", &mesh), 1);
    // Group 0 has vertices 0 to 9 and group 2 has 10 to 14. The cases are the first and last
    // vertex of each; index 10 has to pass over the empty group 1.
    const struct
    {
        int index, group, local;
    } cases[] = {{0, 0, 0}, {9, 0, 9}, {10, 2, 0}, {14, 2, 4}};
    for (const auto& c : cases)
    {
        // Preset to -1, so a result that is not written shows up as wrong.
        int local = -1, group = -1;
        MSH_findvertexgroup(&local, &group, c.index, &mesh);
        EXPECT_EQ(group, c.group) << c.index;
        EXPECT_EQ(local, c.local) << c.index;
    }

    // The box starts from the origin and not from the first vertex. In the second case x runs from
    // -1 to 4, y from -5 to 2 and z from 0 to 6, which gives 5, 7 and 6.
    const struct
    {
        std::vector<Float3> vertices;
        Float3 extents;
    } boxes[] = {
        {{{1, 2, 3}, {4, 5, 6}}, {4, 5, 6}},   // all positive: the box still holds the origin
        {{{-1, 2, 3}, {4, -5, 6}}, {5, 7, 6}}, // mixed signs
        {{}, {0, 0, 0}},                       // no vertices
    };
    for (const auto& b : boxes)
    {
        Mesh m{};
        // Borrows the vector's memory, so this mesh must not be passed to the free routine.
        m.vertices = const_cast<Float3*>(b.vertices.data());
        m.noofvertices = (int)b.vertices.size();
        MSH_getextents(&m);
        EXPECT_EQ(m.extents.x, b.extents.x);
        EXPECT_EQ(m.extents.y, b.extents.y);
        EXPECT_EQ(m.extents.z, b.extents.z);
    }
}

// ---- frame buffers ----

TEST_F(MeshTest, FramesLandAtTheirOffsetsAndOverrunsAreRefused)
{
    std::vector<Float3> v;
    std::vector<TestFace> f;
    AddFan(&v, &f, 0, 4, 0);
    Write("fr.asc", MakeAsc(v, f));
    ASSERT_EQ(READ_loaddata("fr.asc", &mesh), 1);
    const int n = mesh.noofvertices;
    strcpy(creaturestatics[1].name, "fr");
    // The frame counts are set before the allocations, because these size the buffers from them.
    creaturestatics[1].totalframes = 3;
    blaststatics[1].frames = 2;
    cursorstatics[1].frames = 4;
    MSH_getnormals(&mesh);
    MSH_alloccreatureanims(1, &mesh, 1);
    MSH_allocblastverts(1, &mesh, 1);
    MSH_alloccursorverts(1, &mesh);
    MSH_allocbodypartverts(1, 1, &mesh, 1);
    MSH_allocshadowverts(&mesh);
    // Each buffer has one spare position after its frames. With 5 vertices the sizes are 16 for
    // the creature, 11 for the blast and 21 for the cursor; the body part and the shadow hold one
    // shape each, so 6.
    const struct
    {
        const char* owner;
        const Float3* buffer;
        size_t positions;
    } sizes[] = {
        {"creature", creaturestatics[1].animvertices, (size_t)3 * n + 1},
        {"creature normals", creaturestatics[1].animnormals, (size_t)3 * n + 1},
        {"blast", blaststatics[1].meshverts, (size_t)2 * n + 1},
        {"cursor", cursorstatics[1].meshverts, (size_t)4 * n + 1},
        {"body part", bodyparts[1][1].meshverts, (size_t)n + 1},
        {"shadow", shadowstatic.meshverts, (size_t)n + 1},
    };
    for (const auto& s : sizes) EXPECT_EQ(MSH_framecapacity(s.buffer), s.positions) << s.owner;

    std::vector<Float3> base(mesh.vertices, mesh.vertices + n);
    for (int k = 1; k <= 4; k++) // frame 4 of 3 does not fit and is refused
    {
        // x carries the frame number and y the vertex number, so each stored entry tells where it
        // came from.
        for (int i = 0; i < n; i++) mesh.vertices[i] = {(float)k, (float)i, 0};
        MSH_storecreatureframe(&mesh, 1, k, 1);
        // The blast has two frames, so both 3 and 4 are refused here.
        MSH_storeblastframe(&mesh, 1, k, 1);
    }
    // Frame k starts at (k - 1) * n: with 5 vertices frame 2 covers entries 5 to 9.
    const Float3* frames = creaturestatics[1].animvertices;
    for (int k = 1; k <= 3; k++)
        for (int i = 0; i < n; i++) EXPECT_EQ(frames[(k - 1) * n + i].x, (float)k);
    EXPECT_EQ(frames[3 * n].x, 0.0f); // the spare entry is untouched
    // Entry 2 * n would be the first vertex of blast frame 3; it is still zero because that frame
    // was refused.
    EXPECT_EQ(blaststatics[1].meshverts[2 * n].x, 0.0f);
    EXPECT_NE(Log().find("WARNING : creature frame 4"), std::string::npos);

    MSH_fetchframe(&mesh, creaturestatics[1].animvertices, creaturestatics[1].animnormals, 2);
    for (int i = 0; i < n; i++) EXPECT_EQ(mesh.vertices[i].x, 2.0f);
    // Frame numbers start at 1, so 0 lies before the buffer and 9 far past its end. The mesh keeps
    // frame 2 in both cases.
    MSH_fetchframe(&mesh, creaturestatics[1].animvertices, nullptr, 0); // refused, unchanged
    MSH_fetchframe(&mesh, creaturestatics[1].animvertices, nullptr, 9);
    EXPECT_EQ(mesh.vertices[0].x, 2.0f);
    // Stores the shape the mesh has now, which is frame 2 as fetched, so y is still the vertex
    // number.
    MSH_storeshadowverts(&mesh);
    EXPECT_EQ(shadowstatic.meshverts[n - 1].y, (float)(n - 1));

    // The creature's frame normals replace only the vertices in use this frame.
    Float3* normals = creaturestatics[1].animnormals;
    for (int i = 0; i < n; i++) normals[n + i] = {0, 0, -1}; // frame 2
    // Gives the mesh normals that differ from the frame's, so replaced and kept ones can be told
    // apart.
    for (int i = 0; i < n; i++) mesh.normal[0][i] = {0, 1, 0};
    // Marks vertex 1 alone; vertex 0 stays unmarked and has to keep its normal.
    mesh.usedvertices[0][1] = 1;
    // The routine is given the index 5 and takes the frame to use from this record.
    cc[5].frame = 2;
    OBJECT_setcreatureframenormals(&mesh, normals, 5);
    EXPECT_EQ(mesh.normal[0][1].z, -1.0f);
    EXPECT_EQ(mesh.normal[0][0].y, 1.0f);
    // Frame 4 would start at entry 3 * n, where only the one spare position is left.
    cc[5].frame = 4; // past the buffer: refused
    OBJECT_setcreatureframenormals(&mesh, normals, 5);
    EXPECT_EQ(mesh.normal[0][0].y, 1.0f);
}

// ---- the sample worlds ----

TEST_F(MeshTest, SampleWorldRoomsLoadAndSurviveTheirCaches)
{
    // Takes each room of two generated worlds through text load, cache save and cache load, and
    // accepts no warning on the way.
    const char* const worlds[] = {"OLDMOGALATH", "GORIKA"};
    for (const char* world : worlds)
    {
        // Work on a copy: the generated content is shared with every other test.
        fs::create_directories(dir / "data" / "World");
        // The caches are written next to the sources, so the copy is what receives them.
        fs::copy(fs::path(GW_CONTENT_DIR) / "data" / "World" / world, dir / "data" / "World" / world,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        snprintf(worldname, sizeof worldname, "%s", world);
        // Reloads the room table for the new world; the paths below are built from these room
        // names.
        ASSERT_EQ(READ_loadroomtexturenames(), 1) << world;
        ASSERT_GT(noofroommeshes, 0) << world;
        for (int n = 0; n < noofroommeshes; n++)
        {
            char asc[256], msh[256];
            ASSERT_TRUE(MSH_readypath(Room[n].name, ".asc", asc, sizeof asc));
            ASSERT_TRUE(MSH_readypath(Room[n].name, ".msh", msh, sizeof msh));
            ASSERT_EQ(READ_loaddata(asc, &roommesh[n]), 1) << world << " " << Room[n].name;
            EXPECT_GT(roommesh[n].nooffaces, 0);
            ASSERT_EQ(MSH_savemsh(msh, &roommesh[n]), 1);
            ASSERT_EQ(MSH_loadmsh(msh, &other), 1) << world << " " << Room[n].name;
            EXPECT_EQ(other.maxtextures, roommesh[n].maxtextures);
            EXPECT_EQ(other.noofvertices, roommesh[n].noofvertices);
            for (int g = 0; g < other.maxtextures; g++)
            {
                // A group that has faces needs a texture name. An empty group may go without one.
                EXPECT_TRUE(roommesh[n].texfacecount[g] == 0 || roommesh[n].grouptexnames[g][0] != '\0') << g;
            }
            // other is reused for the next room, so its arrays are released in each round.
            MSH_meshfree(&other);
        }
        EXPECT_EQ(Log().find("WARNING : "), std::string::npos) << world;
        // Empties the room meshes before the next world is loaded into the same records.
        for (Mesh& m : roommesh) MSH_emptymesh(&m);
    }
}

} // namespace
