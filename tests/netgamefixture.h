// netgamefixture.h: the machine of a network game as the networked frame's tests set it up and
// leave it: the scripted session service in place, one room in sight (room 0) with the given
// mesh, empty creature, blast and light tables (slot 0 of each kept as the unused one), this
// machine player `player` of `player` players in play with the free camera.
#pragma once
#include "core/blasts.h"
#include "core/creatures.h"
#include "core/globals.h"
#include "core/maths.h"
#include "core/roomtable.h"
#include "core/viewer.h"
#include "net/connection.h"
#include "net/messages.h"
#include "tests/fakeservice.h"
#include "world/light.h"

inline void NETGAME_enter(Mesh* roommesh, int player)
{
    MATHS_buildsintable();
    fake::reset();
    NET_service = fake::service;
    NET_resetmessages();
    DPInfo.dp = fake::cookie(1);
    for (int i = 0; i < ROOM_MAXROOMS; i++) Room[i] = RoomRecord{};
    Room[0].mesh = roommesh;
    Room[0].visible = 1;
    noofrooms = 1;
    currentroom = 0;
    for (Creature& c : cc) c = Creature{}, c.type = -1;
    noofcreatures = 1;
    for (Blast& b : blasts) b = Blast{}, b.type = -1;
    noofblasts = 1;
    for (DynamicLight& l : dynlight) l = DynamicLight{};
    networked = player;
    playerno = player;
    gamerunning = 1;
    levelstartflag = 0;
    currentscreen = nextscreen = 0;
    viewer[player] = Viewer{};
    viewer[player].follow = 0; // the free camera: the viewer stays where it is
}

// Back to a single player game with no session, no rooms and empty tables; the viewer of
// `player` cleared.
inline void NETGAME_leave(int player)
{
    DPInfo.dp = nullptr;
    DPInfo.ishost = 0;
    DPInfo.dpidPlayer = 0;
    NET_service = NET_sessionservice;
    NET_resetmessages();
    for (int i = 0; i < ROOM_MAXROOMS; i++) Room[i] = RoomRecord{};
    noofrooms = 0;
    for (Creature& c : cc) c = Creature{};
    noofcreatures = 1;
    for (Blast& b : blasts) b = Blast{}, b.type = -1;
    noofblasts = 1;
    networked = 0;
    playerno = 1;
    gamerunning = 0;
    levelstartflag = 1;
    if (player >= 0 && player < 16) viewer[player] = Viewer{};
}
