// gen_ai.cpp: the sample AI scripts, one per creature type of each world under its definition's
// script name in the world's "Ai" folder. GORIKA: the player's idle mode, the walker that seeks
// the player and raises trigger 0 beside it, and the guard that stands watching until trigger 0
// is on and then runs to the player. OLDMOGALATH: the same player script and a walker that fires
// at what it sees and hands itself to the built-in behaviour when bored.
#include <string>

#include "gen.h"
#include "gen_worlds.h"

namespace
{
const char* const idle = "* idle /stands where it is/ stand 10\n";

const char* const seeker = "* wander /walk to Tovan/ walk 5\n"
                           "PLAYERNEAR 80 100 TRIGGERON0/rest\n"
                           "BORED 20 30 FACETOVAN\n"
                           "* rest /wait by Tovan/ stand 10\n"
                           "PLAYERFAR 200 100 TRIGGEROFF0/wander\n"
                           "MAYBE 20 wander\n";

const char* const sentry = "* watch /stand and face Tovan/ stand 5\n"
                           "HEARTOVAN 100 FACETOVAN\n"
                           "TRIGGERON 0 100 chase\n"
                           "* chase /run to Tovan/ run 2\n";

const char* const fighter = "* wander /walk to Tovan/ walk 5\n"
                            "ENEMYVISIBLE 30 FIREWEAPON\n"
                            "PLAYERNEAR 150 100 fight\n"
                            "* fight /face Tovan and fire/ stand 4\n"
                            "MAYBE 100 FACETOVAN\n"
                            "ENEMYVISIBLE 50 FIREWEAPON\n"
                            "BORED 5 100 DAMONCONTROL\n"
                            "PLAYERFAR 300 100 wander\n";

void gen_ai()
{
    for (int w = 0; w < GEN_NWORLDS; w++)
    {
        const std::string world = GEN_WORLDS[w];
        const std::string dir = "data/World/" + world + "/Ai/";
        gen_text(dir + "tovan.txt", idle);
        if (world == "GORIKA")
        {
            gen_text(dir + "seeker.txt", seeker);
            gen_text(dir + "sentry.txt", sentry);
        }
        else
            gen_text(dir + "seeker.txt", fighter);
    }
}
} // namespace

GEN_REGISTER("65ai", gen_ai);
