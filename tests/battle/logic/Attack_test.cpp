// The attack: its damage as a table of rows against fixed streams (critical and maximum forms, never-kill,
// fixed and no damage, the streams each case draws from), whole hits (surrounding valets, the unit that is
// spared at 1 life, reflection, counter-attacks, drains, conditions a hit breaks, splits, transformations and
// calls for help), the weapon visual, the usage rule, and a golden table of 200 attacks.
#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/interface/gauge_change.h"
#include "battle/logic/Presenters.h"
#include "battle/logic/actions/action_factory.h"
#include "battle/logic/actions/attack_t.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/fighter_values.h"
#include "battle/state/dungeon_roles.h"
#include "battle/system/btSystem.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/hug_t.h"
#include "data/GameState.h"
#include "data/StatusRecords.h"
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <deque>
#include <iomanip>
#include <sstream>

namespace Attack_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
namespace data = quillon::data;
namespace unit = quillon::battle::unit;
using quillon::Xorshift::xorshift_t;

constexpr int32_t hero = 0x20000011, beast = 0x20000012, brute = 0x20000013, spare = 0x20000014;
constexpr int32_t sleeper = 0x20000015; // counters with a skill that only puts the attacker to sleep
constexpr int32_t kin = 0x28000005;
constexpr int32_t attack_id = 0x22000050, counter_id = 0x22000051;

// The stream states a case starts from.
constexpr uint32_t seeds[] = {0,          0x1234567u, 0x89ABCDEu, 0x2468ACEu, 0x13579BDu, 0x5555AAAu,
                              0x0F0F0F0u, 0x7777777u, 0x3141592u, 0x2718281u, 0x1618033u};

