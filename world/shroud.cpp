// shroud.cpp: the shroud levels of the room meshes: set-up, the reveal in rings of faces around
// a start face through the mesh's adjacency, and the darkening of the screen vertices.
#include "world/shroud.h"

#include <algorithm>
#include <cstring>

#include "core/mesh.h"
#include "core/meshnormals.h"
#include "core/oswin.h"
#include "core/viewer.h"
#include "render/tessellation.h"
#include "world/collision.h"

namespace
{
constexpr uint8_t HIDDEN = 4;

int groupcount(const Mesh* mesh)
{
    return std::clamp(mesh->maxtextures, 0, MSH_MAXGROUPS);
}

// Every corner of the faces now in `nearfaces` comes down to `level` at most.
void lowercorners(Mesh* mesh, uint8_t level)
{
    for (int i = 0; i < noofnearfaces; i++)
    {
        int face = nearfaces[i];
        if (face < 0 || face >= mesh->nooffaces) continue;
        for (int c = 0; c < 3; c++)
        {
            uint32_t vtx = mesh->truefaces[3 * face + c];
            if (vtx >= (uint32_t)mesh->noofvertices) continue;
            int local = 0, group = 0;
            MSH_findvertexgroup(&local, &group, (int)vtx, mesh);
            uint8_t* levels = mesh->shrouded[group];
            if (!levels || local < 0 || local >= mesh->texvertcount[group]) continue;
            // A later reveal from another face reaches explored ground by an outer ring only:
            // it must not hide it again.
            if (levels[local] > level) levels[local] = level;
        }
    }
}

// One screen vertex darkened by its level.
void colourvertex(TLVertex& t, int level)
{
    if (level == 0) return;
    if (level >= HIDDEN)
    {
        t.diffuse = 0xFF000000u;
        t.specular = 0xFF000000u;
        return;
    }
    // Levels 3, 2 and 1 keep a quarter, a half and three quarters of the diffuse.
    uint32_t keep = (uint32_t)(HIDDEN - level), d = t.diffuse, out = d & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) out |= (((d >> shift) & 255u) * keep / 4u) << shift;
    t.diffuse = out;
    t.specular = 0xFF000000u;
}
} // namespace

void SHROUD_initialiseshroud(Mesh* mesh)
{
    if (!mesh) return;
    for (int g = 0; g < groupcount(mesh); g++)
    {
        int n = mesh->texvertcount[g];
        if (n <= 0) continue;
        mesh->shrouded[g] = static_cast<uint8_t*>(oswin_malloc("mesh->shrouded[n]", (size_t)n));
        if (mesh->shrouded[g]) memset(mesh->shrouded[g], HIDDEN, (size_t)n);
        // A tessellated group's copy keeps levels of its own: copied vertices take the group's,
        // the new ones on an edge the higher of its ends' (the tessellation fills them).
        int copy = mesh->tessellated[g] > 0 ? MULTI_vertexcapacity(mesh, g) : 0;
        if (copy <= 0 || mesh->tessshrouded[g]) continue;
        mesh->tessshrouded[g] = static_cast<uint8_t*>(oswin_malloc("mesh->shrouded[n]", (size_t)copy));
        if (mesh->tessshrouded[g]) memset(mesh->tessshrouded[g], HIDDEN, (size_t)copy);
    }
}

void SHROUD_initialiseshroudfree(Mesh* mesh)
{
    if (!mesh) return;
    for (int g = 0; g < MSH_MAXGROUPS; g++)
    {
        if (mesh->shrouded[g]) oswin_free(mesh->shrouded[g]);
        mesh->shrouded[g] = nullptr;
        if (mesh->tessshrouded[g]) oswin_free(mesh->tessshrouded[g]);
        mesh->tessshrouded[g] = nullptr;
    }
}

void SHROUD_revealaround(Viewer* v, Mesh* mesh)
{
    if (v) SHROUD_revealaround(v->revealface, mesh);
}

void SHROUD_revealaround(int f, Mesh* mesh)
{
    if (!mesh || !mesh->truefaces) return;
    if (f < 0 || f >= mesh->nooffaces) return;
    // Outer rings first, so the nearer ones leave the lower levels.
    static const int rings[4][2] = {{8, 3}, {6, 2}, {4, 1}, {2, 0}};
    for (const auto& ring : rings)
    {
        COLL_getnearfaces(f, mesh, ring[0]);
        lowercorners(mesh, (uint8_t)ring[1]);
    }
}

void SHROUD_colourvertices(Mesh* mesh)
{
    if (!mesh) return;
    for (int g = 0; g < groupcount(mesh); g++)
    {
        TLVertex* vb = mesh->verticesbuffer[g];
        const uint8_t* levels = mesh->shrouded[g];
        if (!vb || !levels || !mesh->usedvertices[g]) continue;
        int n = std::min(mesh->drawvertcount[g] + mesh->clipvertcount[g], mesh->texvertcount[g]);
        for (int i = 0; i < n; i++)
            if (mesh->usedvertices[g][i] != 0) colourvertex(vb[i], levels[i]);
    }
    // A tessellated group is drawn from its copy.
    for (int g = 0; g < groupcount(mesh); g++)
    {
        TLVertex* copy = mesh->screentessellation[g];
        const uint8_t* levels = mesh->tessshrouded[g];
        if (mesh->tessellated[g] <= 0 || !copy || !levels) continue;
        int n = std::min(mesh->tessvertcount[g], MULTI_vertexcapacity(mesh, g));
        for (int i = 0; i < n; i++) colourvertex(copy[i], levels[i]);
    }
}
