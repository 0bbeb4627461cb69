// portal.h: the Portal record, a quad in a room mesh's own frame through which the room joins
// another room. A room mesh holds up to ROOM_MAXPORTALS of them; a room's `portalinfo` reuses the
// same record for its per-slot link data. Kept apart from rooms.h so the mesh header can hold the
// array by value without pulling in the room table.
#pragma once
#include <cstdint>

constexpr int ROOM_MAXPORTALS = 10; // portals per room mesh and link slots per room

struct Portal
{
    int32_t angles[3];       // roll, pitch, yaw; roll and pitch 0, yaw the first triangle's heading
                             // (in a room's portalinfo: relangles, the angles relative to the room)
    float centre[3];         // mean of the four corners (in portalinfo: placedcentre, turned by the
                             // room's negated angles)
    float corners[4][3];     // the four corner positions
    int32_t triangles[2][3]; // two triangles of corner numbers 0 to 3
    char objectname[64];     // portal object name, used only in a room's portalinfo
    int32_t depth;           // see-through depth of the link (1 or 2), used only in portalinfo
};
