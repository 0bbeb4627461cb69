// casts.cpp: the cast tables, the selected ring entry and its charges, and the player character's
// spell state. A ready blast keeps its companions circling the caster and fires from a hand; a
// spell or creature cast is charged and performed by the casting animations, whose effects are
// keyed to the animation's keys and run on every sub-frame.
#include "game/casts.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/blasts.h"
#include "core/castrings.h"
#include "core/creatures.h"
#include "core/files.h"
#include "core/globals.h"
#include "core/maths.h"
#include "core/oswin.h"
#include "core/settings.h"
#include "core/viewer.h"
#include "game/blast.h"
#include "game/creatureanim.h"
#include "game/creaturetable.h"
#include "game/targets.h"
#include "game/gameimports.h"
#include "render/textures.h"

// Set on an early key of a casting animation and cleared when the cast is performed, so that the
// closing keys, which can be seen on several sub-frames, perform it once. There is one flag for
// all creatures, not one for each.
int castpending;

namespace
{
constexpr const char* CASTFILE = "data\\cObjects\\caststatics.txt";
constexpr int ABSENT = -101;
constexpr int PUFF = 3;       // the casting puff
constexpr int CIRCLER = 23;   // circles a sphere through the charge
constexpr int FLASH = 25;     // the cast flash
constexpr int SPARKLE = 31;   // haste and healing sparkles
constexpr int RAINDROP = 15;  // the rain spell's drop
constexpr int FREEZE = 19;    // spell 3
constexpr int CONVERT = 18;   // spell 4
constexpr int LONGCAST = 18;  // the casting animation of kind 13
constexpr int SHORTCAST = 17; // the casting animation of kind 12

// The remainder of a negative number is negative in C++, hence the added turn and the second
// remainder: -100 stays -100, becomes 3996 and is kept, while 4200 ends as 104.
int wrap(int a)
{
    return ((a % 4096) + 4096) % 4096;
}

// Runs from base to base + 0.1 * (n - 1) in steps of 0.1: frand(10, 0.5f) gives 0.5 to 1.4. n must
// be above 0, as it is a divisor.
float frand(int n, float base)
{
    return base + 0.1f * (float)(rand() % n);
}

bool validcast(int castid)
{
    return castid >= 0 && castid < CAST_MAXCASTS;
}

// Blast types count from 1, so 0 and -1 both mean no type. The searches below use this as their
// loop condition too, which ends them at the last loaded type or the table's end.
bool validblast(int t)
{
    return t >= 1 && t <= noofblaststatics && t < BLAST_MAXTYPES;
}

bool livecreature(int c)
{
    return c >= 1 && c < CREATURE_MAXCREATURES && cc[c].type >= 1 && cc[c].type < CREATURE_MAXTYPES;
}

// The quotes of a quoted text read by FILE_readquotedwords dropped, then cut to the field.
void unquote(const char* in, char* out, size_t size)
{
    // The opening quote goes first and the length is taken after it, so a text of a single quote
    // gives an empty name instead of a negative length. size must be at least 1 for the closing
    // zero.
    const char* p = in;
    if (*p == '"') p++;
    size_t n = strlen(p);
    if (n > 0 && p[n - 1] == '"') n--;
    if (n > size - 1) n = size - 1;
    memcpy(out, p, n);
    out[n] = 0;
}

// One record of either table; false at the end of the file.
bool readrecord(FILE* f, int table)
{
    char star[FILE_TOKENSIZE], label[FILE_TOKENSIZE], kind[FILE_TOKENSIZE];
    char name[FILE_TOKENSIZE], description[FILE_TOKENSIZE];
    int castclass = 0, number = -1, graphic = 0, chance = 0;
    if (!FILE_readtoken(f, star) || !FILE_readtoken(f, label) || !FILE_readtoken(f, kind)) return false;
    // The single & makes all four reads happen even when one fails. With && the first failure
    // would leave the remaining numbers unread, and the texts after them would be read from the
    // wrong place.
    const bool numbers = FILE_readint(f, &castclass) & FILE_readint(f, &number) & FILE_readint(f, &graphic) &
                         FILE_readint(f, &chance);
    FILE_readquotedwords(f, name);
    FILE_readquotedwords(f, description);
    // Tested after both texts are read, so a rejected record is consumed whole and the next one
    // starts where it should. It still returns true unless the file has ended, which lets the
    // records after it load.
    if (!numbers || number < 0 || number >= CAST_MAXCASTS)
    {
        LOG_printf("\n WARNING : %c cast %.60s has the number %d, outside 0 to %d: not kept",
                   table == CAST_SCASTS ? 'S' : 'C', label, number, CAST_MAXCASTS - 1);
        return !FILE_ateof(f);
    }
    // The number in the record is the index in the table, not its place in the file; a later
    // record with the same number replaces the earlier one.
    CastStatics& c = caststatics[table][number];
    unquote(name, c.name, sizeof c.name);
    unquote(description, c.description, sizeof c.description);
    c.graphic = graphic;
    // 1 marks a blast and 0 anything else, including all C casts. The test is case sensitive,
    // unlike the name searches below. Numbers that no record fills keep the -1 set before the
    // read.
    c.type = table == CAST_SCASTS && strcmp(kind, "blast") == 0 ? 1 : 0;
    c.castclass = castclass;
    c.chance = chance;
    if (missingfilewarnings)
    {
        if (table == CAST_SCASTS)
            LOG_printf("\n S cast static %d = >%s< graphic %d, type %d", number, c.name, c.graphic, c.type);
        else
            LOG_printf("\n C cast static %d = >%s< graphic %d", number, c.name, c.graphic);
    }
    return true;
}

bool absentwarned[BLAST_MAXTYPES]; // types already named in the log as not castable

// A blast type of the name whose variant entries are all present. A type of the name that lacks
// one can never be cast; the log says so once per type and level, or the spell would just fail.
bool presentblast(int t, const char* name)
{
    const BlastStatics& b = blaststatics[t];
    if (strcasecmp(b.name, name) != 0) return false;
    if (b.hitblast != ABSENT && b.childblast != ABSENT && b.trailblast != ABSENT) return true;
    if (!absentwarned[t])
    {
        absentwarned[t] = true;
        LOG_printf(
            "\n WARNING : blast type %d (%.60s) lacks its hit, child or trail blast: it cannot be cast", t,
            b.name);
    }
    return false;
}

// Null only for a number outside the table. A number the file never filled still gives a record,
// with type -1, so callers that need a real cast must test the type as well.
const CastStatics* scast(int castid)
{
    return validcast(castid) ? &caststatics[CAST_SCASTS][castid] : nullptr;
}

float standheight(const Creature& cr)
{
    return CREATURE_standheight(cr.type);
}

// The point the casting effects start from: half way up the creature.
void castpoint(const Creature& cr, float p[3])
{
    p[0] = (float)cr.position[0];
    p[1] = (float)cr.position[1] + 0.5f * standheight(cr);
    p[2] = (float)cr.position[2];
}

// Created in the room of c, which must be a valid slot. The callers here take a result below 1 as
// no blast.
int effect(int type, int c, const float at[3], const int angles[3], int owner)
{
    return BLAST_create(type, cc[c].room, at, angles, owner);
}

// A circler on sphere `sphere` of c, placed on it at once, with a tiny puff: where the circler
// stands, or for a big circler (three times the size, in magenta) at p.
int circler(int c, int sphere, const float p[3], bool big)
{
    const int b = effect(CIRCLER, c, p, cc[c].direction, c);
    if (b < 1) return b;
    Blast& bl = blasts[b];
    // The attachment is set before BLAST_orbitsphere, which is handed nothing but the blast's
    // number. A result of 0 from it ends the circler without a puff.
    bl.attachvertex = sphere;
    bl.attachcreature = c;
    if (BLAST_orbitsphere(b) == 0) return -1;
    if (big)
    {
        bl.scale *= 3.0f;
        bl.colour[0] = 1.0f;
        bl.colour[1] = 0.2f;
        bl.colour[2] = 1.0f;
    }
    // The position is read again here because the orbit call has just placed the circler; the
    // small one puffs there, not at p.
    const int puff = effect(PUFF, c, big ? p : blasts[b].position, cc[c].direction, c);
    if (puff >= 1) blasts[puff].scale *= 0.01f;
    return b;
}

// Starts at a random sphere of the creature, or at its position when the type has no spheres. The
// speed factor is chosen by the caller: 0.3 to 1.2 for haste, 0.5 to 10.4 for SPELL_sparkles. Each
// colour channel falls between 0.4 and 0.9.
void sparkle(int c, float speedbase, int speedrange)
{
    const Creature& cr = cc[c];
    const int spheres = creaturestatics[cr.type].noofspheres;
    float at[3] = {(float)cr.position[0], (float)cr.position[1], (float)cr.position[2]};
    if (spheres >= 1)
    {
        // The count is cut to the array's size before the remainder, so s stays inside spherepos
        // even if the type claims more spheres.
        const int s = rand() % (spheres < CREATURE_MAXSPHERES ? spheres : CREATURE_MAXSPHERES);
        for (int k = 0; k < 3; k++) at[k] = cr.spherepos[s][k];
    }
    const int angles[3] = {rand() % 4096, rand() % 4096, rand() % 4096};
    const int b = effect(SPARKLE, c, at, angles, 0);
    if (b < 1) return;
    Blast& bl = blasts[b];
    bl.scale *= frand(10, 0.5f);
    bl.speed *= frand(speedrange, speedbase);
    for (int k = 0; k < 3; k++) bl.colour[k] = frand(6, 0.4f);
}
} // namespace

