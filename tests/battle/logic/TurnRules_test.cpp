// Rules of the running battle fed through the game's wiring (battle::install, the input controller): the turn
// warnings of a fresh battle, the enemy count the scripts read on a floor with reinforcements, a hold that
// ends when its holder falls, and the order in which the valets act.
#include "battle/api/ApiBattle.h"
#include "battle/system/btSystem.h"
#include "battle/unit/hug_t.h"
#include "battle/unit/unit_t.h"
#include "data/ConditionMaps.h"
#include "data/MasterTables.h"
#include "tests/support/battle/ReinforcedFloor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TurnRules_test {

namespace {

using namespace quillon;
using battletest::battle_definition_t;
using battletest::recorded_input_t;

constexpr int32_t mirelle = 10, first_valet = 0x20000001, second_valet = 0x20000002, rat = 0x20001001;

std::vector<recorded_input_t> Waits(int count) {
    std::vector<recorded_input_t> inputs;
    for (int k = 1; k <= count; ++k)
        inputs.push_back({0.5 * k, "wait", {}});
    return inputs;
}

// The turns of a trace (from 1) in which a log line holding `text` appeared.
std::vector<int> TurnsLogging(const std::string& trace, const std::string& text) {
    std::vector<int> turns;
    int turn = 0;
    size_t at = 0;
    while (at < trace.size()) {
        size_t end = trace.find('\n', at);
        if (end == std::string::npos)
            end = trace.size();
        const std::string line = trace.substr(at, end - at);
        if (line.rfind("turn ", 0) == 0)
            turn = std::stoi(line.substr(5));
        else if (line.rfind("  log ", 0) == 0 && line.find(text) != std::string::npos)
            turns.push_back(turn);
        at = end + 1;
    }
    return turns;
}

class TurnRules : public battletest::ReinforcedFloorSimulation {};

// Without a restore in between, the controller warns once for each level the turns spent reach, with the
// level's log line, and the amounts the battle scales follow the level reached.
TEST_F(TurnRules, AFreshBattleWarnsAtEachLevelItsTurnsReach) {
    UseDemoBattle();
    UseDemoTexts();
    // Two levels, after 2 and 4 turns spent; the second scales amounts by 3.
    SetConfig({{53, "2"}, {54, "2"}, {56, "1.0"}, {57, "4"}, {59, "3.0"}});
    battle_definition_t d;
    d.floor = {"############", "#1111111111#", "#1111111111#", "############"};
    d.units = {{'p', mirelle, 1, 1, 2}, {'e', rat, 10, 2, 6}};
    Build(d);
    through_controller = true;
    ASSERT_EQ(Battle().warning_state.current_level, -1);
    const std::string trace = Replay(Waits(6));
    const uint32_t elapsed = Battle().turn.element[4] - Battle().turn.element[7];
    ASSERT_GE(elapsed, 4u) << trace;
    const std::vector<int> first = TurnsLogging(trace, "The air grows heavy");
    const std::vector<int> second = TurnsLogging(trace, "The miasma thickens");
    ASSERT_EQ(first.size(), 1u) << trace;
    ASSERT_EQ(second.size(), 1u) << trace;
    EXPECT_LT(first[0], second[0]);
    EXPECT_EQ(Battle().warning_state.current_level, 1);
    EXPECT_TRUE(Battle().warning_state.last_reached);
    EXPECT_EQ(Battle().scaled_amount(2, false), 6) << "the second level's factor";
}

// The scripts end a floor when no enemy is left: an enemy that came as a reinforcement is counted, so the
// floor is not won while it lives.
TEST_F(TurnRules, TheEnemyCountIncludesAReinforcement) {
    battletest::reinforced_floor_t floor;
    floor.enemies = 1;
    floor.cap_low = floor.cap_high = 3;
    UseDemoBattle();
    UseReinforcedFloorTable(floor);
    BuildReinforcedFloor(floor, {61, 62, 63, 64});
    through_controller = true;
    EXPECT_EQ(::api_BTL_GetEnemyCount(), 1.0) << "the enemy on the floor at the start";
    const std::string trace = Replay(Waits(floor.interval + 1));
    ASSERT_NE(trace.find("add_unit_actor_t"), std::string::npos) << trace;
    int32_t enemies = 0;
    for (const auto& [id, unit] : Battle().units)
        enemies += unit && unit->enemy_flags() != 0 ? 1 : 0;
    EXPECT_GE(enemies, 2) << trace;
    EXPECT_EQ(::api_BTL_GetEnemyCount(), double(enemies));
}

// Held by a rat, Mirelle strikes it down: the fallen holder lets go, so she is free and walks on.
TEST_F(TurnRules, AHoldEndsWhenItsHolderFalls) {
    constexpr int32_t hold = 0x24000007;
    UseDemoBattle();
    std::string conditions = battletest::DemoTableFile("btCondition.json");
    conditions.insert(conditions.rfind(']'), ", {\"id\": " + std::to_string(hold) + "}");
    SetTable(u"btCondition", "condition", conditions);
    battle_definition_t d;
    d.floor = {"#######", "#11111#", "#11111#", "#######"};
    d.units = {{'p', mirelle, 1, 1, 2}, {'e', rat, 2, 1, 6}};
    Build(d);
    std::shared_ptr<battle::unit::unit_t> holder;
    for (const auto& [id, unit] : Battle().units)
        if (unit && unit->enemy_flags() != 0)
            holder = unit;
    ASSERT_TRUE(holder && player_unit);
    holder->set_life(1.0, false);
    const std::optional<info::conditioninf_t> row = info::condition_row(hold);
    ASSERT_TRUE(row);
    data::condition_entry_t entry;
    entry.source = hold;
    entry.condition_row = row->data();
    entry.value = 3.0;
    player_unit->conditions_mutable().emplace(hold, entry);
    battle::unit::make_hug(*holder, *player_unit);
    ASSERT_TRUE(player_unit->has_condition(hold));

    through_controller = true;
    const std::string trace = Replay({{0.5, "attack", {}}, {1.0, "move", {2}}});
    EXPECT_FALSE(Battle().units.count(holder->id)) << "the rat fell\n" << trace;
    EXPECT_FALSE(player_unit->has_condition(hold)) << trace;
    EXPECT_FALSE(battle::unit::in_hug(*player_unit));
    EXPECT_EQ(player_unit->area.low, (stratum::grid_point{2, 1})) << "she walked on\n" << trace;
}

} // namespace

} // namespace TurnRules_test
