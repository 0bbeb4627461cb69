// pick.cpp: which fill a draw's triangles take: the widest the processor has (but eight lanes for
// an opaque textured draw), and within it the one built for the draw's settings.
#include "platform/device3d/internal.h"

#include <cstdlib>

namespace dev3d
{
namespace
{
// The widest fill the processor has, at most GW_RASTER_SIMD lanes when that is set (4 or 8, to
// compare the fills).
int simdlimit()
{
    const char* e = getenv("GW_RASTER_SIMD");
    const int n = e ? atoi(e) : 0;
    return n == 4 || n == 8 ? n : 16;
}
} // namespace

// Whether the eight-lane fill, and the set-up built for the same processors, may run.
bool haveavx2()
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool yes =
        __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") && simdlimit() >= 8;
    return yes;
#else
    return false;
#endif
}

namespace
{
// Whether the sixteen-lane fill may run.
bool haveavx512()
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool yes = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
                            simdlimit() >= 16;
    return yes;
#else
    return false;
#endif
}

// flat: the triangles' colours are the same all over (only the wide fills make use of it).
FillFn pickfill(const DrawState& s, bool linear, bool specular, bool flat)
{
#if defined(GW_HAVE_AVX512)
    // An opaque textured draw takes the eight-lane fill even so: it textures only the pixels that
    // pass the depth test, eight at a time (see Queue8 in fill8.h), where the sixteen-lane fill
    // textures every group it tests.
    if (haveavx512() && !(s.textured && !s.blend)) return pickfill16(s, linear, specular, flat);
#endif
#if defined(GW_HAVE_AVX2)
    if (haveavx2()) return pickfill8(s, linear, specular, flat);
#endif
    return pickfill4(s, linear, specular, flat);
}
} // namespace

// The fills of a draw with these settings.
void pickfills(const DrawState& s, FillFn* fills)
{
    for (int f = 0; f < FILL_KINDS; f++)
    {
        const int filter = f & FILL_MINIFIED ? s.minfilter : s.magfilter;
        fills[f] = pickfill(s, filter == PDEV_FILTER_LINEAR, s.specular && !(f & FILL_UNLIT), f & FILL_FLAT);
    }
}
} // namespace dev3d
