// blasts.cpp: storage of the blast type table.
#include "game/blasts.h"

BlastStatics blaststatics[BLAST_MAXTYPES];
int noofblaststatics;
Blast blasts[BLAST_MAXBLASTS];
