// clouds.cpp: the cloud layer: the shared cloud mesh, the reader of "clouds.txt", the drift and
// texture morph of each frame, and the draw.
#include "world/clouds.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/ascmesh.h"
#include "core/files.h"
#include "core/globals.h"
#include "core/meshnormals.h"
#include "core/oswin.h"
#include "core/settings.h"
#include "core/timer.h"
#include "core/viewer.h"
#include "platform/device3d.h"
#include "render/pipeline.h"
#include "render/textures.h"

// Fills three tables from a world's text file in the order targets, types, clouds, because a type
// names targets by number and a field names a type. CLOUDS_loadtypetextures comes after that read:
// it gives each type a texture and, where size and format fit, copies its pixels into the working
// image. CLOUDS_updateclouds then moves the clouds and steps at most one type a call:
// CLOUDS_morphtype changes the working image and CLOUDS_writetexture copies it to the texture.
// CLOUDS_drawclouds reshapes the one shared mesh for each cloud in turn.
uint8_t* cloudtargets[CLOUDS_MAXTARGETS];
int noofcloudtargets;
CloudType cloudtypes[CLOUDS_MAXTYPES];
int noofcloudtypes;
CloudStatic cloudstatics[2];
Cloud clouds[CLOUDS_MAXCLOUDS];
int noofclouds;
int cloudtypecounter;
int cloud565;
int cloudsread;

namespace
{
// The index is the value kept in Cloud::direction, and CLOUDS_updateclouds tests ranges of it, so
// the order has to stay clockwise from north.
const char* const DIRECTIONS[8] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};

// The label is read and dropped without a comparison, so the file is parsed by position alone and
// its entries must keep their order.
int readlabelled(FILE* f, int fallback)
{
    char label[FILE_TOKENSIZE];
    FILE_readtoken(f, label);
    int v = fallback;
    FILE_readint(f, &v);
    return v;
}

// One target: the word, the name, and its image (zero-filled where the file gives less).
void readtarget(FILE* f, bool keep)
{
    char word[FILE_TOKENSIZE], name[FILE_TOKENSIZE];
    FILE_readtoken(f, word);
    FILE_readtoken(f, name);
    if (!keep) return;
    uint8_t* block = static_cast<uint8_t*>(oswin_malloc("CloudTarget", CLOUDS_TARGETBYTES));
    if (!block) return;
    memset(block, 0, CLOUDS_TARGETBYTES);
    const std::string path = std::string("data\\clouds\\") + name + ".raw";
    size_t got = FILE_readbinary(path.c_str(), block, CLOUDS_TARGETBYTES);
    // The morph steps toward the target: without the image it steps toward black, not the heap.
    if (got < (size_t)CLOUDS_TARGETBYTES)
        LOG_printf("\n WARNING : cloud target %s has %d of %d bytes", path.c_str(), (int)got,
                   CLOUDS_TARGETBYTES);
    cloudtargets[noofcloudtargets++] = block;
}

// One type: its blend word, its target numbers (1 to the target count; another leaves the slot
// unused).
void readtype(FILE* f, bool keep)
{
    char word[FILE_TOKENSIZE], blend[FILE_TOKENSIZE];
    FILE_readtoken(f, word);
    FILE_readtoken(f, blend);
    FILE_readtoken(f, word);
    int numbers[4] = {0, 0, 0, 0};
    for (int& n : numbers) FILE_readint(f, &n);
    if (!keep) return;
    CloudType& t = cloudtypes[noofcloudtypes];
    // Clearing the record also clears its texture pointer, so CLOUDS_deletetypetextures must have
    // given the old textures back before a new read.
    t = CloudType{};
    t.blend = strcmp(blend, "black") == 0 ? 0 : 1;
    t.countdown = 1;
    t.sysaddress = static_cast<uint8_t*>(oswin_malloc("cloud SysAddress", CLOUDS_PIXELS * 4));
    if (t.sysaddress) memset(t.sysaddress, 0, CLOUDS_PIXELS * 4);
    for (int k = 0; k < 4; k++)
    {
        // File numbers start at 1 and stored ones at 0: with 3 targets, 3 is stored as 2, while 0
        // or 4 leaves the slot at CLOUDS_NOTARGET.
        if (numbers[k] >= 1 && numbers[k] <= noofcloudtargets)
            t.targets[k] = (uint8_t)(numbers[k] - 1);
        else
        {
            LOG_printf("\n WARNING : cloud type %d names target %d of %d, slot unused", noofcloudtypes + 1,
                       numbers[k], noofcloudtargets);
            t.targets[k] = CLOUDS_NOTARGET;
        }
    }
    noofcloudtypes++;
}

