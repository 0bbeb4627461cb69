// test_camera.cpp: the free camera's thrust, damping and movement against the
// walls of a box room (the current room's, after it changed under the viewer),
// the order of the camera update's modes, the pitch limits and the distances
// of the camera behind a creature.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/maths.h"
#include "core/mesh.h"
#include "core/settings.h"
#include "core/surface.h"
#include "core/timer.h"
#include "game/camera.h"
#include "game/followcam.h"
#include "core/creatures.h"
#include "core/globals.h"
#include "world/collision.h"
#include "world/rooms.h"
#include "world/shroud.h"

namespace
{

// A closed box room 0..200 on every axis in room 0 (or another), its faces facing
// inwards, with the collision grid built from it.
struct BoxRoom
{
    int room = 0;
    std::vector<Float3> verts;
    std::vector<uint16_t> faces;
    std::vector<uint32_t> truefaces;

    void addquad(Float3 a, Float3 b, Float3 c, Float3 d, Float3 inward)
    {
        auto tri = [&](Float3 p, Float3 q, Float3 r)
        {
            float u[3] = {q.x - p.x, q.y - p.y, q.z - p.z}, w[3] = {r.x - p.x, r.y - p.y, r.z - p.z};
            float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
            if (n[0] * inward.x + n[1] * inward.y + n[2] * inward.z < 0) std::swap(q, r);
            for (Float3 v : {p, q, r})
            {
                faces.push_back((uint16_t)verts.size());
                truefaces.push_back((uint32_t)verts.size());
                verts.push_back(v);
            }
        };
        tri(a, b, c);
        tri(a, c, d);
    }

    void build()
    {
        const float s = 200;
        addquad({0, 0, 0}, {s, 0, 0}, {s, 0, s}, {0, 0, s}, {0, 1, 0});  // floor
        addquad({0, s, 0}, {s, s, 0}, {s, s, s}, {0, s, s}, {0, -1, 0}); // ceiling
        addquad({0, 0, 0}, {0, s, 0}, {0, s, s}, {0, 0, s}, {1, 0, 0});  // x = 0
        addquad({s, 0, 0}, {s, s, 0}, {s, s, s}, {s, 0, s}, {-1, 0, 0}); // x = 200
        addquad({0, 0, 0}, {s, 0, 0}, {s, s, 0}, {0, s, 0}, {0, 0, 1});  // z = 0
        addquad({0, 0, s}, {s, 0, s}, {s, s, s}, {0, s, s}, {0, 0, -1}); // z = 200
        Mesh& m = roommesh[room];
        m = Mesh{};
        m.vertices = verts.data();
        m.noofvertices = (int)verts.size();
        m.faces = faces.data();
        m.truefaces = truefaces.data();
        m.nooffaces = (int)faces.size() / 3;
        m.maxtextures = 1;
        m.texvertcount[0] = m.noofvertices;
        m.texfacecount[0] = m.nooffaces;
        surfacestatics[0].collidable = 1;
        Room[room].mesh = &m;
        Room[room].meshindex = room;
        COLL_roombounds(room);
        COLL_choosegrid(room);
        COLL_fillgrid(room);
    }

    ~BoxRoom()
    {
        COLL_freeblocks(room);
        roommesh[room] = Mesh{};
        Room[room].mesh = nullptr;
        Room[room].meshindex = -1;
        surfacestatics[0].collidable = 0;
    }
};

class CameraTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        MATHS_buildsintable();
        playerno = 1;
        currentroom = 0;
        cameramode = 0;
        watchmode = 0;
        thrust = 0;
        Room[0].camtype = 0;
        Room[0].mesh = nullptr;
        VIEWER_reset(&viewer[1]);
        viewer[1].follow = 0;
    }
    void TearDown() override
    {
        viewer[1] = Viewer{};
        viewerstart[1] = Viewer{};
        thrust = 0;
        cameramode = 0;
        Room[0].camtype = 0;
        fov = 384.0f;
    }
};

} // namespace

