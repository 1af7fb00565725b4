// D3DX maths against values worked out by hand in Direct3D's conventions (row vectors, left-handed).
#include "platform/d3dx9/d3dx9math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace d3dx9_math_test {

namespace {

constexpr float kEps = 1e-5f;

void ExpectNear(const D3DXVECTOR3& v, float x, float y, float z, float eps = kEps) {
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

void ExpectMatrixNear(const D3DXMATRIX& a, const D3DXMATRIX& b, float eps = kEps) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(a.m[i][j], b.m[i][j], eps) << "element " << i + 1 << j + 1;
}

D3DXVECTOR3 Transform(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &v, &m);
    return out;
}

TEST(D3DXMath, MultiplyIsRowTimesColumn) {
    D3DXMATRIX a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16), b, r;
    D3DXMatrixIdentity(&b);
    b._12 = 2; // column 2 gets twice column 1 added
    D3DXMatrixMultiply(&r, &a, &b);
    EXPECT_EQ(r._11, 1);
    EXPECT_EQ(r._12, 2 + 2 * 1);
    EXPECT_EQ(r._42, 14 + 2 * 13);
    EXPECT_EQ(r._44, 16);
    EXPECT_TRUE(a * b == r);
    D3DXMATRIX t;
    D3DXMatrixTranspose(&t, &a);
    EXPECT_EQ(t._12, 5);
    EXPECT_EQ(t._41, 4);
}

TEST(D3DXMath, TranslationAndScalingMovePoints) {
    D3DXMATRIX t, s;
    D3DXMatrixTranslation(&t, 10, 20, 30);
    ExpectNear(Transform({1, 2, 3}, t), 11, 22, 33);
    EXPECT_EQ(t._41, 10);
    D3DXMatrixScaling(&s, 2, 3, 4);
    ExpectNear(Transform({1, 1, 1}, s * t), 12, 23, 34); // scale first, then translate
    D3DXVECTOR3 n(1, 1, 1), out;
    D3DXVec3TransformNormal(&out, &n, &t);
    ExpectNear(out, 1, 1, 1);
}

TEST(D3DXMath, RotationsTurnLeftHanded) {
    D3DXMATRIX m;
    D3DXMatrixRotationX(&m, D3DX_PI / 2);
    ExpectNear(Transform({0, 1, 0}, m), 0, 0, 1);
    D3DXMatrixRotationY(&m, D3DX_PI / 2);
    ExpectNear(Transform({1, 0, 0}, m), 0, 0, -1);
    ExpectNear(Transform({0, 0, 1}, m), 1, 0, 0);
    D3DXMatrixRotationZ(&m, D3DX_PI / 2);
    ExpectNear(Transform({1, 0, 0}, m), 0, 1, 0);
    D3DXVECTOR3 axis(0, 2, 0);
    D3DXMATRIX y;
    D3DXMatrixRotationAxis(&m, &axis, 0.7f);
    D3DXMatrixRotationY(&y, 0.7f);
    ExpectMatrixNear(m, y);
}

TEST(D3DXMath, YawPitchRollPutsTheDefaultCameraAtItsEye) {
    D3DXMATRIX m;
    D3DXMatrixRotationYawPitchRoll(&m, 0.0f, D3DX_PI / 4, 0.0f);
    ExpectNear(Transform({0, 0, -141.42136f}, m), 0, 100, -100, 1e-3f);
    // roll, then pitch, then yaw
    D3DXMATRIX z, x, y;
    D3DXMatrixRotationZ(&z, 0.3f);
    D3DXMatrixRotationX(&x, 0.2f);
    D3DXMatrixRotationY(&y, 0.1f);
    D3DXMatrixRotationYawPitchRoll(&m, 0.1f, 0.2f, 0.3f);
    ExpectMatrixNear(m, z * x * y);
}

