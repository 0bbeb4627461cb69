// cursors.cpp: storage of the cursor type table.
#include "game/cursors.h"

CursorStatics cursorstatics[CURSOR_MAXTYPES];
int noofcursorstatics;

Cursor cursors[CURSOR_MAXCURSORS];
WaypointSelection waypoint;
