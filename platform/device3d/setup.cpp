// setup.cpp: the triangle set-up: cylindrical UV wrapping, homogeneous clipping against the
// viewport and 0 <= z <= 1, culling, and the fixed-point edges (top-left fill rule) and
// attribute planes the fill steps.
#include "platform/device3d/internal.h"

#include <algorithm>
#include <cmath>

namespace dev3d
{
namespace
{
// A vertex during clipping: screen position, clip-space position and the attributes.
struct CVert
{
    float x, y, z, rhw;
    float cx, cy, cz, cw;
    float u, v;
    float c[7];
};
static_assert(offsetof(CVert, y) == offsetof(CVert, x) + 4 &&
                  offsetof(CVert, rhw) == offsetof(CVert, z) + 4 &&
                  offsetof(CVert, v) == offsetof(CVert, u) + 4,
              "the set-up reads x and y, z and rhw, and u and v, as pairs");
static_assert(offsetof(TLVertex, y) == offsetof(TLVertex, x) + 4 &&
                  offsetof(TLVertex, z) == offsetof(TLVertex, x) + 8 &&
                  offsetof(TLVertex, rhw) == offsetof(TLVertex, x) + 12,
              "the clipping reads a vertex's x, y, z and rhw as four floats");

// floor(a / b) for b > 0: the truncated quotient, less one where the remainder is negative (taken
// without a branch, whose outcome the edges' signs would leave to chance).
inline int64_t floordiv(int64_t a, int64_t b)
{
    return a / b - (a % b < 0);
}

#if !defined(__SSE2__)
bool finite(float f)
{
    return std::isfinite(f);
}

// llrintf in the default rounding (to nearest, halves to even).
inline int64_t roundeven(float f)
{
    return (int64_t)llrintf(f);
}
#endif

#if defined(__SSE2__)
// Two neighbouring floats in the low lanes, the upper two zero (read as one unaligned 64-bit load).
inline __m128 floatpair(const float* p)
{
    return _mm_castsi128_ps(_mm_loadl_epi64((const __m128i*)p));
}

// The seven colour channels' bits (red first) of a test made four floats at a time on red to
// alpha (lo) and on alpha to the specular blue (hi).
inline int colourbits(__m128 lo, __m128 hi)
{
    return _mm_movemask_ps(lo) | _mm_movemask_ps(hi) << 3;
}
#endif

// Builds the fill record of one screen-space triangle; false when it covers nothing.
bool setuptri(const DrawState& s, const CVert& p0, const CVert& p1, const CVert& p2, Tri& t)
{
    const CVert* v[3] = {&p0, &p1, &p2};
    int64_t fx[3], fy[3];
#if defined(__SSE2__)
    // The corners' x and y four at a time: within 1e6 pixels (which no infinity or not-a-number
    // is), then rounded to 1/16 pixels (the same rounding, and 1.6e7 fits 32 bits).
    const __m128 xy01 = _mm_loadh_pi(floatpair(&p0.x), (const __m64*)&p1.x);
    const __m128 xy2 = floatpair(&p2.x);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)), range = _mm_set1_ps(1e6f);
    const int within = _mm_movemask_ps(_mm_cmple_ps(_mm_and_ps(xy01, magnitude), range)) |
                       _mm_movemask_ps(_mm_cmple_ps(_mm_and_ps(xy2, magnitude), range)) << 4;
    if ((within & 0x3F) != 0x3F) return false;
    alignas(16) int32_t snapped[8];
    _mm_store_si128((__m128i*)snapped, _mm_cvtps_epi32(_mm_mul_ps(xy01, _mm_set1_ps(16.0f))));
    _mm_store_si128((__m128i*)snapped + 1, _mm_cvtps_epi32(_mm_mul_ps(xy2, _mm_set1_ps(16.0f))));
    for (int i = 0; i < 3; i++)
    {
        fx[i] = snapped[2 * i];
        fy[i] = snapped[2 * i + 1];
    }
#else
    for (int i = 0; i < 3; i++)
    {
        if (!finite(v[i]->x) || !finite(v[i]->y) || std::fabs(v[i]->x) > 1e6f || std::fabs(v[i]->y) > 1e6f)
            return false;
        fx[i] = roundeven(v[i]->x * 16.0f);
        fy[i] = roundeven(v[i]->y * 16.0f);
    }
#endif
    int64_t area = (fx[1] - fx[0]) * (fy[2] - fy[0]) - (fx[2] - fx[0]) * (fy[1] - fy[0]);
    if (area == 0) return false;
    // area > 0: clockwise on the y-down screen.
    if (s.cull == PDEV_CULL_CCW && area < 0) return false;
    if (s.cull == PDEV_CULL_CW && area > 0) return false;
    if (area < 0)
    {
        std::swap(v[1], v[2]);
        std::swap(fx[1], fx[2]);
        std::swap(fy[1], fy[2]);
        area = -area;
    }
    int64_t minx = std::min({fx[0], fx[1], fx[2]}), maxx = std::max({fx[0], fx[1], fx[2]});
    int64_t miny = std::min({fy[0], fy[1], fy[2]}), maxy = std::max({fy[0], fy[1], fy[2]});
    // The pixels (whole sixteenths) inside the corners' box: a shift rounds down.
    t.ystart = (int)std::max<int64_t>(-(-miny >> 4), s.clip.y0);
    t.yend = (int)std::min<int64_t>(maxy >> 4, s.clip.y1 - 1);
    t.xmin = (int)std::max<int64_t>(-(-minx >> 4), s.clip.x0);
    t.xmax = (int)std::min<int64_t>(maxx >> 4, s.clip.x1 - 1);
    if (t.ystart > t.yend || t.xmin > t.xmax) return false;
    for (int i = 0; i < 3; i++)
    {
        int j = (i + 1) % 3;
        int64_t dx = fx[j] - fx[i], dy = fy[j] - fy[i];
        // E = dx (py - ay) - dy (px - ax), p in 1/16 pixels: px = 16 X.
        t.ea[i] = (int32_t)(-dy * 16);
        const int64_t eb = dx * 16, ek = -dx * fy[i] + dy * fx[i];
        bool topleft = (dy < 0) || (dy == 0 && dx > 0);
        const int64_t m = eb * t.ystart + ek - (topleft ? 0 : 1);
        const int64_t den = t.ea[i] < 0 ? -t.ea[i] : t.ea[i];
        if (den == 0)
        {
            t.q0[i] = m; // a horizontal edge: the row is inside while m >= 0
            t.dq[i] = (int32_t)eb;
            t.r0[i] = t.dr[i] = 0;
            continue;
        }
        t.q0[i] = floordiv(m, den);
        t.r0[i] = (int32_t)(m - t.q0[i] * den);
        const int64_t dq = floordiv(eb, den);
        t.dq[i] = (int32_t)dq;
        t.dr[i] = (int32_t)(eb - dq * den);
    }
    // Attribute planes from the snapped positions.
    double x0 = fx[0] / 16.0, y0 = fy[0] / 16.0;
    double x1 = fx[1] / 16.0 - x0, y1 = fy[1] / 16.0 - y0;
    double x2 = fx[2] / 16.0 - x0, y2 = fy[2] / 16.0 - y0;
    double det = x1 * y2 - x2 * y1;
#if defined(__SSE2__)
    // Colours the same at the three corners have planes of no slope, the corner's value at (0, 0):
    // what the sums and quotients below give them (a zero difference over a non-zero det).
    const __m128 c0lo = _mm_loadu_ps(v[0]->c), c0hi = _mm_loadu_ps(v[0]->c + 3);
    const __m128 samelo =
        _mm_and_ps(_mm_cmpeq_ps(c0lo, _mm_loadu_ps(v[1]->c)), _mm_cmpeq_ps(c0lo, _mm_loadu_ps(v[2]->c)));
    const __m128 samehi = _mm_and_ps(_mm_cmpeq_ps(c0hi, _mm_loadu_ps(v[1]->c + 3)),
                                     _mm_cmpeq_ps(c0hi, _mm_loadu_ps(v[2]->c + 3)));
    const bool samecolours = colourbits(samelo, samehi) == 0x7F;
#endif
    double vals[3][A_COUNT + 1]; // + 1: the attributes go two at a time below
#if defined(__SSE2__)
    // The seven colours of corner i widened two at a time (the last pair's second lane is the
    // padding).
    const auto widen = [&](int i)
    {
        const __m128 lo = _mm_loadu_ps(v[i]->c), hi = _mm_loadu_ps(v[i]->c + 3);
        _mm_storeu_pd(vals[i] + A_R, _mm_cvtps_pd(lo));
        _mm_storeu_pd(vals[i] + A_R + 2, _mm_cvtps_pd(_mm_movehl_ps(lo, lo)));
        _mm_storeu_pd(vals[i] + A_R + 4, _mm_cvtps_pd(_mm_shuffle_ps(hi, hi, _MM_SHUFFLE(3, 3, 2, 1))));
        _mm_storeu_pd(vals[i] + A_R + 6, _mm_cvtps_pd(_mm_shuffle_ps(hi, hi, _MM_SHUFFLE(3, 3, 3, 3))));
    };
    for (int i = 0; i < 3; i++)
    {
        // z and q, then u and v times q, widened two at a time.
        __m128d zq = _mm_cvtps_pd(floatpair(&v[i]->z));
        if (!s.perspective) zq = _mm_move_sd(_mm_set1_pd(1.0), zq);
        _mm_storeu_pd(vals[i] + A_Z, zq);
        _mm_storeu_pd(vals[i] + A_U, _mm_mul_pd(_mm_cvtps_pd(floatpair(&v[i]->u)), _mm_unpackhi_pd(zq, zq)));
    }
    widen(0);
    // Two attributes at a time, each lane the scalar sums, products and quotients below, into the
    // record (the slopes narrowed to floats; the last attribute has no pair).
    const __m128d vx0 = _mm_set1_pd(x0), vy0 = _mm_set1_pd(y0), vx1 = _mm_set1_pd(x1), vy1 = _mm_set1_pd(y1),
                  vx2 = _mm_set1_pd(x2), vy2 = _mm_set1_pd(y2), vdet = _mm_set1_pd(det);
    const auto record = [&](int k, __m128d gx, __m128d gy, __m128d a0)
    {
        if (k + 1 < A_COUNT)
        {
            _mm_storel_pi((__m64*)(t.ax + k), _mm_cvtpd_ps(gx));
            _mm_storel_pi((__m64*)(t.ay + k), _mm_cvtpd_ps(gy));
            _mm_storeu_pd(t.a0 + k, a0);
        }
        else
        {
            _mm_store_ss(t.ax + k, _mm_cvtpd_ps(gx));
            _mm_store_ss(t.ay + k, _mm_cvtpd_ps(gy));
            _mm_store_sd(t.a0 + k, a0);
        }
    };
    const auto plane = [&](int k)
    {
        const __m128d a = _mm_loadu_pd(vals[0] + k);
        const __m128d d1 = _mm_sub_pd(_mm_loadu_pd(vals[1] + k), a),
                      d2 = _mm_sub_pd(_mm_loadu_pd(vals[2] + k), a);
        const __m128d gx = _mm_div_pd(_mm_sub_pd(_mm_mul_pd(d1, vy2), _mm_mul_pd(d2, vy1)), vdet);
        const __m128d gy = _mm_div_pd(_mm_sub_pd(_mm_mul_pd(d2, vx1), _mm_mul_pd(d1, vx2)), vdet);
        record(k, gx, gy, _mm_sub_pd(_mm_sub_pd(a, _mm_mul_pd(gx, vx0)), _mm_mul_pd(gy, vy0)));
    };
    for (int k = 0; k < A_R; k += 2) plane(k);
    if (samecolours) // only the first corner's colours are read
        for (int k = A_R; k < A_COUNT; k += 2)
            record(k, _mm_setzero_pd(), _mm_setzero_pd(), _mm_loadu_pd(vals[0] + k));
    else
    {
        widen(1);
        widen(2);
        for (int k = A_R; k < A_COUNT; k += 2) plane(k);
    }
#else
    for (int i = 0; i < 3; i++)
    {
        const CVert& c = *v[i];
        double q = s.perspective ? c.rhw : 1.0;
        vals[i][A_Z] = c.z;
        vals[i][A_Q] = q;
        vals[i][A_U] = c.u * q;
        vals[i][A_V] = c.v * q;
        for (int k = 0; k < 7; k++) vals[i][A_R + k] = c.c[k];
    }
    for (int k = 0; k < A_COUNT; k++)
    {
        double d1 = vals[1][k] - vals[0][k], d2 = vals[2][k] - vals[0][k];
        double gx = (d1 * y2 - d2 * y1) / det;
        double gy = (d2 * x1 - d1 * x2) / det;
        t.ax[k] = (float)gx;
        t.ay[k] = (float)gy;
        t.a0[k] = vals[0][k] - gx * x0 - gy * y0;
    }
#endif
#if defined(__SSE2__)
    // Two at a time where every step fits 32 bits (as good as always): the same rounding, half
    // away from zero.
    const __m128 limit = _mm_set1_ps(32767.0f);
    const auto fits = [&](const float* a)
    { return _mm_cmplt_ps(_mm_and_ps(_mm_loadu_ps(a), magnitude), limit); };
    if (samecolours)
        memset(t.dcx, 0, sizeof t.dcx);
    else if (colourbits(fits(t.ax + A_R), fits(t.ax + A_A)) == 0x7F)
    {
        const __m128d scale = _mm_set1_pd(65536.0), half = _mm_set1_pd(0.5), sign = _mm_set1_pd(-0.0);
        auto steps = [&](int k)
        {
            const __m128d v = _mm_mul_pd(
                _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64((const __m128i*)(t.ax + k)))), scale);
            return _mm_cvttpd_epi32(_mm_add_pd(v, _mm_or_pd(half, _mm_and_pd(v, sign))));
        };
        _mm_storel_epi64((__m128i*)t.dcx, steps(A_R));
        _mm_storel_epi64((__m128i*)(t.dcx + 2), steps(A_R + 2));
        _mm_storel_epi64((__m128i*)(t.dcx + 4), steps(A_R + 4));
        _mm_storel_epi64((__m128i*)(t.dcx + 5), steps(A_R + 5)); // the sixth again, and the seventh
    }
    else
