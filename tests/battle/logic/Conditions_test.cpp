// Giving conditions: the receiving test and the resistance roll against fixed streams (immunity over a
// certain chance, a certain chance with no roll, the re-giving rule of the player), durations by level and
// side with the doubled unlimited condition, reflected lists, the draw of `greed_t`, a hold with its facing
// and sub-order, the messages and reactions, and the non-player rule.
#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/act/hit_suborders.h"
#include "battle/logic/Presenters.h"
#include "battle/logic/actions/action_factory.h"
#include "battle/logic/actions/condition_actions.h"
#include "battle/logic/actions/mark_actions.h"
#include "battle/logic/actions/standing_actions.h"
#include "battle/logic/actions/usage_rules.h"
#include "battle/logic/fighter_t.h"
#include "battle/state/dungeon_roles.h"
#include "battle/system/btSystem.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/hug_t.h"
#include "data/GameState.h"
#include "data/Items.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <iomanip>
#include <sstream>

namespace Conditions_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
namespace data = quillon::data;
namespace unit = quillon::battle::unit;
using quillon::Xorshift::xorshift_t;

constexpr int32_t hero = 0x20000011, beast = 0x20000012, brute = 0x20000013;
constexpr int32_t poison = 0x24000003, sleep = 0x24000002, hold = 0x24000007, unlimited = 0x24000008;
constexpr int32_t copy_same = 0x24000021, copy_other = 0x24000022, movable = 0x24000023, kept = 0x24000024;
constexpr uint32_t seeds[] = {0,  11, 22, 33,   0x4444444u, 0x5555555u, 66,
                              77, 88, 99, 1010, 0x1111111u, 0x1212121u};

// A "btCondition" row in the bench's JSON: removed ids, reflection list, duration pairs by level and side
// class, the two adjustments and the three flag bytes.
std::string CondRow(int32_t id, std::array<std::array<std::pair<int, int>, 3>, 2> turns,
                    std::array<int32_t, 2> reflect = {0, 0}, int adjust_same = 0, int adjust_other = 0,
                    int f50 = 0, int f51 = 0, int f52 = 0) {
    auto hex = [](const std::vector<uint8_t>& bytes) {
        std::ostringstream out;
        for (uint8_t b : bytes)
            out << "0123456789abcdef"[b >> 4] << "0123456789abcdef"[b & 15];
        return out.str();
    };
    auto le = [](std::vector<uint8_t>& v, uint32_t x, int n) {
        for (int i = 0; i < n; ++i)
            v.push_back(uint8_t(x >> (8 * i)));
    };
    std::vector<uint8_t> at20, pairs;
    le(at20, uint32_t(reflect[1]), 4);
    for (int L = 0; L < 2; ++L)
        for (int s = 0; s < 3; ++s) {
            le(pairs, uint32_t(turns[L][s].first), 2);
            le(pairs, uint32_t(turns[L][s].second), 2);
        }
    at20.insert(at20.end(), pairs.begin(), pairs.begin() + 20);
    const uint32_t last = uint32_t(pairs[20]) | uint32_t(pairs[21]) << 8 | uint32_t(pairs[22]) << 16 |
                          uint32_t(pairs[23]) << 24;
    std::ostringstream out;
    out << R"({"id": )" << id << R"(, "unread4": "000000000000000000000000", "compared": )" << reflect[0]
        << R"(, "unread20": ")" << hex(at20) << R"(", "flags": )" << last << R"(, "unread48": ")"
        << hex({uint8_t(adjust_same), uint8_t(adjust_other)}) << R"(", "flags50": )" << f50
        << R"(, "flags51": )" << f51 << R"(, "flags52": )" << f52 << "}";
    return out.str();
}