TEST(D3DXMath, InverseUndoesAndSingularGivesNull) {
    D3DXMATRIX s, t, m, inv;
    D3DXMatrixScaling(&s, 2, 4, 8);
    D3DXMatrixTranslation(&t, 1, 2, 3);
    m = s * t;
    float det = 0;
    ASSERT_NE(D3DXMatrixInverse(&inv, &det, &m), nullptr);
    EXPECT_FLOAT_EQ(det, 64.0f);
    ExpectNear(Transform({3, 6, 11}, inv), 1, 1, 1);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    ExpectMatrixNear(m * inv, identity);
    D3DXMATRIX singular;
    D3DXMatrixScaling(&singular, 1, 0, 1);
    D3DXMATRIX untouched = identity;
    EXPECT_EQ(D3DXMatrixInverse(&untouched, nullptr, &singular), nullptr);
    EXPECT_TRUE(D3DXMatrixIsIdentity(&untouched));
}

TEST(D3DXMath, DecomposeRecoversScaleRotationAndTranslation) {
    D3DXMATRIX s, r, t;
    D3DXMatrixScaling(&s, 2, 3, 4);
    D3DXMatrixRotationZ(&r, 0.5f);
    D3DXMatrixTranslation(&t, 1, 2, 3);
    D3DXMATRIX m = s * r * t;
    D3DXVECTOR3 scale, translation;
    D3DXQUATERNION rotation;
    ASSERT_EQ(D3DXMatrixDecompose(&scale, &rotation, &translation, &m), S_OK);
    ExpectNear(scale, 2, 3, 4);
    ExpectNear(translation, 1, 2, 3);
    EXPECT_NEAR(rotation.z, std::sin(0.25f), kEps);
    EXPECT_NEAR(rotation.w, std::cos(0.25f), kEps);
    D3DXMatrixScaling(&s, 0, 1, 1);
    EXPECT_EQ(D3DXMatrixDecompose(&scale, &rotation, &translation, &s), D3DERR_INVALIDCALL);
}

TEST(D3DXMath, ViewAndProjectionMatricesHaveTheirTextbookElements) {
    D3DXMATRIX m;
    D3DXVECTOR3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&m, &eye, &at, &up);
    D3DXMATRIX expected(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1);
    ExpectMatrixNear(m, expected);
    D3DXVECTOR3 side(10, 0, 0);
    D3DXMatrixLookAtLH(&m, &side, &at, &up); // looking down -x: world +z is to the camera's right
    ExpectNear(Transform({0, 0, -1}, m), -1, 0, 10);

    D3DXMatrixPerspectiveFovLH(&m, D3DX_PI / 2, 2.0f, 1.0f, 11.0f);
    EXPECT_NEAR(m._11, 0.5f, kEps);
    EXPECT_NEAR(m._22, 1.0f, kEps);
    EXPECT_NEAR(m._33, 1.1f, kEps);
    EXPECT_EQ(m._34, 1.0f);
    EXPECT_NEAR(m._43, -1.1f, kEps);
    EXPECT_EQ(m._44, 0.0f);
    ExpectNear(Transform({0, 0, 1}, m), 0, 0, 0);
    ExpectNear(Transform({0, 0, 11}, m), 0, 0, 1);

    D3DXMatrixOrthoLH(&m, 4, 2, 0, 10);
    EXPECT_NEAR(m._11, 0.5f, kEps);
    EXPECT_NEAR(m._22, 1.0f, kEps);
    EXPECT_NEAR(m._33, 0.1f, kEps);
    D3DXMatrixOrthoOffCenterLH(&m, 0, 640, 480, 0, 0, 1);
    ExpectNear(Transform({0, 0, 0}, m), -1, 1, 0);
    ExpectNear(Transform({640, 480, 1}, m), 1, -1, 1);
}

TEST(D3DXMath, VectorHelpers) {
    D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0), out;
    D3DXVec3Cross(&out, &x, &y);
    ExpectNear(out, 0, 0, 1);
    D3DXVECTOR3 v(3, 4, 0);
    EXPECT_FLOAT_EQ(D3DXVec3Length(&v), 5.0f);
    EXPECT_FLOAT_EQ(D3DXVec3Dot(&v, &x), 3.0f);
    D3DXVec3Normalize(&out, &v);
    ExpectNear(out, 0.6f, 0.8f, 0);
    D3DXVECTOR3 zero(0, 0, 0);
    D3DXVec3Normalize(&out, &zero);
    EXPECT_TRUE(out == zero);
    D3DXVec3Lerp(&out, &x, &y, 0.25f);
    ExpectNear(out, 0.75f, 0.25f, 0);
    EXPECT_TRUE(x + y == D3DXVECTOR3(1, 1, 0));
    EXPECT_TRUE(2.0f * x == D3DXVECTOR3(2, 0, 0));
}

