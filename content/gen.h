// gen.h: helpers shared by the sample-content generators. Each content/gen_*.cpp file
// registers one generator with GEN_REGISTER; contentgen runs them all in name order
// and every one writes its files below the output folder. Output is deterministic.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writes a text file (path relative to the content root, `/` separated), creating folders.
void gen_text(const std::string& relpath, const std::string& text);
// Writes a binary file.
void gen_bytes(const std::string& relpath, const std::vector<uint8_t>& bytes);
// Writes an uncompressed 24-bit BMP from 0xRRGGBB pixels, rows top to bottom.
void gen_bmp24(const std::string& relpath, int w, int h, const std::vector<uint32_t>& rgb);
// Writes an 8-bit palettised BMP (uncompressed, or RLE8 when rle is true).
void gen_bmp8(const std::string& relpath, int w, int h, const std::vector<uint8_t>& index,
              const std::vector<uint32_t>& palette, bool rle = false);
// Draws a text in the sample font into a w x h picture, centred on x = cx with its letters
// `height` pixels tall from row `top`, in colour c over what is there.
void gen_drawtext(std::vector<uint32_t>& px, int w, int h, int cx, int top, int height, const char* text,
                  uint32_t c);
// Makes `root` the folder the writers write below; called by a generator of another tree.
void gen_setroot(const std::string& root);
// Writes the engine demo's sample tree below `root` (replacing an older one).
void gen_demo(const std::string& root);
// printf-style formatting into a std::string ("C" locale).
std::string gen_fmt(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Writes the conversion kit (scene exports, conversion script, output folders) into its own
// folder beside the content tree; called once by contentgen after the generators.
void gen_exports(const std::string& folder);

using GenFn = void (*)();
struct GenRegistrar
{
    GenRegistrar(const char* name, GenFn fn);
};
#define GEN_REGISTER(name, fn) static GenRegistrar gen_registrar_##fn(name, fn)