void CAST_readcaststatics()
{
    // Both tables are cleared before the file is opened, so a missing file leaves every cast
    // marked as unfilled (-1) rather than keeping the former contents.
    for (auto& table : caststatics)
        for (CastStatics& c : table)
        {
            c = CastStatics{};
            c.type = -1;
        }
    for (bool& w : absentwarned) w = false;
    FILE* f = FILE_opentext(CASTFILE);
    if (!f)
    {
        if (missingfilewarnings) LOG_printf("\n WARNING : Cant find file '%s'\n", CASTFILE);
        return;
    }
    char label[FILE_TOKENSIZE];
    int scount = 0, ccount = 0;
    FILE_readtoken(f, label);
    FILE_readint(f, &scount);
    FILE_readtoken(f, label);
    FILE_readint(f, &ccount);
    if (missingfilewarnings)
    {
        LOG_printf("\n NoOf static s casts = %d", scount);
        LOG_printf("\n NoOf static c casts = %d", ccount);
    }
    FILE_readtoken(f, label); // the "*" that opens the records
    // Carried from the first loop into the second: once the file ends among the S casts, no C cast
    // is tried.
    bool more = true;
    for (int i = 0; i < scount && more; i++) more = readrecord(f, CAST_SCASTS);
    for (int i = 0; i < ccount && more; i++) more = readrecord(f, CAST_CCASTS);
    fclose(f);
}

