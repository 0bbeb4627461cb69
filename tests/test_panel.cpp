// test_panel.cpp: the in-game panel: ring layout and drawing order, casts added to the rings,
// message timers and positions, hints, the fade, the sparkles' mask reads, the health target,
// a golden picture of the whole overlay in a fixed state, and in pixels: the red tint, the health
// bar's grey, the lens flares' places and colours, and the fading of ring entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/casts.h"
#include "core/creatures.h"
#include "core/equipments.h"
#include "core/globals.h"
#include "core/maths.h"
#include "core/timer.h"
#include "core/viewer.h"
#include "game/glowlist.h"
#include "game/leveleffects.h"
#include "game/levelinit.h"
#include "platform/device3d.h"
#include "platform/pngfile.h"
#include "render/textures.h"
#include "tests/renderfixture.h"
#include "tests/soundfixture.h"
#include "tests/testutil.h"
#include "ui/keyactions.h"
#include "ui/menuresources.h"
#include "ui/panel.h"
#include "ui/panelquad.h"

namespace
{
class Panel : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        MATHS_buildsintable();
        PANEL_setdefaults();
        PANEL_startgame();
        PANEL_clearhints();
        PANEL_startfade(0, 0, 0);
        for (auto& table : caststatics)
            for (int i = 0; i < CAST_MAXCASTS; i++)
            {
                table[i] = CastStatics{};
                table[i].type = -1;
            }
        frameticks = 10.0f; // three time units a frame
        tickfraction = 0.0f;
        ringmode = 0;
        optbigpanel = 1;
    }
    void TearDown() override
    {
        PANEL_startgame();
        noofequipments = 0;
        smasknrg = smaskbar = nullptr;
        smaskbarsize = 0;
        viewer[1].follow = 0;
        cc[1].type = cc[3].type = 0;
        for (auto& pair : casticons) pair[0] = pair[1] = nullptr;
        frameticks = 0.0f;
    }
    static void casts(int table, int n)
    {
        for (int i = 0; i < n; i++)
        {
            caststatics[table][i].type = 0;
            caststatics[table][i].graphic = i;
            std::snprintf(caststatics[table][i].name, sizeof caststatics[table][i].name, "CAST%d", i);
        }
    }
};

// A texture of one colour made for a device.
struct FlatTexture
{
    TextureRecord record{};
    FlatTexture(Device3D* device, uint32_t argb, int size = 4)
    {
        PDEV_createtexture(device, size, size, PDEV_TEX_ARGB8888, &record.texture);
        void* pixels = nullptr;
        int pitch = 0;
        PDEV_locktexture(record.texture, &pixels, &pitch);
        for (int y = 0; y < size; y++)
            for (int x = 0; x < size; x++) ((uint32_t*)((uint8_t*)pixels + y * pitch))[x] = argb;
        PDEV_unlocktexture(record.texture);
    }
    ~FlatTexture() { PDEV_releasetexture(record.texture); }
};
} // namespace

// The selected entry stands at the front: drawn last and largest; the others are drawn farthest
// first. One entry has no wobble.
TEST_F(Panel, RingsPutTheSelectedEntryInFront)
{
    casts(CAST_SCASTS, 25);
    for (int n : {1, 2, 25})
    {
        SCOPED_TRACE(n);
        PANEL_startgame();
        for (int i = 0; i < n; i++) PANEL_addspell(i, 1);
        spellring.selected = n / 2;
        PANEL_layoutrings();
        PANEL_updaterings();
        const RingIcon& front = spellring.icons[n - 1];
        EXPECT_EQ(front.entry, spellring.selected);
        EXPECT_EQ(front.depth, 0);
        for (int i = 0; i + 1 < n; i++)
        {
            EXPECT_GE(spellring.icons[i].depth, spellring.icons[i + 1].depth) << i;
            EXPECT_LE(spellring.icons[i].size, front.size) << i;
        }
        // The spell ring stands left of the centre; the front icon's centre is at x 42 or so.
        EXPECT_LT(front.x + front.size / 2, 320);
        const RingIcon still = front;
        spellring.ringturn = 5;
        PANEL_updaterings();
        const RingIcon& turned = spellring.icons[n - 1];
        if (n == 1)
        {
            EXPECT_EQ(turned.x, still.x);
            EXPECT_EQ(turned.y, still.y);
        }
        else
        {
            EXPECT_NE(turned.x, still.x);
        }
        spellring.ringturn = 0;
    }
    // The creature ring mirrors the spell ring through the centre.
    casts(CAST_CCASTS, 3);
    for (int i = 0; i < 3; i++) PANEL_addcreaturecast(i, 1);
    PANEL_updaterings();
    EXPECT_GT(creaturering.icons[2].x, 320);
}

