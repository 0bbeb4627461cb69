// test_handshake.cpp: the start-up handshake with scripted peers: single play leaves at once, a
// joined machine asks once and waits for its number and the ready signal, the host gives numbers
// 2 and 3 once each and releases only when every player still there has one, a player who leaves
// before asking frees the host, a silent one is dropped, and a machine whose host vanished leaves.
#include <gtest/gtest.h>

#include "core/globals.h"
#include "net/handshake.h"
#include "net/messages.h"
#include "net/receive.h"
#include "tests/fakeservice.h"

namespace
{
std::vector<uint8_t> words(std::initializer_list<int32_t> w)
{
    std::vector<uint8_t> b;
    for (int32_t v : w)
        for (int i = 0; i < 4; i++) b.push_back((uint8_t)((uint32_t)v >> (8 * i)));
    return b;
}

class Handshake : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        fake::reset();
        NET_service = fake::service;
        NET_resetmessages();
        NET_resethandshake();
        NET_asklimitms = 30000;
        DPInfo.dp = fake::cookie(1);
        menustate = 1;
        networked = 1;
        playerno = 1;
        sessionlost = 0;
    }
    void TearDown() override
    {
        DPInfo.dp = nullptr;
        DPInfo.ishost = 0;
        DPInfo.dpidPlayer = 0;
        NET_service = NET_sessionservice;
        NET_resethandshake();
        NET_resetmessages();
        networked = 0;
        playerno = 1;
        menustate = 1;
    }
    // How many messages of a type went out.
    static int sent(int type)
    {
        int n = 0;
        for (const fake::Sent& s : fake::state().sent)
        {
            int32_t t;
            std::memcpy(&t, s.data.data(), 4);
            n += t == type;
        }
        return n;
    }
    static void ask(uint32_t from)
    {
        auto m = words({2, 0});
        NET_handleappmessage(&DPInfo, m.data(), 9, from);
    }
    void host(std::initializer_list<uint32_t> players)
    {
        DPInfo.ishost = 1;
        DPInfo.dpidPlayer = 1;
        for (uint32_t id : players)
        {
            NET_playerjoined(id);
            networked += 1;
        }
    }
};
} // namespace

TEST_F(Handshake, SinglePlayLeavesAtOnce)
{
    networked = 0;
    NET_waitforplayers();
    EXPECT_EQ(menustate, 0);
    EXPECT_TRUE(fake::state().sent.empty());
}

TEST_F(Handshake, AJoinedMachineAsksOnceAndTakesItsNumberAndTheReadySignal)
{
    DPInfo.ishost = 0;
    DPInfo.dpidPlayer = 3;
    for (int i = 0; i < 50; i++) NET_waitforplayers();
    EXPECT_EQ(sent(NETMSG_ASKNUMBER), 1);
    EXPECT_EQ(fake::state().sent[0].from, 3u);
    EXPECT_EQ(fake::state().sent[0].to, 1u);
    EXPECT_EQ(menustate, 1);
    auto number = words({3, 3, 0}), ready = words({5, 0});
    NET_handleappmessage(&DPInfo, number.data(), 12, 1);
    EXPECT_EQ(playerno, 3);
    NET_waitforplayers();
    EXPECT_EQ(menustate, 1);
    NET_handleappmessage(&DPInfo, ready.data(), 9, 1);
    EXPECT_EQ(menustate, 0);
    EXPECT_EQ(sent(NETMSG_ASKNUMBER), 1);
}

TEST_F(Handshake, TheHostGivesTwoAndThreeOnceEachAndReleasesOnlyWhenBothHaveThem)
{
    host({2, 3});
    for (int i = 0; i < 20; i++) NET_waitforplayers();
    EXPECT_EQ(menustate, 1); // nobody has asked
    ask(3);
    ask(3); // a repeat gets the same number again
    for (int i = 0; i < 20; i++) NET_waitforplayers();
    EXPECT_EQ(menustate, 1); // no early release: 2 has no number yet
    EXPECT_EQ(sent(NETMSG_READY), 0);
    ask(2);
    NET_waitforplayers();
    EXPECT_EQ(menustate, 0);
    EXPECT_EQ(sent(NETMSG_READY), 1);
    EXPECT_EQ(NET_numberof(3), 2);
    EXPECT_EQ(NET_numberof(2), 3);
    std::vector<int32_t> numbers;
    for (const fake::Sent& s : fake::state().sent)
    {
        int32_t t, v;
        std::memcpy(&t, s.data.data(), 4);
        std::memcpy(&v, s.data.data() + 4, 4);
        if (t == NETMSG_NUMBER) numbers.push_back(v);
    }
    EXPECT_EQ(numbers, std::vector<int32_t>({2, 2, 3}));
    EXPECT_EQ(playerno, 1);
}

TEST_F(Handshake, APlayerLeavingBeforeItAsksFreesTheHost)
{
    host({2, 3});
    ask(2);
    NET_waitforplayers();
    EXPECT_EQ(menustate, 1);
    NET_playerleft(3);
    NET_waitforplayers();
    EXPECT_EQ(menustate, 0);
}

TEST_F(Handshake, ASilentPlayerIsDroppedAfterTheLimit)
{
    NET_asklimitms = 40;
    host({2, 3});
    NET_startsent();
    ask(2);
    NET_waitforplayers();
    EXPECT_EQ(menustate, 1);
    EXPECT_TRUE(fake::state().dropped.empty());
    PTHR_sleep(60);
    NET_waitforplayers();
    EXPECT_EQ(fake::state().dropped, std::vector<uint32_t>({3}));
    EXPECT_EQ(menustate, 0);
}

TEST_F(Handshake, AJoinedMachineWhoseHostVanishedLeavesTheHandshake)
{
    DPInfo.ishost = 0;
    DPInfo.dpidPlayer = 2;
    networked = 3;
    NET_waitforplayers();
    EXPECT_EQ(menustate, 1);
    sessionlost = 1;
    NET_waitforplayers();
    EXPECT_EQ(menustate, 0);
    EXPECT_EQ(networked, 0);
}
