// The demo opening's keys, menus and texts as a person meets them: the page arrow goes with the message
// window, a quick Shift+I chord toggles the frame-rate overlay, the window's menu draws over that overlay, a
// capture format chosen in the View menu applies to the next screenshot, and the backlog names a chosen
// answer in the game's language.
#include "app/MainLoop.h"
#include "app/WndProc.h"
#include "script/scenario/ScenarioState.h"
#include "script/scenario/TextPacing.h"
#include "tests/program/DemoRun.h"
#include "tests/support/platform/SdlEvents.h"

namespace OpeningKeys_window_test {

namespace {

using namespace demorun;
using OpeningKeysTest = DemoGameTest;

// The page arrow's place at the message frame's point 0, and whether the arrow shows there.
bool ArrowShown(const std::vector<uint32_t>& shot) {
    int bright = 0;
    for (int y = 658; y < 670; ++y)
        for (int x = 1172; x < 1188; ++x)
            bright += Bright(shot[(size_t)y * 1280 + x]);
    return bright > 20;
}

// What the runs saw.
struct {
    std::vector<bool> arrowFlag;
    int32_t overlay = 0;
    bool menuOpen = false;
} g_seen;

// Shift and the key pressed, then both let go, all before the program reads its queue again.
void PushQuickShiftChord(SDL_Scancode code, SDL_Keycode sym) {
    testsupport::PushKey(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, true, KMOD_LSHIFT);
    testsupport::PushKey(code, sym, true, KMOD_LSHIFT);
    testsupport::PushKey(code, sym, false, KMOD_LSHIFT);
    testsupport::PushKey(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, false);
}

void RememberArrowAndShoot() {
    g_seen.arrowFlag.push_back((scenario::enterCursorFlags & 2) != 0);
    Shot();
}

// Page 1: a screenshot with the page, Escape hides the window, Escape shows it, a right click hides it again;
// a screenshot after each.
void ArrowTick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    const std::string log = LogText();
    CloseAtTickLimit(900);
    if (StepToPageOne(log))
        return;
    switch (g_step) {
    case 3:
        RememberArrowAndShoot();
        Next();
        break;
    case 4:
    case 7:
        if (Settled()) {
            PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
            PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false);
            Next();
        }
        break;
    case 10:
        if (Settled()) {
            testsupport::PushMouseButton(640, 360, true, SDL_BUTTON_RIGHT);
            Next();
        }
        break;
    case 11:
        testsupport::PushMouseButton(640, 360, false, SDL_BUTTON_RIGHT);
        Next();
        break;
    case 5:
    case 8:
    case 12:
        // The window fades in 0.2 s at most; a few more frames.
        if (g_frame.drawCount >= g_frameAtStep + 30) {
            RememberArrowAndShoot();
            Next();
        }
        break;
    case 6:
    case 9:
        Next();
        break;
    default:
        if (Settled())
            CloseNow();
        break;
    }
}

TEST_F(OpeningKeysTest, ThePageArrowGoesWithTheMessageWindow) {
    g_seen = {};
    RunStepped(&ArrowTick);
    const std::vector<fs::path> shots = Screenshots();
    ASSERT_EQ(shots.size(), 4u) << LogText();
    const bool expected[] = {true, false, true, false}; // page, Escape, Escape, right click
    for (size_t i = 0; i < shots.size(); ++i) {
        uint32_t w = 0, h = 0;
        const std::vector<uint32_t> shot = Pixels(shots[i], &w, &h);
        ASSERT_EQ(shot.size(), 1280u * 720u);
        EXPECT_EQ(ArrowShown(shot), expected[i]) << "screenshot " << i;
        EXPECT_EQ(g_seen.arrowFlag[i], expected[i]) << "screenshot " << i;
    }
}

// The title page: Shift+I pressed and let go, Shift included, before the next frame runs.
void ChordTick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    const std::string log = LogText();
    CloseAtTickLimit(600);
    switch (g_step) {
    case 0:
        if (SettledAfter(log, "[demo] top")) {
            PushQuickShiftChord(SDL_SCANCODE_I, SDLK_i);
            Next();
        }
        break;
    default:
        if (Settled()) {
            g_seen.overlay = g_wnd.frameRateOverlay;
            CloseNow();
        }
        break;
    }
}

TEST_F(OpeningKeysTest, AQuickShiftIChordTogglesTheFrameRateOverlay) {
    g_seen = {};
    RunStepped(&ChordTick);
    EXPECT_EQ(g_seen.overlay, 1);
}

