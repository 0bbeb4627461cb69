// airoutes.cpp: the AI-point header and route tables, the build of "AI.txt" and its read.
#include "game/airoutes.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/globals.h"
#include "core/mesh.h"
#include "core/oswin.h"
#include "core/roomtable.h"
#include "core/settings.h"
#include "game/airoute.h"
#include "game/roomobjects.h"
#include "game/start.h"
#include "platform/system.h"

// Works out which AI point to head for on the way from one point to another, and answers such
// lookups from tables. Loading a level reads the routes from a text file, after building that file
// if it cannot be opened. The build numbers the points, links pairs in line of sight, runs a
// shortest-path search from each point and writes the results. Its working tables are square,
// indexed by room object and freed before it returns, while the file and the lasting tables use
// point ids. Reading takes two passes, the first to size the tables and the second to fill them.
AiPointHeader* aipointheaders;
int noofaipointheaders;
AiPointRoute* aipointroutes;
int noofaipointroutes;
int noofaipointrecords;

// Here 0 means present, so the reader sets unused headers to -1 rather than to zero. The object
// test also rejects an id that the file has a record for but no room object carries.
bool AIROUTE_pointinuse(int id)
{
    if (!aipointheaders || id < 0 || id >= noofaipointheaders) return false;
    const AiPointHeader& h = aipointheaders[id];
    return h.present == 0 && h.object >= 0 && h.object < noofroomobjects;
}

// Scans the origin's own run of routes, first to first + count - 1, and answers with the first
// match. No header, no match and a run that leaves the route table all give -1, so a caller must
// check before using the result as an id.
int AIROUTE_via(int from, int to)
{
    if (!aipointheaders || from < 0 || from >= noofaipointheaders || aipointheaders[from].present != 0)
        return -1;
    const AiPointHeader& h = aipointheaders[from];
    for (int r = 0; r < h.count; r++)
    {
        const int k = h.first + r;
        if (!aipointroutes || k < 0 || k >= noofaipointroutes) break;
        if (aipointroutes[k].destination != to) continue;
        const int v = aipointroutes[k].via;
        return v >= 0 && v < noofaipointheaders ? v : -1; // a via outside the headers is no point
    }
    return -1;
}

void AIROUTE_free()
{
    if (aipointheaders) oswin_free(aipointheaders);
    if (aipointroutes) oswin_free(aipointroutes);
    // With the pointers null and the counts 0, later lookups answer false or -1 and a second call
    // frees nothing.
    aipointheaders = nullptr;
    aipointroutes = nullptr;
    noofaipointheaders = 0;
    noofaipointroutes = 0;
    noofaipointrecords = 0;
}

// These tables carry the build's state into AIROUTE_search. Cell (i, j) lies at i *
// aipointbuildsize + j, so the size must stay in step with the allocations.
float* aipointlinx;
float* aipointdepths;
int* aipointvias;
float* aipointbestdepths;
int aipointbuildsize;

namespace
{
bool isaipoint(int i)
{
    return i >= 0 && i < noofroomobjects && roomobjects[i].type == ROOMOB_AIPOINTTYPE;
}

template <typename T> T* table(const char* label, size_t count)
{
    // A count of 0 still asks for one element, so a world without routes gets a table and a null
    // result can be treated as a failed allocation.
    T* t = static_cast<T*>(oswin_malloc(label, sizeof(T) * (count ? count : 1)));
    return t;
}

void freebuild()
{
    // Each pointer is tested because the build also calls this before any table exists and when
    // only some of them could be made.
    for (void* p : {(void*)aipointlinx, (void*)aipointdepths, (void*)aipointvias, (void*)aipointbestdepths})
        if (p) oswin_free(p);
    aipointlinx = aipointdepths = aipointbestdepths = nullptr;
    aipointvias = nullptr;
    aipointbuildsize = 0;
}

bool skipstar(FILE* f)
{
    char token[FILE_TOKENSIZE];
    // Only a token that is exactly one star stops the scan. Everything before it is dropped, which
    // carries the reader's first pass over the route numbers it does not read.
    while (FILE_readtoken(f, token))
        if (token[0] == '*' && token[1] == 0) return true;
    return false;
}

bool readint(FILE* f, int* v)
{
    return FILE_readint(f, v);
}
} // namespace

