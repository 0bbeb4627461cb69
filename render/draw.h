// draw.h: the draw passes. Each routine hands the screen vertices the software pipeline made to
// the 3D device: it sets a few render states, picks the texture of every texture group and draws
// one indexed triangle list per group that has visible faces. Called between the scene's begin and
// end by the world render pass, the creature drawing and the shadow.
#pragma once

struct Mesh;
struct Device3D;
struct TextureRecord;

// 0 while the world render pass draws opaque geometry, 1 for the transparent room faces; room
// groups are drawn in the pass that matches bit 0 of their surface flags.
int DRAW_renderpass();

int DRAW_roommesh(Device3D* device, Mesh* mesh, int room);
int DRAW_roommeshmultitexture(Device3D* device, Mesh* mesh, int room);
int DRAW_creaturemesh(Device3D* device, Mesh* mesh, int creaturetype);
int DRAW_scenerymesh(Device3D* device, Mesh* mesh, int scenerytype);
int DRAW_blastmesh(Device3D* device, Mesh* mesh, int blasttype, int blast);
int DRAW_editormesh(Device3D* device, Mesh* mesh);
int DRAW_shadowmesh(Device3D* device, Mesh* mesh);

// The texture of a body-part blast's group: the last group takes the blood texture, every other
// group the texture of that group of the creature type; null when the type or group has none.
TextureRecord* DRAW_bodyparttexture(int creaturetype, int group, int groups);
