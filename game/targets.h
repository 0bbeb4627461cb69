// targets.h: the creature nearest a point (the target of homing blasts), and blasts stuck to a
// collision sphere of their owner, circling it.
#pragma once

// The live creature (type 1 or more, not `exclude`) nearest (x, y, z), -1 none. Creatures of
// `type` (when above 0) are searched first, so at exactly equal distance they stay chosen.
int CREATURE_nearest(float x, float y, float z, float spare, int exclude, int type);

// The spheres of creature type `type` an attach value picks: those of group attach - 1 whose
// anchor vertex (level 1, frame 1) lies above 0.7 (attach 1) or 0.2 (attach 2) of the standing
// height, or all of the group (attach 3). At most 49 go into list; returns their number.
int CREATURE_attachspheres(int type, int attach, int* list);

// Sticks new blast b to a random fitting sphere of its owner. Only an owner with a cast record
// (the player character) takes attached blasts; any other owner leaves the blast free.
void BLAST_attachsphere(int b);
// One frame of attached blast b circling its sphere. Returns 1 while it stays; 0 once it is
// removed: its owner is gone (dead, free, or a slot now holding a creature without a cast
// record) or no longer has its type as the ready blast's companion (type 23 excepted).
int BLAST_orbitsphere(int b);
