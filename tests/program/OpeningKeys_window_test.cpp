// The demo opening's keys, menus and texts as a person meets them: the page arrow goes with the message
// window, a quick Shift+I chord toggles the frame-rate overlay and leaves nothing of it behind once off, the
// window's menu draws over that overlay, Alt+Return switches the display mode without turning the page, a
// capture format chosen in the View menu applies to the next screenshot, and the backlog names a chosen
// answer in the game's language.
#include "app/MainLoop.h"
#include "app/MainWindow.h"
#include "app/WndProc.h"
#include "qlib/RegistrySettings.h"
#include "script/scenario/MessageFrame.h"
#include "script/scenario/ScenarioState.h"
#include "script/scenario/TextPacing.h"
#include "tests/program/DemoRun.h"
#include "tests/support/platform/SdlEvents.h"

#include <memory>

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

// A click on one of the message frame's buttons, placed where the frame shows it when the click begins.
Action ClickFrameButton(int button) {
    auto click = std::make_shared<Action>();
    return [button, click](const std::string& log) {
        if (!*click) {
            RECT r{};
            scenario::GetFrameButtonRect(&r, button, false);
            *click = ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        }
        return (*click)(log);
    };
}

// F12, done once the picture is written.
std::vector<Action> Screenshot(std::vector<uint32_t>* pixels, uint32_t* w, uint32_t* h) {
    auto before = std::make_shared<size_t>();
    return {Do([before] {
                *before = Screenshots().size();
                Shot();
            }),
            WaitUntil([before] { return Screenshots().size() > *before; }),
            Do([=] { *pixels = Pixels(Screenshots().back(), w, h); })};
}

// The overlay's green figures within a rectangle of the picture.
size_t GreenPixels(const std::vector<uint32_t>& p, uint32_t w, uint32_t x0, uint32_t y0, uint32_t x1,
                   uint32_t y1) {
    size_t n = 0;
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x) {
            const uint32_t c = p[(size_t)y * w + x];
            n += ((c >> 8) & 0xFF) > 160 && ((c >> 16) & 0xFF) < 100 && (c & 0xFF) < 100;
        }
    return n;
}

// The screen's left eighth below its middle holds only the floor, the message window's edge and its
// background, each a level band: pixels that differ from their row's last pixel there are something drawn
// over them.
size_t MarksLeftOfTheText(const std::vector<uint32_t>& p, uint32_t w, uint32_t h) {
    size_t n = 0;
    const uint32_t right = w / 8 - 1;
    for (uint32_t y = h / 2; y < h; ++y)
        for (uint32_t x = 0; x < right; ++x)
            n += !Near(p[(size_t)y * w + x], p[(size_t)y * w + right] & 0xFFFFFF, 12);
    return n;
}

// In full screen, with the frame-rate overlay shown: a quick save, the next page, a quick load (back on the
// saved page), and the overlay off again; nothing of it stays on the screen (the load's script lays out its
// text at the frame's end, before the overlay is drawn).
TEST_F(OpeningKeysTest, OnceTheOverlayIsOffAfterAQuickLoadNothingOfItStaysOnTheScreen) {
    RegWriteDword(1, u"main", u"Fullscreen");
    std::vector<uint32_t> on, off;
    uint32_t w = 0, h = 0;
    RunActions(
        Join({{ClickAfter("[demo] top"), WaitFor("[demo] page 1"),
               Do([] { PushQuickShiftChord(SDL_SCANCODE_I, SDLK_i); }), WaitFrames(10),
               ClickAfter("[demo] page 1"), WaitFor("[demo] page 2"), ClickFrameButton(scenario::QSAVE),
               WaitFrames(10), ClickAfter("[demo] page 2"), WaitFor("[demo] page 3"),
               ClickFrameButton(scenario::QLOAD), WaitFor("[demo] page 2", 2), WaitFrames(10)},
              Screenshot(&on, &w, &h),
              {Do([] { PushQuickShiftChord(SDL_SCANCODE_I, SDLK_i); }), WaitFrames(10)},
              Screenshot(&off, &w, &h)}));
    ASSERT_EQ(w, 1920u);
    ASSERT_EQ(on.size(), (size_t)w * h);
    ASSERT_EQ(off.size(), on.size());
    EXPECT_GT(GreenPixels(on, w, 0, 0, w / 8, h / 12), 100u) << "the overlay was shown";
    EXPECT_EQ(GreenPixels(off, w, 0, 0, w, h), 0u);
    EXPECT_EQ(MarksLeftOfTheText(on, w, h), 0u) << "with the overlay on";
    EXPECT_EQ(MarksLeftOfTheText(off, w, h), 0u) << "with the overlay off";
}

// Alt+Return as a person gives it: Alt, then Return held a moment, then both let go.
std::vector<Action> AltReturn() {
    return {Do([] {
                testsupport::PushKey(SDL_SCANCODE_LALT, SDLK_LALT, true, KMOD_LALT);
                testsupport::PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, true, KMOD_LALT);
            }),
            WaitTicks(3), Do([] {
                testsupport::PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, false, KMOD_LALT);
                testsupport::PushKey(SDL_SCANCODE_LALT, SDLK_LALT, false);
            })};
}

// The window's full-screen shortcut, there and back, leaves the story on its page; a click still turns it.
TEST_F(OpeningKeysTest, AltReturnSwitchesTheDisplayModeWithoutTurningThePage) {
    size_t turnsInFullScreen = 0, turnsBack = 0;
    RunActions(Join({{ClickAfter("[demo] top"), WaitFor("[demo] page 1")},
                     AltReturn(),
                     {WaitUntil([] { return !g_screen.windowed; }), WaitFrames(20),
                      Do([&] { turnsInFullScreen = CountOf(LogText(), "[demo] page 2"); })},
                     AltReturn(),
                     {WaitUntil([] { return g_screen.windowed; }), WaitFrames(20),
                      Do([&] { turnsBack = CountOf(LogText(), "[demo] page 2"); }),
                      ClickAfter("[demo] page 1"), WaitFor("[demo] page 2")}}));
    EXPECT_EQ(turnsInFullScreen, 0u);
    EXPECT_EQ(turnsBack, 0u);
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