TEST_F(CameraTest, ResetPlacesTheViewerAtTheStartPoint)
{
    currentroom = 4;
    viewer[1].speed = 9;
    VIEWER_reset(&viewer[1]);
    const Viewer& v = viewer[1];
    EXPECT_FLOAT_EQ(v.position[0], 900);
    EXPECT_FLOAT_EQ(v.position[1], 56);
    EXPECT_FLOAT_EQ(v.position[2], -92);
    EXPECT_FLOAT_EQ(v.deflect[2], 1);
    EXPECT_EQ(v.follow, 1);
    EXPECT_EQ(v.lastfollow, 1);
    EXPECT_EQ(v.revealface, -1);
    EXPECT_EQ(v.room, 4);
    EXPECT_FLOAT_EQ(v.speed, 0);
}

TEST_F(CameraTest, ViewerDrivenIntoEachWallStaysInside)
{
    BoxRoom box;
    box.build();
    struct Case
    {
        const char* wall;
        int angles[3];
    };
    const Case cases[] = {
        {"+z", {0, 0, 0}},    {"-x", {0, 0, 1024}},   {"-z", {0, 0, 2048}},       {"+x", {0, 0, 3072}},
        {"up", {0, 1024, 0}}, {"down", {0, 3072, 0}}, {"corner", {0, 3500, 512}}, {"+x slant", {0, 0, 3300}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.wall);
        Viewer& v = viewer[1];
        VIEWER_reset(&v);
        v.follow = 0;
        v.position[0] = v.position[1] = v.position[2] = 100;
        for (int a = 0; a < 3; a++) v.angles[a] = c.angles[a];
        thrust = 1;
        for (int frame = 0; frame < 40; frame++)
        {
            MOVE_thrust(&v, 30);
            CAMERA_update(&v, &viewerstart[1]);
            for (int a = 0; a < 3; a++)
            {
                ASSERT_GT(v.position[a], 0.0f) << "frame " << frame << " axis " << a;
                ASSERT_LT(v.position[a], 200.0f) << "frame " << frame << " axis " << a;
            }
        }
        EXPECT_EQ(currentroom, 0);
    }
}

// The current room can change under a still viewer (the level start takes it to the player's
// creature's room; a teleporter, or following another creature, does too): the free camera's next
// moves meet the walls of the new current room, whichever room the viewer last stood in.
TEST_F(CameraTest, TheFreeCameraMeetsTheWallsOfTheRoomMadeCurrentUnderIt)
{
    BoxRoom box;
    box.room = 1;
    box.build();
    Viewer& v = viewer[1];
    VIEWER_reset(&v); // in room 0, which has no walls
    v.follow = 0;
    v.position[0] = v.position[1] = v.position[2] = 100;
    currentroom = 1;
    thrust = 1;
    for (int frame = 0; frame < 40; frame++)
    {
        MOVE_thrust(&v, 30);
        CAMERA_update(&v, &viewerstart[1]);
        ASSERT_GT(v.position[2], 0.0f) << "frame " << frame;
        ASSERT_LT(v.position[2], 200.0f) << "frame " << frame;
    }
    EXPECT_EQ(v.room, 1);
    currentroom = 0;
}

TEST_F(CameraTest, ThrustClampsTheSpeed)
{
    struct Case
    {
        float start, amount, expected;
    };
    const Case cases[] = {{95, 10, 100}, {-95, -10, -100}, {100, 50, 100}, {0, 30, 30}, {-100, 250, 100}};
    for (const Case& c : cases)
    {
        viewer[1].speed = c.start;
        MOVE_thrust(&viewer[1], c.amount);
        EXPECT_FLOAT_EQ(viewer[1].speed, c.expected) << c.start << " + " << c.amount;
    }
}

