// fill8.h: eight pixels at a time in AVX2 lanes: the span and row-pair fills, their helpers, the
// queue an opaque textured fill draws its pixels from and the edge walk the wide fills share.
#pragma once
#include "platform/device3d/fill4.h"

namespace dev3d
{
#if defined(__x86_64__) || defined(__i386__)
// Eight pixels at a time in AVX2 lanes, taken when the processor has it: the four-lane code
// (fill4.h), lane for lane, with gathers (or pairs of neighbouring texels) for the texels and masked
// loads and stores at the end of a row. No fused multiply-add is used, so every float result is
// the scalar one. (Every processor with AVX2 counts bits in one instruction as well.)
#define GW_AVX2 __attribute__((target("avx2,popcnt")))

// The floor of a value within +-2^31, as an integer.
GW_AVX2 inline __m256i floor8(__m256 f)
{
    return _mm256_cvttps_epi32(_mm256_floor_ps(f));
}

GW_AVX2 inline __m256i select8(__m256i m, __m256i a, __m256i b)
{
    return _mm256_blendv_epi8(b, a, m);
}

GW_AVX2 inline __m256 reduce8(__m256 u, int mode)
{
    u = _mm256_max_ps(u, _mm256_set1_ps(-1.0e6f)); // a NaN takes the second operand
    u = _mm256_min_ps(u, _mm256_set1_ps(1.0e6f));
    if (mode == PDEV_ADDRESS_MIRROR)
        return _mm256_sub_ps(
            u, _mm256_mul_ps(_mm256_set1_ps(2.0f), _mm256_floor_ps(_mm256_mul_ps(u, _mm256_set1_ps(0.5f)))));
    if (mode == PDEV_ADDRESS_CLAMP)
    {
        const __m256 one = _mm256_set1_ps(1.0f);
        __m256 below = _mm256_cmp_ps(u, _mm256_setzero_ps(), _CMP_LT_OQ),
               above = _mm256_cmp_ps(u, one, _CMP_GT_OQ);
        u = _mm256_blendv_ps(u, one, above);
        return _mm256_andnot_ps(below, u);
    }
    return _mm256_sub_ps(u, _mm256_floor_ps(u));
}

GW_AVX2 inline __m256i address8(__m256i i, int size, int mode)
{
    const __m256i zero = _mm256_setzero_si256();
    if (mode == PDEV_ADDRESS_MIRROR)
    {
        const __m256i two = _mm256_set1_epi32(2 * size);
        i = _mm256_add_epi32(i, _mm256_and_si256(_mm256_cmpgt_epi32(zero, i), two));
        i = _mm256_sub_epi32(i,
                             _mm256_and_si256(_mm256_cmpgt_epi32(i, _mm256_set1_epi32(2 * size - 1)), two));
        return select8(_mm256_cmpgt_epi32(_mm256_set1_epi32(size), i), i,
                       _mm256_sub_epi32(_mm256_set1_epi32(2 * size - 1), i));
    }
    const __m256i last = _mm256_set1_epi32(size - 1);
    if (mode == PDEV_ADDRESS_CLAMP)
    {
        i = _mm256_andnot_si256(_mm256_cmpgt_epi32(zero, i), i);
        return select8(_mm256_cmpgt_epi32(i, last), last, i);
    }
    const __m256i sz = _mm256_set1_epi32(size);
    i = _mm256_add_epi32(i, _mm256_and_si256(_mm256_cmpgt_epi32(zero, i), sz));
    return _mm256_sub_epi32(i, _mm256_and_si256(_mm256_cmpgt_epi32(i, last), sz));
}

// The texel coordinates i and i + 1 addressed (wrapmask: as in DrawState).
GW_AVX2 inline void addresspair8(__m256i i, int size, int mode, int wrapmask, __m256i& lo, __m256i& hi)
{
    const __m256i next = _mm256_add_epi32(i, _mm256_set1_epi32(1));
    if (wrapmask)
    {
        const __m256i mask = _mm256_set1_epi32(wrapmask);
        lo = _mm256_and_si256(i, mask);
        hi = _mm256_and_si256(next, mask);
    }
    else
    {
        lo = address8(i, size, mode);
        hi = address8(next, size, mode);
    }
}

// lerptexel of channels already one to a 16-bit lane (0 to 255), w2 twice the weight w (0 to 512):
// (a x (256 - w) + b x w) >> 8, which is a + (b - a) x w / 256 rounded down. The difference 128
// times over (within +-32640) times 2w is that quotient times 65536, so the high half of the
// signed product is the quotient: one multiply instead of two.
GW_AVX2 inline __m256i lerphalves8(__m256i a, __m256i b, __m256i w2)
{
    return _mm256_add_epi16(a, _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(b, a), 7), w2));
}

// Texels split into red and blue (rb) and green and alpha (ag), each channel in a 16-bit lane:
// the form the bilinear blends and the lighting work in.
GW_AVX2 inline void splittexels8(__m256i t, __m256i& rb, __m256i& ag)
{
    const __m256i m = _mm256_set1_epi32(0x00FF00FF);
    rb = _mm256_and_si256(t, m);
    ag = _mm256_and_si256(_mm256_srli_epi32(t, 8), m);
}

// lerptexel in lanes, the texels given and the result kept split.
GW_AVX2 inline void lerp8(__m256i a, __m256i b, __m256i w2, __m256i& rb, __m256i& ag)
{
    __m256i arb, aag, brb, bag;
    splittexels8(a, arb, aag);
    splittexels8(b, brb, bag);
    rb = lerphalves8(arb, brb, w2);
    ag = lerphalves8(aag, bag, w2);
}

// The index y x pitch + x of the texel at (x, y), 0 <= x, y < 4096, by one multiply-add of
// 16-bit pairs.
GW_AVX2 inline __m256i texelindex8(const DrawState& s, __m256i x, __m256i y)
{
    return _mm256_madd_epi16(_mm256_or_si256(x, _mm256_slli_epi32(y, 16)),
                             _mm256_set1_epi32(s.tpitch << 16 | 1));
}

