// frame.h: the per-frame game function and the world render pass. GAME_renderframe advances the
// clock, reads the input, updates the world in a fixed order in a level, prepares the visible
// rooms, draws the world twice (opaque pass A, transparent pass B) and the panel or the menu
// screen, and records the viewer's path and "savestate.txt" line.
#pragma once
#include "render/draw.h"

const int PATHRECORD_MAX = 100000; // entries of the path record

// Path record: the local viewer's position and angles per frame.
struct PathEntry
{
    float x, y, z;
    int roll, pitch, yaw;
};
extern int pathrecordindex;                  // last entry written, from 1
extern PathEntry pathrecord[PATHRECORD_MAX]; // the viewer's path

// Sets the eight switches for pass A (opaque faces and all objects) or pass B (transparent faces).
void GAME_setpassA();
void GAME_setpassB();

// The game side of one frame; cx, cy the screen centre.
void GAME_renderframe(Device3D* device, int cx, int cy);
// One world draw pass with the current pass switches.
void GAME_renderworld(Device3D* device, int cx, int cy);
// Parts of the draw that the network game's frame shares: the live moving scenery objects, the
// live blasts (last slot first), and the current menu screen with the resource screen's creature
// preview. With networkcolours, as the network game's frame colours them: a one-frame type that
// is no body part white, any other its type's flat colour, where alone the first takes its
// blast's colours and the others the lights of the blast's room.
void GAME_drawmovingscenery(Device3D* device, int cx, int cy);
void GAME_drawblasts(Device3D* device, int cx, int cy, bool networkcolours = false);
void GAME_drawmenuscreen(Device3D* device, int cx, int cy);
// Has no effect; the frame calls it where an extension would go.
void GAME_emptyhook();
// The frame's static colour copy: the rooms in sight, the live moving scenery's types and, while
// the cursors are shown (waypoint mode), their types.
void GAME_copystaticcolours();
// A mesh's draw lists cleared, the empty hook, then every face of its groups selected.
void GAME_selectfaces(Mesh* mesh);

// The combo decay of one frame with k = the scaled step of 1.0: grows by k below -2k, shrinks by
// k above 2k, else becomes 0.
float GAME_decaycombo(float value, float k);
// The last step of every frame: the local viewer into the path record and one "savestate.txt"
// line (or, under the playback setting, one line read back into the viewer).
void GAME_recordpath();

// Test and bench harness: when set, called with the name of each step of GAME_renderframe and
// each draw of GAME_renderworld as it runs.
extern void (*GAME_steptrace)(const char* step);