class Conditions : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit", R"([
            {"id": 536870929, "type": 1, "placement": 1, "stats": [100, 20, 10, 5]},
            {"id": 536870930, "type": 1, "placement": 1, "stats": [100, 10, 10, 10], "flags70": 32},
            {"id": 536870931, "type": 1, "placement": 1, "stats": [100, 10, 10, 10]},
            {"id": 33554433, "type": 7}, {"id": 33554434, "type": 8}])");
        const std::array<std::array<std::pair<int, int>, 3>, 2> plain{
            {{{{3, 3}, {5, 5}, {2, 4}}}, {{{6, 6}, {8, 8}, {9, 9}}}}};
        const std::array<std::array<std::pair<int, int>, 3>, 2> endless{
            {{{{0x7FFF, 0x7FFF}, {0x7FFF, 0x7FFF}, {0x7FFF, 0x7FFF}}}, {{{4, 4}, {4, 4}, {4, 4}}}}};
        SetTable(u"btCondition", "condition",
                 "[" + CondRow(sleep, plain, {0, 0}, 0, 0, 0, 0x01) + "," +
                     CondRow(poison, plain, {poison, 0}, 1, 2) + "," + CondRow(hold, plain) + "," +
                     CondRow(unlimited, endless) + "," + CondRow(copy_same, plain, {0, 0}, 0, 0, 0, 0x20) +
                     "," + CondRow(copy_other, plain, {0, 0}, 0, 0, 0, 0x40) + "," +
                     CondRow(movable, plain, {0, 0}, 0, 0, 0x40) + "," +
                     CondRow(kept, plain, {0, 0}, 0, 0, 0x44) + "]");
        // Every condition grants one harmless passive; the beast resists poison wholly, the brute by half;
        // the brute is the greedy one.
        SetTable(u"btPassive", "passive", R"([
            {"source_id": 603979778, "passive_id": 1, "kind": 900},
            {"source_id": 603979779, "passive_id": 1, "kind": 900},
            {"source_id": 603979783, "passive_id": 1, "kind": 900},
            {"source_id": 603979784, "passive_id": 1, "kind": 900},
            {"source_id": 603979809, "passive_id": 1, "kind": 900},
            {"source_id": 603979810, "passive_id": 1, "kind": 900},
            {"source_id": 603979811, "passive_id": 1, "kind": 900, "flags": 1},
            {"source_id": 603979812, "passive_id": 1, "kind": 900},
            {"source_id": 536870930, "passive_id": 1, "kind": 3, "target": 603979779, "add": 1, "multiply": 1,
             "third": 1},
            {"source_id": 536870931, "passive_id": 1, "kind": 3, "target": 603979779, "add": 0.5,
             "multiply": 0.5, "third": 0.5},
            {"source_id": 536870931, "passive_id": 2, "kind": 78}])");
        UsePictureFloor({"########", "#111111#", "#111111#", "#111111#", "########"});
        for (int k = 1; k <= 12; ++k)
            data::dungeon().edit().seed[k] = xorshift_t<32>(seeds[k]);
        set_condition_change_presenter_for_testing(
            [this](act::action_t&, unit::unit_t& u, const std::vector<int32_t>&,
                   const std::vector<int32_t>& after, const std::vector<int32_t>&,
                   int32_t) { changes.emplace_back(u.id, after); });
    }
    void TearDown() override {
        set_condition_change_presenter_for_testing(nullptr);
        BattleBench::TearDown();
    }
    // A kind-4 row: condition, turns by side class, level, near and far chance, extra turns, reflectable.
    const uint8_t* Row(int32_t condition, std::array<int32_t, 3> turns, float near, float far = NAN,
                       int32_t level = 0, bool reflectable = false, int32_t kind = 4) {
        auto& row = rows_.emplace_back();
        row.fill(0);
        const int32_t id = 0x22000060;
        const float extra = NAN, log = 0.0f;
        std::memcpy(row.data(), &id, 4);
        std::memcpy(row.data() + 28, &kind, 4);
        std::memcpy(row.data() + 32, &condition, 4);
        std::memcpy(row.data() + 36, turns.data(), 12);
        std::memcpy(row.data() + 48, &level, 4);
        std::memcpy(row.data() + 52, &near, 4);
        std::memcpy(row.data() + 56, &far, 4);
        std::memcpy(row.data() + 60, &extra, 4);
        std::memcpy(row.data() + 64, &log, 4);
        row[84] = reflectable ? 0x20 : 0;
        return row.data();
    }
    template <class T> std::unique_ptr<T> Make(fighter_t& actor, const uint8_t* row) {
        auto a = make_action(&record, &actor, &identified, nullptr, row, nullptr);
        return std::unique_ptr<T>(dynamic_cast<T*>(a.release()));
    }
    act::subject_t& HitSubject(action_t& a, const unit::unit_t& u) {
        act::subject_t& s = a.subject_of(u);
        s.count_a = 2;
        return s;
    }
    uint32_t Seed(int k) { return data::dungeon().get().seed[k].x; }
    double Turns(const unit::unit_t& u, int32_t id) {
        for (const auto& [kind, e] : u.conditions())
            if (e.source == id)
                return e.value;
        return -1.0;
    }

    act::action_t record;
    std::set<int32_t> identified;
    std::deque<std::array<uint8_t, 88>> rows_;
    std::vector<std::pair<int32_t, std::vector<int32_t>>> changes;
};

