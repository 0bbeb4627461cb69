// sky.h: the water values of the rooms' sky settings. They are globals, read from every room's
// "sky.txt" in turn (the last room read wins), and drive the reflection ripples.
#pragma once

extern float xwavenormal;        // x wave normal ("xwave" on the editor's status line)
extern float zwavenormal;        // z wave normal ("zwave")
extern float wavenormalstrength; // wave normal strength
extern float ripplesize;
extern float ripplestrength;
extern float ripplegrow;
extern float rippleshrink;
