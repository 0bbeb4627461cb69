// messages.cpp: building, sending and handling the game messages, the receive buffers with their
// stores and appliers, and the host's gesture queue. Every value read from a message is checked
// against the message's length, its sender and the tables it indexes before it is used.
#include "net/messages.h"

#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "core/blasts.h"
#include "core/creatures.h"
#include "core/globals.h"
#include "core/oswin.h"
#include "core/roomtable.h"
#include "core/settings.h"
#include "game/creatureanim.h"
#include "net/receive.h"
#include "world/light.h"

uint8_t creaturestatebuffer[4 + NET_CREATURERECORDS * 4 * (NET_CREATUREINTS + NET_CREATUREFLOATS)];
uint8_t blaststatebuffer[4 + NET_BLASTRECORDS * 4 * (NET_BLASTINTS + NET_BLASTFLOATS)];
uint8_t blasteventlist[NET_BLASTEVENTBYTES];
std::mutex creaturestatebusy;
std::mutex blastbusy;
std::atomic<int> nextplayerno{2};

namespace
{
const int CREATIONBYTES = 72; // a creation in the event list: subtype and 17 words
const int REMOVALBYTES = 8;   // a removal: subtype and slot
const int MAXLIVEBLAST = 998; // the highest blast slot in use
const int MAXLIVECREATURE = 498;

std::mutex gesturelock; // the queue and its shares
std::deque<NetGesture> gestures;
std::map<uint32_t, int> gestureshare; // sender id -> its gestures in the queue
std::mutex numberlock;                // the numbers
std::map<uint32_t, int> numbers;      // host: player id -> the number it was given

int32_t getint(const uint8_t* p)
{
    uint32_t v = (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
    return (int32_t)v;
}

float getfloat(const uint8_t* p)
{
    int32_t i = getint(p);
    float f;
    std::memcpy(&f, &i, 4);
    return f;
}

void putint(uint8_t* p, int32_t v)
{
    uint32_t u = (uint32_t)v;
    for (int i = 0; i < 4; i++) p[i] = (uint8_t)(u >> (8 * i));
}

void putfloat(uint8_t* p, float f)
{
    int32_t i;
    std::memcpy(&i, &f, 4);
    putint(p, i);
}

void trace(const char* line)
{
    if (debugtrace) LOG_printf("%s", line);
}

// Sends a body the caller built zero-filled (in a vector: the receive thread sends too, and
// takes nothing from the game's allocator).
int32_t sendbody(Connection* info, uint32_t to, const std::vector<uint8_t>& body, bool guaranteed)
{
    PsesService* dp = info ? info->dp.load() : nullptr;
    if (!dp) return DPERR_INVALIDOBJECT;
    return NET_service.send(dp, info->dpidPlayer, to, body.data(), (uint32_t)body.size(), guaranteed);
}

bool loadedcreaturetype(int t)
{
    return t >= 1 && t <= noofcreaturestatics && t < CREATURE_MAXTYPES;
}

bool loadedblasttype(int t)
{
    return t >= 1 && t <= noofblaststatics && t < BLAST_MAXTYPES;
}

bool loadedroom(int r)
{
    return r >= 0 && r < noofrooms && r < ROOM_MAXROOMS && Room[r].mesh;
}

bool angle(int32_t a)
{
    return a >= 0 && a <= 4095;
}

// A blast record's fields as sent: room, frame, nextframe, tooclose, texframe, three angles,
// light; then scale, blend and the position.
void putblast(uint8_t* ints, uint8_t* floats, const Blast& b)
{
    const int32_t w[NET_BLASTINTS - 1] = {b.room,      b.frame,     b.nextframe, b.tooclose, b.texframe,
                                          b.angles[0], b.angles[1], b.angles[2], b.light};
    for (int k = 0; k < NET_BLASTINTS - 1; k++) putint(ints + 4 * k, w[k]);
    const float f[NET_BLASTFLOATS] = {b.scale, b.blend, b.position[0], b.position[1], b.position[2]};
    for (int k = 0; k < NET_BLASTFLOATS; k++) putfloat(floats + 4 * k, f[k]);
}

// A sent blast's fields are usable: type (given), room, frames, texture stage, angles, light and
// floats within what they index. ints points at room (the 9 words after the slot).
bool blastvalid(int type, const uint8_t* ints, const uint8_t* floats)
{
    if (!loadedblasttype(type) || !loadedroom(getint(ints))) return false;
    const BlastStatics& t = blaststatics[type];
    int frames = t.frames > 0 ? t.frames : 1, textures = t.textures > 0 ? t.textures : 1;
    for (int k : {1, 2})
        if (getint(ints + 4 * k) < 1 || getint(ints + 4 * k) > frames) return false;
    if (getint(ints + 16) < 1 || getint(ints + 16) > textures) return false;
    for (int k = 5; k < 8; k++)
        if (!angle(getint(ints + 4 * k))) return false;
    if (getint(ints + 32) < -1 || getint(ints + 32) > 999) return false;
    for (int k = 0; k < NET_BLASTFLOATS; k++)
        if (!std::isfinite(getfloat(floats + 4 * k))) return false;
    return true;
}

// Writes a checked blast's fields into its slot.
void setblast(Blast& b, const uint8_t* ints, const uint8_t* floats)
{
    b.room = getint(ints);
    b.frame = getint(ints + 4);
    b.nextframe = getint(ints + 8);
    b.tooclose = getint(ints + 12);
    b.texframe = getint(ints + 16);
    for (int k = 0; k < 3; k++) b.angles[k] = getint(ints + 20 + 4 * k);
    b.light = getint(ints + 32);
    b.scale = getfloat(floats);
    b.blend = getfloat(floats + 4);
    for (int k = 0; k < 3; k++) b.position[k] = getfloat(floats + 8 + 4 * k);
}

// Type 0: the text runs to its zero or to the end of the message, whichever comes first.
void chatmessage(Connection* info, const uint8_t* m, uint32_t length, uint32_t from)
{
    std::string text((const char*)m + 4, strnlen((const char*)m + 4, length - 4));
    std::string line = NET_formatchatline(info->dp, from, text.c_str());
    int window = chatwindow;
    if (window) PDLG_posttext(window, NET_CHATLINE, line.c_str());
}

// Type 1: the host's start with the player count.
void startmessage(Connection* info, const uint8_t* m, uint32_t length, uint32_t from)
{
    if (length < 8 || from != PSES_SERVERPLAYER || info->ishost || menustate != 1) return;
    int32_t count = getint(m + 4);
    if (count < 1 || count > PSES_MAXPLAYERS) return;
    networked = count;
    trace("\n got app message start game");
    int window = chatwindow;
    if (window)
    {
        trace("\n cancel it");
        PDLG_postmessage(window, PWM_COMMAND, PID_CANCEL, 0);
        trace("\n cancelled it");
    }
}

// Type 2 on the host: one number of 2 to 15 for each asking player; a repeat gets the same.
void asknumber(Connection* info, uint32_t from)
{
    if (!info->ishost || from < 2) return;
    // The number counts as given once its answer is on its way, so the ready signal, which the
    // main thread sends once every player has a number, cannot overtake it.
    std::lock_guard<std::mutex> hold(numberlock);
    int number;
    auto it = numbers.find(from);
    if (it != numbers.end())
        number = it->second;
    else
    {
        if (nextplayerno > PSES_MAXPLAYERS) return;
        number = nextplayerno++;
    }
    if (debugtrace) LOG_printf("\n giveplayerno is %d", number);
    NET_sendvalue(info, NETMSG_NUMBER, PSES_SERVERPLAYER, from, number);
    numbers[from] = number;
    trace("\n gave player no");
}

// Type 3 on a joined machine, from the host during the handshake.
void number(Connection* info, const uint8_t* m, uint32_t length, uint32_t from)
{
    trace("\n got player no");
    if (length < 8 || info->ishost || from != PSES_SERVERPLAYER || menustate != 1) return;
    int32_t n = getint(m + 4);
    if (n < 2 || n > PSES_MAXPLAYERS) return;
    playerno = n;
    if (debugtrace) LOG_printf("\n player no is %d", n);
}

// Type 7 on the host: queued for the main thread. Each sender has a share of its own, so a peer
// that floods fills only its own; beyond it that peer's newest is dropped.
void queuegesture(const uint8_t* m, uint32_t length, uint32_t from)
{
    if (length < 76) return;
    NetGesture g;
    std::memcpy(g.name, m + 4, 64);
    g.value = getint(m + 68);
    g.slot = getint(m + 72);
    g.from = from;
    std::lock_guard<std::mutex> hold(gesturelock);
    int& share = gestureshare[from];
    if (share >= NET_GESTUREQUEUE || gestures.size() >= (size_t)NET_GESTUREQUEUE * (PSES_MAXPLAYERS - 1))
    {
        trace("\n gesture queue full - gesture dropped");
        return;
    }
    share++;
    gestures.push_back(g);
}
} // namespace

int32_t NET_sendvalue(Connection* info, int type, uint32_t from, uint32_t to, int32_t value)
{
    std::vector<uint8_t> body(12, 0);
    putint(body.data(), type);
    putint(body.data() + 4, value);
    PsesService* dp = info ? info->dp.load() : nullptr;
    if (!dp) return DPERR_INVALIDOBJECT;
    return NET_service.send(dp, from, to, body.data(), (uint32_t)body.size(), true);
}

int32_t NET_sendsignal(Connection* info, int type, uint32_t from, uint32_t to)
{
    std::vector<uint8_t> body(9, 0);
    putint(body.data(), type);
    body[4] = 'a';
    PsesService* dp = info ? info->dp.load() : nullptr;
    if (!dp) return DPERR_INVALIDOBJECT;
    return NET_service.send(dp, from, to, body.data(), (uint32_t)body.size(), true);
}

int32_t NET_sendgesture(const char* name, int32_t value, int32_t creature)
{
    std::vector<uint8_t> body(80, 0);
    putint(body.data(), NETMSG_GESTURE);
    if (name) std::memcpy(body.data() + 4, name, strnlen(name, 63));
    putint(body.data() + 68, value);
    putint(body.data() + 72, creature);
    return sendbody(&DPInfo, PSES_SERVERPLAYER, body, true);
}

void NET_gesturemade(const char* name, int value, int creature)
{
    if (networked > 0 && !DPInfo.ishost && DPInfo.dp.load()) NET_sendgesture(name, value, creature);
}

bool NET_makesblasts()
{
    return networked <= 0 || DPInfo.ishost;
}

int32_t NET_sendblastcreated(int slot)
{
    // A joined machine shows the host's blasts and makes none of its own.
    if (!DPInfo.ishost || slot < 1 || slot > MAXLIVEBLAST) return DPERR_INVALIDPARAMS;
    const Blast& b = blasts[slot];
    std::vector<uint8_t> body(80, 0);
    putint(body.data(), NETMSG_BLASTEVENT);
    putint(body.data() + 4, 2);
    putint(body.data() + 8, noofblasts);
    putint(body.data() + 12, slot);
    putint(body.data() + 16, b.type);
    putblast(body.data() + 20, body.data() + 56, b);
    return sendbody(&DPInfo, PSES_ALLPLAYERS, body, true);
}

int32_t NET_sendblastremoved(int slot)
{
    if (!DPInfo.ishost || slot < 1 || slot > MAXLIVEBLAST) return DPERR_INVALIDPARAMS;
    std::vector<uint8_t> body(16, 0);
    putint(body.data(), NETMSG_BLASTEVENT);
    putint(body.data() + 4, 1);
    putint(body.data() + 8, slot);
    return sendbody(&DPInfo, PSES_ALLPLAYERS, body, true);
}

int32_t NET_sendcreaturestates()
{
    // The living, and the dead: a creature killed below 0 life must reach the peers as dead.
    std::vector<int> slots;
    for (int i = 1; i < noofcreatures && i <= MAXLIVECREATURE; i++)
        if (cc[i].type == 0 || (cc[i].type > 0 && cc[i].life >= 0)) slots.push_back(i);
    if (slots.empty()) return DP_OK;
    size_t n = slots.size();
    std::vector<uint8_t> body(12 + 68 * n, 0);
    putint(body.data(), NETMSG_CREATURESTATES);
    putint(body.data() + 4, (int32_t)n);
    uint8_t* ints = body.data() + 8;
    uint8_t* floats = ints + 52 * n;
    for (size_t r = 0; r < n; r++)
    {
        const Creature& c = cc[slots[r]];
        const int32_t w[NET_CREATUREINTS] = {
            slots[r],    c.type,         c.room,         c.selected,     c.life, c.frame, c.nextframe,
            c.lastframe, c.direction[0], c.direction[1], c.direction[2], c.bank, c.climb};
        for (int k = 0; k < NET_CREATUREINTS; k++) putint(ints + 52 * r + 4 * k, w[k]);
        putfloat(floats + 16 * r, c.blend);
        for (int k = 0; k < 3; k++) putfloat(floats + 16 * r + 4 + 4 * k, (float)c.position[k]);
    }
    return sendbody(&DPInfo, PSES_ALLPLAYERS, body, false);
}

int32_t NET_sendblaststates()
{
    std::vector<int> slots;
    for (int i = 1; i < noofblasts && i <= MAXLIVEBLAST; i++)
        if (blasts[i].type >= 1) slots.push_back(i);
    if (slots.empty()) return DP_OK;
    size_t n = slots.size();
    std::vector<uint8_t> body(12 + 60 * n, 0);
    putint(body.data(), NETMSG_BLASTSTATES);
    putint(body.data() + 4, (int32_t)n);
    uint8_t* ints = body.data() + 8;
    uint8_t* floats = ints + 40 * n;
    for (size_t r = 0; r < n; r++)
    {
        putint(ints + 40 * r, slots[r]);
        putblast(ints + 40 * r + 4, floats + 20 * r, blasts[slots[r]]);
    }
    return sendbody(&DPInfo, PSES_ALLPLAYERS, body, false);
}

int32_t NET_sendlightstates()
{
    std::vector<int> lights;
    for (int i = 1; i < MAXDYNLIGHTS; i++)
        if (dynlight[i].slot > 0) lights.push_back(i);
    if (lights.empty()) return DP_OK;
    size_t n = lights.size();
    std::vector<uint8_t> body(12 + 48 * n, 0);
    putint(body.data(), NETMSG_LIGHTSTATES);
    putint(body.data() + 4, (int32_t)n);
    uint8_t* ints = body.data() + 8;
    uint8_t* floats = ints + 16 * n;
    for (size_t r = 0; r < n; r++)
    {
        const DynamicLight& l = dynlight[lights[r]];
        const int32_t w[NET_LIGHTINTS] = {lights[r], l.slot, l.room, l.active};
        for (int k = 0; k < NET_LIGHTINTS; k++) putint(ints + 16 * r + 4 * k, w[k]);
        const float f[NET_LIGHTFLOATS] = {l.position[0], l.position[1], l.position[2], l.colour[0],
                                          l.colour[1],   l.colour[2],   0.0f,          l.range};
        for (int k = 0; k < NET_LIGHTFLOATS; k++) putfloat(floats + 32 * r + 4 * k, f[k]);
        if (debugtrace) LOG_write("\n nval %d", lights[r]);
    }
    if (debugtrace) LOG_flush();
    return sendbody(&DPInfo, PSES_ALLPLAYERS, body, false);
}

void NET_handleappmessage(Connection* info, const uint8_t* message, uint32_t length, uint32_t from)
{
    if (!info || !message || length < 4) return;
    // The world's states come only from the host, and only a joined machine takes them.
    bool fromhost = from == PSES_SERVERPLAYER && !info->ishost;
    switch (getint(message))
    {
    case NETMSG_CHAT:
        chatmessage(info, message, length, from);
        break;
    case NETMSG_START:
        startmessage(info, message, length, from);
        break;
    case NETMSG_ASKNUMBER:
        asknumber(info, from);
        break;
    case NETMSG_NUMBER:
        number(info, message, length, from);
        break;
    case 4:
        trace("\n player has joined");
        break;
    case NETMSG_READY:
        if (!fromhost || menustate != 1) break;
        menustate = 0;
        trace("\n send ready to run");
        break;
    case NETMSG_CREATURESTATES:
        if (fromhost) NET_storecreaturestates(message, length);
        break;
    case NETMSG_GESTURE:
        if (info->ishost && from >= 2) queuegesture(message, length, from);
        break;
    case NETMSG_BLASTSTATES:
        if (fromhost) NET_storeblaststates(message, length);
        break;
    case NETMSG_BLASTEVENT:
        if (fromhost) NET_storeblastevent(message, length);
        break;
    default:
        break; // light states are for nobody; higher types are unknown
    }
}

void NET_storecreaturestates(const uint8_t* m, uint32_t length)
{
    if (length < 8) return;
    int32_t n = getint(m + 4);
    if (n < 0 || n > NET_CREATURERECORDS || 8 + 68 * (uint64_t)n > length) return;
    std::lock_guard<std::mutex> hold(creaturestatebusy);
    std::memcpy(creaturestatebuffer, m + 4, 4 + 68 * (size_t)n);
}

void NET_storeblaststates(const uint8_t* m, uint32_t length)
{
    if (length < 8) return;
    int32_t n = getint(m + 4);
    if (n < 0 || n > NET_BLASTRECORDS || 8 + 60 * (uint64_t)n > length) return;
    std::lock_guard<std::mutex> hold(blastbusy);
    std::memcpy(blaststatebuffer, m + 4, 4 + 60 * (size_t)n);
}

void NET_storeblastevent(const uint8_t* m, uint32_t length)
{
    if (length < 8) return;
    int32_t subtype = getint(m + 4);
    size_t size;
    if (subtype == 2 && length == 80)
        size = CREATIONBYTES;
    else if (subtype == 1 && length == 16)
        size = REMOVALBYTES;
    else
        return;
    std::lock_guard<std::mutex> hold(blastbusy);
    size_t at = 0;
    while (at + 4 <= sizeof blasteventlist && getint(blasteventlist + at) != 0)
        at += getint(blasteventlist + at) == 2 ? CREATIONBYTES : REMOVALBYTES;
    if (at + size + 4 > sizeof blasteventlist) return; // full: the event is dropped
    std::memcpy(blasteventlist + at, m + 4, size);
    putint(blasteventlist + at + size, 0);
}

void NET_applyblastevents()
{
    std::lock_guard<std::mutex> hold(blastbusy);
    size_t at = 0;
    while (at + 4 <= sizeof blasteventlist && getint(blasteventlist + at) != 0)
    {
        const uint8_t* e = blasteventlist + at;
        if (getint(e) == 1)
        {
            int slot = getint(e + 4);
            if (slot >= 1 && slot <= MAXLIVEBLAST)
            {
                Blast& b = blasts[slot];
                b.type = -1;
                if (b.light >= 0 && b.light < MAXDYNLIGHTS) dynlight[b.light].slot = -1;
                b.light = -1;
            }
            at += REMOVALBYTES;
            continue;
        }
        // A creation: count, slot, type, then the fields as a state record has them.
        int count = getint(e + 4), slot = getint(e + 8), type = getint(e + 12);
        if (slot >= 1 && slot <= MAXLIVEBLAST && count >= slot + 1 && count <= MAXLIVEBLAST + 1 &&
            blastvalid(type, e + 16, e + 52))
        {
            noofblasts = count;
            blasts[slot].type = type;
            setblast(blasts[slot], e + 16, e + 52);
        }
        at += CREATIONBYTES;
    }
    std::memset(blasteventlist, 0, at + 4 <= sizeof blasteventlist ? at + 4 : sizeof blasteventlist);
}

void NET_applycreaturestates()
{
    std::lock_guard<std::mutex> hold(creaturestatebusy);
    int n = getint(creaturestatebuffer);
    const uint8_t* ints = creaturestatebuffer + 4;
    const uint8_t* floats = ints + 52 * n;
    for (int r = 0; r < n; r++)
    {
        const uint8_t* w = ints + 52 * r;
        const uint8_t* f = floats + 16 * r;
        int slot = getint(w), type = getint(w + 4), room = getint(w + 8);
        if (slot < 1 || slot > MAXLIVECREATURE) continue;
        if (type != 0 && !loadedcreaturetype(type)) continue;
        if (!loadedroom(room)) continue;
        int frames = type > 0 ? creaturestatics[type].totalframes : 0;
        int frame = getint(w + 20), next = getint(w + 24), last = getint(w + 28);
        // A dead creature is not animated; a live one's frames index its type's frames.
        if (type > 0 &&
            (frame < 1 || frame > frames || next < 1 || next > frames || last < 0 || last > frames))
            continue;
        if (!angle(getint(w + 32)) || !angle(getint(w + 36)) || !angle(getint(w + 40))) continue;
        bool finite = true;
        for (int k = 0; k < NET_CREATUREFLOATS; k++) finite = finite && std::isfinite(getfloat(f + 4 * k));
        if (!finite) continue;
        Creature& c = cc[slot];
        c.type = type;
        c.room = room;
        c.selected = getint(w + 12);
        c.life = getint(w + 16);
        if (type > 0)
        {
            c.frame = frame;
            c.nextframe = next;
            c.lastframe = last;
        }
        c.blend = getfloat(f);
        for (int k = 0; k < 3; k++) c.position[k] = getfloat(f + 4 + 4 * k);
        for (int k = 0; k < 3; k++) c.direction[k] = getint(w + 32 + 4 * k);
        c.bank = getint(w + 44);
        c.climb = getint(w + 48);
        if (slot >= noofcreatures) noofcreatures = slot + 1;
    }
    putint(creaturestatebuffer, 0);
}

void NET_applyblaststates()
{
    std::lock_guard<std::mutex> hold(blastbusy);
    int n = getint(blaststatebuffer);
    if (debugtrace) LOG_printf("\n count %d", n);
    const uint8_t* ints = blaststatebuffer + 4;
    const uint8_t* floats = ints + 40 * n;
    for (int r = 0; r < n; r++)
    {
        const uint8_t* w = ints + 40 * r;
        const uint8_t* f = floats + 20 * r;
        int slot = getint(w);
        // The type comes with the creation; a slot with none takes no state.
        if (slot < 1 || slot > MAXLIVEBLAST || !blastvalid(blasts[slot].type, w + 4, f)) continue;
        setblast(blasts[slot], w + 4, f);
        if (debugtrace)
        {
            for (int k = 1; k <= 5; k++) LOG_write("\n roomno %d", getint(w + 4 * k));
            for (int k = 0; k < 5; k++) LOG_write("\n roomno %f", (double)getfloat(f + 4 * k));
            for (int k = 6; k <= 9; k++) LOG_write("\n roomno %d", getint(w + 4 * k));
        }
    }
    if (debugtrace) LOG_flush();
    putint(blaststatebuffer, 0);
}

bool NET_gestureallowed(const NetGesture& g)
{
    if (strnlen(g.name, sizeof g.name) >= sizeof g.name) return false;
    if (g.value < -4095 || g.value > 4095) return false;
    if (g.slot < 1 || g.slot > MAXLIVECREATURE || g.slot >= noofcreatures || cc[g.slot].type <= 0)
        return false;
    // Another player's character: the host's (1) or one whose number was given to someone else.
    if (g.slot == 1) return false;
    std::lock_guard<std::mutex> hold(numberlock);
    for (auto& [id, number] : numbers)
        if (number == g.slot && id != g.from) return false;
    return true;
}

int NET_applygesture()
{
    std::deque<NetGesture> todo;
    {
        std::lock_guard<std::mutex> hold(gesturelock);
        todo.swap(gestures);
        gestureshare.clear();
    }
    int applied = 0;
    for (const NetGesture& g : todo)
    {
        if (!NET_gestureallowed(g)) continue;
        CREATURE_gesture(g.name, g.value, g.slot);
        applied++;
    }
    return applied;
}

int NET_numberof(uint32_t id)
{
    if (id == PSES_SERVERPLAYER) return 1;
    std::lock_guard<std::mutex> hold(numberlock);
    auto it = numbers.find(id);
    return it != numbers.end() ? it->second : 0;
}

void NET_resetmessages()
{
    {
        std::lock_guard<std::mutex> hold(creaturestatebusy);
        std::memset(creaturestatebuffer, 0, sizeof creaturestatebuffer);
    }
    {
        std::lock_guard<std::mutex> hold(blastbusy);
        std::memset(blaststatebuffer, 0, sizeof blaststatebuffer);
        std::memset(blasteventlist, 0, sizeof blasteventlist);
    }
    {
        std::lock_guard<std::mutex> hold(gesturelock);
        gestures.clear();
        gestureshare.clear();
    }
    {
        std::lock_guard<std::mutex> hold(numberlock);
        numbers.clear();
    }
    nextplayerno = 2;
}
