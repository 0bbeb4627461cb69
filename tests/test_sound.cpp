// test_sound.cpp: the sound bank and its platform buffers, measured on OpenAL's loopback device
// (no backend needed), which mixes only when a test renders: the level of a generated tone
// against distance and gain, its placement, its length and restart, the choice of copies and
// names, loading and reloading, the device's start-up lines, and the game's sounds loaded after
// each sample world's loading stages.
#include "render/sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/globals.h"
#include "core/oswin.h"
#include "core/settings.h"
#include "core/viewer.h"
#include "game/start.h"
#include "platform/sound.h"
#include "tests/testutil.h"
#include "world/rooms.h"

namespace fs = std::filesystem;

namespace
{
constexpr int RATE = 22050;

// A 441 Hz sine (50 samples a period) of `bytes` samples, amplitude 100 of 128.
std::vector<uint8_t> tone(int bytes)
{
    std::vector<uint8_t> b((size_t)bytes);
    for (int i = 0; i < bytes; i++)
        b[(size_t)i] = (uint8_t)std::lround(128.0 + 100.0 * std::sin(2.0 * M_PI * i / 50.0));
    return b;
}

void writebytes(const fs::path& p, const std::vector<uint8_t>& b)
{
    fs::create_directories(p.parent_path().empty() ? fs::path(".") : p.parent_path());
    std::ofstream(p, std::ios::binary).write((const char*)b.data(), (std::streamsize)b.size());
}

double rms(const std::vector<int16_t>& s, int channel)
{
    double sum = 0.0;
    size_t n = s.size() / 2;
    for (size_t i = 0; i < n; i++) sum += (double)s[2 * i + channel] * s[2 * i + channel];
    return n ? std::sqrt(sum / (double)n) : 0.0;
}

// The last frame either channel of which is louder than `floor`, or -1.
int lastloud(const std::vector<int16_t>& s, int floor = 1000)
{
    for (int i = (int)s.size() / 2 - 1; i >= 0; i--)
        if (std::abs(s[2 * (size_t)i]) > floor || std::abs(s[2 * (size_t)i + 1]) > floor) return i;
    return -1;
}

// Runs in a temp folder with the loopback device open and an empty bank; the local viewer stands
// at the origin.
class SoundBank : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/gw_sound_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        old = fs::current_path();
        fs::current_path(dir);
        LOG_open("debug.log");
        PSND_closedevice();
        ASSERT_TRUE(PSND_openloopback(RATE));
        SOUNDInitSound(0);
        playerno = 1;
        viewer[playerno] = Viewer{};
        writebytes("tone.pcm", tone(RATE / 2));
    }
    void TearDown() override
    {
        SOUND_closedevice();
        viewer[playerno] = Viewer{};
        LOG_close();
        fs::current_path(old);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    static std::vector<int16_t> render(int frames)
    {
        std::vector<int16_t> out(2 * (size_t)frames);
        PSND_renderloopback(out.data(), frames);
        return out;
    }
    // How many slots hold a playing buffer.
    static int playing()
    {
        int n = 0;
        for (const SoundSlot& s : soundbank) n += s.buffer && PSND_isplaying(s.buffer);
        return n;
    }
    static void placeviewer(float x, float y, float z)
    {
        viewer[playerno].position[0] = x;
        viewer[playerno].position[1] = y;
        viewer[playerno].position[2] = z;
    }

    fs::path dir, old;
};
} // namespace

// ---------------------------------------------------------------------------------------------
// Volume and placement

TEST_F(SoundBank, LevelFollowsDistanceAndGainDownToSilence)
{
    struct Case
    {
        float distance, gain;
        int volume;
    } cases[] = {
        {0, 1.0f, -1},       {80, 1.0f, -1000}, {160, 1.0f, -2000}, {400, 1.0f, -5000},   {480, 1.0f, -6000},
        {800, 1.0f, -10000}, {0, 0.5f, -5000},  {100, 2.0f, -625},  {2000, 1.0f, -10000},
    };
    double reference = 0.0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "distance " << c.distance << " gain " << c.gain);
        SOUNDInitSound(0);
        SOUND_loadsound("tone.pcm");
        ASSERT_NE(soundbank[0].buffer, nullptr);
        // Off to one side and in front (the third argument is z): a 3-4-5 triangle.
        SOUND_playat("tone.pcm", 0, c.distance * 3 / 5, c.distance * 4 / 5, 0.0f, c.gain);
        EXPECT_EQ(PSND_getvolume(soundbank[0].buffer), c.volume);
        std::vector<int16_t> out = render(RATE / 2 + 512);
        double level = rms(out, 0);
        if (c.volume == -1) reference = level;
        ASSERT_GT(reference, 5000.0);
        if (c.volume == -10000)
        {
            EXPECT_LT(level, 2.0) << "silence, give or take the dither";
            continue;
        }
        double db = 20.0 * std::log10(level / reference);
        EXPECT_NEAR(db, (c.volume + 1) / 100.0, 0.5);
    }
}

