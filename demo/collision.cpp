// collision.cpp: the demo's collision with room geometry: its segment-against-triangle test by
// angle sums, the face adjacency it caches in ".col" files, and the floor queries. There is no
// block grid: every query walks the faces of one room mesh in face order.
#include "demo/demo.h"
#include "core/oswin.h"

#include <algorithm>
#include <cmath>

namespace demo
{
namespace
{
void sub(double* out, const double* a, const double* b)
{
    for (int i = 0; i < 3; i++) out[i] = a[i] - b[i];
}

double dot(const double* a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The unit vector from h to p; false when the two points coincide (no direction).
bool unitto(double* out, const double* h, const double* p)
{
    sub(out, p, h);
    double len = std::sqrt(dot(out, out));
    if (!(len > 1e-12)) return false;
    for (int i = 0; i < 3; i++) out[i] /= len;
    return true;
}

double angle(const double* u, const double* v)
{
    return std::acos(std::clamp(dot(u, v), -1.0, 1.0));
}
} // namespace

int MATHS_segmenttriangledouble(const double p[3], const double q[3], const double a[3], const double b[3],
                                const double c[3], double hit[3])
{
    double ab[3], ac[3], n[3], pq[3];
    sub(ab, b, a);
    sub(ac, c, a);
    n[0] = ab[1] * ac[2] - ab[2] * ac[1];
    n[1] = ab[2] * ac[0] - ab[0] * ac[2];
    n[2] = ab[0] * ac[1] - ab[1] * ac[0];
    double len = std::sqrt(dot(n, n));
    if (len > 0)
        for (double& x : n) x /= len;
    sub(pq, q, p);
    double d = dot(n, pq);
    // Parallel to the plane (a zero-area triangle has a zero normal and lands here too).
    if (!std::isfinite(d) || (long long)(d * 10000.0) == 0) return 0;
    double t = -(dot(n, p) - dot(n, a)) / d;
    for (int i = 0; i < 3; i++) hit[i] = p[i] + t * pq[i];
    if (!(t >= 0.0 && t <= 1.0)) return 0;
    double ua[3], ub[3], uc[3];
    // A hit exactly on a corner has no direction to it: it counts as on the edge.
    if (!unitto(ua, hit, a) || !unitto(ub, hit, b) || !unitto(uc, hit, c)) return 1;
    double sum = (angle(ua, ub) + angle(ub, uc) + angle(uc, ua)) * 57.29577791868205 - 360.0;
    if (!std::isfinite(sum)) return 0;
    return (int)sum == 0 ? 1 : 0;
}

bool COLL_facecorners(const ::Mesh* mesh, int f, double a[3], double b[3], double c[3])
{
    if (!mesh || !mesh->truefaces || f < 0 || f >= mesh->nooffaces) return false;
    double* out[3] = {a, b, c};
    for (int k = 0; k < 3; k++)
    {
        uint32_t v = mesh->truefaces[3 * f + k];
        if (v >= (uint32_t)mesh->noofvertices) return false;
        out[k][0] = mesh->vertices[v].x;
        out[k][1] = mesh->vertices[v].y;
        out[k][2] = mesh->vertices[v].z;
    }
    return true;
}

void COLL_buildadjacency(::Mesh* mesh)
{
    if (!mesh) return;
    if (mesh->adjfaces) MSH_adjfacesfree(mesh);
    const int nf = mesh->nooffaces;
    if (nf <= 0 || !mesh->truefaces || !mesh->vertices) return;
    mesh->adjfaces = (int32_t*)oswin_malloc("mesh->adjfaces", sizeof(int32_t) * 3 * nf);
    if (!mesh->adjfaces) return;
    auto pos = [&](int f, int k) -> const Float3*
    {
        uint32_t v = mesh->truefaces[3 * f + k];
        return v < (uint32_t)mesh->noofvertices ? &mesh->vertices[v] : nullptr;
    };
    auto same = [](const Float3* a, const Float3* b)
    { return a && b && a->x == b->x && a->y == b->y && a->z == b->z; };
    // Edges A-B, B-C and A-C; the neighbour is the first other face, in face order and across
    // every group, with two corners at exactly the edge's two positions.
    static const int ends[3][2] = {{0, 1}, {1, 2}, {0, 2}};
    for (int f = 0; f < nf; f++)
        for (int e = 0; e < 3; e++)
        {
            int found = -1;
            const Float3* P = pos(f, ends[e][0]);
            const Float3* Q = pos(f, ends[e][1]);
            for (int h = 0; h < nf && found < 0 && P && Q; h++)
            {
                if (h == f) continue;
                bool hasp = false, hasq = false;
                for (int k = 0; k < 3; k++)
                {
                    hasp = hasp || same(pos(h, k), P);
                    hasq = hasq || same(pos(h, k), Q);
                }
                if (hasp && hasq) found = h;
            }
            mesh->adjfaces[3 * f + e] = found;
        }
}

int COLL_floorroom(int room, float point[3])
{
    if (room < 0 || room >= MAXROOMS || !::Room[room].mesh) return -1;
    const ::Mesh* mesh = ::Room[room].mesh;
    double p[3] = {point[0], point[1] + 10000.0, point[2]};
    double q[3] = {point[0], point[1] - 10000.0, point[2]};
    double a[3], b[3], c[3], h[3];
    for (int f = 0; f < mesh->nooffaces; f++)
    {
        if (!COLL_facecorners(mesh, f, a, b, c)) continue;
        if (demo::MATHS_segmenttriangledouble(p, q, a, b, c, h))
        {
            for (int i = 0; i < 3; i++) point[i] = (float)h[i];
            return f;
        }
    }
    return -1;
}
} // namespace demo
