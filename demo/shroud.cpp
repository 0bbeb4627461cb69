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
        // The vertices a cut made this frame keep the lit colours the cut gave them: they have
        // no level of their own.
        for (int i = 0; i < mesh->texvertcount[g]; i++)
        {
            if (!mesh->usedvertices[g][i]) continue;
            const int level = levels ? std::min<int>(levels[i], 4) : 0;
            const Float3& c = mesh->rrgb[g][i];
            if (level >= 4)
            {
                vb[i].diffuse = vb[i].specular = 0xFF000000u;
                continue;
            }
            const float k = share[level];
            vb[i].diffuse = pack(c.x * k, c.y * k, c.z * k);
            const float s = level == 0 && mesh->rspecular[g] ? mesh->rspecular[g][i].x : 0.0f;
            vb[i].specular = pack(s, s, s);
        }
    }
}
} // namespace demo
