// bench_ai.cpp: the AI scripts at full load: 497 scripted drudges and the player in the sample
// cavern room (about 2,000 faces), every creature's script running each frame (timer 1) with an
// enemy-sight line and a player-distance line: milliseconds a frame of the scripted AI, and
// microseconds a line-of-sight test between two creatures of the cavern. Medians of five runs.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "bench/benchutil.h"
#include "core/creatures.h"
#include "core/globals.h"
#include "core/roomtable.h"
#include "core/viewer.h"
#include "game/airoute.h"
#include "game/aiscript.h"
#include "game/creaturetable.h"
#include "game/start.h"

namespace fs = std::filesystem;
using bench::Clock;
using bench::median;
using bench::since;

int main()
{
    const fs::path dir = bench::intoworld("ai", "OLDMOGALATH");
    if (dir.empty()) return 1;
    START_InitLevelA();
    START_InitLevelB();
    START_InitLevelC();
    START_InitLevelD();
    viewer[playerno].follow = 0;
    aionoff = 1;

    // The bench script replaces the drudge's.
    std::ofstream("data/World/OLDMOGALATH/Ai/benchai.txt") << "* look /bench/ stand 1\n"
                                                              "ENEMYVISIBLE 100 FACETOVAN\n"
                                                              "PLAYERNEAR 100 100 FACETOVAN\n";
    if (aiscripts[2]) oswin_free(aiscripts[2]);
    aiscripts[2] = AI_compilescript("benchai");
    if (!aiscripts[2]) return 1;

    // The cavern is room 3: x 400..1000, z 900..1500. The player in its middle, the drudges on a
    // grid round it, all facing +z.
    const int cavern = 3;
    for (Creature& c : cc) c.type = -1;
    CREATURE_freespells();
    noofcreatures = 1;
    CREATURE_create(700, 20, 1200, 1, cavern);
    for (int i = 0; i < CREATURE_MAXLIVE - 1; i++)
        CREATURE_create(430.0f + 24.0f * (i % 23), 20.0f, 930.0f + 25.0f * (i / 23), 2, cavern);
    const int first = 2, last = noofcreatures - 1;

    std::vector<double> frames;
    for (int r = 0; r < 5; r++)
    {
        const int n = 10;
        auto t0 = Clock::now();
        for (int f = 0; f < n; f++)
            for (int i = first; i <= last; i++)
            {
                cc[i].aicountdown = 1;
                CREATURE_scriptai(i);
            }
        frames.push_back(since(t0) / n);
    }
    printf("BENCH ai_scripted_%d_creatures_frame %.3f ms\n", last - first + 1, median(frames));

    std::vector<double> tests;
    srand(7);
    int seen = 0;
    for (int r = 0; r < 5; r++)
    {
        const int n = 2000;
        auto t0 = Clock::now();
        for (int k = 0; k < n; k++)
        {
            const Creature& a = cc[first + rand() % (last - first + 1)];
            const Creature& b = cc[first + rand() % (last - first + 1)];
            seen += AIROUTE_lineofsight((float)a.position[0], (float)a.position[1] + 6, (float)a.position[2],
                                        (float)b.position[0], (float)b.position[1] + 3, (float)b.position[2],
                                        a.room, b.room);
        }
        tests.push_back(since(t0) * 1000.0 / n);
    }
    printf("BENCH ai_lineofsight_test %.3f us\n", median(tests));
    printf("BENCH ai_lineofsight_seen_share %.2f ratio\n", seen / 10000.0);

    GAME_freelevel();
    LOG_close();
    fs::current_path("/");
    fs::remove_all(dir);
    return 0;
}
