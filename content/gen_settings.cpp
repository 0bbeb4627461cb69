// gen_settings.cpp: the sample "game.txt" in the working folder, in the format the game writes.
#include "gen.h"

static void gen_settings()
{
    std::string t = "GAME_INFORMATION \n";
    t += gen_fmt("shroud %d\n", 0);
    t += gen_fmt("shadows %d\n", 1);
    t += gen_fmt("createanims %d\n", 1);
    t += gen_fmt("skidmag %d\n", 1);
    t += gen_fmt("puffmag %d\n", 1);
    t += gen_fmt("bloodmag %d\n", 1);
    t += gen_fmt("networked %d\n", 0);
    t += gen_fmt("damreducer %f\n", 1.0);
    t += gen_fmt("attackslowdown %f\n", 1.0);
    t += gen_fmt("attackforce %f\n", 1.0);
    t += gen_fmt("attackbeenhitslowdown %f\n", 1.0);
    gen_text("game.txt", t);
}
GEN_REGISTER("01settings", gen_settings);
