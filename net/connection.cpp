// connection.cpp: the connection set-up of a network game: the lobby start, the connection dialog
// with its provider and session lists, and hosting or joining a session.
#include "net/connection.h"

#include <cstring>

#include "core/globals.h"
#include "core/oswin.h"
#include "net/receive.h"
#include "platform/system.h"

// Brings up a network connection, either from lobby settings or through a dialog.
// NET_setupconnection makes the events and the receive thread first, then tries the lobby and
// falls back to the dialog. Both routes create an interface, initialise it with a provider, host
// or join, create a player tied to the receive event, and finish in takeinterface. Until then the
// interface belongs to the route that created it; afterwards it belongs to the Connection. The
// session calls go through the NET_service table.
const NetService NET_sessionservice = {
    PSES_create,        PSES_release,         PSES_enumproviders,
    PSES_initialize,    PSES_enumsessions,    PSES_host,
    PSES_join,          PSES_joinaddress,     PSES_createplayer,
    PSES_destroyplayer, PSES_closenewplayers, PSES_dropplayer,
    PSES_send,          PSES_receive,         PSES_playername,
    PSES_close,         PSES_lobbysettings,   PTHR_createevent,
    PTHR_startthread,
};
// A modifiable copy of the table: replacing an entry redirects the calls made here, while
// NET_sessionservice keeps the defaults.
NetService NET_service = NET_sessionservice;

Connection DPInfo;

// {5BFDB060-06A4-11D0-9C4F-00A0C905425E} in its byte order.
const uint8_t NET_applicationguid[16] = {0x60, 0xB0, 0xFD, 0x5B, 0xA4, 0x06, 0xD0, 0x11,
                                         0x9C, 0x4F, 0x00, 0xA0, 0xC9, 0x05, 0x42, 0x5E};

namespace
{
// The IDC values must match the controls of dialog template 102. REFRESHTIMER is the timer's id,
// not its interval.
enum
{
    IDC_PROVIDERS = 1003,
    IDC_SESSIONS = 1004,
    IDC_HOST = 1005,
    IDC_JOIN = 1006,
    REFRESHTIMER = 1,
    MAXPLAYERS = 16,
};

// The dialog procedure gets the Connection only with PDM_INITDIALOG, so it is kept here for the
// later messages. dialogdp is the dialog's own interface until hosting or joining succeeds, and is
// then set to null so that it is not released twice.
Connection* dialoginfo = nullptr;
PsesService* dialogdp = nullptr;

// Only resets the fields; it closes and releases nothing.
void clear(Connection* info)
{
    info->dp = nullptr;
    info->receiveevent = nullptr;
    info->dpidPlayer = 0;
    info->ishost = 0;
}

// The player name: the user's name, "unknown" when there is none.
const char* playername()
{
    const char* n = PSYS_username();
    return n && *n ? n : "unknown";
}

// The session name: the computer's name, "Session" when there is none.
const char* sessionname()
{
    const char* n = PSYS_computername();
    return n && *n ? n : "Session";
}

// Hands a connected interface to the connection. The receive thread may already have missed the
// service's signal for the first message, so it is signalled once more.
void takeinterface(Connection* info, PsesService* dp, uint32_t id, int host)
{
    // The host is player 1 and counts the players from itself, whatever the settings said.
    if (host)
    {
        playerno = 1;
        networked = 1;
    }
    // dp is stored after the id and the host flag, and the event is set last, so a thread woken by
    // it finds all three filled in.
    info->dpidPlayer = id;
    info->ishost = host;
    info->dp = dp;
    if (info->receiveevent) PTHR_setevent(info->receiveevent);
}
} // namespace