#endif
        for (int k = 0; k < 7; k++) t.dcx[k] = (int32_t)roundtoint((double)t.ax[A_R + k] * 65536.0);
    t.fill = 0;
    if (s.specular)
    {
        bool lit = false;
        for (int i = 0; i < 3; i++)
            lit = lit || v[i]->c[4] != 0.0f || v[i]->c[5] != 0.0f || v[i]->c[6] != 0.0f;
        if (!lit) t.fill |= FILL_UNLIT;
    }
    // The fill steps the colours by these slopes (as floats): where all are zero every pixel gets
    // the first row's colours.
#if defined(__SSE2__)
    // A NaN slope is not zero.
    const __m128 zero = _mm_setzero_ps();
    const auto sloping = [&](int k)
    {
        return _mm_or_ps(_mm_cmpneq_ps(_mm_loadu_ps(t.ax + k), zero),
                         _mm_cmpneq_ps(_mm_loadu_ps(t.ay + k), zero));
    };
    const int read = 7 | (s.blend ? 8 : 0) | (s.specular ? 0x70 : 0);
    const bool flat = samecolours || !(colourbits(sloping(A_R), sloping(A_A)) & read);
#else
    bool flat = true;
    for (int k = 0; k < 7; k++)
    {
        const bool read = k < 3 || (k == 3 && s.blend) || (k > 3 && s.specular);
        if (read && (t.ax[A_R + k] != 0.0f || t.ay[A_R + k] != 0.0f)) flat = false;
    }
