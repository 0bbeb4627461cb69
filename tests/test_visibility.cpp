// test_visibility.cpp: the portal screen test, the visibility classes by link depth, and the
// crossing of portals by the viewer and by objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "core/ascmesh.h"
#include "core/settings.h"
#include "core/maths.h"
#include "core/mesh.h"
#include "core/oswin.h"
#include "game/camera.h"
#include "core/globals.h"
#include "game/start.h"
#include "render/pipeline.h"
#include "tests/soundfixture.h"
#include "world/collision.h"
#include "world/visibility.h"

namespace
{
// Screen of 640 x 480. Each corner: screen x, y and depth d (above 1 behind the eye).
struct ShowCase
{
    const char* what;
    float pts[4][3];
    int shows;
};

TEST(PortalScreenTest, ClassifiesProjectedQuads)
{
    const ShowCase cases[] = {
        {"one corner on screen", {{320, 240, 0.5f}, {900, 240, 0.5f}, {900, 900, 0.5f}, {320, 900, 0.5f}}, 1},
        {"wholly off to the left", {{-50, 10, 0.5f}, {-10, 10, 0.5f}, {-10, 50, 0.5f}, {-50, 50, 0.5f}}, 0},
        {"wholly behind, corners on screen",
         {{100, 100, 1.2f}, {200, 100, 1.2f}, {200, 200, 1.3f}, {100, 200, 1.1f}},
         0},
        {"larger than the screen",
         {{-100, -100, 0.5f}, {800, -100, 0.5f}, {800, 600, 0.5f}, {-100, 600, 0.5f}},
         1},
        {"edge-on across top and bottom",
         {{300, -100, 0.5f}, {300, -200, 0.6f}, {330, 700, 0.6f}, {330, 600, 0.5f}},
         1},
        {"edge-on across left and right",
         {{-100, 200, 0.5f}, {-200, 200, 0.6f}, {900, 220, 0.6f}, {700, 220, 0.5f}},
         1},
        {"above the screen, spanning it",
         {{-100, -100, 0.5f}, {800, -100, 0.5f}, {800, -50, 0.5f}, {-100, -50, 0.5f}},
         0},
        {"one corner behind straddles",
         {{300, -100, 0.5f}, {310, -90, 0.5f}, {320, -80, 1.5f}, {305, -95, 0.5f}},
         1},
        {"beyond the far plane",
         {{320, 240, -0.1f}, {330, 240, -0.1f}, {330, 250, -0.1f}, {320, 250, -0.1f}},
         0},
    };
    for (const ShowCase& c : cases) EXPECT_EQ(ROOM_portalshows(c.pts, 640, 480), c.shows) << c.what;
}

// Three rooms A (0) - B (1) - C (2) built in memory. A's slot 0 joins B's portal 1 (x = 100 in A,
// x = -50 in B); B's slot 0 joins C's portal 0 (x = 200 in B, x = 0 in C). B's numbering is
// deliberately not symmetric, so an offset taken from the wrong room shows.
class Chain : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        MATHS_buildsintable();
        memset(Room, 0, sizeof(Room));
        for (int r = 0; r < 3; r++) memset(roommesh[r].portals, 0, sizeof(roommesh[r].portals));
        noofrooms = noofroommeshes = 3;
        for (int r = 0; r < ROOM_MAXROOMS; r++)
            for (int k = 0; k < ROOM_MAXPORTALS; k++) Room[r].linkroom[k] = Room[r].linkportal[k] = -1;
        for (int r = 0; r < 3; r++)
        {
            Room[r].mesh = &roommesh[r];
            Room[r].meshindex = r;
        }
        door(0, 0, 100);
        door(1, 0, 200);
        door(1, 1, -50);
        door(2, 0, 0);
        roommesh[0].noofportals = 1;
        roommesh[1].noofportals = 2;
        roommesh[2].noofportals = 1;
        join(0, 0, 1, 1, 2);
        join(1, 1, 0, 0, 2);
        join(1, 0, 2, 0, 1);
        join(2, 0, 1, 0, 2);
        currentroom = 0;
        playerno = 1;
        memset(viewer, 0, sizeof(viewer));
        memset(viewerstart, 0, sizeof(viewerstart));
    }
    void TearDown() override
    {
        memset(Room, 0, sizeof(Room));
        noofrooms = noofroommeshes = 0;
        currentroom = 0;
    }
    // Portal p of room r: a square 20 wide in the plane x = at, y 0..100.
    static void door(int r, int p, float at)
    {
        Portal& q = roommesh[r].portals[p];
        const float c[4][3] = {{at, 0, -10}, {at, 0, 10}, {at, 100, 10}, {at, 100, -10}};
        memcpy(q.corners, c, sizeof c);
        const int t[2][3] = {{0, 1, 2}, {0, 2, 3}};
        memcpy(q.triangles, t, sizeof t);
        for (int a = 0; a < 3; a++) q.centre[a] = (c[0][a] + c[1][a] + c[2][a] + c[3][a]) / 4;
        Room[r].portalinfo[p].centre[0] = q.centre[0];
        Room[r].portalinfo[p].centre[1] = q.centre[1];
        Room[r].portalinfo[p].centre[2] = q.centre[2];
    }
    static void join(int r, int k, int to, int m, int depth)
    {
        Room[r].linkrecord[k] = &Room[to];
        Room[r].linkroom[k] = to;
        Room[r].linkportal[k] = m;
        Room[r].portalinfo[k].depth = depth;
    }
};