// One field and its clouds.
void readfield(FILE* f)
{
    // Each declarator is evaluated before the next, so the eight values are read in file order; as
    // arguments of one call their order would not be fixed.
    int count = readlabelled(f, 0), height = readlabelled(f, 0), x0 = readlabelled(f, 0),
        z0 = readlabelled(f, 0), sx = readlabelled(f, 0), sz = readlabelled(f, 0), nx = readlabelled(f, 0),
        nz = readlabelled(f, 0);
    char label[FILE_TOKENSIZE], word[FILE_TOKENSIZE];
    FILE_readtoken(f, label);
    FILE_readtoken(f, word);
    int direction = -1;
    for (int d = 0; d < 8; d++)
        if (strcmp(word, DIRECTIONS[d]) == 0) direction = d;
    float speed = 0;
    FILE_readtoken(f, label);
    FILE_readfloat(f, &speed);
    FILE_readtoken(f, label);
    FILE_readtoken(f, word);
    const bool spin = strcmp(word, "on") == 0;
    int type = readlabelled(f, 0);

    // A cell of no size would divide the positions by zero.
    if (nx < 1 || nz < 1 || sx < 1 || sz < 1)
    {
        LOG_printf("\n WARNING : cloud field of %d x %d cells of %d x %d makes no clouds", nx, nz, sx, sz);
        return;
    }
    if (type < 1 || type > noofcloudtypes)
    {
        LOG_printf("\n WARNING : cloud field of type %d (of %d types) makes no clouds", type, noofcloudtypes);
        return;
    }
    const long long w = (long long)nx * sx, d = (long long)nz * sz;
    // There are no more clouds than cells: a count of 50 in a field of 4 x 5 cells makes 20, and a
    // negative count makes none.
    long long c = std::min<long long>(count, (long long)nx * nz);
    for (long long i = 0; i < c; i++)
    {
        if (noofclouds + 1 >= CLOUDS_MAXCLOUDS)
        {
            LOG_printf("\n WARNING : more than %d clouds, the rest dropped", CLOUDS_MAXCLOUDS - 1);
            return;
        }
        Cloud& cl = clouds[++noofclouds];
        cl = Cloud{};
        cl.mesh = 1;
        cl.type = type - 1;
        if (cloudtrace) LOG_printf("\n creating cloud type= %d", type - 1);
        cl.position[1] = (float)(height + (rand() % 5) * 10 - 25);
        cl.halfx = (float)sx * 0.5f;
        cl.halfz = (float)sz * 0.5f;
        cl.direction = direction;
        cl.speed = speed;
        cl.xmin = (float)x0;
        cl.xmax = (float)(x0 + w);
        // The field reaches from z0 toward smaller z, so z0 is the upper bound: z0 = 500 with 4
        // cells of 100 spans 100 to 500.
        cl.zmin = (float)(z0 - d);
        cl.zmax = (float)z0;
        cl.mirror = spin ? rand() % 4 : 0;
        cl.position[0] = (float)(x0 + rand() % w + sx / 2);
        cl.position[2] = (float)(z0 - sz / 2 - rand() % d);
    }
}
} // namespace

