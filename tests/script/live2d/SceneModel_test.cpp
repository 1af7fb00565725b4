// The scenario screen's Live2D objects through the scene's model services: made, duplicated, stepped and
// drawn-for-skip, and refused while the character layer is not running.
#include "Live2DTestModel.h"

#include "script/live2d/Live2DServices.h"
#include "script/scenario/SceneObjects.h"

namespace {

using namespace live2dtest;

class SceneModelTest : public Live2DModelTest {
  protected:
    void SetUp() override {
        Live2DModelTest::SetUp();
        live2d::InstallSceneModelServices();
        Write("idle.motion3.json", HoldMotion("ParamA", 1.0f, 1.0f));
        Write("mirelle.model3.json", Settings(R"({"Idle": [{"File": "idle.motion3.json"}]})"));
    }
    void TearDown() override {
        RemoveObjects(nullptr);
        SetSceneModelServices({});
        Live2DModelTest::TearDown();
    }
};

TEST_F(SceneModelTest, ObjectsMakeAndDuplicateModelsOwnedByTheManager) {
    CL2DModel* model = CreateLive2DObject(ScenarioObject::kLive2DLayer, u"BG", u"mirelle\\mirelle", 0);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(FindModelByName(u"bg"), model);
    auto* app = dynamic_cast<LAppModel*>(model);
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->mipLevels, 1);
    EXPECT_GT(model->SetMotionGroup("Idle", 2), 0);
    app->posX = 123.0f;
    CL2DModel* copy = CreateLive2DObject(ScenarioObject::kLive2DStand, u"s_mirelle", u"#BG", 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->posX, 123.0f);
    EXPECT_EQ(LAppLive2DManager::Instance()->models.size(), 2u);
    EXPECT_EQ(CreateLive2DObject(ScenarioObject::kLive2DStand, u"s_other", u"#nobody", 0), nullptr);
    EXPECT_EQ(CreateLive2DObject(ScenarioObject::kLive2DStand, u"s_other", u"missing\\missing", 0), nullptr);

    SceneModelServices& services = GetSceneModelServices();
    services.advance(0.01);
    EXPECT_NEAR(app->userTime, 0.01f, 1e-6f);
    services.advance(-1.0); // a restart of tracks does not turn the clock back
    EXPECT_NEAR(app->userTime, 0.01f, 1e-6f);
    services.stepOnceForSkip();
    EXPECT_NEAR(app->userTime, 1.01f, 1e-5f);
}

TEST_F(SceneModelTest, NothingIsMadeWhileTheLayerIsNotRunning) {
    live2d::StopLive2D();
    EXPECT_FALSE(GetSceneModelServices().running());
    EXPECT_EQ(CreateLive2DObject(ScenarioObject::kLive2DLayer, u"BG", u"mirelle\\mirelle", 0), nullptr);
    ASSERT_TRUE(live2d::StartLive2D()); // the fixture stops it again
}

} // namespace
