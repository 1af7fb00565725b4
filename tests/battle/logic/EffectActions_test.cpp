// The effect action base and factory (the kinds with and without a class, the header row handed on, the
// serial counter that skips 0, the subject of a unit), reservations made and cancelled (counts, ids, kinds,
// the acting unit leaving and coming back), the hug ended on the way out, a holder following the unit it
// holds, and the kind-5 trap test.
#include "battle/act/action_t.h"
#include "battle/act/actor_entries.h"
#include "battle/interface/gauge_change.h"
#include "battle/logic/Presenters.h"
#include "battle/logic/actions/action_factory.h"
#include "battle/logic/actions/floor_state_actions.h"
#include "battle/logic/actions/life_actions.h"
#include "battle/logic/actions/plain_actions.h"
#include "battle/logic/actions/reserve_t.h"
#include "battle/logic/actions/zone_actions.h"
#include "battle/logic/effect_action.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/fighter_values.h"
#include "battle/logic/unit_placement.h"
#include "battle/system/btSystem.h"
#include "battle/unit/hug_t.h"
#include "battle/unit/lower_t.h"
#include "data/GameState.h"
#include "data/StatusRecords.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <deque>

namespace EffectActions_test {

namespace {

using namespace quillon::battle::logic;
using quillon::stratum::grid_point;
using quillon::stratum::grid_rect;
namespace unit = quillon::battle::unit;
namespace act = quillon::battle::act;
namespace data = quillon::data;

constexpr int32_t walker = 0x20000011, trap_row = 0x02000005, pit_row = 0x02000006;
constexpr int32_t skill_id = 0x22800040; // bit 23 set: an extra effect row of skill 0x22000040

class EffectActions : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit", R"([{"id": 536870929, "type": 1, "placement": 1, "stats": [10, 1, 1, 1]},
            {"id": 33554437, "type": 6, "equip_class": 5}, {"id": 33554438, "type": 6, "equip_class": 4}])");
        UsePictureFloor({"#########", "#1111111#", "#1111111#", "#1111111#", "#1111111#", "#########"});
        data::dung2().reservations.clear();
        moved_units().clear();
    }
    void TearDown() override {
        data::dung2().reservations.clear();
        moved_units().clear();
        set_condition_change_presenter_for_testing(nullptr);
        BattleBench::TearDown();
    }
    // An effect row of a kind with words at byte offsets.
    const uint8_t* Row(int32_t kind, std::initializer_list<std::pair<size_t, int32_t>> words = {}) {
        auto& row = rows_.emplace_back();
        row.fill(0);
        std::memcpy(row.data(), &skill_id, 4);
        std::memcpy(row.data() + 28, &kind, 4);
        for (auto [at, value] : words)
            std::memcpy(row.data() + at, &value, 4);
        return row.data();
    }
    std::unique_ptr<action_t> Make(const uint8_t* row, fighter_t* actor = nullptr,
                                   const uint8_t* header = nullptr) {
        return make_action(&record, actor, &identified, nullptr, row, header);
    }
    // Runs a reservation row's before hook for the actor.
    void Reserve(fighter_t& actor, int32_t kind, int32_t id, int32_t turns, int32_t extra = 0) {
        auto action = Make(Row(kind, {{32, id}, {36, turns}, {40, extra}}), &actor);
        ASSERT_NE(action, nullptr);
        auto* hook = dynamic_cast<has_global_before_compute_t*>(action.get());
        ASSERT_NE(hook, nullptr);
        fighters_t fighters;
        EXPECT_TRUE(hook->before_compute(fighters));
    }
    std::vector<std::array<int32_t, 3>> Booked() {
        std::vector<std::array<int32_t, 3>> out;
        for (const auto& [kind, r] : data::dung2().reservations)
            out.push_back({kind, r->b, r->c});
        return out;
    }

    act::action_t record;
    std::set<int32_t> identified;
    std::deque<std::array<uint8_t, 88>> rows_;
};

