// test_receive.cpp: the receive thread and the chat on a scripted service: the lines that system
// and chat messages put in the chat log, the player count, the start message's rules, a buffer
// that must grow, lines after the chat closed, the shut-down of every partial set-up and the
// names of results.
#include <gtest/gtest.h>

#include <string>

#include "core/globals.h"
#include "net/messages.h"
#include "net/receive.h"
#include "platform/headless.h"
#include "tests/fakeservice.h"

namespace
{
// Builds a chat message: four zero bytes as its leading word, the text, then four zero bytes to
// end it, so "hello" takes 4 + 5 + 4 = 13 bytes. With ended false the last four are left out and
// only the message's length tells where the text stops.
std::vector<uint8_t> chat(const std::string& text, bool ended = true)
{
    std::vector<uint8_t> b(4, 0);
    b.insert(b.end(), text.begin(), text.end());
    if (ended) b.insert(b.end(), 4, 0);
    return b;
}

// Lays out 12 bytes: the type at offset 0, the number at offset 4, zeros after them, all in the
// machine's own byte order.
std::vector<uint8_t> value(int32_t type, int32_t v)
{
    std::vector<uint8_t> b(12, 0);
    std::memcpy(b.data(), &type, 4);
    std::memcpy(b.data() + 4, &v, 4);
    return b;
}

class Receive : public ::testing::Test
{
  protected:
    // The partial set-up test also calls this by hand before each of its cases, so it has to work
    // more than once within a test.
    void SetUp() override
    {
        fake::reset();
        NET_service = fake::service;
        PSYS_clearscript();
        PDLG_resetmessageboxes();
        networked = 1;
        menustate = 1;
        sessionlost = 0;
    }
    void TearDown() override
    {
        // The connection came from the fake service, so it is shut down before NET_service goes
        // back to the real one.
        NET_shutdownconnection(&DPInfo);
        NET_service = NET_sessionservice;
        PSYS_clearscript();
        networked = 0;
        menustate = 1;
    }
    // Connects as a joined player (id 2) with the receive thread running.
    void connect(int ishost = 0)
    {
        fake::state().lobby = DP_OK;
        fake::state().lobbysettings.ishost = ishost;
        fake::state().playerid = 2;
        fake::state().names = {{1, "hostname"}, {2, "me"}, {3, "alice"}};
        // A failed ASSERT returns from this helper alone, so the calling test runs on without a
        // connection.
        ASSERT_EQ(NET_setupconnection(1, &DPInfo), DP_OK);
    }
};

// One message for the fake service to hand over. System messages come from id 0, chat lines and
// the start from a player's id.
struct Arrival
{
    uint32_t from;
    std::vector<uint8_t> body;
};
enum
{
    LATER = 4321, // a scripted command that makes the later arrivals come
};
std::vector<Arrival> onopen; // arrive as the chat opens
std::vector<Arrival> later;  // arrive on the LATER command
std::string chatlog;         // the chat's log as it ended

// Wraps the real chat procedure so that a test can time its messages and keep the log, which is
// copied as the dialog is destroyed because its controls are gone once PDLG_dialogbox returns.
intptr_t chatproc(PwinHandle dialog, unsigned message, uintptr_t wparam, intptr_t lparam)
{
    // Taken before NET_chatdialog sees it, so LATER must not be the id of one of the chat's own
    // controls. The mask keeps the low word of wparam, where the control's id lies.
    if (message == PWM_COMMAND && (wparam & 0xFFFF) == LATER)
    {
        for (const Arrival& a : later) fake::deliver(a.from, a.body);
        return 1;
    }
    // The real procedure goes first: the chat must be open before the arrivals of onopen come,
    // since a line that finds no chat window is dropped.
    intptr_t r = NET_chatdialog(dialog, message, wparam, lparam);
    if (message == PDM_INITDIALOG)
        for (const Arrival& a : onopen) fake::deliver(a.from, a.body);
    if (message == PDM_DESTROY)
    {
        // Asks for the length alone with a null buffer, then adds one for the ending null.
        std::vector<char> buf((size_t)PDLG_getitemtext(dialog, 1000, nullptr, 0) + 1);
        PDLG_getitemtext(dialog, 1000, buf.data(), (int)buf.size());
        chatlog = buf.data();
    }
    return r;
}

// Queues the answers and runs the chat until it closes. Answers queued before the call are kept.
// Both arrival lists are emptied afterwards, so a test fills them again before each run.
void runchat(std::initializer_list<PsysScriptEvent> answers)
{
    chatlog.clear();
    for (const PsysScriptEvent& e : answers) PSYS_addscriptevent(&e);
    PDLG_dialogbox(PDLG_resourcetemplate(101), 0, chatproc, (intptr_t)&DPInfo);
    onopen.clear();
    later.clear();
}

// Makes an answer that holds the script until the chat log, control 1000, shows the text. The
// command takes 19 of the line's 127 characters, so a text longer than 108 is cut.
PsysScriptEvent waitfor(const char* text)
{
    PsysScriptEvent e = {0, PSCR_DIALOG, PSCR_ANS_WAIT, 1000, 0};
    char line[128];
    std::snprintf(line, sizeof line, "0 dialog wait 1000 %s", text);
    char err[64];
    // EXPECT and not ASSERT, which can't be used in a function that returns a value.
    EXPECT_EQ(PSYS_parsescriptline(line, &e, err, sizeof err), 1);
    return e;
}
} // namespace

