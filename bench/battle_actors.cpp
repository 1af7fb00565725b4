// Battle actors: the registry's lookup of the two units a command usually alternates between among 30
// actors, and a battle's worth of actors made and removed (30 units entering and leaving the stage).
#include "battle/interface/actor/actor_t.h"
#include "battle/interface/interface_t.h"
#include "bench/BenchFigure.h"
#include "qlib/log.h"
#include "tests/support/battle/ActorStage.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Figures without bodies: the registry's own cost, not the bodies' loading.
std::string Rows() {
    std::string json = "[";
    for (int race = 1; race <= 3; ++race)
        json += std::string(race > 1 ? ", " : "") + R"({"race": )" + std::to_string(race) +
                R"(, "kind": 88, "sprite_no": 1, "scale": 1.0, "width": 1, "height": 1, "hover": 0.5})";
    return json + "]";
}

struct Quiet {
    Quiet() {
        quillon::LOG::SetLogFileNameForTesting(u"");
        SetDebugOutputSink([](const std::string&) {});
    }
};

void FindActorAlternating(benchmark::State& state) {
    Quiet quiet;
    battletest::ActorStage stage(Rows());
    for (int32_t unit = 1; unit <= 30; ++unit)
        stage.Make(unit, 1 + unit % 3, {unit % 6, unit / 6});
    quillon::Interface::implement_t& registry = *stage.handle.implement;
    int32_t units[2] = {7, 23};
    size_t found = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i)
            found += registry.find_actor(units[i & 1]) != nullptr;
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * 100);
}
BENCHMARK(FindActorAlternating)->Unit(benchmark::kMicrosecond);
// 100 lookups: commands and decorations look their actor up every frame.
BENCH_FIGURE("actors: 100 lookups alternating two units of 30", "FindActorAlternating", "10us", 1.0);

void MakeAndRemoveActors(benchmark::State& state) {
    Quiet quiet;
    battletest::ActorStage stage(Rows());
    quillon::Interface::implement_t& registry = *stage.handle.implement;
    for (auto _ : state) {
        for (int32_t unit = 1; unit <= 30; ++unit)
            stage.Make(unit, 1 + unit % 3, {unit % 6, unit / 6}, unit % 8);
        for (int32_t unit = 1; unit <= 30; ++unit)
            registry.remove_actor(unit);
    }
    state.counters["snapshots"] = double(registry.residua->size());
}
BENCHMARK(MakeAndRemoveActors)->Unit(benchmark::kMicrosecond);
// A battle's units entering and leaving within a frame's share.
BENCH_FIGURE("actors: 30 made and removed", "MakeAndRemoveActors", "1ms", 1.0);

} // namespace
