// scenery.h: the moving scenery object record. First version: the fields of an instance in order,
// with the two the room-surface collision keeps (the speed before landing and the face the object
// rests on); the moving-scenery code adds the table and its routines.
#pragma once
#include <cstdint>

struct SceneryObject
{
    int32_t type;       // scenery type, -1 a dead instance
    int32_t spare1;     // set to 1 at creation
    int32_t spare2;     // set to 1 at creation
    float sparef;       // set to 1.0 at creation
    int32_t room;       // room the object is in
    float direction[3]; // unit direction of motion
    float bend[3];      // direction toward which gravity bends the motion
    float position[3];
    float previous[3];
    int32_t angles[3]; // roll, pitch, yaw
    float speed;
    float fall;
    float gravity;
    int32_t life;  // frames left; below 0 lives on without moving
    int32_t light; // dynamic light slot, -1 none
    // Kept by the room-surface collision.
    float previousspeed; // speed before the last landing
    int32_t face;        // face of the room mesh the object rests on or falls toward, -1 none
};