class Attack : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        // Rows: the hero (stats 100/20/10/5), the beast (kin 0x28000005, 523 life, defence 10), the brute
        // (1200 life), and the spared unit (flag 0x40 of byte 69).
        SetTable(u"btUnit", "unit", R"([
            {"id": 536870929, "type": 1, "placement": 1, "stats": [100, 20, 10, 5]},
            {"id": 536870930, "type": 1, "placement": 1, "stats": [523, 10, 10, 10], "initial_count": 671088645,
             "flags70": 32},
            {"id": 536870931, "type": 1, "placement": 1, "stats": [1200, 10, 10, 10]},
            {"id": 536870932, "type": 1, "placement": 1, "stats": [100, 10, 10, 10], "item_flags2": 64},
            {"id": 536870933, "type": 1, "placement": 1, "stats": [300, 10, 10, 10]}])");
        SetTable(u"btPassive", "passive", passives_json);
        SetTable(u"btCondition", "condition", R"([{"id": 603979801}, {"id": 603979777}, {"id": 603979778}])");
        SetTable(u"btSkill", "skill", skills_json);
        UsePictureFloor({"########", "#111111#", "#111111#", "#111111#", "########"});
        for (int k = 1; k <= 10; ++k)
            data::dungeon().edit().seed[k] = xorshift_t<32>(seeds[k]);
        set_condition_change_presenter_for_testing(
            [this](act::action_t&, unit::unit_t& u, const std::vector<int32_t>& before,
                   const std::vector<int32_t>& after, const std::vector<int32_t>&, int32_t) {
                changes.push_back({u.id, before, after});
            });
    }
    void TearDown() override {
        set_condition_change_presenter_for_testing(nullptr);
        set_attack_evasion_test_for_testing(nullptr);
        BattleBench::TearDown();
    }

    // An attack row: flag bytes, kin, percentages (special, evasion, critical), f1, f2, f3 and attribute.
    struct row_t {
        uint8_t f[4] = {0x01, 0, 0, 0};
        int32_t kin = 0;
        int8_t special = 0, evasion = 0, critical = 0;
        float mul = 1.0f, add = 0.0f, bonus = 1.0f;
        int32_t attribute = -1;
        uint8_t b84 = 0;
    };
    const uint8_t* Row(const row_t& r) {
        auto& row = rows_.emplace_back();
        row.fill(0);
        const int32_t kind = 2;
        std::memcpy(row.data(), &attack_id, 4);
        std::memcpy(row.data() + 28, &kind, 4);
        std::memcpy(row.data() + 32, r.f, 4);
        std::memcpy(row.data() + 36, &r.kin, 4);
        row[40] = uint8_t(r.special), row[41] = uint8_t(r.evasion), row[42] = uint8_t(r.critical);
        std::memcpy(row.data() + 52, &r.mul, 4);
        std::memcpy(row.data() + 56, &r.add, 4);
        std::memcpy(row.data() + 60, &r.bonus, 4);
        std::memcpy(row.data() + 68, &r.attribute, 4);
        row[84] = r.b84;
        return row.data();
    }
    uint32_t Seed(int k) { return data::dungeon().get().seed[k].x; }
    // The state of stream k after n outputs from its start.
    static uint32_t After(int k, int n) {
        xorshift_t<32> e(seeds[k]);
        e.discard(uint64_t(n));
        return e.x;
    }
    std::unique_ptr<attack_t> MakeAttack(fighter_t& actor, const uint8_t* row) {
        auto a = make_action(&record, &actor, &identified, nullptr, row, nullptr);
        return std::unique_ptr<attack_t>(dynamic_cast<attack_t*>(a.release()));
    }
    // One whole hit of the actor on the target through compute, the subject marked hit.
    bool Hit(attack_t& attack, fighter_t& target, fighters_t fighters = {}) {
        act::subject_t& s = attack.subject_of(*target.unit_ptr);
        s.count_a = 2;
        return attack.compute(s, target, fighters);
    }
    act::subject_t* SubjectOf(int32_t id) {
        for (act::subject_t& s : record.subjects)
            if (s.id == id)
                return &s;
        return nullptr;
    }

    static constexpr const char* passives_json = R"([
        {"source_id": 536870932, "passive_id": 1, "kind": 49, "target": 536870931, "add": 0.5},
        {"source_id": 536870932, "passive_id": 2, "kind": 81, "target": 536870931, "add": 0.5},
        {"source_id": 536870931, "passive_id": 1, "kind": 48, "target": 536870932, "second": 536870930,
         "unread24": "0000000002000000", "add": 4, "multiply": 0.1, "third": 0.5},
        {"source_id": 536870931, "passive_id": 2, "kind": 46, "target": 570425425, "unread24": "00000000ff000000"},
        {"source_id": 536870933, "passive_id": 1, "kind": 46, "target": 570425426},
        {"source_id": 536870929, "passive_id": 1, "kind": 19, "second": 50, "add": 1, "multiply": 1, "third": 1},
        {"source_id": 536870930, "passive_id": 1, "kind": 101},
        {"source_id": 603979801, "passive_id": 1, "kind": 2},
        {"source_id": 603979777, "passive_id": 1, "kind": 2},
        {"source_id": 603979778, "passive_id": 1, "kind": 2}])";
    // The counter skill: one attack row of fixed damage 7.
    static constexpr const char* skills_json = R"([
        {"id": 570425425, "kind": 2, "parameters": [16, 0, 0],
         "unread44": "00000000000000000000803f0000e0400000803f00000000ffffffff000000000000"},
        {"id": 570425426, "kind": 4, "parameters": [603979778, 3, 3],
         "unread44": "0300000000000000000016430000c07f000000000000000000000000000000000000"}])";

    act::action_t record;
    std::set<int32_t> identified;
    std::deque<std::array<uint8_t, 88>> rows_;
    struct change_t {
        int32_t unit;
        std::vector<int32_t> before, after;
    };
    std::vector<change_t> changes;
};

TEST_F(Attack, TheFactoryMakesTheAttack) {
    auto hero_unit = AddUnit(hero, 1, 1, 0x100);
    fighter_t actor(hero_unit);
    const uint8_t* row = Row({});
    std::unique_ptr<action_t> made = make_action(&record, &actor, &identified, nullptr, row, nullptr);
    auto* attack = dynamic_cast<attack_t*>(made.get());
    ASSERT_NE(attack, nullptr);
    EXPECT_EQ(attack->block, row + 32);
    EXPECT_FALSE(attack->affects_outcome());
    EXPECT_NE(dynamic_cast<has_is_hit_t*>(made.get()), nullptr);
    // Its before hook shows nothing without a weapon-visual passive and leaves the outcome alone.
    fighters_t none;
    EXPECT_FALSE(attack->before_compute(none));
    EXPECT_TRUE(record.suborders.empty());
    EXPECT_EQ(record.count, 0);
}

