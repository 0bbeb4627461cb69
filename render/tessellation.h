// tessellation.h: screen tessellation and multi-texture effects. Room groups whose surface
// animates are drawn from a finer copy rebuilt every frame: faces near the eye are split in four
// (neighbours split in two so no crack opens), their midpoints displaced by the surface's kind,
// and reflective groups get wavy normals whose reflection of the eye moves both texture layers.
#pragma once

struct Mesh;
struct Float3;

// The water values of the rooms' sky settings, read from every room's "sky.txt" in turn (the last
// room read wins); the wave factors and strength shape the reflections' normals.
extern float xwavenormal;        // x wave normal ("xwave" on the editor's status line)
extern float zwavenormal;        // z wave normal ("zwave")
extern float wavenormalstrength; // wave normal strength
extern float ripplesize;
extern float ripplestrength;
extern float ripplegrow;
extern float rippleshrink;

// The eye of this frame's tessellation: the local viewer's position.
extern float multieye[3];

// The reflection effect's state, shared by every reflective room and advanced once per call.
extern float ripplelevel;  // 30 to 200: the ripple's upward pull
extern float ripplephase;  // moves the rings outwards
extern float xwavephase;   // phase of the wave along x
extern float zwavephase;   // phase of the wave across the ripple rings
extern float rippleradius; // rings reach this far from the followed creature

// Allocates the seven tessellation arrays of every group whose surface animates, sized by
// scale (the level loader passes 100), and marks the groups and the mesh tessellated.
void MULTI_initialisescreentessellation(Mesh* mesh, float scale);
// Frees the arrays of every group that has them (and the shroud levels of its copy) and clears the
// pointers and counts.
void MULTI_initialisescreentessellationfree(Mesh* mesh);
// The vertices group g's tessellated copy can hold (0 without buffers): the size of a per-vertex
// array beside them.
int MULTI_vertexcapacity(const Mesh* mesh, int g);

// Each frame: rebuilds every tessellated group from the group as loaded, then splits its faces
// near the local viewer once; tessindexcount and tessvertcount hold the result.
void MULTI_screentessellation(Mesh* mesh);
// Splits face `face` of group g in four when it is near enough to the eye, stitching whole
// neighbours; *indexcount and *vertcount are the counts in use before and after.
void MULTI_subdivideface(Mesh* mesh, int g, const float eye[3], int face, int* indexcount, int* vertcount,
                         float passfactor);
// The split test: the eye's L1 distance to the centre of A, B, C is below factor times the L1
// length of the edge A-B.
bool MULTI_nearenough(const Float3& a, const Float3& b, const Float3& c, float factor, const float eye[3]);
// 1 when all three coordinates are equal.
int MULTI_samepoint(const Float3& a, const Float3& b);

// Advances the reflection state once and gives every vertex of the reflective tessellated groups
// its wavy normal's reflection of the eye as both texture coordinate pairs.
void MULTI_animatereflections(Mesh* mesh);
// out = 2 (v . n) n - v, with v the unit vector from the point to the eye.
void MULTI_reflectvector(float out[3], const float eye[3], const float point[3], const float normal[3]);
