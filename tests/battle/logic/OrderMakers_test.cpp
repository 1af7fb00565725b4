// The shared order makers: the subject rule, log orders and lines, scopes and discards, the level change, the
// all-units condition refresh, the flush of pending view changes and the registry passes.
#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/act/state_orders.h"
#include "battle/act/suborders.h"
#include "battle/act/unit_orders.h"
#include "battle/logic/order_makers.h"
#include "battle/state/btGlobals.h"
#include "battle/system/btSystem.h"
#include "data/StatusRecords.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace OrderMakers_test {

namespace {

using namespace quillon;
using namespace quillon::battle::logic;
namespace unit = quillon::battle::unit;
namespace act = quillon::battle::act;

text_t Wide(const char16_t* text) {
    return text_t(text);
}

class OrderMakers : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetVariables(std::vector<int32_t>(40, 0));
        data::status();
        SetTable(u"btUnit", "unit", R"([{"id": 120, "type": 2, "placement": 1, "stats": [10, 1, 1, 1]}])");
        quillon::battle::battle_globals().action_serial = 42;
    }
    std::shared_ptr<battletest::BenchUnit> Unit(int32_t x, int32_t y) {
        auto u = AddUnit<battletest::BenchUnit>(120, x, y, 0x100);
        Battle().register_object(u);
        return u;
    }
};

