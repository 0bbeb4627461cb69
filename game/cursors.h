// cursors.h: cursor instances and the waypoint command. Cursors are small animated markers in the
// world: one per room light (type 1) and those of the waypoint command (type 2): the selecting
// cursor the mouse steers, and the anchor and two corner cursors of a drag. A drag spreads a
// rectangle aligned with the view from the anchor to the selecting cursor; the creatures inside
// are selected and a later press sends them to the selecting cursor.
#pragma once
struct Mesh;
struct Float3;

// Level-load stage B: reads "cursors.txt" and every type's frame meshes.
void CURSOR_loadtypes();
void CURSOR_loadmeshes();
// Frees the type meshes and frame buffers; the cursors of the level go with them (every slot
// freed, the count kept).
void CURSOR_freetypes();
// No drag, no selection, count 0, the drag's cursors counted as made; no selecting cursor.
void CURSOR_resetwaypoint();

// Returns the new slot, or -1: a full table, a type outside 1 to noofcursorstatics, or a type
// whose frame rate is below 1.
int CURSOR_create(int type, int room, const float position[3], const int angles[3]);
void CURSOR_remove(int slot);
void CURSOR_update(int slot);
// Once a frame: the drag's cursors, every cursor's update, the selection.
void CURSOR_updateall();

// The selecting cursor's slot: the one kept when it still holds it, else a new type-2 cursor at
// the local viewer in the current room. -1 when none can be made.
int CURSOR_makeselecting();
// Puts the selecting cursor 25 above the nearest point of the current room straight ahead of the
// local viewer. Returns the index of that hit among the hits, -1 when nothing was hit.
int CURSOR_aim();
void CURSOR_placecorners();
void CURSOR_selectcreatures();
// Every selected creature takes the selecting cursor's position as its target and faces it.
void CURSOR_sendselected();

// Fills the type's draw mesh with the cursor's frame, blended and scaled.
void CURSOR_framevertices(Mesh* mesh, const Float3* meshverts, int slot);
