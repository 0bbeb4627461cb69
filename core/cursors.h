// cursors.h: the cursor type table `cursorstatics`. A cursor type holds its `Mesh` followed by its
// `meshverts` frame buffer, then the values of "cursors.txt" and its texture paths.
#pragma once
#include <cstdint>
#include "core/mesh.h"

constexpr int CURSOR_MAXTYPES = 50; // cursorstatics entries, types 1 to 49

constexpr int CURSOR_MAXTEXTURES = 10; // textures of one cursor type

struct CursorStatics
{
    Mesh mesh;         // the draw mesh (the last frame read)
    Float3* meshverts; // every frame's positions, frame k at (k - 1) x noofvertices
    // The values of "cursors.txt" (the file's row in brackets).
    char name[64];                             // [2] base of the frame and texture files
    int32_t frames;                            // [3] frame count
    float blendsteps;                          // [4]
    float speed;                               // [5]
    int32_t framerate;                         // [6] 1 or more; creation divides 100 by it
    int32_t textures;                          // [7] texture count
    float unused8;                             // [8]
    int32_t copyvalue;                         // [9] copied into every new cursor
    int32_t spinrate;                          // [10]
    int32_t colourmode;                        // [11] -101: the cursor starts in its own colour
    int32_t unused12;                          // [12]
    float colour[3];                           // [13 to 15]
    int32_t unused16[2];                       // [16, 17]
    float scale;                               // [18]
    float unused19;                            // [19]
    int32_t fall;                              // [20] above 0: a falling type
    char sound[64];                            // [21] "data\sounds\<word>.pcm"
    float soundgain;                           // [22]
    char texturenames[CURSOR_MAXTEXTURES][64]; // "data\objects\cursors\textures\<name><i>.bmp"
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
