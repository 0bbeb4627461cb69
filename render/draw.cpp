// draw.cpp: the draw passes of rooms (single and multi-texture), creatures, scenery, blasts, editor
// meshes and shadows through the 3D device.
#include "render/draw.h"
#include "core/mesh.h"
#include "core/settings.h"
#include "core/blasts.h"
#include "core/creatures.h"
#include "core/globals.h"
#include "core/scenery.h"
#include "platform/device3d.h"
#include "render/gametextures.h"
#include "render/surfacestate.h"
#include "render/textures.h"
#include <algorithm>

// Submits already projected mesh groups to the 3D device. A pass sets its blend states, walks the
// mesh's groups, skips those without faces or buffers, picks a texture from the room tables or the
// type's records, and ends in DRAW_meshgroup or, for tessellated room groups, drawtessellated.
// Device states and the current texture outlive a call, so a pass sets what it relies on and puts
// back states such as depth writing that later draws expect. Each mesh pass returns the result of
// its last submitted group, or 0 when it drew nothing.
int drawmovingobjects;
int drawblendedonly;
int creaturedrawmask;
int drawcursors;
int roomobjectpass;
int drawclouds;
int drawblasts;
int renderpass;

namespace
{
// The clamp keeps group loops inside the mesh's fixed per-group arrays; a negative count gives no
// groups at all.
int groupcount(const Mesh* m)
{
    return std::clamp(m->maxtextures, 0, MSH_MAXGROUPS);
}

bool hasfaces(const Mesh* m, int g)
{
    return m->drawfacecount[g] > 0 && m->verticesbuffer[g] && m->facesbuffer[g];
}

// Makes a record's texture current; a released record draws as no texture.
void settexture(Device3D* device, const TextureRecord* t)
{
    // The record is dereferenced here, so callers test the pointer first; only the texture inside
    // it may be missing.
    PDEV_settexture(device, t->texture);
}

// Draws the tessellated copy of a group instead of its ordinary buffers. The index count is stored
// ready to use, not multiplied by three, and the caller has already checked the buffers.
int drawtessellated(Device3D* device, Mesh* m, int g, unsigned flags)
{
    return PDEV_drawindexed(device, PDEV_TRIANGLELIST, m->screentessellation[g], m->tessvertcount[g],
                            m->tessfacesbuffer[g], m->tessindexcount[g], flags);
}

// Turns an out-of-range room into -1, which callers test before indexing the texture tables; the
// room's groups are still drawn, just without a texture chosen from them.
int roomindex(int room)
{
    return (room >= 0 && room < GT_ROOMS) ? room : -1;
}

inline uint32_t withalpha(uint32_t c, int a)
{
    // Replaces the top byte and keeps the colour: 0xFF102030 with a = 0x80 becomes 0x80102030.
    // Clamping stops a larger value from losing its high bits in the shift.
    return (c & 0x00FFFFFFu) | (uint32_t)std::clamp(a, 0, 255) << 24;
}

// The second layer's alpha at a view depth: depth x 2.5, held to 0..255 before the conversion so
// a far (or broken) depth never overflows it.
inline int depthalpha(float depth)
{
    float a = depth * 2.5f;
    // The negated test also catches NaN, which fails every comparison and so becomes 0. A depth of
    // 40 gives 100, and 102 or more gives 255.
    return !(a > 0.0f) ? 0 : (a >= 255.0f ? 255 : (int)a);
}
} // namespace

// Clipped vertices share the buffer with the drawn ones, and their count is added to both totals,
// one index per clipped vertex. With 12 drawn vertices, 10 faces and 6 clipped vertices, 18
// vertices and 36 indices are submitted. Nothing is checked here, so callers run hasfaces first.
int DRAW_meshgroup(Device3D* device, Mesh* m, int g, unsigned flags)
{
    return PDEV_drawindexed(device, PDEV_TRIANGLELIST, m->verticesbuffer[g],
                            m->drawvertcount[g] + m->clipvertcount[g], m->facesbuffer[g],
                            3 * m->drawfacecount[g] + m->clipvertcount[g], flags);
}