#endif
    if (flat) t.fill |= FILL_FLAT;
    // (Where the texture is filtered the same way either side, which it is makes no difference.)
    if (s.textured && (s.minfilter == PDEV_FILTER_LINEAR) != (s.magfilter == PDEV_FILTER_LINEAR))
    {
        // Texels per pixel at the first vertex: above 1 is minification.
        double q = vals[0][A_Q];
        double dudx = (t.ax[A_U] - v[0]->u * t.ax[A_Q]) / q, dudy = (t.ay[A_U] - v[0]->u * t.ay[A_Q]) / q;
        double dvdx = (t.ax[A_V] - v[0]->v * t.ax[A_Q]) / q, dvdy = (t.ay[A_V] - v[0]->v * t.ay[A_Q]) / q;
        double texels = std::fabs(dudx * dvdy - dudy * dvdx) * s.tw * s.th;
        if (texels > 1.0) t.fill |= FILL_MINIFIED;
    }
    return true;
}

// Clip-space linear interpolation of two vertices.
CVert lerp(const CVert& a, const CVert& b, float t)
{
    CVert r;
    r.cx = a.cx + (b.cx - a.cx) * t;
    r.cy = a.cy + (b.cy - a.cy) * t;
    r.cz = a.cz + (b.cz - a.cz) * t;
    r.cw = a.cw + (b.cw - a.cw) * t;
    r.u = a.u + (b.u - a.u) * t;
    r.v = a.v + (b.v - a.v) * t;
    for (int k = 0; k < 7; k++) r.c[k] = a.c[k] + (b.c[k] - a.c[k]) * t;
    r.rhw = 1.0f / r.cw;
    r.x = r.cx * r.rhw;
    r.y = r.cy * r.rhw;
    r.z = r.cz * r.rhw;
    return r;
}

