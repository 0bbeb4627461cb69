// textures.cpp: the texture list, its lookup by name, the default-texture fallback, holder
// counting, protect marks and the making of device textures from bitmap files.
#include "render/textures.h"
#include "core/oswin.h"
#include "core/settings.h"
#include "platform/device3d.h"
#include "core/files.h"
#include "platform/system.h"
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <strings.h>

TextureSlot texturelist[MAXTEXTURES];
TextureRecord* fallbacktexture = nullptr;
Device3D* d3ddevice = nullptr;

namespace
{
TextureRecord records[MAXTEXTURERECORDS];
std::string namingfile; // the list that names the textures asked for, for their warnings
int nextrecord = 0;     // where the search for a free record starts: freed records are reused last

// What our 3D device makes: plain 16-bit RGB565 and plain 32-bit RGB (its alpha byte unused).
const TexFormat deviceformats[] = {
    {16, 0, 1, 0, 0, 0, 0, {0xF800, 0x07E0, 0x001F, 0}, PDEV_TEX_RGB565},
    {32, 0, 1, 0, 0, 0, 0, {0x00FF0000, 0x0000FF00, 0x000000FF, 0}, PDEV_TEX_ARGB8888},
};
const TexFormat* formats = deviceformats;
int nformats = 2;

const char* defaultname()
{
    return textures3dfx ? "data\\textures\\3dfx\\default.bmp" : "data\\textures\\default.bmp";
}

// The record a pointer names when it is one of ours and holds a texture, else null.
TextureRecord* liverecord(TextureRecord* t)
{
    uintptr_t p = (uintptr_t)t, lo = (uintptr_t)&records[0], hi = (uintptr_t)&records[MAXTEXTURERECORDS];
    if (p < lo || p >= hi || (p - lo) % sizeof(TextureRecord) != 0) return nullptr;
    return t->inuse ? t : nullptr;
}

TextureRecord* newrecord()
{
    for (int k = 0; k < MAXTEXTURERECORDS; k++)
    {
        int i = (nextrecord + k) % MAXTEXTURERECORDS;
        if (!records[i].inuse)
        {
            nextrecord = (i + 1) % MAXTEXTURERECORDS;
            TextureRecord* r = &records[i];
            uint32_t gen = r->generation + 1;
            *r = TextureRecord{};
            r->generation = gen;
            r->slot = -1;
            r->inuse = 1;
            return r;
        }
    }
    return nullptr;
}

// Releases everything a record holds and returns it to the pool.
void freerecord(TextureRecord* r)
{
    TEX_deletebitmap(r);
    TEX_releasetexturerecord(r);
    if (r->slot >= 0 && texturelist[r->slot].texture == r) texturelist[r->slot].texture = nullptr;
    r->slot = -1;
    r->holders = 0;
    r->device = nullptr;
    r->inuse = 0;
}

int findslot(const char* name)
{
    for (int i = 0; i < MAXTEXTURES; i++)
        if (texturelist[i].texture && strcasecmp(texturelist[i].name, name) == 0) return i;
    return -1;
}

// One more holder of a texture handed out (fallbacktexture included).
TextureRecord* handout(TextureRecord* t)
{
    if (TextureRecord* r = liverecord(t)) r->holders++;
    return t;
}

// The lookup and load, on a name already cut to fit a slot. `name` is rewritten to the default
// texture's name when the file is missing.
TextureRecord* gettexture(char* name, int force)
{
    for (int attempt = 0; attempt < 2; attempt++)
    {
        if (!force || attempt > 0)
        {
            int s = findslot(name);
            if (s >= 0)
            {
                if (texturetrace) LOG_printf("\n texture %s is already at position %d", name, s);
                return handout(texturelist[s].texture);
            }
        }
        FILE* f = PSYS_fopen(name, "rb");
        if (f)
        {
            std::fclose(f);
            break;
        }
        if (texturetrace) LOG_printf("\n WARNING : Cant find texture %s", name);
        if (namingfile.empty())
            FILE_namefile(name, "is missing; the default texture is drawn");
        else
            FILE_namefile(name,
                          ("is missing (named by " + namingfile + "); the default texture is drawn").c_str());
        if (attempt > 0 || strcasecmp(name, defaultname()) == 0) return handout(fallbacktexture);
        // The default texture is looked up even with force 1, so every missing texture shares it.
        std::snprintf(name, TEX_NAMELEN, "%s", defaultname());
    }

    TextureRecord* rec = nullptr;
    if (TEX_loadbitmaprecord(name, &rec) != TEX_S_OK || !rec)
    {
        if (texturetrace) LOG_printf("\n tex duff create");
        FILE_namefile(name, "is empty or not a bitmap; the default texture is drawn");
        return handout(fallbacktexture);
    }
    rec->device = d3ddevice;
    if (ChooseTexture(rec) != TEX_S_OK)
    {
        if (texturetrace) LOG_printf("\n tex duff restore");
        FILE_namefile(name, "is refused by the device; the default texture is drawn");
        freerecord(rec);
        return handout(fallbacktexture);
    }
    if (texturetrace) LOG_printf("\n tex loaded");
    rec->holders = 1;
    for (int i = 0; i < MAXTEXTURES; i++)
    {
        if (!texturelist[i].texture)
        {
            std::snprintf(texturelist[i].name, TEX_NAMELEN, "%s", name);
            texturelist[i].texture = rec;
            texturelist[i].protect = 0;
            rec->slot = i;
            if (texturetrace) LOG_printf("\n adding texture %s at position %d", name, i);
            return rec;
        }
    }
    // Unlisted: it cannot be found or protected by name, but its holders still give it back and
    // it still goes with its device.
    if (texturetrace) LOG_printf("\n list full, didn't add texture");
    return rec;
}

// Cuts a name to the slot size; the result is what is looked up and stored.
void cutname(char* out, const char* name)
{
    std::snprintf(out, TEX_NAMELEN, "%s", name ? name : "");
}

void release(TextureRecord*& texture, bool unprotectedonly)
{
    TextureRecord* r = liverecord(texture);
    if (!r)
    {
        texture = nullptr;
        return;
    }
    if (unprotectedonly && r->slot >= 0 && texturelist[r->slot].protect) return;
    texture = nullptr;
    if (--r->holders > 0) return;
    if (texturetrace) LOG_printf("\n deleting texture %d", r->slot);
    freerecord(r);
}
} // namespace

