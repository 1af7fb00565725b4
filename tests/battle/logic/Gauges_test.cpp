// The gauge actions: healing by formula (the full maximum, the floor of 1 before truncation), TP lowered past
// zero with its reactions, TP granted after a damaging use, the life and TP bonuses, and the follow-up and
// hand-over queues; the non-player healing rule's ratio gate; the hunger reset.
#include "battle/act/action_t.h"
#include "battle/interface/gauge_change.h"
#include "battle/logic/actions/action_factory.h"
#include "battle/logic/actions/gauge_actions.h"
#include "battle/logic/actions/usage_rules.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/fighter_values.h"
#include "battle/system/btSystem.h"
#include "battle/unit/ai_t.h"
#include "data/GameState.h"
#include "data/StatusRecords.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <deque>

namespace Gauges_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
namespace data = quillon::data;

constexpr int32_t hero = 0x20000011, beast = 0x20000012, follow_up = 0x22000070;

class Gauges : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit", R"([
            {"id": 536870929, "type": 1, "placement": 1, "stats": [100, 20, 10, 5], "flags70": 32},
            {"id": 536870930, "type": 1, "placement": 1, "stats": [100, 10, 10, 10], "flags70": 32}])");
        SetTable(u"btSkill", "skill", R"([{"id": 570425456, "kind": 91}])");
        UsePictureFloor({"#######", "#11111#", "#11111#", "#######"});
        data::status().get().hp = 40.0;
        data::status().get().tp = 15;
        data::set_ivalue(14, 20);
        SetConfig({{3, "100"}, {4, "100"}, {34, "0.9"}, {35, "1.5"}, {36, "0.0"}, {37, "1.0"}});
    }
    // An effect row of a kind with ints and floats at byte offsets.
    const uint8_t* Row(int32_t kind, std::initializer_list<std::pair<size_t, int32_t>> ints,
                       std::initializer_list<std::pair<size_t, float>> floats = {}) {
        auto& row = rows_.emplace_back();
        row.fill(0);
        std::memcpy(row.data() + 28, &kind, 4);
        for (auto [at, v] : ints)
            std::memcpy(row.data() + at, &v, 4);
        for (auto [at, v] : floats)
            std::memcpy(row.data() + at, &v, 4);
        return row.data();
    }
    std::unique_ptr<action_t> Make(fighter_t& actor, const uint8_t* row) {
        return make_action(&record, &actor, &identified, nullptr, row, nullptr);
    }
    act::subject_t& HitSubject(action_t& a, const quillon::battle::unit::unit_t& u) {
        act::subject_t& s = a.subject_of(u);
        s.count_a = 2;
        return s;
    }

    act::action_t record;
    std::set<int32_t> identified;
    std::deque<std::array<uint8_t, 88>> rows_;
};

TEST_F(Gauges, HealingByFormula) {
    auto healer = AddEnemy(hero, 1, 1);
    auto hurt = AddEnemy(beast, 2, 1);
    hurt->set_life(30.0, false);
    fighter_t actor(healer), target(hurt);
    // Formula 27: the full maximum, not truncated.
    auto full = Make(actor, Row(3, {{0x24, gauge_life}, {0x28, 27}}));
    ASSERT_NE(dynamic_cast<repair_t*>(full.get()), nullptr);
    act::subject_t& s = HitSubject(*full, *hurt);
    EXPECT_TRUE(full->apply(s, target));
    ASSERT_TRUE(s.hp_change);
    EXPECT_DOUBLE_EQ(s.hp_change->delta, 100.0);
    EXPECT_EQ(record.suborders.size(), 1u) << "text 16";
    // v = 0.3 heals 1: the floor of 1 comes before the truncation.
    hurt->set_life(30.0, false);
    fighter_t again(hurt);
    record.subjects.clear();
    auto small =
        Make(actor, Row(3, {{0x24, gauge_life}, {0x28, 2}}, {{0x34, 0.0f}, {0x38, 0.3f}, {0x3c, 1.0f}}));
    act::subject_t& s2 = HitSubject(*small, *hurt);
    EXPECT_TRUE(small->apply(s2, again));
    EXPECT_DOUBLE_EQ(hurt->life(), 31.0);
    // A missed subject is not healed.
    record.subjects.clear();
    act::subject_t& missed = small->subject_of(*hurt);
    EXPECT_FALSE(small->apply(missed, again));
    EXPECT_DOUBLE_EQ(hurt->life(), 31.0);
}