TEST_F(EffectActions, TheFactoryByKind) {
    auto u = AddUnit(walker, 1, 1, 0x01);
    fighter_t actor(u);
    const uint8_t* header = Row(1);
    struct Case {
        int32_t kind;
        const char* made; // "" for none
    };
    const Case cases[] = {{-1, ""},   {0, ""},        {1, ""},        {92, ""},      {10, ""},   {33, ""},
                          {39, ""},   {40, ""},       {43, ""},       {44, ""},      {46, ""},   {48, ""},
                          {50, ""},   {53, ""},       {54, ""},       {57, ""},      {60, ""},   {64, ""},
                          {74, ""},   {85, ""},       {24, "mutant"}, {65, "usage"}, {87, "r1"}, {88, "r2"},
                          {89, "r3"}, {91, "nothing"}};
    for (const Case& c : cases) {
        std::unique_ptr<action_t> a = Make(Row(c.kind), &actor, header);
        const std::string made = !a                                     ? ""
                                 : dynamic_cast<mutant_t*>(a.get())     ? "mutant"
                                 : dynamic_cast<usage_rate_t*>(a.get()) ? "usage"
                                 : dynamic_cast<reserve_t<1>*>(a.get()) ? "r1"
                                 : dynamic_cast<reserve_t<2>*>(a.get()) ? "r2"
                                 : dynamic_cast<reserve_t<3>*>(a.get()) ? "r3"
                                 : dynamic_cast<nothing_t*>(a.get())    ? "nothing"
                                                                        : "other";
        EXPECT_EQ(made, c.made) << "kind " << c.kind;
        if (!a)
            continue;
        EXPECT_EQ(a->kind(), c.kind);
        EXPECT_EQ(a->weapon_effect, header);
        EXPECT_EQ(a->state, &Battle());
        EXPECT_EQ(a->scratch, &identified);
        EXPECT_EQ(a->act, &record);
    }
    EXPECT_EQ(make_action(&record, &actor, &identified, nullptr, nullptr, nullptr), nullptr);

    // Nothing succeeds on every target; the base fails; compute answers apply.
    act::subject_t subject;
    fighters_t fighters;
    EXPECT_TRUE(Make(Row(91), &actor)->compute(subject, actor, fighters));
    EXPECT_FALSE(Make(Row(24), &actor)->compute(subject, actor, fighters));
    EXPECT_FALSE(Make(Row(65), &actor)->apply(subject, actor));
    // Reservations count for the outcome; mutants have no hooks.
    auto reserve = Make(Row(87), &actor);
    ASSERT_NE(dynamic_cast<has_global_before_compute_t*>(reserve.get()), nullptr);
    EXPECT_TRUE(dynamic_cast<has_global_before_compute_t*>(reserve.get())->affects_outcome());
    EXPECT_EQ(dynamic_cast<has_is_hit_t*>(Make(Row(24), &actor).get()), nullptr);
}

TEST_F(EffectActions, AlertsShareTheirTraitsAFreshZoneHasItsColoursAndAnAbsorbStartsEmpty) {
    auto u = AddUnit(walker, 1, 1, 0x01);
    fighter_t actor(u);
    auto first = Make(Row(31), &actor), second = Make(Row(31), &actor);
    auto* a = dynamic_cast<alert_t*>(first.get());
    auto* b = dynamic_cast<alert_t*>(second.get());
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->traits, b->traits);
    EXPECT_EQ(a->traits, &alert_traits_t::instance);
    EXPECT_NE(dynamic_cast<has_global_before_compute_t*>(a), nullptr);

    auto zone = Make(Row(35), &actor);
    auto* z = dynamic_cast<add_zone_t*>(zone.get());
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->log_colour, u"[40ff40]");
    EXPECT_EQ(z->sanctuary_colour, u"[40ff40]");
    EXPECT_NE(dynamic_cast<has_is_hit_t*>(z), nullptr);

    auto absorb = Make(Row(42), &actor);
    auto* drain = dynamic_cast<absorb_t*>(absorb.get());
    ASSERT_NE(drain, nullptr);
    EXPECT_EQ(drain->amount, 0.0);
    EXPECT_NE(dynamic_cast<has_global_after_compute_t*>(drain), nullptr);
}

TEST_F(EffectActions, SerialsAreConsecutiveAndNeverZero) {
    effect_action_serial() = 41;
    EXPECT_EQ(Make(Row(91))->serial, 42);
    EXPECT_EQ(Make(Row(91))->serial, 43);
    effect_action_serial() = -2;
    EXPECT_EQ(Make(Row(91))->serial, -1);
    EXPECT_EQ(Make(Row(91))->serial, 1);
    EXPECT_EQ(Make(Row(91))->serial, 2);
}

