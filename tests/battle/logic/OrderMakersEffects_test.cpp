// The order makers of the effect actions and the engine: the subject rule of the optional-partner orders, the
// suborders appended to an action and the plain ones, the actor entry, the condition refresh before an
// anacoustic switch, the flush of a whole scope, and the callbacks other steps build around an action.
#include "app/SoundCache.h"
#include "battle/act/action_t.h"
#include "battle/act/actor_entries.h"
#include "battle/act/anchored_suborders.h"
#include "battle/act/hit_suborders.h"
#include "battle/act/state_orders.h"
#include "battle/act/suborders.h"
#include "battle/act/unit_orders.h"
#include "battle/interface/gauge_change.h"
#include "battle/logic/order_makers_effects.h"
#include "battle/logic/unit_presenters.h"
#include "battle/state/btGlobals.h"
#include "battle/system/btSystem.h"
#include "data/StatusRecords.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <typeinfo>
#include <vector>

namespace OrderMakersEffects_test {

namespace {

using namespace quillon;
using namespace quillon::battle::logic;
namespace unit = quillon::battle::unit;
namespace act = quillon::battle::act;

class OrderMakersEffects : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetVariables(std::vector<int32_t>(40, 0));
        data::status();
        SetTable(u"btUnit", "unit", R"([{"id": 120, "type": 2, "placement": 1, "stats": [10, 1, 1, 1]}])");
    }
    std::shared_ptr<battletest::BenchUnit> Unit(int32_t x, int32_t y) {
        auto u = AddUnit<battletest::BenchUnit>(120, x, y, 0x100);
        Battle().register_object(u);
        quillon::battle::battle_globals().action_serial = 42; // the battle was made with 1
        return u;
    }
};

TEST_F(OrderMakersEffects, OptionalPartnerOrdersFollowTheSubjectRule) {
    auto a = Unit(1, 1);
    auto b = Unit(2, 1);
    Interface::gauge_change_t change;
    change.from = 10.0;
    change.to = 4.0;
    change.max = 12.0;
    change.delta = -6.0;
    change.pinch = true;
    struct case_t {
        const char* name;
        std::shared_ptr<act::order_t> order;
        int32_t single;
        std::vector<int32_t> list;
        bool chain, wait;
    };
    const case_t cases[] = {
        {"log alone", make_log(*a, nullptr, text_t(u"x")), a->id, {}, false, true},
        {"log with a partner", make_log(*a, b.get(), text_t(u"x"), 0.5), 0, {a->id, b->id}, false, false},
        {"log of units", make_log_for_units({b->id, a->id}, text_t(u"x")), 0, {b->id, a->id}, false, false},
        {"placed effect", make_singly_od(*a, 31, a->id, a->area), a->id, {}, false, true},
        {"hp alone", make_change_hp(*a, nullptr, change, true, 0.0), a->id, {}, false, true},
        {"hp with a partner",
         make_change_hp(*a, b.get(), change, false, 0.0),
         0,
         {a->id, b->id},
         false,
         false},
        {"pop-up", make_pop_hp(*a, b.get(), change, true, 0.25), 0, {a->id, b->id}, false, false},
        {"speech", make_se_speak(*a, nullptr, "cry", {}), a->id, {}, false, true},
    };
    for (const case_t& c : cases) {
        auto* order = dynamic_cast<act::toppable_t*>(c.order.get());
        ASSERT_TRUE(order) << c.name;
        EXPECT_EQ(order->unit, c.single) << c.name;
        EXPECT_EQ(order->units, c.list) << c.name;
        EXPECT_EQ(order->chain, c.chain) << c.name;
        EXPECT_EQ(order->wait_actor, c.wait) << c.name;
    }
    auto* log = dynamic_cast<act::log_t*>(cases[1].order.get());
    EXPECT_EQ(log->serial, 42u);
    EXPECT_EQ(log->delay, 0.5);
    auto* hp = dynamic_cast<act::change_hp_t*>(cases[4].order.get());
    EXPECT_EQ(hp->target, a->id);
    EXPECT_EQ(hp->change.to, 4.0);
    EXPECT_EQ(hp->footer_flag, 1) << "the pinch shows on the footer";
    EXPECT_EQ(hp->area, a->area);
    EXPECT_TRUE(hp->pop);
    auto* pop = dynamic_cast<act::pop_hp_t*>(cases[6].order.get());
    EXPECT_EQ(pop->change.delta, -6.0);
    EXPECT_EQ(pop->delay, 0.25);
    EXPECT_EQ(std::string(dynamic_cast<act::se_speak_t*>(cases[7].order.get())->sound.c_str()), "cry");
    auto pile = make_pileup(*b, a->area, b->area, 3);
    EXPECT_EQ(pile->id, b->id);
    EXPECT_EQ(pile->area, a->area);
    EXPECT_EQ(pile->area_now, b->area);
    EXPECT_EQ(pile->facing, 3);
    EXPECT_EQ(pile->self, pile.get());
}

