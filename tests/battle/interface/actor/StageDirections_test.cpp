// Stage directions on a stage core with recording puppet bodies on a 10 x 10 grid (cell (x, y) stands at
// ((x - 5) * 5, 0, (4 - y) * 5)): the command base on the driver's containers, grid and height moves, blur,
// swap and height scale, steps, hops and trajectories, the warp, and a golden run of a fixed script.
#include "battle/interface/actor/actor_commands.h"
#include "battle/interface/actor/actor_t.h"
#include "battle/interface/actor/fader.h"
#include "battle/interface/actor/looks.h"
#include "battle/interface/actor/moves.h"
#include "battle/interface/actor/steps.h"
#include "battle/interface/actor/warp.h"
#include "battle/interface/puppet/implement_t.h"
#include "scene/driver.h"
#include "tests/battle/interface/puppet/RecordingHolder.h"
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/battle/ActorStage.h"
#include "tests/support/effects/RecordingCatalog.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

namespace StageDirections_test {

namespace {

using namespace quillon;
using namespace quillon::Interface;
using puppettest::RecordingHolders;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// 1 a plain sprite; 2 a timed run; 3 a fixed facing.
const char kRows[] = R"([
    {"race": 1, "kind": 83, "sprite_no": 1, "scale": 1.0, "width": 1, "height": 1, "hover": 0.5},
    {"race": 2, "kind": 83, "sprite_no": 2, "scale": 1.0, "width": 1, "height": 1, "flags": 2},
    {"race": 3, "kind": 83, "sprite_no": 3, "scale": 1.0, "width": 1, "height": 1, "flags": 8}
])";

D3DXVECTOR3 Cell(float x, float y) {
    return stratum::grid_to_world({x, y});
}

class StageDirectionsTest : public ::testing::Test {
  protected:
    StageDirectionsTest() : stage(kRows) {
        stratum::set_grid_size(10, 10);
        RecordingHolders::Lengths() = {{"STAND", 1.0}, {"BASIC", 1.0}, {"RUN", 0.5}};
    }
    ~StageDirectionsTest() override {
        RecordingHolders::Lengths().clear();
        stratum::clear_grid_size();
    }
    driver::node_ptr Push(const driver::node_ptr& command) { return stage.handle.driver()->push(command); }
    // Steps until the command finished (or `limit` steps); the number of steps taken.
    int StepUntil(const driver::node_ptr& command, double dt, int limit = 1000) {
        int n = 0;
        while (!command->finished && n < limit) {
            stage.Step(dt);
            ++n;
        }
        return n;
    }
    implement_t& Registry() { return *stage.handle.implement; }

    testsupport::LogCapture log;
    RecordingHolders holders;
    battletest::ActorStage stage;
};

// ---- the command base ----

TEST_F(StageDirectionsTest, ACommandWithoutActorFinishesOnStartAndHoldsNobody) {
    driver::node_ptr lost = Push(stage.handle.fly(9, {3, 3}, 1.0));
    EXPECT_TRUE(lost->finished);
    auto seen = std::make_shared<bool>(false);
    stage.handle.visit_actor_commands(9)->push(stage.handle.callback([seen] { *seen = true; }));
    stage.Step(0.01);
    EXPECT_TRUE(*seen) << "done at the container's next drive";
    // An actor gone while its command runs: the next step finishes it.
    stage.Make(1, 1, {2, 2});
    driver::node_ptr orphan = Push(stage.handle.subside(1, 1.0));
    Registry().remove_actor(1);
    stage.Step(0.01);
    EXPECT_TRUE(orphan->finished);
}

TEST_F(StageDirectionsTest, CommandsOnTheBodyStopWhileThePuppetIsNotAdvanced) {
    std::shared_ptr<actor_t> a = stage.Make(1, 1, {2, 2});
    std::shared_ptr<actor_t> b = stage.Make(2, 1, {6, 6});
    b->set_position(b->position() + D3DXVECTOR3(0, 30, 0));
    Push(stage.handle.fly(1, {4, 2}, 1.0)); // by the actor's puppet
    Push(stage.handle.subside(2, 1.0));     // by the scene
    stage.core->advancers->remove(a->puppet->impl);
    stage.core->advancers->remove(b->puppet->impl);
    stage.Step(0.25);
    EXPECT_EQ(a->position(), Cell(2, 2)) << "the fly waits for its body";
    EXPECT_LT(b->position().y, 30.0f) << "the fall keeps the scene's clock";
    puppet::register_puppet(stage.core.get(), a->puppet->implementation);
    stage.Step(0.25);
    EXPECT_NEAR(a->position().x, Cell(2.5f, 2).x, 1e-4f) << "resumed with the body";
}

