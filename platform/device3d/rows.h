// rows.h: the row walk of a triangle every fill width shares, and the choice among one
// width's fills.
#pragma once
#include "platform/device3d/fill16.h"

#include <algorithm>
#include <climits>
#include <type_traits>

namespace dev3d
{
// Fills the triangle's rows ylo .. yhi. Colours step in 16.16 fixed point; the start of every row
// is computed from the row's own position, the rows above stepped through in the same way, so a
// row gives the same pixels whichever thread fills it.
// WIDE: 0 for the four-lane fill, 8 or 16 for the eight- or sixteen-lane one (the body is inlined
// into a function built for that processor); FLAT (with WIDE): the triangle's colours are the
// same at every pixel (FILL_FLAT).
template <int WIDE, bool TEXTURED, bool PERSPECTIVE, bool LINEAR, bool SPECULAR, bool BLEND,
          bool FLAT = false>
inline __attribute__((always_inline)) void fillrows(const DrawState& state, const Tri& t, int ylo, int yhi)
{
    // The fill reads the draw's settings from a copy of its own, which its stores cannot reach:
    // they are not read again after every store.
    const DrawState s = state;
    const Factor fs = factorof(s.srcblend), fd = factorof(s.dstblend);
    const int32_t* dc = t.dcx;
    const float dz = t.ax[A_Z], dq = t.ax[A_Q], du = t.ax[A_U], dv = t.ax[A_V];
    const bool ztest = s.zenable && s.depth, zwrite = s.zwrite && s.depth;
    // Edge i bounds the row at floor(m / |ea|): from the left (-floor, ea > 0) or the right
    // (ea < 0). The exact quotient and remainder are stepped row by row; a band that starts below
    // the first row takes them at its first row in one step, the same integers.
    const int yfirst = std::max(t.ystart, ylo);
    const int64_t skip = yfirst - t.ystart;
    int64_t quot[3], rem[3], dq_[3], dr_[3], den[3], carryat[3];
    for (int i = 0; i < 3; i++)
    {
        den[i] = t.ea[i] < 0 ? -t.ea[i] : t.ea[i];
        carryat[i] = den[i] ? den[i] : INT64_MAX; // a horizontal edge's remainder stays 0
        dq_[i] = t.dq[i];
        dr_[i] = t.dr[i];
        quot[i] = t.q0[i] + skip * t.dq[i];
        rem[i] = t.r0[i];
        if (skip && den[i])
        {
            const int64_t r = t.r0[i] + skip * t.dr[i];
            quot[i] += r / den[i];
            rem[i] = r % den[i];
        }
    }
    // Only the attributes this fill reads are stepped (the others would be thrown away).
    constexpr bool need[A_COUNT] = {true, TEXTURED, TEXTURED, TEXTURED, true,    true,
                                    true, BLEND,    SPECULAR, SPECULAR, SPECULAR};
    double base[A_COUNT] = {};
    for (int k = 0; k < A_COUNT; k++)
        if (need[k]) base[k] = t.a0[k] + (double)t.ay[k] * (double)t.ystart;
#if defined(__SSE2__)
    // The attribute planes two doubles at a time: the same sums and products as one at a time.
    __m128d rows[6], ay2[6], ax2[6];
    if constexpr (!WIDE)
    {
        for (int j = 0; j < 6; j++)
        {
            const int k0 = 2 * j, k1 = std::min(2 * j + 1, A_COUNT - 1);
            rows[j] = _mm_setr_pd(base[k0], base[k1]);
            ay2[j] = _mm_setr_pd((double)t.ay[k0], (double)t.ay[k1]);
            ax2[j] = _mm_setr_pd((double)t.ax[k0], (double)t.ax[k1]);
        }
        // The rows above the band: the same sums, so every thread gets the same values.
        for (int64_t n = 0; n < skip; n++)
            for (int j = 0; j < 6; j++) rows[j] = _mm_add_pd(rows[j], ay2[j]);
    }
    // The wide fills take them four at a time (the last lane repeats the last attribute).
#if defined(GW_HAVE_AVX2)
    alignas(32) double rowsd[12], ayd[12], axd[12];
    if constexpr (WIDE)
    {
        for (int k = 0; k < 12; k++)
        {
            const int kk = std::min(k, A_COUNT - 1);
            rowsd[k] = base[kk];
            ayd[k] = (double)t.ay[kk];
            axd[k] = (double)t.ax[kk];
        }
        // A flat triangle's colours have no slope to step.
        for (int64_t n = 0; n < skip; n++) rowstep8<!FLAT>(rowsd, ayd);
    }
#endif
    // Colour k of the four pixels of a group: the first pixel's plus 0, 1, 2 and 3 steps, and
    // four steps to the next group (wrapping as the scalar sums do); the wide fills have their
    // own.
    __m128i offs[7], step4[7];
    if (!WIDE)
        for (int k = 0; k < 7; k++)
        {
            const uint32_t d = (uint32_t)dc[k];
            offs[k] = _mm_setr_epi32(0, (int)d, (int)(2 * d), (int)(3 * d));
            step4[k] = _mm_set1_epi32((int)(4 * d));
        }
#if defined(GW_HAVE_AVX2)
    std::conditional_t<WIDE == 8, ColourSteps8, char> steps8;
    if constexpr (WIDE == 8 && !FLAT) coloursteps8<SPECULAR, BLEND>(dc, steps8);
    // A flat triangle's colours once: any row's start has them (its slopes are zeros).
    std::conditional_t<WIDE == 8, Colours8, char> flatc;
    if constexpr (WIDE == 8 && FLAT) flatcolours8<SPECULAR, BLEND>(rowsd, axd, t.xmin, flatc);
#endif
#if defined(GW_HAVE_AVX512)
    std::conditional_t<WIDE == 16, ColourSteps16, char> steps16;
    if constexpr (WIDE == 16 && !FLAT) coloursteps16<SPECULAR, BLEND>(dc, steps16);
    std::conditional_t<WIDE == 16, Colours16, char> flatc16;
    if constexpr (WIDE == 16 && FLAT) flatcolours16<SPECULAR, BLEND>(rowsd, axd, t.xmin, flatc16);
#endif
#else
    for (int64_t n = 0; n < skip; n++)
        for (int k = 0; k < A_COUNT; k++)
            if (need[k]) base[k] += (double)t.ay[k];
#endif
    const int ylast = std::min(t.yend, yhi);
    // The triangle's rows are asked of memory at once, not one at a time as the fill reaches them.
    if (yfirst <= ylast)
    {
        // Each row's first and last pixel (the pointers stop at the last row).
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
#if defined(GW_HAVE_AVX2)
    if constexpr (WIDE)
    {
        // A run of rows at a time: first every row's bounds and first values, then the fills,
        // so that neither loop holds the other's state. Two short rows in turn share one group.
        constexpr int RUN = 64;
        ShortRow run[RUN + 3]; // + 3: rows of no pixels after the last
        const float steps[4] = {dz, dq, du, dv};
        const bool depthtest = ztest && !s.zalways;
        // The rows' pixels and depths, stepped a row at a time (no depth: stays null).
        uint32_t* px = s.pixels + (size_t)yfirst * s.pitch;
        float* zb = s.depth ? s.depth + (size_t)yfirst * s.depthpitch : nullptr;
        const size_t zstep = s.depth ? s.depthpitch : 0;
        EdgeWalk8 walk;
        edgewalk8(quot, rem, dq_, dr_, carryat, t.ea, t.xmin, t.xmax, walk);
        for (int y0 = yfirst; y0 <= ylast; y0 += RUN)
        {
            const int count = std::min(RUN, ylast - y0 + 1);
            run[count].n = 0;
            for (int k = 0; k < count; k++)
            {
                int64_t xl, xr;
                ShortRow& r = run[k];
                r.n = 0;
                r.px = px;
                r.zb = zb;
                px += s.pitch;
                zb += zstep;
                if (edgerow8(walk, xl, xr))
                {
                    r.x = (int)xl;
                    r.n = (int)(xr - xl + 1);
                    rowstart8<!FLAT>(rowsd, axd, xl, r.zquv, r.c);
                }
                rowstep8<!FLAT>(rowsd, ayd);
            }
#if defined(GW_HAVE_AVX512)
            if constexpr (WIDE == 16)
            {
                // Four rows in turn a group where none has more than four pixels, else two (the
                // rows after the last have none).
                run[count + 1].n = run[count + 2].n = 0;
                for (int k = 0; k < count; k += 2)
                {
                    if (run[k].n && (unsigned)(run[k].n - 1) < 4u && (unsigned)run[k + 1].n <= 4u &&
                        (unsigned)run[k + 2].n <= 4u && (unsigned)run[k + 3].n <= 4u)
                    {
                        fillrowquad16<TEXTURED, PERSPECTIVE, LINEAR, SPECULAR, BLEND, FLAT>(
                            s, fs, fd, &run[k], steps, steps16.offs4, flatc16, depthtest, zwrite);
                        k += 2;
                        continue;
                    }
                    const bool firstempty = !run[k].n;
                    if (firstempty && !run[k + 1].n) continue;
                    fillrowpair16<TEXTURED, PERSPECTIVE, LINEAR, SPECULAR, BLEND, FLAT>(
                        s, fs, fd, run[k + firstempty], run[k + !firstempty], steps, steps16, flatc16,
                        depthtest, zwrite);
                }
            }
            else
#endif
                for (int k = 0; k < count; k++)
                {
                    ShortRow& r = run[k];
                    if (!r.n) continue;
                    if ((unsigned)(r.n - 1) < 4u && (unsigned)(run[k + 1].n - 1) < 4u)
                    {
                        fillpair8<TEXTURED, PERSPECTIVE, LINEAR, SPECULAR, BLEND, FLAT>(
                            s, fs, fd, &r, steps, steps8, flatc, depthtest, zwrite);
                        k++;
                        continue;
                    }
                    fillspan8<TEXTURED, PERSPECTIVE, LINEAR, SPECULAR, BLEND, FLAT>(
                        s, fs, fd, r.px, r.zb, r.x, r.x + r.n - 1, r.zquv[0], r.zquv[1], r.zquv[2], r.zquv[3],
                        r.c, steps, steps8, flatc, depthtest, zwrite);
                }
        }
        return;
    }
#endif
    // The current row's pixel bounds (false: the row is empty), and the step to the next row.
    auto bounds = [&](int64_t& xl, int64_t& xr)
    {
        xl = t.xmin;
        xr = t.xmax;
        bool empty = false;
        for (int i = 0; i < 3; i++)
        {
            if (t.ea[i] > 0)
                xl = std::max(xl, -quot[i]);
            else if (t.ea[i] < 0)
                xr = std::min(xr, quot[i]);
            else if (quot[i] < 0)
                empty = true;
        }
        return !empty && xl <= xr;
    };
    auto stepedges = [&]
    {
        for (int i = 0; i < 3; i++)
        {
            quot[i] += dq_[i];
            rem[i] += dr_[i];
            // Without a branch: whether the remainder passes the divisor follows the slope.
            const int64_t carry = -(int64_t)(rem[i] >= carryat[i]);
            rem[i] -= carryat[i] & carry;
            quot[i] -= carry;
        }
    };
    for (int y = yfirst; y <= ylast; y++)
    {
        int64_t xl, xr;
        const bool empty = !bounds(xl, xr);
        stepedges();
        uint32_t* px = s.pixels + (size_t)y * s.pitch;
        float* zb = s.depth ? s.depth + (size_t)y * s.depthpitch : nullptr;
#if defined(__SSE2__)
        __m128d rowbase2[6];
        for (int j = 0; j < 6; j++)
        {
            rowbase2[j] = rows[j];
            rows[j] = _mm_add_pd(rows[j], ay2[j]);
        }
#else
        double rowbase[A_COUNT];
        for (int k = 0; k < A_COUNT; k++)
            if (need[k])
            {
                rowbase[k] = base[k];
                base[k] += (double)t.ay[k];
            }
#endif
        if (empty) continue;
#if defined(__SSE2__)
        const __m128d xd = _mm_set1_pd((double)xl);
        __m128d at2[6];
        for (int j = 0; j < 6; j++) at2[j] = _mm_add_pd(rowbase2[j], _mm_mul_pd(ax2[j], xd));
        alignas(16) double zquv[4];
        _mm_store_pd(zquv, at2[0]);
        _mm_store_pd(zquv + 2, at2[1]);
        float z = (float)zquv[0], q = (float)zquv[1], u = (float)zquv[2], v = (float)zquv[3];
        alignas(16) int32_t c[8];
        for (int j = 2; j < 6; j++) _mm_storel_epi64((__m128i*)(c + 2 * (j - 2)), colour2(at2[j]));
#else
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
            if (need[A_R + k])
            {
                double cv = std::clamp(at(A_R + k), -1024.0, 1024.0);
                c[k] = (int32_t)roundtoint(cv * 65536.0) + 32768; // + 0.5 for rounding at the shift
            }
#endif
#if defined(__SSE2__)
        const float steps[4] = {dz, dq, du, dv};
        fillspan<TEXTURED, PERSPECTIVE, LINEAR, SPECULAR, BLEND>(s, fs, fd, px, zb, (int)xl, (int)xr, z, q, u,
                                                                 v, c, steps, offs, step4,
                                                                 ztest && !s.zalways, zwrite);
        continue;
#endif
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
