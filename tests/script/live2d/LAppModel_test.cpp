// Characters loaded from settings written by the tests: registration, motion priorities and fades, motions
// loaded on the fly, expression slots, the one-shot group, duplicates.
#include "Live2DTestModel.h"

#include "platform/win32/crtrand.h"
#include "tests/support/qlib/LogCapture.h"

namespace LAppModel_test {

namespace {

using namespace live2dtest;
using Live2D::Cubism::Framework::CubismIdOf;

const char* kMotions = R"({"Idle": [{"File": "idle0.motion3.json", "FadeInTime": 0.5},
                                    {"File": "idle1.motion3.json"}],
                           "Tap": [{"File": "tap.motion3.json", "FadeInTime": 0.25}],
                           "Empty": []})";

class LAppModelTest : public Live2DModelTest {
  protected:
    void SetUp() override {
        Live2DModelTest::SetUp();
        Write("idle0.motion3.json", HoldMotion("ParamA", 1.0f, 1.0f));
        Write("idle1.motion3.json", HoldMotion("ParamA", 2.0f, 1.0f));
        Write("tap.motion3.json", HoldMotion("ParamB", 5.0f, 0.5f));
    }
};

TEST_F(LAppModelTest, LoadsItsSettingsAndJoinsTheManagerUntilTheFirstGroupSetsItUp) {
    LAppModel* model = Load(Settings(kMotions));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(LAppLive2DManager::Instance()->models, std::vector<LAppModel*>{model});
    ASSERT_NE(model->GetModel(), nullptr);
    EXPECT_FLOAT_EQ(model->GetModel()->GetCanvasWidthPixel(), 64.0f); // the first texture's picture
    EXPECT_FLOAT_EQ(model->GetModel()->GetCanvasHeightPixel(), 128.0f);
    EXPECT_TRUE(model->IsUpdating());
    EXPECT_FALSE(model->IsInitialized());
    ASSERT_EQ(model->expressions.size(), 3u);
    EXPECT_EQ(model->expressions[2].first, "blush");
    EXPECT_EQ(model->expressionParts["frown"], 1);
    EXPECT_EQ(model->eyeBlinkIds.size(), 2u);
    ASSERT_NE(model->eyeBlink, nullptr);
    ASSERT_NE(model->breath, nullptr);
    EXPECT_EQ(model->breath->parameters.size(), 5u);
    EXPECT_TRUE(model->motions.empty());

    EXPECT_GT(model->SetMotionGroup("Idle", 2), 0);
    EXPECT_FALSE(model->IsUpdating());
    EXPECT_TRUE(model->IsInitialized());
    EXPECT_EQ(model->motions.size(), 2u);
    EXPECT_EQ(model->motions.count("Idle_1"), 1u);
}

TEST_F(LAppModelTest, SettingsThatCannotBeReadRegisterNothing) {
    auto* model = new LAppModel();
    EXPECT_FALSE(model->LoadFromPath(CreateFileName(16, u"nobody\\nobody"), 1));
    delete model;
    EXPECT_EQ(Load("{ broken"), nullptr);
    // A settings file whose moc cannot be read makes no model.
    EXPECT_EQ(Load(R"({"FileReferences": {"Moc": "missing.moc3"}})"), nullptr);
    EXPECT_TRUE(LAppLive2DManager::Instance()->models.empty());
}

