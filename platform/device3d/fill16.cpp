// fill16.cpp: the sixteen-lane fills.
#include "platform/device3d/rows.h"

#if defined(GW_HAVE_AVX512)
namespace dev3d
{
namespace
{
// Compiles the shared triangle loop for AVX-512, with flatten inlining its callees here so each
// flag combination becomes one specialised function.
template <bool TEXTURED, bool PERSPECTIVE, bool LINEAR, bool SPECULAR, bool BLEND, bool FLAT>
GW_AVX512 __attribute__((flatten)) void filltri16(const DrawState& s, const Tri* first, const Tri* last,
                                                  int ylo, int yhi)
{
    filltris<16, TEXTURED, PERSPECTIVE, LINEAR, SPECULAR, BLEND, FLAT>(s, first, last, ylo, yhi);
}

// Wraps the function template in a type, since pickwidth takes a type argument.
struct Sixteen
{
    template <bool T, bool P, bool L, bool S, bool B, bool F> static constexpr FillFn fill()
    {
        return filltri16<T, P, L, S, B, F>;
    }
};
} // namespace

// Makes no processor check itself; the returned function needs AVX-512 at run time.
FillFn pickfill16(const DrawState& s, bool linear, bool specular, bool flat)
{
    return pickwidth<Sixteen>(s, linear, specular, flat);
}
} // namespace dev3d
#endif
