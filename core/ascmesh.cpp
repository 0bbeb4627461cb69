// ascmesh.cpp: the text mesh reader. One ".asc" file (and its "_m_.asc" companion) is read into a
// Mesh, exploded to three vertices per face, welded back to one vertex per distinct (position,
// UVs, texture ids), trimmed, grouped by texture pair and given its per-group buffers. Also the
// per-room texture-name lists of the current world.
// Every count and index read from a file is checked before it is used: a file that breaks a limit
// is refused with a "WARNING : " line and leaves the mesh empty.
#include "core/ascmesh.h"
#include "core/poskey.h"
#include "core/files.h"
#include "platform/system.h"
#include "core/oswin.h"
#include "core/settings.h"
#include "core/globals.h"
#include "core/roomtable.h"
#include <charconv>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

// Scratch of one read, in static storage: the reader is not reentrant.
static float* cornertu; // per face corner, first set
static float* cornertv;
static int32_t* cornertex;
static float* cornertub; // per face corner, second set
static float* cornertvb;
static int32_t* cornertexb;
static VertexTex* multiuv;    // per face corner: u2, v2, second texture id
static Float3* multivertices; // the companion's vertices
static uint32_t* multifaces;  // the companion's faces, stored corner order
static uint32_t* tempfaces;   // the faces as read
static int scratchfaces;      // face count the per-corner scratch was made for

static void READ_release(void* pointer)
{
    void** p = (void**)pointer;
    if (*p) oswin_free(*p);
    *p = nullptr;
}

static void READ_freescratch()
{
    READ_release(&cornertu);
    READ_release(&cornertv);
    READ_release(&cornertex);
    READ_release(&cornertub);
    READ_release(&cornertvb);
    READ_release(&cornertexb);
    READ_release(&multiuv);
    READ_release(&multivertices);
    READ_release(&multifaces);
    READ_release(&tempfaces);
    scratchfaces = 0;
}

static void* READ_alloczero(const char* label, size_t size)
{
    void* block = oswin_malloc(label, size ? size : 1);
    if (block) memset(block, 0, size ? size : 1);
    return block;
}

static void READ_warn(const char* path, const char* what)
{
    LOG_printf("\n WARNING : mesh file %.200s refused: %s", path ? path : "", what);
}

static void READ_freeexmesh()
{
    READ_release(&exmesh.vertices);
    READ_release(&exmesh.faces);
    READ_release(&exmesh.tex);
    exmesh.noofvertices = 0;
    exmesh.nooffaces = 0;
}

// ---- token helpers over the shared bounded reader ----

// An integer written either as its own token or glued behind a label ("A:" "5" or "A:5").
static bool READ_labelledint(FILE* f, int* out)
{
    char token[FILE_TOKENSIZE];
    if (!FILE_readtoken(f, token)) return false;
    const char* colon = strchr(token, ':');
    if (colon && colon[1] != '\0')
    {
        const char* end = token + strlen(token);
        int value = 0;
        auto r = std::from_chars(colon + 1, end, value);
        if (r.ec != std::errc() || r.ptr == colon + 1) return false;
        *out = value;
        return true;
    }
    return FILE_readint(f, out);
}

// Header "Named Object: "name" Tri-mesh, Vertices: V Faces: F".
static bool READ_header(FILE* f, int* vertices, int* faces)
{
    return FILE_skiptokens(f, 5) && FILE_readint(f, vertices) && FILE_skiptokens(f, 1) &&
           FILE_readint(f, faces);
}

// Vertex list: "Vertex list:" then per vertex "Vertex n: X: x Y: y Z: z", stored as (X, Z, Y).
static bool READ_vertexlist(FILE* f, Float3* out, int count)
{
    if (!FILE_skiptokens(f, 2)) return false;
    for (int i = 0; i < count; i++)
    {
        float x, y, z;
        if (!FILE_skiptokens(f, 3) || !FILE_readfloat(f, &x) || !FILE_skiptokens(f, 1) ||
            !FILE_readfloat(f, &y) || !FILE_skiptokens(f, 1) || !FILE_readfloat(f, &z))
            return false;
        out[i] = {x, z, y};
    }
    return true;
}

