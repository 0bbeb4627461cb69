// clouds.h: the cloud layer. Flat cloud quads, each a copy of one shared cloud mesh stretched to
// its field's cell size and mirrored at random, drift in one of eight compass directions and wrap
// round inside their field; each cloud type's 64 x 64 texture morphs slowly from one target image
// to another. A world's "clouds.txt" lists the targets, the types and the fields.
#pragma once
#include <cstdint>

#include "core/mesh.h"

struct Device3D;
struct TextureRecord;

constexpr int CLOUDS_MAXTARGETS = 16;
constexpr int CLOUDS_MAXTYPES = 8;
constexpr int CLOUDS_MAXCLOUDS = 1000; // records 1 to 999 hold clouds
constexpr int CLOUDS_SIDE = 64;        // a target, working image and texture are 64 x 64
constexpr int CLOUDS_PIXELS = CLOUDS_SIDE * CLOUDS_SIDE;
constexpr int CLOUDS_TARGETBYTES = CLOUDS_PIXELS * 3; // three bytes a pixel
constexpr uint8_t CLOUDS_NOTARGET = 255;              // a target slot the file named wrongly

struct CloudType
{
    uint16_t* texturememory; // the texture's pixel memory as the texture load found it
    uint8_t* sysaddress;     // working image: 4,096 pixels of red, green, blue, unused
    int32_t slot;            // current target slot, 0 to 3
    int32_t countdown;       // morphs until a new target slot is picked
    TextureRecord* texture;  // the type's texture (the texture load sets it)
    uint8_t targets[4];      // target numbers from 0, CLOUDS_NOTARGET for none
    int32_t blend;           // 1, or 0 for a "black" type
};

// One cloud: 64 bytes.
struct Cloud
{
    int32_t mesh;      // cloud mesh record, 1
    int32_t direction; // 0 N, 1 NE, 2 E, 3 SE, 4 S, 5 SW, 6 W, 7 NW; -1 still
    float speed;       // units a frame
    float position[3];
    int32_t type;  // cloud type from 0
    int32_t spare; // 0
    float halfx, halfz;
    float xmin, xmax, zmax, zmin; // the field's bounds
    int32_t mirror;               // bit 0 mirrors z, bit 1 mirrors x
    int32_t fade;                 // 0 to 255, grows with |z|
};

// A cloud mesh record and the store of its vertex positions as read.
struct CloudStatic
{
    Mesh mesh;
    Float3* meshverts; // "cloudstatics meshverts": vertex count plus one
};

extern uint8_t* cloudtargets[CLOUDS_MAXTARGETS]; // "CloudTarget" blocks
extern int noofcloudtargets;
extern CloudType cloudtypes[CLOUDS_MAXTYPES];
extern int noofcloudtypes;
extern CloudStatic cloudstatics[2]; // only record 1 is used
extern Cloud clouds[CLOUDS_MAXCLOUDS];
extern int noofclouds;       // clouds in records 1 to noofclouds
extern int cloudtypecounter; // the type morphed last
extern int cloud565;         // the type textures are 5-6-5
extern int cloudsread;       // this level read "clouds.txt"

// Builds the shared cloud mesh from "data\clouds\asc\cloud1.asc"; frees it.
void CLOUDS_loadcloudmesh();
void CLOUDS_freecloudmesh();
// Reads "data\World\<world>\clouds.txt": the targets, the types and the clouds of every field.
// Records beyond the tables, bad target numbers or types, and fields without cells are dropped
// with a warning; a missing file gives no clouds.
void CLOUDS_readclouds();
// Free the targets, and the types' working images, that CLOUDS_readclouds made (level end), and
// set their counts to 0; CLOUDS_freeclouds does both.
void CLOUDS_freetargets();
void CLOUDS_freetypes();
void CLOUDS_freeclouds();
// Once a frame: one type's texture morphs (in play), every cloud moves and wraps, fades by z.
void CLOUDS_updateclouds();
// One morph step of type t's working image toward its target, then into its texture.
void CLOUDS_morphtype(int t);
// Writes type t's working image into its texture as 5-6-5 pixels (lock, write, unlock); a
// texture of another size or format is left as it is.
void CLOUDS_writetexture(int t);
// The cloud types' part of the play textures: each type's own texture ("data\clouds\black0.bmp"
// for a blending type, "white0.bmp" for a "black" one), locked once to learn its pixel memory and
// format (" cool lock"); a 5-6-5 texture of 64 x 64 fills the working image; countdown 1. A lock
// that fails sets the type count to 0 (nothing morphs). Deleting gives every type's texture back.
void CLOUDS_loadtypetextures();
void CLOUDS_deletetypetextures();
// Draws every cloud with the local viewer; screen centre cx, cy.
void CLOUDS_drawclouds(Device3D* device, int cx, int cy);
