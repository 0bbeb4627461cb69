// fill1.h: one pixel at a time: texel addressing and sampling, blend factors and the byte
// arithmetic every wider fill repeats lane for lane.
#pragma once
#include "platform/device3d/internal.h"

namespace dev3d
{
inline uint32_t mul255(uint32_t a, uint32_t b)
{
    uint32_t x = a * b + 128;
    return (x + (x >> 8)) >> 8;
}

// Blends two texels by w / 256 (w 0 to 256), two channels at a time in 16-bit lanes.
inline uint32_t lerptexel(uint32_t a, uint32_t b, uint32_t w)
{
    const uint32_t iw = 256 - w;
    uint32_t rb = (((a & 0xFF00FFu) * iw + (b & 0xFF00FFu) * w) >> 8) & 0xFF00FFu;
    uint32_t ag = (((a >> 8) & 0xFF00FFu) * iw + ((b >> 8) & 0xFF00FFu) * w) & 0xFF00FF00u;
    return rb | ag;
}

// Floor of a value within +-2^30 without a library call.
inline int ifloor(float f)
{
    int i = (int)f;
    return (f < (float)i) ? i - 1 : i;
}

// Maps a texel coordinate already reduced to [-1, size] (wrap, clamp) or [-1, 2 size] (mirror).
inline int address(int i, int size, int mode)
{
    if (mode == PDEV_ADDRESS_MIRROR)
    {
        if (i < 0) i += 2 * size;
        if (i >= 2 * size) i -= 2 * size;
        return i < size ? i : 2 * size - 1 - i;
    }
    if (mode == PDEV_ADDRESS_CLAMP) return i < 0 ? 0 : (i >= size ? size - 1 : i);
    if (i < 0) return i + size;
    return i >= size ? i - size : i;
}

// Reduces a coordinate to one period so huge values stay exact: wrap [0, 1), mirror [0, 2).
inline float reduce(float u, int mode)
{
    if (!(u >= -1.0e6f)) u = -1.0e6f; // also catches NaN
    if (u > 1.0e6f) u = 1.0e6f;
    if (mode == PDEV_ADDRESS_MIRROR) return u - 2.0f * (float)ifloor(u * 0.5f);
    if (mode == PDEV_ADDRESS_CLAMP) return u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u);
    return u - (float)ifloor(u);
}

template <bool LINEAR>
inline __attribute__((always_inline)) uint32_t sample(const DrawState& s, float u, float v)
{
    u = reduce(u, s.addru) * s.ftw;
    v = reduce(v, s.addrv) * s.fth;
    if (!LINEAR)
    {
        int x = address(ifloor(u), s.tw, s.addru);
        int y = address(ifloor(v), s.th, s.addrv);
        return s.texels[(size_t)y * s.tpitch + x];
    }
    u -= 0.5f;
    v -= 0.5f;
    int iu = ifloor(u), iv = ifloor(v);
    uint32_t wx = (uint32_t)((u - (float)iu) * 256.0f), wy = (uint32_t)((v - (float)iv) * 256.0f);
    if (wx > 256) wx = 256;
    if (wy > 256) wy = 256;
    int x0 = address(iu, s.tw, s.addru), x1 = address(iu + 1, s.tw, s.addru);
    int y0 = address(iv, s.th, s.addrv), y1 = address(iv + 1, s.th, s.addrv);
    const uint32_t* r0 = s.texels + (size_t)y0 * s.tpitch;
    const uint32_t* r1 = s.texels + (size_t)y1 * s.tpitch;
    uint32_t t00 = r0[x0], t10 = r0[x1], t01 = r1[x0], t11 = r1[x1];
    return lerptexel(lerptexel(t00, t10, wx), lerptexel(t01, t11, wx), wy);
}

// A blend factor as k0 + k1 x source channel + k2 x source alpha.
struct Factor
{
    int k0, k1, k2;
};
inline Factor factorof(int f)
{
    switch (f)
    {
    case PDEV_BLEND_ZERO:
        return {0, 0, 0};
    case PDEV_BLEND_ONE:
        return {255, 0, 0};
    case PDEV_BLEND_SRCCOLOR:
        return {0, 1, 0};
    case PDEV_BLEND_INVSRCCOLOR:
        return {255, -1, 0};
    case PDEV_BLEND_SRCALPHA:
        return {0, 0, 1};
    default:
        return {255, 0, -1};
    }
}

inline uint32_t clampbyte(int v)
{
    return (uint32_t)(v < 0 ? 0 : (v > 255 ? 255 : v));
}
} // namespace dev3d
