// objectstatics.h: the level-load driver of the creature and scenery type meshes and their
// unload. Creature types get three animated levels of detail, read from their ".ms2" caches or
// built from per-frame ".asc" files and cached; scenery types get one mesh from their ".asc".
#pragma once
#include "core/mesh.h"

// Level stage C's creature part: the type files, the meshes, body parts and spheres, with the
// log line of each step.
void OBJECT_initcreaturestatics();
// The meshes of every creature type.
void OBJECT_getcreaturemeshinfo();
// Builds type n's level of detail lod from its frame files and writes its ".ms2".
void OBJECT_buildcreaturelevel(int n, int lod);
void OBJECT_freecreaturestatics();
void OBJECT_freecreaturemeshes();

// The scenery types of the world and their meshes.
void OBJECT_loadscenery();
void OBJECT_freescenery();
void OBJECT_getscenerymeshes();
void OBJECT_freescenerymeshes();
// Multiplies every vertex by 0.01.
void OBJECT_scalemesh(Mesh* mesh);

// Re-reads the creature types during play (the ResetDemo key) over the meshes already loaded.
// A type whose frames would outgrow its frame buffers, or a read that changes the number or the
// names of the types, keeps the values of the load, with a warning.
void OBJECT_rereadcreaturestatics();
