// typefiles.cpp: readers of the scenery, blast and cursor definition files and the path builders
// of their frame files. The blast and cursor files are transposed (one row per value, one column
// per type), so both are read through one table of rows naming the field each row fills.
#include "core/typefiles.h"

#include <cstddef>
#include <cstring>

#include "core/files.h"
#include "core/oswin.h"
#include "core/settings.h"
#include "core/blasts.h"
#include "core/creatures.h"
#include "core/cursors.h"
#include "core/globals.h"
#include "core/scenery.h"

namespace
{
// Loads the blast, cursor and scenery type tables from text and builds the paths of their texture
// and frame files. For each table one function opens and closes the file, and a second one clears
// the records, reads them, and empties the table again if the file proves short or unreadable.
// After a good read it limits each texture count to what a record can hold and writes out the
// texture paths. The frame path builders take their names from these tables, or from the creature
// table for explosions, so they depend on an earlier load. Type numbers start at 1 throughout, and
// record 0 is left alone.
enum RowKind
{
    ROW_SKIP,  // read, not kept
    ROW_INT,   // int32_t
    ROW_FLOAT, // float
    ROW_WORD,  // char[64]
    ROW_SOUND, // char[64] "data\sounds\<word>.pcm"
};

// Describes where one file row goes in a record, so a single reading loop can fill different
// record types without knowing their fields.
struct Row
{
    RowKind kind;
    size_t offset; // of the field in the record
};

// Pairs a kind with the byte offset of a BlastStatics field. The kind must agree with the field's
// real type, because the value is copied in as raw bytes and the compiler cannot check it.
#define BROW(kind, field)                                                                                    \
    {                                                                                                        \
        kind, offsetof(BlastStatics, field)                                                                  \
    }
// Addresses one element of a float array: colour with i = 2 lies 8 bytes past the start of colour.
#define BROWAT(kind, field, i)                                                                               \
    {                                                                                                        \
        kind, offsetof(BlastStatics, field) + (i) * sizeof(float)                                            \
    }
// The entries stand in the order of the file's rows, so moving one sends every value of that row
// to another field. The length 45 is repeated in the call that reads the file and must change with
// it.
const Row blastrows[45] = {
    {ROW_SKIP, 0},
    BROW(ROW_WORD, name),
    BROW(ROW_INT, frames),
    BROW(ROW_FLOAT, framesteps),
    BROW(ROW_FLOAT, speed),
    BROW(ROW_INT, createvalue),
    BROW(ROW_INT, texturerate),
    BROW(ROW_INT, textures),
    BROW(ROW_FLOAT, blend),
    BROW(ROW_INT, life),
    BROW(ROW_INT, spin),
    BROW(ROW_INT, hitaction),
    BROW(ROW_INT, hitblast),
    BROW(ROW_INT, facing),
    BROWAT(ROW_FLOAT, colour, 0),
    BROWAT(ROW_FLOAT, colour, 1),
    BROWAT(ROW_FLOAT, colour, 2),
    BROW(ROW_FLOAT, acceleration),
    BROW(ROW_INT, lightrange),
    BROW(ROW_INT, lightdecay),
    BROW(ROW_FLOAT, scale),
    BROW(ROW_FLOAT, shrink),
    BROW(ROW_INT, childblast),
    BROW(ROW_INT, fall),
    BROW(ROW_INT, trailblast),
    BROW(ROW_INT, trailblast2),
    BROW(ROW_SOUND, sound),
    BROW(ROW_FLOAT, soundgain),
    BROW(ROW_INT, lods),
    BROW(ROW_INT, roomcollision),
    BROW(ROW_INT, trailcount),
    BROW(ROW_INT, trailspread),
    BROW(ROW_FLOAT, hitscale),
    BROW(ROW_FLOAT, trailscale),
    BROW(ROW_FLOAT, trailshrink),
    BROW(ROW_INT, kind),
    BROW(ROW_INT, jitter),
    BROW(ROW_INT, jitterframes),
    BROW(ROW_INT, damage),
    BROW(ROW_INT, hometype),
    BROW(ROW_FLOAT, homing),
    BROW(ROW_INT, debrisblast),
    BROW(ROW_INT, debriscount),
    BROW(ROW_INT, attach),
    BROW(ROW_INT, spincount),
};
#undef BROW
#undef BROWAT

#define CROW(kind, field)                                                                                    \
    {                                                                                                        \
        kind, offsetof(CursorStatics, field)                                                                 \
    }
// The element width is passed in because the arrays filled this way hold different types, float
// for colour and int32_t for unused16.
#define CROWAT(kind, field, i, width)                                                                        \
    {                                                                                                        \
        kind, offsetof(CursorStatics, field) + (i) * (width)                                                 \
    }
// Follows the row order of the cursor file, as blastrows does for blasts. Its length, 22, is
// repeated in READ_cursorstaticsfrom.
const Row cursorrows[22] = {
    {ROW_SKIP, 0},
    CROW(ROW_WORD, name),
    CROW(ROW_INT, frames),
    CROW(ROW_FLOAT, blendsteps),
    CROW(ROW_FLOAT, speed),
    CROW(ROW_INT, framerate),
    CROW(ROW_INT, textures),
    CROW(ROW_FLOAT, unused8),
    CROW(ROW_INT, copyvalue),
    CROW(ROW_INT, spinrate),
    CROW(ROW_INT, colourmode),
    CROW(ROW_INT, unused12),
    CROWAT(ROW_FLOAT, colour, 0, sizeof(float)),
    CROWAT(ROW_FLOAT, colour, 1, sizeof(float)),
    CROWAT(ROW_FLOAT, colour, 2, sizeof(float)),
    CROWAT(ROW_INT, unused16, 0, sizeof(int32_t)),
    CROWAT(ROW_INT, unused16, 1, sizeof(int32_t)),
    CROW(ROW_FLOAT, scale),
    CROW(ROW_FLOAT, unused19),
    CROW(ROW_INT, fall),
    CROW(ROW_SOUND, sound),
    CROW(ROW_FLOAT, soundgain),
};
#undef CROW
#undef CROWAT

// Reads one value of a row into the field (null record: read and dropped). False at a short or
// unreadable value.
bool readvalue(FILE* f, const Row& row, char* record)
{
    char tok[FILE_TOKENSIZE];
    switch (row.kind)
    {
    case ROW_INT:
    {
        int v = 0;
        if (!FILE_readint(f, &v)) return false;
        // The record is addressed as plain bytes, so the value is copied in with memcpy rather
        // than through a cast pointer.
        if (record) memcpy(record + row.offset, &v, sizeof(int32_t));
        return true;
    }
    case ROW_FLOAT:
    {
        float v = 0.0f;
        if (!FILE_readfloat(f, &v)) return false;
        if (record) memcpy(record + row.offset, &v, sizeof(float));
        return true;
    }
    case ROW_SKIP:
    case ROW_WORD:
    case ROW_SOUND:
        if (!FILE_readtoken(f, tok)) return false;
        // The token has been consumed by now, which keeps the file position right even when
        // nothing is stored.
        if (!record || row.kind == ROW_SKIP) return true;
        {
            char* out = record + row.offset;
            // The 64 is the size of the target field and has to match its declaration, since only
            // an offset is known here. A sound word may have up to 47 characters, as the folder
            // and extension take 16.
            int n = row.kind == ROW_WORD ? snprintf(out, 64, "%s", tok)
                                         : snprintf(out, 64, "data\\sounds\\%s.pcm", tok);
            // snprintf returns the length the full text would have had, so 64 or more means it was
            // cut. That is only warned about, and reading goes on.
            if (n >= 64) LOG_printf("\n WARNING : value '%.40s' longer than its field, cut", tok);
        }
        return true;
    }
    return false;
}

// Reads a transposed file's count and rows into records 1 to the count (cut to limit - 1).
// Returns the number of types kept, or -1 when the file is short.
int readtransposed(FILE* f, const char* path, const Row* rows, int nrows, char* table, size_t recordsize,
                   int limit)
{
    char tok[FILE_TOKENSIZE];
    int count = 0;
    if (!FILE_readtoken(f, tok) || !FILE_readint(f, &count) || count < 0)
    {
        LOG_printf("\n WARNING : %s has no type count", path);
        return -1;
    }
    // With no types the rows are not looked at, so a file holding just its count is valid.
    if (count == 0) return 0;
    int kept = count;
    // Record 0 is not used, so a table of limit records has room for limit - 1 types.
    if (kept > limit - 1)
    {
        LOG_printf("\n WARNING : %s: %d types, only %d kept", path, count, limit - 1);
        kept = limit - 1;
    }
    for (int r = 0; r < nrows; r++)
    {
        // Each row opens with a label, which is read only to get past it.
        if (!FILE_readtoken(f, tok))
        {
            LOG_printf("\n WARNING : %s ends before row %d", path, r + 1);
            return -1;
        }
        // Every column is read, even for types that are not kept, or the next row would start in
        // the middle of this one. With a limit of 4 and a count of 5, types 4 and 5 are read with
        // a null record and dropped.
        for (int t = 1; t <= count; t++)
            if (!readvalue(f, rows[r], t <= kept ? table + t * recordsize : nullptr))
            {
                LOG_printf("\n WARNING : %s: row %d, type %d short or unreadable", path, r + 1, t);
                // Rows read so far have already been written into the table, so a caller that gets
                // -1 has to clear it.
                return -1;
            }
    }
    return kept;
}

// Clears the value fields of a record, from `from` up to `to` (its meshes and handles stay).
void clearvalues(char* from, char* to)
{
    // Works on a byte range, so the result depends on the order of the fields in the record:
    // whatever is declared between the two pointers is zeroed.
    memset(from, 0, (size_t)(to - from));
}

// A texture count as the record can hold it.
int texturecount(int n, int limit, const char* what, int type)
{
    // The count comes straight from the file and later bounds a loop over a fixed array, so it is
    // brought into 0 to limit first.
    if (n < 0) return 0;
    if (n > limit)
    {
        LOG_printf("\n WARNING : %s type %d has %d textures, only %d kept", what, type, n, limit);
        return limit;
    }
    return n;
}

// Taking the array by reference keeps its size of 64 known here. Numbering starts at 0, so a type
// "fire" with two textures gets fire0.bmp and fire1.bmp.
void texturepath(char (&out)[64], const char* folder, const char* name, int i)
{
    int n = snprintf(out, sizeof out, "%s%s%d.bmp", folder, name, i);
    if (n >= (int)sizeof out)
        LOG_printf("\n WARNING : texture path of %.40s longer than 63 characters, cut", name);
}

bool fits(int written, size_t size, char* path)
{
    // A length equal to size counts as too long, because the closing zero needs a place: a buffer
    // of 64 holds at most 63 characters. On failure the path is emptied so that a cut one is not
    // left behind.
    if (written >= 0 && (size_t)written < size) return true;
    if (size) path[0] = 0;
    return false;
}
} // namespace

