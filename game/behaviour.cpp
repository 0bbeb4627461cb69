// behaviour.cpp: the built-in creature behaviour and the creature weapon shot. Sides: the player
// character's side is the local player number, every other creature's its type; fights run only
// across the player's side, and the player's allies join in only while `alliesattack` is on.
#include "game/behaviour.h"

#include <cmath>
#include <cstdlib>

#include "core/blasts.h"
#include "core/globals.h"
#include "core/maths.h"
#include "core/viewer.h"
#include "game/blast.h"
#include "game/casts.h"
#include "game/creatureanim.h"
#include "game/creaturetable.h"
#include "game/facing.h"
#include "game/steering.h"

namespace
{
// Drives creatures without a script: each call may pick or drop an enemy, then attacks it, steers,
// or follows the player. The chosen enemy is kept in targetcreature between calls, and the place
// to move to in target, which the steering uses. Aggression weights the random choices throughout,
// so a bolder creature searches more often and gives up less. An attack is played as a gesture,
// while the shot at the end is a separate entry that the scripts also use.
constexpr double ENEMYBOUND = 10000.0;
constexpr int ABILITYWINDOW = 200;
constexpr int FOLLOWDISTANCE = 40;

bool live(int c)
{
    // Slot 0 is excluded, which lets a targetcreature of 0 stand for no target.
    return c >= 1 && c < CREATURE_MAXCREATURES && cc[c].type >= 1 && cc[c].type < CREATURE_MAXTYPES;
}

int playerside()
{
    const int p = playerno;
    return p >= 0 && p < CREATURE_MAXCREATURES ? cc[p].side : -1;
}

double distance(const Creature& a, const Creature& b)
{
    const double dx = a.position[0] - b.position[0], dy = a.position[1] - b.position[1],
                 dz = a.position[2] - b.position[2];
    return sqrt(dx * dx + dy * dy + dz * dz);
}

// rand() % (a^2 + 1) for any aggression the definition gives.
int chance(int a)
{
    // The added 1 keeps the divisor above zero. The wide type matters for large values: 50000
    // squared exceeds an int, and the divisor is then capped at 2147483647.
    const long long n = (long long)a * a + 1;
    return (int)(rand() % (n > 2147483647LL ? 2147483647LL : n));
}

void standstill(Creature& cr)
{
    cr.target[0] = (float)cr.position[0];
    cr.target[1] = (float)cr.position[1];
    cr.target[2] = (float)cr.position[2];
    cr.targetroom = cr.room;
}

int kindof(const Creature& cr)
{
    return CREATURE_animkind(cr.type, cr.anim);
}
} // namespace

// The order matters: the target is chosen first, then the creature may lose interest, then an
// attack is tried, and only without an attack does it steer.
void CREATURE_builtinai(int c)
{
    if (aionoff == 0 || !live(c)) return;
    Creature& cr = cc[c];
    if ((viewer[playerno].follow == c && watchmode < 1) || cr.type == 1)
    {
        standstill(cr);
        return;
    }
    CREATURE_choosetarget(c);
    const int t = cr.targetcreature;
    if (t < 1 || t >= CREATURE_MAXCREATURES || cc[t].type < 1)
    {
        cr.targetcreature = 0;
        // May put the player into targetcreature, in which case the next call takes the path for a
        // creature with a target.
        CREATURE_followplayer(c);
        CREATURE_steer(c);
        return;
    }
    // Aggression 3 rolls 0 to 9 and gives up on 0 or 1, two times in ten. Aggression 0 or 1 can
    // roll nothing higher than 1, so such a creature drops its target each time.
    if (chance(creaturestatics[cr.type].aggression) < 2)
    {
        cr.targetcreature = 0;
        cr.target[0] = (float)cr.position[0];
        cr.target[1] = (float)cr.position[1];
        cr.target[2] = (float)cr.position[2];
        CREATURE_steer(c);
        return;
    }
    // Choosing 0 for a target on the same side lets a creature follow the player without
    // attacking.
    cr.ability = cc[t].side == cr.side ? 0 : CREATURE_chooseability(c);
    if (cr.ability > 0)
    {
        CREATURE_useability(c);
        cr.ability = 0;
        return;
    }
    const int kind = kindof(cr);
    // Steering waits while the current animation is of kind 3, 8 or 9. These are among the kinds
    // listed as abilities, though kind 10 does not hold it back.
    if (kind != 3 && kind != 8 && kind != 9) CREATURE_steer(c);
    if (cr.type == 3 && rand() % 100 == 0) CREATURE_gesture("rbutton5", 0, c);
    if (cr.type == 4 && rand() % 50 == 0)
        for (int i = 0; i < 3; i++) CREATURE_gesture("rbutton", 0, c);
}

void CREATURE_choosetarget(int c)
{
    if (!live(c)) return;
    Creature& cr = cc[c];
    const int a = creaturestatics[cr.type].aggression;
    const int t = cr.targetcreature;
    if (t < 1 || t >= CREATURE_MAXCREATURES)
    {
        // Without a target, a search happens on one call in four at most, and then only if a roll
        // of 0 to 9 is below the aggression. At 10 or more the second roll always passes.
        if (rand() % 4 == 0 && rand() % 10 < a) CREATURE_findenemy(c);
        return;
    }
    if (cc[t].side == cr.side && alliesattack == 1) CREATURE_findenemy(c);
    // Even with a target, an aggression above 5 sometimes looks again. At 6 just one of the five
    // values 5 to 9 passes, so the odds are 1 in 10 times 1 in 5.
    if (rand() % 10 == 0 && a > 5 && rand() % 5 + 5 < a) CREATURE_findenemy(c);
}

