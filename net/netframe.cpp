// netframe.cpp: the networked frame in its fixed order: the joined machine's applies, the host's
// world update and state messages, every machine's camera, room visibility, room preparation and
// drawing, and the per-frame records. With GW_STATEDUMP set, every frame also writes where each
// creature stands, for tests that compare machines.
#include "net/netframe.h"

#include <cstdio>
#include <cstdlib>

#include "core/blasts.h"
#include "core/creatures.h"
#include "core/cursors.h"
#include "core/globals.h"
#include "core/oswin.h"
#include "core/roomtable.h"
#include "core/timer.h"
#include "core/viewer.h"
#include "core/scenery.h"
#include "core/settings.h"
#include "core/shadow.h"
#include "game/blast.h"
#include "game/camera.h"
#include "game/creatureanim.h"
#include "game/creatureupdate.h"
#include "game/cursors.h"
#include "game/frame.h"
#include "game/leveleffects.h"
#include "game/movingscenery.h"
#include "game/roomobjects.h"
#include "game/gameimports.h"
#include "net/connection.h"
#include "net/messages.h"
#include "platform/device3d.h"
#include "platform/system.h"
#include "render/draw.h"
#include "render/gametextures.h"
#include "render/pipeline.h"
#include "render/sound.h"
#include "world/light.h"
#include "world/rooms.h"
#include "world/spheres.h"
#include "world/visibility.h"

namespace
{
FILE* statedump = nullptr;
bool statedumpread = false;

// One line per creature of type above 0, with the position as a creature state carries it.
void dumpstates()
{
    if (!statedumpread)
    {
        statedumpread = true;
        if (const char* path = std::getenv("GW_STATEDUMP")) statedump = std::fopen(path, "w");
    }
    if (!statedump) return;
    for (int i = 1; i < noofcreatures && i < CREATURE_MAXCREATURES; i++)
        if (cc[i].type > 0)
            std::fprintf(statedump, "%d %d %d %d %.3f %.3f %.3f\n", PSYS_stepcount(), i, cc[i].type,
                         cc[i].room, (double)(float)cc[i].position[0], (double)(float)cc[i].position[1],
                         (double)(float)cc[i].position[2]);
    std::fflush(statedump);
}

Viewer* localviewer()
{
    int p = playerno;
    return &viewer[p >= 0 && p < MAXVIEWERS ? p : 1];
}
} // namespace

