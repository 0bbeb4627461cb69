// test_bodyparts.cpp: the body parts of the creature types: reading a part (half turn, scale,
// centring, its one frame, its lighting), parts beyond 19 and parts without vertices, and the
// burst of a dying creature: two passes of body-part blasts in its own room with their speeds,
// sizes, headings and part numbers, the body-part type's room collision, the side change of
// type 8, a full blast table, the sound, and the part's mesh in the blast draw.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/blasts.h"
#include "core/bodyparts.h"
#include "core/creatures.h"
#include "core/globals.h"
#include "core/maths.h"
#include "core/meshnormals.h"
#include "core/oswin.h"
#include "core/roomtable.h"
#include "core/viewer.h"
#include "game/blast.h"
#include "game/bodyparts.h"
#include "game/creatureupdate.h"
#include "game/frame.h"
#include "render/draw.h"
#include "tests/renderfixture.h"
#include "tests/soundfixture.h"
#include "tests/testutil.h"
#include "world/light.h"
#include "world/rooms.h"

namespace fs = std::filesystem;

namespace
{
struct V
{
    float x, y, z; // engine axes, y up
};

// A part file of the given triangles (engine axes; the file stores y and z the other way round).
void writepart(const std::string& name, int part, const std::vector<V>& corners)
{
    const fs::path dir = fs::path("data") / "objects" / "creatures" / "explodes" / name;
    fs::create_directories(dir);
    const int nf = (int)corners.size() / 3;
    std::string s = "Named Object: \"part\"\nTri-mesh, Vertices: " + std::to_string(corners.size()) +
                    "    Faces: " + std::to_string(nf) + "\nVertex list:\n";
    char line[160];
    for (size_t i = 0; i < corners.size(); i++)
    {
        std::snprintf(line, sizeof line, "Vertex %d: X: %f Y: %f Z: %f\n", (int)i, corners[i].x, corners[i].z,
                      corners[i].y);
        s += line;
    }
    s += "Face list:\n";
    for (int i = 0; i < nf; i++)
    {
        std::snprintf(line, sizeof line, "Face %d: A: %d B: %d C: %d\n", i, 3 * i, 3 * i + 2, 3 * i + 1);
        s += line;
    }
    for (int i = 0; i < nf; i++)
    {
        std::snprintf(line, sizeof line, "Texture %d: 0 0.0 0.0 1.0 0.0 1.0 1.0\n", i);
        s += line;
    }
    std::ofstream(dir / (name + std::to_string(part) + ".asc")) << s;
}

const std::vector<V> TRIANGLE = {{2, 0, 0}, {4, 0, 0}, {3, 6, 3}};

BlastStatics blasttype(int kind)
{
    BlastStatics t{};
    std::strcpy(t.name, "piece");
    std::strcpy(t.sound, "none");
    t.frames = 1;
    t.framesteps = 3.0f;
    t.speed = 3.0f;
    t.life = 50;
    t.scale = 1.0f;
    t.hitblast = -101;
    t.lods = 1;
    t.kind = kind;
    return t;
}

class BodyParts : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        MATHS_buildsintable();
        MATHS_scaledidentity(identitymatrix, 1.0f);
        saveddir = fs::current_path();
        dir = fs::temp_directory_path() / ("gw_bodyparts_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        fs::current_path(dir);
        LOG_open("debug.log");
        for (int t = 1; t < CREATURE_MAXTYPES; t++)
        {
            std::snprintf(creaturestatics[t].name, sizeof creaturestatics[t].name, "kind%d", t);
            creaturestatics[t].noofbodyparts = 0;
            creaturestatics[t].scale = 1.0f;
        }
        noofcreaturestatics = CREATURE_MAXTYPES - 1;
        for (int t = 0; t < BLAST_MAXTYPES; t++) blaststatics[t] = BlastStatics{};
        blaststatics[1] = blasttype(0);
        blaststatics[2] = blasttype(1);
        blaststatics[3] = blasttype(1);
        noofblaststatics = 3;
        BLAST_reset();
        for (int i = 0; i < 12; i++) cc[i] = Creature{};
        noofcreatures = 1;
        playerno = 1;
        viewer[1] = Viewer{};
        currentroom = 0;
        for (int r = 0; r < 4; r++) Room[r] = RoomRecord{};
        ambientlight[0] = 0.2f;
        ambientlight[1] = 0.3f;
        ambientlight[2] = 0.4f;
    }
    void TearDown() override
    {
        BODYPARTS_getbodypartsmeshinfofree();
        LOG_close();
        fs::current_path(saveddir);
        fs::remove_all(dir);
        noofcreaturestatics = 0;
        noofblaststatics = 0;
        BLAST_reset();
        noofcreatures = 1;
    }
    // Type t with these part files, read.
    void parts(int t, const std::vector<std::vector<V>>& files, int count = -1)
    {
        for (size_t p = 0; p < files.size(); p++)
            if (!files[p].empty()) writepart(creaturestatics[t].name, (int)p + 1, files[p]);
        creaturestatics[t].noofbodyparts = count < 0 ? (int)files.size() : count;
        BODYPARTS_getbodypartsmeshinfo();
    }
    int creature(int type, int room, float x, float y, float z)
    {
        const int c = noofcreatures++;
        cc[c] = Creature{};
        cc[c].type = type;
        cc[c].room = room;
        cc[c].position[0] = x;
        cc[c].position[1] = y;
        cc[c].position[2] = z;
        cc[c].life = 0;
        return c;
    }
    std::vector<int> liveblasts()
    {
        std::vector<int> v;
        for (int i = 1; i < noofblasts; i++)
            if (blasts[i].type >= 1) v.push_back(i);
        return v;
    }
    fs::path dir, saveddir;
};
} // namespace

