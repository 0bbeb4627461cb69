// facetree.cpp: the face-box trees of the room meshes. Each face gets a box grown past its corners
// by more than the segment-triangle test's own slack, so a segment that misses the box cannot hit
// the face; the boxes are split in halves along their widest spread down to a few faces a leaf,
// and a search walks only the nodes whose boxes the segment meets.
#include "world/facetree.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/oswin.h"

namespace
{
// The segment-triangle test takes a crossing for a hit while its three corner angles add up to
// within a degree of a full turn, which reaches about 0.0022 of an edge's length outside the
// edge; the crossing point itself carries float rounding of the coordinates' size. The boxes
// are grown by well over both: a share of the face's longest edge and a share of the size of
// its coordinates, and each search adds the same share of its segment's coordinates.
constexpr double EDGESHARE = 0.01;
constexpr double ROUNDINGSHARE = 1e-5;
constexpr int LEAFFACES = 4;
constexpr int MAXDEPTH = 64; // the halves keep the tree balanced: 2^64 faces would not reach it

struct FaceTreeNode
{
    float lo[3], hi[3];
    int32_t first; // leaf: first entry in the face order; inner node: its first child (then first + 1)
    int32_t count; // faces of a leaf; 0 for an inner node
};

struct FaceTree
{
    // The mesh as the tree was built from it; a search in any other state answers -1.
    const Mesh* mesh;
    const Float3* vertices;
    const uint32_t* truefaces;
    int32_t nooffaces, noofvertices;
    int32_t moved; // vertices moved since the build

    FaceTreeNode* nodes; // node 0 the root; none when no face has a box
    int32_t noofnodes;
    int32_t* order; // face numbers in leaf order
    float* boxes;   // six per entry of order: lo x, y, z, hi x, y, z
    int32_t noofentries;
    int32_t* loose; // faces with a corner that is not a finite number: tested by every search
    int32_t noofloose;
};

FaceTree facetree[MSH_MAXROOMMESHES];

// The tree built from `mesh` as it stands, or null.
FaceTree* treeof(const Mesh* mesh)
{
    const uintptr_t at = (uintptr_t)mesh, base = (uintptr_t)&roommesh[0];
    if (!mesh || at < base || at >= base + sizeof(roommesh) || (at - base) % sizeof(Mesh) != 0)
        return nullptr;
    FaceTree* t = &facetree[(at - base) / sizeof(Mesh)];
    if (t->mesh != mesh || t->vertices != mesh->vertices || t->truefaces != mesh->truefaces ||
        t->nooffaces != mesh->nooffaces || t->noofvertices != mesh->noofvertices)
        return nullptr;
    return t;
}

float below(double v)
{
    float f = (float)v;
    if ((double)f > v) f = std::nextafter(f, -INFINITY);
    return f;
}

float above(double v)
{
    float f = (float)v;
    if ((double)f < v) f = std::nextafter(f, INFINITY);
    return f;
}

struct Builder
{
    std::vector<int32_t> faces;    // faces with boxes, reordered into leaves
    std::vector<float> boxes;      // six per face number
    std::vector<double> centres;   // three per face number
    FaceTreeNode* nodes = nullptr; // room for 2 x faces - 1 nodes
    int32_t noofnodes = 0;

