// shroud.cpp: the shroud in the demo: the levels of the current room lifted around the free
// camera's floor face after it moves, and the room vertices coloured by their levels (hidden
// black, then a quarter, a half and three quarters of the lit colour, and clear as lit).
#include "demo/demo.h"
#include "core/globals.h"
#include "world/shroud.h"

#include <algorithm>

namespace demo
{
namespace
{
uint32_t pack(float r, float g, float b)
{
    auto c = [](float v) { return (uint32_t)(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}
} // namespace

void SHROUD_revealcamera()
{
    if (shroud <= 0 || camera.follow > 0) return;
    if (currentroom < 0 || currentroom >= MAXROOMS || !::Room[currentroom].mesh) return;
    ::SHROUD_revealaround(camera.floorface, ::Room[currentroom].mesh);
}

void SHROUD_colourvertices(::Mesh* mesh)
{
    static const float share[4] = {1.0f, 0.75f, 0.5f, 0.25f};
    for (int g = 0; g < std::clamp(mesh->maxtextures, 0, MSH_MAXGROUPS); g++)
    {
        TLVertex* vb = mesh->verticesbuffer[g];
        const uint8_t* levels = mesh->shrouded[g];
        if (!vb || !mesh->rrgb[g] || !mesh->usedvertices[g]) continue;
        auto colour = [&](TLVertex& t, int level, const float rgb[3], float specular)
        {
            level = std::clamp(level, 0, 4);
            if (level >= 4)
            {
                t.diffuse = t.specular = 0xFF000000u;
                return;
            }
            const float k = share[level];
            t.diffuse = pack(rgb[0] * k, rgb[1] * k, rgb[2] * k);
            const float s = level == 0 ? specular : 0.0f;
            t.specular = pack(s, s, s);
        };
        const int n = mesh->texvertcount[g];
        for (int i = 0; i < n; i++)
        {
            if (!mesh->usedvertices[g][i]) continue;
            const Float3& c = mesh->rrgb[g][i];
            const float rgb[3] = {c.x, c.y, c.z};
            colour(vb[i], levels ? levels[i] : 0, rgb, mesh->rspecular[g] ? mesh->rspecular[g][i].x : 0.0f);
        }
        // The vertices this frame's near-plane cut appended after the group's own.
        int extras = 0;
        const ExtraColour* e = demo::PIPE_extracolours(mesh, g, &extras);
        for (int i = 0; i < extras; i++) colour(vb[n + i], e[i].level, e[i].rgb, e[i].specular);
    }
}
} // namespace demo
