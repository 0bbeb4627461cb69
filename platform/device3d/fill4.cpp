// fill4.cpp: the four-lane fills (one lane where the processor has no SSE2).
#include "platform/device3d/rows.h"

namespace dev3d
{
namespace
{
template <bool TEXTURED, bool PERSPECTIVE, bool LINEAR, bool SPECULAR, bool BLEND>
void filltri(const DrawState& s, const Tri* first, const Tri* last, int ylo, int yhi)
{
    filltris<0, TEXTURED, PERSPECTIVE, LINEAR, SPECULAR, BLEND>(s, first, last, ylo, yhi);
}

struct Four
{
    template <bool T, bool P, bool L, bool S, bool B, bool> static constexpr FillFn fill()
    {
        return filltri<T, P, L, S, B>;
    }
};
} // namespace

FillFn pickfill4(const DrawState& s, bool linear, bool specular, bool flat)
{
    return pickwidth<Four>(s, linear, specular, flat);
}
} // namespace dev3d
