// Actors entering, leaving, hidden, changed and moved at once on an action's side lane; two units merging;
// a thrown unit's flight; objects scattered from an origin (golden per seed); pop-ups one after the other.
#include "battle/act/action_t.h"
#include "battle/act/actor_entries.h"
#include "battle/act/commands.h"
#include "battle/act/timeline_t.h"
#include "battle/interface/battle_link.h"
#include "battle/interface/interface_t.h"
#include "tests/battle/act/StateFixture.h"
#include "tests/battle/interface/puppet/RecordingHolder.h"
#include "tests/battle/stratum/FloorFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace actor_entries_test {

namespace {

using namespace quillon;
using namespace quillon::battle::act;
using Strings = std::vector<std::string>;

class ActorEntries : public acttest::StateTest {
  protected:
    void TearDown() override { Interface::set_battle_link(nullptr); }
};

// A battle that shows its one unit (id 12, one cell) where the placement says.
class placing_link_t : public Interface::battle_link_t {
  public:
    Interface::unit_stand_t unit_stand(const std::shared_ptr<void>&) override { return stand; }
    void run_placed(const std::shared_ptr<void>&, stratum::grid_point cell, int32_t facing,
                    const std::function<void()>& entry) override {
        const Interface::unit_stand_t own = stand;
        stand.area = {cell, {cell.x + 1, cell.y + 1}};
        stand.facing = facing;
        entry();
        stand = own;
    }
    Interface::unit_stand_t stand{12, {{6, 7}, {7, 8}}, 2};
};

TEST_F(ActorEntries, EachEntryKindBringsTheActorInItsOwnWay) {
    Interface::set_battle_link(std::make_shared<placing_link_t>());
    auto unit = std::make_shared<int>(0);
    auto hider = std::make_shared<int>(0);
    const Strings tail = {"footer_hp(12, 30, 40, 0)", "actor_condition(12, [1], [0])"};
    struct Case {
        int32_t kind;
        Strings head;
    };
    const Case cases[] = {
        {1,
         {"enter_unit_actor(12)", "set_actor_height(12, 10)", "discard_objects([1])", "subside(12, 1)",
          "play_singly(41, (2 3 3 4), 12, (2 3 3 4))"}},
        {2,
         {"play_singly(35, (2 3 3 4), 12, (2 3 3 4))", "discard_objects([1])", "wait_time(0.2)",
          "enter_unit_actor(12)"}},
        {3,
         {"play_singly(32, (2 3 3 4), 12, (2 3 3 4))", "discard_objects([1])", "wait_time(0.2)",
          "enter_unit_actor(12)"}},
        {4,
         {"discard_objects([1])", "enter_unit_actor(12)", "hide_actor(12, token, true, false, -1, 0)",
          "wait_time(1)", "callback(token)"}},
        {5, {"enter_unit_actor(12)", "play_motion(12, \"ENTRY\", 5, true, 0, none)"}},
        {0, {"discard_objects([1])", "enter_unit_actor(12)"}},
    };
    for (const Case& c : cases) {
        add_actor_t add;
        add.placement = {unit, {2, 3}, 4};
        add.unit = 12, add.hp = 30, add.max_hp = 40, add.conditions = {5}, add.kind = c.kind;
        add.release = {std::make_shared<int>(1)};
        add.hide_holder = hider;
        Apply(add);
        Strings expected = c.head;
        expected.push_back("hide(12, token, true, false, -1, 0)");
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(Calls(), expected) << c.kind;
        // Kinds 2 and 3 enter after the short wait, the others at anchor 3 itself.
        const driver::node_ptr entry =
            (c.kind == 2 || c.kind == 3) ? Command("wait_time") : lanes.side.node_at(0.4);
        EXPECT_EQ(entry->successors.back(), Command("footer_hp")) << c.kind;
    }
    add_actor_t nobody;
    nobody.kind = 1;
    Apply(nobody);
    EXPECT_TRUE(trace.entries.empty());
}

TEST_F(ActorEntries, AFadingEntryStaysHiddenExactlyOneSecond) {
    Interface::set_battle_link(std::make_shared<placing_link_t>());
    auto unit = std::make_shared<int>(0);
    add_actor_t add;
    add.placement = {unit, {2, 3}, 4};
    add.unit = 12, add.kind = 4;
    Apply(add);
    RunFor(1.6);
    EXPECT_NEAR(Started("hide_actor"), 0.4, 0.051);
    EXPECT_NEAR(Started("callback") - Started("hide_actor"), 1.0, 0.051);
}

TEST_F(ActorEntries, ExitsHidesLooksMarkersIgnitionAndDashes) {
    struct Case {
        std::shared_ptr<suborder_t> suborder;
        Strings calls;
        double time; // of the first command
    };
    auto handle = std::make_shared<int>(0);
    auto hide = std::make_shared<hide_actor_t>();
    hide->unit = 3, hide->handle = handle, hide->first = true;
    auto made = std::make_shared<hide_actor_t>();
    made->unit = 3, made->make_handle = true;
    auto gone = std::make_shared<hide_actor_t>();
    gone->unit = 3;
    auto look = std::make_shared<modify_actor_s>();
    look->unit = 3, look->hp = 5, look->max_hp = 8;
    auto reset = std::make_shared<reset_marker_t>();
    reset->all_first = true, reset->markers = 2;
    auto plain_reset = std::make_shared<reset_marker_t>();
    auto dash = std::make_shared<dash_actor_t>();
    dash->unit = 3, dash->cell = {4, 5}, dash->direction = 6, dash->camera = true;
    auto erase_all = std::make_shared<erase_actors_t>();
    erase_all->units = {3, 4}, erase_all->held = handle, erase_all->dust_rounds = 2, erase_all->late = true;
    auto erase_none = std::make_shared<erase_actors_t>();
    erase_none->held = handle;
    Case cases[] = {
        {std::make_shared<erase_actor_t>(3, 0.0), {"erase_actor(3)"}, 0.4},
        {std::make_shared<erase_actor_t>(3, 0.5, true),
         {"hide_actor(3, token, false, false, -1, 0)", "wait_time(0.5)", "erase_actor(3)", "callback(token)"},
         0.6},
        {erase_all, {"callback(token)", "dust(3, 2)", "erase_actor(3)", "dust(4, 2)", "erase_actor(4)"}, 0.6},
        {erase_none, {"callback(token)"}, 0.4},
        {hide, {"hide_actor(3, token, true, false, -1, 0)"}, 0.4},
        {made, {"make_actor_callback(3, token)", "hide_actor(3, token, false, false, -1, 0)"}, 0.4},
        {gone, {}, 0.0},
        {look, {"modify_actor(3, 0, 1, 1, false, 0)", "footer_hp(3, 5, 8, 0)"}, 0.4},
        {reset, {"update_markers(2)", "reset_marker([0])"}, 0.4},
        {plain_reset, {"reset_marker([0])"}, 0.4},
        {std::make_shared<ignite_actor_t>(3, true, true),
         {"ignite(3, true)", "wait_time(0.1)", "se(\"sb050\", 1)"},
         0.4},
        {std::make_shared<ignite_actor_t>(3, false, true), {"ignite(3, false)"}, 0.4},
        {dash,
         {"end_regard()", "set_camera_at_cell(0, (4 5), 0, nan)", "turn(3, 6, false, false)",
          "place_actor(3, (4 5))"},
         0.8},
    };
    for (Case& c : cases) {
        Apply(*c.suborder);
        EXPECT_EQ(Calls(), c.calls);
        if (!c.calls.empty()) {
            const std::string first = c.calls.front().substr(0, c.calls.front().find('('));
            EXPECT_DOUBLE_EQ(LaneTime(first), c.time) << c.calls.front();
        }
    }
}

TEST_F(ActorEntries, AMergeWithoutPlacementTakesBothOffAtAnchor3) {
    for (bool held : {false, true}) {
        combine_t merge;
        merge.unit_a = 3, merge.argument_a = 1, merge.facing1 = 2, merge.facing2 = 6;
        merge.unit_b = 4, merge.argument_b = 7;
        if (held)
            merge.held = std::make_shared<int>(0);
        Apply(merge);
        Strings expected = {"play_motion(3, \"COMBINE\", 5, false, 0, none)",
                            "turn(3, 2, false, false)",
                            "wait_time(-0.133333333)",
                            "turn(3, 6, false, false)",
                            "wait_time(0.1)",
                            "dynamic(3, 1, 2, 6, 4, 7, 0.3, 0)"};
        if (held)
            expected.insert(expected.end(), {"callback(token)", "wait_time(0.0166666667)"});
        expected.insert(expected.end(), {"erase_actor(3)", "erase_actor(4)"});
        EXPECT_EQ(Calls(), expected) << held;
        if (held) {
            EXPECT_EQ(Command("callback")->successors.at(0), Command("wait_time", 2));
            EXPECT_EQ(Command("wait_time", 2)->successors.at(0), Command("erase_actor"));
        } else {
            EXPECT_DOUBLE_EQ(LaneTime("erase_actor"), 0.4);
            EXPECT_TRUE(std::isnan(LaneTime("dynamic"))) << "after its wait, not on the lane";
        }
    }
}

// The flinch after a merge with placement, by the length of the "DAMAGE" motion.
TEST(MergeFlinch, ALengthOfNoneOrTenSecondsLoopsHalfASecond) {
    battletest::TraceRecorder trace;
    puppettest::RecordingHolders holders;
    for (double length : {0.0, 10.0, 1.0}) {
        puppettest::RecordingHolders::Lengths() = {{"DAMAGE", length}, {"STAND", 1.0}};
        battletest::ActorStage stage(R"([{"race": 1, "kind": 83, "sprite_no": 1, "scale": 1.0, "width": 1,
            "height": 1}])");
        stage.Make(3, 1);
        stage.Make(4, 1, {3, 2});
        lane_pair_t lanes{
            timeline_t(&stage.handle, stage.handle.driver()->push(stage.handle.wait_time(0.0))),
            timeline_t(&stage.handle, stage.handle.driver2()->push(stage.handle.wait_time(0.0)))};
        timing_t timing;
        timing.t1 = 0.4;
        timing.t6 = 0.6;
        combine_t merge;
        merge.unit_a = 3, merge.unit_b = 4;
        merge.placement =
            std::make_shared<combine_t::placement_t>(combine_t::placement_t{{1, 1}, 2, {2, 1}, 6});
        trace.entries.clear();
        merge.apply(stage.handle, lanes, timing);
        Strings calls;
        for (const auto& e : trace.entries)
            if (e.name == "motion" || e.name == "motion_by_id" || e.name == "callback" ||
                e.name == "place_actor_on" || e.name == "turn")
                calls.push_back(e.name + "(" + e.arguments + ")");
        Strings expected = {"turn(3, 0, false, false)",    "turn(3, 0, false, false)",
                            "turn(4, 6, false, true)",     "turn(3, 2, false, true)",
                            "place_actor_on(4, (2 1), 0)", "place_actor_on(3, (1 1), 0)"};
        if (length == 1.0)
            expected.insert(expected.end(), {"motion_by_id(4, 11, 1, none)", "motion_by_id(3, 11, 1, none)"});
        else
            expected.insert(expected.end(), {"motion(4, 11, token, none, false)",
                                             "motion(3, 11, token, none, false)", "callback(token)"});
        EXPECT_EQ(calls, expected) << length;
        if (length != 1.0) {
            EXPECT_EQ(trace.Named("wait_time").back()->arguments, "0.5");
        }
    }
}

