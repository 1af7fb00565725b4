// The in-game Yes/No boxes of the demo opening answered as a person answers them (Enter, a click, Escape):
// the answer reaches the box and nothing else, the box asks in the game's language, and a save made through
// it keeps the picture of the scene without the box.
#include "app/Cursor.h"
#include "app/MainLoop.h"
#include "app/ShellServices.h"
#include "app/WndProc.h"
#include "data/SaveSlots.h"
#include "menus/SystemMenu.h"
#include "qlib/SystemTextIds.h"
#include "script/scenario/MessageFrame.h"
#include "script/scenario/MessageWindow.h"
#include "tests/program/DemoRun.h"
#include "tests/support/platform/SdlEvents.h"

#include <algorithm>

namespace OpeningBoxes_window_test {

namespace {

using namespace demorun;
using OpeningBoxesTest = DemoGameTest;

menus::messagebox_t* OpenBox() {
    menus::toplevel_t* top = menus::toplevel_t::get();
    if (!top)
        return nullptr;
    for (auto it = top->menus().rbegin(); it != top->menus().rend(); ++it)
        if (auto* box = dynamic_cast<menus::messagebox_t*>(it->get()); box && !box->closed())
            return box;
    return nullptr;
}

uint64_t QuickSaveTime() {
    quillon::data::LoadSlotCache(true);
    return quillon::data::slot_cache_entry(0).valid ? quillon::data::slot_cache_entry(0).time : 0;
}

fs::path Native(const std::u16string& p) {
    std::string s(p.begin(), p.end());
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

// What a box run saw.
struct {
    std::u16string question;
    uint64_t firstSave = 0, secondSave = 0;
    bool boxGone = false, windowShown = false;
} g_seen;
std::vector<std::u16string> g_answers;

// The centre of the message frame's QSAVE button.
POINT QuickSaveButton() {
    RECT r{};
    scenario::GetFrameButtonRect(&r, scenario::QSAVE, false);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Steps `at` to `at` + 6: a click on the frame's QSAVE button (the slot is empty: no question), then a second
// one, which asks "Save over this slot?". False once the box is open and settled (the caller's steps go on
// at `at` + 7).
bool QuickSaveTwice(int at) {
    const POINT button = QuickSaveButton();
    switch (g_step - at) {
    case 0:
    case 3:
        if (Settled()) {
            if (g_step == at + 3)
                g_seen.firstSave = QuickSaveTime();
            testsupport::PushMouseMove(button.x, button.y);
            Next();
        }
        return true;
    case 1:
    case 4:
        if (Settled()) {
            testsupport::PushMouseButton(button.x, button.y, true);
            Next();
        }
        return true;
    case 2:
    case 5:
        testsupport::PushMouseButton(button.x, button.y, false);
        Next();
        return true;
    case 6:
        if (OpenBox() && Settled()) {
            if (CMenu* m = OpenBox()->menu(); m && !m->items.empty())
                g_seen.question = m->items[0].text;
            Next();
        }
        return true;
    default:
        return false;
    }
}

// After an answer: whether the box went and the slot was written again. The save is a request that the
// script takes up when it is free, so the run waits for the slot's new time (a Yes that saves nothing stalls
// the run) as well as for frames enough to show a page turn that the answer must not cause.
void AfterAnswer() {
    if (g_frame.drawCount < g_frameAtStep + 30)
        return;
    g_seen.secondSave = QuickSaveTime();
    if (g_seen.secondSave <= g_seen.firstSave)
        return;
    g_seen.boxGone = OpenBox() == nullptr;
    CloseNow();
}

// Page 4, the overwrite box asked by the frame's QSAVE button: Up to "Yes", then Enter.
void EnterTick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    const std::string log = LogText();
    CloseAtTickLimit(1200);
    if (StepToPageFour(log) || QuickSaveTwice(14))
        return;
    switch (g_step) {
    case 21:
    case 22:
        if (Settled()) {
            PushKey(SDL_SCANCODE_UP, SDLK_UP, g_step == 21);
            Next();
        }
        break;
    case 23:
    case 24:
        if (Settled()) {
            PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, g_step == 23);
            Next();
        }
        break;
    default:
        AfterAnswer();
        break;
    }
}

TEST_F(OpeningBoxesTest, EnterOnYesSavesOverTheSlotAndThePageStays) {
    g_seen = {};
    RunStepped(&EnterTick);
    const std::string log = LogText();
    EXPECT_EQ(g_seen.question, u"Save over this slot?") << "the question in the game's language";
    EXPECT_TRUE(g_seen.boxGone);
    EXPECT_NE(g_seen.firstSave, 0u);
    EXPECT_GT(g_seen.secondSave, g_seen.firstSave) << "Yes saved over the slot";
    EXPECT_EQ(log.find("[demo] page 5"), std::string::npos) << "Enter answered the box only\n" << log;

    // The slot's thumbnail is the scene as it stood before the box: the room's wall where the box stood.
    uint32_t w = 0, h = 0;
    const std::vector<uint32_t> thumb = Pixels(Native(quillon::data::SlotFilePath(0, u".bmp")), &w, &h);
    ASSERT_EQ(w, 256u);
    ASSERT_GE(h, 144u);
    int boxPixels = 0;
    for (uint32_t y = 50; y < 94; ++y)
        for (uint32_t x = 96; x < 160; ++x)
            boxPixels += !Near(thumb[(size_t)y * w + x], kRoomWall, 12);
    EXPECT_EQ(boxPixels, 0) << "the thumbnail shows the box";
}

// Page 4, the overwrite box: a click on "Yes" (the quick save through the frame's button, which page 5, the
// operation guide's page without a message window, does not show).
void ClickTick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    const std::string log = LogText();
    CloseAtTickLimit(1200);
    if (StepToPageFour(log))
        return;
    switch (g_step) {
    case 14:
    case 15:
    case 16:
        if (SettledAfter(log, "[demo] page 4"))
            Next();
        return;
    default:
        break;
    }
    if (QuickSaveTwice(17))
        return;
    static RECT yes{};
    switch (g_step) {
    case 24:
        // The box glides the pointer to its chosen row as it opens; a person's hand moves it only after that
        // glide (a lone jump of the pointer in the middle of it counts as a stray, and the glide goes on).
        if (menus::messagebox_t* box = OpenBox();
            g_cursor.target.x < 0 && box && box->menu() && box->menu()->GetItemRect(&yes, 1)) {
            testsupport::PushMouseMove((yes.left + yes.right) / 2, (yes.top + yes.bottom) / 2);
            Next();
        }
        break;
    case 25:
    case 26:
        if (Settled()) {
            testsupport::PushMouseButton((yes.left + yes.right) / 2, (yes.top + yes.bottom) / 2,
                                         g_step == 25);
            Next();
        }
        break;
    default:
        AfterAnswer();
        break;
    }
}

TEST_F(OpeningBoxesTest, AClickOnYesSavesOverTheSlotAndThePageStays) {
    g_seen = {};
    RunStepped(&ClickTick);
    const std::string log = LogText();
    EXPECT_TRUE(g_seen.boxGone);
    EXPECT_GT(g_seen.secondSave, g_seen.firstSave) << "Yes saved over the slot";
    EXPECT_EQ(CountOf(log, "[demo] page 5"), 0u) << "the click answered the box only\n" << log;
}

// Page 1: closing the window asks "Quit the game?"; Escape answers No.
void EscapeTick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    const std::string log = LogText();
    CloseAtTickLimit(900);
    if (StepToPageOne(log))
        return;
    switch (g_step) {
    case 3:
        PostMessageA(GetMainWindow(), WM_CLOSE, 0, 0);
        Next();
        break;
    case 4:
        if (OpenBox() && Settled()) {
            if (CMenu* m = OpenBox()->menu(); m && !m->items.empty()) {
                g_seen.question = m->items[0].text;
                for (size_t i = 1; i < m->items.size(); ++i)
                    g_answers.push_back(m->items[i].text);
            }
            PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
            Next();
        }
        break;
    case 5:
        if (Settled()) {
            PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false);
            Next();
        }
        break;
    default:
        if (g_frame.drawCount >= g_frameAtStep + 30) {
            g_seen.boxGone = OpenBox() == nullptr;
            g_seen.windowShown = scenario::CurrentWindow().state == 2;
            CloseNow();
        }
        break;
    }
}

TEST_F(OpeningBoxesTest, EscapeOnTheQuitQuestionAnswersNoAndTheMessageWindowStays) {
    g_seen = {};
    RunStepped(&EscapeTick);
    EXPECT_EQ(g_seen.question, u"Quit the game?");
    EXPECT_TRUE(g_seen.boxGone);
    EXPECT_TRUE(g_seen.windowShown) << "Escape answered the box only";
}

// The same run in Simplified Chinese: the box asks, and offers its answers, in that language.
class OpeningBoxesInChineseTest : public DemoGameTest {
  protected:
    DWORD Language() const override { return 2052; }
};

TEST_F(OpeningBoxesInChineseTest, TheQuitQuestionAndItsAnswersAreInTheGamesLanguage) {
    g_seen = {};
    g_answers.clear();
    RunStepped(&EscapeTick);
    EXPECT_EQ(g_seen.question, u"要退出游戏吗？");
    EXPECT_EQ(g_answers, (std::vector<std::u16string>{u"是", u"否"}));
    EXPECT_TRUE(g_seen.windowShown);
}

} // namespace

} // namespace OpeningBoxes_window_test
