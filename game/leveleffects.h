// leveleffects.h: the level's own per-frame routine (its clocks, the room-object routines, the
// clouds, the pulsing surfaces, rain round the player's creature, the thunder after a flash) and
// the draw of the level's objects inside the world pass.
#pragma once

struct Device3D;

extern int pulsephase; // runs faster as the possessed creature's life falls; read by the panel

// Once a frame of play, after the cursors.
void GAME_updatelevel();
// In both world passes: the room objects, then (opaque pass only) the cloud layer while the
// current room shows clouds and there is one.
void GAME_drawlevelobjects(Device3D* device, int cx, int cy);
