// The input summary: key repeat on the clock, direction rules of keys and sticks, wheel notches, the
// cursor, the key operations, and the fast-forward and wait-skip inputs.
#include "app/Process.h"
#include "scene/boost.h"
#include "scene/input_info.h"
#include "tests/support/scene/CoreFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace input_info_test {

namespace {

using namespace quillon;
using input_info::input_inf_t;
using scenetest::recorded;

class Input : public scenetest::CoreTest {
  public:
    void SetUp() override {
        CoreTest::SetUp();
        in->repeatDelay_ = 0.5;
        in->repeatInterval_ = 0.1;
    }
    // One step of the summary at the given clock; the keys become the next step's previous keys.
    void Step(double now) {
        recorded().now = now;
        summary.update();
        std::memcpy(in->previousKeys_, in->keys_, 256);
    }
    input_inf_t summary;
};

TEST_F(Input, AHeldKeyPressesOnceWaitsTheDelayThenRepeatsAtTheInterval) {
    Key(VK_RIGHT, true);
    std::vector<int> events;
    for (double t : {0.0, 0.2, 0.45, 0.55, 0.6, 0.7, 0.81}) {
        Step(10.0 + t);
        events.push_back(summary.keyboard.event);
    }
    EXPECT_EQ(events, (std::vector<int>{2, -1, -1, 1, -1, 1, 1}));
    EXPECT_EQ(summary.keyboard.direction8, 2);
    EXPECT_EQ(summary.keyboard.source, 1);
    EXPECT_FLOAT_EQ(summary.keyboard.angle, 3.14159265f / 2);
    Key(VK_RIGHT, false);
    Step(11.0);
    EXPECT_EQ(summary.keyboard.event, 0);
    EXPECT_EQ(summary.keyboard.source, -1);
}

TEST_F(Input, KeyDirectionsFollowTheArrowAndSingleKeyRules) {
    const struct {
        std::vector<UINT> keys;
        int direction8, direction4;
    } cases[] = {
        {{VK_LEFT, VK_RIGHT}, -1, -1},
        {{VK_LEFT, VK_RIGHT, VK_UP}, 0, 0},
        {{VK_UP, VK_DOWN, VK_RIGHT}, 2, 2},
        {{VK_UP, VK_LEFT}, 7, 0},
        {{VK_DOWN, VK_RIGHT}, 3, 4},
        {{VK_NUMPAD9}, 1, 2},
        {{VK_NUMPAD1}, 5, 6},
        {{VK_NUMPAD9, VK_NUMPAD3}, -1, -1},
        {{VK_NUMPAD9, VK_UP}, 0, 0}, // an arrow clears the single keys
    };
    for (const auto& c : cases) {
        summary.keyboard.reset();
        std::memset(in->keys_, 0, 256);
        std::memset(in->previousKeys_, 0, 256);
        for (UINT k : c.keys)
            Key(k, true);
        summary.update();
        EXPECT_EQ(summary.keyboard.direction8, c.direction8) << c.keys.size() << " keys, first " << c.keys[0];
        EXPECT_EQ(summary.keyboard.direction4, c.direction4) << c.keys.size() << " keys, first " << c.keys[0];
    }
}

TEST_F(Input, BindingsReplaceTheArrowAndKeypadKeys) {
    static const input_info::direction_keys_t wasd{'A', 'W', 'D', 'S'};
    static const input_info::direction_keys_t diagonals{'Q', 'E', 'C', 'Z'};
    input_info::direction_key_bindings.push_back(&wasd);
    Key('W', true);
    summary.update();
    EXPECT_EQ(summary.keyboard.direction8, 0);
    Key('W', false);
    Key(VK_UP, true);
    summary.update();
    EXPECT_EQ(summary.keyboard.source, -1) << "the arrow keys no longer count";
    Key(VK_UP, false);
    input_info::diagonal_key_bindings.push_back(&diagonals);
    Key('E', true);
    summary.update();
    EXPECT_EQ(summary.keyboard.direction8, 1);
    input_info::direction_key_bindings.clear();
    input_info::diagonal_key_bindings.clear();
}

TEST_F(Input, SticksTurnAnglesIntoDirectionsAboveALengthOfPointFour) {
    const double deg = 3.14159265358979323846 / 180.0;
    const struct {
        double degrees, length;
        int direction8, direction4, event;
    } cases[] = {
        {21, 1.0, 0, 0, 2},  {23, 1.0, 1, 0, 2},  {45, 1.0, 1, 2, 2}, {180, 1.0, 4, 4, 2},
        {-90, 1.0, 6, 6, 2}, {0, 0.4, -1, -1, 0}, {0, 0.41, 0, 0, 2},
    };
    for (const auto& c : cases) {
        input_inf_t::direction_t d;
        const float now[3] = {(float)(std::sin(c.degrees * deg) * c.length), 0.0f,
                              (float)(std::cos(c.degrees * deg) * c.length)};
        const float before[3] = {0, 0, 0};
        d.from_stick(now, before);
        EXPECT_EQ(d.direction8, c.direction8) << c.degrees << " degrees, length " << c.length;
        EXPECT_EQ(d.direction4, c.direction4) << c.degrees << " degrees, length " << c.length;
        EXPECT_EQ(d.event, c.event) << c.degrees << " degrees, length " << c.length;
    }
    input_inf_t::direction_t held;
    const float up[3] = {0, 0, 1}, centre[3] = {0, 0, 0};
    recorded().now = 5.0;
    held.from_stick(up, centre);
    EXPECT_EQ(held.event, 2);
    held.from_stick(up, up);
    EXPECT_EQ(held.event, -1) << "held, within the first delay";
    recorded().now = 6.0;
    held.from_stick(up, up);
    EXPECT_EQ(held.event, 1) << "held past its repeat time";
    held.from_stick(up, up);
    EXPECT_EQ(held.event, -1);
}

TEST_F(Input, TheLeftStickAndThePadFeedTheCombinedTracker) {
    in->pad_state_.js.lX = in->rangeMax_; // full right
    summary.update();
    EXPECT_EQ(summary.left_stick.direction8, 2);
    EXPECT_EQ(summary.combined.source, 2);
    in->pad_state_.js.lX = 0;
    in->previousPad_.js.lX = in->rangeMax_;
    Key(VK_UP, true);
    summary.update();
    EXPECT_EQ(summary.combined.source, 1) << "the keys take over once the stick is released";
    EXPECT_EQ(summary.combined.direction8, 0);
    in->pad_state_.js.lY = in->rangeMin_; // up
    summary.update();
    EXPECT_EQ(summary.combined.source, 1) << "the input that was active keeps priority";
}

TEST_F(Input, WheelDeltasBecomeNotches) {
    in->halfWheelStep_ = 60;
    in->halfWheelStepMinusOne_ = 59;
    const struct {
        int delta, notches;
    } steps[] = {{120, 1}, {120, 2}, {60, 2}, {60, 3}, {-120, 2}, {-30, 2}, {0, 2}};
    for (const auto& s : steps) {
        in->mouse_state_.wheel = s.delta;
        summary.update();
        EXPECT_EQ(summary.wheel_notches, s.notches) << "after a delta of " << s.delta;
    }
    EXPECT_EQ(summary.wheel_total, 120 + 120 + 60 + 60 - 120 - 30);
    g_settings.wheelEnable = 0;
    in->mouse_state_.wheel = 120;
    summary.update();
    EXPECT_EQ(summary.wheel_notches, 2) << "\"WheelEnable\" off";
}

TEST_F(Input, TheCursorMovesItsRevisionOnlyForANewPixelAndKnowsTheLayoutArea) {
    g_picture = ComputePicturePlacement(1280, 960); // bars above and below
    summary.cursor.update();
    const int32_t revision = summary.cursor_revision;
    EXPECT_FLOAT_EQ(summary.cursor.x(), 640.5f);
    EXPECT_TRUE(summary.cursor.inside());
    summary.cursor.update();
    EXPECT_EQ(summary.cursor_revision, revision);
    recorded().cursor = POINT{10, 50};
    summary.cursor.update();
    EXPECT_EQ(summary.cursor_revision, revision + 1);
    EXPECT_FLOAT_EQ(summary.cursor.y(), 50.5f);
    EXPECT_FALSE(summary.cursor.inside()) << "in the bar above the layout area";
}

TEST(KeyOperations, TwinKeysEraseKeyAndPadFlags) {
    EXPECT_EQ(input_info::twin_key(VK_RSHIFT), (uint32_t)VK_LSHIFT);
    EXPECT_EQ(input_info::twin_key(VK_LWIN), (uint32_t)VK_RWIN);
    EXPECT_EQ(input_info::twin_key(0x100 | VK_RMENU), (uint32_t)VK_LMENU) << "only the low byte counts";
    EXPECT_EQ(input_info::twin_key('A'), 0u);
    std::vector<std::pair<uint32_t, int32_t>> pairs{{1, 10}, {4, 40}, {9, 90}};
    EXPECT_TRUE(input_info::erase_key(pairs, 4));
    EXPECT_FALSE(input_info::erase_key(pairs, 5));
    EXPECT_EQ(pairs, (std::vector<std::pair<uint32_t, int32_t>>{{1, 10}, {9, 90}}));
}

TEST_F(Input, PadFlagsAreTheTriggerBitsOfThePadsStatusWord) {
    EXPECT_EQ(in->GetPadFlags(), 0u) << "no pad";
    in->xinput_ = new XInputPad{};
    in->xinput_->current.buttonWord = 0x30001;
    EXPECT_EQ(in->GetPadFlags(), 3u);
    in->xinput_->current.buttonWord = 0x10000;
    EXPECT_EQ(in->GetPadFlags(), 1u);
    DIJOYSTATE2 js;
    std::memset(&js, 0x55, sizeof js);
    reset_joystick_state(&js);
    EXPECT_EQ(js.lX, 0);
    EXPECT_EQ(js.rgbButtons[127], 0);
    for (DWORD pov : js.rgdwPOV)
        EXPECT_EQ(pov, 0xFFFFFFFFu);
}

// ---- fast-forward and wait skip ----

TEST_F(Input, FastForwardIsCtrlOrPadButtonOneUnlessABindingSaysOtherwise) {
    EXPECT_FALSE(core::is_boost_input_held());
    Key(VK_RCONTROL, true);
    EXPECT_TRUE(core::is_boost_input_held());
    Key(VK_RCONTROL, false);
    in->pad_state_.js.rgbButtons[1] = 0x80;
    EXPECT_TRUE(core::is_boost_input_held());
    in->xinput_ = new XInputPad{};
    in->xinput_->current.buttonWord = 0x20000; // a trigger held
    EXPECT_FALSE(core::is_boost_input_held()) << "a pad button counts only while the pad flags are 0";
    in->xinput_->current.buttonWord = 0;
    in->pad_state_.js.rgbButtons[1] = 0;

    core::boost_bindings.push_back({VK_LSHIFT, 4});
    Key(VK_LCONTROL, true);
    EXPECT_FALSE(core::is_boost_input_held()) << "a binding replaces Ctrl";
    Key(VK_RSHIFT, true);
    EXPECT_TRUE(core::is_boost_input_held()) << "the right twin of the bound left Shift";
    Key(VK_RSHIFT, false);
    in->pad_state_.js.rgbButtons[3] = 0x80;
    EXPECT_TRUE(core::is_boost_input_held()) << "pad button 4 is index 3";
    in->pad_state_.js.rgbButtons[3] = 0;
    core::boost_bindings.push_back({0, 0});
    EXPECT_TRUE(core::is_boost_input_held()) << "a binding naming no input falls back to Ctrl";
    core::boost_bindings.back() = {'X', 200};
    in->pad_state_.js.rgbButtons[127] = 0x80;
    EXPECT_FALSE(core::is_boost_input_held()) << "a pad button beyond 128 never counts";
    core::boost_bindings.clear();
}

struct FastForwardShell : IShellServices {
    bool FastForwardOn() override { return on; }
    bool on = false;
};

TEST_F(Input, WaitSkipFollowsTheFastForwardModeOnlyUnderTheScenarioPlayer) {
    FastForwardShell shell;
    SetShellServices(&shell);
    CProcess battle("Battle");
    EXPECT_FALSE(core::is_wait_skip_held());
    shell.on = true;
    EXPECT_FALSE(core::is_wait_skip_held()) << "the battle is on top";
    {
        CProcess script("Script");
        EXPECT_TRUE(core::is_wait_skip_held());
    }
    core::boost_bindings.push_back({'B', 0});
    Key(VK_LCONTROL, true);
    EXPECT_TRUE(core::is_wait_skip_held()) << "Ctrl whatever the bindings";
    core::boost_bindings.clear();
    SetShellServices(nullptr);
}

} // namespace

} // namespace input_info_test