TEST_F(Attack, DamageTable) {
    auto hero_unit = AddUnit(hero, 1, 1, 0x100);
    struct Case {
        const char* name;
        row_t row;
        int32_t target;
        double life; // the target's life before the hit (its maximum is its row's)
        double damage;
        int critical_outputs; // outputs drawn from the critical stream
        int special_outputs;
    };
    const double max_form = std::nextafter(101.0, 0.0);
    const Case cases[] = {
        // 20 - 10 / 2; the class bit steps the special-hit stream once.
        {"plain", {}, brute, 1200.0, 15.0, 0, 1},
        {"critical against 523", {{0x01, 0x01, 0, 0}, kin}, beast, 523.0, 999.9999999999999, 0, 0},
        {"critical against 1200", {{0x01, 0x01, 0, 0}, kin}, beast, 1200.0, 9999.999999999998, 0, 0},
        // A fixed 495 against 100 life leaves one life and a little.
        {"never kills",
         {{0x11, 0, 0x01, 0}, 0, 0, 0, 0, 1.0f, 500.0f},
         brute,
         100.0,
         100.0 - 1.0000000000000002,
         0,
         1},
        {"maximum", {{0x01, 0x08, 0, 0}}, spare, 100.0, max_form, 0, 1},
        {"always one", {{0x01, 0x40, 0, 0}, 0, 0, 0, 0, 9.0f}, brute, 1200.0, 1.0, 0, 1},
        // No damage after every roll: the critical roll's two outputs are still drawn.
        {"no damage", {{0x21, 0, 0, 0}, 0, 0, 0, 40}, brute, 1200.0, 0.0, 2, -1},
        {"fixed, no class", {{0x10, 0, 0, 0}, 0, 0, 0, 0, 1.0f, 30.0f}, brute, 1200.0, 25.0, 0, 0},
        {"half", {{0x01, 0x04, 0, 0}}, brute, 1200.0, 7.0, 0, 1},
        {"scaled", {{0x01, 0, 0, 0}, 0, 0, 0, 0, 2.0f, 3.0f, 0.5f}, brute, 1200.0, 19.0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int k = 1; k <= 10; ++k)
            data::dungeon().edit().seed[k] = xorshift_t<32>(seeds[k]);
        auto target_unit = AddEnemy(c.target, 3, 2);
        fighter_t attacker(hero_unit), target(target_unit);
        auto attack = MakeAttack(attacker, Row(c.row));
        ASSERT_NE(attack, nullptr);
        act::subject_t subject;
        const passive_source_t source(nullptr, hero_unit.get());
        damage_input_t in;
        in.attacker = &attacker;
        in.source = &source;
        in.target = &target;
        in.effect = attack->effect;
        in.attack = attack.get();
        in.subject = &subject;
        in.life = c.life;
        uint8_t critical = 0xEE;
        in.critical_out = &critical;
        const damage_result_t r = compute_damage(in);
        EXPECT_EQ(r.damage, c.damage) << std::setprecision(17) << r.damage;
        EXPECT_EQ(critical, r.critical ? 1 : 0);
        EXPECT_EQ(Seed(1), After(1, c.critical_outputs)) << "critical stream";
        if (c.special_outputs >= 0)
            EXPECT_EQ(Seed(2), After(2, c.special_outputs)) << "special-hit stream";
        else
            EXPECT_TRUE(Seed(2) == After(2, 0) || Seed(2) == After(2, 1)) << "special-hit stream";
        Battle().units.erase(target_unit->id);
    }
}

