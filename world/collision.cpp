// collision.cpp: the collision data of the rooms: face adjacency of a room mesh, the room's
// bounding box and its block grid of collidable faces, and their cache files ".col" and ".blk"
// in the world's ready\ folder. Caches are written to a temporary name and renamed, and every
// value read back is checked; a cache that fails a check is rebuilt, never used.
#include "world/collision.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/maths.h"
#include "core/mesh.h"
#include "core/meshfiles.h"
#include "core/oswin.h"
#include "core/settings.h"
#include "core/surface.h"
#include "core/globals.h"
#include "platform/system.h"
#include "world/facetree.h"

// Turns a room mesh into the neighbour across each face edge and into a grid of cells that list
// the collidable faces reaching them. COLL_loadroom sets the order: adjacency, then
// COLL_roombounds, whose extents the grid needs whether it is read or built, then the grid, then
// the face tree. Each cache is tried by a reader that returns 0 when a check fails, and the
// matching writer then computes the data and stores it. The cell lists belong to the room record
// and are released through COLL_freeblocks.
int nearfaces[COLL_MAXNEARFACES];
int noofnearfaces = 0;

namespace
{
// The group of every face, in face order (-1 for a face no group claims).
std::vector<int> facegroups(const Mesh* mesh)
{
    std::vector<int> g(mesh->nooffaces > 0 ? mesh->nooffaces : 0, -1);
    for (int grp = 0; grp < mesh->maxtextures && grp < MSH_MAXGROUPS; grp++)
    {
        // firstface counts corner indices, three to a face, so 36 means face 12. Numbers outside
        // the mesh are passed over, and a face claimed twice keeps the later group.
        int first = mesh->firstface[grp] / 3;
        for (int i = 0; i < mesh->texfacecount[grp]; i++)
            if (first + i >= 0 && first + i < mesh->nooffaces) g[first + i] = grp;
    }
    return g;
}

// Mesh-wide corner numbers of face f of group grp (local indices plus the group's first vertex).
void facecorners(const Mesh* mesh, int f, int grp, int out[3])
{
    for (int c = 0; c < 3; c++) out[c] = mesh->faces[f * 3 + c] + mesh->firstvertex[grp];
}

// Positions are compared exactly, and not the vertex numbers, so two vertices stored at the same
// point count as one corner.
bool samepos(const Float3& a, const Float3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

void setv(float* out, const Float3& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// Writes text to a temporary file beside path and renames it over path.
bool writecache(const char* path, const std::string& text)
{
    std::string p(path);
    size_t slash = p.find_last_of("\\/");
    if (slash != std::string::npos) PSYS_makedirs(p.substr(0, slash).c_str());
    FILE* f = PSYS_openaside(path, "wt");
    if (!f)
    {
        LOG_printf("\n WARNING : cannot write %s", path);
        return false;
    }
    if (!PSYS_closeaside(f, path, fwrite(text.data(), 1, text.size(), f) == text.size()))
    {
        LOG_printf("\n WARNING : cannot write %s", path);
        return false;
    }
    return true;
}

void appendf(std::string& s, const char* fmt, int a)
{
    char buf[32];
    snprintf(buf, sizeof(buf), fmt, a);
    s += buf;
}

bool collidablegroup(const Mesh* mesh, int grp)
{
    // The surface number is the top byte of the flags: 0x05000010 gives 5. A number beyond the
    // surface table makes the group not collidable.
    int s = (mesh->texflags[grp] >> 24) & 255;
    return s < MAXSURFACES && surfacestatics[s].collidable == 1;
}
} // namespace

// --- Adjacency -------------------------------------------------------------------------------

void COLL_buildadjacency(Mesh* mesh)
{
    // Looks for each edge's neighbour among the faces of the same group and takes the first, by
    // face number, that has both ends of the edge. A second pass drops one-sided links. Each face
    // is compared with its whole group, so the time can grow with the square of the group's size.
    if (!mesh) return;
    if (mesh->adjfaces) MSH_adjfacesfree(mesh);
    int nf = mesh->nooffaces;
    if (nf <= 0 || !mesh->faces || !mesh->vertices) return;
    mesh->adjfaces = (int32_t*)oswin_malloc("mesh->adjfaces", sizeof(int32_t) * 3 * nf);
    if (!mesh->adjfaces) return;
    std::vector<int> groups = facegroups(mesh);
    std::vector<int> corners(3 * nf, -1);
    for (int f = 0; f < nf; f++)
    {
        if (groups[f] < 0) continue;
        facecorners(mesh, f, groups[f], &corners[3 * f]);
        // A face with a corner outside the vertex table loses its group here, which keeps it out
        // of the scans below; the position look-ups there have no range check of their own.
        for (int c = 0; c < 3; c++)
            if (corners[3 * f + c] < 0 || corners[3 * f + c] >= mesh->noofvertices) groups[f] = -1;
    }
    auto pos = [&](int v) -> const Float3& { return mesh->vertices[v]; };

    for (int f = 0; f < nf; f++)
    {
        for (int e = 0; e < 3; e++) mesh->adjfaces[3 * f + e] = -1;
        int g = groups[f];
        if (g < 0) continue;
        const int* c = &corners[3 * f];
        // Edges (a, b), (b, c), (a, c).
        const int ends[3][2] = {{c[0], c[1]}, {c[1], c[2]}, {c[0], c[2]}};
        // Faces of one group lie together in face order, so the scan runs over the group only.
        int first = std::max(0, mesh->firstface[g] / 3), last = std::min(nf, first + mesh->texfacecount[g]);
        for (int e = 0; e < 3; e++)
        {
            const Float3& P = pos(ends[e][0]);
            const Float3& Q = pos(ends[e][1]);
            for (int h = first; h < last; h++)
            {
                if (h == f || groups[h] != g) continue;
                const int* hc = &corners[3 * h];
                int count = 0;
                for (int i = 0; i < 3; i++)
                {
                    // Corners that meet either end are counted: for edge (P, Q) a face (Q, P, S)
                    // scores 2, and one that touches P alone scores 1.
                    if (samepos(pos(hc[i]), P)) count++;
                    if (samepos(pos(hc[i]), Q)) count++;
                }
                if (count == 2)
                {
                    mesh->adjfaces[3 * f + e] = h;
                    break;
                }
            }
        }
    }
    // A neighbour that does not name the face back is no neighbour.
    for (int f = 0; f < nf; f++)
        for (int e = 0; e < 3; e++)
        {
            int n = mesh->adjfaces[3 * f + e];
            if (n < 0) continue;
            const int32_t* back = &mesh->adjfaces[3 * n];
            // If faces 4, 5 and 6 share one edge, 4 names 5, but 5 and 6 both name 4, so 6 loses
            // its link here. Clearing in place disturbs no other pair, since a link that is
            // cleared has no partner.
            if (back[0] != f && back[1] != f && back[2] != f) mesh->adjfaces[3 * f + e] = -1;
        }
}

int COLL_writecol(const char* path, Mesh* mesh)
{
    return COLL_writecol(path, mesh, COLL_buildadjacency);
}

int COLL_writecol(const char* path, Mesh* mesh, void (*build)(Mesh* mesh))
{
    if (build) build(mesh);
    if (!mesh || !mesh->adjfaces) return 0;
    std::string s = "COLLISION_DATA \n";
    char buf[64];
    for (int f = 0; f < mesh->nooffaces; f++)
    {
        snprintf(buf, sizeof(buf), "%d %d %d \n", mesh->adjfaces[3 * f], mesh->adjfaces[3 * f + 1],
                 mesh->adjfaces[3 * f + 2]);
        s += buf;
    }
    return writecache(path, s) ? 1 : 0;
}

// Reads into a block of its own and hands it to the mesh after the last entry has passed, so a
// damaged file cannot leave half an adjacency. The old one is freed once the file is open, so
// after such a failure the caller has to build it anew.
int COLL_readcol(const char* path, Mesh* mesh)
{
    if (!mesh || mesh->nooffaces <= 0) return 0;
    FILE* f = FILE_opentext(path);
    if (!f) return 0;
    if (mesh->adjfaces) MSH_adjfacesfree(mesh);
    int nf = mesh->nooffaces;
    int32_t* adj = (int32_t*)oswin_malloc("mesh->adjfaces", sizeof(int32_t) * 3 * nf);
    char word[FILE_TOKENSIZE];
    // The label word is the writer's; the triples that follow are what is checked.
    bool ok = adj && FILE_readtoken(f, word);
    for (int i = 0; ok && i < 3 * nf; i++)
    {
        int v = 0;
        // Entry i belongs to face i / 3 and may be -1 or another face of this mesh: entry 14
        // belongs to face 4, so the value 4 is refused there.
        ok = FILE_readint(f, &v) && v >= -1 && v < nf && v != i / 3;
        if (ok) adj[i] = v;
    }
    fclose(f);
    if (!ok)
    {
        LOG_printf("\n WARNING : %s does not match its room mesh; it is rebuilt", path);
        oswin_free(adj);
        return 0;
    }
    mesh->adjfaces = adj;
    return 1;
}

// --- Bounding box and grid -------------------------------------------------------------------

void COLL_roombounds(int roomno)
{
    if (roomno < 0 || roomno >= ROOM_MAXROOMS) return;
    RoomRecord* r = &Room[roomno];
    const Mesh* mesh = &roommesh[roomno];
    for (int a = 0; a < 3; a++)
    {
        // The box starts inside out so that the first vertex sets both ends; this holds for
        // coordinates within a million of zero.
        r->boxmax[a] = -1000000.0f;
        r->boxmin[a] = 1000000.0f;
    }
    for (int v = 0; v < mesh->noofvertices && mesh->vertices; v++)
    {
        float p[3];
        setv(p, mesh->vertices[v]);
        for (int a = 0; a < 3; a++)
        {
            if (p[a] > r->boxmax[a]) r->boxmax[a] = p[a];
            if (p[a] < r->boxmin[a]) r->boxmin[a] = p[a];
        }
    }
    // Without vertices the box would stay inside out and give negative extents, so it becomes a
    // single point at the origin.
    if (mesh->noofvertices <= 0 || !mesh->vertices)
        for (int a = 0; a < 3; a++) r->boxmax[a] = r->boxmin[a] = 0.0f;
    for (int a = 0; a < 3; a++)
    {
        r->extent[a] = r->boxmax[a] - r->boxmin[a];
        r->boxcentre[a] = r->boxmin[a] + r->extent[a] * 0.5f;
    }
    if (r->extent[0] >= r->extent[1] && r->extent[0] >= r->extent[2])
        r->largestextent = r->extent[0];
    else if (r->extent[1] >= r->extent[2])
        r->largestextent = r->extent[1];
    else
        r->largestextent = r->extent[2];
}

void COLL_choosegrid(int roomno)
{
    // Aims at about one cell for each face, shared among the axes in proportion to the extents.
    // The values of k give the candidate grids, and the one whose cell count is nearest to T is
    // taken, the smallest k among equals.
    if (roomno < 0 || roomno >= ROOM_MAXROOMS) return;
    RoomRecord* r = &Room[roomno];
    int F = roommesh[roomno].nooffaces;
    double K = 1.0;
    int T = F < 1 ? 1 : F;
    float S = r->extent[0] + r->extent[1] + r->extent[2];
    // A mesh with no size on any axis gets ratios of 0, which the tests below turn into one cell
    // an axis, instead of a division by zero.
    float rx = S > 0 ? r->extent[0] / S : 0.0f;
    float ry = S > 0 ? r->extent[1] / S : 0.0f;
    float rz = S > 0 ? r->extent[2] / S : 0.0f;
    int bx = 1, by = 1, bz = 1;
    for (int pass = 0; pass < 1000; pass++)
    {
        int best = 10000;
        bx = by = bz = 1;
        for (int k = 1; k < 200; k++)
        {
            // Extents of 60, 10 and 30 give the ratios 0.6, 0.1 and 0.3, so k = 20 tries 12 x 2 x
            // 6 = 144 cells.
            int X = (int)(k * rx), Z = (int)(k * rz), Y = (int)(k * ry);
            if (X == 0) X = 1;
            if (Z == 0) Z = 1;
            if (Y == 0) Y = 1;
            if (X > 29) X = 29;
            if (Z > 29) Z = 29;
            if (Y > 4) Y = 4;
            int diff = std::abs(T - X * Y * Z);
            if (diff < best)
            {
                best = diff;
                bx = X;
                by = Y;
                bz = Z;
            }
        }
        // A grid that touches a cap may have lost its proportions, so the target is lowered and
        // the search runs again. K grows by a factor of 1.1 and divides the face count itself: 500
        // faces aim at 500, then 454, then 413 cells. At T = 1 a single cell fits exactly, which
        // ends the loop.
        if (bx != 29 && bz != 29 && by != 4) break;
        K *= (double)1.1f;
        T = (int)(F / K);
        if (T < 1) T = 1;
    }
    r->griddim[0] = bx > 29 ? 29 : bx;
    r->griddim[1] = by > 4 ? 4 : by;
    r->griddim[2] = bz > 29 ? 29 : bz;
    for (int a = 0; a < 3; a++) r->cellsize[a] = r->extent[a] / r->griddim[a];
}

int COLL_triangleinbox(const float a[3], const float b[3], const float c[3], const float bmin[3],
                       const float bmax[3])
{
    // Answers 1 or -1, not 0, so the result has to be compared and not used as a truth value. The
    // triangle's edges are tried against the box first, then probe segments against the triangle;
    // the probes can find a large triangle that cuts the box while its edges pass outside. Some
    // probes run beside the box, so a face a little outside the cell can be listed as well.
    const float X0 = bmin[0], Y0 = bmin[1], Z0 = bmin[2];
    const float X1 = bmax[0], Y1 = bmax[1], Z1 = bmax[2];
    const float hx = (X1 - X0) * 0.5f, hy = (Y1 - Y0) * 0.5f, hz = (Z1 - Z0) * 0.5f;

    // Every test below needs a point of the triangle within the reach of the box's face
    // triangles and probe segments; a triangle wholly beyond that reach (with a margin for the
    // segment test's tolerance) cannot hit.
    float tmin[3], tmax[3];
    for (int i = 0; i < 3; i++)
    {
        tmin[i] = std::fmin(a[i], std::fmin(b[i], c[i]));
        tmax[i] = std::fmax(a[i], std::fmax(b[i], c[i]));
    }
    // These limits follow the probes below and must change with them. For a cell from 0 to 10 in
    // y, hy is 5: the probes along x run at heights from -2.5 to 17.5, and with 0.5 more at each
    // end the reach is -3 to 18.
    const float reachlo[3] = {X0 - hx - 0.1f, Y0 - 0.5f * hy - 0.5f, Z0 - hz - 0.1f};
    const float reachhi[3] = {X1 + hx + 0.1f, Y1 + 1.5f * hy + 0.5f, Z1 + hz + 0.1f};
    for (int i = 0; i < 3; i++)
    {
        float margin = (tmax[i] - tmin[i]) * 0.1f + 1.0f;
        // A triangle that passes this test and then misses costs 36 edge tests and 59 probes for
        // one cell, so the early answer saves most of the work for distant faces.
        if (tmax[i] + margin < reachlo[i] || tmin[i] - margin > reachhi[i]) return -1;
    }

    const float box[12][3][3] = {
        {{X0, Y0, Z0}, {X0, Y1, Z0}, {X1, Y0, Z0}}, {{X1, Y0, Z0}, {X0, Y1, Z0}, {X1, Y1, Z0}},
        {{X1, Y0, Z0}, {X1, Y1, Z0}, {X1, Y0, Z1}}, {{X1, Y1, Z1}, {X1, Y0, Z1}, {X1, Y1, Z0}},
        {{X1, Y1, Z1}, {X0, Y1, Z1}, {X1, Y0, Z1}}, {{X1, Y0, Z1}, {X0, Y1, Z1}, {X0, Y0, Z1}},
        {{X0, Y1, Z1}, {X0, Y1, Z0}, {X0, Y0, Z1}}, {{X0, Y1, Z1}, {X0, Y0, Z0}, {X0, Y0, Z1}},
        {{X0, Y1, Z0}, {X0, Y1, Z1}, {X1, Y1, Z0}}, {{X0, Y1, Z1}, {X1, Y1, Z1}, {X1, Y1, Z0}},
        {{X0, Y0, Z0}, {X1, Y0, Z0}, {X0, Y0, Z1}}, {{X1, Y0, Z0}, {X1, Y0, Z1}, {X0, Y0, Z1}},
    };
    const float* edges[3][2] = {{a, b}, {b, c}, {c, a}};
    float hit[3];
    for (auto& e : edges)
        for (auto& t : box)
            if (MATHS_segmenttriangle(e[0], e[1], t[0], t[1], t[2], hit)) return 1;

    for (int i = -1; i <= 3; i++)
        for (int j = -1; j <= 3; j++)
        {
            float x = X0 + i * hx, z = Z0 + j * hz;
            // The lean of 0.1 keeps this probe from being parallel to an upright wall that runs
            // along x or z.
            float p[3] = {x, Y0 - 0.5f, z}, q[3] = {x + 0.1f, Y1 + 0.5f, z + 0.1f};
            if (MATHS_segmenttriangle(p, q, a, b, c, hit)) return 1;
        }
    for (int i = -1; i <= 3; i++)
        for (int j = -1; j <= 3; j++)
        {
            float y = Y0 + i * hy + hy * 0.5f, z = Z0 + j * hz;
            float p[3] = {X0 - 0.1f, y, z}, q[3] = {X1 + 0.1f, y, z};
            if (MATHS_segmenttriangle(p, q, a, b, c, hit)) return 1;
        }
    for (int i = 0; i <= 2; i++)
        for (int j = 0; j <= 2; j++)
        {
            float x = X0 + i * hx, y = Y0 + j * hy;
            float p[3] = {x, y, Z0 - 0.1f}, q[3] = {x, y, Z1 + 0.1f};
            if (MATHS_segmenttriangle(p, q, a, b, c, hit)) return 1;
        }
    return -1;
}

void COLL_fillgrid(int roomno)
{
    // COLL_freeblocks and COLL_choosegrid must have run: the cells' pointers are overwritten here
    // without being freed, and the dimensions come from the room record. Every cell is tried
    // against every collidable face, so the corners are gathered once, ahead of the cell loops.
    if (roomno < 0 || roomno >= ROOM_MAXROOMS) return;
    RoomRecord* r = &Room[roomno];
    const Mesh* mesh = &roommesh[roomno];
    int F = mesh->nooffaces;
    if (F <= 0 || !mesh->faces || !mesh->vertices) return;
    int32_t* colfaces = (int32_t*)oswin_malloc("colfaces", sizeof(int32_t) * F);
    uint8_t* colfacestex = (uint8_t*)oswin_malloc("colfacestex", F);
    if (!colfaces || !colfacestex)
    {
        oswin_free(colfaces);
        oswin_free(colfacestex);
        return;
    }
    // The corners of every counted face, in group order.
    struct Tri
    {
        int face, group;
        float c[3][3];
    };
    std::vector<Tri> tris;
    for (int g = 0; g < mesh->maxtextures && g < MSH_MAXGROUPS; g++)
    {
        if (mesh->texfacecount[g] <= 0 || !collidablegroup(mesh, g)) continue;
        int first = mesh->firstface[g] / 3;
        for (int i = 0; i < mesh->texfacecount[g]; i++)
        {
            int f = first + i;
            if (f < 0 || f >= F) continue;
            Tri t;
            t.face = f;
            t.group = g;
            int cn[3];
            facecorners(mesh, f, g, cn);
            if (cn[0] >= mesh->noofvertices || cn[1] >= mesh->noofvertices || cn[2] >= mesh->noofvertices)
                continue;
            for (int k = 0; k < 3; k++) setv(t.c[k], mesh->vertices[cn[k]]);
            tris.push_back(t);
        }
    }
    for (int x = 0; x < r->griddim[0]; x++)
        for (int y = 0; y < r->griddim[1]; y++)
            for (int z = 0; z < r->griddim[2]; z++)
            {
                float lo[3] = {r->boxmin[0] + x * r->cellsize[0], r->boxmin[1] + y * r->cellsize[1],
                               r->boxmin[2] + z * r->cellsize[2]};
                float hi[3] = {r->boxmin[0] + (x + 1) * r->cellsize[0],
                               r->boxmin[1] + (y + 1) * r->cellsize[1],
                               r->boxmin[2] + (z + 1) * r->cellsize[2]};
                int n = 0;
                for (const Tri& t : tris)
                {
                    bool in = false;
                    // Corners are tried first because the test is cheap, and because a small
                    // triangle wholly inside the cell may cross none of its sides and meet no
                    // probe. The comparison is strict, so a corner exactly on a side is left to
                    // COLL_triangleinbox.
                    for (int k = 0; k < 3 && !in; k++)
                        in = t.c[k][0] > lo[0] && t.c[k][0] < hi[0] && t.c[k][1] > lo[1] &&
                             t.c[k][1] < hi[1] && t.c[k][2] > lo[2] && t.c[k][2] < hi[2];
                    if (!in) in = COLL_triangleinbox(t.c[0], t.c[1], t.c[2], lo, hi) == 1;
                    if (!in) continue;
                    // The list holds the index of the face's first corner in mesh->faces, not the
                    // face number: face 7 is stored as 21.
                    colfaces[n] = 3 * t.face;
                    colfacestex[n] = (uint8_t)t.group;
                    n++;
                }
                // The cell is emptied before the allocations, so one without faces, or whose
                // allocation fails, reads as count 0 with null lists.
                r->collisioncount[x][y][z] = 0;
                r->collisionfaces[x][y][z] = nullptr;
                r->collisionfacestex[x][y][z] = nullptr;
                if (n == 0) continue;
                int32_t* lf =
                    (int32_t*)oswin_malloc("Room[roomno].collisionfaces[x][y][z]", sizeof(int32_t) * n);
                uint8_t* lt = (uint8_t*)oswin_malloc("Room[roomno].collisionfacestex[x][y][z]", n);
                if (!lf || !lt)
                {
                    oswin_free(lf);
                    oswin_free(lt);
                    continue;
                }
                memcpy(lf, colfaces, sizeof(int32_t) * n);
                memcpy(lt, colfacestex, n);
                r->collisionfaces[x][y][z] = lf;
                r->collisionfacestex[x][y][z] = lt;
                r->collisioncount[x][y][z] = n;
            }
    oswin_free(colfaces);
    oswin_free(colfacestex);
}

int COLL_writeblk(const char* path, Mesh* mesh, int roomno)
{
    (void)mesh;
    if (roomno < 0 || roomno >= ROOM_MAXROOMS) return 0;
    // The old lists are freed before the new dimensions are chosen and the cells filled. If the
    // file then cannot be written the result is 0, but the grid in memory stays in place.
    COLL_freeblocks(roomno);
    COLL_choosegrid(roomno);
    COLL_fillgrid(roomno);
    RoomRecord* r = &Room[roomno];
    std::string s = "BLOCKCOLLISION_DATA \n";
    for (int a = 0; a < 3; a++) appendf(s, "%d \n", r->griddim[a]);
    char buf[32];
    // The file holds no cell coordinates, so COLL_readblk has to run through x, y and z in this
    // same nesting.
    for (int x = 0; x < r->griddim[0]; x++)
        for (int y = 0; y < r->griddim[1]; y++)
            for (int z = 0; z < r->griddim[2]; z++)
            {
                int n = r->collisioncount[x][y][z];
                appendf(s, "\n newblock %d\n", n);
                for (int i = 0; i < n; i++)
                {
                    snprintf(buf, sizeof(buf), "%d %d ", r->collisionfaces[x][y][z][i],
                             r->collisionfacestex[x][y][z][i]);
                    s += buf;
                }
            }
    return writecache(path, s) ? 1 : 0;
}

int COLL_readblk(const char* path, Mesh* mesh, int roomno)
{
    if (roomno < 0 || roomno >= ROOM_MAXROOMS || !mesh) return 0;
    FILE* f = FILE_opentext(path);
    if (!f) return 0;
    RoomRecord* r = &Room[roomno];
    COLL_freeblocks(roomno);
    char word[FILE_TOKENSIZE];
    int dim[3] = {0, 0, 0};
    // The label word is not compared: the dimensions, counts and entries stop a damaged file.
    bool ok = FILE_readtoken(f, word);
    for (int a = 0; ok && a < 3; a++) ok = FILE_readint(f, &dim[a]);
    // The writer never makes more than 28 x 3 x 28 cells; anything beyond the caps is refused.
    ok = ok && dim[0] >= 1 && dim[0] <= 29 && dim[1] >= 1 && dim[1] <= 4 && dim[2] >= 1 && dim[2] <= 29;
    if (ok)
    {
        r->griddim[0] = dim[0];
        r->griddim[1] = dim[1];
        r->griddim[2] = dim[2];
    }
    const int nf = mesh->nooffaces;
    std::vector<int32_t> lf;
    std::vector<uint8_t> lt;
    for (int x = 0; ok && x < dim[0]; x++)
        for (int y = 0; ok && y < dim[1]; y++)
            for (int z = 0; ok && z < dim[2]; z++)
            {
                int n = 0;
                // The token is the word the writer puts before each count; it is read but not
                // compared. A count above the mesh's number of faces is taken as a sign of damage.
                ok = FILE_readtoken(f, word) && FILE_readint(f, &n) && n >= 0 && n <= nf;
                // The count sizes nothing until it has passed the check.
                if (!ok) break;
                lf.resize(n);
                lt.resize(n);
                for (int i = 0; ok && i < n; i++)
                {
                    int e = 0, g = 0;
                    // With a mesh of 10 faces, 21 is accepted as face 7, 22 is refused because it
                    // is no first corner, and 30 because there is no face 10.
                    ok = FILE_readint(f, &e) && FILE_readint(f, &g) && e >= 0 && e % 3 == 0 && e / 3 < nf &&
                         g >= 0 && g < MSH_MAXGROUPS && g < mesh->maxtextures;
                    lf[i] = e;
                    lt[i] = (uint8_t)g;
                }
                if (!ok || n == 0) continue;
                int32_t* pf =
                    (int32_t*)oswin_malloc("Room[roomno].collisionfaces[cx][cy][cz]", sizeof(int32_t) * n);
                uint8_t* pt = (uint8_t*)oswin_malloc("Room[roomno].collisionfacestex[cx][cy][cz]", n);
                if (!pf || !pt)
                {
                    oswin_free(pf);
                    oswin_free(pt);
                    ok = false;
                    continue;
                }
                memcpy(pf, lf.data(), sizeof(int32_t) * n);
                memcpy(pt, lt.data(), n);
                r->collisionfaces[x][y][z] = pf;
                r->collisionfacestex[x][y][z] = pt;
                r->collisioncount[x][y][z] = n;
            }
    fclose(f);
    if (!ok)
    {
        LOG_printf("\n WARNING : %s is damaged or belongs to another mesh; it is rebuilt", path);
        // Cells that were already filled are released and the dimensions set to 0, so no list from
        // a refused file stays in the room.
        COLL_freeblocks(roomno);
        r->griddim[0] = r->griddim[1] = r->griddim[2] = 0;
        return 0;
    }
    // The cell size is not in the file but comes from the room's extents, 120 units in 12 cells
    // giving 10, so COLL_roombounds must have run for this mesh.
    for (int a = 0; a < 3; a++) r->cellsize[a] = r->extent[a] / dim[a];
    return 1;
}

void COLL_freeblocks(int roomno)
{
    // Releases the face tree along with the lists, which is why COLL_loadroom builds the tree
    // last: COLL_readblk and COLL_writeblk both come through here. A repeated call finds null
    // lists and has none to free.
    if (roomno < 0 || roomno >= ROOM_MAXROOMS) return;
    COLL_freefacetree(roomno);
    RoomRecord* r = &Room[roomno];
    // Every cell of the arrays is visited: a cell outside the current dimensions holds nothing,
    // and nothing can be left behind by a grid that was only partly read.
    for (int x = 0; x < COLL_GRIDX; x++)
        for (int y = 0; y < COLL_GRIDY; y++)
            for (int z = 0; z < COLL_GRIDZ; z++)
            {
                if (r->collisionfaces[x][y][z]) oswin_free(r->collisionfaces[x][y][z]);
                if (r->collisionfacestex[x][y][z]) oswin_free(r->collisionfacestex[x][y][z]);
                r->collisionfaces[x][y][z] = nullptr;
                r->collisionfacestex[x][y][z] = nullptr;
                r->collisioncount[x][y][z] = 0;
            }
}

void COLL_loadroom(int roomno, int meshrebuilt)
{
    if (roomno < 0 || roomno >= ROOM_MAXROOMS) return;
    Mesh* mesh = &roommesh[roomno];
    char colpath[256], blkpath[256];
    // Without a path nothing can be cached, so the same steps run in memory and in the same order,
    // and the room still gets its collision data.
    if (!MSH_readypath(Room[roomno].name, ".col", colpath, sizeof(colpath)) ||
        !MSH_readypath(Room[roomno].name, ".blk", blkpath, sizeof(blkpath)))
    {
        LOG_printf("\n WARNING : collision cache path of room %s is too long", Room[roomno].name);
        COLL_buildadjacency(mesh);
        COLL_roombounds(roomno);
        COLL_freeblocks(roomno);
        COLL_choosegrid(roomno);
        COLL_fillgrid(roomno);
        COLL_buildfacetree(roomno);
        return;
    }
    // A rebuilt mesh does not read its old adjacency file. COLL_writecol builds before it writes,
    // so after a failed write the adjacency is normally there already, and the extra build runs
    // just when it is not.
    if (meshrebuilt || !COLL_readcol(colpath, mesh))
        if (!COLL_writecol(colpath, mesh) && !mesh->adjfaces) COLL_buildadjacency(mesh);
    COLL_roombounds(roomno);
    if (!COLL_readblk(blkpath, mesh, roomno)) COLL_writeblk(blkpath, mesh, roomno);
    COLL_buildfacetree(roomno);
}
