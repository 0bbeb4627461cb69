// test_cursors.cpp: the cursor table and the waypoint command: slots, what a new cursor holds,
// the per-frame update, the frame blend, aiming at the floor, the drag's corners, the selection
// and the send, the command driven through the input handler and the CursorOnOff key, and the
// light markers that the room lights make and remove, over one and two level loads.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/creatures.h"
#include "core/cursors.h"
#include "core/globals.h"
#include "core/maths.h"
#include "core/meshnormals.h"
#include "core/oswin.h"
#include "core/roomtable.h"
#include "core/viewer.h"
#include "game/cursors.h"
#include "game/start.h"
#include "platform/system.h"
#include "shell/app.h"
#include "tests/renderfixture.h"
#include "ui/config.h"
#include "ui/inputdevices.h"
#include "ui/inputhandler.h"
#include "ui/keyactions.h"
#include "world/light.h"
#include "world/rooms.h"

namespace fs = std::filesystem;

namespace
{
CursorStatics cursortype(int framerate, int colourmode, float r, float g, float b)
{
    CursorStatics t{};
    t.frames = 1;
    t.blendsteps = 3.0f;
    t.framerate = framerate;
    t.colourmode = colourmode;
    t.colour[0] = r;
    t.colour[1] = g;
    t.colour[2] = b;
    t.scale = 1.0f;
    return t;
}

int livecount(int type)
{
    int n = 0;
    for (int i = 1; i < noofcursors; i++) n += cursors[i].type == type;
    return n;
}

class Cursors : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        MATHS_buildsintable();
        MATHS_scaledidentity(identitymatrix, 1.0f);
        std::memset(cursors, 0, sizeof cursors);
        noofcursors = 1;
        for (int t = 1; t < CURSOR_MAXTYPES; t++) cursorstatics[t] = CursorStatics{};
        // Type 1 the light marker in its own colour, type 2 the waypoint marker.
        cursorstatics[1] = cursortype(5, -101, 1.0f, 0.5f, 0.25f);
        cursorstatics[2] = cursortype(4, 0, 0.2f, 0.9f, 0.2f);
        noofcursorstatics = 2;
        CURSOR_resetwaypoint();
        waypointmode = 0;
        playerno = 1;
        viewer[1] = Viewer{};
        currentroom = 0;
        noofcreatures = 1;
        for (int i = 0; i < 8; i++) cc[i] = Creature{};
        keydelay = 0;
    }
    void TearDown() override
    {
        for (int t = 1; t < CURSOR_MAXTYPES; t++) MSH_freecursorverts(t);
        noofcursorstatics = 0;
        noofcursors = 1;
        noofcreatures = 1;
        waypointmode = 0;
    }
    int make(int type, float x, float y, float z, int yaw = 0)
    {
        const float p[3] = {x, y, z};
        const int a[3] = {0, 0, yaw};
        return CURSOR_create(type, 0, p, a);
    }
    void put(int slot, float x, float y, float z)
    {
        cursors[slot].position[0] = x;
        cursors[slot].position[1] = y;
        cursors[slot].position[2] = z;
    }
    int creature(float x, float z, int yaw = 0)
    {
        const int c = noofcreatures++;
        cc[c] = Creature{};
        cc[c].type = 2;
        cc[c].position[0] = x;
        cc[c].position[2] = z;
        cc[c].direction[2] = yaw;
        return c;
    }
    // One frame of the waypoint command: the handler clears the drag flag before it reads the
    // buttons, and the cursor update follows later in the frame.
    void frame(int left, int right)
    {
        waypoint.dragging = 0;
        INPUT_handlemouse(0, 0, left, right);
        CURSOR_updateall();
    }
};
} // namespace

