// device3d.h: the 3D device. A deterministic software rasteriser of screen-space vertices
// (TLVertex: x, y, z, rhw, diffuse, specular, two UV sets) that draws indexed triangle lists
// and fans into its render target, with a z-buffer, textures, blending and render states,
// plus the viewport, clears, scene brackets and a small built-in font for the statistics text.
// Frames render into the target surface's own pixels (see platform/video.h), so a headless run
// produces the same pixels as a window. Draws are set up at once and filled in batches: the
// pixels are complete after PDEV_endscene, PDEV_flush, a clear or a text line. The same input gives the same
// pixels for any thread count.
#pragma once
#include <cstdint>

// The screen vertex: position in pixels with depth and the reciprocal of the view-space depth,
// diffuse and specular colours (0xAARRGGBB), two UV sets; ten four-byte fields.
struct TLVertex
{
    float x, y;        // screen position in pixels
    float z;           // depth
    float rhw;         // reciprocal of the view-space depth
    uint32_t diffuse;  // 0xAARRGGBB
    uint32_t specular; // 0xAARRGGBB
    float u1, v1, u2, v2;
};

struct PVID_Surface; // a display surface (platform/video.h)
struct Device3D;     // a 3D device drawing into one render target
struct Texture3D;    // a texture of a device
struct Viewport3D;   // a viewport of a device

// Result codes of the device (0 is success).
enum : int
{
    PDEV_OK = 0,
    PDEV_ERR_INVALIDARG = -1,  // null pointer, bad size, unknown state or value
    PDEV_ERR_NOTINSCENE = -2,  // a draw outside PDEV_beginscene / PDEV_endscene
    PDEV_ERR_INSCENE = -3,     // PDEV_beginscene twice
    PDEV_ERR_BADINDEX = -4,    // an index at or past the vertex count; nothing is drawn
    PDEV_ERR_LOCKED = -5,      // a texture drawn or locked while locked, or unlocked when not
    PDEV_ERR_NOVIEWPORT = -6,  // no current viewport
    PDEV_ERR_SURFACELOST = -7, // the render target (or its z-buffer) is lost
    PDEV_ERR_OUTOFMEMORY = -8,
};

// Render states (PDEV_setstate). Defaults in brackets.
enum PDEV_State : int
{
    PDEV_ZENABLE,            // depth test (PDEV_ZFUNC) against the z-buffer [1 when one is attached]
    PDEV_ZWRITEENABLE,       // depth writes [1]
    PDEV_ALPHABLENDENABLE,   // blending with PDEV_SRCBLEND / PDEV_DESTBLEND [0]
    PDEV_SRCBLEND,           // a PDEV_Blend [PDEV_BLEND_ONE]
    PDEV_DESTBLEND,          // a PDEV_Blend [PDEV_BLEND_ZERO]
    PDEV_TEXTUREPERSPECTIVE, // perspective-correct texturing, else affine [1]
    PDEV_SPECULARENABLE,     // specular RGB added to the colour and saturated [0]
    PDEV_CULLMODE,           // a PDEV_Cull [PDEV_CULL_CCW]
    PDEV_WRAP0,              // PDEV_WRAPU / PDEV_WRAPV bits: cylindrical wrapping of UV set 0 [0]
    PDEV_WRAP1,              // the same for UV set 1 [0]
    PDEV_TEXTUREMAG,         // a PDEV_Filter for magnification [PDEV_FILTER_POINT]
    PDEV_TEXTUREMIN,         // a PDEV_Filter for minification [PDEV_FILTER_POINT]
    PDEV_ADDRESSU,           // a PDEV_Address for u [PDEV_ADDRESS_WRAP]
    PDEV_ADDRESSV,           // a PDEV_Address for v [PDEV_ADDRESS_WRAP]
    PDEV_TEXCOORDINDEX,      // which UV set textures read: 0 (u1, v1) or 1 (u2, v2) [0]
    PDEV_ZFUNC,              // a PDEV_Compare: when the depth test passes [PDEV_CMP_LESSEQUAL]
    PDEV_STATECOUNT
};

enum PDEV_Blend : int
{
    PDEV_BLEND_ZERO = 1,
    PDEV_BLEND_ONE = 2,
    PDEV_BLEND_SRCCOLOR = 3,
    PDEV_BLEND_INVSRCCOLOR = 4,
    PDEV_BLEND_SRCALPHA = 5,
    PDEV_BLEND_INVSRCALPHA = 6,
};