// The texels at (x, y), one load each (a gather costs more than eight loads on some processors).
GW_AVX2 inline __m256i texels8(const DrawState& s, __m256i x, __m256i y)
{
    alignas(32) int32_t i[8];
    _mm256_store_si256((__m256i*)i, texelindex8(s, x, y));
    const uint32_t* t = s.texels;
    __m128i lo = _mm_cvtsi32_si128((int)t[i[0]]), hi = _mm_cvtsi32_si128((int)t[i[4]]);
    lo = _mm_insert_epi32(lo, (int)t[i[1]], 1);
    hi = _mm_insert_epi32(hi, (int)t[i[5]], 1);
    lo = _mm_insert_epi32(lo, (int)t[i[2]], 2);
    hi = _mm_insert_epi32(hi, (int)t[i[6]], 2);
    lo = _mm_insert_epi32(lo, (int)t[i[3]], 3);
    hi = _mm_insert_epi32(hi, (int)t[i[7]], 3);
    return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

// The texel pairs at t[i[a]], t[i[b]], t[i[c]] and t[i[d]] (each t[i] and t[i + 1]) in one vector,
// each pair by one 64-bit load repeated across the vector and blended into place (which leaves
// the shuffle unit free).
GW_AVX2 inline __m256 texelpairs4(const uint32_t* t, const int32_t* i, int a, int b, int c, int d)
{
    __m256i v = _mm256_broadcastq_epi64(_mm_loadl_epi64((const __m128i*)(t + i[a])));
    v = _mm256_blend_epi32(v, _mm256_broadcastq_epi64(_mm_loadl_epi64((const __m128i*)(t + i[b]))), 0x0C);
    v = _mm256_blend_epi32(v, _mm256_broadcastq_epi64(_mm_loadl_epi64((const __m128i*)(t + i[c]))), 0x30);
    v = _mm256_blend_epi32(v, _mm256_broadcastq_epi64(_mm_loadl_epi64((const __m128i*)(t + i[d]))), 0xC0);
    return _mm256_castsi256_ps(v);
}

// The texels at t[i] and t[i + 1] for each pixel's index i.
GW_AVX2 inline void texelpairs8(const uint32_t* t, const int32_t* i, __m256i& left, __m256i& right)
{
    // Pixels 0, 1, 4, 5 in one vector and 2, 3, 6, 7 in the other, so that taking the even and odd
    // halves puts them back in order.
    const __m256 a = texelpairs4(t, i, 0, 1, 4, 5), b = texelpairs4(t, i, 2, 3, 6, 7);
    left = _mm256_castps_si256(_mm256_shuffle_ps(a, b, 0x88));
    right = _mm256_castps_si256(_mm256_shuffle_ps(a, b, 0xDD));
}

// A linear filter's sampling point (u, v: texel units, reduced): the texel left of and above it
// (iu, iv, not yet addressed) and twice the weights of the ones right of and below it, in both
// 16-bit halves (see lerphalves8).
GW_AVX2 inline __attribute__((always_inline)) void linearpoint8(__m256 u, __m256 v, __m256i& iu, __m256i& iv,
                                                                __m256i& wx, __m256i& wy)
{
    u = _mm256_sub_ps(u, _mm256_set1_ps(0.5f));
    v = _mm256_sub_ps(v, _mm256_set1_ps(0.5f));
    const __m256 fu = _mm256_floor_ps(u), fv = _mm256_floor_ps(v);
    iu = _mm256_cvttps_epi32(fu);
    iv = _mm256_cvttps_epi32(fv);
    const __m256 k256 = _mm256_set1_ps(256.0f);
    const __m256i i256 = _mm256_set1_epi32(256);
    wx = _mm256_min_epi32(_mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(u, fu), k256)), i256);
    wy = _mm256_min_epi32(_mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(v, fv), k256)), i256);
    wx = _mm256_or_si256(_mm256_slli_epi32(wx, 1), _mm256_slli_epi32(wx, 17));
    wy = _mm256_or_si256(_mm256_slli_epi32(wy, 1), _mm256_slli_epi32(wy, 17));
}

// Wrapping both ways (wrapmasku and wrapmaskv set): the index of texel (iu, iv). Each pixel's four
// texels are the two there side by side and the two a pitch below them, across the texture's
// edges too (see Texture3D::argb).
GW_AVX2 inline __m256i wrapindex8(const DrawState& s, __m256i iu, __m256i iv)
{
    return texelindex8(s, _mm256_and_si256(iu, _mm256_set1_epi32(s.wrapmasku)),
                       _mm256_and_si256(iv, _mm256_set1_epi32(s.wrapmaskv)));
}

// The blend of each pixel's four texels by linearpoint8's weights, split (see splittexels8).
GW_AVX2 inline __attribute__((always_inline)) void bilinear8(__m256i t00, __m256i t10, __m256i t01,
                                                             __m256i t11, __m256i wx, __m256i wy, __m256i& rb,
                                                             __m256i& ag)
{
    __m256i rb0, ag0, rb1, ag1;
    lerp8(t00, t10, wx, rb0, ag0);
    lerp8(t01, t11, wx, rb1, ag1);
    rb = lerphalves8(rb0, rb1, wy);
    ag = lerphalves8(ag0, ag1, wy);
}

// The texels of eight pixels, split (see splittexels8): the same channels as sample().
template <bool LINEAR>
GW_AVX2 inline __attribute__((always_inline)) void sample8(const DrawState& s, __m256 u, __m256 v,
                                                           __m256i& rb, __m256i& ag)
{
    u = _mm256_mul_ps(reduce8(u, s.addru), _mm256_set1_ps(s.ftw));
    v = _mm256_mul_ps(reduce8(v, s.addrv), _mm256_set1_ps(s.fth));
    if (!LINEAR)
    {
        splittexels8(texels8(s, address8(floor8(u), s.tw, s.addru), address8(floor8(v), s.th, s.addrv)), rb,
                     ag);
        return;
    }
    __m256i iu, iv, wx, wy;
    linearpoint8(u, v, iu, iv, wx, wy);
    __m256i x0, x1, y0, y1;
    __m256i t00, t10, t01, t11;
    if (s.wrapmasku && s.wrapmaskv)
    {
        alignas(32) int32_t i[8];
        _mm256_store_si256((__m256i*)i, wrapindex8(s, iu, iv));
        texelpairs8(s.texels, i, t00, t10);
        texelpairs8(s.texels + s.tpitch, i, t01, t11);
    }
    else
    {
        const __m256i one = _mm256_set1_epi32(1);
        addresspair8(iu, s.tw, s.addru, s.wrapmasku, x0, x1);
        addresspair8(iv, s.th, s.addrv, s.wrapmaskv, y0, y1);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(x1, _mm256_add_epi32(x0, one))) == -1)
        {
            // Each pixel's two texels side by side in their row: one 64-bit load a pair, and where
            // every pixel's second row is the one below its first, one index for both rows.
            alignas(32) int32_t i[8];
            _mm256_store_si256((__m256i*)i, texelindex8(s, x0, y0));
            texelpairs8(s.texels, i, t00, t10);
            if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(y1, _mm256_add_epi32(y0, one))) == -1)
                texelpairs8(s.texels + s.tpitch, i, t01, t11);
            else
            {
                _mm256_store_si256((__m256i*)i, texelindex8(s, x0, y1));
                texelpairs8(s.texels, i, t01, t11);
            }
        }
        else
        {
            t00 = texels8(s, x0, y0);
            t10 = texels8(s, x1, y0);
            t01 = texels8(s, x0, y1);
            t11 = texels8(s, x1, y1);
        }
    }
    bilinear8(t00, t10, t01, t11, wx, wy, rb, ag);
}

GW_AVX2 inline __m256i mul255y(__m256i a, __m256i b)
{
    __m256i x = _mm256_add_epi16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), 8);
}

// A 16.16 colour's byte: its integer part held to 0 .. 255, in the low half of the lane.
GW_AVX2 inline __m256i onebyte8(__m256i a)
{
    return _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(a, 16), _mm256_setzero_si256()),
                            _mm256_set1_epi32(255));
}

