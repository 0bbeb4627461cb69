// camera.h: the per-frame camera update of the viewer records of core/viewer.h (room camera,
// follow camera, watch view, free camera) and the free camera's thrust, damping and movement
// through walls and portals.
#pragma once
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
void MOVE_viewervelocity(Viewer* v);
void CAMERA_move(Viewer* v);
void MOVE_moveviewer(Viewer* v, bool damp);

// Vertical mouse movement of the local viewer.
void CAMERA_changepitch(int delta);
