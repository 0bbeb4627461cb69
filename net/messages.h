// messages.h: the game messages between the machines of a network game. Every message starts
// with a 32-bit type; integers are 32-bit little-endian, floats 32-bit IEEE, text ends in a zero.
// The host runs the world and sends its states every frame; a joined machine files them from its
// receive thread into three buffers and applies them at the start of its own frame.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

#include "net/connection.h"

enum
{
    NETMSG_CHAT = 0,
    NETMSG_START = 1,
    NETMSG_ASKNUMBER = 2,
    NETMSG_NUMBER = 3,
    NETMSG_READY = 5,
    NETMSG_CREATURESTATES = 6,
    NETMSG_GESTURE = 7,
    NETMSG_BLASTSTATES = 8,
    NETMSG_BLASTEVENT = 9,
    NETMSG_LIGHTSTATES = 10,

    NET_CREATURERECORDS = 500,   // room of creaturestatebuffer
    NET_BLASTRECORDS = 1000,     // room of blaststatebuffer
    NET_BLASTEVENTBYTES = 64032, // room of blasteventlist
    NET_GESTUREQUEUE = 256,      // gestures the host holds for one peer for its next frame
    NET_CREATUREINTS = 13,       // words of a creature record's integer part
    NET_CREATUREFLOATS = 4,
    NET_BLASTINTS = 10,
    NET_BLASTFLOATS = 5,
    NET_LIGHTINTS = 4,
    NET_LIGHTFLOATS = 8,
};

// The receive buffers. Each holds a message body from its count on; the locks are held for one
// whole store (receive thread) or apply (main thread), and no thread holds both.
extern uint8_t creaturestatebuffer[4 + NET_CREATURERECORDS * 4 * (NET_CREATUREINTS + NET_CREATUREFLOATS)];
extern uint8_t blaststatebuffer[4 + NET_BLASTRECORDS * 4 * (NET_BLASTINTS + NET_BLASTFLOATS)];
extern uint8_t blasteventlist[NET_BLASTEVENTBYTES];
extern std::mutex creaturestatebusy;  // creaturestatebuffer
extern std::mutex blastbusy;          // blaststatebuffer and blasteventlist
extern std::atomic<int> nextplayerno; // the next number the host hands out, from 2

// A gesture a joined machine asked the host for.
struct NetGesture
{
    char name[64];
    int32_t value;
    int32_t slot;
    uint32_t from; // the sender's player id
};

// A value message (types 1 and 3): type, value, a zero word. Returns the send's result.
int32_t NET_sendvalue(Connection* info, int type, uint32_t from, uint32_t to, int32_t value);
// A signal message (types 2 and 5): type, "a" and its zero, then zeros; 9 bytes.
int32_t NET_sendsignal(Connection* info, int type, uint32_t from, uint32_t to);
// A joined machine's gesture for one of its creatures, to the host (type 7).
int32_t NET_sendgesture(const char* name, int32_t value, int32_t creature);
// The gesture dispatcher's first step (through the game's table): a joined machine of a network game
// sends the gesture to the host; the host and single play send nothing.
void NET_gesturemade(const char* name, int value, int creature);
// False on a joined machine of a network game: it shows the host's blasts and makes none.
bool NET_makesblasts();
// A blast made or removed on the host, to every peer (type 9); the blast creation's last step and
// the blast removal call them through the game's table. Refused on a joined machine.
int32_t NET_sendblastcreated(int slot);
int32_t NET_sendblastremoved(int slot);
// The host's states of one frame, to every peer (types 6, 8, 10); nothing when there is none.
int32_t NET_sendcreaturestates();
int32_t NET_sendblaststates();
int32_t NET_sendlightstates();

// Handles one game message from a player; called by the receive thread.
void NET_handleappmessage(Connection* info, const uint8_t* message, uint32_t length, uint32_t from);
// The stores of the receive thread; each checks the message before it copies.
void NET_storecreaturestates(const uint8_t* message, uint32_t length);
void NET_storeblaststates(const uint8_t* message, uint32_t length);
void NET_storeblastevent(const uint8_t* message, uint32_t length);

// The joined machine's appliers, at the start of its frame in this order. Each skips a record
// whose fields would index outside the tables.
void NET_applyblastevents();
void NET_applycreaturestates();
void NET_applyblaststates();
// The host: applies the queued gestures before its world update; returns how many applied.
int NET_applygesture();
// True when a queued gesture may be applied: its name ends within its 64 bytes, the slot holds a
// live creature that is not another player's character, the value lies within +-4,095.
bool NET_gestureallowed(const NetGesture& g);
// The player number the host gave a player id, 0 when none.
int NET_numberof(uint32_t id);
// Forgets the buffers, the queue and the numbers given; called at start-up and by tests.
void NET_resetmessages();
