// Dialogs over the running demo, seen on the X display from outside the program: once the settings sheet
// (F8) or the version box (Help > Version) is closed, no window of it stays on the screen, nothing of it
// stays drawn over the game, and a click where it stood reaches the game (it turns the page).
#include "app/MainLoop.h"
#include "platform/dialog/dialog.h"
#include "platform/dialog/dialogtest.h"
#include "tests/program/DemoRun.h"
#include "tests/support/platform/XScreen.h"

namespace ClosedDialogs_window_test {

using namespace demorun;

// The top-level dialog made from a template of this name, or null.
HWND FindDialog(const char* name) {
    HWND dialogs[16];
    const int n = ListDialogs(dialogs, 16);
    for (int i = 0; i < n; ++i)
        if (DialogName(dialogs[i]) == std::string(name))
            return dialogs[i];
    return nullptr;
}

// Pixels of the dialogs' background colour (the toolkit theme's window colour, which neither the demo's
// pictures nor its white text have) within a screen rectangle.
size_t DialogPixels(const testsupport::ScreenWindow& r) {
    int w = 0, h = 0;
    const std::vector<uint32_t> screen = testsupport::ScreenPixels(&w, &h);
    size_t n = 0;
    for (int y = std::max(0, r.y); y < std::min(h, r.y + r.height); ++y)
        for (int x = std::max(0, r.x); x < std::min(w, r.x + r.width); ++x)
            n += screen[(size_t)y * (size_t)w + (size_t)x] == 0xF6F5F4;
    return n;
}

struct DialogCase {
    const char* name;
    const char* dialog; // its template's name
    int closeButton;
    std::vector<Action> (*open)();
};

std::vector<Action> OpenSheet() {
    return {Press(SDL_SCANCODE_F8, SDLK_F8)};
}

// Help is the window menu's last item and Version the last of Help: Up from nothing reaches each.
std::vector<Action> OpenVersionBox() {
    return {OpenWindowMenu(), Press(SDL_SCANCODE_UP, SDLK_UP), Press(SDL_SCANCODE_RETURN, SDLK_RETURN),
            Press(SDL_SCANCODE_UP, SDLK_UP), Press(SDL_SCANCODE_RETURN, SDLK_RETURN)};
}

void PrintTo(const DialogCase& c, std::ostream* os) {
    *os << c.name;
}

class ClosedDialogTest : public DemoGameTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(ClosedDialogTest, LeavesNothingOnTheScreenAndTheGameTakesTheClickWhereItStood) {
    const DialogCase c = GetParam();
    std::vector<testsupport::ScreenWindow> open, left;
    size_t pixelsOpen = 0, pixelsLeft = 0;
    testsupport::ScreenWindow where;
    // A click on the game where the dialog's middle stood (client pixels): on a page, a click anywhere turns
    // it.
    int clickX = 0, clickY = 0;
    auto shown = [&] {
        HWND d = FindDialog(c.dialog);
        open = testsupport::ForeignWindows();
        return d && !open.empty();
    };
    RunActions(
        Join({{ClickAfter("[demo] top"), WaitFor("[demo] page 1")},
              c.open(),
              {When(shown), WaitTicks(5), Do([&] {
                   where = open.front();
                   pixelsOpen = DialogPixels(where);
                   int gx = 0, gy = 0;
                   testsupport::GameWindowOrigin(&gx, &gy);
                   clickX = where.x + where.width / 2 - gx;
                   clickY = where.y + where.height / 2 - gy;
                   DialogClick(GetDlgItem(FindDialog(c.dialog), c.closeButton));
               }),
               WaitUntil([&] { return !FindDialog(c.dialog) && g_pause.dialogBoxMode == 0; }), WaitFrames(10),
               Do([&] {
                   left = testsupport::ForeignWindows();
                   pixelsLeft = DialogPixels(where);
               }),
               Do([&] { testsupport::ScreenClick(clickX, clickY, true); }), WaitFrames(4),
               Do([&] { testsupport::ScreenClick(clickX, clickY, false); }), WaitFor("[demo] page 2")}}));
    EXPECT_GT(pixelsOpen, 1000u) << "the dialog was seen on the screen";
    EXPECT_TRUE(left.empty()) << left.size() << " windows stayed mapped, the first at " << left.front().x
                              << "," << left.front().y;
    EXPECT_EQ(pixelsLeft, 0u) << "the dialog stayed drawn over the game";
}

INSTANTIATE_TEST_SUITE_P(Closed, ClosedDialogTest,
                         ::testing::Values(DialogCase{"SettingsSheet", "sheet", 1432, &OpenSheet},
                                           DialogCase{"VersionBox", "version", IDOK, &OpenVersionBox}),
                         [](const ::testing::TestParamInfo<DialogCase>& info) { return info.param.name; });

} // namespace ClosedDialogs_window_test
