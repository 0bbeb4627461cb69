// roomobjects.cpp: the room-object types and their meshes and textures, the per-room object
// lists (read and written), the object table and the editor's insert and delete.
#include "game/roomobjects.h"
#include "game/gameimports.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "core/ascmesh.h"
#include "core/files.h"
#include "core/globals.h"
#include "core/meshnormals.h"
#include "core/oswin.h"
#include "core/roomtable.h"
#include "core/settings.h"
#include "core/surface.h"
#include "platform/system.h"
#include "render/sound.h"
#include "render/textures.h"

// Holds the level's object types and the objects placed in its rooms, and moves both between text
// files and memory. Loading runs in order: the type file fills this table, the frame files fill
// each type's meshes and frame buffers, and the room lists then place objects by type name,
// copying their starting values from the type. Types count from 1, objects from 0 without gaps.
// The editor's insert and delete change the object table and rewrite the lists of the room
// concerned at once. Textures are held and released by separate calls, after the types are read.
ObjectType objectstatics[ROOMOB_MAXTYPES];
int noofobjectstatics;
// Entries 0 to noofroomobjects - 1 are in use. A delete moves the later ones down, so an index
// kept across it may mean another object.
RoomObject roomobjects[ROOMOB_MAXOBJECTS];
int noofroomobjects;
// Counts from 0, so the selected type is objectselect + 1. ROOMOB_showplacetype takes 9999 and -1
// as the last type.
int objectselect;
// The step ROOMOB_showplacetype adds to objectselect while it looks for a placeable type.
int insertdirection = 1;
int noofplaceable;
int keymessageflag = 1;
int lastobjectblast;
int sparkleangles[3];
int physicscubekind = -1;
int physicscubecount;
float physicscubedepth;
char roomobstatustext[512];

