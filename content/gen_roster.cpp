// gen_roster.cpp: the resource screen's picture of each sample creature type, shown in the demon
// grid: "data\panel\images\i_" and the type's name as listed in "creature.txt". A dark square with
// a figure in the type's own tone, so the cells are told apart at a glance.
#include <cstdint>
#include <vector>

#include "gen.h"

namespace
{
void gen_roster()
{
    struct Picture
    {
        const char* type;
        uint32_t tone;
    };
    const Picture pictures[] = {
        {"tovan", 0xA040A0}, {"drudge", 0xA0A030}, {"wisp", 0x40A0A0}, {"guard", 0x2060C0}};
    for (const Picture& p : pictures)
    {
        std::vector<uint32_t> px(32 * 32, 0x202028);
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++)
            {
                const bool head = (x - 16) * (x - 16) + (y - 8) * (y - 8) <= 16;
                const bool body = x >= 11 && x <= 20 && y >= 13 && y <= 28;
                if (head || body) px[(size_t)(y * 32 + x)] = p.tone;
            }
        gen_bmp24(gen_fmt("data/panel/images/i_%s.bmp", p.type), 32, 32, px);
    }
}
} // namespace

GEN_REGISTER("61roster", gen_roster);
