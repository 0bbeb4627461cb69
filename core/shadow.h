// shadow.h: the creature shadow blob `shadowstatic`: one `Mesh` followed by `meshverts`, the
// blob's base vertex positions, from which the mesh's vertices are restored before each
// placement. First version: the fields the mesh and frame routines use.
#pragma once
#include "core/mesh.h"

struct ShadowStatic
{
    Mesh mesh;
    Float3* meshverts; // base positions (one frame)
};

extern ShadowStatic shadowstatic;
