// Moving orders and simple action suborders: their times on the side lane, the pace of moves in a group,
// runs on the spot, immediate placement, and a golden trace of a short enemy phase.
#include "battle/act/context_t.h"
#include "battle/act/moves.h"
#include "battle/act/suborders.h"
#include "battle/act/timeline_t.h"
#include "battle/interface/actor/actor_t.h"
#include "battle/interface/interface_t.h"
#include "tests/battle/act/ActFixture.h"
#include "tests/battle/stratum/FloorFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace moves_test {

namespace {

using namespace quillon;
using namespace quillon::battle::act;

constexpr double kSqrt2 = 1.4142135623730951;

class Suborders : public acttest::ActTest {
  protected:
    Suborders()
        : lanes{timeline_t(&stage.handle, stage.handle.driver()->push(stage.handle.wait_time(0.0))),
                timeline_t(&stage.handle, stage.handle.driver2()->push(stage.handle.wait_time(0.0)))} {
        timing.t1 = 1.0;
        timing.t6 = 2.0;
        timing.t8 = 3.0;
    }
    // The side lane's time whose node the last traced command hangs off.
    double TimeOfLast() {
        const driver::node_ptr command = trace.entries.back().command.lock();
        for (const auto& [t, node] : lanes.side.times)
            for (const driver::node_ptr& s : node->successors)
                if (s == command)
                    return t;
        return std::numeric_limits<double>::quiet_NaN();
    }

    lane_pair_t lanes;
    timing_t timing;
};

TEST_F(Suborders, EachStartsAtItsAnchorOnTheSideLane) {
    const stratum::grid_rect a{{1, 1}, {2, 2}}, b{{4, 2}, {6, 4}};
    struct Case {
        std::unique_ptr<suborder_t> suborder;
        const char* name;
        std::string arguments;
        double time;
    };
    Case cases[] = {
        {std::make_unique<shake_so>(0.5, 0.4, false, 1.0), "shake", "0.5, 0.4", 0.6}, // ends at its anchor
        {std::make_unique<shake_so>(0.5, 0.4, false, 0.0), "shake", "0.5, 0.4", 1.0},
        {std::make_unique<shake_so>(0.25, 0.5, true, 0.5), "shake", "0.25, 0.5", 1.75},
        {std::make_unique<singly_so>(345, unit_area_t{3, a}, unit_area_t{4, b}, 0.1, true), "play_singly",
         "345, (1 1 2 2), 4, (4 2 6 4)", 3.1},
        {std::make_unique<flash_unit_so>(unit_area_t{5, b}), "play_singly", "25, (4 2 6 4), 5, (4 2 6 4)",
         1.0},
        {std::make_unique<effect_so>(77, 2u, 9, 3, b, 4, 0.5), "effect_command",
         "77, (4 2 6 4), 9, 2, 3, (4.5 2.5), [1], [1], none", 1.5},
        {std::make_unique<effect_so>(78, 0u, 9, 3, a, 3, 0.0, true), "effect_command",
         "78, (1 1 2 2), 9, 0, 3, (1 1), [1], [1], none", 3.0},
        {std::make_unique<sound_so>("sb010", 1.0f, true), "se_named", "\"sb010\", 1", 2.0},
        {std::make_unique<sound_so>("sb011"), "se_named", "\"sb011\", 1", 1.0},
        {std::make_unique<footer_so>(6, u"hi"), "footer", "6", 3.0},
    };
    for (Case& c : cases) {
        c.suborder->apply(stage.handle, lanes, timing);
        EXPECT_EQ(trace.entries.back().name, c.name);
        EXPECT_EQ(trace.entries.back().arguments, c.arguments);
        EXPECT_DOUBLE_EQ(TimeOfLast(), c.time) << c.name << " " << c.arguments;
    }
}

class Moves : public acttest::ActTest {
  protected:
    void SetUp() override { last_lead_diagonal = 0; }
    void TearDown() override { last_lead_diagonal = 0; }
};

TEST_F(Moves, StepTimesFollowTheLeader) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        int32_t direction;
        double step_time;
        bool lead;
        int32_t speed_class;
        int32_t lead_before; // last_lead_diagonal when the move is made
        double expected;
        int32_t lead_after;
    };
    const Case cases[] = {
        {1, 0.3, true, 2, 0, 0.3 / kSqrt2, 1},              // a given time: diagonal, no speed class
        {2, 0.3, false, 1, 1, 0.3 * 0.9999, 1},             // given, straight follower
        {1, nan, true, 0, 0, 0.25, 1},                      // automatic lead diagonal
        {2, nan, false, 0, 1, 0.25 * kSqrt2 * 0.9999, 1},   // straight after a diagonal lead
        {3, nan, false, 0, 1, 0.25 * 0.9999, 1},            // matching the lead
        {5, nan, false, 0, -1, 0.25 / kSqrt2 * 0.9999, -1}, // diagonal after a straight lead
        {4, nan, false, 0, 0, 0.25 * 0.9999, 0},            // cleared: start over
        {5, nan, false, 0, 0, 0.25 * 0.9999, 0},
        {0, nan, true, 1, 1, 0.25 * 0.49, -1}, // a lead resets the pace
        {0, nan, true, 2, 0, 0.25 * 0.3233333333333333, -1},
    };
    for (const Case& c : cases) {
        last_lead_diagonal = c.lead_before;
        move_t move(1, {2, 2}, c.direction, c.step_time, c.lead, false, c.speed_class);
        EXPECT_DOUBLE_EQ(move.seconds_per_cell(), c.expected) << c.direction << " " << c.lead;
        EXPECT_EQ(last_lead_diagonal, c.lead_after);
    }
}