TEST_F(Cursors, SlotsTakeTheHighestFreeOneThenAppendUntilTheTableIsFull)
{
    EXPECT_EQ(make(1, 0, 0, 0), 1);
    EXPECT_EQ(make(1, 0, 0, 0), 2);
    EXPECT_EQ(make(1, 0, 0, 0), 3);
    CURSOR_remove(1);
    CURSOR_remove(2);
    EXPECT_EQ(make(2, 0, 0, 0), 2);
    EXPECT_EQ(make(2, 0, 0, 0), 1);
    EXPECT_EQ(make(2, 0, 0, 0), 4);
    EXPECT_EQ(noofcursors, 5);

    int last = 0;
    for (int s; (s = make(1, 0, 0, 0)) != -1;) last = s;
    EXPECT_EQ(last, CURSOR_MAXLIVE);
    EXPECT_EQ(noofcursors, CURSOR_MAXLIVE + 1);
    EXPECT_EQ(make(1, 0, 0, 0), -1);
    EXPECT_EQ(noofcursors, CURSOR_MAXLIVE + 1);
    CURSOR_remove(100);
    EXPECT_EQ(make(2, 0, 0, 0), 100);
    EXPECT_EQ(cursors[100].type, 2);
}

TEST_F(Cursors, CreationRefusesTypesItCannotMake)
{
    cursorstatics[2].framerate = 0;
    cursorstatics[3] = cursortype(-1, 0, 1, 1, 1);
    struct Case
    {
        int type;
        int statics;
        const char* why;
    } cases[] = {
        {0, 2, "type 0"},           {-1, 2, "type -1"},     {3, 2, "past the types read"},
        {50, 60, "past the table"}, {2, 2, "frame rate 0"}, {3, 3, "frame rate below 0"},
        {1, 0, "no cursors.txt"},
    };
    for (const Case& c : cases)
    {
        noofcursorstatics = c.statics;
        EXPECT_EQ(make(c.type, 1, 2, 3), -1) << c.why;
        EXPECT_EQ(noofcursors, 1) << c.why;
    }
}

TEST_F(Cursors, ANewCursorHoldsItsTypesValues)
{
    cursorstatics[1].framerate = 3;
    cursorstatics[1].scale = 2.5f;
    cursorstatics[2].speed = 2.0f;
    const int marker = make(1, 10, 20, 30);
    const Cursor& m = cursors[marker];
    EXPECT_EQ(m.framelength, 33); // integer division of 100
    EXPECT_EQ(m.frame, 1);
    EXPECT_EQ(m.nextframe, 1);
    EXPECT_EQ(m.blend, 1.0f);
    EXPECT_EQ(m.scale, 2.5f);
    EXPECT_EQ(m.spinangle, 0);
    EXPECT_EQ(m.oldposition[2], 30.0f);
    // Without a speed the marker has no direction at all.
    for (int k = 0; k < 3; k++)
    {
        EXPECT_EQ(m.direction[k], 0.0f);
        EXPECT_EQ(m.heading[k], 0.0f);
    }
    // Colour mode -101 shows the type's colour, any other green.
    EXPECT_EQ(m.showcolour[0], 1.0f);
    EXPECT_EQ(m.showcolour[1], 0.5f);
    EXPECT_EQ(m.showcolour[2], 0.25f);
    const Cursor& w = cursors[make(2, 0, 0, 0)];
    EXPECT_EQ(w.framelength, 25);
    EXPECT_EQ(w.showcolour[0], 0.0f);
    EXPECT_EQ(w.showcolour[1], 1.0f);
    EXPECT_EQ(w.showcolour[2], 0.0f);
    EXPECT_EQ(w.colour[1], 0.9f);
    // With a speed, the facing of its angles (yaw 0 faces +z), also kept as the heading.
    EXPECT_NEAR(w.direction[2], 1.0f, 1e-6);
    EXPECT_NEAR(w.direction[0], 0.0f, 1e-6);
    EXPECT_NEAR(w.heading[2], 1.0f, 1e-6);
    EXPECT_EQ(w.speed, 2.0f);
    EXPECT_EQ(w.fallspeed, 0.0f);
}

