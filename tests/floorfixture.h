// floorfixture.h: a room floor for the tests of things that stand or land on it: a grid of quads
// on the plane y = sx * x + sz * z, with truefaces and face adjacency as the level load leaves a
// room mesh, put in as room 0.
#pragma once
#include <cstring>

#include "core/mesh.h"
#include "core/oswin.h"
#include "world/collision.h"
#include "world/rooms.h"

struct TestFloor
{
    static constexpr int N = 8;       // quads along each side
    static constexpr float CELL = 10; // size of one quad; the floor covers 0..80 in x and z
    float sx, sz;
    Mesh mesh{};

    TestFloor(float slopex, float slopez) : sx(slopex), sz(slopez)
    {
        const int nv = (N + 1) * (N + 1), nf = 2 * N * N;
        mesh.noofvertices = nv;
        mesh.nooffaces = nf;
        mesh.maxtextures = 1;
        mesh.texvertcount[0] = nv;
        mesh.texfacecount[0] = nf;
        mesh.vertices = (Float3*)oswin_malloc("mesh->vertices", sizeof(Float3) * nv);
        mesh.faces = (uint16_t*)oswin_malloc("mesh->faces", sizeof(uint16_t) * 3 * nf);
        mesh.truefaces = (uint32_t*)oswin_malloc("mesh->truefaces", sizeof(uint32_t) * 3 * nf);
        for (int i = 0; i <= N; i++)
            for (int j = 0; j <= N; j++)
            {
                const float x = i * CELL, z = j * CELL;
                mesh.vertices[i * (N + 1) + j] = Float3{x, height(x, z), z};
            }
        int k = 0;
        for (int i = 0; i < N; i++)
            for (int j = 0; j < N; j++)
            {
                const uint32_t a = i * (N + 1) + j, b = a + (N + 1), c = b + 1, d = a + 1;
                const uint32_t tri[6] = {a, d, c, a, c, b}; // facing up
                for (uint32_t v : tri)
                {
                    mesh.truefaces[k] = v;
                    mesh.faces[k++] = (uint16_t)v;
                }
            }
        COLL_buildadjacency(&mesh);
        memset(&Room[0], 0, sizeof(Room[0]));
        Room[0].mesh = &mesh;
    }
    ~TestFloor()
    {
        Room[0].mesh = nullptr;
        MSH_adjfacesfree(&mesh);
        oswin_free(mesh.vertices);
        oswin_free(mesh.faces);
        oswin_free(mesh.truefaces);
    }
    float height(float x, float z) const { return sx * x + sz * z; }
    // The face under (x, z): the first of its quad's two triangles.
    int faceunder(float x, float z) const
    {
        const int i = (int)(x / CELL), j = (int)(z / CELL);
        return 2 * (i * N + j);
    }
};
