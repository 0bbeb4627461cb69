// menuresources.cpp: the mode loaders (play's textures, or the menu screen's images and glyphs),
// the menu screen drawer with its fly-in, the menu and stage sounds, and the lens-flare reader.
#include "ui/menuresources.h"

#include "game/roomobjects.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/files.h"
#include "core/oswin.h"
#include "core/settings.h"
#include "core/globals.h"
#include "render/gametextures.h"
#include "render/sound.h"
#include "render/textures.h"
#include "ui/menu.h"
#include "ui/panel.h"
#include "ui/panelquad.h"
#include "ui/widgets.h"
#include "world/clouds.h"

// Loads and frees what each mode needs, draws the current menu screen and fills the lens-flare
// tables. The value of currentscreen picks the set: 0 means play's textures, a positive number the
// menu's images and glyphs. It must still name the old mode when the delete routine runs, or the
// wrong set is freed. The menu drawer takes tiles and widgets from shared slots and moves the
// fly-in offsets after drawing them. The flare tables filled here are later read by the panel's
// overlay, which looks them up by set number.
char lensflaretextures[LENSFLARE_MAXTEXTURES][LENSFLARE_NAMELEN];
int nooflensflaretextures;
FlareSet lensflaresets[LENSFLARE_MAXSETS];
int nooflensflaresets;

void PANEL_readlensflares()
{
    // A world without the file has no flares, whatever the last world had.
    std::memset(lensflaretextures, 0, sizeof lensflaretextures);
    std::memset(lensflaresets, 0, sizeof lensflaresets);
    nooflensflaretextures = 0;
    nooflensflaresets = 0;

    std::string path = std::string("data\\World\\") + worldname + "\\LFlares.txt";
    FILE* f = FILE_opentext(path.c_str());
    if (!f) return;
    char label[FILE_TOKENSIZE];
    int textures = 0, sets = 0, unused = 0;
    // Each count stands behind a label that is read and thrown away. A missing or negative count
    // becomes 0, so its loop below does not run.
    FILE_readtoken(f, label);
    if (!FILE_readint(f, &textures) || textures < 0) textures = 0;
    FILE_readtoken(f, label);
    if (!FILE_readint(f, &sets) || sets < 0) sets = 0;

    for (int t = 0; t < textures && !FILE_ateof(f); t++)
    {
        // Skipping to the next star finds the start of a record whatever was left unread of the
        // one before.
        FILE_skiptokeyword("*", f);
        FILE_readint(f, &unused);
        char name[LENSFLARE_NAMELEN]; // longer names are cut to 19 characters
        FILE_readtoken(f, name);
        // Names past the twentieth are read but not stored. The count then stays at 20, so
        // elements that name those textures are dropped further down.
        if (nooflensflaretextures < LENSFLARE_MAXTEXTURES)
            std::memcpy(lensflaretextures[nooflensflaretextures++], name, sizeof name);
    }
    for (int s = 0; s < sets && !FILE_ateof(f); s++)
    {
        FILE_skiptokeyword("*", f);
        FILE_readtoken(f, label); // the set's name, not kept
        int n = 0;
        if (!FILE_readint(f, &n) || n < 0) n = 0;
        // Sets past the tenth have no place in the table. Their elements are still read from the
        // file, and the null pointer makes the loop discard them.
        FlareSet* set = s < LENSFLARE_MAXSETS ? &lensflaresets[s] : nullptr;
        for (int e = 0; e < n && !FILE_ateof(f); e++)
        {
            int texture = 0, r = 0, g = 0, b = 0, size = 0;
            float position = 0.0f;
            FILE_skiptokeyword("*", f);
            FILE_readint(f, &unused);
            FILE_readint(f, &texture);
            FILE_readfloat(f, &position);
            FILE_readint(f, &r);
            FILE_readint(f, &g);
            FILE_readint(f, &b);
            FILE_readint(f, &size);
            if (!set || set->noofelements >= LENSFLARE_MAXELEMENTS) continue;
            // The file numbers textures from 1. Checking against the stored count, not the count
            // the file promised, keeps the index inside the names that were kept.
            if (texture < 1 || texture > nooflensflaretextures)
            {
                LOG_printf("\n WARNING : lens flare set %d element %d names texture %d of %d, dropped", s, e,
                           texture, nooflensflaretextures);
                continue;
            }
            // The file gives the position in percent: texture 3 at 150 becomes index 2 at 1.5,
            // half as far again beyond the screen centre.
            set->elements[set->noofelements++] = {texture - 1, position / 100.0f, r, g, b, size};
        }
        // The count follows the file's numbering, so a set that kept no elements still holds its
        // place and later sets keep their numbers.
        if (set) nooflensflaresets = s + 1;
    }
    std::fclose(f);
}

