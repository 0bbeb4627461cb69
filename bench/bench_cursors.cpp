// bench_cursors.cpp: the cursor update with the table full (498 cursors: the selecting cursor, a
// drag's three and light markers) while a drag selects among 498 creatures standing in a grid:
// microseconds a frame, the median of several runs.
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/benchutil.h"
#include "core/creatures.h"
#include "core/cursors.h"
#include "core/globals.h"
#include "core/maths.h"
#include "core/viewer.h"
#include "game/cursors.h"

using bench::Clock;
using bench::median;
using bench::since;

namespace
{
CursorStatics markertype(int spin, int colourmode)
{
    CursorStatics t{};
    t.frames = 1;
    t.blendsteps = 3.0f;
    t.framerate = 5;
    t.spinrate = spin;
    t.colourmode = colourmode;
    t.scale = 1.0f;
    return t;
}
} // namespace

int main()
{
    MATHS_buildsintable();
    MATHS_scaledidentity(identitymatrix, 1.0f);
    cursorstatics[1] = markertype(40, -101);
    cursorstatics[2] = markertype(80, 0);
    noofcursorstatics = 2;
    playerno = 1;
    currentroom = 0;
    viewer[1].angles[2] = 300; // a rectangle turned off the axes
    CURSOR_resetwaypoint();

    // 498 creatures on a 23 x 22 grid, 20 apart.
    noofcreatures = 1;
    for (int i = 0; i < CREATURE_MAXLIVE; i++)
    {
        Creature& c = cc[noofcreatures++];
        c = Creature{};
        c.type = 2;
        c.position[0] = 20.0 * (i % 23);
        c.position[2] = 20.0 * (i / 23);
    }
    const float origin[3] = {0, 0, 0};
    const int zero[3] = {0, 0, 0};
    waypoint.cursor = CURSOR_create(2, 0, origin, zero);
    waypoint.anchored = 0;
    waypoint.dragging = 1;
    CURSOR_updateall(); // the drag's three cursors
    for (int i = 0; CURSOR_create(1, 0, origin, zero) != -1; i++)
    {
    }

    const int frames = 200;
    std::vector<double> runs;
    int selected = 0;
    for (int run = 0; run < 9; run++)
    {
        const auto t0 = Clock::now();
        for (int f = 0; f < frames; f++)
        {
            // The selecting cursor sweeps across the grid while the drag is held.
            Cursor& s = cursors[waypoint.cursor];
            s.position[0] = (float)(2 * f);
            s.position[2] = (float)(f + 100);
            CURSOR_updateall();
            selected += waypoint.selectedcount;
        }
        runs.push_back(1000.0 * since(t0) / frames);
    }
    std::printf("BENCH cursor_updateall_498_cursors_498_creatures %.2f us\n", median(runs));
    std::fprintf(stderr, "(%d selections counted)\n", selected);
    return 0;
}