TEST_F(Cursors, UpdateMovesOncePerSpeedSpinsAndColours)
{
    cursorstatics[1].spinrate = 1000;
    cursorstatics[2].fall = 1;
    const int s = make(1, 0, 0, 0);
    cursors[s].direction[2] = 1.0f;
    cursors[s].speed = 5.0f;
    const int falling = make(2, 0, 100, 0);
    const int wantspin[5] = {1000, 2000, 3000, 4000, 904};
    for (int i = 0; i < 5; i++)
    {
        CURSOR_update(s);
        CURSOR_update(falling);
        EXPECT_EQ(cursors[s].spinangle, wantspin[i]);
        EXPECT_EQ(cursors[s].angles[2], wantspin[i]);
    }
    // The one speed given moved it once.
    EXPECT_EQ(cursors[s].position[2], 5.0f);
    EXPECT_EQ(cursors[s].oldposition[2], 5.0f);
    EXPECT_EQ(cursors[s].speed, 0.0f);
    // A falling type's second speed grows; nothing drops it.
    EXPECT_NEAR(cursors[falling].fallspeed, 0.5f, 1e-5);
    EXPECT_EQ(cursors[falling].position[1], 100.0f);
    // No spin rate: the yaw stays.
    EXPECT_EQ(cursors[falling].angles[2], 0);

    // Red while a selection is made, green otherwise; the type's own blue stays.
    waypoint.selectionmade = 1;
    CURSOR_update(s);
    EXPECT_EQ(cursors[s].showcolour[0], 1.0f);
    EXPECT_EQ(cursors[s].showcolour[1], 0.0f);
    EXPECT_EQ(cursors[s].showcolour[2], 0.25f);
    waypoint.selectionmade = 0;
    CURSOR_update(s);
    EXPECT_EQ(cursors[s].showcolour[0], 0.0f);
    EXPECT_EQ(cursors[s].showcolour[1], 1.0f);
}

TEST_F(Cursors, FrameVerticesCopyScaleAndBlend)
{
    TestMesh mesh({TestGroup({{0, 0, 0}, {0, 0, 0}}, {0, 1, 1})});
    CursorStatics& t = cursorstatics[2];
    t.frames = 2;
    MSH_alloccursorverts(2, &mesh.m);
    ASSERT_NE(t.meshverts, nullptr);
    // Frame 1 and frame 2 of two vertices.
    const Float3 f1[2] = {{1, 2, 3}, {-4, 0, 8}}, f2[2] = {{5, 2, 7}, {0, 4, 8}};
    t.meshverts[0] = f1[0];
    t.meshverts[1] = f1[1];
    t.meshverts[2] = f2[0];
    t.meshverts[3] = f2[1];
    const int s = make(2, 0, 0, 0);
    struct Case
    {
        const char* why;
        int frames, frame, nextframe;
        float blend, blendsteps, scale;
        Float3 want0;
    } cases[] = {
        {"one frame, scaled", 1, 1, 1, 1.0f, 4.0f, 2.0f, {2, 4, 6}},
        {"one frame, scale 0 leaves it", 1, 1, 1, 1.0f, 4.0f, 0.0f, {1, 2, 3}},
        {"blend 0 on the second frame", 2, 2, 1, 0.0f, 4.0f, 1.0f, {5, 2, 7}},
        {"a quarter of the way", 2, 1, 2, 1.0f, 4.0f, 1.0f, {2, 2, 4}},
        {"three quarters, scaled", 2, 1, 2, 3.0f, 4.0f, 2.0f, {8, 4, 12}},
        {"blend 0 shows the frame", 2, 1, 2, 0.0f, 4.0f, 3.0f, {3, 6, 9}},
        {"blend steps 0 show the frame", 2, 1, 2, 2.0f, 0.0f, 1.0f, {1, 2, 3}},
        {"negative blend steps too", 2, 1, 2, 2.0f, -3.0f, 2.0f, {2, 4, 6}},
    };
    for (const Case& c : cases)
    {
        t.frames = c.frames;
        t.blendsteps = c.blendsteps;
        cursors[s].frame = c.frame;
        cursors[s].nextframe = c.nextframe;
        cursors[s].blend = c.blend;
        cursors[s].scale = c.scale;
        mesh.m.vertices[0] = Float3{99, 99, 99};
        CURSOR_framevertices(&mesh.m, t.meshverts, s);
        EXPECT_FLOAT_EQ(mesh.m.vertices[0].x, c.want0.x) << c.why;
        EXPECT_FLOAT_EQ(mesh.m.vertices[0].y, c.want0.y) << c.why;
        EXPECT_FLOAT_EQ(mesh.m.vertices[0].z, c.want0.z) << c.why;
    }
    // A frame number the buffer does not hold leaves the mesh as it was.
    t.frames = 2;
    cursors[s].frame = 3;
    mesh.m.vertices[0] = Float3{99, 99, 99};
    CURSOR_framevertices(&mesh.m, t.meshverts, s);
    EXPECT_EQ(mesh.m.vertices[0].x, 99.0f);
}