// Face list: "Face list:" then per face "Face n: A: a B: b C: c"; stored as (A, C, B).
static bool READ_facelist(FILE* f, uint32_t* asread, uint32_t* stored, int count, int vertexcount)
{
    if (!FILE_skiptokens(f, 2)) return false;
    for (int i = 0; i < count; i++)
    {
        int a, b, c;
        if (!FILE_skiptokens(f, 2) || !READ_labelledint(f, &a) || !READ_labelledint(f, &b) ||
            !READ_labelledint(f, &c))
            return false;
        if (a < 0 || b < 0 || c < 0 || a >= vertexcount || b >= vertexcount || c >= vertexcount) return false;
        if (asread)
        {
            asread[3 * i] = a;
            asread[3 * i + 1] = b;
            asread[3 * i + 2] = c;
        }
        stored[3 * i] = a;
        stored[3 * i + 1] = c;
        stored[3 * i + 2] = b;
    }
    return true;
}

// Texture lines: "Texture n: id uA vA uB vB uC vC" into the stored corners (A, C, B).
static bool READ_texturelines(FILE* f, float* tu, float* tv, int32_t* tex, int count)
{
    for (int i = 0; i < count; i++)
    {
        int id;
        float uv[6];
        if (!FILE_skiptokens(f, 2) || !FILE_readint(f, &id)) return false;
        for (float& value : uv)
            if (!FILE_readfloat(f, &value)) return false;
        if (id < 0 || id >= MSH_MAXGROUPS) return false;
        const int order[3] = {0, 2, 1}; // stored corner -> file corner
        for (int c = 0; c < 3; c++)
        {
            tu[3 * i + c] = uv[2 * order[c]];
            tv[3 * i + c] = uv[2 * order[c] + 1];
            tex[3 * i + c] = id;
        }
    }
    return true;
}

