// shadow.h: the creature shadow blob: loading the one blob mesh for a level, and laying it under
// a creature (scaled to its frame, turned, moved and dropped onto the floor) ready to draw.
#pragma once
#include "core/mesh.h"

// Level start (stage D) and level end.
void SHADOW_initialiseshadow();
void SHADOW_initialiseshadowfree();
// Reads "data\objects\shadow\asc\shadow1.asc" into shadowstatic with its normals, screen UVs and
// base vertices; frees them again.
void SHADOW_loadshadowmesh();
void SHADOW_freeshadowmesh();
// Prepares the blob under creature n, projected about the screen centre (cx, cy).
void SHADOW_placecreatureshadow(int n, float cx, float cy);
// Copies x, y, z of every base vertex into the mesh's vertices.
void SHADOW_copybasevertices(Mesh* mesh, const Float3* base);
// Scales x and z to creature n's blended frame extents; y is kept.
void SHADOW_scaletocreature(Mesh* mesh, int n);
// Drops every vertex onto the floor under it, lifted by 0.05 x the creature type's height.
void SHADOW_fittoground(Mesh* mesh, int n);
