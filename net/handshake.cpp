// handshake.cpp: the start-up handshake step. The host counts the players still in the session,
// not the players ever joined, so a player who leaves before asking does not hold it, and one who
// never asks is dropped after a while.
#include "net/handshake.h"

#include <chrono>
#include <mutex>
#include <set>

#include "core/globals.h"
#include "core/oswin.h"
#include "net/messages.h"
#include "net/receive.h"

std::atomic<int> askedno{0};
int NET_asklimitms = 30000;

namespace
{
using Clock = std::chrono::steady_clock;

std::mutex playerlock;      // the two below
std::set<uint32_t> players; // host: the joined players in the session
Clock::time_point startedat;
bool started = false;
} // namespace

void NET_startsent()
{
    std::lock_guard<std::mutex> hold(playerlock);
    startedat = Clock::now();
    started = true;
}

void NET_playerjoined(uint32_t id)
{
    std::lock_guard<std::mutex> hold(playerlock);
    if (id >= 2) players.insert(id);
}

void NET_playerleft(uint32_t id)
{
    std::lock_guard<std::mutex> hold(playerlock);
    players.erase(id);
}

void NET_resethandshake()
{
    std::lock_guard<std::mutex> hold(playerlock);
    players.clear();
    started = false;
    askedno = 0;
}

void NET_waitforplayers()
{
    if (networked < 1)
    {
        // Single play: there is nobody to wait for.
        LOG_write("\n menustate 0");
        menustate = 0;
        LOG_flush();
        return;
    }
    LOG_printf("\n waiting");
    if (!DPInfo.ishost)
    {
        if (sessionlost || !DPInfo.dp.load())
        {
            // The host is gone: nobody will hand out a number or release us; play on alone.
            LOG_printf("\n the session was lost - single play");
            networked = 0;
            playerno = 1;
            menustate = 0;
            return;
        }
        if (!askedno)
        {
            LOG_printf("\n requesting player no\n DPInfo.dpidPlayer %u", DPInfo.dpidPlayer);
            askedno = 1;
            int32_t hr = NET_sendsignal(&DPInfo, NETMSG_ASKNUMBER, DPInfo.dpidPlayer, PSES_SERVERPLAYER);
            LOG_printf("\n errstr %s\n sent request player no", NET_errorname(hr));
        }
        return;
    }

    // The host: a player who has not asked in time is dropped; the others are released together
    // once each has its number.
    std::set<uint32_t> waiting;
    {
        std::lock_guard<std::mutex> hold(playerlock);
        if (!started)
        {
            startedat = Clock::now();
            started = true;
        }
        bool late = Clock::now() - startedat > std::chrono::milliseconds(NET_asklimitms);
        for (auto it = players.begin(); it != players.end();)
        {
            if (NET_numberof(*it))
            {
                ++it;
                continue;
            }
            if (!late)
            {
                waiting.insert(*it++);
                continue;
            }
            if (PsesService* dp = DPInfo.dp) NET_service.dropplayer(dp, *it);
            LOG_printf("\n player %u never asked for a number - dropped", *it);
            it = players.erase(it);
        }
    }
    if (!waiting.empty()) return;
    NET_sendsignal(&DPInfo, NETMSG_READY, DPInfo.dpidPlayer, PSES_ALLPLAYERS);
    menustate = 0;
    LOG_printf("\n go call startgame2");
}
