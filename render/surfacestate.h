// surfacestate.h: the render state of a surface. Just before a texture group is drawn, its surface
// flags word (core/surface.h) becomes device states (depth writes, blending and blend factors), and
// the group's screen vertices are adjusted for the surface: the specular darkened by the surface's
// amount, full-bright surfaces made white, alpha-blended ones given the surface's alpha.
#pragma once
#include <cstdint>

struct Mesh;
struct Device3D;

// The last flags word applied; read by the world render pass.
extern int32_t currentsurfaceflags;

void SURFACE_applyflags(int32_t flags, Mesh* mesh, int group, Device3D* device);
