// Billboards against hand-computed vertices: projection, culling, anchors, rotation, premultiplied colour,
// fog, world-space primitives, triangles, sprite-sheet frames, tracks and afterimages.
#include "effects/Billboard.h"

#include "effects/RenderStateGuard.h"
#include "effects/VertexMgr.h"
#include "tests/support/effects/EffectFixture.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace Billboard_test {

namespace {

using effecttest::EffectTest;

// The camera of the fixture: eye at the origin looking down +z, 90 degrees vertically, 16:9 on 1280 x 720.
// A point (x, y, z) in front lands at X = 640 + 360 x / z, Y = 360 - 360 y / z; one world unit at distance z
// is 360 / z pixels.
class BillboardTest : public EffectTest {
  protected:
    static SBillboardParam Param(D3DXVECTOR3 position, D3DXVECTOR2 size, D3DCOLOR color = 0xFFFFFFFF) {
        return SBillboardParam(0.0f, position, size, color, D3DXVECTOR4(0, 0, 1, 1));
    }
    static std::vector<SScreenVertex> Screen(CBillboard& b) {
        SScreenVertex v[4];
        const int n = b.WriteVertices(v);
        return std::vector<SScreenVertex>(v, v + n);
    }
    void SetRenderState(D3DRENDERSTATETYPE state, DWORD value) { device().renderStates[state] = value; }
    void SetRenderStateFloat(D3DRENDERSTATETYPE state, float value) {
        DWORD bits;
        std::memcpy(&bits, &value, 4);
        device().renderStates[state] = bits;
    }
};

void ExpectCorner(const SScreenVertex& v, float x, float y, float u, float w) {
    EXPECT_NEAR(v.x, x, 1e-3f);
    EXPECT_NEAR(v.y, y, 1e-3f);
    EXPECT_EQ(v.u, u);
    EXPECT_EQ(v.v, w);
}

TEST_F(BillboardTest, ScreenQuadsAreProjectedOnTheProcessor) {
    SBillboardParam p = Param({0, 0, 10}, {2, 1}, 0xC0102030);
    CBillboard b(1.0, &p, 5);
    const auto v = Screen(b);
    ASSERT_EQ(v.size(), 4u);
    ExpectCorner(v[0], 568, 324, 0, 0);
    ExpectCorner(v[1], 712, 324, 1, 0);
    ExpectCorner(v[2], 568, 396, 0, 1);
    ExpectCorner(v[3], 712, 396, 1, 1);
    const float q = 1000.0f / 999.0f;
    for (const SScreenVertex& c : v) {
        EXPECT_NEAR(c.z, q * 9 / 10, 1e-6f);
        EXPECT_NEAR(c.rhw, 0.1f, 1e-7f);
        EXPECT_EQ(c.diffuse, 0xC0102030u);
        EXPECT_EQ(c.specular, 0u) << "no fog captured, no fog factor";
    }
    // Off centre: (5, 5, 10) lands at (640 + 180, 360 - 180).
    b.current.position = D3DXVECTOR3(5, 5, 10);
    b.current.size = D3DXVECTOR2(0, 0);
    ExpectCorner(Screen(b)[0], 820, 180, 0, 0);
    // Behind the camera nothing is written, and the billboard stays alive.
    b.current.position = D3DXVECTOR3(0, 0, -5);
    EXPECT_TRUE(Screen(b).empty());
    EXPECT_FALSE(b.DrawSingle());
}

TEST_F(BillboardTest, AnchorsAndRotationMoveTheCorners) {
    SBillboardParam p = Param({0, 0, 10}, {2, 1});
    p.anchor = D3DXVECTOR2(-1, -1);
    CBillboard b(1.0, &p, 5);
    auto v = Screen(b);
    ExpectCorner(v[0], 640, 360, 0, 0); // from the position 2w right and 2h down
    ExpectCorner(v[3], 784, 432, 1, 1);
    b.current.anchor = D3DXVECTOR2(0, 0);
    b.current.rotation = kEffectHalfPi;
    v = Screen(b);
    // (dx, dy) turns to (-dy, dx): the top-left offset (-72, -36) becomes (36, -72).
    EXPECT_NEAR(v[0].x, 676, 1e-3f);
    EXPECT_NEAR(v[0].y, 288, 1e-3f);
    EXPECT_NEAR(v[3].x, 604, 1e-3f);
    EXPECT_NEAR(v[3].y, 432, 1e-3f);
    float rect[4];
    b.GetScreenRect(rect);
    EXPECT_EQ(std::vector<float>(rect, rect + 4), (std::vector<float>{-2, 1, 2, -1}));
}

TEST_F(BillboardTest, LayerSixPremultipliesAndFogGoesIntoTheSpecularAlpha) {
    SBillboardParam p = Param({0, 0, 15}, {1, 1}, 0x80FF8040);
    CBillboard premultiplied(1.0, &p, 6);
    EXPECT_EQ(Screen(premultiplied)[0].diffuse, 0x80804020u);
    // Range fog, vertex mode LINEAR 10..20: at distance 15 the factor is 0.5, alpha 127.
    SetRenderState(D3DRS_FOGENABLE, TRUE);
    SetRenderState(D3DRS_RANGEFOGENABLE, TRUE);
    SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    SetRenderStateFloat(D3DRS_FOGSTART, 10);
    SetRenderStateFloat(D3DRS_FOGEND, 20);
    SetRenderState(D3DRS_FOGCOLOR, 0xFF808080);
    CEffectView::Get()->Update();
    CBillboard fogged(1.0, &p, 5);
    EXPECT_EQ(Screen(fogged)[0].specular, 0x7F000000u);
    EXPECT_EQ(CEffectView::Get()->fog.modeState, D3DRS_FOGVERTEXMODE);
}

TEST(EffectFog, FactorsOfTheThreeModes) {
    SEffectFog fog;
    fog.enabled = 1;
    fog.mode = D3DFOG_LINEAR;
    fog.densityOrStart = 10;
    fog.end = 20;
    EXPECT_EQ(CEffectView::FogFactor(fog, 15, 0x00123456), 0x7F123456u);
    EXPECT_EQ(CEffectView::FogFactor(fog, 5, 0), 0xFF000000u);  // clamped to 1
    EXPECT_EQ(CEffectView::FogFactor(fog, 25, 0), 0x00000000u); // clamped to 0
    fog.mode = D3DFOG_EXP;
    fog.densityOrStart = 0.1f;
    EXPECT_EQ(CEffectView::FogFactor(fog, 10, 0) >> 24, (uint32_t)(std::exp(-1.0f) * 255.0f)); // 93
    fog.mode = D3DFOG_EXP2;
    EXPECT_EQ(CEffectView::FogFactor(fog, 10, 0) >> 24, (uint32_t)(std::exp(-1.0f) * 255.0f));
    EXPECT_EQ(CEffectView::FogFactor(fog, 20, 0) >> 24, (uint32_t)(std::exp(-4.0f) * 255.0f)); // 4
    fog.mode = D3DFOG_NONE;
    EXPECT_EQ(CEffectView::FogFactor(fog, 10, 0x11223344), 0x11223344u);
}

TEST_F(BillboardTest, PlanesAreSizedInPixels) {
    SBillboardParam p = Param({100, 50, 0.25f}, {10, 5});
    C2DPlane plane(1.0, &p, 5);
    auto v = Screen(plane);
    ExpectCorner(v[0], 90, 45, 0, 0);
    ExpectCorner(v[3], 110, 55, 1, 1);
    EXPECT_EQ(v[0].z, 0.25f);
    EXPECT_EQ(v[0].rhw, 1.0f);
    // Projected, the position is projected but the size stays in pixels.
    plane.projected = 1;
    plane.current.position = D3DXVECTOR3(5, 5, 10);
    v = Screen(plane);
    ExpectCorner(v[0], 810, 175, 0, 0);
    EXPECT_EQ(v[0].rhw, 1.0f);
}

TEST_F(BillboardTest, PrimitivesStayInWorldSpace) {
    SBillboardParam p = Param({1, 2, 3}, {1, 1}, 0x80FF8040);
    const D3DXVECTOR3 up(0, 1, 0);
    CPrimitive prim(&p, 6, false, &up, 0, 1.0);
    EXPECT_EQ(prim.GetFVF(), 450u);
    EXPECT_EQ(prim.GetStride(), 28u);
    SWorldVertex v[4];
    ASSERT_EQ(prim.WriteVertices(v), 4);
    const float expected[4][3] = {{0, 3, 3}, {2, 3, 3}, {0, 1, 3}, {2, 1, 3}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(D3DXVECTOR3(v[i].x, v[i].y, v[i].z),
                  D3DXVECTOR3(expected[i][0], expected[i][1], expected[i][2]));
        EXPECT_EQ(v[i].diffuse, 0x80804020u); // layer 6 premultiplies here too
        EXPECT_EQ(v[i].specular, 0u);
    }
    // Anchor (-1, -1) extends from the position along +x and down along -y.
    prim.current.anchor = D3DXVECTOR2(-1, -1);
    prim.WriteVertices(v);
    EXPECT_EQ(D3DXVECTOR3(v[3].x, v[3].y, v[3].z), D3DXVECTOR3(3, 0, 3));
}

// The vertices a primitive writes are its corners through Placement() by D3DXVec3TransformCoord, bit for bit:
// turned, on an axis, facing the camera, with anchors, signed zeros, infinities and NaN.
TEST_F(BillboardTest, PrimitiveVerticesAreTheCornersThroughThePlacementBitForBit) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        D3DXVECTOR3 position;
        D3DXVECTOR2 size, anchor;
        float rotation;
        bool axisFlag, faceCamera;
        D3DXVECTOR3 axis;
    };
    const Case cases[] = {
        {{1, 2, 3}, {1, 1}, {0, 0}, 0, false, false, {0, 1, 0}},
        {{-0.0f, 0, -0.0f}, {-0.0f, 0.0f}, {0, 0}, 0, false, false, {0, 1, 0}},
        {{0.3f, -7.1f, 19.5f}, {2.5f, 0.75f}, {0.4f, -1}, 1.3f, false, false, {0.2f, 1, -0.4f}},
        {{5, 1, 40}, {0.1f, 3}, {-1, 1}, -2.9f, true, false, {1, 0.5f, 0}},
        {{-4, 0, 12}, {1, 2}, {0, 0}, 0, true, false, {0, -1, 0}},
        {{2, -3, 25}, {0.6f, 4}, {0, 0.5f}, 0, true, true, {-0.4f, -0.9f, 0}},
        {{0, 0, 0}, {1, 1}, {0, 0}, 0, true, true, {0, 0, 1}},
        {{1e30f, -1e-30f, 3}, {1e20f, 1e-20f}, {0, 0}, 0.5f, false, false, {0, 0, 1}},
        {{inf, 0, 3}, {1, 1}, {0, 0}, 0, false, false, {0, 1, 0}},
        {{1, 2, 3}, {nan, 1}, {0, 0}, 0.7f, true, false, {1, 0, 0}},
        {{1, 2, 3}, {1, 1}, {0, 0}, nan, false, false, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SBillboardParam p = Param(c.position, c.size);
        CPrimitive prim(&p, 5, c.axisFlag, &c.axis, 0, 1.0);
        prim.current.anchor = c.anchor;
        prim.current.rotation = c.rotation;
        prim.faceCamera = c.faceCamera;
        SWorldVertex v[4];
        ASSERT_EQ(prim.WriteVertices(v), 4);
        const D3DXMATRIX m = prim.Placement();
        const float w = c.size.x, h = c.size.y, ax = c.anchor.x, ay = c.anchor.y;
        const float corners[4][2] = {{-(1 + ax) * w, (1 + ay) * h},
                                     {(1 - ax) * w, (1 + ay) * h},
                                     {-(1 + ax) * w, -(1 - ay) * h},
                                     {(1 - ax) * w, -(1 - ay) * h}};
        for (int i = 0; i < 4; ++i) {
            const D3DXVECTOR3 local(corners[i][0], corners[i][1], 0);
            D3DXVECTOR3 expected;
            D3DXVec3TransformCoord(&expected, &local, &m);
            EXPECT_EQ(std::memcmp(&v[i].x, &expected, sizeof expected), 0)
                << "case at (" << c.position.x << ", " << c.position.y << ", " << c.position.z << ") size "
                << c.size.x << " rotation " << c.rotation << ", corner " << i << ": (" << v[i].x << ", "
                << v[i].y << ", " << v[i].z << ") against (" << expected.x << ", " << expected.y << ", "
                << expected.z << ")";
        }
    }
}

