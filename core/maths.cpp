// maths.cpp: vectors, rotation matrices from the sine table, the segment-triangle test, heading
// angles and the perspective projection. Products are formed in double from float inputs and
// stored back as floats. Angles are reduced into 0 to 4095 before every table lookup.
#include "core/maths.h"
#include "core/viewer.h"
#include "core/roomtable.h"
#include <cmath>
#include <cstdint>
#include <cstring>

// Supplies vector, angle and intersection arithmetic, with angles counted in 4096ths of a turn.
// MATHS_buildsintable must run first: it fills the sine table and the identity matrix that both
// rotation builders start from, and until then their matrices are all zero. The builders feed the
// vector, viewer and reflection helpers, while the segment tests and heading functions work from
// their arguments alone.
float sintab[SINTABSIZE];
float identitymatrix[3][3];
float fov = 384.0f;

static const float RADTODEG = 57.2957763671875f; // 180 / pi as a float

void MATHS_buildsintable()
{
    // The step is taken from the single-precision pi; each sine in extended precision.
    const long double step = (long double)(double)3.1415927f * 2.0L / 4096.0L;
    for (int i = 0; i < 4096; i++) sintab[i] = (float)sinl((long double)i * step);
    // The first quarter is repeated after the full turn so that sintab[a + 1024], the cosine of a,
    // stays inside the table up to a = 4095.
    for (int i = 0; i < 1024; i++) sintab[4096 + i] = sintab[i];
    MATHS_scaledidentity(identitymatrix, 1.0f);
}

void MATHS_scaledidentity(float m[3][3], float s)
{
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) m[i][j] = (i == j) ? s : 0.0f;
}

double MATHS_dot(const float* a, const float* b)
{
    return (double)a[0] * b[0] + (double)a[1] * b[1] + (double)a[2] * b[2];
}

void MATHS_normalise(float* v)
{
    double len = sqrt(MATHS_dot(v, v));
    if (!(len > 0.0)) return; // a zero vector has no direction; leave it zero
    for (int i = 0; i < 3; i++) v[i] = (float)(v[i] / len);
}

void MATHS_normalisedouble(double* v)
{
    double len = sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(len > 0.0)) return;
    for (int i = 0; i < 3; i++) v[i] /= len;
}

// Lengths below 0.001 are divided by 0.001 instead, so a vector of length 0.0005 ends at length
// 0.5. Components beyond 0.9999 snap to 1 without adjusting the others.
void MATHS_normaliseclamped(float* v)
{
    double len = sqrt(MATHS_dot(v, v));
    if (!(len > 0.0)) return;
    if (len < 0.001) len = 0.001;
    for (int i = 0; i < 3; i++)
    {
        float c = (float)(v[i] / len);
        if (c > 0.9999f) c = 1.0f;
        if (c < -0.9999f) c = -1.0f;
        v[i] = c;
    }
}

void MATHS_normalisel1(float* v)
{
    double sum = fabs((double)v[0]) + fabs((double)v[1]) + fabs((double)v[2]);
    if (!(sum > 0.0)) return;
    for (int i = 0; i < 3; i++) v[i] = (float)(v[i] / sum);
}

// Approximates 1 / sqrt(x) from the float's bit pattern, then sharpens the guess with two Newton
// steps. x must be positive; MATHS_facenormal rules out zero first.
float MATHS_fastinvsqrt(float x)
{
    int32_t i;
    memcpy(&i, &x, sizeof i);
    i = 0x5F3759DF - (i >> 1);
    float y;
    memcpy(&y, &i, sizeof y);
    y = y * (1.5f - 0.5f * x * y * y);
    y = y * (1.5f - 0.5f * x * y * y);
    return y;
}

// n = e1 x e2, each component formed in double and stored as a float.
static void MATHS_cross(float* n, const float* e1, const float* e2)
{
    n[0] = (float)((double)e1[1] * e2[2] - (double)e1[2] * e2[1]);
    n[1] = (float)((double)e1[2] * e2[0] - (double)e1[0] * e2[2]);
    n[2] = (float)((double)e1[0] * e2[1] - (double)e1[1] * e2[0]);
}