TEST_F(StageDirectionsTest, AChainedCommandStartsInTheStepTheFirstFinishesFromWhereItLeft) {
    std::shared_ptr<actor_t> a = stage.Make(1, 1, {2, 2});
    driver::node_ptr first = Push(stage.handle.fly(1, {4, 2}, 0.5));
    auto second = std::make_shared<fly_t>(&Registry(), 1, stratum::grid_point{4, 6}, 0.5);
    first->push(second);
    for (int i = 0; i < 5; ++i)
        stage.Step(0.125);
    EXPECT_TRUE(first->finished);
    EXPECT_TRUE(second->started);
    EXPECT_EQ(second->start, Cell(4, 2));
}

// ---- grid moves ----

TEST_F(StageDirectionsTest, ARunTakesItsPacePerCellAndBoostsTowardItsEnd) {
    std::shared_ptr<actor_t> a = stage.Make(1, 1, {2, 5});
    auto run = std::static_pointer_cast<run_t>(Push(stage.handle.run(1, {5, 5}, 0.2)));
    EXPECT_NEAR(run->duration, 0.6, 1e-12) << "3 cells";
    EXPECT_NEAR(run->boost_at, 0.5, 1e-12);
    EXPECT_EQ(a->marker_state.point, (stratum::grid_point{5, 5})) << "the marker moves at once";
    EXPECT_FALSE(a->move_tokens.empty() || a->move_tokens.back().expired());
    double boosted_at = -1.0, boost_left = 0.0;
    for (int i = 1; i <= 10; ++i) {
        EXPECT_FALSE(run->finished) << i;
        stage.Step(1.0 / 16);
        EXPECT_NEAR(a->position().x, Cell(2, 5).x + 15.0 * std::min(i / 16.0 / 0.6, 1.0), 1e-4) << i;
        if (std::shared_ptr<core::core_t::advance_booster_t> b = stage.core->booster.lock();
            b && boosted_at < 0) {
            boosted_at = run->elapsed;
            boost_left = b->seconds_left;
        }
    }
    // The boost starts on the step that reaches 0.5 s (0.6 - 0.1 rounds a hair above it) and lasts until
    // 0.2 s after the end.
    EXPECT_GE(boosted_at, 0.5);
    EXPECT_LT(boosted_at, 0.5 + 1.0 / 16 + 1e-9);
    // (Made inside the step's walk, the booster already counted that step.)
    EXPECT_NEAR(boost_left + 1.0 / 16, 0.6 - boosted_at + 0.2, 1e-9);
    EXPECT_TRUE(run->finished);
    EXPECT_EQ(a->position(), Cell(5, 5));
    EXPECT_NEAR(a->carry_time, 0.025, 1e-9);
    EXPECT_TRUE(a->move_tokens.back().expired());
}

TEST_F(StageDirectionsTest, AnOvershootCarriesIntoTheNextMoveAtMostAThirtiethOfASecond) {
    std::shared_ptr<actor_t> a = stage.Make(1, 1, {2, 2});
    const struct { double carried, applied; } cases[] = {{0.025, 0.025}, {0.1, 1.0 / 30}};
    for (const auto& c : cases) {
        a->carry_time = c.carried;
        stage.core->repeat_requested = false;
        auto next = std::static_pointer_cast<fly_t>(Push(stage.handle.fly(1, {2, 6}, 1.0)));
        EXPECT_NEAR(next->elapsed, c.applied, 1e-12);
        EXPECT_EQ(a->carry_time, 0.0);
        EXPECT_TRUE(stage.core->repeat_requested) << "one more step in the frame";
        StepUntil(next, 0.25);
        a->set_position(Cell(2, 2));
    }
    // A short move boosts from half its time; a negative time jumps on the first step.
    auto short_move = std::static_pointer_cast<fly_t>(Push(stage.handle.fly(1, {3, 2}, 0.15)));
    EXPECT_NEAR(short_move->boost_at, 0.075, 1e-12);
    StepUntil(short_move, 0.25);
    auto jump = Push(stage.handle.fly(1, {8, 8}, -1.0));
    stage.Step(0.01);
    EXPECT_TRUE(jump->finished);
    EXPECT_EQ(a->position(), Cell(8, 8));
}

