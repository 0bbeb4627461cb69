// cursors.cpp: storage of the cursor type table.
#include "core/cursors.h"

CursorStatics cursorstatics[CURSOR_MAXTYPES];
int noofcursorstatics;

Cursor cursors[CURSOR_MAXCURSORS];
WaypointSelection waypoint;