TEST(PrimitiveOrientation, TheLocalYAxisTurnsOntoTheFacingAxis) {
    const D3DXVECTOR3 axes[] = {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {1, 1, 0}, {0, 2, 0}};
    for (const D3DXVECTOR3& axis : axes) {
        const D3DXMATRIX m = PrimitiveOrientation(0, true, axis);
        D3DXVECTOR3 y(0, 1, 0), out, n;
        D3DXVec3TransformNormal(&out, &y, &m);
        D3DXVec3Normalize(&n, &axis);
        EXPECT_NEAR(out.x, n.x, 1e-5f);
        EXPECT_NEAR(out.y, n.y, 1e-5f);
        EXPECT_NEAR(out.z, n.z, 1e-5f);
    }
    // A spin about the local y axis first keeps y on the axis.
    const D3DXMATRIX spun = PrimitiveOrientation(0.7f, true, D3DXVECTOR3(1, 0, 0));
    D3DXVECTOR3 y(0, 1, 0), out;
    D3DXVec3TransformNormal(&out, &y, &spun);
    EXPECT_NEAR(out.x, 1, 1e-5f);
    // Without the axis flag the spin is about the facing axis itself.
    const D3DXMATRIX about = PrimitiveOrientation(kEffectHalfPi, false, D3DXVECTOR3(0, 0, 1));
    D3DXVECTOR3 x(1, 0, 0);
    D3DXVec3TransformNormal(&out, &x, &about);
    EXPECT_NEAR(std::fabs(out.y), 1, 1e-5f);
}