TEST_F(StageDirectionsTest, AMoveTowardAnUnsetCoordinateKeepsTheActorsOwn) {
    std::shared_ptr<actor_t> a = stage.Make(1, 1, {2, 2});
    driver::node_ptr move = Push(stage.handle.fly(1, {stratum::unset_coord, 6}, 0.5));
    StepUntil(move, 0.125);
    EXPECT_EQ(a->position(), Cell(2, 6));
    driver::node_ptr nan_time = Push(stage.handle.run(1, {stratum::unset_coord, stratum::unset_coord}, kNaN));
    stage.Step(0.01);
    EXPECT_TRUE(nan_time->finished);
    EXPECT_EQ(a->position(), Cell(2, 6));
}

TEST_F(StageDirectionsTest, ATimedRunPlaysItsMotionOnceAndAPlainOneRequestsIt) {
    std::shared_ptr<actor_t> timed = stage.Make(1, 2, {2, 2}), plain = stage.Make(2, 1, {2, 4});
    timed->one_shot_motions.push_back(std::make_shared<int>(0));
    auto a = std::static_pointer_cast<run_t>(Push(stage.handle.run(1, {4, 2}, 0.5)));
    auto b = std::static_pointer_cast<run_t>(Push(stage.handle.run(2, {4, 4}, 0.5)));
    EXPECT_FALSE(a->motion_handle) << "played once";
    EXPECT_TRUE(timed->one_shot_motions.empty());
    ASSERT_TRUE(b->motion_handle);
    std::weak_ptr<void> request = b->motion_handle;
    StepUntil(b, 0.05); // (the last step counts toward the run motion's 0.1 s already)
    EXPECT_FALSE(request.expired()) << "the run motion goes on for 0.1 s";
    stage.Step(0.04);
    EXPECT_FALSE(request.expired());
    stage.Step(0.02);
    EXPECT_TRUE(request.expired());
}

// ---- height moves ----

TEST_F(StageDirectionsTest, HeightsRiseFallAndHop) {
    std::shared_ptr<actor_t> a = stage.Make(1, 1, {2, 2});
    a->set_position(a->position() + D3DXVECTOR3(0, 7, 0));
    driver::node_ptr launch = Push(stage.handle.launch(1, 1.0));
    stage.Step(0.05);
    EXPECT_NEAR(a->position().y, 60.0 * 0.05 / 0.154919, 1e-3) << "from 0 whatever the start";
    EXPECT_EQ(StepUntil(launch, 0.05), 3);
    EXPECT_EQ(a->position().y, 60.0f);

    driver::node_ptr sink = Push(stage.handle.subside(1, 1.0));
    const int ticks = StepUntil(sink, 1.0 / 120);
    EXPECT_NEAR(ticks, 38, 1);
    EXPECT_EQ(a->position().y, 0.0f);

    a->set_position(a->position() + D3DXVECTOR3(0, 5, 0));
    auto drop = std::static_pointer_cast<drop_t>(Push(stage.handle.drop(1, 1.0)));
    while (!drop->finished && a->position().y > 0.0f)
        stage.Step(1.0 / 60);
    EXPECT_TRUE(drop->floor_cut) << "cut at height 0";
    EXPECT_TRUE(std::isnan(a->puppet->impl->sprite_marker));
    EXPECT_EQ(a->puppet->impl->forward_offset, 0.0f);
    StepUntil(drop, 1.0 / 60);
    EXPECT_EQ(a->position().y, -52.5f);
    EXPECT_FALSE(drop->floor_cut);

    a->set_position(Cell(2, 2));
    const struct {
        double span;
        float middle, end;
    } tosses[] = {{1.0, 8.0f, 0.0f}, {0.5, 6.0f, 8.0f}};
    for (const auto& t : tosses) {
        driver::node_ptr toss = Push(stage.handle.toss(1, 8.0, 1.0, t.span));
        stage.Step(0.5);
        EXPECT_NEAR(a->position().y, t.middle, 1e-4) << t.span;
        stage.Step(0.5);
        EXPECT_TRUE(toss->finished);
        EXPECT_NEAR(a->position().y, t.end, 1e-4) << t.span;
    }
}