TEST_F(CameraTest, DampingAndStepLength)
{
    struct Case
    {
        float speed, sidespeed;
        float speedafter, sideafter;
        float moved; // distance travelled along +z
    };
    const Case cases[] = {
        {0.5f, 0, 0, 0, 0},     {10, 0, 7, 0, 7},          {-10, 0, -7, 0, 7},
        {-0.5f, 0.4f, 0, 0, 0}, {0.6f, -10, 0.42f, -7, 0}, // moves sideways along the deflect axis (z): |0.42
                                                           // - 7|
    };
    for (const Case& c : cases)
    {
        Viewer& v = viewer[1];
        VIEWER_reset(&v);
        v.follow = 0;
        v.speed = c.speed;
        v.sidespeed = c.sidespeed;
        thrust = 0;
        CAMERA_update(&v, &viewerstart[1]);
        EXPECT_NEAR(v.speed, c.speedafter, 1e-5) << c.speed;
        EXPECT_NEAR(v.sidespeed, c.sideafter, 1e-5) << c.sidespeed;
        if (c.sidespeed == 0)
        {
            EXPECT_NEAR(std::fabs(v.position[2] + 92), c.moved, 1e-4) << c.speed;
        }
    }
    // Equal and opposite speeds give a step of length 0.
    Viewer& v = viewer[1];
    VIEWER_reset(&v);
    v.follow = 0;
    v.speed = 5;
    v.sidespeed = -5;
    MOVE_viewervelocity(&v);
    CAMERA_move(&v);
    EXPECT_FLOAT_EQ(v.position[2], -92);
    // Negative thrust counts as none and is cleared.
    thrust = -3;
    v.speed = 10;
    CAMERA_update(&v, &viewerstart[1]);
    EXPECT_FLOAT_EQ(thrust, 0);
    EXPECT_NEAR(v.speed, 7, 1e-5);
}

TEST_F(CameraTest, UpdateOrderOfModes)
{
    Viewer& v = viewer[1];
    fov = 500;
    v.speed = 10;
    v.position[0] = 1;
    CAMERA_update(&v, &viewerstart[1]);
    EXPECT_FLOAT_EQ(fov, 384);
    EXPECT_FLOAT_EQ(viewerstart[1].position[0], 1); // taken before the move
    EXPECT_FLOAT_EQ(viewerstart[1].position[2], -92);

    // A room camera overrides the free camera: the viewer stands at the room's camera.
    Room[0].camtype = 1;
    Room[0].campos[2] = -85;
    float z = -85;
    v.speed = 10;
    CAMERA_update(&v, &viewerstart[1]);
    EXPECT_FLOAT_EQ(v.position[2], z);
    EXPECT_FLOAT_EQ(v.speed, 0);
    Room[0].camtype = 0;

    // Following a slot with no creature in it: the speeds stop, nothing is read.
    cc[1].type = -1;
    v.follow = 1;
    CAMERA_update(&v, &viewerstart[1]);
    EXPECT_FLOAT_EQ(v.speed, 0);
    EXPECT_FLOAT_EQ(v.position[2], z);
}

// Only camera types 1 and 2 are room cameras; a modder's other value (kept in the room's block as
// the file gives it) leaves the free camera flying.
TEST_F(CameraTest, OnlyCameraTypesOneAndTwoTakeTheViewer)
{
    const struct
    {
        int camtype;
        bool roomcamera;
    } cases[] = {{0, false}, {1, true}, {2, true}, {3, false}, {7, false}, {-1, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.camtype);
        Viewer& v = viewer[1];
        VIEWER_reset(&v);
        v.follow = 0;
        Room[0].camtype = c.camtype;
        Room[0].campos[0] = 300;
        Room[0].campos[1] = 40;
        Room[0].campos[2] = 500;
        const float before[3] = {v.position[0], v.position[1], v.position[2]};
        for (int f = 0; f < 5; f++)
        {
            v.speed = 10;
            CAMERA_update(&v, &viewerstart[1]);
        }
        if (c.roomcamera)
        {
            EXPECT_FLOAT_EQ(v.position[0], 300);
            EXPECT_FLOAT_EQ(v.position[2], 500);
            EXPECT_FLOAT_EQ(v.speed, 0);
        }
        else
        {
            const float dx = v.position[0] - before[0], dy = v.position[1] - before[1],
                        dz = v.position[2] - before[2];
            EXPECT_GT(std::sqrt(dx * dx + dy * dy + dz * dz), 20.0f) << "the free camera flew on";
            EXPECT_GT(std::fabs(v.position[2] - 500), 100.0f);
        }
    }
}