namespace
{
// Triangles across the view ray from the origin along +z (and one behind the viewer), each
// holding the point (0, 0, z) of its plane.
struct Walls
{
    TestMesh mesh;
    explicit Walls(std::vector<float> zs) : mesh({group(zs)})
    {
        MSH_buildtruefaces(&mesh.m);
        Room[0] = RoomRecord{};
        Room[0].mesh = &mesh.m;
    }
    ~Walls() { Room[0].mesh = nullptr; }
    static TestGroup group(const std::vector<float>& zs)
    {
        std::vector<Float3> v;
        std::vector<uint16_t> f;
        for (float z : zs)
        {
            const uint16_t b = (uint16_t)v.size();
            v.push_back({-10, -10, z});
            v.push_back({10, -10, z});
            v.push_back({0, 10, z});
            f.insert(f.end(), {b, (uint16_t)(b + 1), (uint16_t)(b + 2)});
        }
        return TestGroup(v, f);
    }
};
} // namespace

TEST_F(Cursors, AimPutsTheSelectingCursorAboveTheNearestHit)
{
    Walls walls({100, 50, -30, 200});
    waypoint.cursor = make(2, 7, 7, 7);
    EXPECT_EQ(CURSOR_aim(), 1); // of the hits at 100, 50 and 200, the second
    const Cursor& c = cursors[waypoint.cursor];
    EXPECT_NEAR(c.position[0], 0.0f, 1e-4);
    EXPECT_NEAR(c.position[1], 25.0f, 1e-4);
    EXPECT_NEAR(c.position[2], 50.0f, 1e-4);

    // Turned half round, only the wall behind is ahead.
    viewer[1].angles[2] = 2048;
    EXPECT_EQ(CURSOR_aim(), 0);
    EXPECT_NEAR(cursors[waypoint.cursor].position[2], -30.0f, 1e-3);
}

TEST_F(Cursors, CursorOnOffStartsTheModeOnlyWithACursorAndSomethingAhead)
{
    CONFIG_setdefaults();
    CONFIG_setkey("CursorOnOff", "lshift");
    auto press = [&]
    {
        std::memset(keystate, 0, sizeof keystate);
        keystate[CONFIG_keycode("lshift")] = 0x80;
        keydelay = 0;
        KEY_processkeys();
        std::memset(keystate, 0, sizeof keystate);
    };
    {
        Walls ahead({60});
        noofcursorstatics = 1; // no waypoint type
        press();
        EXPECT_EQ(waypointmode, 0) << "no type 2";
        EXPECT_EQ(noofcursors, 1);
    }
    noofcursorstatics = 2;
    {
        Walls nothingahead({-30});
        press();
        EXPECT_EQ(waypointmode, 0) << "nothing hit";
    }
    Walls walls({60});
    cursorstatics[2].speed = 4.0f;
    press();
    ASSERT_EQ(waypointmode, 1);
    const int s = waypoint.cursor;
    ASSERT_GE(s, 1);
    EXPECT_EQ(cursors[s].type, 2);
    EXPECT_EQ(cursors[s].speed, 0.0f);
    EXPECT_EQ(cursors[s].fallspeed, 0.0f);
    EXPECT_NEAR(cursors[s].position[2], 60.0f, 1e-3);
    // Off and on again keeps the same cursor while it lives, and makes a new one once a light
    // removal took it.
    press();
    press();
    EXPECT_EQ(waypoint.cursor, s);
    CURSOR_remove(s);
    EXPECT_EQ(make(1, 0, 0, 0), s); // a light marker now stands in the slot
    press();
    press();
    EXPECT_EQ(waypointmode, 1);
    EXPECT_NE(waypoint.cursor, s);
    EXPECT_EQ(cursors[waypoint.cursor].type, 2);
    waypointmode = 0;
}

