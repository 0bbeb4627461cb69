// pipeline.cpp: placement, view transforms, culls, colours, fog and projection of the software
// vertex pipeline. Every routine works in place on the mesh's own buffers.
#include "render/pipeline.h"
#include "core/maths.h"
#include "core/mesh.h"
#include "core/timer.h"
#include "core/blasts.h"
#include "core/viewer.h"
#include "core/creatures.h"
#include "core/cursors.h"
#include "core/globals.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

// Zero at start as a global, so meshes keep their shape until it is set. At 1, PIPE_morphtosphere
// puts the vertices on the sphere; values between move them part of the way.
float morphfactor;

float Foglight[3] = {1.0f, 0, 0};
float Fogdark[3] = {0, 0, 0};
float DistanceFog = 10.2f;
float Fogheight = 20.0f;
float Fogbase = 0.0f;
float Heightfoggyness = 0.00001f;
float fogphase = 0.0f;

namespace
{
// The phase turns the height wave by 8.594367 steps of 4096 a unit: one period of the wave.
constexpr float FOGPHASEPERIOD = 4096.0f / 8.594367f;

int groupcount(const Mesh* m)
{
    // The per-group arrays of a mesh have MSH_MAXGROUPS entries at most in use here, so a count
    // outside that range is held within it and a negative one means no groups.
    return std::clamp(m->maxtextures, 0, MSH_MAXGROUPS);
}

// The sums are made in double and rounded to float once for each coordinate. The inputs x, y and z
// are passed by value, so out may be the vector they came from.
inline void matvec(float out[3], const float m[3][3], float x, float y, float z)
{
    out[0] = (float)((double)m[0][0] * x + (double)m[0][1] * y + (double)m[0][2] * z);
    out[1] = (float)((double)m[1][0] * x + (double)m[1][1] * y + (double)m[1][2] * z);
    out[2] = (float)((double)m[2][0] * x + (double)m[2][1] * y + (double)m[2][2] * z);
}

// The view rotation of a viewer (its inverted angles) and the offset origin - position.
struct ViewSetup
{
    float m[3][3];
    float o[3];
};

ViewSetup viewsetup(const Mesh* mesh, const Viewer* v)
{
    ViewSetup s;
    // Angles run 4096 to a turn. The mask brings the negated angle back to 0..4095: 1024 gives
    // 3072, and 0 gives 4096, which the mask turns into 0.
    int inv[3] = {(4096 - v->angles[0]) & 4095, (4096 - v->angles[1]) & 4095, (4096 - v->angles[2]) & 4095};
    MATHS_rotmatrixxyz(s.m, inv);
    s.o[0] = mesh->origin.x - v->position[0];
    s.o[1] = mesh->origin.y - v->position[1];
    s.o[2] = mesh->origin.z - v->position[2];
    return s;
}

// The offset is added before the rotation, so the viewer's position becomes the origin that the
// rotation turns about.
inline void toview(Float3* out, const ViewSetup& s, const Float3& v)
{
    float r[3];
    matvec(r, s.m, v.x + s.o[0], v.y + s.o[1], v.z + s.o[2]);
    out->x = r[0];
    out->y = r[1];
    out->z = r[2];
}

// The walk of the second view pass: mesh-wide index i with its group g and local index j.
// `usedonly` restricts it to used vertices and leaves the flags alone.
void viewpass(Mesh* mesh, const ViewSetup& s, bool usedonly)
{
    int ng = groupcount(mesh);
    // The source vertices lie packed group after group, so i runs on across groups and is the
    // source index of local vertex j. It must advance for skipped vertices too, which is why the
    // inner loop steps i and j together.
    int i = 0;
    for (int g = 0; g < ng && i < mesh->noofvertices; g++)
    {
        int n = mesh->texvertcount[g];
        if (n <= 0) continue;
        const int32_t* tr = mesh->transformed[g];
        const uint8_t* owner = mesh->tno[g];
        uint8_t* done = mesh->transformdone[g];
        uint8_t* used = mesh->usedvertices[g];
        Float3* rv = mesh->rvertices[g];
        for (int j = 0; j < n && i < mesh->noofvertices; j++, i++)
        {
            if (usedonly && used[j] == 0) continue;
            // A tr entry of 0 or more is the vertex's index in its owner group, and a negative one
            // means the vertex is its own. With tr 7 and owner 0, group 2's vertex takes
            // rvertices[0][7], made from the source vertex firstvertex[0] + 7.
            int sh = tr ? tr[j] : -1;
            int h = owner ? owner[j] : g;
            if (sh >= 0 && h >= 0 && h < ng && sh < mesh->texvertcount[h] && mesh->rvertices[h])
            {
                // The owner may be a later group or may not have been reached yet, so whichever
                // sharer comes first transforms the owner's slot and sets its flag. Later sharers
                // only copy.
                if (!mesh->transformdone[h][sh])
                {
                    toview(&mesh->rvertices[h][sh], s, mesh->vertices[mesh->firstvertex[h] + sh]);
                    mesh->transformdone[h][sh] = 1;
                }
                rv[j] = mesh->rvertices[h][sh];
            }
            else if (!done[j])
            {
                toview(&rv[j], s, mesh->vertices[i]);
                done[j] = 1;
            }
            // The full pass wipes the used marks so that the cull after it starts clean. The
            // used-only pass must keep them, as the colour and projection stages still read them.
            if (!usedonly) used[j] = 0;
        }
    }
}

// Flags left from the last frame would make viewpass keep old view positions, so they are cleared
// before a full pass.
void cleardone(Mesh* mesh)
{
    int ng = groupcount(mesh);
    for (int g = 0; g < ng; g++)
        if (mesh->texvertcount[g] > 0 && mesh->transformdone[g])
            std::fill_n(mesh->transformdone[g], mesh->texvertcount[g], (uint8_t)0);
}

void viewtransformwith(Mesh* mesh, const ViewSetup& s)
{
    cleardone(mesh);
    viewpass(mesh, s, false);
}

// Keeping a face: its indices go to the draw list, its vertices are marked used and due for
// transformation.
inline void keepface(Mesh* mesh, int g, const uint16_t* f, int& count)
{
    uint16_t* fb = mesh->facesbuffer[g];
    for (int k = 0; k < 3; k++)
    {
        fb[count++] = f[k];
        mesh->usedvertices[g][f[k]] = 1;
        // Clearing the flag makes a later PIPE_viewtransformused transform this vertex again.
        // After a full view transform the position is already there and the flag does not matter.
        mesh->transformdone[g][f[k]] = 0;
    }
}

// Runs keep on each face of each group and rebuilds the draw list from its start. The used marks
// are only added to, never cleared here, so they must be cleared first, by the full view pass or
// by the caller. A group without face buffers ends with 0 faces to draw.
template <class Keep> void cull(Mesh* mesh, bool lasttofirst, Keep keep)
{
    int ng = groupcount(mesh);
    for (int g = 0; g < ng; g++)
    {
        int count = 0;
        int nf = mesh->texfacecount[g];
        if (nf > 0 && mesh->rfaces[g] && mesh->facesbuffer[g])
        {
            int n = mesh->texvertcount[g];
            for (int k = 0; k < nf; k++)
            {
                int face = lasttofirst ? nf - 1 - k : k;
                const uint16_t* f = &mesh->rfaces[g][face * 3];
                if (f[0] >= n || f[1] >= n || f[2] >= n) continue; // a face outside its group is never drawn
                if (keep(g, f)) keepface(mesh, g, f, count);
            }
        }
        // count runs in indices, three to a face, so 12 indices make 4 faces. The vertex count
        // stays that of the whole group, because the kept indices still refer to the group's full
        // vertex array.
        mesh->drawfacecount[g] = count / 3;
        mesh->drawvertcount[g] = mesh->texvertcount[g];
    }
}

inline int channel(float c)
{
    // The fraction is cut off, not rounded: 0.5 gives 127.5 and so 127.
    int v = (int)(c * 255.0f);
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

const Viewer* localviewer()
{
    // The player number is held to a valid entry, so one that is negative or too large still
    // yields a viewer.
    return &viewer[std::clamp(playerno.load(), 0, MAXVIEWERS - 1)];
}

// The vertices a colour stage covers: 0 to drawvertcount + clipvertcount - 1, last to first.
// The lit colour arrays exist for the group's own vertices only.
template <class Fn> void colourgroups(Mesh* mesh, bool usedonly, Fn fn)
{
    int ng = groupcount(mesh);
    for (int g = 0; g < ng; g++)
    {
        TLVertex* vb = mesh->verticesbuffer[g];
        if (!vb || mesh->texvertcount[g] <= 0) continue;
        if (usedonly && (!mesh->rrgb[g] || !mesh->rspecular[g])) continue; // not lit: nothing to copy
        int n = mesh->drawvertcount[g] + mesh->clipvertcount[g];
        for (int i = n - 1; i >= 0; i--)
        {
            // The range test must come before the used test. It also keeps the lit stages off
            // vertices added past texvertcount, which have no entry in the lit arrays.
            if (usedonly && (i >= mesh->texvertcount[g] || mesh->usedvertices[g][i] == 0)) continue;
            fn(g, i, vb[i]);
        }
    }
}

// A float-to-int conversion that cannot overflow: values beyond +-2^30 are held there.
inline int64_t safeint(double v)
{
    // Only NaN differs from itself. It becomes 0 here, since clamp would pass it on to the integer
    // conversion.
    if (!(v == v)) return 0;
    v = std::clamp(v, -1073741824.0, 1073741824.0);
    return (int64_t)v;
}

struct FogSetup
{
    // The fog colours scaled to 0..255 and the height scale k, worked out once for a mesh and
    // shared by its vertices.
    int64_t fl[3], fd[3];
    float k;
    bool heightterm;
};

inline void fogvertex(const FogSetup& f, TLVertex& t, float depth, float x, float y)
{
    // Distance fog grows with depth on either side of the eye. With DistanceFog 10.2 and depth 10,
    // d is 101, as the float lies just below 10.2. A colour of 255 then gives e = (101 * 255) >> 8
    // = 100.
    int64_t d = std::llabs(safeint((double)depth * DistanceFog));
    int64_t hf = 0;
    if (f.heightterm)
    {
        int angle = (int)(safeint((double)(fogphase + x) * 8.594367) & 4095);
        // The height wave runs along x and moves with fogphase. The lower the vertex, the smaller
        // w and the stronger the term; from w = 2 * Fogheight upwards the term is 0.
        float w = Fogheight * sintab[angle] + y + Fogbase;
        int64_t h = safeint((double)(2.0f * Fogheight - w) * f.k);
        hf = safeint((double)h * Heightfoggyness);
        if (hf < 0) hf = 0;
    }
    uint32_t dif = t.diffuse, spe = t.specular;
    uint32_t ndif = dif & 0xFF000000u, nspe = spe & 0xFF000000u;
    for (int c = 0; c < 3; c++)
    {
        int shift = 16 - 8 * c;
        int64_t e = (d * f.fd[c]) >> 8;
        // The height term multiplies the distance term, so it adds nothing where e is 0. With hf
        // 256, colour 255 and e 100 it is (255 * 100) >> 8 = 99, making 199 in all. The diffuse
        // loses its amount and the specular below gains its own; alpha is kept.
        int64_t v = (int64_t)((dif >> shift) & 0xFF) - ((((hf * f.fd[c]) >> 8) * e) >> 8) - e;
        ndif |= (uint32_t)std::clamp<int64_t>(v, 0, 255) << shift;
        e = (d * f.fl[c]) >> 8;
        v = (int64_t)((spe >> shift) & 0xFF) + ((((hf * f.fl[c]) >> 8) * e) >> 8) + e;
        nspe |= (uint32_t)std::clamp<int64_t>(v, 0, 255) << shift;
    }
    t.diffuse = ndif;
    t.specular = nspe;
}

// The factors are 1/320 and 1/240, so a centre of 320, 240 scales by 1 and one of 640, 480 by 2. y
// is subtracted because screen y grows downwards. z must not be 0: at 1 the depth is 0, at 4 it is
// 0.75, and it nears 1 far away.
inline void project(TLVertex& t, float cx, float cy, float x, float y, float z)
{
    float rhw = 1.0f / z;
    float g = rhw * fov;
    t.x = cx + (cx * 0.003125f) * x * g;
    t.y = cy - (cy * 0.0041666669f) * g * y;
    t.z = 1.0f - rhw;
    t.rhw = rhw;
}

int pointcode(const float p[3], const Viewer* v, float cx, float cy, float out[3])
{
    int inv[3] = {(4096 - v->angles[0]) & 4095, (4096 - v->angles[1]) & 4095, (4096 - v->angles[2]) & 4095};
    float m[3][3];
    MATHS_rotmatrixxyz(m, inv);
    float r[3];
    matvec(r, m, p[0] - v->position[0], p[1] - v->position[1], p[2] - v->position[2]);
    float rhw = 1.0f / r[2];
    float g = rhw * fov;
    float sx = cx + (cx * 0.003125f) * r[0] * g;
    float sy = cy - (cy * 0.0041666669f) * g * r[1];
    float d = 1.0f - rhw;
    // Written before the tests, so a caller that passes out gets the point even when it is off the
    // screen.
    if (out)
    {
        out[0] = sx;
        out[1] = sy;
        out[2] = d;
    }
    // The sides are tested before the depth, so a point behind the eye may report a side code
    // instead of PIPE_BEYOND; a depth in out[2] above 1 tells it for certain. At view depth -4 the
    // depth is 1.25. Points exactly on an edge count as on screen.
    if (sx < 0) return PIPE_LEFT;
    if (sx > 2 * cx) return PIPE_RIGHT;
    if (sy < 0) return PIPE_ABOVE;
    if (sy > 2 * cy) return PIPE_BELOW;
    if (d < 0) return PIPE_TOONEAR;
    if (d > 1) return PIPE_BEYOND;
    return PIPE_ONSCREEN;
}
} // namespace

uint32_t PIPE_argb(float r, float g, float b)
{
    // For example 1, 0.5, 0 gives 0xFFFF7F00.
    return 0xFF000000u | (uint32_t)channel(r) << 16 | (uint32_t)channel(g) << 8 | (uint32_t)channel(b);
}

// ---- Placement ----

static void rotatevertices(Mesh* mesh, const float m[3][3])
{
    // Turns the source vertices about the origin of their own coordinates and overwrites them, so
    // repeated calls add up. A mesh already translated would swing round that origin.
    for (int i = 0; i < mesh->noofvertices; i++)
    {
        Float3& v = mesh->vertices[i];
        float r[3];
        matvec(r, m, v.x, v.y, v.z);
        v = {r[0], r[1], r[2]};
    }
}

// The order of the axes matters once more than one angle is set, so this and the yxz form are not
// interchangeable.
void PIPE_rotateverticesxyz(Mesh* mesh, const int angles[3])
{
    float m[3][3];
    MATHS_rotmatrixxyz(m, angles);
    rotatevertices(mesh, m);
}

void PIPE_rotateverticesyxz(Mesh* mesh, const int angles[3])
{
    float m[3][3];
    MATHS_rotmatrixyxz(m, angles);
    rotatevertices(mesh, m);
}

// Scales about the origin. An odd number of negative factors mirrors the mesh and reverses its
// winding, after which PIPE_cullbackfaces would keep the opposite faces.
void PIPE_scalevertices(Mesh* mesh, float sx, float sy, float sz)
{
    for (int i = 0; i < mesh->noofvertices; i++)
    {
        mesh->vertices[i].x *= sx;
        mesh->vertices[i].y *= sy;
        mesh->vertices[i].z *= sz;
    }
}

// The sphere is centred at x 0, y height / 2, z 0, so this belongs before the mesh is translated.
// Its radius R is the distance of the farthest vertex, found in a first pass because moving
// vertices during the search would change it.
void PIPE_morphtosphere(Mesh* mesh, float height)
{
    const float cy = height * 0.5f;
    const float f = morphfactor;
    float R = 0.0f;
    for (int i = 0; i < mesh->noofvertices; i++)
    {
        const Float3& v = mesh->vertices[i];
        float dy = v.y - cy;
        R = std::max(R, std::sqrt(v.x * v.x + dy * dy + v.z * v.z));
    }
    for (int i = 0; i < mesh->noofvertices; i++)
    {
        Float3& v = mesh->vertices[i];
        float dy = v.y - cy;
        float d = std::sqrt(v.x * v.x + dy * dy + v.z * v.z);
        if (d == 0.0f) continue; // the centre has no direction: it stays
        // Moves the distance d towards R by the fraction f. With R 10, d 4 and f 0.5, s is (6 *
        // 0.5 + 4) / 4 = 1.75 and the new distance is 7. f 0 gives s 1, no change.
        float s = ((R - d) * f + d) / d;
        // A strongly negative factor would carry the vertex through the centre; it stops there
        // instead.
        if (s < 0) s = 0;
        v.x = s * v.x;
        v.y = cy + s * dy;
        v.z = s * v.z;
    }
}

void PIPE_translatevertices(Mesh* mesh, float dx, float dy, float dz)
{
    for (int i = 0; i < mesh->noofvertices; i++)
    {
        mesh->vertices[i].x += dx;
        mesh->vertices[i].y += dy;
        mesh->vertices[i].z += dz;
    }
}

// ---- View transforms ----

void PIPE_viewtransform(Mesh* mesh, const Viewer* viewer)
{
    viewtransformwith(mesh, viewsetup(mesh, viewer));
}

// Meant for after a cull, which marks the vertices of the kept faces and makes them due. Unused
// vertices keep whatever view position they had.
void PIPE_viewtransformused(Mesh* mesh, const Viewer* viewer)
{
    viewpass(mesh, viewsetup(mesh, viewer), true);
}

// A view transform without a viewer: the view position is the source vertex plus this fixed
// offset, with no rotation, and mesh->origin is not added. A vertex at 0, 0, 0 lands at 8, 0.5,
// 16.
void PIPE_offsetvertices(Mesh* mesh)
{
    ViewSetup s;
    MATHS_scaledidentity(s.m, 1.0f);
    s.o[0] = 8.0f;
    s.o[1] = 0.5f;
    s.o[2] = 16.0f;
    viewtransformwith(mesh, s);
}

// The view position goes to the screen vertex, where PIPE_projecttessellated later projects it in
// place. tessrvertices keeps its x and y for the fog wave but loses its source z, so it must be
// filled again before another call.
void PIPE_viewtransformtessellated(Mesh* mesh, const Viewer* viewer)
{
    ViewSetup s = viewsetup(mesh, viewer);
    int ng = groupcount(mesh);
    for (int g = 0; g < ng; g++)
    {
        if (mesh->tessellated[g] <= 0 || !mesh->screentessellation[g] || !mesh->tessrvertices[g]) continue;
        for (int k = 0; k < mesh->tessvertcount[g]; k++)
        {
            Float3 r;
            toview(&r, s, mesh->tessrvertices[g][k]);
            TLVertex& t = mesh->screentessellation[g][k];
            t.x = r.x;
            t.y = r.y;
            t.z = r.z;
            mesh->tessrvertices[g][k].z = r.z; // the fog reads the view depth here
        }
    }
}

// ---- Culls ----

void PIPE_cleargroupcounts(Mesh* mesh)
{
    int ng = groupcount(mesh);
    for (int g = 0; g < ng; g++)
    {
        // This zeroes the mesh's own face count, not just the draw count, so a cull selects
        // nothing until the faces are filled in again.
        mesh->texfacecount[g] = 0;
        mesh->drawfacecount[g] = 0;
        mesh->drawvertcount[g] = mesh->texvertcount[g];
    }
}

void PIPE_cullbackfaces(Mesh* mesh)
{
    cull(mesh, true,
         [mesh](int g, const uint16_t* f)
         {
             const Float3* rv = mesh->rvertices[g];
             // In view space the eye is the origin, so the sign of the three corners' triple
             // product tells which side of the face it sees, without a normal. Edge-on and flat
             // faces give 0 and are dropped.
             return MATHS_tripleproduct(&rv[f[0]].x, &rv[f[1]].x, &rv[f[2]].x) > 0.0;
         });
}

void PIPE_selectallfaces(Mesh* mesh)
{
    cull(mesh, true, [](int, const uint16_t*) { return true; });
}

// Chooses faces from source positions before any view transform, so that PIPE_viewtransformused
// need only handle the vertices kept. It uses the local player's viewer, and needs the three
// per-group arrays for any group with vertices.
void PIPE_cullbyheading(Mesh* mesh)
{
    int ng = groupcount(mesh);
    for (int g = 0; g < ng; g++)
    {
        int n = mesh->texvertcount[g];
        if (n <= 0) continue;
        std::fill_n(mesh->transformdone[g], n, (uint8_t)0);
        std::fill_n(mesh->usedvertices[g], n, (uint8_t)0);
        // With -1 each vertex counts as its own, so the used-only pass does not depend on owner
        // slots whose flags this cull left alone. Sharing stays off until transformed is written
        // again.
        std::fill_n(mesh->transformed[g], n, -1);
    }
    const Viewer* v = localviewer();
    // When angles[1] lies within 512 of 1024 or 3072, axis 1 decides. Otherwise angles[2] picks a
    // quarter turn centred on 0, 1024, 2048 or 3072: 1000 falls in 512..1535 and keeps faces
    // reaching below the viewer's x.
    int p = v->angles[1] & 4095, y = v->angles[2] & 4095;
    // Which coordinate of a face's world vertices shows it may face the viewer, and which way.
    int axis;
    bool above;
    float at;
    if (p > 512 && p < 1536)
        axis = 1, above = true;
    else if (p >= 2560 && p < 3584)
        axis = 1, above = false;
    else if (y >= 3584 || y < 512)
        axis = 2, above = true;
    else if (y < 1536)
        axis = 0, above = false;
    else if (y < 2560)
        axis = 2, above = false;
    else
        axis = 0, above = true;
    at = v->position[axis];
    cull(mesh, false,
         [mesh, axis, above, at](int g, const uint16_t* f)
         {
             // The coordinates are compared with the viewer's position as they stand, without
             // mesh->origin, so they must already be in world space.
             const Float3* src = mesh->vertices + mesh->firstvertex[g];
             for (int k = 0; k < 3; k++)
             {
                 float c = (&src[f[k]].x)[axis];
                 // One corner on the viewed side is enough, so a face that straddles the viewer's
                 // plane is kept. A face lying exactly in the plane is dropped.
                 if (above ? c > at : c < at) return true;
             }
             return false;
         });
}

// ---- Colours ----

void PIPE_setlitcolours(Mesh* mesh)
{
    colourgroups(mesh, true,
                 [mesh](int g, int i, TLVertex& t)
                 {
                     const Float3& c = mesh->rrgb[g][i];
                     const Float3& s = mesh->rspecular[g][i];
                     t.diffuse = PIPE_argb(c.x, c.y, c.z);
                     t.specular = PIPE_argb(s.x, s.y, s.z);
                 });
}

void PIPE_setwarmlitcolours(Mesh* mesh)
{
    colourgroups(mesh, true,
                 [mesh](int g, int i, TLVertex& t)
                 {
                     const Float3& c = mesh->rrgb[g][i];
                     const Float3& s = mesh->rspecular[g][i];
                     t.diffuse = PIPE_argb(c.x, c.y, c.z);
                     // The warmth is added before the clamp, 38 steps of red and 12 of green, so a
                     // black specular becomes 0xFF260C00 and a bright one stops at 255.
                     t.specular = PIPE_argb(s.x + 0.15f, s.y + 0.05f, s.z);
                 });
}

void PIPE_setbluetintcolours(Mesh* mesh, int creature)
{
    // A creature number out of range counts as not frozen and gives a black tint. The tint is full
    // from 300 upwards; at 150, t is 0.5 and the tint 0xFF3F3F7F. It replaces the lit specular,
    // yet a group still needs its rspecular array to be coloured.
    int counter = (creature >= 0 && creature < CREATURE_MAXCREATURES) ? cc[creature].frozen : 0;
    float t = std::min(1.0f, (float)counter / 300.0f);
    uint32_t tint = PIPE_argb(t / 2, t / 2, t);
    colourgroups(mesh, true,
                 [mesh, tint](int g, int i, TLVertex& v)
                 {
                     const Float3& c = mesh->rrgb[g][i];
                     v.diffuse = PIPE_argb(c.x, c.y, c.z);
                     v.specular = tint;
                 });
}

// Covers unused and added vertices as well, and needs no lit colours. The black specular adds
// nothing to the texture.
void PIPE_setwhitecolours(Mesh* mesh)
{
    colourgroups(mesh, false,
                 [](int, int, TLVertex& t)
                 {
                     t.diffuse = 0xFFFFFFFFu;
                     t.specular = 0xFF000000u;
                 });
}

void PIPE_setblastcolours(Mesh* mesh, int blast)
{
    // A blast number out of range leaves the colours as they were. Otherwise the diffuse comes
    // from the blast itself and the specular from its type.
    if (blast < 0 || blast >= BLAST_MAXBLASTS) return;
    const Blast& b = blasts[blast];
    int type = std::clamp(b.type, 0, BLAST_MAXTYPES - 1);
    const float* tc = blaststatics[type].colour;
    uint32_t dif = PIPE_argb(b.colour[0], b.colour[1], b.colour[2]);
    uint32_t spe = PIPE_argb(tc[0], tc[1], tc[2]);
    colourgroups(mesh, false,
                 [dif, spe](int, int, TLVertex& t)
                 {
                     t.diffuse = dif;
                     t.specular = spe;
                 });
}

void PIPE_setcursorcolours(Mesh* mesh, int cursor)
{
    if (cursor < 0 || cursor >= CURSOR_MAXCURSORS) return;
    const Cursor& c = cursors[cursor];
    bool here = c.room == currentroom;
    uint32_t cursorspecular =
        here ? 0xFFFF0000u : PIPE_argb(c.showcolour[0], c.showcolour[1], c.showcolour[2]);
    colourgroups(mesh, false,
                 [mesh, here, cursorspecular](int g, int i, TLVertex& t)
                 {
                     // In the current room the cursor is white with a red specular. Elsewhere it
                     // keeps its lit diffuse, but added vertices and unlit groups have none to
                     // read, so their diffuse stays as it was.
                     if (here)
                         t.diffuse = 0xFFFFFFFFu;
                     else if (i < mesh->texvertcount[g] && mesh->rrgb[g])
                         t.diffuse = PIPE_argb(mesh->rrgb[g][i].x, mesh->rrgb[g][i].y, mesh->rrgb[g][i].z);
                     t.specular = cursorspecular;
                 });
}

// Only tessellated vertices are blackened. Fog works on the words already there, so this must come
// before PIPE_setfogcolours; on black, only the fog's specular then shows.
void PIPE_setblackcolours(Mesh* mesh)
{
    int ng = groupcount(mesh);
    for (int g = 0; g < ng; g++)
    {
        if (mesh->tessellated[g] <= 0 || !mesh->screentessellation[g]) continue;
        for (int k = 0; k < mesh->tessvertcount[g]; k++)
        {
            mesh->screentessellation[g][k].diffuse = 0xFF000000u;
            mesh->screentessellation[g][k].specular = 0xFF000000u;
        }
    }
}

// Adds to the colours already set, so it runs after a colour stage and once for each colouring; a
// second call would fog twice. It also needs the view transform for the depths and the used marks
// of the cull.
void PIPE_setfogcolours(Mesh* mesh)
{
    fogphase += (float)TIMER_scale(0.2f);
    // Kept within one period of the wave, so it never loses precision or overflows.
    if (!(fogphase >= 0.0f && fogphase < FOGPHASEPERIOD))
    {
        fogphase = std::fmod(fogphase, FOGPHASEPERIOD);
        if (fogphase < 0) fogphase += FOGPHASEPERIOD;
        if (!(fogphase == fogphase)) fogphase = 0.0f;
    }
    FogSetup f;
    for (int c = 0; c < 3; c++)
    {
        f.fl[c] = safeint(Foglight[c] * 255.0f);
        f.fd[c] = safeint(Fogdark[c] * 255.0f);
    }
    f.heightterm = Fogheight != 0.0f; // a flat wave has no height term
    f.k = f.heightterm ? 255.0f / Fogheight : 0.0f;

    int ng = groupcount(mesh);
    for (int g = 0; g < ng; g++)
    {
        if (mesh->tessellated[g] <= 0 || !mesh->screentessellation[g] || !mesh->tessrvertices[g]) continue;
        for (int k = 0; k < mesh->tessvertcount[g]; k++)
        {
            const Float3& r = mesh->tessrvertices[g][k];
            fogvertex(f, mesh->screentessellation[g][k], r.z, r.x, r.y);
        }
    }
    for (int g = 0; g < ng; g++)
    {
        // Groups with any nonzero tessellated value are left out here. The wave uses source x and
        // y, so it stays fixed to the world while the depth comes from the view position.
        if (mesh->tessellated[g] != 0 || mesh->texvertcount[g] <= 0 || !mesh->verticesbuffer[g]) continue;
        const Float3* src = mesh->vertices + mesh->firstvertex[g];
        for (int j = 0; j < mesh->texvertcount[g]; j++)
            if (mesh->usedvertices[g][j] > 0)
                fogvertex(f, mesh->verticesbuffer[g][j], mesh->rvertices[g][j].z, src[j].x, src[j].y);
    }
}

// ---- Projections ----

void PIPE_projectvertices(float cx, float cy, Mesh* mesh, PipeProjector proj)
{
    if (!proj) proj = project;
    for (int g = groupcount(mesh) - 1; g >= 0; g--)
    {
        if (mesh->texvertcount[g] <= 0 || !mesh->verticesbuffer[g]) continue;
        int n = std::min(mesh->drawvertcount[g] + mesh->clipvertcount[g], mesh->texvertcount[g]);
        for (int i = n - 1; i >= 0; i--)
        {
            if (mesh->usedvertices[g][i] == 0) continue;
            const Float3& r = mesh->rvertices[g][i];
            proj(mesh->verticesbuffer[g][i], cx, cy, r.x, r.y, r.z);
        }
    }
}

// Projects the added vertices too. They are overwritten in place, so a second call would project
// screen positions. usedvertices is read for them as well and must reach that far; a nonzero mark
// there leaves the vertex untouched.
void PIPE_projectwithextras(float cx, float cy, Mesh* mesh, PipeProjector proj)
{
    if (!proj) proj = project;
    for (int g = groupcount(mesh) - 1; g >= 0; g--)
    {
        if (mesh->texvertcount[g] <= 0 || !mesh->verticesbuffer[g]) continue;
        int n = mesh->drawvertcount[g] + mesh->clipvertcount[g];
        for (int i = n - 1; i >= 0; i--)
        {
            TLVertex& t = mesh->verticesbuffer[g][i];
            if (mesh->usedvertices[g][i] != 0)
            {
                if (i < mesh->texvertcount[g])
                    proj(t, cx, cy, mesh->rvertices[g][i].x, mesh->rvertices[g][i].y,
                         mesh->rvertices[g][i].z);
            }
            else if (i >= mesh->drawvertcount[g])
                proj(t, cx, cy, t.x, t.y, t.z); // an added vertex holds its view-space position
        }
    }
}

void PIPE_projectflat(float cx, float cy, Mesh* mesh, PipeProjector proj)
{
    if (!proj) proj = project;
    for (int g = groupcount(mesh) - 1; g >= 0; g--)
    {
        if (mesh->texvertcount[g] <= 0 || !mesh->verticesbuffer[g]) continue;
        int n = std::min(mesh->drawvertcount[g] + mesh->clipvertcount[g], mesh->texvertcount[g]);
        for (int i = n - 1; i >= 0; i--)
        {
            if (mesh->usedvertices[g][i] == 0) continue;
            const Float3& r = mesh->rvertices[g][i];
            TLVertex& t = mesh->verticesbuffer[g][i];
            proj(t, cx, cy, r.x, r.y, r.z);
            // Set after the projector, which writes both. Depth 0 is that of a point one unit from
            // the eye, and an equal rhw removes perspective from the texture mapping.
            t.z = 0.0f;
            t.rhw = 1.0f;
        }
    }
}

void PIPE_projecttessellated(float cx, float cy, Mesh* mesh)
{
    for (int g = groupcount(mesh) - 1; g >= 0; g--)
    {
        // Takes exactly 1, where the tessellated view, black and fog stages take any positive
        // value. The vertices are projected in place, so PIPE_viewtransformtessellated must have
        // refilled them since the last call.
        if (mesh->tessellated[g] != 1 || !mesh->screentessellation[g]) continue;
        for (int k = 0; k < mesh->tessvertcount[g]; k++)
        {
            TLVertex& t = mesh->screentessellation[g][k];
            project(t, cx, cy, t.x, t.y, t.z);
        }
    }
}

// Takes a world point and builds the viewer's rotation anew on each call, so it needs no mesh and
// no earlier stage.
int PIPE_projectpoint(const float point[3], const Viewer* viewer, float cx, float cy)
{
    return pointcode(point, viewer, cx, cy, nullptr);
}

int PIPE_projectpointscreen(const float point[3], const Viewer* viewer, float cx, float cy, float out[3])
{
    return pointcode(point, viewer, cx, cy, out);
}
