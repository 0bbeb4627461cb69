// trimesh.h: a room mesh for the tests built from a list of triangles, three vertices a face, all
// in one texture group, with truefaces as the level load leaves a room mesh.
#pragma once
#include <cstring>
#include <vector>

#include "core/mesh.h"
#include "core/oswin.h"

struct Tri
{
    float c[3][3];
};

// Fills m (cleared first) with the triangles, every face in texture group `group`.
inline void buildtrimesh(Mesh& m, const std::vector<Tri>& tris, int group)
{
    memset(&m, 0, sizeof m);
    const int nf = (int)tris.size();
    m.nooffaces = nf;
    m.noofvertices = 3 * nf;
    m.vertices = (Float3*)oswin_malloc("mesh->vertices", sizeof(Float3) * 3 * nf);
    m.faces = (uint16_t*)oswin_malloc("mesh->faces", sizeof(uint16_t) * 3 * nf);
    m.truefaces = (uint32_t*)oswin_malloc("mesh->truefaces", sizeof(uint32_t) * 3 * nf);
    m.maxtextures = group + 1;
    m.texfacecount[group] = nf;
    m.texvertcount[group] = 3 * nf;
    for (int f = 0; f < nf; f++)
        for (int c = 0; c < 3; c++)
        {
            m.vertices[3 * f + c] = Float3{tris[f].c[c][0], tris[f].c[c][1], tris[f].c[c][2]};
            m.faces[3 * f + c] = (uint16_t)(3 * f + c);
            m.truefaces[3 * f + c] = 3 * f + c;
        }
}

// Frees what buildtrimesh and the face adjacency put in m, and clears it.
inline void freetrimesh(Mesh& m)
{
    oswin_free(m.vertices);
    oswin_free(m.faces);
    oswin_free(m.truefaces);
    if (m.adjfaces) MSH_adjfacesfree(&m);
    memset(&m, 0, sizeof m);
}