void AIROUTE_search(int origin)
{
    const int n = aipointbuildsize;
    if (origin < 0 || origin >= n || !aipointlinx || !aipointbestdepths || !aipointvias) return;
    // Shortest routes by (length, first hop in table order), each node settled once.
    std::vector<float> dist((size_t)n, AIROUTE_NONE);
    std::vector<int> hop((size_t)n, -1);
    std::vector<char> done((size_t)n, 0);
    done[(size_t)origin] = 1;
    for (int j = 0; j < n; j++)
    {
        const float l = aipointlinx[(size_t)origin * n + j];
        // A length of 0 marks a pair without sight, and links at or above aipointlinklimit are not
        // used. The negated comparisons refuse a NaN length as well.
        if (j == origin || !isaipoint(j) || !(l > 0.0f) || !(l < aipointlinklimit)) continue;
        dist[(size_t)j] = l;
        hop[(size_t)j] = j;
    }
    for (;;)
    {
        int best = -1;
        // Picks the nearest reached point that is not settled, and on equal lengths the one with
        // the lower first hop. Links are positive, so no later path can shorten a settled point.
        for (int j = 0; j < n; j++)
            if (!done[(size_t)j] && hop[(size_t)j] >= 0 &&
                (best < 0 || dist[(size_t)j] < dist[(size_t)best] ||
                 (dist[(size_t)j] == dist[(size_t)best] && hop[(size_t)j] < hop[(size_t)best])))
                best = j;
        if (best < 0) break;
        done[(size_t)best] = 1;
        const float d = dist[(size_t)best];
        for (int k = 0; k < n; k++)
        {
            const float l = aipointlinx[(size_t)best * n + k];
            if (done[(size_t)k] || !isaipoint(k) || !(l > 0.0f) || !(l < aipointlinklimit)) continue;
            // With links 0-1 of 3, 1-2 of 4 and 0-2 of 10, all under the limit, point 2 starts at
            // 10 with hop 2. Settling point 1 offers 3 + 4 = 7, so point 2 takes length 7 and
            // inherits hop 1.
            const float c = d + l;
            if (hop[(size_t)k] < 0 || c < dist[(size_t)k] ||
                (c == dist[(size_t)k] && hop[(size_t)best] < hop[(size_t)k]))
            {
                dist[(size_t)k] = c;
                hop[(size_t)k] = hop[(size_t)best];
            }
        }
    }
    for (int j = 0; j < n; j++)
    {
        // Unreached points are left alone, so their cells keep the AIROUTE_NONE and -1 that the
        // build stored beforehand.
        if (j == origin || hop[(size_t)j] < 0) continue;
        aipointbestdepths[(size_t)origin * n + j] = dist[(size_t)j];
        aipointvias[(size_t)origin * n + j] = hop[(size_t)j];
    }
}

bool AIROUTE_build(const char* path)
{
    // 1-2: the AI points numbered in table order, and the numbers kept in every room's lists.
    int k = 0;
    // Ids are dense and differ from table indexes: if objects 4 and 9 are the AI points, they get
    // ids 0 and 1.
    for (int i = 0; i < noofroomobjects; i++)
        if (roomobjects[i].type == ROOMOB_AIPOINTTYPE) roomobjects[i].id = k++;
    for (int m = 0; m < noofroommeshes && m < MSH_MAXROOMMESHES; m++) ROOMOB_saveroomlists(m);

    // 3-4: the links.
    freebuild();
    const int n = noofroomobjects;
    const size_t nn = (size_t)n * (size_t)n;
    aipointbuildsize = n;
    aipointlinx = table<float>("linx", nn);
    aipointdepths = table<float>("depths", (size_t)n);
    if (!aipointlinx || !aipointdepths)
    {
        freebuild();
        return false;
    }
    FILE* sees = PSYS_fopen("c:\\testasc\\sees.txt", "wt");
    for (int i = 0; i < n; i++)
    {
        if (!isaipoint(i)) continue;
        const RoomObject& a = roomobjects[i];
        for (int j = 0; j < n; j++)
        {
            if (j == i || !isaipoint(j)) continue;
            const RoomObject& b = roomobjects[j];
            const int s = AIROUTE_lineofsight(a.position[0], a.position[1], a.position[2], b.position[0],
                                              b.position[1], b.position[2], a.room, b.room);
            const float dx = a.position[0] - b.position[0], dy = a.position[1] - b.position[1],
                        dz = a.position[2] - b.position[2];
            // Only cells between two different AI points are written. The search therefore has to
            // rule out other objects and the point itself before it relies on a length.
            aipointlinx[(size_t)i * n + j] = s ? std::sqrt(dx * dx + dy * dy + dz * dz) : 0.0f;
            if (sees) fprintf(sees, "* fromid %d toid %d = %d\n", a.id, b.id, s);
        }
    }
    if (sees) fclose(sees);

    // 5-7: the routes of every origin.
    aipointvias = table<int>("vias", nn);
    aipointbestdepths = table<float>("bestdepths", nn);
    if (!aipointvias || !aipointbestdepths)
    {
        freebuild();
        return false;
    }
    for (size_t e = 0; e < nn; e++)
    {
        // The search stores only what it reaches, so the whole table must hold the "no route"
        // values before the first search runs.
        aipointbestdepths[e] = AIROUTE_NONE;
        aipointvias[e] = -1;
    }
    for (int i = 0; i < n; i++)
        if (isaipoint(i)) AIROUTE_search(i);
    // The number of origins with at least one route is needed first, because it goes on the file's
    // opening line.
    int records = 0;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            if (aipointbestdepths[(size_t)i * n + j] != AIROUTE_NONE)
            {
                records++;
                break;
            }

    // 8: the file, written aside and renamed.
    FILE* f = PSYS_openaside(path, "wt");
    bool ok = f != nullptr;
    if (f)
    {
        fprintf(f, "NoOfFlags\t%d\n\n", records);
        for (int i = 0; i < n; i++)
        {
            int c = 0;
            for (int j = 0; j < n; j++) c += aipointbestdepths[(size_t)i * n + j] != AIROUTE_NONE;
            // A point that reaches nothing gets no record, and so its header stays unused after
            // the read.
            if (c == 0) continue;
            // Indexes become ids here. Point 0 reaching points 1 and 2, both by way of 1, gives a
            // star, 0, rf, 2 and then the pairs "1 1" and "2 1".
            fprintf(f, "*    %d    rf    %d    ", roomobjects[i].id, c);
            for (int j = 0; j < n; j++)
                if (aipointbestdepths[(size_t)i * n + j] != AIROUTE_NONE)
                    fprintf(f, "%d %d\t\t", roomobjects[j].id,
                            roomobjects[aipointvias[(size_t)i * n + j]].id);
            fprintf(f, "\n");
        }
        ok = PSYS_closeaside(f, path, true);
    }
    if (!ok) LOG_printf("\nWARNING : Cant write %s", path);
    // 9.
    freebuild();
    return ok;
}