namespace
{
// The default behind ROOMOB_soundhook. Positions are passed as x, z, y, the order of the sound
// calls.
void playsound(const char* name, float x, float z, float y, float gain, int ifidle)
{
    if (ifidle)
        SOUND_playatifidle(name, 0, x, z, y, gain);
    else
        SOUND_playat(name, 0, x, z, y, gain);
}

// The position in this list is the routine code, so an entry that moves changes the meaning of the
// codes after it. Empty entries hold a place and are never matched. The spellings are compared
// with the words of the type file and must stay as they are there.
const char* const keywords[] = {
    "",       "spin",        "doorcl", "doorac",   "doordown", "facecam",   "spell",  "",
    "trapsw", "tport",       "flame1", "reciever", "ai",       "faceani",   "pickup", "bgen",
    "point",  "ccast",       "trapne", "spinani",  "detect",   "bgenwatch", "info",   "item",
    "pillar", "physicscube", "ani",    "aninoise", "sensor",
};

// Reads tokens up to the next "*"; false when the file ends first.
bool skipstar(FILE* f)
{
    char token[FILE_TOKENSIZE];
    while (FILE_readtoken(f, token))
        if (strcmp(token, "*") == 0) return true;
    return false;
}

// A path cut to its field: a word too long for it loses its tail.
void cutcopy(char* out, size_t size, const std::string& s)
{
    // One byte is kept for the terminator, so size must be at least 1.
    const size_t n = s.size() < size - 1 ? s.size() : size - 1;
    memcpy(out, s.data(), n);
    out[n] = 0;
}

// An exact, case-sensitive match: "Yes" or a misspelt word counts as no.
bool yes(const char* word)
{
    return strcmp(word, "yes") == 0;
}

// A quoted text with the quotes dropped; a pickup text (`lines`) also turns every "*" into a
// carriage return and every "$" into a blank, while a name keeps both as written.
void readquoted(FILE* f, char* out, size_t size, bool lines)
{
    char raw[FILE_TOKENSIZE];
    FILE_readquotedwords(f, raw);
    size_t n = 0;
    // Stops one short of size to leave room for the terminator; dropped quotes take no space in
    // the result.
    for (const char* c = raw; *c && n + 1 < size; c++)
    {
        if (*c == '"') continue;
        // With lines set, "Red*key$1" becomes Red, a carriage return, then key 1.
        out[n++] = !lines ? *c : *c == '*' ? '\r' : *c == '$' ? ' ' : *c;
    }
    out[n] = 0;
}

void readtext(FILE* f, char* out, size_t size)
{
    readquoted(f, out, size, true);
}

// The value starts at 0, which is what the caller gets when the read stores nothing.
float readfloat(FILE* f)
{
    float v = 0.0f;
    FILE_readfloat(f, &v);
    return v;
}

int readint(FILE* f)
{
    int v = 0;
    FILE_readint(f, &v);
    return v;
}

// The base heading is the number after the first star and its label in the type's own ".nfo". A
// missing file gives a warning and 0, and a file without a star gives 0. ROOMOB_create subtracts
// the value and ROOMOB_saveroomlists adds it back.
void readbaseheading(ObjectType* t)
{
    t->baseheading = 0.0f;
    std::string path = std::string("data\\cObjects\\StaticInfo\\") + t->name + "1.nfo";
    FILE* f = FILE_opentext(path.c_str());
    if (!f)
    {
        LOG_printf("\n WARNING : Cant find %.200s", path.c_str());
        return;
    }
    if (skipstar(f))
    {
        char label[FILE_TOKENSIZE];
        FILE_readtoken(f, label);
        t->baseheading = readfloat(f);
    }
    fclose(f);
}

// One type record after its "*": everything the type file holds for it.
void readtype(FILE* f, ObjectType* t)
{
    // Fields are known only by their order in the file, so each read must stay in its place, even
    // for a value that is not needed: one read more or less shifts everything after it.
    char label[FILE_TOKENSIZE], word[FILE_TOKENSIZE];
    FILE_readtoken(f, label);
    FILE_readtoken(f, t->name);
    if (objecttrace)
    {
        LOG_write("\n Static Max name : %s", t->name);
        LOG_write("\n  looking for : %s", t->name);
    }
    readbaseheading(t);
    FILE_readtoken(f, word);
    // An unknown keyword becomes RO_NONE and the type is still kept.
    t->routine = ROOMOB_routinecode(word);
    if (objecttrace) LOG_write("\n   routine : %s", word);
    t->flags1 = readfloat(f);
    t->flags2 = readfloat(f);
    t->flags3 = readfloat(f);
    t->flags4 = readfloat(f);
    if (objecttrace)
        LOG_write("\n    flags 1: %f\n    flags 2: %f\n    flags 3: %f\n    flags 4: %f", (double)t->flags1,
                  (double)t->flags2, (double)t->flags3, (double)t->flags4);
    // World scale enters here once; objects copy the product, and the draw pass multiplies the
    // vertices by it.
    t->scale = readfloat(f) * worldscale;
    if (objecttrace) LOG_write("\n    funky scale : %f", (double)t->scale);
    FILE_readtoken(f, word);
    t->randomtexture = yes(word) ? 1 : 0;
    t->randomstate = readint(f);
    FILE_readtoken(f, word);
    t->drawn = yes(word) ? 1 : 0;
    FILE_readtoken(f, word);
    t->spareyesno = yes(word) ? 1 : 0;
    char* sounds[3] = {t->sound1, t->sound2, t->sound3};
    for (char* s : sounds)
    {
        FILE_readtoken(f, word);
        cutcopy(s, 64, std::string("data\\cobjects\\sounds\\") + word + ".pcm");
    }
    t->frames = readint(f);
    t->lods = readint(f);
    t->texturecount = readint(f);
    // The bounds arrays are indexed by frame number from 1, so the last usable frame is
    // ROOMOB_MAXFRAMES - 1. The three counts are clamped here because later loops use them as
    // limits on fixed arrays.
    if (t->frames < 1 || t->frames >= ROOMOB_MAXFRAMES)
    {
        LOG_printf("\n WARNING : object %s has %d frames, 1 to %d taken", t->name, t->frames,
                   ROOMOB_MAXFRAMES - 1);
        t->frames = t->frames < 1 ? 1 : ROOMOB_MAXFRAMES - 1;
    }
    if (t->lods < 1 || t->lods > 3)
    {
        LOG_printf("\n WARNING : object %s has %d levels of detail, 1 to 3 taken", t->name, t->lods);
        t->lods = t->lods < 1 ? 1 : 3;
    }
    if (t->texturecount < 0 || t->texturecount > ROOMOB_MAXTEXTURES)
    {
        LOG_printf("\n WARNING : object %s has %d textures, 0 to %d taken", t->name, t->texturecount,
                   ROOMOB_MAXTEXTURES);
        t->texturecount = t->texturecount < 0 ? 0 : ROOMOB_MAXTEXTURES;
    }
    // The record has a word for every slot whatever texturecount says. Stopping at the count would
    // leave the remaining names to be read as the fields below.
    for (int i = 0; i < ROOMOB_MAXTEXTURES; i++)
    {
        FILE_readtoken(f, word);
        if (strcmp(word, "unused") == 0)
            snprintf(t->textures[i], 64, "unused");
        else
        {
            cutcopy(t->textures[i], 64,
                    std::string(textures3dfx ? "data\\Textures\\3dfx\\" : "data\\Textures\\") + word +
                        ".bmp");
            if (objecttrace) LOG_write("\n    created texture name: %s", t->textures[i]);
        }
    }
    t->passes = readint(f);
    FILE_readtoken(f, word);
    t->placeable = yes(word) ? 1 : 0;
    if (t->placeable == 1) noofplaceable++;
    t->insertheight = readfloat(f);
    if (objecttrace) LOG_write("\n insert height-above-ground = %f", (double)t->insertheight);
    readtext(f, t->text, sizeof t->text);
    if (objecttrace)
    {
        LOG_write("\n   routine type : %d", t->routine);
        LOG_write("\n Pickup text : >%s<", t->text);
    }
    // Must run exactly once per record, after the raw numbers are read: a second run would square
    // and scale them again.
    ROOMOB_convertflags(t);
    LOG_flush();
}

// The frame buffer of one level: (frames x vertices + 1) positions, registered for the checks of
// the frame copies.
Float3* allocframes(int lod, size_t positions)
{
    // lod counts from 0 here, and picks the label of the allocation.
    static const char* const labels[3] = {"OSWINMSH_allocateoswinobmemory (size 1)",
                                          "OSWINMSH_allocateoswinobmemory (size 2)",
                                          "OSWINMSH_allocateoswinobmemory (size 3)"};
    Float3* b = static_cast<Float3*>(oswin_malloc(labels[lod], sizeof(Float3) * positions));
    if (!b) return nullptr;
    memset(b, 0, sizeof(Float3) * positions);
    // Registering the size lets ROOMOB_framebounds and the draw pass check a frame against the
    // buffer before they read it.
    MSH_registerframebuffer(b, positions);
    return b;
}

// Takes the pointer by reference and clears it, so a second call does nothing. The registration is
// dropped first, so no entry is left for an address the allocator may hand out again.
void freeframes(Float3*& b)
{
    if (!b) return;
    MSH_unregisterframebuffer(b);
    oswin_free(b);
    b = nullptr;
}

Mesh scratch; // frame files are read here

// With one level the files of a type "lamp" are asc\lamp1.asc, asc\lamp2.asc and so on; with more,
// level 0 reads asc\lampnear\lamp1.asc. Frames count from 1 and levels from 0.
void framepath(char* out, size_t size, const ObjectType& t, int lod, int k)
{
    static const char* const levels[3] = {"near", "med", "far"};
    if (t.lods == 1)
        snprintf(out, size, "data\\cobjects\\asc\\%s%d.asc", t.name, k);
    else
        snprintf(out, size, "data\\cobjects\\asc\\%s%s\\%s%d.asc", t.name, levels[lod], t.name, k);
}

// Slot 0 is not a type. The table size is tested beside the count, so a true result can index
// objectstatics.
bool validtype(int t)
{
    return t >= 1 && t <= noofobjectstatics && t < ROOMOB_MAXTYPES;
}

// The text is copied to the global buffer first, and the host gets a pointer to that buffer and
// not to the caller's local array.
void status(const char* text)
{
    snprintf(roomobstatustext, sizeof roomobstatustext, "%s", text);
    if (gameimports.setstatusmessage) gameimports.setstatusmessage(roomobstatustext, 0.0f);
}

std::string worldpath(const char* rest)
{
    return std::string("data\\World\\") + worldname + rest;
}
} // namespace