// Two colours' bytes in one lane: a's in the high half, b's in the low one.
GW_AVX2 inline __m256i pairbytes8(__m256i a, __m256i b)
{
    return _mm256_or_si256(_mm256_slli_epi32(onebyte8(a), 16), onebyte8(b));
}

GW_AVX2 inline __m256i mix8(__m256i sc, __m256i dc, __m256i a, const Factor& fs, const Factor& fd)
{
    __m256i f1 = _mm256_add_epi16(_mm256_add_epi16(_mm256_set1_epi16((short)fs.k0),
                                                   _mm256_mullo_epi16(_mm256_set1_epi16((short)fs.k1), sc)),
                                  _mm256_mullo_epi16(_mm256_set1_epi16((short)fs.k2), a));
    __m256i f2 = _mm256_add_epi16(_mm256_add_epi16(_mm256_set1_epi16((short)fd.k0),
                                                   _mm256_mullo_epi16(_mm256_set1_epi16((short)fd.k1), sc)),
                                  _mm256_mullo_epi16(_mm256_set1_epi16((short)fd.k2), a));
    return _mm256_min_epi16(_mm256_add_epi16(mul255y(sc, f1), mul255y(dc, f2)), _mm256_set1_epi16(255));
}

// colour2 for four values.
GW_AVX2 inline __m128i colour4(__m256d v)
{
    const __m256d lo = _mm256_set1_pd(-1024.0), hi = _mm256_set1_pd(1024.0);
    v = _mm256_min_pd(hi, _mm256_max_pd(lo, v)); // a NaN (the second operand) stays
    v = _mm256_mul_pd(v, _mm256_set1_pd(65536.0));
    const __m256d up = _mm256_cmp_pd(v, _mm256_setzero_pd(), _CMP_GE_OQ);
    v = _mm256_add_pd(v, _mm256_blendv_pd(_mm256_set1_pd(-0.5), _mm256_set1_pd(0.5), up));
    v = _mm256_and_pd(v, _mm256_cmp_pd(v, v, _CMP_ORD_Q));
    return _mm_add_epi32(_mm256_cvttpd_epi32(v), _mm_set1_epi32(32768));
}

// A row's first pixel from the attribute planes, four doubles at a time (the same sums and
// products as one at a time): z, q, u and v as floats, and with COLOURS the colours in 16.16
// fixed point.
template <bool COLOURS = true>
GW_AVX2 inline void rowstart8(const double* rows, const double* ax, int64_t xl, float* zquv, int32_t* c)
{
    const __m256d xd = _mm256_set1_pd((double)xl);
    __m256d at[3];
    for (int j = 0; j < (COLOURS ? 3 : 1); j++)
        at[j] = _mm256_add_pd(_mm256_load_pd(rows + 4 * j), _mm256_mul_pd(_mm256_load_pd(ax + 4 * j), xd));
    _mm_store_ps(zquv, _mm256_cvtpd_ps(at[0]));
    if (!COLOURS) return;
    _mm_store_si128((__m128i*)c, colour4(at[1]));
    _mm_store_si128((__m128i*)(c + 4), colour4(at[2]));
}

// The attribute planes one row down (with COLOURS the colours' too).
template <bool COLOURS = true> GW_AVX2 inline void rowstep8(double* rows, const double* ay)
{
    for (int j = 0; j < (COLOURS ? 3 : 1); j++)
        _mm256_store_pd(rows + 4 * j,
                        _mm256_add_pd(_mm256_load_pd(rows + 4 * j), _mm256_load_pd(ay + 4 * j)));
}

// Eight pixels' vertex colours as bytes: red and blue in the two 16-bit halves of a lane, green,
// the specular ones the same way, and alpha (only those the fill reads).
struct Colours8
{
    __m256i rb, g, srb, sg, a;
};

template <bool SPECULAR, bool BLEND>
GW_AVX2 inline __attribute__((always_inline)) Colours8 colours8(const __m256i* col)
{
    Colours8 b{};
    b.rb = pairbytes8(col[0], col[2]);
    b.g = onebyte8(col[1]);
    if (SPECULAR)
    {
        b.srb = pairbytes8(col[4], col[6]);
        b.sg = onebyte8(col[5]);
    }
    if (BLEND) b.a = onebyte8(col[3]);
    return b;
}

// The colours at a row start of a triangle whose colours have no slopes: the same at every pixel.
template <bool SPECULAR, bool BLEND>
GW_AVX2 inline void flatcolours8(const double* rows, const double* ax, int64_t xl, Colours8& out)
{
    // The colours as rowstart8 gives them, all eight in one vector as bytes (red, green, blue,
    // alpha, the three specular ones and the last again), then each spread over the lanes.
    const __m256d xd = _mm256_set1_pd((double)xl);
    const __m256i c = _mm256_setr_m128i(
        colour4(_mm256_add_pd(_mm256_load_pd(rows + 4), _mm256_mul_pd(_mm256_load_pd(ax + 4), xd))),
        colour4(_mm256_add_pd(_mm256_load_pd(rows + 8), _mm256_mul_pd(_mm256_load_pd(ax + 8), xd))));
    const __m256i b = onebyte8(c);
    // Red and blue, and the specular ones, as pairbytes8 puts them: in lanes 0 and 4.
    const __m256i pairs = _mm256_or_si256(_mm256_slli_epi32(b, 16), _mm256_shuffle_epi32(b, 2));
    out = Colours8{};
    out.rb = _mm256_permutevar8x32_epi32(pairs, _mm256_set1_epi32(0));
    out.g = _mm256_permutevar8x32_epi32(b, _mm256_set1_epi32(1));
    if (SPECULAR)
    {
        out.srb = _mm256_permutevar8x32_epi32(pairs, _mm256_set1_epi32(4));
        out.sg = _mm256_permutevar8x32_epi32(b, _mm256_set1_epi32(5));
    }
    if (BLEND) out.a = _mm256_permutevar8x32_epi32(b, _mm256_set1_epi32(3));
}

// The texture coordinates divided by q.
template <bool PERSPECTIVE>
GW_AVX2 inline __attribute__((always_inline)) void perspective8(__m256 q, __m256& u, __m256& v)
{
    if (!PERSPECTIVE) return;
    const __m256 w = _mm256_div_ps(_mm256_set1_ps(1.0f), q);
    u = _mm256_mul_ps(u, w);
    v = _mm256_mul_ps(v, w);
}

// The colours of eight pixels from their texels (trb, tag: as sample8 gives them), lighting,
// specular and blending.
template <bool TEXTURED, bool SPECULAR, bool BLEND>
GW_AVX2 inline __attribute__((always_inline)) __m256i
light8(const Factor& fs, const Factor& fd, const Colours8& cb, __m256i trb, __m256i tag, __m256i old)
{
    const __m256i opaque = _mm256_set1_epi32((int)0xFF000000u), byte = _mm256_set1_epi32(255),
                  rbmask = _mm256_set1_epi32(0x00FF00FF), max255 = _mm256_set1_epi16(255);
    __m256i rb = cb.rb, g = cb.g;
    if (TEXTURED)
    {
        rb = mul255y(trb, rb);
        // The texel's alpha (tag's upper half) meets g's upper half, 0, and gives 0 there.
        g = mul255y(tag, g);
    }
    if (SPECULAR)
    {
        rb = _mm256_min_epi16(_mm256_add_epi16(rb, cb.srb), max255);
        g = _mm256_min_epi16(_mm256_add_epi16(g, cb.sg), max255);
    }
    if (BLEND)
    {
        const __m256i a = cb.a;
        rb = mix8(rb, _mm256_and_si256(old, rbmask), _mm256_or_si256(a, _mm256_slli_epi32(a, 16)), fs, fd);
        g = mix8(g, _mm256_and_si256(_mm256_srli_epi32(old, 8), byte), a, fs, fd);
    }
    return _mm256_or_si256(_mm256_or_si256(rb, _mm256_slli_epi32(g, 8)), opaque);
}

