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

// The one body of the blob's placement, shared with the engine demo's characters, over an ops
// object for the creature records and the view:
//   bool live(int n)                    n is a creature of type 1 or more
//   void scale(Mesh*, int n)            the blob's x and z scaled to n
//   const int* angles(int n)            n's roll, pitch, yaw
//   const double* position(int n)
//   int floorface(int n)                the face n stands on, below 0 none
//   int room(int n)
//   float lift(int n)                   the blob's height above the floor
//   float floorheight(int face, int room, float x, float y, float z, float lift)   the floor
//                                       height under a point near `face` plus the lift, y when
//                                       no floor is found
//   void viewer(int n, Viewer* out)     the view the blob is seen from
//   PipeProjector projector()           the projection, null the pipeline's own
#include "core/shadow.h"
#include "core/viewer.h"
#include "render/pipeline.h"

template <class Ops> void SHADOW_fittogroundwith(Ops& ops, Mesh* mesh, int n)
{
    if (!ops.live(n) || !mesh->vertices) return;
    const int face = ops.floorface(n);
    if (face < 0) return;
    const float lift = ops.lift(n);
    const float y = (float)ops.position(n)[1];
    for (int i = 0; i < mesh->noofvertices; i++)
    {
        Float3& v = mesh->vertices[i];
        v.y = ops.floorheight(face, ops.room(n), v.x, y, v.z, lift);
    }
}

template <class Ops> void SHADOW_placecreatureshadowwith(Ops& ops, int n, float cx, float cy)
{
    Mesh* mesh = &shadowstatic.mesh;
    if (!ops.live(n) || !mesh->vertices || !shadowstatic.meshverts) return;
    SHADOW_copybasevertices(mesh, shadowstatic.meshverts);
    ops.scale(mesh, n);
    PIPE_rotateverticesyxz(mesh, ops.angles(n));
    const double* p = ops.position(n);
    PIPE_translatevertices(mesh, (float)p[0], (float)p[1], (float)p[2]);
    SHADOW_fittogroundwith(ops, mesh, n);
    Viewer v{};
    ops.viewer(n, &v);
    PIPE_viewtransform(mesh, &v);
    PIPE_selectallfaces(mesh);
    PIPE_setwhitecolours(mesh);
    PIPE_projectvertices(cx, cy, mesh, ops.projector());
}