enum PDEV_Cull : int
{
    PDEV_CULL_NONE = 1,
    PDEV_CULL_CW = 2,  // removes triangles that are clockwise on the screen
    PDEV_CULL_CCW = 3, // removes triangles that are counter-clockwise on the screen (y down)
};

enum PDEV_Compare : int
{
    PDEV_CMP_LESSEQUAL = 4, // passes when the new depth is at most the stored one
    PDEV_CMP_ALWAYS = 8,    // always passes (depth writes still happen when enabled)
};

enum PDEV_Filter : int
{
    PDEV_FILTER_POINT = 1,
    PDEV_FILTER_LINEAR = 2,
};

enum PDEV_Address : int
{
    PDEV_ADDRESS_WRAP = 1,
    PDEV_ADDRESS_MIRROR = 2,
    PDEV_ADDRESS_CLAMP = 3,
};

enum : int
{
    PDEV_WRAPU = 1,
    PDEV_WRAPV = 2,
};

enum PDEV_Primitive : int
{
    PDEV_TRIANGLELIST = 4,
    PDEV_TRIANGLEFAN = 6,
};

// Draw flags.
enum : unsigned
{
    PDEV_DRAW_WAIT = 1,      // accepted; every draw completes before it returns
    PDEV_DRAW_DONOTCLIP = 4, // the caller promises the triangles lie inside the viewport and 0..1 depth
};

// Clear flags.
enum : unsigned
{
    PDEV_CLEAR_TARGET = 1,
    PDEV_CLEAR_ZBUFFER = 2,
};

enum PDEV_TextureFormat : int
{
    PDEV_TEX_RGB565 = 1,   // 16-bit pixels, rrrrrggggggbbbbb
    PDEV_TEX_ARGB8888 = 2, // 32-bit pixels, 0xAARRGGBB
    PDEV_TEX_PAL8 = 3,     // 8-bit indices into the texture's palette (PDEV_settexturepalette)
};

// A viewport in pixels of the render target, with its depth range.
struct PDEV_ViewportDesc
{
    int x, y, width, height;
    float minz, maxz;
};

// --- Device ---
// Makes a device on a render target surface; the z-buffer attached to the target (if any) is used.
// Returns PDEV_OK and the device with one reference.
int PDEV_createdevice(PVID_Surface* target, Device3D** out);
// Adds one reference; returns the new count.
int PDEV_addref(Device3D* device);
// Drops one reference (the device goes at 0); returns the remaining count.
int PDEV_release(Device3D* device);
// The device's render target.
PVID_Surface* PDEV_rendertarget(Device3D* device);

// Sets and reads a render state; PDEV_ERR_INVALIDARG for an unknown state or value.
int PDEV_setstate(Device3D* device, PDEV_State state, int value);
int PDEV_getstate(Device3D* device, PDEV_State state);

// Scene brackets; draws are accepted only inside them.
int PDEV_beginscene(Device3D* device);
int PDEV_endscene(Device3D* device);

// The texture the draws sample (null: colour is the diffuse alone).
int PDEV_settexture(Device3D* device, Texture3D* texture);
Texture3D* PDEV_gettexture(Device3D* device);

// Draws triangles from 16-bit indices into vertices[0 .. vertexcount-1]: a list takes indices
// three at a time, a fan takes the first index with each following pair. Every index is checked
// before anything is drawn. Triangles are clipped to the viewport and to 0 <= z <= 1 (in
// homogeneous space, w = 1 / rhw) unless PDEV_DRAW_DONOTCLIP is given; even then nothing is
// written outside the viewport.
int PDEV_drawindexed(Device3D* device, PDEV_Primitive primitive, const TLVertex* vertices, int vertexcount,
                     const uint16_t* indices, int indexcount, unsigned flags);
// The same with the vertices taken in order.
int PDEV_draw(Device3D* device, PDEV_Primitive primitive, const TLVertex* vertices, int vertexcount,
              unsigned flags);
// Fills every draw made so far into the target (PDEV_endscene does this too).
int PDEV_flush(Device3D* device);
// The same for every device; called before a surface's pixels are shown or swapped.
void PDEV_flushall();

