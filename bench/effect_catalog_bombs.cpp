// The cost of the lime bomb's busiest frame on the recording fake device (the effects' own CPU time): the
// frame of its run with the most live effects and pieces (flames puffing, meteors with their beams,
// explosions), its update and the draw of the layers its pieces use.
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
    for (int layer : {2, 5, 6})
        CEffect::DrawLayer(layer, -1);
    device->EndScene();
}

// The bomb requested afresh with the same draws, run for `frames` frames.
void Replay(int frames) {
    CEffect::ClearAll();
    quillon::Xorshift::global_state = {123456789u, 362436069u, 521288629u, 88675123u};
    SEffectRequest q;
    q.id = 211;
    q.position = D3DXVECTOR3(0, 0, 40);
    q.scale = D3DXVECTOR3(1, 1, 1);
    CreateEffect(q);
    for (int i = 0; i < frames; ++i) {
        Frame();
        benchfx::Fake()->device->ClearCalls(); // as the timed frame finds it: no pile of recorded calls
    }
}

void BM_LimeBombBusiestFrameFakeDevice(benchmark::State& state) {
    benchfx::CatalogOnFakeDevice run(state);
    if (!run.ready())
        return;
    // Find the busiest frame of five seconds once.
    Replay(0);
    int busiest = 0;
    size_t most = 0;
    for (int i = 1; i <= 300; ++i) {
        Frame();
        benchfx::Fake()->device->ClearCalls();
        if (const size_t work = LiveWork(); work > most) {
            most = work;
            busiest = i;
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        Replay(busiest - 1);
        benchfx::Fake()->device->ClearCalls();
        state.ResumeTiming();
        Frame();
    }
    state.counters["frame"] = busiest;
    state.counters["live"] = (double)most;
    CEffect::ClearAll();
}
BENCHMARK(BM_LimeBombBusiestFrameFakeDevice)->Unit(benchmark::kMicrosecond)->Iterations(30);
BENCH_FIGURE("catalog: the lime bomb's busiest frame (flames, meteors with beams, explosions; fake device)",
             "BM_LimeBombBusiestFrameFakeDevice", "1ms", 1.0);

} // namespace
