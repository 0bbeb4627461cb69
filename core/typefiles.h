// typefiles.h: the scenery, blast and cursor definition files ("objects.txt" in the world's
// scenery folder, the shared "blasts.txt" and "cursors.txt") and the paths of the frame files of
// these types and of creature explode pieces.
#pragma once
#include <cstddef>
#include <cstdio>

// Read the three files into scenerystatics, blaststatics and cursorstatics (their meshes and
// texture handles untouched). A missing or short file gives no types and a warning; a count
// beyond the table is cut with a warning (every value of the file is still read in step).
void READ_sceneryobjects();
void READ_blaststatics();
void READ_cursorstatics();
// The same from a file already open (path used in warnings only).
void READ_sceneryobjectsfrom(FILE* f, const char* path);
void READ_blaststaticsfrom(FILE* f, const char* path);
void READ_cursorstaticsfrom(FILE* f, const char* path);

// Path builders (numbers in decimal). Each returns false and leaves the path empty when the type
// lies outside its table, the level is not 1 to 3 where one is needed, or the path does not fit.
// "data\World\<worldname>\scenery\asc\<name>.asc" and "...\scenery\msh\<name>.msh".
bool READ_sceneryascpath(int type, int frame, char* path, size_t size, int level);
bool READ_scenerymshpath(int type, int frame, char* path, size_t size, int level);
// plain 1: "data\objects\blasts\asc\<name><frame>.asc"; otherwise the level's folder
// "<name>near\", "<name>med\" or "<name>far\" between.
bool READ_blastascpath(int type, int frame, char* path, size_t size, int level, int plain);
// The same for a type of the given name (a table of another layout).
bool READ_blastascpath(const char* name, int frame, char* path, size_t size, int level, int plain);
// explode 1: "data\objects\creatures\explodes\<creature name>\<creature name><frame>.asc" of
// creature type `type`; otherwise READ_blastascpath with plain 0.
bool READ_explodeascpath(int type, int frame, char* path, size_t size, int level, int explode);
// "data\objects\cursors\asc\<name><frame>.asc".
bool READ_cursorascpath(int type, int frame, char* path, size_t size);
