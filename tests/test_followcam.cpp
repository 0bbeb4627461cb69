// test_followcam.cpp: the cheap heading and pitch between two points, the follow camera's aim
// through the AI points (creature in sight, a point in the camera's room, the via, the closest,
// nothing in sight) with its trace texts, the half turn and arrival of a step, the room cameras
// over every camera mode, and the keys that start and stop the follow.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/creatures.h"
#include "core/globals.h"
#include "core/maths.h"
#include "core/mesh.h"
#include "core/oswin.h"
#include "core/roomtable.h"
#include "core/settings.h"
#include "core/viewer.h"
#include "game/airoutes.h"
#include "game/camera.h"
#include "game/followcam.h"
#include "game/roomobjects.h"
#include "ui/config.h"
#include "ui/inputdevices.h"
#include "ui/keyactions.h"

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

// A wall across x = 50, z from -50 to 50.
struct Wall
{
    Float3 v[4] = {{50, -100, -50}, {50, 100, -50}, {50, 100, 50}, {50, -100, 50}};
    uint32_t tf[6] = {0, 1, 2, 0, 2, 3};
    Mesh mesh{};
    Wall()
    {
        mesh.vertices = v;
        mesh.noofvertices = 4;
        mesh.truefaces = tf;
        mesh.nooffaces = 2;
    }
};

struct Point
{
    float x, z;
    int room;
};
} // namespace

