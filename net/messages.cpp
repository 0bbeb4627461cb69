// messages.cpp: building, sending and handling the game messages. Every value read from a
// message is checked against the message's length and the table it indexes before it is used.
#include "net/messages.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/oswin.h"
#include "core/settings.h"
#include "core/globals.h"
#include "net/receive.h"

namespace
{
int32_t getint(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void putint(uint8_t* p, int32_t v)
{
    std::memcpy(p, &v, 4);
}

// Sends a body built zero-filled by the caller (on the stack: the receive thread sends too).
int32_t sendblock(Connection* info, uint32_t from, uint32_t to, const uint8_t* body, uint32_t size,
                  bool guaranteed)
{
    PsesService* dp = info ? info->dp.load() : nullptr;
    if (!dp) return DPERR_INVALIDOBJECT;
    return NET_service.send(dp, from, to, body, size, guaranteed);
}

// Type 0: the text runs to its zero or to the end of the message, whichever comes first.
void chatmessage(Connection* info, const uint8_t* m, uint32_t length, uint32_t from)
{
    std::string text((const char*)m + 4, strnlen((const char*)m + 4, length - 4));
    std::string line = NET_formatchatline(info->dp, from, text.c_str());
    int window = chatwindow;
    if (window) PDLG_posttext(window, NET_CHATLINE, line.c_str());
}

// Type 1: the host's start with the player count.
void startmessage(Connection* info, const uint8_t* m, uint32_t length, uint32_t from)
{
    if (length < 8 || from != PSES_SERVERPLAYER || info->ishost || menustate != 1) return;
    int32_t count = getint(m + 4);
    if (count < 1 || count > PSES_MAXPLAYERS) return;
    networked = count;
    if (debugtrace) LOG_printf("\n got app message start game");
    int window = chatwindow;
    if (window)
    {
        if (debugtrace) LOG_printf("\n cancel it");
        PDLG_postmessage(window, PWM_COMMAND, PID_CANCEL, 0);
        if (debugtrace) LOG_printf("\n cancelled it");
    }
}
} // namespace

int32_t NET_sendvalue(Connection* info, int type, uint32_t from, uint32_t to, int32_t value)
{
    uint8_t body[12] = {};
    putint(body, type);
    putint(body + 4, value);
    return sendblock(info, from, to, body, sizeof body, true);
}

int32_t NET_sendsignal(Connection* info, int type, uint32_t from, uint32_t to)
{
    uint8_t body[9] = {};
    putint(body, type);
    body[4] = 'a';
    return sendblock(info, from, to, body, sizeof body, true);
}

void NET_handleappmessage(Connection* info, const uint8_t* message, uint32_t length, uint32_t from)
{
    if (!info || !message || length < 4) return;
    switch (getint(message))
    {
    case NETMSG_CHAT:
        chatmessage(info, message, length, from);
        break;
    case NETMSG_START:
        startmessage(info, message, length, from);
        break;
    default:
        // The other game messages are handled once the game's network frame exists.
        break;
    }
}
