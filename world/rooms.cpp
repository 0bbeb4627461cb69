// rooms.cpp: the room table, the portal files, "roomlink.txt" and the per-frame placement of the
// local viewer in the rooms one and two portals away. Every index read from a portal or link file
// is checked before it is used; a bad entry is logged and skipped so the rest of the world loads.
#include "world/rooms.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/files.h"
#include "core/maths.h"
#include "core/mesh.h"
#include "core/oswin.h"
#include "core/settings.h"
#include "core/timer.h"
#include "core/viewer.h"
#include "core/globals.h"

namespace
{
// Copies a name into a fixed field, cut to the field's size.
void copyname(char* dst, size_t size, const char* src)
{
    size_t n = strnlen(src, size - 1);
    memcpy(dst, src, n);
    dst[n] = 0;
}

// Reads a number that follows a letter and a colon ("A:4" or "A: 4"); false when none.
bool readcornernumber(FILE* f, int* out)
{
    char tok[FILE_TOKENSIZE];
    if (!FILE_readtoken(f, tok)) return false;
    const char* s = tok;
    size_t len = strlen(tok);
    if (len >= 2 && tok[1] == ':')
        s = tok + 2;
    else if (len >= 1 && tok[len - 1] == ':')
        s = tok + len;
    if (*s == 0) return FILE_readint(f, out);
    char* end = nullptr;
    long v = strtol(s, &end, 10);
    if (end == s || v < -1000000 || v > 1000000) return false;
    *out = (int)v;
    return true;
}

// Builds "data\World\<world>\portal\<name>portal.asc" into the room's portalfile; false when it
// does not fit.
bool buildportalpath(RoomRecord* r)
{
    char path[sizeof(r->portalfile)];
    int n = snprintf(path, sizeof(path), "data\\World\\%s\\portal\\%sportal.asc", worldname, r->name);
    if (n >= 0 && n < (int)sizeof(path)) memcpy(r->portalfile, path, n + 1);
    if (n < 0 || n >= (int)sizeof(r->portalfile))
    {
        LOG_printf("\n WARNING : portal file path for room %s is too long", r->name);
        r->portalfile[0] = 0;
        return false;
    }
    return true;
}

// Heading of a portal's first triangle (0 to 4095). The face normal is renormalised and its x
// clamped so the heading's arcsine never sees a value beyond 1.
int portalheading(const Portal* p)
{
    float tri[9];
    for (int c = 0; c < 3; c++)
    {
        int v = p->triangles[0][c];
        tri[c * 3 + 0] = p->corners[v][0];
        tri[c * 3 + 1] = p->corners[v][1];
        tri[c * 3 + 2] = p->corners[v][2];
    }
    float n[3];
    MATHS_facenormal(n, tri);
    for (float& c : n)
        if (!std::isfinite(c)) c = 0.0f;
    if (n[0] > 1.0f) n[0] = 1.0f;
    if (n[0] < -1.0f) n[0] = -1.0f;
    float a = MATHS_xzangle(n);
    if (!std::isfinite(a)) a = 0.0f;
    return ((int)a) % 4096;
}

void placedcentre(RoomRecord* r, int p)
{
    int neg[3];
    for (int a = 0; a < 3; a++) neg[a] = ((4096 - r->angles[a]) % 4096 + 4096) % 4096;
    float m[3][3];
    MATHS_rotmatrixxyz(m, neg);
    float c[3] = {r->mesh->portals[p].centre[0], r->mesh->portals[p].centre[1],
                  r->mesh->portals[p].centre[2]};
    MATHS_matrixvector(c, m);
    for (int a = 0; a < 3; a++) r->portalinfo[p].centre[a] = c[a];
}
} // namespace

