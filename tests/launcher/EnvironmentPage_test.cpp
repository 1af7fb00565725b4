// The system environment tab: the clock and driver-version texts, a machine without a sound device, a drive
// number out of range, the detail view with the log's text toggled back to the summary.
#include "app/DirectSound.h"
#include "launcher/settings/EnvironmentPage.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/win32/wstring.h"
#include "qlib/log.h"
#include "tests/launcher/SheetFixture.h"

namespace EnvironmentPage_test {

namespace {

using testsupport::SheetTest;

TEST(EnvironmentTextTest, ClockAndDriverVersion) {
    const std::pair<uint32_t, const char*> clocks[] = {
        {250000, "2.50GHz"}, {99999, "999.99MHz"}, {100000, "1.00GHz"}, {0, "0.00MHz"}, {360012, "3.60GHz"}};
    for (const auto& [clock, text] : clocks)
        EXPECT_EQ(launcher::FormatProcessorClock(clock), text) << clock;
    EXPECT_EQ(launcher::FormatDriverVersion(0, 0), "0.00.00.0000");
    EXPECT_EQ(launcher::FormatDriverVersion(0x001F0005, 0x00030042), "31.05.03.0066");
}

class EnvironmentPageTest : public SheetTest {
  protected:
    void OnPage(std::function<void(HWND page)> act) {
        RunSheet(41011, [&](HWND, HWND page) { act(page); });
    }
};

TEST_F(EnvironmentPageTest, WithoutASoundDeviceTheSoundFieldsShowNothing) {
    g_SoundDevices.clear();
    std::u16string name = u"x", version;
    OnPage([&](HWND page) {
        name = testsupport::ItemText(page, 1226);
        version = testsupport::ItemText(page, 1227);
    });
    EXPECT_EQ(name, u"");
    EXPECT_EQ(version, u"0.00.00.0000");
}

TEST_F(EnvironmentPageTest, ADriveNumberOutOfRangeEmptiesTheDriveFields) {
    OnPage([](HWND page) {
        HWND list = GetDlgItem(page, 1356);
        ASSERT_GT(SendMessageW(list, CB_GETCOUNT, 0, 0), 0);
        // A drive is shown at first.
        EXPECT_NE(testsupport::ItemText(page, 1223), u"");
        const LRESULT at = SendMessageW(list, CB_ADDSTRING, 0, (LPARAM)u" ?: ");
        SendMessageW(list, CB_SETITEMDATA, (WPARAM)at, 26);
        EXPECT_TRUE(DialogSelect(list, (int)at));
        for (int id : {1221, 1222, 1223})
            EXPECT_EQ(testsupport::ItemText(page, id), u"") << id;
    });
}

TEST_F(EnvironmentPageTest, DetailViewShowsTheLogAndTogglingBackRestoresTheSummary) {
    const std::u16string log = u"\uFEFF[Information]\r\nCPU line\r\n";
    const auto file = home.write("game.log", std::string((const char*)log.data(), log.size() * 2));
    quillon::LOG::SetLogFileNameForTesting(Utf8ToUtf16(file.string()).c_str());
    OnPage([](HWND page) {
        const int ids[] = {1217, 1220, 1218, 1219, 1356, 1221, 1222, 1223, 1224, 1225, 1226, 1227, 1230};
        auto state = [&] {
            std::vector<std::pair<bool, bool>> s;
            for (int id : ids)
                s.emplace_back(IsWindowVisible(GetDlgItem(page, id)) != 0,
                               IsWindowEnabled(GetDlgItem(page, id)) != 0);
            return s;
        };
        const auto before = state();
        EXPECT_FALSE(before.back().first);
        HWND view = GetDlgItem(page, 1230);
        const LONG_PTR ownProc = GetWindowLongPtrW(view, GWLP_WNDPROC);
        ASSERT_TRUE(DialogClick(GetDlgItem(page, 1228)));
        const auto detail = state();
        EXPECT_TRUE(detail.back().first);
        EXPECT_FALSE(detail.front().first);
        // Shown, the view repaints whole on every paint request and still answers as an edit.
        EXPECT_EQ(GetWindowLongPtrW(view, GWLP_WNDPROC), (LONG_PTR)launcher::RepaintOnPaint);
        EXPECT_EQ(GetWindowLongPtrW(view, GWLP_USERDATA), ownProc);
        EXPECT_FALSE(testsupport::ItemText(page, 1230).empty());
        // The log as written so far (the test's own lines follow the ones it began with).
        EXPECT_EQ(testsupport::ItemText(page, 1230).rfind(u"[Information]\r\nCPU line\r\n", 0), 0u);
        ASSERT_TRUE(DialogClick(GetDlgItem(page, 1228)));
        EXPECT_EQ(state(), before);
        EXPECT_EQ(GetWindowLongPtrW(view, GWLP_WNDPROC), ownProc);
    });
    quillon::LOG::SetLogFileNameForTesting(nullptr);
}

// The detail view asks for light grey on dark grey; the other controls keep the theme's colours.
TEST_F(EnvironmentPageTest, TheDetailViewIsLightGreyOnDarkGrey) {
    OnPage([](HWND page) {
        HWND view = GetDlgItem(page, 1230);
        HDC dc = GetDC(view);
        for (UINT msg : {WM_CTLCOLORSTATIC, WM_CTLCOLOREDIT}) {
            const auto brush = (HBRUSH)SendMessageW(page, msg, (WPARAM)dc, (LPARAM)view);
            LOGBRUSH lb{};
            ASSERT_EQ(GetObjectW(brush, sizeof lb, &lb), (int)sizeof lb);
            EXPECT_EQ(lb.lbColor, RGB(30, 30, 30));
            EXPECT_EQ(GetTextColor(dc), RGB(200, 200, 200));
            EXPECT_EQ(GetBkColor(dc), RGB(30, 30, 30));
            EXPECT_EQ(GetBkMode(dc), OPAQUE);
        }
        EXPECT_EQ(SendMessageW(page, WM_CTLCOLORSTATIC, (WPARAM)dc, (LPARAM)GetDlgItem(page, 1217)), 0);
        ReleaseDC(view, dc);
    });
}

} // namespace

} // namespace EnvironmentPage_test
