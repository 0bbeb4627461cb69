// meshfiles.h: the precalculated mesh files, plain text written with "%f" floats and read back
// token by token: ".msh" (a grouped single-texture mesh), ".ms2" (a grouped animated mesh with
// every frame's positions and normals), ".mul" (the second UV set of a room mesh) and
// "tnames_multi.txt" (the two texture paths of every group of such a room mesh).
// Writers write to a temporary name and rename, so a killed run never leaves a truncated cache.
// Readers check every count and index; a file that fails to parse is refused (return 0, a
// "WARNING : " line in the log, the mesh left empty) and the caller rebuilds it from its source.
#pragma once
#include <cstddef>
#include "core/mesh.h"

// "data\World\<worldname>\ready\<roomname><ext>", e.g. ext ".msh", ".mul", ".asc", "_m_.asc".
// Returns false (out cut) when the path does not fit.
bool MSH_readypath(const char* roomname, const char* ext, char* out, size_t size);
// "data\objects\creatures\ms2\<type name>600.ms2" (lod 1), "300" (2) or "150" (3).
bool MSH_ms2path(int type, int lod, char* out, size_t size);

// Writes mesh as a .msh file. Returns 1, 0 when the file cannot be written.
int MSH_savemsh(const char* path, Mesh* mesh);
// Reads a .msh into an empty mesh, allocates the group buffers, shared-vertex map, buffer UVs
// and truefaces. Returns 1, or 0 (mesh left empty) when the file is missing or malformed; only
// a file that is there and refused is logged (a missing one is the first load's, built quietly).
int MSH_loadmsh(const char* path, Mesh* mesh);

// Writes creature type `type`'s .ms2 for level of detail lod (1 to 3) from the mesh and the
// type's frame buffers of that level. Returns 1, 0 when the file cannot be written.
int MSH_savems2(Mesh* mesh, int frames, int type, int lod);
// Reads the type's .ms2 into the mesh and into new frame buffers stored in the type's record.
// Returns 1, or 0 (nothing left allocated) when the file is missing or malformed, or holds more
// frames than the type's total frame count. framesread (when given) receives the file's frame
// count, which may be below the type's.
int MSH_loadms2(Mesh* mesh, int type, int lod, int* framesread = nullptr);
// The same from a path, for a mesh of `totalframes` frames; the new frame buffers go to
// *vertexframes and *normalframes (left as they were when the file is refused).
int MSH_loadms2file(const char* path, int totalframes, Mesh* mesh, Float3** vertexframes,
                    Float3** normalframes, int* framesread = nullptr);
// Frees everything MSH_loadms2 allocated (mesh, normals and the two frame buffers).
void MSH_ms2meshfree(Mesh* mesh, int type, int lod);

// The .mul file: per vertex u2, v2 and second texture id. Load copies them into tex and rtex of
// a mesh already loaded; it returns 0 (mesh unchanged) when the file does not match the mesh.
int MSH_savemul(const char* path, Mesh* mesh);
int MSH_loadmul(const char* path, Mesh* mesh);

// "tnames_multi.txt" of room n: the group texture names of the room mesh.
int MSH_savetnamesmulti(Mesh* mesh, int room);
int MSH_loadtnamesmulti(Mesh* mesh, int room);

// 1 when the room's .msh (or "_m_.asc") in the world's ready folder can be opened, else 0.
int MSH_readymshexists(const char* roomname);
// The same for a ready folder given as a path prefix ending in a separator ("data\ready\").
int MSH_readymshexists(const char* folder, const char* roomname);
int MSH_readymultiascexists(const char* roomname);