int DRAW_renderpass()
{
    // Room passes compare this for equality with a single bit, so a value other than 0 or 1 would
    // draw no room groups.
    return renderpass;
}

namespace
{
// The texture states every room draw starts from: perspective, linear filtering, specular.
void roomstates(Device3D* device)
{
    PDEV_setstate(device, PDEV_TEXTUREPERSPECTIVE, 1);
    PDEV_setstate(device, PDEV_TEXTUREMAG, PDEV_FILTER_LINEAR);
    PDEV_setstate(device, PDEV_TEXTUREMIN, PDEV_FILTER_LINEAR);
    PDEV_setstate(device, PDEV_SPECULARENABLE, 1);
}
} // namespace

// Single-layer room pass. The texturing test sits in the loop condition, so with any value but 1
// the states are set but no group is drawn.
int DRAW_roommesh(Device3D* device, Mesh* mesh, int room)
{
    int r = roomindex(room);
    int result = 0;
    roomstates(device);
    PDEV_setstate(device, PDEV_ALPHABLENDENABLE, 0);
    int ng = groupcount(mesh);
    for (int g = 0; g < ng && texturing == 1; g++)
    {
        // Flags of 5 have bit 0 set, so such a group waits for pass 1; flags of 4 are drawn in
        // pass 0.
        if (!hasfaces(mesh, g) || (mesh->texflags[g] & 1) != DRAW_renderpass()) continue;
        SURFACE_applyflags(mesh->texflags[g], mesh, g, device);
        if (r >= 0 && roomtextures[r][g]) settexture(device, roomtextures[r][g]);
        result = DRAW_meshgroup(device, mesh, g, 0);
    }
    return result;
}