// The loaded mesh gives the vertex count for the store, and the positions are copied into it
// before a draw can overwrite them. If the store cannot be allocated, CLOUDS_drawclouds draws
// nothing.
void CLOUDS_loadcloudmesh()
{
    CloudStatic& s = cloudstatics[1];
    LOG_printf("\nREAD_loaddata...");
    READ_loaddata("data\\clouds\\asc\\cloud1.asc", &s.mesh);
    LOG_printf("\nOSWINCLOUDS_msh_allocatecloudmemory...");
    s.meshverts = static_cast<Float3*>(
        oswin_malloc("cloudstatics meshverts", sizeof(Float3) * (size_t)(s.mesh.noofvertices + 1)));
    LOG_printf("\nMSH_getnormals...");
    MSH_getnormals(&s.mesh);
    MSH_setvertexbufferuvs(&s.mesh);
    if (s.meshverts && s.mesh.vertices)
        std::copy(s.mesh.vertices, s.mesh.vertices + s.mesh.noofvertices, s.meshverts);
    LOG_printf("\nok.");
}

void CLOUDS_freecloudmesh()
{
    CloudStatic& s = cloudstatics[1];
    LOG_printf("\ncloud mesh MSH_meshfree...");
    MSH_meshfree(&s.mesh);
    LOG_printf("\ncloud mesh OSWINCLOUDS_msh_allocatecloudmemoryfree...");
    if (s.meshverts) oswin_free(s.meshverts);
    s.meshverts = nullptr;
    LOG_printf("\ncloud mesh MSH_getnormalsfree...");
    MSH_getnormalsfree(&s.mesh);
    LOG_printf("\nok.");
}

// Frees the old targets and types, then reads three counted lists. The target and type readers
// take in a surplus record whole before dropping it, since nothing here searches for the start of
// the next list.
void CLOUDS_readclouds()
{
    CLOUDS_freeclouds();
    noofclouds = 0;
    cloudsread = 1;
    const std::string path = std::string("data\\World\\") + worldname + "\\clouds.txt";
    FILE* f = FILE_opentext(path.c_str());
    if (!f)
    {
        LOG_printf("\n WARNING : Cant find clouds %s", path.c_str());
        return;
    }
    char label[FILE_TOKENSIZE];
    int targets = readlabelled(f, 0);
    if (targets > CLOUDS_MAXTARGETS)
        LOG_printf("\n WARNING : %s lists %d cloud targets, %d kept", path.c_str(), targets,
                   CLOUDS_MAXTARGETS);
    for (int i = 0; i < targets; i++) readtarget(f, i < CLOUDS_MAXTARGETS);
    // Without targets the types are not read, and without types the fields are not, so an empty
    // first list leaves the world without clouds.
    int types = targets > 0 ? readlabelled(f, 0) : 0;
    if (types > CLOUDS_MAXTYPES)
        LOG_printf("\n WARNING : %s lists %d cloud types, %d kept", path.c_str(), types, CLOUDS_MAXTYPES);
    for (int i = 0; i < types; i++) readtype(f, i < CLOUDS_MAXTYPES);
    int fields = types > 0 ? readlabelled(f, 0) : 0;
    for (int i = 0; i < fields; i++) readfield(f);
    (void)label;
    fclose(f);
}

void CLOUDS_freetargets()
{
    for (int i = 0; i < CLOUDS_MAXTARGETS; i++)
    {
        if (cloudtargets[i]) oswin_free(cloudtargets[i]);
        cloudtargets[i] = nullptr;
    }
    noofcloudtargets = 0;
}

// Leaves the textures to CLOUDS_deletetypetextures. The table is walked in full because
// CLOUDS_loadtypetextures may have set the count to 0 while working images still exist.
void CLOUDS_freetypes()
{
    for (CloudType& t : cloudtypes)
    {
        if (t.sysaddress) oswin_free(t.sysaddress);
        t.sysaddress = nullptr;
    }
    noofcloudtypes = 0;
}

void CLOUDS_freeclouds()
{
    CLOUDS_freetargets();
    CLOUDS_freetypes();
}

