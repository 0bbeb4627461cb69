// bitmap.h: bitmap files as plain pixel images. Reads Windows BMP files of 1, 4, 8 (plain or
// RLE8), 16, 24 and 32 bits a pixel into 0xFFRRGGBB pixels, rows top to bottom; the textures of
// the game are made from these images.
#pragma once
#include <cstdint>

struct PBMP_Image
{
    int width, height;
    uint32_t* pixels; // width x height, 0xFFRRGGBB (alpha always 255), rows top to bottom
    int bits;         // bits per pixel the file's header gives
};

// The colour table of a palettised file (8 bits a pixel or fewer): `count` entries of 0x00RRGGBB,
// 0 for a file with none.
struct PBMP_ColourTable
{
    int count;
    uint32_t entries[256];
};

// Reads a BMP content file (the path may use `\` and any letter case). On success the image
// holds a new pixel block (label "bitmap->pixels") and true is returned; on failure (missing,
// unreadable, not a bitmap, a side beyond 8192 or a pixel array longer than the file) the image
// is left empty and false is returned. A `table` given is filled with the file's colour table
// from the same read (emptied on failure).
bool PBMP_load(const char* path, PBMP_Image* out, PBMP_ColourTable* table = nullptr);
// Gives the image's pixels back and empties it; an empty image is left alone.
void PBMP_free(PBMP_Image* image);
