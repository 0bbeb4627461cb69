// session.cpp: the session service on ENet. Each interface has one network thread that owns its
// ENet host: the calls queue their sends for it, it services the host about every millisecond,
// answers listing queries on the host's socket, and files what arrives for the game's receive
// thread. Packets between machines start with a kind, the sender's id and the addressee's id.
#include "platform/session.h"
#include "platform/system.h"
#include "platform/thread.h"

#include <enet/enet.h>
#include <enet/time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

const int defaultport = 28741;
const int headerbytes = 12;
const size_t inboxlimit = 8u << 20;     // bytes waiting for the game, all senders together
const size_t waitinglimit = 256u << 10; // bytes one peer may have ENet hold for reassembly
const int listingexpiryms = 6000;
const uint32_t peertimeoutms = 12000; // ENet's own limit, behind the checks below
// A connected peer acknowledges our pings every half second; one we have heard nothing from for
// this long is gone. ENet looks at its own limit only when a resend falls due, which can be
// seconds late, so the network thread checks every pass.
const uint32_t silentms = 4000;
// A joined machine gives its host longer: without the host it has no game, and a host on a loaded
// machine can stall for seconds.
const uint32_t hostsilentms = 10000;
// A pass of the network thread this long after the last one follows a stall of this machine: what
// the peers sent meanwhile may still wait unread, so every peer's silence counts from then.
const uint32_t stalledms = 1000;
// A connection takes a player's place only with its hello, which an honest machine sends as soon
// as it is connected; one still without a hello this long after it connected is dropped, so that
// connections that never speak cannot hold the host's connections for ever.
const uint32_t hellolimitms = 3000;

// Packet kinds between machines.
enum
{
    KIND_DATA = 1,    // a game message
    KIND_HELLO = 2,   // joiner to host: its short name
    KIND_WELCOME = 3, // host to joiner: its id, then the players (id, name) already there
    KIND_JOINED = 4,  // host to the others: a new player (id, name)
    KIND_LEFT = 5,    // host to the others: a player gone (id)
};

// Reasons a host gives for refusing a connection (the disconnect's data word).
enum
{
    REFUSE_APPLICATION = 1,
    REFUSE_FULL = 2,
    REFUSE_CLOSED = 3,
    REFUSE_DROPPED = 4,
};

const char querytag[4] = {'G', 'W', 'S', 'Q'};
const char answertag[4] = {'G', 'W', 'S', 'A'};

void say(const char* text)
{
    std::fprintf(stderr, "%s\n", text);
    PSYS_log((std::string("\n") + text).c_str());
}

void put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; i++) b.push_back((uint8_t)(v >> (8 * i)));
}

uint32_t get32(const uint8_t* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// A name from a peer: at most PSES_MAXNAME characters, ending at the first zero or at the end.
std::string takename(const uint8_t* p, size_t n)
{
    size_t len = 0;
    while (len < n && len < PSES_MAXNAME && p[len]) len++;
    return std::string((const char*)p, len);
}

std::string cutname(const char* s)
{
    return takename((const uint8_t*)(s ? s : ""), std::strlen(s ? s : ""));
}

Bytes packet(uint32_t kind, uint32_t from, uint32_t to)
{
    Bytes b;
    put32(b, kind);
    put32(b, from);
    put32(b, to);
    return b;
}

Bytes sysmessage(uint32_t type, uint32_t id, const std::string& name)
{
    Bytes b;
    put32(b, type);
    put32(b, id);
    b.insert(b.end(), name.begin(), name.end());
    b.push_back(0);
    return b;
}

struct Listed
{
    uint8_t instance[16];
    uint8_t application[16];
    std::string name;
    int players;
    ENetAddress address;
    Clock::time_point heard;
};

struct Incoming
{
    uint32_t from;
    uint32_t peer; // the connection it came on, for the share of the queue (0 local)
    Bytes data;
};

struct Outgoing
{
    uint32_t to; // a player id, or PSES_ALLPLAYERS
    bool guaranteed;
    Bytes data;
};
} // namespace

struct PsesService
{
    std::thread thread;
    std::atomic<bool> stop{false};

    std::mutex lock; // everything below but the ENet objects
    std::condition_variable changed;
    std::deque<Outgoing> outbox;
    std::deque<Incoming> inbox;
    size_t inboxbytes = 0;
    std::map<uint32_t, size_t> inboxshare; // bytes waiting per connection
    PthrEvent* receiveevent = nullptr;
    bool initialized = false;
    int port = -1; // -1: PSES_sessionport()
    int boundport = 0;
    int mode = 0; // 0 nothing open, 1 host, 2 joined
    bool open = false;
    int maxplayers = PSES_MAXPLAYERS;
    uint8_t application[16] = {};
    uint8_t instance[16] = {};
    std::string sessionname;
    std::map<uint32_t, std::string> players; // every player this machine knows, itself included
    uint32_t localid = 0;
    uint32_t nextid = 2;
    std::vector<Listed> listed;
    bool wantquery = false;
    std::vector<uint32_t> todrop;
    bool tofinish = false;
    // Joining: 1 connecting, 2 connected, 3 welcomed, -1 refused or lost.
    int joinstate = 0;
    int32_t joinerror = 0;
    bool sessionlost = false;

