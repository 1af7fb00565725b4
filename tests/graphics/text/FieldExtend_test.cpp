// Field definition texts: each keyword with its values, conversions and defaults, and the errors with their
// messages, written into a field perspective record.
#include "graphics/text/FieldExtend.h"

#include "graphics/field/FieldPerspective.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace FieldExtend_test {

namespace {

constexpr float kDeg = 0.017453292f;

bool Read(_FLDPERS& p, const std::string& text) {
    CFieldExtend reader(p);
    return reader.Parse(text.data(), text.size());
}

TEST(FieldExtendTest, TitleChecksItsNumbersAndStoresNothing) {
    _FLDPERS p;
    testsupport::LogCapture log;
    EXPECT_FALSE(Read(p, "@title name 1 2 3 4 5 @fog 1 2 3 4 5"));
    EXPECT_TRUE(log.contains("タイトルの指定が間違ってます。@fog")) << log.text();
    EXPECT_EQ(p.fogEnabled, 0);
    EXPECT_TRUE(Read(p, "@title name 1 2 3 4 5 6 @specular"));
    EXPECT_EQ(p.specularEnabled, 1);
    _FLDPERS q;
    EXPECT_TRUE(Read(q, "@title name 1 2 3 4 5 6 7 8 9 10 11 12 dropped @specular"));
    EXPECT_EQ(q.specularEnabled, 1);
    EXPECT_FALSE(Read(q, "@title name 1 2 3 4 5 6 7 x"));
}

TEST(FieldExtendTest, BackgroundImageWhitensOnlyAnUnsetColour) {
    _FLDPERS p;
    ASSERT_TRUE(Read(p, "@bg_image sky.png 2 0.5"));
    EXPECT_EQ(p.backgroundImage, u"sky.png");
    EXPECT_FLOAT_EQ(p.backgroundImageValues[0], 2.0f);
    EXPECT_FLOAT_EQ(p.backgroundImageValues[1], 0.5f);
    EXPECT_EQ(p.backgroundColour, 0xFFFFFFFFu);
    ASSERT_TRUE(Read(p, "@bg_color 0 0 0 @bg_image b.png 1 1"));
    EXPECT_EQ(p.backgroundColour, 0xFF000000u);
    ASSERT_TRUE(Read(p, "@bg_color 300 0 0"));
    EXPECT_EQ(p.backgroundColour, 0xFF2C0000u) << "each part wraps at 256";
}

TEST(FieldExtendTest, BackgroundFormsAndLandscapeHeight) {
    const struct {
        const char* text;
        bool ok;
        int32_t form;
        float value;
    } cases[] = {{"@bg_form FLAT", true, 0, 0.0f},      {"@bg_form pipe", true, 1, 0.0f},
                 {"@bg_form sphere", true, 2, 0.0f},    {"@bg_form landscape 12.5", true, 3, 12.5f},
                 {"@bg_form landscape", true, 3, 0.0f}, {"@bg_form landscape x", false, 3, 0.0f},
                 {"@bg_form cube", false, 0, 0.0f}};
    for (const auto& c : cases) {
        testsupport::LogCapture log;
        _FLDPERS p;
        EXPECT_EQ(Read(p, c.text), c.ok) << c.text;
        EXPECT_EQ(p.backgroundForm, c.form) << c.text;
        EXPECT_FLOAT_EQ(p.backgroundFormValue, c.value) << c.text;
    }
}

TEST(FieldExtendTest, CameraValuesAreStoredInRadians) {
    _FLDPERS p;
    ASSERT_TRUE(Read(p, "@camera 1 2 3 90 30 120\n@camera_pos -5 -6 -7 5 6 7\n@camera_angle 10 50\n"
                        "@camera_zoom 60 300\n@camera_speed 2 3 4 5 6 7\n@camera_offset 0 10 0"));
    EXPECT_FLOAT_EQ(p.cameraValues.x, 1.0f);
    EXPECT_FLOAT_EQ(p.cameraValues.yaw, 90 * kDeg);
    EXPECT_FLOAT_EQ(p.cameraValues.pitch, 30 * kDeg);
    EXPECT_FLOAT_EQ(p.cameraValues.distance, 120.0f);
    EXPECT_FLOAT_EQ(p.cameraLower.z, -7.0f);
    EXPECT_FLOAT_EQ(p.cameraUpper.y, 6.0f);
    EXPECT_FLOAT_EQ(p.cameraLower.pitch, 10 * kDeg);
    EXPECT_FLOAT_EQ(p.cameraUpper.distance, 300.0f);
    EXPECT_FLOAT_EQ(p.cameraSpeeds[5], 7.0f);
    EXPECT_FLOAT_EQ(p.cameraOffset[1], 10.0f);
}

TEST(FieldExtendTest, CameraAxisRaisesTheUpperLimitByWholeTurns) {
    _FLDPERS p;
    ASSERT_TRUE(Read(p, "@camera_axis 300 30"));
    EXPECT_FLOAT_EQ(p.cameraLower.yaw, 300 * kDeg);
    EXPECT_NEAR(p.cameraUpper.yaw, 390 * kDeg, 1e-5);
    ASSERT_TRUE(Read(p, "@camera_axis 30 300"));
    EXPECT_FLOAT_EQ(p.cameraUpper.yaw, 300 * kDeg);
    ASSERT_TRUE(Read(p, "@camera_axis 3000 0"));
    EXPECT_GE(p.cameraUpper.yaw, p.cameraLower.yaw);
    // Angles too far apart, or not finite, are refused instead of turning forever.
    for (const char* text : {"@camera_axis 1e30 0", "@camera_axis 0 1e39", "@camera_axis 100000 0"}) {
        testsupport::LogCapture log;
        _FLDPERS q;
        EXPECT_FALSE(Read(q, text)) << text;
        EXPECT_TRUE(log.contains("カメラ方角範囲の指定が間違ってます。")) << text;
        EXPECT_FLOAT_EQ(q.cameraUpper.yaw, 6.2831855f) << text;
    }
}

TEST(FieldExtendTest, PerspectiveTakesTheScreenAspectWithoutAFourthValue) {
    _FLDPERS p;
    ASSERT_TRUE(Read(p, "@perspective 45 2 500 @specular"));
    EXPECT_FLOAT_EQ(p.perspectiveValues.fov, 45 * kDeg);
    EXPECT_NEAR(p.perspectiveValues.aspect, 16.0f / 9.0f, 1e-3);
    EXPECT_FLOAT_EQ(p.perspectiveValues.zn, 2.0f);
    EXPECT_FLOAT_EQ(p.perspectiveValues.zf, 500.0f);
    EXPECT_EQ(p.specularEnabled, 1) << "the following keyword is not consumed";
    ASSERT_TRUE(Read(p, "@perspective 45 2 500 1.25"));
    EXPECT_FLOAT_EQ(p.perspectiveValues.aspect, 1.25f);
}

TEST(FieldExtendTest, LightKeywordsChangeOnlyWhatTheyName) {
    _FLDPERS p;
    ASSERT_TRUE(Read(p, "@light 255 128 0 0 90"));
    const D3DLIGHT9& l = p.lightRecords[0];
    EXPECT_EQ(p.lightEnabled[0], 1);
    EXPECT_EQ(l.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_FLOAT_EQ(l.Diffuse.r, 1.0f);
    EXPECT_NEAR(l.Diffuse.g, 0.50196f, 1e-5);
    EXPECT_FLOAT_EQ(l.Diffuse.a, 1.0f);
    EXPECT_NEAR(l.Specular.g, 0.50196f, 1e-5);
    EXPECT_NEAR(l.Ambient.r, 0.1f, 1e-6);
    EXPECT_NEAR(l.Ambient.g, 0.050196f, 1e-6);
    EXPECT_NEAR(l.Ambient.a, 0.1f, 1e-6);
    EXPECT_NEAR(l.Direction.y, 1.0f, 1e-6);
    EXPECT_NEAR(l.Direction.x, 0.0f, 1e-6);

    _FLDPERS q;
    ASSERT_TRUE(Read(q, "@light_specular 51 51 51 @light_ambient 0 255 0 @light_dir 0 0"));
    EXPECT_EQ(q.lightEnabled[0], 0);
    EXPECT_FLOAT_EQ(q.lightRecords[0].Diffuse.r, 0.7f) << "untouched";
    EXPECT_FLOAT_EQ(q.lightRecords[0].Specular.r, 0.2f);
    EXPECT_FLOAT_EQ(q.lightRecords[0].Ambient.g, 1.0f);
    EXPECT_FLOAT_EQ(q.lightRecords[0].Direction.x, 1.0f);
    ASSERT_TRUE(Read(q, "@light_diffuse 510 0 0"));
    EXPECT_EQ(q.lightEnabled[0], 1);
    EXPECT_FLOAT_EQ(q.lightRecords[0].Diffuse.r, 2.0f) << "light colours have no limit";
}

TEST(FieldExtendTest, AmbientSpecularFogAndShadow) {
    _FLDPERS p;
    ASSERT_TRUE(Read(p, "@ambient 16 32 48 @specular @fog 10 200 1 2 3 @shadow 1 2"));
    EXPECT_EQ(p.ambientColour, 0xFF102030u);
    EXPECT_EQ(p.specularEnabled, 1);
    EXPECT_EQ(p.fogEnabled, 1);
    EXPECT_EQ(p.fogColour, 0xFF010203u);
    EXPECT_FLOAT_EQ(p.fogStart, 10.0f);
    EXPECT_FLOAT_EQ(p.fogEnd, 200.0f);
    EXPECT_FLOAT_EQ(p.shadowValues[0], 1.0f);
    EXPECT_FLOAT_EQ(p.shadowValues[2], 0.1f) << "kept when absent";
    ASSERT_TRUE(Read(p, "@shadow 1 2 3"));
    EXPECT_FLOAT_EQ(p.shadowValues[2], 3.0f);
}

TEST(FieldExtendTest, ShadowMapAndGlareDefaults) {
    _FLDPERS p;
    ASSERT_TRUE(Read(p, "@shadowmap"));
    EXPECT_FLOAT_EQ(p.shadowMapValues[0], 0.7f);
    EXPECT_FLOAT_EQ(p.shadowMapValues[1], 0.01f);
    ASSERT_TRUE(Read(p, "@shadowmap 0.5"));
    EXPECT_FLOAT_EQ(p.shadowMapValues[0], 0.5f);
    EXPECT_FLOAT_EQ(p.shadowMapValues[1], 0.01f);
    {
        testsupport::LogCapture log;
        _FLDPERS q;
        EXPECT_FALSE(Read(q, "@shadowmap flat"));
        EXPECT_FLOAT_EQ(q.shadowMapValues[0], 0.7f);
        EXPECT_TRUE(log.contains("拡張データの記述が間違ってます。flat")) << log.text();
    }
    _FLDPERS g;
    ASSERT_TRUE(Read(g, "@glare"));
    EXPECT_EQ(g.glareCounts[0], 4);
    EXPECT_EQ(g.glareCounts[1], 2);
    EXPECT_FLOAT_EQ(g.glareValues[0], 0.06f);
    EXPECT_FLOAT_EQ(g.glareValues[1], 0.3f);
    EXPECT_FLOAT_EQ(g.glareValues[2], 0.0f);
    ASSERT_TRUE(Read(g, "@glare 0.5 0.25 0.1 6 3"));
    EXPECT_FLOAT_EQ(g.glareValues[0], 0.1f);
    EXPECT_FLOAT_EQ(g.glareValues[1], 0.5f);
    EXPECT_FLOAT_EQ(g.glareValues[2], 0.25f);
    EXPECT_EQ(g.glareCounts[0], 6);
    EXPECT_EQ(g.glareCounts[1], 3);
    EXPECT_FALSE(Read(g, "@glare 0.5 x"));
}

TEST(FieldExtendTest, WrongTokensFailWithTheirMessages) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"@blend add", "拡張データの記述が間違ってます。@blend"},
        {"flat", "拡張データの記述が間違ってます。flat"},
        {"@sky s.png 1", "空の指定が間違ってます。null"},
        {"@fog 1 2 3 4 x", "フォグの指定が間違ってます。x"},
        {"@camera 1 2 3", "カメラの指定が間違ってます。null"},
        {"@light_dir 1", "ライトの方向の指定が間違ってます。null"},
        {"@ambient a b c", "アンビエントの指定が間違ってます。a"},
        {"@bg_image", "バックグラウンド画像の指定が間違ってます。null"},
    };
    for (const auto& c : cases) {
        testsupport::LogCapture log;
        _FLDPERS p;
        const std::string text = std::string("@specular\n") + c.text;
        EXPECT_FALSE(Read(p, text)) << c.text;
        EXPECT_EQ(p.specularEnabled, 1) << "what came before stays";
        EXPECT_TRUE(log.contains(std::string("CFieldExtend: error: file(*): line(2): ") + c.message))
            << c.text << " -> " << log.text();
    }
}

} // namespace

} // namespace FieldExtend_test
