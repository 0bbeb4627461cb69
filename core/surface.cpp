// surface.cpp: the world's surface types ("surfaces.txt") and the surface flags word of a
// texture file name.
#include "core/surface.h"
#include "core/files.h"
#include "core/oswin.h"
#include "core/settings.h"
#include "core/globals.h"
#include <cstdio>
#include <cstring>
#include <strings.h>

// Fills a fixed table of surface records from a text file, then looks textures up in it to work
// out their flags. Loading takes a record's words strictly in file order, turns them into codes,
// byte values and bounded strings, and stores the record only once it is complete. The lookup
// reads the same table, so its result depends on what the last load left there and the load has to
// come first. Record 0 also serves as the surface of a texture that names none.
Surface surfacestatics[MAXSURFACES];
int noofsurfacestatics = 0;

namespace
{
// The order must match SurfaceAnimation from SANIM_IN onwards, because the position of a word
// gives its kind: "water" is at index 3 and yields 4, SANIM_WATER.
const char* const animationwords[] = {"in",      "out",        "random", "water", "pulseout",
                                      "pulsein", "pulseinout", "pipey",  "pipex", "pipez",
                                      "wally",   "wallx",      "wallz"};

int animationkind(const char* word)
{
    for (int i = 0; i < 13; i++)
        if (std::strcmp(word, animationwords[i]) == 0) return i + 1;
    return SANIM_NONE;
}

int blendkind(const char* word)
{
    // The comparison is case-sensitive, and any other word, "no" included, gives 0 for no
    // blending.
    if (std::strcmp(word, "yes") == 0) return 1;
    if (std::strcmp(word, "black") == 0) return 2;
    if (std::strcmp(word, "white") == 0) return 3;
    return 0;
}

int yesflag(const char* word)
{
    return std::strcmp(word, "yes") == 0 ? 1 : 0;
}

// A percentage as a byte value, kept within 0 to 255.
int percentbyte(int pct)
{
    // Clamping comes before the multiplication, so a huge value in the file cannot overflow it.
    // The division drops the remainder: 50 gives 12750 / 100 = 127.
    if (pct < 0) pct = 0;
    if (pct > 100) pct = 100;
    return pct * 255 / 100;
}

// Copies a word into a field, cutting it with a warning when it does not fit.
void copyword(char* out, size_t size, const char* word, const char* what, int record)
{
    if (std::strlen(word) >= size)
        LOG_printf("\n WARNING : surface %d %s '%.40s' longer than %d characters, cut", record, what, word,
                   (int)size - 1);
    std::snprintf(out, size, "%s", word);
}

// Reads the record's tokens; false when the file ends first.
bool readrecord(FILE* f, Surface* s, int record)
{
    char w[FILE_TOKENSIZE];
    int n;
    if (!FILE_readtoken(f, w)) return false;
    copyword(s->name, sizeof s->name, w, "name", record);
    if (!FILE_readtoken(f, w)) return false;
    copyword(s->texture, sizeof s->texture, w, "texture", record);
    if (!FILE_readtoken(f, w)) return false;
    s->blend = blendkind(w);
    if (!FILE_readint(f, &n)) return false;
    s->alpha = percentbyte(n);
    if (!FILE_readint(f, &n)) return false;
    s->specular = percentbyte(n);
    if (!FILE_readtoken(f, w)) return false;
    s->fullbright = yesflag(w);
    // The reflective flag stands seventh in the file, although the record keeps it last.
    if (!FILE_readtoken(f, w)) return false;
    s->reflective = yesflag(w);
    if (!FILE_readtoken(f, w)) return false;
    s->animation = animationkind(w);
    if (!FILE_readint(f, &n)) return false;
    s->animationamount = (float)n;
    if (!FILE_readint(f, &s->pulsestep)) return false;
    if (!FILE_readint(f, &s->pulseunused)) return false;
    s->phase = 0;
    if (!FILE_readtoken(f, w)) return false;
    s->collidable = yesflag(w);
    if (!FILE_readint(f, &n)) return false;
    s->colour = percentbyte(n);
    if (!FILE_readtoken(f, w)) return false;
    char path[FILE_TOKENSIZE + 32];
    // The fixed parts take 16 characters, so a sound word of up to 47 characters fits the 63 that
    // the record can hold.
    std::snprintf(path, sizeof path, "data\\sounds\\%s.pcm", w);
    copyword(s->sound, sizeof s->sound, path, "sound path", record);
    if (!FILE_readint(f, &s->unused)) return false;
    return true;
}
} // namespace

