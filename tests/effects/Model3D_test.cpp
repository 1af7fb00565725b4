// Procedural meshes and the model effect on the recording device: grid layout of cones and sphere bands,
// colour and alpha gradients, buffer resizing (also when a lock fails), the indexed draw, the burst into
// triangles, the rotation helpers, and the model effect's tracks, world matrix and guarded draw.
#include "effects/Billboard.h"
#include "effects/EffectModel.h"
#include "effects/Model3D.h"
#include "effects/VertexMgr.h"
#include "tests/support/effects/EffectFixture.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace Model3D_test {

namespace {

using effecttest::EffectTest;

class Model3DTest : public EffectTest {
  protected:
    std::vector<SModelVertex> Vertices(const C3DModel& model) {
        void* data = nullptr;
        EXPECT_EQ(model.mesh->vertices.buffer->Lock(0, 0, &data, 0), S_OK);
        const auto* v = static_cast<const SModelVertex*>(data);
        std::vector<SModelVertex> out(v, v + model.mesh->vertices.count);
        model.mesh->vertices.buffer->Unlock();
        return out;
    }
    std::vector<uint16_t> Indices(const C3DModel& model) {
        void* data = nullptr;
        EXPECT_EQ(model.mesh->indices.buffer->Lock(0, 0, &data, 0), S_OK);
        const auto* i = static_cast<const uint16_t*>(data);
        std::vector<uint16_t> out(i, i + model.mesh->indices.count);
        model.mesh->indices.buffer->Unlock();
        return out;
    }
    static std::vector<uint32_t> RowAlphas(const std::vector<SModelVertex>& v, uint32_t columns) {
        std::vector<uint32_t> out;
        for (size_t i = 0; i < v.size(); i += columns)
            out.push_back(v[i].color >> 24);
        return out;
    }
};

TEST_F(Model3DTest, ConeIsOneRingOfQuadsWithASeamColumn) {
    C3DModel model;
    ASSERT_TRUE(model.CreateCone(32, 0.5f, 1.0f));
    ASSERT_NE(model.mesh, nullptr);
    EXPECT_EQ(model.mesh->vertices.count, 66u);
    EXPECT_EQ(model.mesh->indices.count, 192u);
    EXPECT_TRUE(device().Called("CreateVertexBuffer(1584, 0, 322, 0)")) << "default pool, FVF 0x142";
    EXPECT_TRUE(device().Called("CreateIndexBuffer(384, 0, 101, 0)"));
    const std::vector<SModelVertex> v = Vertices(model);
    EXPECT_NEAR(v[0].x, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(v[0].y, 1.0f);
    EXPECT_FLOAT_EQ(v[0].z, -0.5f);
    EXPECT_FLOAT_EQ(v[0].u, 0.0f);
    EXPECT_NEAR(v[32].x, v[0].x, 1e-6f);
    EXPECT_NEAR(v[32].z, v[0].z, 1e-6f);
    EXPECT_FLOAT_EQ(v[32].u, 1.0f);
    EXPECT_FLOAT_EQ(v[33].y, 0.0f);
    EXPECT_FLOAT_EQ(v[33].z, -1.0f) << "the bottom row on radius 1";
    EXPECT_FLOAT_EQ(v[33].v, 1.0f);
    for (const SModelVertex& each : v)
        EXPECT_EQ(each.color, 0xFFFFFFFFu);
    // Two triangles per quad: a, a + 1, b, a + 1, b + 1, b.
    const std::vector<uint16_t> i = Indices(model);
    EXPECT_EQ(std::vector<uint16_t>(i.begin(), i.begin() + 12),
              (std::vector<uint16_t>{0, 1, 33, 1, 34, 33, 1, 2, 34, 2, 35, 34}));
}

// A cone has its own shape and colour whatever cone was made before it: one of the same shape, or one that
// differs from it only in its segments, a radius (by as little as one bit) or its colour.
TEST_F(Model3DTest, EachConeHasItsOwnShapeAndColourWhateverConeCameBefore) {
    struct Shape {
        uint32_t segments;
        float top, bottom;
        D3DCOLOR color;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Shape shapes[] = {{12, 0.12f, 1, 0x32000000},
                            {12, 0.12f, 1, 0x06000000},
                            {12, 0.12f, 2, 0x32000000},
                            {16, 0.12f, 1, 0x32000000},
                            {12, 0.5f, 1, 0x32000000},
                            {12, 0.0f, 1, 0x32000000},
                            {12, std::nextafter(0.12f, 1.0f), 1, 0x32000000},
                            {4, 1, 0.5f, 0xFFFFFFFF},
                            {4, 1, std::nextafter(0.5f, 1.0f), 0xFFFFFFFF},
                            {4, nan, 1, 0xFFFFFFFF}};
    auto build = [&](const Shape& s) {
        C3DModel model;
        model.color = s.color;
        EXPECT_TRUE(model.CreateCone(s.segments, s.top, s.bottom));
        return Vertices(model);
    };
    auto same = [](const std::vector<SModelVertex>& a, const std::vector<SModelVertex>& b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(SModelVertex)) == 0;
    };
    // Each shape's own vertices, made right after a cone unlike any of the table's.
    std::vector<std::vector<SModelVertex>> own;
    for (const Shape& s : shapes) {
        build({3, 7.0f, 9.0f, 0});
        own.push_back(build(s));
    }
    for (size_t a = 0; a < std::size(shapes); ++a)
        for (size_t b = 0; b < std::size(shapes); ++b) {
            SCOPED_TRACE("shape " + std::to_string(b) + " after shape " + std::to_string(a));
            if (a != b) {
                EXPECT_FALSE(same(own[a], own[b])) << "the table's shapes differ";
            }
            build(shapes[a]);
            EXPECT_TRUE(same(build(shapes[b]), own[b]));
        }
}

TEST_F(Model3DTest, SphereBandRowsRunFromPoleToPoleAndTheEquatorIsMirrored) {
    C3DModel model;
    ASSERT_TRUE(model.CreateSphere(4, 2, 0.0f, kEffectPi));
    const std::vector<SModelVertex> v = Vertices(model);
    ASSERT_EQ(v.size(), 15u);
    EXPECT_NEAR(v[0].y, 1.0f, 1e-6f);
    EXPECT_NEAR(v[5].y, 0.0f, 1e-6f);
    EXPECT_NEAR(v[10].y, -1.0f, 1e-6f);
    // Ring factor cos(pi) = -1 on the middle row: the point at angle -pi/2 lands on +z.
    EXPECT_NEAR(v[5].x, 0.0f, 1e-6f);
    EXPECT_NEAR(v[5].z, 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(v[5].v, 0.5f);
    EXPECT_FLOAT_EQ(v[6].u, 0.25f);
}

TEST_F(Model3DTest, GradientsWriteRowsAlongTheCurve) {
    C3DModel model;
    ASSERT_TRUE(model.CreateSphere(2, 2, 0.0f, kEffectPi));
    ASSERT_TRUE(model.SetColorGradient(1, 0.5f, 0, 1, 0, 0, 1, 0.5f, nullptr));
    std::vector<SModelVertex> v = Vertices(model);
    EXPECT_EQ(v[0].color, 0xFFFF8000u) << "0.5 rounds to 128";
    EXPECT_EQ(v[3].color, 0xBF804080u);
    EXPECT_EQ(v[8].color, 0x800000FFu);
    EXPECT_EQ(model.color, 0xFFFF8000u);

    // 255 to 0 over three rows: the middle row's -127.5 truncates toward zero.
    ASSERT_TRUE(model.SetAlphaGradient(255, 0, &EaseLinear));
    v = Vertices(model);
    EXPECT_EQ(RowAlphas(v, 3), (std::vector<uint32_t>{255, 128, 0}));
    EXPECT_EQ(v[3].color & 0xFFFFFF, 0x804080u) << "colour bytes kept";
    EXPECT_EQ(model.color, 0xFFFF8000u) << "the model's colour is not changed by an alpha gradient";
    ASSERT_TRUE(model.SetAlphaGradient(-40, 400, &EaseLinear));
    EXPECT_EQ(RowAlphas(Vertices(model), 3), (std::vector<uint32_t>{0, 180, 255})) << "clamped";

    // Equal ends give one colour whatever the curve.
    ASSERT_TRUE(model.SetColorGradient(0.2f, 0.4f, 0.6f, 0.8f, 0.2f, 0.4f, 0.6f, 0.8f, &EaseSqrt));
    for (const SModelVertex& each : Vertices(model))
        EXPECT_EQ(each.color, Vertices(model)[0].color);

    // A lock failure changes nothing.
    device().bufferLockResult = D3DERR_INVALIDCALL;
    EXPECT_FALSE(model.SetAlphaGradient(0, 0, nullptr));
    EXPECT_FALSE(model.SetUniformColor(0));
    device().bufferLockResult = D3D_OK;
    EXPECT_EQ(Vertices(model)[0].color >> 24, 204u);
}

TEST_F(Model3DTest, ResizeCarriesDataOverAndKeepsTheOldBuffersWhenItCannot) {
    C3DModel model;
    ASSERT_TRUE(model.CreateCone(4, 1, 1));
    IDirect3DVertexBuffer9* before = model.mesh->vertices.buffer;
    const std::vector<SModelVertex> old = Vertices(model);

    device().bufferLockResult = D3DERR_INVALIDCALL;
    EXPECT_FALSE(model.mesh->Resize(20, 60));
    device().bufferLockResult = D3D_OK;
    EXPECT_EQ(model.mesh->vertices.buffer, before);
    EXPECT_EQ(model.mesh->vertices.count, 10u);

    device().Fail("CreateVertexBuffer", D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_FALSE(model.mesh->Resize(20, 60));
    device().Fail("CreateVertexBuffer", D3D_OK);
    EXPECT_EQ(model.mesh->vertices.count, 10u);

    EXPECT_FALSE(model.mesh->Resize(65537, 6));
    EXPECT_TRUE(log.contains("65537 vertices")) << log.text();
    EXPECT_EQ(model.mesh->vertices.count, 10u);

    ASSERT_TRUE(model.mesh->Resize(20, 24));
    EXPECT_NE(model.mesh->vertices.buffer, before);
    const std::vector<SModelVertex> grown = Vertices(model);
    ASSERT_EQ(grown.size(), 20u);
    for (size_t i = 0; i < old.size(); ++i)
        EXPECT_EQ(std::memcmp(&grown[i], &old[i], sizeof old[i]), 0) << i;
    ASSERT_TRUE(model.mesh->Resize(0, 0));
    EXPECT_EQ(model.mesh->vertices.buffer, nullptr);
    EXPECT_EQ(model.mesh->indices.count, 0u);
    // A grid past 16-bit indices is refused before anything is made.
    EXPECT_FALSE(model.Create(256, 256));
}

TEST_F(Model3DTest, DrawBindsTheBuffersAndDrawsIndexedWithoutLighting) {
    C3DModel model;
    ASSERT_TRUE(model.CreateCone(8, 1, 1));
    device().renderStates[D3DRS_LIGHTING] = TRUE;
    device().ClearCalls();
    ASSERT_TRUE(model.Draw());
    std::vector<std::string> calls =
        CallsOf({"SetIndices", "SetStreamSource", "SetFVF", "DrawIndexedPrimitive", "SetRenderState(137"});
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0], "SetRenderState(137, 0)");
    EXPECT_EQ(calls[1].rfind("SetIndices(", 0), 0u);
    EXPECT_EQ(calls[2].substr(calls[2].size() - 8), ", 0, 24)") << calls[2];
    EXPECT_EQ(calls[3], "SetFVF(322)");
    EXPECT_EQ(calls[4], "DrawIndexedPrimitive(4, 0, 0, 18, 0, 16)");
    EXPECT_EQ(calls[5], "SetRenderState(137, 1)");
    device().Fail("SetStreamSource", D3DERR_INVALIDCALL);
    EXPECT_FALSE(model.Draw());
    EXPECT_EQ(device().Count("DrawIndexedPrimitive"), 1u) << "a failing call ends the draw";
}

TEST_F(Model3DTest, ShatterSendsEveryTriangleFlyingAwayFromTheCentre) {
    C3DModel model;
    ASSERT_TRUE(model.CreateCone(2, 1, 1));
    ASSERT_TRUE(model.Shatter(u"missing", 5, nullptr, nullptr, 3.0f, 1.0));
    CVertexMgr* manager = CVertexMgr::ForLayer(5);
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->LiveCount(), 4u);
    const D3DXVECTOR3 centre(0, 0.5f, 0);
    for (CBillboard* b : manager->primitives) {
        auto* t = dynamic_cast<CTriangle*>(b);
        ASSERT_NE(t, nullptr);
        EXPECT_GE(t->duration, 0.7);
        EXPECT_LT(t->duration, 1.3);
        const D3DXVECTOR3 out = t->initial.position - centre;
        EXPECT_GT(D3DXVec3Dot(&out, &t->positionTrack.a), 0.0f) << "flies outward";
        const float speed = D3DXVec3Length(&t->positionTrack.a);
        EXPECT_GE(speed, 0.7f * 3.0f - 1e-4f);
        EXPECT_LE(speed, 1.3f * 3.0f + 1e-4f);
        // The corners around the triangle's centre add up to nothing.
        const D3DXVECTOR3 sum = t->points[0] + t->points[1] + t->points[2];
        EXPECT_NEAR(D3DXVec3Length(&sum), 0.0f, 1e-5f);
        EXPECT_EQ(t->alphaTrack.func, &TrackFadeEnvelope);
        EXPECT_FLOAT_EQ(t->alphaTrack.b, 0.7f);
    }
    EXPECT_EQ(model.mesh->vertices.count, 6u) << "the model itself stays";
}

TEST_F(Model3DTest, RotationBetweenDirections) {
    struct Case {
        D3DXVECTOR3 a, b;
        float angle;
    };
    const Case cases[] = {
        {{1, 0, 0}, {1, 0, 0}, 0.0f},
        {{1, 0, 0}, {-1, 0, 0}, kEffectPi},
        {{0, 1, 0}, {0, -1, 0}, kEffectPi},
        {{1, 0, 0}, {0, 1, 0}, kEffectHalfPi},
        {{1, 0, 0}, {-0.70710677f, 0.70710677f, 0}, 3 * kEffectPi / 4},
    };
    for (const Case& c : cases) {
        D3DXVECTOR3 axis;
        float angle = -1;
        MatrixRotationAxisBetween(&axis, &angle, &c.a, &c.b);
        EXPECT_NEAR(angle, c.angle, 1e-5f);
        EXPECT_GT(D3DXVec3Length(&axis), 1e-6f);
        EXPECT_NEAR(D3DXVec3Dot(&axis, &c.a), 0.0f, 1e-6f) << "the axis stands across a";
        // Turning a by the angle about the axis lands on b.
        D3DXMATRIX m;
        D3DXMatrixRotationAxis(&m, &axis, angle);
        D3DXVECTOR3 turned;
        D3DXVec3TransformNormal(&turned, &c.a, &m);
        EXPECT_NEAR(turned.x, c.b.x, 1e-5f);
        EXPECT_NEAR(turned.y, c.b.y, 1e-5f);
        EXPECT_NEAR(turned.z, c.b.z, 1e-5f);
    }
    // Align: +z onto +x, then the carried up (still +y) onto +z.
    const D3DXVECTOR3 z(0, 0, 1), y(0, 1, 0), x(1, 0, 0);
    D3DXMATRIX m;
    MatrixRotationAlign(&m, &z, &y, &x, &z);
    D3DXVECTOR3 p;
    D3DXVec3TransformNormal(&p, &y, &m);
    EXPECT_NEAR(p.z, 1.0f, 1e-5f);
    D3DXVec3TransformNormal(&p, &z, &m);
    EXPECT_NEAR(p.x, 1.0f, 1e-5f);
}

// ---- CEffectModel ----

SModelParam Param(D3DCOLOR top, D3DCOLOR bottom) {
    SModelParam p;
    p.position = D3DXVECTOR3(0, 0, 10);
    p.topColor = top;
    p.bottomColor = bottom;
    return p;
}

TEST_F(Model3DTest, ModelEffectFinishesAtItsDurationOrAsItsCallbackSays) {
    const SModelParam p = Param(0xFFFFFFFF, 0xFFFFFFFF);
    auto* e = new CEffectModel(1.0, &p, 5);
    EXPECT_EQ(e->layer, 5);
    EXPECT_EQ(e->timeGroup, kEffectGroupNormal);
    EXPECT_EQ(e->drawMask, 1);
    ASSERT_TRUE(e->model.CreateCone(8, 1, 1));
    e->time = 0.999;
    EXPECT_TRUE(e->Update(0.1));
    e->time = 1.0;
    EXPECT_FALSE(e->Update(0.1));
    int asked = 0;
    e->finish = [&](CEffectModel*) { return ++asked < 2; };
    EXPECT_TRUE(e->Update(0.1));
    EXPECT_FALSE(e->Update(0.1));
    EXPECT_EQ(asked, 2);
    delete e;
}

TEST_F(Model3DTest, ModelEffectTracksRewriteVertexColoursOnlyWhenThePackedValueChanges) {
    const SModelParam p = Param(0xFFFF0000, 0x80FF0000);
    auto* e = new CEffectModel(1.0, &p, 5);
    ASSERT_TRUE(e->model.CreateCone(4, 1, 1));
    EXPECT_EQ(e->model.color, 0xFFFF0000u);
    // The alpha factor falls from 1 to 0 over the duration: 0.5 at half time gives 127 and 64.
    e->alphaTrack.func = &TrackLerpFloat;
    e->alphaTrack.a = 0.0f;
    e->time = 0.5;
    ASSERT_TRUE(e->Update(0.5));
    EXPECT_EQ(RowAlphas(Vertices(e->model), 5), (std::vector<uint32_t>{127, 64}));
    EXPECT_EQ(e->topColor >> 24, 127u);
    EXPECT_EQ(e->bottomColor >> 24, 64u);

    // Nothing changes: no lock is taken.
    device().bufferLockResult = D3DERR_INVALIDCALL;
    ASSERT_TRUE(e->Update(0.0));
    device().bufferLockResult = D3D_OK;

    delete e;

    // Equal packed colours are written in one pass into every vertex and the model's colour.
    const SModelParam red = Param(0xFFFF0000, 0xFFFF0000);
    e = new CEffectModel(1.0, &red, 5);
    ASSERT_TRUE(e->model.CreateCone(4, 1, 1));
    e->topColorTrack.func = &TrackLerpColor;
    e->topColorTrack.a = D3DXVECTOR4(0, 0, 1, 1);
    e->bottomColorTrack.func = &TrackLerpColor;
    e->bottomColorTrack.a = D3DXVECTOR4(0, 0, 1, 1);
    e->time = 0.99999;
    ASSERT_TRUE(e->Update(0.1));
    for (const SModelVertex& v : Vertices(e->model))
        EXPECT_EQ(v.color, e->topColor);
    EXPECT_EQ(e->model.color, e->topColor);
    EXPECT_EQ(e->topColor & 0xFF, 254u) << "truncated, not rounded";
    delete e;
}

TEST_F(Model3DTest, ModelEffectDrawsWithItsGuardsAndClipPlane) {
    SModelParam p = Param(0xFFFFFFFF, 0xFFFFFFFF);
    p.uv = D3DXVECTOR4(0.25f, 0.5f, 0.75f, 1.0f);
    p.scale = D3DXVECTOR3(2, 2, 2);
    auto* e = new CEffectModel(1.0, &p, 5);
    ASSERT_TRUE(e->model.CreateCone(4, 1, 1));
    e->clipEnable = true;
    e->cullBack = true;
    e->depthTest = false;
    e->addressMode = D3DTADDRESS_CLAMP;
    device().renderStates[D3DRS_ZENABLE] = D3DZB_TRUE;
    device().ClearCalls();
    ASSERT_TRUE(e->Draw());
    const D3DMATRIX& t = device().transforms[D3DTS_TEXTURE0];
    EXPECT_FLOAT_EQ(t._11, 0.5f);
    EXPECT_FLOAT_EQ(t._22, 0.5f);
    EXPECT_FLOAT_EQ(t._31, 0.25f) << "translation in the third row";
    EXPECT_FLOAT_EQ(t._32, 0.5f);
    const D3DMATRIX& w = device().transforms[D3DTS_WORLD];
    EXPECT_FLOAT_EQ(w._11, 2.0f);
    EXPECT_FLOAT_EQ(w._43, 10.0f);
    EXPECT_EQ(app()->world._43, 10.0f) << "the cached world follows";
    EXPECT_TRUE(device().Called("SetClipPlane(0)"));
    EXPECT_TRUE(device().Called("SetRenderState(152, 1)"));
    EXPECT_TRUE(device().Called("SetTextureStageState(0, 24, 2)"));
    EXPECT_TRUE(device().Called("SetRenderState(22, 3)"));
    EXPECT_TRUE(device().Called("SetSamplerState(0, 1, 3)"));
    EXPECT_EQ(device().Count("DrawIndexedPrimitive("), 1u);
    // Every state is put back.
    EXPECT_EQ(device().renderStates[D3DRS_CLIPPLANEENABLE], 0u);
    EXPECT_EQ(device().renderStates[D3DRS_ZENABLE], (DWORD)D3DZB_TRUE);
    EXPECT_EQ((device().stageStates[{0, D3DTSS_TEXTURETRANSFORMFLAGS}]), (DWORD)D3DTTFF_DISABLE);
    delete e;
}

// An effect of the draw pass that is not a model: the depth test and clip plane it finds when it draws.
struct StatesSeenAtDraw : CEffect {
    explicit StatesSeenAtDraw(testsupport::FakeDevice& d)
        : CEffect(3, kEffectGroupNormal, 1, 0.0, 5), device(d) {}
    bool Update(double) override { return true; }
    bool Draw() override {
        depth = device.renderStates[D3DRS_ZENABLE];
        clip = device.renderStates[D3DRS_CLIPPLANEENABLE];
        return true;
    }
    testsupport::FakeDevice& device;
    DWORD depth = 99, clip = 99;
};

// Models that follow one another in the draw pass set a state only when it changes and put the states back
// when the run ends: before another kind of effect draws and at the end of the pass. A model without a clip
// plane after one with it draws with the plane off.
TEST_F(Model3DTest, ModelsInARowShareTheirStatesUntilAnotherEffectDraws) {
    const SModelParam p = Param(0xFFFFFFFF, 0xFFFFFFFF);
    auto model = [&p](bool clip, bool depth) {
        auto* e = new CEffectModel(1.0, &p, 3);
        EXPECT_TRUE(e->model.CreateCone(4, 1, 1));
        e->clipEnable = clip;
        e->depthTest = depth;
        return e;
    };
    model(true, false);
    model(false, false);
    auto* probe = new StatesSeenAtDraw(device());
    model(false, true);
    device().renderStates[D3DRS_ZENABLE] = D3DZB_TRUE;
    device().renderStates[D3DRS_CLIPPLANEENABLE] = 0;
    device().renderStates[D3DRS_LIGHTING] = TRUE;
    CEffect::UpdateAll(0.1);
    device().ClearCalls();
    CEffect::DrawLayer(3, -1);
    EXPECT_EQ(CallsOf({"SetRenderState(7,", "SetRenderState(152,", "DrawIndexedPrimitive", "SetClipPlane"}),
              (std::vector<std::string>{"SetRenderState(7, 0)", "SetClipPlane(0)", "SetRenderState(152, 1)",
                                        "DrawIndexedPrimitive(4, 0, 0, 10, 0, 8)", "SetRenderState(152, 0)",
                                        "DrawIndexedPrimitive(4, 0, 0, 10, 0, 8)", "SetRenderState(7, 1)",
                                        "DrawIndexedPrimitive(4, 0, 0, 10, 0, 8)"}));
    EXPECT_EQ(probe->depth, (DWORD)D3DZB_TRUE) << "the run ends before another effect draws";
    EXPECT_EQ(probe->clip, 0u);
    EXPECT_EQ(device().renderStates[D3DRS_ZENABLE], (DWORD)D3DZB_TRUE);
    EXPECT_EQ(device().renderStates[D3DRS_CLIPPLANEENABLE], 0u);
    EXPECT_EQ(device().renderStates[D3DRS_LIGHTING], (DWORD)TRUE) << "put back at the end of the pass";
    EXPECT_EQ((device().stageStates[{0, D3DTSS_TEXTURETRANSFORMFLAGS}]), (DWORD)D3DTTFF_DISABLE);
    EXPECT_EQ(device().Count("SetRenderState(137,"), 4u) << "lighting: off, back, off, back";
}

// Models in a row of the draw pass, whatever states the one before them drew with, draw with their own
// culling, depth test, clip plane, texture addressing and lighting (off, or the scene's for a mesh with
// normals), also where a model before them left all of them as they want them; a model without a mesh draws
// nothing and sets no lighting; another effect between two models ends the run and the next model sets its
// states again. Each row of the table is a sequence of models (one letter each, '|' a non-model effect).
TEST_F(Model3DTest, EachModelOfARunDrawsWithItsOwnStates) {
    struct Look {
        bool cull, depth, clip;
        int32_t address;
        bool lit = false, meshless = false;
    };
    auto look = [](char c) {
        switch (c) {
        case 'B':
            return Look{true, true, false, D3DTADDRESS_WRAP};
        case 'C':
            return Look{false, false, false, D3DTADDRESS_WRAP};
        case 'D':
            return Look{false, true, false, D3DTADDRESS_CLAMP};
        case 'E':
            return Look{true, false, false, D3DTADDRESS_MIRROR};
        case 'K':
            return Look{false, true, true, D3DTADDRESS_WRAP};
        case 'L':
            return Look{false, true, false, D3DTADDRESS_WRAP, true};
        case 'N':
            return Look{false, true, false, D3DTADDRESS_WRAP, false, true};
        default:
            return Look{false, true, false, D3DTADDRESS_WRAP};
        }
    };
    const SModelParam p = Param(0xFFFFFFFF, 0xFFFFFFFF);
    for (const char* row : {"AAAA", "AADAA", "ACCA", "ABBA", "AEAE", "AKA", "KAK", "A|A", "D|DD", "A|E|A",
                            "ALLA", "LAL", "NA", "ANA"}) {
        SCOPED_TRACE(row);
        CEffect::ClearAll();
        std::vector<Look> drawn;
        for (const char* c = row; *c; ++c) {
            if (*c == '|') {
                new StatesSeenAtDraw(device());
                continue;
            }
            const Look l = look(*c);
            auto* e = new CEffectModel(1.0, &p, 3);
            if (!l.meshless) {
                ASSERT_TRUE(e->model.CreateCone(4, 1, 1));
                if (l.lit)
                    e->model.mesh->vertices.format |= D3DFVF_NORMAL;
            }
            e->cullBack = l.cull;
            e->depthTest = l.depth;
            e->clipEnable = l.clip;
            e->addressMode = l.address;
            if (!l.meshless)
                drawn.push_back(l);
        }
        device().renderStates[D3DRS_CULLMODE] = D3DCULL_CW;
        device().renderStates[D3DRS_ZENABLE] = D3DZB_TRUE;
        device().renderStates[D3DRS_CLIPPLANEENABLE] = 0;
        device().renderStates[D3DRS_LIGHTING] = TRUE;
        device().samplerStates[{0, D3DSAMP_ADDRESSU}] = D3DTADDRESS_WRAP;
        device().samplerStates[{0, D3DSAMP_ADDRESSV}] = D3DTADDRESS_WRAP;
        device().stageStates[{0, D3DTSS_TEXTURETRANSFORMFLAGS}] = D3DTTFF_DISABLE;
        CEffect::UpdateAll(0.1);
        device().ClearCalls();
        CEffect::DrawLayer(3, -1);

        // The states in force at each draw, replayed from the calls.
        std::map<std::string, DWORD> now = {{"SetRenderState(22, ", D3DCULL_CW},
                                            {"SetRenderState(7, ", D3DZB_TRUE},
                                            {"SetRenderState(152, ", 0},
                                            {"SetRenderState(137, ", TRUE},
                                            {"SetSamplerState(0, 1, ", D3DTADDRESS_WRAP},
                                            {"SetSamplerState(0, 2, ", D3DTADDRESS_WRAP},
                                            {"SetTextureStageState(0, 24, ", D3DTTFF_DISABLE}};
        size_t draws = 0;
        for (const std::string& call : device().calls) {
            for (auto& [prefix, value] : now)
                if (call.rfind(prefix, 0) == 0)
                    value = (DWORD)std::stoul(call.substr(prefix.size()));
            if (call.rfind("DrawIndexedPrimitive(", 0) != 0)
                continue;
            ASSERT_LT(draws, drawn.size());
            const Look& l = drawn[draws++];
            SCOPED_TRACE("draw " + std::to_string(draws));
            EXPECT_EQ(now["SetRenderState(22, "], (DWORD)(l.cull ? D3DCULL_CCW : D3DCULL_NONE));
            EXPECT_EQ(now["SetRenderState(7, "], (DWORD)(l.depth ? TRUE : FALSE));
            EXPECT_EQ(now["SetRenderState(152, "], l.clip ? 1u : 0u);
            EXPECT_EQ(now["SetRenderState(137, "], l.lit ? 1u : 0u);
            EXPECT_EQ(now["SetSamplerState(0, 1, "], (DWORD)l.address);
            EXPECT_EQ(now["SetSamplerState(0, 2, "], (DWORD)l.address);
            EXPECT_EQ(now["SetTextureStageState(0, 24, "], (DWORD)D3DTTFF_COUNT2);
        }
        EXPECT_EQ(draws, drawn.size());
        EXPECT_EQ(device().renderStates[D3DRS_CULLMODE], (DWORD)D3DCULL_CW) << "put back after the pass";
        EXPECT_EQ(device().renderStates[D3DRS_ZENABLE], (DWORD)D3DZB_TRUE);
        EXPECT_EQ(device().renderStates[D3DRS_CLIPPLANEENABLE], 0u);
        EXPECT_EQ(device().renderStates[D3DRS_LIGHTING], (DWORD)TRUE);
        EXPECT_EQ((device().samplerStates[{0, D3DSAMP_ADDRESSU}]), (DWORD)D3DTADDRESS_WRAP);
        EXPECT_EQ((device().stageStates[{0, D3DTSS_TEXTURETRANSFORMFLAGS}]), (DWORD)D3DTTFF_DISABLE);
    }
}

// An effect of the draw pass that is not a model and draws with a texture, texture matrix and vertex format
// of its own.
struct OwnTextureAtDraw : CEffect {
    OwnTextureAtDraw(testsupport::FakeDevice& d, IDirect3DBaseTexture9* t)
        : CEffect(3, kEffectGroupNormal, 1, 0.0, 5), device(d), texture(t) {}
    bool Update(double) override { return true; }
    bool Draw() override {
        D3DXMATRIX m;
        D3DXMatrixScaling(&m, 2, 2, 1);
        device.calls.push_back("other{");
        device.SetTransform(D3DTS_TEXTURE0, &m);
        device.SetTexture(0, texture);
        device.SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        device.calls.push_back("other}");
        return true;
    }
    testsupport::FakeDevice& device;
    IDirect3DBaseTexture9* texture;
};

// Each model of a run draws with its own texture window, texture and vertex format, also where the model
// before it set the same ones and it leaves them as they stand; a window differing only in a zero's sign is
// another matrix, another effect between two models leaves its own, and a texture or format the device
// refused is set again (a model whose format is refused does not draw). Each row is a sequence of models
// (one letter each, '|' another effect that sets its own), how many times the pass sets a texture window and
// a vertex format, and the call the device refuses.
TEST_F(Model3DTest, EachModelOfARunDrawsWithItsOwnTextureWindowTextureAndFormat) {
    D3DTexture* textures[3] = {};
    for (D3DTexture*& t : textures)
        ASSERT_EQ(D3DTexture::CreateNew(4, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), S_OK);
    struct Look {
        D3DXVECTOR4 uv;
        D3DTexture* texture;
        bool cull = false;
        DWORD format = kModelFVF;
    };
    auto look = [&](char c) {
        switch (c) {
        case 'B':
            return Look{{0, 0, 4, 1}, textures[1]};
        case 'C':
            return Look{{0, 0, 1, 1}, textures[0]};
        case 'N':
            return Look{{0, 0, 4, 1}, nullptr};
        case 'Z':
            return Look{{0, -0.0f, 4, 1}, textures[0]};
        case 'D':
            return Look{{0, 0, 4, 1}, textures[0], true};
        case 'T':
            return Look{{0, 0, 4, 1}, textures[0], false, kModelFVF | D3DFVF_TEX2};
        default:
            return Look{{0, 0, 4, 1}, textures[0]};
        }
    };
    struct Row {
        const char* models;
        size_t windowSets, formatSets;
        const char* refused = nullptr;
    };
    const Row rows[] = {{"AAAA", 1, 1},         {"ABAB", 4, 1}, {"ACCA", 3, 1},  {"ANNA", 3, 1},
                        {"AZAZ", 4, 1},         {"A|A", 3, 3},  {"AA|AA", 3, 3}, {"ADDA", 3, 3},
                        {"NNN", 1, 1},          {"ZZ", 1, 1},   {"ATAT", 1, 4},  {"AAA", 3, 1, "SetTexture"},
                        {"AAA", 1, 3, "SetFVF"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.models) + (row.refused ? std::string(" refused ") + row.refused : ""));
        CEffect::ClearAll();
        std::vector<Look> drawn;
        for (const char* c = row.models; *c; ++c) {
            if (*c == '|') {
                new OwnTextureAtDraw(device(), textures[2]->texture());
                continue;
            }
            const Look l = look(*c);
            SModelParam p = Param(0xFFFFFFFF, 0xFFFFFFFF);
            p.uv = l.uv;
            auto* e = new CEffectModel(1.0, &p, 3);
            ASSERT_TRUE(e->model.CreateCone(4, 1, 1));
            e->model.mesh->vertices.format = l.format;
            e->texture.reset(l.texture);
            e->cullBack = l.cull;
            drawn.push_back(l);
        }
        if (row.refused)
            device().Fail(row.refused, E_FAIL);
        CEffect::UpdateAll(0.1);
        device().ClearCalls();
        CEffect::DrawLayer(3, -1);
        if (row.refused)
            device().Fail(row.refused, D3D_OK);

        // Who set the texture window, the texture and the format in force at each draw: the model that drew
        // next after the call (by the replay), or the other effect (-2); nobody yet (-1).
        int windowBy = -1, textureBy = -1, formatBy = -1;
        bool inOther = false;
        size_t draws = 0;
        for (const std::string& call : device().calls) {
            if (call == "other{" || call == "other}")
                inOther = call == "other{";
            if (call.rfind("SetTransform(16)", 0) == 0)
                windowBy = inOther ? -2 : (int)draws;
            if (call.rfind("SetTexture(0,", 0) == 0)
                textureBy = inOther ? -2 : (int)draws;
            if (call.rfind("SetFVF(", 0) == 0)
                formatBy = inOther ? -2 : (int)draws;
            if (call.rfind("DrawIndexedPrimitive(", 0) != 0)
                continue;
            ASSERT_LT(draws, drawn.size());
            const Look& l = drawn[draws];
            SCOPED_TRACE("draw " + std::to_string(++draws));
            ASSERT_GE(windowBy, 0) << "a window of its own kind";
            ASSERT_GE(textureBy, 0) << "a texture of its own kind";
            ASSERT_GE(formatBy, 0) << "a format of its own kind";
            EXPECT_EQ(std::memcmp(&drawn[(size_t)windowBy].uv, &l.uv, sizeof l.uv), 0);
            if (!row.refused) {
                EXPECT_EQ(drawn[(size_t)textureBy].texture, l.texture);
            }
            EXPECT_EQ(drawn[(size_t)formatBy].format, l.format);
        }
        const bool formatRefused = row.refused && std::string(row.refused) == "SetFVF";
        EXPECT_EQ(draws, formatRefused ? 0 : drawn.size());
        EXPECT_EQ(device().Count("SetTransform(16)"), row.windowSets);
        EXPECT_EQ(device().Count("SetFVF("), row.formatSets);
    }
    CEffect::ClearAll();
    for (D3DTexture* t : textures)
        t->Release();
}