TEST_F(Attack, NoSubjectRollsNothingAndAChainHitKeepsTheStreams) {
    auto hero_unit = AddUnit(hero, 1, 1, 0x100);
    auto target_unit = AddEnemy(brute, 3, 2);
    fighter_t attacker(hero_unit), target(target_unit);
    auto attack = MakeAttack(attacker, Row({{0x01, 0, 0, 0}, 0, 0, 0, 50}));
    const passive_source_t source(nullptr, hero_unit.get());
    damage_input_t in;
    in.attacker = &attacker;
    in.source = &source;
    in.target = &target;
    in.effect = attack->effect;
    in.life = 1200.0;
    EXPECT_EQ(compute_damage(in).damage, 15.0);
    EXPECT_EQ(Seed(1), seeds[1]);
    EXPECT_EQ(Seed(2), seeds[2]);
    // A chain hit does not step the special-hit stream first.
    attack = MakeAttack(attacker, Row({{0x01, 0, 0, 0}, 0, 0, 0, 0, 1.0f, 0.0f, 1.0f, -1, 0x80}));
    EXPECT_FALSE(attack->guard_check(target, false));
    EXPECT_EQ(Seed(2), seeds[2]);
    EXPECT_FALSE(attack->guard_check(target, false)) << "no chance";
    attack = MakeAttack(attacker, Row({{0x01, 0, 0, 0}}));
    EXPECT_FALSE(attack->guard_check(target, false));
    EXPECT_EQ(Seed(2), After(2, 1));
}

TEST_F(Attack, AHitTakesLifeAndLogsIt) {
    auto hero_unit = AddUnit(hero, 1, 1, 0x02);
    auto target_unit = AddEnemy(beast, 2, 1);
    target_unit->set_life(100.0, false);
    fighter_t attacker(hero_unit), target(target_unit);
    auto attack = MakeAttack(attacker, Row({}));
    record.options = 0x01;
    EXPECT_TRUE(Hit(*attack, target));
    EXPECT_DOUBLE_EQ(target_unit->life(), 85.0);
    EXPECT_DOUBLE_EQ(target.damage_total, 15.0);
    act::subject_t* s = SubjectOf(target_unit->id);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->hp_change);
    EXPECT_DOUBLE_EQ(s->hp_change->delta, -15.0);
    EXPECT_EQ(s->fate, 0);
    // The damage line with the target's mute byte, and the reaction of a unit whose row asks for them.
    ASSERT_EQ(record.suborders.size(), 1u);
    auto* line = dynamic_cast<act::show_log_t<4>*>(record.suborders[0].get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->mute.get(), target.log_mute.get());
    EXPECT_EQ(s->values, std::vector<int32_t>{12});
    EXPECT_TRUE(target.hit);
    // The controller counts the hit and the attacker's side.
    EXPECT_EQ(target_unit->get_ai()->hits_taken, 1);
    EXPECT_EQ(target_unit->get_ai()->attacker_mask, 0x02u);
    // A lethal hit: dead, with reaction 17 against the other side.
    target_unit->set_life(10.0, false);
    fighter_t again(target_unit);
    EXPECT_TRUE(Hit(*attack, again));
    EXPECT_EQ(s->fate, 1);
    EXPECT_EQ(s->values.back(), 17);
    // A missed subject and an evading target take nothing.
    auto missing = MakeAttack(attacker, Row({}));
    act::subject_t& missed = missing->subject_of(*target_unit);
    missed.count_a = 1;
    fighters_t none;
    EXPECT_FALSE(missing->compute(missed, again, none));
    set_attack_evasion_test_for_testing([](auto&, fighter_t& f, attack_t&) {
        f.flags[fighter_t::evaded_36] = 1;
        return 1;
    });
    missed.count_a = 2;
    EXPECT_FALSE(missing->compute(missed, again, none));
    EXPECT_TRUE(record.always_miss_voice);
}

TEST_F(Attack, SurroundingValetsStrikeInsteadOfTheActor) {
    auto hero_unit = AddUnit(hero, 1, 1, 0x01);
    hero_unit->level_value = 12;
    auto target_unit = AddEnemy(brute, 3, 2);
    auto near = AddUnit(hero, 3, 3, 0x02);
    near->level_value = 30;
    auto far = AddUnit(hero, 5, 3, 0x02);
    far->level_value = 50;
    fighter_t attacker(hero_unit), target(target_unit), n(near), f(far);
    auto attack = MakeAttack(attacker, Row({{0x01, 0x10, 0, 0}}));
    // Nobody next to the target: the actor's own level.
    EXPECT_TRUE(Hit(*attack, target, {&attacker, &target, &f}));
    EXPECT_DOUBLE_EQ(SubjectOf(target_unit->id)->hp_change->delta, -7.0);
    // The valet next to it strikes; the one two cells away does not.
    fighter_t again(target_unit);
    EXPECT_TRUE(Hit(*attack, again, {&attacker, &again, &n, &f}));
    EXPECT_DOUBLE_EQ(again.damage_total, 25.0);
}

