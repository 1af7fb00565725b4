// Combining hostile units: who may combine and with whom, the merged unit's life and conditions (the chain
// condition left behind), the gathering place beside the struck unit, the end of a unit's gathering
// attempts, the chance remap and a unit that is its own partner.
#include "battle/act/action_t.h"
#include "battle/act/actor_entries.h"
#include "battle/logic/actions/action_factory.h"
#include "battle/logic/actions/combine_t.h"
#include "battle/logic/actions/usage_rules.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/unit_division.h"
#include "battle/state/btText.h"
#include "battle/state/dungeon_roles.h"
#include "battle/stratum/floor_t.h"
#include "battle/system/btSystem.h"
#include "battle/unit/ai_t.h"
#include "data/BattleTextSource.h"
#include "data/StatusRecords.h"
#include "tests/support/battle/SummonBench.h"

#include <gtest/gtest.h>

namespace Combine_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
namespace unit = quillon::battle::unit;
namespace data = quillon::data;
namespace btText = quillon::btText;
using quillon::stratum::grid_point;

constexpr int32_t hero = 0x20000011, slime = 0x20000012, mate = 0x20000013, king = 0x20000014,
                  guard = 0x20000015;
constexpr int32_t chain = 0x24000007;

class Combine : public battletest::SummonBench {
  protected:
    void SetUp() override {
        SummonBench::SetUp();
        // The guard's row is protected (bit 1 of byte 70).
        SetTable(u"btUnit", "unit", R"([
            {"id": 536870929, "type": 1, "placement": 1, "stats": [100, 10, 10, 10]},
            {"id": 536870930, "type": 1, "placement": 1, "stats": [20, 1, 1, 1]},
            {"id": 536870931, "type": 1, "placement": 1, "stats": [20, 1, 1, 1]},
            {"id": 536870932, "type": 1, "placement": 1, "stats": [50, 1, 1, 1]},
            {"id": 536870933, "type": 1, "placement": 1, "stats": [20, 1, 1, 1], "flags70": 2}])");
        SetTable(u"btCondition", "condition", R"([{"id": 603979783}, {"id": 603979825}])");
        SetTable(u"btPassive", "passive", R"([{"source_id": 603979783, "passive_id": 1, "kind": 900},
                                              {"source_id": 603979825, "passive_id": 2, "kind": 901}])");
        UseTexts(R"({
            "1": {"536870930": "Slime", "536870931": "Mate", "536870932": "King"},
            "2": {"138": "<unit> joins <str>.", "139": "<unit> is born.", "167": "They stand together."}})");
        UsePictureFloor({"############", "#1111111111#", "#1111111111#", "#1111111111#", "#1111111111#",
                         "#1111111111#", "############"});
    }
    std::shared_ptr<battletest::BenchUnit> Hostile(int32_t row, int32_t x, int32_t y, double life) {
        auto u = AddUnit(row, x, y, 0x100);
        u->life_value = life;
        u->level_value = 7;
        return u;
    }
    // Kind 22 of the acting unit on the struck unit, its subject hit.
    bool Strike(const std::shared_ptr<unit::unit_t>& by, const std::shared_ptr<unit::unit_t>& struck,
                int32_t mode, int32_t partner = mate, int32_t hit = 2) {
        fighter_t actor(by);
        fighter_t target(struck);
        action = make_action(record.get(), &actor, &identified, nullptr,
                             rows.Row(22, {{32, mode}, {36, partner}, {40, king}, {44, 3}}), nullptr);
        EXPECT_NE(action, nullptr);
        act::subject_t subject;
        subject.count_a = hit;
        return action && action->apply(subject, target);
    }
};

TEST_F(Combine, OnlyALivingUnprotectedHostileUnitWithAPartnerCombines) {
    auto by = Hostile(slime, 1, 1, 20.0);
    auto partner = Hostile(mate, 8, 3, 20.0);
    auto friendly = AddUnit(slime, 2, 4, 0x02);
    auto guard_unit = Hostile(guard, 4, 4, 20.0);
    auto dying = Hostile(slime, 5, 5, 0.5);
    auto struck = Hostile(slime, 3, 3, 20.0);
    struct case_t {
        const char* why;
        std::shared_ptr<unit::unit_t> target;
        int32_t partner, hit;
    } cases[] = {{"a friend", friendly, mate, 2},
                 {"protected", guard_unit, mate, 2},
                 {"dying", dying, mate, 2},
                 {"no partner of the kind", struck, hero, 2},
                 {"the subject was not hit", struck, mate, 1}};
    for (const case_t& c : cases) {
        for (const int32_t mode : {0, 1})
            EXPECT_FALSE(Strike(by, c.target, mode, c.partner, c.hit)) << c.why << " mode " << mode;
    }
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(partner->area.low, (grid_point{8, 3})) << "nobody moved";
    EXPECT_TRUE(record->suborders.empty());
}

