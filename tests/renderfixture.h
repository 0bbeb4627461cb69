// renderfixture.h: small fixtures shared by the render tests: a mesh built from per-group vertex
// and face lists (with its lit colour arrays), and a 3D device on an in-memory render target with
// an optional z-buffer.
#pragma once
#include "core/mesh.h"
#include "core/oswin.h"
#include "platform/device3d.h"
#include "platform/video.h"
#include <cstring>
#include <vector>

struct TestGroup
{
    std::vector<Float3> vertices;
    std::vector<uint16_t> faces;             // group-local index triples
    std::vector<std::pair<float, float>> uv; // optional, one per vertex
    TestGroup(std::vector<Float3> v, std::vector<uint16_t> f, std::vector<std::pair<float, float>> t = {})
        : vertices(std::move(v)), faces(std::move(f)), uv(std::move(t))
    {
    }
};

// A mesh of the given groups, buffers allocated the way the text reader does. Every vertex is its
// own owner (no sharing) until a test sets `transformed` and `tno`. Lit colours start at 0.5 grey
// with no specular.
struct TestMesh
{
    Mesh m{};
    explicit TestMesh(const std::vector<TestGroup>& groups)
    {
        int nv = 0, nf = 0;
        for (auto& g : groups)
        {
            nv += (int)g.vertices.size();
            nf += (int)g.faces.size() / 3;
        }
        m.maxtextures = (int)groups.size();
        m.noofvertices = nv;
        m.nooffaces = nf;
        m.vertices = (Float3*)oswin_malloc("mesh->vertices", sizeof(Float3) * (nv ? nv : 1));
        m.tex = (VertexTex*)oswin_malloc("mesh->tex", sizeof(VertexTex) * (nv ? nv : 1));
        m.faces = (uint16_t*)oswin_malloc("mesh->faces", sizeof(uint16_t) * 3 * (nf ? nf : 1));
        int vi = 0, fi = 0;
        for (size_t g = 0; g < groups.size(); g++)
        {
            m.texvertcount[g] = (int)groups[g].vertices.size();
            m.texfacecount[g] = (int)groups[g].faces.size() / 3;
            for (size_t k = 0; k < groups[g].vertices.size(); k++, vi++)
            {
                m.vertices[vi] = groups[g].vertices[k];
                m.tex[vi] = VertexTex{};
                m.tex[vi].texid = (int)g;
                if (k < groups[g].uv.size())
                {
                    m.tex[vi].u = groups[g].uv[k].first;
                    m.tex[vi].v = groups[g].uv[k].second;
                }
            }
            for (uint16_t f : groups[g].faces) m.faces[fi++] = f;
            m.multitexmode[g] = -1;
        }
        MSH_allocgroupbuffers(&m, MSH_BUFFERS_GROUPING);
        for (int g = 0; g < m.maxtextures; g++)
        {
            int n = m.texvertcount[g];
            if (n <= 0) continue;
            m.rrgb[g] = (Float3*)oswin_malloc("mesh->rrgb", sizeof(Float3) * n);
            m.rspecular[g] = (Float3*)oswin_malloc("mesh->rspecular", sizeof(Float3) * n);
            for (int i = 0; i < n; i++)
            {
                m.transformed[g][i] = -1;
                m.tno[g][i] = (uint8_t)g;
                m.rrgb[g][i] = {0.5f, 0.5f, 0.5f};
                m.rspecular[g][i] = {0, 0, 0};
                m.verticesbuffer[g][i].u1 = m.rtex[g][i].u;
                m.verticesbuffer[g][i].v1 = m.rtex[g][i].v;
            }
        }
    }
    ~TestMesh()
    {
        for (int g = 0; g < MSH_MAXGROUPS; g++)
        {
            if (m.rrgb[g]) oswin_free(m.rrgb[g]);
            if (m.rspecular[g]) oswin_free(m.rspecular[g]);
        }
        MSH_meshfree(&m);
    }
    TestMesh(const TestMesh&) = delete;
    TestMesh& operator=(const TestMesh&) = delete;
};

// A device drawing into a w x h in-memory target, with a z-buffer when asked.
struct TestDevice
{
    std::vector<uint32_t> pixels;
    std::vector<float> depth;
    PVID_Surface target{};
    PVID_Surface zbuffer{};
    Device3D* device = nullptr;
    Viewport3D* viewport = nullptr;

    TestDevice(int w = 16, int h = 16, bool withz = false) : pixels((size_t)w * h), depth((size_t)w * h, 1.0f)
    {
        target.refs = 1;
        target.caps = PVID_SURF_3DDEVICE | PVID_SURF_OFFSCREEN;
        target.width = w;
        target.height = h;
        target.bpp = 32;
        target.pixels = pixels.data();
        if (withz)
        {
            zbuffer.refs = 1;
            zbuffer.caps = PVID_SURF_ZBUFFER;
            zbuffer.width = w;
            zbuffer.height = h;
            zbuffer.depth = depth.data();
            target.attached = &zbuffer;
        }
        PDEV_createdevice(&target, &device);
        PDEV_createviewport(device, &viewport);
        PDEV_ViewportDesc vd{0, 0, w, h, 0.0f, 1.0f};
        PDEV_setviewportdesc(viewport, &vd);
        PDEV_setcurrentviewport(device, viewport);
    }
    ~TestDevice()
    {
        if (viewport) PDEV_releaseviewport(viewport);
        if (device) PDEV_release(device);
    }
    TestDevice(const TestDevice&) = delete;
    TestDevice& operator=(const TestDevice&) = delete;
};
