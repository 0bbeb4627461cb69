// ase.cpp: the scene export converter. Reads the tokens of a 3ds Max ASCII export that it needs
// (the material list, then each geometry node's name, transform, vertices, faces and texture
// vertices) and writes the room mesh, portal, object, texture-list and rotation files.
// Each node and the material list are read from their own block of the export, so a field
// missing from one block is never taken from the next. The outputs are gathered in memory and
// written, each aside and renamed, only when the export was read to its end: an export cut off
// by a full disk leaves every earlier output as it was. A node reaches its output only whole (its
// counts, vertex numbers and corners agreeing), and the room mesh and its texture list are
// written only when a whole mesh node was read.
#include "core/ase.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

#include "core/files.h"
#include "core/oswin.h"
#include "core/settings.h"
#include "platform/system.h"

char aseinputfolder[ASE_FOLDERSIZE] = "c:\\testasc\\ase\\";
char asemeshfolder[ASE_FOLDERSIZE] = "c:\\testasc\\maps\\";
char aseportalfolder[ASE_FOLDERSIZE] = "c:\\testasc\\portals\\";
char asereportfile[ASE_FOLDERSIZE] = "c:\\testasc\\out.asc";
char asetexfile[ASE_FOLDERSIZE] = "c:\\testasc\\tex.asc";
char aseobtexfolder[ASE_FOLDERSIZE] = "c:\\testasc\\obtexnames\\";
char aserotationfile[ASE_FOLDERSIZE] = "c:\\testasc\\creatures\\waste.nfo";
char aseplaceholder[ASE_NAMESIZE] = "default.bmp";

AseRecord asematerials[ASE_MAXRECORDS];