// The receive thread starts while info->dp is still null, because the player created later needs
// the receive event to exist. A failure at any stage shuts down whatever was made so far and
// returns a negative code.
int32_t NET_setupconnection(int instance, Connection* info)
{
    if (!info) return DPERR_INVALIDPARAMS;
    clear(info);
    info->receiveevent = NET_service.createevent();
    // Each step runs only if the one before it succeeded, so the single test below covers all
    // three, and later handles are null after an early failure.
    killevent = info->receiveevent ? NET_service.createevent() : nullptr;
    receivethread = killevent ? NET_service.startthread(NET_receivethread, info) : nullptr;
    if (!info->receiveevent || !killevent || !receivethread)
    {
        NET_shutdownconnection(info);
        return E_OUTOFMEMORY;
    }
    int32_t hr = NET_lobbyconnect(info);
    if (hr < 0)
    {
        // Not having been started from a lobby is the ordinary case and goes to the dialog without
        // a message. Other lobby errors are shown, but the dialog still follows.
        if (hr != DPERR_NOTLOBBIED) NET_errorbox("Could not connect using lobby because of error %s", hr);
        hr = NET_connectiondialog(instance, info);
        if (hr < 0)
        {
            NET_shutdownconnection(info);
            return hr;
        }
    }
    return hr;
}

// Uses the first listed provider whose data fits the 64-byte buffer, without asking the user. The
// interface is local until takeinterface, so failures after its creation must both close and
// release it here.
int32_t NET_lobbyconnect(Connection* info)
{
    PsesLobby lobby;
    int32_t hr = NET_service.lobbysettings(&lobby);
    if (hr < 0) return hr;
    PsesService* dp = nullptr;
    hr = NET_createplay(&dp);
    if (hr < 0) return hr;
    struct Provider
    {
        const void* data = nullptr;
        uint32_t size = 0;
        char copy[64];
    } provider;
    NET_service.enumproviders(
        [](const char*, const void* data, uint32_t size, void* context)
        {
            Provider* p = (Provider*)context;
            // Returning true goes on to the next provider, false ends the search. The data pointer
            // doubles as the found mark, and the copy keeps the bytes for the initialize call
            // after the enumeration.
            if (p->data || size > sizeof p->copy) return true;
            std::memcpy(p->copy, data, size);
            p->data = p->copy;
            p->size = size;
            return false;
        },
        &provider);
    hr = provider.data ? NET_service.initialize(dp, provider.data, provider.size) : DPERR_NOSERVICEPROVIDER;
    if (hr >= 0)
    {
        if (lobby.ishost)
            hr = NET_service.host(dp, NET_applicationguid, sessionname(), MAXPLAYERS);
        else
            hr = NET_service.joinaddress(dp, NET_applicationguid, lobby.host, lobby.port, 10000);
    }
    uint32_t id = 0;
    if (hr >= 0) hr = NET_service.createplayer(dp, playername(), lobby.ishost != 0, info->receiveevent, &id);
    if (hr < 0)
    {
        NET_service.close(dp);
        NET_service.release(dp);
        return hr;
    }
    takeinterface(info, dp, id, lobby.ishost ? 1 : 0);
    return hr;
}

// Only a result of 1, set after a successful host or join, counts as success; anything else,
// including a failed interface creation, is reported as a user cancel.
int32_t NET_connectiondialog(int instance, Connection* info)
{
    (void)instance;
    intptr_t r = PDLG_dialogbox(PDLG_resourcetemplate(102), 0, NET_connectiondialogproc, (intptr_t)info);
    return r == 1 ? DP_OK : DPERR_USERCANCEL;
}

