// test_democamera.cpp: the demo's free camera: thrust capped at 20, the glide to a halt, and in
// room 0 the step back and deflection off a wall reached through the floor's neighbours.
#include <gtest/gtest.h>

#include "demo/demo.h"
#include "core/globals.h"
#include "core/maths.h"
#include "core/meshnormals.h"
#include "game/camera.h"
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
} // namespace
