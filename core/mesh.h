// mesh.h: the engine's one geometry record. Every model (room, creature, blast, cursor,
// scenery, room object, body part, shadow blob, cloud) is held in a `Mesh`: its vertices,
// its faces split into at most 30 texture groups (one per pair of first and second texture),
// a per-group copy of every buffer the software pipeline needs so that a frame never
// allocates, up to 10 portals, extents and the tessellation buffers.
// Arrays hanging off a mesh are allocated with oswin_malloc by the routine that fills them and
// freed by its matching free routine; the record itself lives in a global table or a type record.
#pragma once
#include <cstdint>
#include "core/portal.h"
#include "platform/device3d.h"

constexpr int MSH_MAXGROUPS = 30;               // texture groups of one mesh, and texture ids 0 to 29
constexpr int MSH_MAXPORTALS = ROOM_MAXPORTALS; // portal quads of one mesh
constexpr int MSH_NAMELEN = 64;                 // every texture path field, terminator included
constexpr int MSH_MAXROOMMESHES = 100;          // entries of `roommesh`

// Three floats: a position, a normal or an rgb colour (x = red, y = green, z = blue).
struct Float3
{
    float x, y, z;
};

// Per-vertex texture record.
struct VertexTex
{
    float u, v;     // first UV set
    float u2, v2;   // second UV set, 0 when the mesh has none
    int32_t texid;  // 0 to 29, index into the mesh's first texture-name list
    int32_t texid2; // 0 to 29, index into the second texture-name list, 0 when none
};

// The screen vertex handed to the 3D device (TLVertex, platform/device3d.h): position with rhw,
// diffuse, specular, two UV sets.
constexpr uint32_t MSH_TLVERTEXFORMAT = 0x2C4;

// Faces are flat lists of indices, three per face: 16-bit group-local indices in `faces`,
// `rfaces`, `facesbuffer` and `tessfacesbuffer`, 32-bit mesh-wide indices in `truefaces`.
// "Per group" arrays are indexed by group 0 to 29; a group's array pointers are set only when
// the group has vertices (faces, for the face arrays).
struct Mesh
{
    Float3* vertices; // noofvertices positions, in group order
    int32_t noofvertices;
    uint16_t* faces;     // 3 x nooffaces group-local indices, in group order
    uint32_t* truefaces; // 3 x nooffaces mesh-wide indices; null until built
    int32_t nooffaces;
    VertexTex* tex;      // noofvertices records, parallel to vertices
    int32_t* adjfaces;   // 3 per face: neighbour face across each edge or -1
    int32_t secondtex;   // 1 when the mesh carries a second UV set
    Float3* facenormals; // one unit normal per face

    TLVertex* verticesbuffer[MSH_MAXGROUPS]; // group vertex count plus slack
    Float3* rvertices[MSH_MAXGROUPS];        // view-space positions this frame
    VertexTex* rtex[MSH_MAXGROUPS];          // the group's UV sets (u, v, u2, v2 used)
    Float3* rgb[MSH_MAXGROUPS];              // statically lit colour, 0 to 1
    Float3* rrgb[MSH_MAXGROUPS];             // colour of this frame
    Float3* specular[MSH_MAXGROUPS];         // statically lit specular colour
    Float3* rspecular[MSH_MAXGROUPS];        // specular colour of this frame
    Float3* normal[MSH_MAXGROUPS];           // unit vertex normals
    Float3* rnormal[MSH_MAXGROUPS];          // allocated and freed with normal, otherwise unused
    uint16_t* facesbuffer[MSH_MAXGROUPS];    // visible faces of this frame (indices), with slack
    uint16_t* rfaces[MSH_MAXGROUPS];         // the group's faces, group-local indices
    int32_t firstvertex[MSH_MAXGROUPS];      // index in vertices of the group's first vertex
    int32_t firstface[MSH_MAXGROUPS];        // index in faces (3 x face number) of the first face
    int32_t texvertcount[MSH_MAXGROUPS];     // vertices of the group
    int32_t texfacecount[MSH_MAXGROUPS];     // faces of the group
    int32_t drawvertcount[MSH_MAXGROUPS];    // screen vertices in use this frame
    int32_t drawfacecount[MSH_MAXGROUPS];    // faces in facesbuffer this frame
    int32_t clipvertcount[MSH_MAXGROUPS];    // vertices clipping appended this frame
    int32_t maxtextures;                     // groups in use: 0 to maxtextures - 1
    int32_t* transformed[MSH_MAXGROUPS];     // local index of the first vertex at the same position, or -1
    uint8_t* tno[MSH_MAXGROUPS];             // group of that first vertex
    uint8_t* transformdone[MSH_MAXGROUPS];   // set by the pipeline when transformed this frame

