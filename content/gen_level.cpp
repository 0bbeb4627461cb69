// gen_level.cpp: the level files of the sample worlds: each world's "LevelInfo.txt" (its title,
// two lines joined by '%', and its trigger count) and the panel's bar masks, big and small.
#include <cstdint>
#include <vector>

#include "gen.h"
#include "gen_worlds.h"

namespace
{
struct LevelInfo
{
    const char* title;
    int triggers;
};

// One entry per sample world, in the order of GEN_WORLDS.
const LevelInfo levelinfo[] = {
    {"The Old Keep of Mogalath%Find the way through the halls", 12},
    {"Gorika%The sunken rooms", 8},
};
static_assert(sizeof levelinfo / sizeof levelinfo[0] == GEN_NWORLDS, "one level entry per sample world");

// A bar mask: rows of `width` bytes, opaque (255) inside a rounded bar, 0 outside.
std::vector<uint8_t> barmask(int width, int height)
{
    std::vector<uint8_t> m(width * height);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
        {
            int edge = (y == 0 || y == height - 1) ? 2 : 0;
            m[y * width + x] = (x >= edge && x < width - edge) ? 255 : 0;
        }
    return m;
}

void gen_level()
{
    for (int w = 0; w < GEN_NWORLDS; w++)
        gen_text(gen_fmt("data/World/%s/LevelInfo.txt", GEN_WORLDS[w]),
                 gen_fmt("LevelName /%s/\nTriggers %d\n", levelinfo[w].title, levelinfo[w].triggers));
    gen_bytes("data/panel/smasknrg.raw", barmask(256, 20));       // 5,120 bytes
    gen_bytes("data/panel/smaskbar.raw", barmask(256, 20));       // 5,120 bytes
    gen_bytes("data/panel/panel/smaskbar.raw", barmask(128, 12)); // 1,536 bytes
}
} // namespace

GEN_REGISTER("50level", gen_level);
