// The after-action step's gathering of the floor objects under the player's path: 200 objects of mixed kinds
// on the player's cell are collected, ordered by distance and then by kind into the pending list.
#include "battle/control/btMain.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/player_unit_t.h"
#include "bench/BenchFigure.h"
#include "scene/pre_shared.h"
#include "tests/support/battle/BattleBench.h"

#include <benchmark/benchmark.h>

namespace bench_battle_after_action {

namespace {

using namespace quillon;

constexpr int32_t walker = 0x20000011;

class Bench : public battletest::BattleBench {
  public:
    void TestBody() override {}
    void Up() {
        SetUp();
        SetTable(u"btUnit", "unit", R"([{"id": 536870929, "type": 1, "placement": 1, "stats": [10, 1, 1, 1]},
            {"id": 587202561, "group": 553648208, "type": 6, "stack_limit": 9, "initial_count": 1},
            {"id": 16777217, "type": 4, "flags71": 8}, {"id": 16777218, "type": 8}])");
        UseGrid(32, 32);
        AddPlayer(walker, 16, 16);
        for (int32_t i = 0; i < 200; ++i) {
            if (i % 3 == 0)
                AddItem(587202561, 16, 16);
            else
                AddLower(i % 3 == 1 ? 16777217 : 16777218, 16, 16);
        }
    }
    void Down() { TearDown(); }
    using BattleBench::Battle;
};

void GatherFloorObjects(benchmark::State& state) {
    Bench bench;
    bench.Up();
    battle::system_t& b = bench.Battle();
    battle::main_t::phase_pair_t phase = battle::current_phase(b);
    std::shared_ptr<battle::main_t> controller = pre_shared::make_pre_shared<battle::main_t>(&b, 0, &phase);
    size_t gathered = 0;
    for (auto _ : state) {
        controller->pending_lowers.reset();
        controller->turn_step_state = 0;
        b.control.last_cell = -1;
        controller->advance_turn_step();
        gathered = controller->pending_lowers ? controller->pending_lowers->entries.size() : 0;
        benchmark::DoNotOptimize(gathered);
    }
    if (gathered != 200)
        state.SkipWithError("the objects were not gathered");
    controller.reset();
    b.owned->release_all();
    bench.Down();
}
BENCHMARK(GatherFloorObjects);
BENCH_FIGURE("battle after-action step: gathering and sorting 200 floor objects", "GatherFloorObjects",
             "0.2ms", 1.0);

} // namespace

} // namespace bench_battle_after_action
