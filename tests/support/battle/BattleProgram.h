// The game program run under Xvfb for the battle's window tests: the game folder as the build ships it with
// the demo's scripts from the source tree, the program's services as far as a battle run needs them, a run
// stepped by a timer on the window thread, key edges and clicks, and the log and screenshots the run leaves.
#pragma once

#include "platform/windows.h"
#include "tests/support/app/SteppedRun.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/script/GameHome.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

namespace battlerun {

class BattleProgramTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    scripttest::GameHome home;
};

// The program's services every demo run uses from the modules below the battle (the program's own start-up
// wiring is not among them).
void InstallDemoRunServices();
// The program's services a battle run uses: the demo run's and the battle's own wiring (battle::install, as
// main() installs it). The camp's come on top at the camp's level (tests/support/camp/CampProgram.h).
void InstallBattleRunServices();
// Takes back the scene's effect pass the demo run installs (as the program does at start-up): the next test in
// the process starts with the scene's default, which draws no effects.
void UninstallSceneEffectServices();
// Takes back what InstallEffectCatalog put in, once the effects are cleared: the next test in the process
// starts without the catalog, as a test in a process of its own does.
void UninstallEffectCatalog();
// demo.pak in the game folder from the demo's script folder; a non-empty `trial` replaces "trial.lua".
void WriteDemoPak(testsupport::TempDir& home, const std::string& trial = std::string());
// The game folder as the build ships it with the demo's scripts, static state set up and text shown at once;
// false when the game folder cannot be copied.
bool PrepareDemoRun(testsupport::TempDir& home);

using steppedrun::CloseAtTickLimit;
using steppedrun::CloseNow;
using steppedrun::g_step;
using steppedrun::g_ticks;
using steppedrun::LogText;
using steppedrun::Near;
using steppedrun::Next;
using steppedrun::Pixels;
using steppedrun::RunStepped;
using steppedrun::Screenshots;
using steppedrun::Settled;
using steppedrun::SettledAfter;
using steppedrun::Shot;

using steppedrun::Click;
using steppedrun::g_pressed;
using steppedrun::Key;
using steppedrun::KeyAfter;
using steppedrun::ReleaseWhen;
using steppedrun::PushClick;
using steppedrun::PushKey;
using steppedrun::WalkIntoCave;
using steppedrun::WalkToGardenChoice;

} // namespace battlerun
