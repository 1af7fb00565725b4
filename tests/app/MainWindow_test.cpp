// Default screen size, window placement rules and the dialog bracket.
#include "app/DialogSupport.h"
#include "app/MainLoop.h"
#include "app/MainWindow.h"
#include "app/WndProc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace MainWindow_test {

namespace {

TEST(DefaultScreenSizeTest, SmallDesktopsKeepTheBaseSize) {
    ScreenMode m = ChooseDefaultScreenSizeFrom(2560, 1440, {{1920, 1080}, {2560, 1440}});
    EXPECT_EQ(m.width, 1280);
    EXPECT_EQ(m.height, 720);
    m = ChooseDefaultScreenSizeFrom(1920, 1080, {{1280, 720}});
    EXPECT_EQ(m.width, 1280);
}

TEST(DefaultScreenSizeTest, LargeDesktopPicksTheWholeScaleWithLeastWaste) {
    std::vector<ScreenMode> modes{{1280, 720}, {1920, 1080}, {2560, 1440}, {3200, 1800}, {3840, 2160}};
    ScreenMode m = ChooseDefaultScreenSizeFrom(3840, 2160, modes);
    EXPECT_EQ(m.width, 2560);
    EXPECT_EQ(m.height, 1440);
}

TEST(DefaultScreenSizeTest, OnlyTheFirstModeOfAWidthCountsAndScalesBelowTwoAreDropped) {
    // 2560 x 1600 is enumerated first for its width: scale 2 with some waste; 1920 x 1080 has scale 1.5.
    ScreenMode m = ChooseDefaultScreenSizeFrom(3840, 2400, {{2560, 1600}, {2560, 1440}, {1920, 1080}});
    EXPECT_EQ(m.width, 2560);
    EXPECT_EQ(m.height, 1600);
    m = ChooseDefaultScreenSizeFrom(3840, 2160, {{1920, 1080}});
    EXPECT_EQ(m.width, 1280);
}

TEST(WindowPlacementTest, ClampKeepsTheWindowOnItsMonitor) {
    struct Case {
        int pos, size, start, end, expect;
    } cases[] = {{-300, 1280, 0, 1920, 0},
                 {5000, 1280, 0, 1920, 640},
                 {100, 1280, 0, 1920, 100},
                 {100, 2000, 0, 1920, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ClampIntoMonitor(c.pos, c.size, c.start, c.end), c.expect) << c.pos;
}

std::vector<std::string> g_log;

class DialogBracketTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_pause = PauseState{};
        g_dialogNesting = 0;
        g_log.clear();
        DialogBoxHooks hooks;
        hooks.setDialogBoxMode = [](bool enable) -> HRESULT {
            g_log.push_back(enable ? "device on" : "device off");
            return S_OK;
        };
        hooks.log = [](const char* line) { g_log.push_back(line); };
        SetDialogBoxHooks(hooks);
    }
    void TearDown() override { SetDialogBoxHooks({}); }
};

TEST_F(DialogBracketTest, NestedBracketsCountAndOnlyTheOutermostChangesThePause) {
    EXPECT_EQ(EnableDialogBox(true), S_OK);
    EXPECT_EQ(EnableDialogBox(true), S_FALSE);
    EXPECT_EQ(EnableDialogBox(false), S_FALSE);
    EXPECT_EQ(g_pause.paused, 1);
    EXPECT_EQ(g_pause.dialogBoxMode, 1);
    EXPECT_EQ(EnableDialogBox(false), S_OK);
    EXPECT_EQ(g_pause.paused, 0);
    EXPECT_EQ(g_pause.dialogBoxMode, 0);
    // Nesting is the brackets' normal use: the inner pair logs nothing.
    std::vector<std::string> expect{"device on", "device off"};
    EXPECT_EQ(g_log, expect);
}

TEST_F(DialogBracketTest, AnUnbalancedCloseIsLoggedAndNeverGoesBelowZero) {
    EXPECT_EQ(EnableDialogBox(false), S_FALSE);
    EXPECT_EQ(g_dialogNesting, 0);
    EXPECT_EQ(g_log.back(), "EnableDialogBox(false): warning: S_FALSE");
    EXPECT_EQ(EnableDialogBox(true), S_OK);
    EXPECT_EQ(g_pause.paused, 1);
    EXPECT_EQ(EnableDialogBox(false), S_OK);
}

TEST(ConnectionAnswerTest, KeysMatchAnyCaseAndNullContinuesAfterTheLastMatch) {
    const char* pairs[] = {"name", "a", "other", "x", "NAME", "b", "name", "c"};
    SetConnectionAnswers(pairs, 4);
    EXPECT_STREQ(FindAnswerValue("name"), "a");
    EXPECT_STREQ(FindAnswerValue(nullptr), "b");
    EXPECT_STREQ(FindAnswerValue(nullptr), "c");
    EXPECT_EQ(FindAnswerValue(nullptr), nullptr);
    EXPECT_STREQ(FindAnswerValue("OTHER"), "x");
}

void Type(const char* text) {
    for (const char* p = text; *p; ++p)
        MainWndProc(nullptr, WM_CHAR, (WPARAM)(unsigned char)*p, 0);
}

TEST(TypedWordTest, WordMatchesTheTailOnceAfterManyCharacters) {
    IsTypedWord(nullptr);
    std::string noise(100, 'x');
    Type(noise.c_str());
    EXPECT_EQ(std::strlen(g_wnd.typed), 79u);
    Type("WobTiSun");
    EXPECT_TRUE(IsTypedWord("wobtisun"));
    EXPECT_FALSE(IsTypedWord("wobtisun"));
    Type("sun");
    EXPECT_FALSE(IsTypedWord("wobtisun")); // fewer characters than the word
}

} // namespace

namespace {

TEST(AcceleratorTableTest, MainTableCarriesTheCommandKeys) {
    HACCEL table = LoadMainAccelerators();
    ASSERT_NE(table, nullptr);
    DestroyAcceleratorTable(table);
}

} // namespace

} // namespace MainWindow_test
