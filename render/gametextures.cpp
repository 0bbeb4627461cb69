// gametextures.cpp: the texture sets of play, held through the texture list by name. Room
// textures are kept only for the rooms in sight: a refresh protects what the visible rooms use,
// gives back the textures of rooms out of sight, and loads those of the rooms now visible. The
// effect textures and the type textures live for the time of play.
#include "render/gametextures.h"

#include <cstdio>
#include <cstring>

#include "core/mesh.h"
#include "core/oswin.h"
#include "core/settings.h"
#include "core/blasts.h"
#include "core/creatures.h"
#include "core/globals.h"
#include "core/scenery.h"
#include "render/textures.h"
#include "render/renderimports.h"
#include "core/roomtable.h"

TextureRecord* roomtextures[GT_ROOMS][GT_GROUPS];
TextureRecord* roomtextures2[GT_ROOMS][GT_GROUPS];
TextureRecord* bloodtexture;
TextureRecord* shadowtexture;

namespace
{
// Rooms in sight (visibility above 0) at the last refresh or load, to tell when the set changes.
bool refreshedvisible[GT_ROOMS];
bool refreshedonce;

// The groups a room names textures for: its texture count, no more than its mesh's groups.
int groupcount(int room, const Mesh* mesh)
{
    int n = Room[room].texnamecount;
    if (n > mesh->maxtextures) n = mesh->maxtextures;
    if (n < 0) return 0;
    return n > GT_GROUPS ? GT_GROUPS : n;
}

bool multitexture(const Mesh* mesh)
{
    return mesh->secondtex >= 1;
}

// A group's texture by its name. A texture id of a two-layer room that no vertex uses leaves its
// group without a second name (the group is never drawn): nothing is asked for by an empty
// name, and what the holder had is given back.
void holdgroup(TextureRecord*& holder, char* name)
{
    if (name[0])
        TEX_holdtexture(holder, name);
    else
        TEX_deletetexture(holder);
}

void notevisible()
{
    for (int r = 0; r < GT_ROOMS; r++) refreshedvisible[r] = Room[r].visible > 0;
    refreshedonce = true;
}
} // namespace

void TEX_loadvisibleroomtextures()
{
    for (int r = 0; r < GT_ROOMS; r++)
    {
        if (Room[r].visible <= 0) continue;
        if (Room[r].visible == 1 && renderimports.applysky) renderimports.applysky(r);
        Mesh* mesh = Room[r].mesh;
        if (!mesh) continue;
        int n = groupcount(r, mesh);
        char list[2][160];
        for (int k = 0; k < 2; k++)
            snprintf(list[k], sizeof list[k], "data\\World\\%s\\Rooms\\room%d\\%s", worldname, r,
                     k ? "tnames_m_.txt" : "tnames.txt");
        for (int g = 0; g < n; g++)
        {
            TEX_namingfile(list[0]);
            if (multitexture(mesh))
            {
                holdgroup(roomtextures[r][g], mesh->grouptexnames[g]);
                TEX_namingfile(list[1]);
                holdgroup(roomtextures2[r][g], mesh->grouptexnames2[g]);
            }
            else
                holdgroup(roomtextures[r][g], mesh->texnames[g]);
        }
    }
    TEX_namingfile(nullptr);
    notevisible();
}

void TEX_refreshroomtextures()
{
    TEX_clearprotectmarks();
    if (renderimports.protectobjecttextures) renderimports.protectobjecttextures();
    for (int r = 0; r < GT_ROOMS; r++)
    {
        Mesh* mesh = Room[r].mesh;
        if (Room[r].visible <= 0 || !mesh) continue;
        int n = groupcount(r, mesh);
        for (int g = 0; g < n; g++)
        {
            if (multitexture(mesh))
            {
                TEX_protecttexture(mesh->grouptexnames[g]);
                TEX_protecttexture(mesh->grouptexnames2[g]);
            }
            else
                TEX_protecttexture(mesh->texnames[g]);
        }
    }
    for (int r = 0; r < GT_ROOMS; r++)
    {
        if (Room[r].visible != 0) continue;
        // Every group entry is given back, so an entry left from a mesh of another level goes too.
        for (int g = 0; g < GT_GROUPS; g++)
        {
            TEX_deleteunprotectedtexture(roomtextures[r][g]);
            TEX_deleteunprotectedtexture(roomtextures2[r][g]);
        }
    }
    TEX_loadvisibleroomtextures();
}

