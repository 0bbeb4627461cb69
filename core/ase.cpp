// ase.cpp: the scene export converter. Reads the tokens of a 3ds Max ASCII export that it needs
// (the material list, then each geometry node's name, transform, vertices, faces and texture
// vertices) and writes the room mesh, portal, object, texture-list and rotation files.
// Each node and the material list are read from their own block of the export, so a field
// missing from one block is never taken from the next. The outputs are gathered in memory and
// written, each aside and renamed, only when the export was read to its end: an export cut off
// by a full disk leaves every earlier output as it was.
#include "core/ase.h"

#include <cerrno>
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
void readmaterials(FILE* in, FILE* report, FILE* table)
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
            FILE_readquotedwords(in, text);
            FILE_quotedbasename(text);
            std::snprintf(r.name, sizeof r.name, "\"%.124s\"", text);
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
    float* tverts = nullptr;
    std::vector<Face> faces{};
};

// Step 3 for one node, read from the node's own block.
void convertnode(Conversion& cv, FILE* in)
{
    const int mode = cv.mode, variant = cv.variant;
    char word[FILE_TOKENSIZE];
    char quoted[ASE_NAMESIZE];
    if (!seek(in, "*NODE_NAME"))
    {
        warn("\n WARNING : a node without %s is left out\n", "*NODE_NAME");
        return;
    }
    if (!FILE_readquotedwords(in, quoted)) FILE_warncut(cv.exportpath.c_str(), quoted);
    std::string nodename = unquoted(quoted);
    const bool portal = FILE_findsubstring(quoted, "portal") >= 0;
    const bool object = !portal && !nodename.empty() && nodename[0] == '*';
    std::fprintf(cv.report, "found OBJECT: %s\n", quoted);
    if (convertertrace) LOG_printf("found OBJECT: %s\n", quoted);
    if (portal) std::fprintf(cv.report, "looks a bit like a portal to me...\n");

    // The name an object's files carry: without its "*" and, in a room, without the number.
    std::string objname = object ? nodename.substr(1) : nodename;
    int number = 0;
    if (object && mode == 0)
    {
        size_t d = objname.size();
        while (d > 0 && objname[d - 1] >= '0' && objname[d - 1] <= '9') d--;
        if (d < objname.size())
        {
            errno = 0;
            long v = std::strtol(objname.c_str() + d, nullptr, 10);
            if (errno == 0 && v <= 2147483647L)
            {
                number = (int)v;
                objname.erase(d);
            }
        }
    }
    if (object && (objname.empty() || !safename(objname.c_str())))
    {
        warn("\n WARNING : node %s refused: its name leaves the folders\n", quoted);
        return;
    }

    float pos[3] = {0, 0, 0}, axis[3] = {0, 0, 0}, angle = 0, scale[3] = {1, 1, 1}, scaleaxis[3];
    bool ok = seek(in, "*TM_POS") && readfloats(in, pos, 3) && seek(in, "*TM_ROTAXIS") &&
              readfloats(in, axis, 3) && seek(in, "*TM_ROTANGLE") && readfloats(in, &angle, 1) &&
              seek(in, "*TM_SCALE") && readfloats(in, scale, 3) && seek(in, "*TM_SCALEAXIS") &&
              readfloats(in, scaleaxis, 3);
    int turn = (int)(axis[2] * angle * 4096.0f * (-1.0f / (2.0f * 3.14159265f))) & 0xFFF;
    int nv = 0, nf = 0;
    ok = ok && seek(in, "*MESH_NUMVERTEX") && FILE_readint(in, &nv) && seek(in, "*MESH_NUMFACES") &&
         FILE_readint(in, &nf);
    if (!ok)
    {
        warn("\n WARNING : node %s ends before its mesh\n", quoted);
        return;
    }
    if (nv < 0 || nv > ASE_MAXVERTICES || nf < 0 || nf > ASE_MAXFACES)
    {
        warn("\n WARNING : node %s refused: more vertices or faces than a node may have\n", quoted);
        return;
    }
    std::fprintf(cv.report, " Object centre %f %f %f\n", pos[0], pos[1], pos[2]);
    std::fprintf(cv.report, " %d Vertices\n", nv);
    std::fprintf(cv.report, " %d Polys\n", nf);

    // Where this node's mesh goes.
    FILE* out = nullptr;
    bool ownfile = false;
    if (object)
    {
        if (mode == 0)
        {
            if (!cv.objectlist)
            {
                cv.objectlist = openout(cv.roomfolder + "\\osw.asc");
                if (cv.objectlist) std::fprintf(cv.objectlist, "Objects in room:\n");
            }
            if (cv.objectlist)
                std::fprintf(cv.objectlist, "* \"%s\" %f %f %f %d %f %d\n", objname.c_str(), pos[0], pos[1],
                             pos[2], turn, scale[0], number);
        }
        std::string rot = mode == 0 ? "data\\cObjects\\StaticInfo\\" + objname + "1.nfo" : aserotationfile;
        if (FILE* r = openout(rot)) std::fprintf(r, "* Rotation %d\n", turn);
        std::string meshfile;
        if (mode == 0)
            meshfile = "data\\cObjects\\asc\\" + objname + "1.asc";
        else if (variant == 2)
            meshfile = std::string(cv.target) + std::to_string(cv.explodecount++) + ".asc";
        else
            meshfile = std::string(cv.target) + "\\" + objname + ".asc";
        out = openout(meshfile);
        ownfile = true;
    }
    else if (portal)
    {
        if (variant == 0 && !cv.portalfile) cv.portalfile = openout(cv.portalpath);
        out = variant == 0 ? cv.portalfile : nullptr;
    }
    else
    {
        if (++cv.meshnodes > 1)
            warn("\n WARNING : mesh node %s is written after the first; the mesh reader takes the first\n",
                 quoted);
        out = cv.roommesh;
    }
    const std::string header = object ? objname : nodename;
    if (out)
    {
        std::fprintf(out, "Named Object: \"%s\"\n", header.c_str());
        std::fprintf(out, "Tri-mesh, Vertices: %d    Faces: %d\n", nv, nf);
        std::fprintf(out, "Vertex list:\n");
    }

    // The field being looked for when the node fell short, for its warning.
    const char* field = "*MESH_VERTEX";
    for (int v = 0; v < nv && ok; v++)
    {
        int idx = 0;
        float p[3];
        ok = seek(in, "*MESH_VERTEX") && FILE_readint(in, &idx) && readfloats(in, p, 3);
        if (!ok) break;
        if (object)
            for (int a = 0; a < 3; a++) p[a] -= pos[a];
        std::fprintf(cv.report, "  Vertex %d: %f %f %f\n", idx, p[0], p[1], p[2]);
        if (out) std::fprintf(out, "Vertex %d: X: %f Y: %f Z: %f\n", idx, p[0], p[1], p[2]);
    }
    if (out) std::fprintf(out, "Face list:\n");
    std::vector<Face>& faces = cv.faces;
    faces.assign(nf, Face{});
    if (ok) field = "*MESH_FACE";
    for (int i = 0; i < nf && ok; i++)
    {
        Face& fc = faces[i];
        ok = seek(in, "*MESH_FACE") && FILE_readint(in, &fc.index) && FILE_readtoken(in, word) &&
             FILE_readint(in, &fc.a) && FILE_readtoken(in, word) && FILE_readint(in, &fc.b) &&
             FILE_readtoken(in, word) && FILE_readint(in, &fc.c) && seek(in, "*MESH_MTLID") &&
             FILE_readint(in, &fc.id);
        if (!ok) break;
        std::fprintf(cv.report, "  Mesh %d: A:%d B:%d C:%d\n", fc.index, fc.a, fc.b, fc.c);
        std::fprintf(cv.report, "  ID = %d\n", fc.id);
        if (out) std::fprintf(out, "Face %d: A: %d B: %d C: %d\n", fc.index, fc.a, fc.b, fc.c);
    }

    int ntv = 0;
    if (ok) field = "*MESH_NUMTVERTEX";
    ok = ok && seek(in, "*MESH_NUMTVERTEX") && FILE_readint(in, &ntv);
    if (ok && (ntv < 0 || ntv > ASE_MAXTVERTICES))
    {
        warn("\n WARNING : node %s has more texture vertices than a node may have; its faces get none\n",
             quoted);
        ntv = 0;
    }
    if (!ok) ntv = 0;
    std::fprintf(cv.report, " %d sets of UV's\n", ntv);
    int material = 0;
    bool badindex = false;
    if (ntv > 0)
    {
        // A texture vertex the node does not give is (0, 0), never one of an earlier node.
        std::memset(cv.tverts, 0, sizeof(float) * 2 * (size_t)ntv);
        field = "*MESH_TVERT";
        for (int i = 0; i < ntv && ok; i++)
        {
            int idx = 0;
            float uvw[3];
            ok = seek(in, "*MESH_TVERT") && FILE_readint(in, &idx) && readfloats(in, uvw, 3);
            if (!ok) break;
            if (idx < 0 || idx >= ntv)
            {
                badindex = true;
                continue;
            }
            cv.tverts[2 * idx] = uvw[0];
            cv.tverts[2 * idx + 1] = 1.0f - uvw[1];
        }
        if (ok) field = "*MESH_TFACE";
        for (int i = 0; i < nf && ok; i++)
        {
            int idx = 0, t[3];
            ok = seek(in, "*MESH_TFACE") && FILE_readint(in, &idx) && FILE_readint(in, &t[0]) &&
                 FILE_readint(in, &t[1]) && FILE_readint(in, &t[2]);
            if (!ok) break;
            if (idx < 0 || idx >= nf)
            {
                badindex = true;
                continue;
            }
            for (int k = 0; k < 3; k++)
            {
                if (t[k] < 0 || t[k] >= ntv) badindex = true;
                faces[idx].t[k] = t[k] >= 0 && t[k] < ntv ? t[k] : 0;
            }
        }
        if (ok) field = "*MATERIAL_REF";
        ok = ok && seek(in, "*MATERIAL_REF") && FILE_readint(in, &material);
        if (ok && (material < 0 || material >= materialcount))
        {
            badindex = true;
            material = 0;
        }
        if (!ok) material = 0;
    }
    if (!ok && convertertrace)
        LOG_printf("\n WARNING : node %s has no readable %s; what follows it in the node is left out\n",
                   quoted, field);
    if (badindex)
        warn("\n WARNING : node %s has an index past its table; texture vertex 0 or material 0 is used\n",
             quoted);

    // Texture lines: the face's id reduced below its material's sub-material count, then its
    // output number (the room's shared numbering, or the object's own).
    int objtex[ASE_MAXRECORDS], nextobj = 0;
    for (int r = 0; r < recordcount; r++) objtex[r] = -1;
    for (int i = 0; i < nf; i++)
    {
        const Face& fc = faces[i];
        if (ntv <= 0)
        {
            if (out)
                std::fprintf(out, "Texture %d: 0 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000\n",
                             fc.index);
            continue;
        }
        int subs = material < materialcount && subcount[material] > 0 ? subcount[material] : 1;
        int id = fc.id < 0 ? 0 : fc.id % subs;
        int n = object ? ASE_texnumber(id, material, recordcount, objtex, &nextobj)
                       : ASE_sharedtexnumber(id, material, recordcount, sharedtex, &nextshared);
        std::fprintf(cv.report, " remapping %d", fc.id);
        std::fprintf(cv.report, " to %d\n", n);
        const float* a = &cv.tverts[2 * fc.t[0]];
        const float* b = &cv.tverts[2 * fc.t[1]];
        const float* c = &cv.tverts[2 * fc.t[2]];
        if (out)
            std::fprintf(out, "Texture %d: %d %f %f %f %f %f %f\n", fc.index, n, a[0], a[1], b[0], b[1], c[0],
                         c[1]);
    }

    if (ownfile)
    {
        if (FILE* list = openout(std::string(aseobtexfolder) + objname + ".tex"))
        {
            for (int n = 0; n < nextobj; n++)
                for (int r = 0; r < recordcount; r++)
                    if (objtex[r] == n)
                    {
                        std::fprintf(list, "%d %s.bmp\n", n, stem(r).c_str());
                        if (convertertrace) LOG_printf("object tex %d is %s.bmp\n", n, stem(r).c_str());
                        break;
                    }
        }
    }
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
            readmaterials(list, report, table);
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
            convertnode(cv, block);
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
        if (!PSYS_closeaside(table, asetexfile, true)) warn("\n WARNING : Cant write %s\n", asetexfile);
        if (!PSYS_closeaside(roommesh, meshpath.c_str(), true))
            warn("\n WARNING : Cant write %s\n", meshpath.c_str());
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
