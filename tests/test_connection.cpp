// test_connection.cpp: the connection set-up on a scripted service: its outcomes through the
// lobby and through the dialog, and the dialog procedure's lists, buttons and refresh timer. The
// dialog runs headless with scripted answers.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/oswin.h"
#include "net/connection.h"
#include "net/receive.h"
#include "platform/headless.h"
#include "tests/fakeservice.h"

namespace
{
enum
{
    PROVIDERS = 1003,
    SESSIONS = 1004,
    HOST = 1005,
    JOIN = 1006,
    PROBE = 4242,   // a control the dialog does not have: the test's own hook
    REFRESH = 4243, // the hook runs the refresh timer's tick
};

PsysScriptEvent answer(int kind, int id = 0, int index = 0)
{
    return PsysScriptEvent{0, PSCR_DIALOG, kind, id, index};
}

class SetUpConnection : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        fake::reset();
        NET_service = fake::service;
        PSYS_clearscript();
        PDLG_resetmessageboxes();
        DPInfo.dp = nullptr;
        DPInfo.receiveevent = nullptr;
        DPInfo.dpidPlayer = 0;
        DPInfo.ishost = 0;
    }
    void TearDown() override
    {
        NET_shutdownconnection(&DPInfo);
        NET_service = NET_sessionservice;
        PSYS_clearscript();
    }
    void script(std::initializer_list<PsysScriptEvent> answers)
    {
        for (const PsysScriptEvent& e : answers) ASSERT_TRUE(PSYS_addscriptevent(&e));
    }
    static fake::Session session(const char* name, uint8_t first)
    {
        fake::Session s{name, {}};
        s.instance.fill(first);
        return s;
    }
};

// The dialog procedure with a hook: a command for PROBE runs the test's check inside the dialog,
// one for REFRESH runs the timer's tick.
std::function<void(PwinHandle)> probe;
PwinHandle lastdialog = 0;
intptr_t hookedproc(PwinHandle dialog, unsigned message, uintptr_t wparam, intptr_t lparam)
{
    lastdialog = dialog;
    if (message == PWM_COMMAND && (wparam & 0xFFFF) == PROBE)
    {
        if (probe) probe(dialog);
        return 1;
    }
    if (message == PWM_COMMAND && (wparam & 0xFFFF) == REFRESH)
        return NET_connectiondialogproc(dialog, PDM_TIMER, 1, 0);
    return NET_connectiondialogproc(dialog, message, wparam, lparam);
}

intptr_t rundialog()
{
    return PDLG_dialogbox(PDLG_resourcetemplate(102), 0, hookedproc, (intptr_t)&DPInfo);
}
} // namespace

TEST_F(SetUpConnection, LobbyHostAndJoinConnectWithoutTheDialog)
{
    struct Case
    {
        int ishost;
        uint32_t id;
    };
    for (Case c : {Case{1, 1}, Case{0, 2}})
    {
        SetUp();
        fake::state().lobby = DP_OK;
        fake::state().lobbysettings.ishost = c.ishost;
        std::snprintf(fake::state().lobbysettings.host, 256, "%s", "peerhost");
        fake::state().lobbysettings.port = 4100;
        fake::state().playerid = 2;
        EXPECT_EQ(NET_setupconnection(1, &DPInfo), DP_OK);
        EXPECT_NE(DPInfo.dp.load(), nullptr);
        EXPECT_EQ(DPInfo.ishost, c.ishost);
        EXPECT_EQ(DPInfo.dpidPlayer, c.id);
        EXPECT_EQ(fake::state().hosted, c.ishost == 1);
        if (!c.ishost)
        {
            EXPECT_EQ(fake::state().joinedhost, "peerhost");
            EXPECT_EQ(fake::state().joinedport, 4100);
        }
        EXPECT_EQ(PDLG_messageboxcount(), 0);
        TearDown();
    }
}

TEST_F(SetUpConnection, ALobbyFailureShowsItsBoxThenTheDialog)
{
    fake::state().lobby = DP_OK;
    fake::state().joinaddressresult = DPERR_NOSESSIONS;
    script({answer(PSCR_ANS_OK, PID_OK), answer(PSCR_ANS_CANCEL, PID_CANCEL)}); // the box, then the dialog
    EXPECT_EQ(NET_setupconnection(1, &DPInfo), DPERR_USERCANCEL);
    EXPECT_EQ(PDLG_messageboxcount(), 1);
    EXPECT_STREQ(PDLG_lastmessagetext(), "Could not connect using lobby because of error DPERR_NOSESSIONS");
    EXPECT_STREQ(PDLG_lastmessagecaption(), "Error");
    // The lobby's interface was given back.
    EXPECT_GE(fake::state().released, 1);
}