// Draws each group once with its base texture and, where a second layer is enabled, again over the
// same geometry with the second texture.
int DRAW_roommeshmultitexture(Device3D* device, Mesh* mesh, int room)
{
    int r = roomindex(room);
    int result = 0;
    roomstates(device);
    int ng = groupcount(mesh);
    for (int g = 0; g < ng && texturing == 1; g++)
    {
        if (!hasfaces(mesh, g) || (mesh->texflags[g] & 1) != DRAW_renderpass()) continue;
        // Decided once per group so both layers use the same vertices; mixing tessellated and
        // plain geometry could make their depths disagree.
        bool tess = mesh->tessellated[g] > 0 && mesh->screentessellation[g] && mesh->tessfacesbuffer[g];

        SURFACE_applyflags(mesh->texflags[g], mesh, g, device);
        // Set again after the surface flags, so linear filtering holds whatever those flags
        // selected.
        PDEV_setstate(device, PDEV_TEXTUREMIN, PDEV_FILTER_LINEAR);
        PDEV_setstate(device, PDEV_TEXTUREMAG, PDEV_FILTER_LINEAR);
        if (r >= 0 && roomtextures[r][g])
        {
            settexture(device, roomtextures[r][g]);
            PDEV_setstate(device, PDEV_TEXCOORDINDEX, 0);
        }
        if (mesh->multitexmode[g] == 2)
        {
            // Reflective: the second layer's coordinates wrap the short way round the seam.
            PDEV_setstate(device, PDEV_WRAP0, PDEV_WRAPU | PDEV_WRAPV);
            PDEV_setstate(device, PDEV_WRAP1, PDEV_WRAPU | PDEV_WRAPV);
            PDEV_setstate(device, PDEV_ADDRESSU, PDEV_ADDRESS_WRAP);
            PDEV_setstate(device, PDEV_ADDRESSV, PDEV_ADDRESS_WRAP);
            PDEV_setstate(device, PDEV_TEXTUREPERSPECTIVE, 0);
            // This later setting wins over the wrap mode above: V mirrors while U wraps.
            PDEV_setstate(device, PDEV_ADDRESSV, PDEV_ADDRESS_MIRROR);
        }
        result = tess ? drawtessellated(device, mesh, g, PDEV_DRAW_WAIT)
                      : DRAW_meshgroup(device, mesh, g, PDEV_DRAW_WAIT);

        if (mesh->multitexmode[g] > 0 && mesh->secondtex > 0)
        {
            // The second layer has its own flags. They go in before the blend states below, so for
            // mode 1 the fade's blending has the last word.
            SURFACE_applyflags(mesh->texflags2[g], mesh, g, device);
            if (mesh->multitexmode[g] == 1)
            {
                // The second layer fades in with distance: alpha 0 at the eye, full at depth 102.
                PDEV_setstate(device, PDEV_ALPHABLENDENABLE, 1);
                PDEV_setstate(device, PDEV_SRCBLEND, PDEV_BLEND_SRCALPHA);
                PDEV_setstate(device, PDEV_DESTBLEND, PDEV_BLEND_INVSRCALPHA);
                if (tess && mesh->tessrvertices[g])
                {
                    // Alpha is written into the vertices only now, after the base layer was
                    // submitted with its own alpha. Vertex k takes its depth from the view-space
                    // vertex with the same index.
                    for (int k = 0; k < mesh->tessvertcount[g]; k++)
                        mesh->screentessellation[g][k].diffuse = withalpha(
                            mesh->screentessellation[g][k].diffuse, depthalpha(mesh->tessrvertices[g][k].z));
                }
                else if (mesh->rvertices[g])
                {
                    // The smaller count keeps i within both the drawn vertices and the view-space
                    // ones: 20 drawn and 16 transformed gives 16 updates.
                    int n = std::min(mesh->drawvertcount[g], mesh->texvertcount[g]);
                    for (int i = 0; i < n; i++)
                        mesh->verticesbuffer[g][i].diffuse = withalpha(mesh->verticesbuffer[g][i].diffuse,
                                                                       depthalpha(mesh->rvertices[g][i].z));
                }
            }
            if (r >= 0 && roomtextures2[r][g])
            {
                settexture(device, roomtextures2[r][g]);
                PDEV_setstate(device, PDEV_TEXCOORDINDEX, 1);
            }
            result = tess ? drawtessellated(device, mesh, g, PDEV_DRAW_WAIT)
                          : DRAW_meshgroup(device, mesh, g, PDEV_DRAW_WAIT);
        }

        // Undoes the reflective mode's wrapping, mirroring and disabled perspective, which would
        // otherwise carry over into the next group.
        PDEV_setstate(device, PDEV_WRAP0, 0);
        PDEV_setstate(device, PDEV_WRAP1, 0);
        PDEV_setstate(device, PDEV_ADDRESSU, PDEV_ADDRESS_WRAP);
        PDEV_setstate(device, PDEV_ADDRESSV, PDEV_ADDRESS_WRAP);
        PDEV_setstate(device, PDEV_TEXTUREPERSPECTIVE, 1);
    }
    // The second layer selects coordinate set 1; later passes that never set the index need set 0
    // back.
    PDEV_setstate(device, PDEV_TEXCOORDINDEX, 0);
    return result;
}

// Unlike the room passes, this draws a group even when texturing is off or the type has no texture
// for it; only the flags and texture selection are skipped.
int DRAW_creaturemesh(Device3D* device, Mesh* mesh, int creaturetype)
{
    int result = 0;
    PDEV_setstate(device, PDEV_ALPHABLENDENABLE, 0);
    PDEV_setstate(device, PDEV_SPECULARENABLE, 1);
    // Type 0 and out-of-range types give null, which the test in the loop checks before reading
    // any field.
    const CreatureStatics* type =
        (creaturetype >= 1 && creaturetype < CREATURE_MAXTYPES) ? &creaturestatics[creaturetype] : nullptr;
    int ng = groupcount(mesh);
    for (int g = 0; g < ng; g++)
    {
        if (!hasfaces(mesh, g)) continue;
        if (texturing == 1 && type && g < std::min(type->notextures, CREATURE_MAXTEXTURES) &&
            type->texturehandles[g])
        {
            SURFACE_applyflags(type->textureflags[g], mesh, g, device);
            settexture(device, type->texturehandles[g]);
        }
        result = DRAW_meshgroup(device, mesh, g, PDEV_DRAW_WAIT);
    }
    return result;
}

