// creaturefiles.cpp: the readers of "creature.txt" and the creature definition files. A definition
// is one long positional record (every value after a label word that is not compared), ending in
// the animation table. Counts beyond the record's lists are cut with a warning; a file that is
// missing, ends early or holds an unreadable number gives no types at all, so no half-read type
// (with a frame rate of 0, say) ever reaches the game.
#include "core/creaturefiles.h"

#include <cstddef>
#include <cstring>
#include <strings.h>

#include "core/files.h"
#include "core/oswin.h"
#include "core/settings.h"
#include "core/creatures.h"
#include "core/globals.h"

namespace
{
// Token reader over one file: the first failure sticks, so a record reads straight through and
// is judged once at its end.
struct Reader
{
    FILE* f;
    bool ok;
};

void skip(Reader& r)
{
    char tok[FILE_TOKENSIZE];
    if (r.ok && !FILE_readtoken(r.f, tok)) r.ok = false;
}

int readint(Reader& r)
{
    int v = 0;
    if (r.ok && !FILE_readint(r.f, &v)) r.ok = false;
    return r.ok ? v : 0;
}

float readfloat(Reader& r)
{
    float v = 0.0f;
    if (r.ok && !FILE_readfloat(r.f, &v)) r.ok = false;
    return r.ok ? v : 0.0f;
}

void readword(Reader& r, char* out, size_t size)
{
    if (r.ok && !FILE_readtoken(r.f, out, size)) r.ok = false;
    if (!r.ok) out[0] = 0;
}

int labelint(Reader& r)
{
    skip(r);
    return readint(r);
}

float labelfloat(Reader& r)
{
    skip(r);
    return readfloat(r);
}

// A path built from a prefix, a name and a suffix into a 64-character field; a warning naming
// the file and the name when cut.
void buildpath(char (&out)[64], const char* prefix, const char* name, const char* suffix, const char* path)
{
    int n = snprintf(out, sizeof out, "%s%s%s", prefix, name, suffix);
    if (n >= (int)sizeof out)
        LOG_printf("\n WARNING : %.200s: name '%.200s': path %s%.40s%s longer than 63 characters, cut", path,
                   name, prefix, name, suffix);
}

// A name token into its field; a warning naming the file and the name when it does not fit.
void readname(Reader& r, char* out, size_t size, const char* path)
{
    char word[FILE_TOKENSIZE];
    readword(r, word, sizeof word);
    if (strlen(word) >= size) FILE_warncut(path, word);
    snprintf(out, size, "%s", word);
}

// A count read from the file: below 0 is malformed; above the list's room it is cut (the caller
// still reads every entry so that the stream stays in step).
int listcount(Reader& r, int value, int limit, const char* what, const char* path)
{
    if (!r.ok) return 0;
    if (value < 0)
    {
        LOG_printf("\n WARNING : %s: %s count %d below 0", path, what, value);
        r.ok = false;
        return 0;
    }
    if (value > limit) LOG_printf("\n WARNING : %s: %d %s, only %d kept", path, value, what, limit);
    return value;
}

// Reads `count` integers, keeping the first `limit` (entries from 1).
void readlist(Reader& r, int32_t* list, int count, int limit)
{
    for (int i = 1; i <= count; i++)
    {
        int v = readint(r);
        if (i <= limit) list[i] = v;
    }
}

// A name that goes into a written path must stay inside its folder.
bool safename(const char* name)
{
    return name[0] && !strchr(name, '\\') && !strchr(name, '/') && !strstr(name, "..");
}

bool readanimation(Reader& r, CreatureAnim* a, const char* path)
{
    readname(r, a->name, sizeof a->name, path);
    a->spare = readint(r);
    a->kind = readint(r);
    a->frames = readint(r);
    if (r.ok && a->frames < 0)
    {
        LOG_printf("\n WARNING : %s: animation %.40s has %d frames", path, a->name, a->frames);
        r.ok = false;
    }
    int keys = listcount(r, readint(r), CREATURE_MAXKEYS - 1, "keys", path);
    readlist(r, a->keyframes, keys, CREATURE_MAXKEYS - 1);
    readlist(r, a->keyrates, keys, CREATURE_MAXKEYS - 1);
    a->keys = keys < CREATURE_MAXKEYS - 1 ? keys : CREATURE_MAXKEYS - 1;
    a->motionkey = readint(r);
    a->sidethrust = readfloat(r);
    a->liftthrust = readfloat(r);
    a->forwardthrust = readfloat(r);
    a->damagefactor = readfloat(r);
    a->spare2[0] = readint(r);
    a->spare2[1] = readint(r);
    a->turnrate = readint(r);
    int follows = listcount(r, readint(r), CREATURE_MAXKEYS - 1, "follow entries", path);
    readlist(r, a->follows, follows, CREATURE_MAXKEYS - 1);
    readlist(r, a->thennext, follows, CREATURE_MAXKEYS - 1);
    readlist(r, a->thenkey, follows, CREATURE_MAXKEYS - 1);
    a->followcount = follows < CREATURE_MAXKEYS - 1 ? follows : CREATURE_MAXKEYS - 1;
    readname(r, a->gesture, sizeof a->gesture, path);
    char sound[FILE_TOKENSIZE];
    readword(r, sound, sizeof sound);
    buildpath(a->sound, "data\\sounds\\", sound, ".pcm", path);
    return r.ok;
}

// The animation table's numbers index frames, keys and animations: every one is brought inside
// the table here, so the animation code can trust them. An animation without frames has no keys
// (it is never started); a key frame outside its animation shows frame 1; a hand-over to an
// animation or key that does not exist goes to animation 1, key 1.
void checkanimations(CreatureStatics* t, const char* path)
{
    for (int a = 1; a <= t->noofanims; a++)
    {
        CreatureAnim* an = &t->anims[a];
        if (an->frames < 1 && an->keys > 0)
        {
            LOG_printf("\n WARNING : %s: animation %d has no frames, its keys dropped", path, a);
            an->keys = 0;
        }
        for (int k = 1; k <= an->keys; k++)
            if (an->keyframes[k] < 1 || an->keyframes[k] > an->frames)
            {
                LOG_printf("\n WARNING : %s: animation %d key %d shows frame %d of %d, frame 1 shown", path,
                           a, k, an->keyframes[k], an->frames);
                an->keyframes[k] = 1;
            }
    }
    for (int a = 1; a <= t->noofanims; a++)
    {
        CreatureAnim* an = &t->anims[a];
        for (int i = 1; i <= an->followcount; i++)
        {
            int next = an->thennext[i], key = an->thenkey[i];
            bool valid = next >= 1 && next <= t->noofanims && key >= 1 && key <= t->anims[next].keys;
            if (valid) continue;
            LOG_printf(
                "\n WARNING : %s: animation %d entry %d hands over to animation %d key %d, animation 1 "
                "key 1 instead",
                path, a, i, next, key);
            an->thennext[i] = 1;
            an->thenkey[i] = 1;
        }
    }
    if (t->noofanims < 1 || t->anims[1].keys < 1)
        LOG_printf("\n WARNING : %s: no standing animation with keys, the type does not animate", path);
}
} // namespace

