// The frame step of a character: the blink cycle with the run-time generator, the idle sequence with
// "JumpIndex" and "EndDelay", speed, timed lip sync, the look target and breathing.
#include "Live2DTestModel.h"

#include "platform/win32/crtrand.h"

#include <algorithm>
#include <cmath>

namespace LAppModelUpdate_test {

namespace {

using namespace live2dtest;
using Live2D::Cubism::Framework::CubismIdOf;

class UpdateTest : public Live2DModelTest {
  protected:
    // "Seq": m0, m1 (EndDelay 0.5), m2 (JumpIndex 1), each 0.2 s; "Stop": s0 (EndDelay -1), s1.
    void SetUp() override {
        Live2DModelTest::SetUp();
        for (int i = 0; i < 3; ++i) {
            Write("m" + std::to_string(i) + ".motion3.json", HoldMotion("ParamEyeLOpen", 1.0f, 0.2f));
        }
        model = Load(
            Settings(R"({"Seq": [{"File": "m0.motion3.json"}, {"File": "m1.motion3.json", "EndDelay": 0.5},
                                           {"File": "m2.motion3.json", "JumpIndex": 1}],
                                  "Stop": [{"File": "m0.motion3.json", "EndDelay": -1}, {"File": "m1.motion3.json"}],
                                  "Lip": [{"File": "m0.motion3.json", "LipId": ["MouthA", "MouthB"], "EndDelay": -1,
                                           "LipTimer": [1.0, 2.5], "BreathWeight": 0.5}],
                                  "Shot": [{"File": "m0.motion3.json", "EndDelay": -3},
                                           {"File": "m1.motion3.json", "JumpIndex": 0}]})"));
        ASSERT_NE(model, nullptr);
    }
    // Steps in 10 ms frames for `seconds`; records the motion index whenever it changes.
    std::vector<int> Run(double seconds) {
        std::vector<int> seen;
        for (int i = 0; i < static_cast<int>(seconds * 100 + 0.5); ++i) {
            Step(model, 0.01);
            if (seen.empty() || seen.back() != model->motionIndex) {
                seen.push_back(model->motionIndex);
            }
        }
        return seen;
    }
    LAppModel* model = nullptr;
};

TEST_F(UpdateTest, IdleSequenceFollowsJumpIndexAndWaitsOutEndDelay) {
    model->SetMotionGroup("Seq", 2);
    // m0 0.2 s, m1 0.2 s, its 0.5 s wait, m2 0.2 s, back to m1 by its jump, wait again.
    EXPECT_EQ(Run(0.35), (std::vector<int>{0, 1}));
    Run(0.4); // inside the wait after m1
    EXPECT_EQ(model->motionIndex, 1);
    EXPECT_FALSE(model->IsMotionPlaying());
    EXPECT_EQ(Run(0.35), (std::vector<int>{1, 2}));
    EXPECT_EQ(Run(0.1), (std::vector<int>{2, 1})); // m2 jumps back to 1 (backwards is fine in idle mode 2)
}

TEST_F(UpdateTest, NegativeEndDelayRestsTheIdleSequenceButCountsAsZeroInAOneShotGroup) {
    model->SetMotionGroup("Stop", 2);
    Run(1.0);
    EXPECT_EQ(model->motionIndex, 0);
    EXPECT_FALSE(model->IsMotionPlaying());

    model->SetMotionGroup("Seq", 2);
    model->SetMotionGroup("Shot", 1);
    // s0's -3 waits nothing; s1's jump to 0 is not forward, so the one-shot ends and idle restarts at 0.
    EXPECT_EQ(Run(0.45), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(model->lastGroup, "Seq");
    EXPECT_EQ(model->oneShotGroup, "");
}

TEST_F(UpdateTest, BlinksWhileIdleWithTheRunTimeGenerator) {
    crt_srand(
        1); // first draw 41: the first blink comes (2 x 4 - 1) x 41 / 32767 s after the idle period begins
    model->SetMotionGroup("Stop", 2); // rests after its first motion (0.2 s) with the eyes at 1
    std::vector<float> eye;
    int idleFrom = -1;
    for (int i = 0; i < 80; ++i) {
        Step(model, 0.01);
        if (idleFrom < 0 && !model->IsMotionPlaying()) {
            idleFrom = i;
        }
        eye.push_back(Value(model, "ParamEyeLOpen"));
    }
    ASSERT_GE(idleFrom, 15);
    EXPECT_FLOAT_EQ(eye[static_cast<size_t>(idleFrom) - 2], 1.0f); // held by the motion
    EXPECT_EQ(model->eyeBlink->capturedValues, (std::vector<float>{1.0f, 0.0f}));
    const auto closed = std::find(eye.begin() + idleFrom, eye.end(), 0.0f);
    ASSERT_NE(closed, eye.end());
    // Closing takes 0.1 s after the first interval: the first 0 comes about 11 frames in, then 0.05 s shut
    // and 0.15 s opening.
    EXPECT_NEAR(closed - (eye.begin() + idleFrom), 11, 2);
    EXPECT_GT(eye[static_cast<size_t>(idleFrom) + 5], 0.0f);
    EXPECT_LT(eye[static_cast<size_t>(idleFrom) + 5], 1.0f);
    EXPECT_FLOAT_EQ(eye.back(), 1.0f);
    EXPECT_EQ(model->eyeBlink->state, 1);
    // The right eye was never set: its captured value 0 keeps it shut.
    EXPECT_FLOAT_EQ(Value(model, "ParamEyeROpen"), 0.0f);
}

TEST_F(UpdateTest, SpeedZeroFreezesTheModel) {
    model->SetMotionGroup("Seq", 2);
    model->speed = 0.0;
    Run(1.0);
    EXPECT_FLOAT_EQ(model->userTime, 0.0f);
    EXPECT_EQ(model->motionIndex, 0);
    model->speed = 2.0;
    Step(model, 0.05);
    EXPECT_FLOAT_EQ(model->userTime, 0.1f);
}

TEST_F(UpdateTest, LipTimersGiveEachMouthIdItsWindow) {
    model->SetMotionGroup("Lip", 2);
    model->SetLipSyncValue(1.0f);
    model->breath.reset();
    struct Expect {
        double at;
        float a, b;
    };
    double now = 0.0;
    for (const Expect& e : {Expect{0.5, 1, 0}, Expect{1.5, 0, 1}, Expect{2.4, 0, 1}, Expect{2.6, 0, 0}}) {
        Run(e.at - now);
        now = e.at;
        EXPECT_FLOAT_EQ(Value(model, "MouthA"), e.a) << e.at;
        EXPECT_FLOAT_EQ(Value(model, "MouthB"), e.b) << e.at;
    }
    // Without timers every id moves all the time.
    model->lipTimers.clear();
    Step(model, 0.01);
    EXPECT_FLOAT_EQ(Value(model, "MouthA"), 1.0f);
    EXPECT_FLOAT_EQ(Value(model, "MouthB"), 1.0f);
}

TEST_F(UpdateTest, LookTargetIsClampedBeforeWeighting) {
    model->SetMotionGroup("Stop", 2);
    model->breath.reset();
    model->lookWeight = 0.5f;
    model->GetDragManager()->Reset(3.0f, -0.5f);
    Step(model, 0.01);
    EXPECT_FLOAT_EQ(Value(model, "ParamAngleX"), 15.0f);          // 30 x 0.5 x 1
    EXPECT_FLOAT_EQ(Value(model, "ParamAngleY"), -7.5f);          // 30 x 0.5 x -0.5
    EXPECT_FLOAT_EQ(Value(model, "ParamAngleZ"), 30.0f * 0.125f); // -30 x 0.5 x -0.25
    EXPECT_FLOAT_EQ(Value(model, "ParamBodyAngleX"), 5.0f);
    EXPECT_FLOAT_EQ(Value(model, "ParamEyeBallX"), 0.5f);
}

TEST_F(UpdateTest, BreathFadesInWhileIdleAndScalesWithTheMotionsWeight) {
    model->SetMotionGroup("Lip", 2); // BreathWeight 0.5
    EXPECT_FLOAT_EQ(model->breathWeight, 0.5f);
    EXPECT_FALSE(model->breath->active);
    Step(model, 0.01);
    EXPECT_FLOAT_EQ(Value(model, "ParamBreath"), 0.0f); // skipped while a motion runs
    model->GetMotionManager()->StopAllMotions();
    model->oneShotGroup.clear();
    model->idleMode = 5; // no next motion would be random; keep the queue empty
    model->idleGroup = "None";
    Step(model, 0.5);
    EXPECT_TRUE(model->breath->active);
    EXPECT_FLOAT_EQ(model->breath->fadeTime, 0.5f);
    // ParamBreath: (sin + offset) x fade (0.5 of 1 s x weight 0.5) x its own weight 0.5.
    const float t = model->breath->currentTime;
    const float expected = (std::sin(t * 2.0f * 3.14159f / 3.2345f) * 0.5f + 0.5f) * 0.25f * 0.5f;
    EXPECT_NEAR(Value(model, "ParamBreath"), expected, 1e-5f);
}

} // namespace

} // namespace LAppModelUpdate_test
