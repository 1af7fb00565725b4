// The action builder: one action on 8 targets with a 40-part motion built through the order player, and an
// enemy phase of 30 actions with their moves in one play; the commands made but driven outside the timing.
// Driving a play to its end costs many times the play, and the minimum time counts only the play, so each
// benchmark runs a fixed number of plays.
#include "battle/act/action_t.h"
#include "battle/act/context_t.h"
#include "battle/act/motion_t.h"
#include "battle/act/moves.h"
#include "battle/interface/interface_t.h"
#include "bench/BenchFigure.h"
#include "qlib/log.h"
#include "tests/support/battle/ActPlay.h"
#include "tests/support/battle/ActorStage.h"
#include "tests/support/qlib/DataFixtures.h"

#include <benchmark/benchmark.h>

#include <limits>
#include <string>

namespace bench_act_builder {

namespace {

using namespace quillon;
using namespace quillon::battle::act;

BENCH_FIGURE("act: building an action on 8 targets with a 40-part motion", "ActionOf40Parts", "2ms", 1.0);
BENCH_FIGURE("act: an enemy phase of 30 actions and their moves built in one play", "EnemyPhaseOf30Actions",
             "2ms", 1.0);

const char kActors[] =
    R"([{"race": 1, "kind": 88, "sprite_no": 1, "scale": 1.0, "width": 1, "height": 1, "hover": 0.5}])";

struct Stage {
    Stage() : stage(kActors) {
        LOG::SetLogFileNameForTesting(u"");
        SetDebugOutputSink([](const std::string&) {});
        stage.files.set(u"btMotion",
                        testsupport::tagged_from_json(battletest::FortyPartMotionJson("587202561")));
        free_motion_table();
        for (int32_t unit = 1; unit <= 60; ++unit)
            stage.Make(unit, 1, {unit % 10, unit / 10 * 2});
    }
    ~Stage() { free_motion_table(); }
    void Drive() {
        for (int i = 0;
             i < 200 && !(stage.handle.driver()->detail->empty() && stage.handle.driver2()->detail->empty());
             ++i)
            stage.Step(0.05);
    }
    battletest::ActorStage stage;
};

std::shared_ptr<action_t> Action(UNIT_ID actor, int32_t targets) {
    auto action = std::make_shared<action_t>();
    action->user.id = actor;
    action->user.area =
        action->user.area_now = {{actor % 10, actor / 10 * 2}, {actor % 10 + 1, actor / 10 * 2 + 1}};
    action->user.direction = 2;
    action->motion_id = 0x23000001;
    action->count = 2;
    action->subjects.reserve(size_t(targets));
    for (int32_t i = 0; i < targets; ++i) {
        subject_t s;
        s.id = 31 + (actor + i) % 30;
        s.area = s.area_now = {{s.id % 10, s.id / 10 * 2}, {s.id % 10 + 1, s.id / 10 * 2 + 1}};
        s.facing = 6;
        s.count_a = 2 + i % 2;
        s.group = 1;
        action->subjects.push_back(std::move(s));
    }
    return action;
}

void ActionOf40Parts(benchmark::State& state) {
    Stage stage;
    for (auto _ : state) {
        state.PauseTiming();
        order_list_t orders{Action(1, 8)};
        state.ResumeTiming();
        play_orders(stage.stage.handle, orders);
        state.PauseTiming();
        stage.Drive();
        state.ResumeTiming();
    }
}
BENCHMARK(ActionOf40Parts)->Unit(benchmark::kMicrosecond)->Iterations(200);

void EnemyPhaseOf30Actions(benchmark::State& state) {
    Stage stage;
    int32_t row = 1;
    for (auto _ : state) {
        state.PauseTiming();
        order_list_t orders;
        for (int32_t unit = 1; unit <= 30; ++unit) {
            orders.push_back(
                std::make_shared<move_t>(unit, stratum::grid_point{unit % 10, unit / 10 * 2 + row},
                                         row ? 4 : 0, std::numeric_limits<double>::quiet_NaN(), unit == 1));
            orders.push_back(Action(unit, 1));
        }
        state.ResumeTiming();
        play_orders(stage.stage.handle, orders);
        state.PauseTiming();
        stage.Drive();
        row = 1 - row;
        state.ResumeTiming();
    }
}
BENCHMARK(EnemyPhaseOf30Actions)->Unit(benchmark::kMicrosecond)->Iterations(30);

} // namespace

} // namespace bench_act_builder