int READ_classword(const char* word)
{
    static const char* const words[][2] = {{"warrior", "war"}, {"hunter", "hun"}, {"pack", "pak"},
                                           {"tribe", "trb"},   {"loner", "lon"},  {"hive", "hve"},
                                           {"herd", "hrd"}};
    for (int i = 0; i < 7; i++)
        if (strcasecmp(word, words[i][0]) == 0 || strcasecmp(word, words[i][1]) == 0) return i + 1;
    return 0;
}

int READ_kindword(const char* word)
{
    static const char* const words[] = {"PLAYER", "ALZ", "AS", "BR", "CS", "DG",
                                        "LC",     "LL",  "MD", "SG", "SM", "ST"};
    for (int i = 0; i < 12; i++)
        if (strcasecmp(word, words[i]) == 0) return i + 1;
    return 0;
}

int READ_creaturedefinitionfrom(int n, FILE* f, const char* path)
{
    if (n < 1 || n >= CREATURE_MAXTYPES || !f) return -1;
    CreatureStatics* t = &creaturestatics[n];
    // Every definition value is cleared first (the meshes, name and creation counter stay), so a
    // shorter table never keeps entries of an earlier read.
    // The texture handles belong to the texture list and stay too, with the surface flags words
    // that were worked out for them.
    TextureRecord* handles[CREATURE_MAXTEXTURES];
    int32_t flags[CREATURE_MAXTEXTURES];
    memcpy(handles, t->texturehandles, sizeof handles);
    memcpy(flags, t->textureflags, sizeof flags);
    char* from = (char*)t->fullname;
    memset(from, 0, (size_t)((char*)&t->creationcount - from));
    memcpy(t->texturehandles, handles, sizeof handles);
    memcpy(t->textureflags, flags, sizeof flags);
    Reader r{f, true};
    if (!FILE_readquotedtext(f, t->fullname)) FILE_warncut(path, t->fullname);
    for (int i = 0; i < 4; i++)
        if (!FILE_readquotedtext(f, t->description[i])) FILE_warncut(path, t->description[i]);
    t->hitpoints = labelint(r);
    t->attack = labelint(r);
    t->defence = labelint(r);
    t->aggression = labelint(r);
    t->intelligence = labelint(r);
    t->hearing = labelfloat(r);
    t->sight = labelfloat(r);
    t->push = labelint(r);
    t->turnstep = labelint(r);
    t->maxspeed = labelfloat(r);
    char word[FILE_TOKENSIZE];
    skip(r);
    readword(r, word, sizeof word);
    t->kindclass = READ_classword(word);
    t->castchance = labelint(r);
    t->castcost = labelint(r);
    skip(r);
    readword(r, word, sizeof word);
    t->allegiance = READ_kindword(word);
    int32_t values[27];
    for (int i = 0; i < 27; i++) values[i] = labelint(r);
    t->level = values[0];
    memcpy(t->values2to6, values + 1, sizeof t->values2to6);
    t->flyer = values[6];
    memcpy(t->values8to9, values + 7, sizeof t->values8to9);
    t->rangedblast = values[9];
    memcpy(t->values11to27, values + 10, sizeof t->values11to27);
    skip(r);
    readname(r, t->aiscript, sizeof t->aiscript, path);
    t->drawflags = labelint(r);
    t->framerate = labelint(r);
    int textures = listcount(r, labelint(r), CREATURE_MAXTEXTURES, "textures", path);
    const char* folder =
        textures3dfx ? "data\\objects\\creatures\\textures\\3dfx\\" : "data\\objects\\creatures\\textures\\";
    for (int i = 0; i < textures; i++)
    {
        readword(r, word, sizeof word);
        if (i < CREATURE_MAXTEXTURES) buildpath(t->texturenames[i], folder, word, ".bmp", path);
    }
    t->notextures = textures < CREATURE_MAXTEXTURES ? textures : CREATURE_MAXTEXTURES;
    t->scale = labelfloat(r);
    t->extrapolation = labelfloat(r);
    t->noofbodyparts = labelint(r);
    int anims = listcount(r, labelint(r), CREATURE_MAXANIMS - 1, "animations", path);
    t->mousefactor = labelint(r);
    int sounds = listcount(r, labelint(r), CREATURE_MAXSOUNDS, "sounds", path);
    for (int i = 0; i < sounds; i++)
    {
        readword(r, word, sizeof word);
        if (i < CREATURE_MAXSOUNDS) buildpath(t->soundnames[i], "data\\sounds\\", word, ".pcm", path);
    }
    t->noofsounds = sounds < CREATURE_MAXSOUNDS ? sounds : CREATURE_MAXSOUNDS;
    t->blendsteps = 3.0f;
    t->unitvalue = 1.0f;
    t->totalframes = labelint(r);
    t->walkframes = labelint(r);
    t->standframes = labelint(r);
    t->attackframes = labelint(r);
    skip(r);
    readword(r, word, sizeof word);
    buildpath(t->sound1, "data\\sounds\\", word, ".pcm", path);
    skip(r);
    readword(r, word, sizeof word);
    buildpath(t->sound2, "data\\sounds\\", word, ".pcm", path);
    for (int i = 0; i < 21; i++) skip(r);

    // The rows; a row that would carry the frames past the frame tables ends the table there.
    int total = 0;
    t->noofanims = 0;
    for (int a = 1; r.ok && a <= anims && a < CREATURE_MAXANIMS; a++)
    {
        CreatureAnim* an = &t->anims[a];
        if (!readanimation(r, an, path)) break;
        if (total + an->frames >= CREATURE_MAXFRAMES)
        {
            LOG_printf("\n WARNING : %s: animation %d takes the frames past %d, the table ends before it",
                       path, a, CREATURE_MAXFRAMES - 1);
            memset(an, 0, sizeof *an);
            break;
        }
        an->startframe = total;
        total += an->frames;
        t->noofanims = a;
    }
    if (!r.ok)
    {
        LOG_printf("\n WARNING : %s ends early or holds an unreadable value", path);
        return -1;
    }
    checkanimations(t, path);
    return total;
}

