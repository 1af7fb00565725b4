// The cost of the lime bomb's busiest frame on the counting fake device (the effects' own CPU time): the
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

namespace bench_effect_catalog_bombs {

namespace {

constexpr std::initializer_list<int> kLayers = {2, 5, 6};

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
        benchfx::Frame(kLayers);
        benchfx::Fake()->device->ClearCalls(); // as the timed frame finds it: the call count restarts
    }
}

void BM_LimeBombBusiestFrameFakeDevice(benchmark::State& state) {
    benchfx::CatalogOnFakeDevice run(state);
    if (!run.ready())
        return;
    // The busiest frame of five seconds.
    benchfx::TimeBusiestFrame(state, 0, 300, &Replay, kLayers);
}
BENCHMARK(BM_LimeBombBusiestFrameFakeDevice)->Unit(benchmark::kMicrosecond)->Iterations(30);
BENCH_FIGURE("catalog: the lime bomb's busiest frame (flames, meteors with beams, explosions; fake device)",
             "BM_LimeBombBusiestFrameFakeDevice", "1ms", 1.0);

} // namespace

} // namespace bench_effect_catalog_bombs