// The frame-rate overlay on, the window's menu opened by Shift+F10 over it; a screenshot while it is open,
// then Escape closes it.
void MenuTick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    const std::string log = LogText();
    CloseAtTickLimit(600);
    switch (g_step) {
    case 0:
        if (SettledAfter(log, "[demo] top")) {
            PostMessageA(GetMainWindow(), WM_COMMAND, 41016, 0); // View > Frame rate
            Next();
        }
        break;
    case 1:
        if (Settled()) {
            PushQuickShiftChord(SDL_SCANCODE_F10, SDLK_F10);
            Next();
        }
        break;
    case 2:
        // The menu runs its own loop, drawing frames; the timer still ticks in it.
        if (g_pause.dialogBoxMode) {
            g_seen.menuOpen = true;
            Next();
        }
        break;
    case 3:
        if (g_frame.drawCount >= g_frameAtStep + 5) {
            Shot();
            Next();
        }
        break;
    case 4:
        if (!Screenshots().empty()) {
            testsupport::PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
            testsupport::PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false);
            Next();
        }
        break;
    default:
        if (!g_pause.dialogBoxMode && Settled())
            CloseNow();
        break;
    }
}

TEST_F(OpeningKeysTest, TheWindowMenuDrawsOverTheFrameRateOverlay) {
    g_seen = {};
    RunStepped(&MenuTick);
    ASSERT_TRUE(g_seen.menuOpen);
    const std::vector<fs::path> shots = Screenshots();
    ASSERT_EQ(shots.size(), 1u);
    uint32_t w = 0, h = 0;
    const std::vector<uint32_t> shot = Pixels(shots[0], &w, &h);
    ASSERT_EQ(shot.size(), 1280u * 720u);
    // The menu's first rows at the client's top-left corner, where the overlay's green text starts.
    int green = 0, menu = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 110; ++x) {
            const uint32_t p = shot[(size_t)y * 1280 + x];
            green += ((p >> 8) & 0xFF) > 200 && ((p >> 16) & 0xFF) < 100 && (p & 0xFF) < 100;
            menu += Near(p, 0x202028, 2);
        }
    EXPECT_GT(menu, 500) << "the menu's background";
    EXPECT_EQ(green, 0) << "the overlay's text over the menu";
}

// View > Capture format > BMP, then F12.
void CaptureTick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    const std::string log = LogText();
    CloseAtTickLimit(600);
    switch (g_step) {
    case 0:
        if (SettledAfter(log, "[demo] top")) {
            PostMessageA(GetMainWindow(), WM_COMMAND, 41009, 0);
            Next();
        }
        break;
    case 1:
        if (Settled()) {
            testsupport::PushKey(SDL_SCANCODE_F12, SDLK_F12, true);
            testsupport::PushKey(SDL_SCANCODE_F12, SDLK_F12, false);
            Next();
        }
        break;
    default:
        if (!Screenshots().empty() && Settled())
            CloseNow();
        break;
    }
}

TEST_F(OpeningKeysTest, ACaptureFormatChosenInTheMenuAppliesToTheNextScreenshot) {
    RunStepped(&CaptureTick);
    const std::vector<fs::path> shots = Screenshots();
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].extension(), ".bmp");
    uint32_t w = 0, h = 0;
    EXPECT_EQ(Pixels(shots[0], &w, &h).size(), 1280u * 720u);
}

// Page 3's question answered; the backlog's record of the answer.
std::u16string g_answerSpeaker, g_answerText;

void ChoiceTick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    const std::string log = LogText();
    CloseAtTickLimit(900);
    if (StepThroughTheQuestion(log, false))
        return;
    if (SettledAfter(log, "[demo] choice")) {
        for (const LogEntry& e : GetScenarioState().log)
            for (const std::u16string& line : e.lines)
                if (line.find(u"Stay in the room") != std::u16string::npos) {
                    g_answerSpeaker = e.speaker;
                    g_answerText = line;
                }
        CloseNow();
    }
}

TEST_F(OpeningKeysTest, TheBacklogNamesAChosenAnswerInTheGamesLanguage) {
    g_answerSpeaker.clear();
    RunStepped(&ChoiceTick);
    EXPECT_NE(g_answerText.find(u"Stay in the room"), std::u16string::npos);
    EXPECT_EQ(g_answerSpeaker, u"Choice");
}

} // namespace

} // namespace OpeningKeys_window_test