    char texnames[MSH_MAXGROUPS][MSH_NAMELEN];       // first-set texture paths by texture id
    char texnames2[MSH_MAXGROUPS][MSH_NAMELEN];      // second-set texture paths by second id
    char grouptexnames[MSH_MAXGROUPS][MSH_NAMELEN];  // first texture path of each group
    char grouptexnames2[MSH_MAXGROUPS][MSH_NAMELEN]; // second texture path of each group
    int32_t texflags[MSH_MAXGROUPS];                 // surface flags word of the first texture
    int32_t texflags2[MSH_MAXGROUPS];                // surface flags word of the second texture

    Float3 origin;                        // added to every vertex by the view transforms
    uint8_t* zclipped[MSH_MAXGROUPS];     // depth-clip mark per vertex
    uint8_t* usedvertices[MSH_MAXGROUPS]; // per verticesbuffer entry: used by a visible face
    uint8_t* shrouded[MSH_MAXGROUPS];     // shroud level per vertex
    Portal portals[MSH_MAXPORTALS];
    int32_t noofportals;
    Float3 extents;                      // size along x, y and z
    int32_t multitexmode[MSH_MAXGROUPS]; // -1 single, 1 second pass, 2 reflective

    TLVertex* screentessellation[MSH_MAXGROUPS];
    Float3* tessrvertices[MSH_MAXGROUPS];
    Float3* tessrnormals[MSH_MAXGROUPS];
    uint16_t* tessfacesbuffer[MSH_MAXGROUPS]; // index triples
    int32_t* tessadjfaces[MSH_MAXGROUPS];     // three neighbour references per face
    uint8_t* tessedface[MSH_MAXGROUPS];       // three bytes per face
    uint8_t* stitchedface[MSH_MAXGROUPS];     // three bytes per face
    uint8_t* tessshrouded[MSH_MAXGROUPS];     // shroud level per vertex of the tessellated copy
    int32_t tessvertcount[MSH_MAXGROUPS];
    int32_t tessindexcount[MSH_MAXGROUPS];
    int32_t tessellated[MSH_MAXGROUPS];
    int32_t tessellatedmesh;
    int32_t tesspasses[MSH_MAXGROUPS];
    int32_t tessmaxvertices[MSH_MAXGROUPS];
    int32_t tessmaxfaces[MSH_MAXGROUPS];
    float tesspulse[MSH_MAXGROUPS];
};

// The text mesh reader's scratch mesh; only vertices, noofvertices, faces, nooffaces and tex
// are used, and only inside one read.
extern Mesh exmesh;
// The room meshes of the current world, one per room (the room table points into it).
extern Mesh roommesh[MSH_MAXROOMMESHES];

// Spare entries behind a group's verticesbuffer, usedvertices and facesbuffer for n vertices:
// 3n, or 3 x (3n + 100) when 3n is below 300.
int MSH_slack(int n);

// How MSH_allocgroupbuffers sizes and labels the per-group buffers.
enum MshBufferStyle
{
    MSH_BUFFERS_GROUPING, // text reader: slack, facesbuffer 3f + s indices, both UV sets
    MSH_BUFFERS_MSH,      // .msh reader: slack, facesbuffer f + s triples, first UV set, "[n]" labels
    MSH_BUFFERS_MS2,      // .ms2 reader: no slack, first UV set, "ms2 " labels
};

// Allocates the per-group buffers of every group below maxtextures from texvertcount and
// texfacecount, and fills firstvertex, firstface, rtex and rfaces from vertices, tex and faces.
// The caller has checked that the group counts sum to the mesh's counts.
void MSH_allocgroupbuffers(Mesh* mesh, MshBufferStyle style);

// Frees vertices, faces, tex, every group's vertex and face buffers, and truefaces when built.
// Normal, colour, face-normal, adjacency, shroud and tessellation arrays have their own frees.
// Pointers are cleared, so a second call frees nothing.
void MSH_meshfree(Mesh* mesh);
// Frees adjfaces.
void MSH_adjfacesfree(Mesh* mesh);
// MSH_meshfree, then every count of the mesh set to 0: the state a failed reader leaves.
void MSH_emptymesh(Mesh* mesh);
