// meshfiles.cpp: the precalculated mesh files (.msh, .ms2, .mul, "tnames_multi.txt").
// Writers print with "%f" in the "C" locale into a temporary file next to the target and rename
// it over the target once complete. Readers take tokens by position through the shared bounded
// reader, check every count and index against the mesh's tables, and refuse a file that does not
// parse (a "WARNING : " line, the mesh left empty) so that the caller rebuilds it from its source.
#include "core/meshfiles.h"
#include "core/ascmesh.h"
#include "core/files.h"
#include "core/meshnormals.h"
#include "core/oswin.h"
#include "core/creatures.h"
#include "core/globals.h"
#include "platform/system.h"
#include "core/roomtable.h"
#include <charconv>
#include <cstdarg>
#include <cstring>
#include <string>

static bool MSH_fits(char*, size_t size, int written)
{
    return written >= 0 && (size_t)written < size;
}

bool MSH_readypath(const char* roomname, const char* ext, char* out, size_t size)
{
    return MSH_fits(out, size, snprintf(out, size, "data\\World\\%s\\ready\\%s%s", worldname, roomname, ext));
}

bool MSH_ms2path(int type, int lod, char* out, size_t size)
{
    static const char* const levels[3] = {"600", "300", "150"};
    if (type < 1 || type >= CREATURE_MAXTYPES || lod < 1 || lod > 3)
    {
        if (size) out[0] = '\0';
        return false;
    }
    return MSH_fits(out, size,
                    snprintf(out, size, "data\\objects\\creatures\\ms2\\%s%s.ms2", creaturestatics[type].name,
                             levels[lod - 1]));
}

static bool MSH_tnamesmultipath(int room, char* out, size_t size)
{
    return MSH_fits(out, size,
                    snprintf(out, size, "data\\world\\%s\\rooms\\room%d\\tnames_multi.txt", worldname, room));
}

// ---- writing through a temporary file ----

struct CacheWriter
{
    std::string path;
    FILE* f = nullptr;
    std::string text; // the whole file, written in one go when complete
};

// printf-style output of the cache formats, with only %d, %f (six decimals) and %s. Numbers are
// formatted without the locale, so a file reads back the same whatever locale the program runs in.
static void MSH_out(CacheWriter* w, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    char number[64];
    for (const char* p = fmt; *p; p++)
    {
        if (*p != '%' || (p[1] != 'd' && p[1] != 'f' && p[1] != 's'))
        {
            w->text += *p;
            continue;
        }
        p++;
        if (*p == 's')
        {
            w->text += va_arg(args, const char*);
            continue;
        }
        std::to_chars_result r = *p == 'd' ? std::to_chars(number, number + sizeof number, va_arg(args, int))
                                           : std::to_chars(number, number + sizeof number,
                                                           va_arg(args, double), std::chars_format::fixed, 6);
        w->text.append(number, r.ptr);
    }
    va_end(args);
}

static bool MSH_beginwrite(CacheWriter* w, const char* path)
{
    w->path = path;
    const size_t cut = w->path.find_last_of("\\/");
    if (cut != std::string::npos) PSYS_makedirs(w->path.substr(0, cut).c_str());
    w->f = PSYS_openaside(path, "wt");
    if (!w->f) LOG_printf("\n WARNING : cannot write %.200s", path);
    return w->f != nullptr;
}

static int MSH_endwrite(CacheWriter* w)
{
    const bool written = fwrite(w->text.data(), 1, w->text.size(), w->f) == w->text.size();
    const bool ok = PSYS_closeaside(w->f, w->path.c_str(), written);
    w->f = nullptr;
    if (!ok)
    {
        LOG_printf("\n WARNING : writing %.200s failed", w->path.c_str());
        return 0;
    }
    return 1;
}

