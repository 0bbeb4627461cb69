// start.cpp: the order in which a run and a level come to life and go away. One-time start-up
// (savestate file, sine table, game defaults), the start of a game from the menus, the four load
// stages that the loading screen runs one every second frame, and the level end that writes the
// room lights back and frees what each stage loaded. The stages only sequence the loaders of the
// mesh, room, collision, lighting and camera modules; each loader reports its own problems.
#include "game/start.h"

#include <cstring>
#include <string>

#include "core/ascmesh.h"
#include "core/maths.h"
#include "core/mesh.h"
#include "core/meshfiles.h"
#include "core/meshnormals.h"
#include "core/oswin.h"
#include "core/settings.h"
#include "core/surface.h"
#include "core/timer.h"
#include "game/aiscript.h"
#include "game/blast.h"
#include "game/camera.h"
#include "game/casts.h"
#include "game/followcam.h"
#include "core/globals.h"
#include "game/creaturetable.h"
#include "game/cursors.h"
#include "game/movingscenery.h"
#include "game/airoutes.h"
#include "game/roomobjects.h"
#include "game/objectstatics.h"
#include "game/gameimports.h"
#include "platform/system.h"
#include "render/pipeline.h"
#include "render/tessellation.h"
#include "render/textures.h"
#include "world/clouds.h"
#include "world/collision.h"
#include "world/facetree.h"
#include "world/light.h"
#include "world/rooms.h"
#include "world/shadow.h"
#include "world/shroud.h"
#include "world/visibility.h"

int levelstartflag = 1;
FILE* savestatefile;
float aipointlinklimit = 200.0f;

namespace
{
// Set when stage B read the room lights; only then does the level end write them back, so a
// second level end (or one without a load) cannot overwrite "roomlite.txt" with no lights.
bool roomlightsread;

std::string worldpath(const char* rest)
{
    return std::string("data\\World\\") + worldname + rest;
}
} // namespace

void START_initialise()
{
    if (savestatefile) fclose(savestatefile);
    savestatefile = PSYS_fopen("savestate.txt", savestateplayback ? "r" : "w");
    MATHS_buildsintable();
    MATHS_scaledidentity(identitymatrix, 1.0f);
    START_setgamedefaults();
}

void START_setgamedefaults()
{
    aipointlinklimit = 200.0f;
    OSWIN_clearslots();
    currentscreen = -1;
    nextscreen = 23;
    gamerunning = 0;
    objectselect = 29;
    followcam = 0;

    // The conversion script runs before the flush, so its converter trace is on disk when the
    // run ends; the configuration defaults and the named configuration follow the flush.
    if (conversionmode && gameimports.readconfigfile) gameimports.readconfigfile("Brek\\convert.txt");
    LOG_flush();
    if (gameimports.configstartup) gameimports.configstartup();
    TEX_cleartexturelist();

    editormode = 0;
    placetype = 0;

    // The panel's start values (quad depth, ring wobble table, sparkles) are set by the
    // interface's start-up right after this.
    sparkleangles[0] = 0;
    sparkleangles[1] = 0;
    sparkleangles[2] = 1024;
}

void OSWIN_StartGame()
{
    LOG_printf("\nExecuting module OSWIN_StartGame().");
    CAST_readcaststatics();
    // The panel's game state (bar targets, rings, messages) is reset by the interface's game
    // start after this.
    morphfactor = 0.0f;
}

void START_scaleroommesh(int m, float s)
{
    if (m < 0 || m >= MSH_MAXROOMMESHES) return;
    Mesh* mesh = &roommesh[m];
    for (int i = 0; i < mesh->noofvertices; i++)
    {
        mesh->vertices[i].x *= s;
        mesh->vertices[i].y *= s;
        mesh->vertices[i].z *= s;
    }
    for (int g = 0; g < mesh->maxtextures && g < MSH_MAXGROUPS; g++)
    {
        Float3* rv = mesh->rvertices[g];
        if (!rv) continue;
        for (int i = 0; i < mesh->texvertcount[g]; i++)
        {
            rv[i].x *= s;
            rv[i].y *= s;
            rv[i].z *= s;
        }
    }
}