// Signed distance of a vertex to clip plane p (inside >= 0).
inline float planedist(const DrawState& s, const CVert& v, int p)
{
    switch (p)
    {
    case 0:
        return v.cx - (float)s.clip.x0 * v.cw;
    case 1:
        return (float)s.clip.x1 * v.cw - v.cx;
    case 2:
        return v.cy - (float)s.clip.y0 * v.cw;
    case 3:
        return (float)s.clip.y1 * v.cw - v.cy;
    case 4:
        return v.cz;
    default:
        return v.cw - v.cz;
    }
}

// A vertex's screen position and attributes (its clip-space position is left to the clipping).
void makecvert(const DrawState& s, const TLVertex& src, CVert& c)
{
    c.x = src.x;
    c.y = src.y;
    c.z = src.z;
    c.rhw = src.rhw;
    c.u = s.uvset ? src.u2 : src.u1;
    c.v = s.uvset ? src.v2 : src.v1;
    uint32_t d = src.diffuse, sp = src.specular;
#if defined(__SSE2__) && defined(__x86_64__)
    // The eight bytes (blue, green, red, alpha, then the specular ones) widened to floats.
    const __m128i zero = _mm_setzero_si128();
    const __m128i words = _mm_unpacklo_epi8(_mm_cvtsi64_si128((long long)((uint64_t)sp << 32 | d)), zero);
    const __m128 diffuse =
        _mm_cvtepi32_ps(_mm_shuffle_epi32(_mm_unpacklo_epi16(words, zero), _MM_SHUFFLE(3, 0, 1, 2)));
    const __m128 specular =
        _mm_cvtepi32_ps(_mm_shuffle_epi32(_mm_unpackhi_epi16(words, zero), _MM_SHUFFLE(3, 0, 1, 2)));
    _mm_storeu_ps(c.c, diffuse);
    _mm_storel_pi((__m64*)(c.c + 4), specular);
    _mm_store_ss(c.c + 6, _mm_movehl_ps(specular, specular));
#else
    c.c[0] = (float)((d >> 16) & 255);
    c.c[1] = (float)((d >> 8) & 255);
    c.c[2] = (float)(d & 255);
    c.c[3] = (float)(d >> 24);
    c.c[4] = (float)((sp >> 16) & 255);
    c.c[5] = (float)((sp >> 8) & 255);
    c.c[6] = (float)(sp & 255);
#endif
}