TEST_F(BodyParts, APartIsTurnedScaledCentredAndKeptAsOneFrame)
{
    creaturestatics[3].scale = 2.0f;
    parts(3, {TRIANGLE});
    const BodyPart& p = bodyparts[3][1];
    ASSERT_EQ(p.mesh.noofvertices, 3);
    // Half a turn puts (x, y, z) at (-x, y, -z); doubled the corners are (-4, 0, 0), (-8, 0, 0)
    // and (-6, 12, -6), whose mean is where the part sat.
    EXPECT_NEAR(p.centre[0], -6.0f, 1e-3);
    EXPECT_NEAR(p.centre[1], 4.0f, 1e-3);
    EXPECT_NEAR(p.centre[2], -2.0f, 1e-3);
    std::multiset<std::vector<int>> got;
    for (int i = 0; i < 3; i++)
    {
        const Float3& v = p.mesh.vertices[i];
        got.insert({(int)std::lround(v.x), (int)std::lround(v.y), (int)std::lround(v.z)});
        EXPECT_NEAR(v.x, std::round(v.x), 1e-3);
        // The one frame holds the centred mesh.
        EXPECT_EQ(p.meshverts[i].x, v.x);
        EXPECT_EQ(p.meshverts[i].z, v.z);
    }
    EXPECT_EQ(got, (std::multiset<std::vector<int>>{{2, -4, 2}, {-2, -4, 2}, {0, 8, -4}}));
    EXPECT_EQ(MSH_framecapacity(p.meshverts), 4u); // one frame and the spare entry
    // Lit with the ambient colour (room 0 has no lights).
    ASSERT_NE(p.mesh.rgb[0], nullptr);
    EXPECT_FLOAT_EQ(p.mesh.rgb[0][0].y, 0.3f);

    BODYPARTS_getbodypartsmeshinfofree();
    EXPECT_EQ(bodyparts[3][1].mesh.vertices, nullptr);
    EXPECT_EQ(bodyparts[3][1].meshverts, nullptr);
    EXPECT_EQ(bodyparts[3][1].mesh.rgb[0], nullptr);
}