TEST_F(OrderMakers, TheSubjectRuleAndTheLogOrders) {
    auto a = Unit(1, 1);
    auto b = Unit(2, 1);
    quillon::battle::battle_globals().action_serial = 42; // the battle was made with 1
    subject_slot_t none = nullptr, partner = b.get();
    struct Case {
        std::shared_ptr<act::order_t> order;
        int32_t single;
        std::vector<int32_t> list;
        bool chain;
        bool wait;
    };
    const Case cases[] = {
        {make_log_order(*a, none, Wide(u"x")), a->id, {}, false, true},
        {make_log_order(*a, partner, Wide(u"x")), 0, {a->id, b->id}, false, false},
        {make_free_log(Wide(u"x")), 0, {}, false, false},
        {make_unit_log(*a, Wide(u"x")), a->id, {}, false, false},
        {make_plain_log(Wide(u"x")), 0, {}, false, true},
        {make_footer(*a, b->id, Wide(u"f")), 0, {a->id, b->id}, false, false},
        {make_actor_condition(*a, 0, {1, 2}), a->id, {}, false, true},
        {make_scope(*a, 3, nullptr), a->id, {}, false, false},
        {make_discard(*a, nullptr), a->id, {}, false, false},
        {make_waited_discard(*a, 0.5, nullptr), a->id, {}, false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        auto* order = dynamic_cast<act::toppable_t*>(c.order.get());
        ASSERT_TRUE(order) << n;
        EXPECT_EQ(order->unit, c.single) << n;
        EXPECT_EQ(order->units, c.list) << n;
        EXPECT_EQ(order->chain, c.chain) << n;
        EXPECT_EQ(order->wait_actor, c.wait) << n;
        ++n;
    }
    auto* log = dynamic_cast<act::log_t*>(cases[0].order.get());
    EXPECT_EQ(log->serial, 42u) << "the action serial when made";

    order_list_t orders;
    push_scope(orders, *a, 2, nullptr, false);
    push_scope(orders, *a, 2, nullptr, true);
    auto* plain = dynamic_cast<act::scope_t*>(orders[0].get());
    auto* direct = dynamic_cast<act::scope_t*>(orders[1].get());
    EXPECT_TRUE(plain->wait_actor);
    EXPECT_FALSE(plain->visible);
    EXPECT_FALSE(direct->wait_actor);
    EXPECT_TRUE(direct->visible);
}

TEST_F(OrderMakers, LogLinesAndDiscardsOfAnAction) {
    act::action_t action;
    text_t text = Wide(u"line");
    push_show_log8(action, std::move(text));
    EXPECT_EQ(text.c_str() == nullptr || *text.c_str() == 0, true) << "the moved text is taken over";
    text_t kept = Wide(u"kept");
    push_show_log4(action, kept);
    push_show_log3(action, kept);
    EXPECT_EQ(std::u16string(kept.c_str()), u"kept");
    auto handle = std::make_shared<int>(1);
    push_discard_object7(action, handle);
    ASSERT_EQ(action.suborders.size(), 4u);
    EXPECT_EQ(dynamic_cast<act::show_log_t<8>*>(action.suborders[0].get())->anchor, 8);
    EXPECT_EQ(dynamic_cast<act::show_log_t<4>*>(action.suborders[1].get())->anchor, 4);
    EXPECT_EQ(dynamic_cast<act::show_log_t<3>*>(action.suborders[2].get())->anchor, 3);
    EXPECT_EQ(dynamic_cast<act::show_log_t<8>*>(action.suborders[0].get())->serial, 42u);
    EXPECT_EQ(dynamic_cast<act::discard_object_t<7>*>(action.suborders[3].get())->anchor, 7);
}

TEST_F(OrderMakers, TheLevelChangeAndThePlacedEffect) {
    auto a = Unit(3, 2);
    subject_slot_t none = nullptr;
    auto order = make_change_lv(none, *a, 4, 20.0, 30.0, 1, true, {1, 3, 3});
    auto* lv = dynamic_cast<act::change_lv_t*>(order.get());
    ASSERT_TRUE(lv);
    EXPECT_EQ(lv->target, a->id);
    EXPECT_EQ(lv->level, 4);
    EXPECT_EQ(lv->hp, 20.0);
    EXPECT_EQ(lv->max_hp, 30.0);
    EXPECT_EQ(lv->levels, 1);
    EXPECT_EQ(lv->area, a->area);
    EXPECT_EQ(lv->footer_flag, 1);
    EXPECT_FALSE(lv->is_pc);
    EXPECT_TRUE(lv->pop);
    auto placed = make_placed_singly_od(none, 345, a->id, a->area);
    auto* singly = dynamic_cast<act::singly_od*>(placed.get());
    ASSERT_TRUE(singly);
    EXPECT_EQ(singly->singly_id, 345);
    EXPECT_EQ(singly->target_unit, a->id);
    EXPECT_EQ(singly->source_area, a->area);
}

TEST_F(OrderMakers, TheConditionRefreshCoversEveryUnitInMapOrder) {
    auto a = Unit(1, 1);
    auto b = Unit(2, 1);
    order_list_t orders;
    refresh_all_unit_conditions(Battle(), orders);
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_EQ(dynamic_cast<act::actor_condition_t*>(orders[0].get())->target, a->id);
    EXPECT_EQ(dynamic_cast<act::actor_condition_t*>(orders[1].get())->target, b->id);
    EXPECT_EQ(dynamic_cast<act::actor_condition_t*>(orders[0].get())->unit, 0) << "no subject";
}

TEST_F(OrderMakers, FlushingPendingViewChanges) {
    auto a = Unit(1, 1);
    int32_t mode = 0;
    std::map<int32_t, int32_t> previous{{5, 1}, {9, 1}};
    pending_view_t view;
    view.marker_mode = &mode;
    view.previous = &previous;
    view.markers = {{5, 1}, {9, 2}};
    order_list_t orders;
    flush_pending_view(orders, *a, view, false, 0, false);
    EXPECT_TRUE(orders.empty()) << "the same keys: nothing";
    EXPECT_TRUE(view.markers.empty());

    view.markers = {{5, 1}, {9, 2}};
    flush_pending_view(orders, *a, view, false, 2, false);
    ASSERT_EQ(orders.size(), 1u);
    auto* blind = dynamic_cast<act::marker_blind_t*>(orders[0].get());
    ASSERT_TRUE(blind);
    EXPECT_FALSE(blind->blind);
    EXPECT_EQ(mode, 2);

    orders.clear();
    flush_pending_view(orders, *a, view, false, 0, false);
    EXPECT_TRUE(orders.empty()) << "back to mode 0 and an empty set: nothing";
    EXPECT_TRUE(previous.empty()) << "an empty set clears the previous one";

    auto handle = std::make_shared<int>(0);
    view.discards.push_back(handle);
    view.hides.push_back({a->id, 0.5, handle});
    view.markers = {{7, 1}};
    flush_pending_view(orders, *a, view, true, 0, false);
    ASSERT_EQ(orders.size(), 3u);
    EXPECT_TRUE(dynamic_cast<act::hides_t*>(orders[0].get())->chain) << "inside: (1, 0)";
    EXPECT_TRUE(dynamic_cast<act::discard_t*>(orders[1].get()));
    auto* marker = dynamic_cast<act::marker_t*>(orders[2].get());
    ASSERT_TRUE(marker);
    EXPECT_EQ(*marker->cells, (std::set<int32_t>{7}));
    EXPECT_TRUE(view.discards.empty());
    EXPECT_TRUE(view.hides.empty());

    orders.clear();
    view.markers = {{7, 1}};
    mode = 3;
    flush_pending_view(orders, *a, view, false);
    EXPECT_TRUE(orders.empty()) << "unchanged set, no order for the mode";
    EXPECT_EQ(mode, 0);
}

TEST_F(OrderMakers, RegistryPasses) {
    auto a = Unit(1, 1);
    auto b = Unit(2, 1);
    EXPECT_FALSE(reference_unit_exists(Battle()));
    b->data_flag = true;
    a->data_flag = true;
    a->life_value = 0.5;
    EXPECT_TRUE(reference_unit_exists(Battle()));
    const auto found = reference_units(Battle());
    ASSERT_EQ(found.size(), 1u) << "below 1 life never qualifies";
    EXPECT_EQ(found[0].get(), b.get());

    order_list_t orders;
    flash_units_as_orders(Battle(), orders);
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_EQ(dynamic_cast<act::flash_unit_t*>(orders[1].get())->target, b->id);
    act::action_t action;
    flash_units_in_action(Battle(), action);
    EXPECT_EQ(action.suborders.size(), 2u);
}

} // namespace

} // namespace OrderMakers_test
