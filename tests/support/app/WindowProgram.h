// Shared set-up of the window tests that run the real program (WinMain) under Xvfb: one run with the test's
// start-up services, message boxes answered, a per-frame callback and a timer that decides when to close; and
// the back buffer saved as a picture.
#pragma once

#include "app/Startup.h"

#include <filesystem>
#include <sys/types.h>

namespace testsupport {

// Runs WinMain with `startup` installed, as a new run (ForgetEarlierProgramRuns). Message boxes answer Yes to
// yes/no questions and OK otherwise. `postDraw` (when given) runs after every drawn frame; `tick` runs every
// `tickMs` milliseconds from a window timer and answers true to close the program at once (WM_APP_CLOSE_NOW,
// no quit box). Everything installed is taken away again before returning. True when `tick` closed the
// program, false when it ended on its own; WinMain's exit code is checked to be 0.
bool RunProgramUntil(IStartupServices& startup, bool (*tick)(), void (*postDraw)(void*) = nullptr,
                     unsigned tickMs = 50);

// What an earlier run of the program in this process kept and WinMain does not reset itself, forgotten
// before the next WinMain: the single-instance lock, the settings, and everything ForgetEarlierRuns
// (tests/support/qlib/ProgramHome.h) names. WinMain resets the window procedure's and the screen state, and
// Exit() unregisters the main window's class.
void ForgetEarlierProgramRuns();

// fork() for a child that runs the program while this process waits or runs a copy of its own: the display
// connection is closed first (a test failure if a window is still open), so that each process opens its own;
// a connection shared with a child that draws breaks this process's.
pid_t ForkForProgramRun();

// The running program's back buffer (render target 0) saved as a PNG; true when written.
bool SaveBackBuffer(const std::filesystem::path& picture);

} // namespace testsupport
