// bodyparts.h: the body-part table `bodyparts`, 10 creature types x 20 parts, both indexed from 1.
// A body part holds its `Mesh`, its one-frame `meshverts` buffer and where it sat on the creature.
// First version: the fields the mesh and frame routines use; the body-part code completes it.
#pragma once
#include "core/mesh.h"

constexpr int BODYPART_MAXTYPES = 10;
constexpr int BODYPART_MAXPARTS = 20;

struct BodyPart
{
    Mesh mesh;
    Float3* meshverts; // the part's base positions (one frame)
    float centre[3];   // where the part sat, from the creature's origin, before centring
};

extern BodyPart bodyparts[BODYPART_MAXTYPES][BODYPART_MAXPARTS];