// Cylindrical wrapping: each coordinate takes the shorter way round from the first vertex.
void wraptri(int wrap, CVert* v)
{
    for (int i = 1; i < 3; i++)
    {
        if (wrap & PDEV_WRAPU)
        {
            float d = v[i].u - v[0].u;
            v[i].u -= std::round(d);
        }
        if (wrap & PDEV_WRAPV)
        {
            float d = v[i].v - v[0].v;
            v[i].v -= std::round(d);
        }
    }
}

// Sets up a triangle in place at the list's end (a record is 300 bytes), dropped again if it covers
// nothing.
inline void addtri(const DrawState& s, const CVert& p0, const CVert& p1, const CVert& p2,
                   std::vector<Tri>& out)
{
    if (!setuptri(s, p0, p1, p2, out.emplace_back())) out.pop_back();
}

// Clips a triangle against the planes some corner is outside (bit 4 p + i: corner i is outside
// plane p), its corners' clip-space positions known, and sets up the fan of what is left. Kept out
// of buildone, whose every call would otherwise make room for the clipped polygons.
__attribute__((noinline)) void cliptri(const DrawState& s, const CVert* v, unsigned outside,
                                       std::vector<Tri>& out)
{
    CVert bufa[12], bufb[12];
    CVert* in = bufa;
    CVert* o = bufb;
    int n = 3;
    for (int i = 0; i < 3; i++) in[i] = v[i];
    for (int p = 0; p < 6 && n >= 3; p++)
    {
        if (!(outside >> 4 * p & 15)) continue;
        int m = 0;
        for (int i = 0; i < n; i++)
        {
            const CVert& cur = in[i];
            const CVert& nxt = in[(i + 1) % n];
            float dc = planedist(s, cur, p), dn = planedist(s, nxt, p);
            if (dc >= 0.0f) o[m++] = cur;
            if ((dc >= 0.0f) != (dn >= 0.0f))
            {
                // Interpolate from the inside vertex so shared edges clip the same way.
                if (dc >= 0.0f)
                    o[m++] = lerp(cur, nxt, dc / (dc - dn));
                else
                    o[m++] = lerp(nxt, cur, dn / (dn - dc));
            }
        }
        std::swap(in, o);
        n = m;
    }
    for (int i = 1; i + 1 < n; i++) addtri(s, in[0], in[i], in[i + 1], out);
}