TEST_F(SetUpConnection, TheDialogHostsOrJoinsTheSelectedSession)
{
    // Host.
    script({answer(PSCR_ANS_SELECT, PROVIDERS, 1), answer(PSCR_ANS_CONTROL, HOST)});
    EXPECT_EQ(NET_setupconnection(1, &DPInfo), DP_OK);
    EXPECT_EQ(DPInfo.ishost, 1);
    EXPECT_EQ(DPInfo.dpidPlayer, 1u);
    EXPECT_TRUE(fake::state().hosted);
    EXPECT_EQ(PDLG_messageboxcount(), 0);
    TearDown();

    // Join the second of two listed sessions.
    SetUp();
    fake::state().sessions = {session("first", 1), session("second", 2)};
    fake::state().playerid = 3;
    script({answer(PSCR_ANS_SELECT, PROVIDERS, 1), answer(PSCR_ANS_SELECT, SESSIONS, 1),
            answer(PSCR_ANS_CONTROL, JOIN)});
    EXPECT_EQ(NET_setupconnection(1, &DPInfo), DP_OK);
    EXPECT_EQ(DPInfo.ishost, 0);
    EXPECT_EQ(DPInfo.dpidPlayer, 3u);
    ASSERT_EQ(fake::state().joins.size(), 1u);
    EXPECT_EQ(fake::state().joins[0][0], 2);
}

TEST_F(SetUpConnection, AFailedJoinKeepsTheDialogAndCancelLeavesNothing)
{
    fake::state().sessions = {session("only", 7)};
    fake::state().joinresult = DPERR_NONEWPLAYERS;
    script({answer(PSCR_ANS_SELECT, PROVIDERS, 1), answer(PSCR_ANS_SELECT, SESSIONS, 0),
            answer(PSCR_ANS_CONTROL, JOIN), answer(PSCR_ANS_OK, PID_OK),
            answer(PSCR_ANS_CANCEL, PID_CANCEL)});
    EXPECT_EQ(NET_setupconnection(1, &DPInfo), DPERR_USERCANCEL);
    // The dialog stayed after the failed join: it took the cancel after the box.
    PsysScriptEvent left;
    EXPECT_EQ(PSYS_takedialoganswer(0, &left), 0);
    EXPECT_STREQ(PDLG_lastmessagetext(), "Could not join session because of error DPERR_NONEWPLAYERS");
    // Cancel: the connection is empty, the thread and the events are gone, every interface and
    // list copy was given back.
    EXPECT_EQ(DPInfo.dp.load(), nullptr);
    EXPECT_EQ(DPInfo.receiveevent, nullptr);
    EXPECT_EQ(DPInfo.dpidPlayer, 0u);
    EXPECT_EQ(DPInfo.ishost, 0);
    EXPECT_EQ(receivethread, nullptr);
    EXPECT_EQ(killevent, nullptr);
    EXPECT_EQ(fake::state().created, fake::state().released);
}

TEST_F(SetUpConnection, AThreadOrEventThatCannotBeMadeGivesOutOfMemory)
{
    for (int failing = 0; failing < 3; failing++)
    {
        SetUp();
        if (failing < 2)
            fake::state().eventfailsat = failing;
        else
            fake::state().threadfails = true;
        EXPECT_EQ(NET_setupconnection(1, &DPInfo), E_OUTOFMEMORY) << failing;
        EXPECT_EQ(DPInfo.receiveevent, nullptr);
        EXPECT_EQ(killevent, nullptr);
        EXPECT_EQ(receivethread, nullptr);
        EXPECT_EQ(fake::state().created, 0);
        TearDown();
    }
}

TEST_F(SetUpConnection, TheFirstProviderAgainReleasesAndDisablesBoth)
{
    fake::state().sessions = {session("s", 1)};
    struct Seen
    {
        bool host, join;
        int sessions;
    };
    std::vector<Seen> seen;
    probe = [&](PwinHandle d) {
        seen.push_back({PDLG_itemenabled(d, HOST), PDLG_itemenabled(d, JOIN), PDLG_listcount(d, SESSIONS)});
    };
    script({answer(PSCR_ANS_CONTROL, PROBE), answer(PSCR_ANS_SELECT, PROVIDERS, 1),
            answer(PSCR_ANS_CONTROL, PROBE), answer(PSCR_ANS_SELECT, PROVIDERS, 0),
            answer(PSCR_ANS_CONTROL, PROBE), answer(PSCR_ANS_CANCEL, PID_CANCEL)});
    EXPECT_EQ(rundialog(), 0);
    probe = nullptr;
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FALSE(seen[0].host);
    EXPECT_FALSE(seen[0].join);
    EXPECT_TRUE(seen[1].host);
    EXPECT_TRUE(seen[1].join);
    EXPECT_EQ(seen[1].sessions, 1);
    EXPECT_FALSE(seen[2].host);
    EXPECT_FALSE(seen[2].join);
    EXPECT_EQ(seen[2].sessions, 0);
    // The dialog's interfaces: the first, the provider's, both released.
    EXPECT_EQ(fake::state().created, 2);
    EXPECT_EQ(fake::state().released, 2);
}

