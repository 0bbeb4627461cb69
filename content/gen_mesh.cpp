// gen_mesh.cpp: triangle lists and their text meshes for the sample generators.
#include "gen_mesh.h"

#include <cmath>
#include <utility>

#include "gen.h"

GenV3 gen_sub(GenV3 a, GenV3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
GenV3 gen_cross(GenV3 a, GenV3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double gen_dot(GenV3 a, GenV3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

void GenMesh::tri(GenV3 a, GenV3 b, GenV3 c, GenV3 inward, int tex)
{
    GenV3 n = gen_cross(gen_sub(b, a), gen_sub(c, a));
    if (gen_dot(n, n) < 1e-9) return;
    if (gen_dot(n, inward) < 0) std::swap(b, c);
    faces.push_back({{a, b, c}, tex});
}

void GenMesh::quad(GenV3 p0, GenV3 p1, GenV3 p2, GenV3 p3, GenV3 inward, int tex)
{
    tri(p0, p1, p2, inward, tex);
    tri(p0, p2, p3, inward, tex);
}

std::string gen_ascmesh(const char* name, const GenMesh& m, bool glued, int (*texof)(const GenFace&))
{
    std::string s = gen_fmt("Named Object: \"%s\"\n", name);
    int nf = (int)m.faces.size();
    s += gen_fmt("Tri-mesh, Vertices: %d    Faces: %d\n", nf * 3, nf);
    s += "Vertex list:\n";
    int v = 0;
    for (const GenFace& f : m.faces)
        for (const GenV3& p : f.c)
        {
            // The file's Y slot holds the engine's z, its Z slot the engine's y.
            s += gen_fmt("Vertex %d: X: %f Y: %f Z: %f\n", v++, p.x, p.z, p.y);
        }
    s += "Face list:\n";
    // Stored order is (A, C, B): file A = stored 0, file B = stored 2, file C = stored 1.
    for (int i = 0; i < nf; i++)
        s += glued ? gen_fmt("Face %d: A:%d B:%d C:%d\n", i, 3 * i, 3 * i + 2, 3 * i + 1)
                   : gen_fmt("Face %d: A: %d B: %d C: %d\n", i, 3 * i, 3 * i + 2, 3 * i + 1);
    for (int i = 0; i < nf; i++)
    {
        const GenFace& f = m.faces[i];
        // Planar mapping, 1 repeat per 100 units, on the two axes the face spreads over most.
        GenV3 n = gen_cross(gen_sub(f.c[1], f.c[0]), gen_sub(f.c[2], f.c[0]));
        double uv[3][2];
        for (int c = 0; c < 3; c++)
        {
            const GenV3& p = f.c[c];
            if (std::fabs(n.y) >= std::fabs(n.x) && std::fabs(n.y) >= std::fabs(n.z))
                uv[c][0] = p.x / 100.0, uv[c][1] = p.z / 100.0;
            else if (std::fabs(n.x) >= std::fabs(n.z))
                uv[c][0] = p.z / 100.0, uv[c][1] = p.y / 100.0;
            else
                uv[c][0] = p.x / 100.0, uv[c][1] = p.y / 100.0;
        }
        // File corner A is stored 0, B stored 2, C stored 1.
        s += gen_fmt("Texture %d: %d %f %f %f %f %f %f\n", i, texof ? texof(f) : f.tex, uv[0][0], uv[0][1],
                     uv[2][0], uv[2][1], uv[1][0], uv[1][1]);
    }
    return s;
}