TEST_F(StageDirectionsTest, RatesThatAreNotPositiveRunAtOne) {
    std::shared_ptr<actor_t> a = stage.Make(1, 1, {2, 2});
    for (double rate : {0.0, kNaN, -2.0}) {
        a->set_position(Cell(2, 2));
        driver::node_ptr launch = Push(stage.handle.launch(1, rate));
        EXPECT_EQ(StepUntil(launch, 0.05), 4) << rate;
    }
    EXPECT_NE(log.text().find("launch: rate"), std::string::npos);
}

// ---- blur, swap and height scale ----

TEST_F(StageDirectionsTest, ABlurLeavesFortyAfterimagesASecondThatFadeBlue) {
    stage.Make(1, 1, {2, 2});
    auto token = std::make_shared<int>(0);
    const size_t owned = stage.core->owned->size();
    driver::node_ptr blur = Push(stage.handle.blur(1, token));
    for (int i = 0; i < 18; ++i)
        stage.Step(1.0 / 60);
    // Two of every three steps: 12 in 0.3 s (the 0.025 s interval against 1/60 s steps may round one away).
    EXPECT_GE(stage.core->owned->size() - owned, 11u);
    EXPECT_LE(stage.core->owned->size() - owned, 12u);
    token.reset();
    stage.Step(1.0 / 60);
    stage.Step(1.0 / 60);
    EXPECT_TRUE(blur->finished);
    for (int i = 0; i < 20; ++i)
        stage.Step(1.0 / 60);
    EXPECT_EQ(stage.core->owned->size(), owned) << "every afterimage gone";

    std::shared_ptr<actor_t> a = Registry().find_actor(1);
    blur_t::fadeout_t image(a->puppet->clone());
    image.look(0.5);
    EXPECT_DOUBLE_EQ(*image.opacity, 0.375);
    EXPECT_EQ(*image.tint, (puppet::colour_source_t{88.0f / 255, 88.0f / 255, 1.0f, 1.0f}));
}

TEST_F(StageDirectionsTest, ASwapTurnsHalfACircleAboutItsPivotWhileFading) {
    std::shared_ptr<actor_t> a = stage.Make(1, 1, {2, 2});
    const struct {
        bool fade_in;
        D3DXVECTOR3 from, end;
        double opacity_from, opacity_to;
    } cases[] = {{true, Cell(5, 4.6f), Cell(5, 5), 0.0, 1.0}, {false, Cell(5, 5), Cell(5, 5), 1.0, 0.0}};
    for (const auto& c : cases) {
        auto wait = std::make_shared<int>(0);
        Push(stage.handle.swap(1, c.fade_in, {5.0f, 5.0f}, wait, 1.0));
        stage.Step(0.25);
        a->refresh_position();
        stage.Step(0.25);
        EXPECT_EQ(a->puppet->impl->position, a->display_position()) << "waits for its object";
        wait.reset();
        stage.Step(0.0001);
        EXPECT_NEAR(a->puppet->impl->position.x, c.from.x, 1e-3);
        EXPECT_NEAR(a->puppet->impl->position.z, c.from.z, 1e-3);
        a->puppet->update_now(0.0);
        EXPECT_NEAR(a->puppet->impl->fade, c.opacity_from, 1e-3);
        stage.Step(0.5);
        stage.Step(0.4998);
        a->puppet->update_now(0.0);
        EXPECT_NEAR(a->puppet->impl->fade, c.opacity_to, 1e-3);
        stage.Step(0.01);
        EXPECT_NEAR(a->puppet->impl->position.x, c.end.x, 1e-4);
        EXPECT_NEAR(a->puppet->impl->position.z, c.end.z, 1e-4);
        EXPECT_EQ(a->position(), Cell(2, 2)) << "the actor's own place is untouched";
    }
}