int DRAW_scenerymesh(Device3D* device, Mesh* mesh, int scenerytype)
{
    // Not const, because drawing advances the type's animation frame.
    SceneryType* type =
        (scenerytype >= 1 && scenerytype < SCENERY_MAXTYPES) ? &scenerystatics[scenerytype] : nullptr;
    const int textures = type ? std::min(type->textures, SCENERY_MAXTEXTURES) : 0;
    int result = 0;
    PDEV_setstate(device, PDEV_TEXTUREMAG, PDEV_FILTER_LINEAR);
    PDEV_setstate(device, PDEV_TEXTUREMIN, PDEV_FILTER_LINEAR);
    PDEV_setstate(device, PDEV_ALPHABLENDENABLE, 1);
    PDEV_setstate(device, PDEV_SRCBLEND, PDEV_BLEND_SRCALPHA);
    PDEV_setstate(device, PDEV_DESTBLEND, PDEV_BLEND_INVSRCALPHA);
    // Half-transparent scenery must not fill the depth buffer, or it would hide things drawn
    // behind it later. Depth writing is turned back on after the loop.
    PDEV_setstate(device, PDEV_ZWRITEENABLE, 0);
    int ng = groupcount(mesh);
    for (int g = 0; g < ng; g++)
    {
        if (!mesh->verticesbuffer[g]) continue;
        int n = mesh->drawvertcount[g] + mesh->clipvertcount[g];
        // Sets about half opacity (128 of 255) on drawn and clipped vertices alike. The change
        // stays in the mesh, and it is made even for groups the next test skips.
        for (int i = 0; i < n; i++)
            mesh->verticesbuffer[g][i].diffuse = withalpha(mesh->verticesbuffer[g][i].diffuse, 0x80);
        if (!hasfaces(mesh, g) || texturing != 1) continue;
        if (type && type->texframe > 0)
        {
            // An animated type shows the texture of its current frame, which steps once per group.
            const int f = type->texframe;
            if (f < textures && type->texturehandles[f]) settexture(device, type->texturehandles[f]);
            // Frames run from 1 to frames and wrap to 1: with 3 frames, 1, 2, 3, 1. The counter
            // belongs to the type, so all objects of that type share it, and a mesh with two drawn
            // groups moves it on by two.
            type->texframe = f + 1 > type->frames ? 1 : f + 1;
        }
        else if (type && g < textures && type->texturehandles[g])
            settexture(device, type->texturehandles[g]);
        result = DRAW_meshgroup(device, mesh, g, PDEV_DRAW_WAIT);
    }
    PDEV_setstate(device, PDEV_ZWRITEENABLE, 1);
    return result;
}

TextureRecord* DRAW_bodyparttexture(int creaturetype, int group, int groups)
{
    // Tested before the creature type, so the last group takes the blood texture even for an
    // invalid type. A mesh with one group uses nothing else.
    if (group == groups - 1) return bloodtexture;
    // The creature type keeps at most ten textures while a mesh has up to thirty groups.
    if (creaturetype < 1 || creaturetype >= CREATURE_MAXTYPES || group < 0) return nullptr;
    const CreatureStatics& t = creaturestatics[creaturetype];
    if (group >= std::min(t.notextures, CREATURE_MAXTEXTURES)) return nullptr;
    return t.texturehandles[group];
}

