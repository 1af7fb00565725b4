// The game program run under Xvfb for the camp's window tests: the game folder as the build ships it with the
// demo's scripts from the source tree (a test may replace the main script), the program's services as far
// as the camp's runs need them, a run stepped by a timer on the window thread, key edges as a person gives
// them, and the log and screenshots the run leaves.
#pragma once

#include "platform/windows.h"
#include "tests/support/app/SteppedRun.h"
#include "tests/support/script/GameHome.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace camprun {

namespace fs = std::filesystem;

class CampProgramTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // demo.pak from the demo's script folder; a non-empty `trial` replaces "trial.lua".
    void WritePak(const std::string& trial = std::string());

    scripttest::GameHome home;
};

// The program's services a game run uses, battles included: the battle run's and the camp's own wiring
// (camp::install), as main() installs them below its own start-up wiring.
void InstallGameRunServices();

// A run of the demo game that goes into battle (the same wiring as the camp's runs).
using GameProgramTest = CampProgramTest;

using steppedrun::CloseAtTickLimit;
using steppedrun::CloseNow;
using steppedrun::DataFolder;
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

// A key edge; a click at a point of the 1280 x 720 window.
using steppedrun::Click;
using steppedrun::g_pressed;
using steppedrun::Key;
using steppedrun::KeyAfter;
using steppedrun::ReleaseWhen;
using steppedrun::Tap;
using steppedrun::PushClick;
using steppedrun::PushKey;
using steppedrun::WalkIntoCave;
using steppedrun::WalkToGardenChoice;

} // namespace camprun