namespace
{
struct Point
{
    float x, y, z;
};
} // namespace

TEST_F(Cursors, CornersSpanTheRectangleAlignedWithTheView)
{
    // Anchor A = (10, 5, 10), selecting cursor P = (30, 5, 40).
    struct Case
    {
        int yaw;
        Point first, second;
    } cases[] = {
        {0, {30, 5, 10}, {10, 5, 40}},
        {1024, {10, 5, 40}, {30, 5, 10}},
        {2048, {30, 5, 10}, {10, 5, 40}},
    };
    for (const Case& c : cases)
    {
        SetUp();
        viewer[1].angles[2] = c.yaw;
        waypoint.cursor = make(2, 10, 5, 10);
        waypoint.anchored = 0;
        waypoint.dragging = 1;
        CURSOR_updateall(); // the drag's three cursors at the anchor
        put(waypoint.cursor, 30, 5, 40);
        CURSOR_updateall();
        const float* got[2] = {waypoint.corner1, waypoint.corner2};
        const Point want[2] = {c.first, c.second};
        for (int k = 0; k < 2; k++)
        {
            // The heading is truncated to whole steps of the turn.
            EXPECT_NEAR(got[k][0], want[k].x, 0.05) << c.yaw << " corner " << k;
            EXPECT_NEAR(got[k][1], want[k].y, 0.05) << c.yaw << " corner " << k;
            EXPECT_NEAR(got[k][2], want[k].z, 0.05) << c.yaw << " corner " << k;
            const Cursor& marker = cursors[waypoint.dragslots[1 + k]];
            EXPECT_EQ(marker.position[0], got[k][0]);
            EXPECT_EQ(marker.position[2], got[k][2]);
        }
        EXPECT_EQ(cursors[waypoint.dragslots[0]].position[2], 10.0f); // the anchor stays
    }
    // At 45 degrees the corners lie on the view's axes through A: each side from A is at right
    // angles to the side from the corner to P.
    SetUp();
    viewer[1].angles[2] = 512;
    waypoint.cursor = make(2, 0, 0, 0);
    waypoint.anchored = 0;
    waypoint.dragging = 1;
    CURSOR_updateall();
    put(waypoint.cursor, 40, 0, 10);
    CURSOR_updateall();
    for (const float* q : {waypoint.corner1, waypoint.corner2})
    {
        const float ax = q[0], az = q[2], px = 40 - q[0], pz = 10 - q[2];
        EXPECT_NEAR(ax * px + az * pz, 0.0f, 2.0f); // of lengths near 30: within a step of a right angle
        EXPECT_NEAR(std::fabs(ax), std::fabs(az), 0.1f);
    }
}

TEST_F(Cursors, SelectionCountsTheCreaturesInsideOnTheDiagonalTwice)
{
    const int inside = creature(25, 60);
    const int diagonal = creature(50, 50);
    const int outside = creature(150, 50);
    const int dead = creature(30, 30);
    cc[dead].type = 0;
    cc[dead].selected = 1;
    cc[outside].selected = 1;
    waypoint.cursor = make(2, 0, 0, 0);
    waypoint.anchored = 0;
    waypoint.dragging = 1;
    CURSOR_updateall();
    put(waypoint.cursor, 100, 0, 100);
    CURSOR_updateall();
    EXPECT_EQ(cc[inside].selected, 1);
    EXPECT_EQ(cc[diagonal].selected, 1);
    EXPECT_EQ(cc[outside].selected, 0);
    EXPECT_EQ(cc[dead].selected, 1); // only live creatures are tested
    EXPECT_EQ(waypoint.selectedcount, 3);
}