TEST(PrimitiveOrientation, TurnsWithoutTheAxisFlagAreTheGeneralAxisTurnBitForBit) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // Tiny angles whose cosine rounds to 1, denormals, quarter turns (where 1 - c + c is not 1), half and
    // whole turns, huge and non-finite angles.
    const float angles[] = {1e-5f,     -1e-5f,     1e-40f,        -1e-40f,        0.5f,         -0.5f,
                            kEffectPi, -kEffectPi, kEffectHalfPi, -kEffectHalfPi, kEffectTwoPi, 1.25f,
                            100.0f,    1e6f,       -3e38f,        FLT_MAX,        inf,          -inf,
                            nan};
    // The up axis in its forms, and axes that are not it.
    const D3DXVECTOR3 axes[] = {{0, 1, 0}, {-0.0f, 1, 0}, {0, 1, -0.0f},
                                {0, 2, 0}, {0, -1, 0},    {1e-30f, 1, 0}};
    for (const D3DXVECTOR3& axis : axes)
        for (float angle : angles) {
            D3DXMATRIX expected;
            D3DXMatrixRotationAxis(&expected, &axis, angle);
            const D3DXMATRIX m = PrimitiveOrientation(angle, false, axis);
            EXPECT_EQ(std::memcmp(&m, &expected, sizeof m), 0)
                << "axis (" << axis.x << ", " << axis.y << ", " << axis.z << "), angle " << angle;
        }
}