void CAST_loadicons()
{
    for (const auto& table : caststatics)
        for (const CastStatics& c : table)
        {
            // The graphic indexes casticons, so a number outside it loads nothing. Unfilled casts
            // are passed over.
            if (c.type == -1 || c.graphic < 0 || c.graphic >= CAST_MAXICONS) continue;
            const char* names[2] = {"data\\Panel\\icons\\mball%d.bmp", "data\\Panel\\icons\\ball%d.bmp"};
            for (int k = 0; k < 2; k++)
            {
                if (casticons[c.graphic][k]) continue; // a graphic shared by two casts loads once
                char path[64];
                snprintf(path, sizeof path, names[k], c.graphic);
                casticons[c.graphic][k] = TEX_gettexture(path, 0);
            }
        }
}

void CAST_freeicons()
{
    for (auto& pair : casticons)
        for (TextureRecord*& t : pair)
            if (t) TEX_deletetexture(t);
}

CastSelection CAST_selected()
{
    // Entry -2 means that neither ring is in use; -1 means a ring is in use but is empty or still
    // turning. Callers can therefore treat any entry below 0 as nothing to cast.
    if (ringmode != 1 && ringmode != 2) return {0, -2};
    const CastRing& ring = ringmode == 1 ? spellring : creaturering;
    if (ring.count < 1 || ring.ringturn != 0) return {ringmode, -1};
    return {ringmode, ring.selected};
}