TEST_F(Receive, ScriptedMessagesMakeTheirLinesAndCountThePlayers)
{
    connect();
    std::string longname(100, 'n');
    std::string bigtext(300, 'x'); // larger than the buffer so far: it grows
    struct Item
    {
        uint32_t from;
        std::vector<uint8_t> body;
        std::string line; // what it adds to the chat log
    };
    // Id 3 is alice from connect(), while id 7 has no name in the service and shows as unknown.
    // The unknown type 99 and the two-byte message must add no line and must not stop those behind
    // them.
    const std::vector<Item> items = {
        {0, fake::sysmessage(PSES_SYS_CREATEPLAYER, 3, "alice"), "\"alice\" has joined\r\n"},
        {0, fake::sysmessage(PSES_SYS_CREATEPLAYER, 4, ""), "\"unknown\" has joined\r\n"},
        {0, fake::sysmessage(PSES_SYS_CREATEPLAYER, 5, longname, false),
         "\"" + longname.substr(0, 63) + "\" has joined\r\n"},
        {0, fake::sysmessage(PSES_SYS_DESTROYPLAYER, 3, "alice"), "\"alice\" has left\r\n"},
        {0, fake::sysmessage(99, 3, "alice"), ""},
        {0, {1, 0}, ""}, // shorter than a word
        {3, chat("hello"), "alice>\thello\r\n"},
        {7, chat("who"), "unknown>\twho\r\n"},
        {3, chat("no end", false), "alice>\tno end\r\n"}, // the text ends with the message
        {3, chat(bigtext), "alice>\t" + bigtext + "\r\n"},
        {3, chat("last"), "alice>\tlast\r\n"},
    };
    std::string want;
    for (const Item& it : items)
    {
        onopen.push_back({it.from, it.body});
        want += it.line;
    }
    // After the last line, the host's start closes the chat.
    later = {{1, value(NETMSG_START, 3)}};
    // Waiting for "last" matters: LATER brings the start that closes the chat, and a line not yet
    // in the log by then would be lost.
    runchat({waitfor("last"), PsysScriptEvent{0, PSCR_DIALOG, PSCR_ANS_CONTROL, LATER, 0}});
    EXPECT_EQ(chatlog, want);
    // Three joins counted, the leave lowered nothing; then the start's count.
    EXPECT_EQ(networked, 3);
    EXPECT_EQ(DPInfo.ishost, 0);
    EXPECT_EQ(chatwindow, 0);
}

// No chat runs here, so the receive thread does the counting and the test polls for it. From 1,
// three joins make 4 and the leave keeps it there; 34 more joins must stop at PSES_MAXPLAYERS.
TEST_F(Receive, PlayersJoiningAddToTheCountAndLeavingLowersNothing)
{
    connect();
    for (uint32_t id = 3; id < 6; id++) fake::deliver(0, fake::sysmessage(PSES_SYS_CREATEPLAYER, id, "p"));
    fake::deliver(0, fake::sysmessage(PSES_SYS_DESTROYPLAYER, 3, "p"));
    // The count reaches 4 before the leave is taken, so the inbox must be empty as well. The loop
    // is bounded, so a stuck thread fails the test instead of hanging it.
    for (int i = 0; i < 2000 && (networked != 4 || !fake::inboxempty()); i++) PTHR_sleep(1);
    EXPECT_EQ(networked, 4);
    // No more than the session can hold.
    for (uint32_t id = 6; id < 40; id++) fake::deliver(0, fake::sysmessage(PSES_SYS_CREATEPLAYER, id, "p"));
    for (int i = 0; i < 2000 && !fake::inboxempty(); i++) PTHR_sleep(1);
    // An empty inbox says that the last message was taken, not that it was handled; the pause lets
    // the thread finish.
    PTHR_sleep(20);
    EXPECT_EQ(networked, PSES_MAXPLAYERS);
}

