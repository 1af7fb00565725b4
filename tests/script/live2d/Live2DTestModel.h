// Characters written by the tests: a program folder with model/<name>/<name>.model3.json, a placeholder moc,
// a 64 x 128 picture, motions and expressions, and the character layer started without a device.
#pragma once

#include "platform/live2d/CubismUserModel.h"
#include "qlib/FileName.h"
#include "script/live2d/LAppContext.h"
#include "script/live2d/LAppModel.h"
#include "tests/support/qlib/ProgramFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace live2dtest {

// A motion of `seconds` that holds parameter `id` at `value`.
inline std::string HoldMotion(const char* id, float value, float seconds, float fadeIn = 0.0f,
                              float fadeOut = 0.0f) {
    char text[512];
    snprintf(
        text, sizeof text,
        R"({"Version": 3, "Meta": {"Duration": %g, "Fps": 30, "Loop": false, "FadeInTime": %g, "FadeOutTime": %g},
  "Curves": [{"Target": "Parameter", "Id": "%s", "Segments": [0, %g, 0, %g, %g]}]})",
        seconds, fadeIn, fadeOut, id, value, seconds, value);
    return text;
}

// The settings of "mirelle" with the given "Motions" object text (and optional extra members of
// "FileReferences" and of the root).
inline std::string Settings(const std::string& motions, const std::string& extraReferences = "",
                            const std::string& extraRoot = "") {
    return R"({"Version": 3, "FileReferences": {"Moc": "mirelle.moc3", "Textures": ["textures/mirelle.png"],
  "Expressions": [{"Name": "smile", "File": "smile.exp3.json", "PartsNo": 1},
                  {"Name": "frown", "File": "frown.exp3.json", "PartsNo": 1},
                  {"Name": "blush", "File": "blush.exp3.json", "PartsNo": 2, "LipId": ["ParamMouthForm"]}],
  "Motions": )" +
           motions + extraReferences + R"(},
  "Groups": [{"Target": "Parameter", "Name": "EyeBlink", "Ids": ["ParamEyeLOpen", "ParamEyeROpen"]}],
  "HitAreas": [{"Id": "HitAreaBody", "Name": "Body", "OffsetX": 10, "ScaleX": 1.2}])" +
           extraRoot + "}";
}

class Live2DModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Write("mirelle.moc3", "moc");
        folder.Picture("model/mirelle/textures/mirelle.png", 64, 128, 0xFFFF0000);
        Write("smile.exp3.json", R"({"FadeInTime": 0, "Parameters": [{"Id": "ParamSmile", "Value": 1}]})");
        Write("frown.exp3.json", R"({"FadeInTime": 0, "Parameters": [{"Id": "ParamFrown", "Value": 1}]})");
        Write("blush.exp3.json", R"({"FadeInTime": 0, "Parameters": [{"Id": "ParamBlush", "Value": 1}]})");
        ASSERT_TRUE(live2d::StartLive2D());
    }
    void TearDown() override { live2d::StopLive2D(); }

    void Write(const std::string& file, const std::string& text) {
        folder.Write("model/mirelle/" + file, text);
    }

    // Loads "mirelle" (its settings written first); the model belongs to the manager.
    LAppModel* Load(const std::string& settings) {
        Write("mirelle.model3.json", settings);
        auto* model = new LAppModel();
        if (!model->LoadFromPath(CreateFileName(16, u"mirelle\\mirelle"), 1)) {
            delete model;
            return nullptr;
        }
        return model;
    }

    // Steps the model by dt seconds of model time.
    static void Step(LAppModel* model, double dt) {
        live2dDeltaTime = dt;
        model->UpdateFrame();
    }
    static float Value(LAppModel* model, const char* id) {
        return model->GetModel()->GetParameterValue(Live2D::Cubism::Framework::CubismIdOf(id));
    }

    testsupport::ProgramFolder folder;
};

} // namespace live2dtest