static void MSH_writegroupcounts(CacheWriter* f, const Mesh* mesh)
{
    MSH_out(f, "texture_stuff \n");
    MSH_out(f, "%d \n", mesh->maxtextures);
    for (int g = 0; g < mesh->maxtextures && g < MSH_MAXGROUPS; g++)
        MSH_out(f, "%d %d \n", mesh->texvertcount[g], mesh->texfacecount[g]);
}

static void MSH_writefaces(CacheWriter* f, const Mesh* mesh)
{
    MSH_out(f, "FACES \n");
    for (int i = 0; i < mesh->nooffaces; i++)
        MSH_out(f, "%d %d %d \n", mesh->faces[3 * i], mesh->faces[3 * i + 1], mesh->faces[3 * i + 2]);
}

// ---- reading ----

static void MSH_refuse(const char* path, const char* what)
{
    LOG_printf("\n WARNING : precalculated mesh file %.200s refused (%s); it is rebuilt from its source",
               path, what);
}

// Opens a precalculated file. One that is not there yet is the first load's case and is built
// quietly; one that is there but cannot be opened is refused.
static FILE* MSH_opencache(const char* path)
{
    FILE* f = FILE_opentext(path);
    if (!f && PSYS_fileexists(path)) MSH_refuse(path, "cannot be opened");
    return f;
}

// "faces F vertices V" with 1 <= F <= the text reader's face limit and 1 <= V <= 3F.
static bool MSH_readcounts(FILE* f, int* faces, int* vertices)
{
    if (!FILE_skiptokens(f, 1) || !FILE_readint(f, faces) || !FILE_skiptokens(f, 1) ||
        !FILE_readint(f, vertices))
        return false;
    return *faces >= 1 && *faces <= READ_MAXASCFACES && *vertices >= 1 && *vertices <= 3 * *faces;
}

// "maxtextures" then per group "texvertcount texfacecount"; the counts must add up to the mesh's.
static bool MSH_readgroupcounts(FILE* f, Mesh* mesh, int faces, int vertices)
{
    int groups = 0;
    if (!FILE_readint(f, &groups) || groups < 1 || groups > MSH_MAXGROUPS) return false;
    long vsum = 0, fsum = 0;
    for (int g = 0; g < groups; g++)
    {
        int n = 0, nf = 0;
        if (!FILE_readint(f, &n) || !FILE_readint(f, &nf) || n < 0 || nf < 0 || n > 65535) return false;
        mesh->texvertcount[g] = n;
        mesh->texfacecount[g] = nf;
        vsum += n;
        fsum += nf;
    }
    mesh->maxtextures = groups;
    return vsum == vertices && fsum == faces;
}

// Every face's local indices must lie below its group's vertex count.
static bool MSH_checkfacegroups(const Mesh* mesh)
{
    int face = 0;
    for (int g = 0; g < mesh->maxtextures; g++)
        for (int i = 0; i < mesh->texfacecount[g]; i++, face++)
            for (int c = 0; c < 3; c++)
                if (mesh->faces[3 * face + c] >= mesh->texvertcount[g]) return false;
    return face == mesh->nooffaces;
}

static bool MSH_readfacelines(FILE* f, Mesh* mesh)
{
    for (int i = 0; i < 3 * mesh->nooffaces; i++)
    {
        int v = 0;
        if (!FILE_readint(f, &v) || v < 0 || v > 65535) return false;
        mesh->faces[i] = (uint16_t)v;
    }
    return true;
}

static void* MSH_alloczero(const char* label, size_t size)
{
    void* block = oswin_malloc(label, size ? size : 1);
    if (block) memset(block, 0, size ? size : 1);
    return block;
}

// ---- .msh ----

