// worldload.cpp: the demo's world load from its flat content tree under "data\": "game.txt",
// "roomlink.txt", the one-object portal files, the room texture lists, the room meshes read from
// their ".asc" sources or their caches under "data\ready\", and the room lights. Every count and
// index read from a file is checked before it indexes a table; a name that would overflow its
// path is refused with a warning.
#include "demo/demo.h"
#include "core/ascmesh.h"
#include "core/cursors.h"
#include "core/files.h"
#include "core/maths.h"
#include "core/meshfiles.h"
#include "core/meshnormals.h"
#include "core/oswin.h"
#include "core/globals.h"
#include "core/timer.h"
#include "platform/system.h"
#include "world/collision.h"
#include "world/rooms.h"
#include "world/shadow.h"
#include "world/shroud.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace demo
{
::Mesh roommeshes[MAXROOMS];
// Indexed by room number, as ::Room is. READ_loadroomtexturenames fills the entries below
// roomcount, and a texture's place in its room's list is the order in which the list gives it.
RoomTextures roomtextures[MAXROOMS];
// Counts the rooms read whole from "roomlink.txt"; a room whose links break off partway is left
// out. DEMO_loadworld copies it to roomcount, which bounds the per-room loops of the load.
int roomlinkcount = 0;
int roomcount = 0;
int shroud = 0;
int shadows = 0;

namespace
{
// Ends in a separator because the file name is joined straight on to it. loadroommesh creates the
// same folder from its own literal, so the two must change together.
const char* const READYFOLDER = "data\\ready\\";

// Reads a number that follows a one-word label, such as "rooms: 12". The label's text is not
// looked at, so the order of the entries in the file decides which value is which.
bool labelint(FILE* f, int* v)
{
    return FILE_skiptokens(f, 1) && FILE_readint(f, v);
}

// Writes a path into a NAMELEN field; false (field emptied, a warning logged) when it does not fit.
bool makepath(char* out, const char* what, const char* a, const char* b, const char* c)
{
    // snprintf returns the length the whole path needs, not the length it wrote, so a result of
    // NAMELEN or more means the path was cut. A path of NAMELEN - 1 characters still fits with its
    // terminator.
    int n = std::snprintf(out, NAMELEN, "%s%s%s", a, b, c);
    if (n < 0 || n >= NAMELEN)
    {
        LOG_printf("\n WARNING : the %s path %.80s%.80s%.80s is longer than %d characters and is refused",
                   what, a, b, c, NAMELEN - 1);
        // Some callers ignore the result and rely on the empty field instead: ROOM_readroomlink
        // stores the portal path this way, and ROOM_readportals then leaves a room with an empty
        // path without portals.
        out[0] = 0;
        return false;
    }
    return true;
}

// Copies a token into a field, cut to the field's size.
void cutcopy(char* out, size_t size, const char* in)
{
    // The size must be at least 1, since size - 1 is unsigned and would wrap at 0. With a size of
    // 8, "abcdefghij" is stored as "abcdefg" and its terminator.
    size_t n = std::min(std::strlen(in), size - 1);
    std::memcpy(out, in, n);
    out[n] = 0;
}

// A corner of a face line: "A:0" as one token, or "A:" followed by the number.
bool readcorner(FILE* f, int* out)
{
    char w[FILE_TOKENSIZE];
    if (!FILE_readtoken(f, w)) return false;
    const char* colon = std::strchr(w, ':');
    // With "A:12" the number is taken from the same token, giving 12. When nothing follows the
    // colon, the number is the next token in the file, so one more is read.
    if (colon && colon[1])
    {
        char* end = nullptr;
        long v = std::strtol(colon + 1, &end, 10);
        // strtol leaves end where it started when there are no digits, which is how "A:x" is told
        // from a real 0.
        if (end == colon + 1 || v < 0 || v > 1000000) return false;
        *out = (int)v;
        return true;
    }
    return FILE_readint(f, out);
}

// Must run before ROOM_readroomlink, which writes just the meshes and link slots the file names.
// Without this reset a second load would keep links and meshes of the world before it. The value
// -1 stands for no mesh, no linked room and no portal.
void emptyrooms()
{
    for (int r = 0; r < ROOM_MAXROOMS; r++)
    {
        ::RoomRecord& room = ::Room[r];
        room.mesh = nullptr;
        room.meshindex = -1;
        room.visible = 0;
        for (int s = 0; s < ROOM_MAXPORTALS; s++)
        {
            room.linkrecord[s] = nullptr;
            room.linkroom[s] = -1;
            room.linkportal[s] = -1;
        }
        for (int a = 0; a < 3; a++) room.angles[a] = 0;
    }
}

// A room mesh from its caches; false when either is missing or fails to read (it is then rebuilt).
bool loadcaches(int r, const char* msh, const char* col)
{
    ::Mesh* mesh = ::Room[r].mesh;
    if (!MSH_readymshexists(READYFOLDER, ::Room[r].name)) return false;
    if (!MSH_loadmsh(msh, mesh)) return false;
    if (!PSYS_fileexists(col) || !COLL_readcol(col, mesh))
    {
        LOG_printf("\n WARNING : %s is missing or unreadable; room %d is rebuilt from its source", col, r);
        // The two caches are used as a pair, so a mesh read without its ".col" is dropped. A
        // failed ".msh" read needs no such step here, because READ_loaddata empties the mesh
        // before it rebuilds it.
        MSH_emptymesh(mesh);
        return false;
    }
    return true;
}

// Tries the caches first and falls back to the ".asc" source, writing both caches after a rebuild.
// The files go by the room's name while the mesh was picked by index, so two rooms that give the
// same index load into one mesh.
void loadroommesh(int r)
{
    ::RoomRecord& room = ::Room[r];
    if (!room.mesh || !room.name[0]) return;
    char msh[NAMELEN], col[NAMELEN], asc[NAMELEN];
    // The three paths are made before anything is loaded, so a name too long for one of them
    // leaves the mesh as it was instead of half built.
    bool paths = makepath(msh, "room cache", READYFOLDER, room.name, ".msh") &&
                 makepath(col, "room cache", READYFOLDER, room.name, ".col") &&
                 makepath(asc, "room mesh", "data\\", room.name, ".asc");
    if (!paths) return;
    if (loadcaches(r, msh, col)) return;
    if (!demo::READ_loaddata(asc, room.mesh)) return;
    // The folder is needed just on the rebuild path, and it has to exist before the first of the
    // two cache files is written.
    PSYS_makedirs("data\\ready");
    MSH_savemsh(msh, room.mesh);
    MSH_buildtruefaces(room.mesh);
    COLL_writecol(col, room.mesh, demo::COLL_buildadjacency);
}
} // namespace

// Skips a title word, then reads two labelled numbers: "title shroud 1 shadows 0" sets shroud to 1
// and shadows to 0. Both go through locals, so a missing or short file returns 0 and leaves the
// two globals unchanged.
int READ_loadgameinformation(const char* path)
{
    FILE* f = FILE_opentext(path);
    if (!f) return 0;
    int a = 0, b = 0;
    bool ok = FILE_skiptokens(f, 1) && labelint(f, &a) && labelint(f, &b);
    fclose(f);
    if (!ok) return 0;
    shroud = a;
    shadows = b;
    return 1;
}

// Fills ::Room from the link file and returns how many rooms were read whole. On a short file the
// rooms before the break stay counted, and a file that cannot be opened gives 0 rooms.
int ROOM_readroomlink(const char* path)
{
    FILE* f = FILE_opentext(path);
    roomlinkcount = 0;
    if (!f) return 0;
    int count = 0;
    bool ok = FILE_skiptokens(f, 1) && labelint(f, &count) && FILE_skiptokens(f, 1);
    // The count bounds the index into ::Room in the loop below, and later the range a link may
    // name. A count that does not fit refuses the whole file instead of being cut.
    if (ok && (count < 0 || count > MAXROOMS))
    {
        LOG_printf("\n WARNING : %s lists %d rooms; the world holds at most %d, none are read", path, count,
                   MAXROOMS);
        ok = false;
    }
    for (int r = 0; ok && r < count; r++)
    {
        ::RoomRecord& room = ::Room[r];
        char name[FILE_TOKENSIZE];
        int mesh = -1, links = 0;
        ok = FILE_skiptokens(f, 1) && FILE_readtoken(f, name) && labelint(f, &mesh) && labelint(f, &links) &&
             FILE_skiptokens(f, 1);
        if (!ok) break;
        cutcopy(room.name, sizeof room.name, name);
        makepath(room.portalfile, "portal file", "data\\portal\\", room.name, "portal.asc");
        if (mesh >= 0 && mesh < MAXROOMS)
        {
            // A mesh number out of range leaves the null mesh and the -1 set by emptyrooms. The
            // loaders skip such a room, yet it keeps its number, so links to the rooms after it
            // still name the right ones.
            room.meshindex = mesh;
            room.mesh = &roommeshes[mesh];
        }
        else if (mesh >= 0)
            LOG_printf("\n WARNING : %s: room %d names mesh %d of %d; it has no mesh", path, r, mesh,
                       MAXROOMS);
        if (links < 0 || links > 1000)
        {
            LOG_printf("\n WARNING : %s: room %d has %d links; the rest of the file is skipped", path, r,
                       links);
            // Each link takes up a run of tokens, so without a believable link count there is no
            // telling where the next room starts. Reading therefore ends here, and this room is
            // not counted.
            ok = false;
            break;
        }
        for (int k = 0; ok && k < links; k++)
        {
            int slot = -1, linked = -1, portal = -1;
            ok = labelint(f, &slot) && labelint(f, &linked) && labelint(f, &portal);
            if (!ok) break;
            if (slot < 0 || slot >= ROOM_MAXPORTALS)
            {
                LOG_printf("\n WARNING : %s: room %d link slot %d is not 0 to %d; the link is skipped", path,
                           r, slot, ROOM_MAXPORTALS - 1);
                // The three values of the link have already been read, so skipping it leaves the
                // file at the start of the next link.
                continue;
            }
            if (linked >= count)
            {
                LOG_printf("\n WARNING : %s: room %d links room %d of its %d rooms; the link is skipped",
                           path, r, linked, count);
                continue;
            }
            // A negative room number is accepted and stored as it stands, meaning that the slot
            // leads nowhere; it sets no record pointer. The linked room may come later in the
            // file, because its address in ::Room is already fixed.
            room.linkroom[slot] = linked;
            room.linkportal[slot] = portal;
            if (linked >= 0) room.linkrecord[slot] = &::Room[linked];
        }
        roomlinkcount = r + 1;
    }
    fclose(f);
    ::Room[0].angles[0] = ::Room[0].angles[1] = ::Room[0].angles[2] = 0;
    if (roomlinkcount >= 2) ::Room[1].angles[0] = ::Room[1].angles[1] = ::Room[1].angles[2] = 0;
    return roomlinkcount;
}

// Reads the portals of room r into its mesh, two triangles and four corners to a portal. It also
// sets currentroom back to 0 on each call, even for a room that has no mesh.
void ROOM_readportals(int r)
{
    currentroom = 0;
    if (r < 0 || r >= MAXROOMS || !::Room[r].mesh) return;
    ::RoomRecord& room = ::Room[r];
    ::Mesh* mesh = room.mesh;
    mesh->noofportals = 0;
    if (!room.portalfile[0]) return;
    FILE* f = FILE_opentext(room.portalfile);
    if (!f) return;
    int nv = 0, nf = 0;
    bool ok = FILE_skiptokens(f, 3) && FILE_skiptokens(f, 2) && FILE_readint(f, &nv) &&
              FILE_skiptokens(f, 1) && FILE_readint(f, &nf) && FILE_skiptokens(f, 2);
    // The local vertex array holds four corners for each possible portal, so the vertex count is
    // tested before the loop that fills it. Too many faces are less serious: the surplus portals
    // are dropped further down.
    if (ok && (nv < 0 || nv > 4 * ROOM_MAXPORTALS || nf < 0))
    {
        LOG_printf("\n WARNING : %s holds %d vertices (at most %d) and %d faces; it is refused",
                   room.portalfile, nv, 4 * ROOM_MAXPORTALS, nf);
        ok = false;
    }
    float verts[4 * ROOM_MAXPORTALS][3] = {};
    for (int v = 0; ok && v < nv; v++)
    {
        float x, y, z;
        ok = FILE_skiptokens(f, 3) && FILE_readfloat(f, &x) && FILE_skiptokens(f, 1) &&
             FILE_readfloat(f, &y) && FILE_skiptokens(f, 1) && FILE_readfloat(f, &z);
        verts[v][0] = x;
        verts[v][1] = z; // the file's third value is the height
        verts[v][2] = y;
    }
    ok = ok && FILE_skiptokens(f, 2);
    int portals = nf / 2; // an odd last face belongs to no portal
    if (ok && portals > ROOM_MAXPORTALS)
    {
        LOG_printf("\n WARNING : %s holds %d portals; the first %d are kept", room.portalfile, portals,
                   ROOM_MAXPORTALS);
        portals = ROOM_MAXPORTALS;
    }
    for (int p = 0; ok && p < portals; p++)
    {
        Portal& port = mesh->portals[p];
        for (int t = 0; ok && t < 2; t++)
        {
            int a = 0, b = 0, c = 0;
            ok = FILE_skiptokens(f, 2) && readcorner(f, &a) && readcorner(f, &b) && readcorner(f, &c);
            if (ok && (a >= nv || b >= nv || c >= nv))
            {
                LOG_printf(
                    "\n WARNING : %s: a portal face names a corner beyond its %d vertices; it is refused",
                    room.portalfile, nv);
                ok = false;
            }
            // The vertices were read with their second and third values exchanged, which mirrors
            // the shape. Exchanging two corners as well turns the face back to the side it had in
            // the file.
            const int stored[3] = {a, c, b};
            for (int k = 0; ok && k < 3; k++)
            {
                int v = stored[k];
                // The file gives each portal four vertices in a row, so the remainder by 4 is the
                // corner within the portal. Vertex 6 belongs to portal 1 and becomes its corner 2.
                // A corner shared by both triangles is written twice with the same values.
                for (int ax = 0; ax < 3; ax++) port.corners[v % 4][ax] = verts[v][ax];
                port.triangles[t][k] = v % 4;
            }
        }
        if (!ok) break;
        for (int ax = 0; ax < 3; ax++)
            port.centre[ax] =
                (port.corners[0][ax] + port.corners[1][ax] + port.corners[2][ax] + port.corners[3][ax]) *
                0.25f;
        // The heading is that of the first face's normal as the file winds it (A, B, C), not as
        // the face is stored (A, C, B): the stored order would turn it half a turn.
        float tri[9];
        // Undoes the stored order: triangle slots 0, 2, 1 of a face kept as A, C, B give back A,
        // B, C.
        static const int filecorner[3] = {0, 2, 1};
        for (int k = 0; k < 3; k++)
            for (int ax = 0; ax < 3; ax++)
                tri[3 * k + ax] = port.corners[port.triangles[0][filecorner[k]]][ax];
        float n[3];
        MATHS_facenormal(n, tri);
        float yaw = MATHS_xzangle(n);
        port.angles[0] = port.angles[1] = 0;
        // A portal with no area can give a heading that is not a number, and converting that to
        // int is undefined, so it gets 0. A full turn is 4096 units.
        port.angles[2] = std::isfinite(yaw) ? (int)yaw % 4096 : 0;
        // Raised portal by portal, so that a file that breaks off keeps the portals already
        // complete.
        mesh->noofportals = p + 1;
    }
    fclose(f);
    if (ok) mesh->noofportals = portals;
}

// Reads the list of each room in turn and returns 0 at the first that is missing or short; the
// rooms after it are then not read.
int READ_loadroomtexturenames()
{
    for (int n = 0; n < roomcount; n++)
    {
        RoomTextures& t = roomtextures[n];
        t.count = 0;
        char folder[NAMELEN], path[NAMELEN];
        std::snprintf(folder, sizeof folder, "data\\textures\\room%d\\", n);
        makepath(path, "texture list", folder, "tnames.txt", "");
        FILE* f = FILE_opentext(path);
        if (!f) return 0;
        int count = 0;
        if (!labelint(f, &count))
        {
            fclose(f);
            return 0;
        }
        if (count < 0 || count > MAXROOMTEXTURES)
        {
            LOG_printf("\n WARNING : %s lists %d textures; the first %d are read", path, count,
                       MAXROOMTEXTURES);
            count = count < 0 ? 0 : MAXROOMTEXTURES;
        }
        for (int j = 0; j < count; j++)
        {
            int number = 0;
            char file[FILE_TOKENSIZE];
            if (!FILE_readint(f, &number) || !FILE_readtoken(f, file))
            {
                fclose(f);
                return 0;
            }
            // The number in front of each name is read and ignored. A path that is too long leaves
            // an empty name but still takes its place, so the textures after it keep their
            // positions.
            makepath(t.names[j], "texture", folder, file, "");
            t.count = j + 1;
        }
        fclose(f);
    }
    return 1;
}

// Builds a mesh from an ".asc" source: vertices, faces, then a texture number and three UV pairs
// for each face, followed by the clean-up passes and the grouping by texture. Returns 1 on
// success; on a failure it returns 0 with the mesh emptied. What the mesh held before is dropped
// in both cases.
int READ_loaddata(const char* path, ::Mesh* mesh)
{
    MSH_emptymesh(mesh);
    FILE* f = FILE_opentext(path);
    if (!f) return 0;
    int nv = 0, nf = 0;
    bool ok = FILE_skiptokens(f, 5) && FILE_readint(f, &nv) && FILE_skiptokens(f, 1) && FILE_readint(f, &nf);
    if (!ok)
        LOG_printf("\n WARNING : mesh file %.200s has no readable header; refused", path);
    else if (nf < 1 || nf > READ_MAXASCFACES || nv < 1 || nv > 3 * nf)
    {
        LOG_printf("\n WARNING : mesh file %.200s refused: %d vertices and %d faces", path, nv, nf);
        ok = false;
    }
    if (!ok)
    {
        fclose(f);
        return 0;
    }
    mesh->noofvertices = nv;
    mesh->nooffaces = nf;
    // The arrays have room for three vertices a face, not for nv. The header test allows nv up to
    // 3 * nf, so the file's vertices fit: 2 faces give 6 places, and a quad uses 4 of them.
    mesh->vertices = (Float3*)oswin_malloc("mesh vert", sizeof(Float3) * 3 * nf);
    mesh->faces = (uint16_t*)oswin_malloc("mesh faces", sizeof(uint16_t) * 3 * nf);
    mesh->tex = (VertexTex*)oswin_malloc("mesh tex", sizeof(VertexTex) * 3 * nf);
    if (!mesh->vertices || !mesh->faces || !mesh->tex) ok = false;
    if (ok)
    {
        // Clears the places past nv and the texture entries of vertices that no face uses, which
        // the loops below do not write.
        std::memset(mesh->vertices, 0, sizeof(Float3) * 3 * nf);
        std::memset(mesh->tex, 0, sizeof(VertexTex) * 3 * nf);
    }
    ok = ok && FILE_skiptokens(f, 2);
    for (int i = 0; ok && i < nv; i++)
    {
        float x, y, z;
        ok = FILE_skiptokens(f, 3) && FILE_readfloat(f, &x) && FILE_skiptokens(f, 1) &&
             FILE_readfloat(f, &y) && FILE_skiptokens(f, 1) && FILE_readfloat(f, &z);
        // The file has its height third and the mesh has it second, so (1, 2, 3) is stored as (1,
        // 3, 2).
        mesh->vertices[i] = {x, z, y};
    }
    ok = ok && FILE_skiptokens(f, 2);
    for (int i = 0; ok && i < nf; i++)
    {
        int a = 0, b = 0, c = 0;
        ok = FILE_skiptokens(f, 2) && readcorner(f, &a) && readcorner(f, &b) && readcorner(f, &c) && a < nv &&
             b < nv && c < nv;
        if (!ok) break;
        // Corners go in as A, C, B to make up for the mirroring that the exchanged axes cause, as
        // in ROOM_readportals.
        mesh->faces[3 * i] = (uint16_t)a;
        mesh->faces[3 * i + 1] = (uint16_t)c;
        mesh->faces[3 * i + 2] = (uint16_t)b;
    }
    // Each vertex takes the texture number and UV its corner has on the last face that uses it.
    for (int i = 0; ok && i < nf; i++)
    {
        int id = 0;
        float uv[6];
        ok = FILE_skiptokens(f, 2) && FILE_readint(f, &id);
        for (int k = 0; ok && k < 6; k++) ok = FILE_readfloat(f, &uv[k]);
        if (!ok) break;
        if (id < 0 || id >= MSH_MAXGROUPS)
        {
            LOG_printf("\n WARNING : mesh file %.200s: face %d names texture %d (0 to %d are drawn); refused",
                       path, i, id, MSH_MAXGROUPS - 1);
            ok = false;
            break;
        }
        const int filecorner[3] = {0, 2, 1}; // stored corner -> the file's corner
        for (int k = 0; k < 3; k++)
        {
            VertexTex& t = mesh->tex[mesh->faces[3 * i + k]];
            // Stored corner 1 is the file's corner C, so it takes uv[4] and uv[5]; stored corner 2
            // is B and takes uv[2] and uv[3].
            t.u = uv[2 * filecorner[k]];
            t.v = uv[2 * filecorner[k] + 1];
            t.texid = id;
        }
    }
    fclose(f);
    if (!ok)
    {
        LOG_printf("\n WARNING : mesh file %.200s ends early or holds a bad number; refused", path);
        MSH_emptymesh(mesh);
        return 0;
    }
    mesh->secondtex = 0;
    READ_explodemesh(mesh);
    READ_weldvertices(mesh);
    READ_compactvertices(mesh);
    READ_trimmesharrays(mesh);
    // Grouping comes last because it replaces the three arrays: from here on a face index counts
    // from the first vertex of its own group, not from the first of the mesh.
    if (!demo::READ_groupbytexture(mesh))
    {
        MSH_emptymesh(mesh);
        return 0;
    }
    LOG_write("\n vertices %d", mesh->noofvertices);
    LOG_write("\n faces %d", mesh->nooffaces);
    for (int g = 0; g < mesh->maxtextures; g++)
        if (mesh->texfacecount[g] > 0)
            LOG_write("\n tex n %d  has faces:%d  vertices:%d", g, mesh->texfacecount[g],
                      mesh->texvertcount[g]);
    LOG_flush();
    return 1;
}

// Faces 0 1 2 in group 0 and 2 1 3 in group 1 become six vertices, three to a group, and the faces
// 0 1 2 and 0 1 2. To find a vertex in the whole array, add the vertex counts of the groups before
// it. On a return of 0 the counts may already be changed, so the caller must empty the mesh.
int READ_groupbytexture(::Mesh* mesh)
{
    // A face goes to the group of its first corner's texture number; a vertex is copied into
    // every group whose faces use it, so corners of one face may carry different numbers.
    const int nv = mesh->noofvertices, nf = mesh->nooffaces;
    if (nv <= 0 || nf <= 0 || !mesh->vertices || !mesh->faces || !mesh->tex) return 0;
    int groups = 0;
    std::vector<int> facegroup(nf);
    for (int f = 0; f < nf; f++)
    {
        int v = mesh->faces[3 * f];
        int t = v < nv ? mesh->tex[v].texid : 0;
        if (t < 0 || t >= MSH_MAXGROUPS) t = 0;
        facegroup[f] = t;
        // This is the highest texture number plus one, not the number of textures in use: faces
        // with numbers 0 and 3 make four groups, and groups 1 and 2 stay empty.
        groups = std::max(groups, t + 1);
    }
    std::vector<Float3> vertices;
    std::vector<VertexTex> tex;
    std::vector<uint16_t> faces;
    std::vector<int> local(nv);
    for (int g = 0; g < MSH_MAXGROUPS; g++) mesh->texvertcount[g] = mesh->texfacecount[g] = 0;
    for (int g = 0; g < groups; g++)
    {
        // local maps an old vertex to its place in the current group, with -1 for not copied yet.
        // It is cleared for each group so that a vertex on a border is copied again.
        std::fill(local.begin(), local.end(), -1);
        for (int f = 0; f < nf; f++)
        {
            if (facegroup[f] != g) continue;
            for (int c = 0; c < 3; c++)
            {
                int v = mesh->faces[3 * f + c];
                if (v >= nv) return 0;
                if (local[v] < 0)
                {
                    local[v] = mesh->texvertcount[g]++;
                    vertices.push_back(mesh->vertices[v]);
                    tex.push_back(mesh->tex[v]);
                    tex.back().texid = g;
                }
                faces.push_back((uint16_t)local[v]);
            }
            mesh->texfacecount[g]++;
        }
        // Face indices are 16 bits wide, so a larger group could not be addressed.
        if (mesh->texvertcount[g] > 65535) return 0;
    }
    // The old arrays are the source of the loops above, so they are freed once the regrouped
    // copies are complete.
    oswin_free(mesh->vertices);
    oswin_free(mesh->tex);
    oswin_free(mesh->faces);
    mesh->noofvertices = (int)vertices.size();
    mesh->vertices = (Float3*)oswin_malloc("mesh->vertices", sizeof(Float3) * vertices.size());
    mesh->tex = (VertexTex*)oswin_malloc("mesh->tex", sizeof(VertexTex) * tex.size());
    mesh->faces = (uint16_t*)oswin_malloc("mesh->faces", sizeof(uint16_t) * faces.size());
    if (!mesh->vertices || !mesh->tex || !mesh->faces) return 0;
    std::copy(vertices.begin(), vertices.end(), mesh->vertices);
    std::copy(tex.begin(), tex.end(), mesh->tex);
    std::copy(faces.begin(), faces.end(), mesh->faces);
    mesh->maxtextures = groups;
    for (int g = 0; g < MSH_MAXGROUPS; g++) mesh->multitexmode[g] = -1;
    MSH_allocgroupbuffers(mesh, MSH_BUFFERS_GROUPING);
    READ_findsharedvertices(mesh);
    return 1;
}

// DEMO_loadworld calls this at its start, so the first call comes before anything has been loaded
// and later ones clear the world before. The meshes themselves are a fixed array; what is released
// is the data they hold.
void DEMO_freeworld()
{
    for (::Mesh& m : roommeshes)
    {
        SHROUD_initialiseshroudfree(&m);
        MSH_getnormalsfree(&m);
        MSH_adjfacesfree(&m);
        MSH_emptymesh(&m);
    }
    demo::LIGHT_freeroomlights();
    demo::BLAST_freetypes();
    demo::DEMO_freemodelmeshes();
    demo::DEMO_freeworldobjecttypes();
    demo::DEMO_freescenery();
    ::SHADOW_freeshadowmesh();
}

// Loads the world in an order set by what each step reads: room links first, since they give the
// room count and choose the meshes, then meshes, portals, lights, models and objects. A missing
// file is mostly not fatal; its part of the world stays empty.
void DEMO_loadworld()
{
    LOG_open("debug.log", true);
    DEMO_freeworld();
    demo::READ_loadgameinformation("game.txt");
    emptyrooms();
    demo::ROOM_readroomlink("data\\portal\\roomlink.txt");
    roomcount = roomlinkcount;
    MATHS_buildsintable();
    MATHS_scaledidentity(identitymatrix, 1.0f);
    if (!demo::READ_loadroomtexturenames())
    {
        LOG_printf("\n reading the room textures failed");
        LOG_flush();
    }
    for (int r = 0; r < roomcount; r++) loadroommesh(r);
    // Portals are kept inside the room's mesh, which loadroommesh empties or refills, so they are
    // read in a second pass. Their placing below takes the whole room table and follows when all
    // rooms are read.
    for (int r = 0; r < roomcount; r++) demo::ROOM_readportals(r);
    for (int r = 0; r < roomcount; r++)
        if (::Room[r].mesh) MSH_clearplacement(::Room[r].mesh);
    ROOM_placeportalinfo(::Room);
    demo::LIGHT_readroomlite("data\\portal\\roomlite.txt");
    demo::LIGHT_cleardynamic();
    demo::CAMERA_init(&camera);
    for (int r = 0; r < roomcount; r++)
    {
        ::Mesh* m = ::Room[r].mesh;
        // A room whose mesh failed to load has no faces and takes no part in the preparation.
        if (!m || m->nooffaces <= 0) continue;
        MSH_getnormals(m);
        MSH_setvertexbufferuvs(m);
        MSH_smoothnormalsentire(m);
        MSH_getextents(m);
        SHROUD_initialiseshroud(m);
    }
    demo::LIGHT_relightall(roommeshes, roomcount);
    demo::READ_creaturestatics("data\\objects\\creatures\\creature.txt");
    demo::DEMO_loadmodelmeshes();
    demo::SPHERE_readmodelspheres(1);
    demo::CREATURE_placestartcharacters();
    demo::DEMO_loadscenery();
    demo::OBJECT_initmovingobjects();
    demo::BLAST_loadtypes();
    demo::BLAST_reset();
    demo::DEMO_loadworldobjecttypes();
    // Type -1 marks a free slot. With slot 0 left unused, a count of 1 means that the table holds
    // no objects.
    for (WorldObject& o : worldobjecttable) o.type = -1;
    worldobjectcount = 1;
    {
        const float origin[3] = {0, 0, 0};
        // CURSOR_create needs the type table and a floor under the point, so this comes after the
        // rooms and the object types are loaded. The object it makes is the one the selection
        // starts on.
        demo::CURSOR_create(1, currentroom, origin, origin);
    }
    selection = Selection{};
    selection.selected = selection.soundtype = 1;
    // Set as if the area markers existed, so CURSOR_updateall makes none until this is cleared.
    selection.markersmade = 1;
    ::SHADOW_loadshadowmesh();
    demo::ROOM_markvisiblerooms();
}
} // namespace demo
