// worldimports.cpp: the table of world/'s calls up the stack, empty until the layers are connected.
#include "world/worldimports.h"

WorldImports worldimports;