TEST_F(ActorEntries, AThrowJustAboveTheFloorFliesStraightAndLands) {
    throw_info_t info;
    info.thrown = 5;
    info.start_x = 1, info.start_y = 1, info.end_x = 4, info.end_y = 3, info.landing_x = 4,
    info.landing_y = 4;
    info.arc_height = 0.005f;
    info.flight_ratio = 1.0;
    info.held = std::make_shared<int>(0);
    timing.t10 = 0.75;
    trace.entries.clear();
    present_throw(stage.handle, lanes, timing, info, 7);
    std::erase_if(trace.entries, [](const auto& e) { return e.name == "wait_time"; });
    EXPECT_EQ(Calls(),
              (Strings{"set_actor_height(5, 3)", "attach_to_actor(5, token)", "callback(token)",
                       "fly(5, (4 3), 0.75)", "subside(5, 1)", "place_actor(5, (4 4))", "callback(token)"}));
}

TEST_F(ActorEntries, AnArcedThrowScalesTossesAndLeavesOrLands) {
    struct Case {
        int32_t mode;
        double ratio;
        bool blur;
        Strings calls;
    };
    const Case cases[] = {
        {3,
         0.5,
         true,
         {"set_actor_height(5, 3)", "attach_to_actor(5, token)", "callback(none)", "blur(5, token)",
          "hiscale(5, token, 2, 1.26537526)", "toss(5, 2, 0.75, 0.5)", "fly(5, (4 3), 0.75)", "subside(5, 1)",
          "se(\"ef093\", 1)", "erase_actor(5)", "callback(token)", "log(7, \"flew\")"}},
        {0,
         0.995,
         false,
         {"set_actor_height(5, 3)", "attach_to_actor(5, token)", "callback(none)",
          "hiscale(5, token, 2, 1.26537526)", "toss(5, 2, 0.75, 0.995)", "fly(5, (4 3), 0.75)",
          "place_actor(5, (4 4))", "callback(token)", "log(7, \"flew\")"}},
        {2,
         0.5,
         false,
         {"set_actor_height(5, 3)", "attach_to_actor(5, token)", "callback(none)",
          "hiscale(5, token, 2, 1.26537526)", "toss(5, 2, 0.75, 0.5)", "fly(5, (4 3), 0.75)",
          "erase_actor(5)", "callback(token)", "log(7, \"flew\")"}},
    };
    for (const Case& c : cases) {
        throw_info_t info;
        info.thrown = 5;
        info.start_x = 1, info.start_y = 1, info.end_x = 4, info.end_y = 3, info.landing_x = 4,
        info.landing_y = 4;
        info.arc_height = 2.0f, info.flight_ratio = c.ratio, info.landing_mode = c.mode, info.blur = c.blur;
        info.log_text = u"flew";
        timing.t10 = 0.75;
        trace.entries.clear();
        present_throw(stage.handle, lanes, timing, info, 7);
        std::erase_if(trace.entries, [](const auto& e) { return e.name == "wait_time"; });
        EXPECT_EQ(Calls(), c.calls) << c.mode;
    }
}

