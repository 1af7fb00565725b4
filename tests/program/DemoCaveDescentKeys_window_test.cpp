// The demo's whole cave played in the real program under Xvfb, installed as main() installs it, from the
// title and back to the story: the title and the story's pages clicked through to the garden, the outing's
// menu answered with the cave, and every floor played with the keys a player presses, one recorded input a
// turn, down to the Deepwarden on the last floor; its defeat wins the battle and the story goes on in the
// room. The program's random state and the dungeon's seed words are pinned before the cave is entered as the
// third headless descent pins them, and the enemies of the boss kind, which the wall clock stirs as they are
// made, are stirred as that descent's clock stirred them: each turn's end is traced as the headless replays
// trace it, against the run's own golden, and equals the headless descent's trace wherever the two share
// lines. On the last floor a Gloom Rat joins the fight after she fells one. Screenshots at the first floor's
// opening, at a Magpie Imp's theft, as the Deepwarden falls and on the story's page after the cave show the
// picture drawn.
#include "tests/program/DemoRun.h"
#include "tests/support/battle/BattleSimulation.h"
#include "tests/support/camp/DemoBattleProbe.h"
#include "tests/support/camp/RecordedKeys.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace DemoCaveDescentKeys_window_test {

namespace {

using namespace demorun;

// The third headless descent's random state and seed words, its recorded floors and its golden trace.
constexpr std::array<uint32_t, 4> kSeed{0x8A16EE95u, 0xAF48CB97u, 0x717461CAu, 0x54E6B2ECu};
constexpr std::array<int32_t, 4> kWords{0x55D50591, 0x5984FB62, 0x1BFB9AD6, 0x7C84FE46};
constexpr const char* kDescentGolden = "tests/battle/golden/replay_cave_descent_c.txt";
constexpr const char* kGolden = "tests/program/golden/cave_c_keys.txt";
const char* const kFloors[] = {"cave_c_21.txt", "cave_c_22.txt", "cave_c_23.txt"};
constexpr int32_t kHound = 0x20001000, kDeepwarden = 0x20001140;
// The races of the last floor that the cave sends as reinforcements.
const std::set<uint32_t> kLastFloorRaces{0x20001040u, 0x20001080u, 0x20001100u};

// The screenshots the run takes, in order.
enum shot_t { opening, theft, victory, story, shots };

int g_shots = 0;
const camprun::keyed_descent_t* g_descent = nullptr;

// After each drawn frame of the descent: the first floor's opening, the Magpie Imp's skill as its effect
// plays, the Deepwarden as it falls.
void ShootTheDescent() {
    if (g_shots == opening && g_descent->Trace().find("floor 21\nstart\n") != std::string::npos) {
        Shot();
        ++g_shots;
    }
    const char16_t* const marks[] = {u"Magpie Imp[] uses a skill.", u"Deepwarden[] is defeated."};
    if (g_shots == theft || g_shots == victory) {
        const std::vector<std::u16string> lines = camprun::BattleLogLines();
        if (std::any_of(lines.begin(), lines.end(), [&](const std::u16string& line) {
                return line.find(marks[g_shots - theft]) != std::u16string::npos;
            })) {
            Shot();
            ++g_shots;
        }
    }
}

// A trace with the log lines of the poison eating at Mirelle counted over the whole run instead of kept in
// their turns' blocks. The poison eats at the start of her turn, which the turn's end plays as it gives her
// the input again, and its line is shown a moment later: whether the line is in the log when a run reads the
// turn's end depends on the time its frames take (the program's the wall clock's, the headless harness's a
// fixed step). Her life at each turn's end shows when the poison ate.
std::string WithPoisonTicksCounted(const std::string& trace) {
    std::istringstream in(trace);
    std::string out;
    int ticks = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("  log The poison eats ", 0) == 0 && line.ends_with(" from [80ffff]Mirelle[]."))
            ++ticks;
        else
            out += line + '\n';
    }
    return out + "the poison ate at Mirelle " + std::to_string(ticks) + " times\n";
}

