#include "tests/program/DemoRun.h"

#include "app/MainLoop.h"
#include "app/Startup.h"
#include "app/WndProc.h"
#include "data/SaveImage.h"
#include "program/Services.h"
#include "qlib/RegistrySettings.h"
#include "qlib/StaticInit.h"
#include "tests/support/app/WindowProgram.h"
#include "tests/support/platform/SdlEvents.h"
#include "tests/support/platform/XScreen.h"
#include "tests/support/qlib/ArchiveFixtures.h"

#include <cstdlib>
#include <memory>

namespace demorun {

void DemoGameTest::SetUp() {
    // The first-start dialogs answer as a player who starts at once: the offered language, no network, start.
    setenv("VELMORRA_DIALOG_ANSWERS", "language=1,consent=7,launcher=1", 1);
    // The game folder as the build ships it (the program itself stays out); demo.pak and the localisation
    // files come from the source tree, so the tests follow the scripts as they are edited.
    ASSERT_TRUE(steppedrun::PrepareGameHome(home, VELMORRA_GAME_DIR));
    // Runs that call WinMain themselves start as a new process would, whatever ran before them.
    testsupport::ForgetEarlierProgramRuns();
    // The game's save images, last load and slot list live for the process: a new process starts without
    // them, and a quick save made before the story reaches a save point writes the image as it stands, so an
    // image left by an earlier run would be saved (and loaded back) in place of this run's game.
    quillon::data::reset_save_state_for_testing();
    home.write("game/demo.pak", testsupport::DemoScriptPak(std::getenv("VELMORRA_TEST_SOURCE")));
    if (Language())
        RegWriteDword(Language(), u"main", u"Language");
    // The locale and fonts come from the localisation file written above.
    quillon::StaticInitialise();
    RegWriteDword(12, u"main", u"TextSpeed");
    RegWriteDword(0, u"main", u"AdvEffectEnable");
    program::InstallServices();
}

void DemoGameTest::TearDown() {
    SetStartupServices(nullptr);
    testsupport::ParkPointer();
}

bool Bright(uint32_t p) {
    return ((p >> 16) & 0xFF) > 160 && ((p >> 8) & 0xFF) > 160 && (p & 0xFF) > 160;
}

void PushMouse(bool down) {
    testsupport::PushClickAt(640, 650, down);
}

void PushKey(SDL_Scancode code, SDL_Keycode sym, bool down) {
    testsupport::PushKey(code, sym, down, code == SDL_SCANCODE_PRINTSCREEN ? KMOD_LSHIFT : KMOD_NONE);
}

bool ClickAfter(const std::string& log, const char* mark, int at) {
    if (g_step == at) {
        if (SettledAfter(log, mark)) {
            PushMouse(true);
            Next();
        }
        return true;
    }
    if (g_step == at + 1) {
        PushMouse(false);
        Next();
        return true;
    }
    return false;
}

bool StepToPageOne(const std::string& log) {
    if (ClickAfter(log, "[demo] top", 0))
        return true;
    if (g_step == 2) {
        if (SettledAfter(log, "[demo] page 1"))
            Next();
        return true;
    }
    return false;
}

bool StepThroughTheQuestion(const std::string& log, bool menuShot) {
    if (ClickAfter(log, "[demo] top", 0) || ClickAfter(log, "[demo] page 1", 2) ||
        ClickAfter(log, "[demo] page 2", 4))
        return true;
    switch (g_step) {
    case 6:
        if (SettledAfter(log, "[demo] page 3")) {
            if (menuShot)
                Shot();
            Next();
        }
        return true;
    case 7:
    case 8:
        if (Settled()) {
            PushKey(SDL_SCANCODE_DOWN, SDLK_DOWN, g_step == 7);
            Next();
        }
        return true;
    case 9:
    case 10:
        if (Settled()) {
            PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, g_step == 9);
            Next();
        }
        return true;
    default:
        return false;
    }
}

bool StepToPageFour(const std::string& log) {
    if (StepThroughTheQuestion(log, false) || ClickAfter(log, "[demo] choice", 11))
        return true;
    switch (g_step) {
    case 13:
        if (SettledAfter(log, "[demo] page 4"))
            Next();
        return true;
    default:
        return false;
    }
}