TEST_F(Panel, CastsMergeAndAFullRingIgnoresNewOnes)
{
    casts(CAST_SCASTS, 30);
    for (int i = 0; i < 26; i++) PANEL_addspell(i, 2);
    EXPECT_EQ(spellring.count, RING_MAX);
    EXPECT_EQ(spellring.entries[24].castid, 24);
    spellring.entries[3].fade = 40;
    PANEL_addspell(3, 5);
    EXPECT_EQ(spellring.count, RING_MAX);
    EXPECT_EQ(spellring.entries[3].count, 7);
    EXPECT_EQ(spellring.entries[3].fade, 0);
    EXPECT_EQ(spellring.entries[3].icon, 3);
    // A selection left outside an emptied ring is brought back to its first entry.
    PANEL_startgame();
    PANEL_addspell(0, 1);
    PANEL_addspell(1, 1);
    spellring.selected = 5;
    PANEL_layoutrings();
    EXPECT_EQ(spellring.selected, 0);
    EXPECT_EQ(spellring.rotation, 0);
    // Ids outside the table add nothing.
    PANEL_startgame();
    PANEL_addspell(-1, 1);
    PANEL_addspell(CAST_MAXCASTS, 1);
    EXPECT_EQ(spellring.count, 0);
}

TEST_F(Panel, MessageTimersAndPlaces)
{
    PANEL_setstatusmessage("stays", 0.0f);
    PANEL_setbottommessage("goes", 30.0f);
    for (int frame = 1; frame <= 10; frame++)
    {
        PANEL_drawoverlay(nullptr, 320, 240);
        EXPECT_EQ(std::string(bottommessage.text), frame < 10 ? "goes" : "") << frame;
    }
    EXPECT_STREQ(statusmessage.text, "stays");
    EXPECT_EQ(bottommessage.y, 455);

    struct Case
    {
        const char* text;
        int size, x, y;
    };
    for (const Case& c :
         {Case{"ABCD", 16, 288, 232}, Case{"AB\rABCDEF", 16, 272, 224}, Case{"A\rB\rC", 8, 316, 228}})
    {
        PANEL_setcentremessage(c.text, 240.0f, c.size);
        EXPECT_EQ(centremessage.x, c.x) << c.text;
        EXPECT_EQ(centremessage.y, c.y) << c.text;
    }
    PANEL_setbottommessage("one\rtwo", 30.0f);
    EXPECT_EQ(bottommessage.y, 447);
    std::string longtext(700, 'x');
    PANEL_setstatusmessage(longtext.c_str(), 0.0f);
    EXPECT_EQ(std::strlen(statusmessage.text), (size_t)PANEL_MESSAGELEN - 1);
}

// A hint shows its text when its time reaches 1.0 and hands its slot to its follow-up; ids that
// name no equipment record take no slot, and a follow-up that names none empties the slot.
TEST_F(Panel, HintsReachingOne)
{
    noofequipments = 2;
    equipments[1] = {"key", 2, "A KEY OPENS DOORS"};
    equipments[2] = {"door", 99, "DOORS OPEN"};
    PANEL_addhinttime(7, 0.5f);
    PANEL_addhinttime(0, 0.5f);
    EXPECT_EQ(hints[0].id, -1);
    PANEL_addhinttime(1, 0.5f);
    EXPECT_EQ(hints[0].id, 1);
    PANEL_addhinttime(1, 0.25f);
    EXPECT_STREQ(bottommessage.text, "");
    PANEL_addhinttime(1, 0.25f);
    EXPECT_STREQ(bottommessage.text, "A KEY OPENS DOORS");
    EXPECT_EQ(bottommessage.timer, 30.0f);
    EXPECT_EQ(hints[0].id, 2);
    EXPECT_EQ(hints[0].time, 0.0f);
    PANEL_addhinttime(2, 1.0f);
    EXPECT_STREQ(bottommessage.text, "DOORS OPEN");
    EXPECT_EQ(hints[0].id, -1);
}

