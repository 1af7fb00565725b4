// The frame with a fake clock and recording services: time steps, pausing, the update pass and drawing.
#include "app/CommandIds.h"
#include "app/MainLoop.h"
#include "app/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <string>
#include <vector>

namespace MainLoop_test {

namespace {

struct FakeServices : IFrameServices {
    double clock = 100.0;
    double sleepAdvance = 0.002;
    std::vector<std::string> calls;
    std::vector<double> inputClock;
    int sleeps = 0;
    bool device = true;
    bool script = true;
    HRESULT coop = S_OK;
    HRESULT present = S_OK;
    bool padButton9 = false;
    bool systemMenuOpen = false;
    bool recordOverlays = false; // the frame-rate overlay and the software cursor are recorded too
    double interval = 0;

    double Now() override { return clock; }
    double MinFrameInterval() override { return interval; }
    void Sleep(DWORD) override {
        ++sleeps;
        clock += sleepAdvance;
    }
    bool HasDevice() override { return device; }
    HRESULT TestCooperativeLevel() override { return coop; }
    bool ChangeDisplayMode(int mode) override {
        calls.push_back("mode " + std::to_string(mode));
        return true;
    }
    void AddInputClock(double dt) override { inputClock.push_back(dt); }
    void PollInput() override { calls.push_back("poll"); }
    bool PadButton9WentDown() override { return padButton9; }
    void PostToMainWindow(UINT msg, WPARAM wParam, LPARAM lParam) override {
        calls.push_back("post " + std::to_string(msg) + " " + std::to_string(wParam) + " " +
                        std::to_string(lParam));
    }
    bool ScriptRunning() override { return script; }
    void ClearToBlack() override { calls.push_back("clear"); }
    HRESULT Present() override {
        calls.push_back("present");
        return present;
    }
    void ResetDevice() override { calls.push_back("reset"); }
    void DrawFrameRate() override {
        if (recordOverlays)
            calls.push_back("frame rate");
    }
    void DrawSoftwareCursor() override { calls.push_back("cursor"); }
    bool HasSoftwareCursor() override { return recordOverlays; }
    bool SystemMenuOpen() override { return systemMenuOpen; }
    void Log(const char* line) override { calls.push_back(std::string("log ") + line); }
};

struct RecordingProcess : CProcess {
    RecordingProcess(const char* name, std::vector<std::string>* log, bool result = true)
        : CProcess(name), log_(log), result_(result) {}
    bool Update(double dt) override {
        log_->push_back(std::string(GetName()) + " " + std::to_string(dt));
        if (onUpdate) {
            auto f = onUpdate;
            onUpdate = nullptr;
            f();
        }
        return result_;
    }
    bool Draw() override {
        log_->push_back(std::string("draw ") + GetName());
        return true;
    }
    std::vector<std::string>* log_;
    bool result_;
    std::function<void()> onUpdate;
};

class FrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_pause = PauseState{};
        g_frame = FrameCounters{};
        SetFrameServices(&fake);
    }
    void TearDown() override { SetFrameServices(nullptr); }
    // Runs one full frame that follows the previous one after `seconds`.
    double Step(double seconds) {
        fake.clock += seconds;
        fake.inputClock.clear();
        RunFrame(true);
        return fake.inputClock.empty() ? -1 : fake.inputClock.back();
    }
    FakeServices fake;
};

TEST_F(FrameTest, FirstFrameStepsTheSmallestNormalDouble) {
    EXPECT_EQ(Step(0), DBL_MIN);
}

TEST_F(FrameTest, StepsAreClampedAndEarlyFramesSleepFirst) {
    Step(0);
    EXPECT_DOUBLE_EQ(Step(0.5), 1.0 / 15.0);
    EXPECT_NEAR(Step(0.03), 0.03, 1e-9);
    fake.sleeps = 0;
    double dt = Step(0.0005);
    EXPECT_EQ(fake.sleeps, 1);
    EXPECT_GE(dt, 1.0 / 990.0);
    EXPECT_NEAR(dt, 0.0025, 1e-9);
    fake.sleepAdvance = 0;
    EXPECT_DOUBLE_EQ(Step(0.0001), 1.0 / 990.0);
}

