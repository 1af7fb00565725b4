// The effect actions' helper passes and makers: the summoning candidates of the two drop tables, the
// reference units of a list, the registry passes over the units, the cremation tally, the engine's fixed
// effect rows and its condition actions, and the fighter snapshots.
#include "battle/logic/actions/capture_actions.h"
#include "battle/logic/actions/condition_actions.h"
#include "battle/logic/effect_passes.h"
#include "battle/logic/exec_engine.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/logic_makers.h"
#include "battle/system/btSystem.h"
#include "data/DropTables.h"
#include "data/Items.h"
#include "data/StatusRecords.h"
#include "qlib/qdlFLD.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace EffectPasses_test {

namespace {

using namespace quillon;
using namespace quillon::battle::logic;
namespace unit = quillon::battle::unit;

constexpr int32_t wolf = 0x20000010, boar = 0x20000011, golem = 0x20000012, bat = 0x20000013,
                  rat = 0x20000014, idol = 0x20000015, pack = 5;

// A drop row present on every floor whose rate runs from `low` at level 1 to `high` at level 11.
std::string Drop(int32_t id, int low, int high, int style_bits = 1) {
    return R"({"id": )" + std::to_string(id) +
           R"(, "first_floor": 1, "last_floor": 99, "floor_step": 1, "segments": [1, 11, )" +
           std::to_string(low) + ", " + std::to_string(high) + R"(, 0, 0, 0, 0], "style_bits": )" +
           std::to_string(style_bits) + "}";
}

class EffectPasses : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetVariables(std::vector<int32_t>(40, 0));
        data::status();
        SetTable(u"btUnit", "unit",
                 R"([{"id": 120, "type": 2, "placement": 1, "stats": [10, 1, 1, 1]},
                     {"id": 536870928, "type": 6, "group": 5}, {"id": 536870929, "type": 12, "group": 5},
                     {"id": 536870930, "type": 7, "group": 6}, {"id": 536870931, "type": 11, "group": 5},
                     {"id": 536870932, "type": 8, "group": 5}])");
    }
    std::shared_ptr<battletest::BenchUnit> Unit(int32_t x, int32_t y) {
        auto u = AddUnit<battletest::BenchUnit>(120, x, y, 0x100);
        Battle().register_object(u);
        return u;
    }
};

TEST_F(EffectPasses, SummonCandidatesFromTheDifficultyTableThenTheModeTable) {
    // The difficulty table: a wolf, a unit of the wrong type, one of another group, a bat outside the
    // dungeon mode's bit, a rat at rate 0 and a trap id; the mode table offers the bat, the rat and the idol
    // again.
    SetTable(u"btDroppednormal", "dropped",
             "[" + Drop(wolf, 10, 30) + ", " + Drop(boar, 50, 50) + ", " + Drop(golem, 50, 50) + ", " +
                 Drop(bat, 40, 40, 0x10) + ", " + Drop(rat, 0, 0) + ", " + Drop(0x01000001, 50, 50) + "]");
    SetTable(u"btDropped", "dropped",
             "[" + Drop(bat, 20, 20, 0) + ", " + Drop(rat, 70, 70, 0) + ", " + Drop(idol, 0, 0, 0) + "]");
    weighted_table_t table;
    double total = 1.0; // added to, never reset
    summon_candidates(6, pack, table, total);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].value, wolf);
    EXPECT_DOUBLE_EQ(table[0].weight, 0.2) << "the rate at level 6, in percent";
    EXPECT_EQ(table[1].value, bat) << "left out by the mode bit, so the mode table offers it";
    EXPECT_DOUBLE_EQ(total, 1.0 + 0.2 + 0.2);
    // Another group: nothing fits, the table stays empty.
    weighted_table_t none;
    double none_total = 0.0;
    summon_candidates(6, 99, none, none_total);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none_total, 0.0);
}