    // Owned by the network thread once published.
    ENetHost* host = nullptr;
    ENetPeer* server = nullptr; // a joined machine's connection to the host
    ENetSocket listsocket = ENET_SOCKET_NULL;
    std::map<ENetPeer*, uint32_t> peerids;        // host: connection -> player id (0 before its hello)
    std::map<ENetPeer*, enet_uint32> connectedat; // when each connection came up (ENet's clock)
    enet_uint32 lastpass = 0;                     // the network thread's last silence check
    enet_uint32 resumedat = 0;                    // the end of this machine's last stall
};

namespace
{
std::once_flag enetonce;
bool enetup = false;

thread_local PsesService* servicing = nullptr; // the interface whose thread is running here

void deliverlocked(PsesService* s, uint32_t from, uint32_t peer, Bytes data, bool guaranteed = true);

// Disconnects a connection that floods the queue; the thread drops it at once.
void overshare(PsesService* s, uint32_t peer)
{
    char line[128];
    std::snprintf(line, sizeof line, "network: player %u sends faster than it is read - dropped", peer);
    say(line);
    s->todrop.push_back(peer);
}

// Files a message for the game (lock held) and wakes the receive thread. A connection over its
// share of the queue loses its unguaranteed messages, which may be lost anyway; one that still
// sends guaranteed messages is dropped.
void deliverlocked(PsesService* s, uint32_t from, uint32_t peer, Bytes data, bool guaranteed)
{
    size_t share = inboxlimit / (size_t)std::max<size_t>(1, s->players.size());
    if (peer && s->inboxshare[peer] + data.size() > share)
    {
        if (guaranteed) overshare(s, peer);
        return;
    }
    if (s->inboxbytes + data.size() > inboxlimit) return;
    s->inboxbytes += data.size();
    if (peer) s->inboxshare[peer] += data.size();
    s->inbox.push_back(Incoming{from, peer, std::move(data)});
    if (s->receiveevent) PTHR_setevent(s->receiveevent);
}

void sendpeer(ENetPeer* peer, const Bytes& b, bool guaranteed)
{
    if (!peer) return;
    ENetPacket* p = enet_packet_create(
        b.data(), b.size(), guaranteed ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT);
    if (p && enet_peer_send(peer, guaranteed ? 0 : 1, p) < 0) enet_packet_destroy(p);
}

ENetPeer* peerof(PsesService* s, uint32_t id)
{
    for (auto& [peer, pid] : s->peerids)
        if (pid == id) return peer;
    return nullptr;
}

// Host: a listing query arrived on the session socket. Only an open session answers.
int intercept(ENetHost* host, ENetEvent*)
{
    PsesService* s = servicing;
    if (!s || host->receivedDataLength < 4 || std::memcmp(host->receivedData, querytag, 4)) return 0;
    if (host->receivedDataLength != 20) return 1; // ours but malformed: dropped
    Bytes answer;
    {
        std::lock_guard<std::mutex> hold(s->lock);
        if (!s->open || std::memcmp(host->receivedData + 4, s->application, 16)) return 1;
        answer.insert(answer.end(), answertag, answertag + 4);
        answer.insert(answer.end(), s->application, s->application + 16);
        answer.insert(answer.end(), s->instance, s->instance + 16);
        put32(answer, (uint32_t)s->players.size());
        answer.insert(answer.end(), s->sessionname.begin(), s->sessionname.end());
        answer.push_back(0);
    }
    ENetBuffer buf;
    buf.data = answer.data();
    buf.dataLength = answer.size();
    enet_socket_send(host->socket, &host->receivedAddress, &buf, 1);
    return 1;
}

// A listing answer (lock not held).
void heard(PsesService* s, const ENetAddress& from, const uint8_t* d, size_t n)
{
    if (n < 41 || std::memcmp(d, answertag, 4)) return;
    std::lock_guard<std::mutex> hold(s->lock);
    Listed e;
    std::memcpy(e.application, d + 4, 16);
    std::memcpy(e.instance, d + 20, 16);
    e.players = (int)std::min<uint32_t>(get32(d + 36), PSES_MAXPLAYERS);
    e.name = takename(d + 40, n - 40);
    e.address = from;
    e.heard = Clock::now();
    for (Listed& l : s->listed)
        if (!std::memcmp(l.instance, e.instance, 16))
        {
            l = e;
            return;
        }
    s->listed.push_back(e);
}

void sendquery(PsesService* s, ENetSocket sock, uint32_t hostaddress, int port)
{
    uint8_t q[20];
    std::memcpy(q, querytag, 4);
    {
        std::lock_guard<std::mutex> hold(s->lock);
        std::memcpy(q + 4, s->application, 16);
    }
    ENetAddress a;
    a.host = hostaddress;
    a.port = (enet_uint16)port;
    ENetBuffer buf;
    buf.data = q;
    buf.dataLength = sizeof q;
    enet_socket_send(sock, &a, &buf, 1);
}

int listport(PsesService* s)
{
    return s->port >= 0 ? s->port : PSES_sessionport();
}

// Reads every waiting listing answer.
void polllisting(PsesService* s, ENetSocket sock)
{
    if (sock == ENET_SOCKET_NULL) return;
    for (;;)
    {
        uint8_t d[256];
        ENetBuffer buf;
        buf.data = d;
        buf.dataLength = sizeof d;
        ENetAddress from;
        int n = enet_socket_receive(sock, &from, &buf, 1);
        if (n <= 0) break;
        heard(s, from, d, (size_t)n);
    }
}

// Host: a connection that said hello becomes a player.
void welcome(PsesService* s, ENetPeer* peer, const uint8_t* d, size_t n)
{
    std::unique_lock<std::mutex> hold(s->lock);
    auto known = s->peerids.find(peer);
    if (known == s->peerids.end() || known->second != 0) return; // refused, or a second hello
    if (!s->open)
    {
        enet_peer_disconnect(peer, REFUSE_CLOSED);
        return;
    }
    if ((int)s->players.size() >= std::min(s->maxplayers, (int)PSES_MAXPLAYERS))
    {
        enet_peer_disconnect(peer, REFUSE_FULL);
        return;
    }
    std::string name = takename(d, n);
    uint32_t id = s->nextid++;
    Bytes w = packet(KIND_WELCOME, 1, id);
    for (auto& [pid, pname] : s->players)
    {
        put32(w, pid);
        w.insert(w.end(), pname.begin(), pname.end());
        w.push_back(0);
    }
    Bytes j = packet(KIND_JOINED, 1, 0);
    put32(j, id);
    j.insert(j.end(), name.begin(), name.end());
    j.push_back(0);
    s->players[id] = name;
    s->peerids[peer] = id;
    deliverlocked(s, 0, 0, sysmessage(PSES_SYS_CREATEPLAYER, id, name));
    hold.unlock();
    sendpeer(peer, w, true);
    for (auto& [other, oid] : s->peerids)
        if (other != peer && oid) sendpeer(other, j, true);
}

// Host: a connection is gone.
void farewell(PsesService* s, ENetPeer* peer)
{
    std::unique_lock<std::mutex> hold(s->lock);
    auto it = s->peerids.find(peer);
    if (it == s->peerids.end()) return;
    uint32_t id = it->second;
    s->peerids.erase(it);
    if (!id) return;
    std::string name = s->players.count(id) ? s->players[id] : std::string();
    s->players.erase(id);
    deliverlocked(s, 0, 0, sysmessage(PSES_SYS_DESTROYPLAYER, id, name));
    hold.unlock();
    Bytes l = packet(KIND_LEFT, 1, 0);
    put32(l, id);
    for (auto& [other, oid] : s->peerids)
        if (oid) sendpeer(other, l, true);
}

// Host: a game message from a joined machine, stamped with that connection's id.
void relay(PsesService* s, ENetPeer* peer, const uint8_t* d, size_t n, bool guaranteed)
{
    uint32_t id;
    std::vector<ENetPeer*> to;
    {
        std::lock_guard<std::mutex> hold(s->lock);
        id = s->peerids.count(peer) ? s->peerids[peer] : 0;
        if (!id) return; // no player yet
        uint32_t addressee = get32(d + 8);
        Bytes body(d + headerbytes, d + n);
        if (addressee == PSES_ALLPLAYERS)
        {
            for (auto& [other, oid] : s->peerids)
                if (other != peer && oid) to.push_back(other);
            deliverlocked(s, id, id, std::move(body), guaranteed);
        }
        else if (addressee == s->localid || addressee == PSES_SERVERPLAYER)
            deliverlocked(s, id, id, std::move(body), guaranteed);
        else if (ENetPeer* p = peerof(s, addressee))
            to.push_back(p);
    }
    if (to.empty()) return;
    Bytes out = packet(KIND_DATA, id, get32(d + 8));
    out.insert(out.end(), d + headerbytes, d + n);
    for (ENetPeer* p : to) sendpeer(p, out, guaranteed);
}

// Joined machine: a packet from the host.
void fromhost(PsesService* s, const uint8_t* d, size_t n, bool guaranteed)
{
    uint32_t kind = get32(d), from = get32(d + 4), to = get32(d + 8);
    std::lock_guard<std::mutex> hold(s->lock);
    switch (kind)
    {
    case KIND_DATA:
        if (from == 0) return;
        deliverlocked(s, from, 1, Bytes(d + headerbytes, d + n), guaranteed);
        break;
    case KIND_WELCOME:
    {
        if (s->joinstate != 2 || to < 2) return;
        s->localid = to;
        size_t at = headerbytes;
        while (at + 4 < n)
        {
            uint32_t id = get32(d + at);
            at += 4;
            std::string name = takename(d + at, n - at);
            while (at < n && d[at]) at++;
            at++;
            if (id) s->players[id] = name;
        }
        s->joinstate = 3;
        s->changed.notify_all();
        break;
    }
    case KIND_JOINED:
        if (n < headerbytes + 4) return;
        {
            uint32_t id = get32(d + headerbytes);
            std::string name = takename(d + headerbytes + 4, n - headerbytes - 4);
            if (!id || id == s->localid || s->players.count(id)) return;
            s->players[id] = name;
            deliverlocked(s, 0, 0, sysmessage(PSES_SYS_CREATEPLAYER, id, name));
        }
        break;
    case KIND_LEFT:
        if (n < headerbytes + 4) return;
        {
            uint32_t id = get32(d + headerbytes);
            auto it = s->players.find(id);
            if (id == s->localid || it == s->players.end()) return;
            std::string name = it->second;
            s->players.erase(it);
            deliverlocked(s, 0, 0, sysmessage(PSES_SYS_DESTROYPLAYER, id, name));
        }
        break;
    }
}

// Joined machine: the host is gone; every player goes with it.
void losthost(PsesService* s, uint32_t reason)
{
    std::lock_guard<std::mutex> hold(s->lock);
    s->server = nullptr;
    if (s->joinstate != 3)
    {
        s->joinerror = reason == REFUSE_CLOSED    ? DPERR_NONEWPLAYERS
                       : reason == REFUSE_FULL    ? DPERR_CANTADDPLAYER
                       : reason == REFUSE_DROPPED ? DPERR_CONNECTIONLOST
                                                  : DPERR_NOCONNECTION;
        s->joinstate = -1;
        s->changed.notify_all();
        return;
    }
    s->joinstate = -1;
    for (auto& [id, name] : s->players)
        if (id != s->localid) deliverlocked(s, 0, 0, sysmessage(PSES_SYS_DESTROYPLAYER, id, name));
    for (auto it = s->players.begin(); it != s->players.end();)
        it = it->first == s->localid ? std::next(it) : s->players.erase(it);
    deliverlocked(s, 0, 0, sysmessage(PSES_SYS_SESSIONLOST, 0, ""));
    s->sessionlost = true;
    s->changed.notify_all();
}

void onevent(PsesService* s, ENetEvent& e)
{
    if (e.type == ENET_EVENT_TYPE_CONNECT) s->connectedat[e.peer] = enet_time_get();
    if (e.type == ENET_EVENT_TYPE_DISCONNECT) s->connectedat.erase(e.peer);
    switch (e.type)
    {
    case ENET_EVENT_TYPE_CONNECT:
        if (s->mode == 1)
        {
            enet_peer_timeout(e.peer, ENET_PEER_TIMEOUT_LIMIT, peertimeoutms, peertimeoutms);
            std::lock_guard<std::mutex> hold(s->lock);
            // Only players count against the places: a connection before its hello is none yet.
            if (e.data != get32(s->application))
                enet_peer_disconnect(e.peer, REFUSE_APPLICATION);
            else if (!s->open)
                enet_peer_disconnect(e.peer, REFUSE_CLOSED);
            else if ((int)s->players.size() >= std::min(s->maxplayers, (int)PSES_MAXPLAYERS))
                enet_peer_disconnect(e.peer, REFUSE_FULL);
            else
                s->peerids[e.peer] = 0;
        }
        else if (s->mode == 2 && e.peer == s->server)
        {
            enet_peer_timeout(e.peer, ENET_PEER_TIMEOUT_LIMIT, peertimeoutms, peertimeoutms);
            std::lock_guard<std::mutex> hold(s->lock);
            s->joinstate = 2;
            s->changed.notify_all();
        }
        break;
    case ENET_EVENT_TYPE_DISCONNECT:
        if (s->mode == 1)
            farewell(s, e.peer);
        else if (s->mode == 2 && e.peer == s->server)
            losthost(s, e.data);
        break;
    case ENET_EVENT_TYPE_RECEIVE:
    {
        const uint8_t* d = e.packet->data;
        size_t n = e.packet->dataLength;
        // A packet too short for its header, or larger than any game message, is dropped.
        if (n >= (size_t)headerbytes && n <= (size_t)(headerbytes + PSES_MAXMESSAGE))
        {
            uint32_t kind = get32(d);
            if (s->mode == 1 && kind == KIND_DATA)
                relay(s, e.peer, d, n, e.channelID == 0);
            else if (s->mode == 1 && kind == KIND_HELLO)
                welcome(s, e.peer, d + headerbytes, n - headerbytes);
            else if (s->mode == 2 && e.peer == s->server)
                fromhost(s, d, n, e.channelID == 0);
        }
        enet_packet_destroy(e.packet);
        break;
    }
    default:
        break;
    }
}

// Connected peers not heard from within the limit leave as a disconnect would; on the host, so
// do connections that have not said hello within theirs.
void dropsilent(PsesService* s, ENetHost* h)
{
    enet_uint32 now = enet_time_get();
    if (s->lastpass && ENET_TIME_DIFFERENCE(now, s->lastpass) >= stalledms) s->resumedat = now;
    s->lastpass = now;
    auto since = [s](enet_uint32 t)
    { return s->resumedat && ENET_TIME_LESS(t, s->resumedat) ? s->resumedat : t; };
    const uint32_t limit = s->mode == 2 ? hostsilentms : silentms;
    for (size_t i = 0; i < h->peerCount; i++)
    {
        ENetPeer* p = &h->peers[i];
        auto at = s->connectedat.find(p);
        if (p->state != ENET_PEER_STATE_CONNECTED || at == s->connectedat.end()) continue;
        auto known = s->peerids.find(p);
        if (s->mode == 1 && known != s->peerids.end() && known->second == 0 &&
            ENET_TIME_DIFFERENCE(now, since(at->second)) >= hellolimitms)
        {
            s->connectedat.erase(at);
            enet_peer_disconnect_now(p, REFUSE_DROPPED);
            farewell(s, p);
            continue;
        }
        // ENet notes the time of the last acknowledgement; before the first there is none.
        enet_uint32 heard = p->lastReceiveTime && ENET_TIME_LESS(at->second, p->lastReceiveTime)
                                ? p->lastReceiveTime
                                : at->second;
        if (ENET_TIME_DIFFERENCE(now, since(heard)) < limit) continue;
        s->connectedat.erase(at);
        ENetEvent e{};
        e.type = ENET_EVENT_TYPE_DISCONNECT;
        e.peer = p;
        onevent(s, e);
        enet_peer_reset(p);
    }
}

// Sends what the calls queued, in the order they queued it.
void drainoutbox(PsesService* s)
{
    std::deque<Outgoing> todo;
    std::vector<uint32_t> drops;
    bool finish;
    {
        std::lock_guard<std::mutex> hold(s->lock);
        todo.swap(s->outbox);
        drops.swap(s->todrop);
        finish = s->tofinish;
    }
    for (Outgoing& o : todo)
    {
        if (s->mode == 2)
        {
            sendpeer(s->server, o.data, o.guaranteed);
            continue;
        }
        if (s->mode != 1) continue;
        if (o.to == PSES_ALLPLAYERS)
        {
            for (auto& [peer, id] : s->peerids)
                if (id) sendpeer(peer, o.data, o.guaranteed);
        }
        else if (ENetPeer* p = peerof(s, o.to))
            sendpeer(p, o.data, o.guaranteed);
    }
    for (uint32_t id : drops)
    {
        if (s->mode == 2 && s->server)
            enet_peer_disconnect_now(s->server, REFUSE_DROPPED), losthost(s, REFUSE_DROPPED);
        else if (ENetPeer* p = peerof(s, id))
        {
            enet_peer_disconnect_now(p, REFUSE_DROPPED);
            farewell(s, p);
        }
    }
    if (finish && s->host)
    {
        // Closing: say goodbye, give the goodbyes a moment to leave, then let go of the host.
        if (s->server) enet_peer_disconnect(s->server, 0);
        for (auto& pe : s->peerids) enet_peer_disconnect(pe.first, 0);
        enet_host_flush(s->host);
        ENetEvent e;
        auto until = Clock::now() + std::chrono::milliseconds(200);
        bool any = s->server || !s->peerids.empty();
        while (any && Clock::now() < until && enet_host_service(s->host, &e, 5) >= 0)
        {
            if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
            if (e.type == ENET_EVENT_TYPE_DISCONNECT) s->peerids.erase(e.peer);
            any = !s->peerids.empty() && s->mode == 1;
        }
        enet_host_destroy(s->host);
        std::lock_guard<std::mutex> hold(s->lock);
        s->host = nullptr;
        s->server = nullptr;
        s->peerids.clear();
        s->connectedat.clear();
        s->lastpass = s->resumedat = 0;
        s->mode = 0;
        s->open = false;
        s->tofinish = false;
        s->boundport = 0;
        s->changed.notify_all();
    }
    else if (finish)
    {
        std::lock_guard<std::mutex> hold(s->lock);
        s->tofinish = false;
        s->changed.notify_all();
    }
}

void networkthread(PsesService* s)
{
    servicing = s;
    while (!s->stop)
    {
        drainoutbox(s);
        bool query;
        ENetSocket sock;
        int port;
        {
            std::lock_guard<std::mutex> hold(s->lock);
            query = s->wantquery;
            s->wantquery = false;
            sock = s->listsocket;
            port = listport(s);
        }
        if (query && sock != ENET_SOCKET_NULL)
        {
            sendquery(s, sock, ENET_HOST_BROADCAST, port);
            sendquery(s, sock, 0x0100007Fu, port); // 127.0.0.1 in network order
        }
        polllisting(s, sock);
        ENetHost* h;
        {
            std::lock_guard<std::mutex> hold(s->lock);
            h = s->host;
        }
        if (h)
        {
            ENetEvent e;
            int r = enet_host_service(h, &e, 1);
            while (r > 0)
            {
                onevent(s, e);
                r = enet_host_check_events(h, &e);
            }
            dropsilent(s, h);
        }
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    servicing = nullptr;
}

// Waits (lock held) until pred holds or the time is up.
template <class Pred> bool waitfor(PsesService* s, std::unique_lock<std::mutex>& hold, int ms, Pred pred)
{
    return s->changed.wait_for(hold, std::chrono::milliseconds(ms), pred);
}

// Connects to a session host; the host is handed to the thread afterwards.
int32_t connectto(PsesService* s, const ENetAddress& address, const uint8_t application[16])
{
    ENetHost* h = enet_host_create(nullptr, 1, 2, 0, 0);
    if (!h) return DPERR_CANTCREATESESSION;
    h->maximumPacketSize = headerbytes + PSES_MAXMESSAGE;
    h->maximumWaitingData = waitinglimit;
    ENetPeer* peer = enet_host_connect(h, &address, 2, get32(application));
    if (!peer)
    {
        enet_host_destroy(h);
        return DPERR_NOCONNECTION;
    }
    std::unique_lock<std::mutex> hold(s->lock);
    std::memcpy(s->application, application, 16);
    s->joinstate = 1;
    s->joinerror = 0;
    s->server = peer;
    s->mode = 2;
    s->host = h; // from here the thread services it
    bool done = waitfor(s, hold, 10000, [&] { return s->joinstate == 2 || s->joinstate == -1; });
    if (done && s->joinstate == 2) return DP_OK;
    int32_t err = s->joinstate == -1 ? s->joinerror : DPERR_TIMEOUT;
    s->tofinish = true;
    waitfor(s, hold, 2000, [&] { return !s->tofinish; });
    return err ? err : DPERR_NOCONNECTION;
}

bool validservice(PsesService* s)
{
    return s && s->initialized;
}
} // namespace

PsesService* PSES_create()
{
    std::call_once(enetonce, [] { enetup = enet_initialize() == 0; });
    if (!enetup) return nullptr;
    PsesService* s = new (std::nothrow) PsesService();
    if (!s) return nullptr;
    try
    {
        s->thread = std::thread(networkthread, s);
    }
    catch (...)
    {
        delete s;
        return nullptr;
    }
    return s;
}

void PSES_release(PsesService* s)
{
    if (!s) return;
    PSES_close(s);
    s->stop = true;
    if (s->thread.joinable()) s->thread.join();
    if (s->host) enet_host_destroy(s->host);
    if (s->listsocket != ENET_SOCKET_NULL) enet_socket_destroy(s->listsocket);
    delete s;
}

int32_t PSES_enumproviders(PsesProviderProc proc, void* context)
{
    static const char data[] = "udp";
    if (!proc) return DPERR_INVALIDPARAMS;
    proc("UDP network (ENet)", data, sizeof data, context);
    return DP_OK;
}

int32_t PSES_initialize(PsesService* s, const void* data, uint32_t size)
{
    if (!s) return DPERR_INVALIDOBJECT;
    if (!data || size != 4 || std::memcmp(data, "udp", 4)) return DPERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> hold(s->lock);
    if (s->initialized) return DPERR_ALREADYINITIALIZED;
    s->initialized = true;
    return DP_OK;
}

int32_t PSES_enumsessions(PsesService* s, const uint8_t application[16], PsesSessionProc proc, void* context)
{
    if (!validservice(s)) return DPERR_UNINITIALIZED;
    if (!application || !proc) return DPERR_INVALIDPARAMS;
    std::vector<Listed> now;
    {
        std::lock_guard<std::mutex> hold(s->lock);
        if (s->mode != 0) return DPERR_ACCESSDENIED;
        if (s->listsocket == ENET_SOCKET_NULL)
        {
            // The thread only reads this socket once it is set, under the same lock.
            ENetSocket sock = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
            if (sock == ENET_SOCKET_NULL) return DPERR_NOCONNECTION;
            enet_socket_set_option(sock, ENET_SOCKOPT_NONBLOCK, 1);
            enet_socket_set_option(sock, ENET_SOCKOPT_BROADCAST, 1);
            ENetAddress any;
            any.host = ENET_HOST_ANY;
            any.port = 0;
            if (enet_socket_bind(sock, &any) < 0)
            {
                enet_socket_destroy(sock);
                return DPERR_NOCONNECTION;
            }
            s->listsocket = sock;
        }
        std::memcpy(s->application, application, 16);
        s->wantquery = true;
        auto cutoff = Clock::now() - std::chrono::milliseconds(listingexpiryms);
        s->listed.erase(std::remove_if(s->listed.begin(), s->listed.end(),
                                       [&](const Listed& l) { return l.heard < cutoff; }),
                        s->listed.end());
        for (const Listed& l : s->listed)
            if (!std::memcmp(l.application, application, 16)) now.push_back(l);
    }
    for (const Listed& l : now)
        if (!proc(l.name.c_str(), l.instance, l.players, false, context)) return DP_OK;
    proc(nullptr, nullptr, 0, true, context);
    return DP_OK;
}

int32_t PSES_host(PsesService* s, const uint8_t application[16], const char* name, int maxplayers)
{
    if (!validservice(s)) return DPERR_UNINITIALIZED;
    if (!application) return DPERR_INVALIDPARAMS;
    int port;
    {
        std::lock_guard<std::mutex> hold(s->lock);
        if (s->mode != 0) return DPERR_ALREADYINITIALIZED;
        port = listport(s);
    }
    ENetAddress a;
    a.host = ENET_HOST_ANY;
    a.port = (enet_uint16)port;
    // Room beyond the session's players, so that a connection over the limit is refused in words
    // rather than left unanswered.
    ENetHost* h = enet_host_create(&a, PSES_MAXPLAYERS + 8, 2, 0, 0);
    if (!h) return DPERR_CANNOTCREATESERVER;
    h->maximumPacketSize = headerbytes + PSES_MAXMESSAGE;
    h->maximumWaitingData = waitinglimit;
    h->intercept = intercept;
    ENetAddress bound;
    if (enet_socket_get_address(h->socket, &bound) < 0) bound.port = (enet_uint16)port;
    std::random_device rd;
    std::lock_guard<std::mutex> hold(s->lock);
    std::memcpy(s->application, application, 16);
    for (uint8_t& b : s->instance) b = (uint8_t)rd();
    s->sessionname = cutname(name);
    s->maxplayers = std::clamp(maxplayers, 1, (int)PSES_MAXPLAYERS);
    s->players.clear();
    s->nextid = 2;
    s->open = true;
    s->mode = 1;
    s->boundport = bound.port;
    s->host = h;
    return DP_OK;
}

int32_t PSES_join(PsesService* s, const uint8_t instance[16])
{
    if (!validservice(s)) return DPERR_UNINITIALIZED;
    if (!instance) return DPERR_INVALIDPARAMS;
    Listed target;
    {
        std::lock_guard<std::mutex> hold(s->lock);
        if (s->mode != 0) return DPERR_ALREADYINITIALIZED;
        auto it = std::find_if(s->listed.begin(), s->listed.end(),
                               [&](const Listed& l) { return !std::memcmp(l.instance, instance, 16); });
        if (it == s->listed.end()) return DPERR_NOSESSIONS;
        target = *it;
    }
    return connectto(s, target.address, target.application);
}

int32_t PSES_joinaddress(PsesService* s, const uint8_t application[16], const char* host, int port,
                         int waitms)
{
    if (!validservice(s)) return DPERR_UNINITIALIZED;
    if (!application || !host || port <= 0 || port > 65535) return DPERR_INVALIDPARAMS;
    ENetAddress a;
    if (enet_address_set_host(&a, host) < 0) return DPERR_INVALIDPARAMS;
    a.port = (enet_uint16)port;
    ENetSocket sock = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    if (sock == ENET_SOCKET_NULL) return DPERR_NOCONNECTION;
    {
        std::lock_guard<std::mutex> hold(s->lock);
        std::memcpy(s->application, application, 16);
    }
    // Ask that address until it answers; its host may still be starting.
    auto until = Clock::now() + std::chrono::milliseconds(waitms);
    bool found = false;
    uint8_t d[256];
    int n = 0;
    while (!found && Clock::now() < until)
    {
        sendquery(s, sock, a.host, port);
        ENetSocketSet set;
        ENET_SOCKETSET_EMPTY(set);
        ENET_SOCKETSET_ADD(set, sock);
        if (enet_socketset_select(sock, &set, nullptr, 100) > 0)
        {
            ENetBuffer buf;
            buf.data = d;
            buf.dataLength = sizeof d;
            ENetAddress from;
            n = enet_socket_receive(sock, &from, &buf, 1);
            found = n >= 41 && !std::memcmp(d, answertag, 4) && !std::memcmp(d + 4, application, 16);
        }
    }
    enet_socket_destroy(sock);
    if (!found) return DPERR_NOSESSIONS;
    return connectto(s, a, application);
}

int32_t PSES_createplayer(PsesService* s, const char* shortname, bool serverplayer, PthrEvent* receiveevent,
                          uint32_t* id)
{
    if (!validservice(s)) return DPERR_UNINITIALIZED;
    if (!id) return DPERR_INVALIDPARAMS;
    std::string name = cutname(shortname);
    std::unique_lock<std::mutex> hold(s->lock);
    if (s->localid) return DPERR_CANTCREATEPLAYER;
    if (s->mode == 1)
    {
        if (!serverplayer) return DPERR_CANTCREATEPLAYER;
        s->receiveevent = receiveevent;
        s->localid = 1;
        s->players[1] = name;
        *id = 1;
        return DP_OK;
    }
    // A host's refusal can arrive between the join and this call: report the refusal itself.
    if (s->mode == 2 && !serverplayer && s->joinstate == -1 && s->joinerror) return s->joinerror;
    if (s->mode != 2 || serverplayer || s->joinstate != 2) return DPERR_INVALIDPLAYER;
    s->receiveevent = receiveevent;
    Bytes hello = packet(KIND_HELLO, 0, 1);
    hello.insert(hello.end(), name.begin(), name.end());
    hello.push_back(0);
    s->outbox.push_back(Outgoing{PSES_SERVERPLAYER, true, std::move(hello)});
    waitfor(s, hold, 10000, [&] { return s->joinstate == 3 || s->joinstate == -1; });
    if (s->joinstate != 3)
    {
        s->receiveevent = nullptr;
        return s->joinstate == -1 && s->joinerror ? s->joinerror : DPERR_CANTCREATEPLAYER;
    }
    s->players[s->localid] = name;
    *id = s->localid;
    // Messages may already wait (players who joined meanwhile).
    if (receiveevent && !s->inbox.empty()) PTHR_setevent(receiveevent);
    return DP_OK;
}

int32_t PSES_destroyplayer(PsesService* s, uint32_t id)
{
    if (!validservice(s)) return DPERR_UNINITIALIZED;
    std::lock_guard<std::mutex> hold(s->lock);
    if (!id || id != s->localid) return DPERR_INVALIDPLAYER;
    s->localid = 0;
    s->receiveevent = nullptr;
    return DP_OK;
}

int32_t PSES_closenewplayers(PsesService* s)
{
    if (!validservice(s)) return DPERR_UNINITIALIZED;
    std::lock_guard<std::mutex> hold(s->lock);
    if (s->mode != 1) return DPERR_ACCESSDENIED;
    s->open = false;
    return DP_OK;
}

int32_t PSES_dropplayer(PsesService* s, uint32_t id)
{
    if (!validservice(s)) return DPERR_UNINITIALIZED;
    std::lock_guard<std::mutex> hold(s->lock);
    if (s->mode != 1) return DPERR_ACCESSDENIED;
    if (id < 2 || !s->players.count(id)) return DPERR_INVALIDPLAYER;
    s->todrop.push_back(id);
    return DP_OK;
}

int32_t PSES_send(PsesService* s, uint32_t from, uint32_t to, const void* data, uint32_t size,
                  bool guaranteed)
{
    if (!validservice(s)) return DPERR_UNINITIALIZED;
    if (!data && size) return DPERR_INVALIDPARAMS;
    if (size > PSES_MAXMESSAGE) return DPERR_SENDTOOBIG;
    std::lock_guard<std::mutex> hold(s->lock);
    if (s->mode == 0 || s->sessionlost) return DPERR_SESSIONLOST;
    if (!from || from != s->localid) return DPERR_INVALIDPLAYER;
    if (to == s->localid) return DPERR_INVALIDPLAYER;
    if (to != PSES_ALLPLAYERS && !s->players.count(to)) return DPERR_INVALIDPLAYER;
    Bytes b = packet(KIND_DATA, from, to);
    const uint8_t* p = (const uint8_t*)data;
    b.insert(b.end(), p, p + size);
    s->outbox.push_back(Outgoing{to, guaranteed, std::move(b)});
    return DP_OK;
}

int32_t PSES_receive(PsesService* s, uint32_t* from, void* buffer, uint32_t* size)
{
    if (!validservice(s)) return DPERR_UNINITIALIZED;
    if (!from || !size) return DPERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> hold(s->lock);
    if (s->inbox.empty()) return DPERR_NOMESSAGES;
    Incoming& m = s->inbox.front();
    // An empty message fits any buffer, even none: answering "too small" with a size of 0 would
    // have the caller ask again for ever.
    if (*size < m.data.size() || (!buffer && !m.data.empty()))
    {
        *size = (uint32_t)m.data.size();
        return DPERR_BUFFERTOOSMALL;
    }
    *from = m.from;
    *size = (uint32_t)m.data.size();
    if (!m.data.empty()) std::memcpy(buffer, m.data.data(), m.data.size());
    s->inboxbytes -= m.data.size();
    if (m.peer) s->inboxshare[m.peer] -= m.data.size();
    s->inbox.pop_front();
    return DP_OK;
}

int32_t PSES_playername(PsesService* s, uint32_t id, char* out, uint32_t* size)
{
    if (!validservice(s)) return DPERR_UNINITIALIZED;
    if (!size) return DPERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> hold(s->lock);
    auto it = s->players.find(id);
    if (it == s->players.end()) return DPERR_INVALIDPLAYER;
    uint32_t need = (uint32_t)it->second.size() + 1;
    if (!out || *size < need)
    {
        *size = need;
        return DPERR_BUFFERTOOSMALL;
    }
    std::memcpy(out, it->second.c_str(), need);
    *size = need;
    return DP_OK;
}

int32_t PSES_close(PsesService* s)
{
    if (!s) return DPERR_INVALIDOBJECT;
    std::unique_lock<std::mutex> hold(s->lock);
    if (s->host)
    {
        s->tofinish = true;
        waitfor(s, hold, 3000, [&] { return !s->tofinish; });
    }
    s->players.clear();
    s->localid = 0;
    s->receiveevent = nullptr;
    s->joinstate = 0;
    s->sessionlost = false;
    s->inbox.clear();
    s->inboxbytes = 0;
    s->inboxshare.clear();
    return DP_OK;
}

int PSES_sessionport()
{
    if (const char* p = std::getenv("PLATFORM_NETPORT"))
    {
        int v = std::atoi(p);
        if (v > 0 && v < 65536) return v;
    }
    return defaultport;
}

void PSES_setport(PsesService* s, int port)
{
    if (!s) return;
    std::lock_guard<std::mutex> hold(s->lock);
    s->port = std::clamp(port, 0, 65535);
}

int PSES_boundport(PsesService* s)
{
    if (!s) return 0;
    std::lock_guard<std::mutex> hold(s->lock);
    return s->boundport;
}

int32_t PSES_lobbysettings(PsesLobby* out)
{
    if (!out) return DPERR_INVALIDPARAMS;
    std::memset(out, 0, sizeof *out);
    const char* v = std::getenv("PLATFORM_LOBBY");
    if (!v || !*v) return DPERR_NOTLOBBIED;
    out->port = PSES_sessionport();
    if (!std::strcmp(v, "host"))
    {
        out->ishost = 1;
        return DP_OK;
    }
    if (std::strncmp(v, "join:", 5) || !v[5]) return DPERR_INVALIDPARAMS;
    std::snprintf(out->host, sizeof out->host, "%s", v + 5);
    if (char* colon = std::strchr(out->host, ':'))
    {
        *colon = 0;
        char* end = nullptr;
        long p = std::strtol(colon + 1, &end, 10);
        if (!*(colon + 1) || *end || p <= 0 || p > 65535) return DPERR_INVALIDPARAMS;
        out->port = (int)p;
    }
    return out->host[0] ? DP_OK : DPERR_INVALIDPARAMS;
}
