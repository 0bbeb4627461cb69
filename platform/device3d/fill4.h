// fill4.h: four pixels at a time in SSE2 lanes: the span fill and its helpers.
#pragma once
#include "platform/device3d/fill1.h"

namespace dev3d
{
#if defined(__SSE2__)
// Four pixels at a time in SSE2 lanes. Every step is the scalar arithmetic lane by lane (the
// same IEEE single operations, the same integer formulas in 16-bit halves), so a pixel comes out
// the same whichever of the two paths fills it.
inline __m128i floor4(__m128 f)
{
    __m128i i = _mm_cvttps_epi32(f);
    return _mm_add_epi32(i, _mm_castps_si128(_mm_cmplt_ps(f, _mm_cvtepi32_ps(i))));
}

inline __m128i select4(__m128i m, __m128i a, __m128i b)
{
    return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b));
}

inline __m128 reduce4(__m128 u, int mode)
{
    u = _mm_max_ps(u, _mm_set1_ps(-1.0e6f)); // a NaN takes the second operand
    u = _mm_min_ps(u, _mm_set1_ps(1.0e6f));
    if (mode == PDEV_ADDRESS_MIRROR)
        return _mm_sub_ps(
            u, _mm_mul_ps(_mm_set1_ps(2.0f), _mm_cvtepi32_ps(floor4(_mm_mul_ps(u, _mm_set1_ps(0.5f))))));
    if (mode == PDEV_ADDRESS_CLAMP)
    {
        const __m128 one = _mm_set1_ps(1.0f);
        __m128 below = _mm_cmplt_ps(u, _mm_setzero_ps()), above = _mm_cmpgt_ps(u, one);
        u = _mm_or_ps(_mm_and_ps(above, one), _mm_andnot_ps(above, u));
        return _mm_andnot_ps(below, u);
    }
    return _mm_sub_ps(u, _mm_cvtepi32_ps(floor4(u)));
}

inline __m128i address4(__m128i i, int size, int mode)
{
    const __m128i zero = _mm_setzero_si128();
    if (mode == PDEV_ADDRESS_MIRROR)
    {
        const __m128i two = _mm_set1_epi32(2 * size);
        i = _mm_add_epi32(i, _mm_and_si128(_mm_cmplt_epi32(i, zero), two));
        i = _mm_sub_epi32(i, _mm_and_si128(_mm_cmpgt_epi32(i, _mm_set1_epi32(2 * size - 1)), two));
        return select4(_mm_cmplt_epi32(i, _mm_set1_epi32(size)), i,
                       _mm_sub_epi32(_mm_set1_epi32(2 * size - 1), i));
    }
    const __m128i last = _mm_set1_epi32(size - 1);
    if (mode == PDEV_ADDRESS_CLAMP)
    {
        i = _mm_andnot_si128(_mm_cmplt_epi32(i, zero), i);
        return select4(_mm_cmpgt_epi32(i, last), last, i);
    }
    const __m128i sz = _mm_set1_epi32(size);
    i = _mm_add_epi32(i, _mm_and_si128(_mm_cmplt_epi32(i, zero), sz));
    return _mm_sub_epi32(i, _mm_and_si128(_mm_cmpgt_epi32(i, last), sz));
}

// lerptexel in lanes; w and iw hold the weight in both 16-bit halves.
inline __m128i lerp4(__m128i a, __m128i b, __m128i w, __m128i iw)
{
    const __m128i m = _mm_set1_epi32(0x00FF00FF);
    __m128i rb =
        _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(a, m), iw), _mm_mullo_epi16(_mm_and_si128(b, m), w));
    __m128i ag = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi32(a, 8), m), iw),
                               _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi32(b, 8), m), w));
    return _mm_or_si128(_mm_srli_epi16(rb, 8), _mm_and_si128(ag, _mm_set1_epi32((int)0xFF00FF00u)));
}

