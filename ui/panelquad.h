// panelquad.h: the 2D drawing of the panel and the menu screens: one textured screen-space quad
// on the 640 x 480 layout scaled to the viewport, glyph strings made of such quads, and the
// panel's texture set.
#pragma once
#include "core/mesh.h"

struct Device3D;
struct TextureRecord;

constexpr int PANEL_GLYPHS = 256;    // glyph table entries, by unsigned character code
constexpr int PANEL_FIRSTGLYPH = 32; // codes with a glyph bitmap: 32 to 136
constexpr int PANEL_LASTGLYPH = 136;
constexpr int PANEL_WIDEGLYPH = 124; // from this code on a glyph is drawn twice as large

extern float panelscalex, panelscaley; // layout scale: viewport pixels per layout unit
extern TLVertex panelquad[4];          // the quad's corners; z and rhw 0.01 except under the preview
extern TextureRecord* glyphs[PANEL_GLYPHS];
extern long panelquads; // quads drawn since start, for the statistics and the bench

// Layout scale from the screen centre: the 640 x 480 grid fills the viewport.
void PANEL_setlayout(int cx, int cy);
// Forgets the cached states so that the next quad sets them all; once a frame per drawer.
void PANEL_resetstatecache();
// Sets the depth and rhw of the four corners.
void PANEL_setquaddepth(float z);

// One quad at (x, y) of size w x h on the layout. UVs in 255ths. alpha 0: blend 1 multiplies,
// other blends add; alpha 255: opaque; other alphas: blended by that alpha. specular 0 off, else
// that grey is added. filter 1 linear, else nearest. r, g, b the tint.
void PANEL_drawquad(int x, int y, int w, int h, float ua, float va, float ub, float vb, int blend, int alpha,
                    int specular, int filter, int r, int g, int b, Device3D* device, TextureRecord* texture);
// A text of glyph quads at (x, y) with glyphs of size x size (codes from 124 twice that),
// additive in the grey `brightness`; a carriage return starts the next line.
void PANEL_drawstring(int x, int y, const char* text, int size, Device3D* device, int brightness);

// The glyphs 32 to 136 from a file pattern with one %d (the code), force 0 or 1; and their deletion.
void PANEL_loadglyphs(const char* pattern, int force);
void PANEL_deleteglyphs();

// The panel's texture set, loaded when play begins and deleted when it ends.
void PANEL_loadtextures();
void PANEL_deletetextures();
// The all but transparent square behind the resource screen's creature preview, drawn at the back
// of the depth range so that the preview shows over the menu quads.
void PANEL_drawpreviewbackdrop(Device3D* device, int cx, int cy);
// The sixteen frame quads around the preview, from the sixteen image slots of widget 241 on.
void PANEL_drawpreviewframe(Device3D* device);
