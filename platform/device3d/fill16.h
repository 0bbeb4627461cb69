// fill16.h: sixteen pixels at a time in AVX-512 lanes: the row-pair and row-quad fills.
#pragma once
#include "platform/device3d/fill8.h"

namespace dev3d
{
#if defined(GW_HAVE_AVX2)
// Sixteen pixels at a time in AVX-512 lanes, taken when the processor has it: two rows of eight
// pixels a group, or four short rows of four, each lane computed as the eight-lane fill computes
// it (no fused multiply-add: the device is built without contraction), with mask registers for
// the lanes inside the rows and masked loads and stores that touch nothing outside them.
#define GW_AVX512 __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl")))

GW_AVX512 inline __m512 floorf16(__m512 f)
{
    return _mm512_roundscale_ps(f, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
}

GW_AVX512 inline __m512i floor16(__m512 f)
{
    return _mm512_cvttps_epi32(floorf16(f));
}

GW_AVX512 inline __m512 reduce16(__m512 u, int mode)
{
    u = _mm512_max_ps(u, _mm512_set1_ps(-1.0e6f)); // a NaN takes the second operand
    u = _mm512_min_ps(u, _mm512_set1_ps(1.0e6f));
    if (mode == PDEV_ADDRESS_MIRROR)
        return _mm512_sub_ps(
            u, _mm512_mul_ps(_mm512_set1_ps(2.0f), floorf16(_mm512_mul_ps(u, _mm512_set1_ps(0.5f)))));
    if (mode == PDEV_ADDRESS_CLAMP)
    {
        const __mmask16 below = _mm512_cmp_ps_mask(u, _mm512_setzero_ps(), _CMP_LT_OQ),
                        above = _mm512_cmp_ps_mask(u, _mm512_set1_ps(1.0f), _CMP_GT_OQ);
        return _mm512_maskz_mov_ps(~below, _mm512_mask_blend_ps(above, u, _mm512_set1_ps(1.0f)));
    }
    return _mm512_sub_ps(u, floorf16(u));
}

GW_AVX512 inline __m512i address16(__m512i i, int size, int mode)
{
    const __m512i zero = _mm512_setzero_si512();
    if (mode == PDEV_ADDRESS_MIRROR)
    {
        const __m512i two = _mm512_set1_epi32(2 * size), last2 = _mm512_set1_epi32(2 * size - 1);
        i = _mm512_mask_add_epi32(i, _mm512_cmpgt_epi32_mask(zero, i), i, two);
        i = _mm512_mask_sub_epi32(i, _mm512_cmpgt_epi32_mask(i, last2), i, two);
        return _mm512_mask_sub_epi32(i, _mm512_cmpge_epi32_mask(i, _mm512_set1_epi32(size)), last2, i);
    }
    const __m512i last = _mm512_set1_epi32(size - 1);
    if (mode == PDEV_ADDRESS_CLAMP) return _mm512_min_epi32(_mm512_max_epi32(i, zero), last);
    const __m512i sz = _mm512_set1_epi32(size);
    i = _mm512_mask_add_epi32(i, _mm512_cmpgt_epi32_mask(zero, i), i, sz);
    return _mm512_mask_sub_epi32(i, _mm512_cmpgt_epi32_mask(i, last), i, sz);
}

GW_AVX512 inline void addresspair16(__m512i i, int size, int mode, int wrapmask, __m512i& lo, __m512i& hi)
{
    const __m512i next = _mm512_add_epi32(i, _mm512_set1_epi32(1));
    if (wrapmask)
    {
        const __m512i mask = _mm512_set1_epi32(wrapmask);
        lo = _mm512_and_si512(i, mask);
        hi = _mm512_and_si512(next, mask);
    }
    else
    {
        lo = address16(i, size, mode);
        hi = address16(next, size, mode);
    }
}

GW_AVX512 inline __m512i lerphalves16(__m512i a, __m512i b, __m512i w, __m512i iw)
{
    return _mm512_srli_epi16(_mm512_add_epi16(_mm512_mullo_epi16(a, iw), _mm512_mullo_epi16(b, w)), 8);
}

GW_AVX512 inline void splittexels16(__m512i t, __m512i& rb, __m512i& ag)
{
    const __m512i m = _mm512_set1_epi32(0x00FF00FF);
    rb = _mm512_and_si512(t, m);
    ag = _mm512_and_si512(_mm512_srli_epi32(t, 8), m);
}

GW_AVX512 inline void lerp16(__m512i a, __m512i b, __m512i w, __m512i iw, __m512i& rb, __m512i& ag)
{
    __m512i arb, aag, brb, bag;
    splittexels16(a, arb, aag);
    splittexels16(b, brb, bag);
    rb = lerphalves16(arb, brb, w, iw);
    ag = lerphalves16(aag, bag, w, iw);
}

GW_AVX512 inline __m512i texelindex16(const DrawState& s, __m512i x, __m512i y)
{
    return _mm512_madd_epi16(_mm512_or_si512(x, _mm512_slli_epi32(y, 16)),
                             _mm512_set1_epi32(s.tpitch << 16 | 1));
}

GW_AVX512 inline __m512i texels16(const DrawState& s, __m512i x, __m512i y)
{
    return _mm512_i32gather_epi32(texelindex16(s, x, y), (const int*)s.texels, 4);
}

// The texels at t[i] and t[i + 1] for each pixel's index i: each pair by one 64-bit load
// broadcast into its lane under a mask (a little quicker than two 64-bit gathers), then the first
// and second texels of the pairs taken apart.
GW_AVX512 inline void texelpairs16(const uint32_t* t, __m512i index, __m512i& left, __m512i& right)
{
    alignas(64) int32_t i[16];
    _mm512_store_si512((__m512i*)i, index);
    auto pair = [&](int k)
    {
        long long q;
        memcpy(&q, t + i[k], 8);
        return q;
    };
    __m512i a = _mm512_set1_epi64(pair(0)), b = _mm512_set1_epi64(pair(8));
    for (int k = 1; k < 8; k++)
    {
        a = _mm512_mask_set1_epi64(a, (__mmask8)(1u << k), pair(k));
        b = _mm512_mask_set1_epi64(b, (__mmask8)(1u << k), pair(k + 8));
    }
    const __m512i even = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    left = _mm512_permutex2var_epi32(a, even, b);
    right = _mm512_permutex2var_epi32(a, _mm512_add_epi32(even, _mm512_set1_epi32(1)), b);
}

template <bool LINEAR>
GW_AVX512 inline __attribute__((always_inline)) void sample16(const DrawState& s, __m512 u, __m512 v,
                                                              __m512i& rb, __m512i& ag)
{
    u = _mm512_mul_ps(reduce16(u, s.addru), _mm512_set1_ps(s.ftw));
    v = _mm512_mul_ps(reduce16(v, s.addrv), _mm512_set1_ps(s.fth));
    if (!LINEAR)
    {
        splittexels16(texels16(s, address16(floor16(u), s.tw, s.addru), address16(floor16(v), s.th, s.addrv)),
                      rb, ag);
        return;
    }
    u = _mm512_sub_ps(u, _mm512_set1_ps(0.5f));
    v = _mm512_sub_ps(v, _mm512_set1_ps(0.5f));
    const __m512 fu = floorf16(u), fv = floorf16(v);
    const __m512i iu = _mm512_cvttps_epi32(fu), iv = _mm512_cvttps_epi32(fv);
    const __m512 k256 = _mm512_set1_ps(256.0f);
    const __m512i i256 = _mm512_set1_epi32(256), one = _mm512_set1_epi32(1);
    __m512i wx = _mm512_cvttps_epi32(_mm512_mul_ps(_mm512_sub_ps(u, fu), k256));
    __m512i wy = _mm512_cvttps_epi32(_mm512_mul_ps(_mm512_sub_ps(v, fv), k256));
    wx = _mm512_min_epi32(wx, i256);
    wy = _mm512_min_epi32(wy, i256);
    __m512i x0, x1, y0, y1;
    addresspair16(iu, s.tw, s.addru, s.wrapmasku, x0, x1);
    addresspair16(iv, s.th, s.addrv, s.wrapmaskv, y0, y1);
    __m512i t00, t10, t01, t11;
    if (_mm512_cmpneq_epi32_mask(x1, _mm512_add_epi32(x0, one)) == 0)
    {
        // Each pixel's two texels side by side in their row, and where every pixel's second row
        // is the one below its first, one index for both rows.
        const __m512i i = texelindex16(s, x0, y0);
        texelpairs16(s.texels, i, t00, t10);
        if (_mm512_cmpneq_epi32_mask(y1, _mm512_add_epi32(y0, one)) == 0)
            texelpairs16(s.texels + s.tpitch, i, t01, t11);
        else
            texelpairs16(s.texels, texelindex16(s, x0, y1), t01, t11);
    }
    else
    {
        t00 = texels16(s, x0, y0);
        t10 = texels16(s, x1, y0);
        t01 = texels16(s, x0, y1);
        t11 = texels16(s, x1, y1);
    }
    __m512i iwx = _mm512_sub_epi32(i256, wx), iwy = _mm512_sub_epi32(i256, wy);
    wx = _mm512_or_si512(wx, _mm512_slli_epi32(wx, 16));
    iwx = _mm512_or_si512(iwx, _mm512_slli_epi32(iwx, 16));
    wy = _mm512_or_si512(wy, _mm512_slli_epi32(wy, 16));
    iwy = _mm512_or_si512(iwy, _mm512_slli_epi32(iwy, 16));
    __m512i rb0, ag0, rb1, ag1;
    lerp16(t00, t10, wx, iwx, rb0, ag0);
    lerp16(t01, t11, wx, iwx, rb1, ag1);
    rb = lerphalves16(rb0, rb1, wy, iwy);
    ag = lerphalves16(ag0, ag1, wy, iwy);
}

GW_AVX512 inline __m512i mul255z(__m512i a, __m512i b)
{
    __m512i x = _mm512_add_epi16(_mm512_mullo_epi16(a, b), _mm512_set1_epi16(128));
    return _mm512_srli_epi16(_mm512_add_epi16(x, _mm512_srli_epi16(x, 8)), 8);
}

GW_AVX512 inline __m512i onebyte16(__m512i a)
{
    return _mm512_min_epi32(_mm512_max_epi32(_mm512_srai_epi32(a, 16), _mm512_setzero_si512()),
                            _mm512_set1_epi32(255));
}

GW_AVX512 inline __m512i pairbytes16(__m512i a, __m512i b)
{
    return _mm512_or_si512(_mm512_slli_epi32(onebyte16(a), 16), onebyte16(b));
}

GW_AVX512 inline __m512i mix16(__m512i sc, __m512i dc, __m512i a, const Factor& fs, const Factor& fd)
{
    __m512i f1 = _mm512_add_epi16(_mm512_add_epi16(_mm512_set1_epi16((short)fs.k0),
                                                   _mm512_mullo_epi16(_mm512_set1_epi16((short)fs.k1), sc)),
                                  _mm512_mullo_epi16(_mm512_set1_epi16((short)fs.k2), a));
    __m512i f2 = _mm512_add_epi16(_mm512_add_epi16(_mm512_set1_epi16((short)fd.k0),
                                                   _mm512_mullo_epi16(_mm512_set1_epi16((short)fd.k1), sc)),
                                  _mm512_mullo_epi16(_mm512_set1_epi16((short)fd.k2), a));
    return _mm512_min_epi16(_mm512_add_epi16(mul255z(sc, f1), mul255z(dc, f2)), _mm512_set1_epi16(255));
}

struct Colours16
{
    __m512i rb, g, srb, sg, a;
};

template <bool SPECULAR, bool BLEND>
GW_AVX512 inline __attribute__((always_inline)) Colours16 colours16(const __m512i* col)
{
    Colours16 b{};
    b.rb = pairbytes16(col[0], col[2]);
    b.g = onebyte16(col[1]);
    if (SPECULAR)
    {
        b.srb = pairbytes16(col[4], col[6]);
        b.sg = onebyte16(col[5]);
    }
    if (BLEND) b.a = onebyte16(col[3]);
    return b;
}

template <bool SPECULAR, bool BLEND>
GW_AVX512 inline void flatcolours16(const double* rows, const double* ax, int64_t xl, Colours16& out)
{
    alignas(16) float zquv[4];
    alignas(16) int32_t c[8];
    rowstart8(rows, ax, xl, zquv, c);
    __m512i col[7];
    for (int k = 0; k < 7; k++) col[k] = _mm512_set1_epi32(c[k]);
    out = colours16<SPECULAR, BLEND>(col);
}

template <bool TEXTURED, bool PERSPECTIVE, bool LINEAR, bool SPECULAR, bool BLEND>
GW_AVX512 inline __attribute__((always_inline)) __m512i shade16(const DrawState& s, const Factor& fs,
                                                                const Factor& fd, const Colours16& cb,
                                                                __m512 qv, __m512 uv, __m512 vv, __m512i old)
{
    const __m512i byte = _mm512_set1_epi32(255), rbmask = _mm512_set1_epi32(0x00FF00FF),
                  max255 = _mm512_set1_epi16(255);
    __m512i rb = cb.rb, g = cb.g;
    if (TEXTURED)
    {
        __m512 tu = uv, tv = vv;
        if (PERSPECTIVE)
        {
            const __m512 w = _mm512_div_ps(_mm512_set1_ps(1.0f), qv);
            tu = _mm512_mul_ps(tu, w);
            tv = _mm512_mul_ps(tv, w);
        }
        __m512i trb, tag;
        sample16<LINEAR>(s, tu, tv, trb, tag);
        rb = mul255z(trb, rb);
        g = mul255z(_mm512_and_si512(tag, byte), g);
    }
    if (SPECULAR)
    {
        rb = _mm512_min_epi16(_mm512_add_epi16(rb, cb.srb), max255);
        g = _mm512_min_epi16(_mm512_add_epi16(g, cb.sg), max255);
    }
    if (BLEND)
    {
        const __m512i a = cb.a;
        rb = mix16(rb, _mm512_and_si512(old, rbmask), _mm512_or_si512(a, _mm512_slli_epi32(a, 16)), fs, fd);
        g = mix16(g, _mm512_and_si512(_mm512_srli_epi32(old, 8), byte), a, fs, fd);
    }
    // rb | g << 8 | opaque alpha, in one three-way logic operation.
    return _mm512_ternarylogic_epi32(rb, _mm512_slli_epi32(g, 8), _mm512_set1_epi32((int)0xFF000000u), 0xFE);
}

// The colour steps of a triangle for the sixteen-lane fill: lane l of offs[k] holds (l mod 8)
// steps of channel k, step[k] eight steps (only the channels the fill reads).
struct ColourSteps16
{
    __m512i offs[7], step[7];
    __m512i offs4[7]; // the same for rows four lanes long: (l mod 4) steps
};

template <bool SPECULAR, bool BLEND>
GW_AVX512 inline void coloursteps16(const int32_t* dc, ColourSteps16& out)
{
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7);
    for (int k = 0; k < 7; k++)
    {
        if (k == 3 && !BLEND) continue;
        if (k >= 4 && !SPECULAR) break;
        const __m512i d = _mm512_set1_epi32(dc[k]);
        out.offs[k] = _mm512_mullo_epi32(d, lanes);
        // Lanes 4 to 7 of each half are four steps fewer (the same wrapped sums).
        out.offs4[k] = _mm512_mask_sub_epi32(out.offs[k], 0xF0F0, out.offs[k], _mm512_slli_epi32(d, 2));
        out.step[k] = _mm512_slli_epi32(d, 3);
    }
}

// The lanes of a row's next eight pixels, n of them left in the row.
GW_AVX512 inline __mmask8 rowlanes(int n)
{
    return n >= 8 ? (__mmask8)0xFF : n > 0 ? (__mmask8)((1u << n) - 1) : (__mmask8)0;
}

// Two rows eight pixels at a time each, in one sixteen-lane group: the first row's pixels in
// lanes 0 to 7, the second's in 8 to 15 (b0 may have no pixels). Each row's values step by one add
// a pixel from its first, as fillspan8 steps them.
template <bool TEXTURED, bool PERSPECTIVE, bool LINEAR, bool SPECULAR, bool BLEND, bool FLAT>
GW_AVX512 inline void fillrowpair16(const DrawState& s, const Factor& fs, const Factor& fd, const ShortRow& a,
                                    const ShortRow& b0, const float* d, const ColourSteps16& cs,
                                    const Colours16& fc, bool depthtest, bool zwrite)
{
    const ShortRow& b = b0.n ? b0 : a; // an empty second row takes the first's values, all masked off
    // acc: pixels j and j + 1 of both rows, (z, q, u, v) each: [a j, b j, a j+1, b j+1].
    const __m128 d4 = _mm_loadu_ps(d);
    const __m256 d8 = _mm256_setr_m128(d4, d4);
    const __m512 dd = _mm512_insertf32x8(_mm512_castps256_ps512(d8), d8, 1);
    const __m256 first = _mm256_setr_m128(_mm_load_ps(a.zquv), _mm_load_ps(b.zquv));
    __m512 acc = _mm512_insertf32x8(_mm512_castps256_ps512(first), _mm256_add_ps(first, d8), 1);
    __m512i col[7];
    for (int k = 0; k < 7 && !FLAT; k++)
    {
        if (k == 3 && !BLEND) continue;
        if (k >= 4 && !SPECULAR) break;
        col[k] = _mm512_add_epi32(_mm512_inserti64x4(_mm512_castsi256_si512(_mm256_set1_epi32(a.c[k])),
                                                     _mm256_set1_epi32(b.c[k]), 1),
                                  cs.offs[k]);
    }
    // After the shuffles below, lane k of a value's vector holds pixel (row, j) in the order
    // (a 0, a 2, a 4, a 6, b 0, b 2, b 4, b 6, a 1, a 3, ...): this puts them in pixel order.
    const __m512i order = _mm512_setr_epi32(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
    uint32_t* pa = a.px + a.x;
    uint32_t* pb = b.px + b.x;
    float* za = a.zb ? a.zb + a.x : nullptr;
    float* zbb = b.zb ? b.zb + b.x : nullptr;
    int na = a.n, nb = b0.n;
    for (;; na -= 8, nb -= 8, pa += 8, pb += 8, za += za ? 8 : 0, zbb += zbb ? 8 : 0)
    {
        __m512 p[4];
        p[0] = acc;
        for (int l = 1; l < 4; l++) p[l] = _mm512_add_ps(_mm512_add_ps(p[l - 1], dd), dd);
        acc = _mm512_add_ps(_mm512_add_ps(p[3], dd), dd);
        const __m512 t0 = _mm512_unpacklo_ps(p[0], p[1]), t1 = _mm512_unpackhi_ps(p[0], p[1]);
        const __m512 t2 = _mm512_unpacklo_ps(p[2], p[3]), t3 = _mm512_unpackhi_ps(p[2], p[3]);
        const __m512 zv = _mm512_permutexvar_ps(order, _mm512_shuffle_ps(t0, t2, 0x44));
        const __m512 qv = _mm512_permutexvar_ps(order, _mm512_shuffle_ps(t0, t2, 0xEE));
        const __m512 uv = _mm512_permutexvar_ps(order, _mm512_shuffle_ps(t1, t3, 0x44));
        const __m512 vv = _mm512_permutexvar_ps(order, _mm512_shuffle_ps(t1, t3, 0xEE));
        const __mmask8 ma = rowlanes(na), mb = rowlanes(nb);
        const __m512i old = _mm512_inserti64x4(_mm512_castsi256_si512(_mm256_maskz_loadu_epi32(ma, pa)),
                                               _mm256_maskz_loadu_epi32(mb, pb), 1);
        __m512 zold = _mm512_setzero_ps();
        if (za)
            zold = _mm512_insertf32x8(_mm512_castps256_ps512(_mm256_maskz_loadu_ps(ma, za)),
                                      _mm256_maskz_loadu_ps(mb, zbb), 1);
        __mmask16 m = (__mmask16)(ma | (unsigned)mb << 8);
        if (depthtest) m = _mm512_mask_cmp_ps_mask(m, zv, zold, _CMP_LE_OQ);
        if (m)
        {
            const __m512i out = shade16<TEXTURED, PERSPECTIVE, LINEAR, SPECULAR, BLEND>(
                s, fs, fd, FLAT ? fc : colours16<SPECULAR, BLEND>(col), qv, uv, vv, old);
            _mm256_mask_storeu_epi32(pa, (__mmask8)m, _mm512_castsi512_si256(out));
            _mm256_mask_storeu_epi32(pb, (__mmask8)(m >> 8), _mm512_extracti64x4_epi64(out, 1));
            if (zwrite)
            {
                _mm256_mask_storeu_ps(za, (__mmask8)m, _mm512_castps512_ps256(zv));
                _mm256_mask_storeu_ps(zbb, (__mmask8)(m >> 8), _mm512_extractf32x8_ps(zv, 1));
            }
        }
        if (na <= 8 && nb <= 8) break;
        for (int k = 0; k < 7 && !FLAT; k++)
        {
            if (k == 3 && !BLEND) continue;
            if (k >= 4 && !SPECULAR) break;
            col[k] = _mm512_add_epi32(col[k], cs.step[k]);
        }
    }
}

// Four rows of at most four pixels each in one sixteen-lane group: row i's pixels in lanes 4i to
// 4i + 3 (rows after the first may have no pixels), each lane computed as fillspan8 computes it.
// offs: lane l of channel k's holds (l mod 4) steps.
template <bool TEXTURED, bool PERSPECTIVE, bool LINEAR, bool SPECULAR, bool BLEND, bool FLAT>
GW_AVX512 inline void fillrowquad16(const DrawState& s, const Factor& fs, const Factor& fd,
                                    const ShortRow* rows, const float* d, const __m512i* offs,
                                    const Colours16& fc, bool depthtest, bool zwrite)
{
    // An empty row takes the first's values, all masked off.
    const ShortRow& r0 = rows[0];
    const ShortRow& r1 = rows[1].n ? rows[1] : r0;
    const ShortRow& r2 = rows[2].n ? rows[2] : r0;
    const ShortRow& r3 = rows[3].n ? rows[3] : r0;
    const __m512 dd = _mm512_broadcast_f32x4(_mm_loadu_ps(d));
    // p[j]: pixel j of the four rows, (z, q, u, v) each; then a vector a value, in pixel order.
    __m512 p[4];
    p[0] = _mm512_insertf32x4(_mm512_castps128_ps512(_mm_load_ps(r0.zquv)), _mm_load_ps(r1.zquv), 1);
    p[0] = _mm512_insertf32x4(p[0], _mm_load_ps(r2.zquv), 2);
    p[0] = _mm512_insertf32x4(p[0], _mm_load_ps(r3.zquv), 3);
    for (int j = 1; j < 4; j++) p[j] = _mm512_add_ps(p[j - 1], dd);
    const __m512 t0 = _mm512_unpacklo_ps(p[0], p[1]), t1 = _mm512_unpackhi_ps(p[0], p[1]);
    const __m512 t2 = _mm512_unpacklo_ps(p[2], p[3]), t3 = _mm512_unpackhi_ps(p[2], p[3]);
    const __m512 zv = _mm512_shuffle_ps(t0, t2, 0x44), qv = _mm512_shuffle_ps(t0, t2, 0xEE);
    const __m512 uv = _mm512_shuffle_ps(t1, t3, 0x44), vv = _mm512_shuffle_ps(t1, t3, 0xEE);
    __m512i col[7];
    for (int k = 0; k < 7 && !FLAT; k++)
    {
        if (k == 3 && !BLEND) continue;
        if (k >= 4 && !SPECULAR) break;
        __m512i c = _mm512_castsi128_si512(_mm_set1_epi32(r0.c[k]));
        c = _mm512_inserti32x4(c, _mm_set1_epi32(r1.c[k]), 1);
        c = _mm512_inserti32x4(c, _mm_set1_epi32(r2.c[k]), 2);
        c = _mm512_inserti32x4(c, _mm_set1_epi32(r3.c[k]), 3);
        col[k] = _mm512_add_epi32(c, offs[k]);
    }
    uint32_t *p0 = r0.px + r0.x, *p1 = r1.px + r1.x, *p2 = r2.px + r2.x, *p3 = r3.px + r3.x;
    const __mmask16 lanes = (__mmask16)(((1u << rows[0].n) - 1) | ((1u << rows[1].n) - 1) << 4 |
                                        ((1u << rows[2].n) - 1) << 8 | ((1u << rows[3].n) - 1) << 12);
    __m512i old = _mm512_castsi128_si512(_mm_maskz_loadu_epi32((__mmask8)lanes, p0));
    old = _mm512_inserti32x4(old, _mm_maskz_loadu_epi32((__mmask8)(lanes >> 4), p1), 1);
    old = _mm512_inserti32x4(old, _mm_maskz_loadu_epi32((__mmask8)(lanes >> 8), p2), 2);
    old = _mm512_inserti32x4(old, _mm_maskz_loadu_epi32((__mmask8)(lanes >> 12), p3), 3);
    float *z0 = nullptr, *z1 = nullptr, *z2 = nullptr, *z3 = nullptr;
    __m512 zold = _mm512_setzero_ps();
    if (r0.zb)
    {
        z0 = r0.zb + r0.x;
        z1 = r1.zb + r1.x;
        z2 = r2.zb + r2.x;
        z3 = r3.zb + r3.x;
        zold = _mm512_castps128_ps512(_mm_maskz_loadu_ps((__mmask8)lanes, z0));
        zold = _mm512_insertf32x4(zold, _mm_maskz_loadu_ps((__mmask8)(lanes >> 4), z1), 1);
        zold = _mm512_insertf32x4(zold, _mm_maskz_loadu_ps((__mmask8)(lanes >> 8), z2), 2);
        zold = _mm512_insertf32x4(zold, _mm_maskz_loadu_ps((__mmask8)(lanes >> 12), z3), 3);
    }
    __mmask16 m = lanes;
    if (depthtest) m = _mm512_mask_cmp_ps_mask(m, zv, zold, _CMP_LE_OQ);
    if (!m) return;
    const __m512i out = shade16<TEXTURED, PERSPECTIVE, LINEAR, SPECULAR, BLEND>(
        s, fs, fd, FLAT ? fc : colours16<SPECULAR, BLEND>(col), qv, uv, vv, old);
    _mm_mask_storeu_epi32(p0, (__mmask8)(m & 15), _mm512_castsi512_si128(out));
    _mm_mask_storeu_epi32(p1, (__mmask8)(m >> 4 & 15), _mm512_extracti32x4_epi32(out, 1));
    _mm_mask_storeu_epi32(p2, (__mmask8)(m >> 8 & 15), _mm512_extracti32x4_epi32(out, 2));
    _mm_mask_storeu_epi32(p3, (__mmask8)(m >> 12), _mm512_extracti32x4_epi32(out, 3));
    if (zwrite)
    {
        _mm_mask_storeu_ps(z0, (__mmask8)(m & 15), _mm512_castps512_ps128(zv));
        _mm_mask_storeu_ps(z1, (__mmask8)(m >> 4 & 15), _mm512_extractf32x4_ps(zv, 1));
        _mm_mask_storeu_ps(z2, (__mmask8)(m >> 8 & 15), _mm512_extractf32x4_ps(zv, 2));
        _mm_mask_storeu_ps(z3, (__mmask8)(m >> 12), _mm512_extractf32x4_ps(zv, 3));
    }
}
#endif
} // namespace dev3d