// The texels at (x, y), 0 <= x, y < 4096: y x pitch + x by one multiply-add of 16-bit pairs.
inline __m128i texels4(const DrawState& s, __m128i x, __m128i y)
{
    alignas(16) int32_t i[4];
    _mm_store_si128((__m128i*)i, _mm_madd_epi16(_mm_or_si128(x, _mm_slli_epi32(y, 16)),
                                                _mm_set1_epi32(s.tpitch << 16 | 1)));
    const uint32_t* t = s.texels;
    return _mm_setr_epi32((int)t[i[0]], (int)t[i[1]], (int)t[i[2]], (int)t[i[3]]);
}

template <bool LINEAR> inline __m128i sample4(const DrawState& s, __m128 u, __m128 v)
{
    u = _mm_mul_ps(reduce4(u, s.addru), _mm_set1_ps(s.ftw));
    v = _mm_mul_ps(reduce4(v, s.addrv), _mm_set1_ps(s.fth));
    if (!LINEAR) return texels4(s, address4(floor4(u), s.tw, s.addru), address4(floor4(v), s.th, s.addrv));
    u = _mm_sub_ps(u, _mm_set1_ps(0.5f));
    v = _mm_sub_ps(v, _mm_set1_ps(0.5f));
    __m128i iu = floor4(u), iv = floor4(v);
    const __m128 k256 = _mm_set1_ps(256.0f);
    const __m128i i256 = _mm_set1_epi32(256), one = _mm_set1_epi32(1);
    __m128i wx = _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(u, _mm_cvtepi32_ps(iu)), k256));
    __m128i wy = _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(v, _mm_cvtepi32_ps(iv)), k256));
    wx = select4(_mm_cmpgt_epi32(wx, i256), i256, wx);
    wy = select4(_mm_cmpgt_epi32(wy, i256), i256, wy);
    __m128i x0 = address4(iu, s.tw, s.addru), x1 = address4(_mm_add_epi32(iu, one), s.tw, s.addru);
    __m128i y0 = address4(iv, s.th, s.addrv), y1 = address4(_mm_add_epi32(iv, one), s.th, s.addrv);
    __m128i t00 = texels4(s, x0, y0), t10 = texels4(s, x1, y0), t01 = texels4(s, x0, y1),
            t11 = texels4(s, x1, y1);
    __m128i iwx = _mm_sub_epi32(i256, wx), iwy = _mm_sub_epi32(i256, wy);
    wx = _mm_or_si128(wx, _mm_slli_epi32(wx, 16));
    iwx = _mm_or_si128(iwx, _mm_slli_epi32(iwx, 16));
    wy = _mm_or_si128(wy, _mm_slli_epi32(wy, 16));
    iwy = _mm_or_si128(iwy, _mm_slli_epi32(iwy, 16));
    return lerp4(lerp4(t00, t10, wx, iwx), lerp4(t01, t11, wx, iwx), wy, iwy);
}

// Two colour values of a row start in 16.16 fixed point, as the scalar code makes them: clamped
// to +-1024 (a NaN kept), scaled, rounded half away from zero, cut to an integer (a NaN gives 0),
// plus a half for the rounding at the shift. In the low two lanes.
inline __m128i colour2(__m128d v)
{
    const __m128d lo = _mm_set1_pd(-1024.0), hi = _mm_set1_pd(1024.0);
    const __m128d below = _mm_cmplt_pd(v, lo), above = _mm_cmplt_pd(hi, v);
    v = _mm_or_pd(_mm_and_pd(below, lo),
                  _mm_andnot_pd(below, _mm_or_pd(_mm_and_pd(above, hi), _mm_andnot_pd(above, v))));
    v = _mm_mul_pd(v, _mm_set1_pd(65536.0));
    const __m128d up = _mm_cmpge_pd(v, _mm_setzero_pd());
    v = _mm_add_pd(v, _mm_or_pd(_mm_and_pd(up, _mm_set1_pd(0.5)), _mm_andnot_pd(up, _mm_set1_pd(-0.5))));
    v = _mm_and_pd(v, _mm_cmpord_pd(v, v));
    return _mm_add_epi32(_mm_cvttpd_epi32(v), _mm_set1_epi32(32768));
}