TEST_F(Conditions, AnImmuneTargetNeverReceivesEvenACertainCondition) {
    auto actor_unit = AddUnit(hero, 1, 1, 0x100);
    auto target_unit = AddEnemy(beast, 2, 1);
    fighter_t actor(actor_unit), target(target_unit);
    auto c = Make<condition_t>(actor, Row(poison, {INT32_MIN, INT32_MIN, INT32_MIN}, 150.0f));
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->is_hit(target));
    EXPECT_FALSE(c->apply(HitSubject(*c, *target_unit), target));
    EXPECT_FALSE(target_unit->has_condition(poison));
    EXPECT_EQ(Seed(4), seeds[4]);
    EXPECT_EQ(Seed(5), seeds[5]);
}

TEST_F(Conditions, ACertainChanceGivesWithoutARoll) {
    auto actor_unit = AddUnit(hero, 1, 1, 0x100);
    auto target_unit = AddEnemy(beast, 2, 1);
    fighter_t actor(actor_unit), target(target_unit);
    record.options = 0x01;
    auto c = Make<condition_t>(actor, Row(sleep, {INT32_MIN, INT32_MIN, INT32_MIN}, 150.0f));
    act::subject_t& s = HitSubject(*c, *target_unit);
    EXPECT_TRUE(c->apply(s, target));
    EXPECT_TRUE(target_unit->has_condition(sleep));
    EXPECT_DOUBLE_EQ(Turns(*target_unit, sleep), 5.0) << "side class 1 of the table";
    EXPECT_EQ(Seed(5), seeds[5]) << "no chance roll, no resistance roll";
    EXPECT_EQ(Seed(11), seeds[11]) << "a fixed duration draws nothing";
    EXPECT_TRUE(target.condition_given);
    EXPECT_TRUE(target.conditions_changed);
    // The message and reaction 19 of a new sleep, and the list change shown.
    EXPECT_EQ(s.values, std::vector<int32_t>{19});
    EXPECT_EQ(record.suborders.size(), 1u);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].second, std::vector<int32_t>{sleep});
}

TEST_F(Conditions, TheResistanceRollAfterTheChanceRoll) {
    auto actor_unit = AddUnit(hero, 1, 1, 0x100);
    auto target_unit = AddEnemy(brute, 2, 1);
    fighter_t actor(actor_unit), target(target_unit);
    auto c = Make<condition_t>(actor, Row(poison, {7, 7, 7}, 0.5f));
    // Replay: the chance roll, and the resistance roll when it succeeded, both on the other side's stream.
    xorshift_t<32> expect(seeds[5]);
    bool given = false;
    if (quillon::Xorshift::bernoulli32(expect, 0.5))
        given = !quillon::Xorshift::bernoulli32(expect, 0.5);
    EXPECT_EQ(c->is_hit(target), given);
    EXPECT_EQ(Seed(5), expect.x);
    EXPECT_EQ(Seed(4), seeds[4]) << "the player side's stream";
    // The answer is kept for the unit: asking again draws nothing.
    EXPECT_EQ(c->is_hit(target), given);
    EXPECT_EQ(Seed(5), expect.x);
    EXPECT_EQ(c->apply(HitSubject(*c, *target_unit), target), given);
    if (given) {
        EXPECT_DOUBLE_EQ(Turns(*target_unit, poison), 7.0 + 1.0) << "the same kind's adjustment";
    }
}