TEST_F(Chain, MarkingGivesClassesByLinkDepth)
{
    // The screen test found B's portal on screen.
    Room[1].visible = 1;
    ROOM_markvisiblerooms(Room, &viewer[1]);
    EXPECT_EQ(Room[0].visible, 1);
    EXPECT_EQ(Room[1].visible, 2);
    EXPECT_EQ(Room[2].visible, 3);

    // Behind a depth-1 link the third room stays unseen.
    Room[0].portalinfo[0].depth = 1;
    for (int r = 0; r < 3; r++) Room[r].visible = 0;
    Room[1].visible = 1;
    ROOM_markvisiblerooms(Room, &viewer[1]);
    EXPECT_EQ(Room[1].visible, 2);
    EXPECT_EQ(Room[2].visible, 0);

    // A room behind an unseen portal stays 0.
    for (int r = 0; r < 3; r++) Room[r].visible = 0;
    ROOM_markvisiblerooms(Room, &viewer[1]);
    EXPECT_EQ(Room[0].visible, 1);
    EXPECT_EQ(Room[1].visible, 0);
    EXPECT_EQ(Room[2].visible, 0);
}

TEST_F(Chain, ScreenTestThroughTheViewer)
{
    // Viewer in A looking along +x (yaw 3072 turns the +z facing to +x) at the door at x = 100.
    Viewer& v = viewer[1];
    v.position[0] = 0;
    v.position[1] = 50;
    v.angles[2] = 3072;
    ROOM_portalsonscreen(Room, &v, 320, 240);
    ROOM_markvisiblerooms(Room, &v);
    EXPECT_EQ(Room[1].visible, 2);
    EXPECT_EQ(Room[2].visible, 3);

    // Turned round, the door lies wholly behind.
    v.angles[2] = 1024;
    ROOM_portalsonscreen(Room, &v, 320, 240);
    EXPECT_EQ(Room[1].visible, 0);
    ROOM_markvisiblerooms(Room, &v);
    EXPECT_EQ(Room[1].visible, 0);
    EXPECT_EQ(Room[2].visible, 0);

    // Standing in the doorway, the portal is larger than the screen.
    v.angles[2] = 3072;
    v.position[0] = 99;
    ROOM_portalsonscreen(Room, &v, 320, 240);
    EXPECT_EQ(Room[1].visible, 1);
}

