// The real program run under Xvfb as a test's script of steps: the game home a run starts from (the build's
// game folder with the source tree's texts), a run stepped by a timer on the window thread until a step
// closes it, the steps waiting on drawn frames and log marks, and the log and screenshots the run leaves.
#pragma once

#include "platform/windows.h"
#include "tests/support/platform/SdlEvents.h"
#include "tests/support/platform/TempDir.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace steppedrun {

namespace fs = std::filesystem;

// Points the program's folders into `home` (settings, data, the game folder, silent audio), clears the
// settings, copies the build's game folder `gameDir` (pictures, sprites, sounds, models, master data) and
// writes the localisation files of the source tree's demo (VELMORRA_TEST_SOURCE), so runs follow the texts as
// they are edited. The caller writes demo.pak. False (with a test failure) without the source tree.
bool PrepareGameHome(const testsupport::TempDir& home, const char* gameDir);

// The program's data folder (saves, screenshots, the log).
fs::path DataFolder();
// The run's log as ASCII (other characters as "?").
std::string LogText();
size_t CountOf(const std::string& text, const std::string& part);
// The screenshots of the run, oldest first.
std::vector<fs::path> Screenshots();
// With VELMORRA_KEEP_SCREENSHOT set: the run's screenshots copied to that path's prefix, each as
// "<prefix>-<its file name>".
void KeepScreenshots();
// A picture file's pixels (ARGB) and size.
std::vector<uint32_t> Pixels(const fs::path& file, uint32_t* w, uint32_t* h);
// Every channel within `tolerance`.
bool Near(uint32_t argb, uint32_t rgb, int tolerance = 6);

// The test's script of a run: `g_step` moves on with Next(); each step waits a few drawn frames (Settled).
extern int g_step;
extern int g_ticks;
extern uint32_t g_frameAtStep;
// The tick of the last step.
extern int g_tickAtStep;
// Runs the program stepped by `tick` every 100 ms until a step closes it; a stalled run fails the test.
void RunStepped(TIMERPROC tick);
void Next();
bool Settled();
// The log shows the mark and a few frames have been drawn since the last step.
bool SettledAfter(const std::string& log, const char* mark);
// Closes the program at once (no quit box).
void CloseNow();
// Closes the program once `limit` ticks passed since the last step (or four times `limit` in all), remembering
// the step it stalled at.
void CloseAtTickLimit(int limit);
// F12 as the View menu gives it.
void Shot();

// A key or a click (left button) on the program's window.
void PushKey(SDL_Scancode code, SDL_Keycode sym, bool down);
void PushClick(int x, int y, bool down);

// Presses as a script of steps: each press takes two steps, the press once things have settled, then the
// release. Each answers whether it pushed something (and moved on a step).
extern bool g_pressed;
bool Key(SDL_Scancode code, SDL_Keycode sym);
// A click on the message window (640, 650) once the log shows `mark`.
bool Click(const std::string& log, const char* mark);
// A key once the log shows `mark`.
bool KeyAfter(const std::string& log, const char* mark, SDL_Scancode code, SDL_Keycode sym);
// The release of a held key once the program has answered it (`answered`), or after two hundred drawn frames.
// A held direction walks only when it has been held a frame's time and a little more past the frame that
// first saw it, so one slow frame on a loaded machine makes that wait longer than any fixed count of frames.
bool ReleaseWhen(bool answered, SDL_Scancode code, SDL_Keycode sym);
// A short press for a menu, as a player taps a key: pressed once things have settled, let go as soon as the
// program's input state has held it down (`vk`, its virtual key) for a frame. A menu that closes on the press
// blocks the input under it only for a moment of the program's time; a press held for frames on a loaded
// machine, which draws slowly, would outlast that moment and act again on what lies under the menu.
bool Tap(SDL_Scancode code, SDL_Keycode sym, uint32_t vk);

// Steps 0 to 9 of a run through the demo story: the title and two pages clicked on, the garden page's Return
// and its first choice. Answers false from step 10 on, where the run's own script takes over.
bool WalkToGardenChoice(const std::string& log);
// Steps 0 to 15: WalkToGardenChoice, then "Go on" passed over in the outing's menu and the cave entered.
// Answers false from step 16 on, when the battle is being built.
bool WalkIntoCave(const std::string& log);

} // namespace steppedrun