TEST_F(Conditions, DurationsByLevelAndSide) {
    auto actor_unit = AddUnit(hero, 1, 1, 0x02);
    auto enemy = AddEnemy(brute, 2, 1);
    struct Case {
        int32_t condition, level, turns;
        double expected;
    };
    const Case cases[] = {
        {sleep, -1, INT32_MIN, 5.0},
        {sleep, 0, INT32_MIN, 5.0},
        {sleep, 1, INT32_MIN, 8.0},
        {sleep, 2, INT32_MIN, 8.0},
        {sleep, 0, 3, 3.0},
        // Doubled for a non-player: unlimited stays unlimited, four becomes eight.
        {unlimited, 0, INT32_MIN, double(INT32_MAX)},
        {unlimited, 1, INT32_MIN, 8.0},
        {unlimited, 0, 0x40000000, double(0x7FFFFFFE)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.condition << std::dec << " level " << c.level);
        enemy->conditions_mutable().clear();
        const auto row = quillon::info::condition_row(c.condition);
        ASSERT_TRUE(row);
        const condition_added_t r =
            add_condition_to_unit(*enemy, row->data(), c.level, c.turns, 0, actor_unit.get());
        EXPECT_TRUE(r.changed);
        EXPECT_EQ(r.hold_facing, -1);
        EXPECT_DOUBLE_EQ(Turns(*enemy, c.condition), c.expected);
    }
}

TEST_F(Conditions, AReflectedListGoesBackToTheActor) {
    SetTable(u"btPassive", "passive", R"([
        {"source_id": 603979779, "passive_id": 1, "kind": 900},
        {"source_id": 536870930, "passive_id": 1, "kind": 101},
        {"source_id": 536870931, "passive_id": 1, "kind": 3, "target": 603979779, "add": 1, "multiply": 1,
         "third": 1}])");
    auto actor_unit = AddEnemy(hero, 1, 1);
    auto mirror = AddEnemy(beast, 2, 1); // reflects always
    fighter_t actor(actor_unit), target(mirror);
    auto c = Make<condition_t>(actor, Row(poison, {4, 4, 4}, 150.0f, NAN, 0, true));
    EXPECT_TRUE(c->is_hit(target)) << "a reflecting target is only asked whether it can receive";
    EXPECT_TRUE(c->apply(HitSubject(*c, *mirror), target));
    EXPECT_TRUE(actor_unit->has_condition(poison));
    EXPECT_FALSE(mirror->has_condition(poison));
    // The actor's own subject was appended: the mirror's is found again by id.
    ASSERT_EQ(record.subjects.size(), 2u);
    EXPECT_TRUE(record.subjects[0].mark_c);
    EXPECT_EQ(record.subjects[1].id, actor_unit->id);
    EXPECT_EQ(record.extra_areas.count(mirror->id), 1u);

    // An immune actor: the log once per unit and act, and no condition.
    act::action_t second;
    auto immune_unit = AddEnemy(brute, 3, 1);
    fighter_t immune(immune_unit);
    auto d = std::unique_ptr<condition_t>(
        dynamic_cast<condition_t*>(make_action(&second, &immune, &identified, nullptr,
                                               Row(poison, {4, 4, 4}, 150.0f, NAN, 0, true), nullptr)
                                       .release()));
    fighter_t target2(mirror);
    act::subject_t& s2 = HitSubject(*d, *mirror);
    EXPECT_FALSE(d->apply(s2, target2));
    EXPECT_FALSE(d->apply(s2, target2));
    EXPECT_EQ(second.extra_areas.size(), 1u);
    EXPECT_EQ(second.suborders.size(), 1u) << "one reflection line";
    EXPECT_FALSE(immune_unit->has_condition(poison));
}

TEST_F(Conditions, GreedGivesTheFirstOfTheShuffledList) {
    auto actor_unit = AddUnit(hero, 1, 1, 0x100);
    auto greedy = AddEnemy(brute, 2, 1);
    fighter_t actor(actor_unit), target(greedy);
    // One row: no draw.
    auto one = Make<greed_t>(actor, Row(6, {sleep, 0, 0}, 0.0f, NAN, 0, false, 47));
    ASSERT_NE(one, nullptr);
    EXPECT_TRUE(one->apply(HitSubject(*one, *greedy), target));
    EXPECT_DOUBLE_EQ(Turns(*greedy, sleep), 6.0 + 0.0);
    EXPECT_EQ(Seed(11), seeds[11]);
    // Two rows: one draw decides.
    greedy->conditions_mutable().clear();
    auto two = Make<greed_t>(actor, Row(6, {sleep, unlimited, 0}, 0.0f, NAN, 0, false, 47));
    EXPECT_TRUE(two->apply(HitSubject(*two, *greedy), target));
    EXPECT_NE(Seed(11), seeds[11]);
    EXPECT_NE(greedy->has_condition(sleep), greedy->has_condition(unlimited));
    // A target without kind 78 takes nothing.
    auto other = AddEnemy(beast, 3, 1);
    fighter_t t3(other);
    EXPECT_FALSE(two->apply(HitSubject(*two, *other), t3));
}

