// pipeline.h: the software vertex pipeline. Placement moves a mesh's source vertices into world
// space; the view transforms take them relative to a viewer into each texture group's view-space
// vertices (a vertex shared by several groups is transformed once, in its owner group, and
// copied); the culls choose each group's faces into its draw index list; the colour stages give
// the screen vertices their diffuse and specular words (and fog); the projections turn them into
// screen vertices (z = 1 - 1/depth, rhw = 1/depth) in the group's verticesbuffer. Nothing here
// allocates: every buffer belongs to the mesh.
#pragma once
#include <cstdint>

struct Mesh;
struct Viewer;

// Amount of the sphere morph of creature meshes; 0 is off.
extern float morphfactor;

// Fog of the current room, set from the room's sky settings when it becomes current.
extern float Foglight[3];     // colour the specular is lightened towards, 0 to 1, (1, 0, 0) at start
extern float Fogdark[3];      // amount the diffuse is darkened by, 0 to 1
extern float DistanceFog;     // depth factor, 10.2 by default
extern float Fogheight;       // amplitude of the height wave, 20.0 by default
extern float Fogbase;         // height of the wave's centre
extern float Heightfoggyness; // strength of the height term, 0.00001 by default
extern float fogphase;        // advanced by every fogged mesh; kept within one wave period

// Placement: every source vertex of the mesh.
void PIPE_rotateverticesxyz(Mesh* mesh, const int angles[3]);
void PIPE_rotateverticesyxz(Mesh* mesh, const int angles[3]);
void PIPE_scalevertices(Mesh* mesh, float sx, float sy, float sz);
void PIPE_morphtosphere(Mesh* mesh, float height);
void PIPE_translatevertices(Mesh* mesh, float dx, float dy, float dz);

// View transforms.
void PIPE_viewtransform(Mesh* mesh, const Viewer* viewer);
void PIPE_viewtransformused(Mesh* mesh, const Viewer* viewer);
void PIPE_viewtransformtessellated(Mesh* mesh, const Viewer* viewer);
void PIPE_offsetvertices(Mesh* mesh);

// Culls.
void PIPE_cleargroupcounts(Mesh* mesh);
void PIPE_cullbackfaces(Mesh* mesh);
void PIPE_selectallfaces(Mesh* mesh);
void PIPE_cullbyheading(Mesh* mesh);

// Colours (ARGB words with alpha 255).
void PIPE_setlitcolours(Mesh* mesh);
void PIPE_setblackcolours(Mesh* mesh);
void PIPE_setwarmlitcolours(Mesh* mesh);
void PIPE_setbluetintcolours(Mesh* mesh, int creature);
void PIPE_setwhitecolours(Mesh* mesh);
void PIPE_setblastcolours(Mesh* mesh, int blast);
void PIPE_setcursorcolours(Mesh* mesh, int cursor);
void PIPE_setfogcolours(Mesh* mesh);

// Projections; cx, cy the screen centre. `project` turns one view-space point into a screen
// vertex; null is the game's (focal length `fov`, scaled to the screen).
struct TLVertex;
typedef void (*PipeProjector)(TLVertex& t, float cx, float cy, float x, float y, float z);
void PIPE_projectvertices(float cx, float cy, Mesh* mesh, PipeProjector project = nullptr);
void PIPE_projectwithextras(float cx, float cy, Mesh* mesh, PipeProjector project = nullptr);
void PIPE_projectflat(float cx, float cy, Mesh* mesh, PipeProjector project = nullptr);
void PIPE_projecttessellated(float cx, float cy, Mesh* mesh);

// Point projection result codes.
enum
{
    PIPE_ONSCREEN = 1,
    PIPE_LEFT = -1,    // sx < 0
    PIPE_RIGHT = -2,   // sx > 2 cx
    PIPE_ABOVE = -3,   // sy < 0
    PIPE_BELOW = -4,   // sy > 2 cy
    PIPE_TOONEAR = -5, // depth below 0: nearer than one unit in front of the eye
    PIPE_BEYOND = -6,  // depth above 1: behind the eye
};
int PIPE_projectpoint(const float point[3], const Viewer* viewer, float cx, float cy);
// The same, writing the screen point and depth (sx, sy, d) whatever the code.
int PIPE_projectpointscreen(const float point[3], const Viewer* viewer, float cx, float cy, float out[3]);

// A colour of three 0..1 floats as an ARGB word of alpha 255 (channels clamped to 0..255).
uint32_t PIPE_argb(float r, float g, float b);
