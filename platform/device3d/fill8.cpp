// fill8.cpp: the eight-lane fills.
#include "platform/device3d/rows.h"

#if defined(GW_HAVE_AVX2)
namespace dev3d
{
namespace
{
// flatten inlines the calls made here where it can, so the shared row walk is compiled for AVX2
// along with the lane helpers.
template <bool TEXTURED, bool PERSPECTIVE, bool LINEAR, bool SPECULAR, bool BLEND, bool FLAT>
GW_AVX2 __attribute__((flatten)) void filltri8(const DrawState& s, const Tri* first, const Tri* last, int ylo,
                                               int yhi)
{
    filltris<8, TEXTURED, PERSPECTIVE, LINEAR, SPECULAR, BLEND, FLAT>(s, first, last, ylo, yhi);
}

struct Eight
{
    template <bool T, bool P, bool L, bool S, bool B, bool F> static constexpr FillFn fill()
    {
        return filltri8<T, P, L, S, B, F>;
    }
};
} // namespace

FillFn pickfill8(const DrawState& s, bool linear, bool specular, bool flat)
{
    return pickwidth<Eight>(s, linear, specular, flat);
}

thread_local Queue8 queued8;

// Draws only the calling thread's queue, while the draw's state, texels and pixels still exist. A
// never-used queue has null state and draw, hence the test of n first.
void drawqueued()
{
    Queue8& qu = queued8;
    if (qu.n) qu.draw(*qu.state, qu);
}
} // namespace dev3d
#else
namespace dev3d
{
// Without the eight-lane fills nothing is queued, so callers need no condition.
void drawqueued() {}
} // namespace dev3d
#endif
