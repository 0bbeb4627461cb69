// objectstatics.cpp: creature and scenery type meshes at level load. A creature type's levels of
// detail are read from their ".ms2" caches; a type with a level that is missing, refused or
// short of frames is built again from its frame files, every level, and cached. Frames are laid
// out from frame 1's counts, so a frame file with other counts is refused and the previous frame
// stands in for it.
#include "game/objectstatics.h"

#include <cstring>

#include "core/ascmesh.h"
#include "core/creaturefiles.h"
#include "core/meshfiles.h"
#include "core/meshnormals.h"
#include "core/oswin.h"
#include "core/typefiles.h"
#include "game/bodyparts.h"
#include "game/creatureanim.h"
#include "core/creatures.h"
#include "core/scenery.h"
#include "platform/system.h"
#include "platform/window.h"
#include "render/pipeline.h"
#include "world/spheres.h"

namespace
{
Mesh* levelmesh(int n, int lod)
{
    CreatureStatics& t = creaturestatics[n];
    return lod == 1 ? &t.mesh : lod == 2 ? &t.mesh2 : &t.mesh3;
}

Float3** levelvertices(int n, int lod)
{
    CreatureStatics& t = creaturestatics[n];
    return lod == 1 ? &t.animvertices : lod == 2 ? &t.animvertices2 : &t.animvertices3;
}

Float3** levelnormals(int n, int lod)
{
    CreatureStatics& t = creaturestatics[n];
    return lod == 1 ? &t.animnormals : lod == 2 ? &t.animnormals2 : &t.animnormals3;
}

int levelcount(int n)
{
    return n == 1 ? 1 : 3; // the player character has "600" only
}

// True when a frame has the vertices and groups of frame 1, group by group.
bool samelayout(const Mesh* a, const Mesh* b)
{
    if (a->noofvertices != b->noofvertices || a->maxtextures != b->maxtextures) return false;
    for (int g = 0; g < a->maxtextures && g < MSH_MAXGROUPS; g++)
        if (a->texvertcount[g] != b->texvertcount[g]) return false;
    return true;
}

// Copies frame k - 1 of a level's buffers into frame k.
void repeatframe(int n, int lod, int k, const Mesh* mesh)
{
    Float3* v = *levelvertices(n, lod);
    Float3* nr = *levelnormals(n, lod);
    size_t nv = mesh->noofvertices > 0 ? mesh->noofvertices : 0, ns = 0;
    for (int g = 0; g < mesh->maxtextures && g < MSH_MAXGROUPS; g++)
        if (mesh->texvertcount[g] > 0) ns += mesh->texvertcount[g];
    if (k < 2 || !v || !nr) return;
    if ((size_t)k * nv < MSH_framecapacity(v))
        memmove(v + (size_t)(k - 1) * nv, v + (size_t)(k - 2) * nv, sizeof(Float3) * nv);
    if ((size_t)k * ns < MSH_framecapacity(nr))
        memmove(nr + (size_t)(k - 1) * ns, nr + (size_t)(k - 2) * ns, sizeof(Float3) * ns);
}

// Frame files are read here and moved into the type's mesh once accepted.
Mesh scratch;
} // namespace

void OBJECT_buildcreaturelevel(int n, int lod)
{
    CreatureStatics& t = creaturestatics[n];
    Mesh* mesh = levelmesh(n, lod);
    MSH_ms2meshfree(mesh, n, lod);
    MSH_emptymesh(mesh);
    const int frames = t.totalframes;
    if (frames <= 0) return;
    for (int k = 1; k <= frames; k++)
    {
        LOG_printf("\n frame %d", k);
        char path[256];
        READ_creatureanimascpath(n, k, path, sizeof path, lod);
        MSH_emptymesh(&scratch);
        READ_loaddata(path, &scratch);
        PWIN_beep();
        if (k > 1 && !samelayout(&scratch, mesh))
        {
            LOG_printf(
                "\n WARNING : %.200s has other vertices or groups than frame 1, the previous frame kept",
                path);
            MSH_emptymesh(&scratch);
            repeatframe(n, lod, k, mesh);
            continue;
        }
        MSH_meshfree(mesh);
        MSH_getnormalsfree(mesh);
        *mesh = scratch;
        memset(&scratch, 0, sizeof scratch);
        if (k == 1) MSH_alloccreatureanims(n, mesh, lod);
        const int halfturn[3] = {0, 0, 2048};
        PIPE_rotateverticesxyz(mesh, halfturn);
        MSH_getnormals(mesh);
        MSH_setvertexbufferuvs(mesh);
        MSH_smoothnormalsentire(mesh);
        MSH_storecreatureframe(mesh, n, k, lod);
    }
    MSH_savems2(mesh, frames, n, lod);
}