void CAST_spend(int entry)
{
    CastRing& ring = spellring;
    // A second fire in one frame may name an entry the first one emptied.
    if (ring.count > RING_MAX) ring.count = RING_MAX;
    if (entry < 0 || entry >= ring.count || ring.entries[entry].count < 1) return;
    CastSlot& slot = ring.entries[entry];
    // With charges left nothing else changes: 3 becomes 2 and the ring stays as it is. The rest
    // deals with the entry that has just run out.
    if (--slot.count > 0) return;
    // The type must be read before the entries move down, because slot refers to a place in the
    // array that the next entry then overwrites.
    const CastStatics* spent = scast(slot.castid);
    const int type = spent ? spent->type : -1;
    for (int i = entry; i + 1 < ring.count; i++) ring.entries[i] = ring.entries[i + 1];
    ring.count--;
    // Only spells (0) and blasts (1) have a message; an entry whose cast is neither (a number the
    // table never filled) leaves the ring silently, with nothing of its kind to switch to.
    const bool known = type == 0 || type == 1;
    int other = -1;
    for (int i = 0; known && i < ring.count; i++)
    {
        const CastStatics* c = scast(ring.entries[i].castid);
        // The search does not stop at a match, so the last entry of the same type wins: with types
        // 1, 0, 1 left and a blast spent, entry 2 is chosen. With no match the selection falls to
        // entry 0.
        if (c && c->type == type) other = i;
    }
    int selection = other < 0 ? 0 : other;
    if (known)
    {
        char text[128];
        snprintf(text, sizeof text, "%s", type == 0 ? "SPELL EMPTY" : "BLAST EMPTY");
        if (other < 0)
            strncat(text, " - No others available", sizeof text - strlen(text) - 1);
        else
            strncat(text, type == 0 ? " - switching spells" : " - switching blasts",
                    sizeof text - strlen(text) - 1);
        if (gameimports.setbottommessage) gameimports.setbottommessage(text, 60.0f);
    }
    if (ring.count > 0 && selection >= ring.count) selection -= ring.count;
    ring.selected = selection;
    const int from = entry >= ring.count ? 0 : entry; // the spent last entry counts as entry 0
    // Counts the steps forward from the spent place to the new selection, round the end if needed.
    // With 5 entries left, from 3 to 1 is -2, which becomes 3 steps and a turn of 19. If both are
    // the same place the ring goes once round: 5 steps, a turn of 25. Until ringturn is 0 again
    // CAST_selected reports no entry.
    int steps = selection - from;
    if (steps < 1) steps += ring.count;
    ring.ringturn = 3 * steps + 10;
    if (gameimports.layoutrings) gameimports.layoutrings();
}

// The first complete blast type with the cast's name, ignoring case, or -1. The cast and blast
// tables are tied by name alone, so renaming one side breaks the link.
int CAST_blasttype(int castid)
{
    const CastStatics* c = scast(castid);
    if (!c || c->type == -1) return -1;
    for (int t = 1; validblast(t); t++)
        if (presentblast(t, c->name)) return t;
    return -1;
}