TEST_F(StageDirectionsTest, AHeightScaleGrowsWithTheRootOfTheHeight) {
    std::shared_ptr<actor_t> a = stage.Make(1, 1, {2, 2});
    auto token = std::make_shared<int>(0);
    driver::node_ptr grow = Push(stage.handle.hiscale(1, token, 25.0f, 2.0f));
    const struct { float height, scale; } cases[] = {{25, 2}, {100, 3}, {0, 1}, {6.25f, 1.5f}};
    for (const auto& c : cases) {
        a->set_position(D3DXVECTOR3(a->position().x, c.height, a->position().z));
        stage.Step(0.01);
        EXPECT_FLOAT_EQ(a->base_scale, c.scale) << c.height;
        EXPECT_FLOAT_EQ(a->puppet->impl->vertical_factor, c.scale) << c.height;
    }
    a->set_position(D3DXVECTOR3(a->position().x, 25, a->position().z));
    stage.Step(0.01);
    token.reset();
    stage.Step(0.01);
    EXPECT_TRUE(grow->finished);
    EXPECT_FLOAT_EQ(a->base_scale, 1.0f);
}

// ---- steps, hops and trajectories ----

TEST_F(StageDirectionsTest, AStepWithoutTimesGoesFromItsApexToTheEndInATenthOfASecond) {
    std::shared_ptr<actor_t> a = stage.Make(1, 1, {2, 2});
    driver::node_ptr step =
        Push(stage.handle.step(1, {4, 4}, 2, nullptr, NAN, NAN, kNaN, kNaN, 1.0f, nullptr, nullptr, kNaN));
    stage.Step(0.05);
    const D3DXVECTOR3 apex = Cell(5, 4);
    EXPECT_NEAR(a->position().x, (apex.x + Cell(4, 4).x) / 2, 1e-4) << "half way by the smooth step";
    EXPECT_EQ(a->position().y, 0.0f) << "no hop";
    stage.Step(0.05);
    EXPECT_TRUE(step->finished);
    EXPECT_EQ(a->position(), Cell(4, 4));
}

TEST_F(StageDirectionsTest, StepApexesHoldsAndHops) {
    std::shared_ptr<actor_t> a = stage.Make(1, 1, {2, 2});
    // Direction 1 at distance 1: the diagonal neighbour of the end cell.
    auto diagonal = std::static_pointer_cast<step_t>(
        Push(stage.handle.step(1, {4, 4}, 1, nullptr, 0, 0, 0.2, 0.2, 1.0f, nullptr, nullptr, 0.3)));
    EXPECT_NEAR(diagonal->apex.x, Cell(5, 3).x, 1e-4);
    EXPECT_NEAR(diagonal->apex.z, Cell(5, 3).z, 1e-4);
    // Without a direction there is no step out.
    auto still = std::make_shared<step_t>(&Registry(), 1, stratum::grid_point{4, 4}, 9, std::nullopt, 0.0f,
                                          0.0f, 0.1, 0.1, 1.0f, nullptr, std::nullopt, 0.1);
    EXPECT_EQ(still->apex, Cell(4, 4));
    StepUntil(diagonal, 0.05);

    // A hold shorter than the first leg: the second leg starts from the apex when it runs out.
    a->set_position(Cell(2, 2));
    driver::node_ptr cut =
        Push(stage.handle.step(1, {2, 2}, 2, nullptr, 4.0f, NAN, 0.4, 0.2, 2.0f, nullptr, nullptr, 0.2));
    stage.Step(0.1);
    const D3DXVECTOR3 first = a->position();
    EXPECT_GT(first.x, Cell(2, 2).x);
    EXPECT_LT(first.x, Cell(4, 2).x);
    EXPECT_GT(first.y, 0.0f) << "hopping";
    stage.Step(0.1);
    const D3DXVECTOR3 second = a->position();
    EXPECT_NEAR(second.x, Cell(4, 2).x + (Cell(2, 2).x - Cell(4, 2).x) * 0.5f, 1e-3) << "from the apex";
    EXPECT_NEAR(second.y, 4.0f * 0.75f, 1e-4) << "the second hop at three quarters";
    StepUntil(cut, 0.1);
    EXPECT_EQ(a->position(), Cell(2, 2));

    // A placement ends elsewhere and turns the actor.
    const step_placement_t placed{{6.0f, 2.0f}, 4};
    driver::node_ptr turn =
        Push(stage.handle.step(1, {2, 2}, 2, &placed, 0, 0, 0.1, 0.1, 1.0f, nullptr, nullptr, 0.1));
    StepUntil(turn, 0.05);
    EXPECT_EQ(a->position(), Cell(6, 2));
    EXPECT_FLOAT_EQ(a->facing.y, direction_yaw(4));
    EXPECT_FLOAT_EQ(a->puppet->impl->holder->target_facing, direction_yaw(4));
}

