// netframe.h: the rest of one game frame in a network game, after the clock step and the input.
// The host runs the world and sends its states; a joined machine applies what it received; every
// machine moves its own camera and draws the world.
#pragma once

struct Device3D;

// One networked frame; called by the game frame whenever `networked` is above 0.
void NET_networkedframe(Device3D* device, int cx, int cy);
