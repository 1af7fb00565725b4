// The settings sheet in the running demo: F8 opens it over the game on its sound tab, and once it is closed
// the frames run on; a hint balloon that covers the sheet's Close button goes once the pointer leaves its
// control, so a click there closes the sheet; Escape closes an open drop-down list before the sheet.
#include "app/MainLoop.h"
#include "app/WndProc.h"
#include "launcher/DialogUtilities.h"
#include "launcher/settings/SettingsSheet.h"
#include "platform/dialog/dialog.h"
#include "platform/dialog/dialogtest.h"
#include "tests/program/DemoRun.h"
#include "tests/support/platform/XScreen.h"

namespace SettingsSheet_window_test {

namespace {

using namespace demorun;
using SettingsSheetRunTest = DemoGameTest;

struct {
    std::string page;
    int tab = -1;
    unsigned framesAfter = 0;
} g_seen;
unsigned g_closedAt = 0;

// The sheet among the top-level dialogs, or null.
HWND FindSheet() {
    HWND dialogs[16];
    const int n = ListDialogs(dialogs, 16);
    for (int i = 0; i < n; ++i)
        if (DialogName(dialogs[i]) == std::string("sheet"))
            return dialogs[i];
    return nullptr;
}

void SheetTick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    const std::string log = LogText();
    CloseAtTickLimit(600);
    switch (g_step) {
    case 0:
        if (SettledAfter(log, "[demo] top")) {
            PushKey(SDL_SCANCODE_F8, SDLK_F8, true);
            PushKey(SDL_SCANCODE_F8, SDLK_F8, false);
            Next();
        }
        break;
    case 1:
        // The sheet runs its own loop; the timer still ticks in it.
        if (HWND sheet = FindSheet()) {
            g_seen.tab = (int)SendDlgItemMessageW(sheet, 1270, TCM_GETCURSEL, 0, 0);
            g_seen.page = DialogName(launcher::CurrentSettingsPage());
            DialogCloseBox(sheet);
            Next();
        }
        break;
    case 2:
        if (!FindSheet() && !g_pause.dialogBoxMode) {
            g_closedAt = g_frame.drawCount;
            Next();
        }
        break;
    default:
        if (g_frame.drawCount >= g_closedAt + 5) {
            g_seen.framesAfter = g_frame.drawCount - g_closedAt;
            CloseNow();
        }
        break;
    }
}

TEST_F(SettingsSheetRunTest, F8OpensTheSoundTabOverTheGameAndTheFramesRunOnAfterIt) {
    g_seen = {};
    RunStepped(&SheetTick);
    EXPECT_EQ(g_seen.tab, 0);
    EXPECT_EQ(g_seen.page, "sound");
    EXPECT_GE(g_seen.framesAfter, 5u);
}

// The control of the sheet (or of the page inside it) with the id, or null.
HWND FindControl(HWND parent, int id) {
    if (HWND c = GetDlgItem(parent, id))
        return c;
    HWND children[64];
    const int n = std::min(ListChildWindows(parent, children, 64), 64);
    for (int i = 0; i < n; ++i)
        if (HWND c = FindControl(children[i], id))
            return c;
    return nullptr;
}

// A control's middle as a point of the game window's client area (the X pointer helpers take those).
POINT Middle(HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    int gx = 0, gy = 0;
    testsupport::GameWindowOrigin(&gx, &gy);
    return POINT{(r.left + r.right) / 2 - gx, (r.top + r.bottom) / 2 - gy};
}

// F7's page holds the Copy button (1229), whose balloon opens below it over the sheet's Close button (1432).
// The pointer rests on Copy until the balloon shows, then goes straight to Close and clicks.
TEST_F(SettingsSheetRunTest, TheCopyButtonsBalloonGoesWhenThePointerLeavesSoACloseClickThereCloses) {
    HWND copy = nullptr;
    POINT close{};
    bool covered = false, balloonGone = false;
    RunActions({ClickAfter("[demo] top"), WaitFor("[demo] page 1"), Press(SDL_SCANCODE_F7, SDLK_F7),
                When([] { return FindSheet() && !testsupport::ForeignWindows().empty(); }), WaitTicks(5),
                Do([&] {
                    copy = FindControl(FindSheet(), 1229);
                    close = Middle(GetDlgItem(FindSheet(), 1432));
                    const POINT on = Middle(copy);
                    testsupport::ScreenPointer(on.x, on.y);
                }),
                When([&] { return TooltipShowing(HintTooltipOf(copy)) != FALSE; }), WaitTicks(3), Do([&] {
                    // The balloon is a window of its own over the Close button's middle.
                    int gx = 0, gy = 0;
                    testsupport::GameWindowOrigin(&gx, &gy);
                    const std::vector<testsupport::ScreenWindow> windows = testsupport::ForeignWindows();
                    for (size_t i = 1; i < windows.size(); ++i) {
                        const testsupport::ScreenWindow& b = windows[i];
                        covered = covered || (close.x + gx >= b.x && close.x + gx < b.x + b.width &&
                                              close.y + gy >= b.y && close.y + gy < b.y + b.height);
                    }
                    testsupport::ScreenPointer(close.x, close.y);
                }),
                WaitTicks(3), Do([&] {
                    balloonGone = !HintTooltipOf(copy);
                    testsupport::ScreenClick(close.x, close.y, true);
                }),
                WaitTicks(2), Do([&] { testsupport::ScreenClick(close.x, close.y, false); }),
                // The click closes the sheet; a run that stops here fails.
                When([] { return !FindSheet(); }), MenuClosed()},
               600);
    EXPECT_TRUE(covered) << "the balloon was seen over the Close button";
    EXPECT_TRUE(balloonGone);
}

// Escape pressed on the X keyboard, as a person presses it: down, a moment, up.
std::vector<Action> Escape() {
    return {Do([] { testsupport::ScreenKey(0xFF1B, true); }), WaitTicks(2),
            Do([] { testsupport::ScreenKey(0xFF1B, false); })};
}

// The sheet opened by F8 takes the keyboard as it shows, with no window manager to hand it over: Escape
// typed on the X keyboard, with the pointer resting over the sheet, closes it.
TEST_F(SettingsSheetRunTest, EscapeOnTheKeyboardClosesTheSheet) {
    RunActions(Join({{ClickAfter("[demo] top"), WaitFor("[demo] page 1"), Press(SDL_SCANCODE_F8, SDLK_F8),
                      When([] { return FindSheet() && !testsupport::ForeignWindows().empty(); }),
                      WaitTicks(5), Do([] {
                          const POINT close = Middle(GetDlgItem(FindSheet(), 1432));
                          testsupport::ScreenPointer(close.x, close.y - 60);
                      })},
                     Escape(),
                     // The sheet closes; a run that stops here fails.
                     {When([] { return !FindSheet(); }), MenuClosed()}}),
               300);
}

// F7's page holds the drive list (1356). A click opens its list in a window of its own (a window besides the
// sheet: the pointer is then parked off the sheet, so no balloon shows). A release that the X server stamps
// more than half a second after the press, as on a loaded machine, chooses the item under the pointer and
// closes the list again; the click has still given the list the keyboard, and Alt+Down opens it. The first
// Escape closes only the list and the sheet stays; the second closes the sheet.
TEST_F(SettingsSheetRunTest, EscapeClosesAnOpenDropDownListFirstAndTheSheetOnTheSecondPress) {
    size_t sheetOnly = 0;
    bool listOpened = false, sheetStayed = false;
    const auto listShowing = [&] { return testsupport::ForeignWindows().size() > sheetOnly; };
    RunActions(Join({{ClickAfter("[demo] top"), WaitFor("[demo] page 1"), Press(SDL_SCANCODE_F7, SDLK_F7),
                      When([] { return FindSheet() && !testsupport::ForeignWindows().empty(); }),
                      WaitTicks(5), Do([&] {
                          sheetOnly = testsupport::ForeignWindows().size();
                          const POINT drive = Middle(FindControl(FindSheet(), 1356));
                          testsupport::ScreenClick(drive.x, drive.y, true);
                          testsupport::ScreenClick(drive.x, drive.y, false);
                          // The pointer resting there would bring up the list's hint balloon.
                          testsupport::ParkPointer();
                      }),
                      WaitTicks(3), Do([&] {
                          // A late release chose the item under the pointer and closed the list again.
                          if (listShowing())
                              return;
                          testsupport::ScreenKey(0xFFE9, true); // Alt+Down
                          testsupport::ScreenKey(0xFF54, true);
                          testsupport::ScreenKey(0xFF54, false);
                          testsupport::ScreenKey(0xFFE9, false);
                      }),
                      When(listShowing), Do([&] { listOpened = true; })},
                     Escape(),
                     {When([&] { return !listShowing(); }), WaitTicks(3),
                      Do([&] { sheetStayed = FindSheet() != nullptr; })},
                     Escape(),
                     // The sheet closes; a run that stops here fails.
                     {When([] { return !FindSheet(); }), MenuClosed()}}),
               300);
    EXPECT_TRUE(listOpened);
    EXPECT_TRUE(sheetStayed) << "the first Escape closed the sheet with its list";
}

} // namespace

} // namespace SettingsSheet_window_test
