// gameimports.cpp: the table of game/'s calls up the stack, empty until the layers are connected.
#include "game/gameimports.h"

GameImports gameimports;
