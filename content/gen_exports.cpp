// gen_exports.cpp: the conversion kit beside the content tree (build/convert/): hand-written
// scene exports in testasc\ase\, the conversion script Brek\convert.txt and the folders the
// converter writes into, with a scratch world CONVERTED, so a conversion touches no sample world.
// Copied over a copy of the content tree, it is a conversion's working folder.
#include "gen.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace
{
// One node's transform block; the scale axis and the node name inside are read past.
std::string transform(const char* name, float x, float y, float z, float angle)
{
    return gen_fmt(
        " *NODE_TM {\n  *NODE_NAME \"%s\"\n  *TM_ROW0 1.0 0.0 0.0\n  *TM_POS %.4f %.4f %.4f\n"
        "  *TM_ROTAXIS 0.0000 0.0000 1.0000\n  *TM_ROTANGLE %.4f\n  *TM_SCALE 1.0000 1.0000 1.0000\n"
        "  *TM_SCALEAXIS 0.0000 0.0000 0.0000\n  *TM_SCALEAXISANG 0.0000\n }\n",
        name, x, y, z, angle);
}

std::string face(int i, int a, int b, int c, int id)
{
    return gen_fmt("   *MESH_FACE %d: A: %d B: %d C: %d AB: 1 BC: 1 CA: 0 *MESH_SMOOTHING 1 *MESH_MTLID %d\n",
                   i, a, b, c, id);
}

// The room: a floor and one wall, the wall's faces on the two-bitmap material.
std::string roomnode(const char* name, int material, const int ids[4])
{
    std::string s =
        "*GEOMOBJECT {\n *NODE_NAME \"" + std::string(name) + "\"\n" + transform(name, 0, 0, 0, 0);
    s += " *MESH {\n  *TIMEVALUE 0\n  *MESH_NUMVERTEX 6\n  *MESH_NUMFACES 4\n  *MESH_VERTEX_LIST {\n"
         "   *MESH_VERTEX 0 0.0000 0.0000 0.0000\n   *MESH_VERTEX 1 100.0000 0.0000 0.0000\n"
         "   *MESH_VERTEX 2 100.0000 100.0000 0.0000\n   *MESH_VERTEX 3 0.0000 100.0000 0.0000\n"
         "   *MESH_VERTEX 4 100.0000 100.0000 50.0000\n   *MESH_VERTEX 5 0.0000 100.0000 50.0000\n  }\n"
         "  *MESH_FACE_LIST {\n";
    s += face(0, 0, 1, 2, ids[0]) + face(1, 0, 2, 3, ids[1]) + face(2, 3, 2, 4, ids[2]) +
         face(3, 3, 4, 5, ids[3]);
    s += "  }\n  *MESH_NUMTVERTEX 5\n  *MESH_TVERTLIST {\n   *MESH_TVERT 0 0.0000 0.0000 0.0000\n"
         "   *MESH_TVERT 1 1.0000 0.0000 0.0000\n   *MESH_TVERT 2 1.0000 1.0000 0.0000\n"
         "   *MESH_TVERT 3 0.0000 1.0000 0.0000\n   *MESH_TVERT 4 0.2500 0.7500 0.0000\n  }\n"
         "  *MESH_NUMTVFACES 4\n  *MESH_TFACELIST {\n   *MESH_TFACE 0 0 1 2\n   *MESH_TFACE 1 0 2 3\n"
         "   *MESH_TFACE 2 0 1 4\n   *MESH_TFACE 3 0 4 3\n  }\n }\n";
    s += gen_fmt(" *PROP_MOTIONBLUR 0\n *MATERIAL_REF %d\n}\n", material);
    return s;
}

// A door in the open south side of the room; it has no texture vertices and no material.
std::string portalnode()
{
    std::string s = "*GEOMOBJECT {\n *NODE_NAME \"doorportal\"\n" + transform("doorportal", 50, 0, 20, 0);
    s += " *MESH {\n  *MESH_NUMVERTEX 4\n  *MESH_NUMFACES 2\n  *MESH_VERTEX_LIST {\n"
         "   *MESH_VERTEX 0 40.0000 0.0000 0.0000\n   *MESH_VERTEX 1 60.0000 0.0000 0.0000\n"
         "   *MESH_VERTEX 2 60.0000 0.0000 40.0000\n   *MESH_VERTEX 3 40.0000 0.0000 40.0000\n  }\n"
         "  *MESH_FACE_LIST {\n";
    s += face(0, 0, 1, 2, 0) + face(1, 0, 2, 3, 0);
    s += "  }\n  *MESH_NUMTVERTEX 0\n }\n}\n";
    return s;
}

// A small triangle object standing at (x, y, z), turned by angle about z.
std::string objectnode(const char* name, float x, float y, float z, float angle, bool textured)
{
    std::string s =
        "*GEOMOBJECT {\n *NODE_NAME \"" + std::string(name) + "\"\n" + transform(name, x, y, z, angle);
    s += gen_fmt(" *MESH {\n  *MESH_NUMVERTEX 3\n  *MESH_NUMFACES 1\n  *MESH_VERTEX_LIST {\n"
                 "   *MESH_VERTEX 0 %.4f %.4f %.4f\n   *MESH_VERTEX 1 %.4f %.4f %.4f\n"
                 "   *MESH_VERTEX 2 %.4f %.4f %.4f\n  }\n  *MESH_FACE_LIST {\n",
                 x, y, z, x + 1, y, z, x, y + 1, z);
    s += face(0, 0, 1, 2, 0);
    if (textured)
        s += "  }\n  *MESH_NUMTVERTEX 3\n  *MESH_TVERTLIST {\n   *MESH_TVERT 0 0.0000 0.0000 0.0000\n"
             "   *MESH_TVERT 1 1.0000 0.0000 0.0000\n   *MESH_TVERT 2 0.0000 1.0000 0.0000\n  }\n"
             "  *MESH_NUMTVFACES 1\n  *MESH_TFACELIST {\n   *MESH_TFACE 0 0 1 2\n  }\n }\n *MATERIAL_REF "
             "0\n}\n";
    else
        s += "  }\n  *MESH_NUMTVERTEX 0\n }\n}\n";
    return s;
}

const char* header = "*3DSMAX_ASCIIEXPORT 200\n*COMMENT \"hand-written sample export\"\n"
                     "*SCENE {\n *SCENE_FILENAME \"sample.max\"\n *SCENE_FIRSTFRAME 0\n}\n";

// A plain material and a two-part Multi/Sub-Object one: the plain bitmap and the first part's
// are one file name in two folders; the second part's name holds a blank.
const char* landmaterials =
    "*MATERIAL_LIST {\n *MATERIAL_COUNT 2\n"
    " *MATERIAL 0 {\n  *MATERIAL_NAME \"Floor\"\n  *MATERIAL_CLASS \"Standard\"\n"
    "  *MATERIAL_AMBIENT 0.5 0.5 0.5\n"
    "  *MAP_DIFFUSE {\n   *MAP_NAME \"Map #1\"\n   *BITMAP \"c:\\maps\\floor1.bmp\"\n   *UVW_U_OFFSET 0.0\n  "
    "}\n }\n"
    " *MATERIAL 1 {\n  *MATERIAL_NAME \"Walls\"\n  *MATERIAL_CLASS \"Multi/Sub-Object\"\n  *NUMSUBMTLS 2\n"
    "  *SUBMATERIAL 0 {\n   *MATERIAL_NAME \"Low\"\n   *MATERIAL_CLASS \"Standard\"\n"
    "   *MAP_DIFFUSE {\n    *BITMAP \"d:\\other maps\\floor1.bmp\"\n   }\n  }\n"
    "  *SUBMATERIAL 1 {\n   *MATERIAL_NAME \"High\"\n   *MATERIAL_CLASS \"Standard\"\n"
    "   *MAP_DIFFUSE {\n    *BITMAP \"c:\\maps\\brick wall.bmp\"\n   }\n  }\n }\n}\n";

const char* multimaterials = "*MATERIAL_LIST {\n *MATERIAL_COUNT 1\n"
                             " *MATERIAL 0 {\n  *MATERIAL_NAME \"Glow\"\n  *MATERIAL_CLASS \"Standard\"\n"
                             "  *MAP_DIFFUSE {\n   *BITMAP \"c:\\maps\\ceiling1.bmp\"\n  }\n }\n}\n";

void write(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}
} // namespace

