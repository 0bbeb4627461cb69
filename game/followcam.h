// followcam.h: the room cameras (fixed, or watching the player's creature) and the camera-link
// follow, in which the viewer travels toward the followed creature along the AI points until it
// has the creature in sight and reaches it.
#pragma once

struct Viewer;

extern int followcam;       // 1 while the camera-link follow runs
extern int followpoint;     // the AI point headed for, -1 none
extern int followseen;      // 1 when the creature itself was in sight at the last aim
extern double followaim[3]; // the aim point
extern int followangles[3]; // roll (always 0), pitch, yaw of the follow camera
extern float followspeed;   // the step the viewer takes this frame

// The current room's fixed (camtype 1) or watching (camtype 2) camera.
void CAMERA_roomcamera(Viewer* v);
// Starts the follow.
void CAMERA_resetfollow();
// Chooses the aim from the camera at p in room r toward the target t in room tr.
void CAMERA_aim(const double p[3], int r, const double t[3], int tr);
// One step: the aim, then half the turn toward it and a step of 10 (the rest on arrival).
void CAMERA_followstep(const double p[3], int r, const double t[3], int tr);
// The AI point (in use) nearest the position, seen from it when needsight is 1; -1 none.
int AIPOINT_nearest(const double p[3], int room, int needsight);