TEST_F(Moves, AMoveChainsItsHoldRegardTurnAndRun) {
    auto move = std::make_shared<move_t>(4, stratum::grid_point{3, 5}, 2, 0.5, true, true, 0, 9);
    play_orders(stage.handle, {move});
    std::vector<std::string> names;
    for (const auto& e : trace.entries)
        names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"visit_actors_commands2", "watch", "hold_boost", "regard",
                                               "turn", "run", "callback"}));
    EXPECT_EQ(trace.Named("run")[0]->arguments, "4, (3 5), 0.5");
    EXPECT_EQ(trace.Named("turn")[0]->arguments, "4, 2, false, false");
    StepFor(0.5);
    for (const auto& e : trace.entries)
        EXPECT_GE(e.started, 0.0) << e.name;
}

TEST_F(Moves, AStillWithoutRun2WaitsNothingOnTheSecondContainer) {
    auto still = std::make_shared<still_t>(3, -1, true);
    play_orders(stage.handle, {still});
    EXPECT_TRUE(trace.Named("turn").empty());
    ASSERT_EQ(trace.Named("motion").size(), 1u);
    EXPECT_EQ(trace.Named("motion")[0]->arguments, "3, 111, token, none, false");
    const auto waits = trace.Named("wait_time");
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_EQ(waits[0]->arguments, "0.275");
    EXPECT_EQ(waits[1]->arguments, "0");
    StepFor(0.15);
    // B goes when the start completes, and A with it: both watches and the callbacks have run.
    for (const auto& e : trace.entries) {
        if (e.name == "callback") {
            EXPECT_GE(e.started, 0.0);
        }
    }
    EXPECT_LT(trace.Named("wait_time")[1]->started, 0.15);
}

TEST_F(Moves, AStillWithADirectionTurnsFirst) {
    auto still = std::make_shared<still_t>(3, 6, false);
    play_orders(stage.handle, {still});
    ASSERT_EQ(trace.Named("turn").size(), 1u);
    EXPECT_EQ(trace.Named("turn")[0]->arguments, "3, 6, false, false");
    EXPECT_TRUE(trace.Named("motion").empty());
    EXPECT_EQ(trace.Named("wait_watch").size(), 2u);
}

TEST_F(Moves, AnImmediateMoveTurnsPlacesAndSubsides) {
    auto move = std::make_shared<imm_move_t>(2, stratum::grid_point{4, 1}, 5);
    EXPECT_EQ(move->container_mode, 1);
    play_orders(stage.handle, {move});
    std::vector<std::string> chain;
    for (const auto& e : trace.entries)
        if (e.name == "turn" || e.name == "place_actor" || e.name == "subside")
            chain.push_back(e.name + "(" + e.arguments + ")");
    EXPECT_EQ(chain, (std::vector<std::string>{"turn(2, 5, false, false)", "place_actor(2, (4 1))",
                                               "subside(2, 3.40282347e+38)"}));
    const auto turn = trace.Named("turn")[0]->command.lock();
    ASSERT_EQ(turn->successors.size(), 1u);
    EXPECT_EQ(turn->successors[0], trace.Named("place_actor")[0]->command.lock());
}

// An enemy phase for three units: the player's side waits, two enemies step in a group, one stands, one is
// put on its cell, and the first steps again; the trace records when each command starts.
TEST(MovesTrace, AnEnemyPhaseTraceMatchesItsGolden) {
    last_lead_diagonal = 0;
    battletest::TraceRecorder trace;
    battletest::ActorStage actors(R"([{"race": 1, "kind": 88, "sprite_no": 1, "scale": 1.0, "width": 1,
        "height": 1, "hover": 0.5}])");
    for (int32_t unit = 1; unit <= 3; ++unit)
        actors.Make(unit, 1, {unit, 2});
    order_list_t orders{
        std::make_shared<move_t>(1, stratum::grid_point{2, 3}, 3, std::numeric_limits<double>::quiet_NaN(),
                                 true),
        std::make_shared<move_t>(2, stratum::grid_point{2, 3}, 4),
        std::make_shared<still_t>(3, 4, true),
        std::make_shared<imm_move_t>(2, stratum::grid_point{5, 5}, 0),
        std::make_shared<move_t>(1, stratum::grid_point{2, 4}, 4, 0.3),
        std::make_shared<still_t>(2),
    };
    play_orders(actors.handle, orders);
    trace.Poll(0.0);
    double t = 0.0;
    for (int i = 0; i < 40; ++i) {
        actors.Step(0.05);
        t += 0.05;
        trace.Poll(t);
    }
    floortest::ExpectGoldenText("act_enemy_phase_trace.txt", trace.Text());
    last_lead_diagonal = 0;
}

} // namespace

} // namespace moves_test
