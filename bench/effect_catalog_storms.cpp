// The cost per part of the holy spiral's spawn frame (200 wind rings, 1,500 crosses and two cure lights made
// and drawn at once) and of the catastrophe's busiest frame (rising stones, fire blasts and explosion
// sprites) on the counting fake device, each set against the steady effect frame's cost per quad: the manual
// time is the frame's time scaled to the 1,600 quads of that frame, which this program times beside them
// (benchfx::TimeSteadyFrame), interleaved with them as `make bench` runs. Apart from these: the private copy
// of a stone model each rising stone loads (33 a second while the catastrophe's stones rise), from the demo's
// mesh.
#include "app/D3DApplication.h"
#include "bench/BenchEffectDevice.h"
#include "bench/BenchFigure.h"
#include "effects/Effect.h"
#include "effects/EffectGraphics.h"
#include "effects/EffectRequest.h"
#include "effects/EffectResources.h"
#include "effects/catalog/CatalogEffects.h"
#include "program/EffectGraphicsServices.h"
#include "qlib/Xorshift.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace bench_effect_catalog_storms {

namespace {

constexpr std::initializer_list<int> kLayers = {2, 5, 6};
constexpr double kPeerQuads = benchfx::kSteadyQuads;

void Seed() {
    quillon::Xorshift::global_state = {123456789u, 362436069u, 521288629u, 88675123u};
}

void Request(int id) {
    SEffectRequest q;
    q.id = id;
    q.position = D3DXVECTOR3(0, -10, 60);
    q.scale = D3DXVECTOR3(1, 1, 1);
    CreateEffect(q);
}

// Field models that always load and go nowhere: the stones' own work without a mesh behind them.
class StandInModels : public IEffectGraphics {
  public:
    CFieldMap* LoadFieldMap(const WCHAR*) override { return reinterpret_cast<CFieldMap*>(&token_); }

  private:
    int token_ = 0;
};

// The figures' peer: the steady frame of 1,600 quads, in this program's run.
void BM_StormsPeerEffectFrameFakeDevice(benchmark::State& state) {
    benchfx::TimeSteadyFrame(state, true);
}
BENCHMARK(BM_StormsPeerEffectFrameFakeDevice)->Unit(benchmark::kMicrosecond);

// The holy spiral's request and spawn frame, its first in a scene: the pieces are made, their textures made
// from the pictures the image cache holds (one untimed request first reads them from the game folder, as the
// game's earlier requests have), updated and drawn.
void BM_HolySpiralSpawnFramePerPartFakeDevice(benchmark::State& state) {
    benchfx::CatalogOnFakeDevice run(state);
    if (!run.ready())
        return;
    Seed();
    Request(421);
    benchfx::Frame(kLayers);
    size_t parts = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CEffect::ClearAll();
        benchfx::Fake()->device->ClearCalls();
        Seed();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        CALLGRIND_TOGGLE_COLLECT;
        Request(421);
        benchfx::Frame(kLayers);
        CALLGRIND_TOGGLE_COLLECT;
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        parts = benchfx::LiveWork();
        state.SetIterationTime(took.count() * kPeerQuads / (double)std::max<size_t>(parts, 1));
    }
    state.counters["parts"] = (double)parts;
    CEffect::ClearAll();
}
BENCHMARK(BM_HolySpiralSpawnFramePerPartFakeDevice)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(50);
BENCH_FIGURE("catalog: the holy spiral's spawn frame per part vs the effect frame per quad (fake device)",
             "BM_HolySpiralSpawnFramePerPartFakeDevice/manual_time", "BM_StormsPeerEffectFrameFakeDevice",
             1.0);

void ReplayCatastrophe(int frames) {
    CEffect::ClearAll();
    Seed();
    Request(426);
    for (int i = 0; i < frames; ++i) {
        benchfx::Frame(kLayers);
        benchfx::Fake()->device->ClearCalls();
    }
}

void BM_CatastropheBusiestFramePerPartFakeDevice(benchmark::State& state) {
    benchfx::CatalogOnFakeDevice run(state);
    if (!run.ready())
        return;
    StandInModels models;
    SetEffectGraphics(&models);
    // The busiest frame of its 7.5 s, found once.
    ReplayCatastrophe(0);
    int busiest = 1;
    size_t most = 0;
    for (int i = 1; i <= 450; ++i) {
        benchfx::Frame(kLayers);
        benchfx::Fake()->device->ClearCalls();
        if (const size_t work = benchfx::LiveWork(); work > most) {
            most = work;
            busiest = i;
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        ReplayCatastrophe(busiest - 1);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        CALLGRIND_TOGGLE_COLLECT;
        benchfx::Frame(kLayers);
        CALLGRIND_TOGGLE_COLLECT;
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count() * kPeerQuads / (double)std::max<size_t>(most, 1));
    }
    state.counters["frame"] = busiest;
    state.counters["parts"] = (double)most;
    CEffect::ClearAll();
    program::InstallEffectGraphicsServices();
}
BENCHMARK(BM_CatastropheBusiestFramePerPartFakeDevice)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(20);
BENCH_FIGURE("catalog: the catastrophe's busiest frame per part vs the effect frame per quad (fake device)",
             "BM_CatastropheBusiestFramePerPartFakeDevice/manual_time", "BM_StormsPeerEffectFrameFakeDevice",
             1.0);

// The stone's model read from the game folder into a private copy, and dropped.
void BM_StonePrivateModelCopy(benchmark::State& state) {
    benchfx::CatalogOnFakeDevice run(state);
    if (!run.ready())
        return;
    for (auto _ : state) {
        SEffectField stone;
        if (!stone.Load(u"effect\\space_stone01", 20, true)) {
            state.SkipWithError("the demo stone does not load");
            break;
        }
    }
}
BENCHMARK(BM_StonePrivateModelCopy)->Unit(benchmark::kMicrosecond);
BENCH_FIGURE(
    "catalog: a rising stone's private model copy (33 a second: within 3 ms each they take under a tenth)",
    "BM_StonePrivateModelCopy", "3ms", 1.0);

} // namespace

} // namespace bench_effect_catalog_storms
