// meshnormals.cpp: completing a filled mesh (vertex and face normals, smoothing across welded
// seams, truefaces, extents, screen-buffer UVs) and the animation frame buffers of creature,
// blast, cursor, body-part and shadow meshes, with their store and fetch routines.
#include "core/meshnormals.h"
#include "core/poskey.h"
#include "core/maths.h"
#include "core/oswin.h"
#include "core/blasts.h"
#include "core/bodyparts.h"
#include "core/creatures.h"
#include "core/cursors.h"
#include "core/shadow.h"
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

// Takes the address of a heap pointer, passed as void* so that fields of different pointer types
// can share it. The pointer is set to null after the free, so releasing the same field twice does
// nothing the second time.
static void MSH_releasepointer(void* pointer)
{
    void** p = (void**)pointer;
    if (*p) oswin_free(*p);
    *p = nullptr;
}

// Returns a zeroed block, or null when the allocation fails. A count of 0 still allocates one
// element, so an empty mesh gets a real pointer instead of a zero-byte request.
static Float3* MSH_allocfloat3(const char* label, size_t count)
{
    Float3* block = (Float3*)oswin_malloc(label, sizeof(Float3) * (count ? count : 1));
    if (block) memset(block, 0, sizeof(Float3) * (count ? count : 1));
    return block;
}

// Groups below maxtextures that hold vertices.
static int MSH_groups(const Mesh* mesh)
{
    return mesh->maxtextures < MSH_MAXGROUPS ? mesh->maxtextures : MSH_MAXGROUPS;
}

// Packs the three corners into the flat nine-float layout that MATHS_facenormal is given. Corner
// order matters: swapping two corners flips the normal.
static void MSH_unitnormal(Float3* out, const Float3& a, const Float3& b, const Float3& c)
{
    const float tri[9] = {a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z};
    float n[3];
    MATHS_facenormal(n, tri);
    // A zero-area face has no direction: it adds nothing to its corners.
    if (!std::isfinite(n[0]) || !std::isfinite(n[1]) || !std::isfinite(n[2])) n[0] = n[1] = n[2] = 0.0f;
    *out = {n[0], n[1], n[2]};
}

// Normalises a summed normal; a sum that cancels to zero (double-sided geometry welded into
// opposite faces) stays the zero vector rather than becoming NaN.
static void MSH_finishnormal(Float3* n)
{
    float v[3] = {n->x, n->y, n->z};
    MATHS_normaliseclamped(v);
    for (float& c : v)
        if (!std::isfinite(c)) c = 0.0f;
    *n = {v[0], v[1], v[2]};
}

// Walks all MSH_MAXGROUPS slots rather than the mesh's current group count, so buffers left from a
// time when maxtextures was larger are freed as well.
void MSH_getnormalsfree(Mesh* mesh)
{
    for (int g = 0; g < MSH_MAXGROUPS; g++)
    {
        MSH_releasepointer(&mesh->rnormal[g]);
        MSH_releasepointer(&mesh->normal[g]);
        MSH_releasepointer(&mesh->rrgb[g]);
        MSH_releasepointer(&mesh->rgb[g]);
        MSH_releasepointer(&mesh->rspecular[g]);
        MSH_releasepointer(&mesh->specular[g]);
    }
}

// Scratch of the normal routines: per group, per vertex, the faces counted (MSH_getnormals) or
// the predecessor at the same position (MSH_smoothnormals); freed before the routine returns.
static int32_t* nonorm[MSH_MAXGROUPS];

// Zeroed like MSH_allocfloat3, and both users depend on it: MSH_getnormals counts up from 0, and
// MSH_predecessors leaves untouched entries at 0 to mean "no predecessor".
static int32_t* MSH_alloccounters(const char* label, size_t count)
{
    int32_t* block = (int32_t*)oswin_malloc(label, sizeof(int32_t) * (count ? count : 1));
    if (block) memset(block, 0, sizeof(int32_t) * (count ? count : 1));
    return block;
}