int MSH_savemsh(const char* path, Mesh* mesh)
{
    CacheWriter w;
    if (!MSH_beginwrite(&w, path)) return 0;
    CacheWriter* f = &w;
    MSH_out(f, "precalculated_msh_file \n");
    MSH_out(f, "faces %d  vertices %d \n", mesh->nooffaces, mesh->noofvertices);
    MSH_out(f, "VERTICES_&_UVS\n");
    for (int i = 0; i < mesh->noofvertices; i++)
    {
        const Float3& v = mesh->vertices[i];
        const VertexTex& t = mesh->tex[i];
        MSH_out(f, "%f %f %f %f %f %d\n", v.x, v.y, v.z, t.u, t.v, t.texid);
    }
    MSH_writefaces(f, mesh);
    MSH_writegroupcounts(f, mesh);
    return MSH_endwrite(&w);
}

int MSH_loadmsh(const char* path, Mesh* mesh)
{
    MSH_emptymesh(mesh);
    FILE* f = MSH_opencache(path);
    if (!f) return 0;
    int faces = 0, vertices = 0;
    bool ok = FILE_skiptokens(f, 1) && MSH_readcounts(f, &faces, &vertices) && FILE_skiptokens(f, 1);
    if (ok)
    {
        mesh->nooffaces = faces;
        mesh->noofvertices = vertices;
        mesh->vertices = (Float3*)MSH_alloczero("mesh->vertices", sizeof(Float3) * vertices);
        mesh->faces = (uint16_t*)MSH_alloczero("mesh->faces", sizeof(uint16_t) * 3 * faces);
        mesh->tex = (VertexTex*)MSH_alloczero("mesh->tex", sizeof(VertexTex) * vertices);
        for (int i = 0; ok && i < vertices; i++)
        {
            Float3& v = mesh->vertices[i];
            VertexTex& t = mesh->tex[i];
            int id = 0;
            ok = FILE_readfloat(f, &v.x) && FILE_readfloat(f, &v.y) && FILE_readfloat(f, &v.z) &&
                 FILE_readfloat(f, &t.u) && FILE_readfloat(f, &t.v) && FILE_readint(f, &id) && id >= 0 &&
                 id < MSH_MAXGROUPS;
            t.texid = id;
        }
        ok = ok && FILE_skiptokens(f, 1) && MSH_readfacelines(f, mesh) && FILE_skiptokens(f, 1) &&
             MSH_readgroupcounts(f, mesh, faces, vertices) && MSH_checkfacegroups(mesh);
    }
    fclose(f);
    if (!ok)
    {
        MSH_emptymesh(mesh);
        MSH_refuse(path, "truncated or holds a bad count or index");
        return 0;
    }
    MSH_allocgroupbuffers(mesh, MSH_BUFFERS_MSH);
    READ_findsharedvertices(mesh);
    MSH_setvertexbufferuvs(mesh);
    MSH_buildtruefaces(mesh);
    return 1;
}

// ---- .ms2 ----

static Float3** MSH_ms2vertexslot(int type, int lod)
{
    CreatureStatics& c = creaturestatics[type];
    return lod == 1 ? &c.animvertices : lod == 2 ? &c.animvertices2 : &c.animvertices3;
}

static Float3** MSH_ms2normalslot(int type, int lod)
{
    CreatureStatics& c = creaturestatics[type];
    return lod == 1 ? &c.animnormals : lod == 2 ? &c.animnormals2 : &c.animnormals3;
}

// Length of one frame of normals: the vertices of every group that has them.
static size_t MSH_normalframe(const Mesh* mesh)
{
    size_t s = 0;
    for (int g = 0; g < mesh->maxtextures && g < MSH_MAXGROUPS; g++)
        if (mesh->texvertcount[g] > 0) s += mesh->texvertcount[g];
    return s;
}

