// bitmap.h: bitmap files as plain pixel images. Reads Windows BMP files of 1, 4, 8 (plain or
// RLE8), 16, 24 and 32 bits a pixel into 0xFFRRGGBB pixels, rows top to bottom; the textures of
// the game are made from these images.
#pragma once
#include <cstdint>

struct PBMP_Image
{
    int width, height;
    uint32_t* pixels; // width x height, 0xFFRRGGBB (alpha always 255), rows top to bottom
};

// Reads a BMP content file (the path may use `\` and any letter case). On success the image
// holds a new pixel block (label "bitmap->pixels") and true is returned; on failure (missing,
// unreadable, not a bitmap, a side beyond 8192 or a pixel array longer than the file) the image
// is left empty and false is returned.
bool PBMP_load(const char* path, PBMP_Image* out);
// The colour table of a palettised BMP file (8 bits a pixel or fewer): up to 256 entries of
// 0x00RRGGBB written to `table`, their number returned; 0 for a file with no colour table or one
// that cannot be read. Called when an 8-bit bitmap is loaded into a palette-indexed texture.
int PBMP_colourtable(const char* path, uint32_t table[256]);
// Gives the image's pixels back and empties it; an empty image is left alone.
void PBMP_free(PBMP_Image* image);
