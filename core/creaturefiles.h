// creaturefiles.h: the creature definition files. The world's "creature.txt" lists the creature
// types; each type's own file "data\objects\creatures\<name>.txt" gives its values and its
// animation table. Both are read into `creaturestatics` at level load, before the meshes.
#pragma once
#include <cstddef>
#include <cstdio>

// Reads "data\World\<worldname>\creature.txt" and every type's definition file. A missing or
// short file, or a type count below 0, gives no types (noofcreaturestatics 0) and a warning;
// more than 9 types are cut to 9. The meshes and frame buffers of the records are not touched.
void READ_creaturestatics();
// Reads type n's definition file into creaturestatics[n] (its name set) and returns the sum of
// its animations' frame counts, or -1 (a warning logged) when the file is missing or short.
int READ_creaturedefinition(int n);
// Reads type n's definition from a file already open; the same result.
int READ_creaturedefinitionfrom(int n, FILE* f, const char* path);

// Frame k (1 to T, across the type's animations) of type n at level of detail lod (1 "600",
// 2 "300", 3 "150"): "data\objects\creatures\asc\<name><lod>\<name><anim><frame>.asc".
// Returns false (path empty) when k lies outside the type's frames or the path does not fit.
bool READ_creatureanimascpath(int n, int k, char* path, size_t size, int lod);

// The class and kind words of a definition file (compared ignoring case); 0 when unknown.
int READ_classword(const char* word);
int READ_kindword(const char* word);
