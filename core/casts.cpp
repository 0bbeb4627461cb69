// casts.cpp: storage of the cast tables; every record starts empty.
#include "core/casts.h"

namespace
{
struct EmptyCasts
{
    EmptyCasts()
    {
        for (auto& table : caststatics)
            for (CastStatics& c : table) c.type = -1;
    }
};
} // namespace

CastStatics caststatics[2][CAST_MAXCASTS];
TextureRecord* casticons[CAST_MAXICONS][2];
static EmptyCasts emptycasts;