TEST_F(Chain, TwoSlotsToOneRoomTheLaterDecides)
{
    // A second door of A (slot 1, at x = -100, behind a viewer looking along +x) also leads to B.
    door(0, 1, -100);
    roommesh[0].noofportals = 2;
    join(0, 1, 1, 0, 2);
    Viewer& v = viewer[1];
    v.position[1] = 50;
    v.angles[2] = 3072;
    ROOM_portalsonscreen(Room, &v, 320, 240);
    EXPECT_EQ(Room[1].visible, 0); // slot 0 showed, slot 1 (behind) came later
    // Turned round, slot 1 shows and decides.
    v.angles[2] = 1024;
    ROOM_portalsonscreen(Room, &v, 320, 240);
    EXPECT_EQ(Room[1].visible, 1);
}

TEST_F(Chain, ViewerCrossingMovesByTheLeftRoomsOffsetOnce)
{
    Viewer& v = viewer[1];
    viewerstart[1].position[0] = 90;
    v.position[0] = 110;
    v.position[1] = 50;
    viewerstart[1].position[1] = 50;
    float p[3] = {110, 50, 0}, q[3] = {90, 50, 0};
    EXPECT_EQ(ROOM_viewercrossing(&Room[0], p, q), 0);
    EXPECT_EQ(currentroom, 1);
    EXPECT_EQ(v.room, 1);
    // d = B's portal 1 (x = -50) - A's portal 0 (x = 100).
    EXPECT_FLOAT_EQ(v.position[0], 110 - 150);
    EXPECT_FLOAT_EQ(viewerstart[1].position[0], 90 - 150);
    EXPECT_FLOAT_EQ(v.position[1], 50);

    // A move through the shared diagonal of the two triangles crosses once.
    currentroom = 0;
    v.position[0] = 110;
    float p2[3] = {110, 50, 0}, q2[3] = {90, 50, 0}; // (100, 50, 0) lies on the diagonal
    ROOM_viewercrossing(&Room[0], p2, q2);
    EXPECT_FLOAT_EQ(v.position[0], -40);

    // A move that stays on one side crosses nothing.
    currentroom = 0;
    float p3[3] = {95, 50, 0}, q3[3] = {90, 50, 0};
    EXPECT_EQ(ROOM_viewercrossing(&Room[0], p3, q3), -1);
    EXPECT_EQ(currentroom, 0);
}

// A move through either triangle of the portal crosses it; one beside the portal does not. The
// portal x = 100, z -10..10, y 0..100 is split along its diagonal from (y 0, z -10) to (y 100,
// z 10): triangle 0 holds the side of z = 10 at the floor, triangle 1 that of z = -10 at the top.
TEST_F(Chain, EitherTriangleOfAPortalIsCrossed)
{
    struct Case
    {
        const char* what;
        float y, z;
        int slot;
    } cases[] = {
        {"through the first triangle only", 20, 5, 0},
        {"through the second triangle only", 80, -8, 0},
        {"beside the portal", 50, 15, -1},
        {"above the portal", 120, 0, -1},
    };
    for (const Case& c : cases)
    {
        currentroom = 0;
        float p[3] = {110, c.y, c.z}, q[3] = {90, c.y, c.z};
        EXPECT_EQ(ROOM_viewercrossing(&Room[0], p, q), c.slot) << c.what;
        EXPECT_EQ(currentroom, c.slot < 0 ? 0 : 1) << c.what;
        float r[3] = {110, c.y, c.z}, t[3] = {90, c.y, c.z};
        int to = -1;
        EXPECT_EQ(ROOM_objectcrossing(0, r, t, &to), c.slot < 0 ? -1 : 1) << c.what;
    }
}

