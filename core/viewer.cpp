// viewer.cpp: storage of the viewer tables.
#include "core/viewer.h"

Viewer viewer[MAXVIEWERS];
Viewer viewerstart[MAXVIEWERS];