TEST_F(OrderMakersEffects, SuborderMakersAppendOneEntryOfTheirKind) {
    auto a = Unit(3, 2);
    auto handle = std::make_shared<int>(0);
    act::action_t action;
    struct step_t {
        std::function<void()> push;
        const std::type_info& kind;
        int32_t anchor; // -1: not a timed suborder
    };
    const step_t steps[] = {
        {[&] { push_show_log0(action, text_t(u"a")); }, typeid(act::show_log_t<0>), 0},
        {[&] { push_show_log5(action, text_t(u"a")); }, typeid(act::show_log_t<5>), 5},
        {[&] { push_show_log6(action, text_t(u"a")); }, typeid(act::show_log_t<6>), 6},
        {[&] { push_show_log7(action, text_t(u"a")); }, typeid(act::show_log_t<7>), 7},
        {[&] { push_show_hp(action, *a, 15.0, 10.0, true, false); }, typeid(act::show_hp_t), -1},
        {[&] {
             push_touch_ladar(action, {4, 5});
         },
         typeid(act::touch_ladar_so), -1},
        {[&] { push_erase_actors(action, {a->id}); }, typeid(act::erase_actors_t), -1},
        {[&] { push_erase_actor(action, a->id, handle, true); }, typeid(act::erase_actors_t), -1},
        {[&] { push_shake(action, 0.2, 0.5, false, 0.0); }, typeid(act::shake_so), -1},
        {[&] { push_update_marker(action, 3, true); }, typeid(act::update_marker_t), -1},
        {[&] { push_actor_condition(action, a->id, {1}, {}, true); }, typeid(act::actor_condition_so), -1},
        {[&] { push_discard_object4(action, handle); }, typeid(act::discard_object_t<4>), 4},
        {[&] {
             make_show_hide_so(action, {{a->id, handle}}, true, false, 2);
         },
         typeid(act::shows_so<3>), 3},
        {[&] { push_suborder(action, make_discard_object2(handle)); }, typeid(act::discard_object_t<2>), 2},
        {[&] { push_suborder(action, make_discard_object3(handle)); }, typeid(act::discard_object_t<3>), 3},
        {[&] { push_suborder(action, make_hide_marker(a->id, handle)); }, typeid(act::hide_marker_t), -1},
        {[&] { push_suborder(action, make_scope_so(2, handle, true)); }, typeid(act::scope_so), -1},
        {[&] { push_suborder(action, make_flash_unit(*a)); }, typeid(act::flash_unit_so), -1},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        steps[i].push();
        ASSERT_EQ(action.suborders.size(), i + 1) << i;
        const act::suborder_t& made = *action.suborders.back();
        EXPECT_EQ(typeid(made), steps[i].kind) << i;
        const auto* timed = dynamic_cast<const act::timing_suborder_t<0>*>(&made);
        if (steps[i].anchor >= 0) {
            ASSERT_NE(timed, nullptr) << i;
            EXPECT_EQ(timed->anchor, steps[i].anchor) << i;
        }
    }
    const auto& hp = dynamic_cast<const act::show_hp_t&>(*action.suborders[4]);
    EXPECT_EQ(hp.hp, 10.0) << "the life is limited to the maximum";
    EXPECT_EQ(hp.footer_flag, 1);
    EXPECT_EQ(dynamic_cast<const act::show_log_t<0>&>(*action.suborders[0]).serial, 42u);
    const auto& erase = dynamic_cast<const act::erase_actors_t&>(*action.suborders[7]);
    EXPECT_EQ(erase.held, handle);
    EXPECT_TRUE(erase.late);

    // Nothing is appended for no suborder; a front insertion goes before the rest, also into an empty list.
    push_suborder(action, nullptr);
    push_front_suborder(action, nullptr);
    EXPECT_EQ(action.suborders.size(), std::size(steps));
    push_front_suborder(action, make_flash_unit(*a));
    EXPECT_EQ(typeid(*action.suborders.front()), typeid(act::flash_unit_so));
    act::action_t empty;
    push_front_suborder(empty, make_show_consumed(a->id));
    ASSERT_EQ(empty.suborders.size(), 1u);
    const auto& consumed = dynamic_cast<const act::show_consumed_t&>(*empty.suborders[0]);
    EXPECT_EQ(consumed.unit, a->id);
    EXPECT_TRUE(std::isnan(consumed.hp) && std::isnan(consumed.dp)) << "nothing shows until filled";
    EXPECT_EQ(consumed.mp, act::show_consumed_t::unchanged);
    EXPECT_EQ(consumed.tp, act::show_consumed_t::unchanged);
}

