// The effect view's capture and the effect camera work: interpolation over key times, the advance, and the
// camera it sets while users exist.
#include "effects/EffectView.h"

#include "tests/support/effects/EffectFixture.h"

#include <cmath>

namespace EffectView_test {

namespace {

using effecttest::EffectTest;

SCameraKey Key(float x, float yaw, float distance) {
    SCameraKey k;
    k.target = D3DXVECTOR3(x, 0, 0);
    k.up = D3DXVECTOR3(0, 1, 0);
    k.yaw = yaw;
    k.distance = distance;
    k.tag = (uint32_t)x;
    return k;
}

class CameraWorkTest : public EffectTest {
  protected:
    EffectCameraWork& work = EffectCameraWork::Get();
};

TEST_F(CameraWorkTest, InterpolationFollowsTheKeyTimes) {
    SCameraKey out;
    work.Interpolate(&out, 0.5); // no keyframes: nothing
    work.keys = {Key(0, 0, 10), Key(4, 1, 20), Key(8, 2, 40)};
    work.keyTimes = {0, 0.5, 1};
    work.blend = 0;
    work.Interpolate(&out, 0.25);
    EXPECT_EQ(out.target.x, 8) << "blend 0 takes the last keyframe at once";
    work.blend = 1;
    work.Interpolate(&out, 0.75);
    EXPECT_EQ(out.target.x, 6);
    EXPECT_EQ(out.yaw, 1.5f);
    EXPECT_EQ(out.distance, 30);
    EXPECT_EQ(out.tag, 4u) << "the last word is copied, not interpolated";
    work.Interpolate(&out, 0);
    EXPECT_EQ(out.target.x, 0);
    work.Interpolate(&out, 1.0);
    EXPECT_EQ(out.target.x, 8);
    work.keys.resize(2);
    work.Interpolate(&out, 0.25);
    EXPECT_EQ(out.target.x, 1);
}

TEST_F(CameraWorkTest, TheUpdatePassAdvancesAndAppliesTheCameraOnlyWhileItHasUsers) {
    work.keys = {Key(0, 0, 10), Key(10, 0, 10)};
    work.blend = 1;
    work.duration = 2.0;
    const D3DXVECTOR3 eyeBefore = app()->eye;
    CEffect::UpdateAll(0.5);
    EXPECT_EQ(work.current.target.x, 2.5f);
    EXPECT_EQ(app()->eye, eyeBefore) << "no users: the camera is left alone";
    work.AddUser();
    CEffect::UpdateAll(0.5);
    EXPECT_EQ(work.current.target.x, 5.0f);
    // Yaw 0, pitch 0, distance 10: the eye stands 10 behind the target along -z.
    EXPECT_NEAR(app()->eye.x, 5, 1e-5f);
    EXPECT_NEAR(app()->eye.z, -10, 1e-5f);
    EXPECT_EQ(app()->lookAt, D3DXVECTOR3(5, 0, 0));
    EXPECT_NEAR(CEffectView::Get()->yaw, 0, 1e-6f);
    EXPECT_NEAR(CEffectView::Get()->distance, 10, 1e-5f);
    CEffect::UpdateAll(1.0);
    EXPECT_EQ(work.duration, 0) << "the move ends at u = 1";
    EXPECT_EQ(work.current.target.x, 10.0f);
    // The last user leaving empties the lists.
    work.RemoveUser();
    EXPECT_TRUE(work.keys.empty());
    EXPECT_EQ(work.blend, 0);
}

TEST_F(EffectTest, TheViewCapturesCameraAndViewport) {
    D3DVIEWPORT9 vp{100, 50, 640, 360, 0, 1};
    app()->SetViewport(&vp);
    Look(D3DXVECTOR3(0, 10, 0), D3DXVECTOR3(10, 0, 0));
    CEffectView* view = CEffectView::Get();
    view->Update();
    EXPECT_EQ(view->valid, 1);
    EXPECT_EQ(view->halfWidth, 320);
    EXPECT_EQ(view->halfHeight, 180);
    EXPECT_NEAR(view->offsetX, 100.0f / 320 + 1, 1e-6f);
    EXPECT_NEAR(view->offsetY, 50.0f / 180 + 1, 1e-6f);
    EXPECT_NEAR(view->yaw, kEffectHalfPi, 1e-6f);
    EXPECT_NEAR(view->pitch, kEffectPi / 4, 1e-6f);
    EXPECT_NEAR(view->distance, std::sqrt(200.0f), 1e-4f);
    EXPECT_NEAR(D3DXVec3Length(&view->direction), 1, 1e-6f);
    EXPECT_NEAR(view->projectionScale, 0.5625f * 320, 1e-3f);
    // A failed fog read leaves fog off.
    device().renderStates[D3DRS_FOGENABLE] = TRUE;
    device().Fail("GetRenderState", E_FAIL);
    EXPECT_FALSE(view->CaptureFog());
    EXPECT_EQ(view->fog.enabled, 0);
}

TEST_F(EffectTest, BorrowedLightsAreSwitchedOffOnce) {
    int32_t index = 3;
    EffectLightOff(&index);
    EXPECT_EQ(index, -1);
    EXPECT_TRUE(device().Called("LightEnable(3, 0)"));
    device().ClearCalls();
    EffectLightOff(&index);
    EXPECT_TRUE(device().calls.empty());
}

} // namespace

} // namespace EffectView_test
