// The widget base and the widget registry with scripted input and a fake clock: groups and focus, the long-
// cancel state, input events from keys, pad, mouse and wheel (cancelling pairs, repeat with catch-up, holds
// across a reset, long cancel), the pointer event when the window loses activation, and the hover cursor.
#include "ui/menu2/Widgets.h"

#include "tests/support/scene/CoreFixtures.h"

#include <gtest/gtest.h>

namespace Widgets_test {

namespace {

using namespace menu2;
using scenetest::recorded;

struct test_widget : CWidget {
    test_widget() : CWidget(0, 0) {}
    void Draw(bool mask) override { draws.push_back(mask); }
    uint32_t Input(const SInputEvent& e, uint32_t flags) override {
        events.push_back(e);
        return flags | result;
    }
    void OnGroupActive(bool a) override { actives.push_back(a); }
    void OnFocus(bool f) override { focus.push_back(f); }
    bool WantsLongCancel() override { return long_cancel; }

    std::vector<SInputEvent> events;
    std::vector<bool> draws, actives, focus;
    uint32_t result = 0;
    bool long_cancel = false;

    // The events of one code, as (kind) values.
    std::vector<uint32_t> kinds(int32_t code) const {
        std::vector<uint32_t> k;
        for (const SInputEvent& e : events)
            if (e.code == code)
                k.push_back(e.flags & 0xFFFF0000u);
        return k;
    }
};

class WidgetsTest : public scenetest::CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        registry().ResetInput();
        registry().lastX = registry().lastY = INT_MIN + 1;
        in->repeatDelay_ = 0.5;
        in->repeatInterval_ = 0.1;
    }
    void TearDown() override {
        EXPECT_TRUE(registry().Empty()) << "widgets left registered";
        CoreTest::TearDown();
    }
    static CWidgets& registry() { return CWidgets::GetInstance(); }
    // One frame: update, draw, the serial step; the clock moves by dt first.
    void Frame(double dt = 1.0 / 60) {
        recorded().now += dt;
        registry().Update(dt);
        registry().Draw();
        registry().AdvanceSerial();
    }
};

TEST_F(WidgetsTest, NewWidgetsJoinTheFrontGroupAndActivationFollowsIt) {
    auto a = std::make_shared<test_widget>();
    EXPECT_EQ(a->group, 1u) << "the first widget ever gets group 1";
    EXPECT_TRUE(a->IsTop());
    for (int i = 0; i < 6; ++i)
        registry().NewGroup(a.get());
    EXPECT_EQ(a->group, 7u);
    auto b = std::make_shared<test_widget>();
    EXPECT_EQ(b->group, 7u) << "a new widget joins the group in front";
    EXPECT_TRUE(b->IsTop());
    EXPECT_TRUE(b->IsGroupLeader());
    EXPECT_FALSE(a->IsGroupLeader());

    auto c = std::make_shared<test_widget>();
    registry().NewGroup(c.get());
    EXPECT_EQ(registry().GetFront(), c.get());
    EXPECT_TRUE(c->groupActive);
    EXPECT_FALSE(a->groupActive);
    EXPECT_FALSE(b->groupActive);
    ASSERT_FALSE(b->actives.empty());
    EXPECT_FALSE(b->actives.back());
    EXPECT_TRUE(c->focus.back());

    c->SetInputEnabled(false);
    EXPECT_FALSE(c->BringToFront());
    registry().JoinGroup(a.get(), c.get());
    EXPECT_EQ(a->group, c->group);
    c.reset();
    EXPECT_EQ(registry().GetFront(), a.get()) << "the destroyed widget left the registry";
    EXPECT_TRUE(a->focus.back());
}

TEST_F(WidgetsTest, SerialIdsStartOverWhenTheLastWidgetGoes) {
    int32_t first;
    {
        test_widget a, b;
        first = a.serialId;
        EXPECT_EQ(b.serialId, first + 1);
    }
    test_widget c;
    EXPECT_EQ(c.serialId, 1);
}

