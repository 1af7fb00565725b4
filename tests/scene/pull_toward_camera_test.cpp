// Pulling a point toward the camera eye: by the distance asked, but never closer than 5 units (nor further
// away than it was), the size scaled with the distance.
#include "scene/pull_toward_camera.h"

#include <gtest/gtest.h>

namespace pull_toward_camera_test {

namespace {

using quillon::graphic::pull_toward_camera;

TEST(PullTowardCamera, MovesAlongTheLineToTheEyeAndScalesTheSize) {
    const D3DXVECTOR3 eye(0, 0, -10);
    const struct {
        float z, d;
        bool moved;
        float z_out, size_out;
    } cases[] = {
        {10, 5, true, 5, 0.75f},     // 20 units away, 5 closer
        {-4, 5, true, -5, 5.0f / 6}, // 6 away: stops at 5
        {-7, 1, true, -7, 1.0f},     // 3 away: never pushed back out
        {10, 0, false, 10, 1.0f},    // nothing asked
        {10, -5, true, 15, 1.25f},   // a negative distance pushes away
    };
    for (const auto& c : cases) {
        D3DXVECTOR3 p(0, 0, c.z);
        float size = 1.0f;
        EXPECT_EQ(pull_toward_camera(p, size, c.d, eye), c.moved) << c.z << " " << c.d;
        EXPECT_FLOAT_EQ(p.z, c.z_out) << c.z << " " << c.d;
        EXPECT_FLOAT_EQ(size, c.size_out) << c.z << " " << c.d;
    }
    D3DXVECTOR3 at_eye = eye;
    float size = 2.0f;
    EXPECT_FALSE(pull_toward_camera(at_eye, size, 3.0f, eye));
    EXPECT_EQ(size, 2.0f);
}

} // namespace

} // namespace pull_toward_camera_test
