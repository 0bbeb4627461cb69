// test_netframe.cpp: the network game's frame on a scripted service: the host runs the world and
// sends its states (overlapping creatures pushed apart among them), a joined machine runs no
// creature or blast logic and shows what it received (its blasts still turning to its viewer), the
// dead reach the peers, empty tables send nothing, the menus and the panel are drawn, timed
// messages go as they do alone, every machine moves its scenery, cursors and clouds and draws its
// creatures with their shadows, the input that ends the frame runs on the time since the camera,
// and the game's gestures and blasts reach the session through the game's table of calls up the
// stack.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <unistd.h>
#include <fstream>
#include <filesystem>
#include <string>
#include <vector>

#include "core/blasts.h"
#include "core/creatures.h"
#include "core/cursors.h"
#include "core/globals.h"
#include "core/maths.h"
#include "core/oswin.h"
#include "core/roomtable.h"
#include "core/scenery.h"
#include "core/settings.h"
#include "core/shadow.h"
#include "core/timer.h"
#include "core/viewer.h"
#include "game/blast.h"
#include "game/creatureanim.h"
#include "game/cursors.h"
#include "game/frame.h"
#include "game/movingscenery.h"
#include "game/objectstatics.h"
#include "game/start.h"
#include "game/gameimports.h"
#include "net/messages.h"
#include "platform/input.h"
#include "platform/window.h"
#include "render/gametextures.h"
#include "render/textures.h"
#include "net/netframe.h"
#include "net/receive.h"
#include "renderfixture.h"
#include "ui/inputdevices.h"
#include "ui/inputhandler.h"
#include "ui/panel.h"
#include "tests/fakeservice.h"
#include "tests/inputwindow.h"
#include "tests/netgamefixture.h"
#include "tests/uprighttype.h"
#include "tests/soundfixture.h"
#include "world/clouds.h"
#include "world/light.h"
#include "world/shadow.h"
#include "world/sky.h"

namespace
{
int32_t word(const std::vector<uint8_t>& m, size_t at)
{
    int32_t v = 0;
    if (at + 4 <= m.size()) std::memcpy(&v, m.data() + at, 4);
    return v;
}

// The messages of one type that went out, oldest first.
std::vector<std::vector<uint8_t>> sentof(int type)
{
    std::vector<std::vector<uint8_t>> out;
    for (const fake::Sent& s : fake::state().sent)
        if (word(s.data, 0) == type) out.push_back(s.data);
    return out;
}

struct Gesture
{
    std::string name;
    int value, creature;
};
std::vector<Gesture> gestures;
void recordgesture(const char* name, int value, int c)
{
    gestures.push_back({name, value, c});
}

// The menu screen and the panel each cover the picture in a colour of their own, untextured.
void cover(Device3D* device, int cx, int cy, uint32_t colour)
{
    const float w = 2.0f * cx, h = 2.0f * cy;
    TLVertex q[4] = {{0, 0, 0.5f, 1, colour, 0, 0, 0, 0, 0},
                     {w, 0, 0.5f, 1, colour, 0, 0, 0, 0, 0},
                     {w, h, 0.5f, 1, colour, 0, 0, 0, 0, 0},
                     {0, h, 0.5f, 1, colour, 0, 0, 0, 0, 0}};
    PDEV_settexture(device, nullptr);
    PDEV_setstate(device, PDEV_CULLMODE, PDEV_CULL_NONE);
    PDEV_setstate(device, PDEV_ALPHABLENDENABLE, 0);
    PDEV_draw(device, PDEV_TRIANGLEFAN, q, 4, 0);
}
const uint32_t menucolour = 0xFF204060, panelcolour = 0xFF806040;
int menudraws, overlaydraws;
void menuscreen(Device3D* device, int cx, int cy)
{
    menudraws++;
    cover(device, cx, cy, menucolour);
}
void overlay(Device3D* device, int cx, int cy)
{
    overlaydraws++;
    cover(device, cx, cy, panelcolour);
}

// A level of one room (room 0, in sight), creature type 1 of 10 frames and blast type 1 of 4
// frames that faces the viewer's way; three network players, this machine number 3 of them.
class NetFrame : public ::testing::Test
{
  protected:
    TestMesh room{{TestGroup({{0, 0, 10}, {1, 0, 10}, {0, 1, 10}}, {0, 1, 2})}};