// Expects an open file and leaves closing it to the caller. Old values are cleared first, so types
// from an earlier, longer file do not survive.
void READ_blaststaticsfrom(FILE* f, const char* path)
{
    for (int t = 1; t < BLAST_MAXTYPES; t++)
    {
        BlastStatics* b = &blaststatics[t];
        clearvalues(b->name, (char*)b->texturehandles);
    }
    int n = readtransposed(f, path, blastrows, 45, (char*)blaststatics, sizeof(BlastStatics), BLAST_MAXTYPES);
    // A short file may have filled some rows for every type, so all records are cleared again and
    // the load counts as having no types.
    if (n < 0)
    {
        for (int t = 1; t < BLAST_MAXTYPES; t++)
            clearvalues(blaststatics[t].name, (char*)blaststatics[t].texturehandles);
        n = 0;
    }
    noofblaststatics = n;
    // The folder is chosen once, while loading, so a later change of textures3dfx does not alter
    // paths already built.
    const char* folder =
        textures3dfx ? "data\\objects\\blasts\\textures\\3dfx\\" : "data\\objects\\blasts\\textures\\";
    for (int t = 1; t <= n; t++)
    {
        BlastStatics* b = &blaststatics[t];
        // This has to precede the loop, which uses the count to index texturenames.
        b->textures = texturecount(b->textures, BLAST_MAXTEXTURES, "blast", t);
        for (int i = 0; i < b->textures; i++) texturepath(b->texturenames[i], folder, b->name, i);
    }
    if (objecttrace) LOG_printf("\n No.of blast statics = %d", noofblaststatics);
}

