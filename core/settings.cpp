// settings.cpp: "game.txt" and the trace and development settings.
#include "core/settings.h"
#include "core/files.h"
#include "core/oswin.h"
#include "core/globals.h"
#include "platform/system.h"
#include "core/roomtable.h"
#include <cstdlib>
#include <cstring>
#include <string>

// Holds two groups of global settings: the game values kept in a labelled text file, and
// development switches that environment variables can override. One table drives both switch
// routines, and SETTINGS_defaults overwrites every switch in it, so it has to run before
// SETTINGS_readenvironment. Loading the game file first applies the defaults, then overlays
// whatever could be read, corrects values out of range, derives playerno and unlinks the room
// table. Saving writes the same values in the order the loader expects.
int shroud = 0;
int shadows = 0;
int createanims = 0;
int skidmag = 0;
int puffmag = 0;
int bloodmag = 0;
float damreducer = 0;
float attackslowdown = 0;
float attackforce = 0;
float attackbeenhitslowdown = 0;

int debugtrace = 0;
int configtrace = 0;
int missingfilewarnings = 0;
int memorytracking = 0;
int texturetrace = 0;
int cloudtrace = 0;
int objectsoundtrace = 0;
int objecttrace = 1;
int aitrace = 1;
int convertertrace = 1;
int conversionmode = 0;
int savestateplayback = 0;
int menuautoaccept = 0;
int textures3dfx = 0;

struct SettingSwitch
{
    const char* envname;
    int* value;
    int initial;
};

// A switch needs a row here to be reset and to be settable from the environment; the third column
// is the value SETTINGS_defaults restores.
static const SettingSwitch settingswitches[] = {
    {"GRIMWARD_DEBUGTRACE", &debugtrace, 0},
    {"GRIMWARD_CONFIGTRACE", &configtrace, 0},
    {"GRIMWARD_MISSINGFILEWARNINGS", &missingfilewarnings, 0},
    {"GRIMWARD_MEMORYTRACKING", &memorytracking, 0},
    {"GRIMWARD_TEXTURETRACE", &texturetrace, 0},
    {"GRIMWARD_CLOUDTRACE", &cloudtrace, 0},
    {"GRIMWARD_OBJECTSOUNDTRACE", &objectsoundtrace, 0},
    {"GRIMWARD_OBJECTTRACE", &objecttrace, 1},
    {"GRIMWARD_AITRACE", &aitrace, 1},
    {"GRIMWARD_CONVERTERTRACE", &convertertrace, 1},
    {"GRIMWARD_CONVERSIONMODE", &conversionmode, 0},
    {"GRIMWARD_SAVESTATEPLAYBACK", &savestateplayback, 0},
    {"GRIMWARD_MENUAUTOACCEPT", &menuautoaccept, 0},
    {"GRIMWARD_TEXTURES3DFX", &textures3dfx, 0},
};

void SETTINGS_defaults()
{
    for (const SettingSwitch& s : settingswitches) *s.value = s.initial;
}

void SETTINGS_readenvironment()
{
    for (const SettingSwitch& s : settingswitches)
    {
        const char* v = getenv(s.envname);
        if (!v) continue;
        // Only the exact strings "0" and "1" count; anything else, such as "01" or an empty value,
        // leaves the switch as it was.
        if (strcmp(v, "0") == 0) *s.value = 0;
        if (strcmp(v, "1") == 0) *s.value = 1;
    }
}

void READ_gameinformationdefaults()
{
    shroud = 0;
    shadows = 1;
    createanims = 1;
    skidmag = 1;
    puffmag = 1;
    bloodmag = 1;
    networked = 0;
    damreducer = 1.0f;
    attackslowdown = 1.0f;
    attackforce = 1.0f;
    attackbeenhitslowdown = 1.0f;
}

// Reads one "label value" pair; the label is never compared. False when the value is missing.
static bool READ_intpair(FILE* f, int* value)
{
    char label[64];
    return FILE_readtoken(f, label) && FILE_readint(f, value);
}

