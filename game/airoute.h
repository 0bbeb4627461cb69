// airoute.h: the line-of-sight test between two points of the level's rooms, used by the AI
// sight test and the routes between AI points.
#pragma once

// 1 when the segment from (x1, y1, z1) in room a to (x2, y2, z2) in room b crosses no face of the
// rooms visible from a (only room a's faces when a equals b), and room b is visible from a;
// else 0. Leaves the rooms' visibility classes as marked from room a; `currentroom` is kept.
int AIROUTE_lineofsight(float x1, float y1, float z1, float x2, float y2, float z2, int a, int b);