// Gives each vertex the average of the unit normals of the faces that use it, so a large face
// weighs no more than a small one. Only normal is filled; the other five buffers of a group are
// just allocated and zeroed. Vertices at the same position but with different indices stay
// separate until one of the smoothing routines runs. The counters live in the shared nonorm array,
// so calls must not overlap.
void MSH_getnormals(Mesh* mesh)
{
    MSH_getnormalsfree(mesh);
    const int groups = MSH_groups(mesh);
    for (int g = 0; g < groups; g++)
    {
        const int n = mesh->texvertcount[g];
        // Empty groups keep null buffers, which is why the other routines test mesh->normal[g]
        // before using it.
        if (n <= 0) continue;
        mesh->rnormal[g] = MSH_allocfloat3("mesh->rnormal", n);
        mesh->normal[g] = MSH_allocfloat3("mesh->normal", n);
        mesh->rrgb[g] = MSH_allocfloat3("mesh->rrgb", n);
        mesh->rgb[g] = MSH_allocfloat3("mesh->rgb", n);
        mesh->rspecular[g] = MSH_allocfloat3("mesh->rspecular", n);
        mesh->specular[g] = MSH_allocfloat3("mesh->rspecular", n);
        nonorm[g] = MSH_alloccounters("nonorm g", n);
    }
    for (int g = 0; g < groups; g++)
    {
        const int n = mesh->texvertcount[g];
        if (n <= 0 || !mesh->rfaces[g] || !mesh->normal[g] || !nonorm[g]) continue;
        for (int f = 0; f < mesh->texfacecount[g]; f++)
        {
            const uint16_t* face = mesh->rfaces[g] + 3 * f;
            // Face indices are local to the group. A face with an index past the group's vertices
            // is skipped whole, before anything is read or added.
            if (face[0] >= n || face[1] >= n || face[2] >= n) continue;
            const int base = mesh->firstvertex[g];
            Float3 fn;
            MSH_unitnormal(&fn, mesh->vertices[base + face[0]], mesh->vertices[base + face[1]],
                           mesh->vertices[base + face[2]]);
            for (int c = 0; c < 3; c++)
            {
                Float3& v = mesh->normal[g][face[c]];
                v.x += fn.x;
                v.y += fn.y;
                v.z += fn.z;
                nonorm[g][face[c]]++;
            }
        }
        for (int i = 0; i < n; i++)
        {
            // A vertex that no face uses has a count of 0; dividing by 1 instead keeps its normal
            // at zero rather than NaN.
            const float count = nonorm[g][i] ? (float)nonorm[g][i] : 1.0f;
            Float3& v = mesh->normal[g][i];
            v.x /= count;
            v.y /= count;
            v.z /= count;
            MSH_finishnormal(&v);
        }
    }
    // The scratch pointers must be null again on return, because MSH_smoothnormals borrows the
    // same array.
    for (int g = 0; g < MSH_MAXGROUPS; g++) MSH_releasepointer(&nonorm[g]);
}

void MSH_getfacenormalsfree(Mesh* mesh)
{
    MSH_releasepointer(&mesh->facenormals);
}

// Fills one unit normal per face, in face order. It works from truefaces, whose indices address
// the whole vertex array, so no group lookup is needed here.
void MSH_getfacenormals(Mesh* mesh)
{
    MSH_getfacenormalsfree(mesh);
    // An existing truefaces table is used as it stands. After a change to faces, firstvertex or
    // the group face counts, MSH_buildtruefaces has to be called first or the normals come from
    // the old indices.
    if (!mesh->truefaces) MSH_buildtruefaces(mesh);
    mesh->facenormals = MSH_allocfloat3("mesh->facenormals", mesh->nooffaces);
    for (int f = 0; f < mesh->nooffaces; f++)
    {
        const uint32_t* t = mesh->truefaces + 3 * f;
        // A face with an index out of range keeps the zero normal it got from the allocation.
        if ((int)t[0] >= mesh->noofvertices || (int)t[1] >= mesh->noofvertices ||
            (int)t[2] >= mesh->noofvertices)
            continue;
        MSH_unitnormal(&mesh->facenormals[f], mesh->vertices[t[0]], mesh->vertices[t[1]],
                       mesh->vertices[t[2]]);
    }
}

// pred[j] = the highest-numbered earlier vertex at exactly j's position, 0 for none (so vertex 0
// of the range never joins a chain). pred holds n entries, all 0.
static void MSH_predecessors(int32_t* pred, const Float3* vertices, int n)
{
    // Maps each position to the last vertex seen there, so links run backwards. If vertices 1, 4
    // and 6 coincide, pred[4] becomes 1 and pred[6] becomes 4, while pred[1] stays 0. One pass
    // with a hash lookup replaces comparing every pair of vertices.
    std::unordered_map<PosKey, int, PosHash> last;
    last.reserve(n);
    for (int j = 0; j < n; j++)
    {
        const PosKey key{vertices[j].x, vertices[j].y, vertices[j].z};
        auto it = last.find(key);
        if (it != last.end())
        {
            pred[j] = it->second;
            // Moving the entry on to j makes the next match link to j and not to the first vertex,
            // which is what turns the links into one chain.
            it->second = j;
        }
        else
        {
            last.emplace(key, j);
        }
    }
}

