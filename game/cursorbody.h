// cursorbody.h: the one body of the cursor routines that the game's cursors and the demo's world
// objects share: the per-frame update (move, spin, colour), the view-aligned rectangle of a drag,
// the creatures it selects and their sending. The records differ, so each body takes an ops
// object that says where they are:
//   R* cursor(int slot)          the live cursor record in `slot`, null otherwise; R has
//                                position, oldposition, angles, showcolour, spinangle
//   int type(const R&)           its type, an index of cursorstatics
//   void step(int slot)          the update's move step
//   bool selectionmade()         a selection is made: every cursor shows red, else green
//   const float* selecting()     the selecting cursor's position, null when there is none
//   const float* anchor()        the drag's anchor point (where the selecting cursor was)
//   const float* anchorpoint()   the anchor as stored when the drag began
//   int vieweryaw()              the yaw of the view the rectangle is aligned with
//   R* corner(int k)             the corner cursor k (0 or 1), null when it was not made
//   float* cornerpoint(int k)    the stored corner point k
//   int& selectedcount()
//   int creaturecount()          one past the highest creature slot
//   C* creature(int i)           the creature in slot i when its type is 1 or more, else null;
//                                C has position (doubles), selected, target (floats)
//   int& yaw(C&)                 the creature's yaw
#pragma once
#include <cmath>
#include <initializer_list>

#include "core/cursors.h"
#include "core/maths.h"
#include "game/facing.h"

namespace cursorbody
{
inline int wrap(int a)
{
    return ((a % 4096) + 4096) % 4096;
}

inline void copy3(float* to, const float* from)
{
    for (int i = 0; i < 3; i++) to[i] = from[i];
}
} // namespace cursorbody

// One cursor's update: its move step, then the spin and the shown colour.
template <class Ops> void CURSOR_updatewith(Ops& ops, int slot)
{
    if (!ops.cursor(slot)) return;
    ops.step(slot);
    auto* c = ops.cursor(slot);
    if (!c) return;
    const int t = ops.type(*c);
    if (t < 1 || t >= CURSOR_MAXTYPES) return;
    const int spin = cursorstatics[t].spinrate;
    if (spin > 0)
    {
        c->spinangle = cursorbody::wrap(c->spinangle + spin);
        c->angles[2] = c->spinangle;
    }
    const bool made = ops.selectionmade();
    c->showcolour[0] = made ? 1.0f : 0.0f;
    c->showcolour[1] = made ? 0.0f : 1.0f;
}

// The two further corners of the rectangle whose diagonal runs from the anchor A to the selecting
// cursor P, its sides along and across the view: each corner is A advanced along one of the two
// view axes by the part of A-to-P that lies along it.
template <class Ops> void CURSOR_placecornerswith(Ops& ops)
{
    const float* P = ops.selecting();
    const float* A = ops.anchor();
    if (!P || !A) return;
    float d[3] = {P[0] - A[0], 0.0f, P[2] - A[2]};
    const float L = std::sqrt(d[0] * d[0] + d[2] * d[2]);
    MATHS_normalise(d);
    const int a = cursorbody::wrap((int)MATHS_xzangle(d));
    const int Y = ops.vieweryaw();
    float corner[2][3];
    for (int k = 0; k < 2; k++)
    {
        const int h = cursorbody::wrap((k == 0 ? 9216 : 10240) - Y);
        const int t = cursorbody::wrap(a - h);
        const float l = (float)std::cos(t * 2.0 * M_PI / 4096.0) * L;
        const int yaw[3] = {0, 0, cursorbody::wrap(4096 - h)};
        for (int i = 0; i < 3; i++) corner[k][i] = A[i];
        MATHS_advancepoint(yaw, l, corner[k]);
    }
    for (int k = 0; k < 2; k++)
    {
        cursorbody::copy3(ops.cornerpoint(k), corner[k]);
        auto* c = ops.corner(k);
        if (!c) continue;
        cursorbody::copy3(c->oldposition, c->position);
        cursorbody::copy3(c->position, corner[k]);
    }
}

// Every creature whose vertical line crosses the rectangle's two triangles is selected, once for
// each triangle it crosses.
template <class Ops> void CURSOR_selectcreatureswith(Ops& ops)
{
    int& count = ops.selectedcount();
    count = 0;
    const float* sel = ops.selecting();
    if (!sel) return;
    double P[3], A[3], C1[3], C2[3];
    const float* anchor = ops.anchorpoint();
    for (int k = 0; k < 3; k++)
    {
        P[k] = sel[k];
        A[k] = anchor[k];
        C1[k] = ops.cornerpoint(0)[k];
        C2[k] = ops.cornerpoint(1)[k];
    }
    for (int i = 1; i < ops.creaturecount(); i++)
    {
        auto* cr = ops.creature(i);
        if (!cr) continue;
        cr->selected = 0;
        const double top[3] = {cr->position[0], cr->position[1] + 5000.0, cr->position[2]};
        const double bottom[3] = {cr->position[0], cr->position[1] - 5000.0, cr->position[2]};
        double hit[3];
        for (const double* corner : {C1, C2})
            if (MATHS_segmenttriangledouble(top, bottom, P, A, corner, hit))
            {
                cr->selected = 1;
                count++;
            }
    }
}

// Every selected creature takes the selecting cursor's position as its target and faces it.
template <class Ops> void CURSOR_sendselectedwith(Ops& ops)
{
    const float* sel = ops.selecting();
    if (!sel) return;
    for (int i = 1; i < ops.creaturecount(); i++)
    {
        auto* cr = ops.creature(i);
        if (!cr || cr->selected <= 0) continue;
        cursorbody::copy3(cr->target, sel);
        float d[3] = {sel[0] - (float)cr->position[0], 0.0f, sel[2] - (float)cr->position[2]};
        // A creature standing at the cursor has no direction to it and keeps its yaw.
        if (d[0] == 0.0f && d[2] == 0.0f) continue;
        MATHS_normalise(d);
        ops.yaw(*cr) = CREATURE_facingyaw(d);
    }
}
