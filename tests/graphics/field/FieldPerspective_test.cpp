// The field perspective record: defaults, loading its text, the eye, camera and perspective smoothing, and
// lights, ambient and fog on the recording device.
#include "graphics/field/FieldPerspective.h"

#include "graphics/field/FieldServices.h"
#include "platform/win32/paths.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/scene/SceneFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

namespace FieldPerspective_test {

namespace {

TEST(FieldPerspectiveTest, DefaultsOfAFreshRecord) {
    _FLDPERS p;
    EXPECT_FLOAT_EQ(p.perspectiveValues.fov, 0.19634955f);
    EXPECT_FLOAT_EQ(p.perspectiveValues.zn, 1.0f);
    EXPECT_FLOAT_EQ(p.perspectiveValues.zf, 2000.0f);
    EXPECT_FLOAT_EQ(p.cameraValues.distance, 80.0f);
    EXPECT_FLOAT_EQ(p.cameraValues.pitch, 0.34906584f);
    EXPECT_FLOAT_EQ(p.cameraUpper.yaw, 6.2831855f);
    EXPECT_FLOAT_EQ(p.cameraUpper.distance, 240.0f);
    EXPECT_EQ(p.lightRecords[0].Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_FLOAT_EQ(p.lightRecords[0].Direction.z, 1.0f);
    EXPECT_FLOAT_EQ(p.lightRecords[0].Diffuse.g, 0.7f);
    EXPECT_EQ(p.lightRecords[1].Type, 0);
    EXPECT_EQ(p.ambientColour, 0xFF000000u);
    EXPECT_FLOAT_EQ(p.skyRepeat, 9.0f);
    EXPECT_FLOAT_EQ(p.shadowValues[2], 0.1f);
    EXPECT_FLOAT_EQ(p.brightness, 1.0f);
}

TEST(FieldPerspectiveTest, LoadReadsTheTextAndAMissingFileChangesNothing) {
    testsupport::TempDir dir;
    setenv("VELMORRA_PROGRAM_DIR", dir.path().c_str(), 1);
    const std::u16string root = GamePathFromHostPath(dir.path().string()) + u"\\";
    dir.write("mesh/map/demo_env.txt", "@bg_color 10 20 30 // comment\r\n@camera_zoom 50 90\r\n");
    _FLDPERS p;
    p.cameraShake = 3.0f;
    EXPECT_FALSE(p.Load((root + u"mesh\\map\\none_env.txt").c_str()));
    EXPECT_FLOAT_EQ(p.cameraShake, 3.0f);
    EXPECT_EQ(p.backgroundColour, 0u);
    EXPECT_TRUE(p.Load((root + u"mesh\\map\\demo_env.txt").c_str()));
    EXPECT_EQ(p.backgroundColour, 0xFF0A141Eu);
    EXPECT_FLOAT_EQ(p.cameraUpper.distance, 90.0f);
    unsetenv("VELMORRA_PROGRAM_DIR");
}

TEST(FieldPerspectiveTest, EyeSitsZoomBehindTheTarget) {
    _FLDPERS p;
    D3DXVECTOR3 eye = p.GetEyePosition({0, 0, 0, 0, 0, 80});
    EXPECT_NEAR(eye.x, 0.0f, 1e-5);
    EXPECT_NEAR(eye.y, 0.0f, 1e-5);
    EXPECT_NEAR(eye.z, -80.0f, 1e-5);
    // Elevation lifts the eye; direction turns it about the vertical axis; the target moves it.
    eye = p.GetEyePosition({1, 2, 3, 1.5707964f, 0.5235988f, 10});
    EXPECT_NEAR(eye.y, 2.0f + 5.0f, 1e-4);
    EXPECT_NEAR(eye.x, 1.0f - 10.0f * 0.8660254f, 1e-4);
    EXPECT_NEAR(eye.z, 3.0f, 1e-4);
}

TEST(FieldPerspectiveTest, SmoothingFollowsTheSpeeds) {
    _FLDPERS p;
    const _FLDPERS::camera_values_t target{10, 0, 0, 0, p.cameraValues.pitch, 80};
    EXPECT_FALSE(p.StepCamera(target, 1.0, 1.0)) << "speed 1 jumps";
    EXPECT_FLOAT_EQ(p.cameraValues.x, 10.0f);

    _FLDPERS q;
    q.cameraSpeeds[0] = 4.0f;
    EXPECT_TRUE(q.StepCamera(target, 1.0, 1.0));
    EXPECT_FLOAT_EQ(q.cameraValues.x, 2.0f) << "a fifth of the way";
    EXPECT_TRUE(q.StepCamera(target, 1.0, 1.0));
    EXPECT_FLOAT_EQ(q.cameraValues.x, 3.6f);
    int steps = 2;
    while (q.StepCamera(target, 1.0, 1.0))
        ++steps;
    EXPECT_LE(std::fabs(q.cameraValues.x - 10.0f), 0.01f);
    EXPECT_LT(steps, 100);

    _FLDPERS r;
    r.perspectiveSpeeds[2] = 8.0f;
    EXPECT_FALSE(r.StepPerspective({1, 1, 5, 10}, 1.0, 0.0)) << "unit 0 copies";
    EXPECT_FLOAT_EQ(r.perspectiveValues.zn, 5.0f);
    EXPECT_FLOAT_EQ(r.perspectiveValues.zf, 10.0f);
    EXPECT_TRUE(r.StepPerspective({1, 1, 50, 10}, 0.0, 1.0)) << "no time: stays but still moving";
    EXPECT_FLOAT_EQ(r.perspectiveValues.zn, 5.0f);
}

TEST(FieldPerspectiveTest, ColourChannelsToBytes) {
    EXPECT_EQ(FieldColourByte(1.5f), 255);
    EXPECT_EQ(FieldColourByte(1.0f), 255);
    EXPECT_EQ(FieldColourByte(-0.1f), 0);
    EXPECT_EQ(FieldColourByte(0.5f), 128);
    EXPECT_EQ(FieldColourByte(std::nanf("")), 0);
}

TEST(FieldPerspectiveTest, TheProgramsFieldServicesMakeThisRecord) {
    std::unique_ptr<quillon::core::field_view_t> view = graphics::GetFieldServices().MakeFieldView();
    auto* record = dynamic_cast<_FLDPERS*>(view.get());
    ASSERT_NE(record, nullptr);
    record->fogStart = 12.0f;
    std::unique_ptr<quillon::core::field_view_t> copy = view->clone();
    EXPECT_FLOAT_EQ(dynamic_cast<_FLDPERS&>(*copy).fogStart, 12.0f);
    _FLDPERS other;
    other.assign(*copy);
    EXPECT_FLOAT_EQ(other.fogStart, 12.0f);
    EXPECT_EQ(&view->camera(), &record->cameraValues);
    EXPECT_EQ(view->camera_lags(), record->cameraSpeeds);
}

class FieldPerspectiveDeviceTest : public scenetest::FakeDeviceTest {};

TEST_F(FieldPerspectiveDeviceTest, BrightnessScalesLightsAndAmbientButNotSpecular) {
    _FLDPERS p;
    p.lightEnabled[0] = 1;
    p.lightEnabled[3] = 1;
    p.lightRecords[0].Ambient = {0.4f, 0.4f, 0.4f, 0.4f};
    p.lightRecords[0].Specular = {1.0f, 1.0f, 1.0f, 1.0f};
    p.lightRecords[3].Type = D3DLIGHT_POINT;
    p.lightRecords[3].Diffuse = {1.0f, 0.0f, 0.0f, 1.0f};
    p.ambientColour = 0xFF804020;
    p.brightness = 0.5f;
    p.ApplyLights();
    p.ApplyAmbient();
    testsupport::FakeDevice& d = device();
    EXPECT_EQ(d.renderStates[D3DRS_LIGHTING], (DWORD)TRUE);
    EXPECT_FLOAT_EQ(d.lights[0].Diffuse.r, 0.35f);
    EXPECT_FLOAT_EQ(d.lights[0].Diffuse.a, 0.5f);
    EXPECT_FLOAT_EQ(d.lights[0].Ambient.g, 0.2f);
    EXPECT_FLOAT_EQ(d.lights[0].Specular.r, 1.0f);
    EXPECT_FLOAT_EQ(d.lights[3].Diffuse.r, 0.5f);
    EXPECT_EQ(d.lights.count(1), 0u);
    EXPECT_TRUE(d.lightEnabled[3]);
    EXPECT_FALSE(d.lightEnabled[1]);
    EXPECT_EQ(d.renderStates[D3DRS_AMBIENT], 0x80402010u);
    EXPECT_FLOAT_EQ(p.lightRecords[0].Diffuse.r, 0.7f) << "the record keeps its own colours";
}

TEST_F(FieldPerspectiveDeviceTest, NoEnabledLightTurnsLightingOffAndSetsNothingElse) {
    _FLDPERS p;
    p.ApplyLights();
    EXPECT_EQ(device().renderStates[D3DRS_LIGHTING], (DWORD)FALSE);
    EXPECT_EQ(device().Count("SetLight"), 0u);
    EXPECT_EQ(device().Count("LightEnable"), 0u);
}

TEST_F(FieldPerspectiveDeviceTest, FogFollowsTheCameraZoomWhenItHasAnOffset) {
    const struct {
        float offset, start, end, wantStart, wantEnd;
    } cases[] = {{10, 20, 100, 90, 170}, {10, -200, 100, 0, 170}, {0, 20, 100, 20, 100}};
    for (const auto& c : cases) {
        _FLDPERS p;
        p.fogEnabled = 1;
        p.fogColour = 0xFF112233;
        p.fogCameraOffset = c.offset;
        p.fogStart = c.start;
        p.fogEnd = c.end;
        p.ApplyFog();
        testsupport::FakeDevice& d = device();
        EXPECT_EQ(std::bit_cast<float>(d.renderStates[D3DRS_FOGSTART]), c.wantStart);
        EXPECT_EQ(std::bit_cast<float>(d.renderStates[D3DRS_FOGEND]), c.wantEnd);
        EXPECT_EQ(d.renderStates[D3DRS_FOGVERTEXMODE], (DWORD)D3DFOG_LINEAR);
        EXPECT_EQ(d.renderStates[D3DRS_FOGTABLEMODE], (DWORD)D3DFOG_NONE);
        EXPECT_EQ(d.renderStates[D3DRS_FOGCOLOR], 0xFF112233u);
        EXPECT_EQ(d.renderStates[D3DRS_RANGEFOGENABLE], (DWORD)TRUE);
    }
}

TEST_F(FieldPerspectiveDeviceTest, ADeviceRefusingVertexFogGetsTableFog) {
    _FLDPERS p;
    p.fogEnabled = 1;
    device().Fail("SetRenderState", D3DERR_INVALIDCALL);
    p.ApplyFog();
    const std::vector<std::string>& calls = device().calls;
    const auto at = [&](const std::string& call) {
        return std::find(calls.begin(), calls.end(), call) - calls.begin();
    };
    const std::string vertexLinear = "SetRenderState(" + std::to_string(D3DRS_FOGVERTEXMODE) + ", 3)";
    const std::string tableLinear = "SetRenderState(" + std::to_string(D3DRS_FOGTABLEMODE) + ", 3)";
    const std::string vertexNone = "SetRenderState(" + std::to_string(D3DRS_FOGVERTEXMODE) + ", 0)";
    ASSERT_LT(at(vertexLinear), (ptrdiff_t)calls.size());
    EXPECT_LT(at(vertexLinear), at(tableLinear));
    EXPECT_LT(at(tableLinear), at(vertexNone));
    EXPECT_LT(at(vertexNone), (ptrdiff_t)calls.size());
}

TEST_F(FieldPerspectiveDeviceTest, FogOffSetsOnlyTheSwitch) {
    _FLDPERS p;
    p.ApplyFog();
    EXPECT_EQ(device().calls.size(), 1u);
    EXPECT_EQ(device().renderStates[D3DRS_FOGENABLE], (DWORD)FALSE);
}

TEST_F(FieldPerspectiveDeviceTest, ViewLooksAtTheOffsetTargetAndShakesThroughTheRandomSource) {
    _FLDPERS p;
    p.cameraValues = {0, 0, 0, 0, 0, 80};
    p.cameraOffset[1] = 5.0f;
    p.SetupView();
    D3DApplication* app = D3DApplication::Get();
    EXPECT_NEAR(app->eye.z, -80.0f, 1e-4);
    EXPECT_FLOAT_EQ(app->lookAt.y, 5.0f);
    EXPECT_FLOAT_EQ(app->up.y, 1.0f);
    p.cameraShake = 2.0f;
    p.SetupView();
    EXPECT_FLOAT_EQ(app->lookAt.x, 0.0f) << "no random source: no shake";
    static float seenLo, seenHi;
    SetFieldRandomReal([](float lo, float hi) {
        seenLo = lo;
        seenHi = hi;
        return hi;
    });
    p.cameraShake = -2.0f;
    p.SetupView();
    SetFieldRandomReal(nullptr);
    EXPECT_FLOAT_EQ(seenLo, -2.0f);
    EXPECT_FLOAT_EQ(seenHi, 2.0f);
    EXPECT_FLOAT_EQ(app->lookAt.x, 2.0f);
    EXPECT_FLOAT_EQ(app->lookAt.y, 7.0f);
}

} // namespace

} // namespace FieldPerspective_test
