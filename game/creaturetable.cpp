// creaturetable.cpp: the creature table. Creation takes the highest free slot below the count,
// else appends; the level start fills the table from the network start spots or from the world's
// "creaturestate.txt", whose entries are checked (type and room) before they index a table.
#include "game/creaturetable.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/files.h"
#include "core/oswin.h"
#include "game/aiscript.h"
#include "game/camera.h"
#include "core/globals.h"
#include "platform/system.h"
#include "world/rooms.h"

namespace
{
// Hands out and recycles the entries of the global table `cc`, where the type marks a slot: 1 or
// more is live, anything lower is free. noofcreatures is one past the highest slot handed out, and
// the searches start at slot 1. Removal only changes the type, so the count does not shrink, and a
// spell record stays with its slot until the slot is reused or CREATURE_freespells runs. The
// creature types and rooms must be loaded before a state file is read, because its entries are
// checked against their counts.
bool livetype(int type)
{
    return type >= 1 && type <= noofcreaturestatics && type < CREATURE_MAXTYPES;
}

bool validslot(int c)
{
    return c >= 0 && c < CREATURE_MAXCREATURES;
}

double distance(const double a[3], const double b[3])
{
    double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void freespell(int slot)
{
    if (!cc[slot].spell) return;
    LOG_printf("maybe freeing cc[%d].spell", slot);
    oswin_free(cc[slot].spell);
    cc[slot].spell = nullptr;
}
} // namespace

int CREATURE_create(float x, float y, float z, int type, int room)
{
    // A frame rate of 0 would divide by zero where framelength is set below.
    if (!livetype(type) || creaturestatics[type].framerate < 1) return -1;
    int slot = -1;
    for (int i = noofcreatures - 1; i >= 1 && slot < 0; i--)
        if (i < CREATURE_MAXCREATURES && cc[i].type < 1) slot = i;
    // With no free slot below the count the table grows. The last slot appended is
    // CREATURE_MAXLIVE; from then on only a freed slot can serve.
    if (slot < 0)
    {
        if (noofcreatures > CREATURE_MAXLIVE) return -1;
        slot = noofcreatures++;
    }
    // A dead or fallen player character still holds its cast record: it goes before the slot
    // is used again.
    freespell(slot);
    Creature& c = cc[slot];
    CreatureStatics& t = creaturestatics[type];
    memset(&c, 0, sizeof c);
    c.type = type;
    c.room = room;
    c.life = t.hitpoints;
    c.lastframe = c.frame = c.nextframe = 1;
    c.blend = 1.0f;
    c.position[0] = x;
    c.position[1] = y;
    c.position[2] = z;
    memcpy(c.oldposition, c.position, sizeof c.position);
    c.target[0] = x;
    c.target[1] = y;
    c.target[2] = z;
    c.targetroom = room;
    c.movedir[2] = c.impulsedir[2] = 1.0f;
    // -1 stands for no face; the 0 left by memset would name the first one.
    c.floorface = -1;
    // Integer division: a frame rate of 30 gives 3, not 3.33. CREATURE_update works out a new
    // length from the running key.
    c.framelength = (float)(100 / t.framerate);
    // Raised after oldposition and target were taken, so those two keep the y that was passed in.
    c.position[1] += 0.1;
    // Creatures of one type share a side, except type 1, which takes the local player's number at
    // the moment of creation.
    c.side = type == 1 ? playerno.load() : type;
    c.anim = c.keyframe = c.key = c.nextanim = c.nextkeyframe = c.nextkey = c.prevanim = 1;
    c.serial = t.creationcount++;
    if (type == 1)
    {
        // Bytes of 0xff read as -1 in a signed integer field, unlike the zeroed creature around
        // it. If the allocation fails, spell stays null and the creature is still created.
        c.spell = (SpellState*)oswin_malloc("cc[n].spell", sizeof(SpellState));
        if (c.spell) memset(c.spell, 0xff, sizeof(SpellState));
    }
    c.modeticks = 0;
    c.aimode = 0;
    c.aicountdown = AI_modetimer(0, type);
    return slot;
}

void CREATURE_statepath(char* path, int size)
{
    snprintf(path, (size_t)size, "data\\World\\%s\\creaturestate.txt", worldname);
}

bool CREATURE_writecreaturestate(const char* path)
{
    // Written aside: a kill during a placement's save leaves the earlier creatures in place.
    FILE* f = PSYS_openaside(path, "wt");
    if (!f)
    {
        LOG_printf("\n WARNING : cannot write %.200s", path);
        return false;
    }
    // The number written is one above the live count, because the reader counts from 1: three live
    // creatures give 4, and entries 1 to 3 are read back. Free slots are passed over, so the
    // labels run on without gaps.
    int live = 0;
    for (int i = 1; i < noofcreatures && i < CREATURE_MAXCREATURES; i++)
        if (cc[i].type >= 1) live++;
    fprintf(f, "CREATURE_LEVEL_INFORMATION\n");
    fprintf(f, "NUMBEROFCREATURES %d \n", live + 1);
    fprintf(f, "--Loop_through_NUMBEROFCREATURES \n");
    int number = 1;
    for (int i = 1; i < noofcreatures && i < CREATURE_MAXCREATURES; i++)
    {
        if (cc[i].type < 1) continue;
        fprintf(f, "CREATURE_%d\n", number++);
        fprintf(f, "\tcre_no %d\n", cc[i].type);
        fprintf(f, "\troom_no %d\n", cc[i].room);
        fprintf(f, "\tposition %f %f %f\n", cc[i].position[0], cc[i].position[1], cc[i].position[2]);
    }
    const bool ok = PSYS_closeaside(f, path, true);
    if (!ok) LOG_printf("\n WARNING : %.200s not written whole; the earlier file is kept", path);
    return ok;
}

int CREATURE_readcreaturestate(const char* path, CreatureStateEntry* list, int max)
{
    FILE* f = FILE_opentext(path);
    if (!f)
    {
        LOG_printf("\n WARNING : Cant find %.200s, no creatures", path);
        return -1;
    }
    char tok[FILE_TOKENSIZE];
    int count = 0;
    // Labels are read and dropped without being compared, so only the number and order of the
    // tokens matter. A count of 1 is a valid empty list, while 0 or less fails.
    bool ok = FILE_readtoken(f, tok) && FILE_readtoken(f, tok) && FILE_readint(f, &count) && count >= 1 &&
              FILE_readtoken(f, tok);
    // With max 10 and a count of 15, 14 creatures are listed and count becomes 11, so the loop
    // reads 10 and n stays within list.
    if (ok && count - 1 > max)
    {
        LOG_printf("\n WARNING : %.200s lists %d creatures, only %d read", path, count - 1, max);
        count = max + 1;
    }
    int n = 0;
    for (int i = 1; ok && i < count; i++)
    {
        CreatureStateEntry e{};
        float p[3];
        ok = FILE_readtoken(f, tok) && FILE_readtoken(f, tok) && FILE_readint(f, &e.type) &&
             FILE_readtoken(f, tok) && FILE_readint(f, &e.room) && FILE_readtoken(f, tok) &&
             FILE_readfloat(f, &p[0]) && FILE_readfloat(f, &p[1]) && FILE_readfloat(f, &p[2]);
        if (!ok) break;
        // The entry has been read whole by now, so skipping it leaves the file at the start of the
        // next one.
        if (!livetype(e.type) || e.room < 0 || e.room >= noofrooms || e.room >= ROOM_MAXROOMS)
        {
            LOG_printf("\n WARNING : %.200s: creature %d of type %d in room %d skipped", path, i, e.type,
                       e.room);
            continue;
        }
        for (int a = 0; a < 3; a++) e.position[a] = p[a];
        list[n++] = e;
    }
    fclose(f);
    // A file that breaks off gives -1 even when earlier entries already stand in list.
    if (!ok)
    {
        LOG_printf("\n WARNING : %.200s is short or unreadable, no creatures", path);
        return -1;
    }
    return n;
}

void CREATURE_populate()
{
    // Clears the slots above the count too. Spell pointers are left alone; CREATURE_create frees
    // one when it takes the slot.
    for (int i = 0; i < CREATURE_MAXCREATURES; i++) cc[i].type = -1;
    if (networked >= 1)
    {
        static const float spots[4][3] = {{400.0f, 110.5f, -70.8f},
                                          {410.0f, 110.5f, -70.8f},
                                          {400.0f, 110.5f, -80.8f},
                                          {420.0f, 110.5f, -73.8f}};
        // The count is set before the slots are filled, so creation works down from the top: with
        // networked 2 the count is 3, the first spot goes to slot 2 and the second to slot 1.
        noofcreatures = networked + 1 < CREATURE_MAXLIVE + 1 ? networked + 1 : CREATURE_MAXLIVE + 1;
        for (int k = 1; k <= networked; k++)
        {
            const float* s = spots[k < 4 ? k - 1 : 3];
            int c = CREATURE_create(s[0], s[1], s[2], 1, 0);
            if (c >= 0) cc[c].position[1] += 50.0;
        }
        return;
    }
    if (noofcreaturestatics < 1 || noofcreatures < 2) return;
    static CreatureStateEntry list[CREATURE_MAXLIVE];
    char path[256];
    CREATURE_statepath(path, sizeof path);
    int n = CREATURE_readcreaturestate(path, list, CREATURE_MAXLIVE);
    if (n < 0) return;
    // With a count of 1 there is no free slot below it, so each creature is appended and the slots
    // follow the file's order.
    noofcreatures = 1;
    for (int i = 0; i < n; i++)
        CREATURE_create((float)list[i].position[0], (float)list[i].position[1], (float)list[i].position[2],
                        list[i].type, list[i].room);
}

int CREATURE_nearesttoviewer()
{
    if (noofcreatures < 2) return -1;
    const Viewer& v = viewer[playerno];
    const double at[3] = {v.position[0], v.position[1], v.position[2]};
    // Of two equal distances the lower slot wins, since the test below is strict.
    double best = 1000000.0;
    int pick = -1;
    // Only live creatures: a removed creature keeps its place, and taking it again would leave
    // the next removal with nothing to remove.
    for (int i = 1; i < noofcreatures && i < CREATURE_MAXCREATURES; i++)
    {
        if (cc[i].type < 1 || cc[i].room != currentroom) continue;
        double d = distance(cc[i].position, at);
        if (d < best)
        {
            best = d;
            pick = i;
        }
    }
    return pick;
}

void CREATURE_removenearest()
{
    int c = CREATURE_nearesttoviewer();
    if (c >= 1) cc[c].type = -1;
}

// The order of the arguments matters: the range is that of a's type, so a may hear b while b does
// not hear a. Only a has to be live, and rooms are not compared.
int CREATURE_inrange(int a, int b)
{
    if (!validslot(a) || !validslot(b) || cc[a].type < 1 || cc[a].type >= CREATURE_MAXTYPES) return 0;
    return distance(cc[a].position, cc[b].position) <= creaturestatics[cc[a].type].hearing ? 1 : 0;
}

int CREATURE_playernear(int c)
{
    return CREATURE_inrange(c, playerno);
}

void CREATURE_freespells()
{
    for (int i = 0; i < CREATURE_MAXCREATURES; i++) freespell(i);
}