void ROOM_readportals(Mesh* mesh, int roomno)
{
    currentroom = 0;
    if (!mesh) return;
    mesh->noofportals = 0;
    MSH_clearplacement(mesh);
    if (roomno < 0 || roomno >= ROOM_MAXROOMS)
    {
        LOG_printf("\n WARNING : portal file asked for room %d, beyond the room table", roomno);
        return;
    }
    RoomRecord* r = &Room[roomno];
    if (!buildportalpath(r)) return;
    FILE* f = FILE_opentext(r->portalfile);
    if (!f)
    {
        if (missingfilewarnings) LOG_printf("\n WARNING : Cant find file '%s'\n", r->portalfile);
        return;
    }

    static float verts[ROOM_MAXPORTALVERTICES][3];
    int p = 0;
    char label[FILE_TOKENSIZE], name[FILE_TOKENSIZE];
    for (;;)
    {
        FILE_skiptokeyword("Named", f);
        if (FILE_ateof(f)) break;
        if (!FILE_readtoken(f, label) || !FILE_readtoken(f, name)) break;
        if (p >= ROOM_MAXPORTALS)
        {
            LOG_printf("\n WARNING : %s has more than %d portals, the rest are skipped", r->portalfile,
                       ROOM_MAXPORTALS);
            break;
        }
        copyname(r->portalinfo[p].objectname, sizeof(r->portalinfo[p].objectname), name[0] ? name + 1 : "");
        int nv = 0, nf = 0;
        if (!FILE_skiptokens(f, 2) || !FILE_readint(f, &nv) || !FILE_skiptokens(f, 1) ||
            !FILE_readint(f, &nf) || !FILE_skiptokens(f, 2))
        {
            LOG_printf("\n WARNING : %s: portal object %s has a broken header", r->portalfile, name);
            break;
        }
        // A rejected object still takes its portal number, as an empty (zero-area) portal that
        // nothing can cross, so the numbers of the portals after it stay as the link file expects.
        Portal* port0 = &mesh->portals[p];
        if (nv < 1 || nv > ROOM_MAXPORTALVERTICES || nf < 1 || nf > 2 * ROOM_MAXPORTALS)
        {
            LOG_printf("\n WARNING : %s: portal object %s has %d vertices and %d faces, skipped",
                       r->portalfile, name, nv, nf);
            memset(port0, 0, sizeof(*port0));
            p++;
            continue;
        }
        bool ok = true;
        for (int v = 0; v < nv && ok; v++)
        {
            float x = 0, fy = 0, fz = 0;
            ok = FILE_skiptokens(f, 3) && FILE_readfloat(f, &x) && FILE_skiptokens(f, 1) &&
                 FILE_readfloat(f, &fy) && FILE_skiptokens(f, 1) && FILE_readfloat(f, &fz);
            verts[v][0] = x;
            verts[v][1] = fz; // the file's third value is the engine's y
            verts[v][2] = fy;
        }
        ok = ok && FILE_skiptokens(f, 2);
        // Faces come in pairs, one portal record per pair; all faces are read first so a bad
        // corner number rejects the whole object.
        int faces[2 * ROOM_MAXPORTALS][3];
        for (int fc = 0; fc < nf && ok; fc++)
        {
            int a = 0, b = 0, c = 0;
            ok = FILE_skiptokens(f, 2) && readcornernumber(f, &a) && readcornernumber(f, &b) &&
                 readcornernumber(f, &c);
            if (ok && (a < 0 || a >= nv || b < 0 || b >= nv || c < 0 || c >= nv))
            {
                LOG_printf("\n WARNING : %s: portal object %s face %d names a corner beyond its %d vertices",
                           r->portalfile, name, fc, nv);
                ok = false;
            }
            faces[fc][0] = a;
            faces[fc][1] = c; // B and C swap
            faces[fc][2] = b;
        }
        if (!ok)
        {
            LOG_printf("\n WARNING : %s: portal object %s skipped", r->portalfile, name);
            memset(port0, 0, sizeof(*port0));
            p++;
            continue;
        }
        // Faces beyond the first pair fill the following records, which the next object
        // overwrites; they never run past the table.
        int records = (nf + 1) / 2;
        if (p + records > ROOM_MAXPORTALS) records = ROOM_MAXPORTALS - p;
        for (int rec = 0; rec < records; rec++)
        {
            Portal* port = &mesh->portals[p + rec];
            for (int t = 0; t < 2; t++)
            {
                int fc = rec * 2 + t;
                if (fc >= nf) fc = rec * 2; // an odd last face fills both triangles
                for (int c = 0; c < 3; c++)
                {
                    int v = faces[fc][c];
                    for (int a = 0; a < 3; a++) port->corners[v % 4][a] = verts[v][a];
                    port->triangles[t][c] = v % 4;
                }
            }
            for (int a = 0; a < 3; a++)
                port->centre[a] =
                    (port->corners[0][a] + port->corners[1][a] + port->corners[2][a] + port->corners[3][a]) *
                    0.25f;
            port->angles[0] = 0;
            port->angles[1] = 0;
            port->angles[2] = portalheading(port);
        }
        p++;
    }
    mesh->noofportals = p;
    fclose(f);
}

