// receive.h: the session once connected: the receive thread that takes every message for the
// local player, the system messages of players joining and leaving, the pre-game chat dialog,
// the names of the service's results, and the shut-down of the connection.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "net/connection.h"

enum
{
    NET_CHATLINE = PDM_USER + 257, // a line for the chat log; lparam: its text
};

extern PthrEvent* killevent;         // ends the receive thread
extern PthrThread* receivethread;    // the receive thread, null when not running
extern std::atomic<int> chatwindow;  // the chat dialog while it is open, else 0
extern std::atomic<int> sessionlost; // set when a joined machine has lost the host

// The receive thread: takes every waiting message each time the service signals, until killed.
void NET_receivethread(void* info);
// Takes and handles every waiting message; the buffer grows to the size a message needs.
void NET_receiveall(Connection* info);
// A system message: a player joined or left, or the session was lost.
void NET_handlesysmessage(Connection* info, const uint8_t* message, uint32_t length);
// The chat dialog's procedure; the host's close starts the game for all.
intptr_t NET_chatdialog(PwinHandle dialog, unsigned message, uintptr_t wparam, intptr_t lparam);
// Sends the input line of the chat to every player and echoes it in the log.
void NET_sendchat(PwinHandle window);
// The chat line of a player's text: "<name>>\t<text>\r\n".
std::string NET_formatchatline(PsesService* dp, uint32_t id, const char* text);
// A player's short name (cut to 63 characters); the service's result.
int32_t NET_getplayername(PsesService* dp, uint32_t id, std::string* out);
// The symbolic name of a result; any other value as "0x%08X" (a static buffer, overwritten by
// the next call).
const char* NET_errorname(int32_t result);
// The "Error" box with the format filled with the result's name.
void NET_errorbox(const char* format, int32_t result);
// Stops the receive thread and closes the session; skips whatever was never made.
void NET_shutdownconnection(Connection* info);