// The colours of eight pixels: texture, lighting, specular and blending (old: the pixels there).
template <bool TEXTURED, bool PERSPECTIVE, bool LINEAR, bool SPECULAR, bool BLEND>
GW_AVX2 inline __attribute__((always_inline)) __m256i shade8(const DrawState& s, const Factor& fs,
                                                             const Factor& fd, const Colours8& cb, __m256 qv,
                                                             __m256 uv, __m256 vv, __m256i old)
{
    __m256i trb = _mm256_setzero_si256(), tag = trb;
    if (TEXTURED)
    {
        __m256 tu = uv, tv = vv;
        perspective8<PERSPECTIVE>(qv, tu, tv);
        sample8<LINEAR>(s, tu, tv, trb, tag);
    }
    return light8<TEXTURED, SPECULAR, BLEND>(fs, fd, cb, trb, tag, old);
}

// The pixels of an opaque textured fill that passed the depth test, queued with what their colours
// need, so that their texels are fetched and their colours found eight at a time however few of a
// group's pixels are drawn. The depths are written as the pixels pass; the colours, once found, in
// the order queued, so that a later triangle's pixel still covers an earlier one's. One queue a
// thread, kept from one fill call to the next of the same draw (see drawqueued).
struct Queue8
{
    static constexpr int CAP = 512; // a multiple of eight
    int n;
    // The draw the queued pixels belong to (its settings outlive the queue's filling) and how
    // they are drawn.
    const DrawState* state;
    void (*draw)(const DrawState&, Queue8&);
    alignas(32) float q[CAP], u[CAP], v[CAP];
    alignas(32) uint32_t at[CAP];       // the pixel's offset from DrawState::pixels
    alignas(32) uint32_t diffuse[CAP];  // the vertex colours' bytes as a pixel's (then the colour found)
    alignas(32) uint32_t specular[CAP]; // (only with specular)
};

// For each mask of eight lanes, the lanes it holds in order (then zeros).
struct PackLanes
{
    uint8_t lane[256][8];
    constexpr PackLanes() : lane{}
    {
        for (int m = 0; m < 256; m++)
            for (int l = 0, k = 0; l < 8; l++)
                if (m >> l & 1) lane[m][k++] = (uint8_t)l;
    }
};
inline constexpr PackLanes packlanes{};

extern thread_local Queue8 queued8; // zeroed: empty

// A fill's hold on the queue while it adds to it: the count kept apart from the queue, so that the
// next group's place need not wait for the last one's count to be stored and read back.
struct Queued8
{
    Queue8* q;
    int n;
};

// Queues the lanes of m: their q, u, v, pixel offsets and colours packed as a pixel's bytes
// (FLAT: the colours are the same in every lane, and need no packing).
template <bool SPECULAR, bool FLAT>
GW_AVX2 inline __attribute__((always_inline)) void queue8(Queued8& to, __m256i m, __m256 qv, __m256 uv,
                                                          __m256 vv, __m256i at, const Colours8& c)
{
    Queue8& qu = *to.q;
    const int bits = _mm256_movemask_ps(_mm256_castsi256_ps(m)), n = to.n;
    const __m256i perm = _mm256_cvtepu8_epi32(_mm_loadl_epi64((const __m128i*)packlanes.lane[bits]));
    _mm256_storeu_ps(qu.q + n, _mm256_permutevar8x32_ps(qv, perm));
    _mm256_storeu_ps(qu.u + n, _mm256_permutevar8x32_ps(uv, perm));
    _mm256_storeu_ps(qu.v + n, _mm256_permutevar8x32_ps(vv, perm));
    _mm256_storeu_si256((__m256i*)(qu.at + n), _mm256_permutevar8x32_epi32(at, perm));
    const __m256i diffuse = _mm256_or_si256(c.rb, _mm256_slli_epi32(c.g, 8));
    _mm256_storeu_si256((__m256i*)(qu.diffuse + n),
                        FLAT ? diffuse : _mm256_permutevar8x32_epi32(diffuse, perm));
    if (SPECULAR)
    {
        const __m256i specular = _mm256_or_si256(c.srb, _mm256_slli_epi32(c.sg, 8));
        _mm256_storeu_si256((__m256i*)(qu.specular + n),
                            FLAT ? specular : _mm256_permutevar8x32_epi32(specular, perm));
    }
    to.n = n + _mm_popcnt_u32((unsigned)bits);
}

// The four values of eight pixels from their (z, q, u, v) vectors, r[l] holding pixel l's in its
// lower half and pixel l + 4's in its upper one.
GW_AVX2 inline __attribute__((always_inline)) void transpose8(const __m256* r, __m256& zv, __m256& qv,
                                                              __m256& uv, __m256& vv)
{
    const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
    const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
    zv = _mm256_shuffle_ps(t0, t2, 0x44);
    qv = _mm256_shuffle_ps(t0, t2, 0xEE);
    uv = _mm256_shuffle_ps(t1, t3, 0x44);
    vv = _mm256_shuffle_ps(t1, t3, 0xEE);
}

// The vertex colours of the queued pixels i .. i + 7.
template <bool SPECULAR>
GW_AVX2 inline __attribute__((always_inline)) Colours8 queuedcolours8(const Queue8& qu, int i)
{
    const __m256i rbmask = _mm256_set1_epi32(0x00FF00FF), byte = _mm256_set1_epi32(255);
    Colours8 c{};
    const __m256i d = _mm256_load_si256((const __m256i*)(qu.diffuse + i));
    c.rb = _mm256_and_si256(d, rbmask);
    c.g = _mm256_and_si256(_mm256_srli_epi32(d, 8), byte);
    if (SPECULAR)
    {
        const __m256i sp = _mm256_load_si256((const __m256i*)(qu.specular + i));
        c.srb = _mm256_and_si256(sp, rbmask);
        c.sg = _mm256_and_si256(_mm256_srli_epi32(sp, 8), byte);
    }
    return c;
}

// Writes the colours of the queued pixels i .. i + 7 (those before the queue's end), in order.
GW_AVX2 inline __attribute__((always_inline)) void writequeued8(const DrawState& s, Queue8& qu, int i,
                                                                __m256i out)
{
    _mm256_store_si256((__m256i*)(qu.diffuse + i), out);
    uint32_t* px = s.pixels;
    const uint32_t *at = qu.at + i, *col = qu.diffuse + i;
    if (i + 8 <= qu.n)
        for (int l = 0; l < 8; l++) px[at[l]] = col[l];
    else
        for (int l = 0; l < qu.n - i; l++) px[at[l]] = col[l];
}