TEST_F(LAppModelTest, FilesNamedOutsideTheModelsFolderAreNeverOpened) {
    // Readable files one folder up, where a settings file could reach with "..".
    folder.Write("model/outside.moc3", "moc");
    folder.Write("model/outside.motion3.json", HoldMotion("ParamA", 1.0f, 1.0f));
    folder.Write("model/outside.exp3.json", R"({"Parameters": [{"Id": "ParamSmile", "Value": 1}]})");
    folder.Picture("model/outside.png", 64, 128, 0xFFFF0000);
    testsupport::LogCapture log;
    EXPECT_EQ(Load(R"({"FileReferences": {"Moc": "../outside.moc3"}})"), nullptr);
    EXPECT_TRUE(log.contains("the file \"..\\outside.moc3\" lies outside the model's folder.")) << log.text();

    LAppModel* model = Load(R"({"Version": 3, "FileReferences": {"Moc": "mirelle.moc3",
        "Textures": ["textures/../../outside.png"],
        "Expressions": [{"Name": "smile", "File": "/etc/passwd"}, {"Name": "frown", "File": "C:outside.exp3.json"}],
        "Motions": {"Idle": [{"File": "..\\outside.motion3.json"}, {"File": "idle1.motion3.json"}]}}})");
    ASSERT_NE(model, nullptr) << "the model itself is inside";
    model->SetMotionGroup("Idle", 2);
    EXPECT_EQ(model->motions["Idle_0"], nullptr);
    EXPECT_NE(model->motions["Idle_1"], nullptr);
    for (const char* name : {"textures\\..\\..\\outside.png", "\\etc\\passwd", "C:outside.exp3.json",
                             "..\\outside.motion3.json"})
        EXPECT_TRUE(log.contains(std::string("the file \"") + name + "\" lies outside"))
            << name << log.text();
    EXPECT_NE(model->GetModel()->GetCanvasWidthPixel(), 64.0f) << "the picture outside was not read";
}

TEST_F(LAppModelTest, AutomaticPriorityReservesTheNextOneAndForcesFromTwo) {
    LAppModel* model = Load(Settings(kMotions));
    ASSERT_NE(model, nullptr);
    model->SetMotionGroup("Idle", 2);
    EXPECT_EQ(model->motionPriority, 1); // from 0: reserves 1
    EXPECT_GT(model->PlayMotion("Tap", 0, 2), 0);
    EXPECT_EQ(model->motionPriority, 2);
    EXPECT_GT(model->PlayMotion("Idle", 1, -1), 0); // from 2: forced
    EXPECT_EQ(model->motionPriority, 3);
    EXPECT_EQ(model->GetMotionManager()->GetReservePriority(), 0); // the forced start took the reservation
    EXPECT_EQ(model->PlayMotion("Idle", 0, 1), -1);                // refused below the running priority
    EXPECT_EQ(model->PlayMotion("Empty", 0, 3), 0);                // a group without motions
    EXPECT_EQ(model->PlayRandomMotion("Empty", 3), -1);
}

TEST_F(LAppModelTest, FadeInIsSkippedForTheFirstMotionAndForARestartAfterTheQueueRanEmpty) {
    LAppModel* model = Load(Settings(kMotions));
    ASSERT_NE(model, nullptr);
    model->SetMotionGroup("Idle", 2);
    L2D::ACubismMotion* idle0 = model->motions["Idle_0"];
    EXPECT_FLOAT_EQ(idle0->GetFadeInTime(), 0.0f); // no motion before it
    // Restarted while it still runs: the settings' fade-in, and the old one fades out with it.
    model->PlayMotion("Idle", 0, 3);
    EXPECT_FLOAT_EQ(idle0->GetFadeInTime(), 0.5f);
    EXPECT_FLOAT_EQ(idle0->GetFadeOutTime(), 0.5f);
    // Restarted after the queue ran empty: no fade-in.
    model->GetMotionManager()->StopAllMotions();
    model->PlayMotion("Idle", 0, 3);
    EXPECT_FLOAT_EQ(idle0->GetFadeInTime(), 0.0f);
}

TEST_F(LAppModelTest, AMotionNeverLoadedIsReadOnTheFlyAndLeftToTheQueue) {
    LAppModel* model = Load(Settings(kMotions));
    ASSERT_NE(model, nullptr);
    model->SetMotionGroup("Idle", 2);
    const int handle = model->PlayMotion("Tap", 0, 3);
    EXPECT_GT(handle, 0);
    EXPECT_EQ(model->motions.count("Tap_0"), 0u); // not kept by the model
    for (int i = 0; i < 10; ++i) {
        Step(model, 0.1);
    }
    EXPECT_TRUE(
        model->GetMotionManager()->IsFinished(handle)); // ended and deleted by the queue (LSan checks)
}

