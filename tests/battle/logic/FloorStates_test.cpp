// The floor-wide states' ends: stopped time and loss counted down to their orders and log lines, darkness
// that lasts while a passive-131 unit stays, and the periodic traps of passive 14 (scheduling, the maximum,
// the interval of a full row).
#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/act/state_orders.h"
#include "battle/logic/floor_states.h"
#include "battle/logic/periodic_traps.h"
#include "battle/state/dungeon_roles.h"
#include "battle/system/btSystem.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace FloorStates_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;

constexpr int32_t walker = 0x20000011, trap_row = 0x20000031, darkness_source = 0x22000091,
                  trap_source = 0x22000092;

template <class T> size_t Count(const order_list_t& orders) {
    size_t n = 0;
    for (const auto& o : orders)
        n += dynamic_cast<T*>(o.get()) != nullptr;
    return n;
}

class FloorStates : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit", R"([
            {"id": 536870929, "type": 1, "placement": 1, "stats": [10, 1, 1, 1]},
            {"id": 536870961, "type": 4, "placement": 1}])");
        // Two passive-14 rows (interval 5, two per time, at most four) and a darkness source.
        SetTable(u"btPassive", "passive", R"([
            {"source_id": 570425489, "passive_id": 1, "kind": 131},
            {"source_id": 570425490, "passive_id": 1, "kind": 14, "target": 5, "second": 2,
             "unread24": "0400000000000000"},
            {"source_id": 570425490, "passive_id": 2, "kind": 14, "target": 5, "second": 2,
             "unread24": "0400000000000000"}])");
        UsePictureFloor({"########", "#111111#", "#111111#", "########"});
        player = AddUnit(walker, 1, 1, 0x01);
        set_trap_placer_for_testing(
            [this](quillon::battle::battle_state_t&, int32_t n, bool, placed_lowers_t&) {
                placements.push_back(n);
                return n;
            });
    }
    void TearDown() override {
        set_trap_placer_for_testing(nullptr);
        BattleBench::TearDown();
    }

    std::shared_ptr<battletest::BenchUnit> player;
    std::vector<int32_t> placements;
};

TEST_F(FloorStates, StoppedTimeAndLossEndAfterTheirTurns) {
    struct Case {
        const char* name;
        int32_t turns;
        int32_t ticks_until_end;
    };
    for (const Case c : {Case{"one turn", 1, 1}, Case{"two turns", 2, 2}}) {
        SCOPED_TRACE(c.name);
        auto& record = Battle().condition_record;
        record.stw = std::make_unique<quillon::battle::condition_record_t::stop_world_t>();
        record.stw->value = c.turns;
        record.loss = std::make_unique<int32_t>(c.turns);
        for (int32_t tick = 1; tick <= c.ticks_until_end; ++tick) {
            order_list_t orders;
            tick_stopped_time(*player, orders, nullptr);
            tick_loss(*player, orders, nullptr);
            if (tick < c.ticks_until_end) {
                EXPECT_TRUE(orders.empty());
                EXPECT_TRUE(record.stw && record.loss);
                continue;
            }
            ASSERT_EQ(orders.size(), 4u);
            EXPECT_TRUE(dynamic_cast<act::restore_the_world_t*>(orders[0].get()));
            EXPECT_TRUE(dynamic_cast<act::log_t*>(orders[1].get()));
            EXPECT_TRUE(dynamic_cast<act::show_loss_t*>(orders[2].get()));
            EXPECT_TRUE(dynamic_cast<act::log_t*>(orders[3].get()));
            EXPECT_FALSE(record.stw);
            EXPECT_FALSE(record.loss);
        }
        order_list_t after;
        tick_stopped_time(*player, after, nullptr);
        tick_loss(*player, after, nullptr);
        EXPECT_TRUE(after.empty()) << "an ended state ticks no more";
    }
}

TEST_F(FloorStates, DarknessLastsWhileASourceStays) {
    auto source = AddUnit(walker, 3, 1, 0x100);
    source->GrantSource(darkness_source);
    Battle().condition_record.dkfh = std::make_unique<float>(0.5f);

    order_list_t orders;
    show_dark(Battle(), orders, nullptr, true);
    EXPECT_TRUE(orders.empty());
    EXPECT_TRUE(Battle().condition_record.dkfh);

    Battle().units.erase(source->id);
    show_dark(Battle(), orders, player.get(), true);
    ASSERT_EQ(orders.size(), 1u);
    auto* dark = dynamic_cast<act::show_dark_t*>(orders[0].get());
    ASSERT_TRUE(dark);
    EXPECT_EQ(dark->level, 0.0f);
    EXPECT_EQ(dark->key, 1);
    EXPECT_EQ(dark->unit, player->id);
    EXPECT_FALSE(Battle().condition_record.dkfh);

    show_dark(Battle(), orders, nullptr, true);
    act::action_t action;
    show_dark_suborder(Battle(), action);
    EXPECT_EQ(orders.size(), 1u) << "a second leave appends nothing";
    EXPECT_TRUE(action.suborders.empty());

    Battle().condition_record.dkfh = std::make_unique<float>(0.5f);
    show_dark_suborder(Battle(), action);
    ASSERT_EQ(action.suborders.size(), 1u);
    EXPECT_TRUE(dynamic_cast<act::show_dark_so*>(action.suborders[0].get()));
}

TEST_F(FloorStates, PeriodicTrapsScheduleThenFillUpToTheMaximum) {
    player->GrantSource(trap_source);
    for (int32_t x = 1; x <= 3; ++x)
        AddTrap(trap_row, x, 2);
    set_passive_14_counter(0);

    order_list_t orders;
    spawn_periodic_traps(*player, orders, nullptr);
    EXPECT_TRUE(placements.empty()) << "the first check only schedules";
    EXPECT_TRUE(orders.empty());
    EXPECT_EQ(passive_14_counter(), 6);

    Battle().turn.element[1] = 5;
    spawn_periodic_traps(*player, orders, nullptr);
    EXPECT_TRUE(placements.empty()) << "waiting for turn 6";

    Battle().turn.element[1] = 6;
    spawn_periodic_traps(*player, orders, player.get());
    EXPECT_EQ(placements, std::vector<int32_t>{1}) << "three traps and a maximum of four: one more";
    EXPECT_EQ(Count<act::discard_t>(orders), 1u);
    EXPECT_EQ(passive_14_counter(), 11);

    AddTrap(trap_row, 4, 2);
    Battle().turn.element[1] = 11;
    spawn_periodic_traps(*player, orders, nullptr);
    EXPECT_EQ(placements.size(), 1u) << "full rows add nothing";
    EXPECT_EQ(passive_14_counter(), 16) << "but their interval still schedules";

    battletest::BenchUnit& without = *AddUnit(walker, 5, 1, 0x01);
    spawn_periodic_traps(without, orders, nullptr);
    EXPECT_EQ(passive_14_counter(), 0) << "without the passive the schedule is dropped";
}

} // namespace

} // namespace FloorStates_test