TEST_F(Panel, FadeFromBlackLastsFiftyOneFrames)
{
    PANEL_startfade(255, -5, 0);
    int frames = 0;
    while (fadelevel != 0 && frames < 100)
    {
        PANEL_drawoverlay(nullptr, 320, 240);
        frames++;
    }
    EXPECT_EQ(frames, 51);
    EXPECT_EQ(fadestep, 0);
    PANEL_drawoverlay(nullptr, 320, 240);
    EXPECT_EQ(fadelevel, 0);
}

// Whatever the fill (empty, full, negative, past the end), the sparkles read only inside their
// mask: exact-size buffers let the address checker see any byte past them.
TEST_F(Panel, SparkleMaskReadsStayInside)
{
    std::vector<unsigned char> nrg(SMASKNRG_BYTES, 1), bar(SMASKBAR_BYTES, 1),
        smallbar(SMASKBAR_SMALL_BYTES, 0);
    smasknrg = nrg.data();
    struct Case
    {
        bool small;
        int full;
    };
    for (const Case& c : {Case{false, 603}, Case{true, 384}})
    {
        smaskbar = c.small ? smallbar.data() : bar.data();
        smaskbarsize = c.small ? SMASKBAR_SMALL_BYTES : SMASKBAR_BYTES;
        for (int f : {0, c.full, c.full + 40, -50})
            for (bool health : {false, true})
            {
                SCOPED_TRACE(testing::Message() << c.small << " " << f << " " << health);
                for (Sparkle& s : sparkles) s.frame = 255;
                srand(3);
                PANEL_barsparkles(c.small, health, f);
                int made = 0;
                for (const Sparkle& s : sparkles)
                {
                    if (s.frame >= PANEL_SPARKLEFRAMES) continue;
                    made++;
                    const int x0 = c.small ? 122 : 10;
                    EXPECT_GE(s.x, f + x0);
                    EXPECT_LE(s.x, f + x0 + 3);
                    EXPECT_GE(s.y, -3);
                    EXPECT_LT(s.y, (c.small ? 64 : 128) - 3);
                }
                EXPECT_EQ(made, c.small ? 20 : 30);
            }
    }
}

// The health target is the followed creature's; a followed slot whose creature has just died (its
// type already 0) or that is empty gives 0.
TEST_F(Panel, HealthTargetOfADyingCreature)
{
    playerno = 1;
    for (int type : {0, -1})
    {
        healthtarget = 55.0f;
        viewer[1].follow = 3;
        cc[3].type = type;
        PANEL_updatehealthtarget();
        EXPECT_EQ(healthtarget, 0.0f) << type;
    }
    healthtarget = 55.0f;
    viewer[1].follow = 0;
    PANEL_updatehealthtarget();
    EXPECT_EQ(healthtarget, 0.0f);
    // A live one: its life over its type's hit points; a type of 0 hit points gives 0.
    viewer[1].follow = 3;
    cc[3].type = 2;
    cc[3].life = 50;
    for (auto [hitpoints, target] : {std::pair{200, 25.0f}, std::pair{0, 0.0f}})
    {
        creaturestatics[2].hitpoints = hitpoints;
        PANEL_updatehealthtarget();
        EXPECT_EQ(healthtarget, target) << hitpoints;
    }
    creaturestatics[2].hitpoints = 0;
    // The shown value moves halfway each frame.
    shownhealth = 40.0f;
    PANEL_updateshownhealth();
    EXPECT_EQ(shownhealth, 20.0f);
}

