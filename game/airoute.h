// airoute.h: the line-of-sight test between two points of the level's rooms, used by the AI
// sight test and the routes between AI points.
#pragma once

#include "core/roomtable.h"

// The sight classes of the rooms from room a, by the links alone: a 1, its linked rooms 2, the
// rooms behind links of depth 2 or more 3, every other room 0.
extern int sightclass[ROOM_MAXROOMS];
void AIROUTE_sightclasses(int a);

// 1 when the segment from (x1, y1, z1) in room a to (x2, y2, z2) in room b crosses no face of the
// rooms of a sight class from a (only room a's faces when a equals b), and room b has a class;
// else 0. The rooms' `visible` states and `currentroom` are left as they were. A room whose mesh
// has its face tree (world/facetree.h) has only the faces whose boxes the segment meets tested.
int AIROUTE_lineofsight(float x1, float y1, float z1, float x2, float y2, float z2, int a, int b);
// The same test trying every face of those rooms, whatever face trees their meshes have.
int AIROUTE_lineofsighteveryface(float x1, float y1, float z1, float x2, float y2, float z2, int a, int b);
