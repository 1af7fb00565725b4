// The suborder form of the pending-view flush, the removal of floor objects as orders, and a unit's condition
// icons as an order or a suborder.
#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/act/state_orders.h"
#include "battle/act/unit_orders.h"
#include "battle/logic/view_presenters.h"
#include "battle/state/btText.h"
#include "battle/system/btSystem.h"
#include "data/BattleTextSource.h"
#include "data/StatusRecords.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ViewPresenters_test {

namespace {

using namespace quillon;
using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
namespace unit = quillon::battle::unit;

constexpr int32_t spikes = 0x01000001;

std::string Narrow(const basic_string_t<char16_t>& text) {
    std::string out;
    for (const char16_t* p = text.c_str(); p && *p; ++p)
        out.push_back(char(*p));
    return out;
}

class ViewPresenters : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetVariables(std::vector<int32_t>(40, 0));
        data::status();
        SetTable(u"btUnit", "unit", R"([{"id": 120, "type": 2, "placement": 1, "stats": [10, 1, 1, 1]},
            {"id": 16777217, "type": 4, "placement": 1}])");
        files.set(u"btText", testsupport::tagged_from_json(
                                 R"({"1": {"16777217": "Spikes"}, "2": {"21": "<trap> is gone."}})"));
        btText::reset();
        btText::install_text_source();
        UseGrid(8, 8);
    }
    void TearDown() override {
        data::set_battle_texts(nullptr);
        btText::reset();
        BattleBench::TearDown();
    }
};

TEST_F(ViewPresenters, TheFlushAsSuborders) {
    int32_t mode = 1;
    std::map<int32_t, int32_t> previous{{7, 1}};
    pending_view_t view;
    view.marker_mode = &mode;
    view.previous = &previous;
    view.flag = 1;

    // Nothing pending, the mode unchanged, an empty new set: no suborder, the shown set is cleared.
    act::action_t action;
    flush_pending_view_in_action(action, view, 1, 1, false);
    EXPECT_TRUE(action.suborders.empty());
    EXPECT_TRUE(previous.empty());

    // Everything at once, in step order.
    auto token = std::make_shared<int>(3);
    view.hides.push_back({42, 0.5, token});
    view.discards.push_back(std::make_shared<int>(4));
    view.markers = {{9, 1}, {11, 1}};
    flush_pending_view_in_action(action, view, 1, 2, false);
    ASSERT_EQ(action.suborders.size(), 4u);
    auto* hides = dynamic_cast<act::hides_so<5>*>(action.suborders[0].get());
    ASSERT_TRUE(hides);
    ASSERT_EQ(hides->entries.size(), 1u);
    EXPECT_EQ(std::get<0>(hides->entries[0]), 42);
    EXPECT_EQ(std::get<2>(hides->entries[0]).lock(), token);
    EXPECT_TRUE(hides->first);
    EXPECT_EQ(hides->style, -1);
    EXPECT_TRUE(dynamic_cast<act::discard_objects_t<4>*>(action.suborders[1].get()));
    auto* blind = dynamic_cast<act::marker_blind_so*>(action.suborders[2].get());
    ASSERT_TRUE(blind);
    EXPECT_EQ(blind->blind, 0) << "mode 2 is not blind";
    auto* marker = dynamic_cast<act::marker_so*>(action.suborders[3].get());
    ASSERT_TRUE(marker);
    EXPECT_EQ(*marker->record, (std::set<int32_t>{9, 11}));
    EXPECT_TRUE(marker->early) << "the record's flag byte";
    EXPECT_EQ(mode, 2);
    EXPECT_TRUE(view.hides.empty() && view.discards.empty() && view.markers.empty());

    // The same set again is no change unless forced; a mode of 0 changes the mode without a suborder.
    act::action_t again;
    view.markers = {{9, 1}, {11, 1}};
    flush_pending_view_in_action(again, view, 0, 0, false);
    EXPECT_TRUE(again.suborders.empty());
    EXPECT_EQ(mode, 0);
    view.markers = {{9, 1}, {11, 1}};
    flush_pending_view_in_action(again, view, 0, 0, true);
    ASSERT_EQ(again.suborders.size(), 1u);
    EXPECT_TRUE(dynamic_cast<act::marker_so*>(again.suborders[0].get()));
}

TEST_F(ViewPresenters, ObjectRemovalsMakeTwoOrdersPerPresentObject) {
    auto remover = AddUnit<battletest::BenchUnit>(120, 2, 2, 0x100);
    auto partner = AddUnit<battletest::BenchUnit>(120, 3, 2, 0x100);
    auto first = AddTrap(spikes, 4, 4);
    auto second = AddTrap(spikes, 5, 4);
    order_list_t orders;
    subject_slot_t none = nullptr;
    present_object_removals(orders, *remover, {first, nullptr, second}, none);
    ASSERT_EQ(orders.size(), 4u);
    auto* removal = dynamic_cast<act::del_unit_actor_t*>(orders[2].get());
    ASSERT_TRUE(removal);
    EXPECT_EQ(removal->target, second->id);
    EXPECT_EQ(removal->unit, remover->id);
    auto* line = dynamic_cast<act::log_t*>(orders[3].get());
    ASSERT_TRUE(line);
    EXPECT_EQ(Narrow(line->text), "[40ff40]Spikes[] is gone.");
    EXPECT_EQ(line->unit, remover->id);

    orders.clear();
    subject_slot_t slot = partner.get();
    present_object_removals(orders, *remover, {first}, slot);
    ASSERT_EQ(orders.size(), 2u);
    for (const auto& order : orders) {
        auto* t = dynamic_cast<act::toppable_t*>(order.get());
        ASSERT_TRUE(t);
        EXPECT_EQ(t->unit, 0);
        EXPECT_EQ(t->units, (std::vector<int32_t>{remover->id, partner->id}));
    }
}

TEST_F(ViewPresenters, ConditionIconsAsAnOrderOrASuborder) {
    auto u = AddUnit<battletest::BenchUnit>(120, 2, 2, 0x100);
    order_list_t orders;
    subject_slot_t none = nullptr;
    push_actor_condition_order(orders, *u, none);
    ASSERT_EQ(orders.size(), 1u);
    auto* icons = dynamic_cast<act::actor_condition_t*>(orders[0].get());
    ASSERT_TRUE(icons);
    EXPECT_EQ(icons->target, u->id);
    for (int32_t value : {0, 1, 2}) {
        act::action_t action;
        push_actor_condition_in_action(action, *u, value);
        ASSERT_EQ(action.suborders.size(), 1u);
        auto* so = dynamic_cast<act::actor_condition_so*>(action.suborders[0].get());
        ASSERT_TRUE(so);
        EXPECT_EQ(so->unit, u->id);
        EXPECT_EQ(so->final, value == 2) << value;
    }
}

} // namespace

} // namespace ViewPresenters_test
