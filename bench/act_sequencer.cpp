// The act sequencer: an enemy phase of 30 moves and 30 stand-stills played and driven to its end on a stage
// of 30 actors, and reading a "btMotion" table of 500 motions.
#include "battle/act/context_t.h"
#include "battle/act/motion_t.h"
#include "battle/act/moves.h"
#include "battle/interface/interface_t.h"
#include "qlib/log.h"
#include "scene/driver.h"
#include "tests/support/battle/ActorStage.h"
#include "tests/support/qlib/DataFixtures.h"

#include <benchmark/benchmark.h>

#include <string>

namespace bench_act_sequencer {

namespace {

using namespace quillon;
using namespace quillon::battle::act;

struct Quiet {
    Quiet() {
        LOG::SetLogFileNameForTesting(u"");
        SetDebugOutputSink([](const std::string&) {});
    }
};

void EnemyPhase(benchmark::State& state) {
    Quiet quiet;
    battletest::ActorStage stage(
        R"([{"race": 1, "kind": 88, "sprite_no": 1, "scale": 1.0, "width": 1, "height": 1, "hover": 0.5}])");
    for (int32_t unit = 1; unit <= 60; ++unit)
        stage.Make(unit, 1, {unit % 10, unit / 10 * 2});
    int32_t row = 1;
    for (auto _ : state) {
        order_list_t orders;
        for (int32_t unit = 1; unit <= 30; ++unit)
            orders.push_back(
                std::make_shared<move_t>(unit, stratum::grid_point{unit % 10, unit / 10 * 2 + row},
                                         row ? 4 : 0, std::numeric_limits<double>::quiet_NaN(), unit == 1));
        for (int32_t unit = 31; unit <= 60; ++unit)
            orders.push_back(std::make_shared<still_t>(unit, unit % 8, unit % 2 == 0));
        play_orders(stage.handle, orders);
        for (int i = 0;
             i < 40 && !(stage.handle.driver()->detail->empty() && stage.handle.driver2()->detail->empty());
             ++i)
            stage.Step(0.05);
        row = 1 - row;
    }
}
BENCHMARK(EnemyPhase)->Unit(benchmark::kMicrosecond);

std::shared_ptr<part_t> MakeNothing(part_args_t& args, uint32_t) {
    struct nothing_t : part_t {
        void run(const node_pair_t&, context_t&, action_t&, double, timing_t&, const motion_t&,
                 bool) override {}
    };
    args.integer(0);
    args.real(0.0);
    return std::make_shared<nothing_t>();
}

void LoadMotions(benchmark::State& state) {
    Quiet quiet;
    std::string json = "{";
    for (int i = 0; i < 500; ++i) {
        json += std::string(i ? ", " : "") + "\"" + std::to_string(587202560 + i) + "\": {\"0\": [\"ATTACK" +
                std::to_string(i) + "\", [1024, 0.1], [2, 4], [3, \"sb001\", 1.0], [2048, 0.2], [2, 3, 1], " +
                "[65538, 1], [131200]]}";
    }
    json += "}";
    testsupport::FakeDataFiles files;
    files.set(u"btMotion", testsupport::tagged_from_json(json));
    const part_maker_t saved[2] = {part_maker(2), part_maker(3)};
    part_maker(2) = &MakeNothing;
    part_maker(3) = &MakeNothing;
    for (auto _ : state) {
        free_motion_table();
        benchmark::DoNotOptimize(load_motion_table().size());
    }
    free_motion_table();
    part_maker(2) = saved[0];
    part_maker(3) = saved[1];
}
BENCHMARK(LoadMotions)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace bench_act_sequencer
