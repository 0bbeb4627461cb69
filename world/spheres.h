// spheres.h: the collision spheres of creatures. Each creature type carries up to 50 spheres
// anchored to vertices of its body; every frame they follow the animation, push overlapping
// creatures apart, deal attacks, and take the hits of blasts.
#pragma once

// Reads "<name>col.txt" and "<name>col.asc" of every creature type (after its meshes).
void SPHERE_getshpereinfo();
// Reads the sphere files of one type from the given paths; a missing file leaves it no spheres.
void SPHERE_readtype(int type, const char* txtpath, const char* ascpath);
// Once a frame after the creatures move: places the spheres and tests every pair in a room.
void SPHERE_updatespheres();
// 1 when the point of blast b hits one of creature c's spheres (the hit is applied), else 0.
int SPHERE_blasthitcreature(int b, int c, const float point[3]);
// The hit radius of a blast type: the largest extent of its frame 1.
float SPHERE_blastradius(int type);
