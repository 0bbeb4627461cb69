// airoutes.cpp: the AI-point header and route tables, the build of "AI.txt" and its read.
#include "game/airoutes.h"

#include "core/oswin.h"
#include "game/roomobjects.h"

AiPointHeader* aipointheaders;
int noofaipointheaders;
AiPointRoute* aipointroutes;
int noofaipointroutes;
int noofaipointrecords;

bool AIROUTE_pointinuse(int id)
{
    if (!aipointheaders || id < 0 || id >= noofaipointheaders) return false;
    const AiPointHeader& h = aipointheaders[id];
    return h.present == 0 && h.object >= 0 && h.object < noofroomobjects;
}

int AIROUTE_via(int from, int to)
{
    if (!aipointheaders || from < 0 || from >= noofaipointheaders || aipointheaders[from].present != 0)
        return -1;
    const AiPointHeader& h = aipointheaders[from];
    for (int r = 0; r < h.count; r++)
    {
        const int k = h.first + r;
        if (!aipointroutes || k < 0 || k >= noofaipointroutes) break;
        if (aipointroutes[k].destination == to) return aipointroutes[k].via;
    }
    return -1;
}

void AIROUTE_free()
{
    if (aipointheaders) oswin_free(aipointheaders);
    if (aipointroutes) oswin_free(aipointroutes);
    aipointheaders = nullptr;
    aipointroutes = nullptr;
    noofaipointheaders = 0;
    noofaipointroutes = 0;
    noofaipointrecords = 0;
}
