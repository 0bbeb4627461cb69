// gen_fonts.cpp: the glyph bitmaps of the panel and the menu screens, one file per character code
// from 32 to 136, white on black (the panel adds them, so black is transparent): 16-pixel cells in
// data/Panel/font/ and 32-pixel cells in data/Panel/font/big/. Codes 32 to 123 are the ASCII
// characters, 124 to 130 the ability marks and 131 to 136 the class marks of the roster. The big
// cells, the marks and the title picture's lettering are drawn from a TrueType font; the small
// cells of the characters are a hand-drawn 8 x 8 form doubled, because the panel draws them at 8
// pixels by point sampling, and no reduction of an outline font reads at that size.
#include <cstdio>
#include <cstdlib>
#include <vector>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include "gen.h"

namespace
{
const char* const FONTFILE = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";

// The small characters, 32 to 123: eight rows of five columns, '#' lit. Row 0 stays dark and the
// baseline is row 7: the letters that reach below it elsewhere are drawn short instead.
const char* const small8[92][8] = {
    {".....", ".....", ".....", ".....", ".....", ".....", ".....", "....."}, // 32 space
    {".....", "..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}, // 33 !
    {".....", ".#.#.", ".#.#.", ".#.#.", ".....", ".....", ".....", "....."}, // 34 "
    {".....", ".#.#.", ".#.#.", "#####", ".#.#.", "#####", ".#.#.", ".#.#."}, // 35 #
    {".....", "..#..", ".####", "#.#..", ".###.", "..#.#", "####.", "..#.."}, // 36 $
    {".....", "##...", "##..#", "...#.", "..#..", ".#...", "#..##", "...##"}, // 37 %
    {".....", ".##..", "#..#.", "#.#..", ".#...", "#.#.#", "#..#.", ".##.#"}, // 38 &
    {".....", "..#..", "..#..", ".#...", ".....", ".....", ".....", "....."}, // 39 '
    {".....", "...#.", "..#..", ".#...", ".#...", ".#...", "..#..", "...#."}, // 40 (
    {".....", ".#...", "..#..", "...#.", "...#.", "...#.", "..#..", ".#..."}, // 41 )
    {".....", ".....", "..#..", "#.#.#", ".###.", "#.#.#", "..#..", "....."}, // 42 *
    {".....", ".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}, // 43 +
    {".....", ".....", ".....", ".....", ".....", ".##..", "..#..", ".#..."}, // 44 ,
    {".....", ".....", ".....", ".....", "#####", ".....", ".....", "....."}, // 45 -
    {".....", ".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}, // 46 .
    {".....", ".....", "....#", "...#.", "..#..", ".#...", "#....", "....."}, // 47 /
    {".....", ".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}, // 48 0
    {".....", "..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}, // 49 1
    {".....", ".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}, // 50 2
    {".....", "#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}, // 51 3
    {".....", "...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}, // 52 4
    {".....", "#####", "#....", "####.", "....#", "....#", "#...#", ".###."}, // 53 5
    {".....", "..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}, // 54 6
    {".....", "#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}, // 55 7
    {".....", ".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}, // 56 8
    {".....", ".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}, // 57 9
    {".....", ".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."}, // 58 :
    {".....", ".##..", ".##..", ".....", ".##..", ".##..", "..#..", ".#..."}, // 59 ;
    {".....", "...#.", "..#..", ".#...", "#....", ".#...", "..#..", "...#."}, // 60 <
    {".....", ".....", ".....", "#####", ".....", "#####", ".....", "....."}, // 61 =
    {".....", ".#...", "..#..", "...#.", "....#", "...#.", "..#..", ".#..."}, // 62 >
    {".....", ".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}, // 63 ?
    {".....", ".###.", "#...#", "....#", ".##.#", "#.#.#", "#.#.#", ".###."}, // 64 @
    {".....", ".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}, // 65 A
    {".....", "####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}, // 66 B
    {".....", ".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}, // 67 C
    {".....", "###..", "#..#.", "#...#", "#...#", "#...#", "#..#.", "###.."}, // 68 D
    {".....", "#####", "#....", "#....", "####.", "#....", "#....", "#####"}, // 69 E
    {".....", "#####", "#....", "#....", "####.", "#....", "#....", "#...."}, // 70 F
    {".....", ".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}, // 71 G
    {".....", "#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}, // 72 H
    {".....", ".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}, // 73 I
    {".....", "..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}, // 74 J
    {".....", "#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}, // 75 K
    {".....", "#....", "#....", "#....", "#....", "#....", "#....", "#####"}, // 76 L
    {".....", "#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}, // 77 M
    {".....", "#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}, // 78 N
    {".....", ".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}, // 79 O
    {".....", "####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}, // 80 P
    {".....", ".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}, // 81 Q
    {".....", "####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}, // 82 R
    {".....", ".####", "#....", "#....", ".###.", "....#", "....#", "####."}, // 83 S
    {".....", "#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}, // 84 T
    {".....", "#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}, // 85 U
    {".....", "#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}, // 86 V
    {".....", "#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}, // 87 W
    {".....", "#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}, // 88 X
    {".....", "#...#", "#...#", "#...#", ".#.#.", "..#..", "..#..", "..#.."}, // 89 Y
    {".....", "#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}, // 90 Z
    {".....", ".###.", ".#...", ".#...", ".#...", ".#...", ".#...", ".###."}, // 91 [
    {".....", ".....", "#....", ".#...", "..#..", "...#.", "....#", "....."}, // 92 backslash
    {".....", ".###.", "...#.", "...#.", "...#.", "...#.", "...#.", ".###."}, // 93 ]
    {".....", "..#..", ".#.#.", "#...#", ".....", ".....", ".....", "....."}, // 94 ^
    {".....", ".....", ".....", ".....", ".....", ".....", ".....", "#####"}, // 95 _
    {".....", ".#...", "..#..", "...#.", ".....", ".....", ".....", "....."}, // 96 `
    {".....", ".....", ".....", ".###.", "....#", ".####", "#...#", ".####"}, // 97 a
    {".....", "#....", "#....", "#.##.", "##..#", "#...#", "#...#", "####."}, // 98 b
    {".....", ".....", ".....", ".###.", "#....", "#....", "#...#", ".###."}, // 99 c
    {".....", "....#", "....#", ".##.#", "#..##", "#...#", "#...#", ".####"}, // 100 d
    {".....", ".....", ".....", ".###.", "#...#", "#####", "#....", ".###."}, // 101 e
    {".....", "..##.", ".#..#", ".#...", "###..", ".#...", ".#...", ".#..."}, // 102 f
    {".....", ".....", ".....", ".####", "#...#", ".####", "....#", ".###."}, // 103 g
    {".....", "#....", "#....", "#.##.", "##..#", "#...#", "#...#", "#...#"}, // 104 h
    {".....", "..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."}, // 105 i
    {".....", "...#.", ".....", "..##.", "...#.", "...#.", "#..#.", ".##.."}, // 106 j
    {".....", "#....", "#....", "#..#.", "#.#..", "##...", "#.#..", "#..#."}, // 107 k
    {".....", ".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}, // 108 l
    {".....", ".....", ".....", "##.#.", "#.#.#", "#.#.#", "#.#.#", "#.#.#"}, // 109 m
    {".....", ".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#"}, // 110 n
    {".....", ".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."}, // 111 o
    {".....", ".....", ".....", "####.", "#...#", "####.", "#....", "#...."}, // 112 p
    {".....", ".....", ".....", ".####", "#...#", ".####", "....#", "....#"}, // 113 q
    {".....", ".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."}, // 114 r
    {".....", ".....", ".....", ".####", "#....", ".###.", "....#", "####."}, // 115 s
    {".....", ".#...", ".#...", "###..", ".#...", ".#...", ".#..#", "..##."}, // 116 t
    {".....", ".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"}, // 117 u
    {".....", ".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#.."}, // 118 v
    {".....", ".....", ".....", "#...#", "#...#", "#.#.#", "#.#.#", ".#.#."}, // 119 w
    {".....", ".....", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#"}, // 120 x
    {".....", ".....", ".....", "#...#", "#...#", ".####", "....#", ".###."}, // 121 y
    {".....", ".....", ".....", "#####", "...#.", "..#..", ".#...", "#####"}, // 122 z
    {".....", "...##", "..#..", "..#..", "##...", "..#..", "..#..", "...##"}, // 123 {
};

// A 16 x 16 cell of 2 x 2 blocks, one block to a pixel of the 8 x 8 form, so that a point
// sample at half size lands on the pixel it stands for. The device samples pixel i of the
// half-size quad at texel 2i, on the seam between two texels, where rounding falls either way:
// the blocks start one texel early (pixel i owns texels 2i - 1 and 2i) so both ways read alike.
// Texel -1 is the last one (wrapped), dark like the form's top row and left column. At full size
// a seam sample moves an edge by at most one pixel. The form sits one column in from the left,
// leaving the gap to the next character on the right.
std::vector<uint32_t> smallcell(int code)
{
    auto lit = [&](int row, int col)
    { return row < 8 && col >= 1 && col <= 5 && small8[code - 32][row][col - 1] == '#'; };
    std::vector<uint32_t> px(16 * 16, 0);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            if (lit((y + 1) / 2, (x + 1) / 2)) px[(size_t)(y * 16 + x)] = 0xFFFFFF;
    return px;
}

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
        gen_bmp24(gen_fmt("data/Panel/font/%d.bmp", code), 16, 16,
                  code <= 123 ? smallcell(code) : glyphcell(font, shown, 16));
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
