// combat.h: fights. Attacks and been-hit reactions are started here by the gesture dispatcher;
// the collision spheres report creature and blast hits here for their damage, blood, puffs and
// skids; and a flying blast's move is swept against the creatures of its room, with walls hiding
// the creatures behind them.
#pragma once

// Starts attack animation a on creature c (with the gesture's value). The player character's
// spell state decides: a ready blast fires instead of any start; a creature cast starts only a
// kind-13 animation; a spell only the casting kind of its cast class.
void COMBAT_startattack(int c, int a, int value);
// Starts been-hit animation a on creature c.
void COMBAT_startbeenhit(int c, int a, int value);
// Attacker a hits victim v: the damage of a's current animation against v's defence.
void COMBAT_creaturedamage(int a, int v);
// Blast b hits victim v.
void COMBAT_blastdamage(int b, int v);
// Blood from sphere s of victim v, by the push v just took; a hit flash at attacker a.
void COMBAT_bloodspray(int a, int v, int s);
// Puffs from sphere s of victim v and skids on the ground round it.
void COMBAT_hitpuffs(int v, int s);

// The whole of a hit on sphere s of victim v, for the collision spheres: by attacker a's touch
// (blood, puffs, creature damage), and by blast b (blood with the victim standing in for the
// attacker, puffs, blast damage).
void COMBAT_attackhit(int a, int v, int s);
void COMBAT_blasthit(int b, int v, int s);

// Sweeps blast b's move from previous to position against the creatures of its room; face is
// the room face it hit this frame, or -1. Every creature point hit is tested against its spheres.
void COMBAT_blastsweep(int b, int face);
// 1 when segment p..q meets face `face` of blast b's room nearer to p than `centre` lies, else 0.
int COMBAT_segmentcloser(const double centre[3], int face, const double p[3], const double q[3], int b);