// A call moves each colour byte by at most 1 toward the target, so a byte that is 100 away needs
// at least 100 calls for this type. With 4 types that is about 400 calls of CLOUDS_updateclouds.
void CLOUDS_morphtype(int t)
{
    if (t < 0 || t >= noofcloudtypes) return;
    CloudType& ty = cloudtypes[t];
    if (!ty.sysaddress) return;
    if (--ty.countdown <= 0)
    {
        ty.countdown = rand() % 200 + 1;
        int slot = rand() % 4;
        // A repeated slot moves on to the next, 3 going round to 0, so every pick changes the
        // target slot.
        if (slot == ty.slot) slot = (slot + 1) & 3;
        ty.slot = slot;
    }
    int moved = 0;
    const int target = ty.targets[ty.slot & 3];
    // CLOUDS_NOTARGET is 255, above any count the target table allows, so an unused slot moves
    // nothing and the test after the loops asks for another slot on the next call.
    if (target < noofcloudtargets && cloudtargets[target])
    {
        const uint8_t* want = cloudtargets[target];
        // Steps are written straight into this image, so the left and upper neighbours read below
        // already hold this call's values, the right and lower ones those from before it.
        uint8_t* w = ty.sysaddress;
        for (int y = 0; y < CLOUDS_SIDE; y++)
            for (int x = 0; x < CLOUDS_SIDE; x++)
            {
                const int p = y * CLOUDS_SIDE + x;
                // Border pixels lack a neighbour on some side; they skip the hold test, which
                // keeps its reads inside the image.
                const bool inner = x > 0 && x < CLOUDS_SIDE - 1 && y > 0 && y < CLOUDS_SIDE - 1;
                for (int c = 0; c < 3; c++)
                {
                    uint8_t& cur = w[4 * p + c];
                    const uint8_t goal = want[3 * p + c];
                    if (cur == goal) continue;
                    if (inner)
                    {
                        const uint8_t n[4] = {w[4 * (p - 1) + c], w[4 * (p + 1) + c],
                                              w[4 * (p - CLOUDS_SIDE) + c], w[4 * (p + CLOUDS_SIDE) + c]};
                        // Dark holes and bright cores of the cloud hold while their neighbours do.
                        auto all = [&](auto test) { return std::all_of(n, n + 4, test); };
                        // A byte of 5 with neighbours 0, 3, 8 and 9 stays at 5 even if its goal is
                        // 200. Once a neighbour reaches 10 it starts to rise, so a dark area fills
                        // from its edge inward.
                        if (goal > cur && cur < 10 && all([](uint8_t v) { return v < 10; })) continue;
                        if (goal < cur && cur > 180 && all([](uint8_t v) { return v > 180; })) continue;
                    }
                    cur = goal > cur ? cur + 1 : cur - 1;
                    moved++;
                }
            }
    }
    // Fewer than 10 byte steps counts as arrived, and held pixels add no step. The next call then
    // picks a new slot.
    if (moved < 10) ty.countdown = 1;
    if (cloud565) CLOUDS_writetexture(t);
}

void CLOUDS_writetexture(int t)
{
    if (t < 0 || t >= CLOUDS_MAXTYPES) return;
    CloudType& ty = cloudtypes[t];
    if (!ty.sysaddress || !ty.texture || !ty.texture->texture) return;
    Texture3D* tex = ty.texture->texture;
    int w = 0, h = 0;
    PDEV_TextureFormat format{};
    PDEV_texturesize(tex, &w, &h, &format);
    // The working image is 64 x 64: a texture of another size is not written.
    if (w != CLOUDS_SIDE || h != CLOUDS_SIDE || format != PDEV_TEX_RGB565) return;
    void* pixels = nullptr;
    int pitch = 0;
    if (PDEV_locktexture(tex, &pixels, &pitch) != PDEV_OK) return;
    // Texture rows are found through the pitch, which is in bytes and may exceed the 128 bytes of
    // 64 pixels; the working rows are 256 bytes apart.
    for (int y = 0; y < CLOUDS_SIDE; y++)
        PIXEL_rgbxto565(ty.sysaddress + 4 * CLOUDS_SIDE * y,
                        reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(pixels) + (size_t)pitch * y),
                        CLOUDS_SIDE);
    PDEV_unlocktexture(tex);
}