TEST_F(BillboardTest, FaceCameraPrimitivesTurnTheirFrontToTheEye) {
    SBillboardParam p = Param({0, 0, 10}, {1, 1});
    const D3DXVECTOR3 up(0, 1, 0);
    CPrimitive prim(&p, 5, true, &up, 0, 1.0);
    prim.faceCamera = 1;
    const D3DXMATRIX m = prim.Placement();
    D3DXVECTOR3 z(0, 0, 1), out;
    D3DXVec3TransformNormal(&out, &z, &m);
    EXPECT_NEAR(out.z, -1, 1e-5f); // towards the eye at the origin
    D3DXVec3TransformNormal(&out, &up, &m);
    EXPECT_NEAR(out.y, 1, 1e-5f);
}

TEST_F(BillboardTest, TrianglesRepeatTheirThirdVertexAndScaleTheirAlpha) {
    SBillboardParam p = Param({0, 0, 10}, {1, 1}, 0x80FFFFFF);
    CTriangle tri(1.0, &p, 5);
    tri.points[0] = D3DXVECTOR3(0, 1, 0);
    tri.points[1] = D3DXVECTOR3(1, 0, 0);
    tri.points[2] = D3DXVECTOR3(-1, 0, 0);
    tri.colors[0] = 0xFFFF0000;
    tri.colors[1] = 0x8000FF00;
    tri.colors[2] = 0x000000FF;
    tri.uvOffsets[1] = D3DXVECTOR2(0.5f, 0.25f);
    const auto v = Screen(tri);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_NEAR(v[0].y, 324, 1e-3f);
    EXPECT_NEAR(v[1].x, 676, 1e-3f);
    EXPECT_EQ(v[0].diffuse, 0x80FF0000u);
    EXPECT_EQ(v[1].diffuse, 0x4000FF00u);
    EXPECT_EQ(v[1].u, 0.5f);
    EXPECT_EQ(v[1].v, 0.25f);
    EXPECT_EQ(std::memcmp(&v[3], &v[2], sizeof(SScreenVertex)), 0);
    // One vertex behind the camera drops the triangle.
    tri.points[2] = D3DXVECTOR3(0, 0, -20);
    EXPECT_TRUE(Screen(tri).empty());
}

