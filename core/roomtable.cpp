// roomtable.cpp: storage of the room table.
#include "core/roomtable.h"

RoomRecord Room[ROOM_MAXROOMS];
int noofrooms = 0;
int noofroommeshes = 0;