// The whole overlay from tiny flat bitmaps: half bars, three spell-ring entries, a centre message
// and a half fade, on the software device.
TEST_F(Panel, OverlayGolden)
{
    TestDevice dev(320, 240);
    for (uint32_t& p : dev.pixels) p = 0x406080;
    FlatTexture white(dev.device, 0xFFFFFFFF), mask(dev.device, 0xFF606060), gold(dev.device, 0xFFB08020),
        dark(dev.device, 0xFF302010), red(dev.device, 0xFFA02020), black(dev.device, 0xFF000000);
    FlatTexture icons[3] = {FlatTexture(dev.device, 0xFF2040C0), FlatTexture(dev.device, 0xFF20C040),
                            FlatTexture(dev.device, 0xFFC02040)};
    PanelTextures& t = paneltextures;
    for (int i = 0; i < PANEL_BIGSEGMENTS; i++)
    {
        t.bigbar[i][BAR_FULLMASK] = t.bigbar[i][BAR_EMPTYMASK] = &mask.record;
        t.bigbar[i][BAR_FULL] = &gold.record;
        t.bigbar[i][BAR_EMPTY] = &dark.record;
        t.bigbar[i][BAR_HEALTH] = &red.record;
    }
    t.black = &black.record;
    for (int g = 0; g < 3; g++)
    {
        casticons[g][0] = &mask.record;
        casticons[g][1] = &icons[g].record;
    }
    for (int c : {'P', 'A', 'N', 'E', 'L'}) glyphs[c] = &white.record;

    playerno = 1;
    viewer[1].follow = 1;
    cc[1].type = 1;
    cc[1].life = 50;
    creaturestatics[1].hitpoints = 100;
    healthtarget = shownhealth = 50.0f;
    energytarget = shownenergy = 50.0f;
    pulsephase = 0;
    casts(CAST_SCASTS, 3);
    for (int i = 0; i < 3; i++) PANEL_addspell(i, 1);
    spellring.selected = 1;
    PANEL_layoutrings();
    ringmode = 1;
    PANEL_setcentremessage("PANEL", 0.0f, 16);
    PANEL_startfade(128, 0, 0);

    PDEV_beginscene(dev.device);
    PANEL_drawoverlay(dev.device, 160, 120);
    PDEV_endscene(dev.device);

    paneltextures = PanelTextures{};
    creaturestatics[1].hitpoints = 0;
    for (int c : {'P', 'A', 'N', 'E', 'L'}) glyphs[c] = nullptr;

    const std::string golden = std::string(GW_SOURCE_DIR) + "/tests/golden/panel_overlay.png";
    if (testutil::updategolden())
    {
        ASSERT_TRUE(PPNG_write(golden.c_str(), dev.pixels.data(), 320, 240, 320));
    }
    std::vector<uint32_t> want;
    int w = 0, h = 0;
    ASSERT_TRUE(PPNG_read(golden.c_str(), &want, &w, &h)) << golden;
    ASSERT_EQ(w * h, 320 * 240);
    int differ = 0;
    for (size_t i = 0; i < want.size(); i++) differ += (want[i] & 0xFFFFFF) != (dev.pixels[i] & 0xFFFFFF);
    EXPECT_EQ(differ, 0);
}

// The selected entry's text: count, name and kind at the bottom left for a spell, right-aligned
// for a creature cast; hidden while the ring turns.
TEST_F(Panel, RingTextOfTheSelectedEntry)
{
    TestDevice dev(640, 480);
    FlatTexture white(dev.device, 0xFFFFFFFF);
    for (int c = 32; c <= 126; c++) glyphs[c] = &white.record;
    casts(CAST_SCASTS, 2);
    caststatics[CAST_SCASTS][1].type = 1; // a blast
    casts(CAST_CCASTS, 1);
    PANEL_addspell(0, 2);
    PANEL_addspell(1, 2);
    PANEL_addcreaturecast(0, 1);
    auto lit = [&](int x, int y) { return (dev.pixels[(size_t)(y * 640 + x)] & 0xFFFFFF) == 0xFFFFFF; };
    struct Case
    {
        int mode, selected, turn;
        bool at455, at465, right455;
    };
    for (const Case& c : {Case{1, 0, 0, true, true, false}, Case{1, 1, 0, false, true, false},
                          Case{1, 0, 3, false, false, false}, Case{2, 0, 0, false, false, true}})
    {
        SCOPED_TRACE(testing::Message() << c.mode << c.selected << c.turn);
        std::fill(dev.pixels.begin(), dev.pixels.end(), 0);
        ringmode = c.mode;
        spellring.selected = c.selected;
        spellring.ringturn = c.turn + 1; // the overlay steps it once before the text
        PDEV_beginscene(dev.device);
        PANEL_drawoverlay(dev.device, 320, 240);
        PDEV_endscene(dev.device);
        EXPECT_EQ(lit(10, 455), c.at455);
        EXPECT_EQ(lit(10, 465), c.at465);
        EXPECT_EQ(lit(629, 455), c.right455);
        EXPECT_FALSE(lit(630, 455));
    }
    for (int c = 32; c <= 126; c++) glyphs[c] = nullptr;
}