// Clips and sets up one input triangle, appending the results.
inline void buildone(const DrawState& s, const TLVertex& a, const TLVertex& b, const TLVertex& c,
                     std::vector<Tri>& out)
{
    CVert v[3];
    makecvert(s, a, v[0]);
    makecvert(s, b, v[1]);
    makecvert(s, c, v[2]);
    if (s.wrap) wraptri(s.wrap, v);
    if (!s.clipping)
    {
        addtri(s, v[0], v[1], v[2], out);
        return;
    }
    // A vertex behind the eye (negative rhw) stays: the 0 <= z <= w planes cut the triangle at
    // the eye, so a floor under the viewer keeps its part in front. Only a vertex with no
    // clip-space position (rhw 0 or not a number) drops the triangle.
    unsigned outside = 0; // bit 4 p + i: corner i is outside plane p
#if defined(__SSE2__)
    // The three corners side by side (the fourth lane a copy of the third): the clip-space
    // positions, their checks and the six planes' distances (planedist), lane for lane.
    __m128 px = _mm_loadu_ps(&a.x), py = _mm_loadu_ps(&b.x), pz = _mm_loadu_ps(&c.x), pw = pz;
    _MM_TRANSPOSE4_PS(px, py, pz, pw);
    const __m128 zero = _mm_setzero_ps();
    const __m128 cw = _mm_and_ps(_mm_cmpneq_ps(pw, zero), _mm_div_ps(_mm_set1_ps(1.0f), pw));
    const __m128 cx = _mm_mul_ps(px, cw), cy = _mm_mul_ps(py, cw), cz = _mm_mul_ps(pz, cw);
    // Finite: x - x is 0 (not a number for an infinity or not a number).
    const auto finite4 = [&](__m128 f) { return _mm_cmpeq_ps(_mm_sub_ps(f, f), zero); };
    const __m128 usable =
        _mm_and_ps(_mm_and_ps(_mm_cmpneq_ps(pw, zero), _mm_and_ps(finite4(pw), finite4(cw))),
                   _mm_and_ps(finite4(cx), _mm_and_ps(finite4(cy), finite4(cz))));
    if ((_mm_movemask_ps(usable) & 7) != 7) return;
    const __m128 dist[6] = {_mm_sub_ps(cx, _mm_mul_ps(_mm_set1_ps((float)s.clip.x0), cw)),
                            _mm_sub_ps(_mm_mul_ps(_mm_set1_ps((float)s.clip.x1), cw), cx),
                            _mm_sub_ps(cy, _mm_mul_ps(_mm_set1_ps((float)s.clip.y0), cw)),
                            _mm_sub_ps(_mm_mul_ps(_mm_set1_ps((float)s.clip.y1), cw), cy),
                            cz,
                            _mm_sub_ps(cw, cz)};
    // The tests' masks narrowed to bytes, four planes and then two (the fourth lane's bit is the
    // third corner's again).
    const auto below = [&](int p) { return _mm_castps_si128(_mm_cmplt_ps(dist[p], zero)); };
    const __m128i low =
        _mm_packs_epi16(_mm_packs_epi32(below(0), below(1)), _mm_packs_epi32(below(2), below(3)));
    const __m128i high = _mm_packs_epi16(_mm_packs_epi32(below(4), below(5)), _mm_setzero_si128());
    outside = (unsigned)_mm_movemask_epi8(low) | (unsigned)_mm_movemask_epi8(high) << 16;
#else
    for (int i = 0; i < 3; i++)
    {
        CVert& p = v[i];
        p.cw = p.rhw != 0.0f ? 1.0f / p.rhw : 0.0f;
        p.cx = p.x * p.cw;
        p.cy = p.y * p.cw;
        p.cz = p.z * p.cw;
        if (p.rhw == 0.0f || !finite(p.rhw) || !finite(p.cw) || !finite(p.cx) || !finite(p.cy) ||
            !finite(p.cz))
            return;
    }
    for (int i = 0; i < 3; i++)
        for (int p = 0; p < 6; p++)
            if (planedist(s, v[i], p) < 0.0f) outside |= 1u << (4 * p + i);
#endif
    if (outside & outside >> 1 & outside >> 2 & 0x111111u) return; // all three outside one plane
    if (outside == 0)
    {
        addtri(s, v[0], v[1], v[2], out);
        return;
    }
#if defined(__SSE2__)
    float lanes[4][4];
    _mm_storeu_ps(lanes[0], cx);
    _mm_storeu_ps(lanes[1], cy);
    _mm_storeu_ps(lanes[2], cz);
    _mm_storeu_ps(lanes[3], cw);
    for (int i = 0; i < 3; i++)
    {
        v[i].cx = lanes[0][i];
        v[i].cy = lanes[1][i];
        v[i].cz = lanes[2][i];
        v[i].cw = lanes[3][i];
    }
#endif
    cliptri(s, v, outside, out);
}

