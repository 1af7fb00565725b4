// The cockpit in one battle frame on the recording device: the player's panels, the floor number, a caption,
// eight valet panels whose HP keeps changing, the DP panel, and ten pop-ups animating over cells, stepped by
// 1/60 s and prepared and drawn.
#include "battle/interface/deviltry_sets.h"
#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/hud/pop_any.h"
#include "battle/interface/hud/valet_panels.h"
#include "battle/stratum/grid.h"
#include "bench/BenchDevice.h"
#include "bench/BenchFigure.h"
#include "data/MasterQueries.h"
#include "qlib/log.h"
#include "scene/core.h"
#include "scene/graphic_records.h"
#include "tests/support/scene/CoreFixtures.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace bench_cockpit_panels {

namespace {

using namespace quillon;
using namespace quillon::Interface;

struct CockpitWorld : benchdevice::RecordingDevice {
    std::shared_ptr<scenetest::test_core> core;
    std::shared_ptr<cockpit_t> cockpit;
    std::shared_ptr<int> owner = std::make_shared<int>(0);
    int frame = 0;

    CockpitWorld() {
        quillon::LOG::SetLogFileNameForTesting(u"");
        SetDebugOutputSink([](const std::string&) {});
        stratum::set_grid_size(20, 20);
        auto set = std::make_unique<info::deviltry_set_t>();
        set->max_cost = 300;
        battle::deviltry_sets().all = std::move(set);
        core = pre_shared::make_pre_shared<scenetest::test_core>(5.0);
        cockpit = std::make_shared<cockpit_t>(nullptr);
        cockpit->core = core.get();
        cockpit->make_drawers(1, 10, cockpit_stats_t{80, 3, 50}, cockpit_stats_t{100, 5, 100}, 4);
        cockpit->caption(u"B4F", wstring_t(), owner, false);
        for (int32_t v = 0; v < 8; ++v)
            cockpit->add_valet_panel(500 + v, 5 + v, true, 20, 40);
        cockpit->set_dp(150, true);
        Frame();
    }
    ~CockpitWorld() {
        cockpit.reset();
        core.reset();
        battle::deviltry_sets().all.reset();
        stratum::clear_grid_size();
    }
    void Frame() {
        // Ten pop-ups stay alive: one starts every 15 frames and each lives 2.5 s.
        if (frame % 15 == 0)
            cockpit->pop_image({frame % 20, (frame / 20) % 20}, 1014);
        for (int32_t v = 0; v < 8; ++v)
            if (std::shared_ptr<vl_drawer_t> panel = cockpit->find_valet_panel(500 + v))
                if (panel->set_hp(double((frame * 7 + v * 5) % 40), 40, false))
                    panel->refresh_hp(false);
        cockpit->set_dp(100 + frame % 150, false);
        inputter::state_t step;
        step.running = step.accepts_input = true;
        step.dt = step.running_dt = 1.0 / 60;
        core->advancers->sort_if_stale();
        core->advancers->for_each(step);
        const graphic::draw_context_t root(graphic::identity_matrix());
        core->drawers->sort_if_stale();
        core->drawers->for_each(root);
        core->drawers->draw_all(root);
        ++frame;
    }
    size_t PopUps() const {
        size_t n = 0;
        for (const auto& node : *core->owned)
            n += dynamic_cast<POP_ANY::pop_any_t*>(node.get()) != nullptr;
        return n;
    }
};

void CockpitFrame(benchmark::State& state) {
    CockpitWorld world;
    testsupport::FakeDevice* device = scenetest::fake_d3d()->device;
    for (int i = 0; i < 150; ++i) {
        world.Frame();
        device->ClearCalls();
    }
    size_t calls = 0;
    for (auto _ : state) {
        world.Frame();
        // Off the clock, the fake device forgets the frame's calls: the timed frame finds no pile of them.
        state.PauseTiming();
        calls += device->calls.size();
        device->ClearCalls();
        state.ResumeTiming();
    }
    state.counters["popups"] = double(world.PopUps());
    state.counters["calls"] = double(calls) / double(std::max<benchmark::IterationCount>(1, state.iterations()));
}
BENCHMARK(CockpitFrame)->Unit(benchmark::kMicrosecond);
// A share of the battle frame's 2 ms.
BENCH_FIGURE("cockpit: eight valets and ten pop-ups in one frame", "CockpitFrame", "250us", 1.0);

} // namespace

} // namespace bench_cockpit_panels