// Calls the handler directly, without a connection. Each refused row differs from the first in one
// value, so a failure points at one rule, and a count still at 1 means the message was refused.
TEST_F(Receive, TheStartMessageIsTakenOnlyFromTheHostWithACountOf1To15BeforeTheHandshakeEnds)
{
    struct Case
    {
        const char* what;
        uint32_t from;
        int ishost;
        int menu;
        int32_t count;
        // The length told to the handler, whatever the vector holds: 6 ends the message after two
        // of the count's four bytes.
        uint32_t length;
        int expected; // networked afterwards (it starts at 1)
    };
    const Case cases[] = {
        {"from the host", 1, 0, 1, 3, 12, 3},       {"the largest count", 1, 0, 1, 15, 12, 15},
        {"from another player", 2, 0, 1, 3, 12, 1}, {"on the host", 1, 1, 1, 3, 12, 1},
        {"after the handshake", 1, 0, 0, 3, 12, 1}, {"count 0", 1, 0, 1, 0, 12, 1},
        {"count 16", 1, 0, 1, 16, 12, 1},           {"count -1", 1, 0, 1, -1, 12, 1},
        {"no count in it", 1, 0, 1, 3, 6, 1},
    };
    for (const Case& c : cases)
    {
        networked = 1;
        menustate = c.menu;
        DPInfo.ishost = c.ishost;
        std::vector<uint8_t> m = value(NETMSG_START, c.count);
        NET_handleappmessage(&DPInfo, m.data(), c.length, c.from);
        EXPECT_EQ(networked, c.expected) << c.what;
    }
    DPInfo.ishost = 0;
}

TEST_F(Receive, ALineAfterTheChatClosedIsDroppedAndTheHostsCloseSendsTheStart)
{
    connect(1);
    // Set by hand so that the count in the start, 3, can be told from SetUp's 1.
    networked = 3;
    PsysScriptEvent cancel = {0, PSCR_DIALOG, PSCR_ANS_CANCEL, PID_CANCEL, 0};
    PSYS_addscriptevent(&cancel);
    runchat({});
    EXPECT_EQ(chatwindow, 0);
    // The host's close sent the start with the count to all, and closed the session to newcomers.
    ASSERT_EQ(fake::state().sent.size(), 1u);
    const fake::Sent& s = fake::state().sent[0];
    // Sent as id 1, not as this player's id 2, since receivers take a start only from the host's
    // id.
    EXPECT_EQ(s.from, 1u);
    EXPECT_EQ(s.to, 0u);
    EXPECT_TRUE(s.guaranteed);
    EXPECT_EQ(s.data, value(NETMSG_START, 3));
    EXPECT_EQ(fake::state().closednew, 1);
    // A chat line now goes nowhere.
    fake::deliver(3, chat("too late"));
    for (int i = 0; i < 2000 && !fake::inboxempty(); i++) PTHR_sleep(1);
    EXPECT_TRUE(fake::inboxempty());
    EXPECT_FALSE(PDLG_posttext(1000, NET_CHATLINE, "x"));
}

// The text goes into control 1001 and 1002 sends it. The wait for the echo puts the line in the
// log before the cancel closes the chat. A joined player's cancel sends no start, so the chat line
// stays the one message sent.
TEST_F(Receive, SendingAChatLineEchoesItAndSendsTheTextToAll)
{
    connect();
    PsysScriptEvent typed;
    char err[64];
    ASSERT_EQ(PSYS_parsescriptline("0 dialog text 1001 good morning", &typed, err, sizeof err), 1);
    PsysScriptEvent send = {0, PSCR_DIALOG, PSCR_ANS_CONTROL, 1002, 0};
    runchat({typed, send, waitfor("morning"), PsysScriptEvent{0, PSCR_DIALOG, PSCR_ANS_CANCEL, 2, 0}});
    EXPECT_EQ(chatlog, "me>\tgood morning\r\n");
    ASSERT_EQ(fake::state().sent.size(), 1u);
    EXPECT_EQ(fake::state().sent[0].data, chat("good morning"));
    EXPECT_EQ(fake::state().sent[0].to, 0u);
    EXPECT_TRUE(fake::state().sent[0].guaranteed);
}

