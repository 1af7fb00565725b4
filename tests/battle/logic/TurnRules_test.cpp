// Rules of the running battle fed through the game's wiring (battle::install, the input controller): the turn
// warnings of a fresh battle, the enemy count the scripts read on a floor with reinforcements, a hold that
// ends when its holder falls, the party's order in which the valets shape a turn start, and an enemy that
// hides at its turn start.
#include "battle/api/ApiBattle.h"
#include "battle/logic/amounts.h"
#include "battle/system/btSystem.h"
#include "battle/unit/hug_t.h"
#include "battle/unit/npc_unit_t.h"
#include "battle/unit/unit_t.h"
#include "data/ConditionMaps.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"
#include "tests/support/battle/ReinforcedFloor.h"
#include "tests/support/battle/TraceRecorder.h"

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

using TurnRules = battletest::ReinforcedFloorSimulation;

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
    EXPECT_EQ(battle::logic::scaled_amount(Battle(), 2, false), 6) << "the second level's factor";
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
    UseDemoTableWith(u"btCondition", "condition", "{\"id\": " + std::to_string(hold) + "}");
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

// Each player turn start the party's hunger grows by a step its valets' kind-10 passives shape: a row raises
// the step to at least its first value, or adds its second value once per occurrence. With a floor in one
// row, the valets' order decides the step: they come in the party's order, the valet registry's, whatever
// their unit ids.
TEST_F(TurnRules, TheValetsShapeTheHungerStepInThePartysOrder) {
    constexpr int32_t at_least_30 = 0x24000050, less_5 = 0x24000051;
    UseDemoBattle();
    UseDemoTableWith(u"btCondition", "condition",
                     "{\"id\": " + std::to_string(at_least_30) + "}, {\"id\": " + std::to_string(less_5) +
                         "}");
    UseDemoTableWith(u"btPassive", "passive",
                     "{\"source_id\": " + std::to_string(at_least_30) +
                         ", \"passive_id\": 1, \"kind\": 10, \"target\": 30}, {\"source_id\": " +
                         std::to_string(less_5) + ", \"passive_id\": 1, \"kind\": 10, \"second\": -5}");
    // TP to spare; a step of 20, 10 more with valets, TP drops only after 1000.
    SetConfig({{3, "100"}, {4, "100"}, {108, "20"}, {109, "10"}, {111, "1000"}});
    battle_definition_t d;
    d.floor = {"##########", "#11111111#", "#11111111#", "#11111111#", "##########"};
    d.units = {{'p', mirelle, 3, 2, 2}, {'v', first_valet, 2, 1, 2}, {'v', second_valet, 2, 3, 2}};
    Build(d);
    std::vector<std::shared_ptr<battle::unit::unit_t>> valets;
    for (const auto& [id, unit] : Battle().units)
        if (unit && (unit->ally_flags() & 0x02))
            valets.push_back(unit);
    ASSERT_EQ(valets.size(), 2u);
    ASSERT_LT(valets[0]->id, valets[1]->id);
    // The valet made first holds the floor of 30, the other takes 5 off; the party puts the second first.
    for (const auto& [valet, condition] : {std::pair{valets[0], at_least_30}, std::pair{valets[1], less_5}}) {
        const std::optional<info::conditioninf_t> row = info::condition_row(condition);
        ASSERT_TRUE(row);
        ASSERT_TRUE(valet->add_condition_passives(row->data(), 100).changed);
    }
    Battle().object_registry.entries.clear();
    valets[1]->key = {0, false};
    valets[0]->key = {1, false};
    Battle().register_all({valets[0], valets[1]});
    data::status().edit().tp = 50;

    describe_more = [this] { return "  hunger " + std::to_string(Battle().general.accumulator) + '\n'; };
    through_controller = true;
    const std::string trace = Replay(Waits(4));
    std::vector<int32_t> hunger;
    for (size_t at = trace.find("  hunger "); at != std::string::npos; at = trace.find("  hunger ", at + 1))
        hunger.push_back(std::stoi(trace.substr(at + 9)));
    ASSERT_EQ(hunger.size(), 5u) << trace;
    // The battle's first turn start drains nothing.
    EXPECT_EQ(hunger[1], 0);
    for (size_t k = 2; k < hunger.size(); ++k)
        EXPECT_EQ(hunger[k] - hunger[k - 1], 40) << "turn " << k << ": 20 less 5, at least 30, and 10\n"
                                                 << trace;
}