TEST_F(CameraTest, OnlyTheFreeCameraLiftsTheShroudFromTheFloorBelow)
{
    BoxRoom box;
    box.build();
    Mesh& m = roommesh[0];
    COLL_buildadjacency(&m);
    SHROUD_initialiseshroud(&m);
    auto levels = [&] { return std::vector<uint8_t>(m.shrouded[0], m.shrouded[0] + m.texvertcount[0]); };
    const std::vector<uint8_t> hidden = levels();
    Viewer& v = viewer[1];
    // Over floor face 0 (x above z); face 1, the other floor triangle, is its neighbour.
    v.position[0] = 150;
    v.position[1] = 100;
    v.position[2] = 50;
    const int savedshroud = shroud;
    struct Case
    {
        const char* what;
        int shroud, follow, face;
        bool lifted;
    } cases[] = {
        {"setting off", 0, 0, -1, false},
        {"following a creature", 1, 1, -1, false},
        {"free camera", 1, 0, 0, true},
    };
    for (const Case& c : cases)
    {
        shroud = c.shroud;
        v.follow = c.follow;
        v.revealface = -1;
        cc[1].type = -1;
        CAMERA_update(&v, &viewerstart[1]);
        EXPECT_EQ(v.revealface, c.face) << c.what;
        EXPECT_EQ(levels() != hidden, c.lifted) << c.what;
    }
    for (int k = 3; k < 6; k++) EXPECT_EQ(m.shrouded[0][k], 0) << "corner of face 1";
    shroud = savedshroud;
    SHROUD_initialiseshroudfree(&m);
    MSH_adjfacesfree(&m);
}

TEST_F(CameraTest, PitchChangeSnapsAtTheLimits)
{
    struct Case
    {
        int start, delta, expected;
    };
    const Case cases[] = {{1400, 100, 700}, {2400, 100, 3400}, {1900, 100, 2000},  {600, 100, 700},
                          {4000, 200, 104}, {100, -200, 3996}, {3500, -200, 3400}, {700, 1, 700}};
    for (const Case& c : cases)
    {
        viewer[1].angles[1] = c.start;
        CAMERA_changepitch(c.delta);
        EXPECT_EQ(viewer[1].angles[1], c.expected) << c.start << " + " << c.delta;
    }
}

TEST_F(CameraTest, BehindDistanceByCameraMode)
{
    struct Case
    {
        int mode, type;
        float y, z; // viewer position behind a creature at the origin facing +z
    };
    const Case cases[] = {
        {0, 2, 10, -20}, {1, 2, 30, -60}, {2, 2, 10, -10}, {3, 2, 9.5f, -0.7f}, {0, 1, 11, -22}};
    for (const Case& c : cases)
    {
        CameraTarget t{};
        t.type = c.type;
        t.height = 10;
        cameramode = c.mode;
        Viewer& v = viewer[1];
        VIEWER_reset(&v);
        CAMERA_behindtarget(&v, &t);
        EXPECT_NEAR(v.position[0], 0, 1e-4) << "mode " << c.mode;
        EXPECT_NEAR(v.position[1], c.y, 1e-4) << "mode " << c.mode;
        EXPECT_NEAR(v.position[2], c.z, 1e-4) << "mode " << c.mode;
    }
}

TEST_F(CameraTest, BehindTakesTheCreaturesYawAndAFlyersHalfPitchAndBank)
{
    // A creature of height 10 (x extent 4, z extent 2) at the origin, in camera mode 0. A pitch p
    // faces (0, sin p, cos p) and a yaw of a quarter turn faces -x, angles in 4096ths of a turn.
    auto sine = [](int a) { return (float)std::sin(a * 2 * 3.14159265358979 / 4096); };
    auto cosine = [](int a) { return (float)std::cos(a * 2 * 3.14159265358979 / 4096); };
    const float s = (4 + 2 + 10) * 0.333f * 500 / 512; // the bank's sideways shift for a roll of 200
    struct Case
    {
        const char* what;
        int flyer, roll, pitch, yaw, bank;
        int viewerpitch, levelpitch;
        int pitchafter;
        float x, y, z;
    };
    const Case cases[] = {
        {"a walker turned a quarter", 0, 0, 0, 1024, 0, 0, 0, 0, 20, 10, 0},
        {"a walker turned half round", 0, 0, 0, 2048, 0, 0, 0, 0, 0, 10, 20},
        {"the viewer's own pitch is kept", 0, 0, 0, 0, 0, 300, 0, 300, 0, 10 - 20 * sine(300),
         -20 * cosine(300)},
        {"the level pitch holds it at 0", 0, 0, 0, 0, 0, 300, 1, 0, 0, 10, -20},
        {"a flyer: higher and farther", 1, 0, 0, 0, 0, 0, 0, 0, 0, 15, -42},
        {"a flyer climbing: half its pitch", 1, 0, 1000, 0, 0, 0, 0, 500, 0, 15 - 42 * sine(500),
         -42 * cosine(500)},
        {"a flyer diving: half its pitch", 1, 0, 3000, 0, 0, 0, 0, 3548, 0, 15 - 42 * sine(3548),
         -42 * cosine(3548)},
        {"a flyer banking one way", 1, 200, 0, 0, 1, 0, 0, 0, s, 15, -42},
        {"a flyer banking the other", 1, 4096 - 200, 0, 0, -1, 0, 0, 0, -s, 15, -42},
    };
    for (const Case& c : cases)
    {
        CameraTarget t{};
        t.type = 2;
        t.height = 10;
        t.xextent = 4;
        t.zextent = 2;
        t.flyer = c.flyer;
        t.direction[0] = c.roll;
        t.direction[1] = c.pitch;
        t.direction[2] = c.yaw;
        t.bank = c.bank;
        Viewer& v = viewer[1];
        VIEWER_reset(&v);
        v.angles[1] = c.viewerpitch;
        v.levelpitch = c.levelpitch;
        CAMERA_behindtarget(&v, &t);
        EXPECT_EQ(v.angles[1], c.pitchafter) << c.what;
        EXPECT_EQ(v.angles[2], c.yaw) << c.what;
        EXPECT_NEAR(v.position[0], c.x, 1e-3) << c.what;
        EXPECT_NEAR(v.position[1], c.y, 1e-3) << c.what;
        EXPECT_NEAR(v.position[2], c.z, 1e-3) << c.what;
    }
}

