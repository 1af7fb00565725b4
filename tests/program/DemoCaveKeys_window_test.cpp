// The demo's cave entered from the title in the real program under Xvfb, installed as main() installs it:
// the title and the story's pages clicked through to the garden, the outing's menu answered with the cave,
// and the first floor played with the keys a player presses, one recorded input a turn, each typed once the
// battle lets the player act (Tab with the arrows to turn, the arrows to walk, Shift held for a diagonal, a
// shortcut key for a skill, Return to strike). The program's random state and the dungeon's seed words are
// pinned before the cave is entered, as the headless descent of the second cave pins them: the floor opens
// as that descent's does, and each turn's end is traced as the headless replays trace it, against the run's
// own golden. The enemy of the boss kind has its AI streams stirred by the wall clock as it is made, so its
// line holds only its row.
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

// A trace with the lines of the units of the rows given cut down to the unit and its row.
std::string WithRowsOnly(const std::string& trace, const std::set<int32_t>& rows) {
    std::istringstream in(trace);
    std::string out, line;
    while (std::getline(in, line)) {
        for (int32_t row : rows) {
            char mark[32];
            std::snprintf(mark, sizeof mark, " row %x at ", uint32_t(row));
            if (const size_t at = line.find(mark); line.rfind("  unit ", 0) == 0 && at != std::string::npos)
                line = line.substr(0, at + std::string(mark).size() - 4) + " (stirred by the clock)";
        }
        out += line + '\n';
    }
    return out;
}

// The block of a trace from the line `from` up to the next "turn" line.
std::string BlockFrom(const std::string& trace, const std::string& from) {
    const size_t at = trace.find(from);
    if (at == std::string::npos)
        return {};
    const size_t end = trace.find("\nturn ", at);
    return trace.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
}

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
        std::vector<camprun::keyed_floor_t>{{21, battletest::parse_recorded_input(SourceFile(kInput)), {}}},
        std::map<int32_t, int32_t>{{kBladeStrike, kSkillSlot}});
    steppedrun::g_pressed = false;
    AddPostDrawCallback(&DriveTheDescent, nullptr);
    camprun::RunKeepingScreenshots(&Tick);
    RemovePostDrawCallback(&DriveTheDescent, nullptr);
    const std::unique_ptr<camprun::keyed_descent_t> descent = std::move(g_descent);
    ASSERT_FALSE(descent->Failed()) << descent->Failure() << "\n" << descent->Trace();
    ASSERT_TRUE(descent->Done()) << descent->Trace();

    // The floor opens as the headless descent's: the same cells, units, life and (but for the boss's)
    // streams.
    const std::set<int32_t> stirred = descent->StirredRows();
    EXPECT_EQ(stirred, (std::set<int32_t>{0x20001000})) << "the Cave Hound, the first floor's boss";
    const std::string trace = WithRowsOnly(descent->Trace(), stirred);
    EXPECT_EQ(BlockFrom(trace, "floor 21\nstart\n"),
              BlockFrom(WithRowsOnly(SourceFile(kDescentGolden), stirred), "floor 21\nstart\n"));
    // Each keyed input's turn against the run's golden.
    camprun::ExpectGoldenTrace(kGolden, trace);
}

} // namespace

} // namespace DemoCaveKeys_window_test