// A rat under the presence rule that meets Mirelle hides at its turn start: the hide is among the phase's
// orders, bound to the rat's presence cell.
TEST_F(TurnRules, AnEnemyThatMeetsThePlayerHidesAtItsTurnStart) {
    UseDemoBattle();
    UseDemoTableWith(u"btPassive", "passive",
                     "{\"source_id\": " + std::to_string(rat) +
                         R"(, "passive_id": 1, "kind": 91, "target": 3})");
    battle_definition_t d;
    d.floor = {"##########", "#11111111#", "#11111111#", "##########"};
    d.units = {{'p', mirelle, 1, 1, 2}, {'e', rat, 5, 2, 6}};
    Build(d);
    std::shared_ptr<battle::unit::npc_unit_t> shade;
    for (const auto& [id, unit] : Battle().units)
        if (auto npc = std::dynamic_pointer_cast<battle::unit::npc_unit_t>(unit))
            shade = npc;
    ASSERT_TRUE(shade && shade->tracked);
    EXPECT_FALSE(shade->is_hidden());

    through_controller = true;
    const std::string trace = Replay(Waits(3));
    // The hide comes with the rat's turn start, before its step; it is not made again while the rat stays
    // hidden at the same level.
    const std::string turn_start = "on_enemy_t hide_t move_t";
    const size_t hide = trace.find(turn_start);
    ASSERT_NE(hide, std::string::npos) << trace;
    EXPECT_EQ(trace.find("hide_t", hide + turn_start.size()), std::string::npos) << trace;
    EXPECT_TRUE(shade->is_hidden()) << trace;
    EXPECT_TRUE(shade->presence_cell) << "the cell the played hide is bound to lives on";
}

// When the condition that gates Mirelle's steps wears off at her turn start, her turn state is taken again
// where she stands: the turn start's orders show her view afresh (the sight mode and the markers), which a
// turn start without the change does not.
TEST_F(TurnRules, ThePlayersTurnStateIsTakenAgainWhenItsGatingConditionWearsOff) {
    constexpr int32_t gate = 0x24000006;
    size_t views[2] = {0, 0};
    for (const bool gated : {false, true}) {
        SCOPED_TRACE(gated ? "gated" : "free");
        TearDown();
        SetUp();
        UseDemoBattle();
        UseDemoTableWith(u"btCondition", "condition", "{\"id\": " + std::to_string(gate) + "}");
        UseDemoTableWith(u"btPassive", "passive",
                         "{\"source_id\": " + std::to_string(gate) + R"(, "passive_id": 1, "kind": 200})");
        battle_definition_t d;
        d.floor = {"#########", "#1111111#", "#1111111#", "#########"};
        d.units = {{'p', mirelle, 1, 1, 2}};
        Build(d);
        ASSERT_TRUE(player_unit);
        if (gated) {
            const std::optional<info::conditioninf_t> row = info::condition_row(gate);
            ASSERT_TRUE(row);
            ASSERT_TRUE(player_unit->add_condition_passives(row->data(), 1).changed);
            ASSERT_TRUE(player_unit->has_condition(gate));
        }
        battletest::TraceRecorder made;
        through_controller = true;
        const std::string trace = Replay(Waits(3));
        EXPECT_FALSE(player_unit->has_condition(gate)) << trace;
        views[gated ? 1 : 0] = made.Named("marker_blind").size() + made.Named("marker").size();
    }
    EXPECT_EQ(views[1], views[0] + 2) << "the sight mode and the markers, when the condition wore off";
}

} // namespace

} // namespace TurnRules_test