TEST_F(BodyParts, ABurstFliesEveryPartTwiceInTheCreaturesRoom)
{
    parts(3, {TRIANGLE, {{0, 10, 0}, {2, 10, 0}, {1, 14, 0}}});
    const int c = creature(3, 2, 100, 5, 50);
    cc[c].impulsedir[0] = 1.0f;
    blaststatics[2].roomcollision = 0;
    blaststatics[3].roomcollision = 0;
    srand(42);
    BODYPARTS_explode(c);
    const std::vector<int> made = liveblasts();
    ASSERT_EQ(made.size(), 4u);
    srand(42);
    for (size_t k = 0; k < made.size(); k++)
    {
        const Blast& b = blasts[made[k]];
        const int pass = k < 2 ? 1 : 2, part = (int)(k % 2) + 1;
        EXPECT_EQ(b.type, 2) << "the first body-part type";
        EXPECT_EQ(b.room, 2) << "the creature's room, not the viewer's";
        EXPECT_EQ(b.bodytype, 3);
        EXPECT_EQ(b.bodypart, part);
        EXPECT_FLOAT_EQ(b.speed, 3.0f * pass);
        EXPECT_FLOAT_EQ(b.scale, pass == 1 ? 1.0f : 0.6f);
        // Facing yaw 0, the part starts where it sat on the creature.
        const float* m = bodyparts[3][part].centre;
        EXPECT_NEAR(b.position[0], 100.0f + m[0], 1e-3);
        EXPECT_NEAR(b.position[1], 5.0f + m[1], 1e-3);
        EXPECT_NEAR(b.position[2], 50.0f + m[2], 1e-3);
        // The random spread, and the heading pushed along the creature's impulse.
        float d[3];
        d[0] = 1.0f - (float)(rand() % 200) * 0.01f;
        d[1] = (float)(rand() % 100) * 0.01f;
        d[2] = 1.0f - (float)(rand() % 200) * 0.01f;
        float h[3] = {0.9f + d[0], d[1], d[2]};
        MATHS_normalise(d);
        MATHS_normalise(h);
        for (int i = 0; i < 3; i++)
        {
            EXPECT_NEAR(b.direction[i], d[i], 1e-5) << k;
            EXPECT_NEAR(b.heading[i], h[i], 1e-5) << k;
        }
    }
    EXPECT_EQ(blaststatics[2].roomcollision, 1);
    EXPECT_EQ(blaststatics[3].roomcollision, 0);
}

TEST_F(BodyParts, AStartPointTurnsWithTheCreature)
{
    parts(3, {TRIANGLE});
    const float* m = bodyparts[3][1].centre;
    const int c = creature(3, 0, 10, 20, 30);
    cc[c].direction[2] = 1024;
    BODYPARTS_explode(c);
    const Blast& b = blasts[liveblasts().at(0)];
    const float dx = b.position[0] - 10, dy = b.position[1] - 20, dz = b.position[2] - 30;
    // A quarter turn of yaw keeps the height and the distance, and moves the part off its place.
    EXPECT_NEAR(dy, m[1], 1e-3);
    EXPECT_NEAR(dx * dx + dz * dz, m[0] * m[0] + m[2] * m[2], 1e-2);
    EXPECT_NEAR(std::fabs(dx), std::fabs(m[2]), 1e-3);
    EXPECT_NEAR(std::fabs(dz), std::fabs(m[0]), 1e-3);
}

TEST_F(BodyParts, WithoutABodyPartTypeThePartsFlyAsType1)
{
    blaststatics[2].kind = 0;
    blaststatics[3].kind = 2;
    parts(3, {TRIANGLE});
    BODYPARTS_explode(creature(3, 0, 0, 0, 0));
    const std::vector<int> made = liveblasts();
    ASSERT_EQ(made.size(), 2u);
    for (int s : made) EXPECT_EQ(blasts[s].type, 1);
    EXPECT_EQ(blaststatics[1].roomcollision, 1);
}

TEST_F(BodyParts, PartsPastNineteenAndPartsWithoutVerticesAreLeftOut)
{
    // 25 parts named, 20 files: the first 19 load, with a warning.
    std::vector<std::vector<V>> files(20, TRIANGLE);
    parts(4, files, 25);
    LOG_flush();
    EXPECT_NE(testutil::readfile("debug.log").find("25 body parts"), std::string::npos);
    for (int p = 1; p < BODYPART_MAXPARTS; p++) EXPECT_EQ(bodyparts[4][p].mesh.noofvertices, 3) << p;
    BODYPARTS_explode(creature(4, 0, 0, 0, 0));
    EXPECT_EQ(liveblasts().size(), 38u);

    // Type 5: part 1 missing, part 2 there. The missing one has no centre to divide out.
    BLAST_reset();
    parts(5, {{}, TRIANGLE});
    EXPECT_EQ(bodyparts[5][1].mesh.noofvertices, 0);
    for (int k = 0; k < 3; k++) EXPECT_EQ(bodyparts[5][1].centre[k], 0.0f);
    BODYPARTS_explode(creature(5, 0, 0, 0, 0));
    const std::vector<int> made = liveblasts();
    ASSERT_EQ(made.size(), 2u);
    for (int s : made)
    {
        EXPECT_EQ(blasts[s].bodypart, 2);
        EXPECT_FALSE(std::isnan(blasts[s].position[0]));
    }
}