TEST_F(Chain, ObjectCrossingUsesTheRoomTheObjectLeaves)
{
    currentroom = 2; // the viewer is elsewhere
    float p[3] = {210, 5, 1}, q[3] = {190, 5, 1};
    int to = -1;
    EXPECT_EQ(ROOM_objectcrossing(1, p, q, &to), 1);
    EXPECT_EQ(to, 2);
    EXPECT_FLOAT_EQ(p[0], 10); // d = C's portal 0 (0) - B's portal 0 (200)
    EXPECT_FLOAT_EQ(q[0], -10);
    EXPECT_FLOAT_EQ(p[1], 5);
    EXPECT_EQ(currentroom, 2);

    float r[3] = {150, 5, 1}, s[3] = {140, 5, 1};
    EXPECT_EQ(ROOM_objectcrossing(1, r, s, &to), -1);
    EXPECT_FLOAT_EQ(r[0], 150);
    EXPECT_EQ(ROOM_objectcrossing(-1, r, s, &to), -1);
    EXPECT_EQ(ROOM_objectcrossing(100, r, s, &to), -1);
}

TEST_F(Chain, EnteringARoomKeepsTheLastClasses)
{
    Room[1].visible = 1;
    ROOM_markvisiblerooms(Room, &viewer[1]);
    ROOM_enterroom(1);
    EXPECT_EQ(currentroom, 1);
    EXPECT_EQ(Room[1].lastvisible, 2);
    EXPECT_EQ(Room[2].lastvisible, 3);
    EXPECT_EQ(Room[1].visible, 1);
}

TEST_F(Chain, RoomEighteenAndCrossingsWhileInSeventeenPlayParso)
{
    LoopbackSounds sounds;
    ASSERT_TRUE(sounds.open);
    ASSERT_TRUE(sounds.add("data\\sounds\\parso.pcm"));
    const std::vector<std::string> none, parso = {"data\\sounds\\parso.pcm"};
    // Once for each entry into room 18, never for another room.
    for (int entry = 0; entry < 2; entry++)
    {
        ROOM_enterroom(18);
        EXPECT_EQ(LoopbackSounds::playing(), parso) << "entry " << entry;
        LoopbackSounds::finish();
    }
    ROOM_enterroom(1);
    EXPECT_EQ(LoopbackSounds::playing(), none);
    // Each object crossing while the current room is 17, wherever the object is.
    for (int room : {17, 2})
    {
        currentroom = room;
        float p[3] = {210, 5, 1}, q[3] = {190, 5, 1};
        int to = -1;
        EXPECT_EQ(ROOM_objectcrossing(1, p, q, &to), 1);
        EXPECT_EQ(LoopbackSounds::playing(), room == 17 ? parso : none) << "current room " << room;
        LoopbackSounds::finish();
    }
}