TEST_F(StageDirectionsTest, StepbackMove2ReciproAndDynamic) {
    effecttest::RecordingCatalog catalog;
    SetEffectCatalog(&catalog);
    std::shared_ptr<actor_t> a = stage.Make(1, 1, {2, 2});
    driver::node_ptr back = Push(stage.handle.stepback(1, {4.0f, 2.0f}, 6, 2.0f, 0.4));
    stage.Step(0.2);
    EXPECT_NEAR(a->position().y, 2.0f, 1e-4) << "the top of the hop";
    EXPECT_FLOAT_EQ(a->facing.y, stratum::world_yaw(Cell(2, 2) - Cell(4, 2))) << "facing away";
    StepUntil(back, 0.2);
    EXPECT_EQ(a->position(), Cell(4, 2));
    EXPECT_FLOAT_EQ(a->facing.y, direction_yaw(6));

    // A slide with dust: puffs every 0.025 s, shrinking from 6.
    driver::node_ptr slide = Push(stage.handle.move2(1, {4, 6}, -1, 0.1, true, 0.0f));
    StepUntil(slide, 0.025);
    ASSERT_EQ(catalog.calls.size(), 3u);
    EXPECT_EQ(catalog.calls[0], "SpawnDustPuffs(P, 3.5)");
    EXPECT_EQ(catalog.calls[2],
              "SpawnDustPuffs(P, " + effecttest::RecordingCatalog::Number(6 - 5 * std::sqrt(0.75f)) + ")");
    EXPECT_EQ(catalog.interfaceFlags, (std::vector<uint8_t>{1, 1, 1}));
    catalog.calls.clear();
    driver::node_ptr hop = Push(stage.handle.move2(1, {4, 2}, 2, 0.1, true, 3.0f));
    StepUntil(hop, 0.025);
    EXPECT_EQ(catalog.calls.size(), 2u) << "a hop raises dust where it leaves and lands";
    SetEffectCatalog(nullptr);

    // A visit without a wait turns back in the step that passes its arrival.
    driver::node_ptr visit = Push(stage.handle.recipro(1, {4, 2}, {6.0f, 2.0f}, 0.2, 0.0, 0.2));
    stage.Step(0.1);
    EXPECT_NEAR(a->position().x, (Cell(4, 2).x + Cell(6, 2).x) / 2, 1e-4);
    stage.Step(0.15);
    EXPECT_LT(a->position().x, Cell(6, 2).x) << "already on the way home";
    StepUntil(visit, 0.1);
    EXPECT_EQ(a->position(), Cell(4, 2));

    // A jump onto a unit without actor lands where it started.
    driver::node_ptr jump = Push(stage.handle.dynamic(1, 77, 0, 0.2, 3.0f));
    stage.Step(0.1);
    EXPECT_NEAR(a->position().y, 3.0f, 1e-4);
    StepUntil(jump, 0.1);
    EXPECT_EQ(a->position(), Cell(4, 2));
}

// ---- the warp ----

