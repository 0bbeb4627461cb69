// bitmap.cpp: BMP files read through SDL's loader (which keeps every Windows bitmap layout,
// palettised and RLE8 included) and converted to plain 32-bit pixels.
#include "platform/bitmap.h"
#include "platform/system.h"
#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace
{
const long PBMP_MAXSIDE = 8192;

uint32_t le(const unsigned char* p, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; i--) v = (v << 8) | p[i];
    return v;
}

// Reads the file and info headers before SDL sees the file: SDL sizes its surface from them, so
// a damaged header (a height of 2^31, say) would make it ask for hundreds of gigabytes. Refused
// are sides beyond PBMP_MAXSIDE and, for uncompressed pixels, a pixel array the file cannot hold
// or one whose size disagrees with the header's depth.
bool plausible(const char* real, int* depth)
{
    FILE* f = fopen(real, "rb");
    if (!f) return false;
    unsigned char h[34] = {};
    size_t got = fread(h, 1, sizeof h, f);
    long filesize = fseek(f, 0, SEEK_END) == 0 ? ftell(f) : -1;
    fclose(f);
    if (got < 26 || filesize < 0 || h[0] != 'B' || h[1] != 'M') return false;
    long offset = (long)le(h + 10, 4);
    long w, hgt, bits, compression = 0;
    if (le(h + 14, 4) == 12) // the old core header: 16-bit sides
    {
        w = (long)le(h + 18, 2);
        hgt = (long)le(h + 20, 2);
        bits = (long)le(h + 24, 2);
    }
    else
    {
        if (got < sizeof h) return false;
        w = (long)(int32_t)le(h + 18, 4);
        hgt = std::labs((long)(int32_t)le(h + 22, 4)); // negative: rows top to bottom
        bits = (long)le(h + 28, 2);
        compression = (long)le(h + 30, 4);
    }
    *depth = (int)bits;
    if (w < 1 || w > PBMP_MAXSIDE || hgt < 1 || hgt > PBMP_MAXSIDE) return false;
    if (bits < 1 || bits > 32 || offset < 26 || offset > filesize) return false;
    // Uncompressed and bit-field pixels fill whole padded rows; run-length pixels may be shorter.
    // More pixel bytes than the header's rows (beyond a row and a word of padding) are rows of
    // another depth: read by this header they would be garbage.
    if (compression == 0 || compression == 3)
    {
        long row = ((w * bits + 31) / 32) * 4;
        if (row * hgt > filesize - offset) return false;
        if (filesize - offset - row * hgt > row + 4) return false;
    }
    return true;
}
} // namespace

bool PBMP_load(const char* path, PBMP_Image* out, PBMP_ColourTable* table)
{
    out->width = out->height = out->bits = 0;
    out->pixels = nullptr;
    if (table) table->count = 0;
    char real[1024];
    int depth = 0;
    if (!PSYS_resolvepath(path, real, sizeof real)) return false;
    if (!plausible(real, &depth)) return false;
    SDL_Surface* raw = SDL_LoadBMP(real);
    if (!raw) return false;
    const SDL_Palette* pal = raw->format->palette;
    int colours = pal && raw->format->BitsPerPixel <= 8 ? std::min(pal->ncolors, 256) : 0;
    if (table)
        for (int i = 0; i < colours; i++)
            table->entries[i] =
                (uint32_t)pal->colors[i].r << 16 | (uint32_t)pal->colors[i].g << 8 | pal->colors[i].b;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    if (!argb) return false;
    bool ok = false;
    if (argb->w > 0 && argb->h > 0 && SDL_LockSurface(argb) == 0)
    {
        size_t n = (size_t)argb->w * (size_t)argb->h;
        uint32_t* px = (uint32_t*)PSYS_alloc("bitmap->pixels", n * sizeof(uint32_t));
        if (px)
        {
            for (int y = 0; y < argb->h; y++)
            {
                const uint32_t* row =
                    (const uint32_t*)((const uint8_t*)argb->pixels + (size_t)y * argb->pitch);
                for (int x = 0; x < argb->w; x++) px[(size_t)y * argb->w + x] = row[x] | 0xFF000000u;
            }
            out->width = argb->w;
            out->height = argb->h;
            out->pixels = px;
            out->bits = depth;
            if (table) table->count = colours;
            ok = true;
        }
        SDL_UnlockSurface(argb);
    }
    SDL_FreeSurface(argb);
    return ok;
}

void PBMP_free(PBMP_Image* image)
{
    if (!image || !image->pixels) return;
    PSYS_free(image->pixels);
    image->pixels = nullptr;
    image->width = image->height = 0;
}
