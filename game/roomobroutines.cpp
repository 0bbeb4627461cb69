// roomobroutines.cpp: what every room object does each frame of play by its routine code (doors,
// traps, pickups, teleporters, blast generators and detectors, information points, sensors,
// wandering markers, decorations), the shared steps of those routines and the physics cubes.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/casts.h"
#include "core/creatures.h"
#include "core/globals.h"
#include "core/maths.h"
#include "core/oswin.h"
#include "core/roomtable.h"
#include "core/settings.h"
#include "core/timer.h"
#include "core/viewer.h"
#include "game/airoutes.h"
#include "game/blast.h"
#include "game/levelinit.h"
#include "game/roomobjects.h"
#include "game/gameimports.h"
#include "world/visibility.h"

namespace
{
// The second modulo lifts negative input, since C++ keeps the sign of the dividend: -100 gives
// -100, then 3996. The result lies in 0 to 4095, 4096 steps to a turn.
int wrap(int a)
{
    return ((a % 4096) + 4096) % 4096;
}

float scaled(float amount)
{
    return (float)TIMER_scale(amount);
}

// Returns the shared record, so a write through it reaches all objects of the type. The index is
// not tested here; ROOMOB_updateall has already limited it to 1 to 99.
ObjectType& objtype(const RoomObject& o)
{
    return objectstatics[o.type];
}

void sound(const RoomObject& o, const char* name, bool ifidle = false)
{
    // The hook takes the height last, hence position[2] before position[1].
    if (ROOMOB_soundhook)
        ROOMOB_soundhook(name, o.position[0], o.position[2], o.position[1], 1.0f, ifidle ? 1 : 0);
}

void sparkle(const RoomObject& o)
{
    lastobjectblast = BLAST_createbyname("zsparkle", o.room, o.position, sparkleangles, -1, 0);
}

void bottom(const char* text, float timer)
{
    if (gameimports.setbottommessage) gameimports.setbottommessage(text, timer);
}

void centre(const char* text, float timer, int size)
{
    if (gameimports.setcentremessage) gameimports.setcentremessage(text, timer, size);
}

bool castpresent(int table, int id)
{
    // The range test must come first, as it guards the table index.
    return id >= 0 && id < CAST_MAXCASTS && caststatics[table][id].type != -1;
}

// The followed creature of the local viewer (0 none) and its position p.
int followed;
// Filled once per frame before the objects are stepped, so a teleport halfway through the table
// leaves later objects measuring from the old place until the next frame. It stays at the origin
// when no creature is followed.
double p[3];

Creature* followedcreature()
{
    if (followed < 1 || followed >= CREATURE_MAXCREATURES || cc[followed].type < 1) return nullptr;
    return &cc[followed];
}

// Squared distance, so callers compare it with squared radii: 36 stands for 6 units. The routines
// that compare it directly with an object's flags need those flags squared too.
float d2from(const float at[3])
{
    const double dx = at[0] - p[0], dy = at[1] - p[1], dz = at[2] - p[2];
    return (float)(dx * dx + dy * dy + dz * dz);
}

void wrapspin(RoomObject& o)
{
    // One subtraction suffices for steps below a full turn: 4100.5 becomes 4.5 and the angle 4.
    // The fraction stays in spin, so slow turns still add up although the angle is whole.
    if (o.spin >= 4096.0f) o.spin -= 4096.0f;
    o.angles[2] = wrap((int)o.spin);
}

// "doorcl", "doorac" and "doordown": open toward flags1 while the creature is in range.
void door(RoomObject& o, float d2, float open, float close)
{
    const ObjectType& t = objtype(o);
    if (d2 < o.flags2)
    {
        // Heard when the door starts from fully closed. A door caught while still closing has a
        // state above 0 and reopens without it.
        if (o.state == 0.0f) sound(o, t.sound1);
        o.state += scaled(open);
        if (o.state > o.flags1) o.state = o.flags1;
    }
    else if (o.state > 0.0f)
    {
        o.state -= scaled(close);
        if (o.state <= 0.0f)
        {
            // The exact 0 matters: it re-arms the opening sound's equality test, and it ends the
            // closing branch so that sound2 plays once.
            o.state = 0.0f;
            sound(o, t.sound2);
        }
    }
}

// "trapsw" and "trapne": the spike rises toward flags1 while the creature is in range.
void trap(RoomObject& o, float d2)
{
    if (objecttrace) LOG_printf("\n spike trap sw");
    if (d2 < o.flags2)
    {
        o.state += scaled(25.0f * worldscale);
        // The state is just an amount from 0 to flags1; the caller turns it into a position at
        // 0.01 units per step of state.
        if (o.state > o.flags1) o.state = o.flags1;
        if (objecttrace) LOG_printf("\n spike morphval up %f", (double)o.state);
    }
    else
    {
        if (objecttrace) LOG_printf("\n spike morphval down %f", (double)o.state);
        o.state -= scaled(25.0f);
        if (o.state < 0.0f) o.state = 0.0f;
    }
}

// "spell", "ccast" and "item": collected within 6 units, then vanishing.
void collect(RoomObject& o, float d2, int kind)
{
    const ObjectType& t = objtype(o);
    // The index comes from pointer subtraction, so o must be the element of roomobjects itself,
    // not a copy.
    ROOMOB_pulse(&o - roomobjects);
    if (d2 < 36.0f * worldscale * worldscale)
    {
        if (!editormode)
        {
            bottom(t.text, 60.0f);
            sound(o, t.sound1);
            // For spells and creature casts flags1 is a cast number, checked against its table
            // before it is handed on; for items it goes to addhinttime unchecked.
            const int id = (int)o.flags1;
            if (kind == 0 && castpresent(CAST_SCASTS, id) && gameimports.addspell)
                gameimports.addspell(id, (int)o.flags2);
            if (kind == 1 && castpresent(CAST_CCASTS, id) && gameimports.addcreaturecast)
                gameimports.addcreaturecast(id, (int)o.flags2);
            if (kind == 2 && gameimports.addhinttime) gameimports.addhinttime(id, o.flags2);
            sparkle(o);
            o.routine = RO_VANISH;
        }
        else
            bottom(t.text, 5.0f);
    }
    // Spins six times faster within 20 units (400 is 20 squared), which shows the object is about
    // to be collected.
    o.spin += d2 < 400.0f * worldscale * worldscale ? scaled(120.0f) : scaled(20.0f);
    wrapspin(o);
}

void pickup(RoomObject& o, float d2)
{
    const ObjectType& t = objtype(o);
    ROOMOB_pulse(&o - roomobjects);
    if (d2 < 25.0f * worldscale * worldscale)
    {
        if (!editormode)
        {
            // flags1 selects the effect: 1 adds flags2 to the energy, up to 100, and 2 heals. With
            // another value the pickup still shows its text and vanishes.
            if (o.flags1 == 1.0f && gameimports.energy)
            {
                *gameimports.energy += o.flags2;
                if (*gameimports.energy > 100.0f) *gameimports.energy = 100.0f;
            }
            Creature* c = followedcreature();
            if (o.flags1 == 2.0f && c && c->type < CREATURE_MAXTYPES)
            {
                const int hp = creaturestatics[c->type].hitpoints;
                // Whole-number division: 45 hitpoints heal 4, and fewer than 10 heal nothing.
                c->life += hp / 10;
                if (c->life > hp) c->life = hp;
            }
            bottom(t.text, 60.0f);
            sparkle(o);
            sound(o, t.sound1);
            // Changes the object's own routine, not the type's, so this one cannot be collected
            // again while others of its type still can.
            o.routine = RO_VANISH;
        }
        else
            bottom(t.text, 5.0f);
    }
    o.spin += scaled(70.0f);
    wrapspin(o);
}

void teleport(RoomObject& o, float d2)
{
    const ObjectType& t = objtype(o);
    if (!(d2 < o.flags1)) return;
    if (editormode)
    {
        bottom("Tovan would use the quality teleporter here.", 5.0f);
        return;
    }
    Creature* c = followedcreature();
    if (!c) return;
    bottom("Tovan uses the quality teleporter.", 60.0f);
    sparkle(o);
    sound(o, t.sound1);
    // The loop does not stop at the first receiver with the same id. If several match, each
    // sparkles and has its room entered, and the creature ends at the last one in table order.
    for (int j = 0; j < noofroomobjects; j++)
    {
        const RoomObject& r = roomobjects[j];
        if (r.routine != RO_RECIEVER || r.id != o.id) continue;
        for (int a = 0; a < 3; a++) c->position[a] = r.position[a];
        c->room = r.room;
        ROOM_enterroom(r.room);
        sparkle(r);
        sound(r, t.sound1);
    }
}

void blastgenerator(RoomObject& o)
{
    const ObjectType& t = objtype(o);
    if (editormode == 1)
    {
        o.angles[2] = wrap(o.angles[2] + 200);
        return;
    }
    // Counts calls, not scaled time. At 0 it restarts from a random value below randomstate, with
    // the zero case split off to avoid a modulo by zero. With flags2 at 3, a count from 50 blasts
    // at 2 and 1, then a new count is drawn.
    o.state -= 1.0f;
    if (o.state <= 0.0f) o.state = t.randomstate != 0 ? (float)(rand() % t.randomstate) : 0.0f;
    if (o.state < t.flags2)
        lastobjectblast = BLAST_createbyname(t.text, o.room, o.position, sparkleangles, -1, (int)o.flags1);
}

bool itemheld(int k)
{
    if (!gameimports.helditem) return false;
    for (int s = 0; s < 10; s++)
        if (gameimports.helditem(s) == k) return true;
    return false;
}

// Works with the "detect" objects whose id equals this object's flags2. They leave a squared
// distance in their own flags2, or -1 when nothing is in range, so -1 has to be excluded before
// the comparison with flags4. A detector later in the table is read with its value from an earlier
// frame.
void blastwatch(RoomObject& o)
{
    const ObjectType& t = objtype(o);
    o.angles[2] = wrap(o.angles[2] + 150);
    for (int j = 0; j < noofroomobjects; j++)
    {
        const RoomObject& d = roomobjects[j];
        if (d.routine != RO_DETECT || d.id != (int)o.flags2 || d.flags2 == -1.0f || !(d.flags2 < t.flags4))
            continue;
        // Item number that holds the blast back: 0 means there is no such item and it fires
        // regardless, otherwise it fires while none of the ten slots holds the item.
        const int k = (int)t.flags3;
        if (k == 0)
            lastobjectblast =
                BLAST_createbyname(t.text, o.room, o.position, sparkleangles, -1, (int)o.flags1);
        else if (!itemheld(k))
        {
            lastobjectblast =
                BLAST_createbyname(t.text, o.room, o.position, sparkleangles, -1, (int)o.flags1);
            if (keymessageflag == 1)
            {
                // Cleared on first use, so the message does not return until the flag is set
                // again.
                keymessageflag = 0;
                centre("YOU DO NOT HAVE THE KEY OF KAENAL", 120.0f, 8);
                sound(o, t.sound1);
            }
        }
    }
}

// flags3 is the number of showings left, -1 for no limit and 0 for none. It is counted down in the
// type record, so all objects of the type share it.
void info(RoomObject& o)
{
    ObjectType& t = objtype(o);
    if (t.flags3 == 0.0f || !(d2from(o.home) < o.flags1)) return;
    const float timer = gameimports.centretimer ? gameimports.centretimer() : 0.0f;
    // A timer at 0 counts as a new showing. The call below renews the message each frame in range,
    // so a long stay need not use up more than one. On the last showing flags3 drops from 1 to 0,
    // and the next frame returns early.
    if (timer == 0.0f)
    {
        if (t.flags3 != -1.0f) t.flags3 -= 1.0f;
        sound(o, t.sound1);
    }
    centre(t.text, 60.0f, (int)t.flags2);
}

void sensor(RoomObject& o)
{
    const ObjectType& t = objtype(o);
    if (editormode || !followedcreature()) return;
    const int n = (int)t.flags3;
    if (!triggers || n < 0 || n >= notriggers) return;
    // The trigger itself remembers that it fired, so sensors with the same number share a single
    // firing.
    if (triggers[n].state == 0 && d2from(o.home) < o.flags1)
    {
        triggers[n].state = 1;
        sound(o, t.sound1);
        centre(t.text, scaled(90.0f), (int)t.flags2);
    }
}

// The position of AI point id's room object, false when the point is not in use.
bool aipointposition(int id, float out[3])
{
    // Must precede the lookup, because the id is used as an index into aipointheaders. On false,
    // out is left untouched.
    if (!AIROUTE_pointinuse(id)) return false;
    const RoomObject& a = roomobjects[aipointheaders[id].object];
    for (int k = 0; k < 3; k++) out[k] = a.position[k];
    return true;
}

// flags1 holds the point being headed for and flags2 the last one reached, each -1 when there is
// none. A new goal is chosen when there is no usable target or it is less than 5 units away.
void wander(RoomObject& o)
{
    if (noofaipointheaders <= 0 || !aipointheaders) return;
    int t = (int)o.flags1, q = (int)o.flags2;
    float target[3];
    bool choose = t == -1 || !aipointposition(t, target);
    if (!choose)
    {
        const float dx = target[0] - o.position[0], dy = target[1] - o.position[1],
                    dz = target[2] - o.position[2];
        if (dx * dx + dy * dy + dz * dz < 25.0f)
        {
            q = t;
            choose = true;
        }
    }
    if (choose)
    {
        if (q == -1) q = 3;
        int n = rand() % noofaipointheaders;
        char text[200];
        int len = snprintf(text, sizeof text, "From point %d%cNew heading - AI point %d", q, 13, n);
        // A result other than -1 is an intermediate point and becomes the next target in place of
        // n. The random goal is not stored, so arriving there leads to a fresh draw.
        const int v = AIROUTE_via(q, n);
        if (v != -1)
        {
            n = v;
            snprintf(text + len, sizeof text - (size_t)len, "%c via point %d", 13, v);
        }
        bottom(text, 0.0f);
        o.flags1 = (float)n;
        o.flags2 = (float)q;
        t = n;
        // A point without a room object is not headed for; the next frame chooses again.
        if (!aipointposition(t, target))
        {
            o.flags1 = -1.0f;
            return;
        }
    }
    float d[3] = {target[0] - o.position[0], target[1] - o.position[1], target[2] - o.position[2]};
    MATHS_normaliseclamped(d);
    o.angles[0] = 0;
    o.angles[1] = 0;
    // 8192 is two full turns, so this negates the angle: 1000 gives 7192, then 3096. The angles
    // must be set before MOVE_angledirection, which takes them as input.
    o.angles[2] = wrap(8192 - (int)MATHS_xzangle(d));
    float step[3];
    MOVE_angledirection(o.angles, 0.1f, 0.0f, step, d);
    for (int k = 0; k < 3; k++) o.position[k] += 1.1f * step[k];
}

// A run of separate tests on the current routine, not an else chain, so a routine changed on the
// way can match a later test in the same frame. Pillars and physics cubes have no branch here.
void step(int i)
{
    RoomObject& o = roomobjects[i];
    ObjectType& t = objtype(o);
    const float d2 = d2from(o.position);
    Creature* c = followedcreature();
    if (o.routine == RO_SPIN) ROOMOB_spin(i);
    if (o.routine == RO_DOORCL)
    {
        door(o, d2, 90.0f, 90.0f);
        // "doorcl" subtracts the state and "doorac" adds it, so they swing opposite ways: from
        // heading 0, a state of 1024 gives 3072 here and 1024 there.
        o.angles[2] = wrap((int)(o.heading - o.state));
    }
    if (o.routine == RO_DOORAC)
    {
        door(o, d2, 90.0f, 90.0f);
        o.angles[2] = wrap((int)(o.heading + o.state));
    }
    if (o.routine == RO_DOORDOWN)
    {
        // Measured from home because the door itself moves; its own sinking would otherwise alter
        // the distance. The height is also derived from home each frame, so rounding does not
        // build up.
        door(o, d2from(o.home), 60.0f, 100.0f);
        o.position[1] = o.home[1] - o.state * 0.01f;
    }
    if (o.routine == RO_FACECAM) ROOMOB_facecamera(i);
    if (o.routine == RO_SPELL) collect(o, d2, 0);
    // Placed after the spell test, so a spell starts to shrink in the frame it is collected; the
    // other pickups are tested further down and start in the next.
    if (o.routine == RO_VANISH)
    {
        ROOMOB_pulse(i);
        o.scale -= 0.1f;
        // The record stays in the table; being inactive, it is skipped by ROOMOB_updateall from
        // then on.
        if (o.scale <= 0.0f) o.active = 0;
        o.spin += scaled(550.0f);
        wrapspin(o);
    }
    if (o.routine == RO_TRAPSW)
    {
        trap(o, d2);
        o.position[2] = o.home[2] - o.state * 0.01f;
        o.position[0] = o.home[0] + o.state * 0.01f;
    }
    if (o.routine == RO_TPORT) teleport(o, d2);
    if (o.routine == RO_FLAME1)
    {
        ROOMOB_facecamera(i);
        ROOMOB_animatetexture(i);
        // Reset first, so the doubling below lasts only while the creature is within 4 units and
        // does not compound.
        o.scale = t.scale;
        if (d2 < 16.0f * worldscale * worldscale)
        {
            o.scale = 2.0f * t.scale;
            if (!editormode && c)
            {
                c->life -= 4;
                if (c->life < 0) c->life = 0;
            }
        }
    }
    if (o.routine == RO_RECIEVER || o.routine == RO_AI) ROOMOB_spin(i);
    if (o.routine == RO_FACEANI)
    {
        ROOMOB_facecamera(i);
        ROOMOB_animatetexture(i);
    }
    if (o.routine == RO_PICKUP) pickup(o, d2);
    if (o.routine == RO_BGEN) blastgenerator(o);
    if (o.routine == RO_POINT) wander(o);
    if (o.routine == RO_CCAST) collect(o, d2, 1);
    if (o.routine == RO_TRAPNE)
    {
        trap(o, d2from(o.home));
        o.position[2] = o.home[2] + o.state * 0.01f;
        o.position[0] = o.home[0] + o.state * 0.01f;
    }
    if (o.routine == RO_SPINANI)
    {
        ROOMOB_spin(i);
        ROOMOB_animatetexture(i);
    }
    if (o.routine == RO_DETECT)
    {
        ROOMOB_spin(i);
        // Output for blastwatch: the squared distance while in range, otherwise -1.
        o.flags2 = d2 < o.flags1 ? d2 : -1.0f;
    }
    if (o.routine == RO_BGENWATCH) blastwatch(o);
    if (o.routine == RO_INFO)
    {
        ROOMOB_spin(i);
        info(o);
    }
    if (o.routine == RO_ITEM) collect(o, d2, 2);
    if (o.routine == RO_ANI) ROOMOB_animatetexture(i);
    if (o.routine == RO_ANINOISE)
    {
        ROOMOB_animatetexture(i);
        // Requested every frame, with the ifidle argument set to 1.
        sound(o, t.sound1, true);
    }
    if (o.routine == RO_SENSOR)
    {
        ROOMOB_spin(i);
        sensor(o);
    }
}
} // namespace

