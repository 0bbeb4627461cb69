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

// A cursor instance: a small animated marker of a room light (type 1) or of the waypoint command
// (type 2). The cursor update moves it once by `speed` along `direction` for each speed it is
// given, spins it and sets the colour it is drawn with.
struct Cursor
{
    int32_t type;         // cursor type, -1 free
    int32_t frame;        // animation frame, from 1
    int32_t nextframe;    // frame blended toward
    float blend;          // blend between them (1.0 at creation)
    int32_t room;         // room the cursor is in
    float direction[3];   // unit direction of motion
    float heading[3];     // second direction, weighed in when `direction` is computed
    float position[3];    // position in its room
    float oldposition[3]; // position before this frame's move
    int32_t angles[3];    // roll, pitch, yaw; the yaw follows the spin
    float colour[3];      // the type's colour
    float showcolour[3];  // colour it is drawn with outside the current room
    int32_t spinangle;    // accumulated spin, 0 to 4095
    int32_t framelength;  // 100 / the type's frame rate
    float speed;          // speed of its next move
    float fallspeed;      // second speed: grows for falling types; the second weight of the steering
    float scale;          // size factor of its mesh
};

constexpr int CURSOR_MAXCURSORS = 500; // slots 1 to 498 live
constexpr int CURSOR_MAXLIVE = 498;    // highest slot a cursor is made in
extern Cursor cursors[CURSOR_MAXCURSORS];
// One past the highest slot taken: 1 at program start, never reset.
extern int noofcursors;

// The waypoint command's state: the input handler sets and clears the flags, the cursor update
// anchors the drag, spreads its corners and counts the creatures inside.
struct WaypointSelection
{
    int32_t cursor;        // slot of the selecting cursor, -1 none
    int32_t dragging;      // the selection area is being dragged out
    int32_t anchored;      // the drag's three cursors exist
    int32_t selectionmade; // a selection is made; the next press sends it
    int32_t selectedcount; // creatures selected by the last test (one on the diagonal counts twice)
    float anchor[3];       // the selecting cursor's position when the drag began
    float corner1[3];      // the two further corners of the view-aligned rectangle
    float corner2[3];
    int32_t dragslots[3]; // slots of the drag's anchor cursor and two corner cursors, -1 none
};
extern WaypointSelection waypoint;