TEST_F(Cursors, SendTurnsEverySelectedCreatureToFaceTheCursor)
{
    waypoint.cursor = make(2, 0, 7, 0);
    struct Case
    {
        float x, z;
        int selected, yaw, wantyaw;
        const char* why;
    } cases[] = {
        {0, -100, 1, 500, 0, "cursor ahead along +z"},
        {100, 0, 1, 500, 1024, "cursor toward -x"},
        {0, 100, 1, 500, 2048, "cursor toward -z"},
        {-100, 0, 1, 500, 3072, "cursor toward +x"},
        {0, 0, 1, 777, 777, "standing at the cursor keeps its yaw"},
        {50, 50, 0, 123, 123, "not selected"},
    };
    int slot[6];
    for (int i = 0; i < 6; i++)
    {
        slot[i] = creature(cases[i].x, cases[i].z, cases[i].yaw);
        cc[slot[i]].selected = cases[i].selected;
    }
    CURSOR_sendselected();
    for (int i = 0; i < 6; i++)
    {
        const Case& c = cases[i];
        const int got = cc[slot[i]].direction[2];
        // Truncation may leave the angle one step short of the exact heading.
        EXPECT_TRUE(got == c.wantyaw || got == (c.wantyaw + 4095) % 4096 || got == (c.wantyaw + 1) % 4096)
            << c.why << ": " << got;
        EXPECT_EQ(cc[slot[i]].target[1], c.selected ? 7.0f : 0.0f) << c.why;
    }
}

TEST_F(Cursors, TheCommandThroughTheInputHandler)
{
    waypointmode = 1;
    waypoint.anchored = 0;
    waypoint.cursor = make(2, 0, 0, 0);
    const int inside = creature(30, 70, 100);
    struct Row
    {
        const char* step;
        int left, right;
        Point cursor;
        int dragging, selectionmade, count, selected, mode;
    } rows[] = {
        {"press: the drag begins at the cursor", 1, 0, {0, 0, 0}, 1, 0, 0, 0, 1},
        {"held while the cursor moves", 1, 0, {100, 0, 100}, 1, 0, 1, 1, 1},
        {"release with a count makes the selection", 0, 0, {100, 0, 100}, 0, 1, 1, 1, 1},
        {"a frame later it is kept", 0, 0, {80, 0, 90}, 0, 1, 1, 1, 1},
        {"a press sends it", 1, 0, {80, 0, 90}, 0, 1, 1, 1, 1},
        {"the right button ends the mode", 0, 1, {80, 0, 90}, 0, 0, 0, 0, 0},
    };
    for (const Row& r : rows)
    {
        put(waypoint.cursor, r.cursor.x, r.cursor.y, r.cursor.z);
        frame(r.left, r.right);
        EXPECT_EQ(waypoint.dragging, r.dragging) << r.step;
        EXPECT_EQ(waypoint.selectionmade, r.selectionmade) << r.step;
        EXPECT_EQ(waypoint.selectedcount, r.count) << r.step;
        EXPECT_EQ(cc[inside].selected, r.selected) << r.step;
        EXPECT_EQ(waypointmode, r.mode) << r.step;
    }
    // The send set the target and turned the creature toward (80, 90): +x and +z of it.
    EXPECT_EQ(cc[inside].target[0], 80.0f);
    EXPECT_EQ(cc[inside].target[2], 90.0f);
    EXPECT_GT(cc[inside].direction[2], 3072);

    // A drag over nobody: the release makes no selection and the flags clear.
    waypointmode = 1;
    put(waypoint.cursor, 200, 0, 200);
    frame(1, 0);
    put(waypoint.cursor, 300, 0, 300);
    frame(1, 0);
    EXPECT_EQ(waypoint.selectedcount, 0);
    frame(0, 0);
    EXPECT_EQ(waypoint.selectionmade, 0);
    EXPECT_EQ(waypoint.anchored, 0);
    EXPECT_EQ(cc[inside].selected, 0);
    waypointmode = 0;
}

TEST_F(Cursors, ManyDragsKeepOnlyTheLastDragsThreeMarkers)
{
    waypointmode = 1;
    waypoint.anchored = 0;
    waypoint.cursor = make(2, 0, 0, 0);
    make(1, 500, 0, 500); // a light marker
    for (int i = 0; i < 200; i++)
    {
        put(waypoint.cursor, (float)i, 0, 0);
        frame(1, 0);
        put(waypoint.cursor, (float)i + 20, 0, 20);
        frame(1, 0);
        frame(0, 0);
    }
    EXPECT_EQ(livecount(2), 4); // the selecting cursor and one drag's three
    EXPECT_EQ(livecount(1), 1);
    EXPECT_LE(noofcursors, 6);
    for (int k = 0; k < 3; k++)
    {
        ASSERT_GE(waypoint.dragslots[k], 1);
        EXPECT_EQ(cursors[waypoint.dragslots[k]].type, 2);
    }
    // The last drag's anchor is where it began, its corners span the rectangle.
    EXPECT_EQ(cursors[waypoint.dragslots[0]].position[0], 199.0f);
    waypointmode = 0;
}