// Must follow CLOUDS_readclouds, which sets the type count, the blend and the working images used
// here. A morph starts from the texture's own picture when that has been copied into the working
// image.
void CLOUDS_loadtypetextures()
{
    for (int t = 0; t < noofcloudtypes; t++)
    {
        CloudType& ty = cloudtypes[t];
        ty.texture =
            TEX_gettexture(ty.blend == 1 ? "data\\clouds\\black0.bmp" : "data\\clouds\\white0.bmp", 1);
        Texture3D* tex = ty.texture ? ty.texture->texture : nullptr;
        void* pixels = nullptr;
        int pitch = 0;
        if (!tex || PDEV_locktexture(tex, &pixels, &pitch) != PDEV_OK)
        {
            LOG_printf("\n cloud texture lock failed: no cloud morphs");
            // Types loaded before the failure keep their textures, which CLOUDS_deletetypetextures
            // still finds because it ignores the count. The clouds stay in their table and are
            // still drawn.
            noofcloudtypes = 0;
            return;
        }
        LOG_printf("\n cool lock");
        ty.texturememory = static_cast<uint16_t*>(pixels);
        int w = 0, h = 0;
        PDEV_TextureFormat format{};
        PDEV_texturesize(tex, &w, &h, &format);
        // One flag serves all types, so the last texture decides it; CLOUDS_writetexture tests
        // each texture's own format again before it writes.
        cloud565 = format == PDEV_TEX_RGB565;
        if (cloudtrace)
        {
            const bool f565 = cloud565 != 0;
            LOG_printf("\n\t\t\t\tCloud format = %d BPP", f565 ? 16 : 32);
            LOG_printf("\n\t\t\t\t\tR mask = %X ", f565 ? 0xF800u : 0xFF0000u);
            LOG_printf("\n\t\t\t\t\tG mask = %X ", f565 ? 0x7E0u : 0xFF00u);
            LOG_printf("\n\t\t\t\t\tB mask = %X ", f565 ? 0x1Fu : 0xFFu);
        }
        // The working image is 64 x 64: another size is neither read nor written.
        if (w != CLOUDS_SIDE || h != CLOUDS_SIDE)
            LOG_printf("\n cloud type %d texture is %d x %d, not morphed", t + 1, w, h);
        else if (cloud565 && ty.sysaddress)
            for (int y = 0; y < CLOUDS_SIDE; y++)
                PIXEL_565torgbx(
                    reinterpret_cast<const uint16_t*>(static_cast<uint8_t*>(pixels) + (size_t)pitch * y),
                    ty.sysaddress + 4 * CLOUDS_SIDE * y, CLOUDS_SIDE);
        PDEV_unlocktexture(tex);
        ty.countdown = 1;
    }
}

void CLOUDS_deletetypetextures()
{
    for (CloudType& ty : cloudtypes)
    {
        if (ty.texture) TEX_deletetexture(ty.texture);
        ty.texture = nullptr;
        ty.texturememory = nullptr;
    }
}

void CLOUDS_updateclouds()
{
    if (noofcloudtypes > 0)
    {
        cloudtypecounter++;
        if (cloudtypecounter >= noofcloudtypes) cloudtypecounter = 0;
        if (currentscreen == 0) CLOUDS_morphtype(cloudtypecounter);
    }
    for (int i = 1; i <= noofclouds && i < CLOUDS_MAXCLOUDS; i++)
    {
        Cloud& c = clouds[i];
        const int d = c.direction;
        if (d >= 0)
        {
            // East covers NE, E and SE, and the tests below work alike, so a diagonal matches two
            // of them. It moves the full speed on both axes: speed 2 toward NE adds 2 to x and 2
            // to z.
            if (d >= 1 && d <= 3) c.position[0] += c.speed;
            if (d >= 5 && d <= 7) c.position[0] -= c.speed;
            if (d == 7 || d == 0 || d == 1) c.position[2] += c.speed;
            if (d >= 3 && d <= 5) c.position[2] -= c.speed;
            // A cloud that passes a bound is put on the opposite one and its overshoot is dropped:
            // at 403 in a field from 0 to 400 it goes to 0.
            if (c.position[0] > c.xmax)
                c.position[0] = c.xmin;
            else if (c.position[0] < c.xmin)
                c.position[0] = c.xmax;
            if (c.position[2] > c.zmax)
                c.position[2] = c.zmin;
            else if (c.position[2] < c.zmin)
                c.position[2] = c.zmax;
        }
        // Fade gains 1 for every 6 units of |z|, in world coordinates and not measured from the
        // viewer: z = -900 gives 150, and from 1530 on it stays at 255.
        float f = std::fabs(std::trunc(c.position[2] * 0.16666667f));
        c.fade = f > 255.0f ? 255 : (int)f;
    }
}

