// maths.h: the game's vector and matrix operations and the 4,096-step sine table.
// Vectors are three floats (x, y, z), or three doubles where a name says so. Matrices are 3 x 3
// floats by rows, applied to column vectors (v' = M v). Angles are integers in 4096ths of a turn;
// an angle triple is (roll, pitch, yaw): roll about z, pitch about x, yaw about the vertical y.
// Every routine reduces the angles it is given into 0 to 4095 before it looks them up, so a
// negative or oversized angle turns as far as its remainder. Main thread only: the rotation
// builders and the projection keep static scratch storage.
#pragma once

struct Viewer;

constexpr int SINTABSIZE = 5120;
// Entry i (0 to 4095) is sin(i x 2pi/4096); entries 4096 to 5119 repeat the first quarter, so the
// cosine of a is sintab[a + 1024].
extern float sintab[SINTABSIZE];
// The identity matrix, built at start-up; the start of both rotation products.
extern float identitymatrix[3][3];
// Focal length of the projection, 384.0 at start.
extern float fov;

using MatrixRow = float[3];

// Reduces an angle into 0 to 4095 (negative angles too).
inline int MATHS_wrapangle(int a)
{
    return a & 4095;
}
// Sine and cosine of an angle of any size, from the table.
inline float MATHS_sin(int a)
{
    return sintab[a & 4095];
}
inline float MATHS_cos(int a)
{
    return sintab[(a & 4095) + 1024];
}

// Fills `sintab` and builds `identitymatrix`; start-up, before any level loads.
void MATHS_buildsintable();
// m = s times the identity.
void MATHS_scaledidentity(float m[3][3], float s);
// Dot product of two float vectors, formed in double.
double MATHS_dot(const float* a, const float* b);
// In place, divided by the length. A zero vector stays zero (no NaN).
void MATHS_normalise(float* v);
void MATHS_normalisedouble(double* v);
// In place: lengths below 0.001 count as 0.001; components beyond +-0.9999 become exactly +-1.
// A zero vector stays zero.
void MATHS_normaliseclamped(float* v);
// In place, divided by abs(x) + abs(y) + abs(z). A zero vector stays zero.
void MATHS_normalisel1(float* v);
// Approximate 1 / sqrt(x) (bit estimate and two Newton steps).
float MATHS_fastinvsqrt(float x);
// out = unit normal of (B - A) x (C - A); tri holds A, B, C as nine floats. A degenerate
// triangle gives the zero vector.
void MATHS_facenormal(float* out, const float* tri);
// (b x a) . c, as a double.
double MATHS_tripleproduct(const float* a, const float* b, const float* c);
// out = A x B (out may be A or B).
void MATHS_matrixmultiply(float out[3][3], const float a[3][3], const float b[3][3]);
// v = M v in place.
void MATHS_matrixvector(float* v, const float m[3][3]);
// out = Rx(pitch) x Ry(yaw) x Rz(roll) of the triple (roll, pitch, yaw); returns out.
MatrixRow* MATHS_rotmatrixxyz(float out[3][3], const int* triple);
// out = Ry(yaw) x Rx(pitch) x Rz(roll); returns out.
MatrixRow* MATHS_rotmatrixyxz(float out[3][3], const int* triple);
// out = MATHS_rotmatrixxyz(triple) x in (out may be in).
void MATHS_rotatevector(float* out, const float* in, const int* triple);
// Moves the viewer's position by Ry(yaw) Rx(pitch) Rz(roll) (0, 0, d) of its own triple.
void MATHS_advanceviewer(Viewer* viewer, float d);
// point += Ry(yaw) x [Rx(pitch) Rz(roll) (0, 0, d)].
void MATHS_advancepoint(const int* triple, float d, float* point);
// out = v - 2 (v . n) n, n the unit normal of the triangle A, B, C (doubles, turned by the room's
// angle triple first).
void MATHS_reflectoffface(float* out, const float* v, const double* a, const double* b, const double* c,
                          int room);
// 1 when the segment P..Q hits the triangle A, B, C (both ends count, a hit exactly on an edge
// or corner counts), else 0. Once the segment is known not to be parallel to the plane, the
// crossing point is written to hit. A zero-area triangle is a miss.
int MATHS_segmenttriangle(const float* p, const float* q, const float* a, const float* b, const float* c,
                          float* hit);
int MATHS_segmenttriangledouble(const double* p, const double* q, const double* a, const double* b,
                                const double* c, double* hit);
// Heading of a vector in 4096ths (above 0, up to 4096), from its x and z.
float MATHS_xzangle(const float* v);
// Elevation of a vector in 4096ths, from its z and y.
float MATHS_yzangle(const float* v);
// Heading in 4096ths (0 to 4095) of the vector from point 2 to point 1 in the x-z plane, built
// from the eight octant ratios; equal points give 2048.
int MATHS_headingbetween(float x1, float z1, float x2, float z2);
// Pitch in 4096ths (0 to 4095) of the vector from point 2 to point 1, from the height difference
// over a cheap horizontal length; equal points give 0.
int MATHS_pitchbetween(float x1, float y1, float z1, float x2, float y2, float z2);
// Projects a view-space point in place: x = cx + (cx / 320) x x x g, y = cy - (cy / 240) x g x y,
// with g = r x `fov`, r the reciprocal depth.
void MATHS_project(float* point, float cx, float cy, float r);
