// test_netblasts.cpp: the blasts of the network game's frame as they reach the screen: a one-frame
// type that is no body part white, every other type (animated ones, body parts) in its type's flat
// colour, and a type whose child blast is -101 projected flat, in front of a room face that is
// nearer than the blast.
#include <gtest/gtest.h>

#include <vector>

#include "core/blasts.h"
#include "core/creatures.h"
#include "core/globals.h"
#include "core/maths.h"
#include "core/oswin.h"
#include "core/roomtable.h"
#include "core/settings.h"
#include "core/viewer.h"
#include "game/start.h"
#include "core/bodyparts.h"
#include "net/connection.h"
#include "net/messages.h"
#include "net/netframe.h"
#include "renderfixture.h"
#include "tests/fakeservice.h"
#include "tests/netgamefixture.h"
#include "world/light.h"

namespace
{
// A square across the screen's middle at depth z, wound both ways so that one of each pair faces
// the viewer whichever way the cull counts.
TestGroup square(float z, float half)
{
    return TestGroup({{-half, -half, z}, {half, -half, z}, {half, half, z}, {-half, half, z}},
                     {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2});
}

// One joined machine, number 2 of two, with the free camera at the origin looking along +z; room
// 0 in sight, its one face a square behind the blast (or in front of it); blast 1 of type 1 at
// depth 20, its mesh a square; the screen 16 x 16. Each case enters the game afresh and leaves it.
class NetBlasts : public ::testing::Test
{
  protected:
    TestMesh farroom{{square(40, 30)}};
    TestMesh nearroom{{square(10, 30)}};
    TestMesh shape{{square(0, 4)}};
    // The type's vertex frames: the square as built (a draw moves the mesh's own vertices), in
    // every one of the most frames a case gives the type.
    static constexpr int maxframes = 4;
    std::vector<Float3> frames = repeated(shape.m, maxframes);
    std::vector<Float3*> specular;

    static std::vector<Float3> repeated(const Mesh& m, int count)
    {
        std::vector<Float3> v;
        for (int f = 0; f < count; f++) v.insert(v.end(), m.vertices, m.vertices + m.noofvertices);
        return v;
    }

    void enter()
    {
        NETGAME_enter(&farroom.m, 2);
        DPInfo.ishost = 0;
        DPInfo.dpidPlayer = 5;
        shadows = 0;
        // The flat colour is written over each vertex's specular too: the mesh needs one.
        for (int g = 0; g < shape.m.maxtextures; g++)
            if (!shape.m.specular[g])
            {
                shape.m.specular[g] = (Float3*)oswin_malloc("mesh->specular", sizeof(Float3) * 4);
                specular.push_back(shape.m.specular[g]);
            }
        noofblaststatics = 1;
        BlastStatics& t = blaststatics[1];
        t = BlastStatics{};
        t.mesh = shape.m;
        t.meshverts = frames.data();
        t.lods = 1;
        t.life = 50;
        t.scale = 1.0f;
        t.colour[0] = 1.0f, t.colour[1] = 0.5f, t.colour[2] = 0.25f;
        noofblasts = 2;
        Blast& b = blasts[1];
        b.type = 1, b.room = 0, b.life = 50, b.frame = b.nextframe = 1, b.texframe = 1, b.light = -1;
        b.scale = 1.0f, b.position[2] = 20;
        b.colour[0] = 0.0f, b.colour[1] = 0.0f, b.colour[2] = 1.0f; // its own colour: blue
    }
    void leave()
    {
        // The meshes belong to the fixture's test meshes.
        blaststatics[1] = BlastStatics{};
        bodyparts[1][1] = BodyPart{};
        noofblaststatics = 0;
        for (Float3* s : specular)
            for (int g = 0; g < MSH_MAXGROUPS; g++)
                if (shape.m.specular[g] == s)
                {
                    oswin_free(s);
                    shape.m.specular[g] = nullptr;
                }
        specular.clear();
        NETGAME_leave(2);
    }
};

uint32_t rgb(uint32_t pixel)
{
    return pixel & 0xFFFFFFu;
}
} // namespace

TEST_F(NetBlasts, EachKindOfTypeTakesItsColoursAndAFlatOneLiesBeforeTheRoom)
{
    const uint32_t white = 0xFFFFFF, flat = 0xFF7F3F, room = 0x7F7F7F;
    struct Case
    {
        const char* what;
        int frames, kind, childblast;
        bool nearroom; // the room's face between the viewer and the blast
        uint32_t pixel;
    } cases[] = {
        {"one frame: white", 1, 0, 0, false, white},
        {"a puff of one frame: white", 1, 2, 0, false, white},
        {"animated: the type's flat colour", 4, 0, 0, false, flat},
        {"a body part of one frame: the type's flat colour", 1, 1, 0, false, flat},
        {"behind a nearer face: hidden", 4, 0, 0, true, room},
        {"child blast -101: projected flat, before the nearer face", 4, 0, -101, true, flat},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_LE(c.frames, maxframes);
        enter();
        BlastStatics& t = blaststatics[1];
        t.frames = c.frames;
        t.kind = c.kind;
        t.childblast = c.childblast;
        if (c.kind == 1)
        {
            // A body part flies with its creature part's mesh.
            blasts[1].bodytype = 1;
            blasts[1].bodypart = 1;
            bodyparts[1][1].mesh = shape.m;
            bodyparts[1][1].meshverts = frames.data();
        }
        Room[0].mesh = c.nearroom ? &nearroom.m : &farroom.m;
        TestDevice dev(16, 16, true);
        NET_networkedframe(dev.device, 8, 8);
        EXPECT_EQ(rgb(dev.pixels[8 * 16 + 8]), c.pixel) << std::hex << rgb(dev.pixels[8 * 16 + 8]);
        // The room shows round the blast.
        EXPECT_EQ(rgb(dev.pixels[1 * 16 + 1]), room) << std::hex << rgb(dev.pixels[1 * 16 + 1]);
        leave();
    }
}