void NET_networkedframe(Device3D* device, int cx, int cy)
{
    Viewer* v = localviewer();
    int p = playerno >= 0 && playerno < MAXVIEWERS ? (int)playerno : 1;
    bool inlevel = gamerunning == 1;
    bool host = DPInfo.ishost;

    // 1. A joined machine shows what the host sent.
    if (!host)
    {
        NET_applyblastevents();
        NET_applycreaturestates();
        NET_applyblaststates();
    }
    // 2. Every blast turns to the viewer.
    for (int i = 1; i < noofblasts && i < BLAST_MAXBLASTS; i++)
        if (blasts[i].type >= 0) BLAST_orient(i);

    // 3. The host runs the world and tells the others: the gestures the others sent first.
    if (host && inlevel)
    {
        NET_applygesture();
        SPHERE_updatespheres();
        for (int i = 1; i < noofcreatures && i < CREATURE_MAXCREATURES; i++)
            if (cc[i].type > 0) CREATURE_update(i);
        BLAST_updateall();
        LIGHT_agedynamic();
        NET_sendcreaturestates();
        NET_sendblaststates();
        NET_sendlightstates();
    }
    dumpstates();

    if (inlevel)
    {
        // 4. Every machine: the moving scenery, the cursors and the level effects, which also
        // run the room objects' routines.
        OBJECT_updatemovingobjects();
        CURSOR_updateall();
        GAME_updatelevel();
        // 5. Thrust.
        if (thrust != 0.0f) MOVE_thrust(v, thrust);
        thrust = 0.0f;
        // 6. Static colours of the rooms in sight, of the live moving scenery's types and, while
        // the cursors are shown (waypoint mode, as in the single-player frame), of their types.
        GAME_copystaticcolours();
        // 7. The camera.
        CAMERA_update(v, &viewerstart[p]);
    }
    // 8. The rest of the frame sees the time since the camera, close to 0. The panel is the
    // exception (step 17): its message timers must run down with the frame's time, as alone, or
    // a timed message would stay up for good.
    const float frameticksofframe = frameticks, tickfractionofframe = tickfraction;
    TIMER_tick();
    if (inlevel)
    {
        // 9. Room visibility and neighbour placement; the room textures follow the rooms in sight.
        ROOM_portalsonscreen(Room, v, (float)cx, (float)cy);
        ROOM_markvisiblerooms(Room, v);
        ROOM_placeneighbours(Room, v);
        if (TEX_visibleroomschanged()) TEX_refreshroomtextures();
        // 10. The rooms in sight through the vertex pipeline.
        for (int i = 0; i < ROOM_MAXROOMS; i++)
        {
            Mesh* mesh = Room[i].mesh;
            if (Room[i].visible <= 0 || !mesh) continue;
            PIPE_viewtransform(mesh, v);
            GAME_selectfaces(mesh);
            LIGHT_applydynamic(mesh, i);
            PIPE_setlitcolours(mesh);
            PIPE_projectwithextras((float)cx, (float)cy, mesh);
        }
    }

    // 11 to 18. The scene: the menu screen while one is up, else the world and the panel, in one
    // pass of the opaque faces and every object.
    if (device) PDEV_beginscene(device);
    if (currentscreen > 0)
        GAME_drawmenuscreen(device, cx, cy);
    else if (inlevel)
    {
        GAME_setpassA();
        // 12. Moving scenery objects.
        GAME_drawmovingscenery(device, cx, cy);
        // 13. Rooms, farthest class first.
        for (int vis = 3; vis >= 1; vis--)
            for (int i = 0; i < ROOM_MAXROOMS; i++)
                if (Room[i].visible == vis && Room[i].mesh && device) DRAW_roommesh(device, Room[i].mesh, i);
        // 14. Creatures in the rooms in sight, with their shadows.
        for (int i = 1; i < noofcreatures && i < CREATURE_MAXCREATURES; i++)
        {
            const int type = cc[i].type, room = cc[i].room;
            if (type < 1 || type >= CREATURE_MAXTYPES || room < 0 || room >= ROOM_MAXROOMS ||
                Room[room].visible <= 0)
                continue;
            const int lod = CREATURE_draw(i, cx, cy);
            if (lod < 1 || lod > 3 || !device) continue;
            DRAW_creaturemesh(device, CREATURE_lodmesh(type, lod), type);
            if (shadows > 0) DRAW_shadowmesh(device, &shadowstatic.mesh);
        }
        // 15. The level's objects: room objects and clouds.
        GAME_drawlevelobjects(device, cx, cy);
        // 16. Blasts, last listed first, in the network game's colours.
        GAME_drawblasts(device, cx, cy, true);
        // 17. The panel, on the frame's time.
        if (gameimports.drawoverlay)
        {
            const float ticks = frameticks, fraction = tickfraction;
            frameticks = frameticksofframe;
            tickfraction = tickfractionofframe;
            gameimports.drawoverlay(device, cx, cy);
            frameticks = ticks;
            tickfraction = fraction;
        }
    }
    if (device) PDEV_endscene(device);

    if (inlevel)
    {
        // 19. The cursor sounds: the cursor routines have none to play (a type's sound is read
        // and kept).
        // 20. Now and then an ambient sound, and 21. the requested sound, at the local viewer.
        if (rand() % 100 == 0)
            SOUND_playat(ambientsounds[rand() & 7], 0, v->position[0], v->position[2], v->position[1], 0.8f);
        if (soundrequest)
            SOUND_playat("data\\sounds\\parso.pcm", 0, v->position[0], v->position[2], v->position[1], 1.0f);
    }
    soundrequest = 0;
    // 22. Saved yaws.
    for (int i = 1; i < noofcreatures && i < CREATURE_MAXCREATURES; i++)
        cc[i].saveddirection[2] = cc[i].direction[2];
    // 23. The input again.
    if (gameimports.processinput) gameimports.processinput();
    // 24. The trace log is complete on disk; and the viewer's line, as every frame writes it.
    LOG_flush();
    GAME_recordpath();
}
