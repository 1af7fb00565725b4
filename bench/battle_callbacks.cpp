// One-shot actor commands: 10,000 actor callbacks on two alternating units of 30, linked into one chain and
// driven through the main container, each looking its actor up through the registry's two-entry cache.
#include "battle/interface/actor/actor_t.h"
#include "battle/interface/interface_t.h"
#include "bench/BenchFigure.h"
#include "qlib/log.h"
#include "scene/driver.h"
#include "tests/support/battle/ActorStage.h"

#include <benchmark/benchmark.h>

#include <string>

namespace bench_battle_callbacks {

namespace {

using namespace quillon;

const char kRows[] = R"([{"race": 1, "kind": 88, "sprite_no": 1, "scale": 1.0, "width": 1, "height": 1}])";

struct Quiet {
    Quiet() {
        LOG::SetLogFileNameForTesting(u"");
        SetDebugOutputSink([](const std::string&) {});
    }
};

void TenThousandActorCallbacks(benchmark::State& state) {
    Quiet quiet;
    battletest::ActorStage stage(kRows);
    for (int32_t unit = 1; unit <= 30; ++unit)
        stage.Make(unit, 1, {unit % 6, unit / 6});
    const Interface::interface_t& h = stage.handle;
    int64_t touched = 0;
    for (auto _ : state) {
        driver::node_ptr first = h.actor_callback(7, [&touched](Interface::actor_t&) { ++touched; });
        driver::node_ptr last = first;
        for (int i = 1; i < 10000; ++i) {
            driver::node_ptr next = h.actor_callback(
                i % 2 ? 23 : 7, [&touched](Interface::actor_t& a) { touched += a.unit & 1; });
            last->push(next);
            last = next;
        }
        h.driver()->push(first);
    }
    benchmark::DoNotOptimize(touched);
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
}
BENCHMARK(TenThousandActorCallbacks)->Unit(benchmark::kMicrosecond);
// A long battle's worth of one-shot commands in a frame's share.
BENCH_FIGURE("actor callbacks: 10,000 through one container", "TenThousandActorCallbacks", "5ms", 1.0);

} // namespace

} // namespace bench_battle_callbacks
