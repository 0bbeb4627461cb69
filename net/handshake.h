// handshake.h: the start-up handshake of a network game. While it is pending (`menustate` 1)
// the main loop runs one handshake step per pass instead of reading messages: every joined
// machine asks the host once for its player number, and the host releases all together once
// every player still in the session has one. Single play leaves it on the first pass.
#pragma once
#include <atomic>
#include <cstdint>

extern std::atomic<int> askedno; // a joined machine has asked for its number
extern int NET_asklimitms;       // the host drops a player that has not asked this long after the start

// One step of the handshake; called once per pass of the main loop while `menustate` is 1.
void NET_waitforplayers();
// The host sent the start; the players have from now on to ask. Called as the host's chat closes.
void NET_startsent();
// The session's players as the host sees them; called by the receive thread on a join or leave.
void NET_playerjoined(uint32_t id);
void NET_playerleft(uint32_t id);
// Forgets the handshake's state; called by tests.
void NET_resethandshake();
