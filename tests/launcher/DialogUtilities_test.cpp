// Hint balloons, pages moved out of their tab control, drop-down widths and the colour conversion.
#include "app/Settings.h"
#include "launcher/DialogUtilities.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/dialog/DialogTemplate.h"
#include "tests/launcher/LauncherFixture.h"

#include <chrono>

namespace DialogUtilities_test {

namespace {

const DialogTemplate kHost{"host",
                           WS_POPUP | WS_CAPTION,
                           0,
                           0,
                           200,
                           120,
                           {},
                           {
                               {1, WC_BUTTONW, WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 50, 14, {u"OK", u"OK"}},
                               {2, WC_COMBOBOXW, WS_VISIBLE | CBS_DROPDOWNLIST, 10, 30, 40, 60, {}},
                               {3, WC_TABCONTROLW, WS_VISIBLE, 60, 30, 130, 80, {}},
                           }};
const DialogTemplate kInner{"inner", WS_CHILD | WS_VISIBLE, 6, 16, 100, 50, {}, {}};
constexpr WORD kHostIds[4] = {9101, 0, 0, 0};
constexpr WORD kInnerIds[4] = {9102, 0, 0, 0};

INT_PTR CALLBACK HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_APP) {
        EndDialog(hwnd, (INT_PTR)wParam);
        return TRUE;
    }
    return msg == WM_INITDIALOG;
}

class DialogUtilitiesTest : public testsupport::LauncherTest {
  protected:
    void SetUp() override {
        LauncherTest::SetUp();
        RegisterDialogTemplate(&kHost, kHostIds);
        RegisterDialogTemplate(&kInner, kInnerIds);
        g_settings.balloonEnable = 1;
        g_settings.balloonTime = 40;
    }
    void TearDown() override {
        g_settings.balloonEnable = 1;
        g_settings.balloonTime = 500;
        LauncherTest::TearDown();
    }
    // Runs the host dialog; `step` is called on every turn until it returns true.
    void Run(std::function<bool(HWND, int)> step) {
        driver.onIdle = [&](HWND d, int turn) {
            if (step(d, turn))
                PostMessageW(d, WM_APP, 1, 0);
        };
        DialogBoxParamW(nullptr, MAKEINTRESOURCEW(9101), nullptr, HostProc, 0);
    }
};

TEST(HsvToArgb, ConvertsBySector) {
    struct Case {
        int h, s, v, a;
        uint32_t argb;
    } cases[] = {
        {0, 255, 255, 255, 0xFFFF0000},
        {120, 255, 255, 255, 0xFF00FF00},
        {240, 255, 255, 255, 0xFF0000FF},
        {77, 0, 128, 255, 0xFF808080},
        {360, 255, 255, 255, 0xFFFF0000},
        {300, 255, 255, 255, 0xFFFF00FF},
        // A negative sector takes (v, p, q); a negative hue within sector 0 keeps t's low eight bits.
        {-60, 255, 255, 255, 0xFFFF00FF},
        {-30, 255, 255, 255, 0xFFFF8100},
        {0, 0, 300, 0, 0x002C2C2C},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HsvToArgb({c.h, c.s, c.v, c.a}), c.argb) << c.h << " " << c.s << " " << c.v;
}