TEST(D3DXMath, ProjectMapsIntoTheViewportAndUnprojectReturns) {
    D3DVIEWPORT9 vp{0, 0, 1280, 720, 0.0f, 1.0f};
    D3DXMATRIX proj;
    D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 4, 1280.0f / 720.0f, 1.0f, 100.0f);
    D3DXVECTOR3 point(0, 0, 50), screen, back;
    D3DXVec3Project(&screen, &point, &vp, &proj, nullptr, nullptr);
    EXPECT_NEAR(screen.x, 640.0f, 1e-3f);
    EXPECT_NEAR(screen.y, 360.0f, 1e-3f);
    D3DXVec3Unproject(&back, &screen, &vp, &proj, nullptr, nullptr);
    ExpectNear(back, 0, 0, 50, 1e-2f);
    vp.MaxZ = 1000.0f; // some callers keep MaxZ 1000: depth scales with it
    D3DXVECTOR3 far;
    D3DXVec3Project(&far, &point, &vp, &proj, nullptr, nullptr);
    EXPECT_NEAR(far.z, screen.z * 1000.0f, 1e-2f);
}

TEST(D3DXMath, UnprojectArrayWalksStridedPointsWithOneMatrix) {
    D3DVIEWPORT9 vp{0, 0, 1280, 720, 0.0f, 1.0f};
    D3DXMATRIX proj, view, world;
    D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 4, 1280.0f / 720.0f, 1.0f, 100.0f);
    const D3DXVECTOR3 eye(0, 2, -10), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixTranslation(&world, 1, 0, 0);
    struct Vertex {
        D3DXVECTOR3 p;
        float pad;
    } points[3] = {{{0, 0, 0}, 7}, {{1, 2, 3}, 7}, {{-2, 1, 5}, 7}};
    Vertex screen[3];
    for (int i = 0; i < 3; ++i) {
        D3DXVec3Project(&screen[i].p, &points[i].p, &vp, &proj, &view, &world);
        screen[i].pad = 7;
    }
    ASSERT_NE(D3DXVec3UnprojectArray(&screen[0].p, sizeof(Vertex), &screen[0].p, sizeof(Vertex), &vp, &proj,
                                     &view, &world, 3),
              nullptr);
    for (int i = 0; i < 3; ++i) {
        ExpectNear(screen[i].p, points[i].p.x, points[i].p.y, points[i].p.z, 1e-3f);
        EXPECT_EQ(screen[i].pad, 7) << "the stride skips the rest of each record";
    }
    D3DXMATRIX flat{};
    EXPECT_EQ(D3DXVec3UnprojectArray(&screen[0].p, sizeof(Vertex), &screen[0].p, sizeof(Vertex), &vp, &flat,
                                     nullptr, nullptr, 3),
              nullptr);
}

TEST(D3DXMath, ProjectArrayGivesEachPointsOwnProjection) {
    D3DVIEWPORT9 vp{10, 20, 640, 360, 0.0f, 1.0f};
    D3DXMATRIX proj, view;
    D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 4, 640.0f / 360.0f, 1.0f, 100.0f);
    const D3DXVECTOR3 eye(3, 5, -10), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    struct Vertex {
        D3DXVECTOR3 p;
        float pad;
    } points[3] = {{{0, 0, 0}, 7}, {{1, 2, 3}, 7}, {{-2, 1, 50}, 7}};
    D3DXVECTOR3 out[3];
    ASSERT_EQ(D3DXVec3ProjectArray(out, sizeof(D3DXVECTOR3), &points[0].p, sizeof(Vertex), &vp, &proj, &view,
                                   nullptr, 3),
              out);
    for (int i = 0; i < 3; ++i) {
        D3DXVECTOR3 one;
        D3DXVec3Project(&one, &points[i].p, &vp, &proj, &view, nullptr);
        EXPECT_EQ(out[i].x, one.x);
        EXPECT_EQ(out[i].y, one.y);
        EXPECT_EQ(out[i].z, one.z);
    }
    // In place over a strided list, the rest of each record untouched.
    D3DXVec3ProjectArray(&points[0].p, sizeof(Vertex), &points[0].p, sizeof(Vertex), &vp, &proj, &view,
                         nullptr, 3);
    EXPECT_EQ(points[2].p.x, out[2].x);
    EXPECT_EQ(points[2].pad, 7);
}