TEST_F(BillboardTest, DrawSingleDrawsOneStrip) {
    SBillboardParam p = Param({0, 0, 10}, {2, 1});
    CBillboard b(1.0, &p, 5);
    EXPECT_TRUE(b.DrawSingle());
    EXPECT_EQ(CallsOf({"SetFVF", "SetTexture", "DrawPrimitiveUP"}),
              (std::vector<std::string>{"SetFVF(452)", "SetTexture(0, null)", "DrawPrimitiveUP(5, 2, 32)"}));
    SScreenVertex first;
    std::memcpy(&first, device().lastVertices.data(), sizeof first);
    EXPECT_NEAR(first.x, 568, 1e-3f);
    // A failed SetTexture is logged and the draw goes on.
    device().Fail("SetTexture", D3DERR_INVALIDCALL);
    device().ClearCalls();
    EXPECT_TRUE(b.DrawSingle());
    EXPECT_EQ(device().Count("DrawPrimitiveUP"), 1u);
}

// ---- Tracks ----

struct AlphaCase {
    float result;
    uint32_t alphaByte;
};

TEST_F(BillboardTest, TrackResultsKeepOnlyTheirLowEightBits) {
    const AlphaCase cases[] = {{1.2f, 50}, {-0.1f, 231}, {0.5f, 127}, {1.0f, 255}};
    for (const AlphaCase& c : cases) {
        SBillboardParam p = Param({0, 0, 10}, {1, 1}, 0x00336699);
        CBillboard b(10.0, &p, 5);
        b.alphaTrack.func = &TrackRateFloat;
        b.alphaTrack.ease = {EaseLinear, 0};
        b.alphaTrack.a = c.result; // start alpha 0 + result * t with t = 1
        b.time = 1;
        EXPECT_TRUE(b.Update(0));
        EXPECT_EQ(b.current.color >> 24, c.alphaByte) << c.result;
        EXPECT_EQ(b.current.color & 0xFFFFFF, 0x336699u) << "the colour channels stay";
    }
    // The colour track packs its channels the same way; the alpha track then replaces the alpha byte.
    SBillboardParam p = Param({0, 0, 10}, {1, 1}, 0xFF000000);
    CBillboard b(2.0, &p, 5);
    b.colorTrack.func = &TrackLerpColor;
    b.colorTrack.a = D3DXVECTOR4(1.2f, 0.5f, 1.0f, 0.0f);
    b.time = 1; // halfway
    b.Update(0);
    EXPECT_EQ(b.current.color, (0x7Fu << 24) | (((uint32_t)(0.6f * 255) & 0xFF) << 16) | (63u << 8) | 127u);
}

