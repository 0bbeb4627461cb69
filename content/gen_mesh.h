// gen_mesh.h: the triangle lists the room and object generators build their meshes in, and their
// writing as a text mesh (".asc"): every vertex of every face in turn, the faces, and a planar
// texture mapping of one repeat per 100 units.
#pragma once
#include <string>
#include <vector>

struct GenV3
{
    double x, y, z; // engine axes: y is up
};

GenV3 gen_sub(GenV3 a, GenV3 b);
GenV3 gen_cross(GenV3 a, GenV3 b);
double gen_dot(GenV3 a, GenV3 b);

struct GenFace
{
    GenV3 c[3]; // engine-stored corner order; (c1 - c0) x (c2 - c0) points to the side it is seen from
    int tex;
};

struct GenMesh
{
    std::vector<GenFace> faces;
    // A triangle, wound so its normal points along `inward`; a zero-area one is left out.
    void tri(GenV3 a, GenV3 b, GenV3 c, GenV3 inward, int tex);
    // A planar quad p0..p3 (in order round its edge) as two triangles facing along `inward`.
    void quad(GenV3 p0, GenV3 p1, GenV3 p2, GenV3 p3, GenV3 inward, int tex);
};

// The text mesh of `m` named `name`. The face lines' corner labels are written "A: 0" apart, or
// "A:0" glued when `glued` is set; `texof` gives each face's texture id (by default its own).
std::string gen_ascmesh(const char* name, const GenMesh& m, bool glued,
                        int (*texof)(const GenFace&) = nullptr);