namespace
{
int recordcount;                // records of the material table
int materialcount;              // materials read
int subcount[ASE_MAXMATERIALS]; // sub-materials of each material (1 for a plain one)
int sharedtex[ASE_MAXRECORDS];  // the room's output number of each record, -1 none
int nextshared;                 // the room's next output number

void warn(const char* fmt, const char* what)
{
    if (convertertrace) LOG_printf(fmt, what);
}

// Reads tokens until one equals keyword (ignoring case); false at the end of the export.
bool seek(FILE* f, const char* keyword)
{
    char word[FILE_TOKENSIZE];
    while (FILE_readtoken(f, word))
        if (strcasecmp(word, keyword) == 0) return true;
    return false;
}

// Reads tokens until one equals either keyword; the one found in out, false at the end.
bool seekeither(FILE* f, const char* a, const char* b, char* out, size_t size)
{
    while (FILE_readtoken(f, out, size))
        if (strcasecmp(out, a) == 0 || strcasecmp(out, b) == 0) return true;
    return false;
}

bool readfloats(FILE* f, float* v, int n)
{
    for (int i = 0; i < n; i++)
        if (!FILE_readfloat(f, &v[i])) return false;
    return true;
}

// A name that is to become part of a file name: no folder separator, drive or parent step.
bool safename(const char* s)
{
    return !std::strpbrk(s, "\\/:") && !std::strstr(s, "..");
}

// The text between the quotes of a quoted name.
std::string unquoted(const char* quoted)
{
    std::string s = quoted;
    if (!s.empty() && s.front() == '"') s.erase(0, 1);
    if (!s.empty() && s.back() == '"') s.pop_back();
    return s;
}

// The bitmap stem of a record: its quoted name with blanks as '_', without the extension.
std::string stem(int record)
{
    char s[ASE_NAMESIZE];
    std::snprintf(s, sizeof s, "%s", asematerials[record].name);
    FILE_underscorestem(s);
    return s[0] == '"' ? s + 1 : s;
}

// An output gathered in memory until the conversion is known to be complete.
struct Output
{
    std::string path;
    char* data = nullptr;
    size_t size = 0;
    FILE* mem = nullptr;
};
std::vector<std::unique_ptr<Output>> outputs;

FILE* openout(const std::string& path)
{
    auto o = std::make_unique<Output>();
    o->path = path;
    o->mem = open_memstream(&o->data, &o->size);
    if (!o->mem) return nullptr;
    outputs.push_back(std::move(o));
    return outputs.back()->mem;
}

// Writes every gathered output (a later one of the same path wins, as it would have in place),
// or, for a conversion that ended early, none; then forgets them.
void finishoutputs(bool write)
{
    for (auto& o : outputs)
    {
        std::fclose(o->mem);
        if (!write) continue;
        FILE* f = PSYS_openaside(o->path.c_str(), "w");
        if (!f)
        {
            warn("\n WARNING : Cant open %s\n", o->path.c_str());
            continue;
        }
        bool ok = std::fwrite(o->data, 1, o->size, f) == o->size;
        if (!PSYS_closeaside(f, o->path.c_str(), ok)) warn("\n WARNING : Cant write %s\n", o->path.c_str());
    }
    for (auto& o : outputs) std::free(o->data);
    outputs.clear();
}

enum class Block
{
    whole,   // the block and its closing brace
    cut,     // the export ends inside the block
    missing, // no "{" after the keyword
};

// The text of the block that follows a keyword, braces included; braces inside quoted names do
// not count.
Block blocktext(FILE* in, std::string& out)
{
    out.clear();
    int c = FILE_getc(in);
    while (c == ' ' || c == '\t' || c == '\n' || c == '\r') c = FILE_getc(in);
    if (c != '{')
    {
        if (c != EOF) ungetc(c, in);
        return Block::missing;
    }
    int depth = 0;
    bool quoted = false;
    for (; c != EOF; c = FILE_getc(in))
    {
        out += (char)c;
        if (c == '"')
            quoted = !quoted;
        else if (c == '\n')
            quoted = false;
        else if (!quoted && c == '{')
            depth++;
        else if (!quoted && c == '}' && --depth == 0)
            return Block::whole;
    }
    return Block::cut;
}

// A block's text as a stream of its own (never empty: it holds at least its "{").
FILE* blockstream(std::string& text)
{
    return fmemopen(text.data(), text.size(), "r");
}

// The quoted node name of a block, for the warning of a cut one.
std::string blocknodename(std::string text)
{
    std::string name;
    if (FILE* f = blockstream(text))
    {
        char quoted[ASE_NAMESIZE];
        if (seek(f, "*NODE_NAME"))
        {
            FILE_readquotedwords(f, quoted);
            name = quoted;
        }
        std::fclose(f);
    }
    return name;
}

// The material list: one record per material or sub-material, written to the table file too.
void readmaterials(FILE* in, const char* exportpath, FILE* report, FILE* table)
{
    char word[FILE_TOKENSIZE], text[ASE_NAMESIZE];
    if (!seek(in, "*MATERIAL_COUNT")) return;
    int count = 0;
    if (!FILE_readint(in, &count) || count < 0) count = 0;
    if (count > ASE_MAXMATERIALS)
    {
        warn("\n WARNING : %s: materials past the 100th are left out\n", "material list");
        count = ASE_MAXMATERIALS;
    }
    std::fprintf(report, "MATERIAL LIST\n");
    std::fprintf(report, "%d Materials.\n", count);
    // Writes one record: the scan for its bitmap stops at the first "}" (a material without one).
    auto record = [&](int m, int s)
    {
        if (recordcount >= ASE_MAXRECORDS)
        {
            warn("\n WARNING : %s: too many sub-materials, the rest are left out\n", "material list");
            return false;
        }
        AseRecord& r = asematerials[recordcount];
        r.material = m;
        r.sub = s;
        if (seekeither(in, "*BITMAP", "}", word, sizeof word) && strcasecmp(word, "*BITMAP") == 0)
        {
            // The whole path is read before its base name is taken: a long folder is no name.
            char path[4 * FILE_TOKENSIZE];
            if (!FILE_readquotedwords(in, path)) FILE_warncut(exportpath, path);
            FILE_quotedbasename(path);
            std::snprintf(r.name, sizeof r.name, "\"%.124s\"", path);
        }
        else
            std::snprintf(r.name, sizeof r.name, "\"%.124s\"", aseplaceholder);
        sharedtex[recordcount] = -1;
        recordcount++;
        std::fprintf(table, "* %d %d %s\n", m, s, r.name);
        std::fprintf(report, "  Material: %s\n", r.name);
        return true;
    };
    for (int m = 0; m < count; m++)
    {
        if (!seek(in, "*MATERIAL") || !seek(in, "*MATERIAL_NAME")) break;
        FILE_readquotedwords(in, text);
        std::fprintf(report, " Material: %s\n", text);
        if (!seek(in, "*MATERIAL_CLASS")) break;
        FILE_readquotedwords(in, text);
        if (convertertrace) LOG_printf("class %s\n", text);
        materialcount = m + 1;
        subcount[m] = 1;
        if (std::strcmp(text, "\"Multi/Sub-Object\"") == 0)
        {
            int n = 0;
            if (!seek(in, "*NUMSUBMTLS") || !FILE_readint(in, &n) || n < 0) n = 0;
            std::fprintf(report, " %d SubMaterials.\n", n);
            subcount[m] = n;
            // Each sub-material's bitmap is looked for from its own keyword on.
            for (int s = 0; s < n; s++)
                if (!seek(in, "*SUBMATERIAL") || !record(m, s)) break;
        }
        else if (!record(m, -1))
            break;
    }
}

struct Face
{
    int index, a, b, c, id;
    int t[3];
};
} // namespace