TEST_F(WidgetsTest, LongCancelIsSharedAndMadeAnewAfterTheLastHolder) {
    std::shared_ptr<CWidget::CLongCancel> one, two;
    CWidget::AcquireLongCancel(one, true);
    CWidget::AcquireLongCancel(two, true);
    ASSERT_TRUE(one);
    EXPECT_EQ(one, two);
    EXPECT_EQ(one->state, 0);
    one->state = -1;
    CWidget::ResetLongCancel();
    EXPECT_EQ(two->state, 1);
    EXPECT_TRUE(std::isinf(two->deadline));
    CWidget::AcquireLongCancel(one, false);
    CWidget::AcquireLongCancel(two, false);
    EXPECT_FALSE(CWidget::CurrentLongCancel());
    CWidget::AcquireLongCancel(one, true);
    EXPECT_EQ(one->state, 0) << "a fresh object";
}

TEST_F(WidgetsTest, OpposedInputsCancelAndHeldDecideRepeatsCatchingUpHalfTheLateness) {
    auto w = std::make_shared<test_widget>();
    Frame(); // drawn once: input from the next frame on
    Key(VK_UP, true);
    Key(VK_DOWN, true);
    Frame();
    EXPECT_TRUE(w->kinds(kCodeUp).empty());
    EXPECT_TRUE(w->kinds(kCodeDown).empty());
    Key(VK_UP, false);
    Key(VK_DOWN, false);
    Frame();

    Key(VK_RETURN, true);
    Frame(0.01); // press at t0
    const double t0 = recorded().now;
    EXPECT_EQ(w->kinds(kCodeDecide), (std::vector<uint32_t>{kKindPress}));
    Frame(0.4); // before the delay
    EXPECT_EQ(w->kinds(kCodeDecide).size(), 1u);
    recorded().now = t0 + 0.7 - 0.01; // 0.2 s late
    Frame(0.01);
    EXPECT_EQ(w->kinds(kCodeDecide), (std::vector<uint32_t>{kKindPress, kKindRepeat}));
    // next = (t0 + 0.5) + 0.1 + 0.2 / 2 = t0 + 0.7: due at once
    Frame(0.0);
    EXPECT_EQ(w->kinds(kCodeDecide).size(), 3u);
    Key(VK_RETURN, false);
    Frame();
    EXPECT_EQ(w->kinds(kCodeDecide).back(), kKindRelease);
}

TEST_F(WidgetsTest, AnInputHeldAcrossTheLastWidgetClosingNeedsARelease) {
    auto w = std::make_shared<test_widget>();
    Frame();
    Key(VK_RETURN, true);
    Frame();
    w.reset();
    Frame(); // empty registry: the input state is forgotten
    w = std::make_shared<test_widget>();
    Frame();
    Frame();
    EXPECT_TRUE(w->kinds(kCodeDecide).empty()) << "held across the reset";
    Key(VK_RETURN, false);
    Frame();
    EXPECT_TRUE(w->kinds(kCodeDecide).empty()) << "the first release only arms it";
    Key(VK_RETURN, true);
    Frame();
    EXPECT_EQ(w->kinds(kCodeDecide), (std::vector<uint32_t>{kKindPress}));
}

