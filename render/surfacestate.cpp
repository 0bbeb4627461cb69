// surfacestate.cpp: a surface flags word turned into device states and vertex colours.
#include "render/surfacestate.h"
#include "core/mesh.h"
#include "core/settings.h"
#include "core/surface.h"
#include "platform/device3d.h"

int32_t currentsurfaceflags = 0;

void SURFACE_applyflags(int32_t flags, Mesh* mesh, int group, Device3D* device)
{
    currentsurfaceflags = flags;
    int s = flags >> 24; // taken with sign; an index outside the table reads as surface 0
    if (s < 0 || s >= MAXSURFACES) s = 0;
    const Surface& sf = surfacestatics[s];

    // The group's vertex set: its tessellated vertices, or its screen vertices.
    TLVertex* v = nullptr;
    int n = 0;
    bool tessellated = false;
    if (mesh && group >= 0 && group < MSH_MAXGROUPS)
    {
        if (mesh->tessellated[group] >= 1)
        {
            tessellated = true;
            v = mesh->screentessellation[group];
            n = mesh->tessvertcount[group];
        }
        else
        {
            v = mesh->verticesbuffer[group];
            n = mesh->drawvertcount[group] + mesh->clipvertcount[group];
        }
    }
    if (!v) n = 0;

    int d = sf.specular;
    if (d != 0)
        for (int i = 0; i < n; i++)
        {
            uint32_t c = v[i].specular, out = 0;
            for (int shift = 0; shift <= 16; shift += 8)
            {
                int ch = (int)((c >> shift) & 0xFF) - d;
                out |= (uint32_t)(ch < 0 ? 0 : ch) << shift;
            }
            v[i].specular = out;
        }
    if (flags & SURF_FULLBRIGHT)
    {
        // Full bright lights a surface; it does not lift the shroud. With the shroud on, a vertex
        // keeps the part of the white its level leaves (none when hidden), as the shroud leaves
        // of a lit colour, so a reflection or a glow over unexplored ground stays dark.
        const uint8_t* levels = nullptr;
        int known = 0;
        if (shroud > 0 && v)
        {
            levels = tessellated ? mesh->tessshrouded[group] : mesh->shrouded[group];
            known = tessellated ? n : mesh->texvertcount[group];
        }
        for (int i = 0; i < n; i++)
        {
            uint32_t white = 0x00FFFFFFu;
            if (levels && i < known && levels[i] > 0)
            {
                const uint32_t keep = levels[i] >= 4 ? 0u : 255u * (uint32_t)(4 - levels[i]) / 4u;
                white = keep << 16 | keep << 8 | keep;
            }
            v[i].diffuse = white;
        }
    }

    if (!(flags & SURF_BLENDED))
    {
        PDEV_setstate(device, PDEV_ZWRITEENABLE, 1);
        PDEV_setstate(device, PDEV_ALPHABLENDENABLE, 0);
        return;
    }
    PDEV_setstate(device, PDEV_ZWRITEENABLE, 0);
    PDEV_setstate(device, PDEV_ALPHABLENDENABLE, 1);
    if (flags & SURF_ALPHA)
    {
        uint32_t a = (uint32_t)(sf.alpha & 0xFF) << 24;
        for (int i = 0; i < n; i++)
        {
            if (!tessellated) v[i].specular = 0;
            v[i].diffuse = (v[i].diffuse & 0x00FFFFFFu) | a;
        }
        PDEV_setstate(device, PDEV_SRCBLEND, PDEV_BLEND_SRCALPHA);
        PDEV_setstate(device, PDEV_DESTBLEND, PDEV_BLEND_INVSRCALPHA);
    }
    else if (flags & SURF_MULTIPLY)
    {
        PDEV_setstate(device, PDEV_SRCBLEND, PDEV_BLEND_ZERO);
        PDEV_setstate(device, PDEV_DESTBLEND, PDEV_BLEND_SRCCOLOR);
    }
    else
    {
        PDEV_setstate(device, PDEV_SRCBLEND, PDEV_BLEND_ONE);
        PDEV_setstate(device, PDEV_DESTBLEND, PDEV_BLEND_ONE);
    }
}
