// combat.h: the creature test of a blast's flight: the sweep of its move against the creatures
// of its room, with walls hiding the creatures behind them.
#pragma once

// Sweeps blast b's move from previous to position against the creatures of its room; face is
// the room face it hit this frame, or -1. Every creature point hit is tested against its spheres.
void COMBAT_blastsweep(int b, int face);
// 1 when segment p..q meets face `face` of blast b's room nearer to p than `centre` lies, else 0.
int COMBAT_segmentcloser(const double centre[3], int face, const double p[3], const double q[3], int b);