void PANEL_drawmenuscreen(Device3D* device, int cx, int cy)
{
    PANEL_setlayout(cx, cy);
    PANEL_resetstatecache();
    // Tiles fill rows of five from the top left: tile 7 lands at x 256, y 128. They go first
    // because the widgets are drawn over them.
    for (int k = 0; k < MENU_TILES; k++)
        PANEL_drawquad(128 * (k % 5), 128 * (k / 5), 128, 128, 0, 0, 255, 255, 0, 255, 0, 0, 255, 255, 255,
                       device, imagetextures[k]);
    for (int i = 0; i < noofwidgets; i++)
    {
        Widget& w = widgets[i];
        if (!w.active) continue;
        // Widgets are placed by their centre, so half the scaled size is taken off. A centre of
        // 320 with width 128 and scale 1 starts at 256; at scale 0.5 it starts at 288.
        const int x = (int)((float)(w.centrex + w.flyx) - (float)w.width * w.scale * 0.5f);
        const int y = (int)((float)(w.centrey + w.flyy) - (float)w.height * w.scale * 0.5f);
        // A negative image slot marks a text widget, whose scaled height serves as the character
        // size.
        if (w.imageslot < 0)
        {
            if (w.textslot >= 0 && w.textslot < MENU_MAXTEXTS)
                PANEL_drawstring(x, y, textslots[w.textslot], (int)((float)w.height * w.scale), device,
                                 w.alpha);
        }
        else if (w.imageslot < MENU_MAXIMAGES)
            PANEL_drawquad(x, y, (int)((float)w.width * w.scale), (int)((float)w.height * w.scale), 0, 0, 255,
                           255, 0, 255, 0, 0, w.alpha, w.alpha, w.alpha, device, imagetextures[w.imageslot]);
    }
    for (int i = 0; i < noofwidgets; i++)
    {
        Widget& w = widgets[i];
        if (w.flyx == 0 && w.flyy == 0) continue;
        const int oldx = w.flyx, oldy = w.flyy;
        // Integer halving cuts towards zero, so an offset of either sign ends at exactly 0: 100
        // goes 50, 25, 12, 6, 3, 1, 0 and lands on the seventh frame.
        w.flyx /= 2;
        w.flyy /= 2;
        // One landing a widget, however many of its offsets reach 0 this frame.
        if ((oldx != 0 && w.flyx == 0) || (oldy != 0 && w.flyy == 0))
            SOUND_play("data\\panel\\sounds\\tinglands.pcm");
    }
    // The overlay that normally eases the shown health belongs to play, so the resource screen has
    // to move it on here.
    if (currentscreen == SCREEN_RESOURCE) PANEL_updateshownhealth();
}

void MENU_loadmodetextures()
{
    if (currentscreen == 0)
    {
        LOG_printf("\nloading in-game textures");
        fallbacktexture = TEX_gettexture(
            textures3dfx ? "data\\textures\\3dfx\\memory.bmp" : "data\\textures\\memory.bmp", 1);
        CLOUDS_loadtypetextures();
        ROOMOB_loadtextures();
        PANEL_loadtextures();
        menucalls.loadgametextures();
    }
    else if (currentscreen > 0)
    {
        LOG_printf("\nloading options textures");
        // force 1: each slot a texture of its own, even where two slots name one bitmap.
        for (int k = 0; k < MENU_MAXIMAGES; k++)
            if (imagenames[k][0]) imagetextures[k] = TEX_gettexture(imagenames[k], 1);
        // The resource screen uses the small font; the other menu screens use the big one.
        PANEL_loadglyphs(currentscreen == SCREEN_RESOURCE ? "data\\Panel\\font\\%d.bmp"
                                                          : "data\\Panel\\font\\big\\%d.bmp",
                         0);
        TEX_loadcreaturetextures();
    }
}

void MENU_deletemodetextures()
{
    // The branch must match the one that loaded, so this has to run before currentscreen changes
    // to the new mode.
    if (currentscreen == 0)
    {
        LOG_printf("\ndeleting in-game textures");
        menucalls.deletegametextures();
        CLOUDS_deletetypetextures();
        ROOMOB_freetextures();
        PANEL_deletetextures();
        TEX_deletetexture(fallbacktexture);
    }
    else if (currentscreen > 0)
    {
        LOG_printf("\ndeleting options textures");
        for (TextureRecord*& t : imagetextures) TEX_deletetexture(t);
        PANEL_deleteglyphs();
        TEX_deletecreaturetextures();
    }
}

void MENU_loadmenusounds()
{
    // The drawer plays tinglands.pcm by this same path when a widget lands.
    SOUND_loadintoslot("data\\panel\\sounds\\tinglands.pcm");
    SOUND_loadintoslot("data\\panel\\sounds\\cycleopt.pcm");
    SOUND_loadintoslot("data\\panel\\sounds\\pickopt.pcm");
}

void OSWIN_LoadSound()
{
    LOG_printf("\n------------------- loading sounds ----------");
    // Types count from 1 and the last number is included; the second test keeps the index inside
    // the table.
    for (int t = 1; t <= noofobjectstatics && t < ROOMOB_MAXTYPES; t++)
    {
        const ObjectType& o = objectstatics[t];
        if (objectsoundtrace)
            LOG_printf(
                "\nObject static sounds : >%s<\n                       >%s<\n                       >%s<",
                o.sound1, o.sound2, o.sound3);
        SOUND_loadintoslot(o.sound1);
        SOUND_loadintoslot(o.sound2);
        SOUND_loadintoslot(o.sound3);
    }
    // The first two are the ring sounds: the panel plays iconclik as a turning ring nears its
    // place and iconend when it stops.
    SOUND_loadintoslot("data\\panel\\sounds\\iconend.pcm");
    SOUND_loadintoslot("data\\panel\\sounds\\iconclik.pcm");
    SOUND_loadintoslot("data\\panel\\sounds\\newatack.pcm");
}
