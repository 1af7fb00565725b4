// The scene core's step: a boosted frame (time scale 5 at the frame clamp of 1/15 s: 20 substeps) over 2,000
// advance nodes and 500 input nodes. A battle frame has about 2 ms of CPU.
//
// The program always runs other threads (sound, music, archive loading), so the C++ library's reference
// counts take their atomic path; the benchmark starts and joins one thread first to measure that path and
// not the cheaper one a single-threaded process gets.
//
// Recorded (Release, the shared 2.1 GHz build machine, quiet): about 0.71 ms per boosted step, some 90% of it
// the two locked instructions of each of the 50,000 node visits (locking the node's weak entry and letting
// the node go); the lists hold weak pointers so that no list keeps a node alive.
#include "app/Process.h"
#include "app/Startup.h"
#include "bench/BenchFigure.h"
#include "scene/core.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <thread>
#include <vector>

namespace bench_scene_core {

namespace {

using namespace quillon;

struct plain_core : core::core_t {
    explicit plain_core(const std::shared_ptr<plain_core>& self) : core::core_t(self, nullptr, nullptr) {}
};

struct advance_node : advancer::node_t {
    explicit advance_node(int32_t priority) : advancer::node_t(priority) {}
    void advance(const inputter::state_t& s) override { total += s.running_dt; }
    double total = 0.0;
};

struct input_node : inputter::node_t {
    void input(const inputter::state_t& s) override { seen += s.fresh_input ? 1 : 0; }
    int seen = 0;
};

void BoostedStep(benchmark::State& bench) {
    std::thread([] {}).join(); // as in the program: reference counts are atomic from here on
    g_picture = ComputePicturePlacement(1280, 720);
    CProcess body("Battle");
    auto c = pre_shared::make_pre_shared<plain_core>();
    std::vector<std::shared_ptr<advance_node>> advancers;
    std::vector<std::shared_ptr<input_node>> inputters;
    for (int i = 0; i < 2000; ++i)
        advancers.push_back(c->advancers->weak_list_push_pruned(std::make_shared<advance_node>(i % 17)));
    for (int i = 0; i < 500; ++i)
        inputters.push_back(c->inputters->weak_list_push_pruned(std::make_shared<input_node>()));
    c->step(&body, false, 0.001);
    c->state->time_scale = 5.0;
    c->boost(1e9);
    size_t passes = 0;
    for (auto _ : bench) {
        c->step(&body, false, 1.0 / 15.0);
        c->draw(&body); // releases nothing but keeps the per-frame bookkeeping honest
        ++passes;
    }
    bench.SetItemsProcessed((int64_t)passes * 20 * 2500);
}
BENCHMARK(BoostedStep);
// The limit: a boosted frame must leave most of a battle frame's budget to the battle itself.
BENCH_FIGURE("scene: boosted step (20 substeps) over 2,000 advance and 500 input nodes", "BoostedStep", "500us",
             1.0);

} // namespace

} // namespace bench_scene_core