void READ_blaststatics()
{
    const char* path = "data\\objects\\blasts\\blasts.txt";
    FILE* f = FILE_opentext(path);
    if (!f)
    {
        LOG_printf("\n WARNING : Cant find %s, no blast types", path);
        for (int t = 1; t < BLAST_MAXTYPES; t++)
            clearvalues(blaststatics[t].name, (char*)blaststatics[t].texturehandles);
        noofblaststatics = 0;
        return;
    }
    READ_blaststaticsfrom(f, path);
    fclose(f);
}

void READ_cursorstaticsfrom(FILE* f, const char* path)
{
    auto clearall = []
    {
        for (int t = 1; t < CURSOR_MAXTYPES; t++)
        {
            CursorStatics* c = &cursorstatics[t];
            // The cleared range runs through the last texture path, so old paths go together with
            // the old values.
            clearvalues(c->name, (char*)(c->texturenames + CURSOR_MAXTEXTURES));
        }
    };
    clearall();
    // A null file takes the same route as a short one: -1, an empty table and a count of 0.
    int n = f ? readtransposed(f, path, cursorrows, 22, (char*)cursorstatics, sizeof(CursorStatics),
                               CURSOR_MAXTYPES)
              : -1;
    if (n < 0)
    {
        clearall();
        n = 0;
    }
    noofcursorstatics = n;
    for (int t = 1; t <= n; t++)
    {
        CursorStatics* c = &cursorstatics[t];
        c->textures = texturecount(c->textures, CURSOR_MAXTEXTURES, "cursor", t);
        for (int i = 0; i < c->textures; i++)
            texturepath(c->texturenames[i], "data\\objects\\cursors\\textures\\", c->name, i);
    }
    if (objecttrace) LOG_printf("\n No.of cursor statics = %d", noofcursorstatics);
}