TEST_F(Conditions, AHoldMovesTheHolderOntoTheHeldUnit) {
    auto actor_unit = AddEnemy(hero, 1, 1);
    auto held = AddEnemy(brute, 3, 1);
    fighter_t actor(actor_unit), target(held);
    auto c = Make<condition_t>(actor, Row(hold, {2, 2, 2}, 150.0f));
    act::subject_t& s = HitSubject(*c, *held);
    EXPECT_TRUE(c->apply(s, target));
    EXPECT_TRUE(actor.gave_hold);
    EXPECT_TRUE(unit::in_hug(*held));
    act::begin_hug_so* hug = nullptr;
    for (const auto& so : record.suborders)
        if (auto* h = dynamic_cast<act::begin_hug_so*>(so.get()))
            hug = h;
    ASSERT_NE(hug, nullptr);
    EXPECT_EQ(hug->unit, actor_unit->id);
    EXPECT_EQ(hug->partner, held->id);
    // Nobody already in a hug takes another hold.
    auto third = AddEnemy(beast, 5, 1);
    fighter_t t3(third);
    EXPECT_FALSE(c->can_receive(t3, quillon::info::condition_row(hold)->data()));
}

TEST_F(Conditions, MessagesAndReactions) {
    const auto row = quillon::info::condition_row(sleep);
    ASSERT_TRUE(row);
    using pair = std::pair<int32_t, int32_t>;
    EXPECT_EQ(condition_message(row->data(), true, false, false), pair(26, 19)) << "new: base + 1";
    EXPECT_EQ(condition_message(row->data(), true, true, false), pair(25, 0)) << "again: base, no reaction";
    EXPECT_EQ(condition_message(row->data(), true, true, true), pair(25, 19));
    EXPECT_EQ(condition_message(row->data(), false, false, true), pair(0, 0));
    EXPECT_EQ(condition_message(quillon::info::condition_row(unlimited)->data(), true, false, false),
              pair(41, 25));
}

TEST_F(Conditions, TheNonPlayerRule) {
    auto actor_unit = AddUnit(hero, 1, 1, 0x100);
    auto target_unit = AddUnit(beast, 2, 1, 0x100);
    target_unit->GrantSource(beast);
    const uint8_t* row = Row(poison, {4, 4, 4}, 1.0f);
    EXPECT_EQ(condition_usage_rule(*actor_unit, *target_unit, row, 0), 2) << "an ally immune to it";
    auto plain = AddUnit(hero, 3, 1, 0x100);
    EXPECT_EQ(condition_usage_rule(*actor_unit, *plain, row, 0), 0);
    plain->GiveCondition(poison);
    EXPECT_EQ(condition_usage_rule(*actor_unit, *plain, row, 0), 2) << "already holds it";
    EXPECT_EQ(usage_rule_of(4), &condition_usage_rule);
    EXPECT_EQ(usage_rule_for_row(row), nullptr) << "only hit-tested rows";
}

TEST_F(Conditions, BalloonShowsMarksEvenOnAMiss) {
    auto actor_unit = AddUnit(hero, 1, 1, 0x100);
    auto target_unit = AddUnit(brute, 2, 1, 0x100);
    fighter_t actor(actor_unit), target(target_unit);
    target.conditions_changed = true;
    auto one = make_action(&record, &actor, &identified, nullptr, Row(0, {0, 0, 0}, 0.0f, NAN, 0, false, 6),
                           nullptr);
    act::subject_t& missed = one->subject_of(*target_unit);
    EXPECT_TRUE(one->apply(missed, target));
    EXPECT_FALSE(target.conditions_changed);
    EXPECT_EQ(record.suborders.size(), 1u);
    auto both = make_action(&record, &actor, &identified, nullptr, Row(1, {0, 0, 0}, 0.0f, NAN, 0, false, 6),
                            nullptr);
    EXPECT_TRUE(both->apply(missed, target));
    ASSERT_EQ(record.suborders.size(), 3u);
    EXPECT_EQ(dynamic_cast<act::actor_condition_so*>(record.suborders[2].get())->unit, actor_unit->id);
}

