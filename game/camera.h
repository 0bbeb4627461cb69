// camera.h: the per-frame camera update of the viewer records of core/viewer.h (room camera,
// follow camera, watch view, free camera) and the free camera's thrust, damping and movement
// through walls and portals.
#pragma once
#include "core/maths.h"
#include "core/viewer.h"

// What the camera reads of the followed creature and its type.
struct CameraTarget
{
    int type;               // creature type, below 1 when no creature is there
    double position[3];     // creature position
    int direction[3];       // creature angles (roll, pitch, yaw)
    int bank;               // banking sign of a flyer
    float drop;             // height above the floor
    int anim;               // current animation
    int animkind;           // kind of the current animation
    int nextanimkind;       // kind of the next animation
    float height;           // standing height of the type (y extent of frame 1)
    float xextent, zextent; // x and z extents of frame 1
    int flyer;              // above 0 for a flying type
};

// Fills t with the followed creature `follow`; false when none is there.
bool CAMERA_target(int follow, CameraTarget* t);
// The watch view and the camera behind a given creature.
void CAMERA_watchtarget(Viewer* v, const CameraTarget* c);
void CAMERA_behindtarget(Viewer* v, const CameraTarget* c);

// Level-load reset of a viewer to the start point (900, 56, -92).
void VIEWER_reset(Viewer* v);

// Once a frame for the local viewer and its start record.
void CAMERA_update(Viewer* v, Viewer* start);

// Camera modes used by the update.
void CAMERA_watchview(Viewer* v);
void CAMERA_behind(Viewer* v);

// Free-camera motion.
void MOVE_thrust(Viewer* v, float amount);
// The direction of motion from the forward speed along the facing and the side speed along
// `deflect`. Generic over the camera record (the viewer, or a program's own camera with the same
// angles, speed, sidespeed, deflect and direction fields).
template <class V> void MOVE_viewervelocity(V* v)
{
    float m[3][3];
    int rollpitch[3] = {v->angles[0] & 4095, v->angles[1] & 4095, 0};
    float f[3] = {0.0f, 0.0f, 1.0f};
    MATHS_rotmatrixxyz(m, rollpitch);
    MATHS_matrixvector(f, m);
    MATHS_normalise(f);
    int yaw[3] = {0, 0, v->angles[2] & 4095};
    MATHS_rotmatrixxyz(m, yaw);
    MATHS_matrixvector(f, m);
    MATHS_normalise(f);
    float side[3] = {v->deflect[0], v->deflect[1], v->deflect[2]};
    MATHS_normalise(side);
    for (int a = 0; a < 3; a++) v->direction[a] = side[a] * v->sidespeed + f[a] * v->speed;
    MATHS_normalise(v->direction);
}
void CAMERA_move(Viewer* v);
void MOVE_moveviewer(Viewer* v, bool damp);

// Vertical mouse movement of the local viewer.
void CAMERA_changepitch(int delta);
