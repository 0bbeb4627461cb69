// gen_worlds.h: the sample worlds every content generator writes files for.
#pragma once

// "Start New Game" opens the first; the menu auto-accept setting loads the second.
static const char* const GEN_WORLDS[] = {"OLDMOGALATH", "GORIKA"};
static const int GEN_NWORLDS = 2;
