// frame.cpp: the game side of one frame. Advances the clock and reads the input, then in a level
// runs the world update in its fixed order (take-over on the first frame, colour reset, combo
// decay, creatures and objects, camera, lights, thrust, room visibility), prepares the visible
// rooms through the vertex pipeline, draws the two world passes and the panel (or the menu screen)
// between the scene's begin and end, and records the local viewer in the path record and in
// "savestate.txt" every frame, menus included.
#include "game/frame.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/files.h"
#include "core/mesh.h"
#include "core/oswin.h"
#include "core/settings.h"
#include "core/timer.h"
#include "core/blasts.h"
#include "core/bodyparts.h"
#include "game/blast.h"
#include "game/camera.h"
#include "core/creatures.h"
#include "core/cursors.h"
#include "core/globals.h"
#include "core/scenery.h"
#include "core/shadow.h"
#include "game/creatureanim.h"
#include "game/creatureupdate.h"
#include "game/cursors.h"
#include "game/leveleffects.h"
#include "game/movingscenery.h"
#include "game/roomobjects.h"
#include "game/start.h"
#include "game/gameimports.h"
#include "platform/device3d.h"
#include "render/pipeline.h"
#include "render/tessellation.h"
#include "render/draw.h"
#include "render/gametextures.h"
#include "render/sound.h"
#include "world/light.h"
#include "world/rooms.h"
#include "world/shroud.h"
#include "world/spheres.h"
#include "world/visibility.h"

int pathrecordindex;
PathEntry pathrecord[PATHRECORD_MAX];

void (*GAME_steptrace)(const char* step);

namespace
{
void trace(const char* step)
{
    if (GAME_steptrace) GAME_steptrace(step);
}
} // namespace

void GAME_setpassA()
{
    drawmovingobjects = 1;
    drawblendedonly = 0;
    creaturedrawmask = 1;
    drawcursors = 1;
    roomobjectpass = 1;
    drawclouds = 1;
    drawblasts = 1;
    renderpass = 0;
}

void GAME_setpassB()
{
    drawmovingobjects = 0;
    drawblendedonly = 1;
    creaturedrawmask = 0;
    drawcursors = 0;
    roomobjectpass = 2;
    drawclouds = 0;
    drawblasts = 0;
    renderpass = 1;
}

float GAME_decaycombo(float value, float k)
{
    if (value < -2.0f * k) return value + k;
    if (value > 2.0f * k) return value - k;
    return 0.0f;
}

void GAME_recordpath()
{
    Viewer* v = &viewer[playerno];
    if (savestateplayback)
    {
        if (!savestatefile) return;
        // A line is taken whole or not at all: finite positions, and angles of any size brought
        // round to 0 to 4095 as the angle tables expect.
        char token[6][FILE_TOKENSIZE];
        for (auto& t : token)
            if (!FILE_readtoken(savestatefile, t)) return;
        float p[3];
        long long a[3];
        for (int k = 0; k < 3; k++)
            if (!FILE_parsefloat(token[k], &p[k]) || !FILE_parselong(token[3 + k], &a[k])) return;
        for (int k = 0; k < 3; k++) v->position[k] = p[k];
        v->angles[0] = (int)(a[1] & 4095);
        v->angles[1] = (int)(a[0] & 4095);
        v->angles[2] = (int)(a[2] & 4095);
        return;
    }
    if (pathrecordindex < PATHRECORD_MAX - 1) pathrecordindex++;
    PathEntry& e = pathrecord[pathrecordindex];
    e.x = v->position[0];
    e.y = v->position[1];
    e.z = v->position[2];
    e.roll = v->angles[0];
    e.pitch = v->angles[1];
    e.yaw = v->angles[2];
    if (savestatefile) fprintf(savestatefile, "%f %f %f %d %d %d \n", e.x, e.y, e.z, e.pitch, e.roll, e.yaw);
}

