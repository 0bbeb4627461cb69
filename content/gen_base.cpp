// gen_base.cpp: the settings file, the configuration files and the fallback texture.
#include "gen.h"

static void gen_base()
{
    std::vector<uint32_t> px(64 * 64);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) px[(size_t)(y * 64 + x)] = ((x / 8 + y / 8) & 1) ? 0xff00ff : 0x202020;
    gen_bmp24("data/textures/default.bmp", 64, 64, px);
}
GEN_REGISTER("00base", gen_base);
