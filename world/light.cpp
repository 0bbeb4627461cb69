// light.cpp: static room lights and their file "roomlite.txt", the static
// per-vertex lighting of room and model meshes, the editor's light edits,
// the moving-light table and the per-frame lighting of rooms and objects.
#include "world/light.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/maths.h"
#include "core/mesh.h"
#include "core/oswin.h"
#include "core/surface.h"
#include "core/blasts.h"
#include "core/viewer.h"
#include "core/creatures.h"
#include "core/cursors.h"
#include "core/files.h"
#include "core/globals.h"
#include "platform/system.h"
#include "world/rooms.h"
#include "world/worldimports.h"

// Keeps room lights in a block of slots per room and moving lights in one table, and turns both
// into vertex colours. A pass gathers the lights that matter to a room into a shared scratch list,
// then adds their shares to the vertices, so a starting colour must be in place first:
// ambientlight for static mesh lighting, the copied static colours for moving lights in rooms.
// Room meshes keep static results in rgb and specular, while rrgb and rspecular take the frame's
// colours. LIGHT_copystaticcolours therefore comes before LIGHT_applydynamic, and
// LIGHT_lightobject before LIGHT_lightobjectdynamic.
float ambientlight[3] = {0.5f, 0.5f, 0.5f};
// An entry with slot -1 is free; LIGHT_cleardynamic puts the whole table in that state.
DynamicLight dynlight[MAXDYNLIGHTS];

// Scratch lists of the gathering routines; the lighting is main-thread only.
static LightList staticlist;
// Each gather sets the count back to 0, so a list is good only until the next gather into it.
static LightList dynamiclist;

// Caps the upper end only; a negative value passes through unchanged.
static float LIGHT_clamp1(float v)
{
    return v > 1.0f ? 1.0f : v;
}

static void LIGHT_normalise(float v[3])
{
    float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector stays zero. A light exactly on a vertex then has a zero direction and a dot
    // product of 0, so it adds nothing and no division by zero occurs.
    if (len > 0.0f)
    {
        v[0] /= len;
        v[1] /= len;
        v[2] /= len;
    }
}

// Sum of the axis distances, not the straight line: an offset of (3, 4, 0) counts as 7, not 5.
// Lights therefore reach less far along diagonals than along an axis.
static float LIGHT_manhattan(const float a[3], const float b[3])
{
    return std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2]);
}

// Specular amount (0..255) of the surface of a group's first texture.
static float LIGHT_groupspecular(const Mesh* mesh, int group)
{
    // The surface number is the top byte of the flags. The shift is done unsigned so that a set
    // top bit does not make it negative: 0x85000000 gives 133.
    int s = (int)((unsigned)mesh->texflags[group] >> 24);
    if (s < 0 || s >= MAXSURFACES) return 0.0f;
    return (float)surfacestatics[s].specular;
}

static void LIGHT_appendlist(LightList* list, const RoomLight& l)
{
    // A full list drops further lights without a word, so the order of appending decides which
    // ones survive.
    if (list->count < MAXLIGHTLIST) list->light[list->count++] = l;
}

// ---------------------------------------------------------------------------
// roomlite.txt

// One whitespace-separated label (not compared); false at end of file.
static bool LIGHT_token(FILE* f, char* word)
{
    // The word buffer must hold 64 characters, the size passed here.
    return FILE_readtoken(f, word, 64);
}

// A label and its number; a number with more after it is read by its leading part and named.
static bool LIGHT_readint(FILE* f, int* out)
{
    char word[64];
    return LIGHT_token(f, word) && FILE_readint(f, out);
}

// Skips one label, then reads n numbers. A failure part way can leave the earlier entries of out
// already overwritten, so callers that need all or nothing read into a temporary.
static bool LIGHT_readfloats(FILE* f, float* out, int n)
{
    char word[64];
    if (!LIGHT_token(f, word)) return false;
    for (int i = 0; i < n; i++)
        if (!FILE_readfloat(f, &out[i])) return false;
    return true;
}

// Empties every room's light table, freeing any block a room still holds.
static void LIGHT_clearroomtables(RoomRecord* rooms)
{
    for (int r = 0; r < ROOM_MAXROOMS; r++)
    {
        if (rooms[r].light) oswin_free(rooms[r].light);
        // The pointer must be nulled with the free, or the next clear would free the same block
        // again.
        rooms[r].light = nullptr;
        rooms[r].nooflights = 0;
    }
}

// Allocates a room's full block of MAXROOMLIGHTS slots, or returns null. The room that stores the
// block owns it until LIGHT_clearroomtables frees it.
static RoomLight* LIGHT_newblock(int room)
{
    char label[32];
    std::snprintf(label, sizeof label, "room[%d].light", room);
    RoomLight* block = (RoomLight*)oswin_malloc(label, sizeof(RoomLight) * MAXROOMLIGHTS);
    if (!block) return nullptr;
    std::memset(block, 0, sizeof(RoomLight) * MAXROOMLIGHTS);
    // Zeroed memory is not an empty table: index 0 would count as a used light, so each slot is
    // marked free with -1.
    for (int i = 0; i < MAXROOMLIGHTS; i++) block[i].index = -1;
    return block;
}

