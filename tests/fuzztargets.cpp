// fuzztargets.cpp: the fuzz targets. A reader that opens a path reads the input from a file of
// the scratch folder; a reader of a fixed path (the sky, the world's tables) finds the input
// there, in the scratch copy of the sample tree. The tables a reader fills are emptied after each
// input, so that inputs do not lean on each other and nothing grows from one to the next.
#include "tests/fuzztargets.h"
#include "tests/networld.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/ascmesh.h"
#include "core/ase.h"
#include "core/blasts.h"
#include "core/creaturefiles.h"
#include "core/creatures.h"
#include "core/globals.h"
#include "core/meshfiles.h"
#include "core/meshnormals.h"
#include "core/roomtable.h"
#include "core/settings.h"
#include "core/surface.h"
#include "core/typefiles.h"
#include "game/aiscript.h"
#include "game/airoutes.h"
#include "game/creaturetable.h"
#include "game/levelinit.h"
#include "game/roomobjects.h"
#include "net/messages.h"
#include "net/receive.h"
#include "platform/bitmap.h"
#include "platform/sound.h"
#include "render/sound.h"
#include "ui/config.h"
#include "world/collision.h"
#include "world/light.h"
#include "world/sky.h"
#include "world/spheres.h"
#include "world/spheresbody.h"

namespace fs = std::filesystem;