TEST_F(Gauges, TPLoweredAndGranted) {
    auto player = AddPlayer(hero, 1, 1);
    auto enemy = AddEnemy(beast, 2, 1);
    fighter_t p(player), e(enemy);
    // 15 - 10 = 5 crosses 10: reaction 33.
    auto down = Make(e, Row(26, {{0x20, gauge_tp}}, {{0x34, 10.0f}}));
    ASSERT_NE(dynamic_cast<down_mtg_t*>(down.get()), nullptr);
    act::subject_t& s = HitSubject(*down, *player);
    EXPECT_TRUE(down->apply(s, p));
    EXPECT_EQ(data::status().get().tp, 5);
    EXPECT_EQ(s.values, std::vector<int32_t>{33});
    EXPECT_TRUE(p.changed);
    // Past zero, unclamped, with reaction 34.
    EXPECT_TRUE(down->apply(s, p));
    EXPECT_EQ(data::status().get().tp, -5);
    EXPECT_EQ(s.values.back(), 34);
    // Code 12 writes no gauge but logs the line.
    const size_t lines = record.suborders.size();
    auto twelve = Make(e, Row(26, {{0x20, 12}}, {{0x34, 3.0f}}));
    EXPECT_TRUE(twelve->apply(HitSubject(*twelve, *player), p));
    EXPECT_EQ(data::status().get().tp, -5);
    EXPECT_EQ(record.suborders.size(), lines + 1);

    // Granted after damage: -20 on 5 leaves 0.
    data::status().get().tp = 5;
    fighters_t fighters{&e};
    auto grant = Make(p, Row(58, {{0x20, -20}}));
    auto* hook = dynamic_cast<has_global_after_compute_t*>(grant.get());
    ASSERT_NE(hook, nullptr);
    hook->after_compute(fighters, 2);
    EXPECT_EQ(data::status().get().tp, 5) << "nobody was damaged";
    e.damage_total = 3.0;
    hook->after_compute(fighters, 2);
    EXPECT_EQ(data::status().get().tp, 0);
    ASSERT_EQ(fighters.size(), 2u) << "the player's snapshot joins the list";
    EXPECT_EQ(fighters[1]->unit_ptr, player.get());
}

TEST_F(Gauges, LifeAndTPBonuses) {
    auto player = AddPlayer(hero, 1, 1);
    fighter_t p(player);
    auto half = Make(p, Row(80, {{0x20, 3}}, {{0x34, 0.5f}}));
    auto* hit = dynamic_cast<has_is_hit_t*>(half.get());
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit->is_hit(p));
    EXPECT_TRUE(half->apply(HitSubject(*half, *player), p));
    EXPECT_DOUBLE_EQ(data::dungeon().get().value8, 0.0) << "a step below 1 changes no life";
    EXPECT_EQ(data::dungeon().get().after_value8[1], 3);
    auto big = Make(p, Row(80, {{0x20, INT32_MIN}}, {{0x34, 250000.0f}}));
    EXPECT_TRUE(big->apply(HitSubject(*big, *player), p));
    EXPECT_DOUBLE_EQ(data::dungeon().get().value8, 99999.0);
    EXPECT_EQ(data::dungeon().get().after_value8[1], 3);
    // Only the player.
    auto enemy = AddEnemy(beast, 2, 1);
    fighter_t e(enemy);
    EXPECT_FALSE(hit->is_hit(e));
}

TEST_F(Gauges, FollowUpsAndHandOvers) {
    auto player = AddPlayer(hero, 1, 1);
    fighter_t p(player);
    fighters_t none;
    for (int i = 0; i < 2; ++i)
        dynamic_cast<has_global_after_compute_t*>(Make(p, Row(86, {{0x20, follow_up}})).get())
            ->after_compute(none, 2);
    const auto& queue = Battle().control.step_requests;
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_TRUE(queue[0].first_of_batch);
    EXPECT_FALSE(queue[1].first_of_batch);
    dynamic_cast<has_global_after_compute_t*>(Make(p, Row(86, {{0x20, 0x22000071}})).get())
        ->after_compute(none, 2);
    EXPECT_EQ(queue.size(), 2u) << "an unknown skill queues nothing";
    dynamic_cast<has_global_after_compute_t*>(Make(p, Row(84, {{0x20, follow_up}, {0x24, 7}})).get())
        ->after_compute(none, 2);
    ASSERT_EQ(Battle().control.request_heap.size(), 1u);
    EXPECT_EQ(Battle().control.request_heap[0]->key, 7);
    EXPECT_EQ(Battle().control.request_heap[0]->second, -1);
}

TEST_F(Gauges, TheHealingRuleAsksForAWoundedUnit) {
    auto healer = AddEnemy(hero, 1, 1);
    auto fit = AddEnemy(beast, 2, 1);
    const uint8_t* row = Row(3, {{0x24, gauge_life}, {0x28, 27}, {0x54, 0x10 << 8}});
    EXPECT_EQ(repair_usage_rule(*healer, *fit, row, 0), 2) << "above btConfig 34's ratio";
    fit->set_life(1.0, false);
    SetConfig({{34, "0.9"}, {35, "1.5"}, {36, "1.0"}, {37, "1.0"}});
    EXPECT_EQ(repair_usage_rule(*healer, *fit, row, 0), 0) << "a certain chance";
    EXPECT_TRUE(healer->get_ai()->own_generator) << "made from the unit's seeds";
    EXPECT_EQ(usage_rule_of(3), &repair_usage_rule);
}

} // namespace

namespace {

TEST_F(Gauges, TheHungerResetEmptiesTheBattlesAccumulator) {
    auto eater = AddEnemy(hero, 1, 1);
    fighter_t actor(eater);
    fighters_t fighters{&actor};
    // Found through the act record's battle, or through the actor's when the record names none.
    for (quillon::battle::system_t* named : {&Battle(), static_cast<quillon::battle::system_t*>(nullptr)}) {
        Battle().general.accumulator = 180;
        record.state = named;
        auto reset = Make(actor, Row(83, {}));
        auto* hook = dynamic_cast<has_global_before_compute_t*>(reset.get());
        ASSERT_NE(hook, nullptr);
        EXPECT_TRUE(hook->before_compute(fighters));
        EXPECT_EQ(Battle().general.accumulator, 0);
        // Its targets get nothing of their own.
        EXPECT_FALSE(reset->apply(HitSubject(*reset, *eater), actor));
    }
    record.state = nullptr;
}

} // namespace

} // namespace Gauges_test