TEST_F(EffectActions, TheSubjectOfAUnitIsAppendedOnce) {
    auto u = AddUnit(walker, 2, 3, 0x01);
    auto other = AddUnit(walker, 4, 1, 0x100);
    auto action = Make(Row(91));
    act::subject_t& s = action->subject_of(*u);
    EXPECT_EQ(s.id, u->id);
    EXPECT_EQ(s.area, u->area);
    EXPECT_EQ(s.count_a, 0);
    const act::subject_t* appended = &action->subject_of(*other);
    EXPECT_EQ(appended, &record.subjects.back());
    EXPECT_EQ(record.subjects.size(), 2u);
    EXPECT_EQ(action->subject_of(*u).id, u->id);
    EXPECT_EQ(record.subjects.size(), 2u);
}

TEST_F(EffectActions, ReservationsAreBookedAndCancelled) {
    EXPECT_EQ(reservation_count(0), 1);
    EXPECT_EQ(reservation_count(2), 5);
    EXPECT_EQ(reservation_count((1 << 30) - 1), INT_MAX);
    EXPECT_EQ(reservation_count((1 << 30) + 1), INT_MAX);

    auto u = AddUnit(walker, 2, 2, 0x01);
    fighter_t actor(u);
    Reserve(actor, 87, 0, 2);       // id 0: the skill id without bit 23
    Reserve(actor, 87, 7, 0);       //
    Reserve(actor, 88, 7, 1, 4242); // another kind, the same id
    Reserve(actor, 87, 7, 1 << 30); //
    EXPECT_EQ(Booked(), (std::vector<std::array<int32_t, 3>>{
                            {1, 0x22000040, 5}, {1, 7, 1}, {1, 7, INT_MAX}, {2, 7, 3}}));
    EXPECT_EQ(data::dung2().reservations.find(2)->second->a, u->id);
    EXPECT_EQ(static_cast<data::reserve_t<2>*>(data::dung2().reservations.find(2)->second.get())->d, 4242);
    // A cancel with id 0 matches no booking made with id 0 (those carry the skill id).
    Reserve(actor, 87, 0, -1);
    EXPECT_EQ(Booked().size(), 4u);
    // Every kind-1 booking of id 7 goes; the kind-2 one stays.
    Reserve(actor, 87, 7, -1);
    EXPECT_EQ(Booked(), (std::vector<std::array<int32_t, 3>>{{1, 0x22000040, 5}, {2, 7, 3}}));
    // An empty entry is dropped by any cancel.
    data::dung2().reservations.emplace(1, nullptr);
    Reserve(actor, 89, 99, -1);
    EXPECT_EQ(Booked().size(), 2u);
}

TEST_F(EffectActions, CancellingAnObjectBookingRemovesItsObjects) {
    auto u = AddUnit(walker, 2, 2, 0x01);
    fighter_t actor(u);
    auto first = AddLower(trap_row, 3, 3);
    auto other = AddLower(pit_row, 4, 3);
    auto last = AddLower(trap_row, 5, 3);
    Reserve(actor, 88, 3, 1, trap_row);
    Reserve(actor, 88, 3, -1);
    EXPECT_TRUE(Booked().empty());
    ASSERT_EQ(Battle().lowers.entries.size(), 1u);
    EXPECT_EQ(Battle().lowers.entries[0].second, other);
    // Their stage actors go in one sub-order of the act record.
    ASSERT_EQ(record.suborders.size(), 1u);
    auto* erase = dynamic_cast<act::erase_actors_t*>(record.suborders[0].get());
    ASSERT_NE(erase, nullptr);
    EXPECT_EQ(erase->units, (std::vector<act::UNIT_ID>{first->id, last->id}));
    // A booking whose row has no objects left removes nothing and adds no sub-order.
    Reserve(actor, 88, 4, 1, trap_row);
    Reserve(actor, 88, 4, -1);
    EXPECT_EQ(record.suborders.size(), 1u);
}

