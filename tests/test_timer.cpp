// Tests of the game clock, the movement directions and the pixel row converters.
#include "core/timer.h"
#include "core/maths.h"
#include "core/mesh.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

// Runs each clock test from a known state. The clock lives in globals: a test writes apptime in
// seconds, calls TIMER_tick(), then reads frameticks, the whole hundredths handed to this frame,
// and tickfraction, the rest of the frame's interval.
class Clock : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        MATHS_buildsintable();
        TIMER_reset();
        apptime = 0.0f;
    }
    void TearDown() override
    {
        // The globals outlive the fixture, so a late apptime left here would reach tests that do
        // not use it.
        TIMER_reset();
        apptime = 0.0f;
    }
};

TEST_F(Clock, TickRows)
{
    // First call after start: the whole application time is one interval.
    apptime = 12.5f;
    TIMER_tick();
    EXPECT_EQ(frameticks, 1250.0f);
    EXPECT_EQ(tickfraction, 0.0f);

    // Two calls in the same millisecond hand out nothing.
    TIMER_tick();
    EXPECT_EQ(frameticks, 0.0f);
    EXPECT_EQ(tickfraction, 0.0f);
    EXPECT_EQ(TIMER_scale(25.0f), 0.0);

    // A steady 1.5 hundredths a frame: 1, 2, 1, 2 ... and each frame's ticks plus fraction is 1.5.
    TIMER_reset();
    apptime = 0.0f;
    TIMER_tick();
    for (int frame = 1; frame <= 40; frame++)
    {
        apptime = (float)(frame * 0.015);
        TIMER_tick();
        // At frame 1, 1.5 hundredths have passed and 1 is handed out; at frame 2, 3 have passed
        // and the 2 still owed follow. The fraction is then -0.5, so tickfraction can be negative.
        EXPECT_EQ(frameticks, frame % 2 ? 1.0f : 2.0f) << "frame " << frame;
        EXPECT_NEAR(frameticks + tickfraction, 1.5f, 1e-3f) << "frame " << frame;
    }
}

TEST_F(Clock, TicksAddUpToTheElapsedTimeAtAnyFrameRate)
{
    struct Case
    {
        double interval; // seconds per frame
        int frames;
    } cases[] = {
        {0.0333, 300}, // a steady 3.33 hundredths
        {1.0 / 60, 600},
        {0.004, 1000}, // 250 frames a second: whole ticks still advance
        {0.25, 40},
    };
    for (const Case& c : cases)
    {
        TIMER_reset();
        apptime = 0.0f;
        // This tick at time 0 uses up the first call after the reset, so frame 1 measures an
        // ordinary interval.
        TIMER_tick();
        double sum = 0.0, scaled = 0.0;
        for (int frame = 1; frame <= c.frames; frame++)
        {
            apptime = (float)(frame * c.interval);
            TIMER_tick();
            sum += frameticks;
            scaled += TIMER_scale(1.0f);
            EXPECT_NEAR(frameticks + tickfraction, c.interval * 100, 1e-3) << c.interval;
            EXPECT_EQ(frameticks, std::floor(frameticks));
        }
        double elapsed = c.frames * c.interval * 100;
        // At 0.4 hundredths a frame the ticks start 0, 0, 1 and come to about 400 after 1000
        // frames. The tolerance covers a tick still owed when the float time falls just short of a
        // whole hundredth; the next check forbids running ahead of the elapsed time.
        EXPECT_NEAR(sum, std::floor(elapsed + 1e-6), 1.0) << c.interval;
        EXPECT_GE(elapsed - sum, -1e-3) << c.interval;
        // One unit per 1/30 second comes to 30 units a second whatever the frame rate.
        EXPECT_NEAR(scaled, c.frames * c.interval * 30, 0.05) << c.interval;
    }

    // A steady 3.33: ticks run 3, 3, 3, 4 ... in the first frames.
    TIMER_reset();
    apptime = 0.0f;
    TIMER_tick();
    // The elapsed hundredths are 3.33, 6.66, 9.99, 13.32, 16.65, 19.98 and 23.31; each entry is
    // the step between their whole parts.
    const float expected[] = {3, 3, 3, 4, 3, 3, 4};
    for (int frame = 1; frame <= 7; frame++)
    {
        apptime = (float)(frame * 0.0333);
        TIMER_tick();
        EXPECT_EQ(frameticks, expected[frame - 1]) << "frame " << frame;
    }
}

TEST_F(Clock, ScaleIsThisFramesShareOfAThirtiethOfASecond)
{
    frameticks = 3.0f;
    tickfraction = 0.33f;
    // 3.33 hundredths are 0.0333 s, or 0.999 of a thirtieth, and ten times that is 9.99. Without
    // the fraction it would be 9.
    EXPECT_NEAR(TIMER_scale(10.0f), 9.99, 1e-5);
    frameticks = 0.0f;
    tickfraction = 0.0f;
    EXPECT_EQ(TIMER_scale(10.0f), 0.0);
}

