// globals.cpp: storage of the game's shared scalars.
#include "game/globals.h"

char worldname[64];
int currentroom;
int playerno = 1;
int networked;
std::atomic<int> menustate{1};
int currentscreen;
int nextscreen;
int gamerunning;
float worldscale = 1.0f;