TEST_F(FrameTest, WithAFrameIntervalFramesComeAtTheDisplaysRateAndKeepTheirCadence) {
    struct Case {
        double interval;
        double frameCost; // time each frame's own work takes
        double lasting;   // the clock after 61 frames, from the first
    } cases[] = {
        {1.0 / 60, 0.001, 61.0 / 60},  // an idle screen: 60 frames a second
        {1.0 / 60, 0.010, 61.0 / 60},  // slower frames still keep the cadence
        {1.0 / 60, 0.030, 61 * 0.030}, // frames slower than the display are not held back
        {0, 0.001, 61 * 0.002},        // no pacing: only the shortest-step sleep of each frame
    };
    for (const Case& c : cases) {
        g_frame = FrameCounters{};
        fake.interval = c.interval;
        fake.sleepAdvance = 0.001;
        Step(0);
        const double start = fake.clock;
        double last = 0;
        for (int i = 0; i < 61; ++i)
            last = Step(c.frameCost);
        EXPECT_NEAR(fake.clock - start, c.lasting, 0.003) << c.interval << " " << c.frameCost;
        if (c.interval > 0 && c.frameCost < c.interval) {
            EXPECT_NEAR(last, c.interval, 0.0015) << "each step is one display frame";
        }
    }
    // A paused frame waits for messages, not for the display.
    g_pause.paused = 1;
    auto sleepsOfTwoFrames = [this](double interval) {
        fake.interval = interval;
        const int before = fake.sleeps;
        Step(0.005);
        Step(0.005);
        return fake.sleeps - before;
    };
    EXPECT_EQ(sleepsOfTwoFrames(1.0 / 60), sleepsOfTwoFrames(0));
}

TEST(DisplayFrameInterval, PresentsThatReturnAtOnceAreHeldToTheDisplaysRateAndWaitingOnesAreNeverHeldBack) {
    struct Case {
        double rate;
        bool presentWaits;
        double framesPerSecond; // the most full frames the pacing lets through
    } cases[] = {
        {60, false, 60},   // no vsync, or a display without a vertical blank (a virtual X server)
        {144, false, 144}, //
        {0, false, 60},    // a display that does not tell its rate
        {60, true, 75},    // the present's wait sets the rate; the pacing stays clear of it
        {0, true, 75},     //
    };
    for (const Case& c : cases)
        EXPECT_NEAR(1.0 / DisplayFrameInterval(c.rate, c.presentWaits), c.framesPerSecond, 1e-9)
            << c.rate << " Hz, waits " << c.presentWaits;
}

TEST_F(FrameTest, PausedFramesStepZeroAndSpaceRunsOneThirtiethThenPausesAgain) {
    Step(0);
    g_pause.paused = 1;
    EXPECT_EQ(Step(0.02), 0.0);
    g_pause.singleStepRequest = 1;
    g_pause.paused = 0; // as the Space key does
    EXPECT_DOUBLE_EQ(Step(0.02), 1.0 / 30.0);
    EXPECT_EQ(g_pause.paused, 1);
    EXPECT_EQ(g_pause.singleStepRequest, 0);
}

TEST_F(FrameTest, DrawOnlyFrameNeverPollsAndStepsZero) {
    Step(0);
    fake.calls.clear();
    fake.clock += 0.02;
    fake.inputClock.clear();
    RunFrame(false);
    EXPECT_EQ(fake.inputClock.back(), 0.0);
    for (const auto& c : fake.calls)
        EXPECT_NE(c, "poll");
}

TEST_F(FrameTest, ClockRestartCountRestartsTheClockOnFullFrames) {
    Step(0);
    g_pause.clockRestartCount = 2;
    // A restarted clock sleeps once and steps only the time of that sleep.
    EXPECT_NEAR(Step(0.04), 0.002, 1e-9);
    EXPECT_EQ(g_pause.clockRestartCount, 1);
    EXPECT_NEAR(Step(0.04), 0.002, 1e-9);
    EXPECT_EQ(g_pause.clockRestartCount, 0);
    EXPECT_NEAR(Step(0.04), 0.04, 1e-9);
}

TEST_F(FrameTest, NoDeviceEndsTheFrameBeforeAnyService) {
    fake.device = false;
    Step(0.02);
    EXPECT_TRUE(fake.inputClock.empty());
    EXPECT_TRUE(fake.calls.empty());
}

TEST_F(FrameTest, SystemMenuRuleUpdatesTheProcessBelowOnlyWhenItIsDirectlyBelow) {
    std::vector<std::string> log;
    {
        RecordingProcess script("Script", &log), menu("SystemMenu", &log, true);
        Step(0);
        log.clear();
        Step(0.02);
        EXPECT_EQ(log,
                  (std::vector<std::string>{"SystemMenu 0.020000", "Script 0.020000", "draw SystemMenu"}));
    }
    log.clear();
    {
        RecordingProcess script("Script", &log), menu("SystemMenu", &log, true), battle("Battle", &log);
        Step(0.02);
        EXPECT_EQ(log, (std::vector<std::string>{"SystemMenu 0.020000", "draw Battle"}));
    }
}