int MSH_savems2(Mesh* mesh, int frames, int type, int lod)
{
    char path[256];
    if (!MSH_ms2path(type, lod, path, sizeof path))
    {
        LOG_printf("\n WARNING : no .ms2 path for creature type %d level %d", type, lod);
        return 0;
    }
    const Float3* vframes = *MSH_ms2vertexslot(type, lod);
    const Float3* nframes = *MSH_ms2normalslot(type, lod);
    const size_t n = mesh->noofvertices > 0 ? mesh->noofvertices : 0;
    const size_t s = MSH_normalframe(mesh);
    const size_t vcap = MSH_framecapacity(vframes), ncap = MSH_framecapacity(nframes);
    if (!vframes || !nframes || frames < 0 || (vcap && (size_t)frames * n >= vcap) ||
        (ncap && (size_t)frames * s >= ncap))
    {
        LOG_printf("\n WARNING : %.200s not written: %d frames do not fit the frame buffers", path, frames);
        return 0;
    }
    CacheWriter w;
    if (!MSH_beginwrite(&w, path)) return 0;
    CacheWriter* f = &w;
    MSH_out(f, "precalculated_msh_animation_file \n");
    MSH_out(f, "faces %d  vertices %d \n", mesh->nooffaces, mesh->noofvertices);
    MSH_out(f, "UVS\n");
    for (size_t i = 0; i < n; i++)
        MSH_out(f, "%f %f %d\n", mesh->tex[i].u, mesh->tex[i].v, mesh->tex[i].texid);
    MSH_out(f, "VERTICES\n");
    MSH_out(f, "NOOFFRAMES %d\n", frames);
    for (int j = 0; j < frames; j++)
    {
        MSH_out(f, "FRAME %d\n", j);
        for (size_t i = 0; i < n; i++)
        {
            const Float3& v = vframes[j * n + i];
            MSH_out(f, "%f %f %f\n", v.x, v.y, v.z);
        }
    }
    MSH_out(f, "NORMALS_stats\n");
    MSH_out(f, "maxtextures %d\n", mesh->maxtextures);
    for (int g = 0; g < mesh->maxtextures && g < MSH_MAXGROUPS; g++)
        MSH_out(f, "texvertcount %d\n", mesh->texvertcount[g]);
    MSH_out(f, "NORMALS\n");
    for (int j = 0; j < frames; j++)
    {
        MSH_out(f, "FRAME %d\n", j);
        for (size_t i = 0; i < s; i++)
        {
            const Float3& v = nframes[j * s + i];
            MSH_out(f, "%f %f %f\n", v.x, v.y, v.z);
        }
    }
    MSH_writefaces(f, mesh);
    MSH_writegroupcounts(f, mesh);
    return MSH_endwrite(&w);
}

static bool MSH_readpositions(FILE* f, Float3* out, size_t count)
{
    for (size_t i = 0; i < count; i++)
        if (!FILE_readfloat(f, &out[i].x) || !FILE_readfloat(f, &out[i].y) || !FILE_readfloat(f, &out[i].z))
            return false;
    return true;
}

// Largest frame buffer an .ms2 may ask for, in positions.
static const size_t MSH_MAXMS2POSITIONS = 16u * 1024u * 1024u;

int MSH_loadms2(Mesh* mesh, int type, int lod, int* framesread)
{
    char path[256];
    if (framesread) *framesread = 0;
    MSH_emptymesh(mesh);
    if (!MSH_ms2path(type, lod, path, sizeof path))
    {
        LOG_printf("\n WARNING : no .ms2 path for creature type %d level %d", type, lod);
        return 0;
    }
    MSH_freecreatureanims(type, lod);
    const int t = creaturestatics[type].totalframes > 0 ? creaturestatics[type].totalframes : 0;
    return MSH_loadms2file(path, t, mesh, MSH_ms2vertexslot(type, lod), MSH_ms2normalslot(type, lod),
                           framesread);
}

