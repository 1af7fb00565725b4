// The message tab: the speed sample, the automatic-advance rows, the window's density, the option boxes and
// what the page writes, the reset, and the stored message font with its dialog's choices.
#include "app/Settings.h"
#include "launcher/settings/MessagePage.h"
#include "qlib/FontDesc.h"
#include "qlib/LocalText.h"
#include "qlib/RegistrySettings.h"
#include "script/scenario/MessageWindow.h"
#include "tests/launcher/SheetFixture.h"

namespace MessagePage_test {

namespace {

using launcher::MessageSample;
using testsupport::SheetTest;

class MessagePageTest : public SheetTest {
  protected:
    void OnPage(std::function<void(HWND page)> act) {
        RunSheet(41013, [&](HWND, HWND page) { act(page); });
    }
    static std::u16string Sample() {
        return INTERNATIONAL::system_text.get(INTERNATIONAL::SYSTEM_MESSAGE_SAMPLE);
    }
};

TEST(MessageSampleTest, GrowsOneGraphemePerIntervalAndStartsAgainAfterHalfASecond) {
    MessageSample sample;
    // Speed 12 shows the whole text at the first tick.
    EXPECT_EQ(sample.Advance(0.01, launcher::SampleSecondsPerCharacter(12), 15), 15);
    EXPECT_EQ(launcher::SampleSecondsPerCharacter(99), 0.0);
    // Speed 0: one grapheme each 0.115 s in 10 ms ticks, complete at 1.725 s, again from none 0.5 s later.
    sample.Reset();
    const double step = launcher::SampleSecondsPerCharacter(0);
    EXPECT_EQ(step, 0.115);
    int ticks = 0, completeAt = -1, restartAt = -1;
    for (; ticks < 300 && restartAt < 0; ++ticks) {
        const int shown = sample.Advance(0.01, step, 15);
        if (shown == 15 && completeAt < 0)
            completeAt = ticks + 1;
        if (completeAt >= 0 && shown == 0)
            restartAt = ticks + 1;
        if (ticks + 1 == 12) {
            EXPECT_EQ(shown, 1);
        }
    }
    EXPECT_NEAR(completeAt * 0.01, 1.725, 0.011);
    EXPECT_NEAR((restartAt - completeAt) * 0.01, 0.5, 0.011);
}

TEST(MessageSampleTest, AutomaticAdvanceRowOfAUnit) {
    const std::pair<int, int> cases[] = {{60, 2}, {90, 1}, {5, 2}, {1000, 0}, {10, 4}, {35, 3}};
    for (const auto& [unit, row] : cases)
        EXPECT_EQ(launcher::FindAutoSpeedIndex(unit), row) << unit;
}

TEST(MessageSampleTest, TheFontDialogOffersNoSlantedOrVerticalFaces) {
    EXPECT_TRUE(launcher::MessageFontFaceAllowed("Noto Sans CJK JP", false));
    EXPECT_FALSE(launcher::MessageFontFaceAllowed("Noto Sans CJK JP", true));
    EXPECT_FALSE(launcher::MessageFontFaceAllowed("@Noto Sans CJK JP", false));
    EXPECT_FALSE(launcher::MessageFontFaceAllowed("", false));
}

TEST_F(MessagePageTest, SampleAtTheFastestSpeedShowsAtOnce) {
    g_settings.textSpeed = 12;
    std::u16string shown;
    OnPage([&](HWND page) { shown = testsupport::ItemText(page, 1255); });
    EXPECT_EQ(shown, Sample());
    g_settings.textSpeed = 0;
    OnPage([&](HWND page) { shown = testsupport::ItemText(page, 1255); });
    EXPECT_EQ(shown, u"");
}

TEST_F(MessagePageTest, DensityZeroMakesTheWindowClearAndKeepsItsWhite) {
    OnPage([](HWND page) { EXPECT_TRUE(DialogSlide(GetDlgItem(page, 1325), 0)); });
    EXPECT_EQ(g_settings.wndColor, 0x00FFFFFFu);
    EXPECT_EQ(Setting(u"WndColor"), 0x00FFFFFFu);
    int32_t hsv[4] = {};
    ASSERT_TRUE(RegReadValue(u"main", u"WndColorHSV", hsv, sizeof hsv));
    EXPECT_EQ(std::vector<int32_t>(hsv, hsv + 4), (std::vector<int32_t>{0, 0, 255, 0}));
    // Typed into its edit, the density follows as well.
    OnPage([](HWND page) { EXPECT_TRUE(DialogType(GetDlgItem(page, 1251), u"300")); });
    EXPECT_EQ(g_settings.wndColor, 0xFFFFFFFFu);
}

TEST_F(MessagePageTest, SlidersSetSpeedsAndBoxesApplyWhenThePageGoes) {
    std::u16string label;
    OnPage([&](HWND page) {
        EXPECT_TRUE(DialogSlide(GetDlgItem(page, 1253), 3));
        EXPECT_TRUE(DialogSlide(GetDlgItem(page, 1260), 4));
        label = testsupport::ItemText(page, 1259);
        EXPECT_TRUE(DialogClick(GetDlgItem(page, 1257)));
        EXPECT_TRUE(DialogClick(GetDlgItem(page, 1262)));
        // The boxes reach the running values only when the page goes.
        EXPECT_EQ(g_settings.msgSkipUnseen, 0u);
    });
    EXPECT_EQ(g_settings.textSpeed, 3u);
    EXPECT_EQ(g_settings.msgAutoUnit, 10u);
    EXPECT_EQ(g_settings.msgAutoInterval, 300u);
    EXPECT_EQ(label, u"速度(超速)");
    EXPECT_EQ(g_settings.msgSkipUnseen, 1u);
    EXPECT_EQ(g_settings.msgUseRuby, 0u);
    EXPECT_EQ(Setting(u"TextSpeed"), 3u);
    EXPECT_EQ(Setting(u"MsgAutoUnit"), 10u);
    EXPECT_EQ(Setting(u"MsgAutoInterval"), 300u);
    EXPECT_EQ(Setting(u"MsgSkipUnseen"), 1u);
    EXPECT_EQ(Setting(u"MsgUseRuby"), 0u);
}

TEST_F(MessagePageTest, AnUntouchedPageWritesNothingAndResetDeletesEverything) {
    const char16_t* names[] = {
        u"MsgSkipUnseen",   u"MsgSkipLowCancel", u"MsgUseRuby",           u"TextSpeed",
        u"MsgAutoInterval", u"MsgAutoUnit",      u"MsgAutoNoVoiceToSkip", u"MsgAlreadyColor",
        u"MsgBtnAutoHide",  u"WndColor",         u"WndColorHSV",          u"MessageFont"};
    OnPage([](HWND) {});
    for (const char16_t* name : names)
        EXPECT_FALSE(RegValueExists(u"main", name));
    g_settings.textSpeed = 2;
    g_settings.msgBtnAutoHide = 1;
    g_settings.wndHsv[3] = 40;
    LOGFONTW font = INTERNATIONAL::message_font().records[0].logfont;
    font.lfWeight = 900;
    launcher::ApplyChosenMessageFont(font);
    ASSERT_TRUE(RegValueExists(u"main", u"MessageFont"));
    OnPage([](HWND page) { EXPECT_TRUE(DialogClick(GetDlgItem(page, 1265))); });
    ASSERT_EQ(boxes.size(), 1u);
    for (const char16_t* name : names)
        EXPECT_FALSE(RegValueExists(u"main", name));
    EXPECT_EQ(g_settings.textSpeed, 8u);
    EXPECT_EQ(g_settings.msgBtnAutoHide, 0u);
    EXPECT_EQ(g_settings.wndColor, 0x99FFFFFFu);
    EXPECT_EQ(scenario::MessageFontDescription().logfont.lfWeight,
              INTERNATIONAL::message_font().records[0].logfont.lfWeight);
}

TEST_F(MessagePageTest, ChosenFontIsStoredUnlessItIsTheDefaultAndItsModeFollowsTheWeight) {
    const INTERNATIONAL::font_description& fallback = INTERNATIONAL::message_font().records[0];
    LOGFONTW font = fallback.logfont;
    font.lfItalic = 1;
    launcher::ApplyChosenMessageFont(font);
    EXPECT_FALSE(RegValueExists(u"main", u"MessageFont"));
    font.lfWeight = fallback.logfont.lfWeight == 700 ? 400 : 700;
    launcher::ApplyChosenMessageFont(font);
    LOGFONTW stored{};
    DWORD size = 0;
    ASSERT_TRUE(RegReadValue(u"main", u"MessageFont", &stored, sizeof stored, &size));
    EXPECT_EQ(size, 92u);
    EXPECT_EQ(stored.lfItalic, 0);
    EXPECT_EQ(scenario::MessageFontDescription().flags, 3u);
    EXPECT_EQ(scenario::MessageFontDescription().logfont.lfWeight, font.lfWeight);
    EXPECT_EQ(scenario::MessageFontDescription().logfont.lfHeight, 0);
    // Records of another size give the default font.
    for (DWORD bad : {91u, 93u}) {
        std::vector<BYTE> bytes(bad, 0x41);
        RegWriteValue(u"main", u"MessageFont", REG_BINARY, bytes.data(), bad);
        launcher::LoadMessageFont();
        EXPECT_EQ(scenario::MessageFontDescription().logfont.lfWeight, fallback.logfont.lfWeight) << bad;
        EXPECT_EQ(scenario::MessageFontDescription().flags, fallback.flags) << bad;
    }
    // A face that fills its 32 units without a zero is read as 31 of them.
    LOGFONTW unterminated = fallback.logfont;
    std::fill(std::begin(unterminated.lfFaceName), std::end(unterminated.lfFaceName), u'A');
    RegWriteValue(u"main", u"MessageFont", REG_BINARY, &unterminated, sizeof unterminated);
    launcher::LoadMessageFont();
    EXPECT_EQ(std::u16string(scenario::MessageFontDescription().logfont.lfFaceName),
              std::u16string(31, u'A'));
}

} // namespace

} // namespace MessagePage_test
