// frame.cpp: one demo frame: the rooms to draw (the current room and those linked to it), their
// view transform, the coarse view-volume rejection, the split of faces that cross the eye plane
// with its near/far polygon cutter, colours, the projection without screen scaling, the draws,
// the projectiles' bucket depth order, the frame timer and the positional sound volume.
#include "demo/demo.h"
#include "core/cursors.h"
#include "core/globals.h"
#include "core/maths.h"
#include "core/oswin.h"
#include "platform/device3d.h"
#include "platform/system.h"
#include "render/draw.h"
#include "render/pipeline.h"
#include "render/sound.h"
#include "world/rooms.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

namespace demo
{
// A frame first moves the simulation and the camera on, then prepares the meshes, then draws, and
// last plays sounds. Each visible room's mesh goes through the view transform, the cull, dynamic
// light, the split, colouring and projection in that order, because each pass reads what the one
// before left in the mesh's per-group arrays and counts. The cull fills the face list and flags
// the vertices in use, and the split appends new triangles behind both lists. The camera is copied
// once before this work, so all rooms are prepared from the same view.
float perspective = 384.0f;
int texturing = 1;
// The clock's gap between the last two timer calls, times 0.1: a gap of 16 milliseconds gives 1.6.
float framedelta = 0.0f;
// At 1 or less only the rooms linked to the current one are marked; any greater value adds one
// more step of links, and no more than that.
int viewdepth = 1;

namespace
{
// It starts at 0, so the first framedelta spans everything the clock had counted by then.
unsigned lastclock = 0;

// The loops over a mesh's groups here take their bound from this clamp: a negative count gives no
// pass, and a large one stays within the arrays of MSH_MAXGROUPS.
int groupcount(const ::Mesh* m)
{
    return std::clamp(m->maxtextures, 0, MSH_MAXGROUPS);
}

// Packs an opaque colour with red highest and blue lowest. Channels are clamped first, so
// overbright light saturates instead of spilling into the next channel, and fractions are cut off:
// 0.5 gives 127, 1.5 gives 255.
uint32_t pack(float r, float g, float b)
{
    auto c = [](float v) { return (uint32_t)(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}

// The projection of one view-space point as a screen vertex: MATHS_project's position with the
// pipeline's depth and reciprocal depth.
void projectpoint(TLVertex& t, float cx, float cy, float x, float y, float z)
{
    demo::MATHS_project(t, cx, cy, x, y, z);
}

// One plane of the polygon cutter (Sutherland-Hodgman); `near` keeps z >= plane, else z < plane.
int clipplane(const CutVertex* in, int n, CutVertex* out, float plane, bool nearplane)
{
    // A point exactly on the plane is inside for the near cut and outside for the far cut, which
    // matches the comparisons in PIPE_cutpolygonz.
    auto inside = [&](const CutVertex& v) { return nearplane ? v.p[2] >= plane : v.p[2] < plane; };
    int m = 0;
    for (int i = 0; i < n; i++)
    {
        const CutVertex& a = in[i];
        // The remainder closes the polygon: the last corner's edge runs back to corner 0.
        const CutVertex& b = in[(i + 1) % n];
        if (inside(a)) out[m++] = a;
        if (inside(a) != inside(b))
        {
            // The two ends lie on different sides, so the divisor cannot be 0. With a at z -1, b
            // at z 3 and the plane at 1, t is 2 / 4 = 0.5.
            float t = (plane - a.p[2]) / (b.p[2] - a.p[2]);
            CutVertex& c = out[m++];
            for (int k = 0; k < 3; k++) c.p[k] = a.p[k] + t * (b.p[k] - a.p[k]);
            // Set exactly, so that rounding in the interpolation cannot leave the new corner
            // slightly off the plane.
            c.p[2] = plane;
            for (int k = 0; k < 6; k++) c.a[k] = a.a[k] + t * (b.a[k] - a.a[k]);
        }
    }
    return m;
}
} // namespace

// The minus on y turns view space, where y goes up, into screen rows that go down. With
// perspective 384 and z 192, k is 2, so x 10 lands 20 to the right of cx. Depth is 0 at z 1 and
// nears 1 with distance; z must not be 0.
void MATHS_project(TLVertex& t, float cx, float cy, float x, float y, float z)
{
    float k = perspective / z;
    t.x = cx + k * x;
    t.y = cy - k * y;
    t.rhw = 1.0f / z;
    t.z = 1.0f - t.rhw;
}

void TIMER_framedelta()
{
    unsigned now = PSYS_milliseconds();
    // Unsigned subtraction gives the right gap even when the counter has wrapped past its highest
    // value since the last call.
    framedelta = (float)(now - lastclock) * 0.1f;
    lastclock = now;
}

// Marks 1 for the current room, 2 for a linked one and 3 for one a step further. A later mark
// overwrites an earlier one, so a room reached both ways keeps the last written; any mark above 0
// gets it prepared, and the value sets its place in the draw order.
void ROOM_markvisiblerooms()
{
    // Clearing comes before the range check, so an invalid current room leaves no room visible.
    for (int r = 0; r < roomcount && r < MAXROOMS; r++) ::Room[r].visible = 0;
    if (currentroom < 0 || currentroom >= MAXROOMS) return;
    ::RoomRecord& c = ::Room[currentroom];
    c.visible = 1;
    for (int s = 0; s < ROOM_MAXPORTALS; s++)
    {
        int l = c.linkroom[s];
        if (!c.linkrecord[s] || l < 0 || l >= MAXROOMS) continue;
        ::Room[l].visible = 2;
        if (viewdepth <= 1) continue;
        for (int t = 0; t < ROOM_MAXPORTALS; t++)
        {
            int m = ::Room[l].linkroom[t];
            // The current room is left out because a neighbour's link back to it would otherwise
            // replace its mark of 1.
            if (::Room[l].linkrecord[t] && m >= 0 && m < MAXROOMS && m != currentroom) ::Room[m].visible = 3;
        }
    }
}

// Compacts the faces that pass into facesbuffer, leaving rfaces untouched. Faces are read from
// last to first but stored from slot 0 up, so the draw list runs in reverse mesh order.
void PIPE_cullviewvolume(::Mesh* mesh)
{
    const float A = VIEWRANGE;
    for (int g = 0; g < groupcount(mesh); g++)
    {
        // The counts are reset before the checks that may skip the group, so a group with nothing
        // to draw keeps no faces or cut vertices from an earlier frame.
        mesh->drawfacecount[g] = 0;
        mesh->clipvertcount[g] = 0;
        mesh->drawvertcount[g] = mesh->texvertcount[g];
        const int nf = mesh->texfacecount[g];
        if (nf <= 0 || !mesh->rfaces[g] || !mesh->facesbuffer[g] || !mesh->rvertices[g]) continue;
        const Float3* rv = mesh->rvertices[g];
        int kept = 0;
        for (int f = nf - 1; f >= 0; f--)
        {
            const uint16_t* c = &mesh->rfaces[g][3 * f];
            const Float3& p = rv[c[0]];
            // Only the first corner is tested against the box.
            if (p.z < -A / 4 || p.z > A || p.x < -A / 2 || p.x > A / 2 || p.y < -A / 2 || p.y > A / 2)
                continue;
            // One corner at z 0 or beyond is enough to keep the face; those that straddle the eye
            // plane are left for PIPE_splitnearplane.
            if (rv[c[0]].z < 0 && rv[c[1]].z < 0 && rv[c[2]].z < 0) continue;
            for (int k = 0; k < 3; k++)
            {
                mesh->facesbuffer[g][3 * kept + k] = c[k];
                // Only corners of kept faces are flagged here, which lets PIPE_setlitcolours pass
                // over the rest.
                mesh->usedvertices[g][c[k]] = 1;
                mesh->zclipped[g][c[k]] = 0;
            }
            kept++;
        }
        mesh->drawfacecount[g] = kept;
    }
}

// Returns the number of corners written, 0 when nothing remains. One plane adds at most one corner
// to a convex polygon, so a triangle gives up to 4 and out needs room for n + 1.
int PIPE_cutpolygonz(const CutVertex* in, int n, CutVertex* out)
{
    if (n < 1) return 0;
    float lo = in[0].p[2], hi = in[0].p[2];
    for (int i = 1; i < n; i++)
    {
        lo = std::min(lo, in[i].p[2]);
        hi = std::max(hi, in[i].p[2]);
    }
    if (hi < CUT_NEAR || lo >= CUT_FAR) return 0;
    bool crossnear = lo < CUT_NEAR, crossfar = hi >= CUT_FAR;
    // A call cuts at one plane only, so a polygon that reaches across both is dropped whole.
    if (crossnear && crossfar) return 0;
    if (!crossnear && !crossfar)
    {
        std::copy_n(in, n, out);
        return n;
    }
    return clipplane(in, n, out, crossnear ? CUT_NEAR : CUT_FAR, crossnear);
}

namespace
{
// The extra vertices of the mesh split last: their colours exist only as the cut made them, and
// the shroud needs them again for the same frame.
struct SplitExtras
{
    const ::Mesh* mesh = nullptr;
    std::vector<ExtraColour> group[MSH_MAXGROUPS];
};
// Holds the colours of one mesh at a time: the next split replaces them, so they must be read
// before another mesh is split.
SplitExtras splitextras;
} // namespace

// Entry i belongs to the vertex at texvertcount + i of the group. Another mesh or a group out of
// range gives null and a count of 0. The pointer holds only until the next split clears or refills
// the lists.
const ExtraColour* PIPE_extracolours(const ::Mesh* mesh, int g, int* count)
{
    *count = 0;
    if (!mesh || mesh != splitextras.mesh || g < 0 || g >= MSH_MAXGROUPS) return nullptr;
    *count = std::min((int)splitextras.group[g].size(), std::max(mesh->clipvertcount[g], 0));
    return splitextras.group[g].data();
}

// Takes the faces the cull selected, blanks those that cross or face away, and appends the visible
// parts of the crossing ones as separate triangles. drawfacecount stays as it was; clipvertcount
// alone tells how many vertices, and as many indices, follow.
void PIPE_splitnearplane(::Mesh* mesh)
{
    const float A = VIEWRANGE;
    splitextras.mesh = mesh;
    // All groups are emptied first, as the loop may skip some and their old colours would
    // otherwise pass for this mesh's.
    for (auto& e : splitextras.group) e.clear();
    for (int g = 0; g < groupcount(mesh); g++)
    {
        mesh->clipvertcount[g] = 0;
        const int n = mesh->texvertcount[g];
        const int selected = mesh->drawfacecount[g];
        if (n <= 0 || selected <= 0) continue;
        // Spare room behind the group's vertices and behind its selected faces: MSH_slack(n).
        const int room = MSH_slack(n);
        uint16_t* fb = mesh->facesbuffer[g];
        const Float3* rv = mesh->rvertices[g];
        TLVertex* vb = mesh->verticesbuffer[g];
        int extra = 0;
        bool full = false;
        for (int f = selected - 1; f >= 0; f--)
        {
            uint16_t* c = &fb[3 * f];
            // Only the first corner decides here: at A / 4 or further ahead the face is left as it
            // is, with no facing or crossing test.
            if (rv[c[0]].z >= A / 4) continue;
            float a[3] = {rv[c[0]].x, rv[c[0]].y, rv[c[0]].z};
            float b[3] = {rv[c[1]].x, rv[c[1]].y, rv[c[1]].z};
            float d[3] = {rv[c[2]].x, rv[c[2]].y, rv[c[2]].z};
            // With the eye at the origin, the sign of the corners' triple product tells which side
            // of the face is seen. A face turned away or edge-on gets three equal indices: it has
            // no area, yet keeps its slot, so the list need not be moved.
            if (MATHS_tripleproduct(a, b, d) <= 0)
            {
                c[0] = c[1] = c[2] = 0;
                continue;
            }
            int behind = (rv[c[0]].z < 0) + (rv[c[1]].z < 0) + (rv[c[2]].z < 0);
            // Only a face with one or two corners behind the eye needs a cut.
            if (behind == 0 || behind == 3) continue;
            CutVertex in[3], out[8];
            for (int k = 0; k < 3; k++)
            {
                const Float3& p = rv[c[k]];
                const Float3 col = mesh->rrgb[g] ? mesh->rrgb[g][c[k]] : Float3{1, 1, 1};
                float shine = mesh->rspecular[g] ? mesh->rspecular[g][c[k]].x : 0.0f;
                const VertexTex& t = mesh->rtex[g][c[k]];
                // The six attributes are red, green, blue, shine, u and v, and the cutter blends
                // them along the edges with the position. Without colour data a corner is white,
                // and without specular data its shine is 0.
                in[k] = {{p.x, p.y, p.z}, {col.x, col.y, col.z, shine, t.u, t.v}};
            }
            // A cut never shows what its face's corners hide: its vertices take the darkest
            // shroud level of the three.
            uint8_t level = 0;
            for (int k = 0; k < 3 && mesh->shrouded[g]; k++) level = std::max(level, mesh->shrouded[g][c[k]]);
            // Once full is set, m is 0 and so is needed: the face passes the room test below, adds
            // nothing and is still blanked.
            int m = full ? 0 : PIPE_cutpolygonz(in, 3, out);
            // Triangles share no vertices, so a cut with 3 corners needs 3 and one with 4 needs 6.
            int needed = m >= 3 ? 3 * (m - 2) : 0;
            // This must follow the reads above, since c points into the face list and its indices
            // fetch the corners' data.
            c[0] = c[1] = c[2] = 0;
            // No spare room left: this face and every later crossing face are dropped this frame.
            if (extra + needed > room)
            {
                full = true;
                continue;
            }
            for (int tri = 0; tri + 2 < m; tri++)
            {
                // A fan around corner 0: four corners give the triangles 0, 1, 2 and 0, 2, 3.
                const CutVertex* corner[3] = {&out[0], &out[tri + 1], &out[tri + 2]};
                for (const CutVertex* cv : corner)
                {
                    TLVertex& t = vb[n + extra];
                    t.x = cv->p[0];
                    t.y = cv->p[1];
                    t.z = cv->p[2];
                    t.rhw = 0;
                    t.diffuse = pack(cv->a[0], cv->a[1], cv->a[2]);
                    t.specular = pack(cv->a[3], cv->a[3], cv->a[3]);
                    t.u1 = cv->a[4];
                    t.v1 = cv->a[5];
                    t.u2 = t.v2 = 0;
                    mesh->usedvertices[g][n + extra] = 0; // projected from its view-space position
                    // Vertices and indices grow in step. With 100 vertices and 20 selected faces,
                    // the first extra vertex is number 100 and its index goes to entry 60.
                    fb[3 * selected + extra] = (uint16_t)(n + extra);
                    splitextras.group[g].push_back({{cv->a[0], cv->a[1], cv->a[2]}, cv->a[3], level});
                    extra++;
                }
            }
        }
        mesh->clipvertcount[g] = extra;
    }
}

// The colouring used when shroud is not 1. It covers only the mesh's own vertices, as the split
// has already coloured those it added.
void PIPE_setlitcolours(::Mesh* mesh)
{
    for (int g = 0; g < groupcount(mesh); g++)
    {
        TLVertex* vb = mesh->verticesbuffer[g];
        if (!vb || !mesh->rrgb[g]) continue;
        for (int i = 0; i < mesh->texvertcount[g]; i++)
        {
            if (!mesh->usedvertices[g][i]) continue;
            const Float3& c = mesh->rrgb[g][i];
            float s = mesh->rspecular[g] ? mesh->rspecular[g][i].x : 0.0f;
            vb[i].diffuse = pack(c.x, c.y, c.z);
            vb[i].specular = pack(s, s, s);
        }
    }
}

// Adds the source, scaled by its alpha, to what is on the target, so drawing can only brighten.
// Switching it off leaves the blend factors set, which have no effect while blending is disabled.
void DRAW_setadditive(Device3D* device, bool transparent)
{
    PDEV_setstate(device, PDEV_ALPHABLENDENABLE, transparent ? 1 : 0);
    if (!transparent) return;
    PDEV_setstate(device, PDEV_SRCBLEND, PDEV_BLEND_SRCALPHA);
    PDEV_setstate(device, PDEV_DESTBLEND, PDEV_BLEND_ONE);
}

// Returns the result of the last group drawn, or 0 when none was.
int DRAW_roommesh(Device3D* device, int room)
{
    if (!device || room < 0 || room >= MAXROOMS || !::Room[room].mesh) return 0;
    ::Mesh* mesh = ::Room[room].mesh;
    // Set anew for each room, since DRAW_setadditive may have left blending on.
    PDEV_setstate(device, PDEV_ALPHABLENDENABLE, 0);
    PDEV_setstate(device, PDEV_ZENABLE, 1);
    PDEV_setstate(device, PDEV_TEXTUREPERSPECTIVE, 1);
    PDEV_setstate(device, PDEV_TEXTUREMAG, PDEV_FILTER_LINEAR);
    PDEV_setstate(device, PDEV_TEXTUREMIN, PDEV_FILTER_LINEAR);
    PDEV_setstate(device, PDEV_SPECULARENABLE, 1);
    int result = 0;
    for (int g = 0; g < groupcount(mesh); g++)
    {
        // Skipping on the selected faces alone loses no cut triangles, because the split makes
        // none for a group without selected faces.
        if (mesh->drawfacecount[g] <= 0 || !mesh->verticesbuffer[g]) continue;
        Texture3D* tex = nullptr;
        if (texturing == 1 && g < MAXROOMTEXTURES) tex = roomtextures[room].objects[g].handle;
        PDEV_settexture(device, tex);
        result = DRAW_meshgroup(device, mesh, g, PDEV_DRAW_WAIT);
    }
    PDEV_settexture(device, nullptr);
    return result;
}

// Slots hold item indices, -1 for empty, and a higher slot means a greater distance. The key is 20
// times the distance and its whole part names the bucket, so distance 3 goes to bucket 60. Entries
// of keys are written only with a placed item and are not cleared here.
int BLAST_depthsort(const SortItem* items, int count, int* slots, float* keys)
{
    std::fill_n(slots, SORTSIZE, -1);
    int sprites = 0;
    float greatest = 0;
    for (int i = 0; i < count; i++)
    {
        const SortItem& it = items[i];
        if (it.type < 0 || it.hidden) continue;
        if (it.sprite)
        {
            if (sprites < SORTSIZE) slots[sprites++] = i;
            continue;
        }
        float key = 20.0f * it.distance;
        // Written as a negation so that a distance that is not a number is rejected too. The upper
        // limit matches a distance of 2499.9.
        if (!(key > 0) || key >= 49998.0f) continue;
        int b = (int)key;
        // The first bucket and ten moves are tried; an item that finds no free one, or meets an
        // equal key, is left out.
        for (int moves = 0; moves <= 10; moves++)
        {
            if (b < 0 || b >= SORTSIZE) break;
            if (slots[b] == -1)
            {
                slots[b] = i;
                keys[b] = key;
                greatest = std::max(greatest, key);
                break;
            }
            if (keys[b] == key) break;
            // Moves away from the occupant on the side that keeps the order: with 60.4 in bucket
            // 60, a key of 60.8 goes on to 61, while 60.2 would go to 59.
            b += keys[b] < key ? 1 : -1;
        }
    }
    return (int)(1 + std::max({greatest, (float)sprites, 0.0f}));
}

// 0 is full volume and -10000 the floor. A gain above 1 slows the fall with distance, one below 1
// subtracts a fixed amount: distance 200 gives -300 at gain 1, -150 at gain 2 and -2300 at gain
// 0.8.
int SOUND_positionalvolume(float distance, float gain)
{
    int volume = (int)(-1.5f * distance);
    if (gain > 1) volume = (int)(volume / gain);
    if (gain < 1) volume += (int)(gain * 10000 - 10000);
    return std::max(volume, -10000);
}

// Filled by SOUNDGAME_loadsounds, which must run before DEMO_frame picks a name here.
char ambientnames[8][NAMELEN] = {};

// Ignores case, compares at most 63 characters and skips slots without a buffer. The first match
// wins; -1 means the sound is not loaded.
int SOUND_findslot(const char* name)
{
    for (int i = 0; i < SOUND_MAXSLOTS; i++)
        if (soundbank[i].buffer && !strncasecmp(soundbank[i].name, name, 63)) return i;
    return -1;
}

void SOUND_playpositional(const char* name, float x, float height, float z, float gain)
{
    float d[3] = {x - camera.position[0], height - camera.position[1], z - camera.position[2]};
    float distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    int volume = demo::SOUND_positionalvolume(distance, gain);
    int slot = demo::SOUND_findslot(name);
    // A volume of 0, as for a sound at the camera with gain 1, is passed on as -1. A name that is
    // not loaded plays nothing.
    if (slot >= 0) SOUND_playslot(slot, volume < 0 ? volume : -1);
}

void SOUNDGAME_loadsounds()
{
    SOUND_loadsound("data\\sounds\\parso.pcm");
    for (int i = 0; i < 8; i++)
    {
        std::snprintf(ambientnames[i], NAMELEN, "data\\sounds\\ambient%d.pcm", i + 1);
        if (i < 7) SOUND_loadsound(ambientnames[i]);
    }
    SOUND_loadsound(ambientnames[7]);
    // Model 1 alone also loads the sounds of its animations and its own sound list. The model,
    // blast and cursor tables must be filled before this runs.
    if (modelcount >= 1)
    {
        const Model& m = models[1];
        for (int a = 1; a <= m.animcount; a++) SOUND_loadsound(m.anims[a].sound);
        for (int s = 0; s < m.soundcount; s++) SOUND_loadsound(m.sounds[s]);
    }
    for (int n = 1; n <= modelcount; n++)
    {
        SOUND_loadsound(models[n].idlesound);
        SOUND_loadsound(models[n].attacksound);
    }
    for (int t = 1; t <= blasttypecount && t < MAXBLASTTYPES; t++) SOUND_loadsound(blasttypes[t].sound);
    for (int t = 1; t <= noofcursorstatics && t < CURSOR_MAXTYPES; t++)
        SOUND_loadsound(cursorstatics[t].sound);
}

void DEMO_frame(Device3D* device, int cx, int cy)
{
    demo::SPHERE_updatespheres();
    for (int n = 1; n < charactercount && n < MAXCHARACTERS; n++) demo::CREATURE_update(n);
    demo::OBJECT_updatemovingobjects();
    demo::BLAST_updateall();
    demo::CURSOR_updateall();
    demo::CAMERA_update(&camera);
    demo::LIGHT_agedynamic();
    if (pendingthrust != 0) demo::MOVE_thrust(&camera, pendingthrust);
    // Cleared once used, so one request from the input moves the camera in one frame only.
    pendingthrust = 0;
    // Measured after the updates, so code that reads framedelta earlier in the frame sees the
    // previous frame's value.
    demo::TIMER_framedelta();

    ::Viewer view{};
    for (int a = 0; a < 3; a++)
    {
        view.angles[a] = camera.angles[a];
        view.position[a] = camera.position[a];
    }
    view.room = currentroom;
    demo::ROOM_markvisiblerooms();
    ROOM_placeneighbours(::Room, &view);

    // Static colours go back in before LIGHT_applydynamic works on the meshes, so that each
    // frame's light starts from the same base.
    for (int r = 0; r < roomcount; r++)
        if (::Room[r].visible > 0 && ::Room[r].mesh) demo::LIGHT_copystaticcolours(::Room[r].mesh);
    demo::OBJECT_resetmovingcolours();
    if (worldobjects)
        for (int n = 1; n < worldobjectcount && n < MAXWORLDOBJECTS; n++)
            if (worldobjecttable[n].type >= 1 && worldobjecttable[n].type < CURSOR_MAXTYPES)
                demo::LIGHT_copystaticcolours(&cursorstatics[worldobjecttable[n].type].mesh);

    for (int r = 0; r < roomcount; r++)
    {
        ::Mesh* mesh = ::Room[r].mesh;
        if (::Room[r].visible <= 0 || !mesh || mesh->nooffaces <= 0) continue;
        ::Viewer rv;
        CAMERA_roomviewer(r, &rv);
        PIPE_viewtransform(mesh, &rv);
        PIPE_cullviewvolume(mesh);
        // Light must come before the split, which blends the lit corner colours into the vertices
        // it makes.
        demo::LIGHT_applydynamic(mesh, r);
        PIPE_splitnearplane(mesh);
        if (shroud == 1)
            demo::SHROUD_colourvertices(mesh);
        else
            demo::PIPE_setlitcolours(mesh);
        // Projection is last because until then the split's vertices hold view-space positions in
        // their screen fields.
        PIPE_projectwithextras((float)cx, (float)cy, mesh, projectpoint);
    }

    // Stays 1 when no scene could be opened, and then the camera is not moved by
    // CAMERA_followoffscreen below.
    int code = 1;
    if (device && PDEV_beginscene(device) == PDEV_OK)
    {
        // Rooms go from the furthest mark to the current room, all before the characters, objects
        // and blasts.
        for (int mark = 3; mark >= 1; mark--)
            for (int r = 0; r < roomcount; r++)
                if (::Room[r].visible == mark) demo::DRAW_roommesh(device, r);
        for (int n = 1; n < charactercount && n < MAXCHARACTERS; n++) demo::CREATURE_draw(device, n, cx, cy);
        demo::OBJECT_drawmovingobjects(device, cx, cy);
        code = demo::WORLDOBJECT_drawall(device, cx, cy);
        demo::BLAST_drawall(device, cx, cy);
        PDEV_endscene(device);
    }

    if (worldobjects)
    {
        if (code != 1) demo::CAMERA_followoffscreen(code);
        const int s = selection.selected, t = selection.soundtype;
        if (s >= 1 && s < worldobjectcount && t >= 1 && t <= noofcursorstatics && t < CURSOR_MAXTYPES)
        {
            const WorldObject& o = worldobjecttable[s];
            demo::SOUND_playpositional(cursorstatics[t].sound, o.position[0], o.position[1], o.position[2],
                                       cursorstatics[t].soundgain);
        }
        // While an area is being selected, world objects 2 to 4 sound with cursor type 2's sound,
        // each from its own place.
        for (int k = 2; selection.area && k <= 4 && k < worldobjectcount && noofcursorstatics >= 2; k++)
        {
            const WorldObject& o = worldobjecttable[k];
            demo::SOUND_playpositional(cursorstatics[2].sound, o.position[0], o.position[1], o.position[2],
                                       cursorstatics[2].soundgain);
        }
    }
    // On average one frame in a hundred. Played at the camera, the distance is 0, so gain 0.8
    // alone sets the volume to -2000.
    if (std::rand() % 100 == 0)
        demo::SOUND_playpositional(ambientnames[std::rand() % 8], camera.position[0], camera.position[1],
                                   camera.position[2], 0.8f);
    if (soundkey)
    {
        demo::SOUND_playpositional("data\\sounds\\parso.pcm", camera.position[0], camera.position[1],
                                   camera.position[2], 1.0f);
        // Clearing it here makes the key's switch work as a single request.
        soundkey = 0;
    }
    LOG_flush();
}
} // namespace demo