// The direction follows the corner order: (0,0,0), (1,0,0), (0,1,0) gives about (0,0,1), and
// swapping two corners flips it. A zero-area triangle gives the zero vector.
void MATHS_facenormal(float* out, const float* tri)
{
    float e1[3], e2[3], n[3];
    for (int i = 0; i < 3; i++)
    {
        e1[i] = tri[3 + i] - tri[i];
        e2[i] = tri[6 + i] - tri[i];
    }
    MATHS_cross(n, e1, e2);
    float nn = (float)MATHS_dot(n, n);
    if (!(nn > 0.0f))
    {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    float k = MATHS_fastinvsqrt(nn);
    for (int i = 0; i < 3; i++) out[i] = n[i] * k;
}

// Computes (b x a) . c, the reverse sign of (a x b) . c: the x, y and z unit vectors in that order
// give -1.
double MATHS_tripleproduct(const float* a, const float* b, const float* c)
{
    double x = (double)b[1] * a[2] - (double)b[2] * a[1];
    double y = (double)b[2] * a[0] - (double)b[0] * a[2];
    double z = (double)b[0] * a[1] - (double)b[1] * a[0];
    return x * c[0] + y * c[1] + z * c[2];
}

void MATHS_matrixmultiply(float out[3][3], const float a[3][3], const float b[3][3])
{
    float r[3][3];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            r[i][j] =
                (float)((double)a[i][0] * b[0][j] + (double)a[i][1] * b[1][j] + (double)a[i][2] * b[2][j]);
    // The product is built aside because out may also be an input; the rotation builders pass
    // rotwork as both.
    memcpy(out, r, sizeof r);
}

void MATHS_matrixvector(float* v, const float m[3][3])
{
    float r[3];
    for (int i = 0; i < 3; i++)
        r[i] = (float)((double)m[i][0] * v[0] + (double)m[i][1] * v[1] + (double)m[i][2] * v[2]);
    memcpy(v, r, sizeof r);
}

static void MATHS_rotx(float m[3][3], int a)
{
    float c = MATHS_cos(a), s = MATHS_sin(a);
    float r[3][3] = {{1, 0, 0}, {0, c, s}, {0, -s, c}};
    memcpy(m, r, sizeof r);
}

static void MATHS_roty(float m[3][3], int a)
{
    float c = MATHS_cos(a), s = MATHS_sin(a);
    float r[3][3] = {{c, 0, -s}, {0, 1, 0}, {s, 0, c}};
    memcpy(m, r, sizeof r);
}

static void MATHS_rotz(float m[3][3], int a)
{
    float c = MATHS_cos(a), s = MATHS_sin(a);
    float r[3][3] = {{c, s, 0}, {-s, c, 0}, {0, 0, 1}};
    memcpy(m, r, sizeof r);
}

// Scratch matrices of the rotation builders.
static float rotfirst[3][3], rotsecond[3][3], rotroll[3][3], rotwork[3][3];

// Multiplies x, y and z turns in that order. MATHS_matrixvector treats vectors as columns, so the
// rightmost turn, the roll, acts first and the x turn last. The static scratch matrices are shared
// with MATHS_rotmatrixyxz, so calls must not overlap between threads.
MatrixRow* MATHS_rotmatrixxyz(float out[3][3], const int* triple)
{
    MATHS_rotx(rotfirst, triple[1]);
    MATHS_roty(rotsecond, triple[2]);
    MATHS_rotz(rotroll, triple[0]);
    MATHS_matrixmultiply(rotwork, identitymatrix, rotfirst);
    MATHS_matrixmultiply(rotwork, rotwork, rotsecond);
    MATHS_matrixmultiply(out, rotwork, rotroll);
    return out;
}

// Here the turn about y acts last, so it goes about the unrotated vertical axis whatever the pitch
// is.
MatrixRow* MATHS_rotmatrixyxz(float out[3][3], const int* triple)
{
    MATHS_roty(rotfirst, triple[2]);
    MATHS_rotx(rotsecond, triple[1]);
    MATHS_rotz(rotroll, triple[0]);
    MATHS_matrixmultiply(rotwork, identitymatrix, rotfirst);
    MATHS_matrixmultiply(rotwork, rotwork, rotsecond);
    MATHS_matrixmultiply(out, rotwork, rotroll);
    return out;
}

void MATHS_rotatevector(float* out, const float* in, const int* triple)
{
    static float m[3][3];
    float v[3] = {in[0], in[1], in[2]};
    MATHS_rotmatrixxyz(m, triple);
    MATHS_matrixvector(v, m);
    memcpy(out, v, sizeof v);
}

void MATHS_advanceviewer(Viewer* viewer, float d)
{
    float m[3][3];
    float v[3] = {0.0f, 0.0f, d};
    MATHS_rotmatrixyxz(m, viewer->angles);
    MATHS_matrixvector(v, m);
    for (int i = 0; i < 3; i++) viewer->position[i] += v[i];
}

// The yaw is applied in a second rotation because MATHS_rotmatrixxyz alone would put the pitch
// last. The combined order equals that of MATHS_rotmatrixyxz.
void MATHS_advancepoint(const int* triple, float d, float* point)
{
    float m[3][3];
    float v[3] = {0.0f, 0.0f, d};
    const int tilt[3] = {triple[0], triple[1], 0};
    const int turn[3] = {0, 0, triple[2]};
    MATHS_rotmatrixxyz(m, tilt);
    MATHS_matrixvector(v, m);
    MATHS_rotmatrixxyz(m, turn);
    MATHS_matrixvector(v, m);
    for (int i = 0; i < 3; i++) point[i] += v[i];
}

// Mirrors v as v - 2(v . n)n: v = (1, -1, 0) with n = (0, 1, 0) gives (1, 1, 0). The sign of n
// cancels, so either corner order works, and a zero-area triangle leaves v unchanged.
void MATHS_reflectoffface(float* out, const float* v, const double* a, const double* b, const double* c,
                          int room)
{
    float tri[9];
    for (int i = 0; i < 3; i++)
    {
        tri[i] = (float)a[i];
        tri[3 + i] = (float)b[i];
        tri[6 + i] = (float)c[i];
    }
    // The corners are turned by the negated room angles, 1024 becoming 3072. Turning about the
    // origin is enough, since the normal depends only on corner differences.
    int triple[3] = {0, 0, 0};
    if (room >= 0 && room < ROOM_MAXROOMS)
        for (int i = 0; i < 3; i++) triple[i] = (4096 - Room[room].angles[i]) % 4096;
    for (int k = 0; k < 3; k++) MATHS_rotatevector(tri + 3 * k, tri + 3 * k, triple);
    float n[3];
    MATHS_facenormal(n, tri);
    double d = MATHS_dot(v, n);
    float r[3];
    for (int i = 0; i < 3; i++) r[i] = (float)(v[i] - 2.0 * d * n[i]);
    memcpy(out, r, sizeof r);
}

// Returns 1 when the segment p to q meets the triangle. hit receives the crossing with the plane
// even if that lies outside the segment or triangle, but stays untouched on the first two returns,
// so use it only after a 1.
int MATHS_segmenttriangle(const float* p, const float* q, const float* a, const float* b, const float* c,
                          float* hit)
{
    float e1[3], e2[3], n[3], dir[3];
    for (int i = 0; i < 3; i++)
    {
        e1[i] = b[i] - a[i];
        e2[i] = c[i] - a[i];
        dir[i] = q[i] - p[i];
    }
    MATHS_cross(n, e1, e2);
    if (!(MATHS_dot(n, n) > 0.0)) return 0; // zero-area triangle
    MATHS_normalise(n);
    float dplane = (float)-MATHS_dot(n, a);
    float den = (float)MATHS_dot(n, dir);
    if (!(fabs((double)den * 100000.0) >= 1.0)) return 0; // parallel to the plane (or not a number)

    // t is the fraction of the way from p to q: signed heights 1 and -1 over the plane give den =
    // -2 and t = 0.5.
    float t = (float)(-(MATHS_dot(n, p) + dplane) / den);
    float h[3];
    for (int i = 0; i < 3; i++) h[i] = p[i] + t * dir[i];
    memcpy(hit, h, sizeof h);
    if (!(t >= 0.0f && t <= 1.0f)) return 0;

    float va[3], vb[3], vc[3];
    for (int i = 0; i < 3; i++)
    {
        va[i] = a[i] - h[i];
        vb[i] = b[i] - h[i];
        vc[i] = c[i] - h[i];
    }
    // A crossing exactly on a corner has no angle there: it lies on the triangle.
    if (!(MATHS_dot(va, va) > 0.0) || !(MATHS_dot(vb, vb) > 0.0) || !(MATHS_dot(vc, vc) > 0.0)) return 1;
    MATHS_normalise(va);
    MATHS_normalise(vb);
    MATHS_normalise(vc);
    // Seen from a point inside the triangle, the angles between the corners add up to 360 degrees;
    // from outside the sum is smaller.
    double cosines[3] = {MATHS_dot(vb, va), MATHS_dot(vc, vb), MATHS_dot(vc, va)};
    double sum = 0.0;
    for (double cs : cosines) sum += acos(cs < -1.0 ? -1.0 : (cs > 1.0 ? 1.0 : cs));
    double degrees = sum * RADTODEG - 360.0;
    if (!std::isfinite(degrees)) return 0;
    // The cast drops the fraction, so a sum less than one degree off passes: 359.2 gives -0.8 and
    // hits, 358.5 gives -1.5 and misses.
    return (int)degrees == 0 ? 1 : 0;
}

static double MATHS_dotd(const double* a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Takes the same steps and tolerances as MATHS_segmenttriangle, in double throughout; the two
// agree only while they are changed together.
int MATHS_segmenttriangledouble(const double* p, const double* q, const double* a, const double* b,
                                const double* c, double* hit)
{
    double e1[3], e2[3], n[3], dir[3];
    for (int i = 0; i < 3; i++)
    {
        e1[i] = b[i] - a[i];
        e2[i] = c[i] - a[i];
        dir[i] = q[i] - p[i];
    }
    n[0] = e1[1] * e2[2] - e1[2] * e2[1];
    n[1] = e1[2] * e2[0] - e1[0] * e2[2];
    n[2] = e1[0] * e2[1] - e1[1] * e2[0];
    if (!(MATHS_dotd(n, n) > 0.0)) return 0; // zero-area triangle
    MATHS_normalisedouble(n);
    double dplane = -MATHS_dotd(n, a);
    double den = MATHS_dotd(n, dir);
    if (!(fabs(den * 100000.0) >= 1.0)) return 0; // parallel to the plane (or not a number)

    double t = -(MATHS_dotd(n, p) + dplane) / den;
    double h[3];
    for (int i = 0; i < 3; i++) h[i] = p[i] + t * dir[i];
    memcpy(hit, h, sizeof h);
    if (!(t >= 0.0 && t <= 1.0)) return 0;

    double va[3], vb[3], vc[3];
    for (int i = 0; i < 3; i++)
    {
        va[i] = a[i] - h[i];
        vb[i] = b[i] - h[i];
        vc[i] = c[i] - h[i];
    }
    if (!(MATHS_dotd(va, va) > 0.0) || !(MATHS_dotd(vb, vb) > 0.0) || !(MATHS_dotd(vc, vc) > 0.0)) return 1;
    MATHS_normalisedouble(va);
    MATHS_normalisedouble(vb);
    MATHS_normalisedouble(vc);
    double cosines[3] = {MATHS_dotd(vb, va), MATHS_dotd(vc, vb), MATHS_dotd(vc, va)};
    double sum = 0.0;
    for (double cs : cosines) sum += acos(cs < -1.0 ? -1.0 : (cs > 1.0 ? 1.0 : cs));
    double degrees = sum * 57.29577791868205 - 360.0;
    if (!std::isfinite(degrees)) return 0;
    return (int)degrees == 0 ? 1 : 0;
}

// Angle in 4096ths from a quadrant value and a sine value (both components of one vector).
static float MATHS_heading(float quadrant, float sine)
{
    double s = sine < -1.0f ? -1.0 : (sine > 1.0f ? 1.0 : (double)sine);
    // The inputs must come from a unit vector. asin covers only -90 to 90 degrees, so the sign of
    // quadrant picks the half turn: sine 1 with quadrant 0 gives 180 - 90 = 90 degrees, or 1024.
    double deg = asin(s) * RADTODEG;
    if (quadrant > 0.0f)
    {
        // A sine of exactly 0 ends at 360 degrees, so this direction is returned as 4096, not 0.
        if (!(sine > 0.0f)) deg += 360.0;
    }
    else
    {
        deg = 180.0 - deg;
    }
    return (float)(deg * 4096.0 * 0.0027777778f);
}

float MATHS_xzangle(const float* v)
{
    return MATHS_heading(v[2], v[0]);
}

float MATHS_yzangle(const float* v)
{
    return MATHS_heading(v[1], v[2]);
}

// Direction from point 1 to point 2, with 0 toward smaller z and 1024 toward larger x. Each eighth
// of a turn uses the ratio of the offsets in place of an arctangent: dx = -1, dz = 2 gives 256,
// where the true angle is about 302.
int MATHS_headingbetween(float x1, float z1, float x2, float z2)
{
    float dx = x1 - x2, dz = z1 - z2;
    if (dx == 0.0f && dz == 0.0f) return 2048; // the ratios below would be 0 / 0
    float ax = fabsf(dx), az = fabsf(dz);
    int h;
    if (dx < 0.0f)
    {
        if (dz > 0.0f)
            h = ax <= dz ? (int)(512.0f * ax / dz) : 1024 - (int)(512.0f * dz / ax);
        else
            h = ax > az ? 1024 + (int)(512.0f * az / ax) : 2048 - (int)(512.0f * ax / az);
    }
    else
    {
        if (dz <= 0.0f)
            h = dx <= az ? 2048 + (int)(512.0f * dx / az) : 3072 - (int)(512.0f * az / dx);
        else
            h = dx > dz ? 3072 + (int)(512.0f * dz / dx) : 4096 - (int)(512.0f * dx / dz);
    }
    return ((h % 4096) + 4096) % 4096;
}

// Uses the same ratio method. Point 1 above point 2 gives 0 to 1024, below gives 3072 to 4095 or a
// wrapped 0: dy = 3 with h = 6 gives 256, dy = -3 gives 3840.
int MATHS_pitchbetween(float x1, float y1, float z1, float x2, float y2, float z2)
{
    const float dy = y1 - y2, ax = fabsf(x1 - x2), az = fabsf(z1 - z2);
    // Stands in for the horizontal distance without a square root; offsets of 3 and 4 give 3 +
    // 0.75 x 4 = 6.
    const float h = fminf(ax, az) + 0.75f * fmaxf(ax, az);
    if (dy == 0.0f && h == 0.0f) return 0; // the ratio below would be 0 / 0
    int p;
    if (dy > 0.0f)
        p = h > dy ? (int)(512.0f * dy / h) : 1024 - (int)(512.0f * h / dy);
    else
        p = h > -dy ? 4096 - (int)(512.0f * -dy / h) : 3072 + (int)(512.0f * h / -dy);
    return ((p % 4096) + 4096) % 4096;
}

// The centre also sets the scale: with cx = 320, cy = 240, fov = 384 and r = 0.5, the point (0.5,
// 0.5) lands at about (416, 144). y is flipped, and point[2] is left unchanged.
void MATHS_project(float* point, float cx, float cy, float r)
{
    static float g;
    g = r * fov;
    point[0] = cx + (cx * 0.003125f) * point[0] * g;
    point[1] = cy - (cy * 0.0041666669f) * g * point[1];
}
