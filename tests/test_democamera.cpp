// test_democamera.cpp: the demo's free camera: thrust capped at 20, the glide to a halt, and in
// room 0 the step back and deflection off a wall reached through the floor's neighbours.
#include <gtest/gtest.h>

#include "demo/demo.h"
#include "core/globals.h"
#include "core/maths.h"
#include "core/meshnormals.h"
#include "game/camera.h"
#include "tests/demofixture.h"
#include "tests/renderfixture.h"

#include <cmath>

namespace
{
TEST(DemoCamera, AHeldThrustStopsAtTwentyAndTheCameraGlidesToAHaltInTwentyFrames)
{
    MATHS_buildsintable();
    ::Mesh* saved = ::Room[0].mesh;
    ::Room[0].mesh = nullptr; // no geometry: nothing to collide with
    currentroom = 0;
    demo::CAMERA_init(&demo::camera);
    for (int f = 0; f < 10; f++) demo::MOVE_thrust(&demo::camera, 5);
    EXPECT_FLOAT_EQ(demo::camera.speed, 20);
    int frames = 0;
    float z = demo::camera.position[2];
    while (demo::camera.speed != 0 && frames < 100)
    {
        demo::CAMERA_update(&demo::camera);
        frames++;
    }
    EXPECT_EQ(frames, 20);
    EXPECT_GT(demo::camera.position[2], z + 150) << "it glides along +z, its facing";
    ::Room[0].mesh = saved;
}

// Room 0 as a floor square (two faces) with a wall face standing on its far edge.
TEST(DemoCamera, InRoomZeroAWallStepsTheCameraBackAndDeflectsIt)
{
    MATHS_buildsintable();
    TestMesh m({TestGroup(
        {{-100, 0, -100}, {100, 0, -100}, {100, 0, 100}, {-100, 0, 100}, {-100, 300, 100}, {100, 300, 100}},
        {0, 2, 1, 0, 3, 2, 3, 5, 2, 3, 4, 5})});
    MSH_buildtruefaces(&m.m);
    demo::COLL_buildadjacency(&m.m);
    ::Mesh* saved = ::Room[0].mesh;
    ::Room[0].mesh = &m.m;
    currentroom = 0;
    demo::CAMERA_init(&demo::camera);
    ASSERT_GE(demo::camera.floorface, 0);
    demo::camera.angles[2] = 200; // a little off square to the wall
    demo::camera.position[2] = 90;
    demo::camera.previous[2] = 90;
    demo::camera.speed = 20;
    demo::camera.sidespeed = 0;
    MOVE_viewervelocity(&demo::camera);
    demo::CAMERA_move(&demo::camera);
    ASSERT_GT(demo::camera.position[2], 100) << "the move crosses the wall";
    EXPECT_EQ(demo::COLL_cameraresponse(0, demo::camera.floorface), 1);
    EXPECT_FLOAT_EQ(demo::camera.position[2], 90) << "back to where it was";
    EXPECT_FLOAT_EQ(demo::camera.speed, 0);
    EXPECT_FLOAT_EQ(demo::camera.sidespeed, 10) << "half the sum of its two speeds";
    EXPECT_LT(demo::camera.deflect[2], 0) << "the deflection leads away from the wall";
    EXPECT_NEAR(demo::camera.deflect[0], demo::camera.direction[0], 1e-5) << "and keeps the sideways part";
    ::Room[0].mesh = saved;
    MSH_adjfacesfree(&m.m);
}

using DemoCameraWorld = DemoWorld;

// The sample world's first doorway joins the hall (room 0) and the antechamber (room 1) in the
// plane x = 400, z 0 to 100, up to height 150; both rooms share one frame. A camera gliding along
// +x (yaw 3072) from x 250 at speed 20 (one less each frame) covers 19 + 18 + ... + 1 = 190 units: it crosses
// at x 400 once, ends at x 440 in the antechamber, and flies straight at its own height all the way.
TEST_F(DemoCameraWorld, TheFreeCameraCrossesADoorwayOnceAndFliesOnAtItsOwnHeight)
{
    demo::Camera& c = demo::camera;
    c.position[0] = 250;
    c.position[1] = 100;
    c.position[2] = 50;
    c.angles[0] = c.angles[1] = 0;
    c.angles[2] = 3072;
    c.speed = 20;
    c.sidespeed = 0;
    float p[3] = {c.position[0], c.position[1], c.position[2]};
    c.floorface = demo::COLL_floorroom(0, p);
    ASSERT_GE(c.floorface, 0);
    int changes = 0, room = currentroom, frames = 0;
    float x = c.position[0];
    while (frames < 40)
    {
        demo::CAMERA_update(&c);
        frames++;
        if (c.speed == 0) break; // the glide has ended: this update moved it no more
        if (currentroom != room) changes++;
        room = currentroom;
        EXPECT_GT(c.position[0], x) << "frame " << frames;
        EXPECT_LE(c.position[0] - x, 20.001f) << "no jump, frame " << frames;
        EXPECT_NEAR(c.position[1], 100, 1e-3) << "frame " << frames;
        EXPECT_NEAR(c.position[2], 50, 0.1) << "frame " << frames;
        x = c.position[0];
    }
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(currentroom, 1);
    EXPECT_NEAR(c.position[0], 440, 0.1);
    EXPECT_EQ(::Room[1].visible, 1) << "the rooms to draw are marked from the antechamber";
    EXPECT_EQ(::Room[0].visible, 2);
    EXPECT_EQ(::Room[2].visible, 2);
    float below[3] = {c.position[0], c.position[1], c.position[2]};
    EXPECT_EQ(c.floorface, demo::COLL_floorroom(1, below)) << "the floor face is the antechamber's";
}

// A camera whose floor face is unknown has it looked up; the camera itself stays where it is.
TEST_F(DemoCameraWorld, LookingUpAnUnknownFloorFaceLeavesTheCameraWhereItIs)
{
    demo::Camera& c = demo::camera;
    c.position[0] = 30;
    c.position[1] = 100;
    c.position[2] = 60;
    for (int i = 0; i < 3; i++) c.previous[i] = c.position[i];
    EXPECT_EQ(demo::COLL_cameraresponse(0, -1), 0);
    EXPECT_GE(c.floorface, 0);
    EXPECT_FLOAT_EQ(c.position[0], 30);
    EXPECT_FLOAT_EQ(c.position[1], 100);
    EXPECT_FLOAT_EQ(c.position[2], 60);
}
} // namespace