int ASE_texnumber(int sub, int material, int count, int* table, int* next)
{
    for (int r = 0; r < count && r < ASE_MAXRECORDS; r++)
    {
        if (asematerials[r].material != material || (asematerials[r].sub != -1 && asematerials[r].sub != sub))
            continue;
        if (table[r] < 0) table[r] = (*next)++;
        return table[r];
    }
    return 0;
}

int ASE_sharedtexnumber(int sub, int material, int count, int* table, int* next)
{
    for (int r = 0; r < count && r < ASE_MAXRECORDS; r++)
    {
        if (asematerials[r].material != material || (asematerials[r].sub != -1 && asematerials[r].sub != sub))
            continue;
        if (table[r] >= 0) return table[r];
        if (convertertrace)
            LOG_printf("\n  looking to see if tname >%s< has been used", asematerials[r].name);
        for (int e = 0; e < r; e++)
        {
            if (std::strcmp(asematerials[e].name, asematerials[r].name) != 0) continue;
            if (table[e] < 0) table[e] = (*next)++;
            if (convertertrace)
                LOG_printf("\n  tname %d >%s< is the same as tname %d >%s<", r, asematerials[r].name, e,
                           asematerials[e].name);
            table[r] = table[e];
            return table[r];
        }
        table[r] = (*next)++;
        return table[r];
    }
    return 0;
}

