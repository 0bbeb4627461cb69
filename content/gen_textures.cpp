// gen_textures.cpp: the sample room textures (24-bit, 8-bit palettised, RLE8, 16-bit and 32-bit
// BMPs) and each sample world's "surfaces.txt", whose surface types the "&" texture names take.
#include "gen.h"
#include "gen_textures.h"
#include "gen_worlds.h"
#include <cstring>

namespace
{
constexpr int SIZE = 32;

// A BMP of 16 (X1R5G5B5) or 32 (X8R8G8B8) bits a pixel, bottom-up rows, from 0xRRGGBB pixels.
std::vector<uint8_t> bmpdeep(int w, int h, int bits, const std::vector<uint32_t>& rgb)
{
    int bpp = bits / 8;
    int row = (w * bpp + 3) & ~3;
    uint32_t data = (uint32_t)(row * h);
    std::vector<uint8_t> b(54 + data, 0);
    auto put32 = [&](size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, 54 + data);
    put32(10, 54);
    put32(14, 40);
    put32(18, (uint32_t)w);
    put32(22, (uint32_t)h);
    b[26] = 1;
    b[28] = (uint8_t)bits;
    put32(34, data);
    for (int y = 0; y < h; y++)
    {
        uint8_t* out = &b[54 + (size_t)(h - 1 - y) * row];
        for (int x = 0; x < w; x++)
        {
            uint32_t p = rgb[(size_t)(y * w + x)];
            if (bits == 16)
            {
                uint16_t v = (uint16_t)((((p >> 19) & 31) << 10) | (((p >> 11) & 31) << 5) | ((p >> 3) & 31));
                out[x * 2] = (uint8_t)v;
                out[x * 2 + 1] = (uint8_t)(v >> 8);
            }
            else
            {
                out[x * 4] = (uint8_t)p;
                out[x * 4 + 1] = (uint8_t)(p >> 8);
                out[x * 4 + 2] = (uint8_t)(p >> 16);
                out[x * 4 + 3] = 0;
            }
        }
    }
    return b;
}

uint32_t mix(uint32_t a, uint32_t b, int t, int n)
{
    uint32_t out = 0;
    for (int s = 0; s <= 16; s += 8)
    {
        int ca = (int)((a >> s) & 255), cb = (int)((b >> s) & 255);
        out |= (uint32_t)(ca + (cb - ca) * t / n) << s;
    }
    return out;
}

// Bricks: mortar lines every 8 rows, joints offset on alternate courses.
std::vector<uint32_t> bricks(uint32_t brick, uint32_t mortar)
{
    std::vector<uint32_t> px(SIZE * SIZE);
    for (int y = 0; y < SIZE; y++)
        for (int x = 0; x < SIZE; x++)
        {
            int course = y / 8;
            int xs = (x + (course & 1) * 8) % 16;
            bool m = (y % 8 == 0) || xs == 0;
            px[(size_t)(y * SIZE + x)] = m ? mortar : mix(brick, mortar, (x * 7 + y * 3) % 5, 12);
        }
    return px;
}

// Tiles: a checker of two colours with a thin border.
std::vector<uint32_t> tiles(uint32_t a, uint32_t b)
{
    std::vector<uint32_t> px(SIZE * SIZE);
    for (int y = 0; y < SIZE; y++)
        for (int x = 0; x < SIZE; x++)
        {
            bool edge = (x % 16 == 0) || (y % 16 == 0);
            px[(size_t)(y * SIZE + x)] = edge ? 0x101010 : ((((x / 16) + (y / 16)) & 1) ? a : b);
        }
    return px;
}

// Bands: horizontal gradient stripes (lava, smoke, glow).
std::vector<uint32_t> bands(uint32_t a, uint32_t b, int period)
{
    std::vector<uint32_t> px(SIZE * SIZE);
    for (int y = 0; y < SIZE; y++)
        for (int x = 0; x < SIZE; x++)
        {
            int t = (y + x / 4) % period;
            px[(size_t)(y * SIZE + x)] = mix(a, b, t < period / 2 ? t : period - t, period / 2);
        }
    return px;
}

// An 8-bit image: a palette of 16 shades between two colours and a pattern of indices.
void palettised(const char* file, uint32_t a, uint32_t b, bool rle)
{
    std::vector<uint32_t> pal(16);
    for (int i = 0; i < 16; i++) pal[(size_t)i] = mix(a, b, i, 15);
    std::vector<uint8_t> idx(SIZE * SIZE);
    for (int y = 0; y < SIZE; y++)
        for (int x = 0; x < SIZE; x++)
        {
            // Runs of equal indices so the RLE8 file really packs runs.
            int v = rle ? ((y / 4 + x / 8) % 2) * 12 + (y % 4) : ((x / 4) ^ (y / 4)) & 15;
            idx[(size_t)(y * SIZE + x)] = (uint8_t)v;
        }
    gen_bmp8(std::string("data/textures/") + file, SIZE, SIZE, idx, pal, rle);
}

// Diagonal black and white stripes three texels wide: a reflection that shows every move.
std::vector<uint32_t> stripes()
{
    std::vector<uint32_t> px(SIZE * SIZE);
    for (int y = 0; y < SIZE; y++)
        for (int x = 0; x < SIZE; x++) px[(size_t)(y * SIZE + x)] = ((x + y) / 3) % 2 ? 0xFFFFFF : 0x000000;
    return px;
}

void writetexture(const char* file)
{
    std::string path = std::string("data/textures/") + file;
    if (!std::strcmp(file, "wall1.bmp"))
        gen_bmp24(path, SIZE, SIZE, bricks(0xA05030, 0xC8C0B0));
    else if (!std::strcmp(file, "floor1.bmp"))
        palettised(file, 0x302818, 0xB09060, false);
    else if (!std::strcmp(file, "ceiling1.bmp"))
        palettised(file, 0x203040, 0x8090A0, true);
    else if (!std::strcmp(file, "tiles16.bmp"))
        gen_bytes(path, bmpdeep(SIZE, SIZE, 16, tiles(0x4080C0, 0xE0E0E0)));
    else if (!std::strcmp(file, "bricks32.bmp"))
        gen_bytes(path, bmpdeep(SIZE, SIZE, 32, bricks(0x607080, 0x202020)));
    else if (!std::strcmp(file, "&glasswindow.bmp"))
        gen_bmp24(path, SIZE, SIZE, tiles(0x80C0FF, 0x4060A0));
    else if (!std::strcmp(file, "&lava1wall.bmp"))
        gen_bmp24(path, SIZE, SIZE, bands(0xFF4000, 0xFFD040, 16));
    else if (!std::strcmp(file, "&smokeveil.bmp"))
        gen_bmp24(path, SIZE, SIZE, bands(0x808080, 0xF0F0F0, 32));
    else if (!std::strcmp(file, "&glow1panel.bmp"))
        gen_bmp24(path, SIZE, SIZE, bands(0x20A040, 0xC0FFC0, 8));
    else if (!std::strcmp(file, "&grassfloor.bmp"))
        palettised(file, 0x104010, 0x60C040, false);
    else if (!std::strcmp(file, "&metalplate.bmp"))
        gen_bmp24(path, SIZE, SIZE, tiles(0x909098, 0x707078));
    else if (!std::strcmp(file, "&waterpool.bmp"))
        gen_bmp24(path, SIZE, SIZE, bands(0x103860, 0x3070B0, 16));
    else if (!std::strcmp(file, "&shinestripes.bmp"))
        gen_bmp24(path, SIZE, SIZE, stripes());
    else if (!std::strcmp(file, "&bulgepanel.bmp"))
        gen_bmp24(path, SIZE, SIZE, tiles(0xB08040, 0x604020));
    else if (!std::strcmp(file, "&pulsepanel.bmp"))
        gen_bmp24(path, SIZE, SIZE, tiles(0x8040B0, 0x402060));
}

// One line per surface type: name texture blend alpha% specular% fullbright reflective
// animation amount pulsestep (unused) collidable colour% sound (unused). The sounds are footstep
// sounds the game loads.
const char* const surfaces = "Surfaces 11\n"
                             "* stone stone.bmp no 100 20 no no none 0 0 0 yes 100 stonefoot 0\n"
                             "* glass &glasswindow.bmp yes 50 0 no no none 0 0 0 yes 100 icefoot1 0\n"
                             "* LAVA1 &lava1wall.bmp black 100 0 yes no none 0 0 0 yes 100 rockstep 0\n"
                             "* smoke &smokeveil.bmp white 100 0 no no none 0 0 0 no 100 squelchfoot 0\n"
                             "* glow1 &glow1panel.bmp no 100 0 yes no none 0 0 0 yes 100 hardfoot3 0\n"
                             "* grass &grassfloor.bmp no 100 10 no no none 0 0 0 no 100 woodfoot 0\n"
                             "* metal &metalplate.bmp no 100 60 no no none 0 0 0 yes 100 hardfoot1 0\n"
                             "* water &waterpool.bmp no 100 30 no yes water 0 0 0 yes 100 squelchfoot 0\n"
                             "* shine &shinestripes.bmp yes 50 0 no no none 0 0 0 no 100 stonefoot 0\n"
                             "* bulge &bulgepanel.bmp no 100 20 no no out 100 0 0 yes 100 stonefoot 0\n"
                             "* pulse &pulsepanel.bmp no 100 20 no no pulsein 40 8 0 yes 100 stonefoot 0\n";

void gen_textures()
{
    for (int i = 0; i < GEN_NTEXTURES; i++) writetexture(GEN_TEXTURES[i].file);
    // OLDMOGALATH's panel pulses in and out, its pulse step (100) apart from its amount (40).
    std::string pulsing = surfaces;
    const std::string from = "pulsein 40 8 0", to = "pulseinout 40 100 0";
    pulsing.replace(pulsing.find(from), from.size(), to);
    for (int w = 0; w < GEN_NWORLDS; w++)
        gen_text(std::string("data/World/") + GEN_WORLDS[w] + "/surfaces.txt",
                 std::string(GEN_WORLDS[w]) == "OLDMOGALATH" ? pulsing : std::string(surfaces));
}
} // namespace

GEN_REGISTER("10textures", gen_textures);
