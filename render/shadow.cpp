// shadow.cpp: storage of the shadow blob record.
#include "render/shadow.h"

ShadowStatic shadowstatic;