// Whether a unit of one of `races` stands on the last floor after its opening that was not there when it
// opened: an enemy that joined mid-floor.
bool JoinedTheLastFloor(const std::string& trace, const std::set<uint32_t>& races) {
    const size_t at = trace.find("floor 23\n");
    if (at == std::string::npos)
        return false;
    const std::vector<uint32_t> rows = battletest::rows_joined_mid_floor(trace.substr(at), false);
    return std::any_of(rows.begin(), rows.end(), [&](uint32_t row) { return races.count(row); });
}

using DemoCaveDescentKeysTest = DemoGameTest;

TEST_F(DemoCaveDescentKeysTest,
       TheWholeCaveTypedFromTheTitleFollowsTheHeadlessDescentToTheBossAndBackToTheStory) {
    const std::string headless = camprun::SourceFile(kDescentGolden);
    std::vector<camprun::keyed_floor_t> floors;
    for (int32_t serial = 21; serial <= 23; ++serial) {
        const std::string opening = camprun::FloorOpening(headless, serial);
        ASSERT_FALSE(opening.empty()) << "floor " << serial << " in " << kDescentGolden;
        floors.push_back({serial,
                          battletest::parse_recorded_input(camprun::SourceFile(
                              std::string("tests/battle/replays/") + kFloors[serial - 21])),
                          opening,
                          {}});
    }
    // The headless descent's bag holds none of the new game's belongings: its first entry is the Healing
    // Tonic picked up on the first floor. The new game keeps its tonics on shortcut key 1.
    const auto descent = std::make_unique<camprun::keyed_descent_t>(
        std::move(floors), std::map<int32_t, int32_t>{}, std::map<int32_t, int32_t>{{0, 0}});
    g_descent = descent.get();
    g_shots = 0;
    const std::string log = camprun::RunKeyedCave(*descent, kSeed, kWords, &ShootTheDescent, shots);
    ASSERT_FALSE(descent->Failed()) << descent->Failure() << "\n" << descent->Trace();
    ASSERT_TRUE(descent->Done()) << descent->Trace();

    // The hound and the Deepwarden were stirred by the clock, and again as the headless run stirred them.
    EXPECT_EQ(descent->StirredRows(), (std::set<int32_t>{kHound, kDeepwarden}));
    // Every turn as the headless descent took it, and against the run's own golden.
    EXPECT_EQ(camprun::Comparable(WithPoisonTicksCounted(descent->Trace())),
              camprun::Comparable(WithPoisonTicksCounted(camprun::SharedLines(headless))));
    EXPECT_NE(descent->Trace().find("[] was stolen!"), std::string::npos) << "the imp's skill took an item";
    EXPECT_TRUE(JoinedTheLastFloor(descent->Trace(), kLastFloorRaces)) << "a reinforcement joined the last floor";
    camprun::ExpectGoldenTrace(kGolden, WithPoisonTicksCounted(descent->Trace()));

    // The boss's defeat won the battle, the cave was left and the story went on in the room.
    const size_t won = log.find("[demo] battle won"), end = log.find("[demo] battle end 2 0");
    ASSERT_NE(won, std::string::npos) << log;
    ASSERT_NE(end, std::string::npos) << log;
    EXPECT_NE(log.find("[demo] page 4", end), std::string::npos) << log;

    const std::vector<steppedrun::fs::path> pictures = Screenshots();
    ASSERT_EQ(pictures.size(), size_t(shots));
    const char* const names[] = {"the first floor's opening", "the Magpie Imp's theft",
                                 "the Deepwarden's fall", "the story's page after the cave"};
    for (size_t k = 0; k < pictures.size(); ++k)
        EXPECT_TRUE(camprun::DrawnScene(pictures[k])) << names[k] << ": " << pictures[k];
}

} // namespace

} // namespace DemoCaveDescentKeys_window_test