// Returns 1 for a message it handled and 0 otherwise. Only PWM_COMMAND leaves the first switch by
// break and reaches the control handling below.
intptr_t NET_connectiondialogproc(PwinHandle dialog, unsigned message, uintptr_t wparam, intptr_t lparam)
{
    switch (message)
    {
    case PDM_INITDIALOG:
        dialoginfo = (Connection*)lparam;
        dialogdp = nullptr;
        // This first interface has no provider yet; choosing one in the list releases it and
        // creates another.
        if (NET_createplay(&dialogdp) < 0)
        {
            PDLG_messagebox(0, "This application requires DirectX 5 or later.", "Error", PMB_ICONERROR);
            PDLG_enddialog(dialog, 0);
            return 1;
        }
        // This entry carries data 0, which NET_selectedconnection reports as no provider.
        PDLG_listadd(dialog, IDC_PROVIDERS, "<Select a service provider>", 0);
        PDLG_listsetsel(dialog, IDC_PROVIDERS, 0);
        NET_service.enumproviders(NET_addconnection, (void*)(intptr_t)dialog);
        NET_enablecontrol(dialog, IDC_HOST, false);
        NET_enablecontrol(dialog, IDC_JOIN, false);
        return 1;
    case PDM_TIMER:
    {
        if (wparam != REFRESHTIMER) return 0;
        int32_t hr = NET_enumsessions(dialog, dialogdp);
        // A user cancel stops the refresh silently, and DPERR_CONNECTING leaves the timer running
        // to try again. Other errors ask the user, and only a cancel there stops the timer.
        if (hr == DPERR_USERCANCEL)
            PDLG_killtimer(dialog, REFRESHTIMER);
        else if (hr < 0 && hr != DPERR_CONNECTING)
        {
            NET_errorbox("Enumerating sessions has failed; error %s", hr);
            if (PDLG_questionbox(0, "Retry enumerating sessions?", "Continue?", PMB_ICONWARNING) ==
                PID_CANCEL)
                PDLG_killtimer(dialog, REFRESHTIMER);
        }
        return 1;
    }
    // The list items own heap copies, so they are freed here, whichever way the dialog was closed.
    case PDM_DESTROY:
        NET_freeconnections(dialog);
        NET_freesessions(dialog);
        return 1;
    case PWM_COMMAND:
        break;
    default:
        return 0;
    }

    // The low 16 bits hold the control and the rest the notification: 0x000103EB is control 1003
    // with notification 1.
    int id = (int)(wparam & 0xFFFF), notification = (int)(wparam >> 16);
    switch (id)
    {
    case IDC_PROVIDERS:
    {
        if (notification != PLBN_SELCHANGE) return 0;
        // The timer stops before the old interface goes, so no refresh runs in between. It starts
        // again only after a first enumeration with the new provider succeeds.
        PDLG_killtimer(dialog, REFRESHTIMER);
        NET_releaseplay(dialog, &dialogdp);
        const void* data = nullptr;
        uint32_t size = 0;
        if (NET_selectedconnection(dialog, &data, &size) < 0)
        {
            // The first item: no provider, so neither button.
            NET_enablecontrol(dialog, IDC_HOST, false);
            NET_enablecontrol(dialog, IDC_JOIN, false);
            return 1;
        }
        int32_t hr = NET_createplay(&dialogdp);
        if (hr >= 0) hr = NET_service.initialize(dialogdp, data, size);
        if (hr >= 0)
        {
            NET_enablecontrol(dialog, IDC_HOST, true);
            hr = NET_enumsessions(dialog, dialogdp);
            if (hr >= 0) PDLG_settimer(dialog, REFRESHTIMER, 3000);
        }
        if (hr < 0 && hr != DPERR_USERCANCEL)
            NET_errorbox("Could not select service provider because of error %s", hr);
        return 1;
    }
    case IDC_HOST:
    {
        if (!dialogdp) return 1;
        PDLG_killtimer(dialog, REFRESHTIMER);
        // On failure the session is closed but dialogdp is not released; it stays with the dialog,
        // which remains open.
        int32_t hr = NET_hostsession(dialogdp, sessionname(), playername(), dialoginfo);
        if (hr < 0)
        {
            NET_errorbox("Could not host session because of error %s", hr);
            return 1;
        }
        dialogdp = nullptr; // the connection has it now
        PDLG_enddialog(dialog, 1);
        return 1;
    }
    case IDC_JOIN:
    {
        if (!dialogdp) return 1;
        PDLG_killtimer(dialog, REFRESHTIMER);
        uint8_t guid[16];
        // The guid is copied out of the list item, so joining does not depend on the list keeping
        // that item.
        int32_t hr = NET_selectedsession(dialog, guid);
        if (hr >= 0) hr = NET_joinsession(dialogdp, guid, playername(), dialoginfo);
        if (hr < 0)
        {
            NET_errorbox("Could not join session because of error %s", hr);
            return 1;
        }
        dialogdp = nullptr;
        PDLG_enddialog(dialog, 1);
        return 1;
    }
    case PID_CANCEL:
        PDLG_killtimer(dialog, REFRESHTIMER);
        NET_releaseplay(dialog, &dialogdp);
        PDLG_enddialog(dialog, 0);
        return 1;
    }
    return 0;
}