namespace
{
Viewer* localviewer()
{
    return &viewer[playerno];
}

// Step 13 for one visible room: cull, view transform, dynamic light, colours, projection, fog.
void preparemesh(Mesh* mesh, int room, Viewer* v, int cx, int cy)
{
    PIPE_cullbyheading(mesh);
    PIPE_viewtransformused(mesh, v);
    LIGHT_applydynamic(mesh, room);
    // The lit colours come from the mesh's own lit and specular colours alone: the room that a
    // caller could name beside the mesh would change nothing.
    PIPE_setlitcolours(mesh);
    PIPE_projectwithextras((float)cx, (float)cy, mesh);
    if (mesh->tessellatedmesh)
    {
        MULTI_screentessellation(mesh);
        PIPE_setblackcolours(mesh);
        LIGHT_lighttessellation(mesh, room);
        MULTI_animatereflections(mesh);
        PIPE_viewtransformtessellated(mesh, v);
        PIPE_projecttessellated((float)cx, (float)cy, mesh);
    }
    PIPE_setfogcolours(mesh);
    // After the fog, so hidden ground stays black.
    if (shroud > 0) SHROUD_colourvertices(mesh);
}

// Step 5: the take-over on the first frame of a level.
void levelstart()
{
    Viewer* v = localviewer();
    // The viewer takes over the player's creature and its room. A world without a live creature
    // in that slot keeps the free camera and the current room rather than a free slot's room.
    if (playerno > 0 && playerno < CREATURE_MAXCREATURES && cc[playerno].type > 0)
    {
        v->follow = playerno;
        v->lastfollow = playerno;
        if (cc[playerno].room >= 0 && cc[playerno].room < ROOM_MAXROOMS) currentroom = cc[playerno].room;
    }
    for (int i = 0; i < ROOM_MAXROOMS; i++) Room[i].lastvisible = Room[i].visible;
    ROOM_markvisiblerooms(Room, v);
    TEX_refreshroomtextures();
    SPHERE_updatespheres();
    levelstartflag = 0;
}

// A player character that fell out of the world is removed.
void fallcheck()
{
    if (playerno <= 0 || playerno >= CREATURE_MAXCREATURES) return;
    if (cc[playerno].position[1] < -2000.0)
    {
        cc[playerno].life = -1;
        cc[playerno].type = -1;
    }
}

// Step 9: every live creature is updated; a viewer following a creature that is gone follows
// creature 1 if it lives, else becomes the free camera.
void updatecreatures()
{
    Viewer* v = localviewer();
    for (int i = 1; i < noofcreatures && i < CREATURE_MAXCREATURES; i++)
    {
        if (cc[i].type > 0)
            CREATURE_update(i);
        else if (v->follow == i)
            v->follow = cc[1].type > 0 ? 1 : 0;
    }
}

// The preview's animation step: a frame length of 2 x the key's rate, as the menus run it.
void previewstep()
{
    Creature& p = cc[0];
    const int type = p.type;
    if (type < 1 || type >= CREATURE_MAXTYPES) return;
    const CreatureStatics& t = creaturestatics[type];
    p.frametimer += frameticks + tickfraction;
    p.newframe = 0;
    const bool valid = p.anim >= 1 && p.anim <= t.noofanims && p.anim < CREATURE_MAXANIMS && p.key >= 1 &&
                       p.key < CREATURE_MAXKEYS;
    p.framelength = valid ? 2.0f * (float)t.anims[p.anim].keyrates[p.key] : 0.0f;
    if (p.frametimer > 0.333f * p.framelength)
    {
        p.newframe = 1;
        p.frametimer = 0.0f;
        CREATURE_animate(0);
    }
}

// Steps 5 to 13: the world update of a frame of play.
void updateworld(int cx, int cy)
{
    Viewer* v = localviewer();
    if (levelstartflag)
    {
        trace("levelstart");
        levelstart();
    }
    else
        fallcheck();

    trace("LIGHT_copystaticcolours");
    GAME_copystaticcolours();
    for (int i = 1; i < noofblasts && i < BLAST_MAXBLASTS; i++)
    {
        const int t = blasts[i].type;
        if (t > 0 && t < BLAST_MAXTYPES && blaststatics[t].kind == 1)
            LIGHT_copystaticcolours(&blaststatics[t].mesh);
    }

    trace("SPHERE_updatespheres");
    SPHERE_updatespheres();

    trace("combo");
    combo = GAME_decaycombo(combo, (float)TIMER_scale(1.0f));

    trace("creatures");
    updatecreatures();
    trace("OBJECT_updatemovingobjects");
    OBJECT_updatemovingobjects();
    trace("BLAST_updateall");
    BLAST_updateall();
    trace("CURSOR_updateall");
    CURSOR_updateall();
    trace("GAME_updatelevel");
    GAME_updatelevel();

    trace("CAMERA_update");
    CAMERA_update(v, &viewerstart[playerno]);
    trace("LIGHT_agedynamic");
    LIGHT_agedynamic();

    trace("MOVE_thrust");
    if (thrust != 0.0f) MOVE_thrust(v, thrust);
    thrust = 0.0f;

    trace("ROOM_markvisiblerooms");
    ROOM_portalsonscreen(Room, v, (float)cx, (float)cy);
    ROOM_markvisiblerooms(Room, v);
    ROOM_placeneighbours(Room, v);
    // A room first seen through a far portal must not draw with released textures: refresh
    // whenever the set of rooms in sight changes.
    if (TEX_visibleroomschanged())
    {
        trace("TEX_refreshroomtextures");
        TEX_refreshroomtextures();
    }

    trace("prepare rooms");
    for (int i = 0; i < ROOM_MAXROOMS; i++)
    {
        Mesh* mesh = Room[i].mesh;
        if (Room[i].visible <= 0 || !mesh) continue;
        preparemesh(mesh, i, v, cx, cy);
    }
}
} // namespace

