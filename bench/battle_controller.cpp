// The battle controller's idle frame: the input phase open, nothing pressed, a player and 29 enemies on a
// 32 x 32 grid, so the step runs its phase tests, the cursor pick, the range view and the readers.
#include "app/DIApplication.h"
#include "battle/control/btMain.h"
#include "battle/unit/enemy_unit_t.h"
#include "battle/unit/player_unit_t.h"
#include "bench/BenchFigure.h"
#include "scene/pointer_keeper.h"
#include "scene/pre_shared.h"
#include "tests/support/battle/BattleBench.h"

#include <benchmark/benchmark.h>

namespace bench_battle_controller {

namespace {

using namespace quillon;

constexpr int32_t walker = 0x20000011;

// The bench battle outside a test: its set-up and tear-down run around the measured loop.
class Bench : public battletest::BattleBench {
  public:
    void TestBody() override {}
    void Up() {
        SetUp();
        SetTable(u"btUnit", "unit",
                 R"([{"id": 536870929, "type": 1, "placement": 1, "stats": [10, 1, 1, 1]}])");
        UseGrid(32, 32);
        AddPlayer(walker, 16, 16);
        for (int32_t i = 0; i < 29; ++i)
            AddEnemy(walker, 2 + (i % 6) * 5, 2 + (i / 6) * 6);
    }
    void Down() { TearDown(); }
    using BattleBench::Battle;
};

void IdleInputStep(benchmark::State& state) {
    Bench bench;
    bench.Up();
    if (DIApplication::Initialize() != S_OK) {
        state.SkipWithError("no input layer");
        bench.Down();
        return;
    }
    core::pointer_keeper.in_use = true;
    battle::system_t& b = bench.Battle();
    battle::main_t::phase_pair_t phase = battle::current_phase(b);
    std::shared_ptr<battle::main_t> controller = pre_shared::make_pre_shared<battle::main_t>(&b, 0, &phase);
    input_info::input_inf_t summary;
    inputter::state_t step;
    step.dt = step.running_dt = 1.0 / 60.0;
    step.window_active = step.on_top = step.running = step.accepts_input = step.fresh_input = true;
    step.input_summary = &summary;
    for (auto _ : state) {
        step.fresh_input = true;
        controller->input(step);
        benchmark::DoNotOptimize(controller->input_open);
    }
    if (!controller->input_open)
        state.SkipWithError("the input phase did not open");
    controller.reset();
    b.owned->release_all();
    core::pointer_keeper.in_use = false;
    DIApplication::Release();
    bench.Down();
}
BENCHMARK(IdleInputStep);
BENCH_FIGURE("battle controller: one idle input step with 30 units", "IdleInputStep", "0.2ms", 1.0);

} // namespace

} // namespace bench_battle_controller
