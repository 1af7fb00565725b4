// The demo's cave left the two ways other than the boss's defeat, each in the real program under Xvfb,
// installed as main() installs it, from the title and back to the story: the title and the story's pages
// clicked through to the garden, the outing's menu answered with the cave, and the first floor played with
// the keys a player presses, one recorded input a turn. The program's random state and the dungeon's seed
// words are pinned before the cave is entered as the headless runs of the first floor pin them, and the
// Cave Hound, which the wall clock stirs as it is made, is stirred as the headless run's clock stirred it.
// In one run Mirelle, at her last point of life, walks up to the hound and its bite fells her; the battle,
// left without its player, asks whether to leave it, she accepts, and it ends in the player's defeat with
// the hound as its cause. In the other she walks to the cave's mouth,
// declines its question once, steps off and back on and accepts: the battle ends with the mouth's code.
// Either way the label lets the battle go, draws fresh seed words for the next visit and the story goes on
// in the room. Each turn's end is traced as the headless replays trace it, against the run's own golden,
// and equals the headless run's trace wherever the two share lines. Screenshots at the floor's opening, at
// its question (the mouth's, or whether to leave the battle once the player fell) and on the story's page
// after the cave show the picture drawn.
#include "battle/system/btSystem.h"
#include "battle/unit/player_unit_t.h"
#include "data/GameState.h"
#include "tests/program/DemoRun.h"
#include "tests/support/battle/BattleSimulation.h"
#include "tests/support/camp/DemoBattleProbe.h"
#include "tests/support/camp/RecordedKeys.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace DemoCaveEndKeys_window_test {

namespace {

using namespace demorun;

// The headless first floor's random state; it lays the cave out from seed words of nought.
constexpr std::array<uint32_t, 4> kSeed{0x7E57CA5Eu, 0x00C0FFEEu, 0x12345678u, 0x0BADF00Du};
constexpr std::array<int32_t, 4> kWords{0, 0, 0, 0};
constexpr int32_t kHound = 0x20001000;

struct end_case_t {
    const char* name;
    // The recorded input under tests/battle/replays/, the headless run's golden and the run's own.
    const char* input;
    const char* headless;
    const char* golden;
    // The player's life at the floor's opening, as the headless run sets it; below 0: the new game's.
    double life;
    // The battle's result as the floor is left: its code and value.
    int32_t code, value;
};

const end_case_t kCases[] = {
    {"Defeat", "cave_defeat.txt", "tests/battle/golden/replay_cave_defeat.txt",
     "tests/program/golden/cave_defeat_keys.txt", 1.0, 3, kHound},
    {"Mouth", "cave_mouth.txt", "tests/battle/golden/replay_cave_mouth.txt",
     "tests/program/golden/cave_mouth_keys.txt", -1.0, 4, int32_t(0x80000003u)},
};

// The screenshots the run takes, in order.
enum shot_t { opening, middle, story, shots };

int g_shots = 0;
const camprun::keyed_descent_t* g_descent = nullptr;
// Whether the dungeon's seed words were drawn afresh once the floor was left.
bool g_fresh_words = false;

void ShootTheFloor() {
    const std::string& trace = g_descent->Trace();
    if (g_shots == opening && trace.find("floor 21\nstart\n") != std::string::npos) {
        Shot();
        ++g_shots;
    } else if (g_shots == middle && trace.find("  asked\n") != std::string::npos) {
        // The question the floor asks: the mouth's, or whether to leave the battle once the player fell.
        Shot();
        ++g_shots;
    }
    if (g_descent->Done() && !g_fresh_words) {
        std::array<int32_t, 4> words{};
        for (int32_t k = 0; k < 4; ++k)
            words[size_t(k)] = quillon::data::ivalue_at(8 + k);
        g_fresh_words = words != kWords;
    }
}

class DemoCaveEndKeysTest : public DemoGameTest, public ::testing::WithParamInterface<end_case_t> {};

TEST_P(DemoCaveEndKeysTest, TheFirstFloorTypedFromTheTitleEndsAsTheHeadlessRunAndTheStoryGoesOn) {
    const end_case_t& c = GetParam();
    // The headless runs trace the first floor without its "floor" line.
    const std::string headless = "floor 21\n" + camprun::SourceFile(c.headless);
    camprun::keyed_floor_t floor{
        21,
        battletest::parse_recorded_input(camprun::SourceFile(std::string("tests/battle/replays/") + c.input)),
        camprun::FloorOpening(headless, 21),
        {}};
    ASSERT_FALSE(floor.headless_start.empty()) << c.headless;
    if (c.life >= 0.0)
        floor.at_opening = [life = c.life](quillon::battle::system_t& battle) {
            battle.player()->set_life(life, false);
            camprun::SetPlayerHp(life);
        };
    std::vector<camprun::keyed_floor_t> floors;
    floors.push_back(std::move(floor));
    const auto descent =
        std::make_unique<camprun::keyed_descent_t>(std::move(floors), std::map<int32_t, int32_t>{});
    g_descent = descent.get();
    g_shots = 0;
    g_fresh_words = false;
    const std::string log = camprun::RunKeyedCave(*descent, kSeed, kWords, &ShootTheFloor, shots);
    ASSERT_FALSE(descent->Failed()) << descent->Failure() << "\n" << descent->Trace();
    ASSERT_TRUE(descent->Done()) << descent->Trace();

    const std::string trace = descent->Trace();
    EXPECT_EQ(descent->StirredRows(), (std::set<int32_t>{kHound}));
    EXPECT_EQ(camprun::Comparable(trace), camprun::Comparable(camprun::SharedLines(headless)));
    camprun::ExpectGoldenTrace(c.golden, trace);

    // The floor was left with the case's result, without a win; the label let the battle go, drew fresh seed
    // words and the story went on in the room.
    const std::string result = std::to_string(c.code) + ' ' + std::to_string(c.value);
    EXPECT_TRUE(trace.ends_with("  left the floor " + result + '\n')) << trace;
    const size_t end = log.find("[demo] battle end " + result);
    ASSERT_NE(end, std::string::npos) << log;
    EXPECT_EQ(log.find("[demo] battle won"), std::string::npos) << log;
    EXPECT_NE(log.find("[demo] page 4", end), std::string::npos) << log;
    EXPECT_TRUE(g_fresh_words);

    const std::vector<steppedrun::fs::path> pictures = Screenshots();
    ASSERT_EQ(pictures.size(), size_t(shots));
    const char* const names[] = {"the floor's opening", "the floor's question", "the story's page"};
    for (size_t k = 0; k < pictures.size(); ++k)
        EXPECT_TRUE(camprun::DrawnScene(pictures[k])) << names[k] << ": " << pictures[k];
}

INSTANTIATE_TEST_SUITE_P(Runs, DemoCaveEndKeysTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<end_case_t>& info) { return info.param.name; });

} // namespace

} // namespace DemoCaveEndKeys_window_test
