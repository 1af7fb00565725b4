// The cost of the busiest frame of held, thrust, strike and storm effects of the catalog at 60 frames per
// second on the counting fake device (the effects' own CPU time): the frame of each effect's run with the
// most live effects and pieces, its update and the draw of every drawn layer. (The curse rain and the
// lightning storm as a player meets them, in a battle on llvmpipe: battle_effect_frame.cpp.) The curse
// rain's figure is set against the steady effect frame of 1,600 quads, which this program times beside it.
#include "app/D3DApplication.h"
#include "bench/BenchEffectDevice.h"
#include "bench/BenchFigure.h"
#include "effects/Effect.h"
#include "effects/EffectRequest.h"
#include "effects/VertexMgr.h"
#include "effects/catalog/CatalogEffects.h"
#include "qlib/Xorshift.h"

#include <benchmark/benchmark.h>

namespace bench_effect_catalog_busiest {

namespace {

constexpr std::initializer_list<int> kLayers = {0, 2, 5, 6};

// The effect requested afresh with the same draws (an effect handed back joins the table, as its holder
// would register it).
void Request(int id, float scale) {
    CEffect::ClearAll();
    quillon::Xorshift::global_state = {123456789u, 362436069u, 521288629u, 88675123u};
    SEffectRequest q;
    q.id = id;
    q.position = D3DXVECTOR3(0, 0, 40);
    q.scale = D3DXVECTOR3(scale, scale, scale);
    if (CEffect* made = CreateEffect(q); made && !(made->flags & EFFECT_REGISTERED))
        made->Register(1);
}

// The effect requested afresh and run for `frames` frames on the fake device.
void Replay(int id, float scale, int frames) {
    Request(id, scale);
    for (int i = 0; i < frames; ++i) {
        benchfx::Frame(kLayers);
        benchfx::Fake()->device->ClearCalls(); // as the timed frame finds it: the call count restarts
    }
}

// The curse rain's peer: the steady frame of 1,600 quads, in this program's run.
void BM_BusiestPeerEffectFrameFakeDevice(benchmark::State& state) {
    benchfx::TimeSteadyFrame(state, true);
}
BENCHMARK(BM_BusiestPeerEffectFrameFakeDevice)->Unit(benchmark::kMicrosecond);

// Argument: the effect id; the scale is the one its callers use most (the fire storm's 35).
void BM_CatalogBusiestFrameFakeDevice(benchmark::State& state) {
    benchfx::CatalogOnFakeDevice run(state);
    if (!run.ready())
        return;
    const int id = (int)state.range(0);
    const float scale = id == 210 ? 35.0f : 3.0f;
    // The busiest frame of six seconds.
    benchfx::TimeBusiestFrame(
        state, id, 360, [&](int frames) { Replay(id, scale, frames); }, kLayers);
}
BENCHMARK(BM_CatalogBusiestFrameFakeDevice)
    ->Arg(713)
    ->Arg(249)
    ->Arg(221)
    ->Arg(463)
    ->Arg(210)
    ->Arg(422)
    ->Arg(429)
    ->Arg(424)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(30);
BENCH_FIGURE("catalog: the held barrier's busiest frame (id 713, pre-aged rings; fake device)",
             "BM_CatalogBusiestFrameFakeDevice/713", "1ms", 1.0);
BENCH_FIGURE("catalog: the thrust volley's busiest frame (id 249, ten thrusts; fake device)",
             "BM_CatalogBusiestFrameFakeDevice/249", "1ms", 1.0);
BENCH_FIGURE("catalog: the last curse's busiest frame (id 221, motes, flames and burst; fake device)",
             "BM_CatalogBusiestFrameFakeDevice/221", "1ms", 1.0);
BENCH_FIGURE("catalog: the eight light pillars' busiest frame (id 463; fake device)",
             "BM_CatalogBusiestFrameFakeDevice/463", "1ms", 1.0);
BENCH_FIGURE("catalog: the fire storm's busiest frame (id 210, scale 35; fake device)",
             "BM_CatalogBusiestFrameFakeDevice/210", "1ms", 1.0);
// The curse rain holds about 4,600 pieces and 1,600 cone models at its busiest: per piece no dearer than the
// framework's frame of 1,600 quads per quad (1,600 / 4,600 of its time).
BENCH_FIGURE("catalog: the curse rain's busiest frame per piece against 1,600 quads (id 422; fake device)",
             "BM_CatalogBusiestFrameFakeDevice/422", "BM_BusiestPeerEffectFrameFakeDevice", 0.35);
BENCH_FIGURE("catalog: the lightning storm's busiest frame (id 429, thirty strikes; fake device)",
             "BM_CatalogBusiestFrameFakeDevice/429", "1ms", 1.0);
BENCH_FIGURE("catalog: the galaxy ball's busiest frame (id 424, motes, crackle and strikes; fake device)",
             "BM_CatalogBusiestFrameFakeDevice/424", "1ms", 1.0);

} // namespace

} // namespace bench_effect_catalog_busiest
