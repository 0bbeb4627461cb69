// collision.h: collision data of the rooms and the queries against it. Per room mesh the face
// adjacency (neighbour across each edge, same texture group only) and a block grid listing, per
// box cell, the collidable faces that touch it; both are cached as text files in the world's
// ready\ folder (".col", ".blk"). The queries test short segments against one or two cells, or
// against a known face and its neighbours.
#pragma once
#include <cstdint>
#include "world/rooms.h"

struct Mesh;
struct Creature;
struct Blast;
struct SceneryObject;

constexpr int COLL_MAXNEARFACES = 1000; // capacity of nearfaces
constexpr int COLL_MAXHITS = 99;        // hits recorded by one cell query

extern int nearfaces[COLL_MAXNEARFACES]; // filled by COLL_getnearfaces
extern int noofnearfaces;                // entries in nearfaces after the last call

// --- Collision data ---------------------------------------------------------------------------
// The grid routines work on room n's mesh as the level load leaves it, roommesh[n] (the room
// table's mesh pointers are set only when the rooms are linked); the queries use the room's mesh.
// Builds mesh->adjfaces (three neighbours per face, -1 none).
void COLL_buildadjacency(Mesh* mesh);
// Builds the adjacency and writes the .col file; returns 1 when written, 0 when it could not be.
int COLL_writecol(const char* path, Mesh* mesh);
// The same with the adjacency built by `build` (a program with its own adjacency rule).
int COLL_writecol(const char* path, Mesh* mesh, void (*build)(Mesh* mesh));
// Reads a .col file into a new mesh->adjfaces; returns 1 on success, 0 when the file is missing or
// fails a check (nothing is left allocated then).
int COLL_readcol(const char* path, Mesh* mesh);
// Bounding box of the room's mesh: boxmin, boxmax, boxcentre, extent, largestextent.
void COLL_roombounds(int roomno);
// Chooses griddim and cellsize (about one face per cell, below the caps 29 x 4 x 29).
void COLL_choosegrid(int roomno);
// Fills the room's cell lists with the faces of collidable surfaces that touch each cell.
void COLL_fillgrid(int roomno);
// 1 when triangle a, b, c touches the box bmin..bmax (or lies within half a cell of it), else -1.
int COLL_triangleinbox(const float a[3], const float b[3], const float c[3], const float bmin[3],
                       const float bmax[3]);
// Chooses and fills the grid and writes the .blk file; returns 1 when the file was written.
int COLL_writeblk(const char* path, Mesh* mesh, int roomno);
// Reads a .blk file into the room's grid; returns 1 on success, 0 when the file is missing or fails
// a check (the grid is left empty then, ready to be rebuilt).
int COLL_readblk(const char* path, Mesh* mesh, int roomno);
// Frees the room's cell lists and leaves the cells empty.
void COLL_freeblocks(int roomno);
// Level load, per room after its mesh: adjacency (read from "<ready>\<name>.col" when the mesh came
// from its precalculated file and the cache reads, else built and written), bounds, then the grid
// (read from "<ready>\<name>.blk", else built and written).
void COLL_loadroom(int roomno, int meshrebuilt);

// --- Queries ----------------------------------------------------------------------------------
// The grid cells of both end points of a segment, each clamped to 0..29, 0..4, 0..29.
void COLL_segmentcells(RoomRecord* room, const float p[3], const float q[3], int cellp[3], int cellq[3]);
// Fills nearfaces with the faces 1 to N - 1 steps from face f; returns the count.
int COLL_getnearfaces(int f, Mesh* mesh, int n);
// Floor height under (x, y, z) starting at cell entry `start` (3 x face) of room `roomno`: the
// floor's y plus offset, y itself over nothing, 0 for a negative start.
float COLL_floorheight(int start, int roomno, float x, float y, float z, float offset);
// Viewer move from q to p in `room`: the face hit (the viewer is pushed off it), or -1.
int COLL_viewerroom(RoomRecord* room, const float p[3], const float q[3]);
// One cell's faces against the creature's segment q..p; mode 0 wall (pushes p and the creature off
// the nearest face), 1 floor (p becomes the floor point). Returns the face number or -1.
int COLL_creaturefaces(RoomRecord* room, Creature* c, float p[3], const float q[3], int mode,
                       const int cell[3]);
// The cells of the creature's segment: walls in q's then p's cell, a floor down the column from
// p's level. 1 on a hit, -1 none.
int COLL_creaturecells(RoomRecord* room, Creature* c, float p[3], const float q[3], int mode);
// The floor face straight below p in the room: the nearest floor hit in the first cell down the
// column under p that has one (as a creature finds its floor), or -1 over nothing.
int COLL_viewerfloorface(RoomRecord* room, const float p[3]);
// Up to three wall tries for one move; -1 when the first try hits nothing, else 1.
int COLL_creaturestep(RoomRecord* room, Creature* c, double pend[3], const double qstart[3], int mode,
                      const double offset[3]);
// Floor following (every creature) and walls (the local player's own creature) after a move.
void COLL_movecreature(Creature* c, int mode);
// The blast's move from previous to position against its room: bounces it off the nearest face hit
// and returns that face, or -1.
int COLL_blasthitroom(Blast* b);
// Holds a moving scenery object on its room's surface: lands it on a face its move crosses, or
// lets it fall toward the face below it.
void COLL_bouncesceneryobject(SceneryObject* o);