int CAST_spinblasttype(int castid)
{
    const CastStatics* c = scast(castid);
    if (!c || c->type == -1) return -1;
    int last = -1;
    for (int t = 1; validblast(t); t++)
        if (presentblast(t, c->name)) last = t;
    if (last < 0) return -1;
    // The companion type is found by name: a blast called fire circles as firespin. The 8 extra
    // bytes hold the added word and the closing zero even after a name that fills its field.
    char name[sizeof blaststatics[0].name + 8];
    snprintf(name, sizeof name, "%sspin", blaststatics[last].name);
    for (int t = 1; validblast(t); t++)
        if (presentblast(t, name)) return t;
    return -1;
}

int CAST_creaturetype(int castid)
{
    if (!validcast(castid) || caststatics[CAST_CCASTS][castid].type == -1) return -1;
    for (int t = 1; t <= noofcreaturestatics && t < CREATURE_MAXTYPES; t++)
        if (strcasecmp(creaturestatics[t].name, caststatics[CAST_CCASTS][castid].name) == 0) return t;
    return -1;
}

void SPELL_refresh(int c)
{
    if (!livecreature(c) || cc[c].type != 1 || !cc[c].spell) return;
    Creature& cr = cc[c];
    SpellState& s = *cr.spell;
    // Cleared first, so each early return below leaves nothing ready that belonged to the former
    // selection. State is then 0 for a spell, 1 for a blast and 2 for a creature.
    s.state = s.castid = s.spinblast = s.projectile = -1;
    const CastSelection sel = CAST_selected();
    if (sel.ring == 1 && sel.entry >= 0 && sel.entry < spellring.count)
    {
        const int castid = spellring.entries[sel.entry].castid;
        const CastStatics* cast = scast(castid);
        if (!cast) return;
        s.castid = castid;
        s.state = cast->type;
        const int spin = CAST_spinblasttype(castid);
        // A cast without a companion type keeps its castid and state, which the casting animations
        // need, but projectile stays -1, so SPELL_cast does not fire it.
        if (spin < 0) return;
        s.spinblast = spin;
        s.projectile = CAST_blasttype(castid);
        // Counts the companions already circling and creates just the difference, so repeated
        // refreshes do not pile them up: with a spincount of 3 and 2 alive, one is added. A failed
        // creation ends the loop.
        int live = 0;
        for (int i = 1; i < noofblasts && i < BLAST_MAXBLASTS; i++)
            if (blasts[i].type == spin && blasts[i].owner == c) live++;
        const float at[3] = {(float)cr.position[0], (float)cr.position[1], (float)cr.position[2]};
        for (int k = live; k < blaststatics[spin].spincount; k++)
            if (BLAST_create(spin, cr.room, at, cr.direction, c) < 1) break;
    }
    else if (sel.ring == 2 && sel.entry >= 0 && sel.entry < creaturering.count)
    {
        s.castid = creaturering.entries[sel.entry].castid;
        s.state = 2;
    }
}

void SPELL_cast(int c)
{
    if (!livecreature(c) || !cc[c].spell) return;
    Creature& cr = cc[c];
    const SpellState& s = *cr.spell;
    // Needs a SPELL_refresh that found a blast with its companion; spells and creatures go through
    // SPELL_castanimation and SPELL_perform instead.
    if (s.state != 1 || !validblast(s.projectile)) return;
    int angles[3] = {cr.direction[0], cr.direction[1], cr.direction[2]};
    // When the local viewer follows the caster, the blast takes the pitch of the view, so it can
    // be aimed up or down; the yaw remains the creature's.
    if (viewer[playerno].follow == c) angles[1] = viewer[playerno].angles[1];
    const float at[3] = {(float)cr.position[0], (float)cr.position[1], (float)cr.position[2]};
    const int b = BLAST_create(s.projectile, cr.room, at, angles, c);
    if (b >= 1)
    {
        const int sphere = SPELL_handsphere(c);
        // previous is set along with position, so that the blast's first step is measured from the
        // hand and not from the creature's position where it was created. Without a hand sphere it
        // stays there.
        if (sphere >= 0)
            for (int k = 0; k < 3; k++)
                blasts[b].position[k] = blasts[b].previous[k] = cr.spherepos[sphere][k];
    }
    CAST_spend(spellring.selected);
}

