// meshnormals.h: completing a filled Mesh: vertex normals and their smoothing across welded
// seams, face normals, the mesh-wide face list truefaces, extents, the UVs of the screen-vertex
// buffers, and the animation frame buffers of animated types (every frame's positions, and for
// creatures every frame's normals, one frame after another; frame k of a buffer for N vertices
// starts at entry (k - 1) x N; each buffer has one spare entry).
#pragma once
#include <cstddef>
#include "core/mesh.h"

// Allocates normal, rnormal, rgb, rrgb, specular, rspecular for every group with vertices and
// sets the unit vertex normals (average of the face normals at each vertex).
void MSH_getnormals(Mesh* mesh);
void MSH_getnormalsfree(Mesh* mesh);
// Allocates facenormals and sets one unit normal per face from truefaces.
void MSH_getfacenormals(Mesh* mesh);
void MSH_getfacenormalsfree(Mesh* mesh);
// Averages normals over vertices at the same position, within each group / across the mesh.
void MSH_smoothnormals(Mesh* mesh);
void MSH_smoothnormalsentire(Mesh* mesh);
// Turns a mesh-wide vertex index into its group and group-local index.
void MSH_findvertexgroup(int* local, int* group, int index, Mesh* mesh);
// Sets extents: largest minus smallest x, y, z over the vertices, the box holding the origin.
void MSH_getextents(Mesh* mesh);
// Allocates and fills truefaces (mesh-wide vertex indices per face).
void MSH_buildtruefaces(Mesh* mesh);
// Copies every group's rtex UVs into u1, v1, u2, v2 of its verticesbuffer.
void MSH_setvertexbufferuvs(Mesh* mesh);

// Frame storing: the mesh's vertices (and, for creatures, its normals) into frame k (from 1).
// A frame that does not fit its buffer is refused with a warning.
void MSH_storecreatureframe(Mesh* mesh, int type, int k, int lod);
void MSH_storeblastframe(Mesh* mesh, int type, int k, int lod);
void MSH_storecursorframe(Mesh* mesh, int type, int k);
void MSH_storebodypartverts(Mesh* mesh, int type, int part, int lod);
void MSH_storeshadowverts(Mesh* mesh);

// Copies frame k's positions of vertexframes into the mesh's vertices (normalframes unused).
void MSH_fetchframe(Mesh* mesh, Float3* vertexframes, Float3* normalframes, int k);
// Copies the normals of creature cc[creature]'s current frame into normal, for the vertices
// whose usedvertices entry is set this frame.
void OBJECT_setcreatureframenormals(Mesh* mesh, Float3* normalframes, int creature);
// The same over any creature record with a current `frame` (the demo's characters too); the copy
// of frame k itself is MSH_setframenormals.
void MSH_setframenormals(Mesh* mesh, const Float3* normalframes, int k);
template <class C>
void OBJECT_setcreatureframenormals(Mesh* mesh, const Float3* normalframes, const C& creature)
{
    MSH_setframenormals(mesh, normalframes, creature.frame);
}

// Frame buffers, sized from the mesh's noofvertices and texvertcount at the time of the call.
void MSH_alloccreatureanims(int type, Mesh* mesh, int lod);
void MSH_freecreatureanims(int type, int lod);
void MSH_allocblastverts(int type, Mesh* mesh, int lod);
void MSH_freeblastverts(int type, int lod);
void MSH_allocbodypartverts(int type, int part, Mesh* mesh, int lod);
void MSH_freebodypartverts(int type, int part);
void MSH_alloccursorverts(int type, Mesh* mesh);
void MSH_freecursorverts(int type);
void MSH_allocshadowverts(Mesh* mesh);
void MSH_freeshadowverts();

// Frame buffers made by these routines (and by the .ms2 reader) are registered with their size
// in positions, so every store and fetch can check that its frame fits. 0 for an unknown buffer.
size_t MSH_framecapacity(const Float3* buffer);
void MSH_registerframebuffer(const Float3* buffer, size_t positions);
void MSH_unregisterframebuffer(const Float3* buffer);

// The box of each frame 1 to `frames` of a frame buffer (`vertices` positions a frame, `capacity`
// positions held), holding the origin (both corners start at 0), with its extents and largest
// extent, into entries 1 to `frames` of t's framemin, framemax, frameextents and framelargest. A
// frame the buffer does not hold gets the empty box. Over any type record with those four arrays
// (the game's blast and creature types, the demo's projectile types and models).
template <class T> void MSH_framebounds(T& t, const Float3* buffer, size_t capacity, int vertices, int frames)
{
    constexpr int slots = (int)(sizeof t.framelargest / sizeof t.framelargest[0]);
    const size_t n = vertices > 0 ? (size_t)vertices : 0;
    for (int k = 1; k <= frames && k < slots; k++)
    {
        Float3 lo{0, 0, 0}, hi{0, 0, 0};
        const size_t base = (size_t)(k - 1) * n;
        if (buffer && n > 0 && base + n <= capacity)
            for (size_t i = 0; i < n; i++)
            {
                const Float3& v = buffer[base + i];
                lo = {v.x < lo.x ? v.x : lo.x, v.y < lo.y ? v.y : lo.y, v.z < lo.z ? v.z : lo.z};
                hi = {v.x > hi.x ? v.x : hi.x, v.y > hi.y ? v.y : hi.y, v.z > hi.z ? v.z : hi.z};
            }
        t.framemin[k] = lo;
        t.framemax[k] = hi;
        t.frameextents[k] = Float3{hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
        const Float3& e = t.frameextents[k];
        t.framelargest[k] = e.x > e.y ? (e.x > e.z ? e.x : e.z) : (e.y > e.z ? e.y : e.z);
    }
}
