// spheresbody.h: the one body of the collision-sphere routines that the game's creatures and the
// demo's characters share: the two sphere files of a type, the placement of a creature's spheres
// on its animated body, and the per-frame pass. The type records differ, so the bodies take the
// record T with its fields noofspheres, spherevertices, spherespare, sphereradius, sphereanchor,
// spheregroup and scale, and the per-frame pass takes an ops object:
//   int count()           one past the highest creature slot
//   bool live(int c)      the creature in slot c has a type of 1 or more
//   void place(int c)     its spheres follow its body
//   void contacts(int c)  its touches of the others
//   void settle()         what the touches left pending, applied at the end
#pragma once
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/files.h"
#include "core/maths.h"
#include "core/oswin.h"

namespace spheresbody
{
inline void skipwords(FILE* f, int n)
{
    char w[256];
    for (int i = 0; i < n; i++) FILE_readtoken(f, w);
}

// One "A: 12" corner of a face line; also takes the joined "A:12".
inline void skipcorner(FILE* f)
{
    char w[64];
    FILE_readtoken(f, w);
    if (strlen(w) <= 2)
    {
        int v;
        FILE_readint(f, &v);
    }
}
} // namespace spheresbody

// "<name>col.txt": the vertices per sphere V, the sphere count S and a spare number. False (the
// type has no spheres) when the file is missing or names none.
template <class T> bool SPHERE_readcoltxt(T& t, const char* path)
{
    t.noofspheres = t.spherevertices = t.spherespare = 0;
    FILE* f = FILE_opentext(path);
    if (!f)
    {
        LOG_printf("\n WARNING : Cant find %s, the type has no spheres", path);
        return false;
    }
    int v = 0, s = 0, spare = 0;
    spheresbody::skipwords(f, 2);
    FILE_readint(f, &v);
    spheresbody::skipwords(f, 1);
    FILE_readint(f, &s);
    spheresbody::skipwords(f, 1);
    FILE_readint(f, &spare);
    fclose(f);
    t.spherespare = spare;
    if (v < 1 || s < 1) return false; // no spheres: the type never touches anything
    t.spherevertices = v;
    t.noofspheres = s;
    return true;
}

