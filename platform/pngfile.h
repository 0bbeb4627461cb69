// pngfile.h: PNG files of 32-bit ARGB pixels, for the rasteriser's reference images and
// other test fixtures. Pixels are 0xAARRGGBB, rows top to bottom.
#pragma once
#include <cstdint>
#include <vector>

// Writes w x h pixels (pitch in pixels); false when the file cannot be written.
bool PPNG_write(const char* path, const uint32_t* argb, int w, int h, int pitchpixels);
// Reads a PNG into pixels; false (and nothing changed) when it is missing or unreadable.
bool PPNG_read(const char* path, std::vector<uint32_t>* argb, int* w, int* h);
