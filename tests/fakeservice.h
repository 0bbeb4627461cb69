// fakeservice.h: a scripted session service for the network tests. It stands in the network
// code's service table, answers each call as the test set it up, records the calls and hands the
// receive thread the messages the test queued.
#pragma once
#include <array>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "net/connection.h"
#include "platform/session.h"
#include "platform/thread.h"

namespace fake
{
// Plays the session provider from one shared State: the lambdas in the table return the answers a
// test put there and note what they were asked. A test resets the State, sets its answers, runs
// the network code against the table and then reads the records. Incoming messages take the other
// path: deliver queues one and signals the event that the create-player call stored, and the
// receive call hands it out. The inbox, the sent list and that event are used under the State's
// lock, since the receive thread works beside the test.
struct Sent
{
    uint32_t from, to;
    std::vector<uint8_t> data;
    bool guaranteed;
};

struct Session
{
    std::string name;
    std::array<uint8_t, 16> instance;
};

// The mutex makes this type unassignable, so reset puts the fields back one by one; a new field
// needs its line there too, or its value leaks into the next test.
struct State
{
    // Answers.
    int32_t lobby = DPERR_NOTLOBBIED;
    PsesLobby lobbysettings = {};
    bool createfails = false;
    int eventfailsat = -1; // the n-th event made (from 0) fails
    bool threadfails = false;
    int32_t hostresult = DP_OK, joinresult = DP_OK, joinaddressresult = DP_OK, createplayerresult = DP_OK;
    // Taken from the front, one for each listing; an empty queue means success.
    std::deque<int32_t> enumresults; // one per listing, then DP_OK
    std::vector<Session> sessions;
    std::map<uint32_t, std::string> names;
    uint32_t playerid = 1;
    // Records.
    int created = 0, released = 0, closed = 0, destroyed = 0, events = 0, listings = 0, closednew = 0;
    std::vector<std::array<uint8_t, 16>> joins;
    std::vector<uint32_t> dropped;
    std::string joinedhost;
    int joinedport = 0;
    bool hosted = false;
    std::vector<Sent> sent;
    // Messages for the receive thread; a message's size may claim more than it holds.
    std::mutex lock;
    std::deque<std::pair<uint32_t, std::vector<uint8_t>>> inbox;
    uint32_t claimedsize = 0; // nonzero: the next receive says it needs this many bytes
    // Stored by the create-player call and null until then; this code signals it but does not free
    // it.
    PthrEvent* receiveevent = nullptr;
};

inline State& state()
{
    // A local static in an inline function is one object for the whole program, so the test and
    // the service table see the same State.
    static State s;
    return s;
}

inline void reset()
{
    State& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    s.lobby = DPERR_NOTLOBBIED;
    s.lobbysettings = {};
    s.createfails = s.threadfails = s.hosted = false;
    s.eventfailsat = -1;
    s.hostresult = s.joinresult = s.joinaddressresult = s.createplayerresult = DP_OK;
    s.enumresults.clear();
    s.sessions.clear();
    s.names.clear();
    s.playerid = 1;
    s.created = s.released = s.closed = s.destroyed = s.events = s.listings = s.closednew = 0;
    s.joins.clear();
    s.dropped.clear();
    s.joinedhost.clear();
    s.joinedport = 0;
    s.sent.clear();
    s.inbox.clear();
    s.claimedsize = 0;
    s.receiveevent = nullptr;
}

// Queues a message for the receive thread and signals it.
inline void deliver(uint32_t from, const std::vector<uint8_t>& data)
{
    State& s = state();
    PthrEvent* e;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        s.inbox.push_back({from, data});
        // Copied under the lock but signalled after it is released, so the woken thread does not
        // run straight into a held lock. Before a player exists the event is null and the message
        // just waits in the queue.
        e = s.receiveevent;
    }
    if (e) PTHR_setevent(e);
}

// True when the receive thread has taken every queued message.
inline bool inboxempty()
{
    std::lock_guard<std::mutex> hold(state().lock);
    // Empty means taken, not handled: the receive thread may still be working on the last message.
    return state().inbox.empty();
}

inline std::vector<uint8_t> sysmessage(uint32_t type, uint32_t id, const std::string& name, bool ended = true)
{
    // Type and id fill the first 8 bytes in the machine's own byte order, then the name follows.
    // "Bob" gives 8 + 3 + 1 = 12 bytes, or 11 with ended false, which leaves the name without its
    // closing zero.
    std::vector<uint8_t> b(8);
    std::memcpy(b.data(), &type, 4);
    std::memcpy(b.data() + 4, &id, 4);
    b.insert(b.end(), name.begin(), name.end());
    if (ended) b.push_back(0);
    return b;
}

inline PsesService* cookie(int n)
{
    // A made-up address that only serves as a non-null handle; nothing here reads through it. The
    // first service created gets 0x1001, the next 0x1002.
    return (PsesService*)(uintptr_t)(0x1000 + n);
}

