// ascmesh.h: the text mesh reader. READ_loaddata reads one ".asc" mesh (and its "_m_.asc"
// companion with a second UV set, when present) into a Mesh, welds it to one vertex per distinct
// (position, UVs, texture ids), groups it by texture pair and allocates the per-group buffers.
// READ_loadroomtexturenames reads every room's texture-name lists of the current world.
// The reader keeps its scratch in static storage (exmesh and per-corner arrays): one read at a time.
#pragma once
#include "core/mesh.h"

constexpr int READ_MAXASCFACES = 21845; // exploded corner indices must fit 16 bits

// Reads the .asc file at path (and its companion) into an empty mesh. Returns 1; returns 0 and
// leaves the mesh empty (all counts 0, no arrays) with a "WARNING : " line in the log when the
// file is missing, ends early or holds counts or indices out of range. When the mesh has a
// companion the caller fills texnames and texnames2 first (room meshes).
int READ_loaddata(const char* path, Mesh* mesh);

// Counts the rooms of the current world (room0, room1 ... until a folder has no "tnames.txt")
// into noofroommeshes and reads each room's "tnames.txt" and optional "tnames_m_.txt" into the
// room record's texture slots and the room mesh's texnames / grouptexnames / texnames2.
// Returns 1, or 0 when a list ends before its announced count (or is refused).
int READ_loadroomtexturenames();

// The stages of READ_loaddata, each usable alone.
// Explodes the read mesh into exmesh: three vertices per face (uses the reader's corner scratch).
void READ_explodemesh(Mesh* mesh);
// Merges exactly equal exploded vertices (position, both UV sets, both texture ids).
void READ_weldvertices(Mesh* mesh);
// Copies the exploded vertices still used into the mesh's arrays, renumbering the faces.
void READ_compactvertices(Mesh* mesh);
// Reallocates the mesh's vertices, tex and faces at their exact sizes.
void READ_trimmesharrays(Mesh* mesh);
// Splits the mesh into texture groups (one per texture pair), in group order, and allocates the
// per-group buffers. Returns 1, or 0 when more than 30 groups would be needed.
int READ_groupbytexture(Mesh* mesh);
// multitexmode: -1 for every group, 1 where a group's two texture names differ.
void READ_setmultitextureflags(Mesh* mesh);
// The first group after the leading run of groups with vertices (0 when group 0 is empty,
// 29 when all 30 have vertices).
int READ_countgroups(Mesh* mesh);
// Fills transformed and tno: per vertex, the first vertex of the mesh at exactly its position.
void READ_findsharedvertices(Mesh* mesh);
// On the exmesh faces: replaces every use of vertex oldindex with newindex.
void READ_replacevertexindex(int oldindex, int newindex, Mesh* mesh);
// On the exmesh faces: 1 when some face uses the vertex.
int READ_isvertexused(int index, Mesh* mesh);
// On the exmesh faces: 1 when face uses the vertex; its corner (0 to 2) goes to *corner if given.
int READ_facehasvertex(int face, int index, int* corner, Mesh* mesh);
