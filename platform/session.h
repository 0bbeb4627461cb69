// session.h: the network session service on ENet. One interface is one machine's view of a
// session: it lists the sessions on the LAN, hosts one or joins one, carries the messages between
// the players and reports players joining and leaving as system messages (sender 0). The host is
// player 1 and the hub of a star: every joined machine talks only to it, and it relays. Each
// interface has a network thread of its own, so every call here may come from any thread.
#pragma once
#include <cstdint>

struct PsesService;
struct PthrEvent;

// Results: DP_OK, and one code of our own for every other name the game knows. The list is kept
// here so the game's naming routine walks the same table.
// clang-format off
#define PSES_RESULTS(X)                                                                                         \
    X(DPERR_PENDING, 1)                X(DPERR_UNSUPPORTED, 2)              X(DPERR_NOINTERFACE, 3)             \
    X(DPERR_GENERIC, 4)                X(DPERR_INVALIDPARAMS, 6)            X(DPERR_ALREADYINITIALIZED, 7)      \
    X(DPERR_ACCESSDENIED, 8)           X(DPERR_ACTIVEPLAYERS, 9)            X(DPERR_BUFFERTOOSMALL, 10)         \
    X(DPERR_CANTADDPLAYER, 11)         X(DPERR_CANTCREATEGROUP, 12)         X(DPERR_CANTCREATEPLAYER, 13)       \
    X(DPERR_CANTCREATESESSION, 14)     X(DPERR_CAPSNOTAVAILABLEYET, 15)     X(DPERR_EXCEPTION, 16)              \
    X(DPERR_INVALIDFLAGS, 17)          X(DPERR_INVALIDOBJECT, 18)           X(DPERR_INVALIDPLAYER, 19)          \
    X(DPERR_INVALIDGROUP, 20)          X(DPERR_NOCAPS, 21)                  X(DPERR_NOCONNECTION, 22)           \
    X(DPERR_NOMESSAGES, 23)            X(DPERR_NONAMESERVERFOUND, 24)       X(DPERR_NOPLAYERS, 25)              \
    X(DPERR_NOSESSIONS, 26)            X(DPERR_SENDTOOBIG, 27)              X(DPERR_TIMEOUT, 28)                \
    X(DPERR_UNAVAILABLE, 29)           X(DPERR_BUSY, 30)                    X(DPERR_USERCANCEL, 31)             \
    X(DPERR_CANNOTCREATESERVER, 32)    X(DPERR_PLAYERLOST, 33)              X(DPERR_SESSIONLOST, 34)            \
    X(DPERR_UNINITIALIZED, 35)         X(DPERR_NONEWPLAYERS, 36)            X(DPERR_INVALIDPASSWORD, 37)        \
    X(DPERR_CONNECTING, 38)            X(DPERR_CONNECTIONLOST, 39)          X(DPERR_UNKNOWNMESSAGE, 40)         \
    X(DPERR_CANCELFAILED, 41)          X(DPERR_INVALIDPRIORITY, 42)         X(DPERR_NOTHANDLED, 43)             \
    X(DPERR_CANCELLED, 44)             X(DPERR_ABORTED, 45)                 X(DPERR_BUFFERTOOLARGE, 46)         \
    X(DPERR_CANTCREATEPROCESS, 47)     X(DPERR_APPNOTSTARTED, 48)           X(DPERR_INVALIDINTERFACE, 49)       \
    X(DPERR_NOSERVICEPROVIDER, 50)     X(DPERR_UNKNOWNAPPLICATION, 51)      X(DPERR_NOTLOBBIED, 52)             \
    X(DPERR_SERVICEPROVIDERLOADED, 53) X(DPERR_ALREADYREGISTERED, 54)       X(DPERR_NOTREGISTERED, 55)          \
    X(DPERR_AUTHENTICATIONFAILED, 56)  X(DPERR_CANTLOADSSPI, 57)            X(DPERR_ENCRYPTIONFAILED, 58)       \
    X(DPERR_SIGNFAILED, 59)            X(DPERR_CANTLOADSECURITYPACKAGE, 60) X(DPERR_ENCRYPTIONNOTSUPPORTED, 61) \
    X(DPERR_CANTLOADCAPI, 62)          X(DPERR_NOTLOGGEDIN, 63)             X(DPERR_LOGONDENIED, 64)
// clang-format on

#define PSES_RESULTCODE(name, n) constexpr int32_t name = (int32_t)(0x8A770000u | (n));
constexpr int32_t DP_OK = 0;
constexpr int32_t E_OUTOFMEMORY = (int32_t)0x8007000Eu;
constexpr int32_t DPERR_OUTOFMEMORY = E_OUTOFMEMORY; // the system's out-of-memory code
PSES_RESULTS(PSES_RESULTCODE)
#undef PSES_RESULTCODE