// The entries are matched to the members of NetService by position alone, so their order has to
// follow that struct.
inline const NetService service = {
    [] { return state().createfails ? nullptr : cookie(++state().created); },
    [](PsesService*) { state().released++; },
    [](PsesProviderProc proc, void* context)
    {
        // The size passed on is 5, as sizeof counts the closing zero; the next entry accepts
        // exactly these 5 bytes and refuses other data.
        static const char data[] = "fake";
        proc("Fake provider", data, sizeof data, context);
        return DP_OK;
    },
    [](PsesService*, const void* data, uint32_t size)
    { return size == 5 && !std::memcmp(data, "fake", 5) ? DP_OK : DPERR_INVALIDPARAMS; },
    [](PsesService*, const uint8_t*, PsesSessionProc proc, void* context)
    {
        State& s = state();
        s.listings++;
        int32_t hr = DP_OK;
        if (!s.enumresults.empty())
        {
            hr = s.enumresults.front();
            s.enumresults.pop_front();
        }
        // A scripted failure ends the listing before the callback has seen a session; a scripted
        // code of zero or more lists as usual and returns DP_OK.
        if (hr < 0) return hr;
        for (const Session& e : s.sessions)
            if (!proc(e.name.c_str(), e.instance.data(), 1, false, context)) return DP_OK;
        // The closing call without a session marks the end of the list. It is left out when the
        // callback stopped the listing by returning false.
        proc(nullptr, nullptr, 0, true, context);
        return DP_OK;
    },
    [](PsesService*, const uint8_t*, const char*, int)
    {
        // A failed attempt also clears the flag that an earlier success had set.
        state().hosted = state().hostresult >= 0;
        return state().hostresult;
    },
    [](PsesService*, const uint8_t* instance)
    {
        std::array<uint8_t, 16> g;
        std::memcpy(g.data(), instance, 16);
        // Noted before the answer is given, so refused joins are recorded as well.
        state().joins.push_back(g);
        return state().joinresult;
    },
    [](PsesService*, const uint8_t*, const char* host, int port, int)
    {
        state().joinedhost = host;
        state().joinedport = port;
        return state().joinaddressresult;
    },
    [](PsesService*, const char*, bool server, PthrEvent* event, uint32_t* id)
    {
        State& s = state();
        // On failure neither the event nor the id is written. On success a server gets id 1
        // whatever playerid says.
        if (s.createplayerresult < 0) return s.createplayerresult;
        std::lock_guard<std::mutex> hold(s.lock);
        s.receiveevent = event;
        *id = server ? 1 : s.playerid;
        return DP_OK;
    },
    [](PsesService*, uint32_t)
    {
        state().destroyed++;
        return DP_OK;
    },
    [](PsesService*)
    {
        state().closednew++;
        return DP_OK;
    },
    [](PsesService*, uint32_t id)
    {
        state().dropped.push_back(id);
        return DP_OK;
    },
    [](PsesService*, uint32_t from, uint32_t to, const void* data, uint32_t size, bool guaranteed)
    {
        State& s = state();
        std::lock_guard<std::mutex> hold(s.lock);
        const uint8_t* p = (const uint8_t*)data;
        // The bytes are copied, so the caller may reuse its buffer as soon as the call returns.
        s.sent.push_back(Sent{from, to, std::vector<uint8_t>(p, p + size), guaranteed});
        return DP_OK;
    },
    [](PsesService*, uint32_t* from, void* buffer, uint32_t* size)
    {
        State& s = state();
        std::lock_guard<std::mutex> hold(s.lock);
        // Checked before the inbox, so it works with no message queued. It is cleared at once: one
        // receive is told the false size and the next one behaves normally.
        if (s.claimedsize)
        {
            *size = s.claimedsize;
            s.claimedsize = 0;
            return DPERR_BUFFERTOOSMALL;
        }
        if (s.inbox.empty()) return DPERR_NOMESSAGES;
        auto& m = s.inbox.front();
        // A null or short buffer only learns the size. The message stays at the front, so the
        // caller can come back with enough room.
        if (!buffer || *size < m.second.size())
        {
            *size = (uint32_t)m.second.size();
            return DPERR_BUFFERTOOSMALL;
        }
        *from = m.first;
        *size = (uint32_t)m.second.size();
        std::memcpy(buffer, m.second.data(), m.second.size());
        // Comes after the copy because m refers to the front element, which this destroys.
        s.inbox.pop_front();
        return DP_OK;
    },
    [](PsesService*, uint32_t id, char* out, uint32_t* size)
    {
        State& s = state();
        std::lock_guard<std::mutex> hold(s.lock);
        auto it = s.names.find(id);
        if (it == s.names.end()) return DPERR_INVALIDPLAYER;
        // The size includes the closing zero: "Bob" needs 4 bytes.
        uint32_t need = (uint32_t)it->second.size() + 1;
        if (!out || *size < need)
        {
            *size = need;
            return DPERR_BUFFERTOOSMALL;
        }
        std::memcpy(out, it->second.c_str(), need);
        return DP_OK;
    },
    [](PsesService*)
    {
        state().closed++;
        return DP_OK;
    },
    [](PsesLobby* out)
    {
        *out = state().lobbysettings;
        // The settings have been copied out even when this result is a failure.
        return state().lobby;
    },
    []
    {
        State& s = state();
        // The count goes up on failures too, so only one event fails: with eventfailsat 1 the
        // first is made, the second is null and the third is made again. The default -1 matches no
        // count.
        return s.events++ == s.eventfailsat ? nullptr : PTHR_createevent();
    },
    [](void (*proc)(void*), void* param)
    { return state().threadfails ? nullptr : PTHR_startthread(proc, param); },
};
} // namespace fake