// On success info takes over dp. On failure dp is closed but not released, because the caller
// still owns it.
int32_t NET_hostsession(PsesService* dp, const char* name, const char* player, Connection* info)
{
    if (!dp) return DPERR_INVALIDOBJECT;
    int32_t hr = NET_service.host(dp, NET_applicationguid, name, MAXPLAYERS);
    uint32_t id = 0;
    if (hr >= 0) hr = NET_service.createplayer(dp, player, true, info->receiveevent, &id);
    if (hr < 0)
    {
        NET_service.close(dp);
        return hr;
    }
    takeinterface(info, dp, id, 1);
    return hr;
}

// Has the same ownership rule as NET_hostsession, but creates a player that is not the host and
// leaves playerno and networked alone.
int32_t NET_joinsession(PsesService* dp, const uint8_t guid[16], const char* player, Connection* info)
{
    if (!dp) return DPERR_INVALIDOBJECT;
    int32_t hr = NET_service.join(dp, guid);
    uint32_t id = 0;
    if (hr >= 0) hr = NET_service.createplayer(dp, player, false, info->receiveevent, &id);
    if (hr < 0)
    {
        NET_service.close(dp);
        return hr;
    }
    takeinterface(info, dp, id, 0);
    return hr;
}

// Rebuilds the session list. The selected guid is saved first because clearing the list frees the
// items, and it is selected again afterwards if still listed. The join button follows the number
// of sessions, even when the enumeration returned an error.
int32_t NET_enumsessions(PwinHandle window, PsesService* dp)
{
    if (!dp) return DPERR_INVALIDOBJECT;
    uint8_t selected[16];
    bool had = NET_selectedsession(window, selected) >= 0;
    NET_freesessions(window);
    int32_t hr = NET_service.enumsessions(dp, NET_applicationguid, NET_addsession, (void*)(intptr_t)window);
    if (had) NET_reselectsession(window, selected);
    NET_enablecontrol(window, IDC_JOIN, PDLG_listcount(window, IDC_SESSIONS) > 0);
    return hr;
}

// A provider with 20 bytes of data takes 24 bytes here. Returning true even when memory runs out
// skips this provider but lets the enumeration go on.
bool NET_addconnection(const char* name, const void* data, uint32_t size, void* dialog)
{
    // The item keeps its own copy: its size, then the data.
    uint8_t* copy = (uint8_t*)oswin_malloc("connection data", sizeof(uint32_t) + size);
    if (!copy) return true;
    std::memcpy(copy, &size, sizeof size);
    if (size) std::memcpy(copy + sizeof size, data, size);
    // A failed add leaves no item to own the copy, so it is freed at once.
    if (PDLG_listadd((PwinHandle)(intptr_t)dialog, IDC_PROVIDERS, name, (intptr_t)copy) < 0) oswin_free(copy);
    return true;
}

int32_t NET_createplay(PsesService** dp)
{
    *dp = NET_service.create();
    return *dp ? DP_OK : DPERR_UNAVAILABLE;
}

