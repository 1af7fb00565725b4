// The demo game run under Xvfb for the opening's window tests: the game folder as the build ships it with the
// source tree's scripts and texts, a run stepped by a timer on the window thread, input pushed as a person
// gives it (one key edge, one wheel notch, one click), and the log and screenshots the run leaves.
#pragma once

#include "platform/windows.h"
#include "tests/support/app/SteppedRun.h"
#include "tests/support/script/GameHome.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace demorun {

namespace fs = std::filesystem;

// A home with the demo game: the build's game folder (pictures, sprites, sounds, master data), demo.pak and
// the localisation files from the source tree, the program's folders set through the environment; text at
// once and no fades, so pictures are taken as soon as a page is up.
class DemoGameTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // The "Language" setting the run starts with (a language id of localize.json); 0 leaves it to the
    // environment.
    virtual DWORD Language() const { return 0; }

    scripttest::GameHome home;
};

using steppedrun::CountOf;
using steppedrun::DataFolder;
using steppedrun::LogText;
using steppedrun::Pixels;
using steppedrun::Screenshots;

constexpr uint32_t kTitleViolet = 0x1E1440, kTitleGold = 0xD8B040, kRoomWall = 0x6E5034;
using steppedrun::Near;
bool Bright(uint32_t p);

// The run stepped by the test's script (tests/support/app/SteppedRun.h).
using steppedrun::CloseAtTickLimit;
using steppedrun::CloseNow;
using steppedrun::g_frameAtStep;
using steppedrun::g_step;
using steppedrun::g_ticks;
using steppedrun::Next;
using steppedrun::RunStepped;
using steppedrun::Settled;
using steppedrun::SettledAfter;
using steppedrun::Shot;

// A press or release of the left button over the message window; a key edge (Print Screen with Shift).
void PushMouse(bool down);
void PushKey(SDL_Scancode code, SDL_Keycode sym, bool down);

// Steps `at` and `at` + 1: once the log shows `mark` and the frames have settled, a click (press, then
// release) on the message window. False when the step is neither.
bool ClickAfter(const std::string& log, const char* mark, int at);
// Steps 0-2: a click on the title page leads to the story's first page. False once page 1 has settled (the
// caller's steps start at 3).
bool StepToPageOne(const std::string& log);
// Steps 0-10 of the runs that answer page 3's question: clicks through "top" and the story's two pages, then
// Down and Enter in the choice menu (with `menuShot`, a screenshot of the menu first). False once these steps
// are done and the caller's own steps (from 11 on) take over.
bool StepThroughTheQuestion(const std::string& log, bool menuShot);
// Steps 0-14: through the question to the answer's page, then a click to page 4 ("[demo] page 4" settled).
// False once done (the caller's steps start at 15).
bool StepToPageFour(const std::string& log);

// ---- runs written as a list of actions ----

// One thing the player does or waits for; true once it is done. The next action starts in a later tick.
using Action = std::function<bool(const std::string& log)>;
// Runs the program through the actions one after another (ticking every 100 ms) and closes it after the
// last; a run that stops before the end fails the test, naming the action it stopped at.
void RunActions(std::vector<Action> actions, int tickLimit = 1500);
std::vector<Action> Join(std::initializer_list<std::vector<Action>> parts);

// The log shows `mark` `count` times and the frames have settled.
Action WaitFor(const char* mark, size_t count = 1);
// `frames` frames drawn since the action before.
Action WaitFrames(unsigned frames);
// A condition that holds once the frames have settled.
Action WaitUntil(std::function<bool()> condition);
// A condition, at once: while a dialog runs its own loop, no frames are drawn.
Action When(std::function<bool()> condition);
// `ticks` ticks of the run's timer (100 ms each), which also tick inside a dialog's own loop.
Action WaitTicks(int ticks);
// A key pressed once the frames have settled and let go once four frames have been drawn with it held (or,
// while a dialog or the window's menu list holds the program and reads its keys as messages, three ticks
// later).
Action Press(SDL_Scancode code, SDL_Keycode sym);
// A click (press, then release) on the message window once the log shows `mark`; on a client point, held as
// Press holds a key.
Action ClickAfter(const char* mark);
Action ClickAt(int x, int y);
// Shift+F10 opens the window's menu (the in-game list); done once the list runs.
Action OpenWindowMenu();
// No dialog, menu or box of the window holds the game any longer, and the frames have settled.
Action MenuClosed();
Action Do(std::function<void()> what);

} // namespace demorun
