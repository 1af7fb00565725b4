// The message frame with fake sprites: default layouts, the frame-less name, measuring, the bar's side,
// its slide and the hover sound.
#include "app/Settings.h"
#include "script/ScenarioFlags.h"
#include "script/scenario/MessageFrame.h"
#include "script/scenario/MessageWindow.h"
#include "script/scenario/PlayerState.h"
#include "tests/support/script/ScenarioFixture.h"

namespace scripttest::MessageFrame_test {
namespace {

using namespace scenario;

class MessageFrameTest : public ScenarioFixture {
  protected:
    // A frame sprite "message" whose buttons cover `bounds` relative to their position.
    std::shared_ptr<FakeSpriteData> Frame(RECT bounds = {0, -60, 400, 0}) {
        auto data = std::make_shared<FakeSpriteData>();
        data->animations = {"FRAME",        "SKIP_ENABLE", "SKIP_OVER", "SKIP_DOWN",
                            "SKIP_DISABLE", "AUTO_ENABLE", "AUTO_OVER"};
        data->bounds = bounds;
        sprites.files[u"message"] = data;
        return data;
    }
    // Makes the current window show a waiting page, so the frame takes input.
    void ActivateFrame() {
        CurrentWindow().state = 2;
        CurrentWindow().lineCount = 1;
        messageFadeTimer = 0;
    }
};

TEST_F(MessageFrameTest, DefaultLayoutsOfBothWindowsAtScaleOneAndOneAndAHalf) {
    struct Case {
        double scale;
        int window;
        POINT p0, p1, p2;
    } cases[] = {
        {1.0, 0, {1045, 703}, {262, 558}, {262, 584}},
        {1.0, 1, {1045, 226}, {262, 81}, {262, 107}},
        {1.5, 0, {1560, 1054}, {400, 839}, {400, 877}},
    };
    for (const Case& c : cases) {
        SetScreen(c.scale);
        for (MessageWindow& w : messageWindows)
            w.Reset();
        currentMessageWindow = c.window;
        EXPECT_FALSE(BuildMessageFrame()) << "no frame sprite exists";
        const MessageWindow& w = messageWindows[c.window];
        EXPECT_EQ(w.layoutPoints[0].x, c.p0.x) << c.scale << " " << c.window;
        EXPECT_EQ(w.layoutPoints[0].y, c.p0.y) << c.scale << " " << c.window;
        EXPECT_EQ(w.layoutPoints[1].y, c.p1.y) << c.scale << " " << c.window;
        EXPECT_EQ(w.layoutPoints[2].x, c.p2.x) << c.scale << " " << c.window;
        EXPECT_EQ(w.layoutPoints[2].y, c.p2.y) << c.scale << " " << c.window;
        // Without a frame the text starts at the layout's left edge, at the top of the text area.
        EXPECT_EQ(w.textTop(), c.p2.y);
        if (c.window == 1) {
            EXPECT_GT(messageWindows[0].layoutPoints[2].y, 0) << "window 0 is laid out first";
        }
    }
    currentMessageWindow = 0;
}

TEST_F(MessageFrameTest, TheFramesPointsReplaceTheDefaultsScaledAndTheStarNameHasNoFrame) {
    auto data = Frame();
    data->points["FRAME"] = {POINT{100, -10}, POINT{50, -150}, POINT{60, -120}, POINT{70, -110}};
    SetScreen(1.5);
    ASSERT_TRUE(BuildMessageFrame());
    const MessageWindow& w = CurrentWindow();
    EXPECT_EQ(w.layoutPoints[0].x, 150);
    EXPECT_EQ(w.layoutPoints[0].y, 1080 - 15);
    EXPECT_EQ(w.layoutPoints[3].x, 105);
    EXPECT_EQ(w.layoutPoints[3].y, 1080 - 165);
    auto* frame = dynamic_cast<FakeSprite*>(w.frameSprite.get());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->current, "FRAME");
    EXPECT_EQ(frame->filter, 2) << "scaled frames filter linearly";
    EXPECT_FLOAT_EQ(frame->scale, 1.5f);
    for (auto& b : frameButtons)
        EXPECT_NE(b, nullptr);
    EXPECT_TRUE(BuildMessageFrame()) << "a built frame stays";