// Can be pointed at another function with the same arguments; playsound is the starting value.
void (*ROOMOB_soundhook)(const char* name, float x, float z, float y, float gain, int ifidle) = playsound;

// Ignores case and returns the keyword's position in the list, so "Spin" gives 1. The search skips
// empty entries, so an empty word gives RO_NONE.
int ROOMOB_routinecode(const char* keyword)
{
    for (int c = 1; c < (int)(sizeof keywords / sizeof keywords[0]); c++)
        if (keywords[c][0] && strcasecmp(keyword, keywords[c]) == 0) return c;
    return RO_NONE;
}

// Turns the file's units into those used in play, by routine. Angles go from degrees to 4096 steps
// a turn, so 90 becomes 1024. Distances are scaled and squared together: 3 at world scale 2
// becomes 36, the square of 6. Routines not listed keep their numbers as read.
void ROOMOB_convertflags(ObjectType* t)
{
    const float s2 = worldscale * worldscale;
    switch (t->routine)
    {
    case RO_DOORCL:
    case RO_DOORAC:
        t->flags1 = t->flags1 * 4096.0f / 360.0f;
        t->flags2 = t->flags2 * t->flags2 * s2;
        break;
    case RO_DOORDOWN:
    case RO_TRAPSW:
    case RO_TRAPNE:
        t->flags1 = t->flags1 * worldscale * 100.0f;
        t->flags2 = t->flags2 * t->flags2 * s2;
        break;
    case RO_TPORT:
    case RO_INFO:
    case RO_SENSOR:
        t->flags1 = t->flags1 * t->flags1 * s2;
        break;
    case RO_DETECT:
        t->flags1 = t->flags1 * t->flags1 * s2;
        // ROOMOB_create copies flags1 and flags2 into each object, so this -1 is the value a new
        // object starts with.
        t->flags2 = -1.0f;
        break;
    case RO_BGENWATCH:
        t->flags4 = t->flags4 * t->flags4 * s2;
        break;
    case RO_POINT:
        t->flags1 = -1.0f;
        t->flags2 = -1.0f;
        break;
    default:
        break;
    }
}

