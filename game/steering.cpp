// steering.cpp: one steering step for both the scripted and the built-in behaviour; only the
// way it acts differs (animation starts or gestures).
#include "game/steering.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/creatures.h"
#include "core/globals.h"
#include "core/maths.h"
#include "game/aiscript.h"
#include "game/creatureanim.h"
#include "game/creaturetable.h"
#include "game/facing.h"

namespace
{
// Makes one movement decision for a creature per call. CREATURE_settarget turns a point into a
// wanted yaw and pitch and sets turning to 2; STEER_step then turns until the yaw is close, walks
// until the point is near, and after that aims again, gives up or picks a new point. A creature
// that gives up gets its own position as target, so it counts as arrived. Yaw and pitch count 4096
// units to a full turn.
constexpr int TURNWINDOW = 200; // a wanted yaw nearer than this is taken at once
constexpr double ARRIVED = 50.0;

bool live(int c)
{
    return c >= 1 && c < CREATURE_MAXCREATURES && cc[c].type >= 1 && cc[c].type < CREATURE_MAXTYPES;
}

// The remainder keeps the sign of a, so the second step lifts negatives: -100 stays -100, then
// becomes 3996.
int wrap(int a)
{
    return ((a % 4096) + 4096) % 4096;
}

void walk(int c, const SteerMoves& m)
{
    if (m.gestures)
        CREATURE_gesture("lbutton", 0, c);
    else
        CREATURE_startanimation(m.move, c, 1);
}

void turn(int c, const SteerMoves& m, bool right)
{
    const int step = creaturestatics[cc[c].type].turnstep;
    if (m.gestures)
        CREATURE_gesture(right ? "mouseright_small" : "mouseleft_small", right ? step : -step, c);
    else
        CREATURE_startanimation(right ? m.right : m.left, c, right ? step : -step);
}

// The room is reset with the point, so a later aimagain does not fail the room test in
// CREATURE_settarget.
void giveup(Creature& cr)
{
    cr.targetcreature = 0;
    cr.target[0] = (float)cr.position[0];
    cr.target[1] = (float)cr.position[1];
    cr.target[2] = (float)cr.position[2];
    cr.targetroom = cr.room;
}

void aimagain(int c)
{
    const Creature& cr = cc[c];
    CREATURE_settarget(c, cr.target[0], cr.target[1], cr.target[2], cr.targetroom);
}

int localside()
{
    const int p = playerno;
    return p >= 0 && p < CREATURE_MAXCREATURES ? cc[p].side : -1;
}
} // namespace

void CREATURE_settarget(int c, double x, double y, double z, int room)
{
    if (!live(c)) return;
    Creature& cr = cc[c];
    cr.target[0] = (float)x;
    cr.target[1] = (float)y;
    cr.target[2] = (float)z;
    cr.targetroom = room;
    const int t = cr.targetcreature;
    if (room != cr.room && t > 0 && t < CREATURE_MAXCREATURES && cc[t].side != cr.side)
    {
        giveup(cr);
        return;
    }
    float flat[3] = {(float)(x - cr.position[0]), 0.0f, (float)(z - cr.position[2])};
    // A point straight above or below has no heading: the creature keeps its aim.
    if (flat[0] == 0.0f && flat[2] == 0.0f) return;
    // Must be measured before flat is normalised, because the pitch below needs the real distance.
    const float horizontal = sqrtf(flat[0] * flat[0] + flat[2] * flat[2]);
    MATHS_normalise(flat);
    cr.wantyaw = CREATURE_facingyaw(flat);
    cr.turning = 2;
    float rise[3] = {0.0f, (float)(y - cr.position[1]), horizontal};
    MATHS_normalise(rise);
    // 9216 is two full turns plus 1024, so an angle of 1024 gives 8192, which wraps to 0.
    cr.direction[1] = wrap(9216 - (int)MATHS_yzangle(rise));
}

int CREATURE_turnright(int c)
{
    if (c < 0 || c >= CREATURE_MAXCREATURES) return 0;
    const Creature& cr = cc[c];
    // From yaw 100 to 4000 this is wrap(-3900) = 196, so the result is 1; from 4000 to 100 it is
    // 3900, so 0. Exactly half a turn also gives 0.
    const int down = wrap(cr.direction[2] - cr.wantyaw); // the turn by decreasing yaw
    return down > 0 && down < 2048 ? 1 : 0;
}

int CREATURE_checkstuck(int c)
{
    if (c < 0 || c >= CREATURE_MAXCREATURES) return 1;
    if (cc[c].stuck > 3.0f)
    {
        cc[c].stuck = 0.0f;
        return -1;
    }
    return 1;
}

void STEER_step(int c, const SteerMoves& m)
{
    if (!live(c)) return;
    Creature& cr = cc[c];
    const int t = cr.targetcreature;
    // Aiming at a target in range normally sets turning to 2 again, so a chase runs through the
    // turning branch below on each step.
    if (t > 0 && t < CREATURE_MAXCREATURES && CREATURE_inrange(c, t))
        CREATURE_settarget(c, cc[t].position[0], cc[t].position[1], cc[t].position[2], cc[t].room);
    if (cr.turning == 2)
    {
        if (CREATURE_angledifference(cr.direction[2], cr.wantyaw) < TURNWINDOW)
        {
            walk(c, m);
            cr.direction[2] = cr.wantyaw;
            cr.turning = 0;
        }
        else
            turn(c, m, CREATURE_turnright(c) == 1);
        return;
    }
    const double dx = cr.target[0] - cr.position[0], dz = cr.target[2] - cr.position[2];
    if (sqrt(dx * dx + dz * dz) >= ARRIVED)
    {
        walk(c, m);
        // About one walking step in ten checks progress; aiming again sets turning to 2, which
        // corrects the heading on the next step.
        if (rand() % 10 == 0)
        {
            if (CREATURE_checkstuck(c) == -1)
                giveup(cr);
            else
                aimagain(c);
        }
        return;
    }
    const int target = cr.targetcreature;
    if (target > 0 && target < CREATURE_MAXCREATURES)
    {
        if (cc[target].side != localside())
            aimagain(c);
        else
            giveup(cr);
        return;
    }
    if (cr.side == localside() && alliesattack == 0) return;
    const int i = creaturestatics[cr.type].intelligence;
    // The chance is one in i * i + 1: intelligence 0 moves on at once, 3 waits about ten steps.
    // The limit keeps the divisor within int.
    if (rand() % (int)std::min(2147483647LL, (long long)i * i + 1) != 0) return;
    // Each offset lies between -75 and 74; the target height is left as it was.
    cr.target[0] = (float)(cr.position[0] + rand() % 150 - 75);
    cr.target[2] = (float)(cr.position[2] + rand() % 150 - 75);
    cr.targetroom = cr.room;
    cr.stuck = 0.0f;
    aimagain(c);
}

void AI_steer(int c, int move, int right, int left)
{
    // A type without the walk and both turn animations is not steered by its script.
    if (!live(c) || !aisteers[cc[c].type]) return;
    STEER_step(c, SteerMoves{false, move, right, left});
}