// Used slots can lie anywhere in the block, since removals leave holes, so the whole block is
// scanned rather than its front part.
static int LIGHT_countused(const RoomRecord* room)
{
    if (!room->light) return 0;
    int n = 0;
    for (int i = 0; i < MAXROOMLIGHTS; i++)
        if (room->light[i].index >= 0) n++;
    return n;
}

// Reads labels by position and numbers by order, so it has to stay in step with
// LIGHT_writeroomlite token for token. noofrooms must be set before the call, because it limits
// how many room entries are read.
void LIGHT_readroomlite(const char* path, RoomRecord* rooms)
{
    // Done before the file is opened, so a missing file leaves no lights over from the previous
    // world.
    LIGHT_clearroomtables(rooms);
    FILE* f = PSYS_fopen(path, "rt");
    if (!f)
    {
        // A world without the file has no room lights; the next level end writes it.
        ambientlight[0] = ambientlight[1] = ambientlight[2] = 0.5f;
        LOG_printf("\n WARNING : Cant find room lights %s", path);
        return;
    }
    char word[64];
    int n = 0;
    // Three header labels, the ambient colour with its label, the room count, then the loop label.
    // If any of these fails, no room entry is read and every room stays without lights.
    bool ok = LIGHT_token(f, word) && LIGHT_token(f, word) && LIGHT_token(f, word) &&
              LIGHT_readfloats(f, ambientlight, 3) && LIGHT_readint(f, &n) && LIGHT_token(f, word);
    int limit = noofrooms < ROOM_MAXROOMS ? noofrooms : ROOM_MAXROOMS;
    // A count above the loaded rooms is cut, not refused: with 40 listed and 30 loaded, the first
    // 30 entries are still used.
    if (ok && (n < 0 || n > limit))
    {
        LOG_printf("\n WARNING : roomlite.txt lists %d rooms, %d loaded", n, limit);
        if (n < 0) n = 0;
        if (n > limit) n = limit;
    }
    for (int r = 0; ok && r < n; r++)
    {
        RoomRecord* room = &rooms[r];
        int count = 0;
        if (!LIGHT_token(f, word) || !LIGHT_readint(f, &count) || !LIGHT_token(f, word)) break;
        // A listed room gets a block even when it has no lights, so a non-null block does not mean
        // that the room is lit.
        room->light = LIGHT_newblock(r);
        if (!room->light) break;
        if (count < 0 || count > MAXROOMLIGHTS)
        {
            LOG_printf("\n WARNING : room %d lists %d lights", r, count);
            // A negative count becomes 0, but one that is too large is kept: every entry must
            // still be read to reach the next room, and the slot check below keeps the writes
            // inside the block.
            if (count < 0) count = 0;
        }
        for (int i = 0; i < count; i++)
        {
            int slot = -1;
            // The entry is read into a local and stored only when complete, so a half-read light
            // never lands in the table.
            RoomLight l{};
            if (!LIGHT_readint(f, &slot) || !LIGHT_readfloats(f, l.rgbcolor, 3) ||
                !LIGHT_readfloats(f, l.xyzposition, 3) || !LIGHT_readfloats(f, &l.brightness, 1) ||
                !LIGHT_readfloats(f, &l.fadeoff, 1))
            {
                LOG_printf(
                    "\n WARNING : %s: room %d light %d cannot be read; the lights after it are not read",
                    path, r, i);
                // The place in the file is lost here, so the room loop ends as well. The count
                // after this loop still runs, which keeps the lights already read in this room.
                ok = false;
                break;
            }
            if (slot < 0 || slot >= MAXROOMLIGHTS)
            {
                LOG_printf("\n WARNING : room %d light slot %d ignored", r, slot);
                // The entry's numbers have been consumed by now, so skipping it leaves the file at
                // the start of the next light.
                continue;
            }
            l.index = slot;
            // The file carries one colour per light, which serves for both the diffuse and the
            // specular share.
            std::memcpy(l.rgbcolor2, l.rgbcolor, sizeof l.rgbcolor);
            // A slot number that occurs twice in a room keeps the later light.
            room->light[slot] = l;
            const int still[3] = {0, 0, 0};
            if (worldimports.cursorcreate) worldimports.cursorcreate(1, r, l.xyzposition, still);
        }
        // Counted from the slots, because ignored or repeated slot numbers make the count in the
        // file differ from the lights kept.
        room->nooflights = LIGHT_countused(room);
    }
    std::fclose(f);
}