TEST(D3DXMath, QuaternionsAgreeWithMatrices) {
    D3DXQUATERNION q;
    D3DXVECTOR3 axis(0, 1, 0);
    D3DXQuaternionRotationAxis(&q, &axis, D3DX_PI / 2);
    EXPECT_NEAR(q.y, std::sqrt(0.5f), kEps);
    EXPECT_NEAR(q.w, std::sqrt(0.5f), kEps);
    D3DXMATRIX fromQ, y;
    D3DXMatrixRotationQuaternion(&fromQ, &q);
    D3DXMatrixRotationY(&y, D3DX_PI / 2);
    ExpectMatrixNear(fromQ, y);

    D3DXQUATERNION ypr;
    D3DXQuaternionRotationYawPitchRoll(&ypr, 0.4f, -0.3f, 1.1f);
    D3DXMATRIX m1, m2;
    D3DXMatrixRotationQuaternion(&m1, &ypr);
    D3DXMatrixRotationYawPitchRoll(&m2, 0.4f, -0.3f, 1.1f);
    ExpectMatrixNear(m1, m2);

    D3DXQUATERNION a, b, ab;
    D3DXVECTOR3 xAxis(1, 0, 0), zAxis(0, 0, 1);
    D3DXQuaternionRotationAxis(&a, &xAxis, 0.5f);
    D3DXQuaternionRotationAxis(&b, &zAxis, 0.8f);
    D3DXQuaternionMultiply(&ab, &a, &b);
    D3DXMATRIX ma, mb, mab;
    D3DXMatrixRotationQuaternion(&ma, &a);
    D3DXMatrixRotationQuaternion(&mb, &b);
    D3DXMatrixRotationQuaternion(&mab, &ab);
    ExpectMatrixNear(mab, ma * mb); // a first, then b

    D3DXQUATERNION back;
    D3DXQuaternionRotationMatrix(&back, &m2);
    EXPECT_NEAR(std::fabs(D3DXQuaternionDot(&back, &ypr)), 1.0f, kEps);
}

TEST(D3DXMath, QuaternionNormaliseAxisAngleAndSlerp) {
    D3DXQUATERNION q(0, 0, 3, 4), n;
    D3DXQuaternionNormalize(&n, &q);
    EXPECT_FLOAT_EQ(n.z, 0.6f);
    EXPECT_FLOAT_EQ(n.w, 0.8f);
    D3DXVECTOR3 axis;
    float angle = 0;
    D3DXQUATERNION r;
    D3DXVECTOR3 z(0, 0, 1);
    D3DXQuaternionRotationAxis(&r, &z, 1.2f);
    D3DXQuaternionToAxisAngle(&r, &axis, &angle);
    EXPECT_NEAR(angle, 1.2f, kEps);
    ExpectNear(axis, 0, 0, std::sin(0.6f));
    D3DXQUATERNION identity, quarter, half, expected;
    D3DXQuaternionIdentity(&identity);
    D3DXQuaternionRotationAxis(&quarter, &z, D3DX_PI / 2);
    D3DXQuaternionSlerp(&half, &identity, &quarter, 0.5f);
    D3DXQuaternionRotationAxis(&expected, &z, D3DX_PI / 4);
    EXPECT_NEAR(half.z, expected.z, kEps);
    EXPECT_NEAR(half.w, expected.w, kEps);
    D3DXQUATERNION inv, product;
    D3DXQuaternionInverse(&inv, &quarter);
    D3DXQuaternionMultiply(&product, &quarter, &inv);
    EXPECT_NEAR(product.w, 1.0f, kEps);
}