void ROOM_scaleportals(Mesh* mesh, float scale)
{
    if (!mesh) return;
    for (int p = 0; p < mesh->noofportals && p < ROOM_MAXPORTALS; p++)
        for (int c = 0; c < 4; c++) mesh->portals[p].corners[c][0] *= scale;
}

void ROOM_clearlinks(RoomRecord* rooms)
{
    for (int r = 0; r < ROOM_MAXROOMS; r++)
    {
        rooms[r].visible = 0;
        rooms[r].mesh = nullptr;
        for (int k = 0; k < ROOM_MAXPORTALS; k++)
        {
            rooms[r].linkrecord[k] = nullptr;
            rooms[r].linkroom[k] = -1;
            rooms[r].linkportal[k] = -1;
        }
    }
}

void ROOM_readroomlink(Mesh* meshes, RoomRecord* rooms)
{
    char path[256];
    snprintf(path, sizeof(path), "data\\World\\%s\\portal\\roomlink.txt", worldname);
    noofrooms = 0;
    FILE* f = FILE_opentext(path);
    if (!f)
    {
        if (missingfilewarnings) LOG_printf("\n WARNING : Cant find file '%s'\n", path);
        return;
    }
    char tok[FILE_TOKENSIZE];
    int count = 0;
    if (!FILE_skiptokens(f, 2) || !FILE_readint(f, &count) || !FILE_skiptokens(f, 1))
    {
        LOG_printf("\n WARNING : %s has no room count", path);
        fclose(f);
        return;
    }
    if (count < 0 || count > ROOM_MAXROOMS)
    {
        LOG_printf("\n WARNING : %s lists %d rooms, at most %d are read", path, count, ROOM_MAXROOMS);
        count = count < 0 ? 0 : ROOM_MAXROOMS;
    }
    noofrooms = count;
    for (int r = 0; r < count; r++)
    {
        RoomRecord* room = &rooms[r];
        int meshindex = -1, nlinks = 0;
        if (!FILE_readtoken(f, tok) || !FILE_readtoken(f, tok))
        {
            LOG_printf("\n WARNING : %s ends at room %d of %d", path, r, count);
            noofrooms = r;
            break;
        }
        copyname(room->name, sizeof(room->name), tok);
        buildportalpath(room);
        if (!FILE_skiptokens(f, 1) || !FILE_readint(f, &meshindex) || !FILE_skiptokens(f, 1) ||
            !FILE_readint(f, &nlinks) || !FILE_skiptokens(f, 1))
        {
            LOG_printf("\n WARNING : %s: room %d has a broken entry", path, r);
            noofrooms = r;
            break;
        }
        room->meshindex = -1;
        room->mesh = nullptr;
        if (meshindex >= noofroommeshes || meshindex < -1)
            LOG_printf("\n WARNING : %s: room %d names mesh %d, only %d loaded", path, r, meshindex,
                       noofroommeshes);
        else if (meshindex >= 0)
        {
            room->meshindex = meshindex;
            room->mesh = &meshes[meshindex];
        }
        // A count beyond the ten slots still has its links read (each is checked below), so the
        // entries of the rooms after it are not taken for links; a negative count reads none.
        if (nlinks < 0 || nlinks > ROOM_MAXPORTALS)
        {
            LOG_printf("\n WARNING : %s: room %d has %d links, a room has %d slots", path, r, nlinks,
                       ROOM_MAXPORTALS);
            if (nlinks < 0) nlinks = 0;
        }
        for (int l = 0; l < nlinks; l++)
        {
            int k = -1, depth = 0, lroom = -1, lportal = -1;
            if (!FILE_skiptokens(f, 1) || !FILE_readint(f, &k) || !FILE_skiptokens(f, 1) ||
                !FILE_readint(f, &depth) || !FILE_skiptokens(f, 1) || !FILE_readint(f, &lroom) ||
                !FILE_skiptokens(f, 1) || !FILE_readint(f, &lportal))
            {
                LOG_printf("\n WARNING : %s: room %d link %d is broken", path, r, l);
                break;
            }
            // The slot must be one of this room's portals; the linked room one of the listed rooms
            // (or -1) and the linked portal one of that room's mesh's portals. The linked room's
            // mesh is known only once its own entry is read, so that check is made at the end.
            int ownportals = room->mesh ? room->mesh->noofportals : 0;
            if (k < 0 || k >= ROOM_MAXPORTALS || k >= ownportals)
            {
                LOG_printf("\n WARNING : %s: room %d link to slot %d, the room has %d portals; skipped", path,
                           r, k, ownportals);
                continue;
            }
            if (lroom < -1 || lroom >= count)
            {
                LOG_printf("\n WARNING : %s: room %d slot %d links room %d, beyond the %d rooms; skipped",
                           path, r, k, lroom, count);
                continue;
            }
            if (lroom >= 0 && (lportal < 0 || lportal >= ROOM_MAXPORTALS))
            {
                LOG_printf("\n WARNING : %s: room %d slot %d links portal %d; skipped", path, r, k, lportal);
                continue;
            }
            room->linkroom[k] = lroom;
            room->linkportal[k] = lroom >= 0 ? lportal : -1;
            room->portalinfo[k].depth = depth;
            if (lroom >= 0) room->linkrecord[k] = &rooms[lroom];
        }
    }
    fclose(f);

    // A link into a room without a mesh, or to a portal its mesh does not have, is dropped.
    for (int r = 0; r < noofrooms; r++)
        for (int k = 0; k < ROOM_MAXPORTALS; k++)
        {
            int lroom = rooms[r].linkroom[k];
            if (lroom < 0) continue;
            const Mesh* lm = lroom < noofrooms ? rooms[lroom].mesh : nullptr;
            int lportal = rooms[r].linkportal[k];
            if (!lm || lportal >= lm->noofportals)
            {
                LOG_printf(
                    "\n WARNING : %s: room %d slot %d links portal %d of room %d, which it lacks; skipped",
                    path, r, k, lportal, lroom);
                rooms[r].linkroom[k] = -1;
                rooms[r].linkportal[k] = -1;
                rooms[r].linkrecord[k] = nullptr;
            }
        }
    // A link naming a room beyond the rows actually read (the file ended early) is dropped too.
    for (int r = 0; r < noofrooms; r++)
        for (int k = 0; k < ROOM_MAXPORTALS; k++)
            if (rooms[r].linkroom[k] >= noofrooms)
            {
                rooms[r].linkroom[k] = -1;
                rooms[r].linkportal[k] = -1;
                rooms[r].linkrecord[k] = nullptr;
            }

    for (int a = 0; a < 3; a++)
    {
        rooms[0].angles[a] = 0;
        if (noofrooms >= 2) rooms[1].angles[a] = 0;
    }
}