TEST_F(EffectPasses, ReferenceUnitsAndRegistryPasses) {
    UseGrid(10, 8);
    auto a = Unit(1, 1);
    auto b = Unit(3, 2);
    auto c = Unit(9, 7);
    b->data_flag = true;
    c->skill_table.clear();
    a->life_value = 0.5;
    a->data_flag = true;

    std::vector<std::shared_ptr<unit::unit_t>> list{a, b, nullptr, c};
    keep_reference_units(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], b);

    std::set<std::shared_ptr<unit::unit_t>> living;
    collect_living_units(Battle(), living);
    EXPECT_EQ(living, (std::set<std::shared_ptr<unit::unit_t>>{b, c}));

    std::map<std::shared_ptr<unit::unit_t>, int32_t> numbers{{b, 40}};
    int32_t number = 0;
    number_units(Battle(), numbers, number);
    EXPECT_EQ(number, 3);
    EXPECT_EQ(numbers.at(a), 1);
    EXPECT_EQ(numbers.at(b), 40) << "a unit keeps its first number";
    EXPECT_EQ(numbers.at(c), 3);

    EXPECT_EQ(living_unit_on(Battle(), {3, 2}), b);
    EXPECT_EQ(living_unit_on(Battle(), {1, 1}), nullptr) << "a dead unit stands on no cell";
    EXPECT_EQ(living_unit_on(Battle(), {5, 5}), nullptr);

    std::map<int32_t, std::pair<int32_t, int32_t>> origins;
    c->dir = 6;
    index_unit_origins(Battle(), origins);
    ASSERT_EQ(origins.size(), 1u) << "one entry per race";
    EXPECT_EQ(origins.at(120), std::make_pair(a->dir, 1 + 1 * 10));

    std::map<std::shared_ptr<unit::unit_t>, stratum::grid_point> lifted{{c, {0, 0}}};
    lift_units(Battle(), lifted);
    EXPECT_EQ(lifted.at(b), (stratum::grid_point{3, 2}));
    EXPECT_EQ(b->area, (stratum::grid_rect{{-1, -1}, {0, 0}})) << "off the grid until the warp places it";
    EXPECT_EQ(c->area.low, (stratum::grid_point{9, 7})) << "a unit already in the map stays";

    std::vector<unit::unit_t*> all;
    collect_units(Battle(), all);
    EXPECT_EQ(all.size(), 3u);
}

TEST_F(EffectPasses, CremationTallyCountsUnflaggedAshes) {
    data::item_t ashes;
    ashes.id = 0x21000062;
    ashes.stack() = 3;
    data::item_t flagged = ashes;
    flagged.flags = 0x01;
    data::item_t other = ashes;
    other.id = 0x21000063;
    cremation_tally_t tally;
    for (const data::item_t* item : {&ashes, &flagged, &other, &ashes})
        EXPECT_FALSE(tally.add(*item)) << "the walk goes on";
    EXPECT_EQ(tally.total, 6);
    ASSERT_EQ(tally.items.size(), 2u);
    EXPECT_EQ(tally.items[0], std::make_pair(3, static_cast<const data::item_t*>(&ashes)));
}

TEST_F(EffectPasses, EngineRowsAndActions) {
    const uint8_t* row = engine_effect_row(60);
    EXPECT_EQ(row, engine_effect_row(60)) << "built once";
    EXPECT_EQ(fld_detail::le_i32(row + 28), 60);
    for (size_t k = 0; k < 5; ++k)
        EXPECT_EQ(uint32_t(fld_detail::le_i32(row + 32 + 4 * k)), 0x80000000u);
    for (size_t k = 0; k < 4; ++k)
        EXPECT_TRUE(std::isnan(fld_detail::le_f32(row + 52 + 4 * k)));
    EXPECT_EQ(row[84], 0x20);

    auto bad = make_bad_condition(nullptr, nullptr, nullptr, nullptr);
    auto hug = make_hug_condition(nullptr, nullptr, nullptr, nullptr);
    auto inflict = make_inflict(nullptr, nullptr, nullptr, nullptr, engine_effect_row(28), nullptr);
    EXPECT_TRUE(dynamic_cast<bad_condition_t*>(bad.get()));
    EXPECT_EQ(bad->kind(), 60);
    EXPECT_EQ(bad->effect, engine_effect_row(60));
    EXPECT_TRUE(dynamic_cast<hug_condition_t*>(hug.get()));
    EXPECT_EQ(hug->kind(), 64);
    EXPECT_TRUE(dynamic_cast<inflict_t*>(inflict.get()));
    EXPECT_EQ(inflict->kind(), 28);
    EXPECT_NE(bad->serial, hug->serial);

    // The engine's auto-capture is the falling capture, keeping the engine's flag.
    for (const bool flag : {true, false}) {
        std::unique_ptr<action_t> made = make_auto_capture(nullptr, nullptr, nullptr, nullptr, flag);
        auto* capture = dynamic_cast<auto_capture_t*>(made.get());
        ASSERT_TRUE(capture);
        EXPECT_EQ(capture->kind(), 74);
        EXPECT_EQ(capture->effect, engine_effect_row(74));
        EXPECT_EQ(capture->certain_on_overkill, flag);
    }
}

TEST_F(EffectPasses, FighterSnapshots) {
    auto a = Unit(1, 1);
    auto b = Unit(2, 1);
    fighter_list_t fighters;
    EXPECT_EQ(&make_fighters({}, fighters), &fighters);
    EXPECT_TRUE(fighters.empty());
    make_fighters({a, b, a}, fighters);
    ASSERT_EQ(fighters.size(), 3u);
    EXPECT_EQ(fighters[1]->unit_ptr, b.get());
    EXPECT_EQ(find_last_fighter(fighters, *a), fighters.begin() + 2) << "searched from the back";
    auto c = Unit(3, 1);
    EXPECT_EQ(find_last_fighter(fighters, *c), fighters.begin());
}

} // namespace

} // namespace EffectPasses_test