// Averages the normals along each predecessor chain; normalat maps an index to its normal.
template <typename NormalAt> static void MSH_smoothchains(const int32_t* pred, int n, NormalAt normalat)
{
    std::vector<int> chain;
    for (int k = 0; k < n; k++)
    {
        // A vertex without a predecessor starts a chain or stands alone. Starters are still
        // reached, through the later vertices that link back to them.
        if (pred[k] == 0) continue;
        chain.clear();
        chain.push_back(k);
        // Each link points to a lower index, so the walk must end at 0. With links 6 to 4 to 1, k
        // = 6 collects 6, 4 and 1.
        for (int p = pred[k]; p != 0; p = pred[p]) chain.push_back(p);
        Float3 sum{0, 0, 0};
        for (int m : chain)
        {
            const Float3* n = normalat(m);
            if (!n) continue;
            sum.x += n->x;
            sum.y += n->y;
            sum.z += n->z;
        }
        // The divisor also counts members whose normal was missing; that changes the length of the
        // sum but not its direction.
        const float count = (float)chain.size();
        sum = {sum.x / count, sum.y / count, sum.z / count};
        MSH_finishnormal(&sum);
        // The result is written back at once, so a later k reads normals that are already
        // averaged. For vertices 1, 4 and 6, k = 4 first merges 1 and 4, then k = 6 averages that
        // shared normal twice together with the normal of 6. The last vertex of a chain reaches
        // all its members, so they end up with one common normal.
        for (int m : chain)
        {
            Float3* n = normalat(m);
            if (n) *n = sum;
        }
    }
}

// Smooths inside each group only, so a seam between two textures stays hard. MSH_getnormals must
// have run before, since groups without normals are skipped.
void MSH_smoothnormals(Mesh* mesh)
{
    for (int g = 0; g < MSH_groups(mesh); g++)
    {
        const int n = mesh->texvertcount[g];
        if (n <= 1 || !mesh->normal[g]) continue;
        nonorm[g] = MSH_alloccounters("nonorm[n]", n);
        if (!nonorm[g]) continue;
        // The vertex pointer is moved to the group's first vertex, so the predecessors are
        // group-local numbers and can index normal[g] directly.
        MSH_predecessors(nonorm[g], mesh->vertices + mesh->firstvertex[g], n);
        Float3* normals = mesh->normal[g];
        MSH_smoothchains(nonorm[g], n, [normals](int i) { return normals + i; });
        MSH_releasepointer(&nonorm[g]);
    }
}

// Smooths over the whole mesh, joining coincident vertices even when they belong to different
// groups. Predecessors are mesh-wide indices here, while normals are stored per group, so every
// access is translated through MSH_findvertexgroup.
void MSH_smoothnormalsentire(Mesh* mesh)
{
    const int n = mesh->noofvertices;
    if (n <= 1 || !mesh->vertices) return;
    int32_t* nonormentire = MSH_alloccounters("nonormentire", n);
    if (!nonormentire) return;
    MSH_predecessors(nonormentire, mesh->vertices, n);
    MSH_smoothchains(nonormentire, n,
                     [mesh](int i) -> Float3*
                     {
                         int local = 0, group = 0;
                         MSH_findvertexgroup(&local, &group, i, mesh);
                         // MSH_findvertexgroup does not check that the vertex really lies in the
                         // group it names. A vertex outside the group's count, or in a group
                         // without normals, yields null, and MSH_smoothchains passes over it.
                         if (!mesh->normal[group] || local < 0 || local >= mesh->texvertcount[group])
                             return nullptr;
                         return mesh->normal[group] + local;
                     });
    oswin_free(nonormentire);
}