// A turning ring steps toward rest once a frame, clicking two steps before it and sounding its
// end at rest: here the spell ring from 4 and the creature ring from -6.
TEST_F(Panel, TurningRingsClickNearRestAndSoundTheirEnd)
{
    LoopbackSounds sounds;
    ASSERT_TRUE(sounds.open);
    const std::string click = "data\\panel\\sounds\\iconclik.pcm", end = "data\\panel\\sounds\\iconend.pcm";
    ASSERT_TRUE(sounds.add(click.c_str()));
    ASSERT_TRUE(sounds.add(end.c_str()));
    casts(CAST_SCASTS, 3);
    casts(CAST_CCASTS, 3);
    for (int i = 0; i < 3; i++) PANEL_addspell(i, 1), PANEL_addcreaturecast(i, 1);
    spellring.ringturn = 4;
    creaturering.ringturn = -6;
    TestDevice dev(640, 480);
    const std::vector<std::string> heard[] = {{}, {click}, {}, {click, end}, {}, {end}, {}};
    int frame = 1;
    for (const auto& want : heard)
    {
        PDEV_beginscene(dev.device);
        PANEL_drawoverlay(dev.device, 320, 240);
        PDEV_endscene(dev.device);
        EXPECT_EQ(LoopbackSounds::playing(), want) << "frame " << frame;
        LoopbackSounds::finish();
        frame++;
    }
    EXPECT_EQ(spellring.ringturn, 0);
    EXPECT_EQ(creaturering.ringturn, 0);
}

namespace
{
uint32_t pixelat(const TestDevice& dev, int x, int y)
{
    return dev.pixels[(size_t)(y * dev.target.width + x)] & 0xFFFFFF;
}
int channel(uint32_t rgb, int shift)
{
    return (int)((rgb >> shift) & 0xFF);
}
} // namespace

// The red filter lies over the whole picture, multiplying it, only while the possessed creature's
// type carries the mark of 1.
TEST_F(Panel, RedTintOnlyForAMarkedPossessedType)
{
    TestDevice dev(640, 480);
    FlatTexture red(dev.device, 0xFFFF4040);
    paneltextures.filters[PANEL_REDFILTER] = &red.record;
    playerno = 1;
    viewer[1].follow = 3;
    cc[3].type = 2;
    cc[3].life = 10;
    creaturestatics[2].hitpoints = 10;
    struct Case
    {
        int mark, follow;
        uint32_t want;
    } cases[] = {{1, 3, 0x802020}, {0, 3, 0x808080}, {2, 3, 0x808080}, {1, 0, 0x808080}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << "mark " << k.mark << " follow " << k.follow);
        std::fill(dev.pixels.begin(), dev.pixels.end(), 0x808080u);
        creaturestatics[2].values8to9[1] = k.mark;
        viewer[1].follow = k.follow;
        PDEV_beginscene(dev.device);
        PANEL_drawoverlay(dev.device, 320, 240);
        PDEV_endscene(dev.device);
        for (auto [x, y] : {std::pair{320, 300}, std::pair{5, 470}, std::pair{630, 200}})
        {
            const uint32_t got = pixelat(dev, x, y);
            for (int shift : {0, 8, 16})
                EXPECT_NEAR(channel(got, shift), channel(k.want, shift), 1) << x << "," << y;
        }
    }
    creaturestatics[2].values8to9[1] = 0;
    creaturestatics[2].hitpoints = 0;
    paneltextures = PanelTextures{};
}

