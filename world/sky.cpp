// sky.cpp: storage of the rooms' water values.
#include "world/sky.h"

float xwavenormal;
float zwavenormal;
float wavenormalstrength;
float ripplesize;
float ripplestrength;
float ripplegrow;
float rippleshrink;