namespace
{
// Reads room m's mesh from its precalculated files. Returns false (mesh left empty) when one of
// them is missing or refused, so the caller rebuilds the room from its source.
bool readroomcaches(int m)
{
    Mesh* mesh = &roommesh[m];
    const char* name = Room[m].name;
    char path[256];
    if (!MSH_readymshexists(name)) return false;
    if (!MSH_readypath(name, ".msh", path, sizeof path) || !MSH_loadmsh(path, mesh)) return false;
    mesh->secondtex = 0;
    for (int g = 0; g < MSH_MAXGROUPS; g++)
    {
        mesh->multitexmode[g] = -1;
        mesh->tessellated[g] = -1;
    }
    if (MSH_readymultiascexists(name))
    {
        mesh->secondtex = 1;
        Room[m].texnamecount = mesh->maxtextures;
        // A multi-texture room needs its ".mul" and names too; either missing rebuilds the room.
        if (!MSH_readypath(name, ".mul", path, sizeof path) || !MSH_loadmul(path, mesh) ||
            !MSH_loadtnamesmulti(mesh, m))
        {
            MSH_meshfree(mesh);
            return false;
        }
        READ_setmultitextureflags(mesh);
    }
    START_scaleroommesh(m, worldscale);
    // A missing or refused ".col" is rebuilt from the mesh and written for the next run.
    if (!MSH_readypath(name, ".col", path, sizeof path)) return true;
    if (!COLL_readcol(path, mesh)) COLL_writecol(path, mesh);
    return true;
}

// Builds room m's mesh from its ".asc" source and writes the precalculated files.
void buildroom(int m)
{
    Mesh* mesh = &roommesh[m];
    const char* name = Room[m].name;
    char path[256];
    if (MSH_readypath(name, ".asc", path, sizeof path)) READ_loaddata(path, mesh);
    if (MSH_readypath(name, ".msh", path, sizeof path)) MSH_savemsh(path, mesh);
    if (MSH_readymultiascexists(name))
    {
        if (MSH_readypath(name, ".mul", path, sizeof path)) MSH_savemul(path, mesh);
        MSH_savetnamesmulti(mesh, m);
    }
    MSH_buildtruefaces(mesh);
    if (MSH_readypath(name, ".col", path, sizeof path)) COLL_writecol(path, mesh);
}
} // namespace

void START_InitLevelA()
{
    SURFACE_loadstatics();
    ROOM_clearlinks(Room);
    LOG_printf("\n------------------ reading texture names -----------------\n");
    READ_loadroomtexturenames();
    noofrooms = noofroommeshes;

    for (int m = 0; m < noofroommeshes && m < MSH_MAXROOMMESHES; m++)
    {
        Mesh* mesh = &roommesh[m];
        if (!readroomcaches(m)) buildroom(m);
        COLL_roombounds(m);
        for (int g = 0; g < mesh->maxtextures && g < MSH_MAXGROUPS; g++)
        {
            mesh->texflags[g] = SURFACE_texflags(mesh->grouptexnames[g]);
            mesh->texflags2[g] = SURFACE_texflags(mesh->grouptexnames2[g]);
        }
        MULTI_initialisescreentessellation(mesh, 100.0f);
        for (int g = 0; g < mesh->maxtextures && g < MSH_MAXGROUPS; g++)
        {
            int surface = (mesh->texflags[g] >> 24) & 0xff;
            if (surface < MAXSURFACES && surfacestatics[surface].reflective > 0)
            {
                mesh->multitexmode[g] = 2;
                mesh->tesspasses[g] = 1;
            }
        }
        char path[256];
        if (MSH_readypath(Room[m].name, ".blk", path, sizeof path))
        {
            // A missing or refused ".blk" leaves the grid empty; it is then built and written.
            if (!COLL_readblk(path, mesh, m)) COLL_writeblk(path, mesh, m);
        }
        COLL_buildfacetree(m);
    }

    for (int m = 0; m < noofrooms && m < MSH_MAXROOMMESHES; m++)
    {
        ROOM_readportals(&roommesh[m], m);
        ROOM_scaleportals(&roommesh[m], worldscale);
    }
    for (int m = 0; m < noofroommeshes && m < MSH_MAXROOMMESHES; m++) MSH_clearplacement(&roommesh[m]);
}

