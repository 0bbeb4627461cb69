// shroud.h: how unexplored each room-mesh vertex is, from 4 (hidden) to 0 (clear). Levels start
// hidden at level load, are lifted in rings around the free camera's floor face while the `shroud`
// setting is on, only ever go down, and darken the room vertices they belong to.
#pragma once

struct Mesh;
struct Viewer;

// Level load (after the tessellation buffers): one level byte per vertex of every group
// ("mesh->shrouded[n]"), all 4, and as many as its tessellated copy can hold for a tessellated
// group.
void SHROUD_initialiseshroud(Mesh* mesh);
// Level teardown: frees the level bytes.
void SHROUD_initialiseshroudfree(Mesh* mesh);
// Lifts the levels around the viewer's `revealface` of `mesh`: the corners of the faces within 1,
// 3, 5 and 7 adjacency steps reach 0, 1, 2 and 3 unless already lower. Nothing for face -1.
void SHROUD_revealaround(Viewer* v, Mesh* mesh);
// The same around face f of the mesh (the engine demo's camera keeps its floor face).
void SHROUD_revealaround(int f, Mesh* mesh);
// Darkens every used screen vertex of the mesh, and every vertex of its tessellated copies, by its
// level, after its fog: 4 black, 3, 2 and 1 a quarter, a half and three quarters of the diffuse
// with black specular, 0 as it is.
void SHROUD_colourvertices(Mesh* mesh);
