// bench_ai.cpp: the AI scripts at full load: 497 scripted drudges and the player in the sample
// cavern room (about 2,000 faces), every creature's script running each frame (timer 1) with an
// enemy-sight line and a player-distance line: milliseconds a frame of the scripted AI, and
// microseconds a line-of-sight test between two creatures of the cavern. Medians of five runs.
// Then the line of sight through the rooms' face trees against the same test trying every face,
// over 120,000 pairs of points made from whatever rooms the world has: in one room, in linked
// rooms, in any two rooms, through and beside doorways, along walls and through face corners and
// edges. The time of every-face search over the time of the tree search (median of five blocks
// of pairs), and the share of pairs on which both give the same answer.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "bench/benchutil.h"
#include "core/creatures.h"
#include "core/globals.h"
#include "core/maths.h"
#include "core/mesh.h"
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

namespace
{
struct SightPair
{
    float p[3], q[3];
    int a, b;
};

struct Rng
{
    std::mt19937 g{1234};
    double unit() { return std::uniform_real_distribution<double>(0.0, 1.0)(g); }
    int below(int n) { return n > 0 ? (int)(g() % (unsigned)n) : 0; }
};

struct RoomBox
{
    double lo[3], hi[3];
};

// n = e1 x e2 made a unit vector (a zero one stays zero); returns its length before.
double unitnormal(const double e1[3], const double e2[3], double n[3])
{
    n[0] = e1[1] * e2[2] - e1[2] * e2[1], n[1] = e1[2] * e2[0] - e1[0] * e2[2],
    n[2] = e1[0] * e2[1] - e1[1] * e2[0];
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    MATHS_normalisedouble(n);
    return len;
}

// Pairs of points made from the rooms of the loaded world.
std::vector<SightPair> makesightpairs(int count)
{
    std::vector<int> rooms;
    std::vector<RoomBox> box(ROOM_MAXROOMS);
    for (int r = 0; r < noofrooms && r < ROOM_MAXROOMS; r++)
    {
        const Mesh* m = Room[r].mesh;
        if (!m || !m->vertices || !m->truefaces || m->noofvertices <= 0 || m->nooffaces <= 0) continue;
        for (int a = 0; a < 3; a++) box[r].lo[a] = 1e30, box[r].hi[a] = -1e30;
        for (int v = 0; v < m->noofvertices; v++)
        {
            const float c[3] = {m->vertices[v].x, m->vertices[v].y, m->vertices[v].z};
            for (int a = 0; a < 3; a++)
                box[r].lo[a] = std::min(box[r].lo[a], (double)c[a]),
                box[r].hi[a] = std::max(box[r].hi[a], (double)c[a]);
        }
        rooms.push_back(r);
    }
    std::vector<SightPair> pairs;
    if (rooms.empty()) return pairs;
    Rng rng;
    auto inroom = [&](int r, float out[3])
    {
        for (int a = 0; a < 3; a++)
            out[a] = (float)(box[r].lo[a] + rng.unit() * (box[r].hi[a] - box[r].lo[a]));
    };
    auto corner = [&](const Mesh* m, int f, int k, double out[3])
    {
        const uint32_t v = m->truefaces[3 * f + k] < (uint32_t)m->noofvertices ? m->truefaces[3 * f + k] : 0;
        out[0] = m->vertices[v].x, out[1] = m->vertices[v].y, out[2] = m->vertices[v].z;
    };
    auto linked = [&](int r)
    {
        std::vector<int> slots;
        for (int k = 0; k < ROOM_MAXPORTALS; k++)
            if (Room[r].linkroom[k] >= 0 && Room[r].linkroom[k] < ROOM_MAXROOMS &&
                Room[Room[r].linkroom[k]].mesh)
                slots.push_back(k);
        return slots;
    };
    const double nudges[] = {0.0, 1e-4, 1e-3, 0.01, 0.1, 1.0, 5.0};
    while ((int)pairs.size() < count)
    {
        SightPair s{};
        const int r = rooms[rng.below((int)rooms.size())];
        const Mesh* m = Room[r].mesh;
        const std::vector<int> slots = linked(r);
        s.a = s.b = r;
        switch (pairs.size() % 6)
        {
        case 0: // two points in one room
            inroom(r, s.p);
            inroom(r, s.q);
            break;
        case 1: // a room and a linked one
            inroom(r, s.p);
            if (!slots.empty()) s.b = Room[r].linkroom[slots[rng.below((int)slots.size())]];
            inroom(s.b, s.q);
            break;
        case 2: // any two rooms
            inroom(r, s.p);
            s.b = rooms[rng.below((int)rooms.size())];
            inroom(s.b, s.q);
            break;
        case 3: // through, beside and in a doorway: points about a portal of the room, on both sides
        {
            if (slots.empty() || m->noofportals <= 0)
            {
                inroom(r, s.p);
                inroom(r, s.q);
                break;
            }
            const int k = slots[rng.below((int)slots.size())];
            const Portal& d = m->portals[k < m->noofportals ? k : 0];
            double e1[3], e2[3], n[3], tocentre = 0;
            for (int a = 0; a < 3; a++)
                e1[a] = d.corners[1][a] - d.corners[0][a], e2[a] = d.corners[2][a] - d.corners[0][a];
            unitnormal(e1, e2, n);
            for (int a = 0; a < 3; a++)
                tocentre += n[a] * ((box[r].lo[a] + box[r].hi[a]) * 0.5 - d.centre[a]);
            if (tocentre < 0)
                for (double& c : n) c = -c; // n points into room r
            for (int end = 0; end < 2; end++)
            {
                double w[4], sum = 0;
                for (double& x : w) sum += (x = std::pow(rng.unit(), 4));
                const double spread = 1.25 * rng.unit();
                int side = rng.below(3) - 1; // -1 the linked room's side, 0 in the portal, 1 room r's
                const double depth = side == 0 ? 0.0 : side * 60.0 * rng.unit() * rng.unit();
                float* out = end ? s.q : s.p;
                for (int a = 0; a < 3; a++)
                {
                    double x = d.centre[a] + depth * n[a];
                    for (int c = 0; c < 4; c++) x += spread * (w[c] / sum) * (d.corners[c][a] - d.centre[a]);
                    out[a] = (float)x;
                }
                (end ? s.b : s.a) = side < 0 ? Room[r].linkroom[k] : r;
            }
            break;
        }
        case 4: // along a wall: both ends the same small distance off one face's plane
        {
            const int f = rng.below(m->nooffaces);
            double c[3][3], e1[3], e2[3], n[3], u[3], v[3];
            for (int k = 0; k < 3; k++) corner(m, f, k, c[k]);
            for (int a = 0; a < 3; a++) e1[a] = c[1][a] - c[0][a], e2[a] = c[2][a] - c[0][a];
            const double len = unitnormal(e1, e2, n);
            double l1 = std::sqrt(e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]);
            if (!(len > 0) || !(l1 > 0))
            {
                inroom(r, s.p);
                inroom(r, s.q);
                break;
            }
            for (int a = 0; a < 3; a++) u[a] = e1[a] / l1;
            v[0] = n[1] * u[2] - n[2] * u[1], v[1] = n[2] * u[0] - n[0] * u[2],
            v[2] = n[0] * u[1] - n[1] * u[0];
            const double off = nudges[rng.below(7)] * (rng.below(2) ? 1 : -1);
            for (int end = 0; end < 2; end++)
            {
                const double su = (rng.unit() - 0.5) * 300, sv = (rng.unit() - 0.5) * 300;
                float* out = end ? s.q : s.p;
                for (int a = 0; a < 3; a++)
                    out[a] = (float)((c[0][a] + c[1][a] + c[2][a]) / 3 + su * u[a] + sv * v[a] + off * n[a]);
            }
            break;
        }
        default: // through a face's corner or a point of its edge, from a point of the room
        {
            const int f = rng.below(m->nooffaces);
            double c0[3], c1[3];
            const int k = rng.below(3);
            corner(m, f, k, c0);
            corner(m, f, (k + 1) % 3, c1);
            const int how = rng.below(3);
            const double t = how == 0 ? 0.0 : (how == 1 ? 0.5 : rng.unit());
            inroom(r, s.p);
            const double reach = 0.1 + rng.unit();
            for (int a = 0; a < 3; a++)
            {
                const double at = c0[a] + t * (c1[a] - c0[a]);
                s.q[a] = (float)(at + (at - s.p[a]) * reach);
            }
            break;
        }
        }
        pairs.push_back(s);
    }
    return pairs;
}