// Draws the queued pixels: their texels, lighting and specular, as shade8 gives them lane for lane.
template <bool PERSPECTIVE, bool LINEAR, bool SPECULAR>
GW_AVX2 __attribute__((noinline)) inline void drawqueue8(const DrawState& s, Queue8& qu)
{
    const int n = qu.n, end = (n + 7) & ~7;
    // The lanes past the last pixel: values that address the texture like any other.
    for (int l = n; l < end; l++)
    {
        qu.q[l] = 1.0f;
        qu.u[l] = qu.v[l] = 0.0f;
        qu.diffuse[l] = qu.specular[l] = 0;
    }
    const Factor none{};
    if (LINEAR && s.wrapmasku && s.wrapmaskv)
    {
        // Wrapping both ways, a run of groups at a time: first each one's texel indices and
        // weights, then its texels and colours, so that the texels of several groups are asked
        // of memory at once.
        constexpr int RUN = 64;
        alignas(32) int32_t index[RUN], wx[RUN], wy[RUN];
        for (int first = 0; first < end; first += RUN)
        {
            const int last = std::min(end, first + RUN);
            for (int i = first; i < last; i += 8)
            {
                __m256 u = _mm256_load_ps(qu.u + i), v = _mm256_load_ps(qu.v + i);
                perspective8<PERSPECTIVE>(_mm256_load_ps(qu.q + i), u, v);
                u = _mm256_mul_ps(reduce8(u, s.addru), _mm256_set1_ps(s.ftw));
                v = _mm256_mul_ps(reduce8(v, s.addrv), _mm256_set1_ps(s.fth));
                __m256i iu, iv, wu, wv;
                linearpoint8(u, v, iu, iv, wu, wv);
                _mm256_store_si256((__m256i*)(index + i - first), wrapindex8(s, iu, iv));
                _mm256_store_si256((__m256i*)(wx + i - first), wu);
                _mm256_store_si256((__m256i*)(wy + i - first), wv);
            }
            for (int i = first; i < last; i += 8)
            {
                __m256i t00, t10, t01, t11, trb, tag;
                texelpairs8(s.texels, index + i - first, t00, t10);
                texelpairs8(s.texels + s.tpitch, index + i - first, t01, t11);
                bilinear8(t00, t10, t01, t11, _mm256_load_si256((const __m256i*)(wx + i - first)),
                          _mm256_load_si256((const __m256i*)(wy + i - first)), trb, tag);
                writequeued8(s, qu, i,
                             light8<true, SPECULAR, false>(none, none, queuedcolours8<SPECULAR>(qu, i), trb,
                                                           tag, _mm256_setzero_si256()));
            }
        }
    }
    else
        for (int i = 0; i < n; i += 8)
            writequeued8(s, qu, i,
                         shade8<true, PERSPECTIVE, LINEAR, SPECULAR, false>(
                             s, none, none, queuedcolours8<SPECULAR>(qu, i), _mm256_load_ps(qu.q + i),
                             _mm256_load_ps(qu.u + i), _mm256_load_ps(qu.v + i), _mm256_setzero_si256()));
    qu.n = 0;
}

// Draws the queued pixels where the queue has no room for another group's.
template <bool PERSPECTIVE, bool LINEAR, bool SPECULAR>
GW_AVX2 inline __attribute__((always_inline)) void drawiffull8(const DrawState& s, Queued8& to)
{
    if (to.n <= Queue8::CAP - 8) return;
    to.q->n = to.n;
    drawqueue8<PERSPECTIVE, LINEAR, SPECULAR>(s, *to.q);
    to.n = 0;
}

// The colour steps of a triangle for the eight-lane fill: channel k's in lane l of offs[k] l times,
// in step[k] eight times (wrapping as the scalar sums do). Only the channels the fill reads.
struct ColourSteps8
{
    __m256i offs[7], step[7];
};

template <bool SPECULAR, bool BLEND> GW_AVX2 inline void coloursteps8(const int32_t* dc, ColourSteps8& out)
{
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    for (int k = 0; k < 7; k++)
    {
        if (k == 3 && !BLEND) continue;
        if (k >= 4 && !SPECULAR) break;
        const __m256i d = _mm256_set1_epi32(dc[k]);
        out.offs[k] = _mm256_mullo_epi32(d, lanes);
        out.step[k] = _mm256_slli_epi32(d, 3);
    }
}

// fillspan eight pixels at a time. FLAT: the colours are fc at every pixel (c and cs unused).
template <bool TEXTURED, bool PERSPECTIVE, bool LINEAR, bool SPECULAR, bool BLEND, bool FLAT>
GW_AVX2 inline void fillspan8(const DrawState& s, const Factor& fs, const Factor& fd, uint32_t* px, float* zb,
                              int xl, int xr, float z, float q, float u, float v, const int32_t* c,
                              const float* d, const ColourSteps8& cs, const Colours8& fc, bool depthtest,
                              bool zwrite, Queued8* qu)
{
    constexpr bool QUEUED = TEXTURED && !BLEND; // see Queue8
    const float dz = d[0], dq = d[1], du = d[2], dv = d[3];
    __m128 acc = _mm_setr_ps(z, q, u, v);
    const __m128 dacc = _mm_setr_ps(dz, dq, du, dv);
    const __m256 dacc2 = _mm256_setr_m128(dacc, dacc);
    __m256i col[7];
    for (int k = 0; k < 7 && !FLAT; k++)
    {
        if (k == 3 && !BLEND) continue;
        if (k >= 4 && !SPECULAR) break;
        col[k] = _mm256_add_epi32(_mm256_set1_epi32(c[k]), cs.offs[k]);
    }
    for (int x = xl; x <= xr; x += 8)
    {
        const int n = std::min(8, xr - x + 1);
        // One add a pixel, as the scalar loop steps, the four values side by side in one
        // vector: up to pixel 4 one at a time, then pixels 5 to 7 beside 1 to 3 (the next group's
        // first pixel after pixel 7); then one vector a value.
        __m128 p4 = acc;
        for (int l = 0; l < 4; l++) p4 = _mm_add_ps(p4, dacc);
        __m256 r[4];
        r[0] = _mm256_setr_m128(acc, p4);
        for (int l = 1; l < 4; l++) r[l] = _mm256_add_ps(r[l - 1], dacc2);
        acc = _mm_add_ps(_mm256_extractf128_ps(r[3], 1), dacc);
        __m256 zv, qv, uv, vv;
        transpose8(r, zv, qv, uv, vv);
        uint32_t* p = px + x;
        float* zp = zb ? zb + x : nullptr;
        // The lanes inside the span. The row belongs to this thread, so where eight pixels fit in
        // it they are read and written whole, the ones outside the span written back unchanged
        // (masked loads and stores are slow on some processors); at the row's end masked ones
        // touch nothing past it.
        const __m256i lanes =
            _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        const bool whole = x + 8 <= s.pitch;
        const __m256i old = QUEUED  ? _mm256_setzero_si256()
                            : whole ? _mm256_loadu_si256((const __m256i*)p)
                                    : _mm256_maskload_epi32((const int*)p, lanes);
        const __m256 zold = !zp     ? _mm256_setzero_ps()
                            : whole ? _mm256_loadu_ps(zp)
                                    : _mm256_maskload_ps(zp, lanes);
        __m256i m = lanes;
        if (depthtest) m = _mm256_and_si256(m, _mm256_castps_si256(_mm256_cmp_ps(zv, zold, _CMP_LE_OQ)));
        if constexpr (QUEUED)
        {
            // Without a branch on whether any lane passed (which the processor cannot foresee):
            // a group of none writes its depths back unchanged and queues nothing.
            if (zwrite)
            {
                if (whole)
                    _mm256_storeu_ps(zp, _mm256_blendv_ps(zold, zv, _mm256_castsi256_ps(m)));
                else
                    _mm256_maskstore_ps(zp, m, zv);
            }
            queue8<SPECULAR, FLAT>(*qu, m, qv, uv, vv,
                                   _mm256_add_epi32(_mm256_set1_epi32((int)(p - s.pixels)),
                                                    _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)),
                                   FLAT ? fc : colours8<SPECULAR, BLEND>(col));
            drawiffull8<PERSPECTIVE, LINEAR, SPECULAR>(s, *qu);
        }
        else if (!_mm256_testz_si256(m, m))
        {
            const __m256i out = shade8<TEXTURED, PERSPECTIVE, LINEAR, SPECULAR, BLEND>(
                s, fs, fd, FLAT ? fc : colours8<SPECULAR, BLEND>(col), qv, uv, vv, old);
            if (whole)
            {
                _mm256_storeu_si256((__m256i*)p, select8(m, out, old));
                if (zwrite) _mm256_storeu_ps(zp, _mm256_blendv_ps(zold, zv, _mm256_castsi256_ps(m)));
            }
            else
            {
                _mm256_maskstore_epi32((int*)p, m, out);
                if (zwrite) _mm256_maskstore_ps(zp, m, zv);
            }
        }
        for (int k = 0; k < 7 && !FLAT; k++)
        {
            if (k == 3 && !BLEND) continue;
            if (k >= 4 && !SPECULAR) break;
            col[k] = _mm256_add_epi32(col[k], cs.step[k]);
        }
    }
}