// The mesh is shared, so each cloud is placed, projected and drawn before the next one overwrites
// the vertices. Depth writes are off meanwhile, so one cloud's depth does not block another, and
// they are turned on again at the end.
void CLOUDS_drawclouds(Device3D* device, int cx, int cy)
{
    CloudStatic& s = cloudstatics[1];
    Mesh& m = s.mesh;
    if (!device || !s.meshverts || !m.vertices) return;
    const Viewer* v = &viewer[std::clamp((int)playerno, 0, MAXVIEWERS - 1)];
    PDEV_setstate(device, PDEV_ZWRITEENABLE, 0);
    for (int i = 1; i <= noofclouds && i < CLOUDS_MAXCLOUDS; i++)
    {
        const Cloud& c = clouds[i];
        if (c.type < 0 || c.type >= CLOUDS_MAXTYPES) continue;
        const CloudType& t = cloudtypes[c.type];
        const float fx = (c.mirror & 2) ? -c.halfx : c.halfx, fz = (c.mirror & 1) ? -c.halfz : c.halfz;
        for (int k = 0; k < m.noofvertices; k++)
            m.vertices[k] = {s.meshverts[k].x * fx + c.position[0], s.meshverts[k].y + c.position[1],
                             s.meshverts[k].z * fz + c.position[2]};
        PIPE_viewtransform(&m, v);
        PIPE_cullbackfaces(&m);
        PIPE_setwhitecolours(&m);
        PIPE_projectvertices((float)cx, (float)cy, &m);
        PDEV_setstate(device, PDEV_SPECULARENABLE, 1);
        PDEV_setstate(device, PDEV_ALPHABLENDENABLE, 1);
        uint32_t diffuse, specular;
        if (t.blend == 1)
        {
            // The frame is multiplied by the cloud's colour, so white leaves it unchanged. The
            // specular colour adds the fade on top of the texture, and at fade 255 the cloud is
            // white and has vanished.
            PDEV_setstate(device, PDEV_SRCBLEND, PDEV_BLEND_ZERO);
            PDEV_setstate(device, PDEV_DESTBLEND, PDEV_BLEND_SRCCOLOR);
            diffuse = 0xFFFFFFFFu;
            specular = 0xFF000000u | (uint32_t)c.fade * 0x010101u;
        }
        else
        {
            PDEV_setstate(device, PDEV_SRCBLEND, PDEV_BLEND_SRCALPHA);
            PDEV_setstate(device, PDEV_DESTBLEND, PDEV_BLEND_ONE);
            // This kind adds its colour to the frame, so it vanishes by going dark: fade 0 gives
            // grey 255, and fade 255 gives 0, which adds nothing.
            uint32_t g = (uint32_t)(255.0f * (1.0f - (float)c.fade / 255.0f));
            diffuse = 0xFF000000u | g * 0x010101u;
            specular = 0xFF000000u;
        }
        PDEV_settexture(device, t.texture ? t.texture->texture : nullptr);
        for (int g = 0; g < std::clamp(m.maxtextures, 0, MSH_MAXGROUPS); g++)
        {
            if (m.texvertcount[g] <= 0 || !m.verticesbuffer[g] || m.drawfacecount[g] <= 0) continue;
            for (int k = 0; k < m.drawvertcount[g]; k++)
            {
                m.verticesbuffer[g][k].diffuse = diffuse;
                m.verticesbuffer[g][k].specular = specular;
            }
            PDEV_drawindexed(device, PDEV_TRIANGLELIST, m.verticesbuffer[g], m.drawvertcount[g],
                             m.facesbuffer[g], 3 * m.drawfacecount[g], 0);
        }
    }
    PDEV_setstate(device, PDEV_ZWRITEENABLE, 1);
}
