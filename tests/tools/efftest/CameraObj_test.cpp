// The test camera: eye positions and orbit values, the target tag, taking the shared record over and back,
// following its orbit with lags; the mouse orbit, drag zoom and spread wheel zoom; the camera keys.
#include "tools/efftest/CameraObj.h"

#include "tests/tools/efftest/BenchFixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace CameraObj_test {

namespace {

using namespace lumenta;
using efftest::FakeInput;
using efftest::NextInputFrame;

constexpr float kPi = 3.14159265f;

class CameraTest : public efftest::BenchTest {
  protected:
    _FLDPERS::camera_values_t& record() { return FieldEnvironment().cameraValues; }
    void SetRecord(float x, float y, float z, float yaw, float pitch, float distance) {
        record() = {x, y, z, yaw, pitch, distance};
    }
};

TEST_F(CameraTest, LookingFromAnEyeGivesOrbitValuesThatPutTheEyeBack) {
    CCameraObj camera;
    camera.SetTarget(D3DXVECTOR3(1, 2, 3));
    camera.LookFrom(1, 12, 3); // ten straight above
    EXPECT_FLOAT_EQ(camera.GetDistance(), 10.0f);
    EXPECT_FLOAT_EQ(camera.GetRotation().x, kPi / 2);
    const D3DXVECTOR3 above = camera.GetEyePosition();
    EXPECT_NEAR(above.x, 1, 1e-4);
    EXPECT_NEAR(above.y, 12, 1e-4);
    EXPECT_NEAR(above.z, 3, 1e-4);

    const D3DXVECTOR3 eyes[] = {{1, 2, -7}, {6, 5, 3}, {-4, 0, 8}, {3, -2, -1}};
    for (const D3DXVECTOR3& eye : eyes) {
        camera.SetPosition(eye); // the same as LookFrom
        const D3DXVECTOR3 back = camera.GetPosition();
        EXPECT_NEAR(back.x, eye.x, 1e-4);
        EXPECT_NEAR(back.y, eye.y, 1e-4);
        EXPECT_NEAR(back.z, eye.z, 1e-4);
    }
    // From straight behind (eye at -z of the target) the yaw is 0 and the pitch 0.
    camera.LookFrom(1, 2, -7);
    EXPECT_FLOAT_EQ(camera.GetYaw(), 0.0f);
    EXPECT_FLOAT_EQ(camera.GetRotation().x, 0.0f);
}

TEST_F(CameraTest, TheTargetTagIsAttributeZero) {
    CCameraObj camera;
    EXPECT_EQ(camera.GetTargetTag(), 0);
    camera.SetTargetTag(-10);
    EXPECT_EQ(camera.GetTargetTag(), -10);
    EXPECT_EQ(camera.attributes, (std::vector<int32_t>{-10}));
    EXPECT_EQ(camera.desc.kind, kObjectCamera);
}

TEST_F(CameraTest, TheRecordIsTakenOverSavedAndRestored) {
    SetRecord(1, 2, 3, 0.5f, 0.25f, 40);
    const float lags[6] = {2, 9, 9, 3, 4, 5};
    std::copy(lags, lags + 6, FieldEnvironment().cameraSpeeds);
    CCameraObj camera;
    camera.ApplyCameraRecord();
    EXPECT_EQ(camera.GetTarget(), D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(camera.GetYaw(), 0.5f);
    EXPECT_EQ(camera.GetRotation().x, 0.25f);
    EXPECT_EQ(camera.GetDistance(), 40.0f);
    EXPECT_EQ(camera.GetLag(), D3DXVECTOR4(2, 3, 4, 5));

    camera.SaveState();
    SetRecord(0, 0, 0, 0, 0, 1);
    camera.ApplyCameraRecord();
    camera.RestoreState();
    EXPECT_EQ(camera.GetTarget(), D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(camera.GetDistance(), 40.0f);
    EXPECT_EQ(camera.GetLag(), D3DXVECTOR4(2, 3, 4, 5));
}

TEST_F(CameraTest, AnActiveCameraLeadsTheRecordWithItsLags) {
    SetRecord(0, 0, 0, 0, 0, 100);
    CCameraObj camera;
    camera.SetTarget(10, 0, 0);
    camera.SetTargetOffset(0, 5, 0);
    camera.SetYawPitchRoll(1.0f, 0.5f, 0);
    camera.SetDistance(50);
    camera.SetLag(4, 1, 1, 9);
    camera.Update(1.0 / 60);
    // Lag 4 at the reference step moves a fifth of the way; lag 1 jumps; lag 9 a tenth.
    EXPECT_NEAR(record().x, 2.0f, 1e-5);
    EXPECT_NEAR(record().y, 1.0f, 1e-5);
    EXPECT_FLOAT_EQ(record().yaw, 1.0f);
    EXPECT_FLOAT_EQ(record().pitch, 0.5f);
    EXPECT_NEAR(record().distance, 95.0f, 1e-4);
    // An inactive camera leaves the record alone.
    camera.flags = kObjectVisible;
    camera.Update(1.0 / 60);
    EXPECT_NEAR(record().x, 2.0f, 1e-5);
}

TEST_F(CameraTest, ARightDragTurnsAQuarterDegreePerPixel) {
    SetRecord(0, 0, 0, 0, 0.5f, 100);
    MouseCameraState state;
    FakeInput().cursor = {100, 100};
    FakeInput().buttons[1] = 0x80;
    EXPECT_FALSE(MouseCameraControl(state, FakeInput(), 1.0 / 60));
    EXPECT_EQ(state.dragActive, 1);
    NextInputFrame();
    FakeInput().cursor = {140, 108};
    EXPECT_TRUE(MouseCameraControl(state, FakeInput(), 1.0 / 60));
    EXPECT_NEAR(record().yaw, 0.1745329f, 1e-6);           // 10 degrees
    EXPECT_NEAR(record().pitch, 0.5f + 0.01745329f, 1e-6); // 1 degree for 8 pixels
    EXPECT_EQ(record().distance, 100.0f);
    // Released: the drag ends and further moves do nothing.
    NextInputFrame();
    FakeInput().buttons[1] = 0;
    FakeInput().cursor = {200, 200};
    EXPECT_FALSE(MouseCameraControl(state, FakeInput(), 1.0 / 60));
    EXPECT_EQ(state.dragActive, 0);
}

TEST_F(CameraTest, AMiddleDragZoomsAndADragFromOutsideNeverStarts) {
    SetRecord(0, 0, 0, 0, 0, 100);
    MouseCameraState state;
    FakeInput().cursor = {10, 10};
    FakeInput().buttons[2] = 0x80;
    MouseCameraControl(state, FakeInput(), 1.0 / 60);
    NextInputFrame();
    FakeInput().cursor = {10, 20};
    MouseCameraControl(state, FakeInput(), 1.0 / 60);
    EXPECT_NEAR(record().distance, 100.0f + 10 * 0.01745329f * 64, 1e-3);

    SetRecord(0, 0, 0, 0, 0, 100);
    MouseCameraState outside;
    NextInputFrame();
    FakeInput().buttons[2] = 0;
    NextInputFrame();
    FakeInput().cursor = {-5, 10};
    FakeInput().buttons[1] = 0x80;
    MouseCameraControl(outside, FakeInput(), 1.0 / 60);
    NextInputFrame();
    FakeInput().cursor = {60, 10};
    EXPECT_FALSE(MouseCameraControl(outside, FakeInput(), 1.0 / 60));
    EXPECT_EQ(record().yaw, 0.0f);
}

TEST_F(CameraTest, AWheelNotchZoomsByFiveSpreadOverFrames) {
    for (int notch : {-120, 120}) {
        SetRecord(0, 0, 0, 0, 0, 100);
        MouseCameraState state;
        NextInputFrame();
        FakeInput().wheel = notch;
        const double step = 1.0 / 60;
        int frames = 0;
        float last = record().distance;
        do {
            MouseCameraControl(state, FakeInput(), step);
            NextInputFrame();
            EXPECT_LE(std::fabs(record().distance - last), 100 * step + 1e-4);
            last = record().distance;
            ++frames;
        } while (state.pendingZoom != 0.0f && frames < 10);
        EXPECT_TRUE(frames == 3 || frames == 4) << frames;
        EXPECT_NEAR(record().distance, notch < 0 ? 105.0f : 95.0f, 1e-4) << "notch " << notch;
    }
}

// Wheel notches, Page Up and a drag towards the target stop at the nearest distance the bench allows (one
// notch); at 0 the picture would turn to one colour. A field that starts nearer is left as it is.
TEST_F(CameraTest, TheControlsStopAtTheNearestDistance) {
    const struct {
        const char* how;
        float start;
        float end;
    } cases[] = {
        {"wheel", 40, 5},   {"wheel", 12, 5},  {"wheel", 2, 2},
        {"page up", 40, 5}, {"page up", 3, 3}, {"drag", 40, 5},
    };
    for (const auto& c : cases) {
        SetRecord(0, 0, 0, 0, 0, c.start);
        MouseCameraState state;
        NextInputFrame();
        std::memset(FakeInput().keys, 0, sizeof FakeInput().keys);
        std::memset(FakeInput().buttons, 0, sizeof FakeInput().buttons);
        const std::string how = c.how;
        float nearest = c.start;
        for (int frame = 0; frame < 240; ++frame) {
            NextInputFrame();
            if (how == "wheel" && frame % 8 == 0 && frame < 120)
                FakeInput().wheel = 120; // a notch away from the user
            if (how == "page up")
                FakeInput().keys[VK_PRIOR] = 0x80;
            if (how == "drag") {
                FakeInput().buttons[2] = 0x80;
                FakeInput().cursor = {100, 400 - frame};
            }
            if (how == "page up")
                KeyCameraControl(FakeInput(), false, true, 1.0 / 60);
            else
                MouseCameraControl(state, FakeInput(), 1.0 / 60);
            nearest = std::min(nearest, record().distance);
        }
        EXPECT_EQ(nearest, c.end) << c.how << " from " << c.start;
        EXPECT_EQ(record().distance, c.end) << c.how << " from " << c.start;
    }
    // Zooming out again from the nearest point works at once.
    SetRecord(0, 0, 0, 0, 0, 5);
    MouseCameraState state;
    NextInputFrame();
    std::memset(FakeInput().buttons, 0, sizeof FakeInput().buttons);
    NextInputFrame();
    FakeInput().wheel = 120;
    MouseCameraControl(state, FakeInput(), 1.0 / 60);
    EXPECT_EQ(state.pendingZoom, 0.0f) << "no zoom left over to undo first";
    NextInputFrame();
    FakeInput().wheel = -120;
    for (int frame = 0; frame < 10; ++frame) {
        MouseCameraControl(state, FakeInput(), 1.0 / 60);
        NextInputFrame();
    }
    EXPECT_NEAR(record().distance, 10.0f, 1e-4);
}

TEST_F(CameraTest, WithoutAMouseNothingMoves) {
    SetRecord(0, 0, 0, 0, 0, 100);
    MouseCameraState state;
    FakeInput().hasMouse = false;
    FakeInput().buttons[1] = 0x80;
    FakeInput().wheel = -120;
    EXPECT_FALSE(MouseCameraControl(state, FakeInput(), 1.0 / 60));
    EXPECT_EQ(state.pendingZoom, 0.0f);
}

TEST_F(CameraTest, KeysTurnTiltAndZoomAtFixedRates) {
    const struct {
        int key;
        bool angles, distance;
        float yaw, pitch, distanceAfter;
    } cases[] = {
        {VK_DOWN, true, false, 0, -0.2181662f, 100},
        {VK_UP, true, false, 0, 0.2181662f, 100},
        {VK_RIGHT, true, false, -0.7853982f, 0, 100},
        {VK_LEFT, true, false, 0.7853982f, 0, 100},
        {VK_PRIOR, false, true, 0, 0, 50},
        {VK_NEXT, false, true, 0, 0, 150},
        {VK_DOWN, false, true, 0, 0, 100},
        {VK_NEXT, true, false, 0, 0, 100},
    };
    for (const auto& c : cases) {
        SetRecord(0, 0, 0, 0, 0, 100);
        FakeInput() = {};
        FakeInput().hasKeyboard = true;
        FakeInput().keys[c.key] = 0x80;
        const bool changed = KeyCameraControl(FakeInput(), c.angles, c.distance, 0.5);
        EXPECT_NEAR(record().yaw, c.yaw, 1e-6) << "key " << c.key;
        EXPECT_NEAR(record().pitch, c.pitch, 1e-6) << "key " << c.key;
        EXPECT_NEAR(record().distance, c.distanceAfter, 1e-4) << "key " << c.key;
        EXPECT_EQ(changed, c.yaw != 0 || c.pitch != 0 || c.distanceAfter != 100) << "key " << c.key;
    }
}

TEST_F(CameraTest, TheFactoryAppendsToTheList) {
    auto plain = std::make_shared<CObject>();
    ObjectList() = {plain};
    std::shared_ptr<CCameraObj> camera = CreateTestCamera();
    ASSERT_EQ(ObjectList().size(), 2u);
    EXPECT_EQ(ObjectList()[1], camera);
}

} // namespace

} // namespace CameraObj_test