// Picks the first group whose successor starts beyond index, else the last group; this relies on
// firstvertex never decreasing. With starts 0, 10, 10, 25, index 10 fails against both 10s and
// passes against 25, giving group 2 and local 0, so the empty group 1 is passed over. A mesh with
// fewer than two groups always answers group 0.
void MSH_findvertexgroup(int* local, int* group, int index, Mesh* mesh)
{
    int g = 0;
    const int groups = MSH_groups(mesh);
    if (groups >= 2)
    {
        g = groups - 1;
        for (int s = 0; s + 1 < groups; s++)
            if (index < mesh->firstvertex[s + 1])
            {
                g = s;
                break;
            }
    }
    *group = g;
    *local = index - mesh->firstvertex[g];
}

void MSH_getextents(Mesh* mesh)
{
    // Both corners start at the origin, so the measured box contains the origin too: vertices with
    // x from 5 to 8 give an x extent of 8. A mesh with no vertices gets zero extents.
    Float3 lo{0, 0, 0}, hi{0, 0, 0};
    for (int i = 0; i < mesh->noofvertices; i++)
    {
        const Float3& v = mesh->vertices[i];
        lo = {fminf(lo.x, v.x), fminf(lo.y, v.y), fminf(lo.z, v.z)};
        hi = {fmaxf(hi.x, v.x), fmaxf(hi.y, v.y), fmaxf(hi.z, v.z)};
    }
    mesh->extents = {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
}

// Turns the group-local indices of faces into mesh-wide ones by adding the group's firstvertex.
// Faces carry no group number, so the group is inferred from order: faces must be stored group by
// group, matching texfacecount. With face counts 2, 0, 1, faces 0 and 1 belong to group 0 and face
// 2 to group 2.
void MSH_buildtruefaces(Mesh* mesh)
{
    MSH_releasepointer(&mesh->truefaces);
    const int f = mesh->nooffaces;
    mesh->truefaces = (uint32_t*)oswin_malloc("mesh->truefaces", sizeof(uint32_t) * 3 * (f ? f : 1));
    if (!mesh->truefaces) return;
    memset(mesh->truefaces, 0, sizeof(uint32_t) * 3 * (f ? f : 1));
    const int groups = MSH_groups(mesh);
    int g = 0, taken = 0;
    for (int i = 0; i < f; i++)
    {
        // The cursor moves on past every group whose faces are all taken (empty groups included).
        while (g < groups && taken >= mesh->texfacecount[g])
        {
            g++;
            taken = 0;
        }
        if (g >= groups) break; // more faces than the groups count: the rest stay 0
        for (int c = 0; c < 3; c++)
            mesh->truefaces[3 * i + c] = mesh->faces[3 * i + c] + mesh->firstvertex[g];
        taken++;
    }
}

// Copies both UV sets from rtex into the screen vertices, leaving their other fields alone. The
// copy does not follow later edits, so it has to be repeated after rtex changes.
void MSH_setvertexbufferuvs(Mesh* mesh)
{
    for (int g = 0; g < MSH_groups(mesh); g++)
    {
        if (mesh->texvertcount[g] <= 0 || !mesh->verticesbuffer[g] || !mesh->rtex[g]) continue;
        for (int i = 0; i < mesh->texvertcount[g]; i++)
        {
            TLVertex& t = mesh->verticesbuffer[g][i];
            const VertexTex& r = mesh->rtex[g][i];
            t.u1 = r.u;
            t.v1 = r.v;
            t.u2 = r.u2;
            t.v2 = r.v2;
        }
    }
}

// ---- frame buffers ----

static std::unordered_map<const Float3*, size_t>& MSH_framebuffers()
{
    // Keyed by buffer address, holding each buffer's length in positions. Being a local static, it
    // is constructed on first use, whichever caller comes first.
    static std::unordered_map<const Float3*, size_t> buffers;
    return buffers;
}

// Returns 0 for a buffer that was never registered, which MSH_framefits reads as "size unknown"
// and not as "empty".
size_t MSH_framecapacity(const Float3* buffer)
{
    auto& b = MSH_framebuffers();
    auto it = b.find(buffer);
    return it == b.end() ? 0 : it->second;
}

void MSH_registerframebuffer(const Float3* buffer, size_t positions)
{
    if (buffer) MSH_framebuffers()[buffer] = positions;
}

// Has to accompany the free of a registered buffer: the allocator may hand the same address out
// again, and a stale entry would then give the new block the old length.
void MSH_unregisterframebuffer(const Float3* buffer)
{
    MSH_framebuffers().erase(buffer);
}

// Largest frame buffer accepted, in positions (a bad frame count must not ask for gigabytes).
static const size_t MSH_MAXFRAMEPOSITIONS = 16u * 1024u * 1024u;

static Float3* MSH_allocframes(const char* label, size_t positions)
{
    // The limit is 16,777,216 positions. For example, 4000 vertices over 5000 frames need
    // 20,000,001 with the spare entry and are refused. The caller's slot then holds null, and
    // later stores into it are logged and dropped.
    if (positions > MSH_MAXFRAMEPOSITIONS)
    {
        LOG_printf("\n WARNING : frame buffer %s of %zu positions refused", label, positions);
        return nullptr;
    }
    Float3* buffer = MSH_allocfloat3(label, positions);
    MSH_registerframebuffer(buffer, positions);
    return buffer;
}

static void MSH_freeframes(Float3** buffer)
{
    if (!*buffer) return;
    MSH_unregisterframebuffer(*buffer);
    oswin_free(*buffer);
    *buffer = nullptr;
}

// Sum of texvertcount over the groups with vertices: the length of one frame of normals.
static size_t MSH_normalframelength(const Mesh* mesh)
{
    size_t s = 0;
    for (int g = 0; g < MSH_groups(mesh); g++)
        if (mesh->texvertcount[g] > 0) s += mesh->texvertcount[g];
    return s;
}

// True when frame k of length n lies inside the buffer, leaving its spare entry alone.
static bool MSH_framefits(const Float3* buffer, int k, size_t n, const char* what)
{
    // Buffers are sized n * frames + 1, so the strict comparison admits exactly the allocated
    // frames. With 100 vertices and 5 frames the capacity is 501: frame 5 needs 500 and fits,
    // frame 6 needs 600 and does not. Frames count from 1.
    const size_t capacity = MSH_framecapacity(buffer);
    if (buffer && k >= 1 && (size_t)k * n < capacity) return true;
    if (buffer && k >= 1 && capacity == 0) return true; // a buffer made elsewhere: its owner sized it
    LOG_printf("\n WARNING : %s frame %d of %zu entries does not fit its buffer", what, k, n);
    return false;
}

// Copies the mesh's current positions into frame k. The frame stride is the present vertex count,
// so the mesh must have as many vertices as when the buffer was allocated. With 100 vertices,
// frame 3 fills entries 200 to 299.
static void MSH_storepositions(const Mesh* mesh, Float3* buffer, int k, const char* what)
{
    const size_t n = mesh->noofvertices > 0 ? mesh->noofvertices : 0;
    if (n == 0 || !mesh->vertices) return; // a mesh that failed to load has nothing to store
    if (!MSH_framefits(buffer, k, n, what)) return;
    memcpy(buffer + (size_t)(k - 1) * n, mesh->vertices, sizeof(Float3) * n);
}

static bool MSH_validtype(int type, int limit, const char* what)
{
    // Types count from 1; entry 0 of the record arrays is refused, as is limit itself.
    if (type >= 1 && type < limit) return true;
    LOG_printf("\n WARNING : %s type %d out of range", what, type);
    return false;
}

static bool MSH_validlod(int lod)
{
    if (lod >= 1 && lod <= 3) return true;
    LOG_printf("\n WARNING : level of detail %d out of range", lod);
    return false;
}

// Returns the address of the record's field, so callers can both replace the pointer and have it
// nulled on free. Any lod other than 1 or 2 selects the third buffer, so type and lod must be
// checked beforehand.
static Float3** MSH_creaturevertexslot(int type, int lod)
{
    CreatureStatics& c = creaturestatics[type];
    return lod == 1 ? &c.animvertices : lod == 2 ? &c.animvertices2 : &c.animvertices3;
}

static Float3** MSH_creaturenormalslot(int type, int lod)
{
    CreatureStatics& c = creaturestatics[type];
    return lod == 1 ? &c.animnormals : lod == 2 ? &c.animnormals2 : &c.animnormals3;
}

// Replaces the position and normal buffers of one level of detail. The type's totalframes and the
// mesh's vertex and group counts must be final by now, because they fix the size. A negative count
// is taken as 0, leaving only the spare entry.
void MSH_alloccreatureanims(int type, Mesh* mesh, int lod)
{
    if (!MSH_validtype(type, CREATURE_MAXTYPES, "creature") || !MSH_validlod(lod)) return;
    MSH_freecreatureanims(type, lod);
    static const char* const vlabels[3] = {"creaturestatics[n].animvertices",
                                           "creaturestatics[n].animvertices2",
                                           "creaturestatics[n].animvertices3"};
    static const char* const nlabels[3] = {"creaturestatics[n].animnormals",
                                           "creaturestatics[n].animnormals2",
                                           "creaturestatics[n].animnormals3"};
    const size_t t = creaturestatics[type].totalframes > 0 ? creaturestatics[type].totalframes : 0;
    const size_t n = mesh->noofvertices > 0 ? mesh->noofvertices : 0;
    *MSH_creaturevertexslot(type, lod) = MSH_allocframes(vlabels[lod - 1], n * t + 1);
    *MSH_creaturenormalslot(type, lod) =
        MSH_allocframes(nlabels[lod - 1], 1 + t * MSH_normalframelength(mesh));
}

void MSH_freecreatureanims(int type, int lod)
{
    // Out-of-range arguments are ignored without a log line, unlike in the allocating and storing
    // routines.
    if (type < 1 || type >= CREATURE_MAXTYPES || lod < 1 || lod > 3) return;
    MSH_freeframes(MSH_creaturevertexslot(type, lod));
    MSH_freeframes(MSH_creaturenormalslot(type, lod));
}

// Saves the mesh's present pose as frame k: positions in mesh order, normals packed group after
// group. Normals must already be computed for this pose. MSH_setframenormals reads back the same
// packing, so the two loops have to change together.
void MSH_storecreatureframe(Mesh* mesh, int type, int k, int lod)
{
    if (!MSH_validtype(type, CREATURE_MAXTYPES, "creature") || !MSH_validlod(lod)) return;
    MSH_storepositions(mesh, *MSH_creaturevertexslot(type, lod), k, "creature");
    Float3* normals = *MSH_creaturenormalslot(type, lod);
    const size_t s = MSH_normalframelength(mesh);
    if (!MSH_framefits(normals, k, s, "creature normal")) return;
    size_t at = (size_t)(k - 1) * s;
    for (int g = 0; g < MSH_groups(mesh); g++)
    {
        const int n = mesh->texvertcount[g];
        if (n <= 0) continue;
        // A group without normals still fills its share with zeros, so the groups after it keep
        // their offsets.
        if (mesh->normal[g])
            memcpy(normals + at, mesh->normal[g], sizeof(Float3) * n);
        else
            memset(normals + at, 0, sizeof(Float3) * n);
        at += n;
    }
}

static Float3** MSH_blastslot(int type, int lod)
{
    BlastStatics& b = blaststatics[type];
    return lod == 1 ? &b.meshverts : lod == 2 ? &b.meshverts2 : &b.meshverts3;
}

// Sized from the type's frames field, which must be set before the call. Blasts keep positions
// only, with no normal buffer.
void MSH_allocblastverts(int type, Mesh* mesh, int lod)
{
    if (!MSH_validtype(type, BLAST_MAXTYPES, "blast") || !MSH_validlod(lod)) return;
    MSH_freeblastverts(type, lod);
    static const char* const labels[3] = {"blaststatics[n].meshverts", "blaststatics[n].meshverts2",
                                          "blaststatics[n].meshverts3"};
    const size_t frames = blaststatics[type].frames > 0 ? blaststatics[type].frames : 0;
    const size_t n = mesh->noofvertices > 0 ? mesh->noofvertices : 0;
    *MSH_blastslot(type, lod) = MSH_allocframes(labels[lod - 1], n * frames + 1);
}

void MSH_freeblastverts(int type, int lod)
{
    if (type < 1 || type >= BLAST_MAXTYPES || lod < 1 || lod > 3) return;
    MSH_freeframes(MSH_blastslot(type, lod));
}

void MSH_storeblastframe(Mesh* mesh, int type, int k, int lod)
{
    if (!MSH_validtype(type, BLAST_MAXTYPES, "blast") || !MSH_validlod(lod)) return;
    MSH_storepositions(mesh, *MSH_blastslot(type, lod), k, "blast");
}

void MSH_alloccursorverts(int type, Mesh* mesh)
{
    if (!MSH_validtype(type, CURSOR_MAXTYPES, "cursor")) return;
    MSH_freecursorverts(type);
    const size_t frames = cursorstatics[type].frames > 0 ? cursorstatics[type].frames : 0;
    const size_t n = mesh->noofvertices > 0 ? mesh->noofvertices : 0;
    cursorstatics[type].meshverts = MSH_allocframes("cursorstatics[n].meshverts", n * frames + 1);
}

void MSH_freecursorverts(int type)
{
    if (type < 1 || type >= CURSOR_MAXTYPES) return;
    MSH_freeframes(&cursorstatics[type].meshverts);
}

// Cursors have a single level of detail, so the one buffer is passed straight on. Null or too
// small a buffer is caught in MSH_framefits.
void MSH_storecursorframe(Mesh* mesh, int type, int k)
{
    if (!MSH_validtype(type, CURSOR_MAXTYPES, "cursor")) return;
    MSH_storepositions(mesh, cursorstatics[type].meshverts, k, "cursor");
}

static bool MSH_validpart(int type, int part)
{
    if (type >= 1 && type < BODYPART_MAXTYPES && part >= 1 && part < BODYPART_MAXPARTS) return true;
    LOG_printf("\n WARNING : body part %d of creature type %d out of range", part, type);
    return false;
}

// A body part is a single pose, hence n + 1 entries and frame number 1 when storing. The unnamed
// last argument is ignored.
void MSH_allocbodypartverts(int type, int part, Mesh* mesh, int)
{
    if (!MSH_validpart(type, part)) return;
    MSH_freebodypartverts(type, part);
    const size_t n = mesh->noofvertices > 0 ? mesh->noofvertices : 0;
    bodyparts[type][part].meshverts = MSH_allocframes("bodyparts[n][n2].meshverts", n + 1);
}

void MSH_freebodypartverts(int type, int part)
{
    if (type < 1 || type >= BODYPART_MAXTYPES || part < 1 || part >= BODYPART_MAXPARTS) return;
    MSH_freeframes(&bodyparts[type][part].meshverts);
}

void MSH_storebodypartverts(Mesh* mesh, int type, int part, int)
{
    if (!MSH_validpart(type, part)) return;
    MSH_storepositions(mesh, bodyparts[type][part].meshverts, 1, "body part");
}

// All shadow meshes share the one buffer in shadowstatic, so allocating for a new mesh discards
// the positions stored before.
void MSH_allocshadowverts(Mesh* mesh)
{
    MSH_freeshadowverts();
    const size_t n = mesh->noofvertices > 0 ? mesh->noofvertices : 0;
    shadowstatic.meshverts = MSH_allocframes("shadowstatic.meshverts", n + 1);
}

void MSH_freeshadowverts()
{
    MSH_freeframes(&shadowstatic.meshverts);
}

void MSH_storeshadowverts(Mesh* mesh)
{
    MSH_storepositions(mesh, shadowstatic.meshverts, 1, "shadow");
}

// Overwrites the mesh's positions with frame k and leaves its normals as they were; the
// normal-buffer argument is ignored, and MSH_setframenormals does that part.
void MSH_fetchframe(Mesh* mesh, Float3* vertexframes, Float3*, int k)
{
    const size_t n = mesh->noofvertices > 0 ? mesh->noofvertices : 0;
    if (!mesh->vertices || !MSH_framefits(vertexframes, k, n, "fetched")) return;
    memcpy(mesh->vertices, vertexframes + (size_t)(k - 1) * n, sizeof(Float3) * n);
}

void OBJECT_setcreatureframenormals(Mesh* mesh, Float3* normalframes, int creature)
{
    // Unlike types, creature numbers are accepted from 0. The work is done by the overload that
    // takes the creature's record.
    if (creature < 0 || creature >= CREATURE_MAXCREATURES) return;
    OBJECT_setcreatureframenormals(mesh, normalframes, cc[creature]);
}

void MSH_setframenormals(Mesh* mesh, const Float3* normalframes, int k)
{
    const size_t s = MSH_normalframelength(mesh);
    if (!MSH_framefits(normalframes, k, s, "creature normal")) return;
    size_t at = (size_t)(k - 1) * s;
    for (int g = 0; g < MSH_groups(mesh); g++)
    {
        const int n = mesh->texvertcount[g];
        if (n <= 0) continue;
        // Only vertices flagged in usedvertices are updated; the others keep the normal they had.
        if (mesh->normal[g] && mesh->usedvertices[g])
            for (int i = 0; i < n; i++)
                if (mesh->usedvertices[g][i]) mesh->normal[g][i] = normalframes[at + i];
        // The offset advances by the full group size even when the group was skipped, since every
        // non-empty group occupies its place in the stored frame.
        at += n;
    }
}