TEST_F(OrderMakersEffects, TheActorEntryAndTheMerge) {
    auto a = Unit(3, 2);
    auto b = Unit(4, 2);
    auto handle = std::make_shared<int>(0);
    auto add = make_add_actor(*a, 8.0, 10.0, {7}, {{1, 1.0f, 2.0f}}, 4, true, handle);
    EXPECT_EQ(add->unit, a->id);
    EXPECT_EQ(add->hp, 8.0);
    EXPECT_EQ(add->max_hp, 10.0);
    EXPECT_EQ(add->conditions, std::vector<int32_t>{7});
    EXPECT_EQ(add->kind, 4);
    EXPECT_TRUE(add->flag);
    EXPECT_EQ(add->battle_unit, a->shared_object()) << "the unit is held while the entry lives";
    EXPECT_EQ(add->placement.unit.lock(), a->shared_object());
    EXPECT_EQ(add->placement.cell, a->area.low);
    ASSERT_EQ(add->release.size(), 1u);
    EXPECT_EQ(add->release[0], handle);
    EXPECT_TRUE(make_add_actor(*a, 1.0, 1.0, {}, {}, 0, false, nullptr)->release.empty());

    auto merge = make_combine(a->id, 5, 2, 6, b->id, 9, handle);
    EXPECT_EQ(merge->unit_a, a->id);
    EXPECT_EQ(merge->argument_a, 5);
    EXPECT_EQ(merge->facing1, 2);
    EXPECT_EQ(merge->facing2, 6);
    EXPECT_EQ(merge->unit_b, b->id);
    EXPECT_EQ(merge->argument_b, 9);
    EXPECT_EQ(merge->held, handle);
    EXPECT_FALSE(merge->placement);
}

TEST_F(OrderMakersEffects, TheAnacousticRefreshShowsEveryUnitsConditionsInMapOrder) {
    auto a = Unit(1, 1);
    auto b = Unit(2, 1);
    act::action_t action;
    present_condition_changes(Battle(), action);
    ASSERT_EQ(action.suborders.size(), 2u);
    std::vector<int32_t> ids;
    for (const auto& s : action.suborders) {
        const auto& icons = dynamic_cast<const act::actor_condition_so&>(*s);
        EXPECT_FALSE(icons.final);
        ids.push_back(icons.unit);
    }
    EXPECT_EQ(ids, (std::vector<int32_t>{a->id, b->id}));
}

TEST_F(OrderMakersEffects, AScopeFlushGivesEveryOrderTheScopesUnits) {
    const std::vector<int32_t> scope{11, 12, 13};
    int32_t mode = 0;
    std::map<int32_t, int32_t> previous;
    struct case_t {
        const char* name;
        bool hides, discards;
        int32_t new_mode;
        std::map<int32_t, int32_t> markers;
        bool inside;
        size_t orders;
    };
    const case_t cases[] = {
        {"nothing changed", false, false, 0, {}, false, 0},
        {"everything", true, true, 1, {{4, 1}}, false, 4},
        {"inside an action", true, false, 2, {{5, 1}}, true, 3},
        {"the same set again", false, false, 2, {{5, 1}}, false, 0},
    };
    for (const case_t& c : cases) {
        auto handle = std::make_shared<int>(0);
        pending_view_t scoped;
        scoped.marker_mode = &mode;
        scoped.previous = &previous;
        if (c.hides)
            scoped.hides.push_back({11, 0.5, handle});
        if (c.discards)
            scoped.discards.push_back(handle);
        scoped.markers = c.markers;
        order_list_t orders;
        flush_scoped_view(std::move(scoped), orders, scope, c.inside, c.new_mode, false);
        ASSERT_EQ(orders.size(), c.orders) << c.name;
        for (const auto& o : orders) {
            const auto& order = dynamic_cast<const act::toppable_t&>(*o);
            EXPECT_EQ(order.unit, 0) << c.name;
            EXPECT_EQ(order.units, scope) << c.name;
            if (dynamic_cast<const act::discard_t*>(&order))
                EXPECT_TRUE(order.chain && !order.wait_actor) << c.name << ": the discard always follows";
            else
                EXPECT_EQ(order.chain, c.inside) << c.name;
        }
    }
    EXPECT_EQ(mode, 2);
}

TEST_F(OrderMakersEffects, CallbacksBuiltAroundAnActionOrAVector) {
    auto a = Unit(1, 1);
    act::action_t action;
    auto counter = std::make_shared<unsigned>(3);
    aura_pulse_callback(action, *a)(true);
    scope_callback(action)(*a, 4, counter, true);
    ASSERT_EQ(action.suborders.size(), 2u);
    const auto& aura = dynamic_cast<const act::change_aura_so&>(*action.suborders[0]);
    EXPECT_EQ(aura.unit, a->id);
    EXPECT_EQ(aura.aura.kind, 2);
    EXPECT_TRUE(aura.on);
    const auto& scope = dynamic_cast<const act::scope_so&>(*action.suborders[1]);
    EXPECT_EQ(scope.kind, 4);
    EXPECT_EQ(scope.holder.lock(), counter);
    EXPECT_TRUE(scope.visible);
    order_list_t orders;
    auto mute = std::make_shared<const uint8_t>(0);
    marker_log_callback(orders, *a, mute)(text_t(u"seen"));
    ASSERT_EQ(orders.size(), 1u);
    const auto& log = dynamic_cast<const act::log_t&>(*orders[0]);
    EXPECT_EQ(log.unit, a->id);
    EXPECT_EQ(log.mute, mute);
    EXPECT_EQ(std::u16string(log.text.c_str()), u"seen");
}

} // namespace

} // namespace OrderMakersEffects_test
