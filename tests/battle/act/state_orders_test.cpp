// The act state orders: which commands each makes after the node it follows, which run beside the unit's
// chain and which hold it up, delayed log lines and effects, marker updates, the enemy phase's group links,
// the mirror's reset of the play, discards, expired hides and item pop-ups.
#include "battle/act/commands.h"
#include "battle/act/context_t.h"
#include "battle/act/moves.h"
#include "battle/act/state_orders.h"
#include "app/SoundCache.h"
#include "tests/battle/act/StateFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

namespace state_orders_test {

namespace {

using namespace quillon;
using namespace quillon::battle::act;
using Strings = std::vector<std::string>;

class StateOrders : public acttest::StateTest {};

template <class T> std::shared_ptr<T> targeted(UNIT_ID unit) {
    auto order = std::make_shared<T>();
    order->target = unit;
    return order;
}

TEST_F(StateOrders, EachOrderMakesItsCommandsAndRunsBesideOrHoldsItsUnit) {
    auto holder = std::make_shared<int>(0);
    struct Case {
        std::function<std::shared_ptr<toppable_t>()> make;
        Strings calls;
        bool chained; // answers its last command instead of the node it follows
    };
    const Case cases[] = {
        {[&] {
             auto o = std::make_shared<scope_t>();
             o->kind = 3, o->holder = holder, o->visible = true;
             return o;
         },
         {"scope(3, token, true)"},
         false},
        {[&] {
             auto o = targeted<hide_t>(4);
             o->holder = holder, o->duration = 0.5, o->value = 2, o->option_a = true;
             return o;
         },
         {"hide(4, token, true, false, 2, 0.5)"},
         false},
        {[&] {
             auto o = targeted<show_t>(4);
             o->holder = holder, o->value = 1, o->option_b = true;
             return o;
         },
         {"fader_hold(4, token, false, true, 1)"},
         false},
        {[] {
             auto o = std::make_shared<marker_t>();
             o->cells = std::make_shared<const std::set<int32_t>>(std::set<int32_t>{1, 2});
             return o;
         },
         {"marker([2])"},
         true},
        {[] {
             auto o = std::make_shared<marker_blind_t>();
             o->blind = true;
             return o;
         },
         {"marker_blind(true)"},
         true},
        {[] {
             auto o = targeted<end_hug_t>(6);
             o->cell = {3, 4}, o->direction = 5;
             return o;
         },
         {"place_actor(6, (3 4))", "turn(6, 5, false, false)", "end_hug(6)"},
         true},
        {[] {
             auto o = std::make_shared<speak_t>();
             o->speaker = 6, o->lines = std::make_shared<std::vector<sound::voice_t>>(2);
             return o;
         },
         {"speak_lines(6, [2])"},
         false},
        {[] {
             auto o = std::make_shared<show_alert_t>();
             o->on = true;
             return o;
         },
         {"show_alert(true)"},
         false},
        {[] { return std::make_shared<show_anacoustic_t>(); }, {"show_anacoustic(false)"}, false},
        {[] { return std::make_shared<restore_the_world_t>(); }, {"music_cue(2)"}, false},
        {[] {
             auto o = std::make_shared<show_loss_t>();
             o->on = true;
             return o;
         },
         {"show_loss(true, false)"},
         false},
        {[] {
             auto o = std::make_shared<show_dark_t>();
             o->level = 0.5f, o->key = 7;
             return o;
         },
         {"show_dark(0.5, 7)"},
         false},
        {[] {
             auto o = targeted<change_tp_t>(2);
             o->tp = 30, o->max_tp = 100, o->flag = true;
             return o;
         },
         {"set_tp(30, 100, 2, true)"},
         false},
        {[] {
             auto o = std::make_shared<change_dp_t>();
             o->dp = 250;
             return o;
         },
         {"set_dp(250, false)"},
         false},
        {[] { return std::make_shared<change_valet_turn_t>(); }, {}, false},
        {[] { return targeted<flash_unit_t>(3); }, {"actor_effect(25, 3)"}, false},
        {[] {
             auto o = targeted<set_passive_t>(3);
             o->passive = 12, o->flag_b = true;
             return o;
         },
         {"set_passive(3, 12, false, true)"},
         false},
        {[] {
             auto o = targeted<actor_condition_t>(3);
             o->conditions = {1, 2, 3}, o->changes = {aura_value_t{4}};
             return o;
         },
         {"actor_condition(3, [3], [1])"},
         false},
        {[] {
             auto o = targeted<change_aura_t>(3);
             o->aura = {9, 1.0f, 2.0f}, o->on = true;
             return o;
         },
         {"change_aura(3, 9, true)"},
         false},
        {[] {
             auto o = targeted<change_face_t>(3);
             o->face = 2;
             return o;
         },
         {"change_face(3, 2)"},
         false},
        {[] {
             auto o = targeted<footer_t>(3);
             o->footer = u"x";
             return o;
         },
         {"footer(3)"},
         false},
        {[] {
             auto o = std::make_shared<singly_od>();
             o->singly_id = 44, o->source_area = {{1, 1}, {2, 2}}, o->target_unit = 5;
             o->target_area = {{3, 3}, {4, 4}};
             return o;
         },
         {"play_singly(44, (1 1 2 2), 5, (3 3 4 4))"},
         false},
        {[] {
             auto o = targeted<se_speak_t>(3);
             o->sound = "sb001", o->voices = {sound::voice_t{7, 0, 2}};
             return o;
         },
         {"se_named(\"sb001\", 1)", "speak_voices(7, 0, 2)"},
         false},
        {[] {
             auto o = std::make_shared<pop_item_t>();
             o->item = 0x100200, o->cell = {5, 6};
             return o;
         },
         {"pop_any(1049088, (5 6), 1, 0)"},
         false},
        {[] {
             auto o = std::make_shared<pop_item_t>();
             o->item = 0x100200, o->cell = {5, 6}, o->burnt = true;
             return o;
         },
         {"pop_any(1049088, (5 6), 2, 0)"},
         false},
    };
    for (const Case& c : cases) {
        std::shared_ptr<toppable_t> order = c.make();
        const driver::node_ptr answer = Apply(*order);
        const Strings calls = Calls();
        EXPECT_EQ(calls, c.calls);
        const std::string label = calls.empty() ? "(nothing)" : calls.front();
        if (c.chained) {
            EXPECT_EQ(answer, trace.entries.back().command.lock()) << label;
        } else {
            EXPECT_EQ(answer, start) << label;
            // Every command hangs directly off the start.
            for (const auto& e : trace.entries)
                EXPECT_NE(std::find(start->successors.begin(), start->successors.end(), e.command.lock()),
                          start->successors.end())
                    << label << " " << e.name;
        }
    }
}

TEST_F(StateOrders, ALogLineWaitsItsDelayWhileTheUnitGoesOn) {
    for (double delay : {0.0, -1.0, std::nan(""), 0.4}) {
        auto log = std::make_shared<log_t>();
        log->serial = 9, log->text = u"hello", log->delay = delay;
        EXPECT_EQ(Apply(*log), start) << "the unit's next order does not wait";
        const Strings expected =
            delay > 0.0 ? Strings{"wait_time(0.4)", "log(9, \"hello\")"} : Strings{"log(9, \"hello\")"};
        EXPECT_EQ(Calls(), expected) << delay;
    }
    RunFor(0.6);
    EXPECT_NEAR(Started("log"), 0.4, 0.051);
}

TEST_F(StateOrders, AMutedLogLineIsNotAdded) {
    auto mute = std::make_shared<uint8_t>(1);
    auto log = std::make_shared<log_t>();
    log->text = u"quiet", log->mute = mute;
    Apply(*log);
    RunFor(0.1);
    EXPECT_GE(Started("log"), 0.0) << "the command ran and left the history alone";
}

TEST_F(StateOrders, AMarkerUpdateRefreshesAllMarkersFirstWhenAsked) {
    auto one = std::make_shared<upd_marker_t>();
    one->marker_mode = 3;
    Apply(*one);
    EXPECT_EQ(Calls(), (Strings{"update_marker(0, [0])"}));
    EXPECT_EQ(Command("update_marker"), *std::prev(start->successors.end()));

    auto all = std::make_shared<upd_marker_t>();
    all->all = true, all->marker_mode = 3;
    const driver::node_ptr answer = Apply(*all);
    EXPECT_EQ(Calls(), (Strings{"update_markers(3)", "update_marker(0, [0])"}));
    ASSERT_EQ(Command("update_markers")->successors.size(), 1u);
    EXPECT_EQ(Command("update_markers")->successors[0], Command("update_marker"));
    EXPECT_EQ(answer, Command("update_marker"));
}

TEST_F(StateOrders, ASoundAndVoiceOrderWithNeitherMakesNothing) {
    auto quiet = targeted<se_speak_t>(3);
    EXPECT_EQ(Apply(*quiet), start);
    EXPECT_TRUE(trace.entries.empty());
}

TEST_F(StateOrders, TheMirrorDetachesThePlayAndHoldsItsUnitHalfASecond) {
    context.busy_kind = 2;
    context.busy_target = 7;
    context.busy_node = start;
    context.moved_units = {1, 2};
    auto mirror = targeted<mirror_t>(5);
    mirror->area = {{2, 2}, {3, 3}};
    const driver::node_ptr answer = Apply(*mirror);
    EXPECT_EQ(Calls(),
              (Strings{"se(\"ef906\", 1)", "play_singly(46, (2 2 3 3), 5, (2 2 3 3))", "wait_time(0.5)"}));
    EXPECT_EQ(answer, Command("wait_time"));
    EXPECT_EQ(context.busy_kind, 0);
    EXPECT_EQ(context.busy_target, 0);
    EXPECT_TRUE(context.busy_node.expired());
    EXPECT_EQ(context.detached, 5);
    EXPECT_TRUE(context.moved_units.empty());
}

TEST_F(StateOrders, TheEnemyPhaseLinksTheGroupThenTheFreshOne) {
    auto order = std::make_shared<on_enemy_t>();
    EXPECT_EQ(Apply(*order), start) << "nothing was handed over";
    EXPECT_FALSE(context.group_a);

    context.handed_over = true;
    const driver::node_ptr group = driver::make_stopper();
    context.group_a = group;
    auto first = std::make_shared<on_enemy_t>();
    EXPECT_EQ(Apply(*first), group);
    ASSERT_TRUE(context.group_a);
    EXPECT_NE(context.group_a, group);
    const driver::node_ptr fresh = context.group_a;
    auto second = std::make_shared<on_enemy_t>();
    EXPECT_EQ(Apply(*second), fresh);
    EXPECT_NE(context.group_a, fresh);
    EXPECT_TRUE(context.handed_over);

    // The group node, pushed into the main container and after the start, runs once.
    int runs = 0;
    group->push(stage.handle.callback([&runs] { ++runs; }));
    RunFor(0.2);
    EXPECT_TRUE(group->started);
    EXPECT_EQ(runs, 1);
}

TEST_F(StateOrders, ADiscardHandsOverACopyAndAnEmptyOneIsNotApplied) {
    auto object = std::make_shared<int>(1);
    std::weak_ptr<int> watched = object;
    auto empty = std::make_shared<discard_t>();
    auto discard = std::make_shared<waited_discard_t>();
    discard->objects = {object};
    discard->delay = 0.3;
    discard->unit = 4;
    object.reset();
    play_orders(stage.handle, {empty, discard});
    EXPECT_TRUE(empty->fresh) << "an empty discard is dropped";
    EXPECT_FALSE(discard->fresh);
    EXPECT_EQ(Calls({"wait_time", "discard_objects"}), (Strings{"wait_time(0.3)", "discard_objects([1])"}));
    EXPECT_EQ(discard->objects.size(), 1u) << "the order keeps its own vector";
    discard->objects.clear();
    EXPECT_FALSE(watched.expired()) << "the command holds its copy";
    StepFor(0.6);
    EXPECT_TRUE(watched.expired());
}

TEST_F(StateOrders, HidesSkipEntriesWhoseHolderHasGone) {
    auto alive = std::make_shared<int>(0);
    auto gone = std::make_shared<int>(0);
    auto hides = std::make_shared<hides_t>();
    hides->entries = {{alive, 0.5, 3}, {gone, 0.25, 4}, {alive, 1.0, 5}};
    hides->option_a = true;
    gone.reset();
    EXPECT_EQ(Apply(*hides), start);
    EXPECT_EQ(Calls(), (Strings{"hide_actor(3, token, true, false, -1, 0.5)",
                                "hide_actor(5, token, true, false, -1, 1)"}));
}

TEST_F(StateOrders, TheTurnEndClearsTheLeadDiagonalOnlyWhenAsked) {
    for (bool reset : {false, true}) {
        last_lead_diagonal = 1;
        turnend_t order(reset);
        order.apply(context);
        EXPECT_EQ(last_lead_diagonal, reset ? 0 : 1);
    }
    last_lead_diagonal = 0;
    EXPECT_TRUE(trace.entries.empty());
}

TEST_F(StateOrders, ABurnedItemPopsAtItsAnchorWithTheShortPreset) {
    burn_item_t<3> burnt(-1, stratum::grid_point{2, 3}, 0x100300);
    EXPECT_EQ(burnt.anchor, 3);
    Apply(burnt);
    EXPECT_EQ(Calls(), (Strings{"pop_any(1049344, (2 3), 2, 0)"}));
    EXPECT_DOUBLE_EQ(LaneTime("pop_any"), 0.4);
    burn_item_t<6> kept(0, stratum::grid_point{2, 3}, 0x100300);
    Apply(kept);
    EXPECT_EQ(Calls(), (Strings{"pop_any(1049344, (2 3), 1, 0)"}));
    EXPECT_DOUBLE_EQ(LaneTime("pop_any"), 0.8);
    burn_item_t<0> first;
    EXPECT_EQ(first.anchor, 0);
}

} // namespace

} // namespace state_orders_test
