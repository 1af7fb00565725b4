// The follow-ups that replace a struck unit (the anchor of a large victim's division, the life shares of
// division, splitting and transformation, no free cell, a throwing unit maker) and the floor clearing after
// the last special enemy (reservations, traps and enemies; the trap list's revision).
#include "battle/act/action_t.h"
#include "battle/act/actor_entries.h"
#include "battle/act/anchored_suborders.h"
#include "battle/act/state_orders.h"
#include "battle/act/suborders.h"
#include "battle/act/unit_orders.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/unit_division.h"
#include "battle/system/btSystem.h"
#include "battle/unit/enemy_unit_t.h"
#include "battle/unit/lower_t.h"
#include "data/StatusRecords.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace UnitDivision_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
namespace data = quillon::data;
using quillon::stratum::grid_point;

constexpr int32_t small = 0x20000011, large = 0x20000012, huge = 0x20000013, trap_row = 0x20000031,
                  stone_row = 0x20000032, herb_row = 0x06000001;

template <class T> size_t Count(const std::vector<std::unique_ptr<act::suborder_t>>& suborders) {
    size_t n = 0;
    for (const auto& s : suborders)
        n += dynamic_cast<T*>(s.get()) != nullptr;
    return n;
}

class UnitDivision : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit", R"([
            {"id": 536870929, "type": 1, "placement": 1, "stats": [30, 1, 1, 1]},
            {"id": 536870930, "type": 1, "placement": 2, "stats": [30, 1, 1, 1]},
            {"id": 536870931, "type": 1, "placement": 3, "stats": [30, 1, 1, 1]},
            {"id": 536870961, "type": 4, "placement": 1},
            {"id": 536870962, "type": 2, "placement": 1},
            {"id": 100663297, "type": 6, "initial_count": 1}])");
        UsePictureFloor({"##########", "#11111111#", "#11111111#", "#11111111#", "#11111111#", "##########"});
        set_unit_spawner_for_testing([this](quillon::battle::battle_state_t&, const spawn_request_t& r) {
            if (throwing)
                throw std::runtime_error("no unit");
            auto made = AddEnemy(quillon::info::unitinf_t(r.row).id(), r.cell.x, r.cell.y, r.level,
                                 0x100u | (r.special ? 0x200u : 0u));
            spawned.push_back(made);
            return made;
        });
    }
    void TearDown() override {
        set_unit_spawner_for_testing(nullptr);
        spawned.clear();
        BattleBench::TearDown();
    }

    std::vector<std::shared_ptr<quillon::battle::unit::enemy_unit_t>> spawned;
    bool throwing = false;
};

TEST_F(UnitDivision, ALargeVictimDividesFromTheCellNearestItsAttacker) {
    auto victim = AddEnemy(large, 2, 2);
    victim->size = 2;
    victim->area = {{2, 2}, {4, 4}};
    victim->dir = 4;
    fighter_t snapshot(victim);
    snapshot.split = std::make_unique<fighter_t::spawn_record_t>();
    snapshot.split->rows = {small, small};
    snapshot.split->ratio = 0.4;
    act::action_t action;
    action.user.area = {{6, 2}, {7, 3}};
    act::subject_t subject;
    subject.count_a = 2;

    divide_victim(action, subject, snapshot);
    ASSERT_EQ(spawned.size(), 2u);
    EXPECT_EQ(spawned[0]->area.low, (grid_point{3, 2})) << "nearest the old area, then the attacker";
    EXPECT_DOUBLE_EQ(spawned[0]->life(), 12.0) << "0.4 of a maximum of 30";
    EXPECT_EQ(subject.fate, int32_t(0x80000000u));
    EXPECT_EQ(victim->area, (quillon::stratum::grid_rect{{2, 2}, {4, 4}}));
    ASSERT_EQ(action.subjects.size(), 2u);
    EXPECT_EQ(action.subjects[0].count_a, 2) << "the new subjects take the victim's hit value";
    EXPECT_EQ(Count<act::erase_actors_t>(action.suborders), 1u);
    EXPECT_EQ(Count<act::shake_so>(action.suborders), 1u) << "a size-2 victim shakes the floor";
}