// Writes what LIGHT_readroomlite expects, taking noofrooms as the room count. rgbcolor2 is not
// written, so a specular colour that differs from rgbcolor is lost on the next load.
void LIGHT_writeroomlite(const char* path, RoomRecord* rooms)
{
    FILE* f = PSYS_openaside(path, "wt");
    if (!f)
    {
        LOG_printf("\n WARNING : Cant write room lights %s", path);
        return;
    }
    int n = noofrooms < 0 ? 0 : (noofrooms > ROOM_MAXROOMS ? ROOM_MAXROOMS : noofrooms);
    // Each label must stay free of spaces, since the reader skips exactly one token for it.
    std::fprintf(f, "_ROOM_LITE_INFORMATION\n");
    std::fprintf(f, "GLOBAL_LIGHTS\n");
    std::fprintf(f, "OMNILIGHT\n");
    std::fprintf(f, "\trgbcolor %f %f %f\n", ambientlight[0], ambientlight[1], ambientlight[2]);
    std::fprintf(f, "NUMBEROFROOMS %d \n", n);
    std::fprintf(f, "--Loop_through_NUMBEROFROOMS \n");
    for (int r = 0; r < n; r++)
    {
        const RoomRecord* room = &rooms[r];
        std::fprintf(f, "ROOM_%d\n", r);
        // The reader loops this many times, so it must equal the number of used slots written
        // below. A room without a block writes 0 and no entries.
        std::fprintf(f, "NUMBEROFLIGHTS %d\n", LIGHT_countused(room));
        std::fprintf(f, "\t--Loop_through_NUMBEROFLIGHTS\n");
        if (!room->light) continue;
        int written = 0;
        for (int i = 0; i < MAXROOMLIGHTS; i++)
        {
            const RoomLight& l = room->light[i];
            if (l.index < 0) continue;
            // Lights are renumbered from 0 as they are written: used slots 5 and 9 come back as
            // slots 0 and 1 after a reload.
            std::fprintf(f, "\tlight %d\n", written++);
            std::fprintf(f, "\trgbcolor %f %f %f\n", l.rgbcolor[0], l.rgbcolor[1], l.rgbcolor[2]);
            std::fprintf(f, "\txyzposition %f %f %f\n", l.xyzposition[0], l.xyzposition[1], l.xyzposition[2]);
            std::fprintf(f, "\tbrightness %f\n", l.brightness);
            std::fprintf(f, "\tfadeoff %f\n", l.fadeoff);
        }
    }
    // The old file stays as it was when the new one could not be finished.
    if (!PSYS_closeaside(f, path, true)) LOG_printf("\n WARNING : Cant write room lights %s", path);
}

// Acts on the global Room table. A second call finds null pointers and frees nothing.
void LIGHT_freeroomlights()
{
    LIGHT_clearroomtables(Room);
}

// ---------------------------------------------------------------------------
// Static lighting

static void LIGHT_appendroom(const RoomRecord* room, LightList* list)
{
    // nooflights decides here, not the slots, so every change to a block has to refresh it or the
    // room's lights are ignored.
    if (!room->light || room->nooflights <= 0) return;
    for (int i = 0; i < MAXROOMLIGHTS; i++)
        if (room->light[i].index >= 0) LIGHT_appendlist(list, room->light[i]);
}

// Gathers the room's own lights first, then those of the rooms directly behind its portals. When
// the list fills up, it is the neighbours' lights that are left out.
void LIGHT_gatherstatic(int room, LightList* list)
{
    // Cleared before the room check, so a bad room number gives an empty list rather than the
    // previous one.
    list->count = 0;
    if (room < 0 || room >= ROOM_MAXROOMS) return;
    const RoomRecord* r = &Room[room];
    LIGHT_appendroom(r, list);
    // A neighbour's lights act at their own coordinates, not carried through the portal.
    for (int k = 0; k < ROOM_MAXPORTALS; k++)
        if (r->linkrecord[k]) LIGHT_appendroom(r->linkrecord[k], list);
}

// Adds each light's share to rgb and specular, which the caller must have set to a starting
// colour. The normal is used as given, so it should be of unit length.
void LIGHT_lightvertex(const float p[3], const float n[3], float specamount, const LightList* list,
                       float rgb[3], float specular[3])
{
    for (int i = 0; i < list->count; i++)
    {
        const RoomLight& l = list->light[i];
        float d = LIGHT_manhattan(l.xyzposition, p);
        // Brightness is the light's reach. With brightness 100 and distance 50, q is 0.25 and f is
        // 0.75; at a cosine of 0.5 a full colour channel then adds 0.375.
        float q = d * d / (l.brightness * l.brightness);
        // Written as a negation so that NaN is rejected too, which a brightness of 0 at distance 0
        // would give.
        if (!(q <= 1.0f)) continue;
        float f = 1.0f - q;
        float dir[3] = {l.xyzposition[0] - p[0], l.xyzposition[1] - p[1], l.xyzposition[2] - p[2]};
        LIGHT_normalise(dir);
        float c = dir[0] * n[0] + dir[1] * n[1] + dir[2] * n[2];
        // A negative cosine means the vertex faces away from the light. Values above 1, possible
        // with an overlong normal, are skipped as well.
        if (c < 0.0f || c > 1.0f) continue;
        for (int ch = 0; ch < 3; ch++)
        {
            rgb[ch] = LIGHT_clamp1(rgb[ch] + l.rgbcolor[ch] * f * c);
            // The surface's 0..255 amount is scaled to 0..1. No view direction enters, so this
            // share can be stored with the vertex.
            specular[ch] =
                LIGHT_clamp1(specular[ch] + l.rgbcolor2[ch] * f * specamount * (1.0f / 255.0f) * c);
        }
    }
}

