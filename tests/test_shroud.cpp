// test_shroud.cpp: the shroud levels on a strip of faces whose adjacency is a chain, so a face's
// step count from the start face is its distance along the strip: the rings of a reveal, later
// reveals that must not hide explored ground, faces without neighbours, and the darkening of the
// screen vertices by level.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/mesh.h"
#include "core/oswin.h"
#include "core/viewer.h"
#include "world/collision.h"
#include "world/shroud.h"

namespace
{
// A strip of quads along x, each split in two triangles, three vertices a face (as the group
// buffers hold them), group 0; then one lone triangle far off in group 1. The strip's faces form
// a chain: face order along it is chain[0], chain[1], ...
struct Strip
{
    static constexpr int QUADS = 12;
    Mesh m{};
    std::vector<Float3> verts;
    std::vector<uint16_t> faces;
    std::vector<uint32_t> truefaces;
    std::vector<TLVertex> buffer[2];
    std::vector<uint8_t> used[2];
    std::vector<int> chain;
    int lone = -1;

    void tri(Float3 a, Float3 b, Float3 c, int group)
    {
        for (Float3 p : {a, b, c})
        {
            faces.push_back((uint16_t)(verts.size() - (group ? 3 * 2 * QUADS : 0)));
            truefaces.push_back((uint32_t)verts.size());
            verts.push_back(p);
        }
    }
    Strip()
    {
        for (int k = 0; k < QUADS; k++)
        {
            float x = 10.0f * k;
            Float3 a{x, 0, 0}, b{x + 10, 0, 0}, c{x + 10, 0, 10}, d{x, 0, 10};
            tri(a, b, c, 0); // face 2k
            tri(a, c, d, 0); // face 2k + 1
        }
        // Along the strip: 2k + 1 shares a-c with 2k, and 2k shares b-c with 2(k + 1) + 1.
        for (int k = 0; k < QUADS; k++)
        {
            chain.push_back(2 * k + 1);
            chain.push_back(2 * k);
        }
        lone = 2 * QUADS;
        tri({500, 0, 500}, {510, 0, 500}, {510, 0, 510}, 1);
        m.vertices = verts.data();
        m.noofvertices = (int)verts.size();
        m.faces = faces.data();
        m.truefaces = truefaces.data();
        m.nooffaces = (int)faces.size() / 3;
        m.maxtextures = 2;
        m.texvertcount[0] = 3 * 2 * QUADS;
        m.texfacecount[0] = 2 * QUADS;
        m.firstvertex[1] = m.firstface[1] = 3 * 2 * QUADS;
        m.texvertcount[1] = 3;
        m.texfacecount[1] = 1;
        for (int g = 0; g < 2; g++)
        {
            buffer[g].assign((size_t)m.texvertcount[g], TLVertex{});
            used[g].assign((size_t)m.texvertcount[g], 1);
            m.verticesbuffer[g] = buffer[g].data();
            m.usedvertices[g] = used[g].data();
            m.drawvertcount[g] = m.texvertcount[g];
        }
        COLL_buildadjacency(&m);
        SHROUD_initialiseshroud(&m);
    }
    ~Strip()
    {
        SHROUD_initialiseshroudfree(&m);
        MSH_adjfacesfree(&m);
    }
    // The level of each corner of face f (three values, in corner order).
    std::vector<int> corners(int f) const
    {
        std::vector<int> out;
        for (int c = 0; c < 3; c++)
        {
            int v = (int)truefaces[3 * f + c], g = v >= m.firstvertex[1] ? 1 : 0;
            out.push_back(m.shrouded[g][v - m.firstvertex[g]]);
        }
        return out;
    }
    std::vector<uint8_t> levels() const
    {
        std::vector<uint8_t> all(m.shrouded[0], m.shrouded[0] + m.texvertcount[0]);
        all.insert(all.end(), m.shrouded[1], m.shrouded[1] + m.texvertcount[1]);
        return all;
    }
    void reveal(int face)
    {
        Viewer v{};
        v.revealface = face;
        SHROUD_revealaround(&v, &m);
    }
};
} // namespace

TEST(Shroud, SetUpHidesEveryVertexAndFreeGivesTheBytesBack)
{
    Strip s;
    for (int g = 0; g < 2; g++) ASSERT_NE(s.m.shrouded[g], nullptr);
    for (uint8_t l : s.levels()) EXPECT_EQ(l, 4);
    SHROUD_initialiseshroudfree(&s.m);
    EXPECT_EQ(s.m.shrouded[0], nullptr);
    EXPECT_EQ(s.m.shrouded[1], nullptr);
    SHROUD_initialiseshroudfree(&s.m); // a second free frees nothing
}

TEST(Shroud, RingsLowerTheCornersByStepsFromTheStartFace)
{
    Strip s;
    const int start = 4;
    s.reveal(s.chain[start]);
    // Steps 1 to 7 and the level their corners reach; the start face itself is in no ring.
    const int want[] = {4, 0, 1, 1, 2, 2, 3, 3, 4, 4};
    for (int step = 0; step < 10; step++)
    {
        const std::vector<int> expected(3, want[step]);
        EXPECT_EQ(s.corners(s.chain[start + step]), expected) << step << " steps on";
        if (step <= start)
        {
            EXPECT_EQ(s.corners(s.chain[start - step]), expected) << step << " steps back";
        }
    }
}

TEST(Shroud, LaterRevealsNeverRaiseALevel)
{
    Strip s;
    s.reveal(s.chain[4]);
    const std::vector<uint8_t> first = s.levels();
    // Three steps on, the first reveal's level-1 ground (chain[2]) is reached only by the outer rings.
    s.reveal(s.chain[7]);
    const std::vector<uint8_t> second = s.levels();
    for (size_t i = 0; i < first.size(); i++) EXPECT_LE(second[i], first[i]) << "vertex " << i;
    EXPECT_EQ(s.corners(s.chain[2]), std::vector<int>(3, 1));
    // The same face again changes nothing.
    s.reveal(s.chain[7]);
    EXPECT_EQ(s.levels(), second);
}

TEST(Shroud, NothingIsLiftedWithoutAFaceOrNeighbours)
{
    Strip s;
    const std::vector<uint8_t> hidden = s.levels();
    for (int face : {s.lone, -1, s.m.nooffaces})
    {
        s.reveal(face);
        EXPECT_EQ(s.levels(), hidden) << "face " << face;
    }
}

TEST(Shroud, ScreenColoursDarkenByLevel)
{
    Strip s;
    struct Case
    {
        int level;
        uint32_t diffuse, specular;
    } cases[] = {
        {4, 0xFF000000u, 0xFF000000u}, {3, 0x80201008u, 0xFF000000u}, {2, 0x80402010u, 0xFF000000u},
        {1, 0x80603018u, 0xFF000000u}, {0, 0x80804020u, 0xFF304050u},
    };
    for (const Case& c : cases)
    {
        TLVertex& t = s.buffer[0][0];
        t.diffuse = 0x80804020u;
        t.specular = 0xFF304050u;
        s.m.shrouded[0][0] = (uint8_t)c.level;
        SHROUD_colourvertices(&s.m);
        EXPECT_EQ(t.diffuse, c.diffuse) << "level " << c.level;
        EXPECT_EQ(t.specular, c.specular) << "level " << c.level;
    }
    // A vertex no visible face uses keeps its colours.
    s.used[0][1] = 0;
    s.buffer[0][1].diffuse = 0xFF123456u;
    SHROUD_colourvertices(&s.m);
    EXPECT_EQ(s.buffer[0][1].diffuse, 0xFF123456u);
}