void TEX_namingfile(const char* path)
{
    namingfile = path ? path : "";
}

void TEX_cleartexturelist()
{
    for (int i = 0; i < MAXTEXTURERECORDS; i++)
        if (records[i].inuse) freerecord(&records[i]);
    for (int i = 0; i < MAXTEXTURES; i++)
    {
        texturelist[i].texture = nullptr;
        texturelist[i].protect = 0;
    }
}

TextureRecord* TEX_gettexture(char* name, int force)
{
    if (!name) return handout(fallbacktexture);
    char cut[TEX_NAMELEN];
    cutname(cut, name);
    TextureRecord* t = gettexture(cut, force);
    if (std::strcmp(cut, defaultname()) == 0) std::memcpy(name, cut, std::strlen(cut) + 1);
    return t;
}

TextureRecord* TEX_gettexture(const char* name, int force)
{
    char cut[TEX_NAMELEN];
    cutname(cut, name);
    return gettexture(cut, force);
}

namespace
{
// True when the holder already holds the texture a get of this (cut) name would give.
bool holdsalready(TextureRecord* holder, const char* cut)
{
    TextureRecord* r = liverecord(holder);
    if (!r) return false;
    int s = findslot(cut);
    if (s >= 0) return texturelist[s].texture == r;
    // A missing file was held as the default texture: keep it while the file is still missing.
    int d = findslot(defaultname());
    return d >= 0 && texturelist[d].texture == r && !PSYS_fileexists(cut);
}
} // namespace

void TEX_holdtexture(TextureRecord*& holder, char* name)
{
    char cut[TEX_NAMELEN];
    cutname(cut, name);
    if (holdsalready(holder, cut))
    {
        // Held as the default texture: the name reads as the default, as a fresh get would leave it.
        if (name && findslot(cut) < 0) std::snprintf(name, TEX_NAMELEN, "%s", defaultname());
        return;
    }
    TEX_deletetexture(holder);
    holder = TEX_gettexture(name, 0);
}

void TEX_holdtexture(TextureRecord*& holder, const char* name)
{
    char cut[TEX_NAMELEN];
    cutname(cut, name);
    if (holdsalready(holder, cut)) return;
    TEX_deletetexture(holder);
    holder = TEX_gettexture(name, 0);
}

void TEX_deletetexture(TextureRecord*& texture)
{
    release(texture, false);
}

void TEX_deleteunprotectedtexture(TextureRecord*& texture)
{
    release(texture, true);
}

void TEX_protecttexture(const char* name)
{
    char cut[TEX_NAMELEN];
    cutname(cut, name);
    int s = findslot(cut);
    if (s >= 0)
    {
        texturelist[s].protect = 1;
        if (texturetrace) LOG_printf("\n texture %s at position %d is protected", cut, s);
    }
    else if (texturetrace)
        LOG_printf("\n WARNING ************ Couldn't mark texture %s", cut);
}

void TEX_clearprotectmarks()
{
    for (int i = 0; i < MAXTEXTURES; i++) texturelist[i].protect = 0;
}

void TEX_dumptexturelist()
{
    if (texturetrace)
    {
        LOG_write("\n DTEXTURE List");
        for (int i = 0; i < MAXTEXTURES; i++)
        {
            // The record is shown by its number in the record pool (0 for none).
            int id = texturelist[i].texture ? (int)(texturelist[i].texture - records) + 1 : 0;
            LOG_write("\n slot %d : Mark %d, Ptr %d, >%.63s<", i, texturelist[i].protect, id,
                      texturelist[i].name);
        }
        LOG_write("\n ---------------\n");
    }
    LOG_flush();
}

