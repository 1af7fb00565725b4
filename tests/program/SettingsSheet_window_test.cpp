// The settings sheet in the running demo: F8 opens it over the game on its sound tab, and once it is closed
// the frames run on.
#include "app/MainLoop.h"
#include "app/WndProc.h"
#include "launcher/settings/SettingsSheet.h"
#include "platform/dialog/dialog.h"
#include "platform/dialog/dialogtest.h"
#include "tests/program/DemoRun.h"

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

} // namespace

} // namespace SettingsSheet_window_test