// Takes the nearest enemy in the same room within hearing. When none qualifies the old target
// stays, so a search never clears it.
void CREATURE_findenemy(int c)
{
    if (!live(c)) return;
    Creature& cr = cc[c];
    const int ps = playerside();
    const bool ally = cr.side == ps;
    const double hearing = creaturestatics[cr.type].hearing;
    double best = ENEMYBOUND;
    int pick = -1;
    for (int i = 1; i < noofcreatures && i < CREATURE_MAXCREATURES; i++)
    {
        const Creature& o = cc[i];
        if (i == c || o.type < 1 || o.room != cr.room) continue;
        // Creatures outside the player's side oppose only that side, never each other. The
        // player's allies oppose the rest only while alliesattack is 1.
        const bool enemy = (o.side == ps && !ally) || (ally && o.side != ps && alliesattack == 1);
        if (!enemy || (ally && i == playerno)) continue;
        const double d = distance(cr, o);
        if (d <= hearing && d < best)
        {
            best = d;
            pick = i;
        }
    }
    if (pick >= 1) cr.targetcreature = pick;
}

void CREATURE_abilitylist(AbilityList& list, int c)
{
    list.count = 0;
    if (!live(c)) return;
    const Creature& cr = cc[c];
    const CreatureStatics& t = creaturestatics[cr.type];
    for (int k = 1; k <= t.noofanims && k < CREATURE_MAXANIMS; k++)
    {
        const CreatureAnim& an = t.anims[k];
        if (an.kind != 3 && an.kind != 8 && an.kind != 9 && an.kind != 10) continue;
        // An animation qualifies only if it names the current one among those it may follow, so
        // the choice changes with what the creature is playing.
        for (int i = 1; i <= an.followcount && i < CREATURE_MAXKEYS; i++)
            if (an.follows[i] == cr.anim) list.anims[list.count++] = k;
    }
}

int CREATURE_chooseability(int c)
{
    if (!live(c)) return 0;
    const Creature& cr = cc[c];
    const int t = cr.targetcreature;
    if (t < 1 || t >= CREATURE_MAXCREATURES) return 0;
    const Creature& o = cc[t];
    // Height is left out, so only the horizontal direction is compared with the creature's
    // heading. The distance tested further down does include height.
    float flat[3] = {(float)(o.position[0] - cr.position[0]), 0.0f, (float)(o.position[2] - cr.position[2])};
    MATHS_normalise(flat);
    const int heading = CREATURE_facingyaw(flat);
    if (CREATURE_angledifference(heading, cr.direction[2]) > ABILITYWINDOW) return 0;
    const double d = distance(cr, o);
    AbilityList list;
    CREATURE_abilitylist(list, c);
    const CreatureStatics& type = creaturestatics[cr.type];
    // The first listed animation with enough reach wins, not the best fit. A forwardthrust of 2
    // reaches targets nearer than 30 units.
    for (int i = 0; i < list.count; i++)
        if (type.anims[list.anims[i]].forwardthrust * 15.0 > d) return list.anims[i];
    return 0;
}

void CREATURE_useability(int c)
{
    if (!live(c)) return;
    // The second roll happens only if the first fails, so rbutton comes up half the time and the
    // other two a quarter each.
    if (rand() % 2 == 0)
        CREATURE_gesture("rbutton", 0, c);
    else if (rand() % 2 == 0)
        CREATURE_gesture("rbutton2", 0, c);
    else
        CREATURE_gesture("rbutton3", 0, c);
    if (!live(c)) return;
    Creature& cr = cc[c];
    // After an attack the target may be dropped: aggression 10 never does so, while 0 does in 10
    // of 11 cases.
    if (rand() % 11 > creaturestatics[cr.type].aggression)
    {
        cr.targetcreature = 0;
        standstill(cr);
        cr.target[0] += 0.1f;
    }
}

void CREATURE_steer(int c)
{
    STEER_step(c, SteerMoves{true, 0, 0, 0});
}

void CREATURE_followplayer(int c)
{
    if (!live(c)) return;
    Creature& cr = cc[c];
    const int p = playerno;
    // Player slot 0 is never followed, and neither is a player of another side. A creature that
    // already has a target is left as it is.
    if (cr.targetcreature > 0 || p < 1 || p >= CREATURE_MAXCREATURES || cr.side != cc[p].side) return;
    const Creature& pc = cc[p];
    // Sums whole-unit distances along the axes instead of taking a square root. Offsets of 20, 15
    // and 5 add up to 40 and count as near enough; 41 starts the following.
    const int sum = std::abs((int)(pc.position[0] - cr.position[0])) +
                    std::abs((int)(pc.position[1] - cr.position[1])) +
                    std::abs((int)(pc.position[2] - cr.position[2]));
    if (sum > FOLLOWDISTANCE)
    {
        cr.targetcreature = p;
        CREATURE_settarget(c, pc.position[0], pc.position[1], pc.position[2], pc.room);
    }
    else
        cr.targetcreature = 0;
}

void CREATURE_fire(int c)
{
    if (!live(c)) return;
    Creature& cr = cc[c];
    if (cr.type == 1)
    {
        SPELL_cast(c);
        return;
    }
    const CreatureStatics& t = creaturestatics[cr.type];
    const float h = CREATURE_standheight(cr.type);
    // The shot starts above the position by a share of the standing height: at height 10, a flyer
    // fires from 15 up and others from 6.
    const float at[3] = {(float)cr.position[0], (float)cr.position[1] + (t.flyer > 0 ? 1.5f : 0.6f) * h,
                         (float)cr.position[2]};
    BLAST_create(t.rangedblast, cr.room, at, cr.direction, c); // refuses a type outside the table
}