int MSH_loadms2file(const char* path, int totalframes, Mesh* mesh, Float3** vertexframes,
                    Float3** normalframes, int* framesread)
{
    if (framesread) *framesread = 0;
    MSH_emptymesh(mesh);
    FILE* f = MSH_opencache(path);
    if (!f) return 0;
    const size_t t = totalframes > 0 ? (size_t)totalframes : 0;
    int faces = 0, vertices = 0, frames = 0;
    Float3* vframes = nullptr;
    Float3* nframes = nullptr;
    const char* why = "truncated or holds a bad count or index";
    bool ok = FILE_skiptokens(f, 1) && MSH_readcounts(f, &faces, &vertices) && FILE_skiptokens(f, 1);
    if (ok && (size_t)vertices * t + 1 > MSH_MAXMS2POSITIONS) ok = false;
    if (ok)
    {
        const size_t n = vertices;
        vframes = (Float3*)MSH_alloczero("ms2 retptr.ptrv1", sizeof(Float3) * (n * t + 1));
        MSH_registerframebuffer(vframes, n * t + 1);
        mesh->nooffaces = faces;
        mesh->noofvertices = vertices;
        mesh->faces = (uint16_t*)MSH_alloczero("ms2 mesh faces", sizeof(uint16_t) * 3 * faces);
        mesh->vertices = (Float3*)MSH_alloczero("ms2 mesh->vertices", sizeof(Float3) * n);
        mesh->tex = (VertexTex*)MSH_alloczero("ms2 mesh->tex", sizeof(VertexTex) * n);
        for (size_t i = 0; ok && i < n; i++)
        {
            int id = 0;
            ok = FILE_readfloat(f, &mesh->tex[i].u) && FILE_readfloat(f, &mesh->tex[i].v) &&
                 FILE_readint(f, &id) && id >= 0 && id < MSH_MAXGROUPS;
            mesh->tex[i].texid = id;
        }
        ok = ok && FILE_skiptokens(f, 2) && FILE_readint(f, &frames);
        if (ok && (frames < 1 || (size_t)frames > t))
        {
            ok = false;
            why = "more frames than the creature type has";
        }
        for (int j = 0; ok && j < frames; j++)
            ok = FILE_skiptokens(f, 2) && MSH_readpositions(f, vframes + j * n, n);
        // Normal statistics: maxtextures and the group vertex counts.
        int groups = 0;
        ok =
            ok && FILE_skiptokens(f, 2) && FILE_readint(f, &groups) && groups >= 1 && groups <= MSH_MAXGROUPS;
        long vsum = 0;
        for (int g = 0; ok && g < groups; g++)
        {
            int c = 0;
            ok = FILE_skiptokens(f, 1) && FILE_readint(f, &c) && c >= 0 && c <= 65535;
            mesh->texvertcount[g] = c;
            vsum += c;
        }
        mesh->maxtextures = ok ? groups : 0;
        ok = ok && vsum == vertices;
        if (ok)
        {
            const size_t s = MSH_normalframe(mesh);
            nframes = (Float3*)MSH_alloczero("ms2 retptr.ptrv2", sizeof(Float3) * (1 + t * s));
            MSH_registerframebuffer(nframes, 1 + t * s);
            ok = FILE_skiptokens(f, 1);
            for (int j = 0; ok && j < frames; j++)
                ok = FILE_skiptokens(f, 2) && MSH_readpositions(f, nframes + j * s, s);
        }
        // Faces, then the group counts again (they must agree with the statistics).
        ok = ok && FILE_skiptokens(f, 1) && MSH_readfacelines(f, mesh) && FILE_skiptokens(f, 1);
        if (ok)
        {
            int vcount[MSH_MAXGROUPS];
            memcpy(vcount, mesh->texvertcount, sizeof vcount);
            ok = MSH_readgroupcounts(f, mesh, faces, vertices) && mesh->maxtextures == groups &&
                 memcmp(vcount, mesh->texvertcount, sizeof(int) * groups) == 0 && MSH_checkfacegroups(mesh);
        }
    }
    fclose(f);
    if (!ok)
    {
        MSH_emptymesh(mesh);
        if (vframes)
        {
            MSH_unregisterframebuffer(vframes);
            oswin_free(vframes);
        }
        if (nframes)
        {
            MSH_unregisterframebuffer(nframes);
            oswin_free(nframes);
        }
        MSH_refuse(path, why);
        return 0;
    }
    MSH_allocgroupbuffers(mesh, MSH_BUFFERS_MS2);
    if (mesh->maxtextures < MSH_MAXGROUPS) mesh->firstface[mesh->maxtextures] = 1000000;
    MSH_fetchframe(mesh, vframes, nframes, 1);
    MSH_getnormals(mesh);
    MSH_smoothnormals(mesh);
    READ_findsharedvertices(mesh);
    MSH_setvertexbufferuvs(mesh);
    *vertexframes = vframes;
    *normalframes = nframes;
    if (framesread) *framesread = frames;
    return 1;
}

