// test_blast.cpp: the blast table and its update: slots, creation checks, the lifecycle of a
// blast (ageing, bursting, sounds, trails, debris), names, level of detail, walls, portals,
// flight speed against the frame rate, facing, homing, the creature sweep, and the frame loader.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/blasts.h"
#include "core/creatures.h"
#include "core/globals.h"
#include "core/maths.h"
#include "core/oswin.h"
#include "core/roomtable.h"
#include "core/surface.h"
#include "core/timer.h"
#include "core/viewer.h"
#include "game/blast.h"
#include "game/combat.h"
#include "game/targets.h"
#include "tests/trimesh.h"
#include "world/collision.h"
#include "world/light.h"
#include "world/spheres.h"

namespace fs = std::filesystem;

namespace
{
// One call of the sound hook. The name is copied into a string of its own, so a record stays valid
// when a test later overwrites the sound name in the type table.
struct Played
{
    std::string name;
    float x, y, z, gain;
};
// Filled through BLAST_soundhook while a test runs. SetUp empties it, and tests that count sounds
// clear it again just before the part they check, since making an ordinary blast already adds an
// entry.
std::vector<Played> played;

// The hook hands the coordinates over as x, z, y, while the record is kept as x, y, z. Swapping
// two parameters would still compile; the Lifecycle test catches it, because a blast made at (10,
// 20, 30) must give a y of 20.
void recordsound(const char* name, float x, float z, float y, float gain)
{
    played.push_back({name, x, y, z, gain});
}

// A type that sits still, lives `life` frames and has no mesh.
BlastStatics plain(int life)
{
    BlastStatics t{};
    strcpy(t.name, "plain");
    strcpy(t.sound, "data\\sounds\\none.pcm");
    t.frames = 1;
    t.framesteps = 3.0f;
    t.life = life;
    t.scale = 1.0f;
    // -101 marks the hit blast as absent, which differs from 0. A still blast with a hit blast of
    // 0 or more, no child and no speed comes to rest and ends on its first update; with -101 it
    // stays and lives out its life.
    t.hitblast = -101;
    t.textures = 1;
    t.lods = 1;
    t.colour[0] = t.colour[1] = t.colour[2] = 1.0f;
    // Frames are counted from 1, so the data of the single frame goes into index 1.
    t.frameextents[1] = Float3{2, 2, 2};
    t.framelargest[1] = 2.0f;
    return t;
}

// The triangles of a closed box room 0..100 on every axis, faces inward.
void quad(std::vector<Tri>& t, const float p[4][3], const float in[3])
{
    auto add = [&](const float* a, const float* b, const float* c)
    {
        float e1[3], e2[3];
        for (int i = 0; i < 3; i++) e1[i] = b[i] - a[i], e2[i] = c[i] - a[i];
        const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                            e1[0] * e2[1] - e1[1] * e2[0]};
        // The cross product gives the normal of the winding as passed. For the wall x = 0 it is
        // (10000, 0, 0), which agrees with the inward (1, 0, 0), so the order stays. The wall x =
        // 100 gives the same normal against (-1, 0, 0), so its last two corners are swapped.
        const bool flip = n[0] * in[0] + n[1] * in[1] + n[2] * in[2] < 0;
        Tri r;
        memcpy(r.c[0], a, 12);
        memcpy(r.c[1], flip ? c : b, 12);
        memcpy(r.c[2], flip ? b : c, 12);
        t.push_back(r);
    };
    add(p[0], p[1], p[2]);
    add(p[0], p[2], p[3]);
}

// Six walls of two triangles make a room of 12 faces. The mesh built here belongs to the caller;
// in this fixture TearDown releases it with freetrimesh.
void buildbox(Mesh& m)
{
    std::vector<Tri> t;
    struct W
    {
        float p[4][3], in[3];
    };
    const W walls[] = {
        {{{0, 0, 0}, {0, 100, 0}, {0, 100, 100}, {0, 0, 100}}, {1, 0, 0}},
        {{{100, 0, 0}, {100, 100, 0}, {100, 100, 100}, {100, 0, 100}}, {-1, 0, 0}},
        {{{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}}, {0, 0, 1}},
        {{{0, 0, 100}, {100, 0, 100}, {100, 100, 100}, {0, 100, 100}}, {0, 0, -1}},
        {{{0, 0, 0}, {100, 0, 0}, {100, 0, 100}, {0, 0, 100}}, {0, 1, 0}},
        {{{0, 100, 0}, {100, 100, 0}, {100, 100, 100}, {0, 100, 100}}, {0, -1, 0}},
    };
    for (const W& w : walls) quad(t, w.p, w.in);
    buildtrimesh(m, t, 0);
}

// One frame of 1/fps seconds on the game clock.
void setframe(double fps)
{
    const double t = 100.0 / fps;
    frameticks = (float)std::floor(t);
    tickfraction = (float)(t - std::floor(t));
}

float length3(const float a[3], const float b[3])
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}
} // namespace

