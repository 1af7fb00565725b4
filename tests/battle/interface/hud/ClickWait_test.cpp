// The click wait and the operation guide's wait: which keys, mouse buttons and pad buttons decide or cancel,
// their sounds and the function they call, silent ends, used input and the time limit.
#include "battle/interface/hud/click_wait_t.h"

#include "tests/support/battle/HudFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ClickWait_test {

namespace {

using namespace quillon;
using namespace quillon::Interface;

class ClickWaitTest : public battletest::HudTest {
  protected:
    void TearDown() override {
        in->xinput_ = nullptr;
        HudTest::TearDown();
    }
    std::weak_ptr<click_wait_t> Wait(double remaining = 100.0,
                                     std::function<bool(const inputter::state_t&)> keep = nullptr) {
        return pre_shared::make_pre_shared<click_wait_t>(
            core.get(), [this] { ++done; }, std::move(keep), remaining);
    }
    // The deferred releases of the next step.
    void ReleasePending() { core->pending_release.clear(); }
    int done = 0;
    XInputPad xpad{};
};

enum class press_t { key, mouse, pad };
enum class answer_t { none, decide, cancel };

TEST_F(ClickWaitTest, KeysButtonsAndPadButtonsDecideOrCancel) {
    const struct {
        press_t kind;
        UINT which;
        bool triggers_held;
        answer_t wait, guide;
    } cases[] = {
        {press_t::key, VK_RETURN, false, answer_t::decide, answer_t::decide},
        {press_t::key, VK_NUMPAD_ENTER, false, answer_t::decide, answer_t::decide},
        {press_t::mouse, 0, false, answer_t::decide, answer_t::decide},
        {press_t::pad, 0, false, answer_t::decide, answer_t::decide},
        {press_t::pad, 3, false, answer_t::decide, answer_t::decide},
        {press_t::pad, 0, true, answer_t::none, answer_t::none},
        {press_t::key, VK_F2, false, answer_t::none, answer_t::decide},
        {press_t::key, VK_ESCAPE, false, answer_t::cancel, answer_t::cancel},
        {press_t::key, VK_BACK, false, answer_t::cancel, answer_t::cancel},
        {press_t::key, VK_SPACE, false, answer_t::cancel, answer_t::cancel},
        {press_t::mouse, 1, false, answer_t::cancel, answer_t::cancel},
        {press_t::pad, 1, false, answer_t::cancel, answer_t::cancel},
        {press_t::pad, 2, false, answer_t::cancel, answer_t::cancel},
        {press_t::pad, 2, true, answer_t::none, answer_t::none},
        {press_t::key, 'A', false, answer_t::none, answer_t::none},
        {press_t::pad, 4, false, answer_t::none, answer_t::none},
    };
    for (bool guide : {false, true}) {
        for (const auto& c : cases) {
            const std::string what = std::string(guide ? "guide " : "wait ") + std::to_string(int(c.kind)) +
                                     "/" + std::to_string(c.which) +
                                     (c.triggers_held ? " triggers held" : "");
            done = 0;
            sounds.clear();
            std::weak_ptr<click_wait_t> wait =
                guide ? manual_t::create(core.get(), [this] { ++done; }) : Wait();
            ReleaseAll();
            xpad.current.buttonWord = c.triggers_held ? 0x10000u : 0u;
            in->xinput_ = c.triggers_held ? &xpad : nullptr;
            switch (c.kind) {
            case press_t::key:
                PressKey(c.which);
                break;
            case press_t::mouse:
                PressMouse(int(c.which));
                break;
            case press_t::pad:
                PressPad(int(c.which));
                break;
            }
            const inputter::state_t state = Input();
            const answer_t expected = guide ? c.guide : c.wait;
            const std::vector<std::u16string> sound =
                expected == answer_t::decide   ? std::vector<std::u16string>{u"se001"}
                : expected == answer_t::cancel ? std::vector<std::u16string>{u"se002"}
                                               : std::vector<std::u16string>{};
            EXPECT_EQ(sounds, sound) << what;
            EXPECT_EQ(done, expected == answer_t::none ? 0 : 1) << what << ": a cancel calls it too";
            EXPECT_EQ(state.fresh_input, expected == answer_t::none) << what << ": the closing input is used";
            ReleasePending();
            EXPECT_EQ(wait.expired(), expected != answer_t::none) << what;
            if (auto left = wait.lock())
                left->suicide();
            ReleasePending();
        }
    }
    in->xinput_ = nullptr;
    ReleaseAll();
}

TEST_F(ClickWaitTest, UsedInputIsIgnoredAndARefusalEndsSilently) {
    std::weak_ptr<click_wait_t> wait = Wait();
    PressKey(VK_RETURN);
    Input(false);
    EXPECT_FALSE(wait.expired()) << "another receiver used the input";
    EXPECT_TRUE(sounds.empty());
    int asked = 0;
    bool keep = true;
    wait.lock()->suicide();
    ReleasePending();
    done = 0;
    wait = Wait(100.0, [&](const inputter::state_t&) {
        ++asked;
        return keep;
    });
    ReleaseAll();
    Input();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(wait.expired());
    keep = false;
    PressKey(VK_RETURN);
    Input();
    ReleasePending();
    EXPECT_TRUE(wait.expired());
    EXPECT_EQ(done, 0) << "ended without its function";
    EXPECT_TRUE(sounds.empty());
}

TEST_F(ClickWaitTest, TheWaitRunsOutInForwardSteps) {
    std::weak_ptr<click_wait_t> wait = Wait(1.0);
    Step(0.5);
    Step(0.5, true, false);
    EXPECT_FALSE(wait.expired()) << "time is up, but the step is not forward";
    Step(0.0, false, true);
    ReleasePending();
    EXPECT_TRUE(wait.expired());
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(sounds.empty());
}

TEST_F(ClickWaitTest, TheGuideDrawsItsTableWhileItWaits) {
    std::weak_ptr<click_wait_t> wait = manual_t::create(core.get(), [this] { ++done; });
    auto* guide = static_cast<manual_t*>(wait.lock().get());
    ASSERT_TRUE(guide->drawer);
    EXPECT_EQ(guide->drawer->priority, draw::priority_id(0x7FFF800F));
    EXPECT_EQ(guide->drawer->depth, 1.0f);
    EXPECT_EQ(guide->drawer->y0, 88.0f) << "at 55 % of the free height";
    device().ClearCalls();
    Draw();
    EXPECT_EQ(device().Count("DrawIndexedPrimitiveUP(", ", 101, 20)"), 1u) << "the cells";
    EXPECT_GE(device().Count("DrawIndexedPrimitiveUP(", ", 102, 20)"), 1u) << "the lines (32-bit indices)";
    Step(1e6);
    EXPECT_FALSE(wait.expired()) << "it never times out";
    PressKey(VK_F2);
    Input();
    ReleasePending();
    EXPECT_TRUE(wait.expired());
    device().ClearCalls();
    Draw();
    EXPECT_EQ(device().Count("DrawIndexedPrimitiveUP"), 0u) << "the table went with it";
}

} // namespace

} // namespace ClickWait_test