enum
{
    PSES_ALLPLAYERS = 0,   // send to every other player
    PSES_SERVERPLAYER = 1, // the host's player
    PSES_MAXPLAYERS = 15,  // players of one session, host included: the game's viewers, one a player
                           // number from 1, are sixteen records from 0
    PSES_MAXNAME = 63,     // characters of a short name or session name
    PSES_MAXMESSAGE = 65536,
    PSES_INSTANCEBYTES = 16,
};

// System messages (sender 0): a 32-bit type, the player id, then the short name ending in a zero.
enum
{
    PSES_SYS_CREATEPLAYER = 1,
    PSES_SYS_DESTROYPLAYER = 2,
    PSES_SYS_SESSIONLOST = 3,
};

// Called once per listed session (timedout false), then once with timedout true; return false
// to stop the listing early.
typedef bool (*PsesSessionProc)(const char* name, const uint8_t instance[16], int players, bool timedout,
                                void* context);
// Called once per provider with its name and connection data.
typedef bool (*PsesProviderProc)(const char* name, const void* data, uint32_t size, void* context);

// Makes an interface with its network thread; null when it cannot be made.
PsesService* PSES_create();
// Closes what is open and ends the interface and its thread; called once per made interface.
void PSES_release(PsesService* s);
// Lists the providers (there is one, UDP on ENet); called to fill the provider list.
int32_t PSES_enumproviders(PsesProviderProc proc, void* context);
// Starts the interface on a provider's connection data; called once before listing or opening.
int32_t PSES_initialize(PsesService* s, const void* data, uint32_t size);
// Asks the LAN for sessions of the application and reports those heard in the last 6 seconds;
// returns at once (the answers to this call show in the next). Called every few seconds.
int32_t PSES_enumsessions(PsesService* s, const uint8_t application[16], PsesSessionProc proc, void* context);
// Opens a new session as its host (at most PSES_MAXPLAYERS players); called by the host. A
// connection takes a place with its hello and is dropped when none comes within 3 s.
int32_t PSES_host(PsesService* s, const uint8_t application[16], const char* name, int maxplayers);
// Opens a listed session by its instance id; called by a joining machine.
int32_t PSES_join(PsesService* s, const uint8_t instance[16]);
// Opens the session answering at host:port, waiting up to waitms for it; called by the lobby.
int32_t PSES_joinaddress(PsesService* s, const uint8_t application[16], const char* host, int port,
                         int waitms);
// Creates the local player; the receive event is set whenever a message waits. Called once
// after opening; the host's player is the server player, id 1.
int32_t PSES_createplayer(PsesService* s, const char* shortname, bool serverplayer, PthrEvent* receiveevent,
                          uint32_t* id);
// Destroys the local player; called at shut-down.
int32_t PSES_destroyplayer(PsesService* s, uint32_t id);
// The session takes no new players from now on and is no longer listed; host only.
int32_t PSES_closenewplayers(PsesService* s);
// Drops a joined player from the session; host only.
int32_t PSES_dropplayer(PsesService* s, uint32_t id);
// Sends a message from the local player to PSES_ALLPLAYERS, PSES_SERVERPLAYER or a player id;
// guaranteed messages arrive in the order sent, the others may be lost and an older one never
// follows a newer. At most PSES_MAXMESSAGE bytes.
int32_t PSES_send(PsesService* s, uint32_t from, uint32_t to, const void* data, uint32_t size,
                  bool guaranteed);
// Takes the next message: DPERR_NOMESSAGES when none waits, DPERR_BUFFERTOOSMALL (with *size set
// to the size needed) when it does not fit. *from is 0 for a system message.
int32_t PSES_receive(PsesService* s, uint32_t* from, void* buffer, uint32_t* size);
// A player's short name with its zero; DPERR_BUFFERTOOSMALL sets *size to the size needed.
int32_t PSES_playername(PsesService* s, uint32_t id, char* out, uint32_t* size);
// Leaves or ends the session; called at shut-down.
int32_t PSES_close(PsesService* s);

// The session port: PLATFORM_NETPORT, else the fixed default.
int PSES_sessionport();
// Uses another port for hosting and listing (0 hosts on a free port); called by tests.
void PSES_setport(PsesService* s, int port);
// The port the host is bound to, 0 when not hosting; called by tests.
int PSES_boundport(PsesService* s);

// What a lobby start asks for: PLATFORM_LOBBY "host" or "join:HOST[:PORT]".
struct PsesLobby
{
    int ishost;
    char host[256];
    int port;
};
// Reads the lobby setting; DPERR_NOTLOBBIED when it is not set, DPERR_INVALIDPARAMS when unreadable.
int32_t PSES_lobbysettings(PsesLobby* out);