// Puts the static colours back to ambient with no specular. It has to run before MSH_lightmesh
// relights the mesh, since lighting only adds.
static void LIGHT_resetmesh(Mesh* mesh)
{
    for (int g = 0; g < mesh->maxtextures && g < MSH_MAXGROUPS; g++)
    {
        if (mesh->texvertcount[g] <= 0 || !mesh->rgb[g] || !mesh->specular[g]) continue;
        for (int v = 0; v < mesh->texvertcount[g]; v++)
        {
            mesh->rgb[g][v] = Float3{ambientlight[0], ambientlight[1], ambientlight[2]};
            mesh->specular[g][v] = Float3{0.0f, 0.0f, 0.0f};
        }
    }
}

void MSH_lightmesh(Mesh* mesh, int room)
{
    // The overload receives the list, the routine that fills it and a callback for single
    // vertices. The callback takes each Float3 as three floats in a row, starting at x.
    MSH_lightmesh(mesh, room, &staticlist, LIGHT_gatherstatic,
                  [mesh](int g, int i, const float* p, const float* n)
                  {
                      if (!mesh->specular[g]) return;
                      LIGHT_lightvertex(p, n, LIGHT_groupspecular(mesh, g), &staticlist, &mesh->rgb[g][i].x,
                                        &mesh->specular[g][i].x);
                  });
}

// Mesh i is lit as room i, so the array must be in room order. The reset is what makes a repeated
// call give the same colours instead of brighter ones.
void LIGHT_relightall(Mesh* meshes, int n)
{
    for (int i = 0; i < n; i++) LIGHT_resetmesh(&meshes[i]);
    for (int i = 0; i < n; i++) MSH_lightmesh(&meshes[i], i);
}

// ---------------------------------------------------------------------------
// Editor operations

static const float* LIGHT_localpos()
{
    return viewer[playerno].position;
}

// Returns the slot in the current room's block, or -1. Distance here is the straight line, unlike
// in the lighting itself, and on a tie the lower slot wins.
int LIGHT_nearestroomlight()
{
    if (currentroom < 0 || currentroom >= ROOM_MAXROOMS) return -1;
    const RoomRecord* room = &Room[currentroom];
    if (!room->light) return -1;
    const float* p = LIGHT_localpos();
    // Also the search limit: a light at this distance or farther is not found.
    float best = 1000000.0f;
    int found = -1;
    for (int i = 0; i < MAXROOMLIGHTS; i++)
    {
        const RoomLight& l = room->light[i];
        if (l.index < 0) continue;
        float dx = l.xyzposition[0] - p[0], dy = l.xyzposition[1] - p[1], dz = l.xyzposition[2] - p[2];
        float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (d < best)
        {
            best = d;
            found = i;
        }
    }
    return found;
}

// The live cursor of the current room nearest the local viewer, of any type, is removed.
static void LIGHT_removenearestcursor()
{
    const float* p = LIGHT_localpos();
    int found = -1;
    float best = 0.0f;
    for (int i = 1; i < noofcursors && i < CURSOR_MAXCURSORS; i++)
    {
        const Cursor& c = cursors[i];
        if (c.type < 1 || c.room != currentroom) continue;
        float dx = c.position[0] - p[0], dy = c.position[1] - p[1], dz = c.position[2] - p[2];
        float d = dx * dx + dy * dy + dz * dz;
        // The first candidate is taken at any distance, so this search has no limit. Squared
        // distances give the same order without a square root.
        if (found < 0 || d < best)
        {
            best = d;
            found = i;
        }
    }
    if (found >= 0 && worldimports.cursorremove) worldimports.cursorremove(found);
}

// Puts a white light at the local viewer into a free slot of the current room, making the block
// when the room has none. The meshes are not relit here; LIGHT_editbrightness relights them, even
// with a step of 0.
void LIGHT_addroomlight()
{
    if (currentroom < 0 || currentroom >= ROOM_MAXROOMS) return;
    RoomRecord* room = &Room[currentroom];
    if (!room->light) room->light = LIGHT_newblock(currentroom);
    if (!room->light) return;
    if (LIGHT_countused(room) >= MAXROOMLIGHTS) return;
    int slot = -1;
    // Searches from the top down, so the first light of an empty room lands in the highest slot.
    for (int i = MAXROOMLIGHTS - 1; i >= 0; i--)
        if (room->light[i].index < 0)
        {
            slot = i;
            break;
        }
    if (slot < 0) return;
    if (worldimports.cursorcreate)
        worldimports.cursorcreate(1, currentroom, LIGHT_localpos(), viewer[playerno].angles);
    RoomLight& l = room->light[slot];
    // Clears what a removed light left in the slot, since removal resets no more than the index.
    l = RoomLight{};
    l.index = slot;
    for (int ch = 0; ch < 3; ch++)
    {
        l.rgbcolor[ch] = 1.0f;
        l.rgbcolor2[ch] = 1.0f;
        l.xyzposition[ch] = LIGHT_localpos()[ch];
    }
    l.brightness = 100.0f;
    l.editorzero = 0.0f;
    room->nooflights = LIGHT_countused(room);
}