namespace
{
// The room-wide state of one conversion that every node adds to.
struct Conversion
{
    const char* target;
    int mode, variant;
    std::string exportpath;
    std::string roomfolder, portalpath;
    FILE* report;
    FILE* roommesh;
    FILE* objectlist = nullptr;
    FILE* portalfile = nullptr;
    int meshnodes = 0, explodecount = 1;
    std::string refusedmesh{}; // the mesh nodes refused, for the warning of a room left as it was
    float* tverts = nullptr;
    std::vector<Face> faces{};
};

// One geometry node as read from its block. Its lines are gathered here and reach an output
// only when the whole node was read: a refused node writes nothing anywhere.
struct Node
{
    std::string quoted;  // the name as written, quotes kept: the warnings name it so
    std::string name;    // without the quotes
    std::string objname; // an object's file name: without its "*" and, in a room, its number
    bool portal = false, object = false;
    int number = 0; // an object's number in its room
    float pos[3] = {0, 0, 0}, scale = 1;
    int turn = 0;
    int nv = 0, nf = 0;
    std::string body; // the vertex, face and texture lines
    int ntv = 0, material = 0;
    int objtex[ASE_MAXRECORDS];
    int nextobj = 0;
};

void appendf(std::string& s, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void appendf(std::string& s, const char* fmt, ...)
{
    char line[512];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    if (n < 0) return;
    if ((size_t)n < sizeof line)
    {
        s.append(line, (size_t)n);
        return;
    }
    std::string longer((size_t)n + 1, '\0');
    va_start(ap, fmt);
    std::vsnprintf(longer.data(), longer.size(), fmt, ap);
    va_end(ap);
    s.append(longer.data(), (size_t)n);
}

// Logs why a node is left out, naming it; false, for the step that refuses it to return.
bool refuse(const Node& nd, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
bool refuse(const Node& nd, const char* fmt, ...)
{
    if (!convertertrace) return false;
    char why[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(why, sizeof why, fmt, ap);
    va_end(ap);
    LOG_printf("\n WARNING : node %s refused: %s\n", nd.quoted.c_str(), why);
    return false;
}

// How many vertex and face lines a block lists (its *MESH_VERTEX and *MESH_FACE tokens, ignoring
// case), counted in one pass over the block.
void listedlines(const std::string& block, int* vertices, int* faces)
{
    *vertices = *faces = 0;
    for (size_t i = 0; i < block.size();)
    {
        while (i < block.size() && std::isspace((unsigned char)block[i])) i++;
        const char* word = block.c_str() + i;
        size_t start = i;
        while (i < block.size() && !std::isspace((unsigned char)block[i])) i++;
        auto is = [&](const char* keyword)
        { return i - start == std::strlen(keyword) && strncasecmp(word, keyword, i - start) == 0; };
        if (is("*MESH_VERTEX")) ++*vertices;
        if (is("*MESH_FACE")) ++*faces;
    }
}

// Step 3.1: the name and the kind of node it makes; false for a node that is left out.
bool readnodename(Conversion& cv, FILE* in, Node& nd)
{
    char quoted[ASE_NAMESIZE];
    if (!seek(in, "*NODE_NAME"))
    {
        warn("\n WARNING : a node without %s is left out\n", "*NODE_NAME");
        return false;
    }
    if (!FILE_readquotedwords(in, quoted)) FILE_warncut(cv.exportpath.c_str(), quoted);
    nd.quoted = quoted;
    nd.name = unquoted(quoted);
    nd.portal = FILE_findsubstring(quoted, "portal") >= 0;
    nd.object = !nd.portal && !nd.name.empty() && nd.name[0] == '*';
    FILE_namestream(in, (cv.exportpath + " node " + nd.quoted).c_str());
    std::fprintf(cv.report, "found OBJECT: %s\n", quoted);
    if (convertertrace) LOG_printf("found OBJECT: %s\n", quoted);
    if (nd.portal) std::fprintf(cv.report, "looks a bit like a portal to me...\n");

    // The name an object's files carry: without its "*" and, in a room, without the number.
    nd.objname = nd.object ? nd.name.substr(1) : nd.name;
    if (nd.object && cv.mode == 0)
    {
        std::string& s = nd.objname;
        size_t d = s.size();
        while (d > 0 && s[d - 1] >= '0' && s[d - 1] <= '9') d--;
        if (d < s.size())
        {
            errno = 0;
            long v = std::strtol(s.c_str() + d, nullptr, 10);
            if (errno == 0 && v <= 2147483647L)
            {
                nd.number = (int)v;
                s.erase(d);
            }
        }
    }
    if (nd.object && (nd.objname.empty() || !safename(nd.objname.c_str())))
        return refuse(nd, "its name leaves the folders");
    return true;
}

// Step 3.2 and 3.4: the centre, turn and scale, then the counts.
bool readtransform(FILE* in, Node& nd)
{
    float axis[3] = {0, 0, 0}, angle = 0, scale[3] = {1, 1, 1}, scaleaxis[3];
    bool ok = seek(in, "*TM_POS") && readfloats(in, nd.pos, 3) && seek(in, "*TM_ROTAXIS") &&
              readfloats(in, axis, 3) && seek(in, "*TM_ROTANGLE") && readfloats(in, &angle, 1) &&
              seek(in, "*TM_SCALE") && readfloats(in, scale, 3) && seek(in, "*TM_SCALEAXIS") &&
              readfloats(in, scaleaxis, 3);
    nd.turn = (int)(axis[2] * angle * 4096.0f * (-1.0f / (2.0f * 3.14159265f))) & 0xFFF;
    nd.scale = scale[0];
    ok = ok && seek(in, "*MESH_NUMVERTEX") && FILE_readint(in, &nd.nv) && seek(in, "*MESH_NUMFACES") &&
         FILE_readint(in, &nd.nf);
    if (!ok)
    {
        warn("\n WARNING : node %s ends before its mesh\n", nd.quoted.c_str());
        return false;
    }
    if (nd.nv < 0 || nd.nv > ASE_MAXVERTICES || nd.nf < 0 || nd.nf > ASE_MAXFACES)
        return refuse(nd, "more vertices or faces than a node may have");
    return true;
}

// Step 3.7: the vertices, each numbered within the node's count.
bool readvertices(Conversion& cv, FILE* in, Node& nd)
{
    for (int v = 0; v < nd.nv; v++)
    {
        int idx = 0;
        float p[3];
        if (!seek(in, "*MESH_VERTEX") || !FILE_readint(in, &idx) || !readfloats(in, p, 3))
            return refuse(nd, "its *MESH_VERTEX %d of %d cannot be read", v, nd.nv);
        if (idx < 0 || idx >= nd.nv)
            return refuse(nd, "vertex %d is numbered past its %d vertices", idx, nd.nv);
        if (nd.object)
            for (int a = 0; a < 3; a++) p[a] -= nd.pos[a];
        std::fprintf(cv.report, "  Vertex %d: %f %f %f\n", idx, p[0], p[1], p[2]);
        appendf(nd.body, "Vertex %d: X: %f Y: %f Z: %f\n", idx, p[0], p[1], p[2]);
    }
    return true;
}

// Step 3.8: the faces, each corner one of the node's vertices.
bool readfaces(Conversion& cv, FILE* in, Node& nd)
{
    char word[FILE_TOKENSIZE];
    appendf(nd.body, "Face list:\n");
    cv.faces.assign(nd.nf, Face{});
    for (int i = 0; i < nd.nf; i++)
    {
        Face& fc = cv.faces[i];
        bool ok = seek(in, "*MESH_FACE") && FILE_readint(in, &fc.index) && FILE_readtoken(in, word) &&
                  FILE_readint(in, &fc.a) && FILE_readtoken(in, word) && FILE_readint(in, &fc.b) &&
                  FILE_readtoken(in, word) && FILE_readint(in, &fc.c) && seek(in, "*MESH_MTLID") &&
                  FILE_readint(in, &fc.id);
        if (!ok) return refuse(nd, "its *MESH_FACE %d of %d cannot be read", i, nd.nf);
        for (int corner : {fc.a, fc.b, fc.c})
            if (corner < 0 || corner >= nd.nv)
                return refuse(nd, "face %d names vertex %d of its %d", fc.index, corner, nd.nv);
        std::fprintf(cv.report, "  Mesh %d: A:%d B:%d C:%d\n", fc.index, fc.a, fc.b, fc.c);
        std::fprintf(cv.report, "  ID = %d\n", fc.id);
        appendf(nd.body, "Face %d: A: %d B: %d C: %d\n", fc.index, fc.a, fc.b, fc.c);
    }
    return true;
}

// Step 3.9, reading: the texture vertices, each face's three and the node's material. What the
// node does not give is left at 0 and named; the node is still written.
void readtexturevertices(Conversion& cv, FILE* in, Node& nd)
{
    const char* field = "*MESH_NUMTVERTEX"; // the field being looked for when the node fell short
    bool ok = seek(in, "*MESH_NUMTVERTEX") && FILE_readint(in, &nd.ntv);
    if (ok && (nd.ntv < 0 || nd.ntv > ASE_MAXTVERTICES))
    {
        warn("\n WARNING : node %s has more texture vertices than a node may have; its faces get none\n",
             nd.quoted.c_str());
        nd.ntv = 0;
    }
    if (!ok) nd.ntv = 0;
    std::fprintf(cv.report, " %d sets of UV's\n", nd.ntv);
    bool badindex = false;
    if (nd.ntv > 0)
    {
        // A texture vertex the node does not give is (0, 0), never one of an earlier node.
        std::memset(cv.tverts, 0, sizeof(float) * 2 * (size_t)nd.ntv);
        field = "*MESH_TVERT";
        for (int i = 0; i < nd.ntv && ok; i++)
        {
            int idx = 0;
            float uvw[3];
            ok = seek(in, "*MESH_TVERT") && FILE_readint(in, &idx) && readfloats(in, uvw, 3);
            if (!ok) break;
            if (idx < 0 || idx >= nd.ntv)
            {
                badindex = true;
                continue;
            }
            cv.tverts[2 * idx] = uvw[0];
            cv.tverts[2 * idx + 1] = 1.0f - uvw[1];
        }
        if (ok) field = "*MESH_TFACE";
        for (int i = 0; i < nd.nf && ok; i++)
        {
            int idx = 0, t[3];
            ok = seek(in, "*MESH_TFACE") && FILE_readint(in, &idx) && FILE_readint(in, &t[0]) &&
                 FILE_readint(in, &t[1]) && FILE_readint(in, &t[2]);
            if (!ok) break;
            if (idx < 0 || idx >= nd.nf)
            {
                badindex = true;
                continue;
            }
            for (int k = 0; k < 3; k++)
            {
                if (t[k] < 0 || t[k] >= nd.ntv) badindex = true;
                cv.faces[idx].t[k] = t[k] >= 0 && t[k] < nd.ntv ? t[k] : 0;
            }
        }
        if (ok) field = "*MATERIAL_REF";
        ok = ok && seek(in, "*MATERIAL_REF") && FILE_readint(in, &nd.material);
        if (ok && (nd.material < 0 || nd.material >= materialcount))
        {
            badindex = true;
            nd.material = 0;
        }
        if (!ok) nd.material = 0;
    }
    if (!ok && convertertrace)
        LOG_printf("\n WARNING : node %s has no readable %s; what follows it in the node is left out\n",
                   nd.quoted.c_str(), field);
    if (badindex)
        warn("\n WARNING : node %s has an index past its table; texture vertex 0 or material 0 is used\n",
             nd.quoted.c_str());
}

// Step 3.9, writing: each face's id reduced below its material's sub-material count, then its
// output number (the room's shared numbering, or the object's own) and its corners' UVs.
void writetexturelines(Conversion& cv, Node& nd)
{
    for (int r = 0; r < recordcount; r++) nd.objtex[r] = -1;
    for (int i = 0; i < nd.nf; i++)
    {
        const Face& fc = cv.faces[i];
        if (nd.ntv <= 0)
        {
            appendf(nd.body, "Texture %d: 0 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000\n",
                    fc.index);
            continue;
        }
        const int material = nd.material;
        int subs = material < materialcount && subcount[material] > 0 ? subcount[material] : 1;
        int id = fc.id < 0 ? 0 : fc.id % subs;
        int n = nd.object ? ASE_texnumber(id, material, recordcount, nd.objtex, &nd.nextobj)
                          : ASE_sharedtexnumber(id, material, recordcount, sharedtex, &nextshared);
        std::fprintf(cv.report, " remapping %d", fc.id);
        std::fprintf(cv.report, " to %d\n", n);
        const float* a = &cv.tverts[2 * fc.t[0]];
        const float* b = &cv.tverts[2 * fc.t[1]];
        const float* c = &cv.tverts[2 * fc.t[2]];
        appendf(nd.body, "Texture %d: %d %f %f %f %f %f %f\n", fc.index, n, a[0], a[1], b[0], b[1], c[0],
                c[1]);
    }
}

// Steps 3.3, 3.5 and 3.6: where a whole node's mesh goes (null: nowhere), with an object's line
// in the room's object list and its rotation file.
FILE* nodeoutput(Conversion& cv, Node& nd)
{
    if (nd.portal)
    {
        if (cv.variant != 0) return nullptr;
        if (!cv.portalfile) cv.portalfile = openout(cv.portalpath);
        return cv.portalfile;
    }
    if (!nd.object)
    {
        if (++cv.meshnodes > 1)
            warn("\n WARNING : mesh node %s is written after the first; the mesh reader takes the first\n",
                 nd.quoted.c_str());
        return cv.roommesh;
    }
    const std::string& name = nd.objname;
    if (cv.mode == 0)
    {
        if (!cv.objectlist)
        {
            cv.objectlist = openout(cv.roomfolder + "\\osw.asc");
            if (cv.objectlist) std::fprintf(cv.objectlist, "Objects in room:\n");
        }
        if (cv.objectlist)
            std::fprintf(cv.objectlist, "* \"%s\" %f %f %f %d %f %d\n", name.c_str(), nd.pos[0], nd.pos[1],
                         nd.pos[2], nd.turn, nd.scale, nd.number);
    }
    std::string rot = cv.mode == 0 ? "data\\cObjects\\StaticInfo\\" + name + "1.nfo" : aserotationfile;
    if (FILE* r = openout(rot)) std::fprintf(r, "* Rotation %d\n", nd.turn);
    std::string meshfile;
    if (cv.mode == 0)
        meshfile = "data\\cObjects\\asc\\" + name + "1.asc";
    else if (cv.variant == 2)
        meshfile = std::string(cv.target) + std::to_string(cv.explodecount++) + ".asc";
    else
        meshfile = std::string(cv.target) + "\\" + name + ".asc";
    return openout(meshfile);
}

// Step 3.10: an object's own texture list.
void writeobjecttextures(const Node& nd)
{
    FILE* list = openout(std::string(aseobtexfolder) + nd.objname + ".tex");
    if (!list) return;
    for (int n = 0; n < nd.nextobj; n++)
        for (int r = 0; r < recordcount; r++)
            if (nd.objtex[r] == n)
            {
                std::fprintf(list, "%d %s.bmp\n", n, stem(r).c_str());
                if (convertertrace) LOG_printf("object tex %d is %s.bmp\n", n, stem(r).c_str());
                break;
            }
}

// Step 3 for one node, read from the node's own block (its text in block).
void convertnode(Conversion& cv, FILE* in, const std::string& block)
{
    Node nd;
    bool whole = readnodename(cv, in, nd) && readtransform(in, nd);
    if (whole)
    {
        std::fprintf(cv.report, " Object centre %f %f %f\n", nd.pos[0], nd.pos[1], nd.pos[2]);
        std::fprintf(cv.report, " %d Vertices\n", nd.nv);
        std::fprintf(cv.report, " %d Polys\n", nd.nf);
        // A list longer or shorter than its count would leave indices no output can hold.
        int listed[2];
        listedlines(block, &listed[0], &listed[1]);
        if (listed[0] != nd.nv || listed[1] != nd.nf)
            whole = refuse(nd, "it lists %d vertices and %d faces where it declares %d and %d", listed[0],
                           listed[1], nd.nv, nd.nf);
    }
    whole = whole && readvertices(cv, in, nd) && readfaces(cv, in, nd);
    if (!whole)
    {
        if (!nd.portal && !nd.object)
            cv.refusedmesh +=
                (cv.refusedmesh.empty() ? "" : ", ") + (nd.quoted.empty() ? "without a name" : nd.quoted);
        return;
    }
    readtexturevertices(cv, in, nd);
    writetexturelines(cv, nd);
    if (FILE* out = nodeoutput(cv, nd))
    {
        std::fprintf(out, "Named Object: \"%s\"\n", (nd.object ? nd.objname : nd.name).c_str());
        std::fprintf(out, "Tri-mesh, Vertices: %d    Faces: %d\n", nd.nv, nd.nf);
        std::fprintf(out, "Vertex list:\n");
        std::fwrite(nd.body.data(), 1, nd.body.size(), out);
    }
    if (nd.object) writeobjecttextures(nd);
}
} // namespace

void ASE_convertfile(const char* target, const char* name, int mode, int variant)
{
    if (!target || !name || !safename(name) || std::strstr(target, "..") || std::strchr(target, ':'))
    {
        warn("\n WARNING : conversion of >%s< refused: its name leaves the folders\n", name ? name : "");
        return;
    }
    const std::string exportpath = std::string(aseinputfolder) + name + ".ASE";
    const std::string meshpath = std::string(asemeshfolder) + name + ".asc";

    // Step 1. The room mesh file is opened last: a failed open before it leaves the room's
    // previous mesh as it was, and whatever was opened is given up again.
    FILE* in = FILE_opentext(exportpath.c_str());
    if (!in)
    {
        warn("\n WARNING : Cant find .ase file\n%s", "");
        return;
    }
    FILE* report = PSYS_openaside(asereportfile, "w");
    if (!report)
    {
        warn("\n WARNING : Cant open out file\n%s", "");
        std::fclose(in);
        return;
    }
    FILE* table = PSYS_openaside(asetexfile, "w");
    if (!table)
    {
        warn("\n WARNING : Cant open tex file\n%s", "");
        PSYS_closeaside(report, asereportfile, false);
        std::fclose(in);
        return;
    }
    FILE* roommesh = PSYS_openaside(meshpath.c_str(), "w");
    if (!roommesh)
    {
        warn("\n WARNING : Cant open output .asc file\n%s", "");
        PSYS_closeaside(table, asetexfile, false);
        PSYS_closeaside(report, asereportfile, false);
        std::fclose(in);
        return;
    }

    // Step 2. The block that was cut off, when the export ends inside one.
    std::string cutat;
    recordcount = materialcount = 0;
    nextshared = 0;
    char word[FILE_TOKENSIZE];
    std::string text;
    bool node = seekeither(in, "*GEOMOBJECT", "*MATERIAL_LIST", word, sizeof word);
    if (node && strcasecmp(word, "*MATERIAL_LIST") == 0)
    {
        Block b = blocktext(in, text);
        if (b == Block::cut) cutat = "the material list";
        FILE* list = b == Block::missing ? nullptr : blockstream(text);
        if (list)
        {
            FILE_namestream(list, (exportpath + " material list").c_str());
            readmaterials(list, exportpath.c_str(), report, table);
            FILE_namestream(nullptr, nullptr);
            std::fclose(list);
        }
        node = cutat.empty() && seek(in, "*GEOMOBJECT");
    }

    // Step 3.
    Conversion cv{target,
                  mode,
                  variant,
                  exportpath,
                  std::string("data\\World\\") + target,
                  std::string(aseportalfolder) + name + "portal.asc",
                  report,
                  roommesh};
    cv.tverts = (float*)oswin_malloc("tvertsmal", sizeof(float) * 2 * ASE_MAXTVERTICES);
    for (; node && cv.tverts; node = seek(in, "*GEOMOBJECT"))
    {
        Block b = blocktext(in, text);
        if (b == Block::missing)
        {
            warn("\n WARNING : a *GEOMOBJECT without its block is left out%s\n", "");
            continue;
        }
        // A cut node is still read as far as it goes, for its warnings, but nothing is written.
        if (FILE* block = blockstream(text))
        {
            convertnode(cv, block, text); // names the block once it has the node's name
            FILE_namestream(nullptr, nullptr);
            std::fclose(block);
        }
        if (b == Block::cut)
        {
            std::string n = blocknodename(text);
            cutat = "node " + (n.empty() ? std::string("without a name") : n);
            break;
        }
    }
    oswin_free(cv.tverts);
    std::fclose(in);
    const bool complete = cutat.empty();

    // Step 4.
    if (cv.meshnodes > 0 && complete)
    {
        if (nextshared > 30)
            warn("\n WARNING : %s uses more than 30 textures; the mesh reader refuses ids from 30\n", name);
        if (FILE* list = openout(cv.roomfolder + (variant == 1 ? "\\tnames_m_.txt" : "\\tnames.txt")))
        {
            std::fprintf(list, "Room_name   %s\n", name);
            std::fprintf(list, "Texture_names %d\n", nextshared);
            for (int n = 0; n < nextshared; n++)
                for (int r = 0; r < recordcount; r++)
                    if (sharedtex[r] == n)
                    {
                        std::fprintf(list, "%d %s.bmp\n", n, stem(r).c_str());
                        break;
                    }
        }
    }
    if (complete)
    {
        // Without a whole mesh node the room keeps its mesh and texture list: an empty mesh
        // would replace a good one.
        if (!PSYS_closeaside(table, asetexfile, true)) warn("\n WARNING : Cant write %s\n", asetexfile);
        if (cv.meshnodes == 0)
            PSYS_closeaside(roommesh, meshpath.c_str(), false);
        else if (!PSYS_closeaside(roommesh, meshpath.c_str(), true))
            warn("\n WARNING : Cant write %s\n", meshpath.c_str());
        if (cv.meshnodes == 0 && mode == 0)
        {
            const std::string why =
                cv.refusedmesh.empty() ? "it holds no mesh node" : "mesh node " + cv.refusedmesh + " refused";
            std::fprintf(report,
                         "\n NO ROOM MESH: %s yields no whole mesh node (%s); %s and the texture list "
                         "are left as they were \n",
                         exportpath.c_str(), why.c_str(), meshpath.c_str());
            LOG_printf("\n WARNING : %s yields no whole mesh node (%s); %s and the texture list are left as "
                       "they were\n",
                       exportpath.c_str(), why.c_str(), meshpath.c_str());
        }
        finishoutputs(true);
        std::fprintf(report, "\n SNOOP DONE \n");
    }
    else
    {
        PSYS_closeaside(table, asetexfile, false);
        PSYS_closeaside(roommesh, meshpath.c_str(), false);
        finishoutputs(false);
        std::fprintf(report, "\n CONVERSION ENDED EARLY: %s ends inside %s; no output was written \n",
                     exportpath.c_str(), cutat.c_str());
        LOG_printf("\n WARNING : conversion ended early: %s ends inside %s; no output was written\n",
                   exportpath.c_str(), cutat.c_str());
    }
    if (!PSYS_closeaside(report, asereportfile, true)) warn("\n WARNING : Cant write %s\n", asereportfile);
    LOG_flush();
}
