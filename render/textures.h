// textures.h: the texture list. Every texture of the game is a bitmap file made into a texture
// of the current 3D device, and every owner (room texture tables, creature, scenery and blast
// types, panel images, effects) asks for it by file name here, so that a bitmap used by many
// meshes is loaded once. A texture is a pointer to its `TextureRecord`.
//
// Holders: every pointer TEX_gettexture hands out counts as one holder of the texture, and the
// texture is released when its last holder gives it back with TEX_deletetexture. A holder gives
// back through its own entry (the variable it stored the pointer in), which the delete clears:
// deleting the same entry again does nothing, and a stale entry can never release a newer texture.
// A holder that asks again for the texture it already holds uses TEX_holdtexture, which does not
// count it twice.
#pragma once
#include <cstdint>
#include "platform/bitmap.h"

struct Device3D;
struct Texture3D;

constexpr int MAXTEXTURES = 500;        // slots of `texturelist`
constexpr int TEX_NAMELEN = 64;         // a name of at most 63 characters and its terminator
constexpr int MAXTEXTURERECORDS = 1000; // live records, listed or not

// Results of the loading routines.
constexpr int32_t TEX_S_OK = 0;
constexpr int32_t TEX_E_FAIL = (int32_t)0x80004005;
constexpr int32_t TEX_E_INVALIDARG = (int32_t)0x80070057;

struct TextureRecord
{
    PBMP_Image bitmap;   // the file's image
    Device3D* device;    // the device the texture was made for
    Texture3D* texture;  // the device texture; null when released (draws as no texture)
    int32_t holders;     // pointers handed out and not yet given back
    int32_t slot;        // texturelist slot holding it, -1 when unlisted
    int32_t inuse;       // 1 while the record holds a loaded texture
    uint32_t generation; // counts the textures this record has held
};

struct TextureSlot
{
    char name[TEX_NAMELEN];
    TextureRecord* texture; // null: the slot is free, whatever its name says
    int32_t protect;        // 1: kept when the rooms that went out of sight release theirs
};

extern TextureSlot texturelist[MAXTEXTURES];
// Returned when a bitmap cannot be made into a texture; set by the mode loader (null until then).
extern TextureRecord* fallbacktexture;
// The 3D device textures are made for; set by the 3D environment.
extern Device3D* d3ddevice;

// A texture format a device offers (what the format picker looks at).
struct TexFormat
{
    int bits;          // RGB bit count
    int alpha;         // 1: has alpha pixels (or alpha only)
    int rgb;           // 1: an RGB format
    int palette;       // 1: palette-indexed
    int luminance;     // 1: a luminance format
    int bumpmap;       // 1: a bump-map format
    uint32_t fourcc;   // non-zero: a FourCC format
    uint32_t masks[4]; // red, green, blue, alpha
    int deviceformat;  // the PDEV_TextureFormat made for it
};

// Empties every slot and gives back every texture still loaded; run once at start-up.
void TEX_cleartexturelist();
// The texture of a bitmap file, or `fallbacktexture`. Without force a listed texture of the same
// name (ignoring case) is returned; with force 1 a new record always is. A missing file is
// replaced by "data\textures\default.bmp", which is also written into the caller's name buffer
// (of TEX_NAMELEN characters). Names are cut to 63 characters before anything else.
TextureRecord* TEX_gettexture(char* name, int force);
// The same for a fixed name: the replacement by the default texture is not written back.
TextureRecord* TEX_gettexture(const char* name, int force);
// The holder's entry takes the texture of a name (without force): when it already holds the
// listed texture of that name it keeps it without counting again, else it gives back what it
// holds and asks for the name.
void TEX_holdtexture(TextureRecord*& holder, char* name);
void TEX_holdtexture(TextureRecord*& holder, const char* name);
// The file that names the textures asked for from now on (a room's texture list, a type file),
// named beside a missing one in its warning; null for none.
void TEX_namingfile(const char* path);
// Gives back a holder's texture and clears the entry; the texture is released with its last
// holder. A null or stale entry is only cleared.
void TEX_deletetexture(TextureRecord*& texture);
// As TEX_deletetexture unless the texture's slot is protected (then the entry keeps it).
void TEX_deleteunprotectedtexture(TextureRecord*& texture);
// Sets the protect mark of the first listed slot of that name (ignoring case).
void TEX_protecttexture(const char* name);
// Clears every protect mark.
void TEX_clearprotectmarks();
// Writes the list to the log (with the texture trace on), then flushes the log.
void TEX_dumptexturelist();
// Releases every device texture made for a device, listed or not (before the device goes), and
// takes those records off the list: their holders draw them as no texture until they load again,
// and a look-up of the name loads the texture afresh.
void TEX_releasedevicetextures(Device3D* device);

// Reads the bitmap into a new record (no device yet); TEX_S_OK or TEX_E_FAIL.
int32_t TEX_loadbitmaprecord(const char* name, TextureRecord** out);
// Makes the record's device texture: a plain 16-bit format, else a plain 32-bit one.
// TEX_S_OK, TEX_E_FAIL, or TEX_E_INVALIDARG for a null record or one without device.
int32_t ChooseTexture(TextureRecord* record);
// Copies the record's bitmap into its device texture; TEX_S_OK or TEX_E_FAIL.
int32_t TEX_copybitmaptotexture(TextureRecord* record);
// Releases and clears the record's device texture.
void TEX_releasetexturerecord(TextureRecord* record);
// Frees the record's bitmap.
void TEX_deletebitmap(TextureRecord* record);
// The format picker: called once per offered format with the wanted bit count; returns 1 to go
// on, 0 to stop after copying the format into *chosen.
int TEX_pickpixelformat(const TexFormat* format, int wantedbits, TexFormat* chosen);
// Replaces the formats the device offers (null restores them); used by tests.
void TEX_settextureformats(const TexFormat* formats, int count);
// Number of live records (listed or not); used by tests and leak checks.
int TEX_liverecords();