void ROOMOB_facecamera(int i)
{
    // Follows the view's heading less a quarter turn (1024 of 4096), not the direction from object
    // to viewer, so all such objects share one angle.
    roomobjects[i].angles[2] = wrap(viewer[playerno].angles[2] - 1024);
}

void ROOMOB_animatetexture(int i)
{
    RoomObject& o = roomobjects[i];
    const int n = objectstatics[o.type].texturecount;
    // Without textures the loop below could not bring the frame under n, so this case must leave
    // early.
    if (n <= 0)
    {
        o.texframe = 0.0f;
        return;
    }
    // Keeps texframe from 0 up to but not including n, with its fraction: for 4 textures, 3.9 plus
    // 0.3 gives 4.2, then 0.2.
    o.texframe += scaled(0.3f);
    while (o.texframe >= (float)n) o.texframe -= (float)n;
}

void ROOMOB_spin(int i)
{
    RoomObject& o = roomobjects[i];
    o.spin += scaled(o.flags1);
    wrapspin(o);
}

void ROOMOB_pulse(int i)
{
    RoomObject& o = roomobjects[i];
    o.phase += objectstatics[o.type].flags3;
    // Wrapped at both ends, as a negative flags3 runs the phase backwards.
    if (o.phase >= 4096.0f) o.phase -= 4096.0f;
    if (o.phase < 0.0f) o.phase += 4096.0f;
}