void LIGHT_removeroomlight()
{
    if (currentroom < 0 || currentroom >= ROOM_MAXROOMS) return;
    RoomRecord* room = &Room[currentroom];
    // A positive count also implies that the room has a block, which the slot access below relies
    // on.
    if (room->nooflights <= 0) return;
    LIGHT_removenearestcursor();
    int slot = LIGHT_nearestroomlight();
    if (slot < 0) return;
    // Frees the slot but keeps the block and its other lights where they are, so their slot
    // numbers stay valid.
    room->light[slot].index = -1;
    room->nooflights = LIGHT_countused(room);
}

// Relights a room and the rooms its portals link to after an edit.
static void LIGHT_relightedited(Mesh* meshes, int room)
{
    if (room < 0 || room >= ROOM_MAXROOMS) return;
    LIGHT_resetmesh(&meshes[room]);
    MSH_lightmesh(&meshes[room], room);
    int portals = meshes[room].noofportals;
    // Limits the mesh's own portal count before it is used to index linkroom.
    if (portals > ROOM_MAXPORTALS) portals = ROOM_MAXPORTALS;
    for (int k = 0; k < portals; k++)
    {
        int other = Room[room].linkroom[k];
        if (other < 0 || other >= ROOM_MAXROOMS) continue;
        // Linked rooms are relit because LIGHT_gatherstatic lets a room's lights act on its
        // neighbours. Each needs its own reset, or the edit would be added on top of the old
        // light.
        LIGHT_resetmesh(&meshes[other]);
        MSH_lightmesh(&meshes[other], other);
    }
}

// The light is looked up in currentroom, while the meshes relit are those around room.
void LIGHT_editbrightness(Mesh* meshes, int room, float step)
{
    int slot = LIGHT_nearestroomlight();
    if (slot >= 0)
    {
        RoomLight& l = Room[currentroom].light[slot];
        if (step >= 0.0f)
            l.brightness += step;
        else if (l.brightness > -step)
            l.brightness += step;
        // Brightness is a divisor in the fall-off, so it is held at 1 or more: 10.5 with step -10
        // gives 0.5 and is raised to 1.
        if (l.brightness < 1.0f) l.brightness = 1.0f;
    }
    // Relit even without a light left, so a removal shows.
    LIGHT_relightedited(meshes, room);
}

// Moves both colours by the same step, each channel held within 0..1. Without a light it returns
// before relighting, unlike LIGHT_editbrightness.
void LIGHT_editcolour(Mesh* meshes, int room, float r, float g, float b)
{
    int slot = LIGHT_nearestroomlight();
    if (slot < 0) return;
    RoomLight& l = Room[currentroom].light[slot];
    const float step[3] = {r, g, b};
    for (int ch = 0; ch < 3; ch++)
    {
        l.rgbcolor[ch] = std::fmin(1.0f, std::fmax(0.0f, l.rgbcolor[ch] + step[ch]));
        l.rgbcolor2[ch] = std::fmin(1.0f, std::fmax(0.0f, l.rgbcolor2[ch] + step[ch]));
    }
    LIGHT_relightedited(meshes, room);
}

// ---------------------------------------------------------------------------
// Moving lights

void LIGHT_cleardynamic()
{
    for (int i = 0; i < MAXDYNLIGHTS; i++)
    {
        dynlight[i] = DynamicLight{};
        // Set after the entry is reset, because -1 is the mark that ageing reads as free.
        dynlight[i].slot = -1;
    }
}

// Fills in the global table, the current room and the local viewer's angles. The room is not
// worked out from position, so the position has to belong to currentroom.
int LIGHT_adddynamic(float red, float green, float blue, float range, float colour, const float position[3])
{
    return LIGHT_adddynamic(dynlight, red, green, blue, range, colour, position, currentroom,
                            viewer[playerno].angles);
}

void LIGHT_agedynamic()
{
    for (int i = 0; i < MAXDYNLIGHTS; i++)
    {
        DynamicLight& d = dynlight[i];
        if (d.slot == -1) continue;
        d.life -= 1;
        // The entry goes when life reaches 1, not 0: a life of 5 survives three calls as 4, 3 and
        // 2, and the fourth frees it.
        if (d.life <= 1) d.slot = -1;
    }
}

// Turns a moving light into a RoomLight, with its range as the brightness, so the same list type
// serves both kinds. The position comes separately because it may have been carried into another
// room's frame.
static void LIGHT_fromdynamic(const DynamicLight& d, const float pos[3], RoomLight* out)
{
    *out = RoomLight{};
    out->index = d.active;
    std::memcpy(out->rgbcolor, d.colour, sizeof d.colour);
    std::memcpy(out->xyzposition, pos, sizeof d.position);
    out->brightness = d.range;
    std::memcpy(out->rgbcolor2, d.colour2, sizeof d.colour2);
    out->fadeoff = d.extra;
}