// The listed sessions came from this interface, so they go with it. A null interface is accepted,
// and the pointer is cleared so that a second call releases nothing.
void NET_releaseplay(PwinHandle dialog, PsesService** dp)
{
    NET_freesessions(dialog);
    NET_enablecontrol(dialog, IDC_JOIN, false);
    if (*dp) NET_service.release(*dp);
    *dp = nullptr;
}

bool NET_addsession(const char* name, const uint8_t instance[16], int players, bool timedout, void* dialog)
{
    (void)players;
    // Returning false on the timeout call ends the enumeration; otherwise true asks for the next
    // session.
    if (timedout) return false;
    uint8_t* copy = (uint8_t*)oswin_malloc("session guid", 16);
    if (!copy) return true;
    std::memcpy(copy, instance, 16);
    if (PDLG_listadd((PwinHandle)(intptr_t)dialog, IDC_SESSIONS, name ? name : "", (intptr_t)copy) < 0)
        oswin_free(copy);
    return true;
}

// The returned data points into the list item's own copy: it must not be freed by the caller and
// is valid only until NET_freeconnections runs.
int32_t NET_selectedconnection(PwinHandle dialog, const void** data, uint32_t* size)
{
    int sel = PDLG_listgetsel(dialog, IDC_PROVIDERS);
    intptr_t item = sel >= 0 ? PDLG_listgetdata(dialog, IDC_PROVIDERS, sel) : 0;
    if (item == 0 || item == -1) return DPERR_GENERIC;
    const uint8_t* copy = (const uint8_t*)item;
    std::memcpy(size, copy, sizeof *size);
    *data = copy + sizeof *size;
    return DP_OK;
}

// The items hold the only pointers to the copies, so these are freed before the list is cleared;
// the first entry's 0 is skipped.
void NET_freeconnections(PwinHandle dialog)
{
    int n = PDLG_listcount(dialog, IDC_PROVIDERS);
    for (int i = 0; i < n; i++)
    {
        intptr_t item = PDLG_listgetdata(dialog, IDC_PROVIDERS, i);
        if (item != 0 && item != -1) oswin_free((void*)item);
    }
    PDLG_listclear(dialog, IDC_PROVIDERS);
}

int32_t NET_selectedsession(PwinHandle dialog, uint8_t guid[16])
{
    int sel = PDLG_listgetsel(dialog, IDC_SESSIONS);
    intptr_t item = sel >= 0 ? PDLG_listgetdata(dialog, IDC_SESSIONS, sel) : 0;
    if (item == 0 || item == -1) return DPERR_GENERIC;
    std::memcpy(guid, (const void*)item, 16);
    return DP_OK;
}

void NET_freesessions(PwinHandle dialog)
{
    int n = PDLG_listcount(dialog, IDC_SESSIONS);
    for (int i = 0; i < n; i++)
    {
        intptr_t item = PDLG_listgetdata(dialog, IDC_SESSIONS, i);
        if (item != 0 && item != -1) oswin_free((void*)item);
    }
    PDLG_listclear(dialog, IDC_SESSIONS);
}

// Searches by guid because a session may have moved to another position in the rebuilt list.
// Without a match the selection is left untouched.
void NET_reselectsession(PwinHandle dialog, const uint8_t guid[16])
{
    int n = PDLG_listcount(dialog, IDC_SESSIONS);
    for (int i = 0; i < n; i++)
    {
        intptr_t item = PDLG_listgetdata(dialog, IDC_SESSIONS, i);
        if (item != 0 && item != -1 && !std::memcmp((const void*)item, guid, 16))
        {
            PDLG_listsetsel(dialog, IDC_SESSIONS, i);
            return;
        }
    }
}

void NET_enablecontrol(PwinHandle dialog, int id, bool enable)
{
    PDLG_enableitem(dialog, id, enable);
}