// Two rows of at most four pixels each in one eight-lane group: the first row's pixels in lanes
// 0 to 3, the second's in 4 to 7, every lane computed as fillspan8 computes it.
// row[i]: the row's pixels and depths, its first pixel x and pixel count n, the values there
// (zquv) and its colours (c).
struct ShortRow
{
    uint32_t* px;
    float* zb;
    int x, n;
    alignas(16) float zquv[4];
    alignas(16) int32_t c[8];
};

template <bool TEXTURED, bool PERSPECTIVE, bool LINEAR, bool SPECULAR, bool BLEND, bool FLAT>
GW_AVX2 inline void fillpair8(const DrawState& s, const Factor& fs, const Factor& fd, const ShortRow* row,
                              const float* d, const ColourSteps8& cs, const Colours8& fc, bool depthtest,
                              bool zwrite, Queued8* qu)
{
    constexpr bool QUEUED = TEXTURED && !BLEND; // see Queue8
    // The two rows' values stepped side by side, one add a pixel.
    const __m256 dacc = _mm256_broadcast_ps((const __m128*)d);
    __m256 r[4];
    r[0] = _mm256_setr_m128(_mm_load_ps(row[0].zquv), _mm_load_ps(row[1].zquv));
    for (int l = 1; l < 4; l++) r[l] = _mm256_add_ps(r[l - 1], dacc);
    __m256 zv, qv, uv, vv;
    transpose8(r, zv, qv, uv, vv);
    __m256i col[7];
    for (int k = 0; k < 7 && !FLAT; k++)
    {
        if (k == 3 && !BLEND) continue;
        if (k >= 4 && !SPECULAR) break;
        col[k] = _mm256_add_epi32(_mm256_setr_m128i(_mm_set1_epi32(row[0].c[k]), _mm_set1_epi32(row[1].c[k])),
                                  _mm256_permute2x128_si256(cs.offs[k], cs.offs[k], 0));
    }
    __m128i lane[2], old[2];
    __m128 zold[2];
    bool whole[2];
    for (int h = 0; h < 2; h++)
    {
        const ShortRow& r = row[h];
        lane[h] = _mm_cmpgt_epi32(_mm_set1_epi32(r.n), _mm_setr_epi32(0, 1, 2, 3));
        whole[h] = r.x + 4 <= s.pitch;
        uint32_t* p = r.px + r.x;
        old[h] = QUEUED     ? _mm_setzero_si128()
                 : whole[h] ? _mm_loadu_si128((const __m128i*)p)
                            : _mm_maskload_epi32((const int*)p, lane[h]);
        zold[h] = !r.zb      ? _mm_setzero_ps()
                  : whole[h] ? _mm_loadu_ps(r.zb + r.x)
                             : _mm_maskload_ps(r.zb + r.x, lane[h]);
    }
    const __m256i olds = _mm256_setr_m128i(old[0], old[1]);
    const __m256 zolds = _mm256_setr_m128(zold[0], zold[1]);
    __m256i m = _mm256_setr_m128i(lane[0], lane[1]);
    if (depthtest) m = _mm256_and_si256(m, _mm256_castps_si256(_mm256_cmp_ps(zv, zolds, _CMP_LE_OQ)));
    if constexpr (QUEUED)
    {
        // As in fillspan8, without a branch on whether any lane passed.
        if (zwrite)
        {
            const __m256 zout = _mm256_blendv_ps(zolds, zv, _mm256_castsi256_ps(m));
            for (int h = 0; h < 2; h++)
            {
                const ShortRow& r = row[h];
                const __m128 zo = h ? _mm256_extractf128_ps(zout, 1) : _mm256_castps256_ps128(zout);
                if (whole[h])
                    _mm_storeu_ps(r.zb + r.x, zo);
                else
                    _mm_maskstore_ps(r.zb + r.x,
                                     h ? _mm256_extracti128_si256(m, 1) : _mm256_castsi256_si128(m), zo);
            }
        }
        const __m128i four = _mm_setr_epi32(0, 1, 2, 3);
        queue8<SPECULAR, FLAT>(
            *qu, m, qv, uv, vv,
            _mm256_setr_m128i(_mm_add_epi32(_mm_set1_epi32((int)(row[0].px + row[0].x - s.pixels)), four),
                              _mm_add_epi32(_mm_set1_epi32((int)(row[1].px + row[1].x - s.pixels)), four)),
            FLAT ? fc : colours8<SPECULAR, BLEND>(col));
        drawiffull8<PERSPECTIVE, LINEAR, SPECULAR>(s, *qu);
        return;
    }
    if (_mm256_testz_si256(m, m)) return;
    const __m256i out = select8(m,
                                shade8<TEXTURED, PERSPECTIVE, LINEAR, SPECULAR, BLEND>(
                                    s, fs, fd, FLAT ? fc : colours8<SPECULAR, BLEND>(col), qv, uv, vv, olds),
                                olds);
    const __m256 zout = _mm256_blendv_ps(zolds, zv, _mm256_castsi256_ps(m));
    for (int h = 0; h < 2; h++)
    {
        const ShortRow& r = row[h];
        const __m128i o = h ? _mm256_extracti128_si256(out, 1) : _mm256_castsi256_si128(out);
        const __m128 zo = h ? _mm256_extractf128_ps(zout, 1) : _mm256_castps256_ps128(zout);
        const __m128i mh = h ? _mm256_extracti128_si256(m, 1) : _mm256_castsi256_si128(m);
        uint32_t* p = r.px + r.x;
        if (whole[h])
        {
            _mm_storeu_si128((__m128i*)p, o);
            if (zwrite) _mm_storeu_ps(r.zb + r.x, zo);
        }
        else
        {
            _mm_maskstore_epi32((int*)p, mh, o);
            if (zwrite) _mm_maskstore_ps(r.zb + r.x, mh, zo);
        }
    }
}