    void SetUp() override
    {
        NETGAME_enter(&room.m, 3);
        noofcreaturestatics = 1;
        creaturestatics[1].totalframes = 10;
        noofblaststatics = 1;
        blaststatics[1].frames = 4;
        blaststatics[1].textures = 3;
        blaststatics[1].life = 50;
        blaststatics[1].facing = 2;
        blaststatics[1].scale = 1.0f;
        viewer[3].angles[2] = 100;
        viewer[3].position[2] = -50;
        gestures.clear();
        menudraws = overlaydraws = 0;
        role(true);
    }
    void TearDown() override
    {
        gameimports.networkgesture = nullptr;
        gameimports.makesblasts = nullptr;
        gameimports.blastcreated = gameimports.blastremoved = nullptr;
        gameimports.drawmenuscreen = gameimports.drawoverlay = nullptr;
        gameimports.networkedframe = nullptr;
        noofcreaturestatics = noofblaststatics = 0;
        blaststatics[1] = BlastStatics{};
        creaturestatics[1].totalframes = 0;
        // The moving scenery the tests set up: no instances, no types, type 1 without a mesh.
        std::memset(sceneryobjects, 0, sizeof sceneryobjects);
        noofsceneryobjects = noofscenerystatics = 0;
        scenerystatics[1].life = 0;
        std::memset(&scenerystatics[1].mesh, 0, sizeof(Mesh));
        NETGAME_leave(3);
    }
    static void role(bool host)
    {
        DPInfo.ishost = host ? 1 : 0;
        DPInfo.dpidPlayer = host ? 1 : 5;
    }
    // A live creature in slot 2 and a flying blast in slot 3, as the host would have them.
    static void world()
    {
        noofcreatures = 3;
        Creature& c = cc[2];
        c.type = 1, c.room = 0, c.life = 50, c.frame = c.nextframe = 1, c.lastframe = 1;
        c.position[2] = 40;
        c.direction[2] = 700;
        c.framelength = 0;
        noofblasts = 4;
        Blast& b = blasts[3];
        b.type = 1, b.room = 0, b.life = 50, b.frame = b.nextframe = 1, b.texframe = 1, b.light = -1;
        b.scale = 1, b.speed = 5, b.heading[2] = 1, b.position[2] = 20;
        // And a dynamic light of 10 frames in room 0.
        DynamicLight& l = dynlight[4];
        l.slot = 4, l.room = 0, l.life = 10, l.active = 1, l.range = 50;
    }
    static void frame() { NET_networkedframe(nullptr, 8, 8); }
};
} // namespace

TEST_F(NetFrame, OnlyTheHostRunsTheWorldAndEveryMachineTurnsItsBlastsToItsViewer)
{
    for (bool host : {true, false})
    {
        SetUp();
        role(host);
        world();
        frame();
        // The creature update sets the frame length of the creature's key; the blast update ages it.
        EXPECT_EQ(cc[2].framelength > 0.0f, host) << host;
        EXPECT_EQ(blasts[3].life, host ? 49 : 50) << host;
        // A blast of the facing kind takes the viewer's heading, turned half round.
        EXPECT_EQ(blasts[3].angles[2], 100 + 2048) << host;
        // Every machine keeps the yaw the creature ends the frame with, for the next wall probe.
        if (!host)
        {
            EXPECT_EQ(cc[2].direction[2], 700);
        }
        EXPECT_EQ(cc[2].saveddirection[2], cc[2].direction[2]) << host;
        // Only the host sends states.
        EXPECT_EQ(sentof(NETMSG_CREATURESTATES).size(), host ? 1u : 0u) << host;
        EXPECT_EQ(sentof(NETMSG_BLASTSTATES).size(), host ? 1u : 0u) << host;
        // The host's lights age a frame, and their states go out.
        EXPECT_EQ(dynlight[4].life, host ? 9 : 10) << host;
        const auto lights = sentof(NETMSG_LIGHTSTATES);
        ASSERT_EQ(lights.size(), host ? 1u : 0u) << host;
        if (host)
        {
            EXPECT_EQ(word(lights[0], 4), 1); // one light
            EXPECT_EQ(word(lights[0], 8), 4); // slot 4
        }
        TearDown();
    }
}

TEST_F(NetFrame, AJoinedMachineShowsWhatTheHostSent)
{
    // The host's frame: its creature and a new blast, then their states.
    world();
    cc[2].position[0] = 7;
    const float at[3] = {3, 4, 25};
    const int angles[3] = {0, 0, 0};
    gameimports.blastcreated = NET_sendblastcreated;
    const int made = BLAST_create(1, 0, at, angles, 0);
    ASSERT_GE(made, 1);
    frame();
    std::vector<std::vector<uint8_t>> out;
    for (int type : {NETMSG_BLASTEVENT, NETMSG_CREATURESTATES, NETMSG_BLASTSTATES})
        for (auto& m : sentof(type)) out.push_back(m);
    ASSERT_EQ(out.size(), 3u);
    const Creature hostcreature = cc[2];
    const Blast hostblast = blasts[made];

    // A joined machine that has none of it yet.
    SetUp();
    role(false);
    for (auto& m : out) NET_handleappmessage(&DPInfo, m.data(), (uint32_t)m.size(), PSES_SERVERPLAYER);
    viewer[3].angles[2] = 300;
    frame();
    EXPECT_EQ(cc[2].type, 1);
    EXPECT_EQ(noofcreatures, 3);
    for (int k = 0; k < 3; k++)
        EXPECT_FLOAT_EQ((float)cc[2].position[k], (float)hostcreature.position[k]) << k;
    EXPECT_EQ(blasts[made].type, 1);
    for (int k = 0; k < 3; k++) EXPECT_FLOAT_EQ(blasts[made].position[k], hostblast.position[k]) << k;
    EXPECT_EQ(blasts[made].angles[2], 300 + 2048); // turned to this machine's viewer
    EXPECT_TRUE(fake::state().sent.empty());       // and nothing of the world goes out
}

