// visibility.h: which rooms are seen each frame (the current room, the rooms behind its portals
// that show on screen and, behind see-through-depth-2 links, one step further), room entry, and
// the crossing of portals by the viewer, creatures and blasts.
#pragma once
#include "world/rooms.h"

// Screen test of the current room's portals; cx, cy are half the viewport size in pixels.
void ROOM_portalsonscreen(RoomRecord* rooms, Viewer* v, float cx, float cy);
// Turns the screen-test result into visibility classes 1 to 3.
void ROOM_markvisiblerooms(RoomRecord* rooms, Viewer* v);
// Makes room n current and refreshes visibility and the loaded room textures.
void ROOM_enterroom(int n);
// Tests the viewer's move from q to p against the portals of `room` (the room being left); on a
// crossing moves the local viewer and its viewerstart into the new room and returns the slot,
// else -1.
int ROOM_viewercrossing(RoomRecord* room, const float p[3], const float q[3]);
// Tests an object's move from q to p in room `roomno`; on a crossing adds the centre difference
// to p and q, stores the new room in *newroom and returns 1, else -1.
int ROOM_objectcrossing(int roomno, float p[3], float q[3], int* newroom);
// The carrying step of a crossing: adds the difference of the two centres of portal slot k of
// `room` and the portal it links to onto p and q; false (points unchanged) without a link.
bool ROOM_movepointsthroughportal(const RoomRecord* room, int k, float p[3], float q[3]);
// The screen test of one portal from its four projected corners (screen x, y and depth
// d = 1 - 1/z): 1 when a corner is on screen or the quad straddles the w x h screen, 0 when it
// does not or lies wholly behind the eye.
int ROOM_portalshows(const float pts[4][3], float w, float h);
