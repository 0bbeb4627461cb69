// gen_lights.cpp: "roomlite.txt" of each sample world: a dim ambient and coloured
// room lights. The rooms of a sample world share one frame (see gen_world.cpp), so
// every light is stored at its place in that frame; a room is also lit by its linked
// rooms' lights at those same coordinates, which is where they really stand.
#include <string>
#include <vector>

#include "gen.h"
#include "gen_worlds.h"

namespace
{
struct Light
{
    float r, g, b;
    float x, y, z;
    float range;
};

void gen_lights()
{
    // Rooms: 0 hall, 1 corridor, 2 gallery, 3 cavern (see gen_world.cpp).
    const std::vector<std::vector<Light>> rooms = {
        {{1.0f, 0.8f, 0.5f, 900, 170, 0, 600}, {0.4f, 0.5f, 1.0f, 150, 160, -200, 500}},
        {{0.5f, 1.0f, 0.6f, 1200, 130, 300, 300}},
        {{1.0f, 0.4f, 0.3f, 500, 200, 650, 450}, {0.9f, 0.9f, 0.8f, 950, 200, 750, 400}},
        {{0.8f, 0.4f, 1.0f, 700, 300, 1200, 700}, {1.0f, 0.6f, 0.2f, 550, 150, 1350, 300}},
    };
    for (int w = 0; w < GEN_NWORLDS; w++)
    {
        std::string s = "_ROOM_LITE_INFORMATION\nGLOBAL_LIGHTS\nOMNILIGHT\n";
        s += gen_fmt("\trgbcolor %f %f %f\n", 0.35, 0.35, 0.4);
        s += gen_fmt("NUMBEROFROOMS %d \n--Loop_through_NUMBEROFROOMS \n", (int)rooms.size());
        for (size_t r = 0; r < rooms.size(); r++)
        {
            s += gen_fmt("ROOM_%d\nNUMBEROFLIGHTS %d\n\t--Loop_through_NUMBEROFLIGHTS\n", (int)r,
                         (int)rooms[r].size());
            for (size_t i = 0; i < rooms[r].size(); i++)
            {
                const Light& l = rooms[r][i];
                s += gen_fmt("\tlight %d\n\trgbcolor %f %f %f\n\txyzposition %f %f %f\n\tbrightness %f\n"
                             "\tfadeoff %f\n",
                             (int)i, l.r, l.g, l.b, l.x, l.y, l.z, l.range, 0.0);
            }
        }
        gen_text(gen_fmt("data/World/%s/portal/roomlite.txt", GEN_WORLDS[w]), s);
    }
}
} // namespace

GEN_REGISTER("40lights", gen_lights);
