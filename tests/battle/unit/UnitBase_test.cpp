// The unit base: life, pinch and the ability to act, ids and seeds of new units, statistics, row binding, the
// actions a unit offers and the capture chance.
#include "battle/system/btSystem.h"
#include "battle/unit/controllers.h"
#include "battle/unit/unit_t.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <bit>

namespace UnitBase_test {

namespace {

using namespace quillon::battle::unit;
using battletest::BenchUnit;

constexpr int32_t rat = 0x20000011;
constexpr int32_t statue = 0x20000012;
constexpr int32_t stun = 0x24000005;

class UnitBase : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit", R"([
            {"id": 536870929, "type": 1, "word4": 7, "placement": 1, "stats": [100, 12, 8, 5], "flags70": 32},
            {"id": 536870930, "type": 1, "placement": 2, "stats": [0.25, 0, 0, 0], "flags70": 2}])");
        SetTable(u"btPassive", "passive", R"([
            {"source_id": 603979781, "passive_id": 1, "kind": 200},
            {"source_id": 777, "passive_id": 2, "kind": 1, "target": 0, "add": 10, "multiply": 0.5},
            {"source_id": 777, "passive_id": 3, "kind": 1, "target": 2, "add": 1},
            {"source_id": 777, "passive_id": 4, "kind": 1, "target": 4, "add": 1000}])");
        SetTable(u"btCondition", "condition", R"([{"id": 603979781}])");
    }
};

TEST_F(UnitBase, LifePinchAndActing) {
    auto unit = AddUnit(rat, 0, 0, 0x100);
    ASSERT_DOUBLE_EQ(unit->max_life(), 100.0);
    struct Case {
        double life;
        bool stunned;
        bool pinch;
        bool acts_normally; // kind 1
        bool acts_16;       // kind 16 (and 17)
        bool acts_22;
    };
    const Case cases[] = {
        {0.0, false, true, false, true, true},   {0.5, false, true, false, true, true},
        {0.0, true, true, false, false, true},   {20.0, false, true, true, true, true},
        {21.0, false, false, true, true, true},  {21.0, true, false, false, false, false},
        {150.0, false, false, true, true, true},
    };
    for (const Case& c : cases) {
        unit->life_value = c.life;
        unit->condition_list.clear();
        if (c.stunned)
            unit->GiveCondition(stun);
        const std::string at = "life " + std::to_string(c.life) + (c.stunned ? " stunned" : "");
        EXPECT_EQ(unit->is_in_pinch(), c.pinch) << at;
        EXPECT_EQ(unit->in_pinch_flag(), c.pinch ? 1 : 0) << at;
        EXPECT_EQ(unit->can_act(1), c.acts_normally) << at;
        EXPECT_EQ(unit->can_act(16), c.acts_16) << at;
        EXPECT_EQ(unit->can_act(17), c.acts_16) << at;
        EXPECT_EQ(unit->can_act(22), c.acts_22) << at;
        EXPECT_EQ(unit->is_alive(), c.life >= 1.0) << at;
    }
    unit->life_value = 150.0;
    EXPECT_DOUBLE_EQ(unit->life_clamped(), 100.0);
    EXPECT_DOUBLE_EQ(unit->life_up_to(40.0), 40.0);
    unit->life_value = 0.9;
    EXPECT_DOUBLE_EQ(unit->life_clamped(), 0.0);
    EXPECT_DOUBLE_EQ(unit->life_up_to(40.0), 0.0);
}

TEST_F(UnitBase, PinchThresholdFromTheStore) {
    SetConfig({{26, "0.5"}});
    auto unit = AddUnit(rat, 0, 0, 0x100);
    unit->life_value = 50.0;
    EXPECT_TRUE(unit->is_in_pinch());
    unit->life_value = 51.0;
    EXPECT_FALSE(unit->is_in_pinch());
    // A row whose life is below 1 pinches against a maximum of 1.
    auto tiny = AddUnit(statue, 0, 0, 0x100);
    tiny->life_value = 1.0;
    EXPECT_DOUBLE_EQ(tiny->max_life(), 1.0);
    EXPECT_FALSE(tiny->is_in_pinch());
}

TEST_F(UnitBase, IdsAndSeedsOfNewUnits) {
    std::array<uint32_t, 4> words{0x9E3779B9u, 0x7F4A7C15u, 0x12345678u, 0xDEADBEEFu};
    int32_t counter = 0x01FFFFF0; // ids wrap within 24 bits
    for (uint32_t n = 0; n < 16; ++n) {
        const unit_init_t init = make_unit_init(nullptr, counter, nullptr, {3, 4}, 2, words, 0x100);
        const uint32_t a = 0x20000000u | ((0x01FFFFF0u + n) & 0xFFFFFFu);
        EXPECT_EQ(uint32_t(init.id), a);
        const uint32_t q = a / 7;
        EXPECT_EQ(init.seeds[0], std::rotl(words[a & 3], int(a % 31))) << n;
        EXPECT_EQ(init.seeds[1], std::rotl(words[q & 3], int(q & 31))) << n;
    }
    EXPECT_EQ(counter, 0x02000000);
    // Ids 0x20000000..0x2000000F from a fresh counter, and all-zero words give the fixed pair.
    counter = 0;
    const unit_init_t first = make_unit_init(nullptr, counter, nullptr, {0, 0}, 4, words, 0);
    EXPECT_EQ(first.id, 0x20000000);
    const unit_init_t zero = make_unit_init(nullptr, counter, nullptr, {0, 0}, 4, {0, 0, 0, 0}, 0);
    EXPECT_EQ(zero.seeds[0], 0xCBBF7A44u);
    EXPECT_EQ(zero.seeds[1], 0x0139408Du);

    // A unit takes its record: size from the row, the area from the position, seeds and type.
    auto unit = AddUnit(rat, 5, 6, 0x100);
    EXPECT_EQ(unit->size, 1);
    EXPECT_EQ(unit->area, (area_t{{5, 6}, {6, 7}}));
    auto big = AddUnit(statue, 2, 2, 0x100);
    EXPECT_EQ(big->area, (area_t{{2, 2}, {4, 4}}));
    EXPECT_EQ(big->id, unit->id + 1);
    EXPECT_EQ(unit->origin_row, unit->row);
    EXPECT_EQ(unit->group_id(), 7);
}

