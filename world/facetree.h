// facetree.h: a tree of face boxes per room mesh, for the searches that only need to know whether
// a segment meets some face of a room (a line of sight): faces whose box the segment misses are
// never tested. The level load builds one beside each room's block grid; freeing the grid frees it.
#pragma once
#include "core/mesh.h"

// The caller's test of one face: 1 when segment p..q hits face f of the mesh, else 0.
typedef int (*COLL_facetest)(const Mesh* mesh, int f, const float p[3], const float q[3]);

// Builds the tree of roommesh[m] (replacing one built before). A face with a corner out of range
// is left out: no face test can hit it.
void COLL_buildfacetree(int m);
// Frees the tree of roommesh[m]; a search in that mesh then answers -1.
void COLL_freefacetree(int m);
// Tells the tree of `mesh`, when it has one, that vertices moved; the next search rebuilds it.
void COLL_facetreemoved(const Mesh* mesh);
// Runs `test` on the faces of the mesh whose boxes segment p..q meets, until one hits: 1 when one
// hit, 0 when none did (then no face of the mesh passes `test`, as long as `test` is the
// segment-triangle test or stricter), -1 when the mesh has no tree built from it as it stands or an
// end of the segment is not a finite number: the caller then tests every face itself.
int COLL_facetreesearch(const Mesh* mesh, const float p[3], const float q[3], COLL_facetest test);
