// gen_fonts.cpp: the glyph bitmaps of the panel and the menu screens, one file per character code
// from 32 to 136, white on black (the panel adds them, so black is transparent): 16-pixel cells in
// data/Panel/font/ and 32-pixel cells in data/Panel/font/big/. Codes 32 to 123 are the ASCII
// characters, 124 to 130 the ability marks and 131 to 136 the class marks of the roster. The title
// picture's lettering is drawn from the same font.
#include <cstdio>
#include <cstdlib>
#include <vector>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include "gen.h"

namespace
{
const char* const FONTFILE = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";

const char* const marks[13] = {"Sw",  "Fl",  "Sn",  "Nv",  "Bl",  "En", "Ae",
                               "WAR", "HUN", "PAK", "TRB", "LON", "HVE"};

std::vector<unsigned char> readfont()
{
    std::vector<unsigned char> data;
    FILE* f = std::fopen(FONTFILE, "rb");
    if (!f)
    {
        std::fprintf(stderr, "contentgen: cannot read %s (Debian package fonts-dejavu-core)\n", FONTFILE);
        std::exit(1);
    }
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
    std::fclose(f);
    return data;
}

// Draws a text into a cell x cell grey image, scaled so that it fits the cell's width.
std::vector<uint32_t> glyphcell(const stbtt_fontinfo& font, const char* text, int cell)
{
    std::vector<uint32_t> px((size_t)(cell * cell), 0);
    int length = 0;
    while (text[length]) length++;
    if (length == 0) return px;
    int ascent, descent, gap;
    stbtt_GetFontVMetrics(&font, &ascent, &descent, &gap);
    int advance, bearing;
    stbtt_GetCodepointHMetrics(&font, 'M', &advance, &bearing);
    // Height first; a mark of two or three letters shrinks to fit across the cell.
    float scale = stbtt_ScaleForPixelHeight(&font, (float)cell);
    if ((float)(advance * length) * scale > (float)cell) scale = (float)cell / (float)(advance * length);
    const float textwidth = (float)(advance * length) * scale;
    const float textheight = (float)(ascent - descent) * scale;
    const int x0 = (int)(((float)cell - textwidth) / 2.0f);
    const int baseline = (int)(((float)cell - textheight) / 2.0f + (float)ascent * scale);
    for (int i = 0; i < length; i++)
    {
        int w, h, xoff, yoff;
        unsigned char* bitmap = stbtt_GetCodepointBitmap(&font, scale, scale, text[i], &w, &h, &xoff, &yoff);
        const int penx = x0 + (int)((float)(advance * i) * scale);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
            {
                const int cx = penx + xoff + x, cy = baseline + yoff + y;
                if (cx < 0 || cy < 0 || cx >= cell || cy >= cell) continue;
                // Hard edges: nearest sampling of a soft edge would only blur the small cells.
                const uint32_t v = bitmap[y * w + x] >= 96 ? 255 : 0;
                px[(size_t)(cy * cell + cx)] = v << 16 | v << 8 | v;
            }
        stbtt_FreeBitmap(bitmap, nullptr);
    }
    return px;
}

void gen_fonts()
{
    std::vector<unsigned char> data = readfont();
    stbtt_fontinfo font;
    if (!stbtt_InitFont(&font, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0)))
    {
        std::fprintf(stderr, "contentgen: %s is not a font\n", FONTFILE);
        std::exit(1);
    }
    for (int code = 32; code <= 136; code++)
    {
        char text[4] = {(char)code, 0, 0, 0};
        const char* shown = code <= 123 ? text : marks[code - 124];
        gen_bmp24(gen_fmt("data/Panel/font/%d.bmp", code), 16, 16, glyphcell(font, shown, 16));
        gen_bmp24(gen_fmt("data/Panel/font/big/%d.bmp", code), 32, 32, glyphcell(font, shown, 32));
    }
}
} // namespace

void gen_drawtext(std::vector<uint32_t>& px, int w, int h, int cx, int top, int height, const char* text,
                  uint32_t c)
{
    std::vector<unsigned char> data = readfont();
    stbtt_fontinfo font;
    if (!stbtt_InitFont(&font, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0))) return;
    int ascent, descent, gap;
    stbtt_GetFontVMetrics(&font, &ascent, &descent, &gap);
    const float scale = stbtt_ScaleForPixelHeight(&font, (float)height);
    int width = 0;
    for (const char* t = text; *t; t++)
    {
        int advance, bearing;
        stbtt_GetCodepointHMetrics(&font, *t, &advance, &bearing);
        width += advance;
    }
    int penx = cx - (int)((float)width * scale / 2.0f);
    const int baseline = top + (int)((float)ascent * scale);
    for (const char* t = text; *t; t++)
    {
        int bw, bh, xoff, yoff, advance, bearing;
        unsigned char* bitmap = stbtt_GetCodepointBitmap(&font, scale, scale, *t, &bw, &bh, &xoff, &yoff);
        for (int y = 0; y < bh; y++)
            for (int x = 0; x < bw; x++)
            {
                const int X = penx + xoff + x, Y = baseline + yoff + y;
                if (X < 0 || Y < 0 || X >= w || Y >= h || bitmap[y * bw + x] < 128) continue;
                px[(size_t)(Y * w + X)] = c;
            }
        stbtt_FreeBitmap(bitmap, nullptr);
        stbtt_GetCodepointHMetrics(&font, *t, &advance, &bearing);
        penx += (int)((float)advance * scale);
    }
}

GEN_REGISTER("60fonts", gen_fonts);