TEST_F(SetUpConnection, JoinOnlyWithSessionsAndARefreshKeepsTheSelection)
{
    std::vector<std::pair<bool, std::string>> seen; // Join enabled, the selected session's name
    uint8_t selected[16];
    probe = [&](PwinHandle d)
    {
        const char* names[] = {"", "a", "b", "c"};
        std::string name;
        if (NET_selectedsession(d, selected) >= 0 && selected[0] < 4) name = names[selected[0]];
        seen.push_back({PDLG_itemenabled(d, JOIN), name});
        // Between the probes the listing changes: b moves to the front, then a new one comes.
        if (seen.size() == 1) fake::state().sessions = {session("a", 1), session("b", 2)};
        if (seen.size() == 2) fake::state().sessions = {session("b", 2), session("c", 3), session("a", 1)};
        if (seen.size() == 3) fake::state().sessions.clear();
    };
    script({answer(PSCR_ANS_SELECT, PROVIDERS, 1), answer(PSCR_ANS_CONTROL, PROBE),
            answer(PSCR_ANS_CONTROL, REFRESH), answer(PSCR_ANS_SELECT, SESSIONS, 1),
            answer(PSCR_ANS_CONTROL, PROBE), answer(PSCR_ANS_CONTROL, REFRESH),
            answer(PSCR_ANS_CONTROL, PROBE), answer(PSCR_ANS_CONTROL, REFRESH),
            answer(PSCR_ANS_CONTROL, PROBE), answer(PSCR_ANS_CANCEL, PID_CANCEL)});
    EXPECT_EQ(rundialog(), 0);
    probe = nullptr;
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_FALSE(seen[0].first); // nothing listed
    EXPECT_TRUE(seen[1].first);
    EXPECT_EQ(seen[1].second, "b");
    EXPECT_TRUE(seen[2].first);
    EXPECT_EQ(seen[2].second, "b"); // b kept though it moved
    EXPECT_FALSE(seen[3].first);    // the list emptied
    EXPECT_EQ(seen[3].second, "");
}

TEST_F(SetUpConnection, TheTimersOutcomesAndTheRetryQuestion)
{
    struct Case
    {
        int32_t result;
        bool retry; // the answer to the question, when it is asked
        bool running;
        int boxes;
    };
    const Case cases[] = {
        {DP_OK, true, true, 0},
        {DPERR_CONNECTING, true, true, 0},
        {DPERR_USERCANCEL, true, false, 0},
        {DPERR_GENERIC, true, true, 2},   // the error, then the question answered OK
        {DPERR_GENERIC, false, false, 2}, // answered Cancel
    };
    for (const Case& c : cases)
    {
        SetUp();
        bool running = false;
        probe = [&](PwinHandle d) { running = PDLG_timerrunning(d, 1); };
        // The first listing (on choosing the provider) works; the tick's gives the case's result.
        fake::state().enumresults = {DP_OK, c.result};
        std::vector<PsysScriptEvent> a = {answer(PSCR_ANS_SELECT, PROVIDERS, 1),
                                          answer(PSCR_ANS_CONTROL, REFRESH)};
        if (c.boxes)
        {
            a.push_back(answer(PSCR_ANS_OK, PID_OK)); // the error box
            a.push_back(answer(c.retry ? PSCR_ANS_OK : PSCR_ANS_CANCEL, c.retry ? PID_OK : PID_CANCEL));
        }
        a.push_back(answer(PSCR_ANS_CONTROL, PROBE));
        a.push_back(answer(PSCR_ANS_CANCEL, PID_CANCEL));
        for (const PsysScriptEvent& e : a) ASSERT_TRUE(PSYS_addscriptevent(&e));
        EXPECT_EQ(rundialog(), 0);
        EXPECT_EQ(running, c.running) << c.result;
        EXPECT_EQ(PDLG_messageboxcount(), c.boxes) << c.result;
        if (c.boxes == 2)
        {
            EXPECT_STREQ(PDLG_lastmessagetext(), "Retry enumerating sessions?");
        }
        probe = nullptr;
        TearDown();
    }
}

TEST_F(SetUpConnection, TheFirstInterfaceFailingEndsTheDialogWithItsBox)
{
    fake::state().createfails = true;
    EXPECT_EQ(rundialog(), 0);
    EXPECT_STREQ(PDLG_lastmessagetext(), "This application requires DirectX 5 or later.");
}