TEST_F(WidgetsTest, LongCancelTapHoldAndReset) {
    auto w = std::make_shared<test_widget>();
    w->long_cancel = true;
    std::shared_ptr<CWidget::CLongCancel> slot;
    CWidget::AcquireLongCancel(slot, true);
    Frame();
    Frame(); // nothing held: the object idles (state -1)
    EXPECT_EQ(slot->state, -1);

    // A tap: nothing while it goes down, one press-kind event at its release.
    Key(VK_ESCAPE, true);
    Frame(0.1);
    EXPECT_TRUE(w->kinds(kCodeCancel).empty());
    Key(VK_ESCAPE, false);
    Frame(0.1);
    EXPECT_EQ(w->kinds(kCodeCancel), (std::vector<uint32_t>{kKindPress}));
    w->events.clear();

    // A hold of 0.5 s: a press every frame from then on, nothing at the release.
    Key(VK_ESCAPE, true);
    Frame(0.2);
    Frame(0.2);
    EXPECT_TRUE(w->kinds(kCodeCancel).empty());
    Frame(0.35);
    Frame(0.05);
    EXPECT_EQ(w->kinds(kCodeCancel), (std::vector<uint32_t>{kKindPress, kKindPress}));
    Key(VK_ESCAPE, false);
    Frame();
    EXPECT_EQ(w->kinds(kCodeCancel).size(), 2u);
    w->events.clear();

    // A reset during a hold: ordinary press, repeat and release.
    Key(VK_ESCAPE, true);
    Frame(0.1);
    CWidget::ResetLongCancel();
    Frame(0.1);
    Frame(0.5);
    Frame(0.5);
    Key(VK_ESCAPE, false);
    Frame();
    const auto kinds = w->kinds(kCodeCancel);
    ASSERT_GE(kinds.size(), 2u);
    EXPECT_EQ(kinds.back(), kKindRelease);
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), kKindRepeat), kinds.end());
}

TEST_F(WidgetsTest, PointerEventsWheelNotchesAndTheHoverCursor) {
    auto w = std::make_shared<test_widget>();
    Frame();
    w->events.clear();
    recorded().cursor = {100, 50};
    w->result = kInputOver;
    Frame();
    ASSERT_FALSE(w->kinds(kCodePointer).empty());
    EXPECT_EQ(w->events.back().x, 100);
    EXPECT_EQ(recorded().cursor_types.back(), 2) << "the hover shape";
    w->result = 0;

    recorded().active = false;
    w->events.clear();
    Frame();
    Frame();
    ASSERT_EQ(w->kinds(kCodePointer).size(), 1u) << "one event on deactivation";
    EXPECT_EQ(w->events[0].x, INT_MIN);
    EXPECT_EQ(w->events[0].y, INT_MIN);
    EXPECT_EQ(recorded().cursor_types.back(), 1);

    g_settings.wheelEnable = 1;
    in->halfWheelStep_ = 60;
    in->halfWheelStepMinusOne_ = 59;
    in->mouse_state_.wheel = 120;
    w->events.clear();
    Frame();
    in->mouse_state_.wheel = 0;
    EXPECT_EQ(w->kinds(kCodeWheelPositive), (std::vector<uint32_t>{kKindPress, kKindRelease}));
}

TEST_F(WidgetsTest, OnlyTheFrontGroupDrawnLastFrameGetsInputAndAConsumerStopsIt) {
    auto back = std::make_shared<test_widget>();
    auto front = std::make_shared<test_widget>();
    registry().NewGroup(front.get());
    Frame();
    Key(VK_RETURN, true);
    Frame();
    EXPECT_TRUE(back->kinds(kCodeDecide).empty()) << "another group";
    EXPECT_EQ(front->kinds(kCodeDecide).size(), 1u);
    EXPECT_FALSE(front->draws.empty());
    EXPECT_FALSE(back->draws.empty());
    Key(VK_RETURN, false);
    Frame();

    auto newcomer = std::make_shared<test_widget>(); // joins the front group, not drawn yet
    Key(VK_RETURN, true);
    registry().Update(0);
    EXPECT_TRUE(newcomer->kinds(kCodeDecide).empty()) << "no input before its first draw";
    Key(VK_RETURN, false);
    Frame();
    newcomer->result = kInputConsumed; // first in its group: registered last
    Key(VK_ESCAPE, true);
    Frame();
    EXPECT_EQ(newcomer->kinds(kCodeCancel).size(), 1u);
    EXPECT_TRUE(front->kinds(kCodeCancel).empty()) << "a consumed event goes no further";
    Key(VK_ESCAPE, false);
    Frame();
}

