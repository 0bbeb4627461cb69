// glowlist.cpp: storage of the frame's glow list.
#include "game/glowlist.h"

GlowEntry glowlist[GLOW_MAX];
int noofglows;