namespace
{
// One room of the draw pass: the current room with its second texture layer, the others plain.
void drawroom(Device3D* device, int room, bool current)
{
    if (GAME_steptrace)
        trace((std::string(current ? "DRAW_roommeshmultitexture " : "DRAW_roommesh ") + std::to_string(room))
                  .c_str());
    if (!device) return;
    if (current)
        DRAW_roommeshmultitexture(device, Room[room].mesh, room);
    else
        DRAW_roommesh(device, Room[room].mesh, room);
}

} // namespace

// The live blasts, last slot first: each in its room's frame, lit or in its own colour, drawn
// flat in front of everything when it is a viewer-facing flash.
void GAME_drawblasts(Device3D* device, int cx, int cy, bool networkcolours)
{
    static int list[BLAST_MAXBLASTS];
    const int n = BLAST_listactive(list, BLAST_MAXBLASTS);
    const Viewer& v = viewer[playerno];
    for (int k = n - 1; k >= 0; k--)
    {
        const int i = list[k];
        const Blast& b = blasts[i];
        if (b.room < 0 || b.room >= ROOM_MAXROOMS || Room[b.room].visible <= 0 || b.type >= BLAST_MAXTYPES)
            continue;
        const BlastStatics& t = blaststatics[b.type];
        const int lod = t.lods > 1 ? BLAST_lod(i, b.room) : 1;
        Mesh* mesh = BLAST_lodmesh(b.type, lod);
        Float3* frames = BLAST_lodframes(b.type, lod);
        if (t.kind == 1 && lod == 1)
        {
            // A body part flies with its creature part's mesh; one naming no loaded part is not drawn.
            const bool part = b.bodytype >= 1 && b.bodytype < BODYPART_MAXTYPES && b.bodypart >= 1 &&
                              b.bodypart < BODYPART_MAXPARTS;
            mesh = part ? &bodyparts[b.bodytype][b.bodypart].mesh : nullptr;
            frames = part ? bodyparts[b.bodytype][b.bodypart].meshverts : nullptr;
        }
        if (!mesh || !frames || mesh->noofvertices <= 0) continue;
        trace("BLAST_getvertices");
        BLAST_getvertices(mesh, frames, i);
        PIPE_rotateverticesyxz(mesh, b.angles);
        PIPE_translatevertices(mesh, b.position[0], b.position[1], b.position[2]);
        PIPE_viewtransform(mesh, &v);
        PIPE_cullbackfaces(mesh);
        if (t.frames < 2 && t.kind != 1)
        {
            if (networkcolours)
                PIPE_setwhitecolours(mesh);
            else
                PIPE_setblastcolours(mesh, i);
        }
        else
        {
            if (networkcolours)
                LIGHT_blastflatcolour(mesh, i);
            else
                LIGHT_lightblastmesh(mesh, b.room, b.position, b.angles);
            PIPE_setlitcolours(mesh);
        }
        if (t.childblast == -101)
            PIPE_projectflat((float)cx, (float)cy, mesh);
        else
            PIPE_projectvertices((float)cx, (float)cy, mesh);
        trace("DRAW_blastmesh");
        if (device) DRAW_blastmesh(device, mesh, b.type, i);
    }
}