void gen_exports(const std::string& folder)
{
    const fs::path kit = folder;
    std::error_code ec;
    fs::remove_all(kit, ec);
    // The land export: the room (face ids 0, 0, 1 and 3, the last above the two parts), its door
    // and a crate turned a quarter about z.
    const int landids[4] = {0, 0, 1, 3};
    write(kit / "testasc/ase/convhall.ASE", std::string(header) + landmaterials +
                                                roomnode("convhall", 1, landids) + portalnode() +
                                                objectnode("*crate3", 50, 50, 0, 1.5708f, true));
    // Its second texture layer: the same room on one bitmap; its door is not written.
    const int multiids[4] = {0, 0, 0, 0};
    write(kit / "testasc/ase/convhall_m_.ASE",
          std::string(header) + multimaterials + roomnode("convhall_m_", 0, multiids) + portalnode());
    // Two creature frames and two explode pieces, untextured.
    write(kit / "testasc/ase/convorc.ASE", std::string(header) + objectnode("*frame1", 0, 0, 0, 0, false) +
                                               objectnode("*frame2", 0, 0, 1, 0, false));
    write(kit / "testasc/ase/convrock.ASE", std::string(header) + objectnode("*piece", 5, 0, 0, 0, false) +
                                                objectnode("*piece", 0, 5, 0, 0, false));
    write(kit / "Brek/convert.txt", "land convhall CONVERTED\\Rooms\\room0\n"
                                    "multi convhall_m_ CONVERTED\\Rooms\\room0\n"
                                    "creature convorc testasc\\creatures\n"
                                    "explode convrock testasc\\explode\\rock\n");
    for (const char* d :
         {"testasc/maps", "testasc/portals", "testasc/obtexnames", "testasc/creatures", "testasc/explode",
          "data/cObjects/asc", "data/cObjects/StaticInfo", "data/World/CONVERTED/Rooms/room0"})
        fs::create_directories(kit / d);
}
