// test_messages.cpp: the game messages: the bytes of every type, the stores' rules, the checks
// of the appliers (one bad field each, beside good records of the same message), who may send
// what, the host's gesture queue, a fuzz run of the handler and stores against applies on two
// threads. Messages are built by the senders into a scripted service and read back from it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <thread>

#include "core/blasts.h"
#include "core/creatures.h"
#include "core/globals.h"
#include "core/roomtable.h"
#include "net/messages.h"
#include "net/receive.h"
#include "tests/fakeservice.h"
#include "tests/networld.h"
#include "world/light.h"

namespace
{
// Packs each value as four bytes, lowest byte first, whatever the byte order of the machine, so
// expected messages can be written as lists of integers: words({7}) gives 07 00 00 00. The cast to
// unsigned before the shift keeps the top bytes of a negative value right: -1 becomes four bytes
// of FF.
std::vector<uint8_t> words(std::initializer_list<int32_t> w)
{
    std::vector<uint8_t> b;
    for (int32_t v : w)
        for (int i = 0; i < 4; i++) b.push_back((uint8_t)((uint32_t)v >> (8 * i)));
    return b;
}

// Copies the bits of a float into an integer without converting its value, so a float field can
// stand in a words() list: fbits(1.0f) is 0x3F800000, not 1.
int32_t fbits(float f)
{
    int32_t i;
    std::memcpy(&i, &f, 4);
    return i;
}

// Shared by both rooms and kept at file scope so that it outlives each test. TearDown clears the
// rooms' pointers to it.
Mesh roommesh; // a room needs a mesh to count as loaded

// A world of two loaded rooms, two creature types of 10 frames and two blast types of 4 frames
// and 3 textures; host or joined.
class Messages : public ::testing::Test
{
  protected:
    // Some tests also call this halfway through, to turn the globals back into a fresh host before
    // they replay captured messages or start the next case. Whatever must survive that has to be
    // copied out first.
    void SetUp() override
    {
        fake::reset();
        NET_service = fake::service;
        NET_resetmessages();
        DPInfo.dp = fake::cookie(1);
        DPInfo.dpidPlayer = 1;
        DPInfo.ishost = 1;
        NETWORLD_reset(&roommesh);
    }
    // These globals outlive the fixture, so the rooms, the type counts, the session data and the
    // real service function are put back for whatever test runs next in the same program.
    void TearDown() override
    {
        Room[0].mesh = Room[1].mesh = nullptr;
        noofrooms = 0;
        noofcreaturestatics = noofblaststatics = 0;
        DPInfo.dp = nullptr;
        DPInfo.dpidPlayer = 0;
        DPInfo.ishost = 0;
        NET_service = NET_sessionservice;
        menustate = 1;
        NET_resetmessages();
    }
    // Returns a copy, so the bytes stay usable after fake::reset. With nothing sent it returns an
    // empty vector, and a comparison then fails instead of reading past the list.
    static std::vector<uint8_t> lastsent()
    {
        return fake::state().sent.empty() ? std::vector<uint8_t>() : fake::state().sent.back().data;
    }
    // A creature record: slot, type, room, selected, life, frame, next, last, three angles, bank,
    // climb; then blend and the position.
    static std::vector<int32_t> creature(int slot, int type = 1, int room = 0)
    {
        // These 13 integers make 52 bytes, and the four floats kept apart from them make 16, which
        // gives the 68 bytes of a record. The defaults pass the appliers' checks, so a test can
        // spoil one index and know that this index is the cause.
        return {slot, type, room, 0, 50, 2, 3, 1, 100, 200, 300, 0, 7};
    }
    // Lays out the message as the sender does: type, count, the integers of all records, then the
    // floats of all records, then a closing zero word. The two parts are not interleaved, so the
    // floats of record i start at 8 + 52 * n + 16 * i. Both lists must have the same length, since
    // the count comes from ints alone.
    static std::vector<uint8_t> creaturemessage(const std::vector<std::vector<int32_t>>& ints,
                                                const std::vector<std::vector<float>>& floats)
    {
        std::vector<uint8_t> m = words({NETMSG_CREATURESTATES, (int32_t)ints.size()});
        for (auto& r : ints)
            for (int32_t v : r)
            {
                auto w = words({v});
                m.insert(m.end(), w.begin(), w.end());
            }
        for (auto& r : floats)
            for (float v : r)
            {
                auto w = words({fbits(v)});
                m.insert(m.end(), w.begin(), w.end());
            }
        m.insert(m.end(), 4, 0);
        return m;
    }
    // Turns the machine into a joiner with id 2. Messages handed to the handler with sender 1 then
    // count as coming from the host.
    static void joined()
    {
        DPInfo.ishost = 0;
        DPInfo.dpidPlayer = 2;
    }
};
} // namespace

