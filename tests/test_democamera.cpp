// test_democamera.cpp: the demo's free camera: thrust capped at 20, the glide to a halt, in room 0
// the step back and deflection off a wall reached through the floor's neighbours, and in the
// rooms past the hall the stop short of a wall and the flight off it.
#include <gtest/gtest.h>

#include "demo/demo.h"
#include "core/globals.h"
#include "core/maths.h"
#include "core/meshnormals.h"
#include "game/camera.h"
#include "tests/demofixture.h"
#include "tests/renderfixture.h"

#include <algorithm>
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

// Room 1, the antechamber past the hall, spans x 400 to 800 and z -200 to 200 and stands 250 high.
// The free camera flown at its side wall z = 200 with the thrust held stops short of the wall, on
// the room's side, every frame it pushes on; turned round, it flies back across the room.
TEST_F(DemoCameraWorld, PastTheHallTheCameraStopsShortOfAWallAndFliesOffItWhenTurnedRound)
{
    demo::Camera& c = demo::camera;
    currentroom = 1;
    c.position[0] = 600;
    c.position[1] = 100;
    c.position[2] = 0;
    c.angles[0] = c.angles[1] = c.angles[2] = 0; // facing +z
    c.speed = c.sidespeed = 0;
    c.floorface = demo::COLL_floorface(1, c.position);
    ASSERT_GE(c.floorface, 0);
    float nearest = -1000;
    for (int frame = 1; frame <= 30; frame++)
    {
        c.speed = 20; // the thrust held
        demo::CAMERA_update(&c);
        ASSERT_EQ(currentroom, 1) << "frame " << frame;
        nearest = std::max(nearest, c.position[2]);
    }
    EXPECT_GT(nearest, 195) << "the camera came up to the wall";
    EXPECT_LT(nearest, 199.9f) << "on the room's side of the wall, never on it";
    EXPECT_NEAR(c.position[0], 600, 0.5);
    EXPECT_NEAR(c.position[1], 100, 0.5);

    c.angles[2] = 2048; // turned round, facing -z
    float z = c.position[2];
    for (int frame = 1; frame <= 10; frame++)
    {
        c.speed = 20;
        demo::CAMERA_update(&c);
        EXPECT_LT(c.position[2], z - 1) << "it flies on, frame " << frame;
        z = c.position[2];
    }
    EXPECT_LT(z, 50) << "back across the room";
    EXPECT_EQ(currentroom, 1);
}

// One move against the antechamber's wall z = 200: where it starts, where it would end, whether
// the wall stops it and where the camera is left. A move from the room's side into the wall stops
// short of it; a move starting on the wall's plane that leaves it or runs along it goes on as it
// was, and so does one that stops short of the wall by more than the 3 units looked ahead.
TEST_F(DemoCameraWorld, AWallStopsOnlyAMoveIntoItFromTheRoomsSide)
{
    struct Case
    {
        const char* what;
        float from[3], to[3];
        int hit;
        float minz, maxz; // where the camera is left along z
    } cases[] = {
        {"into the wall", {600, 100, 180}, {600, 100, 210}, 1, 197, 199.9f},
        {"into it at a slant", {600, 100, 170}, {620, 100, 205}, 1, 197, 199.9f},
        {"ending 2 short of it", {600, 100, 170}, {600, 100, 198}, 1, 197, 199.9f},
        {"ending 5 short of it", {600, 100, 170}, {600, 100, 195}, 0, 195, 195},
        {"off it from its plane", {600, 100, 200}, {600, 100, 180}, 0, 180, 180},
        {"off it at a slant", {600, 100, 200}, {620, 100, 190}, 0, 190, 190},
        {"along it on its plane", {600, 100, 200}, {640, 100, 200}, 0, 200, 200},
    };
    currentroom = 1;
    for (const Case& k : cases)
    {
        demo::Camera& c = demo::camera;
        c.speed = 20;
        c.sidespeed = 0;
        float p[3] = {k.to[0], k.to[1], k.to[2]};
        for (int i = 0; i < 3; i++) c.direction[i] = k.to[i] - k.from[i];
        EXPECT_EQ(demo::COLL_cameraagainstroom(1, p, k.from), k.hit) << k.what;
        EXPECT_GE(p[2], k.minz) << k.what;
        EXPECT_LE(p[2], k.maxz) << k.what;
        if (k.hit)
            EXPECT_FLOAT_EQ(c.speed, 0) << k.what;
        else
            EXPECT_FLOAT_EQ(c.speed, 20) << k.what;
    }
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