TEST_F(WidgetsTest, ATooltipOpensAfterTheBalloonTimeAndAnyWidgetChangeCancelsIt) {
    static int made;
    made = 0;
    SetBalloonMaker([](const std::u16string&, int32_t, int32_t, int32_t) -> BalloonFactory {
        return [](long, long) {
            ++made;
            return BalloonPtr();
        };
    });
    g_settings.balloonEnable = 1;
    g_settings.balloonTime = 500;
    auto w = std::make_shared<test_widget>();
    Frame();
    EXPECT_NE(registry().OpenBalloon(u"Tip", 10, 10), 0);
    Frame(0.3);
    EXPECT_EQ(made, 0);
    Frame(0.25);
    EXPECT_EQ(made, 1) << "shown once the balloon time has passed";

    const int32_t serial = registry().OpenBalloon(u"Tip", 10, 10);
    EXPECT_NE(serial, 0);
    Frame(0.3);
    auto other = std::make_shared<test_widget>();
    Frame(0.1);
    EXPECT_EQ(made, 1) << "a new widget cancels the pending tooltip";
    EXPECT_FALSE(registry().pendingBalloon);

    registry().OpenBalloon(u"Tip", 10, 10);
    registry().CloseBalloon(registry().pendingBalloon->serial);
    EXPECT_FALSE(registry().pendingBalloon);
    EXPECT_EQ(registry().OpenBalloon(u"", 10, 10), 0);
    g_settings.balloonEnable = 0;
    EXPECT_EQ(registry().OpenBalloon(u"Tip", 10, 10), 0);
    SetBalloonMaker({});
}

TEST_F(WidgetsTest, TwoGroupsAndTheBalloonPassPutBackEveryStateTheyChange) {
    auto& d = device();
    registry().stencil = 0;
    // Distinct values first, so that a state left at what the registry set shows.
    const D3DRENDERSTATETYPE seeded[] = {D3DRS_ZENABLE,          D3DRS_ZWRITEENABLE, D3DRS_ZFUNC,
                                         D3DRS_ALPHATESTENABLE,  D3DRS_ALPHAFUNC,    D3DRS_ALPHAREF,
                                         D3DRS_STENCILENABLE,    D3DRS_STENCILREF,   D3DRS_STENCILMASK,
                                         D3DRS_STENCILWRITEMASK, D3DRS_STENCILFUNC,  D3DRS_STENCILFAIL,
                                         D3DRS_STENCILZFAIL,     D3DRS_STENCILPASS,  D3DRS_CULLMODE,
                                         D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND,     D3DRS_DESTBLEND,
                                         D3DRS_SCISSORTESTENABLE};
    DWORD value = 0x51;
    for (D3DRENDERSTATETYPE s : seeded)
        d.SetRenderState(s, value++);
    d.SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
    d.SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_ANISOTROPIC);
    const auto renderBefore = d.renderStates;
    const auto samplerBefore = d.samplerStates;
    const auto stageBefore = d.stageStates;
    const float depthBefore = ScreenQuadDepth;

    auto lower = std::make_shared<test_widget>();
    auto front = std::make_shared<test_widget>();
    registry().NewGroup(front.get());
    // An open balloon without a frame picture: the pass sets and restores its states around it.
    registry().openBalloon.reset(new CBalloon);
    registry().openSerial = 1;
    d.ClearCalls();
    Frame();
    EXPECT_EQ(registry().stencil, 1);
    EXPECT_EQ(lower->draws, (std::vector<bool>{true, false})) << "two groups: a mask pass and a visible pass";
    EXPECT_EQ(d.Count("Clear("), 2u) << "the stencil is cleared before and after";

    // Every state the frame touched is back at its value from before (absent ones at the fake's 0).
    auto expectRestored = [](const auto& before, const auto& after, const char* what) {
        for (const auto& [key, v] : after) {
            auto it = before.find(key);
            EXPECT_EQ(v, it == before.end() ? 0u : it->second)
                << what << " " << ::testing::PrintToString(key);
        }
    };
    expectRestored(renderBefore, d.renderStates, "render state");
    expectRestored(samplerBefore, d.samplerStates, "sampler state");
    expectRestored(stageBefore, d.stageStates, "stage state");
    EXPECT_EQ(ScreenQuadDepth, depthBefore);
    registry().ResetBalloon();
}

} // namespace

} // namespace Widgets_test