void GAME_emptyhook() {}

void GAME_selectfaces(Mesh* mesh)
{
    // Clearing the face lists empties the group face counts too; they are kept so that the
    // selection after the hook (the place for a narrower one) can take every face, however the
    // mesh's faces are wound.
    int32_t counts[MSH_MAXGROUPS];
    std::copy(std::begin(mesh->texfacecount), std::end(mesh->texfacecount), counts);
    PIPE_cleargroupcounts(mesh);
    GAME_emptyhook();
    std::copy(std::begin(counts), std::end(counts), mesh->texfacecount);
    PIPE_selectallfaces(mesh);
}

namespace
{
// Every live cursor, its type's mesh filled with its frame, turned, placed and coloured.
void drawcursorpass(Device3D* device, int cx, int cy)
{
    const Viewer& v = viewer[playerno];
    for (int i = 1; i < noofcursors && i < CURSOR_MAXCURSORS; i++)
    {
        const Cursor& c = cursors[i];
        if (c.type < 1 || c.type >= CURSOR_MAXTYPES) continue;
        CursorStatics& t = cursorstatics[c.type];
        Mesh* mesh = &t.mesh;
        if (!mesh->vertices || mesh->noofvertices <= 0 || !t.meshverts) continue;
        CURSOR_framevertices(mesh, t.meshverts, i);
        PIPE_rotateverticesyxz(mesh, c.angles);
        PIPE_translatevertices(mesh, c.position[0], c.position[1], c.position[2]);
        PIPE_viewtransform(mesh, &v);
        PIPE_cullbackfaces(mesh);
        PIPE_setcursorcolours(mesh, i);
        PIPE_projectvertices((float)cx, (float)cy, mesh);
        trace("DRAW_editormesh");
        if (device) DRAW_editormesh(device, mesh);
    }
}
} // namespace

// The live moving scenery objects, each its type's mesh placed at the local viewer.
void GAME_drawmovingscenery(Device3D* device, int cx, int cy)
{
    Viewer* v = localviewer();
    for (int i = 1; i < noofsceneryobjects && i < SCENERY_MAXOBJECTS; i++)
    {
        const int type = sceneryobjects[i].type;
        if (type < 1 || type >= SCENERY_MAXTYPES) continue;
        Mesh* mesh = &scenerystatics[type].mesh;
        if (!mesh->vertices) continue;
        mesh->origin = Float3{v->position[0], v->position[1], v->position[2]};
        PIPE_viewtransform(mesh, v);
        GAME_selectfaces(mesh);
        if (type == 3)
            PIPE_setlitcolours(mesh);
        else
            PIPE_setwhitecolours(mesh);
        PIPE_projectwithextras((float)cx, (float)cy, mesh);
        trace("DRAW_scenerymesh");
        if (device) DRAW_scenerymesh(device, mesh, type);
    }
}

void GAME_renderworld(Device3D* device, int cx, int cy)
{
    // The draw routines keep no texture cache of their own, so there is no last texture to forget.

    if (drawmovingobjects == 1) GAME_drawmovingscenery(device, cx, cy);

    // Rooms, farthest class first, so that the current room drawn last covers the others.
    for (int i = 0; i < ROOM_MAXROOMS; i++)
        if (Room[i].visible == 3 && Room[i].mesh) drawroom(device, i, false);
    for (int i = 0; i < ROOM_MAXROOMS; i++)
        if (Room[i].visible == 2 && Room[i].mesh) drawroom(device, i, false);
    for (int i = 0; i < ROOM_MAXROOMS; i++)
        if (Room[i].visible == 1 && Room[i].mesh) drawroom(device, i, true);

    // Creatures whose type's drawflags AND the creature draw mask equal 1.
    for (int i = 1; i < noofcreatures && i < CREATURE_MAXCREATURES; i++)
    {
        const int type = cc[i].type;
        if (type < 1 || type >= CREATURE_MAXTYPES || cc[i].room < 0 || cc[i].room >= ROOM_MAXROOMS ||
            Room[cc[i].room].visible <= 0 || (creaturestatics[type].drawflags & creaturedrawmask) != 1)
            continue;
        const int lod = CREATURE_draw(i, cx, cy);
        if (lod < 1 || lod > 3) continue;
        trace("DRAW_creaturemesh");
        if (device) DRAW_creaturemesh(device, CREATURE_lodmesh(type, lod), type);
        if (shadows > 0)
        {
            trace("DRAW_shadowmesh");
            if (device) DRAW_shadowmesh(device, &shadowstatic.mesh);
        }
    }
    if (drawcursors == 1 && noofcursors > 1) drawcursorpass(device, cx, cy);
    GAME_drawlevelobjects(device, cx, cy);
    if (drawblasts == 1) GAME_drawblasts(device, cx, cy);
}

