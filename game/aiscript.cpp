// aiscript.cpp: the AI script interpreter (a creature's countdown and the lines of its current
// mode), the sight test, and the steering toward a target that the scripts and the built-in
// behaviour share.
#include "game/aiscript.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/globals.h"
#include "core/maths.h"
#include "core/viewer.h"
#include "game/airoute.h"
#include "game/behaviour.h"
#include "game/creatureanim.h"
#include "game/creaturetable.h"
#include "game/levelinit.h"

namespace
{
// Runs creature behaviour from compiled scripts, which are streams of words read with a moving
// pointer. On each call a creature's target is set to the player's position and its countdown
// drops by one; on reaching 0 the current mode's lines run once and the countdown restarts from
// the timer of the mode then in force. Each line pairs a condition and a percentage chance with
// commands that can change mode, fire, set triggers or turn the creature. Modes whose animation is
// a walk or a run then steer toward the target, and a negative mode leaves the creature unsteered
// here.
constexpr int C_MAYBE = 0, C_TRIGGERON = 1, C_TRIGGEROFF = 2, C_BORED = 3, C_LOWHEALTH = 5, C_PLAYERFAR = 8,
              C_TOVANHIT = 9, C_TOVANDEAD = 10, C_TOVANNOTDEAD = 11, C_TOVANMAGIC = 12, C_ENEMYVISIBLE = 13,
              C_NOENEMYVISIBLE = 14, C_ENEMYNEAR = 15, C_NOENEMYNEAR = 16, C_HEARTOVAN = 21,
              C_PLAYERNEAR = 22;
constexpr int K_MODE = 0, K_TRIGGERON = 6, K_TRIGGEROFF = 7, K_FACETOVAN = 9, K_DAMONCONTROL = 10,
              K_FIREWEAPON = 11;

bool validslot(int c)
{
    return c >= 0 && c < CREATURE_MAXCREATURES;
}
bool livetype(int t)
{
    return t >= 1 && t < CREATURE_MAXTYPES;
}

double distance(const double* a, const double* b)
{
    double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The trigger of a script's number, null outside the level's triggers.
TriggerRecord* trigger(int n)
{
    if (!triggers || n < 0 || n >= notriggers) return nullptr;
    return &triggers[n];
}

// The last animation of the type named name, else animation 1.
int animationnamed(int type, const char* name)
{
    const int a = AI_animationnumber(type, name);
    return a ? a : 1;
}

int player()
{
    // An unusable player number falls back to slot 0, so the callers can index the creature table
    // without a check.
    int p = playerno;
    return validslot(p) ? p : 0;
}

// Whether condition `code` with argument arg holds for creature c.
bool holds(int code, int arg, int c)
{
    const Creature& cr = cc[c];
    const Creature& p = cc[player()];
    switch (code)
    {
    case C_MAYBE:
        return true;
    case C_TRIGGERON:
        return trigger(arg) && trigger(arg)->state > 0;
    case C_TRIGGEROFF:
        return trigger(arg) && trigger(arg)->state == 0;
    case C_BORED:
        // modeticks counts runs of the mode, not sub-frames. Counting from 0, an argument of 3
        // first holds on the fourth run.
        return cr.modeticks > arg;
    case C_PLAYERFAR:
        return distance(cr.position, p.position) > arg;
    case C_TOVANHIT:
        return livetype(p.type) && CREATURE_animkind(p.type, p.anim) == 6;
    case C_TOVANDEAD:
        return p.life == 0;
    case C_TOVANNOTDEAD:
        return p.life != 0;
    case C_TOVANMAGIC:
        return livetype(p.type) &&
               (CREATURE_animkind(p.type, p.anim) == 12 || CREATURE_animkind(p.type, p.anim) == 13);
    case C_ENEMYVISIBLE:
    case C_NOENEMYVISIBLE:
    {
        bool seen = false;
        int code1 = creaturestatics[cr.type].allegiance;
        // The search starts at slot 1 and stops at the first visible creature of another
        // allegiance. Both conditions share it, one being the negation of the other.
        for (int t = 1; t < noofcreatures && t < CREATURE_MAXCREATURES && !seen; t++)
        {
            if (t == c || !livetype(cc[t].type)) continue;
            if (creaturestatics[cc[t].type].allegiance == code1) continue;
            if (AI_sees(c, t)) seen = true;
        }
        return code == C_ENEMYVISIBLE ? seen : !seen;
    }
    case C_HEARTOVAN:
        return distance(cr.position, p.position) < creaturestatics[cr.type].hearing;
    case C_PLAYERNEAR:
    {
        double d = distance(cr.position, p.position);
        // Outside rooms 0 and 11 the distance is divided by 6, so an argument of 10 there reaches
        // just under 60 units. PLAYERFAR compares the unscaled distance.
        if (cr.room != 0 && cr.room != 11) d *= 1.0 / 6.0;
        return d < arg;
    }
    default: // LOWHEALTH, ENEMYNEAR, NOENEMYNEAR and the conditions nothing raises
        return false;
    }
}

} // namespace

// Mode offsets are in bytes from the mode count, hence the division by 4. In a one-mode image the
// stream starts at byte 76, which is word 19: the count, one offset, one timer and two 8-word
// names.
void AI_runmode(int mode, int type, int c)
{
    if (!livetype(type) || !aiscripts[type] || !validslot(c) || !livetype(cc[c].type)) return;
    const AiScript* s = aiscripts[type];
    if (mode < 0 || mode >= s[0]) return;
    Creature& cr = cc[c];
    cr.modeticks++;
    // The image was checked at load: every line and the mode end with -1 inside it.
    const AiScript* w = s + s[1 + mode] / 4;
    while (*w != -1)
    {
        const int code = *w++;
        const int chance = *w++;
        int arg = 0;
        // This list must agree with the conditions the compiler gives an argument. A mismatch
        // would make the argument read as a command, or a command as the argument.
        if (code == C_TRIGGERON || code == C_TRIGGEROFF || code == C_BORED || code == C_LOWHEALTH ||
            code == C_PLAYERFAR || code == C_ENEMYNEAR || code == C_NOENEMYNEAR || code == C_PLAYERNEAR)
            arg = *w++;
        // A chance of 100 always passes this roll and 0 never does. The condition is tested only
        // after the roll succeeds, which spares the sight tests for the other lines.
        if (rand() % 100 >= chance || !holds(code, arg, c))
        {
            while (*w != -1) w++;
            w++;
            continue;
        }
        while (*w != -1)
        {
            const int cmd = *w++;
            switch (cmd)
            {
            case K_MODE:
            {
                const int n = *w++;
                cr.aimode = n;
                cr.modeticks = 0;
                CREATURE_startanimation(animationnamed(cr.type, AI_modeanimation(n, type)), c, 1);
                // The rest of the old mode is abandoned, so neither later commands nor later lines
                // act on the creature in its new mode.
                return;
            }
            case K_DAMONCONTROL:
                // The built-in behaviour takes the creature over from the next sub-frame on.
                cr.aimode = -1;
                cr.modeticks = 0;
                return;
            case K_FIREWEAPON:
                CREATURE_fire(c);
                break;
            case K_TRIGGERON:
            case K_TRIGGEROFF:
            {
                // The operand is consumed even when no such trigger exists, so that the pointer
                // lands on the next command.
                TriggerRecord* t = trigger(*w++);
                if (t) t->state = cmd == K_TRIGGERON ? 1 : 0;
                break;
            }
            case K_FACETOVAN:
            {
                const Creature& p = cc[player()];
                cr.direction[2] = MATHS_headingbetween((float)p.position[0], (float)p.position[2],
                                                       (float)cr.position[0], (float)cr.position[2]);
                break;
            }
            // These commands carry no extra word, so passing over them keeps the stream aligned.
            default: // FACESOURCE, GOTOSOURCE, GOTOTRIGGER, PREVIOUS, RANDOMDEST, VANISH
                break;
            }
        }
        w++;
    }
}

void CREATURE_scriptai(int c)
{
    if (!aionoff || !validslot(c) || !livetype(cc[c].type)) return;
    Creature& cr = cc[c];
    if ((viewer[playerno].follow == c && watchmode < 1) || cr.type == 1)
    {
        // A creature the viewer follows while watchmode is below 1, or one of type 1, gets its own
        // position as target and runs no script.
        for (int a = 0; a < 3; a++) cr.target[a] = (float)cr.position[a];
        cr.targetroom = cr.room;
        return;
    }
    const Creature& p = cc[player()];
    for (int a = 0; a < 3; a++) cr.target[a] = (float)p.position[a];
    // A countdown that passed 0 (a timer of 0 or less) never reaches it again; it stops short of
    // wrapping around.
    if (cr.aicountdown > INT_MIN) cr.aicountdown--;
    // A timer of 5 runs the mode on every fifth call. The reload comes after the run because the
    // run may have changed the mode.
    if (cr.aicountdown == 0)
    {
        AI_runmode(cr.aimode, cr.type, c);
        // The built-in behaviour's mode has no timer: back in mode 0 the countdown is mode 0's.
        cr.aicountdown = AI_modetimer(cr.aimode >= 0 ? cr.aimode : 0, cr.type);
    }
    // Steering happens on each call, not just when the countdown ends. It needs a type with the
    // walk, run and turn animations, since those numbers are passed below.
    if (cr.aimode < 0 || !aisteers[cr.type]) return;
    const char* anim = AI_modeanimation(cr.aimode, cr.type);
    // The mode's animation name selects the gait, by exact match. A mode with another name does no
    // steering.
    if (strcmp(anim, "walk") == 0)
        AI_steer(c, 2, 4, 5);
    else if (strcmp(anim, "run") == 0)
        AI_steer(c, 3, 4, 5);
}

// The cheap tests come first, since the line-of-sight test checks room geometry: range, then
// facing, then sight.
int AI_sees(int c, int t)
{
    if (!validslot(c) || !validslot(t) || !livetype(cc[c].type)) return 0;
    const Creature& a = cc[c];
    const Creature& b = cc[t];
    const double r = creaturestatics[a.type].sight;
    const double dx = b.position[0] - a.position[0], dy = b.position[1] - a.position[1],
                 dz = b.position[2] - a.position[2];
    if (std::fabs(dx) > r || std::fabs(dy) > r || std::fabs(dz) > r) return 0;
    if (dx * dx + dy * dy + dz * dz >= r * r) return 0;
    // Only the sign of the facing test matters, so the sum of the axis distances serves as
    // divisor. Two creatures at the same spot give 0 and do not see each other.
    const double l = std::fabs(dx) + std::fabs(dy) + std::fabs(dz);
    if (l <= 0) return 0;
    const int yaw = a.direction[2];
    // The facing direction is (-sin yaw, cos yaw) in x and z. At yaw 0 a target is in front when
    // its z is greater; one exactly to the side gives 0 and is not seen.
    if (!((dx / l) * -MATHS_sin(yaw) + (dz / l) * MATHS_cos(yaw) > 0)) return 0;
    // The line runs from 6 above the watcher to 3 above the target, so sight between two creatures
    // need not be mutual.
    return AIROUTE_lineofsight((float)a.position[0], (float)a.position[1] + 6, (float)a.position[2],
                               (float)b.position[0], (float)b.position[1] + 3, (float)b.position[2], a.room,
                               b.room);
}