TEST_F(NetFrame, AHostWithEmptyTablesSendsNoStatesAndTheDeadReachThePeers)
{
    frame();
    EXPECT_TRUE(sentof(NETMSG_CREATURESTATES).empty());
    EXPECT_TRUE(sentof(NETMSG_BLASTSTATES).empty());

    // Damage took the creature below 0 life; the host's update makes it dead (type 0).
    world();
    cc[2].life = -5;
    frame();
    auto states = sentof(NETMSG_CREATURESTATES);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(word(states[0], 4), 1);  // one record
    EXPECT_EQ(word(states[0], 8), 2);  // slot 2
    EXPECT_EQ(word(states[0], 12), 0); // dead

    SetUp();
    role(false);
    world();
    NET_handleappmessage(&DPInfo, states[0].data(), (uint32_t)states[0].size(), PSES_SERVERPLAYER);
    frame();
    EXPECT_EQ(cc[2].type, 0);
}

TEST_F(NetFrame, TheHostPushesOverlappingCreaturesApartAndThePeersSeeThemApart)
{
    // Two still creatures of type 1, 3 apart, each with one collision sphere of radius 5 round a
    // point 5 up: their spheres overlap, so the host's frame pushes them apart along x, and the
    // states it sends show them apart on a joined machine. The frame runs on 5 ticks.
    static Float3 anchor[1] = {{0, 5, 0}};
    struct Restore
    {
        ~Restore()
        {
            creaturestatics[1] = CreatureStatics{};
            apptime = 0.0f;
            TIMER_reset();
        }
    } restore;
    CreatureStatics& t = creaturestatics[1];
    t.mesh.noofvertices = 1;
    t.animvertices = anchor;
    t.bufferframes = 1;
    t.framelargest[1] = 10.0f;
    t.maxspeed = 10.0f;
    t.noofspheres = 1;
    t.sphereanchor[0] = 0;
    t.sphereradius[0] = 5.0f;
    auto place = [](int n, double x)
    {
        Creature& c = cc[n];
        c = Creature{};
        c.type = 1, c.room = 0, c.life = 50, c.frame = c.nextframe = c.lastframe = 1;
        c.position[0] = c.oldposition[0] = x;
        c.floorface = -1;
    };
    place(1, 0.0);
    place(2, 3.0);
    noofcreatures = 3;
    Room[0].mesh = nullptr; // no floor to stand on: nothing but the push moves them along x
    apptime = 0.05f;
    TIMER_reset();
    TIMER_tick();
    frame();
    EXPECT_LT(cc[1].position[0], -0.1);
    EXPECT_GT(cc[2].position[0], 3.1);
    const auto states = sentof(NETMSG_CREATURESTATES);
    ASSERT_EQ(states.size(), 1u);

    SetUp();
    role(false);
    NET_handleappmessage(&DPInfo, states[0].data(), (uint32_t)states[0].size(), PSES_SERVERPLAYER);
    frame();
    EXPECT_LT(cc[1].position[0], -0.1);
    EXPECT_GT(cc[2].position[0], 3.1);
}

TEST_F(NetFrame, ANetworkGamesMenusAndPanelAreDrawn)
{
    gameimports.networkedframe = NET_networkedframe;
    gameimports.drawmenuscreen = menuscreen;
    gameimports.drawoverlay = overlay;
    TestDevice dev;
    struct Case
    {
        int screen, running, menus, overlays;
        uint32_t shown; // the picture's colour after the frame
    } cases[] = {{2, 0, 1, 0, menucolour}, {23, 1, 1, 0, menucolour}, {0, 1, 0, 1, panelcolour}};
    for (const Case& c : cases)
    {
        menudraws = overlaydraws = 0;
        std::fill(dev.pixels.begin(), dev.pixels.end(), 0u);
        currentscreen = nextscreen = c.screen;
        gamerunning = c.running;
        GAME_renderframe(dev.device, 8, 8);
        EXPECT_EQ(menudraws, c.menus) << c.screen;
        EXPECT_EQ(overlaydraws, c.overlays) << c.screen;
        for (int at : {0, 8 * 16 + 8, 16 * 16 - 1})
            EXPECT_EQ(dev.pixels[at] & 0xFFFFFF, c.shown & 0xFFFFFF) << c.screen << " at " << at;
    }
}