void START_InitLevelB()
{
    // The light markers of the room lights below need the cursor types.
    CURSOR_loadtypes();
    CURSOR_resetwaypoint();
    ROOM_linkrooms(roommesh, Room);
    // The dynamic lights are cleared before the room lights are read; the reader leaves the
    // dynamic table alone, so either order gives the same lights.
    LIGHT_cleardynamic();
    LIGHT_readroomlite(worldpath("\\portal\\roomlite.txt").c_str(), Room);
    roomlightsread = true;
    VIEWER_reset(&viewer[playerno]);
    for (int m = 0; m < noofroommeshes && m < MSH_MAXROOMMESHES; m++)
    {
        Mesh* mesh = &roommesh[m];
        MSH_getfacenormals(mesh);
        MSH_getnormals(mesh);
        MSH_setvertexbufferuvs(mesh);
        MSH_smoothnormalsentire(mesh);
        MSH_getextents(mesh);
        SHROUD_initialiseshroud(mesh);
    }
    LIGHT_relightall(roommesh, noofroommeshes);
}

void START_InitLevelC()
{
    OBJECT_initcreaturestatics();
    AI_loadscripts();
    CREATURE_populate();
    OBJECT_loadscenery();
    OBJECT_initmovingobjects();
}

void START_InitLevelD()
{
    BLAST_reset();
    BLAST_loadtypes();
    BLAST_nextfreecamtype();
    SHADOW_initialiseshadow();
    ROOM_markvisiblerooms(Room, &viewer[playerno]);
    for (int i = 0; i < ROOM_MAXROOMS; i++) Room[i].lastvisible = 0;
    levelstartflag = 1;
}

void START_InitLevelAfree()
{
    for (int m = 0; m < noofroommeshes && m < MSH_MAXROOMMESHES; m++)
    {
        COLL_freeblocks(m);
        MSH_meshfree(&roommesh[m]);
        MSH_adjfacesfree(&roommesh[m]);
    }
}

void START_InitLevelBfree()
{
    CURSOR_freetypes();
    LIGHT_freeroomlights();
    for (int m = 0; m < noofroommeshes && m < MSH_MAXROOMMESHES; m++)
    {
        LOG_printf("MULTI_initialisescreentessellationfree (mesh %d)", m);
        MULTI_initialisescreentessellationfree(&roommesh[m]);
        LOG_printf("MSH_getnormalsfree (mesh %d)", m);
        MSH_getnormalsfree(&roommesh[m]);
        LOG_printf("SHROUD_initialiseshroudfree (mesh %d)", m);
        SHROUD_initialiseshroudfree(&roommesh[m]);
        MSH_getfacenormalsfree(&roommesh[m]);
    }
}

void START_InitLevelCfree()
{
    AI_freescripts();
    CREATURE_freespells();
    OBJECT_freecreaturestatics();
    OBJECT_freescenerymeshes();
}

void START_InitLevelDfree()
{
    BLAST_freetypes();
    SHADOW_initialiseshadowfree();
}

void GAME_freelevel()
{
    if (roomlightsread) LIGHT_writeroomlite(worldpath("\\portal\\roomlite.txt").c_str(), Room);
    roomlightsread = false;
    LEVEL_freetriggers();
    START_InitLevelAfree();
    START_InitLevelBfree();
    START_InitLevelCfree();
    START_InitLevelDfree();
    if (cloudsread)
    {
        LOG_printf("\ncloudtargets...");
        CLOUDS_freetargets();
        LOG_printf("\ncloudtypes...");
        CLOUDS_freetypes();
        cloudsread = 0;
    }
    LOG_printf("\ncloud meshes...");
    CLOUDS_freecloudmesh();
    LOG_printf("\noswin objects...");
    ROOMOB_freemeshes();
    LOG_printf("\nsmasknrg bits...");
    if (smasknrg) oswin_free(smasknrg);
    smasknrg = nullptr;
    LOG_printf("\nsmaskbar bits...");
    if (smaskbar) oswin_free(smaskbar);
    smaskbar = nullptr;
    LOG_printf("\nOswinAiHeader bits...");
    LOG_printf("\nOswinAiData bits...");
    AIROUTE_free();
    LOG_printf("\nother bits done...");
}
