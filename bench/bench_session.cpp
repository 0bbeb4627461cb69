// bench_session.cpp: the session service on loopback with a host and two joined machines in one
// process: guaranteed 80-byte messages host to peer and peer to peer (relayed by the host), as
// messages a second and round-trip times (median, 99th percentile); unguaranteed 33,876-byte
// bodies a second; and the game's state messages of a full frame (498 creatures, 998 blasts)
// through send, store and apply, with the time from send to apply; then fuzzed messages handled a
// second.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "core/blasts.h"
#include "core/creatures.h"
#include "core/globals.h"
#include "core/roomtable.h"
#include "net/connection.h"
#include "net/messages.h"
#include "platform/session.h"
#include "platform/thread.h"

namespace
{
using Clock = std::chrono::steady_clock;
const uint8_t app[16] = {7, 7, 7, 7};
const uint8_t udp[4] = {'u', 'd', 'p', 0};

struct Machine
{
    PsesService* s = PSES_create();
    PthrEvent* event = PTHR_createevent();
    uint32_t id = 0;
    std::vector<uint8_t> buf = std::vector<uint8_t>(PSES_MAXMESSAGE);
    Machine() { PSES_initialize(s, udp, sizeof udp); }
    ~Machine()
    {
        PSES_release(s);
        PTHR_closeevent(event);
    }
    // The next game message (system messages are passed over); false after ms without one.
    bool take(uint32_t* size, int ms = 2000)
    {
        auto until = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < until)
        {
            uint32_t from = 0, n = (uint32_t)buf.size();
            if (PSES_receive(s, &from, buf.data(), &n) == DP_OK)
            {
                if (from == 0) continue;
                *size = n;
                return true;
            }
            std::this_thread::yield();
        }
        return false;
    }
};

bool listed(const char*, const uint8_t instance[16], int, bool timedout, void* context)
{
    if (!timedout) std::memcpy(context, instance, 16);
    return !timedout;
}

bool join(Machine& m, int port, const char* name)
{
    PSES_setport(m.s, port);
    uint8_t instance[16] = {};
    uint8_t none[16] = {};
    for (int i = 0; i < 500 && !std::memcmp(instance, none, 16); i++)
    {
        PSES_enumsessions(m.s, app, listed, instance);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return PSES_join(m.s, instance) == DP_OK && PSES_createplayer(m.s, name, false, m.event, &m.id) == DP_OK;
}

void percentiles(const char* name, std::vector<double>& us)
{
    std::sort(us.begin(), us.end());
    if (us.empty()) return;
    std::printf("BENCH %s_median %.1f us\n", name, us[us.size() / 2]);
    std::printf("BENCH %s_p99 %.1f us\n", name, us[std::min(us.size() - 1, us.size() * 99 / 100)]);
}

// Round trips of guaranteed 80-byte messages from a to b and back (b answers at once).
void roundtrips(const char* name, Machine& a, uint32_t to, Machine& b, uint32_t back)
{
    const int count = 2000;
    std::vector<double> us;
    uint8_t body[80] = {};
    auto start = Clock::now();
    for (int i = 0; i < count; i++)
    {
        auto t0 = Clock::now();
        PSES_send(a.s, a.id, to, body, sizeof body, true);
        uint32_t n;
        if (!b.take(&n)) break;
        PSES_send(b.s, b.id, back, body, sizeof body, true);
        if (!a.take(&n)) break;
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("BENCH %s_messages_per_second %.0f msg/s\n", name, 2.0 * (double)us.size() / seconds);
    percentiles((std::string(name) + "_roundtrip").c_str(), us);
}
} // namespace

int main()
{
    Machine host, a, b;
    PSES_setport(host.s, 0);
    PSES_host(host.s, app, "bench", 16);
    PSES_createplayer(host.s, "host", true, host.event, &host.id);
    int port = PSES_boundport(host.s);
    if (!join(a, port, "a") || !join(b, port, "b"))
    {
        std::fprintf(stderr, "bench_session: the machines could not meet\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    roundtrips("session_guaranteed80_host_to_peer", host, a.id, a, PSES_SERVERPLAYER);
    roundtrips("session_guaranteed80_peer_to_peer", a, b.id, b, a.id);

    // Unguaranteed frame-sized bodies, host to a, for one second.
    std::vector<uint8_t> big(33876, 1);
    std::thread reader(
        [&]
        {
            uint32_t n;
            int got = 0;
            auto start = Clock::now();
            while (a.take(&n, 500)) got++;
            double seconds = std::chrono::duration<double>(Clock::now() - start).count() - 0.5;
            std::printf("BENCH session_unguaranteed33876_bodies_per_second %.0f bodies/s\n",
                        got / std::max(seconds, 0.001));
        });
    auto until = Clock::now() + std::chrono::seconds(1);
    while (Clock::now() < until)
    {
        PSES_send(host.s, host.id, a.id, big.data(), (uint32_t)big.size(), false);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    reader.join();
    uint32_t left;
    while (a.take(&left, 100))
    {
    }

    // The game's state messages of a full frame, host to a: send, store, apply.
    static Mesh roommesh;
    noofrooms = 1;
    Room[0].mesh = &roommesh;
    noofcreaturestatics = 1;
    creaturestatics[1].totalframes = 10;
    noofblaststatics = 1;
    blaststatics[1].frames = 4;
    blaststatics[1].textures = 1;
    noofcreatures = 499;
    for (int i = 1; i <= 498; i++) cc[i].type = 1, cc[i].life = 10, cc[i].frame = cc[i].nextframe = 1;
    for (int i = 1; i <= 998; i++) blasts[i].type = 1, blasts[i].texframe = 1;
    DPInfo.dp = host.s;
    DPInfo.dpidPlayer = host.id;
    DPInfo.ishost = 1;
    Connection joined;
    joined.dp = a.s;
    joined.dpidPlayer = a.id;
    joined.ishost = 0;
    std::vector<double> us;
    const int frames = 200;
    auto start = Clock::now();
    for (int f = 0; f < frames; f++)
    {
        auto t0 = Clock::now();
        NET_sendcreaturestates();
        NET_sendblaststates();
        int handled = 0;
        uint32_t n;
        while (handled < 2 && a.take(&n, 200))
        {
            NET_handleappmessage(&joined, a.buf.data(), n, PSES_SERVERPLAYER);
            handled++;
        }
        NET_applycreaturestates();
        NET_applyblaststates();
        if (handled == 2) us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("BENCH states_frame_messages_per_second %.0f msg/s\n", 2.0 * (double)us.size() / seconds);
    percentiles("states_send_to_apply", us);

    // Fuzzed messages through the handler.
    std::mt19937 rng(3);
    std::vector<uint8_t> m(4096);
    const int fuzzcount = 200000;
    start = Clock::now();
    for (int i = 0; i < fuzzcount; i++)
    {
        size_t len = rng() % m.size();
        for (size_t k = 0; k < len; k++) m[k] = (uint8_t)rng();
        if (len >= 4) m[0] = (uint8_t)(rng() % 12), m[1] = m[2] = m[3] = 0;
        NET_handleappmessage(&joined, m.data(), (uint32_t)len, 1 + rng() % 3);
        if (i % 64 == 0) NET_applyblastevents();
    }
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("BENCH fuzzed_messages_handled_per_second %.0f msg/s\n", fuzzcount / seconds);
    DPInfo.dp = nullptr;
    Room[0].mesh = nullptr;
    return 0;
}
