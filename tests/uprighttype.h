// uprighttype.h: creature type "box" made from a frame file of its own: one animation "a" of one
// frame, an upright triangle 10 wide and 10 high, (-5, 5) in x and (0, 10) in y, facing -z.
#pragma once
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/creatures.h"
#include "game/objectstatics.h"

// Writes the frame file below `dir` (the working folder) and builds type `type` from it.
inline void UPRIGHT_buildtype(const std::filesystem::path& dir, int type)
{
    std::filesystem::create_directories(dir / "data/objects/creatures/asc/box600");
    std::ofstream(dir / "data/objects/creatures/asc/box600/boxa1.asc")
        << "Named Object: \"b\"\nTri-mesh, Vertices: 3    Faces: 1\nVertex list:\n"
           "Vertex 0: X: -5 Y: 0 Z: 0\nVertex 1: X: 5 Y: 0 Z: 0\nVertex 2: X: 0 Y: 0 Z: 10\n"
           "Face list:\nFace 0: A: 0 B: 2 C: 1\nTexture 0: 0 0 0 1 0 1 1\n";
    CreatureStatics& t = creaturestatics[type];
    std::strcpy(t.name, "box");
    std::strcpy(t.anims[1].name, "a");
    t.noofanims = 1;
    t.totalframes = 1;
    OBJECT_buildcreaturelevel(type, 1);
    t.bufferframes = 1;
}
