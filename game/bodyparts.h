// bodyparts.h: the body parts of the creature types. Each part is a small mesh of its own, read
// with the creature types and centred on where it sat on the creature; a dying creature bursts
// into them, every part flying off twice as blasts of the first body-part blast type.
#pragma once
struct Mesh;

constexpr int BODYPARTS_MAXPERTYPE = 19; // parts a creature type can hold, 1 to 19

// Level-load stage C, after the creature type meshes: every type's part meshes.
void BODYPARTS_getbodypartsmeshinfo();
void BODYPARTS_getbodypartsmeshinfofree();
// The burst of creature `slot`: its sound, then two blasts per part of its type.
void BODYPARTS_explode(int slot);
// Scales the mesh by the creature type's scale, then moves it onto the mean of its vertices; that
// mean goes to centre (zero for a mesh without vertices).
void BODYPARTS_centremesh(float centre[3], Mesh* mesh, int creaturetype);
// v turned by the angles (roll, pitch, yaw), yaw last.
void BODYPARTS_rotatecentre(float v[3], const int angles[3]);
