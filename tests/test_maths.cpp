// Tests of the sine table, rotations, normalisation, the segment-triangle test, heading angles
// and the projection.
#include "core/maths.h"
#include "game/camera.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

// Checks the maths routines against values worked out by hand or taken from the standard library,
// mostly as tables of literal cases run in a loop. The fixture builds the sine table before each
// test and sets the global fov back to 384 afterwards, since the projection test changes it.
// Angles are integers or floats in 4096ths of a turn, so 1024 is a quarter turn. Rounded results
// are compared within a tolerance, while exact comparison is kept for integers and for values that
// must be clamped, zeroed or left alone.
class Maths : public ::testing::Test
{
  protected:
    void SetUp() override { MATHS_buildsintable(); }
    void TearDown() override { fov = 384.0f; }
};

// The checks are non-fatal, so one call can report all three components. A tolerance of 0 demands
// equality, and a NaN component fails at any tolerance.
static void expectvec(const float* v, float x, float y, float z, float tol, const char* what)
{
    EXPECT_NEAR(v[0], x, tol) << what;
    EXPECT_NEAR(v[1], y, tol) << what;
    EXPECT_NEAR(v[2], z, tol) << what;
}

TEST_F(Maths, SineTableValues)
{
    EXPECT_EQ(sintab[0], 0.0f);
    // The entry for a full turn must be exactly zero, although a computed sine of 2 pi in floating
    // point is not. The half-turn entry below is allowed a rounding error.
    EXPECT_EQ(sintab[4096], 0.0f);
    EXPECT_FLOAT_EQ(sintab[1024], 1.0f);
    EXPECT_FLOAT_EQ(sintab[3072], -1.0f);
    EXPECT_NEAR(sintab[2048], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(sintab[512], 0.70710677f);
    EXPECT_NEAR(sintab[341], std::sin(341 * 2 * 3.14159265358979 / 4096), 1e-7);
    // 4096ths of a turn.
    auto sine = [](int a) { return (float)std::sin(a * 2 * 3.14159265358979 / 4096); };
    auto cosine = [](int a) { return (float)std::cos(a * 2 * 3.14159265358979 / 4096); };
    // The table runs on past one turn: 5119 is 4095 + 1024, the index a quarter turn ahead of the
    // last angle, and must equal entry 1023.
    EXPECT_NEAR(sintab[5119], sine(1023), 1e-6);
    EXPECT_NEAR(sintab[4096 + 700], sine(700), 1e-6);
    // Sine and cosine of any angle, reduced to a turn.
    const struct
    {
        int angle;
        float sin, cos;
    } angles[] = {
        {0, 0, 1},
        {-1024, -1, 0},
        {-1, sine(-1), cosine(-1)},
        {4096 * 7 + 5, sine(5), cosine(5)},
        {700, sine(700), cosine(700)},
        {-4096 * 3 - 2500, sine(-2500), cosine(-2500)},
        {3000, sine(3000), cosine(3000)},
    };
    // Reduction must work for negative angles and for several turns: 4096 * 7 + 5 acts as 5, and
    // -4096 * 3 - 2500 is the same direction as 1596.
    for (const auto& a : angles)
    {
        EXPECT_NEAR(MATHS_sin(a.angle), a.sin, 1e-6) << a.angle;
        EXPECT_NEAR(MATHS_cos(a.angle), a.cos, 1e-6) << a.angle;
    }
    // A plain % would leave -1 as it is; the wrapped result has to lie in 0 to 4095 to serve as a
    // table index.
    EXPECT_EQ(MATHS_wrapangle(-1), 4095);
    EXPECT_EQ(MATHS_wrapangle(5120), 1024);
}

// With pitch in element 1 and yaw in element 2, a yaw of 1024 turns +z to -x and a pitch of 1024
// turns +z to +y.
TEST_F(Maths, RotationsTurnAxesAsTheGameExpects)
{
    struct Case
    {
        int triple[3];
        float in[3];
        float out[3];
    } cases[] = {
        {{0, 0, 0}, {0, 0, 1}, {0, 0, 1}},        {{0, 0, 1024}, {0, 0, 1}, {-1, 0, 0}},
        {{0, 0, 2048}, {0, 0, 1}, {0, 0, -1}},    {{0, 0, -1024}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 5120}, {0, 0, 1}, {-1, 0, 0}},    {{0, 1024, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, -1024, 0}, {0, 0, 1}, {0, -1, 0}},   {{1024, 0, 0}, {1, 0, 0}, {0, -1, 0}},
        {{0, 1024, 1024}, {0, 0, 1}, {-1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        float out[3];
        MATHS_rotatevector(out, c.in, c.triple);
        char what[64];
        snprintf(what, sizeof what, "(%d, %d, %d)", c.triple[0], c.triple[1], c.triple[2]);
        expectvec(out, c.out[0], c.out[1], c.out[2], 1e-6f, what);
    }
    // The two orders differ once pitch and yaw are both set.
    int triple[3] = {0, 1024, 1024};
    // MATHS_rotatevector yaws first, so +z goes to -x and the pitch leaves it there. The yxz
    // matrix pitches first, so +z goes to +y, which the yaw cannot move.
    float m[3][3];
    float v[3] = {0, 0, 1};
    MATHS_rotmatrixyxz(m, triple);
    MATHS_matrixvector(v, m);
    expectvec(v, 0, 1, 0, 1e-6f, "yxz");
}

TEST_F(Maths, AdvancingMovesAlongTheFacing)
{
    int triple[3] = {0, 0, 1024};
    float p[3] = {1, 2, 3};
    MATHS_advancepoint(triple, 10.0f, p);
    expectvec(p, -9, 2, 3, 1e-5f, "point yaw 1024");

    // Pitch has to be applied before yaw here: straight up stays up whatever the yaw. In the other
    // order the yaw of 3072 would send the point along +x.
    int up[3] = {0, 1024, 3072};
    float q[3] = {0, 0, 0};
    MATHS_advancepoint(up, 2.0f, q);
    expectvec(q, 0, 2, 0, 1e-5f, "point pitched up");

    Viewer v{};
    v.angles[2] = -1024;
    v.position[0] = 5;
    MATHS_advanceviewer(&v, 3.0f);
    expectvec(v.position, 8, 0, 0, 1e-5f, "viewer negative yaw");
}

// A vector of zero length has no direction, so each variant must hand back zeros instead of
// dividing by zero.
TEST_F(Maths, NormalisingNeverGivesNaN)
{
    float z[3] = {0, 0, 0};
    MATHS_normalise(z);
    expectvec(z, 0, 0, 0, 0, "normalise zero");
    float c[3] = {0, 0, 0};
    MATHS_normaliseclamped(c);
    expectvec(c, 0, 0, 0, 0, "clamped zero");
    float l[3] = {0, 0, 0};
    MATHS_normalisel1(l);
    expectvec(l, 0, 0, 0, 0, "l1 zero");
    double d[3] = {0, 0, 0};
    MATHS_normalisedouble(d);
    EXPECT_EQ(d[0], 0.0);

    // The clamped variant does not stretch tiny vectors to unit length: 0.0001 becomes 0.1, as if
    // divided by a length held to at least 0.001.
    float small[3] = {0.0001f, 0, 0};
    MATHS_normaliseclamped(small);
    expectvec(small, 0.1f, 0, 0, 1e-6f, "clamped small");
    float big[3] = {5, 0, 0};
    MATHS_normaliseclamped(big);
    EXPECT_EQ(big[0], 1.0f);
    // True division gives about -0.999994 here, so the exact -1 requires a component this close to
    // one to be snapped.
    float near[3] = {-3, 0.01f, 0};
    MATHS_normaliseclamped(near);
    EXPECT_EQ(near[0], -1.0f);
    // The divisor is the sum of absolute values, 1 + 2 + 1 = 4, not the Euclidean length.
    float l1[3] = {1, -2, 1};
    MATHS_normalisel1(l1);
    expectvec(l1, 0.25f, -0.5f, 0.25f, 1e-7f, "l1");

    // Multiplying by the true root turns the check into a relative error, so one tolerance suits
    // both small and large inputs.
    for (float x : {0.01f, 0.5f, 1.0f, 2.0f, 1000.0f, 123456.0f})
        EXPECT_NEAR(MATHS_fastinvsqrt(x) * sqrtf(x), 1.0f, 1e-5f) << x;

    float tri[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    float n[3];
    MATHS_facenormal(n, tri);
    expectvec(n, 0, 0, 1, 1e-5f, "face normal");
    // Collinear corners have a zero cross product. n still holds the previous normal, so the zeros
    // must really be written.
    float flat[9] = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    MATHS_facenormal(n, flat);
    expectvec(n, 0, 0, 0, 0, "degenerate face normal");
}

TEST_F(Maths, SegmentTriangleCases)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float A[3] = {0, 0, 0}, B[3] = {10, 0, 0}, C[3] = {0, 10, 0};
    struct Case
    {
        const char* what;
        float p[3], q[3];
        int result;
        // The hit point is filled in whenever the segment's line crosses the plane, even if the
        // result is 0. Callers must therefore test the result before using it; for parallel,
        // zero-length and NaN input the buffer stays untouched.
        bool hitwritten;
        float hit[3];
    } cases[] = {
        {"parallel above", {1, 1, 1}, {5, 1, 1}, 0, false, {}},
        {"in the plane", {1, 1, 0}, {2, 2, 0}, 0, false, {}},
        {"zero length", {2, 2, 1}, {2, 2, 1}, 0, false, {}},
        {"through inside", {2, 2, -1}, {2, 2, 1}, 1, true, {2, 2, 0}},
        {"start on the face (t = 0)", {2, 2, 0}, {2, 2, 5}, 1, true, {2, 2, 0}},
        {"end on the face (t = 1)", {2, 2, 5}, {2, 2, 0}, 1, true, {2, 2, 0}},
        {"stops short (t > 1)", {2, 2, 5}, {2, 2, 0.01f}, 0, true, {2, 2, 0}},
        {"behind the start (t < 0)", {2, 2, 1}, {2, 2, 5}, 0, true, {2, 2, 0}},
        {"through outside", {8, 8, -1}, {8, 8, 1}, 0, true, {8, 8, 0}},
        {"corner A", {0, 0, -1}, {0, 0, 1}, 1, true, {0, 0, 0}},
        {"corner B", {10, 0, -1}, {10, 0, 1}, 1, true, {10, 0, 0}},
        {"on an edge", {5, 0, -1}, {5, 0, 1}, 1, true, {5, 0, 0}},
        {"not a number", {nan, 2, -1}, {2, 2, 1}, 0, false, {}},
    };
    for (const Case& c : cases)
    {
        // The -77 values reveal whether the routine wrote to the buffer. For "stops short", t is 5
        // / 4.99, just over 1, so the point is written but the result is 0.
        float hit[3] = {-77, -77, -77};
        EXPECT_EQ(MATHS_segmenttriangle(c.p, c.q, A, B, C, hit), c.result) << c.what;
        if (c.hitwritten)
            expectvec(hit, c.hit[0], c.hit[1], c.hit[2], 1e-5f, c.what);
        else
            expectvec(hit, -77, -77, -77, 0, c.what);

        double pd[3], qd[3], ad[3], bd[3], cd[3], hd[3] = {-77, -77, -77};
        for (int i = 0; i < 3; i++)
        {
            pd[i] = c.p[i];
            qd[i] = c.q[i];
            ad[i] = A[i];
            bd[i] = B[i];
            cd[i] = C[i];
        }
        EXPECT_EQ(MATHS_segmenttriangledouble(pd, qd, ad, bd, cd, hd), c.result) << c.what << " (double)";
        if (c.hitwritten)
        {
            for (int i = 0; i < 3; i++) EXPECT_NEAR(hd[i], c.hit[i], 1e-5) << c.what << " (double)";
        }
    }
    // A triangle of no area is never hit, not even along its line.
    const float D[3] = {1, 1, 0}, E[3] = {2, 2, 0};
    // This segment passes straight through D, a corner of the flattened triangle, and must still
    // miss.
    const float p[3] = {1, 1, -1}, q[3] = {1, 1, 1};
    float hit[3];
    EXPECT_EQ(MATHS_segmenttriangle(p, q, A, D, E, hit), 0);
    const double ad[3] = {0, 0, 0}, dd[3] = {1, 1, 0}, ed[3] = {2, 2, 0}, pd[3] = {1, 1, -1},
                 qd[3] = {1, 1, 1};
    double hd[3];
    EXPECT_EQ(MATHS_segmenttriangledouble(pd, qd, ad, dd, ed, hd), 0);
}

// Straight ahead comes back as 4096, not 0. +x is 1024 here, the opposite sense to yaw, where 1024
// faces -x.
TEST_F(Maths, HeadingAngles)
{
    struct Case
    {
        float v[3];
        float xz;
    } cases[] = {
        {{0, 0, 1}, 4096.0f},  {{1, 0, 0}, 1024.0f},         {{0, 0, -1}, 2048.0f},
        {{-1, 0, 0}, 3072.0f}, {{0.5f, 0, 0.866f}, 341.33f}, {{-0.5f, 0, 0.866f}, 3754.67f},
        {{2, 0, 0}, 1024.0f}, // not a unit vector: the sine is held to 1
    };
    for (const Case& c : cases) EXPECT_NEAR(MATHS_xzangle(c.v), c.xz, 0.1f) << c.v[0] << " " << c.v[2];

    const float up[3] = {0, 1, 0}, fwd[3] = {0, 0, 1}, upfwd[3] = {0, 0.866f, 0.5f};
    EXPECT_NEAR(MATHS_yzangle(up), 4096.0f, 0.1f);
    EXPECT_NEAR(MATHS_yzangle(fwd), 1024.0f, 0.1f);
    EXPECT_NEAR(MATHS_yzangle(upfwd), 341.33f, 0.1f);
}

// Headings are linear within each octant of 512, not true arctangents: (-1, 2) gives 512 * 1 / 2 =
// 256. For (1, 3) the term -170.67 is cut to -170, giving 4096 - 170 = 3926.
TEST_F(Maths, HeadingBetweenTwoPointsByOctant)
{
    // Point 1 relative to point 2 (dx, dz) and the heading the octant table gives.
    struct Case
    {
        float dx, dz;
        int heading;
    } cases[] = {
        {-1, 2, 256},  {-2, 1, 768},  {-2, -1, 1280}, {-1, -2, 1792}, {1, -2, 2304},
        {2, -1, 2816}, {2, 1, 3328},  {1, 2, 3840},   {0, 1, 0},      {-1, 0, 1024},
        {0, -1, 2048}, {1, 0, 3072},  {-1, 3, 170},   {1, 3, 3926}, // each ratio term is truncated before it
                                                                    // is added
        {-5, 5, 512},  {5, -5, 2560}, {0, 0, 2048},                 // equal points
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(MATHS_headingbetween(c.dx, c.dz, 0, 0), c.heading) << c.dx << " " << c.dz;
        EXPECT_EQ(MATHS_headingbetween(10 + c.dx, -7 + c.dz, 10, -7), c.heading)
            << "moved " << c.dx << " " << c.dz;
    }
}

TEST_F(Maths, ProjectionAndReflection)
{
    float p[2] = {100, -50};
    // A reciprocal depth of 0 collapses any point onto the viewport centre. Below, 384 * 1 / 384
    // gives a scale of 1, and y is subtracted because screen rows run downwards.
    MATHS_project(p, 320, 240, 0);
    EXPECT_EQ(p[0], 320.0f);
    EXPECT_EQ(p[1], 240.0f);
    float q[2] = {1, 1};
    MATHS_project(q, 320, 240, 1.0f / 384.0f);
    EXPECT_NEAR(q[0], 321.0f, 1e-4f);
    EXPECT_NEAR(q[1], 239.0f, 1e-4f);
    fov = 768.0f;
    float r[2] = {1, 1};
    MATHS_project(r, 160, 120, 1.0f / 384.0f); // half-size viewport, twice the focal length
    EXPECT_NEAR(r[0], 161.0f, 1e-4f);
    EXPECT_NEAR(r[1], 119.0f, 1e-4f);

    const double a[3] = {0, 0, 0}, b[3] = {0, 0, 1}, c[3] = {1, 0, 0};
    const float v[3] = {1, -1, 0};
    float out[3];
    // The bounce must come out the same for each room value, including -1 and 100000. The corner
    // order makes the normal +y, which turns (1, -1, 0) into (1, 1, 0).
    for (int room : {0, -1, 100000})
    {
        MATHS_reflectoffface(out, v, a, b, c, room);
        expectvec(out, 1, 1, 0, 1e-4f, "floor bounce"); // the face normal is approximate
    }
}