TEST_F(Cursors, AFullTableLeavesTheDragWithoutMarkersAndWritesNoSlot)
{
    waypointmode = 1;
    waypoint.anchored = 0;
    waypoint.cursor = make(2, 0, 0, 0);
    while (make(1, 0, 0, 0) != -1)
    {
    }
    frame(1, 0);
    put(waypoint.cursor, 50, 0, 50);
    frame(1, 0);
    for (int k = 0; k < 3; k++) EXPECT_EQ(waypoint.dragslots[k], -1);
    EXPECT_EQ(livecount(2), 1);
    // No light marker was taken for a corner.
    for (int i = 1; i < noofcursors; i++)
        EXPECT_TRUE(i == waypoint.cursor || cursors[i].position[0] == 0.0f) << i;
    waypointmode = 0;
}

// ---------------------------------------------------------------------------------------------
// Light markers

namespace
{
class LightMarkers : public Cursors
{
  protected:
    void SetUp() override
    {
        Cursors::SetUp();
        APP_connectlayers();
        saveddir = fs::current_path();
        dir = fs::temp_directory_path() / ("gw_cursors_" + std::to_string(getpid()));
        fs::create_directories(dir);
        fs::current_path(dir);
        noofrooms = 3;
    }
    void TearDown() override
    {
        LIGHT_freeroomlights();
        noofrooms = 0;
        fs::current_path(saveddir);
        fs::remove_all(dir);
        Cursors::TearDown();
    }
    fs::path dir, saveddir;
};

std::string roomlite(const std::vector<std::vector<Point>>& rooms, int badslot = -1)
{
    std::string s = "_ROOM_LITE_INFORMATION\nGLOBAL_LIGHTS\nOMNILIGHT\n\trgbcolor 0.3 0.3 0.3\n";
    s += "NUMBEROFROOMS " + std::to_string(rooms.size()) + "\n--Loop_through_NUMBEROFROOMS\n";
    for (size_t r = 0; r < rooms.size(); r++)
    {
        s += "ROOM_" + std::to_string(r) + "\nNUMBEROFLIGHTS " + std::to_string(rooms[r].size()) +
             "\n--loop\n";
        for (size_t i = 0; i < rooms[r].size(); i++)
        {
            const Point& p = rooms[r][i];
            const int slot = (int)i == badslot ? 40 : (int)i;
            s += "light " + std::to_string(slot) + "\nrgbcolor 1 1 1\nxyzposition " + std::to_string(p.x) +
                 " " + std::to_string(p.y) + " " + std::to_string(p.z) + "\nbrightness 100\nfadeoff 0\n";
        }
    }
    return s;
}
} // namespace

TEST_F(LightMarkers, EveryLightReadGetsAMarkerAtItsPlace)
{
    // The second light of each room has a slot out of range: no light, no marker.
    std::ofstream("roomlite.txt") << roomlite({{{1, 2, 3}, {4, 5, 6}}, {}, {{7, 8, 9}, {0, 0, 0}}}, 1);
    LIGHT_readroomlite("roomlite.txt", Room);
    std::set<std::vector<float>> got;
    for (int i = 1; i < noofcursors; i++)
    {
        const Cursor& c = cursors[i];
        ASSERT_EQ(c.type, 1);
        got.insert({(float)c.room, c.position[0], c.position[1], c.position[2]});
        EXPECT_EQ(c.angles[0] | c.angles[1] | c.angles[2], 0);
        EXPECT_EQ(c.direction[0], 0.0f);
    }
    EXPECT_EQ(got, (std::set<std::vector<float>>{{0, 1, 2, 3}, {2, 7, 8, 9}}));
}