TEST_F(SoundBank, EveryDirectionRendersTheSameCentredSamples)
{
    placeviewer(100.0f, 50.0f, -30.0f);
    viewer[playerno].angles[2] = 1024;
    struct Where
    {
        const char* name;
        float dx, dy, dz;
    } where[] = {{"left", -200, 0, 0},
                 {"right", 200, 0, 0},
                 {"front", 0, 0, 200},
                 {"back", 0, 0, -200},
                 {"above", 0, 200, 0}};
    std::vector<int16_t> first;
    for (const Where& w : where)
    {
        SCOPED_TRACE(w.name);
        SOUNDInitSound(0);
        SOUND_loadsound("tone.pcm");
        const Viewer& v = viewer[playerno];
        SOUND_playat("tone.pcm", 0, v.position[0] + w.dx, v.position[2] + w.dz, v.position[1] + w.dy, 1.0f);
        EXPECT_EQ(PSND_getvolume(soundbank[0].buffer), -2500);
        std::vector<int16_t> out = render(RATE / 2 + 512);
        ASSERT_GT(rms(out, 0), 500.0);
        // Equal on both channels, and the same in every direction, within OpenAL's dither.
        int worstlr = 0, worstrun = 0;
        for (size_t i = 0; i < out.size(); i += 2) worstlr = std::max(worstlr, std::abs(out[i] - out[i + 1]));
        if (first.empty()) first = out;
        for (size_t i = 0; i < out.size(); i++) worstrun = std::max(worstrun, std::abs(out[i] - first[i]));
        EXPECT_LE(worstlr, 3);
        EXPECT_LE(worstrun, 4);
    }
}

// ---------------------------------------------------------------------------------------------
// Length and restart

TEST_F(SoundBank, BytesPlayTheirLengthOnceAndAReplayStartsOver)
{
    for (int bytes : {RATE / 10, RATE})
    {
        SCOPED_TRACE(bytes);
        SOUNDInitSound(0);
        writebytes("length.pcm", tone(bytes));
        SOUND_loadsound("length.pcm");
        SOUND_play("length.pcm");
        EXPECT_EQ(playing(), 1);
        std::vector<int16_t> out = render(3 * bytes);
        EXPECT_NEAR(lastloud(out), bytes, 80);
        EXPECT_EQ(playing(), 0) << "played once, not looped";

        // Half-way through, the same slot again: it starts over, one copy only.
        SOUND_play("length.pcm");
        render(bytes / 2);
        SOUND_playslot(0, -1);
        EXPECT_EQ(playing(), 1);
        std::vector<int16_t> rest = render(2 * bytes);
        EXPECT_NEAR(lastloud(rest), bytes, 80) << "a whole length after the replay";
    }
}

// ---------------------------------------------------------------------------------------------
// Copies and names

TEST_F(SoundBank, FiveBusyCopiesRestartTheQuietestOnlyForALouderPlay)
{
    for (int i = 0; i < 5; i++) SOUND_loadsound("tone.pcm");
    // The loopback device mixes only when rendered, so each copy stays busy.
    for (float d : {0.0f, 80.0f, 160.0f, 240.0f, 320.0f}) SOUND_playat("tone.pcm", 0, d, 0, 0, 1.0f);
    ASSERT_EQ(playing(), 5);
    auto volumes = []
    {
        std::vector<int> v;
        for (int i = 0; i < 5; i++) v.push_back(PSND_getvolume(soundbank[i].buffer));
        return v;
    };
    const std::vector<int> busy = {-1, -1000, -2000, -3000, -4000};
    ASSERT_EQ(volumes(), busy);

    struct Case
    {
        const char* what;
        float distance;
        int nointerrupt;
        std::vector<int> after;
    } cases[] = {
        {"quieter than the quietest copy: nothing", 400, 0, busy},
        {"as quiet as the quietest copy: nothing", 320, 0, busy},
        {"never interrupting: nothing", 0, 1, busy},
        {"louder: the quietest copy restarts", 40, 0, {-1, -1000, -2000, -3000, -500}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.nointerrupt)
            SOUND_playatifidle("tone.pcm", 0, c.distance, 0, 0, 1.0f);
        else
            SOUND_playat("tone.pcm", 0, c.distance, 0, 0, 1.0f);
        EXPECT_EQ(volumes(), c.after);
        EXPECT_EQ(playing(), 5);
    }
    // Of equally quiet copies the first restarts.
    SOUND_playslot(1, -4000);
    SOUND_playslot(3, -4000);
    SOUND_playat("tone.pcm", 0, 0, 0, 0, 1.0f);
    const std::vector<int> equal = {-1, -1, -2000, -4000, -500};
    EXPECT_EQ(volumes(), equal);
    // A full-volume play never interrupts: with every copy busy it plays nothing, and reads no
    // slot outside the bank.
    SOUND_play("tone.pcm");
    EXPECT_EQ(volumes(), equal);
    EXPECT_EQ(playing(), 5);
}

