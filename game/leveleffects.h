// leveleffects.h: the level's own clocks, advanced once a frame of play: the frame count and the
// pulse phase the panel's health bar throbs with.
#pragma once

extern int pulsephase;     // advances faster as the health target falls
extern float healthtarget; // the possessed creature's life in percent, set by the panel

// Once a frame of play, after the creatures, blasts and cursors.
void GAME_updatelevel();
