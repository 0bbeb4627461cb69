// test_surface.cpp: the surface types file, the surface flags word of texture names, and the
// device states and vertex colours each flags word gives.
#include "core/oswin.h"
#include "core/settings.h"
#include "core/surface.h"
#include "render/surfacestate.h"
#include "renderfixture.h"
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// Exercises the surface code in two stages. The fixture tests write a small surfaces file, load it
// into the global table surfacestatics and check the fields, the logged warnings or the flags word
// looked up for a texture name. The SurfaceState tests skip the file: they fill the table by hand,
// apply a flags word to a one-group mesh and read back the device states and vertex colours. The
// table, its count, the shroud switch and currentsurfaceflags are globals, so a test that changes
// the table must put it back for the next one.
struct SurfaceFiles : ::testing::Test
{
    fs::path dir;
    void SetUp() override
    {
        // The process id keeps test programs running side by side apart. Tests within one process
        // reuse the same folder name, which works because TearDown removes the folder after each.
        dir = fs::temp_directory_path() / ("gw_r_surface_" + std::to_string(getpid()));
        fs::create_directories(dir);
        LOG_open((dir / "debug.log").c_str());
    }
    void TearDown() override
    {
        // The log file lives inside dir, so it is closed before the folder is removed.
        LOG_close();
        noofsurfacestatics = 0;
        std::memset(surfacestatics, 0, sizeof surfacestatics);
        fs::remove_all(dir);
    }
    std::string write(const std::string& text)
    {
        // A second call in the same test overwrites the first file, so a path returned earlier
        // then leads to the new text.
        fs::path p = dir / "surfaces.txt";
        // The stream is a temporary: it is destroyed at the end of this statement, which flushes
        // and closes the file before the path is handed to the loader.
        std::ofstream(p) << text;
        return p.string();
    }
    std::string log()
    {
        // The file is read through a second stream, so buffered lines must reach it first. The
        // text holds everything logged since SetUp, including messages of earlier loads in the
        // same test.
        LOG_flush();
        std::ifstream f(dir / "debug.log");
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
};

// Builds one complete record line. Only the name, blend and full bright tokens vary; the fixed
// ones stand for alpha 100, specular 0, not reflective, no animation and collidable.
std::string record(const std::string& name, const std::string& blend, const std::string& fullbright,
                   const std::string& extra = "")
{
    return "* " + name + " t.bmp " + blend + " 100 0 " + fullbright + " no none 0 0 0 yes 100 step 0" +
           extra + "\n";
}
} // namespace

TEST_F(SurfaceFiles, RecordFieldsInFileOrder)
{
    // The reflective flag is the seventh token of a record although the record keeps it last.
    std::string path = write("Surfaces 2\n"
                             "* stone stone.bmp no 100 20 no no none 0 0 0 yes 100 step 0\n"
                             "* LAVA1 &lava1wall.bmp black 50 0 yes yes pulsein 10 4 9 no 33 lava 7\n");
    ASSERT_EQ(SURFACE_loadstaticsfrom(path.c_str()), 2);
    const Surface& s = surfacestatics[1];
    EXPECT_STREQ(s.name, "LAVA1");
    EXPECT_STREQ(s.texture, "&lava1wall.bmp");
    EXPECT_EQ(s.blend, 2);
    // Percentages in the file become 0 to 255 with the fraction dropped: 50 gives 127.5, kept as
    // 127. In the same way a colour of 33 gives 84 and a specular of 20 gives 51.
    EXPECT_EQ(s.alpha, 127);
    EXPECT_EQ(s.specular, 0);
    EXPECT_EQ(s.fullbright, 1);
    EXPECT_EQ(s.reflective, 1);
    EXPECT_EQ(s.animation, SANIM_PULSEIN);
    EXPECT_EQ(s.animationamount, 10.0f);
    EXPECT_EQ(s.pulsestep, 4);
    // The numbers after the animation keyword are 10, 4 and 9; none of them ends up in phase,
    // which starts at 0.
    EXPECT_EQ(s.phase, 0);
    EXPECT_EQ(s.collidable, 0);
    EXPECT_EQ(s.colour, 84);
    // The file holds the bare word "lava"; the loader adds the folder and the extension.
    EXPECT_STREQ(s.sound, "data\\sounds\\lava.pcm");
    EXPECT_EQ(surfacestatics[0].specular, 51);
    EXPECT_EQ(surfacestatics[0].reflective, 0);
    EXPECT_EQ(surfacestatics[0].collidable, 1);
}