int READ_creaturedefinition(int n)
{
    if (n < 1 || n >= CREATURE_MAXTYPES) return -1;
    char path[128];
    snprintf(path, sizeof path, "data\\objects\\creatures\\%s.txt", creaturestatics[n].name);
    FILE* f = FILE_opentext(path);
    if (!f)
    {
        LOG_printf("\n WARNING : Cant find creature definition %s", path);
        return -1;
    }
    int total = READ_creaturedefinitionfrom(n, f, path);
    fclose(f);
    return total;
}

void READ_creaturestatics()
{
    char path[128];
    snprintf(path, sizeof path, "data\\World\\%s\\creature.txt", worldname);
    noofcreaturestatics = 0;
    FILE* f = FILE_opentext(path);
    if (!f)
    {
        LOG_printf("\n WARNING : Cant find %s, no creature types", path);
        return;
    }
    Reader r{f, true};
    int count = labelint(r);
    labelint(r);
    labelint(r);
    skip(r);
    skip(r);
    if (r.ok && count < 0) r.ok = false;
    if (r.ok && count > CREATURE_MAXTYPES - 1)
    {
        LOG_printf("\n WARNING : %s: %d creature types, only %d kept", path, count, CREATURE_MAXTYPES - 1);
        count = CREATURE_MAXTYPES - 1;
    }
    for (int n = 1; r.ok && n <= count; n++)
    {
        CreatureStatics* t = &creaturestatics[n];
        skip(r);
        char name[FILE_TOKENSIZE];
        readword(r, name, sizeof name);
        if (!r.ok) break;
        if (strlen(name) >= sizeof t->name || !safename(name))
        {
            LOG_printf("\n WARNING : %s: creature type name '%.40s' refused", path, name);
            r.ok = false;
            break;
        }
        t->creationcount = 1;
        memcpy(t->name, name, strlen(name) + 1); // its length was checked above
        int total = READ_creaturedefinition(n);
        if (total < 0) r.ok = false;
        t->totalframes = total;
    }
    fclose(f);
    if (!r.ok)
    {
        LOG_printf("\n WARNING : %s or a creature definition is missing or short, no creature types", path);
        return;
    }
    noofcreaturestatics = count;
    if (objecttrace) LOG_printf("\n No.of creature statics = %d", noofcreaturestatics);
}

bool READ_creatureanimascpath(int n, int k, char* path, size_t size, int lod)
{
    if (size) path[0] = 0;
    if (n < 1 || n >= CREATURE_MAXTYPES || lod < 1 || lod > 3) return false;
    const CreatureStatics* t = &creaturestatics[n];
    static const char* const folders[3] = {"600", "300", "150"};
    for (int a = 1; a <= t->noofanims && a < CREATURE_MAXANIMS; a++)
    {
        const CreatureAnim* an = &t->anims[a];
        if (k > an->startframe && k <= an->startframe + an->frames)
        {
            int w = snprintf(path, size, "data\\objects\\creatures\\asc\\%s%s\\%s%s%d.asc", t->name,
                             folders[lod - 1], t->name, an->name, k - an->startframe);
            if (w >= 0 && (size_t)w < size) return true;
            if (size) path[0] = 0;
            return false;
        }
    }
    return false;
}