TEST_F(NetFrame, TimedMessagesGoAfterAsManyFramesAsAlone)
{
    // 1/16 s a frame, 6.25 hundredths: a message's 0.3 units a hundredth run 1.875 units down a
    // frame, so a 29-unit message is up for 15 frames and gone after the 16th (29 / 1.875 = 15.5),
    // on the host and on a joined machine alike.
    gameimports.networkedframe = NET_networkedframe;
    gameimports.drawoverlay = PANEL_drawoverlay;
    TestDevice dev;
    for (bool host : {true, false})
    {
        SCOPED_TRACE(host ? "host" : "joined");
        role(host);
        apptime = 0.0f;
        TIMER_reset();
        PANEL_setstatusmessage("LEVEL ONE", 29.0f);
        for (int f = 1; f <= 16; f++)
        {
            apptime += 0.0625f;
            GAME_renderframe(dev.device, 8, 8);
            EXPECT_STREQ(statusmessage.text, f < 16 ? "LEVEL ONE" : "") << "after frame " << f;
        }
    }
    apptime = 0.0f;
    TIMER_reset();
    statusmessage = PanelMessage{};
}

TEST_F(NetFrame, TheGameReachesTheSessionThroughItsHooks)
{
    gameimports.networkgesture = NET_gesturemade;
    gameimports.makesblasts = NET_makesblasts;
    gameimports.blastcreated = NET_sendblastcreated;
    gameimports.blastremoved = NET_sendblastremoved;
    world();
    const float at[3] = {0, 0, 0};
    const int angles[3] = {0, 0, 0};
    struct Case
    {
        const char* name;
        int networked;
        bool host;
        int gestures, made, removed; // messages of each kind sent
        bool makes;                  // a blast is made
    } cases[] = {
        {"single play", 0, true, 0, 0, 0, true},
        {"host", 3, true, 0, 1, 1, true},
        {"joined", 3, false, 1, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        fake::state().sent.clear();
        networked = c.networked;
        role(c.host);
        CREATURE_gesture("lbutton", 12, 2);
        const int slot = BLAST_create(1, 0, at, angles, 0);
        EXPECT_EQ(slot >= 1, c.makes) << c.name;
        if (slot >= 1) BLAST_remove(slot);
        EXPECT_EQ((int)sentof(NETMSG_GESTURE).size(), c.gestures) << c.name;
        EXPECT_EQ((int)sentof(NETMSG_BLASTEVENT).size(), c.made + c.removed) << c.name;
        if (c.gestures)
        {
            auto g = sentof(NETMSG_GESTURE)[0];
            EXPECT_STREQ((const char*)g.data() + 4, "lbutton");
            EXPECT_EQ(word(g, 68), 12);
            EXPECT_EQ(word(g, 72), 2);
            EXPECT_EQ(fake::state().sent[0].to, PSES_SERVERPLAYER);
        }
        if (c.made)
        {
            auto e = sentof(NETMSG_BLASTEVENT);
            EXPECT_EQ(word(e[0], 4), 2); // made, then
            EXPECT_EQ(word(e[1], 4), 1); // removed
            EXPECT_EQ(word(e[0], 12), word(e[1], 8));
        }
    }

    // The host applies a joined player's gesture to its creature through the dispatcher, before
    // its world update of the frame.
    networked = 3;
    role(true);
    std::vector<uint8_t> ask = {2, 0, 0, 0, 'a', 0, 0, 0, 0};
    NET_handleappmessage(&DPInfo, ask.data(), (uint32_t)ask.size(), 5); // player 5 gets number 2
    std::vector<uint8_t> g(80, 0);
    g[0] = NETMSG_GESTURE;
    std::memcpy(g.data() + 4, "lbutton", 7);
    g[68] = 9;
    g[72] = 2;
    NET_handleappmessage(&DPInfo, g.data(), (uint32_t)g.size(), 5);
    gameimports.networkgesture = recordgesture;
    frame();
    ASSERT_FALSE(gestures.empty()); // the first, before the creatures' own
    EXPECT_EQ(gestures[0].name, "lbutton");
    EXPECT_EQ(gestures[0].value, 9);
    EXPECT_EQ(gestures[0].creature, 2);
}

TEST_F(NetFrame, AClickOfThrustSendsTheFreeCameraOffAndItSlows)
{
    pathrecordindex = 0;
    // The free camera faces +z; one frame's thrust of 10 is damped to 7 before the move, and with
    // no more thrust every frame after keeps 70 % of the speed.
    viewer[3].angles[2] = 0;
    thrust = 10.0f;
    const float steps[] = {7.0f, 4.9f, 3.43f, 2.401f};
    for (float step : steps)
    {
        const float z = viewer[3].position[2];
        const int entries = pathrecordindex;
        frame();
        EXPECT_EQ(pathrecordindex, entries + 1);
        EXPECT_FLOAT_EQ(thrust, 0.0f);
        EXPECT_NEAR(viewer[3].position[2] - z, step, 1e-4);
        EXPECT_NEAR(viewer[3].position[0], 0.0f, 1e-4);
        // The frame ends by writing where the viewer now is into the path record.
        const PathEntry& e = pathrecord[pathrecordindex];
        EXPECT_FLOAT_EQ(e.z, viewer[3].position[2]);
        EXPECT_EQ(e.yaw, 0);
    }
    viewer[3] = Viewer{};
}

TEST_F(NetFrame, RoomsAreDrawnFarthestClassFirstInTheirStaticColours)
{
    // Three rooms facing the viewer from 60 ahead, one of each visibility class, drawn with no
    // z-buffer: the farthest class (3) covers the whole picture, class 2 its left 0.7, class 1 its
    // left 0.3, so each band shows only when the classes are drawn 3, 2, 1. The frame's colours
    // start grey; each room's static colour must be copied over them.
    auto quad = [](float right)
    {
        return TestGroup({{-60, -60, 10}, {right, -60, 10}, {right, 60, 10}, {-60, 60, 10}},
                         {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2});
    };
    TestMesh farthest{{quad(60)}}, middle{{quad(20)}}, nearest{{quad(-20)}};
    TestMesh* meshes[3] = {&nearest, &middle, &farthest};
    const Float3 colours[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::vector<Float3> lit[3], shine[3];
    for (int r = 0; r < 3; r++)
    {
        Mesh& m = meshes[r]->m;
        lit[r].assign(m.texvertcount[0], colours[r]);
        shine[r].assign(m.texvertcount[0], Float3{0, 0, 0});
        m.rgb[0] = lit[r].data();
        m.specular[0] = shine[r].data();
        Room[r].mesh = &m;
        Room[r].visible = r + 1;
    }
    // The frame marks only the rooms of the level again; the other two keep their classes.
    noofrooms = 1;
    viewer[3].angles[2] = 0;
    TestDevice dev;
    NET_networkedframe(dev.device, 8, 8);
    for (int r = 0; r < 3; r++) meshes[r]->m.rgb[0] = meshes[r]->m.specular[0] = nullptr;
    ASSERT_EQ(Room[0].visible, 1);
    ASSERT_EQ(Room[1].visible, 2);
    ASSERT_EQ(Room[2].visible, 3);
    struct Band
    {
        int x;
        uint32_t colour;
    } bands[] = {{2, 0xFF0000}, {8, 0x00FF00}, {14, 0x0000FF}};
    for (const Band& b : bands)
        for (int y : {2, 8, 13}) EXPECT_EQ(dev.pixels[y * 16 + b.x] & 0xFFFFFF, b.colour) << b.x << ", " << y;
}

TEST_F(NetFrame, ARequestedSoundPlaysOnceAtTheViewer)
{
    LoopbackSounds sounds;
    ASSERT_TRUE(sounds.open);
    const std::vector<std::string> none, parso = {"data\\sounds\\parso.pcm"};
    ASSERT_TRUE(sounds.add(parso[0].c_str()));
    soundrequest = 1;
    frame();
    EXPECT_EQ(LoopbackSounds::playing(), parso);
    EXPECT_EQ(soundrequest, 0);
    LoopbackSounds::finish();
    frame();
    EXPECT_EQ(LoopbackSounds::playing(), none) << "asked once, played once";
}

TEST_F(NetFrame, ADynamicLightBrightensTheRoomsInSight)
{
    // A grey quad filling the picture 60 ahead; a white light at its centre in the quad's room
    // brightens it, one in another room does not.
    TestMesh wall{{TestGroup({{-60, -60, 10}, {60, -60, 10}, {60, 60, 10}, {-60, 60, 10}},
                             {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2})}};
    std::vector<Float3> lit(wall.m.texvertcount[0], Float3{0.25f, 0.25f, 0.25f}),
        shine(wall.m.texvertcount[0], Float3{0, 0, 0});
    wall.m.rgb[0] = lit.data();
    wall.m.specular[0] = shine.data();
    Room[0].mesh = &wall.m;
    viewer[3].angles[2] = 0;
    struct Case
    {
        int room;
        bool brighter;
    };
    for (const Case& c : {Case{0, true}, Case{5, false}})
    {
        for (DynamicLight& l : dynlight) l = DynamicLight{}, l.slot = -1;
        DynamicLight& l = dynlight[1];
        l.slot = 1, l.room = c.room, l.life = 100, l.active = 1, l.range = 1000;
        l.colour[0] = l.colour[1] = l.colour[2] = 0.5f;
        l.position[2] = 10;
        TestDevice dev;
        NET_networkedframe(dev.device, 8, 8);
        const uint32_t centre = dev.pixels[8 * 16 + 8] & 0xFFFFFF;
        for (int shift : {0, 8, 16})
        {
            const int channel = (int)((centre >> shift) & 0xFF);
            if (c.brighter)
                EXPECT_GT(channel, 0x50) << "light in room " << c.room << std::hex << " " << centre;
            else
                EXPECT_EQ(channel, 0x3F) << "light in room " << c.room << std::hex << " " << centre;
        }
    }
    wall.m.rgb[0] = wall.m.specular[0] = nullptr;
    for (DynamicLight& l : dynlight) l = DynamicLight{};
}

namespace
{
bool inputsawthesavedyaw = false;
int inputcalls = 0;
int inputafterthescene()
{
    inputcalls++;
    inputsawthesavedyaw = cc[2].saveddirection[2] == cc[2].direction[2] && soundrequest == 0;
    return 0;
}
} // namespace

TEST_F(NetFrame, TheInputRunsAgainAtTheEndOfTheFrame)
{
    role(false);
    world();
    soundrequest = 1;
    gameimports.processinput = inputafterthescene;
    inputcalls = 0;
    frame();
    gameimports.processinput = nullptr;
    soundrequest = 0;
    EXPECT_EQ(inputcalls, 1);
    EXPECT_TRUE(inputsawthesavedyaw) << "after the saved yaws and the requested sound";
}

TEST_F(NetFrame, TheEndOfFrameInputActsOnTheTimeSinceTheCamera)
{
    // A joined player follows creature 2 through a frame of 5 ticks, whose mouse thresholds run a
    // third of a count a tick: a move of 1 count is below even the small one (1 count) on the
    // frame's time. The mouse moves 1 count after the frame's first input; the input that ends
    // the frame sees only the time since the camera, close to none, so the move passes every
    // threshold and its gestures go to the host.
    struct Devices
    {
        bool up = false;
        ~Devices()
        {
            INPUTWINDOW_close();
            gameimports.processinput = nullptr;
            creaturestatics[1].mousefactor = 0;
            inputmouse = {};
            apptime = 0.0f;
            TIMER_reset();
        }
    } devices;
    ASSERT_NO_FATAL_FAILURE(INPUTWINDOW_open());
    inputmouse = {};
    role(false);
    world();
    viewer[3].follow = 2;
    creaturestatics[1].mousefactor = 1;
    gameimports.networkgesture = NET_gesturemade;
    gameimports.processinput = INPUT_processinput;
    apptime = 0.05f;
    TIMER_reset();
    TIMER_tick(); // the frame's first clock step
    PIN_mousemove(1, 0);
    frame();
    std::vector<std::string> names;
    for (const auto& g : sentof(NETMSG_GESTURE))
    {
        names.push_back((const char*)g.data() + 4);
        EXPECT_EQ(word(g, 68), 1) << names.back();
        EXPECT_EQ(word(g, 72), 2) << names.back();
    }
    EXPECT_EQ(names, (std::vector<std::string>{"mouseright_quick", "mouseright", "mouseright_small"}));
}

TEST_F(NetFrame, EveryMachineMovesItsMovingSceneryAndCursors)
{
    // An instance of speed 1 along the viewer's facing (+z), and a cursor of speed 3 along +z, on
    // the host and on a joined machine.
    viewer[3].angles[2] = 0;
    noofscenerystatics = 1;
    scenerystatics[1].life = 300;
    cursorstatics[1] = CursorStatics{};
    cursorstatics[1].framerate = 1;
    noofcursorstatics = 1;
    for (bool host : {true, false})
    {
        role(host);
        OBJECT_initmovingobjects();
        SceneryObject& o = sceneryobjects[1];
        o.life = 10;
        o.speed = 1.0f;
        o.bend[2] = 1.0f;
        const float at[3] = {0, 0, 0};
        const int ahead[3] = {0, 0, 0};
        const int s = CURSOR_create(1, 0, at, ahead);
        ASSERT_GE(s, 1);
        cursors[s].direction[2] = 1.0f;
        for (int f = 0; f < 2; f++)
        {
            cursors[s].speed = 3.0f; // a speed moves a cursor once
            frame();
        }
        EXPECT_NEAR(o.position[2], 2.0f, 1e-4) << (host ? "host" : "joined");
        EXPECT_NEAR(cursors[s].position[2], 6.0f, 1e-4) << (host ? "host" : "joined");
        CURSOR_remove(s);
    }
    noofcursorstatics = 0;
    cursorstatics[1] = CursorStatics{};
}

TEST_F(NetFrame, MovingSceneryIsDrawnWhereTheViewerIs)
{
    // The type's mesh, a square 5 ahead of its origin, goes with the viewer: it covers the middle
    // of the picture (the level's room has no mesh here).
    TestMesh square{
        {TestGroup({{-2, -2, 5}, {-2, 2, 5}, {2, 2, 5}, {2, -2, 5}}, {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2})}};
    Room[0].mesh = nullptr;
    viewer[3].angles[2] = 0;
    viewer[3].position[0] = 300;
    noofscenerystatics = 1;
    scenerystatics[1].life = 300;
    scenerystatics[1].mesh = square.m;
    OBJECT_initmovingobjects();
    TestDevice dev;
    NET_networkedframe(dev.device, 8, 8);
    EXPECT_NE(dev.pixels[8 * 16 + 8] & 0xFFFFFF, 0u);
    EXPECT_EQ(dev.pixels[0] & 0xFFFFFF, 0u);
}

TEST_F(NetFrame, TheLevelsCloudsDriftAndAreDrawnOnEveryMachine)
{
    // A cloud 10 ahead of the viewer, 8 across and 8 high, starting 20 to the left (out of the
    // picture) and drifting east 20 a frame: each frame moves it before drawing it, so the first
    // frame shows it over the middle of the picture and the second takes it off to the right.
    TestMesh quad{
        {TestGroup({{-1, -4, 0}, {1, -4, 0}, {1, 4, 0}, {-1, 4, 0}}, {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2})}};
    std::vector<Float3> store(quad.m.vertices, quad.m.vertices + quad.m.noofvertices);
    CloudStatic& s = cloudstatics[1];
    s.mesh = quad.m;
    s.meshverts = store.data();
    Room[0].mesh = nullptr;
    viewer[3].angles[2] = 0;
    roomclouds = 1;
    for (bool host : {true, false})
    {
        SCOPED_TRACE(host ? "host" : "joined");
        role(host);
        clouds[1] = Cloud{};
        clouds[1].direction = 2;
        clouds[1].speed = 20;
        clouds[1].halfx = 4;
        clouds[1].halfz = 1;
        clouds[1].xmin = clouds[1].zmin = -1000;
        clouds[1].xmax = clouds[1].zmax = 1000;
        clouds[1].position[0] = -20;
        clouds[1].position[2] = -40;
        noofclouds = 1;
        for (bool shown : {true, false})
        {
            TestDevice dev;
            NET_networkedframe(dev.device, 8, 8);
            EXPECT_EQ((dev.pixels[8 * 16 + 8] & 0xFFFFFF) != 0u, shown) << std::hex << dev.pixels[8 * 16 + 8];
            EXPECT_EQ(dev.pixels[8 * 16 + 1] & 0xFFFFFF, 0u);
        }
    }
    clouds[1] = Cloud{};
    noofclouds = 0;
    roomclouds = 0;
    s.mesh = Mesh{};
    s.meshverts = nullptr;
}

namespace
{
// A 2 x 2 24-bit bitmap of one colour.
void writebmp(const std::filesystem::path& p, uint32_t rgb)
{
    std::vector<uint8_t> b(54 + 16, 0);
    auto put32 = [&](int at, uint32_t v)
    {
        for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(v >> (8 * i));
    };
    b[0] = 'B', b[1] = 'M';
    put32(2, (uint32_t)b.size());
    put32(10, 54);
    put32(14, 40);
    put32(18, 2);
    put32(22, 2);
    b[26] = 1, b[28] = 24;
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 2; x++)
            for (int c = 0; c < 3; c++) b[54 + y * 8 + 3 * x + c] = (uint8_t)(rgb >> (8 * c));
    std::ofstream(p, std::ios::binary).write((const char*)b.data(), (std::streamsize)b.size());
}
} // namespace

TEST_F(NetFrame, CreaturesInTheRoomsInSightAreDrawnWithTheirShadows)
{
    // Type 2's mesh from a frame file: an upright triangle 10 wide and 10 high, facing the viewer.
    // Its shadow blob, a unit square on the ground scaled to the type's extents (about 6 across and
    // 20 along), is drawn with a dark grey texture that darkens what lies under it.
    namespace fs = std::filesystem;
    const fs::path old = fs::current_path(),
                   dir = fs::temp_directory_path() / ("gw_netframe_" + std::to_string(getpid()));
    fs::create_directories(dir / "data/objects/shadow/asc");
    fs::create_directories(dir / "data/objects/shadow/textures");
    fs::current_path(dir);
    LOG_open("debug.log");
    std::ofstream(dir / "data/objects/shadow/asc/shadow1.asc")
        << "Named Object: \"s\"\nTri-mesh, Vertices: 4    Faces: 4\nVertex list:\n"
           "Vertex 0: X: -1 Y: -1 Z: 0\nVertex 1: X: 1 Y: -1 Z: 0\nVertex 2: X: 1 Y: 1 Z: 0\n"
           "Vertex 3: X: -1 Y: 1 Z: 0\nFace list:\nFace 0: A: 0 B: 1 C: 2\nFace 1: A: 0 B: 2 C: 3\n"
           "Face 2: A: 0 B: 2 C: 1\nFace 3: A: 0 B: 3 C: 2\nTexture 0: 0 0 0 1 0 1 1\n"
           "Texture 1: 0 0 0 1 0 1 1\nTexture 2: 0 0 0 1 0 1 1\nTexture 3: 0 0 0 1 0 1 1\n";
    writebmp(dir / "data/objects/shadow/textures/shadow0.bmp", 0x404040);
    fs::create_directories(dir / "t");
    writebmp(dir / "t/wall.bmp", 0x00FF00);
    TestDevice dev;
    Device3D* const saveddevice = d3ddevice;
    d3ddevice = dev.device;
    TEX_deletegametextures(); // a level starting: no room texture loaded yet
    TEX_holdtexture(shadowtexture, "data\\objects\\shadow\\textures\\shadow0.bmp");
    SHADOW_initialiseshadow();
    shadows = 1;
    CreatureStatics& t = creaturestatics[2];
    t.anims[1].frames = 1;
    noofcreaturestatics = 2;
    UPRIGHT_buildtype(dir, 2);
    t.frameextents[1] = {60.0f, 10.0f, 100.0f};
    t.framelargest[1] = 10.0f;
    const bool built = t.mesh.noofvertices > 0 && shadowtexture && shadowstatic.meshverts;
    // The viewer stands far from where the level began, 5 up, facing +z; the creature 20 ahead
    // of it has its middle in the middle of the picture. Behind both, 80 ahead, a wall lit a
    // quarter grey with a green texture fills the picture: the frame loads the texture of the
    // room that came into sight, and the blob's near half covers the wall below the creature.
    TestMesh wall{{TestGroup({{240, -60, 30}, {360, -60, 30}, {360, 60, 30}, {240, 60, 30}},
                             {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2})}};
    std::vector<Float3> lit(wall.m.texvertcount[0], Float3{0.25f, 0.25f, 0.25f}),
        shine(wall.m.texvertcount[0], Float3{0, 0, 0});
    wall.m.rgb[0] = lit.data();
    wall.m.specular[0] = shine.data();
    std::strcpy(wall.m.texnames[0], "t\\wall.bmp");
    Room[0].mesh = &wall.m;
    Room[0].texnamecount = 1;
    viewer[3].angles[2] = 0;
    viewer[3].position[0] = 300;
    viewer[3].position[1] = 5;
    noofcreatures = 3;
    cc[2] = Creature{};
    cc[2].type = 2, cc[2].room = 0, cc[2].life = 50, cc[2].frame = cc[2].nextframe = cc[2].lastframe = 1;
    cc[2].position[0] = 300;
    cc[2].position[2] = -30;
    cc[2].floorface = -1;
    struct Case
    {
        int room;
        bool drawn;
    };
    // In the room in sight, and in a room out of sight (room 1, which the frame leaves unmarked).
    for (const Case& c : {Case{0, true}, Case{1, false}})
    {
        if (!built) break;
        SCOPED_TRACE(c.room);
        role(false); // no creature logic: it stays where it is
        cc[2].room = c.room;
        std::fill(dev.pixels.begin(), dev.pixels.end(), 0u);
        NET_networkedframe(dev.device, 8, 8);
        const uint32_t wallcolour = dev.pixels[1 * 16 + 1] & 0xFFFFFF;
        EXPECT_EQ(wallcolour, 0x003F00u) << std::hex << wallcolour;
        EXPECT_EQ(dev.pixels[13 * 16 + 1] & 0xFFFFFF, wallcolour);
        EXPECT_EQ((dev.pixels[8 * 16 + 8] & 0xFFFFFF) != wallcolour, c.drawn)
            << std::hex << dev.pixels[8 * 16 + 8];
        // The shadow under the creature's feet.
        const uint32_t under = dev.pixels[13 * 16 + 8] & 0xFFFFFF;
        if (c.drawn)
            EXPECT_LT(under & 0xFF00, 0x2000u) << std::hex << under;
        else
            EXPECT_EQ(under, wallcolour);
    }
    wall.m.rgb[0] = wall.m.specular[0] = nullptr;
    SHADOW_initialiseshadowfree();
    TEX_deletegametextures();
    d3ddevice = saveddevice;
    OBJECT_freecreaturemeshes();
    t = CreatureStatics{};
    LOG_close();
    fs::current_path(old);
    fs::remove_all(dir);
    EXPECT_TRUE(built);
}
