// gen_level.cpp: the level files of the sample worlds: each world's "LevelInfo.txt" (its title,
// two lines joined by '%', and its trigger count).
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

void gen_level()
{
    for (int w = 0; w < GEN_NWORLDS; w++)
        gen_text(gen_fmt("data/World/%s/LevelInfo.txt", GEN_WORLDS[w]),
                 gen_fmt("LevelName /%s/\nTriggers %d\n", levelinfo[w].title, levelinfo[w].triggers));
}
} // namespace

GEN_REGISTER("50level", gen_level);
