// The scene's per-frame lists and the command driver: an advance walk over 2,000 nodes (with and without a
// re-sort forced by a push elsewhere in the family) and 10,000 moment commands through one container.
//
// Recorded (RelWithDebInfo, one core of the build machine): walk 23 us, walk with re-sort 82 us, 10,000
// moment commands 1.3 ms.
#include "bench/BenchFigure.h"
#include "scene/driver.h"
#include "scene/nodes.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace bench_scene_nodes {

namespace {

using namespace quillon;

struct counter_node : advancer::node_t {
    explicit counter_node(int32_t priority) : advancer::node_t(priority) {}
    void advance(const inputter::state_t& state) override { total += state.dt; }
    double total = 0.0;
};

void AdvanceWalk(benchmark::State& bench) {
    const bool resort = bench.range(0) != 0;
    advancer::container_t list, other;
    std::vector<std::shared_ptr<counter_node>> nodes;
    for (int i = 0; i < 2000; ++i)
        nodes.push_back(list.weak_list_push_pruned(std::make_shared<counter_node>((i * 7919) % 97)));
    auto marker = std::make_shared<counter_node>(0);
    inputter::state_t state;
    state.dt = 1.0 / 60.0;
    for (auto _ : bench) {
        if (resort)
            other.weak_list_push_pruned(marker); // raises the family counter: every list re-sorts
        list.sort_if_stale();
        list.for_each(state);
    }
    bench.SetItemsProcessed(bench.iterations() * 2000);
}
BENCHMARK(AdvanceWalk)->Arg(0)->Arg(1);
// A battle frame has about 2 ms of CPU: a re-sorted walk of every node must stay a small part of it.
BENCH_FIGURE("scene: advance walk of 2,000 nodes with a re-sort", "AdvanceWalk/1", "250us", 1.0);

struct moment : driver::node_t {
    void on_start() override { finish(); }
};

void MomentCommands(benchmark::State& bench) {
    advancer::container_t advancers;
    auto box = std::make_shared<driver::container_t>(0, advancers);
    for (auto _ : bench) {
        for (int i = 0; i < 10000; ++i)
            box->push(std::make_shared<moment>());
        benchmark::DoNotOptimize(box->drive(1.0 / 60.0));
    }
    bench.SetItemsProcessed(bench.iterations() * 10000);
}
BENCHMARK(MomentCommands);
BENCH_FIGURE("scene: 10,000 moment commands through one container", "MomentCommands", "5ms", 1.0);

} // namespace

} // namespace bench_scene_nodes