// The three edges' row bounds side by side, one 64-bit lane an edge (the fourth lane holds the
// triangle's column bounds): the same quotients and remainders as the scalar walk, stepped
// without a branch, and the row's bounds taken as the largest left and the smallest right bound.
struct EdgeWalk8
{
    __m256i quot, rem, dq, dr, carryat, carrybelow; // carrybelow: carryat - 1
    __m256i left, right, flat;                      // edge i bounds from the left, right, none
    __m256i leftfill, rightfill;                    // the bound where a lane bounds nothing
};

GW_AVX2 inline void edgewalk8(const int64_t* quot, const int64_t* rem, const int64_t* dq, const int64_t* dr,
                              const int64_t* carryat, const int32_t* ea, int64_t xmin, int64_t xmax,
                              EdgeWalk8& w)
{
    w.quot = _mm256_setr_epi64x(quot[0], quot[1], quot[2], 0);
    w.rem = _mm256_setr_epi64x(rem[0], rem[1], rem[2], 0);
    w.dq = _mm256_setr_epi64x(dq[0], dq[1], dq[2], 0);
    w.dr = _mm256_setr_epi64x(dr[0], dr[1], dr[2], 0);
    w.carryat = _mm256_setr_epi64x(carryat[0], carryat[1], carryat[2], INT64_MAX);
    w.carrybelow = _mm256_sub_epi64(w.carryat, _mm256_set1_epi64x(1));
    w.left = _mm256_setr_epi64x(-(int64_t)(ea[0] > 0), -(int64_t)(ea[1] > 0), -(int64_t)(ea[2] > 0), 0);
    w.right = _mm256_setr_epi64x(-(int64_t)(ea[0] < 0), -(int64_t)(ea[1] < 0), -(int64_t)(ea[2] < 0), 0);
    w.flat = _mm256_setr_epi64x(-(int64_t)(ea[0] == 0), -(int64_t)(ea[1] == 0), -(int64_t)(ea[2] == 0), 0);
    w.leftfill = _mm256_setr_epi64x(INT64_MIN, INT64_MIN, INT64_MIN, xmin);
    w.rightfill = _mm256_setr_epi64x(INT64_MAX, INT64_MAX, INT64_MAX, xmax);
}

// The attribute planes for the wide fills at the triangle's first row, four doubles at a time: the
// same products and sums as planerows (but every attribute's, read or not), the last lane
// repeating the last attribute; and their steps.
GW_AVX2 inline void planesfirst8(const Tri& t, double* rowsd, double* ayd, double* axd)
{
    const __m256d ys = _mm256_set1_pd((double)t.ystart);
    for (int j = 0; j < 8; j += 4)
    {
        const __m256d ay = _mm256_cvtps_pd(_mm_loadu_ps(t.ay + j));
        _mm256_store_pd(rowsd + j, _mm256_add_pd(_mm256_loadu_pd(t.a0 + j), _mm256_mul_pd(ay, ys)));
        _mm256_store_pd(ayd + j, ay);
        _mm256_store_pd(axd + j, _mm256_cvtps_pd(_mm_loadu_ps(t.ax + j)));
    }
    // Attributes 8 to 10 and 10 again: the fourth value read past them (within the record) is
    // replaced by the third before it is used.
    static_assert(A_COUNT == 11, "the last four lanes hold attributes 8, 9, 10 and 10");
    static_assert(offsetof(Tri, ax) + 12 * sizeof(float) <= sizeof(Tri) &&
                      offsetof(Tri, ay) + 12 * sizeof(float) <= sizeof(Tri) &&
                      offsetof(Tri, a0) + 12 * sizeof(double) <= sizeof(Tri),
                  "the reads past the attributes stay within the record");
    const __m256d ay = _mm256_permute4x64_pd(_mm256_cvtps_pd(_mm_loadu_ps(t.ay + 8)), 0xA4);
    _mm256_store_pd(rowsd + 8, _mm256_add_pd(_mm256_permute4x64_pd(_mm256_loadu_pd(t.a0 + 8), 0xA4),
                                             _mm256_mul_pd(ay, ys)));
    _mm256_store_pd(ayd + 8, ay);
    _mm256_store_pd(axd + 8, _mm256_permute4x64_pd(_mm256_cvtps_pd(_mm_loadu_ps(t.ax + 8)), 0xA4));
}

// The current row's bounds (false: the row is empty), then the step to the next row.
template <bool HORIZONTAL = true> GW_AVX2 inline bool edgerow8(EdgeWalk8& w, int64_t& xl, int64_t& xr)
{
    __m256i l = _mm256_blendv_epi8(w.leftfill, _mm256_sub_epi64(_mm256_setzero_si256(), w.quot), w.left);
    __m256i r = _mm256_blendv_epi8(w.rightfill, w.quot, w.right);
    const int below = _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_and_si256(w.quot, w.flat)));
    __m256i t = _mm256_permute4x64_epi64(l, 0x4E);
    l = _mm256_blendv_epi8(l, t, _mm256_cmpgt_epi64(t, l));
    t = _mm256_shuffle_epi32(l, 0x4E);
    l = _mm256_blendv_epi8(l, t, _mm256_cmpgt_epi64(t, l));
    t = _mm256_permute4x64_epi64(r, 0x4E);
    r = _mm256_blendv_epi8(r, t, _mm256_cmpgt_epi64(r, t));
    t = _mm256_shuffle_epi32(r, 0x4E);
    r = _mm256_blendv_epi8(r, t, _mm256_cmpgt_epi64(r, t));
    xl = _mm_cvtsi128_si64(_mm256_castsi256_si128(l));
    xr = _mm_cvtsi128_si64(_mm256_castsi256_si128(r));
    w.quot = _mm256_add_epi64(w.quot, w.dq);
    w.rem = _mm256_add_epi64(w.rem, w.dr);
    const __m256i carry = _mm256_cmpgt_epi64(w.rem, w.carrybelow);
    w.rem = _mm256_sub_epi64(w.rem, _mm256_and_si256(w.carryat, carry));
    w.quot = _mm256_sub_epi64(w.quot, carry);
    return !below && xl <= xr;
}

