// creatureupdate.h: the per-frame creature update (death, timing, movement with gravity and room
// collision, angles, behaviour and the animation step) and the preparation of a creature's mesh
// for drawing at its level of detail.
#pragma once
#include "core/mesh.h"

void CREATURE_update(int c);
// Movement, room collision, portal crossing and speed decay.
void CREATURE_move(int c);
void CREATURE_updateangles(int c);
// Prepares the creature's mesh; returns the level of detail (1 to 3) or 0 when not drawn.
int CREATURE_draw(int c, int cx, int cy);
int CREATURE_onscreen(int c, int cx, int cy);
int CREATURE_lod(int c);
// The resource screen's preview of slot 0, its level-1 mesh prepared.
void CREATURE_drawpreview(int cx, int cy);
// The mesh of a creature type's level of detail, null outside the table.
Mesh* CREATURE_lodmesh(int type, int lod);