// "<name>col.asc" after its col.txt: each run of V vertices is one sphere (centre their mean,
// radius half the distance to the run's last vertex), its group the texture number of the last
// face line of its run, its anchor the vertex of the type's first frame nearest the centre.
// `nverts` is that frame's vertex count and `vertex(i, out)` gives vertex i. The sphere count
// is cut to what the file and the table hold.
template <class T, class Vertex>
void SPHERE_readcolasc(T& t, const char* txtpath, const char* ascpath, int nverts, Vertex vertex)
{
    const int maxspheres = (int)(sizeof t.sphereradius / sizeof t.sphereradius[0]);
    int v = t.spherevertices, s = t.noofspheres;
    t.noofspheres = 0;
    if (v < 1 || s < 1) return;
    FILE* f = FILE_opentext(ascpath);
    if (!f)
    {
        LOG_printf("\n WARNING : Cant find %s, the type has no spheres", ascpath);
        t.spherevertices = 0;
        return;
    }
    int n = 0, m = 0;
    spheresbody::skipwords(f, 5);
    FILE_readint(f, &n);
    spheresbody::skipwords(f, 1);
    FILE_readint(f, &m);
    spheresbody::skipwords(f, 2);
    if (n < 0) n = 0;
    if (m < 0) m = 0;
    // Every vertex line is at least eight tokens and every face line five, each token a character
    // and a blank: counts past what the file's bytes can hold are damage, not a mesh to size
    // buffers for.
    const long here = std::ftell(f);
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, here, SEEK_SET);
    if (2LL * (8LL * n + 5LL * m) - 1 > (long long)size)
    {
        LOG_printf(
            "\n WARNING : %s counts %d vertices and %d faces, more than its %ld bytes hold; the type has no "
            "spheres",
            ascpath, n, m, size);
        fclose(f);
        t.spherevertices = 0;
        return;
    }
    if (s > maxspheres)
    {
        LOG_printf("\n WARNING : %s names %d spheres, only %d kept", txtpath, s, maxspheres);
        s = maxspheres;
    }
    if ((long long)s * v > n)
    {
        LOG_printf("\n WARNING : %s needs %d x %d vertices, %s has %d", txtpath, s, v, ascpath, n);
        s = n / v;
    }
    std::vector<float> verts((size_t)n * 3);
    for (int i = 0; i < n; i++)
    {
        float x = 0, y = 0, z = 0;
        spheresbody::skipwords(f, 3);
        FILE_readfloat(f, &x);
        spheresbody::skipwords(f, 1);
        FILE_readfloat(f, &z);
        spheresbody::skipwords(f, 1);
        FILE_readfloat(f, &y);
        verts[(size_t)i * 3] = x * t.scale;
        verts[(size_t)i * 3 + 1] = y * t.scale;
        verts[(size_t)i * 3 + 2] = z * t.scale;
    }
    spheresbody::skipwords(f, 2);
    for (int i = 0; i < m; i++)
    {
        spheresbody::skipwords(f, 2);
        for (int k = 0; k < 3; k++) spheresbody::skipcorner(f);
    }
    std::vector<int> texids((size_t)m);
    for (int i = 0; i < m; i++)
    {
        spheresbody::skipwords(f, 2);
        FILE_readint(f, &texids[(size_t)i]);
        float uv;
        for (int k = 0; k < 6; k++) FILE_readfloat(f, &uv);
    }
    fclose(f);
    const int run = s > 0 ? m / s : 0;
    for (int k = 0; k < s; k++)
    {
        float c[3] = {0, 0, 0};
        for (int i = k * v; i < (k + 1) * v; i++)
            for (int q = 0; q < 3; q++) c[q] += verts[(size_t)i * 3 + q] / (float)v;
        const float* last = &verts[(size_t)((k + 1) * v - 1) * 3];
        float d[3] = {last[0] - c[0], last[1] - c[1], last[2] - c[2]};
        t.sphereradius[k] = 0.5f * sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        t.spheregroup[k] = run > 0 ? texids[(size_t)((k + 1) * run - 1)] : 0;
        float best = 5000.0f;
        int anchor = 0;
        for (int i = 0; i < nverts; i++)
        {
            float p[3];
            if (!vertex(i, p)) continue;
            float e[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
            float dist = sqrtf(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
            if (dist < best)
            {
                best = dist;
                anchor = i;
            }
        }
        t.sphereanchor[k] = anchor;
    }
    t.noofspheres = s;
}

// A creature's spheres on its body: the old centres kept, each centre its anchor vertex in frame
// `frame` (`anchor(frame, k, out)`), blended toward `next` by blend x 0.3333 and run ahead of
// `last` by the extrapolation factor, turned by the angles and moved to the position.
template <class T, class Anchor>
void SPHERE_placespheres(const T& t, float (*pos)[3], float (*old)[3], Anchor anchor, int frame, int next,
                         int last, float blend, float extrapolation, const int angles[3],
                         const double position[3])
{
    float m[3][3];
    MATHS_rotmatrixyxz(m, angles);
    for (int s = 0; s < t.noofspheres; s++)
    {
        for (int q = 0; q < 3; q++) old[s][q] = pos[s][q];
        float f[3], n[3], l[3];
        if (!anchor(frame, t.sphereanchor[s], f)) continue;
        if (blend != 0.0f && anchor(next, t.sphereanchor[s], n) && anchor(last, t.sphereanchor[s], l))
            for (int q = 0; q < 3; q++)
                f[q] = f[q] - (f[q] - n[q]) * blend * 0.3333f + ((f[q] - l[q]) + 0.001f) * extrapolation;
        MATHS_matrixvector(f, m);
        for (int q = 0; q < 3; q++) pos[s][q] = (float)(f[q] + position[q]);
    }
}

// Once a frame: every live creature's spheres follow its body, then each one's touches of the
// others, then what the touches left pending.
template <class Ops> void SPHERE_updatespheresover(Ops& ops)
{
    const int count = ops.count();
    for (int c = 1; c < count; c++)
        if (ops.live(c)) ops.place(c);
    for (int c = 1; c < count; c++)
        if (ops.live(c)) ops.contacts(c);
    ops.settle();
}