TEST_F(ActorEntries, PopUpsFollowOneAnotherHalfASecondApart) {
    popup_list_t list{{0x100100, 0x100101, 0x100102}};
    for (bool late : {false, true}) {
        trace.entries.clear();
        present_popups(stage.handle, lanes, list, {{3, 4}, {4, 5}}, late);
        const double n = late ? 0.35 : 0.2;
        const auto waits = trace.Named("wait_time");
        ASSERT_EQ(trace.Named("pop_any").size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(trace.Named("pop_any")[i]->arguments, std::to_string(0x100100 + i) + ", (3 4), 1, 0");
            const driver::node_ptr wait = trace.Named("pop_any")[i]->command.lock();
            bool found = false;
            for (const auto* w : waits)
                if (!w->command.lock()->successors.empty() && w->command.lock()->successors[0] == wait) {
                    EXPECT_EQ(w->arguments, i == 0 ? "0" : i == 1 ? "0.5" : "1");
                    found = std::find(lanes.side.times[n]->successors.begin(),
                                      lanes.side.times[n]->successors.end(),
                                      w->command.lock()) != lanes.side.times[n]->successors.end();
                }
            EXPECT_TRUE(found) << i << " " << late;
        }
    }
}

// The flights of scattered objects for two seeds: entries with and without a target cell, low and high
// arcs, every landing mode's sound and removal, a log line.
TEST_F(ActorEntries, ScatterFlightsMatchTheirGolden) {
    scatter_list_t list;
    list.origin_x = 5.0f, list.origin_y = 5.0f;
    auto release = std::make_shared<int>(0);
    list.entries = {
        {20, 1, false, {}, release, {8, 5}, 0, {}},
        {21, 0, true, {}, nullptr, {5, 1}, 1, u"landed"},
        {22, 0, false, {}, nullptr, {stratum::unset_coord, stratum::unset_coord}, 2, {}},
        {23, 1, true, {}, nullptr, {6, 6}, 3, {}},
    };
    std::string text;
    for (uint32_t seed : {1u, 2u}) {
        seed_scatter(seed);
        trace.entries.clear();
        present_scatter(stage.handle, lanes, timing, list, 11);
        text += "seed " + std::to_string(seed) + "\n";
        for (const auto& e : trace.entries)
            if (e.name != "wait_time")
                text += e.name + "(" + e.arguments + ")\n";
    }
    floortest::ExpectGoldenText("act_scatter_trace.txt", text);
}

} // namespace

} // namespace actor_entries_test