// Returns the number of types kept, 0 when the file cannot be opened. The two counts at the head
// say how many records to expect, but a file that ends early just leaves fewer.
int ROOMOB_readtypes(const char* path)
{
    noofobjectstatics = 0;
    noofequipments = 0;
    FILE* f = FILE_opentext(path);
    if (!f)
    {
        LOG_printf("\n WARNING : Cant find %.200s", path);
        return 0;
    }
    char label[FILE_TOKENSIZE];
    int types = 0, equips = 0;
    FILE_readtoken(f, label);
    FILE_readint(f, &types);
    FILE_readtoken(f, label);
    FILE_readint(f, &equips);
    if (objecttrace) LOG_printf("\n NoOf static oswinobs = %d\n NoOf equipments = %d", types, equips);
    // One star is passed here, and the loop then looks for another before each record.
    skipstar(f);
    static ObjectType extra; // a record past the table is read here and dropped
    for (int i = 1; i <= types; i++)
    {
        if (!skipstar(f)) break;
        ObjectType* t = i < ROOMOB_MAXTYPES ? &objectstatics[i] : &extra;
        // The meshes and textures were freed with the last level; the rest is read afresh.
        Mesh meshes[3];
        // Kept across the wipe because ROOMOB_loadmeshes releases whatever these still hold before
        // it loads. Texture handles are not kept, so ROOMOB_freetextures has to run before the
        // types are read again.
        memcpy(meshes, t->mesh, sizeof meshes);
        Float3* frames[3] = {t->meshverts[0], t->meshverts[1], t->meshverts[2]};
        memset(t, 0, sizeof *t);
        memcpy(t->mesh, meshes, sizeof meshes);
        for (int l = 0; l < 3; l++) t->meshverts[l] = frames[l];
        readtype(f, t);
        // The count follows the records actually read, so it stays right when the file is shorter
        // than its head says.
        if (i < ROOMOB_MAXTYPES)
            noofobjectstatics = i;
        else
        {
            // readtype counted this record as placeable, but the record is dropped, so the count
            // is taken back.
            if (t->placeable == 1) noofplaceable--;
            if (i == ROOMOB_MAXTYPES)
                LOG_printf("\n WARNING : %d object types, only %d kept", types, ROOMOB_MAXTYPES - 1);
        }
    }
    for (int i = 1; i <= equips; i++)
    {
        if (!skipstar(f)) break;
        Equipment scratchrecord;
        // Records past the table are still read, into a local that is thrown away, and the warning
        // comes once, at the first of them.
        Equipment* e = i < EQUIP_MAX ? &equipments[i] : &scratchrecord;
        memset(e, 0, sizeof *e);
        FILE_readtoken(f, label);
        FILE_readtoken(f, e->name);
        e->next = readint(f);
        readtext(f, e->text, sizeof e->text);
        if (objecttrace) LOG_printf("\n Equipment name : %s\n    next: %i", e->name, e->next);
        if (i < EQUIP_MAX)
            noofequipments = i;
        else if (i == EQUIP_MAX)
            LOG_printf("\n WARNING : %d equipment records, only %d kept", equips, EQUIP_MAX - 1);
    }
    fclose(f);
    return noofobjectstatics;
}