TEST_F(DialogUtilitiesTest, HintKeepsItsFirstTextAndShowsAfterTheBalloonTime) {
    HWND button = nullptr, tip = nullptr;
    std::chrono::steady_clock::time_point hovered;
    bool early = false;
    Run([&](HWND d, int turn) {
        button = GetDlgItem(d, 1);
        if (turn == 0) {
            EXPECT_NE(AttachHintText(button, u"first"), nullptr);
            EXPECT_EQ(AttachHintText(button, u"second"), nullptr);
            EXPECT_EQ(AttachHintText(nullptr, u"nothing"), nullptr);
            DialogPointerMove(button, 5, 5);
            hovered = std::chrono::steady_clock::now();
            tip = HintTooltipOf(button);
            EXPECT_NE(tip, nullptr);
            early = TooltipShowing(tip);
            return false;
        }
        if (!TooltipShowing(tip))
            return std::chrono::steady_clock::now() - hovered > std::chrono::seconds(3);
        EXPECT_GE(std::chrono::steady_clock::now() - hovered, std::chrono::milliseconds(35));
        // Moving on within the control keeps the balloon; leaving it takes the balloon away.
        DialogPointerMove(button, 8, 6);
        EXPECT_EQ(HintTooltipOf(button), tip);
        DialogPointerLeave(button);
        EXPECT_EQ(HintTooltipOf(button), nullptr);
        EXPECT_FALSE(IsWindow(tip));
        return true;
    });
    EXPECT_FALSE(early);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(DialogUtilitiesTest, HintNeverShowsWithBalloonsOff) {
    g_settings.balloonEnable = 0;
    Run([&](HWND d, int turn) {
        HWND button = GetDlgItem(d, 1);
        if (turn == 0) {
            AttachHintText(button, u"hint");
            DialogPointerMove(button, 5, 5);
        }
        EXPECT_EQ(HintTooltipOf(button), nullptr);
        return turn > 30;
    });
}

TEST_F(DialogUtilitiesTest, DropDownWidensToItsWidestItemButNeverNarrows) {
    Run([&](HWND d, int) {
        HWND combo = GetDlgItem(d, 2);
        const int box = 70; // 40 dialog units
        EXPECT_EQ(FitComboDropWidth(combo), 0);
        SendMessageW(combo, CB_ADDSTRING, 0, (LPARAM)u"a");
        EXPECT_EQ(FitComboDropWidth(combo), box);
        SendMessageW(combo, CB_ADDSTRING, 0, (LPARAM)u"A much longer item of the list, wider than the box");
        const int fitted = FitComboDropWidth(combo);
        EXPECT_GT(fitted, box + 100);
        EXPECT_EQ(SendMessageW(combo, CB_GETDROPPEDWIDTH, 0, 0), fitted);
        SendMessageW(combo, CB_SETDROPPEDWIDTH, (WPARAM)(fitted + 50), 0);
        EXPECT_EQ(FitComboDropWidth(combo), fitted + 50);
        return true;
    });
}

TEST_F(DialogUtilitiesTest, MovedPageKeepsItsPlaceOnTheScreen) {
    Run([&](HWND d, int) {
        HWND tab = GetDlgItem(d, 3);
        HWND page = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(9102), tab, HostProc, 0);
        RECT before, after;
        GetWindowRect(page, &before);
        EXPECT_EQ(ReparentSettingsPage(page), 0);
        GetWindowRect(page, &after);
        EXPECT_EQ(GetParent(page), d);
        EXPECT_EQ(after.left, before.left);
        EXPECT_EQ(after.top, before.top);
        EXPECT_EQ(after.right, before.right);
        EXPECT_EQ(after.bottom, before.bottom);
        return true;
    });
}

TEST_F(DialogUtilitiesTest, KeptFontIsReleasedWithItsControl) {
    Run([&](HWND d, int) {
        HWND button = GetDlgItem(d, 1);
        HFONT dialogFont = (HFONT)SendMessageW(button, WM_GETFONT, 0, 0);
        FontKeeper keeper;
        LOGFONTW lf{};
        lf.lfWeight = 400;
        std::copy_n(u"DejaVu Sans", 11, lf.lfFaceName);
        HFONT font = SetControlFont(keeper, button, lf, 24);
        EXPECT_NE(font, nullptr);
        if (!font)
            return true;
        EXPECT_EQ((HFONT)SendMessageW(button, WM_GETFONT, 0, 0), font);
        LOGFONTW made{};
        GetObjectW(font, sizeof made, &made);
        EXPECT_EQ(made.lfHeight, 24);
        keeper.Release(button);
        EXPECT_EQ(keeper.FontOf(button), nullptr);
        EXPECT_EQ((HFONT)SendMessageW(button, WM_GETFONT, 0, 0), dialogFont);
        return true;
    });
}

} // namespace

} // namespace DialogUtilities_test