TEST_F(Messages, TheBytesOfEveryTypeThatIsSent)
{
    // The two ids between the type and the value are not part of the bytes. What goes out is the
    // type, the value and a closing zero word.
    NET_sendvalue(&DPInfo, NETMSG_START, 1, 0, 3);
    EXPECT_EQ(lastsent(), words({1, 3, 0}));
    NET_sendvalue(&DPInfo, NETMSG_NUMBER, 1, 2, 2);
    EXPECT_EQ(lastsent(), words({3, 2, 0}));
    // A signal carries no number: four type bytes, the letter 'a' and four zero bytes, 9 bytes in
    // all.
    NET_sendsignal(&DPInfo, NETMSG_ASKNUMBER, 2, 1);
    EXPECT_EQ(lastsent(), std::vector<uint8_t>({2, 0, 0, 0, 'a', 0, 0, 0, 0}));
    NET_sendsignal(&DPInfo, NETMSG_READY, 1, 0);
    EXPECT_EQ(lastsent(), std::vector<uint8_t>({5, 0, 0, 0, 'a', 0, 0, 0, 0}));

    std::vector<uint8_t> g = words({7});
    g.insert(g.end(), {'r', 'b', 'u', 't', 't', 'o', 'n'});
    // The name field is 64 bytes wide and padded with zeros, so with the type word it ends at 68.
    // The value, the slot and the closing zero bring the message to 80 bytes.
    g.resize(68, 0);
    auto tail = words({-12, 5, 0});
    g.insert(g.end(), tail.begin(), tail.end());
    NET_sendgesture("rbutton", -12, 5);
    EXPECT_EQ(lastsent(), g);
    EXPECT_EQ(fake::state().sent.back().to, 1u);
    EXPECT_TRUE(fake::state().sent.back().guaranteed);

    // Creature states: two live creatures and a dead one, a free slot and one below 0 life skipped.
    noofcreatures = 6;
    // The slots are chosen so that each rule shows: 1 is alive, 2 and 5 have life 0 and are still
    // sent, 3 is left out for its negative life, and 4 is left free.
    cc[1] = Creature{};
    cc[1].type = 1, cc[1].room = 1, cc[1].selected = 1, cc[1].life = 9, cc[1].frame = 4, cc[1].nextframe = 5;
    cc[1].lastframe = 3, cc[1].direction[0] = 10, cc[1].direction[1] = 20, cc[1].direction[2] = 30;
    // Positions travel as floats, so the tests use values such as 1.5 and -3 that a float holds
    // exactly. On the wire the bank comes before the climb, hence -40, -5 at the end of the
    // integers.
    cc[1].climb = -5, cc[1].bank = -40, cc[1].blend = 2.0f, cc[1].position[0] = 1.5, cc[1].position[1] = 2.5,
    cc[1].position[2] = -3;
    cc[2].type = 0;
    cc[3].type = 2, cc[3].life = -4; // killed below 0, not yet dead
    cc[5].type = 2, cc[5].life = 0;
    NET_sendcreaturestates();
    // The first 6 is the message type and only happens to equal noofcreatures. The second word, 3,
    // is the number of records that follow, not the size of the table.
    std::vector<uint8_t> want = words({6, 3, 1, 1, 1, 1, 9, 4, 5, 3, 10, 20, 30, -40, -5});
    auto r2 = words({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    auto r5 = words({5, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    want.insert(want.end(), r2.begin(), r2.end());
    want.insert(want.end(), r5.begin(), r5.end());
    auto f1 = words({fbits(2.0f), fbits(1.5f), fbits(2.5f), fbits(-3.0f)});
    auto f0 = words({0, 0, 0, 0});
    want.insert(want.end(), f1.begin(), f1.end());
    want.insert(want.end(), f0.begin(), f0.end());
    want.insert(want.end(), f0.begin(), f0.end());
    want.insert(want.end(), 4, 0);
    EXPECT_EQ(lastsent(), want);
    // Type, count and closing word make 12 bytes, and three records of 68 bring the message to
    // 216.
    EXPECT_EQ(lastsent().size(), 12u + 68 * 3);
    EXPECT_FALSE(fake::state().sent.back().guaranteed);

    // Blast states and the two blast events.
    noofblasts = 7;
    Blast& b = blasts[4];
    b.type = 2, b.room = 1, b.frame = 3, b.nextframe = 4, b.tooclose = 1, b.texframe = 2;
    b.angles[0] = 11, b.angles[1] = 22, b.angles[2] = 33, b.light = 6, b.scale = 0.5f, b.blend = 0.25f;
    b.position[0] = 1, b.position[1] = 2, b.position[2] = 3;
    NET_sendblaststates();
    // A state record has no blast type in it: slot, room, frame, next frame, tooclose, texframe,
    // three angles and light, then five floats, 60 bytes in all. The receiver must already know
    // the type from the creation event.
    want = words({8, 1, 4, 1, 3, 4, 1, 2, 11, 22, 33, 6, fbits(0.5f), fbits(.25f), fbits(1.0f), fbits(2.0f),
                  fbits(3.0f), 0});
    EXPECT_EQ(lastsent(), want);
    NET_sendblastcreated(4);
    // A creation adds what a state leaves out: after the type 9 and the kind 2 come the sender's
    // noofblasts (7), the slot (4) and the blast type (2). With the closing word it is 20 words,
    // or 80 bytes.
    want = words({9,  2,  7,  4, 2,           1,           3,           4,           1,           2,
                  11, 22, 33, 6, fbits(0.5f), fbits(.25f), fbits(1.0f), fbits(2.0f), fbits(3.0f), 0});
    EXPECT_EQ(lastsent(), want);
    NET_sendblastremoved(4);
    EXPECT_EQ(lastsent(), words({9, 1, 4, 0}));

    dynlight[3].slot = 7, dynlight[3].room = 1, dynlight[3].active = 1, dynlight[3].range = 50;
    dynlight[3].position[0] = 1, dynlight[3].colour[2] = 0.5f;
    NET_sendlightstates();
    // The record begins with the index in dynlight (3), followed by the blast slot the light
    // belongs to (7). The two are different numbers and must not be swapped.
    want = words({10, 1, 3, 7, 1, 1, fbits(1.0f), 0, 0, 0, 0, fbits(0.5f), 0, fbits(50.0f), 0});
    EXPECT_EQ(lastsent(), want);
}

TEST_F(Messages, AHostWithEmptyTablesSendsNoStatesAndAJoinedMachineNoBlastEvents)
{
    NET_sendcreaturestates();
    NET_sendblaststates();
    NET_sendlightstates();
    EXPECT_TRUE(fake::state().sent.empty());
    joined();
    // The slot is filled so that the refusals below come from the machine's role and not from an
    // empty slot.
    blasts[2].type = 1;
    EXPECT_LT(NET_sendblastcreated(2), 0);
    EXPECT_LT(NET_sendblastremoved(2), 0);
    EXPECT_TRUE(fake::state().sent.empty());
}

// Captures what a host sends, wipes the tables, then plays the bytes back as a joiner. Fields are
// set to distinct values, several at the edge of their range (angle 4095, texture 3 of 3), so that
// two swapped fields or a limit that is one too tight would show.
TEST_F(Messages, StatesRoundTripThroughStoreAndApply)
{
    noofcreatures = 4;
    cc[3].type = 2, cc[3].room = 1, cc[3].life = 20, cc[3].frame = 7, cc[3].nextframe = 8,
    cc[3].lastframe = 6;
    cc[3].direction[2] = 4095, cc[3].blend = 2.0f, cc[3].position[0] = 12.25, cc[3].selected = 1,
    cc[3].climb = 3;
    cc[3].direction[0] = 10, cc[3].direction[1] = 3000, cc[3].position[1] = -3.5, cc[3].position[2] = 40.75;
    cc[3].bank = -120;
    noofblasts = 12;
    Blast& b = blasts[9];
    b.type = 1, b.room = 1, b.frame = 2, b.nextframe = 3, b.tooclose = 1, b.texframe = 3, b.light = 4;
    b.angles[0] = 100, b.angles[1] = 2000, b.angles[2] = 4095, b.scale = 1.5f, b.blend = 0.75f;
    b.position[0] = -8.5f, b.position[1] = 4.5f, b.position[2] = 1e4f;
    NET_sendcreaturestates();
    std::vector<uint8_t> creatures = lastsent();
    NET_sendblastcreated(9);
    std::vector<uint8_t> created = lastsent();
    NET_sendblaststates();
    std::vector<uint8_t> states = lastsent();
    // Copies for the comparison, since the SetUp below clears the tables they come from.
    Creature sent = cc[3];
    Blast sentblast = blasts[9];
    SetUp();
    joined();
    NET_handleappmessage(&DPInfo, creatures.data(), (uint32_t)creatures.size(), 1);
    NET_handleappmessage(&DPInfo, created.data(), (uint32_t)created.size(), 1);
    NET_handleappmessage(&DPInfo, states.data(), (uint32_t)states.size(), 1);
    // Events go first: a state record carries no type, so slot 9 has to be created before its
    // state can apply to it. The order of arrival above does not matter for this, because each
    // kind of message has its own store.
    NET_applyblastevents();
    NET_applycreaturestates();
    NET_applyblaststates();
    EXPECT_EQ(cc[3].type, 2);
    EXPECT_EQ(cc[3].room, 1);
    EXPECT_EQ(cc[3].life, 20);
    EXPECT_EQ(cc[3].frame, 7);
    EXPECT_EQ(cc[3].nextframe, 8);
    EXPECT_EQ(cc[3].lastframe, 6);
    EXPECT_EQ(cc[3].direction[0], 10);
    EXPECT_EQ(cc[3].direction[1], 3000);
    EXPECT_EQ(cc[3].direction[2], 4095);
    EXPECT_EQ(cc[3].selected, 1);
    EXPECT_EQ(cc[3].climb, 3);
    for (int k = 0; k < 3; k++) EXPECT_DOUBLE_EQ(cc[3].position[k], sent.position[k]) << k;
    EXPECT_FLOAT_EQ(cc[3].blend, 2.0f);
    // The table is empty after SetUp, so applying slot 3 must raise the count to at least 4, or
    // loops up to noofcreatures would miss the creature.
    EXPECT_GE(noofcreatures, 4);
    EXPECT_EQ(cc[3].bank, -120);
    // The count comes from the creation event, which carried the sender's 12. The state message
    // holds a count of records, here 1, which must not replace it.
    EXPECT_EQ(noofblasts, 12);
    const Blast& got = blasts[9];
    EXPECT_EQ(got.type, 1);
    EXPECT_EQ(got.room, 1);
    EXPECT_EQ(got.frame, 2);
    EXPECT_EQ(got.nextframe, 3);
    EXPECT_EQ(got.tooclose, 1);
    EXPECT_EQ(got.texframe, 3);
    EXPECT_EQ(got.light, 4);
    for (int k = 0; k < 3; k++)
    {
        EXPECT_EQ(got.angles[k], sentblast.angles[k]);
        EXPECT_FLOAT_EQ(got.position[k], sentblast.position[k]);
    }
    EXPECT_FLOAT_EQ(got.scale, 1.5f);
    EXPECT_FLOAT_EQ(got.blend, 0.75f);
}

// Looks straight into the receive buffers. A state message is stored without its type word, so the
// first four bytes of the buffer are the record count. A refused message must leave the count that
// was there before.
TEST_F(Messages, StorageRules)
{
    joined();
    struct Case
    {
        const char* what;
        std::vector<uint8_t> message;
        int stored; // records in the buffer afterwards, -1 for "as before"
    };
    // Claims count records but holds the bytes of records, so the two can disagree. For "beyond
    // the length" the claim is 3 records, which need 204 bytes, while only 136 follow the count,
    // plus the closing word.
    auto withcount = [](int type, int32_t count, size_t records, int recordbytes)
    {
        std::vector<uint8_t> m = words({type, count});
        m.resize(8 + records * recordbytes + 4, 0);
        return m;
    };
    // The cases build on each other: after the second one the buffer holds 500, and the refused
    // ones must leave it at 500. The message with 501 records really is long enough, so only the
    // room in the buffer can be the reason to refuse it.
    const Case creaturecases[] = {
        {"two records", withcount(6, 2, 2, 68), 2},
        {"the most the buffer holds", withcount(6, 500, 500, 68), 500},
        {"above the room", withcount(6, 501, 501, 68), -1},
        {"negative", withcount(6, -1, 0, 68), -1},
        {"beyond the length", withcount(6, 3, 2, 68), -1},
        {"no count", words({6}), -1},
    };
    for (const Case& c : creaturecases)
    {
        std::vector<uint8_t> before(creaturestatebuffer, creaturestatebuffer + 8);
        int32_t was;
        std::memcpy(&was, creaturestatebuffer, 4);
        NET_handleappmessage(&DPInfo, c.message.data(), (uint32_t)c.message.size(), 1);
        int32_t now;
        std::memcpy(&now, creaturestatebuffer, 4);
        EXPECT_EQ(now, c.stored < 0 ? was : c.stored) << c.what;
    }
    const Case blastcases[] = {
        {"three records", withcount(8, 3, 3, 60), 3},
        {"the most the buffer holds", withcount(8, 1000, 1000, 60), 1000},
        {"above the room", withcount(8, 1001, 1001, 60), -1},
        {"beyond the length", withcount(8, 5, 4, 60), -1},
    };
    for (const Case& c : blastcases)
    {
        int32_t was, now;
        std::memcpy(&was, blaststatebuffer, 4);
        NET_handleappmessage(&DPInfo, c.message.data(), (uint32_t)c.message.size(), 1);
        std::memcpy(&now, blaststatebuffer, 4);
        EXPECT_EQ(now, c.stored < 0 ? was : c.stored) << c.what;
    }
    // A newer state message replaces an unapplied older one.
    auto older = withcount(6, 2, 2, 68), newer = withcount(6, 1, 1, 68);
    NET_handleappmessage(&DPInfo, older.data(), (uint32_t)older.size(), 1);
    NET_handleappmessage(&DPInfo, newer.data(), (uint32_t)newer.size(), 1);
    int32_t n;
    std::memcpy(&n, creaturestatebuffer, 4);
    EXPECT_EQ(n, 1);

    // Blast events queue in order; only a removal of 16 bytes or a creation of 80 is filed.
    auto removal = [](int32_t slot) { return words({9, 1, slot, 0}); };
    auto creation = [](int32_t slot)
    {
        // The count sent is slot + 1, the smallest that reaches past the slot, and the light is
        // -1, meaning none.
        auto m = words({9, 2, slot + 1, slot, 1, 0, 1, 1, 0, 1, 0, 0, 0, -1, fbits(1), 0, 0, 0, 0, 0});
        return m;
    };
    // The three misfits are a removal of 12 bytes, a creation of only 16 bytes and an unknown kind
    // 3. They stand between good events to show that a refused one leaves no gap in the list.
    std::vector<std::vector<uint8_t>> events = {removal(3),          creation(4),         words({9, 1, 5}),
                                                words({9, 2, 5, 0}), words({9, 3, 1, 0}), removal(6)};
    for (auto& e : events) NET_handleappmessage(&DPInfo, e.data(), (uint32_t)e.size(), 1);
    std::vector<int32_t> filed;
    // Walks the list as it is filed: each event without its type word and closing word, so 16 - 8
    // = 8 bytes for a removal and 80 - 8 = 72 for a creation. A zero in place of the kind ends the
    // list. In a creation the slot comes after the count, hence offset 8 and not 4.
    for (size_t at = 0; at + 4 <= sizeof blasteventlist;)
    {
        int32_t sub, slot;
        std::memcpy(&sub, blasteventlist + at, 4);
        if (!sub) break;
        std::memcpy(&slot, blasteventlist + at + (sub == 2 ? 8 : 4), 4);
        // Folds kind and slot into one number so that the order can be compared too: a creation of
        // slot 4 gives 204.
        filed.push_back(sub * 100 + slot);
        at += sub == 2 ? 72 : 8;
    }
    EXPECT_EQ(filed, std::vector<int32_t>({103, 204, 106}));
    // The list full: the event that does not fit with its end word is dropped.
    NET_resetmessages();
    int fitted = 0;
    for (int i = 0; i < 1000; i++)
    {
        auto c = creation(1);
        NET_handleappmessage(&DPInfo, c.data(), (uint32_t)c.size(), 1);
    }
    for (size_t at = 0; at + 4 <= sizeof blasteventlist; at += 72)
    {
        int32_t sub;
        std::memcpy(&sub, blasteventlist + at, 4);
        if (!sub) break;
        fitted++;
    }
    // Four bytes are kept back for the zero word that ends the list. Without them a reader would
    // run on past the last event.
    EXPECT_EQ(fitted, (NET_BLASTEVENTBYTES - 4) / 72);
}

TEST_F(Messages, EachBadFieldSkipsItsRecordWhileTheGoodOnesApply)
{
    joined();
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Bad
    {
        const char* what;
        int field; // index into the record's integer words, or 13 + float index
        float value;
    };
    // The loaded types have frames 1 to 10 and the rooms are 0 and 1, so 0 and 11 or room 2 lie
    // just outside. One float holds both kinds of value: the integers used here are small enough
    // to convert exactly, and NaN and infinity need a float.
    const Bad bads[] = {
        {"slot 0", 0, 0},
        {"slot 499", 0, 499},
        {"type 3 (not loaded)", 1, 3},
        {"type -1", 1, -1},
        {"room 2 (not loaded)", 2, 2},
        {"room -1", 2, -1},
        {"frame 0", 5, 0},
        {"frame 11", 5, 11},
        {"nextframe 11", 6, 11},
        {"lastframe -1", 7, -1},
        {"lastframe 11", 7, 11},
        {"pitch -1", 8, -1},
        {"roll 4096", 9, 4096},
        {"yaw 5000", 10, 5000},
        {"blend NaN", 13, nan},
        {"x infinite", 14, inf},
        {"z NaN", 16, nan},
    };
    for (const Bad& b : bads)
    {
        NET_resetmessages();
        // Frees all slots, so a creature left from the round before cannot make a failed apply
        // look good.
        for (Creature& c : cc) c.type = -1;
        // The spoiled record is the middle one. Slot 4 then proves that the applier skips a bad
        // record and goes on, and slot 2 that the records before it still count. When the slot
        // itself is spoiled, slot 3 stays free because no record names it.
        std::vector<std::vector<int32_t>> ints = {creature(2), creature(3), creature(4)};
        std::vector<std::vector<float>> floats = {{0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}};
        if (b.field < 13)
            ints[1][(size_t)b.field] = (int32_t)b.value;
        else
            floats[1][(size_t)(b.field - 13)] = b.value;
        auto m = creaturemessage(ints, floats);
        NET_handleappmessage(&DPInfo, m.data(), (uint32_t)m.size(), 1);
        NET_applycreaturestates();
        EXPECT_EQ(cc[2].type, 1) << b.what;
        EXPECT_EQ(cc[4].type, 1) << b.what;
        EXPECT_EQ(cc[3].type, -1) << b.what;
    }
    // A dead creature (type 0) applies whatever its frames say: it is not animated.
    NET_resetmessages();
    // Indexes 5 and 6 are the frame and the next frame. A 0 there is refused for a live type but
    // must pass for type 0, or a joiner would never see the creature die.
    auto dead = creature(3, 0);
    dead[5] = dead[6] = 0;
    auto m = creaturemessage({dead}, {{0, 1, 2, 3}});
    cc[3].type = 1;
    NET_handleappmessage(&DPInfo, m.data(), (uint32_t)m.size(), 1);
    NET_applycreaturestates();
    EXPECT_EQ(cc[3].type, 0);

    // Blast states: the slot's type comes from its creation; each bad field skips the record.
    struct BadBlast
    {
        const char* what;
        int field; // 0..9 the integer words (slot first), 10.. the floats
        float value;
    };
    const BadBlast badblasts[] = {
        {"slot 999", 0, 999}, {"room 5", 1, 5},        {"frame 0", 2, 0},       {"nextframe 5", 3, 5},
        {"texframe 0", 5, 0}, {"texframe 4", 5, 4},    {"pitch 4096", 6, 4096}, {"yaw -2", 8, -2},
        {"light -2", 9, -2},  {"light 1000", 9, 1000}, {"scale NaN", 10, nan},  {"y infinite", 13, inf},
    };
    for (const BadBlast& b : badblasts)
    {
        NET_resetmessages();
        // The blasts are made by hand because states do not create them. Room 0 and texframe 1
        // differ from the room 1 and texframe 2 in the records, so it shows whether a record was
        // applied in full, or not at all.
        for (int s : {2, 3, 4}) blasts[s].type = 1, blasts[s].room = 0, blasts[s].texframe = 1;
        std::vector<std::vector<float>> recs;
        for (int s : {2, 3, 4}) recs.push_back({(float)s, 1, 1, 1, 0, 2, 0, 0, 0, -1, 1, 0, 5, 5, 5});
        recs[1][(size_t)b.field] = b.value;
        std::vector<uint8_t> msg = words({8, 3});
        for (auto& r : recs)
            for (int k = 0; k < 10; k++)
            {
                // Casting back to an integer works because the NaN and infinite values are used
                // only for fields 10 and up, which the loop below writes by their bits.
                auto w = words({(int32_t)r[(size_t)k]});
                msg.insert(msg.end(), w.begin(), w.end());
            }
        for (auto& r : recs)
            for (int k = 10; k < 15; k++)
            {
                auto w = words({fbits(r[(size_t)k])});
                msg.insert(msg.end(), w.begin(), w.end());
            }
        msg.insert(msg.end(), 4, 0);
        NET_handleappmessage(&DPInfo, msg.data(), (uint32_t)msg.size(), 1);
        NET_applyblaststates();
        EXPECT_EQ(blasts[2].texframe, 2) << b.what;
        EXPECT_EQ(blasts[4].texframe, 2) << b.what;
        EXPECT_EQ(blasts[3].texframe, 1) << b.what;
        EXPECT_EQ(blasts[3].room, 0) << b.what;
    }
}

TEST_F(Messages, BlastEventsApplyInOrderWithTheirChecks)
{
    joined();
    // Apart from its arguments the event is valid: room 1, frame 1, scale 1 and y at 7, which the
    // check on slot 10 reads back.
    auto creation = [](int32_t count, int32_t slot, int32_t type, int32_t texframe = 1, int32_t light = -1)
    {
        return words(
            {9, 2, count, slot, type, 1, 1, 1, 0, texframe, 0, 0, 0, light, fbits(1), 0, 0, fbits(7), 0, 0});
    };
    auto removal = [](int32_t slot) { return words({9, 1, slot, 0}); };
    dynlight[3].slot = 5;
    // A count must reach past its slot: 11 does for slot 10, while 5 does not for slot 5. The
    // removal of 5 has to follow its creation, as the other order would leave the blast alive with
    // its light.
    std::vector<std::vector<uint8_t>> events = {
        creation(6, 5, 1, 1, 3), // made, with its light
        creation(11, 10, 2),     // made
        removal(5),              // and 5 goes again
        creation(5, 5, 1),       // a count that does not reach past the slot
        creation(1000, 7, 1),    // a count past the table
        creation(9, 8, 3),       // type 3 is not loaded
        creation(20, 12, 1, 9),  // a texture stage the type lacks
        removal(0),
        removal(999),
        creation(10, 0, 1),
        creation(1000, 999, 1),
    };
    for (auto& e : events) NET_handleappmessage(&DPInfo, e.data(), (uint32_t)e.size(), 1);
    NET_applyblastevents();
    EXPECT_EQ(blasts[5].type, -1);
    EXPECT_EQ(dynlight[3].slot, -1); // its light went with it
    EXPECT_EQ(blasts[10].type, 2);
    // Slot 5 brought 6 and slot 10 then brought 11. The counts of the refused creations, such as
    // 20 and 1000, must not get through, though those events come later in the list.
    EXPECT_EQ(noofblasts, 11); // the last creation applied brought its count
    EXPECT_FLOAT_EQ(blasts[10].position[1], 7.0f);
    for (int s : {7, 8, 12, 999}) EXPECT_EQ(blasts[s].type, -1) << s;
    // The list was used up.
    int32_t first;
    std::memcpy(&first, blasteventlist, 4);
    EXPECT_EQ(first, 0);
}

// Each row gives the role, the menu state and the sender, then what playerno, menustate, the
// number of messages sent and the stored record count must be afterwards. Most rows are refusals,
// where the starting values have to stay. Sender 1 is the host.
TEST_F(Messages, WhoMayTellWhom)
{
    struct Case
    {
        const char* what;
        int ishost;
        int menu;
        uint32_t from;
        std::vector<uint8_t> message;
        int playerno, menustate, numbersent, stored;
    };
    // One complete record for slot 2: 20 words, or 12 + 68 = 80 bytes, so its length gives no
    // reason to refuse it.
    auto states = words({6, 1, 2, 1, 0, 0, 5, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    const Case cases[] = {
        {"number from the host", 0, 1, 1, words({3, 4, 0}), 4, 1, 0, 0},
        {"number from a joiner", 0, 1, 3, words({3, 4, 0}), 1, 1, 0, 0},
        {"number 16", 0, 1, 1, words({3, 16, 0}), 1, 1, 0, 0},
        {"number 1", 0, 1, 1, words({3, 1, 0}), 1, 1, 0, 0},
        {"number after the handshake", 0, 0, 1, words({3, 4, 0}), 1, 0, 0, 0},
        {"number on the host", 1, 1, 1, words({3, 4, 0}), 1, 1, 0, 0},
        {"ready from the host", 0, 1, 1, words({5, 0}), 1, 0, 0, 0},
        {"ready from a joiner", 0, 1, 3, words({5, 0}), 1, 1, 0, 0},
        {"ready on the host", 1, 1, 1, words({5, 0}), 1, 1, 0, 0},
        {"ask on the host", 1, 1, 2, words({2, 0}), 1, 1, 1, 0},
        {"ask on a joiner", 0, 1, 3, words({2, 0}), 1, 1, 0, 0},
        {"states from the host", 0, 1, 1, states, 1, 1, 0, 1},
        {"states from a joiner", 0, 1, 3, states, 1, 1, 0, 0},
        {"states on the host", 1, 1, 1, states, 1, 1, 0, 0},
    };
    for (const Case& c : cases)
    {
        // A fresh start for each row, or records stored by one row would still be counted in the
        // next.
        SetUp();
        playerno = 1;
        DPInfo.ishost = c.ishost;
        menustate = c.menu;
        NET_handleappmessage(&DPInfo, c.message.data(), (uint32_t)c.message.size(), c.from);
        EXPECT_EQ(playerno, c.playerno) << c.what;
        EXPECT_EQ(menustate, c.menustate) << c.what;
        EXPECT_EQ((int)fake::state().sent.size(), c.numbersent) << c.what;
        int32_t n;
        std::memcpy(&n, creaturestatebuffer, 4);
        EXPECT_EQ(n, c.stored) << c.what;
    }
    playerno = 1;
}

TEST_F(Messages, TheHostGivesEachAskerOneNumberAndARepeatTheSame)
{
    auto ask = words({2, 0});
    // The askers take turns and repeat themselves, so a host that only remembered the last one, or
    // counted each request, would give wrong answers here.
    for (uint32_t from : {2u, 3u, 2u, 3u, 2u}) NET_handleappmessage(&DPInfo, ask.data(), 9, from);
    ASSERT_EQ(fake::state().sent.size(), 5u);
    std::vector<std::pair<uint32_t, int32_t>> answers;
    for (const fake::Sent& s : fake::state().sent)
    {
        int32_t v;
        std::memcpy(&v, s.data.data() + 4, 4);
        answers.push_back({s.to, v});
        EXPECT_EQ(s.from, 1u);
    }
    EXPECT_EQ(answers, (std::vector<std::pair<uint32_t, int32_t>>{{2, 2}, {3, 3}, {2, 2}, {3, 3}, {2, 2}}));
    // Five requests used up just two numbers, 2 and 3, so the next free one is 4.
    EXPECT_EQ(nextplayerno, 4);
    // Numbers run out at 15: the asker past it gets no answer.
    for (uint32_t id = 4; id < 40; id++) NET_handleappmessage(&DPInfo, ask.data(), 9, id);
    // Ids 4 to 15 take the numbers 4 to 15. The later ids get nothing, and the counter stops at 16
    // instead of climbing with each request.
    EXPECT_EQ(nextplayerno, 16);
    EXPECT_EQ(NET_numberof(15), 15);
    EXPECT_EQ(NET_numberof(16), 0);
}

TEST_F(Messages, TheHostsGestureQueueKeepsOnlyAllowedGestures)
{
    // With ended set to false the rest of the 64 byte name field is filled with 'x', so there is
    // no zero inside it and a plain string function would read on into the value.
    auto gesture = [](const char* name, int32_t value, int32_t slot, bool ended = true)
    {
        std::vector<uint8_t> m = words({7});
        std::string n(name);
        m.insert(m.end(), n.begin(), n.end());
        m.resize(68, ended ? 0 : 'x');
        auto t = words({value, slot, 0});
        m.insert(m.end(), t.begin(), t.end());
        return m;
    };
    auto ask = words({2, 0});
    NET_handleappmessage(&DPInfo, ask.data(), 9, 2); // id 2 gets number 2
    NET_handleappmessage(&DPInfo, ask.data(), 9, 3); // id 3 gets number 3
    noofcreatures = 10;
    // Slots 1 to 9 hold live creatures, so a refusal for slot 1 or 3 is about who plays the
    // creature. Slot 6 alone is dead.
    for (int s = 1; s < 10; s++) cc[s].type = 1;
    cc[6].type = 0;
    struct Case
    {
        const char* what;
        std::vector<uint8_t> message;
        uint32_t from;
        bool allowed;
    };
    const Case cases[] = {
        {"its own character", gesture("rbutton", 10, 2), 2, true},
        {"a creature nobody plays", gesture("lbutton", -4095, 5), 2, true},
        {"the host's character", gesture("rbutton", 0, 1), 2, false},
        {"another player's", gesture("rbutton", 0, 3), 2, false},
        {"a dead creature", gesture("rbutton", 0, 6), 2, false},
        {"a slot past the table", gesture("rbutton", 0, 600), 2, false},
        {"slot 0", gesture("rbutton", 0, 0), 2, false},
        {"value 4096", gesture("rbutton", 4096, 5), 2, false},
        {"a name without its end", gesture("rbutton", 0, 5, false), 2, false},
    };
    for (const Case& c : cases)
    {
        NET_handleappmessage(&DPInfo, c.message.data(), (uint32_t)c.message.size(), c.from);
        // Counts what was applied, so the rule holds whether the gesture is refused on arrival or
        // later. The call also empties the queue, which keeps the cases apart.
        EXPECT_EQ(NET_applygesture(), c.allowed ? 1 : 0) << c.what;
    }
    // Full: the newest are dropped.
    auto g = gesture("rbutton", 1, 5);
    for (int i = 0; i < NET_GESTUREQUEUE + 10; i++)
        NET_handleappmessage(&DPInfo, g.data(), (uint32_t)g.size(), 2);
    EXPECT_EQ(NET_applygesture(), NET_GESTUREQUEUE);
    // A joined machine queues nothing.
    joined();
    NET_handleappmessage(&DPInfo, g.data(), (uint32_t)g.size(), 1);
    // Made a host again before applying, so the 0 below means that nothing was queued, not that a
    // joiner may not apply.
    DPInfo.ishost = 1;
    EXPECT_EQ(NET_applygesture(), 0);
}

// A peer that floods the host with gestures loses only its own beyond its share: the gestures
// another peer sends in the middle of the flood, and after it, are all applied.
TEST_F(Messages, OnePeersGestureFloodLeavesTheOthersTheirGestures)
{
    auto gesture = [](int32_t slot)
    {
        std::vector<uint8_t> m = words({7});
        std::string n("lbutton");
        m.insert(m.end(), n.begin(), n.end());
        m.resize(68, 0);
        auto t = words({0, slot, 0});
        m.insert(m.end(), t.begin(), t.end());
        return m;
    };
    auto ask = words({2, 0});
    // The peers need their numbers first, because slots 3 and 4 are driven by the peers holding
    // those numbers. The flood aims at slot 5, which nobody plays, so its gestures are allowed and
    // only the share limits them.
    for (uint32_t id : {2u, 3u, 4u}) NET_handleappmessage(&DPInfo, ask.data(), 9, id); // numbers 2 to 4
    noofcreatures = 10;
    for (int s = 1; s < 10; s++) cc[s].type = 1;
    auto flood = gesture(5), own3 = gesture(3), own4 = gesture(4);
    struct Case
    {
        const char* what;
        int flood, fromthree, fromfour, applied;
    };
    // The expected total is the sum over the peers of what each sent, capped at NET_GESTUREQUEUE.
    // In the first row id 2 sends 1000 and keeps one share, and the 3 and 2 of the others are
    // added in full.
    const Case cases[] = {
        // The flooder keeps a full share of its own; every gesture of the others still counts.
        {"a flood of 1,000 beside 3 and 2", 1000, 3, 2, NET_GESTUREQUEUE + 5},
        {"a flood of exactly a share beside 1 and 1", NET_GESTUREQUEUE, 1, 1, NET_GESTUREQUEUE + 2},
        {"two peers each at a full share", NET_GESTUREQUEUE + 40, NET_GESTUREQUEUE + 40, 0,
         2 * NET_GESTUREQUEUE},
        {"no flood", 0, 2, 2, 4},
    };
    for (const Case& c : cases)
    {
        // The others' gestures arrive in the middle of the flood.
        for (int i = 0; i < c.flood / 2; i++)
            NET_handleappmessage(&DPInfo, flood.data(), (uint32_t)flood.size(), 2);
        for (int i = 0; i < c.fromthree; i++)
            NET_handleappmessage(&DPInfo, own3.data(), (uint32_t)own3.size(), 3);
        for (int i = 0; i < c.fromfour; i++)
            NET_handleappmessage(&DPInfo, own4.data(), (uint32_t)own4.size(), 4);
        // Starts where the first half stopped, so the whole number is sent even when it is odd.
        for (int i = c.flood / 2; i < c.flood; i++)
            NET_handleappmessage(&DPInfo, flood.data(), (uint32_t)flood.size(), 2);
        EXPECT_EQ(NET_applygesture(), c.applied) << c.what;
        // Once applied, the shares start again: the flooder is not held back in the next frame.
        NET_handleappmessage(&DPInfo, own3.data(), (uint32_t)own3.size(), 3);
        NET_handleappmessage(&DPInfo, flood.data(), (uint32_t)flood.size(), 2);
        EXPECT_EQ(NET_applygesture(), 2) << c.what;
    }
}

// Throws broken messages at the handler in both roles, applies now and then, and at the end checks
// the tables instead of single messages: whatever got through must have left records within the
// ranges that the rest of the game relies on.
TEST_F(Messages, FuzzedMessagesLeaveEveryLiveRecordValid)
{
    // A fixed seed gives the same messages in each run, so a failure can be repeated.
    std::mt19937 rng(11);
    // Seeds: one good message of each type, mutated; and plain random bytes.
    NET_sendvalue(&DPInfo, 1, 1, 0, 3);
    NET_sendvalue(&DPInfo, 3, 1, 2, 2);
    noofcreatures = 4;
    // The last checks also read records that no message ever touched, so the creatures here and
    // the blast below must start with valid frames, texture and light.
    for (int s = 1; s < 4; s++) cc[s].type = 1, cc[s].frame = cc[s].nextframe = 1;
    NET_sendcreaturestates();
    noofblasts = 4;
    blasts[3].type = 1, blasts[3].texframe = blasts[3].frame = blasts[3].nextframe = 1, blasts[3].light = -1;
    NET_sendblaststates();
    NET_sendblastcreated(3);
    NET_sendblastremoved(3);
    NET_sendgesture("rbutton", 1, 2);
    std::vector<std::vector<uint8_t>> seeds;
    for (auto& s : fake::state().sent) seeds.push_back(s.data);
    fake::state().sent.clear();
    for (int round = 0; round < 3000; round++)
    {
        std::vector<uint8_t> m;
        if (round % 3 == 0)
        {
            // Mostly under 200 bytes, but each thirtieth round may reach 70000, to try lengths
            // beyond what the stores can hold.
            m.resize(rng() % (round % 30 == 0 ? 70001 : 200));
            for (uint8_t& b : m) b = (uint8_t)rng();
            // Gives random bytes a small type number from 0 to 11, so that they reach the code for
            // a message type. Four random bytes would almost never form a known one.
            if (m.size() >= 4) m[0] = (uint8_t)(rng() % 12), m[1] = m[2] = m[3] = 0;
        }
        else
        {
            m = seeds[rng() % seeds.size()];
            // Overwrites up to five bytes. Some messages are then cut short, possibly to nothing,
            // or padded by up to 69999 bytes, so that the count and the length no longer agree.
            for (int k = rng() % 6; k > 0; k--)
                if (!m.empty()) m[rng() % m.size()] = (uint8_t)rng();
            if (rng() % 4 == 0) m.resize(rng() % (m.size() + 1));
            if (rng() % 8 == 0) m.resize(m.size() + rng() % 70000, (uint8_t)rng());
        }
        // Role, menu state and sender change with each message, so the same bytes are tried where
        // they are allowed and where they are not. Sender 1 is the host; 0 is no peer used
        // elsewhere in these tests.
        DPInfo.ishost = (int)(rng() % 2);
        menustate = (int)(rng() % 2);
        uint32_t from = rng() % 5;
        NET_handleappmessage(&DPInfo, m.data(), (uint32_t)m.size(), from);
        // Applying only each seventh round lets messages pile up in the stores. As 7 and 3 share
        // no factor, the applies come after random messages as well as after changed ones.
        if (round % 7 == 0)
        {
            NET_applyblastevents();
            NET_applycreaturestates();
            NET_applyblaststates();
            NET_applygesture();
        }
    }
    for (int s = 1; s < CREATURE_MAXCREATURES; s++)
    {
        const Creature& c = cc[s];
        if (c.type < 0) continue;
        // Types count from 1, so the highest valid one equals the number loaded, while rooms count
        // from 0 and must stay below theirs.
        ASSERT_LE(c.type, noofcreaturestatics) << s;
        ASSERT_TRUE(c.room >= 0 && c.room < noofrooms) << s;
        // Type 0 is a dead creature, whose frames are taken unchecked because it is not animated.
        if (c.type > 0)
        {
            ASSERT_TRUE(c.frame >= 1 && c.frame <= 10 && c.nextframe >= 1 && c.nextframe <= 10) << s;
        }
        for (int k = 0; k < 3; k++) ASSERT_TRUE(c.direction[k] >= 0 && c.direction[k] <= 4095) << s;
        for (int k = 0; k < 3; k++) ASSERT_TRUE(std::isfinite(c.position[k])) << s;
    }
    for (int s = 1; s < BLAST_MAXBLASTS; s++)
    {
        const Blast& b = blasts[s];
        if (b.type < 0) continue;
        // Unlike a creature, a blast has no dead state: a slot in use holds a type of at least 1.
        ASSERT_TRUE(b.type >= 1 && b.type <= noofblaststatics) << s;
        ASSERT_TRUE(b.room >= 0 && b.room < noofrooms) << s;
        ASSERT_TRUE(b.texframe >= 1 && b.texframe <= 3) << s;
        ASSERT_TRUE(b.frame >= 1 && b.frame <= 4 && b.nextframe >= 1 && b.nextframe <= 4) << s;
        for (int k = 0; k < 3; k++) ASSERT_TRUE(b.angles[k] >= 0 && b.angles[k] <= 4095) << s;
        ASSERT_TRUE(b.light >= -1 && b.light <= 999) << s;
        ASSERT_TRUE(std::isfinite(b.scale) && std::isfinite(b.blend)) << s;
    }
    ASSERT_TRUE(noofblasts >= 1 && noofblasts <= 999);
    EXPECT_TRUE(playerno >= 1 && playerno <= 15);
    EXPECT_TRUE(networked >= 0 && networked <= 15);
    // SetUp and TearDown do not assign playerno themselves, so a number taken from a fuzzed
    // message is put back here.
    playerno = 1;
}

// One thread stores while the other applies, as when messages arrive during a frame. All state
// messages are the same, so the result does not depend on timing, and a half-copied record would
// be likely to fail a check or end up in the wrong place.
TEST_F(Messages, StoresAndAppliesOnTwoThreads)
{
    joined();
    noofcreatures = 1;
    std::vector<std::vector<int32_t>> ints;
    std::vector<std::vector<float>> floats;
    for (int s = 1; s <= 100; s++)
    {
        ints.push_back(creature(s));
        // The x position equals the slot number, which lets the last line tell whether a record
        // landed in the slot it names.
        floats.push_back({0, (float)s, 0, 0});
    }
    auto m = creaturemessage(ints, floats);
    auto blastevent = words({9, 2, 3, 2, 1, 0, 1, 1, 0, 1, 0, 0, 0, -1, fbits(1), 0, 0, 0, 0, 0});
    std::atomic<bool> done{false};
    std::thread receiver(
        [&]
        {
            for (int i = 0; i < 2000; i++)
            {
                NET_handleappmessage(&DPInfo, m.data(), (uint32_t)m.size(), 1);
                NET_handleappmessage(&DPInfo, blastevent.data(), (uint32_t)blastevent.size(), 1);
            }
            done = true;
        });
    while (!done)
    {
        NET_applyblastevents();
        NET_applycreaturestates();
        NET_applyblaststates();
    }
    receiver.join();
    // Needed once more after the join: the receiver may have finished before the loop above ran at
    // all, and the last message would then still be waiting in the store.
    NET_applycreaturestates();
    for (int s = 1; s <= 100; s++) ASSERT_DOUBLE_EQ(cc[s].position[0], s);
}