TEST_F(BodyParts, ANoPartTypeOnlySoundsAndType8WinsTheNearRoomsOver)
{
    LoopbackSounds sounds;
    ASSERT_TRUE(sounds.open);
    ASSERT_TRUE(sounds.add("data\\sounds\\bodexp.pcm"));
    // The player's creature in slot 1, type-2 creatures in rooms 0, 2 and 3, a type 3 in room 1.
    const int player = creature(1, 0, 0, 0, 0);
    cc[player].side = 7;
    cc[player].life = 100;
    const int a = creature(2, 0, 0, 0, 0), b = creature(2, 2, 0, 0, 0), far = creature(2, 3, 0, 0, 0);
    const int other = creature(3, 1, 0, 0, 0);
    for (int s : {a, b, far, other}) cc[s].side = cc[s].type;
    const int dying = creature(8, 2, 0, 0, 0);
    BODYPARTS_explode(dying);
    EXPECT_TRUE(liveblasts().empty());
    EXPECT_EQ(LoopbackSounds::playing(), std::vector<std::string>{"data\\sounds\\bodexp.pcm"});
    EXPECT_EQ(cc[a].side, 7);
    EXPECT_EQ(cc[b].side, 7);
    EXPECT_EQ(cc[far].side, 2);
    EXPECT_EQ(cc[other].side, 3);
    // Another type changes no side.
    cc[a].side = 2;
    BODYPARTS_explode(creature(6, 0, 0, 0, 0));
    EXPECT_EQ(cc[a].side, 2);
}

TEST_F(BodyParts, AFullBlastTableSkipsTheParts)
{
    parts(3, {TRIANGLE, TRIANGLE});
    const float at[3] = {0, 0, 0};
    const int zero[3] = {0, 0, 0};
    int last = -1;
    for (int s; (s = BLAST_create(1, 0, at, zero, 0)) != -1;) last = s;
    ASSERT_GT(last, 0);
    const int c = creature(3, 0, 0, 0, 0);
    BODYPARTS_explode(c);
    for (int i = 1; i < noofblasts; i++) EXPECT_EQ(blasts[i].type, 1);
    blasts[500].type = -1;
    BODYPARTS_explode(c);
    EXPECT_EQ(blasts[500].type, 2);
    EXPECT_EQ(blasts[500].bodypart, 1);
    EXPECT_EQ(blaststatics[2].roomcollision, 1);
}

TEST_F(BodyParts, ADyingCreatureBurstsInItsUpdate)
{
    parts(3, {TRIANGLE, TRIANGLE, TRIANGLE});
    const int c = creature(3, 1, 0, 0, 0);
    cc[c].life = 0;
    CREATURE_update(c);
    EXPECT_EQ(cc[c].type, 0);
    EXPECT_EQ(liveblasts().size(), 6u);
    // Dead, it bursts no more.
    CREATURE_update(c);
    EXPECT_EQ(liveblasts().size(), 6u);
}

TEST_F(BodyParts, TheBlastDrawUsesThePartsMesh)
{
    parts(3, {TRIANGLE});
    const int c = creature(3, 0, 0, 0, 200);
    BODYPARTS_explode(c);
    ASSERT_EQ(liveblasts().size(), 2u);
    // The second blast names a part the type does not have: it is not drawn.
    blasts[liveblasts()[1]].bodypart = 7;
    static Mesh roommesh0;
    Room[0].mesh = &roommesh0;
    Room[0].visible = 1;
    std::vector<std::string> steps;
    static std::vector<std::string>* record;
    record = &steps;
    GAME_steptrace = [](const char* s) { record->push_back(s); };
    TestDevice dev;
    PDEV_beginscene(dev.device);
    GAME_setpassA();
    GAME_renderworld(dev.device, 8, 8);
    PDEV_endscene(dev.device);
    GAME_steptrace = nullptr;
    Room[0].mesh = nullptr;
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "DRAW_blastmesh"), 1);
    // The part's mesh was placed at the blast.
    const Blast& b = blasts[liveblasts()[0]];
    const Mesh& m = bodyparts[3][1].mesh;
    float mean[3] = {0, 0, 0};
    for (int i = 0; i < m.noofvertices; i++)
    {
        mean[0] += m.vertices[i].x / m.noofvertices;
        mean[1] += m.vertices[i].y / m.noofvertices;
        mean[2] += m.vertices[i].z / m.noofvertices;
    }
    for (int k = 0; k < 3; k++) EXPECT_NEAR(mean[k], b.position[k], 1e-2) << k;
}