TEST(Angles, HeadingsAndPitchesBetweenPoints)
{
    struct Case
    {
        float x, y, z; // of the first point, the second at the origin
        int heading, pitch;
    } cases[] = {
        {0, 0, 10, 0, 0},       {10, 0, 0, 3072, 0},       {0, 0, -10, 2048, 0},   {-10, 0, 0, 1024, 0},
        {10, 0, 10, 3584, 0},   {-10, 0, 10, 512, 0},      {0, 10, 0, 2048, 1024}, {0, -10, 0, 2048, 3072},
        {100, 10, 0, 3072, 68}, {100, -10, 0, 3072, 4028}, {0, 0, 0, 2048, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(MATHS_headingbetween(c.x, c.z, 0, 0), c.heading) << c.x << " " << c.z;
        EXPECT_EQ(MATHS_pitchbetween(c.x, c.y, c.z, 0, 0, 0), c.pitch) << c.x << " " << c.y << " " << c.z;
    }
}

class FollowCamera : public ::testing::Test
{
  protected:
    fs::path dir, olddir;
    Wall wall;
    Mesh empty{};
    void SetUp() override
    {
        olddir = fs::current_path();
        dir = fs::temp_directory_path() / ("gw_followcam_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
        LOG_open((dir / "debug.log").string().c_str());
        SETTINGS_defaults();
        MATHS_buildsintable();
        for (int r = 0; r < 3; r++)
        {
            memset(&Room[r], 0, sizeof Room[r]);
            for (int k = 0; k < ROOM_MAXPORTALS; k++) Room[r].linkroom[k] = -1;
            Room[r].mesh = &empty;
        }
        Room[0].mesh = &wall.mesh;
        noofrooms = 3;
        currentroom = 0;
        memset(objectstatics, 0, sizeof objectstatics);
        noofobjectstatics = 2;
        noofroomobjects = 0;
        followcam = 0;
        followpoint = -1;
        followseen = 0;
        for (int k = 0; k < 3; k++) followangles[k] = 0, followaim[k] = -1;
        playerno = 1;
        memset(viewer, 0, sizeof viewer);
    }
    void TearDown() override
    {
        AIROUTE_free();
        noofroomobjects = 0;
        noofobjectstatics = 0;
        for (int r = 0; r < 3; r++) memset(&Room[r], 0, sizeof Room[r]);
        noofrooms = 0;
        cc[1] = {};
        LOG_close();
        fs::current_path(olddir);
        fs::remove_all(dir);
    }
    // AI points 0 to n - 1 with the given routes (origin, destination, via).
    void points(const std::vector<Point>& pts, const std::vector<std::array<int, 3>>& routes = {})
    {
        AIROUTE_free();
        noofroomobjects = 0;
        for (size_t i = 0; i < pts.size(); i++)
            ROOMOB_create(ROOMOB_AIPOINTTYPE, pts[i].x, 0.0f, pts[i].z, (int)i, 0.0f, pts[i].room);
        noofaipointheaders = (int)pts.size();
        aipointheaders =
            static_cast<AiPointHeader*>(oswin_malloc("OswinAiHeader", sizeof(AiPointHeader) * 8));
        aipointroutes = static_cast<AiPointRoute*>(oswin_malloc("OswinAiData", sizeof(AiPointRoute) * 8));
        for (int i = 0; i < noofaipointheaders; i++) aipointheaders[i] = AiPointHeader{0, 0, 0, i, {0, 0}};
        for (const auto& r : routes)
        {
            AiPointHeader& h = aipointheaders[r[0]];
            if (h.count == 0) h.first = noofaipointroutes;
            aipointroutes[noofaipointroutes++] = AiPointRoute{r[1], r[2]};
            h.count++;
        }
    }
    std::string log() { return readfile(dir / "debug.log"); }
};

TEST_F(FollowCamera, AimChoosesTheCreatureAPointTheViaTheClosestOrNothing)
{
    const double p[3] = {0, 0, 0};
    struct Case
    {
        const char* what;
        std::vector<Point> pts;
        std::vector<std::array<int, 3>> routes;
        double t[3];
        int troom;
        int point, seen;
        std::vector<const char*> traces;
    } cases[] = {
        {"the creature in sight in the camera's room",
         {{0, 120, 0}},
         {},
         {20, 0, 100},
         0,
         -1,
         1,
         {"heading for final target"}},
        {"behind the wall: the point nearest the creature, in the camera's room",
         {{0, 120, 0}, {-30, 0, 0}},
         {},
         {100, 0, 0},
         0,
         0,
         0,
         {"can't see final target", "closest to her is 0", "heading for that one"}},
        {"in an unseen room: the via of the closest point",
         {{0, 30, 0}, {500, 0, 2}, {-30, 0, 0}},
         {{0, 1, 2}},
         {510, 0, 0},
         2,
         2,
         0,
         {"closest to her is 1", "closest to me is 0", "one after that is 2", "heading for the 'after' one"}},
        {"a via out of sight: the closest",
         {{0, 30, 0}, {500, 0, 2}, {100, 0, 0}},
         {{0, 1, 2}},
         {510, 0, 0},
         2,
         0,
         0,
         {"closest to me is 0", "one after that is 2", "heading for closest"}},
        {"nothing in sight: the aim stays",
         {{100, 0, 0}, {500, 0, 2}},
         {},
         {510, 0, 0},
         2,
         -1,
         0,
         {"closest to her is 1", "closest to me is -1"}},
    };
    for (const Case& c : cases)
    {
        LOG_close();
        LOG_open((dir / "debug.log").string().c_str());
        points(c.pts, c.routes);
        followpoint = -1;
        followseen = 0;
        followaim[0] = followaim[1] = followaim[2] = -7.0;
        CAMERA_aim(p, 0, c.t, c.troom);
        EXPECT_EQ(followpoint, c.point) << c.what;
        EXPECT_EQ(followseen, c.seen) << c.what;
        if (c.seen)
            EXPECT_EQ(followaim[0], c.t[0]) << c.what;
        else if (c.point >= 0)
            EXPECT_EQ(followaim[0], c.pts[(size_t)c.point].x) << c.what;
        else
            EXPECT_EQ(followaim[0], -7.0) << c.what;
        const std::string text = log();
        EXPECT_NE(text.find("\n ==========================\tA I M    ========================"),
                  std::string::npos);
        size_t at = 0;
        for (const char* t : c.traces)
        {
            at = text.find(std::string("\n ==========================\t") + t, at);
            EXPECT_NE(at, std::string::npos) << c.what << ": " << t;
        }
    }
    // A point being headed for is reused; one whose header lost its object is not.
    points({{0, 120, 0}, {-30, 0, 0}});
    followpoint = 1;
    const double t[3] = {100, 0, 0};
    CAMERA_aim(p, 0, t, 0);
    EXPECT_EQ(followpoint, 1);
    EXPECT_NE(log().find("\treusing 1"), std::string::npos);
    aipointheaders[1].object = -1;
    CAMERA_aim(p, 0, t, 0);
    EXPECT_EQ(followpoint, 0);
}

// The point nearest the creature is headed for straight only when it lies in the camera's room:
// one in the creature's room that the camera sees through a link still leaves the camera to the
// point nearest itself.
TEST_F(FollowCamera, APointInAnotherRoomIsNotHeadedForStraight)
{
    Room[0].linkroom[0] = 1; // room 1 is seen from room 0, room 0 not from room 1
    // 0: in room 1, seen from the camera (30 away) and from the creature; 1: in the camera's
    // room, 20 from the camera, not seen from room 1.
    points({{-30, 0, 1}, {0, 20, 0}});
    const double p[3] = {0, 0, 0}, t[3] = {100, 0, 0};
    CAMERA_aim(p, 0, t, 1);
    EXPECT_EQ(followpoint, 1);
    EXPECT_EQ(followaim[2], 20.0);
    EXPECT_EQ(followseen, 0);
    const std::string text = log();
    size_t at = 0;
    for (const char* line : {"closest to her is 0", "closest to me is 1", "heading for closest"})
    {
        at = text.find(std::string("\n ==========================\t") + line, at);
        EXPECT_NE(at, std::string::npos) << line;
    }
    EXPECT_EQ(text.find("heading for that one"), std::string::npos);
    // In the camera's room the same point is headed for straight (the creature now on the
    // camera's side of the wall, its room seeing the camera's).
    points({{-30, 0, 0}, {0, 20, 0}});
    Room[1].linkroom[0] = 0;
    followpoint = -1;
    const double there[3] = {-100, 0, 0};
    CAMERA_aim(p, 0, there, 1);
    EXPECT_EQ(followpoint, 0);
    EXPECT_EQ(followaim[0], -30.0);
}

TEST_F(FollowCamera, StepTurnsHalfTheShortWayAndArrivalEndsOnlyWithTheCreatureSeen)
{
    points({});
    const double p[3] = {0, 0, 0};
    const double t[3] = {64, 0, -9}; // heading 3000 from the camera
    followcam = 1;
    CAMERA_followstep(p, 1, t, 1); // room 1 has no wall
    EXPECT_EQ(followangles[2], 4096 - 548);
    EXPECT_EQ(followangles[0], 0);
    EXPECT_FLOAT_EQ(followspeed, 10.0f);
    EXPECT_EQ(followcam, 1);

    // Within 10 of the creature itself: the last step and the end of the follow.
    const double near[3] = {6, 0, 8};
    CAMERA_followstep(p, 1, near, 1);
    EXPECT_FLOAT_EQ(followspeed, 10.0f);
    EXPECT_EQ(followcam, 0);

    // Within 10 of a point: the point is let go and the follow goes on.
    points({{5, 0, 0}});
    followcam = 1;
    const double hidden[3] = {100, 0, 0};
    CAMERA_followstep(p, 0, hidden, 0);
    EXPECT_EQ(followpoint, -1);
    EXPECT_FLOAT_EQ(followspeed, 5.0f);
    EXPECT_EQ(followcam, 1);
    EXPECT_NE(log().find("\tarrived at 0"), std::string::npos);

    // Landing exactly on the aim.
    const double same[3] = {0, 0, 0};
    CAMERA_followstep(p, 1, same, 1);
    EXPECT_FLOAT_EQ(followspeed, 0.0f);

    // The pitch turns half-way too: toward a creature 100 up and 100 along +z the pitch is
    // 1024 - 512 x 75 / 100 = 640 (h = 0 + 0.75 x 100), so 320, then 480.
    followangles[1] = followangles[2] = 0;
    const double above[3] = {0, 100, 100};
    CAMERA_followstep(p, 1, above, 1);
    EXPECT_EQ(followangles[1], 320);
    EXPECT_EQ(followangles[2], 0);
    CAMERA_followstep(p, 1, above, 1);
    EXPECT_EQ(followangles[1], 480);
}

TEST_F(FollowCamera, RoomCamerasOverrideEveryMode)
{
    cc[1] = {};
    cc[1].type = 1;
    cc[1].room = 0;
    cc[1].position[0] = 100;
    cc[1].position[2] = 0;
    Room[0].campos[0] = 0;
    Room[0].campos[1] = 50;
    Room[0].campos[2] = 0;
    Room[0].camang[0] = 12;
    Room[0].camang[1] = 34;
    Room[0].camang[2] = 56;
    for (int mode = 0; mode < 3; mode++)
    {
        Viewer& v = viewer[1];
        v = Viewer{};
        v.follow = mode == 0 ? 0 : 1;
        v.speed = 5;
        watchmode = mode == 2;
        followcam = mode == 1;
        Room[0].camtype = 1;
        CAMERA_update(&v, &viewerstart[1]);
        EXPECT_EQ(v.position[1], 50.0f) << mode;
        EXPECT_EQ(v.angles[2], 56) << mode;
        EXPECT_EQ(v.speed, 0.0f) << mode;
        Room[0].camtype = 2;
        CAMERA_update(&v, &viewerstart[1]);
        EXPECT_EQ(v.angles[2], 3072) << mode << ": toward the creature along +x";
        EXPECT_EQ(v.angles[0], 12) << mode;
    }
    watchmode = 0;
    followcam = 0;
}

TEST_F(FollowCamera, CreatureCamStartsTheFollowWithTheLinkAndChangeWeaponStopsIt)
{
    CONFIG_setdefaults();
    memset(keystate, 0, sizeof keystate);
    keydelay = 0;
    optcamlink = 1;
    noofcreatures = 2;
    cc[1] = {};
    cc[1].type = 1;
    followpoint = 3;
    keystate[CONFIG_keycode("c")] = 0x80; // CreatureCam
    KEY_processkeys();
    EXPECT_EQ(followcam, 1);
    EXPECT_EQ(followpoint, -1);
    memset(keystate, 0, sizeof keystate);
    keydelay = 0;
    keystate[CONFIG_keycode("space")] = 0x80; // ChangeWeapon
    KEY_processkeys();
    EXPECT_EQ(followcam, 0);
    memset(keystate, 0, sizeof keystate);
    keydelay = 0;
    optcamlink = 0;
    noofcreatures = 1;
}

// A follow starts from the viewer's own angles, whatever an earlier follow left: its first step
// turns half way from where the viewer looks towards the aim, never more.
TEST_F(FollowCamera, FirstStepTurnsHalfWayFromTheViewersOwnAngles)
{
    points({});
    const double p[3] = {0, 0, 0};
    const double t[3] = {64, 0, -9}; // heading 3000 from the camera, pitch 0
    const struct
    {
        int left;      // yaw an earlier follow left
        int viewer;    // the viewer's yaw as the follow starts
        int firststep; // yaw after the first step: half way from the viewer's yaw to 3000
    } cases[] = {
        {1000, 3000, 3000}, // looking at the aim already: no swing
        {1000, 2800, 2900},
        {3000, 3200, 3100},
        {0, 0, 4096 - 548}, // half of the 1096 the short way, through 0
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.viewer);
        followangles[2] = c.left;
        followangles[1] = 700;
        viewer[playerno].angles[0] = 0;
        viewer[playerno].angles[1] = 0;
        viewer[playerno].angles[2] = c.viewer;
        CAMERA_resetfollow();
        EXPECT_EQ(followcam, 1);
        CAMERA_followstep(p, 1, t, 1);
        EXPECT_EQ(followangles[2], c.firststep);
        EXPECT_EQ(followangles[1], 0) << "level aim, level viewer: no pitch swing";
    }
}