TEST_F(SurfaceFiles, KeywordsAreExactAndCaseSensitive)
{
    struct Case
    {
        const char* blend;
        const char* anim;
        // A word in the wrong case gives 0, the same value as "no" and "none", so a misspelt
        // keyword loads as a plain surface and the record still counts.
        int wantblend, wantanim;
    } cases[] = {{"yes", "water", 1, 4}, {"black", "wallz", 2, 13}, {"white", "in", 3, 1},
                 {"Yes", "Water", 0, 0}, {"no", "pipex", 0, 9},     {"BLACK", "none", 0, 0}};
    // The header count comes from the array, so a case can be added without touching the text.
    std::string text = "S " + std::to_string(std::size(cases)) + "\n";
    for (auto& c : cases)
        text += std::string("* n t ") + c.blend + " 0 0 no no " + c.anim + " 0 0 0 no 0 s 0\n";
    ASSERT_EQ(SURFACE_loadstaticsfrom(write(text).c_str()), (int)std::size(cases));
    for (size_t i = 0; i < std::size(cases); i++)
    {
        EXPECT_EQ(surfacestatics[i].blend, cases[i].wantblend) << cases[i].blend;
        EXPECT_EQ(surfacestatics[i].animation, cases[i].wantanim) << cases[i].anim;
    }
}

TEST_F(SurfaceFiles, OverLimitsAreCutOrRefusedWithWarnings)
{
    std::string text = "Surfaces 31\n";
    // Each text field is too long here. The sound path would be 12 characters of folder, 60 of
    // name and 4 of extension, 76 in all, and is cut to 63.
    text += "* toolongname abcdefghijklmnopqrstuvwxyz.bmp no 0 0 no no none 0 0 0 no 0 " +
            std::string(60, 's') + " 0\n";
    // Adds s1 to s30 behind the long record, 31 in total. The last one, s30, finds no slot, which
    // is why index 29 holds s29.
    for (int i = 1; i < 31; i++) text += record("s" + std::to_string(i), "no", "no");
    ASSERT_EQ(SURFACE_loadstaticsfrom(write(text).c_str()), MAXSURFACES);
    EXPECT_STREQ(surfacestatics[0].name, "toolo");
    EXPECT_EQ(std::string(surfacestatics[0].texture), "abcdefghijklmnopq");
    EXPECT_EQ(std::strlen(surfacestatics[0].sound), 63u);
    EXPECT_STREQ(surfacestatics[29].name, "s29");
    std::string l = log();
    EXPECT_NE(l.find("lists 31 surfaces, only 30 read"), std::string::npos);
    EXPECT_NE(l.find("name 'toolongname' longer than 5"), std::string::npos);
    EXPECT_NE(l.find("texture"), std::string::npos);
    EXPECT_NE(l.find("sound path"), std::string::npos);
}

TEST_F(SurfaceFiles, ShortAndBrokenFiles)
{
    // A count larger than the records present keeps the complete ones.
    EXPECT_EQ(SURFACE_loadstaticsfrom(write("S 3\n" + record("a", "no", "no") + "* b t.bmp no 10").c_str()),
              1);
    // Records are counted from 0 in the message: "a" is surface 0 and the cut-off "b" is surface
    // 1.
    EXPECT_NE(log().find("ends inside surface 1"), std::string::npos);
    // A negative count reads nothing, even though a complete record follows it.
    EXPECT_EQ(SURFACE_loadstaticsfrom(write("S -4\n" + record("a", "no", "no")).c_str()), 0);
    EXPECT_EQ(SURFACE_loadstaticsfrom((dir / "missing.txt").c_str()), 0);
    EXPECT_NE(log().find("Cant find surfaces file"), std::string::npos);
}

