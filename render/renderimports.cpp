// renderimports.cpp: the table of render/'s calls up the stack, empty until the layers are connected.
#include "render/renderimports.h"

RenderImports renderimports;