// The sample worlds as generated: their portal files and links load without a warning, every
// link has its reverse, the rooms share one frame (joined portals lie at the same place in both
// rooms), and from the viewer's start point in room 0 the gallery is seen through the hall's
// north door and the cavern behind it through a second portal, with the viewer placed in both at
// its own position.
TEST(SampleWorlds, PortalsLinksAndVisibility)
{
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(GW_CONTENT_DIR);
    MATHS_buildsintable();
    const char* worlds[] = {"OLDMOGALATH", "GORIKA"};
    for (const char* w : worlds)
    {
        strcpy(worldname, w);
        memset(Room, 0, sizeof(Room));
        ASSERT_EQ(READ_loadroomtexturenames(), 1) << w;
        ASSERT_GE(noofroommeshes, 3) << w;
        for (int r = 0; r < noofroommeshes; r++) ROOM_readportals(&roommesh[r], r);
        ROOM_linkrooms(roommesh, Room);
        ASSERT_EQ(noofrooms, noofroommeshes) << w;
        int depth1 = 0, depth2 = 0;
        for (int r = 0; r < noofrooms; r++)
            for (int k = 0; k < ROOM_MAXPORTALS; k++)
            {
                int l = Room[r].linkroom[k];
                if (l < 0) continue;
                int m = Room[r].linkportal[k];
                EXPECT_EQ(Room[l].linkroom[m], r) << w << " room " << r << " slot " << k;
                EXPECT_EQ(Room[l].linkportal[m], k) << w << " room " << r << " slot " << k;
                (Room[r].portalinfo[k].depth == 1 ? depth1 : depth2)++;
                const Portal& a = roommesh[r].portals[k];
                const Portal& b = roommesh[l].portals[m];
                for (int x = 0; x < 3; x++)
                    EXPECT_NEAR(Room[l].portalinfo[m].centre[x], Room[r].portalinfo[k].centre[x], 0.01f)
                        << w << " room " << r << " slot " << k << " axis " << x;
                for (int c = 0; c < 4; c++)
                {
                    // Each corner of a is some corner of b.
                    bool found = false;
                    for (int e = 0; e < 4; e++)
                    {
                        float err = 0;
                        for (int x = 0; x < 3; x++) err += std::fabs(a.corners[c][x] - b.corners[e][x]);
                        found = found || err < 0.01f;
                    }
                    EXPECT_TRUE(found) << w << " room " << r << " slot " << k << " corner " << c;
                }
            }
        EXPECT_GT(depth1, 0) << w;
        EXPECT_GT(depth2, 0) << w;

        // From the start point (900, 56, -92) looking at the north door's centre (500, 60, 400).
        playerno = 1;
        currentroom = 0;
        Viewer& v = viewer[1];
        memset(&v, 0, sizeof(v));
        v.position[0] = 900;
        v.position[1] = 56;
        v.position[2] = -92;
        float dx = 500 - 900, dz = 400 - (-92);
        // Yaw a turns the +z facing to (-sin a, 0, cos a).
        v.angles[2] = ((int)std::lround(std::atan2(-dx, dz) / (2 * M_PI) * 4096) + 4096) % 4096;
        ROOM_portalsonscreen(Room, &v, 320, 240);
        ROOM_markvisiblerooms(Room, &v);
        ROOM_placeneighbours(Room, &v);
        EXPECT_EQ(Room[0].visible, 1) << w;
        EXPECT_EQ(Room[2].visible, 2) << w;
        EXPECT_EQ(Room[3].visible, 3) << w;
        // One and two portals away the viewer stands where it stands in the hall.
        for (int r : {2, 3})
            for (int x = 0; x < 3; x++) EXPECT_NEAR(Room[r].viewerpos[x], v.position[x], 0.01f) << w << r;
    }
    memset(Room, 0, sizeof(Room));
    noofrooms = noofroommeshes = 0;
    currentroom = 0;
    std::filesystem::current_path(old);
}