TEST_F(EffectActions, AnAbsenceBookingTakesTheUnitOffAndBack) {
    auto u = AddUnit(walker, 3, 2, 0x01);
    u->dir = 6;
    auto holder = AddUnit(walker, 3, 2, 0x100);
    unit::make_hug(*holder, *u);
    u->condition_list.insert({0, {0, 0x24000007}});
    std::vector<int32_t> shown_before;
    int32_t shown_kind = 0;
    set_condition_change_presenter_for_testing(
        [&](act::action_t& a, unit::unit_t& who, const std::vector<int32_t>& before,
            const std::vector<int32_t>& after, const std::vector<int32_t>& added, int32_t kind) {
            EXPECT_EQ(&a, &record);
            EXPECT_EQ(&who, u.get());
            EXPECT_TRUE(after.empty());
            EXPECT_TRUE(added.empty());
            shown_before = before;
            shown_kind = kind;
        });
    fighter_t actor(u);
    Reserve(actor, 89, 5, 1);
    const auto* booked = static_cast<data::reserve_t<3>*>(data::dung2().reservations.find(3)->second.get());
    EXPECT_EQ(booked->d, 3);
    EXPECT_EQ(booked->e, 2);
    EXPECT_EQ(u->area, (grid_rect{{-100, -100}, {-99, -99}}));
    EXPECT_EQ(record.user.area_now, u->area);
    EXPECT_EQ(record.user.direction, 6);
    EXPECT_EQ(shown_before, (std::vector<int32_t>{0x24000007}));
    EXPECT_EQ(shown_kind, 5);
    EXPECT_FALSE(u->has_condition(0x24000007));

    // Cancelling puts it back on its recorded cell.
    Battle().units.erase(holder->id);
    Reserve(actor, 89, 5, -1);
    EXPECT_TRUE(Booked().empty());
    EXPECT_EQ(u->area, (grid_rect{{3, 2}, {4, 3}}));
    EXPECT_EQ(record.user.area_now, u->area);

    // A goal area is used when the act record has one: a free goal is taken as it stands; beside a taken
    // goal the unit faces it, and the act record notes a turn.
    Reserve(actor, 89, 6, 1);
    record.goal_area = grid_rect{{5, 4}, {6, 5}};
    Reserve(actor, 89, 6, -1);
    EXPECT_EQ(u->area, (grid_rect{{5, 4}, {6, 5}}));
    EXPECT_FALSE(record.user_turned);
    Reserve(actor, 89, 6, 1);
    AddUnit(walker, 5, 4, 0x100);
    const int32_t facing = u->dir;
    Reserve(actor, 89, 6, -1);
    EXPECT_NE(u->area.low, (grid_point{5, 4}));
    EXPECT_GE(u->area.low.x, 0);
    EXPECT_EQ(record.user.area_now, u->area);
    EXPECT_EQ(record.user_turned, u->dir != facing);
    if (record.user_turned) {
        EXPECT_EQ(record.user.direction, u->dir);
    }

    // A unit outside the unit map books its place but stays.
    auto stranger = std::make_shared<battletest::BenchUnit>(MakeInit(walker, 6, 1, 0x01));
    fighter_t away(stranger);
    Reserve(away, 89, 8, 3);
    EXPECT_EQ(stranger->area.low, (grid_point{6, 1}));
    EXPECT_EQ(Booked().size(), 1u);
}

TEST_F(EffectActions, AHolderFollowsTheUnitItHolds) {
    auto held = AddUnit(walker, 2, 2, 0x02);
    auto holder = AddUnit(walker, 2, 2, 0x100);
    unit::make_hug(*holder, *held);
    held->area = {{4, 3}, {5, 4}};
    record.user.id = holder->id;
    act::subject_t subject;
    move_holder_in_act(&record, &subject, *held);
    EXPECT_EQ(held->hug->pos_now, (grid_point{4, 3}));
    EXPECT_EQ(holder->area, (grid_rect{{4, 3}, {5, 4}}));
    EXPECT_EQ(record.user.area_now, holder->area) << "the act record's actor takes the new area";
    EXPECT_TRUE(subject.riders.empty());
    ASSERT_EQ(moved_units().size(), 1u);
    EXPECT_EQ(moved_units()[0].lock(), holder);
    // Outside an act record the subject's moved-unit map keeps the old and the new area.
    held->area = {{5, 3}, {6, 4}};
    move_holder_in_act(nullptr, &subject, *held);
    ASSERT_EQ(subject.riders.count(holder->id), 1u);
    EXPECT_EQ(subject.riders[holder->id].first, (grid_rect{{4, 3}, {5, 4}}));
    EXPECT_EQ(subject.riders[holder->id].second, (grid_rect{{5, 3}, {6, 4}}));
    // Nothing moves when the holder stands on the unit already, or without a hug.
    int calls = 0;
    move_holder_with(*held, [&](unit::unit_t&, const grid_rect&) { ++calls; });
    move_holder_with(*AddUnit(walker, 1, 1, 0x02), [&](unit::unit_t&, const grid_rect&) { ++calls; });
    EXPECT_EQ(calls, 0);
}

