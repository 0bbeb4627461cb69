// handshake.h: the start-up handshake of a network game. While it is pending (`menustate` 1)
// the main loop runs one handshake step per pass instead of reading messages; it hands out
// the player numbers and releases all peers together. Single play leaves it on the first pass.
#pragma once

// One step of the handshake; called once per pass of the main loop while `menustate` is 1.
void NET_waitforplayers();