TEST_F(Combine, APartnerThatIsNotANonPlayerUnitDoesNotCount) {
    // The first unit of the partner kind in the map is the player: the walk stops there.
    auto player = AddPlayer(mate, 6, 1);
    player->type |= 0x100;
    player->set_life(100.0, false);
    Hostile(mate, 8, 3, 20.0);
    auto struck = Hostile(slime, 3, 3, 20.0);
    const combine_t::partners_t partners = combine_t::find_partner(*struck, rows.Row(22, {{36, mate}}));
    EXPECT_FALSE(partners.found);
    EXPECT_TRUE(partners.units.empty());
    EXPECT_FALSE(Strike(struck, struck, 1));
}

TEST_F(Combine, MergingSumsWholeLivesAndLeavesTheChainConditionBehind) {
    auto by = Hostile(slime, 1, 1, 20.0);
    auto struck = Hostile(slime, 3, 3, 7.6);
    struck->GiveCondition(chain);
    struck->GiveCondition(stun);
    auto partner = Hostile(mate, 8, 3, 3.2);
    partner->GiveCondition(chain);
    by->get_ai()->combine_count() = 4;
    ASSERT_TRUE(Strike(by, struck, 1));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].cell, (grid_point{3, 3}));
    EXPECT_EQ(requests[0].level, 7);
    EXPECT_EQ(requests[0].level_rule, 0);
    std::shared_ptr<unit::unit_t> made;
    for (const auto& [id, u] : Battle().units)
        if (u && u->current_row_id() == king)
            made = u;
    ASSERT_NE(made, nullptr);
    EXPECT_DOUBLE_EQ(made->life(), 10.0) << "7 + 3";
    EXPECT_TRUE(made->has_condition(stun));
    EXPECT_FALSE(made->has_condition(chain));
    EXPECT_FALSE(struck->has_condition(chain)) << "unchained";
    EXPECT_EQ(Battle().units.count(struck->id) + Battle().units.count(partner->id), 0u) << "both leave";
    EXPECT_EQ(by->get_ai()->combine_count(), -1);
    auto orders = battletest::SubordersOf<act::combine_t>(*record);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0]->unit_a, partner->id);
    EXPECT_EQ(orders[0]->unit_b, struck->id);
    EXPECT_EQ(orders[0]->argument_b, 3);
    EXPECT_EQ(orders[0]->placement, nullptr);
    EXPECT_NE(orders[0]->held, nullptr);
    EXPECT_EQ(orders[0]->held, requests[0].hold) << "one token for the order and the new unit";
    const auto lines = battletest::LogLines(*record);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(u"joins Mate."), std::u16string::npos);
    EXPECT_NE(lines[1].find(u"is born."), std::u16string::npos);

    // A refused new unit changes nothing.
    NewRecord();
    refuse = true;
    auto again = Hostile(slime, 3, 3, 5.0);
    again->GiveCondition(chain);
    Hostile(mate, 6, 5, 5.0);
    EXPECT_FALSE(Strike(by, again, 1));
    EXPECT_TRUE(again->has_condition(chain));
    EXPECT_EQ(Battle().units.count(again->id), 1u);
}

TEST_F(Combine, GatheringBringsThePartnerTwoStepsBesideTheStruckUnit) {
    auto struck = Hostile(slime, 3, 3, 20.0);
    struck->dir = 6;
    auto partner = Hostile(mate, 8, 3, 20.0);
    partner->dir = 1;
    ASSERT_TRUE(Strike(struck, struck, 0));
    EXPECT_EQ(partner->area.low, (grid_point{5, 3})) << "two steps toward the side it came from";
    EXPECT_EQ(partner->dir, 2);
    EXPECT_EQ(Battle().units.count(partner->id), 1u);
    auto orders = battletest::SubordersOf<act::combine_t>(*record);
    ASSERT_EQ(orders.size(), 1u);
    ASSERT_NE(orders[0]->placement, nullptr);
    EXPECT_EQ(orders[0]->placement->cell_a, (grid_point{5, 3}));
    EXPECT_EQ(orders[0]->placement->facing_a, 2);
    EXPECT_EQ(orders[0]->placement->cell_b, (grid_point{3, 3}));
    EXPECT_EQ(orders[0]->placement->facing_b, 6);
    EXPECT_EQ(orders[0]->facing1, 6) << "the partner turns toward the struck unit";
    const auto lines = battletest::LogLines(*record);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(u"joins Slime."), std::u16string::npos) << "named by row id order";
    EXPECT_EQ(lines[1], u"They stand together.");
    EXPECT_EQ(struck->get_ai()->combine_count(), -1);
    EXPECT_FALSE(combine_roll(*struck, *struck, rows.Row(22, {{32, 0}, {40, king}}), 0));
    EXPECT_TRUE(combine_roll(*struck, *struck, rows.Row(22, {{32, 0}, {40, king}}), 1)) << "forced";
}