TEST_F(BillboardTest, ABillboardEndsAtItsDurationUnlessATrackRunsOn) {
    SBillboardParam p = Param({0, 1, 10}, {1, 1});
    CBillboard plain(0.5, &p, 5);
    plain.time = 0.4;
    EXPECT_TRUE(plain.Update(0));
    plain.time = 0.5;
    EXPECT_FALSE(plain.Update(0)) << "time = duration counts as finished";

    // A lob that keeps flying past its duration until it lands.
    CBillboard lob(1.0, &p, 5);
    lob.positionTrack.func = &TrackArcToGround;
    lob.positionTrack.a = D3DXVECTOR3(0, -3, 10);
    lob.positionTrack.b = D3DXVECTOR3(0, 2, 0);
    lob.runOnBits = RUNON_POSITION;
    lob.time = 0.4;
    EXPECT_TRUE(lob.Update(0));
    lob.time = 0.55;
    EXPECT_TRUE(lob.Update(0)) << "past its duration, still above the ground";
    EXPECT_GT(lob.current.position.y, 0);
    lob.time = 1.0;
    EXPECT_FALSE(lob.Update(0));
    EXPECT_EQ(lob.runOnBits, 0u);
}

struct FrameCase {
    int32_t mode, count;
    double f;
    int32_t frame;
};

TEST(SpriteSheet, FramesByModeAndSheetTime) {
    const FrameCase cases[] = {
        {1, 4, 0.0, 0}, {1, 4, 0.5, 2}, {1, 4, 1.0, 3}, {1, 4, 1.5, 1},  {1, 4, 1.99, 3},
        {2, 4, 1.5, 3}, {0, 4, 1.5, 0}, {1, 0, 0.5, 0}, {1, 4, -0.2, 0},
    };
    for (const FrameCase& c : cases) {
        SSpriteSheet sheet;
        sheet.mode = c.mode;
        sheet.frameCount = c.count;
        EXPECT_EQ(sheet.FrameAt(c.f), c.frame) << "mode " << c.mode << " f " << c.f;
    }
    // Cell 5 of a 4-column grid of quarter cells, inside the rectangle (0.5, 0, 1, 1).
    SSpriteSheet sheet;
    sheet.columns = 4;
    sheet.cellWidth = 0.25f;
    sheet.cellHeight = 0.25f;
    sheet.firstFrame = 1;
    D3DXVECTOR4 rect(0.5f, 0, 1, 1);
    sheet.PlaceCell(4, &rect);
    EXPECT_EQ(rect, D3DXVECTOR4(0.625f, 0.25f, 0.75f, 0.5f));
    // No columns: one column, never a division by zero.
    sheet.columns = 0;
    rect = D3DXVECTOR4(0, 0, 1, 1);
    sheet.PlaceCell(0, &rect);
    EXPECT_EQ(rect.y, 0.25f);
}