static bool READ_floatpair(FILE* f, float* value)
{
    char label[64];
    return FILE_readtoken(f, label) && FILE_readfloat(f, value);
}

void READ_loadgameinformation(const char* path)
{
    // Values not read keep the sample settings, so nothing later divides by a zero damreducer.
    READ_gameinformationdefaults();
    FILE* f = PSYS_fopen(path, "rt");
    if (!f)
    {
        LOG_printf("\nWARNING : Cant open %s - using the default game settings", path);
    }
    else
    {
        // networked is read through load(), so it is not a plain int the pointer array could hold;
        // this copy starts at its default, which therefore survives a short file.
        int players = networked;
        // Values are matched by position alone, so this order and the one in
        // READ_savegameinformation must change together.
        int* ints[] = {&shroud, &shadows, &createanims, &skidmag, &puffmag, &bloodmag, &players};
        float* floats[] = {&damreducer, &attackslowdown, &attackforce, &attackbeenhitslowdown};
        char header[FILE_TOKENSIZE];
        // Once a read fails, complete stays false and the rest is skipped: a file ending after
        // "skidmag 2" gives skidmag 2 while puffmag keeps 1 and damreducer 1.0.
        bool complete = FILE_readtoken(f, header);
        for (int* v : ints)
            if (complete) complete = READ_intpair(f, v);
        for (float* v : floats)
            if (complete) complete = READ_floatpair(f, v);
        fclose(f);
        networked = players;
        if (!complete) LOG_printf("\nWARNING : %s is short - the missing settings take their defaults", path);
    }

    // The viewer table has 16 entries indexed by player number.
    if (networked < 0 || networked > 15)
    {
        LOG_printf("\nWARNING : networked %d out of range 0 to 15 in %s - single player", networked.load(),
                   path);
        networked = 0;
    }
    // A file can hold an explicit 0, which replaces the default set earlier.
    if (damreducer == 0.0f)
    {
        LOG_printf("\nWARNING : damreducer 0 in %s - using 1", path);
        damreducer = 1.0f;
    }
    // Single player (networked 0) plays as player 1; networked 3 gives playerno 3.
    playerno = networked ? networked.load() : 1;

    // Runs even when the file could not be opened. Mesh pointers are dropped without being freed,
    // so load rooms afterwards. Room 0 is a valid number, hence -1 for no link.
    for (RoomRecord& r : Room)
    {
        r.mesh = nullptr;
        r.visible = 0;
        for (int s = 0; s < ROOM_MAXPORTALS; s++)
        {
            r.linkrecord[s] = nullptr;
            r.linkroom[s] = -1;
            r.linkportal[s] = -1;
        }
    }
}

void READ_savegameinformation(const char* path)
{
    FILE* f = PSYS_openaside(path, "wt");
    if (!f)
    {
        LOG_printf("\nWARNING : Cant write %s", path);
        return;
    }
    // The loader consumes this as one token before the first pair.
    fprintf(f, "GAME_INFORMATION \n");
    fprintf(f, "shroud %d\n", shroud);
    fprintf(f, "shadows %d\n", shadows);
    fprintf(f, "createanims %d\n", createanims);
    fprintf(f, "skidmag %d\n", skidmag);
    fprintf(f, "puffmag %d\n", puffmag);
    fprintf(f, "bloodmag %d\n", bloodmag);
    fprintf(f, "networked %d\n", networked.load());
    // %f keeps six decimals, so finer digits are lost between saving and loading.
    fprintf(f, "damreducer %f\n", damreducer);
    fprintf(f, "attackslowdown %f\n", attackslowdown);
    fprintf(f, "attackforce %f\n", attackforce);
    fprintf(f, "attackbeenhitslowdown %f\n", attackbeenhitslowdown);
    if (!PSYS_closeaside(f, path, true)) LOG_printf("\nWARNING : Cant write %s", path);
}