void GAME_drawmenuscreen(Device3D* device, int cx, int cy)
{
    if (currentscreen > 0)
    {
        trace("PANEL_drawmenuscreen");
        if (gameimports.drawmenuscreen) gameimports.drawmenuscreen(device, cx, cy);
    }
    if (creaturepreview)
    {
        trace("creature preview");
        if (gameimports.drawpreviewbackdrop) gameimports.drawpreviewbackdrop(device, cx, cy);
        previewstep();
        cc[0].direction[2] += 4;
        if (cc[0].direction[2] > 4095) cc[0].direction[2] = 0;
        CREATURE_drawpreview(cx, cy);
        const int type = cc[0].type;
        if (device && type >= 1 && type < CREATURE_MAXTYPES)
            DRAW_creaturemesh(device, CREATURE_lodmesh(type, 1), type);
        if (gameimports.drawpreviewframe) gameimports.drawpreviewframe(device);
    }
}

void GAME_copystaticcolours()
{
    for (int i = 0; i < ROOM_MAXROOMS; i++)
        if (Room[i].visible > 0 && Room[i].mesh) LIGHT_copystaticcolours(Room[i].mesh);
    for (int i = 1; i < noofsceneryobjects && i < SCENERY_MAXOBJECTS; i++)
    {
        const int type = sceneryobjects[i].type;
        if (type >= 1 && type < SCENERY_MAXTYPES) LIGHT_copystaticcolours(&scenerystatics[type].mesh);
    }
    if (waypointmode)
        for (int i = 1; i < noofcursors && i < CURSOR_MAXCURSORS; i++)
        {
            const int type = cursors[i].type;
            if (type > 0 && type < CURSOR_MAXTYPES) LIGHT_copystaticcolours(&cursorstatics[type].mesh);
        }
}

void GAME_renderframe(Device3D* device, int cx, int cy)
{
    trace("TIMER_tick");
    TIMER_tick();
    trace("INPUT_processinput");
    if (gameimports.processinput) gameimports.processinput();
    if (networked >= 1)
    {
        // The networked frame takes over the rest of the frame.
        trace("NET_networkedframe");
        if (gameimports.networkedframe) gameimports.networkedframe(device, cx, cy);
        return;
    }

    if (gamerunning == 1) updateworld(cx, cy);

    trace("beginscene");
    if (device) PDEV_beginscene(device);
    if (currentscreen == 0)
    {
        GAME_setpassA();
        trace("GAME_renderworld A");
        GAME_renderworld(device, cx, cy);
        GAME_setpassB();
        trace("GAME_renderworld B");
        GAME_renderworld(device, cx, cy);
        trace("PANEL_drawoverlay");
        if (gameimports.drawoverlay) gameimports.drawoverlay(device, cx, cy);
    }
    else
        GAME_drawmenuscreen(device, cx, cy);
    trace("endscene");
    if (device) PDEV_endscene(device);
    if (debugtrace) LOG_printf("\n set render frame ");

    if (gamerunning == 1)
    {
        const Viewer& v = *localviewer();
        if (rand() % 100 == 0)
            SOUND_playat(ambientsounds[rand() & 7], 0, v.position[0], v.position[2], v.position[1], 0.8f);
        if (soundrequest)
        {
            SOUND_playat("data\\sounds\\parso.pcm", 0, v.position[0], v.position[2], v.position[1], 1.0f);
            soundrequest = 0;
        }
        for (int i = 1; i < noofcreatures && i < CREATURE_MAXCREATURES; i++)
            cc[i].saveddirection[2] = cc[i].direction[2];
    }

    trace("record");
    GAME_recordpath();
}
