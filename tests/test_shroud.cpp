// test_shroud.cpp: the shroud levels on a strip of faces whose adjacency is a chain, so a face's
// step count from the start face is its distance along the strip: the rings of a reveal, later
// reveals that must not hide explored ground, faces without neighbours, and the darkening of the
// screen vertices by level; and the levels of a tessellated copy, on a square of two faces.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/globals.h"
#include "core/mesh.h"
#include "core/oswin.h"
#include "core/settings.h"
#include "core/surface.h"
#include "core/viewer.h"
#include "render/tessellation.h"
#include "tests/renderfixture.h"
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

namespace
{
// A 10-unit square of two faces on a still water surface (no displacement: a new vertex lies
// exactly at its edge's middle), tessellated, then shrouded, as the level load orders them. With
// `seam`, the second face has vertices of its own where it meets the first.
struct TessSquare
{
    TestMesh t;
    Mesh& m;
    static std::vector<TestGroup> square(bool seam)
    {
        std::vector<Float3> v = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
        std::vector<uint16_t> f = {2, 0, 1, 3, 0, 2};
        if (seam)
        {
            v.push_back(v[0]);
            v.push_back(v[2]);
            f = {2, 0, 1, 3, 4, 5};
        }
        return {TestGroup(v, f)};
    }
    explicit TessSquare(bool seam) : t(square(seam)), m(t.m)
    {
        noofsurfacestatics = 2;
        surfacestatics[1] = Surface{};
        surfacestatics[1].animation = SANIM_WATER;
        m.texflags[0] = 1 << 24;
        const int n = m.texvertcount[0];
        m.normal[0] = (Float3*)oswin_malloc("mesh->normal", sizeof(Float3) * n);
        for (int i = 0; i < n; i++) m.normal[0][i] = {0.0f, 1.0f, 0.0f};
        COLL_buildadjacency(&m);
        MULTI_initialisescreentessellation(&m, 100.0f);
        SHROUD_initialiseshroud(&m);
    }
    ~TessSquare()
    {
        SHROUD_initialiseshroudfree(&m);
        MULTI_initialisescreentessellationfree(&m);
        oswin_free(m.normal[0]);
        m.normal[0] = nullptr;
        MSH_adjfacesfree(&m);
    }
    // From (150, 0, 0) only the first face is near enough: it splits, the second is stitched.
    void tessellate()
    {
        viewer[playerno].position[0] = 150;
        viewer[playerno].position[1] = 0;
        viewer[playerno].position[2] = 0;
        MULTI_screentessellation(&m);
    }
};

uint32_t grey(int level)
{
    const uint32_t c = level >= 4 ? 0 : 0x80 * (uint32_t)(4 - level) / 4;
    return 0xFF000000u | c << 16 | c << 8 | c;
}
} // namespace

TEST(Shroud, TessellatedCopiesAreShroudedLikeTheirGroup)
{
    const int savedshroud = shroud;
    shroud = 1;
    struct Case
    {
        bool seam;
        std::vector<uint8_t> levels; // of the group's vertices
        // The levels of the new vertices in each of two frames, the second after vertex 2 (c) is
        // revealed: the split face (c, a, b)'s midpoints of c-a, a-b and b-c, then a seam's stitch.
        std::vector<int> added[2];
    } cases[] = {
        // Corners a b c d at 0 1 2 4.
        {false, {0, 1, 2, 4}, {{2, 1, 2}, {0, 1, 1}}},
        // The second face's own copies of a and c at 3 and 0: its stitch vertex on the shared
        // edge takes 3, while the first face's midpoint of that edge takes 2.
        {true, {0, 1, 2, 4, 3, 0}, {{2, 1, 2, 3}, {0, 1, 1, 3}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.seam ? "seam" : "shared");
        TessSquare sq(c.seam);
        ASSERT_EQ(sq.m.tessellated[0], 1);
        ASSERT_NE(sq.m.tessshrouded[0], nullptr);
        std::vector<uint8_t> levels = c.levels;
        for (int frame = 0; frame < 2; frame++)
        {
            if (frame == 1) levels[2] = 0;
            for (size_t i = 0; i < levels.size(); i++) sq.m.shrouded[0][i] = levels[i];
            sq.tessellate();
            const int n = sq.m.tessvertcount[0];
            ASSERT_EQ(n, (int)(levels.size() + c.added[frame].size()));
            for (int k = 0; k < n; k++) sq.m.screentessellation[0][k].diffuse = 0xFF808080u;
            SHROUD_colourvertices(&sq.m);
            for (int k = 0; k < n; k++)
            {
                const int nv = (int)levels.size(), level = k < nv ? levels[k] : c.added[frame][k - nv];
                EXPECT_EQ(sq.m.screentessellation[0][k].diffuse, grey(level))
                    << "frame " << frame << " vertex " << k << " level " << level;
            }
        }
    }
    shroud = savedshroud;
}

TEST(Shroud, TessellatedCopiesGiveTheirLevelsBackWithEitherFreeFirst)
{
    const int saved = memorytracking;
    memorytracking = 1;
    const int before = mallocnum;
    for (bool shroudfirst : {true, false})
    {
        SCOPED_TRACE(shroudfirst);
        TessSquare sq(false);
        const int withall = mallocnum;
        EXPECT_NE(sq.m.tessshrouded[0], nullptr);
        if (shroudfirst)
        {
            SHROUD_initialiseshroudfree(&sq.m);
            EXPECT_EQ(sq.m.tessshrouded[0], nullptr);
            // The copy's levels gone, the pass still runs.
            sq.tessellate();
            EXPECT_GT(sq.m.tessvertcount[0], 4);
        }
        else
        {
            MULTI_initialisescreentessellationfree(&sq.m);
            EXPECT_EQ(sq.m.tessshrouded[0], nullptr);
            EXPECT_EQ(mallocnum, withall - 8) << "the seven arrays and the copy's levels";
        }
    }
    EXPECT_EQ(mallocnum, before);
    memorytracking = saved;
}
