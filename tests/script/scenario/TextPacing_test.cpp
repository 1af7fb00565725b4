// The skip test, the reveal questions, the text end and the mode indicator on a fake enter cursor.
#include "app/Settings.h"
#include "script/ScenarioFlags.h"
#include "script/scenario/MessageLayout.h"
#include "script/scenario/MessageWindow.h"
#include "script/scenario/ScenarioInput.h"
#include "script/scenario/TextPacing.h"
#include "tests/support/script/ScenarioFixture.h"

namespace scripttest::TextPacing_test {
namespace {

using namespace scenario;

using TextPacingTest = ScenarioFixture;

TEST_F(TextPacingTest, SkipTestOrderWithTheCtrlLatch) {
    ScenarioInput& in = Input();
    EXPECT_FALSE(IsSkipHeld());
    in.ctrlDown = true;
    EXPECT_TRUE(IsSkipHeld());
    ctrlSkipDisabled = 1;
    EXPECT_FALSE(IsSkipHeld()) << "a held Ctrl does not count while latched";
    EXPECT_EQ(ctrlSkipDisabled, 1);
    in.ctrlDown = false;
    EXPECT_FALSE(IsSkipHeld());
    EXPECT_EQ(ctrlSkipDisabled, 0) << "released once";
    in.ctrlDown = true;
    EXPECT_TRUE(IsSkipHeld());
    cancelLoadSkip = 1;
    EXPECT_FALSE(IsSkipHeld());
    cancelLoadSkip = 0;
    in.mainWindowActive = false;
    EXPECT_FALSE(IsSkipHeld());
    skipMode = 1;
    EXPECT_TRUE(IsSkipHeld()) << "skip mode does not need the window";
    skipForbidden = 1;
    EXPECT_FALSE(IsSkipHeld());
    skipForbidden = 0;
    in.otherWindowActive = true;
    g_settings.pauseInactive = 1;
    EXPECT_FALSE(IsSkipHeld());
    g_settings.pauseInactive = 0;
    skipMode = 0;
    in.ctrlDown = false;
    in.pad[2] = 0x80;
    EXPECT_TRUE(IsSkipHeld()) << "pad button 2 held";
    in.pad[2] = 0;
    SetKeyBindings([](int n) { return n == 6 ? 'S' : 0; });
    in.keys['S'] = 0x80;
    EXPECT_TRUE(IsSkipHeld());
    in.previousKeys['S'] = 0x80;
    EXPECT_FALSE(IsSkipHeld()) << "the skip key counts when pressed";
    SetKeyBindings({});
}

TEST_F(TextPacingTest, RevealIsGradualBelowSpeedTwelveUnlessTheOverrideIsZero) {
    g_settings.textSpeed = 12;
    EXPECT_FALSE(IsTextRevealGradual());
    g_settings.textSpeed = 30;
    EXPECT_FALSE(IsTextRevealGradual()) << "speeds above 12 count as 12";
    g_settings.textSpeed = 8;
    EXPECT_TRUE(IsTextRevealGradual());
    EXPECT_DOUBLE_EQ(RevealInterval(), 0.015);
    textDrawTime = 0;
    EXPECT_FALSE(IsTextRevealGradual());
    textDrawTime = 0.5;
    EXPECT_DOUBLE_EQ(RevealInterval(), 0.5);
}

TEST_F(TextPacingTest, TheTextEndWithAndWithoutAShift) {
    textCursor = POINT{300, 40};
    EXPECT_EQ(GetTextEndPosition().x, 300);
    EXPECT_EQ(GetTextEndPosition().y, 40);
    // F = 25: q1 = 12, P = trunc(12^0.001 * -12483.65) = -12514, c2 = -27, Q = -12, R = 12.
    textDrawPoint = POINT{100, 50};
    POINT p = GetTextEndPosition();
    EXPECT_EQ(p.x, 300 + 100 - 0 - (-12 + 12514 - 12500));
    EXPECT_EQ(p.y, 40 + 50 - 0 - (12 + 12514 - 12 - 12500));
}

TEST_F(TextPacingTest, AQuickOnOffOfTheAutomaticModeEndsInStandard) {
    auto data = std::make_shared<FakeSpriteData>();
    data->animations = {"STANDARD", "AUTO_BEGIN", "AUTO", "AUTO_END", "SKIP_BEGIN", "SKIP", "SKIP_END"};
    sprites.files[u"pelo"] = data;
    ASSERT_TRUE(CreateEnterCursor());
    auto* pelo = dynamic_cast<FakeSprite*>(enterCursor.get());
    ASSERT_NE(pelo, nullptr);
    EXPECT_EQ(enterCursorFlags, 0u) << "making the sprite removes the old cursor with its flags";
    autoMode = 1;
    UpdateModeIndicator();
    EXPECT_EQ(pelo->current, "AUTO_BEGIN");
    autoMode = 0; // switched off while the beginning still plays
    pelo->Step();
    EXPECT_EQ(pelo->current, "AUTO_END");
    pelo->EndAnimation();
    EXPECT_EQ(pelo->current, "STANDARD");
    pelo->Step();
    EXPECT_EQ(pelo->current, "STANDARD");
    skipActive = 1;
    UpdateModeIndicator();
    EXPECT_EQ(pelo->current, "SKIP_BEGIN");
    pelo->EndAnimation();
    EXPECT_EQ(pelo->current, "SKIP");
    SetEnterCursorVisible(false);
    EXPECT_FALSE(pelo->visible);
    EXPECT_EQ(enterCursorFlags & 2u, 0u);
}

TEST_F(TextPacingTest, WithoutAPeloSpriteTheCursorIsTheGlyph) {
    EXPECT_TRUE(CreateEnterCursor());
    EXPECT_EQ(enterCursor, nullptr);
    EXPECT_EQ(enterCursorFlags, 3u);
    SetEnterCursorVisible(false);
    EXPECT_EQ(enterCursorFlags, 1u);
}

} // namespace
} // namespace scripttest::TextPacing_test
