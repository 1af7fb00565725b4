// Lip sync of Live2D objects: the newest playing voice of a row of the lip-sync table opens the mouth of the
// row's stand (and of Live2D objects outside the stands) by twice its level over 32767; other voices, a
// switched-off model and silence leave the mouth shut.
#include "script/live2d/LAppContext.h"
#include "script/live2d/LAppModel.h"
#include "script/live2d/Live2DServices.h"
#include "script/live2d/StandCommands.h"
#include "script/live2d/Stands.h"
#include "tests/script/scenario/VoiceWorld.h"
#include "tests/support/platform/PictureFixtures.h"

namespace LipSync_test {

namespace {

class LipSyncTest : public voicetest::VoiceWorld {
  protected:
    void SetUp() override {
        VoiceWorld::SetUp();
        home.write("game/model/mirelle/mirelle.moc3", "moc");
        home.write("game/model/mirelle/mirelle.png",
                   imagefixtures::FlatPicture(d3dxpic::FileKind::Png, 16, 32, 0xFFFFFFFF,
                                              d3dxpic::PixelFormat::A8R8G8B8));
        home.write("game/model/mirelle/mirelle.model3.json",
                   R"({"Version": 3, "FileReferences": {"Moc": "mirelle.moc3", "Textures": ["mirelle.png"]},
                       "Groups": [{"Target": "Parameter", "Name": "LipSync", "Ids": ["ParamMouthOpenY"]}]})");
        ASSERT_TRUE(live2d::StartLive2D());
        live2d::InstallSceneModelServices();
        Write("voice/La0001.wav", 2.0, 8000);
        Write("voice/Me0001.wav", 2.0, 8000);
    }
    void TearDown() override {
        RemoveObjects(nullptr);
        SetSceneModelServices({});
        live2d::StopLive2D();
        VoiceWorld::TearDown();
    }
    static LAppModel* Make(int kind, const char16_t* name) {
        return dynamic_cast<LAppModel*>(CreateLive2DObject(kind, name, u"mirelle\\mirelle", 0));
    }
};

TEST_F(LipSyncTest, TheRowsVoiceOpensItsStandsMouthByItsLevel) {
    LAppModel* mirelle = Make(ScenarioObject::kLive2DStand, u"s_Mirelle");
    LAppModel* other = Make(ScenarioObject::kLive2DStand, u"s_Ilsa");
    LAppModel* scene = Make(ScenarioObject::kLive2DLayer, u"BG");
    ASSERT_TRUE(mirelle && other && scene);

    ASSERT_EQ(scenario::PlayVoice(u"La0001", false), 1);
    Pump(2048);
    live2d::UpdateLipSync();
    const float open = 2.0f * 8000.0f / 32767.0f;
    EXPECT_NEAR(mirelle->GetLipSyncValue(), open, 1e-3);
    EXPECT_EQ(other->GetLipSyncValue(), 0.0f) << "another character's stand";
    EXPECT_NEAR(scene->GetLipSyncValue(), open, 1e-3) << "a Live2D object outside the stands";

    scene->lipSyncSwitch = false;
    scenario::StopAllVoices();
    live2d::UpdateLipSync();
    EXPECT_EQ(mirelle->GetLipSyncValue(), 0.0f) << "silence";
    EXPECT_NEAR(scene->GetLipSyncValue(), open, 1e-3) << "lip sync off: left alone";

    ASSERT_EQ(scenario::PlayVoice(u"Me0001", false), 1);
    Pump(2048);
    live2d::UpdateLipSync();
    EXPECT_EQ(mirelle->GetLipSyncValue(), 0.0f) << "a voice of no row";
}

} // namespace

} // namespace LipSync_test
