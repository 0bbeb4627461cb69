// worldimports.h: the calls world/ makes up the stack, to the game above it, as one table.
// APP_connectlayers fills it once at program start; a null entry is skipped.
#pragma once

struct WorldImports
{
    // From a sphere hit, when the victim is hit: sends it the "beenhit1" or "beenhit2" gesture with
    // value 0 (the creature animation's gesture dispatcher).
    void (*gesture)(const char* name, int value, int c);
    // From the sphere pair test, when attacker a's touch hits sphere s of victim v: the hit's
    // effects and damage (combat).
    void (*attackhit)(int a, int v, int s);
    // From the blast test, when blast b hits sphere s of victim v: the hit's effects and damage
    // (combat).
    void (*blasthit)(int b, int v, int s);
    // From the read of a room's lights, for each light, and from the light added in the editor:
    // places a marker of cursor type `type` in a room at a position and angles; returns its slot or
    // -1 (the cursors).
    int (*cursorcreate)(int type, int room, const float position[3], const int angles[3]);
    // From the removal of the current room's marker nearest the local viewer: frees its slot.
    void (*cursorremove)(int slot);
};
extern WorldImports worldimports;