TEST_F(UnitBase, CopyingTakesViewControllersGeneralAndHug) {
    auto first = AddUnit(rat, 1, 1, 0x100);
    first->view = std::make_shared<int>(3);
    first->general = 9;
    first->get_ai();
    const unit_init_t init = make_unit_init(&Battle(), *Battle().shared_counter, first->row, {1, 1}, 0,
                                            {1, 2, 3, 4}, 0x100, first.get());
    EXPECT_EQ(init.view, first->view);
    EXPECT_EQ(init.ai, first->ai);
    EXPECT_EQ(init.general, 9);
    auto second = std::make_shared<BenchUnit>(init);
    EXPECT_EQ(second->ai->unit, second.get()); // the record follows the new unit
}

TEST_F(UnitBase, StatisticsWithPassiveBonusesAndTheirCache) {
    auto unit = AddUnit(rat, 0, 0, 0x100);
    EXPECT_EQ(unit->base_stats(), (stats_t{100, 12, 8, 5}));
    unit->GrantSource(777);
    // Stat 0: 100 + 0.5 * 100 + 10; stat 2: 8 + 1; the row naming stat 4 is skipped.
    EXPECT_EQ(unit->stat_block(), (stats_t{160, 12, 9, 5}));
    EXPECT_DOUBLE_EQ(unit->max_life(), 160.0);
    unit->level_value = 3; // no growth row: the base stays
    EXPECT_EQ(unit->base_stats(), (stats_t{100, 12, 8, 5}));
}

TEST_F(UnitBase, BindingARow) {
    auto unit = AddUnit(rat, 0, 0, 0x100);
    const uint8_t* rat_row = unit->row;
    const uint8_t* statue_row = quillon::info::unit_row(statue)->data();
    (void)unit->normal_attack();
    struct Step {
        const uint8_t* row;
        bool inactive;
        bool changed;
    };
    const Step steps[] = {{rat_row, false, false},
                          {statue_row, false, true},
                          {statue_row, true, true},
                          {statue_row, true, false},
                          {rat_row, true, true}};
    for (const Step& s : steps) {
        const normal_attack_t* before = &unit->normal_attack();
        EXPECT_EQ(unit->bind_data(s.row, s.inactive), s.changed);
        EXPECT_EQ(unit->row, s.row);
        EXPECT_EQ(unit->inactive, s.inactive);
        EXPECT_EQ(unit->origin_row, rat_row);
        if (!s.changed) { // nothing dropped: the same cached profile
            EXPECT_EQ(&unit->normal_attack(), before);
        }
    }
    EXPECT_TRUE(unit->inactive_or_hidden());
}

TEST_F(UnitBase, ActionsOfferedByTheRow) {
    auto unit = AddUnit(rat, 0, 0, 0x100);
    EXPECT_EQ(unit->available_actions(3, 0), (std::vector<action_entry_t>{{rat, 0, 3}}));
    unit->life_value = 0;
    EXPECT_TRUE(unit->available_actions(3, 0).empty());
    EXPECT_EQ(unit->available_actions(16, 0), (std::vector<action_entry_t>{{rat, 0, 16}}));
    auto statue_unit = AddUnit(statue, 0, 0, 0x100); // its row offers none
    EXPECT_TRUE(statue_unit->available_actions(3, 0).empty());
}

TEST_F(UnitBase, CaptureChance) {
    const capture_params_t three{3, 0.2f, 0.6f, 0.5f, 1.0f};
    struct Case {
        capture_params_t row;
        int32_t attempt;
        double life;
        double expected;
    };
    const Case cases[] = {
        {{1, 0.2f, 0.6f, 1.0f, 1.0f}, 1, 10, 0.6f},
        {{1, 0.2f, 0.6f, 1.0f, 1.0f}, 4, 10, 0.6f},
        {three, 1, 10, 0.2f},
        {three, 2, 10, (0.2f + 0.6f) / 2},
        {three, 3, 10, 0.6f},
        {three, 7, 10, 0.6f}, // limited to the last chance
        {three, 3, 100, 0.6f * 0.5f},
        {three, 1, 100, 0.2f * 0.5f},
        {three, 3, 60, 0.6f * 0.75},
        {{3, 0.4f, 0.4f, 0.5f, 0.5f}, 2, 100, 0.4f * 0.5f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(capture_chance(c.row, 1, c.attempt, c.life, 100.0), c.expected, 1e-6)
            << c.attempt << " at life " << c.life;
    // A kind the party already has uses the last chance at once.
    quillon::data::dvalet_for_change()[42];
    EXPECT_NEAR(capture_chance(three, 42, 1, 10, 100.0), 0.6f, 1e-6);
}

} // namespace

} // namespace UnitBase_test
