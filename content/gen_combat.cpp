// gen_combat.cpp: the cast file and the panel's cast icons. The s casts are the spells of the
// casting timeline by number (0 rain, 2 heal, 3 freeze, 4 convert, 6 haste, which casts with the
// long animation) and the fireball blast with its circling companion; the c cast summons a drudge.
#include "gen.h"

namespace
{
struct Cast
{
    const char* label;
    const char* kind;
    int castclass, number, graphic, chance;
    const char* name;
    const char* description;
};

void gen_combat()
{
    const Cast scasts[] = {
        {"Rain", "spell", 0, 0, 0, 90, "Rain", "Rain falls around you"},
        {"Fireball", "blast", 1, 1, 1, 80, "fireball", "A ball of fire"},
        {"Heal", "spell", 0, 2, 2, 70, "Heal", "Your wounds close"},
        {"Freeze", "spell", 0, 3, 3, 60, "Freeze", "Ice for a foe"},
        {"Convert", "spell", 0, 4, 4, 50, "Convert", "A foe joins your side"},
        {"Haste", "spell", 1, 6, 6, 70, "Haste", "You move faster for a while"},
    };
    const Cast ccasts[] = {{"Drudge", "creature", 0, 0, 7, 50, "drudge", "A drudge fights for you"}};
    std::string s = gen_fmt("S_Casts %d\nC_Casts %d\n*\n", (int)(sizeof scasts / sizeof scasts[0]),
                            (int)(sizeof ccasts / sizeof ccasts[0]));
    for (const Cast* list : {scasts, ccasts})
    {
        const int n = list == scasts ? (int)(sizeof scasts / sizeof scasts[0])
                                     : (int)(sizeof ccasts / sizeof ccasts[0]);
        for (int i = 0; i < n; i++)
        {
            const Cast& c = list[i];
            s += gen_fmt("* %s %s %d %d %d %d \"%s\" \"%s\"\n", c.label, c.kind, c.castclass, c.number,
                         c.graphic, c.chance, c.name, c.description);
        }
    }
    gen_text("data/cObjects/caststatics.txt", s);

    // Icon pairs: a round mask and a disc in the cast's own colour.
    const uint32_t colours[8] = {0x4080FF, 0xFF4000, 0x40FF40, 0xA0E0FF,
                                 0x40C040, 0xFFFFFF, 0xFFFF40, 0xC0C000};
    for (int g = 0; g < 8; g++)
    {
        std::vector<uint32_t> mask(32 * 32), ball(32 * 32);
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++)
            {
                const int dx = x - 16, dy = y - 16;
                const bool inside = dx * dx + dy * dy < 15 * 15;
                mask[(size_t)(y * 32 + x)] = inside ? 0xFFFFFF : 0x000000;
                ball[(size_t)(y * 32 + x)] = inside ? colours[g] : 0x000000;
            }
        gen_bmp24(gen_fmt("data/Panel/icons/mball%d.bmp", g), 32, 32, mask);
        gen_bmp24(gen_fmt("data/Panel/icons/ball%d.bmp", g), 32, 32, ball);
    }
}
} // namespace

GEN_REGISTER("65combat", gen_combat);
