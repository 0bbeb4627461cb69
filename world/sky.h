// sky.h: the rooms' sky settings. The water values they carry are kept with the reflections that
// read them (render/tessellation.h).
#pragma once
#include "render/tessellation.h"
