// test_draw.cpp: the draw passes through the 3D device: a small textured room drawn through the
// whole pipeline against a reference image, and the pass, texture and state rules of each routine.
#include "core/maths.h"
#include "core/settings.h"
#include "core/surface.h"
#include "core/blasts.h"
#include "game/camera.h"
#include "core/creatures.h"
#include "game/frame.h"
#include "core/globals.h"
#include "platform/pngfile.h"
#include "render/draw.h"
#include "render/gametextures.h"
#include "render/pipeline.h"
#include "render/textures.h"
#include "renderfixture.h"
#include "tests/testutil.h"
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// A quad of four corners given clockwise as seen from the front, UVs repeated `rep` times.
TestGroup quad(Float3 a, Float3 b, Float3 c, Float3 d, float rep = 1)
{
    // The triangles 0,1,2 and 0,2,3 share the diagonal from a to c, which keeps both in the
    // winding of the corners. With rep = 2 the UVs run from 0 to 2, so the texture is laid twice
    // each way across the quad.
    return TestGroup({a, b, c, d}, {0, 1, 2, 0, 2, 3}, {{0, 0}, {rep, 0}, {rep, rep}, {0, rep}});
}

// Works in a folder of its own holding copies of the sample textures and surfaces.
struct Draw : ::testing::Test
{
    fs::path dir, old;
    void SetUp() override
    {
        old = fs::current_path();
        dir = fs::temp_directory_path() / ("gw_r_draw_" + std::to_string(getpid()));
        fs::create_directories(dir / "data");
        fs::copy(fs::path(GW_CONTENT_DIR) / "data" / "textures", dir / "data" / "textures",
                 fs::copy_options::recursive);
        // Texture names in the tests are relative to data, so the working folder decides which
        // files they reach. The surface table is read by its full path and does not depend on
        // this.
        fs::current_path(dir);
        MATHS_buildsintable();
        fov = 384.0f;
        SURFACE_loadstaticsfrom((fs::path(GW_CONTENT_DIR) / "data/World/OLDMOGALATH/surfaces.txt").c_str());
        TEX_cleartexturelist();
        texturing = 1;
        renderpass = 0;
    }
    void TearDown() override
    {
        // Every slot of roomtextures is released here, so a test may fill any of them and leave
        // them. Textures held elsewhere, such as in roomtextures2 or in a creature type, must be
        // released by the test itself.
        for (auto& row : roomtextures)
            for (auto& t : row) TEX_deletetexture(t);
        TEX_cleartexturelist();
        // The device was a local of the test body and is already destroyed, so the global would
        // otherwise point at a dead object.
        d3ddevice = nullptr;
        noofsurfacestatics = 0;
        texturing = 1;
        renderpass = 0;
        editormode = 0;
        networked = 0;
        SETTINGS_defaults();
        // Go back before removing the folder, as it is the current one until then.
        fs::current_path(old);
        fs::remove_all(dir);
    }
};

// One group covering the whole 16 x 16 target at depth 2, ready to draw.
struct ScreenQuad
{
    TestMesh t;
    ScreenQuad(int groups = 1)
        : t(
              [groups]
              {
                  // The mesh is built from a finished list of groups, so the list is made inside
                  // the initializer. The groups are identical and lie on top of each other, so
                  // tests choose between them with drawfacecount.
                  std::vector<TestGroup> g;
                  for (int i = 0; i < groups; i++)
                      g.push_back(
                          quad({-0.2f, 0.2f, 2}, {0.2f, 0.2f, 2}, {0.2f, -0.2f, 2}, {-0.2f, -0.2f, 2}));
                  return g;
              }())
    {
        // The pipeline steps run in the order a frame needs: view positions first, then the faces
        // and colours, then the projection. The zeroed viewer stands at the origin, and 8, 8 is
        // the middle of the 16 x 16 target.
        Viewer v{};
        PIPE_viewtransform(&t.m, &v);
        PIPE_selectallfaces(&t.m);
        PIPE_setwhitecolours(&t.m);
        PIPE_projectvertices(8, 8, &t.m);
    }
};

