// draw.h: the draw passes. Each routine hands the screen vertices the software pipeline made to
// the 3D device: it sets a few render states, picks the texture of every texture group and draws
// one indexed triangle list per group that has visible faces. Called between the scene's begin and
// end by the world render pass, the creature drawing and the shadow.
#pragma once

struct Mesh;
struct Device3D;
struct TextureRecord;

// Pass switches: set by the game before each world render pass, read by it and by the room,
// room-object and cloud draw routines.
extern int drawmovingobjects; // moving scenery objects drawn (A 1, B 0)
extern int drawblendedonly;   // only the blended room groups (A 0, B 1)
extern int creaturedrawmask;  // creatures whose type's drawflags AND this equal 1 (A 1, B 0)
extern int drawcursors;       // cursors drawn (A 1, B 0)
extern int roomobjectpass;    // room-object pass (A 1, B 2)
extern int drawclouds;        // clouds drawn (A 1, B 0)
extern int drawblasts;        // blasts drawn (A 1, B 0)
extern int renderpass;        // the transparent pass (A 0, B 1), read by the room draw passes

// 0 while the world render pass draws opaque geometry, 1 for the transparent room faces; room
// groups are drawn in the pass that matches bit 0 of their surface flags.
int DRAW_renderpass();

// Draws texture group g of a mesh as the software pipeline left it: one indexed triangle list
// of the group's drawn and clipped vertices and faces, with the device's draw flags. The game's
// and the demo's draw passes each end every group in this call, after their states and texture.
int DRAW_meshgroup(Device3D* device, Mesh* mesh, int g, unsigned flags);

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
