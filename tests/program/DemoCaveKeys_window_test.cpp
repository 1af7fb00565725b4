// The demo's cave entered from the title in the real program under Xvfb, installed as main() installs it:
// the title and the story's pages clicked through to the garden, the outing's menu answered with the cave,
// and the first floor played with the keys a player presses, one recorded input a turn, each typed once the
// battle lets the player act (Tab with the arrows to turn, the arrows to walk, Shift held for a diagonal, a
// shortcut key for a skill, Return to strike). The program's random state and the dungeon's seed words are
// pinned before the cave is entered, as the headless descent of the second cave pins them: the floor opens
// as that descent's does, and each turn's end is traced as the headless replays trace it, against the run's
// own golden. The enemy of the boss kind, whose AI streams the wall clock stirs as it is made, is stirred as
// the headless descent's clock stirred it.
#include "app/MainLoop.h"
#include "data/GameState.h"
#include "tests/program/DemoRun.h"
#include "tests/support/battle/BattleSimulation.h"
#include "tests/support/camp/DemoBattleProbe.h"
#include "tests/support/camp/RecordedKeys.h"

#include <array>
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace DemoCaveKeys_window_test {

namespace {

using namespace demorun;

// The second headless descent's random state and seed words, and its golden trace.
constexpr std::array<uint32_t, 4> kSeed{0x5EED0002u, 0xA11CE5EDu, 0x0DDBA11u, 0x600DCAFEu};
constexpr std::array<int32_t, 4> kWords{0x13579BDF, 0x2468ACE0, 0x0F1E2D3C, 0x4B5A6978};
constexpr const char* kDescentGolden = "tests/battle/golden/replay_cave_descent_b.txt";
constexpr const char* kInput = "tests/battle/replays/cave_b_21_keys.txt";
constexpr const char* kGolden = "tests/program/golden/cave_b_21_keys.txt";
// Blade Strike, Mirelle's normal attack, typed with shortcut key 7 (slot 6; the demo's own shortcuts take
// slots 0 to 5 and 7).
constexpr int32_t kBladeStrike = 0x10000101, kSkillSlot = 6;

using camprun::SourceFile;

std::unique_ptr<camprun::keyed_descent_t> g_descent;

void DriveTheDescent(void*) {
    if (g_descent && g_step >= 16)
        g_descent->Frame();
}

void Tick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    const std::string log = LogText();
    if (g_step == 14 && !steppedrun::g_pressed)
        quillon::data::set_shortcut_slot(kSkillSlot, {kBladeStrike, 0});
    if (camprun::WalkIntoPinnedCave(log, kSeed, kWords, 1500))
        return;
    if (g_step == 16 && (g_descent->Failed() || g_descent->Done()))
        CloseNow();
    CloseAtTickLimit(1500);
}

using DemoCaveKeysTest = DemoGameTest;

TEST_F(DemoCaveKeysTest, TheCaveEnteredFromTheTitleOpensAsTheHeadlessDescentAndTakesOneTurnAKeyedInput) {
    g_descent = std::make_unique<camprun::keyed_descent_t>(
        std::vector<camprun::keyed_floor_t>{{21,
                                             battletest::parse_recorded_input(SourceFile(kInput)),
                                             camprun::FloorOpening(SourceFile(kDescentGolden), 21),
                                             {}}},
        std::map<int32_t, int32_t>{{kBladeStrike, kSkillSlot}});
    steppedrun::g_pressed = false;
    AddPostDrawCallback(&DriveTheDescent, nullptr);
    camprun::RunKeepingScreenshots(&Tick);
    RemovePostDrawCallback(&DriveTheDescent, nullptr);
    const std::unique_ptr<camprun::keyed_descent_t> descent = std::move(g_descent);
    ASSERT_FALSE(descent->Failed()) << descent->Failure() << "\n" << descent->Trace();
    ASSERT_TRUE(descent->Done()) << descent->Trace();

    // The floor opens as the headless descent's: the same cells, units, life and streams, the boss's as the
    // headless run's clock stirred them.
    EXPECT_EQ(descent->StirredRows(), (std::set<int32_t>{0x20001000}))
        << "the Cave Hound, the first floor's boss";
    const std::string trace = descent->Trace();
    EXPECT_EQ(camprun::FloorOpening(trace, 21), camprun::FloorOpening(SourceFile(kDescentGolden), 21));
    // Each keyed input's turn against the run's golden.
    camprun::ExpectGoldenTrace(kGolden, trace);
}

} // namespace

} // namespace DemoCaveKeys_window_test