TEST_F(FrameTest, ANewTopProcessIsUpdatedInTheSameFrameWithStepZeroOnlyWhenItsNameDiffers) {
    std::vector<std::string> log;
    RecordingProcess title("Title", &log);
    std::unique_ptr<RecordingProcess> next;
    title.onUpdate = [&] { next = std::make_unique<RecordingProcess>("Script", &log); };
    Step(0);
    log.clear();
    title.onUpdate = nullptr;
    next.reset();
    title.onUpdate = [&] { next = std::make_unique<RecordingProcess>("Script", &log); };
    Step(0.02);
    EXPECT_EQ(log, (std::vector<std::string>{"Title 0.020000", "Script 0.000000", "draw Script"}));

    log.clear();
    auto& script = *next;
    std::unique_ptr<RecordingProcess> same;
    script.onUpdate = [&] { same = std::make_unique<RecordingProcess>("Script", &log); };
    Step(0.02);
    EXPECT_EQ(log, (std::vector<std::string>{"Script 0.020000", "draw Script"}));
}

TEST_F(FrameTest, SkipDrawUpdatesButNeitherDrawsNorPresents) {
    std::vector<std::string> log;
    RecordingProcess script("Script", &log);
    Step(0);
    log.clear();
    fake.calls.clear();
    g_pause.skipDrawRequest = 1;
    Step(0.02);
    EXPECT_EQ(log, (std::vector<std::string>{"Script 0.020000"}));
    for (const auto& c : fake.calls)
        EXPECT_NE(c, "present");
    EXPECT_EQ(g_pause.skipDrawRequest, 0);
}

TEST_F(FrameTest, WithoutScriptsTheFrameClearsToBlackAndPresents) {
    fake.script = false;
    Step(0.02);
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"poll", "clear", "present"}));
}

TEST_F(FrameTest, PadButtonNineOpensTheSystemMenuAndDriverErrorsResetTheDevice) {
    fake.script = false;
    fake.padButton9 = true;
    fake.present = (HRESULT)0x88760827;
    Step(0.02);
    EXPECT_EQ(fake.calls[1], "post 273 " + std::to_string(CMD_SYSTEM_MENU) + " 0");
    EXPECT_EQ(fake.calls.back(), "reset");
}

TEST_F(FrameTest, LostDeviceSkipsTheFrameAndAPendingModeChangeSwitchesBack) {
    fake.script = false;
    fake.coop = (HRESULT)0x88760868;
    Step(0.02);
    EXPECT_TRUE(fake.calls.empty());
    fake.coop = S_OK;
    g_pause.pendingDisplayModeChange = -1;
    Step(0.02);
    EXPECT_EQ(fake.calls[0], "mode 1");
    EXPECT_EQ(fake.calls[1], "post 1043 0 1");
    EXPECT_EQ(g_pause.pendingDisplayModeChange, 0);
}

void CountCall(void* user) {
    *static_cast<int*>(user) += 1;
}

TEST_F(FrameTest, PostDrawCallbacksRunUnlessASystemMenuIsOpenAndRemovalDisablesTheLastMatch) {
    int a = 0, b = 0;
    AddPostDrawCallback(CountCall, &a);
    AddPostDrawCallback(CountCall, &b);
    AddPostDrawCallback(CountCall, &a);
    Step(0.02);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
    fake.systemMenuOpen = true;
    Step(0.02);
    EXPECT_EQ(a, 2);
    fake.systemMenuOpen = false;
    EXPECT_TRUE(RemovePostDrawCallback(CountCall, &a));
    Step(0.02);
    EXPECT_EQ(a, 3);
    EXPECT_TRUE(RemovePostDrawCallback(CountCall, &a));
    EXPECT_TRUE(RemovePostDrawCallback(CountCall, &b));
    EXPECT_FALSE(RemovePostDrawCallback(CountCall, &b));
    Step(0.02);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 2);
}

std::vector<std::string>* g_calls = nullptr;
void RecordWindowLayer(void*) {
    g_calls->push_back("window layer");
}

TEST_F(FrameTest, TheWindowLayerDrawsOverTheFrameRateBeneathTheCursorEvenWithASystemMenuOpen) {
    g_calls = &fake.calls;
    fake.recordOverlays = true;
    SetWindowLayerCallback(RecordWindowLayer, nullptr);
    for (bool menuOpen : {false, true}) {
        fake.systemMenuOpen = menuOpen;
        fake.calls.clear();
        Step(0.02);
        std::vector<std::string> drawn;
        for (const std::string& c : fake.calls)
            if (c == "frame rate" || c == "window layer" || c == "cursor")
                drawn.push_back(c);
        EXPECT_EQ(drawn, (std::vector<std::string>{"frame rate", "window layer", "cursor"})) << menuOpen;
    }
    SetWindowLayerCallback(nullptr, nullptr);
    fake.calls.clear();
    Step(0.02);
    EXPECT_EQ(std::count(fake.calls.begin(), fake.calls.end(), "window layer"), 0);
}

TEST_F(FrameTest, FrameRateCountsFramesPerSecondPeriods) {
    Step(0);
    for (int i = 0; i < 30; ++i)
        Step(0.05);
    EXPECT_GT(g_frame.framesLastPeriod, 15);
    EXPECT_GT(g_frame.lastPeriodLength, 1.0);
}

} // namespace

} // namespace MainLoop_test
