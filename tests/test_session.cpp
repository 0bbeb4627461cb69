// test_session.cpp: the session service on ENet with several interfaces in one process on
// loopback: listing, joining and leaving with names, relaying with the sender's id, the order of
// guaranteed sends, newest-wins unguaranteed sends, a silent peer, the refusals, and a raw ENet
// client that sends garbage. Hosts bind a free port, so parallel runs never meet.
#include <gtest/gtest.h>

#include <enet/enet.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/session.h"
#include "platform/thread.h"

namespace
{
using Clock = std::chrono::steady_clock;
const uint8_t app[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const uint8_t udp[4] = {'u', 'd', 'p', 0};

struct Message
{
    uint32_t from;
    std::vector<uint8_t> data;
    uint32_t systype() const
    {
        uint32_t t = 0;
        if (data.size() >= 4) std::memcpy(&t, data.data(), 4);
        return t;
    }
    uint32_t sysid() const
    {
        uint32_t t = 0;
        if (data.size() >= 8) std::memcpy(&t, data.data() + 4, 4);
        return t;
    }
    std::string sysname() const
    {
        return data.size() > 8 ? std::string((const char*)data.data() + 8) : std::string();
    }
};

// One machine: an interface, its player and its receive event.
struct Machine
{
    PsesService* s = nullptr;
    PthrEvent* event = nullptr;
    uint32_t id = 0;

    Machine()
    {
        s = PSES_create();
        event = PTHR_createevent();
        EXPECT_TRUE(s);
        EXPECT_EQ(PSES_initialize(s, udp, sizeof udp), DP_OK);
    }
    ~Machine()
    {
        PSES_release(s);
        PTHR_closeevent(event);
    }

    // Takes the next message, waiting up to ms; false when none came.
    bool take(Message* m, int ms = 3000)
    {
        auto until = Clock::now() + std::chrono::milliseconds(ms);
        std::vector<uint8_t> buf(PSES_MAXMESSAGE);
        do
        {
            uint32_t size = (uint32_t)buf.size();
            if (PSES_receive(s, &m->from, buf.data(), &size) == DP_OK)
            {
                m->data.assign(buf.begin(), buf.begin() + size);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (Clock::now() < until);
        return false;
    }
    // Takes messages until a system message of the type arrives.
    bool takesys(uint32_t type, Message* m, int ms = 3000)
    {
        auto until = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < until)
            if (take(m, 50) && m->from == 0 && m->systype() == type) return true;
        return false;
    }
};

std::unique_ptr<Machine> hostmachine(const char* player, int* port, const char* name = "the hall")
{
    auto m = std::make_unique<Machine>();
    PSES_setport(m->s, 0);
    EXPECT_EQ(PSES_host(m->s, app, name, 16), DP_OK);
    EXPECT_EQ(PSES_createplayer(m->s, player, true, m->event, &m->id), DP_OK);
    EXPECT_EQ(m->id, 1u);
    *port = PSES_boundport(m->s);
    EXPECT_GT(*port, 0);
    return m;
}

struct Found
{
    uint8_t instance[16];
    std::string name;
    int players = 0;
    bool timedout = false;
    int count = 0;
};

bool onesession(const char* name, const uint8_t instance[16], int players, bool timedout, void* context)
{
    Found* f = (Found*)context;
    if (timedout)
    {
        f->timedout = true;
        return false;
    }
    std::memcpy(f->instance, instance, 16);
    f->name = name;
    f->players = players;
    f->count++;
    return true;
}

// Lists through 127.0.0.1 until the session shows (the answers of one call show in the next).
bool findsession(Machine& m, int port, Found* f)
{
    PSES_setport(m.s, port);
    for (int i = 0; i < 300; i++)
    {
        *f = Found();
        EXPECT_EQ(PSES_enumsessions(m.s, app, onesession, f), DP_OK);
        EXPECT_TRUE(f->timedout);
        if (f->count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::unique_ptr<Machine> joinmachine(const char* player, int port, int32_t* result = nullptr)
{
    auto m = std::make_unique<Machine>();
    Found f;
    EXPECT_TRUE(findsession(*m, port, &f));
    int32_t hr = PSES_join(m->s, f.instance);
    if (hr == DP_OK) hr = PSES_createplayer(m->s, player, false, m->event, &m->id);
    if (result)
        *result = hr;
    else
        EXPECT_EQ(hr, DP_OK);
    return m;
}

void sendtext(Machine& m, uint32_t to, const std::string& text, bool guaranteed = true)
{
    ASSERT_EQ(PSES_send(m.s, m.id, to, text.c_str(), (uint32_t)text.size() + 1, guaranteed), DP_OK);
}

std::string text(const Message& m)
{
    return std::string((const char*)m.data.data(), strnlen((const char*)m.data.data(), m.data.size()));
}
} // namespace

TEST(Session, ListingShowsTheSessionThrough127WithItsNameAndPlayers)
{
    int port = 0;
    auto host = hostmachine("hostplayer", &port, "the hall");
    Machine m;
    Found f;
    ASSERT_TRUE(findsession(m, port, &f));
    EXPECT_EQ(f.name, "the hall");
    EXPECT_EQ(f.players, 1);
    EXPECT_EQ(f.count, 1);
    // Another application's listing does not see it.
    uint8_t other[16] = {9};
    Found g;
    for (int i = 0; i < 20; i++)
    {
        g = Found();
        PSES_enumsessions(m.s, other, onesession, &g);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(g.count, 0);
}

TEST(Session, JoinsAndLeavesReachTheOthersWithTheirNames)
{
    int port = 0;
    auto host = hostmachine("hostplayer", &port);
    auto a = joinmachine("alice", port);
    EXPECT_EQ(a->id, 2u);
    Message m;
    ASSERT_TRUE(host->takesys(PSES_SYS_CREATEPLAYER, &m));
    EXPECT_EQ(m.sysid(), 2u);
    EXPECT_EQ(m.sysname(), "alice");
    auto b = joinmachine("a-name-that-runs-on-far-beyond-the-sixty-three-characters-a-name-may-have", port);
    EXPECT_EQ(b->id, 3u);
    ASSERT_TRUE(host->takesys(PSES_SYS_CREATEPLAYER, &m));
    EXPECT_EQ(m.sysid(), 3u);
    EXPECT_EQ(m.sysname().size(), (size_t)PSES_MAXNAME);
    ASSERT_TRUE(a->takesys(PSES_SYS_CREATEPLAYER, &m));
    EXPECT_EQ(m.sysid(), 3u);
    // Every machine knows every name.
    char name[64];
    uint32_t size = sizeof name;
    ASSERT_EQ(PSES_playername(b->s, 2, name, &size), DP_OK);
    EXPECT_STREQ(name, "alice");
    size = sizeof name;
    ASSERT_EQ(PSES_playername(a->s, 1, name, &size), DP_OK);
    EXPECT_STREQ(name, "hostplayer");
    size = 2;
    EXPECT_EQ(PSES_playername(a->s, 1, name, &size), DPERR_BUFFERTOOSMALL);
    EXPECT_EQ(size, 11u);

    PSES_close(a->s);
    ASSERT_TRUE(host->takesys(PSES_SYS_DESTROYPLAYER, &m));
    EXPECT_EQ(m.sysid(), 2u);
    EXPECT_EQ(m.sysname(), "alice");
    ASSERT_TRUE(b->takesys(PSES_SYS_DESTROYPLAYER, &m));
    EXPECT_EQ(m.sysname(), "alice");

    // A joined machine that loses the host loses every player, then the session.
    PSES_close(host->s);
    ASSERT_TRUE(b->takesys(PSES_SYS_DESTROYPLAYER, &m));
    EXPECT_EQ(m.sysid(), 1u);
    ASSERT_TRUE(b->takesys(PSES_SYS_SESSIONLOST, &m));
    EXPECT_EQ(PSES_send(b->s, b->id, 0, "x", 2, true), DPERR_SESSIONLOST);
}

TEST(Session, TheHostRelaysWithTheSendersIdToAllOrToOne)
{
    int port = 0;
    auto host = hostmachine("h", &port);
    auto a = joinmachine("a", port);
    auto b = joinmachine("b", port);
    Message m;
    ASSERT_TRUE(a->takesys(PSES_SYS_CREATEPLAYER, &m)); // b's join
    ASSERT_TRUE(host->takesys(PSES_SYS_CREATEPLAYER, &m));
    ASSERT_TRUE(host->takesys(PSES_SYS_CREATEPLAYER, &m));

    sendtext(*a, PSES_ALLPLAYERS, "to all");
    ASSERT_TRUE(host->take(&m));
    EXPECT_EQ(m.from, 2u);
    EXPECT_EQ(text(m), "to all");
    ASSERT_TRUE(b->take(&m));
    EXPECT_EQ(m.from, 2u);
    EXPECT_EQ(text(m), "to all");
    EXPECT_FALSE(a->take(&m, 100)); // not to itself

    sendtext(*a, 3, "to b");
    ASSERT_TRUE(b->take(&m));
    EXPECT_EQ(m.from, 2u);
    EXPECT_EQ(text(m), "to b");
    EXPECT_FALSE(host->take(&m, 100));

    sendtext(*b, PSES_SERVERPLAYER, "to the host");
    ASSERT_TRUE(host->take(&m));
    EXPECT_EQ(m.from, 3u);
    EXPECT_FALSE(a->take(&m, 100));

    sendtext(*host, 2, "from the host");
    ASSERT_TRUE(a->take(&m));
    EXPECT_EQ(m.from, 1u);
    EXPECT_FALSE(b->take(&m, 100));

    // Sends that cannot be made.
    EXPECT_EQ(PSES_send(a->s, 3, 0, "x", 2, true), DPERR_INVALIDPLAYER); // not its own id
    EXPECT_EQ(PSES_send(a->s, 2, 9, "x", 2, true), DPERR_INVALIDPLAYER); // nobody
    std::vector<uint8_t> big(PSES_MAXMESSAGE + 1);
    EXPECT_EQ(PSES_send(a->s, 2, 0, big.data(), (uint32_t)big.size(), true), DPERR_SENDTOOBIG);
}

// A message with no body is taken like any other: with no buffer, as with one, it comes out with
// its sender and a size of 0, and the messages behind it follow.
TEST(Session, AnEmptyMessageIsTakenEvenWithNoBufferAndTheNextFollows)
{
    int port = 0;
    auto host = hostmachine("h", &port);
    auto a = joinmachine("a", port);
    Message m;
    ASSERT_TRUE(host->takesys(PSES_SYS_CREATEPLAYER, &m));
    struct Case
    {
        const char* what;
        bool buffer;
        uint32_t room; // the size the caller gives
    };
    const Case cases[] = {
        {"no buffer and a size of 0", false, 0},
        {"no buffer and a size of 64", false, 64},
        {"a buffer and a size of 0", true, 0},
    };
    for (const Case& c : cases)
    {
        ASSERT_EQ(PSES_send(a->s, a->id, PSES_SERVERPLAYER, nullptr, 0, true), DP_OK) << c.what;
        sendtext(*a, PSES_SERVERPLAYER, "behind it");
        uint8_t one[4];
        uint32_t from = 0, size = 0;
        int32_t hr = DPERR_NOMESSAGES;
        for (int i = 0; i < 3000 && hr == DPERR_NOMESSAGES; i++)
        {
            size = c.room;
            hr = PSES_receive(host->s, &from, c.buffer ? one : nullptr, &size);
            if (hr == DPERR_NOMESSAGES) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(hr, DP_OK) << c.what << " size " << size;
        EXPECT_EQ(from, 2u) << c.what;
        EXPECT_EQ(size, 0u) << c.what;
        ASSERT_TRUE(host->take(&m)) << c.what;
        EXPECT_EQ(m.from, 2u);
        EXPECT_EQ(text(m), "behind it") << c.what;
    }
}

TEST(Session, GuaranteedSendsFromTwoThreadsArriveAllInTheOrderEachMadeThem)
{
    int port = 0;
    auto host = hostmachine("h", &port);
    auto a = joinmachine("a", port);
    Message m;
    ASSERT_TRUE(host->takesys(PSES_SYS_CREATEPLAYER, &m));
    const int each = 1000;
    auto sender = [&](uint32_t thread)
    {
        for (uint32_t i = 0; i < each; i++)
        {
            uint32_t body[20] = {thread, i};
            PSES_send(a->s, a->id, PSES_SERVERPLAYER, body, sizeof body, true);
        }
    };
    std::thread t1(sender, 1), t2(sender, 2);
    t1.join();
    t2.join();
    uint32_t next[3] = {0, 0, 0};
    for (int n = 0; n < 2 * each; n++)
    {
        ASSERT_TRUE(host->take(&m, 5000)) << n;
        uint32_t w[2];
        std::memcpy(w, m.data.data(), 8);
        ASSERT_TRUE(w[0] == 1 || w[0] == 2);
        ASSERT_EQ(w[1], next[w[0]]) << "thread " << w[0];
        next[w[0]]++;
    }
    EXPECT_EQ(next[1], (uint32_t)each);
    EXPECT_EQ(next[2], (uint32_t)each);
}

// The queue keeps each connection to its share of the messages waiting to be read, and gives the
// share back as they are read: a player whose messages the game keeps up with may send, over the
// game, far more than its share (a quarter of the queue with four players) and is never dropped.
TEST(Session, APlayerWhoseMessagesAreReadKeepsSendingPastItsShare)
{
    int port = 0;
    auto host = hostmachine("h", &port);
    auto a = joinmachine("a", port);
    auto b = joinmachine("b", port);
    auto c = joinmachine("c", port);
    Message m;
    for (int i = 0; i < 3; i++) ASSERT_TRUE(host->takesys(PSES_SYS_CREATEPLAYER, &m)) << i;
    std::vector<uint8_t> body(PSES_MAXMESSAGE);
    const uint32_t count = 48; // 3 MiB, half as much again as the share
    for (uint32_t i = 0; i < count; i++)
    {
        std::memcpy(body.data(), &i, 4);
        ASSERT_EQ(PSES_send(a->s, a->id, PSES_SERVERPLAYER, body.data(), (uint32_t)body.size(), true), DP_OK);
        ASSERT_TRUE(host->take(&m, 3000)) << "message " << i;
        ASSERT_EQ(m.from, a->id) << "message " << i;
        ASSERT_EQ(m.data.size(), body.size());
        uint32_t seq = 0;
        std::memcpy(&seq, m.data.data(), 4);
        ASSERT_EQ(seq, i);
    }
    EXPECT_FALSE(a->takesys(PSES_SYS_SESSIONLOST, &m, 100));
}

TEST(Session, UnguaranteedSendsNeverDeliverAnOlderAfterANewer)
{
    int port = 0;
    auto host = hostmachine("h", &port);
    auto a = joinmachine("a", port);
    Message m;
    ASSERT_TRUE(host->takesys(PSES_SYS_CREATEPLAYER, &m));
    // Bodies as large as a frame's blast states, in many fragments.
    std::vector<uint8_t> body(33876);
    for (uint32_t i = 0; i < 60; i++)
    {
        std::memcpy(body.data(), &i, 4);
        ASSERT_EQ(PSES_send(host->s, 1, 2, body.data(), (uint32_t)body.size(), false), DP_OK);
        if (i % 10 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    int got = 0;
    int64_t last = -1;
    while (a->take(&m, 500))
    {
        uint32_t seq;
        ASSERT_EQ(m.data.size(), body.size());
        std::memcpy(&seq, m.data.data(), 4);
        EXPECT_GT((int64_t)seq, last);
        last = seq;
        got++;
    }
    EXPECT_GT(got, 0);
}

TEST(Session, TheSixteenthConnectionIsRefused)
{
    int port = 0;
    auto host = hostmachine("h", &port);
    std::vector<std::unique_ptr<Machine>> joined;
    for (int i = 0; i < PSES_MAXPLAYERS - 1; i++)
        joined.push_back(joinmachine(("p" + std::to_string(i)).c_str(), port));
    EXPECT_EQ(joined.back()->id, (uint32_t)PSES_MAXPLAYERS);
    int32_t hr = DP_OK;
    auto extra = joinmachine("one too many", port, &hr);
    EXPECT_EQ(hr, DPERR_CANTADDPLAYER);
    // The others are still served.
    Message m;
    while (host->take(&m, 50))
    {
    }
    sendtext(*joined[3], PSES_SERVERPLAYER, "still here");
    ASSERT_TRUE(host->take(&m));
    EXPECT_EQ(text(m), "still here");
}

TEST(Session, AfterTheStartTheSessionTakesNoNewPlayers)
{
    int port = 0;
    auto host = hostmachine("h", &port);
    Machine late;
    Found f;
    ASSERT_TRUE(findsession(late, port, &f));
    ASSERT_EQ(PSES_closenewplayers(host->s), DP_OK);
    // The connection may be made before the refusal comes; the player is never made.
    int32_t hr = PSES_join(late.s, f.instance);
    if (hr == DP_OK) hr = PSES_createplayer(late.s, "late", false, late.event, &late.id);
    EXPECT_EQ(hr, DPERR_NONEWPLAYERS);
    // A lobby join at the address finds nobody answering.
    Machine lobby;
    EXPECT_EQ(PSES_joinaddress(lobby.s, app, "127.0.0.1", port, 300), DPERR_NOSESSIONS);
}

TEST(Session, ALobbyJoinFindsTheSessionAtItsAddress)
{
    int port = 0;
    auto host = hostmachine("h", &port);
    Machine m;
    ASSERT_EQ(PSES_joinaddress(m.s, app, "127.0.0.1", port, 3000), DP_OK);
    ASSERT_EQ(PSES_createplayer(m.s, "lobbied", false, m.event, &m.id), DP_OK);
    EXPECT_EQ(m.id, 2u);
    Message msg;
    ASSERT_TRUE(host->takesys(PSES_SYS_CREATEPLAYER, &msg));
    EXPECT_EQ(msg.sysname(), "lobbied");
}

TEST(Session, TheHostDropsAPlayerAndThePlayerLosesTheSession)
{
    int port = 0;
    auto host = hostmachine("h", &port);
    auto a = joinmachine("a", port);
    Message m;
    ASSERT_TRUE(host->takesys(PSES_SYS_CREATEPLAYER, &m));
    ASSERT_EQ(PSES_dropplayer(host->s, 2), DP_OK);
    ASSERT_TRUE(host->takesys(PSES_SYS_DESTROYPLAYER, &m));
    EXPECT_EQ(m.sysid(), 2u);
    ASSERT_TRUE(a->takesys(PSES_SYS_SESSIONLOST, &m));
    EXPECT_EQ(PSES_dropplayer(host->s, 1), DPERR_INVALIDPLAYER);
    EXPECT_EQ(PSES_dropplayer(a->s, 1), DPERR_ACCESSDENIED);
}

TEST(Session, LobbySettingsReadTheEnvironment)
{
    struct Case
    {
        const char* value;
        int32_t result;
        int ishost;
        const char* host;
        int port;
    };
    const Case cases[] = {
        {nullptr, DPERR_NOTLOBBIED, 0, "", 0},
        {"host", DP_OK, 1, "", PSES_sessionport()},
        {"join:10.0.0.7", DP_OK, 0, "10.0.0.7", PSES_sessionport()},
        {"join:localhost:4000", DP_OK, 0, "localhost", 4000},
        {"join:", DPERR_INVALIDPARAMS, 0, "", 0},
        {"join:h:99999", DPERR_INVALIDPARAMS, 0, "", 0},
        {"join:h:12x", DPERR_INVALIDPARAMS, 0, "", 0},
        {"guest", DPERR_INVALIDPARAMS, 0, "", 0},
    };
    for (const Case& c : cases)
    {
        if (c.value)
            setenv("PLATFORM_LOBBY", c.value, 1);
        else
            unsetenv("PLATFORM_LOBBY");
        PsesLobby l;
        int32_t hr = PSES_lobbysettings(&l);
        EXPECT_EQ(hr, c.result) << (c.value ? c.value : "unset");
        if (hr != DP_OK) continue;
        EXPECT_EQ(l.ishost, c.ishost) << c.value;
        EXPECT_STREQ(l.host, c.host) << c.value;
        EXPECT_EQ(l.port, c.port) << c.value;
    }
    unsetenv("PLATFORM_LOBBY");
}

namespace
{
// A raw ENet client speaking the service's packets by hand (or not speaking them at all).
struct RawClient
{
    ENetHost* h = nullptr;
    ENetPeer* peer = nullptr;
    bool connected = false;

    RawClient(int port, uint32_t data)
    {
        h = enet_host_create(nullptr, 1, 2, 0, 0);
        ENetAddress a;
        enet_address_set_host(&a, "127.0.0.1");
        a.port = (enet_uint16)port;
        peer = enet_host_connect(h, &a, 2, data);
        pump(2000, true);
    }
    ~RawClient() { enet_host_destroy(h); }
    // Services the client; with untilconnected, only until the connection is made.
    void pump(int ms, bool untilconnected = false)
    {
        auto until = Clock::now() + std::chrono::milliseconds(ms);
        ENetEvent e;
        while (Clock::now() < until && !(untilconnected && connected))
        {
            if (enet_host_service(h, &e, 1) <= 0) continue;
            if (e.type == ENET_EVENT_TYPE_CONNECT) connected = true;
            if (e.type == ENET_EVENT_TYPE_DISCONNECT) connected = false;
            if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
        }
    }
    void send(const std::vector<uint8_t>& b, int channel)
    {
        ENetPacket* p = enet_packet_create(b.data(), b.size(), channel == 0 ? ENET_PACKET_FLAG_RELIABLE : 0);
        enet_peer_send(peer, (enet_uint8)channel, p);
        enet_host_flush(h);
    }
};

std::vector<uint8_t> words(std::initializer_list<uint32_t> w, const std::string& tail = "")
{
    std::vector<uint8_t> b;
    for (uint32_t v : w)
        for (int i = 0; i < 4; i++) b.push_back((uint8_t)(v >> (8 * i)));
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

uint32_t appword()
{
    uint32_t w;
    std::memcpy(&w, app, 4);
    return w;
}
} // namespace

TEST(Session, AConnectionWithAnotherApplicationsWordIsRefused)
{
    int port = 0;
    auto host = hostmachine("h", &port);
    RawClient c(port, 12345);
    c.pump(500);
    EXPECT_FALSE(c.connected);
}

TEST(Session, ASilentPeerIsNoticedWithinFiveSecondsAndAQuietOneKept)
{
    int port = 0;
    auto host = hostmachine("h", &port);
    // A machine that sends nothing of its own but whose interface answers stays in the session.
    auto idle = joinmachine("idle", port);
    Message m;
    ASSERT_TRUE(host->takesys(PSES_SYS_CREATEPLAYER, &m));
    RawClient c(port, appword());
    ASSERT_TRUE(c.connected);
    c.send(words({2, 0, 1}, std::string("quiet\0", 6)), 0);
    c.pump(300);
    ASSERT_TRUE(host->takesys(PSES_SYS_CREATEPLAYER, &m));
    EXPECT_EQ(m.sysname(), "quiet");
    // The client stops answering.
    auto silent = Clock::now();
    ASSERT_TRUE(host->takesys(PSES_SYS_DESTROYPLAYER, &m, 8000));
    double seconds = std::chrono::duration<double>(Clock::now() - silent).count();
    EXPECT_LT(seconds, 5.0);
    std::printf("noticed after %.2f s\n", seconds);
    EXPECT_EQ(m.sysname(), "quiet");
    // Well past the limit, the idle machine and the host still have each other.
    EXPECT_FALSE(host->takesys(PSES_SYS_DESTROYPLAYER, &m, 3000));
    EXPECT_FALSE(idle->takesys(PSES_SYS_SESSIONLOST, &m, 10));
}

TEST(Session, GarbageFromARawClientLeavesTheHostServingTheOthers)
{
    int port = 0;
    auto host = hostmachine("h", &port);
    auto a = joinmachine("a", port);
    Message m;
    ASSERT_TRUE(host->takesys(PSES_SYS_CREATEPLAYER, &m));

    RawClient c(port, appword());
    ASSERT_TRUE(c.connected);
    std::mt19937 rng(7);
    // Before its hello, then after it: random packets, truncated headers, every kind with
    // random bodies, forged ids, and packets larger than any message.
    for (int round = 0; round < 2; round++)
    {
        if (round == 1) c.send(words({2, 0, 1}, std::string(100, 'n')), 0); // hello without its zero
        for (int i = 0; i < 300; i++)
        {
            std::vector<uint8_t> b(rng() % 64);
            for (uint8_t& x : b) x = (uint8_t)rng();
            if (i % 3 == 0 && b.size() >= 12)
            {
                uint32_t kind = rng() % 7, to = rng() % 5;
                std::memcpy(b.data(), &kind, 4);
                std::memcpy(b.data() + 8, &to, 4);
            }
            c.send(b, (int)(rng() % 2));
        }
        c.send(std::vector<uint8_t>(PSES_MAXMESSAGE + 100, 1), 0);
        c.send(words({3, 1, 2}), 0);    // a welcome from a joiner
        c.send(words({5, 1, 0, 2}), 0); // a leave from a joiner
        c.pump(300);
    }
    c.pump(500);
    // Whatever the garbage did, the host still relays between the honest players.
    while (host->take(&m, 50))
    {
    }
    while (a->take(&m, 50))
    {
    }
    sendtext(*a, PSES_SERVERPLAYER, "honest");
    bool seen = false;
    for (int i = 0; i < 100 && !seen; i++)
        if (host->take(&m, 50) && m.from == 2 && text(m) == "honest") seen = true;
    EXPECT_TRUE(seen);
    sendtext(*host, 2, "still");
    seen = false;
    for (int i = 0; i < 100 && !seen; i++)
        if (a->take(&m, 50) && m.from == 1 && text(m) == "still") seen = true;
    EXPECT_TRUE(seen);
    // A joined player was never dropped or renamed.
    char name[64];
    uint32_t size = sizeof name;
    ASSERT_EQ(PSES_playername(host->s, 2, name, &size), DP_OK);
    EXPECT_STREQ(name, "a");
}

TEST(Session, ConnectionsThatNeverSayHelloTakeNoPlaceAndAreDroppedSoon)
{
    int port = 0;
    auto host = hostmachine("h", &port);
    // Fourteen ENet clients connect with the application's word and never say hello; their ENet
    // answers the host's pings all along.
    std::vector<std::unique_ptr<RawClient>> silent;
    for (int i = 0; i < 14; i++)
    {
        silent.push_back(std::make_unique<RawClient>(port, appword()));
        ASSERT_TRUE(silent.back()->connected) << i;
    }
    const auto connected = Clock::now();
    std::atomic<bool> stop{false};
    std::atomic<int> gone{0};
    std::thread answering(
        [&]
        {
            while (!stop)
            {
                int n = 0;
                for (auto& c : silent)
                {
                    c->pump(1);
                    n += !c->connected;
                }
                gone = n;
            }
        });
    struct Stopper
    {
        std::atomic<bool>& stop;
        std::thread& t;
        ~Stopper()
        {
            stop = true;
            t.join();
        }
    } stopper{stop, answering};

    // A client counts itself connected before the host has taken the connection; give the host
    // the moment to take them all.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // An honest machine still joins, and the two play: each hears the other.
    auto honest = joinmachine("honest", port);
    EXPECT_EQ(honest->id, 2u);
    Message m;
    ASSERT_TRUE(host->takesys(PSES_SYS_CREATEPLAYER, &m));
    EXPECT_EQ(m.sysname(), "honest");
    sendtext(*honest, PSES_SERVERPLAYER, "move");
    ASSERT_TRUE(host->take(&m));
    EXPECT_EQ(m.from, 2u);
    EXPECT_EQ(text(m), "move");
    sendtext(*host, 2, "state");
    ASSERT_TRUE(honest->take(&m));
    EXPECT_EQ(text(m), "state");

    // The silent ones are gone a few seconds after they connected; the honest one stays.
    while (gone < 14 && Clock::now() - connected < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double seconds = std::chrono::duration<double>(Clock::now() - connected).count();
    EXPECT_EQ(gone, 14);
    EXPECT_LT(seconds, 6.0);
    std::printf("the silent connections were dropped after %.2f s\n", seconds);
    EXPECT_FALSE(host->takesys(PSES_SYS_DESTROYPLAYER, &m, 10));
    sendtext(*honest, PSES_SERVERPLAYER, "still");
    ASSERT_TRUE(host->take(&m));
    EXPECT_EQ(text(m), "still");
}