// Gives each test empty blast, creature and light tables, 20 plain types numbered from 1, and a
// working directory of its own, since the loader and the log use files. SetUp runs before and
// TearDown after each test, so a test may change the type table freely. Creature types are not
// cleared here: tests that fill creaturestatics reset the entry themselves.
class Blasts : public ::testing::Test
{
  protected:
    fs::path dir, olddir;
    void SetUp() override
    {
        // The old path must be read before the directory changes; TearDown needs it to get back
        // out. The process number and the test name keep the directories of test processes running
        // side by side apart.
        olddir = fs::current_path();
        dir = fs::temp_directory_path() / ("gw_blast_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
        LOG_open((dir / "debug.log").string().c_str());
        MATHS_buildsintable();
        memset(blaststatics, 0, sizeof blaststatics);
        // A type of -1 marks a free slot. Lights use a slot of -1 and creatures a type of -1 in
        // the same way, so zeroing these tables alone would not empty them.
        for (int i = 0; i < BLAST_MAXBLASTS; i++) blasts[i].type = -1;
        for (int i = 0; i < MAXDYNLIGHTS; i++) dynlight[i].slot = -1;
        noofblaststatics = 20;
        for (int t = 1; t <= 20; t++) blaststatics[t] = plain(50);
        BLAST_reset();
        memset(cc, 0, sizeof cc);
        for (int i = 0; i < CREATURE_MAXCREATURES; i++) cc[i].type = -1;
        // The count is one past the last used entry and entry 0 is not used, so 1 means no
        // creatures. A test with creatures 1 and 2 sets it to 3.
        noofcreatures = 1;
        playerno = 1;
        networked = 0;
        currentroom = 0;
        memset(viewer, 0, sizeof viewer);
        memset(&Room[0], 0, sizeof Room[0]);
        memset(&Room[1], 0, sizeof Room[1]);
        // After the memset the links would read 0, which is a real room number; -1 says that the
        // portal leads nowhere.
        for (int k = 0; k < ROOM_MAXPORTALS; k++) Room[0].linkroom[k] = Room[1].linkroom[k] = -1;
        played.clear();
        BLAST_soundhook = recordsound;
        setframe(30.0);
        // A fixed seed repeats the same random numbers on each run, so the checks on scatter,
        // debris and shake do not vary between runs.
        srand(7);
    }
    void TearDown() override
    {
        // The mesh pointer tells whether this test called loadbox, so it has to be looked at
        // before the memset below wipes it. The collision blocks go first, then the mesh.
        if (Room[0].mesh)
        {
            COLL_freeblocks(0);
            freetrimesh(roommesh[0]);
        }
        memset(&Room[0], 0, sizeof Room[0]);
        memset(&Room[1], 0, sizeof Room[1]);
        // Without this, blasts made by later tests in the same process would still be recorded in
        // this list.
        BLAST_soundhook = nullptr;
        memset(blaststatics, 0, sizeof blaststatics);
        noofblaststatics = 0;
        memset(cc, 0, sizeof cc);
        noofcreatures = 1;
        // The log file lies inside the test directory, so it is closed first. The process then
        // steps back to the old path before the directory is deleted.
        LOG_close();
        fs::current_path(olddir);
        fs::remove_all(dir);
    }
    // Turns room 0 into the closed box. COLL_loadroom comes last, once the surface is collidable
    // and the room has its name and mesh. Setting Room[0].mesh is also what makes TearDown free
    // everything again.
    void loadbox()
    {
        surfacestatics[0].collidable = 1;
        strcpy(Room[0].name, "box");
        buildbox(roommesh[0]);
        Room[0].mesh = &roommesh[0];
        COLL_loadroom(0, 1);
    }
    // Makes a blast in room 0 and returns its slot, or -1 when none was made. Angles are stored
    // with the pitch at index 1 and the yaw at index 2, in units of 4096 to a full turn: yaw 0
    // flies along +z and yaw 3072 along +x.
    int make(int type, float x, float y, float z, int yaw = 0, int pitch = 0, int owner = 0)
    {
        const float p[3] = {x, y, z};
        const int a[3] = {0, pitch, yaw};
        return BLAST_create(type, 0, p, a, owner);
    }
    // Removed blasts leave holes below noofblasts, so the types have to be tested; noofblasts - 1
    // would count the free slots too.
    int livecount()
    {
        int n = 0;
        for (int i = 1; i < noofblasts; i++) n += blasts[i].type >= 0;
        return n;
    }
};

TEST_F(Blasts, SlotTableFillsTo998AndReusesTheHighestFreeSlot)
{
    blaststatics[1].life = -1;
    // Slot 0 is not handed out, so slots 1 to 998 fill in order and leave noofblasts at 999. The
    // next request is refused with -1 rather than replacing a live blast.
    for (int i = 1; i <= 998; i++) ASSERT_EQ(make(1, 0, 0, 0), i);
    EXPECT_EQ(make(1, 0, 0, 0), -1);
    EXPECT_EQ(noofblasts, 999);
    BLAST_remove(400);
    BLAST_remove(700);
    EXPECT_EQ(noofblasts, 999) << "removing never lowers the count";
    // Both holes lie below noofblasts. The higher one is filled first, then the lower, and after
    // that the table is full again.
    EXPECT_EQ(make(1, 0, 0, 0), 700);
    EXPECT_EQ(make(1, 0, 0, 0), 400);
    EXPECT_EQ(make(1, 0, 0, 0), -1);

    int list[BLAST_MAXBLASTS];
    // The active slots are listed in rising order, so entry i holds slot i + 1 here.
    EXPECT_EQ(BLAST_listactive(list, BLAST_MAXBLASTS), 998);
    EXPECT_EQ(list[0], 1);
    EXPECT_EQ(list[997], 998);
}

TEST_F(Blasts, TypesOutsideTheTableMakeNothing)
{
    // The fixture has 20 types, so 21 is the first number past the end. 0 is the unused entry and
    // -101 is the mark for an absent blast; neither may be taken for a type. A refused request
    // must leave noofblasts at 1.
    for (int type : {-1, 0, 21, 49, 50, 1000, -101})
    {
        EXPECT_EQ(make(type, 0, 0, 0), -1) << type;
        EXPECT_EQ(noofblasts, 1) << type;
    }
    // A child type outside the table is refused the same way; the parent is made.
    blaststatics[2].childblast = 33;
    EXPECT_EQ(make(2, 0, 0, 0), 1);
    EXPECT_EQ(noofblasts, 2);
}

TEST_F(Blasts, Lifecycle)
{
    // Both names are references into the type table, so a change below affects the blasts made or
    // updated after it.
    BlastStatics& t = blaststatics[1];
    BlastStatics& hit = blaststatics[2];
    strcpy(t.sound, "data\\sounds\\zap.pcm");
    t.soundgain = 0.5f;

    // A negative life never ends by age.
    t.life = -1;
    int b = make(1, 10, 20, 30);
    EXPECT_EQ(played.size(), 1u) << "a type that is not a particle plays its sound when made";
    EXPECT_EQ(played[0].name, "data\\sounds\\zap.pcm");
    EXPECT_FLOAT_EQ(played[0].y, 20.0f);
    EXPECT_FLOAT_EQ(played[0].gain, 0.5f);
    for (int i = 0; i < 200; i++) BLAST_updateall();
    EXPECT_EQ(blasts[b].type, 1);
    // A blast with a negative life would stay for the rest of the test. Removing it frees slot 1
    // for the next one.
    BLAST_remove(b);

    // Life 0 at creation bursts into the hit blast on the first update.
    t.life = 0;
    t.hitblast = 2;
    t.hitscale = 3.0f;
    hit.life = 5;
    b = make(1, 10, 20, 30);
    BLAST_updateall();
    EXPECT_EQ(blasts[b].type, -1);
    // The burst is made while its blast still holds slot b, so it takes the next slot, b + 1. It
    // has to outlive this update to be seen, hence its life of 5.
    ASSERT_EQ(blasts[b + 1].type, 2) << "the hit blast";
    EXPECT_FLOAT_EQ(blasts[b + 1].scale, 3.0f);
    EXPECT_FLOAT_EQ(blasts[b + 1].position[1], 20.0f);
    BLAST_remove(b + 1);

    // A particle type (trail -101) plays nothing even with a sound named.
    played.clear();
    t.trailblast = -101;
    make(1, 0, 0, 0);
    EXPECT_TRUE(played.empty());

    // A life of 5 is gone after five updates and not before.
    blaststatics[3].life = 5;
    b = make(3, 0, 0, 0);
    for (int i = 0; i < 5; i++) BLAST_updateall();
    EXPECT_EQ(blasts[b].type, 3);
    // Each update takes one off the life. Five of them bring 5 down to 0 with the blast still in
    // its slot; the next update finds 0 and ends it, just as a blast made with life 0 ends on its
    // first.
    BLAST_updateall();
    EXPECT_EQ(blasts[b].type, -1);
}

TEST_F(Blasts, TextureStagesShrinkingAndTheLight)
{
    BlastStatics& t = blaststatics[1];
    t.textures = 3;
    t.texturerate = 100; // one stage a tick
    t.hitblast = 5;
    t.trailblast = 0;
    t.childblast = -5; // neither absent nor made: the still blast does not come to rest
    frameticks = 1.0f;
    tickfraction = 0.0f;
    // At one stage an update the blast starts at stage 1 and goes 2, 3, then turns round, then 2,
    // then ends: five updates in all for three stages. The type has a life of 50, so age plays no
    // part.
    int b = make(1, 0, 0, 0);
    BLAST_updateall();
    EXPECT_EQ(blasts[b].texframe, 2);
    BLAST_updateall();
    EXPECT_EQ(blasts[b].texframe, 3);
    BLAST_updateall();
    EXPECT_EQ(blasts[b].texforward, 0) << "past the last stage it turns back";
    BLAST_updateall();
    EXPECT_EQ(blasts[b].texframe, 2);
    BLAST_updateall();
    EXPECT_EQ(blasts[b].type, -1) << "back below stage 2 it ends";

    // A rising blast (fall 2) ends as soon as its stages would turn back.
    t.fall = 2;
    // The same type with fall 2 ends on the third update instead of the fifth, because the turn at
    // the last stage is replaced by the end.
    b = make(1, 0, 0, 0);
    BLAST_updateall();
    BLAST_updateall();
    EXPECT_EQ(blasts[b].texframe, 3);
    EXPECT_GT(blasts[b].position[1], 0.0f) << "it rises";
    BLAST_updateall();
    EXPECT_EQ(blasts[b].type, -1) << "a rising blast does not run its stages back";
    t.fall = 0;

    BlastStatics& s = blaststatics[2];
    // An update multiplies the scale by 1 - 0.6: 0.004 becomes 0.0016, which is still above the
    // limit, then 0.00064, which is below it. The step is taken whole although the frame is only
    // one tick long.
    s.shrink = 0.6f;
    s.scale = 0.004f;
    b = make(2, 0, 0, 0);
    BLAST_updateall();
    EXPECT_FLOAT_EQ(blasts[b].scale, 0.0016f);
    BLAST_updateall();
    EXPECT_EQ(blasts[b].type, -1) << "below 0.001 it is gone";

    BlastStatics& l = blaststatics[3];
    l.lightrange = 10;
    l.lightdecay = 4;
    b = make(3, 0, 0, 0);
    // The light's index is copied because the blast gives it up when the light goes out, and the
    // test still has to look at that entry. The range falls by 4 an update: 10, 6, 2, then below
    // 0, where the light is released and the blast's own index becomes -1.
    const int light = blasts[b].light;
    ASSERT_GE(light, 0);
    BLAST_updateall();
    EXPECT_FLOAT_EQ(dynlight[light].range, 6.0f);
    BLAST_updateall();
    BLAST_updateall();
    EXPECT_EQ(blasts[b].light, -1);
    EXPECT_EQ(dynlight[light].slot, -1);
}

TEST_F(Blasts, FileValuesThatWouldDivideByZero)
{
    BlastStatics& t = blaststatics[1];
    t.frames = 2;
    t.framesteps = 0.0f;
    t.life = 20;
    static Float3 frames[2] = {{1, 1, 1}, {3, 3, 3}};
    // A framesteps of 0 would be a divisor both in the fade and in the blend between frames. The
    // first half of the test covers the update, the second BLAST_getvertices.
    const int b = make(1, 0, 0, 0);
    BLAST_updateall(); // fades by 1.8 / (2 x 1)
    EXPECT_EQ(blasts[b].type, -1) << "with blend past framesteps - 2 the two frames run out at once";
    for (int k = 0; k < 3; k++) EXPECT_FLOAT_EQ(blasts[b].colour[k], 0.1f) << k;
    // The update has just freed the slot, so the type is put back by hand: BLAST_getvertices needs
    // it to know the frame count and the sub-steps. The blend is then 1 + (3 - 1) x 1 / 1 = 3,
    // exactly the next frame.
    blasts[b].type = 1;
    Float3 out{};
    Mesh m{};
    m.vertices = &out;
    m.noofvertices = 1;
    blasts[b].frame = 1;
    blasts[b].nextframe = 2;
    blasts[b].blend = 1.0f;
    BLAST_getvertices(&m, frames, b);
    EXPECT_TRUE(std::isfinite(out.x));
    EXPECT_FLOAT_EQ(out.x, 3.0f) << "framesteps 0 counts as 1: the next frame whole";
}

TEST_F(Blasts, GetVerticesBlendsAndScales)
{
    static Float3 frames[2] = {{2, 4, 6}, {4, 8, 12}};
    Float3 out{};
    Mesh m{};
    m.vertices = &out;
    m.noofvertices = 1;
    struct Case
    {
        // The result is the frame plus blend / framesteps of the way to the next, times the scale.
        // For x from 2 to 4, a blend of 1.5 out of 3 gives 3. With a single frame the blend is
        // ignored: the third case gives 2, not 2.67, and its scale of 0 counts as no scaling
        // rather than collapsing the mesh.
        int frames;
        float blend, scale;
        float x;
    } cases[] = {
        {2, 0.0f, 2.0f, 4.0f}, // blend 0: the frame, scaled
        {2, 1.5f, 1.0f, 3.0f}, // half way (framesteps 3)
        {1, 1.0f, 0.0f, 2.0f}, // single frame, scale 0: unscaled
        {1, 1.0f, 0.5f, 1.0f},
    };
    for (const Case& c : cases)
    {
        blaststatics[1].frames = c.frames;
        const int b = make(1, 0, 0, 0);
        blasts[b].frame = 1;
        blasts[b].nextframe = 2;
        blasts[b].blend = c.blend;
        blasts[b].scale = c.scale;
        BLAST_getvertices(&m, frames, b);
        EXPECT_FLOAT_EQ(out.x, c.x) << c.frames << " " << c.blend << " " << c.scale;
        BLAST_remove(b);
    }
}

TEST_F(Blasts, CreateByNameMatchesEveryTypeOfTheName)
{
    strcpy(blaststatics[3].name, "Twin");
    strcpy(blaststatics[7].name, "twin");
    for (int t : {3, 7}) blaststatics[t].hitblast = 1; // nothing absent: variant 0
    // The name is compared without regard to case and a blast is made for each matching type, here
    // 3 and then 7. The return value is the slot of the last one only, so a caller cannot reach
    // the first through it.
    const int last = BLAST_createbyname("TWIN", 0, (const float[3]){0, 0, 0}, (const int[3]){0, 0, 0}, 0, 0);
    EXPECT_EQ(livecount(), 2);
    EXPECT_EQ(blasts[last].type, 7);
    // Both types now have a hit blast, so variant 1 matches neither and nothing is added; the live
    // count below stays at 2.
    EXPECT_EQ(BLAST_createbyname("twin", 0, (const float[3]){0, 0, 0}, (const int[3]){0, 0, 0}, 0, 1), -1)
        << "variant 1 wants an absent hit blast";
    EXPECT_EQ(BLAST_createbyname("nobody", 0, (const float[3]){0, 0, 0}, (const int[3]){0, 0, 0}, 0, 0), -1);
    EXPECT_EQ(livecount(), 2);
}

TEST_F(Blasts, LevelOfDetailByDistanceToTheViewerInTheRoom)
{
    // The viewer's position is kept per room, and the level is asked for room 1. With both at x =
    // 100 the distance is just z. The limits belong to the nearer level: 500 is still level 1 and
    // 1000 still level 2. These types have a single level, so the answer is not cut to what the
    // type holds.
    Room[1].viewerpos[0] = 100.0f;
    const int b = make(1, 100, 0, 0);
    for (auto [z, lod] : {std::pair{0.0f, 1}, {500.0f, 1}, {500.5f, 2}, {1000.0f, 2}, {1000.5f, 3}})
    {
        blasts[b].position[2] = z;
        EXPECT_EQ(BLAST_lod(b, 1), lod) << z;
    }
}

TEST_F(Blasts, FreeCameraTypeSkipsTypesWithoutHitBlastAndBodyParts)
{
    struct Case
    {
        int start;
        int expect;
        int found;
    } cases[] = {{1, 4, 1}, {4, 4, 1}, {5, 8, 1}, {9, 4, 1}, {30, 4, 1}};
    // Only types 4 and 8 qualify: a hit blast of 0 counts as present, and 6 is passed over for its
    // kind of 1. The search tests the current type first, so 4 stays at 4 although 8 follows. From
    // 5 it goes on to 8, from 9 it wraps round past 10 to 4, and a start of 30, outside the table,
    // also ends at 4.
    noofblaststatics = 10;
    blaststatics[4].hitblast = 0;
    blaststatics[6].hitblast = 2;
    blaststatics[6].kind = 1;
    blaststatics[8].hitblast = 3;
    for (const Case& c : cases)
    {
        freecamblast = c.start;
        EXPECT_EQ(BLAST_nextfreecamtype(), c.found) << c.start;
        EXPECT_EQ(freecamblast, c.expect) << c.start;
    }
    for (int t = 1; t <= 10; t++) blaststatics[t].hitblast = -101;
    freecamblast = 5;
    EXPECT_EQ(BLAST_nextfreecamtype(), 0);
    EXPECT_EQ(freecamblast, 5) << "none qualifies: unchanged";
}

TEST_F(Blasts, FlightCoversTheSameDistanceEachSecondAtAnyFrameRate)
{
    blaststatics[1].speed = 2.0f;
    // One second is 60 updates at the highest rate, and the plain life of 50 could run out before
    // that.
    blaststatics[1].life = 1000;
    for (double fps : {15.0, 30.0, 60.0})
    {
        setframe(fps);
        const int b = make(1, 0, 0, 0);
        for (int i = 0; i < (int)fps; i++) BLAST_updateall();
        // 2 a 1/30 s: 60 units a second, along the yaw-0 facing.
        EXPECT_NEAR(length3(blasts[b].position, (const float[3]){0, 0, 0}), 60.0f, 0.05f) << fps;
        BLAST_remove(b);
    }
}

TEST_F(Blasts, WallsArePassedReflectedOrBurstOff)
{
    // The room stays loaded for all four cases; only the type's settings change between them.
    loadbox();
    BlastStatics& t = blaststatics[1];
    t.speed = 8.0f;
    t.life = 100;
    struct Case
    {
        const char* what;
        int roomcollision, hitaction, hitblast;
    } cases[] = {
        {"no room collision: through the wall", 0, 1, 2},
        {"bounce only: reflected", 1, 0, 2},
        {"burst: the hit blast off the wall", 1, 1, 2},
        {"sound: reflected, with the blast's sound at the wall", 1, 2, 2},
    };
    strcpy(t.sound, "data\\sounds\\thud.pcm");
    t.soundgain = 0.75f;
    t.trailblast = -101; // no sound when made: only the wall's
    for (const Case& c : cases)
    {
        t.roomcollision = c.roomcollision;
        t.hitaction = c.hitaction;
        t.hitblast = c.hitblast;
        blaststatics[2].life = 10;
        played.clear();
        // Toward the wall z = 100 from the middle of the room.
        const int b = make(1, 50, 50, 50);
        ASSERT_NEAR(blasts[b].heading[2], 1.0f, 1e-4f);
        // The wall is 50 away and a move covers 8, so the seventh move (56) reaches it. The eighth
        // takes the passing blast to z = 114 and a reflected one back into the room. The loop
        // stops early when the blast bursts, because its slot is then free.
        for (int i = 0; i < 8 && blasts[b].type == 1; i++) BLAST_updateall();
        if (c.roomcollision == 0)
        {
            EXPECT_GT(blasts[b].position[2], 100.0f) << c.what;
            EXPECT_EQ(blasts[b].room, 0) << c.what;
        }
        else if (c.hitaction == 0 || c.hitaction == 2)
        {
            EXPECT_EQ(blasts[b].type, 1) << c.what;
            EXPECT_LT(blasts[b].heading[2], -0.99f) << c.what;
            EXPECT_LT(blasts[b].position[2], 100.0f) << c.what;
            if (c.hitaction == 2)
            {
                ASSERT_EQ(played.size(), 1u) << c.what;
                EXPECT_EQ(played[0].name, "data\\sounds\\thud.pcm") << c.what;
                EXPECT_FLOAT_EQ(played[0].gain, 0.75f) << c.what;
                EXPECT_GT(played[0].z, 90.0f) << c.what << ": where the wall was hit";
                EXPECT_LT(played[0].z, 100.0f) << c.what;
            }
            else
                EXPECT_TRUE(played.empty()) << c.what;
        }
        else
        {
            // The projectile is gone; its burst sits just inside the wall, facing back.
            int burst = -1;
            // The burst is looked up by type, so the test does not depend on which slot it was
            // given.
            for (int i = 1; i < noofblasts; i++)
                if (blasts[i].type == 2) burst = i;
            ASSERT_GE(burst, 1) << c.what;
            EXPECT_EQ(livecount(), 1) << c.what;
            EXPECT_LT(blasts[burst].position[2], 100.0f) << c.what;
            EXPECT_GT(blasts[burst].position[2], 99.0f) << c.what;
            EXPECT_NEAR(std::fabs(blasts[burst].heading[2]), 1.0f, 1e-3f) << c.what;
        }
        // Clears the survivors of this case. The loop also runs over slots that are already free,
        // which BLAST_remove has to accept.
        for (int i = 1; i < noofblasts; i++) BLAST_remove(i);
    }
}

TEST_F(Blasts, PortalCrossingCarriesTheBlastIntoTheNextRoom)
{
    // Room 0's portal 0 in its wall x = 100 joins room 1's portal 0 at x = 0 (room 1 has no
    // mesh: nothing to hit there).
    loadbox();
    Portal& a = roommesh[0].portals[0];
    Portal& b = roommesh[1].portals[0];
    memset(&a, 0, sizeof a);
    memset(&b, 0, sizeof b);
    const float ca[4][3] = {{100, 0, -50}, {100, 0, 50}, {100, 100, 50}, {100, 100, -50}};
    const float cb[4][3] = {{0, 0, -50}, {0, 0, 50}, {0, 100, 50}, {0, 100, -50}};
    memcpy(a.corners, ca, sizeof ca);
    memcpy(b.corners, cb, sizeof cb);
    const int tris[2][3] = {{0, 1, 2}, {0, 2, 3}};
    memcpy(a.triangles, tris, sizeof tris);
    memcpy(b.triangles, tris, sizeof tris);
    // The centre is held twice, in the mesh's portal and in the room record, and both copies must
    // agree. The shift from room 0 to room 1 is the difference of the two centres, here -100 along
    // x.
    a.centre[0] = Room[0].portalinfo[0].centre[0] = 100;
    b.centre[0] = Room[1].portalinfo[0].centre[0] = 0;
    a.centre[1] = b.centre[1] = Room[0].portalinfo[0].centre[1] = Room[1].portalinfo[0].centre[1] = 50;
    roommesh[0].noofportals = roommesh[1].noofportals = 1;
    Room[0].linkroom[0] = 1;
    Room[0].linkportal[0] = 0;
    Room[0].linkrecord[0] = &Room[1];
    noofrooms = 2;
    BlastStatics& t = blaststatics[1];
    t.speed = 8.0f;
    t.roomcollision = 1;
    const int s = make(1, 95, 50, 0, 3072); // yaw 3072 flies along +x
    ASSERT_GT(blasts[s].heading[0], 0.99f);
    // The move goes from 95 to 103 and crosses the portal at 100. The new position becomes 103 -
    // 100 = 3, and the previous one is carried over too, 95 - 100 = -5, so the two still describe
    // one straight move in the new room's coordinates.
    BLAST_updateall();
    EXPECT_EQ(blasts[s].room, 1);
    EXPECT_NEAR(blasts[s].position[0], 3.0f, 1e-3f);
    EXPECT_NEAR(blasts[s].previous[0], -5.0f, 1e-3f);
    // The fixture does not reset noofrooms, so it is put back here for the tests that follow.
    noofrooms = 0;
    Room[0].linkroom[0] = -1;
    Room[0].linkrecord[0] = nullptr;
}

TEST_F(Blasts, FacingTheViewer)
{
    viewer[1].angles[0] = 100;
    viewer[1].angles[1] = 200;
    viewer[1].angles[2] = 300;
    BlastStatics& t = blaststatics[1];

    // A flash (child -101) takes the viewer's pitch and yaw.
    t.facing = 1;
    t.childblast = -101;
    int b = make(1, 0, 0, 50);
    EXPECT_EQ(blasts[b].angles[1], 200);
    EXPECT_EQ(blasts[b].angles[2], 300);
    EXPECT_EQ(blasts[b].angles[0], 100);

    // Heading-only facing: the yaw turned half round, no pitch or roll.
    t.childblast = 0;
    t.facing = 2;
    b = make(1, 0, 0, 50);
    // Half a turn is 2048, so the viewer's yaw of 300 gives 2348. Unlike the flash above, which
    // copies the viewer's angles as they are, this blast looks back against the view.
    EXPECT_EQ(blasts[b].angles[2], 2348);
    EXPECT_EQ(blasts[b].angles[1], 0);

    // Full facing: the blast's forward axis lies along the line to the viewer.
    t.facing = 1;
    for (auto at : {std::array<float, 3>{0, 0, 50}, {40, 0, 0}, {-30, 20, 25}, {10, -40, -30}})
    {
        b = make(1, at[0], at[1], at[2]);
        EXPECT_EQ(blasts[b].tooclose, 0);
        // The forward axis +z is turned by the blast's angles and compared with the line from the
        // viewer, who stands at the origin, so that line is the blast's own position. The absolute
        // value accepts either end of the axis.
        float m[3][3], f[3] = {0, 0, 1};
        MATHS_rotmatrixyxz(m, blasts[b].angles);
        MATHS_matrixvector(f, m);
        float v[3] = {at[0], at[1], at[2]};
        MATHS_normalise(v);
        EXPECT_NEAR(std::fabs(f[0] * v[0] + f[1] * v[1] + f[2] * v[2]), 1.0f, 0.01f)
            << at[0] << " " << at[1] << " " << at[2];
    }

    // Within 10 x scale of a particle type the angles stay and the blast is marked.
    t.trailblast = -101;
    // The distance of 5 lies within 10 x scale 1, where the direction to the viewer is not used
    // and the yaw given at creation remains.
    b = make(1, 0, 0, 5, 1234);
    EXPECT_EQ(blasts[b].tooclose, 1);
    EXPECT_EQ(blasts[b].angles[2], 1234);
}

TEST_F(Blasts, HomingTurnsTowardTheNearestCreature)
{
    creaturestatics[2].totalframes = 1;
    creaturestatics[2].frameextents[1] = Float3{10, 40, 10};
    noofcreatures = 3;
    // The owner stands where the blast is made, at distance 0, so it would be picked as the
    // nearest if it were not left out.
    cc[1].type = 2; // the owner, not a target
    cc[2].type = 2;
    cc[2].position[0] = 100;
    cc[2].position[2] = 100;
    BlastStatics& t = blaststatics[1];
    t.speed = 3.0f;
    t.homing = 0.05f;
    t.life = 300;
    const int b = make(1, 0, 0, 0, 0, 0, 1);
    float start = std::hypot(100.0f, 100.0f);
    // Sixty moves of 3 are 180 units of flight for a target 141 away. Flying straight along +z
    // would end about 128 from it; the limit below is about 35.
    for (int i = 0; i < 60; i++) BLAST_updateall();
    EXPECT_EQ(blasts[b].homingtarget, 2);
    const float d = std::hypot(100.0f - blasts[b].position[0], 100.0f - blasts[b].position[2]);
    EXPECT_LT(d, 0.25f * start) << "drawn in, not flying straight past";

    // The fifth argument is a creature to leave out and the sixth a preferred type. Leaving out 1
    // finds 2 and the other way round; with no live creature the answer is -1.
    EXPECT_EQ(CREATURE_nearest(0, 0, 0, 0, 1, 0), 2);
    EXPECT_EQ(CREATURE_nearest(0, 0, 0, 0, 2, 0), 1);
    cc[1].type = cc[2].type = -1;
    EXPECT_EQ(CREATURE_nearest(0, 0, 0, 0, 0, 0), -1);
    creaturestatics[2] = CreatureStatics{};
}

TEST_F(Blasts, NearestPrefersTheTypeOnlyAtEqualDistance)
{
    noofcreatures = 4;
    cc[1].type = 3;
    cc[1].position[0] = 50;
    cc[2].type = 2;
    cc[2].position[0] = 40;
    EXPECT_EQ(CREATURE_nearest(0, 0, 0, 0, 0, 3), 2) << "the preferred type at 50, another at 40";
    EXPECT_EQ(CREATURE_nearest(0, 0, 0, 0, 0, 2), 2);
    cc[3].type = 3;
    // Creatures 2 and 3 are now both 40 away on opposite sides, so the preferred type decides.
    // Before, 40 against 50 was enough to outweigh the preference.
    cc[2].position[0] = -40; // as near as creature 3
    cc[3].position[0] = 40;
    EXPECT_EQ(CREATURE_nearest(0, 0, 0, 0, 0, 3), 3);
}

TEST_F(Blasts, DebrisOnRemoval)
{
    BlastStatics& rock = blaststatics[1];
    rock.debrisblast = 2;
    rock.debriscount = 4;
    blaststatics[2].speed = 2.0f;
    // The type's first colour component is 0, so the 0.3 or more found on the pieces has to come
    // from the way debris is thrown.
    blaststatics[2].colour[0] = 0.0f;
    // Number, size, speed and angles of the pieces are random, so the ranges are tried over 20
    // removals. For a debriscount of 4 the number of pieces must come out between 2 and 5.
    for (int run = 0; run < 20; run++)
    {
        const int b = make(1, 5, 6, 7, 0, 0, 3);
        BLAST_remove(b);
        int n = 0;
        for (int i = 1; i < noofblasts; i++)
            if (blasts[i].type == 2)
            {
                n++;
                EXPECT_EQ(blasts[i].owner, 3);
                EXPECT_GE(blasts[i].colour[0], 0.3f);
                EXPECT_GE(blasts[i].angles[1], 2800);
                EXPECT_LT(blasts[i].angles[1], 2800 + 1024);
                // (5 to 19) x 0.1 of the piece's scale 1, (0 to 49) x 0.05 of its speed 2.
                EXPECT_GE(blasts[i].scale, 0.5f - 1e-5f);
                EXPECT_LE(blasts[i].scale, 1.9f + 1e-5f);
                EXPECT_LE(blasts[i].speed, 4.9f + 1e-4f);
                // Clears the piece so the next run counts only its own. The piece's type has no
                // debris, so removing it throws nothing further.
                BLAST_remove(i);
            }
        EXPECT_GE(n, 2);
        EXPECT_LT(n, 6);
    }
}

TEST_F(Blasts, TrailParticlesFollowAndShrinkAtTheirParentsRate)
{
    BlastStatics& t = blaststatics[1];
    t.speed = 4.0f;
    t.trailblast = 2;
    t.trailcount = 2;
    t.trailscale = 0.5f;
    t.trailshrink = 0.25f;
    t.life = 100;
    blaststatics[2].life = 100;
    blaststatics[2].trailblast = -101;
    const int b = make(1, 0, 0, 0, 300, 100);
    BLAST_updateall();
    std::vector<int> trail;
    for (int i = 1; i < noofblasts; i++)
        if (blasts[i].type == 2) trail.push_back(i);
    ASSERT_EQ(trail.size(), 2u);
    for (int i : trail)
    {
        EXPECT_EQ(blasts[i].angles[0], 2048) << "each angle turned half round";
        EXPECT_EQ(blasts[i].angles[1], 2148);
        EXPECT_EQ(blasts[i].angles[2], 2348);
    }
    EXPECT_EQ(blasts[trail[0]].parent, b);
    // The particles are shrunk within the same update that makes them: 0.5 x (1 - 0.25) = 0.375.
    EXPECT_FLOAT_EQ(blasts[trail[0]].scale, 0.5f * 0.75f) << "made at half scale, shrunk once";
    // The parent goes and its slot is taken by another type: the particle keeps its rate.
    BLAST_remove(b);
    // The rate of the newcomer in slot b would give 0.375 x 0.1 = 0.0375. The expected value,
    // 0.375 x 0.75 = 0.28125, shows that the particle does not look its rate up through the
    // parent's slot.
    blaststatics[3].trailshrink = 0.9f;
    ASSERT_EQ(make(3, 0, 0, 0), b);
    const float before = blasts[trail[0]].scale;
    BLAST_updateall();
    EXPECT_FLOAT_EQ(blasts[trail[0]].scale, before * 0.75f);
}

TEST_F(Blasts, SweepHitsCreaturesOnThePathButNotTheOwnersSide)
{
    // Creature type 2: one sphere of radius 5 at its middle.
    static Float3 body[1] = {{0, 20, 0}};
    CreatureStatics& ct = creaturestatics[2];
    ct.mesh.noofvertices = 1;
    ct.animvertices = body;
    ct.bufferframes = 1;
    ct.totalframes = 1;
    ct.noofspheres = 1;
    ct.sphereradius[0] = 5.0f;
    ct.sphereanchor[0] = 0;
    ct.frameextents[0] = Float3{10, 40, 10};
    ct.framelargest[0] = 40.0f;
    noofcreatures = 3;
    for (int c : {1, 2})
    {
        cc[c].type = 2;
        cc[c].frame = 1;
        cc[c].room = 0;
        cc[c].side = c;
    }
    cc[2].position[2] = 50;
    // The sweep tests against the sphere positions worked out here, so the creatures' types,
    // frames and positions must be set before this call.
    SPHERE_updatespheres();
    blaststatics[19] = plain(50);
    blaststatics[19].framelargest[1] = 1.0f;
    noofblaststatics = 19;
    struct Case
    {
        const char* what;
        int owner, ownerside;
        float x;
        bool hit;
    } cases[] = {
        {"no owner: hits", 0, 0, 0, true},
        {"an owner of another side: hits", 1, 1, 0, true},
        {"the owner's side: passed over", 1, 2, 0, false},
        {"off the path: missed", 0, 0, 12, false},
    };
    for (const Case& c : cases)
    {
        cc[1].side = c.ownerside;
        // A hit by this type shows as a freeze of 200 or more. The counter is cleared so that a
        // hit in one case cannot pass for one in the next.
        cc[2].frozen = 0;
        // A move of 40 straight through the sphere centre at z = 50, y = 20.
        const int b = make(19, c.x, 20, 30, 0, 0, c.owner);
        // Both ends of the move lie outside the sphere, which spans z 45 to 55, so testing only
        // the end points would miss it. In the last case the path runs 12 to the side, more than
        // the sphere's 5 and the blast's 1 together.
        blasts[b].previous[2] = 30;
        blasts[b].position[2] = 70;
        COMBAT_blastsweep(b, -1);
        EXPECT_EQ(cc[2].frozen >= 200, c.hit) << c.what;
        BLAST_remove(b);
    }
    ct = CreatureStatics{};
}

TEST_F(Blasts, LoaderReadsFramesAndRefusesAFrameOfOtherCounts)
{
    fs::create_directories("data/objects/blasts/asc/tallnear");
    fs::create_directories("data/objects/blasts/asc/tallmed");
    fs::create_directories("data/objects/blasts/asc/tallfar");
    auto tri = [](const std::string& path, float s, bool extra)
    {
        // Writes one frame as text: a triangle reaching s along x and 2 x s along z, so frames can
        // be told apart by size. The extra vertex makes a frame whose vertex count differs from
        // the first one's.
        std::ofstream f(path);
        f << "Named Object: \"x\"\nTri-mesh, Vertices: " << (extra ? 4 : 3) << "    Faces: 1\nVertex list:\n";
        f << "Vertex 0: X: 0 Y: 0 Z: 0\nVertex 1: X: " << s << " Y: 0 Z: 0\nVertex 2: X: 0 Y: 0 Z: " << 2 * s
          << "\n";
        if (extra) f << "Vertex 3: X: 9 Y: 9 Z: 9\n";
        f << "Face list:\nFace 0: A: 0 B: 1 C: 2\nTexture 0: 0 0 0 1 0 1 1\n";
    };
    // "flat" has one level (plain paths) and three frames, the second with other counts; "tall"
    // names five levels: three are read from the level folders.
    tri("data/objects/blasts/asc/flat1.asc", 1, false);
    tri("data/objects/blasts/asc/flat2.asc", 2, true);
    tri("data/objects/blasts/asc/flat3.asc", 3, false);
    for (const char* l : {"near", "med", "far"})
        tri(std::string("data/objects/blasts/asc/tall") + l + "/tall1.asc", 4, false);
    std::ofstream f("data/objects/blasts/blasts.txt");
    f << "blasts 2\n";
    // Each row is a label followed by one value per type. Counting from 0, the sound names go in
    // row 26 and the level counts in row 28; the remaining rows are filled with zeros for both
    // types.
    const char* rows[45] = {"number 1 2", "name flat tall", "frames 3 1"};
    for (int r = 0; r < 45; r++)
    {
        if (rows[r])
            f << rows[r] << "\n";
        else if (r == 26)
            f << "sound none none\n";
        else if (r == 28)
            f << "lods 1 5\n";
        else
            f << "row 0 0\n";
    }
    // The file has to be closed before loading, or part of it could still sit in the stream's
    // buffer.
    f.close();
    BLAST_loadtypes();
    ASSERT_EQ(noofblaststatics, 2);
    const BlastStatics& flat = blaststatics[1];
    ASSERT_NE(flat.meshverts, nullptr);
    EXPECT_EQ(flat.mesh.noofvertices, 3);
    // Frame 2 was refused: frame 1 stands in for it; frame 3 is its own.
    auto largestx = [&](int k)
    {
        // The frames lie one after another in a single array, three vertices each, so frame k
        // starts at (k - 1) x 3. A refused frame still has its place there, which keeps the later
        // ones at the right offset.
        float m = 0;
        for (int i = 0; i < 3; i++) m = std::max(m, flat.meshverts[(k - 1) * 3 + i].x);
        return m;
    };
    EXPECT_FLOAT_EQ(largestx(2), largestx(1));
    EXPECT_FLOAT_EQ(largestx(3), 3 * largestx(1));
    EXPECT_FLOAT_EQ(flat.framelargest[3], 6.0f);
    EXPECT_FLOAT_EQ(flat.framemin[1].y, 0.0f) << "the box holds the origin";
    const BlastStatics& tall = blaststatics[2];
    EXPECT_EQ(tall.lods, 3) << "cut to the three slots";
    EXPECT_EQ(tall.mesh3.noofvertices, 3);
    EXPECT_NE(tall.meshverts3, nullptr);
    // The names flat and tall refer to entries of the type table, so the cleared pointers and
    // counts can be read through them afterwards.
    BLAST_freetypes();
    EXPECT_EQ(flat.meshverts, nullptr);
    EXPECT_EQ(tall.mesh2.noofvertices, 0);
}

// The debris of a removed blast is thrown while its slot is still taken: no piece lands in the
// slot of the blast it came from, which is free once the removal is over.
TEST_F(Blasts, DebrisNeverTakesTheSlotOfItsBlast)
{
    BlastStatics& rock = blaststatics[1];
    rock.debrisblast = 2;
    rock.debriscount = 4;
    blaststatics[2].speed = 2.0f;
    int slots[5];
    for (int& s : slots) s = make(1, 5, 6, 7, 0, 0, 3);
    ASSERT_EQ(slots[4], 5);
    // Slot 3 goes while 1, 2, 4 and 5 are in use. Were it freed before the debris is thrown, it
    // would be the only hole and the first piece would land in it.
    BLAST_remove(slots[2]);
    EXPECT_EQ(blasts[slots[2]].type, -1) << "the removed blast's slot holds a piece";
    int pieces = 0;
    for (int i = 1; i < noofblasts; i++) pieces += blasts[i].type == 2;
    EXPECT_GE(pieces, 2);
    for (int s : {slots[0], slots[1], slots[3], slots[4]}) EXPECT_EQ(blasts[s].type, 1);
}

TEST_F(Blasts, EveryUpdateSpinsAndTurnsTheBlastToTheViewer)
{
    // In single play each update turns the blast: the spin adds to all three angles, and a
    // viewer-facing blast keeps its yaw toward the viewer as it flies past. The networked frame
    // orients blasts itself, so there the update leaves the angles.
    struct Case
    {
        const char* what;
        int spin, facing, net;
    };
    const Case cases[] = {
        {"spinning", 100, 0, 0},
        {"facing the viewer while flying past", 0, 2, 0},
        {"facing, full", 0, 1, 0},
        {"networked: the update leaves the angles", 100, 0, 1},
    };
    for (const Case& k : cases)
    {
        BlastStatics& t = blaststatics[1];
        t = plain(100);
        t.spin = k.spin;
        t.facing = k.facing;
        t.speed = 5.0f;
        viewer[1].angles[2] = 0;
        // Yaw 3072 flies along +x, past a viewer at the origin, from x = -20 at z = 30.
        const int b = make(1, -20, 0, 30, 3072);
        ASSERT_GE(b, 1);
        // Set only after the blast is made, so creation is the same for all cases and just the
        // update differs.
        networked = k.net;
        for (int u = 0; u < 8; u++)
        {
            const int before = blasts[b].angles[0];
            viewer[1].angles[2] = 100 * (u + 1); // the viewer turns as well
            BLAST_updateall();
            if (k.net)
            {
                EXPECT_EQ(blasts[b].angles[0], before) << k.what;
                continue;
            }
            if (k.spin)
            {
                // All three angles are compared with the first one's old value plus 100. A
                // spinning blast therefore turns with three equal angles, although it was made
                // with a yaw of 3072.
                for (int a = 0; a < 3; a++) EXPECT_EQ(blasts[b].angles[a], (before + 100) % 4096) << k.what;
            }
            if (k.facing == 2)
            {
                EXPECT_EQ(blasts[b].angles[2], 100 * (u + 1) + 2048) << k.what << " " << u;
            }
            if (k.facing == 1)
            {
                float m[3][3], f[3] = {0, 0, 1};
                MATHS_rotmatrixyxz(m, blasts[b].angles);
                MATHS_matrixvector(f, m);
                // The position is read after the update, so the facing has to fit the place the
                // blast has moved to. Eight moves of 5 take it from x = -20 to 20, passing the
                // viewer on the way.
                float v[3] = {blasts[b].position[0], blasts[b].position[1], blasts[b].position[2]};
                MATHS_normalise(v);
                EXPECT_NEAR(std::fabs(f[0] * v[0] + f[1] * v[1] + f[2] * v[2]), 1.0f, 0.01f)
                    << k.what << " " << u;
            }
        }
        networked = 0;
        BLAST_remove(b);
    }
}

TEST_F(Blasts, ABlastAtRestEndsAndOnlyHitActionTwoBurstsThere)
{
    struct Case
    {
        const char* what;
        // A hit blast of 0 and one of -101 behave differently here: with 0 the resting blast ends
        // without a burst, with -101 it does not come to rest at all.
        int hitaction, hitblast, child;
        bool ends, burst;
    };
    const Case cases[] = {
        {"hit action 2: the hit blast where it rests", 2, 2, 0, true, true},
        {"hit action 0: it only ends", 0, 2, 0, true, false},
        {"hit action 1 bursts on walls only", 1, 2, 0, true, false},
        {"no hit blast: it ends without one", 2, 0, 0, true, false},
        {"an absent hit blast (a flash) does not rest", 2, -101, 0, false, false},
        {"a blast with a child does not rest", 2, 2, 3, false, false},
    };
    for (const Case& k : cases)
    {
        for (int i = 1; i < noofblasts; i++) BLAST_remove(i);
        BlastStatics& t = blaststatics[1];
        t = plain(100);
        t.hitaction = k.hitaction;
        t.hitblast = k.hitblast;
        t.hitscale = 1.5f;
        blaststatics[2] = plain(100);
        blaststatics[2].hitblast = 0;
        blaststatics[2].childblast = -5; // the burst itself stays
        const int b = make(1, 10, 20, 30);
        // The child is set only after the blast is made, so no child blast is created beside it;
        // the update reads the value from the type. With a life of 100, an end after one update
        // can only come from resting.
        t.childblast = k.child;
        BLAST_updateall();
        EXPECT_EQ(blasts[b].type == -1, k.ends) << k.what;
        int burst = -1;
        for (int i = 1; i < noofblasts; i++)
            if (blasts[i].type == 2) burst = i;
        EXPECT_EQ(burst >= 1, k.burst) << k.what;
        if (burst >= 1)
        {
            EXPECT_FLOAT_EQ(blasts[burst].scale, 1.5f) << k.what;
            EXPECT_FLOAT_EQ(blasts[burst].position[0], 10.0f) << k.what << ": not pushed anywhere";
            EXPECT_FLOAT_EQ(blasts[burst].position[1], 20.0f) << k.what;
            EXPECT_FLOAT_EQ(blasts[burst].position[2], 30.0f) << k.what;
        }
        t.childblast = 0;
    }
}

TEST_F(Blasts, AFallingBlastIsNotPulledByItsHoming)
{
    // A target off to the side: a straight-flying homer bends toward it; a falling one keeps to
    // its line though it still picks the target.
    creaturestatics[2].totalframes = 1;
    creaturestatics[2].frameextents[1] = Float3{10, 40, 10};
    noofcreatures = 3;
    cc[2].type = 2;
    cc[2].position[0] = 100;
    cc[2].position[2] = 100;
    for (int fall : {0, 1})
    {
        BlastStatics& t = blaststatics[1];
        t.speed = 3.0f;
        t.homing = 0.05f;
        t.life = 300;
        t.fall = fall;
        // Both runs pick the same target and differ only in fall, so the sideways drift along x
        // shows whether the homing pull was applied.
        const int b = make(1, 0, 200, 0); // yaw 0: along +z
        for (int i = 0; i < 10; i++) BLAST_updateall();
        EXPECT_EQ(blasts[b].homingtarget, 2) << fall;
        if (fall)
        {
            EXPECT_NEAR(blasts[b].position[0], 0.0f, 1e-4f) << "falling: no sideways pull";
        }
        else
        {
            EXPECT_GT(blasts[b].position[0], 1.0f) << "flying: pulled toward the target";
        }
        BLAST_remove(b);
    }
    creaturestatics[2] = CreatureStatics{};
}

TEST_F(Blasts, SecondTrailDropsOneBlastPerStageOfItsType)
{
    // The second trail starts once the blast has lived 4 frames: one blast of the trail type per
    // texture stage of that type (3 here), at stage i = 1, 2, 3, running back, grey, 0.2 x i of
    // the last move behind the blast.
    BlastStatics& t = blaststatics[1];
    t.speed = 4.0f;
    t.life = 100;
    t.trailblast2 = 2;
    t.trailscale = 0.25f;
    BlastStatics& stage = blaststatics[2];
    stage.textures = 3;
    stage.texturerate = 0; // the stages hold still
    stage.hitblast = 0;
    stage.trailblast = 0;
    stage.childblast = -5; // neither absent nor made: a still stage does not come to rest
    const int b = make(1, 0, 0, 0);
    auto stages = [&]()
    {
        std::vector<int> out;
        for (int i = 1; i < noofblasts; i++)
            if (blasts[i].type == 2) out.push_back(i);
        return out;
    };
    for (int u = 0; u < 4; u++) BLAST_updateall();
    EXPECT_TRUE(stages().empty()) << "not in the first four frames";
    // On the fifth update the blast has moved 4 along z, and the three stages lie 0.8, 1.6 and 2.4
    // behind it. They are read after the same update that made them, which is why their texture
    // rate is 0.
    BLAST_updateall();
    const std::vector<int> made = stages();
    ASSERT_EQ(made.size(), 3u);
    std::vector<int> texframes;
    for (int i : made)
    {
        const Blast& q = blasts[i];
        texframes.push_back(q.texframe);
        EXPECT_EQ(q.texforward, 0);
        EXPECT_FLOAT_EQ(q.colour[0], 0.5f);
        EXPECT_FLOAT_EQ(q.scale, 0.25f);
        // 0.2 x stage x the move of 4 behind, within the scatter of 2 x 300 x 0.0001 / 2.
        EXPECT_NEAR(q.position[2], blasts[b].position[2] - 0.8f * q.texframe, 0.07f) << q.texframe;
    }
    // The order in which the stages take their slots is not part of the check, so the list is
    // sorted before it is compared.
    std::sort(texframes.begin(), texframes.end());
    EXPECT_EQ(texframes, (std::vector<int>{1, 2, 3}));
}

TEST_F(Blasts, FlashesFadeTheirLightTwiceAsFastAsTheirColour)
{
    // Three frames of three sub-steps: f = 1.8 / 9 = 0.2 a frame off the colour, 0.4 off the
    // light's colour, which the dynamic light takes.
    BlastStatics& t = blaststatics[1];
    t.frames = 3;
    t.framesteps = 3.0f;
    t.lightrange = 10;
    const int b = make(1, 0, 0, 0);
    const int light = blasts[b].light;
    ASSERT_GE(light, 0);
    BLAST_updateall();
    for (int k = 0; k < 3; k++)
    {
        EXPECT_NEAR(blasts[b].colour[k], 0.8f, 1e-5f) << k;
        EXPECT_NEAR(blasts[b].lightcolour[k], 0.6f, 1e-5f) << k;
        EXPECT_NEAR(dynlight[light].colour2[k], 0.6f, 1e-5f) << k;
    }
    BLAST_updateall();
    BLAST_updateall();
    // The light's colour goes 0.6, 0.2 and then stops at 0 instead of reaching -0.2, while the
    // blast's own colour is at 1 - 3 x 0.2 = 0.4 and still visible.
    EXPECT_NEAR(blasts[b].lightcolour[0], 0.0f, 1e-5f) << "not below 0";
    EXPECT_NEAR(blasts[b].colour[0], 0.4f, 1e-5f);
}

TEST_F(Blasts, AccelerationGrowsTheSpeedBeforeTheMove)
{
    // At 30 frames a second: speed 2 grows by 2 x 0.5 to 3, and the blast flies 3 this frame.
    BlastStatics& t = blaststatics[1];
    t.speed = 2.0f;
    t.acceleration = 0.5f;
    const int b = make(1, 0, 0, 0);
    BLAST_updateall();
    EXPECT_NEAR(blasts[b].speed, 3.0f, 1e-3f);
    EXPECT_NEAR(blasts[b].position[2], 3.0f, 1e-3f);
    // The growth is a share of the current speed, not a fixed step: 3 x 1.5 = 4.5, and the
    // position becomes 3 + 4.5 = 7.5. Moving before accelerating would give 2 and then 5.
    BLAST_updateall();
    EXPECT_NEAR(blasts[b].speed, 4.5f, 1e-3f);
    EXPECT_NEAR(blasts[b].position[2], 7.5f, 1e-3f);
}

TEST_F(Blasts, JitterShakesTheFirstFramesInPlace)
{
    // Jitter 4 for 5 frames: each axis moves by -2 to 1 a frame and the blast does not fly;
    // afterwards it flies. A jitter of 10 or more only holds the blast still.
    BlastStatics& t = blaststatics[1];
    t.speed = 5.0f;
    t.jitter = 4;
    t.jitterframes = 5;
    int b = make(1, 0, 0, 0);
    bool negative = false;
    for (int u = 0; u < 5; u++)
    {
        float before[3];
        for (int k = 0; k < 3; k++) before[k] = blasts[b].position[k];
        BLAST_updateall();
        EXPECT_EQ(blasts[b].life, 50 - u - 1);
        for (int k = 0; k < 3; k++)
        {
            const float d = blasts[b].position[k] - before[k];
            EXPECT_GE(d, -2.0f) << u << " " << k;
            EXPECT_LE(d, 1.0f) << u << " " << k;
            // The previous position is kept up to date during the shake as well, so it and the new
            // position describe just this frame's move.
            EXPECT_FLOAT_EQ(blasts[b].previous[k], before[k]);
            negative = negative || d < 0.0f;
        }
    }
    EXPECT_TRUE(negative) << "the shake goes both ways";
    const float z = blasts[b].position[2];
    BLAST_updateall();
    EXPECT_NEAR(blasts[b].position[2], z + 5.0f, 1e-3f) << "then it flies";
    BLAST_remove(b);
    t.jitter = 10;
    b = make(1, 0, 0, 0);
    BLAST_updateall();
    // Held still, the blast keeps ageing: one update leaves it at the origin with its life down
    // from 50 to 49.
    EXPECT_EQ(blasts[b].position[2], 0.0f);
    EXPECT_EQ(blasts[b].life, 49);
}
