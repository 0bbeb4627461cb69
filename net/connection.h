// connection.h: setting up the connection of a network game, through the lobby setting or through
// the "Choose A Connection" dialog, in which the player picks the provider and hosts a new
// session or joins a listed one. The session service is reached through a table of calls, so
// that tests can put a scripted service in its place.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/dialog.h"
#include "platform/session.h"
#include "platform/thread.h"

// The calls the network code makes on the session service and the thread layer.
struct NetService
{
    PsesService* (*create)();
    void (*release)(PsesService*);
    int32_t (*enumproviders)(PsesProviderProc, void*);
    int32_t (*initialize)(PsesService*, const void*, uint32_t);
    int32_t (*enumsessions)(PsesService*, const uint8_t*, PsesSessionProc, void*);
    int32_t (*host)(PsesService*, const uint8_t*, const char*, int);
    int32_t (*join)(PsesService*, const uint8_t*);
    int32_t (*joinaddress)(PsesService*, const uint8_t*, const char*, int, int);
    int32_t (*createplayer)(PsesService*, const char*, bool, PthrEvent*, uint32_t*);
    int32_t (*destroyplayer)(PsesService*, uint32_t);
    int32_t (*closenewplayers)(PsesService*);
    int32_t (*dropplayer)(PsesService*, uint32_t);
    int32_t (*send)(PsesService*, uint32_t, uint32_t, const void*, uint32_t, bool);
    int32_t (*receive)(PsesService*, uint32_t*, void*, uint32_t*);
    int32_t (*playername)(PsesService*, uint32_t, char*, uint32_t*);
    int32_t (*close)(PsesService*);
    int32_t (*lobbysettings)(PsesLobby*);
    PthrEvent* (*createevent)();
    PthrThread* (*startthread)(void (*)(void*), void*);
};
// The real service.
extern const NetService NET_sessionservice;
// The service in use; the real one unless a test put its own in.
extern NetService NET_service;

// The connection of this machine.
struct Connection
{
    std::atomic<PsesService*> dp; // the session interface, null when not connected
    PthrEvent* receiveevent;      // set by the service when a message waits
    uint32_t dpidPlayer;          // the local player's id
    std::atomic<int> ishost;      // 1 on the machine that hosts the session
};
extern Connection DPInfo;

// The application id: listing, hosting and joining only meet sessions of this game.
extern const uint8_t NET_applicationguid[16];

// Creates the events and the receive thread, then connects through the lobby or the dialog.
// Returns 0 or above when connected; a failure leaves the connection shut down.
int32_t NET_setupconnection(int instance, Connection* info);
// Connects as the lobby setting says; DPERR_NOTLOBBIED when there is none.
int32_t NET_lobbyconnect(Connection* info);
// Runs the connection dialog: DP_OK when it connected, DPERR_USERCANCEL when cancelled.
int32_t NET_connectiondialog(int instance, Connection* info);
// The connection dialog's procedure.
intptr_t NET_connectiondialogproc(PwinHandle dialog, unsigned message, uintptr_t wparam, intptr_t lparam);
// Hosts a session and creates the server player; on success the connection takes the interface.
int32_t NET_hostsession(PsesService* dp, const char* sessionname, const char* playername, Connection* info);
// Joins the session with the given instance id and creates the local player.
int32_t NET_joinsession(PsesService* dp, const uint8_t guid[16], const char* playername, Connection* info);
// Refreshes the session list of the dialog, keeping the selection; "Join" only with sessions.
int32_t NET_enumsessions(PwinHandle window, PsesService* dp);

// The dialog's list routines.
bool NET_addconnection(const char* name, const void* data, uint32_t size, void* dialog);
int32_t NET_createplay(PsesService** dp);
void NET_releaseplay(PwinHandle dialog, PsesService** dp);
bool NET_addsession(const char* name, const uint8_t instance[16], int players, bool timedout, void* dialog);
int32_t NET_selectedconnection(PwinHandle dialog, const void** data, uint32_t* size);
void NET_freeconnections(PwinHandle dialog);
int32_t NET_selectedsession(PwinHandle dialog, uint8_t guid[16]);
void NET_freesessions(PwinHandle dialog);
void NET_reselectsession(PwinHandle dialog, const uint8_t guid[16]);
void NET_enablecontrol(PwinHandle dialog, int id, bool enable);