    // Fills node n with the faces faces[first .. first + count).
    void build(int32_t n, int32_t first, int32_t count)
    {
        FaceTreeNode& node = nodes[n];
        double clo[3] = {INFINITY, INFINITY, INFINITY}, chi[3] = {-INFINITY, -INFINITY, -INFINITY};
        for (int a = 0; a < 3; a++) node.lo[a] = INFINITY, node.hi[a] = -INFINITY;
        for (int32_t i = first; i < first + count; i++)
        {
            const float* b = &boxes[6 * faces[i]];
            const double* c = &centres[3 * faces[i]];
            for (int a = 0; a < 3; a++)
            {
                node.lo[a] = std::min(node.lo[a], b[a]);
                node.hi[a] = std::max(node.hi[a], b[3 + a]);
                clo[a] = std::min(clo[a], c[a]);
                chi[a] = std::max(chi[a], c[a]);
            }
        }
        int axis = 0;
        for (int a = 1; a < 3; a++)
            if (chi[a] - clo[a] > chi[axis] - clo[axis]) axis = a;
        if (count <= LEAFFACES)
        {
            node.first = first;
            node.count = count;
            return;
        }
        const int32_t half = count / 2;
        std::nth_element(faces.begin() + first, faces.begin() + first + half, faces.begin() + first + count,
                         [&](int32_t x, int32_t y) { return centres[3 * x + axis] < centres[3 * y + axis]; });
        const int32_t child = noofnodes;
        noofnodes += 2;
        node.first = child;
        node.count = 0;
        build(child, first, half);
        build(child + 1, first + half, count - half);
    }
};

void freetree(FaceTree* t)
{
    if (t->nodes) oswin_free(t->nodes);
    if (t->order) oswin_free(t->order);
    if (t->boxes) oswin_free(t->boxes);
    if (t->loose) oswin_free(t->loose);
    *t = FaceTree{};
}

// The segment of a search, with what the box test needs of it.
struct Segment
{
    double p[3], inv[3], grow;
    bool flat[3]; // no extent along the axis
};

bool segmentmeetsbox(const Segment& s, const float lo[3], const float hi[3])
{
    double t0 = 0.0, t1 = 1.0;
    for (int a = 0; a < 3; a++)
    {
        const double l = lo[a] - s.grow, h = hi[a] + s.grow;
        if (s.flat[a])
        {
            if (s.p[a] < l || s.p[a] > h) return false;
            continue;
        }
        double ta = (l - s.p[a]) * s.inv[a], tb = (h - s.p[a]) * s.inv[a];
        if (ta > tb) std::swap(ta, tb);
        if (ta > t0) t0 = ta;
        if (tb < t1) t1 = tb;
        if (t0 > t1) return false;
    }
    return true;
}
} // namespace

void COLL_buildfacetree(int m)
{
    if (m < 0 || m >= MSH_MAXROOMMESHES) return;
    FaceTree* t = &facetree[m];
    freetree(t);
    const Mesh* mesh = &roommesh[m];
    t->mesh = mesh;
    t->vertices = mesh->vertices;
    t->truefaces = mesh->truefaces;
    t->nooffaces = mesh->nooffaces;
    t->noofvertices = mesh->noofvertices;
    if (!mesh->vertices || !mesh->truefaces || mesh->nooffaces <= 0) return;

    Builder b;
    std::vector<int32_t> loose;
    b.boxes.resize(6 * (size_t)mesh->nooffaces);
    b.centres.resize(3 * (size_t)mesh->nooffaces);
    for (int f = 0; f < mesh->nooffaces; f++)
    {
        double c[3][3];
        bool inrange = true, finite = true;
        for (int k = 0; k < 3; k++)
        {
            const uint32_t v = mesh->truefaces[3 * f + k];
            if (v >= (uint32_t)mesh->noofvertices)
            {
                inrange = false;
                break;
            }
            c[k][0] = mesh->vertices[v].x;
            c[k][1] = mesh->vertices[v].y;
            c[k][2] = mesh->vertices[v].z;
            for (double x : c[k]) finite = finite && std::isfinite(x);
        }
        if (!inrange) continue;
        if (!finite)
        {
            loose.push_back(f);
            continue;
        }
        double edge = 0.0, size = 0.0;
        for (int k = 0; k < 3; k++)
        {
            const double* u = c[k];
            const double* w = c[(k + 1) % 3];
            edge = std::max(edge, std::sqrt((u[0] - w[0]) * (u[0] - w[0]) + (u[1] - w[1]) * (u[1] - w[1]) +
                                            (u[2] - w[2]) * (u[2] - w[2])));
            for (double x : c[k]) size = std::max(size, std::fabs(x));
        }
        const double grow = EDGESHARE * edge + ROUNDINGSHARE * (1.0 + size);
        for (int a = 0; a < 3; a++)
        {
            const double lo = std::min({c[0][a], c[1][a], c[2][a]}),
                         hi = std::max({c[0][a], c[1][a], c[2][a]});
            b.boxes[6 * f + a] = below(lo - grow);
            b.boxes[6 * f + 3 + a] = above(hi + grow);
            b.centres[3 * f + a] = (lo + hi) * 0.5;
        }
        b.faces.push_back(f);
    }

    const int32_t n = (int32_t)b.faces.size();
    if (!loose.empty())
    {
        t->loose = (int32_t*)oswin_malloc("facetree[m].loose", sizeof(int32_t) * loose.size());
        if (t->loose)
        {
            std::copy(loose.begin(), loose.end(), t->loose);
            t->noofloose = (int32_t)loose.size();
        }
    }
    if (n == 0) return;
    b.nodes = (FaceTreeNode*)oswin_malloc("facetree[m].nodes", sizeof(FaceTreeNode) * (2 * (size_t)n - 1));
    t->order = (int32_t*)oswin_malloc("facetree[m].order", sizeof(int32_t) * n);
    t->boxes = (float*)oswin_malloc("facetree[m].boxes", sizeof(float) * 6 * (size_t)n);
    if (!b.nodes || !t->order || !t->boxes || (!loose.empty() && !t->loose))
    {
        // No room for the tree: leave none, so searches fall back to every face.
        if (b.nodes) oswin_free(b.nodes);
        freetree(t);
        return;
    }
    b.noofnodes = 1;
    b.build(0, 0, n);
    t->nodes = b.nodes;
    t->noofnodes = b.noofnodes;
    t->noofentries = n;
    for (int32_t i = 0; i < n; i++)
    {
        t->order[i] = b.faces[i];
        std::copy(&b.boxes[6 * b.faces[i]], &b.boxes[6 * b.faces[i]] + 6, &t->boxes[6 * i]);
    }
}

