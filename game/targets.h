// targets.h: the creature nearest a point, the target of homing blasts.
#pragma once

// The live creature (type 1 or more, not `exclude`) nearest (x, y, z), -1 none. Creatures of
// `type` (when above 0) are searched first, so at exactly equal distance they stay chosen.
int CREATURE_nearest(float x, float y, float z, float spare, int exclude, int type);
