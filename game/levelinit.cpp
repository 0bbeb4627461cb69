// levelinit.cpp: the fifth step of the level load. Reads the world's "LevelInfo.txt" (the title
// shown as the level fades in and the number of triggers), creates the triggers, resets the
// per-level effect state, loads the two panel masks and hands on to the sky, cloud, room-object,
// lens-flare and AI-route loaders.
#include "game/levelinit.h"

#include <cstring>
#include <string>

#include "core/files.h"
#include "core/oswin.h"
#include "core/globals.h"
#include "game/airoutes.h"
#include "game/roomobjects.h"
#include "world/clouds.h"
#include "world/rooms.h"
#include "world/sky.h"

TriggerRecord* triggers;
int notriggers;
char leveltitle[LEVELTITLE_MAX];
unsigned char* smasknrg;
unsigned char* smaskbar;
int smaskbarsize;

int LEVEL_readlevelinfo(const char* path)
{
    leveltitle[0] = 0;
    FILE* f = FILE_opentext(path);
    if (!f) return 0;

    char label[FILE_TOKENSIZE];
    int count = 0;
    FILE_readtoken(f, label);
    FILE_readslashedtext(f, leveltitle);
    for (char* c = leveltitle; *c; c++)
        if (*c == '%') *c = '\r';
    FILE_readtoken(f, label);
    if (!FILE_readint(f, &count)) count = 0;
    fclose(f);

    if (count < 0 || count > TRIGGERS_MAX)
    {
        LOG_printf("\n WARNING : %s asks for %d triggers, none made", path, count);
        count = 0;
    }
    return count;
}

void LEVEL_freetriggers()
{
    if (triggers) oswin_free(triggers);
    triggers = nullptr;
    notriggers = 0;
}

void LEVEL_maketriggers(int count)
{
    LEVEL_freetriggers();
    if (count <= 0 || count > TRIGGERS_MAX) return;
    triggers = static_cast<TriggerRecord*>(oswin_malloc("triggers", sizeof(TriggerRecord) * count));
    if (!triggers) return;
    memset(triggers, 0, sizeof(TriggerRecord) * count);
    notriggers = count;
}

void LEVEL_freepanelmasks()
{
    if (smasknrg) oswin_free(smasknrg);
    if (smaskbar) oswin_free(smaskbar);
    smasknrg = nullptr;
    smaskbar = nullptr;
    smaskbarsize = 0;
}

void LEVEL_loadpanelmasks()
{
    LEVEL_freepanelmasks();
    const bool small = optbigpanel == 0; // the configuration keyword "smallpanel"
    smasknrg = static_cast<unsigned char*>(oswin_malloc("smasknrg", SMASKNRG_BYTES));
    if (smasknrg) FILE_readbinary("data\\panel\\smasknrg.raw", smasknrg, SMASKNRG_BYTES);
    if (small)
    {
        smaskbar = static_cast<unsigned char*>(oswin_malloc("smaskbar", SMASKBAR_SMALL_BYTES));
        smaskbarsize = smaskbar ? SMASKBAR_SMALL_BYTES : 0;
        if (smaskbar) FILE_readbinary("data\\panel\\panel\\smaskbar.raw", smaskbar, SMASKBAR_SMALL_BYTES);
    }
    else
    {
        smaskbar = static_cast<unsigned char*>(oswin_malloc("smaskbar", SMASKBAR_BYTES));
        smaskbarsize = smaskbar ? SMASKBAR_BYTES : 0;
        if (smaskbar) FILE_readbinary("data\\panel\\smaskbar.raw", smaskbar, SMASKBAR_BYTES);
    }
}

void OSWIN_InitLevel()
{
    // The panel's part of this stage (the fade in, the title as the centre message, the hint
    // slots and the lens flares) runs around it in the interface's load step.

    notriggers = 0;
    std::string path = std::string("data\\World\\") + worldname + "\\LevelInfo.txt";
    int count = LEVEL_readlevelinfo(path.c_str());
    LEVEL_maketriggers(count);

    keymessageflag = 1;
    noofroomobjects = 0;
    noofplaceable = 0; // the type reader counts the placeable types afresh
    lightningcountdown = 0;
    thundercounter = 0;
    noofclouds = 0;
    anyclouds = 0;

    for (int m = 0; m < noofroommeshes && m < ROOM_MAXROOMS; m++) ROOM_readsky(m);
    ROOM_applysky(currentroom);

    if (!optclouds) anyclouds = 0;
    if (anyclouds) CLOUDS_readclouds();
    LOG_printf("\ncloud mesh info...");
    CLOUDS_loadcloudmesh();

    ROOMOB_loadlevel();

    LEVEL_loadpanelmasks();

    AIROUTE_loadlevel();
}