TEST_F(LAppModelTest, ExpressionsOfOneSlotReplaceEachOtherAndSlotsRunTogether) {
    LAppModel* model = Load(Settings(kMotions));
    ASSERT_NE(model, nullptr);
    model->SetMotionGroup("Idle", 2);
    model->ApplyNamedExpression("smile");
    model->ApplyNamedExpression("blush");
    Step(model, 0.1);
    EXPECT_FLOAT_EQ(Value(model, "ParamSmile"), 1.0f);
    EXPECT_FLOAT_EQ(Value(model, "ParamBlush"), 1.0f);
    EXPECT_EQ(model->lipSyncIds, std::vector<L2D::CubismIdHandle>{CubismIdOf("ParamMouthForm")});
    model->ApplyNamedExpression("frown"); // slot 1 again: smile fades out over its 1 s
    for (int i = 0; i < 15; ++i) {
        Step(model, 0.1);
    }
    EXPECT_NEAR(Value(model, "ParamSmile"), 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(Value(model, "ParamFrown"), 1.0f);
    EXPECT_FLOAT_EQ(Value(model, "ParamBlush"), 1.0f);
    EXPECT_EQ(model->partExpressions, (std::vector<std::string>{"", "frown", "blush"}));
    EXPECT_EQ(model->lastPartsNo, 1);
    model->ApplyNamedExpression("nobody"); // unknown: slot 0, nothing runs
    EXPECT_EQ(model->partExpressions[0], "nobody");
}

TEST_F(LAppModelTest, OneShotGroupHandsBackToTheIdleGroup) {
    LAppModel* model = Load(Settings(kMotions));
    ASSERT_NE(model, nullptr);
    model->SetMotionGroup("Idle", 2);
    model->SetMotionGroup("Tap", 1);
    EXPECT_EQ(model->idleGroup, "Idle");
    EXPECT_EQ(model->oneShotGroup, "Tap");
    EXPECT_EQ(model->lastGroup, "Tap");
    for (int i = 0; i < 8; ++i) {
        Step(model, 0.1);
    }
    EXPECT_EQ(model->oneShotGroup, "");
    EXPECT_EQ(model->lastGroup, "Idle");
    EXPECT_EQ(model->motionIndex, 0);
    EXPECT_STREQ(model->GetMotionMemo(nullptr), "");
}

TEST_F(LAppModelTest, DuplicateCopiesPlacementAndExpressionsAlsoWithoutAGroup) {
    LAppModel* source = Load(Settings(kMotions));
    ASSERT_NE(source, nullptr);
    source->posX = 300.0f;
    source->scaleY = 0.5f;
    source->alpha = 0.25f;
    source->lookWeight = 0.4f;
    source->ApplyNamedExpression("frown");
    auto* copy = new LAppModel();
    testsupport::LogCapture log;
    ASSERT_TRUE(source->DuplicateInto(copy));
    EXPECT_TRUE(log.contains("警告")) << log.text();
    EXPECT_FLOAT_EQ(copy->posX, 300.0f);
    EXPECT_FLOAT_EQ(copy->scaleY, 0.5f);
    EXPECT_FLOAT_EQ(copy->alpha, 0.25f);
    EXPECT_FLOAT_EQ(copy->lookWeight, 0.4f);
    EXPECT_EQ(copy->partExpressions, (std::vector<std::string>{"", "frown"}));
    EXPECT_TRUE(copy->IsUpdating()); // no group: still waiting for one

    source->SetMotionGroup("Tap", 1);
    auto* second = new LAppModel();
    ASSERT_TRUE(source->DuplicateInto(second));
    EXPECT_EQ(second->idleGroup, "Tap");
    EXPECT_EQ(second->idleMode, 2);
    EXPECT_TRUE(second->IsInitialized());
    EXPECT_EQ(LAppLive2DManager::Instance()->models.size(), 3u);
}

} // namespace

} // namespace LAppModel_test