TEST_F(Conditions, CopiesFollowTheSides) {
    auto actor_unit = AddUnit(hero, 1, 1, 0x100);
    actor_unit->GiveCondition(copy_same);
    actor_unit->GiveCondition(copy_other);
    auto ally = AddUnit(brute, 2, 1, 0x100);
    auto foe = AddUnit(brute, 3, 1, 0x02);
    fighter_t actor(actor_unit), a(ally), f(foe);
    const uint8_t* row = Row(0, {0, 0, 0}, 0.0f, NAN, 0, false, 61);
    auto copy = make_action(&record, &actor, &identified, nullptr, row, nullptr);
    EXPECT_EQ(copy_conditions_usage_rule(*actor_unit, *ally, row, 0), 0);
    EXPECT_TRUE(copy->apply(HitSubject(*copy, *ally), a));
    EXPECT_TRUE(ally->has_condition(copy_same));
    EXPECT_FALSE(ally->has_condition(copy_other));
    EXPECT_EQ(copy_conditions_usage_rule(*actor_unit, *ally, row, 0), 2) << "nothing left to copy";
    EXPECT_TRUE(copy->apply(HitSubject(*copy, *foe), f));
    EXPECT_FALSE(foe->has_condition(copy_same));
    EXPECT_TRUE(foe->has_condition(copy_other));
    EXPECT_FALSE(copy->apply(HitSubject(*copy, *actor_unit), actor)) << "not onto itself";
}

TEST_F(Conditions, RefreshOnTargetsOrOnSides) {
    auto actor_unit = AddUnit(hero, 1, 1, 0x100);
    auto target_unit = AddUnit(brute, 2, 1, 0x100);
    auto bystander = AddUnit(brute, 3, 1, 0x100);
    auto other_side = AddUnit(brute, 4, 1, 0x02);
    for (auto& u : {target_unit, bystander, other_side})
        u->GiveCondition(sleep);
    target_unit->GiveCondition(movable);
    fighter_t actor(actor_unit), target(target_unit);
    // The targets only.
    auto one = make_action(&record, &actor, &identified, nullptr,
                           Row(sleep, {0, 0, 0}, 0.0f, NAN, 0, false, 5), nullptr);
    EXPECT_TRUE(one->apply(HitSubject(*one, *target_unit), target));
    EXPECT_FALSE(target_unit->has_condition(sleep));
    EXPECT_TRUE(target.conditions_changed);
    // Every removable condition: only the removable one goes.
    target_unit->GiveCondition(sleep);
    auto every = make_action(&record, &actor, &identified, nullptr,
                             Row(INT32_MIN, {0, 0, 0}, 0.0f, NAN, 0, false, 5), nullptr);
    EXPECT_TRUE(every->apply(HitSubject(*every, *target_unit), target));
    EXPECT_TRUE(target_unit->has_condition(sleep));
    EXPECT_FALSE(target_unit->has_condition(movable));
    // The actor's side after the targets: apply does nothing, the hook reaches the bystander.
    auto side = make_action(&record, &actor, &identified, nullptr,
                            Row(sleep, {1, 0, 0}, 0.0f, NAN, 0, false, 5), nullptr);
    EXPECT_FALSE(side->apply(HitSubject(*side, *target_unit), target));
    EXPECT_TRUE(target_unit->has_condition(sleep));
    EXPECT_EQ(refresh_usage_rule(*actor_unit, *target_unit, Row(sleep, {1, 0, 0}, 0.0f, NAN, 0, false, 5), 0),
              2);
    fighters_t fighters{&target};
    dynamic_cast<has_global_after_compute_t*>(side.get())->after_compute(fighters, 2);
    EXPECT_FALSE(target_unit->has_condition(sleep));
    EXPECT_FALSE(bystander->has_condition(sleep));
    EXPECT_TRUE(other_side->has_condition(sleep));
    EXPECT_EQ(fighters.size(), 2u) << "the bystander's snapshot joins the list";
}