TEST_F(EffectActions, TheKind5TrapTest) {
    AddTrap(trap_row, 3, 3);
    AddTrap(pit_row, 5, 3);
    AddLower(trap_row, 6, 1); // a plain object of the row is no trap
    auto u = AddUnit(walker, 3, 3, 0x01);
    fighter_t f(u);
    EXPECT_TRUE(on_trap_5(f));
    EXPECT_TRUE(f.trap_5.valid);
    u->area = {{5, 3}, {6, 4}};
    EXPECT_FALSE(on_trap_5(f)) << "the pit's row has 4";
    u->area = {{6, 1}, {7, 2}};
    EXPECT_FALSE(on_trap_5(f));
    EXPECT_FALSE(stands_on_trap_5(Battle().lowers, {{3, 3}, {5, 5}})) << "only one-cell areas";
    // The answer is kept while the unit's corner stays.
    f.trap_5.answer = true;
    EXPECT_TRUE(on_trap_5(f));
}

} // namespace

namespace {

class FighterValues : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit", R"([{"id": 536870929, "type": 1, "placement": 1, "stats": [40, 12, 8, 5]},
            {"id": 536870930, "type": 1, "placement": 1, "stats": [60, 14, 9, 3]}])");
        UsePictureFloor({"#######", "#11111#", "#11111#", "#######"});
        quillon::data::status().get().hp = 30.0;
        quillon::data::status().get().mp = 9;
        quillon::data::status().get().tp = 4;
        quillon::data::set_ivalue(14, 20);
    }
};

TEST_F(FighterValues, CodesReadEitherFighter) {
    auto player = AddPlayer(walker, 1, 1);
    auto enemy = AddUnit(0x20000012, 3, 1, 0x100);
    enemy->life_value = 17.0;
    fighter_t self(player), other(enemy);
    auto action = make_action(
        nullptr, &self, nullptr, nullptr,
        [] {
            static std::array<uint8_t, 88> row{};
            row[28] = 91;
            return row.data();
        }(),
        nullptr);
    const quillon::battle::unit::stats_t block = enemy->stat_block();
    EXPECT_DOUBLE_EQ(action->target_value(other, 16), block[2]) << "the target's third statistic";
    EXPECT_DOUBLE_EQ(action->target_value(other, 19), other.max_life);
    EXPECT_DOUBLE_EQ(action->target_value(other, 23), 17.0);
    EXPECT_DOUBLE_EQ(fighter_value(self, &other, 3, -1.0), player->stat_block()[2]);
    EXPECT_DOUBLE_EQ(fighter_value(self, &other, 27, -1.0), -1.0);
    EXPECT_DOUBLE_EQ(fighter_value(self, &other, 29, -1.0), -1.0);
    EXPECT_DOUBLE_EQ(fighter_value(self, nullptr, 16, -1.0), -1.0);
    EXPECT_DOUBLE_EQ(fighter_value(self, &other, 28, -1.0), double(player->level()));
    // The player's MP whatever the fighter is.
    EXPECT_DOUBLE_EQ(fighter_value(other, &self, 7, -1.0), 20.0);
    EXPECT_DOUBLE_EQ(fighter_value(other, &self, 11, -1.0), 9.0);
    EXPECT_DOUBLE_EQ(fighter_value(other, &self, 24, -1.0), 9.0);
    // Gauge maxima: the snapshot's life, the player's MP maximum, a non-player's default.
    EXPECT_DOUBLE_EQ(action->gauge_maximum(other, 27, gauge_life, -1.0), other.max_life);
    EXPECT_DOUBLE_EQ(action->gauge_maximum(self, 27, gauge_mp, -1.0), 20.0);
    EXPECT_DOUBLE_EQ(action->gauge_maximum(other, 27, gauge_mp, -1.0), -1.0);
    EXPECT_DOUBLE_EQ(action->gauge_maximum(other, 19, gauge_mp, -1.0), other.max_life);
    // The effective statistics are the passive-bonus block plus what the equipment adds.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(effective_stat(other, i), other.stats[i] + other.stat_extras[i]);
}

