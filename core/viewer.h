// viewer.h: the viewer record of each player, shared by the camera, the world passes, the
// renderer and the input handler.
#pragma once

// One player's camera. Angles are roll, pitch, yaw in 4096ths of a turn;
// positions are in the frame of the viewer's room.
struct Viewer
{
    int angles[3];      // roll, pitch, yaw
    float position[3];  // position now
    float previous[3];  // position before the last move
    float speed;        // forward speed, -100 to 100
    float direction[3]; // unit direction of motion
    float sidespeed;    // sideways speed
    float deflect[3];   // direction the sideways speed moves along
    int follow;         // followed creature, 0 = free camera
    int lastfollow;     // creature followed before
    int revealface;     // face the shroud is lifted from, -1 none
    int room;           // the viewer's room
    int levelpitch;     // 1 holds the pitch behind a creature at 0
};

constexpr int MAXVIEWERS = 16;

extern Viewer viewer[MAXVIEWERS];      // by player number; viewer[playerno] is local
extern Viewer viewerstart[MAXVIEWERS]; // each viewer as the camera update began
