// tessellation.cpp: the per-frame tessellated copies of animated room groups (faces near the eye
// split in four, neighbours stitched in two, midpoints displaced) and the moving reflections of
// reflective groups.
#include "render/tessellation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/maths.h"
#include "core/mesh.h"
#include "core/oswin.h"
#include "core/surface.h"
#include "core/creatures.h"
#include "core/globals.h"
#include "core/viewer.h"

float multieye[3];

float xwavenormal;
float zwavenormal;
float wavenormalstrength;
float ripplesize;
float ripplestrength;
float ripplegrow;
float rippleshrink;

float ripplelevel = 100.0f;
float ripplephase = 0.0f;
float xwavephase = 0.0f;
float zwavephase = 0.0f;
float rippleradius = 0.0f;

namespace
{
// A face is split when the eye is nearer than this many lengths of its first edge.
constexpr float NEARFACTOR = 10.0f;
// Indices are 16 bits: a group's tessellated copy never grows past this many vertices.
constexpr int MAXINDEXEDVERTICES = 65536;

int groupcount(const Mesh* m)
{
    return std::clamp(m->maxtextures, 0, MSH_MAXGROUPS);
}

// The surface record of a group's first texture, or null when the flags name no record.
const Surface* groupsurface(const Mesh* m, int g)
{
    int s = (m->texflags[g] >> 24) & 0xff;
    return s < MAXSURFACES ? &surfacestatics[s] : nullptr;
}

bool hasbuffers(const Mesh* m, int g)
{
    return m->screentessellation[g] && m->tessfacesbuffer[g] && m->tessrvertices[g] && m->tessrnormals[g] &&
           m->tessadjfaces[g] && m->tessedface[g] && m->stitchedface[g];
}

// One group's tessellation arrays, for the split routines.
struct TessGroup
{
    Mesh* mesh;
    int g;
    uint16_t* f;        // three indices a face
    int32_t* adj;       // neighbour reference across each edge
    uint8_t* split;     // per index position: split this pass
    uint8_t* stitched;  // per index position: made by a stitch this pass
    Float3* pos;        // world positions
    Float3* nrm;        // normals
    TLVertex* tl;       // colours and texture coordinates
    int animation;      // the surface's kind
    float displacement; // the surface's amount
};

TessGroup tessgroup(Mesh* m, int g)
{
    const Surface* s = groupsurface(m, g);
    return {m,
            g,
            m->tessfacesbuffer[g],
            m->tessadjfaces[g],
            m->tessedface[g],
            m->stitchedface[g],
            m->tessrvertices[g],
            m->tessrnormals[g],
            m->screentessellation[g],
            s ? s->animation : 0,
            s ? s->animationamount : 0.0f};
}

void markface(uint8_t* marks, int p, uint8_t value)
{
    marks[p] = marks[p + 1] = marks[p + 2] = value;
}

Float3 midpoint(const Float3& a, const Float3& b)
{
    // Sums are formed the same way from either side of an edge, so both sides agree exactly.
    return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
}

// The normal of a new vertex on an edge: the ends' mean, nudged off zero, L1-normalised.
Float3 edgenormal(const Float3& na, const Float3& nb)
{
    float n[3] = {(na.x + nb.x) * 0.5f + 0.01f, (na.y + nb.y) * 0.5f + 0.01f, (na.z + nb.z) * 0.5f + 0.01f};
    MATHS_normalisel1(n);
    return {n[0], n[1], n[2]};
}

// A new vertex at the middle of the edge between vertices i and j, with their mean texture
// coordinates (both pairs).
void makeedgevertex(TessGroup& t, int v, int i, int j)
{
    t.pos[v] = midpoint(t.pos[i], t.pos[j]);
    t.nrm[v] = edgenormal(t.nrm[i], t.nrm[j]);
    TLVertex r = t.tl[i];
    r.u1 = (t.tl[i].u1 + t.tl[j].u1) * 0.5f;
    r.v1 = (t.tl[i].v1 + t.tl[j].v1) * 0.5f;
    r.u2 = (t.tl[i].u2 + t.tl[j].u2) * 0.5f;
    r.v2 = (t.tl[i].v2 + t.tl[j].v2) * 0.5f;
    r.specular = 0xFF000000u;
    t.tl[v] = r;
    // Hidden like the more hidden of its ends.
    if (uint8_t* levels = t.mesh->tessshrouded[t.g]) levels[v] = std::max(levels[i], levels[j]);
}

bool samevertex(const TessGroup& t, int i, int j)
{
    return i == j || MULTI_samepoint(t.pos[i], t.pos[j]);
}

// The edge of face q that points at face p and joins the positions of vertices i and j (either
// way round), or -1.
int edgeback(const TessGroup& t, int q, int p, int i, int j)
{
    for (int e = 0; e < 3; e++)
    {
        if (t.adj[q + e] != p) continue;
        int a = t.f[q + e], b = t.f[q + (e + 1) % 3];
        if ((samevertex(t, a, i) && samevertex(t, b, j)) || (samevertex(t, a, j) && samevertex(t, b, i)))
            return e;
    }
    return -1;
}

// The edge of face q that points at face p and has vertex v (by index or position) at one end,
// or -1.
int edgebackat(const TessGroup& t, int q, int p, int v)
{
    for (int e = 0; e < 3; e++)
        if (t.adj[q + e] == p && (samevertex(t, t.f[q + e], v) || samevertex(t, t.f[q + (e + 1) % 3], v)))
            return e;
    return -1;
}

// Points face q's edge that joins vertices i and j, and points at face from, at face to instead.
void repoint(TessGroup& t, int q, int from, int to, int i, int j)
{
    if (q < 0) return;
    int e = edgeback(t, q, from, i, j);
    if (e >= 0) t.adj[q + e] = to;
}

// The displacement of a midpoint along its normal, by the surface's kind.
float displacementsign(int animation, float pulse)
{
    switch (animation)
    {
    case SANIM_IN:
        return -1.0f;
    case SANIM_OUT:
        return 1.0f;
    case SANIM_RANDOM:
    case SANIM_WATER:
        return 0.0f;
    case SANIM_PULSEOUT:
        return 1.0f + pulse;
    case SANIM_PULSEIN:
        return -1.0f + pulse;
    default:
        return animation >= SANIM_PULSEINOUT ? pulse : 0.0f;
    }
}

// One outer half of a split face's edge: the corner face holding it, its edge number and the
// corner vertex at its end.
struct Half
{
    int face, edge, end;
};

// Finds, among the sub-faces of the split face n, the one that points back at face p and holds
// vertex v (by index or by position); returns its index position, or -1.
int MULTI_linkneighbour(const TessGroup& t, int n, int p, int v)
{
    for (int k = 0; k < 3; k++)
    {
        int q = t.adj[n + k];
        if (q < 0) continue;
        bool back = t.adj[q] == p || t.adj[q + 1] == p || t.adj[q + 2] == p;
        if (!back) continue;
        for (int c = 0; c < 3; c++)
            if (samevertex(t, t.f[q + c], v)) return q;
    }
    return -1;
}

// Splits the whole neighbour n of face p in two at the middle of their shared edge (p's edge
// from vertex e0 to e1, midpoint vertex m, outer halves h[0] at e0 and h[1] at e1). The new half
// is written at index position *ic; a seam (the neighbour's edge vertices are not p's) gets a
// vertex of its own at *vc. Returns that vertex, m when shared, or -1 when n has no edge back.
int MULTI_stitchneighbour(TessGroup& t, int p, int n, int e0, int e1, int m, const Half h[2], int* ic,
                          int* vc)
{
    int j = edgeback(t, n, p, e0, e1);
    if (j < 0) return -1;
    int a = t.f[n + j], b = t.f[n + (j + 1) % 3], o = t.f[n + (j + 2) % 3];
    int xb = t.adj[n + (j + 1) % 3]; // across b-o
    int xa = t.adj[n + (j + 2) % 3]; // across o-a
    int mid = m;
    if (!((a == e0 && b == e1) || (a == e1 && b == e0)))
    {
        mid = (*vc)++;
        makeedgevertex(t, mid, a, b);
        t.pos[mid] = t.pos[m];
    }
    int n2 = *ic;
    *ic += 3;
    // a is at p's e0 or at its e1: the half of n that holds a lies against the half of p there.
    const Half& ha = samevertex(t, a, e0) ? h[0] : h[1];
    const Half& hb = samevertex(t, a, e0) ? h[1] : h[0];
    t.f[n] = (uint16_t)a;
    t.f[n + 1] = (uint16_t)mid;
    t.f[n + 2] = (uint16_t)o;
    t.adj[n] = ha.face;
    t.adj[n + 1] = n2;
    t.adj[n + 2] = xa;
    t.f[n2] = (uint16_t)mid;
    t.f[n2 + 1] = (uint16_t)b;
    t.f[n2 + 2] = (uint16_t)o;
    t.adj[n2] = hb.face;
    t.adj[n2 + 1] = xb;
    t.adj[n2 + 2] = n;
    repoint(t, xb, n, n2, b, o);
    t.adj[ha.face + ha.edge] = n;
    t.adj[hb.face + hb.edge] = n2;
    markface(t.split, n2, 0);
    markface(t.stitched, n, 1);
    markface(t.stitched, n2, 1);
    return mid;
}

// Moves the midpoint of edge (i, j) along its normal by the surface's displacement.
void MULTI_displacemidpoints(TessGroup& t, int m, float passfactor)
{
    float s = displacementsign(t.animation, t.mesh->tesspulse[t.g]) * t.displacement * passfactor * 0.1f;
    const Float3& n = t.nrm[m];
    t.pos[m].x += s * n.x;
    t.pos[m].y += s * n.y;
    t.pos[m].z += s * n.z;
}

// Copies group g as loaded into its tessellation arrays.
void rebuildgroup(Mesh* m, int g)
{
    int nf = std::max(m->texfacecount[g], 0), nv = std::max(m->texvertcount[g], 0);
    m->tessindexcount[g] = 3 * nf;
    m->tessvertcount[g] = nv;
    if (m->rfaces[g] && nf > 0) std::memcpy(m->tessfacesbuffer[g], m->rfaces[g], sizeof(uint16_t) * 3 * nf);
    int first = m->firstface[g];
    for (int i = 0; i < 3 * nf; i++)
    {
        // The cache file's neighbour lies in this group when it is one of the group's faces;
        // anything else is no neighbour.
        int ref = -1;
        if (m->adjfaces)
        {
            int64_t n = m->adjfaces[first + i];
            int64_t r = 3 * n - first;
            if (n >= 0 && r >= 0 && r < 3 * nf) ref = (int)r;
        }
        m->tessadjfaces[g][i] = ref;
    }
    std::memset(m->tessedface[g], 0, (size_t)(3 * nf));
    std::memset(m->stitchedface[g], 0, (size_t)(3 * nf));
    const Float3* src = m->vertices ? m->vertices + m->firstvertex[g] : nullptr;
    for (int v = 0; v < nv; v++)
    {
        m->tessrvertices[g][v] = src ? src[v] : Float3{0, 0, 0};
        m->tessrnormals[g][v] = m->normal[g] ? m->normal[g][v] : Float3{0, 0, 0};
        TLVertex t{};
        if (m->verticesbuffer[g])
        {
            const TLVertex& b = m->verticesbuffer[g][v];
            t.diffuse = b.diffuse;
            t.u1 = b.u1;
            t.v1 = b.v1;
            t.u2 = b.u2;
            t.v2 = b.v2;
        }
        t.specular = 0xFF000000u;
        m->screentessellation[g][v] = t;
    }
    if (m->tessshrouded[g] && m->shrouded[g] && nv > 0)
        std::memcpy(m->tessshrouded[g], m->shrouded[g], (size_t)nv);
}

bool validface(const Mesh* m, int g, int face, int ic)
{
    (void)m;
    (void)g;
    return face >= 0 && 3 * (int64_t)face + 2 < ic;
}
} // namespace

