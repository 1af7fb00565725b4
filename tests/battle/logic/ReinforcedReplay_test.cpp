// A long floor whose row sends reinforcements, replayed from recorded inputs on the headless simulation: the
// trace of every turn against its golden file from two seeds, and what the trace must show whatever the
// seed: new enemies come on the checks of the row's interval, only while few enemies live, each shown by its
// own order, and the dungeon record's reinforcement stream moves on a check only when the cap is drawn from a
// range.
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/battle/ReinforcedFloor.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace ReinforcedReplay_test {

namespace {

using battletest::reinforced_floor_t;

// One turn of a trace: whether a reinforcement's order came, and the stream and living hostile units after.
struct traced_turn_t {
    bool arrival = false;
    std::string stream;
    int hostile = 0;
};

// The start (element 0) and every turn of a trace.
std::vector<traced_turn_t> ReadTurns(const std::string& trace) {
    std::vector<traced_turn_t> turns;
    std::istringstream lines(trace);
    std::string line;
    while (std::getline(lines, line)) {
        if (line == "start" || line.rfind("turn ", 0) == 0)
            turns.emplace_back();
        else if (!turns.empty() && line.rfind("  orders", 0) == 0)
            turns.back().arrival = line.find(" add_unit_actor_t") != std::string::npos;
        else if (!turns.empty() && line.rfind("  reinforcement stream ", 0) == 0) {
            std::istringstream words(line.substr(std::string("  reinforcement stream ").size()));
            std::string word;
            words >> turns.back().stream >> word >> turns.back().hostile;
        }
    }
    return turns;
}

class ReinforcedReplay : public battletest::ReinforcedFloorSimulation {
  protected:
    std::string Play(const reinforced_floor_t& floor, std::array<uint32_t, 4> seed) {
        UseDemoBattle();
        UseReinforcedFloorTable(floor);
        BuildReinforcedFloor(floor, seed);
        describe_more = [this] { return ReinforcementLine(); };
        return Replay(battletest::parse_recorded_input(
            floortest::source_file("tests/battle/replays/reinforced_floor.txt")));
    }
};

TEST_F(ReinforcedReplay, EnemiesJoinALongFloorOnTheRowsIntervalWhileFewAreAlive) {
    const reinforced_floor_t floor; // a check every 5 turns, a cap drawn from 2 to 4
    ForEachSeed({{{41, 42, 43, 44}, "replay_reinforced_floor_a.txt"},
                 {{0xB16B00B5u, 0x1CEB00DAu, 0x0FF1CE00u, 0x5CA1AB1Eu}, "replay_reinforced_floor_b.txt"}},
                [&](const battletest::seed_t& seed, const std::string& golden) {
                    const std::string trace = Play(floor, seed);
                    const std::vector<traced_turn_t> turns = ReadTurns(trace);
                    ASSERT_EQ(turns.size(), 41u);
                    int arrivals = 0;
                    std::vector<size_t> draws;
                    for (size_t t = 1; t < turns.size(); ++t) {
                        if (turns[t].stream != turns[t - 1].stream)
                            draws.push_back(t);
                        if (!turns[t].arrival)
                            continue;
                        ++arrivals;
                        EXPECT_NE(turns[t].stream, turns[t - 1].stream)
                            << "turn " << t << ": an arrival outside a check";
                        // The arrival comes last in the turn, so the living before it are the living after it
                        // but one.
                        EXPECT_LE(turns[t].hostile - 1, floor.cap_high)
                            << "turn " << t << ": too many alive for one more";
                    }
                    EXPECT_GE(arrivals, 2) << "reinforcements came";
                    ASSERT_GE(draws.size(), 7u) << "a cap is drawn on every check";
                    for (size_t k = 1; k < draws.size(); ++k)
                        EXPECT_EQ(draws[k] - draws[k - 1], size_t(floor.interval))
                            << "the checks keep the interval";
                    floortest::ExpectGoldenText(golden, trace);
                });
}

TEST_F(ReinforcedReplay, ACapWithoutARangeDrawsNothingAndStillLetsEnemiesIn) {
    reinforced_floor_t floor;
    floor.cap_low = floor.cap_high = 3;
    const std::vector<traced_turn_t> turns = ReadTurns(Play(floor, {41, 42, 43, 44}));
    ASSERT_EQ(turns.size(), 41u);
    int arrivals = 0;
    for (size_t t = 1; t < turns.size(); ++t) {
        EXPECT_EQ(turns[t].stream, turns[0].stream) << "turn " << t << ": the stream moved";
        arrivals += turns[t].arrival ? 1 : 0;
    }
    EXPECT_GE(arrivals, 1);
}

} // namespace

} // namespace ReinforcedReplay_test