int SURFACE_loadstaticsfrom(const char* path)
{
    noofsurfacestatics = 0;
    // Zeroing the whole table means that a failed load leaves record 0 without blending or full
    // bright, and the flags lookup can still index it.
    std::memset(surfacestatics, 0, sizeof surfacestatics);
    FILE* f = FILE_opentext(path);
    if (!f)
    {
        LOG_printf("\n WARNING : Cant find surfaces file %s", path);
        return 0;
    }
    char label[FILE_TOKENSIZE];
    int count = 0;
    if (!FILE_readtoken(f, label) || !FILE_readint(f, &count) || count < 0)
    {
        LOG_printf("\n WARNING : surfaces file %s has no record count", path);
        count = 0;
    }
    if (count > MAXSURFACES)
    {
        LOG_printf("\n WARNING : surfaces file %s lists %d surfaces, only %d read", path, count, MAXSURFACES);
        count = MAXSURFACES;
    }
    for (int i = 0; i < count; i++)
    {
        FILE_skiptokeyword("*", f);
        // The record is built in a local and copied only when complete, so a file that ends early
        // keeps the records before it and no half-filled one.
        Surface s{};
        if (!readrecord(f, &s, i))
        {
            LOG_printf("\n WARNING : surfaces file %s ends inside surface %d", path, i);
            break;
        }
        surfacestatics[i] = s;
        noofsurfacestatics = i + 1;
    }
    std::fclose(f);
    if (objecttrace) LOG_printf("\n No.of surface statics = %d", noofsurfacestatics);
    return noofsurfacestatics;
}

void SURFACE_loadstatics()
{
    char path[160];
    std::snprintf(path, sizeof path, "data\\World\\%.63s\\surfaces.txt", worldname);
    SURFACE_loadstaticsfrom(path);
}

int32_t SURFACE_texflags(const char* path)
{
    // The file name is the part after the last separator (either slash counts).
    const char* file = path;
    for (const char* c = path; *c; c++)
        if (*c == '\\' || *c == '/') file = c + 1;

    // Stays 0 for a name without "&" and for one whose five characters match no record.
    int s = 0;
    if (file[0] == '&')
    {
        char stem[6];
        std::snprintf(stem, sizeof stem, "%.5s", file + 1);
        // The search ignores case and does not stop at a match, so the last of several records
        // with the same name wins.
        for (int i = 0; i < noofsurfacestatics; i++)
            if (strcasecmp(stem, surfacestatics[i].name) == 0) s = i;
    }
    // With "water" as record 3 and blend "yes", "&water1.bmp" gives 0x03000000 with bits 8, 4 and
    // 1 added, which is 0x0300000D.
    int32_t word = (int32_t)((uint32_t)s << 24);
    const Surface& sf = surfacestatics[s];
    if (sf.blend == 1) word |= SURF_ALPHA | SURF_FULLBRIGHT | SURF_BLENDED;
    if (sf.blend == 2) word |= SURF_FULLBRIGHT | SURF_BLENDED;
    if (sf.blend == 3) word |= SURF_MULTIPLY | SURF_FULLBRIGHT | SURF_BLENDED;
    if (sf.fullbright) word |= SURF_FULLBRIGHT;

    // This test comes last because it replaces the whole word, clearing the surface index and any
    // blend bits set above. Here the case of the name matters.
    if (std::strcmp(file, "sta_1.bmp") == 0 || std::strcmp(file, "bsta_1.bmp") == 0 ||
        std::strcmp(file, "obsta_1.bmp") == 0)
        word = SURF_FULLBRIGHT;
    return word;
}