void LIGHT_unrotatefromroom(float out[3], const float in[3], const RoomRecord* room)
{
    int neg[3];
    // A full turn is 4096 units. The double modulo keeps the negated angle in 0..4095 for any
    // input: 1000 gives 3096, 0 gives 0 and -500 gives 500.
    for (int a = 0; a < 3; a++) neg[a] = ((4096 - room->angles[a]) % 4096 + 4096) % 4096;
    MATHS_rotatevector(out, in, neg);
}

// Shifts a point by the difference of the two portal centres, then turns it by the angles of r.
// The shift comes first because the centres are given in the rooms' unrotated frames.
void LIGHT_carrythroughportal(float out[3], const float in[3], const RoomRecord* r, int k)
{
    const RoomRecord* other = r->linkrecord[k];
    int m = r->linkportal[k];
    float moved[3];
    for (int a = 0; a < 3; a++)
    {
        // Without a valid partner portal, 0 stands in for its centre. On one axis, a point at 10
        // with centres 50 here and 20 there moves to 40.
        float there = (m >= 0 && m < ROOM_MAXPORTALS) ? other->portalinfo[m].centre[a] : 0.0f;
        moved[a] = in[a] + r->portalinfo[k].centre[a] - there;
    }
    int ang[3];
    for (int a = 0; a < 3; a++) ang[a] = ((r->angles[a] % 4096) + 4096) % 4096;
    MATHS_rotatevector(out, moved, ang);
}

// The linked room's rotation has to be undone first, since LIGHT_carrythroughportal expects an
// unrotated point.
void LIGHT_carryfromlinkedroom(float out[3], const float in[3], const RoomRecord* r, int k)
{
    float local[3];
    LIGHT_unrotatefromroom(local, in, r->linkrecord[k]);
    LIGHT_carrythroughportal(out, local, r, k);
}

void LIGHT_gatherdynamic(int room, LightList* list)
{
    list->count = 0;
    LIGHT_gatherdynamic(dynlight, room,
                        [list](const DynamicLight& d, const float pos[3])
                        {
                            LIGHT_fromdynamic(d, pos, &list->light[list->count++]);
                            // Returning false asks the gathering to stop. The line above stores
                            // without a bounds check of its own, so the callback must not be
                            // called again once the list is full.
                            return list->count < MAXLIGHTLIST;
                        });
}

// ---------------------------------------------------------------------------
// Per-frame room lighting

void LIGHT_copystaticcolours(Mesh* mesh)
{
    // Overwrites last frame's colours with the static ones. Without this copy before
    // LIGHT_applydynamic, moving lights would pile up from frame to frame.
    for (int g = 0; g < mesh->maxtextures && g < MSH_MAXGROUPS; g++)
    {
        int n = mesh->texvertcount[g];
        if (n <= 0 || !mesh->rgb[g] || !mesh->rrgb[g] || !mesh->specular[g] || !mesh->rspecular[g]) continue;
        std::memcpy(mesh->rrgb[g], mesh->rgb[g], sizeof(Float3) * n);
        std::memcpy(mesh->rspecular[g], mesh->specular[g], sizeof(Float3) * n);
    }
}

// Adds moving lights to the frame's colours of used vertices. Normals play no part, so a surface
// facing away is lit too, and the specular share is not scaled by the surface's own amount.
void LIGHT_applydynamic(Mesh* mesh, int room)
{
    LIGHT_gatherdynamic(room, &dynamiclist);
    if (dynamiclist.count == 0) return;
    for (int g = 0; g < mesh->maxtextures && g < MSH_MAXGROUPS; g++)
    {
        int n = mesh->texvertcount[g];
        if (n <= 0 || !mesh->usedvertices[g] || !mesh->rrgb[g] || !mesh->rspecular[g]) continue;
        for (int v = 0; v < n; v++)
        {
            if (mesh->usedvertices[g][v] == 0) continue;
            // Positions lie in one array for the whole mesh, so the group's first vertex is added,
            // while colours are indexed within the group.
            const float* p = &mesh->vertices[mesh->firstvertex[g] + v].x;
            float* rgb = &mesh->rrgb[g][v].x;
            float* specamount = &mesh->rspecular[g][v].x;
            for (int i = 0; i < dynamiclist.count; i++)
            {
                const RoomLight& l = dynamiclist.light[i];
                float d = LIGHT_manhattan(l.xyzposition, p);
                // Rejects a range of 0 or less before it is used as a divisor.
                if (!(l.brightness > 0.0f) || !(d <= l.brightness)) continue;
                // A straight-line fade, unlike the squared one of static lights: range 200 at
                // distance 50 leaves 0.75.
                float f = 1.0f - d / l.brightness;
                for (int ch = 0; ch < 3; ch++)
                {
                    rgb[ch] = LIGHT_clamp1(rgb[ch] + l.rgbcolor[ch] * f);
                    specamount[ch] = LIGHT_clamp1(specamount[ch] + l.rgbcolor2[ch] * f);
                }
            }
        }
    }
}

