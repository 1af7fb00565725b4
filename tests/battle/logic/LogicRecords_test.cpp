// The records the engine and the effect actions hand on (unit pairs, motion records, dropped things), the
// adoption of a summoned valet record, the trap-setting steps, the reservations run at once, and the trap
// ignition with the trap counts and the valet's proximity test.
#include "battle/act/action_t.h"
#include "battle/act/actor_entries.h"
#include "battle/act/anchored_suborders.h"
#include "battle/act/suborders.h"
#include "battle/logic/logic_records.h"
#include "battle/logic/predicates.h"
#include "battle/logic/trap_steps.h"
#include "battle/logic/unit_division.h"
#include "battle/state/btText.h"
#include "battle/system/btSystem.h"
#include "data/BattleTextSource.h"
#include "data/GameState.h"
#include "data/StatusRecords.h"
#include "data/Valets.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/battle/EffectRows.h"
#include "tests/support/qlib/DataFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace LogicRecords_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
namespace btText = quillon::btText;
namespace data = quillon::data;
using quillon::stratum::grid_point;

constexpr int32_t hero = 0x20000011, summoned = 0x20000012, plain = 0x20000013, snare = 0x01000002,
                  pit = 0x01000003, stop = 0x01000004;

class LogicRecords : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit", R"([
            {"id": 536870929, "type": 1, "placement": 1, "stats": [100, 1, 1, 1]},
            {"id": 536870930, "type": 1, "placement": 1, "stats": [100, 1, 1, 1], "unit_flags": 4},
            {"id": 536870931, "type": 1, "placement": 1, "stats": [100, 1, 1, 1]},
            {"id": 16777218, "type": 4}, {"id": 16777219, "type": 3}, {"id": 16777220, "type": 1014}])");
        files.set(u"btText", testsupport::tagged_from_json(R"({
            "1": {"16777218": "Snare", "16777219": "Pit"},
            "2": {"123": "<trap> went off!", "50": "<unit> sets traps."}})"));
        btText::reset();
        btText::install_text_source();
        UsePictureFloor({"#########", "#1111111#", "#1111111#", "#1111111#", "#########"});
        record.state = &Battle();
    }
    void TearDown() override {
        data::set_battle_texts(nullptr);
        btText::reset();
        BattleBench::TearDown();
    }
    static data::valet_t Valet(int32_t id) {
        data::valet_t v;
        v.unit = id;
        v.level = data::level_t(2, 50, 40);
        return v;
    }
    template <class T> size_t Count() const { return battletest::SubordersOf<T>(record).size(); }

    act::action_t record;
};

TEST_F(LogicRecords, PairsMotionRecordsAndDropEntriesKeepTheirValuesInOrder) {
    auto a = AddUnit(hero, 1, 1, 0x01);
    auto b = AddUnit(plain, 2, 1, 0x100);
    const weak_pair_record_t pair = make_unit_pair(*a, *b);
    EXPECT_EQ(pair.first.lock().get(), a.get());
    EXPECT_EQ(pair.second.lock().get(), b.get());
    EXPECT_EQ(pair.zero, 0);
    EXPECT_EQ(pair.a, 0);
    EXPECT_EQ(pair.b, 0);
    const weak_pair_record_t with = make_unit_pair_with(*a, *b, 7, 3);
    EXPECT_EQ(with.second.lock().get(), b.get());
    EXPECT_EQ(with.a, 7);
    EXPECT_EQ(with.b, 3);
    const weak_pair_record_t self = make_self_pair(*b, 5, 2);
    EXPECT_EQ(self.first.lock().get(), b.get());
    EXPECT_EQ(self.second.lock().get(), b.get());
    EXPECT_EQ(self.a, 5);
    EXPECT_EQ(self.b, 2);

    auto held = std::make_shared<int32_t>(9);
    auto full = make_motion_record(4, 1.5f, {1, 2}, {3, 4}, {5, 6}, held, 0.25f, 0.5f, 2.0, 1);
    EXPECT_EQ(full->unit, 4);
    EXPECT_EQ(full->angle, 1.5f);
    EXPECT_EQ(full->cells[0], (cell_pair_t{1, 2}));
    EXPECT_EQ(full->cells[2], (cell_pair_t{5, 6}));
    EXPECT_EQ(full->shared, held);
    EXPECT_EQ(full->first, 0.25f);
    EXPECT_EQ(full->second, 0.5f);
    EXPECT_EQ(full->span, 2.0);
    EXPECT_EQ(full->word, 0);
    EXPECT_EQ(full->flag, 1);
    EXPECT_FALSE(full->counted);
    EXPECT_EQ(held.use_count(), 2) << "the record took a reference of its own";
    auto short_form = make_motion_record(4, 0.0f, {1, 2}, {3, 4}, held, 0.0f, 0.0f, 0.0, 0, 77);
    EXPECT_EQ(short_form->cells[1], (cell_pair_t{3, 4}));
    EXPECT_EQ(short_form->cells[2], (cell_pair_t{3, 4})) << "the second pair stored again as the third";
    EXPECT_EQ(short_form->word, 77);
    // The act action keeps the last record handed to it and lets go of the one before.
    record.motion_record = std::move(full);
    EXPECT_EQ(held.use_count(), 3);
    record.motion_record = std::move(short_form);
    EXPECT_EQ(held.use_count(), 2) << "the replaced record freed its reference";
    EXPECT_EQ(record.motion_record->word, 77);

    auto owner = std::make_shared<int32_t>(1);
    std::shared_ptr<void> object = std::make_shared<int32_t>(2);
    const act::drop_entry_t entry = make_drop_entry(3, owner, std::move(object), {8, 9});
    EXPECT_FALSE(object) << "the object moved into the entry";
    EXPECT_EQ(entry.kind, 3);
    EXPECT_EQ(entry.target, 0);
    EXPECT_EQ(entry.owner.lock(), owner);
    EXPECT_EQ(entry.words, (std::pair<int32_t, int32_t>{8, 9}));
    const act::drop_entry_t aimed = make_drop_entry(3, 11, 12, owner, std::make_shared<int32_t>(2), {0, 0});
    EXPECT_EQ(aimed.target, 11);
    EXPECT_EQ(aimed.value, 12);
    std::pair<std::shared_ptr<void>, std::shared_ptr<void>> moved{std::make_shared<int32_t>(1), nullptr};
    const equip_drop_entry_t equip = make_equip_drop_entry(std::move(moved), {4, 5}, owner, 6);
    EXPECT_FALSE(moved.first);
    EXPECT_TRUE(equip.moved.first);
    EXPECT_EQ(equip.owner.lock(), owner);
    EXPECT_EQ(equip.word, 6);
}