TEST_F(Model3DTest, WorldMatrixTiltsTheSpunModelOntoItsAxis) {
    SModelParam p = Param(0xFFFFFFFF, 0xFFFFFFFF);
    p.angle = kEffectHalfPi;
    CEffectModel e(1.0, &p, 5);
    e.tiltToAxis = true;
    e.rotationAxis = D3DXVECTOR3(1, 0, 0);
    D3DXMATRIX m;
    e.BuildWorldMatrix(&m);
    // The model's y axis ends on the rotation axis; its x axis was first spun about y (x -> -z).
    D3DXVECTOR3 y(0, 1, 0), x(1, 0, 0), out;
    D3DXVec3TransformNormal(&out, &y, &m);
    EXPECT_NEAR(out.x, 1.0f, 1e-5f);
    D3DXVec3TransformNormal(&out, &x, &m);
    EXPECT_NEAR(out.z, -1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(m._43, 10.0f);
    // Without the tilt the angle turns about the axis itself.
    e.tiltToAxis = false;
    e.BuildWorldMatrix(&m);
    D3DXVec3TransformNormal(&out, &y, &m);
    EXPECT_NEAR(out.z, 1.0f, 1e-5f);
}

// The world and texture matrices a model draws with are the ones the whole transformation chain gives, bit
// for bit (the pictures depend on it), for ordinary, zero, negative and odd scales and texture windows.
TEST_F(Model3DTest, WorldAndTextureMatricesAreTheTransformationChainsBitForBit) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        D3DXVECTOR3 scale;
        float angle;
        D3DXVECTOR3 position;
        D3DXVECTOR4 uv;
        D3DXVECTOR3 axis = {0.6f, 0.8f, 0};
    };
    const Case cases[] = {
        {{2, 3, 4}, 0.7f, {1, -2, 30}, {0, 0, 1, 1}},
        {{0, 5.5f, 0}, 2.1f, {-0.0f, 0, 12}, {0, 0, 4, 1}},                    // a cone growing from nothing
        {{-1.5f, 2, -0.25f}, -1.2f, {3, 4, 5}, {0.25f, 0.5f, -0.75f, 0.125f}}, // mirrored, reversed window
        {{-0.0f, 1, 1},
         0.3f,
         {0, 0, 0},
         {0, 0.5f, -0.0f, 1}}, // negative zeros: in the scale, across the window
        {{1e30f, 1e-30f, 7}, 3.0f, {1e20f, 0, -5}, {0, -0.0f, 1, 1}}, // extremes
        {{inf, 1, 1}, 0.5f, {0, 0, 1}, {0, 0, inf, 1}},
        {{1, nan, 1}, nan, {nan, 0, 1}, {nan, 0, 1, 1}},
        // Turns by nothing, their quaternions' zeros of either sign: the chain is the scaling moved.
        {{2, 3, 4}, 0.0f, {1, -2, 30}, {0, 0, 1, 1}, {-0.6f, 0.8f, -0.0f}},
        {{0, 5.5f, 0}, -0.0f, {-0.0f, 0, 12}, {0, 0, 4, 1}, {-1, -1, -1}},
        {{-1.5f, 2, -0.25f}, 0.0f, {3, -4, 5}, {0, 0, 1, 1}, {0, -1, 0}},
        {{-0.0f, 1, 1}, -0.0f, {0, 0, 0}, {0, 0, 1, 1}, {1, 0, 0}},
        {{1e-40f, 1e30f, 0}, 0.0f, {1e20f, -0.0f, -5}, {0, 0, 1, 1}, {0, 0, -2}},
        // A turn so small that w rounds to 1 while x, y and z do not vanish: still a turn.
        {{2, 3, 4}, 1e-5f, {1, -2, 30}, {0, 0, 1, 1}, {1, 1, 0}},
        // No turn about the up axis (most cones), and its neighbours in sign: zeros of the other sign in the
        // angle or the axis, an unnormalised up axis, odd scales through the whole chain.
        {{2, 3, 4}, 0.0f, {1, -2, 30}, {0, 0, 4, 1}, {0, 1, 0}},
        {{0, 0, 0}, 0.0f, {-0.0f, 0, 12}, {0, 0, 4, 1}, {0, 1, 0}},
        {{-0.0f, 1, 1}, 0.0f, {0, 0, 0}, {0, 0, 1, 1}, {0, 1, 0}},
        {{inf, 1, -0.0f}, 0.0f, {0, 0, 1}, {0, 0, 1, 1}, {0, 1, 0}},
        {{1, nan, 1}, 0.0f, {0, nan, 1}, {0, 0, 1, 1}, {0, 1, 0}},
        {{-0.0f, 1, 1}, -0.0f, {0, 0, 0}, {0, 0, 1, 1}, {0, 1, 0}},
        {{inf, 1, -0.0f}, 0.0f, {0, 0, 1}, {0, 0, 1, 1}, {-0.0f, 1, 0}},
        {{-0.0f, 2, 1}, 0.0f, {0, 0, 1}, {0, 0, 1, 1}, {0, 1, -0.0f}},
        {{2, 3, 4}, 0.0f, {1, -2, 30}, {0, 0, 1, 1}, {0, 2, 0}},
        {{2, 3, 4}, 0.7f, {1, -2, 30}, {0, 0, 1, 1}, {0, 1, 0}},
        {{2, 3, 4}, 1e-30f, {1, -2, 30}, {0, 0, 1, 1}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SModelParam p = Param(0xFFFFFFFF, 0xFFFFFFFF);
        CEffectModel e(1.0, &p, 5);
        e.scale = c.scale;
        e.angle = c.angle;
        e.position = c.position;
        e.rotationAxis = c.axis;
        e.uv = c.uv;
        ASSERT_TRUE(e.model.CreateCone(4, 1, 1));
        D3DXQUATERNION q;
        D3DXQuaternionRotationAxis(&q, &e.rotationAxis, e.angle);
        D3DXMATRIX world, chain;
        D3DXMatrixTransformation(&chain, nullptr, nullptr, &c.scale, nullptr, &q, &c.position);
        e.BuildWorldMatrix(&world);
        EXPECT_EQ(std::memcmp(&world, &chain, sizeof world), 0)
            << "scale " << c.scale.x << ", " << c.scale.y << ", angle " << c.angle;

        const D3DXVECTOR3 window(c.uv.z - c.uv.x, c.uv.w - c.uv.y, 0), offset(c.uv.x, c.uv.y, 0);
        D3DXMATRIX texture;
        D3DXMatrixTransformation(&texture, nullptr, nullptr, &window, nullptr, nullptr, &offset);
        texture._31 = texture._41, texture._32 = texture._42, texture._33 = texture._43,
        texture._34 = texture._44;
        device().transforms.clear();
        e.Draw();
        ASSERT_EQ(device().transforms.count(D3DTS_TEXTURE0), 1u);
        EXPECT_EQ(std::memcmp(&device().transforms[D3DTS_TEXTURE0], &texture, sizeof texture), 0)
            << "window " << window.x << ", " << window.y;
        EXPECT_EQ(std::memcmp(&device().transforms[D3DTS_WORLD], &chain, sizeof chain), 0);
    }
}

} // namespace

} // namespace Model3D_test