bool TEX_visibleroomschanged()
{
    if (!refreshedonce) return true;
    for (int r = 0; r < GT_ROOMS; r++)
        if ((Room[r].visible > 0) != refreshedvisible[r]) return true;
    return false;
}

int TEX_creaturetextureflags(const char* name)
{
    const char* base = strrchr(name, '\\');
    base = base ? base + 1 : name;
    if (strcmp(base, "sta_1.bmp") == 0 || strcmp(base, "bsta_1.bmp") == 0 || strcmp(base, "obsta_1.bmp") == 0)
        return 4;
    return 0;
}

void TEX_loadcreaturetextures()
{
    for (int t = 1; t <= noofcreaturestatics && t < CREATURE_MAXTYPES; t++)
    {
        CreatureStatics& type = creaturestatics[t];
        int n = type.notextures;
        if (n > CREATURE_MAXTEXTURES) n = CREATURE_MAXTEXTURES;
        char file[128];
        snprintf(file, sizeof file, "data\\objects\\creatures\\%s.txt", type.name);
        TEX_namingfile(file);
        for (int i = 0; i < n; i++)
        {
            type.textureflags[i] = TEX_creaturetextureflags(type.texturenames[i]);
            if (debugtrace)
                LOG_printf("\n  Texture %d :\n   name >%s<\n   flags %d", i, type.texturenames[i],
                           type.textureflags[i]);
            // Held, not asked again: the menus and play both load the set.
            TEX_holdtexture(type.texturehandles[i], type.texturenames[i]);
        }
    }
    TEX_namingfile(nullptr);
}

void TEX_deletecreaturetextures()
{
    for (int t = 1; t < CREATURE_MAXTYPES; t++)
        for (int i = 0; i < CREATURE_MAXTEXTURES; i++)
            TEX_deletetexture(creaturestatics[t].texturehandles[i]);
}

void TEX_loadgametextures()
{
    TEX_loadvisibleroomtextures();
    TEX_holdtexture(bloodtexture, "data\\objects\\creatures\\explodes\\blood.bmp");
    TEX_loadcreaturetextures();
    char scenery[128];
    snprintf(scenery, sizeof scenery, "data\\World\\%s\\scenery\\objects.txt", worldname);
    TEX_namingfile(scenery);
    for (int t = 1; t <= noofscenerystatics && t < SCENERY_MAXTYPES; t++)
    {
        SceneryType& s = scenerystatics[t];
        for (int i = 0; i < s.textures && i < SCENERY_MAXTEXTURES; i++)
            TEX_holdtexture(s.texturehandles[i], s.texturenames[i]);
    }
    TEX_namingfile("data\\objects\\blasts\\blasts.txt");
    for (int t = 1; t <= noofblaststatics && t < BLAST_MAXTYPES; t++)
    {
        BlastStatics& b = blaststatics[t];
        for (int i = 0; i < b.textures && i < BLAST_MAXTEXTURES; i++)
            TEX_holdtexture(b.texturehandles[i], b.texturenames[i]);
    }
    TEX_namingfile(nullptr);
    TEX_holdtexture(shadowtexture, "data\\objects\\shadow\\textures\\shadow0.bmp");
}

void TEX_deletegametextures()
{
    for (int r = 0; r < GT_ROOMS; r++)
        for (int g = 0; g < GT_GROUPS; g++)
        {
            TEX_deletetexture(roomtextures[r][g]);
            TEX_deletetexture(roomtextures2[r][g]);
        }
    TEX_deletetexture(bloodtexture);
    TEX_deletecreaturetextures();
    for (int t = 1; t < SCENERY_MAXTYPES; t++)
        for (int i = 0; i < SCENERY_MAXTEXTURES; i++) TEX_deletetexture(scenerystatics[t].texturehandles[i]);
    for (int t = 1; t < BLAST_MAXTYPES; t++)
        for (int i = 0; i < BLAST_MAXTEXTURES; i++) TEX_deletetexture(blaststatics[t].texturehandles[i]);
    TEX_deletetexture(shadowtexture);
    refreshedonce = false;
}