TEST(D3DXMath, PlanesAndColours) {
    D3DXPLANE ground;
    D3DXVECTOR3 point(0, 2, 0), up(0, 1, 0);
    D3DXPlaneFromPointNormal(&ground, &point, &up);
    EXPECT_FLOAT_EQ(ground.d, -2.0f);
    D3DXVECTOR3 a(1, 5, 1), b(1, -5, 1), hit;
    ASSERT_NE(D3DXPlaneIntersectLine(&hit, &ground, &a, &b), nullptr);
    ExpectNear(hit, 1, 2, 1);
    D3DXVECTOR3 c(0, 5, 0), d(3, 5, 0);
    EXPECT_EQ(D3DXPlaneIntersectLine(&hit, &ground, &c, &d), nullptr);
    D3DXVECTOR3 p1(0, 0, 0), p2(0, 0, 1), p3(1, 0, 0);
    D3DXPLANE fromPoints;
    D3DXPlaneFromPoints(&fromPoints, &p1, &p2, &p3);
    EXPECT_FLOAT_EQ(fromPoints.b, 1.0f);

    D3DXCOLOR color(0x80FF4000u);
    EXPECT_FLOAT_EQ(color.r, 1.0f);
    EXPECT_NEAR(color.a, 128 / 255.0f, kEps);
    EXPECT_EQ((DWORD)color, 0x80FF4000u);
    EXPECT_EQ((DWORD)D3DXCOLOR(2.0f, -1.0f, 0.5f, 1.0f), 0xFFFF0080u);
}

TEST(D3DXMath, TransformationScalesTurnsAboutCentresThenTranslates) {
    // Scale 2 along x, a quarter turn about y (x -> -z), then move up by 5: (1, 0, 0) -> (2, 0, 0) ->
    // (0, 0, -2) -> (0, 5, -2).
    const D3DXVECTOR3 scale(2, 1, 1), move(0, 5, 0), yAxis(0, 1, 0);
    D3DXQUATERNION quarter;
    D3DXQuaternionRotationAxis(&quarter, &yAxis, D3DX_PI / 2);
    D3DXMATRIX m;
    D3DXMatrixTransformation(&m, nullptr, nullptr, &scale, nullptr, &quarter, &move);
    ExpectNear(Transform(D3DXVECTOR3(1, 0, 0), m), 0, 5, -2);
    ExpectNear(Transform(D3DXVECTOR3(0, 1, 0), m), 0, 6, 0);

    // Turning about the centre (1, 0, 0) keeps the centre in place; (2, 0, 0) goes to (1, 0, -1).
    const D3DXVECTOR3 center(1, 0, 0);
    D3DXMatrixTransformation(&m, nullptr, nullptr, nullptr, &center, &quarter, nullptr);
    ExpectNear(Transform(center, m), 1, 0, 0);
    ExpectNear(Transform(D3DXVECTOR3(2, 0, 0), m), 1, 0, -1);

    // Scaling about a centre in a frame turned a quarter about y: scale 3 along the frame's x, which is the
    // world's -z. (1, 0, 1) relative to the centre (1, 0, 0) is (0, 0, 1): it becomes (0, 0, 3).
    const D3DXVECTOR3 alongX(3, 1, 1);
    D3DXMatrixTransformation(&m, &center, &quarter, &alongX, nullptr, nullptr, nullptr);
    ExpectNear(Transform(D3DXVECTOR3(1, 0, 1), m), 1, 0, 3);
    ExpectNear(Transform(D3DXVECTOR3(2, 0, 0), m), 2, 0, 0); // across the scaled axis nothing changes

    D3DXMatrixTransformation(&m, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(D3DXMatrixIsIdentity(&m));
}

TEST(D3DXMath, AffineTransformationScalesTurnsAboutTheCentreThenTranslates) {
    // Scale 2 about the origin, a quarter turn about y around (1, 0, 0), then up by 5 (worked by hand):
    // (1, 0, 0) -> (2, 0, 0) -> relative (1, 0, 0) turned to (0, 0, -1) -> (1, 0, -1) -> (1, 5, -1).
    const D3DXVECTOR3 center(1, 0, 0), move(0, 5, 0), yAxis(0, 1, 0);
    D3DXQUATERNION quarter;
    D3DXQuaternionRotationAxis(&quarter, &yAxis, D3DX_PI / 2);
    D3DXMATRIX m;
    D3DXMatrixAffineTransformation(&m, 2.0f, &center, &quarter, &move);
    ExpectNear(Transform(D3DXVECTOR3(1, 0, 0), m), 1, 5, -1);
    // The centre itself only scales away from it: (0.5, 0, 0) -> (1, 0, 0) stays, then moves up.
    ExpectNear(Transform(D3DXVECTOR3(0.5f, 0, 0), m), 1, 5, 0);
    ExpectNear(Transform(D3DXVECTOR3(0, 1, 0), m), 1, 7, 1);

    // Without a centre the turn is about the origin; without a rotation only scale and move remain.
    D3DXMatrixAffineTransformation(&m, 1.0f, nullptr, &quarter, nullptr);
    ExpectNear(Transform(D3DXVECTOR3(1, 0, 0), m), 0, 0, -1);
    D3DXMatrixAffineTransformation(&m, 3.0f, &center, nullptr, &move);
    ExpectNear(Transform(D3DXVECTOR3(1, 1, 1), m), 3, 8, 3);
    D3DXMatrixAffineTransformation(&m, 1.0f, nullptr, nullptr, nullptr);
    EXPECT_TRUE(D3DXMatrixIsIdentity(&m));
}

TEST(D3DXMath, TransformArrayKeepsWAndWalksStrides) {
    struct Point {
        D3DXVECTOR3 p;
        float pad;
    };
    const Point in[2] = {{D3DXVECTOR3(1, 2, 3), 9}, {D3DXVECTOR3(-1, 0, 4), 9}};
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 2, 1.0f, 1.0f, 101.0f);
    D3DXVECTOR4 out[2];
    D3DXVec3TransformArray(out, sizeof(D3DXVECTOR4), &in[0].p, sizeof(Point), &projection, 2);
    // No divide: w is the view depth, z = (z - 1) * 101 / 100.
    EXPECT_FLOAT_EQ(out[0].x, 1.0f);
    EXPECT_FLOAT_EQ(out[0].y, 2.0f);
    EXPECT_NEAR(out[0].z, 2.02f, kEps);
    EXPECT_FLOAT_EQ(out[0].w, 3.0f);
    EXPECT_FLOAT_EQ(out[1].x, -1.0f);
    EXPECT_FLOAT_EQ(out[1].w, 4.0f);
}