// The health bar is drawn in the grey 255 - b - (int)(b x sin(pulse)), b = 126 - (int)target:
// full health is bright, low health darker and throbbing with the pulse.
TEST_F(Panel, HealthBarDarkensAsHealthFalls)
{
    TestDevice dev(640, 480);
    FlatTexture white(dev.device, 0xFFFFFFFF);
    for (int i = 0; i < PANEL_BIGSEGMENTS; i++) paneltextures.bigbar[i][BAR_HEALTH] = &white.record;
    playerno = 1;
    viewer[1].follow = 3;
    cc[3].type = 2;
    creaturestatics[2].hitpoints = 100;
    struct Case
    {
        int life, pulse, grey;
    } cases[] = {
        {100, 0, 229},   // b 26
        {26, 0, 155},    // b 100
        {26, 1024, 56},  // sin 1: 255 - 100 - 100, within one for the table's rounding
        {26, 3072, 254}, // sin -1: 255 - 100 + 100, within one for the table's rounding
        {76, 1024, 156}, // b 50
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << "life " << k.life << " pulse " << k.pulse);
        std::fill(dev.pixels.begin(), dev.pixels.end(), 0u);
        cc[3].life = k.life;
        shownhealth = (float)k.life;
        pulsephase = k.pulse;
        PDEV_beginscene(dev.device);
        PANEL_drawoverlay(dev.device, 320, 240);
        PDEV_endscene(dev.device);
        const uint32_t got = pixelat(dev, 20, 60); // inside the first segment's fill
        EXPECT_NEAR(channel(got, 0), k.grey, 1);
        EXPECT_NEAR(channel(got, 8), k.grey, 1);
        EXPECT_NEAR(channel(got, 16), k.grey, 1);
    }
    pulsephase = 0;
    creaturestatics[2].hitpoints = 0;
    paneltextures = PanelTextures{};
}

// A glow's flare elements lie on the line from the glow through the screen centre: position 0
// on the glow, 1 on the centre, 2 mirrored through it; each channel is dimmed by the glow's depth.
TEST_F(Panel, LensFlaresLieOnTheLineThroughTheCentre)
{
    TestDevice dev(640, 480);
    FlatTexture white(dev.device, 0xFFFFFFFF);
    paneltextures.flares[0] = &white.record;
    nooflensflaresets = 1;
    lensflaresets[0] = FlareSet{};
    lensflaresets[0].noofelements = 4;
    lensflaresets[0].elements[0] = FlareElement{0, 0.0f, 200, 100, 50, 20};
    lensflaresets[0].elements[1] = FlareElement{0, 1.0f, 60, 70, 80, 10};
    lensflaresets[0].elements[2] = FlareElement{0, 2.0f, 120, 30, 5, 16};
    lensflaresets[0].elements[3] = FlareElement{0, 0.5f, 90, 90, 90, 8};
    noofglows = 1;
    glowlist[0] = GlowEntry{100.0f, 140.0f, 10.0f, 0};
    std::fill(dev.pixels.begin(), dev.pixels.end(), 0u);
    PDEV_beginscene(dev.device);
    PANEL_drawoverlay(dev.device, 320, 240);
    PDEV_endscene(dev.device);
    // dx = 220, dy = 100; the dimming is 10 on each channel, raised to 0 below it.
    struct Spot
    {
        int x, y;
        uint32_t want;
    } spots[] = {{100, 140, 0xBE5A28}, // the glow: (190, 90, 40)
                 {320, 240, 0x323C46}, // the centre: (50, 60, 70)
                 {540, 340, 0x6E1400}, // mirrored: (110, 20, 0)
                 {210, 190, 0x505050}, // half-way
                 {100, 340, 0x000000}, {540, 140, 0x000000}, {-1, -1, 0}};
    for (const Spot& s : spots)
    {
        if (s.x < 0) break;
        const uint32_t got = pixelat(dev, s.x, s.y);
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(channel(got, shift), channel(s.want, shift), 1) << s.x << "," << s.y;
    }
    // The element's quad is w x w with its corner w / 2 up-left of the point.
    EXPECT_NE(pixelat(dev, 90, 130), 0u);
    EXPECT_EQ(pixelat(dev, 89, 140), 0u);
    EXPECT_EQ(pixelat(dev, 110, 140), 0u);
    // A glow at depth 250 has every channel dimmed to 0.
    glowlist[0].depth = 250.0f;
    std::fill(dev.pixels.begin(), dev.pixels.end(), 0u);
    PDEV_beginscene(dev.device);
    PANEL_drawoverlay(dev.device, 320, 240);
    PDEV_endscene(dev.device);
    EXPECT_EQ(pixelat(dev, 100, 140), 0u);
    noofglows = 0;
    nooflensflaresets = 0;
    paneltextures = PanelTextures{};
}