TEST_F(Receive, AMessageClaimingMoreThanAnyMessageIsNotTaken)
{
    connect();
    {
        // The receive thread uses the same state, so it is changed under the lock.
        std::lock_guard<std::mutex> hold(fake::state().lock);
        fake::state().claimedsize = PSES_MAXMESSAGE + 1;
    }
    fake::deliver(0, fake::sysmessage(PSES_SYS_CREATEPLAYER, 3, "a"));
    PTHR_sleep(50);
    // The batch ended at the claim; the next signal takes the waiting message.
    fake::deliver(0, fake::sysmessage(PSES_SYS_CREATEPLAYER, 4, "b"));
    for (int i = 0; i < 2000 && networked != 3; i++) PTHR_sleep(1);
    // The second signal brings in both joins, 1 + 2 = 3; had the first message been lost, the
    // count would stop at 2.
    EXPECT_EQ(networked, 3);
}

// Stops set-up at a different step in each case. The session is closed even when making the player
// failed, but a player is destroyed only where one was made.
TEST_F(Receive, ShutDownClosesOnlyWhatEachPartialSetUpMade)
{
    struct Case
    {
        const char* what;
        // Which event creation fails: 0 the receive event, 1 the kill event, -1 neither.
        int eventfailsat;
        bool threadfails;
        bool lobby;
        int32_t createplayer;
        int destroyed, closed, released;
    };
    const Case cases[] = {
        {"no receive event", 0, false, false, DP_OK, 0, 0, 0},
        {"no kill event", 1, false, false, DP_OK, 0, 0, 0},
        {"no thread", -1, true, false, DP_OK, 0, 0, 0},
        {"no player", -1, false, true, DPERR_CANTCREATEPLAYER, 0, 1, 1},
        {"connected", -1, false, true, DP_OK, 1, 1, 1},
    };
    for (const Case& c : cases)
    {
        SetUp();
        fake::state().eventfailsat = c.eventfailsat;
        fake::state().threadfails = c.threadfails;
        fake::state().createplayerresult = c.createplayer;
        if (c.lobby)
        {
            fake::state().lobby = DP_OK;
            fake::state().lobbysettings.ishost = 1;
        }
        PSYS_clearscript();
        PsysScriptEvent ok = {0, PSCR_DIALOG, PSCR_ANS_OK, 1, 0},
                        cancel = {0, PSCR_DIALOG, PSCR_ANS_CANCEL, 2, 0};
        PSYS_addscriptevent(&ok); // a lobby failure's box
        // An answer that no box takes is dropped by the PSYS_clearscript in TearDown.
        PSYS_addscriptevent(&cancel);
        NET_setupconnection(1, &DPInfo);
        NET_shutdownconnection(&DPInfo);
        NET_shutdownconnection(&DPInfo); // twice: the second finds nothing
        EXPECT_EQ(fake::state().destroyed, c.destroyed) << c.what;
        EXPECT_EQ(fake::state().closed, c.closed) << c.what;
        // However far set-up came, as many interfaces must be released as were created.
        EXPECT_EQ(fake::state().created, fake::state().released) << c.what;
        EXPECT_EQ(DPInfo.dp.load(), nullptr) << c.what;
        EXPECT_EQ(DPInfo.receiveevent, nullptr) << c.what;
        EXPECT_EQ(DPInfo.dpidPlayer, 0u) << c.what;
        EXPECT_EQ(receivethread, nullptr) << c.what;
        EXPECT_EQ(killevent, nullptr) << c.what;
        TearDown();
    }
}

// A code without a name comes back as eight hex digits of its bits, so -1 gives 0xFFFFFFFF.
// E_OUTOFMEMORY and the DPERR name share one value, and the DPERR name is the one shown.
TEST(ResultNames, KnownNamesAndOtherValuesInHex)
{
    struct Case
    {
        int32_t code;
        const char* name;
    };
    const Case cases[] = {
        {DP_OK, "DP_OK"},
        {DPERR_USERCANCEL, "DPERR_USERCANCEL"},
        {DPERR_NOTLOBBIED, "DPERR_NOTLOBBIED"},
        {DPERR_PENDING, "DPERR_PENDING"},
        {DPERR_LOGONDENIED, "DPERR_LOGONDENIED"},
        {E_OUTOFMEMORY, "DPERR_OUTOFMEMORY"},
        {0x12345678, "0x12345678"},
        {-1, "0xFFFFFFFF"},
    };
    for (const Case& c : cases) EXPECT_STREQ(NET_errorname(c.code), c.name);
}