TEST_F(CameraTest, WatchViewSitsAtFiveSixthsOfTheHeightTwoHeightsBack)
{
    // A creature at the origin whose standing height is 12; the viewer faces +z, so it stands
    // behind the creature along -z.
    struct Case
    {
        int mode, type;
        float y, z;
    };
    const Case cases[] = {
        {0, 2, 10, -24},   // 5/6 of 12, two heights back
        {0, 1, 7, -16.8f}, // the player character: 0.7 of the height
        {1, 2, 30, -72},   // the far mode: three times the height
        {2, 2, 10, -24},   // the other modes keep the height
    };
    for (const Case& c : cases)
    {
        CameraTarget t{};
        t.type = c.type;
        t.height = 12;
        t.position[0] = 5;
        cameramode = c.mode;
        Viewer& v = viewer[1];
        VIEWER_reset(&v);
        CAMERA_watchtarget(&v, &t);
        EXPECT_NEAR(v.position[0], 5, 1e-4) << "mode " << c.mode << " type " << c.type;
        EXPECT_NEAR(v.position[1], c.y, 1e-4) << "mode " << c.mode << " type " << c.type;
        EXPECT_NEAR(v.position[2], c.z, 1e-4) << "mode " << c.mode << " type " << c.type;
    }

    // The camera update takes the watch view for a followed creature while watch mode is on,
    // and the viewer's own turn decides the side it watches from.
    cameramode = 0;
    creaturestatics[2].frameextents[1].y = 12;
    cc[3] = Creature{};
    cc[3].type = 2;
    cc[3].direction[2] = 1024; // the creature's own facing does not count
    Viewer& v = viewer[1];
    VIEWER_reset(&v);
    v.follow = 3;
    v.angles[2] = 2048; // facing -z: the viewer stands on the +z side
    watchmode = 1;
    CAMERA_update(&v, &viewerstart[1]);
    watchmode = 0;
    EXPECT_NEAR(v.position[0], 0, 1e-3);
    EXPECT_NEAR(v.position[1], 10, 1e-4);
    EXPECT_NEAR(v.position[2], 24, 1e-3);
    EXPECT_EQ(v.angles[2], 2048);
    cc[3] = Creature{};
    creaturestatics[2].frameextents[1].y = 0;
}