void MSH_ms2meshfree(Mesh* mesh, int type, int lod)
{
    MSH_meshfree(mesh);
    MSH_getnormalsfree(mesh);
    MSH_freecreatureanims(type, lod);
}

// ---- .mul ----

int MSH_savemul(const char* path, Mesh* mesh)
{
    CacheWriter w;
    if (!MSH_beginwrite(&w, path)) return 0;
    CacheWriter* f = &w;
    MSH_out(f, "precalculated_multitexture_file \n");
    MSH_out(f, "faces %d  vertices %d \n", mesh->nooffaces, mesh->noofvertices);
    MSH_out(f, "UV2S\n");
    for (int i = 0; i < mesh->noofvertices; i++)
        MSH_out(f, "%f %f %d\n", mesh->tex[i].u2, mesh->tex[i].v2, mesh->tex[i].texid2);
    MSH_writegroupcounts(f, mesh);
    return MSH_endwrite(&w);
}

int MSH_loadmul(const char* path, Mesh* mesh)
{
    FILE* f = FILE_opentext(path);
    if (!f)
    {
        LOG_printf("\n WARNING : second UV file %.200s cannot be opened; the room keeps one UV set", path);
        return 0;
    }
    // Everything is read into scratch first: a file that does not match leaves the mesh as it was.
    int faces = 0, vertices = 0;
    bool ok = FILE_skiptokens(f, 1) && MSH_readcounts(f, &faces, &vertices) && faces == mesh->nooffaces &&
              vertices == mesh->noofvertices && FILE_skiptokens(f, 1);
    VertexTex* second = nullptr;
    if (ok)
    {
        second = (VertexTex*)MSH_alloczero("mul scratch", sizeof(VertexTex) * vertices);
        for (int i = 0; ok && i < vertices; i++)
        {
            int id = 0;
            ok = FILE_readfloat(f, &second[i].u2) && FILE_readfloat(f, &second[i].v2) &&
                 FILE_readint(f, &id) && id >= 0 && id < MSH_MAXGROUPS;
            second[i].texid2 = id;
        }
        int groups = 0;
        ok = ok && FILE_skiptokens(f, 1) && FILE_readint(f, &groups) && groups == mesh->maxtextures;
        for (int g = 0; ok && g < groups; g++)
        {
            int n = 0, nf = 0;
            ok = FILE_readint(f, &n) && FILE_readint(f, &nf) && n == mesh->texvertcount[g] &&
                 nf == mesh->texfacecount[g];
        }
    }
    fclose(f);
    if (!ok)
    {
        if (second) oswin_free(second);
        LOG_printf("\n WARNING : second UV file %.200s does not match its mesh; the room keeps one UV set",
                   path);
        return 0;
    }
    for (int i = 0; i < vertices; i++)
    {
        mesh->tex[i].u2 = second[i].u2;
        mesh->tex[i].v2 = second[i].v2;
        mesh->tex[i].texid2 = second[i].texid2;
    }
    // Vertices are in group order: vertex i is entry i - firstvertex[g] of group g.
    for (int g = 0; g < mesh->maxtextures; g++)
    {
        if (!mesh->rtex[g]) continue;
        for (int k = 0; k < mesh->texvertcount[g]; k++)
        {
            mesh->rtex[g][k].u2 = second[mesh->firstvertex[g] + k].u2;
            mesh->rtex[g][k].v2 = second[mesh->firstvertex[g] + k].v2;
        }
    }
    oswin_free(second);
    return 1;
}