void LIGHT_lighttessellation(Mesh* mesh, int room)
{
    LIGHT_gatherstatic(room, &staticlist);
    for (int g = 0; g < mesh->maxtextures && g < MSH_MAXGROUPS; g++)
    {
        if (mesh->tessellated[g] <= 0 || !mesh->tessrvertices[g] || !mesh->tessrnormals[g] ||
            !mesh->screentessellation[g])
            continue;
        for (int v = 0; v < mesh->tessvertcount[g]; v++)
        {
            const float* p = &mesh->tessrvertices[g][v].x;
            float n[3] = {mesh->tessrnormals[g][v].x, mesh->tessrnormals[g][v].y, mesh->tessrnormals[g][v].z};
            // The normal is copied and brought to unit length here, so the mesh's own array stays
            // as it was.
            LIGHT_normalise(n);
            // Starts from black, not from ambient, and no distance fall-off is applied: every
            // gathered light counts by its angle alone.
            float sum[3] = {0.0f, 0.0f, 0.0f};
            for (int i = 0; i < staticlist.count; i++)
            {
                const RoomLight& l = staticlist.light[i];
                float dir[3] = {l.xyzposition[0] - p[0], l.xyzposition[1] - p[1], l.xyzposition[2] - p[2]};
                LIGHT_normalise(dir);
                float c = dir[0] * n[0] + dir[1] * n[1] + dir[2] * n[2];
                if (c < 0.0f || c > 1.0f) continue;
                for (int ch = 0; ch < 3; ch++) sum[ch] = LIGHT_clamp1(sum[ch] + l.rgbcolor[ch] * c);
                // The clamp to 1 keeps each channel at 255 or less, so it cannot spill into its
                // neighbour when packed; 0.5 becomes 127.
                unsigned r8 = (unsigned)(255.0f * sum[0]), g8 = (unsigned)(255.0f * sum[1]),
                         b8 = (unsigned)(255.0f * sum[2]);
                mesh->screentessellation[g][v].diffuse = 0xFF000000u | (r8 << 16) | (g8 << 8) | b8;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Per-frame object lighting

// Takes the lights of a list that reach an object at pos with angles: their
// positions moved into the object's frame and their one fall-off factor.
static int LIGHT_intoobject(const LightList* in, const float pos[3], const int angles[3], LightList* out)
{
    int neg[3];
    // The object's angles are negated to turn lights into its frame, which spares turning every
    // vertex and normal out of it.
    for (int a = 0; a < 3; a++) neg[a] = ((4096 - angles[a]) % 4096 + 4096) % 4096;
    out->count = 0;
    for (int i = 0; i < in->count; i++)
    {
        // A copy, so the gathered list keeps its room positions.
        RoomLight l = in->light[i];
        float rel[3] = {l.xyzposition[0] - pos[0], l.xyzposition[1] - pos[1], l.xyzposition[2] - pos[2]};
        float p[3];
        MATHS_rotatevector(p, rel, neg);
        // Measured after the turn, along the object's own axes: an offset of (10, 10, 0) counts as
        // 20, but about 14.1 once turned by an eighth of a circle.
        float d = std::fabs(p[0]) + std::fabs(p[1]) + std::fabs(p[2]);
        float q = d * d / (l.brightness * l.brightness);
        if (!(q <= 1.0f)) continue;
        std::memcpy(l.xyzposition, p, sizeof p);
        // Taken from the object's origin and shared by all its vertices, so a large object does
        // not fade from one side to the other.
        l.falloff = 1.0f - q;
        LIGHT_appendlist(out, l);
    }
    return out->count;
}

// Scratch list shared by the object passes. Its positions are in one object's frame and mean
// nothing for the next object.
static LightList objectlist;

// Lights the used (or, with allvertices, every) vertex of a model mesh in its
// own frame; reset starts from the ambient colour, otherwise the pass adds on.
static void LIGHT_lightmodel(Mesh* mesh, const LightList* lights, bool reset, bool allvertices, bool specular)
{
    // For models, rgb and specular hold the running sums without a cap, and the capped copies go
    // to rrgb and rspecular. A later pass can then add to the true sum: 1.4 is shown as 1 but
    // stays 1.4.
    for (int g = 0; g < mesh->maxtextures && g < MSH_MAXGROUPS; g++)
    {
        int n = mesh->texvertcount[g];
        if (n <= 0 || !mesh->rgb[g] || !mesh->specular[g] || !mesh->rrgb[g] || !mesh->rspecular[g] ||
            !mesh->normal[g])
            continue;
        if (!allvertices && !mesh->usedvertices[g]) continue;
        float specamount = LIGHT_groupspecular(mesh, g);
        for (int v = 0; v < n; v++)
        {
            if (!allvertices && mesh->usedvertices[g][v] == 0) continue;
            const float* p = &mesh->vertices[mesh->firstvertex[g] + v].x;
            const float* nrm = &mesh->normal[g][v].x;
            float* rgb = &mesh->rgb[g][v].x;
            float* sp = &mesh->specular[g][v].x;
            if (reset)
            {
                std::memcpy(rgb, ambientlight, sizeof ambientlight);
                sp[0] = sp[1] = sp[2] = 0.0f;
            }
            for (int i = 0; i < lights->count; i++)
            {
                const RoomLight& l = lights->light[i];
                float dir[3] = {l.xyzposition[0] - p[0], l.xyzposition[1] - p[1], l.xyzposition[2] - p[2]};
                LIGHT_normalise(dir);
                float c = dir[0] * nrm[0] + dir[1] * nrm[1] + dir[2] * nrm[2];
                if (c < 0.0f || c > 1.0f) continue;
                for (int ch = 0; ch < 3; ch++)
                {
                    rgb[ch] += l.rgbcolor[ch] * l.falloff * c;
                    sp[ch] =
                        specular ? sp[ch] + l.rgbcolor2[ch] * (specamount / 255.0f) * l.falloff * c : 0.0f;
                }
            }
            // Runs even when no light reached the vertex, so the ambient start still gets to the
            // frame's colours.
            for (int ch = 0; ch < 3; ch++)
            {
                (&mesh->rrgb[g][v].x)[ch] = LIGHT_clamp1(rgb[ch]);
                (&mesh->rspecular[g][v].x)[ch] = specular ? LIGHT_clamp1(sp[ch]) : 0.0f;
            }
        }
    }
}

// The static pass of an object. It resets the sums, so it must come before
// LIGHT_lightobjectdynamic, and it also wipes the moving light of the frame before.
void LIGHT_lightobject(Mesh* mesh, int room, const float pos[3], const int angles[3])
{
    LIGHT_gatherstatic(room, &staticlist);
    LIGHT_intoobject(&staticlist, pos, angles, &objectlist);
    LIGHT_lightmodel(mesh, &objectlist, true, false, true);
}

void LIGHT_lightobjectdynamic(Mesh* mesh, int room, const float pos[3], const int angles[3])
{
    LIGHT_gatherdynamic(room, &dynamiclist);
    // With no moving light in reach, the colours from the static pass stand as they are.
    if (LIGHT_intoobject(&dynamiclist, pos, angles, &objectlist) == 0) return;
    LIGHT_lightmodel(mesh, &objectlist, false, false, true);
}

void LIGHT_lightblastmesh(Mesh* mesh, int room, const float pos[3], const int angles[3])
{
    LIGHT_gatherstatic(room, &staticlist);
    LIGHT_intoobject(&staticlist, pos, angles, &objectlist);
    // Lights every vertex, so the mesh needs no used-vertex marks, and leaves specular at 0.
    LIGHT_lightmodel(mesh, &objectlist, true, true, false);
}

// Gives the frame's colours one value with no lights gathered; the sums in rgb are left alone.
void LIGHT_flatcolour(Mesh* mesh, const float colour[3])
{
    for (int g = 0; g < mesh->maxtextures && g < MSH_MAXGROUPS; g++)
    {
        int n = mesh->texvertcount[g];
        if (n <= 0 || !mesh->rrgb[g] || !mesh->specular[g]) continue;
        for (int v = 0; v < n; v++)
        {
            mesh->rrgb[g][v] = Float3{colour[0], colour[1], colour[2]};
            mesh->specular[g][v] = Float3{0.0f, 0.0f, 0.0f};
        }
    }
}

// A live creature's position (as floats), angles and room, or false.
static bool LIGHT_creatureframe(int creature, float pos[3], int angles[3], int* room)
{
    if (creature < 0 || creature >= CREATURE_MAXCREATURES) return false;
    const Creature& c = cc[creature];
    for (int a = 0; a < 3; a++)
    {
        pos[a] = (float)c.position[a];
        // Brings the direction into 0..4095, so -100 becomes 3996.
        angles[a] = ((c.direction[a] % 4096) + 4096) % 4096;
    }
    *room = c.room;
    return true;
}

// A null mesh or a creature number out of range leaves the mesh as it was.
void LIGHT_lightcreature(int creature, Mesh* mesh)
{
    float pos[3];
    int angles[3], room;
    if (mesh && LIGHT_creatureframe(creature, pos, angles, &room)) LIGHT_lightobject(mesh, room, pos, angles);
}

// Adds to the sums that LIGHT_lightcreature left in the mesh, so it has to follow that call for
// the same creature.
void LIGHT_lightcreaturedynamic(int creature, Mesh* mesh)
{
    float pos[3];
    int angles[3], room;
    if (mesh && LIGHT_creatureframe(creature, pos, angles, &room))
        LIGHT_lightobjectdynamic(mesh, room, pos, angles);
}

void LIGHT_blastflatcolour(Mesh* mesh, int blast)
{
    if (!mesh || blast < 0 || blast >= BLAST_MAXBLASTS) return;
    int type = blasts[blast].type;
    // The type indexes blaststatics, so one outside the table leaves the mesh's colours unchanged.
    if (type < 0 || type >= BLAST_MAXTYPES) return;
    LIGHT_flatcolour(mesh, blaststatics[type].colour);
}