TEST_F(Attack, AUnitThatEndsAtOneLife) {
    auto hero_unit = AddUnit(hero, 1, 1, 0x100);
    auto target_unit = AddEnemy(spare, 2, 1);
    target_unit->set_life(5.0, false);
    fighter_t attacker(hero_unit), target(target_unit);
    auto attack = MakeAttack(attacker, Row({}));
    EXPECT_TRUE(Hit(*attack, target));
    EXPECT_DOUBLE_EQ(target_unit->life(), 1.0);
    act::subject_t* s = SubjectOf(target_unit->id);
    EXPECT_EQ(s->fate, 0);
    EXPECT_TRUE(s->hp_change->spared);
    ASSERT_TRUE(Battle().hi);
    EXPECT_EQ(*Battle().hi, std::deque<int32_t>{target_unit->id});
    EXPECT_EQ(target_unit->get_ai()->defeat_number, 1) << "the attacker is a non-player with no number";
    // Held by a defeat number, it is not attacked again.
    fighter_t again(target_unit);
    EXPECT_FALSE(Hit(*MakeAttack(attacker, Row({})), again));
    // Its own lethal hit marks it dead at once.
    target_unit->get_ai()->defeat_number = 0;
    fighter_t self(target_unit);
    auto own = MakeAttack(self, Row({}));
    record.subjects.clear();
    EXPECT_TRUE(Hit(*own, self));
    EXPECT_EQ(SubjectOf(target_unit->id)->fate, 1);
    EXPECT_DOUBLE_EQ(target_unit->life(), 1.0) << "the life is not written";
}

TEST_F(Attack, ReflectionTurnsTheDamageOnTheActor) {
    auto hero_unit = AddEnemy(hero, 1, 1);
    hero_unit->set_life(500.0, false);
    auto target_unit = AddEnemy(beast, 2, 1); // passive 101: reflects always
    fighter_t attacker(hero_unit), target(target_unit);
    row_t r;
    r.b84 = 0x20;
    auto attack = MakeAttack(attacker, Row(r));
    EXPECT_EQ(attack->reflect_check(target), 1);
    EXPECT_EQ(attack->reflect_check(attacker), 0) << "never the actor";
    EXPECT_TRUE(Hit(*attack, target));
    EXPECT_TRUE(SubjectOf(target_unit->id)->mark_c);
    EXPECT_DOUBLE_EQ(target_unit->life(), 523.0);
    EXPECT_LT(hero_unit->life(), 500.0);
    EXPECT_EQ(record.extra_areas.count(target_unit->id), 1u) << "the reflection log once per unit";
    // An unreflectable row is never reflected.
    EXPECT_EQ(MakeAttack(attacker, Row({}))->reflect_check(target), 0);
}

TEST_F(Attack, CounterAttackAndLifeDrain) {
    auto hero_unit = AddEnemy(hero, 1, 1); // kind 19: drains half the damage
    hero_unit->set_life(50.0, false);
    auto target_unit = AddEnemy(brute, 2, 1); // kind 46: counters with a fixed 7 (less 2.5 defence)
    fighter_t attacker(hero_unit), target(target_unit);
    record.user.id = hero_unit->id;
    auto attack = MakeAttack(attacker, Row({}));
    EXPECT_TRUE(Hit(*attack, target));
    EXPECT_DOUBLE_EQ(target_unit->life(), 1200.0 - 15.0);
    // 50 - 2 (the counter's 7 less half the hero's defence of 10) + 7 (half of 15, floored).
    EXPECT_DOUBLE_EQ(hero_unit->life(), 55.0);
    ASSERT_TRUE(record.user.hp_change);
    EXPECT_DOUBLE_EQ(record.user.hp_change->delta, -2.0 + 7.0);
    EXPECT_EQ(target_unit->get_ai()->attacker_mask, hero_unit->type);
    // A row with no counter (flag byte 1 bit 1) leaves the attacker alone.
    hero_unit->set_life(50.0, false);
    fighter_t again(target_unit);
    EXPECT_TRUE(Hit(*MakeAttack(attacker, Row({{0x01, 0x02, 0, 0}})), again));
    EXPECT_DOUBLE_EQ(hero_unit->life(), 57.0);
}