TEST_F(CameraTest, BehindEasesThePitchByTheCreaturesAnimationKind)
{
    // A frame of 10 ticks: steps of 40 and 30 scale to 120 and 90.
    frameticks = 10;
    tickfraction = 0;
    struct Case
    {
        int kind, anim, nextkind, pitch, after;
    };
    const Case cases[] = {
        {4, 7, 0, 500, 380},    // the long jump: a pitch below a quarter falls by 120
        {4, 7, 0, 3500, 3620},  // and one above three quarters rises
        {4, 7, 0, 3000, 3000},  // any other stays
        {4, 7, 0, 4050, 0},     // past a turn it becomes 0
        {4, 3, 0, 500, 410},    // another jump, as a dash or a roll: falls by 90 below a quarter
        {5, 1, 0, 3500, 3590},  // rises by 90 from 3073 to 3795
        {11, 1, 0, 4000, 3910}, // falls by 90 above 3796
        {5, 1, 0, 3900, 3796},  // ending just above 3796: held there
        {1, 1, 5, 50, 4056},    // the next animation's kind counts too; below 0 wraps
        {1, 1, 11, 3000, 3000}, {1, 1, 0, 500, 500}, // standing: no easing
    };
    for (const Case& c : cases)
    {
        CameraTarget t{};
        t.type = 2;
        t.height = 10;
        t.animkind = c.kind;
        t.anim = c.anim;
        t.nextanimkind = c.nextkind;
        Viewer& v = viewer[1];
        VIEWER_reset(&v);
        v.angles[1] = c.pitch;
        CAMERA_behindtarget(&v, &t);
        EXPECT_EQ(v.angles[1], c.after)
            << "kind " << c.kind << " anim " << c.anim << " next " << c.nextkind << " from " << c.pitch;
    }
    frameticks = 0;
}

TEST_F(CameraTest, TheFollowCameraStepsTowardAPointSixAboveTheCreatureAtItsSpeed)
{
    // The creature 100 ahead along +z, the viewer level with the point 6 above its feet: the step
    // is level and straight ahead, 10 long, and the sideways speed is dropped.
    creaturestatics[2].frameextents[1].y = 10;
    cc[3] = Creature{};
    cc[3].type = 2;
    cc[3].position[2] = 100;
    Viewer& v = viewer[1];
    v.position[0] = 0;
    v.position[1] = 6;
    v.position[2] = 0;
    v.follow = 3;
    v.sidespeed = 4;
    followcam = 1;
    followpoint = -1;
    for (int a = 0; a < 3; a++) followangles[a] = 0;
    CAMERA_update(&v, &viewerstart[1]);
    followcam = 0;
    EXPECT_EQ(v.angles[1], 0);
    EXPECT_EQ(v.angles[2], 0);
    EXPECT_FLOAT_EQ(v.speed, 10);
    EXPECT_FLOAT_EQ(v.sidespeed, 0);
    EXPECT_NEAR(v.position[0], 0, 1e-4);
    EXPECT_NEAR(v.position[1], 6, 1e-4);
    EXPECT_NEAR(v.position[2], 10, 1e-4);
    cc[3] = Creature{};
    creaturestatics[2].frameextents[1].y = 0;
}

TEST_F(CameraTest, PitchChangesWhileFollowingOnlyOnTheGroundAndSmallOnesWhileMoving)
{
    // The followed creature's type stands 10 high; animation 1 stands, animation 2 walks.
    CreatureStatics& t = creaturestatics[2];
    t.frameextents[1].y = 10;
    t.noofanims = 2;
    t.anims[1].kind = 1;
    t.anims[2].kind = 2;
    cc[3] = Creature{};
    cc[3].type = 2;
    viewer[1].follow = 3;
    struct Case
    {
        float drop;
        int anim, delta;
        bool changes;
    };
    const Case cases[] = {
        {1.0f, 1, 300, true},                     // a tenth of its height off the floor: still on the ground
        {1.5f, 1, 30, false},                     // in the air: no change at all
        {0, 2, 100, true},                        // walking: small changes
        {0, 2, -100, true},   {0, 2, 101, false}, // but not larger ones
        {0, 2, -101, false},  {0, 1, -300, true}, // standing: any
    };
    for (const Case& c : cases)
    {
        cc[3].drop = c.drop;
        cc[3].anim = c.anim;
        viewer[1].angles[1] = 0;
        CAMERA_changepitch(c.delta);
        EXPECT_EQ(viewer[1].angles[1], c.changes ? (c.delta + 4096) % 4096 : 0)
            << "drop " << c.drop << " anim " << c.anim << " delta " << c.delta;
    }
    viewer[1].follow = 0;
    cc[3] = Creature{};
    t = CreatureStatics{};
}