TEST_F(Combine, AGatheringPartnerWithoutAFreeCellStaysPut) {
    quillon::stratum::release_floor();
    UsePictureFloor({"###############", "#1###########1#", "###############"});
    auto struck = Hostile(slime, 1, 1, 20.0);
    auto partner = Hostile(mate, 13, 1, 20.0);
    partner->dir = 5;
    ASSERT_TRUE(Strike(struck, struck, 0)) << "the use still succeeds";
    EXPECT_EQ(partner->area.low, (grid_point{13, 1}));
    EXPECT_EQ(partner->dir, 5);
    auto orders = battletest::SubordersOf<act::combine_t>(*record);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0]->placement->facing_a, -1) << "not placed";
}

TEST_F(Combine, TheChanceRemapAndTheGatheringCount) {
    auto by = Hostile(slime, 1, 1, 20.0);
    auto candidate = Hostile(slime, 3, 3, 20.0);
    EXPECT_EQ(usage_rule_of(22), &test_combine_use);
    struct case_t {
        float r52, r56, r60, r64;
        bool answer;
    } cases[] = {{5, 5, 0, 1, true},  {5, 5, 1, 0, false}, {0, 10, 0, 0, false},
                 {0, 10, 1, 1, true}, {0, 1, 0, 1, true},  {0, 1, 2, 1, true}};
    for (const case_t& c : cases) {
        by->get_ai()->combine_count() = 0;
        by->get_ai()->combine_turn() = Battle().turn_number() + 1;
        const uint8_t* row =
            rows.Row(22, {{32, 0}, {40, king}}, {{52, c.r52}, {56, c.r56}, {60, c.r60}, {64, c.r64}});
        const uint32_t before = data::dungeon().get().seed[combine_seed].x;
        EXPECT_EQ(test_combine_use(*by, *candidate, row, 0), c.answer ? 0 : 2)
            << c.r52 << " " << c.r56 << " " << c.r60 << " " << c.r64;
        EXPECT_EQ(by->get_ai()->combine_count(), 1) << "counted once per turn";
        EXPECT_EQ(data::dungeon().get().seed[combine_seed].x, before) << "certain answers draw nothing";
        EXPECT_EQ(test_combine_use(*by, *candidate, row, 0), c.answer ? 0 : 2);
        EXPECT_EQ(by->get_ai()->combine_count(), 1) << "the same turn";
    }
    // A friend is never a candidate; merging counts the damage of both.
    auto friendly = AddUnit(slime, 5, 5, 0x02);
    EXPECT_FALSE(combine_roll(*by, *friendly, rows.Row(22, {{32, 0}, {40, king}}, {{60, 1}, {64, 1}}), 0));
    auto partner = Hostile(mate, 8, 3, 20.0);
    partner->get_ai()->damage_count() = 3;
    candidate->get_ai()->damage_count() = 2;
    const uint8_t* merging =
        rows.Row(22, {{32, 1}, {36, mate}, {40, king}}, {{52, 0}, {56, 5}, {60, 0}, {64, 1}});
    EXPECT_TRUE(combine_roll(*by, *candidate, merging, 0)) << "5 hits of 5";
}

TEST_F(Combine, AUnitOfThePartnersKindIsItsOwnPartner) {
    auto by = Hostile(slime, 1, 1, 20.0);
    auto struck = Hostile(mate, 3, 3, 7.0);
    ASSERT_TRUE(Strike(by, struck, 1));
    std::shared_ptr<unit::unit_t> made;
    for (const auto& [id, u] : Battle().units)
        if (u && u->current_row_id() == king)
            made = u;
    ASSERT_NE(made, nullptr);
    EXPECT_DOUBLE_EQ(made->life(), 14.0) << "its life counted twice";
}

} // namespace

} // namespace Combine_test
