// rooms.h: the room routines over the room table (core/roomtable.h). Every room lives in its own
// frame: a point crosses from room A to room B by adding (B's portal centre - A's portal centre).
// This module reads the per-room portal files and the world's "roomlink.txt", and each frame places
// the local viewer in the rooms one and two portals away.
#pragma once
#include <cstdint>
#include "core/roomtable.h"

struct Mesh;
struct Viewer;

// Reads the room's portal file "data\World\<world>\portal\<name>portal.asc" into the mesh's
// portals and noofportals; sets currentroom to 0. A missing file gives no portals.
void ROOM_readportals(Mesh* mesh, int roomno);
// Multiplies the x coordinate of every portal corner by scale.
void ROOM_scaleportals(Mesh* mesh, float scale);
// Clears visible, mesh and the link fields of all 100 records.
void ROOM_clearlinks(RoomRecord* rooms);
// Clears the links, reads "roomlink.txt" and fills every room's portalinfo.
void ROOM_linkrooms(Mesh* meshes, RoomRecord* rooms);
// Fills every linked room's portalinfo from its mesh's portals: the angles relative to the room
// and the centres turned by the room's negated angles. The last step of ROOM_linkrooms; called
// alone by loaders that read the links themselves.
void ROOM_placeportalinfo(RoomRecord* rooms);
// Reads "data\World\<world>\portal\roomlink.txt"; bad entries are logged and skipped.
void ROOM_readroomlink(Mesh* meshes, RoomRecord* rooms);
// Places the viewer in the current room and the rooms one and two portals away.
void ROOM_placeneighbours(RoomRecord* rooms, Viewer* v);
// Places the viewer in the room behind slot `slot` of room `room`, less `offset`.
void ROOM_placeneighbour(RoomRecord* rooms, Viewer* v, int room, int slot, const float offset[3]);