// Sets the followed creature and its position first, since the routines read them as shared state,
// then steps the table in order. Objects in rooms that are not visible are passed over and keep
// their state as it was.
void ROOMOB_updateall()
{
    if (noofroomobjects <= 0) return;
    const Viewer& v = viewer[playerno];
    followed = v.follow;
    p[0] = p[1] = p[2] = 0.0;
    if (Creature* c = followedcreature())
        for (int k = 0; k < 3; k++) p[k] = c->position[k];
    for (int i = 0; i < noofroomobjects && i < ROOMOB_MAXOBJECTS; i++)
    {
        const RoomObject& o = roomobjects[i];
        if (!o.active || o.type < 1 || o.type >= ROOMOB_MAXTYPES || o.room < 0 || o.room >= ROOM_MAXROOMS ||
            Room[o.room].visible <= 0)
            continue;
        step(i);
    }
}

// Tests the point against frame 1's box placed at the home position; scale and heading are not
// applied. Points exactly on a face are outside.
void ROOMOB_physicscubes(double x, double y, double z, int room)
{
    physicscubekind = -1;
    physicscubecount = 0;
    physicscubedepth = 0.0f;
    for (int i = 0; i < noofroomobjects && i < ROOMOB_MAXOBJECTS; i++)
    {
        const RoomObject& o = roomobjects[i];
        if (o.routine != RO_PHYSICSCUBE || o.room != room || o.type < 1 || o.type >= ROOMOB_MAXTYPES)
            continue;
        const ObjectType& t = objectstatics[o.type];
        const Float3& lo = t.framemin[1];
        const Float3& hi = t.framemax[1];
        if (!(x > lo.x + o.home[0] && x < hi.x + o.home[0] && y > lo.y + o.home[1] && y < hi.y + o.home[1] &&
              z > lo.z + o.home[2] && z < hi.z + o.home[2]))
            continue;
        const int k = (int)o.flags1;
        if (k == 0)
        {
            physicscubekind = 0;
            // Adds up over overlapping cubes, so two give 20, while kind and depth come from the
            // last match. Depth is the distance up to the box's top: top 5, home 2 and y 4 give 3.
            physicscubecount += 10;
            physicscubedepth = (float)(hi.y + o.home[1] - y);
        }
        else if (k == 1)
            physicscubekind = 1;
    }
}