namespace
{
const char* const WORLD = "GORIKA"; // the sample world whose fixed paths the readers open

// The path is relative, so the file lands in the scratch folder FUZZ_setup has entered. Opening
// with "wb" empties an earlier input first, so a short input leaves no tail of a longer one, and a
// size of 0 still gives an empty file without touching data.
void writeinput(const char* path, const uint8_t* data, size_t size)
{
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> readbytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A room mesh of the sample tree, read once: the caches that belong to a mesh are read against it.
Mesh samplemesh;
bool samplemeshread = false;

// The mesh is shared by the col and blk targets and by the seed writers, so a caller must not
// empty it. Its path is relative, so the first call has to come after FUZZ_setup has changed
// folder. Null means the sample has no faces, and the targets then skip their input.
Mesh* sampleroom()
{
    if (!samplemeshread)
    {
        // Set before the read, so that a sample that fails to load is not tried again for each
        // input.
        samplemeshread = true;
        READ_loaddata("data\\World\\GORIKA\\ready\\gordeep.asc", &samplemesh);
    }
    return samplemesh.nooffaces > 0 ? &samplemesh : nullptr;
}

// The text mesh reader.
void runasc(const uint8_t* data, size_t size)
{
    writeinput("fuzz.asc", data, size);
    // The mesh starts with zero counts and null pointers, so MSH_emptymesh has defined fields to
    // work on even when the reader stops early.
    Mesh m{};
    READ_loaddata("fuzz.asc", &m);
    MSH_emptymesh(&m);
}

void runmsh(const uint8_t* data, size_t size)
{
    writeinput("fuzz.msh", data, size);
    Mesh m{};
    MSH_loadmsh("fuzz.msh", &m);
    MSH_emptymesh(&m);
}

void runms2(const uint8_t* data, size_t size)
{
    writeinput("fuzz.ms2", data, size);
    Mesh m{};
    // These two arrays are handed back outside the mesh, so emptying the mesh does not free them.
    // They start null so that only what the reader allocated is freed.
    Float3 *frames = nullptr, *normals = nullptr;
    MSH_loadms2file("fuzz.ms2", 8, &m, &frames, &normals);
    if (frames) oswin_free(frames);
    if (normals) oswin_free(normals);
    MSH_getnormalsfree(&m);
    MSH_emptymesh(&m);
}

// The second UV set of a room mesh: read into a copy of the sample mesh.
void runmul(const uint8_t* data, size_t size)
{
    Mesh* sample = sampleroom();
    if (!sample) return;
    writeinput("fuzz.mul", data, size);
    // The shared mesh only shows that a sample exists. The input is read into a fresh load of
    // sample.msh, which FUZZ_setup saved from that same mesh, so nothing MSH_loadmul changes
    // carries over to the next input.
    Mesh m{};
    if (!MSH_loadmsh("sample.msh", &m)) return;
    MSH_loadmul("fuzz.mul", &m);
    MSH_emptymesh(&m);
}

void runcol(const uint8_t* data, size_t size)
{
    Mesh* m = sampleroom();
    if (!m) return;
    writeinput("fuzz.col", data, size);
    // This reads into the shared mesh itself, so only the adjacency data is freed afterwards.
    // Emptying the whole mesh would leave later inputs nothing to read against.
    COLL_readcol("fuzz.col", m);
    MSH_adjfacesfree(m);
}

void runblk(const uint8_t* data, size_t size)
{
    Mesh* m = sampleroom();
    if (!m) return;
    writeinput("fuzz.blk", data, size);
    // The number 1 has to be the same in the read and in the free below, or the blocks of one
    // input would still be held at the next.
    COLL_readblk("fuzz.blk", m, 1);
    COLL_freeblocks(1);
}

void runcreature(const uint8_t* data, size_t size)
{
    // The reader takes an open stream, so the target opens and closes the file itself; the path
    // goes along as a second argument. Each input is read into creature record 1.
    writeinput("fuzz.txt", data, size);
    std::FILE* f = std::fopen("fuzz.txt", "rb");
    if (!f) return;
    READ_creaturedefinitionfrom(1, f, "fuzz.txt");
    std::fclose(f);
}

void runspheres(const uint8_t* data, size_t size)
{
    writeinput("fuzzcol.txt", data, size);
    CreatureStatics& t = creaturestatics[1];
    SPHERE_readcoltxt(t, "fuzzcol.txt");
    t.noofspheres = t.spherevertices = t.spherespare = 0;
}

// The sphere mesh "<name>col.asc", read after a col.txt of 4 vertices a sphere and 2 spheres
// (the sample's), anchored on a frame of 8 vertices.
void runsphereasc(const uint8_t* data, size_t size)
{
    const char* txt = "SPHERES\nvertices 4\nspheres 2\nspare 0\n";
    writeinput("fuzzcol.txt", (const uint8_t*)txt, std::strlen(txt));
    writeinput("fuzzcol.asc", data, size);
    CreatureStatics& t = creaturestatics[1];
    // Set here because no creature definition is read first. In the replay, where the targets
    // share one process, it also keeps the result independent of what runcreature left in record
    // 1.
    t.scale = 1.0f;
    if (SPHERE_readcoltxt(t, "fuzzcol.txt"))
        SPHERE_readcolasc(t, "fuzzcol.txt", "fuzzcol.asc", 8,
                          [](int i, float p[3])
                          {
                              // Each index gives its own point, so index 3 lies at (3, 3, 3), and
                              // no creature mesh has to be loaded to anchor the spheres.
                              p[0] = p[1] = p[2] = (float)i;
                              return true;
                          });
    t.noofspheres = t.spherevertices = t.spherespare = 0;
}

// FuzzTarget::run is a plain function pointer and cannot carry a reader with it. As a template
// argument, the reader gives each instance the plain signature the table needs.
template <void (*READER)(std::FILE*, const char*)> void runtypes(const uint8_t* data, size_t size)
{
    writeinput("fuzz.txt", data, size);
    std::FILE* f = std::fopen("fuzz.txt", "rb");
    if (!f) return;
    READER(f, "fuzz.txt");
    std::fclose(f);
}

void runsky(const uint8_t* data, size_t size)
{
    // The folder has to agree with WORLD, which FUZZ_setup copies into worldname; a change of
    // sample world must be made here and in sampleroom too. Only the scratch copy is overwritten.
    writeinput("data/World/GORIKA/Rooms/room0/sky.txt", data, size);
    ROOM_readsky(0);
}

// The same bytes are tried twice: first as script source, whose compiled result is loaded back as
// an image, then directly as a compiled image file. The second attempt runs whether or not the
// first compiled.
void runai(const uint8_t* data, size_t size)
{
    writeinput("fuzzai.txt", data, size);
    std::vector<uint8_t> dat;
    AI_freescripts();
    if (AI_compiletext("fuzzai.txt", dat))
    {
        AiScript* img = AI_imagefrombytes(dat.data(), dat.size());
        // The compiler's own image is always taken back.
        if (!img) __builtin_trap();
        // The image is handed to the script table at index 1, with the count one above it, so that
        // AI_freescripts releases it along with the table.
        aiscripts[1] = img;
        noofaiscripts = 2;
        AI_freescripts();
    }
    writeinput("fuzzai.dat", data, size);
    if (AiScript* img = AI_readimage("fuzzai.dat"))
    {
        aiscripts[1] = img;
        noofaiscripts = 2;
        AI_freescripts();
    }
}

void runroute(const uint8_t* data, size_t size)
{
    writeinput("fuzzroute.txt", data, size);
    AIROUTE_read("fuzzroute.txt");
    AIROUTE_free();
}

void runbitmap(const uint8_t* data, size_t size)
{
    writeinput("fuzz.bmp", data, size);
    PBMP_Image image{};
    // The image is freed only when the load reports success.
    if (PBMP_load("fuzz.bmp", &image)) PBMP_free(&image);
}

void runsound(const uint8_t* data, size_t size)
{
    writeinput("fuzz.pcm", data, size);
    SOUND_loadintoslot("fuzz.pcm");
    // The loader is not told which slot to use, so all of them are searched. Clearing the pointer
    // after the release keeps the next input from releasing the same buffer again.
    for (int i = 0; i < SOUND_MAXSLOTS; i++)
        if (soundbank[i].buffer)
        {
            PSND_releasebuffer(soundbank[i].buffer);
            soundbank[i].buffer = nullptr;
        }
}

void runconfig(const uint8_t* data, size_t size)
{
    writeinput("fuzz.cfg", data, size);
    CONFIG_readconfigfile("fuzz.cfg");
}

void runsettings(const uint8_t* data, size_t size)
{
    writeinput("fuzzgame.txt", data, size);
    READ_loadgameinformation("fuzzgame.txt");
}

void runlevelinfo(const uint8_t* data, size_t size)
{
    writeinput("fuzzlevel.txt", data, size);
    LEVEL_readlevelinfo("fuzzlevel.txt");
}

void runcreaturestate(const uint8_t* data, size_t size)
{
    writeinput("fuzzstate.txt", data, size);
    static CreatureStateEntry list[CREATURE_MAXLIVE];
    CREATURE_readcreaturestate("fuzzstate.txt", list, CREATURE_MAXLIVE);
}

// The room lights are read for as many rooms as are loaded: the sample world's, counted once.
int samplerooms = -1;

void runroomlite(const uint8_t* data, size_t size)
{
    // The count is -1 until the first input. It is taken here and not at start-up because it needs
    // worldname and the scratch folder, which FUZZ_setup provides.
    if (samplerooms < 0)
    {
        READ_loadroomtexturenames();
        samplerooms = noofroommeshes;
    }
    noofrooms = samplerooms;
    writeinput("fuzzlite.txt", data, size);
    LIGHT_readroomlite("fuzzlite.txt", Room);
    // The lights are freed while noofrooms still holds the count they were read for; only then is
    // it set back to 0 for the targets that follow.
    LIGHT_freeroomlights();
    noofrooms = 0;
}

void runsurfaces(const uint8_t* data, size_t size)
{
    writeinput("fuzzsurfaces.txt", data, size);
    SURFACE_loadstaticsfrom("fuzzsurfaces.txt");
}

void runroomobjects(const uint8_t* data, size_t size)
{
    writeinput("fuzzobjects.txt", data, size);
    ROOMOB_readtypes("fuzzobjects.txt");
}

// A scene export through the converter: as a room and as object frames.
void runexport(const uint8_t* data, size_t size)
{
    // Opening a file for writing makes no folders, so testasc/ase has to come with the trees
    // FUZZ_setup copied. The converter is given the name without its extension.
    writeinput("testasc/ase/fuzzin.ASE", data, size);
    ASE_convertfile("CONVERTED\\Rooms\\room0", "fuzzin", 0, 0);
    ASE_convertfile("testasc\\creatures", "fuzzin", 1, 0);
}

// The network handler: a role byte (even: the host, odd: a joined machine), then messages, each
// a sender byte (0 a system message), a two-byte length and its bytes. After each message the
// machine's appliers run, as its frame would.
Mesh netroom;
// Reports success and drops the message, so a reply from the handler goes nowhere and no session
// is needed.
int32_t sendnothing(PsesService*, uint32_t, uint32_t, const void*, uint32_t, bool)
{
    return DP_OK;
}
// Each name lookup fails and the caller's buffer is left untouched, so the handler takes its path
// for an unknown player.
int32_t noname(PsesService*, uint32_t, char*, uint32_t*)
{
    return DPERR_INVALIDPLAYER;
}

void networld(bool host)
{
    // The whole service is copied first and two entries are then replaced. In the other order the
    // copy would undo the stubs.
    NET_service = NET_sessionservice;
    NET_service.send = sendnothing;
    NET_service.playername = noname;
    NET_resetmessages();
    DPInfo.dp = (PsesService*)&netroom; // never reached: every call the handler makes is stubbed
    DPInfo.dpidPlayer = host ? 1 : 2;
    DPInfo.ishost = host ? 1 : 0;
    NETWORLD_reset(&netroom);
    networked = 0;
}

// The world is rebuilt for each input, so an input replays alone. For example, bytes 01, 01 0C 00
// and twelve more make a joined machine that receives one 12-byte message from player 1, the
// host's number in networld.
void runnet(const uint8_t* data, size_t size)
{
    if (size < 1) return;
    bool host = data[0] % 2 == 0;
    networld(host);
    std::vector<uint8_t> message;
    // The condition guarantees the three header bytes, so one or two stray bytes at the end are
    // ignored. Each pass moves on by at least 3, so the loop ends even when the lengths are 0.
    for (size_t at = 1; at + 3 <= size;)
    {
        uint32_t from = data[at];
        size_t length = data[at + 1] | (size_t)data[at + 2] << 8;
        at += 3;
        // A length beyond the input is cut to what is left: 500 with 20 bytes remaining becomes
        // 20. A length of 0 still reaches the handler as an empty message.
        length = std::min(length, size - at);
        // A copy of its own size, so that a read past the message shows.
        message.assign(data + at, data + at + length);
        at += length;
        if (from == 0)
            NET_handlesysmessage(&DPInfo, message.data(), (uint32_t)message.size());
        else
            NET_handleappmessage(&DPInfo, message.data(), (uint32_t)message.size(), from);
        if (host)
            NET_applygesture();
        else
        {
            NET_applyblastevents();
            NET_applycreaturestates();
            NET_applyblaststates();
        }
    }
    // Both rooms point at the empty netroom, so they are cleared to keep later code in the same
    // process from taking them for loaded rooms.
    Room[0].mesh = Room[1].mesh = nullptr;
    DPInfo.dp = nullptr;
    NET_resetmessages();
}

// Seeds of the network handler: one of each message the senders make, as a host's world would.
std::vector<std::vector<uint8_t>> netseeds(const std::string&)
{
    auto put = [](std::vector<uint8_t>& b, std::initializer_list<int32_t> words)
    {
        // Each word is stored low byte first, so 300 becomes 2C 01 00 00 and -1 becomes four FF
        // bytes. The unsigned cast keeps the shift well defined for negative values.
        for (int32_t w : words)
            for (int i = 0; i < 4; i++) b.push_back((uint8_t)((uint32_t)w >> (8 * i)));
    };
    auto putf = [&](std::vector<uint8_t>& b, std::initializer_list<float> fs)
    {
        for (float f : fs)
        {
            int32_t i;
            // The bits of the float are copied, not its value converted: 0.5 is stored as 00 00 00
            // 3F.
            std::memcpy(&i, &f, 4);
            put(b, {i});
        }
    };
    // Writes the framing that runnet takes apart, so the two must change together. The length has
    // two bytes, low byte first: an 80-byte message gets 50 00, and 65535 is the longest that
    // fits.
    auto framed = [](uint8_t role, std::vector<std::pair<uint8_t, std::vector<uint8_t>>> messages)
    {
        std::vector<uint8_t> out{role};
        for (auto& [from, m] : messages)
        {
            out.push_back(from);
            out.push_back((uint8_t)(m.size() & 0xFF));
            out.push_back((uint8_t)(m.size() >> 8));
            out.insert(out.end(), m.begin(), m.end());
        }
        return out;
    };
    std::vector<uint8_t> states, creation, removal, blaststates, gesture, chat, start, number, ready, ask,
        join;
    put(states, {NETMSG_CREATURESTATES, 2});
    put(states, {1, 1, 0, 0, 50, 2, 3, 1, 100, 200, 300, 0, 7});
    put(states, {2, 2, 1, 1, 20, 4, 5, 4, 0, 4095, 12, 1, 0});
    putf(states, {0.5f, 10, 2, 30, 0, -4, 5, 6});
    put(states, {0});
    put(creation, {NETMSG_BLASTEVENT, 2, 3, 2, 1, 0, 1, 2, 0, 3, 10, 20, 30, -1});
    putf(creation, {1, 0.25f, 5, 6, 7});
    // The 14 words and 5 floats above make 76 bytes; four zero bytes bring the message to 80.
    creation.resize(80, 0);
    put(removal, {NETMSG_BLASTEVENT, 1, 2, 0});
    put(blaststates, {NETMSG_BLASTSTATES, 1, 2, 1, 2, 3, 0, 2, 100, 200, 300, 4});
    putf(blaststates, {2, 0.5f, 1, 2, 3});
    put(blaststates, {0});
    put(gesture, {NETMSG_GESTURE});
    for (char c : std::string("lbutton")) gesture.push_back((uint8_t)c);
    // The type word and the zero-filled text together take 68 bytes, which leaves 64 for the text.
    // The three words that follow bring the message to 80.
    gesture.resize(68, 0);
    put(gesture, {-12, 2, 0});
    put(chat, {NETMSG_CHAT});
    for (char c : std::string("good morning")) chat.push_back((uint8_t)c);
    chat.push_back(0);
    put(start, {NETMSG_START, 3, 0});
    put(number, {NETMSG_NUMBER, 2, 0});
    put(ready, {NETMSG_READY});
    ready.push_back('a');
    ready.resize(9, 0);
    ask = ready;
    // Words are stored low byte first, so replacing byte 0 changes the type, provided the two
    // types differ in their low byte only.
    ask[0] = NETMSG_ASKNUMBER;
    // This one is framed with sender 0, which runnet passes to the system message handler. Its
    // player number 3 is the sender of later messages in the host's seed.
    put(join, {PSES_SYS_CREATEPLAYER, 3});
    for (char c : std::string("alice")) join.push_back((uint8_t)c);
    join.push_back(0);
    // The first seed is a joined machine's course, with the removal after the creation so that
    // there is a blast to remove. The second is a host's. The third repeats messages and includes
    // states from player 2, who is not the host, to start the fuzzer near duplicates and wrong
    // senders.
    return {
        framed(1, {{1, start},
                   {1, number},
                   {1, ready},
                   {1, creation},
                   {1, states},
                   {1, blaststates},
                   {1, removal}}),
        framed(0, {{0, join}, {2, ask}, {3, ask}, {2, gesture}, {3, chat}}),
        framed(1, {{1, states}, {1, states}, {2, states}, {1, creation}, {1, creation}}),
    };
}

// The caches a game start writes, from the sample room mesh: what a modder's tree holds once run.
std::vector<std::vector<uint8_t>> meshseeds(const std::string&, int (*write)(const char*, Mesh*),
                                            const char* path)
{
    // With no sample mesh or a failed write the list is empty, and the replay then reports the
    // target as having no seeds. The file is written to the scratch folder, so FUZZ_setup has to
    // run first.
    Mesh* m = sampleroom();
    if (!m || !write(path, m)) return {};
    return {readbytes(path)};
}

std::vector<std::vector<uint8_t>> mshseeds(const std::string& c)
{
    return meshseeds(c, MSH_savemsh, "seed.msh");
}
std::vector<std::vector<uint8_t>> mulseeds(const std::string& c)
{
    return meshseeds(c, MSH_savemul, "seed.mul");
}
std::vector<std::vector<uint8_t>> colseeds(const std::string& c)
{
    return meshseeds(
        c, [](const char* p, Mesh* m) { return COLL_writecol(p, m); }, "seed.col");
}
std::vector<std::vector<uint8_t>> blkseeds(const std::string& c)
{
    // The lambda supplies the third argument, the same number 1 that runblk reads with, and
    // captures nothing, so it converts to the function pointer meshseeds takes.
    return meshseeds(
        c, [](const char* p, Mesh* m) { return COLL_writeblk(p, m, 1); }, "seed.blk");
}
std::vector<std::vector<uint8_t>> routeseeds(const std::string&)
{
    // The route file a world without AI points gets, and one a modder might write by hand.
    const char* text =
        "AIPOINTS 3\n*\n0 ROUTES 2\n1 10.5 2\n2 20.25 2\n*\n1 ROUTES 1\n0 10.5 0\n*\n2 ROUTES 0\n";
    return {std::vector<uint8_t>(text, text + std::strlen(text))};
}

// The replay runs the rows in this order in one process. A sample is matched by the end of its
// path, so the folder in "creatures/tovan.txt" and "/ai/tovan.txt" keeps the two files apart,
// while "col.txt" takes any file whose name ends that way.
const std::vector<FuzzTarget> targets = {
    {"asc", runasc, {".asc"}, 24, nullptr},
    {"msh", runmsh, {}, 0, mshseeds},
    {"ms2", runms2, {}, 0, mshseeds},
    {"mul", runmul, {}, 0, mulseeds},
    {"col", runcol, {}, 0, colseeds},
    {"blk", runblk, {}, 0, blkseeds},
    {"creature",
     runcreature,
     {"creatures/drudge.txt", "creatures/guard.txt", "creatures/tovan.txt", "creatures/wisp.txt"},
     0,
     nullptr},
    {"spheres", runspheres, {"col.txt"}, 0, nullptr},
    {"sphereasc", runsphereasc, {"col.asc"}, 0, nullptr},
    {"scenery", runtypes<READ_sceneryobjectsfrom>, {"scenery/objects.txt"}, 0, nullptr},
    {"blasts", runtypes<READ_blaststaticsfrom>, {"blasts/blasts.txt"}, 0, nullptr},
    {"cursors", runtypes<READ_cursorstaticsfrom>, {"cursors/cursors.txt"}, 0, nullptr},
    {"sky", runsky, {"sky.txt"}, 0, nullptr},
    {"ai", runai, {"/ai/sentry.txt", "/ai/seeker.txt", "/ai/tovan.txt"}, 0, nullptr},
    {"route", runroute, {}, 0, routeseeds},
    {"bitmap", runbitmap, {".bmp"}, 12, nullptr},
    {"sound", runsound, {".pcm"}, 3, nullptr},
    {"config", runconfig, {".cfg", "brek/convert.txt"}, 0, nullptr},
    {"settings", runsettings, {"game.txt"}, 0, nullptr},
    {"levelinfo", runlevelinfo, {"levelinfo.txt"}, 0, nullptr},
    {"creaturestate", runcreaturestate, {"creaturestate.txt"}, 0, nullptr},
    {"roomlite", runroomlite, {"roomlite.txt"}, 0, nullptr},
    {"surfaces", runsurfaces, {"surfaces.txt"}, 0, nullptr},
    {"roomobjects", runroomobjects, {"oswinobjects.txt"}, 0, nullptr},
    {"export", runexport, {".ase"}, 0, nullptr},
    {"net", runnet, {}, 0, netseeds},
};

std::string lower(std::string s)
{
    // The cast matters for bytes above 127: a negative char other than EOF is outside what tolower
    // accepts.
    for (char& c : s) c = (char)std::tolower((unsigned char)c);
    return s;
}

bool endswith(const std::string& s, const std::string& end)
{
    // The size test comes first, since the subtraction would wrap round for a string shorter than
    // the ending.
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}
} // namespace

const std::vector<FuzzTarget>& FUZZ_targets()
{
    return targets;
}

const FuzzTarget* FUZZ_find(const char* name)
{
    // A null name matches nothing, so the result of getenv can be passed in unchecked.
    for (const FuzzTarget& t : targets)
        if (name && std::strcmp(t.name, name) == 0) return &t;
    return nullptr;
}

namespace
{
fs::path scratch;

// Runs at a normal exit; a crash skips it and leaves the folder behind. The error code keeps a
// failed removal from throwing during exit.
void removescratch()
{
    std::error_code e;
    if (!scratch.empty()) fs::remove_all(scratch, e);
    PSND_closedevice();
}
} // namespace

bool FUZZ_setup(const std::string& contentdir, const std::string& kitdir)
{
    std::error_code e;
    // The process number lets several fuzzers run side by side, each in its own folder.
    fs::path dir = fs::temp_directory_path() / ("gw_fuzz_" + std::to_string(getpid()));
    scratch = dir;
    // The path is stored and the handler registered before anything is copied, so a setup that
    // fails halfway is cleaned up as well. Whatever an earlier process of the same number left is
    // removed next.
    std::atexit(removescratch);
    fs::remove_all(dir, e);
    fs::create_directories(dir, e);
    fs::copy(contentdir, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing, e);
    if (e) return false;
    // The kit is copied second with overwriting on, so its file wins where both trees hold the
    // same path. Without a kit, e is still clear from the test above.
    if (!kitdir.empty())
        fs::copy(kitdir, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing, e);
    if (e || chdir(dir.c_str()) != 0) return false;
    // The world's name and the folder have to be in place before the first reader runs, including
    // the sampleroom call below.
    std::snprintf(worldname, sizeof worldname, "%s", WORLD);
    if (std::getenv("GW_FUZZ_LOG")) LOG_open("debug.log");
    PSND_openloopback(PSND_FREQUENCY);
    // The mesh the cache targets read against, and its cache for the second UV set.
    if (Mesh* m = sampleroom()) MSH_savemsh("sample.msh", m);
    return true;
}

std::vector<std::vector<uint8_t>> FUZZ_seeds(const FuzzTarget& t, const std::string& contentdir)
{
    std::vector<std::vector<uint8_t>> out;
    if (!t.samples.empty())
    {
        std::vector<fs::path> found;
        std::error_code e;
        // Besides the sample tree, a folder named convert next to it is searched. A root that does
        // not exist only sets e, and its loop is skipped.
        for (const fs::path& root : {fs::path(contentdir), fs::path(contentdir).parent_path() / "convert"})
            for (auto it = fs::recursive_directory_iterator(root, e);
                 !e && it != fs::recursive_directory_iterator(); it.increment(e))
            {
                if (!it->is_regular_file()) continue;
                // The path is taken below the root, in lower case and with forward slashes. The
                // slash put before it lets "/ai/sentry.txt" match at the top of the tree too.
                std::string rel = lower(fs::relative(it->path(), root).generic_string());
                for (const std::string& s : t.samples)
                    if (endswith("/" + rel, lower(s)))
                    {
                        found.push_back(it->path());
                        // One match is enough, so a file that fits two fragments is taken once.
                        break;
                    }
            }
        // Directory order is unspecified; sorting before the cut makes the limit pick the same
        // files on each run over the same tree.
        std::sort(found.begin(), found.end());
        if (t.maxsamples > 0 && (int)found.size() > t.maxsamples) found.resize((size_t)t.maxsamples);
        for (const fs::path& p : found) out.push_back(readbytes(p));
    }
    // Made seeds follow the copied ones and do not count towards maxsamples.
    if (t.makeseeds)
        for (auto& s : t.makeseeds(contentdir)) out.push_back(std::move(s));
    return out;
}
