// sky.cpp: the rooms' sky settings.
#include "world/sky.h"
