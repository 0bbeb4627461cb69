// facing.h: the yaw that turns a creature along a flat direction, for the steering, the ability
// choice and the cursor's send alike.
#pragma once
#include "core/maths.h"

// The yaw (0 to 4095) that faces along a vector in the x-z plane: 4096 less its heading, the
// fraction dropped only after the subtraction.
inline int CREATURE_facingyaw(const float* v)
{
    return MATHS_wrapangle((int)(4096.0f - MATHS_xzangle(v)));
}