class WarpTest : public StageDirectionsTest {
  protected:
    std::shared_ptr<warp_t> Record(int32_t second_direction, bool returns = true) {
        auto record = std::make_shared<warp_t>();
        record->unit = 1;
        record->place = std::make_shared<warp_place_t>(warp_place_t{{2, 2}, 2, {7, 3}, second_direction});
        record->returns = returns;
        record->serial = 41;
        return record;
    }
    // The old-look copies shrinking on the stage, oldest first.
    std::vector<std::shared_ptr<puppet::puppet_t>> Copies() {
        std::vector<std::shared_ptr<puppet::puppet_t>> copies;
        for (const auto& node : *stage.core->owned)
            if (auto shrink = std::dynamic_pointer_cast<warp_t::executor_t::scale_down_t>(node))
                copies.push_back(shrink->copy);
        return copies;
    }
    // The copy's fade sources that still live, in order.
    static std::vector<double> Fades(const puppet::puppet_t& copy) {
        std::vector<double> values;
        if (copy.impl->fade_sources)
            for (const auto& source : *copy.impl->fade_sources)
                if (std::shared_ptr<const double> v = source.lock())
                    values.push_back(*v);
        return values;
    }
};

TEST_F(WarpTest, AnActorItsFaderHidesIsSeenWhileAwayAndFallsBackToHiddenAfterTheReturn) {
    std::shared_ptr<actor_t> seen = stage.Make(2, 1, {5, 5});
    std::shared_ptr<warp_t> other = Record(2);
    other->unit = 2;
    std::shared_ptr<warp_t::executor_t> plain = other->executor_for(*seen);
    EXPECT_FALSE(plain->token) << "a visible actor needs no show request";
    plain.reset();

    std::shared_ptr<actor_t> a = stage.Make(1, 1, {2, 2});
    auto hidden = std::make_shared<int>(0);
    add_visibility_request(*a, {hidden, 0, true, 0.0, timing_t::flag(true), timing_t::flag(true)});
    ASSERT_TRUE(a->fader && a->fader->alpha);
    ASSERT_EQ(*a->fader->alpha, 0.0);

    const size_t before = Copies().size();
    std::shared_ptr<warp_t::executor_t> jump = Record(2)->executor_for(*a);
    ASSERT_TRUE(jump->token);
    EXPECT_EQ(*a->fader->alpha, 1.0) << "shown at once at the new place";
    ASSERT_EQ(Copies().size(), before + 1);
    EXPECT_EQ(Fades(*Copies().back()), std::vector<double>{0.0})
        << "the copy stays as unseen as the actor was";

    jump.reset();
    EXPECT_EQ(a->position(), Cell(2, 2));
    ASSERT_EQ(Copies().size(), before + 2);
    const std::shared_ptr<puppet::puppet_t> back = Copies().back();
    EXPECT_EQ(Fades(*back), std::vector<double>{1.0}) << "the away copy is held full for a while";
    stage.Step(0.01);
    EXPECT_EQ(*a->fader->alpha, 0.0) << "hidden again by its fader";
    stage.Step(0.15);
    EXPECT_EQ(Fades(*back), std::vector<double>{1.0});
    stage.Step(0.2);
    EXPECT_TRUE(Fades(*back).empty()) << "released behind the 0.3 s wait";
}

TEST_F(WarpTest, CommandsShareOneJumpAndTheLastHolderBringsTheActorBack) {
    std::shared_ptr<actor_t> a = stage.Make(1, 1, {2, 2});
    std::shared_ptr<warp_t> record = Record(4);
    const size_t owned = stage.core->owned->size();
    std::shared_ptr<warp_t::executor_t> first = record->executor_for(*a);
    std::shared_ptr<warp_t::executor_t> second = record->executor_for(*a);
    EXPECT_EQ(first, second);
    EXPECT_EQ(stage.core->owned->size(), owned + 2) << "one copy shrinking, one growth";
    EXPECT_EQ(a->position(), Cell(7, 3));
    EXPECT_FLOAT_EQ(a->facing.y, direction_yaw(4));
    EXPECT_FLOAT_EQ(a->puppet->impl->forward_base, 0.5f + 0.5f) << "direction 4 lifts 0.5";
    EXPECT_FLOAT_EQ(a->puppet->impl->vertical_factor, 0.0f) << "no size at first";
    EXPECT_FALSE(Record(4)->executor_for(*stage.Make(2, 1, {5, 5}))) << "another unit gets none";
    first.reset();
    second.reset();
    EXPECT_EQ(a->position(), Cell(2, 2)) << "back home";
    EXPECT_FLOAT_EQ(a->facing.y, direction_yaw(2));
    EXPECT_FLOAT_EQ(a->puppet->impl->forward_base, 0.5f) << "no extra pull on the way back";
    EXPECT_EQ(record->serial, 41) << "left as the builder wrote it";
    std::shared_ptr<warp_t::executor_t> other = Record(2, false)->executor_for(*a);
    EXPECT_FLOAT_EQ(a->puppet->impl->forward_base, 0.5f + 2.0f);
    other.reset();
    EXPECT_EQ(a->position(), Cell(7, 3)) << "a record without return leaves it there";
}