TEST_F(UnitDivision, LifeSharesOfDivisionAndSplitting) {
    struct Case {
        const char* name;
        bool split;
        double factor_or_life;
        double expected;
    };
    const Case cases[] = {
        {"division at 0.4", false, 0.4, 12.0},
        {"division at 0.01", false, 0.01, 1.0},
        {"splitting 7 life", true, 7.0, 4.0},
        {"splitting half a life", true, 0.5, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spawned.clear();
        Battle().units.clear();
        auto victim = AddUnit(small, 4, 2, 0x100);
        fighter_t snapshot(victim);
        act::action_t action;
        act::subject_t subject;
        if (c.split) {
            victim->life_value = c.factor_or_life;
            snapshot.call = std::make_unique<fighter_t::spawn_record_t>();
            snapshot.call->rows = {small, small};
            split_victim(action, subject, snapshot);
            ASSERT_EQ(spawned.size(), 2u);
            EXPECT_DOUBLE_EQ(spawned[1]->life(), c.expected);
        } else {
            snapshot.split = std::make_unique<fighter_t::spawn_record_t>();
            snapshot.split->rows = {small};
            snapshot.split->ratio = c.factor_or_life;
            divide_victim(action, subject, snapshot);
            ASSERT_EQ(spawned.size(), 1u);
        }
        EXPECT_DOUBLE_EQ(spawned[0]->life(), c.expected);
    }
}

TEST_F(UnitDivision, NoCellOrNoUnitKeepsTheVictim) {
    auto victim = AddUnit(small, 4, 2, 0x100);
    const auto area = victim->area;
    fighter_t snapshot(victim);
    snapshot.transform_to = huge + 0x100; // no such row
    act::action_t action;
    act::subject_t subject;
    transform_victim(action, subject, snapshot);
    EXPECT_TRUE(action.suborders.empty());

    throwing = true;
    snapshot.call = std::make_unique<fighter_t::spawn_record_t>();
    snapshot.call->rows = {small};
    EXPECT_THROW(split_victim(action, subject, snapshot), std::runtime_error);
    EXPECT_EQ(victim->area, area) << "the area is put back when the unit maker throws";
    throwing = false;

    // The battle makes no unit.
    set_unit_spawner_for_testing([](quillon::battle::battle_state_t&, const spawn_request_t&) {
        return std::shared_ptr<quillon::battle::unit::unit_t>();
    });
    snapshot.transform_to = huge;
    transform_victim(action, subject, snapshot);
    split_victim(action, subject, snapshot);
    EXPECT_EQ(subject.fate, 0) << "no unit made: the victim stays";
    EXPECT_TRUE(action.suborders.empty());
    EXPECT_TRUE(action.subjects.empty());
}

TEST_F(UnitDivision, RemovingTrapsKeepsTheRestInOrderAndSkipsRevisionZero) {
    auto first = AddTrap(trap_row, 1, 1);
    auto stone = AddLower(stone_row, 2, 1);
    auto second = AddTrap(trap_row, 3, 1);
    Battle().lowers.revision = 0xFFFFFFFFu;
    EXPECT_EQ(remove_floor_traps(Battle()), (std::vector<int32_t>{first->id, second->id}));
    ASSERT_EQ(Battle().lowers.entries.size(), 1u);
    EXPECT_EQ(Battle().lowers.entries[0].second, stone);
    EXPECT_EQ(Battle().lowers.revision, 1u);
    EXPECT_TRUE(remove_floor_traps(Battle()).empty());
    EXPECT_EQ(Battle().lowers.revision, 1u) << "nothing removed: the revision stays";
}

TEST_F(UnitDivision, TheLastSpecialEnemyClearsTheFloor) {
    auto player = AddUnit(small, 1, 1, 0x01);
    auto departed = AddUnit(small, 2, 1, 0x300);
    auto other = AddUnit(small, 3, 1, 0x300);
    auto ordinary = AddUnit(small, 4, 1, 0x100);
    AddTrap(trap_row, 5, 3);
    auto& reservations = data::dung2().reservations;
    for (int32_t owner : {departed->id, other->id}) {
        auto booking = std::make_unique<data::reserve_t<1>>();
        booking->a = owner;
        reservations.emplace(1, std::move(booking));
    }
    std::vector<int32_t> deaths;
    auto on_death = [&](act::action_t&, act::unit_t& subject, quillon::battle::unit::unit_t*,
                        quillon::battle::unit::unit_t& unit) {
        EXPECT_EQ(subject.fate, int32_t(0x80000000u));
        deaths.push_back(unit.id);
    };

    act::action_t action;
    Battle().units.erase(departed->id);
    departure_step(action, *player, {departed->id}, on_death);
    ASSERT_EQ(reservations.size(), 1u) << "another special enemy lives: only the departed one's booking goes";
    EXPECT_EQ(reservations.begin()->second->a, other->id);
    EXPECT_TRUE(deaths.empty());
    EXPECT_EQ(Battle().lowers.entries.size(), 1u);

    other->life_value = 0.0;
    departure_step(action, *player, {other->id}, on_death);
    EXPECT_TRUE(reservations.empty());
    EXPECT_TRUE(Battle().lowers.entries.empty());
    EXPECT_EQ(deaths, (std::vector<int32_t>{other->id, ordinary->id}));
    EXPECT_EQ(Count<act::dead_to_hide_like_so>(action.suborders), 2u);
    EXPECT_EQ(Count<act::erase_actors_t>(action.suborders), 1u);
}

TEST_F(UnitDivision, DeadToHideRemovesEveryEnemyWhenTheLastSpecialOneDies) {
    auto player = AddUnit(small, 1, 1, 0x01);
    auto special = AddUnit(small, 2, 1, 0x300);
    auto ordinary = AddUnit(small, 3, 1, 0x100);
    AddTrap(trap_row, 5, 3);
    special->life_value = 0.0;
    order_list_t orders;
    dead_to_hide(orders, *special, 0.5, player.get());
    EXPECT_EQ(Battle().units.size(), 1u) << "only the player stays";
    ASSERT_EQ(orders.size(), 3u);
    EXPECT_TRUE(dynamic_cast<act::del_unit_actor_t*>(orders[0].get())) << "the trap's actor goes first";
    auto* last = dynamic_cast<act::dead_to_hide_like_t*>(orders[2].get());
    ASSERT_TRUE(last);
    EXPECT_EQ(last->target, ordinary->id);
    EXPECT_EQ(last->units, (std::vector<int32_t>{ordinary->id, player->id}));
    EXPECT_DOUBLE_EQ(last->delay, 0.5);
}

// Held items of the cleared enemies: a special enemy holding one herb and an ordinary one holding two, both
// taken off the floor once the special one is gone. Every herb lies next to its holder and is presented once.
class ClearedEnemiesDrop : public UnitDivision {
  protected:
    void SetUp() override {
        UnitDivision::SetUp();
        player = AddUnit(small, 1, 1, 0x01);
        special = AddEnemy(small, 3, 2, 1, 0x300);
        ordinary = AddEnemy(small, 6, 3, 1, 0x100);
        const data::item_t herb = data::item_ref_t(data::item_row_of(herb_row), 0);
        special->push_carried_item(herb);
        ordinary->push_carried_item(herb);
        ordinary->push_carried_item(herb);
        special->set_life(0.0, false);
    }
    // Every herb on the floor lies next to the enemy that held it.
    void ExpectHerbsBeside() const {
        size_t beside_special = 0, beside_ordinary = 0;
        for (const auto& [key, object] : battle->lowers.entries) {
            (void)key;
            auto item = std::dynamic_pointer_cast<quillon::battle::unit::litem_t>(object);
            ASSERT_TRUE(item);
            const grid_point at = item->position();
            auto near = [&](grid_point c) {
                return std::max(std::abs(at.x - c.x), std::abs(at.y - c.y)) <= 1;
            };
            beside_special += near({3, 2});
            beside_ordinary += near({6, 3});
        }
        EXPECT_EQ(battle->lowers.entries.size(), 3u);
        EXPECT_EQ(beside_special, 1u);
        EXPECT_EQ(beside_ordinary, 2u);
        EXPECT_TRUE(special->enemy_state().carried.empty());
        EXPECT_TRUE(ordinary->enemy_state().carried.empty());
    }

    std::shared_ptr<quillon::battle::unit::unit_t> player;
    std::shared_ptr<quillon::battle::unit::enemy_unit_t> special, ordinary;
};

TEST_F(ClearedEnemiesDrop, TheDepartureLeavesTheirHeldItems) {
    act::action_t action;
    departure_step(action, *player, {special->id}, nullptr);
    ExpectHerbsBeside();
    EXPECT_EQ(Count<act::discard_object_t<7>>(action.suborders), 3u) << "each drop is presented once";
}

TEST_F(ClearedEnemiesDrop, ASpecialDeathAtATurnBoundaryLeavesTheirHeldItems) {
    order_list_t orders;
    dead_to_hide(orders, *special, 0.5, nullptr);
    ExpectHerbsBeside();
    std::vector<std::string> kinds;
    for (const auto& order : orders)
        kinds.push_back(dynamic_cast<act::dead_to_hide_like_t*>(order.get()) ? "hide"
                        : dynamic_cast<act::discard_t*>(order.get())         ? "drop"
                                                                             : "other");
    EXPECT_EQ(kinds, (std::vector<std::string>{"hide", "drop", "hide", "drop", "drop"}))
        << "each enemy's items follow its own going";
}

} // namespace

namespace {

TEST_F(UnitDivision, ATransformedVictimHandsItsLifeOn) {
    auto victim = AddUnit(small, 4, 2, 0x100);
    victim->life_value = 7.0;
    fighter_t snapshot(victim);
    snapshot.transform_to = large;
    act::action_t action;
    act::subject_t subject;
    transform_victim(action, subject, snapshot);
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_DOUBLE_EQ(spawned[0]->life(), 7.0);
    EXPECT_EQ(spawned[0]->dir, victim->dir);
    EXPECT_EQ(subject.fate, int32_t(0x80000000u));
    EXPECT_EQ(Count<act::erase_actors_t>(action.suborders), 1u);
}

} // namespace

} // namespace UnitDivision_test