// An entry's fade grows by 4 a frame up to 64; an entry other than the selected one is drawn
// in the grey 255 - (dim + 2 x fade), dim 0 on the active ring and 60 on the other.
TEST_F(Panel, RingEntriesFadeAfterTheyAreAdded)
{
    TestDevice dev(640, 480);
    FlatTexture white(dev.device, 0xFFFFFFFF);
    for (int g = 0; g < 2; g++) casticons[g][0] = casticons[g][1] = &white.record;
    casts(CAST_SCASTS, 2);
    PANEL_addspell(0, 1);
    PANEL_addspell(1, 1);
    struct Case
    {
        int frames, mode;
        int fade, grey; // the fade after the frames; the back entry's grey in the last frame
    } cases[] = {
        {1, 1, 4, 255},   {2, 1, 8, 247},   {10, 1, 40, 183}, {16, 1, 64, 135},
        {17, 1, 64, 127}, {30, 1, 64, 127}, {1, 2, 4, 195},   {20, 2, 64, 67},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << k.frames << " frames, ring mode " << k.mode);
        spellring.entries[0].fade = spellring.entries[1].fade = 0;
        spellring.selected = 0;
        ringmode = k.mode;
        for (int f = 0; f < k.frames; f++)
        {
            std::fill(dev.pixels.begin(), dev.pixels.end(), 0u);
            PDEV_beginscene(dev.device);
            PANEL_drawoverlay(dev.device, 320, 240);
            PDEV_endscene(dev.device);
        }
        EXPECT_EQ(spellring.entries[1].fade, k.fade);
        EXPECT_EQ(spellring.entries[0].fade, k.fade) << "the selected entry's fade grows alike";
        // A point of the back icon (drawn first) outside the front one.
        const RingIcon& back = spellring.icons[0];
        const RingIcon& front = spellring.icons[1];
        ASSERT_EQ(back.entry, 1);
        const int x = back.x + back.size - 3, y = back.y + 3;
        ASSERT_FALSE(x >= front.x && x < front.x + front.size && y >= front.y && y < front.y + front.size);
        const uint32_t got = pixelat(dev, x, y);
        EXPECT_NEAR(channel(got, 0), k.grey, 1);
        EXPECT_NEAR(channel(got, 16), k.grey, 1);
        // The selected entry stays at 255 - 2 x dim whatever its fade.
        const uint32_t sel = pixelat(dev, front.x + front.size / 2, front.y + front.size - 3);
        EXPECT_NEAR(channel(sel, 8), k.mode == 1 ? 255 : 135, 1);
    }
    for (auto& pair : casticons) pair[0] = pair[1] = nullptr;
}

// A sparkle lives four frames (its frame grows by 8 to 32); the shown energy moves half-way to
// its target each frame; a pending hint's icon is a 32 x 32 quad at x = 168 + 40 x slot, y 440.
TEST_F(Panel, SparklesEnergyAndHintIcons)
{
    PANEL_addsparkle(10, 10, 0);
    const int first = (int)(std::find_if(std::begin(sparkles), std::end(sparkles),
                                         [](const Sparkle& s) { return s.frame < PANEL_SPARKLEFRAMES; }) -
                            std::begin(sparkles));
    ASSERT_LT(first, PANEL_SPARKLES);
    energytarget = 100.0f;
    shownenergy = 0.0f;
    const int frames[4] = {8, 16, 24, 32};
    const float energy[4] = {50.0f, 75.0f, 87.5f, 93.75f};
    for (int f = 0; f < 4; f++)
    {
        PANEL_drawoverlay(nullptr, 320, 240);
        EXPECT_EQ(sparkles[first].frame, frames[f]) << f;
        EXPECT_FLOAT_EQ(shownenergy, energy[f]) << f;
    }
    PANEL_addsparkle(20, 20, 5);
    EXPECT_EQ(sparkles[first].x, 20) << "a spent sparkle's entry is free again";

    TestDevice dev(640, 480);
    FlatTexture white(dev.device, 0xFFFFFFFF);
    noofequipments = 1;
    equipments[1] = {"key", 0, "A KEY"};
    paneltextures.items[1] = &white.record;
    hints[2] = {1, 0.5f};
    PDEV_beginscene(dev.device);
    PANEL_drawoverlay(dev.device, 320, 240);
    PDEV_endscene(dev.device);
    for (auto [x, y, lit] :
         {std::tuple{248, 440, true}, std::tuple{279, 471, true}, std::tuple{247, 456, false},
          std::tuple{280, 456, false}, std::tuple{260, 439, false}, std::tuple{260, 472, false}})
        EXPECT_EQ((dev.pixels[(size_t)(y * 640 + x)] & 0xFFFFFF) == 0xFFFFFF, lit) << x << "," << y;
    paneltextures = PanelTextures{};
}