TEST_F(FighterValues, GaugesAreWrittenWhereTheyLive) {
    auto player = AddPlayer(walker, 1, 1);
    auto valet = AddValet(walker, 2, 1);
    auto enemy = AddEnemy(0x20000012, 3, 1);
    fighter_t p(player), v(valet), e(enemy);
    // Life past the snapshot's maximum refreshes it.
    e.max_life = 10.0;
    EXPECT_TRUE(set_gauge(e, gauge_life, 25.0));
    EXPECT_DOUBLE_EQ(e.max_life, enemy->max_life());
    EXPECT_DOUBLE_EQ(enemy->life(), 25.0);
    // MP and DP only for the player; a valet's TP is the player's.
    EXPECT_FALSE(set_gauge(v, gauge_mp, 3.0));
    EXPECT_FALSE(set_gauge(e, gauge_dp, 3.0));
    EXPECT_EQ(quillon::data::status().get().mp, 9);
    EXPECT_FALSE(set_gauge(p, gauge_mp, 5.9));
    EXPECT_EQ(quillon::data::status().get().mp, 5);
    EXPECT_FALSE(set_gauge(v, gauge_tp, 7.9));
    EXPECT_EQ(quillon::data::status().get().tp, 7);
    EXPECT_FALSE(set_gauge(e, gauge_tp, 1.0));
    EXPECT_EQ(quillon::data::status().get().tp, 7);
    EXPECT_FALSE(set_gauge(p, gauge_dp, 2.5));
    EXPECT_FLOAT_EQ(player->stored_dp(), 2.5f);
    EXPECT_FALSE(set_gauge(p, 22, 2.5));
}

TEST_F(FighterValues, GaugeChangesAreRecordedInTheActRecord) {
    auto player = AddPlayer(walker, 1, 1);
    auto enemy = AddUnit(0x20000012, 3, 1, 0x100);
    fighter_t p(player), e(enemy);
    // Life goes into any unit record; a fall below 1 marks it defeated, a kept unit is marked spared.
    act::unit_t other;
    record_gauge_change(other, e, gauge_life, 5.0, -12.0, false, 17.0);
    ASSERT_TRUE(other.hp_change);
    EXPECT_DOUBLE_EQ(other.hp_change->from, 17.0);
    EXPECT_DOUBLE_EQ(other.hp_change->to, 5.0);
    EXPECT_DOUBLE_EQ(other.hp_change->delta, -12.0);
    EXPECT_DOUBLE_EQ(other.hp_change->max, e.max_life);
    EXPECT_EQ(other.fate, 0);
    record_gauge_change(other, e, gauge_life, 0.5, -4.5, true, 5.0);
    EXPECT_DOUBLE_EQ(other.hp_change->from, 17.0);
    EXPECT_DOUBLE_EQ(other.hp_change->delta, -16.5);
    EXPECT_EQ(other.fate, 1);
    EXPECT_TRUE(other.hp_change->spared);
    // MP, TP and DP only in a subject's record.
    record_gauge_change(other, p, gauge_mp, 3.0, -6.0, false, 9.0);
    EXPECT_FALSE(other.gauges);
    act::subject_t subject;
    record_gauge_change(subject, p, gauge_mp, 7.9, -1.5, false, 9.4);
    record_gauge_change(subject, p, gauge_mp, 4.0, -3.9, false, 7.0);
    ASSERT_TRUE(subject.gauges);
    const act::gauge_record_t::group_t& mp = subject.gauges->groups[0];
    EXPECT_EQ(mp.first_old, 9) << "fixed by the first change";
    EXPECT_EQ(mp.newest, 4);
    EXPECT_EQ(mp.maximum, 20);
    EXPECT_EQ(mp.change, -4) << "each change truncated, then summed";
    EXPECT_EQ(subject.gauges->groups[1].first_old, INT32_MIN);
    record_gauge_change(subject, p, 22, 1.0, 1.0, false, 0.0);
    EXPECT_FALSE(subject.hp_change);
}

TEST_F(FighterValues, AnyResultFlag) {
    target_record_t record;
    EXPECT_FALSE(any_result_flag(record));
    record.results[1] = 1;
    EXPECT_TRUE(any_result_flag(record));
    record = {};
    record.results[0] = 1;
    EXPECT_TRUE(any_result_flag(record));
}

} // namespace

} // namespace EffectActions_test