int MULTI_vertexcapacity(const Mesh* mesh, int g)
{
    if (g < 0 || g >= MSH_MAXGROUPS || !mesh->screentessellation[g]) return 0;
    return 2 * (mesh->tessmaxvertices[g] + 3);
}

int MULTI_samepoint(const Float3& a, const Float3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z ? 1 : 0;
}

bool MULTI_nearenough(const Float3& a, const Float3& b, const Float3& c, float factor, const float eye[3])
{
    float cx = (a.x + b.x + c.x) * 0.3333f, cy = (a.y + b.y + c.y) * 0.3333f,
          cz = (a.z + b.z + c.z) * 0.3333f;
    float d = std::fabs(eye[0] - cx) + std::fabs(eye[1] - cy) + std::fabs(eye[2] - cz);
    float edge = std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z);
    return d < factor * edge;
}

void MULTI_initialisescreentessellation(Mesh* mesh, float scale)
{
    mesh->tessellatedmesh = 0;
    for (int g = 0; g < MSH_MAXGROUPS; g++)
    {
        mesh->tessellated[g] = 0;
        mesh->tesspasses[g] = 0;
    }
    for (int g = 0; g < groupcount(mesh); g++)
    {
        const Surface* s = groupsurface(mesh, g);
        if (!s || s->animation <= 0 || mesh->texvertcount[g] <= 0 || mesh->texfacecount[g] <= 0) continue;
        int v = (int)((float)mesh->texvertcount[g] * scale), f = (int)((float)mesh->texfacecount[g] * scale);
        // The copy starts as the whole group, so buffers smaller than it cannot hold one.
        if (v < mesh->texvertcount[g] || f < mesh->texfacecount[g]) continue;
        mesh->tesspasses[g] = 1;
        mesh->screentessellation[g] =
            (TLVertex*)oswin_malloc("mesh->screentessellation[n]", sizeof(TLVertex) * 2 * (size_t)v);
        mesh->tessfacesbuffer[g] =
            (uint16_t*)oswin_malloc("mesh->tessfacesbuffer[n]", sizeof(uint16_t) * 3 * (size_t)f);
        mesh->tessrvertices[g] =
            (Float3*)oswin_malloc("mesh->tessrvertices[n]", sizeof(Float3) * 2 * (size_t)v);
        mesh->tessrnormals[g] =
            (Float3*)oswin_malloc("mesh->tessrnormals[n]", sizeof(Float3) * 2 * (size_t)v);
        mesh->tessadjfaces[g] =
            (int32_t*)oswin_malloc("mesh->tessadjfaces[n]", sizeof(int32_t) * 3 * (size_t)f);
        mesh->tessedface[g] = (uint8_t*)oswin_malloc("mesh->tessedface[n]", 3 * (size_t)f);
        mesh->stitchedface[g] = (uint8_t*)oswin_malloc("mesh->stitchedface[n]", 3 * (size_t)f);
        mesh->tessmaxvertices[g] = v - 3;
        mesh->tessmaxfaces[g] = f - 4;
        mesh->tessvertcount[g] = 0;
        mesh->tessindexcount[g] = 0;
        // A group whose arrays could not all be had is drawn untessellated.
        if (!hasbuffers(mesh, g)) continue;
        mesh->tessellated[g] = 1;
        mesh->tessellatedmesh = 1;
    }
}