void AIROUTE_read(const char* path)
{
    AIROUTE_free();
    int highest = 0;
    long routes = 0;
    FILE* f = FILE_opentext(path);
    char label[FILE_TOKENSIZE];
    auto valid = [](int v) { return v >= 0 && v < ROOMOB_MAXOBJECTS; };
    if (f)
    {
        FILE_readtoken(f, label);
        if (!readint(f, &noofaipointrecords)) noofaipointrecords = 0;
        while (skipstar(f))
        {
            int id = -1, count = -1;
            if (!readint(f, &id) || !FILE_readtoken(f, label) || !readint(f, &count)) break;
            if (!valid(id) || !valid(count)) continue;
            // Headers are indexed directly by id, so the highest id sets the table's size, gaps
            // included.
            if (id > highest) highest = id;
            routes += count;
        }
        fclose(f);
    }
    aipointheaders = table<AiPointHeader>("OswinAiHeader", (size_t)highest + 1);
    aipointroutes = table<AiPointRoute>("OswinAiData", (size_t)routes);
    if (!aipointheaders || !aipointroutes)
    {
        AIROUTE_free();
        return;
    }
    noofaipointheaders = highest + 1;
    // Until a record is read, each id counts as absent. Without a file, one such header remains
    // and lookups find nothing.
    for (int h = 0; h < noofaipointheaders; h++) aipointheaders[h] = AiPointHeader{-1, 0, 0, -1, {0, 0}};
    f = FILE_opentext(path);
    if (!f) return;
    // The second pass reads the file as the first did, its title and count included, so that it
    // meets the same records; a record the first pass did not size for is still refused.
    int ignored = 0;
    FILE_readtoken(f, label);
    readint(f, &ignored);
    int at = 0;
    while (skipstar(f))
    {
        int id = -1, count = -1;
        if (!readint(f, &id) || !FILE_readtoken(f, label) || !readint(f, &count)) break;
        if (!valid(id) || !valid(count) || id >= noofaipointheaders)
        {
            LOG_printf("\n WARNING : %s: a record of id %d with %d routes is skipped", path, id, count);
            continue;
        }
        // The routes first: a record the file cuts short is not kept.
        bool whole = at + count <= routes;
        for (int r = 0; r < count && whole; r++)
            if (!readint(f, &aipointroutes[at + r].destination) || !readint(f, &aipointroutes[at + r].via))
                whole = false;
        // Leaving before `at` moves on keeps a truncated record's routes out of the final count,
        // and its header untouched.
        if (!whole) break;
        AiPointHeader& h = aipointheaders[id];
        h = AiPointHeader{0, count, at, -1, {0, 0}};
        at += count;
        // Ties the id to the room object that carries it; if several do, the last one wins. With
        // none, object stays -1 and AIROUTE_pointinuse answers false, though AIROUTE_via can still
        // find the routes.
        for (int i = 0; i < noofroomobjects; i++)
            if (roomobjects[i].type == ROOMOB_AIPOINTTYPE && roomobjects[i].id == id)
            {
                h.object = i;
                if (aitrace) LOG_printf("\n\t\t\t\t\t\t\t\tAI header %d set to %d", id, i);
            }
        if (h.object == -1 && aitrace)
            LOG_printf("\n**********WARNING************* Can't find an AI point with ID %d", id);
    }
    noofaipointroutes = at;
    fclose(f);
}

void AIROUTE_loadlevel()
{
    const std::string path = std::string("data\\World\\") + worldname + "\\AI.txt";
    FILE* f = FILE_opentext(path.c_str());
    if (f)
        fclose(f);
    else
        AIROUTE_build(path.c_str());
    // The read runs even after a failed build, since it also frees the previous tables and sets up
    // empty ones when there is no file.
    AIROUTE_read(path.c_str());
}
