// receive.cpp: the receive thread and the system messages, the pre-game chat, the result names
// and the shut-down of the connection. The receive thread takes only the plain heap: the game's
// allocator belongs to the main thread.
#include "net/receive.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "core/oswin.h"
#include "core/globals.h"
#include "net/handshake.h"
#include "net/messages.h"

// Incoming traffic is drained on a thread of its own and split by sender: id 0 goes to the system
// handler here, any other id to the game message handler. Each message is held in a buffer local
// to one drain. The drain reaches the chat dialog only through chatwindow, which the dialog's
// procedure sets on opening and clears on closing. Shut-down joins the thread before it releases
// the service and the events that the thread uses.
PthrEvent* killevent = nullptr;
PthrThread* receivethread = nullptr;
std::atomic<int> chatwindow{0};
std::atomic<int> sessionlost{0};

namespace
{
enum
{
    IDC_LOG = 1000,
    IDC_INPUT = 1001,
    IDC_SEND = 1002,
};

Connection* chatinfo = nullptr;

struct ResultName
{
    int32_t code;
    const char* name;
};
// Pairs each code with its own spelling, so a result added to PSES_RESULTS gets its name here
// without a second list; n is not used.
#define NET_RESULTNAME(name, n) {name, #name},
const ResultName resultnames[] = {
    {DP_OK, "DP_OK"}, {DPERR_OUTOFMEMORY, "DPERR_OUTOFMEMORY"}, PSES_RESULTS(NET_RESULTNAME)};
#undef NET_RESULTNAME

// Posts a line to the chat log when the chat is open; dropped otherwise.
void postline(const std::string& line)
{
    // Read once, so the test and the post use the same value even if the dialog closes in between.
    int window = chatwindow;
    if (window) PDLG_posttext(window, NET_CHATLINE, line.c_str());
}

uint32_t word(const uint8_t* p)
{
    // Copied rather than read through a cast pointer, since a message's bytes need not be aligned
    // for a 32-bit read.
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
} // namespace

// A wait result other than 0 ends the thread; a drain under way finishes before killevent is
// looked at again.
void NET_receivethread(void* param)
{
    Connection* info = (Connection*)param;
    while (PTHR_waitfirst(info->receiveevent, killevent) == 0) NET_receiveall(info);
}

// The buffer starts empty and only grows. If a 300-byte message is reported as too large for 0
// bytes, the buffer becomes 300 and the receive is repeated; a 40-byte message after it fits at
// once.
void NET_receiveall(Connection* info)
{
    PsesService* dp = info->dp;
    if (!dp) return;
    std::vector<uint8_t> buffer;
    for (;;)
    {
        // Set again on each pass because receive overwrites size with the message's length; the
        // full room must be offered each time.
        uint32_t from = 0, size = (uint32_t)buffer.size();
        int32_t hr = NET_service.receive(dp, &from, buffer.data(), &size);
        if (hr == DPERR_BUFFERTOOSMALL)
        {
            // No game message is larger than the service carries; a larger size is not taken.
            if (size > PSES_MAXMESSAGE) return;
            // A service that asks for no more room than the buffer has would be asked for ever.
            if (size <= buffer.size()) return;
            try
            {
                buffer.assign(size, 0);
            }
            catch (const std::bad_alloc&)
            {
                return;
            }
            continue;
        }
        // The loop's ordinary way out: any other failure ends this drain until the next signal.
        if (hr < 0) return;
        // Too short to hold a type; dropped, and the drain goes on.
        if (size < 4) continue;
        if (from == 0)
            NET_handlesysmessage(info, buffer.data(), size);
        else
            NET_handleappmessage(info, buffer.data(), size, from);
    }
}

// Reads the type at byte 0, the player id at 4 and the name from 8. The name stops at a zero, at
// PSES_MAXNAME characters or at the message's end, so it needs no terminator.
void NET_handlesysmessage(Connection* info, const uint8_t* message, uint32_t length)
{
    (void)info;
    if (length < 4) return;
    uint32_t type = word(message);
    uint32_t id = length >= 8 ? word(message + 4) : 0;
    std::string name;
    if (length >= 8)
        for (uint32_t i = 8; i < length && message[i] && name.size() < PSES_MAXNAME; i++)
            name += (char)message[i];
    if (name.empty()) name = "unknown";
    switch (type)
    {
    case PSES_SYS_CREATEPLAYER:
        if (length < 8) return;
        // The count stops at PSES_MAXPLAYERS; the host sends it as the value of the start message.
        if (networked < PSES_MAXPLAYERS) networked += 1;
        NET_playerjoined(id);
        postline("\"" + name + "\" has joined\r\n");
        break;
    case PSES_SYS_DESTROYPLAYER:
        if (length < 8) return;
        NET_playerleft(id);
        postline("\"" + name + "\" has left\r\n");
        break;
    case PSES_SYS_SESSIONLOST:
        sessionlost = 1;
        break;
    }
}

intptr_t NET_chatdialog(PwinHandle dialog, unsigned message, uintptr_t wparam, intptr_t lparam)
{
    switch (message)
    {
    case PDM_INITDIALOG:
        // Later dialog messages do not carry the connection, so it is kept from here.
        chatinfo = (Connection*)lparam;
        chatwindow = dialog;
        return 1;
    case PDM_DESTROY:
        chatwindow = 0;
        return 1;
    // Lines from the receive thread and the local echo both arrive here as posted text.
    case NET_CHATLINE:
        if (lparam) PDLG_appendtext(dialog, IDC_LOG, (const char*)lparam);
        return 1;
    case PWM_COMMAND:
        switch (wparam & 0xFFFF)
        {
        case PID_CANCEL:
            if (chatinfo && chatinfo->ishost)
            {
                // Type 1 is NETMSG_START. Only the host sends it; on a joined machine closing the
                // dialog starts nothing.
                NET_sendvalue(chatinfo, 1, chatinfo->dpidPlayer, PSES_ALLPLAYERS, networked);
                NET_startsent();
                // The start has gone: nobody who joins now could take part.
                if (PsesService* dp = chatinfo->dp) NET_service.closenewplayers(dp);
            }
            PDLG_enddialog(dialog, 0);
            return 1;
        case IDC_SEND:
            NET_sendchat(dialog);
            return 1;
        }
        break;
    }
    return 0;
}

void NET_sendchat(PwinHandle window)
{
    if (!chatinfo) return;
    PsesService* dp = chatinfo->dp;
    int length = PDLG_getitemtext(window, IDC_INPUT, nullptr, 0);
    char* text = (char*)oswin_malloc("chat text", (size_t)length + 1);
    if (!text) return;
    PDLG_getitemtext(window, IDC_INPUT, text, length + 1);
    PDLG_posttext(window, NET_CHATLINE, NET_formatchatline(dp, chatinfo->dpidPlayer, text).c_str());
    uint8_t* body = (uint8_t*)oswin_malloc("chat message", (size_t)length + 8);
    if (body)
    {
        // The zeros supply the type, NETMSG_CHAT being 0, and the text's end: "hi" makes 10 bytes,
        // 4 of type, 2 of text and 4 zeros.
        std::memset(body, 0, (size_t)length + 8);
        std::memcpy(body + 4, text, (size_t)length);
        if (dp) NET_service.send(dp, chatinfo->dpidPlayer, PSES_ALLPLAYERS, body, (uint32_t)length + 8, true);
        oswin_free(body);
    }
    oswin_free(text);
    PDLG_setitemtext(window, IDC_INPUT, "");
}

std::string NET_formatchatline(PsesService* dp, uint32_t id, const char* text)
{
    std::string name;
    if (NET_getplayername(dp, id, &name) < 0 || name.empty()) name = "unknown";
    return name + ">\t" + (text ? text : "") + "\r\n";
}

// Asks twice: first without a block to learn the size, then for the name itself. The output is
// emptied first, so a failure leaves no old name in it.
int32_t NET_getplayername(PsesService* dp, uint32_t id, std::string* out)
{
    out->clear();
    if (!dp) return DPERR_INVALIDOBJECT;
    uint32_t size = 0;
    int32_t hr = NET_service.playername(dp, id, nullptr, &size);
    // Too small is the expected answer to the size question, so it does not count as a failure.
    if (hr != DPERR_BUFFERTOOSMALL && hr < 0) return hr;
    if (size == 0 || size > 4096) return DPERR_GENERIC;
    // The extra zero byte ends a name that fills the whole block.
    std::vector<char> block(size + 1, 0);
    hr = NET_service.playername(dp, id, block.data(), &size);
    if (hr < 0) return hr;
    size_t n = strnlen(block.data(), block.size() - 1);
    out->assign(block.data(), std::min(n, (size_t)PSES_MAXNAME));
    return hr;
}

const char* NET_errorname(int32_t result)
{
    for (const ResultName& r : resultnames)
        if (r.code == result) return r.name;
    static char other[16];
    std::snprintf(other, sizeof other, "0x%08X", (unsigned)result);
    return other;
}

// The format must take exactly one string argument; text beyond 511 characters is cut.
void NET_errorbox(const char* format, int32_t result)
{
    char text[512];
    std::snprintf(text, sizeof text, format, NET_errorname(result));
    PDLG_messagebox(0, text, "Error", PMB_ICONERROR);
}

// Each handle is cleared once released, so a repeated call skips it.
void NET_shutdownconnection(Connection* info)
{
    if (receivethread)
    {
        // The thread must have ended before killevent is closed, as it waits on that event.
        PTHR_setevent(killevent);
        PTHR_jointhread(receivethread);
        receivethread = nullptr;
    }
    if (killevent)
    {
        PTHR_closeevent(killevent);
        killevent = nullptr;
    }
    if (!info) return;
    if (PsesService* dp = info->dp)
    {
        if (info->dpidPlayer)
        {
            NET_service.destroyplayer(dp, info->dpidPlayer);
            info->dpidPlayer = 0;
        }
        NET_service.close(dp);
        NET_service.release(dp);
        info->dp = nullptr;
    }
    // Closed after the service is released, since the service signals this event.
    if (info->receiveevent)
    {
        PTHR_closeevent(info->receiveevent);
        info->receiveevent = nullptr;
    }
    info->ishost = 0;
}
