// bitmap.cpp: BMP files read through SDL's loader (which keeps every Windows bitmap layout,
// palettised and RLE8 included) and converted to plain 32-bit pixels.
#include "platform/bitmap.h"
#include "platform/system.h"
#include <SDL.h>

bool PBMP_load(const char* path, PBMP_Image* out)
{
    out->width = out->height = 0;
    out->pixels = nullptr;
    char real[1024];
    if (!PSYS_resolvepath(path, real, sizeof real)) return false;
    SDL_Surface* raw = SDL_LoadBMP(real);
    if (!raw) return false;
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
