// models.cpp: the demo's creature models: "creature.txt" (a row of values per model) and the
// definition file of a model with an animation table, whose start frames are the running sums
// of the frame counts. Counts that would index past a table and paths that would not fit their
// fields are refused with a warning.
#include "demo/demo.h"
#include "core/files.h"
#include "core/oswin.h"

#include <algorithm>
#include <cstring>

namespace demo
{
// Models are read in two stages: a row of general values, then a definition file if the row
// announces animations. Entries are numbered from 1, and modelcount is the last one read
// completely. READ_creaturestatics has to run before DEMO_loadmodeltextures, which turns the
// texture names built here into indices of a shared table.
Model models[MAXMODELS];
int modelcount = 0;
int charactercount = 0;
int extramodel = 0;

namespace
{
bool labelint(FILE* f, int* v)
{
    return FILE_skiptokens(f, 1) && FILE_readint(f, v);
}

// a + b + c into a NAMELEN field; a warning and an empty field when it does not fit.
void makepath(char* out, const char* a, const char* b, const char* c)
{
    int n = std::snprintf(out, NAMELEN, "%s%s%s", a, b, c);
    if (n < 0 || n >= NAMELEN)
    {
        LOG_printf("\n WARNING : the path %.80s%.80s%.80s is longer than %d characters and is refused", a, b,
                   c, NAMELEN - 1);
        out[0] = 0;
    }
}

// A word of the file made into "data\sounds\" + word + ".pcm".
bool soundword(FILE* f, char* out)
{
    char w[FILE_TOKENSIZE];
    if (!FILE_readtoken(f, w)) return false;
    // A path that does not fit leaves the field empty but still counts as read, so the values
    // after it stay in step.
    makepath(out, "data\\sounds\\", w, ".pcm");
    return true;
}

// A count of `what` read into [0, limit); a warning when it is not.
bool bounded(int v, int limit, const char* file, const char* what)
{
    if (v >= 0 && v < limit) return true;
    LOG_printf("\n WARNING : %s: %d %s (0 to %d are allowed); the rest is refused", file, v, what, limit - 1);
    return false;
}

// Fills out[1] to out[n] and leaves out[0] alone, so the array needs n + 1 elements. This is why
// callers hold their counts below MAXKEYS.
bool readints(FILE* f, int* out, int n)
{
    for (int i = 1; i <= n; i++)
        if (!FILE_readint(f, &out[i])) return false;
    return true;
}
} // namespace

// Needs the model's name to be set already. Returns -1 when the number is bad or the file cannot
// be opened; otherwise the frame total of the animations read, even if the file broke off early.
int READ_creaturedefinition(int n)
{
    if (n < 1 || n >= MAXMODELS) return -1;
    Model& m = models[n];
    char path[NAMELEN];
    makepath(path, "data\\objects\\creatures\\", m.name, ".txt");
    FILE* f = path[0] ? FILE_opentext(path) : nullptr;
    if (!f) return -1;
    int anims = 0, sounds = 0;
    // Animations are numbered from 1, so their count must stay below MAXANIMS. Sounds are stored
    // from 0, so theirs may equal MAXMODELSOUNDS, hence the + 1.
    bool ok = FILE_skiptokens(f, 1) && labelint(f, &anims) && bounded(anims, MAXANIMS, path, "animations") &&
              labelint(f, &m.mousesensitivity) && labelint(f, &sounds) &&
              bounded(sounds, MAXMODELSOUNDS + 1, path, "sounds");
    for (int i = 0; ok && i < sounds; i++) ok = soundword(f, m.sounds[i]);
    // Set after the last name has been read, so a list that breaks off is not counted.
    if (ok) m.soundcount = sounds;
    ok = ok && FILE_skiptokens(f, 21);
    int total = 0;
    for (int a = 1; ok && a <= anims; a++)
    {
        Anim& an = m.anims[a];
        char name[FILE_TOKENSIZE], gesture[FILE_TOKENSIZE];
        int spare = 0;
        // The order of these calls is the order of the values in the file. The checks on keys and
        // followcount must stand before the arrays they size, as the chain stops there and no
        // array is filled past its bound.
        ok = FILE_readtoken(f, name) && FILE_readint(f, &spare) && FILE_readint(f, &an.kind) &&
             FILE_readint(f, &an.frames) && FILE_readint(f, &an.keys) &&
             bounded(an.keys, MAXKEYS, path, "keys") && readints(f, an.keyframes, an.keys) &&
             readints(f, an.keyrates, an.keys) && FILE_readint(f, &an.motionkey) &&
             FILE_readfloat(f, &an.sidethrust) && FILE_readfloat(f, &an.liftthrust) &&
             FILE_readfloat(f, &an.forwardthrust) && FILE_readfloat(f, &an.damagefactor) &&
             FILE_readint(f, &spare) && FILE_readint(f, &spare) && FILE_readint(f, &an.turnrate) &&
             FILE_readint(f, &an.followcount) && bounded(an.followcount, MAXKEYS, path, "follow entries") &&
             readints(f, an.follows, an.followcount) && readints(f, an.thennext, an.followcount) &&
             readints(f, an.thenkey, an.followcount) && FILE_readtoken(f, gesture) && soundword(f, an.sound);
        if (!ok) break;
        std::snprintf(an.name, sizeof an.name, "%.63s", name);
        std::snprintf(an.gesture, sizeof an.gesture, "%.63s", gesture);
        // Frame counts of 10, 15 and 5 give start frames 0, 10 and 25 and a total of 30. A
        // negative count adds nothing, so a start frame cannot lie before the previous one.
        an.startframe = total;
        total += std::max(an.frames, 0);
        // Raised after each complete animation, so a failure leaves the earlier ones usable and
        // the half-filled entry outside the count.
        m.animcount = a;
    }
    fclose(f);
    if (!ok)
        LOG_printf("\n WARNING : %s ends early or holds a bad value; its animations stop at %d", path,
                   m.animcount);
    return total;
}

int READ_creaturestatics(const char* path)
{
    // Runs while modelcount and the entries still describe the old set; both are overwritten
    // below.
    DEMO_freemodelmeshes();
    modelcount = 0;
    charactercount = 0;
    FILE* f = FILE_opentext(path);
    if (!f) return 0;
    int models_ = 0, characters = 0;
    bool ok = labelint(f, &models_) && labelint(f, &characters) && labelint(f, &extramodel) &&
              FILE_skiptokens(f, 16);
    if (ok && !bounded(models_, MAXMODELS, path, "models")) ok = false;
    // Too many characters costs just the character count and the models are still read, whereas
    // too many models stops the reading.
    if (ok && !bounded(characters, MAXCHARACTERS + 1, path, "characters")) characters = 0;
    for (int n = 1; ok && n <= models_; n++)
    {
        Model& m = models[n];
        m = Model{};
        char name[FILE_TOKENSIZE];
        int row = 0;
        ok = FILE_readint(f, &row) && FILE_readtoken(f, name) && FILE_readint(f, &m.totalframes) &&
             FILE_readint(f, &m.walkframes) && FILE_readint(f, &m.idleframes) &&
             FILE_readint(f, &m.attackframes) && FILE_readfloat(f, &m.framelength) &&
             FILE_readfloat(f, &m.maxspeed) && FILE_readint(f, &m.framerate) &&
             FILE_readint(f, &m.texturecount) && FILE_readint(f, &m.flyer) && FILE_readfloat(f, &m.scale) &&
             soundword(f, m.idlesound) && soundword(f, m.attacksound) && FILE_readfloat(f, &m.soundgain) &&
             FILE_readint(f, &m.animcount);
        if (!ok) break;
        std::snprintf(m.name, sizeof m.name, "%.63s", name);
        // The row holds no texture names, so dropping the count to 0 does not put the reading out
        // of step.
        if (!bounded(m.texturecount, MAXKINDTEXTURES + 1, path, "textures of a model")) m.texturecount = 0;
        for (int k = 0; k < m.texturecount; k++)
        {
            char file[NAMELEN + 16];
            // A model named wolf with two textures gets the files wolf0.bmp and wolf1.bmp.
            std::snprintf(file, sizeof file, "%.63s%d", m.name, k);
            makepath(m.texnames[k], "data\\objects\\creatures\\textures\\", file, ".bmp");
        }
        // -1 means no texture until DEMO_loadmodeltextures assigns an index.
        for (int& t : m.textures) t = -1;
        // The row's count just decides whether a definition file is read. animcount starts again
        // at 0 so that it reports the animations really loaded.
        int anims = m.animcount;
        m.animcount = 0;
        if (anims >= 1)
        {
            int total = READ_creaturedefinition(n);
            // A definition that could not be opened gives -1, and the total from the row is kept.
            if (total >= 0) m.totalframes = total;
        }
        modelcount = n;
    }
    fclose(f);
    charactercount = characters;
    return modelcount;
}

// Packs the textures of all models into one table and returns how many places were used. If model
// 1 has two textures they take 0 and 1, and model 2 begins at 2. The table must have
// MAXKINDTEXTURES places.
int DEMO_loadmodeltextures(Device3D* device, TexObject* table)
{
    int next = 0;
    bool warned = false;
    for (int n = 1; n <= modelcount; n++)
        for (int k = 0; k < models[n].texturecount; k++)
        {
            if (next >= MAXKINDTEXTURES)
            {
                if (!warned)
                    LOG_printf("\n WARNING : the models hold more than %d textures; the rest draw untextured",
                               MAXKINDTEXTURES);
                warned = true;
                // Overwrites any index from an earlier load, which would now point at another
                // texture.
                models[n].textures[k] = -1;
                continue;
            }
            TEX_loadbitmap(&table[next], device, models[n].texnames[k]);
            models[n].textures[k] = next++;
        }
    return next;
}

// Numbers the projectile textures from 0 again, so they need a table separate from the models'
// one. The loop is held by the table size as well as by blasttypecount.
int DEMO_loadblasttextures(Device3D* device, TexObject* table)
{
    int next = 0;
    bool warned = false;
    for (int n = 1; n <= blasttypecount && n < MAXBLASTTYPES; n++)
        for (int k = 0; k < blasttypes[n].texturecount; k++)
        {
            if (next >= MAXKINDTEXTURES)
            {
                if (!warned)
                    LOG_printf(
                        "\n WARNING : the projectiles hold more than %d textures; the rest draw untextured",
                        MAXKINDTEXTURES);
                warned = true;
                blasttypes[n].textures[k] = -1;
                continue;
            }
            TEX_loadbitmap(&table[next], device, blasttypes[n].texnames[k]);
            blasttypes[n].textures[k] = next++;
        }
    return next;
}
} // namespace demo
