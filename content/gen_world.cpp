// gen_world.cpp: the rooms of the sample worlds. Each world has four rooms joined by doorways:
// a hall (room 0, holding the origin and the viewer's start point (900, 56, -92)), a corridor and
// a gallery joined in a loop, and a cavern of about 2,000 faces behind the gallery (slopes and
// steps), so the cavern is seen through two portals from the hall. All rooms of a world are
// modelled in one shared frame, side by side without overlapping, and each doorway's portal is
// written at the same place in both rooms it joins, so crossing it moves a point by nothing and a
// neighbour room drawn with the viewer's own transform shows where it stands. Writes per room the
// text mesh in ready\, the texture-name list, the portal file, and per world "roomlink.txt".
// Every face is wound so its normal (stored corners) points into the room.
#include <cmath>
#include <utility>
#include <string>
#include <vector>

#include "gen.h"
#include "gen_mesh.h"
#include "gen_worlds.h"

namespace
{
using V3 = GenV3;
using Face = GenFace;
using RoomMesh = GenMesh;

// Texture ids of every room's list, in this order.
enum Tex
{
    TWALL,
    TFLOOR,
    TCEIL,
    TTILES,
    TBRICK,
    TGRASS,
    TGLOW,
    TMETAL,
    TWATER,
    TBULGE,
    TPULSE,
    TGLASS,
    NTEX
};
const char* const texfiles[NTEX] = {"wall1",      "floor1",      "ceiling1",    "tiles16",
                                    "bricks32",   "&grassfloor", "&glow1panel", "&metalplate",
                                    "&waterpool", "&bulgepanel", "&pulsepanel", "&glasswindow"};
// The hall's second texture list repeats the first and adds the water's reflection layer.
const int TSHINE = NTEX;
const char* const shinefile = "&shinestripes";

// A doorway between two rooms. Rooms keep a wall's thickness apart: the portal lies in the wall
// plane of one room (`at`), and the other room's wall stands at `wallat`; that room owns the short
// passage between the two planes (floor, lintel and jambs), so no face of one room lies in a face
// of the other.
struct Door
{
    int axis;      // 0: the door lies in a plane x = at, 2: in a plane z = at
    double at;     // plane coordinate of the portal
    double wallat; // plane of the passage owner's wall
    double a0, a1; // span along the other horizontal axis
    double top;    // height of the opening (its bottom is y = 0)
};

// The hole a doorway leaves in its passage owner's wall.
Door ownerhole(Door d)
{
    d.at = d.wallat;
    return d;
}

// A wall in the plane axis = at, from u0 to u1 along the other horizontal axis and y0 to y1, with
// doorway holes from the floor, subdivided around them.
void wall(RoomMesh& m, int axis, double at, double u0, double u1, double y0, double y1, V3 inward,
          const std::vector<Door>& doors, int tex)
{
    auto pt = [&](double u, double y) { return axis == 0 ? V3{at, y, u} : V3{u, y, at}; };
    std::vector<const Door*> holes;
    for (const Door& d : doors)
        if (d.axis == axis && d.at == at && d.a0 >= u0 && d.a1 <= u1) holes.push_back(&d);
    // sort by start
    for (size_t i = 0; i < holes.size(); i++)
        for (size_t j = i + 1; j < holes.size(); j++)
            if (holes[j]->a0 < holes[i]->a0) std::swap(holes[i], holes[j]);
    double u = u0;
    for (const Door* d : holes)
    {
        if (d->a0 > u) m.quad(pt(u, y0), pt(d->a0, y0), pt(d->a0, y1), pt(u, y1), inward, tex);
        m.quad(pt(d->a0, d->top), pt(d->a1, d->top), pt(d->a1, y1), pt(d->a0, y1), inward, tex);
        u = d->a1;
    }
    if (u < u1) m.quad(pt(u, y0), pt(u1, y0), pt(u1, y1), pt(u, y1), inward, tex);
}

// The passage of a doorway, from the portal plane to the owner's wall: floor, lintel and the two
// jambs, all facing into the opening.
void passage(RoomMesh& m, const Door& d, int floortex, int walltex)
{
    // p(u, y, w): u along the door's span, w across the wall.
    auto p = [&](double u, double y, double w) { return d.axis == 0 ? V3{w, y, u} : V3{u, y, w}; };
    V3 intoa0 = d.axis == 0 ? V3{0, 0, 1} : V3{1, 0, 0};
    V3 intoa1 = d.axis == 0 ? V3{0, 0, -1} : V3{-1, 0, 0};
    double w0 = d.at, w1 = d.wallat;
    m.quad(p(d.a0, 0, w0), p(d.a1, 0, w0), p(d.a1, 0, w1), p(d.a0, 0, w1), {0, 1, 0}, floortex);
    m.quad(p(d.a0, d.top, w0), p(d.a1, d.top, w0), p(d.a1, d.top, w1), p(d.a0, d.top, w1), {0, -1, 0}, TCEIL);
    m.quad(p(d.a0, 0, w0), p(d.a0, 0, w1), p(d.a0, d.top, w1), p(d.a0, d.top, w0), intoa0, walltex);
    m.quad(p(d.a1, 0, w0), p(d.a1, 0, w1), p(d.a1, d.top, w1), p(d.a1, d.top, w0), intoa1, walltex);
}

// A room's floor runs on under each of its doorways, DOORFLOOR below the floor level so that it
// never fights with the floor of the room beyond, which covers it: under the whole passage where
// the other room owns it, else as far again past the portal into the other room. A creature that
// walks through keeps a floor in the room it is leaving until the portal test has carried it over.
const double DOORFLOOR = 1.0;
void underdoor(RoomMesh& m, const Door& d, bool owner, int floortex)
{
    auto p = [&](double u, double w) { return d.axis == 0 ? V3{w, -DOORFLOOR, u} : V3{u, -DOORFLOOR, w}; };
    const double w0 = d.at, w1 = owner ? d.at + (d.at - d.wallat) : d.wallat;
    m.quad(p(d.a0, w0), p(d.a1, w0), p(d.a1, w1), p(d.a0, w1), {0, 1, 0}, floortex);
}

// A box room x0..x1, z0..z1, floor y = 0 to ceiling y1, with its doorways; a floor texture below
// 0 leaves the floor to the caller.
void boxroom(RoomMesh& m, double x0, double x1, double z0, double z1, double y1,
             const std::vector<Door>& doors, int walltex, int floortex)
{
    if (floortex >= 0) m.quad({x0, 0, z0}, {x1, 0, z0}, {x1, 0, z1}, {x0, 0, z1}, {0, 1, 0}, floortex);
    m.quad({x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}, {0, -1, 0}, TCEIL);
    wall(m, 0, x0, z0, z1, 0, y1, {1, 0, 0}, doors, walltex);
    wall(m, 0, x1, z0, z1, 0, y1, {-1, 0, 0}, doors, walltex);
    wall(m, 2, z0, x0, x1, 0, y1, {0, 0, 1}, doors, walltex);
    wall(m, 2, z1, x0, x1, 0, y1, {0, 0, -1}, doors, walltex);
}

// The doorways, in the shared frame. The rooms they join (x, y, z boxes, floor at y = 0, each
// with the passages it owns): hall -100..1100 x 0..210 x -400..400, corridor 1120..1300 x 0..160
// x -100..700, gallery 300..1100 x 0..250 x 420..880, cavern 400..1000 x 0..400 x 900..1500.
const Door D01 = {0, 1100, 1120, -50, 50, 120};  // hall east - corridor west (corridor's passage)
const Door D02 = {2, 400, 420, 450, 550, 120};   // hall north - gallery south (gallery's passage)
const Door D12 = {0, 1100, 1120, 500, 600, 120}; // gallery east - corridor west (corridor's passage)
const Door D23 = {2, 900, 880, 650, 750, 150};   // gallery north - cavern south (gallery's passage)

// Cavern floor: a 30 x 30 grid of 20-unit cells over x 400..1000, z 900..1500. The west half
// rises in flat steps of 20 every 60 units beyond z = 1000; the east half is a slope of 0.3 beyond
// z = 1000; both are level near the doorway.
const int CAVN = 30;
const double CAVX0 = 400, CAVZ0 = 900, CAVCELL = 20, CAVTOP = 400;
double stepheight(int cz)
{
    double z = CAVZ0 + cz * CAVCELL;
    return z < 1000 ? 0.0 : 20.0 * std::floor((z - 1000) / 60.0);
}
double slopeheight(int gz)
{
    double z = CAVZ0 + gz * CAVCELL;
    return z < 1000 ? 0.0 : (z - 1000) * 0.3;
}

void cavern(RoomMesh& m)
{
    auto X = [](int i) { return CAVX0 + i * CAVCELL; };
    auto Z = [](int i) { return CAVZ0 + i * CAVCELL; };
    for (int cx = 0; cx < CAVN; cx++)
        for (int cz = 0; cz < CAVN; cz++)
        {
            if (cx < CAVN / 2)
            {
                double h = stepheight(cz);
                m.quad({X(cx), h, Z(cz)}, {X(cx + 1), h, Z(cz)}, {X(cx + 1), h, Z(cz + 1)},
                       {X(cx), h, Z(cz + 1)}, {0, 1, 0}, TTILES);
                // Riser toward the lower cell in front.
                if (cz + 1 < CAVN && stepheight(cz + 1) > h)
                {
                    double h2 = stepheight(cz + 1);
                    m.quad({X(cx), h, Z(cz + 1)}, {X(cx + 1), h, Z(cz + 1)}, {X(cx + 1), h2, Z(cz + 1)},
                           {X(cx), h2, Z(cz + 1)}, {0, 0, -1}, TBRICK);
                }
            }
            else
            {
                m.quad({X(cx), slopeheight(cz), Z(cz)}, {X(cx + 1), slopeheight(cz), Z(cz)},
                       {X(cx + 1), slopeheight(cz + 1), Z(cz + 1)}, {X(cx), slopeheight(cz + 1), Z(cz + 1)},
                       {0, 1, 0}, TFLOOR);
            }
        }
    // Where the steps and the slope meet (x = 700), a wall closes the height difference; where the
    // slope crosses a step's height within a cell the wall is split there and faces both ways.
    for (int cz = 0; cz < CAVN; cz++)
    {
        double xs = X(CAVN / 2), s = stepheight(cz), a = slopeheight(cz), b = slopeheight(cz + 1);
        double z0 = Z(cz), z1 = Z(cz + 1);
        auto facing = [](double over) { return over > 0 ? V3{-1, 0, 0} : V3{1, 0, 0}; };
        if ((a - s) * (b - s) < 0)
        {
            double zc = z0 + (s - a) / (b - a) * (z1 - z0);
            m.tri({xs, s, z0}, {xs, a, z0}, {xs, s, zc}, facing(a - s), TBRICK);
            m.tri({xs, s, zc}, {xs, b, z1}, {xs, s, z1}, facing(b - s), TBRICK);
        }
        else if (a != s || b != s)
            m.quad({xs, s, z0}, {xs, s, z1}, {xs, b, z1}, {xs, a, z0}, facing(a + b - 2 * s), TBRICK);
    }
    // Walls and the ceiling.
    std::vector<Door> doors = {D23};
    double x1 = X(CAVN), z1 = Z(CAVN);
    wall(m, 0, CAVX0, CAVZ0, z1, 0, CAVTOP, {1, 0, 0}, doors, TWALL);
    wall(m, 0, x1, CAVZ0, z1, 0, CAVTOP, {-1, 0, 0}, doors, TWALL);
    wall(m, 2, CAVZ0, CAVX0, x1, 0, CAVTOP, {0, 0, 1}, doors, TWALL);
    wall(m, 2, z1, CAVX0, x1, 0, CAVTOP, {0, 0, -1}, doors, TWALL);
    m.quad({CAVX0, CAVTOP, CAVZ0}, {x1, CAVTOP, CAVZ0}, {x1, CAVTOP, z1}, {CAVX0, CAVTOP, z1}, {0, -1, 0},
           TCEIL);
}

// The gallery's decorations: a raised grass tuft (a surface nothing collides with) and a glowing
// metal-framed panel on the west wall.
void gallerydecor(RoomMesh& m)
{
    double x0 = 800, x1 = 900, z0 = 650, z1 = 750, h = 20;
    m.quad({x0, h, z0}, {x1, h, z0}, {x1, h, z1}, {x0, h, z1}, {0, 1, 0}, TGRASS);
    m.quad({x0, 0, z0}, {x1, 0, z0}, {x1, h, z0}, {x0, h, z0}, {0, 0, -1}, TGRASS);
    m.quad({x0, 0, z1}, {x1, 0, z1}, {x1, h, z1}, {x0, h, z1}, {0, 0, 1}, TGRASS);
    m.quad({x0, 0, z0}, {x0, 0, z1}, {x0, h, z1}, {x0, h, z0}, {-1, 0, 0}, TGRASS);
    m.quad({x1, 0, z0}, {x1, 0, z1}, {x1, h, z1}, {x1, h, z0}, {1, 0, 0}, TGRASS);
    m.quad({301, 60, 600}, {301, 60, 700}, {301, 160, 700}, {301, 160, 600}, {1, 0, 0}, TGLOW);
    m.quad({301, 50, 590}, {301, 50, 710}, {301, 60, 710}, {301, 60, 590}, {1, 0, 0}, TMETAL);
}

// The hall's floor: 40-unit squares from (-100, -400), with a water pool level with it over
// x 780..1020, z 80..280 in 20-unit squares (ahead of the viewer's start, on the player's way).
// Two panels of 20-unit squares stand before the south wall behind the start point, one that
// bulges out and one that pulses in, both out of the forward view.
const double POOLX0 = 780, POOLX1 = 1020, POOLZ0 = 80, POOLZ1 = 280;
// The hall's ceiling, with a glass skylight over x 750..1050, z 150..380 through which the sky
// colour shows from the start point, and its walls. The ceiling clears the head of a figure (40
// tall) raised to 160.6 at a network start spot: a head through it would hold the figure up there.
void hallceilingandwalls(RoomMesh& m, const std::vector<Door>& doors)
{
    const double x0 = -100, x1 = 1100, z0 = -400, z1 = 400, y1 = 210;
    const double sx0 = 750, sx1 = 1050, sz0 = 150, sz1 = 380;
    const V3 down = {0, -1, 0};
    m.quad({x0, y1, z0}, {x1, y1, z0}, {x1, y1, sz0}, {x0, y1, sz0}, down, TCEIL);
    m.quad({x0, y1, sz1}, {x1, y1, sz1}, {x1, y1, z1}, {x0, y1, z1}, down, TCEIL);
    m.quad({x0, y1, sz0}, {sx0, y1, sz0}, {sx0, y1, sz1}, {x0, y1, sz1}, down, TCEIL);
    m.quad({sx1, y1, sz0}, {x1, y1, sz0}, {x1, y1, sz1}, {sx1, y1, sz1}, down, TCEIL);
    m.quad({sx0, y1, sz0}, {sx1, y1, sz0}, {sx1, y1, sz1}, {sx0, y1, sz1}, down, TGLASS);
    wall(m, 0, x0, z0, z1, 0, y1, {1, 0, 0}, doors, TWALL);
    wall(m, 0, x1, z0, z1, 0, y1, {-1, 0, 0}, doors, TWALL);
    wall(m, 2, z0, x0, x1, 0, y1, {0, 0, 1}, doors, TWALL);
    wall(m, 2, z1, x0, x1, 0, y1, {0, 0, -1}, doors, TWALL);
}

void hallfloorandpanels(RoomMesh& m)
{
    for (double x = -100; x < 1100; x += 40)
        for (double z = -400; z < 400; z += 40)
        {
            if (x >= POOLX0 && x < POOLX1 && z >= POOLZ0 && z < POOLZ1) continue;
            m.quad({x, 0, z}, {x + 40, 0, z}, {x + 40, 0, z + 40}, {x, 0, z + 40}, {0, 1, 0}, TFLOOR);
        }
    for (double x = POOLX0; x < POOLX1; x += 20)
        for (double z = POOLZ0; z < POOLZ1; z += 20)
            m.quad({x, 0, z}, {x + 20, 0, z}, {x + 20, 0, z + 20}, {x, 0, z + 20}, {0, 1, 0}, TWATER);
    const double panelz = -390;
    const struct
    {
        double x0;
        int tex;
    } panels[] = {{760, TBULGE}, {940, TPULSE}};
    for (const auto& p : panels)
        for (double x = p.x0; x < p.x0 + 100; x += 20)
            for (double y = 40; y < 120; y += 20)
                m.quad({x, y, panelz}, {x + 20, y, panelz}, {x + 20, y + 20, panelz}, {x, y + 20, panelz},
                       {0, 0, 1}, p.tex);
}

// The texture id of a face's second layer: its own, but the water's reflection for the pool.
int secondtexture(const Face& f)
{
    return f.tex == TWATER ? TSHINE : f.tex;
}

// A doorway's opening as a portal object: four corners and two faces.
std::string portalobject(const char* name, const Door& d)
{
    V3 c[4];
    if (d.axis == 0)
    {
        c[0] = {d.at, 0, d.a0};
        c[1] = {d.at, 0, d.a1};
        c[2] = {d.at, d.top, d.a1};
        c[3] = {d.at, d.top, d.a0};
    }
    else
    {
        c[0] = {d.a0, 0, d.at};
        c[1] = {d.a1, 0, d.at};
        c[2] = {d.a1, d.top, d.at};
        c[3] = {d.a0, d.top, d.at};
    }
    std::string s = gen_fmt("Named Object: \"%s\"\n", name);
    s += "Tri-mesh, Vertices: 4    Faces: 2\nVertex list:\n";
    for (int i = 0; i < 4; i++)
    {
        s += gen_fmt("Vertex %d: X: %f Y: %f Z: %f\n", i, c[i].x, c[i].z, c[i].y);
    }
    s += "Face list:\nFace 0: A: 0 B: 1 C: 2\nFace 1: A: 0 B: 2 C: 3\n";
    return s;
}

struct Link
{
    int slot, depth, room, portal;
};

struct RoomDef
{
    const char* name;
    std::vector<Door> portals; // in slot order
    std::vector<Link> links;   // as listed in the link file
};

void gen_world()
{
    // Room names per world; the geometry is shared.
    const char* const names[GEN_NWORLDS][4] = {
        {"hall", "corridor", "gallery", "cavern"},
        {"gorhall", "gorpassage", "gorcistern", "gordeep"},
    };
    for (int w = 0; w < GEN_NWORLDS; w++)
    {
        const char* world = GEN_WORLDS[w];
        RoomDef defs[4] = {
            {names[w][0], {D01, D02}, {{0, 2, 1, 0}, {1, 2, 2, 0}}},
            {names[w][1], {D01, D12}, {{0, 2, 0, 0}, {1, 1, 2, 1}}},
            // Listed out of slot order on purpose: each depth stays with its own slot.
            {names[w][2], {D02, D12, D23}, {{2, 1, 3, 0}, {0, 2, 0, 1}, {1, 1, 1, 1}}},
            {names[w][3], {D23}, {{0, 2, 2, 2}}},
        };
        RoomMesh meshes[4];
        hallceilingandwalls(meshes[0], {D01, D02});
        hallfloorandpanels(meshes[0]);
        underdoor(meshes[0], D01, false, TFLOOR);
        underdoor(meshes[0], D02, false, TFLOOR);
        boxroom(meshes[1], 1120, 1300, -100, 700, 160, {ownerhole(D01), ownerhole(D12)}, TBRICK, TTILES);
        passage(meshes[1], D01, TTILES, TBRICK);
        passage(meshes[1], D12, TTILES, TBRICK);
        underdoor(meshes[1], D01, true, TTILES);
        underdoor(meshes[1], D12, true, TTILES);
        boxroom(meshes[2], 300, 1100, 420, 880, 250, {ownerhole(D02), D12, ownerhole(D23)}, TWALL, TFLOOR);
        passage(meshes[2], D02, TFLOOR, TWALL);
        passage(meshes[2], D23, TFLOOR, TWALL);
        underdoor(meshes[2], D02, true, TFLOOR);
        underdoor(meshes[2], D12, false, TFLOOR);
        underdoor(meshes[2], D23, true, TFLOOR);
        gallerydecor(meshes[2]);
        cavern(meshes[3]);
        underdoor(meshes[3], D23, false, TFLOOR);

        std::string link = "ROOMLINKS\nRooms 4\nBEGIN\n";
        for (int r = 0; r < 4; r++)
        {
            const RoomDef& d = defs[r];
            std::string tn = gen_fmt("Room_name   %s\nTexture_names %d\n", d.name, (int)NTEX);
            for (int t = 0; t < NTEX; t++) tn += gen_fmt("%d %s.bmp\n", t, texfiles[t]);
            gen_text(gen_fmt("data/World/%s/Rooms/room%d/tnames.txt", world, r), tn);
            gen_text(gen_fmt("data/World/%s/ready/%s.asc", world, d.name),
                     gen_ascmesh(d.name, meshes[r], false));
            if (r == 0)
            {
                // The hall's companion: the same faces with their second texture ids.
                std::string tn2 = gen_fmt("Room_name   %s\nTexture_names %d\n", d.name, (int)NTEX + 1);
                for (int t = 0; t < NTEX; t++) tn2 += gen_fmt("%d %s.bmp\n", t, texfiles[t]);
                tn2 += gen_fmt("%d %s.bmp\n", TSHINE, shinefile);
                gen_text(gen_fmt("data/World/%s/Rooms/room%d/tnames_m_.txt", world, r), tn2);
                gen_text(gen_fmt("data/World/%s/ready/%s_m_.asc", world, d.name),
                         gen_ascmesh(d.name, meshes[r], false, secondtexture));
            }

            std::string portals;
            for (size_t p = 0; p < d.portals.size(); p++)
                portals += portalobject(gen_fmt("%s_door%d", d.name, (int)p).c_str(), d.portals[p]);
            gen_text(gen_fmt("data/World/%s/portal/%sportal.asc", world, d.name), portals);

            link += gen_fmt("Name %s\nMesh %d\nLinks %d\nLIST\n", d.name, r, (int)d.links.size());
            for (const Link& l : d.links)
                link += gen_fmt("Slot %d Depth %d Room %d Portal %d\n", l.slot, l.depth, l.room, l.portal);
        }
        gen_text(gen_fmt("data/World/%s/portal/roomlink.txt", world), link);
    }
}
} // namespace

GEN_REGISTER("30world", gen_world);