void ROOM_linkrooms(Mesh* meshes, RoomRecord* rooms)
{
    ROOM_clearlinks(rooms);
    ROOM_readroomlink(meshes, rooms);
    ROOM_placeportalinfo(rooms);
}

void ROOM_placeportalinfo(RoomRecord* rooms)
{
    for (int r = 0; r < ROOM_MAXROOMS; r++)
    {
        RoomRecord* room = &rooms[r];
        if (!room->mesh) continue;
        for (int p = 0; p < room->mesh->noofportals && p < ROOM_MAXPORTALS; p++)
        {
            for (int a = 0; a < 3; a++)
                room->portalinfo[p].angles[a] =
                    (4096 - room->mesh->portals[p].angles[a] - room->angles[a]) % 4096;
            placedcentre(room, p);
        }
    }
}

void ROOM_placeneighbour(RoomRecord* rooms, Viewer* v, int room, int slot, const float offset[3])
{
    if (room < 0 || room >= ROOM_MAXROOMS || slot < 0 || slot >= ROOM_MAXPORTALS) return;
    RoomRecord* a = &rooms[room];
    RoomRecord* b = a->linkrecord[slot];
    int m = a->linkportal[slot];
    if (!b || m < 0 || m >= ROOM_MAXPORTALS) return;
    for (int ax = 0; ax < 3; ax++) b->viewerangles[ax] = (v->angles[ax] + b->angles[ax]) % 4096;
    float pos[3];
    for (int ax = 0; ax < 3; ax++)
        pos[ax] =
            v->position[ax] - (a->portalinfo[slot].centre[ax] - b->portalinfo[m].centre[ax]) - offset[ax];
    int ang[3];
    for (int ax = 0; ax < 3; ax++) ang[ax] = ((b->angles[ax] % 4096) + 4096) % 4096;
    float mtx[3][3];
    MATHS_rotmatrixxyz(mtx, ang);
    MATHS_matrixvector(pos, mtx);
    for (int ax = 0; ax < 3; ax++) b->viewerpos[ax] = pos[ax];
}