// The first sample world, loaded by level stage A from a copy of the content: its rooms stand
// side by side in one frame (no two rooms' boxes share volume from the floor level up, below
// which the floors run on under the doorways; room 0 holds the origin and the start point). A
// viewer walking east through the hall's doorway is not stopped, crosses into the corridor and is
// stopped by its far wall; one walking north along the hall is stopped by the wall and stays
// inside. Seen from inside, the hall's faces all survive the back-face cull.
TEST(SampleWorlds, RoomsSideBySideWalkThroughTheDoorwayAndIntoAWall)
{
    namespace fs = std::filesystem;
    const fs::path old = fs::current_path();
    const fs::path dir = fs::temp_directory_path() / ("gw_vis_walk_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "data/World");
    fs::copy(fs::path(GW_CONTENT_DIR) / "data/World/OLDMOGALATH", dir / "data/World/OLDMOGALATH",
             fs::copy_options::recursive);
    fs::copy(fs::path(GW_CONTENT_DIR) / "data/textures", dir / "data/textures", fs::copy_options::recursive);
    fs::current_path(dir);
    LOG_open("debug.log");
    strcpy(worldname, "OLDMOGALATH");
    MATHS_buildsintable();
    START_setgamedefaults();
    START_InitLevelA();
    ROOM_linkrooms(roommesh, Room);
    ASSERT_GE(noofrooms, 2);
    playerno = 1;

    // Each room's box from its vertices at the floor level and above: below it the floors run on
    // under the doorways into the next room.
    float lo[ROOM_MAXROOMS][3], hi[ROOM_MAXROOMS][3];
    for (int a = 0; a < noofrooms; a++)
    {
        const Mesh* m = Room[a].mesh;
        ASSERT_TRUE(m);
        for (int x = 0; x < 3; x++)
        {
            lo[a][x] = 1e9f;
            hi[a][x] = -1e9f;
        }
        for (int v = 0; v < m->noofvertices; v++)
        {
            const float p[3] = {m->vertices[v].x, m->vertices[v].y, m->vertices[v].z};
            if (p[1] < -0.5f) continue;
            for (int x = 0; x < 3; x++)
            {
                lo[a][x] = std::min(lo[a][x], p[x]);
                hi[a][x] = std::max(hi[a][x], p[x]);
            }
        }
    }
    for (int a = 0; a < noofrooms; a++)
    {
        for (int x = 0; x < 3; x++) EXPECT_GT(hi[a][x] - lo[a][x], 100.0f) << "room " << a;
        for (int b = a + 1; b < noofrooms; b++)
        {
            int apart = 0; // axes on which the boxes at most touch
            for (int x = 0; x < 3; x++) apart += hi[a][x] <= lo[b][x] + 0.01f || hi[b][x] <= lo[a][x] + 0.01f;
            EXPECT_GT(apart, 0) << "rooms " << a << " and " << b << " overlap";
        }
    }
    const float inhall[2][3] = {{0, 0, 0}, {900, 56, -92}};
    for (const auto& p : inhall)
        for (int x = 0; x < 3; x++)
        {
            EXPECT_GE(p[x], Room[0].boxmin[x]) << "axis " << x;
            EXPECT_LE(p[x], Room[0].boxmax[x]) << "axis " << x;
        }

    struct Walk
    {
        const char* what;
        float from[3], dir[3];
        int room; // the room it ends in
    };
    const Walk walks[] = {
        {"east through the doorway", {1001, 56, 3}, {1, 0, 0}, 1},
        {"north into the wall", {900, 56, -92}, {0, 0, 1}, 0},
    };
    for (const Walk& w : walks)
    {
        currentroom = 0;
        Viewer& v = viewer[1];
        memset(&v, 0, sizeof(v));
        memcpy(v.position, w.from, sizeof(w.from));
        memcpy(v.direction, w.dir, sizeof(w.dir));
        int hits = 0;
        for (int step = 0; step < 120; step++)
        {
            memcpy(viewerstart[1].position, v.position, sizeof(v.position));
            v.speed = 5;
            for (int a = 0; a < 3; a++) v.position[a] += w.dir[a] * 5;
            if (COLL_viewerroom(&Room[currentroom], v.position, viewerstart[1].position) >= 0) hits++;
            ROOM_viewercrossing(&Room[currentroom], v.position, viewerstart[1].position);
        }
        EXPECT_EQ(currentroom, w.room) << w.what;
        EXPECT_GT(hits, 0) << w.what << ": the walk ends at a wall";
        const RoomRecord& r = Room[currentroom];
        for (int a = 0; a < 3; a++)
        {
            EXPECT_GT(v.position[a], r.boxmin[a]) << w.what << " axis " << a;
            EXPECT_LT(v.position[a], r.boxmax[a]) << w.what << " axis " << a;
        }
    }

    // From inside the hall every face of it faces the eye: the pipeline's back-face cull keeps
    // them all, so the faces are wound to face into the room.
    Viewer& v = viewer[1];
    memset(&v, 0, sizeof(v));
    v.position[0] = 900;
    v.position[1] = 56;
    v.position[2] = -92;
    for (int yaw : {0, 1024, 2048, 3072})
    {
        v.angles[2] = yaw;
        PIPE_viewtransform(&roommesh[0], &v);
        PIPE_cullbackfaces(&roommesh[0]);
        int kept = 0;
        for (int g = 0; g < roommesh[0].maxtextures; g++) kept += roommesh[0].drawfacecount[g];
        EXPECT_EQ(kept, roommesh[0].nooffaces) << "yaw " << yaw;
    }
    GAME_freelevel();
    memset(Room, 0, sizeof(Room));
    noofrooms = noofroommeshes = 0;
    currentroom = 0;
    LOG_close();
    fs::current_path(old);
    fs::remove_all(dir);
}
} // namespace