// Blanks the pixels, runs one draw inside a scene and tells whether the middle pixel, row 8 and
// column 8 of a 16-wide target, became anything but 0. The quads are white, so a draw that covers
// the middle without darkening it gives true. A draw that multiplies with the black target leaves
// 0 and reads as nothing drawn.
bool drewsomething(TestDevice& d, void (*draw)(TestDevice&, Mesh*), Mesh* m)
{
    std::fill(d.pixels.begin(), d.pixels.end(), 0u);
    PDEV_beginscene(d.device);
    draw(d, m);
    PDEV_endscene(d.device);
    return d.pixels[8 * 16 + 8] != 0;
}
} // namespace

TEST_F(Draw, RoomThroughThePipelineMatchesTheReferenceImage)
{
    const int w = 160, h = 120;
    TestDevice dev(w, h, true);
    d3ddevice = dev.device;
    // The names pair with the quads below by index, so the two lists must keep the same order:
    // names[5] goes on the sixth quad, the glass.
    const char* names[] = {"floor1.bmp",   "wall1.bmp",        "tiles16.bmp",    "bricks32.bmp",
                           "ceiling1.bmp", "&glasswindow.bmp", "&lava1wall.bmp", "&smokeveil.bmp"};
    TestMesh room({
        quad({-2, 0, 4}, {2, 0, 4}, {2, 0, 0}, {-2, 0, 0}, 2),              // floor
        quad({-2, 3, 4}, {2, 3, 4}, {2, 0, 4}, {-2, 0, 4}, 2),              // back wall
        quad({-2, 3, 0}, {-2, 3, 4}, {-2, 0, 4}, {-2, 0, 0}),               // left wall
        quad({2, 3, 4}, {2, 3, 0}, {2, 0, 0}, {2, 0, 4}),                   // right wall
        quad({-2, 3, 0}, {2, 3, 0}, {2, 3, 4}, {-2, 3, 4}),                 // ceiling
        quad({0.5f, 2, 2}, {1.5f, 2, 2}, {1.5f, 0.5f, 2}, {0.5f, 0.5f, 2}), // glass: alpha blended
        quad({-1.5f, 1.5f, 3.9f}, {-0.5f, 1.5f, 3.9f}, {-0.5f, 0.5f, 3.9f},
             {-1.5f, 0.5f, 3.9f}),                                                    // lava: additive
        quad({-1.8f, 2.6f, 1}, {-0.2f, 2.6f, 1}, {-0.2f, 1.8f, 1}, {-1.8f, 1.8f, 1}), // smoke: multiplicative
    });
    for (int g = 0; g < room.m.maxtextures; g++)
    {
        std::string path = std::string("data\\textures\\") + names[g];
        std::snprintf(room.m.texnames[g], MSH_NAMELEN, "%s", path.c_str());
        // The flags come from the surface table loaded in SetUp, looked up by the same path as the
        // texture. They decide in which pass the group is drawn and how it blends.
        room.m.texflags[g] = SURFACE_texflags(path.c_str());
        TEX_holdtexture(roomtextures[0][g], room.m.texnames[g]);
        ASSERT_NE(roomtextures[0][g], nullptr) << path;
        // Light falls off with depth; the metal-free room has no specular.
        for (int i = 0; i < 4; i++)
        {
            // Vertices of all groups lie in one array, so the group's first index is added, while
            // the colours are kept per group. At z = 4 the light is 0.52, 0.6, 0.58 and at z = 0
            // it is 1, 1, 0.9.
            float z = room.m.vertices[room.m.firstvertex[g] + i].z;
            room.m.rrgb[g][i] = {1.0f - 0.12f * z, 1.0f - 0.1f * z, 0.9f - 0.08f * z};
        }
    }
    playerno = 1;
    viewer[1] = Viewer{};
    // The eye is 1.5 above the floor and 1.5 in front of the room's open side at z = 0, so the
    // back wall at z = 4 is 5.5 away.
    viewer[1].position[1] = 1.5f;
    viewer[1].position[2] = -1.5f;
    Fogdark[0] = Fogdark[1] = 0.3f;
    Fogdark[2] = 0.2f;
    // TearDown does not put the fog back, so the starting light is saved here and restored once
    // the scene is drawn.
    const float startlight[3] = {Foglight[0], Foglight[1], Foglight[2]};
    Foglight[0] = Foglight[1] = Foglight[2] = 0; // dark fog only

    // Each step feeds the next: the culling picks the faces, the transform works for what is used,
    // and the projection follows the lit colours. The picture is compared exactly, so a change in
    // any step shows up in it.
    PIPE_cullbyheading(&room.m);
    PIPE_viewtransformused(&room.m, &viewer[1]);
    PIPE_setlitcolours(&room.m);
    PIPE_projectwithextras(w / 2.0f, h / 2.0f, &room.m);
    PIPE_setfogcolours(&room.m);

    ASSERT_EQ(PDEV_clear(dev.viewport, nullptr, PDEV_CLEAR_TARGET | PDEV_CLEAR_ZBUFFER, 0x203040, 1.0f),
              PDEV_OK);
    ASSERT_EQ(PDEV_beginscene(dev.device), PDEV_OK);
    // Pass 0 draws the solid groups and pass 1 the blended ones. The order matters because glass,
    // lava and smoke mix with what is already in the target behind them.
    renderpass = 0;
    EXPECT_EQ(DRAW_roommesh(dev.device, &room.m, 0), PDEV_OK);
    renderpass = 1;
    EXPECT_EQ(DRAW_roommesh(dev.device, &room.m, 0), PDEV_OK);
    PDEV_endscene(dev.device);
    Fogdark[0] = Fogdark[1] = Fogdark[2] = 0;
    for (int c = 0; c < 3; c++) Foglight[c] = startlight[c];
    viewer[1] = Viewer{};

    std::string golden = std::string(GW_SOURCE_DIR) + "/tests/golden/draw_room.png";
    // In update mode the picture just drawn becomes the reference and is then read back below, so
    // the comparison also checks that the file survives the round trip.
    if (testutil::updategolden())
    {
        fs::create_directories(fs::path(golden).parent_path());
        ASSERT_TRUE(PPNG_write(golden.c_str(), dev.pixels.data(), w, h, w));
    }
    std::vector<uint32_t> want;
    int gw = 0, gh = 0;
    ASSERT_TRUE(PPNG_read(golden.c_str(), &want, &gw, &gh)) << golden;
    // The sizes are asserted before the loop because it indexes both pictures with the same i and
    // would run past a smaller reference.
    ASSERT_EQ(gw, w);
    ASSERT_EQ(gh, h);
    // The device is deterministic: the picture must match exactly.
    int differ = 0;
    // The mask drops the top byte, so only red, green and blue have to agree.
    for (int i = 0; i < w * h; i++)
        if ((want[i] & 0xFFFFFF) != (dev.pixels[i] & 0xFFFFFF)) differ++;
    EXPECT_EQ(differ, 0);
    if (differ)
    {
        std::string actual = std::string(GW_BINARY_DIR) + "/draw_room_actual.png";
        PPNG_write(actual.c_str(), dev.pixels.data(), w, h, w);
        ADD_FAILURE() << "the image drawn is in " << actual;
    }
}

