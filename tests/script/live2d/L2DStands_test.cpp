// Live2D stands: placed in their slot, looking at the pointer for 8 seconds after the last input (the weight
// fading over the last 5), answering a click on their hit area with a voice and a motion, and refused while a
// motion plays or the click misses.
#include "Live2DTestModel.h"

#include "app/Settings.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "script/live2d/Live2DServices.h"
#include "script/live2d/StandCommands.h"
#include "script/live2d/Stands.h"
#include "script/scenario/ScenarioInput.h"
#include "script/scenario/ScenarioServices.h"
#include "script/scenario/SceneObjects.h"
#include "script/scenario/Voices.h"

namespace L2DStands_test {

namespace {

using namespace live2dtest;

class L2DStandsTest : public Live2DModelTest {
  protected:
    void SetUp() override {
        Live2DModelTest::SetUp();
        g_settings = GameSettings{};
        g_settings.advEffectEnable = 0;
        g_screen.width = 1280;
        g_screen.height = 720;
        g_picture = ComputePicturePlacement(1280, 720);
        live2d::InstallSceneModelServices();
        Write("idle.motion3.json", HoldMotion("ParamA", 1.0f, 1.0f));
        Write("nod.motion3.json", HoldMotion("ParamB", 1.0f, 0.5f));
        Write("mirelle.model3.json", Settings(R"({"Idle": [{"File": "idle.motion3.json", "EndDelay": -1}],
                                                  "Nod": [{"File": "nod.motion3.json"}]})"));
        scenario::Input() = ScenarioInput{};
        scenario::voiceRequested = 0;
    }
    void TearDown() override {
        RemoveObjects(nullptr);
        live2d::ClearStandRecords();
        SetSceneModelServices({});
        GetScenarioHooks().updateStands = nullptr;
        GetScenarioHooks().updateLayerTouches = nullptr;
        scenario::Input() = ScenarioInput{};
        Live2DModelTest::TearDown();
    }
    static ScenarioObject* Object(const std::u16string& name) {
        for (auto& o : SceneObjects())
            if (o->name == name)
                return o.get();
        return nullptr;
    }
    LAppModel* Stand() {
        live2d::ShowL2DStand(u"mirelle", 5, 0, u"Mirelle");
        auto* model = dynamic_cast<LAppModel*>(FindModelByName(u"s_Mirelle"));
        EXPECT_NE(model, nullptr);
        return model;
    }
    // One frame: the input (pointer, left button) noted, then the stands updated.
    static void Frame(double dt, POINT pointer, bool pressed = false) {
        ScenarioInput& in = scenario::Input();
        std::copy(std::begin(in.mouse), std::end(in.mouse), std::begin(in.previousMouse));
        in.mouse[0] = pressed ? 0x80 : 0;
        in.pointer = pointer;
        live2d::NoteStandInput();
        live2d::UpdateL2DStands(dt);
    }
};

TEST_F(L2DStandsTest, ALive2DStandStandsInItsSlotAndLooksAtThePointer) {
    LAppModel* model = Stand();
    ASSERT_NE(model, nullptr);
    ScenarioObject* o = Object(u"s_Mirelle");
    EXPECT_EQ(o->kind, ScenarioObject::kLive2DStand);
    EXPECT_EQ(o->priority, 109);
    EXPECT_FLOAT_EQ(model->posX, 960);
    EXPECT_FLOAT_EQ(model->posY, 324);
    EXPECT_FLOAT_EQ(model->scaleX, 0.8f);
    EXPECT_EQ(model->slot, 5);
    ASSERT_EQ(live2d::l2dStandActions.size(), 1u);
    EXPECT_EQ(live2d::l2dStandActions[0].kind, 1);
    EXPECT_EQ(live2d::l2dStandActions[0].layer, u"s_Mirelle");
    // Shown again in place: still one look action, the same slot.
    live2d::ShowL2DStand(u"mirelle", 1, 0, u"Mirelle");
    EXPECT_EQ(live2d::l2dStandActions.size(), 1u);
    EXPECT_EQ(dynamic_cast<LAppModel*>(FindModelByName(u"s_Mirelle"))->slot, 5);
}

TEST_F(L2DStandsTest, TheLookLastsEightSecondsAfterTheLastInputFadingOverTheLastFive) {
    LAppModel* model = Stand();
    ASSERT_NE(model, nullptr);
    Frame(0.1, POINT{1000, 324});
    Frame(0.1, POINT{1320, 324}); // moved: attention for 8 s; the pointer is clamped to the interface
    EXPECT_FLOAT_EQ(model->lookWeight, 0.4f);
    EXPECT_NEAR(model->GetDragManager()->GetTargetX(), (1280.0f - 960.0f) / 360.0f, 1e-4);
    EXPECT_NEAR(model->GetDragManager()->GetTargetY(), 0.0f, 1e-4);
    struct Case {
        double after; // seconds without input
        float weight;
    } cases[] = {{1.0, 0.4f}, {3.0, 0.4f}, {4.5, 0.28f}, {7.0, 0.08f}, {8.0, 0.0f}, {9.0, 0.0f}};
    double elapsed = 0;
    for (const Case& c : cases) {
        while (elapsed < c.after - 1e-9) {
            Frame(0.5, POINT{1320, 324});
            elapsed += 0.5;
        }
        EXPECT_NEAR(model->lookWeight, c.weight, 1e-5) << c.after;
    }
    // Input again; a slow frame moves the target only part of the way (k = dt x 0.3 x 60, at least 0.03).
    Frame(1.0 / 600.0, POINT{960, 684});
    EXPECT_FLOAT_EQ(model->lookWeight, 0.4f);
    const float x = model->GetDragManager()->GetTargetX(), y = model->GetDragManager()->GetTargetY();
    EXPECT_NEAR(x, 0.889f * 0.97f, 1e-3);
    EXPECT_NEAR(y, -1.0f * 0.03f, 1e-4);
    // While a motion plays the stand does not look.
    ASSERT_GT(model->SetMotionGroup("Idle", 2), 0);
    Frame(0.1, POINT{900, 300});
    EXPECT_FLOAT_EQ(model->lookWeight, 0.0f);
    // A stand that is gone loses its action.
    RemoveObjects(u"s_Mirelle");
    Frame(0.1, POINT{900, 300});
    EXPECT_TRUE(live2d::l2dStandActions.empty());
}

TEST_F(L2DStandsTest, AClickOnTheHitAreaPlaysOneOfTheVoicesAndTheMotion) {
    LAppModel* model = Stand();
    ASSERT_NE(model, nullptr);
    ASSERT_GT(model->SetMotionGroup("Idle", 2), 0); // the stand is set up with its first motion
    Step(model, 5.0);
    Step(model, 5.0);
    ASSERT_FALSE(model->IsMotionPlaying()) << "the idle motion rests after its end";
    live2d::L2DTouchCommand("Body", "Nod", u"La0002", u"s_Mirelle");
    float left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_TRUE(model->GetHitAreaRect("Body", &left, &top, &right, &bottom));
    const POINT inside{(LONG)((left + right) / 2), (LONG)((top + bottom) / 2)};
    const POINT outside{(LONG)right + 5, (LONG)((top + bottom) / 2)};

    Frame(0.1, outside, true);
    EXPECT_EQ(scenario::voiceRequested, 0) << "a click beside the area";
    Frame(0.1, inside, true);
    EXPECT_EQ(scenario::voiceRequested, 0) << "the button was already down: no new press";
    Frame(0.1, inside, false);
    live2d::l2dStandActions[1].enabled = 0;
    Frame(0.1, inside, true);
    EXPECT_EQ(scenario::voiceRequested, 0) << "a disabled action";
    live2d::l2dStandActions[1].enabled = 1;
    Frame(0.1, inside, false);
    model->drawn = 1;
    Frame(0.1, inside, true);
    EXPECT_EQ(scenario::voiceRequested, 1);
    EXPECT_TRUE(model->IsMotionPlaying());
    EXPECT_EQ(model->drawn, 0);
    // While the nod plays another click is not answered.
    scenario::voiceRequested = 0;
    Frame(0.1, inside, false);
    Frame(0.1, inside, true);
    EXPECT_EQ(scenario::voiceRequested, 0);
}

} // namespace

} // namespace L2DStands_test