TEST(ViewerCrossing, ForgetsTheRevealFaceOfTheRoomLeft)
{
    MATHS_buildsintable();
    const RoomRecord savedroom0 = Room[0], savedroom1 = Room[1];
    const int savedrooms = noofrooms, savedcurrent = currentroom, savedplayer = playerno;
    Mesh savedmesh[2] = {roommesh[0], roommesh[1]};

    // Room 0's portal in the plane x = 100, room 1's in the plane x = -50; both span y 0..100 and
    // z -10..10, split along the diagonal corner 0 - corner 2.
    const float at[2] = {100.0f, -50.0f};
    for (int r = 0; r < 2; r++)
    {
        Mesh& m = roommesh[r];
        m = Mesh{};
        m.noofportals = 1;
        Portal& p = m.portals[0];
        const float c[4][3] = {{at[r], 0, -10}, {at[r], 0, 10}, {at[r], 100, 10}, {at[r], 100, -10}};
        memcpy(p.corners, c, sizeof c);
        const int t[2][3] = {{0, 1, 2}, {0, 2, 3}};
        memcpy(p.triangles, t, sizeof t);
        for (int a = 0; a < 3; a++) p.centre[a] = (c[0][a] + c[1][a] + c[2][a] + c[3][a]) * 0.25f;
        RoomRecord& room = Room[r];
        room = RoomRecord{};
        room.mesh = &m;
        room.meshindex = r;
        for (int k = 0; k < ROOM_MAXPORTALS; k++) room.linkroom[k] = room.linkportal[k] = -1;
        room.linkrecord[0] = &Room[1 - r];
        room.linkroom[0] = 1 - r;
        room.linkportal[0] = 0;
        room.portalinfo[0].depth = 1;
        for (int a = 0; a < 3; a++) room.portalinfo[0].centre[a] = p.centre[a];
    }
    noofrooms = 2;
    currentroom = 0;
    playerno = 1;
    Viewer& v = viewer[1];
    v = Viewer{};
    v.position[0] = 110;
    v.position[1] = 50;
    v.revealface = 7;
    viewerstart[1] = v;
    viewerstart[1].position[0] = 90;

    const float p[3] = {110, 50, 0}, q[3] = {90, 50, 0};
    EXPECT_EQ(ROOM_viewercrossing(&Room[0], p, q), 0);
    EXPECT_EQ(currentroom, 1);
    EXPECT_EQ(v.revealface, -1);
    EXPECT_FLOAT_EQ(v.position[0], 110 - 150); // d = -50 - 100, from the room left
    EXPECT_FLOAT_EQ(viewerstart[1].position[0], 90 - 150);

    // A move that crosses nothing keeps the face.
    currentroom = 0;
    v.revealface = 7;
    const float p2[3] = {95, 50, 0};
    EXPECT_EQ(ROOM_viewercrossing(&Room[0], p2, q), -1);
    EXPECT_EQ(v.revealface, 7);

    v = Viewer{};
    viewerstart[1] = Viewer{};
    roommesh[0] = savedmesh[0];
    roommesh[1] = savedmesh[1];
    Room[0] = savedroom0;
    Room[1] = savedroom1;
    noofrooms = savedrooms;
    currentroom = savedcurrent;
    playerno = savedplayer;
}
