// steering.h: the steering step shared by the AI scripts and the built-in behaviour: chase the
// target creature while it can be heard, turn toward `target`, walk to it, give up when stuck,
// and pick a random destination now and then. The scripts act by starting animations, the
// built-in behaviour by gestures, like a creature under the player's mouse.
#pragma once

// How a steering step acts: starting the given animations, or (gestures) sending "lbutton" to
// walk and "mouseright_small" / "mouseleft_small" to turn.
struct SteerMoves
{
    bool gestures;
    int move, right, left; // animation numbers when not by gestures
};

void STEER_step(int c, const SteerMoves& moves);
// The scripts' steering with animation numbers for walking and for turning right and left.
void AI_steer(int c, int move, int right, int left);

// Sets the target point and room and aims at it (wanted yaw and pitch). A chase of a creature of
// another side ends when the point lies in another room.
void CREATURE_settarget(int c, double x, double y, double z, int room);
// 1 when the shorter way from the yaw to the wanted yaw is by decreasing the yaw, else 0.
int CREATURE_turnright(int c);
// -1 (and the stuck measure back to 0) when the creature has been stuck too long, else 1.
int CREATURE_checkstuck(int c);