void READ_cursorstatics()
{
    const char* path = "data\\objects\\cursors\\cursors.txt";
    FILE* f = FILE_opentext(path);
    if (!f) LOG_printf("\n WARNING : Cant find %s, no cursor types", path);
    // Called even when the file could not be opened, since this call is what empties the table.
    READ_cursorstaticsfrom(f, path);
    if (f) fclose(f);
}

// Reads one whole record per type, unlike the row tables above, and is all or nothing: a single
// bad value leaves no types. A null file is accepted and treated as a failure.
void READ_sceneryobjectsfrom(FILE* f, const char* path)
{
    auto clearall = []
    {
        for (int t = 1; t < SCENERY_MAXTYPES; t++)
        {
            SceneryType* s = &scenerystatics[t];
            clearvalues(s->name, (char*)s->texturehandles);
        }
    };
    clearall();
    noofscenerystatics = 0;
    char tok[FILE_TOKENSIZE];
    int count = 0;
    bool ok = f && FILE_readtoken(f, tok) && FILE_readint(f, &count) && count >= 0;
    // Passes over ten tokens ahead of the first record, as many as the values each record holds.
    for (int i = 0; ok && i < 10; i++) ok = FILE_readtoken(f, tok);
    int kept = count;
    if (ok && kept > SCENERY_MAXTYPES - 1)
    {
        LOG_printf("\n WARNING : %s: %d scenery types, only %d kept", path, count, SCENERY_MAXTYPES - 1);
        kept = SCENERY_MAXTYPES - 1;
    }
    // Types beyond the limit come last in this layout, so reading can simply stop at kept.
    for (int t = 1; ok && t <= kept; t++)
    {
        SceneryType* s = &scenerystatics[t];
        // The first token of a record is dropped: the second read overwrites it, and tok then
        // holds the name.
        int name = FILE_readtoken(f, tok) && FILE_readtoken(f, tok);
        // A name that is too long fails the load instead of being cut, because the texture and
        // mesh paths are built from it.
        ok = name && strlen(tok) < sizeof s->name;
        if (ok) memcpy(s->name, tok, strlen(tok) + 1);
        // The name becomes part of file paths, so one with a slash of either kind or ".." is
        // refused, as it could lead out of the intended folder.
        ok =
            ok && strchr(tok, '\\') == nullptr && strchr(tok, '/') == nullptr && strstr(tok, "..") == nullptr;
        // The chain follows the order of the file and stops at the first value that cannot be
        // read. The loop then ends too, because it tests ok.
        ok = ok && FILE_readint(f, &s->frames) && FILE_readfloat(f, &s->unused4) &&
             FILE_readfloat(f, &s->unused5) && FILE_readint(f, &s->movevalue) &&
             FILE_readint(f, &s->textures) && FILE_readfloat(f, &s->unused8) && FILE_readint(f, &s->life) &&
             FILE_readint(f, &s->texframe);
    }
    if (!ok)
    {
        LOG_printf("\n WARNING : %s is missing, short or holds a bad value, no scenery types", path);
        clearall();
        return;
    }
    // Set only after every record has been read, so the count stays 0 on all failures.
    noofscenerystatics = kept;
    const char* folder = textures3dfx ? "data\\textures\\3dfx\\" : "data\\textures\\";
    for (int t = 1; t <= kept; t++)
    {
        SceneryType* s = &scenerystatics[t];
        s->textures = texturecount(s->textures, SCENERY_MAXTEXTURES, "scenery", t);
        for (int i = 0; i < s->textures; i++) texturepath(s->texturenames[i], folder, s->name, i);
    }
    if (objecttrace) LOG_printf("\n No.of scenery statics = %d", noofscenerystatics);
}