// The tree search against the every-face search over the same pairs.
void sightpairs()
{
    const int count = 120000, blocks = 5;
    const std::vector<SightPair> pairs = makesightpairs(count);
    if (pairs.empty()) return;
    std::vector<int> every(pairs.size()), tree(pairs.size());
    std::vector<double> ratios;
    const size_t per = pairs.size() / blocks;
    for (int k = 0; k < blocks; k++)
    {
        const size_t from = k * per, to = k == blocks - 1 ? pairs.size() : from + per;
        auto t0 = Clock::now();
        for (size_t i = from; i < to; i++)
        {
            const SightPair& s = pairs[i];
            every[i] = AIROUTE_lineofsighteveryface(s.p[0], s.p[1], s.p[2], s.q[0], s.q[1], s.q[2], s.a, s.b);
        }
        const double teveryface = since(t0);
        t0 = Clock::now();
        for (size_t i = from; i < to; i++)
        {
            const SightPair& s = pairs[i];
            tree[i] = AIROUTE_lineofsight(s.p[0], s.p[1], s.p[2], s.q[0], s.q[1], s.q[2], s.a, s.b);
        }
        const double ttree = since(t0);
        ratios.push_back(ttree > 0 ? teveryface / ttree : 0.0);
    }
    size_t same = 0, seen = 0;
    for (size_t i = 0; i < pairs.size(); i++)
    {
        same += every[i] == tree[i];
        seen += every[i];
    }
    printf("BENCH ai_lineofsight_pairs %zu count\n", pairs.size());
    printf("BENCH ai_lineofsight_pairs_seen_share %.3f ratio\n", (double)seen / pairs.size());
    printf("BENCH ai_lineofsight_speedup %.2f ratio\n", median(ratios));
    printf("BENCH ai_lineofsight_agreement %.3f %%\n", 100.0 * same / pairs.size());
}
} // namespace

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

    sightpairs();

    GAME_freelevel();
    LOG_close();
    fs::current_path("/");
    fs::remove_all(dir);
    return 0;
}
