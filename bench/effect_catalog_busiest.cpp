// The cost of the busiest frame of held, thrust, strike and storm effects of the catalog at 60 frames per
// second on the recording fake device (the effects' own CPU time): the frame of each effect's run with the
// most live effects and pieces, its update and the draw of every drawn layer.
#include "app/D3DApplication.h"
#include "bench/BenchEffectDevice.h"
#include "bench/BenchFigure.h"
#include "effects/Effect.h"
#include "effects/EffectRequest.h"
#include "effects/VertexMgr.h"
#include "effects/catalog/CatalogEffects.h"
#include "qlib/Xorshift.h"

#include <benchmark/benchmark.h>

namespace {

constexpr double kStep = 1.0 / 60;

size_t LiveWork() {
    size_t n = CEffectTable::Get().LiveCount();
    for (int layer = 0; layer < kBillboardLayerCount; ++layer)
        if (CVertexMgr* manager = CVertexMgr::ForLayer(layer))
            for (CBillboard* b : manager->primitives)
                n += b != nullptr;
    return n;
}

void Frame() {
    CEffect::UpdateAll(kStep);
    IDirect3DDevice9Ex* device = D3DApplication::Get()->device;
    device->BeginScene();
    for (int layer : {0, 2, 5, 6})
        CEffect::DrawLayer(layer, -1);
    device->EndScene();
}

// The effect requested afresh with the same draws (an effect handed back joins the table, as its holder
// would register it), run for `frames` frames.
void Replay(int id, float scale, int frames) {
    CEffect::ClearAll();
    quillon::Xorshift::global_state = {123456789u, 362436069u, 521288629u, 88675123u};
    SEffectRequest q;
    q.id = id;
    q.position = D3DXVECTOR3(0, 0, 40);
    q.scale = D3DXVECTOR3(scale, scale, scale);
    if (CEffect* made = CreateEffect(q); made && !(made->flags & EFFECT_REGISTERED))
        made->Register(1);
    for (int i = 0; i < frames; ++i) {
        Frame();
        benchfx::Fake()->device->ClearCalls(); // as the timed frame finds it: no pile of recorded calls
    }
}

// Argument: the effect id; the scale is the one its callers use most (the fire storm's 35).
void BM_CatalogBusiestFrameFakeDevice(benchmark::State& state) {
    benchfx::CatalogOnFakeDevice run(state);
    if (!run.ready())
        return;
    const int id = (int)state.range(0);
    const float scale = id == 210 ? 35.0f : 3.0f;
    // Find the busiest frame of six seconds once.
    Replay(id, scale, 0);
    int busiest = 1;
    size_t most = 0;
    for (int i = 1; i <= 360; ++i) {
        Frame();
        benchfx::Fake()->device->ClearCalls();
        if (const size_t work = LiveWork(); work > most) {
            most = work;
            busiest = i;
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        Replay(id, scale, busiest - 1);
        benchfx::Fake()->device->ClearCalls();
        state.ResumeTiming();
        Frame();
    }
    state.counters["frame"] = busiest;
    state.counters["live"] = (double)most;
    CEffect::ClearAll();
}
BENCHMARK(BM_CatalogBusiestFrameFakeDevice)
    ->Arg(713)
    ->Arg(249)
    ->Arg(221)
    ->Arg(463)
    ->Arg(210)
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

} // namespace
