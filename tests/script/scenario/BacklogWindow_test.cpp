// The backlog window's state: layout of the slots, scrolling and selection by mode, opening and closing, the
// key repeater and the input mapping (keys, wheel, scroll-bar drag).
#include "app/GraphicsDevice.h"
#include "app/Settings.h"
#include "script/ScenarioFlags.h"
#include "script/scenario/BacklogWindow.h"
#include "script/scenario/MessageWindow.h"
#include "script/scenario/PlayerState.h"
#include "script/scenario/ScenarioInput.h"
#include "tests/support/platform/FakeDevice.h"
#include "tests/support/script/ScenarioFixture.h"

namespace scripttest::BacklogWindow_test {
namespace {

using namespace scenario;

class BacklogWindowTest : public ScenarioFixture {
  protected:
    void Fill(int entries) {
        ScenarioState& s = GetScenarioState();
        s.Clear();
        for (int i = 0; i < entries; ++i) {
            s.log.emplace_back();
            s.log.back().lines = {u"entry " + std::u16string(1, char16_t(u'0' + i))};
        }
    }
    static int SlotIndex(int slot) {
        BacklogWindow* w = Backlog();
        const LogEntry* e = w->slots[slot];
        if (!e)
            return -1;
        const auto& log = GetScenarioState().log;
        for (size_t i = 0; i < log.size(); ++i)
            if (&log[i] == e)
                return (int)i;
        return -2;
    }
    // One frame of backlog input with the key held (pressed when it was up the frame before).
    void Frame(int vk, double dt = 0.016) {
        ScenarioInput& in = Input();
        std::copy(std::begin(in.keys), std::end(in.keys), std::begin(in.previousKeys));
        std::fill(std::begin(in.keys), std::end(in.keys), 0);
        if (vk)
            in.keys[vk] = 0x80;
        bool handled = false;
        GetScenarioState().BacklogInput(POINT{-100, -100}, dt, handled);
    }
};

TEST_F(BacklogWindowTest, ThreeEntriesFillTheLastSlotsWithoutButtons) {
    Fill(3);
    GetScenarioState().OpenBacklog(false);
    ASSERT_TRUE(IsBacklogOpen());
    BacklogWindow* w = Backlog();
    EXPECT_EQ(SlotIndex(0), -1);
    EXPECT_EQ(SlotIndex(1), 0);
    EXPECT_EQ(SlotIndex(3), 2);
    EXPECT_EQ(w->selected, 3) << "opening from the log button selects the newest";
    EXPECT_FALSE(w->upButton.visible);
    EXPECT_FALSE(w->downButton.visible);
    EXPECT_EQ(w->scrollBar.range, -1);
    EXPECT_TRUE(BacklogSlotHasEntry(1));
    EXPECT_FALSE(BacklogSlotHasEntry(0));
    EXPECT_FALSE(BacklogSlotHasEntry(4));
    EXPECT_EQ(w->VisibleEntries().size(), 4u);
}

TEST_F(BacklogWindowTest, HomeOpensAtTheOldestAndScrollingFollowsTheModes) {
    Fill(10);
    ScenarioState& s = GetScenarioState();
    s.OpenBacklog(true);
    BacklogWindow* w = Backlog();
    EXPECT_EQ(w->top, 0);
    EXPECT_EQ(w->selected, 0);
    EXPECT_FALSE(w->upButton.visible);
    EXPECT_TRUE(w->downButton.visible);
    EXPECT_EQ(w->scrollBar.range, 6);

    EXPECT_TRUE(s.BacklogDown(0));
    EXPECT_EQ(w->selected, 1) << "a key step moves the selection first";
    EXPECT_TRUE(s.BacklogDown(2));
    EXPECT_EQ(w->top, 3) << "a page scrolls by three";
    EXPECT_TRUE(s.BacklogDown(1));
    EXPECT_EQ(w->top, 4) << "the wheel scrolls while it can";
    EXPECT_TRUE(s.BacklogDown(3));
    EXPECT_EQ(w->top, 6);
    EXPECT_EQ(w->selected, 3);
    EXPECT_TRUE(w->upButton.visible);
    EXPECT_FALSE(w->downButton.visible);
    EXPECT_EQ(SlotIndex(3), 9);

    EXPECT_TRUE(s.BacklogUp(3));
    EXPECT_EQ(w->top, 0);
    EXPECT_EQ(w->selected, 0);
    EXPECT_FALSE(s.BacklogUp(0)) << "nothing above the oldest";
    EXPECT_FALSE(s.BacklogScrollTo(-5));
    EXPECT_TRUE(s.BacklogScrollTo(99));
    EXPECT_EQ(w->top, 6);
}

TEST_F(BacklogWindowTest, PageUpOnTheTopPageMovesTheSelection) {
    Fill(6);
    ScenarioState& s = GetScenarioState();
    s.OpenBacklog(true);
    BacklogWindow* w = Backlog();
    w->selected = 3;
    sounds.clear();
    EXPECT_TRUE(s.BacklogUp(2));
    EXPECT_EQ(w->top, 0);
    EXPECT_EQ(w->selected, 0);
    EXPECT_EQ(sounds, std::vector<std::string>{"se004"});
}

TEST_F(BacklogWindowTest, DownPastTheNewestClosesWithTheCancelSound) {
    // The second game (after a shut-down while Down was held) closes on its first press as the first did.
    for (int game = 0; game < 2; ++game) {
        SCOPED_TRACE(game);
        Fill(3);
        ScenarioState& s = GetScenarioState();
        s.OpenBacklog(false);
        sounds.clear();
        wheelBlockTimer = 0;
        Frame(VK_DOWN);
        EXPECT_FALSE(IsBacklogOpen());
        EXPECT_EQ(sounds, std::vector<std::string>{"se002"});
        EXPECT_GT(wheelBlockTimer, 0.0);
        ASSERT_TRUE(s.logWindow) << "the window fades out before it goes";
        s.DrawBacklog();
        s.Clear();
        Frame(0);
    }
}

TEST_F(BacklogWindowTest, EscapeClosesAndTheWheelOpensAtTheNewest) {
    Fill(5);
    ScenarioState& s = GetScenarioState();
    pageWaiting = 1;
    CurrentWindow().state = 2;
    // The wheel's Up opens the window (the scenario player's top process is not asked here: opened directly).
    s.OpenBacklog(false);
    EXPECT_EQ(CurrentWindow().state, 0) << "the message windows are hidden";
    Frame(0);
    Frame(VK_ESCAPE);
    EXPECT_FALSE(IsBacklogOpen());
    EXPECT_EQ(CurrentWindow().state, 2) << "and come back";

    s.logWindow.reset();
    wheelAccum = 0;
    s.OpenBacklog(false);
    BacklogWindow* w = Backlog();
    EXPECT_EQ(w->top, 1);
    Input().wheelNotch = 120;
    wheelAccum = 240;
    Frame(0);
    EXPECT_EQ(w->top, 0) << "wheel up scrolls";
    EXPECT_EQ(wheelAccum, -Input().wheelRest);
}

TEST_F(BacklogWindowTest, KeyRepeatActsAtOnceAfterTheDelayThenPerInterval) {
    KeyRepeat r;
    struct Step {
        double dt;
        uint16_t key;
        uint16_t reported;
    } steps[] = {
        {0.1, VK_DOWN, VK_DOWN},
        {0.3, VK_DOWN, 0},
        {0.25, VK_DOWN, VK_DOWN},
        {0.02, VK_DOWN, 0},
        {0.02, VK_DOWN, VK_DOWN},
        {0.05, VK_UP, VK_UP},
        {0.05, 0, 0},
        {0.01, VK_UP, VK_UP},
    };
    for (size_t i = 0; i < std::size(steps); ++i)
        EXPECT_EQ(r.Update(steps[i].dt, steps[i].key, 0.5, 0.04), steps[i].reported) << "step " << i;
}

TEST_F(BacklogWindowTest, DraggingFarAsideSnapsTheThumbBack) {
    Fill(20);
    ScenarioState& s = GetScenarioState();
    s.OpenBacklog(true);
    BacklogWindow* w = Backlog();
    BacklogScrollBar& bar = w->scrollBar;
    bar.visible = true; // as with "frame4" loaded
    const RECT thumb = bar.rect;
    const POINT grab{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
    ScenarioInput& in = Input();
    auto frame = [&](POINT p, bool down) {
        std::copy(std::begin(in.mouse), std::end(in.mouse), std::begin(in.previousMouse));
        in.mouse[0] = down ? 0x80 : 0;
        double dt = 0.016;
        bool handled = false;
        s.BacklogInput(p, dt, handled);
    };
    frame(grab, true);
    ASSERT_NE(bar.dragStart, BacklogScrollBar::kNotDragging);
    frame(POINT{grab.x, grab.y + 200}, true);
    EXPECT_GT(w->top, 0) << "dragging down scrolls";
    const int32_t dragged = bar.rect.top;
    EXPECT_GT(dragged, thumb.top);
    frame(POINT{grab.x - 427, grab.y + 200}, true);
    EXPECT_EQ(bar.rect.top, thumb.top) << "more than 426 pixels aside the thumb goes back";
    frame(POINT{grab.x - 427, grab.y + 200}, false);
    EXPECT_EQ(bar.dragStart, BacklogScrollBar::kNotDragging);
}

TEST_F(BacklogWindowTest, WhileActiveTheFrameTimeIsNegligible) {
    Fill(5);
    ScenarioState& s = GetScenarioState();
    s.OpenBacklog(false);
    double dt = 0.016;
    bool handled = false;
    s.BacklogInput(POINT{-1, -1}, dt, handled);
    EXPECT_EQ(dt, std::numeric_limits<double>::min());
    s.CloseBacklog();
    dt = 0.016;
    s.BacklogInput(POINT{-1, -1}, dt, handled);
    EXPECT_EQ(dt, 0.016);
}

// The page on a recording device: rendered once (scene copied, then drawn as one quad per frame), again after
// a scroll; a page that cannot be the render target falls back to direct drawing every frame, and a scene
// that cannot be copied leaves the page cleared to opaque black.
class BacklogPageTest : public BacklogWindowTest {
  protected:
    void SetUp() override {
        BacklogWindowTest::SetUp();
        SetGraphicsDevice(&device);
        g_settings.advEffectEnable = 0;
    }
    void TearDown() override {
        GetScenarioState().logWindow.reset();
        SetGraphicsDevice(nullptr);
        BacklogWindowTest::TearDown();
    }
    // One frame of drawing; the calls it made.
    void Draw() {
        device.ClearCalls();
        GetScenarioState().DrawBacklog();
    }
    testsupport::FakeDevice device;
};

TEST_F(BacklogPageTest, ThePageIsRenderedOnceAndDrawnAsOneQuadUntilTheNextScroll) {
    Fill(8);
    ScenarioState& s = GetScenarioState();
    s.OpenBacklog(false);
    BacklogWindow* w = Backlog();
    Draw();
    ASSERT_NE(w->page, nullptr);
    EXPECT_TRUE(w->pageDrawn);
    EXPECT_EQ(device.Count("StretchRect"), 1u) << "the scene under the window is copied into the page";
    EXPECT_EQ(device.Count("SetRenderTarget"), 2u) << "into the page and back";
    EXPECT_EQ(device.Count("DrawPrimitive("), 1u) << "the page itself";

    Draw();
    EXPECT_EQ(device.Count("StretchRect"), 0u);
    EXPECT_EQ(device.Count("SetRenderTarget"), 0u);
    EXPECT_EQ(device.Count("DrawPrimitive("), 1u);

    ASSERT_TRUE(s.BacklogUp(1));
    Draw();
    EXPECT_EQ(device.Count("StretchRect"), 1u) << "a scroll renders the page again";
}

TEST_F(BacklogPageTest, WithoutARenderTargetTheWindowIsDrawnDirectlyEveryFrame) {
    Fill(5);
    device.Fail("SetRenderTarget", D3DERR_INVALIDCALL);
    GetScenarioState().OpenBacklog(false);
    BacklogWindow* w = Backlog();
    for (int frame = 0; frame < 2; ++frame) {
        Draw();
        EXPECT_FALSE(w->pageDrawn);
        EXPECT_EQ(device.Count("DrawPrimitive("), 0u);
        EXPECT_GE(device.Count("DrawPrimitiveUP"), 2u) << "the backdrop and the highlight, frame " << frame;
    }
}

TEST_F(BacklogPageTest, ASceneThatCannotBeCopiedLeavesThePageOpaqueBlack) {
    Fill(5);
    device.Fail("StretchRect", D3DERR_INVALIDCALL);
    GetScenarioState().OpenBacklog(false);
    Draw();
    EXPECT_TRUE(Backlog()->pageDrawn);
    EXPECT_EQ(device.Count("Clear(0, 1, 4278190080"), 1u) << "cleared to opaque black";
}

} // namespace
} // namespace scripttest::BacklogWindow_test
