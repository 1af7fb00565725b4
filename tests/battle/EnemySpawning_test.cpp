// Random enemies: groups spawned by race under the floor's enemy cap (counted once per group) with the
// strong-spawn chance, the player's special actions, and a golden list of the enemies a fixture floor starts
// with for one seed.
#include "battle/logic/btEnemySpawn.h"
#include "battle/logic/btPlayerSetup.h"
#include "battle/stratum/floor_t.h"
#include "battle/system/btSystem.h"
#include "battle/unit/player_unit_t.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <iomanip>
#include <sstream>

namespace EnemySpawning_test {

namespace {

using namespace quillon;
using namespace quillon::battle;
using stratum::grid_point;

const std::vector<std::string> kThreeRooms = {
    "#################", //
    "#11111#22222#333#", //
    "#11111#22222#333#", //
    "#11111#22222#333#", //
    "#11111#22222#333#", //
    "###+#####+####+##", //
    "#..............##", //
    "#################", //
};

class EnemySpawning : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetVariables(std::vector<int32_t>(40, 0));
        SetTable(u"btUnit", "unit", R"([
            {"id": 10, "type": 1, "placement": 1, "stats": [30, 10, 8, 6], "flags70": 32},
            {"id": 50, "type": 12, "placement": 1, "stats": [20, 0, 6, 4]},
            {"id": 64, "type": 12, "placement": 1, "stats": [20, 0, 6, 4]}])");
        SetTable(u"btFloorVelmorra", "floor", R"([
            {"id": -2147483648, "weights": [50, 64]},
            {"id": 1, "floor_level": 3, "weights": [1.0, 1.0], "enemy_counts": [2, 3]}])");
        SetConfig({{95, "1.0"}});
        data::status().edit().hp = 25.0;
        UsePictureFloor(kThreeRooms);
        Battle().stage_floor_row = info::floor_row(1)->data();
        (*Battle().stage_record)[1] = 1;
        (*Battle().stage_record)[2] = 3;
    }
    int32_t Enemies() {
        int32_t n = 0;
        for (const auto& [id, u] : Battle().units)
            n += (u->type & 0xFF00) ? 1 : 0;
        return n;
    }
};

TEST_F(EnemySpawning, NoGroupMakesNothingAndDrawsNothing) {
    const uint64_t pick = logic::races(Battle()).pick_generator.state();
    const uint64_t trap = Battle().rng_trap.state();
    EXPECT_TRUE(logic::spawn_enemies(Battle(), stratum::unset_point, 0, 0, false, 1.0f).empty());
    EXPECT_EQ(logic::races(Battle()).pick_generator.state(), pick);
    EXPECT_EQ(Battle().rng_trap.state(), trap);
}

TEST_F(EnemySpawning, TheRaceTableNamesItsRacesByTheHeaderRow) {
    // The floor row weighs the first three columns 1, 2 and 3; the header row names their races.
    struct Case {
        const char* name;
        const char* header; // null: the floor table has no header row
        std::vector<distributer_entry_t> entries;
        double hit_chance;
    };
    constexpr int32_t indefinite = INT32_MIN;
    const Case cases[] = {
        {"races by the header",
         R"({"id": -2147483648, "weights": [50, 64, 50.9, 64]},)",
         {{1.0, 50}, {2.0, 64}, {3.0, 50}},
         0.1},
        {"names out of the integer range",
         R"({"id": -2147483648, "weights": [3e9, -1099511627776, 64]},)",
         {{1.0, indefinite}, {2.0, indefinite}, {3.0, 64}},
         0.1},
        {"no header row", nullptr, {}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetTable(u"btFloorVelmorra", "floor",
                 std::string("[") + (c.header ? c.header : "") + R"({"id": 1, "weights": [1.0, 2.0, 3.0]}])");
        Battle().stage_floor_row = info::floor_row(1)->data();
        Battle().race_distributer.reset();
        race_distributer_t& races = logic::races(Battle());
        std::vector<distributer_entry_t> entries = races.entries;
        std::sort(
            entries.begin(), entries.end(),
            [](const distributer_entry_t& a, const distributer_entry_t& b) { return a.weight < b.weight; });
        EXPECT_EQ(entries, c.entries);
        EXPECT_DOUBLE_EQ(races.hit_chance, c.hit_chance) << "the table was prepared";
        EXPECT_EQ(&logic::races(Battle()), &races);
    }
}

TEST_F(EnemySpawning, TheCapIsTakenOncePerGroup) {
    // The floor row allows 3 enemies: a group of 5 started below the cap makes all five.
    EXPECT_EQ(logic::spawn_enemies(Battle(), stratum::unset_point, 0, 5, false, 0.0f).size(), 5u);
    EXPECT_EQ(Enemies(), 5);
    EXPECT_TRUE(logic::spawn_enemies(Battle(), stratum::unset_point, 0, 2, false, 0.0f).empty())
        << "at the cap";
    EXPECT_EQ(logic::spawn_enemies(Battle(), stratum::unset_point, 0, 2, true, 0.0f).size(), 2u) << "forced";
}

TEST_F(EnemySpawning, TheStrongChanceDecidesTheVariant) {
    for (const auto& [chance, type] : {std::pair{1.0f, 0xC00u}, std::pair{0.0f, 0x100u}}) {
        std::vector<std::shared_ptr<unit::unit_t>> made =
            logic::spawn_enemies(Battle(), stratum::unset_point, 0, 1, true, chance);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0]->type, type) << chance;
    }
}

TEST_F(EnemySpawning, ANearPositionTakesTheNearestEnterableCellFacingIt) {
    // The corner of the wall: the room's first cell is the nearest one a unit can enter.
    std::vector<std::shared_ptr<unit::unit_t>> made =
        logic::spawn_enemies(Battle(), {0, 0}, 0, 1, true, 0.0f);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->area.low, (grid_point{1, 1}));
    EXPECT_EQ(made[0]->dir, quillon::dir8_from_vector({-1.0f, -1.0f})) << "facing the position asked for";
}

TEST_F(EnemySpawning, ThePlayerOffersItsSpecialActionOnlyWithItsRowFlag) {
    EXPECT_TRUE(logic::player_special_actions(Battle(), 1).empty()) << "no player";
    AddPlayer(10, 2, 2);
    const std::vector<unit::action_entry_t> actions = logic::player_special_actions(Battle(), 1);
    EXPECT_EQ(actions, (std::vector<unit::action_entry_t>{{10, 0, 1}}));
}

TEST_F(EnemySpawning, TheFloorsStartingEnemiesForOneSeed) {
    SetVariables({0, 0, 0, 0, 0, 0, 0, 1, 0x1234, 0x5678, 0x9ABC, 0xDEF0, 0, 0, 0, 0, 0, 0, 3});
    battle.reset(); // a battle lets go of the floor when it goes
    UsePictureFloor(kThreeRooms);
    Battle().stage_floor_row = info::floor_row(1)->data();
    (*Battle().stage_record)[1] = 1;
    (*Battle().stage_record)[2] = 3;
    ASSERT_TRUE(logic::add_initial_enemies(Battle(), 2, 3));
    std::ostringstream out;
    for (const auto& [id, u] : Battle().units)
        if (u->type & 0xFF00)
            out << std::hex << "0x" << id << std::dec << " row " << u->row_id() << " at " << u->area.low.x
                << "," << u->area.low.y << " facing " << u->dir << " type 0x" << std::hex << u->type
                << std::dec << " level " << u->level() << "\n";
    floortest::ExpectGoldenText("initial_enemies_kind2.txt", out.str());
}

} // namespace

} // namespace EnemySpawning_test