int DRAW_blastmesh(Device3D* device, Mesh* mesh, int blasttype, int blast)
{
    // Leaves before touching any device state, so an invalid type has no side effects.
    if (blasttype < 0 || blasttype >= BLAST_MAXTYPES) return 0;
    const BlastStatics& type = blaststatics[blasttype];
    const Blast* b = (blast >= 0 && blast < BLAST_MAXBLASTS) ? &blasts[blast] : nullptr;
    int result = 0;
    // Additive blending: the source, scaled by its alpha, is added to the frame, so it can only
    // brighten.
    if (type.blend == 1.0f)
    {
        PDEV_setstate(device, PDEV_ZWRITEENABLE, 0);
        PDEV_setstate(device, PDEV_ALPHABLENDENABLE, 1);
        PDEV_setstate(device, PDEV_SRCBLEND, PDEV_BLEND_SRCALPHA);
        PDEV_setstate(device, PDEV_DESTBLEND, PDEV_BLEND_ONE);
    }
    else if (type.blend == 2.0f)
    {
        PDEV_setstate(device, PDEV_ZWRITEENABLE, 0);
        PDEV_setstate(device, PDEV_ALPHABLENDENABLE, 1);
        PDEV_setstate(device, PDEV_SRCBLEND, PDEV_BLEND_ZERO);
        PDEV_setstate(device, PDEV_DESTBLEND, PDEV_BLEND_SRCCOLOR);
    }
    else
        PDEV_setstate(device, PDEV_ALPHABLENDENABLE, 0);
    PDEV_setstate(device, PDEV_SPECULARENABLE, 1);
    int ng = groupcount(mesh);
    for (int g = 0; g < ng; g++)
    {
        if (!hasfaces(mesh, g)) continue;
        TextureRecord* t = nullptr;
        if (type.kind == 1)
        {
            // Every group of a part names its texture, even a missing one: left alone, the
            // texture of whatever was drawn before (the player's creature, as a rule) would
            // colour the part.
            if (networked == 0 && b)
            {
                t = DRAW_bodyparttexture(b->bodytype, g, ng);
                if (!t) PDEV_settexture(device, nullptr);
            }
        }
        else if (b)
        {
            // Blast frames count from 1 while the texture array counts from 0: frame 1 uses entry
            // 0. Frame 0 gives -1, fails the range test and leaves the current texture in place.
            int stage = b->texframe - 1;
            if (stage >= 0 && stage < std::min(type.textures, BLAST_MAXTEXTURES))
                t = type.texturehandles[stage];
        }
        if (t) settexture(device, t);
        result = DRAW_meshgroup(device, mesh, g, PDEV_DRAW_WAIT);
    }
    // Needed after the two blended modes; for an opaque blast it changes nothing.
    PDEV_setstate(device, PDEV_ZWRITEENABLE, 1);
    return result;
}

// Sets no states and no texture, so editor meshes take on whatever the previous draw left on the
// device.
int DRAW_editormesh(Device3D* device, Mesh* mesh)
{
    if (!editormode) return 0;
    int result = 0;
    int ng = groupcount(mesh);
    for (int g = 0; g < ng; g++)
        if (hasfaces(mesh, g)) result = DRAW_meshgroup(device, mesh, g, PDEV_DRAW_WAIT);
    return result;
}

int DRAW_shadowmesh(Device3D* device, Mesh* mesh)
{
    if (!shadows) return 0;
    int result = 0;
    // Darkens by multiplying the frame with the shadow's colour, the same blend as blast mode 2,
    // so white areas of the texture leave the ground untouched.
    PDEV_setstate(device, PDEV_ALPHABLENDENABLE, 1);
    PDEV_setstate(device, PDEV_SRCBLEND, PDEV_BLEND_ZERO);
    PDEV_setstate(device, PDEV_DESTBLEND, PDEV_BLEND_SRCCOLOR);
    PDEV_setstate(device, PDEV_SPECULARENABLE, 1);
    int ng = groupcount(mesh);
    for (int g = 0; g < ng; g++)
    {
        if (!hasfaces(mesh, g)) continue;
        if (shadowtexture) settexture(device, shadowtexture);
        result = DRAW_meshgroup(device, mesh, g, PDEV_DRAW_WAIT);
    }
    return result;
}
