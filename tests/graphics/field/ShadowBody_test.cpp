// The body a shadow map covers: the frustum clipped to the receivers' box, and the exits toward the light.
#include "graphics/field/ShadowBody.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ShadowBody_test {

namespace {

using field_shadow::ComputeBody;

bool Has(const std::vector<D3DXVECTOR3>& points, const D3DXVECTOR3& p) {
    return std::any_of(points.begin(), points.end(),
                       [&](const D3DXVECTOR3& q) { return field_shadow::SamePoint(p, q); });
}

D3DXMATRIX Identity() {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

TEST(ShadowBodyTest, AFrustumInsideTheBoxKeepsItsEightCorners) {
    // The identity maps the device cube onto x, y in -1..1 and z in 0..1.
    const std::vector<D3DXVECTOR3> points =
        ComputeBody(Identity(), D3DXVECTOR3(-5, -5, -5), D3DXVECTOR3(5, 5, 5), D3DXVECTOR3(0, -1, 0));
    ASSERT_EQ(points.size(), 16u);
    for (float x : {-1.0f, 1.0f})
        for (float y : {-1.0f, 1.0f})
            for (float z : {0.0f, 1.0f}) {
                EXPECT_TRUE(Has(points, D3DXVECTOR3(x, y, z))) << x << " " << y << " " << z;
                EXPECT_TRUE(Has(points, D3DXVECTOR3(x, 5, z))) << "the exit toward a light below points up";
            }
}

TEST(ShadowBodyTest, TheBoxCutsTheFrustum) {
    const std::vector<D3DXVECTOR3> points =
        ComputeBody(Identity(), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(2, 2, 2), D3DXVECTOR3(0, -1, 0));
    // The unit cube from (0, 0, 0) to (1, 1, 1): eight corners, each with its exit at y = 2.
    EXPECT_EQ(points.size(), 16u);
    for (float x : {0.0f, 1.0f})
        for (float y : {0.0f, 1.0f})
            for (float z : {0.0f, 1.0f})
                EXPECT_TRUE(Has(points, D3DXVECTOR3(x, y, z))) << x << " " << y << " " << z;
    EXPECT_TRUE(Has(points, D3DXVECTOR3(1, 2, 1)));
    for (const D3DXVECTOR3& p : points) {
        EXPECT_GE(p.x, -0.001f);
        EXPECT_LE(p.y, 2.001f);
    }
}

TEST(ShadowBodyTest, ABoxBesideTheFrustumLeavesNothing) {
    EXPECT_TRUE(
        ComputeBody(Identity(), D3DXVECTOR3(3, 3, 3), D3DXVECTOR3(4, 4, 4), D3DXVECTOR3(0, -1, 0)).empty());
}

TEST(ShadowBodyTest, AFlatBoxGivesTheFrustumsSlice) {
    // A perspective frustum looking down at a flat ground box: the slice is a quadrilateral on the ground.
    D3DXMATRIX view, projection, vp;
    const D3DXVECTOR3 eye(0, 50, -50), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, 0.8f, 1.0f, 1.0f, 500.0f);
    D3DXMatrixMultiply(&vp, &view, &projection);
    const std::vector<D3DXVECTOR3> points =
        ComputeBody(vp, D3DXVECTOR3(-1000, 0, -1000), D3DXVECTOR3(1000, 0, 1000), D3DXVECTOR3(0, -1, 0));
    ASSERT_FALSE(points.empty());
    for (const D3DXVECTOR3& p : points)
        EXPECT_NEAR(p.y, 0.0f, 1e-2);
}

TEST(ShadowBodyTest, RayExitsAndSamePoints) {
    D3DXVECTOR3 exit;
    ASSERT_TRUE(field_shadow::RayBoxExit(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 0), D3DXVECTOR3(-1, -1, -1),
                                         D3DXVECTOR3(2, 3, 1), &exit));
    EXPECT_EQ(exit, D3DXVECTOR3(2, 2, 0));
    EXPECT_FALSE(field_shadow::RayBoxExit(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(-1, -1, -1),
                                          D3DXVECTOR3(1, 1, 1), &exit));
    EXPECT_TRUE(field_shadow::SamePoint(D3DXVECTOR3(1000, 0, 0), D3DXVECTOR3(1000.9f, 0.0005f, 0)));
    EXPECT_FALSE(field_shadow::SamePoint(D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(1.01f, 0, 0)));
}

} // namespace

} // namespace ShadowBody_test