TEST_F(Conditions, OustTakesTransferableConditions) {
    auto actor_unit = AddUnit(hero, 1, 1, 0x100);
    auto target_unit = AddUnit(brute, 2, 1, 0x100);
    actor_unit->GiveCondition(movable);
    target_unit->GiveCondition(kept);
    target_unit->GiveCondition(sleep);
    fighter_t actor(actor_unit), target(target_unit);
    const uint8_t* row = Row(0, {0, 0, 0}, 0.0f, NAN, 0, false, 23);
    auto oust = make_action(&record, &actor, &identified, nullptr, row, nullptr);
    EXPECT_TRUE(oust->apply(HitSubject(*oust, *actor_unit), actor)) << "on itself: nothing moves";
    EXPECT_TRUE(actor_unit->has_condition(movable));
    EXPECT_EQ(oust_usage_rule(*actor_unit, *target_unit, row, 0), 0);
    EXPECT_TRUE(oust->apply(HitSubject(*oust, *target_unit), target));
    EXPECT_TRUE(actor_unit->has_condition(kept));
    EXPECT_TRUE(target_unit->has_condition(sleep));
    EXPECT_FALSE(target_unit->has_condition(kept));
    EXPECT_EQ(oust_usage_rule(*actor_unit, *target_unit, row, 0), 2);
    // A valet leaves what may not go to valets; with nothing else, a fresh subject is marked unaffected.
    auto valet = AddUnit(hero, 3, 1, 0x02);
    auto holder = AddUnit(brute, 4, 1, 0x100);
    holder->GiveCondition(kept);
    fighter_t v(valet), h(holder);
    auto by_valet = make_action(&record, &v, &identified, nullptr, row, nullptr);
    act::subject_t& s = by_valet->subject_of(*holder);
    EXPECT_FALSE(by_valet->apply(s, h));
    EXPECT_EQ(s.count_a, 1);
    EXPECT_TRUE(holder->has_condition(kept));
}

TEST_F(Conditions, LevelSteps) {
    auto actor_unit = AddUnit(hero, 1, 1, 0x100);
    auto low = AddEnemy(brute, 2, 1, 1);
    fighter_t actor(actor_unit), target(low);
    auto down = make_action(&record, &actor, &identified, nullptr,
                            Row(-1, {-1, -1, 0}, 0.0f, NAN, 0, false, 8), nullptr);
    EXPECT_FALSE(dynamic_cast<has_is_hit_t*>(down.get())->is_hit(target)) << "already at level 1";
    auto up = make_action(&record, &actor, &identified, nullptr, Row(2, {2, 2, 0}, 0.0f, NAN, 0, false, 8),
                          nullptr);
    EXPECT_TRUE(dynamic_cast<has_is_hit_t*>(up.get())->is_hit(target));
    EXPECT_TRUE(up->apply(HitSubject(*up, *low), target));
    EXPECT_EQ(low->level(), 3);
    ASSERT_FALSE(record.suborders.empty());
    EXPECT_NE(dynamic_cast<act::show_levelup_t*>(record.suborders.front().get()), nullptr);
    auto player = AddPlayer(hero, 5, 1);
    fighter_t p(player);
    EXPECT_FALSE(dynamic_cast<has_is_hit_t*>(up.get())->is_hit(p)) << "never the player";
}