TEST_F(LightMarkers, AddMarksTheViewerAndRemoveTakesTheNearestInTheRoom)
{
    std::ofstream("roomlite.txt") << roomlite({{{0, 0, 0}, {100, 0, 0}}, {{60, 0, 0}}});
    LIGHT_readroomlite("roomlite.txt", Room);
    ASSERT_EQ(noofcursors, 4);
    Viewer& v = viewer[1];
    v.position[0] = 20;
    v.position[1] = 30;
    v.position[2] = 40;
    v.angles[2] = 700;
    currentroom = 0;
    LIGHT_addroomlight();
    ASSERT_EQ(noofcursors, 5);
    EXPECT_EQ(cursors[4].type, 1);
    EXPECT_EQ(cursors[4].room, 0);
    EXPECT_EQ(cursors[4].position[2], 40.0f);
    EXPECT_EQ(cursors[4].angles[2], 700);
    EXPECT_EQ(Room[0].nooflights, 3);

    // From (70, 0, 0) the nearest cursor is room 1's marker at 60, but only room 0's count: the
    // one at 100 goes (and the light slot nearest the viewer).
    v.position[0] = 70;
    v.position[1] = 0;
    v.position[2] = 0;
    LIGHT_removeroomlight();
    EXPECT_EQ(cursors[2].type, -1);
    EXPECT_EQ(cursors[3].type, 1);
    EXPECT_EQ(cursors[1].type, 1);
    EXPECT_EQ(cursors[4].type, 1);
    EXPECT_EQ(Room[0].nooflights, 2);
    // A removal may take a waypoint cursor of the room as well.
    const int w = make(2, 70, 0, 1);
    LIGHT_removeroomlight();
    EXPECT_EQ(cursors[w].type, -1);
}

TEST_F(LightMarkers, ASecondLevelLoadLeavesOneMarkerPerLight)
{
    // The sample world, loaded twice with the level end between.
    fs::copy(GW_CONTENT_DIR, dir, fs::copy_options::recursive);
    LOG_open("debug.log");
    char savedworld[64];
    std::strcpy(savedworld, worldname);
    std::strcpy(worldname, "GORIKA");
    START_setgamedefaults();
    int firstcount = 0;
    for (int load = 0; load < 2; load++)
    {
        START_InitLevelA();
        START_InitLevelB();
        int lights = 0;
        for (int r = 0; r < noofrooms; r++) lights += Room[r].nooflights;
        EXPECT_GT(lights, 0);
        EXPECT_EQ(livecount(1), lights) << "load " << load;
        EXPECT_EQ(noofcursorstatics, 2);
        EXPECT_NE(cursorstatics[1].mesh.vertices, nullptr);
        if (load == 0) firstcount = noofcursors;
        EXPECT_EQ(noofcursors, firstcount) << "the freed slots are taken again";
        GAME_freelevel();
        EXPECT_EQ(livecount(1), 0);
        EXPECT_EQ(cursorstatics[1].mesh.vertices, nullptr);
        EXPECT_EQ(cursorstatics[1].meshverts, nullptr);
    }
    std::strcpy(worldname, savedworld);
    noofroommeshes = 0;
    currentscreen = nextscreen = 0;
    LOG_close();
}

// Off the axes the heading to the cursor has a fraction; the yaw is 4096 less it, truncated after
// the subtraction (atan(1/2) is 302.25 units, atan(2) 721.75).
TEST_F(Cursors, SendTruncatesTheYawAfterTheSubtraction)
{
    waypoint.cursor = make(2, 0, 0, 0);
    const struct
    {
        float x, z; // the creature; the cursor is at the origin
        int yaw;
    } cases[] = {{-100, -200, 3793}, {100, -200, 302}, {-200, -100, 3374}, {200, 100, 1326}};
    int slot[4];
    for (int i = 0; i < 4; i++)
    {
        slot[i] = creature(cases[i].x, cases[i].z, 0);
        cc[slot[i]].selected = 1;
    }
    CURSOR_sendselected();
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(cc[slot[i]].direction[2], cases[i].yaw) << cases[i].x << " " << cases[i].z;
}