TEST_F(Draw, RoomGroupsFollowThePassAndTexturing)
{
    TestDevice dev;
    ScreenQuad q;
    // These lambdas capture nothing, which lets them convert to the plain function pointer that
    // drewsomething takes.
    auto room = [](TestDevice& d, Mesh* m) { DRAW_roommesh(d.device, m, 0); };
    auto creature = [](TestDevice& d, Mesh* m) { DRAW_creaturemesh(d.device, m, 1); };
    struct Case
    {
        int32_t flags;
        int pass, texturing;
        bool drawn;
    } cases[] = {{0, 0, 1, true},  {0, 1, 1, false}, {1, 1, 1, true},
                 {1, 0, 1, false}, {5, 1, 1, true},  {0, 0, 0, false}};
    for (auto& c : cases)
    {
        q.t.m.texflags[0] = c.flags;
        renderpass = c.pass;
        texturing = c.texturing;
        EXPECT_EQ(drewsomething(dev, room, &q.t.m), c.drawn)
            << c.flags << " " << c.pass << " " << c.texturing;
    }
    texturing = 0; // creatures are drawn even without texturing
    EXPECT_TRUE(drewsomething(dev, creature, &q.t.m));
}

TEST_F(Draw, MissingRoomTextureKeepsTheCurrentOne)
{
    TestDevice dev;
    d3ddevice = dev.device;
    ScreenQuad q(2);
    TEX_holdtexture(roomtextures[3][1], "data\\textures\\wall1.bmp");
    TextureRecord* before = TEX_gettexture("data\\textures\\floor1.bmp", 0);
    // A known texture is made current first, so that a group which sets none can be told from one
    // which does.
    PDEV_settexture(dev.device, before->texture);
    PDEV_beginscene(dev.device);
    // With no faces in group 1 only group 0 is drawn, so the check sees what group 0 alone did to
    // the current texture.
    q.t.m.drawfacecount[1] = 0;
    DRAW_roommesh(dev.device, &q.t.m, 3); // group 0 has no texture in room 3
    EXPECT_EQ(PDEV_gettexture(dev.device), before->texture);
    // Now both groups draw, and group 1 has a texture in room 3, so that one is current at the
    // end.
    q.t.m.drawfacecount[1] = 2;
    DRAW_roommesh(dev.device, &q.t.m, 3);
    EXPECT_EQ(PDEV_gettexture(dev.device), roomtextures[3][1]->texture);
    // A room number outside the table draws with the current texture rather than reading past it.
    DRAW_roommesh(dev.device, &q.t.m, 1000);
    PDEV_endscene(dev.device);
    // This record is in no room slot, so TearDown would not release it.
    TEX_deletetexture(before);
}