// Angles count 4096 to a turn; entry 2 is the yaw, entry 1 the pitch. Yaw 1024 turns +z to -x, and
// 5120 is the same angle one turn on. The 7 in entry 0 must not alter the direction.
TEST_F(Clock, MovementDirections)
{
    struct Case
    {
        int triple[3];
        float out[3];
    } cases[] = {
        {{0, 0, 0}, {0, 0, 1}},     {{0, 0, 1024}, {-1, 0, 0}}, {{0, 0, 5120}, {-1, 0, 0}},
        {{0, 0, -1024}, {1, 0, 0}}, {{0, 1024, 0}, {0, 1, 0}},  {{0, -1024, 0}, {0, -1, 0}},
        {{7, 0, 2048}, {0, 0, -1}},
    };
    const float zero[3] = {0, 0, 0};
    for (const Case& c : cases)
    {
        float out[3];
        MOVE_angledirection(c.triple, 1.0f, 0.0f, out, zero);
        for (int i = 0; i < 3; i++) EXPECT_NEAR(out[i], c.out[i], 1e-5f) << c.triple[1] << " " << c.triple[2];
        if (c.triple[1] == 0)
        {
            float y[3];
            MOVE_yawdirection(c.triple, y);
            for (int i = 0; i < 3; i++) EXPECT_NEAR(y[i], c.out[i], 1e-5f) << c.triple[2];
        }
    }

    // Both weights bend the facing toward v; v itself is left alone.
    int triple[3] = {0, 0, 0};
    float v[3] = {5, 0, 0}, out[3];
    // v is brought to unit length before it is weighed: (0, 0, 1) + (1, 0, 0) gives 0.7071 on both
    // axes, while the raw 5 would give about 0.98 on x.
    MOVE_angledirection(triple, 1.0f, 1.0f, out, v);
    EXPECT_NEAR(out[0], 0.70710677f, 1e-5f);
    EXPECT_NEAR(out[2], 0.70710677f, 1e-5f);
    EXPECT_EQ(v[0], 5.0f);

    float a[3] = {2, 0, 0};
    const float b[3] = {0, 0, 3};
    // The result replaces a. With both inputs at unit length the sum is (1, 0, 3), which
    // normalises to about 0.316 and 0.949.
    MOVE_blenddirections(3.0f, 1.0f, a, b); // b weighs three times a
    EXPECT_NEAR(a[0], 1.0f / std::sqrt(10.0f), 1e-5f);
    EXPECT_NEAR(a[2], 3.0f / std::sqrt(10.0f), 1e-5f);
}

// A word keeps the top 5 bits of red, 6 of green and 5 of blue: 0x08, 0x04, 0x08 just survive as
// 0x0821, while 0x07, 0x03, 0x07 vanish. The way back leaves the lost bits zero.
TEST(Pixels, RowConversions)
{
    struct Case
    {
        uint8_t rgbx[4];
        uint16_t word;
        uint8_t back[3];
    } cases[] = {
        {{255, 255, 255, 9}, 0xFFFF, {0xF8, 0xFC, 0xF8}}, {{0x08, 0x04, 0x08, 0}, 0x0821, {0x08, 0x04, 0x08}},
        {{0x07, 0x03, 0x07, 0}, 0x0000, {0, 0, 0}},       {{0xFF, 0, 0, 0}, 0xF800, {0xF8, 0, 0}},
        {{0, 0xFF, 0, 0}, 0x07E0, {0, 0xFC, 0}},          {{0, 0, 0xFF, 0}, 0x001F, {0, 0, 0xF8}},
    };
    std::vector<uint8_t> src, dst;
    for (const Case& c : cases) src.insert(src.end(), c.rgbx, c.rgbx + 4);
    const int n = (int)(sizeof cases / sizeof cases[0]);
    // One element past n holds a marker, here and in dst, so a converter that writes beyond its
    // count is caught below.
    std::vector<uint16_t> words(n + 1, 0xABCD);
    PIXEL_rgbxto565(src.data(), words.data(), n);
    dst.assign(4 * (n + 1), 0x5A);
    PIXEL_565torgbx(words.data(), dst.data(), n);
    for (int i = 0; i < n; i++)
    {
        EXPECT_EQ(words[i], cases[i].word) << i;
        EXPECT_EQ(dst[4 * i], cases[i].back[0]) << i;
        EXPECT_EQ(dst[4 * i + 1], cases[i].back[1]) << i;
        EXPECT_EQ(dst[4 * i + 2], cases[i].back[2]) << i;
        EXPECT_EQ(dst[4 * i + 3], 0x5A) << "fourth byte kept";
    }
    EXPECT_EQ(words[n], 0xABCD);
    EXPECT_EQ(dst[4 * n], 0x5A);
}

TEST(Placement, ClearingZeroesOnlyTheOrigin)
{
    static Mesh mesh;
    mesh.origin = Float3{1, 2, 3};
    MSH_clearplacement(&mesh);
    EXPECT_EQ(mesh.origin.x, 0.0f);
    EXPECT_EQ(mesh.origin.y, 0.0f);
    EXPECT_EQ(mesh.origin.z, 0.0f);
    // A null mesh must be accepted; this call passes by returning.
    MSH_clearplacement(nullptr);
}
