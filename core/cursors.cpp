// cursors.cpp: storage of the cursor type table.
#include "core/cursors.h"

CursorStatics cursorstatics[CURSOR_MAXTYPES];
int noofcursorstatics;

Cursor cursors[CURSOR_MAXCURSORS];
int noofcursors = 1;
WaypointSelection waypoint = {-1, 0, 1, 0, 0, {}, {}, {}, {-1, -1, -1}};
