// texture.cpp: the demo's texture object: one bitmap file loaded into the device, in the
// device's texture format nearest the bitmap's depth from above, with its pixels kept as the
// object's source. A failed load leaves the object empty and its groups draw untextured.
#include "demo/demo.h"
#include "core/files.h"
#include "core/oswin.h"
#include "platform/bitmap.h"
#include "platform/device3d.h"
#include "platform/system.h"
#include "platform/video.h"
#include "platform/window.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace demo
{
namespace
{
struct FormatSearch
{
    int wanted;
    TexFormat chosen;
};

bool formatcallback(PDEV_TextureFormat format, int bits, bool alpha, void* context)
{
    FormatSearch* s = (FormatSearch*)context;
    TexFormat f{bits, alpha, bits > 8, bits <= 8, (int)format};
    return demo::TEX_matchformat(&f, s->wanted, &s->chosen) != 0;
}

uint16_t to565(uint32_t p)
{
    return (uint16_t)(((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x001F));
}
} // namespace

int TEX_matchformat(const TexFormat* f, int wanted, TexFormat* chosen)
{
    if (f->alpha) return 1;
    if (f->bits > 8 ? !f->rgb : (!f->palette || f->bits != 8)) return 1;
    if (chosen->bits == 0)
    {
        *chosen = *f;
        return 1;
    }
    // Unsigned differences: a choice below the wanted depth gives way to the first format at or
    // above it, and one at or above only to a nearer one from above.
    uint32_t b = (uint32_t)f->bits, c = (uint32_t)chosen->bits, w = (uint32_t)wanted;
    if (b >= w && b - w < c - w) *chosen = *f;
    return 1;
}

TexFormat TEX_findformat(Device3D* device, int bits)
{
    FormatSearch s{bits, {}};
    if (device) PDEV_enumtextureformats(device, formatcallback, &s);
    return s.chosen;
}

PVID_Display* TEX_getdirectdraw(Device3D* device)
{
    PVID_Surface* target = device ? PDEV_rendertarget(device) : nullptr;
    return target ? target->display : nullptr;
}

PVID_Palette* TEX_palettefromdib(PVID_Display* display, const PBMP_ColourTable* table)
{
    if (!table || table->count <= 0)
    {
        PWIN_beep();
        return nullptr;
    }
    // A table of 16 entries or fewer makes a 4-bit palette: the entries past it stay black.
    uint32_t entries[256] = {};
    std::copy_n(table->entries, std::min(table->count, 256), entries);
    PVID_Palette* palette = nullptr;
    if (PVID_createpalette(display, entries, &palette) != PVID_OK) return nullptr;
    return palette;
}

void TEX_releasetexture(TexObject* t)
{
    if (!t) return;
    if (t->device) PDEV_releasetexture(t->device);
    if (t->source) oswin_free(t->source);
    if (t->palette) PVID_releasepalette(t->palette);
    *t = TexObject{};
}

int TEX_loadtodevice(TexObject* t)
{
    // The software device draws from the texture the bitmap was copied into: the source is the
    // device surface, so there is nothing more to load.
    return t && t->source && t->device ? 1 : 0;
}

int TEX_blitbitmap(TexObject* t, const PBMP_Image* image)
{
    if (!t || !t->device || !image || !image->pixels) return 0;
    int w = 0, h = 0;
    PDEV_TextureFormat format{};
    PDEV_texturesize(t->device, &w, &h, &format);
    if (w != image->width || h != image->height) return 0;
    void* pixels = nullptr;
    int pitch = 0;
    if (PDEV_locktexture(t->device, &pixels, &pitch) != PDEV_OK) return 0;
    // An 8-bit texture takes each pixel as the first palette entry of its colour.
    std::unordered_map<uint32_t, uint8_t> index;
    if (format == PDEV_TEX_PAL8 && t->palette)
        for (int i = 255; i >= 0; i--) index[PVID_paletteentry(t->palette, i) & 0xFFFFFFu] = (uint8_t)i;
    for (int y = 0; y < h; y++)
    {
        const uint32_t* row = image->pixels + (size_t)y * w;
        uint8_t* out = (uint8_t*)pixels + (size_t)y * pitch;
        for (int x = 0; x < w; x++)
            if (format == PDEV_TEX_PAL8)
            {
                auto it = index.find(row[x] & 0xFFFFFFu);
                out[x] = it == index.end() ? 0 : it->second;
            }
            else if (format == PDEV_TEX_RGB565)
                ((uint16_t*)out)[x] = to565(row[x]);
            else
                ((uint32_t*)out)[x] = row[x];
    }
    PDEV_unlocktexture(t->device);
    return demo::TEX_loadtodevice(t);
}

int TEX_loadbitmap(TexObject* t, Device3D* device, const char* name)
{
    if (!t || !device || !name || !name[0]) return 0;
    PVID_Display* display = demo::TEX_getdirectdraw(device);
    if (!display) return 0;
    PBMP_Image image{};
    PBMP_ColourTable table;
    if (!PBMP_load(name, &image, &table))
    {
        // Its groups draw untextured (a white wall). A file that is there but cannot be taken is
        // named once, whatever the settings; one that is simply not there only with the missing file
        // warnings on.
        if (PSYS_fileexists(name))
            FILE_namefile(name,
                          "is empty, not a bitmap, or its header disagrees with its size; drawn untextured",
                          true);
        else
            FILE_namefile(name, "is missing; drawn untextured");
        return 0;
    }
    demo::TEX_releasetexture(t);
    TexFormat format = demo::TEX_findformat(device, image.bits > 0 ? image.bits : 24);
    Texture3D* tex = nullptr;
    bool ok =
        format.bits >= 8 && PDEV_createtexture(device, image.width, image.height,
                                               (PDEV_TextureFormat)format.deviceformat, &tex) == PDEV_OK;
    t->source = image.pixels; // the object keeps the bitmap's pixels as its source
    t->width = image.width;
    t->height = image.height;
    t->device = tex;
    if (ok && format.bits <= 8)
    {
        t->palette = demo::TEX_palettefromdib(display, &table);
        if (t->palette)
        {
            uint32_t entries[256];
            for (int i = 0; i < 256; i++) entries[i] = PVID_paletteentry(t->palette, i);
            PDEV_settexturepalette(tex, entries, 256);
        }
    }
    ok = ok && demo::TEX_blitbitmap(t, &image);
    if (!ok)
    {
        demo::TEX_releasetexture(t);
        return 0;
    }
    t->handle = tex;
    return 1;
}
} // namespace demo