void ROOM_placeneighbours(RoomRecord* rooms, Viewer* v)
{
    if (currentroom < 0 || currentroom >= ROOM_MAXROOMS) return;
    RoomRecord* c = &rooms[currentroom];
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    for (int k = 0; k < ROOM_MAXPORTALS; k++)
    {
        if (!c->linkrecord[k]) continue;
        int lr = c->linkroom[k];
        if (lr < 0 || lr >= ROOM_MAXROOMS) continue;
        ROOM_placeneighbour(rooms, v, currentroom, k, zero);

        // Rooms two portals away: the offset is the step from C's portal into L to L's portal
        // back into C (the last such slot of L counts).
        RoomRecord* l = &rooms[lr];
        float offset[3] = {0.0f, 0.0f, 0.0f};
        for (int j = 0; j < ROOM_MAXPORTALS; j++)
        {
            if (l->linkroom[j] != currentroom) continue;
            int cslot = l->linkportal[j];
            if (cslot < 0 || cslot >= ROOM_MAXPORTALS) continue;
            for (int a = 0; a < 3; a++)
                offset[a] = c->portalinfo[cslot].centre[a] - l->portalinfo[j].centre[a];
        }
        for (int j = 0; j < ROOM_MAXPORTALS; j++)
            if (l->linkrecord[j] && l->linkroom[j] != currentroom)
                ROOM_placeneighbour(rooms, v, lr, j, offset);
    }
    int ang[3];
    for (int a = 0; a < 3; a++) ang[a] = ((c->angles[a] % 4096) + 4096) % 4096;
    float mtx[3][3];
    MATHS_rotmatrixxyz(mtx, ang);
    float pos[3] = {v->position[0], v->position[1], v->position[2]};
    MATHS_matrixvector(pos, mtx);
    for (int a = 0; a < 3; a++)
    {
        c->viewerpos[a] = pos[a];
        c->viewerangles[a] = v->angles[a];
    }
}