// The edge walk in 32-bit lanes, for a triangle whose quotients stay within them over its rows
// (see narrowfits): the same integers as EdgeWalk8, stepped the same way, in half the lanes' width.
// Lanes 0 to 2 bound the row from the left and lanes 4 to 6 from the right, both holding -quot of
// edge i, so that one largest value of each half gives the row's xl and -xr; lanes 3 and 7 hold
// the column bounds xmin and -xmax. A horizontal edge's lane 4 + i holds its quot instead, whose
// sign says whether the row is inside.
struct NarrowWalk8
{
    __m256i v, rem, dv, dr, carryat, carrybelow; // dv: v's step a row
    __m256i bounds;                              // the lanes that bound the row
    __m256i fill;                                // the other lanes' values: INT_MIN, the column bounds
    __m256i flatsign;                            // the sign bits of the horizontal edges' lanes
};

// Whether the three edges' quotients quot, at the walk's first row, stay within 32 bits (with
// room for the negated ones) over `steps` more rows: each changes by dq or dq + 1 a row. The
// fourth of each (read from past the three) is not looked at.
GW_AVX2 inline bool narrowfits(const int64_t* quot, const int32_t* dq, int steps)
{
    const __m256i q = _mm256_loadu_si256((const __m256i*)quot), limit = _mm256_set1_epi64x(1 << 30);
    const __m128i change =
        _mm_add_epi32(_mm_abs_epi32(_mm_loadu_si128((const __m128i*)dq)), _mm_set1_epi32(1));
    const __m256i most = _mm256_mul_epu32(_mm256_cvtepu32_epi64(change), _mm256_set1_epi64x(steps));
    const __m256i out = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpgt_epi64(q, limit),
                        _mm256_cmpgt_epi64(_mm256_sub_epi64(_mm256_setzero_si256(), limit), q)),
        _mm256_cmpgt_epi64(most, _mm256_sub_epi64(limit, _mm256_set1_epi64x(1))));
    return _mm256_testz_si256(out, _mm256_setr_epi64x(-1, -1, -1, 0));
}

// The narrow walk from edge i's quotient, remainder and steps in lane i of q, r, dq and dr (ea: the
// edges' x factors; lane 3 of each is not read).
GW_AVX2 inline void narrowwalk8(__m128i q, __m128i r, __m128i dq, __m128i dr, __m128i ea, int xmin, int xmax,
                                NarrowWalk8& w)
{
    const __m128i zero = _mm_setzero_si128(), all = _mm_set1_epi32(-1);
    const __m256i edges = _mm256_setr_epi32(-1, -1, -1, 0, -1, -1, -1, 0); // not the column bounds
    const __m128i flat = _mm_cmpeq_epi32(ea, zero);
    // -1 in the lanes that hold -quot, 1 in a horizontal edge's right-hand lane, 0 in lanes 3, 7.
    const __m256i sign =
        _mm256_and_si256(_mm256_setr_m128i(all, _mm_sub_epi32(all, _mm_add_epi32(flat, flat))), edges);
    w.v = _mm256_sign_epi32(_mm256_broadcastsi128_si256(q), sign);
    w.dv = _mm256_sign_epi32(_mm256_broadcastsi128_si256(dq), sign);
    w.rem = _mm256_and_si256(_mm256_broadcastsi128_si256(r), edges);
    w.dr = _mm256_and_si256(_mm256_broadcastsi128_si256(dr), edges);
    // A horizontal edge's remainder and the column bounds' stay 0 and never carry.
    const __m128i most = _mm_set1_epi32(INT32_MAX);
    w.carryat =
        _mm256_broadcastsi128_si256(_mm_blend_epi32(_mm_blendv_epi8(_mm_abs_epi32(ea), most, flat), most, 8));
    w.carrybelow = _mm256_sub_epi32(w.carryat, _mm256_set1_epi32(1));
    w.bounds =
        _mm256_and_si256(_mm256_setr_m128i(_mm_cmpgt_epi32(ea, zero), _mm_cmplt_epi32(ea, zero)), edges);
    w.fill = _mm256_setr_epi32(INT32_MIN, INT32_MIN, INT32_MIN, xmin, INT32_MIN, INT32_MIN, INT32_MIN, -xmax);
    w.flatsign = _mm256_and_si256(_mm256_setr_m128i(zero, flat),
                                  _mm256_setr_epi32(0, 0, 0, 0, INT32_MIN, INT32_MIN, INT32_MIN, 0));
}

// narrowwalk8 at the triangle's first row, from the set-up record.
GW_AVX2 inline void narrowwalkfirst8(const Tri& t, NarrowWalk8& w)
{
    // The low halves of the three 64-bit quotients (the fourth read from past them is not used).
    const __m256i q = _mm256_permutevar8x32_epi32(_mm256_loadu_si256((const __m256i*)t.q0),
                                                  _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6));
    narrowwalk8(_mm256_castsi256_si128(q), _mm_loadu_si128((const __m128i*)t.r0),
                _mm_loadu_si128((const __m128i*)t.dq), _mm_loadu_si128((const __m128i*)t.dr),
                _mm_loadu_si128((const __m128i*)t.ea), t.xmin, t.xmax, w);
}

// The narrow walk one row down.
GW_AVX2 inline void narrowstep8(NarrowWalk8& w)
{
    w.v = _mm256_add_epi32(w.v, w.dv);
    w.rem = _mm256_add_epi32(w.rem, w.dr);
    const __m256i carry = _mm256_cmpgt_epi32(w.rem, w.carrybelow);
    w.rem = _mm256_sub_epi32(w.rem, _mm256_and_si256(w.carryat, carry));
    w.v = _mm256_add_epi32(w.v, carry); // quot + 1 where -quot is held
}

// Whether the horizontal edges leave every one of the narrow walk's next steps + 1 rows inside:
// each one's quotient (stepping by dq alone) is not negative at the first of them nor at the last.
GW_AVX2 inline bool narrowopen8(const NarrowWalk8& w, int steps)
{
    const __m256i last = _mm256_add_epi32(w.v, _mm256_mullo_epi32(w.dv, _mm256_set1_epi32(steps)));
    return _mm256_testz_si256(_mm256_or_si256(w.v, last), w.flatsign);
}

// edgerow8 of the narrow walk (without HORIZONTAL: the horizontal edges are known to leave the
// row inside, see narrowopen8).
template <bool HORIZONTAL = true> GW_AVX2 inline bool edgerow8(NarrowWalk8& w, int64_t& xl, int64_t& xr)
{
    __m256i b = _mm256_blendv_epi8(w.fill, w.v, w.bounds);
    b = _mm256_max_epi32(b, _mm256_shuffle_epi32(b, 0x4E));
    b = _mm256_max_epi32(b, _mm256_shuffle_epi32(b, 0xB1));
    const bool below = HORIZONTAL && !_mm256_testz_si256(w.v, w.flatsign);
    const int l = _mm_cvtsi128_si32(_mm256_castsi256_si128(b)),
              r = -_mm_cvtsi128_si32(_mm256_extracti128_si256(b, 1));
    narrowstep8(w);
    xl = l;
    xr = r;
    return !below && l <= r;
}
#endif
} // namespace dev3d