TEST(D3DXMath, Vec2TransformCoordUsesTheFourthRowAsTranslation) {
    D3DXMATRIX m;
    D3DXMatrixScaling(&m, 0.5f, 0.25f, 1.0f);
    m._41 = 0.5f;
    m._42 = 0.125f;
    const D3DXVECTOR2 uv(1, 1);
    D3DXVECTOR2 out;
    D3DXVec2TransformCoord(&out, &uv, &m);
    EXPECT_FLOAT_EQ(out.x, 1.0f);
    EXPECT_FLOAT_EQ(out.y, 0.375f);
}

TEST(D3DXMath, BoxBoundProbeMeetsTheBoxAheadOfTheRayOnly) {
    const D3DXVECTOR3 lo(-1, -1, -1), hi(1, 1, 1);
    const struct {
        D3DXVECTOR3 from, dir;
        BOOL hit;
    } cases[] = {
        {{0, 0, -5}, {0, 0, 1}, TRUE},   // straight at it
        {{0, 0, -5}, {0, 0, -1}, FALSE}, // away from it
        {{0, 0, 0}, {1, 0, 0}, TRUE},    // starting inside
        {{0, 3, -5}, {0, 0, 1}, FALSE},  // parallel, beside it
        {{-5, -5, 0}, {1, 1, 0}, TRUE},  // through a corner diagonal
        {{-5, 0, -5}, {1, 0, 3}, FALSE}, // passing by
    };
    for (const auto& c : cases)
        EXPECT_EQ(D3DXBoxBoundProbe(&lo, &hi, &c.from, &c.dir), c.hit)
            << c.from.x << " " << c.from.y << " " << c.from.z << " -> " << c.dir.x << " " << c.dir.y << " "
            << c.dir.z;
}

} // namespace

} // namespace d3dx9_math_test