TEST_F(Conditions, CursesOnEquipment) {
    auto actor_unit = AddUnit(hero, 1, 1, 0x100);
    auto target_unit = AddUnit(beast, 2, 1, 0x01);
    fighter_t actor(actor_unit), target(target_unit);
    data::item_list_t& items = data::item_section(data::item_list_id_t::items).edit();
    auto equip = [&](int32_t id, int32_t owner, bool cursed) {
        data::item_t item;
        item.id = id;
        item.info = quillon::info::unit_row(id)->data();
        item.flags = data::item_flag::unique | (cursed ? data::item_flag::lock : 0);
        item.owner() = owner;
        items.items.push_back(item);
    };
    equip(0x02000001, beast, true);
    equip(0x02000002, beast, false);
    // Lifting: the actor owns no cursed item, so the other owners' cursed items are the candidates.
    auto lift = make_action(&record, &actor, &identified, nullptr, Row(0, {0, 0, 0}, 1.0f, NAN, 0, false, 9),
                            nullptr);
    EXPECT_TRUE(lift->apply(HitSubject(*lift, *target_unit), target));
    EXPECT_FALSE(items.items[0].is_locked());
    EXPECT_EQ(record.suborders.size(), 1u) << "text 83";
    // Nothing cursed is left: text 145, false.
    EXPECT_FALSE(lift->apply(HitSubject(*lift, *target_unit), target));
    EXPECT_EQ(record.suborders.size(), 2u);
    // The whole equipment of the target.
    auto curse =
        make_action(&record, &actor, &identified, nullptr, Row(1, {0, 0, 0}, NAN, NAN, 0, false, 9), nullptr);
    EXPECT_TRUE(curse->apply(HitSubject(*curse, *target_unit), target));
    EXPECT_TRUE(items.items[0].is_locked());
    EXPECT_TRUE(items.items[1].is_locked());
    EXPECT_EQ(curse_usage_rule(*actor_unit, *target_unit, Row(1, {0, 0, 0}, NAN), 0), 2) << "all cursed";
    // The target lifts its own weapons' curses; no cursed item of a kind writes nothing.
    fighter_t self(target_unit);
    const size_t lines = record.suborders.size();
    auto none =
        make_action(&record, &self, &identified, nullptr, Row(9, {0, 0, 0}, NAN, NAN, 0, false, 79), nullptr);
    fighters_t fighters;
    EXPECT_TRUE(dynamic_cast<has_global_before_compute_t*>(none.get())->before_compute(fighters));
    EXPECT_EQ(record.suborders.size(), lines);
    auto weapons =
        make_action(&record, &self, &identified, nullptr, Row(7, {0, 0, 0}, NAN, NAN, 0, false, 79), nullptr);
    EXPECT_TRUE(dynamic_cast<has_global_before_compute_t*>(weapons.get())->before_compute(fighters));
    EXPECT_FALSE(items.items[0].is_locked());
    EXPECT_TRUE(items.items[1].is_locked());
    EXPECT_EQ(record.suborders.size(), lines + 1);
}

// 100 gifts of drawn rows (chances near and far, turns or the table, level, extra turns) to drawn targets
// from drawn positions: given, the turns taken and the three streams after each.
TEST_F(Conditions, GoldenTableOf100Gifts) {
    auto actor_unit = AddUnit(hero, 3, 2, 0x100);
    xorshift_t<32> pick(0xC0DE5EEDu);
    std::ostringstream out;
    out << std::setprecision(17);
    const int32_t ids[] = {sleep, poison, unlimited};
    for (int i = 0; i < 100; ++i) {
        for (int k = 1; k <= 12; ++k)
            data::dungeon().edit().seed[k] = xorshift_t<32>(pick.next() | 1u);
        const int32_t id = ids[pick.next() % 3];
        const float near = float(pick.next() % 120) / 100.0f;
        const float far = (pick.next() & 1) ? NAN : float(pick.next() % 100) / 100.0f;
        const int32_t turns = (pick.next() & 1) ? INT32_MIN : int32_t(pick.next() % 9);
        const int32_t level = int32_t(pick.next() % 2);
        auto& row = rows_.emplace_back();
        std::memcpy(row.data(), Row(id, {turns, turns, turns}, near, far, level), 88);
        const float extra = float(pick.next() % 4);
        std::memcpy(row.data() + 60, &extra, 4);
        const int32_t x = 1 + int32_t(pick.next() % 6), y = 1 + int32_t(pick.next() % 3);
        auto target_unit = AddEnemy((pick.next() & 1) ? brute : hero, x, y);
        fighter_t actor(actor_unit), target(target_unit);
        auto c = Make<condition_t>(actor, row.data());
        const bool given = c->apply(HitSubject(*c, *target_unit), target);
        out << i << ' ' << given << ' ' << Turns(*target_unit, id) << ' ' << Seed(4) << ' ' << Seed(5) << ' '
            << Seed(11) << '\n';
        Battle().units.erase(target_unit->id);
        record.subjects.clear();
    }
    floortest::ExpectGoldenText("condition_gifts.txt", out.str());
}

} // namespace

} // namespace Conditions_test