// The candidates are the spheres the companion type attaches to, and one is picked at random for
// each shot, so successive shots can leave from different hands. Gives -1 when no companion type
// is set or the creature type has no such sphere.
int SPELL_handsphere(int c)
{
    if (!livecreature(c) || !cc[c].spell) return -1;
    const int spin = cc[c].spell->spinblast;
    if (!validblast(spin)) return -1;
    int list[CREATURE_MAXSPHERES];
    const int n = CREATURE_attachspheres(cc[c].type, blaststatics[spin].attach, list);
    return n >= 1 ? list[rand() % n] : -1;
}

// Driven by the current key of the creature's animation. An early key arms the cast, later ones
// add the effects, and the closing keys perform it through SPELL_perform. An animation that never
// shows its arming key ends without a cast.
void SPELL_castanimation(int c)
{
    if (!livecreature(c)) return;
    Creature& cr = cc[c];
    const int k = cr.key;
    float p[3];
    castpoint(cr, p);
    bool end = false;
    if (cr.anim == LONGCAST)
    {
        if (k == 3) castpending = 1;
        if (k == 3) circler(c, 3, p, false);
        if (k == 10) circler(c, 2, p, false);
        if (k == 17) circler(c, 2, p, true);
        if (k == 20) circler(c, 3, p, true);
        float ahead[3] = {p[0], p[1], p[2]};
        if (k > 25)
        {
            // Turns the caster by 300 of 4096, about 26 degrees, on each call past key 25, and the
            // puffs are laid 3 units ahead, so they trace a ring around it.
            cr.direction[2] = wrap(cr.direction[2] + 300);
            const int heading[3] = {0, 0, cr.direction[2]};
            MATHS_advancepoint(heading, 3.0f, ahead);
            const int b = effect(PUFF, c, ahead, cr.direction, c);
            if (b >= 1) blasts[b].scale *= 0.15f;
        }
        if (k == 35 || k == 37)
        {
            const int state = cr.spell ? cr.spell->state : -1;
            float at[3] = {ahead[0], ahead[1], ahead[2]};
            // For a spell or a creature the flash stands 20 above the caster's position. For a
            // creature it is also moved 5 along x, the same offset at which SPELL_perform places
            // the new creature; the two must change together.
            if (state == 0 || state == 2)
            {
                at[0] = (float)cr.position[0] + (state == 2 ? 5.0f : 0.0f);
                at[1] = (float)cr.position[1] + 20.0f;
                at[2] = (float)cr.position[2];
            }
            const int angles[3] = {0, 3072, 0};
            const int b = effect(FLASH, c, at, angles, c);
            if (b >= 1) BLAST_orient(b);
        }
        // At or past the last key rather than equal to it, so the cast still ends if the exact key
        // is stepped over.
        end = k >= 37;
    }
    else if (cr.anim == SHORTCAST)
    {
        if (k == 4)
        {
            castpending = 1;
            circler(c, 3, p, false);
            circler(c, 2, p, false);
        }
        if (k == 11)
        {
            const int b = effect(PUFF, c, p, cr.direction, c);
            if (b >= 1) blasts[b].scale *= 0.5f;
        }
        end = k >= 13;
    }
    if (!end) return;
    // Leaves the watch view, so the camera returns behind the followed creature.
    watchmode = 0;
    if (castpending)
    {
        // Cleared before the call, so further sub-frames on the closing keys find nothing pending.
        castpending = 0;
        SPELL_perform(c);
    }
}