void READ_sceneryobjects()
{
    char path[128];
    snprintf(path, sizeof path, "data\\World\\%s\\scenery\\objects.txt", worldname);
    FILE* f = FILE_opentext(path);
    // A null file is passed on deliberately, as the reader then clears the table and logs the
    // warning.
    READ_sceneryobjectsfrom(f, path);
    if (f) fclose(f);
}

// The two unnamed parameters are ignored, so every frame of a scenery type gives the same path.
bool READ_sceneryascpath(int type, int, char* path, size_t size, int)
{
    // The path is emptied before the checks, so a caller that gets false finds an empty string. A
    // size of 0 means that nothing may be written.
    if (size) path[0] = 0;
    if (type < 1 || type >= SCENERY_MAXTYPES) return false;
    return fits(
        snprintf(path, size, "data\\World\\%s\\scenery\\asc\\%s.asc", worldname, scenerystatics[type].name),
        size, path);
}

// Works as READ_sceneryascpath does, but for the "msh" folder and extension.
bool READ_scenerymshpath(int type, int, char* path, size_t size, int)
{
    if (size) path[0] = 0;
    if (type < 1 || type >= SCENERY_MAXTYPES) return false;
    return fits(
        snprintf(path, size, "data\\World\\%s\\scenery\\msh\\%s.msh", worldname, scenerystatics[type].name),
        size, path);
}

bool READ_blastascpath(int type, int frame, char* path, size_t size, int level, int plain)
{
    if (size) path[0] = 0;
    // The range is checked before the type indexes the table. The overload taking a name does the
    // rest.
    if (type < 1 || type >= BLAST_MAXTYPES) return false;
    return READ_blastascpath(blaststatics[type].name, frame, path, size, level, plain);
}

bool READ_blastascpath(const char* name, int frame, char* path, size_t size, int level, int plain)
{
    if (size) path[0] = 0;
    if (!name) return false;
    // The plain form has no detail folder and ignores level: "fire" with frame 3 gives fire3.asc
    // directly under asc.
    if (plain == 1)
        return fits(snprintf(path, size, "data\\objects\\blasts\\asc\\%s%d.asc", name, frame), size, path);
    static const char* const folders[3] = {"near", "med", "far"};
    // Levels 1 to 3 select near, med and far. At level 2, "fire" with frame 3 gives
    // firemed\fire3.asc.
    if (level < 1 || level > 3) return false;
    return fits(snprintf(path, size, "data\\objects\\blasts\\asc\\%s%s\\%s%d.asc", name, folders[level - 1],
                         name, frame),
                size, path);
}

bool READ_explodeascpath(int type, int frame, char* path, size_t size, int level, int explode)
{
    // The meaning of type depends on explode: with 1 it is a creature type and level is ignored,
    // otherwise it is a blast type read from its detail folder.
    if (explode != 1) return READ_blastascpath(type, frame, path, size, level, 0);
    if (size) path[0] = 0;
    if (type < 1 || type >= CREATURE_MAXTYPES) return false;
    const char* name = creaturestatics[type].name;
    // The name is used twice, as folder and as file stem: "orc" with frame 2 gives orc\orc2.asc.
    return fits(snprintf(path, size, "data\\objects\\creatures\\explodes\\%s\\%s%d.asc", name, name, frame),
                size, path);
}

bool READ_cursorascpath(int type, int frame, char* path, size_t size)
{
    if (size) path[0] = 0;
    if (type < 1 || type >= CURSOR_MAXTYPES) return false;
    // The frame number follows the name directly, so "arrow" with frame 0 gives arrow0.asc. There
    // are no detail levels for cursors.
    return fits(
        snprintf(path, size, "data\\objects\\cursors\\asc\\%s%d.asc", cursorstatics[type].name, frame), size,
        path);
}