TEST_F(WarpTest, GrowthAndShrinkTakeATwoTenthsSecondAndRestartFromWhereTheyAre) {
    std::shared_ptr<actor_t> a = stage.Make(1, 1, {2, 2});
    a->scale_ = 2.0f;
    const size_t owned = stage.core->owned->size();
    std::shared_ptr<warp_t::executor_t> jump = Record(2, false)->executor_for(*a);
    stage.Step(0.25);
    EXPECT_EQ(stage.core->owned->size(), owned) << "a long first step ends both";
    EXPECT_FLOAT_EQ(a->puppet->impl->vertical_factor, 1.0f);

    std::shared_ptr<warp_t> record = Record(2, false);
    std::shared_ptr<warp_t::executor_t> one = record->executor_for(*a);
    stage.Step(0.1);
    EXPECT_NEAR(one->growth.lock()->current, 0.5f, 1e-6f);
    std::shared_ptr<puppet::puppet_t> copy = one->relocate(*a, Cell(4, 4), 0, 0.0f);
    ASSERT_TRUE(copy);
    EXPECT_NEAR(one->growth.lock()->current, 0.0f, 1e-6f) << "growing again from 0";
    stage.Step(0.0001);
    EXPECT_NEAR(copy->impl->vertical_factor, 0.5f * 2.0f, 1e-3f) << "the copy shrinks from half the scale";
}

// ---- a fixed script ----

TEST_F(StageDirectionsTest, AFixedScriptMovesActorsTheSameWayEveryRun) {
    actor_t::seed_facing(7);
    std::shared_ptr<actor_t> a = stage.Make(1, 1, {1, 1}), b = stage.Make(2, 2, {8, 8}),
                             c = stage.Make(3, 3, {5, 5});
    auto blur = std::make_shared<int>(0), grow = std::make_shared<int>(0);
    driver::node_ptr chain = Push(stage.handle.run(1, {6, 1}, 0.15));
    chain = chain->push(
        stage.handle.step(1, {6, 1}, 4, nullptr, 2.0f, NAN, 0.2, 0.3, 1.5f, nullptr, nullptr, 0.4));
    chain = chain->push(stage.handle.toss(1, 5.0, 0.6, 1.0));
    chain->push(stage.handle.stepback(1, {3.0f, 1.0f}, 2, 1.0f, 0.5));
    driver::node_ptr other = Push(stage.handle.move2(2, {8, 3}, 0, 0.7, false, 2.5f));
    other = other->push(stage.handle.launch(2, 2.0));
    other = other->push(stage.handle.subside(2, 1.0));
    other->push(stage.handle.recipro(2, {8, 3}, {4.5f, 4.5f}, 0.3, 0.2, 0.3));
    Push(stage.handle.blur(3, blur));
    Push(stage.handle.hiscale(3, grow, 9.0f, 1.5f))->push(stage.handle.fly(3, {2, 7}, 0.8));
    Push(stage.handle.toss(3, 9.0, 1.2, 0.5));
    std::string text;
    char line[160];
    for (int i = 1; i <= 300; ++i) {
        if (i == 120)
            blur.reset();
        if (i == 150)
            grow.reset();
        stage.Step(1.0 / 60);
        if (i % 10)
            continue;
        for (const auto* actor : {a.get(), b.get(), c.get()}) {
            const D3DXVECTOR3& p = actor->position();
            std::snprintf(line, sizeof line, "%d %d %.6g %.6g %.6g %.6g %.6g\n", i, actor->unit, p.x, p.y,
                          p.z, actor->puppet->impl->vertical_factor, actor->facing.y);
            text += line;
        }
    }
    floortest::ExpectGoldenText("stage_directions.txt", text);
}

} // namespace

} // namespace StageDirections_test
