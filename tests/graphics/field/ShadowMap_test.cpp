// The shadow map's format choice on the recording device and the light fit.
#include "graphics/field/ShadowMap.h"

#include "tests/support/scene/SceneFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ShadowMap_test {

namespace {

class ShadowMapFakeTest : public scenetest::FakeDeviceTest {};

TEST_F(ShadowMapFakeTest, AskedFormatsAreSixteenBitFloatThenThirtyTwo) {
    const std::string r16 = std::to_string((int)D3DFMT_R16F) + ")",
                      r32 = std::to_string((int)D3DFMT_R32F) + ")";
    const auto asked = [&](const std::string& tail) {
        for (const std::string& c : scenetest::fake_d3d()->calls)
            if (c.rfind("CheckDeviceFormat(", 0) == 0 && c.size() >= tail.size() &&
                c.compare(c.size() - tail.size(), tail.size(), tail) == 0)
                return true;
        return false;
    };
    {
        ShadowMap shadow;
        shadow.Create(64, 64);
        EXPECT_TRUE(asked(r16));
        EXPECT_FALSE(asked(r32)) << "R16F is enough";
    }
    scenetest::fake_d3d()->calls.clear();
    scenetest::fake_d3d()->refusedFormats.insert(D3DFMT_R16F);
    {
        ShadowMap shadow;
        shadow.Create(64, 64);
        EXPECT_TRUE(asked(r32));
    }
    scenetest::fake_d3d()->refusedFormats.insert(D3DFMT_R32F);
    ShadowMap shadow;
    EXPECT_EQ(shadow.Create(64, 64), D3DERR_NOTAVAILABLE);
    EXPECT_FALSE(shadow.texture);
    EXPECT_EQ(shadow.depth, nullptr);
}

bool Inside(const D3DXMATRIX& m, const D3DXVECTOR3& p) {
    D3DXVECTOR4 o;
    D3DXVec3Transform(&o, &p, &m);
    const float x = o.x / o.w, y = o.y / o.w, z = o.z / o.w;
    return std::isfinite(x) && std::fabs(x) <= 1.001f && std::fabs(y) <= 1.001f && z >= -0.001f &&
           z <= 1.001f;
}

TEST(ShadowMapFitTest, TheFittedLightSeesEveryPointOfTheBody) {
    const std::vector<D3DXVECTOR3> points = {{-10, 0, -10}, {10, 0, -10},  {-10, 0, 30},
                                             {10, 0, 30},   {-10, 20, 30}, {10, 20, -10}};
    const D3DXVECTOR3 lights[] = {
        {0.0f, -1.0f, 0.2f}, {0.6f, -0.8f, 0.0f}, {0.0f, -0.70710677f, 0.70710677f}};
    for (const D3DXVECTOR3& l : lights) {
        ShadowMap shadow;
        D3DXVECTOR3 v(0, -0.70710677f, 0.70710677f), dir = l;
        D3DXVec3Normalize(&dir, &dir);
        shadow.FitLight(D3DXVECTOR3(0, 30, -30), v, dir, points);
        D3DXMATRIX lvp;
        D3DXMatrixMultiply(&lvp, &shadow.lightView, &shadow.lightProjection);
        for (const D3DXVECTOR3& p : points)
            EXPECT_TRUE(Inside(lvp, p))
                << l.x << " " << l.y << " " << l.z << " / " << p.x << " " << p.y << " " << p.z;
    }
}

TEST(ShadowMapFitTest, NoPointsGiveAPlainFit) {
    ShadowMap shadow;
    shadow.FitLight(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1), D3DXVECTOR3(0, -1, 0), {});
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(shadow.lightProjection.m[i / 4][i % 4]));
}

} // namespace

} // namespace ShadowMap_test