TEST_F(LogicRecords, ASummonedValetRecordTakesTheSummonersGrowth) {
    data::dvalet_for_change()[summoned] = Valet(summoned);
    data::dvalet_for_change()[plain] = Valet(plain);
    const summoner_growth_t growth{7, 900, 800};
    struct case_t {
        int32_t id;
        int32_t answer;
        const char* why;
    } cases[] = {
        {0x20000099, -1, "no unit row"},
        {plain, -1, "the row lacks the data flag"},
        {summoned, 1, "the record takes the growth"},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(adopt_summoned_valet(c.id, growth), c.answer) << c.why;
    const data::valet_t* taken = data::peek_valet(summoned);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->level.level, 7);
    EXPECT_EQ(taken->level.best, 900);
    EXPECT_EQ(taken->level.experience, 800);
    EXPECT_EQ(data::peek_valet(plain)->level.level, 2) << "a refused row changes nothing";
    data::dvalet_for_change().erase(summoned);
    EXPECT_EQ(adopt_summoned_valet(summoned, growth), 0) << "no record in the roster";
    EXPECT_FALSE(data::peek_valet(summoned)) << "none is made";
}

TEST_F(LogicRecords, TrapStepsShareOneCountTheActionKeepsAndNameTheSetter) {
    auto setter = AddUnit(hero, 1, 1, 0x01);
    std::vector<std::pair<grid_point, bool>> added;
    std::vector<trap_counter_t> seen;
    const trap_counter_t counter = trap_eff_before_compute(
        {{1, 1}, {2, 2}, {4, 2}, {2, 4}}, {{1, 1}, {4, 4}},
        [&](grid_point cell, bool inside, const trap_counter_t& c) {
            added.emplace_back(cell, inside);
            seen.push_back(c);
        },
        record, setter.get(), 50);
    ASSERT_EQ(added.size(), 4u);
    EXPECT_TRUE(added[0].second && added[1].second) << "the low corner lies inside";
    EXPECT_FALSE(added[2].second || added[3].second) << "the high corner lies outside";
    for (const trap_counter_t& c : seen)
        EXPECT_EQ(c, counter) << "every trap shares the one count";
    EXPECT_EQ(*counter, 0);
    const auto kept = battletest::SubordersOf<act::discard_object_t<4>>(record);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]->object, counter);
    ASSERT_EQ(battletest::SubordersOf<act::show_log_t<5>>(record).size(), 1u);
    EXPECT_NE(battletest::LogLines(record)[0].find(u"sets traps."), std::u16string::npos);

    // Without a text only the count is handed over; the action's own maker gets the count.
    act::action_t quiet;
    trap_counter_t given;
    const trap_counter_t second =
        trap_fr_before_compute(quiet, setter.get(), 0, [&](const trap_counter_t& c) { given = c; });
    EXPECT_EQ(given, second);
    EXPECT_EQ(battletest::SubordersOf<act::discard_object_t<4>>(quiet).size(), 1u);
    EXPECT_TRUE(battletest::LogLines(quiet).empty());
}

