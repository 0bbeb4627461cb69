// pngfile.cpp: PNG reading and writing through the stb image library.
#include "platform/pngfile.h"

#include <stb_image.h>
#include <stb_image_write.h>

// Converts between pixels packed as 0xAARRGGBB and the R, G, B, A byte order of the stb library.
// Writing packs the rows tightly, which drops any padding the pitch adds; reading fills the
// caller's vector after a successful load.
bool PPNG_write(const char* path, const uint32_t* argb, int w, int h, int pitchpixels)
{
    if (!path || !argb || w <= 0 || h <= 0 || pitchpixels < w) return false;
    std::vector<uint8_t> rgba((size_t)w * h * 4);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
        {
            // The pixel 0x80112233 is stored as the bytes 11, 22, 33, 80.
            uint32_t p = argb[(size_t)y * pitchpixels + x];
            uint8_t* o = &rgba[((size_t)y * w + x) * 4];
            o[0] = (uint8_t)(p >> 16);
            o[1] = (uint8_t)(p >> 8);
            o[2] = (uint8_t)p;
            o[3] = (uint8_t)(p >> 24);
        }
    return stbi_write_png(path, w, h, 4, rgba.data(), w * 4) != 0;
}

bool PPNG_read(const char* path, std::vector<uint32_t>* argb, int* w, int* h)
{
    if (!path || !argb || !w || !h) return false;
    int iw = 0, ih = 0, n = 0;
    // The last argument asks for four channels whatever the file holds, so an image without alpha
    // comes out opaque.
    unsigned char* data = stbi_load(path, &iw, &ih, &n, 4);
    if (!data) return false;
    argb->resize((size_t)iw * ih);
    for (size_t i = 0; i < argb->size(); i++)
    {
        const unsigned char* p = data + i * 4;
        (*argb)[i] = ((uint32_t)p[3] << 24) | ((uint32_t)p[0] << 16) | ((uint32_t)p[1] << 8) | p[2];
    }
    stbi_image_free(data);
    *w = iw;
    *h = ih;
    return true;
}