// Sets up a draw's triangles: corners 3 t, 3 t + 1 and 3 t + 2 of triangle t, or for a fan
// corners 0, t + 1 and t + 2, from the vertices in order or through the indices.
inline void buildlist(const DrawState& s, const TLVertex* vertices, const uint16_t* indices, int tris,
                      bool fan, std::vector<Tri>& out)
{
    const int step = fan ? 1 : 3;
    const auto corner = [&](int i) -> const TLVertex& { return vertices[indices ? indices[i] : i]; };
    for (int t = 0; t < tris; t++)
        buildone(s, corner(fan ? 0 : 3 * t), corner(step * t + 1), corner(step * t + 2), out);
}

#if defined(GW_HAVE_AVX2)
// The same built for AVX2 where the processor has it: the same operations in the same order
// (AVX2 brings no fused multiply-adds), in fewer instructions (three-operand forms).
__attribute__((target("avx2"), flatten)) void buildlistavx2(const DrawState& s, const TLVertex* vertices,
                                                            const uint16_t* indices, int tris, bool fan,
                                                            std::vector<Tri>& out)
{
    buildlist(s, vertices, indices, tris, fan, out);
}

#endif
} // namespace

void buildtris(const DrawState& s, const TLVertex* vertices, const uint16_t* indices, int tris, bool fan,
               std::vector<Tri>& out)
{
#if defined(GW_HAVE_AVX2)
    if (haveavx2()) return buildlistavx2(s, vertices, indices, tris, fan, out);
#endif
    buildlist(s, vertices, indices, tris, fan, out);
}
} // namespace dev3d
