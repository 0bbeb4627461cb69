// ase.h: the scene export converter. Turns a 3ds Max ASCII export (".ASE") into the engine's
// source files: room and object `.asc` meshes, portal files, texture lists, the room's object
// list and rotation files. Run only by the conversion commands of a conversion script.
#pragma once

constexpr int ASE_MAXMATERIALS = 100;   // materials of one export
constexpr int ASE_MAXRECORDS = 1000;    // material-table records (materials and sub-materials)
constexpr int ASE_MAXVERTICES = 20000;  // per node
constexpr int ASE_MAXFACES = 20000;     // per node
constexpr int ASE_MAXTVERTICES = 60000; // per node
constexpr int ASE_NAMESIZE = 128;       // a quoted bitmap or node name
constexpr int ASE_FOLDERSIZE = 128;     // a development folder or scratch file name

// The development folders and scratch files (paths with a drive lie below the working folder).
extern char aseinputfolder[ASE_FOLDERSIZE];  // "c:\testasc\ase\": the exports
extern char asemeshfolder[ASE_FOLDERSIZE];   // "c:\testasc\maps\": room meshes
extern char aseportalfolder[ASE_FOLDERSIZE]; // "c:\testasc\portals\": portal files
extern char asereportfile[ASE_FOLDERSIZE];   // "c:\testasc\out.asc": the conversion report
extern char asetexfile[ASE_FOLDERSIZE];      // "c:\testasc\tex.asc": the material table
extern char aseobtexfolder[ASE_FOLDERSIZE];  // "c:\testasc\obtexnames\": object texture lists
extern char aserotationfile[ASE_FOLDERSIZE]; // "c:\testasc\creatures\waste.nfo"
extern char aseplaceholder[ASE_NAMESIZE];    // bitmap of a material without one: "default.bmp"

// One record of the material table: a material (sub -1) or one of its sub-materials, with the
// quoted file name of its bitmap.
struct AseRecord
{
    int material;
    int sub;
    char name[ASE_NAMESIZE];
};
extern AseRecord asematerials[ASE_MAXRECORDS];

// Converts the export `name` (input folder + name + ".ASE"). mode 0 is a room (variant 0 "land",
// 1 "multi"), mode 1 object frames (variant 0 "creature", 1 "sphere", 2 "explode"); target is the
// room folder below "data\World\" in mode 0, the output folder or stem in mode 1.
void ASE_convertfile(const char* target, const char* name, int mode, int variant);

// Output texture number of a face of material `material` with sub-material id `sub`, over the
// first `count` records of `asematerials`, `table` holding each record's number (-1 none yet)
// and `next` the next free number. Objects number on their own: the face's record takes the
// next number on its first use.
int ASE_texnumber(int sub, int material, int count, int* table, int* next);
// Rooms and portals share one numbering: a record without a number takes that of the first
// earlier record naming the same bitmap, else the next number.
int ASE_sharedtexnumber(int sub, int material, int count, int* table, int* next);
