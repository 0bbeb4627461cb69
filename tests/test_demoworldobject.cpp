// test_demoworldobject.cpp: the demo's world objects in the sample world: the selected object
// placed where the camera looks (the nearest hit) or the mode left off on a miss, a push that
// lasts one step, the fall back and halved speed with no floor, and the table's limit; the
// selection area with its corner markers, the characters it selects, the keep and send rules, and
// the spin and colour of the shared cursor update.
#include <gtest/gtest.h>

#include "demo/demo.h"
#include "core/cursors.h"
#include "core/globals.h"
#include "core/maths.h"
#include "core/oswin.h"
#include "tests/demofixture.h"

#include <cmath>
#include <algorithm>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace
{
class DemoWorldObject : public DemoWorld
{
  protected:
    uint8_t keys[256] = {};
    void SetUp() override
    {
        DemoWorld::SetUp();
        ASSERT_EQ(noofcursorstatics, 2);
        ASSERT_EQ(demo::worldobjecttable[1].type, 1);
    }
};

TEST_F(DemoWorldObject, LeftShiftPlacesTheObjectWhereTheCameraLooksOrLeavesTheModeOffOnAMiss)
{
    // Looking down the hall at a slant: the floor is hit first, nearer than the far wall.
    demo::camera.angles[1] = 4096 - 200;
    keys[0x2A] = 0x80; // Left Shift
    demo::INPUT_keys(keys);
    EXPECT_EQ(demo::worldobjects, 1);
    const demo::WorldObject& o = demo::worldobjecttable[1];
    EXPECT_NEAR(o.position[1], 25, 0.01) << "25 above the floor hit";
    EXPECT_GT(o.position[2], 100);
    EXPECT_LT(o.position[2], 800);
    EXPECT_EQ(o.speed, 0);
    // Out of every room: nothing is hit and the mode stays off.
    demo::worldobjects = 0;
    demo::debounce = 0;
    demo::camera.position[0] = 100000;
    demo::INPUT_keys(keys);
    EXPECT_EQ(demo::worldobjects, 0);
    EXPECT_EQ(demo::CURSOR_aim(), -1);
}

TEST_F(DemoWorldObject, TheNearestOfSeveralHitsIsTaken)
{
    // Straight ahead at the far wall, through nothing else: the first hit in the list.
    demo::camera.position[1] = 100;
    EXPECT_GE(demo::CURSOR_aim(), 0);
    EXPECT_NEAR(demo::worldobjecttable[1].position[2], 800, 0.01);
    // Straight up the ceiling is the one hit; straight down the floor.
    demo::camera.angles[1] = 1024;
    EXPECT_GE(demo::CURSOR_aim(), 0);
    EXPECT_NEAR(demo::worldobjecttable[1].position[1], 325, 0.01);
    demo::camera.angles[1] = 3072;
    EXPECT_GE(demo::CURSOR_aim(), 0);
    EXPECT_NEAR(demo::worldobjecttable[1].position[1], 25, 0.01);
}

TEST_F(DemoWorldObject, APushLastsOneStepAndTheObjectKeepsToItsFloor)
{
    demo::WorldObject& o = demo::worldobjecttable[1];
    o.position[1] = 30;
    demo::CURSOR_push(10, 0);
    EXPECT_FLOAT_EQ(o.speed, 30);
    const float x = o.position[0], z = o.position[2];
    demo::CURSOR_step(1);
    EXPECT_NEAR(std::hypot(o.position[0] - x, o.position[2] - z), 30, 0.01);
    EXPECT_EQ(o.speed, 0);
    EXPECT_NEAR(o.position[1], 5, 0.01) << "it stands 5 above its floor";
}

TEST_F(DemoWorldObject, PushedOffEveryFloorItGoesBackAndItsSpeedHalves)
{
    demo::WorldObject& o = demo::worldobjecttable[1];
    const float start[3] = {o.position[0], o.position[1], o.position[2]};
    o.speed = 100000;
    o.direction[0] = 1;
    o.direction[1] = o.direction[2] = 0;
    for (int a = 0; a < 3; a++) o.oldposition[a] = start[a];
    o.position[0] += 100000;
    demo::COLL_objectresponse(1);
    EXPECT_EQ(o.position[0], start[0]);
    EXPECT_FLOAT_EQ(o.speed, 50000);
}

TEST_F(DemoWorldObject, TheTableTakesSlotsOneTo498AndTypesOnlyFromTheFile)
{
    const float p[3] = {0, 50, 0}, none[3] = {0, 0, 0};
    for (int i = 2; i <= 498; i++) ASSERT_EQ(demo::CURSOR_create(2, 0, p, none), i);
    EXPECT_EQ(demo::CURSOR_create(2, 0, p, none), -1);
    EXPECT_EQ(demo::CURSOR_create(0, 0, p, none), -1);
    EXPECT_EQ(demo::CURSOR_create(3, 0, p, none), -1);
    EXPECT_EQ(demo::CURSOR_create(-1, 0, p, none), -1);
}

// The characters of the area tests: 1 and 2 where they are put, every other one far away.
void placecharacters(float x1, float z1, float x2, float z2)
{
    for (int n = 1; n < demo::charactercount; n++)
    {
        demo::Character& c = demo::characters[n];
        c.position[0] = n == 1 ? x1 : n == 2 ? x2 : 350;
        c.position[2] = n == 1 ? z1 : n == 2 ? z2 : 750;
        c.position[1] = 0.1;
        c.selected = 0;
    }
}

void moveobject(float x, float z)
{
    demo::WorldObject& o = demo::worldobjecttable[1];
    o.position[0] = x;
    o.position[2] = z;
}

TEST_F(DemoWorldObject, TheAreaSelectsTheCharactersInsideItsRectangleKeepsThemAndSendsThemToTheObject)
{
    placecharacters(-50, 30, 200, 0);
    demo::camera.angles[2] = 0;
    moveobject(-100, -100);
    demo::CURSOR_step(1);
    // A pass with the button up, then the left button down starts the area: three markers at
    // the anchor.
    demo::INPUT_worldobjects(0, 0, false, false);
    demo::INPUT_worldobjects(0, 0, true, false);
    demo::CURSOR_updateall();
    ASSERT_EQ(demo::worldobjectcount, 5);
    for (int k = 2; k <= 4; k++) EXPECT_EQ(demo::worldobjecttable[k].type, 2) << k;
    EXPECT_FLOAT_EQ(demo::selection.anchor[0], -100);
    EXPECT_FLOAT_EQ(demo::selection.anchor[2], -100);
    // Dragged to the far corner: the markers 3 and 4 take the other two corners of the square
    // aligned with the view, and the character inside it is selected.
    moveobject(100, 100);
    demo::selection.area = 0;
    demo::INPUT_worldobjects(0, 0, true, false);
    demo::CURSOR_updateall();
    const demo::WorldObject& c3 = demo::worldobjecttable[3];
    const demo::WorldObject& c4 = demo::worldobjecttable[4];
    EXPECT_NEAR(std::fabs(c3.position[0] - c4.position[0]), 200, 0.5);
    EXPECT_NEAR(std::fabs(c3.position[2] - c4.position[2]), 200, 0.5);
    EXPECT_NEAR(c3.position[0] + c4.position[0], 0, 0.5);
    EXPECT_NEAR(c3.position[0] + c3.position[2], 0, 0.5) << "on the other diagonal";
    EXPECT_EQ(demo::characters[1].selected, 1);
    EXPECT_EQ(demo::characters[2].selected, 0);
    EXPECT_EQ(demo::selection.count, 1);
    // Released: the selection is kept, the markers go and every object shows red.
    demo::selection.area = 0;
    demo::INPUT_worldobjects(0, 0, false, false);
    demo::CURSOR_updateall();
    EXPECT_EQ(demo::selection.kept, 1);
    EXPECT_EQ(demo::worldobjectcount, 2);
    EXPECT_EQ(demo::characters[1].selected, 1);
    EXPECT_EQ(demo::worldobjecttable[1].showcolour[0], 1.0f);
    EXPECT_EQ(demo::worldobjecttable[1].showcolour[1], 0.0f);
    // Pressed again with the selection kept: the selected character heads for the object.
    moveobject(150, 100);
    demo::CURSOR_step(1);
    demo::selection.area = 0;
    demo::INPUT_worldobjects(0, 0, true, false);
    EXPECT_EQ(demo::selection.area, 0) << "no new area while a selection is kept";
    const demo::Character& one = demo::characters[1];
    const demo::WorldObject& o = demo::worldobjecttable[1];
    EXPECT_FLOAT_EQ(one.target[0], o.position[0]);
    EXPECT_FLOAT_EQ(one.target[2], o.position[2]);
    float ahead[3] = {(float)one.position[0], 0, (float)one.position[2]};
    const float d = std::hypot(o.position[0] - ahead[0], o.position[2] - ahead[2]);
    const int yaw[3] = {0, 0, one.angles[2]};
    MATHS_advancepoint(yaw, d, ahead);
    EXPECT_NEAR(ahead[0], o.position[0], 2.0f) << "it faces the object";
    EXPECT_NEAR(ahead[2], o.position[2], 2.0f);
    EXPECT_NE(demo::characters[2].target[0], o.position[0]);
    // The right button leaves the mode and lets everyone go.
    demo::worldobjects = 1;
    demo::INPUT_worldobjects(0, 0, false, true);
    EXPECT_EQ(demo::worldobjects, 0);
    EXPECT_EQ(demo::selection.kept, 0);
    EXPECT_EQ(demo::characters[1].selected, 0);
}

TEST_F(DemoWorldObject, AnAreaWithNoCharacterKeepsNothingAndTheNextPressStartsANewOne)
{
    placecharacters(350, 750, 360, 750);
    moveobject(-100, -100);
    demo::INPUT_worldobjects(0, 0, true, false);
    demo::CURSOR_updateall();
    moveobject(0, 0);
    demo::selection.area = 0;
    demo::INPUT_worldobjects(0, 0, true, false);
    demo::CURSOR_updateall();
    EXPECT_EQ(demo::selection.count, 0);
    demo::selection.area = 0;
    demo::INPUT_worldobjects(0, 0, false, false);
    demo::CURSOR_updateall();
    EXPECT_EQ(demo::selection.kept, 0);
    EXPECT_EQ(demo::selection.markersmade, 0);
    // A new press: new markers at the new anchor.
    demo::selection.area = 0;
    demo::INPUT_worldobjects(0, 0, true, false);
    demo::CURSOR_updateall();
    EXPECT_EQ(demo::worldobjectcount, 5);
    EXPECT_NEAR(demo::selection.anchor[0], 0, 0.01);
    EXPECT_NEAR(demo::worldobjecttable[2].position[0], 0, 0.01);
}

TEST_F(DemoWorldObject, AWorldWithoutMarkerTypeTwoDragsItsAreaWithoutMarkers)
{
    noofcursorstatics = 1;
    placecharacters(-50, 30, 200, 0);
    moveobject(-100, -100);
    demo::INPUT_worldobjects(0, 0, false, false);
    demo::selection.area = 1;
    demo::CURSOR_updateall();
    EXPECT_EQ(demo::worldobjectcount, 2);
    moveobject(100, 100);
    demo::selection.area = 1;
    demo::CURSOR_updateall();
    EXPECT_EQ(demo::worldobjectcount, 2);
    EXPECT_EQ(demo::characters[1].selected, 1) << "the area still selects";
    const float p[3] = {0, 50, 0}, none[3] = {0, 0, 0};
    EXPECT_EQ(demo::CURSOR_create(2, 0, p, none), -1);
}

TEST_F(DemoWorldObject, TheUpdateSpinsTheMarkerAndShowsItGreenWithoutASelection)
{
    demo::WorldObject& o = demo::worldobjecttable[1];
    EXPECT_EQ(o.showcolour[1], 1.0f) << "a type of colour mode 0 starts green";
    demo::CURSOR_update(1);
    demo::CURSOR_update(1);
    EXPECT_EQ(o.angles[2], 40) << "type 1 spins 20 a step";
    EXPECT_EQ(o.showcolour[0], 0.0f);
    EXPECT_EQ(o.showcolour[1], 1.0f);
}

TEST_F(DemoWorldObject, PushedBeyondItsFloorFaceItStandsOnTheFloorFoundUnderIt)
{
    demo::WorldObject& o = demo::worldobjecttable[1];
    demo::CURSOR_step(1);
    const int face = o.floorface;
    ASSERT_GE(face, 0);
    moveobject(350, 750);
    o.position[1] = 40;
    demo::COLL_objectresponse(1);
    EXPECT_NE(o.floorface, face);
    EXPECT_NEAR(o.position[1], 5, 0.01);
    EXPECT_FLOAT_EQ(o.position[0], 350);
}
} // namespace

