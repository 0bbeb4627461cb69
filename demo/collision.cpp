// collision.cpp: the demo's collision with room geometry: its segment-against-triangle test by
// angle sums, the face adjacency it caches in ".col" files, and the floor queries. There is no
// block grid: every query walks the faces of one room mesh in face order.
#include "demo/demo.h"
#include "core/globals.h"
#include "core/oswin.h"
#include "world/collision.h"
#include "world/visibility.h"
#include "platform/window.h"

#include <algorithm>
#include <cmath>

#include "core/maths.h"

namespace demo
{
namespace
{
void sub(double* out, const double* a, const double* b)
{
    for (int i = 0; i < 3; i++) out[i] = a[i] - b[i];
}

double dot(const double* a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The unit vector from h to p; false when the two points coincide (no direction).
bool unitto(double* out, const double* h, const double* p)
{
    sub(out, p, h);
    double len = std::sqrt(dot(out, out));
    // Within a millionth of a unit of a corner the direction is rounding noise: no direction.
    if (!(len > 1e-6)) return false;
    for (int i = 0; i < 3; i++) out[i] /= len;
    return true;
}

double angle(const double* u, const double* v)
{
    return std::acos(std::clamp(dot(u, v), -1.0, 1.0));
}

// The normal (b - a) x (c - a) of a triangle, made unit when it has a length; false for a
// triangle of no (or no finite) area.
bool unitnormal(double n[3], const double a[3], const double b[3], const double c[3])
{
    double ab[3], ac[3];
    sub(ab, b, a);
    sub(ac, c, a);
    n[0] = ab[1] * ac[2] - ab[2] * ac[1];
    n[1] = ab[2] * ac[0] - ab[0] * ac[2];
    n[2] = ab[0] * ac[1] - ab[1] * ac[0];
    const double len = std::sqrt(dot(n, n));
    if (len > 0)
        for (int i = 0; i < 3; i++) n[i] /= len;
    return len > 0 && std::isfinite(len);
}
} // namespace

int MATHS_segmenttriangledouble(const double p[3], const double q[3], const double a[3], const double b[3],
                                const double c[3], double hit[3])
{
    double n[3], pq[3];
    unitnormal(n, a, b, c);
    sub(pq, q, p);
    double d = dot(n, pq);
    // Parallel to the plane (a zero-area triangle has a zero normal and lands here too).
    if (!std::isfinite(d) || (long long)(d * 10000.0) == 0) return 0;
    double t = -(dot(n, p) - dot(n, a)) / d;
    for (int i = 0; i < 3; i++) hit[i] = p[i] + t * pq[i];
    if (!(t >= 0.0 && t <= 1.0)) return 0;
    double ua[3], ub[3], uc[3];
    // A hit exactly on a corner has no direction to it: it counts as on the edge.
    if (!unitto(ua, hit, a) || !unitto(ub, hit, b) || !unitto(uc, hit, c)) return 1;
    double sum = (angle(ua, ub) + angle(ub, uc) + angle(uc, ua)) * 57.29577791868205 - 360.0;
    if (!std::isfinite(sum)) return 0;
    return (int)sum == 0 ? 1 : 0;
}

bool COLL_facecorners(const ::Mesh* mesh, int f, double a[3], double b[3], double c[3])
{
    if (!mesh || !mesh->truefaces || f < 0 || f >= mesh->nooffaces) return false;
    double* out[3] = {a, b, c};
    for (int k = 0; k < 3; k++)
    {
        uint32_t v = mesh->truefaces[3 * f + k];
        if (v >= (uint32_t)mesh->noofvertices) return false;
        out[k][0] = mesh->vertices[v].x;
        out[k][1] = mesh->vertices[v].y;
        out[k][2] = mesh->vertices[v].z;
    }
    return true;
}

void COLL_buildadjacency(::Mesh* mesh)
{
    if (!mesh) return;
    if (mesh->adjfaces) MSH_adjfacesfree(mesh);
    const int nf = mesh->nooffaces;
    if (nf <= 0 || !mesh->truefaces || !mesh->vertices) return;
    mesh->adjfaces = (int32_t*)oswin_malloc("mesh->adjfaces", sizeof(int32_t) * 3 * nf);
    if (!mesh->adjfaces) return;
    auto pos = [&](int f, int k) -> const Float3*
    {
        uint32_t v = mesh->truefaces[3 * f + k];
        return v < (uint32_t)mesh->noofvertices ? &mesh->vertices[v] : nullptr;
    };
    auto same = [](const Float3* a, const Float3* b)
    { return a && b && a->x == b->x && a->y == b->y && a->z == b->z; };
    // Edges A-B, B-C and A-C; the neighbour is the first other face, in face order and across
    // every group, with two corners at exactly the edge's two positions.
    static const int ends[3][2] = {{0, 1}, {1, 2}, {0, 2}};
    for (int f = 0; f < nf; f++)
        for (int e = 0; e < 3; e++)
        {
            int found = -1;
            const Float3* P = pos(f, ends[e][0]);
            const Float3* Q = pos(f, ends[e][1]);
            for (int h = 0; h < nf && found < 0 && P && Q; h++)
            {
                if (h == f) continue;
                bool hasp = false, hasq = false;
                for (int k = 0; k < 3; k++)
                {
                    hasp = hasp || same(pos(h, k), P);
                    hasq = hasq || same(pos(h, k), Q);
                }
                if (hasp && hasq) found = h;
            }
            mesh->adjfaces[3 * f + e] = found;
        }
}

int COLL_floorroom(int room, float point[3])
{
    if (room < 0 || room >= MAXROOMS || !::Room[room].mesh) return -1;
    const ::Mesh* mesh = ::Room[room].mesh;
    double p[3] = {point[0], point[1] + 10000.0, point[2]};
    double q[3] = {point[0], point[1] - 10000.0, point[2]};
    double a[3], b[3], c[3], h[3];
    for (int f = 0; f < mesh->nooffaces; f++)
    {
        if (!COLL_facecorners(mesh, f, a, b, c)) continue;
        if (demo::MATHS_segmenttriangledouble(p, q, a, b, c, h))
        {
            for (int i = 0; i < 3; i++) point[i] = (float)h[i];
            return f;
        }
    }
    return -1;
}

int COLL_floorface(int room, const float point[3])
{
    float p[3] = {point[0], point[1], point[2]};
    return demo::COLL_floorroom(room, p);
}

namespace
{
// A segment against face f of a mesh; the hit point goes to h.
bool segmentface(const ::Mesh* mesh, int f, const float p[3], const float q[3], double h[3])
{
    double a[3], b[3], c[3];
    if (!COLL_facecorners(mesh, f, a, b, c)) return false;
    const double pd[3] = {p[0], p[1], p[2]}, qd[3] = {q[0], q[1], q[2]};
    return demo::MATHS_segmenttriangledouble(pd, qd, a, b, c, h) != 0;
}

// How far short of a wall the free camera stops outside room 0, in world units.
constexpr double CAMERA_WALLGAP = 1.0;
// A start point nearer a face's plane than this lies on it.
constexpr double CAMERA_ONPLANE = 0.001;

// A wall contact of the free camera in room 0: back to where it was, gliding along the face.
void cameracontact(int room, const ::Mesh* mesh, int f)
{
    double a[3], b[3], c[3];
    for (int i = 0; i < 3; i++) camera.position[i] = camera.previous[i];
    if (COLL_facecorners(mesh, f, a, b, c))
        demo::MATHS_reflectoffface(camera.deflect, camera.direction, a, b, c, room);
    camera.sidespeed = (camera.speed + camera.sidespeed) * 0.5f;
    camera.speed = 0;
}
} // namespace

void MATHS_reflectoffface(float out[3], const float v[3], const double a[3], const double b[3],
                          const double c[3], int room)
{
    // The corners in the room's frame (its orientation undone).
    int inv[3] = {0, 0, 0};
    if (room >= 0 && room < MAXROOMS)
        for (int k = 0; k < 3; k++) inv[k] = (4096 - ::Room[room].angles[k]) & 4095;
    float m[3][3];
    MATHS_rotmatrixxyz(m, inv);
    float t[9];
    const double* corner[3] = {a, b, c};
    for (int k = 0; k < 3; k++)
    {
        float p[3] = {(float)corner[k][0], (float)corner[k][1], (float)corner[k][2]};
        MATHS_matrixvector(p, m);
        for (int i = 0; i < 3; i++) t[3 * k + i] = p[i];
    }
    float n[3];
    MATHS_facenormal(n, t);
    for (float& x : n)
        if (!std::isfinite(x)) x = 0.0f;
    // Made unit once more in double: the table's approximate root leaves it a little off unit,
    // enough to move an arcsine across a step. A face of no area has no normal: nothing to
    // reflect off.
    double nd[3] = {n[0], n[1], n[2]};
    const double nl = std::sqrt(nd[0] * nd[0] + nd[1] * nd[1] + nd[2] * nd[2]);
    if (!(nl > 0))
    {
        const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (int i = 0; i < 3; i++) out[i] = len > 0 ? v[i] / len : v[i];
        return;
    }
    for (double& x : nd) x /= nl;
    // The normal as two table angles: its heading in the x-z plane (the heading function, from
    // the arcsine of the horizontal part made unit) and its elevation (the arcsine of its height),
    // both in 4096ths of a turn, each rounded to the nearest step (the float degree factor leaves
    // a face at exactly a step, an upright wall or a 45-degree slope, a hair below it). The
    // direction is reflected off the plane those angles face, so faces reflect as finely as the
    // angle table turns.
    const double h = std::sqrt(nd[0] * nd[0] + nd[2] * nd[2]);
    int heading = 0;
    if (h > 1e-9)
    {
        const float flat[3] = {(float)(nd[0] / h), 0.0f, (float)(nd[2] / h)};
        heading = (int)std::lround(MATHS_xzangle(flat));
    }
    const double up = std::asin(std::clamp(nd[1], -1.0, 1.0)) * 57.2957763671875;
    const int elevation = (int)std::lround(up * 4096.0 * 0.0027777778f);
    const float ce = MATHS_cos(elevation);
    const float facing[3] = {MATHS_sin(heading) * ce, MATHS_sin(elevation), MATHS_cos(heading) * ce};
    const double d = (double)v[0] * facing[0] + (double)v[1] * facing[1] + (double)v[2] * facing[2];
    for (int i = 0; i < 3; i++) out[i] = (float)(v[i] - 2.0 * d * facing[i]);
    const float len = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    if (len > 0)
        for (int i = 0; i < 3; i++) out[i] /= len;
}

int COLL_cameraresponse(int room, int f)
{
    if (room < 0 || room >= MAXROOMS || !::Room[room].mesh) return 0;
    const ::Mesh* mesh = ::Room[room].mesh;
    if (f < 0 || f >= mesh->nooffaces || !mesh->adjfaces)
    {
        camera.floorface = demo::COLL_floorface(room, camera.position);
        return 0;
    }
    const float entry[3] = {camera.position[0], camera.position[1], camera.position[2]};
    const float below[3] = {entry[0], entry[1] - 1000.0f, entry[2]};
    double h[3];
    if (segmentface(mesh, f, camera.previous, camera.position, h))
    {
        cameracontact(room, mesh, f);
        return 1;
    }
    int contact = 0;
    for (int e = 0; e < 3 && !contact; e++)
    {
        int n = mesh->adjfaces[3 * f + e];
        if (n >= 0 && segmentface(mesh, n, camera.previous, camera.position, h))
        {
            cameracontact(room, mesh, n);
            camera.floorface = n;
            contact = 1;
        }
    }
    if (segmentface(mesh, f, entry, below, h)) return contact;
    for (int e = 0; e < 3; e++)
    {
        int n = mesh->adjfaces[3 * f + e];
        if (n >= 0 && segmentface(mesh, n, entry, below, h))
        {
            camera.floorface = n;
            return contact;
        }
    }
    int count = COLL_getnearfaces(f, const_cast<::Mesh*>(mesh), 8);
    for (int i = 0; i < count; i++)
        if (segmentface(mesh, nearfaces[i], camera.previous, camera.position, h))
        {
            int n = nearfaces[i];
            cameracontact(room, mesh, n);
            camera.floorface = n;
            return 1;
        }
    for (int i = 0; i < count; i++)
        if (segmentface(mesh, nearfaces[i], entry, below, h))
        {
            camera.floorface = nearfaces[i];
            return contact;
        }
    camera.floorface = demo::COLL_floorface(room, camera.position);
    return contact;
}

int COLL_cameraagainstroom(int room, float position[3], const float start[3])
{
    if (room < 0 || room >= MAXROOMS || !::Room[room].mesh) return 0;
    const ::Mesh* mesh = ::Room[room].mesh;
    // The segment reaches 3 units past the new position along the move.
    float dir[3] = {position[0] - start[0], position[1] - start[1], position[2] - start[2]};
    MATHS_normalise(dir);
    const float end[3] = {position[0] + 3 * dir[0], position[1] + 3 * dir[1], position[2] + 3 * dir[2]};
    int hit = 0;
    double h[3];
    for (int f = 0; f < mesh->nooffaces; f++)
    {
        if (!segmentface(mesh, f, start, end, h)) continue;
        double a[3], b[3], c[3], n[3];
        COLL_facecorners(mesh, f, a, b, c);
        // The side of the face the move starts on is the room's. A move that starts on the face's
        // plane (within the rounding of a float position) leaves it or runs along it: that face
        // does not stop it.
        if (!unitnormal(n, a, b, c)) continue;
        const double side = n[0] * (start[0] - a[0]) + n[1] * (start[1] - a[1]) + n[2] * (start[2] - a[2]);
        if (std::fabs(side) < CAMERA_ONPLANE) continue;
        // The camera stops short of the face, on the room's side of it, so that the next move
        // starts off the plane and the eye never stands on the wall.
        const double back = side > 0 ? CAMERA_WALLGAP : -CAMERA_WALLGAP;
        for (int i = 0; i < 3; i++) position[i] = (float)(h[i] + back * n[i]);
        demo::MATHS_reflectoffface(camera.deflect, camera.direction, a, b, c, room);
        camera.sidespeed = std::fabs(0.6666667f * camera.speed + 0.1f);
        camera.speed = 0;
        if (blasttypecount >= 1)
            demo::SOUND_playpositional(blasttypes[1].sound, camera.position[0], camera.position[1],
                                       camera.position[2], 1.0f);
        hit = 1;
    }
    return hit;
}

namespace
{
// The first linked portal of a room (in slot order) whose triangles the move from p to q
// crosses: its slot, -1 none.
int crossedportal(int room, const double p[3], const double q[3])
{
    const ::RoomRecord& r = ::Room[room];
    const ::Mesh* mesh = r.mesh;
    for (int s = 0; s < ROOM_MAXPORTALS && s < mesh->noofportals; s++)
    {
        int l = r.linkroom[s], m = r.linkportal[s];
        if (!r.linkrecord[s] || l < 0 || l >= MAXROOMS || m < 0 || m >= ROOM_MAXPORTALS || !::Room[l].mesh ||
            m >= ::Room[l].mesh->noofportals)
            continue;
        const Portal& port = mesh->portals[s];
        for (int t = 0; t < 2; t++)
        {
            double c[3][3], h[3];
            for (int k = 0; k < 3; k++)
            {
                int v = port.triangles[t][k] & 3;
                for (int i = 0; i < 3; i++) c[k][i] = port.corners[v][i];
            }
            if (demo::MATHS_segmenttriangledouble(p, q, c[0], c[1], c[2], h)) return s;
        }
    }
    return -1;
}
} // namespace

int ROOM_viewercrossing(int room, float position[3], const float start[3])
{
    if (room < 0 || room >= MAXROOMS || !::Room[room].mesh) return -1;
    const double p[3] = {start[0], start[1], start[2]}, q[3] = {position[0], position[1], position[2]};
    const int s = crossedportal(room, p, q);
    if (s >= 0) demo::ROOM_movethroughportal(::Room[room].linkroom[s], ::Room[room].linkportal[s], room, s);
    return s;
}
} // namespace demo

namespace demo
{
int COLL_floorprojectile(int slot, float point[3])
{
    if (slot < 0 || slot >= MAXPROJECTILES) return -1;
    return demo::COLL_floorroom(projectiles[slot].room, point);
}

int COLL_bounceoffroom(int room, float heading[3], float position[3], const float previous[3])
{
    if (room < 0 || room >= MAXROOMS || !::Room[room].mesh) return -1;
    const ::Mesh* mesh = ::Room[room].mesh;
    const float entry[3] = {heading[0], heading[1], heading[2]};
    const float p[3] = {previous[0], previous[1], previous[2]};
    const float q[3] = {position[0], position[1], position[2]};
    int last = -1;
    double h[3];
    for (int f = 0; f < mesh->nooffaces; f++)
    {
        if (!segmentface(mesh, f, p, q, h)) continue;
        double a[3], b[3], c[3];
        COLL_facecorners(mesh, f, a, b, c);
        demo::MATHS_reflectoffface(heading, entry, a, b, c, room);
        for (int i = 0; i < 3; i++) position[i] = (float)h[i] + 0.1f * heading[i];
        last = f;
    }
    return last;
}

int COLL_projectileresponse(int slot)
{
    if (slot < 1 || slot >= MAXPROJECTILES || projectiles[slot].type < 0) return -1;
    Projectile& b = projectiles[slot];
    if (b.room != 0) return demo::COLL_bounceoffroom(b.room, b.heading, b.position, b.previous);
    if (!::Room[0].mesh) return -1;
    ::Mesh* mesh = ::Room[0].mesh;
    const int f = b.floorface;
    const float dent = 0.2f * b.speed;
    const float below[3] = {b.position[0], b.position[1] - 1000.0f, b.position[2]};
    double h[3];
    // A contact: the face is pressed down for good, and the projectile glances off it.
    auto contact = [&](int face)
    {
        for (int k = 0; k < 3; k++)
        {
            uint32_t v = mesh->truefaces[3 * face + k];
            if (v < (uint32_t)mesh->noofvertices) mesh->vertices[v].y -= dent;
        }
        double a[3], c1[3], c2[3];
        COLL_facecorners(mesh, face, a, c1, c2);
        demo::MATHS_reflectoffface(b.heading, b.direction, a, c1, c2, 0);
        b.speed = (b.speed + b.fallspeed) * 0.6666667f;
        for (int i = 0; i < 3; i++) b.position[i] = (float)h[i] + 0.01f * b.heading[i];
        b.fallspeed = 0;
        b.floorface = face;
        return 1;
    };
    const bool known = f >= 0 && f < mesh->nooffaces && mesh->adjfaces;
    if (known)
    {
        if (segmentface(mesh, f, b.previous, b.position, h)) return contact(f);
        for (int e = 0; e < 3; e++)
        {
            int n = mesh->adjfaces[3 * f + e];
            if (n >= 0 && segmentface(mesh, n, b.previous, b.position, h)) return contact(n);
        }
        if (segmentface(mesh, f, b.position, below, h)) return -1;
        for (int e = 0; e < 3; e++)
        {
            int n = mesh->adjfaces[3 * f + e];
            if (n >= 0 && segmentface(mesh, n, b.position, below, h))
            {
                b.floorface = n;
                return -1;
            }
        }
        int count = COLL_getnearfaces(f, mesh, 8);
        for (int i = 0; i < count; i++)
            if (segmentface(mesh, nearfaces[i], b.position, below, h))
            {
                b.floorface = nearfaces[i];
                return -1;
            }
        for (int i = 0; i < count; i++)
            if (segmentface(mesh, nearfaces[i], b.previous, b.position, h)) return contact(nearfaces[i]);
    }
    BLAST_remove(slot);
    return -1;
}

int ROOM_objectcrossing(int room, float position[3], float previous[3], int* newroom)
{
    if (room < 0 || room >= MAXROOMS || !::Room[room].mesh) return 0;
    const double p[3] = {previous[0], previous[1], previous[2]},
                 q[3] = {position[0], position[1], position[2]};
    const int s = crossedportal(room, p, q);
    if (s < 0 || !ROOM_movepointsthroughportal(&::Room[room], s, position, previous)) return 0;
    if (newroom) *newroom = ::Room[room].linkroom[s];
    return 1;
}
} // namespace demo

namespace demo
{
int COLL_floorcharacter(int n, float point[3])
{
    if (n < 0 || n >= MAXCHARACTERS) return -1;
    return demo::COLL_floorroom(characters[n].room, point);
}

int COLL_dropcharacter(int n, float point[3])
{
    if (n < 0 || n >= MAXCHARACTERS) return -1;
    const int room = characters[n].room;
    if (room < 0 || room >= MAXROOMS || !::Room[room].mesh) return -1;
    const ::Mesh* mesh = ::Room[room].mesh;
    const float below[3] = {point[0], point[1] - 10000.0f, point[2]};
    double h[3];
    for (int f = 0; f < mesh->nooffaces; f++)
        if (segmentface(mesh, f, point, below, h))
        {
            point[0] = (float)h[0];
            point[1] = (float)h[1] + 0.01f;
            point[2] = (float)h[2];
            return f;
        }
    return -1;
}

int COLL_isfloorface(const ::Mesh* mesh, int f)
{
    double a[3], b[3], c[3];
    if (!COLL_facecorners(mesh, f, a, b, c)) return 1;
    const float t[9] = {(float)a[0], (float)a[1], (float)a[2], (float)b[0], (float)b[1],
                        (float)b[2], (float)c[0], (float)c[1], (float)c[2]};
    float n[3];
    MATHS_facenormal(n, t);
    return n[1] <= 0 ? 1 : 0;
}

int COLL_nearestroomhit(const float p[3], const float q[3], float hit[3], int room, int floorfilter)
{
    if (room < 0 || room >= MAXROOMS || !::Room[room].mesh) return -1;
    const ::Mesh* mesh = ::Room[room].mesh;
    int best = -1, hits = 0;
    double bestd = 0, h[3];
    for (int f = 0; f < mesh->nooffaces && hits < 100; f++)
    {
        if (floorfilter && COLL_isfloorface(mesh, f)) continue;
        if (!segmentface(mesh, f, p, q, h)) continue;
        hits++;
        const double d =
            (h[0] - p[0]) * (h[0] - p[0]) + (h[1] - p[1]) * (h[1] - p[1]) + (h[2] - p[2]) * (h[2] - p[2]);
        if (best >= 0 && d >= bestd) continue;
        best = f;
        bestd = d;
        for (int i = 0; i < 3; i++) hit[i] = (float)h[i];
    }
    return best;
}

int COLL_segmentagainstroom(const float p[3], const float q[3], int startface, int room, int* face,
                            int* roomout, float hit[3], int floorfilter)
{
    if (room < 0 || room >= MAXROOMS || !::Room[room].mesh) return -1;
    ::Mesh* mesh = ::Room[room].mesh;
    double h[3];
    auto test = [&](int f)
    {
        if (f < 0 || f >= mesh->nooffaces || (floorfilter && COLL_isfloorface(mesh, f))) return false;
        if (!segmentface(mesh, f, p, q, h)) return false;
        for (int i = 0; i < 3; i++) hit[i] = (float)h[i];
        if (face) *face = f;
        if (roomout) *roomout = room;
        return true;
    };
    if (startface >= 0 && startface < mesh->nooffaces && mesh->adjfaces)
    {
        if (test(startface)) return startface;
        for (int e = 0; e < 3; e++)
            if (test(mesh->adjfaces[3 * startface + e])) return *face;
        const int count = COLL_getnearfaces(startface, mesh, 6);
        for (int i = 0; i < count; i++)
            if (test(nearfaces[i])) return nearfaces[i];
    }
    const int f = demo::COLL_nearestroomhit(p, q, hit, room, floorfilter);
    if (f >= 0)
    {
        if (face) *face = f;
        if (roomout) *roomout = room;
    }
    return f;
}

void COLL_creaturestep(int n)
{
    if (n < 1 || n >= MAXCHARACTERS || characters[n].type < 1 || characters[n].type >= MAXMODELS) return;
    Character& c = characters[n];
    const float e = 0.5f * MODEL_frameheight(c.type, c.frame) * models[c.type].scale;
    const float top[3] = {(float)c.position[0], (float)c.position[1] + e, (float)c.position[2]};
    const float down[3] = {top[0], top[1] - 10000.0f, top[2]};
    float hit[3];
    int face = -1, room = c.room;
    if (demo::COLL_segmentagainstroom(top, down, c.floorface, c.room, &face, &room, hit, 1) >= 0)
    {
        c.floorface = face;
        LOG_printf("\n found tri");
        c.inair = (float)(c.position[1] - hit[1]);
        if (c.inair < 0.1f)
        {
            c.vspeed = 0;
            c.position[1] = hit[1];
        }
        return;
    }
    const float back[3] = {(float)c.previous[0], (float)c.previous[1] + e, (float)c.previous[2]};
    if (demo::COLL_segmentagainstroom(top, back, c.floorface, c.room, &face, &room, hit, 0) < 0)
    {
        LOG_printf("\n collidedwithtrino %d", -1);
        return;
    }
    PWIN_beep();
    c.floorface = face;
    LOG_printf("\n found tri");
    c.inair = (float)(c.position[1] - hit[1]);
    if (c.inair >= 0.1f) return;
    c.vspeed = 0;
    for (int i = 0; i < 3; i++) c.position[i] = c.previous[i];
    double a[3], b[3], d[3];
    if (COLL_facecorners(::Room[c.room].mesh, face, a, b, d))
        demo::MATHS_reflectoffface(c.pushdirection, c.direction, a, b, d, c.room);
    c.pushspeed = c.speed;
    c.speed = 0;
}

void COLL_pullcameraoffwall(Camera* cam)
{
    const int n = controlled;
    if (n < 1 || n >= MAXCHARACTERS || characters[n].type < 1 || characters[n].type >= MAXMODELS) return;
    if (currentroom < 0 || currentroom >= MAXROOMS || !::Room[currentroom].mesh) return;
    const Character& c = characters[n];
    const ::Mesh* mesh = ::Room[currentroom].mesh;
    const float e = MODEL_frameheight(c.type, 1) * (c.type == 1 ? 0.8333333f : 1.0f);
    const float head[3] = {(float)c.position[0], (float)c.position[1] + e, (float)c.position[2]};
    double h[3];
    for (int f = 0; f < mesh->nooffaces; f++)
    {
        if (!segmentface(mesh, f, head, cam->position, h)) continue;
        double a[3], b[3], d[3];
        COLL_facecorners(mesh, f, a, b, d);
        const float t[9] = {(float)a[0], (float)a[1], (float)a[2], (float)b[0], (float)b[1],
                            (float)b[2], (float)d[0], (float)d[1], (float)d[2]};
        float nrm[3];
        MATHS_facenormal(nrm, t);
        for (int i = 0; i < 3; i++) cam->position[i] = (float)h[i] + 0.9f * nrm[i];
        return;
    }
}
} // namespace demo