// Writes one line of text with the built-in 8 x 8 font at (x, y) pixels, colour 0x00RRGGBB,
// transparent background, clipped to the render target. Works inside or outside a scene.
int PDEV_drawtext(Device3D* device, int x, int y, const char* text, uint32_t rgb);
// The pixel scale of a font asked for by face name and cell height: every face is the built-in
// font, drawn at its size for a height of 9 and at whole multiples for taller heights (18: twice).
// Called when a program makes its text font.
int PDEV_fontscale(const char* face, int height);
// PDEV_drawtext with every font pixel drawn as a scale x scale block (advance 8 x scale).
int PDEV_drawtextscaled(Device3D* device, int x, int y, const char* text, uint32_t rgb, int scale);

// Number of threads the rasteriser uses (1 or more); the pixels do not depend on it.
// The default is taken from GW_RASTER_THREADS, else the count of processors the program may run
// on (at most 8); setting 0 goes back to it. With the count of processors the drawing calls are
// shared out only while that has been quicker than the calling thread alone (beside a full load
// of other processes it can be slower); a count set here or in GW_RASTER_THREADS is always used.
void PDEV_setthreads(int threads);
int PDEV_threads();
// The threads the drawing calls share their work over now: PDEV_threads(), or 1 while the calling
// thread alone has been the quicker.
int PDEV_drawthreads();
// While hold is non-zero the rasteriser's other threads start no work: the calling thread sets
// up and fills everything alone (for tests: the pixels are the same).
void PDEV_holdthreads(int hold);

// --- Viewports ---
// Makes a viewport of a device (one reference). It takes effect once set current.
int PDEV_createviewport(Device3D* device, Viewport3D** out);
int PDEV_releaseviewport(Viewport3D* viewport); // remaining reference count
// Sets and reads the viewport's rectangle; the rectangle is limited to the render target.
int PDEV_setviewportdesc(Viewport3D* viewport, const PDEV_ViewportDesc* desc);
int PDEV_getviewportdesc(Viewport3D* viewport, PDEV_ViewportDesc* desc);
// Makes a viewport the device's current one (the device keeps a reference to it).
int PDEV_setcurrentviewport(Device3D* device, Viewport3D* viewport);
// Clears the viewport's rectangle (rect = left, top, right, bottom in pixels, or null for the
// whole viewport): the target to colour 0x00RRGGBB and/or the z-buffer to z.
int PDEV_clear(Viewport3D* viewport, const int* rect, unsigned flags, uint32_t rgb, float z);

// --- Textures ---
// Calls back once per texture format the device offers (bits a pixel, whether it has alpha):
// 16-bit RGB, 32-bit ARGB, then 8-bit palette-indexed; stops when the callback returns false.
typedef bool (*PDEV_FormatCallback)(PDEV_TextureFormat format, int bits, bool alpha, void* context);
int PDEV_enumtextureformats(Device3D* device, PDEV_FormatCallback callback, void* context);
// Makes a texture of width x height pixels (1 to 4096 each) in a format, filled with zero.
int PDEV_createtexture(Device3D* device, int width, int height, PDEV_TextureFormat format, Texture3D** out);
int PDEV_releasetexture(Texture3D* texture); // remaining reference count (it goes at 0)
int PDEV_addreftexture(Texture3D* texture);
void PDEV_texturesize(Texture3D* texture, int* width, int* height, PDEV_TextureFormat* format);
// Locks the pixels for reading and writing: out pointer and pitch in bytes. Changes show in the
// next draw after PDEV_unlocktexture.
int PDEV_locktexture(Texture3D* texture, void** pixels, int* pitchbytes);
int PDEV_unlocktexture(Texture3D* texture);
// Gives a palette-indexed texture its colours: count entries (1 to 256) of 0x00RRGGBB, the rest
// black; the texels show them from the next draw. Called when an 8-bit bitmap is loaded.
// PDEV_ERR_INVALIDARG for another format or a bad count, PDEV_ERR_LOCKED while locked.
int PDEV_settexturepalette(Texture3D* texture, const uint32_t* entries, int count);

// Number of devices, textures and viewports alive; called by tests and leak checks.
int PDEV_livedevices();
int PDEV_livetextures();
int PDEV_liveviewports();