// Measures each frame of the nearest level and stores its box, its extents and the largest of
// them, which ROOMOB_isnear uses for the draw distance. A frame that is not in the buffer gets
// zeros.
void ROOMOB_framebounds(int type)
{
    if (!validtype(type)) return;
    ObjectType& t = objectstatics[type];
    const int n = t.mesh[0].noofvertices;
    for (int k = 1; k <= t.frames && k < ROOMOB_MAXFRAMES; k++)
    {
        Float3 lo{0, 0, 0}, hi{0, 0, 0};
        // Frames lie one after another: with 20 vertices, frame 3 starts at 40 and needs a
        // capacity of at least 60.
        const size_t base = (size_t)(k - 1) * (size_t)(n > 0 ? n : 0);
        if (t.meshverts[0] && n > 0 && base + (size_t)n <= MSH_framecapacity(t.meshverts[0]))
        {
            // Starting from the first vertex keeps the origin out of the box when the mesh does
            // not reach it.
            lo = hi = t.meshverts[0][base];
            for (int i = 1; i < n; i++)
            {
                const Float3& v = t.meshverts[0][base + (size_t)i];
                lo.x = fminf(lo.x, v.x);
                lo.y = fminf(lo.y, v.y);
                lo.z = fminf(lo.z, v.z);
                hi.x = fmaxf(hi.x, v.x);
                hi.y = fmaxf(hi.y, v.y);
                hi.z = fmaxf(hi.z, v.z);
            }
        }
        t.framemin[k] = lo;
        t.framemax[k] = hi;
        t.frameextents[k] = Float3{hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
        t.framelargest[k] = fmaxf(t.frameextents[k].x, fmaxf(t.frameextents[k].y, t.frameextents[k].z));
    }
}

// Frame 1 of each level supplies the mesh itself, with its groups, normals and UVs; later frames
// add only positions to the level's buffer. The old buffers are released first, so the call can be
// repeated.
void ROOMOB_loadmeshes()
{
    for (int type = 1; type <= noofobjectstatics && type < ROOMOB_MAXTYPES; type++)
    {
        ObjectType& t = objectstatics[type];
        for (int lod = 0; lod < t.lods; lod++)
        {
            Mesh* mesh = &t.mesh[lod];
            MSH_getnormalsfree(mesh);
            MSH_emptymesh(mesh);
            freeframes(t.meshverts[lod]);
            for (int k = 1; k <= t.frames; k++)
            {
                char path[300];
                framepath(path, sizeof path, t, lod, k);
                if (objecttrace) LOG_printf("\n Loading mesh : %s", path);
                MSH_emptymesh(&scratch);
                READ_loaddata(path, &scratch);
                if (k == 1)
                {
                    *mesh = scratch;
                    // The mesh now owns the buffers. Without the wipe, scratch would point at them
                    // too, and emptying it for the next frame would touch the mesh just loaded.
                    memset(&scratch, 0, sizeof scratch);
                    // Without vertices in frame 1 there is no layout for the other frames, so the
                    // level stays empty and has no buffer.
                    if (mesh->noofvertices <= 0) break;
                    t.meshverts[lod] = allocframes(lod, (size_t)t.frames * (size_t)mesh->noofvertices + 1);
                    MSH_getnormals(mesh);
                    MSH_setvertexbufferuvs(mesh);
                    if (t.meshverts[lod])
                        memcpy(t.meshverts[lod], mesh->vertices, sizeof(Float3) * (size_t)mesh->noofvertices);
                    continue;
                }
                const int n = mesh->noofvertices;
                // Only the vertex count is compared, because only positions are taken from this
                // frame.
                if (scratch.noofvertices != n || !scratch.vertices)
                {
                    LOG_printf(
                        "\n WARNING : %.200s has %d vertices, frame 1 has %d: the frame before it kept", path,
                        scratch.noofvertices, n);
                    if (t.meshverts[lod])
                        memcpy(t.meshverts[lod] + (size_t)(k - 1) * n, t.meshverts[lod] + (size_t)(k - 2) * n,
                               sizeof(Float3) * (size_t)n);
                }
                else if (t.meshverts[lod])
                    memcpy(t.meshverts[lod] + (size_t)(k - 1) * n, scratch.vertices,
                           sizeof(Float3) * (size_t)n);
                MSH_emptymesh(&scratch);
            }
        }
        // After the levels, since the bounds are read from the level 0 buffer filled above.
        ROOMOB_framebounds(type);
    }
}

// Goes through every slot and level, not just the current counts, so buffers left by a level with
// more types or more detail are released as well.
void ROOMOB_freemeshes()
{
    for (int type = 1; type < ROOMOB_MAXTYPES; type++)
        for (int lod = 0; lod < 3; lod++)
        {
            Mesh* mesh = &objectstatics[type].mesh[lod];
            MSH_getnormalsfree(mesh);
            MSH_emptymesh(mesh);
            freeframes(objectstatics[type].meshverts[lod]);
        }
}

namespace
{
// Returns a pointer into the given path, or the path itself when it has no backslash; nothing is
// copied.
const char* barename(const char* path)
{
    const char* b = strrchr(path, '\\');
    return b ? b + 1 : path;
}
} // namespace

// Needs the types read first. The naming file is set for the loop and cleared after it, so it does
// not stay set for textures loaded elsewhere.
void ROOMOB_loadtextures()
{
    if (objecttrace) LOG_printf("\nLoading textures for %d objects", noofobjectstatics);
    TEX_namingfile(worldpath("\\oswinobjects.txt").c_str());
    for (int type = 1; type <= noofobjectstatics && type < ROOMOB_MAXTYPES; type++)
    {
        ObjectType& t = objectstatics[type];
        if (objecttrace) LOG_printf("\n Object %d :", type);
        for (int i = 0; i < t.texturecount && i < ROOMOB_MAXTEXTURES; i++)
        {
            // Worked out from the file name without its directory. The draw pass reads these flags
            // for each group and lists those with bit 16 as glows.
            t.textureflags[i] = SURFACE_texflags(barename(t.textures[i]));
            if (objecttrace)
                LOG_printf("\n  Texture %d :\n   name >%s<\n   flags %d", i, t.textures[i], type);
            TEX_holdtexture(t.texturehandles[i], t.textures[i]);
        }
    }
    TEX_namingfile(nullptr);
}

// Goes through all slots, whatever the current counts are. It must come before ROOMOB_readtypes,
// which wipes the handles.
void ROOMOB_freetextures()
{
    for (int type = 1; type < ROOMOB_MAXTYPES; type++)
        for (int i = 0; i < ROOMOB_MAXTEXTURES; i++) TEX_deletetexture(objectstatics[type].texturehandles[i]);
}

// Works by texture name, so it needs the types read but not their textures held.
void ROOMOB_protecttextures()
{
    for (int type = 1; type <= noofobjectstatics && type < ROOMOB_MAXTYPES; type++)
    {
        const ObjectType& t = objectstatics[type];
        for (int i = 0; i < t.texturecount && i < ROOMOB_MAXTEXTURES; i++) TEX_protecttexture(t.textures[i]);
    }
}

// Room 3 gives Rooms\room3\osw.asc under the world's directory, or oswai.asc for the AI list.
void ROOMOB_listpath(char* out, int size, int room, bool ai)
{
    snprintf(out, (size_t)size, "data\\World\\%s\\Rooms\\room%d\\%s", worldname, room,
             ai ? "oswai.asc" : "osw.asc");
}

// Appends the objects of both lists to the table without clearing it. A room may lack either file;
// that pass is then skipped and the other still runs.
void ROOMOB_readroomlists(int room)
{
    for (int pass = 0; pass < 2; pass++)
    {
        char path[300];
        ROOMOB_listpath(path, sizeof path, room, pass == 1);
        FILE* f = FILE_opentext(path);
        if (objecttrace)
        {
            LOG_write(pass == 0 ? "\nReading object list from %s" : "\nReading AI list from %s", path);
            LOG_flush();
        }
        if (!f) continue;
        while (skipstar(f))
        {
            char name[FILE_TOKENSIZE];
            readquoted(f, name, sizeof name, false);
            float a, b, c, d, e;
            int id;
            // The reads stop at the first failure. The rest of this file is then given up, because
            // its position in the record is lost; objects already created stay.
            if (!FILE_readfloat(f, &a) || !FILE_readfloat(f, &b) || !FILE_readfloat(f, &c) ||
                !FILE_readfloat(f, &d) || !FILE_readfloat(f, &e) || !FILE_readint(f, &id))
            {
                LOG_printf("\n WARNING : %.200s: the record of %.63s is cut short", path, name);
                break;
            }
            if (objecttrace)
                LOG_printf("\n Inserting a %s object\n  x: %f\n  y: %f\n  z: %f\n  id: %d", name, (double)a,
                           (double)b, (double)c, id);
            if (noofobjectstatics < 1) continue; // no types: nothing to make the object of
            // The file holds x, z, y, so the second and third numbers change places here, as they
            // do in ROOMOB_saveroomlists. ROOMOB_findtype gives type 1 for an unknown name, so
            // such a record still makes an object.
            ROOMOB_create(ROOMOB_findtype(name), a * worldscale, c * worldscale, b * worldscale, id, d, room);
        }
        fclose(f);
    }
}

// Writes both lists to temporary files and renames them only when both are complete, so a failed
// write leaves the old lists in place. Returns false, after a warning, when any step fails.
bool ROOMOB_saveroomlists(int room)
{
    char paths[2][300];
    std::string temps[2];
    bool ok = true;
    for (int pass = 0; pass < 2 && ok; pass++)
    {
        ROOMOB_listpath(paths[pass], sizeof paths[pass], room, pass == 1);
        temps[pass] = std::string(paths[pass]) + ".tmp";
        FILE* f = PSYS_fopen(temps[pass].c_str(), "wt");
        if (!f)
        {
            ok = false;
            break;
        }
        fprintf(f, pass == 0 ? "Objects in room:\n" : "AI in room:\n");
        for (int i = 0; i < noofroomobjects; i++)
        {
            const RoomObject& o = roomobjects[i];
            // Objects of the AI point type go to the second list and the others to the first, so
            // each object of the room is written once.
            if (o.room != room || (o.type == ROOMOB_AIPOINTTYPE) != (pass == 1)) continue;
            const ObjectType* t = validtype(o.type) ? &objectstatics[o.type] : nullptr;
            // The home position is written, not the current one, so an object that has moved
            // during play comes back at its start. Adding the base heading undoes the subtraction
            // in ROOMOB_create: 1024 in the file with base 512 is held as 512 and written as 1024.
            fprintf(f, "* \"%s\" %f %f %f %f %f %d\n", t ? t->name : "", (double)o.home[0], (double)o.home[2],
                    (double)o.home[1], (double)(o.heading + (t ? t->baseheading : 0.0f)), (double)o.scale,
                    o.id);
        }
        if (ferror(f)) ok = false;
        // Closing writes out what is still buffered, so a full disk may show only here.
        if (fclose(f) != 0) ok = false;
    }
    if (ok) ok = PSYS_rename(temps[0].c_str(), paths[0]) == 0;
    if (ok) ok = PSYS_rename(temps[1].c_str(), paths[1]) == 0;
    if (!ok)
    {
        LOG_printf("\nWARNING : Cant write the object lists of room %d", room);
        for (auto& t : temps)
            if (!t.empty()) PSYS_remove(t.c_str());
        return false;
    }
    if (gameimports.showsaved) gameimports.showsaved();
    return true;
}

// Searches from the last type down, ignoring case, so of two types with one name the later wins.
// Returns 1 when nothing matches or the object table is full; with no types loaded even 1 is not
// valid, so callers check it or leave that to ROOMOB_create.
int ROOMOB_findtype(const char* name)
{
    if (noofroomobjects >= ROOMOB_MAXOBJECTS) return 1;
    for (int t = noofobjectstatics < ROOMOB_MAXTYPES ? noofobjectstatics : ROOMOB_MAXTYPES - 1; t >= 1; t--)
        if (strcasecmp(objectstatics[t].name, name) == 0) return t;
    if (objecttrace) LOG_printf("\n ****************** Can't find static oswinob called %s", name);
    return 1;
}

// Adds one object at the end of the table with the type's starting values. It returns nothing, and
// a full table or an invalid type is refused silently, so a caller that must know compares
// noofroomobjects before and after.
void ROOMOB_create(int type, float x, float y, float z, int id, float heading, int room)
{
    if (noofroomobjects >= ROOMOB_MAXOBJECTS || noofroomobjects < 0) return;
    if (!validtype(type)) return;
    const ObjectType& t = objectstatics[type];
    RoomObject& o = roomobjects[noofroomobjects];
    memset(&o, 0, sizeof o);
    o.type = type;
    o.routine = t.routine;
    o.flags1 = t.flags1;
    o.flags2 = t.flags2;
    o.active = 1;
    // The count is tested first because a remainder by zero is not allowed; with 4 textures the
    // result is 0 to 3.
    o.texframe = (t.randomtexture == 1 && t.texturecount > 0) ? (float)(rand() % t.texturecount) : 0.0f;
    o.state = t.randomstate != 0 ? (float)(rand() % t.randomstate) : 0.0f;
    o.scale = t.scale;
    if (objecttrace) LOG_printf("\n scale is %f", (double)o.scale);
    o.position[0] = o.home[0] = x;
    o.position[1] = o.home[1] = y;
    o.position[2] = o.home[2] = z;
    o.id = id;
    o.heading = o.spin = heading - t.baseheading;
    // Brings the heading into 0 to 4095, negative values too: -512 becomes 3584. heading and spin
    // keep the unwrapped number.
    o.angles[2] = (((int)o.heading % 4096) + 4096) % 4096;
    o.phase = 3072.0f;
    o.room = room;
    noofroomobjects++;
}

// Creates the object, reports it and saves the room's lists. Returns its index, or -1 when there
// is no such type or no room in the table.
int ROOMOB_insertnamed(const char* name, float x, float y, float z, int room)
{
    const int t = ROOMOB_findtype(name);
    if (!validtype(t)) return -1;
    int id = 0;
    // Finds the lowest id that no active object of this type has, in any room. Each clash starts
    // the scan again, since an earlier object may hold the next id: with 0, 1 and 3 taken the
    // result is 2.
    for (bool taken = true; taken;)
    {
        taken = false;
        for (int i = 0; i < noofroomobjects; i++)
            if (roomobjects[i].active && roomobjects[i].type == t && roomobjects[i].id == id)
            {
                taken = true;
                id++;
                break;
            }
    }
    const int before = noofroomobjects;
    ROOMOB_create(t, x, y + objectstatics[t].insertheight, z, id, 0.0f, room);
    // An unchanged count means that ROOMOB_create refused the object.
    if (noofroomobjects == before) return -1;
    char text[200];
    snprintf(text, sizeof text, "Object >%s< created.%cID Number = %d", objectstatics[t].name, 13, id);
    status(text);
    ROOMOB_saveroomlists(room);
    return before;
}

int ROOMOB_editorinsert(float x, float y, float z, int room)
{
    const int t = objectselect + 1;
    if (!validtype(t)) return -1;
    return ROOMOB_insertnamed(objectstatics[t].name, x, y, z, room);
}

// Reports what the editor would place. For objects it also moves objectselect on to a placeable
// type, so the call changes the selection and not only the text. Other place types leave the old
// message standing.
void ROOMOB_showplacetype()
{
    char text[512];
    const int room = currentroom >= 0 && currentroom < ROOM_MAXROOMS ? currentroom : 0;
    if (placetype == 2)
    {
        const int n = noofobjectstatics < ROOMOB_MAXTYPES ? noofobjectstatics : ROOMOB_MAXTYPES - 1;
        const char* name = "";
        // At most n + 1 looks, so a level without a placeable type ends with an empty name instead
        // of looping for ever.
        for (int steps = 0; n > 0 && steps <= n; steps++)
        {
            if (objectselect == 9999) objectselect = n - 1;
            // Wraps at both ends: with 5 types, stepping up from 4 gives 5 and then 0, and
            // stepping down from 0 gives -1 and then 4.
            if (objectselect >= n) objectselect = 0;
            if (objectselect == -1) objectselect = n - 1; // -1 is 9999, which is the last type
            if (objectselect < 0) objectselect = 0;
            if (objectstatics[objectselect + 1].placeable == 1)
            {
                name = objectstatics[objectselect + 1].name;
                break;
            }
            objectselect += insertdirection;
        }
        snprintf(text, sizeof text, "Place Type = OBJECTS%cCurrent object = %s", 13, name);
    }
    else if (placetype == 6)
        snprintf(text, sizeof text, "Place Type = SKY COLOUR%cCamType = %d", 13, Room[room].camtype);
    else if (placetype == 7)
        snprintf(text, sizeof text, "Place Type = LIGHTNING COLOUR%cLightning Freqency = %d", 13,
                 Room[room].LightningFreq);
    else
        return;
    status(text);
}

// Deletes the object of the selected type nearest to the point, in whatever room it lies. Squared
// distances are enough for the comparison, and on a tie the earlier object goes.
void ROOMOB_deletepickup(float x, float y, float z)
{
    const int t = objectselect + 1;
    const char* name = validtype(t) ? objectstatics[t].name : "";
    int best = -1;
    float bestd = 0.0f;
    for (int i = 0; i < noofroomobjects; i++)
    {
        if (roomobjects[i].type != t) continue;
        const float dx = roomobjects[i].position[0] - x, dy = roomobjects[i].position[1] - y,
                    dz = roomobjects[i].position[2] - z;
        const float d = dx * dx + dy * dy + dz * dz;
        if (best < 0 || d < bestd)
        {
            best = i;
            bestd = d;
        }
    }
    char text[200];
    if (best < 0)
    {
        snprintf(text, sizeof text, "Cant find a >%s< pickup to delete.", name);
        status(text);
        return;
    }
    // The message is made before the delete, which moves another object into this slot.
    snprintf(text, sizeof text, "Deleted a >%s< pickup from room %d", name, roomobjects[best].room);
    status(text);
    ROOMOB_delete(best);
}

// Closes the gap by moving the later objects down, which keeps their order, then saves the lists
// of the room the object was in. An index outside the table is ignored.
void ROOMOB_delete(int index)
{
    if (index < 0 || index >= noofroomobjects) return;
    // The object's own room is saved: it need not be the viewer's.
    const int room = roomobjects[index].room;
    // Lowered first, so the difference below is the number of objects after the deleted one: index
    // 2 of 5 moves 2 records, and the last object moves none.
    noofroomobjects--;
    memmove(&roomobjects[index], &roomobjects[index + 1],
            sizeof(RoomObject) * (size_t)(noofroomobjects - index));
    ROOMOB_saveroomlists(room);
}

// The types come first because the meshes are found by type name and the room lists create objects
// from the types. Textures are not loaded here; ROOMOB_loadtextures does that once the types are
// read.
void ROOMOB_loadlevel()
{
    ROOMOB_readtypes(worldpath("\\oswinobjects.txt").c_str());
    ROOMOB_loadmeshes();
    for (int room = 0; room < noofroommeshes && room < MSH_MAXROOMMESHES; room++) ROOMOB_readroomlists(room);
    if (objecttrace) LOG_printf("\n%d objects on this level", noofroomobjects);
}