static bool READ_samepos(const Float3& a, const Float3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Reads the companion into the per-corner second-set scratch and matches its faces to the main
// faces. Returns false when the companion is malformed (the mesh then keeps one UV set).
static bool READ_companion(const char* path, Mesh* mesh)
{
    FILE* f = FILE_opentext(path);
    if (!f) return false;
    const int faces = mesh->nooffaces;
    int v2 = 0, f2 = 0;
    bool ok = READ_header(f, &v2, &f2);
    if (ok && (f2 != faces || v2 < 0 || v2 > 3 * f2))
    {
        READ_warn(path, "companion counts do not match the mesh");
        fclose(f);
        return false;
    }
    if (ok)
    {
        multivertices = (Float3*)READ_alloczero("multi mesh vert", sizeof(Float3) * (v2 + 1));
        multifaces = (uint32_t*)READ_alloczero("multi new mesh face", sizeof(uint32_t) * 3 * faces);
        ok = READ_vertexlist(f, multivertices, v2) && READ_facelist(f, nullptr, multifaces, faces, v2) &&
             READ_texturelines(f, cornertub, cornertvb, cornertexb, faces);
    }
    fclose(f);
    if (!ok)
    {
        READ_warn(path, "companion ends early or holds a bad value");
        return false;
    }
    // Each main face takes the second set of the first companion face at the same corners.
    for (int i = 0; i < faces; i++)
    {
        const Float3* m[3];
        for (int c = 0; c < 3; c++) m[c] = &mesh->vertices[mesh->faces[3 * i + c]];
        for (int j = 0; j < faces; j++)
        {
            if (!READ_samepos(*m[0], multivertices[multifaces[3 * j]]) ||
                !READ_samepos(*m[1], multivertices[multifaces[3 * j + 1]]) ||
                !READ_samepos(*m[2], multivertices[multifaces[3 * j + 2]]))
                continue;
            for (int c = 0; c < 3; c++)
            {
                multiuv[3 * i + c].u2 = cornertub[3 * j + c];
                multiuv[3 * i + c].v2 = cornertvb[3 * j + c];
                multiuv[3 * i + c].texid2 = cornertexb[3 * j + c];
            }
            break;
        }
    }
    return true;
}

int READ_loaddata(const char* path, Mesh* mesh)
{
    MSH_emptymesh(mesh);
    if (!path)
    {
        READ_warn("", "no path");
        return 0;
    }
    // Companion: the path with its last four characters (".asc") replaced by "_m_.asc".
    std::string companion;
    const size_t len = strlen(path);
    if (len >= 4) companion = std::string(path, len - 4) + "_m_.asc";
    if (!companion.empty())
    {
        FILE* c = FILE_opentext(companion.c_str());
        if (c)
        {
            mesh->secondtex = 1;
            fclose(c);
        }
    }

    FILE* f = FILE_opentext(path);
    if (!f)
    {
        READ_warn(path, "cannot be opened");
        mesh->secondtex = 0;
        return 0;
    }
    int vertices = 0, faces = 0;
    if (!READ_header(f, &vertices, &faces))
    {
        fclose(f);
        READ_warn(path, "header ends early");
        mesh->secondtex = 0;
        return 0;
    }
    if (faces < 1 || faces > READ_MAXASCFACES || vertices < 1 || vertices > 3 * faces)
    {
        fclose(f);
        LOG_printf("\n WARNING : mesh file %.200s refused: %d vertices and %d faces (at most %d faces and "
                   "three vertices a face)",
                   path, vertices, faces, READ_MAXASCFACES);
        mesh->secondtex = 0;
        return 0;
    }

    // Initial arrays: room for three vertices per face.
    const int corners = 3 * faces;
    mesh->noofvertices = vertices;
    mesh->nooffaces = faces;
    mesh->vertices = (Float3*)READ_alloczero("mesh vert", sizeof(Float3) * corners);
    mesh->faces = (uint16_t*)READ_alloczero("mesh faces", sizeof(uint16_t) * corners);
    mesh->tex = (VertexTex*)READ_alloczero("mesh tex", sizeof(VertexTex) * corners);
    scratchfaces = faces;
    cornertu = (float*)READ_alloczero("tu", sizeof(float) * corners);
    cornertv = (float*)READ_alloczero("tv", sizeof(float) * corners);
    cornertex = (int32_t*)READ_alloczero("tex", sizeof(int32_t) * corners);
    cornertub = (float*)READ_alloczero("tub", sizeof(float) * corners);
    cornertvb = (float*)READ_alloczero("tvb", sizeof(float) * corners);
    cornertexb = (int32_t*)READ_alloczero("texb", sizeof(int32_t) * corners);
    multiuv = (VertexTex*)READ_alloczero("multi new mesh uv", sizeof(VertexTex) * corners);
    tempfaces = (uint32_t*)READ_alloczero("tempfaces", sizeof(uint32_t) * corners);

    // The stored faces are read as 32-bit and narrowed: every index is below the vertex count.
    uint32_t* stored = (uint32_t*)READ_alloczero("tempfaces stored", sizeof(uint32_t) * corners);
    bool ok = READ_vertexlist(f, mesh->vertices, vertices) &&
              READ_facelist(f, tempfaces, stored, faces, vertices) &&
              READ_texturelines(f, cornertu, cornertv, cornertex, faces);
    fclose(f);
    for (int i = 0; ok && i < corners; i++) mesh->faces[i] = (uint16_t)stored[i];
    oswin_free(stored);
    if (!ok)
    {
        READ_freescratch();
        MSH_emptymesh(mesh);
        READ_warn(path, "ends early or holds a bad count, index or number");
        return 0;
    }

    if (mesh->secondtex == 1 && !READ_companion(companion.c_str(), mesh))
    {
        // A broken companion: the mesh keeps its first set only.
        mesh->secondtex = 0;
        for (int i = 0; i < corners; i++) multiuv[i] = VertexTex{};
    }

    READ_explodemesh(mesh);
    READ_weldvertices(mesh);
    READ_compactvertices(mesh);
    READ_trimmesharrays(mesh);
    READ_freescratch();
    if (!READ_groupbytexture(mesh))
    {
        MSH_emptymesh(mesh);
        READ_warn(path, "more than 30 texture groups");
        return 0;
    }
    if (debugtrace)
    {
        LOG_write("\n vertices %d", mesh->noofvertices);
        LOG_write("\n faces %d", mesh->nooffaces);
        for (int g = 0; g < mesh->maxtextures; g++)
            if (mesh->texfacecount[g] > 0)
                LOG_write("\n tex n %d  has faces:%d  vertices:%d", g, mesh->texfacecount[g],
                          mesh->texvertcount[g]);
        LOG_flush();
    }
    return 1;
}

void READ_explodemesh(Mesh* mesh)
{
    READ_freeexmesh();
    const int faces = mesh->nooffaces;
    const int corners = 3 * faces;
    exmesh.vertices = (Float3*)READ_alloczero("exmesh.vertices", sizeof(Float3) * corners);
    exmesh.faces = (uint16_t*)READ_alloczero("exmesh.faces", sizeof(uint16_t) * corners);
    exmesh.tex = (VertexTex*)READ_alloczero("exmesh.tex", sizeof(VertexTex) * corners);
    exmesh.noofvertices = corners;
    exmesh.nooffaces = faces;
    const bool scratch = scratchfaces == faces && cornertu;
    for (int i = 0; i < corners; i++)
    {
        int v = mesh->faces[i];
        if (v >= mesh->noofvertices) v = 0;
        exmesh.vertices[i] = mesh->vertices[v];
        VertexTex t{};
        if (scratch)
        {
            t.u = cornertu[i];
            t.v = cornertv[i];
            t.texid = cornertex[i];
            t.u2 = multiuv[i].u2;
            t.v2 = multiuv[i].v2;
            t.texid2 = multiuv[i].texid2;
        }
        else
        {
            t = mesh->tex[v];
        }
        exmesh.tex[i] = t;
        exmesh.faces[i] = (uint16_t)i;
    }
}

static bool READ_samevertex(int i, int j)
{
    const Float3& a = exmesh.vertices[i];
    const Float3& b = exmesh.vertices[j];
    const VertexTex& s = exmesh.tex[i];
    const VertexTex& t = exmesh.tex[j];
    return a.x == b.x && a.y == b.y && a.z == b.z && s.u == t.u && s.v == t.v && s.texid == t.texid &&
           s.texid2 == t.texid2 && s.u2 == t.u2 && s.v2 == t.v2;
}

void READ_weldvertices(Mesh*)
{
    // Every pair (i, j > i) of exploded vertices is compared exactly; j's uses become i. A vertex
    // already merged into an earlier one is used nowhere, so it is passed over as i and as j
    // (merging it again would rewrite nothing), and an unmerged j is used only by its own corner.
    const int n = exmesh.noofvertices;
    std::vector<uint8_t> merged(n, 0);
    for (int i = 0; i + 1 < n; i++)
    {
        if (merged[i]) continue;
        for (int j = i + 1; j < n; j++)
        {
            if (merged[j] || !READ_samevertex(i, j)) continue;
            exmesh.faces[j] = (uint16_t)i;
            merged[j] = 1;
        }
    }
}

void READ_replacevertexindex(int oldindex, int newindex, Mesh*)
{
    for (int i = 0; i < 3 * exmesh.nooffaces; i++)
        if (exmesh.faces[i] == oldindex) exmesh.faces[i] = (uint16_t)newindex;
}

int READ_isvertexused(int index, Mesh*)
{
    for (int i = 0; i < 3 * exmesh.nooffaces; i++)
        if (exmesh.faces[i] == index) return 1;
    return 0;
}

int READ_facehasvertex(int face, int index, int* corner, Mesh*)
{
    if (face < 0 || face >= exmesh.nooffaces) return 0;
    for (int c = 0; c < 3; c++)
        if (exmesh.faces[3 * face + c] == index)
        {
            if (corner) *corner = c;
            return 1;
        }
    return 0;
}

void READ_compactvertices(Mesh* mesh)
{
    // Walk the exploded vertices in order; each one still used moves to the next free slot.
    const int n = exmesh.noofvertices;
    std::vector<uint8_t> used(n, 0);
    for (int i = 0; i < 3 * exmesh.nooffaces; i++) used[exmesh.faces[i]] = 1;
    std::vector<int> newindex(n, -1);
    int kept = 0;
    for (int i = 0; i < n; i++)
    {
        if (!used[i]) continue;
        mesh->vertices[kept] = exmesh.vertices[i];
        mesh->tex[kept] = exmesh.tex[i];
        newindex[i] = kept++;
    }
    mesh->noofvertices = kept;
    for (int i = 0; i < 3 * exmesh.nooffaces; i++) mesh->faces[i] = (uint16_t)newindex[exmesh.faces[i]];
    mesh->nooffaces = exmesh.nooffaces;
}

void READ_trimmesharrays(Mesh* mesh)
{
    const int n = mesh->noofvertices;
    const int f = mesh->nooffaces;
    Float3* vertices = (Float3*)READ_alloczero("mesh->vertices", sizeof(Float3) * n);
    uint16_t* faces = (uint16_t*)READ_alloczero("mesh->faces", sizeof(uint16_t) * 3 * f);
    VertexTex* tex = (VertexTex*)READ_alloczero("mesh->tex", sizeof(VertexTex) * n);
    memcpy(vertices, mesh->vertices, sizeof(Float3) * n);
    memcpy(faces, mesh->faces, sizeof(uint16_t) * 3 * f);
    memcpy(tex, mesh->tex, sizeof(VertexTex) * n);
    READ_release(&mesh->vertices);
    READ_release(&mesh->faces);
    READ_release(&mesh->tex);
    mesh->vertices = vertices;
    mesh->faces = faces;
    mesh->tex = tex;
    READ_freeexmesh();
}

int READ_countgroups(Mesh* mesh)
{
    if (mesh->texvertcount[0] == 0) return 0;
    for (int g = 1; g < MSH_MAXGROUPS; g++)
        if (mesh->texvertcount[g] == 0) return g;
    return MSH_MAXGROUPS - 1;
}

void READ_setmultitextureflags(Mesh* mesh)
{
    for (int g = 0; g < MSH_MAXGROUPS; g++) mesh->multitexmode[g] = -1;
    for (int g = 0; g < mesh->maxtextures && g < MSH_MAXGROUPS; g++)
        if (strcmp(mesh->grouptexnames[g], mesh->grouptexnames2[g]) != 0) mesh->multitexmode[g] = 1;
}

static void READ_copyname(char* out, const char* in)
{
    // Names are copied between fields of one mesh, so the copy may not assume apart buffers.
    size_t n = strnlen(in, MSH_NAMELEN - 1);
    memmove(out, in, n);
    out[n] = 0;
}

int READ_groupbytexture(Mesh* mesh)
{
    const int n = mesh->noofvertices;
    const int f = mesh->nooffaces;
    static int8_t differs[MSH_MAXGROUPS][MSH_MAXGROUPS];
    static int32_t groupno[MSH_MAXGROUPS][MSH_MAXGROUPS];
    memset(differs, 0, sizeof(differs));
    for (auto& row : groupno)
        for (int32_t& g : row) g = -1;
    for (int i = 0; i < n; i++)
    {
        // Ids outside 0 to 29 cannot come from the reader; clamp them rather than index past the tables.
        VertexTex& t = mesh->tex[i];
        if (t.texid < 0 || t.texid >= MSH_MAXGROUPS) t.texid = 0;
        if (t.texid2 < 0 || t.texid2 >= MSH_MAXGROUPS) t.texid2 = 0;
        if (mesh->secondtex == 1 && strcmp(mesh->texnames[t.texid], mesh->texnames2[t.texid2]) != 0)
            differs[t.texid][t.texid2] = 1;
    }

    int32_t* created = (int32_t*)READ_alloczero("createdvertices", sizeof(int32_t) * n);
    Float3* oldvertices = (Float3*)READ_alloczero("oldvertices", sizeof(Float3) * n);
    VertexTex* oldtex = (VertexTex*)READ_alloczero("oldtex", sizeof(VertexTex) * n);
    uint16_t* oldfaces = (uint16_t*)READ_alloczero("oldfaces", sizeof(uint16_t) * 3 * f);
    memcpy(oldvertices, mesh->vertices, sizeof(Float3) * n);
    memcpy(oldtex, mesh->tex, sizeof(VertexTex) * n);
    memcpy(oldfaces, mesh->faces, sizeof(uint16_t) * 3 * f);
    mesh->maxtextures = 0;
    for (int g = 0; g < MSH_MAXGROUPS; g++) mesh->texvertcount[g] = mesh->texfacecount[g] = 0;

    // First pass: pairs whose two names agree go to the group of their texture id.
    int highest = 0;
    for (int i = 0; i < n; i++)
    {
        created[i] = -1;
        const int t = oldtex[i].texid, t2 = oldtex[i].texid2;
        if (differs[t][t2]) continue;
        if (groupno[t][t2] < 0)
        {
            groupno[t][t2] = t;
            READ_copyname(mesh->grouptexnames[t], mesh->texnames[t]);
            READ_copyname(mesh->grouptexnames2[t], mesh->texnames[t]);
        }
        mesh->texvertcount[t]++;
        if (t > highest) highest = t;
    }
    // Second pass: each pair whose names differ takes the first free group after the leading run.
    bool overflow = false;
    for (int i = 0; i < n && !overflow; i++)
    {
        const int t = oldtex[i].texid, t2 = oldtex[i].texid2;
        if (!differs[t][t2]) continue;
        if (groupno[t][t2] < 0)
        {
            const int g = READ_countgroups(mesh);
            if (mesh->texvertcount[g] > 0)
            {
                overflow = true;
                break;
            }
            groupno[t][t2] = g;
            READ_copyname(mesh->grouptexnames[g], mesh->texnames[t]);
            READ_copyname(mesh->grouptexnames2[g], mesh->texnames2[t2]);
        }
        const int g = groupno[t][t2];
        mesh->texvertcount[g]++;
        if (g > highest) highest = g;
    }
    // Every corner of a face must lie in the face's group.
    for (int i = 0; i < f && !overflow; i++)
    {
        const VertexTex& a = oldtex[oldfaces[3 * i]];
        const int g = groupno[a.texid][a.texid2];
        for (int c = 1; c < 3; c++)
        {
            const VertexTex& b = oldtex[oldfaces[3 * i + c]];
            if (groupno[b.texid][b.texid2] != g) overflow = true;
        }
    }
    if (overflow)
    {
        oswin_free(created);
        oswin_free(oldvertices);
        oswin_free(oldtex);
        oswin_free(oldfaces);
        return 0;
    }
    mesh->maxtextures = highest + 1;
    READ_setmultitextureflags(mesh);

    // Faces count in the group of their first stored corner.
    for (int i = 0; i < f; i++)
    {
        const VertexTex& a = oldtex[oldfaces[3 * i]];
        mesh->texfacecount[groupno[a.texid][a.texid2]]++;
    }
    // Rebuild in group order: vertices in the order of their first use, faces with local indices.
    int vertexslot = 0, faceslot = 0;
    for (int g = 0; g < mesh->maxtextures; g++)
    {
        int local = 0;
        if (mesh->texfacecount[g] > 0)
        {
            for (int i = 0; i < f; i++)
            {
                const VertexTex& a = oldtex[oldfaces[3 * i]];
                if (groupno[a.texid][a.texid2] != g) continue;
                for (int c = 0; c < 3; c++)
                {
                    const int v = oldfaces[3 * i + c];
                    if (created[v] < 0)
                    {
                        created[v] = local++;
                        mesh->vertices[vertexslot] = oldvertices[v];
                        mesh->tex[vertexslot] = oldtex[v];
                        vertexslot++;
                    }
                    mesh->faces[3 * faceslot + c] = (uint16_t)created[v];
                }
                faceslot++;
            }
        }
        mesh->texvertcount[g] = local;
    }
    mesh->noofvertices = vertexslot;
    oswin_free(created);
    oswin_free(oldvertices);
    oswin_free(oldtex);
    oswin_free(oldfaces);
    MSH_allocgroupbuffers(mesh, MSH_BUFFERS_GROUPING);
    READ_findsharedvertices(mesh);
    return 1;
}

void READ_findsharedvertices(Mesh* mesh)
{
    // Each vertex records the lowest-numbered vertex of the mesh at exactly its position.
    const int n = mesh->noofvertices;
    int32_t* first = (int32_t*)READ_alloczero("transformed", sizeof(int32_t) * (n > 0 ? n : 1));
    std::unordered_map<PosKey, int, PosHash> seen;
    seen.reserve(n);
    for (int i = 0; i < n; i++)
    {
        const Float3& p = mesh->vertices[i];
        auto [it, inserted] = seen.try_emplace(PosKey{p.x, p.y, p.z}, i);
        first[i] = inserted ? -1 : it->second;
    }
    for (int g = 0; g < mesh->maxtextures && g < MSH_MAXGROUPS; g++)
    {
        if (mesh->texvertcount[g] <= 0 || !mesh->transformed[g]) continue;
        for (int k = 0; k < mesh->texvertcount[g]; k++)
        {
            const int i = mesh->firstvertex[g] + k;
            if (i >= n) break;
            if (first[i] < 0)
            {
                mesh->transformed[g][k] = -1;
                mesh->tno[g][k] = (uint8_t)g;
                continue;
            }
            int h = g;
            for (int s = mesh->maxtextures - 1; s >= 0; s--)
                if (mesh->texvertcount[s] > 0 && mesh->firstvertex[s] <= first[i])
                {
                    h = s;
                    break;
                }
            mesh->transformed[g][k] = first[i] - mesh->firstvertex[h];
            mesh->tno[g][k] = (uint8_t)h;
        }
    }
    LOG_flush();
    oswin_free(first);
}

// ---- texture-name lists ----

// A list "label name label count" then count entries "number file": the paths go to slots.
// Returns 1, 0 when the file ends early or breaks a limit.
static int READ_namelist(FILE* f, const char* path, bool second, int room, char* roomname)
{
    char label[FILE_TOKENSIZE], name[FILE_TOKENSIZE];
    if (!FILE_readtoken(f, label) || !FILE_readtoken(f, name)) return 0;
    if (roomname)
    {
        if (strlen(name) >= MSH_NAMELEN || strstr(name, "..") || strchr(name, '/') || strchr(name, '\\') ||
            strchr(name, ':'))
        {
            LOG_printf("\n WARNING : %.200s: room name %.80s refused", path, name);
            return 0;
        }
        memcpy(roomname, name, strlen(name) + 1); // checked shorter than the field above
    }
    int count = 0;
    if (!FILE_readtoken(f, label) || !FILE_readint(f, &count)) return 0;
    if (count < 0 || count > MSH_MAXGROUPS)
    {
        LOG_printf("\n WARNING : %.200s: %d texture names refused (at most %d)", path, count, MSH_MAXGROUPS);
        return 0;
    }
    RoomRecord& r = Room[room];
    Mesh& m = roommesh[room];
    if (second)
        r.texnamecount2 = count;
    else
        r.texnamecount = count;
    const char* folder = textures3dfx ? "data\\textures\\3dfx\\" : "data\\textures\\";
    for (int i = 0; i < count; i++)
    {
        if (!FILE_readtoken(f, label) || !FILE_readtoken(f, name)) return 0;
        std::string full = std::string(folder) + name;
        if (full.size() >= MSH_NAMELEN)
        {
            LOG_printf("\n WARNING : %.200s: texture path %.100s longer than %d characters", path,
                       full.c_str(), MSH_NAMELEN - 1);
            full.clear();
        }
        if (second)
        {
            READ_copyname(r.texfiles2[i], full.c_str());
            READ_copyname(m.texnames2[i], full.c_str());
        }
        else
        {
            READ_copyname(r.texfiles[i], full.c_str());
            READ_copyname(m.texnames[i], full.c_str());
            READ_copyname(m.grouptexnames[i], full.c_str());
        }
    }
    return 1;
}

int READ_loadroomtexturenames()
{
    noofroommeshes = 0;
    for (int n = 0;; n++)
    {
        char path[256];
        snprintf(path, sizeof path, "data\\world\\%s\\rooms\\room%d\\tnames.txt", worldname, n);
        FILE* f = FILE_opentext(path);
        if (!f)
        {
            // The world's rooms end at the first without a list; a room folder that is there
            // without one leaves it and every room after it out, so it is named.
            char folder[256];
            snprintf(folder, sizeof folder, "data\\world\\%s\\rooms\\room%d", worldname, n);
            if (PSYS_resolvepath(folder, nullptr, 0))
                FILE_namefile(path,
                              "is missing; this room and every room after it are left out of the world");
            return 1;
        }
        if (n >= MSH_MAXROOMMESHES)
        {
            fclose(f);
            LOG_printf("\n WARNING : more than %d rooms in world %.64s; the rest are ignored",
                       MSH_MAXROOMMESHES, worldname);
            return 1;
        }
        noofroommeshes++;
        RoomRecord& r = Room[n];
        Mesh& m = roommesh[n];
        r.texnamecount = r.texnamecount2 = 0;
        memset(r.name, 0, sizeof r.name);
        memset(r.texfiles, 0, sizeof r.texfiles);
        memset(r.texfiles2, 0, sizeof r.texfiles2);
        memset(m.texnames, 0, sizeof m.texnames);
        memset(m.texnames2, 0, sizeof m.texnames2);
        memset(m.grouptexnames, 0, sizeof m.grouptexnames);
        int ok = READ_namelist(f, path, false, n, r.name);
        fclose(f);
        if (!ok)
        {
            LOG_printf("\n WARNING : %.200s ends before its texture names", path);
            return 0;
        }
        snprintf(path, sizeof path, "data\\world\\%s\\Rooms\\room%d\\tnames_m_.txt", worldname, n);
        f = FILE_opentext(path);
        if (!f) continue;
        ok = READ_namelist(f, path, true, n, nullptr);
        fclose(f);
        if (!ok)
        {
            LOG_printf("\n WARNING : %.200s ends before its texture names", path);
            return 0;
        }
    }
}