void MULTI_initialisescreentessellationfree(Mesh* mesh)
{
    for (int g = 0; g < MSH_MAXGROUPS; g++)
    {
        void** arrays[] = {(void**)&mesh->screentessellation[g], (void**)&mesh->tessfacesbuffer[g],
                           (void**)&mesh->tessrvertices[g],      (void**)&mesh->tessrnormals[g],
                           (void**)&mesh->tessadjfaces[g],       (void**)&mesh->tessedface[g],
                           (void**)&mesh->stitchedface[g]};
        // The shroud levels of the copy are sized by these arrays and go with them.
        if (mesh->tessshrouded[g]) oswin_free(mesh->tessshrouded[g]);
        mesh->tessshrouded[g] = nullptr;
        for (void** a : arrays)
        {
            if (*a) oswin_free(*a);
            *a = nullptr;
        }
        mesh->tessvertcount[g] = 0;
        mesh->tessindexcount[g] = 0;
        mesh->tessellated[g] = 0;
    }
    mesh->tessellatedmesh = 0;
}

void MULTI_subdivideface(Mesh* mesh, int g, const float eye[3], int face, int* indexcount, int* vertcount,
                         float passfactor)
{
    const int ic0 = *indexcount;
    int ic = ic0, vc = *vertcount;
    if (mesh->tessmaxfaces[g] < ic || mesh->tessmaxvertices[g] < vc || vc + 6 > MAXINDEXEDVERTICES) return;
    if (!validface(mesh, g, face, ic)) return;
    TessGroup t = tessgroup(mesh, g);
    int p = 3 * face;
    if (t.stitched[p] || t.split[p]) return;
    int a = t.f[p], b = t.f[p + 1], c = t.f[p + 2];
    if (!MULTI_nearenough(t.pos[a], t.pos[b], t.pos[c], NEARFACTOR, eye)) return;

    // Midpoints m[k] of edges k: 0 a-b, 1 b-c, 2 c-a.
    const int corner[3] = {a, b, c};
    int m[3] = {vc, vc + 1, vc + 2};
    for (int k = 0; k < 3; k++) makeedgevertex(t, m[k], corner[k], corner[(k + 1) % 3]);
    vc += 3;
    int old[3] = {t.adj[p], t.adj[p + 1], t.adj[p + 2]};

    // Corner faces (a, m0, m2), (m0, b, m1), (m2, m1, c); the face itself becomes (m0, m1, m2).
    int f0 = ic, f1 = ic + 3, f2 = ic + 6;
    ic += 9;
    const uint16_t faces[4][3] = {{(uint16_t)a, (uint16_t)m[0], (uint16_t)m[2]},
                                  {(uint16_t)m[0], (uint16_t)b, (uint16_t)m[1]},
                                  {(uint16_t)m[2], (uint16_t)m[1], (uint16_t)c},
                                  {(uint16_t)m[0], (uint16_t)m[1], (uint16_t)m[2]}};
    const int at[4] = {f0, f1, f2, p};
    for (int i = 0; i < 4; i++)
    {
        for (int k = 0; k < 3; k++) t.f[at[i] + k] = faces[i][k];
        markface(t.split, at[i], 1);
        markface(t.stitched, at[i], 0);
    }
    // Inner edges: each corner face against the centre.
    t.adj[f0 + 1] = p;
    t.adj[f1 + 2] = p;
    t.adj[f2] = p;
    t.adj[p] = f1;
    t.adj[p + 1] = f2;
    t.adj[p + 2] = f0;
    // Outer halves of each old edge, at its first and at its second end.
    const Half halves[3][2] = {{{f0, 0, a}, {f1, 0, b}}, {{f1, 1, b}, {f2, 1, c}}, {{f2, 2, c}, {f0, 2, a}}};

    int linked[3] = {-1, -1, -1}; // a split neighbour's own midpoint of the shared edge
    int stitchvertex[3] = {-1, -1, -1};
    bool neighbour[3] = {false, false, false};
    for (int k = 0; k < 3; k++)
    {
        const Half* h = halves[k];
        int e0 = corner[k], e1 = corner[(k + 1) % 3];
        int n = old[k];
        if (n < 0 || n + 2 >= ic0 || n == p)
        {
            t.adj[h[0].face + h[0].edge] = -1;
            t.adj[h[1].face + h[1].edge] = -1;
            continue;
        }
        if (t.split[n])
        {
            // Already split: each half meets the neighbour's sub-face at the same end.
            for (int s = 0; s < 2; s++)
            {
                int q = MULTI_linkneighbour(t, n, p, h[s].end);
                t.adj[h[s].face + h[s].edge] = q;
                if (q < 0) continue;
                int e = edgebackat(t, q, p, h[s].end);
                if (e < 0)
                {
                    t.adj[h[s].face + h[s].edge] = -1;
                    continue;
                }
                t.adj[q + e] = h[s].face;
                neighbour[k] = true;
                int u = t.f[q + e], w = t.f[q + (e + 1) % 3];
                linked[k] = samevertex(t, u, h[s].end) ? w : u;
            }
            continue;
        }
        int qa = t.f[n], qb = t.f[n + 1], qc = t.f[n + 2];
        if (t.stitched[n] || !MULTI_nearenough(t.pos[qa], t.pos[qb], t.pos[qc], NEARFACTOR, eye))
        {
            int sv = MULTI_stitchneighbour(t, p, n, e0, e1, m[k], h, &ic, &vc);
            if (sv < 0)
            {
                t.adj[h[0].face + h[0].edge] = -1;
                t.adj[h[1].face + h[1].edge] = -1;
                continue;
            }
            neighbour[k] = true;
            if (sv != m[k]) stitchvertex[k] = sv;
            continue;
        }
        // Near enough and not split yet: it splits later in the pass and links to these halves.
        t.adj[h[0].face + h[0].edge] = n;
        t.adj[h[1].face + h[1].edge] = n;
        neighbour[k] = true;
    }

    // Only midpoints of edges shared with a neighbour move, so an open border stays in place; a
    // water surface lies flat. Where the neighbour is already split its midpoint holds, so a seam
    // whose two sides have different normals still closes.
    for (int k = 0; k < 3; k++)
    {
        if (!neighbour[k]) continue;
        if (linked[k] >= 0)
            t.pos[m[k]] = t.pos[linked[k]];
        else if (t.animation != SANIM_WATER)
            MULTI_displacemidpoints(t, m[k], passfactor);
        if (stitchvertex[k] >= 0) t.pos[stitchvertex[k]] = t.pos[m[k]];
    }
    *indexcount = ic;
    *vertcount = vc;
}