TEST_F(Draw, MultiTextureLayersAndRestoredStates)
{
    TestDevice dev;
    d3ddevice = dev.device;
    ScreenQuad q;
    q.t.m.secondtex = 1;
    TEX_holdtexture(roomtextures[0][0], "data\\textures\\wall1.bmp");
    TEX_holdtexture(roomtextures2[0][0], "data\\textures\\&smokeveil.bmp");
    // Worked through, 10 gives 25, 200 gives 500 held to 255, and -4 gives -10 held to 0. The
    // scaling has to be limited before it is turned into an integer, or the value in the last
    // vertex would overflow.
    q.t.m.rvertices[0][0].z = 10; // fades with depth: alpha = depth x 2.5, held to 0..255
    q.t.m.rvertices[0][1].z = 200;
    q.t.m.rvertices[0][2].z = -4;
    q.t.m.rvertices[0][3].z = 1e30f; // far beyond any int: still held to 255
    for (int mode : {1, 2})
    {
        q.t.m.multitexmode[0] = mode;
        PDEV_beginscene(dev.device);
        DRAW_roommeshmultitexture(dev.device, &q.t.m, 0);
        PDEV_endscene(dev.device);
        // The second layer is drawn last, so its texture stays current. The wrap, address,
        // perspective and coordinate states below must be back at their normal values after each
        // mode, or later draws would inherit them.
        EXPECT_EQ(PDEV_gettexture(dev.device), roomtextures2[0][0]->texture);
        EXPECT_EQ(PDEV_getstate(dev.device, PDEV_WRAP0), 0);
        EXPECT_EQ(PDEV_getstate(dev.device, PDEV_WRAP1), 0);
        EXPECT_EQ(PDEV_getstate(dev.device, PDEV_ADDRESSV), PDEV_ADDRESS_WRAP);
        EXPECT_EQ(PDEV_getstate(dev.device, PDEV_TEXTUREPERSPECTIVE), 1);
        EXPECT_EQ(PDEV_getstate(dev.device, PDEV_TEXCOORDINDEX), 0);
    }
    const TLVertex* s = q.t.m.verticesbuffer[0];
    // The fade is kept in the alpha byte, the top eight bits of the diffuse colour. These are the
    // values left by the last mode of the loop.
    EXPECT_EQ(s[0].diffuse >> 24, 25u);
    EXPECT_EQ(s[1].diffuse >> 24, 255u);
    EXPECT_EQ(s[2].diffuse >> 24, 0u);
    EXPECT_EQ(s[3].diffuse >> 24, 255u);
    // TearDown empties roomtextures but not this second table.
    TEX_deletetexture(roomtextures2[0][0]);
}