void COLL_freefacetree(int m)
{
    if (m < 0 || m >= MSH_MAXROOMMESHES) return;
    freetree(&facetree[m]);
}

void COLL_facetreemoved(const Mesh* mesh)
{
    if (FaceTree* t = treeof(mesh)) t->moved = 1;
}

int COLL_facetreesearch(const Mesh* mesh, const float p[3], const float q[3], COLL_facetest test)
{
    FaceTree* t = treeof(mesh);
    if (!t) return -1;
    Segment s;
    double size = 0.0;
    for (int a = 0; a < 3; a++)
    {
        if (!std::isfinite(p[a]) || !std::isfinite(q[a])) return -1;
        s.p[a] = p[a];
        const double d = (double)q[a] - (double)p[a];
        s.flat[a] = d == 0.0;
        s.inv[a] = s.flat[a] ? 0.0 : 1.0 / d;
        size = std::max({size, std::fabs((double)p[a]), std::fabs((double)q[a])});
    }
    s.grow = ROUNDINGSHARE * (1.0 + size);
    if (t->moved)
    {
        COLL_buildfacetree((int)(t - facetree));
        if (!t->mesh) return -1;
    }

    for (int32_t i = 0; i < t->noofloose; i++)
        if (test(mesh, t->loose[i], p, q)) return 1;
    if (t->noofnodes == 0) return 0;
    int32_t stack[2 * MAXDEPTH];
    int sp = 0;
    stack[sp++] = 0;
    while (sp > 0)
    {
        const FaceTreeNode& node = t->nodes[stack[--sp]];
        if (!segmentmeetsbox(s, node.lo, node.hi)) continue;
        if (node.count == 0)
        {
            stack[sp++] = node.first;
            stack[sp++] = node.first + 1;
            continue;
        }
        for (int32_t e = node.first; e < node.first + node.count; e++)
            if (segmentmeetsbox(s, &t->boxes[6 * e], &t->boxes[6 * e + 3]) && test(mesh, t->order[e], p, q))
                return 1;
    }
    return 0;
}