TEST_F(Attack, ACounterSkillWithoutAttackRowsStillGivesItsConditions) {
    auto hero_unit = AddEnemy(hero, 1, 1);
    auto target_unit = AddEnemy(sleeper, 2, 1);
    fighter_t attacker(hero_unit), target(target_unit);
    record.user.id = hero_unit->id;
    EXPECT_TRUE(Hit(*MakeAttack(attacker, Row({})), target));
    EXPECT_TRUE(hero_unit->has_condition(0x24000002));
    EXPECT_DOUBLE_EQ(hero_unit->life(), hero_unit->max_life()) << "no damage back";
    // A row that allows no counter leaves the attacker awake.
    auto other = AddEnemy(hero, 1, 2);
    fighter_t o(other);
    fighter_t again(target_unit);
    EXPECT_TRUE(Hit(*MakeAttack(o, Row({{0x01, 0x02, 0, 0}})), again));
    EXPECT_FALSE(other->has_condition(0x24000002));
}

TEST_F(Attack, AHitBreaksConditions) {
    auto hero_unit = AddUnit(hero, 1, 1, 0x100);
    auto target_unit = AddUnit(brute, 2, 1, 0x02);
    target_unit->life_value = 100.0;
    target_unit->GiveCondition(0x24000019);
    target_unit->GiveCondition(0x24000001);
    fighter_t target(target_unit);
    EXPECT_TRUE(break_conditions(&record, target, 0, nullptr));
    EXPECT_FALSE(target_unit->has_condition(0x24000019));
    EXPECT_TRUE(target_unit->has_condition(0x24000001));
    EXPECT_TRUE(target.conditions_changed);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].before, (std::vector<int32_t>{0x24000001, 0x24000019}));
    EXPECT_EQ(changes[0].after, std::vector<int32_t>{0x24000001});
    EXPECT_EQ(Seed(9), seeds[9]) << "no draw";
    EXPECT_EQ(Seed(10), seeds[10]);
    EXPECT_FALSE(break_conditions(&record, target, 0, nullptr));
}

TEST_F(Attack, SplitTransformationAndCallForHelp) {
    auto player = AddPlayer(hero, 1, 1);
    data::status().get().hp = 100.0;
    // The spared unit's kind 49 needs its life ratio strictly below 0.5, its kind 81 accepts 0.5.
    auto splitter = AddEnemy(spare, 2, 1);
    splitter->set_life(65.0, false);
    fighter_t actor(player), s(splitter);
    auto attack = MakeAttack(actor, Row({}));
    EXPECT_TRUE(Hit(*attack, s)); // 65 - 15 = 50: r = 0.5
    EXPECT_DOUBLE_EQ(splitter->life(), 50.0);
    EXPECT_FALSE(s.split);
    EXPECT_EQ(s.transform_to, brute);
    fighter_t s2(splitter);
    EXPECT_TRUE(Hit(*attack, s2)); // 35: r = 0.35
    ASSERT_TRUE(s2.split);
    EXPECT_EQ(s2.split->rows, (std::vector<int32_t>{brute, brute}));
    EXPECT_DOUBLE_EQ(s2.split->ratio, 0.35 / 0.5);

    // The brute calls for help from its second hit (n0 = 2, n1 = 4): at 10 hits the chance is far past 1.
    auto caller = AddEnemy(brute, 3, 1);
    fighter_t c(caller);
    caller->get_ai()->hits_taken = 9;
    const uint32_t call_before = Seed(8);
    EXPECT_TRUE(Hit(*MakeAttack(actor, Row({})), c));
    ASSERT_TRUE(c.call);
    EXPECT_EQ(c.call->rows, (std::vector<int32_t>{spare, beast}));
    EXPECT_EQ(caller->get_ai()->hits_taken, 0);
    EXPECT_EQ(Seed(8), call_before) << "a chance of 1 or more draws nothing";
    // Below n0 no call.
    fighter_t c2(caller);
    EXPECT_TRUE(Hit(*MakeAttack(actor, Row({})), c2));
    EXPECT_FALSE(c2.call);
}

