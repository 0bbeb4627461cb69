// shadow.cpp: storage of the shadow blob record.
#include "core/shadow.h"

ShadowStatic shadowstatic;
