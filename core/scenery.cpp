// scenery.cpp: storage of the scenery type table.
#include "core/scenery.h"

SceneryType scenerystatics[SCENERY_MAXTYPES];
int noofscenerystatics;
