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
// Frees both tables (the level end).
void AIROUTE_free();

// The level's step: builds "AI.txt" when it cannot be opened, then reads it.
void AIROUTE_loadlevel();
// The build: numbers the AI points, rewrites every room's lists, links the points in sight and
// writes the routes to `path` (aside, then renamed). False when the file could not be written.
bool AIROUTE_build(const char* path);
// The routes from one origin (a room-object index) over the build's links: for every point
// reached, the shortest route's length (summed along the route) and its first hop, ties to the
// first hop first in table order. Fills row `origin` of the build's tables.
void AIROUTE_search(int origin);
// Reads "AI.txt" into the tables; records outside the table's range are skipped with a warning.
void AIROUTE_read(const char* path);

// The build's working tables, n x n by room-object index (n = noofroomobjects at the build).
extern float* aipointlinx;       // "linx": 0 when the two cannot see each other, else the distance
extern float* aipointdepths;     // "depths"
extern int* aipointvias;         // "vias": first hop, a room-object index
extern float* aipointbestdepths; // "bestdepths": best route length, AIROUTE_NONE for none
extern int aipointbuildsize;     // n
constexpr float AIROUTE_NONE = 100000000.0f;