void OBJECT_getcreaturemeshinfo()
{
    for (int n = 1; n <= noofcreaturestatics && n < CREATURE_MAXTYPES; n++)
    {
        CreatureStatics& t = creaturestatics[n];
        const int levels = levelcount(n);
        // A missing cache is the first load's case and is built quietly; a refused one warns.
        bool cached = true;
        for (int l = 1; l <= levels && cached; l++)
        {
            char path[256];
            if (!MSH_ms2path(n, l, path, sizeof path) || !PSYS_fileexists(path))
            {
                cached = false;
                break;
            }
            int frames = 0;
            cached = MSH_loadms2(levelmesh(n, l), n, l, &frames) && frames >= t.totalframes;
            if (!cached && frames > 0)
                LOG_printf("\n WARNING : creature %s level %d cache holds %d of %d frames, rebuilt", t.name,
                           l, frames, t.totalframes);
        }
        if (!cached)
            for (int l = 1; l <= levels; l++) OBJECT_buildcreaturelevel(n, l);
        for (int l = levels + 1; l <= 3; l++)
        {
            MSH_ms2meshfree(levelmesh(n, l), n, l);
            MSH_emptymesh(levelmesh(n, l));
        }
        t.bufferframes = t.totalframes > 0 ? t.totalframes : 0;
        CREATURE_scalemeshes(n);
        CREATURE_framebounds(n);
    }
}

void OBJECT_initcreaturestatics()
{
    noofcreatures = 2;
    LOG_printf("\nREAD_creaturestatics()");
    READ_creaturestatics();
    LOG_printf("\nOBJECT_getcreaturemeshinfo()");
    OBJECT_getcreaturemeshinfo();
    LOG_printf("\nBODYPARTS_getbodypartsmeshinfo()");
    BODYPARTS_getbodypartsmeshinfo();
    LOG_printf("\nSPHERE_getshpereinfo()");
    SPHERE_getshpereinfo();
    LOG_printf("\nDone");
}

void OBJECT_freecreaturemeshes()
{
    // Every slot, not only the current types: a re-read may have changed the count.
    for (int n = 1; n < CREATURE_MAXTYPES; n++)
    {
        for (int l = 1; l <= 3; l++)
        {
            MSH_ms2meshfree(levelmesh(n, l), n, l);
            MSH_emptymesh(levelmesh(n, l));
        }
        creaturestatics[n].bufferframes = 0;
    }
}

void OBJECT_freecreaturestatics()
{
    OBJECT_freecreaturemeshes();
    BODYPARTS_getbodypartsmeshinfofree();
}

void OBJECT_scalemesh(Mesh* mesh)
{
    for (int i = 0; i < mesh->noofvertices; i++)
    {
        mesh->vertices[i].x *= 0.01f;
        mesh->vertices[i].y *= 0.01f;
        mesh->vertices[i].z *= 0.01f;
    }
}

void OBJECT_getscenerymeshes()
{
    for (int t = 1; t <= noofscenerystatics && t < SCENERY_MAXTYPES; t++)
    {
        SceneryType& s = scenerystatics[t];
        char path[256];
        MSH_meshfree(&s.mesh);
        MSH_getnormalsfree(&s.mesh);
        MSH_emptymesh(&s.mesh);
        if (s.frames >= 1 && READ_sceneryascpath(t, 1, path, sizeof path, 1))
        {
            READ_loaddata(path, &s.mesh);
            MSH_getnormals(&s.mesh);
            MSH_setvertexbufferuvs(&s.mesh);
            OBJECT_scalemesh(&s.mesh);
        }
        // Written for every type, an empty one too; the game never reads it back.
        if (READ_scenerymshpath(t, 1, path, sizeof path, 1)) MSH_savemsh(path, &s.mesh);
    }
}

void OBJECT_freescenerymeshes()
{
    for (int t = 1; t < SCENERY_MAXTYPES; t++)
    {
        MSH_meshfree(&scenerystatics[t].mesh);
        MSH_getnormalsfree(&scenerystatics[t].mesh);
        MSH_emptymesh(&scenerystatics[t].mesh);
    }
}

void OBJECT_loadscenery()
{
    READ_sceneryobjects();
    OBJECT_getscenerymeshes();
}

void OBJECT_freescenery()
{
    OBJECT_freescenerymeshes();
}

void OBJECT_rereadcreaturestatics()
{
    // The copy of the load: large, so kept in static storage.
    static CreatureStatics saved[CREATURE_MAXTYPES];
    const int count = noofcreaturestatics;
    memcpy(saved, creaturestatics, sizeof saved);
    READ_creaturestatics();
    bool same = noofcreaturestatics == count;
    for (int n = 1; same && n <= count; n++) same = strcmp(saved[n].name, creaturestatics[n].name) == 0;
    if (!same)
    {
        LOG_printf("\n WARNING : the creature types changed their number or names, the loaded types kept");
        memcpy(creaturestatics, saved, sizeof saved);
        noofcreaturestatics = count;
        return;
    }
    for (int n = 1; n <= count; n++)
    {
        CreatureStatics& t = creaturestatics[n];
        if (t.totalframes > saved[n].bufferframes)
        {
            LOG_printf(
                "\n WARNING : creature %s now has %d frames, its buffers hold %d: the loaded values kept",
                t.name, t.totalframes, saved[n].bufferframes);
            t = saved[n];
        }
    }
}