void MULTI_screentessellation(Mesh* mesh)
{
    const Viewer& v = viewer[playerno];
    multieye[0] = v.position[0];
    multieye[1] = v.position[1];
    multieye[2] = v.position[2];
    int ng = groupcount(mesh);
    for (int g = 0; g < ng; g++)
        if (mesh->tessellated[g] > 0 && hasbuffers(mesh, g)) rebuildgroup(mesh, g);
    for (int g = 0; g < ng; g++)
    {
        if (mesh->tessellated[g] <= 0 || !hasbuffers(mesh, g)) continue;
        const Surface* s = groupsurface(mesh, g);
        mesh->tesspulse[g] = MATHS_sin(s ? s->phase : 0);
        int ic = mesh->tessindexcount[g], vc = mesh->tessvertcount[g];
        for (int pass = 0; pass < mesh->tesspasses[g]; pass++)
        {
            int faces = ic / 3;
            for (int f = 0; f < faces; f++) MULTI_subdivideface(mesh, g, multieye, f, &ic, &vc, 1.0f);
            std::memset(mesh->tessedface[g], 0, (size_t)ic);
            std::memset(mesh->stitchedface[g], 0, (size_t)ic);
        }
        mesh->tessindexcount[g] = ic;
        mesh->tessvertcount[g] = vc;
    }
}