// The word carries the surface index in its top byte and the drawing bits below. A name is matched
// by the five characters after the '&'; a texture without a match gets the word of surface 0.
TEST_F(SurfaceFiles, TextureFlagsWord)
{
    // Order matters, since the position is the index in the expected words. Surface 0 is "white"
    // so that falling back to it shows as 7 and not as 0, and DUPLI at 7 repeats dupli at 6 to
    // show which one is taken.
    std::string text = "S 8\n" + record("base", "white", "no") + record("LAVA1", "black", "no") +
                       record("glass", "yes", "yes") + record("smoke", "white", "no") +
                       record("glow1", "no", "yes") + record("ab", "yes", "no") +
                       record("dupli", "black", "no") + record("DUPLI", "no", "no");
    ASSERT_EQ(SURFACE_loadstaticsfrom(write(text).c_str()), 8);
    struct Case
    {
        const char* path;
        int32_t want;
    } cases[] = {
        {"data\\textures\\plain.bmp", 7},                     // surface 0, blended white
        {"data\\textures\\&lava1wall.bmp", (1 << 24) | 5},    // "black": additive, full bright
        {"&LaVa1.bmp", (1 << 24) | 5},                        // names compare ignoring case
        {"a/b/&glass.bmp", (2 << 24) | 13},                   // "yes" with full bright is still 13
        {"&smokeveil.bmp", (3 << 24) | 7},                    // "white": multiplicative
        {"&glow1.bmp", (4 << 24) | 4},                        // full bright only
        {"&ab.bmp", 7},                                       // "ab.bm" matches no name: surface 0
        {"&duplicate.bmp", 7 << 24},                          // the last match wins
        {"&zzzzz.bmp", 7},                                    // no match
        {"data\\objects\\creatures\\textures\\sta_1.bmp", 4}, // fixed full bright names
        {"x\\bsta_1.bmp", 4},
        {"obsta_1.bmp", 4},
        {"x\\STA_1.BMP", 7}, // only in lower case
        {"x\\Sta_1.bmp", 7},
    };
    for (auto& c : cases) EXPECT_EQ(SURFACE_texflags(c.path), c.want) << c.path;
}

namespace
{
struct FlagsCase
{
    // Top byte: surface index. In the low bits 1 goes with blending, 2 turns additive into
    // multiplicative, 4 is full bright and 8 is alpha blending, so 13 is 8 + 4 + 1.
    int32_t flags;
    // A src of -1 means the blend factors are not checked, as they have no effect while blending
    // is off.
    int zwrite, blend, src, dst;
    uint32_t diffuse, specular; // the first vertex afterwards
};
} // namespace

