// The demo game run under Xvfb for the opening's window tests: the game folder as the build ships it with the
// source tree's scripts and texts, a run stepped by a timer on the window thread, input pushed as a person
// gives it (one key edge, one wheel notch, one click), and the log and screenshots the run leaves.
#pragma once

#include "platform/windows.h"
#include "tests/support/platform/TempDir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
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

    testsupport::TempDir home;
};

// The run's log as ASCII (other characters as "?").
std::string LogText();
size_t CountOf(const std::string& text, const std::string& part);
// The program's data folder (saves, screenshots, the log).
fs::path DataFolder();
// The screenshots of the run, oldest first.
std::vector<fs::path> Screenshots();
// A picture file's pixels (ARGB) and size.
std::vector<uint32_t> Pixels(const fs::path& file, uint32_t* w, uint32_t* h);

constexpr uint32_t kTitleViolet = 0x1E1440, kTitleGold = 0xD8B040, kRoomWall = 0x6E5034;
// Every channel within `tolerance`.
bool Near(uint32_t p, uint32_t rgb, int tolerance = 6);
bool Bright(uint32_t p);

// The test's script of a run: `g_step` moves on with Next(); each step waits a few drawn frames (Settled).
extern int g_step;
extern int g_ticks;
extern uint32_t g_frameAtStep;
// Closes the program once the tick count passes `limit`, remembering the step it stalled at.
void CloseAtTickLimit(int limit);
// Runs the program stepped by `tick` every 100 ms until a step closes it; a stalled run fails the test.
void RunStepped(TIMERPROC tick);
void Next();
bool Settled();
// The log shows the mark and a few frames have been drawn since the last step.
bool SettledAfter(const std::string& log, const char* mark);
void CloseNow();

// A press or release of the left button over the message window; a key edge (Print Screen with Shift).
void PushMouse(bool down);
void PushKey(SDL_Scancode code, SDL_Keycode sym, bool down);
// F12 as the View menu gives it.
void Shot();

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

} // namespace demorun
