// blasts.cpp: storage of the blast type table.
#include "core/blasts.h"

BlastStatics blaststatics[BLAST_MAXTYPES];
int noofblaststatics;
Blast blasts[BLAST_MAXBLASTS];
int noofblasts = 1;