// Acts on what the last SPELL_refresh stored: the state selects between spell and creature, and
// castid is the number in the matching cast table. A spell number without a case does nothing.
void SPELL_perform(int c)
{
    if (!livecreature(c) || !cc[c].spell) return;
    Creature& cr = cc[c];
    const SpellState& s = *cr.spell;
    float p[3];
    castpoint(cr, p);
    const int pitch = cr.direction[1], yaw = cr.direction[2];
    if (s.state == 0)
    {
        switch (s.castid)
        {
        case 0:
            // Counted in calls of SPELL_updateeffects: 150 calls with two drops each make up to
            // 300 drops.
            cr.spell->raintimer = 150;
            break;
        case 2:
            cr.life = creaturestatics[cr.type].hitpoints;
            SPELL_sparkles(40, c);
            break;
        case 3:
        {
            const int angles[3] = {0, wrap(pitch + rand() % 400), wrap(yaw)};
            effect(FREEZE, c, p, angles, c);
            SPELL_sparkles(20, c);
            break;
        }
        case 4:
            SPELL_sparkles(10, c);
            for (int i = 0; i < 3; i++)
            {
                const int p1 = wrap(pitch + rand() % 400);
                // Three blasts spread over a yaw of -400 to +399 around the caster's own. A yaw of
                // 100 with a random 50 gives -250, which wrap turns into 3846.
                const int angles[3] = {0, p1, wrap(yaw - 400 + rand() % 800)};
                effect(CONVERT, c, p, angles, c);
            }
            break;
        case 6:
            cr.spell->hastetimer = 300;
            break;
        default:
            break;
        }
    }
    else if (s.state == 2)
    {
        const int t = CAST_creaturetype(s.castid);
        if (t <= 0) return;
        const int n = CREATURE_create((float)cr.position[0] + 5.0f, p[1], (float)cr.position[2], t, cr.room);
        // The new creature joins the caster's side, whatever side its creation gave it.
        if (n >= 1) cc[n].side = cr.side;
    }
}

// Meant to be called regularly for each creature, as its timers count calls and not time. Haste
// and rain need a type 1 creature with a spell state; thawing applies to any live creature.
void SPELL_updateeffects(int c)
{
    if (!livecreature(c)) return;
    Creature& cr = cc[c];
    if (cr.type == 1 && cr.spell)
    {
        SpellState& s = *cr.spell;
        if (s.hastetimer > 0)
        {
            sparkle(c, 0.3f, 10);
            s.hastetimer--;
        }
        if (s.raintimer > 0)
        {
            for (int i = 0; i < 2; i++)
            {
                // Drops start within about 50 units of the caster in x and z and 100 to 149 above
                // it. One that cannot be created is skipped, but the timer still counts down.
                const float at[3] = {(float)cr.position[0] + 50.0f - (float)(rand() % 100),
                                     (float)cr.position[1] + 100.0f + (float)(rand() % 50),
                                     (float)cr.position[2] + 50.0f - (float)(rand() % 100)};
                const int angles[3] = {0, 3500, cr.direction[2]};
                const int b = effect(RAINDROP, c, at, angles, c);
                if (b < 1) continue;
                blasts[b].scale *= frand(10, 0.3f);
                blasts[b].speed *= frand(10, 0.3f);
            }
            s.raintimer--;
        }
    }
    // Thaws on average one call in ten, by 5 to 14 at a time, so a value of 95 lasts about 100
    // calls. The last step can overshoot and is brought back to 0.
    if (cr.frozen > 0 && rand() % 10 == 0)
    {
        cr.frozen -= 5 + rand() % 10;
        if (cr.frozen < 0) cr.frozen = 0;
    }
}

void SPELL_sparkles(int n, int c)
{
    if (!livecreature(c)) return;
    for (int i = 0; i < n; i++) sparkle(c, 0.5f, 100);
}
