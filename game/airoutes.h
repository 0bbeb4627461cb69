// airoutes.h: the routes between AI points (the room objects of the AI-point type): the build of
// "AI.txt" when the world has none, its read into the header and route tables, and the free.
#pragma once
#include <cstdint>

// One AI point by id.
struct AiPointHeader
{
    int32_t present; // 0 when "AI.txt" has a record for this id, -1 otherwise
    int32_t count;   // routes of the point
    int32_t first;   // index of its first route in aipointroutes
    int32_t object;  // index in roomobjects of the point with this id, -1 none
    int32_t spare[2];
};

// One route of a point: the destination id and the id of the first point to head for.
struct AiPointRoute
{
    int32_t destination;
    int32_t via;
};

extern AiPointHeader* aipointheaders; // "OswinAiHeader", ids 0 to noofaipointheaders - 1
extern int noofaipointheaders;
extern AiPointRoute* aipointroutes; // "OswinAiData"
extern int noofaipointroutes;
extern int noofaipointrecords; // origin records of "AI.txt"

// True when the id has a header in use with a room object.
bool AIROUTE_pointinuse(int id);
// The via of the first route of point `from` toward `to`, or -1.
int AIROUTE_via(int from, int to);
// Frees both tables.
void AIROUTE_free();