// mul255 in every 16-bit lane.
inline __m128i mul255x(__m128i a, __m128i b)
{
    __m128i x = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

// Two colour channels (16.16) clamped to bytes: a in the high 16-bit half of each lane, b in the
// low one.
inline __m128i pairbytes(__m128i a, __m128i b)
{
    __m128i p = _mm_packs_epi32(_mm_srai_epi32(a, 16), _mm_srai_epi32(b, 16)); // a0..a3, b0..b3
    p = _mm_min_epi16(_mm_max_epi16(p, _mm_setzero_si128()), _mm_set1_epi16(255));
    return _mm_unpacklo_epi16(_mm_unpackhi_epi64(p, p), p);
}

// One colour channel (16.16) clamped to a byte, in the low half of each lane.
inline __m128i onebyte(__m128i a)
{
    __m128i p = _mm_packs_epi32(_mm_srai_epi32(a, 16), _mm_setzero_si128());
    p = _mm_min_epi16(_mm_max_epi16(p, _mm_setzero_si128()), _mm_set1_epi16(255));
    return _mm_unpacklo_epi16(p, _mm_setzero_si128());
}

// The blend of one or two channels: min(255, src x f1 + dst x f2), f = k0 + k1 src + k2 alpha.
inline __m128i mix4(__m128i sc, __m128i dc, __m128i a, const Factor& fs, const Factor& fd)
{
    __m128i f1 = _mm_add_epi16(
        _mm_add_epi16(_mm_set1_epi16((short)fs.k0), _mm_mullo_epi16(_mm_set1_epi16((short)fs.k1), sc)),
        _mm_mullo_epi16(_mm_set1_epi16((short)fs.k2), a));
    __m128i f2 = _mm_add_epi16(
        _mm_add_epi16(_mm_set1_epi16((short)fd.k0), _mm_mullo_epi16(_mm_set1_epi16((short)fd.k1), sc)),
        _mm_mullo_epi16(_mm_set1_epi16((short)fd.k2), a));
    return _mm_min_epi16(_mm_add_epi16(mul255x(sc, f1), mul255x(dc, f2)), _mm_set1_epi16(255));
}

// Fills pixels xl .. xr of one row: depth and texture coordinates start at z, q, u, v and step
// by d[0..3] a pixel (one add at a time, as the scalar loop does); colours start at c and step
// by dc.
template <bool TEXTURED, bool PERSPECTIVE, bool LINEAR, bool SPECULAR, bool BLEND>
void fillspan(const DrawState& s, const Factor& fs, const Factor& fd, uint32_t* px, float* zb, int xl, int xr,
              float z, float q, float u, float v, const int32_t* c, const float* d, const __m128i* offs,
              const __m128i* step, bool depthtest, bool zwrite)
{
    const float dz = d[0], dq = d[1], du = d[2], dv = d[3];
    __m128i col[7];
    for (int k = 0; k < 7; k++) col[k] = _mm_add_epi32(_mm_set1_epi32(c[k]), offs[k]);
    const __m128i opaque = _mm_set1_epi32((int)0xFF000000u), byte = _mm_set1_epi32(255),
                  rbmask = _mm_set1_epi32(0x00FF00FF), max255 = _mm_set1_epi16(255);
    for (int x = xl; x <= xr; x += 4)
    {
        const int n = std::min(4, xr - x + 1);
        // One add a pixel, as the scalar loop steps.
        const float z1 = z + dz, z2 = z1 + dz, z3 = z2 + dz;
        const __m128 zv = _mm_setr_ps(z, z1, z2, z3);
        z = z3 + dz;
        __m128 qv = _mm_setzero_ps(), uv = qv, vv = qv;
        if (TEXTURED)
        {
            const float q1 = q + dq, q2 = q1 + dq, q3 = q2 + dq;
            const float u1 = u + du, u2 = u1 + du, u3 = u2 + du;
            const float v1 = v + dv, v2 = v1 + dv, v3 = v2 + dv;
            qv = _mm_setr_ps(q, q1, q2, q3);
            uv = _mm_setr_ps(u, u1, u2, u3);
            vv = _mm_setr_ps(v, v1, v2, v3);
            q = q3 + dq;
            u = u3 + du;
            v = v3 + dv;
        }
        uint32_t* p = px + x;
        float* zp = zb ? zb + x : nullptr;
        __m128i lanes = _mm_set1_epi32(-1), old;
        __m128 zold = _mm_setzero_ps();
        if (n == 4)
        {
            old = _mm_loadu_si128((const __m128i*)p);
            if (zp) zold = _mm_loadu_ps(zp);
        }
        else
        {
            // The last pixels of the row: nothing past the row is read or written.
            lanes = _mm_cmpgt_epi32(_mm_set1_epi32(n), _mm_setr_epi32(0, 1, 2, 3));
            old = _mm_setr_epi32((int)p[0], n > 1 ? (int)p[1] : 0, n > 2 ? (int)p[2] : 0, 0);
            if (zp) zold = _mm_setr_ps(zp[0], n > 1 ? zp[1] : 0.0f, n > 2 ? zp[2] : 0.0f, 0.0f);
        }
        __m128i m = lanes;
        if (depthtest) m = _mm_and_si128(m, _mm_castps_si128(_mm_cmple_ps(zv, zold)));
        if (_mm_movemask_epi8(m) != 0)
        {
            __m128i rb = pairbytes(col[0], col[2]), g = onebyte(col[1]);
            if (TEXTURED)
            {
                __m128 tu = uv, tv = vv;
                if (PERSPECTIVE)
                {
                    __m128 w = _mm_div_ps(_mm_set1_ps(1.0f), qv);
                    tu = _mm_mul_ps(tu, w);
                    tv = _mm_mul_ps(tv, w);
                }
                __m128i tx = sample4<LINEAR>(s, tu, tv);
                rb = mul255x(_mm_and_si128(tx, rbmask), rb);
                g = mul255x(_mm_and_si128(_mm_srli_epi32(tx, 8), byte), g);
            }
            if (SPECULAR)
            {
                rb = _mm_min_epi16(_mm_add_epi16(rb, pairbytes(col[4], col[6])), max255);
                g = _mm_min_epi16(_mm_add_epi16(g, onebyte(col[5])), max255);
            }
            if (BLEND)
            {
                __m128i a = onebyte(col[3]);
                rb = mix4(rb, _mm_and_si128(old, rbmask), _mm_or_si128(a, _mm_slli_epi32(a, 16)), fs, fd);
                g = mix4(g, _mm_and_si128(_mm_srli_epi32(old, 8), byte), a, fs, fd);
            }
            __m128i out = select4(m, _mm_or_si128(_mm_or_si128(rb, _mm_slli_epi32(g, 8)), opaque), old);
            __m128 zout = _mm_castsi128_ps(select4(m, _mm_castps_si128(zv), _mm_castps_si128(zold)));
            if (n == 4)
            {
                _mm_storeu_si128((__m128i*)p, out);
                if (zwrite) _mm_storeu_ps(zp, zout);
            }
            else
            {
                alignas(16) uint32_t po[4];
                alignas(16) float zo[4];
                _mm_store_si128((__m128i*)po, out);
                _mm_store_ps(zo, zout);
                for (int l = 0; l < n; l++)
                {
                    p[l] = po[l];
                    if (zwrite) zp[l] = zo[l];
                }
            }
        }
        for (int k = 0; k < 7; k++)
        {
            if (k == 3 && !BLEND) continue;
            if (k >= 4 && !SPECULAR) break;
            col[k] = _mm_add_epi32(col[k], step[k]);
        }
    }
}
#endif
} // namespace dev3d