TEST_F(Attack, UsageRule) {
    auto valet = AddUnit(hero, 1, 1, 0x02);
    auto enemy = AddUnit(hero, 4, 1, 0x100);
    auto sleeper = AddUnit(brute, 2, 1, 0x100);
    sleeper->GiveCondition(0x24000002);
    auto awake = AddUnit(brute, 3, 1, 0x100);
    const uint8_t* plain = Row({});
    EXPECT_EQ(attack_usage_rule(*valet, *awake, plain, 0), 0);
    EXPECT_EQ(attack_usage_rule(*valet, *sleeper, plain, 0), 1) << "a valet leaves a sleeper be";
    EXPECT_EQ(attack_usage_rule(*enemy, *sleeper, plain, 0), 0);
    EXPECT_EQ(attack_usage_rule(*valet, *sleeper, Row({{0x01, 0, 0x08, 0}}), 0), 0);
    row_t hugging;
    hugging.b84 = 0x80;
    EXPECT_EQ(attack_usage_rule(*valet, *awake, Row(hugging), 0), 0) << "holding nobody";
    unit::make_hug(*valet, *awake);
    EXPECT_EQ(attack_usage_rule(*valet, *awake, Row(hugging), 0), 1);
    EXPECT_EQ(attack_usage_rule(*valet, *awake, plain, 0), 0);
}

// 200 attacks between the demo's unit rows at drawn levels, with drawn rows and streams: damage, hit state,
// critical flag and the two streams after each.
TEST_F(Attack, GoldenTableOf200Attacks) {
    SetTable(u"btUnit", "unit", floortest::source_file("demo/tables/btUnit.json"));
    SetTable(u"btGrow", "grow", floortest::source_file("demo/tables/btGrow.json"));
    SetTable(u"btPassive", "passive", floortest::source_file("demo/tables/btPassive.json"));
    const int32_t demo_rows[] = {0x20000001, 0x20000002, 0x20000003};
    xorshift_t<32> pick(0x5EED1234u);
    std::ostringstream out;
    out << std::setprecision(17);
    for (int i = 0; i < 200; ++i) {
        row_t r;
        r.f[0] = uint8_t(0x01 | (pick.next() & 0x0E));
        r.f[1] = uint8_t(pick.next() & 0x8D);
        r.f[2] = uint8_t(pick.next() & 0x01);
        r.special = int8_t(pick.next() % 30);
        r.critical = int8_t(pick.next() % 30);
        r.mul = float(pick.next() % 300) / 100.0f;
        r.add = float(pick.next() % 20);
        r.bonus = float(pick.next() % 200) / 100.0f;
        const int32_t attacker_row = demo_rows[pick.next() % 3], target_row = demo_rows[pick.next() % 3];
        const int32_t attacker_level = int32_t(1 + pick.next() % 20),
                      target_level = int32_t(1 + pick.next() % 20);
        for (int k = 1; k <= 10; ++k)
            data::dungeon().edit().seed[k] = xorshift_t<32>(pick.next() | 1u);
        auto attacker_unit = AddEnemy(attacker_row, 1, 1, attacker_level);
        auto target_unit = AddEnemy(target_row, 3, 2, target_level);
        target_unit->set_life(double(1 + pick.next() % 200), false);
        fighter_t attacker(attacker_unit), target(target_unit);
        auto attack = MakeAttack(attacker, Row(r));
        act::subject_t subject;
        subject.count_a = 2;
        const passive_source_t source(nullptr, attacker_unit.get());
        damage_input_t in;
        in.attacker = &attacker;
        in.source = &source;
        in.target = &target;
        in.effect = attack->effect;
        in.attack = attack.get();
        in.subject = &subject;
        in.life = target.clamp_life();
        const damage_result_t d = compute_damage(in);
        out << i << ' ' << d.damage << ' ' << subject.count_a << ' ' << int(d.critical) << ' ' << Seed(1)
            << ' ' << Seed(2) << '\n';
        Battle().units.erase(attacker_unit->id);
        Battle().units.erase(target_unit->id);
    }
    floortest::ExpectGoldenText("attack_damage_table.txt", out.str());
}

} // namespace

} // namespace Attack_test
