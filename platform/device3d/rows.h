// rows.h: the row walk of a triangle every fill width shares, and the choice among one
// width's fills.
#pragma once
#include "platform/device3d/fill16.h"

#include <algorithm>
#include <climits>

namespace dev3d
{
struct Queued8;

// The attributes a fill reads (the others are not stepped: they would be thrown away).
template <bool TEXTURED, bool SPECULAR, bool BLEND> struct Needed
{
    static constexpr bool at[A_COUNT] = {true, TEXTURED, TEXTURED, TEXTURED, true,    true,
                                         true, BLEND,    SPECULAR, SPECULAR, SPECULAR};
};

// The three edges at a band's first row. Edge i bounds the row at floor(m / |ea|): from the left
// (-floor, ea > 0) or the right (ea < 0). The exact quotient and remainder are stepped row by row;
// a band that starts below the triangle's first row takes them at its first row in one step,
// the same integers.
struct EdgeRows
{
    int64_t quot[3], rem[3], dq[3], dr[3];
    int64_t carryat[3]; // |ea|, where the remainder carries into the quotient
};

inline __attribute__((always_inline)) void edgerows(const Tri& t, int yfirst, EdgeRows& e)
{
    const int64_t skip = yfirst - t.ystart;
    for (int i = 0; i < 3; i++)
    {
        const int64_t den = t.ea[i] < 0 ? -t.ea[i] : t.ea[i];
        e.carryat[i] = den ? den : INT64_MAX; // a horizontal edge's remainder stays 0
        e.dq[i] = t.dq[i];
        e.dr[i] = t.dr[i];
        e.quot[i] = t.q0[i] + skip * t.dq[i];
        e.rem[i] = t.r0[i];
        if (skip && den)
        {
            const int64_t r = t.r0[i] + skip * t.dr[i];
            e.quot[i] += r / den;
            e.rem[i] = r % den;
        }
    }
}

// The current row's pixel bounds (false: the row is empty).
inline __attribute__((always_inline)) bool rowbounds(const Tri& t, const EdgeRows& e, int64_t& xl,
                                                     int64_t& xr)
{
    xl = t.xmin;
    xr = t.xmax;
    bool empty = false;
    for (int i = 0; i < 3; i++)
    {
        if (t.ea[i] > 0)
            xl = std::max(xl, -e.quot[i]);
        else if (t.ea[i] < 0)
            xr = std::min(xr, e.quot[i]);
        else if (e.quot[i] < 0)
            empty = true;
    }
    return !empty && xl <= xr;
}

// The edges one row down.
inline __attribute__((always_inline)) void stepedges(EdgeRows& e)
{
    for (int i = 0; i < 3; i++)
    {
        e.quot[i] += e.dq[i];
        e.rem[i] += e.dr[i];
        // Without a branch: whether the remainder passes the divisor follows the slope.
        const int64_t carry = -(int64_t)(e.rem[i] >= e.carryat[i]);
        e.rem[i] -= e.carryat[i] & carry;
        e.quot[i] -= carry;
    }
}

// The attribute planes at the triangle's first row (the attributes the fill does not read: 0).
template <bool TEXTURED, bool SPECULAR, bool BLEND>
inline __attribute__((always_inline)) void planerows(const Tri& t, double* base)
{
    for (int k = 0; k < A_COUNT; k++)
        base[k] =
            Needed<TEXTURED, SPECULAR, BLEND>::at[k] ? t.a0[k] + (double)t.ay[k] * (double)t.ystart : 0.0;
}

// The rows yfirst .. ylast of the triangle are asked of memory at once, not one at a time as the
// fill reaches them: each row's first and last pixel (the pointers stop at the last row).
inline __attribute__((always_inline)) void prefetchrows(const DrawState& s, const Tri& t, int yfirst,
                                                        int ylast)
{
    if (yfirst > ylast) return;
    const uint32_t* row = s.pixels + (size_t)yfirst * s.pitch + t.xmin;
    const int width = t.xmax - t.xmin;
    if (s.depth)
    {
        const float* zrow = s.depth + (size_t)yfirst * s.depthpitch + t.xmin;
        for (int y = yfirst;; row += s.pitch, zrow += s.depthpitch)
        {
            __builtin_prefetch(row, 1);
            __builtin_prefetch(row + width, 1);
            __builtin_prefetch(zrow, 1);
            __builtin_prefetch(zrow + width, 1);
            if (++y > ylast) break;
        }
    }
    else
        for (int y = yfirst;; row += s.pitch)
        {
            __builtin_prefetch(row, 1);
            __builtin_prefetch(row + width, 1);
            if (++y > ylast) break;
        }
}

// Fills pixels xl .. xr of one row a pixel at a time: depth and texture coordinates start at z,
// q, u, v and step by one add a pixel, colours start at c and step by the triangle's dcx.
template <bool TEXTURED, bool PERSPECTIVE, bool LINEAR, bool SPECULAR, bool BLEND>
inline void fillspan1(const DrawState& s, const Tri& t, uint32_t* px, float* zb, int64_t xl, int64_t xr,
                      float z, float q, float u, float v, int32_t* c)
{
    const Factor fs = factorof(s.srcblend), fd = factorof(s.dstblend);
    const int32_t* dc = t.dcx;
    const float dz = t.ax[A_Z], dq = t.ax[A_Q], du = t.ax[A_U], dv = t.ax[A_V];
    const bool ztest = s.zenable && s.depth, zwrite = s.zwrite && s.depth;
    for (int64_t x = xl; x <= xr; x++)
    {
        if (!ztest || s.zalways || z <= zb[x])
        {
            uint32_t r = clampbyte(c[0] >> 16), g = clampbyte(c[1] >> 16), b = clampbyte(c[2] >> 16);
            if (TEXTURED)
            {
                float tu = u, tv = v;
                if (PERSPECTIVE)
                {
                    float w = 1.0f / q;
                    tu *= w;
                    tv *= w;
                }
                uint32_t tx = sample<LINEAR>(s, tu, tv);
                r = mul255((tx >> 16) & 255, r);
                g = mul255((tx >> 8) & 255, g);
                b = mul255(tx & 255, b);
            }
            if (SPECULAR)
            {
                r = std::min(255u, r + clampbyte(c[4] >> 16));
                g = std::min(255u, g + clampbyte(c[5] >> 16));
                b = std::min(255u, b + clampbyte(c[6] >> 16));
            }
            if (BLEND)
            {
                int a = (int)clampbyte(c[3] >> 16);
                uint32_t d = px[x];
                uint32_t dr = (d >> 16) & 255, dg = (d >> 8) & 255, db = d & 255;
                auto mix = [&](uint32_t sc, uint32_t dcn)
                {
                    uint32_t f1 = (uint32_t)(fs.k0 + fs.k1 * (int)sc + fs.k2 * a);
                    uint32_t f2 = (uint32_t)(fd.k0 + fd.k1 * (int)sc + fd.k2 * a);
                    return std::min(255u, mul255(sc, f1) + mul255(dcn, f2));
                };
                r = mix(r, dr);
                g = mix(g, dg);
                b = mix(b, db);
            }
            px[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
            if (zwrite) zb[x] = z;
        }
        z += dz;
        if (TEXTURED)
        {
            q += dq;
            u += du;
            v += dv;
        }
        c[0] += dc[0];
        c[1] += dc[1];
        c[2] += dc[2];
        if (BLEND) c[3] += dc[3];
        if (SPECULAR)
        {
            c[4] += dc[4];
            c[5] += dc[5];
            c[6] += dc[6];
        }
    }
}

// One pixel at a time, for processors without SSE2.
template <bool TEXTURED, bool PERSPECTIVE, bool LINEAR, bool SPECULAR, bool BLEND>
inline __attribute__((always_inline)) void fillrows1(const DrawState& s, const Tri& t, EdgeRows& e,
                                                     double* base, int yfirst, int ylast)
{
    using need = Needed<TEXTURED, SPECULAR, BLEND>;
    for (int64_t n = 0; n < yfirst - t.ystart; n++)
        for (int k = 0; k < A_COUNT; k++)
            if (need::at[k]) base[k] += (double)t.ay[k];
    for (int y = yfirst; y <= ylast; y++)
    {
        int64_t xl, xr;
        const bool empty = !rowbounds(t, e, xl, xr);
        stepedges(e);
        uint32_t* px = s.pixels + (size_t)y * s.pitch;
        float* zb = s.depth ? s.depth + (size_t)y * s.depthpitch : nullptr;
        double rowbase[A_COUNT];
        for (int k = 0; k < A_COUNT; k++)
            if (need::at[k])
            {
                rowbase[k] = base[k];
                base[k] += (double)t.ay[k];
            }
        if (empty) continue;
        auto at = [&](int k) { return rowbase[k] + (double)t.ax[k] * (double)xl; };
        float z = (float)at(A_Z), q = 0.0f, u = 0.0f, v = 0.0f;
        if (TEXTURED)
        {
            q = (float)at(A_Q);
            u = (float)at(A_U);
            v = (float)at(A_V);
        }
        int32_t c[7] = {};
        for (int k = 0; k < 7; k++)
            if (need::at[A_R + k])
            {
                double cv = std::clamp(at(A_R + k), -1024.0, 1024.0);
                c[k] = (int32_t)roundtoint(cv * 65536.0) + 32768; // + 0.5 for rounding at the shift
            }
        fillspan1<TEXTURED, PERSPECTIVE, LINEAR, SPECULAR, BLEND>(s, t, px, zb, xl, xr, z, q, u, v, c);
    }
}

#if defined(__SSE2__)
// Four pixels at a time: each row's start from the attribute planes, two doubles at a time (the
// same sums and products as one at a time), then the row's span.
template <bool TEXTURED, bool PERSPECTIVE, bool LINEAR, bool SPECULAR, bool BLEND>
inline __attribute__((always_inline)) void fillrows4(const DrawState& s, const Tri& t, EdgeRows& e,
                                                     const double* base, int yfirst, int ylast)
{
    const Factor fs = factorof(s.srcblend), fd = factorof(s.dstblend);
    const float steps[4] = {t.ax[A_Z], t.ax[A_Q], t.ax[A_U], t.ax[A_V]};
    const bool depthtest = s.zenable && s.depth && !s.zalways, zwrite = s.zwrite && s.depth;
    __m128d rows[6], ay2[6], ax2[6];
    for (int j = 0; j < 6; j++)
    {
        const int k0 = 2 * j, k1 = std::min(2 * j + 1, A_COUNT - 1);
        rows[j] = _mm_setr_pd(base[k0], base[k1]);
        ay2[j] = _mm_setr_pd((double)t.ay[k0], (double)t.ay[k1]);
        ax2[j] = _mm_setr_pd((double)t.ax[k0], (double)t.ax[k1]);
    }
    // The rows above the band: the same sums, so every thread gets the same values.
    for (int64_t n = 0; n < yfirst - t.ystart; n++)
        for (int j = 0; j < 6; j++) rows[j] = _mm_add_pd(rows[j], ay2[j]);
    // Colour k of the four pixels of a group: the first pixel's plus 0, 1, 2 and 3 steps, and
    // four steps to the next group (wrapping as the scalar sums do).
    __m128i offs[7], step4[7];
    for (int k = 0; k < 7; k++)
    {
        const uint32_t d = (uint32_t)t.dcx[k];
        offs[k] = _mm_setr_epi32(0, (int)d, (int)(2 * d), (int)(3 * d));
        step4[k] = _mm_set1_epi32((int)(4 * d));
    }
    for (int y = yfirst; y <= ylast; y++)
    {
        int64_t xl, xr;
        const bool empty = !rowbounds(t, e, xl, xr);
        stepedges(e);
        __m128d rowbase2[6];
        for (int j = 0; j < 6; j++)
        {
            rowbase2[j] = rows[j];
            rows[j] = _mm_add_pd(rows[j], ay2[j]);
        }
        if (empty) continue;
        const __m128d xd = _mm_set1_pd((double)xl);
        __m128d at2[6];
        for (int j = 0; j < 6; j++) at2[j] = _mm_add_pd(rowbase2[j], _mm_mul_pd(ax2[j], xd));
        alignas(16) double zquv[4];
        _mm_store_pd(zquv, at2[0]);
        _mm_store_pd(zquv + 2, at2[1]);
        alignas(16) int32_t c[8];
        for (int j = 2; j < 6; j++) _mm_storel_epi64((__m128i*)(c + 2 * (j - 2)), colour2(at2[j]));
        uint32_t* px = s.pixels + (size_t)y * s.pitch;
        float* zb = s.depth ? s.depth + (size_t)y * s.depthpitch : nullptr;
        fillspan<TEXTURED, PERSPECTIVE, LINEAR, SPECULAR, BLEND>(
            s, fs, fd, px, zb, (int)xl, (int)xr, (float)zquv[0], (float)zquv[1], (float)zquv[2],
            (float)zquv[3], c, steps, offs, step4, depthtest, zwrite);
    }
}
#endif

#if defined(GW_HAVE_AVX2)
// A wide fill's colours: the steps across a group, and a flat triangle's colours once (any row's
// start has them: its slopes are zeros).
template <int WIDE> struct WideColours;
template <> struct WideColours<8>
{
    ColourSteps8 steps;
    Colours8 flat;
};
#if defined(GW_HAVE_AVX512)
template <> struct WideColours<16>
{
    ColourSteps16 steps;
    Colours16 flat;
};
#endif

template <int WIDE, bool SPECULAR, bool BLEND, bool FLAT>
inline __attribute__((always_inline)) void widecolours(const Tri& t, const double* rowsd, const double* axd,
                                                       WideColours<WIDE>& out)
{
#if defined(GW_HAVE_AVX512)
    if constexpr (WIDE == 16)
    {
        if constexpr (FLAT)
            flatcolours16<SPECULAR, BLEND>(rowsd, axd, t.xmin, out.flat);
        else
            coloursteps16<SPECULAR, BLEND>(t.dcx, out.steps);
        return;
    }
#endif
    if constexpr (WIDE == 8)
    {
        if constexpr (FLAT)
            flatcolours8<SPECULAR, BLEND>(rowsd, axd, t.xmin, out.flat);
        else
            coloursteps8<SPECULAR, BLEND>(t.dcx, out.steps);
    }
}

// The next count rows' bounds and first values (a row of no pixels: n 0), walking the edges and
// the planes and moving px and zb a row down each. A row's first and last pixel and depth are
// asked of memory as soon as its bounds are known: the fill reaches them after the whole run
// (QUEUED: the depths only, the pixels are written later from the queue, see Queue8).
template <bool FLAT, bool HORIZONTAL, bool QUEUED, typename Walk>
inline __attribute__((always_inline)) void shortrows(Walk& walk, double* rowsd, const double* ayd,
                                                     const double* axd, uint32_t*& px, float*& zb,
                                                     size_t pitch, size_t zstep, ShortRow* run, int count)
{
    for (int k = 0; k < count; k++)
    {
        int64_t xl, xr;
        ShortRow& r = run[k];
        r.n = 0;
        r.px = px;
        r.zb = zb;
        px += pitch;
        zb += zstep;
        if (edgerow8<HORIZONTAL>(walk, xl, xr))
        {
            if (!QUEUED)
            {
                __builtin_prefetch(r.px + xl, 1);
                __builtin_prefetch(r.px + xr, 1);
            }
            if (r.zb)
            {
                __builtin_prefetch(r.zb + xl, 1);
                __builtin_prefetch(r.zb + xr, 1);
            }
            r.x = (int)xl;
            r.n = (int)(xr - xl + 1);
            rowstart8<!FLAT>(rowsd, axd, xl, r.zquv, r.c);
        }
        rowstep8<!FLAT>(rowsd, ayd);
    }
}

// A run of rows eight pixels at a time; two short rows in turn share one group (run[count] has
// no pixels).
template <bool TEXTURED, bool PERSPECTIVE, bool LINEAR, bool SPECULAR, bool BLEND, bool FLAT>
inline __attribute__((always_inline)) void
fillrun8(const DrawState& s, const Factor& fs, const Factor& fd, ShortRow* run, int count, const float* steps,
         const WideColours<8>& wc, bool depthtest, bool zwrite, Queued8* qu)
{
    for (const ShortRow *row = run, *end = run + count; row < end; row++)
    {
        const ShortRow& r = *row;
        if (!r.n) continue;
        if ((unsigned)(r.n - 1) < 4u && (unsigned)(row[1].n - 1) < 4u)
        {
            fillpair8<TEXTURED, PERSPECTIVE, LINEAR, SPECULAR, BLEND, FLAT>(s, fs, fd, row, steps, wc.steps,
                                                                            wc.flat, depthtest, zwrite, qu);
            row++;
            continue;
        }
        fillspan8<TEXTURED, PERSPECTIVE, LINEAR, SPECULAR, BLEND, FLAT>(
            s, fs, fd, r.px, r.zb, r.x, r.x + r.n - 1, r.zquv[0], r.zquv[1], r.zquv[2], r.zquv[3], r.c, steps,
            wc.steps, wc.flat, depthtest, zwrite, qu);
    }
}

#if defined(GW_HAVE_AVX512)
// A run of rows sixteen pixels at a time: four rows in turn a group where none has more than four
// pixels, else two (run[count] to run[count + 2] have none).
template <bool TEXTURED, bool PERSPECTIVE, bool LINEAR, bool SPECULAR, bool BLEND, bool FLAT>
inline __attribute__((always_inline)) void fillrun16(const DrawState& s, const Factor& fs, const Factor& fd,
                                                     ShortRow* run, int count, const float* steps,
                                                     const WideColours<16>& wc, bool depthtest, bool zwrite)
{
    for (int k = 0; k < count; k += 2)
    {
        if (run[k].n && (unsigned)(run[k].n - 1) < 4u && (unsigned)run[k + 1].n <= 4u &&
            (unsigned)run[k + 2].n <= 4u && (unsigned)run[k + 3].n <= 4u)
        {
            fillrowquad16<TEXTURED, PERSPECTIVE, LINEAR, SPECULAR, BLEND, FLAT>(
                s, fs, fd, &run[k], steps, wc.steps.offs4, wc.flat, depthtest, zwrite);
            k += 2;
            continue;
        }
        const bool firstempty = !run[k].n;
        if (firstempty && !run[k + 1].n) continue;
        fillrowpair16<TEXTURED, PERSPECTIVE, LINEAR, SPECULAR, BLEND, FLAT>(
            s, fs, fd, run[k + firstempty], run[k + !firstempty], steps, wc.steps, wc.flat, depthtest,
            zwrite);
    }
}
#endif

// The eight- and sixteen-lane fills: a run of rows at a time, first every row's bounds and first
// values, then the fills, so that neither loop holds the other's state.
template <int WIDE, bool TEXTURED, bool PERSPECTIVE, bool LINEAR, bool SPECULAR, bool BLEND, bool FLAT>
inline __attribute__((always_inline)) void fillwide(const DrawState& s, const Tri& t, int yfirst, int ylast,
                                                    Queued8* qu)
{
    const Factor fs = factorof(s.srcblend), fd = factorof(s.dstblend);
    const float steps[4] = {t.ax[A_Z], t.ax[A_Q], t.ax[A_U], t.ax[A_V]};
    const bool depthtest = s.zenable && s.depth && !s.zalways, zwrite = s.zwrite && s.depth;
    alignas(32) double rowsd[12], ayd[12], axd[12];
    // The planes at the triangle's first row, then stepped to the band's (the same sums for every
    // thread); the attributes the fill does not read are stepped too, and thrown away.
    planesfirst8(t, rowsd, ayd, axd);
    const int skip = yfirst - t.ystart;
    for (int n = 0; n < skip; n++) rowstep8<!FLAT>(rowsd, ayd);
    // The edges in 32-bit lanes where their quotients fit, else in 64-bit ones. A band a few rows
    // below the first takes the walk's steps to it, further down the exact quotients in one step.
    EdgeWalk8 walk;
    NarrowWalk8 narrow;
    constexpr int FEWROWS = 16;
    bool isnarrow = skip < FEWROWS && narrowfits(t.q0, t.dq, ylast - t.ystart);
    if (isnarrow)
    {
        narrowwalkfirst8(t, narrow);
        for (int n = 0; n < skip; n++) narrowstep8(narrow);
    }
    else
    {
        EdgeRows e;
        edgerows(t, yfirst, e);
        isnarrow = narrowfits(e.quot, t.dq, ylast - yfirst);
        if (isnarrow)
            narrowwalk8(_mm_setr_epi32((int)e.quot[0], (int)e.quot[1], (int)e.quot[2], 0),
                        _mm_setr_epi32((int)e.rem[0], (int)e.rem[1], (int)e.rem[2], 0),
                        _mm_loadu_si128((const __m128i*)t.dq), _mm_loadu_si128((const __m128i*)t.dr),
                        _mm_loadu_si128((const __m128i*)t.ea), t.xmin, t.xmax, narrow);
        else
            edgewalk8(e.quot, e.rem, e.dq, e.dr, e.carryat, t.ea, t.xmin, t.xmax, walk);
    }
    // A horizontal edge mostly leaves every row of the band inside (it can only take the triangle's
    // first or last rows): then its test is left out.
    const bool open = isnarrow && narrowopen8(narrow, ylast - yfirst);
    WideColours<WIDE> wc;
    widecolours<WIDE, SPECULAR, BLEND, FLAT>(t, rowsd, axd, wc);
    constexpr int RUN = 64;
    ShortRow run[RUN + 3]; // + 3: rows of no pixels after the last (one for the eight-lane fill)
    // The rows' pixels and depths, stepped a row at a time (no depth: stays null).
    uint32_t* px = s.pixels + (size_t)yfirst * s.pitch;
    float* zb = s.depth ? s.depth + (size_t)yfirst * s.depthpitch : nullptr;
    const size_t zstep = s.depth ? s.depthpitch : 0;
    for (int y0 = yfirst; y0 <= ylast; y0 += RUN)
    {
        const int count = std::min(RUN, ylast - y0 + 1);
        if (open)
            shortrows<FLAT, false, WIDE == 8 && TEXTURED && !BLEND>(narrow, rowsd, ayd, axd, px, zb, s.pitch,
                                                                    zstep, run, count);
        else if (isnarrow)
            shortrows<FLAT, true, WIDE == 8 && TEXTURED && !BLEND>(narrow, rowsd, ayd, axd, px, zb, s.pitch,
                                                                   zstep, run, count);
        else
            shortrows<FLAT, true, WIDE == 8 && TEXTURED && !BLEND>(walk, rowsd, ayd, axd, px, zb, s.pitch,
                                                                   zstep, run, count);
        run[count].n = 0;
        if constexpr (WIDE == 16) run[count + 1].n = run[count + 2].n = 0;
#if defined(GW_HAVE_AVX512)
        if constexpr (WIDE == 16)
            fillrun16<TEXTURED, PERSPECTIVE, LINEAR, SPECULAR, BLEND, FLAT>(s, fs, fd, run, count, steps, wc,
                                                                            depthtest, zwrite);
        else
#endif
            fillrun8<TEXTURED, PERSPECTIVE, LINEAR, SPECULAR, BLEND, FLAT>(s, fs, fd, run, count, steps, wc,
                                                                           depthtest, zwrite, qu);
    }
}
#endif

// Fills the triangle's rows ylo .. yhi. Colours step in 16.16 fixed point; the start of every row
// is computed from the row's own position, the rows above stepped through in the same way, so a
// row gives the same pixels whichever thread fills it.
// WIDE: 0 for the four-lane fill, 8 or 16 for the eight- or sixteen-lane one (the body is inlined
// into a function built for that processor); FLAT (with WIDE): the triangle's colours are the
// same at every pixel (FILL_FLAT).
template <int WIDE, bool TEXTURED, bool PERSPECTIVE, bool LINEAR, bool SPECULAR, bool BLEND,
          bool FLAT = false>
inline __attribute__((always_inline)) void fillrows(const DrawState& s, const Tri& t, int ylo, int yhi,
                                                    Queued8* qu = nullptr)
{
    const int yfirst = std::max(t.ystart, ylo), ylast = std::min(t.yend, yhi);
#if defined(GW_HAVE_AVX2)
    if constexpr (WIDE)
    {
        fillwide<WIDE, TEXTURED, PERSPECTIVE, LINEAR, SPECULAR, BLEND, FLAT>(s, t, yfirst, ylast, qu);
        return;
    }
#endif
    prefetchrows(s, t, yfirst, ylast);
    EdgeRows e;
    edgerows(t, yfirst, e);
    double base[A_COUNT];
    planerows<TEXTURED, SPECULAR, BLEND>(t, base);
#if defined(__SSE2__)
    fillrows4<TEXTURED, PERSPECTIVE, LINEAR, SPECULAR, BLEND>(s, t, e, base, yfirst, ylast);
#else
    fillrows1<TEXTURED, PERSPECTIVE, LINEAR, SPECULAR, BLEND>(s, t, e, base, yfirst, ylast);
#endif
}

// fillrows of the triangles first .. last - 1. The fill reads the draw's settings from a copy of its
// own, which its stores cannot reach: they are not read again after every store.
template <int WIDE, bool TEXTURED, bool PERSPECTIVE, bool LINEAR, bool SPECULAR, bool BLEND,
          bool FLAT = false>
inline __attribute__((always_inline)) void filltris(const DrawState& state, const Tri* first, const Tri* last,
                                                    int ylo, int yhi)
{
    const DrawState s = state;
#if defined(GW_HAVE_AVX2)
    if constexpr (WIDE == 8 && TEXTURED && !BLEND)
    {
        // What a fill of another kind or draw left queued is drawn first; this fill's pixels are
        // left queued for its next call (see drawqueued).
        Queue8& qu = queued8;
        constexpr auto draw = drawqueue8<PERSPECTIVE, LINEAR, SPECULAR>;
        if (qu.n && (qu.state != &state || qu.draw != draw)) drawqueued();
        qu.state = &state;
        qu.draw = draw;
        Queued8 to{&qu, qu.n};
        for (const Tri* t = first; t != last; t++)
            fillrows<WIDE, TEXTURED, PERSPECTIVE, LINEAR, SPECULAR, BLEND, FLAT>(s, *t, ylo, yhi, &to);
        qu.n = to.n;
        return;
    }
#endif
    for (const Tri* t = first; t != last; t++)
        fillrows<WIDE, TEXTURED, PERSPECTIVE, LINEAR, SPECULAR, BLEND, FLAT>(s, *t, ylo, yhi);
}

// The fill of width W for these settings: W::fill<T, P, L, S, B, F>() is the width's fill for
// textured, perspective, linear, specular, blend and flat triangles (the four-lane fill has no
// flat one and gives the same fill for both).
template <typename W, bool T, bool P, bool L, bool F> FillFn pickblend(bool specular, bool blend)
{
    if (specular)
        return blend ? W::template fill<T, P, L, true, true, F>()
                     : W::template fill<T, P, L, true, false, F>();
    return blend ? W::template fill<T, P, L, false, true, F>() : W::template fill<T, P, L, false, false, F>();
}

template <typename W, bool T, bool P, bool L> FillFn pickflat(bool specular, bool blend, bool flat)
{
    return flat ? pickblend<W, T, P, L, true>(specular, blend)
                : pickblend<W, T, P, L, false>(specular, blend);
}

template <typename W> FillFn pickwidth(const DrawState& s, bool linear, bool specular, bool flat)
{
    if (!s.textured) return pickflat<W, false, false, false>(specular, s.blend, flat);
    if (s.perspective)
        return linear ? pickflat<W, true, true, true>(specular, s.blend, flat)
                      : pickflat<W, true, true, false>(specular, s.blend, flat);
    return linear ? pickflat<W, true, false, true>(specular, s.blend, flat)
                  : pickflat<W, true, false, false>(specular, s.blend, flat);
}
} // namespace dev3d