// ---- tnames_multi.txt ----

// A group without a texture (an unused group between used ones) is written as "-" so that the
// line keeps its three tokens; reading turns "-" back into no name.
static const char* MSH_nameorplaceholder(const char* name)
{
    return name[0] ? name : "-";
}

int MSH_savetnamesmulti(Mesh* mesh, int room)
{
    char path[256];
    if (room < 0 || room >= ROOM_MAXROOMS || !MSH_tnamesmultipath(room, path, sizeof path))
    {
        LOG_printf("\n WARNING : no tnames_multi.txt path for room %d", room);
        return 0;
    }
    CacheWriter w;
    if (!MSH_beginwrite(&w, path)) return 0;
    CacheWriter* f = &w;
    MSH_out(f, "Room_name %s\n", MSH_nameorplaceholder(Room[room].name));
    MSH_out(f, "Texture_names %d\n", mesh->maxtextures);
    for (int g = 0; g < mesh->maxtextures && g < MSH_MAXGROUPS; g++)
        MSH_out(f, "%d %s %s\n", g, MSH_nameorplaceholder(mesh->grouptexnames[g]),
                MSH_nameorplaceholder(mesh->grouptexnames2[g]));
    return MSH_endwrite(&w);
}

int MSH_loadtnamesmulti(Mesh* mesh, int room)
{
    char path[256];
    if (room < 0 || room >= ROOM_MAXROOMS || !MSH_tnamesmultipath(room, path, sizeof path))
    {
        LOG_printf("\n WARNING : no tnames_multi.txt path for room %d", room);
        return 0;
    }
    FILE* f = MSH_opencache(path);
    if (!f) return 0;
    char names[MSH_MAXGROUPS][2][MSH_NAMELEN];
    int groups = 0;
    bool ok = FILE_skiptokens(f, 3) && FILE_readint(f, &groups) && groups >= 1 && groups <= MSH_MAXGROUPS &&
              groups == mesh->maxtextures;
    for (int g = 0; ok && g < groups; g++)
        ok = FILE_skiptokens(f, 1) && FILE_readtoken(f, names[g][0]) && FILE_readtoken(f, names[g][1]);
    fclose(f);
    if (!ok)
    {
        MSH_refuse(path, "truncated or holds a bad group count");
        return 0;
    }
    for (int g = 0; g < groups; g++)
        for (int k = 0; k < 2; k++)
        {
            char* out = k == 0 ? mesh->grouptexnames[g] : mesh->grouptexnames2[g];
            if (strcmp(names[g][k], "-") == 0) names[g][k][0] = '\0';
            memcpy(out, names[g][k], MSH_NAMELEN);
        }
    return 1;
}

// ---- existence checks ----

static int MSH_readyexists(const char* roomname, const char* ext)
{
    char path[256];
    if (!roomname || !MSH_readypath(roomname, ext, path, sizeof path)) return 0;
    FILE* f = FILE_opentext(path);
    if (!f) return 0;
    fclose(f);
    return 1;
}

int MSH_readymshexists(const char* roomname)
{
    return MSH_readyexists(roomname, ".msh");
}

int MSH_readymshexists(const char* folder, const char* roomname)
{
    char path[256];
    if (!folder || !roomname) return 0;
    int n = snprintf(path, sizeof path, "%s%s.msh", folder, roomname);
    if (n < 0 || n >= (int)sizeof path) return 0;
    FILE* f = FILE_opentext(path);
    if (!f) return 0;
    fclose(f);
    return 1;
}

int MSH_readymultiascexists(const char* roomname)
{
    return MSH_readyexists(roomname, "_m_.asc");
}
