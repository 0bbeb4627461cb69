// messages.h: the game messages between the machines of a network game. Every message starts
// with a 32-bit type; integers are 32-bit little-endian, floats 32-bit IEEE, text ends in a zero.
#pragma once
#include <cstdint>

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
};

// A value message (types 1 and 3): type, value, a zero word. Returns the send's result.
int32_t NET_sendvalue(Connection* info, int type, uint32_t from, uint32_t to, int32_t value);
// A signal message (types 2 and 5): type, "a" and its zero, then zeros; 9 bytes.
int32_t NET_sendsignal(Connection* info, int type, uint32_t from, uint32_t to);
// Handles one game message from a player; called by the receive thread.
void NET_handleappmessage(Connection* info, const uint8_t* message, uint32_t length, uint32_t from);