    for (MessageWindow& m : messageWindows)
        m.Reset();
    ReleaseFrameButtons();
    // (Assigned as a string object: GCC 12 warns falsely on the literal's copy here.)
    CurrentWindow().frameName = std::u16string(u"*");
    EXPECT_FALSE(BuildMessageFrame());
    EXPECT_FALSE(BuildMessageFrame());
    for (auto& b : frameButtons)
        EXPECT_EQ(b, nullptr);
}

TEST_F(MessageFrameTest, AButtonEmptyUntilDrawnIsMeasuredByAnInvisibleDraw) {
    auto data = Frame({10, -40, 110, -10});
    data->emptyUntilDrawn = true;
    ASSERT_TRUE(BuildMessageFrame());
    RECT r{};
    ASSERT_TRUE(GetFrameButtonRect(&r, SKIP, false));
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 720 - 40);
    auto* b = dynamic_cast<FakeSprite*>(frameButtons[SKIP].get());
    ASSERT_NE(b, nullptr);
    EXPECT_GE(b->updates, 1);
    EXPECT_EQ(b->colourAtDraw >> 24, 0u) << "drawn with alpha 0";
    EXPECT_EQ(b->colour >> 24, 0xFFu) << "alpha restored";
    EXPECT_FALSE(GetFrameButtonRect(&r, 9, false));
}

TEST_F(MessageFrameTest, TheBarsSideCountsExactHalvesTowardTheRightAndTheBottom) {
    struct Case {
        RECT bounds;
        int side;
    } cases[] = {
        {{600, -500, 680, -100}, -1}, // vertical, centre exactly at half the width
        {{599, -500, 679, -100}, -2},
        {{0, -200, 600, -100}, 1},
    };
    for (const Case& c : cases) {
        for (MessageWindow& m : messageWindows)
            m.Reset();
        ReleaseFrameButtons();
        Frame(c.bounds);
        ASSERT_TRUE(BuildMessageFrame());
        EXPECT_EQ(GetFrameSide(), c.side) << c.bounds.left;
    }
    // A horizontal bar centred exactly on the side threshold (point 2's y minus L) counts as a bottom bar.
    for (MessageWindow& m : messageWindows)
        m.Reset();
    ReleaseFrameButtons();
    const int threshold = 584 + 39; // point 2 y - L, L = -39
    Frame({0, threshold - 720 - 10, 600, threshold - 720 + 10});
    ASSERT_TRUE(BuildMessageFrame());
    EXPECT_EQ(GetFrameSide(), 2);
}

TEST_F(MessageFrameTest, WithAutoHideTheBarSlidesOutInAFifthOfASecond) {
    Frame({0, -60, 400, 0});
    ASSERT_TRUE(BuildMessageFrame());
    ActivateFrame();
    UpdateFrameSlide(POINT{-100, -100}, 0.1);
    EXPECT_EQ(frameShowRatio, 1.0) << "auto-hide off keeps the bar";
    g_settings.msgBtnAutoHide = 1;
    UpdateFrameSlide(POINT{640, 100}, 0.1);
    EXPECT_NEAR(frameShowRatio, 0.5, 1e-9);
    auto* b = dynamic_cast<FakeSprite*>(frameButtons[0].get());
    EXPECT_FLOAT_EQ(b->y, 720 + 30.0f) << "half of the bar's height below";
    UpdateFrameSlide(POINT{640, 100}, 0.1);
    EXPECT_NEAR(frameShowRatio, 0.0, 1e-9);
    UpdateFrameSlide(POINT{640, 710}, 0.25);
    EXPECT_EQ(frameShowRatio, 1.0);
}

TEST_F(MessageFrameTest, TheHoverSoundPlaysOnlyOnAChange) {
    Frame();
    ASSERT_TRUE(BuildMessageFrame());
    EXPECT_TRUE(SetFrameButtonState(SKIP, OVER));
    EXPECT_FALSE(SetFrameButtonState(SKIP, OVER));
    EXPECT_EQ(sounds, (std::vector<std::string>{"se004"}));
    auto* b = dynamic_cast<FakeSprite*>(frameButtons[SKIP].get());
    EXPECT_EQ(b->current, "SKIP_OVER");
    frameButtonEnabled[AUTO] = 0;
    RefreshFrameButton(AUTO);
    EXPECT_EQ(dynamic_cast<FakeSprite*>(frameButtons[AUTO].get())->current, "") << "AUTO_DISABLE is missing";
    autoMode = 1;
    frameButtonEnabled[AUTO] = 1;
    EXPECT_TRUE(SetFrameButtonState(AUTO, OVER));
    EXPECT_EQ(sounds.size(), 1u) << "no hover sound for the button auto mode owns";
    autoMode = 0;
    EXPECT_FALSE(SetFrameButtonState(8, OVER));
    EXPECT_FALSE(SetFrameButtonState(0, 4));
}

} // namespace
} // namespace scripttest::MessageFrame_test
