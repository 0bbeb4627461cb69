// castrings.cpp: storage of the cast rings; both start empty with no ring shown.
#include "core/castrings.h"

int ringmode;
CastRing spellring;
CastRing creaturering;