// ---- runs written as a list of actions ----

namespace {

std::vector<Action> g_actions;
size_t g_done = 0;
int g_tickLimit = 1500;

void ActionTick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    CloseAtTickLimit(g_tickLimit);
    if (g_done >= g_actions.size())
        return;
    if (g_actions[g_done](LogText())) {
        ++g_done;
        Next();
        if (g_done == g_actions.size())
            CloseNow();
    }
}

} // namespace

void RunActions(std::vector<Action> actions, int tickLimit) {
    g_actions = std::move(actions);
    g_done = 0;
    g_tickLimit = tickLimit;
    steppedrun::g_pressed = false;
    RunStepped(&ActionTick);
    EXPECT_EQ(g_done, g_actions.size()) << "the run stopped at action " << g_done << "\n" << LogText();
    g_actions.clear();
}

std::vector<Action> Join(std::initializer_list<std::vector<Action>> parts) {
    std::vector<Action> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

Action WaitFor(const char* mark, size_t count) {
    return [=](const std::string& log) { return CountOf(log, mark) >= count && Settled(); };
}

Action WaitFrames(unsigned frames) {
    return [=](const std::string&) { return g_frame.drawCount >= g_frameAtStep + frames; };
}

Action WaitUntil(std::function<bool()> condition) {
    return [=](const std::string&) { return condition() && Settled(); };
}

Action When(std::function<bool()> condition) {
    return [=](const std::string&) { return condition(); };
}

Action WaitTicks(int ticks) {
    auto start = std::make_shared<int>(-1);
    return [=](const std::string&) {
        if (*start < 0)
            *start = g_ticks;
        return g_ticks >= *start + ticks;
    };
}

namespace {

// A press pushed once the frames have settled and let go once four frames have been drawn with it held: a
// frame reads the keys and the button as they stand when it runs, so a press let go before a frame ran was
// never seen, however many ticks it was held on a loaded machine. A dialog and the window's menu list read
// their input as messages (and a dialog draws no frames), so while one holds the program (a press may have
// opened it) a few ticks of holding do.
Action HoldForFrames(std::function<void(bool down)> push) {
    auto pressedAt = std::make_shared<int>(-1);
    return [=](const std::string&) {
        if (*pressedAt < 0) {
            if (!Settled())
                return false;
            push(true);
            *pressedAt = g_ticks;
            g_frameAtStep = g_frame.drawCount;
            return false;
        }
        const bool seen = g_frame.drawCount >= g_frameAtStep + 4;
        const bool heldInADialog = g_pause.dialogBoxMode != 0 && g_ticks >= *pressedAt + 3;
        if (!seen && !heldInADialog)
            return false;
        push(false);
        return true;
    };
}

} // namespace

Action Press(SDL_Scancode code, SDL_Keycode sym) {
    return HoldForFrames([=](bool down) { PushKey(code, sym, down); });
}

Action ClickAfter(const char* mark) {
    return [=](const std::string& log) { return steppedrun::Click(log, mark) && !steppedrun::g_pressed; };
}

Action ClickAt(int x, int y) {
    return HoldForFrames([=](bool down) { steppedrun::PushClick(x, y, down); });
}

Action OpenWindowMenu() {
    auto pushed = std::make_shared<bool>(false);
    return [=](const std::string&) {
        if (!*pushed && Settled()) {
            testsupport::PushKey(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, true, KMOD_LSHIFT);
            testsupport::PushKey(SDL_SCANCODE_F10, SDLK_F10, true, KMOD_LSHIFT);
            testsupport::PushKey(SDL_SCANCODE_F10, SDLK_F10, false, KMOD_LSHIFT);
            testsupport::PushKey(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, false);
            *pushed = true;
        }
        return *pushed && g_pause.dialogBoxMode != 0;
    };
}

Action MenuClosed() {
    return [](const std::string&) { return g_pause.dialogBoxMode == 0 && Settled(); };
}

Action Do(std::function<void()> what) {
    return [=](const std::string&) {
        what();
        return true;
    };
}

} // namespace demorun