void TEX_releasedevicetextures(Device3D* device)
{
    for (int i = 0; i < MAXTEXTURERECORDS; i++)
    {
        TextureRecord& r = records[i];
        if (!r.inuse || r.device != device) continue;
        TEX_releasetexturerecord(&r);
        // A record left without its texture leaves the list too, so a later look-up of the name
        // makes the texture afresh for the new device instead of handing out the dead record.
        if (r.slot >= 0 && texturelist[r.slot].texture == &r) texturelist[r.slot].texture = nullptr;
        r.slot = -1;
    }
}

int32_t TEX_loadbitmaprecord(const char* name, TextureRecord** out)
{
    *out = nullptr;
    TextureRecord* r = newrecord();
    if (!r) return TEX_E_FAIL;
    if (!PBMP_load(name, &r->bitmap))
    {
        freerecord(r);
        return TEX_E_FAIL;
    }
    *out = r;
    return TEX_S_OK;
}

int TEX_pickpixelformat(const TexFormat* format, int wantedbits, TexFormat* chosen)
{
    // These three lines are written whatever the trace settings say.
    if (format->alpha)
    {
        LOG_printf("blob");
        return 1;
    }
    if (format->bits != wantedbits)
    {
        LOG_printf("blob2");
        return 1;
    }
    if (format->luminance)
    {
        LOG_printf("blob3");
        return 1;
    }
    if (format->bumpmap || format->fourcc) return 1;
    *chosen = *format;
    return 0;
}

int32_t ChooseTexture(TextureRecord* record)
{
    if (!record || !record->device) return TEX_E_INVALIDARG;
    TEX_releasetexturerecord(record);
    int w = record->bitmap.width, h = record->bitmap.height;

    TexFormat chosen{};
    bool found = false;
    for (int wanted : {16, 32})
    {
        for (int i = 0; i < nformats; i++)
            if (TEX_pickpixelformat(&formats[i], wanted, &chosen) == 0)
            {
                found = true;
                break;
            }
        if (found) break;
    }
    if (!found) return TEX_E_FAIL;
    if (debugtrace)
    {
        LOG_printf("ChooseTexture: %d %s%s%s %08X %08X %08X %08X", chosen.bits, chosen.alpha ? "ALPHA " : "",
                   chosen.rgb ? "RGB " : "", chosen.palette ? "PAL " : "", chosen.masks[0], chosen.masks[1],
                   chosen.masks[2], chosen.masks[3]);
    }
    Texture3D* tex = nullptr;
    if (PDEV_createtexture(record->device, w, h, (PDEV_TextureFormat)chosen.deviceformat, &tex) != PDEV_OK ||
        !tex)
        return TEX_E_FAIL;
    record->texture = tex;
    return TEX_copybitmaptotexture(record);
}

int32_t TEX_copybitmaptotexture(TextureRecord* record)
{
    if (!record || !record->texture || !record->bitmap.pixels) return TEX_E_FAIL;
    int w = 0, h = 0;
    PDEV_TextureFormat fmt = PDEV_TEX_RGB565;
    PDEV_texturesize(record->texture, &w, &h, &fmt);
    if (w != record->bitmap.width || h != record->bitmap.height) return TEX_E_FAIL;
    void* pixels = nullptr;
    int pitch = 0;
    if (PDEV_locktexture(record->texture, &pixels, &pitch) != PDEV_OK || !pixels) return TEX_E_FAIL;
    for (int y = 0; y < h; y++)
    {
        const uint32_t* src = record->bitmap.pixels + (size_t)y * w;
        uint8_t* row = (uint8_t*)pixels + (size_t)y * pitch;
        if (fmt == PDEV_TEX_RGB565)
        {
            uint16_t* dst = (uint16_t*)row;
            for (int x = 0; x < w; x++)
            {
                uint32_t p = src[x];
                dst[x] = (uint16_t)(((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x001F));
            }
        }
        else
            std::memcpy(row, src, (size_t)w * 4);
    }
    PDEV_unlocktexture(record->texture);
    return TEX_S_OK;
}

void TEX_releasetexturerecord(TextureRecord* record)
{
    if (!record || !record->texture) return;
    PDEV_releasetexture(record->texture);
    record->texture = nullptr;
}

void TEX_deletebitmap(TextureRecord* record)
{
    if (record) PBMP_free(&record->bitmap);
}

void TEX_settextureformats(const TexFormat* list, int count)
{
    formats = list ? list : deviceformats;
    nformats = list ? count : 2;
}

int TEX_liverecords()
{
    int n = 0;
    for (int i = 0; i < MAXTEXTURERECORDS; i++) n += records[i].inuse;
    return n;
}