TEST_F(LogicRecords, ReservationsRunAtOnceByOwnerOrAll) {
    auto owner = AddUnit(hero, 1, 1, 0x01);
    auto other = AddUnit(plain, 3, 1, 0x100);
    AddTrap(snare, 2, 2);
    AddTrap(snare, 3, 3);
    AddTrap(pit, 4, 3);
    auto& reservations = data::dung2().reservations;
    auto book_objects = [&](int32_t who) {
        auto booking = std::make_unique<data::reserve_t<2>>();
        booking->a = who;
        booking->d = snare;
        reservations.emplace(1, std::move(booking));
    };
    auto book_plain = [&](int32_t who) {
        auto booking = std::make_unique<data::reserve_t<1>>();
        booking->a = who;
        reservations.emplace(2, std::move(booking));
    };
    book_plain(other->id);
    book_objects(owner->id);
    reservations.emplace(3, nullptr);
    book_plain(owner->id);

    run_reservations_for_unit(*owner, record);
    ASSERT_EQ(reservations.size(), 1u) << "the empty entry goes with the owner's bookings";
    EXPECT_EQ(reservations.begin()->second->a, other->id);
    ASSERT_EQ(Count<act::erase_actors_t>(), 1u) << "both snares in one erase";
    EXPECT_EQ(battletest::SubordersOf<act::erase_actors_t>(record)[0]->units.size(), 2u);
    EXPECT_EQ(Battle().lowers.entries.size(), 1u);

    reservations.emplace(3, nullptr);
    book_plain(owner->id);
    run_reservations_of(Battle(), {owner->id}, record);
    ASSERT_EQ(reservations.size(), 1u) << "the other owner's booking stays";
    EXPECT_EQ(reservations.begin()->second->a, other->id);
    run_all_reservations(Battle(), record);
    EXPECT_TRUE(reservations.empty());
    EXPECT_EQ(Count<act::erase_actors_t>(), 1u) << "a plain booking erases nothing";
}

TEST_F(LogicRecords, IgnitionSetsOffHiddenTrapsWhichTheCountsAndTheValetTellApart) {
    auto hidden = AddTrap(snare, 2, 2);
    auto gone_off = AddTrap(snare, 4, 2);
    auto other_kind = AddTrap(pit, 5, 3);
    auto stopper = AddLower(stop, 3, 3);
    hidden->ext = true;
    other_kind->ext = true;

    EXPECT_EQ(count_kind4_traps(Battle()), 2u);
    EXPECT_EQ(count_kind4_traps(Battle(), true), 1u) << "a snare that has not gone off counts only as a trap";
    struct near_t {
        std::shared_ptr<quillon::battle::unit::lower_t> object;
        grid_point cell;
        bool near;
        const char* why;
    } near_cases[] = {
        {gone_off, {3, 3}, true, "one cell away diagonally"},
        {gone_off, {2, 2}, false, "two cells away"},
        {hidden, {3, 3}, false, "a trap that has not gone off"},
        {stopper, {3, 3}, false, "a stop"},
    };
    for (const near_t& c : near_cases)
        EXPECT_EQ(valet_near_object(*c.object, c.cell), c.near) << c.why;

    EXPECT_EQ(present_trap_ignition(Battle(), record), 2);
    EXPECT_FALSE(hidden->ext);
    EXPECT_FALSE(other_kind->ext);
    const auto ignites = battletest::SubordersOf<act::ignite_actor_t>(record);
    ASSERT_EQ(ignites.size(), 2u);
    EXPECT_EQ(ignites[0]->unit, hidden->id);
    EXPECT_TRUE(ignites[0]->on);
    EXPECT_TRUE(ignites[1]->with_sound);
    const std::vector<std::u16string> lines = battletest::LogLines(record);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(u"Snare"), std::u16string::npos);
    EXPECT_NE(lines[1].find(u"Pit"), std::u16string::npos);
    EXPECT_EQ(battletest::SubordersOf<act::show_log_t<8>>(record).size(), 2u);
    EXPECT_EQ(count_kind4_traps(Battle(), true), 2u);
    EXPECT_EQ(present_trap_ignition(Battle(), record), 0) << "nothing left to set off";
}

} // namespace

} // namespace LogicRecords_test