namespace
{
// A world-object type of two frames, frame 2 twice the size of frame 1: an object half way
// through its blend (blend 1.5 of the type's 3 blend steps) is drawn at 1.5 x frame 1's size,
// as a projectile would be; at blend 0 it is frame 1 itself.
TEST_F(DemoWorldObject, AnObjectIsDrawnBlendedFromItsFrameTowardTheNext)
{
    CursorStatics& t = cursorstatics[1];
    const int nv = t.mesh.noofvertices;
    ASSERT_GT(nv, 0);
    ASSERT_EQ(t.frames, 1);
    std::vector<Float3> two(2 * (size_t)nv);
    for (int i = 0; i < nv; i++)
    {
        two[i] = t.meshverts[i];
        two[nv + i] = {2 * t.meshverts[i].x, 2 * t.meshverts[i].y, 2 * t.meshverts[i].z};
    }
    Float3* saved = t.meshverts;
    const std::vector<Float3> first(saved, saved + nv);
    t.meshverts = two.data();
    t.frames = 2;
    t.blendsteps = 3.0f;
    demo::WorldObject& o = demo::worldobjecttable[1];
    o.position[0] = 10;
    o.position[1] = 20;
    o.position[2] = 30;
    o.angles[0] = o.angles[1] = o.angles[2] = 0;
    o.frame = 1;
    o.nextframe = 2;
    demo::worldobjects = 1;
    demo::worldobjectcount = std::max(demo::worldobjectcount, 2);
    for (float blend : {1.5f, 0.0f})
    {
        o.blend = blend;
        demo::WORLDOBJECT_drawall(nullptr, 320, 240);
        const float k = 1.0f + blend / 3.0f;
        for (int i = 0; i < nv; i++)
        {
            EXPECT_NEAR(t.mesh.vertices[i].x, k * first[i].x + 10, 1e-3) << blend << " " << i;
            EXPECT_NEAR(t.mesh.vertices[i].y, k * first[i].y + 20, 1e-3) << blend << " " << i;
            EXPECT_NEAR(t.mesh.vertices[i].z, k * first[i].z + 30, 1e-3) << blend << " " << i;
        }
    }
    t.meshverts = saved;
    t.frames = 1;
}
} // namespace
