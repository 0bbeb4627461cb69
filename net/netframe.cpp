// netframe.cpp: the networked frame in its fixed order: the joined machine's applies, the host's
// world update and state messages, every machine's camera, room visibility, room preparation and
// drawing, and the per-frame records. With GW_STATEDUMP set, every frame also writes where each
// creature stands, for tests that compare machines.
#include "net/netframe.h"

#include <cstdio>
#include <cstdlib>

#include "core/creatures.h"
#include "core/globals.h"
#include "core/oswin.h"
#include "core/roomtable.h"
#include "core/timer.h"
#include "core/viewer.h"
#include "game/camera.h"
#include "game/frame.h"
#include "net/connection.h"
#include "net/messages.h"
#include "platform/device3d.h"
#include "platform/system.h"
#include "render/draw.h"
#include "render/gametextures.h"
#include "render/pipeline.h"
#include "world/light.h"
#include "world/rooms.h"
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

void NET_resetstatedump()
{
    if (statedump) std::fclose(statedump);
    statedump = nullptr;
    statedumpread = false;
}

void NET_networkedframe(Device3D* device, int cx, int cy)
{
    Viewer* v = localviewer();
    int p = playerno >= 0 && playerno < MAXVIEWERS ? (int)playerno : 1;
    bool inlevel = gamerunning == 1;

    // 1. A joined machine shows what the host sent.
    if (!DPInfo.ishost)
    {
        NET_applyblastevents();
        NET_applycreaturestates();
        NET_applyblaststates();
    }
    // 2. Every blast turns to the viewer here when the blast routines land.

    // 3. The host runs the world and tells the others.
    if (DPInfo.ishost && inlevel)
    {
        NET_applygesture();
        // The collision spheres follow their creatures, every live creature is updated and the
        // blasts move here when those routines land.
        LIGHT_agedynamic();
        NET_sendcreaturestates();
        NET_sendblaststates();
        NET_sendlightstates();
    }
    dumpstates();
    // 4. The moving scenery, the cursors and the level effects run here when they land.

    if (inlevel)
    {
        // 5. Thrust.
        if (thrust != 0.0f) MOVE_thrust(v, thrust);
        thrust = 0.0f;
        // 6. Static colours of the rooms in sight (and of moving scenery and cursors, when they land).
        for (int i = 0; i < ROOM_MAXROOMS; i++)
            if (Room[i].visible > 0 && Room[i].mesh) LIGHT_copystaticcolours(Room[i].mesh);
        // 7. The camera.
        CAMERA_update(v, &viewerstart[p]);
    }
    // 8. The rest of the frame sees the time since the camera, close to 0.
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
            PIPE_cleargroupcounts(mesh);
            LIGHT_applydynamic(mesh, i);
            PIPE_setlitcolours(mesh);
            PIPE_projectwithextras((float)cx, (float)cy, mesh);
        }
    }

    // 11 to 18. The scene: the menu screen while one is up, else the world and the panel.
    if (device) PDEV_beginscene(device);
    if (currentscreen > 0)
    {
        // The menu screen is drawn here as the single-player frame draws it, when the menu
        // screens' drawing lands.
    }
    else if (inlevel && device)
    {
        // 12. Moving scenery objects are drawn here when they land.
        // 13. Rooms, farthest class first.
        for (int vis = 3; vis >= 1; vis--)
            for (int i = 0; i < ROOM_MAXROOMS; i++)
                if (Room[i].visible == vis && Room[i].mesh) DRAW_roommesh(device, Room[i].mesh, i);
        // 14 to 17. Creatures with their shadows, the level's objects, blasts and the panel are
        // drawn here when they land.
    }
    if (device) PDEV_endscene(device);

    // 19 to 21. The cursor sounds, the ambient sounds and the requested sound play here when the
    // sound bank lands; the request is used up all the same.
    soundrequest = 0;
    // 22. Saved yaws.
    for (int i = 1; i < noofcreatures && i < CREATURE_MAXCREATURES; i++)
        cc[i].saveddirection[2] = cc[i].direction[2];
    // 23. The input again.
    if (GAME_inputhook) GAME_inputhook();
    // 24. The trace log is complete on disk; and the viewer's line, as every frame writes it.
    LOG_flush();
    GAME_recordpath();
}