TEST_F(SoundBank, NearPlayReachesFourHundredUnits)
{
    SOUND_loadsound("tone.pcm");
    SOUND_playnear("tone.pcm", 401.0f, 0, 0);
    EXPECT_EQ(playing(), 0);
    SOUND_playnear("tone.pcm", 0, 0, 400.0f);
    EXPECT_EQ(playing(), 1);
    EXPECT_EQ(PSND_getvolume(soundbank[0].buffer), -10000);
    EXPECT_LT(rms(render(RATE / 2), 0), 2.0) << "started, but silent";
    // It never interrupts.
    SOUND_playslot(0, -5000);
    SOUND_playnear("tone.pcm", 0, 0, 0);
    EXPECT_EQ(PSND_getvolume(soundbank[0].buffer), -5000);
}

TEST_F(SoundBank, NamesMatchIgnoringCaseAndPastTheSixtyThirdCharacter)
{
    // A file whose name is longer than a slot keeps: the slot holds its first 63 characters.
    const std::string longname = "data\\sounds\\" + std::string(60, 'a') + ".pcm";
    writebytes("data/sounds/" + std::string(60, 'a') + ".pcm", tone(RATE / 10));
    writebytes("data/sounds/tone.pcm", tone(RATE / 10));
    SOUND_loadsound(longname.c_str());
    SOUND_loadsound("data\\sounds\\Tone.pcm");
    ASSERT_NE(soundbank[0].buffer, nullptr);
    ASSERT_NE(soundbank[1].buffer, nullptr);
    EXPECT_EQ(std::strlen(soundbank[0].name), 63u);
    std::string within = longname;
    within[40] = 'b';

    struct Case
    {
        std::string name;
        int slot; // the slot that starts, -1 none
    } cases[] = {
        {"DATA\\SOUNDS\\TONE.PCM", 1},
        {"data\\sounds\\tone.pcm", 1},
        {"data\\sounds\\tone.pc", -1},
        {"data\\sounds\\tone.pcmx", -1},
        {longname, 0},
        {longname.substr(0, 63), 0},
        {longname.substr(0, 63) + "XYZ", 0},
        {within, -1},
        {"nosuch.pcm", -1},
        {"", -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        render(RATE / 5); // every copy ends
        ASSERT_EQ(playing(), 0);
        SOUND_play(c.name.c_str());
        EXPECT_EQ(playing(), c.slot >= 0 ? 1 : 0);
        if (c.slot >= 0)
        {
            EXPECT_TRUE(PSND_isplaying(soundbank[c.slot].buffer));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Loading

TEST_F(SoundBank, MissingOrEmptyFilesLeaveTheirSlotFreeForTheNextLoad)
{
    writebytes("empty.pcm", {});
    for (const char* bad : {"missing.pcm", "empty.pcm"})
    {
        SCOPED_TRACE(bad);
        SOUNDInitSound(0);
        SOUND_loadsound(bad);
        EXPECT_STREQ(soundbank[0].name, bad) << "the slot keeps the name";
        EXPECT_EQ(soundbank[0].buffer, nullptr);
        EXPECT_EQ(SOUND_findfreeslot(), 0);
        SOUND_play(bad);
        EXPECT_EQ(playing(), 0);
        SOUND_loadsound("tone.pcm");
        EXPECT_STREQ(soundbank[0].name, "tone.pcm");
        EXPECT_NE(soundbank[0].buffer, nullptr);
        EXPECT_EQ(SOUND_findfreeslot(), 1);
    }
}

TEST_F(SoundBank, AFullBankLoadsNothingMoreAndTheNextLevelLoadsAgain)
{
    writebytes("other.pcm", tone(100));
    for (int level = 0; level < 3; level++)
    {
        SCOPED_TRACE(level);
        SOUNDInitSound(0);
        for (int i = 0; i < SOUND_MAXSLOTS; i++) SOUND_loadsound("tone.pcm");
        // Every voice is taken by this level's copies: the emptied slots' buffers were released.
        for (const SoundSlot& s : soundbank) ASSERT_NE(s.buffer, nullptr);
        EXPECT_EQ(SOUND_findfreeslot(), -1);
        SOUND_loadsound("other.pcm");
        for (const SoundSlot& s : soundbank) EXPECT_STREQ(s.name, "tone.pcm");
        // All of them can play at once.
        for (int i = 0; i < SOUND_MAXSLOTS; i++) SOUND_play("tone.pcm");
        EXPECT_EQ(playing(), SOUND_MAXSLOTS);
    }
    SOUNDInitSound(0);
    for (const SoundSlot& s : soundbank)
    {
        EXPECT_EQ(s.buffer, nullptr);
        EXPECT_EQ(s.name[0], 0);
    }
    SOUND_play("tone.pcm");
    EXPECT_EQ(playing(), 0) << "nothing of the last level plays";
}

TEST_F(SoundBank, FillRestoresALostBufferAndPlaysTheFile)
{
    FILE* f = std::fopen("tone.pcm", "rb");
    ASSERT_NE(f, nullptr);
    PsndBuffer* b = PSND_createbuffer(1, PSND_FREQUENCY, 8, RATE / 2);
    ASSERT_NE(b, nullptr);
    PSND_marklost(b);
    EXPECT_EQ(PSND_play(b), PSND_ERR_BUFFERLOST) << "a lost buffer is not restored by playing";
    EXPECT_EQ(SOUND_fillbuffer(b, f, RATE / 2), 1);
    std::fclose(f);
    soundbank[0].buffer = b;
    std::snprintf(soundbank[0].name, sizeof soundbank[0].name, "restored");
    SOUND_play("restored");
    std::vector<int16_t> out = render(RATE);
    EXPECT_GT(rms(out, 0), 3000.0);
    EXPECT_NEAR(lastloud(out), RATE / 2, 80);
}

TEST_F(SoundBank, BuffersTakeOnlyTheOneFormat)
{
    struct Case
    {
        int channels, frequency, bits, bytes;
        bool made;
    } cases[] = {
        {1, 22050, 8, 1, true},     {1, 22050, 8, PSND_MAXBYTES + 1, false},
        {1, 22050, 8, 0, false},    {1, 22050, 8, -5, false},
        {2, 22050, 8, 100, false},  {1, 44100, 8, 100, false},
        {1, 22050, 16, 100, false},
    };
    for (const Case& c : cases)
    {
        PsndBuffer* b = PSND_createbuffer(c.channels, c.frequency, c.bits, c.bytes);
        EXPECT_EQ(b != nullptr, c.made)
            << c.channels << " " << c.frequency << " " << c.bits << " " << c.bytes;
        PSND_releasebuffer(b);
    }
    // Volumes outside 0 to -10,000 are refused and the last one set reads back.
    PsndBuffer* b = PSND_createbuffer(1, PSND_FREQUENCY, 8, 100);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(PSND_getvolume(b), 0);
    EXPECT_EQ(PSND_setvolume(b, -1234), PSND_OK);
    EXPECT_EQ(PSND_setvolume(b, 1), PSND_ERR_INVALIDARG);
    EXPECT_EQ(PSND_setvolume(b, -10001), PSND_ERR_INVALIDARG);
    EXPECT_EQ(PSND_getvolume(b), -1234);
    PSND_releasebuffer(b);
}

TEST_F(SoundBank, WithoutADeviceLoadsLeaveSlotsEmptyAndPlaysDoNothing)
{
    SOUND_closedevice();
    SOUND_loadsound("tone.pcm");
    EXPECT_STREQ(soundbank[0].name, "tone.pcm");
    EXPECT_EQ(soundbank[0].buffer, nullptr);
    SOUND_play("tone.pcm");
    SOUND_playat("tone.pcm", 0, 0, 0, 0, 1.0f);
    SOUND_playslot(0, 0);
    SOUND_playslot(-1, 0);
    SOUND_playslot(SOUND_MAXSLOTS, 0);
}

// ---------------------------------------------------------------------------------------------
// The device

TEST_F(SoundBank, StartUpOpensTheDefaultDeviceOnceWithItsTwoLines)
{
    // An open device answers at once and logs nothing.
    EXPECT_EQ(Initdirectsound(1), 16);
    EXPECT_EQ(testutil::readfile("debug.log"), "");
    // The tests run on the null backend ("No Output").
    SOUND_closedevice();
    EXPECT_EQ(Initdirectsound(1), 16);
    EXPECT_EQ(testutil::readfile("debug.log"), "\ncool coop for sound\n primary sound ok");
    EXPECT_EQ(Initdirectsound(1), 16);
    EXPECT_EQ(testutil::readfile("debug.log"), "\ncool coop for sound\n primary sound ok");
    // The null device mixes in real time; its 256 voices play at once all the same.
    for (int i = 0; i < SOUND_MAXSLOTS; i++) SOUND_loadsound("tone.pcm");
    for (int i = 0; i < SOUND_MAXSLOTS; i++) SOUND_play("tone.pcm");
    EXPECT_EQ(playing(), SOUND_MAXSLOTS);
}

// ---------------------------------------------------------------------------------------------
// The game's sounds in the sample content

namespace
{
class SampleSounds : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/gw_sounds_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        fs::copy(GW_CONTENT_DIR, dir, fs::copy_options::recursive);
        old = fs::current_path();
        fs::current_path(dir);
        LOG_open("debug.log");
        std::snprintf(savedworld, sizeof savedworld, "%s", worldname);
        START_setgamedefaults();
        PSND_closedevice();
        ASSERT_TRUE(PSND_openloopback(RATE));
    }
    void TearDown() override
    {
        SOUND_closedevice();
        std::snprintf(worldname, sizeof worldname, "%s", savedworld);
        noofroommeshes = 0;
        noofrooms = 0;
        currentscreen = 0;
        nextscreen = 0;
        LOG_close();
        fs::current_path(old);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir, old;
    char savedworld[64] = {};
};
} // namespace

TEST_F(SampleSounds, EveryWorldsLoadingStagesFillTheNamedSlotsInOrder)
{
    std::vector<std::string> expected = {"parso",    "bodexp",    "here",       "tovstk8",
                                         "rockstep", "woodfoot",  "stonefoot",  "hardfoot1",
                                         "icefoot1", "hardfoot3", "squelchfoot"};
    for (int copy = 0; copy < 5; copy++)
        for (const char* n : {"chestbt", "cheer1", "roar4", "throw4"}) expected.push_back(n);
    for (int i = 1; i <= 8; i++) expected.push_back("ambient" + std::to_string(i));
    // The sample creature types: the player character's animation sounds (but "none"), its list
    // and its two sounds; then the walker's animation sounds and two sounds.
    for (const char* n :
         {"throw4", "chestbt", "chestbt", "throw4", "throw4", "cheer1", "cheer1", "throw4", "roar4", "cheer1",
          "bodexp", "chestbt", "roar4", "roar4", "throw4", "throw4", "throw4", "bodexp", "chestbt"})
        expected.push_back(n);
    // The third type of each world, OLDMOGALATH's flyer and GORIKA's guard, has the walker's
    // animations and sounds.
    const std::vector<std::string> third = {"roar4",  "roar4",  "throw4", "throw4",
                                            "throw4", "bodexp", "chestbt"};
    // The sample blast types that name a sound: the bolt and its burst ("none" loads nothing),
    // and the two sample cursor types, the light and the waypoint marker.
    // Then the thunder that follows a lightning flash.
    const std::vector<std::string> blasts = {"throw4", "bodexp", "here", "here", "thunder"};
    const std::vector<std::string> common = expected;

    for (const char* world : {"OLDMOGALATH", "GORIKA"})
    {
        SCOPED_TRACE(world);
        expected = common;
        expected.insert(expected.end(), third.begin(), third.end());
        expected.insert(expected.end(), blasts.begin(), blasts.end());
        for (std::string& n : expected) n = "data\\sounds\\" + n + ".pcm";
        std::snprintf(worldname, sizeof worldname, "%s", world);
        START_InitLevelA();
        START_InitLevelB();
        START_InitLevelC();
        START_InitLevelD();
        OSWIN_InitLevel();
        SOUNDInitSound(1);
        SOUNDGAME_loadsounds();
        for (size_t i = 0; i < expected.size(); i++)
        {
            EXPECT_EQ(soundbank[i].name, expected[i]) << "slot " << i;
            EXPECT_NE(soundbank[i].buffer, nullptr) << expected[i];
        }
        EXPECT_EQ(SOUND_findfreeslot(), (int)expected.size());
        for (int i = 0; i < SOUND_NOOFAMBIENT; i++)
            EXPECT_EQ(ambientsounds[i], "data\\sounds\\ambient" + std::to_string(i + 1) + ".pcm");
        GAME_freelevel();
    }
}
