// The simple suborders of an action: the anchor each acts at and the command it makes, handles and objects
// handed over once, anchors before the lane's start, the cost of an action and its voices.
#include "app/SoundCache.h"
#include "battle/act/anchored_suborders.h"
#include "battle/act/commands.h"
#include "battle/act/timeline_t.h"
#include "tests/battle/act/StateFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace anchored_suborders_test {

namespace {

using namespace quillon;
using namespace quillon::battle::act;
using Strings = std::vector<std::string>;

class AnchoredSuborders : public acttest::StateTest {};

template <class T, class F> std::shared_ptr<suborder_t> made(F&& fill) {
    auto s = std::make_shared<T>();
    fill(*s);
    return s;
}

TEST_F(AnchoredSuborders, EachActsAtItsAnchor) {
    auto holder = std::make_shared<int>(0);
    auto marker_set = std::make_shared<const std::set<int32_t>>(std::set<int32_t>{4});
    struct Case {
        std::shared_ptr<suborder_t> suborder;
        Strings calls;
        double time;
    };
    Case cases[] = {
        {std::make_shared<show_log_t<4>>(5u, u"hit"), {"log(5, \"hit\")"}, 0.6},
        {std::make_shared<show_log_t<8>>(5u, u"end"), {"log(5, \"end\")"}, 1.0 + 1.0 / 30.0},
        {std::make_shared<discard_objects_t<4>>(std::vector<std::shared_ptr<void>>{holder, holder}),
         {"discard_objects([2])"},
         0.6},
        {made<scope_so>([&](scope_so& s) { s.kind = 2, s.holder = holder, s.visible = true; }),
         {"scope(2, token, true)"},
         0.6},
        {made<marker_so>([&](marker_so& s) { s.record = marker_set, s.early = true; }), {"marker([1])"}, 0.4},
        {made<marker_so>([&](marker_so& s) { s.record = marker_set; }), {"marker([1])"}, 0.6},
        {made<marker_blind_so>([](marker_blind_so& s) { s.blind = 1; }), {"marker_blind(true)"}, 0.6},
        {made<end_hug_so>([](end_hug_so& s) {
             s.unit = 3, s.cell = {1, 2}, s.direction = 4;
         }),
         {"place_actor(3, (1 2))", "turn(3, 4, false, false)", "end_hug(3)"},
         0.4},
        {made<set_pasive_so>([](set_pasive_so& s) { s.unit = 3, s.passive = 8, s.flag_a = true; }),
         {"set_passive(3, 8, true, false)"},
         0.4},
        {made<actor_condition_so>([](actor_condition_so& s) { s.unit = 3, s.final = true, s.middle = true; }),
         {"actor_condition(3, [0], [0])"},
         1.0},
        {made<actor_condition_so>([](actor_condition_so& s) { s.unit = 3, s.middle = true; }),
         {"actor_condition(3, [0], [0])"},
         0.8},
        {made<actor_condition_so>([](actor_condition_so& s) { s.unit = 3; }),
         {"actor_condition(3, [0], [0])"},
         0.6},
        {made<change_aura_so>([](change_aura_so& s) { s.unit = 3, s.aura = {5}, s.on = true; }),
         {"change_aura(3, 5, true)"},
         0.6},
        {made<change_face_so>([](change_face_so& s) { s.unit = 3, s.face = 1; }), {"change_face(3, 1)"}, 0.8},
        {made<update_marker_t>([](update_marker_t& s) { s.all_first = true, s.markers = 1; }),
         {"update_markers(1)", "update_marker(0, [0])"},
         0.4},
        {made<update_detect_so>([](update_detect_so& s) { s.markers = 3; }), {"update_markers(3)"}, 0.4},
        {made<touch_ladar_so>([](touch_ladar_so& s) {
             s.cells = {1, 2, 3};
         }),
         {"touch_radar([3])"},
         0.7},
        {made<add_valet_cockpit_so>([](add_valet_cockpit_so& s) {
             s.unit = 9, s.level = 3, s.hp = 10, s.max_hp = 12, s.key = 2, s.order = {4, true};
         }),
         {"add_valet_cockpit(2, 9, 3, 10, 12, 4, true)"},
         0.6},
        {made<show_alert_so>([](show_alert_so& s) { s.on = true; }), {"show_alert(true)"}, 0.4},
        {made<show_anacoustic_so>([](show_anacoustic_so& s) { s.on = true; }),
         {"show_anacoustic(true)"},
         0.4},
        {made<show_loss_so>([](show_loss_so& s) { s.on = true; }), {"show_loss(true, false)"}, 0.4},
        {made<show_dark_so>([](show_dark_so& s) { s.level = 0.25f, s.key = 3; }),
         {"show_dark(0.25, 3)"},
         0.4},
        {made<show_dp_t>([](show_dp_t& s) { s.dp = 120; }), {"set_dp(120, false)"}, 1.0},
        {made<show_tp_t>([](show_tp_t& s) { s.unit = 3, s.tp = 4, s.max_tp = 9; }),
         {"set_tp(4, 9, 3, false)"},
         1.0},
        {made<the_world_so>([](the_world_so&) {}), {"the_world()"}, 0.8},
    };
    for (Case& c : cases) {
        Apply(*c.suborder);
        EXPECT_EQ(Calls(), c.calls);
        ASSERT_FALSE(c.calls.empty());
        const std::string first = c.calls.front().substr(0, c.calls.front().find('('));
        EXPECT_DOUBLE_EQ(LaneTime(first), c.time) << c.calls.front();
    }
}

TEST_F(AnchoredSuborders, HandlesAndObjectsAreHandedOverOnce) {
    auto object = std::make_shared<int>(0);
    std::weak_ptr<int> watched = object;
    discard_object_t<2> discard(object);
    object.reset();
    Apply(discard);
    Apply(discard);
    const auto callbacks = trace.Named("callback");
    ASSERT_EQ(callbacks.size(), 1u);
    EXPECT_EQ(callbacks[0]->arguments, "none") << "the second command lets go of nothing";
    EXPECT_DOUBLE_EQ(LaneTime("callback"), 0.2);
    RunFor(0.4);
    EXPECT_TRUE(watched.expired());

    auto alive = std::make_shared<int>(0), gone = std::make_shared<int>(0);
    shows_so<3> shows;
    shows.entries = {{3, alive}, {4, gone}};
    shows.first = true, shows.style = 2;
    gone.reset();
    Apply(shows);
    EXPECT_EQ(Calls(), (Strings{"show_actor(3, token, true, false, 2)"}));
    Apply(shows);
    EXPECT_TRUE(trace.entries.empty()) << "the handle moved into the first command";

    hides_so<7> hides;
    hides.entries = {{5, 0.5, alive}};
    hides.style = 2;
    Apply(hides);
    EXPECT_EQ(Calls(), (Strings{"hide_actor(5, token, false, false, 2, 0.5)"}));
    EXPECT_DOUBLE_EQ(LaneTime("hide_actor"), 1.0);

    hides_so<5> expired;
    expired.entries = {{5, 0.5, std::weak_ptr<void>()}};
    Apply(expired);
    EXPECT_TRUE(trace.entries.empty());
}

TEST_F(AnchoredSuborders, AnchorsBeforeTheStartActAtTheStart) {
    timing.t1 = -0.3;
    begin_hug_so hug;
    hug.unit = 3, hug.partner = 4, hug.flag = true;
    Apply(hug);
    EXPECT_EQ(Calls(), (Strings{"begin_hug(3, 4, true)"}));
    EXPECT_DOUBLE_EQ(LaneTime("begin_hug"), 0.0);

    auto marker = std::make_shared<int>(0);
    hide_marker_t hide;
    hide.unit = 3, hide.handle = marker;
    Apply(hide);
    EXPECT_DOUBLE_EQ(LaneTime("hide_marker"), 0.0);
    EXPECT_TRUE(hide.handle.expired()) << "the suborder drops its handle";

    timing.t1 = 0.4;
    hide_marker_t again;
    again.unit = 3, again.handle = marker;
    Apply(again);
    EXPECT_DOUBLE_EQ(LaneTime("hide_marker"), 0.30000000000000004);
    marker.reset();
    hide_marker_t missing;
    missing.unit = 3;
    Apply(missing);
    EXPECT_TRUE(trace.entries.empty());
}

TEST_F(AnchoredSuborders, AMarkerUpdateWithADelayCountsFromTheEndOfTheMotion) {
    update_marker_t update;
    update.delay = 0.25;
    Apply(update);
    EXPECT_EQ(Calls(), (Strings{"wait_time(0.25)", "update_marker(0, [0])"}));
    EXPECT_DOUBLE_EQ(LaneTime("wait_time"), 1.0);
}

TEST_F(AnchoredSuborders, TheTimeStopIsKeptWhileTheObjectHoldsIt) {
    auto keeper = std::make_shared<std::shared_ptr<const void>>();
    the_world_so world;
    world.keeper = keeper;
    Apply(world);
    RunFor(1.0);
    EXPECT_TRUE(*keeper) << "the receiver stored the stop's holder";
}

TEST_F(AnchoredSuborders, TheCostOfAnAction) {
    show_consumed_t unchanged;
    Apply(unchanged);
    EXPECT_TRUE(trace.entries.empty());

    show_consumed_t cost;
    cost.unit = 1, cost.hp = 30, cost.max_hp = 50, cost.mp = 2, cost.max_mp = 5, cost.tp = 10,
    cost.max_tp = 20;
    cost.dp = 99.9f;
    cost.voices = std::make_shared<std::vector<sound::voice_t>>(1, sound::voice_t{4, 0, 3});
    Apply(cost);
    EXPECT_EQ(Calls(), (Strings{"set_pc_hp(30, 50, false)", "set_pc_mp(2, 5)", "set_tp(10, 20, 1, false)",
                                "set_dp(99, false)", "speak_voices(4, 0, 3)"}));
    EXPECT_DOUBLE_EQ(LaneTime("set_pc_hp"), 0.1);
    EXPECT_DOUBLE_EQ(LaneTime("speak_voices"), 0.8 + 0.25);

    // A DP beyond the integers clamps instead of overflowing.
    show_consumed_t huge;
    huge.dp = 1e20f;
    Apply(huge);
    EXPECT_EQ(Calls(), (Strings{"set_dp(2147483647, false)"}));
}

} // namespace

} // namespace anchored_suborders_test