TEST_F(Draw, CreatureAndSceneryTexturesAndStates)
{
    TestDevice dev;
    d3ddevice = dev.device;
    ScreenQuad q(2);
    // The creature type has one texture (additive, full bright); its second group has none.
    TextureRecord* skin = TEX_gettexture("data\\textures\\wall1.bmp", 0);
    TextureRecord* before = TEX_gettexture("data\\textures\\floor1.bmp", 0);
    // The mesh has two groups and the type one texture, so group 1 lies past the end of the type's
    // list.
    creaturestatics[3].notextures = 1;
    creaturestatics[3].texturehandles[0] = skin;
    creaturestatics[3].textureflags[0] = 5;
    PDEV_settexture(dev.device, before->texture);
    q.t.m.drawfacecount[1] = 0;
    PDEV_beginscene(dev.device);
    DRAW_creaturemesh(dev.device, &q.t.m, 3);
    EXPECT_EQ(PDEV_gettexture(dev.device), skin->texture);
    EXPECT_EQ(PDEV_getstate(dev.device, PDEV_ALPHABLENDENABLE), 1);
    EXPECT_EQ(PDEV_getstate(dev.device, PDEV_DESTBLEND), PDEV_BLEND_ONE);
    // Full bright means white whatever the light, here with an alpha byte of 0. The additive blend
    // is seen in the destination factor of one above.
    EXPECT_EQ(q.t.m.verticesbuffer[0][0].diffuse, 0x00FFFFFFu);
    // The group past the type's textures draws with the current texture and leaves the states.
    PDEV_settexture(dev.device, before->texture);
    q.t.m.drawfacecount[0] = 0;
    q.t.m.drawfacecount[1] = 2;
    EXPECT_EQ(DRAW_creaturemesh(dev.device, &q.t.m, 3), PDEV_OK);
    EXPECT_EQ(PDEV_gettexture(dev.device), before->texture);
    EXPECT_EQ(PDEV_getstate(dev.device, PDEV_ALPHABLENDENABLE), 0);

    // Scenery is half transparent over the scene without writing depth; blending stays on after.
    PDEV_setstate(dev.device, PDEV_ALPHABLENDENABLE, 0);
    EXPECT_EQ(DRAW_scenerymesh(dev.device, &q.t.m, 1), PDEV_OK);
    PDEV_endscene(dev.device);
    // The alpha byte 0x80 is 128 of 255, about half, and must be written to all four vertices of
    // both groups.
    for (int g = 0; g < 2; g++)
        for (int i = 0; i < 4; i++) EXPECT_EQ(q.t.m.verticesbuffer[g][i].diffuse >> 24, 0x80u);
    // Depth writing is off only during the scenery draw and must be on again afterwards, or what
    // is drawn next would leave no depth.
    EXPECT_EQ(PDEV_getstate(dev.device, PDEV_ZWRITEENABLE), 1);
    EXPECT_EQ(PDEV_getstate(dev.device, PDEV_ALPHABLENDENABLE), 1);
    EXPECT_EQ(PDEV_getstate(dev.device, PDEV_SRCBLEND), PDEV_BLEND_SRCALPHA);

    // TearDown does not reset the creature types, so the record is cleared here, and the textures
    // are released through the local pointers.
    creaturestatics[3] = CreatureStatics{};
    TEX_deletetexture(skin);
    TEX_deletetexture(before);
}

