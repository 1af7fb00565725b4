// The unit state and death orders: HP numbers and gauges, level changes with their camera visit, actors
// entering through the battle's placement and leaving, new looks, deaths over every outcome with the
// scenario's event and the body's removal.
#include "battle/act/commands.h"
#include "battle/act/context_t.h"
#include "battle/act/timeline_t.h"
#include "battle/act/unit_orders.h"
#include "battle/interface/battle_link.h"
#include "battle/interface/interface_t.h"
#include "scene/has_adv.h"
#include "script/LuaScript.h"
#include "tests/battle/act/StateFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace unit_orders_test {

namespace {

using namespace quillon;
using namespace quillon::battle::act;
using Interface::gauge_change_t;
using Strings = std::vector<std::string>;

class UnitOrders : public acttest::StateTest {};

template <class T> std::shared_ptr<T> targeted(UNIT_ID unit) {
    auto order = std::make_shared<T>();
    order->target = unit;
    return order;
}

TEST_F(UnitOrders, HpNumbersAndGauges) {
    auto pop = targeted<pop_hp_t>(4);
    pop->change = {10, 10, 30, 0};
    pop->area = {{1, 1}, {2, 2}};
    pop->flag = true;
    EXPECT_EQ(Apply(*pop), start);
    EXPECT_EQ(Calls(), (Strings{"pop_number((1 1 2 2), 4, 0, true)"})) << "it pops even a change of 0";

    auto change = targeted<change_hp_t>(4);
    change->change = {10, 4, 30, -6};
    change->footer_flag = 3;
    change->area = {{1, 1}, {2, 2}};
    change->is_pc = true;
    change->pop = true;
    change->delay = 0.2;
    EXPECT_EQ(Apply(*change), start);
    EXPECT_EQ(Calls(), (Strings{"wait_time(0.2)", "set_pc_hp(4, 30, false)", "footer_hp(4, 4, 30, 3)",
                                "pop_number((1 1 2 2), 4, -6, true)"}));
    EXPECT_EQ(Command("wait_time")->successors.size(), 3u) << "the gauges and the number side by side";

    auto valet = targeted<change_hp_t>(5);
    valet->change = {10, 10, 30, 0};
    valet->is_valet = true;
    valet->pop = true;
    Apply(*valet);
    EXPECT_EQ(Calls(), (Strings{"set_valet_hp(5, 10, 30)", "footer_hp(5, 10, 30, 0)"})) << "no number for 0";
}

TEST_F(UnitOrders, LevelChangesShowOnTheCockpitOrDrawTheCamera) {
    const stratum::grid_rect area{{3, 3}, {4, 4}};
    struct Case {
        bool is_pc, is_valet;
        int32_t levels;
        UNIT_ID regard;
        Strings calls;
    };
    const Case cases[] = {
        {true, false, 0, 0, {"set_pc_level(5)", "set_pc_hp(40, 50, false)", "footer_hp(8, 40, 50, 1)"}},
        {true,
         false,
         2,
         0,
         {"set_pc_level(5)", "set_pc_hp(40, 50, false)", "pop_levelup((3 3 4 4), 8, true)",
          "footer_hp(8, 40, 50, 1)"}},
        {false,
         true,
         1,
         8,
         {"set_valet_level(8, 5)", "set_valet_hp(8, 40, 50)", "pop_levelup((3 3 4 4), 8, true)",
          "footer_hp(8, 40, 50, 1)", "play_singly(81, (3 3 4 4), 8, (3 3 4 4))", "wait_time(0.75)"}},
        {false,
         false,
         1,
         -1,
         {"end_regard()", "set_camera_cell(0, (3 3 4 4), nan)", "wait_time(0.5)", "footer_hp(8, 40, 50, 1)",
          "play_singly(81, (3 3 4 4), 8, (3 3 4 4))", "wait_time(0.75)"}},
        {false,
         false,
         1,
         9,
         {"end_regard()", "set_camera_cell(0, (3 3 4 4), nan)", "wait_time(0.5)", "footer_hp(8, 40, 50, 1)",
          "play_singly(81, (3 3 4 4), 8, (3 3 4 4))", "wait_time(0.75)", "regard(9)"}},
        {false, false, 1, 0, {"footer_hp(8, 40, 50, 1)"}},
    };
    for (const Case& c : cases) {
        auto lv = targeted<change_lv_t>(8);
        lv->level = 5, lv->hp = 40, lv->max_hp = 50, lv->levels = c.levels, lv->area = area;
        lv->footer_flag = 1, lv->is_pc = c.is_pc, lv->is_valet = c.is_valet, lv->pop = true;
        lv->regard = c.regard;
        const driver::node_ptr answer = Apply(*lv);
        EXPECT_EQ(Calls(), c.calls) << c.regard;
        if (c.regard > 0 && !c.is_valet) {
            // The camera follows the unit again after the effect's wait.
            EXPECT_EQ(Command("wait_time", 1)->successors.back(), Command("regard"));
            EXPECT_EQ(answer, Command("wait_time", 1));
        }
    }
}

TEST_F(UnitOrders, ActorsLeaveAtOnceOrFadedAndHoldTheirDeathPose) {
    auto quick = targeted<del_unit_actor_t>(3);
    EXPECT_EQ(Apply(*quick), start);
    EXPECT_EQ(Calls(), (Strings{"erase_actor(3)"}));

    auto faded = targeted<del_unit_actor_t>(3);
    faded->delay = 0.5;
    Apply(*faded);
    EXPECT_EQ(Calls(), (Strings{"hide_actor(3, token, false, false, -1, 0)", "wait_time(0.5)",
                                "erase_actor(3)", "callback(token)"}));

    auto pose = targeted<dead_anime_t>(3);
    pose->delay = 0.25;
    EXPECT_EQ(Apply(*pose), start);
    EXPECT_EQ(Calls(), (Strings{"wait_time(0.25)", "motion(3, 7, token, none, false)",
                                "make_actor_callback(3, token)"}));
}

TEST_F(UnitOrders, ANewLookPlaysItsEffectsUnlessQuiet) {
    const std::string effects[] = {"play_singly(40, (1 1 2 2), 3, (1 1 2 2))",
                                   "play_singly(41, (1 1 2 2), 3, (1 1 2 2))",
                                   "play_singly(42, (1 1 2 2), 3, (1 1 2 2))",
                                   "play_singly(43, (1 1 2 2), 3, (1 1 2 2))", "se(\"sc112\", 1)"};
    for (bool quick : {false, true}) {
        auto look = targeted<modify_actor_t>(3);
        look->area = {{1, 1}, {2, 2}};
        look->look = {12, 1.5f, 0.5f, true, 2};
        look->quick = quick;
        look->footer_text = u"new";
        EXPECT_EQ(Apply(*look), start);
        Strings expected(std::begin(effects), std::end(effects));
        expected.insert(expected.end(), {quick ? "wait_time(2.22507386e-308)" : "wait_time(0.5)",
                                         "modify_actor(3, 12, 1.5, 0.5, true, 2)", "footer(3)",
                                         quick ? "wait_time(2.22507386e-308)" : "wait_time(0.3)"});
        EXPECT_EQ(Calls(), expected) << quick;
        if (quick) {
            EXPECT_EQ(trace.Named("wait_time")[0]->arguments, trace.Named("wait_time")[1]->arguments);
        }
    }
    auto quiet = targeted<modify_actor_t>(3);
    quiet->quiet = true;
    quiet->hp = 7, quiet->max_hp = 9, quiet->footer_flag = 1;
    Apply(*quiet);
    EXPECT_EQ(Calls(), (Strings{"modify_actor(3, 0, 1, 1, false, 0)", "footer_hp(3, 7, 9, 1)"}));
}

// The death presentation over the seven outcome rows.
TEST_F(UnitOrders, DeathsOverEveryOutcome) {
    struct Case {
        int32_t outcome;
        bool result;
        bool motion;
        const char* label;
        int32_t flag;
        bool effect31;
    };
    const Case cases[] = {
        {0, true, true, "kill", 1, false},   {-3, false, true, "kill", 0, false},
        {1, false, true, "seize", 1, false}, {2, true, true, "seize", 0, false},
        {3, true, false, "seize", 0, false}, {4, false, true, "seize", 1, true},
        {5, true, true, "seize", 0, true},   {6, true, true, "seize", 0, false},
    };
    for (const Case& c : cases) {
        for (bool no_anim : {false, true}) {
            death_t d;
            d.unit = 4, d.row_id = 0x100400, d.area = {{1, 1}, {2, 2}};
            d.result = c.result, d.no_anim = no_anim, d.outcome = c.outcome;
            d.token = std::make_shared<int32_t>(0);
            trace.entries.clear();
            const driver::node_ptr last = present_death(stage.handle, *start, d);
            Strings expected;
            if (!no_anim && c.motion)
                expected.insert(expected.end(),
                                {"motion(4, 7, token, none, false)", "make_actor_callback(4, token)"});
            if (!no_anim)
                expected.insert(expected.end(),
                                {std::string("request_adv(\"") + c.label + "\")", "wait_adv()"});
            if (c.effect31)
                expected.push_back("play_singly(31, (1 1 2 2), 4, (1 1 2 2))");
            expected.insert(expected.end(), {std::string("dead(4, ") + (no_anim ? "true" : "false") + ")",
                                             "callback(token)"});
            EXPECT_EQ(Calls(), expected) << c.outcome << " " << no_anim;
            EXPECT_EQ(last, Command("callback"));
        }
    }
}

TEST_F(UnitOrders, TheDeathMotionIsWaitedForWhenTheRowAsks) {
    struct Case {
        bool wait_motion, no_extra, no_event;
        Strings waits;
    };
    const Case cases[] = {
        {true, false, true, {"wait_time(0.5)"}}, // no "DEAD" motion: its length is 0
        {true, true, true, {"wait_time(0)"}},
        {false, false, true, {}},
        {true, false, false, {"wait_time(0.5)"}},
    };
    for (const Case& c : cases) {
        death_t d;
        d.unit = 4, d.no_event = c.no_event, d.token = std::make_shared<int32_t>(0);
        d.bits = {c.wait_motion, c.no_extra};
        trace.entries.clear();
        present_death(stage.handle, *start, d);
        EXPECT_EQ(Calls({"wait_time"}), c.waits);
        EXPECT_EQ(trace.Named("request_adv").size(), c.no_event ? 0u : 1u);
    }
    EXPECT_FALSE(death_bits(0x7FFF0000).wait_motion) << "no row: both bits clear";
    EXPECT_FALSE(death_bits(0x7FFF0000).no_extra);
}

TEST_F(UnitOrders, AnOrderedDeathRunsBesideItsUnitAndLikeDeathsSkipTheEvent) {
    auto death = targeted<dead_to_hide_t>(4);
    death->outcome = 2;
    EXPECT_EQ(Apply(*death), start);
    EXPECT_EQ(trace.Named("request_adv").size(), 1u);

    auto like = targeted<dead_to_hide_like_t>(4);
    like->delay = 0.3;
    EXPECT_EQ(like->container_mode, 2);
    EXPECT_EQ(Apply(*like), start);
    EXPECT_EQ(Calls(), (Strings{"wait_time(0.3)", "dead(4, false)", "callback(token)"}));
}

TEST_F(UnitOrders, ALikeDeathAtTheEndOfTheMotion) {
    dead_to_hide_like_so plain(4, 0, false, false);
    Apply(plain);
    EXPECT_EQ(Calls(), (Strings{"dead(4, false)"})) << "no motion, no token";
    EXPECT_DOUBLE_EQ(LaneTime("dead"), 1.0);

    dead_to_hide_like_so moving(4, 0, true, false);
    Apply(moving);
    EXPECT_EQ(Calls(), (Strings{"motion(4, 7, token, none, false)", "make_actor_callback(4, token)",
                                "dead(4, false)", "callback(token)"}));
    dead_to_hide_like_so still(4, 0, true, true);
    Apply(still);
    EXPECT_EQ(Calls(), (Strings{"dead(4, true)", "callback(token)"}));
}

// The scenario host takes the death's request: the words are written then, and the body goes after.
TEST_F(UnitOrders, TheScenarioHostWritesTheWordsAsItTakesTheEvent) {
    core::has_adv_t adv(stage.core.get());
    stage.handle.implement->adv = &adv;
    Script::SetWord("BtlParam", 0);
    Script::SetWord("BtlResult", -1);
    auto death = targeted<dead_to_hide_t>(4);
    death->row_id = 0x100123;
    death->outcome = 0;
    death->result = true;
    Apply(*death);
    EXPECT_EQ(Script::GetWord("BtlParam"), 0) << "not when the order is applied";
    RunFor(0.2);
    ASSERT_EQ(adv.request_queue().size(), 1u);
    EXPECT_EQ(adv.request_queue().front().label, std::optional<std::string>("kill"));
    EXPECT_LT(Started("dead"), 0.0) << "the body waits for the event";
    core::adv_request_t taken = std::move(adv.request_queue().front());
    adv.request_queue().pop_front();
    taken.onStart();
    EXPECT_EQ(Script::GetWord("BtlParam"), 0x100123);
    EXPECT_EQ(Script::GetWord("BtlResult"), 1);
    RunFor(0.4);
    EXPECT_GE(Started("dead"), 0.0);
    stage.handle.implement->adv = nullptr;
}

// A battle whose one unit stands on (6, 7) facing 2 and remembers where the entries ran.
class placing_link_t : public Interface::battle_link_t {
  public:
    Interface::unit_stand_t unit_stand(const std::shared_ptr<void>& unit) override {
        (void)unit;
        return stand;
    }
    void run_placed(const std::shared_ptr<void>& unit, stratum::grid_point cell, int32_t facing,
                    const std::function<void()>& entry) override {
        (void)unit;
        const Interface::unit_stand_t own = stand;
        stand.area = {cell,
                      {cell.x + own.area.high.x - own.area.low.x, cell.y + own.area.high.y - own.area.low.y}};
        stand.facing = facing;
        entry();
        stand = own;
        ++runs;
    }
    driver::node_ptr enter_unit_actor(const Interface::interface_t& iface, const driver::node_ptr& node,
                                      const std::shared_ptr<void>& unit) override {
        (void)unit;
        node->push(iface.callback(std::function<void()>()));
        return node;
    }
    Interface::unit_stand_t stand{12, {{6, 7}, {7, 8}}, 2};
    int runs = 0;
};

TEST_F(UnitOrders, AnActorFallsInWhereThePlacementShowsIt) {
    auto link = std::make_shared<placing_link_t>();
    Interface::set_battle_link(link);
    auto unit = std::make_shared<int>(0);
    for (int32_t kind : {1, 3}) {
        auto add = std::make_shared<add_unit_actor_t>();
        add->placement = {unit, {2, 3}, 5};
        add->kind = kind;
        EXPECT_EQ(Apply(*add), start);
        const Strings expected = kind == 1
                                     ? Strings{"enter_unit_actor(12)", "set_actor_height(12, 10)",
                                               "subside(12, 1)", "play_singly(41, (2 3 3 4), 12, (2 3 3 4))"}
                                     : Strings{"enter_unit_actor(12)"};
        EXPECT_EQ(Calls(), expected) << kind;
    }
    EXPECT_EQ(link->runs, 2);
    EXPECT_EQ(link->stand.area.low, (stratum::grid_point{6, 7})) << "the unit's own area comes back";

    auto gone = std::make_shared<add_unit_actor_t>();
    gone->placement = {std::weak_ptr<void>(), {2, 3}, 5};
    gone->kind = 1;
    EXPECT_EQ(Apply(*gone), start);
    EXPECT_TRUE(trace.entries.empty());
    Interface::set_battle_link(nullptr);
}

} // namespace

} // namespace unit_orders_test