TEST(SurfaceState, FlagsSetDeviceStatesAndColours)
{
    // Surface 1 darkens the specular by 40 and has alpha 127.
    noofsurfacestatics = 2;
    // Surface 0 is left at zero, so the cases without S show what the flags do with no darkening.
    surfacestatics[1].specular = 40;
    surfacestatics[1].alpha = 127;
    const uint32_t dif = 0xFF808080, spe = 0xFF1EC8FF; // specular (30, 200, 255)
    const int S = 1 << 24;
    // For S | 9 the surface's alpha 127 (0x7F) replaces the top byte of the diffuse and the grey
    // 808080 stays; bit 4 in S | 13 turns that grey white as well.
    FlagsCase cases[] = {
        {0, 1, 0, -1, -1, dif, spe},                                // opaque, no surface
        {S, 1, 0, -1, -1, dif, 0x0000A0D7},                         // darkened to (0, 160, 215), alpha 0
        {1, 0, 1, PDEV_BLEND_ONE, PDEV_BLEND_ONE, dif, spe},        // additive
        {3, 0, 1, PDEV_BLEND_ZERO, PDEV_BLEND_SRCCOLOR, dif, spe},  // multiplicative
        {5, 0, 1, PDEV_BLEND_ONE, PDEV_BLEND_ONE, 0x00FFFFFF, spe}, // additive, full bright
        {7, 0, 1, PDEV_BLEND_ZERO, PDEV_BLEND_SRCCOLOR, 0x00FFFFFF, spe}, // multiplicative, full bright
        {4, 1, 0, -1, -1, 0x00FFFFFF, spe},                               // full bright, opaque
        {S | 9, 0, 1, PDEV_BLEND_SRCALPHA, PDEV_BLEND_INVSRCALPHA, 0x7F808080, 0}, // alpha: specular cleared
        {S | 13, 0, 1, PDEV_BLEND_SRCALPHA, PDEV_BLEND_INVSRCALPHA, 0x7FFFFFFF, 0},
        {S | 11, 0, 1, PDEV_BLEND_SRCALPHA, PDEV_BLEND_INVSRCALPHA, 0x7F808080,
         0}, // alpha wins over multiply
    };
    TestDevice dev;
    TestMesh mesh({{{{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}, {0, 1, 2}}});
    mesh.m.drawvertcount[0] = 3;
    for (auto& c : cases)
    {
        // Start from states the flags must change.
        PDEV_setstate(dev.device, PDEV_ZWRITEENABLE, !c.zwrite);
        PDEV_setstate(dev.device, PDEV_ALPHABLENDENABLE, !c.blend);
        // No case expects this factor, so a match below can only come from the call itself.
        PDEV_setstate(dev.device, PDEV_SRCBLEND, PDEV_BLEND_INVSRCCOLOR);
        PDEV_setstate(dev.device, PDEV_DESTBLEND, PDEV_BLEND_INVSRCCOLOR);
        for (int i = 0; i < 3; i++)
        {
            // The call rewrites the vertices in place. Without this reset, each case would start
            // from the colours the previous one left.
            mesh.m.verticesbuffer[0][i].diffuse = dif;
            mesh.m.verticesbuffer[0][i].specular = spe;
        }
        SURFACE_applyflags(c.flags, &mesh.m, 0, dev.device);
        EXPECT_EQ(currentsurfaceflags, c.flags);
        EXPECT_EQ(PDEV_getstate(dev.device, PDEV_ZWRITEENABLE), c.zwrite) << c.flags;
        EXPECT_EQ(PDEV_getstate(dev.device, PDEV_ALPHABLENDENABLE), c.blend) << c.flags;
        if (c.src >= 0)
        {
            EXPECT_EQ(PDEV_getstate(dev.device, PDEV_SRCBLEND), c.src) << c.flags;
            EXPECT_EQ(PDEV_getstate(dev.device, PDEV_DESTBLEND), c.dst) << c.flags;
        }
        for (int i = 0; i < 3; i++)
        {
            EXPECT_EQ(mesh.m.verticesbuffer[0][i].diffuse, c.diffuse) << c.flags;
            EXPECT_EQ(mesh.m.verticesbuffer[0][i].specular, c.specular) << c.flags;
        }
    }
    // A surface index beyond the table reads as surface 0 rather than past it.
    SURFACE_applyflags((int32_t)(200u << 24), &mesh.m, 0, dev.device);
    // These tests have no fixture to clean up after them, so the globals are emptied here.
    std::memset(surfacestatics, 0, sizeof surfacestatics);
    noofsurfacestatics = 0;
    currentsurfaceflags = 0;
}

TEST(SurfaceState, TessellatedGroupsUseTheirOwnVertices)
{
    noofsurfacestatics = 1;
    surfacestatics[0].alpha = 200;
    TestDevice dev;
    TestMesh mesh({{{{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}, {0, 1, 2}}});
    // Four vertices against the three of the plain buffer, so a loop that used the wrong count
    // would leave the last one without its alpha.
    TLVertex tess[4]{};
    for (auto& t : tess) t.specular = 0xFF102030;
    mesh.m.tessellated[0] = 1;
    mesh.m.screentessellation[0] = tess;
    mesh.m.tessvertcount[0] = 4;
    mesh.m.drawvertcount[0] = 3;
    mesh.m.verticesbuffer[0][0].diffuse = 0xFF808080;
    // The word 9 is alpha blending with surface 0, so the alpha of 200 set above is expected in
    // the top byte of each diffuse.
    SURFACE_applyflags(9, &mesh.m, 0, dev.device);
    for (auto& t : tess)
    {
        EXPECT_EQ(t.diffuse >> 24, 200u);
        EXPECT_EQ(t.specular, 0xFF102030u); // a tessellated group keeps its specular
    }
    // The plain buffer must keep its colour, as the group is drawn from the tessellated copy.
    EXPECT_EQ(mesh.m.verticesbuffer[0][0].diffuse, 0xFF808080u);
    // tess is declared after the mesh and so destroyed before it; the mesh must not keep a pointer
    // to it.
    mesh.m.screentessellation[0] = nullptr;
    mesh.m.tessellated[0] = 0;
    std::memset(surfacestatics, 0, sizeof surfacestatics);
    noofsurfacestatics = 0;
}

// A full-bright surface over unexplored ground (the pool's additive reflection, flags 5) stays as
// dark as the shroud leaves it: a vertex at level l keeps (4 - l) quarters of the white, none at
// level 4; with the shroud off, or explored ground, it is white. Tessellated groups read the
// levels of their own copy.
TEST(SurfaceState, FullBrightSurfacesStayUnderTheShroud)
{
    noofsurfacestatics = 1;
    TestDevice dev;
    TestMesh mesh({{{{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}}, {0, 1, 2, 2, 1, 3}}});
    mesh.m.drawvertcount[0] = 4;
    // Level 4 gives black, level 3 a quarter of 255 (63, 0x3F), level 1 three quarters (191, 0xBF)
    // and level 0 full white.
    uint8_t levels[4] = {4, 3, 1, 0};
    mesh.m.shrouded[0] = levels;
    TLVertex tess[4]{};
    // Ordered differently from levels, so reading the wrong array gives wrong colours: vertex 0 is
    // white here but black in the plain group.
    uint8_t tesslevels[4] = {0, 4, 2, 3};
    struct Case
    {
        const char* what;
        int shroudon;
        bool tessellated;
        uint32_t want[4];
    } cases[] = {
        {"shroud on", 1, false, {0x000000, 0x3F3F3F, 0xBFBFBF, 0xFFFFFF}},
        {"shroud off", 0, false, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}},
        {"tessellated, shroud on", 1, true, {0xFFFFFF, 0x000000, 0x7F7F7F, 0x3F3F3F}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        shroud = c.shroudon;
        mesh.m.tessellated[0] = c.tessellated ? 1 : 0;
        mesh.m.screentessellation[0] = c.tessellated ? tess : nullptr;
        mesh.m.tessshrouded[0] = c.tessellated ? tesslevels : nullptr;
        mesh.m.tessvertcount[0] = c.tessellated ? 4 : 0;
        // Points at whichever array the group is drawn from, so the filling and the checks below
        // serve both kinds of case.
        TLVertex* v = c.tessellated ? tess : mesh.m.verticesbuffer[0];
        // Starting from black, any brightness found afterwards was put there by the call.
        for (int i = 0; i < 4; i++) v[i].diffuse = 0xFF000000u; // as the shroud coloured it
        SURFACE_applyflags(5, &mesh.m, 0, dev.device);
        // The top byte is masked off; only the colour is compared.
        for (int i = 0; i < 4; i++) EXPECT_EQ(v[i].diffuse & 0xFFFFFF, c.want[i]) << i;
    }
    // The level arrays and tess are locals that end before the mesh does, so every pointer to them
    // is taken out.
    mesh.m.shrouded[0] = nullptr;
    mesh.m.tessshrouded[0] = nullptr;
    mesh.m.screentessellation[0] = nullptr;
    mesh.m.tessellated[0] = 0;
    shroud = 0;
    noofsurfacestatics = 0;
}

// The darkening takes the amount off each of red, green and blue, and none goes below 0.
TEST(SurfaceState, SpecularDarkeningReachesEveryChannel)
{
    noofsurfacestatics = 2;
    surfacestatics[1].specular = 16;
    TestDevice dev;
    TestMesh mesh({{{{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}, {0, 1, 2}}});
    mesh.m.drawvertcount[0] = 3;
    struct Case
    {
        // Each channel is held at 0 separately. Subtracting 0x101010 from 0x00FF0008 as one number
        // would borrow across channels and give 0x00EEEFF8, not 0x00EF0000.
        uint32_t before, after;
    } cases[] = {
        {0x00503010, 0x00402000}, // (80, 48, 16) to (64, 32, 0)
        {0x00FF0008, 0x00EF0000}, // (255, 0, 8) to (239, 0, 0)
        {0x000A40C0, 0x000030B0}, // (10, 64, 192) to (0, 48, 176)
    };
    for (const Case& c : cases)
    {
        for (int i = 0; i < 3; i++) mesh.m.verticesbuffer[0][i].specular = c.before;
        // Only the surface index is set, with no drawing bits, so the darkening is the only colour
        // change expected.
        SURFACE_applyflags(1 << 24, &mesh.m, 0, dev.device);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(mesh.m.verticesbuffer[0][i].specular, c.after) << std::hex << c.before;
    }
    std::memset(surfacestatics, 0, sizeof surfacestatics);
    noofsurfacestatics = 0;
    currentsurfaceflags = 0;
}
