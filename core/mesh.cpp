// mesh.cpp: storage of the scratch and room meshes, the per-group buffer allocation shared by
// the text reader and the precalculated-file readers, and the mesh free routines.
#include "core/mesh.h"
#include "core/oswin.h"
#include <cstring>

Mesh exmesh;
Mesh roommesh[MSH_MAXROOMMESHES];

int MSH_slack(int n)
{
    int s = 3 * n;
    if (s < 300) s = 3 * (3 * n + 100);
    return s;
}

// A zero-filled block; buffers start clean so a frame never reads stale screen data.
static void* MSH_alloczero(const char* label, size_t size)
{
    void* block = oswin_malloc(label, size);
    if (block) memset(block, 0, size);
    return block;
}

void MSH_allocgroupbuffers(Mesh* mesh, MshBufferStyle style)
{
    // Labels per style: the grouping's plain ones, the .msh reader's "[n]" ones, the .ms2 reader's.
    static const char* const labels[3][10] = {
        {"mesh->verticesbuffer", "mesh->rvertices", "mesh->rtex", "mesh->zclipped", "mesh->usedvertices",
         "mesh->transformed", "mesh->tno", "mesh->transformdone", "mesh->rfaces", "mesh->facesbuffer"},
        {"mesh->verticesbuffer[n]", "mesh->rvertices[n]", "mesh->rtex[n]", "mesh->zclipped[n]",
         "mesh->usedvertices[n]", "mesh->transformed[n]", "mesh->tno[n]", "mesh->transformdone[n]",
         "mesh->rfaces[n]", "mesh->facesbuffer[n]"},
        {"ms2 mesh->verticesbuffer[n]", "ms2 mesh->rvertices[n]", "ms2 mesh->rtex[n]",
         "ms2 mesh->zclipped[n]", "ms2 mesh->usedvertices[n]", "ms2 mesh->transformed[n]", "ms2 mesh->tno[n]",
         "ms2 mesh->transformdone[n]", "ms2 mesh->rfaces[n]", "ms2 mesh->facesbuffer[n]"},
    };
    const char* const* l = labels[style];
    int vertextotal = 0;
    int indextotal = 0;
    for (int g = 0; g < mesh->maxtextures && g < MSH_MAXGROUPS; g++)
    {
        const int n = mesh->texvertcount[g];
        const int f = mesh->texfacecount[g];
        const int s = style == MSH_BUFFERS_MS2 ? 0 : MSH_slack(n);
        mesh->firstvertex[g] = vertextotal;
        if (n > 0)
        {
            mesh->verticesbuffer[g] = (TLVertex*)MSH_alloczero(l[0], sizeof(TLVertex) * (n + s));
            mesh->rvertices[g] = (Float3*)MSH_alloczero(l[1], sizeof(Float3) * n);
            mesh->rtex[g] = (VertexTex*)MSH_alloczero(l[2], sizeof(VertexTex) * n);
            mesh->zclipped[g] = (uint8_t*)MSH_alloczero(l[3], n);
            mesh->usedvertices[g] = (uint8_t*)MSH_alloczero(l[4], n + s);
            mesh->transformed[g] = (int32_t*)MSH_alloczero(l[5], sizeof(int32_t) * n);
            mesh->tno[g] = (uint8_t*)MSH_alloczero(l[6], n);
            mesh->transformdone[g] = (uint8_t*)MSH_alloczero(l[7], n);
            for (int i = 0; i < n; i++)
            {
                const VertexTex& t = mesh->tex[vertextotal + i];
                VertexTex& r = mesh->rtex[g][i];
                r.u = t.u;
                r.v = t.v;
                r.texid = t.texid;
                r.texid2 = t.texid2;
                if (style == MSH_BUFFERS_GROUPING)
                {
                    r.u2 = t.u2;
                    r.v2 = t.v2;
                }
            }
        }
        if (f > 0)
        {
            size_t bufferindices = style == MSH_BUFFERS_GROUPING ? 3 * (size_t)f + s
                                   : style == MSH_BUFFERS_MSH    ? 3 * ((size_t)f + s)
                                                                 : 3 * (size_t)f;
            mesh->rfaces[g] = (uint16_t*)MSH_alloczero(l[8], sizeof(uint16_t) * 3 * f);
            mesh->facesbuffer[g] = (uint16_t*)MSH_alloczero(l[9], sizeof(uint16_t) * bufferindices);
        }
        mesh->firstface[g] = indextotal;
        if (f > 0) memcpy(mesh->rfaces[g], mesh->faces + indextotal, sizeof(uint16_t) * 3 * f);
        vertextotal += n;
        indextotal += 3 * f;
    }
}

static void MSH_release(void* pointer)
{
    void** p = (void**)pointer;
    if (*p) oswin_free(*p);
    *p = nullptr;
}

void MSH_meshfree(Mesh* mesh)
{
    MSH_release(&mesh->vertices);
    MSH_release(&mesh->faces);
    MSH_release(&mesh->tex);
    for (int g = 0; g < MSH_MAXGROUPS; g++)
    {
        MSH_release(&mesh->verticesbuffer[g]);
        MSH_release(&mesh->rvertices[g]);
        MSH_release(&mesh->rtex[g]);
        MSH_release(&mesh->zclipped[g]);
        MSH_release(&mesh->usedvertices[g]);
        MSH_release(&mesh->transformed[g]);
        MSH_release(&mesh->tno[g]);
        MSH_release(&mesh->transformdone[g]);
        MSH_release(&mesh->rfaces[g]);
        MSH_release(&mesh->facesbuffer[g]);
    }
    MSH_release(&mesh->truefaces);
}

void MSH_adjfacesfree(Mesh* mesh)
{
    MSH_release(&mesh->adjfaces);
}

void MSH_emptymesh(Mesh* mesh)
{
    MSH_meshfree(mesh);
    mesh->noofvertices = 0;
    mesh->nooffaces = 0;
    mesh->maxtextures = 0;
    mesh->secondtex = 0;
    for (int g = 0; g < MSH_MAXGROUPS; g++)
    {
        mesh->texvertcount[g] = 0;
        mesh->texfacecount[g] = 0;
        mesh->firstvertex[g] = 0;
        mesh->firstface[g] = 0;
    }
}