// A dying creature's parts in its own colours after the player's creature was drawn: the sample
// textures of the magenta player character (type 1) and the yellow drudge (type 2), and the
// blood. One screen-filling group at a time of a three-group part; the middle pixel shows it.
TEST_F(Draw, BodyPartsShowTheirOwnTypesColoursAfterThePlayersCreature)
{
    const fs::path from = fs::path(GW_CONTENT_DIR) / "data" / "objects" / "creatures";
    fs::create_directories(dir / "data" / "objects" / "creatures" / "explodes");
    fs::copy(from / "textures", dir / "data" / "objects" / "creatures" / "textures",
             fs::copy_options::recursive);
    fs::copy(from / "explodes" / "blood.bmp",
             dir / "data" / "objects" / "creatures" / "explodes" / "blood.bmp");
    TestDevice dev;
    d3ddevice = dev.device;
    const char* const names[3][2] = {
        {"tovanskin", "tovancloth"}, {"drudgeskin", "drudgecloth"}, {"wispskin", ""}};
    for (int t = 1; t <= 3; t++)
    {
        creaturestatics[t].notextures = names[t - 1][1][0] ? 2 : 1;
        for (int i = 0; i < creaturestatics[t].notextures; i++)
            creaturestatics[t].texturehandles[i] = TEX_gettexture(
                ("data\\objects\\creatures\\textures\\" + std::string(names[t - 1][i]) + ".bmp").c_str(), 0);
    }
    bloodtexture = TEX_gettexture("data\\objects\\creatures\\explodes\\blood.bmp", 0);
    // The part has three groups, so group 2 is its last and takes the blood texture, while groups
    // 0 and 1 look to the creature type.
    ScreenQuad player(1), part(3);
    // This kind makes the blast take its textures from the creature type named in
    // blasts[1].bodytype.
    blaststatics[2].kind = 1;
    blaststatics[2].blend = 0.0f;

    enum Tone
    {
        YELLOW,
        MAGENTA,
        RED,
        WHITE,
        OTHER
    };
    auto tone = [](uint32_t c)
    {
        // The ranges do not overlap, so the order of the tests does not matter: white needs blue
        // above 200 and yellow below 60, magenta needs green below 60, and red needs both green
        // and blue below 40.
        const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        if (r > 200 && g > 200 && b > 200) return WHITE;
        if (r > 100 && g > 100 && b < 60) return YELLOW;
        if (r > 100 && b > 100 && g < 60) return MAGENTA;
        if (r > 80 && g < 40 && b < 40) return RED;
        return OTHER;
    };
    struct Case
    {
        const char* what;
        int type, group;
        Tone want;
    } cases[] = {
        {"the drudge's first texture", 2, 0, YELLOW},
        {"the drudge's second texture", 2, 1, YELLOW},
        {"the last group: blood", 2, 2, RED},
        {"the player character's own parts", 1, 0, MAGENTA},
        {"a group past its type's textures: none, not the player's", 3, 1, WHITE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        blasts[1].bodytype = c.type;
        // The groups cover the same pixels, so just one is given faces; otherwise the middle pixel
        // could show another group's colour.
        for (int g = 0; g < 3; g++) part.t.m.drawfacecount[g] = g == c.group ? 2 : 0;
        std::fill(dev.pixels.begin(), dev.pixels.end(), 0u);
        PDEV_beginscene(dev.device);
        // Drawing the player's creature first leaves its magenta texture current. A part that
        // failed to set its own, or to clear it where it has none, would come out magenta instead
        // of yellow, red or white.
        DRAW_creaturemesh(dev.device, &player.t.m, 1);
        DRAW_blastmesh(dev.device, &part.t.m, 2, 1);
        PDEV_endscene(dev.device);
        EXPECT_EQ(tone(dev.pixels[8 * 16 + 8]), c.want) << std::hex << dev.pixels[8 * 16 + 8];
    }

    for (int t = 1; t <= 3; t++)
    {
        // The textures are released before the record is cleared, since clearing it first would
        // lose the only handles to them.
        for (TextureRecord*& h : creaturestatics[t].texturehandles) TEX_deletetexture(h);
        creaturestatics[t] = CreatureStatics{};
    }
    TEX_deletetexture(bloodtexture);
    blaststatics[2] = BlastStatics{};
    blasts[1] = Blast{};
    d3ddevice = nullptr;
}

TEST_F(Draw, BlastBlendAndBodyPartTextures)
{
    TestDevice dev;
    d3ddevice = dev.device;
    ScreenQuad q(3);
    // A blend of 1 adds to the scene, 2 multiplies it, and 1.5 matches neither, so blending is
    // off. The -1 entries mean that the blend factors are not checked for that case.
    struct Case
    {
        float blend;
        int alpha, zwrite, src, dst;
    } cases[] = {{1.0f, 1, 0, PDEV_BLEND_SRCALPHA, PDEV_BLEND_ONE},
                 {2.0f, 1, 0, PDEV_BLEND_ZERO, PDEV_BLEND_SRCCOLOR},
                 {1.5f, 0, 1, -1, -1}};
    for (auto& c : cases)
    {
        blaststatics[2].blend = c.blend;
        // Watch the states as the first group is drawn: the draw leaves depth writes on.
        PDEV_setstate(dev.device, PDEV_ALPHABLENDENABLE, !c.alpha);
        q.t.m.drawfacecount[1] = q.t.m.drawfacecount[2] = 0;
        PDEV_beginscene(dev.device);
        DRAW_blastmesh(dev.device, &q.t.m, 2, 1);
        PDEV_endscene(dev.device);
        // Blending was set to the opposite value before the draw, so this passes only if the draw
        // itself set the state.
        EXPECT_EQ(PDEV_getstate(dev.device, PDEV_ALPHABLENDENABLE), c.alpha) << c.blend;
        EXPECT_EQ(PDEV_getstate(dev.device, PDEV_ZWRITEENABLE), 1);
        if (c.src >= 0)
        {
            EXPECT_EQ(PDEV_getstate(dev.device, PDEV_SRCBLEND), c.src);
            EXPECT_EQ(PDEV_getstate(dev.device, PDEV_DESTBLEND), c.dst);
        }
    }

    // A body-part blast: the creature type has two textures, the mesh has more groups.
    TextureRecord* a = TEX_gettexture("data\\textures\\wall1.bmp", 0);
    TextureRecord* b = TEX_gettexture("data\\textures\\floor1.bmp", 0);
    TextureRecord* blood = TEX_gettexture("data\\textures\\ceiling1.bmp", 0);
    creaturestatics[4].notextures = 2;
    creaturestatics[4].texturehandles[0] = a;
    creaturestatics[4].texturehandles[1] = b;
    bloodtexture = blood;
    // With two textures and 30 groups, groups 0 and 1 take the type's own, 2 and 28 take none, and
    // 29, the last, takes blood. Type 0, a negative type and CREATURE_MAXTYPES itself give none,
    // so valid types run from 1 to CREATURE_MAXTYPES - 1.
    struct Part
    {
        int type, group, groups;
        TextureRecord* want;
    } parts[] = {{4, 0, 30, a},
                 {4, 1, 30, b},
                 {4, 2, 30, nullptr},
                 {4, 28, 30, nullptr},
                 {4, 29, 30, blood},
                 {0, 0, 30, nullptr},
                 {CREATURE_MAXTYPES, 0, 30, nullptr},
                 {-3, 1, 5, nullptr}};
    for (auto& p : parts)
        EXPECT_EQ(DRAW_bodyparttexture(p.type, p.group, p.groups), p.want) << p.type << " " << p.group;

    blaststatics[2].kind = 1;
    blasts[1].bodytype = 4;
    // All three groups draw now. Group 2 is the last of this mesh, so blood is what stays current,
    // although group 2 of a 30-group mesh has no texture.
    q.t.m.drawfacecount[1] = q.t.m.drawfacecount[2] = 2;
    PDEV_beginscene(dev.device);
    DRAW_blastmesh(dev.device, &q.t.m, 2, 1);
    EXPECT_EQ(PDEV_gettexture(dev.device), blood->texture); // the last group
    // The current texture is cleared first, so that any texture the network draw set would be
    // seen.
    PDEV_settexture(dev.device, nullptr);
    networked = 2; // a network game sets no texture
    DRAW_blastmesh(dev.device, &q.t.m, 2, 1);
    EXPECT_EQ(PDEV_gettexture(dev.device), nullptr);
    PDEV_endscene(dev.device);

    creaturestatics[4] = CreatureStatics{};
    blaststatics[2] = BlastStatics{};
    blasts[1] = Blast{};
    // The global is cleared because the record it points at is released just below through the
    // local pointer.
    bloodtexture = nullptr;
    TEX_deletetexture(a);
    TEX_deletetexture(b);
    TEX_deletetexture(blood);
}

TEST_F(Draw, EditorAndShadowDrawsOnlyWhenSwitchedOn)
{
    TestDevice dev;
    ScreenQuad q;
    auto editor = [](TestDevice& d, Mesh* m) { DRAW_editormesh(d.device, m); };
    auto shadow = [](TestDevice& d, Mesh* m) { DRAW_shadowmesh(d.device, m); };
    // The same mesh is used with the switch off and then on, so the switch alone accounts for the
    // difference.
    editormode = 0;
    EXPECT_FALSE(drewsomething(dev, editor, &q.t.m));
    editormode = 1;
    EXPECT_TRUE(drewsomething(dev, editor, &q.t.m));
    shadows = 0;
    EXPECT_FALSE(drewsomething(dev, shadow, &q.t.m));
    shadows = 1;
    // The shadow multiplies the scene with its own colour, and white times the black target is
    // still 0, so the middle pixel cannot show that it was drawn. The blend factors it leaves
    // behind are checked instead.
    PDEV_beginscene(dev.device);
    DRAW_shadowmesh(dev.device, &q.t.m);
    PDEV_endscene(dev.device);
    EXPECT_EQ(PDEV_getstate(dev.device, PDEV_SRCBLEND), PDEV_BLEND_ZERO);
    EXPECT_EQ(PDEV_getstate(dev.device, PDEV_DESTBLEND), PDEV_BLEND_SRCCOLOR);
}
