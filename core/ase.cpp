// ase.cpp: the scene export converter. Reads the tokens of a 3ds Max ASCII export that it needs
// (the material list, then each geometry node's name, transform, vertices, faces and texture
// vertices) and writes the room mesh, portal, object, texture-list and rotation files.
#include "core/ase.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

FILE* openout(const std::string& path)
{
    FILE* f = PSYS_fopen(path.c_str(), "w");
    if (!f) warn("\n WARNING : Cant open %s\n", path.c_str());
    return f;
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

void ASE_convertfile(const char* target, const char* name, int mode, int variant)
{
    if (!target || !name || !safename(name) || std::strstr(target, "..") || std::strchr(target, ':'))
    {
        warn("\n WARNING : conversion of >%s< refused: its name leaves the folders\n", name ? name : "");
        return;
    }
    const std::string roomfolder = std::string("data\\World\\") + target;
    const std::string exportpath = std::string(aseinputfolder) + name + ".ASE";
    const std::string meshpath = std::string(asemeshfolder) + name + ".asc";
    const std::string portalpath = std::string(aseportalfolder) + name + "portal.asc";

    // Step 1. The room mesh file is opened last: a failed open before it leaves the room's
    // previous mesh as it was, and whatever was opened is closed again.
    FILE* in = FILE_opentext(exportpath.c_str());
    if (!in)
    {
        warn("\n WARNING : Cant find .ase file\n%s", "");
        return;
    }
    FILE* report = PSYS_fopen(asereportfile, "w");
    if (!report)
    {
        warn("\n WARNING : Cant open out file\n%s", "");
        std::fclose(in);
        return;
    }
    FILE* table = PSYS_fopen(asetexfile, "w");
    if (!table)
    {
        warn("\n WARNING : Cant open tex file\n%s", "");
        std::fclose(report);
        std::fclose(in);
        return;
    }
    FILE* roommesh = PSYS_fopen(meshpath.c_str(), "w");
    if (!roommesh)
    {
        warn("\n WARNING : Cant open output .asc file\n%s", "");
        std::fclose(table);
        std::fclose(report);
        std::fclose(in);
        return;
    }

    // Step 2.
    recordcount = materialcount = 0;
    nextshared = 0;
    char word[FILE_TOKENSIZE];
    bool node = seekeither(in, "*GEOMOBJECT", "*MATERIAL_LIST", word, sizeof word);
    if (node && strcasecmp(word, "*MATERIAL_LIST") == 0)
    {
        readmaterials(in, report, table);
        node = seek(in, "*GEOMOBJECT");
    }
    std::fclose(table);

    // Step 3.
    FILE* objectlist = nullptr;
    FILE* portalfile = nullptr;
    bool objectlistfailed = false, portalfailed = false;
    int meshnodes = 0, explodecount = 1;
    float* tverts = (float*)oswin_malloc("tvertsmal", sizeof(float) * 2 * ASE_MAXTVERTICES);
    std::vector<Face> faces;
    for (; node && tverts; node = seek(in, "*GEOMOBJECT"))
    {
        char quoted[ASE_NAMESIZE];
        if (!seek(in, "*NODE_NAME")) break;
        FILE_readquotedwords(in, quoted);
        std::string nodename = unquoted(quoted);
        const bool portal = FILE_findsubstring(quoted, "portal") >= 0;
        const bool object = !portal && !nodename.empty() && nodename[0] == '*';
        std::fprintf(report, "found OBJECT: %s\n", quoted);
        if (convertertrace) LOG_printf("found OBJECT: %s\n", quoted);
        if (portal) std::fprintf(report, "looks a bit like a portal to me...\n");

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
            continue;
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
            continue;
        }
        if (nv < 0 || nv > ASE_MAXVERTICES || nf < 0 || nf > ASE_MAXFACES)
        {
            warn("\n WARNING : node %s refused: more vertices or faces than a node may have\n", quoted);
            continue;
        }
        std::fprintf(report, " Object centre %f %f %f\n", pos[0], pos[1], pos[2]);
        std::fprintf(report, " %d Vertices\n", nv);
        std::fprintf(report, " %d Polys\n", nf);

        // Where this node's mesh goes.
        FILE* out = nullptr;
        bool ownfile = false;
        if (object)
        {
            if (mode == 0)
            {
                if (!objectlist && !objectlistfailed)
                {
                    objectlist = openout(roomfolder + "\\osw.asc");
                    objectlistfailed = !objectlist;
                    if (objectlist) std::fprintf(objectlist, "Objects in room:\n");
                }
                if (objectlist)
                    std::fprintf(objectlist, "* \"%s\" %f %f %f %d %f %d\n", objname.c_str(), pos[0], pos[1],
                                 pos[2], turn, scale[0], number);
            }
            std::string rot =
                mode == 0 ? "data\\cObjects\\StaticInfo\\" + objname + "1.nfo" : aserotationfile;
            if (FILE* r = openout(rot))
            {
                std::fprintf(r, "* Rotation %d\n", turn);
                std::fclose(r);
            }
            std::string meshfile;
            if (mode == 0)
                meshfile = "data\\cObjects\\asc\\" + objname + "1.asc";
            else if (variant == 2)
                meshfile = std::string(target) + std::to_string(explodecount++) + ".asc";
            else
                meshfile = std::string(target) + "\\" + objname + ".asc";
            out = openout(meshfile);
            ownfile = true;
        }
        else if (portal)
        {
            if (variant == 0 && !portalfile && !portalfailed)
            {
                portalfile = openout(portalpath);
                portalfailed = !portalfile;
            }
            out = variant == 0 ? portalfile : nullptr;
        }
        else
        {
            if (++meshnodes > 1)
                warn(
                    "\n WARNING : mesh node %s is written after the first; the mesh reader takes the first\n",
                    quoted);
            out = roommesh;
        }
        const std::string header = object ? objname : nodename;
        if (out)
        {
            std::fprintf(out, "Named Object: \"%s\"\n", header.c_str());
            std::fprintf(out, "Tri-mesh, Vertices: %d    Faces: %d\n", nv, nf);
            std::fprintf(out, "Vertex list:\n");
        }

        for (int v = 0; v < nv && ok; v++)
        {
            int idx = 0;
            float p[3];
            ok = seek(in, "*MESH_VERTEX") && FILE_readint(in, &idx) && readfloats(in, p, 3);
            if (!ok) break;
            if (object)
                for (int a = 0; a < 3; a++) p[a] -= pos[a];
            std::fprintf(report, "  Vertex %d: %f %f %f\n", idx, p[0], p[1], p[2]);
            if (out) std::fprintf(out, "Vertex %d: X: %f Y: %f Z: %f\n", idx, p[0], p[1], p[2]);
        }
        if (out) std::fprintf(out, "Face list:\n");
        faces.assign(nf, Face{});
        for (int i = 0; i < nf && ok; i++)
        {
            Face& fc = faces[i];
            ok = seek(in, "*MESH_FACE") && FILE_readint(in, &fc.index) && FILE_readtoken(in, word) &&
                 FILE_readint(in, &fc.a) && FILE_readtoken(in, word) && FILE_readint(in, &fc.b) &&
                 FILE_readtoken(in, word) && FILE_readint(in, &fc.c) && seek(in, "*MESH_MTLID") &&
                 FILE_readint(in, &fc.id);
            if (!ok) break;
            std::fprintf(report, "  Mesh %d: A:%d B:%d C:%d\n", fc.index, fc.a, fc.b, fc.c);
            std::fprintf(report, "  ID = %d\n", fc.id);
            if (out) std::fprintf(out, "Face %d: A: %d B: %d C: %d\n", fc.index, fc.a, fc.b, fc.c);
        }

        int ntv = 0;
        ok = ok && seek(in, "*MESH_NUMTVERTEX") && FILE_readint(in, &ntv);
        if (ok && (ntv < 0 || ntv > ASE_MAXTVERTICES))
        {
            warn("\n WARNING : node %s has more texture vertices than a node may have; its faces get none\n",
                 quoted);
            ntv = 0;
        }
        if (!ok) ntv = 0;
        std::fprintf(report, " %d sets of UV's\n", ntv);
        int material = 0;
        bool badindex = false;
        if (ntv > 0)
        {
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
                tverts[2 * idx] = uvw[0];
                tverts[2 * idx + 1] = 1.0f - uvw[1];
            }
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
            if (ok && seek(in, "*MATERIAL_REF") && FILE_readint(in, &material) &&
                (material < 0 || material >= materialcount))
            {
                badindex = true;
                material = 0;
            }
        }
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
            std::fprintf(report, " remapping %d", fc.id);
            std::fprintf(report, " to %d\n", n);
            const float* a = &tverts[2 * fc.t[0]];
            const float* b = &tverts[2 * fc.t[1]];
            const float* c = &tverts[2 * fc.t[2]];
            if (out)
                std::fprintf(out, "Texture %d: %d %f %f %f %f %f %f\n", fc.index, n, a[0], a[1], b[0], b[1],
                             c[0], c[1]);
        }

        if (ownfile)
        {
            if (out) std::fclose(out);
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
                std::fclose(list);
            }
        }
    }
    oswin_free(tverts);

    // Step 4.
    if (meshnodes > 0)
    {
        if (nextshared > 30)
            warn("\n WARNING : %s uses more than 30 textures; the mesh reader refuses ids from 30\n", name);
        if (FILE* list = openout(roomfolder + (variant == 1 ? "\\tnames_m_.txt" : "\\tnames.txt")))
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
            std::fclose(list);
        }
    }
    if (objectlist) std::fclose(objectlist);
    if (portalfile) std::fclose(portalfile);
    std::fclose(roommesh);
    std::fclose(in);
    std::fprintf(report, "\n SNOOP DONE \n");
    std::fclose(report);
    LOG_flush();
}
