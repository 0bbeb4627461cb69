// cursors.h: the cursor type table `cursorstatics`. A cursor type holds its `Mesh` followed by its
// `meshverts` frame buffer, then the values of "cursors.txt". First version: the fields the mesh
// and frame routines use; the cursor code completes the record.
#pragma once
#include <cstdint>
#include "core/mesh.h"

constexpr int CURSOR_MAXTYPES = 50; // cursorstatics entries, types 1 to 49

struct CursorStatics
{
    Mesh mesh;         // the draw mesh (the last frame read)
    Float3* meshverts; // every frame's positions, frame k at (k - 1) x noofvertices
    char name[64];     // base of the frame and texture files
    int32_t frames;    // frame count
};

extern CursorStatics cursorstatics[CURSOR_MAXTYPES];
extern int noofcursorstatics;

// A cursor instance: a 3D marker of a room light or a waypoint. The cursor update moves it by
// `speed` along `direction` each frame.
struct Cursor
{
    int32_t type;        // cursor type, -1 free
    int32_t room;        // room the cursor is in
    float position[3];   // position in its room
    int32_t angles[3];   // heading (roll, pitch, yaw)
    float direction[3];  // unit direction of motion
    float direction2[3]; // second direction vector
    float speed;         // speed along `direction`
    float speed2;        // second speed
    float showcolour[3]; // colour it is drawn with outside the current room
};

constexpr int CURSOR_MAXCURSORS = 500; // slots 1 to 498 live
extern Cursor cursors[CURSOR_MAXCURSORS];

// The waypoint command's selection, set and cleared by the input handler in waypoint mode.
struct WaypointSelection
{
    int32_t cursor;        // slot of the selecting cursor
    int32_t dragging;      // the selection area is being dragged out
    int32_t anchored;      // the three waypoint cursors exist
    int32_t selectionmade; // a selection is made; the next press sends it
    int32_t selectedcount; // creatures selected
};
extern WaypointSelection waypoint;