TEST_F(BillboardTest, SpriteBillboardsPickTheirCellEachUpdate) {
    SBillboardParam p = Param({0, 0, 10}, {1, 1});
    CBBSprite sprite(10.0, &p, 5);
    sprite.sheet.mode = 1;
    sprite.sheet.period = 1.0;
    sprite.sheet.frameCount = 4;
    sprite.sheet.columns = 4;
    sprite.sheet.cellWidth = 0.25f;
    sprite.time = 1.5;
    EXPECT_TRUE(sprite.Update(0));
    EXPECT_EQ(sprite.current.uv, D3DXVECTOR4(0.25f, 0, 0.5f, 1));
    sprite.time = 1.5; // the rectangle starts from the initial one every update
    sprite.Update(0);
    EXPECT_EQ(sprite.current.uv, D3DXVECTOR4(0.25f, 0, 0.5f, 1));
}

TEST_F(BillboardTest, CopiesHoldTheirOwnTextureReference) {
    D3DTexture* texture = nullptr;
    ASSERT_EQ(D3DTexture::CreateNew(4, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), S_OK);
    SBillboardParam p = Param({0, 0, 10}, {1, 1});
    auto* original = new CBillboard(1.0, &p, 5);
    original->texture.reset(texture);
    EXPECT_EQ(texture->refCount(), 2);
    auto* copy = new CBillboard(*original);
    EXPECT_EQ(texture->refCount(), 3);
    CBillboard reused(1.0, &p, 5);
    reused = *copy;
    reused = *original;
    EXPECT_EQ(texture->refCount(), 4);
    delete original;
    delete copy;
    EXPECT_EQ(texture->refCount(), 2);
    reused.texture.reset();
    EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(BillboardTest, AnAfterimageIntervalSpawnsAtMostOneCopyPerUpdate) {
    D3DTexture* texture = nullptr;
    ASSERT_EQ(D3DTexture::CreateNew(4, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), S_OK);
    SBillboardParam p = Param({0, 0, 10}, {1, 1});
    auto* after = new CBBAfter(2.0, &p, 5);
    after->texture.reset(texture);
    after->afterimageDuration = 0.5;
    after->positionTrack.func = &TrackLerpVec3;
    after->positionTrack.a = D3DXVECTOR3(4, 0, 10);
    after->runOnBits = RUNON_ALPHA;
    ASSERT_EQ(CVertexMgr::AddPrimitive(after), after);
    CVertexMgr* manager = CVertexMgr::ForLayer(5);
    CEffect::UpdateAll(0.25); // first update: step 0, no copy
    EXPECT_EQ(manager->LiveCount(), 1u);
    CEffect::UpdateAll(0.25); // 0 -> 0.25 crosses two intervals: one copy
    ASSERT_EQ(manager->LiveCount(), 2u);
    CBillboard* copy = manager->primitives[1];
    EXPECT_EQ(copy->duration, 0.5);
    EXPECT_EQ(after->duration, 2.0);
    EXPECT_EQ(copy->runOnBits, 0u);
    EXPECT_TRUE(copy->positionTrack.IsNone());
    EXPECT_EQ(copy->current.position, after->current.position);
    EXPECT_EQ(texture->refCount(), 3);
    CEffect::ClearAll();
    EXPECT_EQ(texture->Release(), 0u);
}

TEST(ColorHelpers, PackAndPremultiply) {
    EXPECT_EQ(ColorValueToD3DColor(1, 0.5f, 0, 1), 0xFFFF7F00u);
    EXPECT_EQ(ColorValueToD3DColor(1.2f, -0.1f, 2, 0), 0x0032E7FEu);
    EXPECT_EQ(PremultiplyColor(0x80FF8040), 0x80804020u);
    EXPECT_EQ(PremultiplyColor(0xFF123456), 0xFF123456u);
    EXPECT_EQ(ColorByte(1e30f), 0u);
}

} // namespace

} // namespace Billboard_test
