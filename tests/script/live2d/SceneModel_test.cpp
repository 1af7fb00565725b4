// The scenario screen's Live2D objects through the scene's model services: made, duplicated, stepped and
// drawn-for-skip, and refused while the character layer is not running.
#include "Live2DTestModel.h"

#include "app/ShellServices.h"
#include "script/live2d/Live2DCommands.h"
#include "script/live2d/Live2DServices.h"
#include "script/scenario/PictureCommands.h"
#include "script/scenario/SceneObjects.h"

namespace SceneModel_test {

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

TEST_F(SceneModelTest, CommandsPlaceTheCharacterStartItsMotionsAndMarkThemSeen) {
    static std::vector<std::string> seen;
    seen.clear();
    SystemMenuServices menus = GetSystemMenuServices();
    SystemMenuServices recording = menus;
    recording.setMeFlag = [](const char* name, int) { seen.emplace_back(name); };
    SetSystemMenuServices(recording);

    live2d::L2DLayerCommand(u"mirelle", u"", -1);
    EXPECT_EQ(scenario::currentObjectName, u"BG");
    ASSERT_NE(FindModelByName(u"BG"), nullptr);
    int priority = -1;
    for (auto& o : SceneObjects()) {
        if (o->name == u"BG") {
            priority = o->priority;
        }
    }
    EXPECT_EQ(priority, 0);
    EXPECT_GT(live2d::L2DMotionCommand("Idle", u"", 2), 0);
    EXPECT_EQ(live2d::L2DMotionCommand("Nothing", u"", 2), 0); // marked although nothing starts
    live2d::L2DExpressCommand("smile", u"bg");
    EXPECT_EQ(live2d::L2DMotionCommand("Idle", u"nobody", 2), 0);
    live2d::L2DLayerCommand(u"#", u"s_copy", -1); // "#" alone duplicates BG
    ASSERT_NE(FindModelByName(u"s_copy"), nullptr);
    EXPECT_EQ(scenario::currentObjectName, u"s_copy");
    EXPECT_EQ(seen,
              (std::vector<std::string>{"mirelle", "mirelle_Idle", "mirelle_Nothing", "mirelle_smile"}));
    SetSystemMenuServices(menus);
}

} // namespace

} // namespace SceneModel_test