void MULTI_reflectvector(float out[3], const float eye[3], const float point[3], const float normal[3])
{
    float v[3] = {eye[0] - point[0], eye[1] - point[1], eye[2] - point[2]};
    MATHS_normalise(v);
    float d = 2.0f * (v[0] * normal[0] + v[1] * normal[1] + v[2] * normal[2]);
    for (int i = 0; i < 3; i++) out[i] = d * normal[i] - v[i];
}

void MULTI_animatereflections(Mesh* mesh)
{
    ripplelevel = std::min(ripplelevel + 1.0f, 200.0f);
    ripplephase -= 0.3f;
    xwavephase += 0.03f + 0.005f * (float)(std::rand() % 10);
    zwavephase += 0.05f + 0.005f * (float)(std::rand() % 10);
    const Viewer& eye = viewer[playerno];
    float cx = 110.0f, cz = 1500.0f;
    int follow = eye.follow;
    if (follow > 0 && follow < CREATURE_MAXCREATURES)
    {
        const Creature& c = cc[follow];
        cx = (float)c.position[0];
        cz = (float)c.position[2];
        if (c.position[0] == c.oldposition[0] && c.position[2] == c.oldposition[2])
            rippleradius += 0.5f;
        else
        {
            rippleradius = 15.0f;
            ripplelevel -= 5.0f;
        }
    }
    ripplelevel = std::max(ripplelevel, 30.0f);

    for (int g = 0; g < groupcount(mesh); g++)
    {
        if (mesh->multitexmode[g] != 2 || mesh->tessellated[g] <= 0 || !hasbuffers(mesh, g)) continue;
        for (int k = 0; k < mesh->tessvertcount[g]; k++)
        {
            const Float3& p = mesh->tessrvertices[g][k];
            float d[3] = {p.x - cx, 0.01f, p.z - cz};
            float r = 0.5f * std::sqrt(d[0] * d[0] + d[2] * d[2]);
            MATHS_normalise(d);
            float w[3] = {std::sin(p.x * xwavenormal + xwavephase), wavenormalstrength,
                          std::sin(r * zwavenormal + zwavephase)};
            MATHS_normalise(w);
            float s = std::sin((r + ripplephase) * 0.25f);
            float rr[3] = {s * d[0], r > rippleradius ? 300.0f : ripplelevel, s * d[2]};
            MATHS_normalise(rr);
            float n[3] = {w[0] + rr[0], w[1] + rr[1], w[2] + rr[2]};
            MATHS_normalise(n);
            float point[3] = {p.x, p.y, p.z}, f[3];
            MULTI_reflectvector(f, eye.position, point, n);
            TLVertex& t = mesh->screentessellation[g][k];
            t.v1 = 1.0f - f[1];
            float flat[3] = {f[0], 0.0f, f[2]};
            MATHS_normalise(flat);
            t.u1 = MATHS_xzangle(flat) / 4096.0f;
            t.u2 = t.u1;
            t.v2 = (n[2] + n[0]) * 10.0f + 0.5f;
        }
    }
}
